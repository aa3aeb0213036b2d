// GEOM_OP: the operation base of every tool that builds a shape from
// pointer input (selection tools, painting strokes, the zoom rectangle).
//
// The operation creates the shape on the first press of a construction
// (`noteConstructionBegin`), hands every event to it, remembers the last
// pointer position, and when the shape reports itself complete calls
// `noteConstructionEnd`, where the subclass consumes the shape.  Any error
// during the handling of an event aborts the construction
// (`noteConstructionAbort`) while the first error stays pending for the
// editor.  The operation never deletes the shape.
//
// It adds no stored field: its stored part is the operation base's level.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "geometry/shape_events.h"
#include "picture/op_bases/bred_op.h"

class GEOM_COMP;

// "Unknown event type"
constexpr int32_t ERR_UNKNOWN_EVENT_TYPE = -5910;

// What a shape-building operation asks of the session and the editor.
class GEOM_OP_HOST {
public:
    static GEOM_OP_HOST *current() { return installed; }
    static void install(GEOM_OP_HOST *host) { installed = host; }

    // The session's flag that an event is being handled.
    virtual void setEventInProgress(Boolean in_progress) = 0;
    // The running fade of the current brush back to full strength.
    virtual void resetBrushFade() = 0;
    // The progress text from the operation (on a button release).
    virtual void updateProgressText(BRED_OP *op) = 0;
    virtual void resetAllCursors() = 0;
    // The picture an editor shows.
    virtual PICTURE *viewEditorPicture(BRED *editor) = 0;

protected:
    GEOM_OP_HOST() = default;
    virtual ~GEOM_OP_HOST() = default;

private:
    static inline GEOM_OP_HOST *installed = nullptr;
};

class GEOM_OP : public BRED_OP {
public:
    explicit GEOM_OP(const ImplConstr &args);
    ~GEOM_OP() override;

    // The modifier keys of the press that began the current construction,
    // shared by all shape-building operations: Shift when either key field
    // was 16, Alt when the first was -1.
    static inline Boolean shiftHeldAtBegin = FALSE;
    static inline Boolean altHeldAtBegin = FALSE;

    virtual void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr);
    virtual void noteConstructionChange() {}
    virtual void noteConstructionEnd() {}
    virtual void noteConstructionAbort() {}

    // A construction under way in the closing editor is aborted.
    void noteEditorClosing(BRED *closing) override;

    void handleEvent(KIND9_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;

    // The one path from a handler to the shape.  An event whose own kind
    // differs from `kind`, or a kind outside 1..9, reports -5910 and aborts
    // the construction.  Events reaching an idle operation (no shape) other
    // than through a press are ignored.
    void _handleEvent(int32_t kind, V787_EVENT &event, Boolean *is_op_completed_ptr);

    // An event's position in whole picture pixels (tag kept; x and y
    // truncated toward zero and kept in the 32-bit range, NaN as 0).
    static LONG_POINT eventPoint(const V787_EVENT &event);
    // Has the host reset the cursors of every editor.
    static void resetCursors();

    // The operation's own shape; the base's virtual form stays callable.
    GEOM_COMP *viewShape() const { return shape; }
    using BRED_OP::viewShape;
    BRED *viewEditor() const { return editor; }
    PICTURE *viewPicture() const { return picture; }
    const LONG_POINT &viewLastPosition() const { return lastPosition; }

protected:
    // Whether the new shape wants noteConstructionChange after every event
    // that does not complete it (the shape's painted-while-built setting);
    // read once when the construction begins.
    virtual Boolean shapeNotifiesChange(GEOM_COMP *new_shape)
    {
        (void)new_shape;
        return FALSE;
    }

    GEOM_COMP *shape = nullptr;
    BRED *editor = nullptr;
    PICTURE *picture = nullptr;
    LONG_POINT lastPosition;
    Boolean notifyOnChange = FALSE;

private:
    void forget();
};
