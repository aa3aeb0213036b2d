/*
 * Holds the common state of a brush: its sizes, hot spot, softness, scatter and fade in the stored
 * body, and its tip mask and density array as two referenced objects. Changing the nominal size,
 * the density or the scale clears the flag that says the tip is valid, and viewAlphas then calls
 * computeAlphas before handing the tip out. genAlphaStore creates the store for such a tip, and
 * _releaseAlphas lets it go when the last holder is done. Sizes exist as whole pixels and as
 * floats, and resizing works from the floats so that fractions survive.
 */
#include "geometry/brushes/brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "foundation/persd_array.h"
#include "geometry/point_path_reader.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/raster_file.h"
#include "pixels/scratch_manager.h"

namespace {

const char W_BRUSH_CONSTRUCT[] = "BRUSH::BRUSH( PERS_OBJECT_FILE *, long, long, long, long, long, long )";
const char W_BRUSH_DUPLICATE[] = "BRUSH::duplicate( GEOM_INTERP **geom_interp_ptr_ptr )";
const char W_BRUSH_COPY[] = "BRUSH::_copyTo( BRUSH *brush_ptr )";
const char W_BRUSH_GEN[] = "BRUSH::genAlphaStore( int, int, int, int )";
const char W_BRUSH_DENSITY[] = "BRUSH::setDensity( int arr_width, int arr_height, \t\t\t\t    float *den_arr_ptr )";
const char W_BRUSH_COMPUTE[] = "BRUSH::computeAlphas( )";

constexpr int32_t ALPHA_SLOT = 1;
constexpr int32_t DENSITY_SLOT = 2;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

PERS_TYPE_REGISTRAR brushRegistrar(BRUSH_TYPE, buildPersObject<BRUSH>);

// A float to a long, toward zero, held to the 32-bit range (NaN gives 0).
int32_t truncLong(double v)
{
    // NaN is the one value not equal to itself. It and the bounds must be handled before the cast,
    // which is undefined for a double outside the int32_t range.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// Brings degrees into (-180, 180] by one turn at most.
float intoHalfTurn(double degrees)
{
    // 190 becomes -170, and -180 becomes 180, so a half turn is always written the same way.
    if (degrees > 180.0)
        degrees -= 360.0;
    else if (degrees <= -180.0)
        degrees += 360.0;
    return float(degrees);
}

bool finiteAndNotNegative(float v) { return std::isfinite(v) && v >= 0.0f; }

} // namespace

// ---------------------------------------------------------------------------
// Construction

void BRUSH::setUpMembers()
{
    // These members are not part of the stored body and start afresh for each object, loaded or
    // new.
    acquireCount = 0;
    scatterPixels = 0;
    fadeOpacity = 255;
    zoomFactor = 1;
    reader = nullptr;
    cachedTile = nullptr;
    measuredWidth = measuredHeight = 0;
    batchPosition = batchOrdinal = 0;
}

BRUSH::BRUSH(const ImplConstr &args) : STROKE_INTERP(args)
{
    CALL_GUARD guard;
    // Runs before the first early return, so the destructor finds reader null even when the
    // construction stopped on an error.
    setUpMembers();
    if (errorPending())
        return;
    // Both the body and the reference table must be long enough before any field or slot is
    // touched.
    if (viewBodyBytes() < BRUSH_BODY_BYTES || refCount < BRUSH_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "The stored brush is damaged", W_BRUSH_CONSTRUCT);
        return;
    }
    if (file == nullptr || objectId < 0)
        return;
    const int32_t inserted = viewInsertedBodyBytes();
    upgradeLevel(BRUSH_TYPE, BRUSH_BODY_BYTES, BRUSH_REF_SLOTS);
    if (errorPending())
        return;
    // More inserted bytes than before means the upgrade lengthened an older record. The fields it
    // gained are seeded from the older ones: the current size from the whole-pixel size and the
    // base size from LEGACY_SIZE. This comes before checkStored, which looks at the upgraded
    // values.
    if (viewInsertedBodyBytes() > inserted) {
        putFloat(brush_body::CURRENT_WIDTH, float(getLong(brush_body::WIDTH)));
        putFloat(brush_body::CURRENT_HEIGHT, float(getLong(brush_body::HEIGHT)));
        putFloat(brush_body::BASE_SIZE, float(getLong(brush_body::LEGACY_SIZE)));
    }
    checkStored(W_BRUSH_CONSTRUCT);
}

