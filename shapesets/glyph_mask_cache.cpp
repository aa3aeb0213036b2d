/*
 * Keeps glyph coverage masks in two hash maps that share one lock, one byte count and one limit. A
 * placed glyph goes from GLYPH_PHASE::of through keyOf to placedMask, which looks the key up and
 * otherwise has buildPlaced scan convert the form's outline. Other glyphs are keyed over a window,
 * looked up with find and handed to store once the caller has filled a mask. Masks are built
 * outside the lock, so two threads may build the same one at the same time.
 */
#include "shapesets/glyph_mask_cache.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "geometry/geom_comp.h"
#include "geometry/polycur.h"

namespace {

// Keys hold these bits instead of float values, so 0.0 and -0.0 make different keys.
uint32_t bitsOf(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The coordinate relative to a whole-pixel corner, when moving it there
// and back is exact.
bool relativeExactly(float value, int32_t corner, uint32_t &bits)
{
    const float rel = value - float(corner);
    // Rounding in the subtraction shows when the corner is added back in double. With value 0.1
    // and corner 1000 the float near -999.9 has lost low bits, the sum is no longer 0.1 and the
    // point is refused.
    if (double(rel) + double(corner) != double(value))
        return false;
    bits = bitsOf(rel);
    return true;
}

// The running hash feeds each step, so the order of the values counts as well as the values
// themselves.
uint64_t mixed(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

uint64_t hashOfText(const std::string &text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Rounds toward minus infinity where plain division rounds toward zero: -1 gives -((1 + 3) / 4) =
// -1, not 0, which keeps the quarters left over in 0 to 3.
int64_t floorDiv4(int64_t v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }

} // namespace

// The hash reads the member, not the moved-from argument. This works because identity is declared
// before identityHash and so is initialised first.
GLYPH_FORM::GLYPH_FORM(std::string identity_text)
    : identity(std::move(identity_text)), identityHash(hashOfText(identity))
{
}

bool GLYPH_PHASE::of(float tx, float ty, GLYPH_PHASE &out)
{
    // Positions this far out are beyond any picture, and their quarters
    // beyond a float's.
    constexpr double FAR_OUT = double(1 << 24);
    if (!std::isfinite(tx) || !std::isfinite(ty) || std::fabs(double(tx)) >= FAR_OUT ||
        std::fabs(double(ty)) >= FAR_OUT)
        return false;
    // Adding a half before the floor sends ties upward: 0.125 becomes quarter 1, while -0.125
    // becomes 0. A tx of 2.6 gives floor(10.9) = 10, that is whole 2 and quarter 2.
    const int64_t qx = int64_t(std::floor(double(tx) * 4.0 + 0.5));
    const int64_t qy = int64_t(std::floor(double(ty) * 4.0 + 0.5));
    out.wholeX = int32_t(floorDiv4(qx));
    out.wholeY = int32_t(floorDiv4(qy));
    out.quarterX = int32_t(qx - 4 * int64_t(out.wholeX));
    out.quarterY = int32_t(qy - 4 * int64_t(out.wholeY));
    return true;
}

bool GLYPH_MASK_CACHE::FORM_KEY::operator==(const FORM_KEY &other) const
{
    if (hash != other.hash || std::memcmp(fields, other.fields, sizeof fields) != 0)
        return false;
    if (form == other.form)
        return true;
    // Separate form objects with the same identity text count as one key, so text shapes that each
    // hold their own form still share a mask.
    return form != nullptr && other.form != nullptr && form->viewIdentityHash() == other.form->viewIdentityHash() &&
           form->viewIdentity() == other.form->viewIdentity();
}

// Only the quarters of the translation enter the key. Whoever places the mask must add the phase's
// whole-pixel position to the mask's left and top.
GLYPH_MASK_CACHE::FORM_KEY GLYPH_MASK_CACHE::keyOf(const GLYPH_PLACE &place, const GLYPH_PHASE &phase,
                                                   Boolean smooth, int16_t sub_sampling, Otype type)
{
    FORM_KEY key;
    key.form = place.form;
    for (int i = 0; i < 4; ++i)
        key.fields[i] = bitsOf(place.m[i]);
    key.fields[4] = uint32_t(phase.quarterX);
    key.fields[5] = uint32_t(phase.quarterY);
    key.fields[6] = smooth ? 1u : 0u;
    key.fields[7] = uint32_t(int32_t(sub_sampling));
    key.fields[8] = uint32_t(type);
    // Seeded with the identity's hash and not the pointer, because keys that compare equal must
    // hash equal.
    uint64_t h = place.form != nullptr ? place.form->viewIdentityHash() : 0;
    for (uint32_t f : key.fields)
        h = mixed(h, f);
    key.hash = h;
    return key;
}

std::shared_ptr<const PLACED_MASK> GLYPH_MASK_CACHE::findPlaced(const FORM_KEY &key) const
{
    std::lock_guard<std::mutex> hold(lock);
    auto it = placed.find(key);
    // The shared pointer keeps the mask alive for the caller even when another thread empties the
    // cache straight afterwards.
    return it == placed.end() ? nullptr : it->second;
}

// A mask of width 0 without bytes is a proper answer, given for a glyph that makes no shape or
// whose box is empty. Null stands for an error raised while building.
std::shared_ptr<const PLACED_MASK> GLYPH_MASK_CACHE::buildPlaced(const FORM_KEY &key)
{
    static const char where[] = "GLYPH_MASK_CACHE::buildPlaced( const FORM_KEY & )";
    std::shared_ptr<PLACED_MASK> mask = std::make_shared<PLACED_MASK>();
    if (key.form == nullptr || errorPending())
        return mask;
    float m[4];
    // The transform is rebuilt from the key's own bits, so the mask depends on nothing that the
    // key does not compare.
    for (int i = 0; i < 4; ++i)
        std::memcpy(&m[i], &key.fields[i], sizeof m[i]);
    // The outline is scan converted where its coordinates are positive
    // (the scan converter's rows and columns start at zero): moved by a
    // whole number of pixels that a glyph's extent above and left of its
    // pen rarely passes, and again by more when it does.
    int32_t bias = 1024;
    GEOM_COMP *shape = nullptr;
    FLOAT_BBOX f;
    for (;;) {
        const FLOAT_POINT offset(float(bias) + float(key.fields[4]) * 0.25f,
                                 float(bias) + float(key.fields[5]) * 0.25f);
        shape = key.form->build(m, offset);
        if (errorPending() || shape == nullptr) {
            const bool failed = errorPending();
            NESTED_LEVEL cleanup;
            delete shape;
            return failed ? nullptr : mask;
        }
        shape->viewBBox(f);
        // With left and top at 2 or more, the window below, one pixel wider, still starts at 1 or
        // more. The cap on bias ends the loop for an outline that never gets there.
        if (f.isEmpty() || (f.left >= 2.0f && f.top >= 2.0f) || bias >= (1 << 22))
            break;
        // An outline reaching 3000 pixels left of its pen has f.left = -1976 at bias 1024, so need
        // is 1024 + 1978 = 3002 and bias doubles to 4096 before the outline is built again.
        const float need = float(bias) + std::max(2.0f - f.left, 2.0f - f.top);
        while (float(bias) < need && bias < (1 << 22))
            bias *= 2;
        delete shape;
        shape = nullptr;
    }
    if (!f.isEmpty()) {
        // The box a pixel wider on each side, for the edge smoothing.
        const BBOX window(int32_t(std::floor(f.top)) - 1, int32_t(std::floor(f.left)) - 1,
                          int32_t(std::ceil(f.right)) + 1, int32_t(std::ceil(f.bottom)) + 1);
        // Taking the bias off makes the corner relative to the glyph's whole-pixel position. The
        // phase is not taken off, as it is already drawn into the coverage.
        mask->left = window.left - bias;
        mask->top = window.top - bias;
        // Right and bottom are themselves pixels of the window, hence the + 1: columns 1029 to
        // 1040 make a width of 12.
        mask->width = window.right - window.left + 1;
        mask->height = window.bottom - window.top + 1;
        try {
            mask->bytes.assign(size_t(mask->width) * size_t(mask->height), 0);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(where);
        }
        if (!errorPending()) {
            shape->setAntiAlias(key.fields[6] != 0 ? TRUE : FALSE);
            shape->setSubSampling(int16_t(int32_t(key.fields[7])));
            shape->setInteriorBBox(window);
            shape->initForLoadInterior(1);
            // A failed initForLoadInterior skips the fill but not endLoadInterior, so the two
            // calls stay paired.
            if (!errorPending())
                shape->loadInterior(Otype(key.fields[8]), mask->bytes.data(), window, 1);
            shape->endLoadInterior();
        }
    }
    // Read before the cleanup, so that deleting the shape has no say in the result.
    const bool failed = errorPending();
    NESTED_LEVEL cleanup;
    delete shape;
    return failed ? nullptr : mask;
}

std::shared_ptr<const PLACED_MASK> GLYPH_MASK_CACHE::placedMask(const FORM_KEY &key)
{
    if (std::shared_ptr<const PLACED_MASK> kept = findPlaced(key))
        return kept;
    std::shared_ptr<const PLACED_MASK> made = buildPlaced(key);
    if (made == nullptr)
        return nullptr;
    // The fixed part makes masks without bytes count towards the limit too.
    const size_t cost = made->bytes.size() + sizeof(PLACED_MASK) + sizeof(FORM_KEY) + 64;
    std::lock_guard<std::mutex> hold(lock);
    // emplace refuses a key that another thread added meanwhile, and the totals then stay as they
    // are. A mask too big for the limit is still returned, only not kept.
    if (makeRoom(cost) && placed.emplace(key, made).second) {
        bytes += cost;
        ++count;
    }
    return made;
}

// The caller must hold the lock. Room is made by dropping everything in both maps: with a limit of
// 100, 90 held and 20 to add, the cache restarts from zero. A cost above the limit by itself
// leaves the contents alone.
bool GLYPH_MASK_CACHE::makeRoom(size_t cost)
{
    if (cost > limit)
        return false;
    if (bytes + cost > limit) {
        entries.clear();
        placed.clear();
        bytes = 0;
        count = 0;
    }
    return true;
}

bool GLYPH_MASK_CACHE::KEY::operator==(const KEY &other) const
{
    return hash == other.hash && std::memcmp(fields, other.fields, sizeof fields) == 0 && points == other.points &&
           loopSizes == other.loopSizes;
}

bool GLYPH_MASK_CACHE::keyOf(GEOM_COMP *glyph, const BBOX &sub, KEY &key)
{
    // Kept between calls: a page keys thousands of glyphs, and fresh
    // buffers for each cost more than the flattening.
    thread_local std::vector<FLOAT_POINT> points;
    return keyOf(glyph, sub, key, points);
}

// On false the key may be partly overwritten and its hash stale, so it can be used only after
// true.
bool GLYPH_MASK_CACHE::keyOf(GEOM_COMP *glyph, const BBOX &sub, KEY &key, std::vector<FLOAT_POINT> &points)
{
    points.clear();
    // A curve fills through a polygon flattened from it and nothing else
    // of it; other shapes keep state the key would not see.
    POLYCUR *curve = dynamic_cast<POLYCUR *>(glyph);
    if (curve == nullptr || sub.isEmpty())
        return false;
    // Corners this far out are not whole floats.
    constexpr int32_t FLOAT_WHOLE = 1 << 24;
    if (sub.left <= -FLOAT_WHOLE || sub.left >= FLOAT_WHOLE || sub.top <= -FLOAT_WHOLE || sub.top >= FLOAT_WHOLE)
        return false;
    curve->flattenedOutline(points, key.loopSizes);
    if (points.empty())
        return false;
    key.points.resize(points.size() * 2);
    for (size_t i = 0; i < points.size(); ++i)
        if (!relativeExactly(points[i].x, sub.left, key.points[2 * i]) ||
            !relativeExactly(points[i].y, sub.top, key.points[2 * i + 1]))
            return false;
    const BBOX &pass = glyph->viewWindow(INTERIOR_WINDOW);
    // Everything is taken relative to the corner of sub, so a glyph moved by whole pixels keeps
    // its key: a window from 100 to 112 gives 12, as one from 300 to 312 does. The differences are
    // formed in 64 bits so that they cannot wrap before the range check below.
    const int64_t fields[7] = {int64_t(sub.right) - sub.left,
                               int64_t(sub.bottom) - sub.top,
                               int64_t(pass.left) - sub.left,
                               int64_t(pass.top) - sub.top,
                               int64_t(pass.right) - sub.left,
                               int64_t(pass.bottom) - sub.top,
                               glyph->isAntiAliased() ? 1 : 0};
    for (int i = 0; i < 7; ++i) {
        if (fields[i] < INT32_MIN || fields[i] > INT32_MAX)
            return false;
        key.fields[i] = int32_t(fields[i]);
    }
    uint64_t h = 0;
    for (int32_t f : key.fields)
        h = mixed(h, uint32_t(f));
    for (uint32_t s : key.loopSizes)
        h = mixed(h, s);
    for (uint32_t p : key.points)
        h = mixed(h, p);
    key.hash = h;
    return true;
}

bool GLYPH_MASK_CACHE::find(const KEY &key, std::vector<char> &out) const
{
    std::lock_guard<std::mutex> hold(lock);
    auto it = entries.find(key);
    if (it == entries.end())
        return false;
    // Copied while the lock is held, since the entry may be dropped as soon as it is released.
    out.assign(it->second.begin(), it->second.end());
    return true;
}

void GLYPH_MASK_CACHE::store(KEY key, const std::vector<char> &mask)
{
    // Worked out first, because the key is moved from when it enters the map.
    const size_t cost = mask.size() + key.points.size() * sizeof(uint32_t) + sizeof(KEY);
    std::lock_guard<std::mutex> hold(lock);
    if (!makeRoom(cost))
        return;
    if (entries.emplace(std::move(key), mask).second) {
        bytes += cost;
        ++count;
    }
}

void GLYPH_MASK_CACHE::clear()
{
    std::lock_guard<std::mutex> hold(lock);
    entries.clear();
    placed.clear();
    bytes = 0;
    count = 0;
}

size_t GLYPH_MASK_CACHE::viewEntryCount() const
{
    std::lock_guard<std::mutex> hold(lock);
    return count;
}

size_t GLYPH_MASK_CACHE::viewBytes() const
{
    std::lock_guard<std::mutex> hold(lock);
    return bytes;
}

GLYPH_MASK_CACHE &sharedGlyphMasks()
{
    // Never destroyed: text shapes held by statics may fill at exit.
    static GLYPH_MASK_CACHE *shared = new GLYPH_MASK_CACHE();
    return *shared;
}
