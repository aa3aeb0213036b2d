/*
 * Checks how the framework's windows, documents, commands, input, drawing and sound behave, by
 * running small probe classes under GoogleTest. The probes append short strings to the shared log
 * g_calls, or to lists of their own, and a test compares that log with the exact sequence it
 * expects, so order counts as much as content. AfxFixture builds an application with a frame, one
 * document and its view for the tests that need routing; the others make the windows or bitmaps
 * they need themselves. Input is synthesised with QTest, sent as Qt events or given as a script,
 * and queued work moves on only when a test runs an event loop or flushes posted events.
 */
#include "app/afx/afx_beep.h"
#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_pump.h"
#include "app/afx/afx_script.h"
#include "app/afx/afx_screen.h"
#include "app/afx/afx_scroll_view.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/res/resource_ids.h"
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Commands 32801..32805: each routing level handles the ones from 32801 up
// to its own, so 32801 reaches the view first, 32802 the document, ...,
// 32805 only the application.
constexpr UINT ID_PROBE_VIEW = 32801, ID_PROBE_DOC = 32802, ID_PROBE_CHILD = 32803, ID_PROBE_FRAME = 32804,
               ID_PROBE_APP = 32805;
// Handlers append here in the order they run. SetUp empties the log before a fixture test; a test
// whose preparation may itself log something clears it again just before the step it checks.
std::vector<std::string> g_calls;

