/*
 * Tests that build dialogs from in-memory templates and check their results, control geometry,
 * focus, tab order, destroy messages and size limits. ValueDialog and NoteDialog take a steps
 * callback, which OnInitDialog queues so that it runs inside DoModal's loop; the steps have to
 * close the dialog, by key, click or EndDialog, or DoModal would not return. Tests without steps
 * either queue an answer with AfxScriptAnswer before DoModal, or create the dialog modeless and
 * destroy it themselves. AfxScriptAsked lists what the hook was asked, so a test that counts its
 * entries depends on AfxScriptReset having run first.
 */
#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

enum : unsigned { IDD_VALUE = 9001, IDC_VALUE = 1001, IDC_SPIN = 1002 };

// The order matters. UDS_AUTOBUDDY pairs the up-down with the control just before it, so the spin
// has to follow the edit directly, and the edit has to stay the first tab stop for the focus test.
// The mouse and sizing tests reuse these items in templates of their own.
const DLG_ITEM_TEMPLATE kValueItems[] = {
    {WC_STATIC, IDC_STATIC, "&Value:", SS_LEFT, 7, 9, 30, 8},
    {WC_EDIT, IDC_VALUE, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 40, 7, 50, 14},
    {UPDOWN_CLASS, IDC_SPIN, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT, 90, 7, 10, 14},
    {WC_BUTTON, IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 30, 50, 14},
    {WC_BUTTON, IDCANCEL, "Cancel", WS_TABSTOP, 63, 30, 50, 14},
};
// The hook's log line carries both the id and the caption, and one test compares that line in
// full.
const DLG_TEMPLATE kValueDialog = {IDD_VALUE, "Value", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 120, 51,
                                   "MS Shell Dlg", 8, kValueItems, std::size(kValueItems)};

// A number 0..100 in an edit with an up-down beside it.
class ValueDialog : public CDialog {
public:
    ValueDialog() { InitModalIndirect(&kValueDialog); }
    // In the key-driven cases a 7 afterwards shows that no typed value reached the member, since
    // none of them types 7.
    int m_value = 7;
    std::function<void(ValueDialog &)> steps;  // run once the dialog shows

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The range can only be set here, once the template's controls exist. Its top of 100 is
        // what stops the up arrow, apart from the DDV check, which runs only when the data is
        // exchanged.
        static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_SPIN))->SetRange(0, 100);
        // A zero timer puts the steps off until DoModal's loop runs, after this method has
        // returned. The widget is the timer's context, so Qt drops the call if the widget goes
        // first. Tests that answer through the hook leave steps empty, and calling an empty
        // std::function would throw.
        if (steps)
            QTimer::singleShot(0, Peer()->widget, [this]() { steps(*this); });
        // TRUE leaves the first focus to the dialog manager, which the test of the first tab stop
        // relies on.
        return TRUE;
    }
    void DoDataExchange(CDataExchange *pDX) override
    {
        // The exchange has to come before the check: on the way out it writes m_value, which the
        // next line then reads, and a refusal concerns the control exchanged last.
        DDX_Text(pDX, IDC_VALUE, m_value);
        DDV_MinMaxInt(pDX, m_value, 0, 100);
    }
    // The id must name a control of the template, because GetDlgItem answers null for an unknown
    // one and the result is used unchecked.
    QWidget *item(int id) const { return GetDlgItem(id)->Peer()->widget; }
};

// A plain application object (its event filter gives dialogs their keys)
// and a hook that answers nothing unless a test queues an answer.
class AfxDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxScriptEnable(true);
        // Drops answers and log entries left by an earlier test; TearDown does the same for the
        // next one.
        AfxScriptReset();
    }
    void TearDown() override { AfxScriptReset(); }
    // googletest builds a new fixture for each test, so m_pMainWnd never carries over from one
    // test to another.
    CWinApp app;
};

