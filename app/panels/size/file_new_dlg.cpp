/*
 * Gathers the settings of a new picture and carries them from one dialog to the next through a
 * record shared by the whole run and a section of the settings file. The constructor lays the
 * file's valid values over the record and copies the result into the members; OnInitDialog then
 * prefers the size of a clipboard image. OnOK checks the memory estimate, lets the base validate
 * and close, and has StoreSettings write the members back to record and file. GetResult depends on
 * that last step, which turns the sizes into pixels.
 */
#include "app/panels/size/file_new_dlg.h"

#include "app/afx/afx_ole.h"
#include "app/controls/message_dialog.h"
#include "app/controls/number_text.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "effects/ty_utilities.h"
#include "foundation/session_services.h"
#include "pixels/color.h"
#include "platform/settings_file.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_DYNAMIC(CFileNewDlg, CImageSizeDialog)

BEGIN_MESSAGE_MAP(CFileNewDlg, CImageSizeDialog)
    ON_BN_CLICKED(IDC_SIZE_CONSTRAIN, OnConstrainNew)
    ON_CBN_SELCHANGE(IDC_NEW_COLOR_MODE, OnColorModeChange)
    ON_CONTROL(STN_CLICKED, IDC_NEW_SWATCH, OnSwatchClicked)
    ON_BN_CLICKED(IDC_NEW_WHITE, OnBackgroundClicked)
    ON_BN_CLICKED(IDC_NEW_CUSTOM, OnBackgroundClicked)
END_MESSAGE_MAP()

namespace {

const char *const NEW_SECTION = "FileNewDlg";

// What every New Image dialog of the run starts from.
struct FILE_NEW_SETTINGS {
    float width = 256.0f;
    float height = 256.0f;
    float resolution = 72.0f;
    // In colorMode and background, -1 means not chosen yet. LoadSettings shows it as 0, and for
    // the background it also takes the session's colour.
    int colorMode = -1;
    int background = -1;
    int proportions = 1;
    int import = 0;
    int overlay = 0;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
};

FILE_NEW_SETTINGS &remembered()
{
    static FILE_NEW_SETTINGS settings;
    return settings;
}

Otype pixelTypeOfMode(int mode) { return mode == 1 ? 13 : 1; }

// The default of -1 stands for a missing entry. Anything but 0 or 1 leaves *flag alone, so the
// remembered value stays in force.
bool readFlag(const SETTINGS_FILE &file, const char *name, int *flag)
{
    const int32_t value = file.readInt(NEW_SECTION, name, -1);
    if (value != 0 && value != 1)
        return false;
    *flag = value;
    return true;
}

// A stored colour component; -1 when empty or not a number.
float readComponent(const SETTINGS_FILE &file, const char *name)
{
    const std::string text = file.readString(NEW_SECTION, name, "");
    if (text.empty() || !number_text::isValidRealFormat(text))
        return -1.0f;
    return float(number_text::readReal(text));
}

bool inUnitRange(float value) { return value >= 0.0f && value <= 1.0f; }

} // namespace

CFileNewDlg::CFileNewDlg(CWnd *pParent) : CImageSizeDialog(IDD_FILE_NEW, pParent)
{
    LoadSettings();
}

CFileNewDlg::~CFileNewDlg() = default;

// Resets the record in memory alone; the settings file is untouched, and the next dialog's
// LoadSettings reads it again.
void CFileNewDlg::ForgetSettings() { remembered() = FILE_NEW_SETTINGS(); }

