/*
 * Shows the pointer's position and the colour of the pixel under it in a modeless panel, in full
 * or compact layout. The host owns the panel: Show creates it, TrackPointer feeds it, and Hide
 * saves its settings before destroying it. The panel loads its stored settings into m_settings
 * while it initialises and copies its state back there when it closes. The check boxes decide
 * which colour groups are filled in, and which ones remain in the compact layout.
 */
#include "app/panels/colors/densitometer.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "editor/display/zoom_factor.h"
#include "effects/ty_utilities.h"
#include "pixels/color.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr UINT IDC_UNITS = 1102, IDC_X = 1174, IDC_Y = 1175, IDC_TOGGLE = 2000, IDC_RGB = 1166, IDC_HSB = 1168,
               IDC_CMYK = 1170, IDC_GRAY = 1172, IDC_IN_PATCH = 1198, IDC_OUT_PATCH = 1199;

// The unit number 0..5 indexes both this array and the placeholders and is also the combo box
// position, so all of them must keep the same order.
const char *const UNIT_NAMES[6] = {"Pixels", "Inches", "cm", "mm", "Points", "Pica"};
const char *const UNIT_PLACEHOLDERS[6] = {"0", "0.000", "0.00", "0.0", "0", "0.00"};
// The order is that of the m_settings slots, which LoadSettings and SaveSettings walk with the
// same index. These are the stored key names, so changing one drops the value saved under it.
const char *const SETTING_NAMES[8] = {"Expand", "PositionX", "PositionY", "Unit", "RGB", "HSB", "CMYK", "Gray"};

// The groups' controls: box, bullets, labels, values and unit signs.
const std::vector<UINT> RGB_CONTROLS = {1167, 1221, 1222, 1223, 312, 313, 314, 1176, 1177, 1178, 1179, 1180, 1181};
const std::vector<UINT> HSB_CONTROLS = {1169, 1224, 1225, 1226, 1005, 1006, 1007, 1182, 1183,
                                        1184, 1185, 1186, 1187, 1213, 1214, 1215};
const std::vector<UINT> GRAY_CONTROLS = {1173, 1231, 1212, 1196, 1197, 1220};
const std::vector<UINT> CMYK_CONTROLS = {1171, 1227, 1228, 1229, 1230, 318,  319,  320,  321,  1188, 1189, 1190,
                                         1191, 1192, 1193, 1194, 1195, 1216, 1217, 1218, 1219, 1206, 1211, 1232};
// The In and Out value statics of each group.
const std::vector<UINT> RGB_VALUES = {1176, 1177, 1178, 1179, 1180, 1181};
// UpdateReadouts treats each value list as two equal halves in the same channel order; for hue
// these are 1182 and 1185.
const std::vector<UINT> HSB_VALUES = {1182, 1183, 1184, 1185, 1186, 1187};
const std::vector<UINT> GRAY_VALUES = {1196, 1197};

// Not owned: the host's destructor clears it, so currentDensitometerHost does not return a
// destroyed host.
CDensitometerHost *installedHost = nullptr;

std::string formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string whole(int value) { return " " + std::to_string(value); }

// A pixel coordinate in the unit at the resolution cut to a whole number.
std::string inUnit(int unit, float pixels, float resolution)
{
    TY_UTILITIES converter;
    // The fraction of the resolution is dropped before conversion: 72.9 counts as 72.
    const float r = float(int32_t(resolution));
    switch (unit) {
    case 1: return formatted(" %.3f", double(converter.convertUnit(TY_UNIT_PIXELS, TY_UNIT_INCHES, r, pixels)));
    case 2: return formatted(" %.2f", double(converter.convertUnit(TY_UNIT_PIXELS, TY_UNIT_CM, r, pixels)));
    case 3: return formatted(" %.1f", double(converter.convertUnit(TY_UNIT_PIXELS, TY_UNIT_MM, r, pixels)));
    case 5: return formatted(" %.2f", double(converter.convertUnit(TY_UNIT_PIXELS, TY_UNIT_PICAS, r, pixels)));
    // NaN is shown as 0, and the clamp keeps huge values inside the range of int, where the
    // conversion would otherwise be undefined.
    default: return whole(!(pixels == pixels) ? 0 : int(std::clamp(pixels, -2.0e9f, 2.0e9f)));
    }
}

