// A render layer over RGBA pixels in memory, for the display tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "picture/render_layers/rend_layer.h"
#include "pixels/tile.h"

// A picture-like render layer over RGBA pixels in memory.  It hands out
// tiles of 128 x 128 pixels, or with `stored_scale` 2 tiles of 256 x 256
// picture pixels holding one stored pixel per 2 x 2.
class TestPicture : public REND_LAYER {
public:
    TestPicture(int32_t w, int32_t h) { resize(w, h); }
    void resize(int32_t w, int32_t h)
    {
        width = w;
        height = h;
        pixelType = OTYPE_RGBA;
    }
    // The pixel at (x, y), full-resolution form.
    static void pixelAt(int64_t x, int64_t y, uint8_t out[4])
    {
        out[0] = 255;
        out[1] = uint8_t(x * 3 + 1);
        out[2] = uint8_t(y * 5 + 2);
        out[3] = uint8_t(x + y * 7);
    }
    // The pixel the picture shows at (x, y): with scale 2 the stored pixel
    // of its 2 x 2 cell.
    void shownAt(int64_t x, int64_t y, uint8_t out[4]) const
    {
        const int64_t s = stored_scale;
        pixelAt(x / s * s, y / s * s, out);
        if (colours)
            for (int k = 1; k <= 3; ++k)
                out[k] = colours[out[k] * 4 + k];
    }
    // With a colour array the displayed pixels are looked up in it.
    const unsigned char *colours = nullptr;
    Boolean isColorMapped() override { return colours != nullptr; }
    void viewDisplayColorArray(const unsigned char **array_ptr) override { *array_ptr = colours; }
    // In fast mode the tiles hold one stored pixel per factor x factor.
    Boolean isInFastMode() override { return fast_factor != 0; }
    int32_t viewFastModeFactor() override { return fast_factor; }
    void setFastMode(int32_t factor)
    {
        fast_factor = factor;
        stored_scale = factor >= 2 ? factor : 1;
    }
    void viewRefSize(int32_t *w, int32_t *h) override
    {
        *w = width;
        *h = height;
    }
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box) override
    {
        ++supplies;
        // A picture in fast mode leaves the strips a move uncovers to the
        // deferred redraw while redraws are not allowed.
        if (fast_factor && canvas_flags && canvas_flags->moving() && !canvas_flags->allowed()) {
            ++skipped;
            return;
        }
        const int32_t side = 128 * stored_scale;
        const BBOX clipped(std::max(box.top, 0), std::max(box.left, 0), std::min(box.right, width - 1),
                           std::min(box.bottom, height - 1));
        if (clipped.isEmpty())
            return;
        for (int32_t ty = clipped.top / side; ty <= clipped.bottom / side; ++ty) {
            for (int32_t tx = clipped.left / side; tx <= clipped.right / side; ++tx) {
                const BBOX tile_box(ty * side, tx * side, std::min(tx * side + side - 1, width - 1),
                                    std::min(ty * side + side - 1, height - 1));
                const int32_t cols = (tile_box.right - tile_box.left + stored_scale) / stored_scale;
                const int32_t rows = (tile_box.bottom - tile_box.top + stored_scale) / stored_scale;
                std::vector<char> data(std::size_t(cols) * rows * 4);
                for (int32_t r = 0; r < rows; ++r)
                    for (int32_t c = 0; c < cols; ++c)
                        pixelAt(tile_box.left + c * stored_scale, tile_box.top + r * stored_scale,
                                reinterpret_cast<uint8_t *>(&data[(std::size_t(r) * cols + c) * 4]));
                TILE tile(data.data(), tile_box, OTYPE_RGBA, ty, tx, stored_scale);
                if (as_picture) {
                    layer->updateFromTile(&tile, nullptr);
                    continue;
                }
                layer->updatePixels(&tile, LONG_POINT(0, 0), pixelRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_REPLACE],
                                    use_block ? blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_REPLACE] : nullptr, 255,
                                    nullptr);
            }
        }
    }
    // What the picture reads of the current editor's canvas.
    struct CANVAS_FLAGS {
        virtual Boolean moving() = 0;
        virtual Boolean allowed() = 0;
    };
    CANVAS_FLAGS *canvas_flags = nullptr;
    int skipped = 0;
    int32_t fast_factor = 0;
    int32_t width = 0, height = 0;
    int32_t stored_scale = 1;
    bool use_block = true;
    // Hand the tiles over as a picture does, through updateFromTile.
    bool as_picture = false;
    int supplies = 0;
};
