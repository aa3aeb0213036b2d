/*
 * Holds what painting operations share: settings in a fixed body record, and a shape, an
 * interpreter and an attenuator (a mask or texture) in reference slots 2, 3 and 4. Each slot has
 * an ownership flag, and the put functions delete an old part only when that flag is set, so parts
 * must be replaced through them. Recorded operations read from a file own their parts, while live
 * ones may borrow them. Transforms pass from the operation to its parts and stop at the first
 * error. The painting itself is left to derived classes.
 */
#include "paint/graphist_gi_op.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/brushes/stroke_interp.h"
#include "geometry/freehand_str.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "paint/brush_box.h"
#include "paint/fill_interp.h"
#include "picture/libraries/texture.h"
#include "picture/op_masks/mask.h"
#include "pixels/pix_store.h"

using namespace gi_op_offsets;

namespace {

const char *const W_PERFORM = "GRAPHIST_GI_OP::_perform( )";
const char *const W_LOAD = "GRAPHIST_GI_OP::GRAPHIST_GI_OP( )";
const char *const W_NAMES = "GRAPHIST_GI_OP::setNames( )";

constexpr uint32_t DEFAULT_PAINT_FLAGS = 2;

// Null until globalFillInterp first runs. It is used only to compare addresses, so asking whether
// an interpreter is the shared one neither builds nor reads it.
const FILL_INTERP *processFillInterp = nullptr;

// Edges are inclusive: 3 to 7 is 5 pixels, and a high edge below the low one is 0.
int32_t boxExtent(int32_t low, int32_t high) { return high < low ? 0 : high - low + 1; }

// Whether a fixed-width name field holds its terminator.
bool nameTerminated(const unsigned char *body, int32_t offset)
{
    // A name that fills the whole field without a zero byte fails, so the longest valid name is
    // one byte shorter than the field.
    for (int32_t i = 0; i < GRAPHIST_GI_OP_NAME_BYTES; ++i)
        if (body[offset + i] == 0)
            return true;
    return false;
}

} // namespace

// Takes the larger of the two ratios, so that the scaled mask covers the target both ways. A 10 by
// 20 mask on a 30 by 40 target gives 3 and 2, so the factor is 3 and the mask becomes 30 by 60.
// With an empty box the factor is left unset.
bool maskFitFactor(const BBOX &mask_box, const BBOX &target_box, float *factor)
{
    const int32_t mw = boxExtent(mask_box.left, mask_box.right);
    const int32_t mh = boxExtent(mask_box.top, mask_box.bottom);
    const int32_t tw = boxExtent(target_box.left, target_box.right);
    const int32_t th = boxExtent(target_box.top, target_box.bottom);
    if (mw == 0 || mh == 0 || tw == 0 || th == 0)
        return false;
    *factor = std::max(float(tw) / float(mw), float(th) / float(mh));
    return true;
}

uint8_t interpolatedColorByte(uint8_t a, uint8_t b, float t)
{
    // The added 0.5 rounds to nearest: from 10 to 20 at t = 0.25 is 12.5, which gives 13. A t
    // outside 0 to 1 can leave the byte range, and then the low eight bits are kept, so 300
    // becomes 44.
    const float value = t * float(int32_t(b) - int32_t(a)) + float(a) + 0.5f;
    if (!std::isfinite(value))
        return a;
    // The upper limit is the largest float below 2^31; a limit of 2147483647 would round up to
    // 2^31 and make the cast undefined.
    const float clamped = std::clamp(value, -2147483648.0f, 2147483520.0f);
    return uint8_t(uint32_t(int32_t(clamped)) & 0xFFu);
}

// ---- Construction

GRAPHIST_GI_OP::GRAPHIST_GI_OP(Boolean replay_commit, const ImplConstr &args) : GEOM_OP(args)
{
    initialise(replay_commit, 0, true);
}

GRAPHIST_GI_OP::GRAPHIST_GI_OP(Boolean replay_commit, int32_t global_fill, const ImplConstr &args)
    : GEOM_OP(args)
{
    // This form leaves the preset names and the default paint flags unset; only the other
    // constructor fills them in.
    initialise(replay_commit, global_fill, false);
}