BRUSH::BRUSH(OP_RASTER_MGR *mgr, const ImplConstr &args) : BRUSH(args)
{
    CALL_GUARD guard;
    if (errorPending() || mgr == nullptr)
        return;
    setOwnOpRasterMgr(mgr);
    // Only a brush that has no file yet is stored in the manager's file; a loaded one stays where
    // it came from.
    if (mgr->viewFile() != nullptr && file == nullptr)
        mgr->viewFile()->storeObject(this);
}

// What a stored record must be before anything reads it.
void BRUSH::checkStored(const char *where)
{
    PERS_OBJECT *alphas = viewRef(ALPHA_SLOT);
    PERS_OBJECT *density = viewRef(DENSITY_SLOT);
    if (isPersObjectRef(alphas) && dynamic_cast<PIX_STORE *>(alphas) == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A brush's tip is not a pixel store", where);
        return;
    }
    const int32_t dw = getLong(brush_body::DENSITY_WIDTH), dh = getLong(brush_body::DENSITY_HEIGHT);
    if (dw < 0 || dh < 0) {
        reportError(ERR_DAMAGED_OBJECT, "A brush's density array is damaged", where);
        return;
    }
    if (isPersObjectRef(density)) {
        PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(density);
        // The elements are 4-byte floats, and their count must equal width times height, so 3 by 2
        // needs exactly 6. The product is made in 64 bits, as two large stored sides would
        // overflow 32.
        if (array == nullptr || array->viewElementSize() != 4 ||
            int64_t(array->viewElementCount()) != int64_t(dw) * dh) {
            reportError(ERR_DAMAGED_OBJECT, "A brush's density array is damaged", where);
            return;
        }
    }
    // The finite tests also refuse NaN, which would slip through a plain comparison with 0 and
    // spread through every later resize.
    if (getLong(brush_body::WIDTH) < 0 || getLong(brush_body::HEIGHT) < 0 ||
        !finiteAndNotNegative(getFloat(brush_body::BASE_SIZE)) ||
        !finiteAndNotNegative(getFloat(brush_body::SOFTNESS)) ||
        !std::isfinite(getFloat(brush_body::NOMINAL_WIDTH)) || !std::isfinite(getFloat(brush_body::NOMINAL_HEIGHT)) ||
        !std::isfinite(getFloat(brush_body::CURRENT_WIDTH)) || !std::isfinite(getFloat(brush_body::CURRENT_HEIGHT)) ||
        !std::isfinite(getFloat(brush_body::SIZE_RATIO)) || !std::isfinite(getFloat(brush_body::ROUNDNESS_COPY)))
        reportError(ERR_DAMAGED_OBJECT, "A brush's sizes are damaged", where);
}

BRUSH::~BRUSH()
{
    CALL_GUARD guard;
    // While unloading, or with a reference table too short, the slots are left alone and only the
    // reader, which the brush owns directly, is deleted.
    if (isUnloading() || refCount < BRUSH_REF_SLOTS) {
        delete reader;
        return;
    }
    dropDensity();
    dropAlphaStore();
    delete reader;
    reader = nullptr;
}

void BRUSH::dropDensity()
{
    PERS_OBJECT *density = viewRef(DENSITY_SLOT);
    // The slot is cleared before the delete, so the brush never refers to a deleted array.
    setRef(DENSITY_SLOT, nullptr);
    if (isPersObjectRef(density))
        delete density;
}

// Gives null both for an empty slot and for a slot holding something other than a pixel store;
// dropAlphaStore tells the two apart.
PIX_STORE *BRUSH::viewAlphaStore() const
{
    if (refCount < ALPHA_SLOT)
        return nullptr;
    PERS_OBJECT *slot = viewRef(ALPHA_SLOT);
    return isPersObjectRef(slot) ? dynamic_cast<PIX_STORE *>(slot) : nullptr;
}

void BRUSH::dropAlphaStore()
{
    PIX_STORE *store = viewAlphaStore();
    PERS_OBJECT *slot = viewRef(ALPHA_SLOT);
    setRef(ALPHA_SLOT, nullptr);
    // Not a pixel store: an object found in the slot is still deleted, without the closing and
    // freeing that apply only to stores.
    if (store == nullptr) {
        if (isPersObjectRef(slot))
            delete slot;
        return;
    }
    NESTED_LEVEL cleanup;
    // The order matters: an open store is closed first, then its storage is freed if no file holds
    // it, and only then is the object deleted.
    if (store->isAcquired())
        store->close(FALSE);
    if (store->viewFile() == nullptr)
        store->freeStorage();
    delete store;
}

