/*
 * Edits one tone curve per channel by mouse and stores each change in the operation at once. The
 * curve control holds the working record of all channels and a pointer to the one shown; the
 * dialog holds the mode, the smooth state and the picker. Mouse input reaches the dialog in its
 * own coordinates, through Forward where it fell on the control, and goes back to the control as
 * ButtonDown, Drag and EndDrag in curve coordinates. When one of the first two returns TRUE,
 * ParametersChanged copies the record to the operation and marks the dialog changed.
 */
#include "app/effect_dialogs/tone_cast_dialog.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "effects/tone_cast_op.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_DYNAMIC(CToneCurveControl, CStatic)
IMPLEMENT_DYNAMIC(CToneCastDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CToneCurveControl, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CToneCastDialog, CEffectDialogBase)
    ON_BN_CLICKED(IDC_TONE_MODE, OnMode)
    ON_BN_CLICKED(IDC_TONE_CHANNEL, OnChannel)
    ON_BN_CLICKED(IDC_TONE_CURVE_TYPE, OnCurveType)
    ON_BN_CLICKED(IDC_TONE_DEFAULT, OnDefault)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// The record has five channels, but the picker offers only the first four; a current channel of 4
// is drawn and picked as 3.
constexpr int toneChannels = 5;
// Half the side of a point's handle, for drawing it and for hitting it.
constexpr int pointHalf = 4;

// The fill under each channel's curve.
constexpr COLORREF channelColors[] = {RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

// A curve the renderer takes: 2 to 16 points, x rising strictly.  Only
// such a curve is drawn; painting never reports.
bool drawableCurve(const ToneCastChannelSpec &channelCurve)
{
    if (channelCurve.numPts < 2 || channelCurve.numPts > uint32_t(TONE_CURVE_MAX_POINTS))
        return false;
    // Written as "not greater" so that a NaN fails too: every comparison with NaN is false, and
    // x[i] <= x[i - 1] would let it pass.
    for (uint32_t i = 1; i < channelCurve.numPts; ++i)
        if (!(channelCurve.x[i] > channelCurve.x[i - 1]))
            return false;
    return true;
}

// A pixel of the curve area, far outside it for wild values.
int areaPixel(float value)
{
    // Has to come before the clamp, which hands a NaN through; turning that into an int is
    // undefined. The limits of a million keep every other value, infinities included, within an
    // int.
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, -1.0e6f, 1.0e6f));
}

// The pixels a one-pixel line from (column, bottom) to (column, top)
// covers, its end left out, filled at once: the fill under a curve is
// tens of thousands of pixels, too many to draw one by one on every
// move of a drag.
void fillColumn(CDC *pDC, int column, int bottom, int top, COLORREF color)
{
    // The rectangle's right and bottom edges are not filled, hence the + 1. From bottom 100 to top
    // 97 the rows 98, 99 and 100 are filled and 97 is left out. When both are equal nothing is
    // drawn.
    if (top < bottom)
        pDC->FillSolidRect({column, top + 1, column + 1, bottom + 1}, color);
    else if (top > bottom)
        pDC->FillSolidRect({column, bottom, column + 1, top}, color);
}

// Output equals input, from (0, 0) to (1, 1). With a count of 2, the remaining places of the
// arrays are not part of the curve.
ToneCastChannelSpec identityLine()
{
    ToneCastChannelSpec channelCurve;
    channelCurve.curveType = 0;
    channelCurve.numPts = 2;
    channelCurve.x[0] = 0.0f;
    channelCurve.y[0] = 0.0f;
    channelCurve.x[1] = 1.0f;
    channelCurve.y[1] = 1.0f;
    return channelCurve;
}

} // namespace

// ---- the curve control

WND_PEER *CToneCurveControl::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CToneCurveControl::Create(CToneCastDialog *pOwner, const CRect &rect)
{
    m_owner = pOwner;
    m_width = float(rect.Width());
    m_height = float(rect.Height());
    // The window is GROW larger on every side than the curve area, which gives the handles of
    // points on the edge room to show whole. m_inner is that window seen from the curve area's
    // corner, m_place the same in the dialog; m_width and m_height remain those of the area
    // itself.
    m_inner = {-GROW, -GROW, rect.Width() + GROW, rect.Height() + GROW};
    m_place = {rect.left - GROW, rect.top - GROW, rect.right + GROW, rect.bottom + GROW};
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, m_place, pOwner, IDC_TONE_CURVE);
}

