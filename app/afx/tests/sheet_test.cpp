/*
 * Drives a property sheet of three pages with simulated clicks and key presses and checks the
 * order in which the pages are told of it. The pages append their set, kill, apply and reset calls
 * to one shared log, which the tests compare with an expected list. A modal sheet blocks its
 * caller, so the steps are queued on a timer beforehand and run inside the sheet's own loop. The
 * fixture empties the log and turns the script on before each test, so that a range message does
 * not wait for a person.
 */
#include "app/afx/afx_script.h"
#include "app/afx/afx_sheet.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// Shared by the pages of whichever sheet is running. SetUp empties it once per test, so a test
// that loops over cases has to clear it for each case.
std::vector<std::string> shtLog;

// The three templates share these two items, so the edit has the id 1001 on each page and must be
// looked up through its page, not through the sheet.
const DLG_ITEM_TEMPLATE kShtItems[] = {
    {WC_STATIC, IDC_STATIC, "Rate:", SS_LEFT, 4, 6, 30, 8},
    {WC_EDIT, 1001, "", ES_LEFT | WS_TABSTOP | WS_BORDER, 40, 4, 40, 12},
};
const DLG_TEMPLATE kShtFade = {6101, "Fade", WS_CHILD, 0, 0, 120, 40, "Tahoma", 8, kShtItems, 2};
const DLG_TEMPLATE kShtChannels = {6102, "Channels", WS_CHILD, 0, 0, 120, 40, "Tahoma", 8, kShtItems, 2};
const DLG_TEMPLATE kShtShape = {6103, "Shape", WS_CHILD, 0, 0, 140, 60, "Tahoma", 8, kShtItems, 2};

// A page whose edit holds a number from 1 to 100; typing marks it changed.
class ShtPage : public CPropertyPage {
public:
    // The caption doubles as the page's name in the log, which gives lines such as "set Fade".
    explicit ShtPage(const DLG_TEMPLATE *t) : CPropertyPage(t), name(t->caption) {}
    std::string name;
    int value = 10;
    // The range check follows the transfer because it tests the number just read from the edit.
    // With 500 typed it fails, and the page then refuses to be left.
    void DoDataExchange(CDataExchange *pDX) override
    {
        DDX_Text(pDX, 1001, value);
        DDV_MinMaxInt(pDX, value, 1, 100);
    }
    // Filling the edit from value raises the same change notice as typing does. The flag is down
    // during the base call so that merely showing a page does not mark it changed.
    BOOL OnSetActive() override
    {
        shtLog.push_back("set " + name);
        filled = false;
        BOOL ok = CPropertyPage::OnSetActive();
        filled = true;
        return ok;
    }
    // Logged after the base call, because only then is it known whether the edit's number was
    // accepted.
    BOOL OnKillActive() override
    {
        BOOL ok = CPropertyPage::OnKillActive();
        shtLog.push_back("kill " + name + (ok ? "" : " refused"));
        return ok;
    }
    BOOL OnApply() override
    {
        shtLog.push_back("apply " + name + " " + std::to_string(value));
        return CPropertyPage::OnApply();
    }
    void OnReset() override { shtLog.push_back("reset " + name); }
    // The program filling the edit is no change of the user's.
    BOOL OnInitDialog() override
    {
        CPropertyPage::OnInitDialog();
        filled = true;
        return TRUE;
    }
    // Typing ends up here and marks the page, which is what enables the sheet's Apply button.
    void OnChange()
    {
        if (filled)
            SetModified(TRUE);
    }
    bool filled = false;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ShtPage, CPropertyPage)
    ON_EN_CHANGE(1001, OnChange)
END_MESSAGE_MAP()

