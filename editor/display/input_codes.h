// How the view fills an input event record from the window system's input:
// the two modifier key codes per event kind and the event position in
// display pixels.  The event records themselves are geometry's
// (geometry/shape_events.h): shapes under construction read them.
//
// Modifier codes: 16 Shift, 17 Ctrl, 18 Alt, -1 Shift and Alt together,
// 0 none.  The view remembers the first code of the last press or motion
// for the drags that follow.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/float_point.h"

constexpr int16_t MODIFIER_NONE = 0;
constexpr int16_t MODIFIER_SHIFT = 16;
constexpr int16_t MODIFIER_CTRL = 17;
constexpr int16_t MODIFIER_ALT = 18;
constexpr int16_t MODIFIER_SHIFT_ALT = -1;

// Operation kinds whose Shift-Alt press defines a reveal target.
constexpr int32_t CLONE_OP_KIND = 4;
constexpr int32_t REVEAL_OP_KIND = 8;

struct HELD_KEYS {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

struct MODIFIER_CODES {
    int16_t first = MODIFIER_NONE;
    int16_t second = MODIFIER_NONE;
    bool operator==(const MODIFIER_CODES &o) const = default;
};

// A button press, given whether the current operation has an alternate
// operation and its kind code.
MODIFIER_CODES pressModifierCodes(HELD_KEYS keys, bool has_alternate_op, int32_t op_kind);
// A move with the button held, given the remembered first code.
MODIFIER_CODES dragModifierCodes(HELD_KEYS keys, int16_t remembered_first);
// A move without the button.
MODIFIER_CODES motionModifierCodes(HELD_KEYS keys);

// The event position in display pixels: the window point moved by the
// scroll origin, not below 0, and not beyond the right and bottom of the
// picture's display box (when that box is not empty).
FLOAT_POINT eventDisplayPosition(int32_t window_x, int32_t window_y, int32_t scroll_x, int32_t scroll_y,
                                 const BBOX &picture_display_box);
