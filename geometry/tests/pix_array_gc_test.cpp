// The brush-plop array: plops added into the array with saturation, the
// array following the plops, the interior read out in slices, copies and
// the stored form.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/geom_interp.h"
#include "geometry/pix_array_gc.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// One horizontal run of a scripted plop: values[i] lands at x + i on row y. With column set, the
// other fields are not read.
struct RUN {
    int32_t x, y;
    std::vector<unsigned char> values;
    bool column = false;  // laid as a column: a kind without coverage
};

// A brush that lays scripted plops, one per call, and reports the stroke
// complete with the last.
class SCRIPTED_BRUSH : public GEOM_INTERP, public PLOP_TIP {
public:
    SCRIPTED_BRUSH() : GEOM_INTERP(newPersArgs(31, 4, 4)) {}
    // The outer index is the interpretGeom call, the inner one the runs laid in that call.
    std::vector<std::vector<RUN>> plops;
    size_t next = 0;
    // BBOX takes its sides as top, left, right, bottom, both ends included, so this box is 10 by
    // 10 pixels.
    BBOX op{0, 0, 9, 9};
    bool onePlop = true;
    int32_t ends = 0;

    void initForInterpreting(int32_t) override { next = 0; }
    void setROI(const BBOX &) override {}
    void viewOpBBox(BBOX &b) override { b = op; }
    void endInterpreting() override { ++ends; }
    // Replaces the list's contents with the runs of plops[next] and advances. With two plops the
    // first call reports FALSE and the second TRUE; a call past the end leaves the list empty and
    // reports TRUE, so a caller looping until complete still stops.
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        list->empty();
        *complete = TRUE;
        if (next >= plops.size()) return;
        for (const RUN &r : plops[next]) {
            if (r.column) {
                // A vector of a kind no plop is made of.
                static unsigned char cell[4];
                PIX_VEC *column = new PIX_VEC(PIX_VEC::COLUMN, OTYPE_MASK, 1, cell);
                list->addAtEnd(column);
                continue;
            }
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list->addPixRow(r.x, r.y, int32_t(r.values.size()), &row, full);
            for (size_t i = 0; i < r.values.size(); ++i) row->viewData()[i] = r.values[i];
        }
        ++next;
        *complete = next >= plops.size() ? TRUE : FALSE;
    }
    // With one plop at a time this size, not op, sets the array: 4 by 3 gives right 3 and bottom
    // 2.
    void viewTipSize(int32_t &w, int32_t &h) override
    {
        w = 4;
        h = 3;
    }
    Boolean isOnePlopAtATime() override { return onePlop ? TRUE : FALSE; }
    void clearOnePlopAtATime() override { onePlop = false; }
};

class PixArrayGc : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    // Returns the pending code, or 0, and clears it, so an expected error does not fail a later
    // errorPending() check.
    static int32_t takeCode()
    {
        const int32_t code = errorPending() ? errorCode[errorLevel] : 0;
        resetErrorState();
        return code;
    }
    // Both box ends count: BBOX(1, 2, 3, 1) spans x 2 to 3 on row 1, so 2 bytes. The 0xEE fill
    // makes a byte that loadPlopInto leaves unwritten show up in the comparison.
    static std::vector<unsigned char> plopBytes(PIX_ARRAY_GC &shape, const BBOX &box)
    {
        std::vector<unsigned char> out(size_t((box.right - box.left + 1) * (box.bottom - box.top + 1)), 0xEE);
        shape.loadPlopInto(OTYPE_MASK, reinterpret_cast<char *>(out.data()), box);
        return out;
    }
};