void GRAPHIST_GI_OP::initialise(Boolean replay_commit, int32_t global_fill, bool with_names)
{
    CALL_GUARD guard;
    replayCommit = replay_commit;
    globalFill = global_fill;
    if (errorPending() || body == nullptr)
        return;
    // Without a file the object is new and gets defaults; otherwise its record was read and has to
    // be checked. The loop also stops at refCount, as the slot table may be shorter than this
    // class expects.
    if (file == nullptr) {
        for (int32_t slot = 2; slot <= GRAPHIST_GI_OP_REF_SLOTS && slot <= refCount; ++slot)
            setRef(slot, nullptr);
        // The whole record is cleared first, so the non-zero defaults must come after this line.
        std::fill(body + PLAIN_REPLACE, body + GRAPHIST_GI_OP_BODY_END, 0);
        body[PLAIN_REPLACE] = 1;
        putFloat(body, OPACITY, 1.0f);
        if (with_names) {
            putName(body, FIRST_NAME, GRAPHIST_GI_OP_NAME_BYTES, "Default");
            putName(body, SECOND_NAME, GRAPHIST_GI_OP_NAME_BYTES, "default");
            putU32(body, PAINT_FLAGS, DEFAULT_PAINT_FLAGS);
        }
        return;
    }
    upgradeLevel(GRAPHIST_GI_OP_LEVEL_TYPE, GRAPHIST_GI_OP_BODY_END, GRAPHIST_GI_OP_REF_SLOTS);
    if (errorPending())
        return;
    // Ownership is worked out only once the record has passed, because it relies on the slots
    // holding parts of the right kinds.
    if (!checkRecord()) {
        markBroken();
        return;
    }
    // A recorded copy read back owns what it was recorded with.
    const bool recorded = isRecorded();
    ownsShape = recorded && shapePart() != nullptr;
    ownsInterp = recorded && interpPart() != nullptr;
    if (ATTENUATOR *att = attenuatorPart()) {
        if (att->viewAttenuatorKind() == ATTENUATOR_KIND_TEXTURE)
            textureFlag = TRUE;
        else
            maskFlag = TRUE;
        // A mask belongs to the operation in either case, a texture only to a recorded one.
        // setAttenuator follows the same rule.
        ownsAttenuator = recorded || maskFlag;
    }
}

bool GRAPHIST_GI_OP::checkRecord()
{
    const char *problem = nullptr;
    // The size test has to come first: the tests after it read the body at fixed offsets and the
    // slots by number. The chain stops at the first problem, so one error is reported for each
    // record.
    if (storedBodyLength + 4 < GRAPHIST_GI_OP_BODY_END || refCount < GRAPHIST_GI_OP_REF_SLOTS)
        problem = "A painting operation is too small for its kind";
    else if (body[COMBINE_MODE] > 3 || body[CONDITION] > 2 || body[RECORDED] > 1)
        problem = "A painting operation has an unknown replace setting";
    else if (!nameTerminated(body, FIRST_NAME) || !nameTerminated(body, SECOND_NAME))
        problem = "A painting operation's preset name is not terminated";
    else if (!std::isfinite(getFloat(body, OPACITY)))
        problem = "A painting operation's opacity is not a number";
    else if (!slotHoldsKind<GEOM_COMP>(this, 2) || !slotHoldsKind<GEOM_INTERP>(this, 3) ||
             !slotHoldsKind<ATTENUATOR>(this, 4))
        problem = "A painting operation refers to a part of the wrong kind";
    if (problem == nullptr)
        return true;
    reportError(ERR_DAMAGED_OBJECT, problem, W_LOAD);
    return false;
}

GRAPHIST_GI_OP::~GRAPHIST_GI_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (refs == nullptr || refCount < GRAPHIST_GI_OP_REF_SLOTS)
        return;
    // During unloading the parts are not deleted here, whatever the ownership flags say; the slots
    // are only cleared below.
    if (!isUnloading()) {
        putInterp(nullptr, false);
        putShape(nullptr, false);
        putAttenuator(nullptr, false);
    }
    for (int32_t slot = 2; slot <= GRAPHIST_GI_OP_REF_SLOTS; ++slot)
        setRef(slot, nullptr);
}

FILL_INTERP *GRAPHIST_GI_OP::globalFillInterp()
{
    // One for the process: operations of every file refer to it, and none
    // of those files may own it.
    static const std::unique_ptr<FILL_INTERP> interp = [] {
        std::unique_ptr<FILL_INTERP> made(new FILL_INTERP(FILL_INTERP::newArgs()));
        made->markShared();
        return made;
    }();
    // Must be set before the pointer is handed out, or putInterp could not recognise the shared
    // interpreter and might delete it.
    processFillInterp = interp.get();
    return interp.get();
}

bool GRAPHIST_GI_OP::isGlobalFillInterp(const GEOM_INTERP *interp)
{
    return interp != nullptr && interp == processFillInterp;
}

// ---- Slots

int32_t GRAPHIST_GI_OP::viewInterpreterType()
{
    const GEOM_INTERP *interp = interpPart();
    return interp != nullptr ? interp->viewKind() : 0;
}

GEOM_COMP *GRAPHIST_GI_OP::shapePart() const { return slotPart<GEOM_COMP>(2); }

GEOM_INTERP *GRAPHIST_GI_OP::interpPart() const { return slotPart<GEOM_INTERP>(3); }

ATTENUATOR *GRAPHIST_GI_OP::attenuatorPart() const { return slotPart<ATTENUATOR>(4); }

void GRAPHIST_GI_OP::putShape(GEOM_COMP *shape, bool owned) { putSlotPart(2, shape, owned, ownsShape); }

