// The threshold operation's histogram over a real picture: without a
// selection it counts every pixel of the picture once; with regions it
// counts each region's pixels, a pixel covered by two regions twice; the
// rebuild leaves the threshold alone.
#include <gtest/gtest.h>

#include <string>

#include "editor/session.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/session_gi_op_host.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/tests/temp_dir.h"

namespace {

// The session's answers but for the current picture, which is the test's.
class PICTURE_HOST : public SESSION_GI_OP_HOST {
public:
    explicit PICTURE_HOST(PICTURE *picture) : SESSION_GI_OP_HOST(nullptr), picture(picture) {}
    PICTURE *viewCurrentPicture() override { return picture; }
    GEOM_INTERP *viewFillInterp() override { return GRAPHIST_GI_OP::globalFillInterp(); }

private:
    PICTURE *picture;
};

class ThresholdHistogram : public PictureEffectTest {
protected:
    static REGION *regionOver(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        return new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()),
                          REGION::newArgs());
    }
};

} // namespace

TEST_F(ThresholdHistogram, CountsThePictureOrItsRegions)
{
    TY_PATH path(temp.path("threshold.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PICTURE_HOST host(picture);
    host.install();

    CONVERT_TO_BW_OP op;
    op.setThreshold(140);
    op.viewHistogram(TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    HISTOGRAM whole = op.viewHistogramPointer();
    ASSERT_NE(whole, nullptr);
    for (int32_t t = 0; t < 3; ++t) {
        EXPECT_EQ(whole->viewTable(t).viewCount(102), 64 * 48) << t;
        EXPECT_EQ(whole->viewTable(t).viewMaxCount(), 64 * 48) << t;
    }

    // Two regions of 20 x 10 pixels sharing a band of 10 x 4.
    picture->addRegion(regionOver(0, 0, 20, 10), FALSE);
    picture->addRegion(regionOver(10, 6, 30, 16), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    op.viewHistogram(TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(op.viewHistogramPointer()->viewTable(1).viewCount(102), 20 * 10 + 20 * 10);
    GEOM_INTERP *interp = nullptr;
    int32_t level = 0;
    op.viewAttributes(&interp, &level);
    EXPECT_EQ(level, 140);

    host.uninstall();
    picture->close(FALSE);
    resetErrorState();
    delete picture;
}
