// The mask scene: a lens's mask opened as a picture of its own, written
// back into the lens, and the source's stencil laid over it as a lens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/error_slots.h"
#include "foundation/tests/container_test_support.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "foundation/os_file.h"
#include "picture/libraries/picture_directory.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/mask_scene.h"
#include "picture/tests/mask_test_host.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "picture/tests/replay_test_support.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

#define ASSERT_NO_SCENE_ERROR()                                                                                       \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// The editor side of a scene: the source picture, a stand-in for the black
// paint (whether the scene's op still counts as untouched is set by the
// test) and a record of the lenses selected.
class SCENE_TEST_HOST : public MASK_SCENE_HOST {
public:
    PICTURE *viewSourcePicture() override { return source; }
    void makeBlackPaintOp(BRED_OP **op_ptr) override
    {
        ++paintsMade;
        *op_ptr = new TEST_OP(TEST_OP::newArgs());
    }
    Boolean isBlackPaintOp(BRED_OP *op) override { return untouched && dynamic_cast<TEST_OP *>(op) != nullptr; }
    void selectLens(PICTURE *, LENS *lens) override
    {
        selected = lens;
        if (refuseSelect)
            reportInvalidInvocation("SCENE_TEST_HOST::selectLens");
    }

    PICTURE *source = nullptr;
    Boolean untouched = TRUE;
    bool refuseSelect = false;
    int paintsMade = 0;
    LENS *selected = nullptr;
};

REGION *boxRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()),
                      REGION::newArgs());
}

LENS_LIST *sceneLenses(PICTURE *picture)
{
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    LENS_LIST *lenses = nullptr;
    if (layer != nullptr)
        layer->viewLensList(&lenses);
    return lenses;
}

LENS *firstSceneLens(PICTURE *picture)
{
    LENS_LIST *lenses = sceneLenses(picture);
    LENS *first = nullptr;
    Boolean found = FALSE;
    if (lenses != nullptr)
        lenses->viewFirst(&first, &found);
    return found ? first : nullptr;
}

int32_t sceneLensCount(PICTURE *picture)
{
    LENS_LIST *lenses = sceneLenses(picture);
    return lenses == nullptr ? -1 : lenses->viewCount();
}

unsigned char sceneLevel(uint32_t x, uint32_t y) { return static_cast<unsigned char>(40 + 20 * y + x); }

// A grey mask of 4 x 3 levels placed with its top left at (12, 7).
void giveGreyMask(REGION *region, RASTER_FILE *levels)
{
    MASK *grey = new MASK(MASK::newArgs());
    grey->create(levels, BBOX(0, 0, 3, 2), LONG_POINT(12, 7), nullptr);
    ATTENUATOR *given = grey;
    LENS_MASK *lens_mask = new LENS_MASK(LENS_MASK::newArgs());
    lens_mask->setMask(&given);
    region->setRef(4, lens_mask);
}

class MaskScene : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH path = pathOf("source.tsy");
        source = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        source->create(60, 50, OTYPE_RGBA, 72.0f, &white);
        host.source = source.get();
    }
    void TearDown() override
    {
        scene.reset();
        source.reset();
        ContainerTestOf<PICTURE_TEST_SESSION>::TearDown();
    }

    // A lens of the source over (10, 5)-(30, 20).
    LENS *sourceLens(REGION *region = nullptr)
    {
        LENS *lens = nullptr;
        source->addLens(region != nullptr ? region : boxRegion(10, 5, 30, 20), &lens);
        return lens;
    }

    MASK_SCENE *openScene(LENS *lens, Otype type)
    {
        TY_PATH path = pathOf(("scene" + std::to_string(++scenesMade) + ".tsy").c_str());
        scene = std::make_unique<MASK_SCENE>(&path);
        scene->setUp(type, &host, lens);
        return scene.get();
    }

    SCENE_TEST_HOST host;
    int scenesMade = 0;
    std::unique_ptr<PICTURE> source;
    std::unique_ptr<MASK_SCENE> scene;
};

