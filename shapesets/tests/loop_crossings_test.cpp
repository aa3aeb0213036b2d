#include <gtest/gtest.h>

#include <cmath>

#include "shapesets/planar.h"
#include "shapesets/tests/loop_test_support.h"
#include "shapesets/x_point.h"

namespace {

class LoopCrossings : public LibraryTest {};

// Every recorded point is on its owner's list and its partner names it.
void expectLinked(LOOP &loop)
{
    for (SHAPE_ELMT *e : loop.elmt_list_ptr->members()) {
        if (e->xpt_list_ptr == nullptr)
            continue;
        for (X_POINT *p : e->xpt_list_ptr->members()) {
            EXPECT_EQ(p->owner_elmt_ptr, e);
            EXPECT_EQ(p->xpt_list_ptr, e->xpt_list_ptr);
            ASSERT_NE(p->partner_xpt_ptr, nullptr);
            EXPECT_EQ(p->partner_xpt_ptr->partner_xpt_ptr, p);
        }
    }
}

TEST_F(LoopCrossings, BetweenTwoLoops)
{
    struct Case {
        const char *name;
        Pts other;
        int16_t x_pt_count;
    } cases[] = {
        // Touching along an edge: the boxes overlap, so elements are tested;
        // the union's rule drops meetings at element ends.
        {"sharing an edge", square(10, 0, 10), 0},
        {"apart", square(20, 0, 10), -1},
        {"overlapping corners", square(5, 5, 10), 2},
    };
    for (const Case &c : cases) {
        auto a = polygon(square(0, 0, 10)), b = polygon(c.other);
        a->findXPointsWith(XPT_MODE_UNION, b.get());
        EXPECT_EQ(a->x_pt_count, c.x_pt_count) << c.name;
        EXPECT_EQ(b->x_pt_count, c.x_pt_count) << c.name;
        ASSERT_NO_FATAL_FAILURE(expectLinked(*a));
        a->countXPoints();
        EXPECT_EQ(a->x_pt_count, std::max<int16_t>(c.x_pt_count, 0)) << c.name;
    }
}

TEST_F(LoopCrossings, SelfCrossings)
{
    auto sq = polygon(square(0, 0, 10));
    Boolean found = 9;
    sq->findSelfCrossings(&found);
    EXPECT_EQ(found, FALSE);
    EXPECT_EQ(sq->is_self_crossing, FALSE);
    EXPECT_EQ(sq->x_pt_count, -1);

    auto bow = polygon({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 4)});
    bow->findSelfCrossings(&found);
    EXPECT_EQ(found, TRUE);
    EXPECT_EQ(bow->is_self_crossing, TRUE);
    // The count rises by one for each meeting, a pair of points.
    EXPECT_EQ(bow->x_pt_count, 1);
    std::vector<SHAPE_ELMT *> e = bow->elmt_list_ptr->members();
    EXPECT_EQ(e[1]->xPointCount(), 1);
    EXPECT_EQ(e[3]->xPointCount(), 1);
    EXPECT_EQ(e[1]->xpt_list_ptr->first()->partner_xpt_ptr, e[3]->xpt_list_ptr->first());
    ASSERT_NO_FATAL_FAILURE(expectLinked(*bow));
}

TEST_F(LoopCrossings, RemoveDoublePointsKeepsCounts)
{
    auto bow = polygon({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 4)});
    Boolean found;
    bow->findSelfCrossings(&found);
    // One meeting only: nothing is looked at.
    bow->sortElmtXPoints();
    bow->removeElmtDoubleXPoints();
    EXPECT_EQ(bow->x_pt_count, 1);
    bow->countXPoints();
    EXPECT_EQ(bow->x_pt_count, 2);

    // A loop touching itself at one point twice: its two pairs lie within
    // 0.1 of each other on the touched element and go, leaving -1.
    auto touch = polygon({fp(0, 0), fp(10, 0), fp(10, 10), fp(5, 0.0f), fp(0, 10)});
    touch->findSelfCrossings(&found);
    ASSERT_EQ(touch->x_pt_count, 2);
    touch->sortElmtXPoints();
    touch->removeElmtDoubleXPoints();
    EXPECT_EQ(touch->x_pt_count, -1);
    for (SHAPE_ELMT *el : touch->elmt_list_ptr->members())
        EXPECT_EQ(el->xpt_list_ptr, nullptr);
}

