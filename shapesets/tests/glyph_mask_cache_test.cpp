// The glyph mask cache's own rules: a key finds only its own mask, and the
// byte bound empties the cache rather than growing past it.
#include <gtest/gtest.h>

#include <vector>

#include "shapesets/glyph_mask_cache.h"

namespace {

GLYPH_MASK_CACHE::KEY keyWith(uint32_t point, int32_t smooth)
{
    GLYPH_MASK_CACHE::KEY key;
    key.points = {point, point + 1};
    key.loopSizes = {1};
    key.fields[6] = smooth;
    key.hash = 42; // equal hashes: the full key must tell them apart
    return key;
}

TEST(GlyphMaskCache, KeysFindOnlyTheirOwnMask)
{
    GLYPH_MASK_CACHE cache;
    cache.store(keyWith(5, 0), std::vector<char>(4, 1));
    cache.store(keyWith(5, 1), std::vector<char>(4, 2));
    std::vector<char> out;
    ASSERT_TRUE(cache.find(keyWith(5, 0), out));
    EXPECT_EQ(out, std::vector<char>(4, 1));
    ASSERT_TRUE(cache.find(keyWith(5, 1), out));
    EXPECT_EQ(out, std::vector<char>(4, 2));
    EXPECT_FALSE(cache.find(keyWith(6, 0), out));
    EXPECT_EQ(cache.viewEntryCount(), 2u);
}

TEST(GlyphMaskCache, TheByteBoundEmptiesTheCacheInsteadOfGrowing)
{
    const size_t mask = 1000;
    GLYPH_MASK_CACHE cache(3 * (mask + 200));
    for (uint32_t i = 0; i < 10; ++i) {
        cache.store(keyWith(i, 0), std::vector<char>(mask, char(i)));
        EXPECT_LE(cache.viewBytes(), 3 * (mask + 200)) << i;
        std::vector<char> out;
        EXPECT_TRUE(cache.find(keyWith(i, 0), out)) << "the newest mask is kept " << i;
    }
    cache.store(keyWith(99, 0), std::vector<char>(10 * mask, 1));
    std::vector<char> out;
    EXPECT_FALSE(cache.find(keyWith(99, 0), out)) << "a mask above the bound is not kept";
    EXPECT_TRUE(cache.find(keyWith(9, 0), out)) << "nor does it empty the cache";
}

} // namespace
