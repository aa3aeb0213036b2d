/*
 * Sends the active picture view to a web image file or to the printer, with one settings record
 * for each open view that both ways read and update. Printing goes through VIEW_PRINTING, whose
 * hooks the class library calls in order: OnPreparePrinting shows the dialog and stores scale and
 * placement, then OnPrint reads them back to draw. A preview skips the dialog and draws with the
 * values last confirmed, or the defaults. Pixels are copied out while the picture is open and then
 * picked, not blended, to fit the printed size.
 */
#include "app/shell/view_output_commands.h"

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_multidoc.h"
#include "app/controls/pix_store_bitmap.h"
#include "pixels/pix_store.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_preview.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_dialogs/fetch_image_dialog.h"
#include "app/panels/dialogs/print_dialogs.h"
#include "app/res/resource_ids.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"

#include <algorithm>
#include <vector>

namespace {

// The picture as the user sees it: the store its windows show, a file it
// still reads on demand read first.  Its current store may be the picture
// as created, without what was painted since.
PIX_STORE *shownPixStore(PICTURE *picture)
{
    // If this read fails, the store stays null and the error stays pending for the caller to show.
    if (picture->isDeferred())
        picture->readDeferredFile();
    PIX_STORE *store = nullptr;
    if (!errorPending())
        picture->viewDisplayPixStore(&store);
    return store;
}

// The same value as the defaults in VIEW_OUTPUT. Both coordinates must have it to mean centred:
// -100 with 40 is a plain placement that starts 100 dots left of the page.
constexpr int32_t OUTPUT_CENTRED = -100;
constexpr UINT OUTPUT_SAVE_AS_TITLE = 5322;

// The view's print hooks for the class library's print and preview.
class VIEW_PRINTING : public AFX_PRINTING {
public:
    // Neither pointer is owned. The commands object must outlive this one; the view need not,
    // because viewAlive is asked before it is used.
    VIEW_PRINTING(CViewOutputCommands *commands, CTessalyView *view) : m_commands(commands), m_view(view) {}
    BOOL OnPreparePrinting(CPrintInfo *pInfo) override
    {
        // For a view that has closed, FALSE calls the printing off.
        return viewAlive() && m_commands->OnPreparePrinting(m_view, pInfo);
    }
    void OnPrint(CDC *pDC, CPrintInfo *pInfo) override
    {
        if (viewAlive())
            m_commands->OnPrint(m_view, pDC, pInfo);
    }

private:
    // A preview can outlive its view: the view may close meanwhile.
    bool viewAlive() const
    {
        // Looks for the view's address among the views of the open documents. The stored pointer
        // is compared and not followed, since it may point to a view already destroyed.
        CWinApp *app = AfxGetApp();
        if (app == nullptr)
            return false;
        for (const auto &docTemplate : app->DocManager().Templates())
            for (CDocument *doc : docTemplate->Documents())
                for (CView *view : doc->Views())
                    if (view == m_view)
                        return true;
        return false;
    }
    CViewOutputCommands *m_commands;
    CTessalyView *m_view;
};

// The picture's pixels (width x height words), read from its current store.
bool readPicturePixels(PICTURE *picture, std::vector<uint32_t> *pixels, int32_t *width, int32_t *height)
{
    // Paired with the close below, which is reached whether or not the reading succeeds.
    picture->open(FALSE, FALSE);
    PIX_STORE *store = nullptr;
    if (!errorPending())
        store = shownPixStore(picture);
    if (!errorPending() && store != nullptr) {
        // An empty store leaves the vector empty, so the function returns false with no error
        // pending.
        pix_store_pixels::storedSize(store, width, height);
        if (*width > 0 && *height > 0) {
            // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than an int32_t
            // holds.
            pixels->resize(size_t(*width) * size_t(*height));
            pix_store_pixels::readStore(store, pixels->data(), *width, *height, false, false);
        }
    }
    {
        // The close has to run even with an error pending, so it gets an error level of its own,
        // which ends with this block, before the result is tested.
        NESTED_LEVEL cleanup;
        picture->close(FALSE);
    }
    return !errorPending() && !pixels->empty();
}

} // namespace

