// The 3 x 3 rank kernels (see the header).  Each kernel is written once
// over a set of byte operations (32 bytes, 16 bytes or one) and inlined
// into one function a width; the operations take their values by
// reference so that the wide ones never cross a function boundary
// compiled without AVX2.
#include "effects/rank_kernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include <immintrin.h>

#include "kernels/vector_paths.h"

#define RANK_INLINE __attribute__((always_inline)) inline
#define RANK_AVX2 __attribute__((target("avx2")))

namespace {

struct AVX2_BYTES {
    using V = __m256i;
    static constexpr int32_t WIDTH = 32;
    RANK_AVX2 static void load(V &v, const unsigned char *p) { v = _mm256_loadu_si256(reinterpret_cast<const V *>(p)); }
    RANK_AVX2 static void store(unsigned char *p, const V &v) { _mm256_storeu_si256(reinterpret_cast<V *>(p), v); }
    RANK_AVX2 static void low(V &r, const V &a, const V &b) { r = _mm256_min_epu8(a, b); }
    RANK_AVX2 static void high(V &r, const V &a, const V &b) { r = _mm256_max_epu8(a, b); }
    RANK_AVX2 static void flip(V &r, const V &a, const V &b) { r = _mm256_xor_si256(a, b); }
};

// The same, but each result written past the caches: a tile's output is
// not read again soon, and a write that misses the caches would first
// read in the line it fills.  Every store on a 32-byte bound.
struct AVX2_STREAMED : AVX2_BYTES {
    RANK_AVX2 static void store(unsigned char *p, const V &v) { _mm256_stream_si256(reinterpret_cast<V *>(p), v); }
};

// Whether an output of n bytes from `from` may be streamed: whole steps
// from a 32-byte bound.
bool streamable(const unsigned char *out, int32_t n, int32_t from)
{
    return from == 0 && ((uintptr_t(out) | uintptr_t(n)) & 31) == 0;
}

struct SSE2_BYTES {
    using V = __m128i;
    static constexpr int32_t WIDTH = 16;
    static void load(V &v, const unsigned char *p) { v = _mm_loadu_si128(reinterpret_cast<const V *>(p)); }
    static void store(unsigned char *p, const V &v) { _mm_storeu_si128(reinterpret_cast<V *>(p), v); }
    static void low(V &r, const V &a, const V &b) { r = _mm_min_epu8(a, b); }
    static void high(V &r, const V &a, const V &b) { r = _mm_max_epu8(a, b); }
    static void flip(V &r, const V &a, const V &b) { r = _mm_xor_si128(a, b); }
};

struct ONE_BYTE {
    using V = unsigned char;
    static constexpr int32_t WIDTH = 1;
    static void load(V &v, const unsigned char *p) { v = *p; }
    static void store(unsigned char *p, const V &v) { *p = v; }
    static void low(V &r, const V &a, const V &b) { r = std::min(a, b); }
    static void high(V &r, const V &a, const V &b) { r = std::max(a, b); }
    static void flip(V &r, const V &a, const V &b) { r = V(a ^ b); }
};

// The steps of a kernel over bytes from .. n whose results go elsewhere
// than its values: whole steps, then, for the bytes left when they are
// fewer than a step, one step ending at the last byte (the bytes it does
// again come out the same).  -1 ends the walk.
template <class OPS>
RANK_INLINE int32_t firstStep(int32_t from, int32_t n)
{
    if (from + OPS::WIDTH <= n)
        return from;
    return from < n && n >= OPS::WIDTH ? n - OPS::WIDTH : -1;
}
template <class OPS>
RANK_INLINE int32_t nextStep(int32_t i, int32_t n)
{
    return i + OPS::WIDTH >= n ? -1 : firstStep<OPS>(i + OPS::WIDTH, n);
}
// Where such a walk from `from` stopped.
template <class OPS>
RANK_INLINE int32_t stepsDone(int32_t from, int32_t n)
{
    return from < n && n >= OPS::WIDTH ? n : from;
}

// r = the extreme of a and b.
template <class OPS, bool UP>
RANK_INLINE void extremeOfTwo(typename OPS::V &r, const typename OPS::V &a, const typename OPS::V &b)
{
    if (UP)
        OPS::high(r, a, b);
    else
        OPS::low(r, a, b);
}

// r = the extreme of a, b and c.
template <class OPS, bool UP>
RANK_INLINE void extremeOfThree(typename OPS::V &r, const typename OPS::V &a, const typename OPS::V &b,
                                const typename OPS::V &c)
{
    typename OPS::V ab;
    if (UP) {
        OPS::high(ab, a, b);
        OPS::high(r, ab, c);
    } else {
        OPS::low(ab, a, b);
        OPS::low(r, ab, c);
    }
}

// Bytes from .. of n of ROWS (1 or 2) output rows of the 3 x 3 extreme,
// from the ROWS + 2 rows at `top`: down the columns (the two middle rows
// of a pair once for both), then along the row, every value in a
// register; answers where it stopped (n, unless the bytes were fewer than
// a step).
template <class OPS, bool UP, int ROWS, class OUT = OPS>
RANK_INLINE int32_t extremeRowsBytes(const unsigned char *top, int32_t ext_row_bytes, int32_t bpp,
                                     unsigned char *const out[2], int32_t n, int32_t from)
{
    using V = typename OPS::V;
    for (int32_t i = firstStep<OPS>(from, n); i >= 0; i = nextStep<OPS>(i, n)) {
        V down[ROWS][3];
#pragma GCC unroll 3
        for (int32_t k = 0; k < 3; ++k) {
            const unsigned char *p = top + i + ptrdiff_t(k) * bpp;
            V a, b, c, middle;
            OPS::load(a, p);
            OPS::load(b, p + ext_row_bytes);
            OPS::load(c, p + 2 * ptrdiff_t(ext_row_bytes));
            extremeOfTwo<OPS, UP>(middle, b, c);
            extremeOfTwo<OPS, UP>(down[0][k], middle, a);
            if constexpr (ROWS == 2) {
                V d;
                OPS::load(d, p + 3 * ptrdiff_t(ext_row_bytes));
                extremeOfTwo<OPS, UP>(down[1][k], middle, d);
            }
        }
#pragma GCC unroll 2
        for (int32_t r = 0; r < ROWS; ++r) {
            V e;
            extremeOfThree<OPS, UP>(e, down[r][0], down[r][1], down[r][2]);
            OUT::store(out[r] + i, e);
        }
    }
    return stepsDone<OPS>(from, n);
}

// Bytes i .. of n: out[k] = the larger of a[k] and b[k].  out may be a
// when b lies after it (each step reads before it writes).
template <class OPS>
RANK_INLINE int32_t largerBytes(const unsigned char *a, const unsigned char *b, unsigned char *out, int32_t n, int32_t i)
{
    for (; i + OPS::WIDTH <= n; i += OPS::WIDTH) {
        typename OPS::V x, y, r;
        OPS::load(x, a + i);
        OPS::load(y, b + i);
        OPS::high(r, x, y);
        OPS::store(out + i, r);
    }
    return i;
}

// Bytes i .. of n: out[k] = a[k] ^ mask[k].
template <class OPS>
RANK_INLINE int32_t flippedBytes(const unsigned char *a, const unsigned char *mask, unsigned char *out, int32_t n,
                                 int32_t i)
{
    for (; i + OPS::WIDTH <= n; i += OPS::WIDTH) {
        typename OPS::V x, m, r;
        OPS::load(x, a + i);
        OPS::load(m, mask + i);
        OPS::flip(r, x, m);
        OPS::store(out + i, r);
    }
    return i;
}

// One function a width for each kernel step.
template <bool UP, int ROWS>
RANK_AVX2 int32_t extremeRowsAvx2(const unsigned char *top, int32_t ext_row_bytes, int32_t bpp,
                                  unsigned char *const out[2], int32_t n, int32_t i, bool stream)
{
    bool streamed = stream;
    for (int32_t r = 0; r < ROWS; ++r)
        streamed = streamed && streamable(out[r], n, i);
    if (streamed)
        return extremeRowsBytes<AVX2_BYTES, UP, ROWS, AVX2_STREAMED>(top, ext_row_bytes, bpp, out, n, i);
    return extremeRowsBytes<AVX2_BYTES, UP, ROWS>(top, ext_row_bytes, bpp, out, n, i);
}

RANK_AVX2 int32_t largerBytesAvx2(const unsigned char *a, const unsigned char *b, unsigned char *out, int32_t n,
                                  int32_t i)
{
    return largerBytes<AVX2_BYTES>(a, b, out, n, i);
}
RANK_AVX2 int32_t flippedBytesAvx2(const unsigned char *a, const unsigned char *mask, unsigned char *out, int32_t n,
                                   int32_t i)
{
    return flippedBytes<AVX2_BYTES>(a, mask, out, n, i);
}

// The compare-exchange pairs of Batcher's odd-even merge sort of `count`
// values (after pair (a, b), v[a] <= v[b]): the network of the next power
// of two without the pairs that reach past `count`, which would only meet
// values larger than every real one.
std::vector<std::pair<uint8_t, uint8_t>> sortingPairs(int32_t count)
{
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    int32_t whole = 1;
    while (whole < count)
        whole *= 2;
    for (int32_t p = 1; p < whole; p *= 2)
        for (int32_t k = p; k >= 1; k /= 2)
            for (int32_t j = k % p; j + k < whole; j += 2 * k)
                for (int32_t i = 0; i < std::min(k, whole - j - k); ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < count)
                        pairs.emplace_back(uint8_t(i + j), uint8_t(i + j + k));
    return pairs;
}

// The networks of the windows of 1 .. RANK_NETWORK_MOST pixels a side,
// built on first use.
const std::vector<std::pair<uint8_t, uint8_t>> &windowNetwork(int32_t n)
{
    static const std::array<std::vector<std::pair<uint8_t, uint8_t>>, RANK_NETWORK_MOST + 1> networks = [] {
        std::array<std::vector<std::pair<uint8_t, uint8_t>>, RANK_NETWORK_MOST + 1> all;
        for (int32_t side = 1; side <= RANK_NETWORK_MOST; ++side)
            all[size_t(side)] = sortingPairs(side * side);
        return all;
    }();
    return networks[size_t(n)];
}

// Bytes i .. of n of one output row: each byte's window sorted in `v`.
template <class OPS>
RANK_INLINE int32_t rankBytes(const unsigned char *top, int32_t ext_row_bytes, int32_t side, int32_t bpp,
                              const std::pair<uint8_t, uint8_t> *pairs, int32_t pair_count, int32_t k,
                              unsigned char *kth, unsigned char *lowest, int32_t n, int32_t from, typename OPS::V *v)
{
    for (int32_t i = firstStep<OPS>(from, n); i >= 0; i = nextStep<OPS>(i, n)) {
        int32_t at = 0;
        for (int32_t r = 0; r < side; ++r)
            for (int32_t s = 0; s < side; ++s)
                OPS::load(v[at++], top + ptrdiff_t(r) * ext_row_bytes + i + ptrdiff_t(s) * bpp);
        for (int32_t p = 0; p < pair_count; ++p) {
            const typename OPS::V a = v[pairs[p].first];
            const typename OPS::V b = v[pairs[p].second];
            OPS::low(v[pairs[p].first], a, b);
            OPS::high(v[pairs[p].second], a, b);
        }
        OPS::store(kth + i, v[k]);
        OPS::store(lowest + i, v[0]);
    }
    return stepsDone<OPS>(from, n);
}

RANK_AVX2 int32_t rankBytesAvx2(const unsigned char *top, int32_t ext_row_bytes, int32_t side, int32_t bpp,
                                const std::pair<uint8_t, uint8_t> *pairs, int32_t pair_count, int32_t k,
                                unsigned char *kth, unsigned char *lowest, int32_t n, int32_t i)
{
    __m256i v[RANK_NETWORK_MOST * RANK_NETWORK_MOST];
    return rankBytes<AVX2_BYTES>(top, ext_row_bytes, side, bpp, pairs, pair_count, k, kth, lowest, n, i, v);
}

// The 5 x 5 median in three steps along a row, each shared by the windows
// that overlap: every column of five is sorted once (it serves five
// windows), every two neighbouring sorted columns are merged into ten once
// (they serve the two windows that start two columns apart), and each
// window merges its first pair, its second pair and its last column far
// enough to find the twelfth smallest.  The networks were checked against
// every input of zeros and ones whose groups are sorted, which proves them
// for every input.

// Sorts five values (an optimal network of nine exchanges).
constexpr std::array<std::pair<uint8_t, uint8_t>, 9> SORT_FIVE = {
    {{0, 1}, {3, 4}, {2, 4}, {2, 3}, {1, 4}, {0, 3}, {0, 2}, {1, 3}, {1, 2}}};

// Merges two sorted fives (0 .. 4 and 5 .. 9, Batcher's odd-even merge);
// value r of the ten is then at MERGED_TEN[r].
constexpr std::array<std::pair<uint8_t, uint8_t>, 13> MERGE_TEN = {
    {{0, 5}, {4, 9}, {4, 5}, {2, 7}, {2, 4}, {7, 5}, {1, 6}, {3, 8}, {3, 6}, {1, 2}, {3, 4}, {6, 7}, {8, 5}}};
constexpr std::array<uint8_t, 10> MERGED_TEN = {0, 1, 2, 3, 4, 6, 7, 8, 5, 9};

// Two sorted tens (0 .. 9, 10 .. 19) and a sorted five (20 .. 24): the
// exchanges of merging all three that reach the twelfth smallest, which
// ends at TWELFTH_OF_25.
constexpr std::array<std::pair<uint8_t, uint8_t>, 40> TWELFTH_NETWORK = {
    {{0, 10},  {8, 18},  {8, 10},  {4, 14},  {4, 8},   {14, 10}, {2, 12},  {6, 16},  {6, 12},  {6, 8},
     {12, 14}, {1, 11},  {9, 19},  {9, 11},  {5, 15},  {5, 9},   {3, 13},  {7, 17},  {7, 13},  {3, 5},
     {7, 9},   {5, 6},   {7, 8},   {9, 12},  {10, 20}, {8, 10},  {14, 24}, {14, 10}, {18, 22}, {12, 18},
     {6, 12},  {12, 14}, {11, 21}, {9, 11},  {15, 11}, {19, 23}, {13, 19}, {7, 13},  {13, 15}, {13, 14}}};
constexpr int32_t TWELFTH_OF_25 = 13;

// The exchanges of NETWORK over v, every index a constant.
template <class OPS>
RANK_INLINE void exchange(typename OPS::V &a, typename OPS::V &b)
{
    const typename OPS::V x = a;
    OPS::low(a, x, b);
    OPS::high(b, x, b);
}

template <class OPS, const auto &NETWORK, size_t... P>
RANK_INLINE void exchangeAll(typename OPS::V *v, std::index_sequence<P...>)
{
    (exchange<OPS>(v[NETWORK[P].first], v[NETWORK[P].second]), ...);
}

template <class OPS>
RANK_INLINE int32_t sortFiveColumns(const unsigned char *top, int32_t ext_row_bytes, unsigned char *const sorted[5],
                                    int32_t n, int32_t from)
{
    for (int32_t i = firstStep<OPS>(from, n); i >= 0; i = nextStep<OPS>(i, n)) {
        typename OPS::V v[5];
        for (int32_t r = 0; r < 5; ++r)
            OPS::load(v[r], top + ptrdiff_t(r) * ext_row_bytes + i);
        exchangeAll<OPS, SORT_FIVE>(v, std::make_index_sequence<SORT_FIVE.size()>());
        for (int32_t r = 0; r < 5; ++r)
            OPS::store(sorted[r] + i, v[r]);
    }
    return stepsDone<OPS>(from, n);
}

template <class OPS>
RANK_INLINE int32_t mergeColumnPairs(unsigned char *const sorted[5], int32_t bpp, unsigned char *const merged[10],
                                     int32_t n, int32_t from)
{
    for (int32_t i = firstStep<OPS>(from, n); i >= 0; i = nextStep<OPS>(i, n)) {
        typename OPS::V v[10];
        for (int32_t r = 0; r < 5; ++r) {
            OPS::load(v[r], sorted[r] + i);
            OPS::load(v[5 + r], sorted[r] + i + bpp);
        }
        exchangeAll<OPS, MERGE_TEN>(v, std::make_index_sequence<MERGE_TEN.size()>());
        for (int32_t r = 0; r < 10; ++r)
            OPS::store(merged[r] + i, v[MERGED_TEN[size_t(r)]]);
    }
    return stepsDone<OPS>(from, n);
}

template <class OPS>
RANK_INLINE int32_t twelfthBytes(unsigned char *const sorted[5], unsigned char *const merged[10], int32_t bpp,
                                 unsigned char *kth, unsigned char *lowest, int32_t n, int32_t from)
{
    for (int32_t i = firstStep<OPS>(from, n); i >= 0; i = nextStep<OPS>(i, n)) {
        typename OPS::V v[25];
        for (int32_t r = 0; r < 10; ++r) {
            OPS::load(v[r], merged[r] + i);
            OPS::load(v[10 + r], merged[r] + i + 2 * bpp);
        }
        for (int32_t r = 0; r < 5; ++r)
            OPS::load(v[20 + r], sorted[r] + i + 4 * bpp);
        typename OPS::V least;
        OPS::low(least, v[0], v[10]);
        OPS::low(least, least, v[20]);
        OPS::store(lowest + i, least);
        exchangeAll<OPS, TWELFTH_NETWORK>(v, std::make_index_sequence<TWELFTH_NETWORK.size()>());
        OPS::store(kth + i, v[TWELFTH_OF_25]);
    }
    return stepsDone<OPS>(from, n);
}

RANK_AVX2 int32_t sortFiveColumnsAvx2(const unsigned char *top, int32_t ext_row_bytes, unsigned char *const sorted[5],
                                      int32_t n, int32_t i)
{
    return sortFiveColumns<AVX2_BYTES>(top, ext_row_bytes, sorted, n, i);
}
RANK_AVX2 int32_t mergeColumnPairsAvx2(unsigned char *const sorted[5], int32_t bpp, unsigned char *const merged[10],
                                       int32_t n, int32_t i)
{
    return mergeColumnPairs<AVX2_BYTES>(sorted, bpp, merged, n, i);
}
RANK_AVX2 int32_t twelfthBytesAvx2(unsigned char *const sorted[5], unsigned char *const merged[10], int32_t bpp,
                                   unsigned char *kth, unsigned char *lowest, int32_t n, int32_t i)
{
    return twelfthBytes<AVX2_BYTES>(sorted, merged, bpp, kth, lowest, n, i);
}

// Merges c into the sorted pair lo <= hi: the three sorted.
template <class OPS>
RANK_INLINE void mergeIntoPair(const typename OPS::V &lo, const typename OPS::V &hi, const typename OPS::V &c,
                               typename OPS::V &first, typename OPS::V &second, typename OPS::V &third)
{
    typename OPS::V t;
    OPS::high(third, hi, c);
    OPS::low(t, hi, c);
    OPS::low(first, lo, t);
    OPS::high(second, lo, t);
}

// The fourth smallest and the smallest of nine values given as three
// sorted columns (lo[k] <= mid[k] <= hi[k]).  Read the columns as the rows
// of a 3 x 3 table (the smallest values of the columns, their middles,
// their largest) and sort each of those rows in turn: its columns stay
// sorted, so with t[i][j] the table, t[0][0] lies at or below the eight
// others, and t[1][2], t[2][1] and t[2][2] each at or above five others.
// The fourth smallest is then the middle of the five t[0][1], t[0][2],
// t[1][0], t[1][1] and t[2][0], of which t[0][1] <= t[0][2], t[1][0] <=
// t[2][0], and t[0][1], t[1][0] <= t[1][1]: the smaller of t[0][1] and
// t[1][0] is their smallest, and the second of the other four is
// min(t[1][1], max(t[0][2], t[2][0]), max(max(t[0][1], t[1][0]),
// min(t[0][2], t[2][0]))).  Only min and max: the tests prove it on every
// input of zeros and ones, which proves it for every input.
template <class OPS>
RANK_INLINE void fourthOfColumns(const typename OPS::V lo[3], const typename OPS::V mid[3],
                                 const typename OPS::V hi[3], typename OPS::V &fourth, typename OPS::V &lowest)
{
    using V = typename OPS::V;
    V s, u, t, t01, t02, t10, t11, t20, a, b;
    // Along the smallest: the middle and the largest (and the smallest).
    OPS::low(s, lo[0], lo[1]);
    OPS::high(u, lo[0], lo[1]);
    OPS::high(t02, u, lo[2]);
    OPS::low(t, u, lo[2]);
    OPS::high(t01, s, t);
    OPS::low(lowest, s, lo[2]);
    // Along the middles: the smallest and the middle.
    OPS::low(s, mid[0], mid[1]);
    OPS::high(u, mid[0], mid[1]);
    OPS::low(t10, s, mid[2]);
    OPS::high(t, s, mid[2]);
    OPS::low(t11, u, t);
    // Along the largest: the smallest.
    OPS::low(t, hi[0], hi[1]);
    OPS::low(t20, t, hi[2]);
    OPS::high(a, t02, t20);
    OPS::low(b, t02, t20);
    OPS::high(t, t01, t10);
    OPS::high(b, t, b);
    OPS::low(a, t11, a);
    OPS::low(fourth, a, b);
}

// Bytes from .. of n of ROWS (1 or 2) output rows of the 3 x 3 median
// rule, from the ROWS + 2 rows at `top`: each column of three sorted in
// registers (the two middle rows of a pair once for both), then
// fourthOfColumns.  `lowest[r]`, unless null, gets each byte's smallest.
template <class OPS, int ROWS, class OUT = OPS>
RANK_INLINE int32_t fourthRows(const unsigned char *top, int32_t ext_row_bytes, int32_t bpp,
                               unsigned char *const fourth[2], unsigned char *const lowest[2], int32_t n,
                               int32_t from)
{
    using V = typename OPS::V;
    for (int32_t i = firstStep<OPS>(from, n); i >= 0; i = nextStep<OPS>(i, n)) {
        V lo[ROWS][3], mid[ROWS][3], hi[ROWS][3];
        // Unrolled, so that every value stays in a register.
#pragma GCC unroll 3
        for (int32_t k = 0; k < 3; ++k) {
            const unsigned char *p = top + i + ptrdiff_t(k) * bpp;
            V a, b, c, pl, ph;
            OPS::load(a, p);
            OPS::load(b, p + ext_row_bytes);
            OPS::load(c, p + 2 * ptrdiff_t(ext_row_bytes));
            OPS::low(pl, b, c);
            OPS::high(ph, b, c);
            mergeIntoPair<OPS>(pl, ph, a, lo[0][k], mid[0][k], hi[0][k]);
            if constexpr (ROWS == 2) {
                V d;
                OPS::load(d, p + 3 * ptrdiff_t(ext_row_bytes));
                mergeIntoPair<OPS>(pl, ph, d, lo[1][k], mid[1][k], hi[1][k]);
            }
        }
#pragma GCC unroll 2
        for (int32_t r = 0; r < ROWS; ++r) {
            V f, l;
            fourthOfColumns<OPS>(lo[r], mid[r], hi[r], f, l);
            OUT::store(fourth[r] + i, f);
            if (lowest[r] != nullptr)
                OPS::store(lowest[r] + i, l);
        }
    }
    return stepsDone<OPS>(from, n);
}

template <int ROWS>
RANK_AVX2 int32_t fourthRowsAvx2(const unsigned char *top, int32_t ext_row_bytes, int32_t bpp,
                                 unsigned char *const fourth[2], unsigned char *const lowest[2], int32_t n,
                                 int32_t i, bool stream)
{
    bool streamed = stream;
    for (int32_t r = 0; r < ROWS; ++r)
        streamed = streamed && streamable(fourth[r], n, i);
    if (streamed)
        return fourthRows<AVX2_BYTES, ROWS, AVX2_STREAMED>(top, ext_row_bytes, bpp, fourth, lowest, n, i);
    return fourthRows<AVX2_BYTES, ROWS>(top, ext_row_bytes, bpp, fourth, lowest, n, i);
}

// The ROW_ bits of rows of at least eight four-byte pixels, eight pixels a
// step (the last step ends at the last pixel).
RANK_AVX2 void alphaKindsAvx2(const unsigned char *first, int32_t row_bytes, int32_t rows, int32_t pixels,
                              uint8_t *kinds)
{
    const __m256i ones = _mm256_set1_epi8(char(-1));
    const __m256i zero = _mm256_setzero_si256();
    const int32_t last = (pixels - 8) * 4;
    for (int32_t r = 0; r < rows; ++r) {
        const unsigned char *row = first + ptrdiff_t(r) * row_bytes;
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + last));
        for (int32_t i = 0; i < last; i += 32)
            low = _mm256_min_epu8(low, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + i)));
        const uint32_t opaque = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, ones))) & 0x11111111u;
        const uint32_t holes = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) & 0x11111111u;
        kinds[r] = uint8_t((opaque != 0x11111111u ? ROW_TRANSLUCENT : 0) | (holes != 0 ? ROW_TRANSPARENT : 0));
    }
}

