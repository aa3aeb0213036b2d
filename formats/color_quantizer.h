// COLOR_QUANTIZER: reduces the colours of a picture to a palette of at most
// 256 entries and maps any colour to a palette index.
//
// Colours are counted in a 32 x 32 x 32 histogram of 5-bit red, green and
// blue.  The colour cube is cut into boxes, always the most populated box
// at the middle of its longest side, until the requested number of boxes
// exists; the cuts are kept as a binary tree of 512 two-byte slots, each
// leaf a palette entry, the mean colour of the pixels counted in its box
// (per-cell sums kept with the histogram), so that a colour alone in its
// box comes back exactly.  `indexOf` answers from a 32768-entry cache
// filled by a nearest-colour search over the tree.
//
// A build goes reset, counting (`addPixels`, `addTilePixels`), `build`.
// After a build in mode 2 or 3 the histogram is freed and only `indexOf`
// and the palette are used until the next `reset`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/types.h"

// More palette entries asked for than a palette holds (256), or fewer than 1.
constexpr int32_t ERR_QUANTIZER_COUNT = -5803;

constexpr int32_t QUANTIZER_MAX_COLORS = 256;
constexpr int32_t QUANTIZER_CELLS = 32768;

// The pixels of a rectangle of a buffer of 4-byte pixels (opacity, red,
// green, blue): `stride` bytes from one row to the next, rows stored bottom
// row first when `bottom_up` is set.
struct QUANTIZER_RECT {
    const uint8_t *pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t stride = 0;
    Boolean bottom_up = FALSE;
};

class COLOR_QUANTIZER {
public:
    explicit COLOR_QUANTIZER(Boolean transparency);

    // Frees the tree, the box pool and the cache; sets color_count to 0 and
    // takes a zeroed histogram and occupancy mask.
    void reset();
    // Counts `count` pixels of four bytes (opacity, red, green, blue), one
    // every `stride` bytes.
    void addPixels(const uint8_t *pixels, size_t stride, size_t count);
    // Counts the pixels of a rectangle row by row.
    void addTilePixels(const QUANTIZER_RECT &rect);
    // Builds the palette of `requested` entries (1 to 256; any other count is
    // refused with ERR_QUANTIZER_COUNT).  Modes 0 and 3 cut the boxes and
    // write the tree; with an image the entries become the mean colours of
    // its pixels; modes 2 and 3 free the histogram and settle the
    // transparent entry (`transparent`: red, green, blue, or none).
    void build(const QUANTIZER_RECT *image, int32_t requested, int32_t mode, const uint8_t *transparent);
    // Entries 0 to 215: the 6 x 6 x 6 colour cube (components 0, 51, ...,
    // 255; red outermost), each in a box of its own.
    void makeUniformPalette();
    // The palette index of a colour; with `transparency` and a transparent
    // entry, that entry's colour answers transparent_index.
    uint8_t indexOf(uint8_t red, uint8_t green, uint8_t blue, Boolean transparency);

    // The leaf reached by descending the tree without a search.
    uint8_t leafOf(uint8_t red, uint8_t green, uint8_t blue) const;

    int32_t transparent_index = 0;
    // Each entry: 0, red, green, blue.
    uint8_t palette[QUANTIZER_MAX_COLORS][4] = {};
    Boolean has_transparency = FALSE;
    int32_t color_count = 0;

private:
    struct BOX {
        int32_t first = -1, second = -1, parent = -1;
        uint8_t lo[3] = {0, 0, 0};
        uint8_t hi[3] = {0, 0, 0};
        uint8_t axis = 0;  // 0 leaf, 1 red, 2 green, 3 blue
        uint8_t cut = 0;
        uint32_t population = 0;
    };
    void shrink(BOX &box) const;
    void cutBox(int32_t index);
    int32_t newBox();
    void leafColor(const BOX &box, uint8_t rgb[3]) const;
    void writeTree(int32_t box, int32_t slot);
    void meanColors(const QUANTIZER_RECT &image);
    void refine();
    void settleTransparent(const uint8_t *transparent);
    uint8_t searchNearest(uint8_t r5, uint8_t g5, uint8_t b5) const;

    int32_t nextTreeSlot = 0;
    int32_t nextPaletteIndex = 0;
    // 512 slots of two bytes: [1] 0 for a leaf, else axis | cut << 2; [0]
    // the leaf's palette index, or p with children at 2p + 1 and 2p + 2.
    std::vector<uint8_t> tree;
    std::vector<BOX> boxPool;
    std::vector<uint32_t> histogram;
    // Per cell: the sums of the red, green and blue of its pixels and
    // their number.
    std::vector<uint64_t> cellSums;
    std::vector<uint32_t> occupancy;
    std::vector<uint8_t> indexCache;
};
