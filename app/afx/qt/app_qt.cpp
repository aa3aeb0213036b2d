// The application object on the Qt loop: idle work from a zero timer armed
// when the loop is about to wait, key translation before dispatch, and the
// profile in the settings file.
#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/res/resource_ids.h"
#include "platform/settings_file.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

QWidget *afxKeyFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr) {
        if (focus != nullptr && (focus == modal || modal->isAncestorOf(focus)))
            return focus;
        QWidget *inner = modal->focusWidget();
        return inner != nullptr ? inner : modal;
    }
    return focus;
}

namespace {

CWinApp *theApp = nullptr;

// Sees every event first: input starts idle work over, keys go through
// the accelerators of the window they are for.
class APP_EVENT_FILTER : public QObject {
public:
    explicit APP_EVENT_FILTER(CWinApp *app) : app(app) {}
    bool eventFilter(QObject *object, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            app->ResetIdle();
            auto *widget = qobject_cast<QWidget *>(object);
            // Held wherever it was pressed: a window that hands its keys
            // to a view leaves them held for the view to read.
            afxNoteKeyHeld(virtualKeyOf(static_cast<QKeyEvent *>(e)), true);
            // Once a key: an unused key goes on to the widgets above the
            // focus, which are not asked again.
            if (widget == nullptr || (afxKeyFocus() != nullptr && widget != afxKeyFocus()))
                break;
            auto *key = static_cast<QKeyEvent *>(e);
            // Up to the window the key is in: a dialog's keys are its own,
            // not its owner frame's accelerators.
            for (QWidget *w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
                if (CWnd *window = windowOfWidget(w); window != nullptr && window->PreTranslateKey(
                        virtualKeyOf(key), keyModifiersOf(key->modifiers())))
                    return true;
            // Then the character it types, up the same windows.
            if (const QString text = key->text(); !text.isEmpty() && text.at(0).unicode() >= 0x20)
                for (QWidget *w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
                    if (CWnd *window = windowOfWidget(w); window != nullptr && window->PreTranslateChar(
                            text.at(0).unicode(), keyModifiersOf(key->modifiers())))
                        return true;
            break;
        }
        case QEvent::KeyRelease: {
            app->ResetIdle();
            auto *widget = qobject_cast<QWidget *>(object);
            auto *key = static_cast<QKeyEvent *>(e);
            if (!key->isAutoRepeat())
                afxNoteKeyHeld(virtualKeyOf(key), false);
            // Held keys repeat as presses only, as the windows expect.
            if (widget == nullptr || key->isAutoRepeat() || (afxKeyFocus() != nullptr && widget != afxKeyFocus()))
                break;
            for (QWidget *w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
                if (CWnd *window = windowOfWidget(w); window != nullptr && window->PreTranslateKeyUp(
                        virtualKeyOf(key), keyModifiersOf(key->modifiers())))
                    return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            app->ResetIdle();
            break;
        default:
            if (e->type() == POSTED_MESSAGE_EVENT::type())
                app->ResetIdle();
            break;
        }
        return false;
    }

private:
    CWinApp *app;
};

} // namespace

struct CWinApp::IMPL {
    QTimer idleTimer;
    APP_EVENT_FILTER filter;
    QMetaObject::Connection aboutToBlock;
    explicit IMPL(CWinApp *app) : filter(app) {}
};

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp *AfxGetApp() { return theApp; }

CWinApp::CWinApp() : m_impl(std::make_unique<IMPL>(this))
{
    theApp = this;
    AttachMainThread();
    m_impl->idleTimer.setSingleShot(true);
    m_impl->idleTimer.setInterval(0);
    QObject::connect(&m_impl->idleTimer, &QTimer::timeout, [this]() {
        if (!OnIdle(m_idleCount++))
            m_idleActive = false;
    });
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(); dispatcher != nullptr)
        m_impl->aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this]() {
            if (m_idleActive && !m_impl->idleTimer.isActive())
                m_impl->idleTimer.start();
        });
    qApp->installEventFilter(&m_impl->filter);
    AfxInstallMessageHost();
}

