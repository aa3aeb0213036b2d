// A canvas for picture tests that keeps its own copy of what it was shown:
// asked to redraw a box, it pulls the picture's pixels of that box and
// copies them in (a tile of scale s gives every s-th pixel).  It counts the
// redraws it was asked for, the tiles and pixels it took, the pixels that
// changed and the colour-table updates.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/page.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rend_layer.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

class COPYING_CANVAS : public REND_LAYER_CLIENT {
public:
    using PIXEL = std::array<uint8_t, 4>;

    // A canvas of side x side pixels at the picture's origin.
    COPYING_CANVAS(PICTURE *p, int32_t side) : picture(p), side(side), surface(size_t(side) * size_t(side)) {}

    void updateDisplay(const BBOX &box, Boolean) override
    {
        ++redraws;
        asked = box;
        picture->supplyPixels(this, box);
    }
    void updateFromTile(TILE *tile, PIX_VEC_LIST *) override
    {
        BBOX tb;
        tile->viewBBox(&tb);
        const int32_t scale = tile->viewScale();
        const int32_t columns = (tb.right - tb.left + scale) / scale;
        const unsigned char *data = tile->viewPage()->data;
        for (int32_t y = std::max(tb.top, asked.top); y <= std::min(tb.bottom, asked.bottom); ++y)
            for (int32_t x = std::max(tb.left, asked.left); x <= std::min(tb.right, asked.right); ++x) {
                if ((y - tb.top) % scale != 0 || (x - tb.left) % scale != 0)
                    continue;
                const unsigned char *p = data + (((y - tb.top) / scale) * columns + (x - tb.left) / scale) * 4;
                PIXEL &to = surface[size_t(y) * size_t(side) + size_t(x)];
                const PIXEL was = to;
                std::memcpy(to.data(), p, 4);
                written += was != to ? 1 : 0;
                ++touched;
            }
        ++tiles;
    }
    void noteSizeChanged() override {}
    void updateColorArray(const unsigned char *) override { ++colourUpdates; }
    void setDeferredRedraw(Boolean) override {}
    void noteRendLayerGone(REND_LAYER *) override { picture = nullptr; }
    void updatePixels(TILE *, const LONG_POINT &, PixelRoutine, BlockRoutine, int32_t, const uint8_t *) override {}
    void clearToEmpty() override {}

    PICTURE *picture;
    int32_t side;
    std::vector<PIXEL> surface;
    BBOX asked;
    int32_t redraws = 0, tiles = 0, touched = 0, written = 0, colourUpdates = 0;
};
