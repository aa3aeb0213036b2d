// CTessalyApp: the engine's application object.  At start it decides, by
// owning the bus name org.lensworks.Engine, whether this process is the
// engine or a second copy that hands its words (the arguments that do not
// begin with '-') to the running one; the engine builds the seventeen
// document templates, the session and the main frame, and runs hidden for
// its automation client (--automation, --embedding) or shown as an editor
// (--editor).  A bare start registers the engine with the desktop (a bus
// activation file and a desktop entry under the XDG data folder), says
// that the engine is not a program of its own and ends.
//
// While it runs it drives idle work (render slices of the current picture,
// then of the pending pictures), opens documents for the shell, the
// recent-file list, the automation object and the main frame, keeps the
// "Apps" preferences and owns the application's commands.
#pragma once

#include "app/afx/afx_multidoc.h"
#include "app/afx/afx_wnd.h"
#include "editor/session.h"
#include "text/text_op.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DOCVIEW_HOST;
class BUS_CONNECTION;
struct BUS_METHOD;
class CMainFrame;
class CColorPaletteDialog;
class CColorPanelCommands;
class CBrushesPaletteCommands;
class CShellPalettes;
class CShellFrameWindows;
class CShellKeyframes;
class CDensitometerHost;
class CProgressFront;
class CSizeCommands;
class CFindReplaceCommands;
class CFillCommands;
class CPreferenceCommands;
class CDialogCommands;
class CViewOutputCommands;
class PANEL_SHELL;
class LOCATOR_VIEW_LINK;
class SIZE_DOCUMENT_LINK;
class SHELL_LENS_EDITOR_LINK;
class SHELL_TOOL_PALETTE_HOST;
class SHELL_BRUSH_COLOR_HOST;
class SHELL_EFFECT_DIALOG_HOST;
class SHELL_TOOL_ACTIONS;
class TOOL_ACTION_HOST;
class CTessalyDoc;
class CTessalyView;
class MESSAGE_HOST;

// The bus names the engine serves under.
constexpr const char *ENGINE_BUS_NAME = "org.lensworks.Engine";
constexpr const char *ENGINE_OBJECT_PATH = "/org/lensworks/Engine";
constexpr const char *ENGINE_SHELL_INTERFACE = "org.lensworks.Engine.Shell";

// What idle processing renders, in slices: the current picture's pending
// pieces and the session's pending pictures.  The engine's own reads the
// session; tests and benchmarks install theirs.
class IDLE_RENDERING {
public:
    virtual ~IDLE_RENDERING() = default;
    virtual bool hasCurrentPicture() = 0;
    // Whether the current picture's source store still has pending pieces.
    virtual bool currentHasPendingPieces() = 0;
    // One slice of the current picture: non-zero when it did work.
    virtual int renderCurrentSlice() = 0;
    virtual bool hasCurrentEditor() = 0;
    // The pending-picture list's length; -1 when there is no list.
    virtual int32_t pendingPictureCount() = 0;
    // One slice of the pending picture at the index: non-zero when it did
    // work.  An error stays pending.
    virtual int renderPendingSlice(int32_t index) = 0;
    // A few of the reduced copies zoomed-out windows wait for (the current
    // editor's first): non-zero when it made some.  An error stays pending.
    virtual int buildReducedCopiesSlice() { return 0; }
};

// Reduced copies one idle slice makes: a few cells, so that the main
// thread never waits long for the copies of a whole window.
constexpr int32_t IDLE_REDUCED_COPY_CELLS = 2;

// The Windows placement the "Apps" WP* keys keep.
struct WINDOWPLACEMENT {
    int32_t length = 44;
    int32_t flags = 0;
    int32_t showCmd = 0;
    CPoint ptMinPosition;
    CPoint ptMaxPosition;
    CRect rcNormalPosition;
};
constexpr int32_t SW_SHOWNORMAL_PLACEMENT = 1;
constexpr int32_t SW_SHOWMAXIMIZED_PLACEMENT = 3;

class SHELL_PASTE_HOST;

class CTessalyApp : public CWinApp, public SESSION_APP_HOST {
public:
    // How the program was asked to run.
    enum START_MODE { START_BARE, START_AUTOMATION, START_EDITOR };
    struct COMMAND_LINE {
        START_MODE mode = START_BARE;
        // The arguments that do not begin with '-', nor are the switches
        // /Automation and /Embedding, in order.
        std::vector<std::string> words;
        bool hasArguments = false;
        // "-u" and the count after it, when it is a number: the undo level
        // count the session is made with (the session checks the count).
        bool hasUndoLevels = false;
        std::string undoLevels;
    };
    static COMMAND_LINE ParseCommandLine(int argc, const char *const *argv);

