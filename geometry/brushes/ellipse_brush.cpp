/*
 * Builds brush tips as 8-bit coverage masks and handles the storing, copying, comparing and
 * blending of the brushes that own them. For the elliptical brush, roundness and angle live in the
 * body record, and computeAlphas turns them, with base size, softness and zoom, into a square work
 * area, trims it to the covered box, and then either keeps a matching stored tip or writes a new
 * one tile by tile. The count acquireCount decides whether that work runs: only a call that finds
 * it at zero computes anything. Failures are signalled through the pending error state, so steps
 * test errorPending before going on. The air brush reuses the base brush record and produces no
 * mask.
 */
#include "geometry/brushes/ellipse_brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

namespace {

// These strings go along with error reports to say which routine failed. The load string is
// reported from setUp, which both elliptical constructors share.
const char W_ELLIPSE_LOAD[] = "ELLIPSE_BRUSH::ELLIPSE_BRUSH( PERS_OBJECT_FILE *, long, long, long, long, long, long )";
const char W_ELLIPSE_DUPLICATE[] = "ELLIPSE_BRUSH::duplicate( GEOM_INTERP **geom_interp_ptr_ptr )";
const char W_ELLIPSE_AIR_DUPLICATE[] = "AIR_BRUSH::duplicate( GEOM_INTERP **geom_interp_ptr_ptr )";
const char W_ELLIPSE_COMPUTE[] = "ELLIPSE_BRUSH::computeAlphas( )";
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;

// Being at namespace scope, these objects are constructed during static initialisation, each
// pairing a type code with the builder instantiated for its class.
PERS_TYPE_REGISTRAR ellipseRegistrar(ELLIPSE_BRUSH_TYPE, buildPersObject<ELLIPSE_BRUSH>);
PERS_TYPE_REGISTRAR airRegistrar(AIR_BRUSH_TYPE, buildPersObject<AIR_BRUSH>);

} // namespace

// ---------------------------------------------------------------------------
// The elliptical brush

void ELLIPSE_BRUSH::setUp(Boolean persistent_alphas)
{
    if (errorPending())
        return;
    // The size test comes before any field access, because roundness and angle are read at fixed
    // places in the body and a shorter record would not hold them.
    if (viewBodyBytes() < ELLIPSE_BRUSH_BODY_BYTES) {
        reportError(ERR_DAMAGED_OBJECT, "The stored brush is damaged", W_ELLIPSE_LOAD);
        return;
    }
    // A file together with a non-negative object id marks a brush being read back; anything else
    // is a new brush and gets a round, unrotated tip.
    if (file != nullptr && objectId >= 0) {
        upgradeLevel(ELLIPSE_BRUSH_TYPE, ELLIPSE_BRUSH_BODY_BYTES, BRUSH_REF_SLOTS);
        if (errorPending())
            return;
        // Infinities and NaN are rejected here because computeProfile feeds both values through
        // its arithmetic into a conversion to int32_t, which is undefined for NaN.
        if (!std::isfinite(getFloat(ROUNDNESS)) || !std::isfinite(getFloat(ANGLE))) {
            reportError(ERR_DAMAGED_OBJECT, "A brush's tip shape is damaged", W_ELLIPSE_LOAD);
            return;
        }
    } else {
        putFloat(ROUNDNESS, 1.0f);
        putFloat(ANGLE, 0.0f);
    }
    // A brush read back keeps the tip it was stored with: replaying it must
    // not change its record (an undone step would be redone otherwise).
    if (file == nullptr || objectId < 0)
        body[brush_body::PERSISTENT_ALPHAS] = persistent_alphas ? 1 : 0;
}

ELLIPSE_BRUSH::ELLIPSE_BRUSH(const ImplConstr &args) : BRUSH(args)
{
    CALL_GUARD guard;
    setUp(FALSE);
}

