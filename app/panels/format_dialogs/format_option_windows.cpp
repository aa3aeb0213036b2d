/*
 * Shows the option models of the file formats as windows and carries the user's choices back to
 * them. The host picks a window class by the model's type; the window passes each click or change
 * to its model and then draws its controls again from what the model now holds. Number fields are
 * mostly read only when OK or Apply is pressed, through the data exchange. The counter m_nFilling
 * is raised while code writes to controls, so that the notices this causes are not taken for the
 * user's input.
 */
#include "app/panels/format_dialogs/format_option_windows.h"

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_image.h"
#include "app/panels/format_dialogs/save_gif_window.h"
#include "app/panels/panel_windows_script.h"
#include "app/panels/typed_number.h"
#include "effects/ty_utilities.h"
#include "formats/dialogs/jpeg_save_preview.h"
#include "formats/dialogs/save_gif_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The order matters: both raw windows pass the list position on as the unit number, so a name
// moved here would select another unit.
const char *const RAW_UNITS[] = {"Pixels", "Inches", "cm", "mm", "Points", "Pica"};
constexpr uint32_t PANE_BACKGROUND_PIXEL = 0xFFC0C0C0u;

// Each entry in these tables pairs a control's id with the model value it stands for. ShowChoices
// reads them from value to control, Choice from control to value, so one table serves both
// directions.
const std::vector<FORMAT_CHOICE> tiffByteOrder = {{2189, 1}, {2191, 0}};
const std::vector<FORMAT_CHOICE> tiffLenses = {{2294, 1}, {2295, 0}, {2296, -1}};
const std::vector<FORMAT_CHOICE> targaBits = {{2127, 16}, {2128, 24}, {2129, 32}};
const std::vector<FORMAT_CHOICE> targaOverlay = {{2288, 0}, {2289, 1}};
const std::vector<FORMAT_CHOICE> rawInterleave = {{2117, 1}, {2118, 0}};
const std::vector<FORMAT_CHOICE> bmpKinds = {
    {2303, BMP_KIND_WINDOWS}, {2311, BMP_KIND_WINDOWS_RLE}, {2304, BMP_KIND_OS2_1}, {2312, BMP_KIND_OS2_2}};
const std::vector<FORMAT_CHOICE> bmpDepths = {{2305, 1}, {2306, 4}, {2307, 8}, {2308, 16}, {2309, 24}, {2310, 32}};
const std::vector<FORMAT_CHOICE> bitsChoices = {{2299, 1}, {1205, 4}, {1206, 8}, {2298, 24}};
const std::vector<FORMAT_CHOICE> jpegLevels = {{1216, 4}, {1217, 64}, {1218, 128}, {1219, 256}};

} // namespace

// Centres the image in a grey pane without scaling and crops what does not fit. Pane sides below 1
// are raised to 1, and too few pixels for the stated size give the plain grey pane.
std::unique_ptr<CDIBSection> paneBitmap(const std::vector<uint8_t> &pixels, uint32_t width, uint32_t height,
                                        int paneWidth, int paneHeight)
{
    auto pane = std::make_unique<CDIBSection>(std::max(1, paneWidth), std::max(1, paneHeight));
    uint32_t *bits = pane->Bits();
    const uint32_t grey = PANE_BACKGROUND_PIXEL;
    std::fill(bits, bits + std::size_t(pane->Width()) * std::size_t(pane->Height()), grey);
    if (pixels.size() < std::size_t(width) * height * 4)
        return pane;
    // In a pane 100 wide, an image 60 wide starts at 20 and fills columns 20 to 79. One 140 wide
    // starts at -20, so columns 0 to 99 show image columns 20 to 119.
    const int left = (pane->Width() - int(width)) / 2, top = (pane->Height() - int(height)) / 2;
    for (int y = std::max(0, top); y < std::min(pane->Height(), top + int(height)); ++y) {
        const uint8_t *row = pixels.data() + std::size_t(y - top) * width * 4;
        for (int x = std::max(0, left); x < std::min(pane->Width(), left + int(width)); ++x) {
            // Bytes 1, 2 and 3 become red, green and blue. Byte 0 is ignored, as the pane is drawn
            // opaque.
            const uint8_t *p = row + std::size_t(x - left) * 4;
            bits[std::size_t(y) * std::size_t(pane->Width()) + std::size_t(x)] =
                0xFF000000u | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
    }
    return pane;
}

// ---- CFormatOptionWindow

IMPLEMENT_DYNAMIC(CFormatOptionWindow, CDialog)

BEGIN_MESSAGE_MAP(CFormatOptionWindow, CDialog)
    ON_BN_CLICKED(IDC_FORMAT_APPLY, OnApply)
END_MESSAGE_MAP()

CFormatOptionWindow::CFormatOptionWindow(UINT nIDTemplate, FORMAT_OPTION_DIALOG *model, CWnd *pParent)
    : CDialog(nIDTemplate, pParent), m_model(model)
{
}

// Calls the derived window's Show, so Show runs before the rest of a derived OnInitDialog and
// can't rely on what that sets up later.
BOOL CFormatOptionWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd *apply = GetDlgItem(IDC_FORMAT_APPLY); apply != nullptr)
        apply->EnableWindow(m_model->isApplyEnabled());
    ++m_nFilling;
    Show();
    --m_nFilling;
    return TRUE;
}

