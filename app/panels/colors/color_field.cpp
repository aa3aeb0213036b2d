/*
 * Paints the colour field, its marker and the colour wells, and passes their mouse input to the
 * parent. The field and the marker read model, locked channel and colour from the panel when they
 * paint, and share one bitmap: the field fills it, and the marker copies the pixels beneath itself
 * from it before adding its ring. After the edited colour changes, the marker is placed anew by
 * Follow. A well holds its own colour and hands a changed one on while painting, so setting a
 * colour has no outside effect until the next paint.
 */
#include "app/panels/colors/color_field.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/colors/color_plane.h"
#include "app/panels/panel_shell.h"
#include "pixels/color.h"

#include <algorithm>

namespace {

// The markers: the dark one is combined by AND over a light colour (white
// keeps the colour), the light one by OR over a dark colour (black keeps
// it); both are a square ring around the centre pixel (7, 7).
bool onMarkerRing(int x, int y) { return std::max(std::abs(x - 7), std::abs(y - 7)) == 5; }

} // namespace

// ---- CColorPanelPart

IMPLEMENT_DYNAMIC(CColorPanelPart, CWnd)

BEGIN_MESSAGE_MAP(CColorPanelPart, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

WND_PEER *CColorPanelPart::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The point goes through screen coordinates into the parent's. It is packed as the mouse messages
// expect, x in the low word and y in the high one: (10, 20) becomes 0x0014000A. The 16-bit casts
// keep a negative x from spilling into y's half. Without a parent the message is dropped.
void CColorPanelPart::Forward(UINT message, UINT nFlags, CPoint point)
{
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return;
    ClientToScreen(&point);
    parent->ScreenToClient(&point);
    parent->SendMessage(message, nFlags, LPARAM(uint32_t(uint16_t(point.x)) | (uint32_t(uint16_t(point.y)) << 16)));
}

void CColorPanelPart::OnLButtonDown(UINT nFlags, CPoint point) { Forward(WM_LBUTTONDOWN, nFlags, point); }
void CColorPanelPart::OnMouseMove(UINT nFlags, CPoint point) { Forward(WM_MOUSEMOVE, nFlags, point); }
void CColorPanelPart::OnLButtonUp(UINT nFlags, CPoint point) { Forward(WM_LBUTTONUP, nFlags, point); }

// ---- CColorField

IMPLEMENT_DYNAMIC(CColorField, CColorPanelPart)

CColorField::CColorField() = default;
CColorField::~CColorField() = default;

BOOL CColorField::Create(CColorPaletteDialog *pPanel, const CRect &rect)
{
    m_pPanel = pPanel;
    m_rect = rect;
    // The bitmap exists before the window does, so the first paint already has pixels to fill.
    m_pPlane = std::make_unique<CDIBSection>(SIDE, SIDE);
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFTNOWORDWRAP, rect, pPanel, ID);
}

// Skips the work when model, locked channel and all six colour parts equal those of the last
// build. Anything new that the plane comes to depend on must join this comparison, or a stale
// plane stays on show. A null colour builds from the default PLANE_COLOR.
void CColorField::BuildPlane(int model, COLOR *pColor)
{
    if (m_pPlane == nullptr)
        m_pPlane = std::make_unique<CDIBSection>(SIDE, SIDE);
    color_plane::PLANE_COLOR start;
    if (pColor != nullptr) {
        pColor->viewRGB(&start.red, &start.green, &start.blue);
        pColor->viewHSB(&start.hue, &start.saturation, &start.brightness);
    }
    const int locked = m_pPanel != nullptr ? m_pPanel->m_nLocked : 0;
    // The marker asks for the plane under it too: the same plane is not
    // built twice.
    if (m_bBuilt && model == m_nBuiltModel && locked == m_nBuiltLocked && start.red == m_built.red &&
        start.green == m_built.green && start.blue == m_built.blue && start.hue == m_built.hue &&
        start.saturation == m_built.saturation && start.brightness == m_built.brightness)
        return;
    color_plane::buildPlane(model, locked, start, m_pPlane->Bits());
    // A Web build never counts as kept, so the next call builds again.
    m_bBuilt = model != color_plane::WEB;
    m_nBuiltModel = model;
    m_nBuiltLocked = locked;
    m_built = start;
}