// ---------------------------------------------------------------------------
// Fields

float BRUSH::getFloat(size_t offset) const { return ::getFloat(body, offset); }
void BRUSH::putFloat(size_t offset, float value) { ::putFloat(body, offset, value); }
int32_t BRUSH::getLong(size_t offset) const { return getInt32(body, offset); }
void BRUSH::putLong(size_t offset, int32_t value) { putInt32(body, offset, value); }

void BRUSH::setSize(float width, float height)
{
    // Fractions are cut off, so 12.9 is stored as 12. The nominal and current sizes are separate
    // fields and do not change here.
    putLong(brush_body::WIDTH, truncLong(width));
    putLong(brush_body::HEIGHT, truncLong(height));
}

void BRUSH::viewSize(float *width, float *height) const
{
    *width = float(getLong(brush_body::WIDTH));
    *height = float(getLong(brush_body::HEIGHT));
}

void BRUSH::setHotSpot(const LONG_POINT &point)
{
    putInt16(body, brush_body::HOT_SPOT_TAG, point.tag);
    putLong(brush_body::HOT_SPOT_X, point.x);
    putLong(brush_body::HOT_SPOT_Y, point.y);
}

LONG_POINT BRUSH::viewHotSpot() const
{
    LONG_POINT p(getLong(brush_body::HOT_SPOT_X), getLong(brush_body::HOT_SPOT_Y));
    p.tag = getInt16(body, brush_body::HOT_SPOT_TAG);
    return p;
}

// Besides the nominal pair this sets the base size and invalidates the tip; _setNominalSize writes
// the pair alone, for callers that handle the rest themselves.
void BRUSH::setNominalSize(float base, float height)
{
    putFloat(brush_body::BASE_SIZE, base);
    setAlphasValid(FALSE);
    _setNominalSize(base, height);
}

void BRUSH::_setNominalSize(float width, float height)
{
    putFloat(brush_body::NOMINAL_WIDTH, width);
    putFloat(brush_body::NOMINAL_HEIGHT, height);
}

void BRUSH::viewNominalSize(float *width, float *height) const
{
    *width = getFloat(brush_body::NOMINAL_WIDTH);
    *height = getFloat(brush_body::NOMINAL_HEIGHT);
}

void BRUSH::setCurrentSize(float width, float height)
{
    putFloat(brush_body::CURRENT_WIDTH, width);
    putFloat(brush_body::CURRENT_HEIGHT, height);
}

void BRUSH::viewCurrentSize(float *width, float *height) const
{
    *width = getFloat(brush_body::CURRENT_WIDTH);
    *height = getFloat(brush_body::CURRENT_HEIGHT);
}

void BRUSH::setEdgePercent(int32_t percent) { putLong(brush_body::FREQUENCY, percent); }

int32_t BRUSH::viewFrequencyPercent() const { return getLong(brush_body::FREQUENCY); }

// The factor is stored as its complement in whole percent: 0.25 becomes 75 and reads back as 0.25.
// Truncation loses finer steps: 0.333 becomes 66 and reads back as 0.34.
void BRUSH::setEdgeFactor(float factor) { putLong(brush_body::FREQUENCY, truncLong((1.0 - double(factor)) * 100.0)); }

void BRUSH::viewEdgeFactor(float *factor) const { *factor = float(1.0 - double(viewFrequencyPercent()) * 0.01); }

void BRUSH::setSoftness(float softness) { putFloat(brush_body::SOFTNESS, softness); }

void BRUSH::viewSoftness(float *softness) const { *softness = getFloat(brush_body::SOFTNESS); }

// setScatter stores its argument as given, so the limit to 0..100 is applied on reading.
int32_t BRUSH::viewScatter() const { return std::clamp(getLong(brush_body::SCATTER), 0, 100); }

int32_t BRUSH::scatterFor(int32_t w, int32_t h) const
{
    // A share of the shorter side: a 40 by 30 brush with 50 percent gives 30 * 50 / 100 = 15.
    // Negative sides count as 0, and the product is made in 64 bits.
    return int32_t(int64_t(std::max(0, std::min(w, h))) * viewScatter() / 100);
}

