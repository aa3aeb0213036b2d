/*
 * Holds the outline and the coordinate arithmetic of a lens drag. AddPolygon stores points
 * relative to the box corner; Draw scales them, adds an origin and inverts pixels, so erasing
 * needs a second Draw with the same arguments on the same pixels. The free functions choose the
 * drop effect, reduce the drag's result, and turn client positions into picture or confined
 * outline coordinates.
 */
#include "app/docview/lens_drag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A coordinate of a drawn point: truncated, and held well inside 32 bits
// so the line walk never overflows.
int32_t drawnCoordinate(double value)
{
    // NaN and infinities become 0, since converting them to an integer is undefined. The cast
    // below drops the fraction toward zero, so -2.7 gives -2.
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(value, -1.0e9, 1.0e9));
}

uint16_t heldIn16Bits(int64_t value) { return uint16_t(std::clamp<int64_t>(value, 0, 65535)); }

void invertPixel(uint8_t *buffer, int32_t width, int32_t height, int64_t x, int64_t y)
{
    // Points off the surface are skipped, and the 64-bit coordinates keep a tick that starts near
    // the 32-bit limit from wrapping before this test.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t *p = buffer + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    // Byte 0 of the pixel is left as it is; inverting the other three twice restores them.
    p[1] = uint8_t(~p[1]);
    p[2] = uint8_t(~p[2]);
    p[3] = uint8_t(~p[3]);
}

// A point of a point set: D pixels down the diagonal and, when D > 2, a
// horizontal line of 2 D pixels, both from the point, which is inverted
// once.
void invertTick(DISPLAY_SURFACE &surface, int32_t x, int32_t y, int32_t d)
{
    uint8_t *buffer = surface.pixels();
    const int32_t w = surface.width(), h = surface.height();
    for (int32_t i = 0; i < d; ++i)
        invertPixel(buffer, w, h, int64_t(x) + i, int64_t(y) + i);
    // Starts at 1 because the diagonal has already inverted the point, and a second inversion
    // would undo it. For d = 3 the diagonal covers offsets 0 to 2 and the line adds 1 to 5, six
    // pixels with the point.
    if (d > 2)
        for (int32_t i = 1; i < 2 * d; ++i)
            invertPixel(buffer, w, h, int64_t(x) + i, y);
}

} // namespace

double LensDragZoomFactor(int32_t level)
{
    return level >= 0 ? double(level) + 1.0 : -1.0 / (double(level) - 1.0);
}

void LENS_DRAG_OUTLINE::Clear()
{
    m_flags.clear();
    m_sizes.clear();
    m_xs.clear();
    m_ys.clear();
    m_count = 0;
}

void LENS_DRAG_OUTLINE::AddPolygon(BOOL connected, const LONG_POINT *points, int32_t count, LONG_POINT offset,
                                   int32_t cornerX, int32_t cornerY)
{
    if (points == nullptr || count <= 0)
        return;
    // Flags and sizes get one entry a polygon, while the coordinates of all polygons run on in one
    // sequence; Draw relies on this order to find where each polygon begins. A point at 120 with
    // offset 30 and corner 100 is stored as 50, and one that comes out at -5 as 0.
    m_flags.push_back(connected ? 1u : 0u);
    m_sizes.push_back(uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        m_xs.push_back(heldIn16Bits(int64_t(points[i].x) + offset.x - cornerX));
        m_ys.push_back(heldIn16Bits(int64_t(points[i].y) + offset.y - cornerY));
    }
    m_count += count;
}

void LENS_DRAG_OUTLINE::Draw(DISPLAY_SURFACE &surface, double scale, int32_t originX, int32_t originY,
                             double zoom) const
{
    if (surface.pixels() == nullptr || m_count == 0)
        return;
    // Zoom 7 gives ticks of 3; zoom 0.5 truncates to 0 and is raised to 1, so a point still shows.
    const int32_t d = std::max(1, drawnCoordinate(zoom / 2.0));
    std::size_t at = 0;
    for (std::size_t polygon = 0; polygon < m_sizes.size(); ++polygon) {
        const std::size_t n = std::min<std::size_t>(m_sizes[polygon], m_xs.size() - at);
        if (m_flags[polygon] == 1) {
            m_scratch.resize(n);
            // The origin limit keeps the integer sums within 32 bits: at most 65535 is added to a
            // value below 2^30.
            if (scale == 1.0 && std::abs(int64_t(originX)) < (1 << 30) && std::abs(int64_t(originY)) < (1 << 30)) {
                // The zoom has not changed since the drag began (the rule):
                // whole pixels, no rounding to do.
                for (std::size_t i = 0; i < n; ++i)
                    m_scratch[i] = {int32_t(m_xs[at + i]) + originX, int32_t(m_ys[at + i]) + originY};
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    m_scratch[i] = {drawnCoordinate(m_xs[at + i] * scale + originX),
                                    drawnCoordinate(m_ys[at + i] * scale + originY)};
            }
            surface.invertPolyline(m_scratch.data(), n);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                invertTick(surface, drawnCoordinate(m_xs[at + i] * scale + originX),
                           drawnCoordinate(m_ys[at + i] * scale + originY), d);
        }
        at += n;
    }
}

LENS_DRAG_STATE &lensDragState()
{
    static LENS_DRAG_STATE state;
    return state;
}

DROPEFFECT LensDropEffect(BOOL offersFiles, BOOL insidePicture, DWORD keyState)
{
    if (offersFiles)
        return DROPEFFECT_COPY;
    if (!insidePicture)
        return DROPEFFECT_NONE;
    // The pair is tested before Shift alone, which would otherwise answer copy for it.
    const bool ctrl = (keyState & MK_CONTROL) != 0, shift = (keyState & MK_SHIFT) != 0;
    if (ctrl && shift)
        return DROPEFFECT_LINK;
    return shift ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT LensDragOutcome(DROPEFFECT dragResult, BOOL ownDragStillSet)
{
    // With the flag still set, any result but move and copy, such as link, becomes none.
    if (!ownDragStillSet)
        return dragResult;
    if (dragResult == DROPEFFECT_MOVE)
        return DROPEFFECT_MOVE;
    if (dragResult == DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

int32_t LensDropCoordinate(int32_t client, double zoom, int32_t grab)
{
    // Written as a negated test so that a NaN zoom is turned away along with zero and negative
    // ones.
    if (!(zoom > 0.0))
        return 0;
    // Truncating twice can matter: client 100, zoom 0.5 and grab 31 give 84.5, cut to 84, then
    // 168; dividing 84.5 directly would give 169.
    const int32_t shifted = drawnCoordinate(double(client) - zoom * grab);
    return drawnCoordinate(shifted / zoom);
}

int32_t LensConfinedCoordinate(int32_t wanted, int32_t pictureSide, int32_t clientSide, int32_t scroll,
                               int32_t boxSide, double zoom)
{
    // A 400-pixel picture in a 600-pixel client has margin 100. A box of 50 at zoom 2 then gets
    // 399 as its largest origin (399.5 truncated), so a wanted 450 becomes 399 and a wanted 20
    // becomes 100.
    const int32_t margin = pictureSide < clientSide ? (clientSide - pictureSide) / 2 : -scroll;
    const int32_t largest = drawnCoordinate(double(margin) + pictureSide - boxSide * zoom - 0.5);
    // A box larger than the picture keeps to the margin.
    return std::max(margin, std::min(wanted, largest));
}
