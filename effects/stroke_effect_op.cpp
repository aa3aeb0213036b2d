/*
 * Lays a brush stroke through another operation, the carried one, held in a reference slot. User
 * settings are written to both operations, while queries are answered by the carried one when
 * there is one. Around a replay or an interactive construction the carried effect's per-stroke
 * state is opened once and closed once, with strokeOpen remembering which is due. _perform then
 * hands the stroke's shape, its interpreter and the carried effect to the work picture. Copying,
 * comparing and interpolating take in the carried operation as well as the painting base.
 */
#include "effects/stroke_effect_op.h"

#include "effects/effect_op.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/brushes/brush.h"
#include "geometry/geom_comp.h"
#include "paint/duplicate_op.h"
#include "paint/effect.h"
#include "picture/picture/picture.h"

namespace {

PERS_TYPE_REGISTRAR strokeEffectOpRegistrar(STROKE_EFFECT_OP_TYPE, buildPersObject<STROKE_EFFECT_OP>);

const char W_STROKE_OP_CONSTRUCTOR[] = "STROKE_EFFECT_OP::STROKE_EFFECT_OP()";
const char W_STROKE_OP_DUPLICATE[] = "STROKE_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

// Kinds of the carried operations that must see every plop on its own.
constexpr int32_t WATER_KIND = 52;
constexpr int32_t SMUDGE_KIND = 31;

// The effect operation's stroke hooks are the effect's per-stroke state.
EFFECT_OP *carriedEffectOp(BRED_OP *op) { return dynamic_cast<EFFECT_OP *>(op); }

// The query is protected on the painting base; named through a class that
// does not override it, it may be asked of any painting operation (and
// still answers for the operation's own class).
struct STROKE_QUERY_ACCESS : GRAPHIST_GI_OP {
    // Naming the member through the derived struct satisfies the protected access check, while the
    // pointer still has the base class's member type and so needs no cast.
    static Boolean (GRAPHIST_GI_OP::*query())() { return &STROKE_QUERY_ACCESS::keepsOffGroupsAndFastMode; }
};

} // namespace

STROKE_EFFECT_OP::STROKE_EFFECT_OP(const ImplConstr &args) : GRAPHIST_GI_OP(TRUE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(STROKE_EFFECT_OP_TYPE, GRAPHIST_GI_OP_BODY_END, STROKE_EFFECT_OP_REF_SLOTS);
    if (errorPending())
        return;
    // Without a file there is no stored record to check and the slot starts empty. A record from a
    // file must have all its slots, and a carried part, if present, of an acceptable class.
    if (file == nullptr) {
        setRef(STROKE_EFFECT_OP_CARRIED_SLOT, nullptr);
    } else {
        // Slots count from one, so this one exists once refCount reaches its number. The read is
        // guarded because the size check comes only afterwards.
        PERS_OBJECT *held = refCount >= STROKE_EFFECT_OP_CARRIED_SLOT ? viewRef(STROKE_EFFECT_OP_CARRIED_SLOT) : nullptr;
        if (refCount < STROKE_EFFECT_OP_REF_SLOTS) {
            reportError(ERR_DAMAGED_OBJECT, "An effect brush is too small for its kind", W_STROKE_OP_CONSTRUCTOR);
            markBroken();
            return;
        }
        // Another effect brush as the carried operation could carry this
        // one back: every copy and comparison would then never end.
        if (isPersObjectRef(held) &&
            (dynamic_cast<BRED_OP *>(held) == nullptr || dynamic_cast<STROKE_EFFECT_OP *>(held) != nullptr ||
             held == this)) {
            reportError(ERR_DAMAGED_OBJECT, "An effect brush carries a part of the wrong kind",
                        W_STROKE_OP_CONSTRUCTOR);
            markBroken();
            return;
        }
    }
    setDefaultBrush(9, 0, 2);
    // The base's setter is called by name because this class's override would also write the value
    // into a carried operation just loaded, replacing its stored settings. The spacing below
    // follows the same rule.
    GRAPHIST_GI_OP::setUserBrush(9, 0, 2);
    setDefaultSpacing(100);
    GRAPHIST_GI_OP::setUserSpacing(100);
}