void BRUSH::setScatter(int32_t percent)
{
    putLong(brush_body::SCATTER, percent);
    // scatterPixels is a derived copy, so it depends on the size as well as on the percentage;
    // resizeBy, genAlphaStore and _copyTo recompute it for their new sizes.
    scatterPixels = scatterFor(getLong(brush_body::WIDTH), getLong(brush_body::HEIGHT));
}

// A fade above 100 percent would make 10000 - fade^2 negative, which the
// unsigned step wraps into a huge factor: it is kept to 0 to 100.
void BRUSH::_brushSetter7(int32_t percent)
{
    const int32_t kept = std::clamp(percent, 0, 100);
    putLong(brush_body::FADE, kept);
    setCarriedFlag(Boolean(kept & 0xFF));
    fadeOpacity = 255;
}

// Clamped again on reading, because a record loaded from a file is not checked for this field.
int32_t BRUSH::viewFade() const { return std::clamp(getLong(brush_body::FADE), 0, 100); }

float BRUSH::viewBaseSize() const { return getFloat(brush_body::BASE_SIZE); }
void BRUSH::setBaseSize(float size) { putFloat(brush_body::BASE_SIZE, size); }
Boolean BRUSH::areAlphasValid() const { return body[brush_body::ALPHAS_VALID] != 0 ? TRUE : FALSE; }
void BRUSH::setAlphasValid(Boolean valid) { body[brush_body::ALPHAS_VALID] = valid ? 1 : 0; }
Boolean BRUSH::hasPersistentAlphas() const { return body[brush_body::PERSISTENT_ALPHAS] != 0 ? TRUE : FALSE; }

void BRUSH::setDensity(int arr_width, int arr_height, float *den_arr_ptr)
{
    CALL_GUARD guard;
    // The tip is invalidated before anything can fail, so even a refused or failed call leads to a
    // new tip.
    setAlphasValid(FALSE);
    if (arr_width < 0 || arr_height < 0) {
        reportInvalidInvocation(W_BRUSH_DENSITY);
        return;
    }
    const int64_t count = int64_t(arr_width) * arr_height;
    // The present array is reused only when both sides match; 2 by 3 and 3 by 2 hold the same
    // number of elements but still get a new array.
    if (arr_width != getLong(brush_body::DENSITY_WIDTH) || arr_height != getLong(brush_body::DENSITY_HEIGHT) ||
        !isPersObjectRef(viewRef(DENSITY_SLOT))) {
        dropDensity();
        // The stored sides go to 0 together with the array and are set only once the new one is in
        // its slot, so a failure in between leaves an empty density and not sides without data.
        putLong(brush_body::DENSITY_WIDTH, 0);
        putLong(brush_body::DENSITY_HEIGHT, 0);
        // Keeps count * 4 + 8 bytes within the largest body a stored object may have, before the
        // count is narrowed to 32 bits.
        if (count > (MAX_PERS_BODY_BYTES - 8) / 4) {
            reportOutOfMemory(W_BRUSH_DENSITY);
            return;
        }
        PERSD_ARRAY *array = new (std::nothrow) PERSD_ARRAY(4, int32_t(count), PERSD_ARRAY::newArgs());
        if (array == nullptr) {
            reportOutOfMemory(W_BRUSH_DENSITY);
            return;
        }
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete array;
            return;
        }
        setRef(DENSITY_SLOT, array);
        putLong(brush_body::DENSITY_WIDTH, arr_width);
        putLong(brush_body::DENSITY_HEIGHT, arr_height);
    }
    PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(viewRef(DENSITY_SLOT));
    // With a null source the array is still sized, but its contents are not written.
    if (array != nullptr && den_arr_ptr != nullptr && count > 0)
        std::memcpy(array->viewData(), den_arr_ptr, size_t(count) * 4);
}

void BRUSH::rotate(float radians)
{
    const float turn = intoHalfTurn(double(radians) * DEGREES_PER_RADIAN);
    // Both terms lie within half a turn after reduction, so one more reduction of the sum is
    // enough. A tip at 120 turned by 90 gives 210, stored as -150. Roundness is kept.
    storeTipShape(viewTipRoundness(), intoHalfTurn(double(viewTipAngle()) + double(turn)));
}

// ---------------------------------------------------------------------------
// Resizing

