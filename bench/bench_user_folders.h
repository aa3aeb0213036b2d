// Benchmarks make sessions, which keep their folders (scratch files among
// them), media library and settings in the user's data and config folders.
// These point those at a folder of this process under the temporary folder,
// so that a benchmark run leaves the home folder alone.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/temp_folder.h"

inline void useBenchUserFolders()
{
    const std::string user = systemTempFolder() + "lw-bench-user-" + std::to_string(currentProcessId()) + "/";
    ::setenv("XDG_DATA_HOME", (user + "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (user + "config").c_str(), 1);
}
