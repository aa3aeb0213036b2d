// The whole number a dialog's edit holds while the user types, read as the
// numeric edits read it (base 10, the C locale, clamped to 32 bits).
#pragma once

#include "app/controls/number_text.h"

#include <cctype>
#include <cstdint>
#include <string>

// False (the value untouched) while the text is no whole number yet: empty,
// a lone sign, or any other character.
inline bool typedWholeNumber(const std::string &text, int32_t *value)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    if (at == text.size())
        return false;
    for (std::size_t i = at; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    *value = number_text::readWhole(text);
    return true;
}
