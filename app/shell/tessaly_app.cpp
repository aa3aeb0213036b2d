// The application object: start-up over the bus, the templates, the
// preferences and the documents it opens.
#include "app/shell/tessaly_app.h"

#include "app/afx/afx_image.h"
#include "app/afx/afx_ole.h"
#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/display/canvas.h"
#include "editor/session_picture_ops.h"
#include "app/shell/shell_lens_editor_link.h"
#include "app/shell/shell_library_links.h"
#include "app/shell/shell_locator_link.h"
#include "app/panels/setup/locator_panel.h"

#include "platform/clipboard.h"
#include "app/afx/afx_clipboard.h"
#include "app/afx/afx_bus.h"
#include "app/controls/message_dialog.h"
#include "app/afx/afx_script.h"
#include "app/docview/child_frame.h"
#include "app/docview/progress_front.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/format_dialogs/dialog_window_hosts.h"
#include "app/res/resource_ids.h"
#include "app/shell/app_objects.h"
#include "app/shell/main_frame.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/colors/color_panel_commands.h"
#include "app/panels/colors/densitometer.h"
#include "app/panels/palettes/brushes_palette.h"
#include "app/shell/shell_brush_links.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/shell_docview_host.h"
#include "app/shell/shell_effect_dialog_host.h"
#include "app/shell/shell_tool_actions.h"
#include "app/shell/shell_panel_link.h"
#include "app/shell/shell_paste_host.h"
#include "app/shell/shell_size_link.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/view_commands.h"
#include "app/shell/view_output_commands.h"
#include "app/shell/fill_commands.h"
#include "app/shell/preference_commands.h"
#include "app/shell/find_replace_commands.h"
#include "app/shell/size_commands.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "paint/brush_box.h"
#include "picture/picture/picture.h"
#include "pixels/curr_pix_store.h"
#include "platform/message_host.h"
#include "platform/user_folders.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <unistd.h>

namespace {

// Set by the constructor and cleared by the destructor, so TessalyApp() answers null outside the
// object's life.
CTessalyApp *theTessalyApp = nullptr;

// These words begin with a slash, so without this test ParseCommandLine would take "/Embedding"
// for the path of a file to open.
bool isSwitchWord(const char *argument)
{
    return strcasecmp(argument, "/Automation") == 0 || strcasecmp(argument, "/Embedding") == 0;
}

// A whole number, with an optional sign: the count after "-u".
bool isCountWord(const char *argument)
{
    // A sign alone leaves no digits and is refused. "+12" passes; "3a" fails because only one of
    // its two characters is a digit.
    const char *digits = argument[0] == '-' || argument[0] == '+' ? argument + 1 : argument;
    return digits[0] != '\0' && std::strspn(digits, "0123456789") == std::strlen(digits);
}

// The program's own path, for the files that start it again.
std::string programPath()
{
    char path[4096];
    // readlink writes no terminating zero, so one byte of the buffer is held back for it. When the
    // link can't be read, the bare program name stands in.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "lensworks-engine";
    path[length] = '\0';
    return path;
}

// The text goes to a ".new" file beside the target, which is then renamed over it, so a reader
// finds either the old file or the complete new one. The inner block closes the stream before the
// rename, and a failed flush returns before the target is touched.
bool writeWholeFile(const std::string &path, const std::string &text)
{
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// What idle processing renders when nobody installed anything else: the
// session's current picture, then the pictures of its open editors, one
// thumbnail tile of a picture's source store a slice.
PICTURE *idleCurrentPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// Each render hook does one small step, so idle work can give way to input between calls. The
// session is looked up anew every time, which lets this object exist before the session starts and
// after it ends; only the list of pending pictures carries over from one call to the next.
class SESSION_IDLE_RENDERING : public IDLE_RENDERING {
public:
    bool hasCurrentPicture() override { return idleCurrentPicture() != nullptr; }
    bool currentHasPendingPieces() override
    {
        PIX_STORE *store = nullptr;
        if (PICTURE *picture = idleCurrentPicture(); picture != nullptr)
            picture->viewSrcPixStore(&store);
        // The cast also settles the empty cases: no picture, no source store and a store of
        // another kind all give null here, and so "nothing pending".
        auto *source = dynamic_cast<CURR_PIX_STORE *>(store);
        return source != nullptr && source->isChanged();
    }
    int renderCurrentSlice() override
    {
        PICTURE *picture = idleCurrentPicture();
        return picture != nullptr && picture->updateThumbnailStep() ? 1 : 0;
    }
    bool hasCurrentEditor() override
    {
        BRED *editor = nullptr;
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->viewCurrentBred(&editor);
        return editor != nullptr;
    }
    // Takes the snapshot that renderPendingSlice indexes, so it has to be called first. -1 means
    // there is no session or editor list to ask, which differs from 0, a list with nothing
    // pending. The pointers are not owned, and the snapshot serves only as long as its pictures
    // exist.
    int32_t pendingPictureCount() override
    {
        SESSION *session = SESSION::current();
        if (session == nullptr || session->viewBredList() == nullptr)
            return -1;
        pictures = session->viewPendingPictures();
        return int32_t(pictures.size());
    }
    int renderPendingSlice(int32_t index) override
    {
        // Before the first count the list is empty, so any index is answered with 0.
        if (index < 0 || std::size_t(index) >= pictures.size())
            return 0;
        return pictures[std::size_t(index)]->updateThumbnailStep() ? 1 : 0;
    }
    int buildReducedCopiesSlice() override
    {
        // A drag draws its inverted outline over the window's pixels: a
        // redraw under it now would leave half an outline behind.
        SESSION *session = SESSION::current();
        if (session == nullptr || session->viewBredList() == nullptr || AfxIsDragRunning())
            return 0;
        BRED *current = nullptr;
        session->viewCurrentBred(&current);
        std::vector<BRED *> editors = session->viewBredList()->viewEditors();
        // Moves the current editor to the front and leaves the others in order: with C current, A
        // B C becomes C A B. The vector is a local copy, so the session's own order doesn't
        // change.
        if (auto at = std::find(editors.begin(), editors.end(), current); at != editors.end())
            std::rotate(editors.begin(), at, at + 1);
        // The first canvas with queued copies gets one batch and the pass ends there. A later
        // editor is therefore served only once those ahead of it have nothing queued.
        for (BRED *editor : editors) {
            V787_CANVAS *canvas = editor->viewCanvas();
            if (canvas == nullptr || canvas->viewReducedCopiesQueued() == 0)
                continue;
            canvas->buildReducedCopies(IDLE_REDUCED_COPY_CELLS);
            return 1;
        }
        return 0;
    }

private:
    // The list as last counted: the slice that follows serves one of them.
    std::vector<PICTURE *> pictures;
};

// Lets code that knows only the installed TEXT_EDIT_COMMAND reach the application's EditTextOp. It
// holds a plain pointer to the application, so the destructor must take it out of use.
class APP_TEXT_EDIT_COMMAND : public TEXT_EDIT_COMMAND {
public:
    explicit APP_TEXT_EDIT_COMMAND(CTessalyApp *app) : app(app) {}
    Boolean editTextOp(TEXT_OP *op) override { return app->EditTextOp(op); }

private:
    CTessalyApp *app;
};

} // namespace

CTessalyApp *TessalyApp() { return theTessalyApp; }

// Sorts the arguments into a start mode, an undo count and the words to open as files. Other words
// beginning with '-' are passed over, yet still set hasArguments, which makes a second start send
// its word list, even an empty one, to the running engine.
CTessalyApp::COMMAND_LINE CTessalyApp::ParseCommandLine(int argc, const char *const *argv)
{
    COMMAND_LINE line;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        line.hasArguments = true;
        if (std::strcmp(argument, "--automation") == 0 || std::strcmp(argument, "--embedding") == 0 ||
            isSwitchWord(argument)) {
            // Automation replaces only the bare mode, so the editor switch wins in either order:
            // "--automation --editor" and "--editor --automation" both end as START_EDITOR.
            if (line.mode == START_BARE)
                line.mode = START_AUTOMATION;
        } else if (std::strcmp(argument, "--editor") == 0) {
            line.mode = START_EDITOR;
        } else if (std::strcmp(argument, "-u") == 0) {
            line.hasUndoLevels = true;
            // The next word is consumed only if it is a number. "-u 20 a.tif" gives the count "20"
            // and one file; "-u a.tif" leaves the count empty and still keeps a.tif as a file.
            if (i + 1 < argc && isCountWord(argv[i + 1]))
                line.undoLevels = argv[++i];
        } else if (argument[0] != '-') {
            line.words.emplace_back(argument);
        }
    }
    return line;
}

