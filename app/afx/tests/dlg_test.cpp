#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

enum : unsigned { IDD_VALUE = 9001, IDC_VALUE = 1001, IDC_SPIN = 1002 };

const DLG_ITEM_TEMPLATE kValueItems[] = {
    {WC_STATIC, IDC_STATIC, "&Value:", SS_LEFT, 7, 9, 30, 8},
    {WC_EDIT, IDC_VALUE, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 40, 7, 50, 14},
    {UPDOWN_CLASS, IDC_SPIN, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT, 90, 7, 10, 14},
    {WC_BUTTON, IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 30, 50, 14},
    {WC_BUTTON, IDCANCEL, "Cancel", WS_TABSTOP, 63, 30, 50, 14},
};
const DLG_TEMPLATE kValueDialog = {IDD_VALUE, "Value", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 120, 51,
                                   "MS Shell Dlg", 8, kValueItems, std::size(kValueItems)};

// A number 0..100 in an edit with an up-down beside it.
class ValueDialog : public CDialog {
public:
    ValueDialog() { InitModalIndirect(&kValueDialog); }
    int m_value = 7;
    std::function<void(ValueDialog &)> steps;  // run once the dialog shows

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_SPIN))->SetRange(0, 100);
        if (steps)
            QTimer::singleShot(0, Peer()->widget, [this]() { steps(*this); });
        return TRUE;
    }
    void DoDataExchange(CDataExchange *pDX) override
    {
        DDX_Text(pDX, IDC_VALUE, m_value);
        DDV_MinMaxInt(pDX, m_value, 0, 100);
    }
    QWidget *item(int id) const { return GetDlgItem(id)->Peer()->widget; }
};

// A plain application object (its event filter gives dialogs their keys)
// and a hook that answers nothing unless a test queues an answer.
class AfxDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxScriptEnable(true);
        AfxScriptReset();
    }
    void TearDown() override { AfxScriptReset(); }
    CWinApp app;
};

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
            static_cast<QLineEdit *>(edit)->clear();
            QTest::keyClicks(edit, c.typed);
            for (Qt::Key key : c.keys)
                QTest::keyClick(edit, key);
        };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(dlg.m_value, c.value) << c.name;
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
        int value;
    } cases[] = {
        {"150", "Please enter an integer between 0 and 100.", 150},
        {"-1", "Please enter an integer between 0 and 100.", -1},
        {"4 2", "Please enter an integer.", 7},
        {"", "Please enter an integer.", 7},
    };
    for (const CASE &c : cases) {
        AfxScriptReset();
        ValueDialog dlg;
        bool stayed = false, focused = false, selected = false;
        dlg.steps = [&](ValueDialog &d) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(d.Peer()->widget));
            auto *edit = static_cast<QLineEdit *>(d.item(IDC_VALUE));
            d.GetDlgItem(IDOK)->SetFocus();
            edit->clear();
            QTest::keyClicks(edit, c.typed);
            QTest::mouseClick(d.item(IDOK), Qt::LeftButton);
            stayed = d.IsWindowVisible() != FALSE;
            focused = QApplication::focusWidget() == edit;
            selected = edit->selectedText() == edit->text();
            QTest::keyClick(edit, Qt::Key_Escape);
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.typed;
        EXPECT_TRUE(stayed) << c.typed;
        EXPECT_TRUE(focused) << c.typed;
        EXPECT_TRUE(selected) << c.typed;
        EXPECT_EQ(dlg.m_value, c.value) << c.typed;
        ASSERT_EQ(AfxScriptAsked().size(), 2u) << c.typed;  // the box, then the dialog
        EXPECT_NE(AfxScriptAsked()[0].find(c.message), std::string::npos) << AfxScriptAsked()[0];
        EXPECT_EQ(AfxScriptAsked()[0].rfind("msgbox 0x30 ", 0), 0u) << AfxScriptAsked()[0];
    }
}

TEST_F(AfxDialogFixture, TheHookEndsAModalDialogThroughItsButtons)
{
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
        EXPECT_EQ(AfxScriptAsked()[0], "dialog 9001 \"Value\" -> " + std::to_string(c.result));
    }
}

} // namespace
