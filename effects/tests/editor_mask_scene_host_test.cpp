// A lens's mask edited as a picture of its own, through the editor of the
// source picture, the real paint prototype, the select operation and the
// session: a region mask opens white with the region black and comes back
// as the same region when untouched; a grey mask opens as its levels and
// comes back, through the "Update" command, with what was painted on it;
// the stencil becomes a selected lens of the scene; a scene that cannot
// be made leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/mask_scene_commands.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "effects/editor_mask_scene_host.h"
#include "effects/library_start_up.h"
#include "effects/tests/mask_scene_test_helpers.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/page.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/paint_op.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/picture_directory.h"
#include "picture/libraries/typed_lists.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/op_masks/paste_mask.h"
#include "picture/picture/mask_scene.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/raster_file.h"

#define ASSERT_NO_MASK_HOST_ERROR()                                                                                   \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// The lens of the source picture covers (10, 5) to (30, 20); its mask
// scene covers that box grown by one: 21 x 16 pixels from (10, 5).
constexpr int32_t MASK_HOST_LENS_LEFT = 10;
constexpr int32_t MASK_HOST_LENS_TOP = 5;

// The level of a grey mask at (x, y) of the mask.
unsigned char maskHostLevel(int32_t x, int32_t y) { return static_cast<unsigned char>(40 + 20 * y + x); }

// A grey mask of width x height levels with its top left at the corner,
// given to the region.
void giveMaskHostGreyMask(REGION *region, uint32_t width, uint32_t height, const LONG_POINT &corner)
{
    std::unique_ptr<RASTER_FILE> levels(new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs()));
    levels->createDefault(width, height, OTYPE_MASK, 0, 0);
    PAGE *page = nullptr;
    levels->editPage(0, &page);
    ASSERT_NE(page, nullptr);
    uint32_t tile_width = 0, tile_height = 0;
    levels->viewTileSize(&tile_width, &tile_height);
    ASSERT_TRUE(width <= tile_width && height <= tile_height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            page->data[y * tile_width + x] = maskHostLevel(int32_t(x), int32_t(y));
    levels->freePage(page);
    const BBOX box(0, 0, int32_t(width) - 1, int32_t(height) - 1);
    levels->setValidBBox(box);
    MASK *grey = new MASK(MASK::newArgs());
    grey->create(levels.get(), box, corner, nullptr);
    ATTENUATOR *given = grey;
    LENS_MASK *lens_mask = new LENS_MASK(LENS_MASK::newArgs());
    lens_mask->setMask(&given);
    region->setRef(4, lens_mask);
}

// The grey byte of every pixel a grey-with-alpha picture shows, row by
// row; the alpha bytes must all be full.
std::vector<int> sceneGreys(PICTURE *scene)
{
    PIX_STORE *store = nullptr;
    scene->viewRenderPixStore(&store);
    BBOX box;
    scene->viewPictureBBox(box);
    std::vector<int> greys;
    char *buffer = nullptr;
    if (store == nullptr || box.isEmpty())
        return greys;
    store->createPixelBuffer(OTYPE_GRAYA, box, &buffer);
    store->fillPixelBuffer(OTYPE_GRAYA, box, buffer, TRUE);
    const int32_t count = (box.right - box.left + 1) * (box.bottom - box.top + 1);
    for (int32_t i = 0; i < count && !errorPending(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(buffer[2 * i]), 255) << "alpha of pixel " << i;
        greys.push_back(static_cast<unsigned char>(buffer[2 * i + 1]));
    }
    PIX_STORE::deletePixelBuffer(buffer);
    return greys;
}

BRED_OP *onlyOpOf(LENS *lens)
{
    PERS_OBJECT *first = nullptr;
    Boolean found = FALSE;
    if (lens != nullptr && lens->viewOpList() != nullptr)
        lens->viewOpList()->viewFirst(&first, &found);
    return found ? dynamic_cast<BRED_OP *>(first) : nullptr;
}

