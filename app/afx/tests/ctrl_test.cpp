/*
 * Tests the afx dialog and control classes against the Qt widgets that stand behind them. Dialogs
 * are built from in-memory templates, or controls are created by hand in a plain window, and QTest
 * or direct Qt events then drive the widgets as a user would. Message map handlers in small
 * recording classes turn what arrives into log lines or vectors, and the tests compare those,
 * together with window text, geometry and painted pixels, with expected values. The fixture tests
 * depend on makePanel, which fills the controls and then empties the log, so only what a test does
 * afterwards is seen.
 */
#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// IDC_CHECK to IDC_S2 must stay consecutive: the panel's map catches their clicks as one range,
// and the radio calls name a group by its first and last id. The numbers also appear as text in
// expected logs, such as "clicked 1204" for IDC_R2, so renumbering means changing those too.
enum : unsigned {
    IDD_PANEL = 9100, IDC_PUSH = 1201, IDC_CHECK = 1202, IDC_R1 = 1203, IDC_R2 = 1204, IDC_R3 = 1205,
    IDC_S1 = 1206, IDC_S2 = 1207, IDC_EDIT = 1208, IDC_COMBO = 1209, IDC_LIST = 1210, IDC_TAB = 1211,
    IDC_SLIDER = 1212, IDC_BUDDY = 1213, IDC_SPIN2 = 1214, IDC_OTHER = 1215, IDC_DRAWN = 1216,
    IDC_PICKER = 1217, IDC_LABEL = 1218, IDC_NUMBER = 1219, IDC_UPPER = 1220,
};

// The order of the rows carries meaning. A radio group runs from one WS_GROUP item to the next, so
// R1 to R3 and S1 to S2 are two groups and the WS_GROUP on IDC_EDIT ends the second. IDC_SPIN2 has
// UDS_AUTOBUDDY and pairs with the control listed just before it, IDC_BUDDY. IDC_PUSH comes first
// and so receives the initial focus.
const DLG_ITEM_TEMPLATE kPanelItems[] = {
    {WC_BUTTON, IDC_PUSH, "Push", WS_TABSTOP | BS_NOTIFY, 4, 4, 40, 14},
    {WC_BUTTON, IDC_CHECK, "Check", WS_TABSTOP | BS_AUTOCHECKBOX, 50, 4, 40, 10},
    {WC_BUTTON, IDC_R1, "R1", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 4, 20, 30, 10},
    {WC_BUTTON, IDC_R2, "R2", BS_AUTORADIOBUTTON, 36, 20, 30, 10},
    {WC_BUTTON, IDC_R3, "R3", BS_AUTORADIOBUTTON, 68, 20, 30, 10},
    {WC_BUTTON, IDC_S1, "S1", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 4, 32, 30, 10},
    {WC_BUTTON, IDC_S2, "S2", BS_AUTORADIOBUTTON, 36, 32, 30, 10},
    {WC_EDIT, IDC_EDIT, "", WS_TABSTOP | WS_GROUP | WS_BORDER, 4, 44, 60, 14},
    {WC_COMBOBOX, IDC_COMBO, "", WS_TABSTOP | CBS_DROPDOWNLIST, 70, 44, 60, 60},
    {WC_LISTBOX, IDC_LIST, "", WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 4, 62, 60, 40},
    {WC_TABCONTROL, IDC_TAB, "", WS_TABSTOP, 70, 62, 100, 14},
    {TRACKBAR_CLASS, IDC_SLIDER, "", WS_TABSTOP, 70, 80, 100, 16},
    {WC_EDIT, IDC_BUDDY, "", WS_TABSTOP | WS_BORDER, 4, 106, 40, 14},
    {UPDOWN_CLASS, IDC_SPIN2, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 44, 106, 10, 14},
    {WC_EDIT, IDC_OTHER, "", WS_TABSTOP | WS_BORDER, 70, 106, 40, 14},
    {WC_BUTTON, IDC_DRAWN, "", BS_OWNERDRAW, 120, 106, 30, 14},
    {WC_COMBOBOX, IDC_PICKER, "", WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 120, 4, 60, 60},
    {WC_STATIC, IDC_LABEL, "Label", SS_NOTIFY, 150, 20, 30, 8},
    {WC_EDIT, IDC_NUMBER, "", WS_TABSTOP | WS_BORDER | ES_NUMBER, 140, 40, 40, 14},
    {WC_EDIT, IDC_UPPER, "", WS_TABSTOP | WS_BORDER | ES_UPPERCASE, 140, 80, 40, 14},
};
// The same template serves PanelDialog, BindDialog and TipPanel, so a change to its items reaches
// the tests of all three. Positions and sizes are in dialog units, not pixels.
const DLG_TEMPLATE kPanelDialog = {IDD_PANEL, "Panel", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 190, 126,
                                   "MS Shell Dlg", 8, kPanelItems, std::size(kPanelItems)};

// An edit that takes digits only: other characters that type are
// swallowed before the edit sees them, and ',' becomes '.'.
class DigitsEdit : public CEdit {
public:
    // Both lists are filled before the key goes on to CEdit, so they show that the message
    // arrived, whatever the edit then does with it. They grow over the whole life of the control;
    // a test clears them before the part it wants to look at.
    std::vector<UINT> keysDown, keysUp;
    // Holds one "kill" for each loss of focus, including those that keepFocus reverses.
    std::vector<std::string> focus;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        keysUp.push_back(nChar);
        CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
    }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        // The comma itself is never passed on. A '.' goes to the edit's default handling in its
        // place, so typing "3,5" leaves "3.5".
        if (nChar == ',') {
            DefWindowProc(WM_CHAR, '.', 0);
            return;
        }
        // Codes below 0x20 are control characters such as backspace and have to pass, or the edit
        // could not be corrected by key. Above that only digits and '.' go through: "4x2" becomes
        // "42".
        if (nChar >= 0x20 && (nChar < '0' || nChar > '9') && nChar != '.')
            return;
        CEdit::OnChar(nChar, nRepCnt, nFlags);
    }
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        keysDown.push_back(nChar);
        CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    }
    // Set: leaving takes the focus straight back, as an edit does that
    // must correct its value first.
    bool keepFocus = false;
    // The loss is recorded first, so it shows up even when the focus is taken back. With keepFocus
    // set the base handler is skipped, because the edit is to remain the focused control. A test
    // has to clear the flag before the focus can move elsewhere.
    void OnKillFocus(CWnd *pNewWnd)
    {
        focus.push_back("kill");
        if (keepFocus) {
            SetFocus();
            return;
        }
        CEdit::OnKillFocus(pNewWnd);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DigitsEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

// An owner-drawn combo that draws every item in one colour and is 20
// pixels high an item.
class SwatchCombo : public CComboBox {
public:
    // Counts the requests for a height. A fixed-height owner-drawn combo asks once for all its
    // items, and the test relies on seeing exactly 1 after two items were added.
    int measured = 0;
    std::vector<UINT> drawn;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        ++measured;
        mis->itemHeight = 20;
    }
    // The item's data is its colour, so a test has to call SetItemData before the item is painted.
    // The ids are kept in painting order, which makes the last entry the item painted most
    // recently.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        drawn.push_back(dis->itemID);
        dis->hDC->FillSolidRect(dis->rcItem, COLORREF(dis->itemData));
    }
};

// Records every notification it gets as a line.
class PanelDialog : public CDialog {
public:
    // The order of the lines is part of what the tests check, so a handler that logs more or less
    // than one line per message changes the expected results.
    std::vector<std::string> log;
    // Both members are bound to controls of the template by DoDataExchange. From then on messages
    // for these controls run through the classes above, and GetDlgItem returns these very objects.
    DigitsEdit m_digits;
    SwatchCombo m_picker;
    // Copied into the result of TCN_SELCHANGING, where a nonzero value vetoes the change.
    bool refuseTabChange = false;
    // Highest position a spin step may reach. The default lies far above the range 0 to 10 that
    // makePanel sets, so nothing is refused until a test lowers it.
    int spinLimit = 1000;

