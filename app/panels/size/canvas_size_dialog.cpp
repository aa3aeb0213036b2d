/*
 * Lets the user choose a new canvas size and where it lies on the picture, with a live preview.
 * Size, unit and offset changes all end in Layout, which places a picture box and a canvas box in
 * dialog coordinates; Render then tints the kept part of the thumbnail and PlaceShadow fits the
 * thumbnail's window. Dragging works the other way: it moves a box, and releasing the button
 * derives the offsets from the boxes. Two child windows paint the preview and pass their mouse
 * events to the dialog. OnOK lays out once more and converts the boxes to the corner handed to the
 * document.
 */
#include "app/panels/size/canvas_size_dialog.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/message_dialog.h"
#include "app/controls/number_text.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "effects/ty_utilities.h"
#include "platform/settings_file.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CCanvasSizeDialog, CImageSizeDialog)

BEGIN_MESSAGE_MAP(CCanvasSizeDialog, CImageSizeDialog)
    ON_BN_CLICKED(IDC_CANVAS_CENTER, OnCenter)
    ON_EN_CHANGE(IDC_CANVAS_OFFSET_X, OnChangeOffsetX)
    ON_EN_CHANGE(IDC_CANVAS_OFFSET_Y, OnChangeOffsetY)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CANVAS_OFFSET_X_SPIN, OnDeltaPosOffsetX)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CANVAS_OFFSET_Y_SPIN, OnDeltaPosOffsetY)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCanvasPreviewArea, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCanvasShadow, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// The canvas frame in a window whose top-left corner lies at (x0, y0) of
// the dialog: a black pen in not-XOR mode, which inverts what it crosses,
// so that it shows on the picture and a second drawing takes it away.
void drawCanvasFrame(CDC *pDC, const CANVAS_BOX &box, float x0, float y0)
{
    // Boxes are in dialog coordinates, so the window's origin is taken off first. Right and bottom
    // step back one pixel to the last one inside, but not past left and top, so a tiny box still
    // has a position.
    const int left = int(std::lround(box.left - x0)), top = int(std::lround(box.top - y0));
    const int right = std::max(int(std::lround(box.right - x0)) - 1, left);
    const int bottom = std::max(int(std::lround(box.bottom - y0)) - 1, top);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *oldPen = pDC->SelectObject(&black);
    const int oldRop = pDC->SetROP2(R2_NOTXORPEN);
    pDC->MoveTo(left, top);
    pDC->LineTo(right, top);
    pDC->LineTo(right, bottom);
    pDC->LineTo(left, bottom);
    pDC->LineTo(left, top);
    // LineTo leaves out its end pixel, so a box of a single pixel would draw nothing; that pixel
    // is inverted by hand.
    if (right == left && bottom == top)
        pDC->SetPixel(left, top, pDC->GetPixel(left, top) ^ 0xFFFFFFu);
    pDC->SetROP2(oldRop);
    pDC->SelectObject(oldPen);
}

} // namespace

WND_PEER *CCanvasPreviewArea::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The boxes and the drag code use dialog coordinates, so a point at (5, 5) in an area starting at
// (20, 30) becomes (25, 35).
CPoint CCanvasPreviewArea::InDialog(CPoint point) const
{
    return CPoint{point.x + int(m_pDialog->m_area.left), point.y + int(m_pDialog->m_area.top)};
}

void CCanvasPreviewArea::OnLButtonDown(UINT nFlags, CPoint point) { m_pDialog->OnLButtonDown(nFlags, InDialog(point)); }
void CCanvasPreviewArea::OnMouseMove(UINT nFlags, CPoint point) { m_pDialog->OnMouseMove(nFlags, InDialog(point)); }
void CCanvasPreviewArea::OnLButtonUp(UINT nFlags, CPoint point) { m_pDialog->OnLButtonUp(nFlags, InDialog(point)); }

