// The display of a picture's selection over real lenses: outlines drawn
// and erased on an offscreen surface, regions listed in the region layer,
// knot handles for the knot tools, the outlines of graphics changed while
// redraw is suspended, and what a change of state takes down and puts back.
// Replay passes see each lens through its own region; a version switch
// shows that version's replay; making an older version the open one writes
// its thumbnail and its pixels into the working store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/tests/model_test_support.h"
#include "geometry/rectangle.h"
#include "geometry/ty_text.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"
#include "picture/objects/selection.h"
#include "picture/objects/snapshot.h"
#include "picture/tests/copying_canvas.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "picture/tests/surface_drawer.h"
#include "pixels/compressed_raster.h"
#include "shapesets/poly_gc.h"
#include "platform/display_surface.h"

#define ASSERT_NO_DISPLAY_ERROR() \
    ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// A session that records what the picture tells it.
class DISPLAY_TEST_SESSION : public REPLAY_TEST_SESSION {
public:
    using REPLAY_TEST_SESSION::REPLAY_TEST_SESSION;

    void beginProgress(int32_t title_id, const char *text) override
    {
        titles.push_back(title_id);
        texts.push_back(text != nullptr ? text : "");
        ++openProgress;
    }
    void closeProgress() override { --openProgress; }
    void broadcastChange(int32_t code) override { changes.push_back(code); }
    void invalidateMainWindow() override { ++invalidations; }
    void noteSelectionChanged(Boolean) override { ++selectionNotes; }
    int32_t viewCurrentToolOpKind() const override { return toolKind; }

    std::vector<int32_t> titles;
    std::vector<std::string> texts;
    int32_t openProgress = 0;
    std::vector<int32_t> changes;
    int32_t invalidations = 0;
    int32_t selectionNotes = 0;
    int32_t toolKind = 0;
};

// A stored operation that paints its box in one grey level: read back from
// the file after a version switch it paints the same.  It is stored under
// the last object type that nothing in this program builds.
constexpr int32_t GREY_OP_BODY = 64;

class GREY_OP : public BRED_OP {
public:
    static int32_t &type()
    {
        static int32_t registered = 0;
        return registered;
    }
    static void registerType();
    static ImplConstr newArgs() { return newPersArgs(type(), GREY_OP_BODY, 8); }
    explicit GREY_OP(const ImplConstr &args) : BRED_OP(args)
    {
        if (!errorPending() && file != nullptr)
            upgradeLevel(type(), GREY_OP_BODY, 1);
    }
    GREY_OP(const BBOX &box, uint8_t grey) : BRED_OP(newArgs())
    {
        putInt32(body, 44, box.top);
        putInt32(body, 48, box.left);
        putInt32(body, 52, box.right);
        putInt32(body, 56, box.bottom);
        body[60] = grey;
    }
    BBOX viewBox() const { return BBOX(getInt32(body, 44), getInt32(body, 48), getInt32(body, 52), getInt32(body, 56)); }

