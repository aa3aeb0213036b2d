// Source-information records: gathering merges boxes per source number in
// ascending order, fitting and scaling into source pictures, and the refit
// of an operation's source shape from the old box onto the new one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "picture/objects/source_info_list.h"
#include "text/search_src_op.h"

namespace {

// The list starts null because the first addSourceBox call, given the pointer's address, makes it.
// A test that adds nothing leaves it null, which both records() and the delete accept. The error
// state is global, so it is reset on both sides of a test to keep one test's error out of the
// next.
class SearchSrcInfo : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        delete list;
        resetErrorState();
    }
    // Returns the records in list order. The pointers lead to the list's own records, not to
    // copies, so a test can edit a record through them before buildRefitTable reads it, and sees
    // what fitting or scaling changed without asking again. They are borrowed: no test deletes
    // them.
    std::vector<SOURCE_INFO *> records()
    {
        std::vector<SOURCE_INFO *> out;
        if (list == nullptr)
            return out;
        LL_Member member = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
            out.push_back(static_cast<SOURCE_INFO *>(member));
        return out;
    }
    SOURCE_INFO_LIST *list = nullptr;
};

// Slots with a size each; slots not listed name no file.
class SRC_SLOT_TABLE : public SOURCE_SLOT_SIZES {
public:
    struct SLOT {
        int16_t mode;
        float w, h;
    };
    std::map<int32_t, SLOT> slots;
    // The size used for a slot that names no file, as number 3 does in the list fitting test.
    float currentW = 640.0f, currentH = 480.0f;

    // The count is asked before the index operator, since indexing a map with an unlisted number
    // would insert an empty slot, and namesFile would answer TRUE for it from then on. An unlisted
    // slot reports mode 0.
    int16_t slotMode(int32_t n) override { return slots.count(n) ? slots[n].mode : int16_t(0); }
    Boolean namesFile(int32_t n) override { return slots.count(n) ? TRUE : FALSE; }
    Boolean pictureSize(int32_t n, Boolean, float *w, float *h) override
    {
        // An unlisted number returns before w and h are written, so the caller has to look at the
        // result first.
        if (!slots.count(n))
            return FALSE;
        *w = slots[n].w;
        *h = slots[n].h;
        return TRUE;
    }
    void currentPictureSize(float *w, float *h) override
    {
        *w = currentW;
        *h = currentH;
    }
};

// FLOAT_BBOX takes its values as top, left, right, bottom, so FLOAT_BBOX(10, 20, 120, 60) runs
// from (20, 10) to (120, 60), 100 wide and 50 high. The tolerance leaves room for float rounding.
void expectBox(const FLOAT_BBOX &got, const FLOAT_BBOX &want)
{
    EXPECT_NEAR(got.top, want.top, 1e-3);
    EXPECT_NEAR(got.left, want.left, 1e-3);
    EXPECT_NEAR(got.right, want.right, 1e-3);
    EXPECT_NEAR(got.bottom, want.bottom, 1e-3);
}

TEST_F(SearchSrcInfo, GatheringMergesPerNumberInAscendingOrder)
{
    // The numbers arrive as 2, 2, 1, 0, 4, so the ascending result cannot come from the order of
    // adding. The two boxes of number 2 join into one that takes the least top and left, 10 and
    // 10, and the greatest right and bottom, 80 and 60.
    SEARCH_SRC_OP::addSourceBox(&list, 2, FLOAT_BBOX(10, 10, 50, 50), 3);
    SEARCH_SRC_OP::addSourceBox(&list, 2, FLOAT_BBOX(40, 20, 80, 60), 3);
    SEARCH_SRC_OP::addSourceBox(&list, 1, FLOAT_BBOX(0, 0, 5, 5), 7);
    SEARCH_SRC_OP::addSourceBox(&list, 0, FLOAT_BBOX(1, 1, 2, 2), 9);
    SEARCH_SRC_OP::addSourceBox(&list, 4, FLOAT_BBOX(1, 1, 3, 3), 2);
    ASSERT_FALSE(errorPending());
    std::vector<SOURCE_INFO *> got = records();
    ASSERT_EQ(got.size(), 4u);
    const int16_t numbers[] = {0, 1, 2, 4};
    const int16_t modes[] = {1, 7, 3, 2};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i]->sourceNumber, numbers[i]);
        EXPECT_EQ(got[i]->newSourceNumber, numbers[i]);
        EXPECT_EQ(viewSrcInfoSlotMode(*got[i]), modes[i]);
        // A fresh record names no operation, which -1 marks.
        EXPECT_EQ(got[i]->opId, -1);
        EXPECT_FLOAT_EQ(got[i]->xScale, 1.0f);
        // FALSE views the old box and TRUE the new one. They start equal, so a record that nobody
        // edits refits nothing.
        expectBox(viewSrcInfoBox(*got[i], FALSE), viewSrcInfoBox(*got[i], TRUE));
    }
    expectBox(viewSrcInfoBox(*got[2], TRUE), FLOAT_BBOX(10, 10, 80, 60));
}

