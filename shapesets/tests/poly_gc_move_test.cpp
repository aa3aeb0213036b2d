// Moving a text shape to a whole-pixel corner: both integer forms put the
// box's top-left corner there and leave the error state clear.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/tests/library_test.h"
#include "geometry/rectangle.h"
#include "shapesets/poly_gc.h"

namespace {

class PolyGcMove : public LibraryTest {};

TEST_F(PolyGcMove, IntegerMoveToPutsTheBoxCornerThere)
{
    struct CASE {
        int32_t x, y;
        bool byPoint;
    };
    const CASE cases[] = {
        {40, 25, false}, {40, 25, true}, {-13, -7, false}, {-13, -7, true}, {3, 4, false}, {0, 0, false},
    };
    for (const CASE &c : cases) {
        POLY_GC shape(nullptr);
        for (int i = 0; i < 2; ++i) {
            GEOM_COMP *glyph =
                new RECTANGLE(LONG_POINT(3 + 10 * i, 4), LONG_POINT(9 + 10 * i, 12), RECTANGLE::newArgs());
            shape.addGC(&glyph);
        }
        if (c.byPoint)
            shape.moveTo(LONG_POINT(c.x, c.y));
        else
            shape.moveTo(c.x, c.y);
        EXPECT_EQ(takeError(), 0) << c.x << "," << c.y << " by point " << c.byPoint;
        BBOX box;
        shape.viewBBox(box);
        EXPECT_EQ(box.left, c.x) << c.x << "," << c.y;
        EXPECT_EQ(box.top, c.y) << c.x << "," << c.y;
        EXPECT_EQ(box.right - box.left, 16) << c.x << "," << c.y;
        EXPECT_EQ(box.bottom - box.top, 8) << c.x << "," << c.y;
    }
}

} // namespace