    void replayOn(PICTURE *picture) override
    {
        PIX_STORE *store = nullptr;
        picture->viewTopPixStore(&store);
        if (store == nullptr)
            return;
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color.setRGB(body[60] / 255.0f, body[60] / 255.0f, body[60] / 255.0f);
        store->fillWithColor(viewBox(), &color, 1.0f);
    }
    void viewRenderedBBox(BBOX &out, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr, int32_t *spare_ptr) override
    {
        out = viewBox();
        *extra_margin_ptr = 0;
        *brush_margin_ptr = 0;
        *spare_ptr = 0;
    }
    Boolean isCacheable() override { return FALSE; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        GREY_OP *copy = new GREY_OP(viewBox(), body[60]);
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

void GREY_OP::registerType()
{
    for (int32_t t = PERS_TYPE_COUNT; t > 0 && type() == 0; --t)
        if (registerPersType(t, buildPersObject<GREY_OP>))
            type() = t;
}

// What an operation saw of the picture's region layer when it was replayed.
struct SEEN {
    REGION_LAYER *layer;
    int32_t regions;
    REGION *first;
};

// Records the region layer at replay and fails when told to.
class PROBE_OP : public BRED_OP {
public:
    explicit PROBE_OP(std::shared_ptr<std::vector<SEEN>> seen_log, Boolean fail = FALSE)
        : BRED_OP(newPersArgs(TEST_OP_TYPE, TEST_OP_BODY, 8)), seen(std::move(seen_log)), failing(fail)
    {
    }
    void replayOn(PICTURE *picture) override
    {
        REGION_LAYER *layer = picture->viewRegionLayer();
        REGION *first = nullptr;
        Boolean found = FALSE;
        if (layer->viewRegionList() != nullptr)
            layer->viewRegionList()->viewFirst(&first, &found);
        seen->push_back({layer, layer->viewRegionCount(), found ? first : nullptr});
        if (failing)
            reportError(-77, "probe failed", "PROBE_OP::replayOn");
    }
    void viewRenderedBBox(BBOX &out, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        out = BBOX();
        *extra = 0;
        *brush = 0;
        *spare = 0;
    }
    Boolean isWholePictureOp() override { return TRUE; }
    Boolean isCacheable() override { return FALSE; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        PROBE_OP *copy = new PROBE_OP(seen, failing);
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    std::shared_ptr<std::vector<SEEN>> seen;
    Boolean failing;
};

// A selected operation with an outline of its own.
class OUTLINED_OP : public BRED_OP {
public:
    explicit OUTLINED_OP(const BBOX &box)
        : BRED_OP(newPersArgs(TEST_OP_TYPE, TEST_OP_BODY, 8)),
          outline(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs())
    {
    }
    void viewShape(GEOM_COMP **shape_ptr) override { *shape_ptr = &outline; }
    RECTANGLE outline;
};

RECTANGLE *rectangleOver(const BBOX &box)
{
    return new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs());
}

class PictureSelectionDisplay : public ContainerTestOf<DISPLAY_TEST_SESSION> {
protected:
    static constexpr int32_t W = 40, H = 30;

    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<DISPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        GREY_OP::registerType();
        ASSERT_NE(GREY_OP::type(), 0);
        newPicture("selection.tsy");
        ASSERT_NO_DISPLAY_ERROR();
        for (int32_t i = 0; i < W * H * 4; ++i)
            surface.pixels()[i] = uint8_t(i * 7);
        clean = screen();
    }
    void TearDown() override
    {
        dropPicture();
        ContainerTestOf<DISPLAY_TEST_SESSION>::TearDown();
    }

    // A new white picture file, current, whose rubber bands go to the
    // surface.
    void newPicture(const std::string &name)
    {
        dropPicture();
        TY_PATH path = pathOf(name.c_str());
        picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        picture->create(W, H, OTYPE_RGBA, 72.0f, &white);
        session->currentPicture = picture.get();
        item = std::make_unique<RBAND_ITEM>(&drawer, picture->viewRbandLayer());
        item->setBox(BBOX(0, 0, W - 1, H - 1));
    }
    void dropPicture()
    {
        item.reset();
        session->currentPicture = nullptr;
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
    }

    std::vector<uint8_t> screen() { return {surface.pixels(), surface.pixels() + W * H * 4}; }

    // A lens over the box, with an operation that paints it grey, in the
    // current op layer.
    LENS *addLens(const BBOX &box, uint8_t grey)
    {
        REGION *region = new REGION(rectangleOver(box), REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        if (lens == nullptr)
            return nullptr;
        GREY_OP op(box, grey);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, nullptr, &copy);
        return lens;
    }
    SELECTION *selection(bool second = false)
    {
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        SELECTION *found = nullptr;
        if (second)
            root->viewSecondSelection(&found);
        else
            root->viewSelection(&found);
        return found;
    }
    int32_t regionCount() { return picture->viewRegionLayer()->viewRegionCount(); }
    size_t outlines(int32_t ordinal)
    {
        const std::vector<GEOM_COMP *> *list = picture->viewRbandLayer()->viewShapeList(ordinal);
        return list != nullptr ? list->size() : 0;
    }
    // The red byte of every pixel when the boxes are painted in order over
    // white.
    static std::vector<uint8_t> painted(const std::vector<std::pair<BBOX, uint8_t>> &boxes)
    {
        std::vector<uint8_t> reds(size_t(W) * H, 255);
        for (const auto &[box, grey] : boxes)
            for (int32_t y = box.top; y <= box.bottom; ++y)
                for (int32_t x = box.left; x <= box.right; ++x)
                    reds[size_t(y) * W + size_t(x)] = grey;
        return reds;
    }
    void replayWhole()
    {
        BBOX whole(0, 0, W - 1, H - 1);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    }
    std::vector<uint8_t> shown()
    {
        PIX_STORE *store = nullptr;
        picture->viewDisplayPixStore(&store);
        return store != nullptr ? redBytes(store) : std::vector<uint8_t>();
    }

    std::unique_ptr<PICTURE> picture;
    OFFSCREEN_SURFACE surface{W, H};
    SURFACE_DRAWER drawer{surface};
    std::unique_ptr<RBAND_ITEM> item;
    std::vector<uint8_t> clean;
};

// Each kind of selection is outlined once however often it is shown, its
// regions listed once; hiding erases the outlines and keeps the regions;
// clearing leaves nothing selected, listed or drawn.
TEST_F(PictureSelectionDisplay, ShowHideAndClearEachKindOfSelection)
{
    struct CASE {
        const char *name;
        int32_t lenses;
        bool free_region;
        int32_t mode;
    };
    const CASE cases[] = {
        {"free region", 0, true, SELECTION_REGION},
        {"one lens", 1, false, SELECTION_LENS},
        {"two lenses", 2, false, SELECTION_SEVERAL},
    };
    const BBOX boxes[] = {BBOX(3, 4, 15, 12), BBOX(14, 20, 35, 26)};
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.name);
        SELECTION *sel = selection();
        ASSERT_NE(sel, nullptr);
        if (k.free_region)
            sel->setRegion(new REGION(rectangleOver(boxes[0]), REGION::newArgs()), FALSE);
        for (int32_t i = 0; i < k.lenses; ++i)
            sel->addLens(addLens(boxes[i], 50), FALSE);
        ASSERT_NO_DISPLAY_ERROR();
        ASSERT_EQ(sel->viewMode(), k.mode);
        const int32_t expected = k.free_region ? 1 : k.lenses;

