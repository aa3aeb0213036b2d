#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/display/canvas.h"
#include "editor/display/canvas_layer.h"
#include "editor/tests/display_test_picture.h"
#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/rend_layer.h"
#include "picture/tests/square_outline.h"
#include "pixels/tile.h"
#include "platform/display_surface.h"

namespace {

struct Display {
    Display(int32_t pw, int32_t ph, int32_t ww, int32_t wh, Boolean centre = TRUE, RBAND_REND_LAYER *bands = nullptr)
        : picture(pw, ph), surface(ww, wh), grid(16.0f, 16.0f)
    {
        canvas = std::make_unique<V787_CANVAS>(&surface, &picture, &grid, centre, bands);
    }
    TestPicture picture;
    OFFSCREEN_SURFACE surface;
    GRID_LAYER grid;
    std::unique_ptr<V787_CANVAS> canvas;

    const uint8_t *bufferPixel(int32_t bx, int32_t by)
    {
        return surface.pixels() + (std::size_t(by) * surface.width() + bx) * 4;
    }
    // Every buffer pixel against the picture seen at the canvas's zoom;
    // returns the first mismatch as text, empty when all match.
    std::string mismatch()
    {
        const BBOX &win = canvas->viewWindowBox();
        const BBOX &pdb = canvas->viewPictureDisplayBox();
        const int32_t level = canvas->viewZoomLevel();
        for (int32_t by = 0; by < surface.height(); ++by) {
            for (int32_t bx = 0; bx < surface.width(); ++bx) {
                const int64_t dx = int64_t(bx) + win.left, dy = int64_t(by) + win.top;
                uint8_t want[4];
                if (dx < pdb.left || dx > pdb.right || dy < pdb.top || dy > pdb.bottom) {
                    std::memset(want, CANVAS_OUTSIDE_BYTE, 4);
                } else if (level > 0) {
                    picture.shownAt(dx / (level + 1), dy / (level + 1), want);
                } else {
                    picture.shownAt(dx * (1 - level), dy * (1 - level), want);
                }
                if (std::memcmp(want, bufferPixel(bx, by), 4) != 0)
                    return "buffer (" + std::to_string(bx) + "," + std::to_string(by) + ") display (" +
                           std::to_string(dx) + "," + std::to_string(dy) + ") level " + std::to_string(level);
            }
        }
        return "";
    }
};

class CanvasTest : public LibraryTest {};

TEST_F(CanvasTest, FittingPicksTheLevelAndCentres)
{
    struct Case {
        int32_t pw, ph, ww, wh;
        int32_t level;
        BBOX window;
    };
    const std::vector<Case> cases = {
        {40, 30, 40, 30, 0, {0, 0, 39, 29}},       // exactly the window
        {20, 10, 40, 30, 0, {-10, -10, 29, 19}},   // smaller: centred
        {100, 60, 40, 30, -2, {-5, -3, 36, 24}},   // 2.5 times: 1:3
        {1600, 20, 40, 30, -15, {-14, 30, 69, 15}}, // 40 times stops at -15
    };
    for (const Case &c : cases) {
        Display d(c.pw, c.ph, c.ww, c.wh);
        ASSERT_EQ(errorCode[errorLevel], 0);
        d.canvas->fitPicture();
        EXPECT_EQ(d.canvas->viewZoomLevel(), c.level) << c.pw;
        EXPECT_EQ(d.canvas->viewWindowBox(), c.window) << c.pw;
        EXPECT_EQ(d.mismatch(), "") << c.pw;
        EXPECT_EQ(d.surface.scrollPosition(), (DISPLAY_POINT{c.window.left, c.window.top}));
    }
}

TEST_F(CanvasTest, ZoomScrollAndResizeKeepTheBufferTrue)
{
    // Each step is followed by a check of every buffer pixel against the
    // picture, so pixels kept by scrolling and resizing are checked as well
    // as the strips redrawn.
    struct Step {
        char op; // z zoom to level at point, s scroll by, r resize to, f factor
        int32_t a, b, c;
    };
    const std::vector<Step> steps = {
        {'z', 1, 50, 40},  {'s', 1, 0, 0},   {'s', -3, 2, 0},  {'s', 7, 5, 0},  {'z', 3, 10, 10},
        {'s', 1, 1, 0},    {'r', 37, 29, 0}, {'s', -2, -9, 0}, {'z', -1, 60, 60}, {'s', 3, 1, 0},
        {'z', -2, 0, 0},   {'s', 5, 5, 0},   {'r', 90, 70, 0}, {'z', 0, 100, 80}, {'s', -4, 3, 0},
        {'f', 2, 0, 0},    {'f', -2, 0, 0},  {'f', -2, 0, 0},  {'r', 20, 20, 0}, {'s', 500, 500, 0},
        {'z', 15, 190, 150}, {'s', -1, -1, 0},
    };
    for (bool block : {true, false}) {
        Display d(200, 160, 48, 36, FALSE);
        d.picture.use_block = block;
        d.canvas->fitPicture();
        ASSERT_EQ(d.mismatch(), "");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step &s = steps[i];
            switch (s.op) {
            case 'z': d.canvas->zoomToAt(s.a, LONG_POINT(s.b, s.c)); break;
            case 's': d.canvas->scrollBy(s.a, s.b); break;
            case 'r': d.canvas->resizeTo(s.a, s.b); break;
            case 'f': d.canvas->zoomByFactor(float(s.a)); break;
            }
            ASSERT_EQ(errorCode[errorLevel], 0) << i;
            ASSERT_EQ(d.mismatch(), "") << "step " << i << " block " << block;
            // The window never leaves the picture when it is smaller.
            // (Scrolling is bounded by the view, not the canvas.)
            const BBOX &w = d.canvas->viewWindowBox(), &p = d.canvas->viewPictureDisplayBox();
            if (s.op != 's' && w.right - w.left <= p.right - p.left) {
                EXPECT_TRUE(w.left >= p.left && w.right <= p.right) << i << " " << w.left << " " << w.right << " " << p.right;
            }
        }
    }
}

