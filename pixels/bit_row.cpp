/*
 * Works on one row of mask bits a word at a time: filling, clearing and searching runs, combining
 * words, merging shifted bits, and extracting boundaries from a row and the rows above and below
 * it. Bit ranges are split into a partial first word, whole middle words and a partial last word,
 * with fromMask cutting the ends. The boundary loaders slide WORD_WINDOW along their source rows
 * and write results into this row from word 0. The writing methods do not check destination
 * indices against wordCount, so callers must keep them inside the row.
 */
#include "pixels/bit_row.h"

#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

// The word count comes from reservedSize, the field that rowArgs fills in. When memory runs out
// this returns null and reports nothing itself.
PERS_OBJECT *buildBitRow(const ImplConstr &args) { return new (std::nothrow) BIT_ROW(args.reservedSize, args); }

PERS_TYPE_REGISTRAR registrar(BIT_ROW_TYPE, buildBitRow);

// Word j of a row, 0 outside its words.
inline uint32_t wordAt(const BIT_ROW *row, int32_t j)
{
    return j >= 0 && j < row->viewWordCount() ? row->viewWords()[j] : 0u;
}

// Word-parallel neighbour words: each bit replaced by the bit before it (the
// left neighbour) or after it (the right neighbour).
inline uint32_t leftOf(uint32_t prev, uint32_t cur) { return (prev << 31) | (cur >> 1); }
inline uint32_t rightOf(uint32_t cur, uint32_t next) { return (cur << 1) | (next >> 31); }

// The three words j - 1, j, j + 1 of an optional row, read once per word so
// that a result row that is also a source row is read before it is written.
struct WORD_WINDOW {
    const BIT_ROW *row;
    uint32_t prev = 0, cur = 0, next = 0;
    WORD_WINDOW(const BIT_ROW *r, int32_t first) : row(r)
    {
        if (row != nullptr) {
            prev = wordAt(row, first - 1);
            cur = wordAt(row, first);
            next = wordAt(row, first + 1);
        }
    }
    // To be called once word j has been worked out: the window then stands on j + 1, so the word
    // to fetch is j + 2. Without a row all three words stay zero.
    void advance(int32_t j)
    {
        if (row == nullptr)
            return;
        prev = cur;
        cur = next;
        next = wordAt(row, j + 2);
    }
};

} // namespace

const uint32_t BIT_ROW::singleMask[33] = {
    0x80000000u, 0x40000000u, 0x20000000u, 0x10000000u, 0x08000000u, 0x04000000u, 0x02000000u,
    0x01000000u, 0x00800000u, 0x00400000u, 0x00200000u, 0x00100000u, 0x00080000u, 0x00040000u,
    0x00020000u, 0x00010000u, 0x00008000u, 0x00004000u, 0x00002000u, 0x00001000u, 0x00000800u,
    0x00000400u, 0x00000200u, 0x00000100u, 0x00000080u, 0x00000040u, 0x00000020u, 0x00000010u,
    0x00000008u, 0x00000004u, 0x00000002u, 0x00000001u, 0u};

// The zero entry at 32 lets a range that ends on a word boundary use the same expression as any
// other: its end mask removes nothing from the word.
const uint32_t BIT_ROW::fromMask[33] = {
    0xFFFFFFFFu, 0x7FFFFFFFu, 0x3FFFFFFFu, 0x1FFFFFFFu, 0x0FFFFFFFu, 0x07FFFFFFu, 0x03FFFFFFu,
    0x01FFFFFFu, 0x00FFFFFFu, 0x007FFFFFu, 0x003FFFFFu, 0x001FFFFFu, 0x000FFFFFu, 0x0007FFFFu,
    0x0003FFFFu, 0x0001FFFFu, 0x0000FFFFu, 0x00007FFFu, 0x00003FFFu, 0x00001FFFu, 0x00000FFFu,
    0x000007FFu, 0x000003FFu, 0x000001FFu, 0x000000FFu, 0x0000007Fu, 0x0000003Fu, 0x0000001Fu,
    0x0000000Fu, 0x00000007u, 0x00000003u, 0x00000001u, 0u};

// The body grows by 4 bytes a word: with the 8 fixed bytes from newArgs, 3 words give 8 + 12 = 20.
// The sum is formed in 64 bits so that a huge count cannot wrap round to a small, plausible size.
ImplConstr BIT_ROW::rowArgs(int32_t word_count, const ImplConstr &args)
{
    ImplConstr out = args;
    out.reservedSize = word_count;
    int64_t body = int64_t(args.bodyBytes) + 4 * int64_t(word_count);
    // A count that cannot be (negative, or beyond the largest body) gives a
    // body size the base refuses.
    out.bodyBytes = word_count < 0 || body > MAX_PERS_BODY_BYTES ? 0 : int32_t(body);
    return out;
}

