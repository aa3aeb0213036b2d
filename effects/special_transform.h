// The whole-area geometric effects: SPECIAL_TRANSFORM_EFFECT (level 310)
// copies the part of the picture a transform needs into a scratch store,
// its subclasses transform that copy with the store routines (flip,
// rotate, scale, shear) and the result is written over the part of the
// region box the transformed outline covers.  AFFINE_EFFECT (level 284)
// adds a centre kept relative to the region box, so a stored effect keeps
// its place when the lens moves or is resized.
//
// The effects and their operations (kind codes in brackets):
//   FLIP_EFFECT 264 / FLIP_EFFECT_OP 265 (96): mirror about the line
//     through the centre at the angle (radians);
//   ROTATE_EFFECT 262 / ROTATE_EFFECT_OP 263 (94): counter-clockwise on
//     screen by the angle; below 0.002 radians nothing turns;
//   SCALE_EFFECT 260 / SCALE_EFFECT_OP 261 (95): by two factors about the
//     centre; both within 0.002 of 1 change nothing;
//   SHEAR_EFFECT 256 / SHEAR_EFFECT_OP 257 (92): along x by the first
//     factor, then along y by the second, the matrix carrying both as the
//     pixels do; both below 0.002 change nothing;
//   SHIFT_EFFECT 258 / SHIFT_EFFECT_OP 259 (93): the copy moved by whole
//     pixels.
//
// Stored bodies (one reference, the background colour, which shows where
// no source pixel lands; without one the picture shows there):
//   4  int16  margin (how far the source reaches beyond the region box)
//   6         padding
//   8  int16  centre tag; 10 padding; 12, 16 float centre x, y, normalised
//             to the box: (x - middle) / width                (affine)
//   20 ...    flip, rotate: float angle; scale: float x, y factors (1),
//             int32 dialog setting (1), byte dialog flag (0); shear:
//             float x, y factors, byte dialog flag (1)
//   8, 12     shift: int32 x, y
// A record with a value that is not a number, or whose reference is not a
// colour, is damage.
#pragma once

#include <cstdint>
#include <functional>

#include "effects/effect_op_of.h"
#include "foundation/long_point.h"
#include "geometry/float_point.h"

class COLOR;
class GEOM_INTERP;
struct FLOAT_BBOX;

constexpr int32_t SPECIAL_TRANSFORM_LEVEL_TYPE = 310;
constexpr int32_t SPECIAL_TRANSFORM_BODY_END = 8;
constexpr int32_t AFFINE_EFFECT_LEVEL_TYPE = 284;
constexpr int32_t AFFINE_EFFECT_BODY_END = 20;
constexpr int32_t SPECIAL_TRANSFORM_REF_BYTES = 8;

class SPECIAL_TRANSFORM_EFFECT : public EFFECT {
public:
    explicit SPECIAL_TRANSFORM_EFFECT(const ImplConstr &args);
    ~SPECIAL_TRANSFORM_EFFECT() override;

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    Boolean canPerformOnBlock() override { return TRUE; }
    void viewMargin(int16_t *margin_ptr) override;
    // Prepares an application: the box is the region box (the second),
    // or the area when that is empty; the source the transform needs is
    // copied into the scratch store.  An outline outside the store or
    // narrower than 2 pixels prepares nothing.
    void setAttributes(const BBOX &area, const BBOX &region_box, Boolean useAlpha, Boolean invertAlpha) override;
    // Equivalent background colours (two absent ones count as equal).
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // The background colour's key frames.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;

    virtual Boolean usesCentre() { return FALSE; }
    // Turns stored relative settings into picture coordinates for a box.
    virtual void prepareForBox(const BBOX &box);
    // The forward matrix (row-major, nine floats) into an identity.
    virtual void computeMatrix(float *matrix);

