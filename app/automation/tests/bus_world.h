// A private session bus for the automation tests: a dbus-daemon of its own
// in a temporary folder (its address given only to the children), the
// engine started offscreen on it, clients called with gdbus, and the
// automation_sink program owning objects and logging events.  Everything
// started is stopped by its pid.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. The spawned children get the test's own
// environment through it.
extern char **environ;

// Quotes text as one word for the shell. Inside single quotes only the quote itself is special, so
// it closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string busWorldQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A file that can't be opened reads as empty text, so a comparison in the test fails instead of an
// exception ending it.
inline std::string busWorldRead(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process with its standard input and output on pipes.
struct BUS_CHILD {
    // A pid of 0 and descriptors of -1 mark what is not there or already closed; finish() sets
    // them, so calling it twice does no harm.
    pid_t pid = 0;
    int input = -1;
    int output = -1;
    // Output already read but not yet handed out, since one read may bring several lines or part
    // of one.
    std::string pending;

    // The next line of its output, or "" after the time-out.
    std::string readLine(int timeoutMs = 10000)
    {
        // The deadline is fixed once, so a line arriving in pieces can't stretch the time-out with
        // every piece.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::size_t end = pending.find('\n');
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                               .count());
            if (left <= 0 || output < 0)
                return "";
            pollfd wait{output, POLLIN, 0};
            if (::poll(&wait, 1, left) <= 0)
                return "";
            char buffer[512];
            ssize_t got = ::read(output, buffer, sizeof buffer);
            // At the end of the output an unfinished last line stays in `pending` and is not
            // returned; the caller gets "" as after a time-out.
            if (got <= 0)
                return "";
            pending.append(buffer, std::size_t(got));
        }
    }
    void send(const std::string &line)
    {
        if (input >= 0 && ::write(input, (line + "\n").data(), line.size() + 1) < 0)
            return;
    }
    // Closes its input (it ends) and waits for it.
    void finish()
    {
        // The input has to be closed before the wait: the child ends on end of input, and waitpid
        // would otherwise block for good.
        if (input >= 0)
            ::close(input);
        input = -1;
        if (pid > 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        pid = 0;
        // The output stays open until the child has ended, so its last words don't meet a closed
        // pipe.
        if (output >= 0)
            ::close(output);
        output = -1;
    }
    ~BUS_CHILD()
    {
        // The signal covers a child that does not end on its closed input. After finish() the pid
        // is 0 and nothing is signalled, so a pid used again by the system is not hit.
        if (pid > 0)
            ::kill(pid, SIGTERM);
        finish();
    }
};

