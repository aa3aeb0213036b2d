/*
 * Lets the user edit the general preferences: overlay and reveal percentages, four check boxes and
 * the plug-in and scratch folders. The constructor copies the values from the session and the
 * setup link into members, and DoDataExchange moves the numbers and checks between members and
 * controls. Folder picks change only the members and labels. Nothing reaches the session or the
 * stored values until OnOK, which checks the input, closes the dialog, stores everything and then
 * points the plug-in manager and its menu at the chosen folder.
 */
#include "app/panels/setup/general_prefs_dialog.h"

#include "app/afx/afx_common_dlg.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/setup/setup_link.h"
#include "editor/plug_in_effect_manager_maker.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "resources/string_table.h"

#include <algorithm>

namespace {

constexpr int32_t PLUG_INS_NAME = 5056;
constexpr int32_t TEMPORARY_ITEMS_NAME = 5057;

} // namespace

BEGIN_MESSAGE_MAP(CGeneralPrefsDialog, CDialog)
    ON_BN_CLICKED(IDC_PREFS_PLUGIN_FOLDER, OnPlugInFolder)
    ON_BN_CLICKED(IDC_PREFS_SCRATCH_FOLDER, OnScratchFolder)
    ON_EN_CHANGE(IDC_PREFS_OVERLAY, OnChangeOverlay)
    ON_EN_CHANGE(IDC_PREFS_REVEAL, OnChangeReveal)
END_MESSAGE_MAP()

CGeneralPrefsDialog::CGeneralPrefsDialog(CWnd *pParent) : CDialog(IDD_GENERAL_PREFS, pParent)
{
    if (SESSION *session = SESSION::current(); session != nullptr) {
        // Clamped so that the members start inside the 0 to 100 that the edits, the spins and the
        // exchange accept: a stored 130 is shown as 100.
        m_nOverlay = UINT(std::clamp(session->viewMaskLayer(), 0, 100));
        m_nReveal = UINT(std::clamp(session->viewRevealLayer(), 0, 100));
        m_bAntialias = session->viewAntialias() ? 1 : 0;
        m_bPressure = session->usePressure() ? 1 : 0;
        m_bBrushPreview = session->viewBrushPrev() ? 1 : 0;
        m_plugInFolder = session->viewFolder(SESSION::PLUG_IN_DIR);
        m_scratchFolder = session->viewFolder(SESSION::SCRATCH_DIR);
    }
    m_bSound = currentSetupLink()->AppValue("Sound", 0) != 0 ? 1 : 0;
    m_plugInName = DisplayName(m_plugInFolder, PLUG_INS_NAME);
    m_scratchName = DisplayName(m_scratchFolder, TEMPORARY_ITEMS_NAME);
}

CGeneralPrefsDialog::~CGeneralPrefsDialog() = default;

// Gives the short name shown beside a folder button: "/art/filters/" gives "filters". An empty
// path, or one made only of slashes, has no last part and takes the string with emptyNameId
// instead.
std::string CGeneralPrefsDialog::DisplayName(const std::string &folder, int32_t emptyNameId)
{
    std::string path = folder;
    // A folder path names its last folder; any other its last part.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::string(loadString(emptyNameId)) : name;
}

// Brings a folder to the form with one closing slash: "/art" and "/art//" both become "/art/". A
// lone "/" stays, and an empty string stays empty rather than turning into the root.
std::string CGeneralPrefsDialog::AsFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/')
        folder.pop_back();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Runs in both directions: CDialog::OnInitDialog fills the controls through it, and
// UpdateData(TRUE) in OnOK reads them back. Each range check must directly follow the DDX_Text of
// its own field, because a failed check puts the focus on the control exchanged last.
void CGeneralPrefsDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_PREFS_OVERLAY), m_nOverlay);
    DDV_MinMaxInt(pDX, int(m_nOverlay), 0, 100);
    DDX_Text(pDX, int(IDC_PREFS_REVEAL), m_nReveal);
    DDV_MinMaxInt(pDX, int(m_nReveal), 0, 100);
    DDX_Check(pDX, int(IDC_PREFS_ANTIALIAS), m_bAntialias);
    DDX_Check(pDX, int(IDC_PREFS_SOUND), m_bSound);
    DDX_Check(pDX, int(IDC_PREFS_PRESSURE), m_bPressure);
    DDX_Check(pDX, int(IDC_PREFS_BRUSH_PREVIEW), m_bBrushPreview);
}

BOOL CGeneralPrefsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The base call above has already filled the controls, so the edits are attached with their
    // text in place. If either cannot be attached, the rest of the setup is skipped.
    if (!m_overlayEdit.SubclassItem(IDC_PREFS_OVERLAY, this, 0, 100, FALSE, FALSE) ||
        !m_revealEdit.SubclassItem(IDC_PREFS_REVEAL, this, 0, 100, FALSE, FALSE))
        return FALSE;
    if (m_plugInButton.SubclassItem(IDC_PREFS_PLUGIN_FOLDER, this))
        m_plugInButton.SetBitmaps(IDB_PREFS_FOLDER, IDB_PREFS_FOLDER, 0);
    if (m_scratchButton.SubclassItem(IDC_PREFS_SCRATCH_FOLDER, this))
        m_scratchButton.SetBitmaps(IDB_PREFS_FOLDER, IDB_PREFS_FOLDER, 0);
    // The two arrays run in parallel: each spin takes the value at its own index.
    const UINT spins[2] = {IDC_PREFS_OVERLAY_SPIN, IDC_PREFS_REVEAL_SPIN};
    const UINT values[2] = {m_nOverlay, m_nReveal};
    for (int i = 0; i < 2; ++i)
        if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(spins[i]))); spin != nullptr) {
            spin->SetRange32(0, 100);
            spin->SetPos(int(values[i]));
        }
    SetDlgItemText(int(IDC_PREFS_PLUGIN_NAME), m_plugInName.c_str());
    SetDlgItemText(int(IDC_PREFS_SCRATCH_NAME), m_scratchName.c_str());
    m_pPressure = GetDlgItem(int(IDC_PREFS_PRESSURE));
    m_pNote = GetDlgItem(int(IDC_PREFS_NOTE));
    if (m_pNote != nullptr)
        m_pNote->ShowWindow(SW_HIDE);
    return TRUE;
}

