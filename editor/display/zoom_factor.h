// Zoom levels of a canvas and the arithmetic between picture and display
// coordinates.
//
// Level 0 shows the picture 1:1; a level n > 0 magnifies n + 1 times and a
// level n < 0 reduces 1 - n times.  Levels run from ZOOM_LEVEL_MIN to
// ZOOM_LEVEL_MAX.  `ZOOM_FACTOR` is the number of picture pixels per display
// pixel at a level; the view, the panels and the editor scale points by it.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"

constexpr int32_t ZOOM_LEVEL_MIN = -15;
constexpr int32_t ZOOM_LEVEL_MAX = 15;
// Magnification beyond which zooming in on a rectangle stops.
constexpr double ZOOM_FIT_MAGNIFICATION_LIMIT = 16.0;
// A zoom-in rectangle narrower or lower than this many pixels is a click.
constexpr int32_t ZOOM_BOX_MIN_SIDE = 5;

class ZOOM_FACTOR {
public:
    // The level is clamped to the level range.
    explicit ZOOM_FACTOR(int32_t level);
    // Picture pixels per display pixel.
    float value() const { return factor_; }
    // Display pixels per picture pixel.
    float viewReciprocal() const { return 1.0f / factor_; }

private:
    float factor_;
};

// The level clamped to ZOOM_LEVEL_MIN..ZOOM_LEVEL_MAX.
int32_t clampZoomLevel(int32_t level);

// Display pixels per picture pixel at a level: n + 1 for n >= 0, 1 / (1 - n)
// below.
double zoomMagnification(int32_t level);

// One coordinate or point of the picture in display coordinates (integer
// division toward zero when zoomed out); saturated to the 32-bit range.
int32_t zoomCoordToDisplay(int32_t level, int32_t coord);
LONG_POINT zoomPointToDisplay(int32_t level, const LONG_POINT &point);

// Box conversions.  To display: magnified boxes cover every display pixel of
// their last picture pixel; reduced boxes divide each side.  To picture:
// the reverse, a reduced box covering every picture pixel of its last
// display pixel.  An empty box is copied unchanged; results are saturated to
// the 32-bit range.
void zoomBoxToDisplay(int32_t level, const BBOX &source, BBOX &target);
void zoomBoxToPicture(int32_t level, const BBOX &source, BBOX &target);

// The level that shows a picture of the given size whole in a window of the
// given size: 0 when it fits, else the reduction by the larger of the width
// and height ratios truncated, at most ZOOM_LEVEL_MIN.  A window or picture
// side that is not positive is refused (invalid invocation) and gives 0.
int32_t zoomLevelToFit(int32_t picture_width, int32_t picture_height, int32_t window_width,
                       int32_t window_height);

// The level reached by multiplying the magnification of `level` by a
// positive factor or dividing it by the size of a negative one: m - 0.5
// truncated when m >= 1, else -(1 / m - 0.5) truncated, clamped to the
// level range.  A factor of 0 or one not finite is refused (invalid
// invocation) and gives `level` back.
int32_t zoomLevelByFactor(int32_t level, float factor);

// The factor (a power of two, 1 for none) by which to zoom in so that a
// rectangle of the given size fills as much of a client area as it can,
// doubling the magnification of `level` while the rectangle still fits and
// stopping once it reaches ZOOM_FIT_MAGNIFICATION_LIMIT.
int32_t zoomFitFactor(int32_t level, int32_t rect_width, int32_t rect_height, int32_t client_width,
                      int32_t client_height);

// Whether a zoom-in rectangle (already clipped to the picture) is too small
// to fit and counts as a click; `centre` gets the point to zoom about.
bool zoomBoxIsClick(const BBOX &box, LONG_POINT &centre);
