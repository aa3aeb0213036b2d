/*
 * Checks menus loaded from resource tables or built by hand, and the two ways a popup gets its
 * choice. In script mode TrackPopupMenu takes a queued answer and shows nothing to a person;
 * otherwise it shows a Qt menu and waits for keys. Either way the chosen command goes to the owner
 * window, or back to the caller under TPM_RETURNCMD. The script mode is shared by the whole
 * process, so tests that change it put the former value back.
 */
#include "app/afx/afx_menu.h"
#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace {

// Stands in for the menu's owner and records the commands sent to it. The id is in the low word of
// wParam, and returning TRUE marks the command as handled.
class CommandSink : public CWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(UINT(LOWORD(wParam)));
        return TRUE;
    }
    std::vector<UINT> commands;
};

class MenuScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before it is switched on, so that TearDown can restore the mode other tests in this
        // process run with.
        wasActive = AfxScriptActive();
        AfxScriptReset();
        AfxScriptEnable(true);
    }
    void TearDown() override
    {
        AfxScriptReset();
        AfxScriptEnable(wasActive);
    }
    bool wasActive = false;
};

TEST(AfxMenu, LoadsThePopupsOfATableAndKeepsItemStates)
{
    CMenu none;
    // No menu table has this id, so loading fails and the object stays unloaded.
    EXPECT_FALSE(none.LoadMenu(1));
    EXPECT_FALSE(none.IsLoaded());

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_COLOR_MODEL_MENU));
    ASSERT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu.GetMenuItemID(0), UINT(-1));  // a popup
    EXPECT_EQ(menu.GetSubMenu(1), nullptr);
    CMenu *popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 4u);
    EXPECT_EQ(popup->GetMenuItemID(2), UINT(ID_COLOR_MODEL_RGB));
    EXPECT_EQ(popup->GetMenuString(ID_COLOR_MODEL_WEB, MF_BYCOMMAND), "WEB");

    // Found by command from the top menu too; each call answers the state
    // before it, and a missing item -1.
    EXPECT_EQ(menu.CheckMenuItem(ID_COLOR_MODEL_HSB, MF_CHECKED), UINT(MF_UNCHECKED));
    // The item was checked through the top menu and is now found checked through the popup: both
    // calls work on one state.
    EXPECT_EQ(popup->CheckMenuItem(ID_COLOR_MODEL_HSB, MF_UNCHECKED), UINT(MF_CHECKED));
    // Position 3 is the WEB item, as the query by command on the next line confirms.
    EXPECT_EQ(popup->CheckMenuItem(3, MF_BYPOSITION | MF_CHECKED), UINT(MF_UNCHECKED));
    EXPECT_EQ(popup->GetMenuState(ID_COLOR_MODEL_WEB, MF_BYCOMMAND), UINT(MF_CHECKED));
    EXPECT_EQ(popup->EnableMenuItem(ID_COLOR_MODEL_GRAY, MF_GRAYED), UINT(MF_ENABLED));
    EXPECT_EQ(popup->GetMenuState(0, MF_BYPOSITION), UINT(MF_GRAYED));
    EXPECT_EQ(popup->CheckMenuItem(34771, MF_CHECKED), UINT(-1));
    EXPECT_EQ(popup->EnableMenuItem(34771, MF_GRAYED), UINT(-1));
    // Only the popup bit is compared, so other bits in the state do not matter.
    EXPECT_EQ(menu.GetMenuState(0, MF_BYPOSITION) & MF_POPUP, UINT(MF_POPUP));

    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
}

TEST(AfxMenu, ItemsAppendedAndDeletedByPositionOrCommand)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_COLOR_MODEL_MENU));
    CMenu *popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // Emptied last first, as a menu that is rebuilt each time.
    while (popup->GetMenuItemCount() > 0)
        EXPECT_TRUE(popup->DeleteMenu(popup->GetMenuItemCount() - 1, MF_BYPOSITION));
    // Deleting from an empty popup fails.
    EXPECT_FALSE(popup->DeleteMenu(0, MF_BYPOSITION));
    EXPECT_TRUE(popup->AppendMenu(MF_STRING, 501, "First"));
    EXPECT_TRUE(popup->AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(popup->AppendMenu(MF_STRING | MF_CHECKED, 502, "Second"));
    // A nested popup needs a menu, and 0 is none. The refused call adds nothing, so the count
    // below stays at 3.
    EXPECT_FALSE(popup->AppendMenu(MF_POPUP, 0, "Nested"));
    ASSERT_EQ(popup->GetMenuItemCount(), 3u);
    // A separator has the id 0, unlike a popup entry, which answers -1.
    EXPECT_EQ(popup->GetMenuItemID(1), 0u);
    EXPECT_EQ(popup->GetMenuString(502, MF_BYCOMMAND), "Second");
    EXPECT_EQ(menu.GetMenuState(502, MF_BYCOMMAND), UINT(MF_CHECKED));
    // By command from the top menu, into its popups.
    EXPECT_TRUE(menu.DeleteMenu(501, MF_BYCOMMAND));
    EXPECT_FALSE(menu.DeleteMenu(501, MF_BYCOMMAND));
    EXPECT_EQ(popup->GetMenuItemCount(), 2u);
    // A menu that was never loaded comes into being with its first appended item.
    CMenu built;
    EXPECT_TRUE(built.AppendMenu(MF_STRING, 7, "Only"));
    EXPECT_TRUE(built.IsLoaded());
}