    void add(const std::string &line) { log.push_back(line); }
    void OnPush() { add("push"); }
    // Serves the whole range IDC_CHECK to IDC_S2, so the id has to go into the line to tell the
    // buttons apart.
    void OnClicked(UINT id) { add("clicked " + std::to_string(id)); }
    void OnEditChange() { add("edit change"); }
    void OnEditFull() { add("edit full"); }
    void OnLabel() { add("label"); }
    void OnPushFocus() { add("push setfocus"); }
    void OnEditSetFocus() { add("edit setfocus"); }
    void OnEditKillFocus() { add("edit killfocus"); }
    // Reads the selection back from the control, which shows that the new index is already in
    // place when the notification arrives.
    void OnComboChange() { add("combo " + std::to_string(static_cast<CComboBox *>(GetDlgItem(IDC_COMBO))->GetCurSel())); }
    void OnListChange() { add("list " + std::to_string(static_cast<CListBox *>(GetDlgItem(IDC_LIST))->GetCurSel())); }
    void OnTabChanging(NMHDR *, LRESULT *result)
    {
        add("tab changing");
        *result = refuseTabChange;
    }
    // Comes only after OnTabChanging has let the change pass, so the index read here is the new
    // one. A refused change leaves "tab changing" without a "tab" line after it.
    void OnTabChange(NMHDR *header, LRESULT *)
    {
        add("tab " + std::to_string(static_cast<CTabCtrl *>(header->hwndFrom)->GetCurSel()));
    }
    // iPos is the position before the step and iDelta the step asked for; a nonzero result refuses
    // it. From 4 with a step of 1 the sum is 5: with spinLimit 1000 the result is 0 and the step
    // happens, with spinLimit 4 it is 1 and the position stays.
    void OnDeltaPos(NMHDR *header, LRESULT *result)
    {
        auto *nm = reinterpret_cast<NMUPDOWN *>(header);
        add("delta " + std::to_string(nm->iPos) + " " + std::to_string(nm->iDelta));
        *result = nm->iPos + nm->iDelta > spinLimit;
    }
    // A slider reports through WM_HSCROLL too, so the pointer typed as a scroll bar is really the
    // slider, the one horizontal sender on this panel. The position is asked of the control
    // instead of taken from the message. One right-arrow key from 3 gives two lines, the step and
    // its end, both already showing 4.
    void OnHScroll(UINT code, UINT pos, CScrollBar *bar)
    {
        auto *slider = reinterpret_cast<CSliderCtrl *>(bar);
        add("hscroll " + std::to_string(code) + " " + std::to_string(slider->GetPos()));
        (void)pos;
    }
    void OnVScroll(UINT code, UINT pos, CScrollBar *)
    {
        // Other scroll codes are left out, so that an accepted spin step shows as one line with
        // the new position.
        if (code == SB_THUMBPOSITION)
            add("vscroll " + std::to_string(int(pos)));
    }
    // IDC_DRAWN is painted here, in the parent. Other ids must go to the base class, which hands
    // the message back to the control; without that call SwatchCombo::DrawItem would never run.
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis)
    {
        if (id == int(IDC_DRAWN)) {
            dis->hDC->FillSolidRect(dis->rcItem, RGB(0, 0, 255));
            add("draw button");
        } else {
            CDialog::OnDrawItem(id, dis);  // the combo draws its own items
        }
    }
    // Runs while the dialog is being created: makePanel calls no UpdateData, and yet its controls
    // are already bound when it returns.
    void DoDataExchange(CDataExchange *pDX) override
    {
        DDX_Control(pDX, IDC_BUDDY, m_digits);
        DDX_Control(pDX, IDC_PICKER, m_picker);
    }
    // Gives the Qt widget behind a control, for QTest to send events to. The id must belong to a
    // control of the template, since the result of GetDlgItem is used unchecked.
    QWidget *item(unsigned id) const { return GetDlgItem(int(id))->Peer()->widget; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PanelDialog, CDialog)
    ON_BN_CLICKED(IDC_PUSH, OnPush)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_CHECK, IDC_S2, OnClicked)
    ON_EN_CHANGE(IDC_EDIT, OnEditChange)
    ON_EN_MAXTEXT(IDC_EDIT, OnEditFull)
    ON_STN_CLICKED(IDC_LABEL, OnLabel)
    ON_CONTROL(BN_SETFOCUS, IDC_PUSH, OnPushFocus)
    ON_EN_SETFOCUS(IDC_BUDDY, OnEditSetFocus)
    ON_EN_KILLFOCUS(IDC_BUDDY, OnEditKillFocus)
    ON_CBN_SELCHANGE(IDC_COMBO, OnComboChange)
    ON_LBN_SELCHANGE(IDC_LIST, OnListChange)
    ON_NOTIFY(TCN_SELCHANGING, IDC_TAB, OnTabChanging)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTabChange)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN2, OnDeltaPos)
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

// A fresh panel with its lists filled and some state set.
std::unique_ptr<PanelDialog> makePanel()
{
    // The panel is handed over to the caller, or null if the dialog could not be created. Callers
    // that go on to use it need the non-null case.
    auto dlg = std::make_unique<PanelDialog>();
    if (!dlg->CreateIndirect(&kPanelDialog, nullptr))
        return nullptr;
    auto *combo = static_cast<CComboBox *>(dlg->GetDlgItem(IDC_COMBO));
    for (const char *text : {"zero", "one", "two"})
        combo->AddString(text);
    // Selecting the first item gives the key test a known start: one Down then reports "combo 1".
    combo->SetCurSel(0);
    auto *list = static_cast<CListBox *>(dlg->GetDlgItem(IDC_LIST));
    for (const char *text : {"a", "b", "c"})
        list->AddString(text);
    auto *tabs = static_cast<CTabCtrl *>(dlg->GetDlgItem(IDC_TAB));
    tabs->InsertItem(0, "First");
    tabs->InsertItem(1, "Second");
    auto *slider = static_cast<CSliderCtrl *>(dlg->GetDlgItem(IDC_SLIDER));
    // The range is set before the position so that 3 lies inside it. The slider test counts on
    // this start and expects 4 after one step.
    slider->SetRange(0, 10);
    slider->SetPos(3);
    // Checks S1 and leaves R1 to R3 unchecked, which is the "00010" the radio button test starts
    // from.
    dlg->CheckRadioButton(IDC_S1, IDC_S2, IDC_S1);
    static_cast<CSpinButtonCtrl *>(dlg->GetDlgItem(IDC_SPIN2))->SetRange(0, 10);
    // With UDS_SETBUDDYINT the position is also written into the buddy, so IDC_BUDDY reads "4"
    // from here on. The refused spin step relies on that text.
    static_cast<CSpinButtonCtrl *>(dlg->GetDlgItem(IDC_SPIN2))->SetPos(4);
    // Must come last. Filling the controls can itself send notifications, and these would
    // otherwise stand in front of the lines a test expects.
    dlg->log.clear();
    return dlg;
}

// Gives each test a new panel and an empty script record, so nothing logged or asked in one test
// is seen in the next.
class AfxControlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxScriptEnable(true);
        AfxScriptReset();
        panel = makePanel();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use panel
        // without checking it.
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        panel.reset();
        // Qt deletes a widget given to deleteLater only once its DeferredDelete event is
        // delivered, and no event loop runs between tests. Sending these events here lets such
        // widgets go before the next test begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<PanelDialog> panel;
};

