// The area of the picture that a lens or a selection covers: an outline
// shape with what shapes the alpha inside it: the edge softness, an
// opacity spread (slot 2) and a lens mask (slot 4), which the region
// reaches through the interfaces of region_attachments.h.  The drop shadow
// and the text are kept in their slots as they were read.
//
// Alpha comes out tile by tile (region_alpha.cpp): a loading pass prepares
// a load shape once (a softened vector outline becomes a bit mask, a bit
// mask loaded at a reduced scale is scaled once), then each tile's box is
// filled into one caller buffer, spread and masked, and written or united
// into a one-byte store.
//
// Stored body (buffer offsets; 40 bytes):
//   4   int32      stored softness
//   8   int16      reserved, 1 in every region made
//   12  12 bytes   centre: FLOAT_POINT (tag, 2 bytes padding, x, y)
//   24  BBOX       reference box (top, left, right, bottom)
// References: 1 outline (GEOM_COMP, always present), 2 opacity spread,
// 3 drop-shadow op, 4 lens mask, 5 text.  The region owns them.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"

class GEOM_COMP;
class BRED_OP;
class OP_RASTER_MGR;
class PIX_MAP;
class PERS_OBJECT_FILE;
class PIX_STORE;
class PIX_VEC_LIST;
class REGION_SPREAD;
class REGION_LENS_MASK;
class TY_TEXT;
struct REGION_TRANSFORM;
struct LONG_POINT;

constexpr int32_t REGION_TYPE = 4;
constexpr int32_t REGION_BODY = 40;
constexpr int32_t REGION_SLOTS = 5;

class REGION : public PERS_OBJECT {
public:
    // A new region on an outline, which it keeps; no file, id -1.
    REGION(GEOM_COMP *outline, const ImplConstr &args);
    // The loader's form.
    explicit REGION(const ImplConstr &args);
    ~REGION() override;
    static ImplConstr newArgs() { return newPersArgs(REGION_TYPE, REGION_BODY, 4 * (REGION_SLOTS + 1)); }

    // The outline; null when a damaged file left the slot empty.
    GEOM_COMP *viewShape() const;
    // The outline's box, empty without an outline.
    void viewBBox(FLOAT_BBOX &box) const;
    // The drop-shadow op, null without one.
    BRED_OP *viewShadowOp() const;
    // The lens mask's shape; null without a lens mask.
    GEOM_COMP *viewLensMaskShape() const;
    REGION_SPREAD *viewOpacitySpread() const;
    REGION_LENS_MASK *viewLensMask() const;
    Boolean hasPasteMask() const;
    Boolean hasGrayMask() const;

    // Attachments.  A spread of the kind held already passes its values
    // on; another kind replaces the held one by a copy of the given one.
    // The shadow attached is a copy that points back to this region.
    void setOpacitySpread(REGION_SPREAD *spread);
    void removeOpacitySpread();
    void setShadowOp(BRED_OP *shadow);
    void removeShadowOp();
    void removeLensMask();
    // A paste mask on a copy of the other region, its conversion choice
    // the value, in place of any mask the lens mask held; the lens mask is
    // made when there is none, and deleted again when the mask fails.
    void addPasteMask(REGION *mask_region, Boolean value, OP_RASTER_MGR *mgr = nullptr);
    Boolean isAntiAliased() const;

    // The region's text: a text object in slot 5 or a text-carrying glyph
    // outline.  setShapeText with no text keeps the glyph outlines as plain
    // stored shapes and drops the text, so it is no longer editable; a text
    // goes to a glyph outline, otherwise to slot 5 (the region takes it).
    Boolean hasText() const;
    // That text's characters; "" without one.
    const char *viewTextString() const;
    void setShapeText(TY_TEXT *text);

    // Replaces the outline (the old one is the caller's); the new one takes
    // the old one's band pen and highlight.  changeShape also redraws it.
    void setShape(GEOM_COMP *shape);
    void changeShape(GEOM_COMP *shape);
    // The centre of the outline's box, kept in the record.
    void updateCenter();
    void viewCenter(FLOAT_POINT &centre) const;

    // The outline as a bit mask: the outline itself when it is one, else a
    // new map drawn from it (which, with replace, also becomes the outline).
    void ensurePixMap(PIX_MAP **map_ptr, Boolean replace);
    // Fills the map from a vector outline at a scale factor (the outline
    // scaled by 1 / factor about the origin); a bit-mask outline is refused.
    void _viewPixMap(PIX_MAP *map, int32_t scale_factor);
    // A new shape covering what the alpha reaches: a copy of the outline
    // without softness, else the outline's mask grown by half the softness.
    void viewBoundingShape(GEOM_COMP **shape_ptr);