TEST_F(PixArrayGc, PlopsSaturateAndTheArrayFollowsThem)
{
    SCRIPTED_BRUSH brush;
    // The first plop lays two runs on the same pixels: 200 + 200 is 400 and stops at 255, while
    // 100 + 10 gives 110. The second plop lies elsewhere, so stale values would show.
    brush.plops = {{{2, 1, {200, 100}}, {2, 1, {200, 10}}}, {{6, 5, {7}}}};
    PIX_ARRAY_GC shape(PIX_ARRAY_GC::newArgs());
    shape.initForStroke(&brush, nullptr, 1);
    ASSERT_FALSE(errorPending());
    // One plop at a time: the array is the tip's size.
    EXPECT_EQ(shape.viewArrayBBox().right, 3);
    EXPECT_EQ(shape.viewArrayBBox().bottom, 2);
    // Starts as TRUE so that the FALSE expected below must come from the call.
    Boolean complete = TRUE;
    shape.addForOnePlop(&complete);
    EXPECT_FALSE(complete);
    BBOX plop;
    shape.viewBBox(plop);
    EXPECT_EQ(plop.left, 2);
    EXPECT_EQ(plop.top, 1);
    EXPECT_EQ(plop.right, 3);
    EXPECT_EQ(plop.bottom, 1);
    // The same run twice saturates instead of wrapping.
    EXPECT_EQ(plopBytes(shape, BBOX(1, 2, 3, 1)), (std::vector<unsigned char>{255, 110}));
    EXPECT_EQ(shape.viewArrayBBox().left, 2);
    // The next plop: the array moves to it and starts clean.
    shape.addForOnePlop(&complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(shape.viewArrayBBox().left, 6);
    EXPECT_EQ(plopBytes(shape, BBOX(5, 6, 6, 5)), (std::vector<unsigned char>{7}));
    LONG_POINT c;
    shape.viewCentroid(c);
    EXPECT_EQ(c.x, 6);
    shape.endStroke();
    EXPECT_EQ(brush.ends, 1);
    EXPECT_FALSE(brush.onePlop);
    EXPECT_EQ(shape.viewArray(), nullptr);
    EXPECT_TRUE(shape.viewPlopBBox().isEmpty());
    ASSERT_FALSE(errorPending());
}

// A stroke that completes without laying anything ends the loop; runs that
// reach beyond the array are dropped, not written past it.
TEST_F(PixArrayGc, EmptyStrokesEndAndFarRunsAreDropped)
{
    SCRIPTED_BRUSH brush;
    // Two plops without runs: a single addForOnePlop has to ask the brush again after the first,
    // which reports FALSE, and stops at the second, which reports TRUE.
    brush.plops = {{}, {}};
    PIX_ARRAY_GC shape(PIX_ARRAY_GC::newArgs());
    shape.initForStroke(&brush, nullptr, 1);
    Boolean complete = FALSE;
    shape.addForOnePlop(&complete);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(shape.viewPlopBBox().isEmpty());

    // A run of 12 pixels into a 4 x 3 array, and one two rows below it.
    brush.plops = {{{0, 0, std::vector<unsigned char>(12, 9)}, {0, 7, {5}}}};
    // A new stroke must rewind the script through initForInterpreting; next stands at 2 here, past
    // the single plop just set.
    shape.initForStroke(&brush, nullptr, 1);
    shape.addForOnePlop(&complete);
    ASSERT_FALSE(errorPending());
    // Of the 12 pixels, x 0 to 3 fit and are kept; the run on row 7 lies below rows 0 to 2 and
    // leaves no trace.
    EXPECT_EQ(plopBytes(shape, BBOX(0, 0, 3, 0)), (std::vector<unsigned char>{9, 9, 9, 9}));
    shape.endStroke();
}

// An error inside addForOnePlop closes the stroke by itself: without an endStroke call, isInStroke
// is false and the array is gone.
TEST_F(PixArrayGc, ARunOfAnotherKindEndsTheStroke)
{
    SCRIPTED_BRUSH brush;
    RUN bad{1, 1, {50}, true};
    brush.plops = {{bad}};
    PIX_ARRAY_GC shape(PIX_ARRAY_GC::newArgs());
    shape.initForStroke(&brush, nullptr, 1);
    Boolean complete = FALSE;
    shape.addForOnePlop(&complete);
    EXPECT_EQ(takeCode(), ERR_PIX_ARRAY_VEC_KIND);
    EXPECT_FALSE(shape.isInStroke());
    EXPECT_EQ(shape.viewArray(), nullptr);
}

TEST_F(PixArrayGc, InteriorInSlices)
{
    SCRIPTED_BRUSH brush;
    brush.onePlop = false;  // the array takes the whole op box
    // Nine distinct values in a 3 by 3 block at x 3 to 5, y 2 to 4, so a pixel skipped, repeated
    // or out of order is visible.
    brush.plops = {{{3, 2, {1, 2, 3}}, {3, 3, {4, 5, 6}}, {3, 4, {7, 8, 9}}}};
    PIX_ARRAY_GC shape(PIX_ARRAY_GC::newArgs());
    shape.initForStroke(&brush, nullptr, 1);
    Boolean complete = FALSE;
    shape.addForOnePlop(&complete);
    ASSERT_FALSE(errorPending());

    // A bucket of 4 pixels: rows of 3 come out over several calls.
    PIX_VEC_LIST list(4, OTYPE_MASK);
    shape.setInteriorBBox(BBOX(0, 0, 20, 20));
    shape.initForLoadInterior(1);
    std::vector<unsigned char> got;
    std::vector<std::pair<int32_t, int32_t>> where;
    int calls = 0;
    // Each call's pixels are read before complete is tested, since the last call can deliver
    // pixels along with TRUE. The limit of 20 calls keeps a pass that does not complete from
    // hanging the test.
    do {
        shape.loadInterior(&list, &complete);
        ++calls;
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found)) {
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                got.push_back(vec->viewData()[i]);
                where.emplace_back(vec->viewX() + i, vec->viewY());
            }
        }
    } while (!complete && !errorPending() && calls < 20);
    ASSERT_FALSE(errorPending());
    EXPECT_GT(calls, 1);
    EXPECT_EQ(got, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(where.front(), std::make_pair(3, 2));
    EXPECT_EQ(where.back(), std::make_pair(5, 4));
    // The window is used up, so a further call without a new window or init is an error.
    shape.loadInterior(&list, &complete);
    EXPECT_EQ(takeCode(), ERR_PIX_ARRAY_INIT);

    // A window that misses the plop finishes at once.
    shape.setInteriorBBox(BBOX(10, 10, 20, 20));
    shape.initForLoadInterior(1);
    shape.loadInterior(&list, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
    shape.endLoadInterior();
    shape.endStroke();
}

// A renderer walks the shape tile by tile: each new window is read in full
// within one interior pass.
TEST_F(PixArrayGc, EachNewWindowOfOnePassIsReadInFull)
{
    SCRIPTED_BRUSH brush;
    brush.onePlop = false;
    brush.plops = {{{3, 2, {1, 2, 3}}, {3, 3, {4, 5, 6}}, {3, 4, {7, 8, 9}}}};
    PIX_ARRAY_GC shape(PIX_ARRAY_GC::newArgs());
    shape.initForStroke(&brush, nullptr, 1);
    Boolean complete = FALSE;
    shape.addForOnePlop(&complete);
    PIX_VEC_LIST list(64, OTYPE_MASK);
    shape.initForLoadInterior(1);
    // The first window covers x 0 to 3 and so only the plop's left column, 1, 4, 7. The second
    // starts at x 4 and takes the other two columns row by row.
    const BBOX windows[] = {BBOX(0, 0, 3, 20), BBOX(0, 4, 20, 20)};
    const std::vector<unsigned char> expected[] = {{1, 4, 7}, {2, 3, 5, 6, 8, 9}};
    for (int w = 0; w < 2; ++w) {
        // Setting a window rewinds the reading even after the previous window completed;
        // initForLoadInterior is not called again.
        shape.setInteriorBBox(windows[w]);
        std::vector<unsigned char> got;
        do {
            shape.loadInterior(&list, &complete);
            PIX_VEC *vec = nullptr;
            Boolean found = FALSE;
            for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found))
                for (int32_t i = 0; i < vec->viewCount(); ++i)
                    got.push_back(vec->viewData()[i]);
        } while (!complete && !errorPending());
        ASSERT_FALSE(errorPending()) << w;
        EXPECT_EQ(got, expected[w]) << w;
    }
    shape.endLoadInterior();
    shape.endStroke();
}