// The row order gives exportFormat its meaning and, plus one, the dialog's filter index. A new row
// also needs the limits 0 to 2 and 1 to 3 in OnWebSaver changed.
const CViewOutputCommands::WEB_FORMAT CViewOutputCommands::WEB_FORMATS[3] = {
    {"JPEG (*.JPG)", "*.JPG", "JPG", 14},
    {"GIF (*.GIF)", "*.GIF", "GIF", 15},
    {"PNG (*.PNG)", "*.PNG", "PNG", 19},
};

// Print and Print Direct share one handler, so both show the dialog.
BEGIN_MESSAGE_MAP(CViewOutputCommands, CCmdTarget)
    ON_COMMAND(CViewOutputCommands::ID_WEB_SAVER, OnWebSaver)
    ON_UPDATE_COMMAND_UI(CViewOutputCommands::ID_WEB_SAVER, OnUpdateWebSaver)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdateNeedsView)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_DIRECT, OnUpdateNeedsView)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, OnUpdateNeedsView)
END_MESSAGE_MAP()

CTessalyView *CViewOutputCommands::ActiveView()
{
    // Null at any step gives null: no application, a main window of another class, no open child
    // window or an active view of another class.
    CWinApp *app = AfxGetApp();
    auto *frame = app != nullptr ? dynamic_cast<CMDIFrameWnd *>(app->m_pMainWnd) : nullptr;
    CMDIChildWnd *child = frame != nullptr ? frame->MDIGetActive() : nullptr;
    return child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
}

// Needs a view that is not null. The reference stays good until a later look-up finds the view
// closed, as a map does not move its entries.
CViewOutputCommands::VIEW_OUTPUT &CViewOutputCommands::OutputOf(CTessalyView *view)
{
    // The document is part of the key, so a new view that lands at a closed view's address does
    // not take over its settings when its document differs.
    std::vector<VIEW_KEY> live;
    if (CWinApp *app = AfxGetApp(); app != nullptr)
        for (const auto &docTemplate : app->DocManager().Templates())
            for (CDocument *doc : docTemplate->Documents())
                for (CView *each : doc->Views())
                    if (auto *picture = dynamic_cast<CTessalyView *>(each); picture != nullptr)
                        live.push_back({picture, doc});
    // binary_search below needs this order, and both use VIEW_KEY's own comparison.
    std::sort(live.begin(), live.end());
    // erase returns the entry after the one removed, so the loop steps forward itself only when it
    // keeps an entry.
    for (auto it = m_outputs.begin(); it != m_outputs.end();)
        it = std::binary_search(live.begin(), live.end(), it->first) ? std::next(it) : m_outputs.erase(it);
    return m_outputs[VIEW_KEY{view, view->GetDocument()}];
}

// ---- Web Saver

void CViewOutputCommands::OnUpdateWebSaver(CCmdUI *pCmdUI)
{
    FETCH_IMAGE_FRAME *fetch = FETCH_IMAGE_FRAME::current();
    CTessalyView *view = ActiveView();
    PICTURE *picture = view != nullptr ? view->GetPicture() : nullptr;
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    // A failed read counts as nothing selected and leaves no error for a later command to show.
    clearError();
    const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
    pCmdUI->Enable((fetch == nullptr || !fetch->IsEditingSource()) && mode != SELECTION_NONE &&
                   mode != SELECTION_RTOPS);
}

