// A CMenu shown as a Qt popup menu for a person to choose from.
#include "app/afx/afx_menu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>

namespace {

// Fills one level of the menu and calls itself for each submenu, so the QMenu tree takes the
// nesting of the CMenu.
void addMenuItems(QMenu *to, const CMenu &menu)
{
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        const UINT state = menu.GetMenuState(i, MF_BYPOSITION);
        // Qt would read '&' as a shortcut mark, so it is taken out; the next line cuts at the
        // first tab: "&Open\tCtrl+O" becomes "Open".
        QString text = QString::fromUtf8(menu.GetMenuString(i, MF_BYPOSITION)).replace('&', QString());
        text = text.section('\t', 0, 0);
        if (state & MF_POPUP) {
            QMenu *sub = to->addMenu(text);
            addMenuItems(sub, *menu.GetSubMenu(int(i)));
            sub->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
        } else if (state & MF_SEPARATOR) {
            to->addSeparator();
        } else {
            QAction *action = to->addAction(text);
            action->setData(menu.GetMenuItemID(int(i)));
            action->setCheckable((state & MF_CHECKED) != 0);
            action->setChecked((state & MF_CHECKED) != 0);
            action->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
        }
    }
}

} // namespace

UINT AfxShowPopupMenu(const CMenu &menu, int x, int y, CWnd *)
{
    QMenu popup;
    addMenuItems(&popup, menu);
    QAction *chosen = popup.exec(QPoint(x, y));
    // exec() returns null when the menu closes without a choice, which gives 0; otherwise this is
    // the id addMenuItems stored as the action's data.
    return chosen != nullptr ? chosen->data().toUInt() : 0u;
}
