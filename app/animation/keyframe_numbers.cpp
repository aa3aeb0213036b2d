/*
 * Arithmetic that goes both ways between in-between numbers and frame totals: shares taken from
 * one total, multiplied by another, give the numbers for the new length. With the total unchanged,
 * rescale gives back the numbers sharesOf was given.
 */
#include "app/animation/keyframe_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace keyframe_numbers {

int64_t totalFrames(const std::vector<int32_t> &numbers)
{
    int64_t total = int64_t(numbers.size());
    // Writing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping around;
    // 10, 10, 10 gives 3 + 20 = 23.
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        total += numbers[i];
    return total;
}

float roundedLength(double seconds)
{
    if (!std::isfinite(seconds))
        return 0.0f;
    return float(std::floor(seconds * 10.0 + 0.5) / 10.0);
}

float printedLength(double seconds)
{
    if (!std::isfinite(seconds))
        return 0.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return std::strtof(text, nullptr);
}

std::vector<float> sharesOf(const std::vector<int32_t> &numbers, double total)
{
    std::vector<float> shares;
    // The negated test turns away NaN as well as zero and negative totals.
    if (!(total > 0.0))
        return shares;
    for (int32_t number : numbers)
        shares.push_back(float((double(number) + 1.0) / total));
    return shares;
}

RESCALE rescale(float wanted, const std::vector<float> &shares, std::vector<int32_t> *numbers)
{
    if (!(wanted >= 1.0f))
        return RESCALE::TOO_FEW_FRAMES;
    // Collected apart, so a refusal leaves the caller's numbers as they were.
    std::vector<int32_t> result;
    for (float share : shares) {
        if (!std::isfinite(share) || share < 0.0f)
            return RESCALE::TOO_FEW_FRAMES;
        // A share of 11/23 at 46 wanted frames is 22, then 21.51, cut to 21.
        const double number = std::trunc(double(wanted) * double(share) + 0.51 - 1.0);
        if (number > double(KEYFRAME_MAX_INBETWEEN))
            return RESCALE::TOO_MANY_FRAMES;
        result.push_back(number < 0.0 ? 0 : int32_t(number));
    }
    *numbers = result;
    return RESCALE::DONE;
}

} // namespace keyframe_numbers
