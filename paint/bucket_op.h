// BUCKET_OP: the bucket fill.  A click plants the clicked pixel in an empty
// bit mask and grows the mask over the 4-connected pixels of the picture's
// working store whose colours lie within the tolerances of the clicked
// pixel's (`Grow`, through a COLOR_DIST_FILT); `Fill` then has the picture
// render the mask through a fill interpreter with the fill colour.  The
// grown mask is the operation's shape (slot 2) and is stored with a
// recorded copy, with a one-point seed marker through the click (slot 6),
// so that a replay paints the same area or, when the stored grow no longer
// applies, grows again from the marker.
//
// Growth stays inside the selection: within the selected region's outline
// or the first selected lens's region (a recorded copy: its own lens's
// region), or outside it while the region layer is in its mask-out mode.
//
// Stored record: type 220, body 228 bytes, 6 references; bytes 0 to 203 and
// slots 1 to 4 are GRAPHIST_GI_OP's, then
//   204 int32  colour model of the criterion, 901 to 903 (901 new)
//   208 float  x 4  tolerances, fractions of a channel's range (0.09 new);
//              the fourth is kept, copied, compared and interpolated only
//   224 byte   grow-valid flag: the stored mask is a grow that covered a
//              pixel with the current criteria
//   slot 5 the fill colour (the session's foreground, borrowed, on the live
//   operation; an own copy on a recorded one), slot 6 the seed marker
//   (CONSTRAINED_STR, owned).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/long_point.h"
#include "paint/graphist_gi_op.h"

class COLOR;
class COLOR_DIST_FILT;
class FILL_INTERP;
class GEOM_COMP;
class PIX_MAP;
class SELECTION;

constexpr int32_t BUCKET_OP_TYPE = 220;
constexpr int32_t BUCKET_OP_BODY_BYTES = 228;
constexpr int32_t BUCKET_OP_REF_SLOTS = 6;
constexpr int32_t BUCKET_OP_KIND = 55;

namespace bucket_offsets {
constexpr int32_t MODEL = 204;
constexpr int32_t TOLERANCES = 208;
constexpr int32_t GROW_VALID = 224;
}  // namespace bucket_offsets

class BUCKET_OP : public GRAPHIST_GI_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(BUCKET_OP_TYPE, BUCKET_OP_BODY_BYTES, 4 * (BUCKET_OP_REF_SLOTS + 1));
    }
    explicit BUCKET_OP(const ImplConstr &args);
    ~BUCKET_OP() override;

    int32_t viewKind() override { return BUCKET_OP_KIND; }
    BRED_OP *viewAltOp() override;
    // The bucket gathers its data in Fill.
    void acquireData() override {}
    void release() override {}

    // ---- Settings
    void setColorModel(int32_t model);
    void setTolerances(float t1, float t2, float t3, float t4);
    void setColor(COLOR *color);
    void setGrowInvalid(Boolean invalid);
    void viewColorAndOpacity(float *opacity, COLOR **color) const;
    void viewCriteria(int32_t *model, float *t1, float *t2, float *t3, float *t4) const;
    Boolean viewGrowValid() const;
    const LONG_POINT &viewSeedPoint() const { return seedPoint; }
    void setSeedPoint(const LONG_POINT &point) { seedPoint = point; }
    GEOM_COMP *viewSeedMarker() const;
    PIX_MAP *viewMask() const;
    COLOR *viewFillColor() const;
    COLOR_DIST_FILT *viewCriterion() const { return criterion.get(); }

    // ---- The two steps (the events pass false, _perform true)
    void Grow(Boolean is_replayed);
    void Fill(Boolean is_replayed);
    void _perform() override;

    // ---- Events
    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(KIND9_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;

    // ---- Copies
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void _copyTo(BRED_OP *other) override;
    Boolean isEquivalent(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;
    void viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2) override;

    // ---- Transforms (only with a seed marker)
    // The seed point moves by the displacements, each sum truncated toward
    // zero; marker and mask by the displacements truncated.
    void moveBy(float x, float y);
    void moveBy(int32_t x, int32_t y) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float matrix[3][3]) override;
    using GRAPHIST_GI_OP::flip;
    using GRAPHIST_GI_OP::perspective;
    using GRAPHIST_GI_OP::rotate;
    using GRAPHIST_GI_OP::shear;

private:
    bool checkRecord();
    void giveCriteria();
    void putFillColor(COLOR *color, bool owned);
    void putSeedMarker(GEOM_COMP *marker);
    PICTURE *growPicture();
    GEOM_COMP *limitShape(PICTURE *pic, std::unique_ptr<GEOM_COMP> &made);
    void clearSelectionDisplay(PICTURE *pic);
    void afterTransform();
    void endClick(Boolean *is_op_completed_ptr);
    float tolerance(int32_t i) const;

    LONG_POINT seedPoint;
    SELECTION *selection = nullptr;
    std::unique_ptr<COLOR_DIST_FILT> criterion;
    std::unique_ptr<FILL_INTERP> ownInterp;
    bool ownsColor = false;
};
