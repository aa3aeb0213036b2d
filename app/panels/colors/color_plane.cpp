/*
 * Computes the pixels and marker position of the colour controls as plain arithmetic on
 * caller-owned buffers. The plane and the ramp both start from the edited colour as three 0..255
 * values, overwrite the channels that vary and turn each triple into a pixel. The marker works the
 * other way, from the panel's own value ranges to a place in the field.
 */
#include "app/panels/colors/color_plane.h"

#include "kernels/hsb.h"

#include <algorithm>

namespace {

uint32_t pixelOf(int32_t red, int32_t green, int32_t blue)
{
    return 0xFF000000u | (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
}

// The channels the plane runs across and down for a locked channel.
void freeChannels(int lockedChannel, int *across, int *down)
{
    *across = lockedChannel == 0 ? 1 : 0;
    *down = lockedChannel == 2 ? 1 : 2;
}

// Cuts rather than rounds, so 0.5 gives 127. The negated test also catches NaN, which would be
// undefined in the integer conversion.
int32_t byteOf(float fraction)
{
    const float scaled = fraction * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : int32_t(scaled);
}

// The three starting values of a model on the 0..255 scale.
void startValues(int model, const color_plane::PLANE_COLOR &color, int32_t values[3])
{
    if (model == color_plane::HSB) {
        // Hue 180 becomes 127.86 and is cut to 127.
        values[0] = std::clamp(int32_t(float(color.hue) * color_plane::HUE_TO_BYTE), int32_t(0), int32_t(255));
        values[1] = byteOf(color.saturation);
        values[2] = byteOf(color.brightness);
    } else {
        values[0] = byteOf(color.red);
        values[1] = byteOf(color.green);
        values[2] = byteOf(color.blue);
    }
}

uint32_t hsbPixel(const int32_t values[3])
{
    // The conversion takes four-byte pixels whose colour starts at byte 1; byte 0 is just padding
    // here.
    const uint8_t hsb[4] = {0, uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2])};
    uint8_t rgb[4] = {};
    hsbToRgb(hsb, rgb);
    return pixelOf(rgb[1], rgb[2], rgb[3]);
}

} // namespace

namespace color_plane {

void buildPlane(int model, int lockedChannel, const PLANE_COLOR &color, uint32_t *pixels)
{
    // This is 255/256: column 1 gives level 0 and column 255 gives 254.
    constexpr float STEP = 0.99609375f;
    if (model == GRAY) {
        for (int x = 0; x < SIDE; ++x) {
            const int32_t level = int32_t(float(x) * STEP);
            pixels[x] = pixelOf(level, level, level);
        }
        // Grey has one channel, so the first row is repeated down the field.
        for (int y = 1; y < SIDE; ++y)
            std::copy(pixels, pixels + SIDE, pixels + y * SIDE);
        return;
    }
    if (model != HSB && model != RGB)
        return;
    int across = 0, down = 0;
    // With channel 1 locked, channel 0 runs across and channel 2 down; the locked entry of values
    // keeps its starting value throughout.
    freeChannels(std::clamp(lockedChannel, 0, 2), &across, &down);
    int32_t values[3];
    startValues(model, color, values);
    for (int y = 0; y < SIDE; ++y) {
        values[down] = int32_t(float(y) * STEP);
        uint32_t *row = pixels + y * SIDE;
        for (int x = 0; x < SIDE; ++x) {
            values[across] = int32_t(float(x) * STEP);
            row[x] = model == HSB ? hsbPixel(values) : pixelOf(values[0], values[1], values[2]);
        }
    }
}

void buildRamp(int model, int channel, const PLANE_COLOR &color, int width, uint32_t *columns)
{
    if (width <= 0 || (model != GRAY && model != HSB && model != RGB))
        return;
    const float step = 255.0f / float(width);
    // The single-precision step is summed column by column without
    // rounding the sum to single precision: a step just below its exact
    // value leaves the last column at 254.
    double running = 0.0;
    if (model == GRAY) {
        for (int i = 0; i < width; ++i) {
            // Grey adds the step before it writes, while the loop for the other models adds it
            // afterwards. At width 255 the step is 1, so grey runs 1..255 and the others 0..254.
            running += double(step);
            const int32_t level = std::min(int32_t(running), int32_t(255));
            columns[i] = pixelOf(level, level, level);
        }
        return;
    }
    int32_t values[3];
    startValues(model, color, values);
    const int index = std::clamp(channel, 1, 3) - 1;
    for (int i = 0; i < width; ++i) {
        values[index] = std::min(int32_t(running), int32_t(255));
        columns[i] = model == HSB ? hsbPixel(values) : pixelOf(values[0], values[1], values[2]);
        running += double(step);
    }
}

MARKER_SPOT markerSpot(int model, int lockedChannel, int p, int q, int r, const uint8_t webRgb[3], float cellWidth,
                       float cellHeight)
{
    MARKER_SPOT spot;
    switch (model) {
    case GRAY:
        spot.x = p;
        spot.y = 128;
        spot.light = p >= 128;
        break;
    case HSB:
        // Percentages and degrees are scaled to 0..255 in whole numbers: saturation 50 gives 127,
        // and hue 180 gives 45900 / 359 = 127.
        spot.x = lockedChannel == 0 ? q * 255 / 100 : p * 255 / 359;
        spot.y = lockedChannel == 2 ? q * 255 / 100 : r * 255 / 100;
        spot.light = spot.y >= 128;
        break;
    case RGB:
        spot.x = lockedChannel == 0 ? q : p;
        spot.y = lockedChannel == 2 ? q : r;
        spot.light = std::max({p, q, r}) >= 128;
        break;
    default:
        // The half puts the marker in the middle of its cell: column 3 at width 16 gives 56.
        // webRgb is read in this case alone.
        spot.x = int(float(double(p) + 0.5) * cellWidth);
        spot.y = int(float(double(q) + 0.5) * cellHeight);
        spot.light = std::max({webRgb[0], webRgb[1], webRgb[2]}) >= 128;
        break;
    }
    return spot;
}

} // namespace color_plane
