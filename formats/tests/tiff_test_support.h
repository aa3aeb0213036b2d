// TIFF files built entry by entry for the reader's tests and the fuzz
// seeds: the pixel data right after the 8-byte header (so a strip offset
// of 8 is the first pixel), the directory after it, and the values that do
// not fit in their entries behind the directory.
#pragma once

#include <cstdint>
#include <vector>

struct TIFF_TEST_TAG {
    uint16_t tag;
    uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL (pairs of values), others raw bytes
    std::vector<uint32_t> values;
    // The count written; 0 for the number of values (halved for RATIONAL).
    uint32_t count = 0;
};

inline std::vector<uint8_t> tiffTestFile(bool little, const std::vector<TIFF_TEST_TAG> &tags,
                                         const std::vector<uint8_t> &pixels)
{
    auto put = [little](std::vector<uint8_t> &b, size_t at, uint32_t v, int n) {
        if (b.size() < at + size_t(n)) b.resize(at + size_t(n), 0);
        for (int i = 0; i < n; ++i) b[at + size_t(little ? i : n - 1 - i)] = uint8_t(v >> (8 * i));
    };
    auto size_of = [](uint16_t type) -> uint32_t {
        static const uint8_t sizes[13] = {1, 1, 1, 2, 4, 4, 1, 1, 2, 4, 4, 4, 4};
        return type < 13 ? sizes[type] : 1;
    };
    std::vector<uint8_t> b = {uint8_t(little ? 'I' : 'M'), uint8_t(little ? 'I' : 'M')};
    put(b, 2, 42, 2);
    b.insert(b.end(), 4, 0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    if (b.size() & 1) b.push_back(0);
    const uint32_t directory = uint32_t(b.size());
    put(b, 4, directory, 4);
    put(b, directory, uint32_t(tags.size()), 2);
    size_t data = directory + 2 + 12 * tags.size() + 4;
    b.resize(data, 0);
    for (size_t i = 0; i < tags.size(); ++i) {
        const TIFF_TEST_TAG &t = tags[i];
        const size_t e = directory + 2 + 12 * i;
        const uint32_t size = size_of(t.type);
        const uint32_t count = t.count != 0 ? t.count : t.type == 5 ? uint32_t(t.values.size() / 2) : uint32_t(t.values.size());
        put(b, e, t.tag, 2);
        put(b, e + 2, t.type, 2);
        put(b, e + 4, count, 4);
        size_t at = e + 8;
        if (size * t.values.size() > 4) {
            put(b, e + 8, uint32_t(b.size()), 4);
            at = b.size();
        }
        for (size_t v = 0; v < t.values.size(); ++v) put(b, at + v * size, t.values[v], int(size));
        if (b.size() & 1) b.push_back(0);
    }
    return b;
}
