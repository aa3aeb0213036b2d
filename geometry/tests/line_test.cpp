/*
 * Checks straight lines, curves through four knots and the polynomial roots behind crossings,
 * mostly from tables of small cases worked out by hand. Paths are loaded in pieces into a bounded
 * array, so most path tests go through one helper that empties the array, calls the load again and
 * gathers the points until the load reports completion. Clipped and resumed paths are compared
 * with a whole path loaded by a second line object, since each object keeps the state of its own
 * walk. Random cases come from seeded generators and can be replayed; cases near the integer
 * limits bound the number of calls instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/model_test_support.h"
#include "geometry/curline.h"
#include "geometry/point_array.h"
#include "geometry/poly_roots.h"
#include "geometry/strline.h"

namespace {

// The error slots are global, so they are cleared on both sides of a test: an error left by one
// test would otherwise show up in the errorPending checks of another, and end drain early.
class Lines : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

using Points = std::vector<LONG_POINT>;

LONG_POINT numbered(int32_t x, int32_t y, int16_t tag)
{
    LONG_POINT p(x, y);
    p.tag = tag;
    return p;
}

// Runs a resumable load into an array of the given capacity, emptying it
// between calls as a caller does, and returns every point and the number
// of calls.
Points drain(int32_t capacity, const std::function<void(POINT_ARRAY *, Boolean *)> &load, int *calls = nullptr)
{
    // The number of calls needed depends on this capacity: 5 points through an array of 2 take
    // three calls.
    POINT_ARRAY array(capacity, POINT_ARRAY::newArgs());
    Points out;
    Boolean complete = FALSE;
    int n = 0;
    // The limit of 10000 calls ends the loop when a load never reports completion, so that such a
    // fault shows as a failed comparison and not as a hanging test.
    while (!complete && n < 10000) {
        array.empty();
        load(&array, &complete);
        ++n;
        for (int32_t i = 0; i < array.viewUsedCount(); ++i)
            out.push_back(array.viewPoint(i));
        // The error is looked at only after the points are copied, so what the failing call had
        // loaded is still in the result.
        if (errorPending())
            break;
    }
    if (calls != nullptr)
        *calls = n;
    return out;
}

// Wide enough to hold whole the random lines of the pixel clip test, whose coordinates stay within
// 400 of the origin, so it can serve there as the unclipped reference.
const BBOX WIDE(-1000, -1000, 1000, 1000);

// ---------------------------------------------------------------------------
// STRLINE

TEST_F(Lines, SetClassifiesLevelAndVertical)
{
    struct Case {
        FLOAT_POINT start, end;
        float slope, intercept;
    };
    const float inf = INFINITY;
    // Level lines take the start's y as intercept, and upright ones report infinity for both
    // values. In the last case the slope is 4 / -2 = -2, and the intercept is 0 - (-2)(2) = 4.
    const Case cases[] = {
        {{0, 5}, {10, 5.009f}, 0, 5},        // |dy| < 0.01: level
        {{3, 5}, {3.005f, 5.005f}, 0, 5},    // short both ways: level first
        {{3, 0}, {3.005f, 9}, inf, inf},     // |dx| < 0.01: vertical
        {{0, 1}, {4, 3}, 0.5f, 1},
        {{2, 0}, {0, 4}, -2, 4},
    };
    for (const Case &c : cases) {
        STRLINE line;
        line.set(c.start, c.end);
        EXPECT_EQ(line.viewSlope(), c.slope);
        EXPECT_EQ(line.viewIntercept(), c.intercept);
    }
    STRLINE line;
    LONG_POINT a(1, 2), b(5, 10);
    a.tag = 3;
    line.set(a, b);
    EXPECT_EQ(line.viewStart().tag, 3);
    EXPECT_EQ(line.lineType(), LINE_KIND_STRLINE);
    // A straight line has no neighbouring knots to report. The preset 42 and TRUE show that the
    // flag is cleared while the value is left alone, so a caller must test the flag first.
    float untouched = 42.0f;
    Boolean available = TRUE;
    line.viewPrevY(untouched, available);
    EXPECT_FALSE(available);
    line.viewNextY(untouched, available);
    EXPECT_FALSE(available);
    EXPECT_EQ(untouched, 42.0f);
    BBOX box;
    line.viewBBox(box);
    // BBOX takes top, left, right, bottom, so the points (1, 2) and (5, 10) give 2, 1, 5, 10.
    EXPECT_EQ(box, BBOX(2, 1, 5, 10));
    EXPECT_EQ(line.viewDeltaY(), 8);
}

TEST_F(Lines, StraightCrossings)
{
    STRLINE line;
    line.set(FLOAT_POINT(0, 0), FLOAT_POINT(10, 20));
    struct Case {
        float y;
        int32_t count;
        float x;
    };
    // Both ends belong to the line, but there is no tolerance beyond them: 0.001 outside already
    // gives no crossing. At y = 10 the slope of 2 gives x = 5.
    const Case cases[] = {{0, 1, 0}, {20, 1, 10}, {10, 1, 5}, {-0.001f, 0, 0}, {20.001f, 0, 0}};
    for (const Case &c : cases) {
        X_INTERSECT x[3];
        // Starting from -1 shows that a count of 0 was written by the call and not left over.
        int32_t count = -1;
        line.calXIntersect(c.y, x, &count, FALSE);
        EXPECT_EQ(count, c.count) << c.y;
        if (count == 1) {
            EXPECT_FLOAT_EQ(x[0].x, c.x) << c.y;
        }
    }
    STRLINE level;
    level.set(FLOAT_POINT(3, 7), FLOAT_POINT(9, 7));
    X_INTERSECT x[3];
    int32_t count = 0;
    // A level line lies on the whole row, yet it answers with a single crossing, at its start.
    level.calXIntersect(7, x, &count, FALSE);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x[0].x, 3.0f);

    int32_t y = -99;
    STRLINE narrow;
    // The ends are 0.7 apart in x, far more than the 0.01 below which set treats a line as
    // vertical. Still, both have the whole part 10, and calYIntersect reports a vertical line and
    // leaves y as it was.
    narrow.set(FLOAT_POINT(10.2f, 0), FLOAT_POINT(10.9f, 5));
    narrow.calYIntersect(10, &y);
    EXPECT_EQ(errorCode[0], ERR_VERTICAL_LINE);
    EXPECT_STREQ(errorMessage[0], "Vertical Line.");
    EXPECT_EQ(y, -99);
    resetErrorState();
    STRLINE slant;
    slant.set(FLOAT_POINT(0, 0), FLOAT_POINT(4, 2));
    slant.calYIntersect(3, &y);
    // At x = 3 the slope of 0.5 gives 1.5, which comes back as the whole number 2.
    EXPECT_EQ(y, 2);
}

TEST_F(Lines, ClipStatus)
{
    const BBOX box(0, 0, 10, 10);
    struct Case {
        FLOAT_POINT a, b;
        int16_t status;
    };
    // STRLINE_OUTSIDE needs both ends beyond the same side. The line from (-3, 8) to (8, 19) is at
    // y = 11 when x = 0 and so misses the box, but one end is only to the left and the other only
    // below, so it counts as partly inside. A caller must read STRLINE_PARTLY as "may cross".
    const Case cases[] = {
        {{1, 1}, {9, 9}, STRLINE_INSIDE},
        {{1, 1}, {20, 9}, STRLINE_PARTLY},
        {{-5, -100}, {-1, 300}, STRLINE_OUTSIDE},  // both left, however long
        {{-5, 5}, {20, 5}, STRLINE_PARTLY},        // crosses
        {{-3, 8}, {8, 19}, STRLINE_PARTLY},        // passes the corner outside
        {{0, 10}, {10, 0}, STRLINE_INSIDE},        // edges are inside
    };
    for (const Case &c : cases) {
        STRLINE line;
        line.set(c.a, c.b);
        int16_t status = 0;
        line._calClipStatus(box, &status);
        EXPECT_EQ(status, c.status) << c.a.x << "," << c.a.y;
    }
}

TEST_F(Lines, PixelPaths)
{
    struct Case {
        FLOAT_POINT a, b;
        Points pixels;
    };
    // The start pixel is left out and the end pixel is included, so joined segments do not repeat
    // their joint. One pixel is made per step along the longer axis, and a half goes up: from (0,
    // 0) to (4, 1), y runs 0.25, 0.5, 0.75, 1 and gives 0, 1, 1, 1. Ends are first cut to whole
    // numbers: 5.5 to 0.5 walks from 5 to 0, and a line within one pixel yields nothing.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {{1, 1}, {2, 2}}},
        {{0, 0}, {4, 1}, {{1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {{0, 0}, {1, 3}, {{0, 1}, {1, 2}, {1, 3}}},
        {{0, 0}, {-3, -1}, {{-1, 0}, {-2, -1}, {-3, -1}}},
        {{0.2f, 0.3f}, {0.9f, 0.8f}, {}},
        {{5.5f, 1}, {0.5f, 1}, {{4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}}},
    };
    for (const Case &c : cases) {
        STRLINE line;
        Points got = drain(100, [&](POINT_ARRAY *a, Boolean *done) { line.loadPixelPath(c.a, c.b, WIDE, a, done); });
        EXPECT_EQ(got, c.pixels) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
    }
    // Clipped: pixels outside are skipped while stepping goes on.
    STRLINE line;
    // The box covers row 0 from column 2 to column 4, so of the pixels 1 to 6 only 2, 3 and 4
    // remain.
    Points got = drain(100, [&](POINT_ARRAY *a, Boolean *done) {
        line.loadPixelPath(FLOAT_POINT(0, 0), FLOAT_POINT(6, 0), BBOX(0, 2, 4, 0), a, done);
    });
    EXPECT_EQ(got, (Points{{2, 0}, {3, 0}, {4, 0}}));
    got = drain(100, [&](POINT_ARRAY *a, Boolean *done) {
        line.loadPixelPath(FLOAT_POINT(20, 20), FLOAT_POINT(30, 40), BBOX(0, 0, 10, 10), a, done);
    });
    EXPECT_TRUE(got.empty());
}

// A random line of the clip tests (every fourth level, every fourth nearly
// upright) and a random box near the origin; each draw in its own
// statement, so that every compiler draws the same case.
struct CLIP_CASE {
    FLOAT_POINT a, b;
    BBOX clip;
};

CLIP_CASE randomClipCase(std::mt19937 &random, int trial, int32_t reach, int32_t largest_side)
{
    std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f);
    std::uniform_int_distribution<int32_t> corner(-reach, reach), side(0, largest_side);
    CLIP_CASE c;
    c.a.x = coordinate(random);
    c.a.y = coordinate(random);
    c.b.x = coordinate(random);
    c.b.y = coordinate(random);
    // The overrides follow all four draws, so the kind of trial does not change how many
    // coordinates are drawn. The nearly upright lines are 0, 1 or 2 wide: trial 1 gives 1, trial 5
    // gives 2, trial 9 gives 0.
    if (trial % 4 == 0)
        c.b.y = c.a.y;  // level
    else if (trial % 4 == 1)
        c.b.x = c.a.x + float(trial % 3);  // nearly upright
    c.clip.top = corner(random);
    c.clip.left = corner(random);
    // Sides are drawn from 0 up, so left never passes right and top never passes bottom. With side
    // 0 the box is still one pixel wide, as edges count as inside.
    c.clip.right = c.clip.left + side(random);
    c.clip.bottom = c.clip.top + side(random);
    return c;
}

// A clipped pixel path is the whole path with the pixels outside the box
// left out, however far the line runs outside it (the walk jumps to where
// it can meet the box).
TEST_F(Lines, ClippedPixelPathsAreTheWholePathWithinTheBox)
{
    // A fixed seed; LW_LINE_CLIP_SEED replays another.
    const uint32_t seed = uint32_t(modelEnvNumber("LW_LINE_CLIP_SEED", 20261213));
    // One generator serves all trials, so a failing trial is reached again only by running those
    // before it with the same seed.
    std::mt19937 random(seed);
    for (int trial = 0; trial < 3000; ++trial) {
        const CLIP_CASE drawn = randomClipCase(random, trial, 120, 60);
        const FLOAT_POINT a = drawn.a, b = drawn.b;
        const BBOX clip = drawn.clip;
        STRLINE whole, clipped;
        Points expected;
        // With coordinates within 400 of the origin a line has at most about 800 pixels, so 4096
        // places hold the whole path in one call.
        for (const LONG_POINT &p : drain(4096, [&](POINT_ARRAY *array, Boolean *done) {
                 whole.loadPixelPath(a, b, WIDE, array, done);
             }))
            if (isInsideBox(clip, p.x, p.y))
                expected.push_back(p);
        // An array of 7 makes longer clipped paths stop and resume inside the box, so the jump to
        // the box and the resuming are tested together.
        const Points got = drain(7, [&](POINT_ARRAY *array, Boolean *done) {
            clipped.loadPixelPath(a, b, clip, array, done);
        });
        ASSERT_EQ(got, expected) << "seed " << seed << " trial " << trial << ": " << a.x << "," << a.y << " to "
                                 << b.x << "," << b.y << " in " << clip.left << "," << clip.top << " - "
                                 << clip.right << "," << clip.bottom;
    }
}

// Lines across the whole coordinate range load the pixels of a small box
// at once: each pixel in the box, each a neighbour of the one before.
TEST_F(Lines, HugeLinesCostTheirPixelsInTheBox)
{
    struct Case {
        FLOAT_POINT a, b;
        BBOX clip;
    };
    // Just under the largest 32-bit integer, 2147483647. The distance between two such ends,
    // 4.0e9, no longer fits in 32 bits, so the stepping cannot rely on a 32-bit difference.
    const float huge = 2.0e9f;
    const Case cases[] = {
        {{-huge, -huge / 2}, {huge, huge / 2 + 7}, BBOX(-40, -60, 60, 40)},
        {{huge, 3}, {-huge, -2}, BBOX(-5, -50, 50, 5)},
        {{-1.0e9f, huge}, {1.0e9f + 3, -huge}, BBOX(-70, -30, 30, 70)},
        {{-huge, -huge}, {huge, huge}, BBOX(1000, 1000, 1100, 1100)},
        {{-huge, 5}, {huge, 5}, BBOX(10, 10, 20, 20)},  // level, beside the box
    };
    for (const Case &c : cases) {
        STRLINE line;
        int calls = 0;
        const Points got = drain(64, [&](POINT_ARRAY *array, Boolean *done) {
            line.loadPixelPath(c.a, c.b, c.clip, array, done);
        }, &calls);
        // Twenty calls of 64 points are 1280 points at most, while stepping along the whole line
        // would take billions of steps.
        EXPECT_LT(calls, 20);
        // An upper limit only, since the line beside the box yields no pixels at all. The first
        // box is 120 wide and 80 high, which allows 2 * (120 + 80 + 2) = 404.
        EXPECT_LE(got.size(), size_t(2 * (c.clip.right - c.clip.left + c.clip.bottom - c.clip.top + 2)));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(isInsideBox(c.clip, got[i].x, got[i].y));
            if (i > 0) {
                EXPECT_LE(std::abs(got[i].x - got[i - 1].x), 1);
                EXPECT_LE(std::abs(got[i].y - got[i - 1].y), 1);
            }
        }
    }
}

// Coordinates only: the whole walk numbers the points outside the box too.
std::vector<std::pair<int32_t, int32_t>> placesIn(const Points &points, const BBOX *clip)
{
    // A null clip keeps every point. The order of the walk is kept too, so comparing two results
    // checks the sequence and not just the set of places.
    std::vector<std::pair<int32_t, int32_t>> places;
    for (const LONG_POINT &p : points)
        if (clip == nullptr || isInsideBox(*clip, p.x, p.y))
            places.emplace_back(p.x, p.y);
    return places;
}

std::string boxText(const BBOX &clip)
{
    // The text runs left, top, right, bottom, unlike the constructor, which starts with top:
    // BBOX(-40, -60, 60, 40) prints as "-60,-40 - 60,40".
    return std::to_string(clip.left) + "," + std::to_string(clip.top) + " - " + std::to_string(clip.right) + "," +
           std::to_string(clip.bottom);
}

// A clipped spaced point path, straight or curved, is the whole path with
// the points outside the box left out: the walk starts near the box and
// stops after it, and yields the same points there.
TEST_F(Lines, ClippedPointPathsAreTheWholePathWithinTheBox)
{
    // A fixed seed; LW_POINT_CLIP_SEED replays another.
    const uint32_t seed = uint32_t(modelEnvNumber("LW_POINT_CLIP_SEED", 20261214));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> knot(-900.0f, 900.0f);
    std::uniform_int_distribution<int32_t> spacing(1, 6);
    // Larger than any line or curve drawn here can reach, so the reference paths lose no points to
    // clipping.
    const BBOX all(-5000, -5000, 5000, 5000);
    for (int trial = 0; trial < 3000; ++trial) {
        const CLIP_CASE drawn = randomClipCase(random, trial, 150, 80);
        const FLOAT_POINT a = drawn.a, b = drawn.b;
        const BBOX clip = drawn.clip;
        // Every third trial uses spacing 1 and draws nothing; the others draw a spacing from 1 to
        // 6, where the clipped walk must also land on the same multiples as the whole one.
        const int32_t step = trial % 3 == 0 ? 1 : spacing(random);
        const std::string where = "seed " + std::to_string(seed) + " trial " + std::to_string(trial) + " spacing " +
                                  std::to_string(step) + " in " + boxText(clip);

        STRLINE whole, clipped;
        // Each load advances the number it is given, and the two walks load different counts of
        // points, so they need separate numbers.
        int16_t tag_whole = 0, tag_clipped = 0;
        const Points line_all = drain(4096, [&](POINT_ARRAY *array, Boolean *done) {
            whole.loadPointPath(a, b, all, step, array, done, tag_whole);
        });
        const Points line_clipped = drain(5, [&](POINT_ARRAY *array, Boolean *done) {
            clipped.loadPointPath(a, b, clip, step, array, done, tag_clipped);
        });
        ASSERT_EQ(placesIn(line_clipped, nullptr), placesIn(line_all, &clip))
            << where << ": line " << a.x << "," << a.y << " to " << b.x << "," << b.y;

        // The curve runs from a to b; the two knots drawn here only bend it. They reach further
        // out than the ends, so the curve may swing well off the straight line between them.
        FLOAT_POINT before, after;
        before.x = knot(random);
        before.y = knot(random);
        after.x = knot(random);
        after.y = knot(random);
        CURLINE curve_whole, curve_clipped;
        curve_whole.set(before, a, b, after);
        curve_clipped.set(before, a, b, after);
        tag_whole = tag_clipped = 0;
        const Points curve_all = drain(4096, [&](POINT_ARRAY *array, Boolean *done) {
            curve_whole.loadPointPath(all, step, array, done, tag_whole);
        });
        const Points curve_in = drain(5, [&](POINT_ARRAY *array, Boolean *done) {
            curve_clipped.loadPointPath(clip, step, array, done, tag_clipped);
        });
        ASSERT_EQ(placesIn(curve_in, nullptr), placesIn(curve_all, &clip))
            << where << ": curve " << before.x << "," << before.y << " / " << a.x << "," << a.y << " / " << b.x
            << "," << b.y << " / " << after.x << "," << after.y;
    }
}

// Lines and curves across the whole coordinate range load the points of a
// small box at once (they walked up to 2^31 steps before).
TEST_F(Lines, HugePointPathsCostTheirPointsInTheBox)
{
    struct Case {
        FLOAT_POINT before, a, b, after;
        BBOX clip;
        int32_t spacing;
    };
    const float huge = 2.0e9f;
    const Case cases[] = {
        {{-huge, -huge}, {-huge, -huge / 2}, {huge, huge / 2 + 7}, {huge, huge}, BBOX(-40, -60, 60, 40), 1},
        {{huge, 0}, {huge, 3}, {-huge, -2}, {-huge, 0}, BBOX(-5, -50, 50, 5), 2},
        {{0, huge}, {-1.0e9f, huge}, {1.0e9f + 3, -huge}, {0, -huge}, BBOX(-70, -30, 30, 70), 1},
        {{-huge, 5}, {-huge, 5}, {huge, 5}, {huge, 5}, BBOX(10, 10, 20, 20), 1},  // level, beside the box
        // A curve swinging out and back through the box.
        {{-huge, huge}, {-huge, 0}, {huge, 0}, {-huge, -huge}, BBOX(-100, -100, 100, 100), 1},
    };
    for (const Case &c : cases) {
        STRLINE line;
        CURLINE curve;
        curve.set(c.before, c.a, c.b, c.after);
        int16_t tag = 0;
        // drain overwrites the count each time, so the first check below sees the calls for the
        // line and the second those for the curve.
        int calls = 0;
        const Points straight = drain(64, [&](POINT_ARRAY *array, Boolean *done) {
            line.loadPointPath(c.a, c.b, c.clip, c.spacing, array, done, tag);
        }, &calls);
        EXPECT_LT(calls, 20) << boxText(c.clip);
        const Points curved = drain(64, [&](POINT_ARRAY *array, Boolean *done) {
            curve.loadPointPath(c.clip, c.spacing, array, done, tag);
        }, &calls);
        EXPECT_LT(calls, 40) << boxText(c.clip);
        for (const Points *points : {&straight, &curved})
            for (const LONG_POINT &p : *points)
                EXPECT_TRUE(isInsideBox(c.clip, p.x, p.y)) << p.x << "," << p.y << " in " << boxText(c.clip);
        // Running far beyond the box is no error, even at these coordinates; and since drain stops
        // on an error, a pending one would have cut the lists short.
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(Lines, ResumedPathsEqualOneShotOutput)
{
    struct Case {
        FLOAT_POINT a, b;
        BBOX clip;
        int32_t spacing;
    };
    const Case cases[] = {
        {{0, 0}, {5, 2}, WIDE, 1},
        {{0.5f, 0.5f}, {37.7f, -12.2f}, WIDE, 1},
        {{0, 0}, {100, 37}, WIDE, 7},
        {{-20, 3}, {60, 8}, BBOX(0, 0, 30, 30), 3},
        {{0, 0}, {25, 0}, WIDE, 10},
        {{0, 0}, {3, 4}, WIDE, 10},
    };
    for (const Case &c : cases) {
        for (int32_t capacity : {1, 2, 3}) {
            // Each object loads a pixel path and then a point path, so a finished walk must leave
            // nothing behind that disturbs the next one.
            STRLINE whole, pieces;
            int16_t tag_whole = 5, tag_pieces = 5;
            Points one_shot = drain(1000, [&](POINT_ARRAY *a, Boolean *done) {
                whole.loadPixelPath(c.a, c.b, c.clip, a, done);
            });
            int calls = 0;
            Points resumed = drain(capacity, [&](POINT_ARRAY *a, Boolean *done) {
                pieces.loadPixelPath(c.a, c.b, c.clip, a, done);
            }, &calls);
            EXPECT_EQ(resumed, one_shot) << "pixels, capacity " << capacity;
            // This is the count divided by the capacity, rounded up: 5 pixels through 2 places
            // give (5 + 1) / 2 = 3 calls. When the last point exactly fills the array, the same
            // call must also report completion, with no extra empty call. An empty path still
            // costs one call.
            EXPECT_EQ(calls, std::max(1, (int(one_shot.size()) + capacity - 1) / capacity));

            one_shot = drain(1000, [&](POINT_ARRAY *a, Boolean *done) {
                whole.loadPointPath(c.a, c.b, c.clip, c.spacing, a, done, tag_whole);
            });
            resumed = drain(capacity, [&](POINT_ARRAY *a, Boolean *done) {
                pieces.loadPointPath(c.a, c.b, c.clip, c.spacing, a, done, tag_pieces);
            });
            EXPECT_EQ(resumed, one_shot) << "points, capacity " << capacity;
            // Only loaded points use up numbers. The case that starts at x = -20, left of its box,
            // still gives its first loaded point the number 5.
            EXPECT_EQ(tag_pieces, tag_whole);
            // The numbers run on without a gap.
            for (size_t i = 0; i < resumed.size(); ++i)
                EXPECT_EQ(resumed[i].tag, int16_t(5 + i));
        }
    }
    // A segment of 5 pixels through an array of 2: three calls.
    STRLINE line;
    int calls = 0;
    Points got = drain(2, [&](POINT_ARRAY *a, Boolean *done) {
        line.loadPixelPath(FLOAT_POINT(0, 0), FLOAT_POINT(5, 0), WIDE, a, done);
    }, &calls);
    EXPECT_EQ(got.size(), 5u);
    EXPECT_EQ(calls, 3);
}

TEST_F(Lines, TwoLinesLoadInTurnWithoutDisturbingEachOther)
{
    // The place reached is kept in each line object, not in anything shared, so two walks may
    // alternate freely as long as each has its own line, array and number.
    STRLINE first, second;
    POINT_ARRAY a(2, POINT_ARRAY::newArgs()), b(2, POINT_ARRAY::newArgs());
    Points from_first, from_second;
    Boolean done_a = FALSE, done_b = FALSE;
    int16_t tag_a = 0;
    while (!done_a || !done_b) {
        // With arrays of 2, the 9 points take five calls and the 7 pixels four, so one walk ends
        // first. Its flag must keep it from being called again, as a finished line can be given a
        // new walk.
        if (!done_a) {
            a.empty();
            first.loadPointPath(FLOAT_POINT(0, 0), FLOAT_POINT(9, 0), WIDE, 1, &a, &done_a, tag_a);
            for (int32_t i = 0; i < a.viewUsedCount(); ++i)
                from_first.push_back(a.viewPoint(i));
        }
        if (!done_b) {
            b.empty();
            second.loadPixelPath(FLOAT_POINT(0, 0), FLOAT_POINT(0, -7), WIDE, &b, &done_b);
            for (int32_t i = 0; i < b.viewUsedCount(); ++i)
                from_second.push_back(b.viewPoint(i));
        }
    }
    ASSERT_EQ(from_first.size(), 9u);
    // Nine points numbered from 0 end with 8. Pixel paths take no number, so the last pixel below
    // is compared with a plain point.
    EXPECT_EQ(from_first.back(), numbered(9, 0, 8));
    ASSERT_EQ(from_second.size(), 7u);
    EXPECT_EQ(from_second.back(), LONG_POINT(0, -7));
}

TEST_F(Lines, SpacedPointPaths)
{
    struct Case {
        const char *name;
        FLOAT_POINT a, b;
        int32_t spacing;
        Points expected;
    };
    // Points are set off from the start, which is itself left out. What remains after the last
    // full step decides about the end point: at spacing 10, length 25 leaves 5 and adds the end,
    // length 24 leaves 4 and does not. A line of length 7, shorter than one step, yields just its
    // end.
    const Case cases[] = {
        {"length 25 at 10", {0, 0}, {25, 0}, 10, {numbered(10, 0, 0), numbered(20, 0, 1), numbered(25, 0, 2)}},
        {"length 24 at 10", {0, 0}, {24, 0}, 10, {numbered(10, 0, 0), numbered(20, 0, 1)}},
        {"length 7 at 10", {0, 0}, {7, 0}, 10, {numbered(7, 0, 0)}},
        {"unit spacing", {0, 0}, {0, 3}, 1, {numbered(0, 1, 0), numbered(0, 2, 1), numbered(0, 3, 2)}},
        {"even spacing", {0, 0}, {30, 0}, 10, {numbered(10, 0, 0), numbered(20, 0, 1), numbered(30, 0, 2)}},
    };
    for (const Case &c : cases) {
        STRLINE line;
        int16_t tag = 0;
        Points got = drain(100, [&](POINT_ARRAY *a, Boolean *done) {
            line.loadPointPath(c.a, c.b, WIDE, c.spacing, a, done, tag);
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // After a refusal the re-offered point carries the refused one's number.
    STRLINE line;
    POINT_ARRAY array(1, POINT_ARRAY::newArgs());
    Boolean done = FALSE;
    int16_t tag = 40;
    line.loadPointPath(FLOAT_POINT(0, 0), FLOAT_POINT(25, 0), WIDE, 10, &array, &done, tag);
    EXPECT_FALSE(done);
    EXPECT_EQ(array.viewPoint(0), numbered(10, 0, 40));
    array.empty();
    // The same ends, box and spacing are passed again, and the walk goes on at x = 20 because the
    // single place was taken by x = 10. Had the refused offer used up a number, this point would
    // carry 42 and not 41.
    line.loadPointPath(FLOAT_POINT(0, 0), FLOAT_POINT(25, 0), WIDE, 10, &array, &done, tag);
    EXPECT_EQ(array.viewPoint(0), numbered(20, 0, 41));
}

TEST_F(Lines, StraightIntersectionsAndNearness)
{
    struct Case {
        const char *name;
        FLOAT_POINT a, b;
        LONG_POINT p, q;
        bool found;
        FLOAT_POINT at;
    };
    // Lines that coincide count as meeting, and the answer is the start of this line: (0, 0), or
    // (4, 0) for the upright pair. When p and q are one point, that point itself is returned, even
    // though (7, 1) is not on the line y = x. The parallel pair has slope 1 twice but intercepts 0
    // and 1.
    const Case cases[] = {
        {"level meets vertical", {0, 3}, {10, 3}, {5, 0}, {5, 9}, true, {5, 3}},
        {"parallel", {0, 0}, {10, 10}, {0, 1}, {5, 6}, false, {}},
        {"same line", {0, 0}, {10, 10}, {2, 2}, {5, 5}, true, {0, 0}},
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {"this vertical", {4, 0}, {4, 10}, {0, 0}, {8, 8}, true, {4, 4}},
        {"both vertical apart", {4, 0}, {4, 10}, {6, 0}, {6, 8}, false, {}},
        {"both vertical same", {4, 0}, {4, 10}, {4, 2}, {4, 8}, true, {4, 0}},
        {"one point", {0, 0}, {10, 10}, {7, 1}, {7, 1}, true, {7, 1}},
    };
    for (const Case &c : cases) {
        STRLINE line;
        line.set(c.a, c.b);
        FLOAT_POINT at(-1, -1);
        Boolean found = FALSE;
        line.viewIntersection(c.p, c.q, at, found);
        EXPECT_EQ(found != 0, c.found) << c.name;
        if (c.found) {
            EXPECT_NEAR(at.x, c.at.x, 1e-4) << c.name;
            EXPECT_NEAR(at.y, c.at.y, 1e-4) << c.name;
        }
    }
    STRLINE line;
    line.set(FLOAT_POINT(0, 0), FLOAT_POINT(10, 0));
    FLOAT_POINT nearest;
    // The distance is exactly 1, so the limit is inclusive.
    EXPECT_TRUE(line.isNear(FLOAT_POINT(4, 1), nearest, 1.0f));
    EXPECT_EQ(nearest, FLOAT_POINT(4, 0));
    // The foot of the perpendicular, (14, 0), lies past the end, so the nearest point is held at
    // (10, 0), about 4.1 away. It is written even when the answer is FALSE.
    EXPECT_FALSE(line.isNear(FLOAT_POINT(14, 1), nearest, 1.0f));
    EXPECT_EQ(nearest, FLOAT_POINT(10, 0));
    // A line without length has no direction to project on; its one point is the answer.
    line.set(FLOAT_POINT(3, 3), FLOAT_POINT(3, 3));
    line.isNear(FLOAT_POINT(9, 9), nearest, 1.0f);
    EXPECT_EQ(nearest, FLOAT_POINT(3, 3));
}

TEST_F(Lines, Containers)
{
    // Declared before the list, so the line that the list refers to is destroyed after the list.
    STRLINE_ARRAY array(3);
    ASSERT_FALSE(errorPending());
    STRLINE *line = nullptr;
    array.viewStrline(2, &line);
    line->set(FLOAT_POINT(0, 0), FLOAT_POINT(1, 1));
    STRLINE_LIST list;
    list.addAtEnd(line);
    STRLINE *found = nullptr;
    Boolean is_found = FALSE;
    list.viewFirst(&found, &is_found);
    EXPECT_TRUE(is_found);
    // The list hands back the array's own element, not a copy of it.
    EXPECT_EQ(found, line);
    list.viewNext(&found, &is_found);
    EXPECT_FALSE(is_found);
    // The view has just run past the end, so the first element is viewed again: remove takes no
    // argument and acts on the current one.
    list.viewFirst(&found, &is_found);
    list.remove();
    EXPECT_EQ(list.viewCount(), 0u);
}

// ---------------------------------------------------------------------------
// Roots

TEST_F(Lines, CubicRootsInOrder)
{
    double roots[3];
    Boolean valid[3];
    // The polynomial is (t - 1)(t - 2)(t - 3). Its roots do not come sorted but in the fixed order
    // 1, 3, 2, and code that reads them by position depends on that.
    solveCubic(1, -6, 11, -6, roots, valid);
    ASSERT_TRUE(valid[0] && valid[1] && valid[2]);
    EXPECT_NEAR(roots[0], 1.0, 1e-9);
    EXPECT_NEAR(roots[1], 3.0, 1e-9);
    EXPECT_NEAR(roots[2], 2.0, 1e-9);

    // t^3 + t + 1 has a single real root. It must be in the first slot, with the other two marked
    // invalid.
    solveCubic(1, 0, 1, 1, roots, valid);
    EXPECT_TRUE(valid[0]);
    EXPECT_FALSE(valid[1] || valid[2]);
    EXPECT_NEAR(roots[0], -0.6823278, 1e-6);

    // Without a constant term 0 is a root, and it comes back exactly, not merely close. The other
    // two are those of t^2 - 3t + 2, larger first.
    solveCubic(1, -3, 2, 0, roots, valid);  // t (t - 1)(t - 2)
    ASSERT_TRUE(valid[0] && valid[1] && valid[2]);
    EXPECT_EQ(roots[0], 0.0);
    EXPECT_NEAR(roots[1], 2.0, 1e-12);
    EXPECT_NEAR(roots[2], 1.0, 1e-12);
}

// Near a triple root and near a double root rounding carries the cosine
// argument just beyond [-1, 1]: the roots must still be numbers.
TEST_F(Lines, CubicNearDegenerateRootsAreNumbers)
{
    struct Case {
        double a3, a2, a1, a0;
        double root;  // one expected root
    };
    const Case cases[] = {
        {1, -3, 3, -1, 1},                   // (t - 1)^3
        {1, -3.0000003, 3.0000006, -1.0000003, 1},
        {1, -4, 5, -2, 1},                   // (t - 1)^2 (t - 2)
        {3, -0.9, 0.09, -0.0027, 0.1},       // 3 (t - 0.1)^3
        {1e-3, -3e-3, 3e-3, -1e-3, 1},
        {1, -2.9999999, 2.9999998, -0.9999999, 1},
    };
    for (const Case &c : cases) {
        double roots[3];
        Boolean valid[3];
        solveCubic(c.a3, c.a2, c.a1, c.a0, roots, valid);
        // One valid root close to the expected one is enough. The limit is loose because a
        // multiple root is very sensitive: a change of 1e-7 in a coefficient can move a triple
        // root by its cube root, about 0.005.
        bool near = false;
        for (int i = 0; i < 3; ++i) {
            if (valid[i]) {
                EXPECT_TRUE(std::isfinite(roots[i])) << c.a2 << " root " << i;
                near = near || std::fabs(roots[i] - c.root) < 1e-2;
            }
        }
        EXPECT_TRUE(near) << c.a2;
    }
}

TEST_F(Lines, LowerDegreesAndConstants)
{
    double roots[3];
    Boolean valid[3];
    // A leading 0 lowers the degree, and the two quadratic roots come larger first, as 2 and then
    // 1.
    solvePolynomial(0, 1, -3, 2, roots, valid);  // (t - 1)(t - 2)
    EXPECT_TRUE(valid[0] && valid[1]);
    EXPECT_FALSE(valid[2]);
    EXPECT_DOUBLE_EQ(roots[0], 2.0);
    EXPECT_DOUBLE_EQ(roots[1], 1.0);
    solvePolynomial(0, 0, 2, -1, roots, valid);
    EXPECT_TRUE(valid[0]);
    EXPECT_DOUBLE_EQ(roots[0], 0.5);
    // With all coefficients 0 every t is a solution; the answer is the single valid root 0.
    solvePolynomial(0, 0, 0, 0, roots, valid);
    EXPECT_TRUE(valid[0]);
    EXPECT_EQ(roots[0], 0.0);
    // The flags still hold TRUE from the call before, so this also shows that each call clears
    // what it does not set.
    solvePolynomial(0, 0, 0, 5, roots, valid);  // 5 = 0 has no root
    EXPECT_FALSE(valid[0] || valid[1] || valid[2]);
    solvePolynomial(0, 1, 0, 1, roots, valid);  // t^2 + 1
    EXPECT_FALSE(valid[0] || valid[1]);
    // A coefficient that is not a number must lead to no roots, not to roots that are not numbers.
    solveQuadratic(1, NAN, 0, roots, valid);
    EXPECT_FALSE(valid[0] || valid[1]);
}

// ---------------------------------------------------------------------------
// CURLINE

CURLINE bulge()
{
    // The curve runs from (10, 0) to (20, 0); the outer knots set the tangents, which are half the
    // difference of the neighbours: (10, -5) at the start and (10, 5) at the end. This gives x =
    // 10 + 10t and y = 5t^2 - 5t, lowest at t = 0.5 with y = -1.25. The expected numbers of
    // several tests below follow from these two formulas.
    CURLINE line;
    line.set(FLOAT_POINT(0, 10), FLOAT_POINT(10, 0), FLOAT_POINT(20, 0), FLOAT_POINT(30, 10));
    return line;
}

TEST_F(Lines, CurveBoxAndExtremes)
{
    CURLINE line = bulge();
    FLOAT_BBOX box;
    line.viewBBox(box);
    EXPECT_FLOAT_EQ(box.top, -1.25f);
    EXPECT_FLOAT_EQ(box.left, 10.0f);
    EXPECT_FLOAT_EQ(box.right, 20.0f);
    EXPECT_FLOAT_EQ(box.bottom, 0.0f);
    EXPECT_FLOAT_EQ(line.viewFloatDeltaY(), 1.25f);  // ends share y, the bulge counts
    // The integer forms drop the fraction: 1.25 becomes 1, and the top of the box goes from -1.25
    // to -1.
    EXPECT_EQ(line.viewDeltaY(), 1);
    BBOX ibox;
    line.viewBBox(ibox);
    EXPECT_EQ(ibox, BBOX(-1, 10, 20, 0));
    EXPECT_EQ(line.lineType(), LINE_KIND_CURLINE);
    float y = 0;
    Boolean available = FALSE;
    line.viewPrevY(y, available);
    EXPECT_TRUE(available);
    // The neighbouring values are the y of the outer knots, which is 10 on both sides.
    EXPECT_EQ(y, 10.0f);
    line.viewNextY(y, available);
    EXPECT_EQ(y, 10.0f);

    // A segment whose ends coincide still bulges out: x = 5 + 2.5 t (1 - t),
    // y = 5 - 2.5 t + 7.5 t^2 - 5 t^3.
    CURLINE closed;
    closed.set(FLOAT_POINT(0, 10), FLOAT_POINT(5, 5), FLOAT_POINT(5, 5), FLOAT_POINT(0, 0));
    closed.viewBBox(box);
    EXPECT_FLOAT_EQ(box.right, 5.625f);
    // At t = 0.25 y is about 4.77 and at t = 0.75 about 5.23, so a box made from the ends alone,
    // here a single point, would miss the curve.
    EXPECT_LT(box.top, 5.0f);
    EXPECT_GT(box.bottom, 5.0f);

    CURLINE copy;
    // Assignment must carry over the shape as well as the ends, or the copy's box would not reach
    // up to -1.25.
    copy = line;
    copy.viewBBox(box);
    EXPECT_FLOAT_EQ(box.top, -1.25f);
    EXPECT_EQ(copy.viewStartX(), 10.0f);
}

TEST_F(Lines, CurveCrossingExample)
{
    CURLINE line = bulge();
    struct Crossing {
        float x;
        int16_t code;
        FLOAT_POINT tangent;
    };
    struct Case {
        float y;
        std::vector<Crossing> expected;
    };
    // For y = -1, 5t^2 - 5t + 1 = 0 gives t = 0.7236 and 0.2764, so x = 17.236 comes before
    // 12.764. A touch at the lowest point counts as no crossing, which keeps the crossings of a
    // row in pairs. Tangents are compared only at the ends.
    const Case cases[] = {
        {-1.0f, {{17.236068f, X_INSIDE, {}}, {12.763932f, X_INSIDE, {}}}},  // larger root first
        {-1.25f, {}},  // the curve only touches the line
        {0.0f, {{20.0f, X_AT_END, {10, 5}}, {10.0f, X_AT_START, {10, -5}}}},
        {0.5f, {}},
    };
    for (const Case &c : cases) {
        X_INTERSECT x[3];
        int32_t count = -1;
        line.calXIntersect(c.y, x, &count, FALSE);
        ASSERT_EQ(count, int32_t(c.expected.size())) << c.y;
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_NEAR(x[i].x, c.expected[size_t(i)].x, 1e-4) << c.y;
            EXPECT_EQ(x[i].endCode, c.expected[size_t(i)].code) << c.y;
            if (c.expected[size_t(i)].code != X_INSIDE) {
                EXPECT_NEAR(x[i].tangent.x, c.expected[size_t(i)].tangent.x, 1e-5);
                EXPECT_NEAR(x[i].tangent.y, c.expected[size_t(i)].tangent.y, 1e-5);
            }
        }
    }
}

TEST_F(Lines, StraightCurveEndCodes)
{
    CURLINE line;
    // Doubled outer knots make the curve straight, with x and y growing in step.
    line.set(FLOAT_POINT(0, 0), FLOAT_POINT(0, 0), FLOAT_POINT(4, 8.3f), FLOAT_POINT(4, 8.3f));
    X_INTERSECT x[3];
    int32_t count = 0;
    line.calXIntersect(8.3f, x, &count, FALSE);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(x[0].endCode, X_AT_END);
    // Just 0.0001 short of the end the crossing is already an inner one, so the end code is not
    // given out with a generous tolerance.
    line.calXIntersect(8.2999f, x, &count, FALSE);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(x[0].endCode, X_INSIDE);
    line.calXIntersect(0.0f, x, &count, FALSE);
    EXPECT_EQ(x[0].endCode, X_AT_START);
    // The tangent here is the whole chord; half the difference of the neighbours, as in bulge,
    // would be (2, 4.15).
    EXPECT_EQ(x[0].tangent, FLOAT_POINT(4, 8.3f));
    line.calXIntersect(9.0f, x, &count, FALSE);
    EXPECT_EQ(count, 0);
}

TEST_F(Lines, CurveVerticalAndSlantedCrossings)
{
    CURLINE line = bulge();
    X_INTERSECT x[3];
    int32_t count = 0;
    // For a column the crossing's y is returned in the field named x: column 15 is t = 0.5, hence
    // -1.25.
    line.calYIntersect(15, x, &count);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(x[0].x, -1.25f, 1e-6);
    line.calYIntersect(40, x, &count);
    EXPECT_EQ(count, 0);

    FLOAT_POINT at;
    Boolean found = FALSE;
    // Given a single point, a curve answers with its own start, whereas a straight line returns
    // the point itself.
    line.viewIntersection(LONG_POINT(3, 3), LONG_POINT(3, 3), at, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(at, FLOAT_POINT(10, 0));
    line.viewIntersection(LONG_POINT(15, -9), LONG_POINT(15, 9), at, found);
    EXPECT_TRUE(found);
    EXPECT_NEAR(at.y, -1.25f, 1e-6);
    // The row y = -1 meets the curve twice; just y is checked, so the test does not fix which of
    // the two is returned.
    line.viewIntersection(LONG_POINT(0, -1), LONG_POINT(50, -1), at, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(at.y, -1.0f);
    // Setting 5t^2 - 5t = 10t gives t = 0 and t = 3, and only the first is on the curve.
    line.viewIntersection(LONG_POINT(0, -10), LONG_POINT(10, 0), at, found);  // y = x - 10 meets at (10, 0)
    EXPECT_TRUE(found);
    EXPECT_NEAR(at.x, 10.0f, 1e-4);
    line.viewIntersection(LONG_POINT(0, 50), LONG_POINT(1, 50), at, found);
    EXPECT_FALSE(found);

    // A vertical segment crossed by a column it does not reach.
    CURLINE upright;
    upright.set(FLOAT_POINT(5, -5), FLOAT_POINT(5, 0), FLOAT_POINT(5, 10), FLOAT_POINT(5, 15));
    upright.calYIntersect(7, x, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(Lines, NearestAxisPoint)
{
    // A curve through (2, 0) and (13, 0) relative to the point (5, 0),
    // crossing its column 5 below.
    CURLINE line;
    line.set(FLOAT_POINT(-10, 40), FLOAT_POINT(2, 0), FLOAT_POINT(13, 0), FLOAT_POINT(25, 40));
    double d = 0;
    FLOAT_POINT nearest;
    // Along the point's row the crossings are at 2 - 5 = -3 and 13 - 5 = 8. The one smaller in
    // size wins, and its sign tells the side: negative means left of the point.
    line.viewNearestAxisPoint(FLOAT_POINT(5, 0), &d, &nearest);
    EXPECT_NEAR(d, -3.0, 1e-4);
    EXPECT_NEAR(nearest.x, 2.0f, 1e-4);
    EXPECT_EQ(nearest.y, 0.0f);

    // A crossing on the y axis (x exactly 0) is a crossing like any other.
    CURLINE on_axis;
    on_axis.set(FLOAT_POINT(-12, 40), FLOAT_POINT(0, 0), FLOAT_POINT(11, 0), FLOAT_POINT(23, 40));
    on_axis.viewNearestAxisPoint(FLOAT_POINT(1, 0), &d, &nearest);
    EXPECT_NEAR(d, -1.0, 1e-4);
    EXPECT_EQ(nearest, FLOAT_POINT(0, 0));

    CURLINE far = bulge();
    // Neither the row nor the column through (100, 100) meets the curve. The distance is then
    // 1000000 and the point (0, 0), so a caller must look at the distance before using the point.
    far.viewNearestAxisPoint(FLOAT_POINT(100, 100), &d, &nearest);
    EXPECT_EQ(d, 1000000.0);
    EXPECT_EQ(nearest, FLOAT_POINT(0, 0));
}

TEST_F(Lines, CurvePointPaths)
{
    // A chord below 1: one step, the end point; the end-point rule does not
    // compare, so the pixel comes again.
    CURLINE tiny;
    tiny.set(FLOAT_POINT(0, 0), FLOAT_POINT(3.2f, 3.2f), FLOAT_POINT(3.9f, 3.6f), FLOAT_POINT(4, 4));
    int16_t tag = 0;
    Points got = drain(10, [&](POINT_ARRAY *a, Boolean *done) { tiny.loadPointPath(WIDE, 1, a, done, tag); });
    EXPECT_EQ(got, (Points{numbered(3, 3, 0), numbered(3, 3, 1)}));

    // Chord 25 at spacing 10: three steps.
    CURLINE straight;
    straight.set(FLOAT_POINT(0, 0), FLOAT_POINT(0, 0), FLOAT_POINT(25, 0), FLOAT_POINT(25, 0));
    tag = 0;
    // 25 / 10 = 2.5 steps are rounded up to 3, the same count that a straight line of this length
    // gives.
    got = drain(10, [&](POINT_ARRAY *a, Boolean *done) { straight.loadPointPath(WIDE, 10, a, done, tag); });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], numbered(25, 0, 2));

    // Wholly outside the box: nothing, complete at once.
    int calls = 0;
    got = drain(10, [&](POINT_ARRAY *a, Boolean *done) {
        straight.loadPointPath(BBOX(100, 100, 200, 200), 1, a, done, tag);
    }, &calls);
    EXPECT_TRUE(got.empty());
    // The call count tells apart a walk that is given up at once from one that steps along outside
    // the box and finds nothing.
    EXPECT_EQ(calls, 1);

    // Resumed through small arrays, the same points; two curves in turn.
    CURLINE a = bulge(), b = bulge();
    CURLINE c;
    c.set(FLOAT_POINT(0, 0), FLOAT_POINT(0, 0), FLOAT_POINT(40, 30), FLOAT_POINT(60, 90));
    // The second box covers columns 12 to 16, so the curve starts and ends outside it and the
    // resumed walk has to begin and stop in the middle.
    for (const BBOX &clip : {WIDE, BBOX(-1, 12, 16, 0)}) {
        int16_t t1 = 0, t2 = 0;
        Points one_shot = drain(1000, [&](POINT_ARRAY *arr, Boolean *done) { a.loadPointPath(clip, 1, arr, done, t1); });
        ASSERT_FALSE(one_shot.empty());
        POINT_ARRAY small_b(2, POINT_ARRAY::newArgs()), small_c(3, POINT_ARRAY::newArgs());
        Points from_b, from_c;
        Boolean done_b = FALSE, done_c = FALSE;
        int16_t tc = 0;
        while (!done_b || !done_c) {
            if (!done_b) {
                small_b.empty();
                b.loadPointPath(clip, 1, &small_b, &done_b, t2);
                for (int32_t i = 0; i < small_b.viewUsedCount(); ++i)
                    from_b.push_back(small_b.viewPoint(i));
            }
            if (!done_c) {
                small_c.empty();
                c.loadPointPath(WIDE, 3, &small_c, &done_c, tc);
                for (int32_t i = 0; i < small_c.viewUsedCount(); ++i)
                    from_c.push_back(small_c.viewPoint(i));
            }
        }
        EXPECT_EQ(from_b, one_shot);
        EXPECT_EQ(t2, t1);
        // The last point is the curve's end, and numbers from 0 without a gap make its number one
        // less than the count.
        EXPECT_EQ(from_c.back(), numbered(40, 30, int16_t(from_c.size() - 1)));
    }
}

// Knots that are not numbers give no crossings and a short, finished path.
TEST_F(Lines, CurvesOfNonNumbersStayQuiet)
{
    CURLINE line;
    line.set(FLOAT_POINT(0, 0), FLOAT_POINT(NAN, 1), FLOAT_POINT(5, 5), FLOAT_POINT(9, 9));
    X_INTERSECT x[3];
    // Comparisons with a value that is not a number are false, so range checks may fall through;
    // the -1 shows that the count is still set to 0.
    int32_t count = -1;
    line.calXIntersect(2.0f, x, &count, FALSE);
    EXPECT_EQ(count, 0);
    line.calYIntersect(2, x, &count);
    EXPECT_EQ(count, 0);
    int16_t tag = 0;
    int calls = 0;
    Points got = drain(4, [&](POINT_ARRAY *a, Boolean *done) { line.loadPointPath(WIDE, 1, a, done, tag); }, &calls);
    // One arrayful at most: a walk whose step count came out of such a knot could otherwise run on
    // until drain gives up.
    EXPECT_LE(got.size(), 4u);
    EXPECT_FALSE(errorPending());
}

} // namespace
