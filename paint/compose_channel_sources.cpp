/*
 * Builds a run of 4-byte pixels whose hue, saturation and brightness are each chosen from a base
 * run, an optional second run or one colour. The choices are packed into a flag byte; bytes that
 * need no mixing are answered by copying or filling, and the rest go through mergeComponents pixel
 * by pixel. The second run doubles as the merge's work buffer, so the caller gets it back changed.
 */
#include "paint/compose_channel_sources.h"

#include <cstring>

#include "foundation/error_slots.h"
#include "kernels/hsb.h"
#include "pixels/color.h"

namespace {

uint8_t colorChannel(float v)
{
    // Truncates: 0.5 gives 127.5 and so 127. The negated test also sends NaN to 0, and the upper
    // clamp keeps the cast within a byte.
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

// The merge of the colour behaviour: each HSB component of the work pixel
// from the second run (bits 0 to 2, the work pixel itself when a second run
// is given), the colour (bits 3 to 5) or the base; alpha 255.  Without a
// second run the low bits repeat the colour bits and the colour wins.
void mergeComponents(uint8_t *work, const uint8_t *base, const uint8_t *colour, bool no_second, uint8_t flags)
{
    uint8_t from_base[4] = {255, 0, 0, 0};
    uint8_t from_second[4] = {255, 0, 0, 0};
    uint8_t from_colour[4] = {255, 0, 0, 0};
    rgbToHsb(base, from_base);
    rgbToHsb(work, from_second);
    rgbToHsb(colour, from_colour);
    uint8_t merged[4] = {255, 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        // With a second run, flags 17 has bits 0 and 4 set: hue comes from the second run,
        // saturation from the colour (8 << 1 is 16), brightness from the base. If both bits of a
        // component are set, the second run wins.
        const bool take_second = !no_second && (flags & (1u << k)) != 0;
        const bool take_colour = (flags & (8u << k)) != 0;
        merged[1 + k] = take_second ? from_second[1 + k] : take_colour ? from_colour[1 + k] : from_base[1 + k];
    }
    hsbToRgb(merged, work);
    work[0] = 255;
}

}  // namespace

uint8_t componentFlags(Boolean has_second, Boolean second1, Boolean second2, Boolean second3, Boolean color1,
                       Boolean color2, Boolean color3)
{
    const uint8_t colour_bits = uint8_t((color1 ? 1 : 0) | (color2 ? 2 : 0) | (color3 ? 4 : 0));
    const uint8_t low = has_second ? uint8_t((second1 ? 1 : 0) | (second2 ? 2 : 0) | (second3 ? 4 : 0)) : colour_bits;
    return uint8_t(low | (colour_bits << 3));
}

void composeChannelSources(const uint8_t *base, uint8_t *second, Boolean second1, Boolean second2, Boolean second3,
                           COLOR *color, Boolean color1, Boolean color2, Boolean color3, uint8_t *result, void *,
                           int32_t, int32_t count, int32_t)
{
    CALL_GUARD guard;
    NESTED_LEVEL own_level;
    if (color == nullptr || base == nullptr || result == nullptr || count <= 0) return;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    color->viewRGB(&r, &g, &b);
    if (errorPending()) return;
    const uint8_t colour[4] = {255, colorChannel(r), colorChannel(g), colorChannel(b)};
    const bool has_second = second != nullptr;
    if (has_second)
        for (int32_t i = 0; i < count; ++i) second[size_t(i) * 4] = 255;
    const uint8_t flags = componentFlags(has_second, second1, second2, second3, color1, color2, color3);
    const size_t bytes = size_t(count) * 4;
    if (flags == 0) {
        std::memcpy(result, base, bytes);
        return;
    }
    if (flags == 7 && has_second) {
        std::memcpy(result, second, bytes);
        return;
    }
    if (flags == 56 || flags == 63) {
        for (int32_t i = 0; i < count; ++i) std::memcpy(result + size_t(i) * 4, colour, 4);
        return;
    }
    uint8_t scratch[4] = {255, 255, 255, 255};
    for (int32_t i = 0; i < count; ++i) {
        // Without a second run one scratch pixel is reused, since mergeComponents then ignores
        // what it held.
        uint8_t *work = has_second ? second + size_t(i) * 4 : scratch;
        mergeComponents(work, base + size_t(i) * 4, colour, !has_second, flags);
        uint8_t *out = result + size_t(i) * 4;
        // The merge leaves alpha 255, so keep is 0, the rounded term is 127 / 255 = 0, and the
        // result becomes the merged pixel whatever it held.
        const uint32_t keep = 255u - work[0];
        for (int k = 0; k < 4; ++k) out[k] = uint8_t((out[k] * keep + 127u) / 255u + work[k]);
    }
}
