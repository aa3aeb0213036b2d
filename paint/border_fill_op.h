// BORDER_FILL_OP: paints a flat band that follows the outline of a lens.
// A PAINT_OP (type 249, body 220 bytes, 7 reference slots) whose own part
// is
//   204  float   inside width: how far the band reaches in from its centre
//   208  float   outside width: how far it reaches out from its centre
//   212  float   centre offset of the band from the outline, positive out
//   216  uint16  softness of the band's edges, in pixels
//   218  uint8   pieces-ready: 1 paints the cached pieces as they stand
//   219  uint8   padding
// and slot 7 holds the stored border points: a SHAPE_LIST of POLYPOINTs,
// one per border piece, each carrying the transforms applied to the lens
// since the border was first computed (null before).
//
// The band runs between the inner distance (offset - inside) and the outer
// distance (offset + outside) from the lens outline.  The outline's border
// operation gives one piece per loop; the pieces are cached in memory only
// and rebuilt after a change of the band.  Transforms of the holding lens
// carry the stored points, and the pieces while they are current.  The
// pieces are computed from the outline as it stands, so the transforms the
// stored points carry are taken over as a record and never applied to the
// pieces a second time.
//
// Painting lays each piece through a temporary region in the picture's
// region layer (the layer's own regions set aside meanwhile) and renders
// the op's interpreter, a fill, over it: a recorded op on the lens that
// holds it, an interactive one on the first selected lens.  Widths that
// are not finite numbers are refused, by the setter and in a stored
// record, so no band computation can run away.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/float_bbox.h"
#include "paint/paint_op.h"

class GEOM_COMP;
class LENS;
class REGION;
class REGION_LIST;
class SHAPE_LIST;

constexpr int32_t BORDER_FILL_OP_TYPE = 249;
constexpr int32_t BORDER_FILL_OP_BODY_BYTES = 220;
constexpr int32_t BORDER_FILL_OP_REF_SLOTS = 7;
constexpr int32_t BORDER_FILL_OP_REF_BYTES = 4 * (BORDER_FILL_OP_REF_SLOTS + 1);
constexpr int32_t BORDER_FILL_OP_KIND = 89;
constexpr int32_t BORDER_FILL_INSIDE_OFFSET = 204;
constexpr int32_t BORDER_FILL_OUTSIDE_OFFSET = 208;
constexpr int32_t BORDER_FILL_CENTER_OFFSET = 212;
constexpr int32_t BORDER_FILL_SOFTNESS_OFFSET = 216;
constexpr int32_t BORDER_FILL_READY_OFFSET = 218;
constexpr int32_t BORDER_FILL_POINTS_SLOT = 7;
constexpr int32_t BORDER_FILL_PROTO_ROW = 36;
// String resources shown by the border and bevel fills.
constexpr int32_t BORDER_FILL_NO_BRUSH_TEXT = 4030;
constexpr int32_t BORDER_FILL_MASK_OUT_TEXT = 4066;

// The shapes of a list in order (null for a member that is not a shape).
std::vector<GEOM_COMP *> shapesOfList(SHAPE_LIST *list);
// A setting the fraction of the way between two key frames, first +
// (second - first) x fraction, in double so that neither the difference
// nor the product overflows.
double keyFrameValue(double first, double second, float fraction);