// OK, Cancel and Apply go straight to CDialog, as does anything that Clicked or Changed answers
// with FALSE. A command they take ends here, after the controls have been drawn again.
BOOL CFormatOptionWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (m_nFilling == 0 && id != IDOK && id != IDCANCEL && id != IDC_FORMAT_APPLY) {
        const BOOL taken = code == BN_CLICKED ? Clicked(id) : Changed(id, code);
        if (taken) {
            // Whatever the model made of it (a refused choice comes back).
            ++m_nFilling;
            Show();
            --m_nFilling;
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Sets each button on or off, so the earlier choice is cleared too. A value that is not in the
// table leaves them all off.
void CFormatOptionWindow::ShowChoices(const std::vector<FORMAT_CHOICE> &choices, int32_t value)
{
    for (const FORMAT_CHOICE &choice : choices)
        CheckDlgButton(int(choice.id), choice.value == value ? BST_CHECKED : BST_UNCHECKED);
}

// The result points into the table passed in, so that table must outlive its use; null means the
// id belongs to another group.
const FORMAT_CHOICE *CFormatOptionWindow::Choice(const std::vector<FORMAT_CHOICE> &choices, UINT id)
{
    auto found = std::find_if(choices.begin(), choices.end(), [id](const FORMAT_CHOICE &c) { return c.id == id; });
    return found != choices.end() ? &*found : nullptr;
}

// A field that fails its validation stops the apply, and the model is not called.
void CFormatOptionWindow::OnApply()
{
    if (!UpdateData(TRUE))
        return;
    m_model->apply();
}

// ---- TIFF

CTiffOptionsWindow::CTiffOptionsWindow(CTiffOptionsDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_TIFF_OPTIONS, model, pParent)
{
}

// The lens buttons are enabled or disabled together, whatever their value, by one answer from the
// model.
void CTiffOptionsWindow::Show()
{
    ShowChoices(tiffByteOrder, Tiff()->viewIntelByteOrder() ? 1 : 0);
    CheckDlgButton(2190, Tiff()->viewLZW() ? BST_CHECKED : BST_UNCHECKED);
    const BOOL lenses = Tiff()->areLensChoicesEnabled();
    ShowChoices(tiffLenses, Tiff()->viewLensChoice(), [lenses](int32_t) { return lenses != FALSE; });
}

// Radio buttons are known by their id alone, while the LZW check box has to be asked for its
// state.
BOOL CTiffOptionsWindow::Clicked(UINT id)
{
    if (const FORMAT_CHOICE *order = Choice(tiffByteOrder, id); order != nullptr)
        Tiff()->setIntelByteOrder(order->value != 0 ? TRUE : FALSE);
    else if (const FORMAT_CHOICE *lens = Choice(tiffLenses, id); lens != nullptr)
        Tiff()->setLensChoice(int16_t(lens->value));
    else if (id == 2190)
        Tiff()->setLZW(IsDlgButtonChecked(2190) == BST_CHECKED ? TRUE : FALSE);
    else
        return FALSE;
    return TRUE;
}

// ---- Targa

CTargaOptionsWindow::CTargaOptionsWindow(CTargaOptionsDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_TARGA_OPTIONS, model, pParent)
{
}

// Each depth is enabled on its own by the model, but the two overlay buttons go together and only
// work for an overlay picture.
void CTargaOptionsWindow::Show()
{
    CTargaOptionsDialog *targa = Targa();
    ShowChoices(targaBits, targa->viewBits(), [targa](int32_t bits) { return targa->isBitsEnabled(int16_t(bits)); });
    const bool overlay = targa->viewIsOverlay() != FALSE;
    ShowChoices(targaOverlay, targa->viewWithBackground() ? 1 : 0, [overlay](int32_t) { return overlay; });
}

// The overlay buttons are matched by id instead of through their table, because the model has a
// separate call for each.
BOOL CTargaOptionsWindow::Clicked(UINT id)
{
    if (const FORMAT_CHOICE *bits = Choice(targaBits, id); bits != nullptr)
        Targa()->setBits(int16_t(bits->value));
    else if (id == 2288)
        Targa()->chooseOverlayOnly();
    else if (id == 2289)
        Targa()->chooseWithBackground();
    else
        return FALSE;
    return TRUE;
}

// ---- Save As RAW

CSaveRawWindow::CSaveRawWindow(CSaveRawDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_SAVE_RAW, model, pParent)
{
}

void CSaveRawWindow::Show()
{
    auto *units = static_cast<CComboBox *>(GetDlgItem(1051));
    // Show runs again after each command it has taken, so the list and the header field are filled
    // only while the list is still empty. Otherwise every click would reset the unit and overwrite
    // a header size being typed.
    if (units->GetCount() == 0) {
        for (const char *unit : RAW_UNITS)
            units->AddString(unit);
        units->SetCurSel(0);
        auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(2123));
        spin->SetBuddy(GetDlgItem(2122));
        // The same limits as in DoDataExchange; keep the two alike, or the arrows could reach a
        // value that OK refuses.
        spin->SetRange32(0, 1024);
        spin->SetPos(Raw()->viewHeaderSize());
        SetDlgItemInt(2122, UINT(Raw()->viewHeaderSize()), TRUE);
    }
    ShowChoices(rawInterleave, Raw()->viewInterleaved() ? 1 : 0);
    // These texts are fetched on each call, so a newly chosen unit shows at once.
    SetDlgItemText(2119, Raw()->viewSizeText(TRUE).c_str());
    SetDlgItemText(2120, Raw()->viewSizeText(FALSE).c_str());
    SetDlgItemText(2121, Raw()->viewResolutionText().c_str());
}

BOOL CSaveRawWindow::Clicked(UINT id)
{
    const FORMAT_CHOICE *choice = Choice(rawInterleave, id);
    if (choice == nullptr)
        return FALSE;
    Raw()->setInterleaved(choice->value != 0 ? TRUE : FALSE);
    return TRUE;
}

// Only a new selection in the unit list is taken here. Typing in the header field is left alone
// until OK.
BOOL CSaveRawWindow::Changed(UINT id, UINT code)
{
    if (id != 1051 || code != CBN_SELCHANGE)
        return FALSE;
    Raw()->setUnit(static_cast<CComboBox *>(GetDlgItem(1051))->GetCurSel());
    return TRUE;
}

// The member starts from the model's value in both directions; when saving, DDX_Text then replaces
// it with the typed number.
void CSaveRawWindow::DoDataExchange(CDataExchange *pDX)
{
    m_nHeader = Raw()->viewHeaderSize();
    DDX_Text(pDX, 2122, m_nHeader);
    DDV_MinMaxInt(pDX, m_nHeader, 0, 1024);
}

// The window stays open if the typed number fails its check or the model refuses the header size.
void CSaveRawWindow::OnOK()
{
    if (!UpdateData(TRUE) || !Raw()->setHeaderSize(m_nHeader))
        return;
    EndDialog(IDOK);
}

// ---- BMP Option

CBmpOptionWindow::CBmpOptionWindow(CBmpOptionDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_BMP_OPTION, model, pParent)
{
}

void CBmpOptionWindow::Show()
{
    CBmpOptionDialog *bmp = Bmp();
    // Only the kinds the writer honours are offered.
    ShowChoices(bmpKinds, bmp->viewKind(),
                [](int32_t kind) { return CBmpOptionDialog::isKindOffered(int16_t(kind)) != FALSE; });
    ShowChoices(bmpDepths, bmp->viewDepth(), [bmp](int32_t depth) { return bmp->isDepthEnabled(int16_t(depth)); });
}

// The model may not accept a choice as clicked; the Show that follows puts the buttons back to
// what it really holds.
BOOL CBmpOptionWindow::Clicked(UINT id)
{
    if (const FORMAT_CHOICE *kind = Choice(bmpKinds, id); kind != nullptr)
        Bmp()->setKind(int16_t(kind->value));
    else if (const FORMAT_CHOICE *depth = Choice(bmpDepths, id); depth != nullptr)
        Bmp()->setDepth(int16_t(depth->value));
    else
        return FALSE;
    return TRUE;
}

// ---- BitsPerPixel

CBitsPerPixelWindow::CBitsPerPixelWindow(CBitsPerPixelDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_BITS_PER_PIXEL, model, pParent)
{
}

// No enabling rule is passed, so all four depths can always be clicked.
void CBitsPerPixelWindow::Show() { ShowChoices(bitsChoices, Bits()->viewBits()); }

BOOL CBitsPerPixelWindow::Clicked(UINT id)
{
    const FORMAT_CHOICE *choice = Choice(bitsChoices, id);
    if (choice == nullptr)
        return FALSE;
    Bits()->setBits(int16_t(choice->value));
    return TRUE;
}

// ---- Photo CD Resolution

CPhotoCDResolutionWindow::CPhotoCDResolutionWindow(CPhotoCDResolutionDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_PHOTO_CD_RESOLUTION, model, pParent)
{
}

void CPhotoCDResolutionWindow::Show()
{
    auto *list = static_cast<CComboBox *>(GetDlgItem(2198));
    // Filled once only, since Show runs after every selection and would add the six items again.
    if (list->GetCount() == 0)
        for (int32_t i = 0; i < 6; ++i)
            list->AddString(CPhotoCDResolutionDialog::viewItem(i));
    list->SetCurSel(PhotoCD()->viewIndex());
}

// The list position is the model's index, which holds because Show adds the items in index order.
BOOL CPhotoCDResolutionWindow::Changed(UINT id, UINT code)
{
    if (id != 2198 || code != CBN_SELCHANGE)
        return FALSE;
    PhotoCD()->setIndex(static_cast<CComboBox *>(GetDlgItem(2198))->GetCurSel());
    return TRUE;
}

// ---- Raw import

CRawImportWindow::CRawImportWindow(CRawImportDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_RAW_IMPORT, model, pParent)
{
}

// The base call has already run Show, which here sets only the check box. The lists, arrows and
// number fields are filled below, once.
BOOL CRawImportWindow::OnInitDialog()
{
    CFormatOptionWindow::OnInitDialog();
    auto *units = static_cast<CComboBox *>(GetDlgItem(1051));
    for (const char *unit : RAW_UNITS)
        units->AddString(unit);
    units->SetCurSel(0);
    auto *channels = static_cast<CComboBox *>(GetDlgItem(1335));
    for (const char *count : {"1", "2", "3", "4"})
        channels->AddString(count);
    // The list counts from 0: 3 channels select entry 2, and OnOK adds the 1 back.
    channels->SetCurSel(Raw()->viewChannels() - 1);
    const struct {
        UINT spin, buddy;
        int high;
    } spins[] = {{1064, 1056, 9999}, {1065, 1057, 9999}, {1050, 1058, 9999}, {2123, 2122, 1024}};
    for (const auto &s : spins) {
        auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(s.spin)));
        spin->SetBuddy(GetDlgItem(int(s.buddy)));
        spin->SetRange32(0, s.high);
    }
    ++m_nFilling;
    // Set before ShowSize, which converts into this unit. It agrees with entry 0 selected in the
    // unit list above.
    m_nUnit = TY_UNIT_PIXELS;
    ShowSize(1056, float(Raw()->viewWidth()));
    ShowSize(1057, float(Raw()->viewHeight()));
    SetDlgItemInt(1058, UINT(Raw()->viewResolution()), TRUE);
    SetDlgItemInt(2122, UINT(Raw()->viewHeaderSize()), TRUE);
    --m_nFilling;
    return TRUE;
}

