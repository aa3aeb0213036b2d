// Mirror image clips: where every source pixel lands in each of the three
// clips, the progress display, a cancelled clip, and the scratch stores
// given back either way.
#include "pixels/mirror_clips.h"

#include <functional>

#include "pixels/tests/pix_store_fixtures.h"
#include "platform/progress_host.h"

namespace {

class MirrorClips : public PixStoreTest {
protected:
    void SetUp() override
    {
        PixStoreTest::SetUp();
        installProgressHost(&progress);
    }
    void TearDown() override
    {
        installProgressHost(nullptr);
        PixStoreTest::TearDown();
    }
    RECORDING_PROGRESS_HOST progress;
};

// Partly see-through (premultiplied): a third of the pixels transparent,
// the rest at opacities from 60 up.
std::vector<uint8_t> seeThroughAt(int32_t x, int32_t y)
{
    if ((x + 2 * y) % 3 == 0)
        return {0, 0, 0, 0};
    const uint8_t a = uint8_t(60 + (x * 13 + y * 7) % 196);
    return {a, uint8_t(x * 9 % (a + 1)), uint8_t(a / 2), uint8_t(y * 5 % (a + 1))};
}

} // namespace

// Every pixel keeps its opacity: transparent pixels stay transparent and
// the mirrors carry what they mirror, opaque or not.
TEST_F(MirrorClips, EachClipHoldsThePictureAndItsMirrors)
{
    const int32_t W = 13, H = 10;
    for (auto pixelAtSource : {std::function<std::vector<uint8_t>(int32_t, int32_t)>(rgbaAt),
                               std::function<std::vector<uint8_t>(int32_t, int32_t)>(seeThroughAt)}) {
        SCOPED_TRACE(pixelAtSource(0, 0)[0] == 255 ? "opaque" : "see-through");
        MEMORY_TEST_STORE *source = memoryStore(W, H, OTYPE_RGBA, 8, 8);
        paint(source, pixelAtSource);
        source->commit();
        const struct {
            const char *name;
            std::function<PIX_STORE *(PIX_STORE *)> make;
            int32_t across, down; // copies of the picture each way
        } clips[] = {
            {"left-right", createLeftRightMirrorClip, 2, 1},
            {"top-bottom", createTopBottomMirrorClip, 1, 2},
            {"four-way", createFourWayMirrorClip, 2, 2},
        };
        for (const auto &c : clips) {
            SCOPED_TRACE(c.name);
            progress.calls.clear();
            PIX_STORE *clip = c.make(source);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            ASSERT_NE(clip, nullptr);
            adopt(clip);
            uint32_t w = 0, h = 0;
            clip->viewSize(&w, &h);
            ASSERT_EQ(w, uint32_t(W * c.across));
            ASSERT_EQ(h, uint32_t(H * c.down));
            for (int32_t y = 0; y < int32_t(h); ++y)
                for (int32_t x = 0; x < int32_t(w); ++x) {
                    // Each copy beyond the first mirrors the one before it.
                    const int32_t sx = x < W ? x : 2 * W - 1 - x;
                    const int32_t sy = y < H ? y : 2 * H - 1 - y;
                    ASSERT_EQ(pixelAt(clip, x, y), pixelAtSource(sx, sy)) << x << "," << y;
                }
            ASSERT_FALSE(progress.calls.empty());
            EXPECT_EQ(progress.calls.front(), "begin Image Clip|");
            EXPECT_EQ(progress.calls.back(), "end");
            EXPECT_EQ(session->viewScratchManager()->viewSimpleStoreCount(), 0u);
        }
        // The source is untouched.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(pixelAt(source, x, y), pixelAtSource(x, y));
    }
}

TEST_F(MirrorClips, ACancelledClipLeavesNothingBehind)
{
    MEMORY_TEST_STORE *source = memoryStore(9, 6, OTYPE_RGBA, 8, 8);
    paint(source, rgbaAt);
    source->commit();
    for (int32_t after : {0, 1, 2}) {
        SCOPED_TRACE(after);
        progress.calls.clear();
        progress.reports = 0;
        progress.cancelAfter = after;
        PIX_STORE *clip = createFourWayMirrorClip(source);
        EXPECT_EQ(clip, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        resetErrorState();
        EXPECT_EQ(progress.calls.back(), "end");
        EXPECT_EQ(session->viewScratchManager()->viewSimpleStoreCount(), 0u);
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }
}
