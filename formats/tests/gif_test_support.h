// What the GIF and PNG tests share: a foreign file read tile by tile into
// red, green and blue rows, GIF files built byte by byte, and the stores
// the writers are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/export_options.h"
#include "formats/tests/format_test_support.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"

// The image of a foreign file read in square tiles of `tile` pixels: red,
// green, blue per pixel, top row first; empty when the file is not valid
// or a tile fails (the reason pending).
template <class FILE_CLASS>
BYTES readRgbThroughTiles(const std::string &path, uint32_t tile, uint32_t *w = nullptr, uint32_t *h = nullptr)
{
    TY_PATH where(path.c_str());
    FILE_CLASS file(&where);
    Boolean valid = FALSE;
    file.open(FALSE, &valid);
    if (!valid || errorPending())
        return {};
    uint32_t width = 0, height = 0;
    file.viewSize(&width, &height);
    if (w != nullptr) *w = width;
    if (h != nullptr) *h = height;
    file.setPixelType(OTYPE_RGBA);
    int32_t columns = 0, rows = 0;
    file.setTileSize(tile, tile, &columns, &rows);
    std::vector<char> buffer(size_t(tile) * tile * 4);
    BYTES image(size_t(width) * height * 3, 0);
    Boolean last = FALSE;
    for (int32_t n = 0; n < columns * rows && !errorPending(); ++n) {
        if (n == 0)
            file.viewFirst(buffer.data(), &last);
        else
            file.viewNext(buffer.data(), &last);
        if (errorPending())
            break;
        const uint32_t x0 = uint32_t(n % columns) * tile, y0 = uint32_t(n / columns) * tile;
        for (uint32_t y = y0; y < std::min(height, y0 + tile); ++y)
            for (uint32_t x = x0; x < std::min(width, x0 + tile); ++x)
                for (int c = 0; c < 3; ++c)
                    image[(size_t(y) * width + x) * 3 + size_t(c)] =
                        uint8_t(buffer[(size_t(y - y0) * tile + (x - x0)) * 4 + size_t(c) + 1]);
    }
    file.close();
    if (errorPending())
        return {};
    return image;
}

// A GIF file: header, screen, global table (entries × 3 bytes), optional
// extension bytes, one image descriptor, the minimum code size, `data` as
// sub-blocks of at most 255 bytes and a terminator, then the trailer.
inline BYTES gifFile(const char *version, uint32_t w, uint32_t h, const BYTES &table, const BYTES &extensions,
                     uint8_t descriptor_flags, uint8_t code_size, const BYTES &data, bool trailer = true)
{
    BYTES b(version, version + 6);
    putLe(b, 6, w, 2);
    putLe(b, 8, h, 2);
    uint8_t bits = 0;
    while ((2u << bits) * 3 < table.size()) ++bits;
    b.push_back(table.empty() ? 0 : uint8_t(0x80 | bits));
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), extensions.begin(), extensions.end());
    const size_t at = b.size();
    b.push_back(',');
    putLe(b, at + 1, 0, 2);
    putLe(b, at + 3, 0, 2);
    putLe(b, at + 5, w, 2);
    putLe(b, at + 7, h, 2);
    b.push_back(descriptor_flags);
    b.push_back(code_size);
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + ptrdiff_t(i), data.begin() + ptrdiff_t(i + n));
    }
    b.push_back(0);
    if (trailer) b.push_back(';');
    return b;
}

// Codes packed least significant bit first, each of its own width.
inline BYTES packCodes(const std::vector<std::pair<uint32_t, int>> &codes)
{
    BYTES out;
    uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc |= code << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(uint8_t(acc));
    return out;
}
