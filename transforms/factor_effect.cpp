/*
 * Runs a whole-area distortion on a scratch copy of the region instead of pixel by pixel on the
 * target. `setAttributes` must come first: it copies the clipped region into the snapshot and
 * notes where it lay. `_perform` then has the subclass's `prepareSnapshot` build the result in a
 * second copy, makes that copy the snapshot, and `_updateByStore` writes it back tile by tile. The
 * snapshot is spent by `_perform`, so another run needs `setAttributes` again. The two integer
 * settings live in the stored body, and each accessor copes with a missing body.
 */
#include "transforms/factor_effect.h"

#include <algorithm>
#include <cmath>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

namespace {

const char W_FACTOR_ATTRIBUTES[] = "FACTOR_EFFECT::setAttributes( const BBOX&, const BBOX&, Boolean, Boolean )";
const char W_FACTOR_PERFORM[] = "FACTOR_EFFECT::_perform( )";
const char W_FACTOR_UPDATE[] = "FACTOR_EFFECT::_updateByStore( )";

// A new simple store of the session's scratch manager; null (with the
// error pending) when there is none.
PIX_STORE *newFactorScratch(const char *where)
{
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(where);
    if (manager == nullptr)
        return nullptr;
    PIX_STORE *made = nullptr;
    manager->viewSimpleStore(&made);
    if (errorPending())
        return nullptr;
    return made;
}

void releaseFactorScratch(PIX_STORE **store)
{
    if (*store == nullptr)
        return;
    // Callers such as `_perform` release a scratch store while an error is already pending, so the
    // release runs in a nested level of its own.
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER::releaseTmpStore(SCRATCH_MANAGER::ofSession(), store);
}

} // namespace

FACTOR_EFFECT::FACTOR_EFFECT(const ImplConstr &args) : TRANSFORM_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(FACTOR_EFFECT_LEVEL_TYPE, FACTOR_EFFECT_BODY_END, 0);
    // Defaults go only into an effect that has no file behind it; one that comes from a file keeps
    // the words its record holds.
    if (!errorPending() && file == nullptr) {
        putInt32(body, FACTOR_EFFECT_FACTOR_AT, 2);
        putInt32(body, FACTOR_EFFECT_FACTOR2_AT, 0);
    }
}

FACTOR_EFFECT::~FACTOR_EFFECT() { dropSnapshot(); }

int32_t FACTOR_EFFECT::viewFactor() const { return body != nullptr ? getInt32(body, FACTOR_EFFECT_FACTOR_AT) : 0; }

void FACTOR_EFFECT::setFactor(int32_t factor)
{
    if (body != nullptr)
        putInt32(body, FACTOR_EFFECT_FACTOR_AT, factor);
}

int32_t FACTOR_EFFECT::viewFactor2() const { return body != nullptr ? getInt32(body, FACTOR_EFFECT_FACTOR2_AT) : 0; }

void FACTOR_EFFECT::setFactor2(int32_t factor2)
{
    if (body != nullptr)
        putInt32(body, FACTOR_EFFECT_FACTOR2_AT, factor2);
}

void FACTOR_EFFECT::dropSnapshot() { releaseFactorScratch(&snapshot); }

void FACTOR_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // A snapshot left from an earlier binding shows another store's pixels, so it goes before the
    // base class binds the new one. The region shape is kept.
    dropSnapshot();
    TRANSFORM_EFFECT::initEffect(bound, type);
}

void FACTOR_EFFECT::endEffect()
{
    // The shape is only borrowed: the pointer is cleared, and the shape itself is not deleted here
    // or in the destructor.
    regionShape = nullptr;
    dropSnapshot();
    TRANSFORM_EFFECT::endEffect();
}

void FACTOR_EFFECT::setRegionShape(GEOM_COMP *shape) { regionShape = shape; }

void FACTOR_EFFECT::prepareSnapshot(PIX_STORE *) {}

bool FACTOR_EFFECT::takeInterpreterShape(GEOM_INTERP *interpreter, BBOX *box)
{
    CALL_GUARD guard;
    *box = BBOX(0, 0, -1, -1);
    GEOM_COMP *shape = nullptr;
    if (interpreter != nullptr)
        interpreter->viewShape(&shape);
    if (errorPending())
        return false;
    // A null shape is recorded too, so that a shape from an earlier interpreter does not linger;
    // the box then stays empty.
    setRegionShape(shape);
    if (shape != nullptr)
        shape->viewBBox(*box);
    return !errorPending();
}

