// The export dialog's fields are read on every change once it is
// initialised (a value out of range gives the field's message and is then
// brought into range), and once more when a name is accepted, which fills
// the export parameter block.
#include "app/animation/anim_file_dialog.h"

#include "app/afx/afx_script.h"
#include "app/animation/effect_keyframe_dialog.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

constexpr int32_t ANIM_MAX_RATE = 72;
// DoDataExchange checks From and To against this fixed limit, while the animation's own length
// sets the spins' ranges and decides what counts as the entire animation.
constexpr int32_t ANIM_MAX_FRAME = 9999;
constexpr int32_t ANIM_MAX_PAUSE = 999;
constexpr int32_t ANIM_MAX_PLAYS = 32767;
constexpr int32_t ANIM_DONE_TEXT = 5200;

// The characters go through unsigned char because std::toupper is undefined for the negative
// values a plain char can hold.
std::string upperText(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The names of a filter string "Name|*.x|Name|*.y||", in order.
std::vector<std::string> filterNames(const std::string &filter)
{
    // Even fields are names and odd ones patterns, so "GIF|*.gif|AVI|*.avi||" gives "GIF" and
    // "AVI". The empty field before the closing bar is passed over, and text after the last bar is
    // dropped.
    std::vector<std::string> names;
    std::string part;
    int field = 0;
    for (char c : filter) {
        if (c != '|') {
            part += c;
            continue;
        }
        if (field++ % 2 == 0 && !part.empty())
            names.push_back(part);
        part.clear();
    }
    return names;
}

}  // namespace

IMPLEMENT_DYNAMIC(CAnimFileDialog, CFileDialog)

BEGIN_MESSAGE_MAP(CAnimFileDialog, CFileDialog)
    ON_CBN_SELCHANGE(IDC_ANIM_FILE_TYPES, OnTypeChange)
    ON_EN_CHANGE(IDC_ANIM_FILE_NAME, OnFileNameChange)
    ON_BN_CLICKED(IDC_ANIM_FILE_WEB_PAGE, OnWebPageClicked)
    ON_EN_CHANGE(IDC_ANIM_FILE_FROM, OnRangeChange)
    ON_EN_CHANGE(IDC_ANIM_FILE_TO, OnRangeChange)
    ON_EN_CHANGE(IDC_ANIM_FILE_RATE, OnRateChange)
    ON_EN_CHANGE(IDC_ANIM_FILE_PAUSE, OnOtherFieldChange)
    ON_EN_CHANGE(IDC_ANIM_FILE_PLAYS, OnOtherFieldChange)
    ON_BN_CLICKED(IDC_ANIM_FILE_ENTIRE, OnEntireAnimation)
    ON_BN_CLICKED(IDC_ANIM_FILE_RANGE, OnFromFrame)
    ON_BN_CLICKED(IDC_ANIM_FILE_PREVIEW, OnPreview)
END_MESSAGE_MAP()

CAnimFileDialog::CAnimFileDialog(BOOL bOpenFileDialog, const char *lpszDefExt, const char *lpszFileName,
                                 DWORD dwFlags, const char *lpszFilter, CWnd *pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd),
      m_pGifOptions(std::make_unique<CSaveGifDialog>(FALSE, 256, FALSE, FALSE, nullptr)),
      m_pTiffOptions(std::make_unique<CTiffOptionsDialog>()),
      m_pJpegOptions(std::make_unique<CSaveJpegDialog>()),
      m_pTargaOptions(std::make_unique<CTargaOptionsDialog>()),
      m_pPngOptions(std::make_unique<CBitsPerPixelDialog>()),
      m_pBmpOptions(std::make_unique<CBmpOptionDialog>()),
      m_aviOptions(COMPVARS::Defaults()),
      m_filterText(lpszFilter != nullptr ? lpszFilter : ""),
      m_initialName(lpszFileName != nullptr ? lpszFileName : "")
{
    m_bOptionsAllowed = !m_bFirstOpening;
}