TEST_F(PixArrayGc, ExpandKeepsAnArrayThatHoldsTheBoxAndCopiesReuseArrays)
{
    PIX_ARRAY_GC shape(PIX_ARRAY_GC::newArgs());
    shape._expandToInclude(BBOX(0, 0, 3, 3));
    PERSD_ARRAY *array = shape.viewArray();
    ASSERT_NE(array, nullptr);
    shape._fillArray(42);
    shape._expandToInclude(BBOX(1, 1, 2, 2));
    EXPECT_EQ(shape.viewArray(), array);
    EXPECT_EQ(array->viewData()[5], 42);
    // The box x 0 to 5 by y 0 to 3 no longer fits the 4 by 4 array; the new one has 6 * 4 = 24
    // elements.
    shape._expandToInclude(BBOX(0, 0, 5, 3));
    EXPECT_NE(shape.viewArray(), nullptr);
    EXPECT_EQ(shape.viewArray()->viewElementCount(), 24);

    PIX_ARRAY_GC target(PIX_ARRAY_GC::newArgs());
    target._expandToInclude(BBOX(0, 0, 5, 3));
    PERSD_ARRAY *kept = target.viewArray();
    shape._fillArray(7);
    // The target already holds an array of the same size, so copyTo fills it in place and pointers
    // to it stay valid. Index 23 is the last element.
    shape.copyTo(&target);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(target.viewArray(), kept);
    EXPECT_EQ(kept->viewData()[23], 7);

    GEOM_COMP *copy = nullptr;
    shape.duplicate(&copy);
    ASSERT_FALSE(errorPending());
    PIX_ARRAY_GC *dup = dynamic_cast<PIX_ARRAY_GC *>(copy);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->viewArray()->viewData()[0], 7);
    delete copy;
}

