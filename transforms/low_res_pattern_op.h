// LOW_RES_PATTERN_OP: the pattern fill made on an offline working copy.
// It keeps the pattern it was performed with (the session's pattern at
// full scale, slot 13) so that, scaled up to the full-resolution picture,
// it rebuilds itself as an ordinary PATTERN_OP painting with that pattern
// and the op's own colour and settings.
//
// Performed by the user (not a recorded copy), it fills the selected
// region, or with Mask Out the whole picture, with the session's pattern
// reduced by the picture's offline factor, so that the pattern keeps its
// full-resolution scale on the offline copy; the filled raster (slot 7)
// and the area (slot 6, a bit mask) are what its recorded copy replays.
// It is meant for offline copies only: on a picture with no offline
// factor there is no reduction to make, and it is refused (-3) before
// anything changes.  So are a border interpreter (-44405), no current
// pattern (-44406) and a selection that is neither a region nor lenses
// (-44401).
//
// Record: type 156, body 272 bytes, 13 slots (slot 13 the pattern store,
// the op's own); older records of this level are widened by the usual
// rule.  Kind 38.
#pragma once

#include <cstdint>

#include "transforms/low_res_raster_op.h"

constexpr int32_t LOW_RES_PATTERN_OP_TYPE = 156;
constexpr int32_t LOW_RES_PATTERN_OP_BODY_BYTES = 272;
constexpr int32_t LOW_RES_PATTERN_OP_REF_SLOTS = 13;
constexpr int32_t LOW_RES_PATTERN_OP_REF_BYTES = 4 * (LOW_RES_PATTERN_OP_REF_SLOTS + 1);
constexpr int32_t LOW_RES_PATTERN_OP_KIND = 38;
constexpr int32_t LOW_RES_PATTERN_SLOT = 13;
constexpr int32_t ERR_LR_PATTERN_SELECTION = -44401;
constexpr int32_t ERR_LR_PATTERN_BORDER = -44405;
constexpr int32_t ERR_LR_PATTERN_NONE = -44406;
// The message shown before a text region's text is dropped.
constexpr int32_t LR_PATTERN_TEXT_MESSAGE = 4000;

class LOW_RES_PATTERN_OP : public LOW_RES_RASTER_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(LOW_RES_PATTERN_OP_TYPE, LOW_RES_PATTERN_OP_BODY_BYTES, LOW_RES_PATTERN_OP_REF_BYTES);
    }
    explicit LOW_RES_PATTERN_OP(const ImplConstr &args);
    ~LOW_RES_PATTERN_OP() override;

    int32_t viewKind() override { return LOW_RES_PATTERN_OP_KIND; }

    PIX_STORE *viewPatternStore() const;
    // The op takes the store as its pattern (deleting the one it held).
    void setPatternStore(PIX_STORE *store);

    // A recorded copy replays its raster; otherwise the fill above.
    void _perform() override;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // A PATTERN_OP painting with the op's pattern, colour and shape.
    void _remap(PICTURE *picture, PIX_STORE *store, BRED_OP **result_ptr) override;
    using LOW_RES_RASTER_OP::_remap;

private:
    // Slot 7 becomes the reduced pattern repeated over the area's box and
    // is painted through the area.
    void fillAndRender(PICTURE *picture, GEOM_INTERP *interp, PIX_STORE *raster, PIX_STORE *reduced);
};