// Cuts after clamping, so 0.5 reads 127 and anything from 1.0 up reads 255.
int readoutByte(float fraction) { return int(std::clamp(fraction * 255.0f, 0.0f, 255.0f)); }

void moveControl(CWnd *pParent, UINT nID, int dy)
{
    CWnd *control = pParent->GetDlgItem(int(nID));
    if (control == nullptr || dy == 0)
        return;
    const CRect placed = AfxGetPlacement(control);
    control->MoveWindow(CRect{placed.left, placed.top + dy, placed.right, placed.bottom + dy});
}

void showControls(CWnd *pParent, const std::vector<UINT> &ids, bool show)
{
    for (UINT id : ids)
        if (CWnd *control = pParent->GetDlgItem(int(id)); control != nullptr)
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

} // namespace

// ---- CDensitometerPanel

IMPLEMENT_DYNAMIC(CDensitometerPanel, CDialog)

BEGIN_MESSAGE_MAP(CDensitometerPanel, CDialog)
    ON_BN_CLICKED(2000, OnCompact)
    ON_BN_CLICKED(1166, OnGroupCheck)
    ON_BN_CLICKED(1168, OnGroupCheck)
    ON_BN_CLICKED(1172, OnGroupCheck)
    ON_CBN_SELCHANGE(1102, OnUnitChange)
END_MESSAGE_MAP()

CDensitometerPanel::CDensitometerPanel() : CDialog(IDD, nullptr) {}

// The window has to go while this object is still a whole CDensitometerPanel, before the base
// class destructor runs.
CDensitometerPanel::~CDensitometerPanel()
{
    if (IsWindow())
        DestroyWindow();
}

// UpdateData(TRUE) reads the controls into these members and UpdateData(FALSE) writes them out.
// Code that uses the flags after a click must therefore call UpdateData(TRUE) first. The CMYK flag
// has no exchange here.
void CDensitometerPanel::DoDataExchange(CDataExchange *pDX)
{
    DDX_Check(pDX, IDC_RGB, m_nRGB);
    DDX_Check(pDX, IDC_HSB, m_nHSB);
    DDX_Check(pDX, IDC_GRAY, m_nGray);
    DDX_CBIndex(pDX, IDC_UNITS, m_nUnitIndex);
}

