// Windows, frames, documents, views and the application object of the
// class-library stand-in.  Each window has a peer widget (app/afx/qt/); the
// classes here are free of Qt, so the layers above never include it.
//
// Commands route as the class library routes them: the active view, its
// document, the child frame, the MDI frame, the application; the first
// handler found runs and nothing after it.
#pragma once

#include "app/afx/afx_core.h"
#include "app/afx/afx_image.h"
#include "app/afx/afx_thread.h"
#include "app/res/window_styles.h"

#include <memory>
#include <string>
#include <vector>

class CDC;
class CDocument;
class CView;
class CBitmap;
class CFrameWnd;
class CMDIChildWnd;
class CDocTemplate;
class COleDataObject;
class CControlBar;
class CMenu;
class CDataExchange;
class CFont;
struct WND_PEER;
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_BOTH = 3 };
enum : UINT {
    SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
};
enum : UINT { SIF_RANGE = 1, SIF_PAGE = 2, SIF_POS = 4, SIF_DISABLENOSCROLL = 8, SIF_ALL = 7 };
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_MAXIMIZE = 3, SW_SHOW = 5, SW_RESTORE = 9 };
enum : int {
    SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CXSIZE = 30,
    SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79
};
// Message box styles and answers.
enum : UINT {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
    MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFF;

struct SCROLLINFO {
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// Whether a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) is down now, as
// the input seen so far left it: the high bit (0x8000) set while it is.
// Other keys answer 0.
int16_t GetKeyState(int nVirtKey);

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // Makes the peer as a child of the parent (or a top-level window).
    BOOL Create(CWnd *pParent, const CRect &rect, DWORD dwStyle);
    BOOL DestroyWindow();
    // Whether the object is a window object not yet deleted whose window
    // stands and is not on its way out (a modal message during a long step
    // may have let the user close it).
    static BOOL IsLiveObject(const CWnd *window);
    // Lays out the window and its children at their present sizes even
    // while it is hidden, as a window system that sizes children on
    // creation would have them (a frame measured before it shows).
    void LayOutNow();
    BOOL IsWindow() const { return m_peer != nullptr; }
    WND_PEER *Peer() const { return m_peer; }
    // Files dragged in from another program and dropped on the window
    // arrive as WM_DROPFILES (afx_ole.h has the list's calls).
    void DragAcceptFiles(BOOL bAccept = TRUE);

    // SendMessage calls the window procedure now; PostMessage queues the
    // message on the event loop, to run after the current handler returns.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Key translation before dispatch (accelerators); TRUE when consumed.
    virtual BOOL PreTranslateKey(UINT key, UINT modifiers);
    // The same for a released key (never for an auto-repeat's); TRUE when
    // consumed, and the window does not see the key-up.
    virtual BOOL PreTranslateKeyUp(UINT key, UINT modifiers);
    // The character a pressed key types, when no window took the key
    // itself; TRUE when consumed, and the window sees neither the key nor
    // the character.
    virtual BOOL PreTranslateChar(UINT character, UINT modifiers);
    // Tool tips for the controls inside this window: the text of the one
    // the mouse rests on comes from this window's TTN_NEEDTEXT handler.
    BOOL EnableToolTips(BOOL bEnable = TRUE);
    BOOL ToolTipsEnabled() const { return m_bToolTips; }