// The scene covers the grey mask's outline when there is one, else the
// lens's region (a paste mask does not change it); right and bottom grow
// by one so that the last column and row are inside.
TEST_F(MaskScene, OffsetBoxFollowsTheKindOfMask)
{
    std::unique_ptr<RASTER_FILE> levels(makeMaskSource(4, 3, BBOX(0, 0, 3, 2), sceneLevel));
    struct CASE {
        const char *name;
        int kind; // 0 none, 1 paste, 2 grey
        BBOX expected;
    };
    const CASE cases[] = {
        {"no mask", 0, BBOX(5, 10, 31, 21)},
        {"paste mask", 1, BBOX(5, 10, 31, 21)},
        {"grey mask", 2, BBOX(7, 12, 16, 10)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        LENS lens(boxRegion(10, 5, 30, 20), LENS::newArgs());
        if (c.kind == 1) {
            LENS_MASK *lens_mask = new LENS_MASK(LENS_MASK::newArgs());
            std::unique_ptr<REGION> pasted(boxRegion(2, 3, 6, 7));
            lens_mask->setPasteMask(nullptr, pasted.get(), 1);
            lens.viewRegion()->setRef(4, lens_mask);
        } else if (c.kind == 2) {
            giveGreyMask(lens.viewRegion(), levels.get());
        }
        ASSERT_NO_SCENE_ERROR();
        BBOX box;
        MASK_SCENE::computeOffsetBBox(&lens, box);
        EXPECT_EQ(box, c.expected);
    }
    BBOX none;
    MASK_SCENE::computeOffsetBBox(nullptr, none);
    EXPECT_TRUE(none.isEmpty());
}

// A lens without a mask opens a white scene of the lens's size over the
// source; "Update" makes the scene's pixels the lens's grey mask, and the
// next update reloads the lens first.  Without a stencil region
// registering does nothing.
TEST_F(MaskScene, PlainLensOpensWhiteAndUpdatesToAGreyMask)
{
    LENS *lens = sourceLens();
    ASSERT_NO_SCENE_ERROR();
    source->softCommit();
    MASK_SCENE *opened = openScene(lens, OTYPE_GRAYA);
    ASSERT_NO_SCENE_ERROR();
    EXPECT_TRUE(opened->isMaskScene());
    EXPECT_FALSE(source->isMaskScene());
    EXPECT_EQ(opened->viewOffsetBBox(), BBOX(5, 10, 31, 21));
    BBOX box;
    opened->viewPictureBBox(box);
    EXPECT_EQ(box.right - box.left + 1, 21);
    EXPECT_EQ(box.bottom - box.top + 1, 16);
    PICTURE *shown = nullptr;
    opened->viewOverlaySource(&shown);
    EXPECT_EQ(shown, source.get());
    EXPECT_EQ(host.paintsMade, 0);
    EXPECT_EQ(sceneLensCount(opened), 0);

    opened->registerStencil();
    ASSERT_NO_SCENE_ERROR();
    EXPECT_EQ(sceneLensCount(opened), 0);
    EXPECT_EQ(host.selected, nullptr);

    EXPECT_FALSE(opened->isUpdated());
    opened->updateLens();
    ASSERT_NO_SCENE_ERROR();
    EXPECT_TRUE(opened->isUpdated());
    LENS *updated = opened->viewLens();
    ASSERT_NE(updated, nullptr);
    EXPECT_TRUE(updated->viewRegion()->hasGrayMask());
    EXPECT_FALSE(updated->viewRegion()->hasPasteMask());

    opened->updateLens();
    ASSERT_NO_SCENE_ERROR();
    ASSERT_NE(opened->viewLens(), nullptr);
    EXPECT_TRUE(opened->viewLens()->viewRegion()->hasGrayMask());
}

// A lens with a paste mask opens white with the paste region as a black
// lens moved into the scene; an untouched scene updates back to the same
// paste mask (a region, not pixels), a painted one to a grey mask.
TEST_F(MaskScene, PasteMaskStaysARegionUntilPainted)
{
    for (bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "painted" : "untouched");
        REGION *region = boxRegion(10, 5, 30, 20);
        LENS_MASK *lens_mask = new LENS_MASK(LENS_MASK::newArgs());
        std::unique_ptr<REGION> pasted(boxRegion(12, 7, 20, 15));
        lens_mask->setPasteMask(nullptr, pasted.get(), 1);
        region->setRef(4, lens_mask);
        LENS *lens = sourceLens(region);
        ASSERT_NO_SCENE_ERROR();
        source->softCommit();
        host.untouched = painted ? FALSE : TRUE;
        MASK_SCENE *opened = openScene(lens, OTYPE_GRAYA);
        ASSERT_NO_SCENE_ERROR();
        LENS *black = firstSceneLens(opened);
        ASSERT_NE(black, nullptr);
        EXPECT_EQ(black->viewOpCount(), 1);
        BBOX placed;
        black->viewRegionBBox(placed);
        EXPECT_EQ(placed, BBOX(2, 2, 10, 10)) << "moved by minus the offset box's corner";

        opened->updateLens();
        ASSERT_NO_SCENE_ERROR();
        REGION *after = opened->viewLens()->viewRegion();
        EXPECT_EQ(after->hasPasteMask(), painted ? FALSE : TRUE);
        EXPECT_EQ(after->hasGrayMask(), painted ? TRUE : FALSE);
        if (!painted) {
            FLOAT_BBOX back;
            after->viewLensMaskShape()->viewBBox(back);
            EXPECT_EQ(back, FLOAT_BBOX(7, 12, 20, 15)) << "moved back by the offset box's corner";
        }
        scene.reset();
        clearError();
    }
}

