#include "app/afx/afx_script.h"
#include "app/afx/afx_ole.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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
    {"End", Qt::Key_End, ""}, {"Execute", Qt::Key_Execute, ""}, {"Help", Qt::Key_Help, ""},
};

// The modifier keys a "hold:" step keeps down for the steps after it.
Qt::KeyboardModifiers heldModifiers;

// Qt takes the modifiers held from the last key or button event: a press of
// no key, to a widget of no window, leaves just these held.
void noteHeldModifiers()
{
    static QWidget *const quiet = new QWidget;
    QKeyEvent none(QEvent::KeyPress, Qt::Key_unknown, heldModifiers);
    QCoreApplication::sendEvent(quiet, &none);
}

QWidget *keyTarget()
{
    if (QWidget *focus = afxKeyFocus(); focus != nullptr)
        return focus;
    // An inactive main window (offscreen there is no window manager to
    // activate it) still knows which of its windows has the focus.
    if (AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr && AfxGetApp()->m_pMainWnd->Peer() != nullptr) {
        QWidget *main = AfxGetApp()->m_pMainWnd->Peer()->widget;
        QWidget *inner = main->focusWidget();
        return inner != nullptr ? inner : main;
    }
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
    // The key's own modifiers are let go after it, as fingers do; those a
    // "hold:" step keeps stay down.
    if (modifiers != heldModifiers)
        noteHeldModifiers();
}

Qt::KeyboardModifiers modifiersOf(const QStringList &names)
{
    Qt::KeyboardModifiers modifiers;
    for (const QString &m : names) {
        if (m == "Ctrl") modifiers |= Qt::ControlModifier;
        if (m == "Shift") modifiers |= Qt::ShiftModifier;
        if (m == "Alt") modifiers |= Qt::AltModifier;
    }
    return modifiers;
}

// "hold:Alt", "hold:Shift+Ctrl": those modifier keys stay down for the
// pointer steps after it until the next "hold:" ("hold:" lets all go).
void holdModifiers(const QString &chord)
{
    heldModifiers = modifiersOf(chord.split('+', Qt::SkipEmptyParts));
    noteHeldModifiers();
}

void pressKey(const QString &chord)
{
    QStringList parts = chord.split('+');
    QString key = parts.takeLast();
    const Qt::KeyboardModifiers modifiers = modifiersOf(parts) | heldModifiers;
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

// Integers of a step's argument ("10,20,200,80"); empty when one is not.
std::vector<int> numbersOf(const QString &argument)
{
    std::vector<int> numbers;
    for (const QString &part : argument.split(',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        numbers.push_back(n);
    }
    return numbers;
}

// The left button's press, moves and release as the window system gives
// them: to the window under the pointer, a move while the button is held
// carries it in its buttons, and the window that took the press has the
// moves and the release until then.
void sendMouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const QPointF local(at), global(target->mapToGlobal(at));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, button, held, heldModifiers);
    QCoreApplication::sendEvent(target, &event);
}

// The deepest window under a point of the top-level window.
QWidget *widgetAt(QWidget *top, QPoint at)
{
    QWidget *child = top->childAt(at);
    return child != nullptr ? child : top;
}

void dragMouse(const QString &argument, bool click)
{
    const std::vector<int> n = numbersOf(argument);
    QWidget *focus = keyTarget();
    const bool path = !click && n.size() >= 6u && n.size() % 2u == 0u;
    const bool counted = click ? n.size() == 2u : (n.size() == 4u || n.size() == 5u || path);
    if (focus == nullptr || !counted)
        return;
    QPointer<QWidget> top(focus->window());
    const QPoint from(n[0], n[1]);
    QPointer<QWidget> target(widgetAt(top, from));
    auto local = [&](QPoint at) { return target->mapFrom(top, at); };
    sendMouse(target, QEvent::MouseMove, local(from), Qt::NoButton);
    // A press gives the focus to the window that takes it on a click, as
    // the window system's would.
    for (QWidget *w = target; w != nullptr && target && top; w = w->parentWidget())
        if ((w->focusPolicy() & Qt::ClickFocus) != 0 || w->focusProxy() != nullptr) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
    // The points the pointer passes: the press, then each corner of a path.
    std::vector<QPoint> corners{from};
    if (!click)
        for (size_t i = 2; i + 1 < (path ? n.size() : 4u); i += 2)
            corners.emplace_back(n[i], n[i + 1]);
    const QPoint to = corners.back();
    const int steps = click ? 0 : n.size() == 5 ? std::max(1, n[4]) : 10;
    bool moved = false;
    auto moveAndRelease = [&]() {
        moved = true;
        for (size_t c = 1; c < corners.size(); ++c) {
            const QPoint a = corners[c - 1], b = corners[c];
            for (int i = 1; i <= steps && target && top; ++i) {
                const QPoint at(a.x() + (b.x() - a.x()) * i / steps, a.y() + (b.y() - a.y()) * i / steps);
                sendMouse(target, QEvent::MouseMove, local(at), Qt::LeftButton);
                QCoreApplication::processEvents();
            }
        }
        if (target && top)
            sendMouse(target, QEvent::MouseButtonRelease, local(to), Qt::NoButton);
    };
    // A press that starts a drag inside the program follows the mouse in a
    // loop of its own until the release: the moves and the release come
    // from that loop, as the window system would deliver them there.
    QTimer dragWatch;
    dragWatch.setInterval(5);
    QObject::connect(&dragWatch, &QTimer::timeout, [&]() {
        if (!AfxIsDragRunning() || moved)
            return;
        dragWatch.stop();
        moveAndRelease();
    });
    dragWatch.start();
    if (target && top)
        sendMouse(target, QEvent::MouseButtonPress, local(from), Qt::LeftButton);
    dragWatch.stop();
    if (!moved)
        moveAndRelease();
}

