/*
 * Builds real frames on Qt, docks toolbars, a status bar and dialog bars in them, and checks the
 * library's answers against the Qt widgets underneath. Control goes in through the library's
 * calls, through sent messages or through Qt clicks, and comes back through Peer()->widget, which
 * leads from a library window to its Qt widget. Command handlers and committed layouts write to
 * one shared log, so a test that compares the log's whole content clears it first. States set by
 * update handlers appear only once idle work has run, which is why some tests spin an event loop
 * before they look.
 */
#include "app/afx/afx_bars.h"
#include "app/afx/afx_ctrl.h"
#include "app/afx/qt/peer.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace {

// Shared by the tests of this file and not reset between them.
constexpr UINT ID_BAR_A = 32901, ID_BAR_B = 32902, ID_BAR_C = 32903;
std::vector<std::string> barLog;

// A toolbar that logs the layouts committed to it.
class BarProbeToolBar : public CToolBar {
public:
    // Passes the call on unchanged, so the probe does not alter the layout it watches.
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override
    {
        // Calls without LM_COMMIT only ask for a size and are not logged, so barLog.back() names
        // the orientation last applied.
        if (dwMode & LM_COMMIT)
            barLog.push_back((dwMode & LM_VERTDOCK) ? "vertical" : "horizontal");
        return CToolBar::CalcDynamicLayout(nLength, dwMode);
    }
};

// A frame with a dockable toolbar of three buttons and a status bar.
class BarFrame : public CFrameWnd {
public:
    BarProbeToolBar toolBar;
    CStatusBar statusBar;
    bool checkA = false;

    // Returns FALSE at the first step that fails, so a test asserts the result before using the
    // bars.
    BOOL Build()
    {
        if (!LoadFrame(IDR_MAINFRAME))
            return FALSE;
        // One strip holds three images, each 16 wide and 15 high, and starts out wholly in the
        // light grey face colour.
        std::vector<uint32_t> bits(3 * 16 * 15, 0x00C0C0C0);
        // Columns 4 to 11 of each image are coloured: strip x 4 to 11 red, 20 to 27 green, 36 to
        // 43 blue. The rest stays grey, so a test can tell both which image a button got and
        // whether its face was left out.
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 48; ++x)
                if (x % 16 > 3 && x % 16 < 12)
                    bits[std::size_t(y * 48 + x)] = x < 16 ? 0xFF0000 : x < 32 ? 0x00FF00 : 0x0000FF;
        CBitmap strip;
        // The separator takes a button index but no image: ID_BAR_B is button 2 and shows image 1,
        // the green one.
        const UINT buttons[] = {ID_BAR_A, ID_SEPARATOR, ID_BAR_B, ID_BAR_C};
        const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        // The order counts, as || stops at the first failure: the strip must exist before Detach
        // gives its handle to the toolbar, and Detach keeps the local CBitmap from deleting that
        // handle at the end of Build.
        if (!toolBar.CreateEx(this, TBSTYLE_FLAT, CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY) ||
            !strip.CreateBitmap(48, 15, 1, 32, bits.data()) || !toolBar.SetBitmap(strip.Detach()) ||
            !toolBar.SetButtons(buttons, 4) || !statusBar.Create(this) || !statusBar.SetIndicators(panes, 4))
            return FALSE;
        // The bar has to allow docking before DockControlBar is called; a bar with
        // EnableDocking(0) is not moved by it.
        toolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&toolBar);
        SetWindowSize(500, 400);
        ShowWindow(SW_SHOW);
        return TRUE;
    }
    // Null if the frame's widget is not a QMainWindow.
    QMainWindow *host() { return qobject_cast<QMainWindow *>(Peer()->widget.data()); }
    // The dock is found by its object name, "bar-" and the control bar's number, and is still
    // found this way while it floats.
    QDockWidget *dock() { return host()->findChild<QDockWidget *>(QStringLiteral("bar-%1").arg(AFX_IDW_TOOLBAR)); }
    QToolBar *buttons() { return toolBar.Peer()->widget->findChild<QToolBar *>(); }
    // Finds a button by the command number kept in its action's data, and returns null when the
    // bar has no such button.
    QAction *action(UINT id)
    {
        for (QAction *a : buttons()->actions())
            if (a->data().toUInt() == id)
                return a;
        return nullptr;
    }
    // Reads the label named after the pane. The index must be one of the existing panes, 0 to 3
    // here, because the label found is used without a null check.
    QString pane(int index) { return statusBar.Peer()->widget->findChild<QLabel *>(QStringLiteral("pane-%1").arg(index))->text(); }

    void OnA() { barLog.push_back("A"); }
    // Disables the button although OnA exists, so the disabled state can only come from this
    // handler. checkA lets a test choose the moment from which the check mark is due.
    void OnUpdateA(CCmdUI *ui)
    {
        ui->Enable(FALSE);
        ui->SetCheck(checkA ? 1 : 0);
    }
    void OnB() { barLog.push_back("B"); }
    // Enables the indicator whatever the keyboard's state, so the pane's text does not depend on
    // the machine.
    void OnUpdateNum(CCmdUI *ui) { ui->Enable(TRUE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
    ON_COMMAND(ID_BAR_A, OnA)
    ON_UPDATE_COMMAND_UI(ID_BAR_A, OnUpdateA)
    ON_COMMAND(ID_BAR_B, OnB)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateNum)
END_MESSAGE_MAP()

// Runs the event loop (so idle work runs when it waits) until the
// condition holds, at most 5 s.
void barRunUntil(const std::function<bool()> &done)
{
    // Timer and loop are locals captured by reference, which holds because exec() does not return
    // before one of the two quits.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (done())
            loop.quit();
    });
    poll.start(5);
    // Ends the wait when the condition never holds. The caller is not told which way it ended and
    // has to check the state itself.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The tests create frames with new and close them by deleting the Qt widget; they do not touch the
