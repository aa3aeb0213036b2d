// The application's idle work, its commands with their enabling rules and
// the text-editing command.
#include "app/afx/afx_pump.h"
#include "app/afx/afx_script.h"
#include "app/afx/afx_common_dlg.h"
#include "app/docview/open_image_filter.h"
#include "app/docview/tessaly_doc.h"
#include "app/shell/about_dlg.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/format_dialogs/file_dialog_with_preview_window.h"
#include "app/res/resource_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/fill_commands.h"
#include "app/shell/find_replace_commands.h"
#include "app/shell/preference_commands.h"
#include "app/shell/size_commands.h"
#include "app/shell/view_output_commands.h"
#include "app/panels/colors/color_panel_commands.h"
#include "app/shell/tessaly_app.h"
#include "app/shell/preference_commands.h"

#include "app/shell/shell_palettes.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/palettes/brushes_palette.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "platform/message_host.h"
#include "platform/settings_file.h"
#include "platform/user_folders.h"
#include "resources/string_table.h"
#include "text/dialogs/text_dialog_base.h"

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// Routes commands through the message map and then the helper objects, so that an enabling rule
// can ask the same route whether a command has a taker. Idle work goes in steps of falling
// priority, and m_frameworkIdleLevel, m_mainFrameIdleLevel and m_pendingIndex carry its position
// from one call to the next. Opening a chosen or recent file raises the opened-by-user flags of
// the application and of CTessalyDoc for the length of the call. Library errors wait in a slot
// until ShowPendingError shows and clears them, so steps that use a library result check it first.
extern char **environ;

namespace {

// These must equal the Otype numbers that CurrentPictureType hands out as int32_t, because
// OnUpdateColorMode compares them directly.
constexpr int32_t PIXEL_TYPE_RGB = 1;
constexpr int32_t PIXEL_TYPE_GREY = 13;

// The class id under which the add-in's dialog module registers itself,
// and where the registration is kept: a settings file standing for the
// classes part of the registry.
constexpr const char *kAddInDialogClassId = "{6E1F3A52-8C0D-4B7E-9A41-3D25C7B0E814}";

std::string classesSettingsPath()
{
    // The folder must end with its own '/', as none is added here. An empty result tells the
    // caller that there is no configuration folder.
    std::string folder = userConfigFolder();
    return folder.empty() ? std::string() : folder + "lensworks/classes.ini";
}

} // namespace

