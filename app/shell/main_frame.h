// CMainFrame: the engine's MDI frame window, made once at start-up from
// menu 6344.  It keeps the hand-off list through which a second start of
// the program passes its words, drains it (the presentation program's
// request word runs File New, a known picture or operation-list file
// opens, anything else is reported by name), routes commands through a
// command window when one is set, hides instead of closing while a
// document is open, and keeps its placement in the "Apps" section.
#pragma once

#include "app/afx/afx_bars.h"
#include "app/afx/afx_wnd.h"
#include "app/controls/main_toolbar.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

// The word with which the presentation program asks for a new document.
constexpr const char *PRESENTATION_REQUEST_WORD = "ActivateFromPowerPoint";
// Posted to the frame to drain the hand-off list once the call that filled
// it has been answered.
constexpr UINT WM_DRAIN_HANDOFF = WM_USER + 0x2F0;
// Posted while a document closes: its Documents entries go once it is gone.
constexpr UINT WM_FORGET_CLOSED_DOCUMENTS = WM_USER + 0x2F1;

class CDocumentsMenu;
class CShellLibrarySheet;
class CMenu;
class CTessalyView;
class INT_OBJECT;

// The frame is its toolbar's link: the zoom box acts on its active view.
class CMainFrame : public CMDIFrameWnd, public MAIN_TOOLBAR_LINK {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Loads the frame from the resource: menu, title, the main toolbar
    // (with its zoom box) docked at the top and the status bar with its
    // message pane and the CAP, NUM and SCRL indicators.  FALSE when any
    // of them cannot be made.
    BOOL Create(UINT nIDResource);
    CMainToolBar &ToolBar() { return m_wndToolBar; }
    // The toolbar's zoom box shows the zoom level of the session's current
    // editor (any other editor's level is ignored).
    void SyncZoomCombo(int32_t zoomLevel);

    // MAIN_TOOLBAR_LINK: the active picture view's zoom.
    bool HasMainWindow() override;
    bool ActiveFrameVisible() override;
    bool HasActiveView() override;
    void ZoomInTo(int factor) override;
    void ZoomOutTo(int factor) override;
    void FitZoomToWindow() override;
    void SetZoom(int factor) override;
    // The active child frame's picture view, or null.
    CTessalyView *ActivePictureView() const;
    // The recently used source images ("RecentSrcImage0" to 9 of section
    // "General"), read when the frame is made and written when it goes.
    static constexpr int RECENT_SOURCE_COUNT = 10;
    std::string m_recentSrcImages[RECENT_SOURCE_COUNT];
    // The session's source slots and the recent source images from and to
    // section "General": read when the frame is made (FALSE, the error
    // shown, when a slot refuses), written when it closes and goes.
    BOOL ReadSourceSettings();
    void WriteSourceSettings();
    CStatusBar &StatusBar() { return m_wndStatusBar; }

    // The hand-off list: words in arrival order.
    void AddHandOffWords(const std::vector<std::string> &words);
    const std::deque<std::string> &HandOffList() const { return m_handOff; }
    void DrainHandOffList();
    // The engine was asked to come forward: restored, raised, activated.
    void ActivateFromOutside();

    // 0: the frame never asks for more idle time.
    BOOL OnIdleHook(int32_t lCount);

