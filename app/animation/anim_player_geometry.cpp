/*
 * Turns dial angles, slider places and typed numbers into frame numbers, and frames back into
 * places, with no state of its own. An angle from jogAngle feeds both jogKnobCentre and jogFrame,
 * and the centre then feeds jogKnobRect. Frames count from 1, and the slider products are taken in
 * 64 bits before dividing.
 */
#include "app/animation/anim_player_geometry.h"

#include <algorithm>
#include <cmath>

namespace anim_geometry {

namespace {

constexpr double GEOMETRY_PI = 3.14159265358979323846;

int32_t clampFrame(int64_t value, int32_t low, int32_t high)
{
    // std::clamp needs its low end not above its high one, hence the max.
    return int32_t(std::clamp<int64_t>(value, low, std::max(low, high)));
}

} // namespace

double jogAngle(CPoint point) { return std::atan2(double(JOG_CENTRE - point.y), double(point.x - JOG_CENTRE)); }

CPoint jogKnobCentre(double angle)
{
    return CPoint{JOG_CENTRE + int(std::trunc(JOG_KNOB_RADIUS * std::cos(angle))),
                  JOG_CENTRE - int(std::trunc(JOG_KNOB_RADIUS * std::sin(angle)))};
}

CRect jogKnobRect(CPoint centre)
{
    return CRect{centre.x - JOG_KNOB_SIZE / 2, centre.y - JOG_KNOB_SIZE / 2, centre.x + JOG_KNOB_SIZE / 2,
                 centre.y + JOG_KNOB_SIZE / 2};
}

int32_t jogFrame(double angle, int32_t from, int32_t to)
{
    if (to <= from)
        return from;
    const int64_t span = int64_t(to) - from;
    // Frames rise clockwise as the angle falls: over 1 to 10 the top, pi/2, gives t = 6, turn = 4
    // and frame 5, and the right side gives frame 7.
    const int64_t t = int64_t(std::trunc((angle + GEOMETRY_PI) * double(span) / (2.0 * GEOMETRY_PI)));
    int64_t turn = (int64_t(to) - t) % (span + 1);
    if (turn < 0)
        turn += span + 1;
    return clampFrame(from + turn, from, to);
}

int32_t thumbX(int32_t frame, int32_t count, int32_t minX, int32_t maxX)
{
    if (count < 2)
        return 0;
    return int32_t(minX + (int64_t(maxX) - minX) * (int64_t(frame) - 1) / (int64_t(count) - 1));
}

int32_t draggedToThumbX(int32_t to, int32_t count, int32_t minX, int32_t maxX)
{
    if (count < 2)
        return maxX;
    return int32_t(minX + (int64_t(maxX) - minX + 1) * (int64_t(to) - 1) / (int64_t(count) - 1));
}

int32_t frameAtX(int32_t x, int32_t count, int32_t minX, int32_t maxX)
{
    const int64_t width = int64_t(maxX) - minX + 1;
    if (count < 1 || width <= 0)
        return 1;
    const int64_t at = std::clamp<int64_t>(x, minX, maxX);
    // With 10 frames over places 0 to 99, x = 50 gives 51 * 9 / 100 + 1 = 5; only x = 99 reaches
    // 10.
    return clampFrame((at - minX + 1) * (int64_t(count) - 1) / width + 1, 1, count);
}

int32_t sliderFrame(UINT code, int32_t position, int32_t current, int32_t count)
{
    const int32_t page = count / 5;
    switch (code) {
    case 0: return std::max(current - 1, 1);
    case 1: return std::min(current + 1, std::max(count, 1));
    case 2: return std::max(current - page, 1);
    case 3: return std::min(current + page, std::max(count, 1));
    case 4:
    case 5: return position;
    default: return -1;
    }
}

int32_t typedFrom(int32_t typed, int32_t to)
{
    // A From of 12 against a To of 10 becomes 9.
    if (typed > to)
        return to < 2 ? 1 : to - 1;
    return typed <= 0 ? 1 : typed;
}

int32_t typedTo(int32_t typed, int32_t from, int32_t count)
{
    if (typed > count || typed == 0)
        return std::max(count, from + 1);
    return typed < from ? from + 1 : typed;
}

int32_t typedSpeed(int32_t typed) { return std::clamp(typed, 1, PLAYER_MAX_SPEED); }

int32_t typedPause(int32_t typed) { return std::clamp(typed, 0, PLAYER_MAX_PAUSE); }

} // namespace anim_geometry
