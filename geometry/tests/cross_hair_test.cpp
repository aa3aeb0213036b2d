// The cross-hair marker: its four arm ends, centring on a point, and the
// band whose arms keep their length on the screen.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/cross_hair.h"
#include "geometry/point_array.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

using ENDS = std::vector<std::pair<int32_t, int32_t>>;

class CrossHair : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    static ENDS band(CROSS_HAIR &marker, int32_t room, Boolean *complete)
    {
        POINT_ARRAY points(room, POINT_ARRAY::newArgs());
        Boolean joined = FALSE;
        marker.loadRubberBand(&points, &joined, complete);
        ENDS out;
        for (int32_t i = 0; i < points.viewUsedCount(); ++i) out.emplace_back(points.viewPoint(i).x, points.viewPoint(i).y);
        return out;
    }
};

TEST_F(CrossHair, ArmEndsOfTheMarker)
{
    struct CASE {
        int32_t w, h;
        ENDS ends;
    };
    const CASE cases[] = {{20, 20, {{9, 0}, {9, 19}, {19, 9}, {0, 9}}}, {7, 4, {{3, 0}, {3, 3}, {6, 1}, {0, 1}}}};
    for (const CASE &c : cases) {
        CROSS_HAIR marker(c.w, c.h);
        ASSERT_NO_SHAPE_ERROR();
        ENDS got;
        for (int32_t i = 0; i < marker.viewKnotCount(); ++i)
            got.emplace_back(int32_t(marker.viewKnot(i).x), int32_t(marker.viewKnot(i).y));
        EXPECT_EQ(got, c.ends) << c.w << "x" << c.h;
        EXPECT_FALSE(marker.isClosed());
    }
}

TEST_F(CrossHair, CentredMarkerAndItsBand)
{
    CROSS_HAIR marker(20, 20);
    marker.centreAt(LONG_POINT(100, 50));
    BBOX box;
    marker.viewBBox(box);
    EXPECT_EQ(box, BBOX(41, 91, 110, 60));

    struct CASE {
        float zoom;
        ENDS arms;
    };
    // The centre scales with the magnification, the arms do not.
    const CASE cases[] = {{1.0f, {{100, 41}, {100, 59}, {109, 50}, {91, 50}}},
                          {2.0f, {{201, 92}, {201, 110}, {210, 101}, {192, 101}}}};
    for (const CASE &c : cases) {
        marker.initForRubberBand(c.zoom);
        Boolean complete = FALSE;
        EXPECT_EQ(band(marker, 8, &complete), c.arms) << c.zoom;
        EXPECT_TRUE(complete);
        // A second load without a new start is refused.
        band(marker, 8, &complete);
        EXPECT_EQ(errorCode[errorLevel], ERR_CROSS_HAIR_BAND_INIT);
        resetErrorState();
        marker.endRubberBand(FALSE);
    }
    // Not in a band pass: nothing.
    Boolean complete = FALSE;
    EXPECT_TRUE(band(marker, 8, &complete).empty());
    EXPECT_TRUE(complete);
}

TEST_F(CrossHair, ARoomOfThreePointsLeavesTheLoadIncomplete)
{
    CROSS_HAIR marker(20, 20);
    marker.centreAt(LONG_POINT(100, 50));
    marker.initForRubberBand(1.0f);
    Boolean complete = TRUE;
    EXPECT_EQ(band(marker, 3, &complete).size(), 3u);
    EXPECT_FALSE(complete);
    // The load goes on with the values it took.
    EXPECT_EQ(band(marker, 8, &complete).size(), 4u);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(complete);
    marker.endRubberBand(FALSE);
}

} // namespace