// Its command range covers 32801 and 32802, but its update handler is mapped for 32802 alone. A
// wrong route for 32801 would therefore show up as "doc" in the log where "view" is expected.
class ProbeDoc : public CDocument {
    DECLARE_DYNCREATE(ProbeDoc)
public:
    void OnProbe(UINT) { g_calls.push_back("doc"); }
    void OnUpdateProbe(CCmdUI *ui)
    {
        // The check mark tells the tests that this handler ran: an item with a command handler but
        // no update handler comes out enabled and unchecked.
        ui->SetCheck(1);
        ui->Enable(!s_disabled);
    }
    // Static, so a test can switch it without having the document at hand. It outlives the test
    // that sets it, which must put it back to false or later tests find the command greyed.
    static inline bool s_disabled = false;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(ProbeDoc, CDocument)
BEGIN_MESSAGE_MAP(ProbeDoc, CDocument)
    ON_COMMAND_RANGE(ID_PROBE_VIEW, ID_PROBE_DOC, OnProbe)
    ON_UPDATE_COMMAND_UI(ID_PROBE_DOC, OnUpdateProbe)
END_MESSAGE_MAP()

class ProbeView : public CView {
    DECLARE_DYNCREATE(ProbeView)
public:
    void OnDraw(CDC *) override {}
    // Activations as (flag, view activated, view deactivated).
    struct ACTIVATION {
        BOOL active;
        CView *coming, *going;
        // Lets EXPECT_EQ compare whole lists of activations, member by member.
        bool operator==(const ACTIVATION &) const = default;
    };
    // Pairs the view that was told with what it was told. Static and shared by all ProbeView
    // objects, and SetUp does not empty it, so a test clears it before the step it looks at.
    static inline std::vector<std::pair<CView *, ACTIVATION>> s_activations;
    void OnActivateView(BOOL bActivate, CView *pActivateView, CView *pDeactiveView) override
    {
        s_activations.push_back({this, {bActivate, pActivateView, pDeactiveView}});
    }
    void OnProbe() { g_calls.push_back("view"); }
    // Logs the id as well, since one handler serves 33000 to 33009 and the test has to see which
    // id arrived.
    void OnRange(UINT id) { g_calls.push_back("range " + std::to_string(id)); }
    // The 7 is arbitrary but checked: SendMessage has to hand the handler's own result back to its
    // caller.
    LRESULT OnUser(WPARAM w, LPARAM) { g_calls.push_back("user " + std::to_string(w)); return 7; }
    // Posts first and sends second, so the order in the log tells the two apart: the sent 2 must
    // land between "handler begins" and "handler ends", while the posted 1 waits until messages
    // are next dispatched.
    LRESULT OnPostSend(WPARAM, LPARAM)
    {
        g_calls.push_back("handler begins");
        PostMessage(WM_USER + 1, 1);
        SendMessage(WM_USER + 1, 2);
        g_calls.push_back("handler ends");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
// The document templates name these classes by RUNTIME_CLASS and create them from it, which is
// what the dynamic-creation macros are for.
IMPLEMENT_DYNCREATE(ProbeView, CView)
BEGIN_MESSAGE_MAP(ProbeView, CView)
    ON_COMMAND(ID_PROBE_VIEW, OnProbe)
    ON_COMMAND_RANGE(33000, 33009, OnRange)
    ON_MESSAGE(WM_USER + 1, OnUser)
    ON_MESSAGE(WM_USER + 2, OnPostSend)
END_MESSAGE_MAP()

class ProbeChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(ProbeChild)
public:
    void OnProbe(UINT) { g_calls.push_back("child"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(ProbeChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(ProbeChild, CMDIChildWnd)
    ON_COMMAND_RANGE(ID_PROBE_VIEW, ID_PROBE_CHILD, OnProbe)
END_MESSAGE_MAP()

class ProbeFrame : public CMDIFrameWnd {
public:
    void OnProbe(UINT) { g_calls.push_back("frame"); }
    DECLARE_MESSAGE_MAP()
};
// No dynamic-creation macros here: SetUp makes the frame with new, and no document template names
// it.
BEGIN_MESSAGE_MAP(ProbeFrame, CMDIFrameWnd)
    ON_COMMAND_RANGE(ID_PROBE_VIEW, ID_PROBE_FRAME, OnProbe)
END_MESSAGE_MAP()

class ProbeApp : public CWinApp {
public:
    void OnProbe(UINT) { g_calls.push_back("app"); }
    // Asks for more idle time at counts 0 and 1 and declines at 2, so one complete idle round
    // leaves 0, 1, 2 in idleCalls. The last call also ends the loop that runUntilIdleEnds is
    // waiting in.
    BOOL OnIdle(int32_t count) override
    {
        idleCalls.push_back(count);
        if (count < 2)
            return TRUE;
        // Null whenever runUntilIdleEnds is not running, for instance while runLoop spins a loop
        // of its own.
        if (idleDone != nullptr)
            idleDone->quit();
        return FALSE;
    }
    // Runs the event loop until idle work ends (or 10 s pass).
    void runUntilIdleEnds()
    {
        QEventLoop loop;
        idleDone = &loop;
        // The loop is the timer's context object, so a timeout still pending when the loop is
        // destroyed is dropped and does not reach a dead object.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // The loop is a local variable; a pointer left behind would be used by the next idle round
        // after it is gone.
        idleDone = nullptr;
    }
    std::vector<int32_t> idleCalls;
    QEventLoop *idleDone = nullptr;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ProbeApp, CWinApp)
    ON_COMMAND_RANGE(ID_PROBE_VIEW, ID_PROBE_APP, OnProbe)
END_MESSAGE_MAP()

void runLoop(int ms)
{
    // Spins for the full time given, whatever happens meanwhile. It suits tests that show
    // something does not happen, such as further timer ticks or idle calls.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A main MDI frame with one child holding a probe document and view.
class AfxFixture : public ::testing::Test {
protected:
    // The order matters: the frame is the main window before it loads, and the template has to be
    // registered before OnFileNew can make a document from it. A failed ASSERT here keeps the test
    // body from running, so the bodies use frame, doc and view without checking them.
    void SetUp() override
    {
        g_calls.clear();
        frame = new ProbeFrame;
        app.m_pMainWnd = frame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        frame->ShowWindow(SW_SHOW);
        app.AddDocTemplate(new CDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(ProbeDoc), RUNTIME_CLASS(ProbeChild),
                                            RUNTIME_CLASS(ProbeView)));
        doc = app.DocManager().OnFileNew();
        ASSERT_NE(doc, nullptr);
        // The cast holds because the one template registered so far names ProbeView as its view
        // class.
        view = static_cast<ProbeView *>(doc->Views().front());
    }
    void TearDown() override
    {
        // Cleared first, so the application no longer points at the frame while its widget is
        // being torn down.
        app.m_pMainWnd = nullptr;
        // The test deletes the frame's widget, not the frame object; the widget takes its child
        // widgets with it, as Qt parents do.
        delete frame->Peer()->widget.data();
    }
    QWidget *frameWidget() { return frame->Peer()->widget; }

    ProbeApp app;
    ProbeFrame *frame = nullptr;
    CDocument *doc = nullptr;
    ProbeView *view = nullptr;
};

// The object is made through its runtime class record, as a document template does it, and then
// asked about a direct base, a remoter base and a class off its chain.
TEST(AfxRuntimeClass, KindOfFollowsTheBaseChain)
{
    ProbeView *made = static_cast<ProbeView *>(RUNTIME_CLASS(ProbeView)->CreateObject());
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CView)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CDocument)));
    EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "ProbeView");
    // CView leaves OnDraw to its derived classes, so its record can name the class but has to
    // answer null when asked for an object.
    EXPECT_EQ(RUNTIME_CLASS(CView)->CreateObject(), nullptr);  // not creatable
    delete made;
}

// A view that records the pointer and key messages it gets.
class InputProbeView : public CView {
    DECLARE_DYNCREATE(InputProbeView)
public:
    void OnDraw(CDC *) override {}
    void OnMouseMove(UINT, CPoint p) { g_calls.push_back("move " + std::to_string(p.x)); }
    void OnLButtonUp(UINT, CPoint p) { g_calls.push_back("up " + std::to_string(p.x)); }
    void OnKeyDown(UINT key, UINT, UINT)
    {
        // Reads the key state from inside the handler, so the log shows whether the key already
        // counts as held when its own key-down message arrives.
        g_calls.push_back("keydown " + std::to_string(key) + (GetKeyState('Q') < 0 ? " held" : ""));
    }
    void OnKeyUp(UINT key, UINT, UINT) { g_calls.push_back("keyup " + std::to_string(key)); }
    void OnChar(UINT ch, UINT, UINT) { g_calls.push_back(std::string("char ") + char(ch)); }
    void OnKillFocus(CWnd *) { g_calls.push_back("killfocus"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(InputProbeView, CView)
BEGIN_MESSAGE_MAP(InputProbeView, CView)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

TEST_F(AfxFixture, AViewHearsHoveringReleasesKeyUpsTypedCharactersAndFocusLoss)
{
    // A second template with the same resource id but another view class. The test opens its
    // document from this template directly, so the application does not have to choose between the
    // two.
    auto *input = new CDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(ProbeDoc), RUNTIME_CLASS(ProbeChild),
                                   RUNTIME_CLASS(InputProbeView));
    app.AddDocTemplate(input);
    CDocument *second = input->OpenDocumentFile(nullptr);
    ASSERT_NE(second, nullptr);
    auto *probe = dynamic_cast<InputProbeView *>(second->Views().front());
    ASSERT_NE(probe, nullptr);
    QWidget *area = probe->Peer()->widget;
    QWidget *client = probe->Peer()->client();
    // Focus is given and its events are run before the log is cleared, so nothing from the setup
    // mixes with the input under test.
    area->setFocus();
    QApplication::processEvents();
    g_calls.clear();
    // Built by hand with no button in either button argument, which is what makes it a hover and
    // not a drag.
    QMouseEvent hover(QEvent::MouseMove, QPointF(5, 6), client->mapToGlobal(QPointF(5, 6)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &hover);
    QTest::mouseRelease(client, Qt::LeftButton, {}, QPoint(7, 8));
    QTest::keyPress(area, Qt::Key_Q);
    QTest::keyRelease(area, Qt::Key_Q);
    // One key press yields two entries, the key-down and then the typed character. Qt::Key_Q and
    // the virtual key 'Q' are both 81, while the character is the lower-case q because no Shift is
    // held.
    const std::vector<std::string> expected = {"move 5", "up 7", "keydown 81 held", "char q", "keyup 81"};
    EXPECT_EQ(g_calls, expected);
    // Released: the key state says so.
    EXPECT_EQ(GetKeyState('Q'), 0);
    g_calls.clear();
    // Losing the focus has to log exactly one message, with no key or mouse message beside it.
    area->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(g_calls, std::vector<std::string>{"killfocus"});
}

// A key held in any window reads as held, as the desktop's key state
// does: a window that hands its keys on to a view leaves them for the
// view to read.
TEST_F(AfxFixture, AKeyHeldInAnyWindowReadsAsHeldUntilReleased)
{
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 100, 60}, 0));
    // Declared after its parent, so it is destroyed before the parent at the end of the test.
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 90, 20}, &host, 3));
    QWidget *widget = edit.Peer()->widget;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_Q}) {
        // Letters share their number between Qt and the virtual keys, arrows do not, so those are
        // translated by hand. The loop thus covers keys that have to be mapped and one that does
        // not.
        const UINT virtualKey = key == Qt::Key_Right ? VK_RIGHT : key == Qt::Key_Up ? VK_UP : UINT('Q');
        QTest::keyPress(widget, key);
        // A held key makes GetKeyState negative, because the state's top bit is set. After the
        // release the test asks for exactly 0, so no toggle bit may remain either.
        EXPECT_LT(GetKeyState(int(virtualKey)), 0) << virtualKey;
        QTest::keyRelease(widget, key);
        EXPECT_EQ(GetKeyState(int(virtualKey)), 0) << virtualKey;
    }
}

