/*
 * Reduces the colours of 4-byte pixels to a palette of up to 256 entries and then maps single
 * colours to entries. Counting fills three tables that share one cell numbering; build cuts the
 * cells into boxes, writes the boxes as a tree of byte pairs and takes the palette from the exact
 * sums or from an image. Lookups work from the tree, the palette and a cache, whose answers hold
 * for the palette they were searched in. The order is reset, counting, build, lookup; once a build
 * has freed the counts, more counting needs a new reset.
 */
#include "formats/color_quantizer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"

namespace {

const char W_CQ_RESET[] = "COLOR_QUANTIZER::reset( )";
const char W_CQ_BUILD[] = "COLOR_QUANTIZER::build( )";

constexpr int32_t CQ_POOL_BOXES = 512;
constexpr int32_t CQ_TREE_SLOTS = 512;
constexpr uint8_t CQ_UNKNOWN = 255;

inline uint32_t cqCell(uint32_t r5, uint32_t g5, uint32_t b5) { return (r5 << 10) | (g5 << 5) | b5; }

}  // namespace

COLOR_QUANTIZER::COLOR_QUANTIZER(Boolean transparency) : has_transparency(transparency) {}

// If memory runs out, the three counting tables are emptied together, so that addPixels sees an
// empty histogram and counts nothing and build refuses to cut, instead of either working on tables
// of differing sizes.
void COLOR_QUANTIZER::reset()
{
    CALL_GUARD guard;
    tree.clear();
    boxPool.clear();
    indexCache.clear();
    color_count = 0;
    try {
        boxPool.reserve(CQ_POOL_BOXES);
        histogram.assign(QUANTIZER_CELLS, 0);
        cellSums.assign(size_t(QUANTIZER_CELLS) * 4, 0);
        occupancy.assign(1024, 0);
    } catch (const std::bad_alloc &) {
        histogram.clear();
        cellSums.clear();
        occupancy.clear();
        reportOutOfMemory(W_CQ_RESET);
    }
}

void COLOR_QUANTIZER::addPixels(const uint8_t *pixels, size_t stride, size_t count)
{
    if (histogram.empty())
        return;
    for (size_t i = 0; i < count; ++i, pixels += stride) {
        const uint32_t r = pixels[1], g = pixels[2], b = pixels[3];
        if (has_transparency && (r | g | b) == 0)
            continue;
        const uint32_t r5 = r >> 3, g5 = g >> 3, b5 = b >> 3;
        occupancy[r5 * 32 + g5] |= 1u << b5;
        const uint32_t at = cqCell(r5, g5, b5);
        uint32_t &cell = histogram[at];
        if (cell == 0)
            ++color_count;
        // The count stops at 0xFFFFFFFE instead of wrapping to 0, which would make the cell look
        // new and raise color_count a second time; 0xFFFFFFFF is left to the black cell that build
        // forces.
        if (cell < 0xFFFFFFFEu)
            ++cell;
        uint64_t *sum = cellSums.data() + 4 * size_t(at);
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
        ++sum[3];
    }
}

void COLOR_QUANTIZER::addTilePixels(const QUANTIZER_RECT &rect)
{
    for (uint32_t y = 0; y < rect.height; ++y) {
        const uint32_t row = rect.bottom_up ? rect.height - 1 - y : y;
        addPixels(rect.pixels + row * rect.stride, 4, rect.width);
    }
}