// Takes the number at the start of the field, so "300 dpi" reads as 300. Text with no number, or a
// value below 1, gives the model's resolution, which also serves while the field is still empty
// during filling.
float CRawImportWindow::TypedResolution() const
{
    const std::string typed = GetDlgItemText(1058);
    char *end = nullptr;
    const float value = std::strtof(typed.c_str(), &end);
    return end != typed.c_str() && value >= 1.0f ? value : Raw()->viewResolution();
}

// Writes a size in the current unit and remembers both the exact pixels and the text shown.
// FieldPixels needs the pair to tell an untouched field from an edited one.
void CRawImportWindow::ShowSize(UINT nID, float pixels)
{
    TY_UTILITIES utilities;
    const float value = utilities.convertUnit(TY_UNIT_PIXELS, m_nUnit, TypedResolution(), pixels);
    const char *format = m_nUnit == TY_UNIT_INCHES                            ? "%.3f"
                         : m_nUnit == TY_UNIT_CM || m_nUnit == TY_UNIT_PICAS ? "%.2f"
                         : m_nUnit == TY_UNIT_MM                              ? "%.1f"
                                                                              : "%.0f";
    char text[64];
    // Pixels and points are cut to whole numbers before printing, because "%.0f" alone would
    // round: 99.7 shows as 99, not 100.
    std::snprintf(text, sizeof text, format, double(m_nUnit == TY_UNIT_PIXELS || m_nUnit == TY_UNIT_POINTS
                                                        ? float(int32_t(value))
                                                        : value));
    SetDlgItemText(int(nID), text);
    const int field = nID == 1056 ? 0 : 1;
    m_shownPixels[field] = pixels;
    m_shownText[field] = text;
}