class DragProbeView : public CView {
    DECLARE_DYNCREATE(DragProbeView)
public:
    void OnDraw(CDC *) override {}
    // Gives one form to all pointer entries, such as "down 5,6 held". The suffix comes from the
    // message's own flags and not from the key state, so a move that lost its button flag is
    // noticed.
    void note(const char *what, UINT flags, CPoint p)
    {
        g_calls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
                          ((flags & MK_LBUTTON) != 0 ? " held" : ""));
    }
    void OnMouseMove(UINT flags, CPoint p) { note("move", flags, p); }
    void OnLButtonDown(UINT flags, CPoint p)
    {
        note("down", flags, p);
        // The mouse flags have bits for Shift and Ctrl but none for Alt, so Alt is read from the
        // key state. With Shift and Ctrl both down the entry is "shiftctrl", with nothing held it
        // is empty.
        g_held.push_back(std::string(GetKeyState(VK_MENU) < 0 ? "alt" : "") + ((flags & MK_SHIFT) != 0 ? "shift" : "") +
                         ((flags & MK_CONTROL) != 0 ? "ctrl" : ""));
    }
    // One entry for each press, in order. Static, so the test that compares it clears it first.
    static std::vector<std::string> g_held;
    void OnLButtonUp(UINT flags, CPoint p) { note("up", flags, p); }
    void OnChar(UINT ch, UINT, UINT) { g_calls.push_back(std::string("char ") + char(ch)); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DragProbeView, CView)
std::vector<std::string> DragProbeView::g_held;
BEGIN_MESSAGE_MAP(DragProbeView, CView)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CHAR()
END_MESSAGE_MAP()

// The scripted input's pointer steps reach the view under the point of the
// top-level window as a person's would: hover, press, moves with the
// button held, release; a click is a press and a release in place and
// gives the view the focus, so the keys typed next go to it (also while
// no window is active, as offscreen); a grab writes the whole window as a
// picture.
TEST_F(AfxFixture, ScriptedDragsAndClicksReachTheViewUnderThePoint)
{
    auto *input = new CDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(ProbeDoc), RUNTIME_CLASS(ProbeChild),
                                   RUNTIME_CLASS(DragProbeView));
    app.AddDocTemplate(input);
    // Hides the fixture's doc inside this test; the fixture's own document and window stay open
    // behind this one.
    CDocument *doc = input->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    auto *probe = dynamic_cast<DragProbeView *>(doc->Views().front());
    ASSERT_NE(probe, nullptr);
    // Large enough to be hit, in front of the fixture's own window.
    probe->GetParentFrame()->MoveWindow(CRect{0, 0, 300, 200});
    probe->GetParentFrame()->GetParentFrame()->SetFocus();
    QApplication::processEvents();
    QWidget *client = probe->Peer()->client();
    // The script counts in coordinates of the top-level window, the handlers report coordinates of
    // the view. The lambda below adds this offset, so the expected log can be written in the
    // view's own numbers wherever the child frame lies.
    const QPoint origin = client->mapTo(client->window(), QPoint(0, 0));
    auto at = [&](int x, int y) { return std::to_string(origin.x() + x) + "," + std::to_string(origin.y() + y); };
    const QString folder = QString::fromLocal8Bit(std::getenv("XDG_CACHE_HOME"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string grab = (folder + "/scripted-grab.png").toStdString();
    // The drag gives its start, its end and a count of 4 moves. From 5,6 to 45,26 that is 10
    // across and 5 down a step: 15,11, then 25,16, 35,21 and 45,26. The grab stands last, so its
    // file marks the end of the script.
    const std::string script = "drag:" + at(5, 6) + "," + at(45, 26) + ",4;click:" + at(9, 9) + ";type:q;grab:" + grab;
    ASSERT_EQ(::setenv("LW_SCRIPTED_INPUT", script.c_str(), 1), 0);
    g_calls.clear();
    // The script is handed over in the environment variable, which is taken away again straight
    // after this call so that later tests do not find it.
    AfxStartScriptedInput();
    ::unsetenv("LW_SCRIPTED_INPUT");
    // The steps run from the event loop, which qWait keeps turning. It gives up after about half a
    // second, and the comparison below then reports which steps are missing.
    for (int i = 0; i < 50 && !QFileInfo::exists(QString::fromStdString(grab)); ++i)
        QTest::qWait(10);
    // The drag hovers over its start before pressing, and the click does the same, hence the moves
    // without "held". The release no longer carries the button flag, so it is not marked as held
    // either.
    const std::vector<std::string> expected = {"move 5,6",       "down 5,6 held",  "move 15,11 held", "move 25,16 held",
                                               "move 35,21 held", "move 45,26 held", "up 45,26",        "move 9,9",
                                               "down 9,9 held",   "up 9,9",         "char q"};
    EXPECT_EQ(g_calls, expected);
    const QImage written(QString::fromStdString(grab));
    // The widget's size is in device-independent pixels, the picture's in real ones; the ratio
    // makes the two comparable on a scaled display.
    EXPECT_EQ(written.size(), client->window()->size() * client->window()->devicePixelRatio());
}

// A held modifier reaches the presses after it, in the press's flags and in
// the key state the view asks for, until it is let go; a key typed between
// does not let it go.
TEST_F(AfxFixture, ScriptedHeldModifiersReachThePressesAfterThem)
{
    auto *input = new CDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(ProbeDoc), RUNTIME_CLASS(ProbeChild),
                                   RUNTIME_CLASS(DragProbeView));
    app.AddDocTemplate(input);
    CDocument *doc = input->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    auto *probe = dynamic_cast<DragProbeView *>(doc->Views().front());
    ASSERT_NE(probe, nullptr);
    probe->GetParentFrame()->MoveWindow(CRect{0, 0, 300, 200});
    probe->GetParentFrame()->GetParentFrame()->SetFocus();
    QApplication::processEvents();
    QWidget *client = probe->Peer()->client();
    const QPoint origin = client->mapTo(client->window(), QPoint(0, 0));
    const std::string at = std::to_string(origin.x() + 9) + "," + std::to_string(origin.y() + 9);
    // Five presses in all, counting the one that begins the drag, so g_held gets five entries. A
    // later hold replaces the earlier one, which is why Alt is gone once Shift+Ctrl is held, and
    // an empty hold lets everything go. The final z is a marker for the wait below.
    const std::string script = "click:" + at + ";hold:Alt;click:" + at + ";type:q;drag:" + at + "," + at +
                               ";hold:Shift+Ctrl;click:" + at + ";hold:;click:" + at + ";type:z";
    ASSERT_EQ(::setenv("LW_SCRIPTED_INPUT", script.c_str(), 1), 0);
    g_calls.clear();
    DragProbeView::g_held.clear();
    AfxStartScriptedInput();
    ::unsetenv("LW_SCRIPTED_INPUT");
    // Waits for the marker character, for about a second at most. The empty check comes first
    // because back() on an empty vector is undefined.
    for (int i = 0; i < 100 && (g_calls.empty() || g_calls.back() != "char z"); ++i)
        QTest::qWait(10);
    // The second "alt" is the drag's press, after the typed q; it shows that typing left the
    // modifier held.
    const std::vector<std::string> expected = {"", "alt", "alt", "shiftctrl", ""};
    EXPECT_EQ(DragProbeView::g_held, expected);
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
}

