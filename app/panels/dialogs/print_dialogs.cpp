/*
 * Prints one picture at a chosen scale and lets the user place it on a small page first. The print
 * dialog holds the scale and the offsets in printer dots; its preview hands them to the placement
 * dialog, which maps the page onto a drawing area, lets the picture be dragged there and maps the
 * result back on OK. The child window over that area picks the cursor and passes mouse and paint
 * calls on. Page and position must be set before the placement dialog runs, because it works out
 * its sizes while it initialises. PrintPicture then uses the stored scale and offsets on a print
 * job.
 */
#include "app/panels/dialogs/print_dialogs.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_image.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/pix_store_preview.h"
#include "app/panels/dialogs/dialog_errors.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "resources/string_table.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CPrintPlacementDialog, CDialog)
IMPLEMENT_DYNAMIC(CScalePrintDialog, CPrintDialog)

BEGIN_MESSAGE_MAP(CPlacementArea, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CScalePrintDialog, CPrintDialog)
    ON_BN_CLICKED(IDC_PRINT_PREVIEW, OnPreview)
END_MESSAGE_MAP()

namespace {

// The picture as the user sees it: the store its windows show, a file it
// still reads on demand read first.  Its current store may be the picture
// as created, without what was painted since.
PIX_STORE *shownPixStore(PICTURE *picture)
{
    if (picture->isDeferred())
        picture->readDeferredFile();
    PIX_STORE *store = nullptr;
    if (!errorPending())
        picture->viewDisplayPixStore(&store);
    return store;
}

// Matches the -100 defaults of the offsets in both dialogs. It means centred only when both
// coordinates hold it; -100 in one alone is an ordinary offset.
constexpr int32_t CENTRED = -100;
constexpr int32_t MSG_VALUES_OUT_OF_RANGE = 5000;
// The side the preview's picture is rendered within.
constexpr float PRINT_RENDER_SIDE = 128.0f;
// The frame drawn around the area.
constexpr int PRINT_EDGE = 2;


PICTURE *printCurrentPicture()
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

void pictureFacts(PICTURE *picture, uint32_t *width, uint32_t *height, float *resolution)
{
    uint32_t tw = 0, th = 0;
    picture->viewStoreLayout(width, height, &tw, &th);
    picture->viewResolution(resolution);
    // The negated test replaces NaN as well as zero and negative values; printedSize divides by
    // this number.
    if (!(*resolution > 0.0f))
        *resolution = 72.0f;
}

} // namespace

// Pixels divided by pixels per inch give inches, and times dots per inch give dots. At 50 %, 720
// pixels at 72 an inch on a 300 dot printer make 0.5 * 720 * 300 / 72 = 1500 dots. Fractions are
// dropped, and a resolution that is not positive gives 0 x 0.
PRINT_SIZE printedSize(int32_t scale, int64_t width, int64_t height, float resolution, int32_t quality,
                       int32_t yResolution)
{
    PRINT_SIZE size;
    if (!(resolution > 0.0f))
        return size;
    size.width = int64_t(double(scale) * 0.01 * double(width) * double(quality) / double(resolution));
    size.height = int64_t(double(scale) * 0.01 * double(height) * double(yResolution) / double(resolution));
    return size;
}

// ---- the area window

WND_PEER *CPlacementArea::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The window starts PRINT_EDGE outside the area, while the dialog works in its own client
// coordinates. With the area's left at 20, a press at x = 2 in the window becomes 2 + 20 - 2 = 20,
// the area's first column.
void CPlacementArea::OnLButtonDown(UINT, CPoint point)
{
    const CRect &area = m_pDialog->m_area;
    m_pDialog->PressAt(CPoint{point.x + area.left - PRINT_EDGE, point.y + area.top - PRINT_EDGE});
}

CPlacementArea::~CPlacementArea()
{
    // The window owns the cursor it loaded in OnMouseMove; it is still null when the mouse never
    // entered the area.
    if (m_hAreaCursor != nullptr)
        DestroyCursor(m_hAreaCursor);
}

