// The Operation List's skip, show and redraw command on a real picture: a
// skipped object stays in the picture but its pixels are no longer drawn,
// and showing or redrawing brings them back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred_list.h"
#include "editor/op_list_command_op.h"
#include "editor/tests/op_list_picture.h"
#include "foundation/error_slots.h"
#include "picture/objects/selection.h"
#include "picture/tests/replay_test_support.h"

namespace {

using op_list_test::OpListPicture;

// Two lenses, each painting one grey square: the first lens two of them.
class OpListCommand : public OpListPicture {
protected:
    void SetUp() override
    {
        OpListPicture::SetUp();
        left = addLens(nullptr, BBOX(10, 10, 60, 60));
        right = addLens(nullptr, BBOX(100, 100, 150, 150));
        leftOps = {paint(left, BBOX(20, 20, 30, 30), 40), paint(left, BBOX(40, 40, 50, 50), 80)};
        rightOp = paint(right, BBOX(110, 110, 120, 120), 120);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(shown(), (std::vector<int>{40, 80, 120}));
    }
    BRED_OP *paint(LENS *lens, const BBOX &box, uint8_t grey)
    {
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        PAINT_TEST_OP op(box, grey);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, mgr, &copy);
        return copy;
    }
    int redAt(int32_t x, int32_t y)
    {
        PIX_STORE *work = nullptr;
        picture->viewWorkPixStore(&work);
        char *buffer = nullptr;
        work->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
        const int red = buffer != nullptr ? static_cast<unsigned char>(buffer[1]) : -1;
        PIX_STORE::deletePixelBuffer(buffer);
        return red;
    }
    // The red level at the middle of each painted square, in order.
    std::vector<int> shown() { return {redAt(25, 25), redAt(45, 45), redAt(115, 115)}; }
    void perform(OP_LIST_COMMAND_OP &op)
    {
        session->performOp(&op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    }

    LENS *left = nullptr;
    LENS *right = nullptr;
    std::vector<BRED_OP *> leftOps;
    BRED_OP *rightOp = nullptr;
};

// Each way of naming what to skip hides exactly those pixels, and the
// objects stay in the picture; the same command with skip off shows them.
TEST_F(OpListCommand, SkipHidesThePixelsAndUnskipShowsThem)
{
    constexpr int WHITE = 255;
    struct CASE {
        const char *name;
        std::function<void(OP_LIST_COMMAND_OP &, Boolean)> aim;
        std::vector<int> skipped;
    };
    BRED_OP_LIST listed(BRED_OP_LIST::newArgs());
    const std::vector<CASE> cases = {
        {"one operation of a lens",
         [&](OP_LIST_COMMAND_OP &op, Boolean skip) { op.setTarget(left, leftOps[1], skip); },
         {40, WHITE, 120}},
        {"a whole lens", [&](OP_LIST_COMMAND_OP &op, Boolean skip) { op.setTarget(right, nullptr, skip); },
         {40, 80, WHITE}},
        {"an operation given alone stands in its lens",
         [&](OP_LIST_COMMAND_OP &op, Boolean skip) { op.setTarget(leftOps[0], nullptr, skip); },
         {WHITE, 80, 120}},
        // Selected operations need not lie in a selected lens, nor in one.
        {"listed operations of two lenses, neither selected",
         [&](OP_LIST_COMMAND_OP &op, Boolean skip) {
             listed.removeAll();
             listed.addAtEnd(rightOp);
             listed.addAtEnd(leftOps[0]);
             op.setTargetList(&listed, skip);
         },
         {WHITE, 80, WHITE}},
        {"no target: the selected lens",
         [&](OP_LIST_COMMAND_OP &op, Boolean skip) {
             SELECTION *selection = nullptr;
             picture->viewSelection(&selection);
             selection->removeAll(FALSE);
             selection->addLens(right, FALSE);
             op.setTarget(nullptr, nullptr, skip);
         },
         {40, 80, WHITE}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        OP_LIST_COMMAND_OP op;
        c.aim(op, TRUE);
        perform(op);
        EXPECT_EQ(shown(), c.skipped);
        EXPECT_EQ(graphicsOf(layers()[0]).size(), 2u);
        EXPECT_EQ(opsOf(left).size(), 2u);
        c.aim(op, FALSE);
        perform(op);
        EXPECT_EQ(shown(), (std::vector<int>{40, 80, 120}));
    }
    listed.removeAll();
}

// Redraw All shows every skipped object and operation of the layer again.
TEST_F(OpListCommand, RedrawAllShowsEverythingSkipped)
{
    OP_LIST_COMMAND_OP op;
    op.setTarget(left, leftOps[0], TRUE);
    perform(op);
    op.setTarget(right, nullptr, TRUE);
    perform(op);
    ASSERT_EQ(shown(), (std::vector<int>{255, 80, 255}));
    OP_LIST_COMMAND_OP::redrawAll(bred.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(shown(), (std::vector<int>{40, 80, 120}));
    EXPECT_FALSE(isSkippedObject(right));
    EXPECT_FALSE(isSkippedObject(leftOps[0]));
}

// A target that is no graphic, or a sub-object that is no operation, is
// refused: it never falls through to the selection.
TEST_F(OpListCommand, AWrongTargetIsRefusedAndMarksNothing)
{
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    selection->addLens(right, FALSE);
    OP_LIST_COMMAND_OP op;
    op.setTarget(left, right, TRUE);
    session->performOp(&op);
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_FALSE(isSkippedObject(left));
    EXPECT_FALSE(isSkippedObject(right));
    EXPECT_EQ(shown(), (std::vector<int>{40, 80, 120}));
}

} // namespace