// Rows long enough for the wide copies, starting at every alignment of
// the buffer's lines, at every level from -3 to 3, drawn as a picture
// hands its tiles over and through the routines alone.
TEST_F(CanvasTest, WideRowsAtEveryLevelAndAlignmentShowThePicture)
{
    for (bool as_picture : {true, false}) {
        Display d(1300, 900, 403, 41, FALSE);
        d.picture.as_picture = as_picture;
        for (int32_t level = -3; level <= 3; ++level) {
            d.canvas->zoomToAt(level, LONG_POINT(300, 200));
            ASSERT_EQ(d.mismatch(), "") << "as picture " << as_picture;
            for (int32_t shift : {1, 2, 3, 5, 16}) {
                d.canvas->scrollBy(shift, shift % 3);
                ASSERT_EQ(d.mismatch(), "") << "scrolled by " << shift << " as picture " << as_picture;
                d.canvas->redrawArea(d.canvas->viewWindowBox());
                ASSERT_EQ(d.mismatch(), "") << "redrawn after " << shift << " as picture " << as_picture;
            }
        }
    }
}

// Sets the size from which magnified redraws stream, for one scope.
struct StreamBound {
    explicit StreamBound(std::size_t bytes) : kept(CANVAS_LAYER::viewStreamFromBytes())
    {
        CANVAS_LAYER::setStreamFromBytes(bytes);
    }
    ~StreamBound() { CANVAS_LAYER::setStreamFromBytes(kept); }
    StreamBound(const StreamBound &) = delete;
    StreamBound &operator=(const StreamBound &) = delete;
    std::size_t kept;
};

// A seeded walk over level, window and picture size, scroll position (so
// every alignment of the buffer's lines) and the ways tiles arrive (as a
// picture hands them over, through the block or the pixel routine, stored
// reduced), each window redrawn and scrolled with streamed rows and with
// plain ones over a buffer of junk: both show the picture.
TEST_F(CanvasTest, StreamedAndPlainRedrawsShowThePicture)
{
    uint32_t seed = 1214;
    if (const char *env = std::getenv("LW_CANVAS_WALK_SEED"))
        seed = uint32_t(std::strtoul(env, nullptr, 10));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LW_CANVAS_WALK_SEED)");
    std::mt19937 random(seed);
    auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int step = 0; step < 48; ++step) {
        const int32_t pw = pick(1, 900), ph = pick(1, 260);
        Display d(pw, ph, pick(1, 700), pick(1, 20), FALSE);
        d.picture.as_picture = pick(0, 1) == 1;
        d.picture.use_block = pick(0, 1) == 1;
        d.picture.stored_scale = pick(1, 2);
        const int32_t level = pick(-3, 3);
        d.canvas->zoomToAt(level, LONG_POINT(pick(0, pw - 1), pick(0, ph - 1)));
        const int32_t sx = pick(-70, 70), sy = pick(-6, 6);
        for (bool stream : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + " level " + std::to_string(level) +
                         (stream ? " streamed" : " plain"));
            StreamBound bound(stream ? 0 : std::numeric_limits<std::size_t>::max());
            std::memset(d.surface.pixels(), 0xa5, std::size_t(d.surface.width()) * d.surface.height() * 4);
            d.canvas->redrawArea(d.canvas->viewWindowBox());
            ASSERT_EQ(d.mismatch(), "");
            d.canvas->scrollBy(sx, sy);
            ASSERT_EQ(d.mismatch(), "");
            d.canvas->scrollBy(-sx, -sy);
            ASSERT_EQ(d.mismatch(), "");
        }
    }
}