BOOL CDensitometerPanel::ShowPanel(CWnd *pParent)
{
    if (!IsWindow() && !Create(IDD, pParent))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Fills m_settings alone and touches no control, so it can run whether or not the panel has a
// window. Without an application object the slots keep their old values.
void CDensitometerPanel::LoadSettings()
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *frame = shell != nullptr ? shell->MainFrame() : nullptr;
    const CSize screen = AfxGetMaximizedSize();
    const CRect main = frame != nullptr ? AfxGetPlacement(frame) : CRect{0, 0, screen.cx, screen.cy};
    // The default place is measured from the main window's top right corner. With no frame and a
    // maximized area 1024 wide it is x = 576, y = 298.
    const int32_t defaults[8] = {1, main.right - 448, main.top + 298, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        m_settings[i] = app->GetProfileInt("InfoBox", SETTING_NAMES[i], defaults[i]);
    // A stored place off the screen on either side goes back to the default.
    if (m_settings[POSITION_X] > screen.cx || m_settings[POSITION_X] < 0)
        m_settings[POSITION_X] = defaults[POSITION_X];
    if (m_settings[POSITION_Y] > screen.cy || m_settings[POSITION_Y] < 0)
        m_settings[POSITION_Y] = defaults[POSITION_Y];
}

// Must run before the window is destroyed, because the state is read from live controls; without a
// window nothing is stored. The CMYK slot is not refreshed, so the value loaded earlier is written
// back.
void CDensitometerPanel::SaveSettings()
{
    if (!IsWindow())
        return;
    UpdateData(TRUE);
    m_settings[COMPACT] = m_toggle.GetState();
    m_settings[UNIT] = m_nUnitIndex;
    m_settings[RGB_GROUP] = m_nRGB;
    m_settings[HSB_GROUP] = m_nHSB;
    m_settings[GRAY_GROUP] = m_nGray;
    const CRect placed = AfxGetPlacement(this);
    m_settings[POSITION_X] = placed.left;
    m_settings[POSITION_Y] = placed.top;
    if (CWinApp *app = AfxGetApp(); app != nullptr)
        for (int i = 0; i < 8; ++i)
            app->WriteProfileInt("InfoBox", SETTING_NAMES[i], m_settings[i]);
}

// Keeps at least the panel's corner within reach after the main window has moved or shrunk. With a
// right edge of 1024, x = 1100 becomes 1014. The far edge is tested first, so a result that falls
// below zero still ends at the near edge.
void CDensitometerPanel::ClampToMainWindow(int *x, int *y) const
{
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *frame = shell != nullptr ? shell->MainFrame() : nullptr;
    const CSize screen = AfxGetMaximizedSize();
    const CRect main = frame != nullptr ? AfxGetPlacement(frame) : CRect{0, 0, screen.cx, screen.cy};
    if (*x > main.right - 10)
        *x = main.right - 10;
    if (*x < 0)
        *x = main.left;
    if (*y > main.bottom - 10)
        *y = main.bottom - 10;
    if (*y < 0)
        *y = main.top;
}

BOOL CDensitometerPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_inPatch.SubclassItem(this, IDC_IN_PATCH);
    m_outPatch.SubclassItem(this, IDC_OUT_PATCH);
    // The settings must be loaded before the toggle gets its state and before the group flags are
    // set from them.
    LoadSettings();
    m_toggle.SubclassItem(IDC_TOGGLE, this);
    m_toggle.SetBitmaps(6037, 6045, m_settings[COMPACT] != 0 ? 1 : 0);
    m_nRGB = m_settings[RGB_GROUP] != 0;
    m_nHSB = m_settings[HSB_GROUP] != 0;
    m_nGray = m_settings[GRAY_GROUP] != 0;
    m_nCMYK = m_settings[CMYK_GROUP];
    // The names have to be in the list before UpdateData(FALSE) below, which selects one by index.
    if (auto *units = dynamic_cast<CComboBox *>(GetDlgItem(int(IDC_UNITS))); units != nullptr)
        for (const char *name : UNIT_NAMES)
            units->AddString(name);
    PANEL_SHELL *shell = currentPanelShell();
    // The starting unit comes from the shell's current measurement unit, not from the stored Unit
    // setting; without a shell it is pixels.
    m_nCurrentUnit = std::clamp(shell != nullptr ? shell->MeasurementUnit() : 0, 0, 5);
    m_nUnitIndex = m_nCurrentUnit;
    int x = m_settings[POSITION_X], y = m_settings[POSITION_Y];
    ClampToMainWindow(&x, &y);
    const CRect placed = AfxGetPlacement(this);
    // The window is cut to its normal height before ApplyCompact runs, since that method works
    // from the height it finds.
    MoveWindow(CRect{x, y, x + placed.Width(), y + placed.Height() - CMYK_PART_HEIGHT});
    UpdateData(FALSE);
    ShowPlaceholders();
    ShowGroupTexts();
    if (IsCompact())
        ApplyCompact(TRUE);
    return TRUE;
}

