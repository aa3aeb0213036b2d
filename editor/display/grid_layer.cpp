/*
 * Draws a grid of lines over the picture's display box, with spacing derived from grid size,
 * units, resolution and zoom. Changes to box, zoom or grid pass through redrawAround, which draws
 * the old lines again, applies the change, recomputes and draws the new ones. This relies on a
 * drawer for which a second drawing of a line takes it off, so each pass must hit the same lines
 * once.
 */
#include "editor/display/grid_layer.h"

#include <algorithm>
#include <cmath>

#include "editor/display/zoom_factor.h"

GRID_LAYER::GRID_LAYER(float width, float height)
    : width_(width), height_(height), h_spacing_(width), v_spacing_(height)
{
}

template <typename Change> void GRID_LAYER::redrawAround(Change change)
{
    // Must run before the change, while box and spacing still describe the lines on display.
    drawInBox(display_box_);
    change();
    recompute();
    drawInBox(display_box_);
}

void GRID_LAYER::attach(POLYLINE_DRAWER *drawer, const BBOX &picture_box)
{
    redrawAround([&] {
        drawer_ = drawer;
        picture_box_ = picture_box;
    });
}

void GRID_LAYER::setPictureBox(const BBOX &picture_box)
{
    // An unchanged box needs no redraw, which saves two passes over the grid.
    if (picture_box == picture_box_)
        return;
    redrawAround([&] { picture_box_ = picture_box; });
}

void GRID_LAYER::setZoom(int32_t level)
{
    if (level == zoom_level_)
        return;
    redrawAround([&] { zoom_level_ = level; });
}

void GRID_LAYER::setGrid(float width, float height, int32_t units)
{
    redrawAround([&] {
        width_ = width;
        height_ = height;
        units_ = units;
    });
}

void GRID_LAYER::recompute()
{
    zoomBoxToDisplay(zoom_level_, picture_box_, display_box_);
    const int32_t n = clampZoomLevel(zoom_level_);
    // Level 0 keeps the size, 2 triples it and -1 halves it: a width of 10 gives 10, 30 and 5.
    if (n < 0) {
        h_spacing_ = width_ / float(1 - n);
        v_spacing_ = height_ / float(1 - n);
    } else {
        h_spacing_ = float(n + 1) * width_;
        v_spacing_ = float(n + 1) * height_;
    }
    // Turns physical units into pixels through the resolution. At 300 per inch, half an inch gives
    // 150 pixels at level 0, and one millimetre about 11.8. Other units count as pixels already.
    float scale = 1.0f;
    switch (units_) {
    case GRID_INCHES:
        scale = float(resolution_);
        break;
    case GRID_MILLIMETRES:
        scale = float(double(resolution_) * 0.039370079);
        break;
    case GRID_CENTIMETRES:
        scale = float(double(resolution_) * 0.39370079);
        break;
    default:
        break;
    }
    h_spacing_ *= scale;
    v_spacing_ *= scale;
}

void GRID_LAYER::setShown(bool shown)
{
    if (shown == shown_)
        return;
    // drawInBox does nothing while shown_ is false, so showing sets the flag before drawing and
    // hiding draws before clearing it.
    if (shown) {
        shown_ = true;
        drawInBox(display_box_);
    } else {
        drawInBox(display_box_);
        shown_ = false;
    }
}

void GRID_LAYER::drawInBox(const BBOX &asked)
{
    // Lines outside the window would only be clipped away by the drawer.
    const BBOX box(std::max(asked.top, window_box_.top), std::max(asked.left, window_box_.left),
                   std::min(asked.right, window_box_.right), std::min(asked.bottom, window_box_.bottom));
    if (!shown_ || !drawer_ || box.isEmpty() || display_box_.isEmpty())
        return;
    // A spacing that is not a positive finite number would never reach the
    // minimum by doubling; such a grid draws nothing.
    if (!(std::isfinite(h_spacing_) && h_spacing_ > 0.0f && std::isfinite(v_spacing_) && v_spacing_ > 0.0f))
        return;
    drawLines(box, true);
    drawLines(box, false);
}

void GRID_LAYER::drawLines(const BBOX &box, bool vertical)
{
    float spacing = vertical ? h_spacing_ : v_spacing_;
    // Doubling thins a crowded grid while every line left still falls on a line of the full grid.
    while (spacing < GRID_MIN_SPACING)
        spacing *= 2.0f;
    if (!std::isfinite(spacing))
        return;
    const double origin = vertical ? display_box_.left : display_box_.top;
    const double end = std::fmin(vertical ? display_box_.right : display_box_.bottom, vertical ? box.right : box.bottom);
    const double start = vertical ? box.left : box.top;
    // Lines left of (above) the box are not drawn; start just before the
    // first that may fall inside instead of walking from the origin.
    double k = std::floor((start - origin) / spacing) - 1.0;
    // No line lies before the display box's own left or top edge.
    if (k < 0.0)
        k = 0.0;
    bool drawn = false;
    int64_t last = 0;
    for (;; k += 1.0) {
        // Multiplying from the origin avoids the drift of repeated addition and gives a line the
        // same place whatever box is asked for. With origin 0, spacing 10 and start 35, k begins
        // at 2; 20 and 30 are skipped and 40 is the first line drawn.
        const double at = origin + k * double(spacing);
        if (at > end)
            break;
        const int64_t line = int64_t(at);
        // Two positions can truncate to the same pixel, and drawing that line twice would undo it.
        if (at < start || (drawn && line == last))
            continue;
        drawn = true;
        last = line;
        LONG_POINT ends[2];
        if (vertical) {
            // Each line runs one pixel past the box at both ends; the limit checks keep that step
            // from overflowing.
            ends[0] = LONG_POINT(int32_t(line), box.top == INT32_MIN ? box.top : box.top - 1);
            ends[1] = LONG_POINT(int32_t(line), box.bottom == INT32_MAX ? box.bottom : box.bottom + 1);
        } else {
            ends[0] = LONG_POINT(box.left == INT32_MIN ? box.left : box.left - 1, int32_t(line));
            ends[1] = LONG_POINT(box.right == INT32_MAX ? box.right : box.right + 1, int32_t(line));
        }
        drawer_->drawPolyline(ends, 2, pen_colour_, pen_style_);
    }
}