CWinApp::~CWinApp()
{
    QObject::disconnect(m_impl->aboutToBlock);
    qApp->removeEventFilter(&m_impl->filter);
    AfxRemoveMessageHost();
    if (theApp == this)
        theApp = nullptr;
}

// The first idle call brings the bars of the main frame and of its child
// frames up to date.
BOOL CWinApp::OnIdle(int32_t lCount)
{
    if (lCount != 0 || m_pMainWnd == nullptr || !m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return FALSE;
    auto *frame = static_cast<CFrameWnd *>(m_pMainWnd);
    frame->OnIdleUpdateCmdUI();
    if (frame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        for (CMDIChildWnd *child : static_cast<CMDIFrameWnd *>(frame)->MDIChildren())
            child->OnIdleUpdateCmdUI();
    return FALSE;
}

void CWinApp::ResetIdle()
{
    m_idleCount = 0;
    m_idleActive = true;
}

namespace {
bool mainLoopRunning = false;
bool quitBeforeRun = false;
int quitBeforeRunStatus = 0;
} // namespace

void afxQuitMainLoop(int status)
{
    // Outside the program's loop nothing is ended now (a loop asked to end
    // before it runs would leave every later modal loop ending at once):
    // the loop ends as soon as it starts.
    if (mainLoopRunning) {
        QCoreApplication::exit(status);
        return;
    }
    quitBeforeRun = true;
    quitBeforeRunStatus = status;
}

int CWinApp::Run()
{
    int status = 0;
    if (quitBeforeRun) {
        quitBeforeRun = false;
        status = quitBeforeRunStatus;
    } else {
        mainLoopRunning = true;
        status = QApplication::exec();
        mainLoopRunning = false;
    }
    int exitStatus = ExitInstance();
    return status != 0 ? status : exitStatus;
}

int AfxWinMain(int &argc, char **argv, CWinApp *(*makeApp)())
{
    QApplication qt(argc, argv);
    std::unique_ptr<CWinApp> app(makeApp());
    if (!app->InitInstance())
        return 1;
    AfxStartScriptedInput();
    return app->Run();
}

void CWinApp::OnFileNew() { m_docManager.OnFileNew(); }

void CWinApp::OnAppExit()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->SendMessage(WM_CLOSE);
    else
        afxQuitMainLoop(0);
}

int CWinApp::GetProfileInt(const char *section, const char *entry, int fallback)
{
    return SETTINGS_FILE(SETTINGS_FILE::defaultPath()).readInt(section, entry, fallback);
}

BOOL CWinApp::WriteProfileInt(const char *section, const char *entry, int value)
{
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    settings.writeInt(section, entry, value);
    return settings.save();
}

std::string CWinApp::GetProfileString(const char *section, const char *entry, const char *fallback)
{
    return SETTINGS_FILE(SETTINGS_FILE::defaultPath()).readString(section, entry, fallback);
}

BOOL CWinApp::WriteProfileString(const char *section, const char *entry, const char *value)
{
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    return settings.writeString(section, entry, value) && settings.save();
}

void CWinApp::AddToRecentFileList(const char *path)
{
    std::vector<std::string> files = RecentFiles();
    std::erase(files, std::string(path));
    files.insert(files.begin(), path);
    files.resize(std::min<std::size_t>(files.size(), 4));
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    for (std::size_t i = 0; i < files.size(); ++i)
        settings.writeString("Recent File List", ("File" + std::to_string(i + 1)).c_str(), files[i]);
    settings.save();
}

std::vector<std::string> CWinApp::RecentFiles()
{
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    std::vector<std::string> files;
    for (int i = 1; i <= 4; ++i) {
        std::string file = settings.readString("Recent File List", ("File" + std::to_string(i)).c_str(), "");
        if (!file.empty())
            files.push_back(file);
    }
    return files;
}
