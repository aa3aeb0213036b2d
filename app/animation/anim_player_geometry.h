// The animation player's arithmetic without windows: the jog dial's knob
// and the frame it points at, the From/To slider's thumb places and the
// frame under a place, the frame slider's steps and the clamps of the
// player's fields.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>

namespace anim_geometry {

// The jog dial is 50 x 50 pixels about (25, 25); its centre button is
// (13, 13)-(37, 37) and the knob's 8 x 8 square rests at (20, 4).
constexpr int JOG_SIZE = 50;
constexpr int JOG_CENTRE = 25;
constexpr int JOG_KNOB_RADIUS = 21;
constexpr int JOG_KNOB_SIZE = 8;
inline CRect jogButtonRect() { return CRect{13, 13, 37, 37}; }
inline CRect jogKnobRestRect() { return CRect{20, 4, 28, 12}; }

// The angle of a point about the dial's centre, y up, in (-pi, pi].
double jogAngle(CPoint point);
// Where the knob's centre goes at the angle (each product truncated
// toward zero).
CPoint jogKnobCentre(double angle);
// The knob's 8 x 8 square about a centre.
CRect jogKnobRect(CPoint centre);
// The frame the knob points at in From..To.
int32_t jogFrame(double angle, int32_t from, int32_t to);

// The From/To slider: the thumb of frame f of n frames between the
// leftmost and rightmost thumb places (x = 0 with fewer than 2 frames).
int32_t thumbX(int32_t frame, int32_t count, int32_t minX, int32_t maxX);
// The To thumb while it is dragged (max with fewer than 2 frames).
int32_t draggedToThumbX(int32_t to, int32_t count, int32_t minX, int32_t maxX);
// The frame at a place (limited to min..max), in 1..n.
int32_t frameAtX(int32_t x, int32_t count, int32_t minX, int32_t maxX);
// A thumb's rectangle at x.
inline CRect thumbRect(int32_t x) { return CRect{x - 2, 0, x + 3, 7}; }

// The frame slider's scroll codes 0 to 5 (line, page, thumb): the new
// current frame; -1 for any other code.
int32_t sliderFrame(UINT code, int32_t position, int32_t current, int32_t count);

// The hidden edits: a typed From against To, a typed To against From and
// the frame count.
int32_t typedFrom(int32_t typed, int32_t to);
int32_t typedTo(int32_t typed, int32_t from, int32_t count);
// Speed 1..30; pause 0..999.
constexpr int32_t PLAYER_MAX_SPEED = 30;
constexpr int32_t PLAYER_MAX_PAUSE = 999;
int32_t typedSpeed(int32_t typed);
int32_t typedPause(int32_t typed);

} // namespace anim_geometry
