// SHAPE_SPREAD: the gradient that follows a shape.  Radial mode: the first
// value at the shape's centroid, the second at its outline, along every ray
// from the centre.  Contour-fitted mode: the first value in a margin grown
// outside the outline and on the outline, falling over rings one pixel
// thick to the second value a width inside; the rings are the contour
// levels of the shape's bit mask, written once per preparation into a
// scratch store of one byte a pixel (128 x 128 tiles) that each pixel reads.
//
// Stored (type 34, 84 bytes, two references): the spread slice, then
//   60  byte    whole-shape flag (rings run to the shape's middle)
//   61  byte    contour-fitted flag
//   64  12      centre, LONG_POINT (int16 tag, 2 reserved, int32 x, y)
//   76  int32   width (rings)
//   80  int32   offset: extra margin / 2 + 1
// Slot 1: an inner shape (none made here), slot 2: the outer shape; owned.
// A stored width or offset that is negative is refused as damaged.
//
// Ring numbers are bytes: rings past 255 read as 255.  A pixel outside the
// contour box reads as outside the mask.
#pragma once

#include "picture/spreads/spread.h"

class PIX_MAP;
class PIX_STORE;
class TILE;

constexpr int32_t SHAPE_SPREAD_TYPE = 34;
constexpr int32_t SHAPE_SPREAD_BODY = 84;
constexpr int32_t SHAPE_SPREAD_REF_SLOTS = 2;
constexpr int32_t SHAPE_SPREAD_TILE = 128;

class SHAPE_SPREAD : public SPREAD {
public:
    SHAPE_SPREAD(int16_t type_of_source, const ImplConstr &args);
    explicit SHAPE_SPREAD(const ImplConstr &args);
    // Deletes both shapes (and a contour store left behind).
    ~SHAPE_SPREAD() override;
    static ImplConstr newArgs()
    {
        return newPersArgs(SHAPE_SPREAD_TYPE, SHAPE_SPREAD_BODY, 4 * (SHAPE_SPREAD_REF_SLOTS + 1));
    }

    // Radial mode on a copy of the shape (null: -15000, nothing changes).
    void setShape(GEOM_COMP *shape, Boolean whole_shape);
    // Contour-fitted mode on a copy of the shape.
    void setShapeWithWidth(GEOM_COMP *shape, int32_t width, int32_t extra_margin, Boolean whole_shape);
    int32_t viewWidth() const;
    int32_t viewOffset() const;
    LONG_POINT viewCentre() const;
    GEOM_COMP *viewOuterShape() const;
    GEOM_COMP *viewInnerShape() const;
    // The preparation's results.
    const BBOX &viewContourBBox() const { return contourBox; }
    int32_t viewRingCount() const { return rings; }

    void duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void _copyTo(SPREAD *target) override;
    void moveBy(const FLOAT_POINT &delta) override;
    void rotate(float angle, const FLOAT_POINT &centre) override;
    void flip(float angle, const FLOAT_POINT &centre) override;
    void shear(float x_factor, float y_factor, const FLOAT_POINT &centre, float *angle_ptr) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &centre) override;
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float m[9], float *angle_ptr) override;
    void viewAffectedBBox(const BBOX &area, BBOX &result) override;
    void setOuterShape(GEOM_COMP *shape) override;
    void setExtraMargin(int32_t margin) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;
    Boolean isContourFitted() override;
    void viewGCIdx(int16_t *start_ptr, int16_t *end_ptr) override;
    void setGCIdx(int16_t start, int16_t end) override;
    void _computeCoeffsFor(int32_t x, int32_t y) override;
    bool _computeRunIndices(int32_t x, int32_t y, int32_t count, uint8_t *indices) override;

protected:
    void _initForSpread(int sc_fact) override;
    void _releaseSpread() override;

private:
    void takeShapes(GEOM_COMP *shape, Boolean whole_shape);
    void refreshGeometry();
    // The outer shape as a bit mask grown by the offset: the shape itself
    // (*owned false) or a new map; null after an error.
    PIX_MAP *grownMask(bool *owned);
    void freeStore();
    void contourIndex(int32_t x, int32_t y);
    void radialIndex(int32_t x, int32_t y);
    int32_t radialIndexOn(GEOM_COMP *outer, int32_t x, int32_t y);
    // A transform of both shapes; `undo` takes the inner shape back when
    // the outer one refuses.
    template <typename DO, typename UNDO>
    void transformShapes(DO apply, UNDO undo);

    PIX_STORE *store = nullptr;
    TILE *tile = nullptr;
    const unsigned char *tileData = nullptr;
    int32_t tileRowBytes = 0;
    int32_t tileOriginX = 0, tileOriginY = 0;
    int32_t tileRow = -1, tileCol = -1;
    BBOX contourBox;
    int32_t rings = 0;
    BBOX outlineBox;
    int32_t centreX = 0, centreY = 0;
};