void GRAPHIST_GI_OP::putInterp(GEOM_INTERP *interp, bool owned)
{
    if (refCount < 3)
        return;
    // A borrowed interpreter may be gone already (the session's brush at
    // the program's end, under a prototype that was performed): only an
    // own one is looked at.  The process-wide fill interpreter is never
    // anyone's to delete.
    GEOM_INTERP *old = ownsInterp ? interpPart() : nullptr;
    // Putting the same pointer back must not delete it, as it is stored again just below.
    if (old != nullptr && old != interp && !isGlobalFillInterp(old))
        delete old;
    setRef(3, interp);
    // The owned argument is overruled for the shared interpreter and for null, so the flag is set
    // only for something this operation may delete.
    ownsInterp = interp != nullptr && owned && !isGlobalFillInterp(interp);
    fastBrushCopy = false;
}

void GRAPHIST_GI_OP::putAttenuator(ATTENUATOR *attenuator, bool owned)
{
    if (refCount < 4)
        return;
    ATTENUATOR *old = ownsAttenuator ? attenuatorPart() : nullptr;
    if (old != nullptr && old != attenuator) {
        // The mask's shape is reached through the mask, so the host has to be told about it before
        // the delete below.
        if (old->viewAttenuatorKind() == ATTENUATOR_KIND_MASK) {
            GEOM_COMP *mask_shape = nullptr;
            old->viewShape(&mask_shape);
            if (mask_shape != nullptr && host() != nullptr)
                host()->resetMaskMove(mask_shape);
        }
        delete old;
    }
    setRef(4, attenuator);
    ownsAttenuator = attenuator != nullptr && owned;
}

// The slot count is tested because a damaged record may have fewer than four slots.
ATTENUATOR *GRAPHIST_GI_OP::attenuatorPtr() { return refCount >= 4 ? attenuatorPart() : nullptr; }

void GRAPHIST_GI_OP::setAttenuator(ATTENUATOR *attenuator)
{
    const bool texture = attenuator != nullptr && attenuator->viewAttenuatorKind() == ATTENUATOR_KIND_TEXTURE;
    // A live operation's texture stays its giver's.
    putAttenuator(attenuator, !texture || isRecorded());
    if (texture)
        textureFlag = TRUE;
    else
        maskFlag = TRUE;
}

void GRAPHIST_GI_OP::releaseMask()
{
    ATTENUATOR *att = attenuatorPart();
    // A texture in the slot is left in place.
    if (att != nullptr && att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
        putAttenuator(nullptr, false);
}

void GRAPHIST_GI_OP::setTexture(TEXTURE *texture)
{
    CALL_GUARD guard;
    // The old attenuator goes first, so after a null texture or a failed duplicate the operation
    // has none.
    putAttenuator(nullptr, false);
    if (texture == nullptr)
        return;
    GRAPHIST_GI_OP_HOST *h = host();
    PICTURE *picture_now = h != nullptr ? h->viewCurrentPicture() : nullptr;
    OP_RASTER_MGR *mgr = picture_now != nullptr ? h->viewOpRasterMgr(picture_now) : nullptr;
    ATTENUATOR *copy = nullptr;
    texture->duplicate(mgr, &copy, nullptr);
    if (errorPending() || copy == nullptr)
        return;
    // Owned even by a live operation, unlike a texture given to setAttenuator, because the copy
    // was made here.
    putAttenuator(copy, true);
    textureFlag = TRUE;
}

void GRAPHIST_GI_OP::setParts(GEOM_COMP *shape, GEOM_INTERP *interp)
{
    CALL_GUARD guard;
    // A null argument leaves that part unchanged. The shape is stored before the interpreter is
    // duplicated, so if the second copy fails, the new shape stays with the old interpreter.
    if (shape != nullptr) {
        GEOM_COMP *copy = nullptr;
        shape->duplicate(&copy);
        if (errorPending())
            return;
        putShape(copy, true);
    }
    if (interp != nullptr) {
        GEOM_INTERP *copy = nullptr;
        interp->duplicate(&copy, rasterMgr, nullptr);
        if (errorPending())
            return;
        putInterp(copy, true);
    }
}

void GRAPHIST_GI_OP::setBrush(int16_t column, int16_t category, int16_t row)
{
    CALL_GUARD guard;
    // A live operation may be using a borrowed brush, which must not be overwritten, so only
    // recorded operations are changed.
    if (!isRecorded())
        return;
    BRUSH *entry = nullptr;
    // The range is tested before the casts, as 256 would otherwise turn into 0 and pick another
    // brush.
    if (column >= 0 && category >= 0 && row >= 0 && column < 256 && category < 256 && row < 256)
        CBrushBox::instance().viewBrushAt(uint8_t(column), uint8_t(category), uint8_t(row), &entry);
    if (entry == nullptr || errorPending())
        return;
    if (GEOM_INTERP *interp = interpPart()) {
        BRUSH *brush = dynamic_cast<BRUSH *>(interp);
        // The library entry's settings are copied into the present interpreter, which keeps its
        // identity. Its fade is saved first and put back afterwards, so the entry's fade does not
        // replace it.
        const int32_t fade = brush != nullptr ? brush->viewFade() : 0;
        entry->copyTo(interp);
        if (brush != nullptr && !errorPending())
            brush->setFade(fade);
    } else {
        GEOM_INTERP *copy = nullptr;
        entry->duplicate(&copy, rasterMgr, nullptr);
        if (!errorPending()) {
            putInterp(copy, true);
            if (BRUSH *brush = dynamic_cast<BRUSH *>(copy))
                brush->setFade(row);
        }
    }
    // A failed copy may have left the interpreter half changed, so it is given up altogether.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        putInterp(nullptr, false);
    }
}