// Text that still reads as it was shown returns the remembered pixels instead of being converted
// back. At 300 pixels an inch, 1000 pixels show as 3.333 inches, and converting that text would
// give 999.9.
float CRawImportWindow::FieldPixels(int field, float typed) const
{
    if (GetDlgItemText(field == 0 ? 1056 : 1057) == m_shownText[field])
        return m_shownPixels[field];
    TY_UTILITIES utilities;
    return utilities.convertUnit(m_nUnit, TY_UNIT_PIXELS, TypedResolution(), typed);
}

BOOL CRawImportWindow::Changed(UINT id, UINT code)
{
    if (id != 1051 || code != CBN_SELCHANGE)
        return FALSE;
    const int32_t unit = static_cast<CComboBox *>(GetDlgItem(1051))->GetCurSel();
    // No selection or the same unit counts as handled, and the fields keep their text.
    if (unit < 0 || unit >= TY_UNIT_COUNT || unit == m_nUnit)
        return TRUE;
    // What the fields hold now, in the unit they were shown in, as pixels.
    float pixels[2] = {0.0f, 0.0f};
    const UINT fields[2] = {1056, 1057};
    for (int i = 0; i < 2; ++i) {
        const std::string typed = GetDlgItemText(int(fields[i]));
        char *end = nullptr;
        const float value = std::strtof(typed.c_str(), &end);
        // A field that holds no number falls back to the model's size.
        pixels[i] = end != typed.c_str() ? FieldPixels(i, value)
                                         : float(i == 0 ? Raw()->viewWidth() : Raw()->viewHeight());
    }
    // Changed only after both fields have been read, as FieldPixels converts from the old unit.
    // From here on ShowSize writes in the new one.
    m_nUnit = unit;
    ++m_nFilling;
    ShowSize(1056, pixels[0]);
    ShowSize(1057, pixels[1]);
    --m_nFilling;
    return TRUE;
}

