/*
 * Holds the arithmetic behind both sliders: values to pixels and back, the rectangles of track and
 * thumbs, and the effect of a press or a drag. A layout function runs first, and its length()
 * feeds the mapping and the grab and drag functions. A grab result is kept by the caller and
 * handed back, whole or as its offset, for each move of the same drag. Nothing here keeps state of
 * its own.
 */
#include "app/controls/slider_geometry.h"

#include <algorithm>

int32_t SLIDER_MAPPING::clampValue(int32_t value) const
{
    // std::clamp is undefined when its lower bound exceeds the upper, so an empty or reversed
    // range is answered first.
    if (maximum <= minimum)
        return minimum;
    return std::clamp(value, minimum, maximum);
}

int32_t SLIDER_MAPPING::positionOf(int32_t value) const
{
    if (maximum <= minimum || length <= 0)
        return 0;
    // 64 bits keep both the span and the product below from overflowing for wide ranges.
    const int64_t span = int64_t(maximum) - minimum;
    // A vertical slider counts from the maximum: in 0 to 200 on 100 pixels, value 50 gives pixel
    // 25 horizontally but 150 * 100 / 200 = 75 vertically.
    const int64_t from = horizontal ? int64_t(clampValue(value)) - minimum : int64_t(maximum) - clampValue(value);
    return int32_t(from * length / span);
}

int32_t SLIDER_MAPPING::valueAt(int32_t position) const
{
    if (maximum <= minimum)
        return minimum;
    if (length <= 0)
        return horizontal ? minimum : maximum;
    const int64_t span = int64_t(maximum) - minimum;
    // The division drops the fraction, so a value may not survive the round trip: in 0 to 100 on
    // 30 pixels, 5 goes to pixel 1 and reads back as 3. Both ends of the range are exact.
    const int64_t along = span * std::clamp(position, 0, length) / length;
    return int32_t(horizontal ? minimum + along : maximum - along);
}

