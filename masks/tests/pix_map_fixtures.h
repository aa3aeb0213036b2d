// Fixtures of the bit-mask map tests: a plain set of pixels as the model of
// a mask, an interpreter that hands such a set over as pixel runs (so maps
// are built through add and remove as in use), random masks, and the naive
// neighbourhood operations the map's word-at-a-time ones must equal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/geom_interp.h"
#include "geometry/tests/shape_fixtures.h"
#include "masks/pix_map.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tests/pix_store_fixtures.h"

#define ASSERT_NO_MAP_ERROR() ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

// (x, y) pixels.
using PIXELS = std::set<std::pair<int32_t, int32_t>>;

inline BBOX boxOf(const PIXELS &p)
{
    if (p.empty()) return BBOX();
    BBOX b(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (const auto &[x, y] : p) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

// Hands a pixel set over as rows (runs of two or more) and single pixels,
// a bucket at a time.
class SET_INTERP : public GEOM_INTERP {
public:
    explicit SET_INTERP(const PIXELS &pixels, int32_t kind_code = 0)
        : GEOM_INTERP(newPersArgs(31, 4, 4))
    {
        kind = kind_code;
        std::vector<std::pair<int32_t, int32_t>> by_row(pixels.begin(), pixels.end());
        std::sort(by_row.begin(), by_row.end(), [](const auto &a, const auto &b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        for (size_t i = 0; i < by_row.size();) {
            size_t j = i + 1;
            while (j < by_row.size() && by_row[j].second == by_row[i].second && by_row[j].first == by_row[j - 1].first + 1)
                ++j;
            items.push_back({by_row[i].first, by_row[i].second, int32_t(j - i)});
            i = j;
        }
    }
    void initForInterpreting(int32_t) override { next = 0; }
    void setROI(const BBOX &) override {}
    void endInterpreting() override { ++ends; }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        *complete = TRUE;
        for (; next < items.size(); ++next) {
            const ITEM &it = items[next];
            if (list->viewPixelsLeft() < it.n) {
                *complete = FALSE;
                return;
            }
            Boolean full = FALSE;
            if (it.n == 1) {
                PIXEL *p = nullptr;
                list->addPixel(it.x, it.y, &p, full);
            } else {
                PIX_ROW *row = nullptr;
                list->addPixRow(it.x, it.y, it.n, &row, full);
                // Coverage rows: every other pixel covered.
                for (int32_t i = 0; i < it.n; ++i) row->viewData()[i] = (i % 2 == 0) ? 200 : 0;
            }
        }
    }
    int32_t ends = 0;

private:
    struct ITEM {
        int32_t x, y, n;
    };
    std::vector<ITEM> items;
    size_t next = 0;
};

// A shape whose box is the set's box: what the interpreter's estimate is.
inline std::unique_ptr<TEST_SHAPE> shapeOver(const PIXELS &p)
{
    auto shape = std::make_unique<TEST_SHAPE>();
    const BBOX b = boxOf(p);
    shape->setBox(FLOAT_BBOX(float(b.top), float(b.left), float(b.right), float(b.bottom)));
    return shape;
}

inline void addPixels(PIX_MAP &map, const PIXELS &p)
{
    if (p.empty()) return;
    SET_INTERP interp(p);
    auto shape = shapeOver(p);
    map.add(&interp, shape.get());
}

inline void removePixels(PIX_MAP &map, const PIXELS &p)
{
    if (p.empty()) return;
    SET_INTERP interp(p);
    auto shape = shapeOver(p);
    map.remove(&interp, shape.get());
}

// The set bits of a map, read pixel by pixel over its row box.
inline PIXELS pixelsOf(PIX_MAP &map)
{
    PIXELS out;
    const BBOX rb = map.viewRowBBox();
    if (map.viewBitRows() == nullptr) return out;
    for (int32_t y = rb.top; y <= rb.bottom; ++y)
        for (int32_t x = rb.left; x <= rb.right; ++x)
            if (map.isSet(x, y)) out.insert({x, y});
    return out;
}

// Random blobs and specks in a w x h window at (x0, y0).
inline PIXELS randomMask(std::mt19937 &rng, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    PIXELS p;
    std::uniform_int_distribution<int32_t> xs(0, w - 1), ys(0, h - 1), sizes(0, 6), kinds(0, 3);
    const int32_t blobs = 1 + int32_t(rng() % 6);
    for (int32_t k = 0; k < blobs; ++k) {
        const int32_t cx = xs(rng), cy = ys(rng), rx = sizes(rng), ry = sizes(rng), kind = kinds(rng);
        for (int32_t dy = -ry; dy <= ry; ++dy)
            for (int32_t dx = -rx; dx <= rx; ++dx) {
                const int32_t x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                // Rectangles, diamonds and ragged blobs.
                if (kind == 1 && std::abs(dx) * std::max(ry, 1) + std::abs(dy) * std::max(rx, 1) > rx * ry) continue;
                if (kind == 2 && rng() % 4 == 0) continue;
                p.insert({x0 + x, y0 + y});
            }
    }
    const int32_t specks = int32_t(rng() % 5);
    for (int32_t k = 0; k < specks; ++k) p.insert({x0 + xs(rng), y0 + ys(rng)});
    return p;
}

// Naive references.
inline PIXELS naiveDilate(const PIXELS &p, int32_t n)
{
    PIXELS out;
    for (const auto &[x, y] : p)
        for (int32_t dy = -n; dy <= n; ++dy)
            for (int32_t dx = -n; dx <= n; ++dx) out.insert({x + dx, y + dy});
    return out;
}

// Keeps the pixels whose whole city-block neighbourhood of radius n is set.
inline PIXELS naiveErode(const PIXELS &p, int32_t n)
{
    PIXELS out;
    for (const auto &[x, y] : p) {
        bool keep = true;
        for (int32_t dy = -n; dy <= n && keep; ++dy)
            for (int32_t dx = -n + std::abs(dy); dx <= n - std::abs(dy) && keep; ++dx)
                keep = p.count({x + dx, y + dy}) != 0;
        if (keep) out.insert({x, y});
    }
    return out;
}

inline PIXELS minus(const PIXELS &a, const PIXELS &b)
{
    PIXELS out;
    for (const auto &q : a)
        if (b.count(q) == 0) out.insert(q);
    return out;
}

// Set pixels with a clear 4-neighbour.
inline PIXELS naiveEdge(const PIXELS &p)
{
    PIXELS out;
    for (const auto &[x, y] : p)
        if (!p.count({x - 1, y}) || !p.count({x + 1, y}) || !p.count({x, y - 1}) || !p.count({x, y + 1}))
            out.insert({x, y});
    return out;
}

// The session and memory stores of the pixel tests, with a map maker.
class MaskTest : public PixStoreTest {
protected:
    std::unique_ptr<PIX_MAP> newMap() { return std::make_unique<PIX_MAP>(nullptr); }
    std::unique_ptr<PIX_MAP> mapOf(const PIXELS &p)
    {
        auto map = newMap();
        addPixels(*map, p);
        return map;
    }
};
