// A frame's menu bar shown from the frame's CMenu: an update handler that
// rewrites its popup (items added, renamed, taken away) is what the popup
// shows when it opens, and the new items send their commands.
#include "app/afx/afx_menu.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <vector>

namespace {

// Ten ids, both ends included. The message map routes exactly this range, so a count above ten
// would append items whose ids reach neither OnListed nor OnUpdateListed.
constexpr UINT ID_LISTED_FIRST = 34100, ID_LISTED_LAST = 34109;

// Lists `count` entries after the Window popup's own items, as a frame
// lists its documents.
class ListingFrame : public CMDIFrameWnd {
public:
    int count = 0;
    std::vector<UINT> chosen;

    // Runs as the update handler of the popup's first item, but uses m_pMenu to rebuild the list
    // below it. It first cuts the popup back to its own two items and then appends afresh, so
    // running it again gives the same popup instead of a longer one.
    void OnUpdateCascade(CCmdUI *pCmdUI)
    {
        ASSERT_NE(pCmdUI->m_pMenu, nullptr);
        CMenu *popup = pCmdUI->m_pMenu;
        // Position 2 is deleted again and again because the items behind it move up by one each
        // time.
        while (popup->GetMenuItemCount() > 2)
            popup->DeleteMenu(2, MF_BYPOSITION);
        // With a count of 2 this appends "&1 entry" as 34100 and "&2 entry" as 34101: labels count
        // from one, ids from zero.
        for (int n = 0; n < count; ++n)
            popup->AppendMenu(MF_STRING, ID_LISTED_FIRST + UINT(n), ("&" + std::to_string(n + 1) + " entry").c_str());
        pCmdUI->SetText("&Cascade all");
        pCmdUI->Enable(TRUE);
    }
    void OnUpdateListed(CCmdUI *pCmdUI) { pCmdUI->SetCheck(pCmdUI->m_nID == ID_LISTED_FIRST ? 1 : 0); }
    void OnListed(UINT id) { chosen.push_back(id); }
    void OnCascade() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListingFrame, CMDIFrameWnd)
    ON_COMMAND(ID_WINDOW_CASCADE, OnCascade)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateCascade)
    ON_COMMAND_RANGE(ID_LISTED_FIRST, ID_LISTED_LAST, OnListed)
    ON_UPDATE_COMMAND_UI_RANGE(ID_LISTED_FIRST, ID_LISTED_LAST, OnUpdateListed)
END_MESSAGE_MAP()

QMenu *windowPopup(CFrameWnd *frame)
{
    auto *main = qobject_cast<QMainWindow *>(frame->Peer()->widget.data());
    // The popup is found by its shown text, mnemonic mark included; null means the bar has no such
    // title.
    for (QAction *top : main->menuBar()->actions())
        if (top->menu() != nullptr && top->text() == "&Window")
            return top->menu();
    return nullptr;
}

struct SHOWN {
    std::string text;
    UINT id;
    bool enabled, checked;
    bool operator==(const SHOWN &) const = default;
};

// Reads back what Qt would show, in order. The command id is taken from the action's data, which
// is where the menu bar is expected to keep it.
std::vector<SHOWN> shownItems(QMenu *menu)
{
    std::vector<SHOWN> items;
    for (QAction *action : menu->actions())
        items.push_back({action->text().toStdString(), action->data().toUInt(), action->isEnabled(),
                         action->isChecked()});
    return items;
}

TEST(AfxFrameMenu, APopupRewrittenByItsUpdateHandlerShowsTheNewItems)
{
    CWinApp app;
    auto *frame = new ListingFrame;
    app.m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    ASSERT_NE(frame->GetMenu(), nullptr);
    QMenu *popup = windowPopup(frame);
    ASSERT_NE(popup, nullptr);

    struct CASE {
        int count;
        std::vector<SHOWN> shown;
    } cases[] = {
        {2,
         {{"&Cascade all", ID_WINDOW_CASCADE, true, false},
          {"&Tile", ID_WINDOW_TILE_HORZ, false, false},
          {"&1 entry", ID_LISTED_FIRST, true, true},
          {"&2 entry", ID_LISTED_FIRST + 1, true, false}}},
        // Fewer entries: the surplus items go.
        {1,
         {{"&Cascade all", ID_WINDOW_CASCADE, true, false},
          {"&Tile", ID_WINDOW_TILE_HORZ, false, false},
          {"&1 entry", ID_LISTED_FIRST, true, true}}},
        {0, {{"&Cascade all", ID_WINDOW_CASCADE, true, false}, {"&Tile", ID_WINDOW_TILE_HORZ, false, false}}},
    };
    // The rows share one popup, so their order matters: each starts from the items the row before
    // left, shrinking from two entries to one to none.
    for (const CASE &c : cases) {
        frame->count = c.count;
        // Emitting the signal by hand has the popup updated as on opening, without showing it or
        // running an event loop.
        emit popup->aboutToShow();
        EXPECT_EQ(shownItems(popup), c.shown) << c.count;
        // The frame's CMenu, where the Window popup is at position 1, must agree with the Qt menu
        // and not only feed it.
        EXPECT_EQ(frame->GetMenu()->GetSubMenu(1)->GetMenuItemCount(), c.shown.size());
    }

    // An item added at run time sends its command.
    frame->count = 3;
    emit popup->aboutToShow();
    const QList<QAction *> actions = popup->actions();
    ASSERT_EQ(actions.size(), 5);
    // Two own items come first, so index 4 is the third entry, with id 34102.
    actions[4]->trigger();
    EXPECT_EQ(frame->chosen, std::vector<UINT>{ID_LISTED_FIRST + 2});

    // Cleared before the widget goes, so that the application is not left pointing at a frame
    // being torn down.
    app.m_pMainWnd = nullptr;
    delete frame->Peer()->widget.data();
}

TEST(AfxMenu, ModifyMenuRenamesAndRenumbersACommandItemOnly)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
    CMenu *file = menu.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    // Checked beforehand to show that the mark survives a change of text and id.
    file->CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED);
    EXPECT_TRUE(file->ModifyMenu(0, MF_BYPOSITION | MF_STRING, 34200, "&Other"));
    EXPECT_EQ(file->GetMenuItemID(0), 34200u);
    EXPECT_EQ(file->GetMenuString(0, MF_BYPOSITION), "&Other");
    EXPECT_EQ(file->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_FALSE(menu.ModifyMenu(0, MF_BYPOSITION, 34201, "popup"));  // the File popup itself
    EXPECT_FALSE(file->ModifyMenu(99, MF_BYPOSITION, 34201, "none"));
}

} // namespace