// ---- Settings

Boolean GRAPHIST_GI_OP::isRecorded() const { return body != nullptr && body[RECORDED] != 0; }
// Changes the byte alone. The ownership flags do not follow, so parts already in the slots keep
// the ownership they were given.
void GRAPHIST_GI_OP::setRecorded(Boolean recorded) { body[RECORDED] = recorded ? 1 : 0; }

void GRAPHIST_GI_OP::setColor(int32_t b0, int32_t b1, int32_t b2, int32_t b3)
{
    // Only the low eight bits of each argument are kept: 256 is stored as 0 and -1 as 255.
    body[COLOR_WORD] = uint8_t(b0 & 0xFF);
    body[COLOR_WORD + 1] = uint8_t(b1 & 0xFF);
    body[COLOR_WORD + 2] = uint8_t(b2 & 0xFF);
    body[COLOR_WORD + 3] = uint8_t(b3 & 0xFF);
}

void GRAPHIST_GI_OP::viewColor(uint8_t *b0, uint8_t *b1, uint8_t *b2, uint8_t *b3) const
{
    *b0 = body[COLOR_WORD];
    *b1 = body[COLOR_WORD + 1];
    *b2 = body[COLOR_WORD + 2];
    *b3 = body[COLOR_WORD + 3];
}

void GRAPHIST_GI_OP::setOpacity(float opacity) { putFloat(body, OPACITY, opacity); }
void GRAPHIST_GI_OP::viewOpacity(float *opacity) const { *opacity = getFloat(body, OPACITY); }
uint32_t GRAPHIST_GI_OP::viewPaintFlags() const { return getU32(body, PAINT_FLAGS); }
void GRAPHIST_GI_OP::setPaintFlags(uint32_t flags) { putU32(body, PAINT_FLAGS, flags); }
// Copies up to but not including REGION_LAYER_FLAG, so that offset must stay four bytes after
// PLAIN_REPLACE or the caller's array is overrun.
void GRAPHIST_GI_OP::viewReplaceBytes(uint8_t bytes[4]) const { std::copy(body + PLAIN_REPLACE, body + REGION_LAYER_FLAG, bytes); }
void GRAPHIST_GI_OP::setReplaceBytes(const uint8_t bytes[4]) { std::copy(bytes, bytes + 4, body + PLAIN_REPLACE); }
Boolean GRAPHIST_GI_OP::viewDarken() const { return body[DARKEN]; }
void GRAPHIST_GI_OP::setDarken(Boolean darken) { body[DARKEN] = darken ? 1 : 0; }
int32_t GRAPHIST_GI_OP::viewRandomSpots() const { return getInt32(body, RANDOM_SPOTS); }
void GRAPHIST_GI_OP::setRandomSpots(int32_t amount) { putInt32(body, RANDOM_SPOTS, amount); }
Boolean GRAPHIST_GI_OP::usesRegionLayer() const { return body[REGION_LAYER_FLAG]; }
Otype GRAPHIST_GI_OP::SCPixelType() { return Otype(getInt32(body, CHANNELS)); }
void GRAPHIST_GI_OP::setSCPixelType(Otype type) { putInt32(body, CHANNELS, int32_t(type)); }

void GRAPHIST_GI_OP::setNames(const char *first, const char *second)
{
    // Both names are tested before either is written, so a refusal leaves the old pair whole. A
    // length equal to the field size is refused too, as the terminator needs a byte.
    if (first == nullptr || second == nullptr || std::strlen(first) >= size_t(GRAPHIST_GI_OP_NAME_BYTES) ||
        std::strlen(second) >= size_t(GRAPHIST_GI_OP_NAME_BYTES)) {
        reportInvalidInvocation(W_NAMES);
        return;
    }
    putName(body, FIRST_NAME, GRAPHIST_GI_OP_NAME_BYTES, first);
    putName(body, SECOND_NAME, GRAPHIST_GI_OP_NAME_BYTES, second);
}

void GRAPHIST_GI_OP::viewNames(char first[GRAPHIST_GI_OP_NAME_BYTES + 1],
                               char second[GRAPHIST_GI_OP_NAME_BYTES + 1]) const
{
    getName(body, FIRST_NAME, GRAPHIST_GI_OP_NAME_BYTES, first);
    getName(body, SECOND_NAME, GRAPHIST_GI_OP_NAME_BYTES, second);
}