void CPlacementArea::OnMouseMove(UINT, CPoint point)
{
    const CRect &area = m_pDialog->m_area;
    const CPoint at{point.x + area.left - PRINT_EDGE, point.y + area.top - PRINT_EDGE};
    // The placement cursor inside the area, the arrow on its edge.
    const bool inside = at.x >= area.left && at.x <= area.right && at.y >= area.top && at.y <= area.bottom;
    // Loaded on the first move inside and kept for later ones. While loading fails the arrow is
    // shown, and the next move inside tries again.
    if (inside && m_hAreaCursor == nullptr)
        m_hAreaCursor = AfxLoadCursor(AREA_CURSOR);
    SetCursor(inside && m_hAreaCursor != nullptr ? m_hAreaCursor : AfxLoadStandardCursor(IDC_ARROW));
    m_pDialog->DragTo(at);
}

void CPlacementArea::OnLButtonUp(UINT, CPoint) { m_pDialog->Release(); }

void CPlacementArea::OnPaintDC(CDC *pDC) { m_pDialog->PaintArea(pDC); }

// ---- the placement dialog

CPrintPlacementDialog::CPrintPlacementDialog(CWnd *pParent) : CDialog(IDD_PRINT_PLACEMENT, pParent) {}

CPrintPlacementDialog::~CPrintPlacementDialog() = default;

// Must come before DoModal: the defaults are an empty page and zero resolutions, and OnInitDialog
// ends the dialog at once on those.
void CPrintPlacementDialog::SetPage(const CRect &page, int16_t orientation, int32_t quality, int32_t yResolution,
                                    int32_t scale)
{
    m_page = page;
    m_nOrientation = orientation;
    m_nQuality = quality;
    m_nYResolution = yResolution;
    m_nScale = scale;
}

void CPrintPlacementDialog::SetPosition(int32_t x, int32_t y)
{
    // Up to OnInitDialog these two hold the picture's top-left offset in printer dots, or the
    // centred marker. From there on they hold the picture's centre in dialog coordinates.
    m_nCenterX = x;
    m_nCenterY = y;
}

CRect CPrintPlacementDialog::PictureRect() const
{
    // Right and bottom are taken from left and top, not from the centre, so an odd size keeps its
    // full width: centre 10 and width 5 give 8 to 13.
    const int left = m_nCenterX - m_nPictureWidth / 2, top = m_nCenterY - m_nPictureHeight / 2;
    return CRect{left, top, left + m_nPictureWidth, top + m_nPictureHeight};
}

void CPrintPlacementDialog::GetPlacement(int32_t *x, int32_t *y, int32_t *scale) const
{
    // The page maps back by the ratio it mapped in with.
    const int64_t pw = m_page.right - m_page.left, ph = m_page.bottom - m_page.top;
    // At least 1, because both are divisors below. The products are made in 64 bits: on a page
    // 2400 dots wide shown 240 wide, a picture 24 from the area's left edge gives 24 * 2400 / 240
    // = 240 dots.
    const int64_t aw = std::max(1, m_area.right - m_area.left), ah = std::max(1, m_area.bottom - m_area.top);
    const CRect picture = PictureRect();
    *x = int32_t(int64_t(picture.left - m_area.left) * pw / aw);
    *y = int32_t(int64_t(picture.top - m_area.top) * ph / ah);
    *scale = m_nScale;
}

// Limits the centre to half a picture from the area's edges. The upper limit is applied last, so
// it wins if the two ever cross. A picture as wide as the area has a single possible x.
void CPrintPlacementDialog::ClampPosition(int32_t x, int32_t y)
{
    m_nCenterX = std::min(std::max(x, m_area.left + m_nPictureWidth / 2), m_area.right - m_nPictureWidth / 2);
    m_nCenterY = std::min(std::max(y, m_area.top + m_nPictureHeight / 2), m_area.bottom - m_nPictureHeight / 2);
}