// Each case performs one user or program action on its own panel and names the complete log it
// must leave. An empty log is a result as well: setting a combo's selection from the program must
// notify nobody.
TEST_F(AfxControlFixture, ControlsNotifyTheirParentThroughItsMap)
{
    struct CASE {
        const char *name;
        std::function<void(PanelDialog &)> act;
        std::vector<std::string> log;
    } cases[] = {
        {"a static that notifies is clicked",
         [](PanelDialog &d) { QTest::mouseClick(d.item(IDC_LABEL), Qt::LeftButton); }, {"label"}},
        {"a number edit takes digits only",
         [](PanelDialog &d) {
             // The minus sign and the dot are refused along with the letter, since ES_NUMBER lets
             // only digits in: "a1-2." leaves "12".
             QTest::keyClicks(d.item(IDC_NUMBER), "a1-2.");
             d.add(d.GetDlgItemText(IDC_NUMBER));
         },
         {"12"}},
        {"an upper-case edit types capitals",
         [](PanelDialog &d) {
             QTest::keyClicks(d.item(IDC_UPPER), "abC1");
             d.add(d.GetDlgItemText(IDC_UPPER));
         },
         {"ABC1"}},
        {"a push button is clicked", [](PanelDialog &d) { QTest::mouseClick(d.item(IDC_PUSH), Qt::LeftButton); },
         {"push"}},
        {"a check box toggles and tells", [](PanelDialog &d) { QTest::mouseClick(d.item(IDC_CHECK), Qt::LeftButton); },
         {"clicked 1202"}},
        {"typing changes an edit", [](PanelDialog &d) { QTest::keyClicks(d.item(IDC_EDIT), "ab"); },
         {"edit change", "edit change"}},
        {"the program's text changes an edit too",
         [](PanelDialog &d) { d.SetDlgItemText(IDC_EDIT, "x"); }, {"edit change"}},
        {"a drop list steps by key", [](PanelDialog &d) { QTest::keyClick(d.item(IDC_COMBO), Qt::Key_Down); },
         {"combo 1"}},
        {"the program's selection tells nothing",
         [](PanelDialog &d) { static_cast<CComboBox *>(d.GetDlgItem(IDC_COMBO))->SetCurSel(2); }, {}},
        {"a list box selects by key",
         [](PanelDialog &d) {
             // Row 0 is made current directly through the Qt widget, which may notify the parent,
             // so the log is cleared before the key that counts. Down then moves from row 0 to row
             // 1.
             static_cast<QListWidget *>(d.item(IDC_LIST))->setCurrentRow(0);
             d.log.clear();
             QTest::keyClick(d.item(IDC_LIST), Qt::Key_Down);
         },
         {"list 1"}},
        {"a tab asks before it changes",
         [](PanelDialog &d) {
             auto *tabs = static_cast<QTabBar *>(d.item(IDC_TAB));
             // The tab's own rectangle supplies the point to click, so the test does not depend on
             // how wide the style draws the tabs.
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
         },
         {"tab changing", "tab 1"}},
        {"a tab asks before a key changes it",
         [](PanelDialog &d) { QTest::keyClick(d.item(IDC_TAB), Qt::Key_Right); }, {"tab changing", "tab 1"}},
        {"a refused key keeps the tab",
         [](PanelDialog &d) {
             d.refuseTabChange = true;
             QTest::keyClick(d.item(IDC_TAB), Qt::Key_Right);
             // The selection is read after the key so that the log proves both halves: the
             // question was asked, and tab 0 stayed.
             d.add("still " + std::to_string(static_cast<CTabCtrl *>(d.GetDlgItem(IDC_TAB))->GetCurSel()));
         },
         {"tab changing", "still 0"}},
        {"a full edit refuses the character and tells",
         [](PanelDialog &d) {
             // With room for one character, "a" goes in and reports a change, while "b" is turned
             // away and reports only that the edit is full.
             static_cast<CEdit *>(d.GetDlgItem(IDC_EDIT))->LimitText(1);
             QTest::keyClicks(d.item(IDC_EDIT), "ab");
         },
         {"edit change", "edit full"}},
        {"a refused tab change keeps the tab",
         [](PanelDialog &d) {
             d.refuseTabChange = true;
             auto *tabs = static_cast<QTabBar *>(d.item(IDC_TAB));
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
             d.add("still " + std::to_string(static_cast<CTabCtrl *>(d.GetDlgItem(IDC_TAB))->GetCurSel()));
         },
         {"tab changing", "still 0"}},
        {"a slider reports its step and its end",
         [](PanelDialog &d) { QTest::keyClick(d.item(IDC_SLIDER), Qt::Key_Right); },
         {"hscroll 1 4", "hscroll 8 4"}},
        {"the up arrow of a spin asks, then sets its buddy",
         [](PanelDialog &d) {
             QWidget *spin = d.item(IDC_SPIN2);
             // Two pixels below the top edge lies in the upper arrow. The expected log fixes the
             // order: the question with the old position 4, the scroll message with 5, and by then
             // the buddy reads "5".
             QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
             d.add("buddy " + d.GetDlgItemText(IDC_BUDDY));
         },
         {"delta 4 1", "vscroll 5", "buddy 5"}},
        {"a refused spin step changes nothing",
         [](PanelDialog &d) {
             // The step from 4 would reach 5, which is over this limit, so OnDeltaPos refuses it.
             // No "vscroll" line follows and the buddy keeps "4".
             d.spinLimit = 4;
             QWidget *spin = d.item(IDC_SPIN2);
             QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
             d.add("buddy " + d.GetDlgItemText(IDC_BUDDY));
         },
         {"delta 4 1", "buddy 4"}},
        {"the down arrow of a spin stops at the bottom",
         [](PanelDialog &d) {
             // The spin takes its start from the buddy's text, not from the 4 set earlier, which
             // is why "delta 0 -1" is expected. The step below the range is still offered to the
             // parent, and the position is then held at 0.
             d.SetDlgItemText(IDC_BUDDY, "0");
             QWidget *spin = d.item(IDC_SPIN2);
             QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, spin->height() - 2));
         },
         {"delta 0 -1", "vscroll 0"}},
    };
    for (const CASE &c : cases) {
        // A panel of its own for each case keeps flags such as refuseTabChange, text limits and
        // selections from leaking into the following cases.
        std::unique_ptr<PanelDialog> fresh = makePanel();
        c.act(*fresh);
        EXPECT_EQ(fresh->log, c.log) << c.name;
    }
}

// A press on a push button gives it the focus first; when the window
// that loses the focus takes it straight back, the press is lost with it
// and the button does not click.  Once the focus may go, it clicks.
TEST_F(AfxControlFixture, APushButtonThatLosesTheFocusAtOnceDoesNotClick)
{
    // The keyboard focus only moves between widgets of an active window, so nothing below would
    // hold before the panel is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->Peer()->widget));
    panel->m_digits.keepFocus = true;
    panel->m_digits.SetFocus();
    panel->log.clear();
    QTest::mouseClick(panel->item(IDC_PUSH), Qt::LeftButton);
    // Counts lines equal to "push". A "push setfocus" line may well be there, since the button can
    // get the focus for a moment, and it does not match.
    EXPECT_EQ(std::count(panel->log.begin(), panel->log.end(), "push"), 0);
    EXPECT_EQ(CWnd::GetFocus(), &panel->m_digits);

    // With the flag cleared, the same click has to work. The log was not emptied in between, so a
    // total of 1 also shows that the first press was not delivered late.
    panel->m_digits.keepFocus = false;
    QTest::mouseClick(panel->item(IDC_PUSH), Qt::LeftButton);
    EXPECT_EQ(std::count(panel->log.begin(), panel->log.end(), "push"), 1);
}

