/*
 * Paints with the operation's texture embossed and, when the background flag is on, over a colour
 * laid first. _perform drives this in a fixed order: the texture gets an embossed copy of its
 * image, the background is rendered, then PAINT_OP::_perform paints with the changed texture. Two
 * scope objects remember what must be undone, the texture's image and the constant opacity
 * setting, so a failure on the way needs no undo code of its own. The emboss and the colour sit in
 * reference slots, the flag and two floats in the body; construction, copying and comparison have
 * to cover both places.
 */
#include "effects/texture_paper_op.h"

#include <cmath>
#include <new>

#include "effects/emboss.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "paint/duplicate_op.h"
#include "picture/libraries/texture.h"
#include "picture/op_bases/rend_params.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace {

using namespace gi_op_offsets;

const char W_PAPER_NEW[] = "TEXTURE_PAPER_OP::TEXTURE_PAPER_OP( )";
const char W_PAPER_DUPLICATE[] = "TEXTURE_PAPER_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

// Slots are counted from 1, so a record with refCount 8 has slot 8 as its last. That is why
// refCount is compared with the slot number itself before a slot is touched.
constexpr int32_t PAPER_EMBOSS_SLOT = 7;
constexpr int32_t PAPER_COLOR_SLOT = 8;
constexpr float PAPER_NEW_OPACITY = 0.75f;
constexpr float PAPER_BACKGROUND_OPACITY = 0.25f;
constexpr float PAPER_HIGHLIGHT = 1.0f;

PERS_TYPE_REGISTRAR texturePaperRegistrar(TEXTURE_PAPER_OP_TYPE, buildPersObject<TEXTURE_PAPER_OP>);

// The texture's image is embossed on a copy for one perform; this puts the
// texture's own image back and frees the copy on every way out.  The
// texture comes acquired by the painting base and leaves acquired again,
// over its own image, for the base to release.
class EMBOSSED_TEXTURE_COPY {
public:
    // The object can be made before it is known whether there is a texture to emboss, since
    // restore() does nothing if no copy was made.
    ~EMBOSSED_TEXTURE_COPY() { restore(); }
    void emboss(TEXTURE *texture_now, EMBOSS_EFFECT *effect, int32_t depth, float highlight)
    {
        // Both pointers are noted before the effect runs: afterwards viewImage() would give the
        // copy, and the texture's own image could no longer be found for restore().
        texture = texture_now;
        own = texture->viewImage();
        // Releases the texture, then makes the embossed copy its image.
        texture->applyEffect(effect, TRUE, &copy, depth, highlight);
        // Acquired again either way: over the copy, or after a failure
        // over its own image, as the painting base left it.
        if (!errorPending()) {
            texture->acquire();
        } else {
            // The failure is still pending at this point. The nested level gives acquire() an
            // error level of its own, so the first error is kept for the caller.
            NESTED_LEVEL cleanup;
            texture->acquire();
        }
    }
    void restore()
    {
        if (texture == nullptr || copy == nullptr)
            return;
        NESTED_LEVEL cleanup;
        // The order matters. The texture lets go of the copy and gets its own image back in slot 1
        // before the copy is cleared and deleted, so the slot does not point at a freed image.
        texture->release();
        texture->setRef(1, own);
        copy->clear();
        delete copy;
        copy = nullptr;
        texture->acquire();
        texture = nullptr;
    }

private:
    TEXTURE *texture = nullptr;
    PIX_STORE *own = nullptr;
    PIX_STORE *copy = nullptr;
};

