/*
 * Renders overlays through real canvases into offscreen surfaces and compares the bytes with
 * pixels worked out independently. Each test first draws a host picture alone, then adds an
 * OVERLAY_LAYER to the canvas, which hands back the CANVAS_LAYER used to show, hide and remove it.
 * The overlaid picture is a stub that passes out a small store and counts how often it is held
 * open, so the tests check the pixels and the balance of opens and closes together. Boxes include
 * their right and bottom edges and are written top, left, right, bottom, while points are written
 * x, y.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tests/display_test_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/tests/grey_source.h"
#include "platform/display_surface.h"

namespace {

// A picture held open by the overlay, showing a grey store.
class ShownPicture : public OVERLAID_PICTURE {
public:
    // The store is only borrowed: the tests keep it in a unique_ptr declared before this object,
    // so it outlives the picture.
    explicit ShownPicture(PIX_STORE *display) : store(display) {}
    void open(Boolean, Boolean) override { ++opens; }
    void close(Boolean) override { --opens; }
    void viewDisplayStore(PIX_STORE **store_ptr) override { *store_ptr = store; }
    PIX_STORE *store;
    // Opens less closes. 1 means the picture is held once, and 0 at the end of a test means every
    // open was matched by a close.
    int opens = 0;
};

class OverlayDisplayTest : public SessionFoldersTest {};

// Whether every pixel of the window inside `box` (display = picture
// coordinates at level 0) differs from the plain picture, and every pixel
// outside it shows the plain picture.
std::string overlayShownIn(OFFSCREEN_SURFACE &surface, const BBOX &box, const BBOX &picture_box)
{
    // Returns at the first wrong pixel, naming it as "pixel (x,y)", or an empty string when all
    // agree, so a failed EXPECT_EQ against "" prints the place. The surface must cover
    // picture_box, as nothing here clips.
    for (int32_t y = picture_box.top; y <= picture_box.bottom; ++y)
        for (int32_t x = picture_box.left; x <= picture_box.right; ++x) {
            uint8_t plain[4];
            TestPicture::pixelAt(x, y, plain);
            const uint8_t *shown = surface.pixels() + (std::size_t(y) * surface.width() + x) * 4;
            const bool inside = y >= box.top && y <= box.bottom && x >= box.left && x <= box.right;
            // Inside the box only a difference from the host is required, not a particular colour.
            // An overlaid pixel that happened to blend to exactly the host's four bytes would
            // therefore be reported as wrong.
            if (inside ? std::memcmp(shown, plain, 4) == 0 : std::memcmp(shown, plain, 4) != 0)
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return "";
}

TEST_F(OverlayDisplayTest, AnOverlayShownOnTheCanvasCoversItsBoxUntilHidden)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    std::unique_ptr<RASTER_FILE> store(makeGreySource(20, 10));
    ShownPicture overlaid(store.get());
    TestPicture host(48, 32);
    OFFSCREEN_SURFACE surface(48, 32);
    V787_CANVAS canvas(&surface, &host, nullptr, FALSE);
    canvas.redrawArea(canvas.viewWindowBox());
    // A copy, not a pointer, because later drawing overwrites the surface in place. It is the
    // baseline for both the hidden state and the state after hiding.
    const std::vector<uint8_t> plain(surface.pixels(), surface.pixels() + 48 * 32 * 4);
    const uint8_t tint[4] = {255, 255, 51, 0};
    {
        // The overlay lives in an inner block so that its destructor has run before opens is
        // checked for 0. Nothing in this test releases the picture explicitly.
        OVERLAY_LAYER overlay(nullptr, &host, 0.25f, tint);
        CANVAS_LAYER *layer = nullptr;
        canvas.addLayer(&overlay, &layer);
        ASSERT_NE(layer, nullptr);
        // Set while hidden: nothing reaches the window.
        overlay.setOverlayPicture(&overlaid, LONG_POINT(10, 5));
        EXPECT_EQ(std::memcmp(plain.data(), surface.pixels(), plain.size()), 0);
        layer->show();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BBOX all(0, 0, 47, 31);
        // A 20 x 10 store at x 10, y 5 covers columns 10 to 29 and rows 5 to 14, hence top 5, left
        // 10, right 29, bottom 14.
        EXPECT_EQ(overlayShownIn(surface, BBOX(5, 10, 29, 14), all), "");
        // Moved: the old place shows the plain picture again.
        overlay.setOverlayPicture(&overlaid, LONG_POINT(20, 20));
        EXPECT_EQ(overlayShownIn(surface, BBOX(20, 20, 39, 29), all), "");
        // Setting the same picture a second time must leave it held once, not twice.
        EXPECT_EQ(overlaid.opens, 1);
        // Another opacity redraws the box with other pixels.
        const std::vector<uint8_t> before(surface.pixels(), surface.pixels() + plain.size());
        overlay.setOverlayOpacity(0.8f);
        // The box check alone would pass if the opacity change were ignored, since the old pixels
        // also differ from the host. Comparing with the earlier copy proves that the window was
        // redrawn.
        EXPECT_NE(std::memcmp(before.data(), surface.pixels(), plain.size()), 0);
        EXPECT_EQ(overlayShownIn(surface, BBOX(20, 20, 39, 29), all), "");
        layer->hide();
        EXPECT_EQ(std::memcmp(plain.data(), surface.pixels(), plain.size()), 0);
        canvas.removeLayer(layer);
    }
    EXPECT_EQ(overlaid.opens, 0);
    EXPECT_FALSE(errorPending());
}

// A width x height opaque RGBA store in memory, within one tile: `left`
// on its left half, `right` on the rest.  The caller deletes it.
RASTER_FILE *makeTwoColourSource(uint32_t width, uint32_t height, const uint8_t left[3], const uint8_t right[3])
{
    // Errors stay pending and the store is returned even when its page could not be had, so the
    // caller must check errorPending() before using the pixels.
    auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source->createDefault(width, height, OTYPE_RGBA, 0, 0);
    PAGE *page = nullptr;
    source->editPage(0, &page);
    if (errorPending() || page == nullptr)
        return source;
    uint32_t tw = 0, th = 0;
    source->viewTileSize(&tw, &th);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows in the page are a tile width apart, not a picture width, so the offset uses tw.
            // Using width would shear the picture whenever the tile is wider.
            unsigned char *p = page->data + (y * tw + x) * 4;
            // Byte 0 is the opacity and the three colour bytes follow it.
            p[0] = 255;
            // The halves split at width / 2 rounded down: width 20 gives columns 0 to 9 to `left`,
            // and an odd width would give `right` the extra column.
            std::memcpy(p + 1, x < width / 2 ? left : right, 3);
        }
    source->freePage(page);
    return source;
}

// An overlay with the session's tint shows its picture's own colours,
// faded by its opacity over the host, where the picture lies at its
// offset, and leaves the host untouched everywhere else.
TEST_F(OverlayDisplayTest, ATintedOverlayShowsItsPicturesColoursFadedOverTheHostAndNothingElsewhere)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    const uint8_t pink[3] = {239, 21, 128}, green[3] = {30, 160, 90};
    std::unique_ptr<RASTER_FILE> store(makeTwoColourSource(20, 10, pink, green));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ShownPicture overlaid(store.get());
    TestPicture host(48, 32);
    const uint8_t tint[4] = {255, 255, 51, 0};
    const struct {
        float opacity;
        // The second place hangs over the left edge, showing only source columns 6 to 19, and the
        // third runs past the right edge, showing only 0 to 17. Clipping must not shift the
        // colours.
        LONG_POINT at;
    } cases[] = {{0.2f, LONG_POINT(10, 5)}, {0.25f, LONG_POINT(-6, 20)}, {1.0f, LONG_POINT(30, 0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE("opacity " + std::to_string(c.opacity) + " at " + std::to_string(c.at.x) + "," +
                     std::to_string(c.at.y));
        OFFSCREEN_SURFACE surface(48, 32);
        V787_CANVAS canvas(&surface, &host, nullptr, FALSE);
        canvas.redrawArea(canvas.viewWindowBox());
        OVERLAY_LAYER overlay(nullptr, &host, c.opacity, tint);
        CANVAS_LAYER *layer = nullptr;
        canvas.addLayer(&overlay, &layer);
        ASSERT_NE(layer, nullptr);
        // Shown before it has a picture, the reverse of the first test, so here setting the
        // picture is what has to paint the window.
        layer->show();
        overlay.setOverlayPicture(&overlaid, c.at);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The expected weight goes through overlayOpacityValue, so it includes whatever that
        // function does to the fraction on its scale of 255.
        const double o = double(overlayOpacityValue(c.opacity)) / 255.0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                uint8_t plain[4];
                TestPicture::pixelAt(x, y, plain);
                const uint8_t *shown = surface.pixels() + (std::size_t(y) * 48 + x) * 4;
                // Signed 64-bit source coordinates: left of or above the overlay they become
                // negative and are caught by the range test below, where unsigned ones would wrap.
                // At offset -6, window column 0 is source column 6, still pink.
                const int64_t sx = int64_t(x) - c.at.x, sy = int64_t(y) - c.at.y;
                if (sx < 0 || sx >= 20 || sy < 0 || sy >= 10) {
                    ASSERT_EQ(std::memcmp(shown, plain, 4), 0) << "host changed at " << x << "," << y;
                    continue;
                }
                const uint8_t *source = sx < 10 ? pink : green;
                EXPECT_EQ(shown[0], 255);
                // A straight blend within 1.5 levels to allow for rounding. For example, a source
                // of 239 at weight 0.2 over a host of 100 expects 127.8, so 127 to 129 pass.
                for (int k = 1; k <= 3; ++k)
                    ASSERT_NEAR(double(shown[k]), source[k - 1] * o + plain[k] * (1.0 - o), 1.5)
                        << "channel " << k << " at " << x << "," << y;
            }
        overlay.releaseOverlayPicture();
        canvas.removeLayer(layer);
    }
    EXPECT_EQ(overlaid.opens, 0);
    EXPECT_FALSE(errorPending());
}

// The plain picture's pixels at level 0 over a window at the origin.
std::vector<uint8_t> plainWindow(int32_t w, int32_t h)
{
    std::vector<uint8_t> pixels(std::size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            TestPicture::pixelAt(x, y, &pixels[(std::size_t(y) * w + x) * 4]);
    return pixels;
}

// An overlay made without a tint shows its picture composited plainly: at
// full opacity the window shows the overlaid grey exactly.  Each picture
// set repaints the new box, the union of the old and the new, or the old
// box alone when the new picture covers nothing.
TEST_F(OverlayDisplayTest, AnUntintedOverlayCompositesPlainlyAndRepaintsWhatItLeavesAndTakes)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    std::unique_ptr<RASTER_FILE> store(makeGreySource(20, 10));
    // No createDefault follows, so this store has no dimensions and a picture showing it covers
    // nothing.
    std::unique_ptr<RASTER_FILE> unset(new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs()));
    ShownPicture overlaid(store.get()), nothing(unset.get());
    TestPicture host(48, 32);
    OFFSCREEN_SURFACE surface(48, 32);
    V787_CANVAS canvas(&surface, &host, nullptr, FALSE);
    canvas.redrawArea(canvas.viewWindowBox());
    OVERLAY_LAYER overlay(nullptr, &host, 1.0f, nullptr);
    CANVAS_LAYER *layer = nullptr;
    canvas.addLayer(&overlay, &layer);
    ASSERT_NE(layer, nullptr);
    layer->show();
    // The steps run in order on one overlay, each starting from the box the previous one left.
    // Moving from rows 5 to 14, columns 10 to 29 to rows 8 to 17, columns 20 to 39 gives the union
    // 5 to 17 by 10 to 39.
    const struct {
        const char *name;
        ShownPicture *picture;
        LONG_POINT at;
        BBOX repainted;   // display = picture coordinates
        BBOX shows_grey;  // where the overlaid picture shows, empty when nowhere
    } steps[] = {
        {"first picture: its box", &overlaid, LONG_POINT(10, 5), BBOX(5, 10, 29, 14), BBOX(5, 10, 29, 14)},
        {"moved: the union", &overlaid, LONG_POINT(20, 8), BBOX(5, 10, 39, 17), BBOX(8, 20, 39, 17)},
        {"a picture of nothing: the old box", &nothing, LONG_POINT(0, 0), BBOX(8, 20, 39, 17), BBOX(0, 0, -1, -1)},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // Forgets the areas reported so far, so what is read below belongs to this step alone.
        surface.clearInvalidated();
        overlay.setOverlayPicture(step.picture, step.at);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Guards the back() below, which is undefined on an empty list. Only the last reported
        // area is compared.
        ASSERT_FALSE(surface.invalidated().empty());
        const DISPLAY_RECT &last = surface.invalidated().back();
        EXPECT_EQ(last, (DISPLAY_RECT{step.repainted.top, step.repainted.left, step.repainted.right,
                                      step.repainted.bottom}));
        if (!step.shows_grey.isEmpty()) {
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 48; ++x) {
                    const bool inside = y >= step.shows_grey.top && y <= step.shows_grey.bottom &&
                                        x >= step.shows_grey.left && x <= step.shows_grey.right;
                    if (!inside)
                        continue;
                    // The subtraction cannot go negative here, because only pixels inside the
                    // overlaid box reach it, so the unsigned conversion keeps the true source
                    // coordinate.
                    const uint8_t g = greyLevel(uint32_t(x - step.at.x), uint32_t(y - step.at.y));
                    const uint8_t want[4] = {255, g, g, g};
                    ASSERT_EQ(std::memcmp(surface.pixels() + (std::size_t(y) * 48 + x) * 4, want, 4), 0)
                        << x << "," << y;
                }
        }
    }
    // Switching to another picture closes the one before, so only the picture set last is still
    // held at this point.
    EXPECT_EQ(overlaid.opens, 0);
    EXPECT_EQ(nothing.opens, 1);
    canvas.removeLayer(layer);
    EXPECT_EQ(std::memcmp(plainWindow(48, 32).data(), surface.pixels(), 48 * 32 * 4), 0);
}

// An overlay deleted while its canvas layer shows it leaves the window at
// once, and the next redraw equals the rendering without it, with or
// without another overlay still shown.
TEST_F(OverlayDisplayTest, AnOverlayDeletedWhileShownLeavesTheWindow)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    std::unique_ptr<RASTER_FILE> store(makeGreySource(20, 10));
    ShownPicture overlaid(store.get());
    const uint8_t tint[4] = {255, 255, 51, 0};
    TestPicture host(48, 32);
    for (bool another : {false, true}) {
        SCOPED_TRACE(another ? "another overlay stays" : "alone");
        OFFSCREEN_SURFACE surface(48, 32), expected(48, 32);
        // `without` never receives the overlay that will be deleted, so its surface is the
        // reference the first canvas must match afterwards.
        V787_CANVAS canvas(&surface, &host, nullptr, FALSE), without(&expected, &host, nullptr, FALSE);
        canvas.redrawArea(canvas.viewWindowBox());
        OVERLAY_LAYER staying(nullptr, &host, 0.5f, tint);
        auto going = std::make_unique<OVERLAY_LAYER>(nullptr, &host, 0.25f, tint);
        CANVAS_LAYER *going_layer = nullptr, *staying_layer = nullptr, *expected_layer = nullptr;
        canvas.addLayer(going.get(), &going_layer);
        ASSERT_NE(going_layer, nullptr);
        going_layer->show();
        going->setOverlayPicture(&overlaid, LONG_POINT(4, 4));
        if (another) {
            // The staying overlay is added to both canvases, and each hands back its own
            // CANVAS_LAYER, which is shown and later removed separately.
            for (auto [on, kept] : {std::pair{&canvas, &staying_layer}, std::pair{&without, &expected_layer}}) {
                on->addLayer(&staying, kept);
                ASSERT_NE(*kept, nullptr);
                (*kept)->show();
            }
            staying.setOverlayPicture(&overlaid, LONG_POINT(24, 18));
        }
        without.redrawArea(without.viewWindowBox());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Makes sure the doomed overlay really shows; otherwise the comparisons after its deletion
        // would pass without proving anything.
        ASSERT_NE(std::memcmp(expected.pixels(), surface.pixels(), 48 * 32 * 4), 0);

        going.reset();
        // The canvas layer outlives the overlay it was made for and must have dropped its pointer,
        // since the redraws below still go through it.
        EXPECT_EQ(going_layer->viewRendLayer(), nullptr);
        EXPECT_EQ(std::memcmp(expected.pixels(), surface.pixels(), 48 * 32 * 4), 0) << "at once";
        canvas.redrawArea(canvas.viewWindowBox());
        EXPECT_EQ(std::memcmp(expected.pixels(), surface.pixels(), 48 * 32 * 4), 0) << "redrawn";
        // The canvas keeps a separate buffer for its base only while some overlay is still shown
        // on it.
        EXPECT_EQ(canvas.baseHasOwnBuffer(), another ? TRUE : FALSE);
        going_layer->show(); // nothing left to show
        canvas.redrawArea(canvas.viewWindowBox());
        EXPECT_EQ(std::memcmp(expected.pixels(), surface.pixels(), 48 * 32 * 4), 0) << "shown again";
        // Deleting the overlay does not take its layer off the canvas; the layer is still removed
        // by hand.
        canvas.removeLayer(going_layer);
        EXPECT_FALSE(errorPending());
        if (another) {
            staying.releaseOverlayPicture();
            canvas.removeLayer(staying_layer);
            without.removeLayer(expected_layer);
        }
    }
    // `going` was never told to release its picture, so a count of 0 shows that its destructor
    // closed it.
    EXPECT_EQ(overlaid.opens, 0);
}

} // namespace
