/*
 * Carries the run-time parts behind the message-map macros: class ancestry, map lookup, handler
 * calls and menu-item updating. A command enters through OnCmdMsg, which finds its entry with
 * FindEntry and calls the handler by the entry's signature tag; window messages have their
 * parameters unpacked in CallEntry instead. CCmdUI::DoUpdate drives OnCmdMsg up to twice, first
 * for an update handler and then, if nothing set the state, to learn whether a command handler
 * exists.
 */
#include "app/afx/afx_core.h"

// The root of each ancestry chain: its null base ends the walk in IsDerivedFrom, and its null
// factory makes CreateObject answer null.
const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), nullptr, nullptr};
const CRuntimeClass *CObject::GetRuntimeClass() const { return &classCObject; }

// Compares addresses, not names, so each class needs its one static record. A class counts as
// derived from itself; a null base gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass *base) const
{
    for (const CRuntimeClass *c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP *CCmdTarget::GetThisMessageMap()
{
    // The AfxSig_end entry stops the scan of a table, and the null base function in the map below
    // stops the walk up the chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// GetMessageMap is virtual, so the search starts at the object's own class and a derived entry
// hides its base's. Within one table the first match wins, so a single id listed before a range
// that covers it takes precedence.
const AFX_MSGMAP_ENTRY *CCmdTarget::FindEntry(UINT message, int code, UINT id) const
{
    for (const AFX_MSGMAP *map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY *e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            // Window messages carry code 0 and id 0, as their entries do.
            if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    const AFX_MSGMAP_ENTRY *e = FindEntry(WM_COMMAND, nCode, nID);
    if (e == nullptr)
        return FALSE;
    // A query only: the handler is not run, and pExtra is not touched, so it may be null here.
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    switch (e->nSig) {
    case AfxSig_vv:
        (this->*e->pfn)();
        break;
    case AfxSig_vw:
        (this->*afxHandlerAs<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
        break;
    case AfxSig_cmdui: {
        auto *cmdUI = static_cast<CCmdUI *>(pExtra);
        // Cleared right before the call, so that afterwards the flag tells whether this handler
        // called Enable.
        cmdUI->m_bEnableChanged = FALSE;
        (this->*afxHandlerAs<void (CCmdTarget::*)(CCmdUI *)>(e->pfn))(cmdUI);
        // A handler that sets nothing leaves the item as the next target's.
        return TRUE;
    }
    // Other signatures count as not handled, so a routing override can still try its next target.
    default:
        return FALSE;
    }
    return TRUE;
}

LRESULT CCmdTarget::CallEntry(const AFX_MSGMAP_ENTRY *e, WPARAM wParam, LPARAM lParam)
{
    switch (e->nSig) {
    case AfxSig_lwl:
        return (this->*afxHandlerAs<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(e->pfn))(wParam, lParam);
    // The words pass through int16_t to keep their sign: a low word of 0xFFFF arrives as -1, not
    // 65535.
    case AfxSig_size:
        (this->*afxHandlerAs<void (CCmdTarget::*)(UINT, int, int)>(e->pfn))(
            UINT(wParam), int(int16_t(LOWORD(uintptr_t(lParam)))), int(int16_t(HIWORD(uintptr_t(lParam)))));
        return 0;
    case AfxSig_scroll:
        // The position takes the high bits of the parameter: 32 bits, as
        // the widgets report it, not a 16-bit word.
        (this->*afxHandlerAs<void (CCmdTarget::*)(UINT, UINT, CScrollBar *)>(e->pfn))(
            LOWORD(wParam), UINT(uint64_t(wParam) >> 16), reinterpret_cast<CScrollBar *>(lParam));
        return 0;
    // The wheel delta is signed too: a high word of 0xFF88 becomes -120.
    case AfxSig_wheel:
        return (this->*afxHandlerAs<BOOL (CCmdTarget::*)(UINT, short, CPoint)>(e->pfn))(
            LOWORD(wParam), short(int16_t(HIWORD(wParam))),
            CPoint{int(int16_t(LOWORD(uintptr_t(lParam)))), int(int16_t(HIWORD(uintptr_t(lParam))))});
    case AfxSig_timer:
        (this->*afxHandlerAs<void (CCmdTarget::*)(UINT_PTR)>(e->pfn))(UINT_PTR(wParam));
        return 0;
    case AfxSig_key:
        (this->*afxHandlerAs<void (CCmdTarget::*)(UINT, UINT, UINT)>(e->pfn))(
            UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case AfxSig_mouse:
        (this->*afxHandlerAs<void (CCmdTarget::*)(UINT, CPoint)>(e->pfn))(
            UINT(wParam), CPoint{int(int16_t(LOWORD(uintptr_t(lParam)))), int(int16_t(HIWORD(uintptr_t(lParam))))});
        return 0;
    case AfxSig_vv:
        (this->*e->pfn)();
        return 0;
    case AfxSig_bv:
        return (this->*afxHandlerAs<BOOL (CCmdTarget::*)()>(e->pfn))();
    case AfxSig_create:
        return (this->*afxHandlerAs<int (CCmdTarget::*)(LPCREATESTRUCT)>(e->pfn))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
    case AfxSig_drawitem:
        (this->*afxHandlerAs<void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT)>(e->pfn))(
            int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_measureitem:
        (this->*afxHandlerAs<void (CCmdTarget::*)(int, LPMEASUREITEMSTRUCT)>(e->pfn))(
            int(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_focus:
        (this->*afxHandlerAs<void (CCmdTarget::*)(CWnd *)>(e->pfn))(reinterpret_cast<CWnd *>(wParam));
        return 0;
    // The WM_NOTIFY signatures also end here uncalled, because their handlers need a result slot
    // this method does not have.
    default:
        return 0;
    }
}

void CCmdUI::Enable(BOOL bOn)
{
    enabled = bOn;
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) { checked = nCheck; }
void CCmdUI::SetText(const char *) {}

BOOL CCmdUI::DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHandler)
{
    // Without this, a flag left from an earlier update would hide that no handler was found this
    // time.
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // An update handler that only calls SetCheck leaves the flag clear, so the item's enabled
    // state is still decided here.
    if (bDisableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // Passing info keeps the command from being carried out while its menu item is merely
        // being updated.
        BOOL hasCommand = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(hasCommand);
    }
    // Reports the update pass alone: an item enabled just because its command has a handler still
    // answers FALSE.
    return handled;
}

HINSTANCE AfxGetResourceHandle()
{
    // Only the address matters: it is non-null and the same on each call, so it can be compared as
    // a handle.
    static char resources;
    return &resources;
}
