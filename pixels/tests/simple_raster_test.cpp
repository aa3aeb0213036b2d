#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_buffer_heap.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/otype.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/simple_raster.h"
#include "pixels/color.h"
#include "pixels/pix_store_resample.h"

namespace {

class SimpleRaster : public PixelPageSessionTest {};

// An 8 x 8 pattern whose pixel (x, y) is (255, x, y, 9).
char *newPattern()
{
    char *pixels = new char[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            char *p = pixels + (y * 8 + x) * 4;
            p[0] = char(255);
            p[1] = char(x);
            p[2] = char(y);
            p[3] = 9;
        }
    return pixels;
}

// New pages get the background pixel over every whole pixel that fits; the
// bytes after the last one keep what they held.
TEST(PageFill, PixelRepeatsOverWholePixelsOnly)
{
    const uint8_t pixel[5] = {9, 8, 7, 6, 5};
    const struct {
        size_t bytes;
        int32_t bpp;
    } cases[] = {{1, 1}, {2, 3}, {10, 3}, {4096, 4}, {4097, 5}, {4099, 2}, {7, 0}, {0, 4}};
    for (const auto &c : cases) {
        std::vector<uint8_t> page(c.bytes + 1, 0xEE), expected(c.bytes + 1, 0xEE);
        for (size_t at = 0; c.bpp > 0 && at + size_t(c.bpp) <= c.bytes; at += size_t(c.bpp))
            std::memcpy(expected.data() + at, pixel, size_t(c.bpp));
        fillWithPixel(page.data(), c.bytes, pixel, c.bpp);
        EXPECT_EQ(page, expected) << c.bytes << " bytes of " << c.bpp;
    }
}

TEST_F(SimpleRaster, PatternTilesTheStoreWithoutSeams)
{
    SIMPLE_RASTER store(nullptr);
    EXPECT_TRUE(store.viewStoreFlag());
    EXPECT_TRUE(store.isSimpleStore());
    store.setPattern(newPattern(), 8, 8, OTYPE_RGBA);
    store.createDefault(200, 326, OTYPE_RGBA, 100, 163);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PAGE *page = nullptr;
    store.viewPage(3, &page); // tile row 1, column 1
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const struct {
        int x, y, px, py;
    } cases[] = {{0, 0, 4, 3}, {0, 1, 4, 4}, {4, 0, 0, 3}, {99, 162, (100 + 99) % 8, (163 + 162) % 8}};
    for (const auto &c : cases) {
        const unsigned char *p = page->data + (c.y * 100 + c.x) * 4;
        EXPECT_EQ(p[1], c.px) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.py) << c.x << "," << c.y;
    }
    store.freePage(page);
}

TEST_F(SimpleRaster, UntouchedPagesAreZeroAndCreationDropsPages)
{
    SIMPLE_RASTER store(nullptr);
    store.createDefault(64, 64, OTYPE_RGBA, 32, 32);
    ASSERT_FALSE(errorPending());
    PAGE *page = nullptr;
    store.editPage(1, &page);
    ASSERT_FALSE(errorPending());
    for (int i = 0; i < 32 * 32 * 4; i += 61)
        ASSERT_EQ(page->data[i], 0);
    page->data[0] = 5;
    store.freePage(page);
    store.viewPage(1, &page);
    EXPECT_EQ(page->data[0], 5);
    store.freePage(page);
    store.createDefault(64, 64, OTYPE_RGBA, 32, 32);
    store.viewPage(1, &page);
    EXPECT_EQ(page->data[0], 0);
    store.freePage(page);
}

TEST_F(SimpleRaster, RemoveClosesOnceAsTheOpensSay)
{
    // Two editors among three opens: a read-only close; editors only: an
    // editing close.
    const struct {
        int editing, reading, openAfter, editAfter;
    } cases[] = {{2, 1, 2, 2}, {2, 0, 1, 1}};
    for (const auto &c : cases) {
        SIMPLE_RASTER store(nullptr);
        for (int i = 0; i < c.editing; ++i)
            store.open(FALSE);
        for (int i = 0; i < c.reading; ++i)
            store.open(TRUE);
        store.freeStorage();
        EXPECT_EQ(store.viewOpenCount(), c.openAfter);
        EXPECT_EQ(store.viewEditCount(), c.editAfter);
    }
    SIMPLE_RASTER closed(nullptr);
    closed.close(FALSE);
    EXPECT_EQ(closed.viewOpenCount(), 0);
    EXPECT_EQ(closed.viewEditCount(), 0);
}