CTessalyApp::CTessalyApp() : m_sessionRendering(std::make_unique<SESSION_IDLE_RENDERING>())
{
    theTessalyApp = this;
    // The base class gets a plain pointer; m_sessionRendering keeps the ownership.
    m_pIdleRendering = m_sessionRendering.get();
}

// Takes the application apart in an order set by who uses whom: installed hosts, panels, main
// window, session, and the bus name last. A host is withdrawn only if it is still the installed
// one, so a replacement put in by someone else stays. The null tests let this run after a start
// that stopped at any point.
CTessalyApp::~CTessalyApp()
{
    if (m_textCommand != nullptr && TEXT_EDIT_COMMAND::current() == m_textCommand.get())
        TEXT_EDIT_COMMAND::install(m_previousTextCommand);
    m_messageHost.reset();
    if (currentClipboard() == AfxDesktopClipboard())
        installClipboard(nullptr);
    if (m_docviewHost != nullptr && &docviewHost() == m_docviewHost.get())
        installDocviewHost(nullptr);
    if (m_pasteHost != nullptr && currentForeignPasteHost() == m_pasteHost.get())
        installForeignPasteHost(nullptr);
    if (m_sizeLink != nullptr && currentSizeDocumentLink() == m_sizeLink.get())
        installSizeDocumentLink(nullptr);
    DestroyColorPanels();
    if (m_progressFront != nullptr && currentProgressHost() == m_progressFront.get())
        installProgressHost(nullptr);
    m_progressFront.reset();
    if (m_pMainWnd != nullptr) {
        CWnd *main = m_pMainWnd;
        // The member is cleared before the delete, so code that runs during the frame's
        // destruction and asks MainFrame() or hasMainWindow() finds no window instead of a
        // half-destroyed one.
        m_pMainWnd = nullptr;
        delete main;
    }
    if (m_lensEditorLink != nullptr)
        m_lensEditorLink->uninstall(m_session.get());
    m_lensEditorLink.reset();
    if (m_session != nullptr)
        m_session->setAppHost(nullptr);
    // After ExitInstance the session is already gone and m_ownsName is false, so this call and the
    // release below do nothing. They matter when ExitInstance has not run.
    EndSession();
    if (m_bus != nullptr && m_ownsName)
        m_bus->releaseName(ENGINE_BUS_NAME);
    if (theTessalyApp == this)
        theTessalyApp = nullptr;
}

// The brush box's table is the session's brush library's and the palettes
// are the session's change receivers: they go first.
void CTessalyApp::EndSession()
{
    // Both ExitInstance and the destructor come here; whichever is second finds no session and
    // leaves.
    if (m_session == nullptr)
        return;
    if (APP_OBJECTS *objects = APP_OBJECTS::current(); objects != nullptr && objects->brushBox != nullptr)
        objects->brushBox->forgetBrushes();
    // The palettes hear of the session's changes: they leave it first.
    m_shellPalettes.reset();
    // The generated frames are scratch stores of the session.
    if (m_keyframes != nullptr)
        m_keyframes->LeaveSession();
    m_session.reset();
}

// Stays -1 unless the start found another engine running; then it is 0 if that engine took the
// files and came forward, or 1 if it didn't.
int CTessalyApp::s_startExitStatus = -1;

