// A picture made from an image clip: a new "pic_" picture of the session's
// scratch picture directory, holding the clip's pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "kernels/otype.h"
#include "picture/libraries/image_clip.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_directory.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "picture/libraries/typed_lists.h"
#include "pixels/raster_file.h"
#include "pixels/scratch_manager.h"

namespace {

// Makes pictures from image clips and checks what the caller sees: the picture's size, its file
// name and its entry in the scratch picture directory. The fixture registers the test types once
// the page session is up. The test runs from an empty clip, which yields nothing, to a clip of a
// 30 x 20 store that is turned into a picture twice. The directory found through the session's
// scratch manager is what ties both pictures together.
class ImageClipPicture : public PicturePageSessionTest {
protected:
    void SetUp() override
    {
        PicturePageSessionTest::SetUp();
        registerPictureTestTypes();
    }
};

TEST_F(ImageClipPicture, APictureOfTheClipJoinsTheScratchPictures)
{
    IMAGE_CLIP empty(IMAGE_CLIP::newArgs());
    PICTURE *picture = nullptr;
    empty.createPicture(&picture);
    EXPECT_EQ(picture, nullptr) << "a clip without a store makes no picture";
    EXPECT_FALSE(errorPending());

    auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source->createDefault(30, 20, OTYPE_RGBA, 0, 0);
    IMAGE_CLIP clip(IMAGE_CLIP::newArgs());
    clip.createFrom(source, nullptr, -1, -1);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // The open state is noted, not assumed, so that the check after createPicture compares like
    // with like.
    const Boolean wasOpen = clip.viewStore()->isAcquired();

    clip.createPicture(&picture);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(clip.viewStore()->isAcquired(), wasOpen) << "the clip's store is as it was";
    int32_t w = 0, h = 0;
    picture->viewRefSize(&w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // Only the first four characters are compared, as the rest of the name differs from picture to
    // picture.
    EXPECT_EQ(std::strncmp(picture->viewFilePath()->viewFileName(), "pic_", 4), 0);
    PICTURE_DIRECTORY *scratch = PICTURE_DIRECTORY::ofScratchManager(session->viewScratchManager());
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->viewElementList()->viewCount(), 1u);
    EXPECT_EQ(PICTURE_DIRECTORY::ofScratchManager(session->viewScratchManager()), scratch);
    picture->close(TRUE);

    PICTURE *second = nullptr;
    clip.createPicture(&second);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE(second, picture) << "each picture gets a name of its own";
    // The first picture is closed by now and still counts, so closing a picture does not take its
    // element off the list.
    EXPECT_EQ(scratch->viewElementList()->viewCount(), 2u);
    second->close(TRUE);
    delete source;
    EXPECT_FALSE(errorPending());
}

} // namespace
