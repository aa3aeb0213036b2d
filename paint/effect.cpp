/*
 * Binds an effect to a pixel store, sends its finished buffers to a target and drives a fill
 * interpreter over a box. initEffect sets the tile size, channel counts and black pixel for the
 * run. For whole rectangles, applyToPicture or applyToStore records the target before _perform
 * computes, and _writePixels delivers to it. For pixel runs, beginRuns must come before
 * setRunRegion and interpretRuns, and endRuns closes the sequence.
 */
#include "paint/effect.h"

#include <cmath>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/pers_object_file.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

namespace {

// What _writePixels writes into.
constexpr int32_t TARGET_PICTURE = 0;
constexpr int32_t TARGET_STORE = 1;

}  // namespace

EFFECT::EFFECT(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(EFFECT_LEVEL_TYPE, 4, 0);
}

EFFECT::~EFFECT()
{
    delete runInterpreter;
    delete runShape;
}

void EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    store = bound;
    bound->viewPixelType(&storeType);
    if (errorPending()) return;
    uint32_t w = 0, h = 0;
    bound->viewTileSize(&w, &h);
    tileWidth = int32_t(w);
    tileHeight = int32_t(h);
    // The type indexes the tables, so a value outside them leaves the earlier counts in place.
    // Eight bits per channel make channelMax (1 << 8) - 1 = 255.
    if (type > OTYPE_NONE && type < OTYPE_COUNT) {
        colorChannels = pixColorChannelCount[type];
        bytesPerPixel = pixBytesPerPixel[type];
        channelMax = (1 << pixBitsPerChannel[type]) - 1;
    }
    scaleFactor = bound->scaleFactor();
    // The black pixel is rebuilt on the first binding, when the reference is still null, or when
    // the type changes. effectType must therefore be assigned after this test.
    if ((blackPixelRef == nullptr || effectType != type) && type > OTYPE_NONE && type < OTYPE_COUNT) {
        pixelFromFractionsTable[type](0.0f, 0.0f, 0.0f, blackPixel);
        blackPixelRef = blackPixel;
    }
    effectType = type;
}

void EFFECT::endEffect() {}

// beginRuns passes its interpreter here. endRuns deletes that object, so a subclass that keeps the
// pointer must not use it afterwards.
void EFFECT::setInterpreter(GEOM_INTERP *) {}

void EFFECT::setSourceTile(TILE *tile) { sourceTile = tile; }

void EFFECT::loadPixelData(PIX_VEC_LIST *)
{
    reportInvalidInvocation("EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )");
}

Boolean EFFECT::canPerformOnBlock() { return FALSE; }

// An effect applies itself directly only where it computes whole
// rectangles: the vector road needs the picture's renderer.
Boolean EFFECT::appliesDirectlyIn(Otype) { return canPerformOnBlock(); }

void EFFECT::setAttributes(const BBOX &, const BBOX &, Boolean, Boolean) {}

void EFFECT::_perform() {}