// A drop-down combo box is given the extent of its open list; closed, it
// shows only its field, so the controls under it in a template stay
// uncovered, however it is placed or moved afterwards.
// A spin aligned right sits at its buddy's right edge, the buddy narrowed by
// the spin's width once: naming the same buddy again (as dialogs do after
// the template paired them) changes nothing; another buddy takes the spin.
TEST_F(AfxControlFixture, ASpinTakesItsWidthFromItsBuddyOnce)
{
    auto *spin = static_cast<CSpinButtonCtrl *>(panel->GetDlgItem(IDC_SPIN2));
    QWidget *spinWidget = panel->item(IDC_SPIN2), *buddy = panel->item(IDC_BUDDY), *other = panel->item(IDC_OTHER);
    const QRect paired = buddy->geometry(), spinAt = spinWidget->geometry(), otherAt = other->geometry();
    // QRect::right() is the last column inside the rectangle, so the column next to it is right()
    // + 1. The template pairing has already narrowed the buddy by this point.
    EXPECT_EQ(spinAt.left(), paired.right() + 1);
    // Repeated on purpose: if each call took the spin's width off again, the buddy would shrink
    // twice and the comparison with the paired geometry would fail.
    spin->SetBuddy(panel->GetDlgItem(IDC_BUDDY));
    spin->SetBuddy(panel->GetDlgItem(IDC_BUDDY));
    EXPECT_EQ(buddy->geometry(), paired);
    EXPECT_EQ(spinWidget->geometry(), spinAt);
    // The new buddy gives up the spin's width from its own right side, and the spin moves there.
    // The widths are compared with values saved before the first SetBuddy call.
    spin->SetBuddy(panel->GetDlgItem(IDC_OTHER));
    EXPECT_EQ(other->width(), otherAt.width() - spinAt.width());
    EXPECT_EQ(spinWidget->geometry().left(), other->geometry().right() + 1);
    EXPECT_EQ(spin->GetBuddy(), panel->GetDlgItem(IDC_OTHER));
}

TEST_F(AfxControlFixture, ADropDownComboShowsItsFieldNotTheExtentOfItsList)
{
    auto *combo = panel->GetDlgItem(IDC_COMBO);
    auto *edit = panel->GetDlgItem(IDC_EDIT);
    auto *tabs = panel->GetDlgItem(IDC_TAB);
    const CRect field = AfxGetPlacement(combo);
    const CRect beside = AfxGetPlacement(edit);
    // The template gives the list 60 units; the field is about an edit's height.
    EXPECT_LE(field.Height(), 2 * beside.Height());
    // In template units the combo starts at 44 and is given 60, so its full extent would reach 104
    // and cover the tab control that starts at 62. Only the closed field may count.
    EXPECT_LE(field.bottom, AfxGetPlacement(tabs).top);
    // A height of 300 is again the extent of the list, so the placement keeps the field's height.
    // SetWindowSize below has to apply the same rule as MoveWindow.
    combo->MoveWindow(CRect{field.left, field.top, field.right, field.top + 300});
    EXPECT_EQ(AfxGetPlacement(combo).Height(), field.Height());
    combo->SetWindowSize(field.Width(), 400);
    EXPECT_EQ(AfxGetPlacement(combo).Height(), field.Height());
    // A smaller height than the field's is kept.
    combo->MoveWindow(CRect{field.left, field.top, field.right, field.top + 6});
    EXPECT_EQ(AfxGetPlacement(combo).Height(), 6);
}

// A static shows its text without the mnemonic marks ("&&" is one '&'),
// unless it says SS_NOPREFIX; its window text keeps them either way.
TEST_F(AfxControlFixture, AStaticShowsItsTextWithoutTheMnemonicMarks)
{
    // The text "Salt && Pepper" shows one '&', and a lone '&' at the end disappears. With
    // SS_NOPREFIX the text is shown as it stands.
    const struct {
        const char *text;
        DWORD style;
        const char *shown;
    } cases[] = {
        {"&Amount:", 0, "Amount:"},
        {"Salt && Pepper", 0, "Salt & Pepper"},
        {"Trailing &", 0, "Trailing "},
        {"&Amount:", SS_NOPREFIX, "&Amount:"},
    };
    for (const auto &c : cases) {
        CStatic label;
        // The label is created on the panel with the same id on each pass, so it has to be
        // destroyed at the end of the loop body before the next one takes its place.
        ASSERT_TRUE(label.Create(c.text, WS_CHILD | WS_VISIBLE | c.style, CRect{0, 0, 80, 12}, panel.get(), 1300));
        auto *shown = qobject_cast<QLabel *>(label.Peer()->widget);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text().toStdString(), c.shown) << c.text;
        EXPECT_EQ(label.GetWindowText(), c.text);
        label.SetWindowText("&Scale");
        // The style in the table is either 0 or SS_NOPREFIX, so comparing with 0 is enough to
        // choose the expected text. This checks that a later SetWindowText treats the marks as
        // Create did.
        EXPECT_EQ(shown->text().toStdString(), c.style == 0 ? "Scale" : "&Scale");
        label.DestroyWindow();
    }
}

TEST_F(AfxControlFixture, AutoRadioButtonsClearOnlyTheirOwnGroup)
{
    // One digit per button in the order R1, R2, R3, S1, S2, so that a single comparison shows both
    // groups. "01010" means that R2 and S1 are checked.
    auto checked = [this]() {
        std::string ids;
        for (unsigned id : {IDC_R1, IDC_R2, IDC_R3, IDC_S1, IDC_S2})
            ids += panel->IsDlgButtonChecked(int(id)) ? "1" : "0";
        return ids;
    };
    EXPECT_EQ(checked(), "00010");
    // Checking R2 must leave S1 alone, and moving on to R3 must clear R2. Only the click on S2
    // takes the mark away from S1.
    QTest::mouseClick(panel->item(IDC_R2), Qt::LeftButton);
    EXPECT_EQ(checked(), "01010");
    QTest::mouseClick(panel->item(IDC_R3), Qt::LeftButton);
    EXPECT_EQ(checked(), "00110");
    QTest::mouseClick(panel->item(IDC_S2), Qt::LeftButton);
    EXPECT_EQ(checked(), "00101");
    EXPECT_EQ(panel->log, (std::vector<std::string>{"clicked 1204", "clicked 1205", "clicked 1207"}));
    EXPECT_EQ(panel->GetCheckedRadioButton(IDC_R1, IDC_R3), int(IDC_R3));
}

TEST_F(AfxControlFixture, ASubclassedEditSeesKeysBeforeTheWidgetAndMaySwallowThem)
{
    // Shows that the template's control was bound to the member, without which the handlers of
    // DigitsEdit would not see the keys below.
    EXPECT_EQ(panel->GetDlgItem(IDC_BUDDY), &panel->m_digits);
    struct CASE {
        const char *typed;
        const char *text;
    } cases[] = {
        {"4x2", "42"},
        {"a1b2c3", "123"},
        {"3,5", "3.5"},
    };
    for (const CASE &c : cases) {
        // Empties the edit from the program, so the cases do not build on each other's text. The
        // last case leaves "3.5" for the key test that follows.
        panel->SetDlgItemText(IDC_BUDDY, "");
        QTest::keyClicks(panel->item(IDC_BUDDY), c.typed);
        EXPECT_EQ(panel->GetDlgItemText(IDC_BUDDY), c.text) << c.typed;
    }
    // Keys that do not type reach the map as WM_KEYDOWN and then the edit.
    panel->m_digits.keysDown.clear();
    panel->m_digits.keysUp.clear();
    // Selecting everything makes the test sharper. Home has to drop the selection and put the
    // caret in front of "3.5", so that Delete removes just the "3" and ".5" remains. If Home were
    // lost, Delete would empty the edit.
    panel->m_digits.SetSel(0, -1);
    QTest::keyClick(panel->item(IDC_BUDDY), Qt::Key_Home);
    QTest::keyClick(panel->item(IDC_BUDDY), Qt::Key_Delete);
    EXPECT_EQ(panel->m_digits.keysDown, (std::vector<UINT>{VK_HOME, VK_DELETE}));
    EXPECT_EQ(panel->m_digits.keysUp, (std::vector<UINT>{VK_HOME, VK_DELETE}));
    EXPECT_EQ(panel->GetDlgItemText(IDC_BUDDY), ".5");
}

