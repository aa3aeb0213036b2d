// BEVEL_FILL_OP: a shaded, raised edge along a lens's outline.  A
// BORDER_FILL_OP (type 326, body 232 bytes, the same 7 slots) whose own
// part is
//   220  int16  colour mode: 0 none, 2 fill the band, 3 fill the whole area
//               inside the band's outer edge
//   222  int16  light angle in degrees: a strip whose normal is
//               (cos a, -sin a) gets the full highlight
//   224  int16  shadow darkness, percent
//   226  int16  highlight brightness, percent
//   228  int16  bevel opacity, percent
//   230  2 bytes padding
//
// Within the band the op builds rings one pixel apart (whole-pixel
// distances from the outer edge inward, the centre line and the inner
// edge always among them), cuts each ring into strips, one per edge, each
// with the normal of its edge, and merges strips facing the same way.
// Each strip is painted with a grey whose level follows the angle between
// its normal and the light: added where it faces the light, subtracted
// where it faces away.  Rings inside the centre line (and every ring when
// the outside width is 0) have their normals reversed.  Bit-mask outlines
// get no rings: only the colour fill is painted there.  The rings live in
// memory only and are rebuilt after any change of the band or a transform
// other than a move or rotation.
#pragma once

#include <cstdint>
#include <vector>

#include "paint/border_fill_op.h"

struct FLOAT_POINT;

constexpr int32_t BEVEL_FILL_OP_TYPE = 326;
constexpr int32_t BEVEL_FILL_OP_BODY_BYTES = 232;
constexpr int32_t BEVEL_FILL_OP_KIND = 108;
constexpr int32_t BEVEL_MODE_OFFSET = 220;
constexpr int32_t BEVEL_ANGLE_OFFSET = 222;
constexpr int32_t BEVEL_SHADOW_OFFSET = 224;
constexpr int32_t BEVEL_HIGHLIGHT_OFFSET = 226;
constexpr int32_t BEVEL_OPACITY_OFFSET = 228;
constexpr int16_t BEVEL_MODE_NONE = 0;
constexpr int16_t BEVEL_MODE_BAND = 2;
constexpr int16_t BEVEL_MODE_INSIDE = 3;

// One ring of a bevel: its distance from the outline, the width of its
// strips and whether their normals are reversed.
struct BEVEL_RING {
    float distance;
    float step;
    bool reversed;
};

// The rings of a band of whole-pixel widths, outermost first.
std::vector<BEVEL_RING> bevelRings(int32_t inside, int32_t outside, int32_t offset);
// The signed grey level of a strip facing `normal` (null: no normal, level
// 1) under a light at angle_degrees: +highlight / 100 facing the light,
// -|shadow| / 100 facing away.
float bevelLevel(const FLOAT_POINT *normal, int32_t angle_degrees, int32_t shadow, int32_t highlight);

class BEVEL_FILL_OP : public BORDER_FILL_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(BEVEL_FILL_OP_TYPE, BEVEL_FILL_OP_BODY_BYTES, BORDER_FILL_OP_REF_BYTES);
    }
    explicit BEVEL_FILL_OP(const ImplConstr &args);
    ~BEVEL_FILL_OP() override;

    int32_t viewKind() override { return BEVEL_FILL_OP_KIND; }

    // setBorder with the first five, then the bevel's own five.
    void setBevel(float inside, float outside, float offset, uint16_t softness, uint8_t pieces_ready, int16_t mode,
                  int16_t light_angle, int16_t shadow, int16_t highlight, int16_t bevel_opacity);
    int16_t viewBevelMode() const;
    int16_t viewLightAngle() const;
    int16_t viewShadowDarkness() const;
    int16_t viewHighlightBrightness() const;
    int16_t viewBevelOpacity() const;

    // Builds the band and its rings over a lens's (or an) outline when
    // needed.
    void _setBevelRingsIfNeed(LENS *lens);
    void _setBevelRingsOf(GEOM_COMP *outline);
    void _clearBevelLists();
    // The strips of piece i's rings (merged by direction) and the piece's
    // outer-edge outline; null when none.
    SHAPE_LIST *viewRingList(int32_t i) const;
    SHAPE_LIST *viewOuterEdgeList(int32_t i) const;

    void _clearBorder() override;
    void _noteBorderChanged() override;
    // The border's range; a range over only part of the outline's
    // components marks the border changed, so that the rings are rebuilt
    // rather than moved in part.
    void _viewAffectedRange(int32_t *first, int32_t *last) override;
    void _paintBorder(LENS *lens) override;
    virtual void _paintBevelBorder(LENS *lens, int32_t piece);
    virtual void _fillInsidePiece(LENS *lens, int32_t piece);

    // Scales the widths and softness by the smaller factor (rounded) when
    // the factors are not both 1, rebuilding everything at the next use.
    void transformAt(float x_factor, float y_factor, const FLOAT_POINT &anchor, const FLOAT_POINT &offset) override;
    void moveBy(float x, float y) override;
    using BORDER_FILL_OP::moveBy;
    void rotate(float angle, const FLOAT_POINT &anchor) override;
    using BORDER_FILL_OP::rotate;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    using BORDER_FILL_OP::scale;
    void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    using BORDER_FILL_OP::shear;
    void flip(float angle, const FLOAT_POINT &anchor) override;
    using BORDER_FILL_OP::flip;
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float matrix[3][3]) override;
    using BORDER_FILL_OP::perspective;

    // When the op changed between the key frames, the light angle, shadow,
    // highlight and bevel opacity move the fraction of the way (truncated);
    // the colour mode stays.  Then the border's interpolation.
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    Boolean isEquivalent(BRED_OP *other) override;
    void _copyTo(BRED_OP *other) override;

private:
    bool bevelChanged = false;
    std::vector<SHAPE_LIST *> rings;
    std::vector<SHAPE_LIST *> outerEdges;
};
