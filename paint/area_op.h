// AREA_OP: the brush trace.  The user paints with the Brushes palette's
// current brush and stroke; what the brush covers is added to, or cut
// from, the selection while the stroke is drawn.
//
// A stroke with neither Shift nor Alt in the replace mode makes a new bit
// mask that becomes a new selected lens when the stroke ends.  Otherwise
// the stroke works on the selected region (or the first selected lens's
// region) in place, a vector outline turning into a bit mask first:
// Shift adds, else Alt or the subtract mode cut away, else it adds.  Any
// other selection is removed and the stroke makes a new lens.
//
// With the colour limit on, each sampled brush position selects only the
// pixels under the brush that are 4-connected to the pixel under its
// centre and close (COLOR_DIST_FILT) to the colour where the stroke began.
// A position is sampled once the brush has moved half its size from the
// last one on either axis; positions outside the picture are not read.
// The smoothing width (0 to 5) then closes gaps and holes of the limited
// trace when the stroke ends.
//
// Transient: no file, type 0, the operation base's body and 8 reference
// bytes; the prototype row 83 makes the one tool object (kind 57).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "tools/color_dist_filt.h"
#include "tools/shape_select_op.h"

class BRUSH;
class GEOM_INTERP;
class LENS;
class PIX_MAP;
class PIX_STORE;
class REGION;

constexpr int32_t AREA_OP_KIND = 57;
// "Brush\nInvalid Brush.\nPlease select a brush from brush palette.\nOK\t"
constexpr int32_t AREA_OP_NO_BRUSH_MESSAGE = 4030;
constexpr int16_t AREA_OP_MAX_SMOOTHING = 5;
constexpr float AREA_OP_DEFAULT_TOLERANCE = 0.09f;

class AREA_OP : public SHAPE_SELECT_OP {
public:
    AREA_OP();
    ~AREA_OP() override;
    AREA_OP(const AREA_OP &) = delete;
    AREA_OP &operator=(const AREA_OP &) = delete;

    int32_t viewKind() override { return AREA_OP_KIND; }

    // The stroke shape and brush of the Brushes palette, taken when the
    // editor starts the operation.  Without a brush message 4030 is shown
    // and the gesture ends silently (10000).
    void acquireData() override;
    // Forgets the stroke shape and the brush.
    void release() override;

    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    // Paints the newest part of the stroke into the target.
    void noteConstructionChange() override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;

    // ---- Options of the option pane
    void setCriteria(int32_t model, float t1, float t2, float t3);
    void viewCriteria(int32_t *model, float *t1, float *t2, float *t3) const;
    void setLimitByColor(Boolean on) { limitByColor = on ? 1 : 0; }
    Boolean viewLimitByColor() const { return limitByColor != 0 ? TRUE : FALSE; }
    // Kept to 0 to 5.
    void setSmoothing(int16_t width);
    int16_t viewSmoothing() const { return smoothing; }
    COLOR_DIST_FILT *viewFilter() const { return filter.get(); }

    // ---- Brush and spacing the tool switcher keeps for the palette
    void viewDefaultBrush(int16_t *column, int16_t *category, int16_t *row) override;
    void viewUserBrush(int16_t *column, int16_t *category, int16_t *row) override;
    void setUserBrush(int16_t column, int16_t category, int16_t row) override;
    void viewDefaultSpacing(int32_t *spacing) override { *spacing = defaultSpacing; }
    void viewUserSpacing(int32_t *spacing) override { *spacing = userSpacing; }
    void setUserSpacing(int32_t spacing) override { userSpacing = spacing; }
    virtual void setDefaultBrush(int16_t column, int16_t category, int16_t row);
    virtual void setDefaultSpacing(int32_t spacing) { defaultSpacing = spacing; }

    // ---- The stroke under way (for the tests and the display)
    PIX_MAP *viewTarget() const { return target; }
    GEOM_INTERP *viewBrush() const { return brush; }
    const BBOX &viewChangedBBox() const { return changed; }

    // Whether the target was shown with a dashed band when the stroke
    // began; shared by every brush trace.
    static inline Boolean targetWasDashed = FALSE;

protected:
    Boolean shapeNotifiesChange(GEOM_COMP *new_shape) override;

private:
    void _perform();
    void performLimited();
    // Paints the stroke's newest part into the target, or clears it.
    void paintStroke();
    bool chooseTarget();
    void fitFilterTo(PIX_STORE *store);
    bool addsToTarget() const;
    void makeNewLens();
    void finishEditedRegion();
    // Puts the region's former vector outline out of the picture's display
    // and deletes it: the region keeps the bit mask.
    void retireOldOutline();
    void resetStroke();
    void finish();

    std::unique_ptr<COLOR_DIST_FILT> filter;
    int16_t limitByColor = 0;
    int16_t smoothing = 0;
    int16_t defaultBrush[3] = {5, 0, 0};
    int16_t userBrush[3] = {5, 0, 0};
    int32_t defaultSpacing = 25;
    int32_t userSpacing = 25;

    // Held from acquireData to release.
    GEOM_COMP *stroke = nullptr;
    GEOM_INTERP *brush = nullptr;
    bool alphasTaken = false;

    // Held from the press to the end or abort of the stroke.
    PIX_STORE *store = nullptr;
    int32_t storeWidth = 0;
    int32_t storeHeight = 0;
    PIX_MAP *target = nullptr;
    REGION *region = nullptr;
    LENS *lens = nullptr;
    GEOM_COMP *oldOutline = nullptr;
    BBOX changed;
    bool newRegion = false;
    bool firstSample = true;
    bool strokeInBand = false;
    int32_t halfBrush = 0;
    LONG_POINT lastSample{-1, -1};
};
