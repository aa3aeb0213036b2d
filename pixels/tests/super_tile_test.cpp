/*
 * Checks the pixel windows a SUPER_TILE delivers around the pixels of a tile against windows
 * looked up one pixel at a time. The fixture fills a tiled store with random bytes and keeps the
 * same bytes in memory as the reference. A test prepares the super tile for a matrix size and hot
 * spot, sets a tile, and then passes pixel vectors: initForPixVec writes the first window and
 * loadNextLine adds one line for each further pixel. The second test covers the matrix sizes that
 * are refused and what remains usable after a refusal.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/conversion_tables.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/super_tile.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"

namespace {

// A 50 x 30 RGBA store of 16 x 12 tiles (4 across, 3 down) filled with
// random pixels and committed, so that its previous level holds them.
class SuperTile : public PixelContainerTest {
protected:
    // The grid is larger than the store: 4 * 16 = 64 by 3 * 12 = 36 pixels against 50 x 30. Pages
    // are filled whole, so the part beyond the store's edge holds random bytes as well.
    static constexpr int32_t TW = 16, TH = 12, ACROSS = 4, DOWN = 3;

    void SetUp() override
    {
        PixelContainerTest::SetUp();
        path = std::make_unique<TY_PATH>(pathOf("super.ras"));
        store = std::make_unique<TY_RASTER_FILE>(path.get());
        store->createDefault(50, 30, OTYPE_RGBA, TW, TH);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // A fixed seed gives the same pixels on every run, so a failure can be repeated.
        std::mt19937 random(12345);
        pages.assign(ACROSS * DOWN, std::vector<unsigned char>(TW * TH * 4));
        for (int32_t n = 0; n < ACROSS * DOWN; ++n) {
            PAGE *page = nullptr;
            store->editPage(n, &page);
            ASSERT_FALSE(errorPending());
            for (auto &b : pages[n])
                b = static_cast<unsigned char>(random() & 0xFF);
            std::copy(pages[n].begin(), pages[n].end(), page->data);
            store->freePage(page);
        }
        store->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the store goes before the base class takes down what it set up
        // first.
        store->close(FALSE);
        store.reset();
        PixelContainerTest::TearDown();
    }

    // The naive window value: the stored pixel, or zero beyond the grid.
    void naivePixel(int32_t col, int32_t row, int32_t *values) const
    {
        static const unsigned char zero[4] = {0, 0, 0, 0};
        const unsigned char *p = zero;
        // The limit is the tile grid, not the store's 50 x 30 size. Pixel (52, 5) is still read:
        // page 0 * 4 + 3 = 3, byte (5 * 16 + 4) * 4 = 336.
        if (col >= 0 && row >= 0 && col < ACROSS * TW && row < DOWN * TH)
            p = &pages[(row / TH) * ACROSS + col / TW][((row % TH) * TW + col % TW) * 4];
        // The reference goes through the conversion table too, zero pixels included, so both sides
        // are compared as converted values.
        pixelToValuesWithAlpha[OTYPE_RGBA][OTYPE_RGBA](p, values);
    }

    std::unique_ptr<TY_PATH> path;
    std::unique_ptr<TY_RASTER_FILE> store;
    std::vector<std::vector<unsigned char>> pages;
};

TEST_F(SuperTile, WindowsEqualNaiveZeroPaddedWindows)
{
    // Hot spots in the middle, on the right edge and on the bottom edge; the last matrix is as
    // large as a tile, the largest size accepted.
    const struct {
        int32_t w, h, hx, hy;
    } matrices[] = {{1, 1, 0, 0}, {3, 3, 1, 1}, {5, 4, 4, 0}, {2, 7, 0, 6}, {16, 12, 7, 5}};
    std::mt19937 random(777);
    for (const auto &m : matrices) {
        SUPER_TILE super_tile;
        super_tile.initExtensions(store.get(), OTYPE_RGBA, LONG_POINT(m.hx, m.hy), m.w, m.h);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int32_t ch = super_tile.viewChannelsPerPixel();
        ASSERT_EQ(ch, 4);
        for (int32_t tr = 0; tr < DOWN; ++tr)
            for (int32_t tc = 0; tc < ACROSS; ++tc) {
                TILE *tile = nullptr;
                store->viewTile(tr, tc, &tile);
                ASSERT_FALSE(errorPending());
                // One preparation serves all twelve tiles; only the tile is changed between them.
                super_tile.setTile(tile);
                for (int trial = 0; trial < 12; ++trial) {
                    // A single pixel, a row or a column inside the tile.
                    const Otype kind = trial % 3 == 0 ? 2 : trial % 3 == 1 ? 4 : 6;
                    const int32_t x = int32_t(random() % TW), y = int32_t(random() % TH);
                    // The length is limited so that the vector ends inside the tile: a row from x
                    // = 13 gets 1 to 3 pixels.
                    int32_t n = 1;
                    if (kind == 4)
                        n = 1 + int32_t(random() % (TW - x));
                    if (kind == 6)
                        n = 1 + int32_t(random() % (TH - y));
                    unsigned char dummy[4 * 16] = {};
                    PIX_VEC vec(kind, OTYPE_RGBA, n, dummy);
                    vec.setX(tc * TW + x);
                    vec.setY(tr * TH + y);
                    // A row of a single pixel is delivered in window rows, like kind 2, hence the
                    // test on n.
                    const bool rows = kind == 4 && n >= 2; // lines are window columns
                    const int32_t first_lines = rows ? m.w : m.h;
                    const int32_t per_line = (rows ? m.h : m.w) * ch;
                    // Holds one line more than is used, and starts at -1 so that places left
                    // unwritten do not look like zero padding.
                    std::vector<int32_t> got(size_t(first_lines + n) * per_line, -1);
                    int32_t more = -1;
                    super_tile.initForPixVec(&vec, &more, got.data(), FALSE);
                    ASSERT_FALSE(errorPending());
                    // For a 3 x 3 matrix and a row of 4 pixels, the first call writes 3 lines and
                    // leaves 3. Of the 6 lines, pixel 0 uses 0 to 2 and pixel 3 uses 3 to 5.
                    ASSERT_EQ(more, n - 1);
                    for (int32_t k = 0; k < more; ++k)
                        super_tile.loadNextLine(got.data() + size_t(first_lines + k) * per_line);
                    // Line j covers window column (or row) j of the first
                    // pixel's window; pixel i's window starts at line i.
                    const int32_t ox = tc * TW + x - m.hx, oy = tr * TH + y - m.hy;
                    for (int32_t line = 0; line < first_lines + more; ++line)
                        for (int32_t i = 0; i < per_line / ch; ++i) {
                            int32_t col = rows ? ox + line : ox + i;
                            int32_t row = rows ? oy + i : oy + line;
                            int32_t expected[4];
                            naivePixel(col, row, expected);
                            for (int32_t c = 0; c < ch; ++c)
                                ASSERT_EQ(got[size_t(line) * per_line + size_t(i) * ch + c], expected[c])
                                    << "matrix " << m.w << "x" << m.h << " tile " << tr << "," << tc << " kind "
                                    << kind << " at " << x << "," << y << " n " << n << " line " << line
                                    << " pixel " << i;
                        }
                }
                store->releaseTile(tile);
            }
    }
}

TEST_F(SuperTile, MatrixChecksKeepThePreviousPreparation)
{
    SUPER_TILE super_tile;
    super_tile.initExtensions(store.get(), OTYPE_RGBA, LONG_POINT(1, 1), 3, 3);
    ASSERT_FALSE(errorPending());
    // The sizes 17 and 13 are one more than the tile's width and height, and 16 x 12 just fits. A
    // width of 0 must report the width although hot spot 0 lies outside it as well, so the size is
    // judged before the hot spot.
    const struct {
        int32_t w, h, hx, hy, code;
    } cases[] = {
        {0, 3, 0, 0, ERR_SUPER_TILE_WIDTH},   {3, 0, 0, 0, ERR_SUPER_TILE_HEIGHT},
        {3, 3, 3, 0, ERR_SUPER_TILE_HOTSPOT}, {3, 3, 0, -1, ERR_SUPER_TILE_HOTSPOT},
        {17, 3, 0, 0, ERR_SUPER_TILE_WIDE},   {3, 13, 0, 0, ERR_SUPER_TILE_HIGH},
        {16, 12, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // A new object for each case, so that no refusal can affect super_tile or the next case.
        SUPER_TILE probe;
        probe.initExtensions(store.get(), OTYPE_RGBA, LONG_POINT(c.hx, c.hy), c.w, c.h);
        EXPECT_EQ(errorCode[errorLevel], c.code) << c.w << "x" << c.h;
        resetErrorState();
    }
    // A failed preparation leaves the working one usable.
    super_tile.initExtensions(store.get(), OTYPE_RGBA, LONG_POINT(0, 0), 40, 3);
    EXPECT_EQ(takeError(), ERR_SUPER_TILE_WIDE);
    TILE *tile = nullptr;
    store->viewTile(0, 0, &tile);
    super_tile.setTile(tile);
    // The top-left tile has no neighbour above or to its left to load.
    EXPECT_EQ(super_tile.viewNeighboursToLoad(), 0x0B);
    unsigned char dummy[4] = {};
    PIX_VEC vec(2, OTYPE_RGBA, 1, dummy);
    // Room for the 3 x 3 window of the first preparation, which must still be in force.
    std::vector<int32_t> got(9 * 4);
    int32_t more = -1;
    super_tile.initForPixVec(&vec, &more, got.data(), FALSE);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(more, 0);
    // This also shows that hot spot (1, 1) survived: with the refused (0, 0), the window would
    // start on a stored pixel.
    EXPECT_EQ(got[0], 0); // above-left of the store reads zero
    PIX_VEC unknown(9, OTYPE_RGBA, 1, dummy);
    super_tile.initForPixVec(&unknown, &more, got.data(), FALSE);
    EXPECT_EQ(takeError(), ERR_SUPER_TILE_VEC_TYPE);
    store->releaseTile(tile);
}

} // namespace
