// The menu tree and its scripted tracking; the Qt menu is in qt/menu_qt.cpp.
#include "app/afx/afx_menu.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_image.h"
#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/res/menu_tables.h"

#include <cstdlib>

// The old items go before the table is looked up, so a failed load leaves an empty menu, and a
// reload loses check marks, grey states and pictures set earlier.
BOOL CMenu::LoadMenu(UINT nIDResource)
{
    DestroyMenu();
    const MENU_TABLE *table = findMenuTable(nIDResource);
    if (table == nullptr)
        return FALSE;
    // Set before loadItems, which copies the number into the popups it makes.
    m_nIDResource = nIDResource;
    loadItems(table->items, table->count, 0, 0);
    m_bLoaded = TRUE;
    return TRUE;
}

// Takes the items of one depth from the position on; returns the position
// after them (the first item shallower than the depth).
std::size_t CMenu::loadItems(const MENU_TEMPLATE_ITEM *items, std::size_t count, std::size_t first, int depth)
{
    std::size_t i = first;
    // With depths 0, 1, 1, 0 the outer call takes item 0 and the inner call, started at index 1,
    // takes items 1 and 2. It stops at index 3 because that item is shallower, and returns 3,
    // where the outer loop goes on.
    while (i < count && items[i].depth >= depth) {
        if (items[i].depth > depth) {
            ++i;  // a level skipped in the table: nothing to hang it on
            continue;
        }
        ITEM item;
        item.text = items[i].text != nullptr ? items[i].text : "";
        item.id = items[i].id;
        const bool hasChildren = i + 1 < count && items[i + 1].depth > depth;
        ++i;
        // Only an id of 0 followed by a deeper item makes a popup; an id of 0 without one stays a
        // separator. Deeper items after a command get no popup and are passed over by the loop.
        if (item.id == 0 && hasChildren) {
            item.popup = std::make_unique<CMenu>();
            item.popup->m_nIDResource = m_nIDResource;
            item.popup->m_bLoaded = TRUE;
            i = item.popup->loadItems(items, count, i, depth + 1);
        }
        m_items.push_back(std::move(item));
    }
    return i;
}

// Answers whether a menu was loaded until now. Popups are owned by their items, so pointers from
// GetSubMenu dangle after this.
BOOL CMenu::DestroyMenu()
{
    const BOOL was = m_bLoaded;
    m_items.clear();
    m_nIDResource = 0;
    m_bLoaded = FALSE;
    return was;
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    if (nPos < 0 || std::size_t(nPos) >= m_items.size() || m_items[std::size_t(nPos)].popup)
        return UINT(-1);
    return m_items[std::size_t(nPos)].id;
}

// The item keeps ownership. The pointer outlives an AppendMenu on this menu, which may move the
// items but not the popup itself; it does not outlive the item's removal.
CMenu *CMenu::GetSubMenu(int nPos) const
{
    if (nPos < 0 || std::size_t(nPos) >= m_items.size())
        return nullptr;
    return m_items[std::size_t(nPos)].popup.get();
}

const CMenu::ITEM *CMenu::find(UINT nID, UINT nFlags) const
{
    // A position counts in this menu only, and may land on a popup or a separator, so callers that
    // need a command must check for popup.
    if (nFlags & MF_BYPOSITION)
        return nID < m_items.size() ? &m_items[nID] : nullptr;
    // By command the search goes depth first in menu order. A popup's own id is not compared, and
    // 0 matches nothing, which keeps separators out.
    for (const ITEM &item : m_items) {
        if (item.popup) {
            if (const ITEM *inner = item.popup->find(nID, nFlags))
                return inner;
        } else if (item.id != 0 && item.id == nID) {
            return &item;
        }
    }
    return nullptr;
}

CMenu::ITEM *CMenu::find(UINT nID, UINT nFlags)
{
    // The cast is sound because this overload runs on a non-const menu, whose items are not const
    // either.
    return const_cast<ITEM *>(static_cast<const CMenu *>(this)->find(nID, nFlags));
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const char *lpszNewItem)
{
    if (nFlags & MF_POPUP)
        return FALSE;
    ITEM item;
    // A separator keeps id 0, empty text and no state, whatever the other arguments say;
    // GetMenuState recognises it by that id.
    if (!(nFlags & MF_SEPARATOR)) {
        item.id = UINT(nIDNewItem);
        item.text = lpszNewItem != nullptr ? lpszNewItem : "";
        item.state = nFlags & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    }
    m_items.push_back(std::move(item));
    m_bLoaded = TRUE;
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    if (nFlags & MF_BYPOSITION) {
        if (nPosition >= m_items.size())
            return FALSE;
        m_items.erase(m_items.begin() + std::ptrdiff_t(nPosition));
        return TRUE;
    }
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->popup) {
            if (it->popup->DeleteMenu(nPosition, nFlags))
                return TRUE;
        } else if (it->id != 0 && it->id == nPosition) {
            // Erasing invalidates the iterator, so the loop must end here. Only the first match
            // goes, and a popup emptied this way stays in its parent.
            m_items.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// Copies the pixels, so the picture does not depend on the bitmap's life; without a bitmap it
// stays 0 by 0.
CMenu::ITEM_PICTURE pictureOf(const CBitmap &bitmap)
{
    CMenu::ITEM_PICTURE picture;
    const CDIBSection *dib = bitmap.GetSafeHandle();
    if (dib == nullptr)
        return picture;
    picture.width = dib->Width();
    picture.height = dib->Height();
    picture.pixels.assign(dib->Bits(), dib->Bits() + std::size_t(picture.width) * std::size_t(picture.height));
    return picture;
}

} // namespace

