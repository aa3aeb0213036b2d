// A soft edge is a property of the mask, not of the box it is read over:
// reading it over pieces of a box gives the same bytes as reading the whole
// box at once (the region layer reads it tile by tile).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/otype.h"
#include "masks/tests/pix_map_fixtures.h"

namespace {

class MaskSoftEdgePieces : public MaskTest {};

std::vector<uint8_t> softOver(PIX_MAP &map, const BBOX &box, int32_t width)
{
    std::vector<uint8_t> out(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1), 0xEE);
    map.loadInteriorWithSoftEdge(OTYPE_MASK, reinterpret_cast<char *>(out.data()), box, width, FALSE, 1);
    return out;
}

} // namespace

TEST_F(MaskSoftEdgePieces, PiecesEqualTheWhole)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 12; ++trial) {
        const PIXELS pixels = randomMask(rng, 2, 3, 24, 20);
        if (pixels.empty())
            continue;
        auto map = mapOf(pixels);
        const int32_t width = 1 + trial % 6;
        const BBOX whole(-4, -4, 31, 27);
        const std::vector<uint8_t> all = softOver(*map, whole, width);
        const int32_t stride = whole.right - whole.left + 1;
        // Pieces of 7 x 5 pixels, so that cuts fall inside the edge.
        for (int32_t top = whole.top; top <= whole.bottom; top += 5)
            for (int32_t left = whole.left; left <= whole.right; left += 7) {
                const BBOX piece(top, left, std::min(left + 6, whole.right), std::min(top + 4, whole.bottom));
                const std::vector<uint8_t> part = softOver(*map, piece, width);
                const int32_t w = piece.right - piece.left + 1;
                for (int32_t y = piece.top; y <= piece.bottom; ++y)
                    for (int32_t x = piece.left; x <= piece.right; ++x)
                        ASSERT_EQ(part[size_t((y - piece.top) * w + (x - piece.left))],
                                  all[size_t((y - whole.top) * stride + (x - whole.left))])
                            << "trial " << trial << " width " << width << " at " << x << ", " << y;
            }
    }
}
