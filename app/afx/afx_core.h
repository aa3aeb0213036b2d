// The class-library stand-in's core: its plain types, runtime classes (the
// kind-of test and creation by class), command targets with static message
// maps, and the update objects that enable and check menu items.
//
// A message map is a static table per class, chained to its base's table.
// Dispatch searches the chain most derived first: commands (WM_COMMAND by
// id or id range), update handlers (CN_UPDATE_COMMAND_UI), numbered
// messages (ON_MESSAGE) and the cracked window messages (ON_WM_...).
#pragma once

#include <bit>
#include <cstdint>

using UINT = uint32_t;
using BOOL = int;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using DWORD_PTR = uintptr_t;
using COLORREF = uint32_t;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct CPoint {
    int x = 0, y = 0;
    bool operator==(const CPoint &) const = default;
};
struct CSize {
    int cx = 0, cy = 0;
    bool operator==(const CSize &) const = default;
};
struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    bool operator==(const CRect &) const = default;
};

constexpr COLORREF RGB(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) { return WPARAM((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }
constexpr unsigned LOWORD(uintptr_t v) { return unsigned(v & 0xFFFF); }
constexpr unsigned HIWORD(uintptr_t v) { return unsigned((v >> 16) & 0xFFFF); }

// What a control answers to WM_GETDLGCODE: the keys it takes itself.
enum : UINT { DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTCHARS = 0x80 };
enum : UINT {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    // A window of its own (not a child) is shown (wParam TRUE) or hidden.
    WM_SHOWWINDOW = 0x0018,
    WM_DRAWITEM = 0x002B,
    WM_MEASUREITEM = 0x002C,
    WM_NOTIFY = 0x004E,
    WM_GETDLGCODE = 0x0087,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MOUSEWHEEL = 0x020A,
    // Files dropped on a window that accepts them: wParam is the HDROP,
    // which the handler ends with DragFinish (default handling frees it).
    WM_DROPFILES = 0x0233,
    WM_USER = 0x0400,
    // A notification handed back to the control that sent it (the
    // ..._REFLECT entries): the message plus this.
    WM_REFLECT_BASE = 0xBC00,
};

// Notification codes a control sends its parent: in WM_COMMAND's high
// word, or in WM_NOTIFY's NMHDR::code.
enum : UINT {
    BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7,
    EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
    EN_MAXTEXT = 0x0501,
    CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
    CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10,
    LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5,
    STN_CLICKED = 0, STN_DBLCLK = 1,
};
enum : UINT {
    NM_CLICK = UINT(-2), NM_DBLCLK = UINT(-3), NM_RETURN = UINT(-4), NM_SETFOCUS = UINT(-7),
    NM_KILLFOCUS = UINT(-8), NM_RELEASEDCAPTURE = UINT(-16),
    UDN_DELTAPOS = UINT(-722),
    TCN_SELCHANGE = UINT(-551), TCN_SELCHANGING = UINT(-552),
};
enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };
// Virtual keys ('A'..'Z' and '0'..'9' are their characters).
enum : UINT {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_F1 = 0x70, VK_F2 = 0x71,
};
// MK_ALT is the stand-in's own: it comes with a key's modifiers only (a
// frame's accelerators need it), never in a mouse message's flags.
enum : UINT { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_ALT = 0x20 };

class CObject;

// A class's name, size, base and (when dynamically creatable) factory.
struct CRuntimeClass {
    const char *m_lpszClassName;
    int m_nObjectSize;
    CObject *(*m_pfnCreateObject)();
    const CRuntimeClass *m_pBaseClass;

    CObject *CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass *base) const;
};

#define RUNTIME_CLASS(name) (&name::class##name)

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass *GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass *pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
    static const CRuntimeClass classCObject;
};

#define DECLARE_DYNAMIC(name)                                                                      \
public:                                                                                            \
    static const CRuntimeClass class##name;                                                        \
    const CRuntimeClass *GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name)                                                                    \
    DECLARE_DYNAMIC(name)                                                                          \
    static CObject *CreateObject();

