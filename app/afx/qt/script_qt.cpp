#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <vector>

namespace {

QString withoutMnemonic(QString text) { return text.remove('&').section('\t', 0, 0); }

// Named keys: their Qt key and the character they type.
struct NAMED_KEY {
    const char *name;
    int key;
    const char *text;
};
constexpr NAMED_KEY kNamedKeys[] = {
    {"Return", Qt::Key_Return, "\r"}, {"Enter", Qt::Key_Enter, "\r"}, {"Escape", Qt::Key_Escape, "\x1b"},
    {"Tab", Qt::Key_Tab, "\t"}, {"Space", Qt::Key_Space, " "}, {"Backspace", Qt::Key_Backspace, "\b"},
    {"Delete", Qt::Key_Delete, ""}, {"Up", Qt::Key_Up, ""}, {"Down", Qt::Key_Down, ""},
    {"Left", Qt::Key_Left, ""}, {"Right", Qt::Key_Right, ""}, {"Home", Qt::Key_Home, ""},
    {"End", Qt::Key_End, ""},
};

QWidget *keyTarget()
{
    if (QWidget *focus = afxKeyFocus(); focus != nullptr)
        return focus;
    if (AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr && AfxGetApp()->m_pMainWnd->Peer() != nullptr)
        return AfxGetApp()->m_pMainWnd->Peer()->widget;
    return nullptr;
}

void sendKey(int code, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QWidget *target = keyTarget();
    if (target == nullptr)
        return;
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QPointer<QWidget> alive(target);
    QCoreApplication::sendEvent(target, &press);
    if (alive)
        QCoreApplication::sendEvent(target, &release);
}

void pressKey(const QString &chord)
{
    Qt::KeyboardModifiers modifiers;
    QStringList parts = chord.split('+');
    QString key = parts.takeLast();
    for (const QString &m : parts) {
        if (m == "Ctrl") modifiers |= Qt::ControlModifier;
        if (m == "Shift") modifiers |= Qt::ShiftModifier;
    }
    for (const NAMED_KEY &named : kNamedKeys)
        if (key == QLatin1String(named.name)) {
            sendKey(named.key, modifiers, QString::fromLatin1(named.text));
            return;
        }
    int code = key.size() == 1 ? int(key.at(0).toUpper().unicode()) : 0;
    QString text = modifiers & Qt::ShiftModifier ? key.toUpper() : key.toLower();
    if (modifiers & Qt::ControlModifier)
        text.clear();
    sendKey(code, modifiers, text);
}

void typeText(const QString &text)
{
    for (QChar c : text)
        sendKey(int(c.toUpper().unicode()), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
}

struct SCRIPT_STATE {
    bool enabled = false;
    std::deque<std::pair<std::string, std::string>> answers;
    std::vector<std::string> asked;
};

SCRIPT_STATE &scriptState()
{
    static SCRIPT_STATE state = [] {
        SCRIPT_STATE s;
        s.enabled = std::getenv("LW_SCRIPTED_ANSWERS") != nullptr || std::getenv("LW_SCRIPTED_INPUT") != nullptr;
        if (const char *answers = std::getenv("LW_SCRIPTED_ANSWERS"); answers != nullptr)
            for (const QString &entry : QString::fromUtf8(answers).split(';', Qt::SkipEmptyParts))
                s.answers.emplace_back(entry.section('=', 0, 0).trimmed().toStdString(),
                                       entry.section('=', 1).toStdString());
        return s;
    }();
    return state;
}

void triggerMenu(const QString &path)
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr || app->m_pMainWnd == nullptr || app->m_pMainWnd->Peer() == nullptr)
        return;
    auto *main = qobject_cast<QMainWindow *>(app->m_pMainWnd->Peer()->widget.data());
    if (main == nullptr)
        return;
    QString popup = path.section('/', 0, 0), item = path.section('/', 1);
    for (QAction *top : main->menuBar()->actions()) {
        if (top->menu() == nullptr || withoutMnemonic(top->text()) != popup)
            continue;
        emit top->menu()->aboutToShow();
        for (QAction *action : top->menu()->actions())
            if (withoutMnemonic(action->text()) == item && action->isEnabled())
                action->trigger();
    }
}

