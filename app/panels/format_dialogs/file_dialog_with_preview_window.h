// The open dialog with a preview: the files of a folder beside a pane that
// shows the thumbnail of the selected native picture (".TSY") or
// operation-list file (".OPL"), the picture's size and its overlay flag,
// redrawn as the selection moves.  What the pane shows comes from
// FileDialogWithPreview (formats/dialogs), which opens the files; the
// window lists the folder, passes each selection on and draws the pane.
//
// Under the stand-in's scripted hook the dialog answers as the plain file
// dialog does ("file=<path>" chooses without showing, none cancels),
// unless the script asked for the window with "window=show".
#pragma once

#include "app/afx/afx_common_dlg.h"
#include "formats/dialogs/file_preview.h"

#include <memory>
#include <string>
#include <vector>

enum : UINT {
    IDD_FILE_PREVIEW = 20487,
    IDC_FILE_PREVIEW_LABEL = 123,
    IDC_FILE_FOLDER = 1088,
    IDC_FILE_PREVIEW_PANE = 1119,
    IDC_FILE_LIST = 1120,
    IDC_FILE_TYPES = 1136,
    IDC_FILE_NAME = 1152,
    IDC_FILE_OVERLAY = 2285,
};

class CFileDialogWithPreview : public CFileDialog {
    DECLARE_DYNAMIC(CFileDialogWithPreview)
public:
    // Side of the square preview pane, in pixels.
    static constexpr int PANE_SIDE = 132;

    CFileDialogWithPreview(BOOL bOpenFileDialog, const char *lpszDefExt = nullptr, const char *lpszFileName = nullptr,
                           DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char *lpszFilter = nullptr,
                           CWnd *pParentWnd = nullptr);
    ~CFileDialogWithPreview() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    std::string GetPathName() const { return m_chosen; }
    // The folder listed, with its trailing separator.
    const std::string &Folder() const { return m_folder; }
    // Lists another folder; the pane forgets its file.
    void OnFolderChange(const std::string &folder);
    // Shows the preview of the path (nothing happens for the one shown
    // last).
    void UpdatePreview(const std::string &path);
    // The pane's bitmap (PANE_SIDE square) and what the pane knows.
    const CDIBSection *PaneBitmap() const { return m_pane.get(); }
    const FileDialogWithPreview &Preview() const { return m_preview; }

protected:
    void FillList();
    void DrawPane();
    void OnSelectionChanged();
    void OnListDoubleClick();
    void OnTypeChanged();
    // The patterns of the chosen kind ("*.tsy", ...), lower case.
    std::vector<std::string> Patterns() const;

    FileDialogWithPreview m_preview;
    std::string m_filterText;
    std::string m_initialName;
    std::string m_folder;
    std::string m_chosen;
    std::unique_ptr<CDIBSection> m_pane;
    BOOL m_bOpen;

    DECLARE_MESSAGE_MAP()
};