TEST_F(CanvasTest, MagnifiedEdgesAndReducedSampling)
{
    Display d(64, 64, 9, 7, FALSE);
    d.canvas->zoomToAt(1, LONG_POINT(10, 10));
    d.canvas->scrollTo(11, 10); // odd first display column
    ASSERT_EQ(d.canvas->viewWindowBox().left, 11);
    // Display column 11 is the second half of picture column 5: a block of
    // one pixel, then picture column 6 over two.
    uint8_t p5[4], p6[4];
    TestPicture::pixelAt(5, 5, p5);
    TestPicture::pixelAt(6, 5, p6);
    EXPECT_EQ(std::memcmp(d.bufferPixel(0, 0), p5, 4), 0);
    EXPECT_EQ(std::memcmp(d.bufferPixel(1, 0), p6, 4), 0);
    EXPECT_EQ(std::memcmp(d.bufferPixel(2, 0), p6, 4), 0);
    EXPECT_EQ(d.mismatch(), "");

    d.canvas->zoomToAt(-1, LONG_POINT(0, 0));
    uint8_t p22[4];
    TestPicture::pixelAt(2, 2, p22); // display (1, 1) samples picture (2, 2)
    EXPECT_EQ(std::memcmp(d.bufferPixel(1, 1), p22, 4), 0);
    EXPECT_EQ(d.mismatch(), "");
}

TEST_F(CanvasTest, TilesHandedOverAsAPictureDoesShowOnAFreshBuffer)
{
    Display d(200, 160, 48, 36, FALSE);
    d.picture.as_picture = true;
    for (int32_t level : {0, 2, -1}) {
        d.canvas->zoomToAt(level, LONG_POINT(100, 80));
        for (int twice = 0; twice < 2; ++twice) {
            d.canvas->redrawArea(d.canvas->viewWindowBox());
            EXPECT_EQ(d.mismatch(), "") << twice;
        }
    }
}

TEST_F(CanvasTest, ColourMappedPicturesShowTheirArraysColours)
{
    // Each channel value v shows as a value of its own per channel.
    std::vector<unsigned char> colours(256 * 4);
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 4; ++k)
            colours[std::size_t(v) * 4 + k] = uint8_t(255 - v + 40 * k);
    Display d(200, 160, 48, 36, FALSE);
    d.picture.colours = colours.data();
    d.picture.updateDisplayColorArray(colours.data());
    for (int32_t level : {0, 2, -1, -2}) {
        d.canvas->zoomToAt(level, LONG_POINT(100, 80));
        d.canvas->redrawArea(d.canvas->viewWindowBox());
        EXPECT_EQ(d.mismatch(), "");
    }
}

// Tiles of a reduced store (one stored pixel per 2 x 2 picture pixels)
// show the stored pixel under every picture pixel drawn, at every level:
// zoomed out by a multiple of the store's factor, by another factor, not
// at all and magnified; with and without the block routine.
TEST_F(CanvasTest, ReducedStoreTilesShowAtEveryLevel)
{
    for (bool block : {true, false}) {
        Display d(700, 520, 90, 70, FALSE);
        d.picture.stored_scale = 2;
        d.picture.use_block = block;
        d.canvas->redrawArea(d.canvas->viewWindowBox());
        EXPECT_EQ(d.mismatch(), "");
        for (int32_t level : {1, -1, -2, -3, 2, -5}) {
            SCOPED_TRACE("level " + std::to_string(level) + (block ? " block" : " pixel"));
            d.canvas->zoomToAt(level, LONG_POINT(333, 257));
            EXPECT_EQ(d.mismatch(), "");
            d.canvas->scrollBy(3, -5);
            EXPECT_EQ(d.mismatch(), "");
        }
    }
}