// The sheet with its three pages, driven by the steps inside its loop.
struct ShtSheet {
    CPropertySheet sheet{"Brushes"};
    ShtPage fade{&kShtFade}, channels{&kShtChannels}, shape{&kShtShape};
    ShtSheet()
    {
        sheet.AddPage(&fade);
        sheet.AddPage(&channels);
        sheet.AddPage(&shape);
    }
    QTabWidget *tabs() { return sheet.Peer()->widget->findChild<QTabWidget *>(); }
    QPushButton *button(const char *name) { return sheet.Peer()->widget->findChild<QPushButton *>(name); }
    // Clicks the tab itself instead of calling SetActivePage, so the switch takes the user's path
    // and the page being left can still refuse.
    void clickTab(int index)
    {
        QTabBar *bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
    // Empties the edit key by key and then types the text, so the change notices are those of a
    // user. Four backspaces from the end suffice for the numbers used here, the longest being 500.
    void type(ShtPage &page, const char *text)
    {
        QWidget *edit = page.GetDlgItem(1001)->Peer()->widget;
        QTest::keyClick(edit, Qt::Key_End);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Both timers must be set before DoModal, which returns only when the sheet closes. The steps
    // may capture the test's locals by reference, since they run before this returns. The guard's
    // -2 is neither IDOK nor IDCANCEL, so a sheet that hangs fails the check on the result.
    INT_PTR run(std::function<void()> steps)
    {
        QTimer::singleShot(0, [steps]() { steps(); });
        QTimer::singleShot(10000, [this]() { sheet.EndDialog(-2); });  // a test that went wrong
        return sheet.DoModal();
    }
};

class AfxPropertySheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        shtLog.clear();
        AfxScriptReset();
        AfxScriptEnable(true);  // range messages answer themselves
    }
    void TearDown() override
    {
        AfxScriptEnable(false);
        AfxScriptReset();
    }
    CWinApp app;
};

