// The source-defining operations on real pictures: the clone source (inside
// and outside the picture, truncation, fast mode, the cross-hair as the
// tool comes and goes, the source editor closing); the reveal source and
// target (an offline target's divided source point, the same point on a
// second target click, refusals); the pattern taken from the selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/source_defining_ops.h"
#include "editor/tests/message_session_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/cross_hair.h"
#include "geometry/ellipse.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_cache.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

namespace {

// Drives the clone, reveal and pattern tools on real editors, then reads back the session's
// records, the mark in the picture's rubber band layer, the changes counted and the messages
// shown. SetUp makes a white source picture in the session's cache and makes its editor current;
// makeOfflineCopy( ) adds a reduced second picture when a test needs a target. Clone and reveal
// tools are fed through press( ), the pattern tool through performOn( ). A refusal leaves an error
// pending, which has to be checked and cleared before the next step.
class SourceDefiningOps : public MessageSessionTest {
protected:
    void SetUp() override
    {
        MessageSessionTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this test
        // the lines below would go on with a session that may not be there.
        if (HasFatalFailure())
            return;
        session->setChangeReceiver(SESSION::LENS_EDITOR, &changes);
        source = cachedPicture("source.tsy", 200, 100);
        ASSERT_NE(source, nullptr);
        sourceEditor = std::make_unique<BRED>(source);
        session->setCurrentBred(sourceEditor.get());
        ASSERT_FALSE(errorPending());
    }
    void TearDown() override
    {
        // An error left by a failed test is dropped first, so that the cleanup does not run with
        // it pending.
        resetErrorState();
        session->setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
        session->setCurrentBred(nullptr);
        if (source->viewRevealLayer() != nullptr)
            source->viewRevealLayer()->releaseOverlayPicture();
        if (copyEditor != nullptr) {
            // The copy's overlay may still show the source, so it is released first; then the
            // editor goes, because it was built on the copy, and only then is the copy closed and
            // deleted.
            copy->viewRevealLayer()->releaseOverlayPicture();
            copyEditor.reset();
            copy->forceClose();
            copy.reset();
        }
        // The mark is the session's but the layer is the picture's: the layer has to forget it
        // before the base TearDown takes things apart.
        if (CROSS_HAIR *mark = session->viewCrossHair())
            source->viewRbandLayer()->forgetShape(mark);
        sourceEditor.reset();
        MessageSessionTest::TearDown();
    }

    // Gives a picture that the cache holds, so callers must not delete it; null if making it
    // failed. It has to come from the cache because a reveal target is refused when its source
    // picture is not found there.
    PICTURE *cachedPicture(const std::string &name, uint32_t width, uint32_t height)
    {
        PICTURE_CACHE *cache = nullptr;
        session->viewPictureCache(&cache);
        TY_PATH path(dir.path(name).c_str());
        PICTURE *picture = nullptr;
        Boolean isNew = FALSE;
        cache->getByPath(&path, &picture, &isNew);
        createWhitePicture(picture, width, height);
        return errorPending() ? nullptr : picture;
    }
    // An offline copy of the source reduced by the factor, shown in an
    // editor; the source stays open.
    void makeOfflineCopy(int32_t factor)
    {
        // The ASSERTs here leave this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        source->commit();
        ASSERT_FALSE(errorPending());
        TY_PATH path(dir.path("source.offline.tsy").c_str());
        copy = std::make_unique<PICTURE>(&path);
        copy->create(factor, source);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        copyEditor = std::make_unique<BRED>(copy.get());
        ASSERT_FALSE(errorPending());
    }
    // Returns the tool's complete flag, which stays FALSE when the press is refused. With
    // EVENT_KEY_SHIFT the reveal tool takes the press as its target, without it as its source.
    Boolean press(BRED_OP &op, BRED *editor, float x, float y, int16_t key = 0)
    {
        DOWN_EVENT down(FLOAT_POINT(x, y), key, 0);
        Boolean complete = FALSE;
        op.handleEvent(down, editor, &complete);
        return complete;
    }
    Boolean crossHairShownOn(PICTURE *picture)
    {
        return picture->viewRbandLayer()->isInOrdinal(session->viewCrossHair(), SOURCE_MARK_ORDINAL);
    }
    // A refusal shows its message to the user and leaves ERR_SILENT_ABORT pending. Both are
    // checked, then the error is cleared so that the test can go on.
    void expectSilentAbortAfter(int32_t message)
    {
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().text, loadString(message));
        resetErrorState();
    }

