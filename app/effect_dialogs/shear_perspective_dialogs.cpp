/*
 * Lets the user set a shear or a perspective with an edit, a spin button and a slider per
 * direction, beside a line drawing of the result. Both dialogs leave their controls to
 * CDirectionControls, which reads a changed edit into the dialog's member, has ParametersChanged
 * write the effect, repaints the drawing and updates the preview, or holds that last step back
 * until a dragged slider is released. The free functions compute the drawings' lines and convert
 * between percentages and corners. Setup runs in a fixed order: Init, PlaceSliders, ShowDirection,
 * SetReady.
 */
#include "app/effect_dialogs/shear_perspective_dialogs.h"

#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "effects/perspective_effect.h"
#include "effects/special_transform.h"
#include "pixels/color.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CDirectionDrawing, CWnd)
IMPLEMENT_DYNAMIC(CShearAngleWheel, CDirectionDrawing)
IMPLEMENT_DYNAMIC(CPerspectiveGrid, CDirectionDrawing)
IMPLEMENT_DYNAMIC(CShearDialog, CTransformEffectDialog)
IMPLEMENT_DYNAMIC(CPerspectiveDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CShearDialog, CTransformEffectDialog)
    ON_EN_CHANGE(IDC_DIRECTION_X, OnChangeX)
    ON_EN_CHANGE(IDC_DIRECTION_Y, OnChangeY)
    ON_NOTIFY(UDN_DELTAPOS, IDC_DIRECTION_X_SPIN, OnXSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_DIRECTION_Y_SPIN, OnYSpin)
    ON_BN_CLICKED(IDC_DIRECTION_HORIZONTAL, OnHorizontal)
    ON_BN_CLICKED(IDC_DIRECTION_VERTICAL, OnVertical)
    ON_BN_CLICKED(IDC_DIRECTION_X_SLIDER, OnSliderReleased)
    ON_BN_CLICKED(IDC_DIRECTION_Y_SLIDER, OnSliderReleased)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CPerspectiveDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_DIRECTION_X, OnChangeX)
    ON_EN_CHANGE(IDC_DIRECTION_Y, OnChangeY)
    ON_NOTIFY(UDN_DELTAPOS, IDC_DIRECTION_X_SPIN, OnXSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_DIRECTION_Y_SPIN, OnYSpin)
    ON_BN_CLICKED(IDC_DIRECTION_HORIZONTAL, OnHorizontal)
    ON_BN_CLICKED(IDC_DIRECTION_VERTICAL, OnVertical)
    ON_BN_CLICKED(IDC_DIRECTION_X_SLIDER, OnSliderReleased)
    ON_BN_CLICKED(IDC_DIRECTION_Y_SLIDER, OnSliderReleased)
END_MESSAGE_MAP()