// The ranges overlap on purpose. 32803, for example, lies outside the view's and the document's
// maps but inside those of the child, the frame and the application; the log must hold "child"
// alone, so the first handler found ends the search.
TEST_F(AfxFixture, ACommandReachesOnlyTheFirstHandlerOnTheRoute)
{
    struct CASE {
        UINT id;
        const char *first;
    } cases[] = {
        {ID_PROBE_VIEW, "view"}, {ID_PROBE_DOC, "doc"}, {ID_PROBE_CHILD, "child"},
        {ID_PROBE_FRAME, "frame"}, {ID_PROBE_APP, "app"},
    };
    for (const CASE &c : cases) {
        g_calls.clear();
        // The answer is 1 when some handler took the command and 0 when the whole route had none.
        EXPECT_EQ(frame->SendMessage(WM_COMMAND, c.id), 1);
        EXPECT_EQ(g_calls, std::vector<std::string>{c.first}) << c.first;
    }
    g_calls.clear();
    EXPECT_EQ(frame->SendMessage(WM_COMMAND, 33100), 0);  // nobody
    EXPECT_TRUE(g_calls.empty());
}

// Cascade and Tile arrange the children when nobody else takes them: on
// while a child is open, off when none is.
TEST_F(AfxFixture, CascadeAndTileArrangeTheChildren)
{
    CDocument *second = app.DocManager().OnFileNew();
    ASSERT_NE(second, nullptr);
    QMdiArea *area = frame->Peer()->mdiArea;
    const QList<QMdiSubWindow *> subs = area->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    // The casts give both constants one type, which the braced list in the loop needs.
    for (UINT id : {UINT(ID_WINDOW_CASCADE), UINT(ID_WINDOW_TILE_HORZ)}) {
        CCmdUI item;
        item.m_nID = id;
        item.DoUpdate(frame, TRUE);
        EXPECT_TRUE(item.enabled) << id;
        // Both children are put in the same place first, so any difference afterwards comes from
        // the arranging command.
        for (QMdiSubWindow *sub : subs)
            sub->setGeometry(0, 0, 50, 40);
        frame->SendMessage(WM_COMMAND, id);
        EXPECT_NE(subs[0]->geometry(), subs[1]->geometry()) << id;
    }
    for (QMdiSubWindow *sub : subs)
        sub->close();
    // Lets the closing finish before the frame is asked again whether it has a child.
    QApplication::processEvents();
    CCmdUI none;
    none.m_nID = ID_WINDOW_CASCADE;
    none.DoUpdate(frame, TRUE);
    EXPECT_FALSE(none.enabled);
}

TEST_F(AfxFixture, UpdateHandlersEnableAndCheckAndNoHandlerDisables)
{
    CCmdUI probe;
    probe.m_nID = ID_PROBE_DOC;
    // Asking the frame sends the update request along the route that commands take, so it reaches
    // the document of the active child.
    probe.DoUpdate(frame, TRUE);  // the document's update handler checks it
    EXPECT_TRUE(probe.enabled);
    EXPECT_EQ(probe.checked, 1);

    CCmdUI range;
    range.m_nID = 33005;  // a command handler and no update handler: enabled
    range.DoUpdate(frame, TRUE);
    EXPECT_TRUE(range.enabled);
    EXPECT_EQ(range.checked, 0);

    CCmdUI nobody;
    nobody.m_nID = 33100;
    nobody.DoUpdate(frame, TRUE);
    EXPECT_FALSE(nobody.enabled);

    // Menu items show their command's prompt from the string table.
    for (QAction *action : frameWidget()->findChildren<QAction *>()) {
        // An action carries its command id in its data, which is how the test finds menu items
        // without relying on their position or text.
        if (action->data().toUInt() == ID_FILE_NEW) {
            EXPECT_EQ(action->statusTip(), "Create a new document");
        }
    }

    // The menu's items are brought up to date the same way.
    frame->UpdateMenuItems(IDR_MAINFRAME);
    for (QAction *action : frameWidget()->findChildren<QAction *>()) {
        UINT id = action->data().toUInt();
        if (id == ID_FILE_NEW || id == ID_APP_EXIT) {
            EXPECT_TRUE(action->isEnabled()) << id;
        }
        // Off here even though a document is open, in contrast to New and Exit above.
        if (id == ID_FILE_CLOSE) {
            EXPECT_FALSE(action->isEnabled()) << id;
        }
        // The frame itself arranges its children.
        if (id == ID_WINDOW_CASCADE) {
            EXPECT_TRUE(action->isEnabled()) << id;
        }
    }
}

// A frame's menu bar goes and comes back; its accelerators work while it
// is away.
TEST_F(AfxFixture, TheMenuBarCanBeTakenAwayAndPutBack)
{
    EXPECT_TRUE(frame->IsMenuBarShown());
    frame->ShowMenuBar(FALSE);
    EXPECT_FALSE(frame->IsMenuBarShown());
    size_t before = frame->MDIChildren().size();
    // The key goes to the view and not to the frame, so the accelerator has to be found from the
    // focused child while no menu bar is showing to provide it.
    QTest::keyClick(view->Peer()->client(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame->MDIChildren().size(), before + 1);
    frame->ShowMenuBar(TRUE);
    EXPECT_TRUE(frame->IsMenuBarShown());
}

TEST_F(AfxFixture, CommandRangesAndNumberedMessages)
{
    // 33009 is the upper end of the view's range, so this also shows that the range includes its
    // last id. The log needs no clearing first, since SetUp has just done it.
    frame->SendMessage(WM_COMMAND, 33009);
    EXPECT_EQ(view->SendMessage(WM_USER + 1, 5), 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"range 33009", "user 5"}));
}

// A menu or key command whose update handler disables it (the item shows
// greyed) is not carried out, as a command still enabled is.
TEST_F(AfxFixture, ACommandItsUpdateDisablesIsNotCarriedOut)
{
    g_calls.clear();
    ProbeDoc::s_disabled = true;
    frame->SendMessage(WM_COMMAND, ID_PROBE_DOC);
    // Put back right after the one command that needs it, so the second send below finds the
    // command enabled and no later test inherits the switch.
    ProbeDoc::s_disabled = false;
    // The child, frame and application ranges hold this id too, so an empty log also shows that a
    // disabled command is not passed on to the next level.
    EXPECT_TRUE(g_calls.empty());
    frame->SendMessage(WM_COMMAND, ID_PROBE_DOC);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"doc"}));
}

// An accelerator runs for its own modifiers only: with Alt or Shift held
// as well, Ctrl+N is another key.
TEST_F(AfxFixture, CtrlNRunsFileNewByAcceleratorAndNoOtherChordDoes)
{
    const struct {
        Qt::KeyboardModifiers modifiers;
        // How many child frames the chord should add: one for a new document, none when the chord
        // is not the accelerator.
        size_t added;
    } cases[] = {
        {Qt::ControlModifier, 1},
        {Qt::ControlModifier | Qt::AltModifier, 0},
        {Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::AltModifier, 0},
        {Qt::NoModifier, 0},
    };
    for (const auto &c : cases) {
        // Counted afresh in each round, because the first case leaves one more child open.
        const size_t before = frame->MDIChildren().size();
        QTest::keyClick(view->Peer()->client(), Qt::Key_N, c.modifiers);
        EXPECT_EQ(frame->MDIChildren().size(), before + c.added) << c.modifiers.toInt();
    }
}

