// Tackhook: adds the add-in's menu entries, toolbar buttons and add-in file
// to the presentation host, or removes them, and starts the uninstaller
// after a complete removal.  This part holds no Qt: the dialog and the
// program's start-up are in tackhook_dialog.cpp and tackhook_main.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HOST_MODEL;

struct TACKHOOK_CONTEXT {
    HOST_MODEL *host = nullptr;
    // The current folder; the add-in file and the old engine are looked
    // for there.
    std::string currentFolder;
    int32_t screenHeight = 768;
    // Host errors go to a message box in the dialog, to stderr on the
    // command line.
    bool commandLine = true;
    // Starts a program without waiting; false when it cannot be started.
    std::function<bool(const std::string &program, const std::vector<std::string> &arguments)> launch;
    // The wait cursor around an operation (may be empty).
    std::function<void(bool busy)> busy;
};

// Message box styles and answers as the message host takes them.
constexpr int32_t TACKHOOK_MB_OK = 0, TACKHOOK_MB_YESNO_QUESTION = 0x24, TACKHOOK_IDYES = 6;

namespace tackhook {
// The string table.
const char *text(int32_t id);
// Acts on the command-line arguments (without the program's name): the
// exit code, 0 unless a host error ended an operation.  No argument: the
// caller shows the dialog (answers -1).
int32_t runCommandLine(const std::vector<std::string> &arguments, TACKHOOK_CONTEXT &context);
// 1 when the operation ran to its end, 0 when it stopped early.
int32_t addInterface(TACKHOOK_CONTEXT &context);
int32_t removeInterface(TACKHOOK_CONTEXT &context);
void runUninstaller(TACKHOOK_CONTEXT &context);
// Whether "Interface" of the product key reads "Loaded" (any case).
bool interfaceLoaded();
}  // namespace tackhook