// The smallest box around the occupied cells; its population the sum of
// their counts (1 for a single cell, 0 and the corner 0 for none).
void COLOR_QUANTIZER::shrink(BOX &box) const
{
    uint8_t lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    uint64_t population = 0;
    bool any = false;
    // Bits lo to hi of the blue axis: lo 2 and hi 4 give 31 & ~3 = 28, bits 2, 3 and 4. The 64-bit
    // shift leaves room for hi 31, where 2 << 31 needs a 33rd bit.
    const uint32_t blueMask = uint32_t((uint64_t(2) << box.hi[2]) - 1) & ~((1u << box.lo[2]) - 1);
    for (uint32_t r = box.lo[0]; r <= box.hi[0]; ++r)
        for (uint32_t g = box.lo[1]; g <= box.hi[1]; ++g) {
            uint32_t bits = occupancy[r * 32 + g] & blueMask;
            while (bits != 0) {
                const uint32_t b = uint32_t(__builtin_ctz(bits));
                bits &= bits - 1;
                any = true;
                lo[0] = std::min<uint8_t>(lo[0], uint8_t(r));
                hi[0] = std::max<uint8_t>(hi[0], uint8_t(r));
                lo[1] = std::min<uint8_t>(lo[1], uint8_t(g));
                hi[1] = std::max<uint8_t>(hi[1], uint8_t(g));
                lo[2] = std::min<uint8_t>(lo[2], uint8_t(b));
                hi[2] = std::max<uint8_t>(hi[2], uint8_t(b));
                population += histogram[cqCell(r, g, b)];
            }
        }
    if (!any) {
        std::memset(box.lo, 0, 3);
        std::memset(box.hi, 0, 3);
        box.population = 0;
        return;
    }
    std::memcpy(box.lo, lo, 3);
    std::memcpy(box.hi, hi, 3);
    // A single cell cannot be divided, so it reports 1 however many pixels it holds, while several
    // cells report at least 2. A cell of 5000 pixels therefore loses to two cells of one pixel
    // each when build picks the next box to cut.
    const bool single = lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2];
    box.population = single ? 1 : uint32_t(std::min<uint64_t>(population, 0xFFFFFFFFu));
}

int32_t COLOR_QUANTIZER::newBox()
{
    boxPool.emplace_back();
    return int32_t(boxPool.size()) - 1;
}

void COLOR_QUANTIZER::cutBox(int32_t index)
{
    const int32_t first = newBox(), second = newBox();
    BOX &box = boxPool[size_t(index)];
    const int32_t extent[3] = {box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]};
    int axis = 0;
    // Green wins a tie, and red wins one against blue: extents 8, 8, 3 cut green, 8, 3, 8 cut red.
    if (extent[1] >= extent[0] && extent[1] >= extent[2])
        axis = 1;
    else if (extent[0] < extent[2])
        axis = 2;
    // The cut level belongs to the low half: 0 to 31 cuts at 15, giving 0 to 15 and 16 to 31. As
    // shrink has drawn the box tight, both its end levels are occupied, so an axis longer than one
    // level leaves cells in both halves.
    const uint8_t cut = uint8_t((box.lo[axis] + box.hi[axis]) >> 1);
    BOX a = box, b = box;
    a.first = a.second = b.first = b.second = -1;
    a.axis = b.axis = 0;
    a.parent = b.parent = index;
    a.hi[axis] = cut;
    b.lo[axis] = uint8_t(cut + 1);
    shrink(a);
    shrink(b);
    box.first = first;
    box.second = second;
    box.axis = uint8_t(axis + 1);
    box.cut = cut;
    box.population = std::max(a.population, b.population);
    boxPool[size_t(first)] = a;
    boxPool[size_t(second)] = b;
}

// The mean colour of the pixels counted in the box's cells; a box that
// counted none (the black entry kept for an opaque palette) takes the
// middle of its cells, the 5-bit range spread over 0 to 255.
void COLOR_QUANTIZER::leafColor(const BOX &box, uint8_t rgb[3]) const
{
    uint64_t sum[4] = {0, 0, 0, 0};
    const uint32_t blueMask = uint32_t((uint64_t(2) << box.hi[2]) - 1) & ~((1u << box.lo[2]) - 1);
    for (uint32_t r = box.lo[0]; r <= box.hi[0]; ++r)
        for (uint32_t g = box.lo[1]; g <= box.hi[1]; ++g)
            for (uint32_t bits = occupancy[r * 32 + g] & blueMask; bits != 0; bits &= bits - 1) {
                const uint64_t *cell = cellSums.data() + 4 * size_t(cqCell(r, g, uint32_t(__builtin_ctz(bits))));
                for (int c = 0; c < 4; ++c)
                    sum[c] += cell[c];
            }
    // Adding half the count rounds to the nearest value: 10 and 13 give (23 + 1) / 2 = 12.
    for (int c = 0; c < 3; ++c)
        rgb[c] = sum[3] != 0 ? uint8_t((sum[c] + sum[3] / 2) / sum[3])
                             : uint8_t(((box.lo[c] + box.hi[c]) * 255 + 31) / 62);
}

