// LOW_RES_CLIP_OP: the image clip made on an offline working copy.  On the
// reduced copy it captures the pixels under the selection as a CLIP_OP
// does; scaled up to the full-resolution picture it rebuilds itself as an
// ordinary CLIP_OP holding the full-resolution pixels of its shape's box
// (taken from the graphics beneath replayed at full resolution, or from
// its own full-resolution source), with every recorded transform replayed.
//
// It is never built by hand (the construction notifications and the limit
// box are refused, -3) and copies with no offset.  Its colour is the
// session's foreground colour at the time it acquires its data.  Between a
// perform and the recording of its copy it keeps the picture's graphic
// list, which the copy takes over; each perform takes the list afresh.
//
// Record: type 154, body 272 bytes, 12 slots (the low-resolution level's
// own; this level adds nothing); older records of this level are widened
// by the usual rule.  Kind 5.
#pragma once

#include <cstdint>

#include "transforms/low_res_raster_op.h"

constexpr int32_t LOW_RES_CLIP_OP_TYPE = 154;
constexpr int32_t LOW_RES_CLIP_OP_BODY_BYTES = 272;
constexpr int32_t LOW_RES_CLIP_OP_REF_SLOTS = 12;
constexpr int32_t LOW_RES_CLIP_OP_REF_BYTES = 4 * (LOW_RES_CLIP_OP_REF_SLOTS + 1);
constexpr int32_t LOW_RES_CLIP_OP_KIND = 5;
constexpr int32_t LOW_RES_CLIP_OP_PROTO_ROW = 55;

class LOW_RES_CLIP_OP : public LOW_RES_RASTER_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(LOW_RES_CLIP_OP_TYPE, LOW_RES_CLIP_OP_BODY_BYTES, LOW_RES_CLIP_OP_REF_BYTES);
    }
    LOW_RES_CLIP_OP() : LOW_RES_CLIP_OP(newArgs()) {}
    explicit LOW_RES_CLIP_OP(const ImplConstr &args);
    ~LOW_RES_CLIP_OP() override = default;

    int32_t viewKind() override { return LOW_RES_CLIP_OP_KIND; }
    Boolean isEditing() override { return TRUE; }
    Boolean recordsOnCompletion() override { return TRUE; }
    // Scaled into a picture at another resolution: the manager becomes the
    // op's and the op is scaled without recording the scale; no
    // replacement (the caller's value stays as it was).
    void scaleUniform(PICTURE *picture, OP_RASTER_MGR *mgr, float x_factor, float y_factor, const LONG_POINT &anchor,
                      BRED_OP **replacement_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // Never built by hand: -3 each.
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;
    void getOffset(const LONG_POINT &position, LONG_POINT &offset) override;
    // No limit: -3.
    void getLimitBBox(const LONG_POINT &position, BBOX &box) override;
    // The render store of the op's picture (the session's current picture
    // when the op has none).
    void getSrcPixStore(PIX_STORE **store) override;

    // A CLIP_OP of the op's shape's box, its pixels copied from the
    // full-resolution store through a scratch store of the session's
    // scratch manager, which is given back whatever happens.
    void _remap(PICTURE *picture, PIX_STORE *store, BRED_OP **result_ptr) override;
    // A CLIP_OP made from the op's own full-resolution source store.
    void _remap(PICTURE *picture, BRED_OP **result_ptr) override;

    // The session's foreground colour becomes the op's colour; nothing
    // else is acquired.
    void _acqData() override;
    // Nothing: the graphics beneath stay for the copy the editor records.
    void _releaseData() override {}
    // A new op takes the graphic list of the picture it performs on, every
    // time, before capturing.
    void _perform() override;

private:
    // Builds the CLIP_OP from a source store; null with the error pending
    // when it cannot be made.
    BRED_OP *newFullClip(PICTURE *picture, PIX_STORE *source, const char *where);
};
