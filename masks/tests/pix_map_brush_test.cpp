// A brush painted into a bit mask covers its whole tip, not only the box of
// the stroke it walks: a thin horizontal stroke with a 9-pixel hard brush
// sets the rows four pixels above and below it, and removing the same
// stroke clears them again.
#include <gtest/gtest.h>

#include <memory>

#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "masks/tests/pix_map_fixtures.h"

namespace {

class MaskBrush : public MaskTest {};

TEST_F(MaskBrush, StrokeCoversTheTipAroundItsPath)
{
    ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
    brush.setNominalSize(9.0f, 9.0f);
    brush.setSoftness(0.0f);
    brush.setFrequencyPercent(75);
    brush.computeAlphas();
    ASSERT_NO_MAP_ERROR();
    const FLOAT_POINT path[] = {{10.0f, 20.0f}, {30.0f, 20.0f}};
    FREEHAND_STR stroke(FALSE, path, 2, FREEHAND_STR::newArgs());
    PIX_MAP map(static_cast<OP_RASTER_MGR *>(nullptr));
    BBOX affected;
    map.add(&brush, &stroke, affected);
    ASSERT_NO_MAP_ERROR();
    EXPECT_LE(affected.top, 16);
    EXPECT_GE(affected.bottom, 24);
    EXPECT_LE(affected.left, 6);
    EXPECT_GE(affected.right, 34);
    for (const auto &[x, y] : {std::pair<int32_t, int32_t>{20, 16}, {20, 24}, {6, 20}, {34, 20}, {20, 20}})
        EXPECT_TRUE(map.isSet(x, y)) << x << "," << y;
    for (const auto &[x, y] : {std::pair<int32_t, int32_t>{20, 14}, {20, 26}, {3, 20}, {37, 20}})
        EXPECT_FALSE(map.isSet(x, y)) << x << "," << y;

    map.remove(&brush, &stroke, affected);
    ASSERT_NO_MAP_ERROR();
    map._updateBBox();
    EXPECT_TRUE(map.viewRawBBox().isEmpty());
    brush.releaseAlphas();
}

} // namespace