// Writes the boxes in preorder, low half first. Black lies on the low side of each cut it meets,
// so its leaf is reached first and becomes entry 0. 256 leaves have 255 inner nodes, numbered 0 to
// 254: the number fits a byte, and the last child slot, 2 * 254 + 2 = 510, fits the table.
void COLOR_QUANTIZER::writeTree(int32_t index, int32_t slot)
{
    const BOX &box = boxPool[size_t(index)];
    uint8_t *at = tree.data() + 2 * slot;
    if (box.axis == 0) {
        const int32_t entry = nextPaletteIndex++;
        at[0] = uint8_t(entry);
        at[1] = 0;
        palette[entry][0] = 0;
        leafColor(box, palette[entry] + 1);
        return;
    }
    const int32_t pair = nextTreeSlot++;
    at[0] = uint8_t(pair);
    at[1] = uint8_t(box.axis | (box.cut << 2));
    writeTree(box.first, 2 * pair + 1);
    writeTree(box.second, 2 * pair + 2);
}

void COLOR_QUANTIZER::build(const QUANTIZER_RECT *image, int32_t requested, int32_t mode, const uint8_t *transparent)
{
    CALL_GUARD guard;
    // The pool holds 512 boxes, enough for 255 cuts.
    if (requested < 1 || requested > QUANTIZER_MAX_COLORS) {
        reportError(ERR_QUANTIZER_COUNT, "A palette holds 1 to 256 colours", W_CQ_BUILD);
        return;
    }
    if (histogram.empty() && (mode == 0 || mode == 3)) {
        reportInvalidInvocation(W_CQ_BUILD);
        return;
    }
    if (mode == 0 || mode == 3) {
        if (!has_transparency) {
            // An opaque palette gets black even if no pixel had it. The largest count draws the
            // cuts towards the box holding black until its cell stands alone, as far as the
            // requested number of entries allows; cellSums stays untouched, so no mean is shifted.
            occupancy[0] |= 1;
            if (histogram[0] == 0)
                ++color_count;
            histogram[0] = 0xFFFFFFFFu;
        }
        // More entries than occupied cells would be of no use: 40 cells with 256 requested make 40
        // entries. An empty count still yields one, so the tree has a leaf to answer with.
        color_count = std::max(1, std::min(color_count, requested));
        try {
            boxPool.clear();
            boxPool.reserve(CQ_POOL_BOXES);
            tree.assign(2 * CQ_TREE_SLOTS, 0);
            indexCache.assign(QUANTIZER_CELLS, CQ_UNKNOWN);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_CQ_BUILD);
            return;
        }
        std::memset(palette, 0, sizeof palette);
        const int32_t root = newBox();
        boxPool[0].hi[0] = boxPool[0].hi[1] = boxPool[0].hi[2] = 31;
        shrink(boxPool[size_t(root)]);
        int32_t last = -1;
        for (int32_t n = 1; n < color_count; ++n) {
            // An inner box carries the larger population of its two children, and the last cut
            // changed only the values above it, so refreshing its chain of parents is enough. In
            // the first round last is -1 and nothing is refreshed.
            for (int32_t at = last; at >= 0; at = boxPool[size_t(at)].parent) {
                BOX &box = boxPool[size_t(at)];
                box.population =
                    std::max(boxPool[size_t(box.first)].population, boxPool[size_t(box.second)].population);
            }
            int32_t at = root;
            while (boxPool[size_t(at)].axis != 0) {
                const BOX &box = boxPool[size_t(at)];
                at = boxPool[size_t(box.second)].population >= boxPool[size_t(box.first)].population ? box.second
                                                                                                     : box.first;
            }
            cutBox(at);
            last = at;
        }
        nextTreeSlot = 0;
        nextPaletteIndex = 0;
        writeTree(root, 0);
        if (image != nullptr)
            meanColors(*image);
        refine();
    }
    if (mode == 2 || mode == 3) {
        // Assigning empty vectors gives the memory back, where clear would keep the capacity. The
        // empty histogram also makes later addPixels calls do nothing until reset.
        histogram = std::vector<uint32_t>();
        cellSums = std::vector<uint64_t>();
        occupancy = std::vector<uint32_t>();
        settleTransparent(transparent);
    }
}

