#include "platform/display_surface.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Buffer bytes for a size, or 0 when a side is not positive or the product
// does not fit the 32-bit row arithmetic callers use.
std::size_t bufferBytes(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t bytes = int64_t(width) * int64_t(height) * 4;
    if (int64_t(width) * 4 > INT32_MAX || bytes > (int64_t(1) << 40))
        return 0;
    return std::size_t(bytes);
}

} // namespace

void DISPLAY_SURFACE::invertPolyline(const DISPLAY_POINT *points, std::size_t count)
{
    invertPolyline(points, count, DISPLAY_RECT{0, 0, width() - 1, height() - 1});
}

void DISPLAY_SURFACE::invertPolyline(const DISPLAY_POINT *points, std::size_t count, const DISPLAY_RECT &clip)
{
    invertAlong(points, count, 0, clip);
}

void DISPLAY_SURFACE::invertDashedPolyline(const DISPLAY_POINT *points, std::size_t count, int32_t dash,
                                           const DISPLAY_RECT &clip)
{
    invertAlong(points, count, dash > 0 ? dash : 1, clip);
}

void DISPLAY_SURFACE::invertAlong(const DISPLAY_POINT *points, std::size_t count, int32_t dash,
                                  const DISPLAY_RECT &clip)
{
    uint8_t *buffer = pixels();
    const int32_t w = width();
    const int32_t left = std::max(clip.left, int32_t(0)), top = std::max(clip.top, int32_t(0));
    const int32_t right = std::min(clip.right, w - 1), bottom = std::min(clip.bottom, height() - 1);
    if (!buffer || !points || count == 0 || right < left || bottom < top)
        return;
    // The pixels along the line are counted from the first point, inside
    // the clip or not: a dash falls on the same pixels however the line is
    // clipped.
    int64_t along = 0;
    auto invert = [&](int64_t x, int64_t y) {
        const bool on = dash == 0 || (along / dash) % 2 == 0;
        ++along;
        if (!on || x < left || y < top || x > right || y > bottom)
            return;
        uint8_t *p = buffer + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
        p[1] = uint8_t(~p[1]);
        p[2] = uint8_t(~p[2]);
        p[3] = uint8_t(~p[3]);
    };
    // Each segment draws its first point but not its last, so joints are
    // inverted once; an open polyline then draws its end point.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        int64_t x = points[i].x, y = points[i].y;
        const int64_t x1 = points[i + 1].x, y1 = points[i + 1].y;
        const int64_t dx = std::llabs(x1 - x), dy = -std::llabs(y1 - y);
        // A segment wholly on one side of the clip inverts nothing; skip it
        // rather than walk what may be billions of outside pixels.
        if ((x < left && x1 < left) || (y < top && y1 < top) || (x > right && x1 > right) ||
            (y > bottom && y1 > bottom)) {
            along += std::max(dx, -dy);
            continue;
        }
        const int64_t sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int64_t err = dx + dy;
        while (x != x1 || y != y1) {
            invert(x, y);
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    const bool closed = count > 1 && points[0] == points[count - 1];
    if (!closed)
        invert(points[count - 1].x, points[count - 1].y);
}

OFFSCREEN_SURFACE::OFFSCREEN_SURFACE(int32_t width, int32_t height)
{
    const std::size_t bytes = bufferBytes(width, height);
    if (bytes == 0)
        return;
    pixels_.assign(bytes, 0);
    width_ = width;
    height_ = height;
}

void OFFSCREEN_SURFACE::invalidate(const DISPLAY_RECT &rect)
{
    DISPLAY_RECT clipped{std::max(rect.top, int32_t(0)), std::max(rect.left, int32_t(0)),
                         std::min(rect.right, width_ - 1), std::min(rect.bottom, height_ - 1)};
    if (!rect.isEmpty() && !clipped.isEmpty())
        invalidated_.push_back(clipped);
}

uint8_t *OFFSCREEN_SURFACE::prepareResize(int32_t width, int32_t height)
{
    abandonResize();
    const std::size_t bytes = bufferBytes(width, height);
    if (bytes == 0)
        return nullptr;
    try {
        pending_.assign(bytes, 0);
    } catch (const std::bad_alloc &) {
        pending_.clear();
        return nullptr;
    }
    pending_width_ = width;
    pending_height_ = height;
    has_pending_ = true;
    return pending_.data();
}

void OFFSCREEN_SURFACE::commitResize()
{
    if (!has_pending_)
        return;
    pixels_.swap(pending_);
    width_ = pending_width_;
    height_ = pending_height_;
    abandonResize();
}

void OFFSCREEN_SURFACE::abandonResize()
{
    std::vector<uint8_t>().swap(pending_);
    has_pending_ = false;
    pending_width_ = pending_height_ = 0;
}

bool OFFSCREEN_SURFACE::nextInput(DISPLAY_INPUT &input)
{
    if (inputs_.empty())
        return false;
    input = inputs_.front();
    inputs_.pop_front();
    return true;
}
