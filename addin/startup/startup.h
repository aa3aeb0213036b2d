// The startup library: when the presentation host loads the add-in, Start
// moves an older installation of the add-in edition over to the current
// one (the host's add-in list, the engine's D-Bus activation, the
// registry roots, the user's libraries and the desktop entries).  It always
// answers 1 and reports only through five message boxes.
#pragma once
#include <cstdint>
#include <string>

#include "addin/host_model/addin_names.h"

class HOST_MODEL;

extern "C" __attribute__((visibility("default"))) int32_t Start(HOST_MODEL *host);


// Test access: the folders the library holds between calls, and a reset to
// the state of a freshly loaded library.
struct STARTUP_STATE {
    std::string oldDir, dllDir, commonDir;
    int32_t newerVersion = 0;
};
__attribute__((visibility("default"))) STARTUP_STATE &startupState();