namespace {

// Makes the rectangle's extent along the axis even by moving its far edge
// in by one.
void makeEven(CRect *rect, bool horizontal)
{
    // An item 101 pixels wide gets a track of 100.
    if (horizontal && rect->Width() % 2 != 0)
        rect->right -= 1;
    if (!horizontal && rect->Height() % 2 != 0)
        rect->bottom -= 1;
}

CRect offsetRect(const CRect &rect, int dx, int dy)
{
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

} // namespace

// Tells the direction from the thumb, whose long side lies along the track here.
int SLIDER_LAYOUT::length() const { return thumbWidth > thumbHeight ? track.Width() : track.Height(); }

CRect SLIDER_LAYOUT::thumbCell(int position, bool horizontal) const
{
    if (horizontal) {
        const int left = track.left + position - thumbWidth / 2;
        return {left, thumbCross, left + thumbWidth, thumbCross + thumbHeight};
    }
    const int top = track.top + position - thumbHeight / 2;
    return {thumbCross, top, thumbCross + thumbWidth, top + thumbHeight};
}

SLIDER_LAYOUT layOutSlider(const CRect &itemWindow, const CRect &itemClient, bool drawsTrack, bool horizontal)
{
    // Half the thumb's long side, so the thumb centred on either end of the track still fits in
    // the window: at position 0 its cell starts at 7 - 7 = 0.
    constexpr int grow = SLIDER_LAYOUT::THUMB_SHORT;
    SLIDER_LAYOUT layout;
    if (horizontal) {
        layout.thumbWidth = SLIDER_LAYOUT::THUMB_LONG;
        layout.thumbHeight = SLIDER_LAYOUT::THUMB_SHORT;
        layout.track = offsetRect(itemClient, grow, 0);
        makeEven(&layout.track, true);
        // With a track the thumb sits just below it, in the strip by which the window is grown;
        // without one it moves up to the item's top.
        layout.thumbCross = drawsTrack ? layout.track.bottom : itemClient.top + 1;
        layout.window = {itemWindow.left - grow, itemWindow.top, itemWindow.right + grow, itemWindow.bottom + grow};
    } else {
        layout.thumbWidth = SLIDER_LAYOUT::THUMB_SHORT;
        layout.thumbHeight = SLIDER_LAYOUT::THUMB_LONG;
        layout.track = offsetRect(itemClient, 0, grow);
        makeEven(&layout.track, false);
        layout.thumbCross = drawsTrack ? layout.track.right : itemClient.left + 1;
        layout.window = {itemWindow.left, itemWindow.top - grow, itemWindow.right + grow, itemWindow.bottom + grow};
    }
    return layout;
}

// A press on the track moves the thumb to the pointer with offset 0. One beyond an end keeps its
// distance: with start 7 and length 100, a press at 110 gives offset -3 and position 100.
SLIDER_GRAB grabSlider(int trackStart, int length, int coordinate)
{
    SLIDER_GRAB grab;
    if (coordinate < trackStart)
        grab.offset = trackStart - coordinate;
    else if (coordinate > trackStart + length)
        grab.offset = trackStart + length - coordinate;
    grab.position = dragSlider(trackStart, length, grab.offset, coordinate);
    return grab;
}

int dragSlider(int trackStart, int length, int offset, int coordinate)
{
    return std::clamp(coordinate + offset - trackStart, 0, std::max(length, 0));
}

// The comparison is the reverse of the single slider's, as these thumbs stand with their long side
// across the track.
int RANGE_SLIDER_LAYOUT::length() const { return thumbWidth < thumbHeight ? track.Width() : track.Height(); }

CRect RANGE_SLIDER_LAYOUT::lowCell(int position, bool horizontal) const
{
    // The low cell ends where the high cell begins, so thumbs at the same position touch without
    // covering each other.
    if (horizontal)
        return {track.left + position - thumbWidth, lowCross, track.left + position, lowCross + thumbHeight};
    return {lowCross, track.top + position, lowCross + thumbWidth, track.top + position + thumbHeight};
}

CRect RANGE_SLIDER_LAYOUT::highCell(int position, bool horizontal) const
{
    if (horizontal)
        return {track.left + position, highCross, track.left + position + thumbWidth, highCross + thumbHeight};
    return {highCross, track.top + position - thumbHeight, highCross + thumbWidth, track.top + position};
}

RANGE_SLIDER_LAYOUT layOutRangeSlider(const CRect &itemWindow, const CRect &itemClient, bool horizontal)
{
    constexpr int grow = RANGE_SLIDER_LAYOUT::THUMB_SHORT;
    constexpr int overlap = 3;
    RANGE_SLIDER_LAYOUT layout;
    layout.window = {itemWindow.left - grow, itemWindow.top - grow, itemWindow.right + grow, itemWindow.bottom + grow};
    layout.track = offsetRect(itemClient, grow, grow);
    makeEven(&layout.track, horizontal);
    if (horizontal) {
        layout.thumbWidth = RANGE_SLIDER_LAYOUT::THUMB_SHORT;
        layout.thumbHeight = RANGE_SLIDER_LAYOUT::THUMB_LONG;
        // Each thumb sticks out 3 pixels past its own side of the track, the low one above and the
        // high one below.
        layout.lowCross = layout.track.top - overlap;
        layout.highCross = layout.track.bottom + overlap - layout.thumbHeight;
    } else {
        layout.thumbWidth = RANGE_SLIDER_LAYOUT::THUMB_LONG;
        layout.thumbHeight = RANGE_SLIDER_LAYOUT::THUMB_SHORT;
        layout.lowCross = layout.track.right + overlap - layout.thumbWidth;
        layout.highCross = layout.track.left - overlap;
    }
    return layout;
}

// Along the axis the thumb nearer the track's start is drawn before its
// position and the farther one after it: the low and the high thumb of a
// horizontal slider, the high and the low thumb of a vertical one.
RANGE_GRAB grabRangeSlider(int offset, int lowPosition, int highPosition, int length, bool horizontal)
{
    constexpr int image = RANGE_SLIDER_LAYOUT::THUMB_SHORT;
    const int nearPosition = horizontal ? lowPosition : highPosition;
    const int farPosition = horizontal ? highPosition : lowPosition;
    RANGE_GRAB grab;
    // Tested first, so when both thumbs share a pixel, a press on it takes the near one and a
    // press past it the far one.
    if (offset <= nearPosition) {
        grab.thumb = horizontal ? 1 : 2;
        // A press on the thumb itself does not move it. Farther out, half a thumb is added to
        // centre it under the pointer: with the near thumb at 20, offset 15 leaves it there and
        // offset 5 moves it to 9.
        if (offset >= nearPosition - image)
            grab.position = nearPosition;
        else
            grab.position = offset < 0 ? 0 : std::clamp(offset + image / 2, 0, farPosition);
    } else if (offset >= farPosition) {
        grab.thumb = horizontal ? 2 : 1;
        if (offset <= farPosition + image)
            grab.position = farPosition;
        else
            grab.position = offset > length ? length : std::clamp(offset - image / 2, nearPosition, length);
    }
    return grab;
}

int dragRangeSlider(const RANGE_GRAB &grab, int moved, int lowPosition, int highPosition, int length,
                    bool horizontal)
{
    const int nearPosition = horizontal ? lowPosition : highPosition;
    const int farPosition = horizontal ? highPosition : lowPosition;
    // True for the low thumb of a horizontal slider and the high thumb of a vertical one.
    const bool nearThumb = (grab.thumb == 1) == horizontal;
    const int wanted = grab.position + moved;
    // The upper bound is raised to nearPosition if need be, since std::clamp requires ordered
    // bounds.
    return nearThumb ? std::clamp(wanted, 0, farPosition) : std::clamp(wanted, nearPosition, std::max(length, nearPosition));
}
