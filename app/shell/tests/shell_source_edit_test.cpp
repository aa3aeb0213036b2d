// Moving the fetched area in the Edit Source Image window carries the move
// into the lens transform that reads from it, and only there.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/shell_frame_windows.h"
#include "app/panels/size/move_scale_lens_dialogs.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "transforms/lens_transform_effect_op.h"

#include <QApplication>
#include <QTest>

namespace {

class ShellSourceEdit : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    CTessalyView *activeView()
    {
        CMDIChildWnd *child = frame()->MDIGetActive();
        return child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
    }
    static LENS *selectNewLens(PICTURE *picture, GEOM_COMP *outline)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(outline, REGION::newArgs()), &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->removeAll(FALSE);
        selection->addLens(lens, TRUE);
        return lens;
    }
    // One arrow in the view, then the pause that makes it a move.
    static void nudgeRightAndWait(CTessalyView *view)
    {
        view->SetFocus();
        settle();
        QTest::keyPress(view->Peer()->widget, Qt::Key_Right);
        settle();
        QTest::keyRelease(view->Peer()->widget, Qt::Key_Right);
        QTest::qWait(int(CTessalyView::NUDGE_COMMIT_MS) + 400);
        settle();
    }
    static float sourceMatrixX(LENS_TRANSFORM_EFFECT_OP *op)
    {
        float m[9];
        op->viewSrcMatrix(m);
        return m[2] / m[8];
    }
    static bool deleteEnabled(CTessalyView *view)
    {
        CCmdUI ui;
        ui.m_nID = ID_DOC_EDIT_DELETE;
        ui.DoUpdate(view->GetDocument(), TRUE);
        return ui.enabled;
    }
};

TEST_F(ShellSourceEdit, ANudgeOfTheFetchedAreaMovesTheLensTransformsSourceOnlyWhileEditing)
{
    // The user's picture with the lens the transform fills.
    newPictureThroughTheDialog(*app);
    settle();
    CTessalyView *user = activeView();
    ASSERT_NE(user, nullptr);
    LENS *lens = selectNewLens(user->GetPicture(),
                               new RECTANGLE(LONG_POINT(10, 10), LONG_POINT(50, 40), RECTANGLE::newArgs()));
    auto op = std::make_unique<LENS_TRANSFORM_EFFECT_OP>(LENS_TRANSFORM_EFFECT_OP::newArgs());
    op->bindSourceTo(lens);
    ASSERT_NE(op->viewSrcShape(TRUE), nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // The source picture, the fetched area marked by a lens shaped like the
    // transform's source shape.
    newPictureThroughTheDialog(*app);
    settle();
    CTessalyView *sourceOwn = activeView();
    ASSERT_NE(sourceOwn, nullptr);
    PICTURE *source = sourceOwn->GetPicture();
    GEOM_COMP *areaShape = nullptr;
    op->viewSrcShape(TRUE)->duplicate(&areaShape);
    LENS *area = selectNewLens(source, areaShape);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // Outside source editing a nudge of that lens is the picture's own.
    nudgeRightAndWait(sourceOwn);
    BBOX box;
    area->viewRegionBBox(box);
    ASSERT_EQ(box.left, 11) << "the nudge moved the area";
    EXPECT_FLOAT_EQ(sourceMatrixX(op.get()), 0.0f);

    frame()->MDIActivate(user->GetParentFrame());
    settle();
    CShellFrameWindows *windows = CShellFrameWindows::current();
    windows->FetchFrame()->BeginEditSource(op.get(), source, 1);
    ASSERT_TRUE(windows->IsEditSourceActive());
    auto *sourceView = dynamic_cast<CTessalyView *>(windows->SourceFrame()->GetActiveView());
    ASSERT_NE(sourceView, nullptr);
    ASSERT_EQ(sourceView->GetPicture(), source);
    EXPECT_FALSE(deleteEnabled(sourceView)) << "the edit commands wait while a source is edited";

    // Two nudges in the source window: each carries where the area stands
    // into the transform, each step once.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        nudgeRightAndWait(sourceView);
        area->viewRegionBBox(box);
        ASSERT_EQ(box.left, 11 + n);
        // The transform reads from where the area is now: 1 + n pixels right
        // of its source shape's place when the transform was made.
        EXPECT_FLOAT_EQ(sourceMatrixX(op.get()), -float(1 + n));
        FLOAT_BBOX placed;
        ASSERT_NE(op->viewSrcShape(TRUE), nullptr);
        op->viewSrcShape(TRUE)->viewBBox(placed);
        EXPECT_FLOAT_EQ(placed.left, float(11 + n)) << "the source shape is the area's outline";
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // The source window's editor is the current one again.
    BRED *current = nullptr;
    SESSION::current()->viewCurrentBred(&current);
    EXPECT_EQ(current, sourceView->m_pBred);

    // Ending it brings the Fetch Image dialog back over the transform.
    AfxScriptAnswer("dialog", "cancel");
    windows->EndEditSource(IDOK);
    settle();
    EXPECT_FALSE(windows->IsEditSourceActive());
    EXPECT_TRUE(deleteEnabled(sourceOwn));
    // Editing over, the area's own nudges are the picture's again.
    frame()->MDIActivate(sourceOwn->GetParentFrame());
    settle();
    const float after = sourceMatrixX(op.get());
    nudgeRightAndWait(sourceOwn);
    area->viewRegionBBox(box);
    EXPECT_EQ(box.left, 14);
    EXPECT_FLOAT_EQ(sourceMatrixX(op.get()), after);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// The Lens menu's Move while the source is edited moves the fetched area,
// and the lens transform takes the move as a nudge's.
TEST_F(ShellSourceEdit, ALensMoveWhileEditingCarriesTheMoveIntoTheTransform)
{
    using namespace panels_test;
    newPictureThroughTheDialog(*app);
    settle();
    CTessalyView *user = activeView();
    ASSERT_NE(user, nullptr);
    LENS *lens = selectNewLens(user->GetPicture(),
                               new RECTANGLE(LONG_POINT(10, 10), LONG_POINT(50, 40), RECTANGLE::newArgs()));
    auto op = std::make_unique<LENS_TRANSFORM_EFFECT_OP>(LENS_TRANSFORM_EFFECT_OP::newArgs());
    op->bindSourceTo(lens);
    newPictureThroughTheDialog(*app);
    settle();
    PICTURE *source = activeView()->GetPicture();
    GEOM_COMP *areaShape = nullptr;
    op->viewSrcShape(TRUE)->duplicate(&areaShape);
    LENS *area = selectNewLens(source, areaShape);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    frame()->MDIActivate(user->GetParentFrame());
    settle();
    CShellFrameWindows *windows = CShellFrameWindows::current();
    windows->FetchFrame()->BeginEditSource(op.get(), source, 1);
    ASSERT_TRUE(windows->IsEditSourceActive());
    settle();

    MODAL_WATCHDOG watchdog;
    whenShown<CMoveLensDialog>([](CMoveLensDialog &d) {
        click(&d, IDC_MOVE_BY);
        retype(&d, IDC_MOVE_DX, "5");
        retype(&d, IDC_MOVE_DY, "0");
        click(&d, IDOK);
    });
    frame()->SendMessage(WM_COMMAND, 33005);
    settle();
    BBOX box;
    area->viewRegionBBox(box);
    ASSERT_EQ(box.left, 15) << "the dialog moved the area";
    EXPECT_FLOAT_EQ(sourceMatrixX(op.get()), -5.0f);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    AfxScriptAnswer("dialog", "cancel");
    windows->EndEditSource(IDOK);
    settle();
}

} // namespace