    COLOR *viewBackgroundColor() const;
    // A copy of the colour (its values into the own one when there is one).
    void setBackgroundColor(COLOR *color);
    Boolean isPrepared() const { return scratch != nullptr ? TRUE : FALSE; }
    const FLOAT_POINT &viewOrigin() const { return origin; }

protected:
    // The margin and the background colour (own, or the session's when
    // there is none) into another effect.
    void copyInto(SPECIAL_TRANSFORM_EFFECT *other);
    // Writes `result`, whose pixel (0, 0) lies at `offset` in picture
    // coordinates, over the part of `clip` inside the store.
    void writeResult(PIX_STORE *result, const LONG_POINT &offset, const BBOX &clip);
    // Lays a buffer of result pixels over the bound store's pixels in the
    // band (the colours carry their alpha).
    void overPicture(char *buffer, const BBOX &band);
    // The region outline carried by the forward matrix: its integer box.
    BBOX transformedOutlineBox() const;
    // Keeps the source area that the box's pixels come from (as far as it
    // lies in the store `sb`) and answers its box.
    FLOAT_BBOX reachOf(const BBOX &box, const float *inverse, const BBOX &sb);
    // The pixels of the box that a source pixel of the store reaches.
    BBOX reachedPixels() const;
    void releaseWork();
    // The copy of the source and where its pixel (0, 0) lies.
    PIX_STORE *scratch = nullptr;
    FLOAT_POINT origin;
    // The outline of the source the transform needs, and the matrix.
    FLOAT_POINT outline[4];
    float forward[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The source of the box's pixels, far edges exclusive, and the box.
    FLOAT_POINT reach[4];
    BBOX regionBox;
};

class AFFINE_EFFECT : public SPECIAL_TRANSFORM_EFFECT {
public:
    explicit AFFINE_EFFECT(const ImplConstr &args);

    Boolean usesCentre() override { return TRUE; }
    void prepareForBox(const BBOX &box) override;
    // Same normalised centre and the base's test.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;

