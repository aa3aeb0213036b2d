// Tiles laid over test buffers, and small pixel-vector lists to write them
// with.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

// A tile over a buffer of its own, of `type` pixels over `box`.
struct BufferTile {
    BufferTile(Otype type, const BBOX &box, int32_t scale = 1, unsigned char fill = 0)
        : bytes(size_t((box.right - box.left + scale) / scale) * size_t((box.bottom - box.top + scale) / scale) *
                    size_t(pixBytesPerPixel[type]),
                fill),
          tile(reinterpret_cast<char *>(bytes.data()), box, type, 0, 0, scale), bpp(pixBytesPerPixel[type]),
          width((box.right - box.left + scale) / scale)
    {
    }
    unsigned char *at(int32_t row, int32_t column) { return bytes.data() + (size_t(row) * width + column) * bpp; }
    void fillPixels(const std::vector<unsigned char> &pixel)
    {
        for (size_t i = 0; i + bpp <= bytes.size(); i += bpp)
            std::memcpy(bytes.data() + i, pixel.data(), size_t(bpp));
    }
    std::vector<unsigned char> bytes;
    TILE tile;
    int32_t bpp;
    int32_t width;
};

// A read-only tile (as a store's view calls hand out) without pixels: every
// operation that needs an editable tile must refuse it before anything.
inline std::unique_ptr<TILE> readOnlyTile(const BBOX &box)
{
    return std::make_unique<TILE>(nullptr, 0, 0, box, nullptr, FALSE, 1);
}

// Appends a row whose pixels are given byte by byte.
inline void addRow(PIX_VEC_LIST &list, int32_t x, int32_t y, const std::vector<std::vector<unsigned char>> &pixels)
{
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    list.addPixRow(x, y, int32_t(pixels.size()), &row, full);
    for (size_t i = 0; i < pixels.size(); ++i)
        std::memcpy(row->viewData() + i * size_t(list.viewBytesPerPixel()), pixels[i].data(),
                    size_t(list.viewBytesPerPixel()));
}

inline void addPixel(PIX_VEC_LIST &list, int32_t x, int32_t y, const std::vector<unsigned char> &pixel)
{
    PIXEL *p = nullptr;
    Boolean full = FALSE;
    list.addPixel(x, y, &p, full);
    std::memcpy(p->viewData(), pixel.data(), size_t(list.viewBytesPerPixel()));
}

inline std::vector<unsigned char> pixelOf(const unsigned char *p, int32_t bytes) { return {p, p + bytes}; }
