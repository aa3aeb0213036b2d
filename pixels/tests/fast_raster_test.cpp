#include <gtest/gtest.h>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/page_test_support.h"
#include "kernels/otype.h"
#include "picture/op_raster_mgr.h"
#include "pixels/fast_raster.h"
#include "pixels/raster_file.h"

namespace {

class FastRaster : public PageSessionTest {};

TEST_F(FastRaster, PagesStartZeroAndStepBackWithUndo)
{
    FAST_RASTER raster;
    raster.createDefault(100, 80, OTYPE_RGBA, 64, 64);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PAGE *page = nullptr;
    raster.viewPage(3, &page);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (int32_t i = 0; i < 64 * 64 * 4; i += 131)
        ASSERT_EQ(page->data[i], 0);
    raster.freePage(page);

    raster.editPage(3, &page);
    ASSERT_FALSE(errorPending());
    page->data[10] = 42;
    raster.freePage(page);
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
    raster.close(TRUE);
    EXPECT_EQ(raster.viewOpenCount(), 2);
    EXPECT_EQ(raster.viewPlainOpenCount(), 2);
    // Rolling back a raster that is not open only warns.
    FAST_RASTER closed;
    closed.rollback();
    EXPECT_FALSE(errorPending());
    EXPECT_NE(console.find("File is not open"), std::string::npos);
}

TEST_F(FastRaster, CopyIntoAnObjectFileHoldsItsPixels)
{
    FAST_RASTER raster;
    raster.createDefault(100, 80, OTYPE_RGBA, 64, 64);
    PAGE *page = nullptr;
    raster.editPage(1, &page);
    ASSERT_FALSE(errorPending());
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
    delete copy;
    file.unloadObjects();
}

} // namespace
