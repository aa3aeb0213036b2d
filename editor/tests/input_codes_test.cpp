/*
 * Checks by tables which pair of modifier codes comes out of the held keys for a press, a drag and
 * a plain motion, and where a window position lands on the scrolled picture. Held keys are written
 * as letters and turned into flags by one helper that both modifier tests share. The rows are
 * independent of one another, and a failure prints the inputs that identify its row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/display/input_codes.h"

namespace {

// S shift, C ctrl, A alt.
HELD_KEYS keys(const char *held)
{
    HELD_KEYS k;
    for (const char *c = held; *c; ++c) {
        k.shift |= *c == 'S';
        k.ctrl |= *c == 'C';
        k.alt |= *c == 'A';
    }
    return k;
}

TEST(InputCodes, PressCodes)
{
    struct Case {
        const char *held;
        bool has_alternate;
        int32_t kind;
        MODIFIER_CODES codes;
    };
    // Ctrl fills both codes and beats Alt; Alt counts only with an alternate, so "A" gives 18 with
    // one and 0 without.
    const std::vector<Case> cases = {
        {"", true, 0, {0, 0}},
        {"S", false, 0, {16, 0}},
        {"C", false, 0, {17, 17}},
        {"A", true, 0, {18, 0}},
        {"A", false, 0, {0, 0}},
        {"SA", true, 0, {18, 0}},
        {"SA", true, 4, {18, 16}},
        {"SA", false, 8, {16, 16}},
        {"SC", false, 0, {16, 17}},
        {"CA", true, 0, {17, 17}},
        {"SCA", true, 8, {18, 16}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pressModifierCodes(keys(c.held), c.has_alternate, c.kind), c.codes)
            << c.held << " " << c.has_alternate << " " << c.kind;
}

TEST(InputCodes, DragAndMotionCodes)
{
    struct Case {
        const char *held;
        MODIFIER_CODES drag;   // remembered first code 18
        MODIFIER_CODES motion;
    };
    // The same keys differ by event: Shift with Ctrl gives 16, 17 in a drag but 0, 16 in a motion.
    const std::vector<Case> cases = {
        {"", {18, 0}, {0, 0}},
        {"S", {16, 0}, {16, 0}},
        {"C", {18, 17}, {17, 0}},
        {"A", {-1, 0}, {18, 0}},
        {"SA", {-1, 0}, {-1, 16}},
        {"SC", {16, 17}, {0, 16}},
        {"CA", {-1, 17}, {18, 0}},
        {"SCA", {-1, 17}, {-1, 16}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dragModifierCodes(keys(c.held), MODIFIER_ALT), c.drag) << c.held;
        EXPECT_EQ(motionModifierCodes(keys(c.held)), c.motion) << c.held;
    }
}

TEST(InputCodes, PositionsAreScrolledAndKeptOnThePicture)
{
    struct Case {
        int32_t wx, wy, sx, sy;
        BBOX display;
        float x, y;
    };
    // The sum is held to the display box: 500 + 700 = 1200 becomes 999. The box ending at -1 is
    // empty and holds nothing back, and the last row's sum would overflow 32 bits.
    const std::vector<Case> cases = {
        {5, 6, 100, 200, BBOX(0, 0, 999, 999), 105, 206},
        {5, 6, -20, -10, BBOX(0, 0, 999, 999), 0, 0}, // left of and above the origin
        {500, 600, 700, 800, BBOX(0, 0, 999, 999), 999, 999},
        {5, 6, 0, 0, BBOX(0, 0, -1, -1), 5, 6},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, BBOX(0, 0, -1, -1), 4294967294.0f, 4294967294.0f},
    };
    for (const Case &c : cases) {
        const FLOAT_POINT p = eventDisplayPosition(c.wx, c.wy, c.sx, c.sy, c.display);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.wx;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.wy;
    }
}

} // namespace