TEST_F(AfxControlFixture, ALimitRefusesTypingButNotTheProgramsText)
{
    auto *edit = static_cast<CEdit *>(panel->GetDlgItem(IDC_EDIT));
    edit->LimitText(3);
    EXPECT_EQ(edit->GetLimitText(), 3u);
    // Six characters go in although the limit is three: it binds what is typed, not what the
    // program sets.
    edit->SetWindowText("abcdef");
    EXPECT_EQ(edit->GetWindowText(), "abcdef");
    struct CASE {
        const char *start;
        int selStart, selEnd;
        const char *typed;
        const char *text;
    } cases[] = {
        {"ab", 2, 2, "xyz", "abx"},
        {"abc", 1, 2, "q", "aqc"},  // replaces the selection: still three
        {"abc", 3, 3, "q", "abc"},
        {"abcd", 4, 4, "\b", "abc"},  // a backspace is no character to refuse
    };
    for (const CASE &c : cases) {
        // The text is set before the selection, because the positions refer to the new text. In
        // the second case "b" is selected in "abc", so typing "q" keeps the length at 3 and is
        // accepted as "aqc".
        edit->SetWindowText(c.start);
        edit->SetSel(c.selStart, c.selEnd);
        // The string "\b" in the table marks a key to press, not text to type, so it is sent as
        // the Backspace key.
        if (std::string(c.typed) == "\b")
            QTest::keyClick(panel->item(IDC_EDIT), Qt::Key_Backspace);
        else
            QTest::keyClicks(panel->item(IDC_EDIT), c.typed);
        EXPECT_EQ(edit->GetWindowText(), c.text) << c.start << " " << c.typed;
    }
}

TEST_F(AfxControlFixture, FocusMessagesReachTheSubclassedEditAndItsParent)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->Peer()->widget));
    EXPECT_EQ(CWnd::GetFocus(), panel->GetDlgItem(IDC_PUSH));  // the first tab stop
    // Activating the window gave the push button the focus and may have logged that, so the record
    // starts afresh here.
    panel->log.clear();
    panel->GetDlgItem(IDC_BUDDY)->SetFocus();
    // IDC_OTHER has no focus entries in the map. Going there shows only as the buddy's loss, which
    // separates that loss from the button's gain.
    panel->GetDlgItem(IDC_OTHER)->SetFocus();
    panel->GetDlgItem(IDC_PUSH)->SetFocus();
    EXPECT_EQ(panel->m_digits.focus, std::vector<std::string>{"kill"});
    // Painting can add "draw button" lines at any moment, so only lines about the focus are kept
    // for the comparison.
    std::erase_if(panel->log, [](const std::string &line) { return line.find("focus") == std::string::npos; });
    EXPECT_EQ(panel->log, (std::vector<std::string>{"edit setfocus", "edit killfocus", "push setfocus"}));
    EXPECT_EQ(CWnd::GetFocus(), panel->GetDlgItem(IDC_PUSH));
}

TEST_F(AfxControlFixture, OwnerDrawnItemsGoToTheParentOrBackToTheControl)
{
    panel->m_picker.AddString("red");
    panel->m_picker.AddString("green");
    // The colours have to be in the item data before anything is painted, because DrawItem reads
    // them from there.
    panel->m_picker.SetItemData(0, RGB(255, 0, 0));
    panel->m_picker.SetItemData(1, RGB(0, 255, 0));
    panel->m_picker.SetCurSel(1);
    EXPECT_EQ(panel->m_picker.measured, 1);  // asked once, at the first item
    EXPECT_EQ(panel->m_picker.GetItemHeight(0), 20);

    // grab() paints the widget into a pixmap at once, which makes the owner-draw messages arrive
    // now and not in some later event loop. The closed combo paints its selected item, here item
    // 1.
    QImage face = panel->item(IDC_PICKER)->grab().toImage();
    ASSERT_FALSE(panel->m_picker.drawn.empty());
    EXPECT_EQ(panel->m_picker.drawn.back(), 1u);
    // The sample point lies a third of the way across, well to the left of where a combo usually
    // has its arrow.
    EXPECT_EQ(face.pixel(face.width() / 3, face.height() / 2), qRgb(0, 255, 0));

    QImage button = panel->item(IDC_DRAWN)->grab().toImage();
    EXPECT_EQ(button.pixel(button.width() / 2, button.height() / 2), qRgb(0, 0, 255));
    EXPECT_EQ(panel->log.back(), "draw button");
}

// Every kind of member a dialog binds, filled in and read back.
class BindDialog : public CDialog {
public:
    int count = 12;
    double scale = 2.5;
    float gamma = 0.125f;
    std::string name = "Lens";
    int check = 1;
    // An index within the group that starts at IDC_R1, counted from 0, so 2 stands for R3 and not
    // for a control id.
    int radio = 2;
    int comboIndex = 1;
    std::string comboText = "two";
    int slider = 7;
    // One function works in both directions: it fills the controls when the exchange loads and
    // reads them back when it saves. Each check directly follows the transfer of the value it
    // tests, so it judges the current value and a refusal concerns that control.
    void DoDataExchange(CDataExchange *pDX) override
    {
        DDX_Text(pDX, IDC_EDIT, count);
        DDX_Text(pDX, IDC_BUDDY, scale);
        DDV_MinMaxDouble(pDX, scale, 0.5, 4.0);
        DDX_Text(pDX, IDC_OTHER, name);
        DDV_MaxChars(pDX, name, 8);
        DDX_Check(pDX, IDC_CHECK, check);
        DDX_Radio(pDX, IDC_R1, radio);
        DDX_CBIndex(pDX, IDC_COMBO, comboIndex);
        DDX_CBString(pDX, IDC_PICKER, comboText);
        DDX_Slider(pDX, IDC_SLIDER, slider);
        // On loading, this also gives the slider its range; the test finds a maximum of 20 that
        // nothing else in it sets.
        DDV_MinMaxSlider(pDX, slider, 0, 20);
        (void)gamma;
    }
};

TEST(AfxDataExchange, MembersFillTheControlsAndReadBack)
{
    AfxScriptEnable(true);
    AfxScriptReset();
    BindDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kPanelDialog, nullptr));
    auto *combo = static_cast<CComboBox *>(dlg.GetDlgItem(IDC_COMBO));
    auto *picker = static_cast<CComboBox *>(dlg.GetDlgItem(IDC_PICKER));
    for (const char *text : {"zero", "one", "two"}) {
        // The items have to be there before UpdateData(FALSE), which selects by index in one combo
        // and by text in the other. While the dialog is being created both lists are still empty.
        combo->AddString(text);
        picker->AddString(text);
    }
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT), "12");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_BUDDY), "2.5");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_OTHER), "Lens");
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK), 1u);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), int(IDC_R3));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(picker->GetCurSel(), 2);
    EXPECT_EQ(static_cast<CSliderCtrl *>(dlg.GetDlgItem(IDC_SLIDER))->GetRangeMax(), 20);

    // Blanks around a number are accepted: " -3 " is read as -3.
    dlg.SetDlgItemText(IDC_EDIT, " -3 ");
    dlg.SetDlgItemText(IDC_BUDDY, "0.75");
    dlg.SetDlgItemText(IDC_OTHER, "Lenses");
    // The box was loaded as checked, so one click clears it and the member reads back as 0.
    QTest::mouseClick(dlg.GetDlgItem(IDC_CHECK)->Peer()->widget, Qt::LeftButton);
    QTest::mouseClick(dlg.GetDlgItem(IDC_R1)->Peer()->widget, Qt::LeftButton);
    combo->SetCurSel(2);
    picker->SetCurSel(0);
    static_cast<CSliderCtrl *>(dlg.GetDlgItem(IDC_SLIDER))->SetPos(15);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.count, -3);
    EXPECT_EQ(dlg.scale, 0.75);
    EXPECT_EQ(dlg.name, "Lenses");
    EXPECT_EQ(dlg.check, 0);
    EXPECT_EQ(dlg.radio, 0);
    EXPECT_EQ(dlg.comboIndex, 2);
    EXPECT_EQ(dlg.comboText, "zero");
    EXPECT_EQ(dlg.slider, 15);
    EXPECT_TRUE(AfxScriptAsked().empty());

    // Each check refuses with its own message.
    struct CASE {
        unsigned id;
        const char *text;
        const char *message;
    } refusals[] = {
        {IDC_BUDDY, "9", "Please enter a number between 0.5 and 4."},
        {IDC_BUDDY, "1e", "Please enter a number."},
        {IDC_OTHER, "Wide angle", "Please enter no more than 8 characters."},
    };
    for (const CASE &c : refusals) {
        AfxScriptReset();
        // Both fields are first given acceptable values, and then one is spoiled. That way exactly
        // one check fails and one message is expected: 9 lies above 4, "1e" is not a complete
        // number, and "Wide angle" has 10 characters where 8 are allowed.
        dlg.SetDlgItemText(IDC_BUDDY, "1");
        dlg.SetDlgItemText(IDC_OTHER, "ok");
        dlg.SetDlgItemText(int(c.id), c.text);
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << c.text;
        ASSERT_EQ(AfxScriptAsked().size(), 1u) << c.text;
        // Looks for the message inside the recorded entry and does not compare for equality, so
        // the entry may hold more than the message.
        EXPECT_NE(AfxScriptAsked()[0].find(c.message), std::string::npos) << AfxScriptAsked()[0];
    }
    dlg.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