STROKE_EFFECT_OP::~STROKE_EFFECT_OP()
{
    // A record too short to have the slot carries nothing that could be ended or released.
    if (refCount < STROKE_EFFECT_OP_CARRIED_SLOT)
        return;
    BRED_OP *carried = viewEffectOp();
    // The stroke must be ended while the carried operation still exists, so this comes before the
    // delete.
    if (carried != nullptr && strokeOpen) {
        NESTED_LEVEL cleanup;
        endCarriedStroke();
    }
    // The carried operation is destroyed only if this one is recorded, no unloading is under way
    // and the object is still live. Otherwise just the reference is dropped.
    if (carried != nullptr && isRecorded() && !isUnloading() && PERS_OBJECT::isLive(carried))
        delete carried;
    setRef(STROKE_EFFECT_OP_CARRIED_SLOT, nullptr);
}

BRED_OP *STROKE_EFFECT_OP::viewEffectOp() const { return slotPart<BRED_OP>(STROKE_EFFECT_OP_CARRIED_SLOT); }

// Null when nothing is carried and also when the carried operation is not a painting one, so
// callers need a fallback for both.
GRAPHIST_GI_OP *STROKE_EFFECT_OP::carriedPainting() const
{
    return dynamic_cast<GRAPHIST_GI_OP *>(viewEffectOp());
}

// Reads this operation's own settings through the base class. The overriding queries would ask the
// carried operation and merely hand its own values back to it. An error stops the sequence,
// leaving the settings already passed in place.
void STROKE_EFFECT_OP::passUserSettings(BRED_OP *carried)
{
    CALL_GUARD guard;
    int16_t brush[3] = {};
    GRAPHIST_GI_OP::viewUserBrush(&brush[0], &brush[1], &brush[2]);
    carried->setUserBrush(brush[0], brush[1], brush[2]);
    if (errorPending())
        return;
    float opacity = 1.0f;
    GRAPHIST_GI_OP::viewUserOpacity(&opacity);
    carried->setUserOpacity(opacity);
    if (errorPending())
        return;
    int32_t spacing = 0;
    GRAPHIST_GI_OP::viewUserSpacing(&spacing);
    carried->setUserSpacing(spacing);
}

void STROKE_EFFECT_OP::setEffectOp(BRED_OP *op, Boolean keep)
{
    CALL_GUARD guard;
    // Carrying itself is refused because every forwarding query and setter here would then call
    // itself without end.
    if (refCount < STROKE_EFFECT_OP_CARRIED_SLOT || op == this)
        return;
    setRef(STROKE_EFFECT_OP_CARRIED_SLOT, op);
    // With keep set the operation retains its own brush, opacity and spacing; otherwise this
    // brush's values overwrite them. A null operation just empties the slot.
    if (op != nullptr && !keep)
        passUserSettings(op);
}

void STROKE_EFFECT_OP::viewBrushAndEffect(GEOM_INTERP **interpreter, float *opacity, BRED_OP **carried)
{
    *interpreter = interpPart();
    viewOpacity(opacity);
    *carried = viewEffectOp();
}

// The carried operation's answer takes precedence in this and the following brush, opacity and
// spacing queries. The base's values show only while the slot is empty.
void STROKE_EFFECT_OP::viewDefaultBrush(int16_t *column, int16_t *category, int16_t *row)
{
    if (BRED_OP *carried = viewEffectOp())
        carried->viewDefaultBrush(column, category, row);
    else
        GRAPHIST_GI_OP::viewDefaultBrush(column, category, row);
}

void STROKE_EFFECT_OP::viewUserBrush(int16_t *column, int16_t *category, int16_t *row)
{
    if (BRED_OP *carried = viewEffectOp())
        carried->viewUserBrush(column, category, row);
    else
        GRAPHIST_GI_OP::viewUserBrush(column, category, row);
}

void STROKE_EFFECT_OP::setUserBrush(int16_t column, int16_t category, int16_t row)
{
    // The own copy is kept up to date even though queries prefer the carried operation, because
    // passUserSettings later hands these values to a newly set operation and again in _acqData.
    GRAPHIST_GI_OP::setUserBrush(column, category, row);
    if (BRED_OP *carried = viewEffectOp(); carried != nullptr && !errorPending())
        carried->setUserBrush(column, category, row);
}

void STROKE_EFFECT_OP::viewDefaultOpacity(float *opacity)
{
    if (BRED_OP *carried = viewEffectOp())
        carried->viewDefaultOpacity(opacity);
    else
        GRAPHIST_GI_OP::viewDefaultOpacity(opacity);
}

void STROKE_EFFECT_OP::viewUserOpacity(float *opacity)
{
    if (BRED_OP *carried = viewEffectOp())
        carried->viewUserOpacity(opacity);
    else
        GRAPHIST_GI_OP::viewUserOpacity(opacity);
}

void STROKE_EFFECT_OP::setUserOpacity(float opacity)
{
    GRAPHIST_GI_OP::setUserOpacity(opacity);
    if (BRED_OP *carried = viewEffectOp())
        carried->setUserOpacity(opacity);
}

