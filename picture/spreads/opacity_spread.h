// OPACITY_SPREAD: how the opacity of a region varies over the picture.  It
// holds one geometric spread made for the opacity source (slot 1) and adds
// the spread type code the user chose and a direction angle in whole
// degrees, which it keeps in step with the transforms.  It is what a
// REGION keeps in its slot 2, reached through REGION_SPREAD.
//
// Kinds (body 8 bytes, one reference each): OPACITY_POINT_SPREAD (38, a
// POINT_SPREAD), OPACITY_LINE_SPREAD (39, a LINE_SPREAD),
// OPACITY_SHAPE_SPREAD (40, a SHAPE_SPREAD), OPACITY_UNIFORM_SPREAD (276, a
// UNIFORM_SPREAD); the base slice is layout entry 316.
//   4  int16  spread type code, 700 to 706
//   6  int16  angle in degrees: -179 to 180 after a rotation, 0 to 359
//             after a flip
// A stored slot 1 holding anything but the kind's spread for the opacity
// source is refused as damaged.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"
#include "picture/objects/region_attachments.h"

class SPREAD;
class LINE_SPREAD;
class SHAPE_SPREAD;

constexpr int32_t OPACITY_SPREAD_LEVEL_TYPE = 316;
constexpr int32_t OPACITY_SPREAD_BODY = 8;
constexpr int32_t OPACITY_SPREAD_REF_SLOTS = 1;
constexpr int32_t OPACITY_POINT_SPREAD_TYPE = 38;
constexpr int32_t OPACITY_LINE_SPREAD_TYPE = 39;
constexpr int32_t OPACITY_SHAPE_SPREAD_TYPE = 40;
constexpr int32_t OPACITY_UNIFORM_SPREAD_TYPE = 276;

// The spread type codes the operation stores.
constexpr int16_t SPREAD_TYPE_UNIFORM = 700;
constexpr int16_t SPREAD_TYPE_LINEAR = 701;
constexpr int16_t SPREAD_TYPE_CIRCULAR = 702;
constexpr int16_t SPREAD_TYPE_ELLIPTICAL = 703;
constexpr int16_t SPREAD_TYPE_RECTANGULAR = 704;
constexpr int16_t SPREAD_TYPE_SQUARE = 705;
constexpr int16_t SPREAD_TYPE_CONTOUR_FITTED = 706;

// The second constructor's mark: the copy that duplicate fills.
struct NO_SPREAD {};

class OPACITY_SPREAD : public PERS_OBJECT, public REGION_SPREAD {
public:
    ~OPACITY_SPREAD() override;

    SPREAD *viewSpread() const;
    int16_t viewSpreadType() const;
    int16_t viewAngle() const;

    // --- Values and settings
    void setOpacities(float inside, float outside);
    void viewOpacities(float *inside_ptr, float *outside_ptr);
    void setSpreadType(int16_t code);
    void setAngle(int16_t degrees);

    // --- Application
    void initForSpread(int sc_fact);
    void applySpreadOnMask(void *ignored, unsigned char *mask, const BBOX &area, const int32_t *step_ptr);
    void releaseSpread();

