// EFFECT_OP: the base of every undoable operation that applies an effect.
// It is the painting base (shape, interpreter, attenuator, opacity and the
// brush settings, all unchanged) plus one part, the effect, held in
// reference slot 5.  The operation is what the editor performs, records,
// replays, duplicates, compares and interpolates; the effect does the pixel
// work.  Each concrete operation is an `EFFECT_OP_OF` (effect_op_of.h).
//
// Stored level: type 292, the painting base's 204-byte body and a fifth
// reference slot.  An operation stored before the slot existed reads with
// a null effect and every other reference in place; performing one
// reports -3 rather than calling through a null effect.  A slot that holds
// anything but an effect is damage.
//
// Performing (`_perform`) hands interpreter, shape, region-layer flag,
// spot-colour type, effect, opacity and attenuator to the picture's
// effect entry, which binds the effect and runs it on one of its roads;
// the area body passes no shape.  With `commitBeforeReplay` (every
// concrete operation) the picture's working store is soft-committed before
// a replay, so the effect reads the picture as it was before this step.
#pragma once

#include <cstdint>

#include "paint/graphist_gi_op.h"

class EFFECT;

constexpr int32_t EFFECT_OP_LEVEL_TYPE = 292;
constexpr int32_t EFFECT_OP_BODY_END = 204;
constexpr int32_t EFFECT_OP_REF_SLOTS = 5;
constexpr int32_t EFFECT_OP_EFFECT_SLOT = 5;
constexpr int32_t EFFECT_OP_REF_BYTES = 4 * (EFFECT_OP_REF_SLOTS + 1);

class EFFECT_OP : public GRAPHIST_GI_OP {
public:
    EFFECT_OP(Boolean commit_before_replay, const ImplConstr &args);
    // For the effects that work on a whole area (area value 1).
    EFFECT_OP(Boolean commit_before_replay, int32_t area_value, const ImplConstr &args);
    ~EFFECT_OP() override;

    Boolean isEffect() override { return TRUE; }
    // Same painting settings and equivalent effects (both absent counts).
    Boolean isEquivalent(BRED_OP *other) override;
    // Copies the painting settings into another effect operation.
    virtual void copyTo(BRED_OP *other);
    // The effect's key frames, then the painting base's.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    // The effect of slot 5; null for an operation stored without one.
    EFFECT *viewEffect() const;
    // The effect's own margin (0 without an effect): for the operations
    // whose rendered box grows by how far their effect reads.
    void viewEffectMargin(int16_t *code) const;
    virtual void initForStroke();
    virtual void termForStroke();
    // The effect's settings into the other operation's effect (a copy of
    // this effect when it has none), then the painting settings.
    void _copyEffectTo(BRED_OP *other);

protected:
    // The common body: the picture's effect entry with this operation's
    // parts; the area body passes no shape.
    void _perform() override;
    void performAreaBody();
    // Puts an effect into slot 5, deleting the one there (once).
    void putEffect(EFFECT *effect);
    // Whether slot 5 of a rebuilt operation is sound; reports -4304 under
    // `where` otherwise.
    bool checkEffectSlot(const char *where);

private:
    void performWith(GEOM_COMP *shape);
};
