// The keyframe arithmetic as tables: totals, lengths, shares and the
// in-between numbers a length gives, with the refusals.
#include "app/animation/keyframe_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace keyframe_numbers {
namespace {

TEST(KeyframeNumbers, TotalsLengthsAndShares)
{
    struct TOTAL {
        std::vector<int32_t> numbers;
        int64_t total;
    };
    const TOTAL totals[] = {{{}, 0}, {{7}, 1}, {{10, 10, 10}, 23}, {{32767, 32767, 32767, 0}, 98305}};
    for (const TOTAL &t : totals)
        EXPECT_EQ(totalFrames(t.numbers), t.total) << t.numbers.size();

    struct LENGTH {
        double seconds;
        float rounded;
    };
    const LENGTH lengths[] = {{23.0 / 15.0, 1.5f}, {0.25, 0.3f}, {7.0 / 30.0, 0.2f}, {359.96, 360.0f},
                              {std::numeric_limits<double>::infinity(), 0.0f}};
    for (const LENGTH &l : lengths)
        EXPECT_FLOAT_EQ(roundedLength(l.seconds), l.rounded) << l.seconds;
    EXPECT_FLOAT_EQ(printedLength(23.0 / 15.0), 1.5f);

    EXPECT_TRUE(sharesOf({10, 10}, 0.0).empty());
    const std::vector<float> shares = sharesOf({10, 10, 10}, 23.0);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_FLOAT_EQ(shares[2], 11.0f / 23.0f);
}

TEST(KeyframeNumbers, ALengthGivesNumbersWithinTheFieldsOrIsRefused)
{
    const float third = 11.0f / 23.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct CASE {
        float wanted;
        std::vector<float> shares;
        RESCALE outcome;
        std::vector<int32_t> numbers;
    };
    const CASE cases[] = {
        {30.0f, {third, third, third}, RESCALE::DONE, {13, 13, 13}},
        {1.0f, {0.1f}, RESCALE::DONE, {0}},
        {0.5f, {third}, RESCALE::TOO_FEW_FRAMES, {}},
        {0.0f, {third}, RESCALE::TOO_FEW_FRAMES, {}},
        {nan, {third}, RESCALE::TOO_FEW_FRAMES, {}},
        {30.0f, {inf}, RESCALE::TOO_FEW_FRAMES, {}},
        {30.0f, {nan}, RESCALE::TOO_FEW_FRAMES, {}},
        // 32768 frames is one more than a field holds.
        {2979.0f, {11.0f}, RESCALE::TOO_MANY_FRAMES, {}},
        {2978.0f, {11.0f}, RESCALE::DONE, {32757}},
        {1e30f, {0.5f}, RESCALE::TOO_MANY_FRAMES, {}},
    };
    for (const CASE &c : cases) {
        std::vector<int32_t> numbers{-7};
        EXPECT_EQ(rescale(c.wanted, c.shares, &numbers), c.outcome) << c.wanted;
        if (c.outcome == RESCALE::DONE)
            EXPECT_EQ(numbers, c.numbers) << c.wanted;
        else
            EXPECT_EQ(numbers, std::vector<int32_t>{-7}) << c.wanted;
    }
}

} // namespace

}  // namespace keyframe_numbers