    // The border band: the band around the outline reaching `inside` pixels
    // in and `outside` out, loaded as pixel runs between initForLoadBorder
    // and endLoadBorder for the border interpreter.
    void initForLoadBorder(int32_t inside, int32_t outside);
    void setBorderROI(const BBOX &box);
    void loadBorder(PIX_VEC_LIST *list, Boolean *is_complete_ptr);
    void endLoadBorder();

    // Alpha.  A pass runs from initForLoadAlphas to endLoadAlphas; between
    // them loadAlphasInBuffer fills one buffer laid over buffer_box (one
    // byte a pixel at the scale factor) within the clip box.
    void initForLoadAlphas(int32_t scale_factor);
    void loadAlphasInBuffer(unsigned char *buffer, const BBOX &buffer_box, const BBOX &clip, int32_t scale_factor);
    void endLoadAlphas(int32_t scale_factor);
    // Writes the region's alpha into the tiles of a one-byte store over a
    // box: replacing what is there, or united with it (combine, or always
    // for a stored softness with a spread).  The buffer must hold one tile;
    // with an offset the alphas come from the region moved by minus it.
    void loadAlphas(PIX_STORE *store, unsigned char *buffer, int64_t buffer_bytes, const BBOX &box, Boolean combine,
                    const LONG_POINT *offset);
    int32_t viewStoredSoftness() const;

    // Softness.  The working softness is what the boxes and alphas use; it
    // is not stored.  The stored softness belongs to the outline's size when
    // it was set (the reference box), and the working softness follows the
    // outline's size from it.
    int32_t viewSoftness() const { return softness; }
    // Negative becomes 0; nothing is stored.
    void setSoftness(int32_t value);
    // Stores the value (below 1: 0) with the outline's box as reference box,
    // and works with it.
    void setStoredSoftness(int32_t value);
    void viewReferenceBBox(BBOX &box) const;
    // The working softness from the stored one, scaled by how much smaller
    // (the lesser of the width and height ratios) or larger the outline's
    // box is than the reference box; at most 255, 0 without a reference
    // area.
    void rescaleSoftness();

    // The outline's box grown by half the working softness (when above 1).
    const FLOAT_BBOX &viewAffectedBBox() const { return affected; }
    // The integer affected box before its last change.
    const BBOX &viewPreviousAffectedBBox() const { return previousAffected; }
    // The area a box of the region's alpha reaches: the box grown by half
    // the working softness when that is above 1.
    void viewAffectedBBox(const BBOX &in, BBOX &out);
    void updateAffectedBBox();

    // Two one-byte alphas united: t + s, less their overlap, in integers.
    static uint8_t uniteAlphas(uint8_t source, uint8_t target)
    {
        return uint8_t(source + (255 - source) * target / 255);
    }

    // Attribute transforms: after the caller has transformed the outline,
    // they bring the softness, the affected box, the spread and the text
    // along (a bit-mask outline drops its text).
    void moveBy(const FLOAT_POINT &delta);
    void moveBy(const LONG_POINT &delta);
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    void rotate(float angle, const FLOAT_POINT &anchor);
    void flip(float angle, const FLOAT_POINT &anchor);
    void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    void bilinear(float a, float b, float c, float d);
    void perspective(float value);
    // Whole transforms: the outline, then the lens mask (which has no flip),
    // then the attributes.
    void moveWithOutline(const FLOAT_POINT &delta);
    void scaleWithOutline(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr);
    void rotateWithOutline(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr);
    void flipWithOutline(float angle, const FLOAT_POINT &anchor);

    // Animation: this region between its stored states in two files (the
    // same object id): the stored softness interpolated (rounded), the
    // outline taken to its in-between shape, the softness rescaled to it,
    // the shadow and the spread interpolated.  TRUE when anything changed.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction);

    // A copy with copies of the outline, the spread, the shadow and the
    // lens mask and the same softness; in a duplication pass a region
    // copied before comes back as that copy.
    void duplicate(OP_RASTER_MGR *mgr, REGION **copy_ptr);

private:
    PERS_OBJECT *viewSlot(int32_t slot) const;
    void _loadAlphas(unsigned char *buffer, const BBOX &buffer_box, const BBOX &clip, int32_t scale_factor);
    void _copyPartsTo(OP_RASTER_MGR *mgr, REGION *copy);
    void transformAttributes(const REGION_TRANSFORM &transform);
    void loadTiles(PIX_STORE *store, unsigned char *buffer, const BBOX &clip, Boolean combine,
                   const LONG_POINT *offset, int32_t scale_factor);
    BBOX viewIntAffectedBBox() const;

    PIX_MAP *borderShape = nullptr;
    // The loading pass.
    GEOM_COMP *loadShape = nullptr;
    PIX_MAP *scratchMap = nullptr;
    GEOM_COMP *scaledOutline = nullptr;
    Boolean loadInitialised = FALSE;

    int32_t softness = 0;
    FLOAT_BBOX affected;
    BBOX previousAffected;
};