void CFileNewDlg::LoadSettings()
{
    FILE_NEW_SETTINGS &r = remembered();
    SETTINGS_FILE file(SETTINGS_FILE::defaultPath());
    const std::string resolution = file.readString(NEW_SECTION, "Resolution", "");
    // Without a resolution the section is not ours to trust.
    if (!resolution.empty() && number_text::isValidRealFormat(resolution)) {
        r.resolution = float(number_text::readReal(resolution));
        if (const int32_t width = file.readInt(NEW_SECTION, "Width", -1); width > 0)
            r.width = float(width);
        if (const int32_t height = file.readInt(NEW_SECTION, "Height", -1); height > 0)
            r.height = float(height);
        readFlag(file, "Proportion", &r.proportions);
        readFlag(file, "ColorMode", &r.colorMode);
        readFlag(file, "BGColorOpt", &r.background);
        const float red = readComponent(file, "ColorR"), green = readComponent(file, "ColorG"),
                    blue = readComponent(file, "ColorB");
        // The colour is taken whole or not at all: with 0.5, 0.5 and a missing blue (-1), the
        // record keeps its earlier three components rather than a mixture.
        if (inUnitRange(red) && inUnitRange(green) && inUnitRange(blue)) {
            r.red = red;
            r.green = green;
            r.blue = blue;
        }
        readFlag(file, "ImportPic", &r.import);
        readFlag(file, "Overlay", &r.overlay);
    }
    m_bConstrain = r.proportions == 1 ? 1 : 0;
    m_nColorMode = r.colorMode < 0 ? 0 : r.colorMode;
    m_pixelType = pixelTypeOfMode(m_nColorMode);
    m_bImport = r.import;
    m_bOverlay = r.overlay;
    m_nBackground = r.background < 0 ? 0 : r.background;
    // Until a background was ever chosen, the custom colour starts as the
    // session's background colour.
    if (r.background < 0) {
        // The session's colour goes into the shared record, and from there into the members below.
        // Without a session or a background colour the record's own colour stays.
        COLOR *background = nullptr;
        if (SESSION_SERVICES *session = SESSION_SERVICES::current(); session != nullptr)
            session->viewBackgroundColor(&background);
        if (background != nullptr)
            background->viewRGB(&r.red, &r.green, &r.blue);
    }
    m_red = r.red;
    m_green = r.green;
    m_blue = r.blue;
    m_fResolution = r.resolution;
    // At least 1, so that the reference proportions have no zero side.
    m_nRefWidth = uint32_t(std::max(r.width, 1.0f));
    m_nRefHeight = uint32_t(std::max(r.height, 1.0f));
}

bool CFileNewDlg::ClipboardImageSize(int32_t *pWidth, int32_t *pHeight)
{
    COleDataObject clipboard;
    std::vector<uint8_t> dib;
    // A CF_DIB block starts with a bitmap header: four bytes of header size, then width at offset
    // 4 and height at 8, both little-endian, hence the minimum of 12 bytes. The bytes 80 02 00 00
    // (hex) at offset 4 give a width of 640.
    if (!clipboard.AttachClipboard() || !clipboard.GetData(CF_DIB, &dib) || dib.size() < 12)
        return false;
    const auto le32 = [&](std::size_t at) {
        return int32_t(uint32_t(dib[at]) | uint32_t(dib[at + 1]) << 8 | uint32_t(dib[at + 2]) << 16 |
                       uint32_t(dib[at + 3]) << 24);
    };
    *pWidth = le32(4);
    *pHeight = le32(8);
    return *pWidth > 0 && *pHeight > 0;
}

BOOL CFileNewDlg::OnInitDialog()
{
    const FILE_NEW_SETTINGS &r = remembered();
    int32_t clipWidth = 0, clipHeight = 0;
    const bool clipImage = ClipboardImageSize(&clipWidth, &clipHeight);
    float width = clipImage ? float(clipWidth) : r.width;
    float height = clipImage ? float(clipHeight) : r.height;
    // The reference sizes come from the last new picture, not from the clipboard image, so its
    // proportions must not be forced on these fields.
    if (clipImage)
        m_bConstrain = 0;
    if (width <= 0 || height <= 0)
        width = height = 256.0f;
    m_fWidth = std::min(width, MAX_PIXELS);
    m_fHeight = std::min(height, MAX_PIXELS);
    if (!CImageSizeDialog::OnInitDialog())
        return FALSE;
    m_colorModeCombo.SetCurSel(m_nColorMode);
    if (CWnd *import = GetDlgItem(int(IDC_NEW_IMPORT)); import != nullptr)
        import->EnableWindow(clipImage);
    if (CWnd *label = GetDlgItem(int(IDC_NEW_CLIPBOARD)); label != nullptr)
        label->EnableWindow(clipImage);
    // A remembered import choice has no meaning without an image; it is cleared before PushMembers
    // so that the check box shows it off.
    if (!clipImage)
        m_bImport = 0;
    PushMembers();
    if (m_swatch.SubclassItem(this, IDC_NEW_SWATCH, TRUE, TRUE)) {
        std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
        if (color != nullptr) {
            color->setRGB(m_red, m_green, m_blue);
            m_swatch.SetColor(color.get());
        }
    }
    return TRUE;
}

