/*
 * Two dialogs bend a wave by its control points: CWaveDialog has seven on a horizontal and seven
 * on a vertical profile, CCWaveDialog eight on rays around a centre. A point exists as a
 * whole-number value, a position in the profile and the text of an edit, which have to agree. The
 * graph windows pass their mouse on to the dialog, which tests it against handle boxes stored
 * earlier. Typed values and buttons reach the operation at once through ParametersChanged, while a
 * drag redraws the graph and writes the operation on release. m_waveReady and m_updating keep text
 * set by the code from counting as user input.
 */
#include "app/effect_dialogs/wave_dialogs.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_preview.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNAMIC(CWaveGraphWindow, CWaveCurveGraph)
IMPLEMENT_DYNAMIC(CWaveShapeWindow, CWaveShapeControl)
IMPLEMENT_DYNAMIC(CWaveDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CCWaveDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CWaveGraphWindow, CWaveCurveGraph)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CWaveShapeWindow, CWaveShapeControl)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CWaveDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_WAVE_FIRST_H, IDC_WAVE_FIRST_V + 2 * (CWaveDialog::POINTS - 1), OnValueEdit)
    ON_BN_CLICKED(IDC_WAVE_SMOOTH, OnSmooth)
    ON_BN_CLICKED(IDC_WAVE_SYMMETRIC, OnSymmetric)
    ON_BN_CLICKED(IDC_WAVE_SEAMLESS, OnSeamless)
    ON_BN_CLICKED(IDC_WAVE_RESET_H, OnResetH)
    ON_BN_CLICKED(IDC_WAVE_RESET_V, OnResetV)
    ON_BN_CLICKED(IDC_WAVE_LEFT, OnLeft)
    ON_BN_CLICKED(IDC_WAVE_RIGHT, OnRight)
    ON_BN_CLICKED(IDC_WAVE_UP, OnUp)
    ON_BN_CLICKED(IDC_WAVE_DOWN, OnDown)
    ON_CBN_SELCHANGE(IDC_WAVE_MODE, OnMode)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCWaveDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(EN_CHANGE, 1005, 1030, OnPointEdit)
    ON_CONTROL_RANGE(EN_CHANGE, 2225, 2227, OnPointEdit)
    ON_BN_CLICKED(IDC_WAVE_SMOOTH, OnSmooth)
    ON_BN_CLICKED(IDC_CWAVE_CLOCKWISE, OnClockwise)
    ON_BN_CLICKED(IDC_CWAVE_COUNTER_CLOCKWISE, OnCounterClockwise)
    ON_BN_CLICKED(IDC_CWAVE_RESET, OnReset)
    ON_CBN_SELCHANGE(IDC_WAVE_MODE, OnMode)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// Shown over a handle and throughout a drag; CursorAt answers 0 where there is no handle.
constexpr UINT waveDragCursor = 291;
// The position in this list is the mode number stored in the operation, so the order must stay as
// it is.
const char *const waveModes[] = {"Offset", "Compress", "Compress/Stretch"};

// Halves away from zero.
int nearestWhole(float v)
{
    // Tested before the clamp, which would let a NaN through to the conversion to int, where the
    // result is undefined.
    if (std::isnan(v))
        return 0;
    // Keeps the float within what an int can hold. After that 2.5 gives 3 and -2.5 gives -3.
    v = std::clamp(v, -1.0e6f, 1.0e6f);
    return v > 0.0f ? int(v + 0.5f) : int(v - 0.5f);
}

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
bool inBox(const CRect &box, CPoint point)
{
    return point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom;
}

// The control's mouse to its dialog, in the dialog's client coordinates.
void forwardMouse(CWnd *control, UINT message, UINT nFlags, CPoint point)
{
    CWnd *parent = control->GetParent();
    if (parent == nullptr)
        return;
    // The point is relative to the control; adding the control's corner turns it into the dialog's
    // coordinates, in which the handle boxes are kept.
    const CRect place = AfxGetPlacement(control);
    const int x = point.x + place.left, y = point.y + place.top;
    // Each coordinate is cut to 16 bits before packing, so that the sign bits of a negative x do
    // not spill into the half that holds y.
    parent->SendMessage(message, WPARAM(nFlags), LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)));
}

// A Shift-drag's step cut so that no value from first to last leaves
// low..high.
int limitedDelta(const int *values, int first, int last, int delta, int low, int high)
{
    // The range is half open: last itself is not looked at. With values 90 and 40, a high of 100
    // and a step of 30, the 90 cuts the step to 10 and the 40 then leaves it alone. A value
    // already at the limit makes the step 0.
    for (int j = first; j < last; ++j) {
        if (delta > 0 && values[j] + delta > high)
            delta = high - values[j];
        if (delta < 0 && values[j] + delta < low)
            delta = low - values[j];
    }
    return delta;
}

