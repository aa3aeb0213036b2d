// CMenu: a menu resource of app/res loaded as a tree of items that the
// program checks, greys and tracks as a popup.
//
// A popup tracked while the scripted hook runs (afx_script.h) takes its
// choice from the "popup" answers: a command id, or "cancel"; a greyed,
// disabled or missing item is not chosen.  Otherwise it shows as a Qt menu
// at the screen point.  The chosen command is returned with TPM_RETURNCMD,
// else sent to the owner window as WM_COMMAND before the call returns.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBitmap;
class CWnd;

enum : UINT {
    WM_INITMENUPOPUP = 0x0117,
};

enum : UINT {
    MF_BYCOMMAND = 0x0000,
    MF_BYPOSITION = 0x0400,
    MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_UNCHECKED = 0x0000,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_STRING = 0x0000,
    MF_SEPARATOR = 0x0800,
};

enum : UINT {
    TPM_LEFTALIGN = 0x0000,
    TPM_LEFTBUTTON = 0x0000,
    TPM_RIGHTBUTTON = 0x0002,
    TPM_RETURNCMD = 0x0100,
};

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu &) = delete;
    CMenu &operator=(const CMenu &) = delete;
    ~CMenu() = default;

    // The menu of app/res's table; FALSE (and empty) when there is none.
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();
    // Whether a menu is loaded.
    BOOL IsLoaded() const { return m_bLoaded; }
    UINT GetResourceID() const { return m_nIDResource; }

    UINT GetMenuItemCount() const { return UINT(m_items.size()); }
    // The command of the item at the position: 0 for a separator,
    // UINT(-1) for a popup or a position past the end.
    UINT GetMenuItemID(int nPos) const;
    // The popup at the position; null when the item is none.
    CMenu *GetSubMenu(int nPos) const;
    std::string GetMenuString(UINT nIDItem, UINT nFlags) const;

    // The item found by command (in this menu or its popups, first match)
    // or by position.  Each returns the item's former state bits
    // (MF_CHECKED, or MF_GRAYED/MF_DISABLED), UINT(-1) when there is no
    // such item.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    // A command item (MF_STRING, with MF_CHECKED or MF_GRAYED) or a
    // separator (MF_SEPARATOR) at the end; popups are only loaded.  FALSE
    // for a popup.  Built items make the menu a loaded one.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const char *lpszNewItem = nullptr);
    // Removes an item (with its popup) by command or by position; FALSE
    // when there is no such item.
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    // Gives an existing command item (by command or by position) a new
    // command and text; its check and grey states are kept unless nFlags
    // names them.  FALSE for a popup or a missing item.
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const char *lpszNewItem);

    // The item (by command or by position) shows the first picture in its
    // check-mark place, the second (the first when none is given) while it
    // is checked; the menu keeps copies, so the bitmaps may go.  With no
    // picture for either state the item goes back to the plain check marks.
    // FALSE for a popup, a missing item or a checked picture alone.
    BOOL SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap *pBmpUnchecked, const CBitmap *pBmpChecked);
    // The pictures an item keeps (null without): opaque 0xFFRRGGBB pixels,
    // rows top-down.
    struct ITEM_PICTURE {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    struct ITEM_PICTURES {
        ITEM_PICTURE unchecked, checked;
    };
    std::shared_ptr<const ITEM_PICTURES> GetMenuItemPictures(UINT nPosition, UINT nFlags) const;

    // Tracks this popup at the screen point; see the top of the file.
    // With TPM_RETURNCMD the chosen command (0: none); otherwise TRUE when
    // a command was chosen and sent.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd *pWnd, const CRect *lpRect = nullptr);

private:
    struct ITEM {
        std::string text;
        UINT id = 0;
        UINT state = 0;  // MF_CHECKED | MF_GRAYED | MF_DISABLED
        std::unique_ptr<CMenu> popup;
        std::shared_ptr<const ITEM_PICTURES> pictures;
    };
    ITEM *find(UINT nID, UINT nFlags);
    const ITEM *find(UINT nID, UINT nFlags) const;
    std::size_t loadItems(const struct MENU_TEMPLATE_ITEM *items, std::size_t count, std::size_t first, int depth);

    std::vector<ITEM> m_items;
    UINT m_nIDResource = 0;
    BOOL m_bLoaded = FALSE;
};

// The Qt side: shows the popup at the screen point and returns the command
// chosen (0 when dismissed).
UINT AfxShowPopupMenu(const CMenu &menu, int x, int y, CWnd *pOwner);