namespace {

// Records the clicks of buttons made by hand in a plain window.
class ButtonHost : public CWnd {
public:
    std::vector<UINT> clicks;
    // Only ids 100 to 199 reach this handler, so controls that should be recorded need an id in
    // that range.
    void OnClicked(UINT id) { clicks.push_back(id); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ButtonHost, CWnd)
    ON_CONTROL_RANGE(BN_CLICKED, 100, 199, OnClicked)
END_MESSAGE_MAP()

// A group box drawn over controls (a template lists it after them, so it
// lies on top) takes no clicks: they reach the controls under it, as on
// the window system.
TEST(AfxControls, AGroupBoxOverAButtonLeavesItsClicksToTheButton)
{
    ButtonHost host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 200, 100}, 0));
    CButton push, group;
    ASSERT_TRUE(push.Create("Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect{10, 10, 60, 30}, &host, 101));
    // Created after the button, so it is stacked above it in the same parent. In the other order
    // the button would be on top and the test would prove nothing.
    ASSERT_TRUE(group.Create("", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect{0, 0, 150, 80}, &host, 0xFFFF));
    // The point is the middle of the button, which spans 10 to 60 across and 10 to 30 down.
    // childAt answers as a mouse click would be routed, so finding the button, or a widget inside
    // it, shows that the box lets the mouse through.
    QWidget *under = host.Peer()->widget->childAt(QPoint(35, 20));
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under == push.Peer()->widget.data() || push.Peer()->widget->isAncestorOf(under));
    QTest::mouseClick(under, Qt::LeftButton);
    EXPECT_EQ(host.clicks, (std::vector<UINT>{101}));
}

TEST(AfxControls, ControlsMadeByHandSitInTheirParentAndNotifyIt)
{
    ButtonHost host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 200, 100}, 0));
    CButton push, check;
    ASSERT_TRUE(push.Create("Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect{10, 10, 60, 30}, &host, 101));
    ASSERT_TRUE(check.Create("On", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect{70, 10, 130, 30}, &host, 102));
    CStatic label;
    // No id is given here, and the label is later found under 0xFFFF, the default id of a static.
    ASSERT_TRUE(label.Create("Label", WS_CHILD | WS_VISIBLE, CRect{10, 40, 100, 60}, &host));
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect{10, 70, 190, 90}, &host, 103));

    EXPECT_EQ(host.GetDlgItem(101), &push);
    EXPECT_EQ(push.Peer()->widget->parentWidget(), host.Peer()->widget.data());
    // A CRect names its right and bottom edges while a QRect takes a width and a height, so 10 to
    // 60 and 10 to 30 become 50 by 20.
    EXPECT_EQ(push.Peer()->widget->geometry(), QRect(10, 10, 50, 20));
    QTest::mouseClick(push.Peer()->widget, Qt::LeftButton);
    QTest::mouseClick(check.Peer()->widget, Qt::LeftButton);
    EXPECT_EQ(host.clicks, (std::vector<UINT>{101, 102}));
    EXPECT_EQ(check.GetCheck(), 1);
    EXPECT_EQ(label.GetWindowText(), "Label");
    label.SetWindowText("Changed");
    EXPECT_EQ(host.GetDlgItemText(0xFFFF), "Changed");

    // A progress bar steps and starts again past its end.
    progress.SetRange(0, 25);
    progress.SetStep(10);
    std::vector<int> positions;
    for (int i = 0; i < 4; ++i) {
        // The third step shows the wrap: 20 + 10 = 30 passes the end at 25, and the excess of 5
        // becomes the new position. The fourth step goes on from there to 15.
        progress.StepIt();
        positions.push_back(progress.GetPos());
    }
    EXPECT_EQ(positions, (std::vector<int>{10, 20, 5, 15}));
    // SetPos returns the previous position, 15. Unlike StepIt it does not wrap: 40 is held at the
    // end of the range, 25.
    EXPECT_EQ(progress.SetPos(40), 15);
    EXPECT_EQ(progress.GetPos(), 25);
}

// A control may post its notification and go before the parent takes it:
// the parent still hears it by the control's id, and the control that went
// is never asked to take it back.
TEST(AfxControls, ANotificationPostedByAControlThatWentReachesTheParentByItsId)
{
    ButtonHost host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 200, 100}, 0));
    auto push = std::make_unique<CButton>();
    ASSERT_TRUE(push->Create("Go", WS_CHILD | WS_VISIBLE, CRect{10, 10, 60, 30}, &host, 101));
    // The message is only queued here. The button is destroyed on the next line, before
    // processEvents delivers it, so the parent has to find its handler from the id 101 and the
    // code in WPARAM and must not follow the pointer in LPARAM.
    host.PostMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(push.get()));
    push.reset();
    QApplication::processEvents();
    EXPECT_EQ(host.clicks, (std::vector<UINT>{101}));
}

enum : unsigned { IDD_PAGE = 9300, IDC_PAGE_EDIT = 1501, IDD_PAGES = 9301 };
const DLG_ITEM_TEMPLATE kPagesItems[] = {
    {WC_BUTTON, IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 80, 40, 14},
};
const DLG_TEMPLATE kValueDialogForPages = {IDD_PAGES, "Pages", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 150, 100,
                                           "MS Shell Dlg", 8, kPagesItems, std::size(kPagesItems)};
const DLG_ITEM_TEMPLATE kPageItems[] = {
    {WC_EDIT, IDC_PAGE_EDIT, "", WS_TABSTOP | WS_BORDER, 4, 4, 60, 14},
};
// WS_CHILD without WS_POPUP makes this a page inside its parent, and its position 8, 16 counts
// from the parent's client area.
const DLG_TEMPLATE kPageDialog = {IDD_PAGE, "", WS_CHILD | WS_VISIBLE, 8, 16, 80, 30, "MS Shell Dlg", 8,
                                  kPageItems, std::size(kPageItems)};

TEST(AfxControls, AChildTemplateMakesAChildWhoseKeysGoToTheWindowAboveIt)
{
    AfxScriptEnable(true);
    AfxScriptReset();
    // The outer dialog's OK ends nothing here: it counts.
    class Outer : public CDialog {
    public:
        int oks = 0;
        // Does not call the base class, so the dialog stays open and the number of OK commands can
        // be read afterwards.
        void OnOK() override { ++oks; }
    } outer;
    ASSERT_TRUE(outer.CreateIndirect(&kValueDialogForPages, nullptr));
    CDialog page;
    ASSERT_TRUE(page.CreateIndirect(&kPageDialog, &outer));
    QWidget *pageWidget = page.Peer()->widget;
    EXPECT_FALSE(pageWidget->isWindow());
    EXPECT_EQ(pageWidget->parentWidget(), outer.Peer()->widget.data());
    // Template units turned into pixels: the numbers show a factor of 1.5 across and 1.625 down.
    // So 8 and 80 become 12 and 120, 16 becomes 26, and 30 gives 48.75, rounded to 49.
    EXPECT_EQ(pageWidget->geometry(), QRect(12, 26, 120, 49));
    // The page has no OK button of its own. Return typed in its edit must reach the outer dialog's
    // OnOK once, and must not close the page.
    QTest::keyClick(page.GetDlgItem(IDC_PAGE_EDIT)->Peer()->widget, Qt::Key_Return);
    EXPECT_EQ(outer.oks, 1);
    EXPECT_TRUE(page.IsWindowVisible());
}

} // namespace

