/*
 * Runs a file dialog of its own from a template: a folder list, a name field, a type list and a
 * preview pane. A selection in the list fills the name field and goes to the preview model, whose
 * bitmap is then drawn into the pane. OK reads the name field alone and either enters a folder or
 * keeps the path in m_chosen, which DoModal requires before it reports success. The type list must
 * be filled before a folder is listed, because the patterns come from its selection.
 */
#include "app/panels/format_dialogs/file_dialog_with_preview_window.h"

#include "app/afx/afx_image.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_script.h"
#include "app/panels/panel_windows_script.h"
#include "editor/session.h"
#include "foundation/error_slots.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

namespace {

constexpr uint32_t FILE_PANE_BACKGROUND = 0xFFC0C0C0u;
// An error with this code is taken in UpdatePreview without a message box.
constexpr int32_t QUIET_ERROR_CODE = 10000;

// Used on both file names and patterns, so that matching ignores case. The cast to unsigned char
// is needed because tolower is undefined for negative values.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "Name|*.a;*.b|Name|*.c||" as (name, patterns) pairs.
std::vector<std::pair<std::string, std::string>> filterPairs(const std::string &filter)
{
    // Traced for the example above: the parts are "Name", "*.a;*.b", "Name", "*.c" and an empty
    // one from the closing bars. The last has no partner, so two pairs come out.
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty())
            pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

// Gives exactly one added '/' when none is there, so that a file name can be appended to m_folder
// directly. An empty folder becomes "/".
std::string withSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

IMPLEMENT_DYNAMIC(CFileDialogWithPreview, CFileDialog)

BEGIN_MESSAGE_MAP(CFileDialogWithPreview, CFileDialog)
    ON_LBN_SELCHANGE(IDC_FILE_LIST, OnSelectionChanged)
    ON_LBN_DBLCLK(IDC_FILE_LIST, OnListDoubleClick)
    ON_CBN_SELCHANGE(IDC_FILE_TYPES, OnTypeChanged)
END_MESSAGE_MAP()

CFileDialogWithPreview::CFileDialogWithPreview(BOOL bOpenFileDialog, const char *lpszDefExt, const char *lpszFileName,
                                               DWORD dwFlags, const char *lpszFilter, CWnd *pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd),
      m_filterText(lpszFilter != nullptr ? lpszFilter : ""), m_initialName(lpszFileName != nullptr ? lpszFileName : ""),
      m_bOpen(bOpenFileDialog)
{
}

CFileDialogWithPreview::~CFileDialogWithPreview() = default;

INT_PTR CFileDialogWithPreview::DoModal()
{
    // Cleared first, so that a cancelled second run does not return the path of an earlier one.
    m_chosen.clear();
    if (AfxScriptActive()) {
        // A file answered chooses without showing; otherwise the window
        // shows only when the script asked for it.
        std::string answer;
        const bool answered = AfxScriptTakeAnswer("file", &answer);
        if (answered || !panelWindowShows("")) {
            const bool chosen = answered && !answer.empty() && answer != "cancel";
            // Only the text before the first '|' is the path: "a.tsy|x" chooses "a.tsy". Without a
            // bar, find gives npos and the whole answer is taken. The log line below keeps the
            // full answer.
            if (chosen)
                m_chosen = answer.substr(0, answer.find('|'));
            // Logged as the plain file dialog logs, so that scripts read both alike.
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%X", unsigned(m_ofn.Flags));
            AfxScriptLog(std::string("file ") + (m_bOpen ? "open" : "save") + " flags " + flags + " filter \"" +
                         m_filterText + "\" name \"" + m_initialName + "\" ext \"" + m_ofn.lpstrDefExt + "\" -> " +
                         (chosen ? answer : "cancel"));
            return chosen ? IDOK : IDCANCEL;
        }
    }
    const DLG_TEMPLATE *pane = findDialogTemplate(IDD_FILE_PREVIEW);
    if (pane == nullptr)
        return CFileDialog::DoModal();
    InitModalIndirect(pane, m_pParentForDialog);
    // CDialog's modal loop is called directly, past CFileDialog's, so that the template just set
    // is what runs. The result also depends on m_chosen, which OnOK sets before it ends the
    // dialog.
    const INT_PTR result = CDialog::DoModal();
    return result == IDOK && !m_chosen.empty() ? IDOK : IDCANCEL;
}

BOOL CFileDialogWithPreview::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_ofn.lpstrTitle.empty())
        SetWindowText(m_ofn.lpstrTitle.c_str());
    auto *types = static_cast<CComboBox *>(GetDlgItem(IDC_FILE_TYPES));
    for (const auto &pair : filterPairs(m_filterText))
        types->AddString(pair.first.c_str());
    // With no usable filter this single entry keeps the list from being empty; Patterns finds no
    // pair for it and falls back to "*".
    if (types->GetCount() == 0)
        types->AddString("All Files (*.*)");
    // nFilterIndex counts from 1, the list from 0. With three types, 2 selects entry 1, 0 selects
    // entry 0 and 9 selects entry 2.
    types->SetCurSel(std::min<int>(std::max<int>(int(m_ofn.nFilterIndex) - 1, 0), types->GetCount() - 1));
    // The pane is a square of its own size, wherever the template puts it.
    CWnd *pane = GetDlgItem(IDC_FILE_PREVIEW_PANE);
    const CRect place = AfxGetPlacement(pane);
    pane->MoveWindow(CRect{place.left, place.top, place.left + PANE_SIDE, place.top + PANE_SIDE});
    GetDlgItem(IDC_FILE_OVERLAY)->EnableWindow(FALSE);
    std::error_code ignored;
    // The start folder is the one asked for, else the folder part of the initial name, else the
    // current directory.
    std::string start = m_ofn.lpstrInitialDir;
    if (start.empty() && !m_initialName.empty() && m_initialName.find('/') != std::string::npos)
        start = m_initialName.substr(0, m_initialName.rfind('/'));
    if (start.empty())
        start = std::filesystem::current_path(ignored).string();
    // Comes after the type selection above, because listing the folder reads that selection
    // through Patterns.
    OnFolderChange(start);
    // For a name without '/', rfind gives npos and adding 1 wraps to 0, so the whole name is
    // shown.
    if (!m_initialName.empty())
        SetDlgItemText(IDC_FILE_NAME, m_initialName.substr(m_initialName.rfind('/') + 1).c_str());
    DrawPane();
    return TRUE;
}

