// The slider bars' geometry without windows: where the track and thumbs
// lie for a placeholder item, how a value maps to a pixel along the track
// and back, and where a press or a drag puts a thumb.
//
// Positions are pixels from the track's start (its left end, or its top
// end for a vertical slider, which stands for the maximum).  A range with
// one value, or a track without a pixel, puts every value at the track's
// start and reads the start's value back.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>

struct SLIDER_MAPPING {
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t length = 100;   // pixels
    bool horizontal = true;

    int32_t clampValue(int32_t value) const;
    // The pixel of a value (clamped into the range first).
    int32_t positionOf(int32_t value) const;
    // The value a pixel stands for (the pixel clamped onto the track).
    int32_t valueAt(int32_t position) const;
};

// A single slider laid out over its placeholder.
struct SLIDER_LAYOUT {
    static constexpr int THUMB_LONG = 14;
    static constexpr int THUMB_SHORT = 7;
    CRect window;  // in the parent's client coordinates
    CRect track;   // in the slider's client coordinates
    int thumbWidth = 0, thumbHeight = 0;
    // The thumb's top (horizontal) or left (vertical).
    int thumbCross = 0;
    int length() const;
    // The thumb's cell at a position, in client coordinates.
    CRect thumbCell(int position, bool horizontal) const;
};
// `itemWindow` is the placeholder's window rectangle in the parent's
// client coordinates, `itemClient` its client rectangle.
SLIDER_LAYOUT layOutSlider(const CRect &itemWindow, const CRect &itemClient, bool drawsTrack, bool horizontal);

// Where a press at `coordinate` (along the axis, client coordinates) puts
// the thumb: the offset the drag keeps, and the position.
struct SLIDER_GRAB {
    int offset = 0;
    int position = 0;
};
SLIDER_GRAB grabSlider(int trackStart, int length, int coordinate);
// The position a drag to `coordinate` gives with the grab's offset.
int dragSlider(int trackStart, int length, int offset, int coordinate);

// A range slider laid out over its placeholder.
struct RANGE_SLIDER_LAYOUT {
    static constexpr int THUMB_LONG = 16;
    static constexpr int THUMB_SHORT = 8;
    CRect window;
    CRect track;
    int thumbWidth = 0, thumbHeight = 0;
    // The cross-axis start of the low and the high thumb's cells.
    int lowCross = 0, highCross = 0;
    int length() const;
    // The thumbs' cells: the low thumb before its position (horizontal)
    // or below it (vertical), the high thumb after or above it.
    CRect lowCell(int position, bool horizontal) const;
    CRect highCell(int position, bool horizontal) const;
};
RANGE_SLIDER_LAYOUT layOutRangeSlider(const CRect &itemWindow, const CRect &itemClient, bool horizontal);

// A press on a range slider: which thumb it takes (0 none, 1 low, 2 high)
// and the thumb's position after the press.
struct RANGE_GRAB {
    int thumb = 0;
    int position = 0;
};
// `offset` is the press's pixel from the track's start; low and high are
// the thumbs' positions (for a vertical slider the low thumb lies below,
// at the larger position).
RANGE_GRAB grabRangeSlider(int offset, int lowPosition, int highPosition, int length, bool horizontal);
// The dragged thumb's position after the pointer moved by `moved` pixels
// along the axis since the press, kept between the other thumb and the
// track's end.
int dragRangeSlider(const RANGE_GRAB &grab, int moved, int lowPosition, int highPosition, int length,
                    bool horizontal);