    CWnd *GetParent() const { return m_pParent; }
    CFrameWnd *GetParentFrame() const;
    void ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    // Shown maximized (SW_MAXIMIZE), until SW_SHOWNORMAL or SW_RESTORE.
    BOOL IsZoomed() const;
    void GetClientRect(CRect *rect) const;
    void GetWindowRect(CRect *rect) const;
    void MoveWindow(const CRect &rect);
    // The outer size only (no move, no activation).
    void SetWindowSize(int cx, int cy);
    // The least size the user may drag a sizing border to (a dialog with
    // a sizing border starts with its template's size).
    void SetMinTrackSize(int cx, int cy);
    // The largest size the user may drag a sizing border to; a side equal
    // to its least size cannot change.
    void SetMaxTrackSize(int cx, int cy);
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    void ScrollWindow(int dx, int dy);
    void SetWindowText(const char *text);
    std::string GetWindowText() const;
    void SetFocus();
    BOOL HasFocus() const;

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);
    void SetCapture();
    static void ReleaseCapture();
    static CWnd *GetCapture();
    static UINT GetDoubleClickTime();
    // SM_CXVSCROLL, SM_CYHSCROLL: the width of a vertical and the height of
    // a horizontal scroll bar; SM_XVIRTUALSCREEN ... SM_CYVIRTUALSCREEN: the
    // left, top, width and height of the rectangle all screens make (0
    // without a screen).
    static int GetSystemMetrics(int index);
    // Lines a wheel notch scrolls; WHEEL_PAGESCROLL for a page.  Qt's
    // setting has no page a notch, so setting it is kept here.
    static UINT GetWheelScrollLines();
    static void SetWheelScrollLines(UINT lines);

    DWORD GetStyle() const { return m_style; }
    void ModifyStyle(DWORD remove, DWORD add);

    // Scroll bars as the class library keeps them: range nMin..nMax, a
    // page, and a position up to nMax - nPage + 1.
    BOOL SetScrollInfo(int nBar, const SCROLLINFO &info, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, SCROLLINFO *info, UINT mask = SIF_ALL) const;
    int GetScrollPos(int nBar) const;
    int SetScrollPos(int nBar, int pos, BOOL bRedraw = TRUE);
    void SetScrollRange(int nBar, int minPos, int maxPos, BOOL bRedraw = TRUE);
    int GetScrollLimit(int nBar) const;
    void ShowScrollBar(int nBar, BOOL bShow = TRUE);
    void EnableScrollBarCtrl(int nBar, BOOL bEnable = TRUE);
    BOOL IsScrollBarEnabled(int nBar) const;

    // Painting: the peer hands a device context over the client area.
    virtual void OnPaintDC(CDC *pDC);
    // The window's widget is going away; frames and views delete themselves.
    virtual void PostNcDestroy();
    void PeerDestroyed();

    // The peer widget made for this window (a plain widget here).
    virtual WND_PEER *CreatePeer(CWnd *pParent);