TEST_F(LoopCrossings, BowTieRecovery)
{
    // Lobes: (0,0)-X-(0,4) on the left, X-(10,10)-(10,0) on the right,
    // crossing at X = (20/7, 20/7).
    auto bow = polygon({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 4)});
    Boolean found;
    bow->findSelfCrossings(&found);
    bow->sortElmtXPoints();
    bow->removeElmtDoubleXPoints();
    LOOP *outline = nullptr;
    bow->recreateLoop(&outline);
    ASSERT_NE(outline, nullptr);
    double x = 20.0 / 7.0;
    double left = 0.5 * 4 * x, right = 0.5 * 10 * (10 - x);
    EXPECT_NEAR(std::fabs(outline->area), left + right, 1e-3);
    EXPECT_EQ(outline->elementCount(), 6);
    EXPECT_TRUE(ringClosed(*outline, 1e-4f));
    EXPECT_EQ(outline->bbox, FLOAT_BBOX(0, 0, 10, 10));
    // The loop it was called on keeps its elements, loses its points.
    EXPECT_EQ(bow->is_self_crossing, FALSE);
    EXPECT_EQ(bow->x_pt_count, -1);
    EXPECT_EQ(bow->elementCount(), 4);
    for (SHAPE_ELMT *el : bow->elmt_list_ptr->members())
        EXPECT_EQ(el->xpt_list_ptr, nullptr);
    delete outline;
}

TEST_F(LoopCrossings, BowTieFarFromTheOrigin)
{
    float x0 = 200000, y0 = 300000;
    auto bow = polygon({fp(x0, y0), fp(x0 + 10, y0 + 10), fp(x0 + 10, y0), fp(x0, y0 + 4)});
    Boolean found;
    bow->findSelfCrossings(&found);
    ASSERT_EQ(found, TRUE);
    LOOP *outline = nullptr;
    bow->recreateLoop(&outline);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->elementCount(), 6);
    delete outline;
}

TEST_F(LoopCrossings, ListResolvesSelfCrossings)
{
    LOOP_LIST list;
    list._addAtEnd(*polygon(square(20, 0, 10)));
    list._addAtEnd(*polygon({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 4)}));
    LOOP *plain = list.first();
    list.resolveSelfCrossings();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.first(), plain);
    LOOP *replaced = list.last();
    EXPECT_EQ(replaced->elementCount(), 6);
    for (SHAPE_ELMT *el : replaced->elmt_list_ptr->members())
        EXPECT_EQ(el->owner_loop_ptr, replaced);
}

TEST_F(LoopCrossings, ScanCrossingsAtVerticesAreRejected)
{
    // The scan line halfway down a diamond meets it at its side corners.
    auto diamond = polygon({fp(5, 0), fp(10, 5), fp(5, 10), fp(0, 5)});
    Boolean found = 9;
    X_POINT left, right;
    diamond->_findScanCrossings(fp(-10, 5), fp(20, 5), &found, &left, &right);
    EXPECT_EQ(found, FALSE);
    diamond->_findScanCrossings(fp(-10, 2.5f), fp(20, 2.5f), &found, &left, &right);
    EXPECT_EQ(found, TRUE);
    EXPECT_POINT(left.coordinate, 2.5f, 2.5f);
    EXPECT_POINT(right.coordinate, 7.5f, 2.5f);
    EXPECT_NEAR(left.para_value, 0.5f, 1e-6);
    left.clearLinks();
    right.clearLinks();
}

TEST_F(LoopCrossings, DegenerateLoopsEndWithoutResult)
{
    // A loop of no height: every scan line runs along it.  The search is
    // bounded and gives no result, with no error.
    LOOP flat;
    flat.addAShapeElmt(fp(0, 0), fp(10, 0));
    flat.addAShapeElmt(fp(10, 0), fp(5, 0));
    flat.addAShapeElmt(fp(5, 0), fp(0, 0));
    flat.attachElmts();
    Boolean found;
    flat.findSelfCrossings(&found);
    LOOP *outline = reinterpret_cast<LOOP *>(1);
    flat.recreateLoop(&outline);
    EXPECT_EQ(outline, nullptr);
    EXPECT_FALSE(errorPending());

    // A bow tie whose partner links were broken: the trace cannot jump and
    // gives up instead of walking forever.
    auto bow = polygon({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 4)});
    bow->findSelfCrossings(&found);
    for (SHAPE_ELMT *el : bow->elmt_list_ptr->members())
        if (el->xpt_list_ptr)
            el->xpt_list_ptr->first()->partner_xpt_ptr = nullptr;
    bow->recreateLoop(&outline);
    EXPECT_EQ(outline, nullptr);
    EXPECT_FALSE(errorPending());

    // A trace from a point that no leg can come back to (a copy standing
    // beside the element's own point) would circle for ever; it is cut
    // short after more legs than the loop has points in both directions.
    auto bow2 = polygon({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 4)});
    bow2->findSelfCrossings(&found);
    X_POINT stray = *bow2->elmt_list_ptr->at(1)->xpt_list_ptr->first();
    LOOP trace;
    bow2->_traceOutline(&stray, TRUE, FALSE, &trace);
    EXPECT_EQ(trace.elementCount(), 0);
    EXPECT_FALSE(errorPending());
    stray.clearLinks();
}

} // namespace
