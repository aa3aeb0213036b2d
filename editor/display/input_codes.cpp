/*
 * Turns held modifier keys into the two codes of an input event, with a separate precedence for
 * presses, drags and plain moves, and turns a window point into a display position. In the press
 * and drag functions the tests run in order and a later one overwrites an earlier. No state is
 * kept here: a drag gets the remembered first code from its caller.
 */
#include "editor/display/input_codes.h"

#include <algorithm>

MODIFIER_CODES pressModifierCodes(HELD_KEYS keys, bool has_alternate_op, int32_t op_kind)
{
    MODIFIER_CODES codes;
    if (keys.shift)
        codes.first = MODIFIER_SHIFT;
    if (keys.alt && has_alternate_op)
        codes.first = MODIFIER_ALT;
    // With Ctrl and Alt held this leaves 17 as the first code, not 18; with Shift and Ctrl the
    // first stays 16 and the second becomes 17.
    if (keys.ctrl && !keys.shift)
        codes.first = MODIFIER_CTRL;
    if (keys.ctrl)
        codes.second = MODIFIER_CTRL;
    if (keys.alt && keys.shift && (op_kind == CLONE_OP_KIND || op_kind == REVEAL_OP_KIND))
        codes.second = MODIFIER_SHIFT;
    return codes;
}

MODIFIER_CODES dragModifierCodes(HELD_KEYS keys, int16_t remembered_first)
{
    MODIFIER_CODES codes;
    codes.first = keys.shift ? MODIFIER_SHIFT : remembered_first;
    if (keys.alt)
        codes.first = MODIFIER_SHIFT_ALT;
    if (keys.ctrl)
        codes.second = MODIFIER_CTRL;
    return codes;
}

MODIFIER_CODES motionModifierCodes(HELD_KEYS keys)
{
    MODIFIER_CODES codes;
    if (keys.alt && keys.shift)
        codes.first = MODIFIER_SHIFT_ALT;
    else if (keys.alt)
        codes.first = MODIFIER_ALT;
    else if (keys.ctrl && !keys.shift)
        codes.first = MODIFIER_CTRL;
    else if (keys.shift && !keys.ctrl)
        codes.first = MODIFIER_SHIFT;
    if (keys.shift && (keys.alt || keys.ctrl))
        codes.second = MODIFIER_SHIFT;
    return codes;
}

FLOAT_POINT eventDisplayPosition(int32_t window_x, int32_t window_y, int32_t scroll_x, int32_t scroll_y,
                                 const BBOX &picture_display_box)
{
    int64_t x = std::max<int64_t>(int64_t(window_x) + scroll_x, 0);
    int64_t y = std::max<int64_t>(int64_t(window_y) + scroll_y, 0);
    if (!picture_display_box.isEmpty()) {
        // A right side below 0 limits x to 0, so the position is not negative.
        x = std::min<int64_t>(x, std::max<int32_t>(picture_display_box.right, 0));
        y = std::min<int64_t>(y, std::max<int32_t>(picture_display_box.bottom, 0));
    }
    return FLOAT_POINT(float(x), float(y));
}