void BRUSH::resizeBy(const float x_factor, const float y_factor)
{
    CALL_GUARD guard;
    // Starts from the float size, so repeated small resizes do not lose fractions to the
    // whole-pixel fields. A width of 0 means it was never set; then the nominal size is used, and
    // after that the whole-pixel size.
    float w0 = getFloat(brush_body::CURRENT_WIDTH), h0 = getFloat(brush_body::CURRENT_HEIGHT);
    if (w0 == 0.0f) {
        w0 = getFloat(brush_body::NOMINAL_WIDTH);
        h0 = getFloat(brush_body::NOMINAL_HEIGHT);
    }
    if (w0 == 0.0f)
        w0 = float(getLong(brush_body::WIDTH));
    if (h0 == 0.0f)
        h0 = float(getLong(brush_body::HEIGHT));
    const float m = std::max(w0, h0);
    float g = viewBaseSize();
    if (g == 0.0f)
        g = m;
    const float nw = w0 * x_factor, nh = h0 * y_factor;
    // The working size never drops below one pixel, which also keeps the divisions below away from
    // zero. The nominal size stored at the end keeps the unlimited products.
    const float cw = std::max(1.0f, nw), ch = std::max(1.0f, nh);
    float ratio = getFloat(brush_body::SIZE_RATIO);
    // Zero marks a ratio not yet derived. It is worked out once and then kept, so later resizes
    // use the same relation: a larger side of 21 with base 10 gives (21 - 1) / 10 = 2.
    if (ratio == 0.0f) {
        ratio = std::fabs(m - g) > 1.0f && g != 0.0f ? (m - 1.0f) / g : 1.0f;
        putFloat(brush_body::SIZE_RATIO, ratio);
    }
    float k = getFloat(brush_body::ROUNDNESS_COPY);
    if (k == 0.0f) {
        k = 1.0f;
        putFloat(brush_body::ROUNDNESS_COPY, k);
    }
    // Turns the new larger side back into a base size: 42 with ratio 2 gives 42 / 2 - 1 = 20. The
    // ratio can be 0 when the larger side was exactly 1, so the division is guarded.
    const float new_base = (ratio != 0.0f ? std::max(cw, ch) / ratio : std::max(cw, ch)) - 1.0f;

    const float angle = viewTipAngle();
    // An upright or level tip simply takes the proportions of the new box. A tilted one scales the
    // kept roundness and follows the box's diagonal with its old sign: at 30 degrees in a 40 by 20
    // box it gets half the roundness and about 26.6 degrees.
    const bool square_angle = angle == 0.0f || angle == 90.0f;
    const float slope = float(std::atan(double(ch) / double(cw)) * DEGREES_PER_RADIAN);
    const float signed_slope = angle < 0.0f ? -slope : slope;
    if (ch <= cw)
        storeTipShape(square_angle ? ch / cw : k * ch / cw, square_angle ? 0.0f : signed_slope);
    else
        storeTipShape(square_angle ? cw / ch : k * cw / ch, square_angle ? 90.0f : signed_slope);

    setCurrentSize(cw, ch);
    // The whole-pixel sides must be stored before the scatter and the hot spot, which are both
    // computed from them.
    putLong(brush_body::WIDTH, truncLong(cw));
    putLong(brush_body::HEIGHT, truncLong(ch));
    scatterPixels = scatterFor(getLong(brush_body::WIDTH), getLong(brush_body::HEIGHT));
    setBaseSize(std::max(1.0f, new_base));
    setAlphasValid(FALSE);
    _setNominalSize(nw, nh);
    setHotSpot(LONG_POINT(getLong(brush_body::WIDTH) / 2, getLong(brush_body::HEIGHT) / 2));
}

// ---------------------------------------------------------------------------
// Copies

void BRUSH::duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateAs<BRUSH>(copy_ptr, mgr, is_new_ptr, W_BRUSH_DUPLICATE);
}

BRUSH *BRUSH::makeCopyFor(OP_RASTER_MGR *, Boolean *) { return new (std::nothrow) BRUSH(newArgs()); }

void BRUSH::copyTo(GEOM_INTERP *dest)
{
    // The type must match exactly before the static cast; a null or differently typed target is
    // ignored without an error.
    if (dest != nullptr && dest->viewType() == BRUSH_TYPE)
        _copyTo(static_cast<BRUSH *>(dest));
}

