/*
 * Runs a print over the pages an AFX_PRINTING object draws, and shows the first of those pages in
 * a preview window. Both paths fill a CPrintInfo, hand it to OnPreparePrinting and let OnPrint
 * draw, one onto a print job's page and the other into a bitmap. They share two function-local
 * statics: the application's printer, which later dialogs and previews start from, and the pointer
 * to the open preview. A preview is drawn first, then given its windows, and recorded as the open
 * one last; it deletes itself once its window is destroyed.
 */
#include "app/afx/afx_print.h"

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"

#include <algorithm>

namespace {

AFX_PRINTER &applicationPrinter()
{
    static AFX_PRINTER printer;
    return printer;
}

// Returns a reference to the pointer itself, so callers can both read and replace the open
// preview.
CPreviewView *&openPreview()
{
    static CPreviewView *preview = nullptr;
    return preview;
}

constexpr int PREVIEW_MARGIN = 8;

} // namespace

// The dialog exists from construction on, which lets SetMinPage, SetMaxPage and
// AfxDoPreparePrinting use m_pPD without a null check.
CPrintInfo::CPrintInfo() : m_pPD(std::make_unique<CPrintDialog>(FALSE)) {}
CPrintInfo::~CPrintInfo() = default;

const AFX_PRINTER &AfxGetPrinter() { return applicationPrinter(); }

void AfxSetPrinter(const CPrintDialog &dialog)
{
    applicationPrinter().path = dialog.GetPrinterName();
    applicationPrinter().dm = dialog.m_dm;
}

INT_PTR AfxDoPrintDialog(CPrintDialog *pDialog)
{
    // Only an empty name is filled in, so a printer the caller has already set stays. A cancelled
    // dialog leaves the application's printer as it was.
    if (!applicationPrinter().path.empty() && pDialog->GetPrinterName().empty())
        pDialog->SetPrinterName(applicationPrinter().path.c_str());
    const INT_PTR answer = pDialog->DoModal();
    if (answer == IDOK)
        AfxSetPrinter(*pDialog);
    return answer;
}

BOOL AfxDoPreparePrinting(CPrintInfo *pInfo)
{
    CPrintDialog &dialog = *pInfo->m_pPD;
    if (pInfo->m_bPreview || pInfo->m_bDirect) {
        // Whatever printer the program has; a preview needs only its page.
        if (dialog.GetPrinterName().empty()) {
            dialog.SetPrinterName(applicationPrinter().path.c_str());
            dialog.m_dm = applicationPrinter().dm;
        }
        // A preview goes on without a printer name because it writes no file; a direct print has
        // nowhere to go and stops here.
        if (!pInfo->m_bPreview && dialog.GetPrinterName().empty())
            return FALSE;
    } else if (AfxDoPrintDialog(&dialog) != IDOK) {
        return FALSE;
    }
    pInfo->m_rectDraw = {0, 0, dialog.GetPrinterDeviceCaps(HORZRES), dialog.GetPrinterDeviceCaps(VERTRES)};
    return TRUE;
}