CAnimFileDialog::~CAnimFileDialog() = default;

// Has to run before DoModal, since OnInitDialog takes the spin ranges, the range mode and the
// Options state from these members. The main frame, the frame list and the editor are kept as
// pointers, so they must stay alive while the dialog uses them; the GIF options are copied into
// the dialog's own object.
void CAnimFileDialog::SetExportSettings(int32_t totalFrames, int32_t from, int32_t to, int32_t frameRate,
                                        int32_t loopPause, int32_t playCount, CWnd *mainFrame,
                                        const ANIM_FRAME_LIST *frames, CEffectKeyframeDialog *keyframeEditor,
                                        BOOL firstOpening, const CSaveGifDialog *gifOptions, BOOL overlayPicture)
{
    m_nTotalFrames = totalFrames;
    m_nFromFrame = from;
    m_nToFrame = to;
    m_nFrameRate = frameRate;
    m_nLoopPause = loopPause;
    m_nPlayCount = playCount > ANIM_MAX_PLAYS || playCount < 0 ? ANIM_MAX_PLAYS : playCount;
    m_pMainFrame = mainFrame;
    m_pFrames = frames;
    m_pKeyframeEditor = keyframeEditor;
    m_bFirstOpening = firstOpening;
    m_bOptionsAllowed = !firstOpening;
    m_pTargaOptions->setIsOverlay(overlayPicture);
    if (gifOptions != nullptr)
        m_pGifOptions->copyValues(*gifOptions);
}

// The change handlers write to the members at once, so even after a cancelled dialog these are the
// values last read or brought back from the preview, not the ones SetExportSettings gave.
void CAnimFileDialog::GetExportSettings(int32_t *totalFrames, int32_t *from, int32_t *to, int32_t *frameRate,
                                        int32_t *loopPause, int32_t *playCount, CSaveGifDialog *gifOptions) const
{
    *totalFrames = m_nTotalFrames;
    *from = m_nFromFrame;
    *to = m_nToFrame;
    *frameRate = m_nFrameRate;
    *loopPause = m_nLoopPause;
    *playCount = m_nPlayCount;
    if (gifOptions != nullptr)
        gifOptions->copyValues(*m_pGifOptions);
}

INT_PTR CAnimFileDialog::DoModal()
{
    // Clears what an earlier run left, so that a cancelled dialog does not report the old path.
    // The filter index is seeded here because GetFilterIndex falls back on it while there is no
    // window.
    m_chosenPath.clear();
    m_bInitialized = FALSE;
    m_nChosenFilterIndex = m_ofn.nFilterIndex;
    // A name answered by the script is the name typed.
    std::string answer;
    if (AfxScriptActive() && AfxScriptTakeAnswer("file", &answer) && answer != "cancel")
        m_initialName = answer;
    const DLG_TEMPLATE *panel = findDialogTemplate(IDD_ANIM_FILE);
    if (panel == nullptr)
        return IDCANCEL;
    InitModalIndirect(panel, m_pParentForDialog);
    // Calls CDialog's loop and not CFileDialog's, so the name and type fields are plain controls
    // of this template and OnOK below does the file dialog's work.
    const INT_PTR result = CDialog::DoModal();
    // OnOK sets the path just before it ends the dialog, so an IDOK that comes without a path
    // counts as a cancel.
    return result == IDOK && !m_chosenPath.empty() ? IDOK : IDCANCEL;
}