BIT_ROW::BIT_ROW(int32_t word_count, const ImplConstr &args) : PERS_OBJECT(rowArgs(word_count, args))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(BIT_ROW_TYPE, 8, 0);
    if (errorPending())
        return;
    // The first 4 body bytes are the leading guard, so word 0 starts after them. After an earlier
    // error these two fields keep their defaults, null and 0.
    words = reinterpret_cast<uint32_t *>(body + 4);
    wordCount = word_count;
}

BIT_ROW::BIT_ROW(const ImplConstr &args) : PERS_OBJECT(args) {}

BIT_ROW::~BIT_ROW() = default;

void BIT_ROW::setBits(int32_t b, int32_t count)
{
    if (count <= 0)
        return;
    int32_t end = b + count; // one past the last bit
    int32_t w = b >> 5, last = (end - 1) >> 5;
    if (w == last) {
        // XOR of two from-masks leaves just the bits between them. For b = 5 and count = 3, end is
        // 8 and 0x07FFFFFF ^ 0x00FFFFFF = 0x07000000, bits 5 to 7. Taking (end - 1) & 31 and then
        // adding 1 gives 32, not 0, when end is a multiple of 32.
        words[w] |= fromMask[b & 31] ^ fromMask[((end - 1) & 31) + 1];
        return;
    }
    words[w] |= fromMask[b & 31];
    for (int32_t k = w + 1; k < last; ++k)
        words[k] = 0xFFFFFFFFu;
    // For b = 30 and count = 4 the first word gets 0x00000003 and this one ~0x3FFFFFFF =
    // 0xC0000000, bits 32 and 33.
    words[last] |= ~fromMask[((end - 1) & 31) + 1];
}

// Uses the masks of setBits inverted, so bits outside the range keep their values in both end
// words.
void BIT_ROW::clearBits(int32_t b, int32_t count)
{
    if (count <= 0)
        return;
    int32_t end = b + count;
    int32_t w = b >> 5, last = (end - 1) >> 5;
    if (w == last) {
        words[w] &= ~(fromMask[b & 31] ^ fromMask[((end - 1) & 31) + 1]);
        return;
    }
    words[w] &= ~fromMask[b & 31];
    for (int32_t k = w + 1; k < last; ++k)
        words[k] = 0;
    words[last] &= fromMask[((end - 1) & 31) + 1];
}

// Skips zero words to the first set bit, then looks for the first clear bit by searching the
// complemented words in the same way. Callers must test length before using start, which may be
// untouched or lie beyond the range.
void BIT_ROW::findRun(int32_t from, int32_t to, int32_t *start, int32_t *length) const
{
    *length = 0;
    if (from < 0)
        from = 0;
    // Nothing beyond the row's own words is searched.
    if (wordCount > 0 && to > wordCount * 32 - 1)
        to = wordCount * 32 - 1;
    if (to < from)
        return;
    int32_t w = from >> 5;
    int32_t last_word = to >> 5;
    uint32_t bits = words[w] & fromMask[from & 31];
    while (bits == 0) {
        if (++w > last_word)
            return;
        bits = words[w];
    }
    int32_t first = w * 32 + __builtin_clz(bits);
    // A set bit found past `to` still gives the start: the run is empty.
    *start = first;
    if (first > to)
        return;
    // The run goes on while the rest of the word from its current bit is all
    // ones; it ends at the first clear bit.
    uint32_t ones = ~words[w] & fromMask[first & 31];
    while (ones == 0) {
        if (++w > last_word) {
            *length = to - first + 1;
            return;
        }
        ones = ~words[w];
    }
    // With from = 0, to = 10 and word 0 = 0x0FF00000, first is 4 and the first clear bit is 12;
    // the cut at to + 1 = 11 gives length 7.
    int32_t end = w * 32 + __builtin_clz(ones);
    *length = std::min(end, to + 1) - first;
}

Boolean BIT_ROW::anyBitSet(int32_t b, int32_t count) const
{
    if (count <= 0)
        return FALSE;
    int32_t end = b + count;
    int32_t w = b >> 5, last = (end - 1) >> 5;
    if (w == last)
        return (words[w] & (fromMask[b & 31] ^ fromMask[((end - 1) & 31) + 1])) != 0;
    if (words[w] & fromMask[b & 31])
        return TRUE;
    for (int32_t k = w + 1; k < last; ++k)
        if (words[k] != 0)
            return TRUE;
    return (words[last] & ~fromMask[((end - 1) & 31) + 1]) != 0;
}

Boolean BIT_ROW::wordsClear(int32_t first_word, int32_t count) const
{
    for (int32_t k = 0; k < count; ++k)
        if (words[first_word + k] != 0)
            return FALSE;
    return TRUE;
}