// The stencil region is laid over the scene as a new, selected lens,
// lined up with the scene; a refused selection takes the lens away again.
TEST_F(MaskScene, StencilBecomesASelectedLensOrNothing)
{
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "selected");
        LENS *lens = sourceLens();
        PICTURE_ROOT *root = nullptr;
        source->viewPictureRoot(&root);
        ASSERT_NE(root, nullptr);
        std::unique_ptr<REGION> stencil(boxRegion(20, 10, 25, 15));
        root->setStencilRegion(stencil.get());
        ASSERT_NO_SCENE_ERROR();
        MASK_SCENE *opened = openScene(lens, OTYPE_GRAYA);
        ASSERT_NO_SCENE_ERROR();
        host.selected = nullptr;
        host.refuseSelect = refused;
        opened->registerStencil();
        if (refused) {
            EXPECT_TRUE(errorPending());
            clearError();
            EXPECT_EQ(sceneLensCount(opened), 0);
        } else {
            ASSERT_NO_SCENE_ERROR();
            LENS *laid = firstSceneLens(opened);
            ASSERT_NE(laid, nullptr);
            EXPECT_EQ(host.selected, laid);
            BBOX box;
            laid->viewRegionBBox(box);
            EXPECT_EQ(box, BBOX(5, 10, 15, 10));
        }
        scene.reset();
    }
}

} // namespace