// Either source is enough: the flags that came with the message or the key state at this moment.
bool controlHeld(UINT nFlags) { return (nFlags & MK_CONTROL) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool shiftHeld(UINT nFlags) { return (nFlags & MK_SHIFT) != 0 || (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// The list is emptied first, so filling it again does not double the names.
void fillModes(CWnd *dialog, int mode)
{
    auto *list = dynamic_cast<CComboBox *>(dialog->GetDlgItem(IDC_WAVE_MODE));
    if (list == nullptr)
        return;
    list->ResetContent();
    for (const char *name : waveModes)
        list->AddString(name);
    list->SetCurSel(std::clamp(mode, 0, 2));
}

// Falls back to the mode passed in when the list is missing or has no selection (GetCurSel gives
// -1), so callers see that as no change.
int chosenMode(CWnd *dialog, int mode)
{
    auto *list = dynamic_cast<CComboBox *>(dialog->GetDlgItem(IDC_WAVE_MODE));
    const int chosen = list != nullptr ? list->GetCurSel() : -1;
    return chosen >= 0 ? chosen : mode;
}

} // namespace

// Neither graph window acts on the mouse itself: hit testing, capture and dragging belong to the
// dialog.
void CWaveGraphWindow::OnLButtonDown(UINT nFlags, CPoint point) { forwardMouse(this, WM_LBUTTONDOWN, nFlags, point); }
void CWaveGraphWindow::OnMouseMove(UINT nFlags, CPoint point) { forwardMouse(this, WM_MOUSEMOVE, nFlags, point); }
void CWaveGraphWindow::OnLButtonUp(UINT nFlags, CPoint point) { forwardMouse(this, WM_LBUTTONUP, nFlags, point); }
void CWaveShapeWindow::OnLButtonDown(UINT nFlags, CPoint point) { forwardMouse(this, WM_LBUTTONDOWN, nFlags, point); }
void CWaveShapeWindow::OnMouseMove(UINT nFlags, CPoint point) { forwardMouse(this, WM_MOUSEMOVE, nFlags, point); }
void CWaveShapeWindow::OnLButtonUp(UINT nFlags, CPoint point) { forwardMouse(this, WM_LBUTTONUP, nFlags, point); }

// ---- Wave

CWaveDialog::CWaveDialog(WAVE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host, int seamless)
    : CEffectDialogBase(op, IDD_WAVE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_waveOp(op)
{
    WAVE_PARAMS params;
    GEOM_INTERP *interp = nullptr;
    op->viewEffectParameters(&interp, &params);
    m_profileH = params.curve1;
    m_profileV = params.curve2;
    m_symmetric = params.symmetric != 0;
    // The argument 0 forces seamless off and 1 forces it on; any other value takes the flag stored
    // with the operation.
    m_seamless = seamless == 0 ? FALSE : seamless == 1 ? TRUE : params.dialogFlag != 0;
    // Stored numbers are held to their ranges here because the mode later selects a list entry and
    // the reference lines are used as grid positions.
    m_mode = std::clamp(params.mode, 0, 2);
    m_refH = std::clamp(params.dialogValue1, 0, GRID);
    m_refV = std::clamp(params.dialogValue2, 0, GRID);
    m_smooth = m_profileH.curveType != 0;
    // The points open to dragging and rotating run from m_first up to but not including m_last: 0
    // to 6 normally, 1 to 5 when seamless, where both ends are pinned at zero.
    m_first = m_seamless ? 1 : 0;
    m_last = m_seamless ? POINTS - 1 : POINTS;
    for (bool horizontal : {true, false}) {
        ToneCastChannelSpec &profile = horizontal ? m_profileH : m_profileV;
        // The dialog edits seven points: a profile of any other count
        // starts from the flat line.
        if (profile.numPts != uint32_t(POINTS)) {
            profile.numPts = POINTS;
            std::fill(std::begin(profile.y), std::end(profile.y), 0.5f);
            (horizontal ? m_refH : m_refV) = HALF;
        }
        for (int i = 0; i < POINTS; ++i) {
            // The x positions are always rewritten to an even spacing; only the heights are taken
            // from the stored profile.
            profile.x[i] = float(i) * 38.0f * (1.0f / float(GRID));
            // The two directions have opposite signs: a horizontal profile counts upwards from the
            // middle and a vertical one to the right. A stored 0.25 is therefore a quarter of GRID
            // in the horizontal profile and minus a quarter in the vertical one. The value is
            // clamped, but the profile keeps its stored position until the point is set.
            const float y = profile.y[i];
            const int value =
                horizontal ? nearestWhole((0.5f - y) * float(GRID)) : nearestWhole((y - 0.5f) * float(GRID));
            (horizontal ? m_hValue : m_vValue)[i] = std::clamp(value, -HALF, HALF);
        }
    }
}

BOOL CWaveDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    CRect place;
    DWORD style = 0;
    if (AfxTakeItemPlace(this, IDC_WAVE_CONTROL, &place, &style)) {
        // Only the corner comes from the template; the size is fixed at GRID so that one pixel of
        // the grid is one step of a value.
        m_gridRect = {place.left, place.top, place.left + GRID, place.top + GRID};
        if (m_graph.Create(m_gridRect, this, this))
            AfxSetMouseTracking(&m_graph, TRUE);  // the handles' cursor shows on hovering
    }
    // Edits 0 to 6 belong to the horizontal profile and 7 to 13 to the vertical one. Control IDs
    // alternate between an edit and its spin, hence the step of two here and the id + 1 below.
    for (int e = 0; e < 2 * POINTS; ++e) {
        const bool horizontal = e < POINTS;
        const int i = e % POINTS;
        const UINT id = (horizontal ? IDC_WAVE_FIRST_H : IDC_WAVE_FIRST_V) + UINT(2 * i);
        if (!m_edits[e].SubclassItem(id, this, -HALF, HALF, TRUE, FALSE))
            return FALSE;
        // The change notice this may raise is ignored by OnValueEdit, as m_waveReady is not yet
        // set.
        m_edits[e].SetWindowText(std::to_string(GetValue(horizontal, i)).c_str());
        TieSpin(m_spins[e], id + 1, m_edits[e], -HALF, HALF, GetValue(horizontal, i));
    }
    SetDlgItemText(IDC_WAVE_SMOOTH, m_smooth ? "Smooth" : "Straight");
    fillModes(this, m_mode);
    CheckDlgButton(IDC_WAVE_SYMMETRIC, m_symmetric ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WAVE_SEAMLESS, m_seamless ? BST_CHECKED : BST_UNCHECKED);
    m_waveReady = TRUE;
    // The stored profile may have ends away from zero. They are flattened and written into the
    // operation at once, so that graph, edits and operation agree from the start.
    if (m_seamless) {
        EnableEnds(FALSE);
        ZeroEnds();
        ParametersChanged();
    }
    Redraw();
    return TRUE;
}

// Boxes arrive relative to the grid's corner and are stored in the dialog's client coordinates,
// the ones HitHandle gets its points in. An index outside the profile is ignored.
void CWaveDialog::SetMarkerRect(int horizontal, int nIndex, int left, int right, int top, int bottom)
{
    if (nIndex < 0 || nIndex >= POINTS)
        return;
    const CRect box{left + m_gridRect.left, top + m_gridRect.top, right + m_gridRect.left, bottom + m_gridRect.top};
    (horizontal ? m_handleH : m_handleV)[nIndex] = box;
}

// Gathers the whole state of the dialog into one record, so callers must have updated the members
// first. The change is marked only if the operation accepted the record.
void CWaveDialog::ParametersChanged()
{
    WAVE_PARAMS params;
    params.curve1 = m_profileH;
    params.curve2 = m_profileV;
    params.curve1.curveType = params.curve2.curveType = m_smooth ? 1 : 0;
    params.symmetric = m_symmetric ? 1 : 0;
    params.dialogFlag = m_seamless ? 1 : 0;
    params.mode = m_mode;
    params.dialogValue1 = m_refH;
    params.dialogValue2 = m_refV;
    m_waveOp->setEffectParameters(params);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

// Sets value, profile position and edit text together, but neither writes the operation nor
// redraws; the caller does that once after its last point.
void CWaveDialog::SetPoint(bool horizontal, int i, int value)
{
    value = std::clamp(value, -HALF, HALF);
    (horizontal ? m_hValue : m_vValue)[i] = value;
    ToneCastChannelSpec &profile = horizontal ? m_profileH : m_profileV;
    // The inverse of the conversion in the constructor: a horizontal HALF and a vertical -HALF
    // both give 0.
    profile.y[i] = horizontal ? float(HALF - value) / float(GRID) : float(value + HALF) / float(GRID);
    CIntEdit &edit = m_edits[(horizontal ? 0 : POINTS) + i];
    if (edit.IsWindow()) {
        // The flag is put back to what it was rather than cleared, because a drag sets it around
        // many of these calls and must still find it set afterwards.
        const BOOL updating = m_updating;
        m_updating = TRUE;
        edit.SetWindowText(std::to_string(value).c_str());
        m_updating = updating;
    }
}

void CWaveDialog::Redraw()
{
    ToneCastChannelSpec h = m_profileH, v = m_profileV;
    h.curveType = v.curveType = m_smooth ? 1 : 0;
    m_graph.SetCurves(h, v, m_refH, m_refV, m_first, m_last);
    if (m_graph.IsWindow()) {
        // UpdateWindow paints right away, so the curve keeps up with the mouse instead of waiting
        // for the queue to empty.
        m_graph.Invalidate();
        m_graph.UpdateWindow();
    }
}

void CWaveDialog::OnValueEdit(UINT nID)
{
    // The range in the message map also takes in the spins between the edits; they have odd
    // offsets and are dropped here.
    const int offset = int(nID) - int(IDC_WAVE_FIRST_H);
    if (!m_waveReady || offset % 2 != 0)
        return;
    const int e = offset / 2;
    const bool horizontal = e < POINTS;
    const int i = e % POINTS;
    if (!m_edits[e].IsWindow())
        return;
    const int old = GetValue(horizontal, i);
    // Starts as the old value, so a read that leaves it untouched counts as no change.
    int32_t value = old;
    m_edits[e].GetCheckedValue(-HALF, HALF, &value, FALSE, nullptr);
    (horizontal ? m_hValue : m_vValue)[i] = value;
    // When SetPoint wrote the text, the profile is already right and its caller stores the
    // parameters, so going on would write the operation once for each point.
    if (m_updating || value == old)
        return;
    ToneCastChannelSpec &profile = horizontal ? m_profileH : m_profileV;
    // Done here rather than through SetPoint, which would rewrite the text the user is still
    // typing in.
    profile.y[i] = horizontal ? float(HALF - value) / float(GRID) : float(value + HALF) / float(GRID);
    ParametersChanged();
    Redraw();
}

void CWaveDialog::OnSmooth()
{
    m_smooth = !m_smooth;
    SetDlgItemText(IDC_WAVE_SMOOTH, m_smooth ? "Smooth" : "Straight");
    m_profileH.curveType = m_profileV.curveType = m_smooth ? 1 : 0;
    ParametersChanged();
    Redraw();
}

void CWaveDialog::OnSymmetric()
{
    m_symmetric = !m_symmetric;
    ParametersChanged();
    Redraw();
}

void CWaveDialog::EnableEnds(BOOL bEnable)
{
    // Reaches edits and spins 0, 6, 7 and 13: the first and last point of each profile.
    for (int base : {0, POINTS})
        for (int i : {0, POINTS - 1}) {
            m_edits[base + i].EnableWindow(bEnable);
            if (m_spins[base + i].IsWindow())
                m_spins[base + i].EnableWindow(bEnable);
        }
}

void CWaveDialog::ZeroEnds()
{
    for (bool horizontal : {true, false})
        for (int i : {0, POINTS - 1})
            SetPoint(horizontal, i, 0);
}

void CWaveDialog::OnSeamless()
{
    m_seamless = !m_seamless;
    EnableEnds(!m_seamless);
    // The ends' former values are not kept: switching seamless off again enables the edits but
    // leaves them at zero.
    if (m_seamless)
        ZeroEnds();
    m_first = m_seamless ? 1 : 0;
    m_last = m_seamless ? POINTS - 1 : POINTS;
    ParametersChanged();
    Redraw();
}

void CWaveDialog::ResetProfile(bool horizontal)
{
    // Covers the ends as well, whatever the seamless setting; the reference line goes back to the
    // middle along with the points.
    for (int i = 0; i < POINTS; ++i)
        SetPoint(horizontal, i, 0);
    (horizontal ? m_refH : m_refV) = HALF;
    ParametersChanged();
    Redraw();
}

void CWaveDialog::Rotate(bool horizontal, bool forward)
{
    int *values = horizontal ? m_hValue : m_vValue;
    int turned[POINTS];
    // SetPoint writes into the array being read, so the turned order is built completely in a copy
    // before any point is set.
    std::copy(values, values + POINTS, turned);
    const int count = m_last - m_first;
    for (int i = m_first; i < m_last; ++i) {
        // Wraps within the movable points only. When seamless, count is 5: going forward, point 1
        // takes the value of point 2 and point 5 that of point 1; going back, point 1 takes that
        // of point 5.
        const int from = forward ? m_first + (i - m_first + 1) % count : m_first + (i - m_first + count - 1) % count;
        turned[i] = values[from];
    }
    for (int i = m_first; i < m_last; ++i)
        SetPoint(horizontal, i, turned[i]);
    ParametersChanged();
    Redraw();
}

void CWaveDialog::OnMode()
{
    const int mode = chosenMode(this, m_mode);
    // Choosing the current mode again must not count as a change or cause another render.
    if (mode == m_mode)
        return;
    m_mode = mode;
    ParametersChanged();
    Redraw();
}

// Where boxes overlap, the lower index wins, and at the same index the horizontal handle. Pinned
// ends are outside the loop and cannot be grabbed. On a miss *horizontal is left unwritten.
int CWaveDialog::HitHandle(CPoint point, bool *horizontal) const
{
    for (int i = m_first; i < m_last; ++i) {
        if (inBox(m_handleH[i], point)) {
            *horizontal = true;
            return i;
        }
        if (inBox(m_handleV[i], point)) {
            *horizontal = false;
            return i;
        }
    }
    return -1;
}

UINT CWaveDialog::CursorAt(CPoint point) const
{
    bool horizontal = true;
    return HitHandle(point, &horizontal) >= 0 ? waveDragCursor : 0;
}

void CWaveDialog::OnLButtonDown(UINT, CPoint point)
{
    bool horizontal = true;
    const int i = HitHandle(point, &horizontal);
    if (i < 0)
        return;
    m_dragging = TRUE;
    m_dragHorizontal = horizontal;
    m_dragIndex = i;
    m_cursor.Show(waveDragCursor);
    // Each point's offset from the reference line relative to the
    // grabbed point's, for a Ctrl-drag that scales them together.
    const int *values = horizontal ? m_hValue : m_vValue;
    const int ref = horizontal ? m_refH : m_refV;
    float *ratio = horizontal ? m_ratioH : m_ratioV;
    // The signed distance of the grabbed point from its reference line. With the line in the
    // middle, a grabbed value of 40 and another of -20, the other's ratio is -0.5. The ratios are
    // fixed for the whole drag, so rounding to whole values does not build up from move to move.
    const int grabbed = horizontal ? ref + values[i] - HALF : ref - values[i] - HALF;
    for (int j = m_first; j < m_last; ++j) {
        const int offset = horizontal ? ref + values[j] - HALF : ref - values[j] - HALF;
        ratio[j] = grabbed != 0 ? float(offset) / float(grabbed) : float(values[j]);
    }
    // Keeps the moves and the release coming to the dialog when the mouse leaves it.
    SetCapture();
}

void CWaveDialog::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_dragging) {
        m_cursor.Show(CursorAt(point));
        return;
    }
    m_cursor.Show(waveDragCursor);
    if (m_dragHorizontal)
        DragHorizontal(nFlags, point);
    else
        DragVertical(nFlags, point);
    FocusGrabbed();
}

void CWaveDialog::FocusGrabbed()
{
    CIntEdit &edit = m_edits[(m_dragHorizontal ? 0 : POINTS) + m_dragIndex];
    if (!edit.IsWindow())
        return;
    // The number being dragged stays selected, so it can be typed over straight after the release.
    edit.SetSel(0, -1);
    edit.SetFocus();
}

// Ctrl scales the points' offsets from the reference line together (by
// the mouse's distance from it, cut where a point would leave the range),
// Shift moves them and the line together, a plain drag moves one point.
void CWaveDialog::DragHorizontal(UINT nFlags, CPoint point)
{
    const int i = m_dragIndex;
    // b is the row within the grid, held to its edges, and d the value at that row: 0 in the
    // middle, positive above it.
    const int b = std::clamp(int(point.y - m_gridRect.top), 0, GRID);
    const int d = HALF - b;
    if (d == m_hValue[i])
        return;
    // Covers the whole move, so the texts written below do not store the parameters; OnLButtonUp
    // does that.
    m_updating = TRUE;
    if (controlHeld(nFlags)) {
        // The mouse's distance from the line becomes the grabbed point's new offset, and the
        // others follow by their ratios. With the line in the middle and the mouse 40 above it,
        // ratios 1, 0.5 and -0.5 give 40, 20 and -20; 40 below it, the signs turn round.
        const int g = std::abs(m_refH - b);
        if (m_refH + m_hValue[i] != HALF && g != m_hValue[i]) {
            const bool below = b > m_refH;
            auto valueAt = [&](float t, int j) {
                const float reach = t * float(g) * m_ratioH[j];
                return below ? float(HALF) - reach - float(m_refH) : reach + float(HALF) - float(m_refH);
            };
            // One factor for all points keeps their proportions. Whenever a point would leave the
            // range, t is lowered to the factor that puts it exactly on the limit, and later
            // points are tried with the lowered t. Points already passed only move closer to the
            // line.
            float t = 1.0f;
            for (int j = m_first; j < m_last; ++j) {
                const float v = valueAt(t, j), gr = float(g) * m_ratioH[j];
                // A point on the reference line stays there at any factor, and there would be
                // nothing to divide by.
                if (gr == 0.0f)
                    continue;
                const float ref = float(m_refH);
                if (v > float(HALF))
                    t = below ? -ref / gr : ref / gr;
                else if (v < -float(HALF))
                    t = below ? (float(GRID) - ref) / gr : (ref - float(GRID)) / gr;
            }
            for (int j = m_first; j < m_last; ++j)
                SetPoint(true, j, int(valueAt(t, j)));
            Redraw();
        }
    } else if (shiftHeld(nFlags)) {
        const int delta = limitedDelta(m_hValue, m_first, m_last, d - m_hValue[i], -HALF, HALF);
        if (delta != 0) {
            for (int j = m_first; j < m_last; ++j)
                SetPoint(true, j, m_hValue[j] + delta);
            // The line is stored as a row counted downwards while values count upwards, so it
            // moves by the opposite sign.
            m_refH -= delta;
            Redraw();
        }
    } else {
        SetPoint(true, i, d);
        Redraw();
    }
    m_updating = FALSE;
}

// The counterpart of DragHorizontal with columns for rows: values grow to the right, in the same
// direction as the stored line, so the signs differ from those there.
void CWaveDialog::DragVertical(UINT nFlags, CPoint point)
{
    const int i = m_dragIndex;
    const int a = std::clamp(int(point.x - m_gridRect.left), 0, GRID);
    const int d = a - HALF;
    if (d == m_vValue[i])
        return;
    m_updating = TRUE;
    if (controlHeld(nFlags)) {
        const int g = std::abs(m_refV - a);
        if (m_vValue[i] + HALF != m_refV && g != m_vValue[i]) {
            const bool right = a > m_refV;
            auto valueAt = [&](float t, int j) {
                const float reach = t * float(g) * m_ratioV[j];
                return right ? float(m_refV) + reach - float(HALF) : float(m_refV) - (reach + float(HALF));
            };
            float t = 1.0f;
            for (int j = m_first; j < m_last; ++j) {
                const float v = valueAt(t, j), gr = float(g) * m_ratioV[j];
                if (gr == 0.0f)
                    continue;
                const float ref = float(m_refV);
                if (v > float(HALF))
                    t = right ? (float(GRID) - ref) / gr : (ref - float(GRID)) / gr;
                else if (v < -float(HALF))
                    t = right ? -ref / gr : ref / gr;
            }
            for (int j = m_first; j < m_last; ++j)
                SetPoint(false, j, int(valueAt(t, j)));
            Redraw();
        }
    } else if (shiftHeld(nFlags)) {
        const int delta = limitedDelta(m_vValue, m_first, m_last, d - m_vValue[i], -HALF, HALF);
        if (delta != 0) {
            for (int j = m_first; j < m_last; ++j)
                SetPoint(false, j, m_vValue[j] + delta);
            // Added here, as both the line and the values count to the right.
            m_refV += delta;
            Redraw();
        }
    } else {
        SetPoint(false, i, d);
        Redraw();
    }
    m_updating = FALSE;
}

// The operation is written once for the whole drag, Shift and Ctrl moves included. A release
// without a grabbed handle does nothing.
void CWaveDialog::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    m_dragging = FALSE;
    ReleaseCapture();
    ParametersChanged();
}