// Replaces all channels and then selects again, which sets m_spec and ends a running drag. It does
// not repaint; the caller invalidates once the window exists.
void CToneCurveControl::SetCurve(const TONE_CAST_CURVES &record)
{
    m_record = record;
    SelectChannel(record.currentChannel);
}

// m_spec points into m_record, so edits through it change the record directly and the other
// channels keep theirs. An index out of range leaves no curve: m_spec is null, which the hit test,
// the editing and the painting check for.
void CToneCurveControl::SelectChannel(int nIndex)
{
    if (nIndex >= 0 && nIndex < toneChannels) {
        m_record.currentChannel = nIndex;
        m_spec = &m_record.channel[nIndex];
    } else {
        m_record.currentChannel = 0;
        m_spec = nullptr;
    }
    // The dragged index belonged to the curve shown before and may not exist in this one.
    m_dragging = FALSE;
}

int CToneCurveControl::HitTestPoint(int x, int y) const
{
    if (m_spec == nullptr)
        return -1;
    const int count = int(std::min(m_spec->numPts, uint32_t(MAX_POINTS)));
    for (int i = 0; i < count; ++i) {
        // y counts upwards in the curve and downwards on screen, so y 1 is at row 0. At a width of
        // 200, x 0.5 gives cx 100 and a hit from 96 to 103; where handles overlap, the lower index
        // wins.
        const int cx = areaPixel(m_spec->x[i] * m_width), cy = areaPixel(m_height - m_spec->y[i] * m_height);
        if (x >= cx - pointHalf && x < cx + pointHalf && y >= cy - pointHalf && y < cy + pointHalf)
            return i;
    }
    return -1;
}

// The first and the last point stay, so deleting cannot bring a curve below the two points that
// drawing needs.
BOOL CToneCurveControl::CanDeletePoint(int nIndex) const
{
    return m_spec != nullptr && nIndex > 0 && nIndex < int(m_spec->numPts) - 1;
}

BOOL CToneCurveControl::CanAddPointAt(int x) const
{
    if (m_spec == nullptr || m_spec->numPts >= uint32_t(MAX_POINTS))
        return FALSE;
    // Must be computed just as ButtonDown computes the new x: the comparison is exact, and a
    // second point at the same x would break the strict rise, after which the curve is no longer
    // drawn.
    const float at = float(x) / m_width;
    for (uint32_t i = 0; i < m_spec->numPts; ++i)
        if (m_spec->x[i] == at)
            return FALSE;
    return TRUE;
}

BOOL CToneCurveControl::IsDeleteMode(UINT nFlags) const
{
    // The mouse flags have bits for Shift and Ctrl but none for Alt, so the key state is asked as
    // well.
    const bool held = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0 ||
                      (GetKeyState(VK_MENU) & 0x8000) != 0 || (nFlags & (MK_SHIFT | MK_CONTROL)) != 0;
    const bool inverted = m_owner != nullptr && m_owner->GetDeleteMode() == 1;
    // A held key turns the chosen mode round: in add mode it deletes, in delete mode it adds.
    return held != inverted ? TRUE : FALSE;
}

// Takes curve coordinates. TRUE tells the dialog to store the record, FALSE that nothing was done:
// outside the area, an end point in delete mode, an empty place in delete mode, or no room for a
// new point.
BOOL CToneCurveControl::ButtonDown(int x, int y, UINT nFlags)
{
    if (m_spec == nullptr || x < 0 || y < 0 || float(x) > m_width || float(y) > m_height)
        return FALSE;
    const BOOL deleting = IsDeleteMode(nFlags);
    const int count = int(std::min(m_spec->numPts, uint32_t(MAX_POINTS)));
    if (const int hit = HitTestPoint(x, y); hit >= 0) {
        if (!deleting) {
            m_dragged = hit;
            m_dragging = TRUE;
            Repaint();
            return TRUE;
        }
        if (!CanDeletePoint(hit))
            return FALSE;
        // Closes the gap by moving the later points down one place; the count is lowered only
        // afterwards.
        for (int i = hit; i + 1 < count; ++i) {
            m_spec->x[i] = m_spec->x[i + 1];
            m_spec->y[i] = m_spec->y[i + 1];
        }
        m_spec->numPts = uint32_t(count - 1);
        Repaint();
        return TRUE;
    }
    if (deleting || !CanAddPointAt(x))
        return FALSE;
    const float newX = float(x) / m_width, newY = (m_height - float(y)) / m_height;
    // Moves the points right of the new x up one place, starting from the last so that none is
    // overwritten. With x at 0, 0.5 and 1, a click at 0.25 moves two points and lands at index 1.
    // CanAddPointAt has made sure that index count is still within the arrays.
    int at = count;
    while (at > 0 && m_spec->x[at - 1] > newX) {
        m_spec->x[at] = m_spec->x[at - 1];
        m_spec->y[at] = m_spec->y[at - 1];
        --at;
    }
    m_spec->x[at] = newX;
    m_spec->y[at] = newY;
    m_spec->numPts = uint32_t(count + 1);
    // The new point is held at once, so one press can both add and place it.
    m_dragged = at;
    m_dragging = TRUE;
    Repaint();
    return TRUE;
}