void logLine(const QString &what)
{
    const char *file = std::getenv("LW_SCRIPT_LOG");
    if (file == nullptr)
        return;
    std::ofstream out(file, std::ios::app);
    if (what == "children") {
        CWinApp *app = AfxGetApp();
        size_t count = 0;
        if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
            count = static_cast<CMDIFrameWnd *>(app->m_pMainWnd)->MDIChildren().size();
        out << "children " << count << "\n";
    }
}

// Type-ahead as a person's keys would have it: a step waits while the
// step before it is still running in a pump of its own (a command making
// its picture window before its dialog shows) and runs once that step
// has returned or while it waits in a modal loop it opened.  Each running
// step remembers how deep in modal loops it began.
std::vector<unsigned> runningSteps;
unsigned modalDepth = 0;

bool stepMustWait(const QElapsedTimer &waiting)
{
    // A step that pumps for long without a dialog (a progress loop the
    // script means to cancel) is not waited for for ever.
    return !runningSteps.empty() && runningSteps.back() >= modalDepth && waiting.elapsed() < 10000;
}

void runSteps(std::shared_ptr<QStringList> steps, std::shared_ptr<QElapsedTimer> waiting = nullptr)
{
    if (steps->isEmpty())
        return;
    if (waiting == nullptr) {
        waiting = std::make_shared<QElapsedTimer>();
        waiting->start();
    }
    if (stepMustWait(*waiting)) {
        QTimer::singleShot(5, qApp, [steps, waiting]() { runSteps(steps, waiting); });
        return;
    }
    QString step = steps->takeFirst();
    QString kind = step.section(':', 0, 0), argument = step.section(':', 1);
    // The next step is queued first: a step that opens a modal dialog
    // returns only when the dialog ends, and the steps that answer it run
    // in the dialog's own loop.
    QTimer::singleShot(0, qApp, [steps]() { runSteps(steps); });
    runningSteps.push_back(modalDepth);
    if (kind == "key")
        pressKey(argument);
    else if (kind == "type")
        typeText(argument);
    else if (kind == "menu")
        triggerMenu(argument);
    else if (kind == "log")
        logLine(argument);
    runningSteps.pop_back();
}

} // namespace

void AfxStartScriptedInput()
{
    const char *script = std::getenv("LW_SCRIPTED_INPUT");
    if (script == nullptr || *script == '\0')
        return;
    auto steps = std::make_shared<QStringList>(QString::fromUtf8(script).split(';', Qt::SkipEmptyParts));
    QTimer::singleShot(0, qApp, [steps]() { runSteps(steps); });
}

void AfxScriptModalLoopEntered() { ++modalDepth; }

void AfxScriptModalLoopLeft() { --modalDepth; }

bool AfxScriptActive() { return scriptState().enabled; }

void AfxScriptEnable(bool on) { scriptState().enabled = on; }

void AfxScriptAnswer(const char *kind, const char *answer) { scriptState().answers.emplace_back(kind, answer); }

bool AfxScriptTakeAnswer(const char *kind, std::string *answer)
{
    auto &answers = scriptState().answers;
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        if (it->first == kind) {
            *answer = it->second;
            answers.erase(it);
            return true;
        }
    }
    return false;
}

void AfxScriptLog(const std::string &line)
{
    scriptState().asked.push_back(line);
    if (const char *file = std::getenv("LW_SCRIPT_LOG"); file != nullptr) {
        std::ofstream out(file, std::ios::app);
        out << line << "\n";
    }
}

const std::vector<std::string> &AfxScriptAsked() { return scriptState().asked; }

void AfxScriptReset()
{
    scriptState().answers.clear();
    scriptState().asked.clear();
}
