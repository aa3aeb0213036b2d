// Replay of a graphic's ops onto a picture, the two damage passes that tell
// the picture's replay what a change makes to be redone, and the pixel cache
// that lets a lens paste its finished pixels instead of running its ops
// again.
//
// The damage passes widen one box D in place.  The forward pass walks the
// ops after a change: an op that meets D must be redone, and when its
// result depends on its whole area (or the graphic's cache must be rebuilt)
// its whole box joins D.  The backward pass walks down from the top: what an
// op that meets D reads of the pixels below it joins D.  An op joins D with
// its own box only when it meets D: an op elsewhere in the picture is not
// redone by a change it does not touch.
#include "picture/objects/graphic.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "foundation/session_services.h"
#include "picture/objects/box_union.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/graphic_cache.h"
#include "picture/op_bases/plug_in_check.h"
#include "picture/objects/region.h"
#include "picture/objects/region_attachments.h"
#include "picture/objects/replay_picture.h"
#include "pixels/pix_store.h"
#include "pixels/raster_file.h"

namespace {

// The kinds of the ops that take pixels from a source: clone, clip,
// low-resolution reveal and reveal.
constexpr int32_t SOURCE_OP_KINDS[] = {4, 5, 8, 80};

const char WHERE_REPLAY[] = "GRAPHIC::replayOn( PICTURE *picture_ptr)";
const char WHERE_UPDATE_CACHE[] = "GRAPHIC::updateCache( PICTURE *picture_ptr, Boolean use_damage_bbox, const BBOX& )";

BBOX emptyBox()
{
    BBOX box;
    box.makeEmpty();
    return box;
}

BBOX pictureBoxOf(REPLAY_PICTURE *picture)
{
    BBOX box = emptyBox();
    if (picture != nullptr)
        picture->viewBBox(&box);
    return box;
}

// The picture's area in the terms of an outline's integer box: it reaches
// the picture's far edges, one past the last column and row, where the
// pixel box stops at them.  An empty box stays empty.
BBOX outlineBoxOfPicture(REPLAY_PICTURE *picture)
{
    BBOX box = pictureBoxOf(picture);
    if (!box.isEmpty() && box.right < INT32_MAX && box.bottom < INT32_MAX) {
        ++box.right;
        ++box.bottom;
    }
    return box;
}

PIX_STORE *topStoreOf(REPLAY_PICTURE *picture)
{
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewTopPixStore(&store);
    return store;
}

// Switches the session's progress reporting off for the cache work, so
// that filling or painting a cache does not count as replay progress.
class QUIET_PROGRESS {
public:
    QUIET_PROGRESS() : session(SESSION_SERVICES::current())
    {
        if (session != nullptr)
            session->setProgressReporting(FALSE);
    }
    ~QUIET_PROGRESS()
    {
        if (session != nullptr)
            session->setProgressReporting(TRUE);
    }
    QUIET_PROGRESS(const QUIET_PROGRESS &) = delete;
    QUIET_PROGRESS &operator=(const QUIET_PROGRESS &) = delete;

private:
    SESSION_SERVICES *session;
};

// The part W of the damage D that an op meets, with D widened in place: a
// whole-picture op meets the whole area given; another meets D inside its
// box O and, when it has no margin and meets D, O joins D (with
// unite_op); a margin grows W on every side and W joins D.
BBOX damageMetBy(const BBOX &op_box, int16_t margin, Boolean whole, const BBOX &whole_area, Boolean unite_op,
                 BBOX &damage)
{
    BBOX touched;
    if (whole) {
        touched = whole_area;
    } else {
        touched = sharedBox(damage, op_box);
        if (unite_op && margin <= 0 && !touched.isEmpty() && !boxLiesInside(op_box, damage))
            uniteBox(damage, op_box);
    }
    if (margin > 0 && !touched.isEmpty()) {
        touched = grownBox(touched, margin);
        uniteBox(damage, touched);
    }
    return touched;
}

} // namespace

void GRAPHIC::damageBoxOf(BRED_OP *op, BBOX &box, int16_t *margin, Boolean *is_whole)
{
    BBOX region_box;
    viewRegionBBox(region_box);
    renderedBoxOf(op, region_box, viewRegion() != nullptr ? TRUE : FALSE, box, margin, is_whole);
    if (*is_whole)
        box = pictureBoxOf(currentReplayPicture());
}

