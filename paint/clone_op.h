// CLONE_OP (type 55, kind 4): the Clone tool's brush.  Once a source point
// is set (the define-source operation, handed out as the alternate
// operation), every stroke paints the source picture's pixels found at the
// same displacement from the source point as the stroke's pixels have from
// its first point.  The cross-hair in the source picture follows the
// pointer on the source side while the stroke is drawn and returns to the
// source point when it ends.
//
// Stored: the raster operation's record as it is (256 body bytes, 8
// slots; an older, shorter record is widened under type 55).  The source
// store, offset and limit box are named by the hooks below when the
// stroke's first point is known; a recorded stroke keeps the pixels it
// showed and replays without the session's clone source.
//
// The limit box holds the pixels whose own position lies in the target
// picture and whose source position lies in the source picture (both
// stores taken to start at 0, 0).  Drags outside it neither paint nor move
// the cross-hair.  A stroke that begins on the marker in the source
// editor takes the marker off the picture while it paints, so the marker
// is never copied.
#pragma once

#include <cstdint>

#include "editor/source_defining_ops.h"
#include "paint/define_op_owner.h"
#include "paint/raster_op.h"

constexpr int32_t CLONE_OP_TYPE = 55;
constexpr int32_t CLONE_OP_KIND = 4;
constexpr int32_t MSG_CLONE_SOURCE_NOT_SET = 4042;

// The limit box of a clone stroke beginning at `first` with the source
// point `source`, over a target of tW x tH and a source of sW x sH pixels:
// the pixels both pictures hold at that displacement.
BBOX cloneLimitBox(const LONG_POINT &first, const LONG_POINT &source, int32_t target_width, int32_t target_height,
                   int32_t source_width, int32_t source_height);

class CLONE_OP;
using CLONE_OP_BASE = DEFINE_OP_OWNER<RASTER_OP, DEFINE_CLONE_SRC_OP, CLONE_OP>;

// The define-source operation (the alternate operation) and the tool
// notices it hears come from the owner base.
class CLONE_OP : public CLONE_OP_BASE {
public:
    static ImplConstr newArgs() { return newPersArgs(CLONE_OP_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_BYTES); }
    CLONE_OP() : CLONE_OP(newArgs()) {}
    explicit CLONE_OP(const ImplConstr &args);
    ~CLONE_OP() override;

    int32_t viewKind() override { return CLONE_OP_KIND; }

    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    using RASTER_OP::handleEvent;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void _perform() override;

    // The offset is the first point less the source point.
    void getOffset(const LONG_POINT &position, LONG_POINT &offset) override;
    void getLimitBBox(const LONG_POINT &position, BBOX &box) override;
    // The source picture's pixels as it currently shows them.
    void getSrcPixStore(PIX_STORE **store) override;

    // Whether the stroke began on the marker in the source editor.
    Boolean isOnMarker() const { return onMarker; }

protected:
    void _acqData() override;
    void _releaseData() override;

private:
    // The pointer from the event; whether it lies in the limit box.
    Boolean takePointer(const V787_EVENT &event);
    void centreMarkerOnSource();
    // The stroke painted, the marker taken off meanwhile where it lies in
    // the way.
    void performStroke();

    Boolean onMarker = FALSE;
    LONG_POINT strokeOffset;
};