        const int32_t notes = session->selectionNotes;
        picture->_showSelection(FALSE);
        ASSERT_NO_DISPLAY_ERROR();
        const std::vector<uint8_t> drawn = screen();
        EXPECT_NE(drawn, clean);
        EXPECT_EQ(regionCount(), expected);
        EXPECT_EQ(outlines(1), size_t(expected));
        EXPECT_EQ(session->selectionNotes, notes + 1);
        picture->_showSelection(FALSE);
        EXPECT_EQ(screen(), drawn) << "shown again, nothing is drawn twice (which would erase it)";
        EXPECT_EQ(regionCount(), expected);

        picture->_hideSelection();
        ASSERT_NO_DISPLAY_ERROR();
        EXPECT_EQ(screen(), clean);
        EXPECT_EQ(regionCount(), expected) << "hiding leaves the regions";
        picture->_showSelection(TRUE);
        EXPECT_EQ(screen(), drawn);

        picture->clearSelection(FALSE);
        ASSERT_NO_DISPLAY_ERROR();
        EXPECT_EQ(screen(), clean);
        EXPECT_EQ(regionCount(), 0);
        EXPECT_EQ(outlines(1), 0u);
        EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
    }
}

// A text lens whose glyphs are all picked, as every change of its text
// leaves them: the picked glyphs are a band shape of their own, drawn over
// the text's outline, and they leave the screen with that outline whether
// the selection is hidden or cleared.
TEST_F(PictureSelectionDisplay, PickedGlyphsLeaveWithTheirTextsOutline)
{
    const TY_FONT font = TY_FONT::zeroed();
    TY_TEXT text("ab", &font, LONG_POINT(4, 20), 0, 0, 0, 0, FALSE);
    POLY_GC *shape = new POLY_GC(&text);
    for (const BBOX &box : {BBOX(4, 4, 12, 20), BBOX(8, 16, 30, 24)}) {
        GEOM_COMP *glyph = rectangleOver(box);
        shape->addGC(&glyph);
    }
    LENS *lens = nullptr;
    picture->PICTURE::addLens(new REGION(shape, REGION::newArgs()), &lens);
    ASSERT_NO_DISPLAY_ERROR();
    ASSERT_NE(lens, nullptr);
    ASSERT_EQ(shape->viewGlyphCount(), 2);

    const struct {
        const char *name;
        void (*deselect)(PICTURE *);
    } cases[] = {
        {"hidden", [](PICTURE *p) { p->_hideSelection(); }},
        {"cleared", [](PICTURE *p) { p->clearSelection(FALSE); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        selection()->addLens(lens, FALSE);
        picture->_showSelection(FALSE);
        ASSERT_NO_DISPLAY_ERROR();
        ASSERT_NE(screen(), clean);
        shape->setGCIdx(0, 1);
        ASSERT_NO_DISPLAY_ERROR();
        EXPECT_EQ(outlines(1), 2u) << "the text's outline and its picked glyphs";
        c.deselect(picture.get());
        ASSERT_NO_DISPLAY_ERROR();
        EXPECT_EQ(outlines(1), 0u);
        EXPECT_EQ(screen(), clean) << "no outline of the picked glyphs is left over the picture";
        picture->clearSelection(FALSE);
    }
}

// The knot handles of a selected lens's shape come only with the knot
// tools, and go again with hideSelection.
TEST_F(PictureSelectionDisplay, KnotHandlesFollowTheCurrentTool)
{
    LENS *lens = addLens(BBOX(5, 5, 25, 20), 80);
    ASSERT_NO_DISPLAY_ERROR();
    selection()->addLens(lens, FALSE);
    GEOM_COMP *shape = lens->viewRegion()->viewShape();
    shape->setShowKnotsSetting(TRUE);
    picture->_showSelection(FALSE);
    ASSERT_NO_DISPLAY_ERROR();
    const std::vector<uint8_t> outlined = screen();
    struct CASE {
        int32_t tool;
        bool knots;
    };
    const CASE cases[] = {{0, false}, {64, true}, {98, true}, {11, false}, {65, false}};
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.tool);
        session->toolKind = k.tool;
        picture->showSelection();
        ASSERT_NO_DISPLAY_ERROR();
        EXPECT_EQ(bool(shape->areKnotsShown()), k.knots);
        EXPECT_EQ(screen() != outlined, k.knots);
        picture->hideSelection();
        ASSERT_NO_DISPLAY_ERROR();
        EXPECT_FALSE(shape->areKnotsShown());
        EXPECT_EQ(screen(), outlined);
    }
    // Clearing a lens selection takes the handles down with the outline.
    session->toolKind = 64;
    picture->showSelection();
    picture->clearSelection(FALSE);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_FALSE(shape->areKnotsShown());
    EXPECT_EQ(screen(), clean);
}