ELLIPSE_BRUSH::ELLIPSE_BRUSH(OP_RASTER_MGR *mgr, const ImplConstr &args) : BRUSH(args)
{
    CALL_GUARD guard;
    setUp(TRUE);
    if (errorPending() || mgr == nullptr)
        return;
    setOwnOpRasterMgr(mgr);
    // The brush is stored in the manager's file only if it has no file yet, so one that already
    // belongs to a file is not stored a second time.
    if (mgr->viewFile() != nullptr && file == nullptr)
        mgr->viewFile()->storeObject(this);
}

ELLIPSE_BRUSH::~ELLIPSE_BRUSH() = default;

void ELLIPSE_BRUSH::setRoundness(float roundness) { putFloat(ROUNDNESS, roundness); }
void ELLIPSE_BRUSH::viewRoundness(float *roundness) const { *roundness = getFloat(ROUNDNESS); }
void ELLIPSE_BRUSH::setAngle(float degrees) { putFloat(ANGLE, degrees); }
void ELLIPSE_BRUSH::viewAngle(float *degrees) const { *degrees = getFloat(ANGLE); }
float ELLIPSE_BRUSH::viewTipRoundness() const { return getFloat(ROUNDNESS); }
float ELLIPSE_BRUSH::viewTipAngle() const { return getFloat(ANGLE); }

void ELLIPSE_BRUSH::storeTipShape(float roundness, float degrees)
{
    putFloat(ROUNDNESS, roundness);
    putFloat(ANGLE, degrees);
}

ELLIPSE_BRUSH *ELLIPSE_BRUSH::makeCopyFor(OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    // Only a caller that gives a manager and no is_new_ptr gets a copy attached to that manager
    // with persistent alphas. Other callers get a detached copy with temporary alphas. Either way
    // the result is null when memory runs out.
    if (mgr != nullptr && is_new_ptr == nullptr)
        return new (std::nothrow) ELLIPSE_BRUSH(mgr, newArgs());
    return new (std::nothrow) ELLIPSE_BRUSH(newArgs());
}

void ELLIPSE_BRUSH::duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateAs<ELLIPSE_BRUSH>(copy_ptr, mgr, is_new_ptr, W_ELLIPSE_DUPLICATE);
}

void ELLIPSE_BRUSH::copyTo(GEOM_INTERP *dest)
{
    // The exact type code is checked first because the static_cast below does no checking itself.
    // A null or different destination is left untouched, without an error.
    if (dest == nullptr || dest->viewType() != ELLIPSE_BRUSH_TYPE)
        return;
    ELLIPSE_BRUSH *target = static_cast<ELLIPSE_BRUSH *>(dest);
    target->storeTipShape(viewTipRoundness(), viewTipAngle());
    _copyTo(target);
}

Boolean ELLIPSE_BRUSH::isEquivalent(GEOM_INTERP *other)
{
    // The cast yields null for a null argument as well as for another kind of brush, so both
    // compare as not equivalent. Roundness and angle must match exactly, with no tolerance.
    ELLIPSE_BRUSH *o = dynamic_cast<ELLIPSE_BRUSH *>(other);
    if (o == nullptr || o->viewTipRoundness() != viewTipRoundness() || o->viewTipAngle() != viewTipAngle())
        return FALSE;
    return BRUSH::isEquivalent(other);
}