BOOL AfxFilePrint(AFX_PRINTING *pPrinting)
{
    CPrintInfo info;
    if (pPrinting == nullptr || !pPrinting->OnPreparePrinting(&info))
        return FALSE;
    const CPrintDialog &dialog = *info.m_pPD;
    CPrintJob job(dialog.GetPrinterName(), dialog.m_dm.dmPrintQuality);
    bool failed = !job.StartDoc("Picture");
    UINT printed = 0;
    // The range is made to hold at least one page: limits of 0 and 0 print page 1, and a minimum
    // of 3 with a maximum of 2 prints page 3. Both ends are fixed before the loop, so OnPrint ends
    // a print early through m_bContinuePrinting, not by changing the maximum.
    const UINT first = UINT(std::max(dialog.m_pd.nMinPage, 1));
    const UINT last = UINT(std::max(dialog.m_pd.nMaxPage, int(first)));
    for (UINT page = first; !failed && page <= last && info.m_bContinuePrinting; ++page) {
        CDC *dc = job.StartPage();
        if (dc == nullptr) {
            failed = true;
            break;
        }
        info.m_nCurPage = page;
        // Measured again from the job for each page, so OnPrint starts from the full page even if
        // it altered the rectangle on the one before.
        info.m_rectDraw = {0, 0, job.GetDeviceCaps(HORZRES), job.GetDeviceCaps(VERTRES)};
        pPrinting->OnPrint(dc, &info);
        failed = !job.EndPage();
        // Counts finished pages. OnPrint clearing m_bContinuePrinting still lets its own page end,
        // as the flag is tested only before the next page; a count of zero therefore means the
        // print stopped before any page was drawn.
        printed += failed ? 0 : 1;
    }
    if (!failed && printed == 0) {
        // Stopped by the printing object before its first page.
        job.AbortDoc();
        return FALSE;
    }
    if (!failed && job.EndDoc())
        return TRUE;
    // The file is gone before the person reads why.
    job.AbortDoc();
    const std::string text = "Could not print to \"" + dialog.GetPrinterName() + "\":\n" + job.ErrorText() + ".";
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// ---- the preview window

IMPLEMENT_DYNCREATE(CPreviewView, CWnd)

BEGIN_MESSAGE_MAP(CPreviewView, CWnd)
    ON_WM_SIZE()
    ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
END_MESSAGE_MAP()

CPreviewView::CPreviewView() = default;

CPreviewView::~CPreviewView()
{
    // A view that never became the open one, such as one whose windows could not be made, must not
    // clear the pointer to another preview.
    if (openPreview() == this)
        openPreview() = nullptr;
}

void CPreviewView::TakeState(CPrintPreviewState *pState) { m_state.reset(pState); }

CPreviewView *AfxGetPreviewView() { return openPreview(); }

BOOL CPreviewView::SetPrintView(std::unique_ptr<AFX_PRINTING> printing, CPrintPreviewState *pState)
{
    m_printing = std::move(printing);
    m_info = std::make_unique<CPrintInfo>();
    m_info->m_bPreview = TRUE;
    if (m_printing == nullptr || !m_printing->OnPreparePrinting(m_info.get()))
        return FALSE;
    const CRect &page = m_info->m_rectDraw;
    // m_rectDraw starts empty and is filled by AfxDoPreparePrinting, so a printing object that
    // accepts without setting it is turned down here, before a bitmap of no size is made.
    if (page.Width() <= 0 || page.Height() <= 0)
        return FALSE;
    m_page = std::make_unique<CDIBSection>(page.Width(), page.Height());
    {
        // The inner block ends the device context's life as soon as the page is drawn. The white
        // fill comes first because OnPrint draws only its marks, and the rest must look like
        // paper.
        CDC dc(*m_page);
        dc.FillSolidRect(page, RGB(255, 255, 255));
        m_info->m_nCurPage = UINT(std::max(m_info->m_pPD->m_pd.nMinPage, 1));
        m_printing->OnPrint(&dc, m_info.get());
    }
    m_state.reset(pState);
    return TRUE;
}

BOOL CPreviewView::CreateWindows()
{
    if (!Create(nullptr, "Print Preview", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect{40, 40, 560, 760}, nullptr, 0))
        return FALSE;
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    if (!m_print.Create("&Print...", style, CRect{4, 3, 84, 25}, this, AFX_ID_PREVIEW_PRINT) ||
        !m_close.Create("&Close", style, CRect{90, 3, 170, 25}, this, AFX_ID_PREVIEW_CLOSE))
        return FALSE;
    // The preview takes the keyboard, as the window the person now works in.
    m_print.SetFocus();
    return TRUE;
}

CRect CPreviewView::PageRect() const
{
    CRect client;
    GetClientRect(&client);
    if (m_page == nullptr)
        return {0, 0, 0, 0};
    const int64_t areaW = std::max<int64_t>(client.Width() - 2 * PREVIEW_MARGIN, 1);
    const int64_t areaH = std::max<int64_t>(client.Height() - BAR_HEIGHT - 2 * PREVIEW_MARGIN, 1);
    const int64_t pageW = m_page->Width(), pageH = m_page->Height();
    // The largest page of the paper's shape that fits, centred.
    int64_t w = areaW, h = areaW * pageH / pageW;
    if (h > areaH) {
        h = areaH;
        w = std::max<int64_t>(areaH * pageW / pageH, 1);
    }
    const int left = int((client.Width() - w) / 2);
    const int top = BAR_HEIGHT + PREVIEW_MARGIN + int((areaH - h) / 2);
    return {left, top, left + int(w), top + int(std::max<int64_t>(h, 1))};
}

// Drops the scaled copy; the next OnPaintDC builds it anew for the new size.
void CPreviewView::OnSize(UINT, int, int) { m_shown.reset(); }

void CPreviewView::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, RGB(128, 128, 128));
    pDC->FillSolidRect(CRect{0, 0, client.Width(), BAR_HEIGHT}, RGB(240, 240, 240));
    const CRect place = PageRect();
    if (m_page == nullptr || place.Width() <= 0 || place.Height() <= 0)
        return;
    // The scaled copy is kept between paints and rebuilt only when its size no longer matches,
    // since sampling the whole page for every repaint would be slow.
    if (m_shown == nullptr || m_shown->Width() != place.Width() || m_shown->Height() != place.Height()) {
        // Each shown pixel takes the page's pixel under its centre.
        m_shown = std::make_unique<CDIBSection>(place.Width(), place.Height());
        const int pw = m_page->Width(), ph = m_page->Height();
        const uint32_t *from = m_page->Bits();
        uint32_t *to = m_shown->Bits();
        for (int y = 0; y < place.Height(); ++y) {
            // The centre of row y lies at (2y + 1) / 2 shown pixels, scaled here in whole numbers.
            // Showing 8 page rows in 4 takes rows 1, 3, 5 and 7; the result stays below ph, so the
            // read never leaves the page.
            const int sy = int((int64_t(y) * 2 + 1) * ph / (int64_t(place.Height()) * 2));
            for (int x = 0; x < place.Width(); ++x) {
                const int sx = int((int64_t(x) * 2 + 1) * pw / (int64_t(place.Width()) * 2));
                to[size_t(y) * size_t(place.Width()) + size_t(x)] = from[size_t(sy) * size_t(pw) + size_t(sx)];
            }
        }
    }
    CDC source(*m_shown);
    pDC->BitBlt(place.left, place.top, place.Width(), place.Height(), &source, 0, 0, SRCCOPY);
}