PIX_STORE *BRUSH::newAlphaStore(PERS_OBJECT_FILE *in_file, const char *where)
{
    if (in_file != nullptr) {
        // A tip meant for a file is a RASTER_FILE in that file; otherwise the session's scratch
        // manager supplies the store.
        RASTER_FILE *store = new (std::nothrow) RASTER_FILE(TRUE, in_file, RASTER_FILE::newArgs());
        if (store == nullptr)
            reportOutOfMemory(where);
        return store;
    }
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(where);
    if (manager == nullptr)
        return nullptr;
    PIX_STORE *store = nullptr;
    manager->viewSimpleStore(&store);
    // The store is taken out of the manager because the brush deletes it itself in dropAlphaStore.
    if (store != nullptr)
        manager->removeSimpleStore(store);
    return store;
}

// Copies the source into an existing brush in steps, the parts that allocate first. When one of
// them fails, the fields have not been written yet, but the target's former tip or density may
// already be gone and is not restored.
void BRUSH::_copyTo(BRUSH *target)
{
    CALL_GUARD guard;
    if (target == nullptr || target == this)
        return;
    const int64_t mine = int64_t(getLong(brush_body::WIDTH)) * getLong(brush_body::HEIGHT);
    const int64_t theirs = int64_t(target->getLong(brush_body::WIDTH)) * target->getLong(brush_body::HEIGHT);
    PIX_STORE *made = nullptr;
    PERSD_ARRAY *density = nullptr;
    // Undoes only what this call made: a slot is cleared if it holds the new object, then the
    // object is deleted.
    auto fail = [&] {
        NESTED_LEVEL cleanup;
        if (made != nullptr) {
            if (target->viewRef(ALPHA_SLOT) == made)
                target->setRef(ALPHA_SLOT, nullptr);
            delete made;
        }
        if (density != nullptr) {
            if (target->viewRef(DENSITY_SLOT) == density)
                target->setRef(DENSITY_SLOT, nullptr);
            delete density;
        }
    };
    // 1. The tip, only into a brush that keeps its tips and differs in size.
    if (target->hasPersistentAlphas() && mine != theirs) {
        target->dropAlphaStore();
        PIX_STORE *source = viewAlphaStore();
        if (mine != 0 && source != nullptr) {
            made = newAlphaStore(target->viewFile(), W_BRUSH_COPY);
            if (made == nullptr) {
                // newAlphaStore can return null without an error when the manager gives no store,
                // so one is reported here.
                if (!errorPending())
                    reportOutOfMemory(W_BRUSH_COPY);
                return;
            }
            target->setRef(ALPHA_SLOT, made);
            // For an invalid source tip only the empty store object is set up. The valid flag
            // copied further down is then false too, so viewAlphas computes the pixels on demand.
            if (areAlphasValid()) {
                source->open(FALSE);
                if (!errorPending())
                    made->createCopyOf(source, OTYPE_MASK);
                // The source was opened for this copy, so it is closed whether or not the copy
                // succeeded.
                NESTED_LEVEL closing;
                source->close(FALSE);
            }
            if (errorPending()) {
                fail();
                return;
            }
        }
    }
    // 2. The density array.
    PERSD_ARRAY *own = dynamic_cast<PERSD_ARRAY *>(viewRef(DENSITY_SLOT));
    PERSD_ARRAY *theirs_array = dynamic_cast<PERSD_ARRAY *>(target->viewRef(DENSITY_SLOT));
    const int32_t count = own != nullptr ? own->viewElementCount() : 0;
    // A source without density gives count 0 and so removes the target's array; an array of the
    // right length is reused and overwritten.
    if (theirs_array == nullptr || theirs_array->viewElementCount() != count) {
        target->dropDensity();
        if (count > 0) {
            density = new (std::nothrow) PERSD_ARRAY(4, count, PERSD_ARRAY::newArgs());
            if (density == nullptr) {
                reportOutOfMemory(W_BRUSH_COPY);
                fail();
                return;
            }
            if (errorPending()) {
                fail();
                return;
            }
            target->setRef(DENSITY_SLOT, density);
        }
    }
    if (count > 0) {
        PERSD_ARRAY *to = dynamic_cast<PERSD_ARRAY *>(target->viewRef(DENSITY_SLOT));
        if (to != nullptr)
            std::memcpy(to->viewData(), own->viewData(), size_t(count) * 4);
    }
    // 3. The interpreter base.
    GEOM_INTERP::copyTo(target);
    // 4. The fields.
    target->setHotSpot(viewHotSpot());
    // Each of these fields takes four bytes, so whole numbers and floats are copied alike as raw
    // bytes. PERSISTENT_ALPHAS is not among them: whether tips are kept remains the target's own
    // setting.
    for (size_t offset : {brush_body::WIDTH, brush_body::HEIGHT, brush_body::CURRENT_WIDTH,
                          brush_body::CURRENT_HEIGHT, brush_body::FREQUENCY, brush_body::SOFTNESS,
                          brush_body::SCATTER, brush_body::FADE, brush_body::DENSITY_WIDTH,
                          brush_body::DENSITY_HEIGHT, brush_body::BASE_SIZE})
        std::memcpy(target->body + offset, body + offset, 4);
    target->body[brush_body::ALPHAS_VALID] = body[brush_body::ALPHAS_VALID];
    target->body[brush_body::READER_MODE] = body[brush_body::READER_MODE];
    const float f = float(getLong(brush_body::WIDTH));
    target->_setNominalSize(f, float(getLong(brush_body::HEIGHT)));
    // 5. What resizing the copy starts from.
    const float g = viewBaseSize();
    // Filled in now, so that resizeBy does not derive it on the first resize. Width 21 and base 10
    // give 2; sizes at most 1 apart give 1.
    target->putFloat(brush_body::SIZE_RATIO, std::fabs(f - g) > 1.0f && g != 0.0f ? (f - 1.0f) / g : 1.0f);
    target->putFloat(brush_body::ROUNDNESS_COPY, viewTipRoundness());
    target->scatterPixels = target->scatterFor(target->getLong(brush_body::WIDTH), target->getLong(brush_body::HEIGHT));
}

