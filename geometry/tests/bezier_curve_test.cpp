/*
 * Checks a cubic curve from its control points up: evaluation, splitting and trimming first, then
 * its flattened forms. Flattened output is collected in three ways: a linked list copied out by
 * listPoints, straight pieces caught by RECORDING_SINK, and a fixed-size point array that
 * drainCurve empties and refills until the curve reports completion. Many checks compare one form
 * with another, so a point path is expected to hold one point more than the sink has pieces.
 * Errors arrive in shared slots, which have to be reset before a second error can be told from the
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/point_array.h"
#include "geometry/point_list.h"

namespace {

class BezierCurves : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// What the loop side receives from a flattening.
struct RECORDING_SINK : STRAIGHT_PIECE_SINK {
    // Kept in order of arrival, so that neighbouring pieces can be checked for gaps.
    std::vector<BEZIER_CURVE::PIECE> pieces;
    void addStraightPiece(const FLOAT_POINT &start, const FLOAT_POINT &end, uint8_t curve_mark) override
    {
        pieces.push_back({start, end, curve_mark});
    }
};

// The array lives only for this call, so the returned curve must hold its own copy of the points.
BEZIER_CURVE curve(FLOAT_POINT a, FLOAT_POINT b, FLOAT_POINT c, FLOAT_POINT d)
{
    FLOAT_POINT p[4] = {a, b, c, d};
    return BEZIER_CURVE(p, BEZIER_FROM_CUBIC);
}

// The tolerance applies to each coordinate separately, not to the distance between the points.
void expectNear(const FLOAT_POINT &got, const FLOAT_POINT &want, float tolerance, const char *what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

// Copies the points out, so a result can still be compared after the curve has been reversed or
// its list rebuilt. The list must not be null, which is what viewDiscretePts returns for a curve
// it refuses.
std::vector<FLOAT_POINT> listPoints(POINT_LIST *list)
{
    std::vector<FLOAT_POINT> out;
    LL_Member member;
    Boolean found;
    list->viewFirst(&member, &found);
    while (found) {
        out.push_back(*static_cast<FLOAT_POINT *>(member));
        list->viewNext(&member, &found);
    }
    return out;
}

TEST_F(BezierCurves, PointsAndTangents)
{
    FLOAT_POINT p0(1, 2), p1(3, 7), p2(8, 9), p3(12, -4);
    BEZIER_CURVE c = curve(p0, p1, p2, p3);
    FLOAT_POINT out;
    // A non-zero tag is planted to show that evaluation resets it to 0 and does not just fill in x
    // and y.
    out.tag = 9;
    c.viewPointOnCur(0.0f, out);
    EXPECT_EQ(out, p0);
    EXPECT_EQ(out.tag, 0);
    c.viewPointOnCur(1.0f, out);
    EXPECT_EQ(out, p3);
    c.viewPointOnCur(0.5f, out);
    // At t = 0.5 the four weights are 1/8, 3/8, 3/8 and 1/8, so x is (1 + 9 + 24 + 12) / 8 = 5.75.
    expectNear(out, (p0 + p1 * 3 + p2 * 3 + p3) * 0.125f, 1e-5f, "midpoint");
    float poly[2];
    c._viewPolyPointAt(0.3f, poly);
    c.viewPointOnCur(0.3f, out);
    expectNear(FLOAT_POINT(poly[0], poly[1]), out, 1e-4f, "power basis agrees");

    struct Case {
        const char *name;
        FLOAT_POINT p[4];
        float t;
        FLOAT_POINT tangent;
    };
    // A usable handle gives three times its offset: 3 * (1, 2) = (3, 6). When that handle has
    // collapsed, the expected value is six times the offset between the end and the other handle,
    // 6 * (4, 2) = (24, 12). When both have collapsed it is the plain chord P3 - P0. The 0.0005
    // row shows that a nearly collapsed handle counts as collapsed.
    const Case cases[] = {
        {"general start", {{0, 0}, {1, 2}, {4, 2}, {5, 0}}, 0.0f, {3, 6}},
        {"general end", {{0, 0}, {1, 2}, {4, 2}, {5, 0}}, 1.0f, {3, -6}},
        {"first handle collapsed", {{0, 0}, {0.0005f, 0}, {4, 2}, {5, 0}}, 0.0f, {24, 12}},
        {"second handle collapsed", {{0, 0}, {1, 2}, {5, 0}, {5, 0}}, 1.0f, {24, -12}},
        {"both collapsed at start", {{0, 0}, {0, 0}, {5, 1}, {5, 1}}, 0.0f, {5, 1}},
        {"both collapsed at end", {{0, 0}, {0, 0}, {5, 1}, {5, 1}}, 1.0f, {5, 1}},
    };
    for (const Case &k : cases) {
        BEZIER_CURVE b(k.p, BEZIER_FROM_CUBIC);
        float t[2];
        b.viewTangentAt(k.t, t);
        EXPECT_NEAR(t[0], k.tangent.x, 1e-3f) << k.name;
        EXPECT_NEAR(t[1], k.tangent.y, 1e-3f) << k.name;
    }
}

TEST_F(BezierCurves, SubCurvesAgreeWithTheCurve)
{
    CONTROL_PT cps[4] = {{0, 0}, {10, 30}, {40, 30}, {50, 0}};
    BEZIER_CURVE whole(0.0f, 1.0f, cps, BEZIER_COPY);
    struct Case {
        int16_t flag;
        float s, e;  // the part of the whole curve the new one covers
    };
    const Case cases[] = {{BEZIER_MIDDLE_PART, 0.2f, 0.7f}, {BEZIER_RIGHT_PART, 0.4f, 1.0f},
                          {BEZIER_LEFT_PART, 0.0f, 0.35f}, {BEZIER_COPY, 0.0f, 1.0f}};
    for (const Case &c : cases) {
        BEZIER_CURVE part(c.s, c.e, cps, c.flag);
        ASSERT_FALSE(errorPending());
        // A part gets a parameter range of its own from 0 to 1, whatever range it was cut from.
        EXPECT_EQ(part.viewStartPara(), 0.0f);
        EXPECT_EQ(part.viewEndPara(), 1.0f);
        for (float u : {0.0f, 0.25f, 0.5f, 1.0f}) {
            FLOAT_POINT a, b;
            part.viewPointOnCur(u, a);
            // Maps the part's parameter back to the whole curve: for the middle part, u = 0.5
            // gives 0.2 + 0.5 * 0.5 = 0.45.
            whole.viewPointOnCur(c.s + u * (c.e - c.s), b);
            expectNear(a, b, 1e-3f, "sub-curve");
        }
    }
    FLOAT_POINT left[4], right[4];
    // After a split at 0.3, the middle of the left piece is 0.15 on the whole curve, and the
    // middle of the right piece is 0.3 + 0.35 = 0.65.
    whole._viewTwoSubSegments(0.3f, left, right);
    BEZIER_CURVE l(left, BEZIER_FROM_CUBIC), r(right, BEZIER_FROM_CUBIC);
    FLOAT_POINT a, b;
    l.viewPointOnCur(0.5f, a);
    whole.viewPointOnCur(0.15f, b);
    expectNear(a, b, 1e-3f, "left split");
    r.viewPointOnCur(0.5f, a);
    whole.viewPointOnCur(0.65f, b);
    expectNear(a, b, 1e-3f, "right split");

    // A constructor has no return value, so an unknown flag is reported through the error slot and
    // the curve is left without control points. This comes last because the error stays pending.
    BEZIER_CURVE bad(0.0f, 1.0f, cps, 7);
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    EXPECT_FALSE(bad.hasControlPts());
}

TEST_F(BezierCurves, QuadraticIsRaised)
{
    FLOAT_POINT q[3] = {{0, 0}, {3, 3}, {6, 0}};
    BEZIER_CURVE c(q, BEZIER_FROM_QUADRATIC);
    FLOAT_POINT p[4];
    c.viewControlPts(p);
    // Raising the degree keeps the ends and puts each handle two thirds of the way from its end to
    // the middle point: 2/3 * (3, 3) = (2, 2), and (6, 0) + 2/3 * (-3, 3) = (4, 2).
    const FLOAT_POINT expected[4] = {{0, 0}, {2, 2}, {4, 2}, {6, 0}};
    for (int i = 0; i < 4; ++i)
        expectNear(p[i], expected[i], 1e-5f, "raised");
    BEZIER_CURVE bad(q, 2);
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
}

TEST_F(BezierCurves, TrimReverseAndScale)
{
    // Values such as 0.1f and 50.7f have no exact binary form, so an end point that was recomputed
    // instead of kept is likely to fail the exact comparison.
    const FLOAT_POINT p[4] = {{0.1f, 0.3f}, {10, 30}, {40, 30}, {50.7f, 0.9f}};
    struct Case {
        float t1, t2;
        float s, e;  // the part kept
        int exact;   // index of the control point left bit-identical
    };
    // Trimming takes effect when one parameter sits at an end of the curve. With both inside, as
    // in 0.2 to 0.7, the whole curve is expected to stay as it was, hence the kept part 0 to 1 and
    // the index -1.
    const Case cases[] = {{0.3f, 1.0f, 0.3f, 1.0f, 3}, {0.0f, 0.6f, 0.0f, 0.6f, 0}, {0.2f, 0.7f, 0.0f, 1.0f, -1}};
    for (const Case &c : cases) {
        BEZIER_CURVE whole = curve(p[0], p[1], p[2], p[3]);
        BEZIER_CURVE trimmed = curve(p[0], p[1], p[2], p[3]);
        trimmed.TrimBasedOnSegment(c.t1, c.t2);
        FLOAT_POINT now[4];
        trimmed.viewControlPts(now);
        if (c.exact >= 0)
            EXPECT_EQ(now[c.exact], p[c.exact]);
        else
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(now[i], p[i]);
        FLOAT_POINT a, b;
        trimmed.viewPointOnCur(0.5f, a);
        whole.viewPointOnCur(c.s + 0.5f * (c.e - c.s), b);
        expectNear(a, b, 1e-3f, "trimmed");
    }

    BEZIER_CURVE c = curve(p[0], p[1], p[2], p[3]);
    std::vector<FLOAT_POINT> before = listPoints(c.viewDiscretePts());
    c.reverse();
    // A list was already requested before the reverse, so this also shows that the old direction
    // is not handed out again.
    std::vector<FLOAT_POINT> reversed = listPoints(c.viewDiscretePts());
    ASSERT_EQ(reversed.size(), before.size());
    EXPECT_EQ(reversed.front(), before.back());
    c.reverse();
    EXPECT_EQ(listPoints(c.viewDiscretePts()), before);
    FLOAT_POINT now[4];
    c.viewControlPts(now);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(now[i], p[i]);

    c.scaleControlPts(2.0f, nullptr);
    c.viewControlPts(now);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(now[i], p[i] * 2.0f);
    FLOAT_POINT new_end(7.25f, -3.5f);
    // The given end point replaces the scaled P3 exactly. Scaling alone would have brought x back
    // to 50.7, not 7.25.
    c.scaleControlPts(0.5f, &new_end);
    c.viewControlPts(now);
    EXPECT_EQ(now[3], new_end);
}

TEST_F(BezierCurves, ControlBoxAndComparisons)
{
    BEZIER_CURVE c = curve({5e6f, 3e6f}, {6e6f, 2e6f}, {7e6f, 4e6f}, {8e6f, 3.5e6f});
    float box[4];
    // The order is least x, least y, greatest x, greatest y. Both y limits come from the handles,
    // so the box bounds the control points and may be larger than the curve itself.
    c.viewControlBox(box);
    EXPECT_EQ(box[0], 5e6f);  // far from the origin too
    EXPECT_EQ(box[1], 2e6f);
    EXPECT_EQ(box[2], 8e6f);
    EXPECT_EQ(box[3], 4e6f);

    BEZIER_CURVE d = curve({0, 0}, {0.0009f, 0.0009f}, {5, 5}, {5, 5.002f});
    Boolean degenerate = FALSE;
    // TRUE asks about the handle at the start, FALSE about the one at the end. An offset of 0.0009
    // in both coordinates counts as degenerate, one of 0.002 does not.
    d.isHandleDegenerate(TRUE, &degenerate);
    EXPECT_TRUE(degenerate);
    d.isHandleDegenerate(FALSE, &degenerate);
    EXPECT_FALSE(degenerate);
    BEZIER_CURVE e = curve({0, 0}, {0, 0.001f}, {5, 5}, {5, 5.002f});
    // The first handles differ by 0.0009 in x and 0.0001 in y, so the comparison has to allow a
    // small tolerance.
    EXPECT_TRUE(d.isSameControlPts(e));
    BEZIER_CURVE copy(d);
    EXPECT_TRUE(copy.isSameControlPts(d));
}

TEST_F(BezierCurves, DiscretePoints)
{
    // Handles at the thirds of the chord: the first level is flat.
    BEZIER_CURVE straight = curve({0, 0}, {3, 3}, {6, 6}, {9, 9});
    EXPECT_EQ(straight.viewNumDiscretePts(), 5);

    // A bent curve: every chord within the tolerance of the curve between.
    BEZIER_CURVE bent = curve({0, 0}, {0, 100}, {100, 100}, {100, 0});
    std::vector<FLOAT_POINT> chain = listPoints(bent.viewDiscretePts());
    ASSERT_GE(chain.size(), 9u);
    // A power of two shares no bits with the number below it: 9 points make 8 chords, and 8 & 7 is
    // 0.
    EXPECT_EQ((chain.size() - 1) & (chain.size() - 2), 0u);  // 4 x 2^k chords
    EXPECT_EQ(chain.front(), FLOAT_POINT(0, 0));
    EXPECT_EQ(chain.back(), FLOAT_POINT(100, 0));

    // A copy carries its own list.
    BEZIER_CURVE copy(bent);
    EXPECT_EQ(listPoints(copy.viewDiscretePts()), chain);

    // Huge curves stop refining at the cap; non-finite ones are refused.
    BEZIER_CURVE huge = curve({0, 0}, {0, 3e37f}, {3e37f, 3e37f}, {3e37f, 0});
    // The cap allows eleven doublings of the first four chords, 4 * 2048 = 8192, and one more
    // point closes the chain. Squares of such coordinates overflow a float, so the refinement must
    // still end when its measure is no longer finite.
    EXPECT_EQ(huge.viewNumDiscretePts(), 4 * 2048 + 1);
    for (float bad : {NAN, INFINITY}) {
        resetErrorState();
        BEZIER_CURVE broken = curve({0, 0}, {bad, 1}, {2, 2}, {3, 0});
        EXPECT_EQ(broken.viewDiscretePts(), nullptr);
        EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
        // With the slot cleared first, the count of 0 comes from the curve and not from an error
        // still pending.
        resetErrorState();
        EXPECT_EQ(broken.viewNumDiscretePts(), 0);
    }
}

TEST_F(BezierCurves, FlatteningChoosesByFlatness)
{
    struct Case {
        const char *name;
        FLOAT_POINT p[4];
        float factor;
        // Left empty where the exact split is not fixed; the loop then only asks for more than
        // three pieces.
        std::vector<uint8_t> marks;  // one per piece
    };
    // Flatness is judged on the scaled curve and not by proportion alone: 0.5 off a 20 chord stays
    // one plain line, but at factor 10 it is 5 off 200 and becomes two pieces. The short chord
    // stays plain although its handles are far off in proportion. A mark of 1 does not imply
    // several pieces, as the 10 chord row shows.
    const Case cases[] = {
        {"handles on the chord", {{0, 0}, {30, 0}, {60, 0}, {100, 0}}, 1.0f, {0}},
        {"short chord", {{0, 0}, {0.5f, 0.9f}, {1, 0.9f}, {1.5f, 0}}, 1.0f, {0}},
        {"handles 2 off a 100 chord", {{0, 0}, {30, 2}, {60, 2}, {100, 0}}, 1.0f, {0}},
        {"handles 2.5 off a 100 chord", {{0, 0}, {30, 2.5f}, {60, 2.5f}, {100, 0}}, 1.0f, {1, 1}},
        {"handles 0.8 off a 10 chord", {{0, 0}, {3, 0.8f}, {6, 0.8f}, {10, 0}}, 1.0f, {1}},
        {"three pieces", {{0, 0}, {6, 3.5f}, {12, 3.5f}, {20, 0}}, 1.0f, {1, 1, 1}},
        {"two pieces scaled", {{0, 0}, {6, 0.5f}, {12, 0.5f}, {20, 0}}, 10.0f, {1, 1}},
        {"one piece unscaled", {{0, 0}, {6, 0.5f}, {12, 0.5f}, {20, 0}}, 1.0f, {0}},
        {"split", {{0, 0}, {3, 8}, {6, 8}, {10, 0}}, 1.0f, {}},
    };
    for (const Case &c : cases) {
        BEZIER_CURVE b(c.p, BEZIER_FROM_CUBIC);
        RECORDING_SINK sink;
        b.generatePolyStr(sink, c.factor);
        ASSERT_FALSE(errorPending()) << c.name;
        if (!c.marks.empty()) {
            ASSERT_EQ(sink.pieces.size(), c.marks.size()) << c.name;
            for (size_t i = 0; i < c.marks.size(); ++i)
                EXPECT_EQ(sink.pieces[i].curveMark, c.marks[i]) << c.name;
        } else {
            EXPECT_GT(sink.pieces.size(), 3u) << c.name;
        }
        // The pieces run from P0 to P3 without a gap, in unscaled points.
        EXPECT_EQ(sink.pieces.front().start, c.p[0]) << c.name;
        EXPECT_EQ(sink.pieces.back().end, c.p[3]) << c.name;
        for (size_t i = 1; i < sink.pieces.size(); ++i)
            EXPECT_EQ(sink.pieces[i].start, sink.pieces[i - 1].end) << c.name;
    }
    // Two pieces meet at the handles' midpoint.
    BEZIER_CURVE two = curve({0, 0}, {30, 2.5f}, {60, 2.5f}, {100, 0});
    RECORDING_SINK sink;
    two.generatePolyStr(sink, 1.0f);
    // This joint is not on the curve, whose own middle is (46.25, 1.875).
    EXPECT_EQ(sink.pieces[0].end, FLOAT_POINT(45, 2.5f));

    // A closed curve with long handles is measured by them and split.
    BEZIER_CURVE closed = curve({0, 0}, {50, 80}, {-50, 80}, {0, 0});
    RECORDING_SINK loop;
    closed.generatePolyStr(loop, 1.0f);
    EXPECT_GT(loop.pieces.size(), 3u);
    EXPECT_EQ(loop.pieces.back().end, FLOAT_POINT(0, 0));

    // A curve far beyond any display ends in a bounded number of pieces.
    RECORDING_SINK huge;
    curve({0, 0}, {0, 1e30f}, {1e30f, 1e30f}, {1e30f, 0}).generatePolyStr(huge, 1.0f);
    EXPECT_FALSE(errorPending());
    // The bound is 3 * 65536 = 196608 pieces, a ceiling on the work and not an expected count.
    EXPECT_LE(huge.pieces.size(), 3u << 16);
    EXPECT_EQ(huge.pieces.back().end, FLOAT_POINT(1e30f, 0));

    for (float bad : {NAN, INFINITY}) {
        resetErrorState();
        RECORDING_SINK none;
        curve({0, 0}, {bad, 1}, {2, 2}, {3, 0}).generatePolyStr(none, 1.0f);
        EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
        // The refusal comes before the first piece, so the sink does not receive part of an
        // outline.
        EXPECT_TRUE(none.pieces.empty());
        // Without this reset the next check would pass on the error left by the bad control point,
        // and the factor would go untested.
        resetErrorState();
        curve({0, 0}, {1, 1}, {2, 2}, {3, 0}).generatePolyStr(none, bad);
        EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    }
}

using Points = std::vector<LONG_POINT>;

// Collects a whole path through an array of the given capacity. The curve remembers its place
// between calls, so each round continues where the last one filled up. calls must not be null; it
// is restarted from 0 and returns the number of rounds.
Points drainCurve(BEZIER_CURVE &c, int32_t capacity, float factor, bool rubber_band, int *calls)
{
    POINT_ARRAY array(capacity, POINT_ARRAY::newArgs());
    Points out;
    Boolean complete = FALSE;
    *calls = 0;
    // The limit turns a path that never completes into a failed comparison instead of a hang.
    while (!complete && *calls < 1000) {
        // Emptied each round, since the loop below copies out everything the array holds and would
        // otherwise repeat earlier points.
        array.empty();
        if (rubber_band)
            c.loadRubberBand(&array, &complete, factor, BBOX());
        else
            c.loadPointPath(&array, &complete, factor, BBOX());
        ++*calls;
        for (int32_t i = 0; i < array.viewUsedCount(); ++i)
            out.push_back(array.viewPoint(i));
    }
    return out;
}

TEST_F(BezierCurves, PointPathsAndRubberBands)
{
    BEZIER_CURVE c = curve({0, 0}, {0, 100}, {100, 100}, {100, 0});
    RECORDING_SINK sink;
    c.generatePolyStr(sink, 2.0f);
    size_t starts = sink.pieces.size();
    ASSERT_GT(starts, 3u);

    int calls = 0;
    Points one_shot = drainCurve(c, 1000, 2.0f, false, &calls);
    // Each piece contributes its start point, and P3 closes the path.
    ASSERT_EQ(one_shot.size(), starts + 1);
    EXPECT_EQ(one_shot.front(), LONG_POINT(0, 0));
    // Path points are scaled, unlike the pieces given to the sink: x = 100 at factor 2 becomes
    // 200.
    EXPECT_EQ(one_shot.back(), LONG_POINT(200, 0));
    EXPECT_EQ(calls, 1);

    // Room for exactly the start points: P3 comes with the next call.
    Points exact = drainCurve(c, int32_t(starts), 2.0f, false, &calls);
    EXPECT_EQ(exact, one_shot);
    EXPECT_EQ(calls, 2);
    Points roomy = drainCurve(c, int32_t(starts + 1), 2.0f, false, &calls);
    EXPECT_EQ(roomy, one_shot);
    EXPECT_EQ(calls, 1);
    // With capacity 1 the path is interrupted after every point, so these runs cover resuming at
    // each position.
    for (int32_t capacity : {1, 2, 3, 5}) {
        EXPECT_EQ(drainCurve(c, capacity, 2.0f, false, &calls), one_shot) << capacity;
    }

    // The rubber band leaves P3 out and keeps its polyline per factor.
    Points band = drainCurve(c, 1000, 2.0f, true, &calls);
    EXPECT_EQ(band, Points(one_shot.begin(), one_shot.end() - 1));
    const std::vector<BEZIER_CURVE::PIECE> *cached = c.viewPolyLoop();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(c.viewPolyScale(), 2.0f);
    drainCurve(c, 1000, 2.0f, true, &calls);
    // The same pointer after a second run at the same factor shows that the polyline was reused.
    // The pointer is not compared again once the factor changes, because the polyline may then be
    // a different one.
    EXPECT_EQ(c.viewPolyLoop(), cached);
    EXPECT_EQ(drainCurve(c, 3, 2.0f, true, &calls), band);
    Points small = drainCurve(c, 1000, 0.5f, true, &calls);
    EXPECT_EQ(c.viewPolyScale(), 0.5f);
    EXPECT_LE(small.size(), band.size());
    c.dropPolyLoop();
    EXPECT_EQ(c.viewPolyLoop(), nullptr);
    // A scale of 0 goes with holding no polyline.
    EXPECT_EQ(c.viewPolyScale(), 0.0f);

    // Two curves' passes interleaved keep apart.
    BEZIER_CURVE d = curve({0, 0}, {0, 50}, {50, 50}, {50, 0});
    Points d_one_shot = drainCurve(d, 1000, 1.0f, false, &calls);
    // Two points per call force several rounds for each curve, so the two passes really do
    // overlap.
    POINT_ARRAY a(2, POINT_ARRAY::newArgs()), b(2, POINT_ARRAY::newArgs());
    Points from_c, from_d;
    Boolean done_c = FALSE, done_d = FALSE;
    while (!done_c || !done_d) {
        // A finished curve must not be called again: its next call would start the path over and
        // append it a second time.
        if (!done_c) {
            a.empty();
            c.loadPointPath(&a, &done_c, 2.0f, BBOX());
            for (int32_t i = 0; i < a.viewUsedCount(); ++i)
                from_c.push_back(a.viewPoint(i));
        }
        if (!done_d) {
            b.empty();
            d.loadPointPath(&b, &done_d, 1.0f, BBOX());
            for (int32_t i = 0; i < b.viewUsedCount(); ++i)
                from_d.push_back(b.viewPoint(i));
        }
    }
    EXPECT_EQ(from_c, one_shot);
    EXPECT_EQ(from_d, d_one_shot);

    // A curve that cannot be flattened reports and hands out nothing.
    BEZIER_CURVE broken = curve({0, 0}, {NAN, 1}, {2, 2}, {3, 0});
    POINT_ARRAY array(10, POINT_ARRAY::newArgs());
    Boolean done = FALSE;
    // Called directly and not through drainCurve, whose loop would keep calling for as long as
    // completion was not reported.
    broken.loadPointPath(&array, &done, 1.0f, BBOX());
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    EXPECT_EQ(array.viewUsedCount(), 0);
}

} // namespace
