// PERSPECTIVE_EFFECT (266) and PERSPECTIVE_EFFECT_OP (267, kind 97): the
// rectangle of the region box mapped onto a quadrilateral by a projective
// transform.  The four corners are the images of the box's top-left,
// top-right, bottom-right and bottom-left corners, stored in a reference
// frame (the unit square for a new effect) that is laid onto the box from
// the frame's own left and top, so the stored effect follows its lens.  A
// frame without width or height lays onto nothing: it is refused when set
// and an effect loaded with one changes nothing.
//
// Stored body (76 bytes, one reference, the background colour): the
// geometric effects' first 8 bytes, then
//   8   4 floats  frame top, left, right, bottom   0, 0, 1, 1
//   24  4 x (int16 tag, 2 padding, float x, float y)  corners 1 to 4:
//                 (0, 0), (1, 0), (1, 1), (0, 1)
//   72  byte      a dialog flag, stored, copied and compared   1
// A corner or frame value that is not a number is damage.
//
// Key frames keep the mirrored form of a symmetric trapezoid: the taper
// moves along one axis, and a taper that passes from one edge to the
// opposite one shrinks the first to nothing at t = p / (p + q) before the
// second grows.
#pragma once

#include "effects/special_transform.h"

constexpr int32_t PERSPECTIVE_EFFECT_TYPE = 266;
constexpr int32_t PERSPECTIVE_EFFECT_BODY_END = 76;

class PERSPECTIVE_EFFECT : public SPECIAL_TRANSFORM_EFFECT {
public:
    explicit PERSPECTIVE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs()
    {
        return newPersArgs(PERSPECTIVE_EFFECT_TYPE, PERSPECTIVE_EFFECT_BODY_END, SPECIAL_TRANSFORM_REF_BYTES);
    }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void prepareForBox(const BBOX &box) override;
    // The frame laid onto the box, then onto the quadrilateral.
    void computeMatrix(float *matrix) override;
    void _perform() override;

    // A frame without width or height is refused (-3) and nothing changes.
    void setFrame(const FLOAT_BBOX &frame);
    FLOAT_BBOX viewFrame() const;
    // Corner i from 0 to 3: the images of top-left, top-right,
    // bottom-right and bottom-left.
    void setCorner(int32_t i, const FLOAT_POINT &point);
    FLOAT_POINT viewCorner(int32_t i) const;
    Boolean viewFlag() const;
    void setFlag(Boolean flag);

private:
    BBOX box;
};

class PERSPECTIVE_EFFECT_OP final : public EFFECT_OP_OF<PERSPECTIVE_EFFECT_OP, PERSPECTIVE_EFFECT> {
public:
    static constexpr int32_t TYPE = 267;
    static constexpr int32_t KIND = 97;
    static constexpr const char *W_CONSTRUCTOR = "PERSPECTIVE_EFFECT_OP::PERSPECTIVE_EFFECT_OP()";
    static constexpr const char *W_DUPLICATE = "PERSPECTIVE_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    PERSPECTIVE_EFFECT_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit PERSPECTIVE_EFFECT_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};
