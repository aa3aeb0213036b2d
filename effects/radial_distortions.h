// The shape-bound distortions: CYLINDER_EFFECT (133), SPHERE_EFFECT (135)
// and MAGNIFY_EFFECT (79), each a factor effect that maps every destination
// pixel of the area back to a source pixel, and their operations
// CYLINDER_OP (134, kind 33), SPHERE_OP (136, kind 34) and MAGNIFY_OP
// (6, kind 10).
//
// Each effect takes its geometry from the box of the shape it is laid over
// (`setInterpreter`, or `prepareForBox` for a box given directly), in
// effect coordinates:
// - cylinder: a vertical axis through the middle of the box's columns; the
//   column at distance d shows the one at (W/2)(2/pi)asin(2d/W), so the
//   half width maps onto itself and the middle is widened by pi/2;
// - sphere: the circle inscribed in the box; a point at radius r shows the
//   one at R(2/pi)asin(r/R), the rim and everything beyond it stay;
// - magnify: the middle of the box; the pixel d from it shows the one d/f
//   from it (integer division, towards the middle).  A factor below 1 (an
//   old record padded with zeros) magnifies by 1; a stored negative factor
//   is damage.
//
// Stored: the factor effect's 12 bytes and nothing more.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "transforms/factor_effect.h"

class GEOM_INTERP;
class PICTURE;

constexpr int32_t CYLINDER_EFFECT_TYPE = 133;
constexpr int32_t CYLINDER_OP_TYPE = 134;
constexpr int32_t SPHERE_EFFECT_TYPE = 135;
constexpr int32_t SPHERE_OP_TYPE = 136;
constexpr int32_t MAGNIFY_EFFECT_TYPE = 79;
constexpr int32_t MAGNIFY_OP_TYPE = 6;

// What the three share: construction under their own type, copies,
// comparison and copying only between effects of the same type, and the
// preparation from the shape the interpreter lays out.
class SHAPED_DISTORTION : public FACTOR_EFFECT {
public:
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    // Records the interpreter's shape and prepares for its box.
    void setInterpreter(GEOM_INTERP *interpreter) override;
    // The working members for a shape box in picture pixels.
    virtual void prepareForBox(const BBOX &box) = 0;

protected:
    SHAPED_DISTORTION(int32_t own_type, const ImplConstr &args);
    // The box in effect coordinates: each side times 1 / scale, truncated.
    BBOX effectBox(const BBOX &box) const;
    // The centre at the middle of the box in effect coordinates.
    void centreOnBox(const BBOX &box);
};

class CYLINDER_EFFECT : public SHAPED_DISTORTION {
public:
    explicit CYLINDER_EFFECT(const ImplConstr &args) : SHAPED_DISTORTION(CYLINDER_EFFECT_TYPE, args) {}
    static ImplConstr newArgs() { return newPersArgs(CYLINDER_EFFECT_TYPE, FACTOR_EFFECT_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void prepareForBox(const BBOX &box) override;
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;
    int32_t viewWidth() const { return width; }
    float viewAxis() const { return axis; }

private:
    int32_t width = 0;
    float axis = 0.0f;
};

class SPHERE_EFFECT : public SHAPED_DISTORTION {
public:
    explicit SPHERE_EFFECT(const ImplConstr &args) : SHAPED_DISTORTION(SPHERE_EFFECT_TYPE, args) {}
    static ImplConstr newArgs() { return newPersArgs(SPHERE_EFFECT_TYPE, FACTOR_EFFECT_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void prepareForBox(const BBOX &box) override;
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;
    float viewRadius() const { return radius; }

private:
    float radius = 0.0f;
};

class MAGNIFY_EFFECT : public SHAPED_DISTORTION {
public:
    explicit MAGNIFY_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(MAGNIFY_EFFECT_TYPE, FACTOR_EFFECT_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void prepareForBox(const BBOX &box) override;
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;
};

class CYLINDER_OP final : public DISTORTION_OP_OF<CYLINDER_OP, CYLINDER_EFFECT> {
public:
    static constexpr int32_t TYPE = CYLINDER_OP_TYPE;
    static constexpr int32_t KIND = 33;
    static constexpr const char *W_CONSTRUCTOR = "CYLINDER_OP::CYLINDER_OP( )";
    static constexpr const char *W_DUPLICATE = "CYLINDER_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    CYLINDER_OP() : DISTORTION_OP_OF(newArgs()) {}
    explicit CYLINDER_OP(const ImplConstr &args) : DISTORTION_OP_OF(args) {}
};

class SPHERE_OP final : public DISTORTION_OP_OF<SPHERE_OP, SPHERE_EFFECT> {
public:
    static constexpr int32_t TYPE = SPHERE_OP_TYPE;
    static constexpr int32_t KIND = 34;
    static constexpr const char *W_CONSTRUCTOR = "SPHERE_OP::SPHERE_OP( )";
    static constexpr const char *W_DUPLICATE = "SPHERE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    SPHERE_OP() : DISTORTION_OP_OF(newArgs()) {}
    explicit SPHERE_OP(const ImplConstr &args) : DISTORTION_OP_OF(args) {}
};

// Performs over the area with no shape of its own; a picture whose region
// layer holds two regions is refused (-31403), otherwise the one region's
// outline (or none) becomes the effect's shape.
class MAGNIFY_OP final : public DISTORTION_OP_OF<MAGNIFY_OP, MAGNIFY_EFFECT> {
public:
    static constexpr int32_t TYPE = MAGNIFY_OP_TYPE;
    static constexpr int32_t KIND = 10;
    static constexpr const char *W_CONSTRUCTOR = "MAGNIFY_OP::MAGNIFY_OP()";
    static constexpr const char *W_DUPLICATE = "MAGNIFY_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    MAGNIFY_OP() : DISTORTION_OP_OF(newArgs()) {}
    explicit MAGNIFY_OP(const ImplConstr &args) : DISTORTION_OP_OF(args) {}

    // The magnification, 1 to 16 (values beyond are held there).
    void setFactor(int32_t factor);
    int32_t viewFactor() const;

protected:
    void _perform() override;
};

constexpr int32_t ERR_TWO_REGIONS = -31403;

// Gives the effect the outline of the picture's one region, or none when
// the picture has no region; a region layer of two regions is refused
// (-31403 under `where`).  False when an error is pending.
bool giveOneRegionOutline(PICTURE *picture, FACTOR_EFFECT *effect, const char *where);