// Leaves the size fields out on purpose: Show follows each handled command, and writing them here
// would discard what the user has typed.
void CRawImportWindow::Show() { CheckDlgButton(2125, Raw()->viewInterleaved() ? BST_CHECKED : BST_UNCHECKED); }

// The model's value is flipped, not copied from the box; Show then sets the box to match the
// model.
BOOL CRawImportWindow::Clicked(UINT id)
{
    if (id != 2125)
        return FALSE;
    Raw()->toggleInterleaved();
    return TRUE;
}

void CRawImportWindow::DoDataExchange(CDataExchange *pDX)
{
    m_fWidth = float(Raw()->viewWidth());
    m_fHeight = float(Raw()->viewHeight());
    m_nHeader = Raw()->viewHeaderSize();
    // Nothing is written to the fields in this direction, because OnInitDialog and ShowSize fill
    // them in the chosen unit.
    if (!pDX->m_bSaveAndValidate)
        return;
    // The fields hold the chosen unit; the ranges are in pixels.
    DDX_Text(pDX, 1056, m_fWidth);
    // Converted between reading and checking, so the limit applies to pixels: 10 inches at 300
    // pixels an inch is checked as 3000. Each check must follow the read of its own field, since a
    // failed one returns the focus to the field read last.
    m_fWidth = FieldPixels(0, m_fWidth);
    DDV_MinMaxFloat(pDX, m_fWidth, 0.0f, 9999.0f);
    DDX_Text(pDX, 1057, m_fHeight);
    m_fHeight = FieldPixels(1, m_fHeight);
    DDV_MinMaxFloat(pDX, m_fHeight, 0.0f, 9999.0f);
    DDX_Text(pDX, 2122, m_nHeader);
    DDV_MinMaxInt(pDX, m_nHeader, 0, 1024);
}