void STROKE_EFFECT_OP::viewDefaultSpacing(int32_t *spacing)
{
    if (BRED_OP *carried = viewEffectOp())
        carried->viewDefaultSpacing(spacing);
    else
        GRAPHIST_GI_OP::viewDefaultSpacing(spacing);
}

void STROKE_EFFECT_OP::viewUserSpacing(int32_t *spacing)
{
    if (BRED_OP *carried = viewEffectOp())
        carried->viewUserSpacing(spacing);
    else
        GRAPHIST_GI_OP::viewUserSpacing(spacing);
}

void STROKE_EFFECT_OP::setUserSpacing(int32_t spacing)
{
    GRAPHIST_GI_OP::setUserSpacing(spacing);
    if (BRED_OP *carried = viewEffectOp())
        carried->setUserSpacing(spacing);
}

void STROKE_EFFECT_OP::_copyTo(BRED_OP *other)
{
    // Slot 5 of another class is not a carried operation.
    if (auto *target = dynamic_cast<STROKE_EFFECT_OP *>(other); target != nullptr && target != this)
        _copyToWithMgr(copyMgr, target);
}

// Copies the base part first, then the carried operation. If nothing is carried here, this step
// leaves the target's slot alone.
void STROKE_EFFECT_OP::_copyToWithMgr(OP_RASTER_MGR *mgr, STROKE_EFFECT_OP *target)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP::_copyTo(target);
    if (errorPending())
        return;
    BRED_OP *mine = viewEffectOp();
    if (mine == nullptr)
        return;
    // A target that already carries an operation has it overwritten in place, so the object in its
    // slot stays the same; only an empty slot receives a new duplicate.
    if (BRED_OP *theirs = target->viewEffectOp()) {
        mine->_copyTo(theirs);
        return;
    }
    BRED_OP *copy = nullptr;
    mine->duplicate(mgr, &copy, nullptr);
    // A duplicate that failed midway is not yet referenced by the target, so it is deleted here
    // and the slot stays empty.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    target->setRef(STROKE_EFFECT_OP_CARRIED_SLOT, copy);
}

void STROKE_EFFECT_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    // _copyTo takes no manager argument, so the manager is left in this field for it to find; it
    // must be set before the duplication starts.
    copyMgr = mgr;
    duplicatePaintingOp<STROKE_EFFECT_OP>(this, mgr, copy_ptr, is_new_ptr, W_STROKE_OP_DUPLICATE);
}

Boolean STROKE_EFFECT_OP::isEquivalent(BRED_OP *other)
{
    auto *them = dynamic_cast<STROKE_EFFECT_OP *>(other);
    if (them == nullptr || !GRAPHIST_GI_OP::isEquivalent(other))
        return FALSE;
    BRED_OP *mine = viewEffectOp();
    BRED_OP *theirs = them->viewEffectOp();
    // Two empty slots count as equal, while one empty and one filled slot differ.
    if (mine == nullptr || theirs == nullptr)
        return mine == theirs ? TRUE : FALSE;
    return mine->isEquivalent(theirs);
}

Boolean STROKE_EFFECT_OP::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t)
{
    CALL_GUARD guard;
    // Reports a change if either the carried operation or the base part changed. An error in the
    // carried one leaves the base part without interpolation.
    Boolean changed = FALSE;
    if (BRED_OP *carried = viewEffectOp())
        changed = carried->interpolate(from, to, t);
    if (errorPending())
        return changed;
    if (GRAPHIST_GI_OP::interpolate(from, to, t))
        changed = TRUE;
    return changed;
}

void STROKE_EFFECT_OP::beginCarriedStroke()
{
    // A stroke that was never ended (its construction aborted by a caller
    // that did not tell us) is ended first.
    if (strokeOpen)
        endCarriedStroke();
    // Only an effect operation has per-stroke state. For other carried operations strokeOpen stays
    // false and the matching end does nothing.
    if (EFFECT_OP *carried = carriedEffectOp(viewEffectOp())) {
        carried->initForStroke();
        strokeOpen = true;
    }
}

void STROKE_EFFECT_OP::endCarriedStroke()
{
    if (!strokeOpen)
        return;
    // Cleared before the call, so a repeated or nested end cannot close the same stroke twice.
    strokeOpen = false;
    if (EFFECT_OP *carried = carriedEffectOp(viewEffectOp()))
        carried->termForStroke();
}