namespace {

constexpr double shearPi = 3.14159265358979323846;
// In degrees: at 45 the stored factor, a tangent, reaches 1.
constexpr float shearLimit = 45.0f;
// In percent of the side, taken off at each end: 49 leaves the short edge 2 percent long, so its
// corners never meet.
constexpr float perspectiveLimit = 49.0f;
// The perspective drawing's fixed side.
constexpr int perspectiveSide = 100;
// Far more lines than any square holds: a guard, never reached.
constexpr int mostTiltedLines = 4096;

// Within -limit..limit; a negative zero becomes 0 so that it never shows
// as "-0.00".
float limitTo(float value, float limit)
{
    // The negated test sends a NaN to -limit.
    return !(value >= -limit) ? -limit : value > limit ? limit : value + 0.0f;
}

// A drawing coordinate as a whole pixel; values that no square reaches
// stay far outside it without overflowing.
int pixel(double value)
{
    // std::clamp would pass a NaN on, and converting that to int is undefined.
    if (std::isnan(value))
        return 0;
    // The fraction is cut off, so 85.86 becomes 85.
    return int(std::clamp(value, -1.0e6, 1.0e6));
}

DRAWN_LINE lineOf(double x0, double y0, double x1, double y1)
{
    return {CPoint{pixel(x0), pixel(y0)}, CPoint{pixel(x1), pixel(y1)}};
}

// The tilted family: lines t degrees from the vertical, `spacing` apart
// across them, clipped to the square.  Rising lines cross the bottom edge
// and climb to the left; the others cross the top edge and descend to the
// left (the same figure upside down).
void tiltedFamily(std::vector<DRAWN_LINE> &lines, int side, int spacing, double t, bool rising)
{
    const double h = side, w = side;
    const double radians = t * shearPi / 180.0;
    const double cosine = std::cos(radians), tangent = std::tan(radians);
    // A tangent of 0 would divide by zero below. The shear drawing passes 1 to 45 degrees for a
    // horizontal shear and 45 to 89 for a vertical one.
    if (!(cosine > 0.0) || !(tangent > 0.0))
        return;
    for (int k = 1; k < mostTiltedLines; ++k) {
        // Where the k-th line crosses its edge, and how far from that edge
        // it meets the right and the left edge.
        const double crossing = k * spacing / cosine;
        double startX = crossing, startFromEdge = 0.0;
        if (crossing > w) {
            startX = w;
            startFromEdge = (crossing - w) / tangent;
            // Later lines start still farther along the right edge, so the first one outside ends
            // the family.
            const bool outside = rising ? int(h - startFromEdge) <= 0 : int(startFromEdge + 0.8) >= side;
            if (outside)
                break;
        }
        double endX = 0.0, endFromEdge = crossing / tangent;
        // The line reaches the opposite edge before the left one, so it is cut there.
        if (endFromEdge > h) {
            endX = crossing - h * tangent;
            endFromEdge = h;
        }
        if (rising)
            lines.push_back(lineOf(startX, h - startFromEdge, endX, h - endFromEdge));
        else
            lines.push_back(lineOf(startX, startFromEdge, endX, endFromEdge));
    }
}

} // namespace

std::vector<DRAWN_LINE> shearLines(int side, int spacing, int degrees, bool horizontal)
{
    std::vector<DRAWN_LINE> lines;
    // A drawing narrower than 10 pixels has a spacing of 0 and gets no lines.
    if (side <= 0 || spacing <= 0)
        return lines;
    // tiltedFamily needs a tilt, so ten parallel lines are placed directly: upright for a
    // horizontal shear, level for a vertical one.
    if (degrees == 0) {
        for (int i = 1; i <= 10; ++i)
            lines.push_back(horizontal ? DRAWN_LINE{CPoint{i * spacing, 0}, CPoint{i * spacing, side}}
                                       : DRAWN_LINE{CPoint{0, i * spacing}, CPoint{side, i * spacing}});
        return lines;
    }
    // A positive horizontal and a negative vertical angle climb to the
    // left from the bottom edge; the other two descend from the top.
    const bool rising = horizontal ? degrees > 0 : degrees < 0;
    // t is measured from the vertical. A vertical shear of -30 rises with t = 60, one of 30
    // descends with t = 60, and a horizontal one of -30 descends with t = 30.
    const double t = horizontal ? std::abs(degrees) : rising ? degrees + 90 : 90 - degrees;
    tiltedFamily(lines, side, spacing, t, rising);
    return lines;
}

