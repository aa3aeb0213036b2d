#include "app/shell/shell_menu_bitmaps.h"

#include "app/afx/afx_image.h"
#include "app/afx/afx_menu.h"
#include "app/afx/afx_wnd.h"

namespace {

struct MENU_ITEM_BITMAP {
    UINT command;
    UINT unmarked, marked;  // marked 0: the same picture
};

constexpr MENU_ITEM_BITMAP kMenuItemBitmaps[] = {
    {34778, 6441, 0},  // Save As of the menu's own
    {0xE104, 6441, 0},  // Save As of the class library
    {57635, 6442, 0},  // Cut
    {57634, 6443, 0},  // Copy
    {57637, 6444, 0},  // Paste
    {33776, 6445, 0},  // Find/Replace
    {32925, 6450, 0},  // Clear
    {57643, 6456, 6457},  // Undo
};

} // namespace

void GiveMenuItemBitmaps(CFrameWnd *frame)
{
    CMenu *menu = frame != nullptr ? frame->GetMenu() : nullptr;
    if (menu == nullptr)
        return;
    for (const MENU_ITEM_BITMAP &item : kMenuItemBitmaps) {
        CBitmap unmarked, marked;
        if (!unmarked.LoadBitmap(item.unmarked))
            continue;
        const bool two = item.marked != 0 && marked.LoadBitmap(item.marked);
        // The menu keeps copies: the bitmaps may go with this call.
        menu->SetMenuItemBitmaps(item.command, MF_BYCOMMAND, &unmarked, two ? &marked : nullptr);
    }
}