void ELLIPSE_BRUSH::computeProfile(int32_t g, double s, std::vector<unsigned char> &work, BBOX &used) const
{
    const double theta = double(viewTipAngle()) * RADIANS_PER_DEGREE;
    const double cos_t = std::cos(theta), sin_t = std::sin(theta);
    const double half = g * 0.5;
    const double softness = double(getFloat(brush_body::SOFTNESS));
    // Softness sets the falloff through exponent x and scale k. Softness 0.5 gives p = 0.5, x =
    // 3.16 and k = 2.5, a gradual edge; softness 0 gives p = 1, k = 3.5 and x = 60, close to a
    // hard step. The two branches meet at p = 0.8, where both give k = 2.5 and x = 10 to the power
    // 0.8, so the edge does not jump as softness crosses 0.2.
    const double p = 1.0 - softness;
    double x = 0.0, k = 0.0;
    if (p < 0.8) {
        x = std::pow(10.0, p);
        k = 2.5;
    } else {
        k = 5.0 * p - 1.5;
        x = std::pow(250.0 * p - 190.0, p);
    }
    double r = double(viewTipRoundness());
    if (r == 0.0)
        r = 0.01;
    // The short axis is kept at least one pixel long in units of s, so a very flat tip does not
    // vanish between pixel centres. With s = 50, a roundness of 0 first becomes 0.01 and then
    // 0.02. This also keeps r2 above zero for the division below.
    if (r * s < 1.0)
        r = 1.0 / s;
    const double r2 = r * r;
    // The box starts inside out so that the first covered pixel sets all four edges through min
    // and max.
    used = BBOX(g - 1, g - 1, 0, 0);
    for (int32_t Y = 0; Y < g; ++Y) {
        const double u = (Y - half) / s;
        for (int32_t X = 0; X < g; ++X) {
            const double v = (X - half) / s;
            // Rotates the offset from the centre into the ellipse's own axes; z is the axis that
            // roundness shortens. At 0 degrees z equals u, so the tip is squeezed vertically; at
            // 90 degrees z equals v, so it is squeezed horizontally.
            const double w = v * cos_t - u * sin_t;
            const double z = v * sin_t + u * cos_t;
            const double d = (z * z / r2 + w * w) * k;
            // Adding 0.5 rounds to the nearest level. Values below half a level become 0 and
            // therefore do not widen the used box.
            const int32_t coverage = int32_t(255.0 * std::exp(-std::pow(d, x)) + 0.5);
            work[size_t(Y) * size_t(g) + size_t(X)] = uint8_t(std::clamp(coverage, 0, 255));
            if (coverage > 0) {
                used.top = std::min(used.top, Y);
                used.bottom = std::max(used.bottom, Y);
                used.left = std::min(used.left, X);
                used.right = std::max(used.right, X);
            }
        }
    }
}

// Puts the trimmed rectangle of the work area at the alpha store's origin,
// tile by tile, and commits and closes the store.
void ELLIPSE_BRUSH::writeTip(const std::vector<unsigned char> &work, int32_t g, const BBOX &used)
{
    PIX_STORE *store = viewAlphaStore();
    if (store == nullptr)
        return;
    uint32_t down = 0, across = 0;
    store->viewTileCounts(&down, &across);
    for (int32_t row = 0; row < int32_t(down) && !errorPending(); ++row) {
        for (int32_t col = 0; col < int32_t(across) && !errorPending(); ++col) {
            TILE *tile = nullptr;
            store->editTile(row, col, &tile);
            if (errorPending() || tile == nullptr)
                return;
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            // Clips the tile to the trimmed tip, whose edges are inclusive, hence the + 1. The
            // result can be zero or negative for a tile beyond the right edge, which the w > 0
            // test skips before the cast to size_t.
            const int32_t w = std::min(layout.width, used.right - used.left + 1 - layout.origin_x);
            for (int32_t y = 0; y < layout.height && layout.origin_y + y <= used.bottom - used.top; ++y)
                if (w > 0)
                    std::memcpy(layout.data + ptrdiff_t(y) * layout.row_bytes,
                                &work[size_t(used.top + layout.origin_y + y) * size_t(g) + size_t(used.left + layout.origin_x)],
                                size_t(w));
            store->releaseTile(tile);
        }
    }
    if (!errorPending())
        store->commit();
    if (!errorPending())
        store->close(FALSE);
}