// Gives the area the page's proportions, then fits the dialog and its buttons around it. Portrait
// keeps the width and works out the height, otherwise the height is kept: a page of 2400 x 3200 in
// an area 240 wide becomes 3200 * 240 / 2400 = 320 high. The page must be at least 1 x 1, which
// OnInitDialog checks first, and the picture's size and position may be computed only afterwards,
// as they scale with the area.
void CPrintPlacementDialog::Layout()
{
    const int64_t pw = m_page.right - m_page.left, ph = m_page.bottom - m_page.top;
    CRect client;
    GetClientRect(&client);
    CRect placement = AfxGetPlacement(this);
    CWnd *ok = GetDlgItem(IDOK), *cancel = GetDlgItem(IDCANCEL);
    if (m_nOrientation == DMORIENT_PORTRAIT) {
        m_area.bottom = m_area.top + int(ph * (m_area.right - m_area.left) / pw);
        const int width = client.right + int(m_area.left * 0.5), height = m_area.bottom + 7 * m_area.top;
        MoveWindow(CRect{placement.left, placement.top, placement.left + width, placement.top + height});
        for (CWnd *button : {ok, cancel}) {
            if (button == nullptr)
                continue;
            const CRect at = AfxGetPlacement(button);
            // One top margin below the area: an area from 20 to 340 puts the buttons at 360.
            const int top = m_area.top + m_area.bottom;
            button->MoveWindow(CRect{at.left, top, at.right, top + 30});
        }
    } else {
        m_area.right = m_area.left + int(int64_t(m_area.bottom - m_area.top) * pw / ph);
        const int width = m_area.right + int(m_area.left * 2.5) - m_area.left;
        const int height = m_area.bottom + 8 * m_area.top - m_area.top;
        MoveWindow(CRect{placement.left, placement.top, placement.left + width, placement.top + height});
        const int top = m_area.top + m_area.bottom;
        if (cancel != nullptr)
            cancel->MoveWindow(CRect{8 * m_area.left, top, 8 * m_area.left + 70, top + 30});
        const int okLeft = (m_area.right - m_area.left) / 2 + 8 * m_area.left;
        if (ok != nullptr)
            ok->MoveWindow(CRect{okLeft, top, okLeft + 70, top + 30});
    }
}