// Loading must refuse a box and an array that disagree. A 4 by 3 box needs 12 bytes, so 11 or none
// is damage, while an empty box with no array is accepted. The huge box is 4000000001 wide, more
// than a signed 32-bit number can hold.
TEST_F(PixArrayGc, StoredShapesAndDamagedOnes)
{
    const struct {
        const char *name;
        BBOX box;       // array box written
        int32_t bytes;  // array length stored, -1 for none
        bool refused;
    } cases[] = {
        {"whole", BBOX(0, 0, 3, 2), 12, false},
        {"empty", BBOX(0, 0, -1, -1), -1, false},
        {"array shorter than its box", BBOX(0, 0, 3, 2), 11, true},
        {"box without an array", BBOX(0, 0, 3, 2), -1, true},
        {"huge box", BBOX(-2000000000, -2000000000, 2000000000, 2000000000), 12, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE file;
        PIX_ARRAY_GC *shape = new PIX_ARRAY_GC(PIX_ARRAY_GC::newArgs());
        shape->_expandToInclude(BBOX(0, 0, 3, 2));
        shape->_fillArray(3);
        if (c.bytes != 12) {
            PERSD_ARRAY *old = shape->viewArray();
            shape->_clearArray();
            (void)old;
            if (c.bytes > 0) {
                // One column of c.bytes rows: for 11, rows 0 to 10 give an 11-byte array.
                shape->_expandToInclude(BBOX(0, 0, 0, c.bytes - 1));
            }
        }
        // Write the box the case asks for over the stored one.
        unsigned char *body = shape->viewBody();
        // Order of the sides in the body, from byte 64 on; each is written lowest byte first, so
        // -1 becomes four 0xFF bytes.
        const int32_t sides[4] = {c.box.top, c.box.left, c.box.right, c.box.bottom};
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b) body[64 + 4 * i + b] = uint8_t(uint32_t(sides[i]) >> (8 * b));
        shape->storeTree(&file);
        const int32_t id = shape->viewObjectId();
        file.unloadObjects();
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(takeCode(), ERR_DAMAGED_OBJECT);
        } else {
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            PIX_ARRAY_GC *back = dynamic_cast<PIX_ARRAY_GC *>(loaded);
            ASSERT_NE(back, nullptr);
            if (c.bytes == 12) {
                EXPECT_EQ(back->viewArray()->viewData()[11], 3);
            }
        }
        file.unloadObjects();
        resetErrorState();
    }
}

} // namespace
