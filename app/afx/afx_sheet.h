// Property sheets of the class-library stand-in: pages from dialog
// templates under tabs, one active at a time.
//
// A page's window is made the first time it becomes active (OnInitDialog
// fills its controls).  Leaving a page asks its OnKillActive (by default
// the data exchange reads and checks the controls: a refusal keeps the
// page); the page that becomes active gets OnSetActive.  A page marks
// itself changed with SetModified, which enables Apply; Apply reaches each
// changed page's OnApply once and marks it unchanged.  OK leaves the
// active page as a tab change would and then applies every page that has
// a window; Cancel asks the active page (OnQueryCancel) and resets every
// page that has one (OnReset).  A modal sheet (DoModal) has OK, Cancel and
// Apply buttons and is answered by the scripted hook like a dialog
// ("dialog=ok" / "dialog=cancel"); a modeless one (Create) has none.
#pragma once

#include "app/afx/afx_dlg.h"

#include <string>
#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    // A page from a template of the program's own (not in app/res).
    explicit CPropertyPage(const DLG_TEMPLATE *lpDialogTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    // The sheet's Apply or OK: by default OnOK; FALSE keeps the sheet open
    // on this page.
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    // A page does not end anything itself: the sheet does.
    void OnOK() override;
    void OnCancel() override;

    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }
    // The OK button says Close and Cancel goes grey.
    void CancelToClose();
    CPropertySheet *GetSheet() const { return m_pSheet; }
    // The tab's text: the caption string, else the template's caption.
    std::string GetTabCaption() const;
    // Enter and Escape are the sheet's.
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;

    // The stand-in's own: makes the page's window in the sheet.
    BOOL CreatePageWindow(CPropertySheet *pSheet);

protected:
    CPropertySheet *m_pSheet = nullptr;
    UINT m_nIDCaption = 0;
    BOOL m_bModified = FALSE;
    bool m_bFirstSetActive = true;
    friend class CPropertySheet;
};

enum : int {
    PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4, PSBTN_CANCEL = 5,
    PSBTN_HELP = 6,
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd *pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(const char *pszCaption, CWnd *pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage *pPage);
    void RemovePage(CPropertyPage *pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage *GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage *pPage) const;
    CPropertyPage *GetActivePage() const;
    int GetActiveIndex() const { return m_nActive; }
    // FALSE when the active page refuses to be left or the new one to
    // become active.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage *pPage);
    void SetTitle(const char *lpszText, UINT nStyle = 0);
    std::string GetTitle() const { return m_strCaption; }

    // IDOK or IDCANCEL; -1 without pages or when a page cannot be made.
    virtual INT_PTR DoModal();
    // A modeless sheet (a child of the parent with WS_CHILD in the style).
    virtual BOOL Create(CWnd *pParentWnd = nullptr, DWORD dwStyle = DWORD(-1), DWORD dwExStyle = 0);
    virtual BOOL OnInitDialog();
    BOOL PressButton(int nButton);
    void EndDialog(int nEndID);
    BOOL IsApplyEnabled() const;

    // The active page takes commands first.
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    // The stand-in's own: the tab that shows a page, and the Apply button.
    void UpdateApplyButton();
    void TabChosen(int nPage);

protected:
    BOOL MakeWindow(CWnd *pParentWnd, bool modal, DWORD dwStyle);
    BOOL Activate(int nPage);
    BOOL ApplyPages(bool everyMadePage);

    std::vector<CPropertyPage *> m_pages;
    std::string m_strCaption;
    CWnd *m_pParentWnd = nullptr;
    int m_nActive = -1;
    UINT m_nStartPage = 0;
    bool m_bModal = false;
    bool m_bEnded = false;
    int m_nResult = -1;
    void *m_pLoop = nullptr;
    bool m_bSwitching = false;  // the tab follows the active page
    bool m_bRouting = false;    // a command is on its way through the page
};
