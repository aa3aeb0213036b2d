/*
 * Cuts a message entry into caption, lines and labels, fills in its numbered placeholders and
 * works out the room a line needs. Parsing comes before substitution, which rewrites the stored
 * lines and leaves the labels alone. Argument texts and measured lines are cut by the same
 * splitting function, so both follow the same break rules. Widths and heights come from the
 * caller's callback, which keeps fonts and windows out of the code.
 */
#include "app/controls/message_text.h"

#include "app/controls/number_text.h"

#include <algorithm>
#include <climits>

void MESSAGE_TEXT::parse(const std::string &entry)
{
    for (std::string &line : lines)
        line.clear();
    for (std::string &label : labels)
        label.clear();
    lineCount = 0;
    buttonCount = 0;
    size_t start = 0;
    bool escaped = false;
    // Starts at 1 so that entry[i - 1] below is always there.
    for (size_t i = 1; i < entry.size(); ++i) {
        const char c = entry[i];
        if (c == '\t') {
            // Surplus labels, like surplus lines further down, are dropped, but the start still
            // moves past them.
            if (buttonCount < MAX_BUTTONS)
                labels[buttonCount++] = entry.substr(start, i - start);
            start = i + 1;
        } else if (c == '\n' && entry[i - 1] == '\\') {
            // The start stays put, so the line runs on across this newline until an unescaped one.
            escaped = true;
        } else if (c == '\n') {
            std::string line = entry.substr(start, i - start);
            // In a line with an escaped newline every backslash goes, wherever it stands.
            if (escaped)
                line.erase(std::remove(line.begin(), line.end(), '\\'), line.end());
            if (lineCount < MAX_LINES)
                lines[lineCount++] = line;
            escaped = false;
            start = i + 1;
        }
    }
}

void MESSAGE_TEXT::substitute(const std::vector<std::string> &arguments)
{
    struct PLACE {
        size_t at;
        int digit;
    };
    std::vector<PLACE> places[MAX_LINES];
    // The lowest digit has to be known across all lines before any is filled, hence two passes. If
    // the lines use %2 and %3, the base is 2, so %2 takes arguments[0] and %3 takes arguments[1].
    int base = INT_MAX;
    for (int l = 0; l < MAX_LINES; ++l) {
        const std::string &line = lines[l];
        for (size_t i = 0; i + 1 < line.size() && places[l].size() < MAX_PLACEHOLDERS; ++i) {
            if (line[i] == '%' && line[i + 1] >= '0' && line[i + 1] <= '9') {
                places[l].push_back({i, line[i + 1] - '0'});
                base = std::min(base, line[i + 1] - '0');
                ++i;
            }
        }
    }
    for (int l = 0; l < MAX_LINES; ++l) {
        if (places[l].empty())
            continue;
        const std::string &line = lines[l];
        // Built beside the original, because the recorded positions refer to the unfilled line.
        // Inserted text is not searched for placeholders in this call.
        std::string rebuilt;
        size_t from = 0;
        for (const PLACE &place : places[l]) {
            rebuilt += line.substr(from, place.at - from);
            const size_t index = size_t(place.digit - base);
            rebuilt += index < arguments.size() ? arguments[index] : line.substr(place.at, 2);
            from = place.at + 2;
        }
        rebuilt += line.substr(from);
        lines[l] = rebuilt;
    }
}

std::vector<std::string> MESSAGE_TEXT::wholeArguments(const int32_t *values, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(number_text::printWhole(values[i]));
    return out;
}

std::vector<std::string> MESSAGE_TEXT::realArguments(const float *values, int count, int precision)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(number_text::printReal(values[i], precision));
    return out;
}

std::vector<std::string> splitMessagePieces(const std::string &text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    // There is at least one piece: an empty text gives one empty piece, and "a" with a newline
    // after it gives "a" and an empty one.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> MESSAGE_TEXT::textArguments(const char *text)
{
    // Null means no arguments; an empty text means one empty argument, which blanks the first
    // placeholder.
    if (text == nullptr)
        return {};
    return splitMessagePieces(text);
}

MESSAGE_EXTENT measureMessageText(const std::string &text, int maximumWidth,
                                  const std::function<MESSAGE_PIECE_SIZE(const std::string &)> &extentOf)
{
    int width = 0, height = 0;
    for (const std::string &piece : splitMessagePieces(text)) {
        const MESSAGE_PIECE_SIZE size = extentOf(piece);
        width = std::max(width, size.width);
        // Earlier pieces were capped at the maximum, so only the current piece can exceed it. A
        // maximum of 0 or less turns wrapping off.
        if (maximumWidth > 0 && width > maximumWidth) {
            const int rows = width / maximumWidth + 1;
            const double factor = rows < 4 ? 1.25 : 1.1;
            // With a maximum of 100 and height 12, a width of 250 takes 3 rows and 45 pixels. A
            // width of 200 also counts 3 rows, then loses 15 for the exact fit, leaving 30.
            height += int(factor * size.height * rows);
            if (width % maximumWidth == 0)
                height -= int(factor * size.height);
            width = maximumWidth;
        } else {
            height += int(1.5 * size.height);
        }
    }
    // The result fields are 16 bits wide, so larger sums are capped instead of wrapping round.
    return {int16_t(std::clamp(width, 0, int(INT16_MAX))), int16_t(std::clamp(height, 0, int(INT16_MAX)))};
}