// Each point keeps at least a pixel from its neighbours, so x keeps
// rising; the first and the last are held by the area's edges alone.
BOOL CToneCurveControl::Drag(int x, int y)
{
    if (!m_dragging || m_spec == nullptr || m_dragged < 0 || m_dragged >= int(m_spec->numPts))
        return FALSE;
    // One pixel as a share of the width. At 200 pixels it is 0.005, so a point between neighbours
    // at 0.4 and 0.6 can go from 0.405 to 0.595.
    const float pixel = 1.0f / m_width;
    float newX = float(x) / m_width;
    if (m_dragged > 0)
        newX = std::max(newX, m_spec->x[m_dragged - 1] + pixel);
    if (m_dragged + 1 < int(m_spec->numPts))
        newX = std::min(newX, m_spec->x[m_dragged + 1] - pixel);
    m_spec->x[m_dragged] = newX;
    // No limit is applied to y here, nor to the outer side of an end point. Both rely on
    // OnMouseMove having clamped the mouse to the area.
    m_spec->y[m_dragged] = (m_height - float(y)) / m_height;
    Repaint();
    return TRUE;
}

UINT CToneCurveControl::CursorId(int x, int y, UINT nFlags) const
{
    if (m_spec == nullptr)
        return 0;
    const bool smooth = m_spec->curveType != 0;
    // Asked before the hit test: in delete mode the cursor is the same over a point and beside it.
    if (IsDeleteMode(nFlags))
        return smooth ? IDC_CURSOR_DELETE_SMOOTH : IDC_CURSOR_DELETE;
    if (HitTestPoint(x, y) >= 0)
        return smooth ? IDC_CURSOR_MOVE_SMOOTH : IDC_CURSOR_MOVE;
    return smooth ? IDC_CURSOR_ADD_SMOOTH : IDC_CURSOR_ADD;
}

void CToneCurveControl::Forward(UINT message, UINT nFlags, CPoint point)
{
    if (m_owner == nullptr)
        return;
    // The control's own coordinates start at the corner of its enlarged window, so m_place and not
    // the curve area gives the offset.
    const CPoint inDialog{point.x + m_place.left, point.y + m_place.top};
    // Each coordinate is cut to 16 bits before packing. A drag can leave the window on the left,
    // and a negative x would otherwise set the upper half, which belongs to y.
    m_owner->SendMessage(message, WPARAM(nFlags),
                         LPARAM(uint32_t(uint16_t(inDialog.x)) | (uint32_t(uint16_t(inDialog.y)) << 16)));
}

void CToneCurveControl::Repaint()
{
    if (IsWindow()) {
        Invalidate();
        // Paints right away instead of waiting for the queue, so the curve keeps up with the mouse
        // before the dialog stores the change.
        UpdateWindow();
    }
}

void CToneCurveControl::OnPaintDC(CDC *pDC)
{
    // Moves the origin in by GROW, so that PaintCurve works in curve coordinates with (0, 0) at
    // the area's corner. It is put back before the edge, which runs round the whole window.
    const CPoint origin = pDC->SetViewportOrg(CPoint{GROW, GROW});
    pDC->FillSolidRect(m_inner, control_drawing::BUTTON_FACE);
    PaintCurve(pDC);
    pDC->SetViewportOrg(origin);
    picture_drawing::drawSunkenEdge(pDC, {0, 0, m_inner.Width(), m_inner.Height()});
}