TEST_F(MenuScriptFixture, AScriptedChoiceIsSentToTheOwnerOnlyWhenAPersonCouldMakeIt)
{
    struct Case {
        const char *answer;  // null: none queued
        UINT sent;           // 0: nothing
    };
    // The first answer is the only one that names an enabled item of this menu. The others,
    // including a number with a stray letter and no answer at all, must end as a cancelled menu.
    const Case cases[] = {
        {"33775", ID_COLOR_MODEL_RGB}, {"cancel", 0}, {"33772", 0} /* greyed */,
        {"34771", 0} /* not in the menu */, {"337x", 0}, {nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer != nullptr ? c.answer : "(none)");
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(IDR_COLOR_MODEL_MENU));
        menu.EnableMenuItem(ID_COLOR_MODEL_GRAY, MF_GRAYED);
        // A new menu and a new sink for each case keep an earlier command from being counted
        // again.
        CommandSink sink;
        if (c.answer != nullptr)
            AfxScriptAnswer("popup", c.answer);
        const BOOL tracked = menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &sink);
        EXPECT_EQ(tracked, c.sent != 0 ? TRUE : FALSE);
        EXPECT_EQ(sink.commands, c.sent != 0 ? std::vector<UINT>{c.sent} : std::vector<UINT>{});
        ASSERT_FALSE(AfxScriptAsked().empty());
        // The record grows from case to case, so the last entry belongs to this call. A refused
        // answer is recorded as "cancel", not as the text that was queued.
        EXPECT_EQ(AfxScriptAsked().back(), "popup menu 6165 -> " +
                                               (c.sent != 0 ? std::to_string(c.sent) : std::string("cancel")));
    }

    // Asked to return the command, it sends nothing.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_COLOR_MODEL_MENU));
    CommandSink sink;
    AfxScriptAnswer("popup", "33818");
    // Under TPM_RETURNCMD the result is the command id itself rather than TRUE.
    EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &sink), BOOL(ID_COLOR_MODEL_WEB));
    EXPECT_TRUE(sink.commands.empty());
}

TEST(AfxMenu, APersonChoosesFromTheShownPopupByKeysSkippingGreyedItems)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_COLOR_MODEL_MENU));
    CMenu *popup = menu.GetSubMenu(0);
    popup->EnableMenuItem(ID_COLOR_MODEL_GRAY, MF_GRAYED);
    popup->CheckMenuItem(ID_COLOR_MODEL_RGB, MF_CHECKED);
    bool sawCheck = false;
    // TrackPopupMenu blocks until the menu closes, so the keys have to be queued first. The timer
    // fires once the menu's own event loop is running.
    QTimer::singleShot(0, [&sawCheck]() {
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (shown == nullptr)
            return;
        for (QAction *action : shown->actions())
            if (action->data().toUInt() == ID_COLOR_MODEL_RGB && action->isChecked())
                sawCheck = true;
        // The first Down lands on HSB: GRAY is greyed.
        QTest::keyClick(shown, Qt::Key_Down);
        // The second Down moves from HSB to RGB, and Return chooses it.
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    // If the keys do not close the popup, this ends it after five seconds, so the test fails
    // instead of hanging.
    QTimer::singleShot(5000, []() {
        if (QWidget *w = QApplication::activePopupWidget())
            w->close();
    });
    CommandSink sink;
    const bool wasActive = AfxScriptActive();
    // With the script active the choice would come from the queue and the timer would find no
    // popup.
    AfxScriptEnable(false);  // shown as a person would see it
    const BOOL chosen = popup->TrackPopupMenu(TPM_RETURNCMD, 20, 20, &sink);
    AfxScriptEnable(wasActive);
    EXPECT_EQ(chosen, BOOL(ID_COLOR_MODEL_RGB));
    EXPECT_TRUE(sawCheck);
}

} // namespace