// The bus name is settled before the engine is built, so a second start passes its files on
// without creating a session or window. An automation start then stays hidden, and an editor start
// shows the window and opens its files. A bare start only registers the program, shows a message
// and returns FALSE, as it has nothing to run.
BOOL CTessalyApp::InitInstance()
{
    if (!EnforceSingleInstance())
        return FALSE;
    if (!InitEngine())
        return FALSE;
    if (m_commandLine.mode == START_AUTOMATION)
        return TRUE;
    if (m_commandLine.mode == START_EDITOR) {
        m_endsWhenHidden = TRUE;
        ShowMainWindow(TRUE);
        // The files open, or are reported, before anything else reaches
        // the window.
        if (!m_commandLine.words.empty()) {
            // The command line's files take the same list as files handed over by a later start,
            // but are drained directly instead of through a posted message. MainFrame() can't be
            // null here, since InitEngine fails without a frame.
            MainFrame()->AddHandOffWords(m_commandLine.words);
            MainFrame()->DrainHandOffList();
        }
        return TRUE;
    }
    RegisterServer();
    if (m_session != nullptr)
        m_session->showMessage(4608, -1, 0);
    return FALSE;
}

int CTessalyApp::ExitInstance()
{
    // Without a session nothing is saved. A start that only handed its files over never loaded the
    // preferences, and saving then would write unloaded values over the user's settings.
    if (m_session != nullptr) {
        SavePreferences();
        m_session->setAppHost(nullptr);
    }
    EndSession();
    if (m_bus != nullptr && m_ownsName) {
        m_bus->releaseName(ENGINE_BUS_NAME);
        // Cleared so that the destructor doesn't release the name a second time.
        m_ownsName = FALSE;
    }
    return CWinApp::ExitInstance();
}

// ---- Start-up over the bus.

BOOL CTessalyApp::EnforceSingleInstance()
{
    std::string why;
    m_bus = BUS_CONNECTION::session(&why);
    if (m_bus == nullptr) {
        if (m_commandLine.mode == START_AUTOMATION) {
            std::fprintf(stderr, "lensworks-engine: an automation start needs the session bus, and there is none (%s)\n",
                         why.c_str());
            return FALSE;
        }
        if (m_commandLine.mode == START_EDITOR)
            std::fprintf(stderr, "lensworks-engine: warning: no session bus (%s); this editor runs alone\n",
                         why.c_str());
        return TRUE;
    }
    switch (m_bus->requestName(ENGINE_BUS_NAME)) {
    case BUS_CONNECTION::NAME_OWNED:
        m_ownsName = TRUE;
        ServeShell();
        return TRUE;
    case BUS_CONNECTION::NAME_TAKEN:
        s_startExitStatus = HandOffToRunningEngine(*m_bus) ? 0 : 1;
        return FALSE;
    case BUS_CONNECTION::NAME_FAILED:
        // A refused name leaves the switch for the message below and ends the start.
        break;
    }
    std::fprintf(stderr, "lensworks-engine: the session bus refused the name %s\n", ENGINE_BUS_NAME);
    return FALSE;
}

// Sends the files first and asks the engine to come forward second, so the files are already on
// its list when it is raised. A start with no arguments skips the first call and just raises the
// window. A failure in either call gives FALSE, which becomes exit status 1.
BOOL CTessalyApp::HandOffToRunningEngine(BUS_CONNECTION &bus)
{
    if (m_commandLine.hasArguments) {
        BUS_REPLY handed = bus.call(ENGINE_BUS_NAME, ENGINE_OBJECT_PATH, ENGINE_SHELL_INTERFACE, "HandOff",
                                    {BUS_VALUE::stringArray(m_commandLine.words)});
        if (!handed.ok) {
            std::fprintf(stderr, "lensworks-engine: the running engine did not take the files: %s\n",
                         handed.errorMessage.c_str());
            return FALSE;
        }
    }
    BUS_REPLY raised = bus.call(ENGINE_BUS_NAME, ENGINE_OBJECT_PATH, ENGINE_SHELL_INTERFACE, "Activate", {});
    if (!raised.ok) {
        std::fprintf(stderr, "lensworks-engine: the running engine did not come forward: %s\n",
                     raised.errorMessage.c_str());
        return FALSE;
    }
    return TRUE;
}

// The methods are served before InitEngine has made a session or a frame, which is why the
// handlers test MainFrame() on each call. They capture this object, so it has to live as long as
// they can be called.
void CTessalyApp::ServeShell()
{
    std::vector<BUS_METHOD> methods;
    methods.push_back({"HandOff", {"as"}, {}, [this](const BUS_CALL &call) {
                           // The "as" declared above is the D-Bus type for an array of strings,
                           // and this line depends on it: changing the signature means changing
                           // how the argument is read.
                           const std::vector<std::string> &words = call.args[0].strings;
                           std::string line = "handoff";
                           for (const std::string &word : words)
                               line += " [" + word + "]";
                           AfxScriptLog(line);
                           if (CMainFrame *frame = MainFrame(); frame != nullptr) {
                               frame->AddHandOffWords(words);
                               // Posting leaves the opening of the files to the message loop, so
                               // the calling process gets its reply without waiting for them to
                               // load.
                               frame->PostMessage(WM_DRAIN_HANDOFF);
                           }
                           return BUS_REPLY{};
                       }});
    methods.push_back({"Activate", {}, {}, [this](const BUS_CALL &) {
                           AfxScriptLog("activate");
                           if (CMainFrame *frame = MainFrame(); frame != nullptr) {
                               frame->ActivateFromOutside();
                               // Also drains the list here, so words still waiting are opened when
                               // the window is raised.
                               frame->PostMessage(WM_DRAIN_HANDOFF);
                           }
                           return BUS_REPLY{};
                       }});
    AddShellMethods(methods);
    m_bus->serveObject(ENGINE_OBJECT_PATH, ENGINE_SHELL_INTERFACE, std::move(methods));
}

