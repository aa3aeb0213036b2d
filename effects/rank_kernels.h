// The byte kernels of the rank filters: the extreme (largest or smallest)
// and the fourth smallest of the nine bytes around each byte of a 3 x 3
// neighbourhood, and the extreme of any rectangular window, every byte on
// its own (a pixel's bytes are `bpp` apart).  Each runs 32 bytes at a time where the processor has AVX2, 16
// with SSE2, one byte at a time without vector paths (kernels/
// vector_paths.h); min and max are exact, so every path gives the same
// bytes.
//
// `ext` holds rows + 2 rows of cols + 2 pixels, `ext_row_bytes` apart.
#pragma once

#include <cstdint>
#include <vector>

// out (rows x cols pixels, dense) gets the largest (`largest`) or the
// smallest of each byte's nine, two rows at a time straight from the
// rows; with `stream` its rows may be written past the caches (for an
// output not read again soon).
void extremeOfNine(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, int32_t rows, int32_t cols,
                   int32_t bpp, bool largest, bool stream);

// `rows` output rows (dense, cols pixels each) from the rows + 2 rows at
// `top`: `fourth` gets the fourth smallest of each byte's nine, `lowest`
// (unless null; rows x cols pixels) the smallest.  Two rows at a time,
// straight from the rows, no scratch.  With `stream`, `fourth` may be
// written past the caches: finishStreamedRows() after the last row,
// before anything else reads them.
void fourthOfNineRows(const unsigned char *top, int32_t ext_row_bytes, unsigned char *fourth, unsigned char *lowest,
                      int32_t rows, int32_t cols, int32_t bpp, bool stream);

// out (rows x cols pixels, dense) gets each byte's largest over the window
// of nw x nh pixels whose top left corner is that pixel in `ext` (rows +
// nh - 1 rows of cols + nw - 1 pixels), or its smallest where
// `smallest[c]` is set for the pixel's byte c.  Extremes of 1, 2, 4, ...
// pixels are built by doubling, along the rows and then down the columns,
// so the cost grows with the logarithm of the window; a smallest is the
// complement of the largest of the complements.
void extremeOfWindow(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, int32_t rows, int32_t cols,
                     int32_t bpp, int32_t nw, int32_t nh, const bool *smallest, std::vector<unsigned char> &scratch);

// What a row of pixels holds, by alpha: ROW_TRANSLUCENT when some alpha
// is below 255, ROW_TRANSPARENT (with ROW_TRANSLUCENT) when some is 0.
constexpr uint8_t ROW_TRANSLUCENT = 1;
constexpr uint8_t ROW_TRANSPARENT = 2;

// kinds[r] gets the ROW_ bits of row r of `rows` rows (`row_bytes` apart)
// of `pixels` pixels of `bpp` bytes each, alpha first.
void alphaKindsOfRows(const unsigned char *first, int32_t row_bytes, int32_t rows, int32_t pixels, int32_t bpp,
                      uint8_t *kinds);

// Orders the rows written past the caches before every later write.
void finishStreamedRows();

// The widest square window `rankOfWindowRow` takes.
constexpr int32_t RANK_NETWORK_MOST = 7;

// One output row of an n x n window (n at most RANK_NETWORK_MOST) from the
// n rows at `top` (cols + n - 1 pixels each): `kth` gets each byte's k-th
// smallest (from 0) of the window's n^2, `lowest` the smallest.  The
// values of a window go through a sorting network (Batcher's odd-even
// merge), so every width gives the same bytes.
void rankOfWindowRow(const unsigned char *top, int32_t ext_row_bytes, int32_t n, int32_t k, unsigned char *kth,
                     unsigned char *lowest, int32_t cols, int32_t bpp);

// One output row of the 5 x 5 median rule from the five rows at `top`
// (cols + 4 pixels each): `kth` gets each byte's twelfth smallest of its
// window's 25 (the same byte as rankOfWindowRow with n 5, k 11), `lowest`
// the smallest.  `scratch` holds 15 x (cols + 4) x bpp bytes.
void medianOf25Row(const unsigned char *top, int32_t ext_row_bytes, unsigned char *kth, unsigned char *lowest,
                   int32_t cols, int32_t bpp, unsigned char *scratch);
