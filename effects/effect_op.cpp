/*
 * Joins the painting settings of the base class to one effect held in a reference slot. Comparing,
 * copying and interpolating each deal with the effect and with the base settings, and both ways of
 * performing meet in performWith, which hands everything to the picture. The slot owns its effect,
 * so putEffect deletes the old one when another takes its place. An empty slot is accepted by most
 * methods, but performing with one is reported as an error.
 */
#include "effects/effect_op.h"

#include "paint/effect.h"
#include "foundation/error_slots.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"

namespace {
const char W_EFFECT_OP_PERFORM[] = "EFFECT_OP::_perform( )";
} // namespace

EFFECT_OP::EFFECT_OP(Boolean commit_before_replay, const ImplConstr &args)
    : GRAPHIST_GI_OP(commit_before_replay, args)
{
    CALL_GUARD guard;
    // The level is raised only on an object whose base was built whole; a pending error or a
    // missing body stops here.
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(EFFECT_OP_LEVEL_TYPE, EFFECT_OP_BODY_END, EFFECT_OP_REF_SLOTS);
}

EFFECT_OP::EFFECT_OP(Boolean commit_before_replay, int32_t area_value, const ImplConstr &args)
    : GRAPHIST_GI_OP(commit_before_replay, area_value, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(EFFECT_OP_LEVEL_TYPE, EFFECT_OP_BODY_END, EFFECT_OP_REF_SLOTS);
}

EFFECT_OP::~EFFECT_OP() = default;

// The size is tested first, because an object with fewer than five references has no slot 5 to
// look into.
bool EFFECT_OP::checkEffectSlot(const char *where)
{
    if (refCount < EFFECT_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "An effect operation is too small for its kind", where);
        return false;
    }
    if (!slotHoldsKind<EFFECT>(this, EFFECT_OP_EFFECT_SLOT)) {
        reportError(ERR_DAMAGED_OBJECT, "An effect operation refers to a part of the wrong kind", where);
        return false;
    }
    return true;
}

EFFECT *EFFECT_OP::viewEffect() const { return slotPart<EFFECT>(EFFECT_OP_EFFECT_SLOT); }

void EFFECT_OP::viewEffectMargin(int16_t *code) const
{
    *code = 0;
    EFFECT *effect = viewEffect();
    if (effect != nullptr)
        effect->viewMargin(code);
}

// Takes over the effect it is given; null just empties the slot, as the destructor in EFFECT_OP_OF
// does. Giving it the effect already held deletes nothing. If the operation is too small to have
// the slot, the effect is not taken.
void EFFECT_OP::putEffect(EFFECT *effect)
{
    if (refCount < EFFECT_OP_EFFECT_SLOT)
        return;
    EFFECT *old = viewEffect();
    // A damaged file may give two operations one effect: delete it once.
    if (old != nullptr && old != effect && PERS_OBJECT::isLive(old))
        delete old;
    setRef(EFFECT_OP_EFFECT_SLOT, effect);
}

Boolean EFFECT_OP::isEquivalent(BRED_OP *other_op)
{
    auto *other = dynamic_cast<EFFECT_OP *>(other_op);
    if (other == nullptr || !GRAPHIST_GI_OP::isEquivalent(other))
        return FALSE;
    EFFECT *mine = viewEffect();
    EFFECT *theirs = other->viewEffect();
    // With either effect missing, comparing the pointers is enough: they are equal only when both
    // are null.
    if (mine == nullptr || theirs == nullptr)
        return mine == theirs ? TRUE : FALSE;
    return mine->isEquivalent(theirs);
}

// An operation that is null or no EFFECT_OP is passed over without an error, whereas _copyEffectTo
// reports it.
void EFFECT_OP::copyTo(BRED_OP *other)
{
    if (dynamic_cast<EFFECT_OP *>(other) != nullptr)
        _copyTo(other);
}

void EFFECT_OP::_copyEffectTo(BRED_OP *other_op)
{
    CALL_GUARD guard;
    auto *other = dynamic_cast<EFFECT_OP *>(other_op);
    if (other == nullptr) {
        reportInvalidInvocation("EFFECT_OP::_copyEffectTo( BRED_OP * )");
        return;
    }
    if (EFFECT *mine = viewEffect()) {
        // An effect already in the other operation is kept and overwritten with these settings, so
        // pointers to it stay good. If this operation has no effect, the other's is left as it
        // was.
        if (EFFECT *theirs = other->viewEffect()) {
            mine->_copyTo(theirs);
        } else {
            EFFECT *copy = nullptr;
            mine->duplicate(&copy);
            if (errorPending())
                return;
            // The other operation now owns the copy, so it is not deleted here.
            other->putEffect(copy);
        }
    }
    // The painting settings follow only when the effect went over without error.
    if (!errorPending())
        _copyTo(other);
}

Boolean EFFECT_OP::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    Boolean changed = FALSE;
    if (EFFECT *effect = viewEffect())
        changed = effect->interpolate(from, to, fraction);
    if (errorPending())
        return changed;
    // The base has to run even if the effect has already changed. Joining the two calls with ||
    // would skip it and leave the painting settings at the old frame.
    if (GRAPHIST_GI_OP::interpolate(from, to, fraction))
        changed = TRUE;
    return changed;
}

void EFFECT_OP::initForStroke()
{
    if (EFFECT *effect = viewEffect())
        effect->initForStroke();
}

void EFFECT_OP::termForStroke()
{
    if (EFFECT *effect = viewEffect())
        effect->termForStroke();
}

void EFFECT_OP::_perform() { performWith(shapePart()); }

void EFFECT_OP::performAreaBody() { performWith(nullptr); }

void EFFECT_OP::performWith(GEOM_COMP *shape)
{
    CALL_GUARD guard;
    EFFECT *effect = viewEffect();
    PICTURE *picture = viewWorkPicture();
    // Both parts are needed, so a missing one is reported before the picture is touched.
    if (effect == nullptr || picture == nullptr) {
        reportInvalidInvocation(W_EFFECT_OP_PERFORM);
        return;
    }
    float opacity = 1.0f;
    viewOpacity(&opacity);
    picture->applyEffectToArea(interpPart(), shape, usesRegionLayer() ? 1 : 0, SCPixelType(), effect, opacity, 0,
                               nullptr, attenuatorPart());
}