// The model receives nothing until all fields have passed, so a refused number leaves it as it
// was. The sizes are already in pixels here.
void CRawImportWindow::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    Raw()->setWidth(m_fWidth);
    Raw()->setHeight(m_fHeight);
    Raw()->setHeaderSize(m_nHeader);
    Raw()->setChannels(static_cast<CComboBox *>(GetDlgItem(1335))->GetCurSel() + 1);
    EndDialog(IDOK);
}

// ---- Save As JPEG

CSaveJpegWindow::CSaveJpegWindow(CSaveJpegDialog *model, CWnd *pParent)
    : CFormatOptionWindow(IDD_SAVE_JPEG, model, pParent)
{
}

BOOL CSaveJpegWindow::OnInitDialog()
{
    CFormatOptionWindow::OnInitDialog();
    auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(2319));
    // Without frames there is nothing to step through, so the arrows and the frame field are both
    // disabled.
    const bool framed = Jpeg()->viewFrameCount() > 0;
    if (framed) {
        spin->SetBuddy(GetDlgItem(2318));
        spin->SetRange32(1, Jpeg()->viewFrameCount());
        spin->SetPos(Jpeg()->viewFrame());
    } else {
        spin->SetPos(0);
        spin->EnableWindow(FALSE);
        GetDlgItem(2318)->EnableWindow(FALSE);
    }
    // Writing the field sends a change notice, which Changed would otherwise take as a typed
    // frame.
    ++m_nFilling;
    if (framed)
        SetDlgItemInt(2318, UINT(Jpeg()->viewFrame()), TRUE);
    --m_nFilling;
    ShowPanes();
    return TRUE;
}

// Draws the panes again as well, because a new level or frame can change the preview pictures.
void CSaveJpegWindow::Show()
{
    ShowChoices(jpegLevels, Jpeg()->viewLevel());
    ShowPanes();
}

// Fits a new bitmap to the present size of each pane. Without a preview the panes are left as they
// are.
void CSaveJpegWindow::ShowPanes()
{
    const CJpegSavePreview *preview = Jpeg()->viewPreview();
    if (preview == nullptr)
        return;
    const struct {
        UINT id;
        const std::vector<uint8_t> *pixels;
        // Points at the member that owns the pane's bitmap. The control gets only a plain pointer,
        // so the bitmap has to be kept beyond this call.
        std::unique_ptr<CDIBSection> *kept;
    } panes[] = {{1116, &preview->viewOriginal(), &m_original}, {1115, &preview->viewCompressed(), &m_compressed}};
    for (const auto &pane : panes) {
        auto *control = static_cast<CStatic *>(GetDlgItem(int(pane.id)));
        CRect client;
        control->GetClientRect(&client);
        *pane.kept = paneBitmap(*pane.pixels, preview->viewWidth(), preview->viewHeight(), client.Width(),
                                client.Height());
        control->SetBitmap(pane.kept->get());
    }
}

BOOL CSaveJpegWindow::Clicked(UINT id)
{
    const FORMAT_CHOICE *choice = Choice(jpegLevels, id);
    if (choice == nullptr)
        return FALSE;
    Jpeg()->setLevel(choice->value);
    return TRUE;
}