// Painting at a constant opacity composites each pixel against the pixels
// as they were before the operation, which would take a laid background
// back out wherever the paint covers it.  The paint is a fill, reaching
// each pixel once, so compositing over the pixels as they are now lays the
// same paint over the background, and the operation stays one step of the
// picture's history (no level is committed between the two passes).  The
// op's flags and render block get their setting back on every way out.
class PAINT_OVER_LAID_BACKGROUND {
public:
    PAINT_OVER_LAID_BACKGROUND(PAINT_OP *op_now, bool laid) : op(op_now)
    {
        // With nothing laid the object stays inactive and the destructor changes nothing either,
        // so a paint without a background keeps its constant opacity.
        if (!laid)
            return;
        flags = op->viewPaintFlags();
        op->setPaintFlags(flags & ~PAINT_FLAG_CONSISTENT_OPACITY);
        // The setting is held twice, in the op's flags and in the render block, and both have to
        // be off. The block may be absent, in which case the flags alone are changed.
        params = op->viewRendParams();
        if (params != nullptr) {
            consistent = params->consistent_opacity;
            params->consistent_opacity = FALSE;
        }
        active = true;
    }
    ~PAINT_OVER_LAID_BACKGROUND()
    {
        if (!active)
            return;
        op->setPaintFlags(flags);
        // The block is written only while the op still has the same one. Had it been replaced
        // during the paint, the saved pointer could be dangling and the saved value would belong
        // to the old block.
        if (params != nullptr && op->viewRendParams() == params)
            params->consistent_opacity = consistent;
    }
    PAINT_OVER_LAID_BACKGROUND(const PAINT_OVER_LAID_BACKGROUND &) = delete;
    PAINT_OVER_LAID_BACKGROUND &operator=(const PAINT_OVER_LAID_BACKGROUND &) = delete;

private:
    PAINT_OP *op;
    bool active = false;
    uint32_t flags = 0;
    Rend_Params *params = nullptr;
    Boolean consistent = FALSE;
};

} // namespace

// Lets the other constructor set up the record, then fills in the settings of a new operation. A
// failure there leaves an error pending or no body, so both are tested before the body is written.
TEXTURE_PAPER_OP::TEXTURE_PAPER_OP() : TEXTURE_PAPER_OP(newArgs())
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    setOpacity(PAPER_NEW_OPACITY);
    body[TEXTURE_PAPER_BACKGROUND_AT] = 1;
    putFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT, PAPER_BACKGROUND_OPACITY);
    putFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT, PAPER_HIGHLIGHT);
    makeOwnParts();
}

// Serves records with and without a file. Without one, the two part slots start empty and the work
// ends after upgradeLevel. A loaded record goes on to get defaults for fields it lacked and is
// then checked; the check has to come last, because it reads those same fields.
TEXTURE_PAPER_OP::TEXTURE_PAPER_OP(const ImplConstr &args) : PAINT_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr && refCount >= PAPER_COLOR_SLOT) {
        setRef(PAPER_EMBOSS_SLOT, nullptr);
        setRef(PAPER_COLOR_SLOT, nullptr);
    }
    upgradeLevel(TEXTURE_PAPER_OP_TYPE, TEXTURE_PAPER_OP_BODY_BYTES, TEXTURE_PAPER_OP_REF_SLOTS);
    if (errorPending() || file == nullptr)
        return;
    // Written before the level had its own fields: they were inserted.
    PERS_OBJECT_TABLE *layout = file->viewLayoutTable();
    // The body size the file gives for this type tells whether the fields were stored: 204 bytes
    // is under 216 and gets the defaults, while 216 keeps what was read. The background is off
    // here, though a new operation has it on, so a shorter record does not gain a colour it never
    // held.
    if (isUpgraded() && layout != nullptr &&
        layout->viewBodySize(TEXTURE_PAPER_OP_TYPE - 1) < TEXTURE_PAPER_OP_BODY_BYTES) {
        body[TEXTURE_PAPER_BACKGROUND_AT] = 0;
        putFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT, PAPER_BACKGROUND_OPACITY);
        putFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT, PAPER_HIGHLIGHT);
    }
    checkTexturePaperRecord();
}

