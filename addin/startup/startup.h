// The startup library: when the presentation host loads the add-in, Start
// moves an older installation of the add-in edition over to the current
// one (the host's add-in list, the engine's D-Bus activation, the
// registry roots, the user's libraries and the desktop entries).  It always
// answers 1 and reports only through five message boxes.
#pragma once
#include <cstdint>
#include <string>

class HOST_MODEL;

extern "C" __attribute__((visibility("default"))) int32_t Start(HOST_MODEL *host);

// Names this library and the installer share with the files they touch.
namespace addin_names {
constexpr const char *OLD_BAR = "Ambrisk: Lumaweave FX";
constexpr const char *OLD_ENGINE = "LWX";
constexpr const char *ENGINE = "lensworks-engine";
constexpr const char *ENGINE_SERVICE = "org.lensworks.Engine";
constexpr const char *ENGINE_CLASS_KEY = "CLSID\\{6C1E2F40-2A9B-4E57-9D0B-4C5A7E1F3B21}\\LocalServer32";
constexpr const char *DIALOG_CLASS_KEY = "CLSID\\{6C1E2F41-2A9B-4E57-9D0B-4C5A7E1F3B21}\\InProcServer32";
constexpr const char *DIALOG_TYPELIB_KEY = "TypeLib\\{6C1E2F42-2A9B-4E57-9D0B-4C5A7E1F3B21}\\1.0\\0\\win32";
constexpr const char *SIBLING_CLASS_KEY = "CLSID\\{6C1E2F43-2A9B-4E57-9D0B-4C5A7E1F3B21}\\InProcServer32";
constexpr const char *ADDIN_KEY_9 = "SOFTWARE\\Microsoft\\Office\\9.0\\PowerPoint\\DLL Addins\\LumaweaveFX";
constexpr const char *ADDIN_KEY_8 = "SOFTWARE\\Microsoft\\Office\\8.0\\PowerPoint\\DLL Addins\\LumaweaveFX";
constexpr const char *UNINSTALL_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumaweave FX";
constexpr const char *APP_PATHS_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const char *PRODUCT_KEY = "Software\\Orvalen\\Lumaweave FX";
}  // namespace addin_names

// Test access: the folders the library holds between calls, and a reset to
// the state of a freshly loaded library.
struct STARTUP_STATE {
    std::string oldDir, dllDir, commonDir;
    int32_t newerVersion = 0;
};
__attribute__((visibility("default"))) STARTUP_STATE &startupState();