void CFileNewDlg::DoDataExchange(CDataExchange *pDX)
{
    CImageSizeDialog::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_NEW_COLOR_MODE), m_colorModeCombo);
    // The exchange runs again with each UpdateData, so the list is filled just once. The order of
    // the strings matters: their indexes are the modes pixelTypeOfMode takes, 1 being grey.
    if (m_colorModeCombo.GetCount() == 0) {
        m_colorModeCombo.AddString("RGB color");
        m_colorModeCombo.AddString("Grayscale");
    }
    DDX_Radio(pDX, int(IDC_NEW_WHITE), m_nBackground);
    DDX_Check(pDX, int(IDC_NEW_IMPORT), m_bImport);
    DDX_Check(pDX, int(IDC_NEW_OVERLAY), m_bOverlay);
}

void CFileNewDlg::OnConstrainNew()
{
    m_bConstrain = m_bConstrain ? 0 : 1;
    if (!m_bConstrain)
        return;
    // The proportions kept from now on are those shown now.
    float width = 0, height = 0;
    // Measured in pixels whatever unit the fields show. The clamp keeps a blank or tiny size from
    // becoming a zero reference side.
    GetPixelSize(m_nSizeMode, m_nUnit, &width, &height);
    m_nRefWidth = uint32_t(std::clamp(width, 1.0f, MAX_PIXELS));
    m_nRefHeight = uint32_t(std::clamp(height, 1.0f, MAX_PIXELS));
}

void CFileNewDlg::OnColorModeChange()
{
    const int selected = m_colorModeCombo.GetCurSel();
    if (selected < 0 || selected == m_nColorMode)
        return;
    m_pixelType = pixelTypeOfMode(selected);
    m_nColorMode = selected;
    ShowSizeEstimate(IDC_SIZE_NEW_KB, IDC_SIZE_NEW_KB2);
}

void CFileNewDlg::OnSwatchClicked()
{
    std::unique_ptr<RGB_COLOR> initial = color_drawing::newRgbColor();
    if (initial != nullptr) {
        initial->setRGB(m_red, m_green, m_blue);
        if (COLOR *picked = m_swatch.PickColor(initial.get(), nullptr); picked != nullptr) {
            picked->viewRGB(&m_red, &m_green, &m_blue);
            m_swatch.SetColor(picked);
        }
    }
    // The controls are read first, or PushMembers would put old values back over the user's
    // unsaved choices. The background is set after that, since the exchange would overwrite it
    // from the radio buttons. This selects the custom background even when no colour was picked.
    UpdateData(TRUE);
    m_nBackground = 1;
    PushMembers();
}

void CFileNewDlg::PushMembers()
{
    // The data exchange writes the fields in its own format: not a change
    // of the user's, and rewritten in the unit's.
    m_bWidthGuard = m_bHeightGuard = m_bResolutionGuard = 0;
    UpdateData(FALSE);
    WriteField(m_widthEdit, m_bWidthGuard, m_fWidth);
    WriteField(m_heightEdit, m_bHeightGuard, m_fHeight);
    m_bResolutionGuard = 0;
    m_resolutionEdit.SetWindowText(number_text::printReal(double(m_fResolution), 2).c_str());
    m_bResolutionGuard = 1;
}

void CFileNewDlg::OnBackgroundClicked() { UpdateData(TRUE); }

BOOL CFileNewDlg::CheckMemory()
{
    float width = 0, height = 0;
    GetPixelSize(m_nSizeMode, m_nUnit, &width, &height);
    // Converting a non-finite or very large float to an integer is undefined, so the former counts
    // as 0 and the latter stops at 1e9.
    const auto whole = [](float value) { return std::isfinite(value) ? int32_t(std::clamp(value, 0.0f, 1e9f)) : 0; };
    TY_UTILITIES utilities;
    // The estimate is in KB. The comparison is made in double: 2097152 KB is exactly 2147483648
    // bytes and still passes, while 3145728 KB is refused and reported as 3072 MB.
    const float estimate = utilities.estimateMemoryKB(whole(width), whole(height), m_pixelType, TRUE);
    // In bytes the estimate passes 32 bits long before the sizes do.
    if (double(estimate) * 1024.0 <= 2147483648.0)
        return TRUE;
    const int32_t megabytes = int32_t(double(estimate) / 1024.0);
    CMessageDialog message(MESSAGE_OVERSIZED_DOCUMENT, 1, &megabytes, this);
    message.DoModal();
    return FALSE;
}