void BIT_ROW::viewExtent(int32_t n_words, int32_t *first, int32_t *last) const
{
    *first = -1;
    *last = -1;
    for (int32_t k = 0; k < n_words; ++k)
        if (words[k] != 0) {
            *first = k * 32 + __builtin_clz(words[k]);
            break;
        }
    if (*first < 0)
        return;
    // The forward scan found a set bit, so this one must find one too. The lowest set bit of a
    // word is its last in row order: 0x00F00000 in word 0 gives first = 8 and last = 31 - 20 = 11.
    for (int32_t k = n_words - 1; k >= 0; --k)
        if (words[k] != 0) {
            *last = k * 32 + 31 - __builtin_ctz(words[k]);
            return;
        }
}

void BIT_ROW::clearWords(int32_t first_word, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        words[first_word + k] = 0;
}

// Here s and d are word indices, not bit numbers. Copying runs upwards, so within a single row an
// overlapping range with d above s would read words already overwritten.
void BIT_ROW::copyWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        words[d + k] = source->words[s + k];
}

void BIT_ROW::orWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        words[d + k] |= source->words[s + k];
}

void BIT_ROW::andWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        words[d + k] &= source->words[s + k];
}

void BIT_ROW::andNotWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        words[d + k] &= ~source->words[s + k];
}

// A word at a time: the source's 32 bits from s + k, cut to what is left of
// the count and of the destination word, shifted into place.  Reads no
// source word the bit-by-bit walk would not (a word past the last is taken
// as zero).
void BIT_ROW::orBits(const BIT_ROW *source, int32_t s, int32_t d, int32_t count)
{
    if (source->words == nullptr)
        return;
    const uint32_t *from = source->words;
    const int32_t fromWords = source->wordCount;
    for (int32_t k = 0; k < count;) {
        const int32_t at = d + k, offset = at & 31;
        // Each step stops at the end of the destination word, so after the first step offset is 0
        // and up to 32 bits move at once.
        const int32_t n = std::min(32 - offset, count - k);
        const int32_t pos = s + k, word = pos >> 5, shift = pos & 31;
        uint32_t bits = from[word] << shift;
        // A shift of 0 already has all 32 bits, and shifting by 32 - 0 would be undefined in C++;
        // the test on n below avoids the same shift by 32.
        if (shift != 0 && word + 1 < fromWords)
            bits |= from[word + 1] >> (32 - shift);
        if (n < 32)
            bits &= ~(~0u >> n);
        words[at >> 5] |= bits >> offset;
        k += n;
    }
}

// A set bit is dropped only when its left, right, upper and lower neighbours are all set. A null A
// or B counts as clear, so all of M's bits stay. With M = 0x00F00000 between two full rows, the
// ends 0x00900000 remain, bits 8 and 11.
void BIT_ROW::loadInnerBoundary(const BIT_ROW *m, const BIT_ROW *a, const BIT_ROW *b, int32_t first,
                                int32_t last)
{
    WORD_WINDOW wm(m, first);
    for (int32_t j = first; j <= last; ++j) {
        uint32_t out;
        if (m == nullptr)
            out = 0;
        else if (a == nullptr || b == nullptr)
            out = wm.cur;
        else
            out = wm.cur & ~(leftOf(wm.prev, wm.cur) & rightOf(wm.cur, wm.next) & wordAt(a, j) & wordAt(b, j));
        wm.advance(j);
        words[j - first] = out;
    }
}

void BIT_ROW::loadOuterRing4(const BIT_ROW *m, const BIT_ROW *a, const BIT_ROW *b, int32_t first,
                             int32_t last)
{
    WORD_WINDOW wm(m, first);
    for (int32_t j = first; j <= last; ++j) {
        uint32_t around = (a != nullptr ? wordAt(a, j) : 0u) | (b != nullptr ? wordAt(b, j) : 0u);
        uint32_t out = around;
        // Removing M's own bits leaves the ring alone. Without M there is nothing to remove and no
        // sideways neighbour, so the rows above and below are the whole result.
        if (m != nullptr)
            out = (leftOf(wm.prev, wm.cur) | rightOf(wm.cur, wm.next) | around) & ~wm.cur;
        wm.advance(j);
        words[j - first] = out;
    }
}

void BIT_ROW::loadOuterRing8(const BIT_ROW *m, const BIT_ROW *a, const BIT_ROW *b, int32_t first,
                             int32_t last)
{
    WORD_WINDOW wm(m, first), wa(a, first), wb(b, first);
    for (int32_t j = first; j <= last; ++j) {
        // The three rows are merged before shifting, so one pair of shifts covers both sides and
        // all four diagonals. A lone bit 5 in A gives bits 4, 5 and 6; bit 5 itself comes from the
        // unshifted wa.cur.
        uint32_t up = wm.prev | wa.prev | wb.prev;
        uint32_t uc = wm.cur | wa.cur | wb.cur;
        uint32_t un = wm.next | wa.next | wb.next;
        uint32_t out = leftOf(up, uc) | rightOf(uc, un) | wa.cur | wb.cur;
        if (m != nullptr)
            out &= ~wm.cur;
        wm.advance(j);
        wa.advance(j);
        wb.advance(j);
        words[j - first] = out;
    }
}