BOOL CPrintPlacementDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    DWORD style = 0;
    CRect place;
    const int64_t pw = m_page.right - m_page.left, ph = m_page.bottom - m_page.top;
    // Without a page or a printer resolution there is nothing to place.
    if (pw < 1 || ph < 1 || m_nQuality < 1 || m_nYResolution < 1 || !AfxTakeItemPlace(this, IDC_PRINT_PAGE_AREA,
                                                                                       &place, &style)) {
        // Leaves before Layout and the conversions below, which divide by the page's width and
        // height.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_area = place;
    Layout();
    PICTURE *picture = printCurrentPicture();
    if (picture != nullptr) {
        uint32_t width = 0, height = 0;
        float resolution = 72.0f;
        pictureFacts(picture, &width, &height, &resolution);
        PRINT_SIZE printed = printedSize(m_nScale, width, height, resolution, m_nQuality, m_nYResolution);
        if (printed.width > pw || printed.height > ph) {
            AfxMessageBox(loadString(MSG_VALUES_OUT_OF_RANGE), MB_ICONINFORMATION);
            // The tighter direction decides. A picture of 4800 x 3200 dots on a page of 2400 x
            // 3200 gives min(0.5, 1) = 0.5, so 100 % becomes 50 %. Cutting the fraction off rounds
            // towards the smaller picture, and the size is then worked out again from the whole
            // percentage.
            const double fit = std::min(double(pw) / double(std::max<int64_t>(printed.width, 1)),
                                        double(ph) / double(std::max<int64_t>(printed.height, 1)));
            m_nScale = std::max(1, int32_t(double(m_nScale) * fit));
            printed = printedSize(m_nScale, width, height, resolution, m_nQuality, m_nYResolution);
        }
        const int64_t aw = m_area.right - m_area.left, ah = m_area.bottom - m_area.top;
        // From printer dots to area pixels by the page's ratio, so 1200 dots on a page of 2400
        // fill half the area.
        m_nPictureWidth = int32_t(aw * printed.width / pw);
        m_nPictureHeight = int32_t(printed.height * ah / ph);
        if (!RenderPicture(picture)) {
            showPendingLibraryError();
            EndDialog(IDCANCEL);
            return FALSE;
        }
    }
    // Here the position changes its meaning from a page offset to a centre in the area. With an
    // area 240 wide starting at 20, a page of 2400 and a picture 60 wide, offset 240 becomes 20 +
    // 24 + 30 = 74. This needs the picture's size, so it follows the scaling above; ClampPosition
    // then pulls an offset that lies off the page back in.
    if (m_nCenterX == CENTRED && m_nCenterY == CENTRED) {
        m_nCenterX = (m_area.left + m_area.right) / 2;
        m_nCenterY = (m_area.top + m_area.bottom) / 2;
    } else {
        const int64_t aw = m_area.right - m_area.left, ah = m_area.bottom - m_area.top;
        ClampPosition(m_area.left + int32_t(aw * m_nCenterX / pw) + m_nPictureWidth / 2,
                      m_area.top + int32_t(ah * m_nCenterY / ph) + m_nPictureHeight / 2);
    }
    const CRect frame{m_area.left - PRINT_EDGE, m_area.top - PRINT_EDGE, m_area.right + PRINT_EDGE,
                      m_area.bottom + PRINT_EDGE};
    if (!m_areaWindow.Create(nullptr, "", WS_CHILD | WS_VISIBLE, frame, this, IDC_PRINT_PAGE_AREA))
        return FALSE;
    // The cursor follows the mouse over the area, pressed or not.
    AfxSetMouseTracking(&m_areaWindow, TRUE);
    return TRUE;
}

// Scales the shown store into a scratch store of the session and copies the pixels into m_dib, so
// painting needs neither the picture nor the scratch store. Each step runs only while no error is
// pending, which lets control reach the cleanup at the end whatever failed. A picture that yields
// no pixels without an error returns true and leaves m_dib empty.
bool CPrintPlacementDialog::RenderPicture(PICTURE *picture)
{
    SESSION *session = SESSION::current();
    PIX_STORE *store = nullptr;
    picture->open(FALSE, FALSE);
    if (errorPending())
        return false;
    store = shownPixStore(picture);
    uint32_t width = 0, height = 0;
    if (!errorPending() && store != nullptr)
        store->viewSize(&width, &height);
    PIX_STORE *scratch = nullptr;
    if (!errorPending() && width > 0 && height > 0 && session != nullptr) {
        // The smaller factor keeps both sides within 128: 512 x 256 gives min(0.5, 0.25) = 0.25
        // and so 128 x 64. A picture below that size is enlarged, 64 x 32 by 2.
        const float factor = std::min(PRINT_RENDER_SIDE / float(height), PRINT_RENDER_SIDE / float(width));
        session->viewScratchManager()->viewTmpStore(&scratch, FALSE);
        if (!errorPending() && scratch != nullptr)
            store->scaleBy(factor, factor, scratch, 0, nullptr);
        if (!errorPending() && scratch != nullptr)
            scratch->open(FALSE);
    }
    int32_t w = 0, h = 0;
    if (!errorPending() && scratch != nullptr)
        pix_store_pixels::storedSize(scratch, &w, &h);
    if (!errorPending() && w > 0 && h > 0) {
        m_dib = std::make_unique<CDIBSection>(w, h);
        pix_store_pixels::readStore(scratch, m_dib->Bits(), w, h, false, false);
    }
    // Read before the cleanup, so that the result speaks of the rendering and not of the release
    // and close calls.
    const bool ok = !errorPending();
    NESTED_LEVEL cleanup;
    // A scratch store was obtained only if there was a session, so the session needs no second
    // test.
    if (scratch != nullptr)
        session->releaseTmpStore(&scratch);
    picture->close(FALSE);
    return ok;
}