// A tip kept in the brush's own file that already holds the profile is
// used as it is: making it again would rewrite the file on every replay,
// and a replay after an undo would then stand as a new step.
Boolean ELLIPSE_BRUSH::storedTipMatches(const std::vector<unsigned char> &work, int32_t g, const BBOX &used)
{
    CALL_GUARD guard;
    const int32_t cols = used.right - used.left + 1, rows = used.bottom - used.top + 1;
    PIX_STORE *store = viewAlphaStore();
    // These tests need no pixel access, so a tip of the wrong size or in another file is turned
    // down before the store is opened.
    if (file == nullptr || store == nullptr || store->viewFile() != file || !hasPersistentAlphas() ||
        !areAlphasValid() || getLong(brush_body::WIDTH) != cols || getLong(brush_body::HEIGHT) != rows)
        return FALSE;
    // A tip read back from its file knows its size only once opened.
    store->open(FALSE);
    if (errorPending())
        return FALSE;
    BBOX box;
    store->viewBBox(box);
    if (box.right - box.left + 1 != cols || box.bottom - box.top + 1 != rows) {
        NESTED_LEVEL closing;
        store->close(FALSE);
        return FALSE;
    }
    // Compares byte for byte, with the same clipping and offsets as writeTip, and stops at the
    // first difference. The tile is released even when its rows differ.
    bool same = true;
    uint32_t down = 0, across = 0;
    store->viewTileCounts(&down, &across);
    for (int32_t row = 0; same && row < int32_t(down); ++row) {
        for (int32_t col = 0; same && col < int32_t(across); ++col) {
            TILE *tile = nullptr;
            store->viewTile(row, col, &tile);
            if (errorPending() || tile == nullptr) {
                same = false;
                break;
            }
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            const int32_t w = std::min(layout.width, cols - layout.origin_x);
            for (int32_t y = 0; same && w > 0 && y < layout.height && layout.origin_y + y < rows; ++y)
                same = std::memcmp(layout.data + ptrdiff_t(y) * layout.row_bytes,
                                   &work[size_t(used.top + layout.origin_y + y) * size_t(g) +
                                         size_t(used.left + layout.origin_x)],
                                   size_t(w)) == 0;
            store->releaseTile(tile);
        }
    }
    // A matching tip stays open while the brush holds it; releasing the
    // brush closes it again.
    if (same && !errorPending())
        return TRUE;
    NESTED_LEVEL closing;
    store->close(FALSE);
    return FALSE;
}

void ELLIPSE_BRUSH::computeAlphas()
{
    CALL_GUARD guard;
    // Later acquirers share the tip already made and only raise the count. The failure paths
    // return without raising it, so the next call tries again.
    if (acquireCount == 0) {
        if (zoomFactor == 0)
            zoomFactor = 1;
        const double s = double(viewBaseSize()) / zoomFactor * 0.8 + 1.0;
        const double side = (double(getFloat(brush_body::SOFTNESS)) + 1.0) * s * 1.5;
        // The range test comes before the cast to int32_t and bounds the work area's allocation.
        // With base size 20, zoom 1 and softness 0.5, s is 17 and side is 38.25, giving a 38 by 38
        // area.
        if (!std::isfinite(side) || side < 1.0 || side > BRUSH_MAX_TIP_SIDE) {
            reportError(ERR_BRUSH_TIP_SIZE, "The brush tip is too large", W_ELLIPSE_COMPUTE);
            return;
        }
        const int32_t g = int32_t(side);
        std::vector<unsigned char> work;
        try {
            work.assign(size_t(g) * size_t(g), 0);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_ELLIPSE_COMPUTE);
            return;
        }
        BBOX used;
        computeProfile(g, s, work, used);
        if (used.isEmpty()) {
            // Not reached for sound settings (the centre covers fully); a
            // tip of nothing is one pixel of nothing.
            used = BBOX(0, 0, 0, 0);
        }
        const int32_t cols = used.right - used.left + 1, rows = used.bottom - used.top + 1;
        // A match needs no setAlphasValid call, since storedTipMatches already requires the alphas
        // to be valid.
        if (storedTipMatches(work, g, used)) {
            ++acquireCount;
            return;
        }
        if (errorPending())
            return;
        genAlphaStore(float(cols), float(rows), cols, rows);
        if (errorPending())
            return;
        LONG_POINT hot(cols / 2, rows / 2);
        setHotSpot(hot);
        writeTip(work, g, used);
        // A partly written tip is dropped before it can be marked valid.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            dropAlphaStore();
            return;
        }
        setAlphasValid(TRUE);
    }
    ++acquireCount;
}