TEST_F(SearchSrcInfo, RecordIsSixtyBytesWithItsFieldsInPlace)
{
    SEARCH_SRC_OP::addSourceBox(&list, 3, FLOAT_BBOX(1, 2, 3, 4), 5);
    std::vector<SOURCE_INFO *> got = records();
    ASSERT_EQ(got.size(), 1u);
    unsigned char bytes[60];
    std::memcpy(bytes, got[0], 60);
    // The bytes are little-endian, 00 00 80 3F being the float 1.0. The head covers bytes 0 to 23,
    // which ends after the old box's left; the rest of the boxes is not compared.
    const unsigned char expected_head[] = {0x00, 0x00, 0x80, 0x3F,   // scaleX 1.0
                                           0x00, 0x00, 0x80, 0x3F,   // scaleY
                                           0, 0, 0, 0, 0, 0, 0, 0,   // offsets
                                           0x00, 0x00, 0x80, 0x3F,   // old top 1
                                           0x00, 0x00, 0x00, 0x40};  // old left 2
    EXPECT_EQ(std::memcmp(bytes, expected_head, sizeof expected_head), 0);
    // Three 16-bit fields fill bytes 48 to 53. The 32-bit operation id starts at 56, so bytes 54
    // and 55 belong to no checked field.
    const unsigned char expected_tail[] = {3, 0, 3, 0, 5, 0};   // number, newNumber, slotMode
    EXPECT_EQ(std::memcmp(bytes + 48, expected_tail, sizeof expected_tail), 0);
    const unsigned char op_id[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes + 56, op_id, 4), 0);
}