void EFFECT::duplicate(EFFECT **)
{
    reportInvalidInvocation("EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

Boolean EFFECT::isEquivalent(const EFFECT *)
{
    reportInvalidInvocation("EFFECT::isEquivalent( const EFFECT* other_effect_ptr )");
    return FALSE;
}

void EFFECT::_copyTo(EFFECT *) {}

Boolean EFFECT::interpolate(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float) { return FALSE; }

void EFFECT::viewMargin(int16_t *margin_ptr) { *margin_ptr = 0; }

void EFFECT::setRegionShape(GEOM_COMP *) {}

void EFFECT::initForStroke() {}

void EFFECT::termForStroke() {}

Boolean EFFECT::isTransformEffect() { return FALSE; }

Boolean EFFECT::isReservedQuery() { return FALSE; }

Boolean EFFECT::viewKeyframeCopies(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction,
                                   EFFECT **from_copy, EFFECT **to_copy)
{
    CALL_GUARD guard;
    if (from == nullptr || to == nullptr || objectId < 0 || !std::isfinite(fraction))
        return FALSE;
    if (!from->isObjectPresent(objectId) || !to->isObjectPresent(objectId))
        return FALSE;
    PERS_OBJECT *a = nullptr;
    PERS_OBJECT *b = nullptr;
    // The live effect serves as the copy for its own file; only another file is asked for the
    // object.
    if (from == file)
        a = this;
    else
        from->viewObject(objectId, &a);
    if (!errorPending()) {
        if (to == file)
            b = this;
        else
            to->viewObject(objectId, &b);
    }
    if (errorPending())
        return FALSE;
    auto *ea = dynamic_cast<EFFECT *>(a);
    auto *eb = dynamic_cast<EFFECT *>(b);
    // A null object fails the cast and is reported as damage too. The types must match exactly, so
    // a subclass with its own persistent type is refused. The out pointers are set only past this
    // point.
    if (ea == nullptr || eb == nullptr || ea->type != type || eb->type != type) {
        reportError(ERR_DAMAGED_OBJECT, "A key frame holds another kind of object", "EFFECT::interpolate( )");
        return FALSE;
    }
    *from_copy = ea;
    *to_copy = eb;
    return TRUE;
}

void EFFECT::_writePixels(char *buffer, const BBOX &region, int32_t level)
{
    CALL_GUARD guard;
    if (target == nullptr) return;
    // targetKind says what the untyped target points at, so the two must be set together, as the
    // two apply methods do; a mismatch would cast to the wrong class.
    if (targetKind == TARGET_PICTURE)
        static_cast<PICTURE *>(target)->update(buffer, region, level);
    else if (targetKind == TARGET_STORE)
        static_cast<PIX_STORE *>(target)->setPixelBuffer(buffer, region, level);
}

bool EFFECT::writesStraightIntoStore() const
{
    return targetKind == TARGET_STORE && target != nullptr && target == store && store->viewEffectOpacity() >= 255;
}

void EFFECT::applyToPicture(PICTURE *picture)
{
    CALL_GUARD guard;
    target = picture;
    targetKind = TARGET_PICTURE;
    _perform();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        endEffect();
    }
}

void EFFECT::applyToStore(PIX_STORE *bound)
{
    CALL_GUARD guard;
    target = bound;
    targetKind = TARGET_STORE;
    _perform();
}

void EFFECT::beginRuns(const BBOX &box)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::effect( const BBOX&, EFFECT *, long )";
    // Ends any earlier run, whose interpreter and shape would otherwise be lost when the pointers
    // are overwritten.
    endRuns();
    if (errorPending()) return;
    FILL_INTERP *interpreter = new (std::nothrow) FILL_INTERP(newPersArgs(FILL_INTERP_TYPE, 4, 4));
    RECTANGLE *rectangle = new (std::nothrow) RECTANGLE(newPersArgs(RECTANGLE_TYPE, RECTANGLE_BODY_BYTES,
                                                                    RECTANGLE_REF_BYTES));
    // Stored before the null check, so that endRuns or the destructor frees whichever of the two
    // was made.
    runInterpreter = interpreter;
    runShape = rectangle;
    if (interpreter == nullptr || rectangle == nullptr) reportOutOfMemory(where);
    if (errorPending()) return;
    // The rectangle's far edges bound its pixels: one past the box.
    rectangle->setCorners(LONG_POINT(box.left, box.top), LONG_POINT(box.right + 1, box.bottom + 1));
    interpreter->setShape(rectangle);
    if (!errorPending()) setInterpreter(interpreter);
    if (errorPending()) return;
    interpreter->initForInterpreting(1);
    // Set only once interpreting has begun; endRuns reads it to decide whether endInterpreting is
    // due.
    runsStarted = errorPending() ? FALSE : TRUE;
}

void EFFECT::setRunRegion(const BBOX &region)
{
    if (runInterpreter != nullptr) runInterpreter->setROI(region);
}

void EFFECT::interpretRuns(PIX_VEC_LIST *list, Boolean *complete)
{
    CALL_GUARD guard;
    // Without an interpreter there are no runs to deliver, and reporting completion lets a
    // caller's loop end.
    if (runInterpreter == nullptr) {
        *complete = TRUE;
        return;
    }
    runInterpreter->interpretGeom(list, complete, FALSE);
}

void EFFECT::endRuns()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (runsStarted) runInterpreter->endInterpreting();
    runsStarted = FALSE;
    // The interpreter was given the shape, so it is deleted first. With both pointers null, a
    // second call finds nothing to free.
    delete runInterpreter;
    delete runShape;
    runInterpreter = nullptr;
    runShape = nullptr;
}
