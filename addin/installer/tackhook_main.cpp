// The program `tackhook`: the command line, or the Reconfigure dialog when
// there is no argument.
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <unistd.h>

#include "addin/host_model/host_model.h"
#include "addin/installer/tackhook.h"
#include "addin/installer/tackhook_dialog.h"
#include "platform/message_host.h"

namespace {

// Answers for the message host with Qt boxes. Yes becomes TACKHOOK_IDYES; any other answer to a
// question becomes 7, which callers take as no.
class BOX_MESSAGE_HOST : public MESSAGE_HOST {
public:
    int32_t showMessageDialog(const char *text) override { return showMessageBox(text, "Tackhook", 0); }
    int32_t showMessageBox(const char *text, const char *caption, int32_t style) override
    {
        if (style == TACKHOOK_MB_YESNO_QUESTION)
            return QMessageBox::question(nullptr, caption, QString::fromUtf8(text)) == QMessageBox::Yes
                       ? TACKHOOK_IDYES
                       : 7;
        QMessageBox::information(nullptr, caption, QString::fromUtf8(text));
        return 1;
    }
};

}  // namespace

// Sets up the context and tries the command line first; the dialog opens only when that returns
// -1, for no arguments.
int main(int argc, char **argv)
{
    // Needed before any message box, so it is made for the command line too.
    QApplication application(argc, argv);
    BOX_MESSAGE_HOST messages;
    installMessageHost(&messages);
    HOST_MODEL host(HOST_MODEL::defaultPath());
    TACKHOOK_CONTEXT context;
    context.host = &host;
    char folder[4096];
    // On failure the folder stays empty, which addInterface tests for before it records the old
    // engine's path.
    if (::getcwd(folder, sizeof folder) != nullptr)
        context.currentFolder = folder;
    // Without a screen the default height of 768 stays.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        context.screenHeight = screen->geometry().height();
    context.launch = [](const std::string &program, const std::vector<std::string> &arguments) {
        QStringList list;
        for (const std::string &argument : arguments)
            list << QString::fromStdString(argument);
        // The arguments go as a list, so blanks in a path do not split it.
        return QProcess::startDetached(QString::fromStdString(program), list);
    };
    std::vector<std::string> arguments(argv + 1, argv + argc);
    int32_t code = tackhook::runCommandLine(arguments, context);
    if (code >= 0)
        return code;
    TACKHOOK_DIALOG dialog(context);
    dialog.exec();
    return 0;
}