    // Commands go to the command window first when one is set.
    void SetCommandWindow(CWnd *pWnd);
    CWnd *GetCommandWindow() const { return m_pCommandWindow; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    UINT LastCommandId() const { return m_lastCommandId; }
    // System commands (0xF000 and above) that reached default handling.
    int m_systemCommandsHandled = 0;

    // The active MDI child's document, or null.
    CDocument *ActiveDocument() const;
    // Puts the document at the head of the recent and open documents.
    void AddRecentDocument(CDocument *pDoc, BOOL bOpen);
    // The documents still open, most recent first.
    const std::deque<CDocument *> &RecentDocuments();
    // A document's window came forward: it goes to the head of the list.
    void NoteDocumentActivated(CDocument *pDoc);
    // A closing document's entries go (full-screen mode ends first); a
    // document saved under another name is listed under it.
    void RemoveDocumentEntries(const std::string &name);
    void UpdateDocumentEntryName(CDocument *pDoc, const std::string &name);
    // A document is closing: full-screen mode ends when the window in it
    // shows the document, and the document's entries go once it has gone.
    void NoteDocumentClosing(const std::string &name);
    LRESULT OnForgetClosedDocuments(WPARAM, LPARAM);
    // Window > Documents (main_frame_documents.cpp): the popup rewritten
    // from the lists as it opens; an entry's command activates its
    // document, the last item runs the Windows dialog.
    void OnUpdateDocuments(CCmdUI *pCmdUI);
    void OnDocuments(UINT nID);
    // The "&Documents" popup of the frame's "&Window" menu, or null.
    CMenu *DocumentsPopup() const;
    CDocumentsMenu &DocumentsMenu() { return *m_documents; }
    // Runs the Windows dialog over the open documents (the test's answer
    // replaces it when set); TRUE with the chosen record on Activate.
    virtual BOOL RunWindowsDialog(CMenu *pPopup, int *pNumber, std::string *pName);
    void ActivateDocument(CDocument *pDoc);

    // Full-screen mode on the active document frame: the frame's bars,
    // menu and caption go, it and the document frame fill the screen; the
    // second toggle puts everything back as it was.  Nothing without an
    // active document frame with a view.
    void ToggleFullScreen();
    void OnUpdateFullScreen(CCmdUI *pCmdUI);
    BOOL IsFullScreen() const { return m_bFullScreen; }
    // Leaves full-screen mode for a document window about to become
    // active (nothing while the mode is off).
    void RestoreFromFullScreen(CWnd *pOther);

    // The windows of editing shown with the frame or hidden with it.
    // Shown: the lens editor fills the Operation List, which shows; the
    // Keyframes window shows in animation mode and hides otherwise; the
    // active document window shows (Close item greyed) outside animation
    // mode and hides in it; the Operation List is disabled in animation
    // mode.  Hidden: the Operation List keeps its place and hides, the lens
    // editor stops filling it, the Keyframes window hides.
    void ShowEditingWindows(BOOL bShow);

    // ---- Palettes (main_frame_palettes.cpp).
    // Animation editing (an animation library entry applied) or lens
    // editing: the Keyframes window and the animation preview belong to
    // the first.
    void SetAnimationMode(BOOL bOn) { m_bAnimationMode = bOn; }
    BOOL IsAnimationMode() const { return m_bAnimationMode; }
    // Every palette and panel that shows is enabled or disabled (the
    // library pages' long work runs meanwhile).
    void EnablePalettes(BOOL bEnable);
    // The window of every view of every document is enabled or disabled.
    void EnableDocumentWindows(BOOL bEnable);
    // Show/Hide Palettes (Ctrl+Tab): the Operation List and the Keyframes
    // window hide together, remembering which showed, and come back
    // together.
    void OnShowPalettes();
    void OnUpdateShowPalettes(CCmdUI *pCmdUI);
    void OnKeyframes();
    void OnUpdateKeyframes(CCmdUI *pCmdUI);
    void OnLocator();
    void OnStatusBar();
    void OnUpdateStatusBar(CCmdUI *pCmdUI);
    BOOL OpListShown() const;
    BOOL KeyframesShown() const;
    // Which palettes Show/Hide Palettes hid (the two memory flags).
    BOOL RemembersOpList() const { return m_bRememberOpList; }
    BOOL RemembersKeyframes() const { return m_bRememberKeyframes; }
    // Start Animation Preview (33827, animation mode only): the toolbar
    // hides while the Keyframes window plays its fast preview, set here by
    // the window's owner.
    std::function<void()> m_playFastPreview;
    void OnAnimationPreview();
    void OnUpdateAnimationPreview(CCmdUI *pCmdUI);
    // The library sheet with its animation and lens library pages.
    CShellLibrarySheet *LibrarySheet() const { return m_librarySheet.get(); }
    void OnLensLibrary();
    void OnAnimationLibrary();
    void OnUpdateLibraryPage(CCmdUI *pCmdUI);
    LRESULT OnShowLensLibrary(WPARAM, LPARAM);
    LRESULT OnShowAnimationLibrary(WPARAM, LPARAM);

    // The palettes' visibility into the application's "Palettes" bits:
    // 2 while the Operation List's window shows, 128 while the Keyframes
    // window does; each cleared otherwise.  Run when the frame closes and
    // when the application hides it.
    void RecordPaletteVisibility();
    static constexpr int32_t PALETTE_OP_LIST = 2, PALETTE_KEYFRAMES = 128;
    // The windows it looks at, set while they exist (null: none).
    void SetOpListWindow(CWnd *pWnd) { m_pOpListWindow = pWnd; }
    void SetKeyframesWindow(CWnd *pWnd) { m_pKeyframesWindow = pWnd; }

    void SaveWindowPlacement();
    void OnClose();
    void OnReturnToGallery();
    LRESULT OnDrainHandOff(WPARAM, LPARAM);
    // Files dropped on the frame open as if the shell had asked.
    LRESULT OnDropFiles(WPARAM, LPARAM);
    LRESULT OnCloseMessage(WPARAM, LPARAM);

    // ---- The Operation List and the toolbar (main_frame_op_list.cpp).
    static constexpr UINT ID_OPLIST_SUSPEND = 34774, ID_OPLIST_RESUME = 34775, ID_OPLIST_REAL_MODE = 34781,
                          ID_OPLIST_FAST_MODE = 34782, ID_OPLIST_SKIP = 34784, ID_OPLIST_UNSKIP = 34785,
                          ID_OPLIST_SHOW_ALL = 34786, ID_OPLIST_HIDE_ALL = 33842, ID_OPLIST_NOT_EXPORTABLE = 33855,
                          ID_OPLIST_EXPORTABLE = 33856, ID_OPLIST_APPEND = 34777, ID_TOOL_FIRST = 33820,
                          ID_TOOL_LAST = 33823, ID_SUSPEND_UPDATE = 33836, ID_SAVE_LIBRARY_ENTRY = 34778,
                          ID_ANIMATION_PREVIEW = 33827;
    // Sent in animation mode: the animation is saved as a library entry.
    static constexpr UINT WM_SAVE_ANIMATION_ENTRY = 1147;
    // S: the last visibility command (1 skip, 2 unskip, 3 hide all, 4 show
    // all, 5 a drop, 6 a curtain move, 0 a new tree selection); T: 8 while
    // a tree item is selected, 7 otherwise.  A visibility command is not
    // given twice in a row.
    int32_t SelectionCommandState() const { return m_nSelectionCommand; }
    int32_t TreeSelectionState() const { return m_nTreeSelection; }
    void OnOpListSelChanged(NMHDR *pNotifyStruct, LRESULT *pResult);
    void OnOpListEndLabelEdit(NMHDR *pNotifyStruct, LRESULT *pResult);
    LRESULT OnOpListBandStart(WPARAM, LPARAM);
    LRESULT OnOpListDrop(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpListCurtain(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpListButton(WPARAM wParam, LPARAM lParam);
    // Flatten (1005): a single lens only (message 4220 otherwise), asking
    // first when it holds objects.
    void FlattenSelectedLens();
    // Channel (2002): the single-channel dialog over the object's
    // operation; a new channel is set and the object redrawn.
    void EditOperationChannel(INT_OBJECT *selected);
    void OnNewLayer();
    void OnDeleteLayer();
    void OnUpdateDeleteLayer(CCmdUI *pCmdUI);
    void OnDisplayMode(UINT nID);
    void OnUpdateDisplayMode(CCmdUI *pCmdUI);
    void OnSkipSelection();
    void OnUnskipSelection();
    void OnShowAll();
    void OnHideAll();
    void OnExportable(UINT nID);
    void OnAppendLibrary();
    void OnChooseLayer(UINT nID);
    void OnAlwaysEnabled(CCmdUI *pCmdUI);
    // The active document window exists and is hidden (animation mode).
    BOOL DocumentFrameHidden() const;
    void OnToolButton(UINT nID);
    void OnUpdateToolButton(CCmdUI *pCmdUI);
    void OnSuspendUpdate();
    void OnUpdateSuspendUpdate(CCmdUI *pCmdUI);

    // Save As in the gallery menu and the toolbar (34778): in animation
    // mode the animation is saved as a library entry (message 1147);
    // otherwise a lens under construction is completed first (message
    // 3033), the picture's operation list is saved under the name chosen,
    // and the automation client hears of it (kind 0, flag 1, the path).
    void OnSaveLibraryEntry();
    // The automation object's library-saved event, set while it listens.
    std::function<void(int32_t kind, int32_t flag, const std::string &path)> m_libraryEntrySaved;

    // The end-of-editing event for the automation client; counted until the
    // automation object takes it over.
    int m_endOfEditingRaised = 0;

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateBars();

    int32_t m_nSelectionCommand = 0;
    int32_t m_nTreeSelection = 7;
    BOOL m_bAnimationMode = FALSE;
    BOOL m_bRememberOpList = FALSE;
    BOOL m_bRememberKeyframes = FALSE;
    BOOL m_bFullScreen = FALSE;
    CMDIChildWnd *m_pFullScreenChild = nullptr;
    bool m_childWasMaximized = false;
    bool m_frameWasMaximized = false;

    CStatusBar m_wndStatusBar;
    CMainToolBar m_wndToolBar;
    std::deque<std::string> m_handOff;
    std::deque<CDocument *> m_recentDocuments;
    std::unique_ptr<CDocumentsMenu> m_documents;
    std::unique_ptr<CShellLibrarySheet> m_librarySheet;
    CWnd *m_pCommandWindow = nullptr;
    CWnd *m_pOpListWindow = nullptr;
    CWnd *m_pKeyframesWindow = nullptr;
    UINT m_lastCommandId = 0;
    bool m_draining = false;
};
