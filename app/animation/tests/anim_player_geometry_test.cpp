// The player's arithmetic as tables: the jog dial, the range thumbs, the
// frame slider's steps and the fields' clamps.
#include "app/animation/anim_player_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace anim_geometry {
namespace {

// Checks the player's pure arithmetic with tables of inputs and expected results, without a window
// or a clock. The cases cover the dial in both directions (angle to knob place, pointer to angle,
// angle to frame), the track's mapping between frames and pixels, and the limits put on slider
// moves and typed values. A failing row prints its inputs, so rows can be added without new code.
constexpr double GEOMETRY_TEST_PI = 3.14159265358979323846;

TEST(PlayerGeometry, TheJogDialFollowsThePointer)
{
    // The dial's centre is 25, 25 and y grows downwards, so pi/2 is the top. The offset loses its
    // fraction before it is added: 14.85 becomes 14, giving 25 + 14 = 39 and 25 - 14 = 11, not 10.
    struct KNOB {
        double angle;
        CPoint centre;
    };
    const KNOB knobs[] = {
        {0.0, {46, 25}},
        {GEOMETRY_TEST_PI / 2, {25, 4}},
        {GEOMETRY_TEST_PI, {4, 25}},
        {-GEOMETRY_TEST_PI / 2, {25, 46}},
        // 21 cos 45 deg = 14.85, truncated.
        {GEOMETRY_TEST_PI / 4, {39, 11}},
        {-3 * GEOMETRY_TEST_PI / 4, {11, 39}},
    };
    for (const KNOB &k : knobs) {
        const CPoint c = jogKnobCentre(k.angle);
        EXPECT_EQ(c.x, k.centre.x) << k.angle;
        EXPECT_EQ(c.y, k.centre.y) << k.angle;
    }
    EXPECT_DOUBLE_EQ(jogAngle(CPoint{46, 25}), 0.0);
    EXPECT_DOUBLE_EQ(jogAngle(CPoint{25, 4}), GEOMETRY_TEST_PI / 2);
    EXPECT_EQ(jogKnobRect(CPoint{24, 8}), jogKnobRestRect());

    // Frames rise as the angle falls from pi: 2, 5 at pi/2, 7 at 0. Pi and -pi are the same place
    // on the dial, yet -pi gives From and pi the frame after it.
    struct FRAME {
        double angle;
        int32_t from, to, frame;
    };
    const FRAME frames[] = {
        {-GEOMETRY_TEST_PI, 1, 10, 1},
        {0.0, 1, 10, 7},
        {GEOMETRY_TEST_PI / 2, 1, 10, 5},
        {GEOMETRY_TEST_PI, 1, 10, 2},
        {0.0, 3, 4, 3},
        {GEOMETRY_TEST_PI, 3, 4, 4},
        {1.0, 5, 5, 5},
        {0.5, 1, 2000000000, 840845059},
    };
    for (const FRAME &f : frames)
        EXPECT_EQ(jogFrame(f.angle, f.from, f.to), f.frame) << f.angle << " " << f.from << ".." << f.to;
}

TEST(PlayerGeometry, ThumbsAndFramesMapBothWays)
{
    // The track runs from x 8 to 300. Frame 5 of 10 lies at 8 + 292 * 4 / 9 = 137.8, drawn at 137.
    // A dragged thumb goes one pixel further, to 138, except at frame 1; a single frame has its
    // own places, 0 and 300.
    struct THUMB {
        int32_t frame, count, x, dragged;
    };
    const THUMB thumbs[] = {
        {1, 10, 8, 8},
        {10, 10, 300, 301},
        {5, 10, 137, 138},
        {1, 1, 0, 300},
        {2, 2, 300, 301},
        // A count past the 32-bit products.
        {70000, 100000, 212, 213},
    };
    for (const THUMB &t : thumbs) {
        EXPECT_EQ(thumbX(t.frame, t.count, 8, 300), t.x) << t.frame << "/" << t.count;
        EXPECT_EQ(draggedToThumbX(t.frame, t.count, 8, 300), t.dragged) << t.frame << "/" << t.count;
    }
    // Places off the track count as its nearer end. The middle, 154, is 5.5 on a scale of 1 to 10
    // and gives 5.
    struct AT {
        int32_t x, count, frame;
    };
    const AT places[] = {
        {8, 10, 1}, {300, 10, 10}, {-5, 10, 1}, {400, 10, 10}, {154, 10, 5}, {150, 1, 1}, {300, 100000, 100000},
    };
    for (const AT &a : places)
        EXPECT_EQ(frameAtX(a.x, a.count, 8, 300), a.frame) << a.x << "/" << a.count;
    // No track at all.
    EXPECT_EQ(frameAtX(5, 10, 8, 4), 1);
}

TEST(PlayerGeometry, SliderStepsAndFieldClamps)
{
    // Codes 0 and 1 move by one frame, 2 and 3 by four, 4 and 5 go to `position`; results stay
    // within 1 and the count. Codes 6 and 8 give -1, which is no frame.
    struct STEP {
        UINT code;
        int32_t position, current, count, frame;
    };
    const STEP steps[] = {
        {0, 0, 10, 20, 9},  {1, 0, 10, 20, 11}, {2, 0, 10, 20, 6},  {3, 0, 10, 20, 14}, {4, 7, 10, 20, 7},
        {5, 3, 10, 20, 3},  {6, 0, 10, 20, -1}, {8, 0, 10, 20, -1}, {0, 0, 1, 20, 1},   {1, 0, 20, 20, 20},
        {2, 0, 2, 20, 1},   {3, 0, 19, 20, 20}, {1, 0, 1, 1, 1},
    };
    for (const STEP &s : steps)
        EXPECT_EQ(sliderFrame(s.code, s.position, s.current, s.count), s.frame) << s.code << " " << s.current;

    struct CLAMP {
        int32_t (*clamp)(int32_t);
        int32_t typed, value;
    };
    const CLAMP clamps[] = {
        {typedSpeed, 45, 30}, {typedSpeed, 0, 1}, {typedSpeed, -3, 1}, {typedSpeed, 12, 12},
        {typedPause, 1500, 999}, {typedPause, -1, 0}, {typedPause, 999, 999}, {typedPause, 0, 0},
    };
    for (const CLAMP &c : clamps)
        EXPECT_EQ(c.clamp(c.typed), c.value) << c.typed;

    // A count of 0 marks a row for typedFrom, whose `to` is not compared. From stops at To - 1 but
    // not below 1; To stops at From + 1 and at the count, and a typed 0 becomes the count.
    struct RANGE {
        int32_t typed, other, count, from, to;
    };
    const RANGE ranges[] = {
        // From against To.
        {12, 10, 0, 9, 0},
        {5, 1, 0, 1, 0},
        {0, 10, 0, 1, 0},
        {3, 10, 0, 3, 0},
        // To against From and the count.
        {15, 1, 10, 0, 10},
        {0, 3, 10, 0, 10},
        {2, 3, 10, 0, 4},
        {7, 3, 10, 0, 7},
    };
    for (const RANGE &r : ranges) {
        if (r.count == 0)
            EXPECT_EQ(typedFrom(r.typed, r.other), r.from) << r.typed;
        else
            EXPECT_EQ(typedTo(r.typed, r.other, r.count), r.to) << r.typed;
    }
}

} // namespace

}  // namespace anim_geometry