void CGeneralPrefsDialog::OnChangeOverlay()
{
    int32_t value = 0;
    // Filling the edit in CDialog::OnInitDialog can already send this notification, before
    // SubclassItem has attached m_overlayEdit; hence the window test. The value read is dropped,
    // as m_nOverlay changes only in the exchange.
    if (m_overlayEdit.IsWindow())
        m_overlayEdit.GetCheckedValue(0, 100, &value, FALSE, nullptr);
}

void CGeneralPrefsDialog::OnChangeReveal()
{
    // As for the overlay, the call serves only to check what was typed; m_nReveal is not set here.
    int32_t value = 0;
    if (m_revealEdit.IsWindow())
        m_revealEdit.GetCheckedValue(0, 100, &value, FALSE, nullptr);
}

// Lets the user pick a folder and updates the path, its short name and the label together. Cancel
// or an empty pick leaves all three as they were. The path is kept as the browser gave it; OnOK
// adds the closing slash.
void CGeneralPrefsDialog::BrowseFolder(std::string *folder, std::string *name, UINT nameId, int32_t emptyNameId)
{
    CFolderDialog browser("Select", folder->c_str(), this);
    if (browser.DoModal() != IDOK)
        return;
    const std::string picked = browser.GetFolderPath();
    if (picked.empty())
        return;
    *folder = picked;
    *name = DisplayName(*folder, emptyNameId);
    SetDlgItemText(int(nameId), name->c_str());
}

void CGeneralPrefsDialog::OnPlugInFolder()
{
    BrowseFolder(&m_plugInFolder, &m_plugInName, IDC_PREFS_PLUGIN_NAME, PLUG_INS_NAME);
}

void CGeneralPrefsDialog::OnScratchFolder()
{
    BrowseFolder(&m_scratchFolder, &m_scratchName, IDC_PREFS_SCRATCH_NAME, TEMPORARY_ITEMS_NAME);
}

void CGeneralPrefsDialog::OnOK()
{
    int32_t value = 0;
    // A nonzero result means the value was refused, and the dialog stays open. The reveal edit is
    // checked only once the overlay has passed, so one field is reported at a time.
    if (m_overlayEdit.CheckValue(0, 100, value, TRUE, nullptr) || m_revealEdit.CheckValue(0, 100, value, TRUE, nullptr))
        return;
    // The class library's OK: the exchange with its range checks, then
    // the end of the dialog.
    if (!UpdateData(TRUE))
        return;
    // EndDialog only marks the dialog as finished, so the rest of this method still runs with the
    // members valid. The result is IDOK even if a step below fails.
    EndDialog(IDOK);
    m_plugInFolder = AsFolder(m_plugInFolder);
    m_scratchFolder = AsFolder(m_scratchFolder);
    SESSION *session = SESSION::current();
    SETUP_LINK *link = currentSetupLink();
    try {
        if (session != nullptr) {
            // Reveal is passed before overlay, the reverse of their order in the dialog; both are
            // floats, so swapping them would go unnoticed by the compiler.
            session->setPreferences(float(m_nReveal), float(m_nOverlay), Boolean(m_bAntialias != 0),
                                    Boolean(m_bPressure != 0), Boolean(m_bBrushPreview != 0), m_plugInFolder.c_str(),
                                    m_scratchFolder.c_str());
            // An error here jumps to the handler at the end, so the sound setting is not stored
            // and the plug-in steps are skipped.
            AfxCheckLibraryError();
        }
        link->SetAppValue("Sound", m_bSound ? 1 : 0);
        link->SaveAppValues();
        // The sound setting belongs to the application and is stored even without a session; the
        // plug-in steps need one.
        if (session == nullptr)
            return;
        PLUG_IN_EFFECT_MANAGER *manager = nullptr;
        session->viewPlugInEffectManager(&manager);
        AfxCheckLibraryError();
        // Runs on every successful OK, whether or not the folder changed. The manager is given the
        // folder before the menu is rebuilt from the same path; without a maker only the menu is
        // rebuilt.
        if (manager != nullptr) {
            if (const PLUG_IN_EFFECT_MANAGER_MAKER *maker = currentPlugInEffectManagerMaker(); maker != nullptr)
                maker->setFolder(manager, m_plugInFolder.c_str());
            AfxCheckLibraryError();
            link->RebuildPlugInMenu(m_plugInFolder.c_str());
            AfxCheckLibraryError();
        }
    } catch (CUserException &) {
        // Reported; what was stored stays stored.
    }
}