void CViewOutputCommands::OnWebSaver()
{
    CTessalyView *view = ActiveView();
    auto *doc = view != nullptr ? dynamic_cast<CTessalyDoc *>(view->GetDocument()) : nullptr;
    if (doc == nullptr)
        return;
    VIEW_OUTPUT &output = OutputOf(view);
    std::string filter;
    // Gives the form the class library expects, text and pattern each closed by a bar. The extra
    // bar after the loop ends the list: "PNG (*.PNG)|*.PNG||".
    for (const WEB_FORMAT &row : WEB_FORMATS)
        filter += std::string(row.text) + "|" + row.pattern + "|";
    filter += "|";
    // A save dialog: it takes new names (the file need not exist) and asks
    // before overwriting one that does.
    CFileDialog dialog(FALSE, nullptr, "Untitled File", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(),
                       nullptr);
    if (const char *title = loadString(int32_t(OUTPUT_SAVE_AS_TITLE)); title != nullptr)
        dialog.m_ofn.lpstrTitle = title;
    // Rows count from 0 and the dialog's filters from 1: a remembered GIF, 1, preselects filter 2.
    const int remembered = std::clamp(output.exportFormat, 0, 2);
    dialog.m_ofn.nFilterIndex = DWORD(remembered + 1);
    dialog.m_ofn.lpstrDefExt = WEB_FORMATS[remembered].extension;
    if (dialog.DoModal() != IDOK)
        return;
    // The row left selected decides the format, whatever the name's
    // extension says.
    const int chosen = int(std::clamp<DWORD>(dialog.GetFilterIndex(), 1, 3)) - 1;
    // Stored before the save, so the choice is remembered even if the save fails.
    output.exportFormat = chosen;
    // A save that fails (its folder missing, say) leaves its reason
    // pending: it is shown here, as at the end of any document command.
    if (!doc->SaveDocument(dialog.GetPathName().c_str(), WEB_FORMATS[chosen].formatCode, 0, nullptr))
        showPendingDocviewError();
}

// ---- printing

void CViewOutputCommands::OnUpdateNeedsView(CCmdUI *pCmdUI) { pCmdUI->Enable(ActiveView() != nullptr); }

// Makes a new hook object for each job, owned by the caller.
std::unique_ptr<AFX_PRINTING> CViewOutputCommands::PrintingOf(CTessalyView *view)
{
    return std::make_unique<VIEW_PRINTING>(this, view);
}

void CViewOutputCommands::OnFilePrint()
{
    if (CTessalyView *view = ActiveView(); view != nullptr) {
        // Only lent to the call, so it must live until printing returns.
        std::unique_ptr<AFX_PRINTING> printing = PrintingOf(view);
        AfxFilePrint(printing.get());
    }
}

void CViewOutputCommands::OnFilePrintPreview()
{
    CTessalyView *view = ActiveView();
    if (view == nullptr)
        return;
    // A preview that starts takes the state over; after a failure it is still ours to delete.
    auto *state = new CPrintPreviewState;
    if (!AfxDoPrintPreview(AFX_IDR_PREVIEW_TOOLBAR, PrintingOf(view), RUNTIME_CLASS(CTessalyPreview), state)) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        delete state;
    }
}

BOOL CViewOutputCommands::OnPreparePrinting(CTessalyView *view, CPrintInfo *pInfo)
{
    // Returns before the settings are touched, so a preview leaves the last confirmed values
    // alone.
    if (pInfo->m_bPreview)
        return AfxDoPreparePrinting(pInfo);
    CScalePrintDialog dialog(FALSE,
                             PD_ALLPAGES | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE,
                             nullptr);
    // The job's print structure replaces the dialog's as a whole, which would lose the flags given
    // to the constructor. They are saved first and put back.
    const DWORD flags = dialog.m_pd.Flags;
    dialog.m_pd = pInfo->m_pPD->m_pd;
    dialog.m_pd.Flags = flags;
    // Choosing pages is turned off in the dialog, so the range is set to the whole document.
    dialog.m_pd.nFromPage = dialog.m_pd.nMinPage;
    dialog.m_pd.nToPage = dialog.m_pd.nMaxPage;
    // Cancel returns before anything is stored and stops the job.
    if (AfxDoPrintDialog(&dialog) != IDOK)
        return FALSE;
    VIEW_OUTPUT &output = OutputOf(view);
    output.xPlacement = dialog.m_nXOffset;
    output.yPlacement = dialog.m_nYOffset;
    // 150 percent is stored as 1.5.
    output.printScale = float(dialog.m_nScale) * 0.01f;
    output.printQuality = dialog.m_dm.dmPrintQuality;
    output.yResolution = dialog.m_dm.dmYResolution;
    // The dialog has been shown: the class library must not show its own.
    pInfo->m_bDirect = TRUE;
    return AfxDoPreparePrinting(pInfo);
}