// The widths a call may use.
struct WIDTHS {
    bool avx2 = useAvx2();
    bool sse2 = useVectorPaths();
};

template <bool UP>
void extremeRows(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, int32_t rows, int32_t cols,
                 int32_t bpp, bool stream)
{
    const WIDTHS widths;
    const int32_t out_bytes = cols * bpp;
    for (int32_t y = 0; y < rows; y += 2) {
        const unsigned char *top = ext + ptrdiff_t(y) * ext_row_bytes;
        unsigned char *const o[2] = {out + ptrdiff_t(y) * out_bytes, out + ptrdiff_t(y + 1) * out_bytes};
        if (rows - y >= 2) {
            int32_t i = widths.avx2 ? extremeRowsAvx2<UP, 2>(top, ext_row_bytes, bpp, o, out_bytes, 0, stream) : 0;
            i = widths.sse2 ? extremeRowsBytes<SSE2_BYTES, UP, 2>(top, ext_row_bytes, bpp, o, out_bytes, i) : i;
            extremeRowsBytes<ONE_BYTE, UP, 2>(top, ext_row_bytes, bpp, o, out_bytes, i);
        } else {
            int32_t i = widths.avx2 ? extremeRowsAvx2<UP, 1>(top, ext_row_bytes, bpp, o, out_bytes, 0, stream) : 0;
            i = widths.sse2 ? extremeRowsBytes<SSE2_BYTES, UP, 1>(top, ext_row_bytes, bpp, o, out_bytes, i) : i;
            extremeRowsBytes<ONE_BYTE, UP, 1>(top, ext_row_bytes, bpp, o, out_bytes, i);
        }
    }
    // Streamed results reach memory in no set order: the tile is handed
    // on only after them.
    _mm_sfence();
}