// Unlike the other number fields, this one acts while the user types. Text that is not a whole
// number is not taken, so the model keeps its frame and the field its text.
BOOL CSaveJpegWindow::Changed(UINT id, UINT code)
{
    if (id != 2318 || code != EN_CHANGE)
        return FALSE;
    int32_t typed = 0;
    if (!typedWholeNumber(GetDlgItemText(2318), &typed))
        return FALSE;
    Jpeg()->setFrame(typed);
    // A frame outside the animation comes back as the nearest one.
    if (Jpeg()->viewFrame() != typed) {
        // Guards the rewrite of the field. In an animation of 12 frames, a typed 40 comes back as
        // 12, and the notice from writing 12 must not enter here again.
        ++m_nFilling;
        SetDlgItemInt(2318, UINT(Jpeg()->viewFrame()), TRUE);
        --m_nFilling;
    }
    return TRUE;
}

// ---- CFormatDialogWindowHost

CFormatDialogWindowHost::CFormatDialogWindowHost(CWnd *pParent)
    : m_pParent(pParent), m_previous(FORMAT_DIALOG_HOST::install(this))
{
}

// Puts the earlier host back only if this one is still installed, so a host installed later is not
// displaced. Nested hosts should therefore go in the reverse order of their making.
CFormatDialogWindowHost::~CFormatDialogWindowHost()
{
    if (FORMAT_DIALOG_HOST::current() == this)
        FORMAT_DIALOG_HOST::install(m_previous);
}

// True means the dialog was accepted. The window lives only for this call; what the user chose
// stays in the model.
bool CFormatDialogWindowHost::run(FORMAT_OPTION_DIALOG *dialog)
{
    // The operation list needs only a file name, so it uses the plain save dialog and has no
    // window class here. It is handled before the script test below, and cancelling leaves the
    // model's name unchanged.
    if (auto *opList = dynamic_cast<COpListFileDialog *>(dialog); opList != nullptr) {
        CFileDialog files(FALSE, "opl", opList->viewFileName().c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                          "Operation List (*.opl)|*.opl||", m_pParent);
        if (files.DoModal() != IDOK)
            return false;
        opList->setFileName(files.GetPathName());
        return true;
    }
    // When no window is to be shown, the model counts as accepted with the values it already has.
    if (!panelWindowShows(std::string("format dialog \"") + dialog->viewTemplateName() + "\""))
        return true;
    std::unique_ptr<CDialog> window;
    if (auto *gif = dynamic_cast<CSaveGifDialog *>(dialog); gif != nullptr)
        window = std::make_unique<CSaveGifWindow>(gif, m_pParent);
    else if (auto *tiff = dynamic_cast<CTiffOptionsDialog *>(dialog); tiff != nullptr)
        window = std::make_unique<CTiffOptionsWindow>(tiff, m_pParent);
    else if (auto *targa = dynamic_cast<CTargaOptionsDialog *>(dialog); targa != nullptr)
        window = std::make_unique<CTargaOptionsWindow>(targa, m_pParent);
    else if (auto *raw = dynamic_cast<CSaveRawDialog *>(dialog); raw != nullptr)
        window = std::make_unique<CSaveRawWindow>(raw, m_pParent);
    else if (auto *bmp = dynamic_cast<CBmpOptionDialog *>(dialog); bmp != nullptr)
        window = std::make_unique<CBmpOptionWindow>(bmp, m_pParent);
    else if (auto *bits = dynamic_cast<CBitsPerPixelDialog *>(dialog); bits != nullptr)
        window = std::make_unique<CBitsPerPixelWindow>(bits, m_pParent);
    else if (auto *jpeg = dynamic_cast<CSaveJpegDialog *>(dialog); jpeg != nullptr)
        window = std::make_unique<CSaveJpegWindow>(jpeg, m_pParent);
    else if (auto *photoCD = dynamic_cast<CPhotoCDResolutionDialog *>(dialog); photoCD != nullptr)
        window = std::make_unique<CPhotoCDResolutionWindow>(photoCD, m_pParent);
    else if (auto *rawImport = dynamic_cast<CRawImportDialog *>(dialog); rawImport != nullptr)
        window = std::make_unique<CRawImportWindow>(rawImport, m_pParent);
    // A model of none of the types above goes to the host installed before this one; with no such
    // host it counts as accepted.
    if (window == nullptr)
        return m_previous != nullptr ? m_previous->run(dialog) : true;
    return window->DoModal() == IDOK;
}