void GRAPHIC::viewLastOpBBox(PICTURE *picture, BBOX &box)
{
    CALL_GUARD guard;
    box.makeEmpty();
    PERS_LINKED_LIST *list = viewOpList();
    if (list == nullptr)
        return;
    list->pushPosition();
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    list->viewLast(&member, &found);
    {
        NESTED_LEVEL restore;
        list->popPosition();
    }
    BRED_OP *op = found ? dynamic_cast<BRED_OP *>(member) : nullptr;
    if (errorPending() || op == nullptr)
        return;
    BBOX region_box;
    viewRegionBBox(region_box);
    int16_t margin = 0;
    Boolean whole = FALSE;
    renderedBoxOf(op, region_box, viewRegion() != nullptr ? TRUE : FALSE, box, &margin, &whole);
    if (whole) {
        box.makeEmpty();
        if (PIX_STORE *top = topStoreOf(replayPictureOf(picture)))
            top->viewBBox(box);
    } else if (margin > 0) {
        box = grownBox(box, margin);
    }
}

void GRAPHIC::viewCacheBBox(BBOX &box, Boolean *is_whole_ptr)
{
    CALL_GUARD guard;
    *is_whole_ptr = FALSE;
    viewRegionBBox(box);
    const BBOX region_box = box;
    const Boolean has_region = viewRegion() != nullptr ? TRUE : FALSE;
    auto take = [&](BRED_OP *op) {
        BBOX op_box;
        int16_t margin = 0;
        Boolean whole = FALSE;
        renderedBoxOf(op, region_box, has_region, op_box, &margin, &whole);
        if (whole) {
            *is_whole_ptr = TRUE;
            return false;
        }
        uniteBox(box, op_box);
        return !errorPending();
    };
    BRED_OP *shadow = has_region ? viewRegion()->viewShadowOp() : nullptr;
    if (shadow == nullptr || take(shadow))
        forEachOp(take);
}

Boolean GRAPHIC::isInsideCacheBox(PICTURE *picture)
{
    CALL_GUARD guard;
    BBOX op_box;
    viewOpBBox(picture, op_box);
    BBOX outer = emptyBox();
    if (cacheable && cache != nullptr)
        cache->viewBBox(outer);
    else if (REPLAY_PICTURE *replay = replayPictureOf(picture))
        replay->viewReplayRoiBBox(&outer);
    return !errorPending() && boxLiesInside(op_box, outer) ? TRUE : FALSE;
}

// ---- Damage passes.

void GRAPHIC::spreadForwardOver(BRED_OP *op, Boolean is_shadow, const BBOX &replay_box, Boolean fast, Boolean force,
                                BBOX &damage)
{
    BBOX op_box;
    int16_t margin = 0;
    Boolean whole = FALSE;
    damageBoxOf(op, op_box, &margin, &whole);
    if (errorPending())
        return;
    if (fast)
        op_box = sharedBox(op_box, replay_box);
    const BBOX whole_area = (!is_shadow && op->readsReplayArea()) ? replay_box : damage;
    const BBOX touched = damageMetBy(op_box, margin, whole, whole_area, !is_shadow, damage);
    if (touched.isEmpty())
        return;
    if (force || op->isAreaDependent())
        uniteBox(damage, op_box);
    cacheValid = FALSE;
    if (cache != nullptr)
        cache->setFilled(FALSE);
    affected = TRUE;
}

