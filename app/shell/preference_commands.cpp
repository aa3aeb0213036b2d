/*
 * Runs the application-level dialogs and the batch conversion, and lets the preference dialogs
 * read and change the application object's own settings. The constructor installs a setup link
 * that maps setting names to members of the application object, and the destructor takes it out
 * again, so the dialogs depend on a live CPreferenceCommands. A batch goes from the dialog's table
 * to a row list, then through RunBatch into CBatchAppend, which gets one helper for the open
 * windows and one that gathers failures. Those failures are shown only after the run has ended.
 */
#include "app/shell/preference_commands.h"

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dlg.h"
#include "app/docview/child_frame.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/libraries/batch_append_dialog.h"
#include "app/panels/dialogs/compute_dialog.h"
#include "app/panels/setup/color_setup_dialogs.h"
#include "app/panels/setup/general_prefs_dialog.h"
#include "app/panels/setup/measurements_dialog.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "formats/batch_append.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t BATCH_CLOSE_QUESTION = 3015;

// The "Apps" values the application object keeps in members: they are
// read and set there, so its own save at the end writes what the dialogs
// chose.  Any other name goes straight to the settings.
class SHELL_SETUP_LINK : public SETUP_LINK {
public:
    explicit SHELL_SETUP_LINK(CTessalyApp *app) : m_app(app) {}

    // The three tables are tried by member width, and no name stands in more than one, so their
    // order does not affect the answer. The fallback is used only for a name without a member; a
    // member's value is returned even when it is zero.
    int32_t AppValue(const char *name, int32_t fallback) override
    {
        if (int32_t *member = Member(name); member != nullptr)
            return *member;
        if (int16_t *member = ShortMember(name); member != nullptr)
            return *member;
        if (uint8_t *member = ByteMember(name); member != nullptr)
            return *member;
        return m_app->GetProfileInt("Apps", name, fallback);
    }
    // Values are narrowed to the member's width without a check, so callers must pass what fits:
    // 300 stored under "Sound" would be kept as 44. A new name has to go into the table that
    // matches its member's type.
    void SetAppValue(const char *name, int32_t value) override
    {
        if (int32_t *member = Member(name); member != nullptr)
            *member = value;
        else if (int16_t *member = ShortMember(name); member != nullptr)
            *member = int16_t(value);
        else if (uint8_t *member = ByteMember(name); member != nullptr)
            *member = uint8_t(value);
        else
            m_app->WriteProfileInt("Apps", name, value);
    }
    void SaveAppValues() override { m_app->SavePreferences(); }
    void NotifyAllDocuments(int32_t code) override { m_app->UpdateAllDocuments(code); }
    // The Effects > Plug-ins menu has no entries of its own yet.
    void RebuildPlugInMenu(const char *) override {}
    void ApplyRulerTexture(int32_t) override {}
    // Both pointers start as null, so without a session or a current BRED the answer is null and
    // the caller must test it.
    GRID_LAYER *CurrentGridLayer() override
    {
        SESSION *session = SESSION::current();
        BRED *bred = nullptr;
        if (session != nullptr)
            session->viewCurrentBred(&bred);
        GRID_LAYER *grid = nullptr;
        if (bred != nullptr)
            bred->viewGridLayer(&grid);
        return grid;
    }

private:
    // Returns the address inside the application object, so one lookup serves both reading and
    // writing. Names must match exactly, including case: "CMYKintent" has a small i where
    // "RGBIntent" has a capital.
    int32_t *Member(const char *name)
    {
        const struct {
            const char *name;
            int32_t CTessalyApp::*member;
        } table[] = {
            {"ProgressLocX", &CTessalyApp::m_progressLocX}, {"ProgressLocY", &CTessalyApp::m_progressLocY},
            {"EffectDlgLocX", &CTessalyApp::m_effectDlgLocX}, {"EffectDlgLocY", &CTessalyApp::m_effectDlgLocY},
            {"RGBIntent", &CTessalyApp::m_rgbIntent},       {"CMYKintent", &CTessalyApp::m_cmykIntent},
            {"Palettes", &CTessalyApp::m_palettes},
        };
        for (const auto &row : table)
            if (std::strcmp(row.name, name) == 0)
                return &(m_app->*row.member);
        return nullptr;
    }
    int16_t *ShortMember(const char *name)
    {
        const struct {
            const char *name;
            int16_t CTessalyApp::*member;
        } table[] = {
            {"Version", &CTessalyApp::m_version}, {"Unit", &CTessalyApp::m_unit}, {"RulerID", &CTessalyApp::m_rulerId},
            {"RGBProf", &CTessalyApp::m_rgbProf}, {"CMYKProf", &CTessalyApp::m_cmykProf},
        };
        for (const auto &row : table)
            if (std::strcmp(row.name, name) == 0)
                return &(m_app->*row.member);
        return nullptr;
    }
    uint8_t *ByteMember(const char *name)
    {
        if (std::strcmp(name, "Ruler") == 0)
            return &m_app->m_ruler;
        if (std::strcmp(name, "Sound") == 0)
            return &m_app->m_sound;
        return nullptr;
    }