// A press moves the picture's centre to the mouse at once, even when it lands beside the picture.
// The capture keeps the moves coming when the mouse leaves the window during the drag.
void CPrintPlacementDialog::PressAt(CPoint point)
{
    if (point.x < m_area.left || point.x > m_area.right || point.y < m_area.top || point.y > m_area.bottom)
        return;
    m_bDragging = TRUE;
    m_areaWindow.SetCapture();
    ClampPosition(point.x, point.y);
    m_areaWindow.Invalidate();
}

void CPrintPlacementDialog::DragTo(CPoint point)
{
    // The area window reports moves with and without a pressed button; only those after a PressAt
    // may shift the picture.
    if (!m_bDragging)
        return;
    ClampPosition(point.x, point.y);
    m_areaWindow.Invalidate();
}

void CPrintPlacementDialog::Release()
{
    // A button released without a drag begun here must not give up a capture that was not taken
    // here.
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    CWnd::ReleaseCapture();
}

// Draws in the window's coordinates, whose origin lies PRINT_EDGE above and left of the area. With
// the area's left at 20, a picture at 50 is drawn at 50 + 2 - 20 = 32. The edge lines come last so
// that the picture can't cover them. Without a rendering the page stays white.
void CPrintPlacementDialog::PaintArea(CDC *pDC)
{
    const int width = m_area.Width() + 2 * PRINT_EDGE, height = m_area.Height() + 2 * PRINT_EDGE;
    pDC->FillSolidRect(CRect{0, 0, width, height}, RGB(255, 255, 255));
    if (m_dib != nullptr) {
        const CRect picture = PictureRect();
        const int dx = PRINT_EDGE - m_area.left, dy = PRINT_EDGE - m_area.top;
        const CRect target{picture.left + dx, picture.top + dy, picture.right + dx, picture.bottom + dy};
        pix_store_pixels::stretchInto(pDC->Target(), target, m_dib->Bits(), m_dib->Width(), 0, 0, m_dib->Width(),
                                      m_dib->Height());
    }
    // The sunken edge: dark above and left, light below and right.
    pDC->FillSolidRect(CRect{0, 0, width, 1}, RGB(128, 128, 128));
    pDC->FillSolidRect(CRect{0, 0, 1, height}, RGB(128, 128, 128));
    pDC->FillSolidRect(CRect{0, height - 1, width, height}, RGB(255, 255, 255));
    pDC->FillSolidRect(CRect{width - 1, 0, width, height}, RGB(255, 255, 255));
}

// ---- the print dialog

CScalePrintDialog::CScalePrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd *pParentWnd)
    : CPrintDialog(bPrintSetupOnly, dwFlags, pParentWnd)
{
}

INT_PTR CScalePrintDialog::DoModal()
{
    // The flag and the template number must be in place before the base class opens the dialog.
    m_pd.Flags |= PD_ENABLEPRINTTEMPLATE;
    m_pd.nPrintTemplate = IDD_SCALE_PRINT;
    return CPrintDialog::DoModal();
}

BOOL CScalePrintDialog::OnInitDialog()
{
    CPrintDialog::OnInitDialog();
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_PRINT_SCALE_SPIN))); spin != nullptr) {
        // The range goes in before the position, since an up-down control holds its position
        // within its range. The limits are the same as those DoDataExchange checks.
        spin->SetRange32(1, 1000);
        spin->SetPos(m_nScale);
        spin->SetBuddy(GetDlgItem(int(IDC_PRINT_SCALE)));
    }
    if (auto *printers = static_cast<CComboBox *>(GetDlgItem(1139)); printers != nullptr) {
        printers->AddString(GetPrinterName().c_str());
        printers->SetCurSel(0);
    }
    return TRUE;
}

