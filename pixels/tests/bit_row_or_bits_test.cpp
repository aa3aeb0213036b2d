#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/error_slots.h"
#include "pixels/bit_row.h"

namespace {

class BitRowOrBits : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// A view over words of the test's own, so that the words past the row's
// end can be checked as untouched.
struct OR_BITS_VIEW {
    std::vector<uint32_t> words;
    BIT_ROW row{BIT_ROW::newArgs()};
    OR_BITS_VIEW(int32_t count, int32_t spare) : words(size_t(count + spare), 0) { row.aim(words.data(), count); }
};

// Runs that start and end anywhere in a word, cross word edges with every
// shift between source and destination, and end at the source's last bit:
// the result must be that of setting each bit the source holds, and no word
// of either row beyond the run may change.
TEST_F(BitRowOrBits, EveryShiftGivesTheBitByBitResult)
{
    const char *given = std::getenv("LW_SEED");
    const uint32_t seed = given != nullptr ? uint32_t(std::strtoul(given, nullptr, 10)) : 20261215u;
    uint32_t state = seed;
    auto next = [&](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    constexpr int32_t WORDS = 6, SPARE = 2;
    constexpr uint32_t GUARD = 0xA5A5A5A5u;
    for (int trial = 0; trial < 4000; ++trial) {
        OR_BITS_VIEW from(WORDS, SPARE), to(WORDS, SPARE), expected(WORDS, SPARE);
        for (int32_t w = 0; w < WORDS; ++w) {
            const uint32_t a = next(1u << 16), b = next(1u << 16);
            from.words[size_t(w)] = (a << 16) | b;
            to.words[size_t(w)] = next(3) == 0 ? ((b << 16) | a) : 0u;
        }
        from.words[WORDS] = from.words[WORDS + 1] = GUARD;
        to.words[WORDS] = to.words[WORDS + 1] = GUARD;
        expected.words = to.words;
        // Some runs end on the source's last bit, where no word follows.
        const int32_t s = int32_t(next(WORDS * 32));
        const int32_t d = int32_t(next(WORDS * 32));
        const int32_t room = std::min(WORDS * 32 - s, WORDS * 32 - d);
        const int32_t count = next(4) == 0 ? room : int32_t(next(uint32_t(room) + 1));
        for (int32_t k = 0; k < count; ++k)
            if (from.row.testBit(s + k))
                expected.row.setBit(d + k);
        to.row.orBits(&from.row, s, d, count);
        ASSERT_EQ(to.words, expected.words) << "seed " << seed << " trial " << trial << " s " << s << " d " << d
                                            << " count " << count;
        ASSERT_EQ(from.words[WORDS], GUARD);
    }
}

TEST_F(BitRowOrBits, ARowWithoutWordsAddsNothing)
{
    OR_BITS_VIEW to(2, 0);
    to.words[0] = 0x12345678u;
    BIT_ROW empty{BIT_ROW::newArgs()};
    to.row.orBits(&empty, 0, 0, 64);
    EXPECT_EQ(to.words[0], 0x12345678u);
    EXPECT_EQ(to.words[1], 0u);
}

} // namespace