void CCanvasPreviewArea::OnPaintDC(CDC *pDC)
{
    const CCanvasSizeDialog &d = *m_pDialog;
    // Area and boxes have no usable values until OnInitDialog has laid them out.
    if (d.m_bNotInitialised)
        return;
    const float x0 = d.m_area.left, y0 = d.m_area.top;
    pDC->FillSolidRect(CRect{0, 0, int(d.m_area.width()) + 1, int(d.m_area.height()) + 1}, RGB(255, 255, 255));
    const auto frame = [&](const CANVAS_BOX &box, COLORREF color) {
        const CRect r{int(box.left - x0), int(box.top - y0), int(box.right - x0), int(box.bottom - y0)};
        pDC->FillSolidRect(CRect{r.left, r.top, r.right, r.top + 1}, color);
        pDC->FillSolidRect(CRect{r.left, r.bottom - 1, r.right, r.bottom}, color);
        pDC->FillSolidRect(CRect{r.left, r.top, r.left + 1, r.bottom}, color);
        pDC->FillSolidRect(CRect{r.right - 1, r.top, r.right, r.bottom}, color);
    };
    frame(d.m_pictureBox, RGB(128, 128, 128));
    // The same frame is drawn again by the shadow window lying on top, each with its own origin,
    // so the two pieces join into one outline.
    drawCanvasFrame(pDC, d.m_canvasBox, x0, y0);
}

WND_PEER *CCanvasShadow::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// Relies on m_shadowRect matching the window's real place, which PlaceShadow keeps true by setting
// both together.
CPoint CCanvasShadow::InDialog(CPoint point) const
{
    return CPoint{point.x + m_pDialog->m_shadowRect.left, point.y + m_pDialog->m_shadowRect.top};
}

void CCanvasShadow::OnLButtonDown(UINT nFlags, CPoint point) { m_pDialog->OnLButtonDown(nFlags, InDialog(point)); }
void CCanvasShadow::OnMouseMove(UINT nFlags, CPoint point) { m_pDialog->OnMouseMove(nFlags, InDialog(point)); }
void CCanvasShadow::OnLButtonUp(UINT nFlags, CPoint point) { m_pDialog->OnLButtonUp(nFlags, InDialog(point)); }

void CCanvasShadow::OnPaintDC(CDC *pDC)
{
    const CCanvasSizeDialog &d = *m_pDialog;
    const CRect &shown = d.m_shadowRect;
    // Tinted pixels exist only with thumbnail sides of at least 1, which the clamps below need for
    // their upper bounds.
    if (d.m_tinted.empty() || shown.Width() <= 0 || shown.Height() <= 0)
        return;
    // The shown part of the picture box, in thumbnail pixels.
    const float boxWidth = std::max(d.m_pictureBox.width(), 1.0f), boxHeight = std::max(d.m_pictureBox.height(), 1.0f);
    // Thumbnail and box may differ in size, so positions are scaled. With a thumbnail 100 wide and
    // a box 200 wide, a window starting 20 inside the box and 100 wide takes 50 columns from
    // column 10.
    const float fx = float(d.m_nThumbWidth) / boxWidth, fy = float(d.m_nThumbHeight) / boxHeight;
    const int sx = std::clamp(int((float(shown.left) - d.m_pictureBox.left) * fx), 0, d.m_nThumbWidth - 1);
    const int sy = std::clamp(int((float(shown.top) - d.m_pictureBox.top) * fy), 0, d.m_nThumbHeight - 1);
    const int sw = std::clamp(int(std::lround(float(shown.Width()) * fx)), 1, d.m_nThumbWidth - sx);
    const int sh = std::clamp(int(std::lround(float(shown.Height()) * fy)), 1, d.m_nThumbHeight - sy);
    pix_store_pixels::stretchInto(pDC->Target(), CRect{0, 0, shown.Width(), shown.Height()}, d.m_tinted.data(),
                                  d.m_nThumbWidth, sx, sy, sw, sh);
    drawCanvasFrame(pDC, d.m_canvasBox, float(shown.left), float(shown.top));
}

namespace {

// Constrain as last chosen in this run.
int32_t rememberedCanvasConstrain = 0;

float canvasConvert(int32_t from, int32_t to, float resolution, float value)
{
    TY_UTILITIES utilities;
    return utilities.convertUnit(from, to, resolution, value);
}

bool canvasContains(const CANVAS_BOX &box, CPoint point)
{
    return float(point.x) >= box.left && float(point.x) <= box.right && float(point.y) >= box.top &&
           float(point.y) <= box.bottom;
}

} // namespace