BOOL CAnimFileDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_ofn.lpstrTitle.empty())
        SetWindowText(m_ofn.lpstrTitle.c_str());
    auto *types = static_cast<CComboBox *>(GetDlgItem(IDC_ANIM_FILE_TYPES));
    for (const std::string &name : filterNames(m_filterText))
        types->AddString(name.c_str());
    // The filter index counts from 1 and the list from 0, so index 2 selects item 1. Index 0 gives
    // the first item and one past the end the last; the inner max keeps the clamp's upper end at 0
    // when the list is empty.
    types->SetCurSel(std::clamp(int(m_ofn.nFilterIndex) - 1, 0, std::max(types->GetCount() - 1, 0)));
    SetDlgItemText(IDC_ANIM_FILE_NAME, m_initialName.c_str());

    struct SPIN {
        UINT spin, buddy;
        int low, high, position;
    } const spins[] = {
        {IDC_ANIM_FILE_RATE_SPIN, IDC_ANIM_FILE_RATE, 1, ANIM_MAX_RATE, m_nFrameRate},
        {IDC_ANIM_FILE_TO_SPIN, IDC_ANIM_FILE_TO, 1, m_nTotalFrames, m_nTotalFrames},
        {IDC_ANIM_FILE_FROM_SPIN, IDC_ANIM_FILE_FROM, 0, m_nTotalFrames, 0},
        {IDC_ANIM_FILE_PAUSE_SPIN, IDC_ANIM_FILE_PAUSE, 0, ANIM_MAX_PAUSE, m_nLoopPause},
        {IDC_ANIM_FILE_PLAYS_SPIN, IDC_ANIM_FILE_PLAYS, 1, ANIM_MAX_PLAYS, m_nPlayCount},
    };
    for (const SPIN &s : spins) {
        auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(s.spin)));
        spin->SetBuddy(GetDlgItem(int(s.buddy)));
        spin->SetRange32(s.low, s.high);
        spin->SetPos(s.position);
    }
    // With 24 frames only 1 to 24 is the entire animation; a From of 0, the member's default,
    // makes it a range.
    const BOOL entire = m_nFromFrame == 1 && m_nToFrame == m_nTotalFrames;
    m_nRangeMode = entire ? ANIM_RANGE_ENTIRE : ANIM_RANGE_FROM_TO;
    CheckRadioButton(IDC_ANIM_FILE_ENTIRE, IDC_ANIM_FILE_RANGE, entire ? IDC_ANIM_FILE_ENTIRE : IDC_ANIM_FILE_RANGE);
    EnableRange(!entire);
    GetDlgItem(IDC_ANIM_FILE_OPTIONS)->EnableWindow(m_bOptionsAllowed);
    if (!m_bFirstOpening)
        SetDlgItemText(IDCANCEL, loadString(ANIM_DONE_TEXT));
    // Comes after the spins are set, so the fields end up showing the members: To shows m_nToFrame
    // although its spin was placed at the total. The change handlers stay off until the next line,
    // because a read halfway through would take fields not yet filled.
    UpdateData(FALSE);
    m_bInitialized = TRUE;
    // Notifications raised while the controls were being filled did nothing, so the enabled states
    // are worked out once here.
    OnTypeChange();
    return TRUE;
}

void CAnimFileDialog::DoDataExchange(CDataExchange *pDX)
{
    // Each DDX_Text puts the value in its member before the DDV check that follows it, which is
    // why OnRateChange can still find a rate that was refused. As MFC does it, a failed check ends
    // the exchange, so the members further down keep their earlier values. Keep each check
    // directly after its own field.
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANIM_FILE_RATE, m_nFrameRate);
    DDV_MinMaxInt(pDX, m_nFrameRate, 1, ANIM_MAX_RATE);
    DDX_Text(pDX, IDC_ANIM_FILE_FROM, m_nFromFrame);
    DDV_MinMaxInt(pDX, m_nFromFrame, 0, ANIM_MAX_FRAME);
    DDX_Text(pDX, IDC_ANIM_FILE_PAUSE, m_nLoopPause);
    DDV_MinMaxInt(pDX, m_nLoopPause, 0, ANIM_MAX_PAUSE);
    DDX_Text(pDX, IDC_ANIM_FILE_TO, m_nToFrame);
    DDV_MinMaxInt(pDX, m_nToFrame, 0, ANIM_MAX_FRAME);
    DDX_Text(pDX, IDC_ANIM_FILE_PLAYS, m_nPlayCount);
    DDV_MinMaxInt(pDX, m_nPlayCount, 1, ANIM_MAX_PLAYS);
    DDX_Check(pDX, IDC_ANIM_FILE_WEB_PAGE, m_bMakeWebPage);
}