// While suspended, a changed graphic is outlined once on ordinal 2; the
// outline survives a change of state; resuming takes every outline down,
// replays under a progress of the full title id and the text, and tells
// the session both times.
TEST_F(PictureSelectionDisplay, PendingGraphicsWhileSuspended)
{
    LENS *lens = addLens(BBOX(2, 2, 12, 12), 90);
    ASSERT_NO_DISPLAY_ERROR();
    replayWhole();
    picture->save(FALSE);
    ASSERT_NO_DISPLAY_ERROR();

    picture->notePendingGraphic(lens);
    EXPECT_EQ(picture->viewPendingGraphicCount(), 0) << "nothing is pending while redraw runs";
    EXPECT_EQ(screen(), clean);
    EXPECT_EQ(session->invalidations, 1);

    session->changes.clear();
    picture->suspendUpdate();
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(session->changes, (std::vector<int32_t>{PICTURE::CHANGE_SUSPENSION}));
    picture->notePendingGraphic(lens);
    const std::vector<uint8_t> once = screen();
    picture->notePendingGraphic(lens);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(picture->viewPendingGraphicCount(), 1);
    EXPECT_EQ(outlines(2), 1u);
    EXPECT_NE(once, clean);
    EXPECT_EQ(screen(), once) << "noted twice, outlined once";

    // A change of state reads the objects again: the outline comes back
    // from the graphic as the file now holds it.
    picture->softCommit();
    picture->softRollback();
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(outlines(2), 1u);
    EXPECT_EQ(screen(), once);

    // The pending graphic's shape is replaced in its outline.
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture.get(), &layer);
    LENS_LIST *lenses = nullptr;
    layer->viewLensList(&lenses);
    Boolean found = FALSE;
    lenses->viewFirst(&lens, &found);
    ASSERT_TRUE(found);
    std::unique_ptr<RECTANGLE> moved(rectangleOver(BBOX(20, 20, 30, 28)));
    picture->replaceGraphicShape(lens, lens->viewRegion()->viewShape(), moved.get());
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_TRUE(picture->viewRbandLayer()->isInOrdinal(moved.get(), 2));
    EXPECT_NE(screen(), once);

    // Damage collected while suspended makes the resume replay.
    picture->noteDamage(BBOX(2, 2, 12, 12), BBOX(2, 2, 12, 12));
    char text[] = "Swap";
    session->changes.clear();
    picture->resumeUpdate(70000, text, FALSE);
    std::strcpy(text, "gone");
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_FALSE(picture->isSuspended());
    EXPECT_EQ(picture->viewPendingGraphicCount(), 0);
    EXPECT_EQ(outlines(2), 0u);
    EXPECT_EQ(screen(), clean);
    EXPECT_EQ(session->changes, (std::vector<int32_t>{PICTURE::CHANGE_SUSPENSION}));
    EXPECT_EQ(session->titles, (std::vector<int32_t>{70000}));
    EXPECT_EQ(session->texts, (std::vector<std::string>{"Swap"}));
    EXPECT_EQ(session->openProgress, 0);
    moved.reset();
}