    // ---- child windows and controls by id
    // A child window of a window class (WC_BUTTON, WC_EDIT, ...; null or
    // an unknown class for a plain window) with its text and id.
    BOOL Create(const char *lpszClassName, const char *lpszWindowName, DWORD dwStyle, const CRect &rect,
                CWnd *pParentWnd, UINT nID);
    int GetDlgCtrlID() const { return int(m_nID); }
    int SetDlgCtrlID(int nID);
    // The child with the id: the object attached to it (a subclassing
    // object, else the control class of its window class); null if none.
    CWnd *GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, const char *text);
    std::string GetDlgItemText(int nID) const;
    int GetDlgItemText(int nID, std::string &text) const;
    void SetDlgItemInt(int nID, UINT value, BOOL bSigned = TRUE);
    // The number in the child's text; *pTrans FALSE when it is none.
    UINT GetDlgItemInt(int nID, BOOL *pTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nID, UINT nCheck);
    UINT IsDlgButtonChecked(int nID) const;
    // Checks nIDCheck and clears the other buttons first..last.
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Attaches this object to the parent's child of the id: its messages
    // and keys reach this object's map before the control acts on them.
    BOOL SubclassDlgItem(UINT nID, CWnd *pParent);
    // The next (or previous) child with a tab stop after pCtl, round.
    CWnd *GetNextDlgTabItem(CWnd *pCtl, BOOL bPrevious = FALSE) const;
    // The windows below this one, in creation (tab) order.
    std::vector<CWnd *> GetChildren() const;
    BOOL IsChild(const CWnd *pWnd) const;

    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    static CWnd *GetFocus();
    void ClientToScreen(CPoint *point) const;
    void ScreenToClient(CPoint *point) const;
    void ClientToScreen(CRect *rect) const;
    void ScreenToClient(CRect *rect) const;
    void SetFont(CFont *pFont, BOOL bRedraw = TRUE);
    HWND GetSafeHwnd() const { return m_peer != nullptr ? const_cast<CWnd *>(this) : nullptr; }

    // Data exchange between the window's controls and its members:
    // FALSE fills the controls, TRUE reads and checks them (FALSE answered
    // when a check fails).
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange *pDX);

    // The stand-in's message box (through the scripted hook when it runs).
    int MessageBox(const char *lpszText, const char *lpszCaption = nullptr, UINT nType = MB_OK);

    // The default handling of the message being handled now (the
    // control's own, for a subclassed control).
    LRESULT Default();
    // A notification the parent received from this control, offered to
    // this control's ..._REFLECT entries first; TRUE when it took it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
    // WM_NOTIFY: the control's reflected entry, then this map's.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult);

    // The default handlers a derived map calls on to.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSetFocus(CWnd *pOldWnd);
    void OnKillFocus(CWnd *pNewWnd);
    // Owner drawing: hands the item to the control's own DrawItem /
    // MeasureItem (through its OnChildNotify).
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    // WM_CREATE once the window stands; a handler's -1 takes the window
    // away again (FALSE).
    BOOL SendCreate(const char *lpszClassName, const char *lpszWindowName);
    void DropPeer();

    WND_PEER *m_peer = nullptr;
    CWnd *m_pParent = nullptr;
    DWORD m_style = 0;
    SCROLLINFO m_bars[2];
    bool m_barShown[2] = {false, false};
    bool m_barEnabled[2] = {true, true};
    UINT m_nID = 0;
    BOOL m_bToolTips = FALSE;
    // The message being handled now, for Default().
    struct CURRENT_MSG {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const CURRENT_MSG *m_pCurrentMsg = nullptr;
    friend struct CONTROL_ACCESS;
};

class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;
    virtual BOOL OnNewDocument();
    // Reads the file into the document; FALSE when it cannot.
    virtual BOOL OnOpenDocument(const char *lpszPathName);
    // The path of the document's file; the program's documents also list
    // it among the recent files when asked.
    virtual void SetPathName(const char *path, BOOL bAddToMRU = TRUE)
    {
        (void)bAddToMRU;
        m_strPathName = path;
    }
    // The modified flag, which the document keeps for its own use.
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    // The questions before a document's window closes: FALSE keeps it.
    virtual BOOL SaveModified() { return TRUE; }
    virtual BOOL CanCloseFrame(CFrameWnd *pFrame)
    {
        (void)pFrame;
        return SaveModified();
    }
    const std::string &GetPathName() const { return m_strPathName; }
    void AddView(CView *pView);
    void RemoveView(CView *pView);
    const std::vector<CView *> &Views() const { return m_views; }
    void SetTitle(const char *title) { m_strTitle = title; }
    const std::string &GetTitle() const { return m_strTitle; }
    CDocTemplate *GetDocTemplate() const { return m_pDocTemplate; }
    void UpdateAllViews(CView *pSender);
    CDocTemplate *m_pDocTemplate = nullptr;
    BOOL m_bAutoDelete = TRUE;

