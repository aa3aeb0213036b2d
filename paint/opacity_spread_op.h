// OPACITY_SPREAD_OP: lays an opacity spread on the regions of the selected
// lenses, or on the selected region when no lens is selected, so that each
// region's alpha fades from the inside to the outside opacity in the chosen
// pattern.  It is driven by a drag (the tool: a line, circle, ellipse,
// rectangle or square is dragged on the rubber-band layer) or directly
// (`performOn`, the Lens Setup dialog: the shape is fitted to the
// selection's box and the angle).  Each region gets its own copy of one
// spread; the operation is never recorded and has no stored record of its
// own (the GEOM_OP layout, type 0, body 44, one reference word).
//
// Settings: type 700 to 706 (701 new), inside and outside opacity 0 to 1
// (0.01 and 1.0 new; the session's prototype starts at 1.0 and 0.0), angle
// -359 to 359 (0), depth of the contour-fitted band 0 or more (0).
// Codes: -31700 type, -31701 opacity, -31702 depth, -31703 a drag of a
// type with no shape to drag (706, and 700), -31704 a spread that needs a
// construction shape performed without one.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "picture/op_bases/geom_op.h"

class GEOM_COMP;
class OPACITY_SPREAD;
class RBAND_REND_LAYER;
class REGION;
class SELECTION;

constexpr int32_t OPACITY_SPREAD_OP_KIND = 66;
constexpr int32_t ERR_OPACITY_SPREAD_TYPE = -31700;
constexpr int32_t ERR_OPACITY_SPREAD_OPACITY = -31701;
constexpr int32_t ERR_OPACITY_SPREAD_DEPTH = -31702;
constexpr int32_t ERR_OPACITY_SPREAD_NO_DRAG = -31703;
constexpr int32_t ERR_OPACITY_SPREAD_NO_SHAPE = -31704;

class OPACITY_SPREAD_OP : public GEOM_OP {
public:
    OPACITY_SPREAD_OP();
    ~OPACITY_SPREAD_OP() override;

    int32_t viewKind() override { return OPACITY_SPREAD_OP_KIND; }
    // The editor checks for a changeable picture before performing it.
    Boolean isPainting() override { return TRUE; }

    void setType(int32_t type);
    void setOpacities(float inside, float outside);
    void setDepth(int32_t depth);
    // Keeps the sign: -(|v| % 360) for a negative v, v % 360 otherwise.
    void setAngle(int32_t degrees);
    // The type, the depth (type 706) or the angle (other types), and both
    // opacities.
    void viewParams(int32_t *type, int32_t *angle_or_depth, float *inside, float *outside) const;
    // Drops the construction shape, so that the next performOn fits a new
    // line (the spread is not read).
    void resetConstruction(OPACITY_SPREAD *spread);
    GEOM_COMP *viewConstructionShape() const { return constructionShape; }

    void performOn(BRED *editor) override;
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;
    // Builds the spread and gives each affected region its copy.
    void _perform();

private:
    void dropConstructionShape();
    void hideConstructionShape();
    void buildShapeForBox(const BBOX &box);
    OPACITY_SPREAD *buildSpread();
    void fitToRegion(OPACITY_SPREAD *spread, REGION *region);
    void giveToRegions(OPACITY_SPREAD *spread);
    void collectDamage(BBOX &first, BBOX &second);

    float insideOpacity = 0.01f;
    float outsideOpacity = 1.0f;
    int32_t angle = 0;
    int32_t type = 701;
    int32_t depth = 0;
    GEOM_COMP *constructionShape = nullptr;
    RBAND_REND_LAYER *rbandLayer = nullptr;
    SELECTION *selection = nullptr;
};