// A positive c shortens the top edge by c at each end, a negative one the bottom; e does the same
// for the left and right edges. Each case draws a closed outline, nine lines joining the tenths of
// the short and the long edge, and nine cross lines ending on the slanted sides. Two zeros give a
// plain grid, while two nonzero values would draw two figures over each other.
std::vector<DRAWN_LINE> perspectiveLines(float side, float c, float e)
{
    std::vector<DRAWN_LINE> lines;
    const float w = side, q = side * 0.1f;
    auto outline = [&](std::initializer_list<std::pair<float, float>> points) {
        const std::pair<float, float> *previous = nullptr;
        for (const auto &point : points) {
            if (previous != nullptr)
                lines.push_back(lineOf(previous->first, previous->second, point.first, point.second));
            previous = &point;
        }
    };
    if (c > 0.0f || (c == 0.0f && e == 0.0f)) {
        const float l = (w - 2.0f * c) / 10.0f;
        outline({{0.0f, w}, {c, 0.0f}, {w - c, 0.0f}, {w, w}, {0.0f, w}});
        for (int k = 1; k <= 9; ++k)
            lines.push_back(lineOf(c + float(k) * l, 0.0f, float(k) * q, w));
        for (int k = 1; k <= 9; ++k) {
            const float y = float(k) * q - 0.04f * c;
            lines.push_back(lineOf(c - c * y / w, y, w - c + c * y / w, y));
        }
    } else if (c < 0.0f) {
        const float r = -c, l = (w - 2.0f * r) / 10.0f;
        outline({{0.0f, 0.0f}, {r, w}, {w - r, w}, {w, 0.0f}, {0.0f, 0.0f}});
        for (int k = 1; k <= 9; ++k)
            lines.push_back(lineOf(r + float(k) * l, w, float(k) * q, 0.0f));
        for (int k = 9; k >= 1; --k) {
            // m is the distance from the short edge, here the bottom, hence w - m for the height:
            // the figure above turned over.
            const float m = float(k) * q - 0.04f * r;
            lines.push_back(lineOf(r - r * m / w, w - m, w - r + r * m / w, w - m));
        }
    }
    if (e > 0.0f) {
        const float l = (w - 2.0f * e) / 10.0f;
        outline({{0.0f, e}, {w, 0.0f}, {w, w}, {0.0f, w - e}, {0.0f, e}});
        for (int k = 1; k <= 9; ++k)
            lines.push_back(lineOf(0.0f, e + float(k) * l, w, float(k) * q));
        for (int k = 9; k >= 1; --k) {
            // m is the distance from the full-length right edge, so the ends move in by e * m / w:
            // nothing at the right, e at the left.
            const float m = float(k) * q - 0.04f * e;
            lines.push_back(lineOf(w - m, e * m / w, w - m, w - e * m / w));
        }
    } else if (e < 0.0f) {
        const float r = -e, l = (w - 2.0f * r) / 10.0f;
        outline({{0.0f, 0.0f}, {w, r}, {w, w - r}, {0.0f, w}, {0.0f, 0.0f}});
        for (int k = 1; k <= 9; ++k)
            lines.push_back(lineOf(w, r + float(k) * l, 0.0f, float(k) * q));
        for (int k = 1; k <= 9; ++k) {
            // The mirror image, with m measured from the full-length left edge.
            const float m = float(k) * q - 0.04f * r;
            lines.push_back(lineOf(m, r * m / w, m, w - r * m / w));
        }
    }
    return lines;
}

// Corners run clockwise from the top left of a unit square. A horizontal 20 pulls the top in to
// (0.2, 0) and (0.8, 0), and -20 does so to the bottom; a vertical 20 pulls in the right edge, -20
// the left. A nonzero vertical wins and the horizontal is then ignored.
void perspectiveCorners(float horizontal, float vertical, FLOAT_POINT corners[4])
{
    const float h = horizontal / 100.0f, v = vertical / 100.0f;
    if (v > 0.0f) {
        corners[0] = FLOAT_POINT(0.0f, 0.0f);
        corners[1] = FLOAT_POINT(1.0f, v);
        corners[2] = FLOAT_POINT(1.0f, 1.0f - v);
        corners[3] = FLOAT_POINT(0.0f, 1.0f);
    } else if (v < 0.0f) {
        corners[0] = FLOAT_POINT(0.0f, -v);
        corners[1] = FLOAT_POINT(1.0f, 0.0f);
        corners[2] = FLOAT_POINT(1.0f, 1.0f);
        corners[3] = FLOAT_POINT(0.0f, 1.0f + v);
    } else if (h >= 0.0f) {
        corners[0] = FLOAT_POINT(h, 0.0f);
        corners[1] = FLOAT_POINT(1.0f - h, 0.0f);
        corners[2] = FLOAT_POINT(1.0f, 1.0f);
        corners[3] = FLOAT_POINT(0.0f, 1.0f);
    } else {
        corners[0] = FLOAT_POINT(0.0f, 0.0f);
        corners[1] = FLOAT_POINT(1.0f, 0.0f);
        corners[2] = FLOAT_POINT(1.0f + h, 1.0f);
        corners[3] = FLOAT_POINT(-h, 1.0f);
    }
}

// Inverse of perspectiveCorners: a nonzero y on a top corner means a vertical value, otherwise the
// value is horizontal. A right corner at (1, 0.2) reads as vertical 20, a left one at (0, 0.2) as
// -20. A plain square gives a horizontal of -0, which limitTo turns into 0 in the dialog.
void perspectiveValues(const FLOAT_POINT corners[4], float *horizontal, float *vertical)
{
    const FLOAT_POINT &p0 = corners[0], &p1 = corners[1], &p2 = corners[2], &p3 = corners[3];
    if (p0.y != 0.0f || p1.y != 0.0f) {
        *vertical = p1.y != 0.0f || p2.y != 1.0f ? p1.y * 100.0f : -(p0.y * 100.0f);
        *horizontal = 0.0f;
    } else {
        *vertical = 0.0f;
        *horizontal = p0.x != 0.0f || p1.x != 1.0f ? p0.x * 100.0f : -(p3.x * 100.0f);
    }
}