void CColorField::PaintWebGrid(CDC *pDC)
{
    // The grid overwrites the plane's pixels, so returning to another model must rebuild even if
    // its colour is unchanged.
    m_bBuilt = false;
    CDC memory(*m_pPlane);
    memory.FillSolidRect(CRect{0, 0, SIDE, SIDE}, control_drawing::BUTTON_FACE);
    const COLOR_INDEX_TABLE *table = m_pPanel->m_pColorTable;
    // At most 256 entries fit the 16 by 16 grid. Without a table the count is 0 and the field
    // shows plain button face.
    const int count = table != nullptr ? std::min(table->viewCount(), int32_t(256)) : 0;
    for (int i = 0; i < count; ++i) {
        // Entry 18 lies in column 2, row 1, so its square runs from (32, 16) to (48, 32).
        const CRect square{16 * (i % 16), 16 * (i / 16), 16 * (i % 16) + 16, 16 * (i / 16) + 16};
        memory.FillSolidRect(square, RGB(table->entries[i][1], table->entries[i][2], table->entries[i][3]));
        color_drawing::drawSunkenEdge(&memory, square);
    }
    pDC->BitBlt(0, 0, SIDE, SIDE, &memory, 0, 0, SRCCOPY);
}

void CColorField::OnPaintDC(CDC *pDC)
{
    if (m_pPanel == nullptr)
        return;
    if (m_pPanel->m_nModel == CColorPaletteDialog::MODEL_WEB) {
        PaintWebGrid(pDC);
        return;
    }
    BuildPlane(m_pPanel->m_nModel, m_pPanel->EditedColor());
    CDC memory(*m_pPlane);
    pDC->BitBlt(0, 0, SIDE, SIDE, &memory, 0, 0, SRCCOPY);
}

// ---- CColorFieldMarker

IMPLEMENT_DYNAMIC(CColorFieldMarker, CColorPanelPart)

BOOL CColorFieldMarker::Create(CColorPaletteDialog *pPanel, const CRect &fieldRect, int x, int y)
{
    m_pPanel = pPanel;
    m_field = fieldRect;
    m_drawn = {0, 0, SIZE, SIZE};
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect{x, y, x + SIZE, y + SIZE}, pPanel, ID);
}

// Takes the panel's three clamped values, gets the marker's centre and lightness from markerSpot,
// and moves the window over the part of the square that lies in the field. It needs the window to
// exist and does nothing before that.
void CColorFieldMarker::Follow()
{
    if (m_pPanel == nullptr || !IsWindow())
        return;
    uint8_t web[3] = {0, 0, 0};
    const int p = m_pPanel->GetClampedValue1(), q = m_pPanel->GetClampedValue2(), r = m_pPanel->GetClampedValue3();
    // The grid has 16 colours a row, so the first value is the column and the second the row: 2
    // and 1 give entry 18. In other models the bytes stay 0.
    if (m_pPanel->m_nModel == CColorPaletteDialog::MODEL_WEB && m_pPanel->m_pColorTable != nullptr)
        m_pPanel->m_pColorTable->viewEntry(p + 16 * q, &web[0], &web[1], &web[2]);
    const color_plane::MARKER_SPOT spot = color_plane::markerSpot(
        m_pPanel->m_nModel, m_pPanel->m_nLocked, p, q, r, web, m_pPanel->m_fCellWidth, m_pPanel->m_fCellHeight);
    m_centre = {spot.x, spot.y};
    m_bLight = spot.light;
    // The unclipped square is kept, since painting measures the ring from its corner. A centre at
    // (3, 100) gives x from -4 to 12 and y from 93 to 109; the window then covers only x 0 to 12.
    m_drawn = {spot.x - 7, spot.y - 7, spot.x - 7 + SIZE, spot.y - 7 + SIZE};
    // Drawing is clipped to the field: the window covers only the part of
    // the square inside it.
    const CRect shown{std::max(m_drawn.left, 0), std::max(m_drawn.top, 0), std::min(m_drawn.right, m_field.Width()),
                      std::min(m_drawn.bottom, m_field.Height())};
    if (shown.Width() <= 0 || shown.Height() <= 0) {
        ShowWindow(SW_HIDE);
        return;
    }
    MoveWindow(CRect{m_field.left + shown.left, m_field.top + shown.top, m_field.left + shown.right,
                     m_field.top + shown.bottom});
    ShowWindow(SW_SHOW);
    Invalidate();
    // Paints at once instead of waiting for the queue, so the marker keeps up with a drag.
    UpdateWindow();
}