uint8_t COLOR_QUANTIZER::leafOf(uint8_t red, uint8_t green, uint8_t blue) const
{
    if (tree.empty())
        return 0;
    const uint8_t c5[3] = {uint8_t(red >> 3), uint8_t(green >> 3), uint8_t(blue >> 3)};
    int32_t slot = 0;
    while (tree[size_t(2 * slot + 1)] != 0) {
        const uint8_t node = tree[size_t(2 * slot + 1)];
        const int axis = (node & 3) - 1;
        const int32_t pair = tree[size_t(2 * slot)];
        // A level equal to the cut goes low, as in cutBox: with node byte 61, red cut at 15, red
        // 100 becomes 12, 12 <= 15, and the descent takes slot 2 * pair + 1.
        slot = c5[axis] <= (node >> 2) ? 2 * pair + 1 : 2 * pair + 2;
    }
    return tree[size_t(2 * slot)];
}

void COLOR_QUANTIZER::meanColors(const QUANTIZER_RECT &image)
{
    // Pixels are assigned by tree leaf, not by nearest colour, and the mean is cut off rather than
    // rounded. An entry that no pixel reaches keeps the colour writeTree gave it.
    std::vector<uint64_t> sums(size_t(QUANTIZER_MAX_COLORS) * 4, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t *p = image.pixels + y * image.stride;
        for (uint32_t x = 0; x < image.width; ++x, p += 4) {
            if (has_transparency && (p[1] | p[2] | p[3]) == 0)
                continue;
            uint64_t *sum = sums.data() + 4 * size_t(leafOf(p[1], p[2], p[3]));
            sum[0] += p[1];
            sum[1] += p[2];
            sum[2] += p[3];
            ++sum[3];
        }
    }
    for (int32_t i = 0; i < QUANTIZER_MAX_COLORS; ++i) {
        const uint64_t *sum = sums.data() + 4 * size_t(i);
        if (sum[3] != 0)
            for (int c = 0; c < 3; ++c)
                palette[i][1 + c] = uint8_t(sum[c] / sum[3]);
    }
}

// Each entry takes the colour of the entry its own colour maps to, an entry
// given away once going to the nearest unused one instead.
void COLOR_QUANTIZER::refine()
{
    uint8_t before[QUANTIZER_MAX_COLORS][4];
    // Colours are taken from this copy, since the palette is overwritten entry by entry. Entry 0
    // is left alone by starting at 1.
    std::memcpy(before, palette, sizeof palette);
    bool used[QUANTIZER_MAX_COLORS] = {};
    for (int32_t i = 1; i < QUANTIZER_MAX_COLORS; ++i) {
        int32_t c = indexOf(before[i][1], before[i][2], before[i][3], FALSE);
        if (used[c]) {
            uint16_t best = 48387;
            for (int32_t k = 1; k < QUANTIZER_MAX_COLORS; ++k) {
                if (used[k])
                    continue;
                uint32_t d = 0;
                for (int j = 1; j < 4; ++j) {
                    // Halving the differences bounds the sum at 3 * 127 * 127 = 48387, the
                    // starting value of best, so the distance fits in 16 bits.
                    const int32_t diff = (int32_t(before[k][j]) - int32_t(before[i][j])) / 2;
                    d += uint32_t(diff * diff);
                }
                if (uint16_t(d) < best) {
                    best = uint16_t(d);
                    c = k;
                    if (d == 0)
                        break;
                }
            }
        }
        std::memcpy(palette[i], before[c], 4);
        used[c] = true;
    }
    // The cache answered for the palette before the pass.
    std::fill(indexCache.begin(), indexCache.end(), CQ_UNKNOWN);
}

void COLOR_QUANTIZER::settleTransparent(const uint8_t *transparent)
{
    if (!has_transparency)
        return;
    // Without a given colour the last live entry turns black and transparent. With one, an entry
    // of exactly that colour is used where it stands; otherwise the last entry is given up for it,
    // so the palette does not grow.
    const int32_t last = std::max(1, color_count) - 1;
    if (transparent == nullptr) {
        transparent_index = last;
        std::memset(palette[last], 0, 4);
        return;
    }
    for (int32_t i = 0; i <= last; ++i)
        if (std::memcmp(palette[i] + 1, transparent, 3) == 0) {
            transparent_index = i;
            return;
        }
    transparent_index = last;
    palette[last][0] = 255;
    std::memcpy(palette[last] + 1, transparent, 3);
}

