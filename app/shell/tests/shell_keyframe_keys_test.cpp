// The keyframe editor's keys in the running engine: typed while the editor
// has the focus, the arrows nudge the selection of the active picture
// view, Ctrl hands the focus back to the main window, and Esc reaches the
// view and hides the editor.
#include "app/animation/effect_keyframe_dialog.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/tests/modal_steps.h"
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

class ShellKeyframeKeys : public ProgramFixture {
protected:
    // As the program does: the library's start-up (the tools' prototypes
    // among it) is there before the engine's session.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
};

TEST_F(ShellKeyframeKeys, ArrowsTypedInTheEditorNudgeTheViewsSelection)
{
    newPictureThroughTheDialog(*app);
    settle();
    CFrameWnd *active = frame()->GetActiveFrame();
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    PICTURE *picture = view->GetPicture();
    LENS *lens = nullptr;
    picture->addLens(new REGION(new RECTANGLE(LONG_POINT(20, 20), LONG_POINT(60, 50), RECTANGLE::newArgs()),
                                REGION::newArgs()),
                     &lens);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    selection->addLens(lens, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    CEffectKeyframeDialog editor;
    ASSERT_TRUE(editor.Create(frame()));
    editor.ShowWindow(SW_SHOW);
    QWidget *field = panels_test::itemOf(&editor, IDC_KEYFRAME_RATE);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    settle();

    auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp());
    ASSERT_NE(move, nullptr);
    const FLOAT_POINT before = move->viewDisplacement();
    QTest::keyPress(field, Qt::Key_Right);
    settle();
    QTest::keyPress(field, Qt::Key_Down);
    settle();
    QTest::keyRelease(field, Qt::Key_Down);
    QTest::keyRelease(field, Qt::Key_Right);
    settle();
    const FLOAT_POINT after = move->viewDisplacement();
    EXPECT_FLOAT_EQ(after.x - before.x, 2.0f) << "Right, then Right with Down held";
    EXPECT_FLOAT_EQ(after.y - before.y, 1.0f);
    EXPECT_TRUE(editor.IsWindowVisible());
    // Once no arrow has come for the view's pause, the nudge becomes one
    // move of the lens.
    BBOX moved;
    for (int waited = 0; waited < 40; ++waited) {
        QTest::qWait(100);
        lens->viewRegionBBox(moved);
        if (moved.left != 20)
            break;
    }
    EXPECT_EQ(moved.left, 22);
    EXPECT_EQ(moved.top, 21);

    // Ctrl hands the focus back to the main window (the window system
    // gives it once that window is active again).
    QWidget *main = frame()->Peer()->widget;
    main->window()->setFocus();
    main->window()->clearFocus();
    field->setFocus();
    settle();
    ASSERT_NE(main->window()->focusWidget(), main);
    QTest::keyPress(field, Qt::Key_Control);
    QTest::keyRelease(field, Qt::Key_Control);
    settle();
    EXPECT_EQ(main->window()->focusWidget(), main);

    // Esc: the editor hides.
    field->setFocus();
    settle();
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editor.IsWindowVisible());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
