// A real picture shown zoomed out: the canvas reads reduced copies of the
// picture's tiles, and a change of the picture shows at every zoom-out
// level, told to the display either as a box (as a render tells it) or as
// a tile (as an undo step does), at once and after a whole redraw.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/tests/sanitized_share.h"
#include "foundation/ty_path.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"
#include "platform/display_surface.h"

namespace {

constexpr int32_t ZOOMED_W = 1100, ZOOMED_H = 700;
constexpr int32_t WINDOW_W = 240, WINDOW_H = 160;

class ZoomedOutDisplayTest : public SessionFoldersTest {};

// Writes every pixel of the store within the box through its tiles: the
// pixel at (x, y) becomes value(x, y).  Each tile written is handed to
// `written` while still held.
template <typename VALUE, typename WRITTEN>
void writeStore(PIX_STORE *store, const BBOX &box, VALUE value, WRITTEN written)
{
    int32_t r0 = 0, c0 = 0, r1 = -1, c1 = -1;
    store->viewTileRange(box, &r0, &c0, &r1, &c1);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            TILE *tile = nullptr;
            store->editTile(r, c, &tile);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            for (int32_t y = std::max(box.top, layout.bbox.top); y <= std::min(box.bottom, layout.bbox.bottom); ++y)
                for (int32_t x = std::max(box.left, layout.bbox.left); x <= std::min(box.right, layout.bbox.right);
                     ++x) {
                    const std::vector<uint8_t> v = value(x, y);
                    std::memcpy(layout.data + ptrdiff_t(y - layout.origin_y) * layout.row_bytes +
                                    ptrdiff_t(x - layout.origin_x) * layout.bytes_per_pixel,
                                v.data(), 4);
                }
            written(tile);
            store->releaseTile(tile);
        }
}

std::vector<uint8_t> gradient(int32_t x, int32_t y) { return {255, uint8_t(x), uint8_t(y), uint8_t(x * 3 + y * 7)}; }

// Whether every window pixel showing the picture shows the store's pixel
// at its sample, (display x, display y) times the factor, or with a grid
// the sample of the grid at or above and left of it (what a coarser
// level's copies show).
::testing::AssertionResult showsTheStore(const V787_CANVAS &canvas, OFFSCREEN_SURFACE &surface, PIX_STORE *store,
                                         int64_t grid = 1)
{
    const int64_t q = 1 - canvas.viewZoomLevel();
    const BBOX &window = canvas.viewWindowBox();
    int32_t checked = 0;
    for (int64_t dy = window.top; dy <= window.bottom; ++dy)
        for (int64_t dx = window.left; dx <= window.right; ++dx) {
            if (dx * q < 0 || dy * q < 0 || dx * q >= ZOOMED_W || dy * q >= ZOOMED_H)
                continue;
            if (sanitizedSkips(uint64_t(dy - window.top) * 65536 + uint64_t(dx - window.left)))
                continue;  // sanitized builds look at a share of the pixels
            const int64_t x = dx * q / grid * grid, y = dy * q / grid * grid;
            TILE *tile = nullptr;
            store->viewTile(int32_t(y / 128), int32_t(x / 128), &tile);
            if (tile == nullptr)
                return ::testing::AssertionFailure() << "no tile at " << x << "," << y;
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            uint8_t want[4];
            std::memcpy(want, layout.data + (y - layout.origin_y) * layout.row_bytes + (x - layout.origin_x) * 4, 4);
            store->releaseTile(tile);
            const uint8_t *shown =
                surface.pixels() + (dy - window.top) * surface.rowBytes() + (dx - window.left) * 4;
            if (std::memcmp(shown, want, 4) != 0)
                return ::testing::AssertionFailure() << "picture pixel " << x << "," << y << " shows {"
                                                     << int(shown[0]) << "," << int(shown[1]) << "," << int(shown[2])
                                                     << "," << int(shown[3]) << "}, not {" << int(want[0]) << ","
                                                     << int(want[1]) << "," << int(want[2]) << "," << int(want[3]) << "}";
            ++checked;
        }
    if (checked == 0)
        return ::testing::AssertionFailure() << "no pixel of the picture in the window";
    return ::testing::AssertionSuccess();
}

