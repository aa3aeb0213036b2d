// Image clips: a clip of a store has its size and type; one made without a
// raster manager keeps its pixels in a temporary store of the session.
#include <gtest/gtest.h>

#include "picture/tests/picture_test_session.h"
#include "foundation/error_slots.h"
#include "picture/libraries/image_clip.h"
#include "pixels/scratch_manager.h"
#include "picture/tests/library_file_test.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/tests/picture_test_session.h"
#include "kernels/otype.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/raster_file.h"
#include "pixels/ty_raster_file.h"

namespace {

// Follows an image clip's pixel store from creation to release: with a raster manager, with only
// the session's scratch manager, and with neither. The scratch cases watch both the manager's list
// and the files on disk, since a store must leave both when its clip ends or takes another copy.
// The raster manager case compares size and pixel type for a whole copy and for a copy of one
// channel.
class ImageClipWithoutManager : public PicturePageSessionTest {};

TEST_F(ImageClipWithoutManager, TakesATemporaryStoreAndGivesItBack)
{
    SCRATCH_MANAGER *manager = session->viewScratchManager();
    auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source->createDefault(30, 20, OTYPE_RGBA, 0, 0);
    ASSERT_FALSE(errorPending());
    {
        // The clip lives in a scope of its own so that its destructor has run before the list and
        // the files are counted again.
        IMAGE_CLIP clip(IMAGE_CLIP::newArgs());
        clip.create(FLOAT_BBOX(0.0f, 0.0f, 12.5f, 7.5f), OTYPE_GRAYA, nullptr);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        PIX_STORE *store = clip.viewStore();
        ASSERT_NE(dynamic_cast<TY_RASTER_FILE *>(store), nullptr);
        EXPECT_TRUE(manager->isListed(store));
        BBOX box;
        clip.viewBBox(box);
        // Pixel boxes include their last row and column, so the far edges 12.5 and 7.5 become 12
        // and 7, the last column and row.
        EXPECT_EQ(box, BBOX(0, 0, 12, 7));
        EXPECT_EQ(scratchFiles(), 1);

        // A new copy replaces the first store, which goes with its file.
        clip.createFrom(source, nullptr, -1, -1);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        clip.viewBBox(box);
        EXPECT_EQ(box, BBOX(0, 0, 29, 19));
        EXPECT_EQ(manager->viewTmpStoreCount(), 1u);
        EXPECT_EQ(scratchFiles(), 1);
    }
    // The clip's end takes its store off the list with it.
    EXPECT_EQ(manager->viewTmpStoreCount(), 0u);
    EXPECT_EQ(scratchFiles(), 0);
    delete source;
    EXPECT_FALSE(errorPending());
}

TEST(ImageClipNoSession, WithoutManagerOrSessionThereIsNoStore)
{
    // No session fixture runs here, so an error left by an earlier test is cleared first;
    // otherwise errorLevel could point at that one.
    resetErrorState();
    IMAGE_CLIP clip(IMAGE_CLIP::newArgs());
    clip.create(FLOAT_BBOX(0.0f, 0.0f, 4.0f, 4.0f), OTYPE_RGBA, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_EQ(clip.viewStore(), nullptr);
    resetErrorState();
}

} // namespace

namespace {

class ImageClip : public PicturePageSessionTest {
protected:
    // As a member the file outlives the raster manager that the test builds on it.
    MEM_PERS_FILE file;
};

TEST_F(ImageClip, ClipOfAStoreHasItsSizeAndType)
{
    OP_RASTER_MGR mgr(&file);
    auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source->createDefault(100, 50, OTYPE_RGBA, 0, 0);
    ASSERT_FALSE(errorPending());
    const struct {
        int32_t destChannel;
        Otype type;
    } cases[] = {{-1, OTYPE_RGBA}, {0, OTYPE_GRAYA}};
    for (const auto &c : cases) {
        IMAGE_CLIP clip(IMAGE_CLIP::newArgs());
        BBOX box;
        clip.viewBBox(box);
        EXPECT_TRUE(box.isEmpty());
        clip.createFrom(source, &mgr, c.destChannel < 0 ? -1 : 1, c.destChannel);
        ASSERT_NO_ERROR();
        clip.viewBBox(box);
        EXPECT_EQ(box, BBOX(0, 0, 99, 49));
        ASSERT_NE(clip.viewStore(), nullptr);
        Otype type = 0;
        clip.viewStore()->viewPixelType(&type);
        EXPECT_EQ(type, c.type);
    }
    // createFrom leaves the source with the caller: both clips read it, and it is freed once,
    // here.
    delete source;
    file.unloadObjects();
}

} // namespace
