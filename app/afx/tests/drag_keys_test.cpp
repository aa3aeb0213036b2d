// A view whose press starts a drag inside the program, driven by the
// scripted input as a person's mouse would drive it; and the keys the
// picture view stacks lenses with reaching a view by their virtual keys.
#include "app/afx/afx_ole.h"
#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> dragKeyLog;

// Logs what the drag brings over the view.
class DragKeysTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd *, COleDataObject *, DWORD, CPoint p) override
    {
        dragKeyLog.push_back("enter " + std::to_string(p.x) + "," + std::to_string(p.y));
        return DROPEFFECT_MOVE;
    }
    DROPEFFECT OnDragOver(CWnd *, COleDataObject *, DWORD, CPoint p) override
    {
        dragKeyLog.push_back("over " + std::to_string(p.x) + "," + std::to_string(p.y));
        return DROPEFFECT_MOVE;
    }
    BOOL OnDrop(CWnd *, COleDataObject *, DROPEFFECT effect, CPoint p) override
    {
        dragKeyLog.push_back("drop " + std::to_string(effect) + " at " + std::to_string(p.x) + "," +
                             std::to_string(p.y));
        return TRUE;
    }
};

} // namespace

// Starts a drag on every press and logs how it ended; logs the keys with
// whether the key state holds them.
class DragKeysView : public CView {
    DECLARE_DYNCREATE(DragKeysView)
public:
    void OnDraw(CDC *) override {}
    void OnLButtonDown(UINT, CPoint)
    {
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0)
            dragKeyLog.push_back("press with a modifier held");
        if (!dragOnPress) {
            dragKeyLog.push_back("press");
            return;
        }
        COleDataSource source;
        const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_MOVE);
        dragKeyLog.push_back("ended " + std::to_string(effect) + (AfxIsDragRunning() ? " running" : ""));
    }
    void OnKeyDown(UINT key, UINT, UINT)
    {
        dragKeyLog.push_back("keydown " + std::to_string(key) + (GetKeyState(int(key)) < 0 ? " held" : ""));
    }
    static bool dragOnPress;
    DECLARE_MESSAGE_MAP()
};
bool DragKeysView::dragOnPress = true;
IMPLEMENT_DYNCREATE(DragKeysView, CView)
BEGIN_MESSAGE_MAP(DragKeysView, CView)
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {

class AfxDragKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        dragKeyLog.clear();
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->LoadFrame(0));
        view = static_cast<DragKeysView *>(frame->CreateView(RUNTIME_CLASS(DragKeysView), nullptr));
        frame->MoveWindow(CRect{40, 30, 340, 230});
        frame->ShowWindow(SW_SHOW);
        view->Peer()->widget->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        DragKeysView::dragOnPress = true;
        target.Revoke();
        delete frame->Peer()->widget.data();
    }
    CFrameWnd *frame = nullptr;
    DragKeysView *view = nullptr;
    DragKeysTarget target;
};

TEST_F(AfxDragKeys, AScriptedDragWhosePressStartsADragMovesAndDropsInsideIt)
{
    ASSERT_TRUE(target.Register(view));
    QWidget *client = view->Peer()->client();
    const QPoint origin = client->mapTo(client->window(), QPoint(0, 0));
    auto at = [&](int x, int y) { return std::to_string(origin.x() + x) + "," + std::to_string(origin.y() + y); };
    const std::string script = "drag:" + at(10, 10) + "," + at(40, 30) + ",2;log:done";
    ASSERT_EQ(::setenv("LW_SCRIPTED_INPUT", script.c_str(), 1), 0);
    AfxStartScriptedInput();
    ::unsetenv("LW_SCRIPTED_INPUT");
    for (int i = 0; i < 200 && (dragKeyLog.empty() || dragKeyLog.back().rfind("ended", 0) != 0); ++i)
        QTest::qWait(10);
    const std::vector<std::string> expected = {"enter 25,20", "over 40,30", "drop 2 at 40,30", "ended 2"};
    EXPECT_EQ(dragKeyLog, expected);
    EXPECT_FALSE(AfxIsDragRunning());
}

// A scripted key with modifiers lets them go after it, as fingers do: the
// click that follows is a plain click (Qt keeps the modifiers of the last
// key pressed, so a chord would otherwise hold them for good).
TEST_F(AfxDragKeys, TheModifiersOfAScriptedKeyAreLetGoBeforeTheNextClick)
{
    DragKeysView::dragOnPress = false;
    QWidget *client = view->Peer()->client();
    const QPoint origin = client->mapTo(client->window(), QPoint(0, 0));
    const std::string at = std::to_string(origin.x() + 10) + "," + std::to_string(origin.y() + 10);
    const std::string script = "key:Ctrl+Z;click:" + at + ";type:P;click:" + at + ";log:done";
    ASSERT_EQ(::setenv("LW_SCRIPTED_INPUT", script.c_str(), 1), 0);
    AfxStartScriptedInput();
    ::unsetenv("LW_SCRIPTED_INPUT");
    for (int i = 0; i < 200 && dragKeyLog.size() < 4; ++i)
        QTest::qWait(10);
    QTest::qWait(50);
    EXPECT_EQ(dragKeyLog, (std::vector<std::string>{"keydown 90 held", "press", "keydown 80 held", "press"}));
}

// Keys that are no letter or digit reach a view as their virtual keys: the
// keypad's plus and minus apart from the main keyboard's, whose plus key
// is the one with '='.
TEST_F(AfxDragKeys, KeysBesideTheLettersReachAViewAsTheirVirtualKeysAndAreHeld)
{
    struct CASE {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        unsigned code;
    } cases[] = {
        {Qt::Key_Execute, Qt::NoModifier, 0x2B},    {Qt::Key_Help, Qt::NoModifier, 0x2F},
        {Qt::Key_Equal, Qt::NoModifier, 0xBB},      {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
        {Qt::Key_Minus, Qt::NoModifier, 0xBD},      {Qt::Key_Underscore, Qt::ShiftModifier, 0xBD},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},   {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
    };
    for (const CASE &c : cases) {
        dragKeyLog.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(view->Peer()->widget, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.mods);
        QApplication::sendEvent(view->Peer()->widget, &release);
        EXPECT_EQ(dragKeyLog, std::vector<std::string>{"keydown " + std::to_string(c.code) + " held"}) << c.key;
        EXPECT_EQ(GetKeyState(int(c.code)), 0) << c.key;
    }
}

} // namespace