// A session of the whole library over a white 60 x 50 source picture
// shown in an editor, and a folder for the scenes.
class EditorMaskSceneHost : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        startUp.install();
        session = std::make_unique<SESSION>();
        ASSERT_NO_MASK_HOST_ERROR();
        TY_PATH path(dir.path("source.tsy").c_str());
        source = std::make_unique<PICTURE>(&path);
        createPlainPicture(*source, 60, 50, 1.0f, 1.0f, 1.0f);
        sourceEditor = std::make_unique<BRED>(source.get());
        session->setCurrentBred(sourceEditor.get());
        std::filesystem::create_directories(sceneFolderName());
        TY_PATH folder(sceneFolderName().c_str());
        directory = std::make_unique<PICTURE_DIRECTORY>(&folder);
        ASSERT_NO_MASK_HOST_ERROR();
    }
    void TearDown() override
    {
        resetErrorState();
        session->setCurrentBred(nullptr);
        sceneEditor.reset();
        scene.reset();
        sourceEditor.reset();
        source->flush();
        source->forceClose();
        source.reset();
        directory.reset();
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }

    std::string sceneFolderName() const { return dir.path("scenes/"); }
    std::vector<std::string> sceneFolderFiles() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(sceneFolderName()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // A lens of the source over (10, 5)-(30, 20), its region given the mask
    // first; the source is soft-committed after it, as an editor leaves it.
    LENS *sourceLens(REGION *region)
    {
        LENS *lens = nullptr;
        source->PICTURE::addLens(region, &lens);
        source->softCommit();
        return lens;
    }
    REGION *lensRegion() { return maskSceneRectRegion(10, 5, 30, 20); }

    MASK_SCENE *openScene(LENS *lens, const char *name)
    {
        MASK_SCENE *made = nullptr;
        EDITOR_MASK_SCENE_HOST::createMaskScene(directory.get(), name, &made, sourceEditor.get(), lens);
        scene.reset(made);
        return made;
    }
    // The scene shown in an editor of its own, which becomes the current
    // one, as the mask window does.
    void showScene()
    {
        sceneEditor = std::make_unique<BRED>(scene.get());
        session->setCurrentBred(sceneEditor.get());
    }

    LIBRARY_START_UP startUp;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> source;
    std::unique_ptr<BRED> sourceEditor;
    std::unique_ptr<PICTURE_DIRECTORY> directory;
    std::unique_ptr<MASK_SCENE> scene;
    std::unique_ptr<BRED> sceneEditor;
};

} // namespace

// A region mask opens as a white scene with the region painted black by
// the paint prototype's black copy, over the source picture.  Left as it
// is, "Update" gives the lens the same region mask back (a region, not
// pixels); once the black paint is changed, the scene's pixels become a
// grey mask.
TEST_F(EditorMaskSceneHost, ARegionMaskComesBackAsTheSameRegionUntilChanged)
{
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "untouched");
        REGION *region = lensRegion();
        LENS_MASK *lens_mask = new LENS_MASK(LENS_MASK::newArgs());
        std::unique_ptr<REGION> pasted(maskSceneRectRegion(12, 7, 20, 15));
        lens_mask->setPasteMask(nullptr, pasted.get(), 2);
        region->setRef(4, lens_mask);
        LENS *lens = sourceLens(region);
        ASSERT_NO_MASK_HOST_ERROR();
        MASK_SCENE *opened = openScene(lens, changed ? "changed.tsy" : "untouched.tsy");
        ASSERT_NO_MASK_HOST_ERROR();
        ASSERT_NE(opened, nullptr);
        PICTURE *shown = nullptr;
        opened->viewOverlaySource(&shown);
        EXPECT_EQ(shown, source.get());

        // White, with the region (12..19, 7..14 in the source) black.
        std::vector<int> expected;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 21; ++x) {
                const int32_t sx = x + MASK_HOST_LENS_LEFT, sy = y + MASK_HOST_LENS_TOP;
                expected.push_back(sx >= 12 && sx <= 19 && sy >= 7 && sy <= 14 ? 0 : 255);
            }
        EXPECT_EQ(sceneGreys(opened), expected);
        LENS *black_lens = maskSceneFirstLens(opened);
        ASSERT_NE(black_lens, nullptr);
        auto *black = dynamic_cast<PAINT_OP *>(onlyOpOf(black_lens));
        ASSERT_NE(black, nullptr);
        EDITOR_MASK_SCENE_HOST judge(sourceEditor.get());
        EXPECT_TRUE(judge.isBlackPaintOp(black));
        if (changed)
            black->setOpacity(0.5f);

        opened->updateLens();
        opened->refreshOverlay();
        ASSERT_NO_MASK_HOST_ERROR();
        REGION *after = opened->viewLens()->viewRegion();
        EXPECT_EQ(after->hasPasteMask(), changed ? FALSE : TRUE);
        EXPECT_EQ(after->hasGrayMask(), changed ? TRUE : FALSE);
        if (changed) {
            // The scene as it shows: the region stays masked out.
            BBOX box;
            EXPECT_EQ(maskSceneLensLevels(opened->viewLens(), &box), expected);
        } else {
            FLOAT_BBOX back;
            after->viewLensMaskShape()->viewBBox(back);
            EXPECT_EQ(back, FLOAT_BBOX(7, 12, 20, 15));
            auto *kept = dynamic_cast<LENS_MASK *>(after->viewLensMask());
            ASSERT_NE(kept, nullptr);
            ASSERT_NE(kept->viewPasteMask(), nullptr);
            EXPECT_EQ(kept->viewPasteMask()->viewChoice(), 2);
            // Again: the lens is loaded afresh first, and the scene is
            // still the untouched region.
            opened->updateLens();
            ASSERT_NO_MASK_HOST_ERROR();
            EXPECT_TRUE(opened->viewLens()->viewRegion()->hasPasteMask());
            EXPECT_FALSE(opened->viewLens()->viewRegion()->hasGrayMask());
        }
        scene.reset();
        resetErrorState();
    }
}