// Writes two files in the user's data folder. The D-Bus service file lets a call to the engine's
// name start the program with --automation; the desktop entry starts it with --editor and the
// chosen files, which the desktop puts in place of %F. Both hold the path of the program now
// running, so a moved program has to register again.
BOOL CTessalyApp::RegisterServer()
{
    std::string data = userDataFolder();
    if (data.empty())
        return FALSE;
    // The folder names are appended directly, so userDataFolder() has to end in a slash.
    std::string services = data + "dbus-1/services/";
    std::string applications = data + "applications/";
    if (!createFolderPath(services) || !createFolderPath(applications))
        return FALSE;
    std::string program = programPath();
    std::string service = std::string("[D-BUS Service]\nName=") + ENGINE_BUS_NAME + "\nExec=" + desktopExecArgument(program) +
                          " --automation\n";
    std::string entry = std::string("[Desktop Entry]\nType=Application\nName=") + loadString(57347) +
                        "\nExec=" + desktopExecArgument(program) + " --editor %F\nTerminal=false\n" +
                        "MimeType=image/tiff;image/bmp;image/gif;image/jpeg;image/png;\n";
    bool ok = writeWholeFile(services + ENGINE_BUS_NAME + ".service", service);
    // The write stands before "&& ok" so that it happens even when the first one failed; the
    // result is TRUE only if both succeeded.
    ok = writeWholeFile(applications + "lensworks-engine.desktop", entry) && ok;
    return ok ? TRUE : FALSE;
}

