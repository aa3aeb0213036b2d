// The eraser's modes, levels, stored record and borrowed colour; the line
// tool's binding of the shared shape and line brush.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/op_prototypes.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/brushes/line_brush.h"
#include "geometry/controlled_str.h"
#include "geometry/rectangle.h"
#include "paint/erase_op.h"
#include "paint/fill_interp.h"
#include "paint/line_tool_op.h"
#include "paint/tests/paint_test_host.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/tests/lens_replay_support.h"
#include "pixels/source_raster.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace paint_test {

namespace {

class EraseOp : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        deletedColors = 0;
    }
    void TearDown() override { resetErrorState(); }
    TEST_PAINT_HOST host;
};

TEST_F(EraseOp, ANewEraserReadsTheUnmodifiedPages)
{
    ERASE_OP op(ERASE_OP::newArgs());
    EXPECT_EQ(op.viewKind(), ERASE_OP_KIND);
    EXPECT_FALSE(op.viewLensFlag());
    EXPECT_FALSE(op.viewBackgroundFlag());
    EXPECT_EQ(op.viewEraseColor(), nullptr);
    ASSERT_NE(op.viewSourceRaster(), nullptr);
    EXPECT_EQ(op.viewSourceRaster()->tileKind, SOURCE_TILE_UNMODIFIED);
}

// Lens mode reads the marked level in a replay and the built level while a
// stroke is drawn; otherwise the unmodified pages.
TEST_F(EraseOp, TheLensFlagChoosesTheLevel)
{
    const struct {
        Boolean lens;
        uint8_t replayed, drawn;
    } cases[] = {{FALSE, SOURCE_TILE_UNMODIFIED, SOURCE_TILE_UNMODIFIED}, {TRUE, SOURCE_TILE_MARKED, SOURCE_TILE_BUILT}};
    for (const auto &c : cases) {
        ERASE_OP op(ERASE_OP::newArgs());
        op.setLensFlag(c.lens);
        EXPECT_EQ(op.usesEarlierLevels(), c.lens);
        op.replayOn(nullptr);
        EXPECT_EQ(op.viewSourceRaster()->tileKind, c.replayed);
        op.syncSourceLevel();
        EXPECT_EQ(op.viewSourceRaster()->tileKind, c.drawn);
    }
}

// The background colour is the session's: held while data is acquired,
// let go after, and never deleted, also by a recorded eraser destroyed
// while holding it.
TEST_F(EraseOp, TheBackgroundColourIsOnlyBorrowed)
{
    {
        ERASE_OP op(ERASE_OP::newArgs());
        op.setBackgroundFlag(TRUE);
        op._acqData();
        EXPECT_EQ(op.viewEraseColor(), &host.background);
        op._releaseData();
        EXPECT_EQ(op.viewEraseColor(), nullptr);
        op._perform();
        EXPECT_EQ(op.viewEraseColor(), nullptr);
        op.setRecorded(TRUE);
        op._acqData();
    }
    EXPECT_EQ(deletedColors, 0);
}

TEST_F(EraseOp, FlagsTakePartInCopiesAndComparison)
{
    ERASE_OP op(ERASE_OP::newArgs());
    op.setLensFlag(TRUE);
    op.syncSourceLevel();
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    ASSERT_FALSE(errorPending());
    std::unique_ptr<BRED_OP> copy(made);
    auto *eraser = dynamic_cast<ERASE_OP *>(made);
    ASSERT_NE(eraser, nullptr);
    EXPECT_TRUE(eraser->isRecorded());
    EXPECT_TRUE(eraser->viewLensFlag());
    EXPECT_EQ(eraser->viewSourceRaster()->tileKind, SOURCE_TILE_BUILT);
    EXPECT_TRUE(op.isEquivalent(eraser));
    eraser->setBackgroundFlag(TRUE);
    EXPECT_FALSE(op.isEquivalent(eraser));
    eraser->setBackgroundFlag(FALSE);
    eraser->setLensFlag(FALSE);
    EXPECT_FALSE(op.isEquivalent(eraser));
    EXPECT_FALSE(op.isEquivalent(nullptr));
}

