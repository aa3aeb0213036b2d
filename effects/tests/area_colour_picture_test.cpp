// Equalise, the stored histogram and reduce laid as lenses over a real
// picture and replayed: equalise counts the lens's region in the current
// picture and maps it, the histogram changes nothing, and reduce refuses a
// picture whose region layer holds two regions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/equalize_effect.h"
#include "effects/histogram_effect.h"
#include "effects/reduce_effect.h"
#include "effects/tests/current_picture_fixtures.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"

namespace {

class AreaColourPicture : public PictureEffectTest {};

} // namespace

// Every pixel under the lens has one level, which equalises to 254; the
// histogram lens leaves every pixel as it was.
TEST_F(AreaColourPicture, EqualiseAndHistogramLenses)
{
    const struct {
        const char *name;
        GRAPHIST_GI_OP *(*make)();
        int inside;
    } cases[] = {
        {"equalise", [] { return static_cast<GRAPHIST_GI_OP *>(new EQUALIZE_OP()); }, 254},
        {"histogram", [] { return static_cast<GRAPHIST_GI_OP *>(new HISTOGRAM_OP()); }, 102},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path(temp.path(std::string(c.name) + ".tsy").c_str());
        PICTURE *picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        CURRENT_PICTURE_HOST host(picture);
        host.install();
        BBOX whole;
        picture->viewBBox(&whole);
        const BBOX lens_box(10, 8, 39, 29);
        std::unique_ptr<GRAPHIST_GI_OP> op(c.make());
        op->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        ASSERT_NO_FATAL_FAILURE(layLensOver(picture, lens_box, op.get()));
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        // The rectangle's far corner lies outside it.
        EXPECT_EQ(pictureReds(*picture), redsWithin(BBOX(10, 8, 38, 28), c.inside));
        host.uninstall();
        resetErrorState();
        picture->close(FALSE);
        resetErrorState();
        delete picture;
    }
}

// Replayed straight on a picture: one region reduces inside it; a region
// layer with two regions stops the reduce with -31403 and leaves the
// pixels alone.
TEST_F(AreaColourPicture, ReduceRefusesTwoRegions)
{
    TY_PATH path(temp.path("reduce.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    CURRENT_PICTURE_HOST host(picture);
    host.install();
    REDUCE_OP reduce;
    reduce.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    picture->addRegion(boxCornersRegion(BBOX(0, 0, 20, 10)), FALSE);
    picture->softCommit();
    reduce.replayOn(picture);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(pictureReds(*picture), redsWithin(BBOX(0, 0, -1, -1), 0));
    picture->addRegion(boxCornersRegion(BBOX(6, 10, 16, 30)), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->softCommit();
    reduce.replayOn(picture);
    EXPECT_EQ(errorCode[errorLevel], ERR_TWO_REGIONS);
    EXPECT_STREQ(errorMessage[errorLevel], "Two regions in region layer.");
    EXPECT_STREQ(errorWhere[errorLevel], "REDUCE_OP::_perform(  )");
    resetErrorState();
    EXPECT_EQ(pictureReds(*picture), redsWithin(BBOX(0, 0, -1, -1), 0));
    host.uninstall();
    picture->close(FALSE);
    resetErrorState();
    delete picture;
}