// Reports the first problem found and marks the object broken. refCount is tested first, so the ||
// stops before a slot that does not exist is looked at. The floats must be finite because
// isEquivalent compares them with !=, and a NaN differs even from itself: the operation would not
// equal its own copy.
void TEXTURE_PAPER_OP::checkTexturePaperRecord()
{
    const char *problem = nullptr;
    if (refCount < TEXTURE_PAPER_OP_REF_SLOTS || !slotHoldsKind<EMBOSS_EFFECT>(this, PAPER_EMBOSS_SLOT) ||
        !slotHoldsKind<COLOR>(this, PAPER_COLOR_SLOT))
        problem = "A texture paper operation refers to an emboss or colour of the wrong kind";
    else if (body[TEXTURE_PAPER_BACKGROUND_AT] > 1)
        problem = "A texture paper operation's background flag is neither on nor off";
    else if (!std::isfinite(getFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT)) ||
             !std::isfinite(getFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT)))
        problem = "A texture paper operation's opacity or highlight is not a number";
    if (problem == nullptr)
        return;
    reportError(ERR_DAMAGED_OBJECT, problem, W_PAPER_NEW);
    markBroken();
}

void TEXTURE_PAPER_OP::makeOwnParts()
{
    CALL_GUARD guard;
    auto *emboss = new (std::nothrow) EMBOSS_EFFECT(EMBOSS_EFFECT::newArgs());
    auto *color = new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    // Both parts are made before either goes into a slot. A failure of one can then free both
    // here, deleting null being harmless, and the destructor finds no pointer to delete a second
    // time.
    if (emboss == nullptr || color == nullptr || errorPending()) {
        NESTED_LEVEL cleanup;
        delete emboss;
        delete color;
        if (!errorPending())
            reportOutOfMemory(W_PAPER_NEW);
        return;
    }
    emboss->setEmbossParams(135, 3, 300, 1);
    color->setRGB(0.0f, 0.0f, 0.0f);
    setRef(PAPER_EMBOSS_SLOT, emboss);
    setRef(PAPER_COLOR_SLOT, color);
}

// PAINT_OP's destructor runs after this one. The slots are emptied on both paths, unloading or
// not, so that it finds no pointer to a part that is freed.
TEXTURE_PAPER_OP::~TEXTURE_PAPER_OP()
{
    if (refs == nullptr || refCount < PAPER_COLOR_SLOT)
        return;
    // Both are always the operation's own; unloaded with their file they
    // are the file's to free.
    if (!isUnloading()) {
        NESTED_LEVEL cleanup;
        delete viewEmbossEffect();
        delete backgroundColor();
    }
    setRef(PAPER_EMBOSS_SLOT, nullptr);
    setRef(PAPER_COLOR_SLOT, nullptr);
}

EMBOSS_EFFECT *TEXTURE_PAPER_OP::viewEmbossEffect() const { return slotPart<EMBOSS_EFFECT>(PAPER_EMBOSS_SLOT); }

COLOR *TEXTURE_PAPER_OP::backgroundColor() const { return slotPart<COLOR>(PAPER_COLOR_SLOT); }

// Makes the given colour the operation's own and frees the one it replaces. Putting back the
// colour already held must not free it, or the slot would keep a dead pointer.
void TEXTURE_PAPER_OP::putBackgroundColor(COLOR *color)
{
    if (refCount < PAPER_COLOR_SLOT)
        return;
    COLOR *old = backgroundColor();
    if (old != nullptr && old != color)
        delete old;
    setRef(PAPER_COLOR_SLOT, color);
}

// ---- Settings

void TEXTURE_PAPER_OP::setEmboss(int32_t angle, int32_t depth, int32_t intensity, int32_t mode)
{
    if (EMBOSS_EFFECT *emboss = viewEmbossEffect())
        emboss->setEmbossParams(angle, depth, intensity, mode);
}

void TEXTURE_PAPER_OP::viewEmboss(int32_t *angle, int32_t *depth, int32_t *intensity, int32_t *mode) const
{
    if (EMBOSS_EFFECT *emboss = viewEmbossEffect())
        emboss->viewEmbossParams(angle, depth, intensity, mode);
}