// out[k] = the larger of a[k] and b[k] for k < n, at the widest width.
void largerRun(const WIDTHS &widths, const unsigned char *a, const unsigned char *b, unsigned char *out, int32_t n)
{
    int32_t i = widths.avx2 ? largerBytesAvx2(a, b, out, n, 0) : 0;
    i = widths.sse2 ? largerBytes<SSE2_BYTES>(a, b, out, n, i) : i;
    largerBytes<ONE_BYTE>(a, b, out, n, i);
}

// out[k] = a[k] ^ mask[k] for k < n.
void flippedRun(const WIDTHS &widths, const unsigned char *a, const unsigned char *mask, unsigned char *out, int32_t n)
{
    int32_t i = widths.avx2 ? flippedBytesAvx2(a, mask, out, n, 0) : 0;
    i = widths.sse2 ? flippedBytes<SSE2_BYTES>(a, mask, out, n, i) : i;
    flippedBytes<ONE_BYTE>(a, mask, out, n, i);
}

} // namespace

void alphaKindsOfRows(const unsigned char *first, int32_t row_bytes, int32_t rows, int32_t pixels, int32_t bpp,
                      uint8_t *kinds)
{
    if (bpp == 4 && pixels >= 8 && useAvx2()) {
        alphaKindsAvx2(first, row_bytes, rows, pixels, kinds);
        return;
    }
    for (int32_t r = 0; r < rows; ++r) {
        const unsigned char *row = first + ptrdiff_t(r) * row_bytes;
        uint8_t lowest = 255;
        for (int32_t x = 0; x < pixels; ++x)
            lowest = std::min(lowest, row[ptrdiff_t(x) * bpp]);
        kinds[r] = uint8_t((lowest < 255 ? ROW_TRANSLUCENT : 0) | (lowest == 0 ? ROW_TRANSPARENT : 0));
    }
}

