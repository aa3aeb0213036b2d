// The grid a canvas window can show over its picture: vertical and
// horizontal lines drawn by inverting display pixels, so that drawing the
// same lines again takes them off.  The grid keeps track of what it has on
// screen: every change of its box, zoom or settings erases the lines drawn
// with the old values before it draws those of the new ones.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "picture/render_layers/polyline_drawer.h"

// Units of the grid's width and height.
enum GRID_UNITS : int32_t { GRID_PIXELS = 0, GRID_INCHES = 1, GRID_MILLIMETRES = 2, GRID_CENTIMETRES = 3 };

// Lines closer than this many display pixels are thinned by doubling the
// spacing.
constexpr float GRID_MIN_SPACING = 6.5f;
// Grey 102 in each of red, green and blue.
constexpr int32_t GRID_PEN_COLOUR = 0x666666;
constexpr int32_t GRID_RESOLUTION = 300;

class GRID_LAYER {
public:
    // Width and height between lines, in the units (pixels at first): the
    // session's "GridWidth" and "GridHeight" preferences.
    GRID_LAYER(float width, float height);

    // The drawer and the picture box (picture coordinates) of the canvas.
    void attach(POLYLINE_DRAWER *drawer, const BBOX &picture_box);
    // Forgets the drawer without drawing: its canvas is going away.
    void detach() { drawer_ = nullptr; }
    void setPictureBox(const BBOX &picture_box);
    void setZoom(int32_t level);
    void setGrid(float width, float height, int32_t units);

    // Draws the lines over the display box on showing and erases them on
    // hiding; nothing when the state does not change.
    void setShown(bool shown);
    bool isShown() const { return shown_; }

    // Draws (or, drawn twice, erases) the lines that fall within a display
    // box.  Nothing when hidden, for an empty box, or when a spacing is not
    // a positive finite number.
    void drawInBox(const BBOX &box);

    const BBOX &viewDisplayBox() const { return display_box_; }
    float viewHorizontalSpacing() const { return h_spacing_; }
    float viewVerticalSpacing() const { return v_spacing_; }

private:
    // Erases the lines on screen, applies the change, draws the new lines.
    template <typename Change> void redrawAround(Change change);
    void recompute();
    void drawLines(const BBOX &box, bool vertical);

    bool shown_ = false;
    POLYLINE_DRAWER *drawer_ = nullptr;
    BBOX picture_box_;
    BBOX display_box_;
    int32_t pen_colour_ = GRID_PEN_COLOUR;
    float width_;
    float height_;
    float h_spacing_;
    float v_spacing_;
    int16_t pen_style_ = 0;
    int32_t units_ = GRID_PIXELS;
    int32_t resolution_ = GRID_RESOLUTION;
    int32_t zoom_level_ = 0;
};
