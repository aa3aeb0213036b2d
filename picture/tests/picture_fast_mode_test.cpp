// Fast mode (the picture working on stores reduced by the view's zoom-out
// factor) and the thumbnail brought up to date one changed tile at a time.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/tests/container_test_support.h"
#include "picture/picture/picture.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "pixels/bit_array.h"
#include "pixels/curr_pix_store.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/rtop.h"
#include "foundation/page.h"

namespace {

// Services answering an editor zoomed out by 3 over a part of the picture,
// and recording the change codes.
class ZOOMED_SESSION : public REPLAY_TEST_SESSION {
public:
    using REPLAY_TEST_SESSION::REPLAY_TEST_SESSION;
    int32_t viewEditorZoomOutFactor() const override { return 3; }
    Boolean viewEditorVisibleBox(BBOX *box) const override
    {
        *box = BBOX(0, 0, 31, 23);
        return TRUE;
    }
    void broadcastChange(int32_t code) override { changes.push_back(code); }
    std::vector<int32_t> changes;
};

// A white picture of its own, current, over the services given.
template <class SESSION_TYPE>
class FastModePicture : public ContainerTestOf<SESSION_TYPE> {
protected:
    static constexpr int32_t W = 64, H = 48;

    void SetUp() override
    {
        ContainerTestOf<SESSION_TYPE>::SetUp();
        registerPictureTestTypes();
        TY_PATH path = this->pathOf("fast.tsy");
        picture = makeWhitePicture(&path, W, H);
        ASSERT_FALSE(errorPending());
        this->session->currentPicture = picture.get();
    }
    void TearDown() override
    {
        resetErrorState();
        this->session->currentPicture = nullptr;
        if (picture != nullptr) {
            picture->setThumbnailSource(nullptr);
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
        ContainerTestOf<SESSION_TYPE>::TearDown();
    }

    std::unique_ptr<PICTURE> picture;
};

class PictureFastMode : public FastModePicture<REPLAY_TEST_SESSION> {
protected:
    int32_t currentScale()
    {
        PIX_STORE *store = nullptr;
        picture->viewCurrPixStore(&store);
        return store != nullptr ? store->scaleFactor() : 0;
    }
};

// Entering, re-scaling by zoom and leaving fast mode; the stores follow the
// factor, and the open version at factor 1 keeps none of its own.
TEST_F(PictureFastMode, FactorFollowsTheZoom)
{
    const BBOX whole(0, 0, W - 1, H - 1);
    picture->noteZoomChanged(-3, whole);  // fast mode off: nothing
    EXPECT_FALSE(picture->isInFastMode());
    EXPECT_EQ(currentScale(), 1);

    struct STEP {
        const char *what;
        int32_t level;  // a zoom level, or the factor set when `set`
        bool set;
        int32_t factor;
        int32_t scale;
    } const steps[] = {
        {"enter at 4", 4, true, 4, 4},
        {"zoom out to -2", -2, false, 3, 3},
        {"zoom in", 2, false, 1, 1},    // stays in fast mode at factor 1
        {"again at 1", 1, true, 1, 1},  // the factor in force: nothing
        {"leave", 0, true, 0, 1},
    };
    for (const STEP &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.set)
            picture->setFastModeFactor(step.level, whole, FALSE);
        else
            picture->noteZoomChanged(step.level, whole);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(picture->viewFastModeFactor(), step.factor);
        EXPECT_EQ(picture->isInFastMode(), step.factor != 0 ? TRUE : FALSE);
        EXPECT_EQ(currentScale(), step.scale);
    }
}

// The reduction from a source to its thumbnail takes the larger ratio.
TEST(ThumbnailFactor, LargerOfTheRatios)
{
    struct CASE {
        uint32_t w, h, tw, th;
        int32_t factor;
    } const cases[] = {
        {300, 200, 100, 100, 3}, {200, 300, 100, 100, 3}, {100, 100, 100, 100, 1},
        {101, 50, 100, 100, 2},  {50, 50, 100, 100, 1},   {300, 200, 0, 100, 1},
    };
    for (const CASE &k : cases)
        EXPECT_EQ(PICTURE::thumbnailFactor(k.w, k.h, k.tw, k.th), k.factor) << k.w << "x" << k.h;
}

// Each step takes the next changed tile after the one handled last,
// wrapping to the start once; with none left the step answers false and
// the source is no longer marked changed.
TEST_F(PictureFastMode, ThumbnailStepsWrapAround)
{
    TY_PATH path = pathOf("thumb.ras");
    CURR_PIX_STORE source(&path);
    source.createDefault(W, H, OTYPE_RGBA, 16, 16);
    ASSERT_FALSE(errorPending());
    picture->setThumbnailSource(&source);
    auto edit = [&](int32_t tile) {
        PAGE *page = nullptr;
        source.editPage(tile, &page);
        source.freePage(page);
    };
    BIT_ARRAY *changed = nullptr;
    source.viewEditedTiles(&changed);
    edit(2);
    edit(4);
    EXPECT_TRUE(picture->updateThumbnailStep());
    EXPECT_FALSE(changed->testBit(2));
    EXPECT_TRUE(changed->testBit(4));
    EXPECT_TRUE(picture->updateThumbnailStep());
    edit(1);  // behind the tile handled last
    edit(5);
    EXPECT_TRUE(picture->updateThumbnailStep());
    EXPECT_FALSE(changed->testBit(5));
    EXPECT_TRUE(changed->testBit(1));
    EXPECT_TRUE(picture->updateThumbnailStep());
    EXPECT_FALSE(changed->testBit(1));
    EXPECT_FALSE(picture->updateThumbnailStep());
    EXPECT_FALSE(source.isChanged());
    EXPECT_FALSE(picture->updateThumbnailStep());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->setThumbnailSource(nullptr);
    source.close(FALSE);
}

// Idle time's render slice works on the picture's own source store: after
// a change of state every tile is pending, each slice takes one, and the
// slice after the last answers false with the pending flag cleared.  A
// picture without a thumbnail has nothing to bring up to date: its first
// slice clears the flag, so idle time is not asked for it again.
TEST_F(PictureFastMode, IdleSlicesTakeTheSourceStoresPendingTiles)
{
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    auto *source = dynamic_cast<CURR_PIX_STORE *>(store);
    ASSERT_NE(source, nullptr);
    PICTURE_ROOT *root = nullptr;
    picture->viewPictureRoot(&root);
    ASSERT_NE(root, nullptr);
    COMPRESSED_RASTER *thumbnail = nullptr;
    root->viewThumbnail(&thumbnail);
    ASSERT_NE(thumbnail, nullptr);
    uint32_t down = 0, across = 0;
    source->viewTileCounts(&down, &across);
    const int32_t tiles = int32_t(down * across);
    ASSERT_GT(tiles, 0);
    for (const bool withThumbnail : {true, false}) {
        SCOPED_TRACE(withThumbnail ? "with a thumbnail" : "without a thumbnail");
        root->setThumbnail(withThumbnail ? thumbnail : nullptr);
        source->markAllEdited();
        ASSERT_TRUE(source->isChanged());
        int32_t slices = 0;
        while (slices <= tiles && picture->updateThumbnailStep())
            ++slices;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(slices, withThumbnail ? tiles : 0);
        EXPECT_FALSE(source->isChanged());
        EXPECT_FALSE(picture->updateThumbnailStep());
    }
    root->setThumbnail(thumbnail);
}

class PictureVersionFastMode : public FastModePicture<ZOOMED_SESSION> {};

// Entering takes the editor's zoom-out factor and says so ('SUSc'); a
// second entry changes nothing.  Leaving replays at full size what changed
// in fast mode, and fast mode is off.
TEST_F(PictureVersionFastMode, EnteringAndLeavingFastModeAsTheVersionState)
{
    picture->resetVersionState();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(picture->viewFastModeFactor(), 3);
    EXPECT_EQ(session->changes, (std::vector<int32_t>{PICTURE::CHANGE_SUSPENSION}));
    picture->resetVersionState();
    EXPECT_EQ(session->changes.size(), 1u);

    // A stroke recorded in fast mode.
    PAINT_TEST_OP op(BBOX(4, 4, 20, 20), 90);
    RTOP *rtop = nullptr;
    picture->addRtop(&rtop);
    BRED_OP *copy = nullptr;
    rtop->recordOp(&op, nullptr, &copy);
    BBOX roi, clip;
    picture->replayFromEdit(rtop, copy, BBOX(4, 4, 20, 20), &roi, &clip, TRUE);
    picture->noteDamage(roi, clip);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    const int32_t fast_replays = *op.replays;

    picture->restoreVersionStores();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_FALSE(picture->isInFastMode());
    EXPECT_GT(*op.replays, fast_replays);
    EXPECT_EQ(session->changes.size(), 2u);
    picture->restoreVersionStores();  // off already: nothing
    EXPECT_EQ(session->changes.size(), 2u);
}

} // namespace
