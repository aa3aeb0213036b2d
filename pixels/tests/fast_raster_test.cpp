/*
 * Exercises FAST_RASTER through its page calls: a page is taken by viewing, editing or checking
 * out, read or written through its data bytes, and then handed back. The tests follow edits
 * through soft commit and undo, count opens, look through layers and duplicate a raster into an
 * object file. Failures show up in the shared error slots rather than in return values, which is
 * why errorPending() is read between steps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/tests/mem_pers_file.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/fast_raster.h"
#include "pixels/raster_file.h"

namespace {

class FastRaster : public PixelPageSessionTest {};

TEST_F(FastRaster, PagesStartZeroAndStepBackWithUndo)
{
    FAST_RASTER raster;
    // 100 x 80 pixels in 64 x 64 tiles need 2 x 2 pages, so page 3 is the last one.
    raster.createDefault(100, 80, OTYPE_RGBA, 64, 64);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PAGE *page = nullptr;
    raster.viewPage(3, &page);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The stride of 131 is not a multiple of 4, so the samples fall on all four bytes of a pixel
    // in turn.
    for (int32_t i = 0; i < 64 * 64 * 4; i += 131)
        ASSERT_EQ(page->data[i], 0);
    raster.freePage(page);

    raster.editPage(3, &page);
    ASSERT_FALSE(errorPending());
    page->data[10] = 42;
    raster.freePage(page);
    // Closes the first edit as a step of its own. Without it 42 and 43 would belong to the same
    // step, and undo could not stop at 42.
    raster.softCommit();
    raster.editPage(3, &page);
    page->data[10] = 43;
    raster.freePage(page);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    raster.viewPage(3, &page);
    EXPECT_EQ(page->data[10], 43);
    raster.freePage(page);
    ASSERT_TRUE(raster.canUndo());
    PAGES *pages = nullptr;
    Boolean stepped = FALSE;
    raster.undo(&pages, &stepped);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(stepped);
    raster.viewPage(3, &page);
    EXPECT_EQ(page->data[10], 42);
    raster.freePage(page);
}

TEST_F(FastRaster, OpenCountsFollowTheBrowsingFlag)
{
    FAST_RASTER raster;
    raster.open(FALSE);
    raster.open(FALSE);
    raster.open(TRUE);
    EXPECT_EQ(raster.viewOpenCount(), 3);
    EXPECT_EQ(raster.viewPlainOpenCount(), 2);
    // Closing with the flag the third open used lowers the total from 3 to 2 and leaves the plain
    // count at 2.
    raster.close(TRUE);
    EXPECT_EQ(raster.viewOpenCount(), 2);
    EXPECT_EQ(raster.viewPlainOpenCount(), 2);
    // Rolling back a raster that is not open only warns.
    FAST_RASTER closed;
    closed.rollback();
    EXPECT_FALSE(errorPending());
    EXPECT_NE(console.find("File is not open"), std::string::npos);
}

// Layer pages come from the cache's layer lists; one that is new shows the
// fill pixel, and what is checked in stays in its layer.
TEST_F(FastRaster, LayerPagesAreTheCachesAndFilledWhenNew)
{
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    // As bytes with alpha first this is 255, 255, 128, 0: the half green, 127.5, comes out as 128.
    color.setRGB(1.0f, 0.5f, 0.0f);
    FAST_RASTER raster;
    raster.createWithBackground(100, 80, OTYPE_RGBA, 72.0f, &color, 64, 64, 1, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    raster.adjustLayerLevels(2);
    raster.setCurrLayerLevel(0);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(raster.viewLayerLevelCount(), 2);
    EXPECT_EQ(raster.viewCurrLayerLevel(), 0);

    PAGE *page = nullptr;
    raster.checkoutLayerPage(2, &page);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(page, nullptr);
    for (int32_t at = 0; at < 64 * 64 * 4; at += 4 * 97)
        ASSERT_EQ(std::vector<uint8_t>(page->data + at, page->data + at + 4),
                  (std::vector<uint8_t>{255, 255, 128, 0}))
            << at;
    page->data[0] = 7;
    raster.checkinLayerPage(page);
    ASSERT_FALSE(errorPending());

    // Nothing has been checked out on level 1, so viewing page 2 there has to reach the byte
    // written on level 0.
    raster.setCurrLayerLevel(1);
    raster.viewLayerPage(2, &page);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(page->data[0], 7); // the layer below shows through
    raster.freePage(page);
    BBOX cached;
    raster.viewCachedPageMinMax(2, 2, cached);
    EXPECT_FALSE(errorPending());
}

TEST_F(FastRaster, CopyIntoAnObjectFileHoldsItsPixels)
{
    FAST_RASTER raster;
    raster.createDefault(100, 80, OTYPE_RGBA, 64, 64);
    PAGE *page = nullptr;
    raster.editPage(1, &page);
    ASSERT_FALSE(errorPending());
    // This edit is never committed, yet the duplicate must contain it.
    page->data[5] = 77;
    raster.freePage(page);

    MEM_PERS_FILE file;
    OP_RASTER_MGR mgr(&file);
    PIX_STORE *copy = nullptr;
    raster.duplicate(&mgr, &copy);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(dynamic_cast<RASTER_FILE *>(copy), nullptr);
    copy->viewPage(1, &page);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(page->data[5], 77);
    copy->freePage(page);
    // The copy goes first, while the manager and the file it was made in still exist.
    delete copy;
    file.unloadObjects();
}

} // namespace