void extremeOfWindow(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, int32_t rows, int32_t cols,
                     int32_t bpp, int32_t nw, int32_t nh, const bool *smallest, std::vector<unsigned char> &scratch)
{
    if (rows <= 0 || cols <= 0 || nw <= 0 || nh <= 0)
        return;
    const WIDTHS widths;
    const int32_t ext_rows = rows + nh - 1;
    const int32_t ext_bytes = (cols + nw - 1) * bpp;
    const int32_t out_bytes = cols * bpp;
    bool any_flip = false;
    for (int32_t c = 0; c < bpp; ++c)
        any_flip = any_flip || smallest[c];
    scratch.resize(2 * size_t(ext_bytes) + size_t(ext_rows) * size_t(out_bytes));
    unsigned char *mask = scratch.data();
    unsigned char *line = mask + ext_bytes;
    unsigned char *across = line + ext_bytes;
    for (int32_t i = 0; i < ext_bytes; ++i)
        mask[i] = smallest[i % bpp] ? 0xFF : 0;
    // The largest span of 2^k pixels within each window: two such spans,
    // at the window's start and at its end, cover it.
    int32_t span_w = 1, span_h = 1;
    while (2 * span_w <= nw)
        span_w *= 2;
    while (2 * span_h <= nh)
        span_h *= 2;
    for (int32_t r = 0; r < ext_rows; ++r) {
        const unsigned char *src = ext + ptrdiff_t(r) * ext_row_bytes;
        if (any_flip)
            flippedRun(widths, src, mask, line, ext_bytes);
        else
            std::copy(src, src + ext_bytes, line);
        // line[i] becomes the largest of the pixels i .. i + span - 1.
        int32_t valid = ext_bytes;
        for (int32_t span = 1; span < span_w; span *= 2) {
            valid -= span * bpp;
            largerRun(widths, line, line + ptrdiff_t(span) * bpp, line, valid);
        }
        largerRun(widths, line, line + ptrdiff_t(nw - span_w) * bpp, across + ptrdiff_t(r) * out_bytes, out_bytes);
    }
    int32_t valid_rows = ext_rows;
    for (int32_t span = 1; span < span_h; span *= 2) {
        valid_rows -= span;
        for (int32_t r = 0; r < valid_rows; ++r) {
            unsigned char *row = across + ptrdiff_t(r) * out_bytes;
            largerRun(widths, row, row + ptrdiff_t(span) * out_bytes, row, out_bytes);
        }
    }
    for (int32_t y = 0; y < rows; ++y) {
        unsigned char *o = out + ptrdiff_t(y) * out_bytes;
        largerRun(widths, across + ptrdiff_t(y) * out_bytes, across + ptrdiff_t(y + nh - span_h) * out_bytes, o,
                  out_bytes);
        if (any_flip)
            flippedRun(widths, o, mask, o, out_bytes);
    }
}

