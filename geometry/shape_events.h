// The input events that the view hands to a shape under construction.
//
// Every event carries its position in picture coordinates and the view's
// two 16-bit key codes: Shift when either is 16; Shift with Alt held during
// pointer movement when the first is -1 and the second 16.  A key event
// adds the key's code (13 is Return).  The kinds are numbered as the view
// numbers them; shapes only read them.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "geometry/float_point.h"

constexpr int16_t EVENT_KEY_SHIFT = 16;
constexpr int32_t EVENT_KEY_RETURN = 13;

class V787_EVENT {
public:
    V787_EVENT(int16_t kind, const FLOAT_POINT &position, int16_t key1 = 0, int16_t key2 = 0)
        : kind(kind), position(position), key1(key1), key2(key2)
    {
    }
    virtual ~V787_EVENT() = default;

    int16_t viewKind() const { return kind; }
    const FLOAT_POINT &viewPosition() const { return position; }
    Boolean isShift() const { return key1 == EVENT_KEY_SHIFT || key2 == EVENT_KEY_SHIFT; }
    Boolean isShiftAlt() const { return key1 == -1 && key2 == EVENT_KEY_SHIFT; }
    int16_t viewFirstKey() const { return key1; }
    int16_t viewSecondKey() const { return key2; }

private:
    int16_t kind;
    FLOAT_POINT position;
    int16_t key1;
    int16_t key2;
};

#define LW_EVENT_KIND(NAME, KIND)                                                                                    \
    class NAME : public V787_EVENT {                                                                                 \
    public:                                                                                                          \
        explicit NAME(const FLOAT_POINT &position, int16_t key1 = 0, int16_t key2 = 0)                              \
            : V787_EVENT(KIND, position, key1, key2)                                                                 \
        {                                                                                                            \
        }                                                                                                            \
    };

LW_EVENT_KIND(DOWN_EVENT, 1)
LW_EVENT_KIND(UP_EVENT, 2)
LW_EVENT_KIND(EXIT_EVENT, 3)
LW_EVENT_KIND(DRAG_EVENT, 4)
// The pointer coming back over the view (kind 5).
LW_EVENT_KIND(CURSOR_EVENT, 5)
LW_EVENT_KIND(MULTI_CLICK_EVENT, 6)
LW_EVENT_KIND(MOTION_EVENT, 8)
LW_EVENT_KIND(KIND9_EVENT, 9)
#undef LW_EVENT_KIND

class TY_KEY_EVENT : public V787_EVENT {
public:
    TY_KEY_EVENT(const FLOAT_POINT &position, int32_t key_code, int16_t key1 = 0, int16_t key2 = 0)
        : V787_EVENT(7, position, key1, key2), keyCode(key_code)
    {
    }
    int32_t viewKeyCode() const { return keyCode; }
    // How many times the key has repeated (for the arrows, the view's
    // running count of arrow-key events); 0 for a single press.
    int32_t viewRepeatCount() const { return repeatCount; }
    void setRepeatCount(int32_t count) { repeatCount = count; }

private:
    int32_t keyCode;
    int32_t repeatCount = 0;
};
