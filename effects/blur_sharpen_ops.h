// BLUR_OP (81, kind 2) and SHARPEN_OP (82, kind 3): the Blur and Sharpen
// commands and the blur and sharpen tool, each with its 3 x 3 effect in
// slot 5.  Their record is the effect-operation record plus a 32-bit
// `level` at offset 204 (208 bytes, 5 references; an older record is
// widened with zeros).  A new operation's own level is 0 while its
// effect's is 1: the operation's field remembers only what its level
// setter last applied.
//
// Performing sets the effect's set-up flag (the block road) when the
// operation holds no shape and clears it (the vector road) along a shape,
// then runs the common effect body.  Each names the other as its alternate
// operation.
#pragma once

#include <cstdint>

#include "effects/blur_sharp_effects.h"
#include "effects/effect_op_of.h"

class GEOM_INTERP;

constexpr int32_t BLUR_OP_TYPE = 81;
constexpr int32_t SHARPEN_OP_TYPE = 82;
constexpr int32_t BLUR_OP_KIND = 2;
constexpr int32_t SHARPEN_OP_KIND = 3;
constexpr int32_t LEVEL_OP_LEVEL = 204;
constexpr int32_t LEVEL_OP_BODY_END = 208;

template <class OP, class FX>
class LEVEL_FILTER_OP : public EFFECT_OP_OF<OP, FX> {
public:
    explicit LEVEL_FILTER_OP(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(OP::TYPE, LEVEL_OP_BODY_END, EFFECT_OP_REF_BYTES); }

    // The dialogs' radio buttons: 2 stays 2, anything else becomes 1; a
    // level equal to the operation's own does nothing.
    void setLevel(int32_t level);
    // The interpreter (slot 3) and the effect's level.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *level_ptr) const;
    int32_t viewOwnLevel() const;
    BRED_OP *viewAltOp() override;

protected:
    void putOwnLevel(int32_t level);
    void _perform() override;
};

class BLUR_OP final : public LEVEL_FILTER_OP<BLUR_OP, BLUR_3X3_EFFECT> {
public:
    static constexpr int32_t TYPE = BLUR_OP_TYPE;
    static constexpr int32_t KIND = BLUR_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "BLUR_OP::BLUR_OP()";
    static constexpr const char *W_DUPLICATE = "BLUR_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    static const int32_t ALTERNATE_ROW;

    BLUR_OP() : LEVEL_FILTER_OP(newArgs()) {}
    explicit BLUR_OP(const ImplConstr &args) : LEVEL_FILTER_OP(args) {}

    // The tool panel: the effect takes the level as given; the
    // operation's own level stays.
    void setToolLevel(int32_t level);
};

class SHARPEN_OP final : public LEVEL_FILTER_OP<SHARPEN_OP, SHARP_3X3_EFFECT> {
public:
    static constexpr int32_t TYPE = SHARPEN_OP_TYPE;
    static constexpr int32_t KIND = SHARPEN_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "SHARPEN_OP::SHARPEN_OP()";
    static constexpr const char *W_DUPLICATE = "SHARPEN_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    static const int32_t ALTERNATE_ROW;

    SHARPEN_OP() : LEVEL_FILTER_OP(newArgs()) {}
    explicit SHARPEN_OP(const ImplConstr &args) : LEVEL_FILTER_OP(args) {}

    // The tool panel: the effect and the operation both take the level as
    // given.
    void setToolLevel(int32_t level);
    // The effect's settings, the common copy, then the level.
    void copyTo(BRED_OP *other) override;
};

extern template class LEVEL_FILTER_OP<BLUR_OP, BLUR_3X3_EFFECT>;
extern template class LEVEL_FILTER_OP<SHARPEN_OP, SHARP_3X3_EFFECT>;