void extremeOfNine(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, int32_t rows, int32_t cols,
                   int32_t bpp, bool largest, bool stream)
{
    if (largest)
        extremeRows<true>(ext, ext_row_bytes, out, rows, cols, bpp, stream);
    else
        extremeRows<false>(ext, ext_row_bytes, out, rows, cols, bpp, stream);
}

void finishStreamedRows() { _mm_sfence(); }

void rankOfWindowRow(const unsigned char *top, int32_t ext_row_bytes, int32_t n, int32_t k, unsigned char *kth,
                     unsigned char *lowest, int32_t cols, int32_t bpp)
{
    if (n < 1 || n > RANK_NETWORK_MOST || k < 0 || k >= n * n)
        return;
    const WIDTHS widths;
    const auto &network = windowNetwork(n);
    const int32_t count = int32_t(network.size());
    const int32_t out_bytes = cols * bpp;
    int32_t i = widths.avx2 ? rankBytesAvx2(top, ext_row_bytes, n, bpp, network.data(), count, k, kth, lowest,
                                            out_bytes, 0)
                            : 0;
    if (widths.sse2) {
        __m128i v[RANK_NETWORK_MOST * RANK_NETWORK_MOST];
        i = rankBytes<SSE2_BYTES>(top, ext_row_bytes, n, bpp, network.data(), count, k, kth, lowest, out_bytes, i, v);
    }
    unsigned char v[RANK_NETWORK_MOST * RANK_NETWORK_MOST];
    rankBytes<ONE_BYTE>(top, ext_row_bytes, n, bpp, network.data(), count, k, kth, lowest, out_bytes, i, v);
}

