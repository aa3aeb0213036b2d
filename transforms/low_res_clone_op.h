// LOW_RES_CLONE_OP: the clone stroke made on an offline working copy.  On
// the copy it paints like CLONE_OP: the pixels at the source offset (the
// stroke's first point less the clone source point), only within the limit
// box, with the session's cross-hair following the pointer on the source
// side.  Scaled up to the full-resolution picture it rebuilds itself as a
// CLONE_OP whose raster is cut from the full-resolution pixels beneath it
// (or from its own full-resolution source) at the scaled offset.
//
// Record: type 155, body 272 bytes, 12 slots: the low-resolution raster
// level as it is (older records of this level are widened by the usual
// rule).  Kind 4.  The stroke's first point is kept in the raster record's
// second point; the limit box, as for every raster op here, lives with the
// stroke in memory.
//
// The clone source (point, picture, editor) is the session's; every op of
// the class reads it when it gathers its data and at the press, and lets
// the picture and editor go when it releases its data.  A stroke on an
// offline copy must take its source from that same copy (-44201).
#pragma once

#include <cstdint>

#include "editor/source_defining_ops.h"
#include "paint/define_op_owner.h"
#include "transforms/low_res_raster_op.h"

constexpr int32_t LOW_RES_CLONE_OP_TYPE = 155;
constexpr int32_t LOW_RES_CLONE_OP_BODY_BYTES = 272;
constexpr int32_t LOW_RES_CLONE_OP_KIND = 4;
// "Please define the source point in the same picture..."
constexpr int32_t ERR_CLONE_SOURCE_ELSEWHERE = -44201;

class LOW_RES_CLONE_OP;
using LOW_RES_CLONE_OP_BASE = DEFINE_OP_OWNER<LOW_RES_RASTER_OP, DEFINE_CLONE_SRC_OP, LOW_RES_CLONE_OP>;

class LOW_RES_CLONE_OP : public LOW_RES_CLONE_OP_BASE {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(LOW_RES_CLONE_OP_TYPE, LOW_RES_CLONE_OP_BODY_BYTES, LOW_RES_RASTER_OP_REF_BYTES);
    }
    LOW_RES_CLONE_OP() : LOW_RES_CLONE_OP(newArgs()) {}
    explicit LOW_RES_CLONE_OP(const ImplConstr &args);

    int32_t viewKind() override { return LOW_RES_CLONE_OP_KIND; }

    // Scaling into an offline copy: the manager becomes the op's and the op
    // is scaled without a record and without a replacement.
    void scaleUniform(PICTURE *picture, OP_RASTER_MGR *mgr, float x_factor, float y_factor,
                      const LONG_POINT &anchor, BRED_OP **replacement_ptr) override;
    // Recorded and applied as the base does; then the first point moves by
    // the whole-pixel displacement and the limit box is computed again.
    void moveBy(float dx, float dy) override;
    using LOW_RES_RASTER_OP::moveBy;

    // Every handler first keeps the pointer (whole pixels, toward zero).
    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    using LOW_RES_RASTER_OP::handleEvent;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // Performs within the limit box; the picture's replay box is put back
    // afterwards, also when performing failed.
    void _perform() override;
    void _acqData() override;
    void _releaseData() override;

    // The first point less the source point; kept as the source offset.
    void getOffset(const LONG_POINT &position, LONG_POINT &offset) override;
    // The largest box around the first point whose pixels and source pixels
    // both lie in the picture; the point is kept as the first point and the
    // box as the limit box.
    void getLimitBBox(const LONG_POINT &position, BBOX &box) override;
    // The clone source picture's render store; -44201 on an offline copy
    // that is not the source picture, and when no source is set.
    void getSrcPixStore(PIX_STORE **store) override;

    // A CLONE_OP from the full-resolution store beneath, cut at the source
    // offset; or from the op's own full-resolution source.
    void _remap(PICTURE *picture, PIX_STORE *store, BRED_OP **result_ptr) override;
    void _remap(PICTURE *picture, BRED_OP **result_ptr) override;

    // The pointer position the handlers kept last (shared by the class).
    static LONG_POINT viewLastPointer();

private:
    // Keeps the pointer; whether it lies in the limit box.
    Boolean takePointer(const V787_EVENT &event);
    void followPointer();
};
