// What the stroke comparisons with pixman share: the soft size-54 brush,
// a straight stroke of 200 of its plops from (300, 3000), and the walk of
// the brush over it that hands pixman each plop's coverage as an A8 image
// of the plop's box.
#pragma once

#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

constexpr int32_t STROKE_PLOPS = 200;

inline std::unique_ptr<ELLIPSE_BRUSH> softStrokeBrush()
{
    auto brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
    brush->setNominalSize(54, 54);
    brush->setSoftness(0.5f);
    brush->setFrequencyPercent(30);
    return brush;
}

// A straight stroke to the right of (300, 3000), long enough for
// STROKE_PLOPS plops at the spacing the brush gives itself.
inline std::unique_ptr<FREEHAND_STR> plopStrokeFor(ELLIPSE_BRUSH &brush)
{
    int32_t w = 0, h = 0;
    brush.viewAlphaSize(&w, &h);
    const LONG_POINT hot = brush.viewHotSpot();
    const double reach = std::sqrt(double(w - hot.x) * (w - hot.x) + double(h - hot.y) * (h - hot.y)) * 0.7;
    const float length = float(int32_t(reach) * STROKE_PLOPS);
    const FLOAT_POINT points[2] = {FLOAT_POINT(300, 3000), FLOAT_POINT(300 + length, 3000)};
    return std::make_unique<FREEHAND_STR>(FALSE, points, 2, FREEHAND_STR::newArgs());
}

// One plop's coverage as pixman sees it: an A8 image of its box.
struct PLOP_MASK {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> bits; // rows padded to 4 bytes
    pixman_image_t *image = nullptr;
};

// Walks the brush over the stroke; with `masks` each plop's rows are
// gathered into an A8 image.  Returns the plops walked.
inline int32_t walkPlops(ELLIPSE_BRUSH &brush, FREEHAND_STR &stroke, PIX_VEC_LIST &list,
                         std::vector<PLOP_MASK> *masks)
{
    brush.setShape(&stroke);
    brush.initForInterpreting(1);
    BBOX op;
    brush.viewOpBBox(op);
    brush.setROI(op);
    Boolean complete = FALSE;
    int32_t plops = 0;
    while (!complete && !errorPending()) {
        list.empty();
        brush.interpretGeom(&list, &complete, masks != nullptr ? TRUE : FALSE);
        if (masks == nullptr || list.viewCount() == 0)
            continue;
        ++plops;
        const BBOX box = list.viewBBox();
        PLOP_MASK m;
        m.left = box.left;
        m.top = box.top;
        m.width = box.right - box.left + 1;
        m.height = box.bottom - box.top + 1;
        const int32_t stride = (m.width + 3) & ~3;
        m.bits.assign(size_t(stride / 4) * size_t(m.height), 0u);
        auto *bytes = reinterpret_cast<uint8_t *>(m.bits.data());
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found && vec != nullptr; list.viewNextVec(&vec, &found)) {
            const uint8_t *from = vec->viewData();
            const int32_t step = vec->viewPixelStep() > 0 ? vec->viewPixelStep() : 1;
            for (int32_t i = 0; i < vec->viewCount(); ++i)
                bytes[size_t(vec->viewY() - m.top) * size_t(stride) + size_t(vec->viewX() - m.left + i)] =
                    from[size_t(i) * size_t(step)];
        }
        m.image = pixman_image_create_bits(PIXMAN_a8, m.width, m.height, m.bits.data(), stride);
        masks->push_back(std::move(m));
    }
    brush.endInterpreting();
    return masks != nullptr ? plops : brush.viewNumPlops();
}