namespace {

TEST(AfxControls, BitmapFacesAndEditableCombosShowWhatTheyAreGiven)
{
    AfxScriptEnable(true);
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 200, 120}, 0));
    CButton face;
    ASSERT_TRUE(face.Create("", WS_CHILD | WS_VISIBLE | BS_BITMAP, CRect{0, 0, 40, 40}, &host, 1));
    CStatic picture;
    ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect{50, 0, 90, 40}, &host, 2));
    CDIBSection red(16, 16);
    {
        // The drawing context lives only in this block, so it is finished with the bitmap before
        // the controls are given it.
        CDC dc(red);
        dc.FillSolidRect(CRect{0, 0, 16, 16}, RGB(255, 0, 0));
    }
    face.SetBitmap(&red);
    picture.SetBitmap(&red);
    for (CWnd *w : {static_cast<CWnd *>(&face), static_cast<CWnd *>(&picture)}) {
        QImage shown = w->Peer()->widget->grab().toImage();
        int reds = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                reds += shown.pixel(x, y) == qRgb(255, 0, 0);
        // The bitmap has 256 red pixels, and 196 are enough, which leaves room for a border one
        // pixel wide that covers part of the picture.
        EXPECT_GE(reds, 14 * 14) << w->GetDlgCtrlID();
    }

    // A drop-down's text is its own: typed text that is no item is kept,
    // loading selects the first item the text starts.
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT, CRect{0, 50, 120, 70}, &host, 3));
    // CBS_SORT puts these in the order Blur, Glow, Sepia, and the indexes below count in that
    // order. Both searches ignore case; the exact one needs the whole text, the other only its
    // beginning.
    for (const char *text : {"Sepia", "Blur", "Glow"})
        combo.AddString(text);
    std::string item;
    combo.GetLBText(0, item);
    EXPECT_EQ(item, "Blur");  // sorted
    EXPECT_EQ(combo.FindStringExact(-1, "glow"), 1);
    EXPECT_EQ(combo.FindString(0, "s"), 2);
    CDataExchange load(&host, FALSE);
    // No item is called "Gl", but "Glow" begins with it, so loading selects index 1 and the field
    // then shows the full item text.
    std::string value = "Gl";
    DDX_CBString(&load, 3, value);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetWindowText(), "Glow");
    combo.SetWindowText("Twirl");
    CDataExchange save(&host, TRUE);
    DDX_CBString(&save, 3, value);
    EXPECT_EQ(value, "Twirl");
}

} // namespace

namespace {

// Makes its button when it is created, or refuses to be made.
class MakerWnd : public CWnd {
public:
    explicit MakerWnd(bool refuse) : refuse(refuse) {}
    bool refuse;
    CButton button;
    CREATESTRUCT seen;
    // The structure is copied before the decision to refuse, so the test can check it in both
    // cases. Returning -1 makes Create fail. The button is made only after the base class has
    // agreed, and it needs this window to exist already, as its parent.
    int OnCreate(LPCREATESTRUCT cs)
    {
        seen = *cs;
        if (refuse || CWnd::OnCreate(cs) == -1)
            return -1;
        button.Create("Made", WS_CHILD | WS_VISIBLE, CRect{2, 2, 40, 20}, this, 7);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MakerWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(AfxControls, WmCreateArrivesOnceTheWindowStandsAndMayRefuseIt)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, CRect{0, 0, 300, 200}, 0));
    struct CASE {
        bool refuse;
        BOOL created;
    } cases[] = {{false, TRUE}, {true, FALSE}};
    for (const CASE &c : cases) {
        MakerWnd maker(c.refuse);
        EXPECT_EQ(maker.Create("LensPanel", "Panel", WS_CHILD | WS_VISIBLE, CRect{10, 20, 110, 70}, &parent, 5),
                  c.created);
        EXPECT_EQ(maker.IsWindow(), c.created);
        EXPECT_EQ(maker.seen.hwndParent, &parent);
        // The creation data holds a position and a size, 10, 20 and 100 by 50, so the far corner
        // is computed to compare it with the rectangle given to Create.
        EXPECT_EQ((CRect{maker.seen.x, maker.seen.y, maker.seen.x + maker.seen.cx, maker.seen.y + maker.seen.cy}),
                  (CRect{10, 20, 110, 70}));
        EXPECT_STREQ(maker.seen.lpszName, "Panel");
        // Comparing the lookup with the member covers both outcomes: a refused window must have no
        // button inside, nor be found in its parent under id 5.
        EXPECT_EQ(maker.GetDlgItem(7) == &maker.button, c.created != FALSE);
        EXPECT_EQ(parent.GetDlgItem(5) == &maker, c.created != FALSE);
    }
}

} // namespace

namespace {

TEST(AfxControls, EditsSelectReplaceAndRefuseAsTheirStyleSays)
{
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 300, 200}, 0));
    struct CASE {
        const char *name;
        DWORD style;
    } cases[] = {
        {"single line", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL},
        {"multi-line", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN},
    };
    UINT id = 10;
    for (const CASE &c : cases) {
        CEdit edit;
        ASSERT_TRUE(edit.Create(c.style, CRect{0, 0, 200, 60}, &host, id++));
        edit.SetWindowText("abcdef");
        edit.SetSel(1, 3);
        int start = -1, end = -1;
        edit.GetSel(start, end);
        EXPECT_EQ(start, 1) << c.name;
        EXPECT_EQ(end, 3) << c.name;
        // The form without arguments packs both ends into one value, the start in the low 16 bits
        // and the end in the high ones.
        EXPECT_EQ(edit.GetSel(), DWORD(1 | (3 << 16))) << c.name;
        // Replaces the selected "bc", positions 1 to 3, and leaves the length at 6. The end of the
        // full selection below depends on that.
        edit.ReplaceSel("XY");
        EXPECT_EQ(edit.GetWindowText(), "aXYdef") << c.name;
        edit.SetSel(0, -1);
        edit.GetSel(start, end);
        EXPECT_EQ(end, 6) << c.name;
        edit.SetSel(-1, 0);  // no selection
        edit.GetSel(start, end);
        EXPECT_EQ(start, end) << c.name;

        edit.SetReadOnly(TRUE);
        EXPECT_TRUE(edit.GetStyle() & ES_READONLY) << c.name;
        // Puts the caret at the end while the edit is read-only. The keys are ignored there, and
        // the same keys are appended once the edit may change again.
        edit.SetSel(6, 6);
        QTest::keyClicks(edit.Peer()->widget, "zz");
        EXPECT_EQ(edit.GetWindowText(), "aXYdef") << c.name;
        edit.SetReadOnly(FALSE);
        QTest::keyClicks(edit.Peer()->widget, "zz");
        EXPECT_EQ(edit.GetWindowText(), "aXYdefzz") << c.name;
    }
    CEdit multi;
    ASSERT_TRUE(multi.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect{0, 0, 200, 60}, &host, 20));
    multi.SetWindowText("one\ntwo\nthree");
    EXPECT_EQ(multi.GetLineCount(), 3);

    CEdit secret;
    ASSERT_TRUE(secret.Create(WS_CHILD | WS_VISIBLE | ES_PASSWORD, CRect{0, 70, 200, 90}, &host, 21));
    QTest::keyClicks(secret.Peer()->widget, "pw");
    // The masking affects only the display: the program still reads what was typed.
    EXPECT_EQ(secret.GetWindowText(), "pw");
    EXPECT_EQ(static_cast<QLineEdit *>(secret.Peer()->widget.data())->displayText().contains("pw"), false);
}

} // namespace

