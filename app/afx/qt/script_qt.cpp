#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

QString withoutMnemonic(QString text) { return text.remove('&').section('\t', 0, 0); }

void pressKey(const QString &chord)
{
    Qt::KeyboardModifiers modifiers;
    QStringList parts = chord.split('+');
    QString key = parts.takeLast();
    for (const QString &m : parts) {
        if (m == "Ctrl") modifiers |= Qt::ControlModifier;
        if (m == "Shift") modifiers |= Qt::ShiftModifier;
    }
    int code = key.size() == 1 ? int(key.at(0).toUpper().unicode()) : 0;
    QWidget *target = QApplication::focusWidget();
    if (target == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr)
        target = AfxGetApp()->m_pMainWnd->Peer()->widget;
    if (target == nullptr)
        return;
    QKeyEvent press(QEvent::KeyPress, code, modifiers, key.toLower());
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, key.toLower());
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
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

void runSteps(std::shared_ptr<QStringList> steps)
{
    if (steps->isEmpty())
        return;
    QString step = steps->takeFirst();
    QString kind = step.section(':', 0, 0), argument = step.section(':', 1);
    if (kind == "key")
        pressKey(argument);
    else if (kind == "menu")
        triggerMenu(argument);
    else if (kind == "log")
        logLine(argument);
    QTimer::singleShot(0, qApp, [steps]() { runSteps(steps); });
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