// The arrow keys go to the edit, and UDS_ARROWKEYS lets the up-down act on them. So 42 and Up is
// bound as 43, 42 and two Downs as 40, and 100 and Up stays 100. In the Escape case the member
// keeps its first 7, whatever the edit shows.
TEST_F(AfxDialogFixture, AModalDialogDrivenByKeysBindsWhatItShowsOnOkOnly)
{
    struct CASE {
        const char *name;
        const char *typed;
        std::vector<Qt::Key> keys;  // to the edit, after the typing
        INT_PTR result;
        int value;
    } cases[] = {
        {"up arrow steps the spin", "42", {Qt::Key_Up, Qt::Key_Return}, IDOK, 43},
        {"down twice", "42", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, IDOK, 40},
        {"the spin stops at its top", "100", {Qt::Key_Up, Qt::Key_Return}, IDOK, 100},
        {"escape binds nothing", "42", {Qt::Key_Up, Qt::Key_Escape}, IDCANCEL, 7},
    };
    for (const CASE &c : cases) {
        ValueDialog dlg;
        dlg.steps = [&c](ValueDialog &d) {
            QWidget *edit = d.item(IDC_VALUE);
            // Removes the number shown at opening, so that the typed text stands alone.
            static_cast<QLineEdit *>(edit)->clear();
            QTest::keyClicks(edit, c.typed);
            // The last key of each case is Return or Escape, which closes the dialog and lets
            // DoModal return.
            for (Qt::Key key : c.keys)
                QTest::keyClick(edit, key);
        };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(dlg.m_value, c.value) << c.name;
        // DoModal has destroyed the window by now, but the C++ object lives on, which is why
        // m_value can still be read.
        EXPECT_FALSE(dlg.IsWindow()) << c.name;
    }
}

TEST_F(AfxDialogFixture, ARefusedValueKeepsTheDialogOpenWithTheRangeMessageAndFocusOnTheField)
{
    // A number out of range has reached the member before its check
    // refuses it, as in the class library; text that is no number has not.
    struct CASE {
        const char *typed;
        const char *message;
        // What m_value holds after the final Escape. Cancelling does not take back what the
        // refused OK wrote, so 150 stays 150.
        int value;
    } cases[] = {
        {"150", "Please enter an integer between 0 and 100.", 150},
        {"-1", "Please enter an integer between 0 and 100.", -1},
        {"4 2", "Please enter an integer.", 7},
        {"", "Please enter an integer.", 7},
    };
    for (const CASE &c : cases) {
        // The log is counted afresh for each case below, so entries of the case before must go.
        AfxScriptReset();
        ValueDialog dlg;
        bool stayed = false, focused = false, selected = false;
        dlg.steps = [&](ValueDialog &d) {
            // QApplication::focusWidget reports a widget only while one of the program's windows
            // is active, so the focus check below needs this wait.
            EXPECT_TRUE(QTest::qWaitForWindowActive(d.Peer()->widget));
            auto *edit = static_cast<QLineEdit *>(d.item(IDC_VALUE));
            // Moves the focus off the edit first. If it is on the edit after the click, the
            // refusal put it there and it was not merely left over.
            d.GetDlgItem(IDOK)->SetFocus();
            edit->clear();
            QTest::keyClicks(edit, c.typed);
            // The click is handled before mouseClick returns, so the refusal is over when the
            // three flags are read.
            QTest::mouseClick(d.item(IDOK), Qt::LeftButton);
            stayed = d.IsWindowVisible() != FALSE;
            focused = QApplication::focusWidget() == edit;
            // For the empty entry both strings are empty, so this comparison holds there without
            // any selection.
            selected = edit->selectedText() == edit->text();
            // Ends the dialog that the refusal kept open, hence the IDCANCEL expected below.
            QTest::keyClick(edit, Qt::Key_Escape);
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.typed;
        EXPECT_TRUE(stayed) << c.typed;
        EXPECT_TRUE(focused) << c.typed;
        EXPECT_TRUE(selected) << c.typed;
        EXPECT_EQ(dlg.m_value, c.value) << c.typed;
        // An ASSERT, not an EXPECT, because the next lines index the log and must not run on an
        // empty one.
        ASSERT_EQ(AfxScriptAsked().size(), 2u) << c.typed;  // the box, then the dialog
        EXPECT_NE(AfxScriptAsked()[0].find(c.message), std::string::npos) << AfxScriptAsked()[0];
        // With a start position of 0, rfind can match only at the front, which makes this a
        // starts-with check.
        EXPECT_EQ(AfxScriptAsked()[0].rfind("msgbox 0x30 ", 0), 0u) << AfxScriptAsked()[0];
    }
}

// The main window closed before the program's loop runs (a test, or a
// start that fails) ends that loop as soon as it starts, and leaves the
// modal loops of later dialogs running until they are answered.
TEST_F(AfxDialogFixture, AMainWindowGoneBeforeTheLoopRunsEndsOnlyThatLoop)
{
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    app.m_pMainWnd = frame;
    // The test does not touch frame after this call; it looks only at the application's pointer,
    // which must have been cleared.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    for (const char *answer : {"ok", "cancel"}) {
        AfxScriptAnswer("dialog", answer);
        ValueDialog dlg;
        // The answer is wrapped in a std::string because == between two char pointers would
        // compare addresses, not text.
        EXPECT_EQ(dlg.DoModal(), std::string(answer) == "ok" ? IDOK : IDCANCEL) << answer;
    }
    // Run comes after both dialogs on purpose: their modal loops must neither be ended by the
    // closed main window nor use up the end that awaits this loop.
    EXPECT_EQ(app.Run(), 0) << "the program's loop ends at once";
}

