// An effect laid along a brush stroke: once per plop that touches the
// picture for a brush that lays plops one at a time, once for the whole
// stroke otherwise, and the brush's stroke ended on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "geometry/pix_array_gc.h"
#include "picture/tests/history_picture.h"
#include "picture/tests/quiet_picture_effect.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// The painting layer's fill interpreter as the picture makes it (by its
// stored type): its shape's interior as runs over the shape's box.
class STROKE_TEST_FILL : public GEOM_INTERP {
public:
    explicit STROKE_TEST_FILL(const ImplConstr &args) : GEOM_INTERP(args) { kind = 800; }
    void setShape(GEOM_COMP *given) override { held = given; }
    // Without a shape the answer is a default box. The interpreting calls below have no such check
    // and need setShape to have been given a shape first.
    void viewOpBBox(BBOX &box) override
    {
        box = BBOX();
        if (held == nullptr)
            return;
        held->viewBBox(box);
    }
    void initForInterpreting(int32_t count) override { held->initForLoadInterior(count); }
    void setROI(const BBOX &roi) override { held->setInteriorBBox(roi); }
    void endInterpreting() override { held->endLoadInterior(); }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        // The list is emptied first, so after each call it holds only the runs of that call; the
        // shape itself decides when its interior is complete.
        list->empty();
        held->loadInterior(list, complete);
    }
    GEOM_COMP *held = nullptr;
};

// A brush that lays 4 x 4 plops with their corners at the given points,
// one plop a call when it lays plops one at a time, else all at once.
class SQUARE_PLOP_BRUSH : public GEOM_INTERP, public PLOP_TIP {
public:
    explicit SQUARE_PLOP_BRUSH(std::vector<std::pair<int32_t, int32_t>> corners)
        : GEOM_INTERP(newPersArgs(30, 4, 4)), corners(std::move(corners))
    {
    }
    void viewOpBBox(BBOX &box) override
    {
        // The box starts empty, with right and bottom at -1, so the first corner replaces it and
        // later ones widen it. Edges are inclusive, hence the + 3 for a 4 pixel plop: corners (2,
        // 2) and (20, 40) give top 2, left 2, right 23, bottom 43.
        box = BBOX(0, 0, -1, -1);
        for (const auto &c : corners)
            box = box.isEmpty() ? BBOX(c.second, c.first, c.first + 3, c.second + 3)
                                : BBOX(std::min(box.top, c.second), std::min(box.left, c.first),
                                       std::max(box.right, c.first + 3), std::max(box.bottom, c.second + 3));
    }
    // Starting again goes back to the first plop; next then carries the position from one
    // interpretGeom call to the following one.
    void initForInterpreting(int32_t) override { next = 0; }
    // The region of interest is ignored, so plops come out whole even where they lie off the
    // picture, and leaving them out is up to the caller.
    void setROI(const BBOX &) override {}
    void endInterpreting() override { ++ended; }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        list->empty();
        // The end of this call's batch, held to the number of corners: with three corners and next
        // at 2 it is 3, and once next is 3 the loop adds nothing and the brush reports itself
        // complete.
        const size_t last = plopByPlop ? std::min(next + 1, corners.size()) : corners.size();
        for (; next < last; ++next)
            for (int32_t y = 0; y < 4; ++y) {
                PIX_ROW *row = nullptr;
                Boolean full = FALSE;
                list->addPixRow(corners[next].first, corners[next].second + y, 4, &row, full);
                // Every byte of the run's four pixels is set to 255, whatever the pixel step of
                // the list.
                std::memset(row->viewData(), 255, size_t(4 * row->viewPixelStep()));
            }
        *complete = next >= corners.size() ? TRUE : FALSE;
    }
    void viewTipSize(int32_t &width, int32_t &height) override { width = height = 4; }
    Boolean isOnePlopAtATime() override { return plopByPlop; }
    // Nothing in the brush sets the flag again, so a test can tell from it afterwards that the
    // stroke has cleared it.
    void clearOnePlopAtATime() override { plopByPlop = FALSE; }

    std::vector<std::pair<int32_t, int32_t>> corners;
    size_t next = 0;
    Boolean plopByPlop = TRUE;
    int ended = 0;
};

// Marks the second byte of every run pixel it computes; can fail its
// initialisation.
class PLOP_MARK_EFFECT : public QUIET_PICTURE_EFFECT {
public:
    void initEffect(PIX_STORE *, Otype) override
    {
        // Counted before the failure is reported, so a start that fails still shows up in inits.
        ++inits;
        if (fail)
            reportError(-77, "the effect cannot start", "PLOP_MARK_EFFECT::initEffect");
    }
    Boolean appliesDirectlyIn(Otype) override { return FALSE; }
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i)
                std::memcpy(vec->viewData() + ptrdiff_t(i) * vec->viewPixelStep(), "\xff\x07\x07\x07", 4);
    }
    int inits = 0;
    bool fail = false;
};