// Builds the engine in order of dependence: hosts, command objects and templates, then the
// session, then what needs the session, and last the hidden frame with its preferences and panels.
// An error pending after the session's start is shown and the start goes on; only a frame that
// can't be created makes this fail.
BOOL CTessalyApp::InitEngine()
{
    m_messageHost = std::make_unique<CMessageDialogHost>();
    // Static, so it is built once and lasts until the process ends, beyond the life of the
    // application object.
    static CDialogWindowHosts dialogWindows;
    m_docviewHost = std::make_unique<SHELL_DOCVIEW_HOST>();
    installDocviewHost(m_docviewHost.get());
    installClipboard(AfxDesktopClipboard());
    m_pasteHost = std::make_unique<SHELL_PASTE_HOST>();
    installForeignPasteHost(m_pasteHost.get());
    m_progressFront = std::make_unique<CProgressFront>();
    installProgressHost(m_progressFront.get());
    m_sizeLink = std::make_unique<SHELL_SIZE_LINK>(this);
    installSizeDocumentLink(m_sizeLink.get());
    m_sizeCommands = std::make_unique<CSizeCommands>();
    m_findReplaceCommands = std::make_unique<CFindReplaceCommands>();
    m_fillCommands = std::make_unique<CFillCommands>();
    m_preferenceCommands = std::make_unique<CPreferenceCommands>(this);
    m_dialogCommands = std::make_unique<CDialogCommands>();
    CViewCommands::Install();
    m_outputCommands = std::make_unique<CViewOutputCommands>();
    m_textCommand = std::make_unique<APP_TEXT_EDIT_COMMAND>(this);
    // The command that was installed before is kept, because the destructor puts it back.
    m_previousTextCommand = TEXT_EDIT_COMMAND::install(m_textCommand.get());
    AddTemplates();
    // The session reads its undo level count from an argument list of its
    // own: "-u" and the count come first there.
    std::string undoSwitch = "-u";
    // Laid out like a program's argv, with the program name in the first place. "-u 20" gives
    // three entries and "-u" without a count gives two. The entries are plain char pointers, so
    // the switch lives in a string that outlasts the constructor call.
    std::vector<char *> sessionArguments = {const_cast<char *>("lensworks-engine")};
    if (m_commandLine.hasUndoLevels) {
        sessionArguments.push_back(undoSwitch.data());
        if (!m_commandLine.undoLevels.empty())
            sessionArguments.push_back(m_commandLine.undoLevels.data());
    }
    m_session = std::make_unique<SESSION>(int(sessionArguments.size()), sessionArguments.data());
    m_session->setAppHost(this);
    // The application's brush box takes its table from the session's
    // default brush library, the round medium brush current.
    if (APP_OBJECTS *objects = APP_OBJECTS::current(); objects != nullptr && objects->brushBox != nullptr &&
                                                       !errorPending())
        objects->brushBox->initialize(0, 0);
    static SHELL_LIBRARY_TEXT_REPLACER libraryTexts;
    LIBRARY_TEXT_REPLACER::install(&libraryTexts);
    m_lensEditorLink = std::make_unique<SHELL_LENS_EDITOR_LINK>(this);
    // The link attaches to the session itself, so this has to follow its creation; the destructor
    // detaches it before ending the session.
    m_lensEditorLink->install(m_session.get());
    if (errorPending())
        ShowPendingError();
    // Until m_pMainWnd takes the frame nobody else owns it, so a failed Create has to delete it
    // here. From then on the destructor does.
    auto *frame = new CMainFrame;
    if (!frame->Create(IDR_ENGINE_FRAME)) {
        delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;
    // Needs m_pMainWnd already set: the frame's present rectangle supplies the defaults for the
    // window placement.
    LoadPreferences();
    CreateColorPanels(frame);
    frame->DragAcceptFiles();
    // The next line overwrites showCmd with the hidden state, so a kept maximized state moves to
    // m_wasMaximized, from which ShowMainWindow restores it at the first show.
    if (m_placement.showCmd == SW_SHOWMAXIMIZED_PLACEMENT)
        m_wasMaximized = 1;
    m_placement.showCmd = SW_HIDE;
    frame->ShowWindow(SW_HIDE);
    return TRUE;
}

// Creates the panels and installs the hosts that panels and tools call. The session and the lens
// editor link must exist already, since the palettes are built on them, and the color panel and
// densitometer come before the commands that take pointers to both. DestroyColorPanels undoes all
// of this.
void CTessalyApp::CreateColorPanels(CWnd *frame)
{
    m_panelLink = std::make_unique<SHELL_PANEL_LINK>(this);
    installPanelShell(m_panelLink.get());
    m_locatorLink = std::make_unique<SHELL_LOCATOR_LINK>();
    installLocatorViewLink(m_locatorLink.get());
    // Idle rendering's last piece shows the whole picture in the Locator.
    m_locatorUpdate = [](CView *view) {
        if (CLocatorPanel *locator = CLocatorPanel::Current(); locator != nullptr && view != nullptr)
            locator->UpdateFromView(view, TRUE);
    };
    m_colorPanel = std::make_unique<CColorPaletteDialog>();
    if (m_colorPanel->CreatePanel(frame)) {
        CColorPaletteDialog::SetApplicationPanel(m_colorPanel.get());
    } else {
        // The start goes on without this panel, and the color commands below are then given a null
        // pointer for it.
        m_colorPanel.reset();
    }
    m_densitometer = std::make_unique<CDensitometerHost>();
    installDensitometerHost(m_densitometer.get());
    if (m_session != nullptr)
        m_session->setChangeReceiver(SESSION::DENSITOMETER, m_densitometer.get());
    m_colorCommands = std::make_unique<CColorPanelCommands>(m_colorPanel.get(), m_densitometer.get());
    m_brushCommands = std::make_unique<CBrushesPaletteCommands>();
    m_shellPalettes = std::make_unique<CShellPalettes>(m_session.get(), m_lensEditorLink.get());
    m_frameWindows = std::make_unique<CShellFrameWindows>(this);
    m_keyframes = std::make_unique<CShellKeyframes>(frame);
    m_toolPaletteHost = std::make_unique<SHELL_TOOL_PALETTE_HOST>();
    TOOL_PALETTE_HOST::install(m_toolPaletteHost.get());
    m_brushColorHost = std::make_unique<SHELL_BRUSH_COLOR_HOST>();
    installBrushColorHost(m_brushColorHost.get());
    m_effectDialogHost = std::make_unique<SHELL_EFFECT_DIALOG_HOST>(this);
    installEffectDialogHost(m_effectDialogHost.get());
    // Over the library's own, which the session's start installed.
    m_toolActions = std::make_unique<SHELL_TOOL_ACTIONS>(this);
    // Has to be read before the install on the next line, or the application's own actions would
    // be recorded as the previous ones.
    m_previousToolActions = TOOL_ACTION_HOST::current();
    TOOL_ACTION_HOST::install(m_toolActions.get());
}

// Works roughly backwards through CreateColorPanels. Each host is withdrawn first and destroyed
// after, so no installed pointer is left on a freed object, and a host someone else installed in
// the meantime is not disturbed. Calling it when nothing was created does nothing harmful, as the
// pointers are then empty.
void CTessalyApp::DestroyColorPanels()
{
    if (m_toolActions != nullptr && TOOL_ACTION_HOST::current() == m_toolActions.get())
        TOOL_ACTION_HOST::install(m_previousToolActions);
    m_toolActions.reset();
    if (m_effectDialogHost != nullptr && &effectDialogHost() == m_effectDialogHost.get())
        installEffectDialogHost(nullptr);
    m_effectDialogHost.reset();
    if (m_brushColorHost != nullptr && currentBrushColorHost() == m_brushColorHost.get())
        installBrushColorHost(nullptr);
    m_brushColorHost.reset();
    if (m_toolPaletteHost != nullptr && TOOL_PALETTE_HOST::current() == m_toolPaletteHost.get())
        TOOL_PALETTE_HOST::install(nullptr);
    m_toolPaletteHost.reset();
    m_keyframes.reset();
    m_frameWindows.reset();
    // Usually empty by now, since EndSession releases the palettes before the session; resetting
    // an empty pointer has no effect.
    m_shellPalettes.reset();
    m_brushCommands.reset();
    CBrushesPalette::Destroy();
    // The commands were given plain pointers to the color panel and the densitometer, so they go
    // before either of those.
    m_colorCommands.reset();
    if (m_session != nullptr && m_densitometer != nullptr)
        m_session->setChangeReceiver(SESSION::DENSITOMETER, nullptr);
    if (m_densitometer != nullptr && currentDensitometerHost() == m_densitometer.get())
        installDensitometerHost(nullptr);
    m_densitometer.reset();
    if (m_colorPanel != nullptr && CColorPaletteDialog::ApplicationPanel() == m_colorPanel.get())
        CColorPaletteDialog::SetApplicationPanel(nullptr);
    m_colorPanel.reset();
    if (m_panelLink != nullptr && currentPanelShell() == m_panelLink.get())
        installPanelShell(nullptr);
    m_panelLink.reset();
    if (m_locatorLink != nullptr && currentLocatorViewLink() == m_locatorLink.get())
        installLocatorViewLink(nullptr);
    m_locatorLink.reset();
    // With the callback empty, updateLocator returns at once.
    m_locatorUpdate = nullptr;
}

// Registers one template per file kind, all with the same child frame and view class, so only the
// document class and the strings differ. The order of the rows matters: TemplateForPath takes the
// first matching extension, and the first template in the list when none matches. CForeignDoc
// appears under two string ids.
void CTessalyApp::AddTemplates()
{
    struct TEMPLATE_ROW {
        UINT stringId;
        const CRuntimeClass *docClass;
    };
    const TEMPLATE_ROW rows[] = {
        {159, RUNTIME_CLASS(CForeignDoc)},   {129, RUNTIME_CLASS(CTsyDoc)},     {132, RUNTIME_CLASS(CGifDoc)},
        {130, RUNTIME_CLASS(CTifDoc)},       {131, RUNTIME_CLASS(CBmpDoc)},     {133, RUNTIME_CLASS(CJpegDoc)},
        {134, RUNTIME_CLASS(CPictDoc)},      {135, RUNTIME_CLASS(CPS20Doc)},    {136, RUNTIME_CLASS(CPS30Doc)},
        {161, RUNTIME_CLASS(CForeignDoc)},   {137, RUNTIME_CLASS(CPhotoCDDoc)}, {138, RUNTIME_CLASS(CScitexCtDoc)},
        {139, RUNTIME_CLASS(CScitexLwDoc)},  {140, RUNTIME_CLASS(CTargaDoc)},   {141, RUNTIME_CLASS(CRawDoc)},
        {142, RUNTIME_CLASS(CSunDoc)},       {166, RUNTIME_CLASS(CImportImageDoc)},
    };
    for (const TEMPLATE_ROW &row : rows)
        AddDocTemplate(new CMultiDocTemplate(row.stringId, row.docClass, RUNTIME_CLASS(CChildFrame),
                                             RUNTIME_CLASS(CTessalyView)));
}

// ---- Preferences.

void CTessalyApp::LoadPreferences()
{
    WINDOWPLACEMENT current;
    if (m_pMainWnd != nullptr) {
        CRect rect;
        m_pMainWnd->GetWindowRect(&rect);
        current.rcNormalPosition = rect;
        current.showCmd = m_pMainWnd->IsWindowVisible() ? SW_SHOWNORMAL_PLACEMENT : int32_t(SW_HIDE);
    }
    const char *apps = "Apps";
    m_version = int16_t(GetProfileInt(apps, "Version", 2));
    m_unit = int16_t(GetProfileInt(apps, "Unit", 0));
    m_ruler = uint8_t(GetProfileInt(apps, "Ruler", 0));
    m_rulerId = int16_t(GetProfileInt(apps, "RulerID", 6150));
    m_progressLocX = GetProfileInt(apps, "ProgressLocX", 1);
    m_progressLocY = GetProfileInt(apps, "ProgressLocY", 0);
    m_effectDlgLocX = GetProfileInt(apps, "EffectDlgLocX", 0);
    m_effectDlgLocY = GetProfileInt(apps, "EffectDlgLocY", 0);
    m_sound = uint8_t(GetProfileInt(apps, "Sound", 0));
    m_rgbProf = int16_t(GetProfileInt(apps, "RGBProf", 0));
    m_cmykProf = int16_t(GetProfileInt(apps, "CMYKProf", 0));
    m_rgbIntent = GetProfileInt(apps, "RGBIntent", 0);
    // The key has a small "i" here, unlike "RGBIntent", and SavePreferences spells it the same
    // way. Changing one side alone would lose the stored value.
    m_cmykIntent = GetProfileInt(apps, "CMYKintent", 0);
    m_placement.length = GetProfileInt(apps, "WPLength", current.length);
    m_placement.flags = GetProfileInt(apps, "WPFlags", current.flags);
    // With nothing stored, the first show is maximized.
    m_placement.showCmd = GetProfileInt(apps, "WPShowCmd", SW_SHOWMAXIMIZED_PLACEMENT);
    m_placement.ptMinPosition.x = GetProfileInt(apps, "WPptMinPositionX", current.ptMinPosition.x);
    m_placement.ptMinPosition.y = GetProfileInt(apps, "WPptMinPositionY", current.ptMinPosition.y);
    m_placement.ptMaxPosition.x = GetProfileInt(apps, "WPptMaxPositionX", current.ptMaxPosition.x);
    m_placement.ptMaxPosition.y = GetProfileInt(apps, "WPptMaxPositionY", current.ptMaxPosition.y);
    m_placement.rcNormalPosition.top = GetProfileInt(apps, "WPrcNormalPositionT", current.rcNormalPosition.top);
    m_placement.rcNormalPosition.bottom = GetProfileInt(apps, "WPrcNormalPositionB", current.rcNormalPosition.bottom);
    m_placement.rcNormalPosition.left = GetProfileInt(apps, "WPrcNormalPositionL", current.rcNormalPosition.left);
    m_placement.rcNormalPosition.right = GetProfileInt(apps, "WPrcNormalPositionR", current.rcNormalPosition.right);
    // A kept rectangle no window could have here (a damaged settings file)
    // gives way to the window's own.
    if (!PlacementFitsTheScreens(m_placement.rcNormalPosition))
        m_placement.rcNormalPosition = current.rcNormalPosition;
    m_palettes = GetProfileInt(apps, "Palettes", 3);
}

// A window's outer rectangle that has a size, at most four times that of
// the screens together, and lies at least partly on them.  Without a screen
// to measure, any rectangle of a size up to 32767 pixels a side.
bool CTessalyApp::PlacementFitsTheScreens(const CRect &rect)
{
    // Computed in 64 bits, because a damaged file can hold any values: a right of 2147483647 with
    // a left of -1 gives 2147483648, which a 32-bit integer can't hold.
    const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
    const int64_t left = CWnd::GetSystemMetrics(SM_XVIRTUALSCREEN), top = CWnd::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int64_t screenWidth = CWnd::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int64_t screenHeight = CWnd::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0)
        return false;
    if (screenWidth <= 0 || screenHeight <= 0)
        return width <= 32767 && height <= 32767;
    // On one 1920 by 1080 screen at 0,0 the limit is 7680 by 4320. A left edge at 1900 is
    // accepted, since 20 pixels still show; at 1920 the window would only touch the edge and is
    // refused.
    return width <= 4 * screenWidth && height <= 4 * screenHeight && rect.right > left &&
           rect.left < left + screenWidth && rect.bottom > top && rect.top < top + screenHeight;
}