CCanvasSizeDialog::CCanvasSizeDialog(CWnd *pParent) : CImageSizeDialog(IDD_CANVAS_SIZE, pParent)
{
    m_nRefWidth = m_nRefHeight = 256;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    int32_t width = 0, height = 0, type = 1;
    bool suspended = false;
    if (link != nullptr && link->CurrentPicture(&width, &height, &type, &suspended)) {
        // At least 1, since the reference size becomes a divisor and a box side later. Without a
        // picture the 256 by 256 set above remains.
        m_nRefWidth = uint32_t(std::clamp<int32_t>(width, 1, 30001));
        m_nRefHeight = uint32_t(std::clamp<int32_t>(height, 1, 30001));
        m_pixelType = type;
    }
    m_nSizeMode = MODE_UNIT;
    m_fResolution = link != nullptr ? link->DocumentResolution() : 72.0f;
    // Written as a negated range test so that NaN, which fails every comparison, also falls back
    // to 72.
    if (!(m_fResolution >= MIN_RESOLUTION && m_fResolution <= MAX_RESOLUTION))
        m_fResolution = 72.0f;
    m_fRefResolution = m_fResolution;
    m_fWidth = m_fNewWidth = float(m_nRefWidth);
    m_fHeight = m_fNewHeight = float(m_nRefHeight);
    m_bConstrain = rememberedCanvasConstrain;
}

INT_PTR CCanvasSizeDialog::RunCommand(CWnd *pParent)
{
    // Must come before the dialog is constructed, as the constructor reads the current picture's
    // size.
    if (!GoOnWithCurrentPicture(pParent))
        return IDCANCEL;
    CCanvasSizeDialog dialog(pParent);
    return dialog.DoModal();
}

void CCanvasSizeDialog::DoDataExchange(CDataExchange *pDX)
{
    CImageSizeDialog::DoDataExchange(pDX);
    // Filling the edits raises EN_CHANGE; the flag keeps OnChangeOffset from treating that as
    // typing.
    m_bSuppressOffsets = 1;
    DDX_Text(pDX, int(IDC_CANVAS_OFFSET_X), m_fOffsetX);
    DDX_Text(pDX, int(IDC_CANVAS_OFFSET_Y), m_fOffsetY);
    m_bSuppressOffsets = 0;
}

// Percent and ratio refer to the picture's side, not the new canvas: with a side of 256, both 50
// percent and a ratio of 0.5 mean 128 pixels. Other units go through the resolution.
float CCanvasSizeDialog::OffsetToPixels(float value, uint32_t reference) const
{
    if (m_nSizeMode == MODE_PERCENT)
        return float(reference) * value * 0.01f;
    if (m_nSizeMode == MODE_RATIO)
        return float(reference) * value;
    return IsPixelLike(m_nUnit) ? value : canvasConvert(m_nUnit, TY_UNIT_PIXELS, m_fResolution, value);
}

float CCanvasSizeDialog::PixelsToOffset(float pixels, uint32_t reference) const
{
    const float ref = float(std::max<uint32_t>(reference, 1));
    if (m_nSizeMode == MODE_PERCENT)
        return pixels / ref * 100.0f;
    if (m_nSizeMode == MODE_RATIO)
        return pixels / ref;
    return IsPixelLike(m_nUnit) ? pixels : canvasConvert(TY_UNIT_PIXELS, m_nUnit, m_fResolution, pixels);
}

// Limits and digits are set again because they may differ by unit and mode. The edits show rounded
// text while the members keep the full value: with two digits, 0.3333 appears as 0.33. Without the
// flag, that rounded text would be read back and the centred state lost.
void CCanvasSizeDialog::WriteOffsets()
{
    m_bSuppressOffsets = 1;
    for (CFloatEdit *edit : {&m_offsetXEdit, &m_offsetYEdit}) {
        edit->m_fMin = -OffsetLimit();
        edit->m_fMax = OffsetLimit();
        edit->m_nPrecision = Precision();
    }
    m_offsetXEdit.SetWindowText(number_text::printReal(double(m_fOffsetX), Precision()).c_str());
    m_offsetYEdit.SetWindowText(number_text::printReal(double(m_fOffsetY), Precision()).c_str());
    m_bSuppressOffsets = 0;
}