void CToneCurveControl::PaintCurve(CDC *pDC)
{
    if (m_spec == nullptr || !drawableCurve(*m_spec))
        return;
    m_rendered = ToneCastCurve{};
    TY_UTILITIES().handleToneCurve(*m_spec, m_rendered);
    if (m_rendered.count <= 0)
        return;
    const int bottom = areaPixel(m_height);
    // Four colours for five channels: index 4 is filled in the last one.
    const COLORREF fill = channelColors[std::clamp(m_record.currentChannel, 0, 3)];
    // Columns up to the curve: those a step skips follow the straight
    // line between the two rendered points.
    int previousX = 0, previousY = bottom;
    for (int i = 0; i < std::min(m_rendered.count, 256); ++i) {
        const int px = areaPixel(m_rendered.x[i] * m_width);
        const int py = areaPixel(m_height - m_rendered.y[i] * m_height);
        // From (10, 50) to (14, 42) the columns 11, 12 and 13 are filled up to 48, 46 and 44.
        // Before the first point the previous one is the bottom left corner, so a curve starting
        // further right gets a fill that slopes up to it.
        if (px >= previousX + 2)
            for (int column = previousX + 1; column < px; ++column) {
                const float t = float(column - previousX) / float(px - previousX);
                fillColumn(pDC, column, bottom, areaPixel(float(previousY) + t * float(py - previousY)), fill);
            }
        fillColumn(pDC, px, bottom, py, fill);
        previousX = px;
        previousY = py;
    }
    // Drawn after the fill, which would otherwise cover the handles.
    for (uint32_t i = 0; i < m_spec->numPts; ++i) {
        const int cx = areaPixel(m_spec->x[i] * m_width), cy = areaPixel(m_height - m_spec->y[i] * m_height);
        picture_drawing::drawEllipse(pDC, {cx - pointHalf, cy - pointHalf, cx + pointHalf, cy + pointHalf},
                                     RGB(0, 0, 0), RGB(255, 255, 255));
    }
}

// ---- the dialog