void STROKE_EFFECT_OP::replayOn(PICTURE *picture)
{
    CALL_GUARD guard;
    beginCarriedStroke();
    if (!errorPending())
        GRAPHIST_GI_OP::replayOn(picture);
    // Reached whether or not the replay succeeded, so a failed replay does not leave the carried
    // stroke open.
    NESTED_LEVEL cleanup;
    endCarriedStroke();
}

// Opens the carried stroke before the base begins constructing. It stays open across calls until
// noteConstructionEnd or noteConstructionAbort closes it.
void STROKE_EFFECT_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    beginCarriedStroke();
    if (!errorPending())
        GRAPHIST_GI_OP::noteConstructionBegin(start, shape_ptr);
}

void STROKE_EFFECT_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    // The base finishes first, while the carried effect's stroke state is still available to it.
    GRAPHIST_GI_OP::noteConstructionEnd();
    NESTED_LEVEL cleanup;
    endCarriedStroke();
}

void STROKE_EFFECT_OP::noteConstructionAbort()
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP::noteConstructionAbort();
    NESTED_LEVEL cleanup;
    endCarriedStroke();
}

void STROKE_EFFECT_OP::_acqData()
{
    CALL_GUARD guard;
    BRED_OP *carried = viewEffectOp();
    if (carried == nullptr)
        return;
    passUserSettings(carried);
    if (errorPending())
        return;
    // Stays 1 when the carried operation is not a painting one, which leaves the own opacity
    // unchanged. Otherwise the two multiply: 0.5 here and 0.8 there give 0.4.
    float theirs = 1.0f;
    if (GRAPHIST_GI_OP *painting = carriedPainting())
        painting->viewOpacity(&theirs);
    float mine = 1.0f;
    viewOpacity(&mine);
    setOpacity(mine * theirs);
}

Boolean STROKE_EFFECT_OP::keepsOffGroupsAndFastMode()
{
    GRAPHIST_GI_OP *carried = carriedPainting();
    if (carried == nullptr)
        return FALSE;
    // The query is virtual, so asking an operation that carries itself would recurse forever. For
    // another painting operation, its own class decides the answer.
    return carried == this ? FALSE : (carried->*STROKE_QUERY_ACCESS::query())();
}

// Decides whether the brush must lay its plops singly and, if so, sets that on the brush as well.
// A FALSE answer leaves the brush's setting as it was.
Boolean STROKE_EFFECT_OP::laysPlopByPlop(BRUSH *brush)
{
    BRED_OP *carried = viewEffectOp();
    if (brush == nullptr || carried == nullptr)
        return FALSE;
    float w = 0.0f, h = 0.0f;
    brush->viewSize(&w, &h);
    const int32_t kind = carried->viewKind();
    // The area is truncated to whole pixels before the comparison, so a 10.5 by 10.5 brush counts
    // as 110. An area exactly at the limit does not trigger single plops.
    if (kind == WATER_KIND || kind == SMUDGE_KIND || keepsOffGroupsAndFastMode() ||
        int64_t(w * h) > STROKE_EFFECT_PLOP_PIXELS) {
        brush->setOnePlopAtATime(TRUE);
        return TRUE;
    }
    return FALSE;
}

void STROKE_EFFECT_OP::_perform()
{
    CALL_GUARD guard;
    BRED_OP *carried = viewEffectOp();
    // Zero opacity ends the method early, since the stroke would leave no mark.
    float opacity = 0.0f;
    viewOpacity(&opacity);
    if (carried == nullptr || opacity == 0.0f)
        return;
    GEOM_COMP *shape = shapePart();
    GEOM_INTERP *interp = interpPart();
    PICTURE *picture = viewWorkPicture();
    if (shape == nullptr || interp == nullptr || picture == nullptr)
        return;
    BBOX box;
    shape->viewBBox(box);
    if (errorPending() || box.isEmpty())
        return;
    // Must precede strokeEffect, which receives this same interpreter. The answer can be ignored
    // because the call has already set the brush; an interpreter that is not a brush is passed on
    // untouched.
    if (auto *brush = dynamic_cast<BRUSH *>(interp))
        laysPlopByPlop(brush);
    EFFECT_OP *effect_op = carriedEffectOp(carried);
    // A carried operation that is not an effect operation, or has no effect, yields null here and
    // nothing is painted.
    EFFECT *effect = effect_op != nullptr ? effect_op->viewEffect() : nullptr;
    if (effect == nullptr)
        return;
    picture->strokeEffect(interp, shape, usesRegionLayer(), SCPixelType(), effect, opacity,
                          body[gi_op_offsets::CONDITION], body[gi_op_offsets::COMBINE_MODE], attenuatorPart());
}
