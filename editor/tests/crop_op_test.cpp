// The crop operation on a real picture: the crop box placed from the
// selection (truncation, refusals, the question for other shapes), moving
// and resizing it from a corner, drawing a new one (a click without a drag
// leaves nothing), and cropping to a new file (a box off the picture is
// refused).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/bred.h"
#include "editor/crop_op.h"
#include "editor/session.h"
#include "editor/tests/message_session_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/analytic_shape.h"
#include "geometry/ellipse.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_directory.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "pixels/scratch_manager.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

namespace {

// Each test gets a white 200 by 100 picture, an editor on it and an operation with no box yet.
// Most tests put a region in the selection, call locateShape, then send mouse events through down,
// drag and up. Failures arrive in the error slots, so a test that expects one calls
// resetErrorState before it goes on.
class CropOp : public MessageSessionTest {
protected:
    void SetUp() override
    {
        MessageSessionTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would run on a half-built session.
        if (HasFatalFailure())
            return;
        TY_PATH path(dir.path("crop.tsy").c_str());
        picture = std::make_unique<PICTURE>(&path);
        createWhitePicture(picture.get(), 200, 100);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        ASSERT_FALSE(errorPending());
        picture->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
    }
    void TearDown() override
    {
        resetErrorState();
        // The operation goes while the picture still exists, since its work shape may still be in
        // the picture's rubber band layer.
        op.reset();
        // The region leaves the selection before it is deleted, so the selection is not left with
        // a dangling pointer. FALSE keeps the region alive for the delete below.
        if (selection != nullptr)
            selection->removeAll(FALSE);
        delete region;
        editor.reset();
        session->setCurrentBred(nullptr);
        picture->forceClose();
        picture.reset();
        MessageSessionTest::TearDown();
    }

    void selectRegion(GEOM_COMP *outline)
    {
        region = new REGION(outline, REGION::newArgs());
        selection->setRegion(region, FALSE);
        ASSERT_FALSE(errorPending());
    }
    void selectRectangle(float left, float top, float right, float bottom)
    {
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(left, top), FLOAT_POINT(right, bottom));
        selectRegion(outline);
    }
    Boolean down(float x, float y)
    {
        DOWN_EVENT event{FLOAT_POINT(x, y)};
        // Starts as TRUE so that a FALSE result can only come from the handler; up starts from
        // FALSE for the same reason.
        Boolean complete = TRUE;
        op->handleEvent(event, editor.get(), &complete);
        return complete;
    }
    Boolean drag(float x, float y)
    {
        DRAG_EVENT event{FLOAT_POINT(x, y)};
        Boolean complete = TRUE;
        op->handleEvent(event, &complete);
        return complete;
    }
    Boolean up(float x, float y)
    {
        UP_EVENT event{FLOAT_POINT(x, y)};
        Boolean complete = FALSE;
        op->handleEvent(event, &complete);
        return complete;
    }
    size_t shownShapes()
    {
        const std::vector<GEOM_COMP *> *shapes = picture->viewRbandLayer()->viewShapeList(1);
        return shapes != nullptr ? shapes->size() : 0u;
    }
    std::string scratchPath(const char *name)
    {
        PICTURE_DIRECTORY *directory = PICTURE_DIRECTORY::ofScratchManager(session->viewScratchManager());
        return std::string(directory->viewPath()->viewString()) + name;
    }

    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
    std::unique_ptr<CROP_OP> op = std::make_unique<CROP_OP>();
    SELECTION *selection = nullptr;
    // Deleted in TearDown. A test in which the selection frees the region must set this to null,
    // or it would be deleted twice.
    REGION *region = nullptr;
};

TEST_F(CropOp, TheCropBoxIsTheSelectedRegionsBoxTruncated)
{
    // Fractions are dropped, not rounded: 10.6 gives 10 and 99.9 gives 99, where rounding would
    // give 11 and 100.
    selectRectangle(20.2f, 10.6f, 99.9f, 50.0f);
    op->locateShape();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // BBOX takes its sides in the order top, left, right, bottom.
    EXPECT_EQ(op->viewCropBox(), BBOX(10, 20, 99, 50));
    EXPECT_TRUE(messages.shown.empty());
    // A copy of the outline is shown in its place; the outline is the
    // region's still.
    ASSERT_NE(op->viewWorkShape(), nullptr);
    EXPECT_NE(op->viewWorkShape(), region->viewShape());
    EXPECT_TRUE(picture->viewRbandLayer()->isInOrdinal(op->viewWorkShape(), 1));
}

TEST_F(CropOp, ASelectionOfNoRegionIsRefused)
{
    op->locateShape();
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    resetErrorState();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, loadString(MSG_CROP_SELECTION));
    EXPECT_TRUE(op->viewCropBox().isEmpty());
}