// The commands with only an update entry are enabled here but carried out elsewhere, by the helper
// objects in OnCmdMsg or by another command target. The recent-file ids must stay consecutive,
// since OnOpenRecentFile turns an id into a list index by subtraction.
BEGIN_MESSAGE_MAP(CTessalyApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_ENGINE_EXIT, OnAppExit)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_PAGE_SETUP, OnUpdatePageSetup)
    ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(32909, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(32910, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(32911, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(32912, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_COMPUTE, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_BATCH, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_GENERAL, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_MEASUREMENTS, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_MONITOR_SETUP, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_PRINTER_SETUP, OnUpdateDocumentCommand)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_RGB_MODE, OnUpdateColorMode)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_GRAYSCALE, OnUpdateColorMode)
END_MESSAGE_MAP()

BOOL CTessalyApp::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    // The first taker ends the search, so an entry in the message map hides the same command in a
    // helper, and an earlier helper hides it from a later one. A helper that does not exist at the
    // moment is passed over.
    if (CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_sizeCommands != nullptr && m_sizeCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_findReplaceCommands != nullptr && m_findReplaceCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_fillCommands != nullptr && m_fillCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_preferenceCommands != nullptr && m_preferenceCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_dialogCommands != nullptr && m_dialogCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_outputCommands != nullptr && m_outputCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_brushCommands != nullptr && m_brushCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_shellPalettes != nullptr && m_shellPalettes->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_colorCommands != nullptr && m_colorCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Idle work.

BOOL CTessalyApp::OnIdle(int32_t lCount)
{
    // A progress display lets the loop run inside an operation: no
    // rendering then.
    if (AfxIsPumping())
        return FALSE;
    // Once the framework reports no more work at some count, it is skipped for that count and
    // higher ones. If it finishes at 2, the calls with 3, 4 and so on go straight to the later
    // steps, while a new idle run that starts at 0 asks it again.
    if (lCount < m_frameworkIdleLevel) {
        BOOL more = CWinApp::OnIdle(lCount);
        // Only the low byte decides whether there is more work, here and in the tests below.
        if (uint8_t(more) != 0)
            return more;
        m_frameworkIdleLevel = lCount;
    }
    if (lCount < m_mainFrameIdleLevel) {
        CMainFrame *frame = MainFrame();
        // Without a main frame this step counts as finished, so rendering can still go on.
        BOOL more = frame != nullptr ? frame->OnIdleHook(lCount) : FALSE;
        if (uint8_t(more) != 0)
            return more;
        m_mainFrameIdleLevel = lCount;
    }
    // The pointer must be set before idle work gets this far; it is used without a test.
    IDLE_RENDERING &rendering = *m_pIdleRendering;
    // A window zoomed out over a large picture shows what is kept until
    // its reduced copies are made: they come before any other work, a
    // few at a call, as long as any are queued.
    if (int made = rendering.buildReducedCopiesSlice(); made != 0) {
        // An error ends this idle run with FALSE, and the idle levels and the pending index keep
        // their values for the next one.
        if (ShowPendingError())
            return FALSE;
        return made;
    }
    // The Operation List's scan comes next: while it has work, the
    // picture waits for its render slice.
    if (LensEditor()->DoIdleStep())
        return TRUE;
    if (rendering.hasCurrentPicture()) {
        // Read before the slice, because the slice itself may finish the last piece. Together with
        // a slice that did no work, it marks the one call in which the picture became complete.
        bool wasPending = rendering.currentHasPendingPieces();
        int worked = rendering.renderCurrentSlice();
        if (uint8_t(worked) != 0)
            return worked;
        if (wasPending) {
            // The last piece is done: the Locator shows the whole picture.
            if (rendering.hasCurrentEditor())
                updateLocator();
            // Asks for another call although nothing was rendered: the next one finds no pending
            // pieces and moves on to the pending pictures.
            return 1;
        }
    }
    int32_t pending = rendering.pendingPictureCount();
    // A count of -1 (no list) skips this step, and so does an index left beyond the end of a list
    // that has become shorter.
    if (pending >= 0 && m_pendingIndex < pending) {
        int worked = rendering.renderPendingSlice(m_pendingIndex);
        // After an error the index stays, so a later call tries the same picture again.
        if (ShowPendingError())
            return FALSE;
        if (uint8_t(worked) != 0)
            return worked;
        // This picture is done: the next call serves the next one.
        if (++m_pendingIndex < pending)
            return 1;
    }
    // All steps are finished. With three pending pictures the index went 0, 1, 2 and reached 3
    // here; it starts again at 0, and the levels go back to INT_MAX so that the next idle run asks
    // the framework and the frame again at any count.
    m_pendingIndex = 0;
    m_frameworkIdleLevel = INT_MAX;
    m_mainFrameIdleLevel = INT_MAX;
    return FALSE;
}

// ---- File New, Open and the recent files.

void CTessalyApp::OnFileNew()
{
    CMultiDocTemplate *native = nullptr;
    FindTemplateByName(&native, 5100);
    if (native == nullptr)
        return;
    // Set only while the new document is made, placed and filled; cleared below even when no
    // document came back.
    m_creatingDocument = 1;
    CDocument *doc = native->OpenDocumentFile(nullptr, TRUE);
    if (auto *tsy = dynamic_cast<CTsyDoc *>(doc); tsy != nullptr) {
        std::string title;
        tsy->SetUntitledTitle(&title);
        PlaceActiveChild();
        if (CMainFrame *frame = MainFrame(); frame != nullptr)
            frame->AddRecentDocument(doc, TRUE);
        // The user asked for the clipboard's image in the new picture.
        if (tsy->m_bPasteAfterCreate != 0)
            tsy->PasteImage();
    }
    m_creatingDocument = 0;
    // The presentation request serves one File New: it is cleared before the active document is
    // told.
    if (m_presentation != 0) {
        m_presentation = 0;
        CMainFrame *frame = MainFrame();
        if (auto *active = dynamic_cast<CTessalyDoc *>(frame != nullptr ? frame->ActiveDocument() : nullptr);
            active != nullptr)
            active->AfterPresentationNew();
    }
}

// Each '|' is replaced in place, so the length stays the same and the result holds embedded NULs.
// Its c_str() read as a plain C string ends at the first of them: "A|*.a|" would be read as "A".
std::string CTessalyApp::BuildOpenFileFilter(int *customCount)
{
    std::string filter = openImageFilter(customCount);
    for (char &c : filter)
        if (c == '|')
            c = '\0';
    return filter;
}

void CTessalyApp::OnFileOpen()
{
    if (m_session == nullptr)
        return;
    int count = 0;
    std::string joined = BuildOpenFileFilter(&count);
    // The dialog takes the filter as a C string, so the NULs become '|' again; otherwise it would
    // see only the first entry's name.
    for (char &c : joined)
        if (c == '\0')
            c = '|';
    CFileDialogWithPreview dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, joined.c_str());
    dialog.m_ofn.Flags |= OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    // Filter indexes count from 1, so this selects the first entry.
    dialog.m_ofn.nFilterIndex = 1;
    dialog.m_ofn.lpstrTitle = loadString(10008);
    if (dialog.DoModal() == IDOK) {
        // Both flags are up only during the open call, so that documents opened by other routes
        // are not taken for the user's choice.
        m_openedByUser = 1;
        CTessalyDoc::s_openedByUser = 1;
        OpenDocumentFile(dialog.GetPathName().c_str());
        m_openedByUser = 0;
        CTessalyDoc::s_openedByUser = 0;
    }
    // This short progress run is opened, filled to 1.0 and closed after a cancelled dialog too. An
    // error left by the open call is shown after it.
    m_session->beginProgress(0, loadString(10008));
    m_session->beginProgressStep();
    m_session->reportProgress(1.0f);
    m_session->endProgressStep();
    m_session->closeProgress();
    ShowPendingError();
}

// The message map needs a handler without a result; callers that want to know whether the file
// opened use OnOpenRecentFile.
void CTessalyApp::OnRecentFile(UINT nID) { OnOpenRecentFile(nID); }

BOOL CTessalyApp::OnOpenRecentFile(UINT nID)
{
    std::vector<std::string> files = RecentFiles();
    // The subtraction is unsigned, so an id below the first recent-file id wraps to a huge index
    // and fails the range test below. With two files, the third id gives index 2 and is refused as
    // well.
    std::size_t index = nID - ID_FILE_MRU_FILE1;
    if (index >= files.size())
        return FALSE;
    const std::string path = files[index];
    std::error_code ignored;
    // The error_code form does not throw; a path that cannot be examined counts as missing. The
    // user is told, and nothing is opened.
    if (!std::filesystem::exists(path, ignored)) {
        if (m_session != nullptr)
            m_session->showFormattedMessage(3040, path.c_str(), nullptr, MB_ICONINFORMATION);
        return FALSE;
    }
    m_openedByUser = 1;
    CTessalyDoc::s_openedByUser = 1;
    CDocument *doc = OpenDocumentFile(path.c_str());
    PlaceActiveChild();
    m_openedByUser = 0;
    CTessalyDoc::s_openedByUser = 0;
    return doc != nullptr;
}

void CTessalyApp::OnAppExit() { CWinApp::OnAppExit(); }

// ---- Enabling.

CTessalyView *CTessalyApp::ActiveTessalyView() const
{
    CMainFrame *frame = MainFrame();
    if (frame == nullptr)
        return nullptr;
    CFrameWnd *active = frame->GetActiveFrame();
    CView *view = active != nullptr ? active->GetActiveView() : nullptr;
    // The run-time class test is what makes the static_cast valid. Views of other kinds give null,
    // just as having no frame or no view does.
    return view != nullptr && view->IsKindOf(RUNTIME_CLASS(CTessalyView)) ? static_cast<CTessalyView *>(view)
                                                                          : nullptr;
}

void CTessalyApp::OnUpdatePageSetup(CCmdUI *pCmdUI)
{
    CTessalyView *view = ActiveTessalyView();
    // Also enabled when the active view is not a picture view.
    pCmdUI->Enable(view == nullptr || view->m_nMode != 1);
}

void CTessalyApp::OnUpdateDocumentCommand(CCmdUI *pCmdUI)
{
    UINT id = pCmdUI->m_nID;
    BOOL enable = TRUE;
    // With a picture view, mode 1 turns every command off, and a view away from its working
    // checkpoint leaves only Save and Save As. At the working checkpoint all stay on, subject to
    // the dialog test below.
    if (CTessalyView *view = ActiveTessalyView(); view != nullptr) {
        if (view->m_nMode == 1)
            enable = FALSE;
        else if (!view->IsAtWorkingCheckpoint())
            enable = id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS;
    } else if (id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS || id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW) {
        // Only a picture's document saves and only its view prints: with
        // none open nothing would take the command.
        PICTURE *picture = nullptr;
        if (m_session != nullptr)
            m_session->viewCurrentPicture(&picture);
        enable = picture != nullptr;
    } else {
        // Without a picture view the preference commands are off, while others such as New and
        // Open stay on.
        enable = !(id >= ID_ENGINE_PREFS_FIRST && id <= ID_ENGINE_PREFS_LAST);
    }
    // A command whose dialog is not part of the program yet stays off.
    const bool runsDialog = (id >= ID_ENGINE_COMPUTE && id <= ID_ENGINE_MEASUREMENTS) ||
                            id == ID_ENGINE_MONITOR_SETUP || id == ID_ENGINE_PRINTER_SETUP;
    AFX_CMDHANDLERINFO info;
    // Given an info record, OnCmdMsg looks for a handler and does not run it, as in MFC. The
    // lookup asks for CN_COMMAND, so it does not come back to this update handler.
    if (enable && runsDialog && !OnCmdMsg(id, CN_COMMAND, nullptr, &info))
        enable = FALSE;
    pCmdUI->Enable(enable);
}

BOOL CTessalyApp::CurrentPictureType(int32_t *type)
{
    *type = 0;
    PICTURE *picture = nullptr;
    if (m_session != nullptr)
        m_session->viewCurrentPicture(&picture);
    // On every FALSE return the type stays 0.
    if (picture == nullptr)
        return FALSE;
    PIX_STORE *store = nullptr;
    picture->viewCurrPixStore(&store);
    // The error is shown and cleared before the store is used, so an enabling test can put up a
    // message box.
    if (ShowPendingError() || store == nullptr)
        return FALSE;
    Otype pixelType{};
    store->viewPixelType(&pixelType);
    if (ShowPendingError())
        return FALSE;
    *type = int32_t(pixelType);
    return TRUE;
}

void CTessalyApp::OnUpdateColorMode(CCmdUI *pCmdUI)
{
    int32_t type = 0;
    int32_t wanted = pCmdUI->m_nID == ID_ENGINE_RGB_MODE ? PIXEL_TYPE_RGB : PIXEL_TYPE_GREY;
    // The type counts only when CurrentPictureType succeeds: its 0 differs from both wanted values
    // and would enable the command without a picture. For a picture of type 1, RGB is off and
    // Grayscale is on.
    pCmdUI->Enable(CurrentPictureType(&type) && type != wanted);
}

// ---- The About box's licence.

std::string CTessalyApp::LicenceAgreementPath()
{
    std::string settings = classesSettingsPath();
    if (settings.empty())
        return {};
    std::string section = std::string("CLSID\\") + kAddInDialogClassId + "\\InProcServer32";
    // "@" names the section's default value, which is cut to 260 characters.
    std::string server = SETTINGS_FILE(settings).readString(section.c_str(), "@", "").substr(0, 260);
    // Leading quotes are dropped here; a closing one goes with the file name when the path is cut
    // after its last '/'. For example "/opt/x/addin.so" in quotes gives
    // /opt/x/LicenseAgreement.txt.
    std::size_t start = server.find_first_not_of('"');
    server = start == std::string::npos ? std::string() : server.substr(start);
    std::size_t slash = server.find_last_of('/');
    return (slash == std::string::npos ? std::string() : server.substr(0, slash + 1)) + "LicenseAgreement.txt";
}

void CTessalyApp::OpenLicenceAgreement()
{
    std::string path = LicenceAgreementPath();
    std::error_code ignored;
    if (path.empty() || !std::filesystem::exists(path, ignored)) {
        // Without a message host the call ends silently.
        if (MESSAGE_HOST *host = currentMessageHost(); host != nullptr)
            host->showMessageBox("Could not find LicenseAgreement.txt.", "", 0);
        return;
    }
    pid_t child = 0;
    const char *opener = "xdg-open";
    // The argument list must end with a null pointer. The casts only fit the parameter's type, and
    // path outlives the call that reads it.
    char *const arguments[] = {const_cast<char *>(opener), const_cast<char *>(path.c_str()), nullptr};
    if (::posix_spawnp(&child, opener, nullptr, nullptr, arguments, environ) != 0)
        return;
    // The opener hands the file on and ends; it is not left as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
}

void CTessalyApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}