class BORDER_FILL_OP : public PAINT_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(BORDER_FILL_OP_TYPE, BORDER_FILL_OP_BODY_BYTES, BORDER_FILL_OP_REF_BYTES);
    }
    explicit BORDER_FILL_OP(const ImplConstr &args);
    ~BORDER_FILL_OP() override;

    int32_t viewKind() override { return BORDER_FILL_OP_KIND; }

    // Stores the band; a change of either distance marks the border
    // changed first.  A width or offset that is not a finite number is
    // refused (-3) and the stored band kept.
    void setBorder(float inside, float outside, float offset, uint16_t softness, uint8_t pieces_ready);
    float viewInsideWidth() const;
    float viewOutsideWidth() const;
    float viewCenterOffset() const;
    uint16_t viewSoftness() const;
    uint8_t viewPiecesReady() const;
    float viewInnerDistance() const { return viewCenterOffset() - viewInsideWidth(); }
    float viewOuterDistance() const { return viewCenterOffset() + viewOutsideWidth(); }

    // The stored points (slot 7) and the cached pieces; null when none.
    SHAPE_LIST *viewStoredPoints() const;
    SHAPE_LIST *viewCachedPieces() const { return pieces; }
    const FLOAT_BBOX &viewBorderBox() const { return borderBox; }
    Boolean viewEmptyPieceFlag() const { return emptyPiece ? TRUE : FALSE; }
    Boolean viewBorderChanged() const { return borderChanged ? TRUE : FALSE; }

    // Computes the border of a lens's outline when needed (the cache is
    // current otherwise).  Outer below inner aborts silently (10000); no
    // interpreter shows 4030 and aborts silently.
    void _set2DBorderIfNeed(LENS *lens);
    void _set2DBorderOf(GEOM_COMP *outline);
    virtual void _paintBorder(LENS *lens);
    virtual void _clearBorder();
    void _clearBorderShapes();
    virtual void _noteBorderChanged();
    // The component range of the outline the transforms act on: all of it
    // (0, -1) unless the holding lens's outline reports a range.
    virtual void _viewAffectedRange(int32_t *first, int32_t *last);

    void viewRenderedBBox(BBOX &box, int16_t *softness, int32_t *margin1, int32_t *margin2) override;
    // The rendered box over an outline given (the holding lens's outline in
    // viewRenderedBBox).
    void viewRenderedBBoxOf(GEOM_COMP *outline, BBOX &box);
    void notifyRendered() override { _noteBorderChanged(); }

    void moveBy(int32_t x, int32_t y) override;
    // A displacement below 0.001 in both directions moves nothing.
    virtual void moveBy(float x, float y);
    void transformAt(float x_factor, float y_factor, const FLOAT_POINT &anchor, const FLOAT_POINT &offset) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void rotate(float angle, const FLOAT_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void flip(float angle, const FLOAT_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float matrix[3][3]) override;
    void perspective(float a, float b, float c) override;
    void perspective(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;

    // Between two key frames: the stored points follow their recorded
    // transforms (a point that did not change keeps its transform), and
    // when the op changed between the frames the band widths (those that
    // differ) and the softness move the fraction of the way.  The border is
    // rebuilt at its next use.
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // The band settings, the stored points compared by value (count, each
    // point's place and transform), and the paint settings.
    Boolean isEquivalent(BRED_OP *other) override;
    // Only into another op of the same class.
    void _copyTo(BRED_OP *other) override;
    void _acqData() override;
    void _perform() override;

protected:
    // Whether the stored points lead (the border fill) or follow the
    // freshly computed pieces (the bevel).
    bool followStoredPoints = true;
    bool emptyPiece = false;
    bool borderChanged = false;
    SHAPE_LIST *pieces = nullptr;
    FLOAT_BBOX borderBox;
    float lastOuter = 3.0f;

    void setBandValues(float inside, float outside, float offset);
    void putStoredPoints(SHAPE_LIST *points);
    void deleteStoredPoints();
    // Applies one transform to the stored points and, while current, the
    // cached pieces, over the affected range.
    template <class F>
    void transformBorder(F apply);
    // Paints every painted piece of the cache through one region in the
    // layer (the layer's regions are the caller's to set aside).
    void paintPieces(LENS *lens);
    // The band pieces handed over for painting as they stand.
    void setCachedPieces(SHAPE_LIST *list) { pieces = list; }

private:
    bool checkBorderRecord();
    Boolean interpolateStoredPoints(BORDER_FILL_OP *from, PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second,
                                    float fraction);
    void copyStoredPointsTo(BORDER_FILL_OP *target);
};

// The graphic that holds a recorded op (slot 1) when it is a lens.
LENS *holdingLensOf(BRED_OP *op);
// The regions of the picture's region layer set aside in a new list (null
// when the layer holds none) and put back again, in order.
REGION_LIST *setRegionsAside(PICTURE *picture, const char *where);
void putRegionsBack(PICTURE *picture, REGION_LIST *aside);