TEST_F(CanvasTest, DisplayModesConvertEveryPixel)
{
    for (int32_t mode = DISPLAY_NORMAL; mode <= DISPLAY_CMYK; ++mode) {
        Display d(12, 10, 12, 10);
        d.canvas->redrawArea(d.canvas->viewWindowBox());
        d.canvas->setDisplayMode(mode);
        ASSERT_EQ(errorCode[errorLevel], 0) << mode;
        for (int32_t y = 0; y < 10; ++y) {
            for (int32_t x = 0; x < 12; ++x) {
                uint8_t want[4];
                TestPicture::pixelAt(x, y, want);
                if (DisplayPixelRoutine r = displayPixelTable[OTYPE_RGBA][mode])
                    r(want);
                ASSERT_EQ(std::memcmp(d.bufferPixel(x, y), want, 4), 0) << "mode " << mode << " at " << x << "," << y;
            }
        }
    }
    // The channel views by their definition, on the pixel at (0, 0):
    // alpha 255, red 1, green 2, blue 0.
    struct ModeCase {
        int32_t mode;
        uint8_t shown[4];
    };
    const std::vector<ModeCase> views = {
        {DISPLAY_RED, {255, 1, 0, 0}},       {DISPLAY_GREEN, {255, 0, 2, 0}},
        {DISPLAY_BLUE, {255, 0, 0, 0}},      {DISPLAY_CYAN, {255, 0, 254, 254}},
        {DISPLAY_MAGENTA, {255, 253, 0, 253}}, {DISPLAY_YELLOW, {255, 255, 255, 0}},
        {DISPLAY_GRAY, {255, 1, 1, 1}}, // 0.30 + 1.18 + 0 truncated
    };
    for (const ModeCase &c : views) {
        Display d(4, 4, 4, 4);
        d.canvas->setDisplayMode(c.mode);
        EXPECT_EQ(std::memcmp(d.bufferPixel(0, 0), c.shown, 4), 0) << c.mode;
    }

    Display d(12, 10, 12, 10);
    d.canvas->setDisplayMode(DISPLAY_GRAY);
    for (int32_t bad : {0, 13, -1}) {
        d.surface.clearInvalidated();
        d.canvas->setDisplayMode(bad);
        EXPECT_EQ(takeError(), ERR_INVALID_DISPLAY_MODE) << bad;
        EXPECT_EQ(d.canvas->viewDisplayMode(), DISPLAY_GRAY);
        EXPECT_TRUE(d.surface.invalidated().empty());
    }
    const int supplies = d.picture.supplies;
    d.canvas->setDisplayMode(DISPLAY_GRAY); // the current mode: nothing
    EXPECT_EQ(d.picture.supplies, supplies);
    EXPECT_TRUE(d.surface.invalidated().empty());
}

TEST_F(CanvasTest, NoOpsAndRefusals)
{
    Display d(100, 100, 30, 20);
    d.canvas->fitPicture();
    d.surface.clearInvalidated();
    const int supplies = d.picture.supplies;
    d.canvas->scrollBy(0, 0);
    d.canvas->resizeTo(30, 20);
    d.canvas->zoomTo(d.canvas->viewZoomLevel()); // the current level
    EXPECT_EQ(d.picture.supplies, supplies);
    EXPECT_TRUE(d.surface.invalidated().empty());

    d.canvas->zoomTo(16);
    EXPECT_EQ(d.canvas->viewZoomLevel(), 15);
    for (auto size : std::vector<std::pair<int32_t, int32_t>>{{0, 20}, {30, -1}}) {
        d.canvas->resizeTo(size.first, size.second);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    }
    d.canvas->resizeTo(INT32_MAX, 2); // no buffer that large
    EXPECT_EQ(takeError(), ERR_CANVAS_OUT_OF_MEMORY);
    EXPECT_EQ(d.surface.width(), 30);
    EXPECT_EQ(d.mismatch(), "");
    d.canvas->zoomByFactor(0.0f);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(d.canvas->viewZoomLevel(), 15);

    Display from_zero(100, 100, 30, 20);
    from_zero.canvas->zoomByFactor(2.0f);
    EXPECT_EQ(from_zero.canvas->viewZoomLevel(), 1);
    Display from_zero2(100, 100, 30, 20);
    from_zero2.canvas->zoomByFactor(-2.0f);
    EXPECT_EQ(from_zero2.canvas->viewZoomLevel(), -1);
}