void GRAPHIST_GI_OP::viewDefaultBrush(int16_t *column, int16_t *category, int16_t *row)
{
    *column = defaultBrush[0];
    *category = defaultBrush[1];
    *row = defaultBrush[2];
}

void GRAPHIST_GI_OP::viewUserBrush(int16_t *column, int16_t *category, int16_t *row)
{
    *column = userBrush[0];
    *category = userBrush[1];
    *row = userBrush[2];
}

void GRAPHIST_GI_OP::setUserBrush(int16_t column, int16_t category, int16_t row)
{
    // Kept in memory, not in the body record, and _copyTo does not carry it to the target.
    userBrush[0] = column;
    userBrush[1] = category;
    userBrush[2] = row;
}

void GRAPHIST_GI_OP::setDefaultBrush(int16_t column, int16_t category, int16_t row)
{
    defaultBrush[0] = column;
    defaultBrush[1] = category;
    defaultBrush[2] = row;
}

void GRAPHIST_GI_OP::setPresetFlag(uint8_t flag)
{
    // The flag is kept here as well, so it is stored even when there is no host to tell.
    presetFlag = flag;
    if (host() != nullptr)
        host()->setPresetFlag(flag);
}

// ---- Copy, comparison, key frames

Boolean GRAPHIST_GI_OP::isEquivalent(BRED_OP *other_op)
{
    // Compares settings and interpreters but neither shapes nor attenuators, so two strokes along
    // different paths can be equivalent.
    auto *other = dynamic_cast<GRAPHIST_GI_OP *>(other_op);
    if (other == nullptr)
        return FALSE;
    const unsigned char *a = body;
    const unsigned char *b = other->body;
    if (std::memcmp(a + PLAIN_REPLACE, b + PLAIN_REPLACE, 4) != 0 || getFloat(a, OPACITY) != getFloat(b, OPACITY) ||
        getU32(a, COLOR_WORD) != getU32(b, COLOR_WORD) || getInt32(a, RANDOM_SPOTS) != getInt32(b, RANDOM_SPOTS) ||
        getU32(a, PAINT_FLAGS) != getU32(b, PAINT_FLAGS) || getInt32(a, CHANNELS) != getInt32(b, CHANNELS))
        return FALSE;
    // The names are compared as strings, so bytes left over after a terminator make no difference.
    char names_a[2][GRAPHIST_GI_OP_NAME_BYTES + 1];
    char names_b[2][GRAPHIST_GI_OP_NAME_BYTES + 1];
    viewNames(names_a[0], names_a[1]);
    other->viewNames(names_b[0], names_b[1]);
    if (std::strcmp(names_a[0], names_b[0]) != 0 || std::strcmp(names_a[1], names_b[1]) != 0)
        return FALSE;
    GEOM_INTERP *mine = interpPart();
    GEOM_INTERP *theirs = other->interpPart();
    // Two operations without an interpreter match; one with and one without do not.
    if (mine == nullptr)
        return theirs == nullptr;
    return theirs != nullptr && mine->isEquivalent(theirs);
}

