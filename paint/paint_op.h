// PAINT_OP: lays a colour onto the picture through the operation's
// interpreter: a brush or line brush that follows a stroke, or a fill
// interpreter that covers an area.  It keeps the GRAPHIST_GI_OP record as
// it is (type 20, body 204 bytes) and adds two reference slots:
//   slot 5  the paint colour (COLOR)
//   slot 6  the build-up effect (EFFECT), used when the darken flag is set
// A stroke (`_acqData`) gathers the session's settings: a brush or line
// brush paints with the Colors panel's foreground colour and the Brushes
// panel's opacity, a fill keeps the operation's own; the build-up effect is
// the session's while the darken flag is set.  Between `_acqData` and
// `_releaseData` a render parameter block lives, which the picture prepares
// and paints with; a replay renders directly with the stored settings.
//
// Colours and effects handed out by the session are borrowed: the
// operation remembers per slot whether it owns what the slot holds (what
// it duplicated, or loaded as a recorded copy) and deletes only that, so
// no borrowed colour is ever deleted or written into and no own one leaks.
//
// PAINT_SOURCE_OP (type 321, body 208) paints the host background picture
// (alternative source 0) instead of its colour while the host's
// use-background flag is on and the picture is set up; otherwise it paints
// as PAINT_OP.  It always carries paint flag "Replaced by host background",
// so a host background colour replaces any colour it is given.  Body
// offset 204 keeps the alternative source index (0 to 4), stored, copied
// and compared; painting reads source 0 whatever it says.
#pragma once

#include <cstdint>
#include "paint/graphist_gi_op.h"

class COLOR;
class EFFECT;
struct Rend_Params;

constexpr int32_t PAINT_OP_TYPE = 20;
constexpr int32_t PAINT_OP_BODY_BYTES = 204;
constexpr int32_t PAINT_OP_REF_SLOTS = 6;
constexpr int32_t PAINT_OP_REF_BYTES = 4 * (PAINT_OP_REF_SLOTS + 1);
constexpr int32_t PAINT_OP_KIND = 39;
constexpr int32_t PAINT_SOURCE_OP_TYPE = 321;
constexpr int32_t PAINT_SOURCE_OP_BODY_BYTES = 208;
constexpr int32_t PAINT_SOURCE_OP_KIND = 105;
constexpr int32_t PAINT_SOURCE_ALT_OFFSET = 204;

// Paint flags of the record.
constexpr uint32_t PAINT_FLAG_CONSISTENT_OPACITY = 1u << 1;
constexpr uint32_t PAINT_FLAG_PRESERVE_TRANSPARENCY = 1u << 2;
constexpr uint32_t PAINT_FLAG_HOST_BACKGROUND = 1u << 3;

class PAINT_OP : public GRAPHIST_GI_OP {
public:
    static ImplConstr newArgs() { return newPersArgs(PAINT_OP_TYPE, PAINT_OP_BODY_BYTES, PAINT_OP_REF_BYTES); }
    explicit PAINT_OP(const ImplConstr &args);
    ~PAINT_OP() override;

    int32_t viewKind() override { return PAINT_OP_KIND; }
    // The eyedropper, while the Alt key is held.
    BRED_OP *viewAltOp() override;

    // The colour to paint with: taken into the held colour when it is the
    // operation's own and of the same model, else a duplicate of it
    // replaces the held one.  A host background colour takes the place of
    // the given one while paint flag "Replaced by host background" is set.
    using GRAPHIST_GI_OP::setColor;
    void setColor(COLOR *color);
    COLOR *viewPaintColor() const;
    EFFECT *viewBuildUpEffect() const;
    // Stores the random-spots amount (50 or 0); a recorded copy's brush
    // takes it as its scatter at once.
    virtual void setRandomSpots(int32_t amount);
    // The render parameter block of the stroke under way, or null.
    Rend_Params *viewRendParams() const { return rendParams; }

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    Boolean isEquivalent(BRED_OP *other) override;
    void _copyTo(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) override;

    // Reachable by the subclasses' own steps (and the tests).
    void _acqData() override;
    void _releaseData() override;
    void _perform() override;

protected:
    // The copying of the colour, effect and base settings, shared with the
    // subclasses' own `_copyTo`.
    void copyPaintPartsTo(PAINT_OP *target);
    // The slot setters: the old part is deleted only when owned.
    void putColor(COLOR *color, bool owned);
    void putEffect(EFFECT *effect, bool owned);
    // Puts another render parameter block (or none) in place of the
    // stroke's for a while; the one held before is handed back.
    Rend_Params *swapRendParams(Rend_Params *params)
    {
        Rend_Params *held = rendParams;
        rendParams = params;
        return held;
    }

private:
    bool checkPaintSlots();
    void dropRendParams();

    Rend_Params *rendParams = nullptr;
    bool ownsColor = false;
    bool ownsEffect = false;
};

class PAINT_SOURCE_OP : public PAINT_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(PAINT_SOURCE_OP_TYPE, PAINT_SOURCE_OP_BODY_BYTES, PAINT_OP_REF_BYTES);
    }
    explicit PAINT_SOURCE_OP(const ImplConstr &args);
    ~PAINT_SOURCE_OP() override;

    int32_t viewKind() override { return PAINT_SOURCE_OP_KIND; }
    void setAltSource(int32_t index);
    int32_t viewAltSource() const;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    Boolean isEquivalent(BRED_OP *other) override;
    // Only into another PAINT_SOURCE_OP.
    void _copyTo(BRED_OP *other) override;
    void _perform() override;
};