#define IMPLEMENT_RUNTIMECLASS(name, base, factory)                                                \
    const CRuntimeClass name::class##name = {#name, int(sizeof(name)), factory, RUNTIME_CLASS(base)}; \
    const CRuntimeClass *name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS(name, base, nullptr)
#define IMPLEMENT_DYNCREATE(name, base)                                                            \
    CObject *name::CreateObject() { return new name; }                                             \
    IMPLEMENT_RUNTIMECLASS(name, base, name::CreateObject)

class CCmdTarget;
class CCmdUI;
class CMenu;
class CScrollBar;
class CWnd;
class CDC;

// A window in a notification's header; the stand-in's windows are their
// own handles.
using HWND = CWnd *;

// The header of every WM_NOTIFY: the control, its id and the code.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
using LPNMHDR = NMHDR *;

// A tool tip asking for the text of the tool under the mouse: WM_NOTIFY
// with code TTN_NEEDTEXT to the window that enabled tool tips.  The tip
// itself is a window of id 0 (so maps take it as ON_NOTIFY_EX(TTN_NEEDTEXT,
// 0, ...)); with TTF_IDISHWND in uFlags, idFrom is the tool window.  The
// handler sets lpszText to a text, or to a string table id made with
// MAKEINTRESOURCE together with hinst = AfxGetResourceHandle(), or fills
// szText.
enum : UINT { TTN_FIRST = 0u - 520u, TTN_NEEDTEXT = TTN_FIRST, TTN_GETDISPINFO = TTN_FIRST };
enum : UINT { TTF_IDISHWND = 0x0001 };
using HINSTANCE = void *;
struct TOOLTIPTEXT {
    NMHDR hdr;
    char *lpszText = nullptr;
    char szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using LPTOOLTIPTEXT = TOOLTIPTEXT *;
#define MAKEINTRESOURCE(id) (reinterpret_cast<char *>(static_cast<uintptr_t>(static_cast<uint16_t>(id))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
// The program's resources, for a tip's string table id.
HINSTANCE AfxGetResourceHandle();

enum : UINT { ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5 };
enum : UINT { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : UINT {
    ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10,
    ODS_DEFAULT = 0x20, ODS_COMBOBOXEDIT = 0x1000,
};

// What an owner-drawn control asks its parent to draw (WM_DRAWITEM): the
// item's rectangle in the control's client coordinates on hDC.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    CDC *hDC = nullptr;
    CRect rcItem;
    uintptr_t itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT *;

// What a window is made with (WM_CREATE), its place in its parent's
// client coordinates.
struct CREATESTRUCT {
    void *lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    DWORD style = 0;
    const char *lpszName = nullptr;
    const char *lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT *;

// What an owner-drawn list asks once for its item height (WM_MEASUREITEM).
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    uintptr_t itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT *;

// How a map entry's handler is called.
enum AFX_SIG : int {
    AfxSig_end = 0,
    AfxSig_vv,       // void ()
    AfxSig_vw,       // void (UINT id): command ranges
    AfxSig_cmdui,    // void (CCmdUI *)
    AfxSig_lwl,      // LRESULT (WPARAM, LPARAM): numbered messages
    AfxSig_size,     // void (UINT type, int cx, int cy)
    AfxSig_scroll,   // void (UINT code, UINT pos, CScrollBar *)
    AfxSig_wheel,    // BOOL (UINT flags, short delta, CPoint)
    AfxSig_timer,    // void (UINT_PTR id)
    AfxSig_key,      // void (UINT key, UINT repeat, UINT flags)
    AfxSig_mouse,    // void (UINT flags, CPoint)
    AfxSig_notify,   // void (NMHDR *, LRESULT *): WM_NOTIFY by code and id
    AfxSig_notify_range,  // void (UINT id, NMHDR *, LRESULT *)
    AfxSig_notify_ex,     // BOOL (UINT id, NMHDR *, LRESULT *): FALSE passes on
    AfxSig_drawitem,      // void (int id, LPDRAWITEMSTRUCT)
    AfxSig_measureitem,   // void (int id, LPMEASUREITEMSTRUCT)
    AfxSig_focus,         // void (CWnd *other)
    AfxSig_bv,            // BOOL (): reflected commands that may pass on
    AfxSig_create,        // int (LPCREATESTRUCT): -1 refuses the window
};

using AFX_PMSG = void (CCmdTarget::*)();

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    int nCode;
    UINT nID;
    UINT nLastID;
    AFX_SIG nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP *(*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY *lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP *GetThisMessageMap();                                                  \
    const AFX_MSGMAP *GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); }              \
    const AFX_MSGMAP *theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                          \
    {0, 0, 0, 0, AfxSig_end, nullptr}                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                     \
    return &map;                                                                                   \
    }

// Every handler is kept as one member-pointer type and called through its
// own type again (AfxSig_...); the bits go across unchanged.
template <class T>
AFX_PMSG afxHandler(T fn)
{
    static_assert(sizeof(T) == sizeof(AFX_PMSG));
    return std::bit_cast<AFX_PMSG>(fn);
}
template <class T>
T afxHandlerAs(AFX_PMSG fn)
{
    return std::bit_cast<T>(fn);
}
#define AFX_PMSG_OF(type, fn) afxHandler<type>(static_cast<type>(fn))

#define ON_COMMAND(id, fn)                                                                         \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), AfxSig_vv,                                        \
     AFX_PMSG_OF(void (CCmdTarget::*)(), &ThisClass::fn)},