// A dialog that leaves the focus to the dialog manager opens with its first
// tab stop focused, so Return presses the default button straight away.
// An edit that takes it has its text selected, so typing replaces it.
TEST_F(AfxDialogFixture, TheFirstTabStopHasTheFocusAsTheDialogOpens)
{
    ValueDialog dlg;
    QWidget *focused = nullptr;
    std::string typed;
    dlg.steps = [&](ValueDialog &d) {
        // QWidget::focusWidget names the focus child of a window even when that window is not
        // active, so no wait for activation is needed here.
        QWidget *modal = QApplication::activeModalWidget();
        focused = modal != nullptr ? modal->focusWidget() : nullptr;
        // Nothing is cleared first. The typing has to replace the selected 7; without the
        // selection the 7 would remain beside the new digits.
        QTest::keyClicks(afxKeyFocus(), "42");
        typed = d.GetDlgItemText(IDC_VALUE);
        // Puts the number in if the typing went wrong, so that this fault shows only in the check
        // on typed and Return is still tested with 42.
        if (typed != "42")
            d.SetDlgItemText(IDC_VALUE, "42");
        QTest::keyClick(afxKeyFocus(), Qt::Key_Return);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_value, 42);
    EXPECT_EQ(typed, "42");
    // Only compared with null, since the dialog that owned the widget has closed.
    EXPECT_NE(focused, nullptr);
}

// A window below that asks for every key (a picture view) may still hold
// the focus when a dialog opens over it, until the window system moves the
// focus: the dialog's Return and Escape stay the dialog's.
class GreedyWnd : public CWnd {
public:
    // WM_GETDLGCODE is how the dialog manager asks a control which keys it wants for itself; this
    // answer claims them all, Return and Escape included.
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GreedyWnd, CWnd)
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

TEST_F(AfxDialogFixture, AWindowBelowThatAsksForEveryKeyLeavesTheDialogItsKeys)
{
    GreedyWnd below;
    ASSERT_TRUE(below.Create(nullptr, CRect{0, 0, 60, 40}, 0));
    below.ShowWindow(SW_SHOW);
    QWidget *belowWidget = below.Peer()->widget;
    belowWidget->setFocusPolicy(Qt::StrongFocus);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ValueDialog dlg;
        bool focusStayedBelow = false;
        dlg.steps = [&](ValueDialog &d) {
            // Forces the state under test while the dialog is open: the window below is active and
            // holds the focus.
            QApplication::setActiveWindow(belowWidget);
            belowWidget->setFocus();
            focusStayedBelow = QApplication::focusWidget() == belowWidget;
            // The key is sent to whatever afxKeyFocus picks, not straight to a control of the
            // dialog, so that choice is tested too.
            QTest::keyClick(afxKeyFocus(), key);
            // If the key did not close the dialog, this ends it with 99, and the test fails on the
            // result instead of hanging. The dialog's widget is the timer's context, so the call
            // is dropped once that widget is gone.
            QTimer::singleShot(300, d.Peer()->widget, [&d]() { d.EndDialog(99); });  // the key went nowhere
        };
        EXPECT_EQ(dlg.DoModal(), key == Qt::Key_Escape ? IDCANCEL : IDOK) << key;
        // Had the focus moved to the dialog by itself, the right result would prove nothing about
        // the window below.
        EXPECT_TRUE(focusStayedBelow) << "the case this test is about";
    }
    below.DestroyWindow();
}