void GRAPHIC::spreadDamageForward(BBOX &damage, GRAPHIC *, BRED_OP *start_op)
{
    CALL_GUARD guard;
    REPLAY_PICTURE *current = currentReplayPicture();
    BBOX replay_box = emptyBox();
    Boolean fast = FALSE;
    if (current != nullptr) {
        current->viewReplayBBox(&replay_box);
        fast = current->isInFastMode();
    }
    const Boolean force = (cacheable && !cacheValid) ? TRUE : FALSE;
    PERS_LINKED_LIST *list = viewOpList();
    if (list == nullptr)
        return;
    Boolean started = start_op == nullptr ? TRUE : FALSE;
    if (start_op != nullptr) {
        cacheValid = FALSE;
        if (cache != nullptr)
            cache->setFilled(FALSE);
    } else if (REGION *region = viewRegion()) {
        if (BRED_OP *shadow = region->viewShadowOp(); shadow != nullptr && !shadow->isReplayed())
            spreadForwardOver(shadow, TRUE, replay_box, fast, force, damage);
    }
    int32_t met = 0;
    int32_t skipped = 0;
    forEachOp([&](BRED_OP *op) {
        if (!started) {
            started = op == start_op ? TRUE : FALSE;
            return true;
        }
        ++met;
        if (op->isReplayed()) {
            ++skipped;
            return true;
        }
        spreadForwardOver(op, FALSE, replay_box, fast, force, damage);
        return !errorPending();
    });
    if (!errorPending() && met > 0 && met == skipped)
        cacheValid = FALSE;
}

void GRAPHIC::spreadDamageBackward(BBOX &damage)
{
    CALL_GUARD guard;
    if (isReplayed())
        return;
    REPLAY_PICTURE *current = currentReplayPicture();
    const Boolean force =
        (cacheable && !cacheValid && (current == nullptr || current->viewFastZoomFactor() == 0)) ? TRUE : FALSE;
    Boolean any_cacheable = FALSE;
    BBOX touched = emptyBox();
    auto spread = [&](BRED_OP *op, Boolean is_shadow) {
        if (op->isCacheable())
            any_cacheable = TRUE;
        if (op->isReplayed())
            return;
        BBOX op_box;
        int16_t margin = 0;
        Boolean whole = FALSE;
        damageBoxOf(op, op_box, &margin, &whole);
        if (errorPending())
            return;
        touched = damageMetBy(op_box, margin, whole, damage, !is_shadow, damage);
        if (touched.isEmpty())
            return;
        if (!is_shadow && !cacheValid)
            affected = TRUE;
        if (force || op->isAreaDependent())
            uniteBox(damage, op_box);
        if (!is_shadow && whole && op->isAreaDependent())
            damage = pictureBoxOf(current);
    };
    forEachOp(
        [&](BRED_OP *op) {
            spread(op, FALSE);
            return !errorPending();
        },
        TRUE);
    if (errorPending())
        return;
    if (REGION *region = viewRegion()) {
        if (BRED_OP *shadow = region->viewShadowOp())
            spread(shadow, TRUE);
    }
    if (errorPending() || any_cacheable)
        return;
    cacheable = FALSE;
    if (cache != nullptr) {
        delete cache;
        cache = nullptr;
        cacheValid = FALSE;
        if (!touched.isEmpty())
            affected = TRUE;
    }
}

// ---- Replay.

void GRAPHIC::replayOps(PICTURE *picture, Boolean run_ops)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    int32_t total = viewOpCount();
    int32_t done = 0;
    if (session != nullptr)
        session->beginProgressStep();
    BRED_OP *shadow = viewRegion() != nullptr ? viewRegion()->viewShadowOp() : nullptr;
    if (shadow != nullptr) {
        ++total;
        done = 1;
        if (session != nullptr)
            session->reportProgressCount(done, total);
        if (run_ops && !errorPending())
            shadow->replayOn(picture);
    }
    if (!errorPending()) {
        forEachOp([&](BRED_OP *op) {
            if (session != nullptr)
                session->reportProgressCount(done, total);
            ++done;
            if (errorPending() || op->isReplayed())
                return !errorPending();
            if (op->viewKind() == PLUG_IN_OP_KIND) {
                PLUG_IN_CHECK *check = dynamic_cast<PLUG_IN_CHECK *>(op);
                if (check != nullptr && !check->isPlugInAvailable()) {
                    if (!check->confirmSkipMissingPlugIn()) {
                        reportError(ERR_SILENT_ABORT, "", WHERE_REPLAY);
                        return false;
                    }
                    op->setSkipMark(TRUE);
                    return true;
                }
            }
            if (run_ops)
                op->replayOn(picture);
            if (op->viewKind() == BUCKET_FILL_OP_KIND)
                invalidateBoxes();
            return !errorPending();
        });
    }
    // The step ends on every exit, a failure too: the session's progress
    // levels stay paired whoever handles the error.
    if (session != nullptr) {
        NESTED_LEVEL end;
        session->endProgressStep();
    }
}

