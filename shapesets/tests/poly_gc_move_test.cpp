// Moving a text shape to a whole-pixel corner: both integer forms put the
// box's top-left corner there and leave the error state clear.  Moving it
// by whole pixels (the arrow keys move a text lens's band so) goes as far
// as the same move in floats.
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
    // Two rectangles make a box with its corner at (3,4), so the row {3, 4} is a move by nothing,
    // and the negative rows carry the shape across both axes.
    const CASE cases[] = {
        {40, 25, false}, {40, 25, true}, {-13, -7, false}, {-13, -7, true}, {3, 4, false}, {0, 0, false},
    };
    for (const CASE &c : cases) {
        POLY_GC shape(nullptr);
        // The rectangles span x 3 to 9 and 13 to 19 and y 4 to 12. Their joint box is 16 by 8, and
        // those sizes have to survive the move.
        for (int i = 0; i < 2; ++i) {
            GEOM_COMP *glyph =
                new RECTANGLE(LONG_POINT(3 + 10 * i, 4), LONG_POINT(9 + 10 * i, 12), RECTANGLE::newArgs());
            // The pointer is handed over by its address; the test neither uses nor frees the
            // rectangle afterwards.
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

TEST_F(PolyGcMove, EveryFormOfMoveByMovesTheBoxAlike)
{
    enum FORM { LONGS, LONG_PAIR, FLOATS };
    struct CASE {
        FORM form;
        int32_t dx, dy;
    };
    // The first three rows make the same move through each form, so they must agree. The last two
    // leave one axis at 0 to show that the axes are moved independently.
    const CASE cases[] = {{LONGS, 5, -3}, {LONG_PAIR, 5, -3}, {FLOATS, 5, -3}, {LONGS, 0, 7}, {LONGS, -12, 0}};
    for (const CASE &c : cases) {
        POLY_GC shape(nullptr);
        GEOM_COMP *glyph = new RECTANGLE(LONG_POINT(3, 4), LONG_POINT(9, 12), RECTANGLE::newArgs());
        shape.addGC(&glyph);
        BBOX before;
        shape.viewBBox(before);
        switch (c.form) {
        case LONGS:
            shape.moveBy(c.dx, c.dy);
            break;
        case LONG_PAIR:
            shape.moveBy(LONG_POINT(c.dx, c.dy));
            break;
        case FLOATS:
            shape.moveBy(FLOAT_POINT(float(c.dx), float(c.dy)));
            break;
        }
        EXPECT_EQ(takeError(), 0) << "form " << c.form << " by " << c.dx << "," << c.dy;
        BBOX after;
        shape.viewBBox(after);
        // Comparing all four edges, and not just the corner, also catches a move that changes the
        // size.
        EXPECT_EQ(after.left, before.left + c.dx) << "form " << c.form;
        EXPECT_EQ(after.top, before.top + c.dy) << "form " << c.form;
        EXPECT_EQ(after.right, before.right + c.dx) << "form " << c.form;
        EXPECT_EQ(after.bottom, before.bottom + c.dy) << "form " << c.form;
    }
}

} // namespace