BOOL CCanvasSizeDialog::OnInitDialog()
{
    if (!CImageSizeDialog::OnInitDialog())
        return FALSE;
    if (!m_offsetXEdit.SubclassItem(IDC_CANVAS_OFFSET_X, this, -OffsetLimit(), OffsetLimit(), TRUE, Precision()) ||
        !m_offsetYEdit.SubclassItem(IDC_CANVAS_OFFSET_Y, this, -OffsetLimit(), OffsetLimit(), TRUE, Precision()) ||
        !m_offsetXSpin.SubclassItem(IDC_CANVAS_OFFSET_X_SPIN, this) ||
        !m_offsetYSpin.SubclassItem(IDC_CANVAS_OFFSET_Y_SPIN, this))
        return FALSE;
    m_offsetXSpin.SetRange32(1, 30001);
    m_offsetYSpin.SetRange32(1, 30001);
    WriteOffsets();
    // The preview area, made square by cutting the longer side.
    CRect area{0, 0, 100, 100};
    if (CWnd *frame = GetDlgItem(int(IDC_CANVAS_AREA)); frame != nullptr) {
        frame->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    const int side = std::min(area.Width(), area.Height());
    // Right and bottom name the last pixel inside: a side of 200 starting at 10 ends at 209.
    m_area = {float(area.left), float(area.top), float(area.left + side - 1), float(area.top + side - 1)};
    if (color_drawing::replaceItem(&m_preview, this, IDC_CANVAS_AREA)) {
        m_preview.MoveWindow(CRect{area.left, area.top, area.left + side, area.top + side});
        m_preview.ShowWindow(SW_SHOW);
    }
    // Made after the area, so that it lies over it.
    if (color_drawing::replaceItem(&m_shadow, this, IDC_CANVAS_SHADOW))
        m_shadow.ShowWindow(SW_HIDE);
    m_nShownUnit = m_nUnit;
    m_nShownMode = m_nSizeMode;
    // Cleared only once the area, the child windows and the shown unit are set; until then the
    // change handlers and the preview's painting return at once.
    m_bNotInitialised = 0;
    Layout();
    return TRUE;
}

// The offset is the distance from the picture's centre to the canvas's centre. Mode 1 holds the
// picture still and shifts the canvas by it; mode 2 holds the canvas still and shifts the picture
// by its negative. One side no larger than the picture's is enough for mode 1, so an unchanged
// size counts as mode 1 too.
void CCanvasSizeDialog::Layout()
{
    GetPixelSize(m_nSizeMode, m_nUnit, &m_fNewWidth, &m_fNewHeight);
    const float offsetX = OffsetToPixels(m_fOffsetX, m_nRefWidth);
    const float offsetY = OffsetToPixels(m_fOffsetY, m_nRefHeight);
    const float refWidth = float(m_nRefWidth), refHeight = float(m_nRefHeight);
    m_nLayoutMode = (refWidth >= m_fNewWidth || refHeight >= m_fNewHeight) ? 1 : 2;
    const float boxWidth = m_nLayoutMode == 1 ? refWidth : m_fNewWidth;
    const float boxHeight = m_nLayoutMode == 1 ? refHeight : m_fNewHeight;
    // The tighter side decides, with 10 pixels kept free and no enlargement: an area width of 210
    // and a box of 400 give 0.5. The lower bound below keeps later divisions by the scale valid.
    m_fScale = std::min({(m_area.width() - 10.0f) / std::max(boxWidth, 1.0f),
                         (m_area.height() - 10.0f) / std::max(boxHeight, 1.0f), 1.0f});
    m_fScale = std::max(m_fScale, 1e-6f);
    const float cx = m_area.centerX(), cy = m_area.centerY();
    const float ox = offsetX * m_fScale, oy = offsetY * m_fScale;
    if (m_nLayoutMode == 1) {
        m_pictureBox.centerOn(cx, cy, refWidth * m_fScale, refHeight * m_fScale);
        m_canvasBox.centerOn(cx + ox, cy + oy, m_fNewWidth * m_fScale, m_fNewHeight * m_fScale);
    } else {
        m_canvasBox.centerOn(cx, cy, m_fNewWidth * m_fScale, m_fNewHeight * m_fScale);
        m_pictureBox.centerOn(cx - ox, cy - oy, refWidth * m_fScale, refHeight * m_fScale);
    }
    // In mode 1 the scale depends on the picture alone, so the thumbnail stays right while sizes
    // are typed. In mode 2 the scale may change with the canvas; the old thumbnail is kept and
    // stretched to the new box.
    if (m_nThumbMode != m_nLayoutMode)
        BuildThumbnail();
    Render();
    if (m_preview.IsWindow())
        m_preview.Invalidate();
}

// Halves each channel and lifts it, green most: black becomes (83, 127, 83) and white (210, 254,
// 210), so no channel can overflow into the next.
uint32_t CCanvasSizeDialog::Tinted(uint32_t pixel)
{
    const uint32_t r = (pixel >> 16) & 0xFFu, g = (pixel >> 8) & 0xFFu, b = pixel & 0xFFu;
    return 0xFF000000u | (r / 2 + 83) << 16 | (g / 2 + 127) << 8 | (b / 2 + 83);
}

void CCanvasSizeDialog::BuildThumbnail()
{
    // Set before anything can fail, so a failed thumbnail is not tried again at each layout, only
    // after a change of mode.
    m_nThumbMode = m_nLayoutMode;
    m_thumbnail.clear();
    m_nThumbWidth = m_nThumbHeight = 0;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    PIX_STORE *source = link != nullptr ? link->PicturePixels() : nullptr;
    if (source == nullptr)
        return;
    const int width = std::max(int(std::lround(float(m_nRefWidth) * m_fScale)), 1);
    const int height = std::max(int(std::lround(float(m_nRefHeight) * m_fScale)), 1);
    try {
        CPixStoreBitmap scaled(source, nullptr, width, height, RGB(255, 255, 255), FALSE, TRUE, nullptr);
        const CDIBSection *image = scaled.GetSafeHandle();
        // The copy below takes exactly width times height pixels, so a bitmap of another size must
        // not pass.
        if (image == nullptr || image->Width() != width || image->Height() != height)
            return;
        m_thumbnail.assign(image->Bits(), image->Bits() + std::size_t(width) * std::size_t(height));
        m_nThumbWidth = width;
        m_nThumbHeight = height;
    } catch (const CUserException &) {
        // The library's error has been shown: the preview shows the frames alone.
    } catch (const std::bad_alloc &) {
    }
}

void CCanvasSizeDialog::Render()
{
    // Starts from the untinted copy each time; tinting the previous result again would add up.
    m_tinted = m_thumbnail;
    if (!m_tinted.empty()) {
        // The part of the picture that the new canvas keeps, in thumbnail
        // pixels.
        const float fx = float(m_nThumbWidth) / std::max(m_pictureBox.width(), 1.0f);
        const float fy = float(m_nThumbHeight) / std::max(m_pictureBox.height(), 1.0f);
        const auto column = [&](float x) {
            return std::clamp(int(std::lround((x - m_pictureBox.left) * fx)), 0, m_nThumbWidth);
        };
        const auto row = [&](float y) {
            return std::clamp(int(std::lround((y - m_pictureBox.top) * fy)), 0, m_nThumbHeight);
        };
        // The overlap of the two boxes. Where they only touch, start and end meet and the loops do
        // nothing.
        const int x0 = column(std::max(m_pictureBox.left, m_canvasBox.left));
        const int x1 = column(std::min(m_pictureBox.right, m_canvasBox.right));
        const int y0 = row(std::max(m_pictureBox.top, m_canvasBox.top));
        const int y1 = row(std::min(m_pictureBox.bottom, m_canvasBox.bottom));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint32_t &pixel = m_tinted[std::size_t(y) * std::size_t(m_nThumbWidth) + std::size_t(x)];
                pixel = Tinted(pixel);
            }
    }
    PlaceShadow();
    if (m_shadow.IsWindow())
        m_shadow.Invalidate();
}

