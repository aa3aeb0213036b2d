#include "app/panels/size/canvas_size_dialog.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/message_dialog.h"
#include "app/controls/number_text.h"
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

WND_PEER *CCanvasPreviewArea::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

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
    frame(d.m_canvasBox, RGB(0, 0, 0));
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
        m_nRefWidth = uint32_t(std::clamp<int32_t>(width, 1, 30001));
        m_nRefHeight = uint32_t(std::clamp<int32_t>(height, 1, 30001));
        m_pixelType = type;
    }
    m_nSizeMode = MODE_UNIT;
    m_fResolution = link != nullptr ? link->DocumentResolution() : 72.0f;
    if (!(m_fResolution >= MIN_RESOLUTION && m_fResolution <= MAX_RESOLUTION))
        m_fResolution = 72.0f;
    m_fRefResolution = m_fResolution;
    m_fWidth = m_fNewWidth = float(m_nRefWidth);
    m_fHeight = m_fNewHeight = float(m_nRefHeight);
    m_bConstrain = rememberedCanvasConstrain;
}

INT_PTR CCanvasSizeDialog::RunCommand(CWnd *pParent)
{
    if (!GoOnWithCurrentPicture(pParent))
        return IDCANCEL;
    CCanvasSizeDialog dialog(pParent);
    return dialog.DoModal();
}

void CCanvasSizeDialog::DoDataExchange(CDataExchange *pDX)
{
    CImageSizeDialog::DoDataExchange(pDX);
    m_bSuppressOffsets = 1;
    DDX_Text(pDX, int(IDC_CANVAS_OFFSET_X), m_fOffsetX);
    DDX_Text(pDX, int(IDC_CANVAS_OFFSET_Y), m_fOffsetY);
    m_bSuppressOffsets = 0;
}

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
    m_area = {float(area.left), float(area.top), float(area.left + side - 1), float(area.top + side - 1)};
    if (color_drawing::replaceItem(&m_preview, this, IDC_CANVAS_AREA)) {
        m_preview.MoveWindow(CRect{area.left, area.top, area.left + side, area.top + side});
        m_preview.ShowWindow(SW_SHOW);
    }
    // The tinted picture preview is not drawn: the frames show the layout.
    if (CWnd *shadow = GetDlgItem(int(IDC_CANVAS_SHADOW)); shadow != nullptr)
        shadow->ShowWindow(SW_HIDE);
    m_nShownUnit = m_nUnit;
    m_nShownMode = m_nSizeMode;
    m_bNotInitialised = 0;
    Layout();
    return TRUE;
}

void CCanvasSizeDialog::Layout()
{
    GetPixelSize(m_nSizeMode, m_nUnit, &m_fNewWidth, &m_fNewHeight);
    const float offsetX = OffsetToPixels(m_fOffsetX, m_nRefWidth);
    const float offsetY = OffsetToPixels(m_fOffsetY, m_nRefHeight);
    const float refWidth = float(m_nRefWidth), refHeight = float(m_nRefHeight);
    m_nLayoutMode = (refWidth >= m_fNewWidth || refHeight >= m_fNewHeight) ? 1 : 2;
    const float boxWidth = m_nLayoutMode == 1 ? refWidth : m_fNewWidth;
    const float boxHeight = m_nLayoutMode == 1 ? refHeight : m_fNewHeight;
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
    if (m_preview.IsWindow())
        m_preview.Invalidate();
}

void CCanvasSizeDialog::SizeFieldsChanged()
{
    if (m_bNotInitialised || m_bBusy)
        return;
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
    const float step = float(reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta) * std::pow(10.0f, -float(Precision()));
    const float value = std::clamp(m_offsetXEdit.GetValue() + step, -OffsetLimit(), OffsetLimit());
    m_offsetXEdit.SetWindowText(number_text::printReal(double(value), Precision()).c_str());
    m_offsetXEdit.SetSel(0, -1);
}

void CCanvasSizeDialog::OnDeltaPosOffsetY(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    const float step = float(reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta) * std::pow(10.0f, -float(Precision()));
    const float value = std::clamp(m_offsetYEdit.GetValue() + step, -OffsetLimit(), OffsetLimit());
    m_offsetYEdit.SetWindowText(number_text::printReal(double(value), Precision()).c_str());
    m_offsetYEdit.SetSel(0, -1);
}

void CCanvasSizeDialog::OnCenter()
{
    m_fOffsetX = m_fOffsetY = 0;
    WriteOffsets();
    Layout();
    m_bCentered = 1;
}

void CCanvasSizeDialog::OnLButtonDown(UINT, CPoint point)
{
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
    m_preview.Invalidate();
}

void CCanvasSizeDialog::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    m_bDragging = 0;
    ReleaseCapture();
    m_fOffsetX = PixelsToOffset((m_canvasBox.centerX() - m_pictureBox.centerX()) / m_fScale, m_nRefWidth);
    m_fOffsetY = PixelsToOffset((m_canvasBox.centerY() - m_pictureBox.centerY()) / m_fScale, m_nRefHeight);
    WriteOffsets();
    m_preview.Invalidate();
}

CPoint CCanvasSizeDialog::CornerOffset() const
{
    // Rounded: the boxes carry the scale's float error, which truncation
    // would turn into a pixel off on the negative side.
    if (m_bCentered)
        return CPoint{int(std::trunc((float(m_nRefWidth) - std::trunc(m_fNewWidth)) / 2)),
                      int(std::trunc((float(m_nRefHeight) - std::trunc(m_fNewHeight)) / 2))};
    return CPoint{int(std::lround((m_canvasBox.left - m_pictureBox.left) / m_fScale)),
                  int(std::lround((m_canvasBox.top - m_pictureBox.top) / m_fScale))};
}

void CCanvasSizeDialog::OnOK()
{
    CImageSizeDialog::OnOK();
    if (m_bValidationFailed || !m_bEnded)
        return;
    rememberedCanvasConstrain = m_bConstrain;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    if (!AdoptUnit(m_nUnit))
        return;
    Layout();
    const CPoint corner = CornerOffset();
    if (link != nullptr)
        link->ResizeCanvas(int32_t(m_fNewWidth), int32_t(m_fNewHeight), corner.x, corner.y);
}