namespace {

// Records what its scroll bar reports.
class BarHostWnd : public CWnd {
public:
    struct REPORT {
        UINT code;
        UINT pos;
        CScrollBar *bar;
    };
    std::vector<REPORT> reports;

protected:
    // Records the report and leaves the bar alone, which is what lets the test see that the bar
    // does not move by itself.
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar) { reports.push_back({nSBCode, nPos, pScrollBar}); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarHostWnd, CWnd)
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

TEST(AfxControls, AScrollBarControlReportsToItsParentAndMovesOnlyWhenTold)
{
    BarHostWnd host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 100, 200}, 0));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect{80, 0, 96, 150}, &host, 59920));
    SCROLLINFO info;
    // The mask says which fields SetScrollInfo takes from the structure; the range, the page and
    // the position are set together here.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 29;
    info.nPage = 10;
    info.nPos = 50;  // past the last page: kept at 20
    ASSERT_TRUE(bar.SetScrollInfo(info));
    SCROLLINFO now;
    ASSERT_TRUE(bar.GetScrollInfo(&now));
    // The last position still shows a full page: 29 - 10 + 1 = 20, so the 50 asked for is held
    // there.
    EXPECT_EQ(now.nPos, 20);
    EXPECT_EQ(now.nMax, 29);
    EXPECT_EQ(now.nPage, 10u);

    auto *qbar = qobject_cast<QScrollBar *>(bar.Peer()->widget.data());
    ASSERT_NE(qbar, nullptr);
    struct CASE {
        QAbstractSlider::SliderAction action;
        UINT code;
    } cases[] = {
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP}, {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
        {QAbstractSlider::SliderToMinimum, SB_TOP},        {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    for (const CASE &c : cases) {
        host.reports.clear();
        // triggerAction takes the path of a user's action on the bar. Each must yield exactly one
        // report, even SB_BOTTOM, though the bar already stands at its last position.
        qbar->triggerAction(c.action);
        ASSERT_EQ(host.reports.size(), 1u);
        EXPECT_EQ(host.reports[0].code, c.code);
        EXPECT_EQ(host.reports[0].bar, &bar);
        bar.GetScrollInfo(&now);
        EXPECT_EQ(now.nPos, 20) << "the parent moves it, not the bar";
        EXPECT_EQ(qbar->value(), 20);
    }
}

} // namespace

namespace {

TEST(AfxControls, KeyStatesFollowTheModifiersOfTheLastInput)
{
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 100, 60}, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 90, 20}, &host, 3));
    struct CASE {
        Qt::KeyboardModifiers held;
        bool shift, control;
    } cases[] = {
        {Qt::ShiftModifier, true, false},
        {Qt::ControlModifier, false, true},
        {Qt::NoModifier, false, false},
    };
    for (const CASE &c : cases) {
        QTest::keyClick(edit.Peer()->widget, Qt::Key_Right, c.held);
        // The high bit of the state means that the key is down, and it has to follow the modifiers
        // carried by the last key event. The final case checks that it goes out again.
        EXPECT_EQ((GetKeyState(VK_SHIFT) & 0x8000) != 0, c.shift) << int(c.held);
        EXPECT_EQ((GetKeyState(VK_CONTROL) & 0x8000) != 0, c.control) << int(c.held);
        EXPECT_EQ(GetKeyState('A'), 0);
    }
}

} // namespace

namespace {

// A panel whose controls have tips of every kind a handler gives, and
// which takes the release of F2 for itself.
class TipPanel : public PanelDialog {
public:
    std::vector<UINT> releasedFirst;
    BOOL OnTip(UINT id, NMHDR *header, LRESULT *)
    {
        auto *tip = reinterpret_cast<TOOLTIPTEXT *>(header);
        // With TTF_IDISHWND set, idFrom holds a window and not a control id, so the entry is
        // mapped under id 0 and the cast below is valid only after this test.
        if (id != 0 || (tip->uFlags & TTF_IDISHWND) == 0)
            return FALSE;
        switch (reinterpret_cast<CWnd *>(header->idFrom)->GetDlgCtrlID()) {
        case IDC_PUSH:
            // A string resource is named by its id in place of a text pointer, and hinst says
            // which module to load it from.
            tip->lpszText = MAKEINTRESOURCE(6164);
            tip->hinst = AfxGetResourceHandle();
            return TRUE;
        case IDC_EDIT:
            // The pointer is used after the handler has returned, so it has to refer to text that
            // lives on, as a literal does.
            tip->lpszText = const_cast<char *>("Typed here");
            return TRUE;
        case IDC_LABEL:
            // Uses the buffer inside the structure, which suits text built on the spot. snprintf
            // keeps it within the buffer's size.
            std::snprintf(tip->szText, sizeof tip->szText, "%s", "In the buffer");
            return TRUE;
        default:
            return FALSE;
        }
    }
    // Notes the key before deciding. TRUE ends the matter here, so the focused edit never sees the
    // release of F2, while other keys take the usual path.
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override
    {
        releasedFirst.push_back(key);
        return key == VK_F2 || PanelDialog::PreTranslateKeyUp(key, modifiers);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TipPanel, PanelDialog)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnTip)
END_MESSAGE_MAP()

TEST(AfxToolTips, TheWindowThatEnabledThemNamesEachControlsTip)
{
    AfxScriptEnable(true);
    AfxScriptReset();
    TipPanel panel;
    ASSERT_TRUE(panel.CreateIndirect(&kPanelDialog, nullptr));
    struct CASE {
        unsigned id;
        const char *tip;
    } cases[] = {
        {IDC_PUSH, "Switch Fore/Background Color"},  // a string table id
        {IDC_EDIT, "Typed here"},
        {IDC_LABEL, "In the buffer"},
        {IDC_COMBO, ""},  // the handler has none
    };
    for (const CASE &c : cases)
        EXPECT_EQ(AfxToolTipTextOf(panel.GetDlgItem(int(c.id))), "") << c.id << ": tips are off";
    // The handler existed all along, but nobody asks it until tips are enabled. The same table is
    // therefore run twice, first expecting nothing and then the texts.
    panel.EnableToolTips(TRUE);
    for (const CASE &c : cases)
        EXPECT_EQ(AfxToolTipTextOf(panel.GetDlgItem(int(c.id))), c.tip) << c.id;
    EXPECT_EQ(AfxToolTipTextOf(&panel), "") << "a window is no tool of its own tips";

    // The mouse resting on the control shows the same text.
    QWidget *push = panel.item(IDC_PUSH);
    QHelpEvent rest(QEvent::ToolTip, QPoint(3, 3), push->mapToGlobal(QPoint(3, 3)));
    // Sends the event Qt uses when the mouse rests on a widget, so the real path to the screen is
    // tested and not just the lookup.
    QApplication::sendEvent(push, &rest);
    EXPECT_EQ(QToolTip::text(), "Switch Fore/Background Color");
    // The tip is shared by the whole application and would otherwise still be showing when a later
    // test asks for its text.
    QToolTip::hideText();
}

TEST(AfxToolTips, ReleasedKeysPassTheWindowsAboveTheControlFirst)
{
    AfxScriptEnable(true);
    AfxScriptReset();
    TipPanel panel;
    ASSERT_TRUE(panel.CreateIndirect(&kPanelDialog, nullptr));
    panel.ShowWindow(SW_SHOW);
    QWidget *edit = panel.m_digits.Peer()->widget;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_F2);
    // The last argument marks this release as auto-repeat, as Qt sends it while a key is held
    // down. It must add nothing to either record, so Home appears once in both.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Home, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit, &repeated);
    EXPECT_EQ(panel.releasedFirst, (std::vector<UINT>{VK_HOME, VK_F2})) << "a held key's repeats are no releases";
    EXPECT_EQ(panel.m_digits.keysUp, (std::vector<UINT>{VK_HOME})) << "F2's release was taken above";
}

} // namespace
