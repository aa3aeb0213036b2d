// The world one run of the program lives in: fresh XDG folders, an
// optional session bus of its own, and the run's log and error output.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Gives each test an isolated place to run the engine program, so nothing reaches the desktop,
// settings or bus of the person running the tests. The constructor builds the folder tree and
// fixes root and address; environment() turns both into a command prefix that run() and
// startEngine() share. run() blocks and collects the results, while startEngine() leaves a process
// behind that must be handed to stopEngine() before the world is destroyed. In between,
// nameOwned() and waitForLog() poll for what the engine has done.
extern char **environ;

namespace engine_tests {


// A missing or unreadable file gives an empty string, so pollers may call this before the log
// exists.
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text must hold no single quote, as that would end the quoting early.
inline std::string shellQuoted(const std::string &text) { return "'" + text + "'"; }

inline std::size_t occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    // Stepping by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A fresh folder with the XDG folders of one run and, when asked, a
// dbus-daemon of its own whose address only the runs' children get; the
// daemon is stopped by its pid.
class ENGINE_WORLD {
public:
    explicit ENGINE_WORLD(bool withBus)
    {
        std::string pattern = ::testing::TempDir() + "lw-engine-XXXXXX";
        // mkdtemp writes the chosen name over the X's in pattern itself, so pattern is read only
        // after the call.
        root = ::mkdtemp(pattern.data()) != nullptr ? pattern + "/" : ::testing::TempDir();
        std::filesystem::create_directories(root + "runtime");
        // The runtime folder is meant for its owner alone, as the XDG rules ask.
        std::filesystem::permissions(root + "runtime", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root + "data/dbus-1/services");
        // No socket exists at this path, so without a bus of its own a run fails to connect
        // instead of finding the user's session.
        address = "unix:path=" + root + "no-bus";
        if (withBus)
            startBus();
    }
    ~ENGINE_WORLD()
    {
        // A pid of 0 would make kill signal the test's whole process group.
        if (busPid > 0) {
            ::kill(busPid, SIGTERM);
            int status = 0;
            ::waitpid(busPid, &status, 0);
        }
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string environment(const std::string &log) const
    {
        // The result ends in a space and goes straight before more assignments or the program; log
        // is a name inside root.
        return "env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + shellQuoted(root + "config") +
               " XDG_DATA_HOME=" + shellQuoted(root + "data") + " XDG_RUNTIME_DIR=" + shellQuoted(root + "runtime") +
               " XDG_CACHE_HOME=" + shellQuoted(root + "cache") + " DBUS_SESSION_BUS_ADDRESS=" + shellQuoted(address) +
               " LW_SCRIPT_LOG=" + shellQuoted(root + log) + " ";
    }

    struct RUN {
        int status;
        std::string log;
        std::string errors;
    };
    RUN run(const std::string &arguments, const std::string &script = "", const std::string &log = "log",
            const std::string &answers = "")
    {
        std::string command = environment(log) + "LW_SCRIPTED_INPUT=" + shellQuoted(script) +
                              " LW_SCRIPTED_ANSWERS=" + shellQuoted(answers) + " " + LW_ENGINE_PROGRAM +
                              " " + arguments + " 2>" + shellQuoted(root + "errors");
        int raw = std::system(command.c_str());
        // An exit code of 3 arrives as raw 768 and becomes 3; -1 means the shell did not exit
        // normally.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(root + log), readFile(root + "errors")};
    }

    // An engine that runs until stopped; answers its pid once it owns the
    // bus name.
    pid_t startEngine(const std::string &arguments, const std::string &log, const std::string &answers = "")
    {
        // exec makes the shell become env, which in turn becomes the engine, so the spawned pid is
        // the engine's and SIGTERM reaches it.
        std::string command = "exec " + environment(log) + "LW_SCRIPTED_ANSWERS=" + shellQuoted(answers) + " " +
                              LW_ENGINE_PROGRAM + " " + arguments + " 2>/dev/null";
        pid_t pid = 0;
        const char *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            return 0;
        // The sleeps add up to at most 5 seconds (200 times 25 ms), plus the time of the queries.
        for (int tries = 0; tries < 200 && !nameOwned(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return pid;
    }
    // The pid must be a real one from startEngine, not its failure value 0. The result is the raw
    // wait status, to be read with WIFEXITED and its kin.
    static int stopEngine(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    // Asks the bus daemon, not the engine, so the engine need not be answering yet. With no bus
    // the output is empty and the answer is false.
    bool nameOwned() const
    {
        std::string command = "DBUS_SESSION_BUS_ADDRESS=" + shellQuoted(address) +
                              " dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                              "org.freedesktop.DBus.NameHasOwner string:org.lensworks.Engine 2>/dev/null";
        FILE *pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return false;
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
        return output.find("boolean true") != std::string::npos;
    }

    // Waits until the log holds the text (the engine answers from its
    // loop), as many times as asked.
    bool waitForLog(const std::string &log, const std::string &text, std::size_t times = 1) const
    {
        for (int tries = 0; tries < 200; ++tries) {
            // The whole log is read again at each try, so text written before the call counts as
            // well.
            if (occurrences(readFile(root + log), text) >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    // Ends in a slash; names are appended directly.
    std::string root;
    std::string address;

private:
    void startBus()
    {
        std::ofstream config(root + "bus.conf");
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:path="
               << root << "bus</listen><servicedir>" << root
               << "data/dbus-1/services</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // Closing flushes the file before the daemon reads it.
        config.close();
        std::string configFile = root + "bus.conf";
        // --nofork keeps the daemon under the pid that the destructor signals.
        const char *argv[] = {"dbus-daemon", "--nofork", "--nopidfile", "--config-file", configFile.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        ::posix_spawn_file_actions_init(&quiet);
        ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        int failed = ::posix_spawnp(&busPid, "dbus-daemon", &quiet, nullptr, const_cast<char **>(argv), environ);
        ::posix_spawn_file_actions_destroy(&quiet);
        if (failed != 0) {
            // After a failed spawn the pid is unspecified; 0 tells the destructor there is nothing
            // to stop, and address keeps pointing at no bus.
            busPid = 0;
            return;
        }
        address = "unix:path=" + root + "bus";
        // The spawn returns before the daemon listens, so this waits up to 2 seconds for its
        // socket to appear.
        for (int tries = 0; tries < 200 && !std::filesystem::exists(root + "bus"); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    pid_t busPid = 0;
};

} // namespace engine_tests