    // Counts CHANGE_OPERATIONS and ignores other codes. TearDown takes it off the session before
    // the fixture, and this member with it, is destroyed.
    struct CHANGE_COUNTER : SESSION_CHANGE_RECEIVER {
        void noteChange(int32_t code) override { count += code == CHANGE_OPERATIONS ? 1 : 0; }
        int count = 0;
    } changes;
    // Held by the cache, hence a plain pointer, while the copy belongs to the fixture. Each editor
    // is declared after its picture, so that it would also be destroyed first.
    PICTURE *source = nullptr;
    std::unique_ptr<BRED> sourceEditor;
    std::unique_ptr<PICTURE> copy;
    std::unique_ptr<BRED> copyEditor;
};

TEST_F(SourceDefiningOps, CloneSourceInsideAndOutsideThePicture)
{
    // Coordinates are cut toward zero before the bounds are tested: -0.5 becomes 0 and is inside,
    // where rounding down would give -1 and refuse it. On the right, 199.9 becomes 199, the last
    // column of 200, and 200.0 is already outside.
    const struct {
        float x, y;
        bool defines;
        int32_t px, py;
    } cases[] = {
        {10.7f, 20.9f, true, 10, 20}, {-0.5f, 3.0f, true, 0, 3},  {199.9f, 99.9f, true, 199, 99},
        {200.0f, 5.0f, false, 0, 0},  {5.0f, -1.0f, false, 0, 0}, {-1.0f, -1.0f, false, 0, 0},
    };
    for (const auto &c : cases) {
        // Each case starts with nothing defined, so a point left by the case before cannot pass
        // for this one's.
        session->setCloneDefined(FALSE);
        session->setCloneSource(LONG_POINT(), nullptr, nullptr);
        DEFINE_CLONE_SRC_OP op;
        const int before = changes.count;
        EXPECT_TRUE(press(op, sourceEditor.get(), c.x, c.y)) << c.x << "," << c.y;
        ASSERT_FALSE(errorPending());
        // A press outside is no error: it completes and announces one change like a press inside,
        // but leaves the clone source undefined.
        EXPECT_EQ(changes.count, before + 1);
        EXPECT_EQ(session->isCloneDefined() != FALSE, c.defines) << c.x << "," << c.y;
        LONG_POINT point;
        PICTURE *picture = nullptr;
        void *editor = nullptr;
        session->viewCloneSource(&point, &picture, &editor);
        if (!c.defines) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        EXPECT_EQ(point, LONG_POINT(c.px, c.py));
        EXPECT_EQ(picture, source);
        EXPECT_EQ(editor, sourceEditor.get());
        EXPECT_TRUE(crossHairShownOn(source));
        // Taken off again so that the next case's check cannot be met by this mark.
        source->viewRbandLayer()->removeShape(session->viewCrossHair(), SOURCE_MARK_ORDINAL);
    }
    EXPECT_EQ(DEFINE_CLONE_SRC_OP().viewKind(), 58);
    EXPECT_EQ(DEFINE_REVEAL_SRC_TGT_OP().viewKind(), 59);
}

TEST_F(SourceDefiningOps, CloneSourceInFastModeHidesTheOldMarkAndKeepsTheDefinition)
{
    DEFINE_CLONE_SRC_OP op;
    press(op, sourceEditor.get(), 50, 40);
    ASSERT_TRUE(crossHairShownOn(source));
    source->setFastZoomFactor(2);
    // The refused press at (60, 40) must not move the source, which stays at (50, 40); only the
    // mark goes.
    EXPECT_FALSE(press(op, sourceEditor.get(), 60, 40));
    expectSilentAbortAfter(MSG_CLONE_FAST_MODE);
    // Leaving fast mode does not by itself bring the mark back, as the next check shows.
    source->setFastZoomFactor(0);
    EXPECT_FALSE(crossHairShownOn(source));
    EXPECT_TRUE(session->isCloneDefined());
    LONG_POINT point;
    session->viewCloneSource(&point, nullptr, nullptr);
    EXPECT_EQ(point, LONG_POINT(50, 40));
}

TEST_F(SourceDefiningOps, TheCrossHairFollowsTheToolAndTheSourceEditor)
{
    DEFINE_CLONE_SRC_OP op;
    press(op, sourceEditor.get(), 50, 40);
    // Leaving the tool hides the mark but keeps the definition, which is what lets the refresh
    // below show it again.
    op.noteToolLeft();
    EXPECT_FALSE(crossHairShownOn(source));
    op.refreshPictureAlpha();
    // Any error from the refresh is not what this test judges, so it is cleared before going on.
    resetErrorState();
    EXPECT_TRUE(crossHairShownOn(source));

    // Another editor closing changes nothing; the source editor ends it.
    BRED other(source);
    // This editor shows the same picture, so the tool has to compare editors, not pictures, to
    // tell that the source stays.
    op.noteBredClosing(&other);
    EXPECT_TRUE(session->isCloneDefined());
    EXPECT_TRUE(crossHairShownOn(source));
    op.noteBredClosing(sourceEditor.get());
    EXPECT_FALSE(session->isCloneDefined());
    EXPECT_FALSE(crossHairShownOn(source));
    // With nothing defined the tool shows nothing.
    op.refreshPictureAlpha();
    resetErrorState();
    EXPECT_FALSE(crossHairShownOn(source));
}