BOOL CMenu::SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap *pBmpUnchecked, const CBitmap *pBmpChecked)
{
    ITEM *item = find(nPosition, nFlags);
    if (item == nullptr || item->popup)
        return FALSE;
    const bool unchecked = pBmpUnchecked != nullptr && pBmpUnchecked->GetSafeHandle() != nullptr;
    const bool checked = pBmpChecked != nullptr && pBmpChecked->GetSafeHandle() != nullptr;
    if (!unchecked && !checked) {
        // Neither state has a picture: the item's own go.
        item->pictures.reset();
        return TRUE;
    }
    if (!unchecked)
        return FALSE;
    // A fresh set replaces the old one instead of changing it, so whoever still holds the result
    // of GetMenuItemPictures keeps a consistent former set.
    auto pictures = std::make_shared<ITEM_PICTURES>();
    pictures->unchecked = pictureOf(*pBmpUnchecked);
    pictures->checked = checked ? pictureOf(*pBmpChecked) : pictures->unchecked;
    item->pictures = std::move(pictures);
    return TRUE;
}

std::shared_ptr<const CMenu::ITEM_PICTURES> CMenu::GetMenuItemPictures(UINT nPosition, UINT nFlags) const
{
    const ITEM *item = find(nPosition, nFlags);
    return item != nullptr ? item->pictures : nullptr;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const char *lpszNewItem)
{
    ITEM *item = find(nPosition, nFlags);
    if (item == nullptr || item->popup)
        return FALSE;
    item->id = UINT(nIDNewItem);
    item->text = lpszNewItem != nullptr ? lpszNewItem : "";
    // The flags are only added: a checked item (0x8) modified with MF_GRAYED (0x1) ends at 0x9.
    // Clearing takes CheckMenuItem or EnableMenuItem.
    item->state |= nFlags & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    return TRUE;
}

std::string CMenu::GetMenuString(UINT nIDItem, UINT nFlags) const
{
    const ITEM *item = find(nIDItem, nFlags);
    return item != nullptr ? item->text : std::string();
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    ITEM *item = find(nIDCheckItem, nCheck);
    if (item == nullptr)
        return UINT(-1);
    const UINT was = item->state & MF_CHECKED;
    // The one argument says both how to find the item and its new mark: 0x408 is by position and
    // checked. MF_UNCHECKED is 0, so a missing MF_CHECKED clears the mark.
    item->state = (item->state & ~UINT(MF_CHECKED)) | (nCheck & MF_CHECKED);
    return was;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    ITEM *item = find(nIDEnableItem, nEnable);
    if (item == nullptr)
        return UINT(-1);
    const UINT mask = MF_GRAYED | MF_DISABLED;
    const UINT was = item->state & mask;
    // Both grey bits are replaced together, so MF_ENABLED (0) clears them, while the check mark
    // stays.
    item->state = (item->state & ~mask) | (nEnable & mask);
    return was;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    const ITEM *item = find(nID, nFlags);
    if (item == nullptr)
        return UINT(-1);
    // The popup and separator bits are worked out here, not stored; popup is tested first because
    // a loaded popup also has id 0.
    UINT state = item->state;
    if (item->popup)
        state |= MF_POPUP;
    else if (item->id == 0)
        state |= MF_SEPARATOR;
    return state;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd *pWnd, const CRect *)
{
    UINT chosen = 0;
    if (AfxScriptActive()) {
        std::string answer;
        if (AfxScriptTakeAnswer("popup", &answer) && answer != "cancel") {
            char *end = nullptr;
            const unsigned long id = std::strtoul(answer.c_str(), &end, 10);
            // The answer must parse to its end: "12x" or an empty answer finds nothing and counts
            // as a cancel.
            const ITEM *item = end != answer.c_str() && *end == '\0' ? find(UINT(id), MF_BYCOMMAND) : nullptr;
            // A greyed item cannot be chosen, as a person could not.
            if (item != nullptr && (item->state & (MF_GRAYED | MF_DISABLED)) == 0)
                chosen = item->id;
        }
        AfxScriptLog("popup menu " + std::to_string(m_nIDResource) + " -> " +
                     (chosen != 0 ? std::to_string(chosen) : std::string("cancel")));
    } else {
        chosen = AfxShowPopupMenu(*this, x, y, pWnd);
    }
    // The caller acts on the returned command itself; no WM_COMMAND is sent on this way.
    if (nFlags & TPM_RETURNCMD)
        return BOOL(chosen);
    if (chosen == 0)
        return FALSE;
    if (pWnd != nullptr)
        pWnd->SendMessage(WM_COMMAND, WPARAM(chosen), 0);
    return TRUE;
}