// The graphics changed while suspended are the root's: a picture saved and
// closed meanwhile reopens with them, and a resume lets them go for good.
TEST_F(PictureSelectionDisplay, PendingGraphicsReopenWithThePicture)
{
    LENS *lens = addLens(BBOX(3, 3, 9, 9), 10);
    LENS *other = addLens(BBOX(12, 4, 20, 11), 60);
    picture->save(FALSE);
    picture->suspendUpdate();
    picture->notePendingGraphic(lens);
    picture->notePendingGraphic(other);
    picture->notePendingGraphic(lens);
    ASSERT_NO_DISPLAY_ERROR();
    const struct {
        bool resume;
        int32_t pending;
    } rounds[] = {{false, 2}, {true, 0}};
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.resume ? "resumed" : "suspended");
        if (round.resume) {
            picture->resumeUpdate(0, nullptr, FALSE);
            ASSERT_NO_DISPLAY_ERROR();
        }
        picture->save(FALSE);
        picture->close(TRUE);
        ASSERT_NO_DISPLAY_ERROR();
        picture->open(TRUE, FALSE);
        ASSERT_NO_DISPLAY_ERROR();
        EXPECT_EQ(picture->viewPendingGraphicCount(), round.pending);
    }
}

// A resume with nothing to replay opens no progress but still tells the
// session and empties the outlines.
TEST_F(PictureSelectionDisplay, AResumeWithNothingCollectedOpensNoProgress)
{
    LENS *lens = addLens(BBOX(3, 3, 9, 9), 10);
    picture->save(FALSE);
    picture->suspendUpdate();
    picture->notePendingGraphic(lens);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(outlines(2), 1u);
    picture->resumeUpdate(12, nullptr, FALSE);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_TRUE(session->titles.empty());
    EXPECT_EQ(outlines(2), 0u);
    EXPECT_EQ(screen(), clean);
    EXPECT_EQ(session->changes,
              (std::vector<int32_t>{PICTURE::CHANGE_SUSPENSION, PICTURE::CHANGE_SUSPENSION}));
}

// A selected operation's outline stays drawn when the selection is
// refreshed; the second selection is emptied unless the operation
// selection is kept.
TEST_F(PictureSelectionDisplay, RefreshingKeepsOperationOutlinesAndEmptiesTheSecondSelection)
{
    LENS *lens = addLens(BBOX(4, 4, 14, 14), 30);
    ASSERT_NO_DISPLAY_ERROR();
    OUTLINED_OP op(BBOX(10, 10, 30, 25));
    picture->selectOp(&op);
    const std::vector<uint8_t> drawn = screen();
    ASSERT_NE(drawn, clean);

    picture->setKeepOpSelection(TRUE);
    selection(true)->addLens(lens, FALSE);
    picture->refreshSelection();
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(screen(), drawn);
    EXPECT_EQ(selection(true)->viewMode(), SELECTION_LENS) << "kept with the operation selection";

    picture->setKeepOpSelection(FALSE);
    const int32_t notes = session->selectionNotes;
    picture->refreshSelection();
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(screen(), drawn);
    EXPECT_EQ(selection(true)->viewMode(), SELECTION_NONE);
    EXPECT_EQ(session->selectionNotes, notes + 1);
    picture->deselectAllOps(TRUE);
    EXPECT_EQ(screen(), clean);
}

// A change of state takes the selection down and puts the selection of
// the new state up: the same outlines and regions, once.
TEST_F(PictureSelectionDisplay, AChangeOfStateShowsTheSelectionAgain)
{
    LENS *first = addLens(BBOX(1, 1, 10, 10), 60);
    LENS *second = addLens(BBOX(12, 15, 28, 35), 70);
    ASSERT_NO_DISPLAY_ERROR();
    selection()->addLens(first, FALSE);
    selection()->addLens(second, FALSE);
    selection()->storeLists();
    picture->_showSelection(FALSE);
    picture->softCommit();
    ASSERT_NO_DISPLAY_ERROR();
    const std::vector<uint8_t> drawn = screen();
    picture->softRollback();
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(screen(), drawn);
    EXPECT_EQ(regionCount(), 2);
    EXPECT_EQ(outlines(1), 2u);
    picture->clearSelection(TRUE);
    EXPECT_EQ(screen(), clean);
}

