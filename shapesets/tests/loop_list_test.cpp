/*
 * Exercises the passes a LOOP_LIST runs over a whole set of loops: taking them in, sorting and
 * copying by depth, reversing, scaling, and replacing loops that cross themselves. Several tests
 * build their input with made, which allocates a square with sides of 10, and listOf, which hands
 * such squares to a new list. Calls taking a pointer to a pointer set it to null, even when the
 * loop is refused, so tests reach loops afterwards through first, last or members. What a pass did
 * is read from counts, depths, boxes and the sign of the area.
 */
#include <gtest/gtest.h>

#include <memory>

#include "shapesets/tests/loop_test_support.h"

namespace {

class LoopList : public LibraryTest {
protected:
    // A loop with a given depth and orientation (reversed squares run
    // counter-clockwise, negative area).
    static LOOP *made(float x, int16_t depth, bool reversed)
    {
        // Copied to the heap because the loop polygon returns dies with its unique_ptr at the end
        // of this statement, while the list needs one it can own.
        LOOP *loop = new LOOP(*polygon(square(x, 0, 10)));
        loop->depth = depth;
        if (reversed)
            loop->reverse();
        return loop;
    }
    static LOOP_LIST *listOf(std::initializer_list<LOOP *> loops)
    {
        auto *list = new LOOP_LIST;
        for (LOOP *loop : loops) {
            // Adding nulls the pointer it is given, so it gets a local one.
            LOOP *taken = loop;
            list->_addLoopIfValid(&taken);
        }
        return list;
    }
};

TEST_F(LoopList, AddingLoops)
{
    LOOP_LIST list;
    LOOP two;
    two.addAShapeElmt(fp(0, 0), fp(1, 0));
    two.addAShapeElmt(fp(1, 0), fp(0, 0));
    // Two elements are below the minimum of three, so the loop is left out without raising an
    // error.
    list._addAtEnd(two);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(errorPending());

    LOOP *three = new LOOP(*polygon({fp(0, 0), fp(10, 0), fp(0, 10)}));
    // A leftover count that adding must reset to -1, the value clearXPoints leaves too.
    three->x_pt_count = 5;
    list._addLoopIfValid(&three);
    EXPECT_EQ(three, nullptr);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.first()->x_pt_count, -1);
    for (SHAPE_ELMT *e : list.first()->elmt_list_ptr->members())
        EXPECT_EQ(e->owner_loop_ptr, list.first());

    // A heap copy, since this call takes ownership and two lives on the stack.
    LOOP *small = new LOOP(two);
    list._addLoopIfValid(&small);
    EXPECT_EQ(small, nullptr);
    EXPECT_EQ(list.count(), 1);
    list._addLoopIfValid(nullptr);
    LOOP *none = nullptr;
    list._addLoopIfValid(&none);
    EXPECT_EQ(list.totalElmtCount(), 3);
}

TEST_F(LoopList, BezierLoopsAreAppendedWhateverTheirSize)
{
    LOOP_LIST list;
    // One cubic segment that starts and ends at (0,0).
    Pts one_segment = {fp(0, 0), fp(5, -5), fp(10, 5), fp(0, 0)};
    list.addAtEnd(1, one_segment.data());
    ASSERT_EQ(list.count(), 1);
    LOOP *loop = list.first();
    EXPECT_EQ(loop->elementCount(), 1);
    EXPECT_EQ(loop->loop_type, LOOP_CURVED);
    EXPECT_EQ(loop->curve_count, 1);
    EXPECT_EQ(loop->elmt_list_ptr->first()->owner_loop_ptr, loop);
    FLOAT_POINT start, end;
    loop->viewStartPoint(&start);
    loop->viewEndPoint(&end);
    EXPECT_POINT(start, 0, 0);
    EXPECT_POINT(end, 0, 0);
    // Cleared so that updateMeasures has to work the type out again from the elements.
    loop->loop_type = 0;
    loop->updateMeasures(TRUE);
    EXPECT_EQ(loop->loop_type, LOOP_CURVED);
    // Box order is top, left, right, bottom. It spans the control points, x 0 to 10 and y -5 to 5,
    // not the tighter extent of the curve itself.
    EXPECT_EQ(loop->bbox, FLOAT_BBOX(-5, 0, 10, 5));
    EXPECT_EQ(loop->area, 0.0f);  // one element: no area
}

