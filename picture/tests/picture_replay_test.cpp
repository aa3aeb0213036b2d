// Replay of a picture: its graphics replayed over its own pixels into the
// work store, limited to the boxes that an edit damages.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/tests/container_test_support.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/replay_test_support.h"

#define ASSERT_NO_REPLAY_ERROR() \
    ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

class PictureReplay : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    using LENS_CASE = PAINTED_BOX;

    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH path = pathOf("replay.tsy");
        picture = makeWhitePicture(&path, W, H);
        ASSERT_NO_REPLAY_ERROR();
        session->currentPicture = picture.get();
    }
    void TearDown() override
    {
        session->currentPicture = nullptr;
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }

    // A lens over the box that paints it in the grey level when replayed,
    // appended to the base op layer.
    LENS *addLens(const LENS_CASE &k)
    {
        PAINT_TEST_OP op(k.box, k.grey);
        op.cacheable = FALSE;
        OP_LAYER *base = nullptr;
        viewCurrOpLayer(picture.get(), &base);
        BRED_OP *copy = nullptr;
        LENS *lens = appendTestLens(base, k.box, op, &copy);
        replays.push_back(static_cast<PAINT_TEST_OP *>(copy)->replays);
        return lens;
    }
    // The red byte of each pixel when the lenses are painted in order over
    // white.
    static std::vector<uint8_t> painted(const std::vector<LENS_CASE> &lenses) { return paintedReds(W, H, lenses); }
    PIX_STORE *work()
    {
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        return store;
    }
    int32_t replayCount(size_t lens) const { return *replays[lens]; }

    static constexpr int32_t W = 40, H = 30;
    std::unique_ptr<PICTURE> picture;
    std::vector<std::shared_ptr<int32_t>> replays;
};

TEST_F(PictureReplay, ThreeLensesReplayInOrderOverThePicturesPixels)
{
    const std::vector<LENS_CASE> lenses = {
        {BBOX(2, 3, 20, 12), 40},
        {BBOX(8, 10, 35, 25), 120},
        {BBOX(0, 30, 39, 29), 200},
    };
    for (const LENS_CASE &k : lenses)
        addLens(k);
    ASSERT_NO_REPLAY_ERROR();
    BBOX whole;
    picture->viewBBox(&whole);
    picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_EQ(redBytes(work()), painted(lenses));
    // The picture's own pixels keep nothing of the pass.
    PIX_STORE *own = nullptr;
    picture->viewCurrPixStore(&own);
    EXPECT_EQ(redBytes(own), painted({}));
    // And the pass leaves the picture as it found it.
    PIX_STORE *top = nullptr;
    picture->viewTopPixStore(&top);
    EXPECT_EQ(top, work());
    BBOX replay_box;
    picture->viewReplayBBox(&replay_box);
    EXPECT_EQ(replay_box, whole);
}

// An edit of one lens replays the graphics its damage reaches, over the
// damaged boxes only: the work store changes nowhere else.
TEST_F(PictureReplay, AnEditReplaysOnlyWhatItsDamageReaches)
{
    const std::vector<LENS_CASE> lenses = {
        {BBOX(0, 0, 9, 9), 40},
        {BBOX(20, 25, 35, 28), 120},
        {BBOX(5, 5, 12, 12), 200},
    };
    std::vector<LENS *> made;
    for (const LENS_CASE &k : lenses)
        made.push_back(addLens(k));
    BBOX whole;
    picture->viewBBox(&whole);
    picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NO_REPLAY_ERROR();
    const int32_t before[] = {replayCount(0), replayCount(1), replayCount(2)};
    // Paint a stray pixel outside every damaged area: a replay limited to
    // the damage leaves it.
    RGB_COLOR black(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    black.setRGB(0, 0, 0);
    work()->fillWithColor(BBOX(29, 0, 0, 29), &black, 1.0f);
    BBOX roi, clip;
    picture->replayFromEdit(made[0], nullptr, BBOX(0, 0, 9, 9), &roi, &clip, FALSE);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_FALSE(roi.isEmpty());
    picture->noteDamage(roi, clip);
    ASSERT_NO_REPLAY_ERROR();
    std::vector<uint8_t> expected = painted(lenses);
    expected[size_t(29) * W] = 0;
    EXPECT_EQ(redBytes(work()), expected);
    EXPECT_EQ(replayCount(0), before[0] + 1);
    EXPECT_EQ(replayCount(1), before[1]) << "a lens the damage misses is not replayed";
    EXPECT_EQ(replayCount(2), before[2] + 1);
}

// Suspended, damage is only collected; resuming replays it.
TEST_F(PictureReplay, ResumingReplaysWhatWasCollectedWhileSuspended)
{
    const LENS_CASE first = {BBOX(1, 1, 8, 8), 60};
    addLens(first);
    BBOX whole;
    picture->viewBBox(&whole);
    picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    picture->suspendUpdate();
    ASSERT_NO_REPLAY_ERROR();
    const LENS_CASE second = {BBOX(10, 12, 30, 20), 90};
    addLens(second);
    picture->noteDamage(second.box, second.box);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_EQ(redBytes(work()), painted({first})) << "nothing is drawn while suspended";
    picture->resumeUpdate(0, "", FALSE);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_FALSE(picture->isSuspended());
    EXPECT_EQ(redBytes(work()), painted({first, second}));
}

} // namespace
