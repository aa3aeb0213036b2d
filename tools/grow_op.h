// GROW_OP: the magic wand.  The pixels under the gesture are the seeds; the
// selection grows from them over the 4-connected pixels whose colour lies
// in some seed's box (COLOR_DIST_FILT), and a smoothing width closes gaps
// and holes narrower than about twice that width.
//
// The seeds are the pixels the stroke passes over, one pixel wide.  A
// wand cannot run on a picture shown in fast mode (message 4093).
//
// The filter is made for the RGB type with the default criteria and made
// again for the store's pixel type, keeping model and tolerances, whenever
// the two differ.  Transient: no file, type 0, the operation base's body.
#pragma once

#include <cstdint>
#include <memory>

#include "tools/color_dist_filt.h"
#include "tools/shape_select_op.h"

class FREEHAND_STR;
class GEOM_INTERP;
class PIX_MAP;
class PIX_STORE;

constexpr int32_t GROW_OP_KIND = 63;
// "Invalid selection mode"
constexpr int32_t ERR_GROW_OP_SELECTION_MODE = -28901;
// "Magic Wand can not be use while in Fast Mode."
constexpr int32_t GROW_OP_FAST_MODE_MESSAGE = 4093;

class GROW_OP : public SHAPE_SELECT_OP {
public:
    GROW_OP();
    ~GROW_OP() override;

    int32_t viewKind() override { return GROW_OP_KIND; }

    // The click or drag is a freehand stroke, reused for every gesture.
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    // The pixels under the stroke seed the grow; the grown mask becomes
    // the selection or is added to or cut from the selected region's mask.
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;

    void setCriteria(int32_t model, float t1, float t2, float t3);
    void viewCriteria(int32_t *model, float *t1, float *t2, float *t3) const;
    void setSmoothing(int16_t width) { smoothing = width; }
    int16_t viewSmoothing() const { return smoothing; }
    COLOR_DIST_FILT *viewFilter() const { return filter.get(); }

    // Grows `mask` (the seed pixels, painted in) over the store: the seeds
    // are the colours of the pixels `interp` produces for the mask; the
    // mask is condensed, closed by the smoothing width and condensed again.
    // The filter's seeds are cleared afterwards.
    void growMask(PIX_STORE *store, GEOM_INTERP *interp, PIX_MAP *mask);

private:
    void fitFilterTo(PIX_STORE *store);
    void combineWith(PIX_MAP *grown);
    void finish();

    std::unique_ptr<FREEHAND_STR> stroke;

    std::unique_ptr<COLOR_DIST_FILT> filter;
    int16_t smoothing = 5;
};