void GRAPHIC::replayOn(PICTURE *picture)
{
    CALL_GUARD guard;
    REPLAY_PICTURE *replay = replayPictureOf(picture);
    Boolean run_ops = TRUE;
    if (isLens()) {
        // A lens whose outline meets the picture in a point at most runs
        // none of its ops.  The outline is met with the picture's area, not
        // its pixel box: that would cut an outline over the last column or
        // row at the pixel's near edge, one pixel thinner than the same
        // outline over the first column or row.
        BBOX shape_box;
        viewShapeBBox(shape_box);
        const BBOX met = sharedBox(shape_box, outlineBoxOfPicture(replay));
        if (met.isEmpty() || (int64_t(met.right) - met.left + 1 < 2 && int64_t(met.bottom) - met.top + 1 < 2))
            run_ops = FALSE;
    }
    adoptHardCopy();
    if (errorPending())
        return;
    if (isReplayed()) {
        if (cacheValid && cache != nullptr)
            cache->release();
        cacheValid = FALSE;
        return;
    }
    if (!(cacheable && cacheValid)) {
        replayOps(picture, run_ops);
        if (errorPending())
            return;
    }
    if (cacheable) {
        QUIET_PROGRESS quiet;
        if (cacheValid)
            paintCache(picture);
        else
            updateCache(picture, TRUE, emptyBox());
        if (errorPending())
            return;
    }
    if (hardCopyRequest)
        makeHardCopy(picture);
}

// ---- The pixel cache.

void GRAPHIC::updateCache(PICTURE *picture, Boolean use_damage_bbox, const BBOX &given)
{
    CALL_GUARD guard;
    if (!cacheable)
        return;
    REPLAY_PICTURE *replay = replayPictureOf(picture);
    BBOX box;
    Boolean whole = FALSE;
    viewCacheBBox(box, &whole);
    if (errorPending())
        return;
    auto drop = [this] { dropCache(); };
    if (whole || box.isEmpty()) {
        drop();
        return;
    }
    if (replay != nullptr && replay->isInFastMode()) {
        if (use_damage_bbox) {
            BBOX roi = emptyBox();
            replay->viewReplayRoiBBox(&roi);
            box = sharedBox(box, roi);
        } else {
            box = sharedBox(box, given);
            putBox(GRAPHIC_CACHE_BOX_OFFSET, emptyBox());
        }
    }
    box = sharedBox(box, pictureBoxOf(replay));
    if (box.isEmpty()) {
        drop();
        return;
    }
    putBox(GRAPHIC_CACHE_BOX_OFFSET, box);
    PIX_STORE *top = topStoreOf(replay);
    if (top == nullptr) {
        drop();
        return;
    }
    if (cache == nullptr) {
        cache = new (std::nothrow) GRAPHIC_CACHE(objectId);
        if (cache == nullptr) {
            reportOutOfMemory(WHERE_UPDATE_CACHE);
            return;
        }
    }
    Otype type = 0;
    top->viewPixelType(&type);
    cache->create(box, type, top->scaleFactor());
    if (!errorPending())
        cache->fill(top, box);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        drop();
        return;
    }
    cacheValid = TRUE;
}

void GRAPHIC::paintCache(PICTURE *picture)
{
    CALL_GUARD guard;
    REPLAY_PICTURE *replay = replayPictureOf(picture);
    PIX_STORE *top = topStoreOf(replay);
    if (cache == nullptr || top == nullptr)
        return;
    BBOX clip = emptyBox();
    replay->viewReplayClipBBox(&clip);
    cache->paint(top, clip);
}

void GRAPHIC::commitCache()
{
    if (cache != nullptr)
        cache->commit();
}

void GRAPHIC::stashCache(GRAPHIC_CACHE_LIST *list)
{
    CALL_GUARD guard;
    if (cache == nullptr || list == nullptr)
        return;
    list->addAtEnd(cache);
    if (errorPending())
        return;
    cache = nullptr;
}