// A null colour changes the flag alone. A colour of the type already held is copied into the
// existing object, so pointers handed out by viewBackground stay good; one of another type is
// duplicated and the old object deleted, which ends such pointers. If the duplicate fails, the old
// colour stays, with the flag already at its new value.
void TEXTURE_PAPER_OP::setBackground(Boolean on, COLOR *color)
{
    CALL_GUARD guard;
    body[TEXTURE_PAPER_BACKGROUND_AT] = on ? 1 : 0;
    if (color == nullptr)
        return;
    COLOR *own = backgroundColor();
    if (own != nullptr && own->viewType() == color->viewType()) {
        color->copyTo(own);
        return;
    }
    COLOR *copy = nullptr;
    color->duplicate(&copy);
    if (!errorPending())
        putBackgroundColor(copy);
}

// The colour handed out is the operation's own object and not a copy, so the caller must not
// delete it.
void TEXTURE_PAPER_OP::viewBackground(Boolean *on, COLOR **color) const
{
    *on = body[TEXTURE_PAPER_BACKGROUND_AT] != 0 ? TRUE : FALSE;
    *color = backgroundColor();
}

void TEXTURE_PAPER_OP::viewBackground(Boolean *on, COLOR **color, float *highlight, float *background_opacity) const
{
    viewBackground(on, color);
    viewHighlightIntensity(highlight);
    viewBackgroundOpacity(background_opacity);
}

void TEXTURE_PAPER_OP::setBackgroundOpacity(float opacity)
{
    putFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT, opacity);
}

void TEXTURE_PAPER_OP::viewBackgroundOpacity(float *opacity) const
{
    *opacity = getFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT);
}

void TEXTURE_PAPER_OP::setHighlightIntensity(float intensity) { putFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT, intensity); }

void TEXTURE_PAPER_OP::viewHighlightIntensity(float *intensity) const
{
    *intensity = getFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT);
}

// ---- Copies

void TEXTURE_PAPER_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<TEXTURE_PAPER_OP>(this, mgr, copy_ptr, is_new_ptr, W_PAPER_DUPLICATE);
}

// Does nothing for an operation of another class. The parts are copied first and the plain
// settings last, so an error while duplicating returns before the flag, the floats and PAINT_OP's
// settings are written; parts copied by then stay in the target.
void TEXTURE_PAPER_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<TEXTURE_PAPER_OP *>(other);
    if (target == nullptr || target == this)
        return;
    // A copy made by the loading constructor has no emboss yet.
    if (EMBOSS_EFFECT *emboss = viewEmbossEffect(); emboss != nullptr && target->refCount >= PAPER_EMBOSS_SLOT) {
        // An emboss the target already has is overwritten in place. Otherwise it gets a duplicate,
        // since two operations holding the same emboss would both delete it.
        if (target->viewEmbossEffect() != nullptr) {
            emboss->_copyTo(target->viewEmbossEffect());
        } else {
            EFFECT *copy = nullptr;
            emboss->duplicate(&copy);
            if (!errorPending())
                target->setRef(PAPER_EMBOSS_SLOT, copy);
        }
    }
    // The colour is replaced by a duplicate and not overwritten, so the target takes the colour's
    // type as well as its values. With no colour here the target keeps the one it has.
    if (COLOR *color = backgroundColor(); color != nullptr && !errorPending()) {
        COLOR *copy = nullptr;
        color->duplicate(&copy);
        if (!errorPending())
            target->putBackgroundColor(copy);
    }
    if (errorPending())
        return;
    target->body[TEXTURE_PAPER_BACKGROUND_AT] = body[TEXTURE_PAPER_BACKGROUND_AT];
    target->setHighlightIntensity(getFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT));
    target->setBackgroundOpacity(getFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT));
    PAINT_OP::_copyTo(target);
}

