/*
 * The number edits' text rules are tested as plain functions: judging and filtering typed text,
 * grouping digits, reading and printing, and keeping values in range. Most tests walk a table of
 * inputs with their expected results. Reading and printing reals runs in a fixture that switches
 * the process to a locale with a decimal comma and restores the old one afterwards, because the
 * locale is shared by the whole process.
 */
#include "app/controls/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

namespace {

struct FORMAT_CASE {
    const char *text;
    bool whole;  // judged by the integer edit's walk, else the real edit's
    bool valid;
};

TEST(NumberText, FormatWalksJudgeTypedTexts)
{
    // For whole numbers an empty text passes, a needless leading zero does not, and each comma
    // needs exactly three digits after it. The first group may be longer, so "1234,567" passes.
    // Reals allow a missing digit before the point but only one point, and "1,234" passes while
    // "1,234.5" does not. The two walks differ on signs with zeros: "-012" fails as whole, "-05"
    // passes as real.
    const FORMAT_CASE cases[] = {
        {"", true, true},          {"0", true, true},         {"-0", true, true},
        {"1,234", true, true},     {"12,345,678", true, true}, {"1234,567", true, true},
        {"007", true, false},      {"-012", true, false},     {"1,23", true, false},
        {",5", true, false},       {"5-", true, false},       {"1,2345", true, false},
        {"0,123", true, false},    {"+5", true, true},
        {"0.5", false, true},      {".5", false, true},       {"-0.25", false, true},
        {"-05", false, true},      {"05", false, false},      {"1.2.3", false, false},
        {"+-3", false, false},     {"-,123", false, false},   {"1,234.5", false, false},
        {"1,234", false, true},
    };
    for (const FORMAT_CASE &c : cases) {
        const bool valid = c.whole ? number_text::isValidWholeFormat(c.text) : number_text::isValidRealFormat(c.text);
        EXPECT_EQ(valid, c.valid) << (c.whole ? "whole '" : "real '") << c.text << "'";
    }
}

TEST(NumberText, ThousandsSeparatorsGroupFromTheEnd)
{
    // Digits are counted from the end and the sign is left out of the count, so "-123456" becomes
    // "-123,456" with no comma after the minus. A text that already holds a comma comes back
    // unchanged, even one grouped wrongly such as "12,34567".
    const std::pair<const char *, const char *> cases[] = {
        {"1234", "1,234"},         {"-1234", "-1,234"},     {"123456", "123,456"},
        {"-1234567", "-1,234,567"}, {"1234567", "1,234,567"}, {"-123456", "-123,456"},
        {"+1000", "+1,000"},       {"-12345", "-12,345"},   {"999", "999"},
        {"-999", "-999"},          {"1,234", "1,234"},      {"12,34567", "12,34567"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(number_text::withThousands(in), out) << in;
}

// Whole numbers are base 10 whatever their leading characters: a typed
// "010" is ten, never eight, and "0x10" is not sixteen.
TEST(NumberText, WholeNumbersReadInBaseTen)
{
    // Reading stops at the first character that does not fit: "0x10" gives 0 and "12.7" gives 12.
    // Values too large for 32 bits stop at the nearest limit instead of wrapping round.
    const std::pair<const char *, int32_t> cases[] = {
        {"010", 10},        {"0x10", 0},          {"012", 12},           {"12.7", 12},
        {"", 0},            {"abc", 0},           {"  -42", -42},        {"+7", 7},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(number_text::readWhole(text), value) << text;
    // The commas are dropped before reading, wherever they stand: "0,10" becomes "010" and so 10.
    EXPECT_EQ(number_text::valueOfWholeText("1,234,567"), 1234567);
    EXPECT_EQ(number_text::valueOfWholeText("0,10"), 10);
}

// A process running in a locale that writes "1,5" still reads and writes
// the dialogs' numbers with a point.
class NumberTextInCommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called with null, setlocale only reports the current locale. The text it returns may be
        // overwritten by the next call, so it is copied before the switch.
        const char *previous = std::setlocale(LC_ALL, nullptr);
        saved = previous != nullptr ? previous : "C";
        // French is tried only when German is not installed. If neither is, the locale stays as it
        // was and the test still runs, without a decimal comma to prove itself against.
        comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    }
    void TearDown() override { std::setlocale(LC_ALL, saved.c_str()); }
    std::string saved;
    // Used only in failure messages, to show which locale the values were read or printed in.
    bool comma = false;
};

TEST_F(NumberTextInCommaLocale, RealNumbersReadAndPrintWithAPoint)
{
    // An exponent is read here although the character filter does not let 'e' be typed. Text that
    // is no number gives 0, and so does "nan", which a plain C conversion would accept.
    const std::pair<const char *, double> reads[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {".5", 0.5}, {"1.000009", 1.000009}, {"2e3", 2000}, {"x", 0}, {"nan", 0},
    };
    for (const auto &[text, value] : reads)
        EXPECT_DOUBLE_EQ(number_text::readReal(text), value) << text << (comma ? " (comma locale)" : " (C only)");
    // A precision of -1 means six decimals, as printf does by default. Other precisions round:
    // -3.14159 with 3 gives -3.142.
    const std::tuple<double, int, const char *> prints[] = {
        {0.25, 2, "0.25"}, {1.0, -1, "1.000000"}, {-3.14159, 3, "-3.142"}, {100.0, 0, "100"}, {0.5, 1, "0.5"},
    };
    for (const auto &[value, precision, text] : prints)
        EXPECT_EQ(number_text::printReal(value, precision), text) << value << (comma ? " (comma locale)" : " (C only)");
    // No grouping is added when printing; separators come only from withThousands.
    EXPECT_EQ(number_text::printWhole(-1234567), "-1234567");
}

TEST(NumberText, ZeroTextsAndTheirShortForm)
{
    struct CASE {
        const char *text;
        bool signAllowed;
        bool zero;
        const char *shortForm;
    };
    // The short form keeps the sign and cuts a run of zeros to one, so "-000" becomes "-0". An
    // empty text and a lone sign count as zero and stay as they are. Where no sign is allowed,
    // "-0" is not a zero text.
    const CASE cases[] = {
        {"", false, true, ""},     {"0", false, true, "0"},     {"000", false, true, "0"},
        {"-000", true, true, "-0"}, {"+0", true, true, "+0"},    {"-", true, true, "-"},
        {"-0", false, false, ""},  {"010", true, false, ""},    {"0-", true, false, ""},
    };
    for (const CASE &c : cases) {
        std::string shortForm;
        EXPECT_EQ(number_text::isZeroText(c.text, c.signAllowed, &shortForm), c.zero) << c.text;
        // For texts that are not zero the table's empty short form is only a filler, so it is not
        // compared.
        if (c.zero) {
            EXPECT_EQ(shortForm, c.shortForm) << c.text;
        }
    }
}

TEST(NumberText, TypedCharactersByTheEditsFlags)
{
    struct CASE {
        unsigned ch;
        bool signAllowed, thousands, passes;
    };
    // Digits, the point and backspace (8) pass with both flags off. A sign needs signAllowed and a
    // comma needs thousands; neither flag lets the other's character through.
    const CASE cases[] = {
        {'5', false, false, true}, {'.', false, false, true}, {8, false, false, true},
        {'a', true, true, false},  {'-', false, true, false}, {'-', true, false, true},
        {'+', true, false, true},  {',', false, false, false}, {',', false, true, true},
        {' ', true, true, false},  {'e', true, true, false},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(number_text::isNumberChar(c.ch, c.signAllowed, c.thousands), c.passes)
            << char(c.ch) << " signed " << c.signAllowed << " thousands " << c.thousands;
}

TEST(NumberText, SilentClampAndClosestBound)
{
    struct CASE {
        bool empty;
        int32_t minimum, maximum, value;
        int32_t expected;
        bool corrected;
    };
    // An empty edit counts as zero moved into the range and always as corrected: 5..10 gives 5,
    // -10..-5 gives -5, and even 0..0 reports a correction. The last row has its bounds reversed,
    // and 7 in 10..4 ends at the maximum, 4.
    const CASE cases[] = {
        {true, -10, 10, 99, 0, true},  {true, 5, 10, 99, 5, true},     {true, -10, -5, 99, -5, true},
        {true, 0, 0, 99, 0, true},     {false, 1, 100, 250, 100, true}, {false, 1, 100, -5, 1, true},
        {false, 1, 100, 50, 50, false}, {false, 10, 4, 7, 4, true},
    };
    for (const CASE &c : cases) {
        // For an empty edit the value starts at 0; the 99 in those rows appears only in the
        // failure message.
        int32_t value = c.empty ? 0 : c.value;
        EXPECT_EQ(number_text::clampSilently(c.empty, c.minimum, c.maximum, &value), c.corrected)
            << c.minimum << ".." << c.maximum << " " << c.value;
        EXPECT_EQ(value, c.expected) << c.minimum << ".." << c.maximum << " " << c.value;
    }
    // The silent clamp has no tolerance: a value a hair above the maximum is corrected to exactly
    // 1.
    float real = 1.000009f;
    EXPECT_TRUE(number_text::clampSilently(false, 0.0f, 1.0f, &real));
    EXPECT_EQ(real, 1.0f);

    EXPECT_EQ(number_text::closestBound(250, 1, 100), 100);
    EXPECT_EQ(number_text::closestBound(-5, 1, 100), 1);
    // With reversed bounds 7 is 3 away from both 10 and 4.
    EXPECT_EQ(number_text::closestBound(7, 10, 4), 4) << "a tie goes to the maximum";
    // The distance from the lowest 32-bit number to 0 is 2147483648, one more than an int32_t can
    // hold. Distances must be taken in a wider type, or this would pick the wrong bound.
    EXPECT_EQ(number_text::closestBound(std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max()),
              0);
}

TEST(NumberText, RealRangeToleranceAndTruncatedMinimum)
{
    // The tolerance is 10 to the power -(precision + 3): 0 gives 0.001 and 2 gives 0.00001. It
    // never goes above 1, so -3 and -7 give the same result.
    EXPECT_FLOAT_EQ(number_text::rangeTolerance(-1), 0.01f);
    EXPECT_FLOAT_EQ(number_text::rangeTolerance(0), 0.001f);
    EXPECT_FLOAT_EQ(number_text::rangeTolerance(2), 1e-5f);
    EXPECT_FLOAT_EQ(number_text::rangeTolerance(-3), 1.0f);
    EXPECT_FLOAT_EQ(number_text::rangeTolerance(-7), 1.0f);
    // Extra decimals are cut towards zero, not rounded: 1.239 with 2 gives 1.23, and -1.239 gives
    // -1.23. A precision of -1 cuts to a whole number, as 0 does.
    EXPECT_DOUBLE_EQ(number_text::truncatedMinimum(1.239f, 2), 1.23);
    EXPECT_DOUBLE_EQ(number_text::truncatedMinimum(-1.239f, 2), -1.23);
    EXPECT_DOUBLE_EQ(number_text::truncatedMinimum(2.9f, 0), 2.0);
    EXPECT_DOUBLE_EQ(number_text::truncatedMinimum(-2.9f, -1), -2.0);
}

} // namespace
