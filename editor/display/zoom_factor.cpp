/*
 * Converts between picture and display coordinates at whole zoom levels and picks levels for
 * fitting, stepping and rectangle zooms. The conversions clamp the level first, so the multipliers
 * and divisors run from 1 to 16, then compute in 64 bits and narrow through saturate. Box sides
 * are inclusive, so enlarging a box also adds the extra pixels of its last one. zoomLevelByFactor
 * and zoomFitFactor work on the magnification as a double.
 */
#include "editor/display/zoom_factor.h"

#include <cmath>

#include "foundation/error_slots.h"

namespace {

int32_t saturate(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

ZOOM_FACTOR::ZOOM_FACTOR(int32_t level)
{
    // The factor is the inverse of the magnification: level 3 gives 0.25 and level -3 gives 4.
    const int32_t n = clampZoomLevel(level);
    if (n > 0)
        factor_ = 1.0f / float(n + 1);
    else
        factor_ = float(1 - n);
}

int32_t clampZoomLevel(int32_t level)
{
    if (level < ZOOM_LEVEL_MIN)
        return ZOOM_LEVEL_MIN;
    if (level > ZOOM_LEVEL_MAX)
        return ZOOM_LEVEL_MAX;
    return level;
}

double zoomMagnification(int32_t level)
{
    const int32_t n = clampZoomLevel(level);
    return n >= 0 ? double(n + 1) : 1.0 / double(1 - n);
}

int32_t zoomCoordToDisplay(int32_t level, int32_t coord)
{
    const int64_t n = clampZoomLevel(level);
    return n >= 0 ? saturate(int64_t(coord) * (n + 1)) : saturate(int64_t(coord) / (1 - n));
}

LONG_POINT zoomPointToDisplay(int32_t level, const LONG_POINT &point)
{
    return LONG_POINT(zoomCoordToDisplay(level, point.x), zoomCoordToDisplay(level, point.y));
}

void zoomBoxToDisplay(int32_t level, const BBOX &source, BBOX &target)
{
    if (source.isEmpty()) {
        target = source;
        return;
    }
    const int64_t n = clampZoomLevel(level);
    if (n >= 0) {
        // At level 2 the picture pixel 4 covers display pixels 12 to 14, so a right side of 4
        // becomes 4 * 3 + 2.
        target = BBOX(saturate(source.top * (n + 1)), saturate(source.left * (n + 1)),
                      saturate(source.right * (n + 1) + n), saturate(source.bottom * (n + 1) + n));
    } else {
        const int64_t d = 1 - n;
        target = BBOX(saturate(source.top / d), saturate(source.left / d), saturate(source.right / d),
                      saturate(source.bottom / d));
    }
}

void zoomBoxToPicture(int32_t level, const BBOX &source, BBOX &target)
{
    if (source.isEmpty()) {
        target = source;
        return;
    }
    const int64_t n = clampZoomLevel(level);
    if (n < 0) {
        const int64_t m = 1 - n;
        target = BBOX(saturate(source.top * m), saturate(source.left * m), saturate(source.right * m - n),
                      saturate(source.bottom * m - n));
    } else {
        const int64_t d = n + 1;
        target = BBOX(saturate(source.top / d), saturate(source.left / d), saturate(source.right / d),
                      saturate(source.bottom / d));
    }
}

int32_t zoomLevelToFit(int32_t picture_width, int32_t picture_height, int32_t window_width,
                       int32_t window_height)
{
    if (picture_width <= 0 || picture_height <= 0 || window_width <= 0 || window_height <= 0) {
        reportInvalidInvocation("int32_t zoomLevelToFit(int32_t, int32_t, int32_t, int32_t)");
        return 0;
    }
    if (picture_width <= window_width && picture_height <= window_height)
        return 0;
    // One ratio exceeds 1 here, so truncating gives at least 1. A 2500 by 800 picture in a 1000 by
    // 800 window has f = 2.5 and gets level -2, a threefold reduction that fits.
    const double f = std::fmax(double(picture_width) / double(window_width),
                               double(picture_height) / double(window_height));
    if (f > double(-ZOOM_LEVEL_MIN))
        return ZOOM_LEVEL_MIN;
    return -int32_t(f);
}

int32_t zoomLevelByFactor(int32_t level, float factor)
{
    if (factor == 0.0f || !std::isfinite(factor)) {
        reportInvalidInvocation("int32_t zoomLevelByFactor(int32_t, float)");
        return level;
    }
    double m = zoomMagnification(level);
    if (factor > 0.0f)
        m *= double(factor);
    else
        m /= -double(factor);
    // Beyond the level range either way the level is the range's end; this
    // also keeps the conversions below inside int.
    if (m >= double(ZOOM_LEVEL_MAX + 1))
        return ZOOM_LEVEL_MAX;
    if (m <= 1.0 / double(1 - ZOOM_LEVEL_MIN))
        return ZOOM_LEVEL_MIN;
    // Rounds to a whole magnification and takes off 1: from level 0 a factor of 2 gives m = 2 and
    // level 1, and a factor of -2 gives m = 0.5 and level -1.
    if (m >= 1.0)
        return int32_t(m - 0.5);
    return -int32_t(1.0 / m - 0.5);
}

int32_t zoomFitFactor(int32_t level, int32_t rect_width, int32_t rect_height, int32_t client_width,
                      int32_t client_height)
{
    double m = zoomMagnification(level);
    int32_t g = 1;
    if (m >= ZOOM_FIT_MAGNIFICATION_LIMIT)
        return g;
    for (;;) {
        // Each doubling is tried before it is counted in g. A 100 by 50 rectangle at level 0 in an
        // 850 by 600 area fits at 2, 4 and 8 times but not at 16, so g is 8.
        m *= 2.0;
        if (m * double(rect_width) > double(client_width) || m * double(rect_height) > double(client_height))
            break;
        g *= 2;
        if (m >= ZOOM_FIT_MAGNIFICATION_LIMIT)
            break;
    }
    return g;
}

bool zoomBoxIsClick(const BBOX &box, LONG_POINT &centre)
{
    // The centre is set for either result, since zoomToRectangle uses it both ways. Sides are
    // inclusive: left 10 and right 13 make a width of 4, a click.
    centre = LONG_POINT(int32_t((int64_t(box.left) + box.right) / 2), int32_t((int64_t(box.top) + box.bottom) / 2));
    return box.isEmpty() || int64_t(box.right) - box.left + 1 < ZOOM_BOX_MIN_SIDE ||
           int64_t(box.bottom) - box.top + 1 < ZOOM_BOX_MIN_SIDE;
}