void CCanvasSizeDialog::PlaceShadow()
{
    if (!m_shadow.IsWindow())
        return;
    // The picture box, cut to the area while it reaches outside.
    const CRect area{int(m_area.left), int(m_area.top), int(m_area.right) + 1, int(m_area.bottom) + 1};
    const int left = int(std::lround(m_pictureBox.left)), top = int(std::lround(m_pictureBox.top));
    // With an area from 10 to 210, a picture box from 150 to 300 is shown from 150 to 210; the
    // shadow's painting picks the matching thumbnail columns.
    CRect shown{std::max(left, area.left), std::max(top, area.top),
                std::min(int(std::lround(m_pictureBox.right)), area.right),
                std::min(int(std::lround(m_pictureBox.bottom)), area.bottom)};
    if (m_tinted.empty() || shown.left >= shown.right || shown.top >= shown.bottom) {
        // The empty rectangle also makes the shadow's painting return early.
        m_shadowRect = CRect{};
        m_shadow.ShowWindow(SW_HIDE);
        return;
    }
    m_shadowRect = shown;
    m_shadow.MoveWindow(shown);
    m_shadow.ShowWindow(SW_SHOW);
}

void CCanvasSizeDialog::SizeFieldsChanged()
{
    if (m_bNotInitialised || m_bBusy)
        return;
    // A typed size ends the centred state, so the corner is then taken from the boxes.
    m_bCentered = 0;
    Layout();
}