// A grey mask opens as its levels; black painted on the scene through the
// session lands in the scene and, with "Update", in the lens's levels,
// the rest of the levels kept.
TEST_F(EditorMaskSceneHost, PaintedLevelsGoBackIntoTheGreyMask)
{
    REGION *region = lensRegion();
    giveMaskHostGreyMask(region, 8, 6, LONG_POINT(12, 7));
    LENS *lens = sourceLens(region);
    ASSERT_NO_MASK_HOST_ERROR();
    MASK_SCENE *opened = openScene(lens, "grey.tsy");
    ASSERT_NO_MASK_HOST_ERROR();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->viewOffsetBBox(), BBOX(7, 12, 20, 13));
    std::vector<int> levels;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            levels.push_back(maskHostLevel(x, y));
    EXPECT_EQ(sceneGreys(opened), levels);

    // Black over the scene's 2..5 x 1..3, on a lens selected there.
    showScene();
    LENS *painted = nullptr;
    opened->PICTURE::addLens(maskSceneRectRegion(2, 1, 6, 4), &painted);
    ASSERT_NO_MASK_HOST_ERROR();
    EDITOR_MASK_SCENE_HOST painter(sourceEditor.get());
    painter.selectLens(opened, painted);
    ASSERT_NO_MASK_HOST_ERROR();
    BRED_OP *black = nullptr;
    painter.makeBlackPaintOp(&black);
    ASSERT_NE(black, nullptr);
    std::unique_ptr<BRED_OP> owned(black);
    session->performOp(black);
    ASSERT_NO_MASK_HOST_ERROR();
    std::vector<int> expected = levels;
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 2; x <= 5; ++x)
            expected[size_t(y * 8 + x)] = 0;
    EXPECT_EQ(sceneGreys(opened), expected);

    // The mask window's "Update".
    performMaskSceneUpdate(opened);
    ASSERT_NO_MASK_HOST_ERROR();
    ASSERT_TRUE(opened->isUpdated());
    ASSERT_TRUE(opened->viewLens()->viewRegion()->hasGrayMask());
    BBOX box;
    EXPECT_EQ(maskSceneLensLevels(opened->viewLens(), &box), expected);
    EXPECT_EQ(box.right - box.left + 1, 8);
    EXPECT_EQ(box.bottom - box.top + 1, 6);
}