TEST_F(SourceDefiningOps, AnOfflineTargetDividesTheSourcePointOnce)
{
    DEFINE_REVEAL_SRC_TGT_OP op;
    EXPECT_TRUE(press(op, sourceEditor.get(), 100.4f, 50.6f));
    ASSERT_FALSE(errorPending());
    ASSERT_TRUE(session->isRevealDefined());
    EXPECT_EQ(session->viewRevealSourceTarget().sourcePoint, LONG_POINT(100, 50));
    EXPECT_EQ(session->viewRevealSourceTarget().sourcePicture, source);
    EXPECT_EQ(session->viewRevealSourceEditor(), sourceEditor.get());

    ASSERT_NO_FATAL_FAILURE(makeOfflineCopy(2));
    // The copy is reduced by 2, so the first click turns the source (100, 50) into (50, 25). The
    // second must leave it there; dividing again would give (25, 12). The target point is the
    // press less the divided source: (40 - 50, 30 - 25) = (-10, 5), which is also the overlay's
    // offset.
    for (int click = 0; click < 2; ++click) {
        EXPECT_TRUE(press(op, copyEditor.get(), 40, 30, EVENT_KEY_SHIFT)) << click;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const REVEAL_RECORD &record = session->viewRevealSourceTarget();
        EXPECT_EQ(record.sourcePoint, LONG_POINT(50, 25)) << click;
        EXPECT_EQ(record.targetPoint, LONG_POINT(-10, 5)) << click;
        EXPECT_EQ(record.targetPicture, copy.get());
        EXPECT_NE(copy->viewRevealLayer()->viewOverlayPicture(), nullptr);
        EXPECT_EQ(copy->viewRevealLayer()->viewOriginOffset(), LONG_POINT(-10, 5));
    }
    // The target's editor closing takes the source off its overlay; the
    // record keeps the target.
    op.noteBredClosing(copyEditor.get());
    EXPECT_EQ(copy->viewRevealLayer()->viewOverlayPicture(), nullptr);
    EXPECT_EQ(session->viewRevealSourceTarget().targetPicture, copy.get());

    // A new source forgets the target.
    EXPECT_TRUE(press(op, sourceEditor.get(), 7, 8));
    // The old target was measured from the old source point, so it cannot be kept with a new one.
    EXPECT_EQ(session->viewRevealSourceTarget().targetPicture, nullptr);
    EXPECT_EQ(session->viewRevealSourceTarget().sourcePoint, LONG_POINT(7, 8));
}

TEST_F(SourceDefiningOps, RevealRefusals)
{
    DEFINE_REVEAL_SRC_TGT_OP op;
    // A target before any source.
    EXPECT_FALSE(press(op, sourceEditor.get(), 5, 5, EVENT_KEY_SHIFT));
    expectSilentAbortAfter(MSG_SOURCE_NOT_SET);

    // A source on a picture in fast mode, then on an offline copy.
    source->setFastZoomFactor(2);
    EXPECT_FALSE(press(op, sourceEditor.get(), 5, 5));
    expectSilentAbortAfter(MSG_REVEAL_FAST_MODE);
    source->setFastZoomFactor(0);
    EXPECT_FALSE(session->isRevealDefined());
    ASSERT_NO_FATAL_FAILURE(makeOfflineCopy(2));
    EXPECT_FALSE(press(op, copyEditor.get(), 5, 5));
    expectSilentAbortAfter(MSG_REVEAL_OFFLINE_SOURCE);
    EXPECT_FALSE(session->isRevealDefined());

    // A source picture no longer in the picture cache.
    press(op, sourceEditor.get(), 5, 5);
    ASSERT_TRUE(session->isRevealDefined());
    // A copy of the record, edited and written back, since the tool itself would not record a
    // picture from outside the cache here.
    REVEAL_RECORD record = session->viewRevealSourceTarget();
    PICTURE stranger(nullptr);
    record.sourcePicture = &stranger;
    session->setRevealSourceTarget(record);
    EXPECT_FALSE(press(op, copyEditor.get(), 5, 5, EVENT_KEY_SHIFT));
    expectSilentAbortAfter(MSG_SOURCE_NOT_SET);
    // Beyond refusing the target, the tool drops the definition whose picture is gone.
    EXPECT_FALSE(session->isRevealDefined());
    // The stranger is a local that dies with this test, so the session must not be left with its
    // address during TearDown.
    record.sourcePicture = source;
    session->setRevealSourceTarget(record);
}

