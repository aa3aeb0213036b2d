// COLOR_SPREAD_OP: the gradient fill.  It fills the picture's current
// target with a two-colour gradient laid along a construction shape: a
// line, circle, ellipse, rectangle or square, dragged by the user or built
// from the selection's box, or the outline of each target itself (contour
// fitted).  When it performs, it turns the shape into a colour spread of
// the matching kind and has the picture render a fill interpreter's runs
// with the spread as their source, once per target (the whole picture, the
// selected region, or each selected lens and each member of a selected
// group).
//
// Stored record: type 7, body 220 bytes, 7 references.  Bytes 0 to 203 and
// slots 1 to 4 are GRAPHIST_GI_OP's; then
//   204 byte   drawn flag: 1 after a drag, 0 after a shape built from a box
//   208 int32  spread type, 701 to 706 (701 new)
//   212 int32  depth in pixels, for the contour-fitted type (1 new)
//   216 int32  angle in whole degrees, -359 to 359 (0 new)
//   slot 5 first colour (COLOR, white new), slot 6 second colour (black
//   new), slot 7 construction shape (none for 706); all three owned.
// A stored type outside 701 to 706, or a slot holding another kind of
// object, is refused as damaged.  A copy made for a picture is a recorded
// copy and owns every part it holds.
//
// Codes: -32500 "Invalid spread type"; -32501 a type that needs a
// construction shape performed without one.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "paint/graphist_gi_op.h"

class COLOR;
class COLOR_SPREAD;
class GEOM_COMP;
class RBAND_REND_LAYER;
class REGION;
class SELECTION;

constexpr int32_t COLOR_SPREAD_OP_TYPE = 7;
constexpr int32_t COLOR_SPREAD_OP_BODY_BYTES = 220;
constexpr int32_t COLOR_SPREAD_OP_REF_SLOTS = 7;
constexpr int32_t COLOR_SPREAD_OP_KIND = 13;
constexpr int32_t ERR_GRADIENT_TYPE = -32500;
constexpr int32_t ERR_GRADIENT_NO_SHAPE = -32501;

namespace gradient_offsets {
constexpr int32_t DRAWN = 204;
constexpr int32_t TYPE = 208;
constexpr int32_t DEPTH = 212;
constexpr int32_t ANGLE = 216;
}  // namespace gradient_offsets

// The angle (or, for type 706, the depth) a fraction t of the way from p
// to q: the angle the short way round, not brought back into -359 to 359.
int32_t interpolateGradientValue(int32_t type, int32_t p, int32_t q, float t);

class COLOR_SPREAD_OP : public GRAPHIST_GI_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(COLOR_SPREAD_OP_TYPE, COLOR_SPREAD_OP_BODY_BYTES, 4 * (COLOR_SPREAD_OP_REF_SLOTS + 1));
    }
    explicit COLOR_SPREAD_OP(const ImplConstr &args);
    ~COLOR_SPREAD_OP() override;

    int32_t viewKind() override { return COLOR_SPREAD_OP_KIND; }

    // ---- Settings
    void setType(int32_t type);
    int32_t viewSpreadType() const;
    // Rebuilds the construction shape from the current selection's box.
    void noteTypeChange();
    void setFirstColor(COLOR *color);
    void setSecondColor(COLOR *color);
    // Degrees modulo 360, keeping the sign.
    void setAngle(int32_t degrees);
    int32_t viewAngle() const;
    void setDepth(int32_t depth);
    int32_t viewDepth() const;
    Boolean viewDrawn() const;
    void viewColors(COLOR **first, COLOR **second) const;
    // The drawn flag, the opacity, the type, and the depth (type 706) or
    // the angle.
    void viewSettings(Boolean *drawn, float *opacity, int32_t *type, int32_t *value) const;
    GEOM_COMP *viewConstructionShape() const;
    Boolean viewAngleFromShape() const { return angleFromShape; }

    // ---- Performing
    void performOn(BRED *editor) override;
    void replayOn(PICTURE *picture) override;
    void viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2) override;
    // For the contour-fitted type the box takes in the outline's box.
    void widenDamageBBox(BBOX &box, GEOM_COMP *outline);

    // ---- Drag
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;

    // ---- Copies
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // Into another gradient fill only.
    void copyTo(BRED_OP *other);
    void _copyTo(BRED_OP *other) override;
    Boolean isEquivalent(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;

    // ---- Transforms: the construction shape follows the lens.
    void moveBy(int32_t x, int32_t y) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    void perspective(const float matrix[3][3]) override;
    using GRAPHIST_GI_OP::flip;
    using GRAPHIST_GI_OP::perspective;
    using GRAPHIST_GI_OP::rotate;
    using GRAPHIST_GI_OP::shear;

    void _acqData() override;
    void _perform() override;
    // Builds the construction shape from the selection's box.
    void _constructShape();

private:
    struct TARGET;
    bool checkRecord();
    COLOR *colorPart(int32_t slot) const;
    void putColorInto(int32_t slot, COLOR *color);
    void putConstructionShape(GEOM_COMP *shape);
    void hideConstructionShape();
    void dropConstructionShape();
    COLOR_SPREAD *buildSpread();
    void turnToStoredAngle(GEOM_COMP *shape, int32_t shape_angle);
    void renderTargets(COLOR_SPREAD *spread, GEOM_INTERP *interp);
    void renderTarget(COLOR_SPREAD *spread, GEOM_INTERP *interp, const TARGET &target);
    TARGET regionTarget(REGION *region, GEOM_COMP *whole);

    SELECTION *selection = nullptr;
    RBAND_REND_LAYER *rbandLayer = nullptr;
    Boolean angleFromShape = FALSE;
};