// Uses the type list's selection as an index into the filter pairs, so the list must keep the
// order in which OnInitDialog added them.
std::vector<std::string> CFileDialogWithPreview::Patterns() const
{
    const auto pairs = filterPairs(m_filterText);
    const int at = static_cast<CComboBox *>(GetDlgItem(IDC_FILE_TYPES))->GetCurSel();
    std::vector<std::string> patterns;
    if (at < 0 || std::size_t(at) >= pairs.size())
        return {"*"};
    std::string part;
    // The added ';' closes the last pattern: "*.TSY; *.OPL" gives "*.tsy" and "*.opl". Spaces are
    // dropped and empty patterns skipped.
    for (char c : pairs[std::size_t(at)].second + ";") {
        if (c == ';') {
            if (!part.empty())
                patterns.push_back(lowerCase(part));
            part.clear();
        } else if (c != ' ') {
            part += c;
        }
    }
    return patterns;
}

// Lists folders first, then matching files, each group sorted. A folder that can't be read leaves
// the list empty or cut short, without a message.
void CFileDialogWithPreview::FillList()
{
    auto *list = static_cast<CListBox *>(GetDlgItem(IDC_FILE_LIST));
    list->ResetContent();
    std::vector<std::string> folders, files;
    const std::vector<std::string> patterns = Patterns();
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code kind;
        if (it->is_directory(kind)) {
            // The trailing '/' is what the selection and double-click handlers go by to tell a
            // folder from a file.
            folders.push_back(name + "/");
            continue;
        }
        const std::string lower = lowerCase(name);
        if (std::any_of(patterns.begin(), patterns.end(), [&](const std::string &pattern) {
                // "*.*" is taken as every file, since fnmatch alone would reject a name without a
                // dot, such as "readme".
                return pattern == "*.*" || fnmatch(pattern.c_str(), lower.c_str(), 0) == 0;
            }))
            files.push_back(name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const std::string &name : folders)
        list->AddString(name.c_str());
    for (const std::string &name : files)
        list->AddString(name.c_str());
}

// Can be called before the window exists: the folder is kept and the model told, and only the
// controls are skipped.
void CFileDialogWithPreview::OnFolderChange(const std::string &folder)
{
    m_folder = withSeparator(folder);
    m_preview.OnFolderChange();
    if (IsWindow()) {
        GetDlgItem(IDC_FILE_OVERLAY)->EnableWindow(FALSE);
        SetDlgItemText(IDC_FILE_FOLDER, m_folder.c_str());
        FillList();
    }
}

