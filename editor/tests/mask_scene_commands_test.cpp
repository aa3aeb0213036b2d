// The "Update Mask" command: the scene written into its lens under a
// progress that is closed again, and a failure shown instead of left
// pending.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/mask_scene_commands.h"
#include "editor/progress_bar.h"
#include "editor/session.h"
#include "editor/tests/message_session_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/mask_scene.h"
#include "picture/picture/picture.h"

namespace {

// The scene's view of the editor: the source picture, and no painting.
class UPDATE_SCENE_HOST : public MASK_SCENE_HOST {
public:
    PICTURE *viewSourcePicture() override { return source; }
    // Hands back no operation, in keeping with the next method, which recognizes none as the black
    // paint.
    void makeBlackPaintOp(BRED_OP **op_ptr) override { *op_ptr = nullptr; }
    Boolean isBlackPaintOp(BRED_OP *) override { return FALSE; }
    void selectLens(PICTURE *, LENS *) override {}

    PICTURE *source = nullptr;
};

class MaskSceneUpdate : public MessageSessionTest {
protected:
    void TearDown() override
    {
        resetErrorState();
        // The scene was set up on a host that points to the source picture, so it goes first. Both
        // go before the base class takes down the session.
        scene.reset();
        source.reset();
        MessageSessionTest::TearDown();
    }
    // Builds a 40 x 30 source picture with one lens and opens a scene on that lens. Source, scene
    // and lens stay in the fixture; the caller gets a bare pointer.
    MASK_SCENE *openPlainScene()
    {
        TY_PATH sourcePath(dir.path("source.tsy").c_str());
        source = std::make_unique<PICTURE>(&sourcePath);
        createWhitePicture(source.get(), 40, 30);
        REGION *region = new REGION(new RECTANGLE(LONG_POINT(4, 3), LONG_POINT(20, 15), RECTANGLE::newArgs()),
                                    REGION::newArgs());
        source->PICTURE::addLens(region, &lens);
        source->softCommit();
        // The host must know its picture before setUp is handed the host.
        host.source = source.get();
        TY_PATH scenePath(dir.path("scene.tsy").c_str());
        scene = std::make_unique<MASK_SCENE>(&scenePath);
        scene->setUp(OTYPE_GRAYA, &host, lens);
        // An ASSERT cannot be used in a function that returns a value, so the test goes on after a
        // failure here and checks the lens itself.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return scene.get();
    }

    UPDATE_SCENE_HOST host;
    std::unique_ptr<PICTURE> source;
    std::unique_ptr<MASK_SCENE> scene;
    LENS *lens = nullptr;
};

TEST_F(MaskSceneUpdate, TheSceneBecomesTheLensMaskUnderAClosedProgress)
{
    MASK_SCENE *opened = openPlainScene();
    ASSERT_NE(lens, nullptr);
    performMaskSceneUpdate(opened);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(opened->isUpdated());
    ASSERT_NE(opened->viewLens(), nullptr);
    EXPECT_TRUE(opened->viewLens()->viewRegion()->hasGrayMask());
    // No open level means that each progress begun by the update was also ended.
    EXPECT_EQ(session->viewProgressBar()->viewOpenLevels(), 0);
}

// The first scene was never set up and the second is null: each call shows one message, and the
// count adds up to 2. The progress must be closed on the failing path as well.
TEST_F(MaskSceneUpdate, AFailureIsShownAndNotLeftPending)
{
    TY_PATH scenePath(dir.path("bare.tsy").c_str());
    MASK_SCENE bare(&scenePath);
    performMaskSceneUpdate(&bare);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(session->viewProgressBar()->viewOpenLevels(), 0);
    performMaskSceneUpdate(nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(messages.shown.size(), 2u);
}

} // namespace