TEST_F(EraseOp, StoredErasers)
{
    const struct {
        const char *name;
        int32_t bodyBytes;  // of the layout, 0 for the current one
        int32_t damageOffset;
        bool refused;
        Boolean lens;
    } cases[] = {
        {"as written", 0, 0, false, TRUE},
        {"older layout ending at 204 reads as O&riginal", 204, 0, false, FALSE},
        {"lens flag neither 0 nor 1", 0, ERASE_LENS_FLAG, true, FALSE},
        {"background flag neither 0 nor 1", 0, ERASE_BACKGROUND_FLAG, true, FALSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        if (c.bodyBytes != 0) useLayoutBodies(file, {{ERASE_OP_TYPE, c.bodyBytes}});
        auto *op = new ERASE_OP(ERASE_OP::newArgs());
        op->setLensFlag(TRUE);
        file.storeObject(op);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        std::vector<unsigned char> &data = file.entities[id].data;
        if (c.bodyBytes != 0) {
            data.resize(size_t(c.bodyBytes - 4));
            file.entities[id].size = c.bodyBytes - 4;
        }
        if (c.damageOffset != 0) data[size_t(c.damageOffset - 4)] = 2;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<ERASE_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewLensFlag(), c.lens);
        EXPECT_FALSE(back->viewBackgroundFlag());
        ASSERT_NE(back->viewSourceRaster(), nullptr);
    }
}

// The line tool binds the prototype table's shape and line brush for a
// stroke and lets them go after; they outlive the operation.
class LineToolOp : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        OP_PROTOTYPES::setMaker(103, [] { return static_cast<PERS_OBJECT *>(new LINE_BRUSH(LINE_BRUSH::newArgs())); });
        OP_PROTOTYPES::setMaker(PROTO_CONTROLLED_STR,
                                [] { return static_cast<PERS_OBJECT *>(new CONTROLLED_STR(CONTROLLED_STR::newArgs())); });
        OP_PROTOTYPES::constructAll();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        OP_PROTOTYPES::destroyAll();
        OP_PROTOTYPES::setMaker(103, nullptr);
        OP_PROTOTYPES::setMaker(PROTO_CONTROLLED_STR, nullptr);
        resetErrorState();
    }
    TEST_PAINT_HOST host;
};

TEST_F(LineToolOp, AStrokeBindsTheSharedShapeAndLineBrush)
{
    auto *shape = dynamic_cast<GEOM_COMP *>(OP_PROTOTYPES::view(PROTO_CONTROLLED_STR));
    auto *brush = dynamic_cast<LINE_BRUSH *>(OP_PROTOTYPES::view(103));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(brush, nullptr);
    for (Boolean antialias : {FALSE, TRUE}) {
        auto op = std::make_unique<LINE_TOOL_OP>(LINE_TOOL_OP::newArgs());
        EXPECT_EQ(op->viewKind(), LINE_TOOL_OP_KIND);
        host.antialias = antialias;
        for (int stroke = 0; stroke < 2; ++stroke) {
            op->acquireData();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            GEOM_COMP *bound = nullptr;
            op->viewShape(&bound);
            EXPECT_EQ(bound, shape);
            EXPECT_EQ(op->viewInterp(), brush);
            EXPECT_EQ(op->viewInterpreterType(), 803);
            EXPECT_EQ(shape->isAntiAliased(), antialias);
            // A line brush paints with the foreground colour.
            EXPECT_EQ(op->viewPaintColor(), &host.foreground);
            op->release();
            op->viewShape(&bound);
            EXPECT_EQ(bound, nullptr);
            EXPECT_EQ(op->viewInterp(), nullptr);
        }
        op->acquireData();
        op.reset();
        EXPECT_EQ(OP_PROTOTYPES::view(103), brush);
        brush->setLineWidth(7);
        EXPECT_EQ(brush->viewLineWidth(), 7);
    }
}

