// Bytes written as hex digits, for record fixtures: blanks and line breaks
// between the digits are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<unsigned char> fromHex(const std::string &hex)
{
    std::vector<unsigned char> bytes;
    std::string digits;
    for (char c : hex)
        if (c != ' ' && c != '\n')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}