// ---- the drawings

BOOL CDirectionDrawing::Create(CWnd *pParent, const CRect &area)
{
    m_owner = pParent;
    // m_area keeps the inner size, while the window is one pixel larger on each side to hold the
    // bump edge.
    m_area = {0, 0, area.Width(), area.Height()};
    const CRect framed{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1};
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, framed, pParent, 0xFFFF);
}

void CDirectionDrawing::OnPaintDC(CDC *pDC)
{
    const CRect framed{0, 0, m_area.Width() + 2, m_area.Height() + 2};
    pDC->FillSolidRect(framed, control_drawing::BUTTON_FACE);
    // Shifts the origin inside the frame so that line coordinates start at 0; it is restored
    // before the edge is drawn around the whole window.
    const CPoint origin = pDC->SetViewportOrg(CPoint{1, 1});
    for (const DRAWN_LINE &line : Lines()) {
        pDC->MoveTo(line.from.x, line.from.y);
        pDC->LineTo(line.to.x, line.to.y);
    }
    pDC->SetViewportOrg(origin);
    control_drawing::drawBumpEdge(pDC, framed);
}

BOOL CShearAngleWheel::Create(CShearDialog *pOwner, const CRect &area)
{
    m_dialog = pOwner;
    m_spacing = area.Width() / 10;
    return CDirectionDrawing::Create(pOwner, area);
}

// Reads the dialog's current angle at each call, so after a change it is enough to invalidate the
// drawing.
std::vector<DRAWN_LINE> CShearAngleWheel::Lines() const
{
    if (m_dialog == nullptr)
        return {};
    const bool horizontal = m_dialog->IsHorizontal() != FALSE;
    const float angle = horizontal ? m_dialog->GetShearX() : m_dialog->GetShearY();
    // The angle loses its fraction here, so less than one degree either way still draws straight
    // lines.
    return shearLines(Width(), m_spacing, int(angle), horizontal);
}

BOOL CPerspectiveGrid::Create(CPerspectiveDialog *pOwner, const CRect &area)
{
    m_dialog = pOwner;
    m_spacing = float(area.Width()) * 0.1f;
    return CDirectionDrawing::Create(pOwner, area);
}

std::vector<DRAWN_LINE> CPerspectiveGrid::Lines() const
{
    if (m_dialog == nullptr)
        return {};
    // The vertical value changes sign because a positive e shortens the left edge, while a
    // positive vertical percentage shortens the right one.
    return perspectiveLines(float(Width()), m_dialog->GetPerspX(), -m_dialog->GetPerspY());
}

// ---- the two directions' controls

BOOL CDirectionControls::Init(BOOL bHorizontal, float x, float y)
{
    // Both edits are required; the spin buttons below are optional, which is why later methods
    // test IsWindow on them.
    if (!m_xEdit.SubclassItem(IDC_DIRECTION_X, m_dialog, -m_limit, m_limit, TRUE, 2) ||
        !m_yEdit.SubclassItem(IDC_DIRECTION_Y, m_dialog, -m_limit, m_limit, TRUE, 2))
        return FALSE;
    // m_ready is still FALSE, so Changed drops any change raised by filling the edits.
    m_xEdit.SetValue(x, "%.2f", FALSE);
    m_yEdit.SetValue(y, "%.2f", FALSE);
    const int limit = int(m_limit);
    if (m_xSpin.SubclassDlgItem(int(IDC_DIRECTION_X_SPIN), m_dialog)) {
        m_xSpin.SetRange32(-limit, limit);
        // Spin positions are whole units: 12.75 sits at 12, and only the edit shows the decimals.
        m_xSpin.SetPos(int(x));
    }
    if (m_ySpin.SubclassDlgItem(int(IDC_DIRECTION_Y_SPIN), m_dialog)) {
        m_ySpin.SetRange32(-limit, limit);
        m_ySpin.SetPos(int(y));
    }
    m_dialog->CheckDlgButton(IDC_DIRECTION_HORIZONTAL, bHorizontal ? BST_CHECKED : BST_UNCHECKED);
    m_dialog->CheckDlgButton(IDC_DIRECTION_VERTICAL, bHorizontal ? BST_UNCHECKED : BST_CHECKED);
    return TRUE;
}