// The table widens the fields to 32 bits so that one loop can write them. Its names have to match
// the keys LoadPreferences reads, so a new preference needs an entry in both places.
void CTessalyApp::SavePreferences()
{
    const char *apps = "Apps";
    const std::pair<const char *, int32_t> values[] = {
        {"Version", m_version},       {"Unit", m_unit},         {"Ruler", m_ruler},
        {"RulerID", m_rulerId},       {"ProgressLocX", m_progressLocX}, {"ProgressLocY", m_progressLocY},
        {"EffectDlgLocX", m_effectDlgLocX}, {"EffectDlgLocY", m_effectDlgLocY}, {"Sound", m_sound},
        {"RGBProf", m_rgbProf},       {"CMYKProf", m_cmykProf}, {"RGBIntent", m_rgbIntent},
        {"CMYKintent", m_cmykIntent}, {"Palettes", m_palettes},
    };
    for (const auto &[name, value] : values)
        WriteProfileInt(apps, name, value);
}

// Gives the value both through the pointer, which must not be null, and as the result; 24 applies
// while nothing is stored.
int32_t CTessalyApp::GetDialogAttributes(int32_t *attributes)
{
    *attributes = GetProfileInt("LumaweaveDlg", "LWXDlgAttribs", 24);
    return *attributes;
}

