// A freehand stroke's rubber band on an inverting layer: each event draws
// the newest piece once, so the screen shows the stroke as it grows; a
// layer redrawing everything gets the whole stroke, at the band's scale
// and however small its point array.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/freehand_str.h"
#include "geometry/point_array.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"

namespace {

using SEGMENT = std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>;

// A layer that inverts: every segment it is handed toggles on the screen.
class INVERTING_BAND_LAYER : public SHAPE_BAND_LAYER {
public:
    INVERTING_BAND_LAYER(float scale, int32_t capacity) : scale(scale), capacity(capacity) {}
    void updateShape(GEOM_COMP *shape, Boolean redraw) override
    {
        // An update that does not ask for drawing must leave the screen alone, or it would toggle
        // segments off.
        if (redraw)
            pass(shape);
    }
    void drawKnots(GEOM_COMP *) override {}
    Boolean isRedrawingAll() const override { return redrawingAll; }
    void redrawAll(GEOM_COMP *shape)
    {
        // The flag is up just for the length of the pass; the stroke can read it through
        // isRedrawingAll and hand out everything instead of the newest piece.
        redrawingAll = TRUE;
        pass(shape);
        redrawingAll = FALSE;
    }
    // Holds the segments drawn an odd number of times. Direction counts: a segment drawn backwards
    // is a different entry and would not cancel the first.
    std::set<SEGMENT> screen;

private:
    void pass(GEOM_COMP *shape)
    {
        POINT_ARRAY points(capacity, POINT_ARRAY::newArgs());
        shape->initForRubberBand(scale);
        Boolean complete = FALSE;
        // The chunk limit ends the loop if a shape never reports completion, and a pending error
        // ends it too.
        for (int chunk = 0; !complete && chunk < 1000 && !errorPending(); ++chunk) {
            Boolean interconnected = FALSE;
            uint32_t loops = 0, *counts = nullptr;
            points.empty();
            shape->loadRubberBand(&points, &interconnected, &complete, loops, &counts);
            // Segments are formed within one chunk, so a chunk that continues a stroke must begin
            // with the last point of the chunk before. Otherwise the joining segment would be
            // missing from the screen.
            for (int32_t i = 1; i < points.viewUsedCount(); ++i) {
                const LONG_POINT a = points.viewPoint(i - 1), b = points.viewPoint(i);
                // A stroke stores its starting point twice, which would otherwise add a segment of
                // no length that strokeSegments does not expect.
                if (a.x == b.x && a.y == b.y)
                    continue;
                const SEGMENT s{{a.x, a.y}, {b.x, b.y}};
                // erase returns how many entries it removed, so 0 means the segment was off and
                // has to be switched on.
                if (!screen.erase(s))
                    screen.insert(s);
            }
        }
        shape->endRubberBand(FALSE);
    }
    float scale;
    int32_t capacity;
    Boolean redrawingAll = FALSE;
};

// Builds the expected screen in integers, which is exact because the zoom cases use whole scales:
// (10, 0) at zoom 2 becomes (20, 0).
std::set<SEGMENT> strokeSegments(const std::vector<std::pair<int32_t, int32_t>> &points, int32_t scale)
{
    std::set<SEGMENT> out;
    for (size_t i = 1; i < points.size(); ++i)
        out.insert({{points[i - 1].first * scale, points[i - 1].second * scale},
                    {points[i].first * scale, points[i].second * scale}});
    return out;
}

class FreehandBand : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(FreehandBand, TheScreenShowsTheStrokeAsItGrows)
{
    const std::vector<std::pair<int32_t, int32_t>> path = {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {25, 30}};
    const struct {
        const char *name;
        float scale;
        // With room for 2 points a chunk carries one segment, so redrawing the five-point path
        // takes at least four chunks.
        int32_t capacity;
    } cases[] = {
        {"zoom 1", 1.0f, 64},
        {"zoom 2", 2.0f, 64},
        {"two points a call", 1.0f, 2},
        {"three points a call at zoom 2", 2.0f, 3},
    };
    for (const auto &c : cases) {
        // Declared before the stroke so that it is destroyed after it.
        INVERTING_BAND_LAYER layer(c.scale, c.capacity);
        FREEHAND_STR stroke(FALSE);
        stroke.setRbandLayer(&layer);
        Boolean done = FALSE;
        DOWN_EVENT press(FLOAT_POINT(0, 0));
        stroke.handleEvent(press, &done);
        for (size_t i = 1; i < path.size(); ++i) {
            DRAG_EVENT drag(FLOAT_POINT(float(path[i].first), float(path[i].second)));
            stroke.handleEvent(drag);
            ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
            // The end of the range is exclusive, hence the extra 1: after the first drag this
            // holds two points.
            const std::vector<std::pair<int32_t, int32_t>> so_far(path.begin(), path.begin() + std::ptrdiff_t(i) + 1);
            // Comparing after each event catches a piece drawn twice, since the second drawing
            // would switch it off again.
            EXPECT_EQ(layer.screen, strokeSegments(so_far, int32_t(c.scale))) << c.name << ", point " << i;
        }
        // Redrawing everything inverts the whole stroke: off, then on again.
        layer.redrawAll(&stroke);
        EXPECT_TRUE(layer.screen.empty()) << c.name;
        layer.redrawAll(&stroke);
        EXPECT_EQ(layer.screen, strokeSegments(path, int32_t(c.scale))) << c.name;
        // An event that adds no point draws nothing.
        DRAG_EVENT still(FLOAT_POINT(25.5f, 30));
        stroke.handleEvent(still);
        EXPECT_EQ(layer.screen, strokeSegments(path, int32_t(c.scale))) << c.name;
        stroke.setRbandLayer(nullptr);
    }
}

// A stroke that a painting operation paints while it is drawn has no band.
TEST_F(FreehandBand, APaintedStrokeDrawsNoBand)
{
    INVERTING_BAND_LAYER layer(1.0f, 64);
    FREEHAND_STR stroke(FALSE);
    // Set before the press, so it already holds when the first event could draw.
    stroke.setPaintedWhileBuilt(TRUE);
    stroke.setRbandLayer(&layer);
    Boolean done = FALSE;
    DOWN_EVENT press(FLOAT_POINT(0, 0));
    stroke.handleEvent(press, &done);
    DRAG_EVENT drag(FLOAT_POINT(10, 5));
    stroke.handleEvent(drag);
    layer.redrawAll(&stroke);
    EXPECT_TRUE(layer.screen.empty());
    stroke.setRbandLayer(nullptr);
}

// A finished stroke's band is all of it, every pass.
TEST_F(FreehandBand, AFinishedStrokeHandsOutAllItsPoints)
{
    const FLOAT_POINT knots[] = {FLOAT_POINT(1, 1), FLOAT_POINT(9, 1), FLOAT_POINT(9, 7)};
    FREEHAND_STR stroke(FALSE, knots, 3, FREEHAND_STR::newArgs());
    // The second pass shows that endRubberBand leaves no position behind that would shorten the
    // next one.
    for (int pass = 0; pass < 2; ++pass) {
        POINT_ARRAY points(16, POINT_ARRAY::newArgs());
        stroke.initForRubberBand(1.5f);
        Boolean interconnected = FALSE, complete = FALSE;
        stroke.loadRubberBand(&points, &interconnected, &complete);
        ASSERT_TRUE(complete);
        ASSERT_EQ(points.viewUsedCount(), 3) << "pass " << pass;
        EXPECT_EQ(points.viewPoint(1).x, 13) << "9 x 1.5 truncated";
        EXPECT_EQ(points.viewPoint(2).y, 10) << "7 x 1.5 truncated";
        stroke.endRubberBand(FALSE);
    }
}

} // namespace