void CDirectionControls::PlaceSliders(const CRect &area, float x, float y)
{
    const int limit = int(m_limit);
    // Clear of the drawing's frame, which lies one pixel outside the area.
    const CRect under{area.left, area.bottom + 1, area.right, area.bottom + 11};
    const CRect beside{area.right + 1, area.top, area.right + 11, area.bottom};
    // A template without the slider item gets no slider. The edit as buddy ties the slider to the
    // text that ReadEdit reads.
    if (m_dialog->GetDlgItem(IDC_DIRECTION_X_SLIDER) != nullptr &&
        m_xSlider.CreateFromItem(IDC_DIRECTION_X_SLIDER, m_dialog, limit, -limit, int(x), 0, TRUE, TRUE, &under))
        m_xSlider.SetBuddyEdit(IDC_DIRECTION_X, int(x));
    if (m_dialog->GetDlgItem(IDC_DIRECTION_Y_SLIDER) != nullptr &&
        m_ySlider.CreateFromItem(IDC_DIRECTION_Y_SLIDER, m_dialog, limit, -limit, int(y), 0, TRUE, FALSE, &beside))
        m_ySlider.SetBuddyEdit(IDC_DIRECTION_Y, int(y));
}

// The chosen direction's edit and spin take input, the other's do not;
// only the chosen direction's slider shows.
void CDirectionControls::ShowDirection(BOOL bHorizontal)
{
    m_xEdit.EnableWindow(bHorizontal);
    m_yEdit.EnableWindow(!bHorizontal);
    if (m_xSpin.IsWindow())
        m_xSpin.EnableWindow(bHorizontal);
    if (m_ySpin.IsWindow())
        m_ySpin.EnableWindow(!bHorizontal);
    if (m_xSlider.IsWindow()) {
        m_xSlider.Enable(bHorizontal);
        m_xSlider.ShowWindow(bHorizontal ? SW_SHOW : SW_HIDE);
    }
    if (m_ySlider.IsWindow()) {
        m_ySlider.Enable(!bHorizontal);
        m_ySlider.ShowWindow(bHorizontal ? SW_HIDE : SW_SHOW);
    }
}

// Returns TRUE while the slider is being dragged, which tells Changed to hold back the preview.
// Otherwise the slider is moved to match the text; during a drag it is left alone.
BOOL CDirectionControls::ReadEdit(UINT nID, float &value)
{
    CEffectDialogBase::ReadFloatEdit(Edit(nID), -m_limit, m_limit, value, nullptr);
    CSliderBar &slider = Slider(nID);
    if (slider.IsWindow() && slider.IsDragging())
        return TRUE;
    if (slider.IsWindow())
        slider.SetPos(int(value));
    return FALSE;
}

void CDirectionControls::Changed(UINT nID, float &value, CWnd &drawing)
{
    if (!m_ready)
        return;
    // ReadEdit fills value, a member of the dialog, so it has to run before ParametersChanged,
    // which reads that member. The effect and the drawing follow even during a drag; only
    // MarkChanged waits.
    m_refreshPending = ReadEdit(nID, value);
    m_dialog->ParametersChanged();
    if (drawing.IsWindow())
        drawing.Invalidate();
    if (!m_refreshPending)
        m_dialog->MarkChanged(TRUE);
}

void CDirectionControls::SliderReleased()
{
    // With nothing held back a release does nothing. Otherwise the effect already has the last
    // value and only the preview is due.
    if (!m_refreshPending)
        return;
    m_refreshPending = FALSE;
    m_dialog->MarkChanged(TRUE);
}

void CDirectionControls::Switch(BOOL bHorizontal, float &x, float &y, CWnd &drawing)
{
    if (!m_ready)
        return;
    x = 0.0f;
    y = 0.0f;
    // Zero rewrites the edits; with m_ready off, Changed ignores that and the effect is written
    // once, below.
    m_ready = FALSE;
    Zero();
    m_ready = TRUE;
    ShowDirection(bHorizontal);
    m_dialog->Invalidate();
    if (drawing.IsWindow())
        drawing.Invalidate();
    // x and y are the dialog's members and the dialog has already set its direction, so this
    // stores the zeros together with the new direction.
    m_dialog->ParametersChanged();
    m_dialog->MarkChanged(TRUE);
}