void medianOf25Row(const unsigned char *top, int32_t ext_row_bytes, unsigned char *kth, unsigned char *lowest,
                   int32_t cols, int32_t bpp, unsigned char *scratch)
{
    const WIDTHS widths;
    const int32_t ext_bytes = (cols + 4) * bpp;
    const int32_t pair_bytes = (cols + 2) * bpp;
    const int32_t out_bytes = cols * bpp;
    unsigned char *sorted[5];
    unsigned char *merged[10];
    for (int32_t r = 0; r < 5; ++r)
        sorted[r] = scratch + ptrdiff_t(r) * ext_bytes;
    for (int32_t r = 0; r < 10; ++r)
        merged[r] = scratch + ptrdiff_t(5 + r) * ext_bytes;
    int32_t i = widths.avx2 ? sortFiveColumnsAvx2(top, ext_row_bytes, sorted, ext_bytes, 0) : 0;
    i = widths.sse2 ? sortFiveColumns<SSE2_BYTES>(top, ext_row_bytes, sorted, ext_bytes, i) : i;
    sortFiveColumns<ONE_BYTE>(top, ext_row_bytes, sorted, ext_bytes, i);
    i = widths.avx2 ? mergeColumnPairsAvx2(sorted, bpp, merged, pair_bytes, 0) : 0;
    i = widths.sse2 ? mergeColumnPairs<SSE2_BYTES>(sorted, bpp, merged, pair_bytes, i) : i;
    mergeColumnPairs<ONE_BYTE>(sorted, bpp, merged, pair_bytes, i);
    i = widths.avx2 ? twelfthBytesAvx2(sorted, merged, bpp, kth, lowest, out_bytes, 0) : 0;
    i = widths.sse2 ? twelfthBytes<SSE2_BYTES>(sorted, merged, bpp, kth, lowest, out_bytes, i) : i;
    twelfthBytes<ONE_BYTE>(sorted, merged, bpp, kth, lowest, out_bytes, i);
}