// The window covers the field, so each pixel is copied from the plane at the matching place and
// ring pixels are replaced by black or white.
void CColorFieldMarker::OnPaintDC(CDC *pDC)
{
    if (m_pPanel == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    // The field's pixels under the window, as the field shows them.
    CColorField &field = m_pPanel->m_field;
    // In the Web model nothing is built here; the pixels are those the field's last grid painting
    // left in the plane.
    if (m_pPanel->m_nModel != CColorPaletteDialog::MODEL_WEB)
        field.BuildPlane(m_pPanel->m_nModel, m_pPanel->EditedColor());
    const CDIBSection &plane = field.Plane();
    const CRect placed = AfxGetPlacement(this);
    // Turns window pixels into field pixels. With the square's left side at -4, the ring's left
    // column (offset 2) would be at field x -2 and is cut off, while its right column (offset 12)
    // shows at x 8.
    const int fx0 = placed.left - m_field.left, fy0 = placed.top - m_field.top;
    for (int y = 0; y < client.Height(); ++y)
        for (int x = 0; x < client.Width(); ++x) {
            const int fx = fx0 + x, fy = fy0 + y;
            if (fx < 0 || fy < 0 || fx >= plane.Width() || fy >= plane.Height())
                continue;
            // The plane keeps red in the high byte and a COLORREF keeps it in the low one, so the
            // parts are taken out singly below.
            uint32_t pixel = plane.Bits()[fy * plane.Width() + fx] & 0xFFFFFFu;
            if (onMarkerRing(fx - m_drawn.left, fy - m_drawn.top))
                pixel = m_bLight ? 0u : 0xFFFFFFu;  // AND with black, OR with white
            pDC->SetPixel(x, y, RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
        }
}

// ---- CColorWell

IMPLEMENT_DYNAMIC(CColorWell, CColorPanelPart)

CColorWell::CColorWell() : m_pColor(color_drawing::newRgbColor()) {}
// Defined here because the header only declares RGB_COLOR, and destroying the owned colour needs
// the full type.
CColorWell::~CColorWell() = default;

BOOL CColorWell::Create(CWnd *pParent, const CRect &rect, BOOL bForeground, BOOL bLive)
{
    m_bForeground = bForeground ? 1 : 0;
    m_bLive = bLive ? 1 : 0;
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParent, ID);
}

// The well keeps ownership. The result is null if the colour could not be made in the constructor.
COLOR *CColorWell::GetColor() const { return m_pColor.get(); }

// Copies into the well's own colour, so the caller keeps its object. Without a colour on either
// side nothing changes, and the well is not marked.
void CColorWell::SetColor(COLOR *pColor)
{
    if (m_pColor == nullptr || pColor == nullptr)
        return;
    m_pColor->setColor(pColor);
    m_bChanged = 1;
}

void CColorWell::SetColorRef(COLORREF color)
{
    if (m_pColor == nullptr)
        return;
    color_drawing::setColorRef(m_pColor.get(), color);
    m_bChanged = 1;
}

void CColorWell::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, color_drawing::colorRefOf(m_pColor.get()));
    // A changed colour leaves the well here, so whoever sets one must also have the well
    // repainted.
    PassOn();
}

void CColorWell::PassOn()
{
    if (!m_bLive || !m_bChanged)
        return;
    // Cleared before the calls, so a repaint of the well that they cause does not pass the colour
    // on again. A well that is not live returns above and keeps its mark.
    m_bChanged = 0;
    if (PANEL_SHELL *shell = currentPanelShell(); shell != nullptr)
        shell->SetCurrentColor(m_bForeground ? PANEL_SHELL::FOREGROUND : PANEL_SHELL::BACKGROUND, m_pColor.get());
    // The shell and the Tools palette are looked up separately, so either can be absent without
    // keeping the colour from the other.
    if (TOOLS_PALETTE_LINK *tools = currentToolsPaletteLink(); tools != nullptr) {
        if (m_bForeground)
            tools->SetForegroundColor(m_pColor.get());
        else
            tools->SetBackgroundColor(m_pColor.get());
        tools->InvalidateSwatch(m_bForeground);
        tools->RefreshOptions();
    }
}