// Parts the target already has are overwritten in place, and missing ones are duplicated into
// local pointers. Those go into the target only after every step that can fail, so a failure can
// delete them without touching its slots. Changes already made inside the target's own parts are
// not undone.
void GRAPHIST_GI_OP::_copyTo(BRED_OP *other_op)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<GRAPHIST_GI_OP *>(other_op);
    if (target == nullptr) {
        reportInvalidInvocation("GRAPHIST_GI_OP::_copyTo( )");
        return;
    }
    // What this call duplicated, deleted again when a later step fails.
    GEOM_INTERP *new_interp = nullptr;
    GEOM_COMP *new_shape = nullptr;
    ATTENUATOR *new_att = nullptr;
    if (GEOM_INTERP *interp = interpPart()) {
        if (GEOM_INTERP *theirs = target->interpPart())
            interp->copyTo(theirs);
        else
            interp->duplicate(&new_interp, rasterMgr, nullptr);
    }
    if (!errorPending()) {
        if (GEOM_COMP *shape = shapePart()) {
            if (GEOM_COMP *theirs = target->shapePart()) {
                // The target's shape gets this operation's raster manager before its contents are
                // copied.
                theirs->setOwnOpRasterMgr(rasterMgr);
                shape->copyTo(theirs);
            } else {
                shape->duplicate(&new_shape);
            }
        }
    }
    // In a duplication pass the target may be the pass's copy of this op
    // as an earlier key frame of an animation had it: it takes the copy of
    // this op's present texture or mask, or loses the one it held.
    ATTENUATOR *held = target->attenuatorPart();
    // True only within a duplication pass and for another object. It lets the attenuator be
    // duplicated even though the target already holds one.
    const bool refilled = entityTableExists() && target != this;
    // In a pass, duplicate may hand back a copy made earlier and clear this flag; the failure path
    // must not delete that one.
    Boolean att_is_new = TRUE;
    if (!errorPending()) {
        ATTENUATOR *att = attenuatorPart();
        if (att != nullptr && (held == nullptr || refilled))
            att->duplicate(rasterMgr, &new_att, &att_is_new);
    }
    if (!errorPending())
        BRED_OP::_copyTo(target);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The duplicate may be the shared fill interpreter itself, which outlives every operation.
        if (!isGlobalFillInterp(new_interp))
            delete new_interp;
        delete new_shape;
        if (att_is_new)
            delete new_att;
        return;
    }
    if (new_interp != nullptr)
        target->putInterp(new_interp, true);
    if (new_shape != nullptr)
        target->putShape(new_shape, true);
    // Also entered when this operation has no attenuator: new_att is then null and the target's
    // slot is emptied. A copy that the target already holds skips both branches and keeps its
    // ownership.
    if (refilled && new_att != held) {
        // What the earlier key frame held stays with the versions that
        // show it.
        target->ownsAttenuator = false;
        // With the ownership flag cleared beforehand, this replaces the pointer without deleting
        // the old attenuator.
        target->putAttenuator(new_att, true);
        target->textureFlag = textureFlag;
        target->maskFlag = maskFlag;
    } else if (new_att != nullptr && new_att != held) {
        target->putAttenuator(new_att, true);
        target->textureFlag = textureFlag;
        target->maskFlag = maskFlag;
    }
    // The + 1 takes in the region layer flag itself, which viewReplaceBytes leaves out.
    std::copy(body + PLAIN_REPLACE, body + REGION_LAYER_FLAG + 1, target->body + PLAIN_REPLACE);
    putU32(target->body, COLOR_WORD, getU32(body, COLOR_WORD));
    target->replayCommit = replayCommit;
    target->body[DARKEN] = body[DARKEN];
    std::copy(body + FIRST_NAME, body + RANDOM_SPOTS, target->body + FIRST_NAME);
    putInt32(target->body, RANDOM_SPOTS, getInt32(body, RANDOM_SPOTS));
    putInt32(target->body, CHANNELS, getInt32(body, CHANNELS));
    putU32(target->body, PAINT_FLAGS, getU32(body, PAINT_FLAGS));
    putFloat(target->body, OPACITY, getFloat(body, OPACITY));
}

Boolean GRAPHIST_GI_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    if (host() != nullptr)
        host()->setProgressText(this);
    if (first == nullptr || second == nullptr || objectId < 0 || !std::isfinite(t))
        return FALSE;
    // The two key frames are found by this operation's own object id, so it must be present in
    // both files.
    if (!first->isObjectPresent(objectId) || !second->isObjectPresent(objectId))
        return FALSE;
    PERS_OBJECT *a_object = nullptr;
    PERS_OBJECT *b_object = nullptr;
    // When the first key frame is in this operation's own file, a is this object itself, so the
    // writes below also change a.
    if (first == file)
        a_object = this;
    else
        first->viewObject(objectId, &a_object);
    if (!errorPending())
        second->viewObject(objectId, &b_object);
    if (errorPending())
        return FALSE;
    auto *a = dynamic_cast<GRAPHIST_GI_OP *>(a_object);
    auto *b = dynamic_cast<GRAPHIST_GI_OP *>(b_object);
    if (a == nullptr || b == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A key frame holds another kind of object", "GRAPHIST_GI_OP::interpolate( )");
        return FALSE;
    }
    Boolean result = FALSE;
    // If both files give the same object there is nothing to blend, and only the mask can still
    // make the result TRUE.
    if (a != b) {
        float from = 0.0f, to = 0.0f;
        a->viewOpacity(&from);
        b->viewOpacity(&to);
        // From 0.2 to 0.6 at t = 0.5 this sets 0.4. Both values were read beforehand, so it does
        // not matter that a may be this object.
        if (from != to)
            setOpacity(from + (to - from) * t);
        // Each byte is read from a before it is written, and no later step reads it again, so the
        // loop also works when a is this object.
        for (int32_t i = 0; i < 4; ++i)
            body[COLOR_WORD + i] = interpolatedColorByte(a->body[COLOR_WORD + i], b->body[COLOR_WORD + i], t);
        result = TRUE;
    }
    // Only a mask is interpolated; a texture stays as it is.
    if (auto *mask = dynamic_cast<MASK *>(attenuatorPart())) {
        if (mask->interpolate(first, second, t))
            result = TRUE;
    }
    if (host() != nullptr)
        host()->setProgressText(this);
    return result;
}

// ---- Rendered box