void CScalePrintDialog::DoDataExchange(CDataExchange *pDX)
{
    CPrintDialog::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_PRINT_SCALE), m_nScale);
    DDV_MinMaxInt(pDX, m_nScale, 1, 1000);
}

// Cancelling the preview leaves offsets and scale alone. After OK the offsets are real page
// positions, so the centred marker is gone.
void CScalePrintDialog::OnPreview()
{
    CPrintPlacementDialog placement(nullptr);
    const CRect page{0, 0, GetPrinterDeviceCaps(HORZRES), GetPrinterDeviceCaps(VERTRES)};
    placement.SetPage(page, m_dm.dmOrientation, m_dm.dmPrintQuality, m_dm.dmYResolution, m_nScale);
    placement.SetPosition(m_nXOffset, m_nYOffset);
    if (placement.DoModal() != IDOK)
        return;
    int32_t scale = m_nScale;
    placement.GetPlacement(&m_nXOffset, &m_nYOffset, &scale);
    m_nScale = scale;
    // Shows the scale that came back, which is smaller than the one sent if the picture had to be
    // shrunk to the page.
    UpdateData(FALSE);
}

// Copies the picture's pixels to memory and closes the picture before the print job starts, so the
// job depends on the copy alone.
BOOL CScalePrintDialog::PrintPicture(PICTURE *picture)
{
    if (picture == nullptr || GetPrinterName().empty() || m_dm.dmPrintQuality < 1 || m_dm.dmYResolution < 1)
        return FALSE;
    uint32_t width = 0, height = 0;
    float resolution = 72.0f;
    pictureFacts(picture, &width, &height, &resolution);
    picture->open(FALSE, FALSE);
    PIX_STORE *store = nullptr;
    if (!errorPending())
        store = shownPixStore(picture);
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    if (!errorPending() && store != nullptr) {
        pix_store_pixels::storedSize(store, &w, &h);
        pixels.resize(size_t(w) * size_t(h));
        if (!pixels.empty())
            pix_store_pixels::readStore(store, pixels.data(), w, h, false, false);
    }
    {
        NESTED_LEVEL cleanup;
        picture->close(FALSE);
    }
    // Covers a failed opening, a missing store and a picture of no size, because the vector stays
    // empty in those cases.
    if (errorPending() || pixels.empty()) {
        showPendingLibraryError();
        return FALSE;
    }
    CPrintJob job(GetPrinterName(), m_dm.dmPrintQuality);
    const PRINT_SIZE printed = printedSize(m_nScale, width, height, resolution, m_dm.dmPrintQuality,
                                           m_dm.dmPrintQuality);
    const int32_t pw = job.GetDeviceCaps(HORZRES), ph = job.GetDeviceCaps(VERTRES);
    // Centring splits the space left over: 1200 dots on a page of 2400 start at 600. A picture
    // wider than the page gets a negative start and overhangs equally on both sides.
    const int32_t x = m_nXOffset == CENTRED && m_nYOffset == CENTRED ? int32_t((pw - printed.width) / 2) : m_nXOffset;
    const int32_t y = m_nXOffset == CENTRED && m_nYOffset == CENTRED ? int32_t((ph - printed.height) / 2) : m_nYOffset;
    if (!job.StartDoc("Picture"))
        return FALSE;
    CDC *dc = job.StartPage();
    if (dc == nullptr)
        return FALSE;
    pix_store_pixels::stretchInto(dc->Target(), CRect{x, y, x + int(printed.width), y + int(printed.height)},
                                  pixels.data(), w, 0, 0, w, h);
    // The document is ended only after the page ended well, and both must succeed for TRUE.
    return job.EndPage() && job.EndDoc();
}
