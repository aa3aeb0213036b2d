// BIT_ROW: one row of mask bits as 32-bit words, most significant bit first
// (bit b lives in word b / 32 under 0x80000000 >> (b mod 32)), held in the
// body of a persistent object of type 52, or a view into the pages of a
// BIT_ROW_ARRAY.  The bit-mask map builds its interiors, contours, growing
// and shrinking from these word operations.
//
// A row with its own body keeps a zero guard word before its first and after
// its last word.  Whatever the row, the neighbour operations read a word
// outside 0 .. wordCount - 1 as zero, so a view at the start or end of an
// array page never reads outside the page.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

constexpr int32_t BIT_ROW_TYPE = 52;

class BIT_ROW : public PERS_OBJECT {
public:
    // A row of `word_count` words of its own; args give the fixed body size
    // (8: the leading word and the trailing guard) and the reference size.
    // A loaded row takes its words from the stored body.
    BIT_ROW(int32_t word_count, const ImplConstr &args);
    // A row with no words of its own: a view aimed with aim().
    explicit BIT_ROW(const ImplConstr &args);
    ~BIT_ROW() override;
    static ImplConstr newArgs() { return newPersArgs(BIT_ROW_TYPE, 8, 4); }

    // Aims a view at `count` words that live elsewhere.
    void aim(uint32_t *first_word, int32_t count)
    {
        words = first_word;
        wordCount = count;
    }
    uint32_t *viewWords() const { return words; }
    int32_t viewWordCount() const { return wordCount; }

    void setBit(int32_t b) { words[b >> 5] |= 0x80000000u >> (b & 31); }
    void clearBit(int32_t b) { words[b >> 5] &= ~(0x80000000u >> (b & 31)); }
    // The masked word: non-zero when the bit is set.
    uint32_t testBit(int32_t b) const { return words[b >> 5] & (0x80000000u >> (b & 31)); }
    void setBits(int32_t b, int32_t count);
    void clearBits(int32_t b, int32_t count);
    // The first run of set bits that starts at or after `from` and not after
    // `to`, its length cut at `to`; length 0 when none.  Then start is the
    // first set bit after `to` in the word that holds `to`, or untouched
    // when that word has none either.
    void findRun(int32_t from, int32_t to, int32_t *start, int32_t *length) const;
    Boolean anyBitSet(int32_t b, int32_t count) const;
    // TRUE when the words are all 0 (and for count <= 0).
    Boolean wordsClear(int32_t first_word, int32_t count) const;
    void andWord(int32_t w, uint32_t mask) { words[w] &= mask; }
    // First and last set bit among words 0 .. n_words - 1; -1, -1 when none.
    void viewExtent(int32_t n_words, int32_t *first, int32_t *last) const;
    void clearWords(int32_t first_word, int32_t count);
    void copyWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count);
    void orWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count);
    void andWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count);
    void andNotWords(const BIT_ROW *source, int32_t s, int32_t d, int32_t count);
    // Sets bit d + k wherever source bit s + k is set; never clears.
    void orBits(const BIT_ROW *source, int32_t s, int32_t d, int32_t count);

    // Boundary rows over source words first .. last of a centre row M and
    // the rows above (A) and below (B), any of which may be null; result word
    // j - first of this row for source word j.
    // Set bits of M lacking one of their four neighbours.
    void loadInnerBoundary(const BIT_ROW *m, const BIT_ROW *a, const BIT_ROW *b, int32_t first,
                           int32_t last);
    // Clear bits of M with a set four-neighbour.
    void loadOuterRing4(const BIT_ROW *m, const BIT_ROW *a, const BIT_ROW *b, int32_t first,
                        int32_t last);
    // Clear bits of M with a set bit among their eight neighbours.
    void loadOuterRing8(const BIT_ROW *m, const BIT_ROW *a, const BIT_ROW *b, int32_t first,
                        int32_t last);

    // Single-bit masks (0x80000000 >> k, 0 at k = 32) and from-bit masks
    // (0xFFFFFFFF >> k, 0 at k = 32).
    static const uint32_t singleMask[33];
    static const uint32_t fromMask[33];

private:
    static ImplConstr rowArgs(int32_t word_count, const ImplConstr &args);

    uint32_t *words = nullptr;
    int32_t wordCount = 0;
};