// ---- CWave

namespace {

// Point k's edit and spin, east first and then counter-clockwise.
constexpr UINT cwaveEdits[CCWaveDialog::POINTS] = {1005, 1010, 1029, 1030, 2225, 1015, 2227, 1017};
// In the same order as the edits. The IDs follow no pattern, so a spin must be looked up by its
// point's index.
constexpr UINT cwaveSpins[CCWaveDialog::POINTS] = {1004, 1009, 1012, 2184, 2228, 2229, 2230, 1018};
// The rays' directions on the screen (y down).
constexpr int rayX[CCWaveDialog::POINTS] = {1, 1, 0, -1, -1, -1, 0, 1};
// Read with rayX: point 1 is (1, -1), up and to the right. Both entries are nonzero just on the
// diagonals, which PlacePoint relies on.
constexpr int rayY[CCWaveDialog::POINTS] = {0, -1, -1, -1, 0, 1, 1, 1};

// The angle is 45 degrees in radians, slightly rounded, so cosine and sine agree to about a
// millionth. PlacePoint uses the one and ValueAt the other.
float diagonalCosine() { return std::cos(0.7853975f); }
float diagonalSine() { return std::sin(0.7853975f); }

} // namespace

// There is no range check: k must be 0 to 7.
UINT CCWaveDialog::EditOf(int k) { return cwaveEdits[k]; }