CToneCastDialog::CToneCastDialog(TONE_CAST_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_TONE_CAST, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_toneOp(op)
{
    TONE_CAST_CURVES record;
    // A mark to tell whether the operation filled the record: if it is still -1 after
    // viewAttributes, the control is left without this empty record.
    record.currentChannel = -1;
    for (ToneCastChannelSpec &channelCurve : record.channel) {
        channelCurve.curveType = 0;
        channelCurve.numPts = 0;
        std::fill(std::begin(channelCurve.x), std::end(channelCurve.x), 0.0f);
        std::fill(std::begin(channelCurve.y), std::end(channelCurve.y), 0.0f);
    }
    GEOM_INTERP *interp = nullptr;
    op->viewAttributes(&interp, &record);
    if (record.currentChannel == -1)
        return;
    // The control has no window yet; SetCurve touches only its data, so this can be done before
    // OnInitDialog.
    m_curve.SetCurve(record);
    if (record.currentChannel >= 0 && record.currentChannel < toneChannels) {
        m_channel = std::min(record.currentChannel, 3);
        m_smooth = record.channel[record.currentChannel].curveType == 1 ? TRUE : FALSE;
    }
}

BOOL CToneCastDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    m_deleteMode = 0;
    ShowFaces();
    for (int i = 0; i < 4; ++i) {
        // A swatch of the channel's colour on a black frame.
        uint32_t bits[16 * 16];
        const COLORREF color = channelColors[i];
        // A COLORREF has red in its lowest byte, the 32-bit bitmap has blue there, so the two
        // change places: red 0x0000FF becomes 0xFF0000, while green stays in the middle.
        const uint32_t inside = (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                bits[y * 16 + x] = x == 0 || y == 0 || x == 15 || y == 15 ? 0u : inside;
        m_swatches[i].CreateBitmap(16, 16, 1, 32, bits);
    }
    // The picker gets the addresses of the bitmaps, with a zero as the end of the list. The
    // swatches are members so that they outlast this method.
    const uintptr_t entries[] = {uintptr_t(&m_swatches[0]), uintptr_t(&m_swatches[1]), uintptr_t(&m_swatches[2]),
                                 uintptr_t(&m_swatches[3]), 0};
    m_picker.SubclassItem(IDC_TONE_CHANNEL, this, entries, m_channel, FALSE, 1);
    CRect area;
    DWORD style = 0;
    if (AfxTakeItemPlace(this, IDC_TONE_CURVE_AREA, &area, &style)) {
        // The curve area is made square from the width of the placeholder item; its height is not
        // used.
        area.bottom = area.top + area.Width();
        m_curveRect = area;
        if (m_curve.Create(this, area))
            AfxSetMouseTracking(&m_curve, TRUE);  // its cursor shows on hovering
    }
    return TRUE;
}

void CToneCastDialog::ShowFaces()
{
    // The buttons name the present state, not what a click would change it to.
    SetDlgItemText(IDC_TONE_MODE, m_deleteMode ? "Delete" : "Add");
    SetDlgItemText(IDC_TONE_CURVE_TYPE, m_smooth ? "Smooth" : "Straight");
}

void CToneCastDialog::ParametersChanged()
{
    // Works on a copy of the control's record and puts in the dialog's channel, then hands over
    // all channels together.
    TONE_CAST_CURVES record = m_curve.GetCurve();
    record.currentChannel = m_channel;
    m_toneOp->setChannelSpecs(record);
    MarkChanged(TRUE);
}

// The mode is not part of the record, so nothing is stored and no preview is asked for.
void CToneCastDialog::OnMode()
{
    m_deleteMode = m_deleteMode ? 0 : 1;
    ShowFaces();
}

// The picker tells of every pick, the channel shown included.
void CToneCastDialog::OnChannel()
{
    const int channel = std::clamp(m_picker.GetSelection(), 0, 3);
    // Picking the channel already shown would otherwise end up in ParametersChanged and mark the
    // dialog changed with nothing different.
    if (channel == m_channel)
        return;
    m_channel = channel;
    m_curve.SelectChannel(m_channel);
    m_curve.Invalidate();
    ParametersChanged();
}

void CToneCastDialog::OnCurveType()
{
    m_smooth = m_smooth ? FALSE : TRUE;
    ShowFaces();
    // Changes a copy and gives it back through SetCurve, which points m_spec at the record again.
    // The points stay; only the type of the channel shown switches between 0 and 1.
    TONE_CAST_CURVES record = m_curve.GetCurve();
    if (record.currentChannel >= 0 && record.currentChannel < toneChannels) {
        int32_t &type = record.channel[record.currentChannel].curveType;
        type = type != 0 ? 0 : 1;
    }
    m_curve.SetCurve(record);
    m_curve.Invalidate();
    ParametersChanged();
}

void CToneCastDialog::OnDefault()
{
    m_deleteMode = 0;
    m_smooth = FALSE;
    m_channel = 0;
    ShowFaces();
    if (m_picker.IsWindow())
        m_picker.SetSelection(0);
    TONE_CAST_CURVES record;
    record.currentChannel = 0;
    // Resets all five channels, not just the one shown, and goes back to add mode, straight lines
    // and the first channel.
    for (ToneCastChannelSpec &channelCurve : record.channel)
        channelCurve = identityLine();
    m_curve.SetCurve(record);
    ParametersChanged();
    m_curve.Invalidate();
}

UINT CToneCastDialog::CursorAt(CPoint point, UINT nFlags) const
{
    if (point.x < m_curveRect.left || point.x >= m_curveRect.right || point.y < m_curveRect.top ||
        point.y >= m_curveRect.bottom)
        return 0;
    // The hit test counts from the curve area's corner, so the dialog position is shifted by it;
    // outside the area the result is 0.
    return m_curve.CursorId(point.x - m_curveRect.left, point.y - m_curveRect.top, nFlags);
}

void CToneCastDialog::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A drag keeps the cursor of the point it starts at.
    m_cursor.Show(CursorAt(point, nFlags));
    // A press beside the area gives coordinates that ButtonDown refuses, so nothing is stored.
    if (m_curve.ButtonDown(point.x - m_curveRect.left, point.y - m_curveRect.top, nFlags))
        ParametersChanged();
}

void CToneCastDialog::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_curve.IsDragging()) {
        m_cursor.Show(CursorAt(point, nFlags));
        return;
    }
    // Shows the same cursor again instead of asking CursorAt, which would change it when the mouse
    // gets ahead of a point held back by its neighbour.
    m_cursor.Show(m_cursor.Shown());
    // The far edges are included, so a point can reach exactly 0 and 1. With a width of 200, a
    // mouse 30 pixels left of the area counts as 0 and one 30 to the right as 200.
    const int x = std::clamp(int(point.x - m_curveRect.left), 0, m_curveRect.Width());
    const int y = std::clamp(int(point.y - m_curveRect.top), 0, m_curveRect.Height());
    if (m_curve.Drag(x, y))
        ParametersChanged();
}

// Only ends the drag: every step that moved the point has been stored already by OnMouseMove.
void CToneCastDialog::OnLButtonUp(UINT, CPoint) { m_curve.EndDrag(); }