void FACTOR_EFFECT::setAttributes(const BBOX &region, const BBOX &second, Boolean, Boolean)
{
    CALL_GUARD guard;
    dropSnapshot();
    if (store == nullptr)
        return;
    BBOX whole;
    store->viewBBox(whole);
    const BBOX box = overlapOf(second.isEmpty() ? region : second, whole);
    if (box.isEmpty())
        return;
    float resolution = 0.0f;
    store->viewResolution(&resolution);
    if (errorPending())
        return;
    snapshot = newFactorScratch(W_FACTOR_ATTRIBUTES);
    if (snapshot == nullptr)
        return;
    // Box edges are inclusive, hence the + 1: left 10 and right 19 make a store 10 pixels wide. An
    // empty box has returned above, so neither size can be zero or wrap round in the unsigned
    // casts.
    snapshot->createWithBackground(uint32_t(box.right - box.left + 1), uint32_t(box.bottom - box.top + 1),
                                   storeType, resolution, nullptr, 0, 0, std::max(scaleFactor, 1), 0);
    if (errorPending())
        return;
    snapshotOrigin = LONG_POINT(box.left, box.top);
    LONG_POINT offset(box.left, box.top);
    snapshot->copyFrom(store, box, offset, -1.0f, -1, -1, 0);
}

void FACTOR_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (snapshot == nullptr)
        return;
    PIX_STORE *fresh = newFactorScratch(W_FACTOR_PERFORM);
    if (fresh == nullptr)
        return;
    // Two stores are needed because a distortion reads pixels it may already have overwritten.
    // `prepareSnapshot` changes only the fresh copy and can still read the untouched region
    // through `viewSnapshot`.
    fresh->createCopyOf(snapshot, 0);
    if (!errorPending())
        prepareSnapshot(fresh);
    if (errorPending()) {
        releaseFactorScratch(&fresh);
        return;
    }
    // The old snapshot may go only now, after `prepareSnapshot` has finished reading it;
    // `_updateByStore` writes whatever `snapshot` points to.
    dropSnapshot();
    snapshot = fresh;
    _updateByStore();
    NESTED_LEVEL cleanup;
    dropSnapshot();
}

void FACTOR_EFFECT::_updateByStore()
{
    CALL_GUARD guard;
    if (snapshot == nullptr)
        return;
    uint32_t down = 0, across = 0;
    snapshot->viewTileCounts(&down, &across);
    BBOX whole;
    snapshot->viewBBox(whole);
    for (uint32_t r = 0; r < down && !errorPending(); ++r) {
        for (uint32_t c = 0; c < across && !errorPending(); ++c) {
            BBOX tile_box;
            snapshot->viewTileBBox(int32_t(r), int32_t(c), tile_box);
            // Only the part of a tile that lies inside the snapshot is read and written, so
            // nothing beyond the region reaches the target.
            const BBOX box = overlapOf(tile_box, whole);
            if (box.isEmpty())
                continue;
            char *buffer = nullptr;
            snapshot->viewPixelBuffer(effectType, box, &buffer, TRUE, FALSE);
            if (errorPending() || buffer == nullptr) {
                if (!errorPending())
                    reportOutOfMemory(W_FACTOR_UPDATE);
                // This leaves the inner loop only; the pending error then stops the outer one.
                break;
            }
            // From snapshot to target coordinates: with the origin at x 100, y 50, snapshot pixel
            // (3, 5) lands at (103, 55). The constructor takes top, left, right, bottom.
            const BBOX moved(box.top + snapshotOrigin.y, box.left + snapshotOrigin.x, box.right + snapshotOrigin.x,
                             box.bottom + snapshotOrigin.y);
            _writePixels(buffer, moved, PIX_STORE_REPLACE_PIXELS);
            PIX_STORE::deletePixelBuffer(buffer);
        }
    }
}

Boolean FACTOR_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const FACTOR_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewFactor() == viewFactor() ? TRUE : FALSE;
}

void FACTOR_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    TRANSFORM_EFFECT::_copyTo(other_effect_ptr);
    if (auto *other = dynamic_cast<FACTOR_EFFECT *>(other_effect_ptr)) {
        other->setFactor(viewFactor());
        other->setFactor2(viewFactor2());
    }
}

Boolean FACTOR_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const auto *fa = dynamic_cast<FACTOR_EFFECT *>(a);
    const auto *fb = dynamic_cast<FACTOR_EFFECT *>(b);
    if (fa == nullptr || fb == nullptr)
        return FALSE;
    // The blend is done in double, so the difference of two far-apart factors cannot overflow, and
    // is clamped before the cast. From 2 to 5 at fraction 0.5 gives 3.5, stored as 3.
    const double va = fa->viewFactor();
    const double v = va + (double(fb->viewFactor()) - va) * double(fraction);
    setFactor(int32_t(std::clamp(v, -2147483648.0, 2147483647.0)));
    return TRUE;
}