TEST_F(CropOp, AnEllipseIsAskedAboutAndCropsToItsEnclosingBox)
{
    auto *ellipse = new ELLIPSE;
    ellipse->setCenterAndSize(LONG_POINT(100, 50), 40, 20);
    selectRegion(ellipse);
    // The queued 1 makes the first call give up. Nothing is queued for the second call, which goes
    // ahead, so the final count of 2 is one question per call.
    messages.answers.push_back(1);
    op->locateShape();
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    resetErrorState();
    EXPECT_EQ(messages.shown.back().text, loadString(MSG_CROP_NOT_RECTANGLE));
    EXPECT_TRUE(op->viewCropBox().isEmpty());

    op->locateShape();
    ASSERT_FALSE(errorPending());
    FLOAT_BBOX box;
    region->viewBBox(box);
    EXPECT_EQ(op->viewCropBox(), BBOX(int32_t(box.top), int32_t(box.left), int32_t(box.right), int32_t(box.bottom)));
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(CropOp, ACornerDragScalesTheShownOutlineAboutTheOppositeCorner)
{
    selectRectangle(20, 10, 99, 50);
    op->locateShape();
    ASSERT_EQ(op->viewCropBox(), BBOX(10, 20, 99, 50));
    EXPECT_FALSE(down(99, 50));
    // The press on the bottom right corner grows the box by 3 on each side, so 10, 20, 99, 50
    // becomes 7, 17, 102, 53. The anchor is still the top left corner from before the growth.
    EXPECT_EQ(op->viewCropBox(), BBOX(7, 17, 102, 53));
    EXPECT_EQ(op->viewDragMode(), CROP_RESIZE);
    EXPECT_EQ(op->viewAnchor(), LONG_POINT(20, 10));
    EXPECT_FALSE(drag(150, 80));
    ASSERT_FALSE(errorPending());
    auto *shown = dynamic_cast<ANALYTIC_SHAPE *>(op->viewWorkShape());
    ASSERT_NE(shown, nullptr);
    const FLOAT_POINT corner = shown->viewKnot(2);
    // The scale is the inclusive distance from anchor to pointer over the inclusive size of the
    // grown box. Across, (150 - 20 + 1) / (102 - 17 + 1) = 131 / 86 stretches the width of 79 to
    // about 120.3, so the corner lands near 140.3. Down, 71 / 47 stretches the height of 40 to
    // about 60.4, so it lands near 70.4.
    EXPECT_NEAR(corner.x, 20.0f + 79.0f * 131.0f / 86.0f, 0.01f);
    EXPECT_NEAR(corner.y, 10.0f + 40.0f * 71.0f / 47.0f, 0.01f);
    const FLOAT_POINT fixed = shown->viewKnot(0);
    EXPECT_NEAR(fixed.x, 20.0f, 0.01f);
    EXPECT_NEAR(fixed.y, 10.0f, 0.01f);
    // The region's own outline is where it was.
    FLOAT_BBOX box;
    region->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(10, 20, 99, 50));
}

TEST_F(CropOp, APressInsideMovesTheBox)
{
    selectRectangle(20, 10, 99, 50);
    op->locateShape();
    EXPECT_FALSE(down(50, 30));
    EXPECT_EQ(op->viewDragMode(), CROP_MOVE);
    EXPECT_FALSE(drag(55, 28));
    ASSERT_FALSE(errorPending());
    // The box shifts by the pointer's travel, 5 right and 2 up, and keeps its size; a press inside
    // does not grow it as a press on a corner does.
    EXPECT_EQ(op->viewCropBox(), BBOX(8, 25, 104, 48));
}

TEST_F(CropOp, ARectangleDrawnWithTheMouse)
{
    // Nothing is selected and there is no box, so the press starts a new rectangle at its own
    // position.
    EXPECT_FALSE(down(150, 80));
    EXPECT_EQ(op->viewDragMode(), CROP_DRAW_NEW);
    EXPECT_TRUE(op->isDrawingNew());
    EXPECT_FALSE(drag(170, 90));
    // The second drag shows that the box runs from the press to the latest point, and the count of
    // one shape below that earlier outlines are replaced, not piled up.
    EXPECT_FALSE(drag(180, 95));
    EXPECT_TRUE(up(180, 95));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op->viewCropBox(), BBOX(80, 150, 180, 95));
    EXPECT_EQ(shownShapes(), 1u);

    // A click outside without a drag leaves no rectangle, drawn or shown.
    EXPECT_FALSE(down(10, 10));
    EXPECT_TRUE(up(10, 10));
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(op->viewCropBox().isEmpty());
    EXPECT_EQ(op->viewWorkShape(), nullptr);
    EXPECT_EQ(shownShapes(), 0u);
}

TEST_F(CropOp, CroppingWritesTheBoxAndRefusesABoxOffThePicture)
{
    selectRectangle(20, 10, 99, 50);
    op->locateShape();
    op->cropTo("cropped.tsy");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(std::filesystem::exists(scratchPath("cropped.tsy")));
    EXPECT_TRUE(op->viewCropBox().isEmpty());
    EXPECT_EQ(op->viewWorkShape(), nullptr);
    std::filesystem::remove(scratchPath("cropped.tsy"));

    // A box drawn beyond the picture's right edge; the press outside
    // clears the selection, which takes its free region with it.
    down(250, 20);
    region = nullptr;
    drag(300, 60);
    up(300, 60);
    ASSERT_FALSE(op->viewCropBox().isEmpty());
    op->cropTo("off.tsy");
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_FALSE(std::filesystem::exists(scratchPath("off.tsy")));
    // A refused crop drops the box and its outline just as a successful one does, which is why the
    // last call below has no box to work on.
    EXPECT_TRUE(op->viewCropBox().isEmpty());
    EXPECT_EQ(shownShapes(), 0u);

    // With no box at all.
    op->cropTo("none.tsy");
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

} // namespace