TEST_F(AfxDialogFixture, TheHookEndsAModalDialogThroughItsButtons)
{
    // With "ok" the edit's untouched 7 is bound again, so both cases end at 7 and only the result
    // tells them apart.
    struct CASE {
        const char *answer;
        INT_PTR result;
        int value;
    } cases[] = {{"ok", IDOK, 7}, {"cancel", IDCANCEL, 7}};
    for (const CASE &c : cases) {
        AfxScriptReset();
        AfxScriptAnswer("dialog", c.answer);
        ValueDialog dlg;
        EXPECT_EQ(dlg.DoModal(), c.result) << c.answer;
        EXPECT_EQ(dlg.m_value, c.value);
        ASSERT_EQ(AfxScriptAsked().size(), 1u);
        // IDOK is 1 and IDCANCEL is 2, so the first case expects: dialog 9001 "Value" -> 1.
        EXPECT_EQ(AfxScriptAsked()[0], "dialog 9001 \"Value\" -> " + std::to_string(c.result));
    }
}

} // namespace

namespace {

enum : unsigned { IDD_LAYOUT = 9002, IDC_LAYOUT_EDIT = 1101, IDC_LAYOUT_LIST = 1102, IDC_LAYOUT_CHECK = 1103 };

const DLG_ITEM_TEMPLATE kLayoutItems[] = {
    {WC_STATIC, IDC_STATIC, "Name:", SS_LEFT, 7, 9, 50, 8},
    {WC_EDIT, IDC_LAYOUT_EDIT, "", WS_TABSTOP | WS_BORDER, 61, 7, 120, 14},
    {WC_LISTBOX, IDC_LAYOUT_LIST, "", WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 7, 25, 174, 61},
    {WC_BUTTON, IDC_LAYOUT_CHECK, "A long caption that would not fit a bigger font", WS_TABSTOP | BS_AUTOCHECKBOX, 7,
     91, 111, 10},
    {WC_BUTTON, IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 131, 105, 50, 14},
};
const DLG_TEMPLATE kLayoutDialog = {IDD_LAYOUT, "Layout", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 188, 126,
                                    "MS Shell Dlg", 8, kLayoutItems, std::size(kLayoutItems)};

// The pixels of the template's dialog units with base units 6 x 13: x
// times 6/4 and y times 13/8, each edge rounded half away from zero.
TEST(AfxDialogTemplate, ControlsLandAtTheirDialogUnitsWhateverTheApplicationFont)
{
    // Edges are rounded, not sizes. The check box spans x 7 to 118, which is 10.5 to 177, rounded
    // to 11 and 177, so it is 166 wide; scaling its width of 111 alone would give 166.5 and round
    // to 167. OK likewise is 22 high, from 171 to 193, where 14 units alone would give 23.
    struct EXPECTED {
        unsigned id;
        QRect pixels;
    } expected[] = {
        {IDC_LAYOUT_EDIT, QRect(92, 11, 180, 23)},   // (61,7)-(181,21)
        {IDC_LAYOUT_LIST, QRect(11, 41, 261, 99)},   // (7,25)-(181,86)
        {IDC_LAYOUT_CHECK, QRect(11, 148, 166, 16)}, // (7,91)-(118,101)
        {IDOK, QRect(197, 171, 75, 22)},             // (131,105)-(181,119)
    };
    // The font belongs to the whole application, so it is kept here and put back after the loop
    // for the tests that follow.
    const QFont original = QApplication::font();
    QFont huge(QStringLiteral("DejaVu Serif"));
    huge.setPixelSize(30);
    QFont tiny(QStringLiteral("DejaVu Sans Mono"));
    tiny.setPixelSize(7);
    std::vector<QSize> textSizes;
    for (const QFont &font : {huge, tiny}) {
        QApplication::setFont(font);
        CDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(&kLayoutDialog, nullptr));
        // 188 x 126 units: 188 * 6/4 is 282, and 126 * 13/8 is 204.75, rounded to 205.
        EXPECT_EQ(dlg.Peer()->widget->size(), QSize(282, 205)) << font.family().toStdString();
        for (const EXPECTED &e : expected) {
            CWnd *item = dlg.GetDlgItem(int(e.id));
            ASSERT_NE(item, nullptr) << e.id;
            EXPECT_EQ(item->Peer()->widget->geometry(), e.pixels) << e.id << " " << font.family().toStdString();
        }
        QWidget *check = dlg.GetDlgItem(IDC_LAYOUT_CHECK)->Peer()->widget;
        // Measured while the control exists and compared after the loop, when both passes have
        // added their size.
        textSizes.push_back(check->fontMetrics().size(0, "A long caption"));
        dlg.DestroyWindow();
        // Without a running event loop Qt does not carry out deleteLater by itself, so widgets
        // released that way are deleted here, before the next font is set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::setFont(original);
    // The template's own font, not the application's, sizes the texts.
    EXPECT_EQ(textSizes[0], textSizes[1]);
}

// The static_cast to CSpinButtonCtrl, here and in ValueDialog, is not checked at run time, so it
// depends on GetDlgItem answering an object of the class tested here.
TEST(AfxDialogTemplate, GetDlgItemAnswersTheControlClassOfEachWindowClass)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kValueDialog, nullptr));
    struct CASE {
        unsigned id;
        const CRuntimeClass *kind;
    } cases[] = {
        {IDC_VALUE, RUNTIME_CLASS(CEdit)},
        {IDC_SPIN, RUNTIME_CLASS(CSpinButtonCtrl)},
        {IDOK, RUNTIME_CLASS(CButton)},
    };
    for (const CASE &c : cases) {
        CWnd *item = dlg.GetDlgItem(int(c.id));
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_TRUE(item->IsKindOf(c.kind)) << c.id;
        EXPECT_EQ(item->GetParent(), &dlg);
    }
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    // The up-down took the edit before it as its buddy and sits at its
    // right edge, the edit narrowed by its width.
    auto *spin = static_cast<CSpinButtonCtrl *>(dlg.GetDlgItem(IDC_SPIN));
    EXPECT_EQ(spin->GetBuddy(), dlg.GetDlgItem(IDC_VALUE));
    QRect edit = dlg.GetDlgItem(IDC_VALUE)->Peer()->widget->geometry();
    QRect arrows = spin->Peer()->widget->geometry();
    // QRect::right is left + width - 1, the last column inside, so the arrows start at the very
    // next pixel.
    EXPECT_EQ(arrows.left(), edit.right() + 1);
    EXPECT_EQ(arrows.top(), edit.top());
    EXPECT_EQ(arrows.height(), edit.height());
    dlg.DestroyWindow();
}

} // namespace

