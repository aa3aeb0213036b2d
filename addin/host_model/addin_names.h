/*
 * Holds fixed spellings of bar, engine and registry names as compile-time constants. The registry
 * paths carry no root key, so the code that opens one has to supply it.
 */
#pragma once

// Names the startup library and the installer share with the files they touch.
namespace addin_names {
constexpr const char *OLD_BAR = "Ambrisk: Lumaweave FX";
constexpr const char *OLD_ENGINE = "LWX";
constexpr const char *ENGINE = "lensworks-engine";
constexpr const char *ENGINE_SERVICE = "org.lensworks.Engine";
// LocalServer32 registers an executable that runs as its own process, InProcServer32 a DLL loaded
// into the caller. The four GUIDs here differ by one digit, 40 to 43.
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