    // --- Transforms, handed to the spread; rotate, flip, shear and
    // perspective then bring the angle along.
    void moveBy(const LONG_POINT &delta);
    void rotate(float angle, const LONG_POINT &centre);
    void flip(float angle, const LONG_POINT &point);
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor);
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor);
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d);
    void perspective(const float m[9]);
    void setOuterShape(GEOM_COMP *shape);
    void viewAffectedBBox(const BBOX &in, BBOX &out);

    // --- Virtual operations
    virtual void duplicate(OPACITY_SPREAD **opacity_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr);
    virtual void copyTo(OPACITY_SPREAD *target);
    virtual void _copyTo(OPACITY_SPREAD *target);
    virtual Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t);
    virtual Boolean isContourFitted();
    virtual void viewGCIdx(int16_t *start_ptr, int16_t *end_ptr);
    virtual void setGCIdx(int16_t start, int16_t end);

    // --- What a region asks (REGION_SPREAD)
    int16_t viewSpreadKind() const override { return int16_t(viewType()); }
    void viewAffectedBBox(GEOM_COMP *outline, const BBOX &in, BBOX &out) override;
    void initForLoadAlphas(int32_t scale_factor) override;
    void applyOpacities(unsigned char *alphas, const BBOX &box) override;
    void endLoadAlphas() override;
    void duplicateSpread(OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr) override;
    void setAnchorPair(int16_t first, int16_t second) override;
    void transformSpread(const REGION_TRANSFORM &transform) override;
    void takeValuesOf(REGION_SPREAD *other) override;
    Boolean interpolateSpread(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;

protected:
    explicit OPACITY_SPREAD(const ImplConstr &args);
    // The kind's constructors' common part: the new spread made by `make`
    // for a new object (unless `make_spread` is false), or the stored slot
    // checked against the kind's spread type.
    void setUpKind(int32_t spread_type, SPREAD *(*make)(), bool make_spread, const char *where);
    // A copy for duplicate: the earlier one of a copy run, else one from
    // `make` (its second constructor).
    void duplicateWith(OPACITY_SPREAD *(*make)(), OPACITY_SPREAD **copy_ptr, OP_RASTER_MGR *mgr,
                       Boolean *is_new_ptr, const char *where);

private:
    // The transforms with the region's float anchor.
    void moveSpreadBy(const FLOAT_POINT &delta);
    void rotateSpread(float angle, const FLOAT_POINT &centre);
    void flipSpread(float angle, const FLOAT_POINT &point);
    void shearSpread(float x_factor, float y_factor, const FLOAT_POINT &anchor);

    int32_t loadScale = 1;
};

class OPACITY_POINT_SPREAD : public OPACITY_SPREAD {
public:
    explicit OPACITY_POINT_SPREAD(const ImplConstr &args);
    OPACITY_POINT_SPREAD(const ImplConstr &args, NO_SPREAD);
    static ImplConstr newArgs() { return newPersArgs(OPACITY_POINT_SPREAD_TYPE, OPACITY_SPREAD_BODY, 8); }
    void duplicate(OPACITY_SPREAD **opacity_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
};

class OPACITY_LINE_SPREAD : public OPACITY_SPREAD {
public:
    explicit OPACITY_LINE_SPREAD(const ImplConstr &args);
    OPACITY_LINE_SPREAD(const ImplConstr &args, NO_SPREAD);
    static ImplConstr newArgs() { return newPersArgs(OPACITY_LINE_SPREAD_TYPE, OPACITY_SPREAD_BODY, 8); }
    void duplicate(OPACITY_SPREAD **opacity_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void setBaseline(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
};

class OPACITY_SHAPE_SPREAD : public OPACITY_SPREAD {
public:
    explicit OPACITY_SHAPE_SPREAD(const ImplConstr &args);
    OPACITY_SHAPE_SPREAD(const ImplConstr &args, NO_SPREAD);
    static ImplConstr newArgs() { return newPersArgs(OPACITY_SHAPE_SPREAD_TYPE, OPACITY_SPREAD_BODY, 8); }
    void duplicate(OPACITY_SPREAD **opacity_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void setShape(GEOM_COMP *shape, Boolean whole_shape);
    void setShapeWithWidth(GEOM_COMP *outline, int32_t width, int32_t extra_margin, Boolean whole_shape);
    // The contour depth the user gave: the shape spread's width less 1; 0
    // without a spread.
    int32_t viewDepth() const;
};

class OPACITY_UNIFORM_SPREAD : public OPACITY_SPREAD {
public:
    explicit OPACITY_UNIFORM_SPREAD(const ImplConstr &args);
    OPACITY_UNIFORM_SPREAD(const ImplConstr &args, NO_SPREAD);
    static ImplConstr newArgs() { return newPersArgs(OPACITY_UNIFORM_SPREAD_TYPE, OPACITY_SPREAD_BODY, 8); }
    void duplicate(OPACITY_SPREAD **opacity_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
};