TEST_F(CanvasTest, ConstructionNeedsASizedPicture)
{
    TestPicture empty(0, 5);
    OFFSCREEN_SURFACE surface(10, 10);
    V787_CANVAS canvas(&surface, &empty, nullptr, TRUE);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(canvas.viewBaseLayer(), nullptr);
    canvas.fitPicture(); // nothing to show, nothing done
    canvas.scrollBy(3, 3);
    EXPECT_EQ(errorCode[errorLevel], 0);

    REND_LAYER_CLIENT *none = nullptr;
    (void)none;
    OFFSCREEN_SURFACE no_pixels(0, 0);
    TestPicture picture(4, 4);
    V787_CANVAS without_surface(&no_pixels, &picture, nullptr, TRUE);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

TEST_F(CanvasTest, PickColorReadsOnlyInsideTheBuffer)
{
    Display d(50, 50, 20, 20, FALSE);
    d.canvas->zoomToAt(2, LONG_POINT(0, 0));
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    uint8_t rgb[3] = {1, 2, 3};
    ASSERT_TRUE(d.canvas->pickColor(LONG_POINT(4, 5), rgb));
    uint8_t want[4];
    TestPicture::pixelAt(4, 5, want);
    EXPECT_EQ(std::memcmp(rgb, want + 1, 3), 0);
    for (LONG_POINT outside : {LONG_POINT(40, 5), LONG_POINT(-1, 0), LONG_POINT(INT32_MAX, INT32_MIN)}) {
        uint8_t keep[3] = {7, 8, 9};
        EXPECT_FALSE(d.canvas->pickColor(outside, keep));
        EXPECT_EQ(keep[0], 7);
        EXPECT_EQ(keep[2], 9);
    }
}

TEST_F(CanvasTest, PolylinesAndGridInvertTwiceToNothing)
{
    Display d(60, 40, 30, 20, FALSE);
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    d.canvas->scrollBy(5, 3);
    const std::vector<uint8_t> clean(d.surface.pixels(), d.surface.pixels() + 30 * 20 * 4);
    const LONG_POINT band[] = {LONG_POINT(6, 4), LONG_POINT(20, 4), LONG_POINT(20, 15), LONG_POINT(6, 4)};
    d.canvas->drawPolyline(band, 4, 0, 0);
    EXPECT_NE(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0);
    d.canvas->drawPolyline(band, 4, 0, 0);
    EXPECT_EQ(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0);
    d.grid.setShown(TRUE);
    EXPECT_NE(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0);
    d.grid.setShown(FALSE);
    EXPECT_EQ(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0);
}

// A text whose glyphs are picked out shows its outline dashed and the
// picked glyphs solid over it: on the same pixels the two must not wipe
// each other out, and each drawn again takes itself away.
TEST_F(CanvasTest, ADashedBandAndASolidOneOnTheSamePixelsBothStayInSight)
{
    Display d(60, 40, 30, 20, FALSE);
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    const std::vector<uint8_t> clean(d.surface.pixels(), d.surface.pixels() + 30 * 20 * 4);
    const LONG_POINT band[] = {LONG_POINT(2, 3), LONG_POINT(25, 3), LONG_POINT(25, 15), LONG_POINT(2, 3)};
    d.canvas->drawPolyline(band, 4, 0, RBAND_PEN_DASHED);
    d.canvas->drawPolyline(band, 4, 0, RBAND_PEN_SOLID);
    EXPECT_NE(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0);
    d.canvas->drawPolyline(band, 4, 0, RBAND_PEN_SOLID);
    EXPECT_NE(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0) << "the dashed band alone shows";
    d.canvas->drawPolyline(band, 4, 0, RBAND_PEN_DASHED);
    EXPECT_EQ(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0);
}

TEST_F(CanvasTest, SizeChangesAndVanishingLayers)
{
    Display d(100, 80, 30, 20);
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    d.picture.resize(200, 160);
    d.picture.noteSizeChanged();
    ASSERT_EQ(errorCode[errorLevel], 0);
    EXPECT_EQ(d.canvas->viewPictureBox(), BBOX(0, 0, 199, 159));
    EXPECT_EQ(d.mismatch(), "");
    // The window's centre followed the picture's scale.
    const BBOX &w = d.canvas->viewWindowBox();
    EXPECT_NEAR((w.left + w.right) / 2, 100, 2);
    EXPECT_NEAR((w.top + w.bottom) / 2, 80, 2);

    auto gone = std::make_unique<TestPicture>(40, 40);
    OFFSCREEN_SURFACE surface(10, 10);
    V787_CANVAS canvas(&surface, gone.get(), nullptr, FALSE);
    gone.reset(); // the render layer goes first
    EXPECT_EQ(canvas.viewBaseLayer()->viewRendLayer(), nullptr);
    canvas.redrawArea(canvas.viewWindowBox());
    canvas.scrollBy(2, 2);
    canvas.noteSizeChanged();
    EXPECT_EQ(errorCode[errorLevel], 0);
}


// A render layer that paints one opaque square over a cleared box, like an
// overlay showing a small picture.
class SquareLayer : public REND_LAYER {
public:
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box) override
    {
        layer->clearToEmpty();
        if (errorPending() || !square)
            return;
        std::vector<char> data(4 * 4 * 4);
        for (std::size_t i = 0; i < data.size(); i += 4) {
            data[i] = char(255);
            data[i + 1] = char(200);
            data[i + 2] = 10;
            data[i + 3] = 20;
        }
        TILE tile(data.data(), BBOX(4, 4, 7, 7), OTYPE_RGBA, 0, 0, 1);
        (void)box;
        layer->updatePixels(&tile, LONG_POINT(0, 0), pixelRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_REPLACE],
                            blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_REPLACE], 255, nullptr);
    }
    bool square = true;
};