void CDensitometerPanel::ShowPlaceholders()
{
    SetDlgItemText(int(IDC_X), UNIT_PLACEHOLDERS[m_nCurrentUnit]);
    SetDlgItemText(int(IDC_Y), UNIT_PLACEHOLDERS[m_nCurrentUnit]);
}

void CDensitometerPanel::ShowGroupTexts()
{
    // A checked group shows zeros until the next readout; an unchecked one is blanked, because
    // UpdateReadouts skips it and would leave old numbers standing.
    for (auto [checked, ids] : {std::pair{m_nRGB, &RGB_VALUES}, std::pair{m_nHSB, &HSB_VALUES},
                                std::pair{m_nGray, &GRAY_VALUES}})
        for (UINT id : *ids)
            SetDlgItemText(int(id), checked ? "0" : "");
}

// Setting the selection from code sends no CBN_SELCHANGE, so the handler is called directly to
// bring m_nCurrentUnit and the placeholders along.
void CDensitometerPanel::SelectUnit(int index)
{
    if (auto *units = dynamic_cast<CComboBox *>(GetDlgItem(int(IDC_UNITS))); units != nullptr)
        units->SetCurSel(index);
    OnUnitChange();
}

void CDensitometerPanel::OnUnitChange()
{
    UpdateData(TRUE);
    // A combo box without a selection gives -1, which the clamp turns into unit 0.
    m_nCurrentUnit = std::clamp(m_nUnitIndex, 0, 5);
    ShowPlaceholders();
}

void CDensitometerPanel::OnGroupCheck()
{
    UpdateData(TRUE);
    ShowGroupTexts();
}

void CDensitometerPanel::OnCompact()
{
    // The toggle has flipped already; a layout already in force stays.
    const bool compact = IsCompact() != FALSE;
    // Applying the same layout twice would move the controls a second time and spoil the offsets
    // kept for the way back.
    if (compact == m_bCompactShown)
        return;
    // The check boxes are read now because ApplyCompact chooses the groups, moves and height from
    // their flags.
    UpdateData(TRUE);
    ApplyCompact(compact);
}

// Switches between the layouts by moving controls relative to where they stand. Compacting records
// each group's move and the change in height, and expanding replays them with the opposite sign,
// so calls must alternate between the two.
void CDensitometerPanel::ApplyCompact(BOOL bCompact)
{
    const CRect placed = AfxGetPlacement(this);
    const std::vector<UINT> *groups[3] = {&RGB_CONTROLS, &HSB_CONTROLS, &GRAY_CONTROLS};
    if (bCompact) {
        const int r = m_nRGB ? 1 : 0, h = m_nHSB ? 1 : 0, g = m_nGray ? 1 : 0;
        showControls(this, {IDC_RGB, IDC_HSB, IDC_CMYK, IDC_GRAY}, false);
        // The change in height is negative: with all three groups it is -180 + 47 + 54 + 29 = -50,
        // with RGB alone -133, and with none -180.
        m_nCompactHeight = -180 + 47 * r + (7 * r + 47) * h + (7 * r + 7 * h + 15) * g;
        // Distances upwards: each hidden group above adds 55. HSB moves 37 below a shown RGB group
        // and 92 without it; Gray moves 55, 110 or 165.
        const int moves[3] = {20, 37 + 55 * (1 - r), 55 + 55 * (1 - r) + 55 * (1 - h)};
        const bool shown[3] = {r != 0, h != 0, g != 0};
        for (int i = 0; i < 3; ++i) {
            m_groupShown[i] = shown[i];
            // A hidden group is not moved, so 0 is stored and expanding leaves it in place.
            // Expanding relies on these stored moves and not on the flags.
            m_groupMoves[i] = shown[i] ? moves[i] : 0;
            if (!shown[i])
                showControls(this, *groups[i], false);
            for (UINT id : *groups[i])
                moveControl(this, id, -m_groupMoves[i]);
        }
    } else {
        showControls(this, {IDC_RGB, IDC_HSB, IDC_GRAY}, true);
        for (int i = 0; i < 3; ++i) {
            showControls(this, *groups[i], true);
            for (UINT id : *groups[i])
                moveControl(this, id, m_groupMoves[i]);
            m_groupMoves[i] = 0;
            m_groupShown[i] = true;
        }
        showControls(this, CMYK_CONTROLS, true);
        // Turning the sign round gives back exactly the height that compacting took: -50 becomes
        // 50.
        m_nCompactHeight = -m_nCompactHeight;
    }
    m_bCompactShown = bCompact != FALSE;
    // placed was taken before any change, so the top left corner and the width stay and the bottom
    // edge alone moves.
    MoveWindow(CRect{placed.left, placed.top, placed.right, placed.bottom + m_nCompactHeight});
    if (!bCompact)
        m_nCompactHeight = 0;
    Invalidate();
}