protected:
    std::vector<CView *> m_views;
    std::string m_strTitle;
    std::string m_strPathName;
    BOOL m_bModified = FALSE;
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;
    CDocument *GetDocument() const { return m_pDocument; }
    // The view first, then its document.
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    virtual void OnDraw(CDC *pDC) = 0;
    virtual void OnPrepareDC(CDC *pDC);
    virtual void OnInitialUpdate() { OnUpdate(nullptr); }
    virtual void OnUpdate(CView *) { Invalidate(); }
    // Another child frame came to the front: the view going back hears it
    // first (FALSE), then the view coming forward (TRUE), each given both.
    virtual void OnActivateView(BOOL bActivate, CView *pActivateView, CView *pDeactiveView)
    {
        (void)bActivate;
        (void)pActivateView;
        (void)pDeactiveView;
    }
    void OnPaintDC(CDC *pDC) override;
    void PostNcDestroy() override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    // Drops, once a COleDropTarget is registered for the view (afx_ole.h):
    // the effect (DROPEFFECT_...) the drop would have; none by default.
    virtual DWORD OnDragEnter(COleDataObject *, DWORD, CPoint) { return 0; }
    virtual DWORD OnDragOver(COleDataObject *, DWORD, CPoint) { return 0; }
    virtual void OnDragLeave() {}
    virtual BOOL OnDrop(COleDataObject *, DWORD, CPoint) { return FALSE; }
    CDocument *m_pDocument = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    // Its bars outlive it only as windows about to go.
    ~CFrameWnd() override;
    // A top-level frame with the menu and accelerators of the resource.
    BOOL LoadFrame(UINT nIDResource, CWnd *pParent = nullptr);
    // The active view first, then the frame, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    virtual CFrameWnd *GetActiveFrame() { return this; }
    CView *GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView *pView) { m_pViewActive = pView; }
    CDocument *GetActiveDocument() const;
    // Brings the menu's items up to date through the routing (before a
    // popup shows).
    void UpdateMenuItems(UINT nIDResource);
    // The stand-in's own: the frame's menu bar taken away (a full-screen
    // frame) or put back; the menu and its accelerators stay the frame's.
    void ShowMenuBar(BOOL bShow);
    BOOL IsMenuBarShown() const;
    // The menu bar's top-level items by position (MF_BYPOSITION on the
    // frame's menu): their count, their text with its '&', and whether
    // they open.  A disabled one shows greyed and drops nothing.
    int GetMenuBarItemCount() const;
    std::string GetMenuBarItemText(int nPos) const;
    void EnableMenuBarItem(int nPos, BOOL bEnable);
    BOOL IsMenuBarItemEnabled(int nPos) const;
    // The frame's menu as loaded from its resource: the bar shows it, and
    // a popup's items are asked for their state and shown anew from it
    // each time the popup opens.  Null for a frame without a menu.
    CMenu *GetMenu() const { return m_frameMenu.get(); }
    // Creates the view of the class in this frame, attached to the document.
    CView *CreateView(const CRuntimeClass *viewClass, CDocument *pDoc);
    void PostNcDestroy() override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    UINT m_nIDResource = 0;

    // Control bars (afx_bars.h): the sides bars may dock on (CBRS_ALIGN_...),
    // docking on a side (AFX_IDW_DOCKBAR_...; 0 the first the bar allows)
    // and floating, the bars' state in the profile's sections
    // "<profile>-Bar<n>", and their items brought up to date at idle.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar *pBar, UINT nDockBarID = 0, const CRect *lpRect = nullptr);
    void FloatControlBar(CControlBar *pBar, CPoint point, DWORD dwStyle = 0x2000);
    void ShowControlBar(CControlBar *pBar, BOOL bShow, BOOL bDelay);
    CControlBar *GetControlBar(UINT nID) const;
    void SaveBarState(const char *lpszProfileName) const;
    void LoadBarState(const char *lpszProfileName);
    void RecalcLayout(BOOL bNotify = TRUE);
    void OnIdleUpdateCmdUI();
    // The status bar's message pane, if the frame has a status bar.
    void SetMessageText(const char *lpszText);
    std::vector<CControlBar *> m_listControlBars;
    DWORD m_dwDockStyle = 0;

protected:
    CView *m_pViewActive = nullptr;
    std::shared_ptr<CMenu> m_frameMenu;
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    // The active child frame first, then as a frame.
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    CFrameWnd *GetActiveFrame() override;
    CMDIChildWnd *MDIGetActive() const;
    // Brings the child frame to the front as the active one.
    void MDIActivate(CWnd *pWndActivate);
    std::vector<CMDIChildWnd *> MDIChildren() const;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnWindowCascade();
    void OnWindowTile();
    void OnUpdateArrangeChildren(CCmdUI *pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    BOOL CreateChild(CMDIFrameWnd *pFrame);
    // The view, its document and this frame; the MDI frame and the
    // application come after, through the MDI frame.
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    CMDIFrameWnd *GetMDIFrame() const { return m_pMDIFrame; }
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    CMDIFrameWnd *m_pMDIFrame = nullptr;
};

