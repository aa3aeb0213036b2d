// PATTERN_OP: paints with a repeating picture instead of a colour.  A
// PAINT_OP (type 132, body 208 bytes) that keeps its own copy of a pattern
// in reference slot 7 (a RASTER) and a mirror mode at body offset 204:
//   0  the pattern as it is
//   1  the pattern above its top-to-bottom mirror image (twice as high)
//   2  the pattern beside its left-to-right mirror image (twice as wide)
//   3  the four-way mirror arrangement (twice as wide and high)
// Any other mode is refused, by the setter and in a stored record.
//
// The pattern is copied from the session's current pattern when a stroke
// gathers its data (unless the op was told to keep the one it was given),
// or handed over through `ChangePattern`; a later change of the session's
// pattern never reaches the op's copy.  Every `_perform` arranges the copy
// by the mirror mode into a working store (never stored, owned by the op)
// and renders the op's shape with a tiled source over it, so the tile
// repeats across the painted area; the paint colour is handed over as the
// second source.  An op without a pattern paints nothing.
#pragma once

#include <cstdint>

#include "paint/paint_op.h"

class PIX_STORE;
class RASTER;

constexpr int32_t PATTERN_OP_TYPE = 132;
constexpr int32_t PATTERN_OP_BODY_BYTES = 208;
constexpr int32_t PATTERN_OP_REF_SLOTS = 7;
constexpr int32_t PATTERN_OP_REF_BYTES = 4 * (PATTERN_OP_REF_SLOTS + 1);
constexpr int32_t PATTERN_OP_KIND = 38;
constexpr int32_t PATTERN_MIRROR_OFFSET = 204;
constexpr int32_t PATTERN_MIRROR_MODES = 4;
constexpr int32_t PATTERN_PROTO_ROW = 37;

class PATTERN_OP : public PAINT_OP {
public:
    static ImplConstr newArgs() { return newPersArgs(PATTERN_OP_TYPE, PATTERN_OP_BODY_BYTES, PATTERN_OP_REF_BYTES); }
    explicit PATTERN_OP(const ImplConstr &args);
    ~PATTERN_OP() override;

    int32_t viewKind() override { return PATTERN_OP_KIND; }

    // A mode outside 0 to 3 is refused (-3) and the stored one kept.
    void setMirrorMode(int32_t mode);
    int32_t viewMirrorMode() const;
    // Replaces the op's copy by a copy of the whole store; null takes the
    // session's current pattern.  When nothing can be copied (no pattern,
    // an empty one, or a failed copy) the op is left without a pattern.
    void ChangePattern(PIX_STORE *pattern);
    RASTER *viewPattern() const;
    // The arrangement the last `_perform` painted with; null before.
    PIX_STORE *viewOrientedPattern() const { return oriented; }
    // Cleared by makers that hand the pattern over themselves: a stroke
    // then keeps the pattern given through ChangePattern.
    void setUseCurrentPattern(Boolean use) { useCurrentPattern = use != FALSE; }
    Boolean viewUseCurrentPattern() const { return useCurrentPattern ? TRUE : FALSE; }

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    Boolean isEquivalent(BRED_OP *other) override;
    // Only into another PATTERN_OP.
    void _copyTo(BRED_OP *other) override;
    void _acqData() override;
    void _perform() override;

private:
    // The op's copy becomes a copy of the whole source (none for a null or
    // empty source); the old copy is deleted first.
    void replacePattern(PIX_STORE *source, const char *where);
    void putPattern(RASTER *pattern);
    void arrangePattern();
    void dropOriented();

    PIX_STORE *oriented = nullptr;
    bool useCurrentPattern = true;
};