// "dclick:x,y": a click and then the second press of a double click, as
// the window system delivers them (press, release, double click, release).
void doubleClickMouse(const QString &argument)
{
    const std::vector<int> n = numbersOf(argument);
    dragMouse(argument, true);
    QWidget *focus = keyTarget();
    if (focus == nullptr || n.size() != 2u)
        return;
    QPointer<QWidget> top(focus->window());
    const QPoint at(n[0], n[1]);
    QPointer<QWidget> target(widgetAt(top, at));
    sendMouse(target, QEvent::MouseButtonDblClick, target->mapFrom(top, at), Qt::LeftButton);
    if (target && top)
        sendMouse(target, QEvent::MouseButtonRelease, target->mapFrom(top, at), Qt::NoButton);
}

// "grab:<file>" saves the focused top-level window, "grab:main:<file>"
// the main window whatever has the focus.
void grabWindow(const QString &argument)
{
    const bool main = argument.startsWith("main:");
    const QString file = main ? argument.mid(5) : argument;
    QWidget *window = nullptr;
    if (main && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr && AfxGetApp()->m_pMainWnd->Peer() != nullptr)
        window = AfxGetApp()->m_pMainWnd->Peer()->widget.data();
    else if (QWidget *focus = keyTarget(); focus != nullptr && !main)
        window = focus->window();
    if (window != nullptr && !file.isEmpty())
        window->grab().save(file, "PNG");
}