void CViewOutputCommands::OnPrint(CTessalyView *view, CDC *pDC, CPrintInfo *pInfo)
{
    PICTURE *picture = view->GetPicture();
    if (picture == nullptr)
        return;
    uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    float resolution = 72.0f;
    picture->viewStoreLayout(&width, &height, &tileWidth, &tileHeight);
    picture->viewResolution(&resolution);
    // Written as a negated test so that a NaN falls back to 72 too, along with zero and negative
    // values.
    if (!(resolution > 0.0f))
        resolution = 72.0f;
    std::vector<uint32_t> pixels;
    // The size of the pixels read, kept apart from the layout's size: the printed size comes from
    // the layout, while the sampling below needs the row length of the pixels.
    int32_t w = 0, h = 0;
    if (!readPicturePixels(picture, &pixels, &w, &h)) {
        showPendingDocviewError();
        return;
    }
    const VIEW_OUTPUT &output = OutputOf(view);
    // The page is drawn at the printer's dots across; the percent is
    // rounded from the stored fraction.
    const int32_t dpi = pInfo->m_pPD->m_dm.dmPrintQuality;
    // The half makes the cast round to nearest: a product of 28.999998 gives 29, where cutting off
    // would give 28.
    const auto percent = int32_t(output.printScale * 100.0f + 0.5f);
    const PRINT_SIZE printed = printedSize(percent, width, height, resolution, dpi, dpi);
    // A very small scale can bring a side to zero dots. Nothing is drawn then, and the divisions
    // below would otherwise divide by zero.
    if (printed.width < 1 || printed.height < 1)
        return;
    const CRect &page = pInfo->m_rectDraw;
    const bool centred = output.xPlacement == OUTPUT_CENTRED && output.yPlacement == OUTPUT_CENTRED;
    // On a page 2400 dots wide, a print of 1800 starts at 300. One of 3000 starts at -300 and
    // loses the same amount on both sides.
    const int64_t x = centred ? (page.Width() - printed.width) / 2 : output.xPlacement;
    const int64_t y = centred ? (page.Height() - printed.height) / 2 : output.yPlacement;
    // Only the part on the page is drawn, each page pixel taking the
    // picture's pixel under it; sizes stay 64-bit, so a large picture at a
    // large scale cannot overflow.
    CDIBSection &target = pDC->Target();
    // The right and bottom ends are exclusive. A print of 3000 starting at -300 on a target 2400
    // wide runs from 0 to 2400.
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(x + printed.width, target.Width());
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(y + printed.height, target.Height());
    uint32_t *bits = target.Bits();
    for (int64_t row = top; row < bottom; ++row) {
        // Maps the page row back to a picture row, rounding down. With 600 picture rows printed as
        // 1800 from y = 100, page row 103 shows picture row 1.
        const int64_t sy = (row - y) * h / printed.height;
        for (int64_t column = left; column < right; ++column) {
            // The column stays below x + printed.width, so the result stays below w: for 600
            // pixels printed as 1800, the last offset 1799 gives 599.
            const int64_t sx = (column - x) * w / printed.width;
            // The top byte is set to FF whatever the picture's pixel holds there.
            bits[size_t(row) * size_t(target.Width()) + size_t(column)] =
                0xFF000000u | pixels[size_t(sy) * size_t(w) + size_t(sx)];
        }
    }
}