void GRAPHIC::takeCacheFrom(GRAPHIC_CACHE_LIST *list)
{
    CALL_GUARD guard;
    if (list == nullptr)
        return;
    GRAPHIC_CACHE *found_cache = nullptr;
    Boolean found = FALSE;
    list->findById(objectId, &found_cache, &found);
    if (!found)
        return;
    list->remove();
    delete cache;
    cache = found_cache;
    cacheValid = cache->isFilled();
}

void GRAPHIC::releaseCacheUndo(int32_t value)
{
    CALL_GUARD guard;
    if (cache == nullptr)
        return;
    cache->discardPrevStore();
    if (PIX_STORE *store = cache->viewStore())
        store->cleanup(value);
}

void GRAPHIC::makeHardCopy(PICTURE *)
{
    CALL_GUARD guard;
    const char where[] = "GRAPHIC::makeHardCopy( PICTURE *picture_ptr )";
    if (!cacheValid || cache == nullptr) {
        hardCopyRequest = FALSE;
        return;
    }
    PERS_OBJECT *old = viewRef(GRAPHIC_HARD_COPY_SLOT);
    setRef(GRAPHIC_HARD_COPY_SLOT, nullptr);
    if (isPersObjectRef(old)) {
        NESTED_LEVEL cleanup;
        if (PIX_STORE *old_store = dynamic_cast<PIX_STORE *>(old); old_store != nullptr && old_store->isAcquired())
            old_store->close(FALSE);
        delete old;
    }
    PIX_STORE *source = cache->viewStore();
    if (source != nullptr) {
        // The graphic's own object file is the picture's: the hard copy's
        // pages go where the graphic is stored.
        RASTER_FILE *copy = new (std::nothrow) RASTER_FILE(TRUE, file, RASTER_FILE::newArgs());
        if (copy == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        Otype type = 0;
        source->viewPixelType(&type);
        if (!errorPending())
            copy->createCopyOf(source, type);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return;
        }
        setRef(GRAPHIC_HARD_COPY_SLOT, copy);
        BBOX area;
        cache->viewBBox(area);
        putBox(GRAPHIC_CACHE_BOX_OFFSET, area);
    }
    hardCopyRequest = FALSE;
}

// ---- Zoom, masks, interpolation and source ops.

REGION_LENS_MASK *regionLensMask(const REGION *region)
{
    return region != nullptr ? region->viewLensMask() : nullptr;
}

Boolean interpolateRegion(REGION *region, PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    if (region == nullptr || first == nullptr || second == nullptr || region->viewObjectId() < 0)
        return FALSE;
    if (!first->isObjectPresent(region->viewObjectId()) || errorPending() ||
        !second->isObjectPresent(region->viewObjectId()) || errorPending())
        return FALSE;
    return region->interpolate(first, second, fraction);
}

void GRAPHIC::setZoomFactor(int32_t zoom_factor)
{
    CALL_GUARD guard;
    if (REGION_LENS_MASK *mask = regionLensMask(viewRegion())) {
        mask->setZoomFactor(zoom_factor);
        if (errorPending())
            return;
    }
    forEachOp([zoom_factor](BRED_OP *op) {
        op->setZoomFactor(zoom_factor);
        return !errorPending();
    });
    dropCache();
}

void GRAPHIC::updateMasks()
{
    CALL_GUARD guard;
    forEachOp([](BRED_OP *op) {
        op->updateMasks();
        return !errorPending();
    });
    if (errorPending())
        return;
    if (REGION_LENS_MASK *mask = regionLensMask(viewRegion()))
        mask->updateMasks();
}

Boolean GRAPHIC::interpolateObjects(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    if (isReplayed() || first == nullptr || second == nullptr)
        return FALSE;
    if (!first->isObjectPresent(objectId) || !second->isObjectPresent(objectId))
        return FALSE;
    // The region moves towards its counterpart, then its lens mask (which
    // the region's own interpolation leaves alone), then the ops.
    REGION *region = viewRegion();
    Boolean changed = interpolateRegion(region, first, second, fraction);
    if (errorPending())
        return FALSE;
    if (REGION_LENS_MASK *mask = regionLensMask(region))
        if (mask->interpolateObjects(first, second, fraction))
            changed = TRUE;
    if (errorPending())
        return FALSE;
    forEachOp([&](BRED_OP *op) {
        if (!op->isReplayed() && op->interpolate(first, second, fraction))
            changed = TRUE;
        return !errorPending();
    });
    if (changed)
        invalidateBoxes();
    return changed;
}

