// GLYPH_MASK_CACHE: the coverage a text shape's glyphs were filled with.
//
// Glyphs the font manager laid out carry their form (font, size, glyph)
// and where they stand (a 2 x 2 transform and a translation).  Their masks
// are kept by form, the 2 x 2 transform exactly, the translation's phase
// (its fraction rounded to a quarter pixel in x and y) and the fill's
// settings: the outline is built at the origin moved by the phase, scan
// converted once over its whole box, and the mask is put at the whole
// pixel of the rounded translation.  A glyph therefore stands at most an
// eighth of a pixel from its outline, and a page of text scan converts a
// few dozen glyph shapes.
//
// Other glyphs (outlines stored without their font, or changed by a map
// that is not affine) are kept by what decides their fill: the glyph's
// flattened outline relative to the top-left pixel of the window it was
// filled over, that window's size, the pass window relative to the same
// pixel, and the edge smoothing.  Such a key is made only where the move
// to the window's corner is exact for every point, so two glyphs with one
// key are the same outline moved by whole pixels.
//
// One cache serves every text shape of the process (sharedGlyphMasks), as
// glyphs repeat across texts and across the fills of one text; it holds at
// most a bounded number of bytes, and a store that would pass the bound
// empties it first.  Access is serialised by its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/types.h"

class GEOM_COMP;
struct FLOAT_POINT;

// GLYPH_FORM: one glyph of one font at one size and orientation, whose
// outline can be built under any 2 x 2 transform at any offset.  Made by
// the font manager (which lives above); the text shape keeps one per glyph
// so that its fill can key the glyph's mask by what decides it instead of
// by the outline's points.
class GLYPH_FORM {
public:
    GLYPH_FORM(std::string identity_text);
    virtual ~GLYPH_FORM() = default;
    // The font (file choice, size, weight, slant, orientation) and glyph,
    // compared whole; two forms with one identity build the same outline.
    const std::string &viewIdentity() const { return identity; }
    uint64_t viewIdentityHash() const { return identityHash; }
    // A new shape of the outline, each outline point p (pixels, y growing
    // downward from the baseline) put at (m[0] p.x + m[1] p.y + offset.x,
    // m[2] p.x + m[3] p.y + offset.y); null when the outline makes no shape.
    // With m the identity this is the glyph the font manager lays out at
    // pen `offset`, element for element.
    virtual GEOM_COMP *build(const float m[4], const FLOAT_POINT &offset) const = 0;

private:
    std::string identity;
    uint64_t identityHash;
};

// Where a text shape's glyph stands: its form under a 2 x 2 transform and
// a translation (the pen, moved as the glyph was).  No form: the glyph is
// filled through its own outline.
struct GLYPH_PLACE {
    std::shared_ptr<const GLYPH_FORM> form;
    float m[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float tx = 0.0f, ty = 0.0f;
    bool isIdentity() const { return m[0] == 1.0f && m[1] == 0.0f && m[2] == 0.0f && m[3] == 1.0f; }
};

// The whole-pixel position and quarter-pixel phase of a translation: the
// translation rounded to the nearest quarter pixel, split into its floor
// and the quarters left (0 to 3).  0.99 rounds to 1 and phase 0; -0.2 to
// -0.25, that is -1 and phase 3.  False when it is not finite or too far
// out for a pixel position.
struct GLYPH_PHASE {
    int32_t wholeX = 0, wholeY = 0;
    int32_t quarterX = 0, quarterY = 0;
    static bool of(float tx, float ty, GLYPH_PHASE &out);
};

// A placed glyph's coverage: bytes (width x height) whose top-left pixel
// lies at (left, top) from the glyph's whole-pixel position.
struct PLACED_MASK {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<char> bytes;
};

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

    // The key of a placed glyph: its form, 2 x 2 transform, phase and the
    // fill's settings.
    struct FORM_KEY {
        std::shared_ptr<const GLYPH_FORM> form;
        // Bits of the 2 x 2 transform, the quarters in x and y, smoothing,
        // sub-sampling and the fill's pixel kind.
        uint32_t fields[9] = {};
        uint64_t hash = 0;
        bool operator==(const FORM_KEY &other) const;
    };
    static FORM_KEY keyOf(const GLYPH_PLACE &place, const GLYPH_PHASE &phase, Boolean smooth, int16_t sub_sampling,
                          Otype type);
    // The mask of a placed glyph: kept, or built now from its form (the
    // outline at the origin moved by the phase, scan converted once over
    // its whole box) and kept.  Null only on an error.
    std::shared_ptr<const PLACED_MASK> placedMask(const FORM_KEY &key);
    // The kept mask of a key; null when none.
    std::shared_ptr<const PLACED_MASK> findPlaced(const FORM_KEY &key) const;
    // Builds a key's mask without keeping it.
    static std::shared_ptr<const PLACED_MASK> buildPlaced(const FORM_KEY &key);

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

    // Entries of either kind.
    size_t viewEntryCount() const;
    size_t viewBytes() const;

private:
    struct HASH {
        size_t operator()(const KEY &k) const { return size_t(k.hash); }
    };
    mutable std::mutex lock;
    struct FORM_HASH {
        size_t operator()(const FORM_KEY &k) const { return size_t(k.hash); }
    };
    // Makes room for cost bytes; false when they pass the bound alone.
    bool makeRoom(size_t cost);
    std::unordered_map<KEY, std::vector<char>, HASH> entries;
    std::unordered_map<FORM_KEY, std::shared_ptr<const PLACED_MASK>, FORM_HASH> placed;
    size_t limit;
    size_t bytes = 0;
    size_t count = 0;
};

// The process's glyph masks.
GLYPH_MASK_CACHE &sharedGlyphMasks();
