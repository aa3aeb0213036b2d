/*
 * Exercises straight shape elements, the intersection points recorded on them and the lists that
 * hold both. addXPointsWith intersects two elements, filters the meetings by mode and stores each
 * kept one as a pair of points, one per element, that name each other as partners. Sorting,
 * removal of near doubles, trimming and destruction then work on those lists and must not leave a
 * partner link to a deleted point. The list tests build closed rings of lines and check adjacency,
 * scaling, merging, exclusive or, the step-by-step knot traversal and conversion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/bbox.h"
#include "geometry/point_array.h"
#include "shapesets/shape_elmt_list.h"
#include "shapesets/tests/loop_test_support.h"
#include "shapesets/x_point.h"

namespace {

class ShapeElmt : public LibraryTest {};

TEST_F(ShapeElmt, ShapeLineOperations)
{
    FLOAT_POINT a = fp(0, 0), b = fp(10, 4);
    // The tags show where a point came from: parameters 0 and 1 hand back the end with its own
    // tag, while a point in between is a new one with tag 0.
    a.tag = 3;
    b.tag = 5;
    SHAPE_LINE line(a, b);
    FLOAT_POINT out;
    line.viewPointOnCur(0.0f, &out);
    EXPECT_EQ(out.tag, 3);
    line.viewPointOnCur(1.0f, &out);
    EXPECT_EQ(out.tag, 5);
    line.viewPointOnCur(0.5f, &out);
    EXPECT_EQ(out.tag, 0);
    EXPECT_POINT(out, 5, 2);

    SHAPE_LINE trimmed(fp(0, 0), fp(10, 0)), back(fp(0, 0), fp(10, 0));
    // The first parameter becomes the new start and the second the new end, so giving them in
    // falling order also reverses the line.
    trimmed.TrimBasedOnSegment(0.2f, 0.6f);
    back.TrimBasedOnSegment(0.6f, 0.2f);
    EXPECT_POINT(trimmed.start_term, 2, 0);
    EXPECT_POINT(trimmed.end_term, 6, 0);
    EXPECT_POINT(back.start_term, 6, 0);
    EXPECT_POINT(back.end_term, 2, 0);

    struct Compare {
        SHAPE_LINE other;
        // same ignores direction, and reversed tells which way round the match was. The rows put
        // the tolerance between 0.009, still the same, and 0.02, which is not.
        Boolean same, reversed;
    } compares[] = {
        {SHAPE_LINE(fp(10, 0), fp(0, 0)), TRUE, TRUE},
        {SHAPE_LINE(fp(0.005f, 0), fp(10, 0.009f)), TRUE, FALSE},
        {SHAPE_LINE(fp(0, 0), fp(10, 0.02f)), FALSE, FALSE},
    };
    SHAPE_LINE base(fp(0, 0), fp(10, 0));
    for (const Compare &c : compares) {
        // 9 is neither answer, so a result that is not written shows up.
        Boolean same = 9, reversed = 9;
        base.compareWith(c.other, &same, &reversed);
        EXPECT_EQ(same, c.same);
        EXPECT_EQ(reversed, c.reversed);
    }

    uint16_t count = 9;
    FLOAT_POINT pts[3];
    PARAMETER pt[3], po[3];
    base.intersectWith(SHAPE_LINE(fp(5, -5), fp(5, 5)), &count, pts, pt, po);
    EXPECT_EQ(count, 1);
    EXPECT_POINT(pts[0], 5, 0);
    EXPECT_FLOAT_EQ(pt[0], 0.5f);
    EXPECT_FLOAT_EQ(po[0], 0.5f);
    base.intersectWith(SHAPE_LINE(fp(0, 1), fp(10, 1)), &count, pts, pt, po);
    EXPECT_EQ(count, 0);
    // The lines share x 5 to 10, and a collinear overlap reports both ends of the shared stretch.
    base.intersectWith(SHAPE_LINE(fp(5, 0), fp(15, 0)), &count, pts, pt, po);
    EXPECT_EQ(count, 2);

    FLOAT_POINT foot;
    PARAMETER para;
    Boolean within = 9;
    // The foot is not pulled back to the segment; within is what tells the caller that 1.5 lies
    // past the end.
    base.projectPoint(fp(15, 3), &foot, &para, &within);
    EXPECT_POINT(foot, 15, 0);
    EXPECT_FLOAT_EQ(para, 1.5f);
    EXPECT_EQ(within, FALSE);

    SHAPE_LINE s1(fp(1, 1), fp(2, 3)), s2(fp(1, 1), fp(2, 3));
    // Scaling is about the origin, so (2,3) would become (4,6). A point passed as the second
    // argument is taken as the new end instead.
    FLOAT_POINT nine = fp(9, 9);
    s1.scale(2, nullptr);
    s2.scale(2, &nine);
    EXPECT_POINT(s1.start_term, 2, 2);
    EXPECT_POINT(s1.end_term, 4, 6);
    EXPECT_POINT(s2.end_term, 9, 9);
}

TEST_F(ShapeElmt, LinePointPath)
{
    // There is room for one point. An element adds just its scaled start, 1.3 * 2.5 = 3.25 giving
    // 3, so a chain of elements gives each corner once.
    POINT_ARRAY array(1, POINT_ARRAY::newArgs());
    SHAPE_ELMT line(fp(1.3f, -1.3f), fp(5, 5));
    Boolean complete = TRUE;
    line.loadPointPath(&array, &complete, 2.5f, BBOX());
    EXPECT_EQ(complete, TRUE);
    ASSERT_EQ(array.viewUsedCount(), 1);
    EXPECT_EQ(array.viewPoint(0), LONG_POINT(3, -3));
    // The array is full now, so the second call has to report the path as incomplete and leave the
    // count as it was.
    line.loadPointPath(&array, &complete, 2.5f, BBOX());
    EXPECT_EQ(complete, FALSE);
    EXPECT_EQ(array.viewUsedCount(), 1);
    // Coordinates beyond the integer range are held at its ends.
    POINT_ARRAY wide(1, POINT_ARRAY::newArgs());
    SHAPE_LINE huge(fp(3e9f, -3e9f), fp(0, 0));
    huge.loadPointPath(&wide, &complete, 1.0f, BBOX());
    EXPECT_EQ(wide.viewPoint(0), LONG_POINT(INT32_MAX, INT32_MIN));
}

// Two elements each recorded with the given mode; answers the number of
// points kept on the first.
struct Recorded {
    uint16_t count;
    int32_t on_a;
    int32_t on_b;
};

// Reads the reported count and both lists, so a point stored on one element alone shows. Points
// add up when an element is recorded against several others, which the sorting test uses.
Recorded record(SHAPE_ELMT &a, SHAPE_ELMT &b, int16_t mode)
{
    uint16_t count = 0;
    a.addXPointsWith(mode, TRUE, b, &count);
    return Recorded{count, a.xPointCount(), b.xPointCount()};
}

// In the union a meeting at the end of either element is dropped and one at a single start is
// kept, so an outline passing through a vertex is recorded by the element that begins there and
// not twice. At 9.995 of 10 the parameter is 0.9995, which already counts as the end. The
// difference keeps an end meeting a start but drops collinear overlaps.
TEST_F(ShapeElmt, ModeFiltersOfStraightElements)
{
    struct Case {
        const char *name;
        FLOAT_POINT a0, a1, b0, b1;
        int16_t mode;
        uint16_t kept;
    } cases[] = {
        {"crossing at the midpoints", fp(0, 0), fp(10, 0), fp(5, -5), fp(5, 5), XPT_MODE_UNION, 1},
        {"crossing at the midpoints, difference", fp(0, 0), fp(10, 0), fp(5, -5), fp(5, 5), XPT_MODE_DIFFERENCE, 1},
        {"end of this element, union", fp(0, 0), fp(10, 0), fp(9.995f, -5), fp(9.995f, 5), XPT_MODE_UNION, 0},
        {"end of the other element, union", fp(0, 0), fp(10, 0), fp(5, -5), fp(5, 0), XPT_MODE_UNION, 0},
        {"start of both, union", fp(0, 0), fp(10, 0), fp(0, 0), fp(0, 10), XPT_MODE_UNION, 0},
        {"start of one, inside the other, union", fp(0, 0), fp(10, 0), fp(5, 0), fp(5, 10), XPT_MODE_UNION, 1},
        {"start of both, difference", fp(0, 0), fp(10, 0), fp(0, 0), fp(0, 10), XPT_MODE_DIFFERENCE, 0},
        {"end of one, start of the other, difference", fp(0, 0), fp(10, 0), fp(10, 0), fp(10, 10),
         XPT_MODE_DIFFERENCE, 1},
        {"collinear overlap, difference", fp(0, 0), fp(10, 0), fp(5, 0), fp(15, 0), XPT_MODE_DIFFERENCE, 0},
        {"apart", fp(0, 0), fp(10, 0), fp(0, 1), fp(10, 1), XPT_MODE_UNION, 0},
    };
    for (const Case &c : cases) {
        SHAPE_ELMT a(c.a0, c.a1), b(c.b0, c.b1);
        Recorded r = record(a, b, c.mode);
        EXPECT_EQ(r.count, c.kept) << c.name;
        EXPECT_EQ(r.on_a, c.kept) << c.name;
        EXPECT_EQ(r.on_b, c.kept) << c.name;
        EXPECT_EQ(a.has_xpts, c.kept ? TRUE : FALSE) << c.name;
    }
}

TEST_F(ShapeElmt, RecordedPointsArePartnersWithTangents)
{
    SHAPE_ELMT a(fp(0, 0), fp(10, 0)), b(fp(5, -5), fp(5, 5));
    record(a, b, XPT_MODE_UNION);
    X_POINT *pa = a.xpt_list_ptr->first(), *pb = b.xpt_list_ptr->first();
    EXPECT_EQ(pa->partner_xpt_ptr, pb);
    EXPECT_EQ(pb->partner_xpt_ptr, pa);
    EXPECT_FLOAT_EQ(pa->para_value, 0.5f);
    EXPECT_FLOAT_EQ(pb->para_value, 0.5f);
    // The tangent is the whole vector from start to end, not a unit vector.
    EXPECT_POINT(pa->tangent, 10, 0);
    EXPECT_POINT(pb->tangent, 0, 10);
    EXPECT_EQ(pa->owner_elmt_ptr, &a);
    EXPECT_EQ(pa->xpt_list_ptr, a.xpt_list_ptr);
    EXPECT_EQ(a.xpts_sorted, FALSE);

    // Overlapping lines in the union: the two overlap ends go through the
    // union's rule (the one at the end of c goes); the kept one has the
    // smaller parameter of the two on both lines and starts the shared
    // stretch there.
    SHAPE_ELMT c(fp(0, 0), fp(10, 0)), d(fp(4, 0), fp(12, 0));
    // The lines share x 4 to 10. Those ends have parameters 0.4 and 1 on c, and 0 and 0.75 on d,
    // so x = 4 is the one that stays.
    Recorded r = record(c, d, XPT_MODE_UNION);
    ASSERT_EQ(r.count, 1);
    X_POINT *on_c = c.xpt_list_ptr->first();
    EXPECT_POINT(on_c->coordinate, 4, 0);
    EXPECT_FLOAT_EQ(on_c->para_value, 0.4f);
    EXPECT_EQ(on_c->parallel_start_pt, TRUE);
    EXPECT_EQ(on_c->partner_xpt_ptr->parallel_start_pt, TRUE);
    // Running against each other, both overlap ends lie at an end of one
    // of the lines.
    SHAPE_ELMT c2(fp(0, 0), fp(10, 0)), d2(fp(12, 0), fp(4, 0));
    // The shared stretch is again x 4 to 10, but x = 4 is now the end of d2 and x = 10 the end of
    // c2, so the union's rule drops both.
    EXPECT_EQ(record(c2, d2, XPT_MODE_UNION).count, 0);
}

TEST_F(ShapeElmt, SelfModeDropsMeetingsOfNeighbours)
{
    // Elements of one loop: neighbours meeting at their shared vertex are
    // not a crossing, the first and the last element included; elements
    // that are not neighbours meeting end to end (the loop passes twice
    // through (5,5)) are, and so is an end touching an element's middle.
    auto loop = polygon({fp(0, 0), fp(10, 0), fp(5, 5), fp(10, 10), fp(0, 10), fp(5, 5.0f)});
    // The expected counts rest on element 0 being the line from the last point back to the first.
    // Elements 0 and 2 are then (5,5)-(0,0) and (10,0)-(5,5), which meet at (5,5) without being
    // neighbours, and in touch element 3 ends at (5,0), the middle of element 1.
    std::vector<SHAPE_ELMT *> e = loop->elmt_list_ptr->members();
    auto touch = polygon({fp(0, 0), fp(10, 0), fp(10, 10), fp(5, 0), fp(0, 10)});
    std::vector<SHAPE_ELMT *> t = touch->elmt_list_ptr->members();
    struct Case {
        std::vector<SHAPE_ELMT *> *elmts;
        int i, j;
        uint16_t kept;
    } cases[] = {{&e, 1, 2, 0}, {&e, 0, 5, 0}, {&e, 2, 3, 0}, {&e, 0, 2, 1}, {&e, 3, 5, 1}, {&t, 1, 3, 1}};
    for (const Case &c : cases) {
        // Points left from the row before are removed from both loops, so each row starts from
        // elements without recorded points.
        touch->deleteXPoints();
        loop->deleteXPoints();
        uint16_t count = 0;
        (*c.elmts)[c.i]->addXPointsWith(XPT_MODE_SELF, TRUE, *(*c.elmts)[c.j], &count);
        EXPECT_EQ(count, c.kept) << c.i << "," << c.j;
    }
}

TEST_F(ShapeElmt, SortAndRemoveDoublePoints)
{
    // Three crossing lines over one base: sorted by parameter, ties within
    // 0.001 by the partners' parameters.
    SHAPE_ELMT base(fp(0, 0), fp(10, 0));
    // near1 and near2 both cross the base at x = 5.001, which is a tie. near1 is a quarter of the
    // way along there and near2 three quarters, so near1 comes first. Recording runs in the
    // opposite order, so an unsorted list would fail.
    SHAPE_ELMT far(fp(8, -1), fp(8, 1)), near1(fp(5, -1), fp(5.004f, 3)), near2(fp(5.004f, -3), fp(5, 1));
    record(base, far, XPT_MODE_UNION);
    record(base, near2, XPT_MODE_UNION);
    record(base, near1, XPT_MODE_UNION);
    base.sortXPoints();
    EXPECT_EQ(base.xpts_sorted, TRUE);
    std::vector<X_POINT *> order = base.xpt_list_ptr->members();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->partner_xpt_ptr->owner_elmt_ptr, &near1);
    EXPECT_EQ(order[1]->partner_xpt_ptr->owner_elmt_ptr, &near2);
    EXPECT_EQ(order[2]->partner_xpt_ptr->owner_elmt_ptr, &far);

    // Points 0.05 apart go (at least the second with its partner); points
    // 0.2 apart stay.
    struct Case {
        float gap;
        bool second_kept;
    } cases[] = {{0.05f, false}, {0.2f, true}};
    for (const Case &c : cases) {
        // x1 and x2 cross b in opposite directions, as the two sides of a thin strip would. On b
        // their parameters are 0.5 and 0.505 for the small gap, and 0.5 and 0.52 for the wide one.
        SHAPE_ELMT b(fp(0, 0), fp(10, 0)), x1(fp(5, -1), fp(5, 1)), x2(fp(5 + c.gap, 1), fp(5 + c.gap, -1));
        record(b, x1, XPT_MODE_UNION);
        record(b, x2, XPT_MODE_UNION);
        b.removeDoubleXPoints();
        EXPECT_EQ(x2.xPointCount(), c.second_kept ? 1 : 0) << c.gap;
        // With the small gap b has to end up without points, not with one of the two.
        EXPECT_EQ(b.xPointCount() >= 1, c.second_kept) << c.gap;
        // No surviving point names a removed partner.
        for (SHAPE_ELMT *e : {&b, &x1, &x2}) {
            if (e->xpt_list_ptr == nullptr)
                continue;
            for (X_POINT *p : e->xpt_list_ptr->members())
                EXPECT_TRUE(p->partner_xpt_ptr == nullptr || p->partner_xpt_ptr->partner_xpt_ptr == p);
        }
        EXPECT_EQ(x2.has_xpts, c.second_kept ? TRUE : FALSE);
    }
}

TEST_F(ShapeElmt, DeletingPointsClearsPartnerLinks)
{
    // Held by pointer so that it can be destroyed while b, whose point names a partner on it,
    // lives on.
    auto a = std::make_unique<SHAPE_ELMT>(fp(0, 0), fp(10, 0));
    SHAPE_ELMT b(fp(5, -5), fp(5, 5));
    record(*a, b, XPT_MODE_UNION);
    X_POINT *on_b = b.xpt_list_ptr->first();
    ASSERT_NE(on_b->partner_xpt_ptr, nullptr);
    a.reset();
    EXPECT_EQ(on_b->partner_xpt_ptr, nullptr);

    // Trimming deletes the element's points first.
    SHAPE_ELMT c(fp(0, 0), fp(10, 0)), d(fp(5, -5), fp(5, 5));
    record(c, d, XPT_MODE_UNION);
    c.TrimBasedOnSegment(0.0f, 0.5f);
    // The list pointer itself becomes null, so code that reads the points after a trim has to
    // check it. The old parameters would be wrong anyway: 0.5 on the full line is 1 on the trimmed
    // one. The point on d stays, without a partner.
    EXPECT_EQ(c.xpt_list_ptr, nullptr);
    EXPECT_EQ(c.has_xpts, FALSE);
    EXPECT_EQ(d.xpt_list_ptr->first()->partner_xpt_ptr, nullptr);
}

TEST_F(ShapeElmt, XPointList)
{
    X_POINT fresh;
    // -1 lies outside the 0..1 of a point on an element and so marks a parameter not yet set.
    EXPECT_EQ(fresh.para_value, -1.0f);
    EXPECT_EQ(fresh.partner_xpt_ptr, nullptr);
    EXPECT_EQ(fresh.tangent.length, 0.0f);

    X_POINT_LIST list;
    // Emptying a list that never held a point has to work too.
    list.deleteAll();
    EXPECT_EQ(list.viewCount(), 0u);
    X_POINT partner;
    X_POINT a(fp(1, 2), D2_VECTOR(3, 4), 0.25f, nullptr, nullptr, TRUE);
    a.coordinate.tag = 6;
    a.partner_xpt_ptr = &partner;
    // The list stores a copy. The partner link and the parallel mark go with it, but the
    // coordinate's tag does not: 6 here reads as 0 in the copy.
    list._addAtEnd(a);
    list.addAtEnd(fp(5, 6), D2_VECTOR(1, 0), 0.5f, nullptr, &list, FALSE);
    ASSERT_EQ(list.viewCount(), 2u);
    X_POINT *copy = list.first();
    EXPECT_EQ(copy->partner_xpt_ptr, &partner);
    EXPECT_EQ(copy->coordinate.tag, 0);
    EXPECT_FLOAT_EQ(copy->tangent.length, 5.0f);
    EXPECT_EQ(copy->parallel_start_pt, TRUE);
    EXPECT_EQ(list.last()->is_visited, FALSE);
    EXPECT_EQ(list.last()->partner_xpt_ptr, nullptr);
    // partner is declared after list and so is destroyed before it; the copy that names partner is
    // removed while partner is still there.
    list.deleteAll();
    EXPECT_EQ(list.viewCount(), 0u);
    list.addAtEnd(fp(5, 6), D2_VECTOR(1, 0), 0.5f, nullptr, &list, FALSE);
    EXPECT_EQ(list.viewCount(), 1u);
}

class ShapeElmtList : public LibraryTest {
protected:
    // A list of lines through the points, closing the ring.
    static void fill(SHAPE_ELMT_LIST &list, const Pts &points)
    {
        // Element i starts at point i, so the closing line is the last one here.
        for (size_t i = 0; i < points.size(); ++i)
            list._addAtEnd(points[i], points[(i + 1) % points.size()]);
    }
};

TEST_F(ShapeElmtList, Adjacency)
{
    SHAPE_ELMT_LIST list;
    fill(list, {fp(0, 0), fp(1, 0), fp(2, 0), fp(2, 1), fp(0, 1)});
    std::vector<SHAPE_ELMT *> e = list.members();
    // The first and last elements are neighbours across the ring's closure, the order of the
    // arguments does not matter, and an element counts as adjacent to itself.
    struct Case {
        int a, b;
        Boolean adjacent;
    } cases[] = {{0, 4, TRUE}, {4, 0, TRUE}, {0, 2, FALSE}, {2, 2, TRUE}, {1, 2, TRUE}, {3, 2, TRUE}, {1, 3, FALSE}};
    for (const Case &c : cases) {
        Boolean adjacent = 9;
        list.areAdjacent(e[c.a], e[c.b], &adjacent);
        EXPECT_EQ(adjacent, c.adjacent) << c.a << "," << c.b;
    }
}

TEST_F(ShapeElmtList, ScaleKeepsTheRingClosed)
{
    LOOP loop;
    for (const auto &[s, t] : {std::pair{fp(0, 0), fp(10, 0)}, {fp(10, 0), fp(10, 10)}, {fp(10, 10), fp(0, 10)},
                               {fp(0, 10), fp(0, 0)}})
        loop.addAShapeElmt(s, t);
    loop.elmt_list_ptr->scaleBy(2.0f);
    // Tolerance 0 asks for equal coordinates where one element ends and the next begins.
    EXPECT_TRUE(ringClosed(loop, 0.0f));
    auto e = ends(loop);
    EXPECT_POINT(e[1].first, 20, 0);
    EXPECT_POINT(e[2].first, 20, 20);
}

TEST_F(ShapeElmtList, MergeShortElements)
{
    struct Case {
        const char *name;
        Pts points;
        size_t expected;
    } cases[] = {
        // The third element (from (10,0) to (10.3,0)) is 0.3 long.
        {"short third element", {fp(0, 0), fp(5, 0), fp(10, 0), fp(10.3f, 0), fp(10.3f, 10), fp(0, 10)}, 5},
        {"four elements, third short", {fp(0, 0), fp(10, 0), fp(10, 10), fp(9.7f, 10)}, 3},
        // The first element is short: the last element takes over its end.
        {"short first element", {fp(0, 0.2f), fp(10, 0), fp(10, 10), fp(0, 10), fp(0, 0)}, 4},
        {"three elements stay", {fp(0, 0), fp(0.3f, 0), fp(0, 10)}, 3},
    };
    for (const Case &c : cases) {
        SHAPE_ELMT_LIST list;
        fill(list, c.points);
        list.mergeShortElmts(0.5f);
        EXPECT_EQ(list.viewCount(), c.expected) << c.name;
        LOOP holder;
        // ringClosed reads a loop, so the local list is lent to one for the check. The pointer is
        // cleared afterwards so that holder is not destroyed while still naming a list it does not
        // own.
        holder.elmt_list_ptr = &list;
        EXPECT_TRUE(ringClosed(holder)) << c.name;
        holder.elmt_list_ptr = nullptr;
    }
    // The element before the short one takes over its end.
    SHAPE_ELMT_LIST four;
    fill(four, {fp(0, 0), fp(10, 0), fp(10, 10), fp(9.7f, 10)});
    four.mergeShortElmts(0.5f);
    // Element 1 ran from (10,0) to (10,10). The 0.3 long line to (9.7,10) is gone, and stretching
    // element 1 to that end closes the gap it left.
    EXPECT_POINT(four.at(1)->viewEndPoint(), 9.7f, 10);
    SHAPE_ELMT_LIST list;
    fill(list, {fp(0, 0), fp(5, 0), fp(5.1f, 0), fp(5.1f, 10)});
    // No length is below a negative limit, so nothing merges, not even the line that is 0.1 long.
    list.mergeShortElmts(-1.0f);
    EXPECT_EQ(list.viewCount(), 4u);
}

TEST_F(ShapeElmtList, ExclusiveOr)
{
    struct Case {
        const char *name;
        Pts a, b;
        // Each common element is taken out of both sides, so the count is 8 less twice the number
        // in common: one gives 6 and two give 4. When all four cancel, no list is made.
        int expected;  // -1 for no result
    } cases[] = {
        {"same four elements", square(0, 0, 10), square(0, 0, 10), -1},
        {"no common elements", square(0, 0, 10), square(20, 0, 10), 8},
        // Lines are the same when their starts agree: one common element.
        {"one common element", square(0, 0, 10), {fp(0, 0), fp(-10, 0), fp(-10, -10), fp(0, -10)}, 6},
        // The shared edge of two neighbouring squares runs the other way in
        // each, so its lines start at different ends; the two elements that
        // do start at (10,0) and (10,10) cancel instead.
        {"neighbouring squares", square(0, 0, 10), {fp(10, 0), fp(20, 0), fp(20, 10), fp(10, 10)}, 4},
    };
    for (const Case &c : cases) {
        SHAPE_ELMT_LIST a, b;
        fill(a, c.a);
        fill(b, c.b);
        SHAPE_ELMT_LIST *result = nullptr;
        a.XOR(&b, &result);
        // The argument list is used up by the call while the list it is called on keeps its
        // elements.
        EXPECT_EQ(b.viewCount(), 0u) << c.name;
        EXPECT_EQ(a.viewCount(), 4u) << c.name;
        if (c.expected < 0) {
            EXPECT_EQ(result, nullptr) << c.name;
        } else {
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_EQ(int(result->viewCount()), c.expected) << c.name;
        }
        // The result belongs to the caller; deleting the null of the first row does nothing.
        delete result;
    }
}

TEST_F(ShapeElmtList, KnotTraversal)
{
    SHAPE_ELMT_LIST list;
    fill(list, {fp(0, 0), fp(10, 0), fp(10, 10)});
    // Open the ring a little so the first anchor is a true midpoint.
    list.last()->line()->end_term = fp(0, 2);
    std::vector<KNOT> knots;
    Boolean is_last = FALSE;
    // The guard ends the loop after ten steps, so a traversal that never reports its last knot
    // fails the count below instead of hanging.
    for (int guard = 0; guard < 10 && !is_last; ++guard) {
        KNOT k;
        list.viewNextKnot(&k, &is_last);
        knots.push_back(k);
    }
    ASSERT_EQ(knots.size(), 3u);
    // The anchor lies halfway between the last element's end (0,2) and the first element's start
    // (0,0); those two points are the in and out handles.
    EXPECT_POINT(knots[0].anchor, 0, 1);
    EXPECT_POINT(knots[0].in_handle, 0, 2);
    EXPECT_POINT(knots[0].out_handle, 0, 0);
    EXPECT_POINT(knots[1].anchor, 10, 0);
    // A new traversal starts from the first element again.
    KNOT k;
    list.viewNextKnot(&k, &is_last);
    EXPECT_EQ(is_last, FALSE);
    EXPECT_POINT(k.anchor, 0, 1);
    // An empty list ends the traversal without writing the knot.
    SHAPE_ELMT_LIST empty;
    k.anchor = fp(77, 77);
    // is_last is FALSE from the call before, so the TRUE checked next has to come from this one.
    empty.viewNextKnot(&k, &is_last);
    EXPECT_EQ(is_last, TRUE);
    EXPECT_POINT(k.anchor, 77, 77);
    // The first list starts afresh after the traversal was abandoned.
    list.viewNextKnot(&k, &is_last);
    // Without the call on the empty list in between, this would be the second knot, at (10,0). A
    // traversal is therefore disturbed by one on another list and has to be finished before the
    // next begins.
    EXPECT_POINT(k.anchor, 0, 1);
}

TEST_F(ShapeElmtList, ConversionWithoutCurvePiecesCopies)
{
    SHAPE_ELMT_LIST list;
    fill(list, square(0, 0, 10));
    SHAPE_ELMT_LIST *converted = nullptr;
    list.converToBezier(&converted);
    // Even with nothing to convert the answer is a new list of its own, not the source, and the
    // caller deletes it.
    ASSERT_NE(converted, nullptr);
    ASSERT_EQ(converted->viewCount(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(converted->at(i)->isSame(*list.at(i)));
    delete converted;
}

} // namespace
