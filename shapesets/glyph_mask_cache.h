// GLYPH_MASK_CACHE: the coverage a text shape's curved glyphs were filled
// with, kept by what decides it: the glyph's flattened outline relative to
// the top-left pixel of the window it was filled over, that window's size,
// the pass window relative to the same pixel, and the edge smoothing.  A
// page of text repeats a few dozen glyph shapes at whole-pixel offsets, so
// each distinct one is scan converted once and copied after.
//
// A key is made only where the move to the window's corner is exact for
// every point (each relative coordinate plus the corner gives the point
// back without rounding): two glyphs with one key are then the same outline
// moved by whole pixels.  The scan converter works in absolute coordinates,
// whose float rounding depends on their size, so a copied mask could in
// principle differ from a fresh one in a partial pixel's lowest bit; the
// text tests fill pages at large offsets both ways and require equal bytes.
//
// One cache serves every text shape of the process (sharedGlyphMasks), as
// glyphs repeat across texts and across the fills of one text; it holds at
// most a bounded number of bytes, and a store that would pass the bound
// empties it first.  Access is serialised by its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/bbox.h"

class GEOM_COMP;
struct FLOAT_POINT;

class GLYPH_MASK_CACHE {
public:
    static constexpr size_t DEFAULT_LIMIT_BYTES = size_t(16) << 20;

    struct KEY {
        // x, y bit patterns of the flattened points, relative to the corner.
        std::vector<uint32_t> points;
        std::vector<uint32_t> loopSizes;
        // Window size, pass window relative to the corner, smoothing.
        int32_t fields[7] = {};
        uint64_t hash = 0;
        bool operator==(const KEY &other) const;
    };

    explicit GLYPH_MASK_CACHE(size_t limit_bytes = DEFAULT_LIMIT_BYTES) : limit(limit_bytes) {}

    // The key of a glyph filled over window `sub`; false for a glyph whose
    // fill cannot be keyed (not a curve filled through its flattened
    // polygon, no outline, or a point that does not move exactly).  A key
    // used before is overwritten, its buffers reused.
    static bool keyOf(GEOM_COMP *glyph, const BBOX &sub, KEY &key);
    // As above, leaving in `flattened` the outline the key was made from,
    // whether a key could be made of it or not (key.loopSizes its loops);
    // empty when the glyph was not flattened.
    static bool keyOf(GEOM_COMP *glyph, const BBOX &sub, KEY &key, std::vector<FLOAT_POINT> &flattened);

    // Copies the stored mask of a key (window width x height bytes) into
    // out; false when none is kept.
    bool find(const KEY &key, std::vector<char> &out) const;
    void store(KEY key, const std::vector<char> &mask);
    void clear();

    size_t viewEntryCount() const;
    size_t viewBytes() const;

private:
    struct HASH {
        size_t operator()(const KEY &k) const { return size_t(k.hash); }
    };
    mutable std::mutex lock;
    std::unordered_map<KEY, std::vector<char>, HASH> entries;
    size_t limit;
    size_t bytes = 0;
    size_t count = 0;
};

// The process's glyph masks.
GLYPH_MASK_CACHE &sharedGlyphMasks();