void CFileDialogWithPreview::UpdatePreview(const std::string &path)
{
    m_preview.UpdatePreview(path.c_str());
    if (errorPending()) {
        // Told once, then the pane shows nothing for the file.
        SESSION *session = SESSION::current();
        const bool quiet = session != nullptr && session->isProcessQuiet();
        // The code is read before the text is taken, and the text is taken even when no box will
        // be shown.
        const bool shown = !quiet && errorCode[errorLevel] != QUIET_ERROR_CODE;
        const std::string text = takeErrorBoxText();
        if (shown)
            AfxMessageBox(text.c_str(), MB_OK);
    }
    if (!IsWindow())
        return;
    const std::string &label = m_preview.viewLabel();
    SetDlgItemText(IDC_FILE_PREVIEW_LABEL, label.empty() ? "Preview:" : label.c_str());
    GetDlgItem(IDC_FILE_OVERLAY)->EnableWindow(m_preview.isOverlayEnabled());
    CheckDlgButton(IDC_FILE_OVERLAY, m_preview.isOverlayChecked() ? BST_CHECKED : BST_UNCHECKED);
    DrawPane();
}

void CFileDialogWithPreview::DrawPane()
{
    m_pane = std::make_unique<CDIBSection>(PANE_SIDE, PANE_SIDE);
    uint32_t *bits = m_pane->Bits();
    std::fill(bits, bits + std::size_t(PANE_SIDE) * PANE_SIDE, FILE_PANE_BACKGROUND);
    const int32_t w = m_preview.viewPreviewWidth(), h = m_preview.viewPreviewHeight();
    const std::vector<uint8_t> &bitmap = m_preview.viewBitmap();
    // A missing or short bitmap leaves the pane plain grey instead of being read past its end.
    if (w > 0 && h > 0 && bitmap.size() >= std::size_t(w) * std::size_t(h) * 4) {
        const PREVIEW_RECT at = FileDialogWithPreview::placeImage(w, h, PREVIEW_RECT{0, 0, PANE_SIDE, PANE_SIDE});
        const int32_t dw = at.right - at.left, dh = at.bottom - at.top;
        // Unscaled when it fits; else each pane pixel takes the image pixel
        // under its centre.
        for (int32_t y = 0; y < dh; ++y) {
            // With h 264 and dh 132, row 0 takes image row 1 and row 131 takes row 263, so the
            // result stays below h. The 64-bit product keeps large images from overflowing.
            const int32_t sy = dh == h ? y : int32_t((int64_t(y) * 2 + 1) * h / (int64_t(dh) * 2));
            for (int32_t x = 0; x < dw; ++x) {
                const int32_t sx = dw == w ? x : int32_t((int64_t(x) * 2 + 1) * w / (int64_t(dw) * 2));
                const uint8_t *p = bitmap.data() + (std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 4;
                // The bitmap holds blue, green, red, opacity.
                bits[std::size_t(at.top + y) * PANE_SIDE + std::size_t(at.left + x)] =
                    0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
        }
    }
    if (IsWindow())
        static_cast<CStatic *>(GetDlgItem(IDC_FILE_PREVIEW_PANE))->SetBitmap(m_pane.get());
}

// Selecting a folder changes nothing: the name field and the preview stay with the last file.
void CFileDialogWithPreview::OnSelectionChanged()
{
    auto *list = static_cast<CListBox *>(GetDlgItem(IDC_FILE_LIST));
    std::string entry;
    if (list->GetCurSel() < 0 || list->GetText(list->GetCurSel(), entry) < 0 || entry.empty() || entry.back() == '/')
        return;
    SetDlgItemText(IDC_FILE_NAME, entry.c_str());
    UpdatePreview(m_folder + entry);
}

void CFileDialogWithPreview::OnListDoubleClick()
{
    auto *list = static_cast<CListBox *>(GetDlgItem(IDC_FILE_LIST));
    std::string entry;
    if (list->GetCurSel() < 0 || list->GetText(list->GetCurSel(), entry) < 0 || entry.empty())
        return;
    if (entry.back() == '/') {
        OnFolderChange(m_folder + entry.substr(0, entry.size() - 1));
        return;
    }
    // OnOK goes by the name field and not by this entry, so it relies on the selection change
    // having filled the field.
    OnOK();
}

void CFileDialogWithPreview::OnTypeChanged() { FillList(); }

// An empty name keeps the dialog open. A name starting with '/' is a full path, any other is taken
// within the listed folder.
void CFileDialogWithPreview::OnOK()
{
    std::string name = GetDlgItemText(IDC_FILE_NAME);
    if (name.empty())
        return;
    const std::string path = name[0] == '/' ? name : m_folder + name;
    std::error_code ignored;
    // Typing a folder's name enters it instead of choosing it, and the cleared field is ready for
    // a file name.
    if (std::filesystem::is_directory(path, ignored)) {
        OnFolderChange(path);
        SetDlgItemText(IDC_FILE_NAME, "");
        return;
    }
    if (m_bOpen && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !std::filesystem::exists(path, ignored)) {
        AfxMessageBox((name + "\nFile not found.").c_str(), MB_OK);
        return;
    }
    m_chosen = path;
    EndDialog(IDOK);
}