namespace {

enum : unsigned { IDD_NOTE = 9003, IDC_NOTE = 1401, IDC_TITLE = 1402, IDC_APPLY = 1403 };

// No button has BS_DEFPUSHBUTTON, so Enter has to fall back on IDOK or on the id given to
// SetDefID. The items stand in the order that the tab stop test expects.
const DLG_ITEM_TEMPLATE kNoteItems[] = {
    {WC_EDIT, IDC_TITLE, "", WS_TABSTOP | WS_BORDER, 4, 4, 100, 14},
    {WC_EDIT, IDC_NOTE, "", WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 4, 22, 100, 40},
    {WC_BUTTON, IDC_APPLY, "Apply", WS_TABSTOP, 4, 66, 30, 14},
    {WC_BUTTON, IDOK, "OK", WS_TABSTOP, 40, 66, 30, 14},
    {WC_BUTTON, IDCANCEL, "Cancel", WS_TABSTOP, 76, 66, 30, 14},
};
const DLG_TEMPLATE kNoteDialog = {IDD_NOTE, "Note", WS_POPUP | WS_CAPTION, 0, 0, 110, 84, "MS Shell Dlg", 8,
                                  kNoteItems, std::size(kNoteItems)};

class NoteDialog : public CDialog {
public:
    explicit NoteDialog(UINT defId) : defId(defId) { InitModalIndirect(&kNoteDialog); }
    // 0 leaves the dialog without a default id of its own.
    UINT defId;
    int applied = 0;
    std::function<void(NoteDialog &)> steps;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (defId != 0)
            SetDefID(defId);
        // The steps are called without a check for an empty function, so a test must set them
        // before DoModal.
        QTimer::singleShot(0, Peer()->widget, [this]() { steps(*this); });
        return TRUE;
    }
    // Counts the clicks and leaves the dialog open, so Enter on this button does not end DoModal.
    void OnApply() { ++applied; }
    QWidget *item(unsigned id) const { return GetDlgItem(int(id))->Peer()->widget; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(NoteDialog, CDialog)
    ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

TEST_F(AfxDialogFixture, EnterClicksTheFocusedPushButtonElseTheDefaultUnlessTheEditTakesIt)
{
    // In the second case Enter in the title edit clicks Apply, the default: applied becomes 1, the
    // dialog stays, and the steps end it with IDCANCEL. The third case gives IDCANCEL too, but
    // there the focused Cancel button itself closes the dialog.
    struct CASE {
        const char *name;
        UINT defId;
        unsigned focus;  // the control Enter is pressed in
        INT_PTR result;  // IDCANCEL also when Enter left it open
        bool staysOpen;
        int applied;
        const char *note;
    } cases[] = {
        {"an edit: IDOK, no button marked", 0, IDC_TITLE, IDOK, false, 0, ""},
        {"an edit: the default id set", IDC_APPLY, IDC_TITLE, IDCANCEL, true, 1, ""},
        {"a focused push button", 0, IDCANCEL, IDCANCEL, false, 0, ""},
        {"a multi-line edit that wants Enter", 0, IDC_NOTE, IDCANCEL, true, 0, "\n"},
    };
    for (const CASE &c : cases) {
        NoteDialog dlg(c.defId);
        std::string note;
        dlg.steps = [&](NoteDialog &d) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(d.Peer()->widget));
            d.GotoDlgCtrl(d.GetDlgItem(int(c.focus)));
            EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(int(c.focus))) << c.name;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Where Enter should leave the dialog open, the note is read while the edit still
            // exists and the dialog is then ended by hand. In the other cases note stays empty, as
            // the table expects.
            if (c.staysOpen) {
                note = d.GetDlgItemText(IDC_NOTE);
                d.EndDialog(IDCANCEL);
            }
        };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(dlg.applied, c.applied) << c.name;
        EXPECT_EQ(note, c.note) << c.name;
    }
}

