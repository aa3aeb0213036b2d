// CGeneralPrefsDialog (template 6137): the overlay and reveal-layer
// transparencies, anti-aliased contours, the sound, tablet-pressure and
// brush-preview flags, and the plug-ins and scratch folders.  It reads
// them from the session and the application object when it is made and
// hands them back on OK: the session's preferences (saved at once), the
// sound flag ("Apps", "Sound"), the folders with one trailing '/', and the
// Effects > Plug-ins menu rebuilt from the new plug-ins folder.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/ty_edit.h"

#include <cstdint>
#include <string>

enum : UINT {
    IDD_GENERAL_PREFS = 6137,
    IDC_PREFS_OVERLAY = 1075,
    IDC_PREFS_REVEAL = 1076,
    IDC_PREFS_ANTIALIAS = 1077,
    IDC_PREFS_OVERLAY_SPIN = 1078,
    IDC_PREFS_REVEAL_SPIN = 1079,
    IDC_PREFS_SOUND = 1080,
    IDC_PREFS_PLUGIN_FOLDER = 1081,
    IDC_PREFS_SCRATCH_FOLDER = 1082,
    IDC_PREFS_PRESSURE = 1083,
    IDC_PREFS_BRUSH_PREVIEW = 1084,
    IDC_PREFS_NOTE = 1085,
    IDC_PREFS_PLUGIN_NAME = 1240,
    IDC_PREFS_SCRATCH_NAME = 1241,
    IDB_PREFS_FOLDER = 6138,
};

class CGeneralPrefsDialog : public CDialog {
public:
    explicit CGeneralPrefsDialog(CWnd *pParent = nullptr);
    ~CGeneralPrefsDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    // The short name a folder shows: its last folder's name, or the
    // string (5056 "Plug-ins", 5057 "Temporary Items") when that is empty.
    static std::string DisplayName(const std::string &folder, int32_t emptyNameId);
    // The folder with exactly one trailing '/'.
    static std::string AsFolder(std::string folder);

    UINT m_nOverlay = 60;
    UINT m_nReveal = 80;
    int m_bAntialias = 1;
    int m_bSound = 0;
    int m_bPressure = 0;
    int m_bBrushPreview = 0;
    std::string m_plugInFolder;
    std::string m_scratchFolder;
    std::string m_plugInName;
    std::string m_scratchName;

protected:
    void OnPlugInFolder();
    void OnScratchFolder();
    // The folder browser opened at the folder; a picked folder replaces it.
    void BrowseFolder(std::string *folder, std::string *name, UINT nameId, int32_t emptyNameId);
    void OnChangeOverlay();
    void OnChangeReveal();

    CIntEdit m_overlayEdit;
    CIntEdit m_revealEdit;
    CBitmapToggleButton m_plugInButton;
    CBitmapToggleButton m_scratchButton;
    CWnd *m_pPressure = nullptr;
    CWnd *m_pNote = nullptr;

    DECLARE_MESSAGE_MAP()
};