void GRAPHIST_GI_OP::viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2)
{
    CALL_GUARD guard;
    if (host() != nullptr)
        host()->setProgressText(this);
    viewRenderedBBoxCode(code);
    *margin1 = 0;
    *margin2 = 0;
    GEOM_INTERP *interp = interpPart();
    GEOM_COMP *shape = shapePart();
    if (shape != nullptr && interp != nullptr) {
        // The interpreter works out its box from the shape it currently holds, so the shape has to
        // be set first. A shared interpreter may still hold another operation's shape.
        interp->setShape(shape);
        if (!errorPending())
            interp->viewOpBBox(box);
    } else {
        box = BBOX();
        auto *brush = dynamic_cast<BRUSH *>(interp);
        // Without a shape the box is empty, but these two brush types still report how far they
        // reach around a point.
        if (brush != nullptr && (interp->viewType() == ELLIPSE_BRUSH_TYPE || interp->viewType() == AIR_BRUSH_TYPE)) {
            float w = 0.0f, h = 0.0f;
            brush->viewSize(&w, &h);
            // Half the larger side, with one pixel added first: a 9 by 5 brush gives (9 + 1) * 0.5
            // = 5, and an 8 by 8 one gives 4.5, cut to 4.
            const float half = (std::max(w, h) + 1.0f) * 0.5f;
            const int32_t margin = std::isfinite(half) ? int32_t(std::clamp(half, 0.0f, 1.0e9f)) : 0;
            *margin1 = margin;
            *margin2 = margin;
        }
    }
    if (host() != nullptr)
        host()->setProgressText(this);
}

void GRAPHIST_GI_OP::viewRenderedBBoxAndMargin(BBOX &box, int32_t *margin, int32_t *margin1, int32_t *margin2)
{
    int16_t code = 0;
    viewRenderedBBox(box, &code, margin1, margin2);
    // This is the margin from the last _computeRenderMargin call; it is not worked out again for
    // the box just found.
    viewRenderMargin(margin);
}

void GRAPHIST_GI_OP::updateLastRenderedBBox()
{
    BBOX box;
    int32_t margin = 0, m1 = 0, m2 = 0;
    viewRenderedBBoxAndMargin(box, &margin, &m1, &m2);
    const FLOAT_BBOX given(float(box.top), float(box.left), float(box.right), float(box.bottom));
    // Has to run before lastRendered is replaced. Otherwise the new box would be compared with
    // itself and the margin would always be 0.
    _computeRenderMargin(given.top, given.left, given.right, given.bottom);
    lastRendered = given;
}

void GRAPHIST_GI_OP::_computeRenderMargin(float top, float left, float right, float bottom)
{
    renderMargin = 0;
    const FLOAT_BBOX given(top, left, right, bottom);
    // With no earlier box, or an empty new one, there is nothing to compare and the margin stays
    // 0.
    if (lastRendered.isEmpty() || given.isEmpty())
        return;
    // How far the new box reaches beyond the last one, so that the picture
    // redraws the strip the operation newly covers.
    const float reach = std::max({lastRendered.left - left, right - lastRendered.right, lastRendered.top - top,
                                  bottom - lastRendered.bottom, 0.0f});
    // For a last box from 10 to 20 and a new one from 7 to 26, the sides reach out by 3 and 6, so
    // with equal tops and bottoms the margin is 6. A box inside the last one gives 0. The cap
    // keeps the cast within int32.
    renderMargin = int32_t(std::min(reach + 0.5f, 1.0e9f));
}

// ---- Transforms

