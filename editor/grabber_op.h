// GRABBER_OP: the hand tool.  Dragging moves the view over the picture so
// that the picture stays under the pointer; at a reduced zoom the scroll
// is the picture movement times the zoom (level -1 halves it).  Transient:
// persistent type 0, the bare operation record, never recorded.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "picture/op_bases/bred_op.h"

class CANVAS_WINDOW;

constexpr int32_t GRABBER_OP_KIND = 81;

class GRABBER_OP : public BRED_OP {
public:
    GRABBER_OP();
    ~GRABBER_OP() override;

    int32_t viewKind() override { return GRABBER_OP_KIND; }
    // The press: the editor's window becomes the one scrolled and the zoom
    // fixes the speed; the operation stays incomplete.
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    // Scrolls the view by the movement since the last event (scaled by the
    // speed, truncated toward zero) as the view's own scrolling does, held
    // to the picture; a drag that does not move scrolls nothing.
    // The last position becomes the picture point the pointer rests over
    // once the view has moved.
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    // The drag ends: the operation completes and forgets the window.
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    using BRED_OP::handleEvent;

    float viewSpeed() const { return speed; }
    BRED *viewEditor() const { return editor; }
    static CANVAS_WINDOW *viewScrolledWindow() { return scrolled; }
    static LONG_POINT viewLastPosition() { return last; }

private:
    float speed = 1.0f;
    // Picture pixels per display pixel while zoomed out, else 1.
    int32_t reduction = 1;
    BRED *editor = nullptr;
    // One drag at a time, whichever grabber runs it.
    static inline LONG_POINT last;
    static inline CANVAS_WINDOW *scrolled = nullptr;
};
