// The Operation List's curtain in the running engine: dragged by the mouse
// in the real palette, it freezes the picture's lenses down to the row it
// is dropped on, and dropped on the top row it frees them again; a tree
// listed again from nothing shows it where the picture keeps it.
#include "app/afx/afx_script.h"
#include "app/panels/tests/modal_steps.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/shell_fixture.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"

#include <QApplication>
#include <QTest>

namespace {

class ShellCurtain : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    void process()
    {
        for (int n = 0; n < 3; ++n) {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QApplication::processEvents();
        }
    }
    LENS *addLens(PICTURE *picture, const BBOX &box)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return lens;
    }
    QPoint labelOf(COpListTree &tree, int row)
    {
        CRect rect;
        EXPECT_TRUE(tree.GetItemRect(row, &rect, LVIR_LABEL));
        return QPoint(rect.left + 4, (rect.top + rect.bottom) / 2);
    }
    // The lens editor's rebuild ('FRCc') run to rest.
    void relistFromNothing()
    {
        LensEditor()->RefreshOpList();
        int steps = 0;
        while (LensEditor()->DoIdleStep() && steps < 1000)
            ++steps;
        process();
    }
    // Drags the curtain to the row: from the bar above the tree while
    // there is none, else from the curtain row.  The window that took the
    // press has the moves and the release, as the window system gives
    // them.
    void dragCurtainTo(COpListPalette *palette, int row)
    {
        COpListTree &tree = palette->Tree();
        QWidget *pressed = panels_test::widgetOf(&tree);
        QPoint from;
        if (tree.GetCurtainRow() < 0) {
            CWnd *bar = palette->GetDlgItem(int(COpListPalette::IDC_CURTAIN_BAR));
            ASSERT_NE(bar, nullptr);
            pressed = panels_test::widgetOf(bar);
            ASSERT_TRUE(pressed->isVisible()) << "the bar shows while no curtain is placed";
            from = QPoint(pressed->width() / 2, pressed->height() / 2);
        } else {
            from = labelOf(tree, tree.GetCurtainRow());
        }
        QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, from);
        process();
        const QPoint at = pressed->mapFromGlobal(panels_test::widgetOf(&tree)->mapToGlobal(labelOf(tree, row)));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), pressed->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pressed, &move);
        QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, at);
        process();
    }
};

TEST_F(ShellCurtain, TheDraggedCurtainFreezesTheLensesAboveIt)
{
    newPictureThroughTheDialog(*app);
    process();
    CFrameWnd *active = frame()->GetActiveFrame();
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    PICTURE *picture = view->GetPicture();
    LENS *first = addLens(picture, BBOX(10, 10, 40, 40));
    LENS *second = addLens(picture, BBOX(50, 50, 80, 80));
    frame()->SendMessage(WM_COMMAND, CShellPalettes::ID_WINDOW_OPLIST, 0);
    process();
    COpListPalette *palette = CShellPalettes::current()->OpListPalette();
    ASSERT_TRUE(palette->IsWindowVisible());
    int steps = 0;
    while (LensEditor()->DoIdleStep() && steps < 1000)
        ++steps;
    process();
    COpListTree &tree = palette->Tree();
    const int firstRow = tree.GetRowOfItem(palette->ItemOf(first));
    ASSERT_GE(firstRow, 1);
    ASSERT_EQ(tree.GetRowOfItem(palette->ItemOf(second)), firstRow + 1);

    // Below the first lens: it freezes (after the question), the second
    // stays live.
    AfxScriptAnswer("msgbox", "ok");
    dragCurtainTo(palette, firstRow);
    EXPECT_EQ(tree.m_pCurtainNode, palette->ItemOf(first));
    EXPECT_TRUE(first->isFrozen());
    EXPECT_FALSE(second->isFrozen());
    // A tree listed again from nothing shows the curtain where the picture
    // keeps it.
    relistFromNothing();
    EXPECT_EQ(tree.m_pCurtainNode, palette->ItemOf(first));
    EXPECT_EQ(tree.GetCurtainRow(), firstRow);
    // To the top row: nothing stays frozen.
    dragCurtainTo(palette, 0);
    EXPECT_EQ(tree.m_pCurtainNode, nullptr);
    EXPECT_FALSE(first->isFrozen());
    EXPECT_FALSE(second->isFrozen());
    relistFromNothing();
    EXPECT_EQ(tree.m_pCurtainNode, nullptr);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