// Documents of one kind: their document, frame and view classes.
class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    CDocTemplate(UINT nIDResource, const CRuntimeClass *docClass, const CRuntimeClass *frameClass,
                 const CRuntimeClass *viewClass);
    ~CDocTemplate() override;
    // A new empty document in a new child frame of the main frame.
    virtual CDocument *OpenDocumentFile(const char *path);
    void RemoveDocument(CDocument *pDoc);
    const std::vector<CDocument *> &Documents() const { return m_docs; }

protected:
    // A document of the template's class with its child frame and view in
    // the main frame, the document listed; FALSE with nothing kept when one
    // of them cannot be made.
    BOOL MakeDocumentFrameAndView(CDocument *&doc, CMDIChildWnd *&frame, CView *&view);

    UINT m_nIDResource;
    const CRuntimeClass *m_docClass;
    const CRuntimeClass *m_frameClass;
    const CRuntimeClass *m_viewClass;
    std::vector<CDocument *> m_docs;
};

class CDocManager {
public:
    ~CDocManager();
    void AddDocTemplate(CDocTemplate *pTemplate) { m_templates.emplace_back(pTemplate); }
    // File New with one template: that template's new document.
    CDocument *OnFileNew();
    const std::vector<std::unique_ptr<CDocTemplate>> &Templates() const { return m_templates; }

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

// The application object is the main thread's CWinThread.
class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Needs the Qt application to exist (see app/afx/qt/app_host.h).
    CWinApp();
    ~CWinApp() override;

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override { return 0; }
    // Runs the event loop until the application quits; its exit status.
    int Run();
    // Idle work: called with 0, 1, ... while it returns non-zero, whenever
    // the event loop is about to wait; input and commands start it over at
    // 0, paint and timers do not.
    BOOL OnIdle(int32_t lCount) override;
    // Input or a command arrived: idle work starts over at 0.
    void ResetIdle();

    // The profile: sections and values of the settings file.
    int GetProfileInt(const char *section, const char *entry, int fallback);
    BOOL WriteProfileInt(const char *section, const char *entry, int value);
    std::string GetProfileString(const char *section, const char *entry, const char *fallback = "");
    BOOL WriteProfileString(const char *section, const char *entry, const char *value);
    // Recent files, newest first, at most four, kept in [Recent File List].
    void AddToRecentFileList(const char *path);
    std::vector<std::string> RecentFiles();

    // Icons and cursors of the resources, and the standard cursors.
    HICON LoadIcon(UINT nIDResource) const { return AfxLoadIcon(nIDResource); }
    HCURSOR LoadCursor(UINT nIDResource) const { return AfxLoadCursor(nIDResource); }
    HCURSOR LoadStandardCursor(UINT nIDCursor) const { return AfxLoadStandardCursor(nIDCursor); }

    void OnFileNew();
    void OnAppExit();
    CDocManager &DocManager() { return m_docManager; }
    void AddDocTemplate(CDocTemplate *pTemplate) { m_docManager.AddDocTemplate(pTemplate); }

    // The caption of message boxes.
    const char *m_pszAppName = "lensworks";
    int32_t m_idleCount = 0;
    bool m_idleActive = true;

    struct IMPL;
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<IMPL> m_impl;
    CDocManager m_docManager;
};

CWinApp *AfxGetApp();

// A program's start on the stand-in: the toolkit's application object
// first (every window needs it), then the program's own application from
// `makeApp`, its InitInstance, the scripted input hook and the event loop.
// Answers the exit status: 1 when InitInstance refuses.
int AfxWinMain(int &argc, char **argv, CWinApp *(*makeApp)());

// The tip a tool window shows: asked of the nearest window above it that
// enabled tool tips, as the mouse resting on it would ask; empty when
// nobody answers.
std::string AfxToolTipTextOf(CWnd *pTool);