// Refreshes the panel for one pointer position. The logical point gives the coordinates, while the
// client point is used to read the pixel from the view's window.
void CDensitometerPanel::UpdateReadouts(CPoint logical, CPoint client, const ZOOM_FACTOR &zoom, CWnd *pView)
{
    if (!IsWindow() || !IsWindowVisible())
        return;
    const float reciprocal = zoom.viewReciprocal();
    // Dividing by the zoom's reciprocal turns view units into image pixels: a logical 200 with a
    // reciprocal of 2 is pixel 100.
    const float x = float(logical.x) / reciprocal, y = float(logical.y) / reciprocal;
    PANEL_SHELL *shell = currentPanelShell();
    // Without a shell or a view the conversion to other units assumes 72 pixels per inch.
    m_fResolution = shell != nullptr && pView != nullptr ? shell->ViewResolution(pView) : 72.0f;
    SetDlgItemText(int(IDC_X), inUnit(m_nCurrentUnit, x, m_fResolution).c_str());
    SetDlgItemText(int(IDC_Y), inUnit(m_nCurrentUnit, y, m_fResolution).c_str());
    const COLORREF pixel = AfxGetWindowPixel(pView, client);
    // Recorded even when it is CLR_INVALID. By this point the coordinates have been updated, so an
    // unreadable pixel holds back just the colour part.
    m_lastPixel = pixel;
    // A pixel that cannot be read leaves the readouts as they were.
    if (pixel == CLR_INVALID)
        return;
    m_inPatch.SetColor(pixel);
    m_outPatch.SetColor(CColorPatch::MID_GREY);
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    if (color == nullptr) {
        color_drawing::reportPendingError();
        return;
    }
    color_drawing::setColorRef(color.get(), pixel);
    if (color_drawing::reportPendingError())
        return;
    // Writes one value into both halves of a group's list: index 1 of RGB_VALUES fills controls
    // 1177 and 1180.
    auto writeBoth = [this](const std::vector<UINT> &ids, int index, int value) {
        SetDlgItemText(int(ids[size_t(index)]), whole(value).c_str());
        SetDlgItemText(int(ids[size_t(index) + ids.size() / 2]), whole(value).c_str());
    };
    if (m_nRGB) {
        float red = 0, green = 0, blue = 0;
        color->viewRGB(&red, &green, &blue);
        writeBoth(RGB_VALUES, 0, readoutByte(red));
        writeBoth(RGB_VALUES, 1, readoutByte(green));
        writeBoth(RGB_VALUES, 2, readoutByte(blue));
    }
    if (m_nHSB) {
        int32_t hue = 0;
        float saturation = 0, brightness = 0;
        color->viewHSB(&hue, &saturation, &brightness);
        writeBoth(HSB_VALUES, 0, hue);
        // Fractions become whole percentages by cutting, within 0..100; hue is already in whole
        // degrees and is written as it is.
        writeBoth(HSB_VALUES, 1, int(std::clamp(saturation * 100.0f, 0.0f, 100.0f)));
        writeBoth(HSB_VALUES, 2, int(std::clamp(brightness * 100.0f, 0.0f, 100.0f)));
    }
    if (m_nGray)
        writeBoth(GRAY_VALUES, 0, readoutByte(color->viewGray()));
    // Errors left by the colour conversions above are reported once here, after the groups have
    // been written.
    color_drawing::reportPendingError();
}

