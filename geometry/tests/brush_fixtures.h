// What the brush tests share: a session with a scratch manager for tips, a
// tip read out of its store, strokes to walk, and the runs of a walk as
// pixels, collected over as many calls as the bucket needs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "geometry/geom_interp.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tests/pixel_test_session.h"
#include "pixels/tile.h"

struct TIP {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> cover;
    unsigned char at(int32_t x, int32_t y) const { return cover[size_t(y) * size_t(width) + size_t(x)]; }
};

// One covered pixel of a walk's output, in the order handed out.
struct RUN_PIXEL {
    int32_t x, y;
    unsigned char cover;
    bool operator==(const RUN_PIXEL &) const = default;
};

class BrushTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        session = std::make_unique<PIXEL_TEST_SESSION>();
    }
    void TearDown() override
    {
        session.reset();
        resetErrorState();
    }

    static std::unique_ptr<ELLIPSE_BRUSH> ellipse(float size, float softness, float roundness = 1.0f, float angle = 0.0f)
    {
        auto brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
        brush->setNominalSize(size, size);
        brush->setSoftness(softness);
        brush->setRoundness(roundness);
        brush->setAngle(angle);
        return brush;
    }

    // The tip as it lies in the brush's alpha store.
    static TIP tipOf(BRUSH *brush)
    {
        TIP tip;
        PIX_STORE *store = nullptr;
        brush->viewAlphas(&tip.width, &tip.height, &store);
        if (store == nullptr)
            return tip;
        tip.cover.assign(size_t(tip.width) * size_t(tip.height), 0);
        store->open(FALSE);
        for (int32_t y = 0; y < tip.height; ++y)
            for (int32_t x = 0; x < tip.width; ++x) {
                TILE *tile = nullptr;
                store->viewTile(y / 128, x / 128, &tile);
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                tip.cover[size_t(y) * size_t(tip.width) + size_t(x)] =
                    layout.data[ptrdiff_t(y - layout.origin_y) * layout.row_bytes + (x - layout.origin_x)];
                store->releaseTile(tile);
            }
        store->close(FALSE);
        return tip;
    }

    static std::unique_ptr<FREEHAND_STR> stroke(const std::vector<FLOAT_POINT> &points)
    {
        return std::make_unique<FREEHAND_STR>(FALSE, points.data(), int32_t(points.size()), FREEHAND_STR::newArgs());
    }

    // Every pixel a full walk hands out with a bucket of `bucket` pixels of
    // the pixel type; calls counts the calls it took.
    static std::vector<RUN_PIXEL> walkAll(GEOM_INTERP *interp, GEOM_COMP *shape, uint32_t bucket, Otype type = 2,
                                          int32_t *calls = nullptr, Boolean one_plop = FALSE)
    {
        std::vector<RUN_PIXEL> out;
        PIX_VEC_LIST list(bucket, type);
        interp->setShape(shape);
        interp->initForInterpreting(1);
        BBOX op;
        interp->viewOpBBox(op);
        interp->setROI(op);
        int32_t n = 0;
        Boolean complete = FALSE;
        while (!complete && !errorPending() && n < 100000) {
            interp->interpretGeom(&list, &complete, one_plop);
            ++n;
            appendPixels(list, out);
        }
        interp->endInterpreting();
        if (calls != nullptr)
            *calls = n;
        return out;
    }

    static void appendPixels(PIX_VEC_LIST &list, std::vector<RUN_PIXEL> &out)
    {
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        const int32_t bpp = list.viewBytesPerPixel();
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i)
                out.push_back({vec->viewX() + i, vec->viewY(), vec->viewData()[size_t(i) * size_t(bpp)]});
    }

    std::unique_ptr<PIXEL_TEST_SESSION> session;
};