// Reads the fields; the handlers' own writes back do not read again.
BOOL CAnimFileDialog::ReadFields()
{
    m_bInHandler = TRUE;
    // FALSE means a field was refused. OnOK stops on it, while the change handlers go on and
    // correct the members they look after.
    const BOOL ok = UpdateData(TRUE);
    m_bInHandler = FALSE;
    return ok;
}

DWORD CAnimFileDialog::GetFilterIndex() const
{
    // Once the window is gone the combo box cannot be asked, so the index saved by OnOK, or seeded
    // by DoModal, answers for it.
    if (!IsWindow())
        return m_nChosenFilterIndex;
    // No selection is reported as -1, which becomes filter index 1.
    const int at = static_cast<CComboBox *>(GetDlgItem(IDC_ANIM_FILE_TYPES))->GetCurSel();
    return DWORD(std::max(at, 0) + 1);
}

std::string CAnimFileDialog::TypedExtension() const
{
    std::string name = IsWindow() ? GetDlgItemText(IDC_ANIM_FILE_NAME) : m_chosenPath;
    // The directory is cut off first, so that a dot in a folder name is not taken for an
    // extension: "a.b/clip" gives an empty string and "a.b/clip.gif" gives "gif". A name ending in
    // a dot also gives an empty string.
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

int32_t CAnimFileDialog::GetChosenKind() const
{
    const int32_t index = int32_t(GetFilterIndex());
    // Without a window this uses m_strExt, which OnOK takes before it adds a default extension. A
    // name typed with none is therefore still judged by its filter index after the dialog has
    // closed, just as it was while open.
    const std::string ext = upperText(IsWindow() ? TypedExtension() : m_strExt);
    struct TYPE {
        int32_t extension;  // string id of the extension
        int32_t kind;
    } const types[] = {
        {5101, ANIM_KIND_TIFF}, {5104, ANIM_KIND_JPEG}, {5111, ANIM_KIND_TARGA},
        {5116, ANIM_KIND_PNG},  {5102, ANIM_KIND_BMP},  {5117, ANIM_KIND_AVI},
    };
    // The typed extension is compared in upper case with the extensions in the string table. One
    // that matches none of them falls through to the filter index: "clip.xyz" under index 6 is a
    // BMP sequence.
    if (!ext.empty()) {
        // A typed GIF is animated only under the animated-GIF filter.
        if (ext == upperText(loadString(5103)))
            return index == ANIM_KIND_GIF ? ANIM_KIND_GIF : ANIM_KIND_GIF_SEQUENCE;
        for (const TYPE &type : types)
            if (ext == upperText(loadString(type.extension)))
                return type.kind;
    }
    // This relies on the kinds being the filter indexes 1 to 8 without a gap. An index outside
    // them becomes the animated GIF, so the result is in 1 to 8 and OnOK can use it as a table
    // index.
    return index >= ANIM_KIND_GIF && index <= ANIM_KIND_TARGA ? index : ANIM_KIND_GIF;
}

// The object returned belongs to the dialog and dies with it, so callers must not delete it. Both
// GIF kinds share one object, so options set for one hold for the other.
FORMAT_OPTION_DIALOG *CAnimFileDialog::GetChosenOptions(int32_t *kind)
{
    *kind = GetChosenKind();
    switch (*kind) {
    case ANIM_KIND_GIF:
    case ANIM_KIND_GIF_SEQUENCE:
        return m_pGifOptions.get();
    case ANIM_KIND_TIFF:
        return m_pTiffOptions.get();
    case ANIM_KIND_PNG:
        return m_pPngOptions.get();
    case ANIM_KIND_BMP:
        return m_pBmpOptions.get();
    case ANIM_KIND_JPEG:
        return m_pJpegOptions.get();
    case ANIM_KIND_TARGA:
        return m_pTargaOptions.get();
    default:
        return nullptr;  // AVI: the compressor block
    }
}

// An AVI is always one file, whatever filter it was typed under.
BOOL CAnimFileDialog::IsSequence() const
{
    const int32_t kind = GetChosenKind();
    return kind == ANIM_KIND_GIF || kind == ANIM_KIND_AVI ? FALSE : TRUE;
}

void CAnimFileDialog::SetItemsEnabled(std::initializer_list<UINT> ids, BOOL bEnable)
{
    for (UINT id : ids)
        GetDlgItem(int(id))->EnableWindow(bEnable);
}

void CAnimFileDialog::OnTypeChange()
{
    // Setting the type, the name or the spins in OnInitDialog can raise these notifications before
    // the dialog is ready.
    if (!m_bInitialized)
        return;
    // Kept in the member because GetChosenKind needs it once the name field no longer exists.
    m_strExt = TypedExtension();
    const int32_t index = int32_t(GetFilterIndex());
    const std::string ext = upperText(m_strExt);
    // Filters 1, 3 and 7 are the two GIF kinds and JPEG. For these, or for a typed GIF or JPEG
    // extension, the Options button follows m_bOptionsAllowed; otherwise it is enabled.
    const bool followsAllowed = index == 1 || index == 3 || index == 7 || ext == upperText(loadString(5103)) ||
                                ext == upperText(loadString(5104));
    GetDlgItem(IDC_ANIM_FILE_OPTIONS)->EnableWindow(followsAllowed ? m_bOptionsAllowed : TRUE);
    const std::initializer_list<UINT> timing = {IDC_ANIM_FILE_PLAYS, IDC_ANIM_FILE_PLAYS_SPIN, IDC_ANIM_FILE_PAUSE,
                                                IDC_ANIM_FILE_PAUSE_SPIN};
    const std::initializer_list<UINT> rate = {IDC_ANIM_FILE_RATE, IDC_ANIM_FILE_RATE_SPIN};
    if (IsSequence()) {
        // Only a sequence of JPEG files can come with a web page, and only
        // the page uses the timing.
        GetDlgItem(IDC_ANIM_FILE_WEB_PAGE)->EnableWindow(index == ANIM_KIND_JPEG ? TRUE : FALSE);
        // The check box has just been enabled or disabled above, and that state is read back here.
        // A check mark left from the JPEG filter therefore does not keep the timing fields enabled
        // under another type, so the two steps must stay in this order.
        const BOOL page = IsDlgButtonChecked(IDC_ANIM_FILE_WEB_PAGE) == BST_CHECKED &&
                          GetDlgItem(IDC_ANIM_FILE_WEB_PAGE)->IsWindowEnabled();
        SetItemsEnabled(timing, page);
        SetItemsEnabled(rate, page);
    } else {
        // An AVI uses the frame rate but neither the play count nor the pause; an animated GIF
        // uses all three.
        SetItemsEnabled(timing, GetChosenKind() == ANIM_KIND_AVI ? FALSE : TRUE);
        SetItemsEnabled(rate, TRUE);
        GetDlgItem(IDC_ANIM_FILE_WEB_PAGE)->EnableWindow(FALSE);
    }
}

// An extension typed into the name can change the kind, so each edit works out the enabled states
// again.
void CAnimFileDialog::OnFileNameChange() { OnTypeChange(); }

void CAnimFileDialog::OnWebPageClicked() { OnTypeChange(); }

// Keeps the arrows from crossing the two ends: with From 5 and To 10 of 20 frames, From runs over
// 1 to 9 and To over 6 to 20. The inner max keeps From's upper limit at 1 when To is 1 or less.
// Typed numbers are not held by these ranges.
void CAnimFileDialog::SetRangeSpins()
{
    static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_ANIM_FILE_FROM_SPIN))->SetRange32(1, std::max(m_nToFrame - 1, 1));
    static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_ANIM_FILE_TO_SPIN))->SetRange32(m_nFromFrame + 1, m_nTotalFrames);
}