void CDirectionControls::Step(UINT nSpinId, NMHDR *header)
{
    stepFloatEdit(nSpinId == IDC_DIRECTION_X_SPIN ? m_xEdit : m_yEdit, header, -m_limit, m_limit, "%.2f");
}

// Resets the controls only; Switch clears the dialog's values itself.
void CDirectionControls::Zero()
{
    m_xEdit.SetValue(0.0f, "%.2f", FALSE);
    m_yEdit.SetValue(0.0f, "%.2f", FALSE);
    for (CSpinButtonCtrl *spin : {&m_xSpin, &m_ySpin})
        if (spin->IsWindow())
            spin->SetPos(0);
    for (CSliderBar *slider : {&m_xSlider, &m_ySlider})
        if (slider->IsWindow())
            slider->SetPos(0);
}

// A nonzero CheckRange is a refusal, and y is not looked at once x is refused. An edit without a
// window passes.
BOOL CDirectionControls::Validate(float *x, float *y)
{
    if (m_xEdit.IsWindow() && m_xEdit.CheckRange(-m_limit, m_limit, x, 2, TRUE))
        return FALSE;
    if (m_yEdit.IsWindow() && m_yEdit.CheckRange(-m_limit, m_limit, y, 2, TRUE))
        return FALSE;
    return TRUE;
}

// ---- Shear

CShearDialog::CShearDialog(SHEAR_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CTransformEffectDialog(op, op->viewOwnEffect(), IDD_SHEAR, pParent, bApplyAllowed, host),
      m_shear(op->viewOwnEffect()), m_controls(this, shearLimit)
{
    if (m_shear == nullptr)
        return;
    constexpr double degreesPer = 180.0 / shearPi;
    // The effect holds tangents, the dialog degrees. The vertical factor has the opposite sign:
    // -0.577 shows as 30, and ParametersChanged turns 30 back into the tangent of -30.
    m_shearX = limitTo(float(std::atan(double(m_shear->viewXFactor())) * degreesPer), shearLimit);
    m_shearY = limitTo(float(-std::atan(double(m_shear->viewYFactor())) * degreesPer), shearLimit);
    m_horizontal = m_shear->viewDirection();
    // The effect's own background colour is taken over only from a recorded operation.
    if (IsRecorded())
        if (COLOR *color = m_shear->viewBackgroundColor(); color != nullptr)
            m_backgroundColor = colorRefOf(color);
}

BOOL CShearDialog::OnInitDialog()
{
    if (!CTransformEffectDialog::OnInitDialog())
        return FALSE;
    if (!m_controls.Init(m_horizontal, m_shearX, m_shearY))
        return FALSE;
    CRect area;
    DWORD style = 0;
    if (AfxTakeItemPlace(this, IDC_DIRECTION_DRAWING, &area, &style)) {
        // Made square from the width, as shearLines works with a single side.
        area.bottom = area.top + area.Width();
        m_drawing.Create(this, area);
        m_controls.PlaceSliders(area, m_shearX, m_shearY);
    }
    // Comes after PlaceSliders because it shows one slider and hides the other.
    m_controls.ShowDirection(m_horizontal);
    m_controls.SetReady();
    return TRUE;
}

void CShearDialog::OnChangeValue(UINT nID)
{
    // The member goes in by reference, so Changed updates the dialog itself.
    m_controls.Changed(nID, nID == IDC_DIRECTION_X ? m_shearX : m_shearY, m_drawing);
}

void CShearDialog::OnDirection(BOOL bHorizontal)
{
    // Tested before m_horizontal changes: Switch would return early and leave the flag out of step
    // with the controls.
    if (!m_controls.IsReady())
        return;
    m_horizontal = bHorizontal;
    m_controls.Switch(bHorizontal, m_shearX, m_shearY, m_drawing);
}

void CShearDialog::ParametersChanged()
{
    // Limited first, so the effect gets no angle beyond 45 degrees and the centre stays within
    // 1000 either way.
    m_shearX = limitTo(m_shearX, shearLimit);
    m_shearY = limitTo(m_shearY, shearLimit);
    m_centerX = limitTo(m_centerX, 1000.0f);
    m_centerY = limitTo(m_centerY, 1000.0f);
    if (m_shear != nullptr) {
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        setColorFromRef(&color, m_backgroundColor);
        m_shear->setBackgroundColor(&color);
        const double toRadians = shearPi / 180.0;
        m_shear->setFactors(float(std::tan(double(m_shearX) * toRadians)),
                            float(std::tan(double(-m_shearY) * toRadians)));
        m_shear->setDirection(m_horizontal);
    }
    // Outside the test, so it runs even when m_shear is null.
    StoreCenter();
}

void CShearDialog::OnOK()
{
    if (!m_controls.Validate(&m_shearX, &m_shearY))
        return;
    CTransformEffectDialog::OnOK();
}

// ---- Perspective

CPerspectiveDialog::CPerspectiveDialog(PERSPECTIVE_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_PERSPECTIVE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_perspective(op->viewOwnEffect()), m_controls(this, perspectiveLimit)
{
    if (m_perspective == nullptr)
        return;
    // The frame is only carried along: ParametersChanged writes it back.
    m_box = m_perspective->viewFrame();
    FLOAT_POINT corners[4];
    for (int32_t i = 0; i < 4; ++i)
        corners[i] = m_perspective->viewCorner(i);
    // The effect stores corners rather than percentages, so the values are recovered from the
    // corner positions.
    perspectiveValues(corners, &m_perspX, &m_perspY);
    m_perspX = limitTo(m_perspX, perspectiveLimit);
    m_perspY = limitTo(m_perspY, perspectiveLimit);
    m_horizontal = m_perspective->viewFlag();
    if (IsRecorded())
        if (COLOR *color = m_perspective->viewBackgroundColor(); color != nullptr)
            m_backgroundColor = colorRefOf(color);
}

BOOL CPerspectiveDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_controls.Init(m_horizontal, m_perspX, m_perspY))
        return FALSE;
    CRect area;
    DWORD style = 0;
    if (AfxTakeItemPlace(this, IDC_DIRECTION_DRAWING, &area, &style)) {
        // Only the top left corner comes from the template; with a fixed side of 100, one percent
        // is one pixel in the drawing.
        area = {area.left, area.top, area.left + perspectiveSide, area.top + perspectiveSide};
        m_drawing.Create(this, area);
        m_controls.PlaceSliders(area, m_perspX, m_perspY);
    }
    m_controls.ShowDirection(m_horizontal);
    // Last step of the setup: from here on a changed edit reaches the effect.
    m_controls.SetReady();
    return TRUE;
}