void CTessalyApp::SetDialogAttributes(int32_t attributes) { WriteProfileInt("LumaweaveDlg", "LWXDlgAttribs", attributes); }

// ---- Documents.

void CTessalyApp::FindTemplateByName(CMultiDocTemplate **out, int32_t stringId)
{
    *out = nullptr;
    // The id names a string holding the template's document name, not the string id the template
    // was registered with. 0 stands for 5100, the native document's name. Names are compared
    // without regard to case, and the caller gets null if none fits.
    std::string wanted = loadString(stringId == 0 ? 5100 : stringId);
    for (const auto &owned : DocManager().Templates()) {
        auto *docTemplate = dynamic_cast<CMultiDocTemplate *>(owned.get());
        std::string name;
        if (docTemplate != nullptr && docTemplate->GetDocString(name, CMultiDocTemplate::docName) &&
            strcasecmp(name.c_str(), wanted.c_str()) == 0) {
            *out = docTemplate;
            return;
        }
    }
}

// Chooses by extension, without looking into the file. The result is null only when there is no
// multi-document template at all.
CDocTemplate *CTessalyApp::TemplateForPath(const char *path)
{
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    CDocTemplate *first = nullptr;
    for (const auto &owned : DocManager().Templates()) {
        auto *docTemplate = dynamic_cast<CMultiDocTemplate *>(owned.get());
        if (docTemplate == nullptr)
            continue;
        if (first == nullptr)
            first = docTemplate;
        std::string extension;
        // The last dot counts only after the last slash: "/a.b/file" has its dot in the folder
        // name and so has no extension. The comparison starts at the dot, so "photo.TIF" is
        // matched as ".TIF" and the template's extension must include its dot.
        if (dot != nullptr && (slash == nullptr || dot > slash) &&
            docTemplate->GetDocString(extension, CMultiDocTemplate::filterExt) && !extension.empty() &&
            strcasecmp(extension.c_str(), dot) == 0)
            return docTemplate;
    }
    return first;
}

CDocument *CTessalyApp::OpenDocumentFile(const char *path)
{
    // Recorded before the open is tried, so it holds the requested path even when the open fails.
    // The recent lists below get successful opens only.
    CTessalyDoc::s_lastRequestedPath = path;
    CDocTemplate *docTemplate = TemplateForPath(path);
    CDocument *doc = docTemplate != nullptr ? docTemplate->OpenDocumentFile(path) : nullptr;
    if (doc != nullptr) {
        AddToRecentFileList(path);
        if (CMainFrame *frame = MainFrame(); frame != nullptr)
            frame->AddRecentDocument(doc, TRUE);
    }
    return doc;
}

// A picture without a file path can't be opened this way and gives null, as does a null picture.
CDocument *CTessalyApp::OpenPictureWindow(PICTURE *picture)
{
    const TY_PATH *path = picture != nullptr ? picture->viewFilePath() : nullptr;
    return path != nullptr ? OpenPictureFileWindow(path->viewString()) : nullptr;
}

// A window on a picture the session holds (one a conversion made): the
// native document opens the picture's own file, which the picture cache
// answers with the picture itself, and takes it over.
CDocument *CTessalyApp::OpenPictureFileWindow(const char *path)
{
    CMultiDocTemplate *native = nullptr;
    // The native template is used whatever the path's extension, unlike OpenDocumentFile, which
    // goes through TemplateForPath.
    FindTemplateByName(&native, 5100);
    if (native == nullptr || path == nullptr || *path == '\0')
        return nullptr;
    // The flag stands only while the document is opened and attached. No return lies between here
    // and the line that clears it, so a failed open clears it too; keep it so when adding early
    // exits.
    m_creatingDocument = 1;
    CDocument *doc = native->OpenDocumentFile(path, TRUE);
    if (auto *tsy = dynamic_cast<CTsyDoc *>(doc); tsy != nullptr) {
        tsy->AttachOpenedPicture();
        tsy->UpdateTitle(tsy->GetTitle().c_str());
        if (CMainFrame *frame = MainFrame(); frame != nullptr)
            frame->AddRecentDocument(doc, TRUE);
    }
    m_creatingDocument = 0;
    return doc;
}

// The second parameter is not used. A failed open leaves full-screen mode as it was, because
// placing happens only after success.
void CTessalyApp::OpenAndPlaceDocument(const char *path, BOOL)
{
    if (OpenDocumentFile(path) == nullptr)
        return;
    PlaceActiveChild();
}

void CTessalyApp::NewImportImageDocument()
{
    CMultiDocTemplate *importTemplate = nullptr;
    FindTemplateByName(&importTemplate, 5118);
    if (importTemplate == nullptr)
        return;
    // A null path asks the template for a new document instead of one read from a file.
    CDocument *doc = importTemplate->OpenDocumentFile(nullptr, TRUE);
    if (doc == nullptr)
        return;
    PlaceActiveChild();
    if (CMainFrame *frame = MainFrame(); frame != nullptr)
        frame->AddRecentDocument(doc, TRUE);
    m_creatingDocument = 0;
}

void CTessalyApp::UpdateAllDocuments(int32_t value)
{
    // Goes through the documents of every template, since each file kind keeps its own list;
    // documents that are not a CTessalyDoc are skipped.
    for (const auto &docTemplate : DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents())
            if (auto *tessaly = dynamic_cast<CTessalyDoc *>(doc); tessaly != nullptr)
                tessaly->ApplyUnitChange(value);
}

// A new child ends full-screen mode (the window that went full screen
// comes back, the new one takes its form).  The Tools palette is not part
// of the program yet, so the child keeps the place the frame gave it.
void CTessalyApp::PlaceActiveChild()
{
    if (CMainFrame *frame = MainFrame(); frame != nullptr && frame->IsFullScreen())
        frame->RestoreFromFullScreen(frame->MDIGetActive());
}