// A destroyed child is gone from the frame at once, before the loop comes
// round to delete its widget: it is neither listed nor the active one.
TEST_F(AfxFixture, ADestroyedChildLeavesTheFrameAtOnce)
{
    QTest::keyClick(view->Peer()->client(), Qt::Key_N, Qt::ControlModifier);
    const std::vector<CMDIChildWnd *> children = frame->MDIChildren();
    ASSERT_GE(children.size(), 2u);
    CMDIChildWnd *going = frame->MDIGetActive();
    ASSERT_NE(going, nullptr);
    // No events are run between this and the checks below; that is the point of the test. From
    // here on the old pointer is compared but never followed.
    going->DestroyWindow();
    const std::vector<CMDIChildWnd *> left = frame->MDIChildren();
    EXPECT_EQ(left.size(), children.size() - 1);
    EXPECT_EQ(std::find(left.begin(), left.end(), going), left.end());
    EXPECT_NE(frame->MDIGetActive(), going);
    // Another child remains, so the frame has to have made it active already, not merely forgotten
    // the old one.
    EXPECT_NE(frame->MDIGetActive(), nullptr);
}

// Bringing another child frame forward tells both views, the one going
// back first; the same child again or a closing child tells nobody twice.
TEST_F(AfxFixture, AnotherChildComingForwardActivatesItsViewAfterDeactivatingTheOther)
{
    using ACT = ProbeView::ACTIVATION;
    CMDIChildWnd *first = frame->MDIGetActive();
    ASSERT_NE(first, nullptr);
    // Ctrl+N opens a second child, which comes to the front; the fixture's view belongs to the
    // first one, now behind it.
    QTest::keyClick(view->Peer()->client(), Qt::Key_N, Qt::ControlModifier);
    CMDIChildWnd *second = frame->MDIGetActive();
    ASSERT_NE(second, first);
    CView *secondView = second->GetActiveView();
    ASSERT_NE(secondView, nullptr);

    ProbeView::s_activations.clear();
    frame->MDIActivate(first);
    ASSERT_EQ(frame->MDIGetActive(), first);
    // Both views receive the same pair, the one coming and the one going; only the flag differs.
    // The record with FALSE has to come first, so the old view is done before the new one begins.
    EXPECT_EQ(ProbeView::s_activations,
              (std::vector<std::pair<CView *, ACT>>{{secondView, {FALSE, view, secondView}},
                                                    {view, {TRUE, view, secondView}}}));

    ProbeView::s_activations.clear();
    frame->MDIActivate(first);
    EXPECT_TRUE(ProbeView::s_activations.empty());
    frame->MDIActivate(second);
    // Looks at the last record, which must be the incoming view's; the order of the whole pair was
    // checked above.
    EXPECT_EQ(ProbeView::s_activations.back(), (std::pair<CView *, ACT>{secondView, {TRUE, secondView, view}}));

    // The active child closes: the other comes forward with nobody going.
    ProbeView::s_activations.clear();
    second->DestroyWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->MDIGetActive(), first);
    // Whatever was recorded must have gone to the view that stays. The closed view may not be told
    // again.
    for (const auto &[who, act] : ProbeView::s_activations)
        EXPECT_EQ(who, view);
}

TEST_F(AfxFixture, PostArrivesAfterTheHandlerReturnsAndSendBefore)
{
    // Runs OnPostSend to its end before returning, so the three entries are there without any
    // event loop.
    view->SendMessage(WM_USER + 2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"handler begins", "user 2", "handler ends"}));
    // Delivers what is queued without running a loop, so the posted message is the step under test
    // here and no waiting is needed.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(g_calls.back(), "user 1");
}

