#include "shapesets/glyph_mask_cache.h"

#include <cstring>

#include "geometry/float_point.h"
#include "geometry/polycur.h"

namespace {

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
    if (double(rel) + double(corner) != double(value))
        return false;
    bits = bitsOf(rel);
    return true;
}

uint64_t mixed(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

} // namespace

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
    out.assign(it->second.begin(), it->second.end());
    return true;
}

void GLYPH_MASK_CACHE::store(KEY key, const std::vector<char> &mask)
{
    const size_t cost = mask.size() + key.points.size() * sizeof(uint32_t) + sizeof(KEY);
    std::lock_guard<std::mutex> hold(lock);
    if (cost > limit)
        return;
    if (bytes + cost > limit) {
        entries.clear();
        bytes = 0;
        count = 0;
    }
    if (entries.emplace(std::move(key), mask).second) {
        bytes += cost;
        ++count;
    }
}

void GLYPH_MASK_CACHE::clear()
{
    std::lock_guard<std::mutex> hold(lock);
    entries.clear();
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
