// lensworks-engine: the picture-effects engine.  `--automation` (or
// `--embedding`, `/Automation`, `/Embedding`) runs it hidden for its
// automation client over the session bus; `--editor [files]` shows the main
// window and opens the files; a start while an engine runs hands the files
// to it and ends.  A bare start registers the engine with the desktop and
// ends with status 1.
#include "app/automation/automation_bus.h"
#include "app/shell/app_objects.h"

namespace {

CTessalyApp::COMMAND_LINE commandLine;

} // namespace

int main(int argc, char **argv)
{
    commandLine = CTessalyApp::ParseCommandLine(argc, argv);
    APP_OBJECTS objects;
    int status = AfxWinMain(argc, argv, []() -> CWinApp * {
        auto *app = new CAutomationApp;
        app->SetCommandLine(commandLine);
        return app;
    });
    return CTessalyApp::s_startExitStatus >= 0 ? CTessalyApp::s_startExitStatus : status;
}