// The constructor starts the bus and waits for its socket. The caller checks ready(), then calls
// startEngine(), and only then has an engine for sinks and gdbus calls to reach.
class BUS_WORLD {
public:
    BUS_WORLD()
    {
        std::string pattern = ::testing::TempDir() + "lw-bus-XXXXXX";
        // mkdtemp replaces the X characters inside the string itself, so `pattern` holds the real
        // folder name afterwards.
        root = ::mkdtemp(pattern.data()) != nullptr ? pattern + "/" : ::testing::TempDir();
        std::filesystem::create_directories(root + "runtime");
        // The XDG rules ask for a runtime folder that its owner alone can enter.
        std::filesystem::permissions(root + "runtime", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root + "data/dbus-1/services");
        std::ofstream config(root + "bus.conf");
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:path="
               << root << "bus</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // Closing writes out the buffered text; the daemon reads the file as soon as it starts.
        config.close();
        std::string configFile = root + "bus.conf";
        // With --nofork the daemon stays the direct child, so `busPid` is the process to signal
        // and wait for.
        const char *argv[] = {"dbus-daemon", "--nofork", "--nopidfile", "--config-file", configFile.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        ::posix_spawn_file_actions_init(&quiet);
        ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&busPid, "dbus-daemon", &quiet, nullptr, const_cast<char **>(argv), environ) != 0)
            busPid = 0;
        ::posix_spawn_file_actions_destroy(&quiet);
        address = "unix:path=" + root + "bus";
        // Waits up to 300 x 10 ms = 3 seconds for the socket, without which no client could
        // connect. A failure shows in ready().
        for (int tries = 0; tries < 300 && !std::filesystem::exists(root + "bus"); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~BUS_WORLD()
    {
        // The engine stops first, while its bus is still up; the folder holding the socket goes
        // last.
        if (enginePid > 0)
            stopEngine();
        if (busPid > 0) {
            ::kill(busPid, SIGTERM);
            int status = 0;
            ::waitpid(busPid, &status, 0);
        }
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    bool ready() const { return busPid > 0 && std::filesystem::exists(root + "bus"); }

    std::string environment() const
    {
        // A prefix for a shell command, ending in a space so that the program can follow. The
        // settings, data and cache folders lie under `root`, so a test neither sees nor changes
        // the user's own.
        return "env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + busWorldQuoted(root + "config") +
               " XDG_DATA_HOME=" + busWorldQuoted(root + "data") + " XDG_RUNTIME_DIR=" +
               busWorldQuoted(root + "runtime") + " XDG_CACHE_HOME=" + busWorldQuoted(root + "cache") +
               " DBUS_SESSION_BUS_ADDRESS=" + busWorldQuoted(address) + " LW_SCRIPTED_ANSWERS= ";
    }

    // The engine, hidden for automation, once it owns its name.
    bool startEngine()
    {
        // exec makes the engine take the place of the shell under the same pid. Without it
        // `enginePid` would be the shell's, and signals and waits would miss the engine.
        std::string command = "exec " + environment() + LW_ENGINE_PROGRAM + " --automation 2>" +
                              busWorldQuoted(root + "engine-errors");
        const char *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&enginePid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            return false;
        // A successful spawn only means that the shell started. The daemon is asked until the
        // engine owns its name, for 400 x 25 ms = 10 seconds plus the time of the calls.
        for (int tries = 0; tries < 400; ++tries) {
            if (run("gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m "
                    "org.freedesktop.DBus.NameHasOwner org.lensworks.Engine")
                    .output.find("true") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // Whether the engine ended by itself within the time.
    bool engineEnds(int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            int status = 0;
            // waitpid both sees the end and collects the child. The pid is then cleared, so the
            // destructor does not signal a process that is gone.
            if (::waitpid(enginePid, &status, WNOHANG) == enginePid) {
                enginePid = 0;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Needs an engine that runs: with a pid of 0, kill would signal the whole process group of the
    // test.
    void stopEngine()
    {
        ::kill(enginePid, SIGTERM);
        int status = 0;
        ::waitpid(enginePid, &status, 0);
        enginePid = 0;
    }

    // The sink program with its pipes; its first lines are its objects.
    std::unique_ptr<BUS_CHILD> startSink(const std::string &arguments)
    {
        int toChild[2], fromChild[2];
        // Not inherited by other children: a client ends when its input closes.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return nullptr;
        // The shell is replaced here as well, so the pid kept in the child is the sink's.
        std::string command = "exec " + environment() + LW_SINK_PROGRAM + " " + arguments;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        ::posix_spawn_file_actions_addclose(&actions, toChild[1]);
        ::posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        auto child = std::make_unique<BUS_CHILD>();
        const char *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        int failed = ::posix_spawn(&child->pid, "/bin/sh", &actions, nullptr, const_cast<char **>(argv), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // The child's ends were closed above, so the test holds just its own two. With the writing
        // end gone from this process, reading sees the end of output once the sink has ended.
        child->input = toChild[1];
        child->output = fromChild[0];
        // After a failed spawn the object is still returned: it owns the pipes and closes them,
        // and readLine() gives "".
        if (failed != 0)
            child->pid = 0;
        return child;
    }

    // `status` is the exit code, or -1 if the command could not be started or did not exit
    // normally.
    struct RUN {
        int status;
        std::string output;
    };
    RUN run(const std::string &command) const
    {
        // Errors are joined to the output because gdbus prints the names of bus errors there, and
        // the tests search for them.
        std::string full = "DBUS_SESSION_BUS_ADDRESS=" + busWorldQuoted(address) + " " + command + " 2>&1";
        FILE *pipe = ::popen(full.c_str(), "r");
        if (pipe == nullptr)
            return {-1, ""};
        std::string output;
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        int raw = ::pclose(pipe);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
    }
    // gdbus call on an automation object.
    RUN call(const std::string &object, const std::string &method, const std::string &arguments = "") const
    {
        // The arguments go to the shell as they are, so the caller quotes them; the reply is a
        // tuple such as "(true, 2, 3)" and a line end.
        return run("gdbus call --session -d org.lensworks.Engine -o " + object +
                   " -m org.lensworks.Engine.Interface." + method + " " + arguments);
    }
    RUN getProperty(const std::string &object, const std::string &name) const
    {
        return run("gdbus call --session -d org.lensworks.Engine -o " + object +
                   " -m org.freedesktop.DBus.Properties.Get org.lensworks.Engine.Interface " + name);
    }
    RUN setProperty(const std::string &object, const std::string &name, const std::string &value) const
    {
        // Unlike in call(), the value is quoted here. The caller passes plain text such as <2.9>,
        // whose angle brackets the shell would otherwise take for redirections.
        return run("gdbus call --session -d org.lensworks.Engine -o " + object +
                   " -m org.freedesktop.DBus.Properties.Set org.lensworks.Engine.Interface " + name + " " +
                   busWorldQuoted(value));
    }

    // Ends in a slash, so file names are appended directly.
    std::string root;
    std::string address;

private:
    // 0 means not running, for both pids; the destructor and ready() rely on it.
    pid_t busPid = 0;
    pid_t enginePid = 0;
};