uint8_t COLOR_QUANTIZER::searchNearest(uint8_t r5, uint8_t g5, uint8_t b5) const
{
    const uint8_t c5[3] = {r5, g5, b5};
    struct PENDING {
        int32_t slot;
        int32_t diff;
    };
    // A branch per tree level at most: the tree is no deeper than its 256
    // leaves.
    PENDING pending[CQ_TREE_SLOTS];
    int32_t depth = 0;
    // Above the largest distance between two 5-bit colours, 3 * 31 * 31 = 2883, so the first leaf
    // reached is accepted.
    int32_t best = 3072;
    uint8_t found = 0;
    int32_t slot = 0;
    for (;;) {
        while (tree[size_t(2 * slot + 1)] != 0) {
            const uint8_t node = tree[size_t(2 * slot + 1)];
            const int axis = (node & 3) - 1;
            const int32_t cut = node >> 2;
            const int32_t pair = tree[size_t(2 * slot)];
            const bool low = c5[axis] <= cut;
            if (depth < CQ_TREE_SLOTS)
                pending[depth++] = {low ? 2 * pair + 2 : 2 * pair + 1, int32_t(c5[axis]) - cut};
            slot = low ? 2 * pair + 1 : 2 * pair + 2;
        }
        const uint8_t leaf = tree[size_t(2 * slot)];
        int32_t d = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t diff = int32_t(c5[c]) - int32_t(palette[leaf][1 + c] >> 3);
            d += diff * diff;
        }
        if (d < best) {
            best = d;
            found = leaf;
            if (d == 0)
                return found;
        }
        // A branch is dropped when its cut alone is farther than the best match: level 12 against
        // cut 15 gives 9, so a best of 4 rules it out. An equal distance is still searched.
        while (depth > 0 && best < pending[depth - 1].diff * pending[depth - 1].diff)
            --depth;
        if (depth == 0)
            return found;
        slot = pending[--depth].slot;
    }
}

uint8_t COLOR_QUANTIZER::indexOf(uint8_t red, uint8_t green, uint8_t blue, Boolean transparency)
{
    // The full 8-bit colour is compared before the cache is asked, because the cache knows cells
    // only: the levels 8 to 15 of a component share one answer.
    if (transparency && has_transparency && palette[transparent_index][1] == red &&
        palette[transparent_index][2] == green && palette[transparent_index][3] == blue)
        return uint8_t(transparent_index);
    if (tree.empty())
        return 0;
    const uint32_t cell = cqCell(red >> 3u, green >> 3u, blue >> 3u);
    if (indexCache[cell] != CQ_UNKNOWN)
        return indexCache[cell];
    const uint8_t index = searchNearest(uint8_t(red >> 3), uint8_t(green >> 3), uint8_t(blue >> 3));
    indexCache[cell] = index;
    return index;
}

void COLOR_QUANTIZER::makeUniformPalette()
{
    CALL_GUARD guard;
    uint8_t cube[216][4];
    for (int32_t i = 0; i < 216; ++i) {
        cube[i][0] = 0;
        cube[i][1] = uint8_t(51 * (i / 36));
        cube[i][2] = uint8_t(51 * (i / 6 % 6));
        cube[i][3] = uint8_t(51 * (i % 6));
    }
    if (indexCache.empty()) {
        reset();
        if (errorPending())
            return;
        color_count = 216;
        addPixels(&cube[0][0], 4, 216);
        build(nullptr, 216, 3, nullptr);
        if (errorPending())
            return;
    }
    // Every cube colour has a cell, so a box, of its own: its entry is the
    // cube colour itself rather than the cell's middle.
    std::memset(palette, 0, sizeof palette);
    std::vector<uint8_t> leaves(216);
    // Leaves are numbered in tree order, not in cube order, so each cube colour is stored under
    // the entry its leaf answers.
    for (int32_t i = 0; i < 216; ++i)
        leaves[size_t(i)] = leafOf(cube[i][1], cube[i][2], cube[i][3]);
    for (int32_t i = 0; i < 216; ++i)
        std::memcpy(palette[leaves[size_t(i)]], cube[i], 4);
    std::fill(indexCache.begin(), indexCache.end(), CQ_UNKNOWN);
    color_count = 216;
}