// Each graphic is replayed through its own region alone, in a layer of
// the pass; the picture's own layer, its regions and its mask come back,
// also when a graphic fails.
TEST_F(PictureSelectionDisplay, ReplaySeesEachGraphicThroughItsOwnRegion)
{
    const BBOX boxes[] = {BBOX(2, 2, 12, 12), BBOX(18, 25, 36, 27)};
    struct CASE {
        int32_t failing; // the lens whose operation fails, -1 for none
        size_t seen;
    };
    const CASE cases[] = {{-1, 2}, {0, 1}, {1, 2}};
    REGION own(rectangleOver(BBOX(0, 0, 8, 8)), REGION::newArgs());
    picture->addRegion(&own, FALSE);
    REGION_LAYER *layer = picture->viewRegionLayer();
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.failing);
        auto seen = std::make_shared<std::vector<SEEN>>();
        std::vector<LENS *> lenses;
        OP_LAYER *base = nullptr;
        viewCurrOpLayer(picture.get(), &base);
        GRAPHIC_LIST *list = nullptr;
        base->viewGraphicList(&list);
        // The mask is up to date before the pass.
        layer->updateAll();
        for (int32_t i = 0; i < 2; ++i) {
            REGION *region = new REGION(rectangleOver(boxes[i]), REGION::newArgs());
            LENS *lens = new LENS(region, LENS::newArgs());
            PROBE_OP op(seen, i == k.failing ? TRUE : FALSE);
            BRED_OP *copy = nullptr;
            lens->recordOp(&op, nullptr, &copy);
            lens->setRef(1, base);
            list->addAtEnd(lens);
            lenses.push_back(lens);
        }
        ASSERT_NO_DISPLAY_ERROR();
        replayWhole();
        EXPECT_EQ(errorPending(), k.failing >= 0);
        resetErrorState();
        ASSERT_EQ(seen->size(), k.seen);
        for (size_t i = 0; i < seen->size(); ++i) {
            EXPECT_NE((*seen)[i].layer, layer);
            EXPECT_EQ((*seen)[i].regions, 1);
            EXPECT_EQ((*seen)[i].first, lenses[i]->viewRegion());
        }
        EXPECT_EQ(picture->viewRegionLayer(), layer);
        EXPECT_EQ(layer->viewRegionCount(), 1);
        PIX_STORE *top = nullptr, *work = nullptr;
        picture->viewTopPixStore(&top);
        picture->viewWorkPixStore(&work);
        EXPECT_EQ(top, work);
        BBOX replay_box;
        picture->viewReplayBBox(&replay_box);
        EXPECT_EQ(replay_box, BBOX(0, 0, W - 1, H - 1));
        // The picture's mask is its own region's again, not a lens's.
        layer->updateIfStale(FALSE);
        ASSERT_NO_DISPLAY_ERROR();
        PIX_STORE *mask = nullptr;
        picture->viewRegionMaskStore(&mask);
        EXPECT_EQ(maskAlphaAt(mask, 4, 4), 255);
        EXPECT_EQ(maskAlphaAt(mask, 10, 10), 0) << "inside the first lens only";
        EXPECT_EQ(maskAlphaAt(mask, 30, 20), 0) << "inside the second lens only";
        list->removeAll();
        for (LENS *lens : lenses) {
            REGION *region = lens->viewRegion();
            delete lens;
            delete region;
        }
    }
    picture->viewRegionLayer()->removeRegion(&own, FALSE);
}

// Each version shows its own replay, and the canvas receives it; the open
// version shows the working store again.
TEST_F(PictureSelectionDisplay, AVersionSwitchShowsThatVersionsReplay)
{
    const std::pair<BBOX, uint8_t> lenses[] = {
        {BBOX(2, 3, 20, 12), 40},
        {BBOX(8, 10, 35, 25), 120},
        {BBOX(0, 30, 39, 29), 200},
    };
    const char *names[] = {"A", "B", nullptr};
    for (int i = 0; i < 3; ++i) {
        addLens(lenses[i].first, lenses[i].second);
        replayWhole();
        picture->save(FALSE);
        if (names[i] != nullptr)
            picture->snapshot(names[i]);
        ASSERT_NO_DISPLAY_ERROR();
    }
    COPYING_CANVAS canvas(picture.get(), W);
    picture->addCanvasLayer(&canvas);
    auto canvasReds = [&] {
        std::vector<uint8_t> reds;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                reds.push_back(canvas.surface[size_t(y) * W + size_t(x)][1]);
        return reds;
    };
    struct CASE {
        const char *version;
        size_t lenses;
    };
    const CASE cases[] = {{"A", 1}, {"B", 2}, {"Current", 3}, {"B", 2}, {"A", 1}};
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.version);
        picture->shiftToVersion(k.version, FALSE);
        ASSERT_NO_DISPLAY_ERROR();
        const std::vector<uint8_t> expected = painted({lenses, lenses + k.lenses});
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(canvasReds(), expected);
    }
    picture->returnToOpenVersion(FALSE);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(shown(), painted({lenses, lenses + 3}));
    EXPECT_EQ(canvasReds(), painted({lenses, lenses + 3}));
    // Left for the render slices, the version's store is not made.
    picture->shiftToVersion("A", TRUE);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(shown(), painted({lenses, lenses + 3}));
    picture->returnToOpenVersion(FALSE);
    picture->removeCanvasLayer(&canvas);
}