// "focus:<title>" activates the shown top-level window of that title (a
// palette, say), as a click on its caption would: the steps after it
// type and click there.  "focus:main" is the main window.
void focusWindow(const QString &title)
{
    QWidget *main = AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr &&
                            AfxGetApp()->m_pMainWnd->Peer() != nullptr
                        ? AfxGetApp()->m_pMainWnd->Peer()->widget.data()
                        : nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && (title == "main" ? top == main : top->windowTitle() == title)) {
            top->raise();
            top->activateWindow();
            // The window system's activation comes as an event: the next
            // step finds the window active.
            QCoreApplication::processEvents();
            QWidget *inner = top->focusWidget();
            if (inner == nullptr)
                inner = top->nextInFocusChain() != top && top->isAncestorOf(top->nextInFocusChain())
                            ? top->nextInFocusChain()
                            : top;
            inner->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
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
    // A person cannot reach the menu bar while a modal window is up.
    if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr && modal != main)
        return;
    // Each popup on the way opens (its items brought up to date) before
    // the next name is looked for in it; a disabled menu of the bar or
    // item drops nothing, as for a person.
    const QStringList names = path.split('/');
    if (names.size() < 2)
        return;
    QList<QAction *> actions = main->menuBar()->actions();
    for (qsizetype level = 0; level < names.size(); ++level) {
        QAction *found = nullptr;
        for (QAction *action : actions)
            if (withoutMnemonic(action->text()) == names[level] && action->isEnabled()) {
                found = action;
                break;
            }
        // An item whose text holds a '/' ("Expand/Contract...") is named by
        // the rest of the path.
        if (found == nullptr && level > 0 && level + 1 < names.size()) {
            const QString rest = names.mid(level).join('/');
            for (QAction *action : actions)
                if (withoutMnemonic(action->text()) == rest && action->isEnabled() && action->menu() == nullptr) {
                    found = action;
                    level = names.size() - 1;
                    break;
                }
        }
        if (found == nullptr)
            return;
        if (level + 1 == names.size()) {
            if (found->menu() == nullptr)
                found->trigger();
            return;
        }
        if (found->menu() == nullptr)
            return;
        emit found->menu()->aboutToShow();
        actions = found->menu()->actions();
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
    } else if (what == "windows") {
        // The titles of the shown top-level windows besides the main one.
        QStringList titles;
        CWinApp *app = AfxGetApp();
        QWidget *main = app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->Peer() != nullptr
                            ? app->m_pMainWnd->Peer()->widget.data()
                            : nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != main && top->isVisible())
                titles << top->windowTitle();
        titles.sort();
        out << "windows " << titles.join('|').toStdString() << "\n";
    } else if (what.startsWith("menu ")) {
        // The items of a main-menu popup as the user would see them on
        // opening it: "+" enabled, "-" disabled, "*" checked.
        const QString popup = what.mid(5).trimmed();
        CWinApp *app = AfxGetApp();
        auto *main = app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->Peer() != nullptr
                         ? qobject_cast<QMainWindow *>(app->m_pMainWnd->Peer()->widget.data())
                         : nullptr;
        // "Effects/Fill": a popup inside a popup, each opened on the way.
        QStringList items;
        QList<QAction *> actions = main != nullptr ? main->menuBar()->actions() : QList<QAction *>();
        QMenu *menu = nullptr;
        for (const QString &name : popup.split('/')) {
            menu = nullptr;
            for (QAction *action : actions)
                if (action->menu() != nullptr && withoutMnemonic(action->text()) == name) {
                    menu = action->menu();
                    break;
                }
            if (menu == nullptr)
                break;
            emit menu->aboutToShow();
            actions = menu->actions();
        }
        for (QAction *action : menu != nullptr ? menu->actions() : QList<QAction *>())
            if (!action->isSeparator())
                items << withoutMnemonic(action->text()).section('\t', 0, 0) + (action->isEnabled() ? "+" : "-") +
                             (action->isChecked() ? "*" : "");
        out << "menu " << popup.toStdString() << ": " << items.join('|').toStdString() << "\n";
    } else if (what.startsWith("pixel ")) {
        // The colour the focused top-level window shows at a point.
        const QStringList xy = what.mid(6).split(',');
        QWidget *focus = keyTarget();
        if (focus != nullptr && xy.size() == 2) {
            const QImage shown = focus->window()->grab().toImage();
            const QPoint at(xy[0].trimmed().toInt(), xy[1].trimmed().toInt());
            const QRgb rgb = shown.valid(at) ? shown.pixel(at) : 0;
            out << "pixel " << at.x() << "," << at.y() << " "
                << QString::asprintf("%02x%02x%02x", qRed(rgb), qGreen(rgb), qBlue(rgb)).toStdString() << "\n";
        }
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

void runSteps(std::shared_ptr<QStringList> steps, std::shared_ptr<QElapsedTimer> waiting = nullptr,
              bool flushed = false)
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
    // What the step before posted is handled before the next input comes,
    // as it would be before a person's next key or click: the step comes
    // back after those events, from the loop that handles them, so that a
    // dialog one of them opens takes the steps that follow.
    if (!flushed) {
        QTimer::singleShot(0, qApp, [steps, waiting]() { runSteps(steps, waiting, true); });
        return;
    }
    QString step = steps->takeFirst();
    QString kind = step.section(':', 0, 0), argument = step.section(':', 1);
    // The next step is queued first: a step that opens a modal dialog
    // returns only when the dialog ends, and the steps that answer it run
    // in the dialog's own loop.
    // "wait:ms" lets the program go idle for a while before the next step,
    // as between a person's actions.
    const int pause = kind == "wait" ? std::clamp(argument.toInt(), 0, 60000) : 0;
    QTimer::singleShot(pause, qApp, [steps]() { runSteps(steps); });
    runningSteps.push_back(modalDepth);
    if (kind == "key")
        pressKey(argument);
    else if (kind == "type")
        typeText(argument);
    else if (kind == "menu")
        triggerMenu(argument);
    else if (kind == "log")
        logLine(argument);
    else if (kind == "drag" || kind == "click")
        dragMouse(argument, kind == "click");
    else if (kind == "dclick")
        doubleClickMouse(argument);
    else if (kind == "grab")
        grabWindow(argument);
    else if (kind == "focus")
        focusWindow(argument);
    else if (kind == "hold")
        holdModifiers(argument);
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
