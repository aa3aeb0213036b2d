// Pictures in the check-mark place of a frame menu's items.
#include "app/afx/afx_image.h"
#include "app/afx/afx_menu.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace {

constexpr UINT kMainMenu = 6344, kUndo = 57643, kCut = 57635;

// The item's action as its popup shows it (each popup asked to show).
QAction *menuActionOf(CFrameWnd *frame, UINT id)
{
    auto *main = qobject_cast<QMainWindow *>(frame->Peer()->widget.data());
    for (QMenu *menu : main->menuBar()->findChildren<QMenu *>()) {
        menu->aboutToShow();
        for (QAction *action : menu->actions())
            if (action->data().toUInt() == id)
                return action;
    }
    return nullptr;
}

QRgb middleOf(const QIcon &icon, QIcon::State state)
{
    return icon.pixmap(QSize(13, 13), QIcon::Normal, state).toImage().pixel(6, 6);
}

void fill(CBitmap *bitmap, uint32_t colour)
{
    std::vector<uint32_t> bits(13 * 13, colour);
    ASSERT_TRUE(bitmap->CreateBitmap(13, 13, 1, 32, bits.data()));
}

TEST(AfxMenuBitmaps, AnItemShowsItsPictureAndAnotherWhileChecked)
{
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(kMainMenu));
    CBitmap red, blue;
    fill(&red, 0x00FF0000u);
    fill(&blue, 0x000000FFu);
    struct CASE {
        const char *name;
        UINT id;
        const CBitmap *unchecked, *checked;
        BOOL result;
        QRgb off, on;
    } cases[] = {
        {"two states", kUndo, &red, &blue, TRUE, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"one picture for both", kCut, &blue, nullptr, TRUE, qRgb(0, 0, 255), qRgb(0, 0, 255)},
        {"no such item", 33999, &red, &blue, FALSE, 0, 0},
        {"a checked picture alone", kCut, nullptr, &red, FALSE, 0, 0},
    };
    for (const CASE &c : cases) {
        EXPECT_EQ(frame->GetMenu()->SetMenuItemBitmaps(c.id, MF_BYCOMMAND, c.unchecked, c.checked), c.result) << c.name;
        if (c.result == FALSE)
            continue;
        QAction *action = menuActionOf(frame, c.id);
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_EQ(middleOf(action->icon(), QIcon::Off), c.off) << c.name;
        EXPECT_EQ(middleOf(action->icon(), QIcon::On), c.on) << c.name;
    }
    // The bitmaps may go: the menu keeps its copies, also when the item's
    // text changes and the popup is made again.
    red.DeleteObject();
    ASSERT_TRUE(frame->GetMenu()->ModifyMenu(kUndo, MF_BYCOMMAND | MF_STRING, kUndo, "&Redo\tCtrl+Z"));
    QAction *undo = menuActionOf(frame, kUndo);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QString("&Redo"));
    EXPECT_EQ(middleOf(undo->icon(), QIcon::Off), qRgb(255, 0, 0));
    delete frame->Peer()->widget.data();
}

// Without a picture for either state the item shows the plain check marks
// again; an empty bitmap counts as none.
TEST(AfxMenuBitmaps, NoPicturesGiveTheItemItsPlainMarksBack)
{
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(kMainMenu));
    CBitmap red, empty;
    fill(&red, 0x00FF0000u);
    ASSERT_TRUE(frame->GetMenu()->SetMenuItemBitmaps(kUndo, MF_BYCOMMAND, &red, &red));
    QAction *undo = menuActionOf(frame, kUndo);
    ASSERT_NE(undo, nullptr);
    ASSERT_FALSE(undo->icon().isNull());
    EXPECT_TRUE(frame->GetMenu()->SetMenuItemBitmaps(kUndo, MF_BYCOMMAND, nullptr, &empty));
    EXPECT_EQ(frame->GetMenu()->GetMenuItemPictures(kUndo, MF_BYCOMMAND), nullptr);
    undo = menuActionOf(frame, kUndo);
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->icon().isNull());
    delete frame->Peer()->widget.data();
}

} // namespace