// frame after that.
void barClose(BarFrame *frame) { delete frame->Peer()->widget.data(); }

TEST(AfxBars, ABarsSideAndVisibilitySurviveARestartThroughTheProfile)
{
    // Each case moves the bar in a first frame and lists what a second frame must show after
    // loading the saved state.
    struct CASE {
        const char *name;
        // What the user did to the bar in the first run.
        void (*move)(BarFrame *);
        Qt::DockWidgetArea area;  // NoDockWidgetArea: floating
        DWORD align;
        Qt::Orientation orientation;
        bool visible;
    } cases[] = {
        {"dragged to the left",
         [](BarFrame *f) { f->host()->addDockWidget(Qt::LeftDockWidgetArea, f->dock()); },
         Qt::LeftDockWidgetArea, CBRS_ALIGN_LEFT, Qt::Vertical, true},
        {"docked right", [](BarFrame *f) { f->DockControlBar(&f->toolBar, AFX_IDW_DOCKBAR_RIGHT); },
         Qt::RightDockWidgetArea, CBRS_ALIGN_RIGHT, Qt::Vertical, true},
        {"docked at the bottom", [](BarFrame *f) { f->DockControlBar(&f->toolBar, AFX_IDW_DOCKBAR_BOTTOM); },
         Qt::BottomDockWidgetArea, CBRS_ALIGN_BOTTOM, Qt::Horizontal, true},
        {"left and hidden",
         [](BarFrame *f) {
             // Docking comes before hiding, so the case shows that a hidden bar's side is saved as
             // well as its visibility.
             f->DockControlBar(&f->toolBar, AFX_IDW_DOCKBAR_LEFT);
             f->ShowControlBar(&f->toolBar, FALSE, FALSE);
         },
         Qt::LeftDockWidgetArea, CBRS_ALIGN_LEFT, Qt::Vertical, false},
        {"floating", [](BarFrame *f) { f->FloatControlBar(&f->toolBar, CPoint{120, 90}); }, Qt::NoDockWidgetArea,
         CBRS_ALIGN_TOP | CBRS_FLOATING, Qt::Horizontal, true},
    };
    CWinApp app;
    for (const CASE &c : cases) {
        auto *first = new BarFrame;
        app.m_pMainWnd = first;
        ASSERT_TRUE(first->Build()) << c.name;
        c.move(first);
        // The dragged case moves only Qt's dock widget, past the library's own calls, so pending
        // events get their turn before the state is saved.
        QApplication::processEvents();
        first->SaveBarState("Bars");
        barClose(first);

        // Drops what the first frame logged, so the last entry checked below belongs to the second
        // one.
        barLog.clear();
        auto *second = new BarFrame;  // the program again: the bar starts at the top
        app.m_pMainWnd = second;
        ASSERT_TRUE(second->Build()) << c.name;
        // Shows that the new frame starts at the top, so a different side found later must come
        // from LoadBarState.
        EXPECT_EQ(second->toolBar.GetDockSide(), UINT(AFX_IDW_DOCKBAR_TOP)) << c.name;
        second->LoadBarState("Bars");
        QApplication::processEvents();
        QDockWidget *dock = second->dock();
        if (c.area == Qt::NoDockWidgetArea) {
            EXPECT_TRUE(dock->isFloating()) << c.name;
            EXPECT_EQ(dock->pos(), QPoint(120, 90)) << c.name;
        } else {
            EXPECT_FALSE(dock->isFloating()) << c.name;
            EXPECT_EQ(second->host()->dockWidgetArea(dock), c.area) << c.name;
        }
        // The mask keeps only the side and floating bits. A floating bar still carries the top
        // side's bit, hence CBRS_ALIGN_TOP with CBRS_FLOATING in its case.
        EXPECT_EQ(second->toolBar.GetBarStyle() & (CBRS_ALIGN_ANY | CBRS_FLOATING), c.align) << c.name;
        EXPECT_EQ(second->buttons()->orientation(), c.orientation) << c.name;
        EXPECT_EQ(second->toolBar.IsVisible() != FALSE, c.visible) << c.name;
        // The bar learnt the side it was laid out for.
        EXPECT_EQ(barLog.back(), c.orientation == Qt::Vertical ? "vertical" : "horizontal") << c.name;
        // The application must not keep a pointer to a frame about to go.
        app.m_pMainWnd = nullptr;
        barClose(second);
    }
}