// From 0 would be frame -1 to the exporters: the first frame is 1.
void CAnimFileDialog::OnRangeChange()
{
    // The write back below changes the edit fields, which raises this same notification;
    // m_bInHandler keeps it from reading the fields again in the middle of the write.
    if (!m_bInitialized || m_bInHandler)
        return;
    ReadFields();
    // The field check accepts 0, so a From of 0 passes without a message and is raised to 1 here.
    if (m_nFromFrame < 1) {
        m_nFromFrame = 1;
        m_bInHandler = TRUE;
        UpdateData(FALSE);
        m_bInHandler = FALSE;
    }
    SetRangeSpins();
}

// A rate above the most the field takes becomes that most.
void CAnimFileDialog::OnRateChange()
{
    if (!m_bInitialized || m_bInHandler)
        return;
    ReadFields();
    // The refused number is already in the member although the read failed: 100 gives the field's
    // message and then becomes 72.
    if (m_nFrameRate > ANIM_MAX_RATE) {
        m_nFrameRate = ANIM_MAX_RATE;
        m_bInHandler = TRUE;
        UpdateData(FALSE);
        m_bInHandler = FALSE;
    }
}

void CAnimFileDialog::OnOtherFieldChange()
{
    if (!m_bInitialized || m_bInHandler)
        return;
    ReadFields();
}

