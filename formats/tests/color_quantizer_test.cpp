// The colour quantiser: how many boxes a build makes, black's own entry,
// the transparent entry, the uniform palette, the cache, refused counts,
// and how near the palette comes to pictures of many colours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/color_quantizer.h"
#include "foundation/error_slots.h"

namespace {

using PIXELS = std::vector<uint8_t>;

PIXELS pixelsOf(const std::vector<std::vector<uint8_t>> &colors)
{
    PIXELS p;
    for (const auto &c : colors) p.insert(p.end(), {255, c[0], c[1], c[2]});
    return p;
}

// Counting and a mode-3 build the way the GIF writer does it.
void buildOver(COLOR_QUANTIZER &q, const PIXELS &p, int32_t count, const uint8_t *transparent = nullptr)
{
    q.reset();
    q.color_count = count;
    q.addPixels(p.data(), 4, p.size() / 4);
    q.build(nullptr, count, 3, transparent);
}

class Quantizer : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        resetErrorState();
    }
};

// Two colours and 256 asked for: 256 leaves, the extra ones degenerate; the
// colours and black each map to an entry of their own colour.
TEST_F(Quantizer, TwoColoursStillBuildEveryLeaf)
{
    COLOR_QUANTIZER q(FALSE);
    buildOver(q, pixelsOf({{248, 120, 16}, {16, 200, 248}}), 256);
    EXPECT_EQ(q.color_count, 256);
    const struct { uint8_t r, g, b; } colors[] = {{248, 120, 16}, {16, 200, 248}, {0, 0, 0}};
    std::vector<int> seen;
    for (auto c : colors) {
        const uint8_t i = q.indexOf(c.r, c.g, c.b, FALSE);
        EXPECT_EQ(q.palette[i][1], c.r);
        EXPECT_EQ(q.palette[i][2], c.g);
        EXPECT_EQ(q.palette[i][3], c.b);
        seen.push_back(i);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0], seen[2]);
    EXPECT_NE(seen[1], seen[2]);
}

// The transparent entry: the last one when no colour is given or the colour
// is not in the palette; the existing entry when it is, nothing overwritten.
TEST_F(Quantizer, TransparentEntryIsSettled)
{
    const PIXELS p = pixelsOf({{248, 120, 16}, {16, 200, 248}, {0, 0, 0}});
    struct CASE {
        const char *name;
        const uint8_t *color;
        bool inPalette;
    };
    const uint8_t present[3] = {16, 200, 248}, absent[3] = {100, 100, 100};
    for (const CASE &c : {CASE{"none", nullptr, false}, CASE{"present", present, true}, CASE{"absent", absent, false}}) {
        SCOPED_TRACE(c.name);
        COLOR_QUANTIZER q(TRUE);
        buildOver(q, p, 4, c.color);
        uint8_t before[4];
        std::memcpy(before, q.palette[q.transparent_index], 4);
        if (c.inPalette) {
            EXPECT_EQ(std::memcmp(q.palette[q.transparent_index] + 1, present, 3), 0);
            EXPECT_EQ(q.indexOf(16, 200, 248, TRUE), q.transparent_index);
        } else {
            EXPECT_EQ(q.transparent_index, q.color_count - 1);
            const uint8_t want[3] = {0, 0, 0};
            EXPECT_EQ(std::memcmp(q.palette[q.transparent_index] + 1, c.color != nullptr ? c.color : want, 3), 0);
        }
        // Black pixels were not counted: they have no box of their own.
        EXPECT_EQ(q.indexOf(248, 120, 16, FALSE), q.indexOf(248, 120, 16, TRUE));
    }
}

// All 216 cube colours, white included, each exact in the palette.
TEST_F(Quantizer, UniformPaletteHoldsTheWholeCube)
{
    COLOR_QUANTIZER q(FALSE);
    q.makeUniformPalette();
    EXPECT_EQ(q.color_count, 216);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                const uint8_t i = q.indexOf(uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b), FALSE);
                ASSERT_EQ(q.palette[i][1], 51 * r);
                ASSERT_EQ(q.palette[i][2], 51 * g);
                ASSERT_EQ(q.palette[i][3], 51 * b);
            }
    const uint8_t white = q.indexOf(255, 255, 255, FALSE);
    EXPECT_EQ(q.palette[white][1], 255);
    // A colour between cube steps goes to a neighbour.
    const uint8_t near = q.indexOf(60, 250, 5, FALSE);
    EXPECT_EQ(q.palette[near][1], 51);
    EXPECT_EQ(q.palette[near][2], 255);
    EXPECT_EQ(q.palette[near][3], 0);
}

// Counts outside 1 to 256 are refused; a build before counting is refused.
TEST_F(Quantizer, ImpossibleBuildsAreRefused)
{
    for (int32_t count : {0, -3, 257, 1000}) {
        COLOR_QUANTIZER q(FALSE);
        q.reset();
        q.build(nullptr, count, 3, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_QUANTIZER_COUNT) << count;
        resetErrorState();
    }
    COLOR_QUANTIZER q(FALSE);
    q.build(nullptr, 8, 3, nullptr);
    EXPECT_TRUE(errorPending());
    resetErrorState();
}

// Every colour of a smooth picture lands on an entry near it, the same one
// each time it is asked (cached or, for index 255, searched again), and a
// build with the picture's mean colours stays near too.
TEST_F(Quantizer, ManyColoursMapNearAndStably)
{
    PIXELS p;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) p.insert(p.end(), {255, uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)});
    COLOR_QUANTIZER q(FALSE);
    buildOver(q, p, 256);
    auto error = [&](COLOR_QUANTIZER &with) {
        double sum = 0;
        for (size_t i = 0; i < p.size(); i += 4) {
            const uint8_t k = with.indexOf(p[i + 1], p[i + 2], p[i + 3], FALSE);
            for (int c = 1; c < 4; ++c) sum += (int(p[i + size_t(c)]) - with.palette[k][c]) * (int(p[i + size_t(c)]) - with.palette[k][c]);
            EXPECT_EQ(with.indexOf(p[i + 1], p[i + 2], p[i + 3], FALSE), k);
        }
        return sum / double(p.size() / 4);
    };
    const double boxes = error(q);
    EXPECT_LT(boxes, 3 * 16 * 16);
    COLOR_QUANTIZER mean(FALSE);
    mean.reset();
    mean.color_count = 256;
    mean.addPixels(p.data(), 4, p.size() / 4);
    QUANTIZER_RECT image{p.data(), 64, 64, 64 * 4, FALSE};
    mean.build(&image, 256, 3, nullptr);
    EXPECT_LT(error(mean), 3 * 16 * 16);
}

}  // namespace
