// The text rules of the numeric edits, free of windows: reading and
// printing numbers, the format walks that judge a typed text, thousands
// separators, and the clamps.  Numbers are read and written in the C
// locale whatever the process's locale says (a dialog must not read
// "1.5" as 1 because the user's locale writes "1,5"), and whole numbers
// are read in base 10 only: a leading 0 is not octal, "0x" not hex.
#pragma once

#include <cstdint>
#include <string>

namespace number_text {

// The leading whole number of the text in base 10, as a 32-bit long:
// blanks, then an optional sign and digits; reading stops at the first
// other character ("12.7" reads 12).  No digits reads 0; a number past
// the 32-bit range reads the nearer limit.
int32_t readWhole(const std::string &text);
// The integer edit's value: every ',' removed, then readWhole.
int32_t valueOfWholeText(const std::string &text);
// The leading real number of the text (C locale), 0 when there is none.
double readReal(const std::string &text);

// "%d" and "%.*f" (a negative precision writes 6 decimals), in the C
// locale.
std::string printWhole(int32_t value);
std::string printReal(double value, int precision);

// The integer edit's format walk: no leading zero before another digit,
// a sign only first, separators judged by their distance from the end.
bool isValidWholeFormat(const std::string &text);
// The real-number edit's format walk (one point, the same sign and
// separator rules, the zero rule on the second character only).
bool isValidRealFormat(const std::string &text);

// The text with thousands separators, as the integer edit writes it
// with its thousands flag set ('1234567' -> '1,234,567', '-1234' ->
// '-1,234'); a text that holds ',' already, or whose value lies in
// -999..999, comes back unchanged.
std::string withThousands(const std::string &text);

// Whether the text stands for zero ("", "000", and with a sign allowed
// "-0", "+00"); the short form ("0", "-0") goes to *shortForm.
bool isZeroText(const std::string &text, bool signAllowed, std::string *shortForm);

// Whether a typed character may go into a numeric edit: digits, '.',
// backspace, '+'/'-' when signed, ',' with thousands.
bool isNumberChar(unsigned ch, bool signAllowed, bool thousands);

// The silent clamp of an integer or real edit.  `empty` says the text
// was empty: the value becomes the in-range value nearest to zero.
// Answers whether the value was corrected.
template <class T>
bool clampSilently(bool empty, T minimum, T maximum, T *value)
{
    bool corrected = false;
    if (empty) {
        if (minimum < 0 && maximum > 0)
            *value = 0;
        else if (minimum < 0)
            *value = maximum;
        else if (maximum > 0)
            *value = minimum;
        else
            *value = 0;
        corrected = true;
    }
    if (*value < minimum) {
        *value = minimum;
        corrected = true;
    }
    if (*value > maximum) {
        *value = maximum;
        corrected = true;
    }
    return corrected;
}

// The bound a value out of range is replaced by: the minimum when it is
// strictly nearer, else the maximum.
template <class T>
T closestBound(T value, T minimum, T maximum)
{
    auto distance = [](T a, T b) { return a > b ? double(a) - double(b) : double(b) - double(a); };
    return distance(value, minimum) < distance(value, maximum) ? minimum : maximum;
}

// The real edit's tolerance for its range test: 0.1 to the power
// precision + 3, by repeated multiplication in single precision (1 when
// that power is not positive).
float rangeTolerance(int precision);
// The minimum cut toward zero to the precision's decimals.
double truncatedMinimum(float minimum, int precision);

} // namespace number_text
