// An arrow nudge still waiting for its pause when its window goes back or
// goes away: the nudge becomes its move while the picture is there, and the
// move shared by every view keeps no rubber band of that picture.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "transforms/move_op.h"

#include <QApplication>
#include <QTest>

namespace {

class ShellViewNudge : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    // A new picture window whose one lens (20, 20)-(60, 50) is selected.
    CTessalyView *pictureWithASelectedLens(LENS **lensOut)
    {
        newPictureThroughTheDialog(*app);
        settle();
        CFrameWnd *active = frame()->GetActiveFrame();
        auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
        if (view == nullptr)
            return nullptr;
        PICTURE *picture = view->GetPicture();
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(20, 20), LONG_POINT(60, 50), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, TRUE);
        *lensOut = lens;
        return view;
    }
    // One arrow pressed and let go in the view: the pause starts.
    static void nudgeRight(CTessalyView *view)
    {
        view->SetFocus();
        settle();
        QTest::keyPress(view->Peer()->widget, Qt::Key_Right);
        settle();
        QTest::keyRelease(view->Peer()->widget, Qt::Key_Right);
        settle();
    }
};

TEST_F(ShellViewNudge, AnotherWindowComingForwardCommitsTheNudgeInItsOwnPicture)
{
    LENS *lens = nullptr;
    CTessalyView *first = pictureWithASelectedLens(&lens);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp());
    ASSERT_NE(move, nullptr);
    nudgeRight(first);
    ASSERT_NE(move->viewRubberBand(), nullptr) << "the nudge shows as the move's rubber band";
    BBOX box;
    lens->viewRegionBBox(box);
    EXPECT_EQ(box.left, 20) << "not moved before the pause";

    newPictureThroughTheDialog(*app);
    settle();
    CMDIChildWnd *second = frame()->MDIGetActive();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetActiveView(), first);
    lens->viewRegionBBox(box);
    EXPECT_EQ(box.left, 21);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(move->viewRubberBand(), nullptr);
    // The pause ending later moves nothing again.
    QTest::qWait(int(CTessalyView::NUDGE_COMMIT_MS) + 300);
    lens->viewRegionBBox(box);
    EXPECT_EQ(box.left, 21);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST_F(ShellViewNudge, ClosingTheWindowMidNudgeLeavesTheMoveNoBandOfItsPicture)
{
    // Closed by its command, and its window destroyed as the program's end
    // destroys it.
    for (const bool byCommand : {true, false}) {
        SCOPED_TRACE(byCommand ? "File Close" : "window destroyed");
        LENS *lens = nullptr;
        CTessalyView *view = pictureWithASelectedLens(&lens);
        ASSERT_NE(view, nullptr);
        auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp());
        ASSERT_NE(move, nullptr);
        nudgeRight(view);
        ASSERT_NE(move->viewRubberBand(), nullptr);
        if (byCommand) {
            CDocument *doc = view->GetDocument();
            BOOL handled = doc->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
            settle();
            EXPECT_TRUE(handled);
            EXPECT_EQ(frame()->MDIGetActive(), nullptr) << "the window is gone";
        } else {
            view->GetParentFrame()->DestroyWindow();
            settle();
        }
        EXPECT_EQ(move->viewRubberBand(), nullptr);
        // The next picture's nudge shows in its own picture.
        CTessalyView *next = pictureWithASelectedLens(&lens);
        ASSERT_NE(next, nullptr);
        nudgeRight(next);
        GEOM_COMP *band = move->viewRubberBand();
        ASSERT_NE(band, nullptr);
        FLOAT_BBOX shown;
        band->viewBBox(shown);
        EXPECT_FLOAT_EQ(shown.left, 21.0f);
        QTest::qWait(int(CTessalyView::NUDGE_COMMIT_MS) + 300);
        BBOX box;
        lens->viewRegionBBox(box);
        EXPECT_EQ(box.left, 21);
        next->GetDocument()->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
        settle();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

} // namespace
