// DEFINE_TEXT_OP: the text tool's operation, which makes a new text lens
// at the clicked point.  A press on the selected text lens picks its glyphs
// instead (and a drag goes on picking); any other press runs the
// application's text-editing command, and a confirmed text is performed
// through the session: the new text shape becomes a lens of its own region
// and the one selected lens.  Never stored.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "text/text_op.h"

class PICTURE;

constexpr int32_t DEFINE_TEXT_OP_KIND = 60;
// performOn with no text (empty message).
constexpr int32_t ERR_DEFINE_TEXT_EMPTY = -40100;

// How the text meets the selection, chosen by the keys of the press.
enum DEFINE_TEXT_MODE : int16_t {
    // A new text lens: any selection is given up.
    DEFINE_TEXT_NEW = 801,
    // Shift held: made only over nothing or over groups.
    DEFINE_TEXT_SHIFT = 802,
    // The first key word -1: made only over selected groups.
    DEFINE_TEXT_SHIFT_ALT = 803,
};

class DEFINE_TEXT_OP : public TEXT_OP {
public:
    DEFINE_TEXT_OP() = default;

    int32_t viewKind() override { return DEFINE_TEXT_OP_KIND; }
    // The modify-text prototype, which Alt reaches; the op itself while
    // that prototype is not built.
    BRED_OP *viewAltOp() override;
    Boolean isEditing() override { return TRUE; }
    // Makes the text shape from the start point and, by the mode and the
    // picture's selection, a new selected lens of it; with no text at all
    // reports ERR_DEFINE_TEXT_EMPTY.  A font too small for any outline
    // makes nothing (the base shows its message).
    void performOn(BRED *editor) override;

    // Kind 9, keys, multi-clicks, kind 5 and exit end the operation as
    // they end the modify-text operation.
    void handleEvent(KIND9_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;
    // While a press on the selected text drags, the glyph range follows
    // and the operation goes on; otherwise the operation ends.
    void handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    // Ends the drag of a press on the selected text; always completes.
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    // Takes the point (truncated, also as the text's start point) and the
    // mode, then either passes the press to the selected text or lets the
    // user define a text and performs it in a progress level of its own.
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;

    int16_t viewMode() const { return mode; }
    void setMode(int16_t new_mode) { mode = new_mode; }
    const LONG_POINT &viewClickPoint() const { return clickPoint; }
    Boolean isDraggingText() const { return dragging; }

private:
    // Makes the lens; on failure takes back what it added to the picture's
    // display and selection, deletes what nobody else owns, and leaves the
    // error pending.
    void makeTextLens();
    void forgetEditor();
    // The drag continuation of the press on the selected text.
    void continueTextDrag(const FLOAT_POINT &point, Boolean *is_op_completed_ptr);

    int16_t mode = DEFINE_TEXT_NEW;
    LONG_POINT clickPoint;
    Boolean dragging = FALSE;
    BRED *editor = nullptr;
    PICTURE *picture = nullptr;
};