CCWaveDialog::CCWaveDialog(WAVE_C_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_CWAVE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_waveOp(op)
{
    WAVE_C_PARAMS params;
    GEOM_INTERP *interp = nullptr;
    op->viewEffectParameters(&interp, &params);
    m_profile = params.shape;
    m_mode = std::clamp(params.mode, 0, 2);
    m_smooth = m_profile.curveType != 0;
    // The shape is eight points on the rays; any other count starts from
    // the rest circle.
    if (m_profile.numPts != uint32_t(POINTS)) {
        // Values and positions are both set by this, so the conversion below is skipped; mode and
        // smoothness have already been taken over.
        RestShape();
        return;
    }
    const ToneCastChannelSpec &p = m_profile;
    const int side = SIDE;
    int values[POINTS];
    // A value is the distance from the centre beyond the rest radius of 0.25. On a straight ray
    // one coordinate is enough: point 0 at x = 0.75 has value 0. The diagonals need the full
    // distance.
    values[0] = nearestWhole((p.x[0] - 0.75f) * float(side));
    values[2] = nearestWhole((0.25f - p.y[2]) * float(side));
    values[4] = nearestWhole((0.25f - p.x[4]) * float(side));
    values[6] = nearestWhole((p.y[6] - 0.75f) * float(side));
    for (int k : {1, 3, 5, 7}) {
        const float dx = p.x[k] - 0.5f, dy = p.y[k] - 0.5f;
        values[k] = nearestWhole((std::sqrt(dx * dx + dy * dy) - 0.25f) * float(side));
    }
    for (int k = 0; k < POINTS; ++k)
        m_value[k] = std::clamp(values[k], LOW, HIGH);
}

// Sets values and positions but not the edits, which do not exist yet when the constructor calls
// it; OnReset goes through SetValue instead.
void CCWaveDialog::RestShape()
{
    m_profile.numPts = POINTS;
    for (int k = 0; k < POINTS; ++k) {
        m_value[k] = 0;
        PlacePoint(k);
    }
}

void CCWaveDialog::PlacePoint(int k)
{
    // Value 0 lies HIGH pixels from the centre and value HIGH twice as far.
    const float r = float(m_value[k] + HIGH) / float(SIDE);
    // On a diagonal the radius is split over both axes: r = 0.25 gives about 0.177 each, so point
    // 1 lands near (0.677, 0.323).
    const float along = rayX[k] != 0 && rayY[k] != 0 ? r * diagonalCosine() : r;
    m_profile.x[k] = 0.5f + float(rayX[k]) * along;
    m_profile.y[k] = 0.5f + float(rayY[k]) * along;
}

// Clamps, places the point and shows its number; writing the operation and redrawing are left to
// the caller.
void CCWaveDialog::SetValue(int k, int value)
{
    m_value[k] = std::clamp(value, LOW, HIGH);
    PlacePoint(k);
    if (m_edits[k].IsWindow()) {
        const BOOL updating = m_updating;
        m_updating = TRUE;
        m_edits[k].SetWindowText(std::to_string(m_value[k]).c_str());
        m_updating = updating;
    }
}

BOOL CCWaveDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    CRect place;
    DWORD style = 0;
    if (AfxTakeItemPlace(this, IDC_WAVE_CONTROL, &place, &style)) {
        // The square is always SIDE pixels wide from the template's corner, since mouse positions
        // are turned into values pixel by pixel.
        m_shapeRect = {place.left, place.top, place.left + SIDE, place.top + SIDE};
        if (m_shape.Create(this, m_shapeRect, this))
            AfxSetMouseTracking(&m_shape, TRUE);  // the handles' cursor shows on hovering
    }
    for (int k = 0; k < POINTS; ++k) {
        if (!m_edits[k].SubclassItem(cwaveEdits[k], this, LOW, HIGH, TRUE, FALSE))
            return FALSE;
        m_edits[k].SetWindowText(std::to_string(m_value[k]).c_str());
        TieSpin(m_spins[k], cwaveSpins[k], m_edits[k], LOW, HIGH, m_value[k]);
    }
    SetDlgItemText(IDC_WAVE_SMOOTH, m_smooth ? "Smooth" : "Straight");
    fillModes(this, m_mode);
    // Set after the texts are filled in, so that opening the dialog does not count as a change.
    m_waveReady = TRUE;
    Redraw();
    return TRUE;
}