void CAnimFileDialog::EnableRange(BOOL bEnable)
{
    SetItemsEnabled({IDC_ANIM_FILE_FROM, IDC_ANIM_FILE_FROM_SPIN, IDC_ANIM_FILE_TO, IDC_ANIM_FILE_TO_SPIN}, bEnable);
}

void CAnimFileDialog::OnEntireAnimation()
{
    // From and To keep their values, so going back to the range brings the earlier one back. The
    // mode alone records the choice.
    m_nRangeMode = ANIM_RANGE_ENTIRE;
    EnableRange(FALSE);
}

void CAnimFileDialog::OnFromFrame()
{
    m_nRangeMode = ANIM_RANGE_FROM_TO;
    EnableRange(TRUE);
}

void CAnimFileDialog::OnOK()
{
    // A refused field, an empty name or a "No" to replacing the file returns without EndDialog, so
    // the dialog stays open for another try.
    if (!ReadFields())
        return;
    std::string name = GetDlgItemText(IDC_ANIM_FILE_NAME);
    if (name.empty())
        return;
    // Must come before the default extension is added, because GetChosenKind reads this member
    // once the window has closed.
    m_strExt = TypedExtension();
    // A name typed without an extension takes the chosen type's.
    if (m_strExt.empty()) {
        // Indexed by kind minus 1, so the entries must stay in the order of the kinds: kind 2,
        // AVI, takes the second entry, and both GIF kinds take 5103.
        static const int32_t extensionOfKind[] = {5103, 5117, 5103, 5101, 5116, 5102, 5104, 5111};
        std::string ext = loadString(extensionOfKind[GetChosenKind() - 1]);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        name += "." + ext;
    }
    // A relative name is placed in the initial directory, with a slash added only where the
    // directory does not end in one: "out" and "out/" both give "out/clip.gif". The name is known
    // not to be empty here, so name[0] is valid.
    if (name[0] != '/' && !m_ofn.lpstrInitialDir.empty())
        name = m_ofn.lpstrInitialDir + (m_ofn.lpstrInitialDir.back() == '/' ? "" : "/") + name;
    // The file dialog's own check: replacing a file is asked first.
    std::error_code error;
    // With the error code given, exists() returns false on a failure and does not throw, so a path
    // that cannot be examined raises no question.
    if ((m_ofn.Flags & OFN_OVERWRITEPROMPT) && std::filesystem::exists(name, error) &&
        AfxMessageBox((name + " already exists.\nDo you want to replace it?").c_str(), MB_YESNO | MB_ICONWARNING) !=
            IDYES)
        return;
    // Saved while the combo box still exists, since callers may ask for the filter index after the
    // dialog has closed.
    m_nChosenFilterIndex = GetFilterIndex();
    m_nFromFrame = std::max(m_nFromFrame, 1);
    int32_t kind = 0;
    FORMAT_OPTION_DIALOG *options = GetChosenOptions(&kind);
    // Starts from a fresh block, so nothing from a name accepted earlier stays in it.
    m_params = ANIM_EXPORT_PARAMS();
    m_params.frameRate = std::max(m_nFrameRate, 0);
    m_params.loopPause = m_nLoopPause;
    // The fields count frames from 1 and the exporters from 0, so From 5 and To 10 become 4 and 9.
    // Both are filled from the fields even when the entire animation is chosen, so a reader has to
    // look at rangeMode first.
    m_params.firstFrame = m_nFromFrame - 1;
    m_params.lastFrame = m_nToFrame - 1;
    m_params.rangeMode = m_nRangeMode;
    m_params.playCount = std::max(m_nPlayCount, 0);
    m_params.targaFlag = kind == ANIM_KIND_TARGA && !m_pTargaOptions->viewWithBackground() ? 1 : 0;
    m_params.path = name;
    // This pointer and aviOptions point into the dialog, so the block is usable only as long as
    // the dialog object lives.
    m_params.options = options;
    m_params.aviOptions = kind == ANIM_KIND_AVI ? &m_aviOptions : nullptr;
    m_params.makeWebPage = m_bMakeWebPage;
    // If the same object is run again, Options is allowed unless SetExportSettings announces a
    // first opening.
    m_bOptionsAllowed = TRUE;
    m_chosenPath = name;
    EndDialog(IDOK);
}