TEST_F(LineToolOp, CopiesAreLineTools)
{
    LINE_TOOL_OP op(LINE_TOOL_OP::newArgs());
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    std::unique_ptr<BRED_OP> copy(made);
    ASSERT_NE(dynamic_cast<LINE_TOOL_OP *>(made), nullptr);
    EXPECT_EQ(made->viewType(), LINE_TOOL_OP_TYPE);
}

// Becoming the current tool and ceasing to be it both take the current
// picture out of lens-erase mode: the picture beneath the selected lens,
// built for erasing, is given up; without one nothing happens.
class ERASER_TOOL_HOST : public BRED_OP_HOST {
public:
    explicit ERASER_TOOL_HOST(PICTURE *shown) : picture(shown) { install(this); }
    ~ERASER_TOOL_HOST() override { install(nullptr); }
    const char *viewOpName(int32_t) override { return "Erase"; }
    PICTURE *viewCurrentPicture() override { return picture; }
    void updateRegionAlpha(PICTURE *) override {}
    void resetAllCursors() override {}
    PICTURE *picture;
};

class EraserToolHooks : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    void TearDown() override
    {
        resetErrorState();
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }
    std::unique_ptr<PICTURE> picture;
};

TEST_F(EraserToolHooks, SelectingOrLeavingTheEraserEndsLensErase)
{
    registerPictureTestTypes();
    TY_PATH path = pathOf("erase.tsy");
    picture = makeWhitePicture(&path, 40, 30);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    OP_LAYER *base = nullptr;
    viewCurrOpLayer(picture.get(), &base);
    ASSERT_NE(base, nullptr);
    LENS *top = nullptr;
    for (const PAINTED_BOX &k : {PAINTED_BOX{BBOX(0, 0, 19, 19), 30}, PAINTED_BOX{BBOX(5, 5, 35, 28), 200}}) {
        PAINT_TEST_OP op(k.box, k.grey);
        BRED_OP *copy = nullptr;
        top = appendTestLens(base, k.box, op, &copy);
    }
    PICTURE_ROOT *root = nullptr;
    picture->viewPictureRoot(&root);
    SELECTION *selection = nullptr;
    root->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    selection->addLens(top, FALSE);
    ERASER_TOOL_HOST tools(picture.get());

    const struct {
        const char *name;
        bool leaving;
    } cases[] = {{"selected", false}, {"left", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picture->buildBaseBeneathLens();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_TRUE(picture->isEraseBaseBuilt());
        ERASE_OP op(ERASE_OP::newArgs());
        if (c.leaving)
            op.noteToolLeft();
        else
            op.refreshPictureAlpha();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_FALSE(picture->isEraseBaseBuilt());
        EXPECT_EQ(picture->viewReplayStore(), nullptr);
        // Again, with nothing built: harmless.
        op.noteToolLeft();
        op.refreshPictureAlpha();
        EXPECT_FALSE(errorPending());
    }
    // Without a current picture there is nothing to end.
    tools.picture = nullptr;
    ERASE_OP op(ERASE_OP::newArgs());
    op.noteToolLeft();
    op.refreshPictureAlpha();
    EXPECT_FALSE(errorPending());
}

// An eraser recorded inside a lens or on the picture itself, then
// replayed.  The 40 x 30 white picture carries a grey 60 ground laid on the
// picture itself; the lens (columns 5 to 34, rows 5 to 24) paints its box
// grey 100; a stroke before the eraser paints rows 12 to 14 black in the
// same place (the lens, or the picture itself).  The eraser runs down
// columns 15 to 24 from top to bottom.  "Original" puts back the picture's
// own white; "Lens" the picture as it was before the graphic that records
// the eraser.  An eraser inside a lens never reaches outside it.
class EraserReplay : public EraserToolHooks {
protected:
    // A graphic on the picture itself recording a copy of the op.
    void recordOnPicture(BRED_OP *op)
    {
        RTOP *rtop = nullptr;
        picture->addRtop(&rtop);
        ASSERT_NE(rtop, nullptr) << errorMessage[errorLevel];
        BRED_OP *copy = nullptr;
        rtop->recordOp(op, nullptr, &copy);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    int redAt(int32_t x, int32_t y)
    {
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        char *pixel = nullptr;
        if (store != nullptr)
            store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
        const int red = pixel != nullptr ? static_cast<unsigned char>(pixel[1]) : -1;
        PIX_STORE::deletePixelBuffer(pixel);
        return red;
    }
};

TEST_F(EraserReplay, TheErasedPathShowsTheLevelTheModeNames)
{
    registerPictureTestTypes();
    const BBOX lensBox(5, 5, 34, 24);
    // The red byte expected on the eraser's path inside the lens box, in
    // the stroke's rows and above them; beside the path in the stroke's
    // rows; on the path below the lens.
    const struct {
        const char *name;
        bool lensMode, inLens, stroke;
        int pathStroke, path, beside, below;
    } cases[] = {
        {"original inside a lens", false, true, false, 255, 255, 100, 60},
        {"original inside a lens over a stroke", false, true, true, 255, 255, 0, 60},
        {"lens inside a lens", true, true, false, 60, 60, 100, 60},
        {"lens inside a lens over a stroke", true, true, true, 60, 60, 0, 60},
        {"original on the picture", false, false, false, 255, 255, 60, 255},
        {"original on the picture over a stroke", false, false, true, 255, 255, 0, 255},
        {"lens on the picture", true, false, false, 60, 60, 60, 60},
        {"lens on the picture over a stroke", true, false, true, 0, 60, 0, 60},
    };
    int opened = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path = pathOf(("erased" + std::to_string(++opened) + ".tsy").c_str());
        picture = makeWhitePicture(&path, 40, 30);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture->softCommit();
        PAINT_TEST_OP ground(BBOX(0, 0, 39, 29), 60);
        ASSERT_NO_FATAL_FAILURE(recordOnPicture(&ground));
        PAINT_TEST_OP stroke(BBOX(12, c.inLens ? lensBox.left : 0, c.inLens ? lensBox.right : 39, 14), 0);
        LENS *lens = nullptr;
        if (c.inLens) {
            PAINT_TEST_OP effect(lensBox, 100);
            REGION *region = new REGION(new RECTANGLE(LONG_POINT(lensBox.left, lensBox.top),
                                                      LONG_POINT(lensBox.right, lensBox.bottom), RECTANGLE::newArgs()),
                                        REGION::newArgs());
            picture->addLens(region, &lens);
            ASSERT_NE(lens, nullptr) << errorMessage[errorLevel];
            BRED_OP *copy = nullptr;
            lens->recordOp(&effect, nullptr, &copy);
            if (c.stroke)
                lens->recordOp(&stroke, nullptr, &copy);
        } else if (c.stroke) {
            ASSERT_NO_FATAL_FAILURE(recordOnPicture(&stroke));
        }
        ERASE_OP eraser(ERASE_OP::newArgs());
        eraser.setLensFlag(c.lensMode);
        RECTANGLE down(LONG_POINT(15, 0), LONG_POINT(24, 29), RECTANGLE::newArgs());
        eraser.setParts(&down, GRAPHIST_GI_OP::globalFillInterp());
        if (lens != nullptr) {
            BRED_OP *copy = nullptr;
            lens->recordOp(&eraser, nullptr, &copy);
        } else {
            ASSERT_NO_FATAL_FAILURE(recordOnPicture(&eraser));
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

        BBOX whole(0, 0, 39, 29);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(redAt(20, 13), c.pathStroke);
        EXPECT_EQ(redAt(20, 7), c.path);
        EXPECT_EQ(redAt(10, 13), c.beside);
        EXPECT_EQ(redAt(20, 27), c.below);
        resetErrorState();
        picture->flush();
        picture->forceClose();
        picture.reset();
    }
}

}  // namespace

}  // namespace paint_test
