/*
 * Checks loops built from small outlines, such as squares of side 10, whose counts, areas and
 * boxes can be worked out by hand. The helper polygon turns points into a loop with a ring of
 * elements, a vertex array, an area and a box; the tests then edit, reverse, scale, compare, nest
 * or intersect loops and read the stored fields directly. Those fields have to agree with the ring
 * after each operation, and the links between loops (owner, crossing partner, pair, parent) have
 * to follow when a loop is copied or deleted. Failures of library calls show up as a pending error
 * that takeError fetches, not as exceptions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "shapesets/planar.h"
#include "shapesets/tests/loop_test_support.h"
#include "shapesets/x_point.h"

namespace {

class Loop : public LibraryTest {};

TEST_F(Loop, PolygonFromPoints)
{
    auto loop = polygon(square(0, 0, 10));
    ASSERT_EQ(loop->elementCount(), 4);
    auto e = ends(*loop);
    // The ring starts with the side that arrives at vertex 0, not the one that leaves it: element
    // 0 runs from (0, 10) to (0, 0), and vertex 0 is (0, 0). Tests below that pick elements by
    // index depend on this offset.
    EXPECT_POINT(e[0].first, 0, 10);
    EXPECT_POINT(e[0].second, 0, 0);
    EXPECT_POINT(loop->vertex_ptr[0], 0, 0);
    EXPECT_FLOAT_EQ(loop->area, 100.0f);
    EXPECT_EQ(loop->bbox, FLOAT_BBOX(0, 0, 10, 10));
    EXPECT_EQ(loop->loop_type, LOOP_STRAIGHT);
    EXPECT_EQ(loop->viewLoopType(), LOOP_STRAIGHT);
    EXPECT_TRUE(ringClosed(*loop));
    for (SHAPE_ELMT *el : loop->elmt_list_ptr->members())
        EXPECT_EQ(el->owner_loop_ptr, loop.get());

    // Collinear points have no area: the loop is emptied and a list drops
    // it.
    auto flat = polygon({fp(0, 0), fp(5, 0), fp(10, 0)});
    EXPECT_EQ(flat->elementCount(), 0);
    EXPECT_EQ(flat->vertex_ptr, nullptr);
    // The type outlives the emptying: a loop without elements or vertices can still say
    // LOOP_STRAIGHT, so the type is no sign that there is an outline.
    EXPECT_EQ(flat->loop_type, LOOP_STRAIGHT);
    Pts pts = {fp(0, 0), fp(5, 0), fp(10, 0)};
    FLOAT_POINT_ARRAY array(pts.data(), 3, FLOAT_POINT_ARRAY::newArgs());
    LOOP_LIST list;
    list._addAtEnd(0, 3, &array);
    EXPECT_EQ(list.count(), 0);

    // A range outside the array is refused.
    LOOP outside(2, 3, &array);
    // The arguments are a start index and a count: three points from index 2 would reach index 4,
    // but the array ends at index 2. The constructor leaves an empty loop behind and reports
    // through the pending error.
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(outside.elementCount(), 0);
}

TEST_F(Loop, EmptyLoopViews)
{
    LOOP loop;
    EXPECT_TRUE(loop.viewBBox().isEmpty());
    EXPECT_EQ(loop.viewLoopType(), 0);
    EXPECT_EQ(loop.viewArea(), 0.0f);
    EXPECT_EQ(loop.viewXPtCount(), 0);
    EXPECT_EQ(loop.viewVertexCount(), 0);
    EXPECT_EQ(loop.viewVertices(), nullptr);
    EXPECT_EQ(loop.elementCount(), 0);
    KNOT knot;
    // Starts as FALSE so that TRUE can only come from the call. Code that steps through knots
    // until is_last is set would not stop on an empty loop if the flag were left alone.
    Boolean is_last = FALSE;
    loop.viewNextKnot(&knot, &is_last);
    EXPECT_EQ(is_last, TRUE);
}

TEST_F(Loop, FailedVerticesKeepTheElements)
{
    // A curve whose control points are not finite cannot be flattened.
    LOOP loop;
    loop.addAShapeElmt(fp(0, 0), fp(10, 0));
    Pts bad = {fp(10, 0), fp(NAN, 5), fp(5, 10), fp(0, 0)};
    SHAPE_ELMT *curve = new SHAPE_ELMT(bad.data(), 1);
    loop.addAShapeElmt(&curve);
    // Adding an element does not evaluate its curve, so the NaN in the second control point goes
    // unnoticed until getVertices has to flatten it.
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(loop.elementCount(), 2);
    loop.addAShapeElmt(fp(0, 0), fp(0, 0));
    loop.getVertices();
    EXPECT_NE(takeError(), 0);
    EXPECT_EQ(loop.elementCount(), 3);
    // Pointer and count are checked together because a count without an array, or a half-filled
    // array, would mislead readers of the vertices. The three elements survive the failure.
    EXPECT_EQ(loop.vertex_ptr, nullptr);
    EXPECT_EQ(loop.vertex_count, 0);
}

TEST_F(Loop, DeletingALoopLeavesNoPartnerNamingIt)
{
    auto a = polygon(square(0, 0, 10));
    auto b = polygon(square(5, 5, 10));
    // The squares cover 0 to 10 and 5 to 15, so their outlines cross at (10, 5) and (5, 10). Each
    // crossing is recorded on both loops, and the two records name each other as partners.
    a->findXPointsWith(XPT_MODE_UNION, b.get());
    ASSERT_EQ(b->x_pt_count, 2);
    a.reset();
    int points = 0;
    for (SHAPE_ELMT *e : b->elmt_list_ptr->members()) {
        if (e->xpt_list_ptr == nullptr)
            continue;
        for (X_POINT *p : e->xpt_list_ptr->members()) {
            // The count keeps the partner check from passing on empty lists: b must still hold
            // both of its crossings after a is gone, only without partners.
            ++points;
            EXPECT_EQ(p->partner_xpt_ptr, nullptr);
        }
    }
    EXPECT_EQ(points, 2);
}

TEST_F(Loop, SmallCachedAreaIsRecomputed)
{
    auto loop = polygon(square(0, 0, 10));
    // A stored area of 0.05 is taken as not yet known and worked out again from the outline. The
    // 42 below is returned as it stands although the square measures 100, so code that changes an
    // outline must also renew or clear the stored area.
    loop->area = 0.05f;
    EXPECT_FLOAT_EQ(loop->viewArea(), 100.0f);
    loop->area = 42.0f;
    EXPECT_FLOAT_EQ(loop->viewArea(), 42.0f);
}

TEST_F(Loop, ElementUpkeep)
{
    struct Case {
        const char *name;
        Pts points;
        // A pointer to member lets one table drive different upkeep methods. The merge drops the
        // corner at (5, 0), leaving 3 of 4 elements; the short line is the one of length 0.005
        // from (10, 0) to (10.005, 0).
        void (LOOP::*op)();
        int expected;
    } cases[] = {
        {"collinear pair merges", {fp(0, 0), fp(5, 0), fp(10, 0), fp(10, 10)}, &LOOP::mergeCollinearLines, 3},
        {"square keeps its corners", square(0, 0, 10), &LOOP::mergeCollinearLines, 4},
        {"short line goes", {fp(0, 0), fp(10, 0), fp(10.005f, 0), fp(10, 10)}, &LOOP::removeShortElmts, 3},
    };
    for (const Case &c : cases) {
        auto loop = polygon(c.points);
        (loop.get()->*c.op)();
        EXPECT_EQ(loop->elementCount(), c.expected) << c.name;
    }
    // Three lines on one line: the first two merge, and two elements stay.
    LOOP three;
    three.addAShapeElmt(fp(0, 0), fp(5, 0));
    three.addAShapeElmt(fp(5, 0), fp(10, 0));
    three.addAShapeElmt(fp(10, 0), fp(0, 0));
    three.mergeCollinearLines();
    // 0 to 5 and 5 to 10 become 0 to 10. The way back lies on the same line too, but the merge
    // stops once two elements are left.
    EXPECT_EQ(three.elementCount(), 2);
    // Two elements stay as they are.
    LOOP two;
    two.addAShapeElmt(fp(0, 0), fp(10, 0));
    two.addAShapeElmt(fp(10, 0), fp(0, 0));
    two.mergeCollinearLines();
    EXPECT_EQ(two.elementCount(), 2);
}

TEST_F(Loop, ReverseNegatesAreaAndRestores)
{
    auto loop = polygon({fp(0, 0), fp(10, 0), fp(7, 10), fp(0, 6)});
    auto before = ends(*loop);
    Pts verts = vertices(*loop);
    float area = loop->area;
    loop->reverse();
    EXPECT_FLOAT_EQ(loop->area, -area);
    // The area is signed by direction, here 71 in size ((100 + 42) / 2). Computing it from the
    // vertex array shows that the vertices were turned round too, not just the sign of the stored
    // field.
    EXPECT_FLOAT_EQ(polygonArea(loop->vertex_count, loop->vertex_ptr), -area);
    EXPECT_TRUE(ringClosed(*loop));
    loop->reverse();
    auto after = ends(*loop);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_POINT(after[i].first, before[i].first.x, before[i].first.y);
        EXPECT_POINT(after[i].second, before[i].second.x, before[i].second.y);
    }
    // The second reversal must bring back the starting corner as well as the direction, so the
    // vertices are compared in sequence and not as a set.
    EXPECT_EQ(vertices(*loop), verts);
}

TEST_F(Loop, AssignmentAndCopy)
{
    auto source = polygon(square(0, 0, 10));
    source->depth = 2;
    source->is_paired = TRUE;
    LOOP other;
    source->pair_loop_ptr = &other;
    source->overlap_state = 1;
    LOOP target;
    target = *source;
    // Assignment carries over the outline (elements, vertices, area) but not the loop's standing
    // among others: depth, pairing and overlap state return to their unset values, and the stored
    // type to 0.
    EXPECT_EQ(target.depth, -1);
    EXPECT_EQ(target.is_paired, FALSE);
    EXPECT_EQ(target.pair_loop_ptr, nullptr);
    EXPECT_EQ(target.overlap_state, -1);
    EXPECT_EQ(target.loop_type, 0);
    EXPECT_EQ(target.elementCount(), 4);
    EXPECT_EQ(target.vertex_count, 4);
    EXPECT_EQ(vertices(target), vertices(*source));
    EXPECT_FLOAT_EQ(target.area, 100.0f);
    // Assigning an empty loop leaves neither a count nor an array.
    LOOP empty;
    target = empty;
    EXPECT_EQ(target.vertex_count, 0);
    EXPECT_EQ(target.vertex_ptr, nullptr);
    EXPECT_EQ(target.elmt_list_ptr, nullptr);
    // Locals are destroyed in reverse order, so other goes before source. Deleting a loop clears
    // the link in its pair, so source must no longer name other by then.
    source->pair_loop_ptr = nullptr;

    LOOP copy(*source);
    EXPECT_EQ(copy.elementCount(), 4);
    // Unlike assignment, the copy constructor takes the elements without the vertex array, so code
    // that reads vertex_ptr of a fresh copy directly finds null.
    EXPECT_EQ(copy.vertex_ptr, nullptr);
    EXPECT_EQ(copy.loop_type, 0);
}

TEST_F(Loop, ContainmentAndBoundary)
{
    auto outer = polygon(square(0, 0, 10));
    struct Case {
        const char *name;
        Pts inner;
        Boolean inside;
        Boolean outside;
        // -1 is inside, 1 outside, and 0 means that the vertices alone do not decide. The triangle
        // with all three corners on the boundary gets 0 and counts as excluded although it covers
        // part of the square; in the last case (5, 5) lies off the boundary and settles it as
        // inside.
        int16_t code;
    } cases[] = {
        {"inside", square(2, 2, 3), TRUE, FALSE, -1},
        {"outside", square(20, 2, 3), FALSE, TRUE, 1},
        {"every vertex on the boundary", {fp(0, 0), fp(10, 0), fp(10, 10)}, FALSE, TRUE, 0},
        {"touching the boundary, then inside", {fp(0, 0), fp(5, 0), fp(5, 5)}, TRUE, FALSE, -1},
    };
    for (const Case &c : cases) {
        auto inner = polygon(c.inner);
        // 9 is neither a truth value nor a code the calls give, so an output that a call fails to
        // write shows up as a mismatch.
        Boolean inside = 9, outside = 9;
        int16_t code = 9;
        outer->containsLoop(inner.get(), &inside);
        outer->excludesLoop(inner.get(), &outside);
        outer->classifyLoop(inner.get(), &code);
        EXPECT_EQ(inside, c.inside) << c.name;
        EXPECT_EQ(outside, c.outside) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(Loop, NestingOfThreeSquaresInEveryOrder)
{
    std::vector<int> order = {0, 1, 2};
    // next_permutation returns false once it wraps round to ascending order, so starting from the
    // sorted 0, 1, 2 visits all six orders. Depths and parents must not depend on the order of
    // insertion.
    do {
        std::unique_ptr<LOOP> sq[3] = {polygon(square(0, 0, 30)), polygon(square(5, 5, 20)), polygon(square(10, 10, 5))};
        LOOP_LIST list;
        for (int i : order)
            list._addAtEnd(*sq[i]);
        list.computeDepths();
        // The list holds copies: find them by area.
        LOOP *by_size[3] = {};
        // The areas are 900, 400 and 25, which the limits 800 and 300 keep apart.
        for (LOOP *loop : list.members())
            by_size[loop->area > 800 ? 0 : loop->area > 300 ? 1 : 2] = loop;
        EXPECT_EQ(by_size[0]->depth, 0);
        EXPECT_EQ(by_size[1]->depth, 1);
        EXPECT_EQ(by_size[2]->depth, 2);
        EXPECT_EQ(by_size[0]->parent_loop_ptr, nullptr);
        EXPECT_EQ(by_size[1]->parent_loop_ptr, by_size[0]);
        // The parent is the closest enclosing loop: the largest square also contains the smallest
        // one but is not its parent.
        EXPECT_EQ(by_size[2]->parent_loop_ptr, by_size[1]);
        EXPECT_EQ(by_size[2]->depthParity(), 0);
        EXPECT_EQ(by_size[1]->depthParity(), 1);
        list.sortByDepth();
        std::vector<LOOP *> sorted = list.members();
        EXPECT_EQ(sorted[0]->depth, 0);
        EXPECT_EQ(sorted[1]->depth, 1);
        EXPECT_EQ(sorted[2]->depth, 2);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(Loop, PairIfSame)
{
    Pts sq = square(0, 0, 10);
    // The same square from another corner and in the other direction.
    Pts rotated_reversed = {fp(10, 10), fp(10, 0), fp(0, 0), fp(0, 10)};
    Pts rotated = {fp(10, 0), fp(10, 10), fp(0, 10), fp(0, 0)};
    // Same counts, area and box; the vertex after the first match matches
    // neither neighbour of its counterpart.
    Pts a = {fp(0, 0), fp(4, 0), fp(10, 0), fp(10, 10), fp(0, 10)};
    // From the shared (0, 0), the first outline goes on to (4, 0), while the neighbours here are
    // (6, 0) and (0, 10). Both have five points, area 100 and the same box, so only following the
    // vertices tells them apart.
    Pts b = {fp(0, 0), fp(6, 0), fp(10, 0), fp(10, 10), fp(0, 10)};
    Pts shifted_side = {fp(0, 0), fp(10.002f, 0), fp(10.002f, 10), fp(0, 10)};
    struct Case {
        const char *name;
        Pts one, two;
        bool paired;
    } cases[] = {
        {"same square", sq, sq, true},
        {"rotated start", sq, rotated, true},
        {"rotated start and reversed", sq, rotated_reversed, true},
        {"first match not followed", a, b, false},
        {"box differs by 0.002 on one side", sq, shifted_side, false},
        {"different size", sq, square(0, 0, 11), false},
    };
    for (const Case &c : cases) {
        auto l1 = polygon(c.one), l2 = polygon(c.two);
        // One call links both loops or neither, which is why both sides are checked.
        l1->pairIfSame(l2.get());
        EXPECT_EQ(l1->is_paired != FALSE, c.paired) << c.name;
        EXPECT_EQ(l2->is_paired != FALSE, c.paired) << c.name;
        EXPECT_EQ(l1->pair_loop_ptr, c.paired ? l2.get() : nullptr) << c.name;
        EXPECT_EQ(l2->pair_loop_ptr, c.paired ? l1.get() : nullptr) << c.name;
    }
    // Deleting one of a pair leaves the other naming nothing.
    auto l1 = polygon(sq);
    auto l2 = polygon(rotated);
    l1->pairIfSame(l2.get());
    ASSERT_EQ(l2->pair_loop_ptr, l1.get());
    l1.reset();
    EXPECT_EQ(l2->pair_loop_ptr, nullptr);
    EXPECT_EQ(l2->is_paired, FALSE);
}

TEST_F(Loop, RandomStarsPairWithTheirRotationsAndHoldTheirShrunkenCopies)
{
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // The generator's sequence is fixed by the standard and only reduced by modulo, so a
        // failing seed gives the same star everywhere.
        std::mt19937 rng(seed);
        int n = 3 + int(rng() % 10);
        Pts star;
        for (int i = 0; i < n; ++i) {
            // Angles are evenly spaced and radii run from 3 to 10. With at least three points,
            // neighbours are less than 180 degrees apart, so the outline goes once round the
            // origin without crossing itself, and a copy at half size is sure to lie inside.
            double angle = 2 * 3.14159265358979 * i / n, radius = 3 + int(rng() % 8);
            star.push_back(fp(float(radius * std::cos(angle)), float(radius * std::sin(angle))));
        }
        auto loop = polygon(star);
        ASSERT_EQ(loop->elementCount(), n);

        // The same outline from any corner, either way round, pairs.
        int start = int(rng() % n);
        bool backwards = rng() % 2;
        Pts other;
        // Going backwards adds n before subtracting i, so the index is never negative: with n = 5
        // and start = 1 it visits 1, 0, 4, 3, 2.
        for (int i = 0; i < n; ++i)
            other.push_back(star[(start + (backwards ? n - i : i)) % n]);
        auto copy = polygon(other);
        loop->pairIfSame(copy.get());
        EXPECT_EQ(loop->is_paired, TRUE);
        EXPECT_EQ(copy->pair_loop_ptr, loop.get());

        // A copy shrunk about the centre lies inside and nests once.
        Pts small;
        for (const FLOAT_POINT &p : star)
            small.push_back(fp(p.x * 0.5f, p.y * 0.5f));
        auto inner = polygon(small);
        Boolean inside = FALSE;
        loop->containsLoop(inner.get(), &inside);
        EXPECT_EQ(inside, TRUE);
        // Puts both loops back to the unset depth. An outer loop that is still unset counts as the
        // outermost level, so the inner one gets 1.
        inner->depth = loop->depth = -1;
        inner->updateNesting(loop.get());
        EXPECT_EQ(inner->depth, 1);
        EXPECT_EQ(inner->parent_loop_ptr, loop.get());

        // Reversing twice and scaling by 1 keep the outline.
        float area = loop->area;
        loop->reverse();
        loop->reverse();
        EXPECT_FLOAT_EQ(loop->area, area);
        loop->scaleBy(1.0f);
        EXPECT_TRUE(ringClosed(*loop, 0.0f));
    }
}

TEST_F(Loop, ScaleRejoinsElements)
{
    LOOP loop;
    loop.addAShapeElmt(fp(0, 0), fp(10, 0));
    // Starts 3 above the end of the previous element, leaving a gap in the ring.
    loop.addAShapeElmt(fp(10, 3), fp(10, 10));
    loop.addAShapeElmt(fp(10, 10), fp(0, 0));
    loop.scaleBy(1.0f);
    auto e = ends(loop);
    // Even a factor of 1 closes the gap: the end of the first element moves to the start of the
    // next, not the other way round.
    EXPECT_POINT(e[0].second, 10, 3);
    EXPECT_TRUE(ringClosed(loop, 0.0f));
    EXPECT_EQ(loop.vertex_ptr, nullptr);
    EXPECT_EQ(loop.bbox, FLOAT_BBOX(0, 0, 10, 10));
}

TEST_F(Loop, ElementEditing)
{
    auto five = [] { return polygon({fp(0, 0), fp(10, 0), fp(20, 0), fp(20, 10), fp(0, 10)}); };
    struct Case {
        const char *name;
        int first, second;  // -1: an element of another loop
        int expected;
    } between[] = {
        {"first and third", 0, 2, 4}, {"third and first", 2, 0, 5}, {"neighbours", 1, 2, 5},
        {"absent first", -1, 3, 2},   {"absent second", 1, -1, 5},
    };
    SHAPE_ELMT stranger(fp(0, 0), fp(1, 1));
    for (const Case &c : between) {
        auto loop = five();
        std::vector<SHAPE_ELMT *> e = loop->elmt_list_ptr->members();
        SHAPE_ELMT *a = c.first < 0 ? &stranger : e[c.first], *b = c.second < 0 ? &stranger : e[c.second];
        // Only elements strictly between the two go, and the range does not wrap: third and first
        // removes nothing. An absent first element means from the start of the list, so with e[3]
        // as the second only e[3] and e[4] stay; an absent second one removes nothing.
        loop->deleteBetween(a, b);
        EXPECT_EQ(loop->elementCount(), c.expected) << c.name;
    }
    auto loop = five();
    std::vector<SHAPE_ELMT *> e = loop->elmt_list_ptr->members();
    loop->deleteBetween(e[0], e[2]);
    EXPECT_EQ(loop->elmt_list_ptr->ordinalOf(e[1]), -1);

    // The named element itself stays: after index 1 leaves 0 and 1, before index 3 leaves 3 and 4.
    // Cutting past either end of the list, or at an element of no loop, changes nothing.
    struct Cut {
        bool after;
        int at;
        int expected;
    } cuts[] = {{true, 4, 5}, {false, 0, 5}, {true, 1, 2}, {false, 3, 2}, {true, -1, 5}};
    for (const Cut &c : cuts) {
        auto l = five();
        std::vector<SHAPE_ELMT *> el = l->elmt_list_ptr->members();
        SHAPE_ELMT *at = c.at < 0 ? &stranger : el[c.at];
        if (c.after)
            l->deleteAfter(at);
        else
            l->deleteBefore(at);
        EXPECT_EQ(l->elementCount(), c.expected) << c.after << c.at;
    }

    auto three = polygon({fp(0, 0), fp(10, 0), fp(0, 10)});
    three->addAShapeElmtAtStart(SHAPE_ELMT(fp(-5, -5), fp(0, 10)));
    ASSERT_EQ(three->elementCount(), 4);
    EXPECT_POINT(three->elmt_list_ptr->first()->viewStartPoint(), -5, -5);
    EXPECT_POINT(three->elmt_list_ptr->first()->viewEndPoint(), 0, 10);

    LOOP target;
    auto two = polygon({fp(0, 0), fp(10, 0), fp(0, 10)});
    two->deleteAfter(two->elmt_list_ptr->at(1));
    target.addShapeElmtsOf(two.get());
    // A source with only two elements adds nothing.
    EXPECT_EQ(target.elementCount(), 0);
    // The temporary loop is destroyed at the end of this statement, so the five elements counted
    // next must belong to target by then, with their owner set to it.
    target.addShapeElmtsOf(five().get());
    EXPECT_EQ(target.elementCount(), 5);
    for (SHAPE_ELMT *el : target.elmt_list_ptr->members())
        EXPECT_EQ(el->owner_loop_ptr, &target);
}

TEST_F(Loop, IntersectionWithALine)
{
    auto loop = polygon(square(0, 0, 10));
    struct Case {
        const char *name;
        FLOAT_POINT a, b;
        int expected;  // -1: no list
    } cases[] = {
        {"across", fp(-5, 5), fp(15, 5), 2},
        {"through two corners", fp(-5, -5), fp(15, 15), 2},
        {"through one corner", fp(-5, 5), fp(5, -5), 1},
        {"missing", fp(20, 0), fp(30, 10), -1},
    };
    for (const Case &c : cases) {
        // The call creates the list only when there is a hit, and the caller deletes it. A corner
        // belongs to two sides but is reported once, so the diagonal gives 2 points and not 4.
        X_POINT_LIST *list = nullptr;
        loop->intersectionWithALine(c.a, c.b, &list);
        if (c.expected < 0) {
            EXPECT_EQ(list, nullptr) << c.name;
        } else {
            ASSERT_NE(list, nullptr) << c.name;
            EXPECT_EQ(int(list->viewCount()), c.expected) << c.name;
        }
        delete list;
    }
    // A list passed in is emptied when the segment misses.
    X_POINT_LIST *list = nullptr;
    loop->intersectionWithALine(fp(-5, 5), fp(15, 5), &list);
    X_POINT_LIST *kept = list;
    loop->intersectionWithALine(fp(20, 0), fp(30, 10), &list);
    // The list that was passed in is reused, not replaced: its two points are dropped and the
    // caller's pointer stays valid.
    EXPECT_EQ(list, kept);
    EXPECT_EQ(list->viewCount(), 0u);
    delete list;
}

TEST_F(Loop, ExclusiveOrOfLoops)
{
    struct Case {
        const char *name;
        Pts a, b;
        int expected;  // -1: no loop
    } cases[] = {
        {"one common element", square(0, 0, 10), {fp(0, 0), fp(-10, 0), fp(-10, -10), fp(0, -10)}, 6},
        {"no common element", square(0, 0, 10), square(20, 0, 10), 8},
        {"identical triangles", {fp(0, 0), fp(10, 0), fp(0, 10)}, {fp(0, 0), fp(10, 0), fp(0, 10)}, -1},
    };
    for (const Case &c : cases) {
        auto a = polygon(c.a), b = polygon(c.b);
        LOOP sentinel;
        // Points at a local loop so that an untouched result can be told from one set to null.
        // When all elements cancel, as with identical triangles, the call leaves the pointer
        // alone.
        LOOP *result = &sentinel;
        a->XOR(b.get(), &result);
        // The operation uses up its argument: b ends without elements, while a keeps its own. Two
        // squares with nothing in common give 4 + 4 = 8 elements in a new loop that the caller
        // deletes.
        EXPECT_EQ(b->elementCount(), 0) << c.name;
        EXPECT_EQ(a->elementCount(), int(c.a.size())) << c.name;
        if (c.expected < 0) {
            EXPECT_EQ(result, &sentinel) << c.name;
        } else {
            ASSERT_NE(result, &sentinel) << c.name;
            EXPECT_EQ(result->elementCount(), c.expected) << c.name;
            delete result;
        }
    }
}

} // namespace