// A store of 20 x 12 on 8 x 8 tiles (3 x 2 pages) whose background is
// (0, 255, 128, 0): orange at alpha 0.
class BackgroundFill : public SimpleRaster {
protected:
    void SetUp() override
    {
        SimpleRaster::SetUp();
        color.setRGB(1.0f, 0.5f, 0.0f);
    }
    void create(SIMPLE_RASTER *store)
    {
        store->createWithBackground(20, 12, OTYPE_RGBA, 72.0f, &color, 8, 8, 1, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Whether every pixel of the page holds the background.  A page made
    // for overwriting is neither filled nor cleared: it holds what its
    // buffer held, so the buffers of the page size are first given back
    // with a mark that is no background (the pool hands given-back buffers
    // out again first).
    static void markFreeBuffers()
    {
        std::vector<unsigned char *> taken;
        for (int i = 0; i < 16; ++i) {
            taken.push_back(PAGE_BUFFER_HEAP::process().take(8 * 8 * 4));
            ASSERT_NE(taken.back(), nullptr);
            std::memset(taken.back(), 0x5A, 8 * 8 * 4);
        }
        for (unsigned char *buffer : taken) PAGE_BUFFER_HEAP::process().give(buffer);
    }
    static bool filled(SIMPLE_RASTER *store, int32_t n)
    {
        PAGE *page = nullptr;
        store->viewPage(n, &page);
        EXPECT_FALSE(errorPending());
        if (page == nullptr) return false;
        const uint8_t background[4] = {0, 255, 128, 0};
        bool all = true;
        for (int32_t at = 0; at < 8 * 8 * 4; at += 4)
            all = all && std::memcmp(page->data + at, background, 4) == 0;
        store->freePage(page);
        return all;
    }
    RGB_COLOR color{newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)};
};

// Held for overwriting, a page wholly inside the box is made without its
// background; one the box covers only partly, also across the store's
// edge, keeps it under the pixels the caller does not write.  Held for
// editing, every new page is filled.
TEST_F(BackgroundFill, OnlyPagesWrittenWholeSkipTheFill)
{
    const struct {
        TILE_HOLD how;
        BBOX box;
        bool pageFilled[6];
    } cases[] = {
        {TILE_HOLD::OVERWRITE, BBOX(0, 0, 15, 7), {false, false, true, true, true, true}},
        // Page 2 reaches past the store's right edge (columns 20..23).
        {TILE_HOLD::OVERWRITE, BBOX(0, 0, 19, 7), {false, false, true, true, true, true}},
        {TILE_HOLD::OVERWRITE, BBOX(0, 1, 15, 7), {true, false, true, true, true, true}},
        {TILE_HOLD::OVERWRITE, BBOX(8, 0, 7, 11), {true, true, true, true, true, true}},
        {TILE_HOLD::EDIT, BBOX(0, 0, 15, 7), {true, true, true, true, true, true}},
    };
    for (const auto &c : cases) {
        markFreeBuffers();
        SIMPLE_RASTER store(nullptr);
        create(&store);
        HELD_TILES held;
        holdTiles(&store, c.box, c.how, &held);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        releaseTiles(&store, &held);
        // Pages not held are made by viewPage here, after the hint ended.
        for (int32_t n = 0; n < 6; ++n)
            EXPECT_EQ(filled(&store, n), c.pageFilled[n]) << "box " << c.box.left << "," << c.box.top << " page " << n;
    }
}

// A pass whose destination's last tile row reaches past its edge writes
// the rows inside; the page's rows beyond keep the background.
TEST_F(BackgroundFill, PassLeavesBackgroundBeyondTheEdge)
{
    SIMPLE_RASTER source(nullptr), destination(nullptr);
    create(&source);
    source.scaleBy(2.0f, 1.0f, &destination, 0, nullptr);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    uint32_t w = 0, h = 0, tw = 0, th = 0;
    destination.viewSize(&w, &h);
    destination.viewTileSize(&tw, &th);
    ASSERT_EQ(w, 40u);
    ASSERT_EQ(h, 12u);
    ASSERT_EQ(th, 8u);
    for (int32_t n = 0; n < int32_t(w / tw) * 2; ++n) EXPECT_TRUE(filled(&destination, n)) << n;
}

// A store with a background and a pattern shows the background: the page
// is filled from the pattern first and the background then covers every
// whole pixel, whatever the pattern's pixel size.
TEST_F(BackgroundFill, TheBackgroundCoversAPattern)
{
    const struct {
        const char *name;
        Otype patternType;
    } cases[] = {
        {"pattern of the store's type", OTYPE_RGBA},
        {"one-byte pattern", OTYPE_MASK},
    };
    for (const auto &c : cases) {
        SIMPLE_RASTER store(nullptr);
        if (c.patternType == OTYPE_RGBA) {
            store.setPattern(newPattern(), 8, 8, OTYPE_RGBA);
        } else {
            char *levels = new char[8 * 8];
            for (int i = 0; i < 8 * 8; ++i)
                levels[i] = char((i % 8) * 16 + i / 8);
            store.setPattern(levels, 8, 8, c.patternType);
        }
        create(&store);
        for (int32_t n = 0; n < 6; ++n)
            EXPECT_TRUE(filled(&store, n)) << c.name << " page " << n;
    }
}

} // namespace
