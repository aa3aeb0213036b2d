// What the automation benchmarks share: a private dbus-daemon in a folder
// of the benchmark's, the engine program on it with its user folders
// there too, and stopping both by their pids.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

// A program started with its error output thrown away; 0 when it could
// not be.
inline pid_t benchSpawnQuietly(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0)
        pid = 0;
    ::posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

inline void benchStop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Starts a session bus listening in `root` (a folder ending in '/') and
// points this process's bus address, user folders and Qt platform there,
// so that every child started afterwards uses them; the bus's pid.
inline pid_t benchStartPrivateBus(const std::string &root)
{
    for (const char *folder : {"runtime", "config", "data", "cache"})
        std::filesystem::create_directories(root + folder);
    std::filesystem::permissions(root + "runtime", std::filesystem::perms::owner_all);
    {
        std::ofstream config(root + "bus.conf");
        config << "<busconfig><type>session</type><listen>unix:path=" << root
               << "bus</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    }
    pid_t bus = benchSpawnQuietly({"dbus-daemon", "--nofork", "--nopidfile", "--config-file", root + "bus.conf"});
    for (int tries = 0; tries < 300 && !std::filesystem::exists(root + "bus"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "bus").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::pair<const char *, const char *> folders[] = {
        {"XDG_RUNTIME_DIR", "runtime"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
    for (auto [name, folder] : folders)
        ::setenv(name, (root + folder).c_str(), 1);
    ::unsetenv("DISPLAY");
    return bus;
}