TEST(AfxBars, AProfileWithoutStateOrWithStrangeValuesLeavesTheBarsAlone)
{
    CWinApp app;
    // A count of -1 writes nothing at all. The others write one bar entry, so the count of 100000
    // promises entries that do not exist, and loading has to cope with that.
    struct CASE {
        const char *name;
        int count, barId, side;
    } cases[] = {
        {"no state", -1, 0, 0},
        {"a bar that is not there", 1, 4711, int(AFX_IDW_DOCKBAR_LEFT)},
        {"a side that is none", 1, int(AFX_IDW_TOOLBAR), 7},
        {"a huge count", 100000, int(AFX_IDW_TOOLBAR), 0},
    };
    for (const CASE &c : cases) {
        // The case's position in the array makes the name, "Odd0" to "Odd3", so no case reads what
        // another wrote. This needs the loop variable to be a reference into the array.
        std::string profile = std::string("Odd") + std::to_string(&c - cases);
        if (c.count >= 0) {
            // The saved state is spread over sections: for "Odd1", the number of bars is in
            // "Odd1-Summary" and the first bar's number and side are in "Odd1-Bar0".
            app.WriteProfileInt((profile + "-Summary").c_str(), "Bars", c.count);
            app.WriteProfileInt((profile + "-Bar0").c_str(), "BarID", c.barId);
            app.WriteProfileInt((profile + "-Bar0").c_str(), "DockSide", c.side);
        }
        auto *frame = new BarFrame;
        ASSERT_TRUE(frame->Build());
        frame->LoadBarState(profile.c_str());
        EXPECT_EQ(frame->toolBar.GetDockSide(), UINT(AFX_IDW_DOCKBAR_TOP)) << c.name;
        EXPECT_EQ(frame->host()->dockWidgetArea(frame->dock()), Qt::TopDockWidgetArea) << c.name;
        EXPECT_TRUE(frame->toolBar.IsVisible()) << c.name;
        barClose(frame);
    }
}

