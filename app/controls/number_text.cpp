/*
 * Turns the text of numeric edits into numbers and back, and judges typed text, with no state
 * beyond one C locale object. Reading is lenient: the readers take a leading number and answer 0
 * when there is none. The format walks are a separate check that gives a verdict and leaves the
 * text alone. withThousands leans on readWhole to decide whether a text needs separators, and
 * valueOfWholeText strips them again before reading.
 */
#include "app/controls/number_text.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>

#include <locale.h>

namespace number_text {

namespace {

// The C locale's white space, whatever the process's locale holds.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }

} // namespace

int32_t readWhole(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && isSign(text[i]))
        negative = text[i++] == '-';
    int64_t magnitude = 0;
    // The magnitude is held at 2147483648, one past the largest int32_t, because -2147483648 needs
    // it. From there ten times the value plus a digit still fits in 64 bits, so a text of any
    // length cannot overflow.
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && isDigit(text[i]); ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), limit);
    int64_t value = negative ? -magnitude : magnitude;
    // A positive number can still be one too large here: "2147483648" becomes 2147483647.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

int32_t valueOfWholeText(const std::string &text)
{
    std::string digits;
    for (char c : text)
        if (c != ',')
            digits += c;
    return readWhole(digits);
}

double readReal(const std::string &text)
{
    // strtod's grammar (blanks, sign, digits, point, exponent), read in a
    // C locale of our own rather than the process's.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    double value = ::strtod_l(text.c_str(), nullptr, cLocale);
    // strtod accepts "nan", which would fail every later range comparison, so it reads as 0. An
    // overflow such as "1e999" still comes back as infinity.
    return std::isnan(value) ? 0.0 : value;
}

std::string printWhole(int32_t value) { return std::to_string(value); }

std::string printReal(double value, int precision)
{
    if (precision < 0)
        precision = 6;
    // The largest double has 309 digits before the point, so 400 characters beyond the decimals
    // also hold the sign and the point.
    std::string out(size_t(precision) + 400, '\0');
    auto [end, error] =
        std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, precision);
    if (error != std::errc())
        return "0";
    // to_chars writes no terminating null; the returned end gives the length.
    out.resize(size_t(end - out.data()));
    return out;
}

bool isValidWholeFormat(const std::string &text)
{
    const size_t n = text.size();
    bool zero = false, sign = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (i == 0) {
            if (isSign(c))
                sign = true;
            else if (c == '0')
                zero = true;
            else if (c == ',')
                return false;
        } else if (isSign(c)) {
            return false;
        } else if (isDigit(c)) {
            // A leading 0, bare or after a sign, bars any further digit: "05" and "-05" fail, "0"
            // and "-0" pass.
            if (zero)
                return false;
            if (i == 1 && sign && c == '0')
                zero = true;
        } else if (c == ',') {
            // The count from the comma to the end, itself included, must be a multiple of four: in
            // "1,234" n is 5 and i is 1, which leaves 4.
            if (zero || (n - i) % 4 != 0)
                return false;
        }
    }
    return true;
}

bool isValidRealFormat(const std::string &text)
{
    const size_t n = text.size();
    bool zero = false, sign = false, pointFirst = false;
    int points = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (i == 0) {
            if (isSign(c))
                sign = true;
            else if (c == '0')
                zero = true;
            else if (c == '.') {
                pointFirst = true;
                ++points;
            } else if (c == ',')
                return false;
        } else if (isSign(c)) {
            return false;
        } else if (c == '.') {
            if (points > 0)
                return false;
            ++points;
        } else if (c == ',') {
            if ((n - i) % 4 != 0 || (i == 1 && (zero || sign || pointFirst)))
                return false;
        } else if (i == 1 && isDigit(c) && zero) {
            return false;
        }
    }
    return true;
}

std::string withThousands(const std::string &text)
{
    if (text.find(',') != std::string::npos)
        return text;
    const int32_t value = readWhole(text);
    if (value >= -999 && value <= 999)
        return text;
    const size_t length = text.size();
    const size_t rest = length % 3;
    size_t first;
    // The sign counts in the length, so a signed first group is one longer. "-1234" has length 5
    // and rest 2 and splits into "-1" and "234"; "-123456" has rest 1 and starts with "-123".
    if (!text.empty() && isSign(text[0]))
        first = rest == 1 ? 4 : rest == 2 ? 2 : 3;
    else
        first = rest == 0 ? 3 : rest;
    std::string out = text.substr(0, first);
    for (size_t at = first; at < length; at += 3)
        out += ',' + text.substr(at, 3);
    return out;
}

bool isZeroText(const std::string &text, bool signAllowed, std::string *shortForm)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '0' && !(i == 0 && signAllowed && isSign(text[i])))
            return false;
    // "000" shortens to "0" and "-00" to "-0"; a lone sign and the empty text stay as they are. A
    // text that is not zero has returned above and leaves *shortForm untouched.
    if (shortForm != nullptr) {
        *shortForm = text.substr(0, 1);
        if (text.size() > 1 && isSign(text[0]))
            *shortForm += '0';
    }
    return true;
}

bool isNumberChar(unsigned ch, bool signAllowed, bool thousands)
{
    return (ch >= '0' && ch <= '9') || ch == '.' || ch == 8 || (signAllowed && (ch == '+' || ch == '-')) ||
           (thousands && ch == ',');
}

float rangeTolerance(int precision)
{
    // Precision 2 multiplies five times and gives about 0.00001.
    float tolerance = 1.0f;
    for (int i = 0; i < precision + 3; ++i)
        tolerance *= 0.1f;
    return tolerance;
}

double truncatedMinimum(float minimum, int precision)
{
    if (precision <= 0)
        return std::trunc(double(minimum));
    double scale = 1, back = 1;
    for (int i = 0; i < precision; ++i) {
        scale *= 10;
        back *= 0.1;
    }
    // For -1.237 and precision 2, -123.7 is cut to -123 and comes back as about -1.23. The factor
    // 0.1 is inexact in binary, so the last bits may differ from the literal.
    return std::trunc(double(minimum) * scale) * back;
}

} // namespace number_text