Boolean ELLIPSE_BRUSH::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t)
{
    CALL_GUARD guard;
    PERS_OBJECT *object_a = nullptr, *object_b = nullptr;
    if (!viewKeyframeObjects(from, to, &object_a, &object_b))
        return FALSE;
    ELLIPSE_BRUSH *a = dynamic_cast<ELLIPSE_BRUSH *>(object_a);
    ELLIPSE_BRUSH *b = dynamic_cast<ELLIPSE_BRUSH *>(object_b);
    Boolean result = FALSE;
    if (a != nullptr && b != nullptr) {
        const float ra = a->viewTipRoundness(), rb = b->viewTipRoundness();
        const float aa = a->viewTipAngle(), ab = b->viewTipAngle();
        // Both values blend linearly: roundness 1.0 to 0.5 at t = 0.5 gives 0.75, and angle 0 to
        // 90 at t = 0.25 gives 22.5.
        storeTipShape(ra + (rb - ra) * t, aa + (ab - aa) * t);
        result = TRUE;
    }
    // The base class runs even when the keyframes are not both elliptical brushes, so its shared
    // settings can still blend; success from either part counts unless an error is pending.
    const Boolean base = BRUSH::interpolate(from, to, t);
    return (result || base) && !errorPending() ? TRUE : FALSE;
}

void ELLIPSE_BRUSH::_noteInterpolated()
{
    const int32_t zoom = zoomFactor < 1 ? 1 : zoomFactor;
    // Sets the size from the untrimmed side, worked out at full scale and then divided by the
    // zoom: base size 20, softness 0.5 and zoom 2 give 38.25, cut to 38, then 19. Clamping first
    // keeps large values within int32_t.
    const double side = std::trunc(double(viewBaseSize()) * 0.8 + 1.0) * (double(getFloat(brush_body::SOFTNESS)) + 1.0) * 1.5;
    const int32_t v = int32_t(std::clamp(side, 0.0, 2147483647.0)) / zoom;
    setSize(float(v), float(v));
}

// ---------------------------------------------------------------------------
// The air brush

AIR_BRUSH::AIR_BRUSH(const ImplConstr &args) : BRUSH(args)
{
    CALL_GUARD guard;
    if (errorPending() || file == nullptr || objectId < 0)
        return;
    // The air brush adds no fields, so its record is upgraded to the plain brush body size. A new
    // one skips this step.
    upgradeLevel(AIR_BRUSH_TYPE, BRUSH_BODY_BYTES, BRUSH_REF_SLOTS);
}

AIR_BRUSH::~AIR_BRUSH() = default;

// The manager is ignored, so the copy is always detached from it.
AIR_BRUSH *AIR_BRUSH::makeCopyFor(OP_RASTER_MGR *, Boolean *) { return new (std::nothrow) AIR_BRUSH(newArgs()); }

void AIR_BRUSH::duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateAs<AIR_BRUSH>(copy_ptr, mgr, is_new_ptr, W_ELLIPSE_AIR_DUPLICATE);
}

void AIR_BRUSH::copyTo(GEOM_INTERP *dest)
{
    if (dest != nullptr && dest->viewType() == AIR_BRUSH_TYPE)
        _copyTo(static_cast<AIR_BRUSH *>(dest));
}

// No store is generated and acquireCount is left alone; the alphas are simply marked valid.
void AIR_BRUSH::computeAlphas() { setAlphasValid(TRUE); }
