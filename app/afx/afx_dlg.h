// Dialogs from templates (app/res/dialog_templates.h), modal and modeless,
// and the data exchange between a dialog's controls and its members
// (DDX_...) with the checks of what was typed (DDV_...).
//
// A dialog makes its controls from the template at the pixels its dialog
// units give with fixed base units (the same on every machine), each with
// an object of its control class that GetDlgItem answers until another
// object subclasses the control (SubclassDlgItem, DDX_Control).  Enter
// clicks the focused push button or else the default one (IDOK when none
// is marked), Escape cancels, Tab moves between the tab stops.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/res/dialog_templates.h"

#include <memory>
#include <string>
#include <vector>

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd *pParentWnd = nullptr);
    ~CDialog() override;

    // Modal: shows the dialog and runs its own loop until EndDialog; the
    // value given to EndDialog (IDOK, IDCANCEL, ...), -1 when the template
    // is missing.
    virtual INT_PTR DoModal();
    BOOL InitModalIndirect(const DLG_TEMPLATE *lpDialogTemplate, CWnd *pParentWnd = nullptr);
    // Modeless: the dialog stays until DestroyWindow; the caller owns the
    // object (a PostNcDestroy override may delete it).
    BOOL Create(UINT nIDTemplate, CWnd *pParentWnd = nullptr);
    BOOL CreateIndirect(const DLG_TEMPLATE *lpDialogTemplate, CWnd *pParentWnd = nullptr);
    // Ends a modal dialog with the result (also from OnInitDialog); hides
    // a modeless one.
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    // OK reads the controls (UpdateData) and ends with IDOK only when every
    // check passes; Cancel ends with IDCANCEL and reads nothing.
    virtual void OnOK();
    virtual void OnCancel();

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd *pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    // Dialog units to pixels, with the fixed base units.
    void MapDialogRect(CRect *lpRect) const;
    static CRect DialogUnitsToPixels(int x, int y, int cx, int cy);

    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    // Enter and Escape, before the focused control sees them.
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    BOOL IsModal() const { return m_bModal; }
    // EndDialog has been called: a modal dialog until its loop is left,
    // then while its window goes; a modeless one while EndDialog hides it.
    BOOL HasEnded() const { return m_bModal ? m_bEnded : m_bHiding; }
    const DLG_TEMPLATE *GetTemplate() const { return m_lpDialogTemplate; }

    UINT m_nIDHelp = 0;

protected:
    BOOL CreateFromTemplate(CWnd *pParentWnd);
    void OnClose();

    const DLG_TEMPLATE *m_lpDialogTemplate = nullptr;
    UINT m_nIDTemplate = 0;
    CWnd *m_pParentWnd = nullptr;
    int m_nModalResult = -1;
    bool m_bModal = false;
    bool m_bEnded = false;
    bool m_bHiding = false;
    UINT m_nDefID = 0;
    void *m_pLoop = nullptr;  // the modal loop while it runs

    DECLARE_MESSAGE_MAP()
};

// Makes the template's controls in the window (a dialog, a dialog bar, a
// property page) at the pixels of their dialog units; each control gets
// an object of its class, owned by the window's widget.
BOOL AfxCreateDlgItems(CWnd *pParent, const DLG_TEMPLATE *lpDialogTemplate);

// A failed check: UpdateData catches it and answers FALSE.
class CUserException {};

class CDataExchange {
public:
    CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd *m_pDlgWnd;
    // The control the next DDV_ checks, remembered for Fail.
    CWnd *PrepareCtrl(int nIDC);
    CWnd *PrepareEditCtrl(int nIDC);
    // Focuses the last control prepared (selecting an edit's text) and
    // throws CUserException.
    [[noreturn]] void Fail();

    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange *pDX, int nIDC, int &value);
void DDX_Text(CDataExchange *pDX, int nIDC, UINT &value);
void DDX_Text(CDataExchange *pDX, int nIDC, int16_t &value);
void DDX_Text(CDataExchange *pDX, int nIDC, uint8_t &value);
void DDX_Text(CDataExchange *pDX, int nIDC, float &value);
void DDX_Text(CDataExchange *pDX, int nIDC, double &value);
void DDX_Text(CDataExchange *pDX, int nIDC, std::string &value);
// 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange *pDX, int nIDC, int &value);
// The index of the checked button in the group that starts at nIDC (up to
// the next WS_GROUP); -1 for none.
void DDX_Radio(CDataExchange *pDX, int nIDC, int &value);
void DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index);
// The edit text of a drop-down (or the selected item's text); loading
// selects the first item starting with the text.
void DDX_CBString(CDataExchange *pDX, int nIDC, std::string &value);
void DDX_CBStringExact(CDataExchange *pDX, int nIDC, std::string &value);
void DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index);
void DDX_LBString(CDataExchange *pDX, int nIDC, std::string &value);
void DDX_Slider(CDataExchange *pDX, int nIDC, int &value);
// Attaches the object to the control of the id the first time.
void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);

// Range checks on reading: the standard message, then Fail.
void DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal);
void DDV_MinMaxLong(CDataExchange *pDX, int32_t value, int32_t minVal, int32_t maxVal);
void DDV_MinMaxUInt(CDataExchange *pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxShort(CDataExchange *pDX, int16_t value, int16_t minVal, int16_t maxVal);
void DDV_MinMaxByte(CDataExchange *pDX, uint8_t value, uint8_t minVal, uint8_t maxVal);
void DDV_MinMaxFloat(CDataExchange *pDX, float const &value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange *pDX, double const &value, double minVal, double maxVal);
void DDV_MinMaxSlider(CDataExchange *pDX, int value, int minVal, int maxVal);
void DDV_MaxChars(CDataExchange *pDX, std::string const &value, int nChars);