TEST(PatternStoreSize, CeilingOfTheBoxSides)
{
    const struct {
        float top, left, right, bottom;
        uint32_t width, height;
    } cases[] = {
        {10.2f, 20.7f, 40.1f, 30.5f, 20, 21},
        {10.0f, 20.0f, 40.0f, 30.0f, 20, 20},
        {0.0f, 0.0f, 0.5f, 0.25f, 1, 1},
        {0.0f, 0.0f, -1.0f, -1.0f, 0, 0},
    };
    for (const auto &c : cases) {
        // Starts at a size no case expects, so a result that was never written shows up.
        uint32_t width = 99, height = 99;
        patternStoreSize(c.top, c.left, c.right, c.bottom, &width, &height);
        EXPECT_EQ(width, c.width) << c.left << ".." << c.right;
        EXPECT_EQ(height, c.height) << c.top << ".." << c.bottom;
    }
}

TEST_F(SourceDefiningOps, PatternFromTheSelectedArea)
{
    SELECTION *selection = nullptr;
    source->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    PIX_STORE *before = nullptr;

    // Nothing selected.
    DEFINE_PATTERN_OP none;
    none.performOn(sourceEditor.get());
    // Unlike the clone and reveal refusals, this one only shows its message and leaves no error
    // pending.
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(none.isDefining());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, loadString(MSG_PATTERN_NO_LENS));
    session->viewCurrentPattern(&before);
    EXPECT_EQ(before, nullptr);

    // An ellipse asks; Cancel keeps the current pattern.
    auto *ellipse = new ELLIPSE;
    ellipse->setCenterAndSize(LONG_POINT(50, 40), 30, 20);
    REGION *round = new REGION(ellipse, REGION::newArgs());
    selection->setRegion(round, FALSE);
    // Queued before performOn( ), which asks its question during the call.
    messages.answers.push_back(1);
    DEFINE_PATTERN_OP cancelled;
    cancelled.performOn(sourceEditor.get());
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(cancelled.isDefining());
    EXPECT_EQ(messages.shown.back().text, loadString(MSG_PATTERN_NOT_RECTANGLE));
    PIX_STORE *pattern = nullptr;
    session->viewCurrentPattern(&pattern);
    EXPECT_EQ(pattern, nullptr);
    // The test deletes the region itself, so the selection must let go of it first.
    selection->removeAll(FALSE);
    delete round;

    // A rectangle: the store is the box's size and holds its pixels.
    REGION *box = new REGION(new RECTANGLE(LONG_POINT(20, 10), LONG_POINT(40, 30), RECTANGLE::newArgs()),
                             REGION::newArgs());
    selection->setRegion(box, FALSE);
    // Remembered to show that a rectangle is taken without any question.
    const size_t shown = messages.shown.size();
    DEFINE_PATTERN_OP op;
    op.performOn(sourceEditor.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(op.isDefining());
    EXPECT_EQ(messages.shown.size(), shown);
    session->viewCurrentPattern(&pattern);
    ASSERT_NE(pattern, nullptr);
    FLOAT_BBOX area;
    box->viewBBox(area);
    uint32_t width = 0, height = 0;
    patternStoreSize(area.top, area.left, area.right, area.bottom, &width, &height);
    BBOX stored;
    pattern->viewBBox(stored);
    // Box corners are inclusive, hence the 1: a store 20 wide runs from 0 to 19.
    EXPECT_EQ(uint32_t(stored.right - stored.left + 1), width);
    EXPECT_EQ(uint32_t(stored.bottom - stored.top + 1), height);
    // The white picture's pixels were copied in (a new store is clear).
    char *pixels = nullptr;
    const BBOX corners(0, 0, int32_t(width) - 1, int32_t(height) - 1);
    pattern->createPixelBuffer(OTYPE_RGBA, corners, &pixels);
    pattern->fillPixelBuffer(OTYPE_RGBA, corners, pixels, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Looks at the first and last pixel, four bytes each; in a 20 by 20 store the last begins at
    // (400 - 1) * 4 = 1596. Opaque white is 255 in all four bytes.
    for (size_t at : {size_t(0), (size_t(width) * size_t(height) - 1) * 4})
        for (size_t byte = 0; byte < 4; ++byte)
            EXPECT_EQ(static_cast<unsigned char>(pixels[at + byte]), 255) << at << "+" << byte;
    PIX_STORE::deletePixelBuffer(pixels);
    selection->removeAll(FALSE);
    delete box;
}

} // namespace