void CAnimFileDialog::OnPreview()
{
    ShowWindow(SW_HIDE);
    CAnimPreviewDialog *player = m_pKeyframeEditor != nullptr ? &m_pKeyframeEditor->Player() : nullptr;
    // The player shows the editor's frames, so there is no preview for an AVI, without an editor,
    // or before frames are ready. The dialog was hidden above and has to be shown again on this
    // path too.
    if (GetChosenKind() == ANIM_KIND_AVI || player == nullptr || !player->AreFramesReady() || m_pFrames == nullptr ||
        m_pFrames->empty()) {
        ShowWindow(SW_SHOW);
        return;
    }
    ReadFields();
    const BOOL entire = m_nRangeMode == ANIM_RANGE_ENTIRE;
    player->SetFrames(m_pFrames, m_nFromFrame);
    // In entire mode the player gets 1 to the last frame whatever From and To hold; otherwise it
    // gets the range in the fields.
    player->SetPlaybackSettings(m_nTotalFrames, entire ? 1 : m_nFromFrame, entire ? m_nTotalFrames : m_nToFrame,
                                m_nFrameRate, m_nLoopPause, m_nPlayCount, this);
    player->DoModal();
    ShowWindow(SW_SHOW);
    player->GetPlaybackSettings(&m_nTotalFrames, &m_nFromFrame, &m_nToFrame, &m_nFrameRate, &m_nLoopPause,
                                &m_nPlayCount);
    // The player may have changed the settings, and the new members are written to the fields
    // here. Without the flag, the first field written would raise a change that reads the other
    // fields, still old, over the new members.
    m_bInHandler = TRUE;
    UpdateData(FALSE);
    m_bInHandler = FALSE;
    // The mode is worked out again from the numbers that came back, so a range narrowed in the
    // player moves the radio button to From/To, and one widened to all frames moves it to the
    // entire animation.
    const BOOL nowEntire = m_nFromFrame == 1 && m_nToFrame == m_nTotalFrames;
    m_nRangeMode = nowEntire ? ANIM_RANGE_ENTIRE : ANIM_RANGE_FROM_TO;
    CheckRadioButton(IDC_ANIM_FILE_ENTIRE, IDC_ANIM_FILE_RANGE, nowEntire ? IDC_ANIM_FILE_ENTIRE : IDC_ANIM_FILE_RANGE);
    EnableRange(!nowEntire);
}