TEST_F(AfxFixture, OnIdleCountsUpAndRestartsAfterInputOnly)
{
    app.runUntilIdleEnds();
    EXPECT_EQ(app.idleCalls, (std::vector<int32_t>{0, 1, 2}));

    app.idleCalls.clear();
    frameWidget()->repaint();  // a paint
    QTimer::singleShot(1, [] {});  // a timer
    // Long enough for the paint and the timer to be dealt with. Neither may begin a new idle
    // round, or an idle program that repaints or ticks would never come to rest.
    runLoop(50);
    EXPECT_TRUE(app.idleCalls.empty());

    QTest::keyClick(view->Peer()->client(), Qt::Key_A);
    app.runUntilIdleEnds();
    // After input the count starts again at 0 and does not go on from 2.
    EXPECT_EQ(app.idleCalls, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(AfxFixture, ProfileRoundTripsThroughTheSettingsFile)
{
    ASSERT_TRUE(app.WriteProfileInt("Apps", "Unit", 3));
    EXPECT_EQ(app.GetProfileInt("Apps", "Unit", 0), 3);
    std::ifstream file(SETTINGS_FILE::defaultPath());
    std::stringstream text;
    text << file.rdbuf();
    // Reads the file itself, not through the application, to show that the value is already on
    // disk while the program runs and stands in its section as plain text.
    EXPECT_NE(text.str().find("[Apps]\nUnit=3\n"), std::string::npos) << text.str();
    app.AddToRecentFileList("/a.tsy");
    app.AddToRecentFileList("/b.tsy");
    // Adding a path again moves it to the front instead of listing it twice: after a, b, a the
    // list is a, b.
    app.AddToRecentFileList("/a.tsy");
    EXPECT_EQ(app.RecentFiles(), (std::vector<std::string>{"/a.tsy", "/b.tsy"}));
}

TEST(AfxDC, XorDrawnTwiceRestoresTheImage)
{
    CDIBSection dib(64, 48);
    CDC dc(dib);
    CBrush blue(RGB(0, 0, 255));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    dc.SelectObject(&blue);
    dc.SelectObject(&red);
    dc.Rectangle(4, 4, 40, 30);
    // The pen draws the border, the brush fills the inside. The corner at 4,4 is therefore red and
    // 10,10 blue, while 40,30 lies just outside and keeps the bitmap's white.
    EXPECT_EQ(dc.GetPixel(4, 4), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(40, 30), RGB(255, 255, 255));  // right and bottom left out
    std::vector<uint32_t> before(dib.Bits(), dib.Bits() + 64 * 48);

    dc.SetROP2(R2_XORPEN);
    CPen green(PS_SOLID, 1, RGB(0, 255, 0));
    dc.SelectObject(&green);
    for (int round = 0; round < 2; ++round) {
        dc.MoveTo(0, 0);
        dc.LineTo(63, 47);
        dc.LineTo(0, 47);
        if (round == 0) {
            // White is 255 in all three parts; XOR with green clears the middle one and leaves
            // 255, 0, 255. Checked in the first round, since the second takes the line away again.
            EXPECT_EQ(dc.GetPixel(30, 47), RGB(255, 0, 255));  // white ^ green
        }
    }
    EXPECT_EQ(std::vector<uint32_t>(dib.Bits(), dib.Bits() + 64 * 48), before);

    CDIBSection copy(64, 48);
    CDC copyDC(copy);
    copyDC.BitBlt(0, 0, 64, 48, &dc, 0, 0, SRCCOPY);
    // The copy already holds the same picture, so XOR with the source turns every equal pixel to
    // 0, which is black.
    copyDC.BitBlt(0, 0, 64, 48, &dc, 0, 0, SRCINVERT);
    EXPECT_EQ(copyDC.GetPixel(10, 10), RGB(0, 0, 0));
}

// A black pen in not-XOR mode inverts what it crosses, so a frame drawn
// over a picture shows on every colour and a second drawing removes it.
TEST(AfxDC, NotXorWithABlackPenInvertsAndTwiceRestores)
{
    const COLORREF grounds[] = {RGB(255, 255, 255), RGB(10, 20, 30), RGB(0, 0, 0)};
    for (COLORREF ground : grounds) {
        CDIBSection dib(16, 8);
        CDC dc(dib);
        dc.FillSolidRect(CRect{0, 0, 16, 8}, ground);
        std::vector<uint32_t> before(dib.Bits(), dib.Bits() + 16 * 8);
        dc.SetROP2(R2_NOTXORPEN);
        CPen black(PS_SOLID, 1, RGB(0, 0, 0));
        dc.SelectObject(&black);
        dc.MoveTo(0, 3);
        // Ends one past the last column, so the line crosses the full width even where a line
        // leaves out its end point.
        dc.LineTo(16, 3);
        // The complement of each colour part: 10, 20, 30 becomes 245, 235, 225, and black becomes
        // white, where a plain XOR with black would change nothing.
        const COLORREF inverted = ground ^ 0xFFFFFFu;
        EXPECT_EQ(dc.GetPixel(5, 3), inverted) << ground;
        EXPECT_EQ(dc.GetPixel(5, 4), ground) << ground;
        dc.MoveTo(0, 3);
        dc.LineTo(16, 3);
        EXPECT_EQ(std::vector<uint32_t>(dib.Bits(), dib.Bits() + 16 * 8), before) << ground;
    }
}

// A font asked for with a character width is stretched to it: narrower
// or wider than the face's own, in proportion.
TEST(AfxDC, AFontsWidthStretchesItsText)
{
    CDIBSection dib(400, 50);
    CDC dc(dib);
    const std::string text = "lens works text";
    auto extentAt = [&](int width) {
        CFont font("DejaVu Sans", 13);
        // A width of 0 asks for the face's own proportions, which is the measure the other two are
        // compared with.
        font.m_width = width;
        dc.SelectObject(&font);
        return dc.GetTextExtent(text).cx;
    };
    const int own = extentAt(0), narrow = extentAt(4), wide = extentAt(12);
    EXPECT_LT(narrow, own);
    EXPECT_GT(wide, own);
    // 12 is three times 4, so the extents should be too. The margin of 0.6 leaves room for widths
    // rounded to whole pixels.
    EXPECT_NEAR(double(wide) / narrow, 3.0, 0.6);
}

TEST(AfxDC, TextIsMeasuredAndBrokenBetweenWords)
{
    CDIBSection dib(200, 200);
    CDC dc(dib);
    CFont font("DejaVu Sans", 16);
    dc.SelectObject(&font);
    const std::string text = "the quick brown fox jumps over the lazy dog";
    CSize oneLine = dc.GetTextExtent(text);
    // The cases below use a width of 100 to force breaking, so the text must be wider than that on
    // one line.
    ASSERT_GT(oneLine.cx, 100);

    struct CASE {
        UINT format;
        int width;
        bool broken;
    } cases[] = {
        {DT_CALCRECT | DT_WORDBREAK, 100, true},
        {DT_CALCRECT | DT_WORDBREAK, 1000, false},
        {DT_CALCRECT | DT_SINGLELINE, 100, false},
    };
    for (const CASE &c : cases) {
        // Starts away from 0,0 and only 10 high, so a height that comes out right must have been
        // set by the measuring call and not left over.
        CRect rect{10, 10, 10 + c.width, 20};
        int height = dc.DrawText(text, &rect, c.format);
        EXPECT_EQ(rect.Height(), height);
        if (c.broken) {
            EXPECT_GE(height, 3 * oneLine.cy) << c.width;
            EXPECT_LE(rect.Width(), c.width);
        } else {
            // Without a break both sizes must match GetTextExtent, whether the width suffices or
            // DT_SINGLELINE forbids breaking.
            EXPECT_EQ(height, oneLine.cy) << c.width;
            EXPECT_EQ(rect.Width(), oneLine.cx) << c.width;
        }
    }
    // Measuring draws nothing; drawing does.
    std::vector<uint32_t> blank(dib.Bits(), dib.Bits() + 200 * 200);
    CRect box{0, 0, 200, 200};
    dc.DrawText(text, &box, DT_WORDBREAK);
    EXPECT_NE(std::vector<uint32_t>(dib.Bits(), dib.Bits() + 200 * 200), blank);
}

// The rows of the target that hold any pixel other than white.
std::pair<int, int> inkedRows(const CDIBSection &dib)
{
    // Both stay -1 when nothing is drawn, which callers check for before using the rows. The inner
    // loop stops at a row's first inked pixel, and since rows go downwards the last one found is
    // the lowest.
    int first = -1, last = -1;
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x)
            if ((dib.Bits()[y * dib.Width() + x] & 0xFFFFFF) != 0xFFFFFF) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return {first, last};
}

// The second case adds DT_WORDBREAK to a single line and must still be centred; the fourth wraps
// without DT_SINGLELINE and must not be, although it asks for it.
TEST(AfxDC, OnlyASingleLineIsCentredVertically)
{
    struct CASE {
        UINT format;
        const char *text;
        bool centred;
    } cases[] = {
        {DT_SINGLELINE | DT_VCENTER, "Mid", true},
        {DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX, "Mid", true},
        {DT_SINGLELINE, "Mid", false},
        // Wrapped text stays at the top, as the class library leaves it.
        {DT_WORDBREAK | DT_VCENTER, "Mid", false},
    };
    for (const CASE &c : cases) {
        CDIBSection dib(80, 100);
        CDC dc(dib);
        CRect box{0, 0, 80, 100};
        const int height = dc.DrawText(c.text, &box, c.format);
        CRect measured{0, 0, 80, 100};
        // Measuring has to report the same height as drawing and leave the rectangle's top at 0,
        // even where the text itself is drawn lower down.
        EXPECT_EQ(dc.DrawText(c.text, &measured, c.format | DT_CALCRECT), height) << c.format;
        EXPECT_EQ(measured.top, 0) << c.format;
        auto [first, last] = inkedRows(dib);
        ASSERT_GE(first, 0) << c.format;
        if (c.centred) {
            // The box is 100 high. With a text height of 16, ink must begin below row 24 and end
            // above row 76, while text left at the top has to end by row 17, so the two outcomes
            // cannot be confused.
            EXPECT_GT(first, 40 - height) << c.format;
            EXPECT_LT(last, 60 + height) << c.format;
        } else {
            EXPECT_LT(last, height + 2) << c.format;
        }
    }
}

} // namespace

