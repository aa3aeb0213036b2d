// BRIGHTEN_OP and DARKEN_OP: the two operations of the brightness effect
// (menu commands Brighten and Darken, and the Dodge and Burn brushes).
// Both follow the effect-operation pattern with a BRIGHTEN_EFFECT in slot
// 5 and differ only in how the amount the dialogs show maps to the stored
// level: brighten shows level - 100 and stores amount + 100, darken shows
// 100 - level and stores 100 - amount.  A new operation sets the effect's
// level and three zone levels by its kind (120 brighten, 80 darken), so
// that either starts at the amount 20 in its own direction on the zone
// road and the fixed one alike; both use the brush triple 7, 0, 4 as
// default and user brush.
//
// Performing: the effect's automatic zones are on exactly when the
// operation holds a shape (a brush stroke), whatever `setAmount` left;
// then the common effect body.  Each names the other as its alternate
// operation (the Alt-key swap), the other's prototype when it is built.
//
// Persistent types 84 (brighten, kind 6) and 85 (darken, kind 7), body 204
// bytes, 5 references.
#pragma once

#include <cstdint>

#include "effects/brighten_effect.h"
#include "effects/effect_op_of.h"

class GEOM_INTERP;

constexpr int32_t BRIGHTEN_OP_TYPE = 84;
constexpr int32_t DARKEN_OP_TYPE = 85;

template <class OP>
class BRIGHTNESS_OP : public EFFECT_OP_OF<OP, BRIGHTEN_EFFECT> {
public:
    explicit BRIGHTNESS_OP(const ImplConstr &args);

    // The dialogs' amount (stored converted; turns the zones off).
    void setAmount(int32_t amount);
    // The interpreter (slot 3) and the amount shown.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *amount_ptr) const;
    // The zone preset and thresholds as stored, the zone levels as amounts.
    void viewZoneAttributes(int16_t *zone_ptr, int16_t *low_ptr, int16_t *high_ptr, int32_t *shadow_ptr,
                            int32_t *midtone_ptr, int32_t *highlight_ptr) const;
    void setLowThreshold(int16_t value);
    void setHighThreshold(int16_t value);
    void setShadowAmount(int32_t amount);
    void setMidtoneAmount(int32_t amount);
    void setHighlightAmount(int32_t amount);
    BRED_OP *viewAltOp() override;

protected:
    void _perform() override;
};

class BRIGHTEN_OP final : public BRIGHTNESS_OP<BRIGHTEN_OP> {
public:
    static constexpr int32_t TYPE = BRIGHTEN_OP_TYPE;
    static constexpr int32_t KIND = BRIGHTEN_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "BRIGHTEN_OP::BRIGHTEN_OP()";
    static constexpr const char *W_DUPLICATE = "BRIGHTEN_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    static int32_t toAmount(int32_t level) { return level - 100; }
    static int32_t toLevel(int32_t amount) { return amount + 100; }
    // The prototype row of the alternate operation.
    static const int32_t ALTERNATE_ROW;

    BRIGHTEN_OP() : BRIGHTNESS_OP(newArgs()) {}
    explicit BRIGHTEN_OP(const ImplConstr &args) : BRIGHTNESS_OP(args) {}
};

class DARKEN_OP final : public BRIGHTNESS_OP<DARKEN_OP> {
public:
    static constexpr int32_t TYPE = DARKEN_OP_TYPE;
    static constexpr int32_t KIND = DARKEN_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "DARKEN_OP::DARKEN_OP()";
    static constexpr const char *W_DUPLICATE = "DARKEN_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    static int32_t toAmount(int32_t level) { return 100 - level; }
    static int32_t toLevel(int32_t amount) { return 100 - amount; }
    static const int32_t ALTERNATE_ROW;

    DARKEN_OP() : BRIGHTNESS_OP(newArgs()) {}
    explicit DARKEN_OP(const ImplConstr &args) : BRIGHTNESS_OP(args) {}
};

extern template class BRIGHTNESS_OP<BRIGHTEN_OP>;
extern template class BRIGHTNESS_OP<DARKEN_OP>;