namespace {

// A lens with a grey mask opens as a scene of the mask's own levels, one
// scene pixel per mask pixel.
TEST_F(MaskScene, GreyMaskOpensAsItsLevels)
{
    std::unique_ptr<RASTER_FILE> levels(makeMaskSource(4, 3, BBOX(0, 0, 3, 2), sceneLevel));
    REGION *region = boxRegion(10, 5, 30, 20);
    giveGreyMask(region, levels.get());
    LENS *lens = sourceLens(region);
    ASSERT_NO_SCENE_ERROR();
    source->softCommit();
    MASK_SCENE *opened = openScene(lens, OTYPE_GRAYA);
    ASSERT_NO_SCENE_ERROR();
    BBOX box;
    opened->viewPictureBBox(box);
    ASSERT_EQ(box.right - box.left + 1, 4);
    ASSERT_EQ(box.bottom - box.top + 1, 3);
    PIX_STORE *store = nullptr;
    opened->viewRenderPixStore(&store);
    ASSERT_NE(store, nullptr);
    char *buffer = nullptr;
    store->createPixelBuffer(OTYPE_GRAYA, BBOX(0, 0, 3, 2), &buffer);
    store->fillPixelBuffer(OTYPE_GRAYA, BBOX(0, 0, 3, 2), buffer, FALSE);
    ASSERT_NO_SCENE_ERROR();
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(static_cast<unsigned char>(buffer[(y * 4 + x) * 2]), 255) << x << "," << y;
            EXPECT_EQ(static_cast<unsigned char>(buffer[(y * 4 + x) * 2 + 1]), sceneLevel(x, y)) << x << "," << y;
        }
    PIX_STORE::deletePixelBuffer(buffer);

    // Updated without painting, the lens gets the same levels back.
    opened->updateLens();
    ASSERT_NO_SCENE_ERROR();
    REGION *updated = opened->viewLens()->viewRegion();
    ASSERT_TRUE(updated->hasGrayMask());
    LENS_MASK *lens_mask = dynamic_cast<LENS_MASK *>(updated->viewLensMask());
    ASSERT_NE(lens_mask, nullptr);
    MASK *grey = dynamic_cast<MASK *>(lens_mask->viewGrayMask());
    ASSERT_NE(grey, nullptr);
    PIX_STORE *written = grey->viewStore();
    written->open(TRUE);
    char *back = nullptr;
    written->createPixelBuffer(OTYPE_MASK, BBOX(0, 0, 3, 2), &back);
    written->fillPixelBuffer(OTYPE_MASK, BBOX(0, 0, 3, 2), back, TRUE);
    ASSERT_NO_SCENE_ERROR();
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(static_cast<unsigned char>(back[y * 4 + x]), sceneLevel(x, y)) << x << "," << y;
    PIX_STORE::deletePixelBuffer(back);
    written->close(TRUE);
}

// A picture file keeps each pixel without its first byte, so a one-byte
// mask picture would keep nothing: making one is refused.
TEST_F(MaskScene, AMaskTypeSceneIsRefused)
{
    LENS *lens = sourceLens();
    ASSERT_NO_SCENE_ERROR();
    openScene(lens, OTYPE_MASK);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

} // namespace

namespace {

// The picture directory makes a grey scene for a lens, and leaves nothing
// behind when the lens cannot have one.
TEST_F(MaskScene, TheDirectoryMakesAGreySceneOrNothing)
{
    TY_PATH folder(dataFolder.c_str());
    PICTURE_DIRECTORY directory(&folder);
    LENS *lens = sourceLens();
    ASSERT_NO_SCENE_ERROR();
    MASK_SCENE *made = nullptr;
    directory.createMaskScene("made.tsy", &made, &host, lens);
    ASSERT_NO_SCENE_ERROR();
    ASSERT_NE(made, nullptr);
    std::unique_ptr<MASK_SCENE> owned(made);
    Otype type = 0;
    PIX_STORE *store = nullptr;
    made->viewRenderPixStore(&store);
    ASSERT_NE(store, nullptr);
    store->viewPixelType(&type);
    EXPECT_EQ(type, OTYPE_GRAYA);
    EXPECT_EQ(made->viewOffsetBBox(), BBOX(5, 10, 31, 21));
    owned.reset();

    // Someone's file at the name: refused, and the file is left as it was.
    writeFileBytes("taken.tsy", {'k', 'e', 'p', 't'});
    ASSERT_NO_SCENE_ERROR();
    directory.createMaskScene("taken.tsy", &made, &host, lens);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(fileBytes("taken.tsy"), (std::vector<unsigned char>{'k', 'e', 'p', 't'}));
    directory.createMaskScene("", &made, &host, lens);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

} // namespace
