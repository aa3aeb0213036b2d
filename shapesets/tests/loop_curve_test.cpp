/*
 * Checks how loops of cubic curves are built, measured, reversed, scaled, paired, flattened and
 * rebuilt from flattened pieces. Fixture helpers make single elements, which are handed to a
 * `LOOP` or `SHAPE_ELMT_LIST`; the tests then read back control points, counts, boxes and ring
 * closure. Flattening and rebuilding meet in the `curve_piece` flag: `generatePolyStr` sets it on
 * the pieces of a curve, and `converToBezier` uses it to find the runs it turns back into curves.
 * Crossing points are linked across two elements, so the crossing test clears both lists before
 * either element goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "shapesets/tests/loop_test_support.h"
#include "shapesets/x_point.h"

namespace {

class LoopCurves : public LibraryTest {
protected:
    static Pts controls(SHAPE_ELMT *e)
    {
        FLOAT_POINT c[4];
        e->viewControlPoints(c);
        return Pts(c, c + 4);
    }
    static void expectControls(SHAPE_ELMT *e, const Pts &expected, const char *name)
    {
        Pts c = controls(e);
        for (int i = 0; i < 4; ++i) {
            // The tolerance has to absorb expected values written to four decimals, such as 1.6667
            // for 10/6.
            EXPECT_NEAR(c[i].x, expected[i].x, 1e-3) << name << " control " << i;
            EXPECT_NEAR(c[i].y, expected[i].y, 1e-3) << name << " control " << i;
        }
    }
    // A curve element from four points.
    static SHAPE_ELMT *curve(const Pts &p) { return new SHAPE_ELMT(p.data(), 1); }
    // A straight piece of a flattened curve.
    static SHAPE_ELMT *piece(FLOAT_POINT s, FLOAT_POINT t)
    {
        SHAPE_ELMT *e = new SHAPE_ELMT(s, t);
        // The flag is all that sets this apart from an ordinary line; without it the conversion
        // would keep the element as it is.
        e->curve_piece = TRUE;
        return e;
    }
};

TEST_F(LoopCurves, SmoothLoopThroughPoints)
{
    Pts corners = square(0, 0, 10);
    LOOP loop(corners.data(), 4);
    ASSERT_EQ(loop.elementCount(), 4);
    EXPECT_EQ(loop.loop_type, LOOP_CURVED);
    EXPECT_EQ(loop.curve_count, 4);
    EXPECT_EQ(loop.vertex_ptr, nullptr);
    // Each handle is a sixth of the way between the neighbours of its corner. At (0, 0) these are
    // (0, 10) and (10, 0), giving (10, -10) / 6 = (1.6667, -1.6667); at (10, 0) they are (0, 0)
    // and (10, 10), and (10, 10) / 6 is taken off, giving (8.3333, -1.6667).
    expectControls(loop.elmt_list_ptr->first(), {fp(0, 0), fp(1.6667f, -1.6667f), fp(8.3333f, -1.6667f), fp(10, 0)},
                   "element 0");
    EXPECT_TRUE(ringClosed(loop));
}

TEST_F(LoopCurves, VerticesOfLinesAndCurves)
{
    LOOP loop;
    SHAPE_ELMT *c = curve({fp(10, 0), fp(15, 5), fp(15, 10), fp(10, 15)});
    int32_t discrete = c->viewNumDiscretePts();
    // With only two points the curve would count like a line, and the vertex count below would
    // prove nothing about flattening.
    ASSERT_GT(discrete, 2);
    loop.addAShapeElmt(fp(10, 15), fp(10, 0));
    loop.addAShapeElmt(&c);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(loop.curve_count, 1);
    loop.getVertices();
    // An element gives its points without the last, which is the start of the next one: one vertex
    // from the line, `discrete - 1` from the curve.
    ASSERT_EQ(loop.vertex_count, 1 + discrete - 1);
    EXPECT_POINT(loop.vertex_ptr[0], 10, 15);
    EXPECT_POINT(loop.vertex_ptr[1], 10, 0);
    EXPECT_EQ(loop.viewLoopType(), LOOP_CURVED);
    loop.computeBBox();
    // The box encloses the handles and not just the curve: x runs to 15, though the curve itself
    // turns back at 13.75, halfway along.
    EXPECT_EQ(loop.bbox, FLOAT_BBOX(0, 10, 15, 15));
    float area;
    loop.calcArea(&area);
    EXPECT_EQ(area, 0.0f);  // two elements: no area
}

TEST_F(LoopCurves, ReverseScaleAndShortCurves)
{
    Pts corners = square(0, 0, 10);
    LOOP loop(corners.data(), 4);
    loop.attachElmts();
    float area = loop.viewArea();
    // The handles lie outside the 10 by 10 square, so the sides bulge and the area must exceed
    // 100.
    EXPECT_GT(area, 100.0f);
    loop.reverse();
    EXPECT_FLOAT_EQ(loop.area, -area);
    EXPECT_TRUE(ringClosed(loop));
    loop.scaleBy(2.0f);
    // Zero tolerance: ends that two elements share must scale to exactly the same value, or gaps
    // would open in the ring.
    EXPECT_TRUE(ringClosed(loop, 0.0f));
    // Handles stick out 1.6667 on both sides, so the width is 13.3333 before scaling and 26.6667
    // after.
    EXPECT_NEAR(loop.bbox.right - loop.bbox.left, 2 * (10 + 2 * 1.6667f), 1e-3);

    // A curve whose ends coincide goes, whatever its handles.
    LOOP with_loop;
    with_loop.addAShapeElmt(fp(0, 0), fp(10, 0));
    SHAPE_ELMT *closed = curve({fp(10, 0), fp(20, 5), fp(20, -5), fp(10, 0)});
    with_loop.addAShapeElmt(&closed);
    with_loop.addAShapeElmt(fp(10, 0), fp(0, 0));
    with_loop.removeShortElmts();
    EXPECT_EQ(with_loop.elementCount(), 2);
}

TEST_F(LoopCurves, ConversionToBezier)
{
    // A, three curve pieces P1 P2 P3, then B last.
    FLOAT_POINT a0 = fp(0, 10), p1s = fp(0, 0), p1e = fp(3, -1), p2e = fp(6, -1), p3e = fp(10, 0), b1 = fp(0, 10);
    SHAPE_ELMT_LIST list;
    SHAPE_ELMT *elmts[] = {new SHAPE_ELMT(a0, p1s), piece(p1s, p1e), piece(p1e, p2e), piece(p2e, p3e),
                           new SHAPE_ELMT(p3e, b1)};
    for (SHAPE_ELMT *e : elmts) {
        // The list is given a copy of the pointer, so that `elmts` still holds the addresses; the
        // last one is compared with the result further down.
        SHAPE_ELMT *taken = e;
        list._addAtEnd(&taken);
    }
    SHAPE_ELMT_LIST *converted = nullptr;
    list.converToBezier(&converted);
    ASSERT_NE(converted, nullptr);
    ASSERT_EQ(converted->viewCount(), 4u);
    EXPECT_TRUE(converted->at(0)->isLine());
    // Three pieces give a curve and a line. The curve starts at (0, 0), takes the end of the first
    // piece, (3, -1), as its first handle, and stops at the middle of the third piece, (8, -0.5).
    // Its second handle is (6, -1) pushed on by 0.15 of the third piece's length, away from that
    // piece: (5.4, -1.15). The line covers the rest, from (8, -0.5) to (10, 0).
    FLOAT_POINT mid = fp((p2e.x + p3e.x) / 2, (p2e.y + p3e.y) / 2);
    expectControls(converted->at(1),
                   {p1s, p1e, fp(p2e.x + 0.15f * (p2e.x - p3e.x), p2e.y + 0.15f * (p2e.y - p3e.y)), mid}, "bezier");
    EXPECT_TRUE(converted->at(2)->isLine());
    EXPECT_POINT(converted->at(2)->viewStartPoint(), mid.x, mid.y);
    EXPECT_POINT(converted->at(2)->viewEndPoint(), p3e.x, p3e.y);
    EXPECT_TRUE(converted->at(3)->isSame(*elmts[4]));
    delete converted;

    // Groups cut short: one piece becomes a line, two a raised quadratic.
    struct Case {
        const char *name;
        int pieces;
        bool curve_made;
    } cases[] = {{"one piece", 1, false}, {"two pieces", 2, true}};
    for (const Case &c : cases) {
        SHAPE_ELMT_LIST short_list;
        Pts pts = {fp(0, 0), fp(4, -2), fp(8, 0)};
        SHAPE_ELMT *first = new SHAPE_ELMT(fp(8, 10), fp(0, 0));
        short_list._addAtEnd(&first);
        for (int i = 0; i < c.pieces; ++i) {
            SHAPE_ELMT *p = piece(pts[i], pts[i + 1]);
            short_list._addAtEnd(&p);
        }
        short_list._addAtEnd(pts[c.pieces], fp(8, 10));
        SHAPE_ELMT_LIST *out = nullptr;
        short_list.converToBezier(&out);
        ASSERT_NE(out, nullptr) << c.name;
        // Both cases come to three: the two ordinary lines stay, and the run between them becomes
        // a single element whether it had one piece or two.
        ASSERT_EQ(out->viewCount(), 3u) << c.name;
        EXPECT_EQ(!out->at(1)->isLine(), c.curve_made) << c.name;
        EXPECT_POINT(out->at(1)->viewEndPoint(), pts[c.pieces].x, pts[c.pieces].y);
        delete out;
    }

    // Groups cut short, in the middle and where the ring closes, keep the
    // outline closed.
    struct Ring {
        const char *name;
        std::vector<bool> pieces;  // curve piece or ordinary, around a polygon
    } rings[] = {
        {"four pieces between two lines", {false, true, true, true, true, false}},
        {"two pieces last", {false, false, true, true}},
        {"one piece last", {false, false, false, true}},
        {"all pieces, not a multiple of three", {true, true, true, true, true}},
        {"first and last pieces", {true, false, false, true}},
    };
    for (const Ring &r : rings) {
        size_t n = r.pieces.size();
        LOOP ring;
        for (size_t i = 0; i < n; ++i) {
            // Neighbours compute their shared corner with the same expression and so meet exactly.
            // Only the last end, at a full turn, can differ from the first start by rounding,
            // which the tolerance of the closure check allows for.
            double a0 = 2 * 3.14159265358979 * i / n, a1 = 2 * 3.14159265358979 * (i + 1) / n;
            SHAPE_ELMT *e = new SHAPE_ELMT(fp(float(10 * std::cos(a0)), float(10 * std::sin(a0))),
                                           fp(float(10 * std::cos(a1)), float(10 * std::sin(a1))));
            e->curve_piece = r.pieces[i] ? TRUE : FALSE;
            ring.addAShapeElmt(&e);
        }
        ring.convertToBezier();
        EXPECT_FALSE(errorPending()) << r.name;
        EXPECT_TRUE(ringClosed(ring, 1e-4f)) << r.name;
    }

    // The loop takes the converted list in place of its own.
    LOOP loop;
    loop.addAShapeElmt(fp(8, 10), fp(0, 0));
    for (int i = 0; i < 3; ++i) {
        Pts pts = {fp(0, 0), fp(3, -1), fp(6, -1), fp(10, 0)};
        SHAPE_ELMT *p = piece(pts[i], pts[i + 1]);
        loop.addAShapeElmt(&p);
    }
    loop.convertToBezier();
    // The ordinary line stays and the three pieces become a curve and a closing line, so four
    // elements turn into three.
    EXPECT_EQ(loop.elementCount(), 3);
}

TEST_F(LoopCurves, PairingCurvedLoopsFromAnotherElementAndReversed)
{
    Pts corners = square(0, 0, 10);
    LOOP a(corners.data(), 4);
    // The same outline starting at another corner and run backwards.
    Pts rotated = {corners[2], corners[3], corners[0], corners[1]};
    LOOP b(rotated.data(), 4);
    b.reverse();
    a.computeBBox();
    b.computeBBox();
    // Neither the first element nor the direction agrees, so the match has to be sought from other
    // starting elements and with the run reversed.
    a.pairIfSame(&b);
    EXPECT_EQ(a.is_paired, TRUE);
    EXPECT_EQ(b.pair_loop_ptr, &a);

    // Moving one handle breaks the match.
    LOOP c(corners.data(), 4);
    FLOAT_POINT cps[4];
    c.elmt_list_ptr->at(2)->viewControlPoints(cps);
    // Element 2 runs from (10, 10) to (0, 10); its first handle moves from y = 11.6667 to 12.1667,
    // while its ends stay where they are.
    cps[1].y += 0.5f;
    c.elmt_list_ptr->at(2)->setControlPoints(cps);
    c.computeBBox();
    LOOP d(corners.data(), 4);
    d.computeBBox();
    // `d` takes over the area of `c`, so that a difference in area is not what keeps the two
    // apart.
    d.area = c.viewArea();
    c.pairIfSame(&d);
    EXPECT_EQ(c.is_paired, FALSE);
}

TEST_F(LoopCurves, CurveCrossingsAreRecordedOnBothElements)
{
    SHAPE_ELMT line(fp(0, 5), fp(20, 5));
    std::unique_ptr<SHAPE_ELMT> c(curve({fp(10, 0), fp(15, 5), fp(15, 10), fp(10, 15)}));
    // A stale value, to show that the call sets the count and does not add to it; the second pair
    // of curves below starts from the 1 left here.
    uint16_t count = 7;
    line.addXPointsWith(XPT_MODE_UNION, TRUE, *c, &count);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(count, 1);
    ASSERT_NE(line.xpt_list_ptr, nullptr);
    ASSERT_NE(c->xpt_list_ptr, nullptr);
    X_POINT *on_line = line.xpt_list_ptr->first(), *on_curve = c->xpt_list_ptr->first();
    EXPECT_EQ(on_line->partner_xpt_ptr, on_curve);
    FLOAT_POINT p;
    // The curve's y is 15t, so it meets y = 5 at t = 1/3, where x = 13.3333; on the line that is
    // parameter 0.6667.
    c->viewPointOnCur(on_curve->para_value, &p);
    EXPECT_NEAR(p.y, 5.0f, 0.1);
    EXPECT_NEAR(on_line->coordinate.y, 5.0f, 1e-3);
    EXPECT_NEAR(on_line->para_value, on_line->coordinate.x / 20.0f, 1e-3);
    line.deleteXPoints();
    c->deleteXPoints();

    // Two curves crossing twice.
    std::unique_ptr<SHAPE_ELMT> d(curve({fp(0, 10), fp(10, 0), fp(20, 0), fp(30, 10)}));
    std::unique_ptr<SHAPE_ELMT> e(curve({fp(0, 2), fp(10, 12), fp(20, 12), fp(30, 2)}));
    d->addXPointsWith(XPT_MODE_UNION, TRUE, *e, &count);
    EXPECT_EQ(count, 2);
    d->deleteXPoints();
    e->deleteXPoints();
}

} // namespace

// A loop's polygon string takes each curve's pieces from the curve's own
// flatness rule at the display scale: handles 2 pixels off a 100-pixel
// chord give the chord alone (also seen ten times larger: the rule weighs
// them against the chord), 2.5 pixels two pieces through the handles'
// midpoint, 15 pixels three, and handles half the chord off are halved.
TEST_F(LoopCurves, PolygonStringsFlattenCurvesByTheirHandles)
{
    const struct {
        const char *name;
        float handle, factor;
        Pts corners;  // of the curve's pieces, P0 to P3
    } cases[] = {
        {"2 off 100", 2.0f, 1.0f, {fp(0, 0), fp(100, 0)}},
        {"2.5 off 100", 2.5f, 1.0f, {fp(0, 0), fp(45, 2.5f), fp(100, 0)}},
        {"2 off 100 at ten times", 2.0f, 10.0f, {fp(0, 0), fp(100, 0)}},
        {"15 off 100", 15.0f, 1.0f, {fp(0, 0), fp(22.5f, 7.5f), fp(72.5f, 7.5f), fp(100, 0)}},
        {"50 off 100", 50.0f, 1.0f, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LOOP loop;
        SHAPE_ELMT *arc = curve({fp(0, 0), fp(30, c.handle), fp(60, c.handle), fp(100, 0)});
        loop.addAShapeElmt(&arc);
        loop.addAShapeElmt(fp(100, 0), fp(100, 50));
        loop.addAShapeElmt(fp(100, 50), fp(0, 0));
        loop.attachElmts();
        LOOP *poly = nullptr;
        // The factor only weighs the flatness: the result stays in the loop's own units, as the
        // case at ten times still ends at (100, 0). The caller owns the new loop.
        loop.generatePolyStr(&poly, c.factor);
        ASSERT_FALSE(errorPending());
        ASSERT_NE(poly, nullptr);
        std::unique_ptr<LOOP> owned(poly);
        auto e = ends(*poly);
        if (c.corners.empty()) {
            // Two of the elements are the straight sides, so more than four means at least three
            // pieces for the curve.
            EXPECT_GT(e.size(), 4u);
            continue;
        }
        // N corners make N - 1 pieces, and the two straight sides follow them.
        ASSERT_EQ(e.size(), c.corners.size() + 1);
        for (size_t i = 0; i + 1 < c.corners.size(); ++i) {
            EXPECT_POINT(e[i].first, c.corners[i].x, c.corners[i].y);
            EXPECT_POINT(e[i].second, c.corners[i + 1].x, c.corners[i + 1].y);
            // Even a curve reduced to its chord stays marked as a piece, which tells it from a
            // true straight side.
            EXPECT_TRUE(poly->elmt_list_ptr->at(int32_t(i))->curve_piece);
        }
    }
}