namespace {

// Draws one red pixel at document point (300, 300).
class DotView : public CScrollView {
    DECLARE_DYNCREATE(DotView)
public:
    void OnDraw(CDC *pDC) override { pDC->SetPixel(300, 300, RGB(255, 0, 0)); }
};
IMPLEMENT_DYNCREATE(DotView, CScrollView)

TEST(AfxScrollView, DrawsInDocumentCoordinatesShiftedByTheScrollPosition)
{
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    auto *view = static_cast<DotView *>(frame->CreateView(RUNTIME_CLASS(DotView), nullptr));
    frame->SetWindowSize(400, 400);
    frame->ShowWindow(SW_SHOW);
    // Far larger than the 400 by 400 frame in both directions, so both scroll bars have to appear.
    view->SetScrollSizes(MM_TEXT, CSize{2000, 3000});
    QApplication::processEvents();
    EXPECT_TRUE(view->GetStyle() & WS_VSCROLL);
    EXPECT_TRUE(view->GetStyle() & WS_HSCROLL);

    view->ScrollToPosition(CPoint{250, 260});
    EXPECT_EQ(view->GetScrollPosition(), (CPoint{250, 260}));
    QImage grab = view->Peer()->client()->grab().toImage();
    // The dot at 300,300 less the scroll position 250,260 falls on 50,40 in the client area.
    // OnDraw itself knows nothing of scrolling.
    EXPECT_EQ(grab.pixel(50, 40), qRgb(255, 0, 0));

    view->SendMessage(WM_VSCROLL, SB_PAGEDOWN);  // a page: a tenth of 3000
    // 260 plus a page of 300 makes 560.
    EXPECT_EQ(view->GetScrollPosition().y, 560);
    view->SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    delete frame->Peer()->widget.data();
}

} // namespace

namespace {

// Counts its timer's ticks and stops it at the third.
class TickWnd : public CWnd {
public:
    // Stops the timer from inside its own tick, so the test also shows that killing it there lets
    // no further tick through.
    void OnTimer(UINT_PTR id)
    {
        ticks.push_back(id);
        if (ticks.size() == 3) {
            KillTimer(id);
            if (done != nullptr)
                done->quit();
        }
    }
    std::vector<UINT_PTR> ticks;
    QEventLoop *done = nullptr;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TickWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(AfxWnd, TimersArriveByTheirIdsUntilKilledAndCaptureIsOneWindows)
{
    TickWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, CRect{0, 0, 50, 50}, 0));
    EXPECT_EQ(wnd.SetTimer(42, 1), UINT_PTR(42));
    QEventLoop loop;
    wnd.done = &loop;
    // Ends the wait if the ticks never come, so the test fails on its list instead of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    runLoop(20);  // killed: no more ticks
    EXPECT_EQ(wnd.ticks, (std::vector<UINT_PTR>{42, 42, 42}));
    // The timer was already stopped in the handler, and killing one that does not exist answers
    // FALSE.
    EXPECT_FALSE(wnd.KillTimer(42));

    // Capture belongs to the program as a whole, so it is asked for through static calls and names
    // one window or none.
    wnd.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &wnd);
    CWnd::ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_GT(CWnd::GetDoubleClickTime(), 0u);
}

} // namespace

namespace {

// Records the input it is given, in order.
class INPUT_LOG_WIDGET : public QWidget {
public:
    // Releases are not recorded, so a key click leaves one entry and not two.
    std::vector<std::string> seen;

protected:
    void keyPressEvent(QKeyEvent *e) override { seen.push_back("key " + std::to_string(e->key())); }
    void mousePressEvent(QMouseEvent *) override { seen.push_back("press"); }
    void mouseMoveEvent(QMouseEvent *) override { seen.push_back("move"); }
};

// Keys and clicks given to another window while one window is pumped wait
// for the pump's end instead of being lost; stale moves go.
TEST(AfxPump, InputForOtherWindowsWaitsUntilThePumpReturns)
{
    CWnd busy;
    ASSERT_TRUE(busy.Create(nullptr, CRect{0, 0, 50, 50}, 0));
    INPUT_LOG_WIDGET other;
    // A widget without tracking hears moves only while a button is held; the move's absence below
    // would then prove nothing.
    other.setMouseTracking(true);
    other.resize(50, 50);
    std::vector<std::string> seenDuringPump;
    // Fires from within the pump, so the input comes in while the other window is the one being
    // served. The copy taken at its end shows what had been delivered by then.
    QTimer::singleShot(0, [&]() {
        QTest::keyClick(&other, Qt::Key_A);
        QTest::mouseMove(&other, QPoint{5, 5});
        QTest::mousePress(&other, Qt::LeftButton, Qt::NoModifier, QPoint{6, 6});
        QTest::keyClick(&other, Qt::Key_B);
        seenDuringPump = other.seen;
    });
    AfxPumpWindowMessages(&busy);
    EXPECT_TRUE(seenDuringPump.empty());
    EXPECT_TRUE(other.seen.empty());
    // Delivers the input held back. Both keys and the press arrive in their original order, and
    // the move between them has been dropped.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(other.seen, (std::vector<std::string>{"key " + std::to_string(Qt::Key_A), "press",
                                                    "key " + std::to_string(Qt::Key_B)}));
}

} // namespace

namespace {

// Left half red, right half blue, with a child window in green.
class HalvesWnd : public CWnd {
public:
    // Splits at half the client width, so in the 100 wide window of the test columns 0 to 49 are
    // red and the rest blue.
    void OnPaintDC(CDC *pDC) override
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(CRect{0, 0, client.Width() / 2, client.Height()}, RGB(200, 0, 0));
        pDC->FillSolidRect(CRect{client.Width() / 2, 0, client.right, client.bottom}, RGB(0, 0, 200));
    }
};
// A colour of its own tells the test whether a pixel was read from the child or from the parent
// beneath it.
class GreenWnd : public CWnd {
public:
    void OnPaintDC(CDC *pDC) override
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(client, RGB(0, 150, 0));
    }
};

