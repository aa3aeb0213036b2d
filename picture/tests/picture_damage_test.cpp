// A picture's changed area, its floating point and the suspension of its
// redraw.
#include <gtest/gtest.h>

#include "picture/objects/op_layer.h"
#include "picture/tests/history_picture.h"

namespace {

// The tests drive one fixture picture and read the outcome through its view methods, the pending
// box or the root object's body. State carries over from one call to the next, so the order of the
// table rows and calls is part of each expectation.
class PictureDamage : public HistoryPictureTest {
protected:
    // Writes the position and byte 98 straight into the root's body, so a floating state exists
    // without any picture call having made it.
    void setFloating(int32_t position)
    {
        putInt32(root()->viewBody(), PICTURE_ROOT_FLOATING_POSITION, position);
        root()->viewBody()[98] = 1;
    }
};

TEST_F(PictureDamage, TheChangedAreaGrowsByNonEmptyBoxesOnly)
{
    struct CASE {
        BBOX added;
        BBOX expected;
    };
    // Rows build on each other. Boxes run top, left, right, bottom, so the last row joins (2, 3,
    // 10, 12) with (0, 5, 6, 20) into (0, 3, 10, 20).
    const CASE cases[] = {
        {BBOX(), BBOX()},
        {BBOX(2, 3, 10, 12), BBOX(2, 3, 10, 12)},
        {BBOX(), BBOX(2, 3, 10, 12)},
        {BBOX(0, 5, 6, 20), BBOX(0, 3, 10, 20)},
    };
    for (const CASE &k : cases) {
        picture->noteChangedArea(k.added);
        BBOX changed;
        picture->viewChangedArea(&changed);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(changed, k.expected);
    }
}

TEST_F(PictureDamage, TheFloatingPointCountsFromItsOwnOrdinalAndClearsWithItsFlag)
{
    Boolean floating = TRUE;
    picture->isFloating(&floating);
    EXPECT_FALSE(floating);
    setFloating(3);
    picture->isFloating(&floating);
    EXPECT_TRUE(floating);
    // With the position at 3, ordinal 3 itself already counts as after it.
    const int32_t ordinals[] = {2, 3, 4};
    const bool after[] = {false, true, true};
    for (int i = 0; i < 3; ++i) {
        Boolean is_after = FALSE;
        picture->isAfterFloatingPoint(ordinals[i], &is_after);
        EXPECT_EQ(bool(is_after), after[i]) << ordinals[i];
    }
    // Suspending clears it; while suspended it stays as it is.
    picture->suspendUpdate();
    picture->isFloating(&floating);
    EXPECT_FALSE(floating);
    EXPECT_EQ(getInt32(root()->viewBody(), PICTURE_ROOT_FLOATING_POSITION), 0);
    setFloating(5);
    picture->clearFloatingFlag();
    picture->isFloating(&floating);
    EXPECT_TRUE(floating);
    ASSERT_NO_PICTURE_ERROR();
}

TEST_F(PictureDamage, SuspendingEmptiesThePendingBoxAndDamageGrowsIt)
{
    picture->noteLayerDamage(BBOX(0, 0, 4, 4));
    EXPECT_EQ(pendingBox(), BBOX(0, 0, 4, 4));
    picture->suspendUpdate();
    picture->suspendUpdate();
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(picture->isSuspended());
    EXPECT_TRUE(pendingBox().isEmpty());
    // While suspended a damage note only collects.
    picture->noteDamage(BBOX(1, 2, 5, 6), BBOX(1, 2, 5, 6));
    picture->noteLayerDamage(BBOX());
    // Joined with (1, 2, 5, 6), this lowers left to 0 and raises bottom to 9; the empty box before
    // it adds nothing.
    picture->noteLayerDamage(BBOX(4, 0, 3, 9));
    EXPECT_EQ(pendingBox(), BBOX(1, 0, 5, 9));
    ASSERT_NO_PICTURE_ERROR();
}

} // namespace