TEST_F(AfxPropertySheet, ApplyReachesEachChangedPageOnceAndOkAppliesEveryMadePage)
{
    ShtSheet s;
    INT_PTR result = s.run([&]() {
        EXPECT_FALSE(s.button("apply")->isEnabled());
        s.clickTab(1);
        s.type(s.channels, "55");
        s.clickTab(0);
        s.type(s.fade, "7");
        EXPECT_TRUE(s.button("apply")->isEnabled());
        shtLog.push_back("-- apply");
        QTest::mouseClick(s.button("apply"), Qt::LeftButton);
        EXPECT_FALSE(s.button("apply")->isEnabled());
        QTest::mouseClick(s.button("apply"), Qt::LeftButton);  // nothing changed since
        s.type(s.fade, "8");
        shtLog.push_back("-- apply");
        EXPECT_TRUE(s.sheet.PressButton(PSBTN_APPLYNOW));
        shtLog.push_back("-- ok");
        QTest::mouseClick(s.button("ok"), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    // Apply first kills the active page, which reads its edit, and then applies the changed pages
    // in page order: Fade comes before Channels although Channels was typed in first. The click on
    // the disabled button adds no line. OK applies Channels again although it has not changed
    // since, but not Shape, whose window was never made.
    EXPECT_EQ(shtLog, (std::vector<std::string>{
                          "set Fade", "kill Fade", "set Channels", "kill Channels", "set Fade",
                          "-- apply", "kill Fade", "apply Fade 7", "apply Channels 55",
                          "-- apply", "kill Fade", "apply Fade 8",
                          "-- ok", "kill Fade", "apply Fade 8", "apply Channels 55"}));
    EXPECT_EQ(s.fade.value, 8);
    EXPECT_EQ(s.channels.value, 55);
    EXPECT_EQ(s.shape.value, 10);  // never shown: never read or applied
    EXPECT_EQ(s.sheet.Peer(), nullptr);
}

// With 500 in Shape's edit, three ways of leaving are tried: a tab click, OK and SetActivePage.
// Each one logs a refusal, and the tab bar must still show index 2 after the click.
TEST_F(AfxPropertySheet, APageThatRefusesToBeLeftStaysActiveAndCancelResetsTheMadePages)
{
    ShtSheet s;
    INT_PTR result = s.run([&]() {
        s.clickTab(2);
        s.type(s.shape, "500");
        s.clickTab(0);
        EXPECT_EQ(s.sheet.GetActiveIndex(), 2);
        EXPECT_EQ(s.tabs()->currentIndex(), 2);
        EXPECT_FALSE(s.sheet.PressButton(PSBTN_OK));
        EXPECT_FALSE(s.sheet.SetActivePage(&s.channels));
        s.type(s.shape, "50");
        EXPECT_TRUE(s.sheet.SetActivePage(1));
        shtLog.push_back("-- cancel");
        // Escape goes to the edit that would have the focus, not to the sheet, and must still
        // cancel the sheet.
        QTest::keyClick(s.channels.GetDlgItem(1001)->Peer()->widget, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Cancelling logs no kill, so the active page's edit is not checked. The resets follow page
    // order, not the order in which the pages were made: Shape was made before Channels but is
    // reset after it.
    EXPECT_EQ(shtLog, (std::vector<std::string>{
                          "set Fade", "kill Fade", "set Shape", "kill Shape refused", "kill Shape refused",
                          "kill Shape refused", "kill Shape", "set Channels",
                          "-- cancel", "reset Fade", "reset Channels", "reset Shape"}));
    // The range message was shown each time.
    int messages = 0;
    // Each match counts as 1, so the three refusals must add up to three messages.
    for (const std::string &line : AfxScriptAsked())
        messages += line.find("between 1 and 100") != std::string::npos;
    EXPECT_EQ(messages, 3);
}

TEST_F(AfxPropertySheet, TheHookAnswersAModalSheet)
{
    struct CASE {
        const char *answer;
        INT_PTR result;
        std::vector<std::string> log;
    } cases[] = {
        {"ok", IDOK, {"set Channels", "kill Channels", "apply Channels 10"}},
        {"cancel", IDCANCEL, {"set Channels", "reset Channels"}},
    };
    for (const CASE &c : cases) {
        shtLog.clear();
        AfxScriptReset();
        ShtSheet s;
        // Chosen before the sheet has a window, this becomes the starting page. Fade and Shape are
        // therefore never made and leave no line in the expected logs.
        s.sheet.SetActivePage(1);
        // The scripted answer closes the sheet, so no timer steps are needed. "ok" still goes
        // through kill and apply, with the initial value 10.
        AfxScriptAnswer("dialog", c.answer);
        EXPECT_EQ(s.sheet.DoModal(), c.result) << c.answer;
        EXPECT_EQ(shtLog, c.log) << c.answer;
        ASSERT_FALSE(AfxScriptAsked().empty());
        EXPECT_EQ(AfxScriptAsked().back(), "sheet \"Brushes\" -> " + std::to_string(c.result));
    }
}

TEST_F(AfxPropertySheet, AModelessSheetInsideAWindowHasNoButtonsAndKeepsItsPages)
{
    // Declared before the sheet, so it is destroyed after the sheet it contains.
    CWnd palette;
    ASSERT_TRUE(palette.Create(nullptr, CRect{0, 0, 400, 300}, 0));
    ShtSheet s;
    ASSERT_TRUE(s.sheet.Create(&palette, WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(s.sheet.Peer()->widget->parentWidget(), palette.Peer()->client());
    EXPECT_EQ(s.button("ok"), nullptr);
    EXPECT_EQ(s.sheet.GetActivePage(), &s.fade);
    EXPECT_TRUE(s.sheet.SetActivePage(2));
    EXPECT_EQ(s.tabs()->currentIndex(), 2);
    EXPECT_EQ(shtLog, (std::vector<std::string>{"set Fade", "kill Fade", "set Shape"}));
    // Removing the page at index 1 moves the active Shape page from index 2 to 1, and its tab has
    // to go as well.
    s.sheet.RemovePage(&s.channels);
    EXPECT_EQ(s.sheet.GetPageCount(), 2);
    EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
    EXPECT_EQ(s.tabs()->count(), 2);
}

} // namespace