Boolean GRAPHIC::hasSourceOps()
{
    CALL_GUARD guard;
    REPLAY_PICTURE *current = currentReplayPicture();
    if (current != nullptr && (current->isInFastMode() || current->isSuspended()))
        return FALSE;
    Boolean found = FALSE;
    forEachOp([&found](BRED_OP *op) {
        const int32_t kind = op->viewKind();
        for (int32_t source_kind : SOURCE_OP_KINDS)
            if (kind == source_kind)
                found = TRUE;
        return !found;
    });
    return found;
}

void GRAPHIC::expandDamageBBox(BBOX &box)
{
    CALL_GUARD guard;
    REGION *region = viewRegion();
    BRED_OP *shadow = region != nullptr ? region->viewShadowOp() : nullptr;
    GEOM_COMP *shape = region != nullptr ? region->viewShape() : nullptr;
    BBOX region_box;
    viewRegionBBox(region_box);
    int32_t largest = 0;
    if (shadow != nullptr) {
        BBOX ignored;
        int16_t extra = 0;
        int32_t brush = 0, spare = 0;
        shadow->viewRenderedBBox(ignored, &extra, &brush, &spare);
        largest = std::max(largest, brush);
    }
    forEachOp([&](BRED_OP *op) {
        BBOX adjusted = box;
        op->adjustBBox(adjusted, shape);
        BBOX rendered;
        int16_t extra = 0;
        int32_t brush = 0, spare = 0;
        op->viewRenderedBBox(rendered, &extra, &brush, &spare);
        if (errorPending())
            return false;
        uniteBox(box, rendered);
        if (!(box == adjusted)) {
            uniteBox(box, adjusted);
            uniteBox(box, region_box);
        }
        largest = std::max(largest, brush);
        return true;
    });
    if (errorPending())
        return;
    if (largest > 0 && !box.isEmpty())
        box = grownBox(box, largest);
    invalidateBoxes();
}

void GRAPHIC::adoptHardCopy()
{
    CALL_GUARD guard;
    PERS_OBJECT *object = refCount >= GRAPHIC_HARD_COPY_SLOT ? viewRef(GRAPHIC_HARD_COPY_SLOT) : nullptr;
    PIX_STORE *hard_copy = isPersObjectRef(object) ? dynamic_cast<PIX_STORE *>(object) : nullptr;
    if (hard_copy == nullptr || hardCopyRequest)
        return;
    BBOX box;
    viewCacheBBox(box);
    BBOX stored;
    hard_copy->viewBBox(stored);
    // The cache covers the stored cache box; a hard copy of another size
    // does not belong to it and is left alone.
    if (box.isEmpty() || stored.isEmpty() || int64_t(box.right) - box.left != int64_t(stored.right) - stored.left ||
        int64_t(box.bottom) - box.top != int64_t(stored.bottom) - stored.top)
        return;
    if (cache == nullptr) {
        cache = new (std::nothrow) GRAPHIC_CACHE(objectId);
        if (cache == nullptr) {
            reportOutOfMemory("GRAPHIC::GRAPHIC( )");
            return;
        }
    }
    Otype type = 0;
    hard_copy->viewPixelType(&type);
    cache->create(box, type, 1);
    if (!errorPending() && cache->viewStore() != nullptr) {
        LONG_POINT same_place(0, 0);
        cache->viewStore()->copyFrom(hard_copy, stored, same_place, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropCache();
        return;
    }
    setRef(GRAPHIC_HARD_COPY_SLOT, nullptr);
    {
        NESTED_LEVEL cleanup;
        if (hard_copy->isAcquired())
            hard_copy->close(FALSE);
        delete hard_copy;
    }
    cacheValid = TRUE;
    // Whether a lens keeps a cache is learnt while ops are recorded and is
    // not stored; a lens read back learns it from its ops here, or the
    // adopted cache would never stand for them.
    if (isLens() && !cacheable)
        forEachOp([this](BRED_OP *op) {
            if (op->isCacheable())
                cacheable = TRUE;
            return !cacheable;
        });
}