// Making version A the open one: its record and the root take its
// thumbnail, the working store its pixels, and both are there after the
// picture is opened again.
TEST_F(PictureSelectionDisplay, ConvertingAVersionWritesItsThumbnailAndRebasesTheWorkStore)
{
    const std::pair<BBOX, uint8_t> lenses[] = {{BBOX(2, 3, 20, 12), 40}, {BBOX(8, 10, 35, 25), 120}};
    addLens(lenses[0].first, lenses[0].second);
    replayWhole();
    picture->save(FALSE);
    picture->snapshot("A");
    addLens(lenses[1].first, lenses[1].second);
    replayWhole();
    picture->save(FALSE);
    picture->snapshot("B");
    ASSERT_NO_DISPLAY_ERROR();

    picture->shiftToVersion("A", FALSE);
    picture->convertToOpenVersion();
    ASSERT_NO_DISPLAY_ERROR();
    const std::vector<uint8_t> a = painted({lenses[0]});
    EXPECT_TRUE(picture->isOpenVersion());
    PIX_STORE *work = nullptr;
    picture->viewWorkPixStore(&work);
    EXPECT_EQ(redBytes(work), a);
    EXPECT_EQ(shown(), a);

    auto thumbnails = [&] {
        std::vector<std::vector<uint8_t>> out;
        PIX_STORE *root_thumbnail = nullptr;
        picture->_viewThumbNail(&root_thumbnail);
        out.push_back(root_thumbnail != nullptr ? redBytes(root_thumbnail) : std::vector<uint8_t>());
        PERS_LINKED_LIST *list = nullptr;
        picture->viewSnapshotList(&list);
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found)) {
            PIX_STORE *thumbnail = nullptr;
            static_cast<SNAPSHOT_REC *>(m)->viewThumbnail(&thumbnail);
            out.push_back(thumbnail != nullptr ? redBytes(thumbnail) : std::vector<uint8_t>());
        }
        return out;
    };
    // Thumbnails are compressed with loss: each is held to version A by the
    // mean difference of its pixels, far below the 35 of the white it
    // showed before.
    auto meanDifference = [](const std::vector<uint8_t> &x, const std::vector<uint8_t> &y) {
        if (x.size() != y.size() || x.empty())
            return 255.0;
        double sum = 0;
        for (size_t i = 0; i < x.size(); ++i)
            sum += std::abs(int(x[i]) - int(y[i]));
        return sum / double(x.size());
    };
    auto checkThumbnails = [&] {
        const std::vector<std::vector<uint8_t>> all = thumbnails();
        ASSERT_EQ(all.size(), 3u) << "the root, A and Current";
        for (const std::vector<uint8_t> &thumbnail : all) {
            EXPECT_LT(meanDifference(thumbnail, a), 6.0);
            EXPECT_EQ(thumbnail, all[0]);
        }
    };
    EXPECT_GT(meanDifference(painted({}), a), 30.0);
    checkThumbnails();

    picture->close(TRUE);
    picture->open(TRUE, FALSE);
    ASSERT_NO_DISPLAY_ERROR();
    picture->viewWorkPixStore(&work);
    EXPECT_EQ(redBytes(work), a);
    checkThumbnails();
}

// A selection that holds objects the picture does not own gives them up
// and deletes them (the sanitizer run finds any left).
TEST_F(PictureSelectionDisplay, DestroyingADetachedSelectionsContents)
{
    SELECTION detached(FALSE, SELECTION::newArgs());
    detached.addLens(new LENS(new REGION(rectangleOver(BBOX(1, 1, 5, 5)), REGION::newArgs()), LENS::newArgs()),
                     FALSE);
    detached.addLens(new LENS(new REGION(rectangleOver(BBOX(6, 6, 9, 9)), REGION::newArgs()), LENS::newArgs()),
                     FALSE);
    picture->_destroySelectionContents(&detached);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(detached.viewMode(), SELECTION_NONE);
    EXPECT_EQ(detached.viewLensList().viewCount(), 0);

    SELECTION region_only(FALSE, SELECTION::newArgs());
    region_only.setRegion(new REGION(rectangleOver(BBOX(1, 1, 5, 5)), REGION::newArgs()), FALSE);
    picture->_destroySelectionContents(&region_only);
    ASSERT_NO_DISPLAY_ERROR();
    EXPECT_EQ(region_only.viewMode(), SELECTION_NONE);
}