// Compares settings, not pixels: the sides of the density array count, but neither its values nor
// the tip are looked at. The hot spot's tag is ignored.
Boolean BRUSH::isEquivalent(GEOM_INTERP *other)
{
    BRUSH *o = dynamic_cast<BRUSH *>(other);
    if (o == nullptr)
        return FALSE;
    const LONG_POINT a = viewHotSpot(), b = o->viewHotSpot();
    if (a.x != b.x || a.y != b.y)
        return FALSE;
    for (size_t offset : {brush_body::WIDTH, brush_body::HEIGHT, brush_body::FREQUENCY, brush_body::SCATTER,
                          brush_body::FADE, brush_body::DENSITY_WIDTH, brush_body::DENSITY_HEIGHT})
        if (getLong(offset) != o->getLong(offset))
            return FALSE;
    return areAlphasValid() == o->areAlphasValid() && getFloat(brush_body::SOFTNESS) == o->getFloat(brush_body::SOFTNESS) &&
                   viewBaseSize() == o->viewBaseSize()
               ? TRUE
               : FALSE;
}

// ---------------------------------------------------------------------------
// The tip

void BRUSH::genAlphaStore(float width, float height, int32_t store_width, int32_t store_height)
{
    CALL_GUARD guard;
    // The old tip goes and the new size is written before the limits are checked, so a refused
    // size leaves the brush without a tip.
    dropAlphaStore();
    putLong(brush_body::WIDTH, truncLong(width));
    putLong(brush_body::HEIGHT, truncLong(height));
    if (store_width < 0 || store_height < 0 || store_width > BRUSH_MAX_TIP_SIDE || store_height > BRUSH_MAX_TIP_SIDE) {
        reportError(ERR_BRUSH_TIP_SIZE, "The brush tip is too large", W_BRUSH_GEN);
        return;
    }
    // Only a brush that keeps its tips puts the store in its own file; any other gets a scratch
    // store.
    PIX_STORE *store = newAlphaStore(hasPersistentAlphas() ? file : nullptr, W_BRUSH_GEN);
    if (store == nullptr) {
        if (!errorPending())
            reportOutOfMemory(W_BRUSH_GEN);
        return;
    }
    store->createDefault(uint32_t(store_width), uint32_t(store_height), OTYPE_MASK, BRUSH_TILE_SIDE, BRUSH_TILE_SIDE);
    if (errorPending()) {
        // The store is not in its slot yet, so dropAlphaStore could not find it and it has to be
        // freed here.
        NESTED_LEVEL cleanup;
        if (store->viewFile() == nullptr)
            store->freeStorage();
        delete store;
        return;
    }
    setRef(ALPHA_SLOT, store);
    // The hot spot is read and changed, not built anew, so its tag survives. It moves to the
    // middle of the tip: 15 by 10 gives (7,5).
    LONG_POINT hot = viewHotSpot();
    hot.x = getLong(brush_body::WIDTH) / 2;
    hot.y = getLong(brush_body::HEIGHT) / 2;
    setHotSpot(hot);
    _setNominalSize(float(getLong(brush_body::WIDTH)), float(getLong(brush_body::HEIGHT)));
    // Uses the sides of the store, which may differ from the brush's width and height. The tip is
    // not marked valid here; that is left to the code that fills it.
    scatterPixels = scatterFor(store_width, store_height);
}

