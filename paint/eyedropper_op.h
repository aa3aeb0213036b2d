// EYEDROPPER_OP: the Eyedropper tool.  While a button is held over a
// picture window it reads the colour the window shows under the pointer,
// averaged over a square of 1, 3 or 5 pixels a side, and makes it the
// foreground colour: the Tools palette's swatches and the Colors palette
// follow.  It records nothing.  One instance serves the program (the paint
// operations hand it out while Alt is held).
//
// Samples are taken on the button going down, on every drag while the
// pointer is inside the window, and at once when the pointer comes back
// (event kind 5) after leaving it; button up ends the operation.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "picture/op_bases/bred_op.h"

class RGB_COLOR;
class V787_EVENT;

constexpr int32_t EYEDROPPER_OP_KIND = 67;

// A colour as a swatch value 0x00BBGGRR, each channel x 255 truncated.
uint32_t swatchValue(float red, float green, float blue);

class EYEDROPPER_OP : public BRED_OP {
public:
    EYEDROPPER_OP();
    ~EYEDROPPER_OP() override;
    // The program's one eyedropper.
    static EYEDROPPER_OP *instance();

    int32_t viewKind() override { return EYEDROPPER_OP_KIND; }
    using BRED_OP::handleEvent;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;

    // The edge of the sampled square, set by the option panel (1, 3 or 5).
    int16_t sampleSize = 1;

    RGB_COLOR *viewPickedColor() const { return picked; }
    const LONG_POINT &viewSamplePoint() const { return samplePoint; }
    BRED *viewEditor() const { return editor; }

private:
    void sampleAt(const V787_EVENT &event);

    BRED *editor = nullptr;
    RGB_COLOR *picked = nullptr;
    LONG_POINT samplePoint;
    Boolean outside = FALSE;
};