TEST_F(LoopList, MoveLoopsFrom)
{
    LOOP_LIST list;
    LOOP_LIST *other = listOf({made(0, 0, false), made(20, 0, false)});
    // A loop that lost elements after it was added goes.
    other->last()->deleteAfter(other->last()->elmt_list_ptr->at(1));
    // The minimum size is checked again on moving, so only the intact square arrives. The source
    // list is used up and must not be deleted here.
    list.moveLoopsFrom(&other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(list.count(), 1);
    LOOP_LIST *none = nullptr;
    list.moveLoopsFrom(&none);
    EXPECT_EQ(list.count(), 1);
}

TEST_F(LoopList, DepthsSortAndCopies)
{
    std::unique_ptr<LOOP_LIST> list(listOf({made(0, 2, false), made(20, 0, false), made(40, 1, false)}));
    list->sortByDepth();
    std::vector<LOOP *> loops = list->members();
    EXPECT_EQ(loops[0]->depth, 0);
    EXPECT_EQ(loops[1]->depth, 1);
    EXPECT_EQ(loops[2]->depth, 2);

    LOOP_LIST *with_one = nullptr;
    list->viewLoopsWithDepth(1, &with_one);
    ASSERT_NE(with_one, nullptr);
    EXPECT_EQ(with_one->count(), 1);
    EXPECT_EQ(with_one->first()->depth, 1);
    // The result holds copies, and the caller deletes it.
    EXPECT_NE(with_one->first(), loops[1]);
    delete with_one;
    // Starts as a non-null dummy to show that the call itself writes null when no depth matches.
    LOOP_LIST *with_five = reinterpret_cast<LOOP_LIST *>(1);
    list->viewLoopsWithDepth(5, &with_five);
    EXPECT_EQ(with_five, nullptr);
}

TEST_F(LoopList, ReversingPasses)
{
    // Each case: the loops (depth, reversed) and which end up with a
    // negative area.
    struct Case {
        const char *name;
        void (*pass)(LOOP_LIST &);
        std::vector<bool> negative_after;
    } cases[] = {
        {"parity -1 reverses undetermined depths", [](LOOP_LIST &l) { l.reverseLoopsOfParity(-1); },
         {true, false, true, false}},
        {"parity 1 reverses odd depths", [](LOOP_LIST &l) { l.reverseLoopsOfParity(1); }, {false, true, true, false}},
        {"areas positive", [](LOOP_LIST &l) { l.makeAreasPositive(); }, {false, false, false, false}},
        {"all", [](LOOP_LIST &l) { l.reverseAll(); }, {true, true, false, true}},
    };
    for (const Case &c : cases) {
        // Built anew for each case because the passes change the loops. The areas start as +, +,
        // -, +, so parity 1 flips only the second loop (depth 1) and gives +, -, -, +.
        std::unique_ptr<LOOP_LIST> list(listOf({made(0, -1, false), made(20, 1, false), made(40, 0, true),
                                                made(60, 2, false)}));
        c.pass(*list);
        std::vector<LOOP *> loops = list->members();
        for (size_t i = 0; i < loops.size(); ++i)
            EXPECT_EQ(loops[i]->viewArea() < 0, c.negative_after[i]) << c.name << " loop " << i;
    }
    // A loop of almost no area is never reversed.
    LOOP *thin = new LOOP;
    // A sliver 10 long and 0.005 high, with an area of 0.025.
    thin->addAShapeElmt(fp(0, 0), fp(10, 0));
    thin->addAShapeElmt(fp(10, 0), fp(10, 0.005f));
    thin->addAShapeElmt(fp(10, 0.005f), fp(0, 0));
    // Depth -1 would qualify it for the parity -1 pass, so only its tiny area holds it back.
    thin->depth = -1;
    std::unique_ptr<LOOP_LIST> list(listOf({thin}));
    FLOAT_POINT first_end = list->first()->elmt_list_ptr->first()->viewEndPoint();
    list->reverseAll();
    list->reverseLoopsOfParity(-1);
    EXPECT_POINT(list->first()->elmt_list_ptr->first()->viewEndPoint(), first_end.x, first_end.y);
}

TEST_F(LoopList, WholeSetPasses)
{
    std::unique_ptr<LOOP_LIST> list(listOf({made(0, 0, false), made(20, 0, false)}));
    // A negative length merges nothing: both squares keep their four elements.
    list->mergeShortElmts(-1.0f);
    EXPECT_EQ(list->totalElmtCount(), 8);
    list->scaleBy(2.0f);
    // The second square spans x 20 to 30 and y 0 to 10, doubled to 40 to 60 and 0 to 20.
    EXPECT_EQ(list->last()->bbox, FLOAT_BBOX(0, 40, 60, 20));
    list->clearXPoints();
    EXPECT_EQ(list->first()->x_pt_count, -1);
    list->releaseCaches();
    list->deleteAll();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(LoopList, ReplacedLoopsLeaveNoStaleParents)
{
    // An outer bow tie holds a square; once the bow tie is replaced by its
    // outline, the square's parent is the replacement.
    std::unique_ptr<LOOP_LIST> list(new LOOP_LIST);
    list->_addAtEnd(*polygon({fp(0, 0), fp(100, 100), fp(100, 0), fp(0, 40)}));
    list->_addAtEnd(*polygon(square(80, 20, 5)));
    // The square lies in the bow tie's right lobe and crosses nothing, so inner stays valid
    // through the pass. Afterwards bow is only compared, never dereferenced, because its loop has
    // been replaced.
    LOOP *bow = list->first(), *inner = list->last();
    inner->parent_loop_ptr = bow;
    list->resolveSelfCrossings();
    ASSERT_NE(list->first(), bow);
    EXPECT_EQ(inner->parent_loop_ptr, list->first());
}

} // namespace
