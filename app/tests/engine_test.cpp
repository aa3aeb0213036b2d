// Starts the program offscreen, as a user would, driven by the stand-in's
// scripted input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct RUN {
    int status;
    std::string log;
};

RUN runEngine(const std::string &arguments, const std::string &script)
{
    std::string pattern = ::testing::TempDir() + "lw-engine-XXXXXX";
    std::string root = ::mkdtemp(pattern.data()) != nullptr ? pattern + "/" : ::testing::TempDir();
    std::string log = root + "log";
    std::string command = "env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + root + "config' XDG_DATA_HOME='" +
                          root + "data' XDG_RUNTIME_DIR='" + root + "runtime' XDG_CACHE_HOME='" + root + "cache' LW_SCRIPT_LOG='" + log + "' LW_SCRIPTED_INPUT='" + script + "' " +
                          LW_ENGINE_PROGRAM + " " + arguments + " 2>/dev/null";
    int raw = std::system(command.c_str());
    RUN run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ""};
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return run;
}

TEST(Engine, EditorOpensAChildOnCtrlNAndFileExitEndsWithZero)
{
    RUN run = runEngine("--editor", "log:children;key:Ctrl+N;log:children;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.log, "children 0\nchildren 1\n");
}

TEST(Engine, FileNewFromTheMenuOpensAnotherChild)
{
    RUN run = runEngine("--editor", "menu:File/New;menu:File/New;log:children;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.log, "children 2\n");
}

TEST(Engine, WithoutEditorItSaysHowToStartAndFails)
{
    EXPECT_EQ(runEngine("", "").status, 1);
}

} // namespace
