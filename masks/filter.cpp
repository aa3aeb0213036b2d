/*
 * Clears, in a range of a bit row, the candidate bits whose tile pixel fails a colour test.
 * filterRow runs _initForFiltering, notes the tile's type in rowType, then walks the row by 32-bit
 * words and hands pixel addresses to _passWord, which asks passes about each set bit. _passWord
 * depends on rowType, so filterRow must set it first. The base _initForFiltering reports an error,
 * so a plain FILTER leaves the row unchanged.
 */
#include "masks/filter.h"

#include <algorithm>

#include "foundation/error_slots.h"
#include "pixels/bit_row.h"
#include "pixels/tile.h"

Boolean FILTER::passes(const int32_t *) { return FALSE; }

void FILTER::_initForFiltering() { reportInvalidInvocation("FILTER::_initForFiltering( )"); }

uint32_t FILTER::_passWord(const unsigned char *first, int32_t bytes, uint32_t bits)
{
    // Colour channels follow alpha, except on the mask type, which has one
    // level byte and no alpha.
    const Otype t = rowType >= 0 && rowType < OTYPE_COUNT ? rowType : OTYPE_MASK;
    const int32_t lead = t == OTYPE_MASK || t == OTYPE_NONE ? 0 : 1;
    const int32_t colours = std::max(pixColorChannelCount[t], 1);
    int32_t at[3];
    // Three channels behind an alpha byte give offsets 1, 2, 3; a single channel gives the same
    // offset three times. The outer clamp keeps the reads inside the pixel.
    for (int32_t c = 0; c < 3; ++c) at[c] = std::min(lead + std::min(c, colours - 1), bytes - 1);
    uint32_t kept = bits;
    while (bits != 0) {
        const int32_t k = __builtin_clz(bits);
        const uint32_t b = 0x80000000u >> k;
        bits &= ~b;
        const unsigned char *p = first + ptrdiff_t(k) * bytes;
        const int32_t colour[3] = {p[at[0]], p[at[1]], p[at[2]]};
        if (!passes(colour)) kept &= ~b;
    }
    return kept;
}

void FILTER::filterRow(BIT_ROW *candidates, TILE *tile, int32_t x0, int32_t y, int32_t from, int32_t to)
{
    CALL_GUARD guard;
    _initForFiltering();
    if (errorPending()) return;
    if (from < 0) from = 0;
    if (to < from) return;
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    rowType = layout.pixel_type;
    const int32_t s = std::max(tile->viewScale(), 1);
    const int64_t row = (int64_t(y) * s - layout.origin_y) / s;
    if (row < 0 || row >= layout.height) return;
    const int32_t bpp = layout.bytes_per_pixel;
    const unsigned char *line = layout.data + row * layout.row_bytes;
    uint32_t *words = candidates->viewWords();
    // The set candidates a word at a time: empty words cost one test, and
    // a word whose 32 pixels lie in the tile at full scale goes to the
    // test whole.
    for (int32_t w = from >> 5; w <= to >> 5; ++w) {
        uint32_t bits = words[w];
        if (w == from >> 5) bits &= BIT_ROW::fromMask[from & 31];
        // For to = 5 this keeps bits 0 to 5. When to is the word's last bit the index is 32, so
        // the table needs an entry there with no bit set.
        if (w == to >> 5) bits &= ~BIT_ROW::fromMask[(to & 31) + 1];
        if (bits == 0) continue;
        const uint32_t asked = bits;
        const int64_t first = int64_t(x0) + 32 * int64_t(w) - layout.origin_x;
        if (s == 1 && first >= 0 && first + 31 < layout.width) {
            // _passWord answers only for the asked bits; ~asked preserves the others in the word.
            words[w] &= ~asked | _passWord(line + first * bpp, bpp, asked);
            continue;
        }
        while (bits != 0) {
            const int32_t k = __builtin_clz(bits);
            const uint32_t b = 0x80000000u >> k;
            bits &= ~b;
            const int64_t column = (int64_t(x0 + 32 * w + k) * s - layout.origin_x) / s;
            if (column < 0 || column >= layout.width) continue;
            // The pixel is posed as the top bit of a word of its own, so zero means refused.
            if (_passWord(line + column * bpp, bpp, 0x80000000u) == 0) words[w] &= ~b;
        }
    }
}
