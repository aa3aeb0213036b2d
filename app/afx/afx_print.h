// Printing and print preview of the class-library stand-in.  What prints is
// an AFX_PRINTING: the class library's print hooks of a view, served by
// whatever object acts for that view.
//
// AfxFilePrint runs a print: OnPreparePrinting (which usually calls
// AfxDoPreparePrinting, showing the print dialog unless the print info
// says direct), then the pages: each page a device context over the
// printer's white page, drawn by OnPrint and added to the printer's PDF.
//
// AfxDoPrintPreview opens a CPreviewView (or a class derived from it) as a
// window of its own: the print info says preview, so AfxDoPreparePrinting
// shows no dialog and takes the application's printer; the page is drawn
// by the same OnPrint and shown scaled to the window, with the standard
// preview bar's "Print..." (which closes the preview and prints, the print
// dialog shown) and "Close".
//
// The application's printer is the last one chosen in a print dialog that
// printed (the stand-in's printer is a PDF file and its device mode).
#pragma once

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_wnd.h"

#include <memory>

struct CPrintInfo {
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo &) = delete;
    CPrintInfo &operator=(const CPrintInfo &) = delete;

    // The print dialog of this print (owned).
    std::unique_ptr<CPrintDialog> m_pPD;
    BOOL m_bDirect = FALSE;
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    // The page in the printer's dots.
    CRect m_rectDraw{0, 0, 0, 0};

    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = int(nMinPage); }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = int(nMaxPage); }
    UINT GetMaxPage() const { return UINT(m_pPD->m_pd.nMaxPage); }
};

struct AFX_PRINTING {
    virtual ~AFX_PRINTING() = default;
    // TRUE to go on; usually AfxDoPreparePrinting's answer.
    virtual BOOL OnPreparePrinting(CPrintInfo *pInfo) = 0;
    // One page, in the printer's dots (pInfo->m_rectDraw).
    virtual void OnPrint(CDC *pDC, CPrintInfo *pInfo) = 0;
};

// Print (ID_FILE_PRINT) and Print Preview (ID_FILE_PRINT_PREVIEW) keep
// their numbers in app/res/resource_ids.h.
enum : UINT {
    ID_FILE_PRINT_DIRECT = 57608,
    AFX_IDR_PREVIEW_TOOLBAR = 30723,
    AFX_ID_PREVIEW_CLOSE = 58112,
    AFX_ID_PREVIEW_PRINT = 58114,
};

// The print dialog of the print info, unless it prints direct or previews
// (both take the application's printer); TRUE when there is a printer to
// print on.  A dialog's printer becomes the application's.
BOOL AfxDoPreparePrinting(CPrintInfo *pInfo);
// The application's printer: its PDF file (empty when none was chosen) and
// device mode.
struct AFX_PRINTER {
    std::string path;
    CPrintDialog::DEVMODE_FIELDS dm;
};
const AFX_PRINTER &AfxGetPrinter();
void AfxSetPrinter(const CPrintDialog &dialog);
// The application's print dialog: the dialog run modally, its printer made
// the application's on OK.
INT_PTR AfxDoPrintDialog(CPrintDialog *pDialog);
// A whole print; FALSE when it was stopped or failed.  A print whose file
// cannot be written says so in a message box naming the file; one that was
// cancelled or stopped says nothing.
BOOL AfxFilePrint(AFX_PRINTING *pPrinting);

struct CPrintPreviewState {
    // What the program had before the preview; nothing is hidden here.
    UINT nIDMainPane = 0;
};

class CPreviewView : public CWnd {
    DECLARE_DYNCREATE(CPreviewView)
public:
    CPreviewView();
    ~CPreviewView() override;

    // Lays out the preview of the printing object's pages; takes the
    // printing object and the state.  FALSE when the object declined.
    BOOL SetPrintView(std::unique_ptr<AFX_PRINTING> printing, CPrintPreviewState *pState);
    // The window with its bar's buttons; FALSE when it cannot be made.
    BOOL CreateWindows();
    void TakeState(CPrintPreviewState *pState);

    // The window the pages are shown in, for the program's own checks:
    // the page drawn at the printer's dots and where it shows scaled.
    const CDIBSection *PageImage() const { return m_page.get(); }
    CRect PageRect() const;
    static constexpr int BAR_HEIGHT = 28;

    void OnPaintDC(CDC *pDC) override;
    void PostNcDestroy() override;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnPreviewPrint();
    void OnPreviewClose();

    std::unique_ptr<AFX_PRINTING> m_printing;
    std::unique_ptr<CPrintPreviewState> m_state;
    std::unique_ptr<CPrintInfo> m_info;
    std::unique_ptr<CDIBSection> m_page;
    std::unique_ptr<CDIBSection> m_shown;
    CButton m_print;
    CButton m_close;

    DECLARE_MESSAGE_MAP()
};

// Opens the preview window of the class (CPreviewView or derived) for the
// printing object; on failure nothing stays open and the caller keeps the
// state.  The preview takes the state on success.
BOOL AfxDoPrintPreview(UINT nIDResource, std::unique_ptr<AFX_PRINTING> printing, const CRuntimeClass *pPreviewViewClass,
                       CPrintPreviewState *pState);
// The preview window open now (null when none).
CPreviewView *AfxGetPreviewView();
