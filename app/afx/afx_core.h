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

enum : UINT {
    WM_SIZE = 0x0005,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_KEYDOWN = 0x0100,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_MOUSEWHEEL = 0x020A,
    WM_USER = 0x0400,
};
enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };
enum : UINT { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8 };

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
class CScrollBar;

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
    // Calls a window-message entry with the message's parameters.
    LRESULT CallEntry(const AFX_MSGMAP_ENTRY *entry, WPARAM wParam, LPARAM lParam);
};

// One menu item (or bar button) whose state the routing asks for.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    BOOL m_bEnableChanged = FALSE;
    void *m_pOther = nullptr;  // the item's own control, for the implementer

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
