// The session of a fuzz target that opens files through the session's
// caches: its files, scratch pages and user folders live in the folder of
// this process (processFolder).
#pragma once

#include <string>

#include "editor/session.h"
#include "fuzz/fuzz_files.h"

// Starts the process's one session, its scratch folder inside the process
// folder; later calls do nothing.
inline void startProcessSession(const char *name)
{
    static SESSION *session = [name] {
        static std::string scratch = processFolder(name) + "scratch/";
        SESSION::setScratchFolder(scratch.c_str());
        useProcessUserFolders(name);
        return new SESSION();
    }();
    (void)session;
}