#define ON_COMMAND_RANGE(first, last, fn)                                                          \
    {WM_COMMAND, CN_COMMAND, UINT(first), UINT(last), AfxSig_vw,                                   \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT), &ThisClass::fn)},
#define ON_UPDATE_COMMAND_UI(id, fn)                                                               \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(id), AfxSig_cmdui,                           \
     AFX_PMSG_OF(void (CCmdTarget::*)(CCmdUI *), &ThisClass::fn)},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(first), UINT(last), AfxSig_cmdui,                      \
     AFX_PMSG_OF(void (CCmdTarget::*)(CCmdUI *), &ThisClass::fn)},
#define ON_MESSAGE(message, fn)                                                                    \
    {UINT(message), 0, 0, 0, AfxSig_lwl,                                                           \
     AFX_PMSG_OF(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), &ThisClass::fn)},
#define ON_WM_SIZE()                                                                               \
    {WM_SIZE, 0, 0, 0, AfxSig_size, AFX_PMSG_OF(void (CCmdTarget::*)(UINT, int, int), &ThisClass::OnSize)},
#define ON_WM_HSCROLL()                                                                            \
    {WM_HSCROLL, 0, 0, 0, AfxSig_scroll,                                                           \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, UINT, CScrollBar *), &ThisClass::OnHScroll)},
#define ON_WM_VSCROLL()                                                                            \
    {WM_VSCROLL, 0, 0, 0, AfxSig_scroll,                                                           \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, UINT, CScrollBar *), &ThisClass::OnVScroll)},
#define ON_WM_MOUSEWHEEL()                                                                         \
    {WM_MOUSEWHEEL, 0, 0, 0, AfxSig_wheel,                                                         \
     AFX_PMSG_OF(BOOL (CCmdTarget::*)(UINT, short, CPoint), &ThisClass::OnMouseWheel)},
#define ON_WM_TIMER()                                                                              \
    {WM_TIMER, 0, 0, 0, AfxSig_timer, AFX_PMSG_OF(void (CCmdTarget::*)(UINT_PTR), &ThisClass::OnTimer)},
