// A message dialog's text, free of windows: one string-table entry split
// into the caption, up to two text lines and up to three button labels,
// its "%N" placeholders filled with the caller's values, and the size its
// lines take when wrapped to a width.
//
// An entry reads "caption\nline 1\nline 2\nlabel 1\tlabel 2\t": a line
// piece ends at a newline, a label at a tab; the first character is never
// a separator, and text after the last separator is dropped.  A backslash
// right before a newline keeps the newline as a break inside the line and
// is itself removed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MESSAGE_TEXT {
    static constexpr int MAX_LINES = 3;
    static constexpr int MAX_BUTTONS = 3;
    // Placeholders a line takes; a further one stays as typed.
    static constexpr int MAX_PLACEHOLDERS = 8;

    // Line 0 is the caption, lines 1 and 2 the text lines.
    std::string lines[MAX_LINES];
    std::string labels[MAX_BUTTONS];
    int16_t lineCount = 0;
    int16_t buttonCount = 0;

    // Splits the entry; the previous texts go.
    void parse(const std::string &entry);
    // Fills the placeholders of the caption and the text lines: the lowest
    // digit used in any of them takes arguments[0], the next digit
    // arguments[1], and so on.  A placeholder with no argument, or past
    // the eighth of its line, stays as typed.
    void substitute(const std::vector<std::string> &arguments);

    // The argument forms: "%d" each, "%.*f" each with the precision
    // (C locale), and a text cut at every newline and every backslash
    // followed by 'n'.
    static std::vector<std::string> wholeArguments(const int32_t *values, int count);
    static std::vector<std::string> realArguments(const float *values, int count, int precision);
    static std::vector<std::string> textArguments(const char *text);
};

struct MESSAGE_EXTENT {
    int16_t width = 0;
    int16_t height = 0;
};

// The size a text line takes in a dialog: each of its pieces (cut at a
// newline or a backslash followed by 'n') measured by `extentOf`; a piece
// wider than `maximumWidth` wraps into rows, a row 1.25 (from four rows on
// 1.1) piece heights high, an exact multiple of the width taking no extra
// row; a piece that fits takes 1.5 piece heights.
struct MESSAGE_PIECE_SIZE {
    int width;
    int height;
};
MESSAGE_EXTENT measureMessageText(const std::string &text, int maximumWidth,
                                  const std::function<MESSAGE_PIECE_SIZE(const std::string &)> &extentOf);

// The pieces of a text cut at each newline and each backslash followed by
// 'n'; the last piece runs to the end.
std::vector<std::string> splitMessagePieces(const std::string &text);
