// What the effect-renderer and tile-display tests share: a 64 x 64 RGBA
// picture (its stores in 32 x 32 tiles) with a gradient in its work store (committed,
// so that the previous level holds it too), a region mask of three bands,
// a rectangle interpreter with a half-covered left column that hands out
// three rows a call, an effect that inverts the colour of the previous
// level's pixels, an attenuator that halves the coverage, and a canvas
// that copies what it is shown within the chunk's box.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/geom_interp.h"
#include "picture/op_bases/picture_effect.h"
#include "picture/op_bases/attenuator.h"
#include "picture/tests/history_picture.h"
#include "picture/tests/quiet_picture_effect.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace render_effect_test {

constexpr int32_t SIDE = 64;
constexpr int32_t TILE_SIDE = 32;
using PIXEL4 = std::array<uint8_t, 4>;

// A fill interpreter over a rectangle; the rectangle's left column is
// half covered.  It counts its set-ups and endings.
class RECT_INTERP : public GEOM_INTERP {
public:
    explicit RECT_INTERP(const BBOX &r, int32_t kind_code = 800) : GEOM_INTERP(newPersArgs(31, 4, 4)), rect(r)
    {
        kind = kind_code;
    }
    void viewOpBBox(BBOX &box) override { box = rect; }
    void initForInterpreting(int32_t) override { ++inits; }
    void setROI(const BBOX &given) override
    {
        roi = given;
        row = std::max(roi.top, rect.top);
    }
    void endInterpreting() override { ++ends; }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        const int32_t last = std::min(rect.bottom, roi.bottom);
        for (int32_t n = 0; n < 3 && row <= last; ++n, ++row) {
            const int32_t left = std::max(rect.left, roi.left);
            const int32_t right = std::min(rect.right, roi.right);
            if (left > right)
                continue;
            PIX_ROW *run = nullptr;
            Boolean full = FALSE;
            list->addPixRow(left, row, right - left + 1, &run, full);
            for (int32_t x = left; x <= right; ++x)
                run->viewData()[ptrdiff_t(x - left) * run->viewPixelStep()] = uint8_t(coverage(x, row) * 255.0);
        }
        *complete = row > last ? TRUE : FALSE;
    }
    // 1 inside, 0.5 (128) on the left column, 0 outside.
    double coverage(int32_t x, int32_t y) const
    {
        if (y < rect.top || y > rect.bottom || x < rect.left || x > rect.right)
            return 0.0;
        return x == rect.left ? 128.0 / 255.0 : 1.0;
    }

    BBOX rect, roi;
    int32_t row = 0, inits = 0, ends = 0;
};

// Inverts the colour of the pixels the previous level holds under the
// runs; keeps their alpha.  Notes what the picture handed it.
class INVERT_EFFECT : public QUIET_PICTURE_EFFECT {
public:
    void initEffect(PIX_STORE *store, Otype type) override
    {
        ++inits;
        boundStore = store;
        boundType = type;
    }
    void endEffect() override { ++ends; }
    void setSourceTile(TILE *tile) override { source = tile; }
    void takeFromInterpreter(GEOM_INTERP *interp) override { interpreter = interp; }
    void setOverlayMode(Boolean on) override { overlay = on; }
    void clearOneShot() override { ++oneShotsCleared; }
    Boolean appliesDirectlyIn(Otype) override { return FALSE; }
    Boolean processesWholeArea() override { return wholeArea; }
    void processWholeArea(const WHOLE_AREA &area) override
    {
        ++handOvers;
        handed = area;
    }
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        ++loads;
        TILE_LAYOUT layout;
        source->viewLayout(&layout);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                unsigned char *to = vec->viewData() + ptrdiff_t(i) * vec->viewPixelStep();
                allOpaque = allOpaque && to[0] == 255;
                const unsigned char *from = layout.data +
                                            ptrdiff_t(vec->viewY() - layout.origin_y) * layout.row_bytes +
                                            ptrdiff_t(vec->viewX() + i - layout.origin_x) * layout.bytes_per_pixel;
                to[0] = from[0];
                for (int k = 1; k < 4; ++k)
                    to[k] = uint8_t(255 - from[k]);
            }
    }

    Boolean wholeArea = FALSE;
    PIX_STORE *boundStore = nullptr;
    Otype boundType = 0;
    TILE *source = nullptr;
    GEOM_INTERP *interpreter = nullptr;
    Boolean overlay = FALSE;
    WHOLE_AREA handed;
    int inits = 0, ends = 0, loads = 0, handOvers = 0, oneShotsCleared = 0;
    // Whether every run pixel came to the effect at alpha 255.
    bool allOpaque = true;
};

// Halves the coverage it is given.
class HALVING_ATTENUATOR : public ATTENUATOR {
public:
    HALVING_ATTENUATOR() : ATTENUATOR(newPersArgs(ATTENUATOR_LEVEL_TYPE, 4, 4), ATTENUATOR_KIND_BASE) {}
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                unsigned char *p = vec->viewData() + ptrdiff_t(i) * vec->viewPixelStep();
                *p = uint8_t(*p / 2);
            }
        ++loads;
    }
    int loads = 0;
};