// There is no tip to draw at this level, so a call that ends up here reports an invalid
// invocation.
void BRUSH::computeAlphas() { reportInvalidInvocation(W_BRUSH_COMPUTE); }

void BRUSH::viewAlphas(int32_t *width, int32_t *height, PIX_STORE **alphas)
{
    CALL_GUARD guard;
    if (!areAlphasValid() || viewAlphaStore() == nullptr) {
        // Earlier acquisitions belonged to the tip being replaced, so counting starts again. This
        // happens even when only the size is asked for, because computing the tip may change it.
        acquireCount = 0;
        computeAlphas();
    }
    if (alphas != nullptr)
        *alphas = viewAlphaStore();
    if (width != nullptr)
        *width = getLong(brush_body::WIDTH);
    if (height != nullptr)
        *height = getLong(brush_body::HEIGHT);
}

void BRUSH::viewAlphaSize(int32_t *width, int32_t *height) { viewAlphas(width, height, nullptr); }

void BRUSH::_releaseAlphas()
{
    const int16_t was = acquireCount;
    if (acquireCount > 0)
        --acquireCount;
    // Only the step from 1 to 0 lets the tip go. A release with nothing acquired does nothing, and
    // from 2 to 1 the tip stays for the remaining holder.
    if (was != 1)
        return;
    // A tip kept in a file (a library's) stays there, closed: only scratch
    // tips go.
    PIX_STORE *store = viewAlphaStore();
    if (store != nullptr && store->viewFile() == nullptr)
        dropAlphaStore();
    else if (store != nullptr && store->isAcquired())
        store->close(FALSE);
}

void BRUSH::setZoomFactor(int32_t factor)
{
    CALL_GUARD guard;
    zoomFactor = factor;
    computeAlphas();
    if (!errorPending())
        releaseAlphas();
}

void BRUSH::viewTipSize(int32_t &width, int32_t &height)
{
    width = getLong(brush_body::WIDTH);
    height = getLong(brush_body::HEIGHT);
}

// ---------------------------------------------------------------------------
// Keyframes

Boolean BRUSH::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t)
{
    CALL_GUARD guard;
    PERS_OBJECT *object_a = nullptr, *object_b = nullptr;
    if (!viewKeyframeObjects(from, to, &object_a, &object_b))
        return FALSE;
    BRUSH *a = dynamic_cast<BRUSH *>(object_a);
    BRUSH *b = dynamic_cast<BRUSH *>(object_b);
    Boolean result = FALSE;
    if (a != nullptr && b != nullptr) {
        // Works from the two keyframes and not from this brush's present values, so repeated calls
        // do not build up error. Half a unit is added on top: bases 10 and 20 at t = 0.25 give 13.
        setBaseSize(float(a->viewBaseSize() + (b->viewBaseSize() - a->viewBaseSize()) * t + 0.5f));
        setAlphasValid(FALSE);
        const float sa = a->getFloat(brush_body::SOFTNESS), sb = b->getFloat(brush_body::SOFTNESS);
        setSoftness(sa + (sb - sa) * t);
        float ea = 0, eb = 0;
        a->viewEdgeFactor(&ea);
        b->viewEdgeFactor(&eb);
        // The edge is blended as a factor but stored in whole percent, so it moves in steps of one
        // percent.
        setEdgeFactor(ea + (eb - ea) * t);
        result = TRUE;
    }
    if (!errorPending())
        _noteInterpolated();
    // An error raised while setting the values turns success into FALSE, though fields already
    // written keep their new values.
    return errorPending() ? FALSE : result;
}