#define ON_WM_KEYDOWN()                                                                            \
    {WM_KEYDOWN, 0, 0, 0, AfxSig_key,                                                              \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, UINT, UINT), &ThisClass::OnKeyDown)},
#define ON_WM_LBUTTONDOWN()                                                                        \
    {WM_LBUTTONDOWN, 0, 0, 0, AfxSig_mouse,                                                        \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::OnLButtonDown)},

// Control notifications (WM_COMMAND with the code in the high word and the
// control in lParam).  BN_CLICKED is 0, so a click and a command share
// their entries.
#define ON_CONTROL(code, id, fn)                                                                   \
    {WM_COMMAND, int(code), UINT(id), UINT(id), AfxSig_vv, AFX_PMSG_OF(void (CCmdTarget::*)(), &ThisClass::fn)},
#define ON_CONTROL_RANGE(code, first, last, fn)                                                    \
    {WM_COMMAND, int(code), UINT(first), UINT(last), AfxSig_vw,                                    \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT), &ThisClass::fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
// A control's own handling of the notification it sends (tried before the
// parent's map); the _EX form's FALSE lets the parent have it too.
#define ON_CONTROL_REFLECT(code, fn)                                                               \
    {WM_REFLECT_BASE + WM_COMMAND, int(code), 0, 0, AfxSig_vv,                                     \
     AFX_PMSG_OF(void (CCmdTarget::*)(), &ThisClass::fn)},
#define ON_CONTROL_REFLECT_EX(code, fn)                                                            \
    {WM_REFLECT_BASE + WM_COMMAND, int(code), 0, 0, AfxSig_bv,                                     \
     AFX_PMSG_OF(BOOL (CCmdTarget::*)(), &ThisClass::fn)},
#define ON_EN_CHANGE_REFLECT(fn) ON_CONTROL_REFLECT(EN_CHANGE, fn)
#define ON_EN_KILLFOCUS_REFLECT(fn) ON_CONTROL_REFLECT(EN_KILLFOCUS, fn)
#define ON_CBN_SELCHANGE_REFLECT(fn) ON_CONTROL_REFLECT(CBN_SELCHANGE, fn)
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(BN_CLICKED, fn)

// WM_NOTIFY by code and control id: void fn(NMHDR *, LRESULT *result).
#define ON_NOTIFY(code, id, fn)                                                                    \
    {WM_NOTIFY, int(code), UINT(id), UINT(id), AfxSig_notify,                                      \
     AFX_PMSG_OF(void (CCmdTarget::*)(NMHDR *, LRESULT *), &ThisClass::fn)},
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                     \
    {WM_NOTIFY, int(code), UINT(first), UINT(last), AfxSig_notify_range,                           \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, NMHDR *, LRESULT *), &ThisClass::fn)},
#define ON_NOTIFY_EX(code, id, fn)                                                                 \
    {WM_NOTIFY, int(code), UINT(id), UINT(id), AfxSig_notify_ex,                                   \
     AFX_PMSG_OF(BOOL (CCmdTarget::*)(UINT, NMHDR *, LRESULT *), &ThisClass::fn)},
#define ON_NOTIFY_REFLECT(code, fn)                                                                \
    {WM_REFLECT_BASE + WM_NOTIFY, int(code), 0, 0, AfxSig_notify,                                  \
     AFX_PMSG_OF(void (CCmdTarget::*)(NMHDR *, LRESULT *), &ThisClass::fn)},

#define ON_WM_DRAWITEM()                                                                           \
    {WM_DRAWITEM, 0, 0, 0, AfxSig_drawitem,                                                        \
     AFX_PMSG_OF(void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT), &ThisClass::OnDrawItem)},
#define ON_WM_MEASUREITEM()                                                                        \
    {WM_MEASUREITEM, 0, 0, 0, AfxSig_measureitem,                                                  \
     AFX_PMSG_OF(void (CCmdTarget::*)(int, LPMEASUREITEMSTRUCT), &ThisClass::OnMeasureItem)},