// Gives null before InitEngine has set the frame, while the destructor deletes it, and for a main
// window of another class, so callers that may run at those times have to test the result.
CMainFrame *CTessalyApp::MainFrame() const
{
    return m_pMainWnd != nullptr && m_pMainWnd->IsKindOf(RUNTIME_CLASS(CMainFrame))
               ? static_cast<CMainFrame *>(m_pMainWnd)
               : nullptr;
}

// The window's outer rectangle, frame included, becomes the rectangle
// given, as the one kept at the last hide was read: the window's frame
// would otherwise grow it at every show.
void CTessalyApp::PlaceOuterRect(CWnd *window, const CRect &outer)
{
    window->MoveWindow(outer);
    CRect got;
    window->GetWindowRect(&got);
    // The second move corrects by the amount the first one missed. If a left edge of 100 was asked
    // for and 96 came out, this asks for 2 * 100 - 96 = 104, which lands on 100 as long as the
    // offset stays the same.
    if (got != outer)
        window->MoveWindow(CRect{2 * outer.left - got.left, 2 * outer.top - got.top, 2 * outer.right - got.right,
                                 2 * outer.bottom - got.bottom});
}

void CTessalyApp::ShowMainWindow(BOOL show)
{
    CMainFrame *frame = MainFrame();
    if (frame == nullptr)
        return;
    if (show) {
        // Used once: the maximized state noted at start-up applies to the first show, and later
        // shows follow what the last hide recorded.
        if (m_wasMaximized) {
            m_placement.showCmd = SW_SHOWMAXIMIZED_PLACEMENT;
            m_wasMaximized = 0;
        }
        // The placement kept from the last run or the last hide.
        // A window shown normally is placed once it stands, with its frame.
        const CRect &normal = m_placement.rcNormalPosition;
        // An empty rectangle means no usable placement, and the window then stays where it is.
        const bool placed = normal.Width() > 0 && normal.Height() > 0;
        if (m_placement.showCmd == SW_SHOWMAXIMIZED_PLACEMENT) {
            // The normal rectangle is set before maximizing, so that restoring the window later
            // has that size to go back to.
            if (placed)
                frame->MoveWindow(normal);
            frame->ShowWindow(SW_MAXIMIZE);
        } else {
            frame->ShowWindow(SW_SHOWNORMAL);
            if (placed)
                PlaceOuterRect(frame, normal);
        }
        frame->ShowEditingWindows(TRUE);
        frame->ActivateFromOutside();
        EndBusyCursor();
        AfxScriptLog("shown");
        if (m_session != nullptr) {
            // What the user sees from now on starts from a stored version.
            PICTURE *picture = nullptr;
            m_session->viewCurrentPicture(&picture);
            if (picture != nullptr && !errorPending())
                SESSION_PICTURE_OPS::current()->storeVersion(picture, 1);
            // Catches an error from finding the picture or storing its version, as well as one
            // already pending, in which case no version was stored.
            if (errorPending())
                ShowPendingError();
        }
    } else {
        // A maximized frame keeps the rectangle it had before.
        if (!frame->IsZoomed()) {
            CRect rect;
            frame->GetWindowRect(&rect);
            m_placement.rcNormalPosition = rect;
        }
        // Read while the frame is still on show, so the next show brings back the state the user
        // left.
        m_placement.showCmd = frame->IsZoomed() ? SW_SHOWMAXIMIZED_PLACEMENT : SW_SHOWNORMAL_PLACEMENT;
        frame->ShowWindow(SW_HIDE);
        // Has to come before the editing windows are hidden on the next line, or the record would
        // be of palettes already put away.
        frame->RecordPaletteVisibility();
        frame->ShowEditingWindows(FALSE);
        EndBusyCursor();
        AfxScriptLog("hidden");
    }
}

void CTessalyApp::EndBusyCursor()
{
    // A long operation's busy cursor would stay until the mouse moved.
    SetCursor(AfxLoadStandardCursor(IDC_ARROW));
}

// Returns TRUE whenever an error was pending, even if no box appeared, so callers learn of the
// error and not of the display.
BOOL CTessalyApp::ShowPendingError()
{
    if (!errorPending())
        return FALSE;
    // The code is read before the text is taken, so the test for a silent abort doesn't depend on
    // what taking the text does to the error slots. The text is taken for a quiet session as well;
    // only the box is left out.
    int32_t code = errorCode[errorLevel];
    bool quiet = m_session != nullptr && m_session->isQuiet();
    const std::string text = takeErrorBoxText();
    if (!quiet && code != ERR_SILENT_ABORT)
        if (MESSAGE_HOST *host = currentMessageHost(); host != nullptr)
            host->showMessageBox(text.c_str(), "", 0);
    return TRUE;
}

// ---- What the session asks.

SESSION_DOCUMENT *CTessalyApp::openDocumentWindow(const char *path)
{
    // Both a failed open and a document of another class come back as null.
    return dynamic_cast<CTessalyDoc *>(OpenPictureFileWindow(path));
}

// The pointer alone is not enough: the window object can exist while its window does not, so both
// are tested.
bool CTessalyApp::hasMainWindow() { return m_pMainWnd != nullptr && m_pMainWnd->IsWindow(); }

bool CTessalyApp::hasMainClientWindow() { return hasMainWindow(); }

void CTessalyApp::invalidateMainWindow()
{
    if (hasMainWindow())
        m_pMainWnd->Invalidate();
}

bool CTessalyApp::viewMainClientSize(int32_t *width, int32_t *height)
{
    // On FALSE the two outputs are left as they were, so the caller must check the result before
    // using them.
    if (!hasMainWindow())
        return false;
    CRect client;
    m_pMainWnd->GetClientRect(&client);
    *width = client.Width();
    *height = client.Height();
    return true;
}

// The session calls this without knowing of the Locator; the active frame's view goes to the
// callback set in CreateColorPanels. Without a callback, a main frame or an active frame nothing
// happens.
void CTessalyApp::updateLocator()
{
    if (!m_locatorUpdate)
        return;
    if (CMainFrame *frame = MainFrame(); frame != nullptr)
        if (CFrameWnd *active = frame->GetActiveFrame(); active != nullptr)
            m_locatorUpdate(active->GetActiveView());
}