// The picture composited with the square layer's pixels, at level 0.
std::string layeredMismatch(Display &d)
{
    const BBOX &win = d.canvas->viewWindowBox();
    for (int32_t by = 0; by < d.surface.height(); ++by) {
        for (int32_t bx = 0; bx < d.surface.width(); ++bx) {
            const int64_t x = int64_t(bx) + win.left, y = int64_t(by) + win.top;
            uint8_t want[4];
            const bool inside = x >= 0 && y >= 0 && x < d.picture.width && y < d.picture.height;
            // Layers are composed over the picture only.
            if (!inside) {
                std::memset(want, CANVAS_OUTSIDE_BYTE, 4);
                if (std::memcmp(want, d.bufferPixel(bx, by), 4) != 0)
                    return "outside (" + std::to_string(bx) + "," + std::to_string(by) + ")";
                continue;
            }
            TestPicture::pixelAt(x, y, want);
            // The cleared part of the layer lets the picture through.
            uint8_t layer[4] = {0, 0, 0, 0};
            if (x >= 4 && x <= 7 && y >= 4 && y <= 7) {
                layer[0] = 255, layer[1] = 200, layer[2] = 10, layer[3] = 20;
            }
            // The canvas composes with the block routine when there is one.
            if (BlockRoutine block = blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_COMPOSITE])
                block(layer, want, 255, nullptr, 1, 1, 4, 4, 4, 4, 0, 0);
            else
                pixelRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_COMPOSITE](layer, want, 255, nullptr);
            if (std::memcmp(want, d.bufferPixel(bx, by), 4) != 0) {
                const uint8_t *got = d.bufferPixel(bx, by);
                return "buffer (" + std::to_string(bx) + "," + std::to_string(by) + ") want " +
                       std::to_string(want[0]) + " " + std::to_string(want[1]) + " got " + std::to_string(got[0]) +
                       " " + std::to_string(got[1]);
            }
        }
    }
    return "";
}