void CCanvasSizeDialog::UnitOrModeChanged()
{
    if (m_bNotInitialised)
        return;
    if (m_nShownUnit != m_nUnit || m_nShownMode != m_nSizeMode) {
        // Through pixels under the old unit and mode into the new ones.
        const int32_t unit = m_nUnit, mode = m_nSizeMode;
        // The old unit and mode are put back for a moment because OffsetToPixels reads them from
        // the members. With a side of 256, 50 percent becomes 128 pixels and then a ratio of 0.5,
        // so the canvas stays where it was.
        m_nUnit = m_nShownUnit;
        m_nSizeMode = m_nShownMode;
        const float x = OffsetToPixels(m_fOffsetX, m_nRefWidth), y = OffsetToPixels(m_fOffsetY, m_nRefHeight);
        m_nUnit = unit;
        m_nSizeMode = mode;
        m_fOffsetX = PixelsToOffset(x, m_nRefWidth);
        m_fOffsetY = PixelsToOffset(y, m_nRefHeight);
        m_nShownUnit = unit;
        m_nShownMode = mode;
        WriteOffsets();
    }
    Layout();
}

void CCanvasSizeDialog::OnChangeOffsetX() { OnChangeOffset(true); }
void CCanvasSizeDialog::OnChangeOffsetY() { OnChangeOffset(false); }

void CCanvasSizeDialog::OnChangeOffset(bool bX)
{
    CFloatEdit &edit = bX ? m_offsetXEdit : m_offsetYEdit;
    if (m_bSuppressOffsets || m_bNotInitialised || !edit.IsWindow())
        return;
    edit.GetCheckedValue(-OffsetLimit(), OffsetLimit(), bX ? &m_fOffsetX : &m_fOffsetY, Precision(), FALSE);
    m_bCentered = 0;
    Layout();
}

void CCanvasSizeDialog::OnDeltaPosOffsetX(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    // One step changes the last digit shown: with a precision of 2, a delta of 1 adds 0.01.
    const float step = float(reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta) * std::pow(10.0f, -float(Precision()));
    const float value = std::clamp(m_offsetXEdit.GetValue() + step, -OffsetLimit(), OffsetLimit());
    // Not suppressed on purpose: the edit's change message brings the new value to
    // OnChangeOffsetX, which stores it and lays out again.
    m_offsetXEdit.SetWindowText(number_text::printReal(double(value), Precision()).c_str());
    m_offsetXEdit.SetSel(0, -1);
}

void CCanvasSizeDialog::OnDeltaPosOffsetY(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    const float step = float(reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta) * std::pow(10.0f, -float(Precision()));
    const float value = std::clamp(m_offsetYEdit.GetValue() + step, -OffsetLimit(), OffsetLimit());
    // Reaches m_fOffsetY through the change message, as with the X field.
    m_offsetYEdit.SetWindowText(number_text::printReal(double(value), Precision()).c_str());
    m_offsetYEdit.SetSel(0, -1);
}

void CCanvasSizeDialog::OnCenter()
{
    m_fOffsetX = m_fOffsetY = 0;
    WriteOffsets();
    Layout();
    // Lets CornerOffset compute the corner from the sizes instead of the boxes; any later typing
    // or dragging clears it.
    m_bCentered = 1;
}