// ---- The text-editing command.

Boolean CTessalyApp::EditTextOp(TEXT_OP *op)
{
    // Static, so that the style, alignment, spacings and vertical setting of the last new text are
    // offered again for the next one. Changes to existing text use a fresh dialog and leave these
    // values alone.
    static CDefineTextDialog newTextDialog;
    CDefineTextDialog existingDialog;
    CDefineTextDialog *dialog = &newTextDialog;
    // For new text, the fields that the dialog does not set stay zero; for existing text they keep
    // the values copied from the operation's font.
    TY_FONT font = TY_FONT::zeroed();
    const Boolean existing = op->viewEditRequest();
    if (existing) {
        const char *selected = op->viewSelectedText();
        // Nothing can be edited without selected text. A pending error is left in its slot for the
        // caller.
        if (errorPending() || selected == nullptr || *selected == '\0')
            return FALSE;
        const TY_FONT *opFont = nullptr;
        const char *text = nullptr;
        int32_t angle = 0, alignment = 0, letterSpacing = 0, lineSpacing = 0;
        Boolean antiAlias = FALSE, vertical = FALSE;
        op->viewParams(&opFont, &text, &angle, &alignment, &letterSpacing, &antiAlias, &lineSpacing, &vertical);
        if (opFont != nullptr)
            font.copyFrom(*opFont);
        existingDialog.setValues(font.styleIndex, font.faceName, font.styleName, font.size, selected, alignment,
                                 letterSpacing, lineSpacing);
        existingDialog.setFlags(vertical ? 1 : 0, 0, 0);
        existingDialog.setEditing(TRUE);
        dialog = &existingDialog;
    } else {
        // Face, size and text start afresh for each new text; the other values are the dialog's
        // own from last time.
        dialog->setValues(dialog->styleIndex, "Times New Roman", dialog->styleName.c_str(), 48, "",
                          dialog->alignment, dialog->letterSpacing, dialog->lineSpacing);
        dialog->setFlags(dialog->vertical ? 1 : 0, 0, 0);
        dialog->changed = FALSE;
    }
    // The operation is still untouched here. OK without a change counts as a cancel for existing
    // text only; new text is accepted as it stands.
    if (dialog->doModal() != TEXT_DIALOG_OK || (existing && !dialog->changed))
        return FALSE;
    font.styleIndex = dialog->styleIndex;
    font.setFaceName(dialog->faceName.c_str());
    font.setStyleName(dialog->styleName.c_str());
    // The scale is a percentage, and adding 0.5 before the cut rounds to the nearest size: 48 at
    // 120 gives 57.6, then 58.1, so 58.
    font.setSize(int32_t(double(dialog->baseSize) * double(dialog->scale) * 0.01 + 0.5));
    // Anti-aliasing follows the session's setting, not the operation's earlier one, and is on
    // without a session.
    Boolean antiAlias = m_session != nullptr ? m_session->viewAntialias() : TRUE;
    int32_t vertical = dialog->vertical ? 1 : 0;
    op->setParams(dialog->text.c_str(), int32_t(dialog->text.size()), 0, dialog->alignment, dialog->letterSpacing,
                  antiAlias, &font, dialog->lineSpacing, &vertical);
    if (errorPending())
        return FALSE;
    // The fit choice applies to existing text only, and only after the new parameters were
    // accepted without an error.
    if (existing)
        op->setFit(dialog->fit ? 1 : 0);
    return TRUE;
}
