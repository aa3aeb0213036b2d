// Preview stores: which area of the picture a preview shows for each kind
// of selection, where the selection lands in it, and that a preview of a
// lens shows the picture beneath that lens without leaving the replay
// behind in the picture's own pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <memory>
#include <vector>

#include "foundation/tests/container_test_support.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_scratch.h"
#include "picture/tests/picture_error_assert.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

namespace {

// The tests ask a 40 by 30 white picture for preview stores and compare sizes, boxes and red bytes
// with expected values. Lenses go into the picture's current op layer, the selection is set to
// some of them, and genPreviewPixStore then builds a scratch store. The fixture's take() reads
// that store and discards it, so a test must not touch the store afterwards. Boxes are inclusive,
// which makes the whole picture (0, 0, 39, 29).
constexpr int32_t kPreviewW = 40, kPreviewH = 30;

class PicturePreview : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH path = pathOf("preview.tsy");
        picture = makeWhitePicture(&path, kPreviewW, kPreviewH);
        ASSERT_NO_PICTURE_ERROR();
        session->currentPicture = picture.get();
        viewCurrOpLayer(picture.get(), &base);
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        root->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
    }
    void TearDown() override
    {
        // An error that a test left pending is cleared first, so that flushing and closing start
        // without it.
        resetErrorState();
        // The session holds a plain pointer to the picture, so it is cleared before the picture is
        // destroyed.
        session->currentPicture = nullptr;
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        // The picture must go while the session still exists, because the base class's TearDown
        // comes after it.
        picture.reset();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }

    // Lenses stack in the order of the calls: the lens goes at the end of the layer's lens list,
    // so the last one added is the topmost. Nothing is drawn here; a test that needs the lenses in
    // the picture's own pixels calls replayWhole() afterwards.
    LENS *addLens(const PAINTED_BOX &k)
    {
        PAINT_TEST_OP op(k.box, k.grey);
        op.skipAnswer = FALSE;
        BRED_OP *copy = nullptr;
        LENS *lens = appendTestLens(base, k.box, op, &copy);
        LENS_LIST *lenses = nullptr;
        base->viewLensList(&lenses);
        lenses->addAtEnd(lens);
        return lens;
    }
    void replayWhole()
    {
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    }
    // The preview's red bytes, row by row, and its size; the store goes
    // back to the scratch manager.
    struct SHOWN {
        int32_t w = 0, h = 0;
        std::vector<uint8_t> reds;
    };
    // Takes over a scratch store: the pixels are copied out before the store is discarded. The
    // tests that expect a temporary store count of zero rely on this.
    SHOWN take(PIX_STORE *store)
    {
        SHOWN out;
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        out.w = int32_t(w);
        out.h = int32_t(h);
        std::vector<char> pixels(size_t(w) * h * 4);
        store->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, out.w - 1, out.h - 1), pixels.data(), TRUE);
        // A pixel takes four bytes, with its red at offset 1. The test lenses paint greys, so one
        // channel is enough to tell them apart.
        for (size_t i = 0; i < size_t(w) * h; ++i)
            out.reds.push_back(uint8_t(pixels[i * 4 + 1]));
        discardScratchStore(session->viewScratchManager(), store);
        return out;
    }
    // Unlike take(), this leaves the store alone, since it reads the picture's own store. That
    // store must be at least 40 by 30.
    static std::vector<uint8_t> redsIn(PIX_STORE *store)
    {
        std::vector<char> pixels(size_t(kPreviewW) * kPreviewH * 4);
        store->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, kPreviewW - 1, kPreviewH - 1), pixels.data(), TRUE);
        std::vector<uint8_t> reds;
        for (size_t i = 0; i < size_t(kPreviewW) * kPreviewH; ++i)
            reds.push_back(uint8_t(pixels[i * 4 + 1]));
        return reds;
    }

    std::unique_ptr<PICTURE> picture;
    // Both pointers are borrowed from the picture and are of no use once it is reset.
    OP_LAYER *base = nullptr;
    SELECTION *selection = nullptr;
};