// A canvas that copies the tiles it is given, within the list's box when
// one comes with the tile, and counts them.
class CHUNK_CANVAS : public REND_LAYER_CLIENT {
public:
    CHUNK_CANVAS() : surface(size_t(SIDE) * SIDE, PIXEL4{}) {}
    void updateDisplay(const BBOX &box, Boolean) override
    {
        ++redraws;
        asked = box;
    }
    void updateFromTile(TILE *tile, PIX_VEC_LIST *list) override
    {
        ++tiles;
        BBOX box;
        tile->viewBBox(&box);
        if (list != nullptr)
            box = BBOX(std::max(box.top, list->viewBBox().top), std::max(box.left, list->viewBBox().left),
                       std::min(box.right, list->viewBBox().right), std::min(box.bottom, list->viewBBox().bottom));
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x)
                std::memcpy(surface[size_t(y * SIDE + x)].data(),
                            layout.data + ptrdiff_t(y - layout.origin_y) * layout.row_bytes +
                                ptrdiff_t(x - layout.origin_x) * layout.bytes_per_pixel,
                            4);
    }
    void noteSizeChanged() override {}
    void updateColorArray(const unsigned char *) override {}
    void setDeferredRedraw(Boolean) override {}
    void noteRendLayerGone(REND_LAYER *) override {}
    void updatePixels(TILE *, const LONG_POINT &, PixelRoutine, BlockRoutine, int32_t, const uint8_t *) override {}
    void clearToEmpty() override {}
    void setDocumentTitle(const char *given) override { title = given; }

    std::vector<PIXEL4> surface;
    std::string title;
    BBOX asked;
    int32_t redraws = 0, tiles = 0;
};

class RenderEffectTest : public HistoryPictureTest {
protected:
    void SetUp() override
    {
        HistoryPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) {
                const uint8_t c = maskCoverage(x, y);
                setPixel(mask, x, y, {c, c, c, c});
            }
        fillWork();
    }
    // The gradient into the work store; the previous level holds it too.
    void fillWork()
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                setPixel(work, x, y, {255, uint8_t(x * 3), uint8_t(y * 3), uint8_t(x ^ y)});
        work->softCommit();
        ASSERT_NO_PICTURE_ERROR();
        before = pixels(work);
    }
    // The pixel at (x, y) of the store's current level, through its tile.
    static PIXEL4 pixel(PIX_STORE *store, int32_t x, int32_t y)
    {
        PIXEL4 p{};
        atPixel(store, x, y, FALSE, [&](unsigned char *at) { std::memcpy(p.data(), at, 4); });
        return p;
    }
    static void setPixel(PIX_STORE *store, int32_t x, int32_t y, const PIXEL4 &p)
    {
        atPixel(store, x, y, TRUE, [&](unsigned char *at) { std::memcpy(at, p.data(), 4); });
    }
    template <typename FN>
    static void atPixel(PIX_STORE *store, int32_t x, int32_t y, Boolean edit, FN fn)
    {
        uint32_t w = 0, h = 0;
        store->viewTileSize(&w, &h);
        TILE *tile = nullptr;
        if (edit)
            store->editTile(y / int32_t(h), x / int32_t(w), &tile);
        else
            store->viewTile(y / int32_t(h), x / int32_t(w), &tile);
        if (tile == nullptr)
            return;
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        fn(layout.data + ptrdiff_t(y - layout.origin_y) * layout.row_bytes +
           ptrdiff_t(x - layout.origin_x) * layout.bytes_per_pixel);
        store->releaseTile(tile);
    }
    static std::vector<PIXEL4> pixels(PIX_STORE *store)
    {
        std::vector<PIXEL4> all;
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                all.push_back(pixel(store, x, y));
        return all;
    }
    // Region-mask coverage: full, half and none in three bands.
    static uint8_t maskCoverage(int32_t x, int32_t y)
    {
        (void)y;
        return x < 20 ? 255 : x < 40 ? 128 : 0;
    }
    static PIXEL4 inverted(const PIXEL4 &p) { return {p[0], uint8_t(255 - p[1]), uint8_t(255 - p[2]), uint8_t(255 - p[3])}; }

    // Every pixel of the work store against the model of the inverted
    // pixel over the pixel it was, by the share(x, y): exact where the
    // share is 0 or 1, within rounding elsewhere.
    template <typename SHARE>
    void expectInvertedBy(SHARE share)
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) {
                const double a = share(x, y);
                const PIXEL4 was = before[size_t(y * SIDE + x)];
                const PIXEL4 to = inverted(was);
                const PIXEL4 now = pixel(work, x, y);
                for (int k = 0; k < 4; ++k) {
                    const double want = was[k] + (to[k] - was[k]) * a;
                    if (a == 0.0 || a == 1.0)
                        ASSERT_EQ(now[k], uint8_t(want)) << x << "," << y << " byte " << k;
                    else
                        ASSERT_LE(std::abs(now[k] - want), 2.0) << x << "," << y << " byte " << k << " share " << a;
                }
            }
    }

    std::vector<PIXEL4> before;
};

// A fresh picture for each case of a table but the first.
#define NEXT_RENDER_CASE(first)    \
    if (!(first)) {                \
        TearDown();                \
        SetUp();                   \
        if (HasFatalFailure())     \
            return;                \
    }                              \
    first = false

} // namespace render_effect_test