// Random edits, snapshots, switches, returns and conversions of a picture
// file against a model of the lenses each version holds: whatever version
// is shown, the display shows that version's replay.  The seed of a failing
// run is printed; LW_VERSION_DISPLAY_SEED replays it.
class PictureVersionDisplayModel : public PictureSelectionDisplay {
protected:
    using LENSES = std::vector<std::pair<BBOX, uint8_t>>;
    struct MODEL {
        LENSES open;
        std::vector<std::pair<std::string, LENSES>> versions; // oldest first
        std::string shown;                                    // empty: the open version
        bool snapshotDue = false;
    };
    const LENSES &shownLenses(const MODEL &m) const
    {
        for (const auto &[name, lenses] : m.versions)
            if (name == m.shown)
                return lenses;
        return m.open;
    }
    bool run(uint64_t seed, int32_t steps)
    {
        std::mt19937_64 random(seed);
        newPicture("versions-" + std::to_string(seed) + ".tsy");
        MODEL m;
        int32_t named = 0;
        recent.clear();
        for (int32_t step = 0; step < steps; ++step) {
            const int32_t draw = int32_t(random() % 10);
            std::string op;
            if (draw < 3) {
                // An edit goes to the open version; an older version shown
                // is made the open one first, as the editor does.
                if (!m.shown.empty()) {
                    // The store keeps the version shown alone.
                    picture->convertToOpenVersion();
                    m.open = shownLenses(m);
                    const auto kept = std::pair<std::string, LENSES>(m.shown, m.open);
                    m.versions = {kept};
                    m.shown.clear();
                }
                // Boxes of two pixels or more a side: a rectangle of no
                // width has no inside.
                const int32_t top = int32_t(random() % (H - 2)), left = int32_t(random() % (W - 2));
                const BBOX box(top, left, std::min<int32_t>(W - 1, left + 1 + int32_t(random() % 16)),
                               std::min<int32_t>(H - 1, top + 1 + int32_t(random() % 12)));
                const uint8_t grey = uint8_t(random() % 250);
                addLens(box, grey);
                replayWhole();
                picture->save(FALSE);
                m.open.push_back({box, grey});
                m.snapshotDue = true;
                op = "edit " + std::to_string(box.top) + "," + std::to_string(box.left) + " grey " +
                     std::to_string(grey);
            } else if (draw < 5) {
                if (!m.snapshotDue || !m.shown.empty())
                    continue;
                const std::string name = "V" + std::to_string(++named);
                picture->snapshot(name.c_str());
                m.versions.push_back({name, m.open});
                m.snapshotDue = false;
                op = "snapshot " + name;
            } else if (draw < 8) {
                if (m.versions.empty())
                    continue;
                const size_t pick = size_t(random() % (m.versions.size() + 1));
                const std::string name = pick < m.versions.size() ? m.versions[pick].first : "Current";
                picture->shiftToVersion(name.c_str(), FALSE);
                m.shown = name == "Current" ? "" : name;
                op = "shift to " + name;
            } else {
                picture->returnToOpenVersion(FALSE);
                m.shown.clear();
                op = "return";
            }
            recent.push_back(op);
            if (recent.size() > 8)
                recent.pop_front();
            if (errorPending()) {
                failure = op + ": error " + std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
                return false;
            }
            if (shown() != painted(shownLenses(m))) {
                failure = op + ": the display does not show the version's replay";
                return false;
            }
            if (m.shown.empty() && listedVersions() != modelNames(m)) {
                failure = op + ": the snapshot list does not name the versions the file holds";
                return false;
            }
        }
        return true;
    }
    std::vector<std::string> listedVersions()
    {
        std::vector<std::string> names;
        PERS_LINKED_LIST *list = nullptr;
        picture->viewSnapshotList(&list);
        PERS_OBJECT *record = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&record, &found); found; list->viewNext(&record, &found)) {
            char name[SNAPSHOT_NAME_SIZE];
            static_cast<SNAPSHOT_REC *>(record)->viewName(name);
            names.push_back(name);
        }
        return names;
    }
    static std::vector<std::string> modelNames(const MODEL &m)
    {
        std::vector<std::string> names;
        for (const auto &version : m.versions)
            names.push_back(version.first);
        names.push_back("Current");
        return names;
    }
    std::string failure;
    std::deque<std::string> recent;
};

TEST_F(PictureVersionDisplayModel, RandomSwitchesShowEachVersionsReplay)
{
    runModelSeeds(
        "LW_VERSION_DISPLAY", 2, 30, [this](uint64_t seed, int32_t steps) { return run(seed, steps); }, failure,
        recent, [] {});
}

} // namespace
