// The pixels the colour controls show, without windows: the 256 x 256
// plane of the colour field, the ramp of a channel slider, and where the
// field's marker stands.  Pixels are 0xFFRRGGBB, rows top-down.
//
// The plane shows two channels of a colour model over x across and y
// down (each 0..255, read as trunc(x x 255/256), so 0..254), the third
// channel kept at the edited colour's value: the channel across is the
// lower-numbered free one.  In HSB the channels are taken on a 0..255
// scale (hue times 255/359) and each pixel goes through the byte form of
// the HSB conversion.
#pragma once

#include <cstdint>

namespace color_plane {

constexpr int SIDE = 256;
enum MODEL { GRAY = 0, HSB = 1, RGB = 2, WEB = 3 };

// Hue in degrees on the 0..255 scale of the byte conversion.
constexpr float HUE_TO_BYTE = 0.7103064f;

// The edited colour as the plane starts from it: red, green and blue
// fractions, and hue (whole degrees), saturation and brightness fractions.
struct PLANE_COLOR {
    float red = 0, green = 0, blue = 0;
    int32_t hue = 0;
    float saturation = 0, brightness = 0;
};

// Fills SIDE x SIDE pixels; nothing for the Web model.
void buildPlane(int model, int lockedChannel, const PLANE_COLOR &color, uint32_t *pixels);

// A channel slider's ramp: one colour a column over `width` columns
// (`channel` 1..3 of the model).  Columns are written to `columns`.
void buildRamp(int model, int channel, const PLANE_COLOR &color, int width, uint32_t *columns);

// Where the marker's centre stands in the field and whether the colour
// under it is light (the dark marker then), from the panel's three values
// clamped into their ranges; the Web model takes the entry's red, green
// and blue and the cell size.
struct MARKER_SPOT {
    int x = 0, y = 0;
    bool light = false;
};
MARKER_SPOT markerSpot(int model, int lockedChannel, int first, int second, int third, const uint8_t webRgb[3],
                       float cellWidth, float cellHeight);

} // namespace color_plane