Boolean TEXTURE_PAPER_OP::isEquivalent(BRED_OP *other)
{
    auto *them = dynamic_cast<TEXTURE_PAPER_OP *>(other);
    if (them == nullptr)
        return FALSE;
    COLOR *ours = backgroundColor(), *theirs = them->backgroundColor();
    // The first test settles the case of one colour missing, so the colours are compared only when
    // both exist; two missing colours count as equal.
    if ((ours == nullptr) != (theirs == nullptr) || (ours != nullptr && !ours->isEquivalent(theirs)))
        return FALSE;
    EMBOSS_EFFECT *a = viewEmbossEffect(), *b = them->viewEmbossEffect();
    if ((a == nullptr) != (b == nullptr))
        return FALSE;
    if (a != nullptr) {
        int32_t first[4] = {}, second[4] = {};
        a->viewEmbossParams(&first[0], &first[1], &first[2], &first[3]);
        b->viewEmbossParams(&second[0], &second[1], &second[2], &second[3]);
        for (int i = 0; i < 4; ++i)
            if (first[i] != second[i])
                return FALSE;
    }
    if (body[TEXTURE_PAPER_BACKGROUND_AT] != them->body[TEXTURE_PAPER_BACKGROUND_AT] ||
        getFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT) != getFloat(them->body, TEXTURE_PAPER_HIGHLIGHT_AT) ||
        getFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT) != getFloat(them->body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT))
        return FALSE;
    return PAINT_OP::isEquivalent(other);
}

Boolean TEXTURE_PAPER_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    Boolean changed = FALSE;
    // The call stands to the left of the || so that it runs even when changed is already true. The
    // other way round, a changed colour would keep the emboss and the paint settings from being
    // interpolated. The colour of a background that is off is left alone.
    if (body[TEXTURE_PAPER_BACKGROUND_AT] != 0 && backgroundColor() != nullptr)
        changed = backgroundColor()->interpolate(first, second, fraction) || changed;
    if (!errorPending() && viewEmbossEffect() != nullptr)
        changed = viewEmbossEffect()->interpolate(first, second, fraction) || changed;
    if (!errorPending())
        changed = PAINT_OP::interpolate(first, second, fraction) || changed;
    return changed;
}

// ---- Painting

void TEXTURE_PAPER_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *picture = viewWorkPicture();
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    // The step opened here is closed at the end of the method. Errors below skip work but do not
    // return early, which keeps the two calls paired.
    if (session != nullptr)
        session->beginProgressStep();
    auto *texture = dynamic_cast<TEXTURE *>(attenuatorPart());
    EMBOSS_EFFECT *emboss = viewEmbossEffect();
    {
        // Declared in an inner scope so that the texture has its own image back before the
        // progress step is closed. The opacity setting, changed later, is restored earlier.
        EMBOSSED_TEXTURE_COPY embossed;
        if (texture != nullptr && emboss != nullptr && texture->viewImage() != nullptr) {
            if (session != nullptr)
                session->reportProgress(0.5f);
            int32_t angle = 0, depth = 0, intensity = 0, mode = 0;
            emboss->viewEmbossParams(&angle, &depth, &intensity, &mode);
            embossed.emboss(texture, emboss, depth, getFloat(body, TEXTURE_PAPER_HIGHLIGHT_AT));
        }
        COLOR *background = backgroundColor();
        bool laid = false;
        if (!errorPending() && body[TEXTURE_PAPER_BACKGROUND_AT] != 0 && background != nullptr && picture != nullptr &&
            viewInterp() != nullptr) {
            if (session != nullptr)
                session->reportProgress(0.55f);
            // The layer flag, channels, combine mode, condition and components are the paint's
            // own, so the background is laid on the same terms; its opacity comes from this
            // operation's own field.
            picture->render(1, viewInterp(), shapePart(), body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)),
                            background, getFloat(body, TEXTURE_PAPER_BACKGROUND_OPACITY_AT), body[COMBINE_MODE],
                            body[CONDITION], body[COMPONENTS], 0, nullptr, nullptr, nullptr, TRUE, FALSE, FALSE);
            // Set after the render has succeeded. If nothing was laid, the paint must keep the
            // constant opacity it was given.
            laid = !errorPending();
        }
        if (!errorPending()) {
            if (session != nullptr)
                session->reportProgress(1.0f);
            PAINT_OVER_LAID_BACKGROUND over(this, laid);
            PAINT_OP::_perform();
        }
    }
    if (session != nullptr) {
        // A nested level again, so the step is ended even with an error from the painting still
        // pending.
        NESTED_LEVEL close;
        session->endProgressStep();
    }
}