    // A picture point stored relative to the box, and back; an empty box
    // leaves the point as it is.
    void normaliseCentre(const FLOAT_BBOX &box, const FLOAT_POINT &centre);
    void viewCentreIn(const FLOAT_BBOX &box, FLOAT_POINT *centre) const;
    void setNormalisedCentre(float x, float y);
    FLOAT_POINT viewNormalisedCentre() const;
    const FLOAT_POINT &viewCentre() const { return centre; }

protected:
    // The centre, then the margin and colour, into another effect.
    void copyAffineInto(AFFINE_EFFECT *other);
    // Where a store routine carries a point of the scratch store (pixel
    // corners on whole numbers) into its result.
    using POINT_CARRIER = std::function<void(PIX_STORE *, double *, double *)>;
    // The common application: `routine` transforms the scratch store into
    // the result about the relative centre, which it carries into the
    // result as a whole pixel; the result is written over the pixels of
    // the box that a source pixel reaches.  With a `carrier` the result
    // lies where the carried centre falls back on the centre, which the
    // matrix keeps; without one where the matrix carries the centre
    // pixel's middle.
    void performWith(bool skip, const std::function<void(PIX_STORE *, PIX_STORE *, LONG_POINT *)> &routine,
                     const POINT_CARRIER &carrier = nullptr);
    FLOAT_POINT centre;
};

// The float box of an integer box: right and bottom cover their last
// pixel.
FLOAT_BBOX coveringBox(const BBOX &box);

// One affine effect with one angle at body 20: flip and rotate.
class ANGLE_EFFECT : public AFFINE_EFFECT {
public:
    float viewAngle() const;
    void setAngle(float radians);
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;

protected:
    ANGLE_EFFECT(int32_t own_type, const ImplConstr &args);
};

class FLIP_EFFECT : public ANGLE_EFFECT {
public:
    explicit FLIP_EFFECT(const ImplConstr &args) : ANGLE_EFFECT(264, args) {}
    static ImplConstr newArgs() { return newPersArgs(264, 24, SPECIAL_TRANSFORM_REF_BYTES); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void computeMatrix(float *matrix) override;
    void _perform() override;
};

class ROTATE_EFFECT : public ANGLE_EFFECT {
public:
    explicit ROTATE_EFFECT(const ImplConstr &args) : ANGLE_EFFECT(262, args) {}
    static ImplConstr newArgs() { return newPersArgs(262, 24, SPECIAL_TRANSFORM_REF_BYTES); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void computeMatrix(float *matrix) override;
    void _perform() override;
};

// Two factors at bodies 20 and 24 (scale and shear).
class FACTORS_EFFECT : public AFFINE_EFFECT {
public:
    float viewXFactor() const;
    float viewYFactor() const;
    void setFactors(float x_factor, float y_factor);
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;

protected:
    FACTORS_EFFECT(int32_t own_type, int32_t body_end, const ImplConstr &args);
    int32_t bodyEnd;
};

class SCALE_EFFECT : public FACTORS_EFFECT {
public:
    explicit SCALE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(260, 36, SPECIAL_TRANSFORM_REF_BYTES); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void computeMatrix(float *matrix) override;
    void _perform() override;
};

class SHEAR_EFFECT : public FACTORS_EFFECT {
public:
    explicit SHEAR_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(256, 32, SPECIAL_TRANSFORM_REF_BYTES); }
    // The dialog's direction byte: 1 horizontal (new), 0 vertical.
    Boolean viewDirection() const;
    void setDirection(Boolean horizontal);
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void computeMatrix(float *matrix) override;
    void _perform() override;
};

class SHIFT_EFFECT : public SPECIAL_TRANSFORM_EFFECT {
public:
    explicit SHIFT_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(258, 16, SPECIAL_TRANSFORM_REF_BYTES); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    // The shifts linear between the key frames, truncated.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void computeMatrix(float *matrix) override;
    void _perform() override;
    void setShift(int32_t x, int32_t y);
    void viewShift(int32_t *x, int32_t *y) const;
};

class FLIP_EFFECT_OP final : public EFFECT_OP_OF<FLIP_EFFECT_OP, FLIP_EFFECT> {
public:
    static constexpr int32_t TYPE = 265;
    static constexpr int32_t KIND = 96;
    static constexpr const char *W_CONSTRUCTOR = "FLIP_EFFECT_OP::FLIP_EFFECT_OP()";
    static constexpr const char *W_DUPLICATE = "FLIP_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    FLIP_EFFECT_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit FLIP_EFFECT_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};

class ROTATE_EFFECT_OP final : public EFFECT_OP_OF<ROTATE_EFFECT_OP, ROTATE_EFFECT> {
public:
    static constexpr int32_t TYPE = 263;
    static constexpr int32_t KIND = 94;
    static constexpr const char *W_CONSTRUCTOR = "ROTATE_EFFECT_OP::ROTATE_EFFECT_OP()";
    static constexpr const char *W_DUPLICATE = "ROTATE_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    ROTATE_EFFECT_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit ROTATE_EFFECT_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};

class SCALE_EFFECT_OP final : public EFFECT_OP_OF<SCALE_EFFECT_OP, SCALE_EFFECT> {
public:
    static constexpr int32_t TYPE = 261;
    static constexpr int32_t KIND = 95;
    static constexpr const char *W_CONSTRUCTOR = "SCALE_EFFECT_OP::SCALE_EFFECT_OP()";
    static constexpr const char *W_DUPLICATE = "SCALE_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    SCALE_EFFECT_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit SCALE_EFFECT_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};

class SHEAR_EFFECT_OP final : public EFFECT_OP_OF<SHEAR_EFFECT_OP, SHEAR_EFFECT> {
public:
    static constexpr int32_t TYPE = 257;
    static constexpr int32_t KIND = 92;
    static constexpr const char *W_CONSTRUCTOR = "SHEAR_EFFECT_OP::SHEAR_EFFECT_OP()";
    static constexpr const char *W_DUPLICATE = "SHEAR_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    SHEAR_EFFECT_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit SHEAR_EFFECT_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};

class SHIFT_EFFECT_OP final : public EFFECT_OP_OF<SHIFT_EFFECT_OP, SHIFT_EFFECT> {
public:
    static constexpr int32_t TYPE = 259;
    static constexpr int32_t KIND = 93;
    static constexpr const char *W_CONSTRUCTOR = "SHIFT_EFFECT_OP::SHIFT_EFFECT_OP()";
    static constexpr const char *W_DUPLICATE = "SHIFT_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    SHIFT_EFFECT_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit SHIFT_EFFECT_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
    void setShift(int32_t x, int32_t y);
    void viewShift(GEOM_INTERP **interp_ptr, int32_t *x, int32_t *y) const;
};
