// The keyframe editor's arithmetic without windows: the total of frames
// an animation makes, its length at a frame rate, each keyframe's share of
// the total, and the in-between numbers a new length gives.
#pragma once

#include <cstdint>
#include <vector>

// The most in-between frames a keyframe takes (the fields' maximum).
constexpr int32_t KEYFRAME_MAX_INBETWEEN = 32767;

namespace keyframe_numbers {

// The keyframes plus the in-between frames of every keyframe but the last.
int64_t totalFrames(const std::vector<int32_t> &numbers);
// A length in seconds rounded to one decimal (half up), as the length
// field shows it.
float roundedLength(double seconds);
// A length written with one decimal as printf writes it ("%.1f") and read
// back.
float printedLength(double seconds);
// Each keyframe's share of the total: (number + 1) / total; none for a
// total of 0.
std::vector<float> sharesOf(const std::vector<int32_t> &numbers, double total);

enum class RESCALE { DONE, TOO_FEW_FRAMES, TOO_MANY_FRAMES };
// The in-between numbers for `wanted` frames: trunc(wanted x share + 0.51
// - 1) each, computed in floating point and checked against the fields'
// maximum before any conversion.  Fewer than one wanted frame, or a
// share that is not a finite positive number, is refused.
RESCALE rescale(float wanted, const std::vector<float> &shares, std::vector<int32_t> *numbers);

} // namespace keyframe_numbers