void GRAPHIST_GI_OP::moveBy(int32_t x, int32_t y)
{
    CALL_GUARD guard;
    if (GEOM_COMP *shape = shapePart())
        shape->moveBy(x, y);
    ATTENUATOR *att = attenuatorPart();
    // A mask moves with the shape, while a texture stays where it is. The transforms below that
    // pass on to the attenuator make the same distinction.
    if (!errorPending() && att != nullptr && att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
        att->moveBy(float(x), float(y));
}

void GRAPHIST_GI_OP::moveMaskBy(int32_t, int32_t)
{
    // The distances passed in are not used: the offset is worked out afresh from where the mask
    // and the selected lens now are, so repeated calls do not add up.
    CALL_GUARD guard;
    ATTENUATOR *att = attenuatorPart();
    if (att == nullptr || att->viewAttenuatorKind() != ATTENUATOR_KIND_MASK || host() == nullptr)
        return;
    GEOM_COMP *mask_shape = nullptr;
    att->viewShape(&mask_shape);
    BBOX lens_box;
    int32_t softness = 0;
    if (errorPending() || mask_shape == nullptr || !host()->viewSelectedLensAnchor(lens_box, &softness))
        return;
    BBOX mask_box;
    mask_shape->viewBBox(mask_box);
    if (errorPending())
        return;
    // Half the softness is added on both axes, and a negative softness counts as 0. A mask at left
    // 50, a lens at left 20 and softness 10 give 50 - 20 + 5 = 35.
    const int64_t soft = softness > 0 ? softness / 2 : 0;
    // The sums are made in 64 bits because the difference of two int32 edges can overflow; the
    // result is then limited to int32.
    auto clamped = [](int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    att->setOffset(LONG_POINT(clamped(int64_t(mask_box.left) - lens_box.left + soft),
                              clamped(int64_t(mask_box.top) - lens_box.top + soft)));
}

void GRAPHIST_GI_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    if (GEOM_COMP *shape = shapePart())
        shape->scale(x_factor, y_factor, anchor);
    // The interpreter is scaled as well, so a brush stroke changes in thickness along with its
    // path. A fill interpreter ignores the call.
    if (GEOM_INTERP *interp = interpPart(); interp != nullptr && !errorPending())
        interp->resizeBy(x_factor, y_factor);
    ATTENUATOR *att = attenuatorPart();
    if (!errorPending() && att != nullptr && att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
        att->resizeBy(x_factor, y_factor, rasterMgr);
}

void GRAPHIST_GI_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    FLOAT_POINT point(float(anchor.x), float(anchor.y));
    scale(x_factor, y_factor, point);
}

void GRAPHIST_GI_OP::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    CALL_GUARD guard;
    // Only the shape and mask are sheared; the interpreter keeps its settings.
    if (GEOM_COMP *shape = shapePart())
        shape->shear(x_factor, y_factor, anchor);
    ATTENUATOR *att = attenuatorPart();
    if (!errorPending() && att != nullptr && att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
        att->shear(x_factor, y_factor, anchor, rasterMgr);
}

void GRAPHIST_GI_OP::rotate(float angle, const LONG_POINT &anchor)
{
    CALL_GUARD guard;
    GEOM_INTERP *interp = interpPart();
    // The brush takes the angle as given, while the shape and mask below take it negated. The
    // signs must be kept opposite, or the brush tip would turn against its path. Interpreters of
    // other kinds are not rotated.
    if (auto *brush = dynamic_cast<BRUSH *>(interp); brush != nullptr && interp->viewKind() == BRUSH_KIND)
        brush->rotate(angle);
    if (GEOM_COMP *shape = shapePart(); shape != nullptr && !errorPending())
        shape->rotate(-angle, anchor);
    ATTENUATOR *att = attenuatorPart();
    if (!errorPending() && att != nullptr && att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
        att->rotate(-angle, anchor, rasterMgr);
}

void GRAPHIST_GI_OP::flip(float angle, const LONG_POINT &anchor)
{
    CALL_GUARD guard;
    // The shape and mask are flipped about the same anchor, which keeps them aligned; the
    // interpreter is not changed.
    if (GEOM_COMP *shape = shapePart())
        shape->flip(angle, anchor);
    ATTENUATOR *att = attenuatorPart();
    if (!errorPending() && att != nullptr && att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
        att->flip(angle, anchor, rasterMgr);
}

void GRAPHIST_GI_OP::bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d)
{
    CALL_GUARD guard;
    // Only the shape is passed the four corners; the attenuator and interpreter are left as they
    // are.
    if (GEOM_COMP *shape = shapePart())
        shape->bilinear(a, b, c, d);
}

void GRAPHIST_GI_OP::perspective(const float matrix[3][3])
{
    CALL_GUARD guard;
    // The shape takes the matrix as a pointer to its nine floats, row by row, while the mask takes
    // the array itself.
    if (GEOM_COMP *shape = shapePart())
        shape->perspective(&matrix[0][0]);
    ATTENUATOR *att = attenuatorPart();
    if (!errorPending() && att != nullptr && att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
        att->perspective(matrix, rasterMgr);
}

void GRAPHIST_GI_OP::setZoomFactor(int32_t zoom_factor)
{
    CALL_GUARD guard;
    // Unlike the transforms, this goes to an attenuator of either kind.
    if (ATTENUATOR *att = attenuatorPart())
        att->buildReducedMask(zoom_factor);
    if (auto *brush = dynamic_cast<BRUSH *>(interpPart()); brush != nullptr && !errorPending())
        brush->setZoomFactor(zoom_factor);
}

void GRAPHIST_GI_OP::refreshMask()
{
    CALL_GUARD guard;
    _beforeMaskRefresh();
    // Looked up after the hook above, since an override may have replaced the attenuator.
    auto *mask = dynamic_cast<MASK *>(attenuatorPart());
    if (mask != nullptr && !errorPending())
        mask->applyPendingTransform();
}

// There is no painting at this level: a derived class has to override this, and reaching it
// reports an invalid invocation.
void GRAPHIST_GI_OP::_perform() { reportInvalidInvocation(W_PERFORM); }

void GRAPHIST_GI_OP::_useFillInterp()
{
    // The shape is dropped before the interpreter changes, so the operation is left without one
    // until another is put in.
    putShape(nullptr, false);
    GEOM_INTERP *fill = nullptr;
    if (globalFill != 0)
        fill = globalFillInterp();
    else if (host() != nullptr)
        fill = host()->viewFillInterp();
    // Stored as borrowed, since the fill interpreter belongs to the process or the host. Without
    // either source fill is null and the slot is emptied.
    putInterp(fill, false);
}