TEST(AfxScreen, OnlyTheProgramsOwnWindowsAreFoundAndRead)
{
    HalvesWnd top;
    ASSERT_TRUE(top.Create(nullptr, CRect{300, 200, 400, 260}, 0));
    GreenWnd child;
    ASSERT_TRUE(child.Create(&top, CRect{10, 10, 20, 20}, WS_CHILD | WS_VISIBLE));
    top.ShowWindow(SW_SHOW);
    QApplication::processEvents();

    // The first two lie below the child, which covers 10 to 19 in both directions, and so belong
    // to the parent. ClientToScreen changes the points in place; from there on they are screen
    // positions.
    CPoint left{5, 40}, right{90, 40}, inChild{15, 15};
    top.ClientToScreen(&left);
    top.ClientToScreen(&right);
    top.ClientToScreen(&inChild);
    EXPECT_EQ(AfxWindowFromPoint(left), &top);
    EXPECT_EQ(AfxWindowFromPoint(inChild), &child) << "the innermost window";
    EXPECT_EQ(AfxGetWindowPixel(&top, CPoint{5, 40}), RGB(200, 0, 0));
    EXPECT_EQ(AfxGetWindowPixel(&top, CPoint{90, 40}), RGB(0, 0, 200));
    // Counted from the child's own corner, not the parent's.
    EXPECT_EQ(AfxGetWindowPixel(&child, CPoint{2, 2}), RGB(0, 150, 0));
    // The client area is 100 wide, so its last column is 99 and 100 is the first one outside.
    EXPECT_EQ(AfxGetWindowPixel(&top, CPoint{100, 40}), CLR_INVALID) << "beyond the client area";
    EXPECT_EQ(AfxGetWindowPixel(&top, CPoint{-1, 0}), CLR_INVALID);
    EXPECT_EQ(AfxGetWindowPixel(nullptr, CPoint{0, 0}), CLR_INVALID);
    CPoint away{right.x + 500, right.y + 500};
    EXPECT_EQ(AfxWindowFromPoint(away), nullptr) << "no window of the program there";
    // The child goes before the window that contains it.
    child.DestroyWindow();
    top.DestroyWindow();
}

} // namespace

namespace {

class ShowWatchWnd : public CWnd {
public:
    LRESULT OnShowWindow(WPARAM wParam, LPARAM)
    {
        // Packs two facts into one number: the tens say whether the message speaks of showing, the
        // units whether the window is visible at that moment. 11 means shown and already visible;
        // 10 would mean the message came too early.
        seen.push_back(int(wParam) * 10 + (IsWindowVisible() ? 1 : 0));
        return 0;
    }
    std::vector<int> seen;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ShowWatchWnd, CWnd)
    ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
END_MESSAGE_MAP()

TEST(AfxWnd, AWindowOfItsOwnHearsItIsShownAndHiddenAfterTheChange)
{
    ShowWatchWnd top;
    ASSERT_TRUE(top.Create(nullptr, CRect{0, 0, 40, 40}, 0));
    ShowWatchWnd child;
    ASSERT_TRUE(child.Create(&top, CRect{0, 0, 10, 10}, WS_CHILD | WS_VISIBLE));
    top.ShowWindow(SW_SHOW);
    top.ShowWindow(SW_HIDE);
    // Shown: visible already; hidden: no longer.
    EXPECT_EQ(top.seen, (std::vector<int>{11, 0}));
    EXPECT_TRUE(child.seen.empty()) << "a child window is not told";
    child.DestroyWindow();
    top.DestroyWindow();
}

} // namespace

namespace {

// Counts the moves its mouse peer reports.
class HoverWnd : public CWnd {
public:
    // Replaces the default peer with the mouse peer, the one that AfxSetMouseTracking is tested on
    // below.
    WND_PEER *CreatePeer(CWnd *pParent) override { return AfxCreateMousePeer(this, pParent); }
    void OnMouseMove(UINT, CPoint point) { moves.push_back(point); }
    std::vector<CPoint> moves;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HoverWnd, CWnd)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

TEST(AfxMouse, MovesWithNoButtonHeldArriveOnlyWhileTracking)
{
    HoverWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, CRect{0, 0, 50, 50}, 0));
    QWidget *widget = wnd.Peer()->widget;
    widget->show();
    // Sends a move with no button directly to the widget, so the result depends on the peer and
    // not on where the real pointer is.
    const auto hover = [widget](int x, int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    };
    hover(5, 6);
    EXPECT_TRUE(wnd.moves.empty());
    AfxSetMouseTracking(&wnd, TRUE);
    hover(7, 8);
    ASSERT_EQ(wnd.moves.size(), 1u);
    EXPECT_EQ(wnd.moves[0].x, 7);
    EXPECT_EQ(wnd.moves[0].y, 8);
    AfxSetMouseTracking(&wnd, FALSE);
    hover(9, 9);
    // Still the one move from before: switching tracking off silences hovering again.
    EXPECT_EQ(wnd.moves.size(), 1u);
}

} // namespace

namespace {

// Lies outside any fixture, so nothing empties it between tests; the test does that itself.
std::vector<std::pair<std::string, UINT>> heardSounds;
void recordSound(const char *name, UINT flags) { heardSounds.emplace_back(name, flags); }

} // namespace

// A sound counts as played only when a hook takes it. The call before the hook is set and the one
// without a name both answer FALSE and leave no entry, hence the single entry at the end.
TEST(AfxSound, TheHookHearsEachSoundWithoutItNothingPlays)
{
    heardSounds.clear();
    EXPECT_FALSE(PlaySound("WHOOSH", nullptr, SND_RESOURCE | SND_SYNC));
    // The hook is one setting for the whole program, so the former one is kept and put back below;
    // that second call also shows that the hook being replaced is returned.
    const AFX_SOUND_HOOK before = AfxSetSoundHook(recordSound);
    EXPECT_TRUE(PlaySound("WHOOSH", nullptr, SND_RESOURCE | SND_SYNC));
    EXPECT_FALSE(PlaySound(nullptr, nullptr, SND_RESOURCE));
    EXPECT_EQ(AfxSetSoundHook(before), recordSound);
    ASSERT_EQ(heardSounds.size(), 1u);
    EXPECT_EQ(heardSounds[0].first, "WHOOSH");
    // SND_SYNC is 0, so combining it with SND_RESOURCE adds nothing to the flags the hook sees.
    EXPECT_EQ(heardSounds[0].second, SND_RESOURCE);
}

namespace {

// The menu bar's top-level items by position: their texts as the resource
// gives them, and a disabled one stays so until enabled again.
TEST(AfxFrameMenuBar, TopLevelItemsAreReadAndEnabledByPosition)
{
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    ASSERT_EQ(frame->GetMenuBarItemCount(), 2);
    EXPECT_EQ(frame->GetMenuBarItemText(0), "&File");
    EXPECT_EQ(frame->GetMenuBarItemText(1), "&Window");
    // One past the last item: the answer is an empty text, not an error.
    EXPECT_EQ(frame->GetMenuBarItemText(2), "");
    EXPECT_TRUE(frame->IsMenuBarItemEnabled(1));
    frame->EnableMenuBarItem(1, FALSE);
    EXPECT_FALSE(frame->IsMenuBarItemEnabled(1));
    // Disabling the second item must leave the first as it was.
    EXPECT_TRUE(frame->IsMenuBarItemEnabled(0));
    frame->EnableMenuBarItem(1, TRUE);
    EXPECT_TRUE(frame->IsMenuBarItemEnabled(1));
    // There is no item 7. The call must pass without effect, and a missing item reads as not
    // enabled.
    frame->EnableMenuBarItem(7, FALSE);
    EXPECT_FALSE(frame->IsMenuBarItemEnabled(7));
    delete frame->Peer()->widget.data();
}

} // namespace