class StrokeEffect : public HistoryPictureTest {
protected:
    void SetUp() override
    {
        HistoryPictureTest::SetUp();
        // The builder is registered only when type 31 has none, so running several tests in one
        // process does not register it again.
        if (viewPersBuilder(31) == nullptr)
            registerPersType(31, buildPersObject<STROKE_TEST_FILL>);
    }
    int32_t markedPixels()
    {
        int32_t n = 0;
        // Goes through four pages of 32 x 32 pixels at 4 bytes each, counting a pixel when its
        // second byte is the 7 that PLOP_MARK_EFFECT writes. Each page viewed is freed before the
        // next one.
        for (int32_t p = 0; p < 4; ++p) {
            PAGE *page = nullptr;
            work->viewPage(p, &page);
            for (int32_t i = 0; i < 32 * 32; ++i)
                n += page->data[i * 4 + 1] == 7 ? 1 : 0;
            work->freePage(page);
        }
        return n;
    }
    void stroke(SQUARE_PLOP_BRUSH &brush, PICTURE_EFFECT *effect)
    {
        picture->strokeEffect(&brush, &shape, FALSE, OTYPE_RGBA, effect, 1.0f, 0, 0, nullptr);
    }
    PIC_TEST_SHAPE shape{FLOAT_BBOX(0, 0, 63, 63)};
    PLOP_MARK_EFFECT effect;
};

TEST_F(StrokeEffect, EachPlopOnThePictureTakesTheEffectOnceAndPlopsOutsideAreSkipped)
{
    struct CASE {
        Boolean plopByPlop;
        int expectedRuns;
    };
    // Three plops, the middle one wholly outside the picture.
    for (const CASE &c : {CASE{TRUE, 2}, CASE{FALSE, 1}}) {
        // Each case gets a new picture, so marks left by the case before are not counted.
        dropPicture();
        makePicture();
        effect.inits = 0;
        SQUARE_PLOP_BRUSH brush({{2, 2}, {100, 100}, {20, 40}});
        brush.plopByPlop = c.plopByPlop;
        stroke(brush, &effect);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(effect.inits, c.expectedRuns) << c.plopByPlop;
        // Two plops of 4 x 4 pixels lie on the picture, so 32 pixels are marked either way; only
        // the number of effect starts differs between the cases.
        EXPECT_EQ(markedPixels(), 2 * 16) << c.plopByPlop;
        EXPECT_EQ(picture->viewStrokeCollector(), nullptr);
        EXPECT_FALSE(brush.isOnePlopAtATime());
        // At least one end is asked for, not an exact number, so the test does not depend on how
        // many passes the stroke makes over the brush.
        EXPECT_GE(brush.ended, 1);
    }
}

TEST_F(StrokeEffect, WithoutAnEffectNothingIsApplied)
{
    SQUARE_PLOP_BRUSH brush({{2, 2}});
    stroke(brush, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(markedPixels(), 0);
    // The position is still at the first corner, so no plop was even interpreted.
    EXPECT_EQ(brush.next, 0u);
}

TEST_F(StrokeEffect, AFailingEffectStopsTheStrokeAndLeavesNoCollectorBehind)
{
    SQUARE_PLOP_BRUSH brush({{2, 2}, {10, 10}, {20, 20}});
    effect.fail = true;
    stroke(brush, &effect);
    EXPECT_TRUE(errorPending());
    clearError();
    // The first plop's start fails, and the two plops after it never reach the effect.
    EXPECT_EQ(effect.inits, 1);
    EXPECT_EQ(markedPixels(), 0);
    EXPECT_EQ(picture->viewStrokeCollector(), nullptr);
    EXPECT_FALSE(brush.isOnePlopAtATime());
    EXPECT_GE(brush.ended, 1);
}

TEST_F(StrokeEffect, ASuspendedPictureOnlyNotesTheStrokeAsDamage)
{
    SQUARE_PLOP_BRUSH brush({{2, 2}, {20, 40}});
    picture->suspendUpdate();
    stroke(brush, &effect);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(effect.inits, 0);
    EXPECT_EQ(markedPixels(), 0);
    BBOX changed;
    picture->viewChangedArea(&changed);
    // The noted area is the joined box of both plops, as the brush's viewOpBBox gives it, although
    // no plop has been applied.
    EXPECT_EQ(changed, BBOX(2, 2, 23, 43));
    picture->resumeUpdate(0, nullptr, FALSE);
    clearError();
}

} // namespace