void CPreviewView::OnPreviewPrint()
{
    // The preview steps aside and the print asks for its printer anew; the
    // window goes only after the print dialog's loop, which must not delete
    // it under this handler.
    ShowWindow(SW_HIDE);
    AfxFilePrint(m_printing.get());
    DestroyWindow();
}

void CPreviewView::OnPreviewClose() { DestroyWindow(); }

// The view must live on the heap, and nothing may touch it after DestroyWindow, which is why both
// button handlers call that last.
void CPreviewView::PostNcDestroy() { delete this; }

BOOL AfxDoPrintPreview(UINT, std::unique_ptr<AFX_PRINTING> printing, const CRuntimeClass *pPreviewViewClass,
                       CPrintPreviewState *pState)
{
    // This check is what makes the static_cast below valid.
    if (pPreviewViewClass == nullptr || !pPreviewViewClass->IsDerivedFrom(RUNTIME_CLASS(CPreviewView)))
        return FALSE;
    auto *view = static_cast<CPreviewView *>(pPreviewViewClass->CreateObject());
    if (view == nullptr)
        return FALSE;
    // The state is withheld until both steps succeed, because the caller keeps it on failure. The
    // printing object has already been moved from the caller and is gone either way.
    if (!view->SetPrintView(std::move(printing), nullptr) || !view->CreateWindows()) {
        delete view;
        return FALSE;
    }
    // One preview at a time: a new one takes the old one's place.
    if (CPreviewView *old = openPreview(); old != nullptr)
        old->DestroyWindow();
    // Set after the old preview is closed, and only for a view that is fully set up.
    openPreview() = view;
    view->TakeState(pState);
    return TRUE;
}