TEST_F(CanvasTest, ActiveLayersDrawIntoTheirOwnBuffersUntilHidden)
{
    Display d(40, 30, 24, 20, FALSE);
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    SquareLayer squares;
    CANVAS_LAYER *layer = nullptr;
    d.canvas->addLayer(&squares, &layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isShown());
    EXPECT_EQ(layer->viewBuffer(), nullptr); // inactive until it draws
    EXPECT_FALSE(d.canvas->baseHasOwnBuffer());

    layer->show();
    ASSERT_FALSE(errorPending());
    EXPECT_NE(layer->viewBuffer(), nullptr);
    EXPECT_TRUE(d.canvas->baseHasOwnBuffer());
    EXPECT_EQ(layeredMismatch(d), "");
    // Every buffer keeps its pixels through moves, outside parts included.
    const struct {
        char op;
        int32_t a, b;
    } steps[] = {{'s', 3, 2}, {'s', -9, -4}, {'r', 31, 17}, {'s', 12, 15}, {'r', 50, 40}, {'s', 0, 0}};
    for (const auto &step : steps) {
        if (step.op == 's')
            d.canvas->scrollBy(step.a, step.b);
        else
            d.canvas->resizeTo(step.a, step.b);
        ASSERT_FALSE(errorPending());
        ASSERT_EQ(layeredMismatch(d), "") << step.op << step.a << "," << step.b;
    }
    // A layer the canvas does not hold is refused; hiding gives the buffer
    // back and the base draws into the display again.
    SquareLayer stranger;
    CANVAS_LAYER outsider(d.canvas.get(), &stranger, FALSE, TRUE);
    d.canvas->noteInactiveLayer(&outsider, BBOX(0, 0, 3, 3));
    EXPECT_EQ(takeError(), ERR_CANVAS_LAYER_NOT_FOUND);
    layer->hide();
    EXPECT_EQ(layer->viewBuffer(), nullptr);
    EXPECT_FALSE(d.canvas->baseHasOwnBuffer());
    EXPECT_EQ(d.mismatch(), "");

    // Removing a shown layer takes its pixels off the window.
    layer->show();
    EXPECT_EQ(layeredMismatch(d), "");
    d.canvas->removeLayer(layer);
    EXPECT_EQ(d.canvas->viewLayers().size(), 0u);
    EXPECT_FALSE(d.canvas->baseHasOwnBuffer());
    EXPECT_EQ(d.mismatch(), "");
    d.canvas->removeLayer(layer);
    EXPECT_EQ(takeError(), ERR_CANVAS_LAYER_NOT_FOUND);
}

TEST_F(CanvasTest, ALayerShownInAnotherDisplayModeTakesTheBaseUnconverted)
{
    Display d(40, 30, 24, 20, FALSE);
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    d.canvas->setDisplayMode(DISPLAY_GRAY);
    SquareLayer squares;
    squares.square = false;
    CANVAS_LAYER *layer = nullptr;
    d.canvas->addLayer(&squares, &layer);
    layer->show();
    layer->hide();
    d.canvas->setDisplayMode(DISPLAY_NORMAL);
    EXPECT_EQ(d.mismatch(), "");
}

struct CanvasFlags : TestPicture::CANVAS_FLAGS {
    explicit CanvasFlags(V787_CANVAS *c) : canvas(c) {}
    Boolean moving() override { return canvas->isMoving(); }
    Boolean allowed() override { return canvas->isRedrawAllowed(); }
    V787_CANVAS *canvas;
};

TEST_F(CanvasTest, FastModeSamplesTheReducedStoresAtEveryLevel)
{
    // The fast-mode factor is the zoom-out factor, or lags behind a zoom.
    const struct {
        int32_t factor, level;
    } cases[] = {{2, -1}, {4, -3}, {3, -2}, {2, -3}, {2, 0}, {2, 1}, {4, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.factor) + " level " + std::to_string(c.level));
        Display d(600, 400, 50, 40, FALSE);
        d.picture.setFastMode(c.factor);
        d.canvas->zoomToAt(c.level, LONG_POINT(300, 200));
        d.canvas->redrawArea(d.canvas->viewWindowBox());
        ASSERT_EQ(d.mismatch(), "");
        d.canvas->scrollBy(7, -5);
        d.canvas->resizeTo(61, 33);
        d.canvas->scrollBy(-13, 11);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(d.mismatch(), "");
    }
}