TEST_F(SearchSrcInfo, FilterChoosesNumbers)
{
    // Without a filter number 0 is refused while 1 passes. A filter names the numbers that pass,
    // so 0 gets through once it is listed and 2 fails for being absent.
    const int16_t filter[SOURCE_FILTER_ENTRIES] = {0, 5, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(SEARCH_SRC_OP::passesFilter(0, nullptr));
    EXPECT_TRUE(SEARCH_SRC_OP::passesFilter(1, nullptr));
    EXPECT_TRUE(SEARCH_SRC_OP::passesFilter(0, filter));
    EXPECT_TRUE(SEARCH_SRC_OP::passesFilter(5, filter));
    EXPECT_FALSE(SEARCH_SRC_OP::passesFilter(2, filter));
}

TEST_F(SearchSrcInfo, FittingScalesAndCentresOrRefuses)
{
    // The scale is the smaller of the two ratios, so the whole box fits, and the spare room is
    // split evenly. A box 100 by 50 in a 400 by 400 picture takes min(4, 8) = 4 and becomes 400 by
    // 200, with 100 left above and below. The tall box, 10 by 20 in 200 by 100, takes min(20, 5) =
    // 5 and becomes 50 wide, from 75 to 125.
    const struct {
        const char *name;
        FLOAT_BBOX box;
        float w, h;
        Boolean fits;
        FLOAT_BBOX expected;
    } cases[] = {
        {"wide box into a square", FLOAT_BBOX(0, 0, 100, 50), 400, 400, TRUE, FLOAT_BBOX(100, 0, 400, 300)},
        {"already the picture", FLOAT_BBOX(0, 0, 400, 300), 400, 300, TRUE, FLOAT_BBOX(0, 0, 400, 300)},
        {"tall box into a wide picture", FLOAT_BBOX(10, 0, 10, 30), 200, 100, TRUE, FLOAT_BBOX(0, 75, 125, 100)},
        {"zero width refused", FLOAT_BBOX(0, 5, 5, 50), 400, 400, FALSE, FLOAT_BBOX()},
        {"zero height refused", FLOAT_BBOX(7, 0, 50, 7), 400, 400, FALSE, FLOAT_BBOX()},
        {"empty picture refused", FLOAT_BBOX(0, 0, 10, 10), 0, 400, FALSE, FLOAT_BBOX()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused fit must leave the output as it was; the -7 values would show any write.
        FLOAT_BBOX fitted(-7, -7, -7, -7);
        EXPECT_EQ(SEARCH_SRC_OP::fitBox(c.box, c.w, c.h, &fitted), c.fits);
        expectBox(fitted, c.fits ? c.expected : FLOAT_BBOX(-7, -7, -7, -7));
    }
}

TEST_F(SearchSrcInfo, FittingAListFollowsSlotModesAndForce)
{
    SEARCH_SRC_OP::addSourceBox(&list, 0, FLOAT_BBOX(0, 0, 100, 50), 1);
    SEARCH_SRC_OP::addSourceBox(&list, 1, FLOAT_BBOX(0, 0, 100, 50), 1);
    SEARCH_SRC_OP::addSourceBox(&list, 2, FLOAT_BBOX(0, 0, 100, 50), 0);
    SEARCH_SRC_OP::addSourceBox(&list, 3, FLOAT_BBOX(0, 0, 100, 50), 0);
    SEARCH_SRC_OP::addSourceBox(&list, 4, FLOAT_BBOX(0, 5, 5, 50), 0);
    SRC_SLOT_TABLE slots;
    // Slot 3 is not listed, so record 3 is fitted to the current picture: min(640 / 100, 480 / 50)
    // = 6.4 makes it 640 by 320, from 80 down to 400.
    slots.slots[1] = {1, 400, 400};
    slots.slots[2] = {0, 400, 400};
    slots.slots[4] = {0, 400, 400};
    SEARCH_SRC_OP op;
    op.fitSrcInfoToPictures(list, FALSE, slots);
    std::vector<SOURCE_INFO *> got = records();
    expectBox(viewSrcInfoBox(*got[0], TRUE), FLOAT_BBOX(0, 0, 100, 50));     // number 0 never fitted
    expectBox(viewSrcInfoBox(*got[1], TRUE), FLOAT_BBOX(0, 0, 100, 50));     // slot in mode 1
    expectBox(viewSrcInfoBox(*got[2], TRUE), FLOAT_BBOX(100, 0, 400, 300));  // slot's picture
    expectBox(viewSrcInfoBox(*got[3], TRUE), FLOAT_BBOX(80, 0, 640, 400));   // no file: current picture
    expectBox(viewSrcInfoBox(*got[4], TRUE), FLOAT_BBOX(0, 5, 5, 50));       // no width: kept
    // The force flag overrides mode 1, so record 1, passed over in the first run, is now fitted as
    // record 2 was.
    op.fitSrcInfoToPictures(list, TRUE, slots);
    expectBox(viewSrcInfoBox(*got[1], TRUE), FLOAT_BBOX(100, 0, 400, 300));
    EXPECT_FALSE(errorPending());
}

TEST_F(SearchSrcInfo, ScalingGrowsAboutTheCentreAndStaysInside)
{
    SEARCH_SRC_OP::addSourceBox(&list, 1, FLOAT_BBOX(10, 40, 60, 50), 0);
    SEARCH_SRC_OP::addSourceBox(&list, 2, FLOAT_BBOX(10, 40, 60, 50), 0);
    SEARCH_SRC_OP::addSourceBox(&list, 3, FLOAT_BBOX(0, 0, 300, 100), 0);
    SRC_SLOT_TABLE slots;
    slots.slots[2] = {0, 60, 200};
    slots.slots[3] = {0, 200, 200};
    SEARCH_SRC_OP op;
    // The two boxes give a factor of 200 / 100 = 2 across and 10 / 10 = 1 down. Record 1, 20 wide
    // about 50, grows to run from 30 to 70; record 2 grows alike, then moves left by 10 because
    // its picture ends at 60. Record 3 grows to -150 to 450, shrinks to 50 to 250 and moves to 0
    // to 200. Its height stays 100, as only the axis that is too long shrinks.
    op.scaleSrcInfo(list, FLOAT_BBOX(0, 0, 100, 10), FLOAT_BBOX(0, 0, 200, 10), slots);
    ASSERT_FALSE(errorPending());
    std::vector<SOURCE_INFO *> got = records();
    for (SOURCE_INFO *r : got)
        EXPECT_EQ(viewSrcInfoSlotMode(*r), 1);
    expectBox(viewSrcInfoBox(*got[0], TRUE), FLOAT_BBOX(10, 30, 70, 50));   // doubled, no file
    expectBox(viewSrcInfoBox(*got[1], TRUE), FLOAT_BBOX(10, 20, 60, 50));   // moved inside 60 wide
    // 600 wide in a 200 picture: shrunk to a third about its centre, then moved left.
    expectBox(viewSrcInfoBox(*got[2], TRUE), FLOAT_BBOX(0, 0, 200, 100));

    resetErrorState();
    // A starting box with no width gives no factor to scale by, so the call reports an error and
    // the first record keeps the result of the earlier scaling.
    op.scaleSrcInfo(list, FLOAT_BBOX(0, 0, 0, 10), FLOAT_BBOX(0, 0, 200, 10), slots);
    EXPECT_EQ(errorCode[errorLevel], ERR_SOURCE_BOX_EMPTY);
    expectBox(viewSrcInfoBox(*got[0], TRUE), FLOAT_BBOX(10, 30, 70, 50));
}

// Records what the refit does to one operation, and applies it to points.
class SRC_OP_RECORDER : public SOURCE_OP_VIEW {
public:
    int16_t number;
    int32_t id;
    std::vector<std::string> calls;
    float a = 1, b = 1, c = 0, d = 0;   // x' = a x + c, y' = b y + d

    SRC_OP_RECORDER(int16_t n, int32_t i) : number(n), id(i) {}
    int16_t sourceNumber() override { return number; }
    int32_t persistentId() override { return id; }
    void setSourceNumber(int16_t n) override
    {
        number = n;
        calls.push_back("number");
    }
    FLOAT_BBOX sourceBox() override { return FLOAT_BBOX(); }
    // Leaves no entry in calls, so the expected call lists say nothing about resets.
    void resetShapeMatrix() override { a = b = 1, c = d = 0; }
    void moveShapeBy(float dx, float dy) override
    {
        c += dx, d += dy;
        calls.push_back("move");
    }
    void scaleShapeAbout(float sx, float sy, float x, float y) override
    {
        // Composes the scaling onto the map so far, x'' = (x' - x) * sx + x. From the identity, a
        // factor of 4 about 20 gives a = 4 and c = -60, which keeps 20 at 20.
        a *= sx, c = (c - x) * sx + x, b *= sy, d = (d - y) * sy + y;
        calls.push_back("scale");
    }
    void composeShapeMatrix() override { calls.push_back("compose"); }
    void markLensChanged() override { calls.push_back("changed"); }
};

TEST_F(SearchSrcInfo, RefitMapsTheOldBoxOntoTheNew)
{
    SEARCH_SRC_OP::addSourceBox(&list, 1, FLOAT_BBOX(10, 20, 120, 60), 0);
    SEARCH_SRC_OP::addSourceBox(&list, 2, FLOAT_BBOX(10, 20, 120, 60), 0);
    std::vector<SOURCE_INFO *> got = records();
    setSrcInfoBox(*got[0], TRUE, FLOAT_BBOX(100, 0, 400, 300));
    SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT];
    // The table is computed from the records as they stand, so the new box has to be set before
    // this call.
    SEARCH_SRC_OP::buildRefitTable(list, table);

    SRC_OP_RECORDER moved(1, 5);
    ASSERT_TRUE(SEARCH_SRC_OP::refitSourceOp(table, moved));
    // Old corners (20, 10) and (120, 60) land on the new ones (0, 100), (400, 300).
    EXPECT_FLOAT_EQ(moved.a * 20 + moved.c, 0.0f);
    EXPECT_FLOAT_EQ(moved.a * 120 + moved.c, 400.0f);
    EXPECT_FLOAT_EQ(moved.b * 10 + moved.d, 100.0f);
    EXPECT_FLOAT_EQ(moved.b * 60 + moved.d, 300.0f);
    // Both factors are 4 (400 / 100 and 200 / 50), so x maps to 4x - 80 and y to 4y + 60. The
    // shape is composed and the lens marked only after both changes are in.
    EXPECT_EQ(moved.calls, (std::vector<std::string>{"scale", "move", "compose", "changed"}));

    SRC_OP_RECORDER same(2, 6);
    ASSERT_TRUE(SEARCH_SRC_OP::refitSourceOp(table, same));
    // An unchanged box still counts as handled: the result is TRUE, yet the operation is not
    // touched.
    EXPECT_TRUE(same.calls.empty());

    SRC_OP_RECORDER unlisted(3, 7), self(0, 8);
    EXPECT_FALSE(SEARCH_SRC_OP::refitSourceOp(table, unlisted));
    EXPECT_FALSE(SEARCH_SRC_OP::refitSourceOp(table, self));
}

TEST_F(SearchSrcInfo, NewNumberGoesOnlyToTheNamedOperation)
{
    SEARCH_SRC_OP::addSourceBox(&list, 2, FLOAT_BBOX(0, 0, 10, 10), 0);
    std::vector<SOURCE_INFO *> got = records();
    got[0]->newSourceNumber = 3;
    // An id here limits the record to the one operation that carries it. With the -1 left by
    // gathering, the refit test's operations 5 and 6 were both accepted.
    got[0]->opId = 42;
    SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT];
    SEARCH_SRC_OP::buildRefitTable(list, table);
    SRC_OP_RECORDER named(2, 42), other(2, 43);
    EXPECT_TRUE(SEARCH_SRC_OP::refitSourceOp(table, named));
    EXPECT_FALSE(SEARCH_SRC_OP::refitSourceOp(table, other));
    EXPECT_EQ(named.number, 3);
    EXPECT_EQ(other.number, 2);
}