void CPerspectiveDialog::OnChangeValue(UINT nID)
{
    m_controls.Changed(nID, nID == IDC_DIRECTION_X ? m_perspX : m_perspY, m_drawing);
}

void CPerspectiveDialog::OnDirection(BOOL bHorizontal)
{
    if (!m_controls.IsReady())
        return;
    // Set before Switch, whose call to ParametersChanged passes it to setFlag.
    m_horizontal = bHorizontal;
    m_controls.Switch(bHorizontal, m_perspX, m_perspY, m_drawing);
}

void CPerspectiveDialog::ParametersChanged()
{
    // Limited even without an effect, since the drawing reads these members too.
    m_perspX = limitTo(m_perspX, perspectiveLimit);
    m_perspY = limitTo(m_perspY, perspectiveLimit);
    if (m_perspective == nullptr)
        return;
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    setColorFromRef(&color, m_backgroundColor);
    m_perspective->setBackgroundColor(&color);
    m_perspective->setFrame(m_box);
    FLOAT_POINT corners[4];
    // The corners are rebuilt from both percentages each time: 20 and 0 give a top edge from 0.2
    // to 0.8.
    perspectiveCorners(m_perspX, m_perspY, corners);
    for (int32_t i = 0; i < 4; ++i)
        m_perspective->setCorner(i, corners[i]);
    m_perspective->setFlag(m_horizontal);
}

void CPerspectiveDialog::OnOK()
{
    // The disabled direction's edit is checked as well; a switch leaves 0 there, which is in
    // range.
    if (!m_controls.Validate(&m_perspX, &m_perspY))
        return;
    CEffectDialogBase::OnOK();
}