TEST_F(ZoomedOutDisplayTest, AChangeShowsAtEveryZoomedOutLevel)
{
    for (const Boolean deferring : {FALSE, TRUE}) {
    SCOPED_TRACE(deferring ? "copies deferred" : "copies made by the redraw");
    SESSION session;
    ASSERT_FALSE(errorPending());
    TY_PATH path(dir.path(deferring ? "deferred.tsy" : "zoomed.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, ZOOMED_W, ZOOMED_H, 0.2f, 0.6f, 0.4f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *store = nullptr;
    picture.viewDisplayPixStore(&store);
    ASSERT_NE(store, nullptr);
    writeStore(store, BBOX(0, 0, ZOOMED_W - 1, ZOOMED_H - 1), gradient, [](TILE *) {});
    {
        OFFSCREEN_SURFACE surface(WINDOW_W, WINDOW_H);
        V787_CANVAS canvas(&surface, &picture, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        canvas.setReducedCopiesDeferred(deferring);
        int change = 0;
        for (int32_t level : {-1, -2, -3, -4, -6}) {
            SCOPED_TRACE("level " + std::to_string(level));
            canvas.zoomToAt(level, LONG_POINT(ZOOMED_W / 2, ZOOMED_H / 2));
            canvas.redrawArea(canvas.viewWindowBox());
            // Edits are shown at once while deferring: only the copies of a
            // newly shown level wait for the idle time.
            while (canvas.buildReducedCopies(3) > 0)
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_TRUE(showsTheStore(canvas, surface, store));
            // A box across reduced tiles and the store's tiles, odd
            // corners, inside the window.
            const BBOX shown = canvas.viewShownPictureBox();
            const int32_t x0 = shown.left + (shown.right - shown.left) / 5 + 1;
            const int32_t y0 = shown.top + (shown.bottom - shown.top) / 4 + 3;
            const BBOX box(y0, x0, x0 + 301, y0 + 203);
            for (bool as_tiles : {false, true}) {
                SCOPED_TRACE(as_tiles ? "told tile by tile" : "told as a box");
                ++change;
                auto changed = [change](int32_t x, int32_t y) {
                    return std::vector<uint8_t>{255, uint8_t(40 * change), uint8_t(x + change), uint8_t(y)};
                };
                if (as_tiles) {
                    writeStore(store, box, changed, [&](TILE *tile) { picture.updateDisplay(tile); });
                } else {
                    writeStore(store, box, changed, [](TILE *) {});
                    picture.updateDisplay(box, FALSE);
                }
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                EXPECT_TRUE(showsTheStore(canvas, surface, store)) << "at once";
                canvas.redrawArea(canvas.viewWindowBox());
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                EXPECT_TRUE(showsTheStore(canvas, surface, store)) << "after a redraw";
                // Back to a level shown before: its copies were made before
                // this change.
                if (level < -1) {
                    canvas.zoomToAt(level + 1, LONG_POINT(ZOOMED_W / 2, ZOOMED_H / 2));
                    canvas.redrawArea(canvas.viewWindowBox());
                    EXPECT_TRUE(showsTheStore(canvas, surface, store)) << "at the level above";
                    canvas.zoomToAt(level, LONG_POINT(ZOOMED_W / 2, ZOOMED_H / 2));
                }
            }
        }
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

// Whether every window pixel showing the picture shows the empty grey.
::testing::AssertionResult showsEmpty(const V787_CANVAS &canvas, OFFSCREEN_SURFACE &surface)
{
    const BBOX box = intersectBoxes(canvas.viewWindowBox(), canvas.viewPictureDisplayBox());
    const BBOX &window = canvas.viewWindowBox();
    for (int64_t dy = box.top; dy <= box.bottom; ++dy)
        for (int64_t dx = box.left; dx <= box.right; ++dx) {
            const uint8_t *shown = surface.pixels() + (dy - window.top) * surface.rowBytes() + (dx - window.left) * 4;
            for (int k = 0; k < 4; ++k)
                if (shown[k] != CANVAS_EMPTY_BYTE)
                    return ::testing::AssertionFailure() << "display pixel " << dx << "," << dy << " not empty";
        }
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> windowBytes(OFFSCREEN_SURFACE &surface)
{
    return std::vector<uint8_t>(surface.pixels(), surface.pixels() + std::size_t(surface.rowBytes()) * surface.height());
}

// Opened afresh, zoomed out with the copies deferred: the first redraw
// shows what is kept (nothing, then the copies of the levels shown
// before), and once the idle time has made the copies the window holds
// the very bytes a canvas that makes them in its redraw shows.
TEST_F(ZoomedOutDisplayTest, DeferredCopiesShowWhatIsKeptThenTheSamePixels)
{
    SESSION session;
    TY_PATH path(dir.path("deferred.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, ZOOMED_W, ZOOMED_H, 0.2f, 0.6f, 0.4f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *store = nullptr;
    picture.viewDisplayPixStore(&store);
    ASSERT_NE(store, nullptr);
    writeStore(store, BBOX(0, 0, ZOOMED_W - 1, ZOOMED_H - 1), gradient, [](TILE *) {});
    struct LEVEL {
        int32_t level;
        // The grid the first redraw shows: 0 for nothing kept, else the
        // coarsest factor kept that differs.
        int64_t meanwhile;
    };
    const LEVEL levels[] = {{-3, 0}, {-2, 4}, {-1, 3}};
    constexpr int32_t SHOWN_W = 240, SHOWN_H = 160;
    std::vector<std::vector<uint8_t>> today;
    {
        OFFSCREEN_SURFACE surface(SHOWN_W, SHOWN_H);
        V787_CANVAS canvas(&surface, &picture, nullptr, FALSE);
        for (const LEVEL &l : levels) {
            canvas.zoomToAt(l.level, LONG_POINT(ZOOMED_W / 2, ZOOMED_H / 2));
            canvas.redrawArea(canvas.viewWindowBox());
            today.push_back(windowBytes(surface));
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    {
        OFFSCREEN_SURFACE surface(SHOWN_W, SHOWN_H);
        V787_CANVAS canvas(&surface, &picture, nullptr, FALSE);
        canvas.setReducedCopiesDeferred(TRUE);
        for (std::size_t k = 0; k < std::size(levels); ++k) {
            SCOPED_TRACE("level " + std::to_string(levels[k].level));
            canvas.zoomToAt(levels[k].level, LONG_POINT(ZOOMED_W / 2, ZOOMED_H / 2));
            canvas.redrawArea(canvas.viewWindowBox());
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_GT(picture.viewReducedCopiesQueued(), 0);
            if (levels[k].meanwhile == 0)
                EXPECT_TRUE(showsEmpty(canvas, surface));
            else
                EXPECT_TRUE(showsTheStore(canvas, surface, store, levels[k].meanwhile));
            // The idle time, a slice at a time, redraws what it made.
            int32_t slices = 0;
            for (int32_t left = 1; left > 0; ++slices) {
                left = canvas.buildReducedCopies(2);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            }
            EXPECT_GT(slices, 1);
            EXPECT_TRUE(windowBytes(surface) == today[k]) << "not the pixels a redraw making the copies shows";
            EXPECT_TRUE(showsTheStore(canvas, surface, store));
        }
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// Copies still queued when the picture closes are never made: the idle
// time finds nothing to do, and reads nothing of the closed picture.
TEST_F(ZoomedOutDisplayTest, ClosingWithCopiesQueuedIsSafe)
{
    SESSION session;
    TY_PATH path(dir.path("queued.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, ZOOMED_W, ZOOMED_H, 0.2f, 0.6f, 0.4f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    OFFSCREEN_SURFACE surface(WINDOW_W, WINDOW_H);
    V787_CANVAS canvas(&surface, &picture, nullptr, FALSE);
    canvas.setReducedCopiesDeferred(TRUE);
    canvas.zoomToAt(-3, LONG_POINT(ZOOMED_W / 2, ZOOMED_H / 2));
    canvas.redrawArea(canvas.viewWindowBox());
    ASSERT_GT(canvas.buildReducedCopies(1), 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture.close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(canvas.buildReducedCopies(4), 0);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