// "Register Stencil" lays the source's stencil over the scene as a lens
// and selects it through the select operation, so that the scene's
// selection holds lenses.  Performed while another picture's editor is
// current it would select in that picture: it is refused and the lens
// taken away again.
TEST_F(EditorMaskSceneHost, TheStencilIsSelectedInTheScenesEditorOnly)
{
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "scene current" : "source current");
        LENS *lens = sourceLens(lensRegion());
        PICTURE_ROOT *root = nullptr;
        source->viewPictureRoot(&root);
        ASSERT_NE(root, nullptr);
        std::unique_ptr<REGION> stencil(maskSceneRectRegion(20, 10, 25, 15));
        root->setStencilRegion(stencil.get());
        ASSERT_NO_MASK_HOST_ERROR();
        MASK_SCENE *opened = openScene(lens, shown ? "shown.tsy" : "hidden.tsy");
        ASSERT_NO_MASK_HOST_ERROR();
        ASSERT_NE(opened, nullptr);
        if (shown)
            showScene();
        opened->registerStencil();
        if (!shown) {
            EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
            resetErrorState();
            EXPECT_EQ(maskSceneFirstLens(opened), nullptr);
            SELECTION *source_selection = nullptr;
            source->viewSelection(&source_selection);
            EXPECT_NE(source_selection->viewMode(), SELECTION_LENS);
        } else {
            ASSERT_NO_MASK_HOST_ERROR();
            LENS *laid = maskSceneFirstLens(opened);
            ASSERT_NE(laid, nullptr);
            SELECTION *selection = nullptr;
            opened->viewSelection(&selection);
            ASSERT_NE(selection, nullptr);
            EXPECT_EQ(selection->viewMode(), SELECTION_LENS);
            Boolean selected = FALSE;
            selection->isLensSelected(laid, &selected);
            EXPECT_TRUE(selected);
            BBOX box;
            laid->viewRegionBBox(box);
            EXPECT_EQ(box, BBOX(5, 10, 15, 10));
        }
        session->setCurrentBred(sourceEditor.get());
        sceneEditor.reset();
        scene.reset();
    }
}

