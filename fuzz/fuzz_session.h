// The session of a fuzz target that opens files through the session's
// caches: its files, scratch pages and user folders live in a folder of
// this process (in memory when /dev/shm is writable).
#pragma once

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/session.h"
#include "fuzz/fuzz_files.h"

// The folder of this process for the target named `name` (a process runs
// one target), made on first use.
inline const std::string &processFolder(const char *name)
{
    static const std::string path = [name] {
        std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
        std::string made = base + name + "_" + std::to_string(::getpid()) + "/";
        ::mkdir(made.c_str(), 0700);
        return made;
    }();
    return path;
}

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