void CFileNewDlg::OnOK()
{
    // Checked before the base's OnOK, which may close the dialog; a refusal leaves it open for a
    // smaller size.
    if (!CheckMemory())
        return;
    CImageSizeDialog::OnOK();
    if (m_bValidationFailed || !m_bEnded)
        return;
    StoreSettings();
}

void CFileNewDlg::StoreSettings()
{
    // With White chosen the custom colour is replaced, so GetResult, the record and the file hold
    // white without looking at m_nBackground.
    if (m_nBackground == 0)
        m_red = m_green = m_blue = 1.0f;
    m_pixelType = pixelTypeOfMode(m_nColorMode);
    float width = 0, height = 0;
    // From here on m_fWidth and m_fHeight hold pixels instead of the shown unit, as GetResult
    // expects.
    GetPixelSize(MODE_UNIT, m_nUnit, &width, &height);
    m_fWidth = width;
    m_fHeight = height;
    m_fWidthPixels = width;
    m_fHeightPixels = height;
    FILE_NEW_SETTINGS &r = remembered();
    r.width = width;
    r.height = height;
    r.resolution = m_fResolution;
    r.red = m_red;
    r.green = m_green;
    r.blue = m_blue;
    r.background = m_nBackground;
    r.import = m_bImport;
    r.overlay = m_bOverlay;
    r.proportions = m_bConstrain ? 1 : 0;
    r.colorMode = m_nColorMode;
    SETTINGS_FILE file(SETTINGS_FILE::defaultPath());
    // The unit preference is shared beyond this dialog, so it is written only on a change, and
    // saved before the link is told of it.
    if (file.readInt("Apps", "Unit", 0) != m_nUnit) {
        file.writeInt("Apps", "Unit", m_nUnit);
        file.save();
        if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
            link->MeasurementUnitChanged(m_nUnit);
    }
    char text[64];
    // The next LoadSettings prefers the file to the record, so these rounded values are what the
    // next dialog starts from: a resolution of 118.114 returns as 118.11, and a width of 283.46 as
    // 283.
    std::snprintf(text, sizeof text, "%.2f", double(r.resolution));
    file.writeString(NEW_SECTION, "Resolution", text);
    file.writeInt(NEW_SECTION, "Width", int32_t(r.width));
    file.writeInt(NEW_SECTION, "Height", int32_t(r.height));
    file.writeInt(NEW_SECTION, "Proportion", r.proportions);
    file.writeInt(NEW_SECTION, "ColorMode", r.colorMode);
    file.writeInt(NEW_SECTION, "BGColorOpt", r.background);
    const float components[3] = {r.red, r.green, r.blue};
    const char *const names[3] = {"ColorR", "ColorG", "ColorB"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%.6f", double(components[i]));
        file.writeString(NEW_SECTION, names[i], text);
    }
    file.writeInt(NEW_SECTION, "ImportPic", r.import);
    file.writeInt(NEW_SECTION, "Overlay", r.overlay);
    file.save();
}

// Call it after an accepted OK; before that the sizes may still be in another unit. Fractions are
// cut off, so 283.9 gives 283. The pointers other than pColor must not be null.
void CFileNewDlg::GetResult(COLOR *pColor, int32_t *pWidth, int32_t *pHeight, Otype *pType, float *pResolution,
                            int32_t *pImport, int32_t *pOverlay)
{
    if (pColor != nullptr)
        pColor->setRGB(m_red, m_green, m_blue);
    *pWidth = int32_t(std::clamp(m_fWidth, 0.0f, MAX_PIXELS));
    *pHeight = int32_t(std::clamp(m_fHeight, 0.0f, MAX_PIXELS));
    *pType = pixelTypeOfMode(m_nColorMode);
    *pResolution = m_fResolution;
    *pImport = m_bImport;
    *pOverlay = m_bOverlay;
}