// BBOX fields are (top, left, right, bottom).
TEST_F(PicturePreview, TheAreaFollowsTheSelectionGrownAndCutToThePicture)
{
    struct CASE {
        const char *name;
        std::vector<BBOX> selected;  // lenses over these boxes, selected
        float enlargement;
        int32_t w, h;                // preview size asked
        BBOX area, selectionInPreview;
    };
    const BBOX whole(0, 0, kPreviewW - 1, kPreviewH - 1);
    // The expected margin on each side is (enlargement - 1) times the selected box's size. For the
    // box 10 to 19 at 1.5 that is 0.5 * 10 = 5, giving 5 to 24, with the selection at 10 - 5 = 5
    // to 14 inside it. For 0 to 9 at 2.0 the margin is 10: the far side reaches 19, while the near
    // side would be -10 and is cut to 0.
    const CASE cases[] = {
        {"nothing selected", {}, 1.5f, kPreviewW, kPreviewH, whole, whole},
        {"one lens, half again on each side", {BBOX(10, 10, 19, 19)}, 1.5f, 20, 20, BBOX(5, 5, 24, 24),
         BBOX(5, 5, 14, 14)},
        {"the margin stops at the picture's edge", {BBOX(0, 0, 9, 9)}, 2.0f, 20, 20, BBOX(0, 0, 19, 19),
         BBOX(0, 0, 9, 9)},
        {"a NaN enlargement adds no margin", {BBOX(10, 10, 19, 19)}, std::numeric_limits<float>::quiet_NaN(),
         10, 10, BBOX(10, 10, 19, 19), BBOX(0, 0, 9, 9)},
        // One column wide: the area has no horizontal scale to divide by.
        {"a one-column selection", {BBOX(5, 12, 12, 20)}, 1.0f, 8, 16, BBOX(5, 12, 12, 20), BBOX(0, 0, 0, 15)},
        {"two lenses: their united box", {BBOX(2, 2, 5, 5), BBOX(8, 10, 13, 12)}, 1.0f, 12, 11,
         BBOX(2, 2, 13, 12), BBOX(0, 0, 11, 10)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the selection is emptied. Lenses from earlier cases stay in the picture, so the
        // area must come from the selected lenses and not from every lens present.
        selection->removeAll(FALSE);
        for (const BBOX &box : c.selected)
            selection->addLens(addLens({box, 100}), FALSE);
        ASSERT_NO_PICTURE_ERROR();
        PIX_STORE *store = nullptr;
        BBOX area, inPreview;
        picture->genPreviewPixStore(&store, c.w, c.h, c.enlargement, &inPreview, &area, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(inPreview, c.selectionInPreview);
        const SHOWN shown = take(store);
        // The size asked for is an upper limit here, not an exact size.
        EXPECT_LE(shown.w, c.w);
        EXPECT_LE(shown.h, c.h);
        // take() has already given the preview store back, so a count above zero means the preview
        // left another scratch store behind.
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }
}

// A preview of lenses shows what lies beneath the topmost selected one:
// the lenses before it, not it nor those after it; the picture's own
// pixels keep nothing of that replay.
TEST_F(PicturePreview, ALensPreviewShowsThePictureBeneathTheTopmostSelectedLens)
{
    // The boxes overlap and each has its own grey, so a lens wrongly included or left out shows
    // up. Box c covers all of b and part of a: if c were not left out of its own preview, 200
    // would appear where 90 or 30 is expected.
    const PAINTED_BOX a = {BBOX(0, 0, 19, 19), 30}, b = {BBOX(10, 10, 30, 25), 90}, c = {BBOX(5, 5, 35, 28), 200},
                      d = {BBOX(0, 20, 39, 29), 150};
    LENS *lensA = addLens(a);
    addLens(b);
    LENS *lensC = addLens(c);
    addLens(d);
    // The lenses must be in the picture's own pixels before the snapshot below, otherwise the
    // final check would find no lenses.
    replayWhole();
    ASSERT_NO_PICTURE_ERROR();
    PIX_STORE *own = nullptr;
    picture->viewCurrPixStore(&own);
    const std::vector<uint8_t> ownBefore = redsIn(own);

    struct CASE {
        const char *name;
        std::vector<LENS *> selected;
        std::vector<PAINTED_BOX> beneath;
    };
    // In the second case lensA is selected last, yet lensC counts, because topmost means the order
    // in the picture and not the order of selection.
    const CASE cases[] = {
        {"one lens", {lensC}, {a, b}},
        {"several: the topmost counts", {lensC, lensA}, {a, b}},
        {"the first lens has nothing beneath", {lensA}, {}},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.name);
        selection->removeAll(FALSE);
        for (LENS *lens : k.selected)
            selection->addLens(lens, FALSE);
        PIX_STORE *store = nullptr;
        BBOX area;
        // An enlargement of 1 adds no margin, so the area is the selection's own box. For lensC
        // that is 31 by 24, and the size checks below expect exactly this although 40 by 30 was
        // asked for: a small area is not scaled up.
        picture->genPreviewPixStore(&store, kPreviewW, kPreviewH, 1.0f, nullptr, &area, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        const SHOWN shown = take(store);
        ASSERT_EQ(shown.w, area.right - area.left + 1);
        ASSERT_EQ(shown.h, area.bottom - area.top + 1);
        const std::vector<uint8_t> want = paintedReds(kPreviewW, kPreviewH, k.beneath);
        int mismatches = 0;
        // Preview pixels are offset by the area's corner. With lensC the area starts at (5, 5), so
        // preview pixel (0, 0) is compared with index 5 * 40 + 5 = 205 of the model.
        for (int32_t y = 0; y < shown.h; ++y)
            for (int32_t x = 0; x < shown.w; ++x)
                if (shown.reds[size_t(y) * shown.w + size_t(x)] !=
                    want[size_t(y + area.top) * kPreviewW + size_t(x + area.left)])
                    ++mismatches;
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(redsIn(own), ownBefore) << "the replay beneath the lens is dropped";
    }

    // Without a lens the preview is the picture as rendered, lenses and all.
    selection->removeAll(FALSE);
    PIX_STORE *store = nullptr;
    // With nothing selected the enlargement of 3 has no effect, and both box outputs may be null.
    picture->genPreviewPixStore(&store, kPreviewW, kPreviewH, 3.0f, nullptr, nullptr, FALSE);
    ASSERT_NO_PICTURE_ERROR();
    const SHOWN shown = take(store);
    EXPECT_EQ(shown.reds, paintedReds(kPreviewW, kPreviewH, {a, b, c, d}));
}

// Covers a zero width, a zero height and a negative width. The error is cleared in each pass so
// that the next size has to raise its own, and the store pointer stays null, which leaves the
// caller nothing to discard.
TEST_F(PicturePreview, ASizeOfNothingIsRefused)
{
    for (const auto &size : {std::pair<int32_t, int32_t>{0, 10}, {10, 0}, {-3, 4}}) {
        PIX_STORE *store = nullptr;
        picture->genPreviewPixStore(&store, size.first, size.second, 1.0f, nullptr, nullptr, FALSE);
        EXPECT_TRUE(errorPending());
        resetErrorState();
        EXPECT_EQ(store, nullptr);
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }
}

} // namespace
