/*
 * The text behind the message dialogs is tested without a window. MESSAGE_TEXT first parses an
 * entry into at most three lines, the caption among them, and at most three button labels, and
 * then puts arguments into the stored lines, so parse has to run before substitute. Arguments are
 * made from whole numbers, reals or one cut-up text. measureMessageText works out the space a line
 * needs from a measuring function passed to it, so the sizes here depend on no font.
 */
#include "app/controls/message_text.h"

#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// lines[0] is the caption. The sizes of both lists are the counts that parse must report.
struct PARSE_CASE {
    const char *name;
    std::string entry;
    std::vector<std::string> lines;
    std::vector<std::string> labels;
};

TEST(MessageText, EntriesSplitIntoCaptionLinesAndLabels)
{
    // A newline ends a line and a tab ends a label, and whatever follows the last separator is
    // dropped: "T\nA\nB" gives only T and A. A separator in first place is plain text, so "\nA"
    // stays one line. A fourth line is skipped, but the labels after it are still found.
    const PARSE_CASE cases[] = {
        {"3013", loadString(3013), {"Save", "The picture will be saved.", "Do you want to continue?"}, {"OK", "Cancel"}},
        {"4024's escaped break",
         loadString(4024),
         {"%1 Number", "Value in %1 out of range.",
          "The number must be between '%2' and '%3'.\nThe closest value of '%4 %1' will be used instead."},
         {"OK"}},
        {"no final tab drops the last label", "T\nA\nB\nOK\tCancel", {"T", "A", "B"}, {"OK"}},
        {"no final newline drops the last line", "T\nA\nB", {"T", "A"}, {}},
        {"the first character is never a separator", "\nA\nB\tC\t", {"\nA"}, {"B", "C"}},
        {"a fourth line and a fourth label are left out", "T\nA\nB\nC\n1\t2\t3\t4\t", {"T", "A", "B"}, {"1", "2", "3"}},
        {"an id without an entry", loadString(99999), {}, {}},
    };
    for (const PARSE_CASE &c : cases) {
        MESSAGE_TEXT text;
        // Filled beforehand to show that parse clears old contents, even for an entry that is
        // empty.
        text.lines[0] = "left over";
        text.parse(c.entry);
        EXPECT_EQ(text.lineCount, int16_t(c.lines.size())) << c.name;
        EXPECT_EQ(text.buttonCount, int16_t(c.labels.size())) << c.name;
        // Goes over the unused places as well, which must be empty and not merely left out of the
        // count.
        for (int i = 0; i < MESSAGE_TEXT::MAX_LINES; ++i)
            EXPECT_EQ(text.lines[i], i < int(c.lines.size()) ? c.lines[i] : "") << c.name << " line " << i;
        for (int i = 0; i < MESSAGE_TEXT::MAX_BUTTONS; ++i)
            EXPECT_EQ(text.labels[i], i < int(c.labels.size()) ? c.labels[i] : "") << c.name << " label " << i;
    }
}

// line2 is checked against lines[2], the second line below the caption.
struct SUBSTITUTE_CASE {
    const char *name;
    std::string entry;
    std::vector<std::string> arguments;
    std::string caption;
    std::string line2;
};

TEST(MessageText, PlaceholdersTakeTheArgumentsFromTheLowestDigit)
{
    // Nine placeholders meet nine arguments, but only %1 to %8 are replaced.
    const std::string nine = "T\nA\n%1%2%3%4%5%6%7%8%9 end\nOK\t";
    // Numbering starts at the lowest digit the entry uses: 4023 begins with %2, so the first
    // argument goes there, while 4024 has %1 and takes the unit first. Placeholders beyond the
    // arguments stay, so two arguments leave %4 in place. A percent sign followed by a space is
    // ordinary text.
    const SUBSTITUTE_CASE cases[] = {
        {"4023 with whole numbers", loadString(4023), MESSAGE_TEXT::wholeArguments(std::vector<int32_t>{0, 100, 100}.data(), 3),
         "Number", "The number must be between '0' and '100'. The closest value of '100' will be used instead."},
        {"4023 with reals", loadString(4023), MESSAGE_TEXT::realArguments(std::vector<float>{0, 1, 1}.data(), 3, 2),
         "Number", "The number must be between '0.00' and '1.00'. The closest value of '1.00' will be used instead."},
        {"4024 takes the unit first", loadString(4024), MESSAGE_TEXT::textArguments("mm\n1\\n5\n5"), "mm Number",
         "The number must be between '1' and '5'.\nThe closest value of '5 mm' will be used instead."},
        {"a placeholder without an argument stays as typed", loadString(4023), {"0", "100"}, "Number",
         "The number must be between '0' and '100'. The closest value of '%4' will be used instead."},
        {"a ninth placeholder stays as typed", nine, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "T",
         "abcdefgh%9 end"},
        {"no arguments at all", loadString(4023), {}, "Number",
         "The number must be between '%2' and '%3'. The closest value of '%4' will be used instead."},
        {"a lone percent sign", "T\nA\n100% of %1\nOK\t", {"it"}, "T", "100% of it"},
    };
    for (const SUBSTITUTE_CASE &c : cases) {
        MESSAGE_TEXT text;
        text.parse(c.entry);
        text.substitute(c.arguments);
        EXPECT_EQ(text.lines[0], c.caption) << c.name;
        EXPECT_EQ(text.lines[2], c.line2) << c.name;
    }
}

TEST(MessageText, TextArgumentsCutAtNewlinesAndEscapedNewlines)
{
    // Unlike parse, the last piece counts without a final newline, so "a\n" gives "a" and an empty
    // piece. A null pointer gives no pieces at all.
    EXPECT_EQ(MESSAGE_TEXT::textArguments("a\\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(MESSAGE_TEXT::textArguments("one"), (std::vector<std::string>{"one"}));
    EXPECT_EQ(MESSAGE_TEXT::textArguments("a\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(MESSAGE_TEXT::textArguments(nullptr).empty());
}

// Each piece is as wide as its number of characters times 10, 12 high.
MESSAGE_PIECE_SIZE tenPerCharacter(const std::string &piece) { return {int(piece.size()) * 10, 12}; }

TEST(MessageText, LinesWiderThanTheMaximumWrapIntoRows)
{
    struct CASE {
        const char *name;
        std::string text;
        int maximum;
        int width, height;
    };
    // A piece that fits is 1.5 rows high: 12 becomes 18. At 200 wide against 100 it takes int(45)
    // - int(15) = 30, at 210 it takes three rows of 1.25, 45, and at 350 four rows of 1.1, 52.8
    // cut to 52. Wrapped width stops at the maximum. A typed backslash-n starts a new piece:
    // heights add up and the widest piece, 50, sets the width.
    const CASE cases[] = {
        {"fits: one and a half rows", std::string(10, 'x'), 200, 100, 18},
        {"exactly twice the maximum: two rows", std::string(20, 'x'), 100, 100, int(1.25 * 12 * 3) - int(1.25 * 12)},
        {"a little over twice: three rows", std::string(21, 'x'), 100, 100, int(1.25 * 12 * 3)},
        {"four rows and more: rows of 1.1", std::string(35, 'x'), 100, 100, int(1.1 * 12 * 4)},
        {"two pieces", "abc\\ndefgh", 200, 50, 18 + 18},
        {"empty", "", 100, 0, 18},
    };
    for (const CASE &c : cases) {
        const MESSAGE_EXTENT extent = measureMessageText(c.text, c.maximum, tenPerCharacter);
        EXPECT_EQ(extent.width, c.width) << c.name;
        EXPECT_EQ(extent.height, c.height) << c.name;
    }
}

} // namespace
