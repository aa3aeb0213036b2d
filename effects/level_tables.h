// LEVEL_TABLES: four tables of 256 levels, one per colour channel, and the
// mapping of alpha-first premultiplied pixels through them that the tone
// effects (end points, tone cast, contrast map) share.
//
// A pixel of alpha 0 is left as it is.  Otherwise colour channel k (1 up
// to the pixel type's last channel, at most 4) takes table k - 1 at the
// channel's straight level c x 255 / a, re-scaled by the alpha:
// a x T / 255 (integer divisions).  A colour above its alpha (a damaged
// pixel) looks up the last entry, so no index leaves the table and no
// result exceeds its alpha.  The alpha is not changed.
#pragma once

#include <cstdint>

#include "kernels/otype.h"

class PIX_VEC;

struct LEVEL_TABLES {
    uint8_t level[4][256] = {};

    // Every table the identity.
    void setIdentity();
    // One colour value of alpha a through table `channel` (0 to 3).
    uint8_t map(int32_t channel, int32_t c, int32_t a) const;
    // `count` packed pixels of the type from `source` into `pixels` (the
    // same run allowed); pixels of alpha 0 are copied.
    void mapRun(unsigned char *pixels, const unsigned char *source, uint32_t count, Otype type) const;
    // A rectangle of the block road: `rows` rows of `cols` pixels, the
    // source advancing by `src_row_bytes`, the destination dense.
    void mapRows(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, uint32_t cols, uint32_t rows,
                 Otype type) const;
};

// A level from a stored fraction-times-255 value: truncated towards zero,
// NaN as 0, held to a range no table arithmetic overflows in.
int32_t truncatedLevel(float value);