    CTessalyApp();
    ~CTessalyApp() override;

    void SetCommandLine(const COMMAND_LINE &line) { m_commandLine = line; }
    // The exit status of a start that ended in InitInstance without being
    // a failure (a second start that handed its words over: 0); -1 else.
    static int s_startExitStatus;
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(int32_t lCount) override;
    // The application's own commands, then the size and lens dialogs' and
    // the colour panels'.
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    CDocument *OpenDocumentFile(const char *path);

    // ---- Start-up.
    // Owns the bus name: FALSE when another engine owns it (the words are
    // handed to it first) or the bus refuses.  Without a session bus an
    // editor runs alone (TRUE) and an automation start fails (FALSE).
    BOOL EnforceSingleInstance();
    // Calls HandOff(words) (when there were arguments) and Activate() on
    // the running engine.
    BOOL HandOffToRunningEngine(BUS_CONNECTION &bus);
    // Writes the bus activation file and the desktop entry.
    BOOL RegisterServer();
    // The engine without its bus: templates, session, main frame,
    // preferences, all hidden.  FALSE when the main frame cannot be made.
    BOOL InitEngine();
    void AddTemplates();
    // Serves org.lensworks.Engine.Shell on the bus.
    void ServeShell();
    // Further methods of the Shell interface: the engine program's
    // application adds the automation object's factory.
    virtual void AddShellMethods(std::vector<BUS_METHOD> &methods) { (void)methods; }
    BUS_CONNECTION *Bus() const { return m_bus.get(); }

    // ---- Preferences.
    void LoadPreferences();
    // Whether a kept main-window rectangle can be a window on the screens.
    static bool PlacementFitsTheScreens(const CRect &rect);
    void SavePreferences();
    int32_t GetDialogAttributes(int32_t *attributes);
    void SetDialogAttributes(int32_t attributes);

    // ---- Documents.
    void FindTemplateByName(CMultiDocTemplate **out, int32_t stringId);
    CDocTemplate *TemplateForPath(const char *path);
    CDocument *OpenPictureWindow(PICTURE *picture);
    CDocument *OpenPictureFileWindow(const char *path);
    void OpenAndPlaceDocument(const char *path, BOOL checkOverlay);
    void NewImportImageDocument();
    void UpdateAllDocuments(int32_t value);
    void PlaceActiveChild();
    void ShowMainWindow(BOOL show);
    static void PlaceOuterRect(CWnd *window, const CRect &outer);
    CMainFrame *MainFrame() const;

    // The standard error box: TRUE when an error was pending (shown unless
    // quiet or the silent abort; the slot cleared).
    BOOL ShowPendingError();
    // The cursor a long operation left is the arrow again.
    static void EndBusyCursor();

    // ---- Commands.
    void OnFileNew();
    void OnFileOpen();
    BOOL OnOpenRecentFile(UINT nID);
    void OnRecentFile(UINT nID);
    void OnAppAbout();
    void OnAppExit();
    void OnUpdatePageSetup(CCmdUI *pCmdUI);
    void OnUpdateDocumentCommand(CCmdUI *pCmdUI);
    void OnUpdateColorMode(CCmdUI *pCmdUI);
    // The Open dialog's filter: the strings joined, each '|' a NUL; the
    // count of entries added.
    static std::string BuildOpenFileFilter(int *customCount);
    // The path the About box's licence button opens: the add-in's folder
    // from its class registration, then "LicenseAgreement.txt"; empty when
    // the registration is missing.
    static std::string LicenceAgreementPath();
    // Opens the licence text with the desktop's opener (message when the
    // file is missing).
    static void OpenLicenceAgreement();

    // Lets the user define or change a text operation's text.
    Boolean EditTextOp(TEXT_OP *op);

    // ---- What the session asks of the application.
    SESSION_DOCUMENT *openDocumentWindow(const char *path) override;
    bool hasMainWindow() override;
    bool hasMainClientWindow() override;
    void invalidateMainWindow() override;
    bool viewMainClientSize(int32_t *width, int32_t *height) override;
    void updateLocator() override;
    // Every image of an animation run goes to the keyframes' CollectFrame.
    void takeIntermediateImage(PIX_STORE *image) override;

    // The active view when it is a picture view.
    CTessalyView *ActiveTessalyView() const;
    // The view's Web Saver and printing commands.
    CViewOutputCommands *OutputCommands() const { return m_outputCommands.get(); }
    // The current picture's pixel type; FALSE without a current picture.
    virtual BOOL CurrentPictureType(int32_t *type);