    CTessalyApp *m_app;
};

// The open picture windows a batch closes first: every child of the main
// frame, the active one each time.
class SHELL_BATCH_DOCUMENTS : public BATCH_DOCUMENTS {
public:
    explicit SHELL_BATCH_DOCUMENTS(CTessalyApp *app) : m_app(app) {}
    // Without a main frame the count is 0, the same as having nothing open.
    int32_t countOpen() override
    {
        CMainFrame *frame = m_app->MainFrame();
        return frame != nullptr ? int32_t(frame->MDIChildren().size()) : 0;
    }
    // Without a session the question cannot be put, and that counts as a refusal.
    Boolean askToCloseAll() override
    {
        SESSION *session = SESSION::current();
        return session != nullptr && session->askMessage(BATCH_CLOSE_QUESTION) ? TRUE : FALSE;
    }
    void closeActive() override
    {
        CMainFrame *frame = m_app->MainFrame();
        CMDIChildWnd *child = frame != nullptr ? frame->MDIGetActive() : nullptr;
        // A picture window otherwise only hides on a close.
        if (auto *picture = dynamic_cast<CChildFrame *>(child); picture != nullptr)
            picture->CloseFrame();
        else if (child != nullptr)
            child->SendMessage(WM_CLOSE, 0, 0);
    }

private:
    CTessalyApp *m_app;
};

// Keeps each failure as one "image: reason" line instead of showing it, so the run is not stopped
// by a message; RunBatch hands the list on afterwards.
class COLLECTED_BATCH_REPORT : public BATCH_REPORT {
public:
    void starting(int32_t, int32_t, const std::string &, const std::string &) override {}
    void failed(const std::string &image, const std::string &reason) override { failures.push_back(image + ": " + reason); }
    std::vector<std::string> failures;
};

} // namespace

// Each range covers exactly two neighbouring ids, 32915 to 32916 and 32920 to 32921. An id placed
// inside a range later also needs a case in OnPreferenceDialog, or its command does nothing.
BEGIN_MESSAGE_MAP(CPreferenceCommands, CCmdTarget)
    ON_COMMAND(ID_COMPUTE, OnCompute)
    ON_COMMAND(ID_BATCH, OnBatch)
    ON_COMMAND_RANGE(ID_GENERAL, ID_MEASUREMENTS, OnPreferenceDialog)
    ON_COMMAND_RANGE(ID_MONITOR_SETUP, ID_PRINTER_SETUP, OnPreferenceDialog)
    ON_COMMAND(ID_PAGE_SETUP, OnPageSetup)
END_MESSAGE_MAP()

CPreferenceCommands::CPreferenceCommands(CTessalyApp *app)
    : m_app(app), m_setupLink(std::make_unique<SHELL_SETUP_LINK>(app))
{
    // Only the raw pointer is handed over; m_setupLink keeps ownership.
    installSetupLink(m_setupLink.get());
}