TEST_F(CanvasTest, DeferredRedrawCollectsWhatMovesUncoverAndFlushesIt)
{
    Display d(600, 400, 50, 40, FALSE);
    CanvasFlags flags(d.canvas.get());
    d.picture.canvas_flags = &flags;
    d.picture.setFastMode(2);
    d.canvas->zoomTo(-1);
    ASSERT_EQ(d.mismatch(), "");

    // Not deferring: a move redraws at once and collects nothing.
    d.canvas->scrollBy(4, 0);
    EXPECT_TRUE(d.canvas->viewDeferredBox().isEmpty());
    EXPECT_EQ(d.mismatch(), "");

    // The picture puts every canvas showing it into the mode.
    d.picture.setDeferredRedraw(TRUE);
    EXPECT_TRUE(d.canvas->isDeferredRedraw());
    d.canvas->flushDeferredRedraw(FALSE); // redraws not allowed yet
    const BBOX before = d.canvas->viewWindowBox();
    d.canvas->scrollBy(6, 0);
    d.canvas->scrollBy(0, -3);
    EXPECT_GT(d.picture.skipped, 0);
    EXPECT_NE(d.mismatch(), ""); // the strips wait
    const BBOX &deferred = d.canvas->viewDeferredBox();
    EXPECT_EQ(deferred, BBOX(before.top - 3, before.left + 6, before.right + 6, before.bottom));
    // Flushing while still not allowed keeps the box.
    d.canvas->flushDeferredRedraw(FALSE);
    EXPECT_FALSE(d.canvas->viewDeferredBox().isEmpty());
    d.canvas->flushDeferredRedraw(TRUE);
    EXPECT_TRUE(d.canvas->viewDeferredBox().isEmpty());
    EXPECT_EQ(d.mismatch(), "");

    // Leaving the mode redraws the window whatever was missed.
    d.canvas->flushDeferredRedraw(FALSE);
    d.canvas->scrollBy(-20, 9);
    EXPECT_NE(d.mismatch(), "");
    d.canvas->flushDeferredRedraw(TRUE);
    d.picture.setDeferredRedraw(FALSE);
    EXPECT_FALSE(d.canvas->isDeferredRedraw());
    EXPECT_TRUE(d.canvas->viewDeferredBox().isEmpty());
    EXPECT_EQ(d.mismatch(), "");
    EXPECT_FALSE(errorPending());
}

TEST_F(CanvasTest, OverlaysRedrawAfterThePaint)
{
    Display d(60, 40, 30, 20, FALSE);
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    const std::vector<uint8_t> clean(d.surface.pixels(), d.surface.pixels() + 30 * 20 * 4);
    // A hidden grid draws nothing; a shown one inverts its lines in the box
    // each time the view reports it painted there.
    d.canvas->redrawOverlays(d.canvas->viewWindowBox());
    EXPECT_EQ(std::memcmp(clean.data(), d.surface.pixels(), clean.size()), 0);
    d.grid.setShown(TRUE);
    const std::vector<uint8_t> gridded(d.surface.pixels(), d.surface.pixels() + clean.size());
    std::memcpy(d.surface.pixels(), clean.data(), clean.size()); // the view painted over the lines
    d.canvas->redrawOverlays(d.canvas->viewWindowBox());
    EXPECT_EQ(std::memcmp(gridded.data(), d.surface.pixels(), clean.size()), 0);
}

// Rubber bands and grid lines are inverted into the buffer; a redraw of a
// part of the window composes fresh pixels there, and the marks must come
// back in that part only — inverting them again outside it would erase
// them (the square crosses the redrawn box's edges).
TEST_F(CanvasTest, MarksStayThroughARedrawOfPartOfTheWindow)
{
    RBAND_REND_LAYER bands;
    Display d(60, 40, 30, 20, FALSE, &bands);
    d.canvas->redrawArea(d.canvas->viewWindowBox());
    const std::vector<uint8_t> clean(d.surface.pixels(), d.surface.pixels() + 30 * 20 * 4);
    SQUARE_OUTLINE square(2, 3, 10);
    bands.addShape(&square, 1, FALSE);
    d.grid.setShown(TRUE);
    const std::vector<uint8_t> marked(d.surface.pixels(), d.surface.pixels() + clean.size());
    ASSERT_NE(marked, clean);
    const BBOX parts[] = {
        BBOX(0, 0, 29, 19), // the whole window
        BBOX(5, 6, 20, 9),  // across the square's right side and a grid line
        BBOX(0, 0, 4, 4),   // the square's top-left corner only
        BBOX(17, 0, 29, 19), // beside the square, over grid lines
    };
    for (const BBOX &part : parts) {
        SCOPED_TRACE(std::to_string(part.left) + "," + std::to_string(part.top) + "-" + std::to_string(part.right) +
                     "," + std::to_string(part.bottom));
        d.canvas->redrawArea(part);
        EXPECT_EQ(std::vector<uint8_t>(d.surface.pixels(), d.surface.pixels() + clean.size()), marked);
    }
    // Taken off, the marks leave the picture as it was.
    bands.removeShape(&square, 1);
    d.grid.setShown(FALSE);
    EXPECT_EQ(std::vector<uint8_t>(d.surface.pixels(), d.surface.pixels() + clean.size()), clean);
    EXPECT_FALSE(errorPending());
}
} // namespace