TEST_F(AfxDialogFixture, TabStopsFollowTheTemplateOrderRound)
{
    NoteDialog dlg(0);
    std::vector<int> visited;
    dlg.steps = [&](NoteDialog &d) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.Peer()->widget));
        // Five tab stops but six rounds, so that the last one shows the step from Cancel back to
        // the title.
        for (int i = 0; i < 6; ++i) {
            // A lost focus is recorded as 0 and shows up in the comparison below, instead of a
            // null pointer being used.
            visited.push_back(CWnd::GetFocus() != nullptr ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
            d.NextDlgCtrl();
        }
        // From the first stop, one step back has to land on the last, IDCANCEL, which is the
        // seventh entry expected.
        d.GotoDlgCtrl(d.GetDlgItem(IDC_TITLE));
        d.PrevDlgCtrl();
        visited.push_back(CWnd::GetFocus()->GetDlgCtrlID());
        d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
    EXPECT_EQ(visited, (std::vector<int>{IDC_TITLE, IDC_NOTE, IDC_APPLY, IDOK, IDCANCEL, IDC_TITLE, IDCANCEL}));
}

} // namespace

namespace {

// Both destroy handlers write to this one list, so it shows their order as well as their number.
// The test clears it before each case.
std::vector<std::string> g_destroyed;

class NoteEdit : public CEdit {
public:
    void OnDestroy() { g_destroyed.push_back("edit " + GetWindowText()); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(NoteEdit, CEdit)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// Keeps its edit's last text when it goes.
class KeepingDialog : public CDialog {
public:
    KeepingDialog() { InitModalIndirect(&kValueDialog); }
    NoteEdit m_edit;
    // Ties m_edit to the template's edit. Without this the messages of that control would not
    // reach NoteEdit, and its OnDestroy would add no line.
    void DoDataExchange(CDataExchange *pDX) override { DDX_Control(pDX, IDC_VALUE, m_edit); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Set after the base class has done its start-up, so this is the text both handlers should
        // still find at the end.
        SetDlgItemText(IDC_VALUE, "kept");
        return TRUE;
    }
    // Reads the text through the child control, so "dialog kept" can appear only if the edit still
    // stands when the dialog hears WM_DESTROY.
    void OnDestroy() { g_destroyed.push_back("dialog " + GetDlgItemText(IDC_VALUE)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KeepingDialog, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(AfxDialogFixture, DestroyMessagesReachTheDialogThenItsControlsWhileTheyStand)
{
    struct CASE {
        const char *name;
        std::function<void(KeepingDialog &)> run;
    } cases[] = {
        {"modal",
         [](KeepingDialog &d) {
             AfxScriptAnswer("dialog", "cancel");
             d.DoModal();
         }},
        {"modeless, destroyed twice",
         [](KeepingDialog &d) {
             // A failed ASSERT_TRUE returns from this lambda only; the checks after c.run are
             // still made.
             ASSERT_TRUE(d.CreateIndirect(&kValueDialog, nullptr));
             EXPECT_TRUE(d.DestroyWindow());
             // The second call finds no window and answers FALSE. It must not send the messages
             // again either, as the list expected below has one line from each handler.
             EXPECT_FALSE(d.DestroyWindow());
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    for (const CASE &c : cases) {
        g_destroyed.clear();
        KeepingDialog dlg;
        c.run(dlg);
        EXPECT_FALSE(dlg.IsWindow()) << c.name;
        EXPECT_EQ(g_destroyed, (std::vector<std::string>{"dialog kept", "edit kept"})) << c.name;
    }
}

} // namespace

namespace {

// A template with a sizing border grows with its frame, never below its
// own size, and hears each size as WM_SIZE; one without stays fixed.
class SizingDialog : public CDialog {
public:
    // Sizes in the order in which they arrive, so the last entry is the current one.
    std::vector<CSize> sizes;
    void OnSize(UINT, int cx, int cy) { sizes.push_back(CSize{cx, cy}); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SizingDialog, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

class MovesDialog : public CDialog {
public:
    std::vector<CPoint> moves;
    void OnMouseMove(UINT, CPoint point) { moves.push_back(point); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MovesDialog, CDialog)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

// A dialog that tracks the mouse hears it move over its own area.
TEST(AfxDialogMouse, ATrackingDialogHearsMovesBetweenItsControls)
{
    const DLG_TEMPLATE plain = {9005, "Moves", WS_POPUP | WS_CAPTION, 0, 0, 120, 51, "MS Shell Dlg", 8,
                                kValueItems, std::size(kValueItems)};
    MovesDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&plain, nullptr));
    QWidget *widget = dlg.Peer()->widget;
    widget->show();
    AfxSetMouseTracking(&dlg, TRUE);
    // Sent straight to the dialog's widget with no button down, so the real pointer plays no part.
    // Pixel (7, 9) lies left of and above the label, which starts at 7 x 9 dialog units, about
    // (11, 15) in pixels.
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 9), widget->mapToGlobal(QPointF(7, 9)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    ASSERT_EQ(dlg.moves.size(), 1u);
    EXPECT_EQ(dlg.moves[0], (CPoint{7, 9}));
    dlg.DestroyWindow();
}

TEST(AfxDialogSizing, ASizingBorderLetsTheDialogGrowButNotShrink)
{
    struct CASE {
        const char *name;
        uint32_t style;
        bool grows;
    } cases[] = {{"sizing border", WS_THICKFRAME, true}, {"fixed", 0, false}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const DLG_TEMPLATE sized = {9002, "Sized", WS_POPUP | WS_CAPTION | c.style, 0, 0, 120, 51, "MS Shell Dlg", 8,
                                    kValueItems, std::size(kValueItems)};
        SizingDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(&sized, nullptr));
        QWidget *widget = dlg.Peer()->widget;
        widget->show();
        QApplication::processEvents();
        // The template's own size in pixels, 180 x 83 with base units 6 x 13. The first resize
        // asks for 220 x 113, which only the sizing border grants; the second asks for 160 x 63,
        // which both dialogs refuse.
        const CRect start = CDialog::DialogUnitsToPixels(0, 0, 120, 51);
        widget->resize(start.Width() + 40, start.Height() + 30);
        QApplication::processEvents();
        CRect client;
        dlg.GetClientRect(&client);
        EXPECT_EQ(client.Width(), c.grows ? start.Width() + 40 : start.Width());
        EXPECT_EQ(client.Height(), c.grows ? start.Height() + 30 : start.Height());
        if (c.grows) {
            // Guards the call to back() below, which is undefined on an empty vector.
            ASSERT_FALSE(dlg.sizes.empty());
            EXPECT_EQ(dlg.sizes.back().cx, start.Width() + 40);
        }
        widget->resize(start.Width() - 20, start.Height() - 20);
        QApplication::processEvents();
        dlg.GetClientRect(&client);
        EXPECT_GE(client.Width(), start.Width());
        EXPECT_GE(client.Height(), start.Height());
        dlg.DestroyWindow();
    }
}

// A dialog that lays itself out shorter than its template lowers the
// least size it may be dragged to, and no further.
TEST(AfxDialogSizing, ALowerMinimumLetsTheDialogShrinkThatFar)
{
    const DLG_TEMPLATE sized = {9003, "Sized", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0, 120, 51, "MS Shell Dlg",
                                8, kValueItems, std::size(kValueItems)};
    SizingDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&sized, nullptr));
    QWidget *widget = dlg.Peer()->widget;
    widget->show();
    QApplication::processEvents();
    const CRect start = CDialog::DialogUnitsToPixels(0, 0, 120, 51);
    // The limit has to be lowered before the size is set, or the template's height would still
    // hold the dialog. With a start height of 83 the new least height is 53; the later resize to
    // 33 stops there.
    dlg.SetMinTrackSize(start.Width(), start.Height() - 30);
    dlg.SetWindowSize(start.Width(), start.Height() - 30);
    QApplication::processEvents();
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(client.Height(), start.Height() - 30);
    widget->resize(start.Width(), start.Height() - 50);
    QApplication::processEvents();
    dlg.GetClientRect(&client);
    EXPECT_EQ(client.Height(), start.Height() - 30);
    dlg.DestroyWindow();
}

// Least and largest width the same: a drag cannot change the width; the
// height stays free between its limits.
TEST(AfxDialogSizing, EqualLimitsHoldASide)
{
    const DLG_TEMPLATE sized = {9004, "Held", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0, 120, 51, "MS Shell Dlg",
                                8, kValueItems, std::size(kValueItems)};
    SizingDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&sized, nullptr));
    QWidget *widget = dlg.Peer()->widget;
    widget->show();
    QApplication::processEvents();
    // The limits are built from the size the dialog really has, so its width is already the one
    // that is held.
    const int width = widget->width(), height = widget->height();
    dlg.SetMinTrackSize(width, 40);
    dlg.SetMaxTrackSize(width, height + 100);
    // From 180 x 83 this asks for 240 x 383 and gets 180 x 183. The second resize asks for 120 x
    // 10 and gets 180 x 40, so each limit is met from outside.
    widget->resize(width + 60, height + 300);
    QApplication::processEvents();
    EXPECT_EQ(widget->width(), width);
    EXPECT_EQ(widget->height(), height + 100);
    widget->resize(width - 60, 10);
    QApplication::processEvents();
    EXPECT_EQ(widget->width(), width);
    EXPECT_EQ(widget->height(), 40);
    dlg.DestroyWindow();
}

} // namespace