    // ---- State (the members of the application object).
    WINDOWPLACEMENT m_placement;
    int32_t m_creatingDocument = 0;
    int32_t m_openedByUser = 0;
    int32_t m_frameworkIdleLevel = INT_MAX;
    int32_t m_mainFrameIdleLevel = INT_MAX;
    int32_t m_pendingIndex = 0;
    int32_t m_presentation = 0;
    int32_t m_wasMaximized = 0;
    int16_t m_version = 2;
    int16_t m_unit = 0;
    uint8_t m_ruler = 0;
    int16_t m_rulerId = 6150;
    int32_t m_progressLocX = 1, m_progressLocY = 0;
    int32_t m_effectDlgLocX = 0, m_effectDlgLocY = 0;
    uint8_t m_sound = 1;
    int16_t m_rgbProf = 0, m_cmykProf = 0;
    int32_t m_rgbIntent = 0, m_cmykIntent = 0;
    int32_t m_palettes = 3;
    // The engine ends when its frame is hidden by a close (an editor
    // started on its own has no client to return to).
    BOOL m_endsWhenHidden = FALSE;

    // What idle processing renders (the session's unless replaced).
    IDLE_RENDERING *m_pIdleRendering = nullptr;
    // The lens editor's view of the main frame (the Operation List
    // palette is set on it while the palette's window exists).
    SHELL_LENS_EDITOR_LINK *LensEditorLink() const { return m_lensEditorLink.get(); }
    // The Locator panel's update from a view, while the panel exists.
    std::function<void(CView *)> m_locatorUpdate;

    DECLARE_MESSAGE_MAP()

private:
    void EndSession();
    COMMAND_LINE m_commandLine;
    std::unique_ptr<BUS_CONNECTION> m_bus;
    std::unique_ptr<IDLE_RENDERING> m_sessionRendering;
    std::unique_ptr<MESSAGE_HOST> m_messageHost;
    std::unique_ptr<DOCVIEW_HOST> m_docviewHost;
    std::unique_ptr<SHELL_PASTE_HOST> m_pasteHost;
    std::unique_ptr<SIZE_DOCUMENT_LINK> m_sizeLink;
    std::unique_ptr<CSizeCommands> m_sizeCommands;
    std::unique_ptr<CFindReplaceCommands> m_findReplaceCommands;
    std::unique_ptr<CFillCommands> m_fillCommands;
    std::unique_ptr<CPreferenceCommands> m_preferenceCommands;
    std::unique_ptr<CDialogCommands> m_dialogCommands;
    std::unique_ptr<CViewOutputCommands> m_outputCommands;
    // The library's progress display, installed from start-up to the end.
    std::unique_ptr<CProgressFront> m_progressFront;
    std::unique_ptr<PANEL_SHELL> m_panelLink;
    std::unique_ptr<LOCATOR_VIEW_LINK> m_locatorLink;
    std::unique_ptr<CColorPaletteDialog> m_colorPanel;
    std::unique_ptr<CDensitometerHost> m_densitometer;
    std::unique_ptr<CColorPanelCommands> m_colorCommands;
    // The lens editor's shell, installed from the engine's start to its end.
    std::unique_ptr<SHELL_LENS_EDITOR_LINK> m_lensEditorLink;
    // Command 33022 "&Brushes\tCtrl+4": the Brushes palette.
    std::unique_ptr<CBrushesPaletteCommands> m_brushCommands;
    std::unique_ptr<CShellPalettes> m_shellPalettes;
    std::unique_ptr<CShellFrameWindows> m_frameWindows;
    std::unique_ptr<CShellKeyframes> m_keyframes;
    // The tool switcher's palette host, the library's brush-and-colour host
    // and the effect dialogs' host, installed with the panels.
    std::unique_ptr<SHELL_TOOL_PALETTE_HOST> m_toolPaletteHost;
    std::unique_ptr<SHELL_BRUSH_COLOR_HOST> m_brushColorHost;
    std::unique_ptr<SHELL_EFFECT_DIALOG_HOST> m_effectDialogHost;
    std::unique_ptr<SHELL_TOOL_ACTIONS> m_toolActions;
    TOOL_ACTION_HOST *m_previousToolActions = nullptr;
    // Makes the Colors panel (hidden) and the Densitometer's host over the
    // frame, and the commands that show them; undone before the frame goes.
    void CreateColorPanels(CWnd *frame);
    void DestroyColorPanels();
    std::unique_ptr<SESSION> m_session;
    TEXT_EDIT_COMMAND *m_previousTextCommand = nullptr;
    std::unique_ptr<TEXT_EDIT_COMMAND> m_textCommand;
    BOOL m_ownsName = FALSE;
};

// The application object, or null.
CTessalyApp *TessalyApp();