// A scene that cannot be made leaves no file in the folder, no picture in
// the session's cache and the session's current picture as it was; a
// file already at the name is left as it was.
TEST_F(EditorMaskSceneHost, AFailedSceneLeavesNothingBehind)
{
    LENS *lens = sourceLens(lensRegion());
    ASSERT_NO_MASK_HOST_ERROR();
    {
        std::FILE *taken = std::fopen((sceneFolderName() + "taken.tsy").c_str(), "wb");
        ASSERT_NE(taken, nullptr);
        std::fputs("kept", taken);
        std::fclose(taken);
    }
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    ASSERT_NE(cache, nullptr);
    PICTURE_CACHE_LIST *cached = nullptr;
    cache->viewList(&cached);
    const uint32_t cached_before = cached != nullptr ? cached->viewCount() : 0;
    const struct {
        const char *name;
        const char *file;
        bool withLens, withEditor;
    } cases[] = {
        {"no lens", "nolens.tsy", false, true},
        {"no editor", "noeditor.tsy", true, false},
        {"no file name", "", true, true},
        {"a file at the name", "taken.tsy", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MASK_SCENE *made = reinterpret_cast<MASK_SCENE *>(this);
        EDITOR_MASK_SCENE_HOST::createMaskScene(directory.get(), c.file, &made,
                                                c.withEditor ? sourceEditor.get() : nullptr,
                                                c.withLens ? lens : nullptr);
        EXPECT_TRUE(errorPending());
        resetErrorState();
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(sceneFolderFiles(), std::vector<std::string>{"taken.tsy"});
        PICTURE *current = nullptr;
        session->viewCurrentPicture(&current);
        EXPECT_EQ(current, source.get());
        cache->viewList(&cached);
        EXPECT_EQ(cached != nullptr ? cached->viewCount() : 0, cached_before);
    }
    std::FILE *taken = std::fopen((sceneFolderName() + "taken.tsy").c_str(), "rb");
    ASSERT_NE(taken, nullptr);
    char kept[8] = {};
    EXPECT_EQ(std::fread(kept, 1, sizeof kept, taken), 4u);
    std::fclose(taken);
    EXPECT_STREQ(kept, "kept");
}

namespace {

// A host that notes when a scene lets it go.
class CLOSING_SCENE_HOST : public MASK_SCENE_HOST {
public:
    PICTURE *viewSourcePicture() override { return source; }
    void makeBlackPaintOp(BRED_OP **op_ptr) override { *op_ptr = nullptr; }
    Boolean isBlackPaintOp(BRED_OP *) override { return FALSE; }
    void selectLens(PICTURE *, LENS *) override {}
    void sceneClosed(MASK_SCENE *scene) override { closed.push_back(scene); }

    PICTURE *source = nullptr;
    std::vector<MASK_SCENE *> closed;
};

} // namespace

// A scene lets its host go when it is deleted, made or failed; a host of
// the editor goes only with the scene it was made for.
TEST_F(EditorMaskSceneHost, TheSceneLetsItsHostGoWhenDeleted)
{
    LENS *lens = sourceLens(lensRegion());
    CLOSING_SCENE_HOST host;
    host.source = source.get();
    MASK_SCENE *made = nullptr;
    directory->createMaskScene("closing.tsy", &made, &host, lens);
    ASSERT_NO_MASK_HOST_ERROR();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(host.closed.empty());
    delete made;
    EXPECT_EQ(host.closed, std::vector<MASK_SCENE *>{made});

    // A scene that fails on the way lets the host go as well (the caller
    // that made the host still holds it).
    directory->createMaskScene("closing.tsy", &made, &host, lens);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(host.closed.size(), 2u);

    // Another scene's closing is not this host's: it must stay alive.
    EDITOR_MASK_SCENE_HOST kept(sourceEditor.get());
    MASK_SCENE *other = openScene(lens, "other.tsy");
    ASSERT_NE(other, nullptr);
    kept.sceneClosed(other);
    EXPECT_EQ(kept.viewSourcePicture(), source.get());
    EXPECT_EQ(kept.viewEditor(), sourceEditor.get());
}

// The black paint is a copy of the first paint prototype filling in black
// at full opacity whatever the paint tool is set to; it counts as
// untouched only while nothing of that has changed.
TEST_F(EditorMaskSceneHost, TheBlackPaintIsPlainAndRecognisedOnlyUntouched)
{
    PAINT_OP *prototype = EDITOR_MASK_SCENE_HOST::viewFirstPaintPrototype();
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype, OP_PROTOTYPES::viewOp(33));
    // The prototypes outlive the session: the tool's settings are put back
    // however the test ends.
    struct TOOL_SETTINGS_KEPT {
        PAINT_OP *tool;
        float opacity = 1.0f;
        Boolean darken;
        uint32_t flags;
        explicit TOOL_SETTINGS_KEPT(PAINT_OP *op) : tool(op), darken(op->viewDarken()), flags(op->viewPaintFlags())
        {
            tool->viewOpacity(&opacity);
        }
        ~TOOL_SETTINGS_KEPT()
        {
            tool->setOpacity(opacity);
            tool->setDarken(darken);
            tool->setPaintFlags(flags);
        }
    } kept(prototype);
    // The user's paint tool: half opacity, build-up, host background.
    prototype->setOpacity(0.5f);
    prototype->setDarken(TRUE);
    prototype->setPaintFlags(PAINT_FLAG_HOST_BACKGROUND | PAINT_FLAG_PRESERVE_TRANSPARENCY);
    EDITOR_MASK_SCENE_HOST host(sourceEditor.get());
    const struct {
        const char *name;
        void (*change)(PAINT_OP *);
        bool black;
    } cases[] = {
        {"as made", [](PAINT_OP *) {}, true},
        {"opacity 0.99", [](PAINT_OP *op) { op->setOpacity(0.99f); }, false},
        {"dark grey",
         [](PAINT_OP *op) {
             RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
             grey.setRGB(0.0f, 0.0f, 0.01f);
             op->setColor(&grey);
         },
         false},
        {"build-up", [](PAINT_OP *op) { op->setDarken(TRUE); }, false},
        {"a shape of its own",
         [](PAINT_OP *op) {
             RECTANGLE shape(LONG_POINT(1, 1), LONG_POINT(4, 4), RECTANGLE::newArgs());
             op->setParts(&shape, nullptr);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BRED_OP *made = nullptr;
        host.makeBlackPaintOp(&made);
        ASSERT_NO_MASK_HOST_ERROR();
        ASSERT_NE(made, nullptr);
        std::unique_ptr<BRED_OP> owned(made);
        auto *paint = dynamic_cast<PAINT_OP *>(made);
        ASSERT_NE(paint, nullptr);
        EXPECT_NE(paint, prototype);
        EXPECT_EQ(paint->viewPaintFlags(), 0u);
        ASSERT_NE(paint->viewInterp(), nullptr);
        EXPECT_EQ(paint->viewInterp()->viewKind(), FILL_INTERP_KIND);
        c.change(paint);
        EXPECT_EQ(host.isBlackPaintOp(made), c.black ? TRUE : FALSE);
    }
    float opacity = 0.0f;
    prototype->viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.5f);
    EXPECT_FALSE(host.isBlackPaintOp(nullptr));
    PAINT_SOURCE_OP from_source(PAINT_SOURCE_OP::newArgs());
    EXPECT_FALSE(host.isBlackPaintOp(&from_source));
}