CPreferenceCommands::~CPreferenceCommands()
{
    // The link is withdrawn only while it is still the installed one, so a link put in later by
    // other code stays. This happens in the destructor's body, before m_setupLink destroys the
    // object.
    if (currentSetupLink() == m_setupLink.get())
        installSetupLink(nullptr);
}

void CPreferenceCommands::OnCompute()
{
    CComputeDialog dialog(m_app->m_pMainWnd);
    dialog.DoModal();
}

BOOL CPreferenceCommands::RunBatch(const std::vector<BATCH_ROW> &rows, const std::string &destination, int16_t format,
                                   int32_t colorMode, std::vector<std::string> *failures)
{
    CBatchAppend batch;
    batch.setDestination(destination.c_str());
    batch.setOutputFormat(format);
    batch.setColorMode(colorMode);
    // A row's operation list comes before its image: it is the one nearest
    // at or before the image.
    for (const BATCH_ROW &row : rows) {
        // A row's part counts only when its flag is set and its text is not empty. One row can add
        // an operation list, an image, both or neither.
        if (row.opPresent != 0 && !row.opList.empty())
            batch.addOpList(row.opList.c_str());
        if (row.imagePresent != 0 && !row.image.empty())
            batch.addImage(row.image.c_str());
    }
    SHELL_BATCH_DOCUMENTS documents(m_app);
    COLLECTED_BATCH_REPORT report;
    const Boolean ran = batch.Run(&documents, &report);
    // The caller's list is replaced, not added to, and it is filled even when the run reports
    // FALSE. Null means the caller does not want it.
    if (failures != nullptr)
        *failures = report.failures;
    return ran ? TRUE : FALSE;
}

void CPreferenceCommands::OnBatch()
{
    BATCH_TABLE table;
    CBatchAppendDialog dialog(&table, m_app->m_pMainWnd);
    if (dialog.DoModal() != IDOK)
        return;
    std::string destination;
    int16_t format = 1;
    int32_t colorMode = 0, count = 0;
    dialog.GetResults(&destination, &format, &colorMode, &count);
    // The clamp keeps the copied range inside the table: a count of -1 gives no rows, and one
    // above BATCH_TABLE_ROWS gives the whole table.
    std::vector<BATCH_ROW> rows(table.begin(), table.begin() + std::clamp(count, 0, BATCH_TABLE_ROWS));
    std::vector<std::string> failures;
    RunBatch(rows, destination, format, colorMode, &failures);
    for (const std::string &failure : failures)
        AfxMessageBox(failure.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CPreferenceCommands::OnPreferenceDialog(UINT nID)
{
    CWnd *main = m_app->m_pMainWnd;
    switch (nID) {
    case ID_GENERAL: {
        CGeneralPrefsDialog dialog(main);
        dialog.DoModal();
        break;
    }
    case ID_MEASUREMENTS: {
        CTessalyView *view = m_app->ActiveTessalyView();
        // The document is null when no view is active or when the view's document is of another
        // class, and the dialog is opened all the same.
        CMeasurementsDialog dialog(view != nullptr ? dynamic_cast<CTessalyDoc *>(view->GetDocument()) : nullptr, main);
        dialog.DoModal();
        // The grid shown while the dialog was open goes back as it was.
        dialog.RestoreGrid();
        break;
    }
    case ID_MONITOR_SETUP: {
        CMonitorSetupDialog dialog(main);
        dialog.DoModal();
        break;
    }
    case ID_PRINTER_SETUP: {
        CPrinterSetupDialog dialog(main);
        dialog.DoModal();
        break;
    }
    default:
        break;
    }
}

void CPreferenceCommands::OnPageSetup()
{
    // TRUE asks for the print set-up form of the dialog instead of the Print form.
    CPrintDialog dialog(TRUE);
    dialog.DoModal();
}