TEST(AfxBars, ButtonsFollowTheirUpdateHandlersAtIdleAndSendTheirCommands)
{
    barLog.clear();
    CWinApp app;
    auto *frame = new BarFrame;
    app.m_pMainWnd = frame;
    ASSERT_TRUE(frame->Build());
    // Set only after Build, so a check mark on the button proves that the update handler ran
    // later.
    frame->checkA = true;
    barRunUntil([frame]() { return frame->action(ID_BAR_A)->isChecked(); });  // idle work runs
    // Removes the layouts logged while the frame was built and shown; the click below is compared
    // with the whole log.
    barLog.clear();

    struct CASE {
        UINT id;
        bool enabled;
        bool checked;
    } cases[] = {
        {ID_BAR_A, false, true},  // its update handler disables and checks it
        {ID_BAR_B, true, false},  // a command handler and no update handler
        {ID_BAR_C, false, false}, // nobody handles it
    };
    for (const CASE &c : cases) {
        QAction *action = frame->action(c.id);
        ASSERT_NE(action, nullptr) << c.id;
        EXPECT_EQ(action->isEnabled(), c.enabled) << c.id;
        EXPECT_EQ(action->isChecked(), c.checked) << c.id;
        // Asks the library for the same state that was just read from Qt: the disabled bit in the
        // button's style must agree with the action.
        int index = frame->toolBar.CommandToIndex(c.id);
        EXPECT_EQ((frame->toolBar.GetButtonStyle(index) & TBBS_DISABLED) == 0, c.enabled) << c.id;
    }
    // The separator counts as an item: three buttons and one separator make 4, with the separator
    // at index 1.
    EXPECT_EQ(frame->toolBar.GetCount(), 4);
    EXPECT_EQ(frame->toolBar.GetItemID(1), UINT(ID_SEPARATOR));

    // The buttons show their images, the light grey face left out.
    CRect place;
    frame->toolBar.GetItemRect(frame->toolBar.CommandToIndex(ID_BAR_B), &place);
    EXPECT_GT(place.Width(), 0);
    auto *button = qobject_cast<QToolButton *>(frame->buttons()->widgetForAction(frame->action(ID_BAR_B)));
    ASSERT_NE(button, nullptr);
    // Pixel (8, 7) of this icon is strip x 16 + 8 = 24, inside the green columns 20 to 27. Pixel
    // (1, 7) is strip x 17, still grey, and must have become transparent.
    QImage icon = button->icon().pixmap(16, 15).toImage();
    EXPECT_EQ(icon.pixel(8, 7), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(icon.pixel(1, 7)), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(barLog, std::vector<std::string>{"B"});

    // A prompt shows in the first pane; the idle message when it goes.
    QStatusTipEvent tip(QStringLiteral("Makes something"));
    QApplication::sendEvent(frame->host(), &tip);
    EXPECT_EQ(frame->pane(0), "Makes something");
    // An empty tip is how the end of a prompt arrives, and it must bring back the idle message
    // rather than blank the pane.
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(frame->host(), &gone);
    EXPECT_EQ(frame->pane(0), "Ready");
    // Indicators show while their update handlers enable them.
    EXPECT_EQ(frame->pane(frame->statusBar.CommandToIndex(ID_INDICATOR_NUM)), "NUM");
    // BarFrame has no update handler for this indicator, so its pane stays empty.
    EXPECT_EQ(frame->pane(frame->statusBar.CommandToIndex(ID_INDICATOR_CAPS)), "");
    // Pane 2 is the NUM indicator's, so its own text had to be read before this replaces it.
    EXPECT_TRUE(frame->statusBar.SetPaneText(2, "42"));
    EXPECT_EQ(frame->pane(2), "42");
    // Four panes have the indices 0 to 3; the first index past them is refused.
    EXPECT_FALSE(frame->statusBar.SetPaneText(4, "x"));
    app.m_pMainWnd = nullptr;
    barClose(frame);
}

TEST(AfxBars, ADoubleClickFloatsADockedBarAndDocksItAgain)
{
    CWinApp app;
    auto *frame = new BarFrame;
    ASSERT_TRUE(frame->Build());
    frame->DockControlBar(&frame->toolBar, AFX_IDW_DOCKBAR_LEFT);
    // The message goes straight to the bar, so no mouse position is involved.
    frame->toolBar.SendMessage(WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_TRUE(frame->toolBar.IsFloating());
    EXPECT_TRUE(frame->dock()->isFloating());
    frame->toolBar.SendMessage(WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_FALSE(frame->toolBar.IsFloating());
    // The bar comes back at the top, not at the left side from which it was floated.
    EXPECT_EQ(frame->toolBar.GetDockSide(), UINT(AFX_IDW_DOCKBAR_TOP));

    // A bar that may not dock stays where it is.
    frame->toolBar.EnableDocking(0);
    // With no side allowed, neither the double click nor an explicit DockControlBar call may move
    // the bar.
    frame->toolBar.SendMessage(WM_LBUTTONDBLCLK, 0, 0);
    frame->DockControlBar(&frame->toolBar, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(frame->toolBar.GetDockSide(), UINT(AFX_IDW_DOCKBAR_TOP));
    barClose(frame);
}

// A child frame whose command a button of its own bar reaches.
class BarChild : public CMDIChildWnd {
public:
    void OnA() { barLog.push_back("child A"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarChild, CMDIChildWnd)
    ON_COMMAND(ID_BAR_A, OnA)
END_MESSAGE_MAP()

class BarView : public CView {
    // CreateView makes the view from its runtime class, which needs this declaration and its
    // IMPLEMENT_DYNCREATE.
    DECLARE_DYNCREATE(BarView)
public:
    void OnDraw(CDC *) override {}
};
IMPLEMENT_DYNCREATE(BarView, CView)

TEST(AfxBars, AChildFramesBarsSitAroundItsView)
{
    barLog.clear();
    auto *frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    frame->ShowWindow(SW_SHOW);
    auto *child = new BarChild;
    ASSERT_TRUE(child->CreateChild(frame));
    CView *view = child->CreateView(RUNTIME_CLASS(BarView), nullptr);
    // The bar lives on the stack, so its window is destroyed explicitly before the frame's widget
    // is deleted.
    CToolBar bar;
    const UINT ids[] = {ID_BAR_A};
    // The side comes from the creation style alone; neither EnableDocking nor DockControlBar is
    // called for this bar.
    ASSERT_TRUE(bar.Create(child, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    ASSERT_TRUE(bar.SetButtons(ids, 1));
    child->ShowWindow(SW_SHOW);
    child->SetWindowSize(400, 300);
    QApplication::processEvents();

    EXPECT_EQ(bar.GetDockSide(), UINT(AFX_IDW_DOCKBAR_LEFT));
    // Adding the bar must not take the view's place as the child's client widget.
    EXPECT_EQ(child->Peer()->client(), view->Peer()->widget.data());
    QToolBar *buttons = bar.Peer()->widget->findChild<QToolBar *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->orientation(), Qt::Vertical);
    // Left of the view, in the child's window.
    QPoint barAt = bar.Peer()->widget->mapTo(child->Peer()->widget, QPoint(0, 0));
    // Both corners are mapped into the child's window, since positions relative to different
    // parents could not be compared.
    QPoint viewAt = view->Peer()->widget->mapTo(child->Peer()->widget, QPoint(0, 0));
    EXPECT_LE(barAt.x() + bar.Peer()->widget->width(), viewAt.x());
    // A bar lower than its buttons' preferred height would cut them off.
    EXPECT_GE(bar.Peer()->widget->height(), buttons->sizeHint().height());
    buttons->actions().front()->trigger();
    EXPECT_EQ(barLog, std::vector<std::string>{"child A"});
    bar.DestroyWindow();
    delete frame->Peer()->widget.data();
}

// As the class library lays bars out in the order they came, the first bar
// on a side reaches across the corners no earlier bar took: a left bar made
// before a top bar runs the frame's whole height beside it (the rulers of
// a picture window rely on it), one made after it stays below it.
TEST(AfxBars, TheFirstBarOnASideReachesAcrossTheCornersNoEarlierBarTook)
{
    for (const bool leftFirst : {true, false}) {
        SCOPED_TRACE(leftFirst ? "left bar first" : "top bar first");
        auto *frame = new CFrameWnd;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        CToolBar left, top;
        const UINT ids[] = {ID_BAR_A};
        // Creates and fills one bar. The order of the calls below is the order of creation, which
        // is what this test varies.
        auto make = [&](CToolBar &bar, DWORD side) {
            return bar.Create(frame, WS_CHILD | WS_VISIBLE | side) && bar.SetButtons(ids, 1);
        };
        ASSERT_TRUE(leftFirst ? make(left, CBRS_LEFT) && make(top, CBRS_TOP)
                              : make(top, CBRS_TOP) && make(left, CBRS_LEFT));
        frame->SetWindowSize(400, 300);
        frame->ShowWindow(SW_SHOW);
        QApplication::processEvents();
        QWidget *host = frame->Peer()->widget;
        const QRect l(left.Peer()->widget->mapTo(host, QPoint(0, 0)), left.Peer()->widget->size());
        const QRect t(top.Peer()->widget->mapTo(host, QPoint(0, 0)), top.Peer()->widget->size());
        if (leftFirst) {
            EXPECT_LE(l.top(), t.top());
            // QRect::right() is left + width - 1: a bar at x 0 that is 30 wide gives 29, and a
            // neighbour starting at 30 passes.
            EXPECT_GE(t.left(), l.right());
        } else {
            EXPECT_LE(t.left(), l.left());
            // Here the top bar owns the corner, so the left bar begins below it.
            EXPECT_GE(l.top(), t.bottom());
        }
        // Both bars are stack objects and leave the frame before its widget is deleted.
        left.DestroyWindow();
        top.DestroyWindow();
        delete frame->Peer()->widget.data();
    }
}

// A bar of two buttons and a check box under a caption.
constexpr UINT ID_BAR_UPDATE = 2126, ID_BAR_IDLE = 2127, ID_BAR_SNAP = 2128;
// Each row gives class, number, text, style, then x, y, width and height in dialog units.
const DLG_ITEM_TEMPLATE kBarItems[] = {
    {WC_STATIC, IDC_STATIC, "Mask", SS_LEFT, 1, 1, 20, 8},
    {WC_BUTTON, ID_BAR_UPDATE, "Update", BS_PUSHBUTTON, 24, 1, 28, 10},
    {WC_BUTTON, ID_BAR_IDLE, "Idle", BS_PUSHBUTTON, 56, 1, 28, 10},
    {WC_BUTTON, ID_BAR_SNAP, "Snap", BS_AUTOCHECKBOX, 88, 1, 40, 10},
};
// The bar measures 155 by 12 dialog units, and the last number must match the number of rows in
// kBarItems.
const DLG_TEMPLATE kBarTemplate = {353, "", 0, 0, 0, 155, 12, "Tahoma", 8, kBarItems, 4};

// The three controls cover three cases: Update has a command handler, Idle has none, and Snap also
// has an update handler that checks it.
class BarDialogFrame : public CFrameWnd {
public:
    CDialogBar bar;
    void OnUpdate() { barLog.push_back("update"); }
    void OnSnap() {}
    void OnUpdateSnap(CCmdUI *ui) { ui->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarDialogFrame, CFrameWnd)
    ON_COMMAND(ID_BAR_UPDATE, OnUpdate)
    ON_COMMAND(ID_BAR_SNAP, OnSnap)
    ON_UPDATE_COMMAND_UI(ID_BAR_SNAP, OnUpdateSnap)
END_MESSAGE_MAP()

TEST(AfxBars, ADialogBarsControlsStandAtTheirDialogUnitsAndTheirCommandsReachTheFrame)
{
    barLog.clear();
    CWinApp app;
    auto *frame = new BarDialogFrame;
    app.m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    // The bar's number is the 354 given here, not the template's 353; GetControlBar finds the bar
    // by it.
    ASSERT_TRUE(frame->bar.CreateIndirect(frame, &kBarTemplate, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP, 354));
    frame->ShowWindow(SW_SHOW);
    EXPECT_EQ(frame->bar.GetDockSide(), UINT(AFX_IDW_DOCKBAR_BOTTOM));
    EXPECT_EQ(frame->bar.GetDlgCtrlID(), 354);
    // Without stretching, the bar's size is exactly that of its template converted to pixels.
    EXPECT_EQ(frame->bar.CalcFixedLayout(FALSE, TRUE), CDialog::DialogUnitsToPixels(0, 0, 155, 12).Size());
    EXPECT_EQ(frame->GetControlBar(354), &frame->bar);
    CWnd *update = frame->bar.GetDlgItem(ID_BAR_UPDATE);
    ASSERT_NE(update, nullptr);
    CRect place = CDialog::DialogUnitsToPixels(24, 1, 28, 10);
    EXPECT_EQ(update->Peer()->widget->geometry(), QRect(place.left, place.top, place.Width(), place.Height()));

    CWnd *idle = frame->bar.GetDlgItem(ID_BAR_IDLE);
    // Only idle work disables the button without a handler, so once it is disabled the other
    // controls have states worth checking.
    barRunUntil([idle]() { return !idle->IsWindowEnabled(); });  // idle work runs
    EXPECT_TRUE(update->IsWindowEnabled());
    EXPECT_FALSE(frame->bar.GetDlgItem(ID_BAR_IDLE)->IsWindowEnabled());  // nobody handles it
    // Nobody clicked the box; the check comes from OnUpdateSnap.
    EXPECT_EQ(static_cast<CButton *>(frame->bar.GetDlgItem(ID_BAR_SNAP))->GetCheck(), 1);

    QTest::mouseClick(update->Peer()->widget, Qt::LeftButton);
    EXPECT_EQ(barLog, std::vector<std::string>{"update"});
    app.m_pMainWnd = nullptr;
    delete frame->Peer()->widget.data();
}

} // namespace