#define ON_WM_CHAR()                                                                               \
    {WM_CHAR, 0, 0, 0, AfxSig_key, AFX_PMSG_OF(void (CCmdTarget::*)(UINT, UINT, UINT), &ThisClass::OnChar)},
#define ON_WM_KEYUP()                                                                              \
    {WM_KEYUP, 0, 0, 0, AfxSig_key, AFX_PMSG_OF(void (CCmdTarget::*)(UINT, UINT, UINT), &ThisClass::OnKeyUp)},
#define ON_WM_SETFOCUS()                                                                           \
    {WM_SETFOCUS, 0, 0, 0, AfxSig_focus, AFX_PMSG_OF(void (CCmdTarget::*)(CWnd *), &ThisClass::OnSetFocus)},
#define ON_WM_KILLFOCUS()                                                                          \
    {WM_KILLFOCUS, 0, 0, 0, AfxSig_focus, AFX_PMSG_OF(void (CCmdTarget::*)(CWnd *), &ThisClass::OnKillFocus)},
#define ON_WM_CREATE()                                                                             \
    {WM_CREATE, 0, 0, 0, AfxSig_create, AFX_PMSG_OF(int (CCmdTarget::*)(LPCREATESTRUCT), &ThisClass::OnCreate)},
#define ON_WM_DESTROY()                                                                            \
    {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_PMSG_OF(void (CCmdTarget::*)(), &ThisClass::OnDestroy)},
#define ON_WM_CLOSE()                                                                              \
    {WM_CLOSE, 0, 0, 0, AfxSig_vv, AFX_PMSG_OF(void (CCmdTarget::*)(), &ThisClass::OnClose)},
#define ON_WM_LBUTTONUP()                                                                          \
    {WM_LBUTTONUP, 0, 0, 0, AfxSig_mouse,                                                          \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::OnLButtonUp)},
#define ON_WM_LBUTTONDBLCLK()                                                                      \
    {WM_LBUTTONDBLCLK, 0, 0, 0, AfxSig_mouse,                                                      \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::OnLButtonDblClk)},
#define ON_WM_RBUTTONDOWN()                                                                        \
    {WM_RBUTTONDOWN, 0, 0, 0, AfxSig_mouse,                                                        \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::OnRButtonDown)},
#define ON_WM_RBUTTONUP()                                                                          \
    {WM_RBUTTONUP, 0, 0, 0, AfxSig_mouse,                                                          \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::OnRButtonUp)},

// What OnCmdMsg reports about the handler it found without calling it.
struct AFX_CMDHANDLERINFO {
    CCmdTarget *pTarget = nullptr;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Handles the command or update by this target's map; with handler
    // info, only reports whether a handler exists.  Routing classes
    // override this to pass what they leave on to the next target.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo);

    static const AFX_MSGMAP *GetThisMessageMap();
    virtual const AFX_MSGMAP *GetMessageMap() const;

protected:
    // The first entry of the map chain for the message (and command id).
    const AFX_MSGMAP_ENTRY *FindEntry(UINT message, int code, UINT id) const;
    // Calls a window-message entry with the message's parameters (all but
    // the WM_NOTIFY forms, which need the result slot).
    LRESULT CallEntry(const AFX_MSGMAP_ENTRY *entry, WPARAM wParam, LPARAM lParam);
};

// One menu item (or bar button) whose state the routing asks for.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    BOOL m_bEnableChanged = FALSE;
    void *m_pOther = nullptr;  // the item's own control, for the implementer
    // A frame menu's item: the popup that holds it (m_nIndex its position);
    // a handler may rewrite the popup, whose items are then shown anew.
    CMenu *m_pMenu = nullptr;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetText(const char *text);

    // Asks the target (and its routing); an item no handler claims is
    // disabled when disableIfNoHandler.
    BOOL DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHandler);

    // The last state set, for the item to show.
    BOOL enabled = TRUE;
    int checked = 0;
};