void CCanvasSizeDialog::OnLButtonDown(UINT, CPoint point)
{
    // Only the box that is free to move in the current mode can be gripped. The area is tested as
    // well, since a box may reach beyond it.
    const CANVAS_BOX &grip = m_nLayoutMode == 1 ? m_canvasBox : m_pictureBox;
    if (!canvasContains(m_area, point) || !canvasContains(grip, point))
        return;
    m_lastMouse = point;
    m_bDragging = 1;
    SetCapture();
}

void CCanvasSizeDialog::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    const float dx = float(point.x - m_lastMouse.x), dy = float(point.y - m_lastMouse.y);
    m_lastMouse = point;
    // Crop: the canvas follows the mouse; grow: the picture moves the other
    // way under the centred canvas.  The two boxes always keep touching.
    CANVAS_BOX &moved = m_nLayoutMode == 1 ? m_canvasBox : m_pictureBox;
    const CANVAS_BOX &other = m_nLayoutMode == 1 ? m_pictureBox : m_canvasBox;
    moved.shift(m_nLayoutMode == 1 ? dx : -dx, m_nLayoutMode == 1 ? dy : -dy);
    float pushX = 0, pushY = 0;
    // If the moved box starts at 120 and the other ends at 100, it is pushed back by 20 so that
    // their edges meet. Each axis is corrected separately.
    if (moved.left > other.right)
        pushX = other.right - moved.left;
    else if (moved.right < other.left)
        pushX = other.left - moved.right;
    if (moved.top > other.bottom)
        pushY = other.bottom - moved.top;
    else if (moved.bottom < other.top)
        pushY = other.top - moved.bottom;
    moved.shift(pushX, pushY);
    m_bCentered = 0;
    // No pixels are tinted while the mouse drags: the frame moves over
    // the picture, or the picture's window moves under the canvas.
    if (m_nLayoutMode == 2)
        PlaceShadow();
    m_preview.Invalidate();
    if (m_shadow.IsWindow())
        m_shadow.Invalidate();
}

void CCanvasSizeDialog::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    m_bDragging = 0;
    ReleaseCapture();
    // Undoes the layout's scaling: at a scale of 0.5, a canvas centre 30 to the right of the
    // picture's centre means 60 pixels. The offset fields are not updated during the drag, only
    // here.
    m_fOffsetX = PixelsToOffset((m_canvasBox.centerX() - m_pictureBox.centerX()) / m_fScale, m_nRefWidth);
    m_fOffsetY = PixelsToOffset((m_canvasBox.centerY() - m_pictureBox.centerY()) / m_fScale, m_nRefHeight);
    WriteOffsets();
    // Brings the tint, left as it was while dragging, back in line with the canvas.
    Render();
    m_preview.Invalidate();
}

// Gives the canvas's top-left corner in picture pixels, negative where the canvas starts outside
// the picture. Centred, a picture 256 wide and a canvas of 101 give 77.5, cut to 77; a canvas of
// 301 gives -22.
CPoint CCanvasSizeDialog::CornerOffset() const
{
    // Rounded: the boxes carry the scale's float error, which truncation
    // would turn into a pixel off on the negative side.
    if (m_bCentered)
        return CPoint{int(std::trunc((float(m_nRefWidth) - std::trunc(m_fNewWidth)) / 2)),
                      int(std::trunc((float(m_nRefHeight) - std::trunc(m_fNewHeight)) / 2))};
    // Dividing by the scale turns preview distances back into picture pixels: 39 at a scale of 0.5
    // is 78.
    return CPoint{int(std::lround((m_canvasBox.left - m_pictureBox.left) / m_fScale)),
                  int(std::lround((m_canvasBox.top - m_pictureBox.top) / m_fScale))};
}

void CCanvasSizeDialog::OnOK()
{
    CImageSizeDialog::OnOK();
    // The base class may have refused the input or left the dialog open; neither may change the
    // document or the remembered constrain setting.
    if (m_bValidationFailed || !m_bEnded)
        return;
    rememberedCanvasConstrain = m_bConstrain;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    if (!AdoptUnit(m_nUnit))
        return;
    // Computes the pixel size and both boxes afresh from the final fields, because CornerOffset
    // and the call below read them.
    Layout();
    const CPoint corner = CornerOffset();
    if (link != nullptr && !link->ResizeCanvas(int32_t(m_fNewWidth), int32_t(m_fNewHeight), corner.x, corner.y))
        color_drawing::reportPendingError();
}