// Shifts the box from the shape window's coordinates to the dialog's, in which the mouse is
// tested.
void CCWaveDialog::SetKnotBox(int nIndex, const CRect &box)
{
    if (nIndex < 0 || nIndex >= POINTS)
        return;
    m_handle[nIndex] = {box.left + m_shapeRect.left, box.top + m_shapeRect.top, box.right + m_shapeRect.left,
                        box.bottom + m_shapeRect.top};
}

void CCWaveDialog::ParametersChanged()
{
    WAVE_C_PARAMS params;
    params.shape = m_profile;
    params.shape.curveType = m_smooth ? 1 : 0;
    params.mode = m_mode;
    m_waveOp->setEffectParameters(params);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CCWaveDialog::Redraw()
{
    m_shape.SetShape(m_smooth ? 1 : 0, POINTS, m_profile.x, m_profile.y);
    if (m_shape.IsWindow()) {
        m_shape.Invalidate();
        m_shape.UpdateWindow();
    }
}

void CCWaveDialog::OnPointEdit(UINT nID)
{
    // The ranges in the message map span other controls' IDs as well; whatever is not in the table
    // is no point edit.
    const UINT *found = std::find(std::begin(cwaveEdits), std::end(cwaveEdits), nID);
    if (!m_waveReady || found == std::end(cwaveEdits))
        return;
    const int k = int(found - std::begin(cwaveEdits));
    if (!m_edits[k].IsWindow())
        return;
    const int old = m_value[k];
    int32_t value = old;
    m_edits[k].GetCheckedValue(LOW, HIGH, &value, FALSE, nullptr);
    m_value[k] = value;
    // During a drag or a button's action SetValue has already placed the point, and the parameters
    // are stored by whoever called it.
    if (m_updating || value == old)
        return;
    PlacePoint(k);
    ParametersChanged();
    Redraw();
}

void CCWaveDialog::OnSmooth()
{
    m_smooth = !m_smooth;
    SetDlgItemText(IDC_WAVE_SMOOTH, m_smooth ? "Smooth" : "Straight");
    m_profile.curveType = m_smooth ? 1 : 0;
    ParametersChanged();
    Redraw();
}

void CCWaveDialog::OnCounterClockwise()
{
    int turned[POINTS];
    // Each point takes the value of the one before it, and point 0 that of point 7, so the value
    // from the east moves to the upper right.
    for (int k = 0; k < POINTS; ++k)
        turned[k] = m_value[(k + POINTS - 1) % POINTS];
    for (int k = 0; k < POINTS; ++k)
        SetValue(k, turned[k]);
    ParametersChanged();
    Redraw();
}

void CCWaveDialog::OnClockwise()
{
    // The full set is read before SetValue changes any of it. Point 7 takes the value of point 0.
    int turned[POINTS];
    for (int k = 0; k < POINTS; ++k)
        turned[k] = m_value[(k + 1) % POINTS];
    for (int k = 0; k < POINTS; ++k)
        SetValue(k, turned[k]);
    ParametersChanged();
    Redraw();
}

void CCWaveDialog::OnReset()
{
    // Only the points go back to rest; mode and smoothness stay as chosen.
    m_profile.numPts = POINTS;
    for (int k = 0; k < POINTS; ++k)
        SetValue(k, 0);
    ParametersChanged();
    Redraw();
}

void CCWaveDialog::OnMode()
{
    const int mode = chosenMode(this, m_mode);
    if (mode == m_mode)
        return;
    m_mode = mode;
    ParametersChanged();
    Redraw();
}

UINT CCWaveDialog::CursorAt(CPoint point) const
{
    for (const CRect &box : m_handle)
        if (inBox(box, point))
            return waveDragCursor;
    return 0;
}

void CCWaveDialog::OnLButtonDown(UINT, CPoint point)
{
    // The first box containing the point wins, so of overlapping handles the lowest index is
    // grabbed.
    for (int k = 0; k < POINTS; ++k)
        if (inBox(m_handle[k], point)) {
            m_dragging = TRUE;
            m_dragIndex = k;
            m_cursor.Show(waveDragCursor);
            SetCapture();
            return;
        }
}

// Takes a position within the shape square and gives the value for ray k. SetValue does the final
// clamping.
int CCWaveDialog::ValueAt(int k, CPoint at) const
{
    const int centre = SIDE / 2;
    int x = at.x, y = at.y;
    switch (k) {
    case 0:
        // On a straight ray only the coordinate along it counts. It is held at least 5 pixels from
        // the centre on the ray's own side, so the point cannot cross over. East at centre + HIGH
        // + 10 gives 10, and at the centre or left of it 5 - HIGH.
        return std::max(x, centre + 5) - (centre + HIGH);
    case 2:
        // Up and left the coordinate shrinks outwards, so the value is HIGH less the distance from
        // the edge: y = HIGH - 10 gives 10.
        return HIGH - std::min(y, centre - 5);
    case 4:
        return HIGH - std::min(x, centre - 5);
    case 6:
        return std::max(y, centre + 5) - (centre + HIGH);
    default:
        break;
    }
    // A diagonal: each coordinate held within the band between 5 and 82
    // pixels' worth of the ray on its own side of the centre.
    const float s = diagonalSine(), c = float(centre);
    // Limits for one axis. With both coordinates at the near limit the distance is 5, at the far
    // limit the length of centre, so a diagonal spans the same distances as a straight ray.
    const float near = 5.0f * s, far = float(centre) * s;
    auto band = [&](int v, int direction) {
        // A positive direction means right of or below the centre; otherwise the band is mirrored
        // to the other side.
        const float low = direction > 0 ? c + near : c - far, high = direction > 0 ? c + far : c - near;
        return std::clamp(float(v), low, high);
    };
    const float bx = band(x, rayX[k]), by = band(y, rayY[k]);
    const float dx = bx - c, dy = by - c;
    return nearestWhole(std::sqrt(dx * dx + dy * dy) - float(HIGH));
}

void CCWaveDialog::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_dragging) {
        m_cursor.Show(CursorAt(point));
        return;
    }
    m_cursor.Show(waveDragCursor);
    const int k = m_dragIndex;
    // Held to the square, so a drag that leaves the window goes on at its edge.
    const CPoint at{std::clamp(int(point.x - m_shapeRect.left), 0, SIDE),
                    std::clamp(int(point.y - m_shapeRect.top), 0, SIDE)};
    const int value = ValueAt(k, at);
    if (value != m_value[k]) {
        m_updating = TRUE;
        if (controlHeld(nFlags)) {
            SetValue(k, value);
            // Ctrl gives the point on the opposite ray the same value: dragging point 6 sets point
            // 2 as well.
            SetValue((k + 4) % POINTS, value);
        } else if (shiftHeld(nFlags)) {
            // Shift moves all eight points by one common step, cut by the point nearest its limit,
            // so their differences are kept.
            const int delta = limitedDelta(m_value, 0, POINTS, value - m_value[k], LOW, HIGH);
            if (delta != 0)
                for (int j = 0; j < POINTS; ++j)
                    SetValue(j, m_value[j] + delta);
        } else {
            SetValue(k, value);
        }
        m_updating = FALSE;
        // Only the shape is repainted here; the operation is not written until the button is
        // released.
        Redraw();
    }
    if (m_edits[k].IsWindow()) {
        m_edits[k].SetSel(0, -1);
        m_edits[k].SetFocus();
    }
}

void CCWaveDialog::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    // Cleared before the capture is let go, so later mouse moves only choose the cursor.
    m_dragging = FALSE;
    ReleaseCapture();
    ParametersChanged();
}