void fourthOfNineRows(const unsigned char *top, int32_t ext_row_bytes, unsigned char *fourth, unsigned char *lowest,
                      int32_t rows, int32_t cols, int32_t bpp, bool stream)
{
    const WIDTHS widths;
    const int32_t out_bytes = cols * bpp;
    for (int32_t y = 0; y < rows; y += 2) {
        const unsigned char *t = top + ptrdiff_t(y) * ext_row_bytes;
        unsigned char *const f[2] = {fourth + ptrdiff_t(y) * out_bytes, fourth + ptrdiff_t(y + 1) * out_bytes};
        unsigned char *const l[2] = {lowest != nullptr ? lowest + ptrdiff_t(y) * out_bytes : nullptr,
                                     lowest != nullptr ? lowest + ptrdiff_t(y + 1) * out_bytes : nullptr};
        if (rows - y >= 2) {
            int32_t i = widths.avx2 ? fourthRowsAvx2<2>(t, ext_row_bytes, bpp, f, l, out_bytes, 0, stream) : 0;
            i = widths.sse2 ? fourthRows<SSE2_BYTES, 2>(t, ext_row_bytes, bpp, f, l, out_bytes, i) : i;
            fourthRows<ONE_BYTE, 2>(t, ext_row_bytes, bpp, f, l, out_bytes, i);
        } else {
            int32_t i = widths.avx2 ? fourthRowsAvx2<1>(t, ext_row_bytes, bpp, f, l, out_bytes, 0, stream) : 0;
            i = widths.sse2 ? fourthRows<SSE2_BYTES, 1>(t, ext_row_bytes, bpp, f, l, out_bytes, i) : i;
            fourthRows<ONE_BYTE, 1>(t, ext_row_bytes, bpp, f, l, out_bytes, i);
        }
    }
}
