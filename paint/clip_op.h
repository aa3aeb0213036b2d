// CLIP_OP (type 5, kind 5): turns pixels of the picture into an image clip
// lens: the area of the selected region, or a selected lens whose recorded
// operations the clip replaces ("Convert to Image Clip").  The pixels taken
// are held in the raster and placed back through the shape when the op is
// performed or replayed.
//
// Stored: the RASTER_OP record as it is (256 body bytes, 8 slots); the clip
// adds no level.  In memory it keeps one mark, set when a perform converted
// a lens: a duplicate takes the mark over and the op it was copied from
// clears it.
//
// A new op (not a recorded copy) performs by the selection: a region is
// captured; a lens is converted unless the op itself or one of the lens's
// operations uses the Mask Out option (4041 and 4040, nothing changed);
// any other selection, or the border interpreter, shows 4039.  Each ends
// in the silent abort after its message.
#pragma once

#include <cstdint>

#include "paint/raster_op.h"

constexpr int32_t CLIP_OP_TYPE = 5;
constexpr int32_t CLIP_OP_KIND = 5;
constexpr int32_t CLIP_OP_PROTO_ROW = 54;
constexpr int32_t MSG_CLIP_SELECTION = 4039;
constexpr int32_t MSG_CLIP_MASK_OUT_OPS = 4040;
constexpr int32_t MSG_CLIP_MASK_OUT = 4041;

class CLIP_OP : public RASTER_OP {
public:
    static ImplConstr newArgs() { return newPersArgs(CLIP_OP_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_BYTES); }
    CLIP_OP() : CLIP_OP(newArgs()) {}
    explicit CLIP_OP(const ImplConstr &args);
    ~CLIP_OP() override = default;

    int32_t viewKind() override { return CLIP_OP_KIND; }
    Boolean isEditing() override { return TRUE; }
    Boolean recordsOnCompletion() override { return TRUE; }
    // Scales through the raster's scale about the anchor; no replacement.
    void scaleUniform(PICTURE *picture, OP_RASTER_MGR *mgr, float x_factor, float y_factor, const LONG_POINT &anchor,
                      BRED_OP **replacement_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // A clip is never built by hand: -3.
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override {}
    void _perform() override;
    void getOffset(const LONG_POINT &position, LONG_POINT &offset) override;
    void getLimitBBox(const LONG_POINT &position, BBOX &box) override;
    void getSrcPixStore(PIX_STORE **store) override;

    Boolean isConverted() const { return converted; }

protected:
    // The session's foreground colour becomes the op's colour.
    void _acqData() override;
    void _releaseData() override {}

private:
    void convertLens(PICTURE *picture);
    Boolean converted = FALSE;
};
