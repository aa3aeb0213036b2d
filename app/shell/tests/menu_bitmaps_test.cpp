// The main frame's menu shows pictures beside its edit items, Undo a
// second one while it is marked.
#include "app/afx/qt/peer.h"
#include "app/shell/tests/shell_fixture.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <map>

namespace {

using MainMenuBitmaps = ShellFixture;

TEST_F(MainMenuBitmaps, TheEditItemsShowTheirPicturesAndUndoAnotherWhenMarked)
{
    auto *main = qobject_cast<QMainWindow *>(frame()->Peer()->widget.data());
    ASSERT_NE(main, nullptr);
    std::map<UINT, QAction *> actions;
    // As the user opens each popup.
    for (QMenu *menu : main->menuBar()->findChildren<QMenu *>()) {
        menu->aboutToShow();
        for (QAction *action : menu->actions())
            actions[action->data().toUInt()] = action;
    }
    for (UINT id : {0xE104u, 57635u, 57634u, 57637u, 33776u, 32925u, 57643u}) {
        ASSERT_EQ(actions.count(id), 1u) << id;
        EXPECT_FALSE(actions[id]->icon().isNull()) << id;
    }
    // Items without a picture keep none.
    EXPECT_TRUE(actions[57642u]->icon().isNull());
    auto image = [](QAction *action, QIcon::State state) {
        return action->icon().pixmap(QSize(13, 13), QIcon::Normal, state).toImage();
    };
    EXPECT_NE(image(actions[57643u], QIcon::Off), image(actions[57643u], QIcon::On));
    EXPECT_EQ(image(actions[57635u], QIcon::Off), image(actions[57635u], QIcon::On));
    EXPECT_NE(image(actions[57635u], QIcon::Off), image(actions[57634u], QIcon::Off));
}

} // namespace
