#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/geom_comp.h"
#include "geometry/point_array.h"

// A square outline of a given corner and side, for rubber-band tests;
// squares with equal corner and side are the same outline.  It loads its
// whole outline whatever box it is given, as a shape may.
class SQUARE_OUTLINE : public GEOM_COMP {
public:
    SQUARE_OUTLINE(int32_t x, int32_t y, int32_t side) : GEOM_COMP(newPersArgs(64, 72, 16)), x_(x), y_(y), side_(side) {}
    void viewBBox(BBOX &box) override { box = BBOX(y_, x_, x_ + side_, y_ + side_); }
    void setRbandBBox(const BBOX &) override {}
    void endRubberBand(Boolean) override {}
    void loadRubberBand(POINT_ARRAY *points, Boolean *inter, Boolean *complete, uint32_t &loops,
                        uint32_t **per_loop) override
    {
        const int32_t s = int32_t(float(side_) * viewRbandScale());
        const int32_t x = int32_t(float(x_) * viewRbandScale()), y = int32_t(float(y_) * viewRbandScale());
        Boolean ok = TRUE;
        for (LONG_POINT p : {LONG_POINT(x, y), LONG_POINT(x + s, y), LONG_POINT(x + s, y + s), LONG_POINT(x, y + s),
                             LONG_POINT(x, y)})
            points->append(p, ok);
        count_ = 5;
        loops = 1;
        *per_loop = &count_;
        *inter = TRUE;
        *complete = TRUE;
    }

protected:
    void _isSame(GEOM_COMP *other, Boolean *same) override
    {
        auto *o = dynamic_cast<SQUARE_OUTLINE *>(other);
        *same = o && o->x_ == x_ && o->y_ == y_ && o->side_ == side_;
    }

private:
    int32_t x_, y_, side_;
    uint32_t count_ = 0;
};