TEST_F(SearchSrcInfo, RefitTableOfADegenerateOldBoxOnlyMoves)
{
    SEARCH_SRC_OP::addSourceBox(&list, 1, FLOAT_BBOX(10, 20, 20, 60), 0);
    std::vector<SOURCE_INFO *> got = records();
    setSrcInfoBox(*got[0], TRUE, FLOAT_BBOX(0, 5, 100, 40));
    SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT];
    SEARCH_SRC_OP::buildRefitTable(list, table);
    // The old box is 0 wide and 50 high. A width ratio would divide by zero, so rx stays 1, while
    // ry is 40 / 50 = 0.8.
    EXPECT_FLOAT_EQ(table[1].rx, 1.0f);
    EXPECT_FLOAT_EQ(table[1].ry, 0.8f);
    // An entry without a record carries -1 as its number.
    EXPECT_EQ(table[0].number, -1);
    SRC_OP_RECORDER op(1, 1);
    ASSERT_TRUE(SEARCH_SRC_OP::refitSourceOp(table, op));
    // With a factor of 1 the old left edge, 20, still lands on the new one, 5, by a shift of -15.
    EXPECT_FLOAT_EQ(op.a * 20 + op.c, 5.0f);
    EXPECT_TRUE(std::isfinite(op.a) && std::isfinite(op.c));
}

} // namespace
