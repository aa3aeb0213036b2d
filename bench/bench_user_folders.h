// Benchmarks make sessions, which keep their folders (scratch files among
// them), media library and settings in the user's data and config folders.
// These point those at a folder of this process under the temporary folder,
// so that a benchmark run leaves the home folder alone.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/session.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

inline void useBenchUserFolders()
{
    // Removed at exit, after the sessions have written their settings.
    struct USER_FOLDER {
        std::string path = systemTempFolder() + "lw-bench-user-" + std::to_string(currentProcessId()) + "/";
        ~USER_FOLDER()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const USER_FOLDER user;
    ::setenv("XDG_DATA_HOME", (user.path + "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (user.path + "config").c_str(), 1);
}

// A folder of this process under the temporary folder for a benchmark's
// picture files and the session's scratch files (made before the session),
// emptied and removed when it goes (after the session and the pictures).
struct BENCH_FOLDER {
    explicit BENCH_FOLDER(const char *name)
        : path(systemTempFolder() + "lw-bench-" + name + "-" + std::to_string(currentProcessId()) + "/")
    {
        createFolder(path.c_str());
        SESSION::setScratchFolder(path.c_str());
        useBenchUserFolders();
    }
    ~BENCH_FOLDER()
    {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(path.c_str(), &entries);
        for (const FOLDER_ENTRY &e : entries)
            deleteFile((path + e.name).c_str());
        removeFolderIfEmpty(path.c_str());
    }
    BENCH_FOLDER(const BENCH_FOLDER &) = delete;
    BENCH_FOLDER &operator=(const BENCH_FOLDER &) = delete;
    const std::string path;
};
