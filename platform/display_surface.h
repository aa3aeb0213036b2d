// The window a canvas shows its pixels in, and the input that window
// delivers.
//
// A display surface owns a 32-bit top-down pixel buffer (four bytes a pixel,
// rows of width x 4 bytes, top row first); byte 0 of a pixel is the unused
// channel and bytes 1 to 3 are the colour channels.  The canvas above draws
// straight into the buffer and tells the surface which rectangles changed;
// the surface shows them when it next paints.  Marks that must come off again
// (rubber bands, the grid, knot marks) are drawn by inverting the colour
// channels, so drawing the same polyline twice gives the buffer back as it
// was.
//
// A resize is made in two steps so that the caller can keep the pixels it
// already has: `prepareResize` hands out the new buffer, the caller copies
// what it keeps into it, and `commitResize` makes it the surface's buffer
// (or `abandonResize` drops it).
//
// `OFFSCREEN_SURFACE` is the headless surface: its buffer is plain memory,
// and it records invalidations, scrolls and sizes for tests and for work
// without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Inclusive rectangle in buffer pixels; empty when bottom < top or
// right < left.
struct DISPLAY_RECT {
    int32_t top = 0;
    int32_t left = 0;
    int32_t right = -1;
    int32_t bottom = -1;
    bool isEmpty() const { return bottom < top || right < left; }
    bool operator==(const DISPLAY_RECT &o) const = default;
};

struct DISPLAY_POINT {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const DISPLAY_POINT &o) const = default;
};

// One input event as the window system delivers it, before the editor turns
// it into its own event record.
struct DISPLAY_INPUT {
    int32_t kind = 0;       // the editor's event kind code
    DISPLAY_POINT where;    // buffer pixels
    uint32_t modifiers = 0; // the editor's modifier bits
    int32_t key = 0;        // key code for key events, 0 otherwise
    float pressure = 1.0f;  // pen pressure, 1 for a mouse
    bool operator==(const DISPLAY_INPUT &o) const = default;
};

class DISPLAY_SURFACE {
public:
    virtual ~DISPLAY_SURFACE() = default;

    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    int32_t rowBytes() const { return width() * 4; }
    // The current buffer; null only for a surface of no pixels.
    virtual uint8_t *pixels() = 0;

    // The changed part of the buffer is to be shown; clipped to the buffer.
    virtual void invalidate(const DISPLAY_RECT &rect) = 0;

    // Inverts the colour channels along the lines joining consecutive points
    // (clipped to the buffer).  Every pixel of the polyline is inverted once,
    // also where segments meet, so a second call with the same points undoes
    // the first.  A polyline whose last point equals its first is closed.
    void invertPolyline(const DISPLAY_POINT *points, std::size_t count);
    // The same, inverting only the pixels inside the clip rectangle: marks
    // drawn again over a part of the buffer that was just rewritten must
    // not touch the marks still standing outside it.
    void invertPolyline(const DISPLAY_POINT *points, std::size_t count, const DISPLAY_RECT &clip);
    // The same with a dashed pen: along the polyline `dash` pixels are
    // inverted, the next `dash` left alone, and so on across the joints,
    // counted from the first point whatever the clip leaves out, so that
    // drawing the same points again, in any clip, undoes the first.
    void invertDashedPolyline(const DISPLAY_POINT *points, std::size_t count, int32_t dash,
                              const DISPLAY_RECT &clip);

    // Scroll position (top-left of the buffer in the scrolled content) and
    // the size of the scrollable content, in pixels.
    virtual void scrollTo(int32_t x, int32_t y) = 0;
    virtual void setScrollableSize(int32_t width, int32_t height) = 0;
    // The window scrolls its view by (dx, dy) pixels as its own scrolling
    // does: the steps are held to the scrollable content, the view's
    // scroll position moves and the canvas follows.  False when the
    // surface has no view of its own to scroll; the caller then moves the
    // canvas itself.
    virtual bool scrollViewBy(int32_t dx, int32_t dy)
    {
        (void)dx;
        (void)dy;
        return false;
    }

    // A new buffer of the given size (zero-filled), or null when either side
    // is not positive or memory is short.  The current buffer stays valid
    // until commitResize.
    virtual uint8_t *prepareResize(int32_t width, int32_t height) = 0;
    virtual void commitResize() = 0;
    virtual void abandonResize() = 0;

    // The next input event, false when none is waiting.
    virtual bool nextInput(DISPLAY_INPUT &input) = 0;

    // The document this window shows takes the title, and the frame
    // around the window shows it as its text.  Nothing happens without a
    // window system.
    virtual void setDocumentTitle(const char *title) { (void)title; }

    // The selection of the picture shown changed: a window that frames the
    // selection frames it anew.  Nothing happens without a window system.
    virtual void selectionChanged() {}
    // The canvas shown in this window changed its zoom: whatever the window
    // draws over the picture at display scale (the selection's frame) is
    // laid out again.  Nothing happens without a window system.
    virtual void zoomChanged() {}

private:
    // A solid line for a dash of 0.
    void invertAlong(const DISPLAY_POINT *points, std::size_t count, int32_t dash, const DISPLAY_RECT &clip);
};

class OFFSCREEN_SURFACE : public DISPLAY_SURFACE {
public:
    // A surface of width x height pixels, zero-filled; a side that is not
    // positive gives an empty surface.
    OFFSCREEN_SURFACE(int32_t width, int32_t height);

    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    uint8_t *pixels() override { return pixels_.empty() ? nullptr : pixels_.data(); }

    void invalidate(const DISPLAY_RECT &rect) override;
    void scrollTo(int32_t x, int32_t y) override { scroll_ = {x, y}; }
    void setScrollableSize(int32_t width, int32_t height) override { scrollable_ = {width, height}; }
    uint8_t *prepareResize(int32_t width, int32_t height) override;
    void commitResize() override;
    void abandonResize() override;
    bool nextInput(DISPLAY_INPUT &input) override;

    // Queues an event as the window system would.
    void postInput(const DISPLAY_INPUT &input) { inputs_.push_back(input); }
    void setDocumentTitle(const char *title) override { title_ = title != nullptr ? title : ""; }

    // What the surface was told, for tests.
    const std::vector<DISPLAY_RECT> &invalidated() const { return invalidated_; }
    void clearInvalidated() { invalidated_.clear(); }
    DISPLAY_POINT scrollPosition() const { return scroll_; }
    DISPLAY_POINT scrollableSize() const { return scrollable_; }
    const std::string &documentTitle() const { return title_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> pixels_;
    int32_t pending_width_ = 0;
    int32_t pending_height_ = 0;
    std::vector<uint8_t> pending_;
    bool has_pending_ = false;
    std::vector<DISPLAY_RECT> invalidated_;
    DISPLAY_POINT scroll_;
    DISPLAY_POINT scrollable_;
    std::deque<DISPLAY_INPUT> inputs_;
    std::string title_;
};