BOOL CDensitometerPanel::PreTranslateKey(UINT key, UINT modifiers)
{
    // The view gets the key first. Both KEY_HANDLED and KEY_NOT_HANDLED end the matter here with
    // their own result; for other answers the dialog's usual key handling runs.
    switch (passKeyToView(key, TRUE)) {
    case KEY_HANDLED: return TRUE;
    case KEY_NOT_HANDLED: return FALSE;
    default: return CDialog::PreTranslateKey(key, modifiers);
    }
}

BOOL CDensitometerPanel::PreTranslateKeyUp(UINT key, UINT modifiers)
{
    // The same three-way choice as for key presses, with a further TRUE passed for the release.
    switch (passKeyToView(key, TRUE, TRUE)) {
    case KEY_HANDLED: return TRUE;
    case KEY_NOT_HANDLED: return FALSE;
    default: return CDialog::PreTranslateKeyUp(key, modifiers);
    }
}

// A modeless dialog is closed with DestroyWindow, not by ending a modal loop, so the base class
// version is not called. The panel object stays with the host until Show replaces it or Hide
// releases it.
void CDensitometerPanel::OnCancel()
{
    SaveSettings();
    DestroyWindow();
}

// ---- CDensitometerHost

CDensitometerHost::CDensitometerHost() = default;
CDensitometerHost::~CDensitometerHost()
{
    // Another host may have been installed since, and that one must stay in place.
    if (installedHost == this)
        installedHost = nullptr;
}

// Builds a fresh panel on every call, so its settings are read again from the profile. An earlier
// panel object is deleted by the assignment, and its destructor does not save settings.
void CDensitometerHost::Show()
{
    // A panel whose window its close box destroyed goes now.
    m_pPanel = std::make_unique<CDensitometerPanel>();
    m_pPanel->ShowPanel(nullptr);
}

void CDensitometerHost::Hide()
{
    if (m_pPanel == nullptr)
        return;
    // Saving comes first because it reads the controls, which DestroyWindow removes.
    m_pPanel->SaveSettings();
    m_pPanel->DestroyWindow();
    m_pPanel.reset();
}

BOOL CDensitometerHost::IsVisible() const
{
    // A panel closed by its own box still exists as an object, so the window is tested as well as
    // the pointer.
    return m_pPanel != nullptr && m_pPanel->IsWindow() && m_pPanel->IsWindowVisible();
}

void CDensitometerHost::TrackPointer(CPoint logical, CPoint client, const ZOOM_FACTOR &zoom, CWnd *pView)
{
    if (m_pPanel != nullptr)
        m_pPanel->UpdateReadouts(logical, client, zoom, pView);
}

void CDensitometerHost::OnChange(int32_t code)
{
    // Changes other than the measurement unit are ignored, as is a panel without a window, whose
    // combo box could not be set.
    if (code != CHANGE_UNITS || m_pPanel == nullptr || !m_pPanel->IsWindow())
        return;
    PANEL_SHELL *shell = currentPanelShell();
    m_pPanel->SelectUnit(shell != nullptr ? shell->MeasurementUnit() : 0);
}

void CDensitometerHost::ReloadSettings()
{
    // Only the stored values are refreshed; an open panel does not move or change layout, and
    // SaveSettings will overwrite most of these slots from its current state.
    if (m_pPanel != nullptr)
        m_pPanel->LoadSettings();
}

// The caller keeps ownership of the host; passing null uninstalls it.
void installDensitometerHost(CDensitometerHost *pHost) { installedHost = pHost; }
CDensitometerHost *currentDensitometerHost() { return installedHost; }
