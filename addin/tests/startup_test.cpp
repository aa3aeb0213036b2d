/*
 * Runs Start against an old installation built from plain files and checks what it leaves on disk.
 * SetUp writes the host model, the D-Bus service file, the registry roots, the old and new folders
 * and the desktop entries into a new tree, and the helpers read them back. The table tests call
 * SetUp again for each case, let arrange alter the tree, run Start and check the result. Start
 * must change nothing unless the old bar and the old engine's Exec line are both present and both
 * folders can be read. The last test has a real bus start the rewritten engine.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fstream>
#include <functional>
#include <sstream>

#include "addin/host_model/host_model.h"
#include "addin/host_model/registry.h"
#include "addin/startup/startup.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/user_folders.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace addin_names {
namespace {

// A file that is missing or cannot be opened reads as empty text, so callers cannot tell it from
// an empty file; use exists for that.
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const std::string &path, const std::string &text)
{
    createFolderPath(path.substr(0, path.rfind('/') + 1));
    std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string &path)
{
    return pathKind(path.c_str()) != PATH_NONE;
}

// An old installation in a fresh folder tree of its own: the host's model
// with the old bar, the engine's activation naming the old engine, the
// registry roots, the old and new folders and the Start-menu entries.
class StartupFixture : public ::testing::Test {
public:
    // Can be called again within a test: each call takes the next number, so start1/ is followed
    // by start2/ and a case never meets files of the one before. The two variables are set first
    // because the path functions below depend on them.
    void SetUp() override
    {
        static int count = 0;
        root = std::string(::getenv("ADDIN_TEST_ROOT")) + "start" + std::to_string(++count) + "/";
        ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        // The library keeps its folders between calls, and those of an earlier case must not reach
        // this one.
        startupState() = STARTUP_STATE();
        installMessageHost(&messages);
        OLD = root + "Old Dir";
        NEW = root + "New";
        COMMON = root + "Common";
        S = userDataFolder() + "applications/Ambrisk/Lumaweave FX";
        hostPath = userConfigFolder() + "presenter/host-model.ini";
        // The first and third add-in names match LumaweaveFX when case is ignored; the one between
        // them is a stranger that must survive. The second bar is one of the two marks of an old
        // installation.
        writeAll(hostPath, "[Bar 1]\nName=Menu Bar\n[Bar 2]\nName=Ambrisk: Lumaweave FX\n"
                           "[AddIn 1]\nName=LumaweaveFX\nFullName=/o/LumaweaveFX.ppa\n"
                           "[AddIn 2]\nName=Other\n[AddIn 3]\nName=lumaweavefx\n");
        // The other mark: an Exec naming LWX. The path is quoted because Old Dir contains a space.
        setExec("\"" + OLD + "/LWX\" --automation");
        // The keys are written even where they hold no values, since writing a value does not
        // create its key and the registration stops at a missing one.
        writeAll(registry::rootPath(REG_MACHINE),
                 std::string("[") + ADDIN_KEY_9 + "]\nDllDir=" + NEW + "\nCommonDir=" + COMMON + "\n[" +
                     UNINSTALL_KEY + "]\n[" + APP_PATHS_KEY + "\\tackhook]\n");
        // The default value of the sibling's key is a path in Corvenna/, the folder below which
        // the tests expect the library paths of CorvennaDlg.
        writeAll(registry::rootPath(REG_CLASSES), std::string("[") + DIALOG_CLASS_KEY + "]\n[" + DIALOG_TYPELIB_KEY +
                                                      "]\n[" + SIBLING_CLASS_KEY + "]\n@=\"" + root +
                                                      "Corvenna/CorvennaDlg.so\"\n");
        // One value lies below the old folder and ends in a slash, the other is the old folder
        // itself; both forms must come to name the new folder.
        writeAll(registry::rootPath(REG_USER), std::string("[") + PRODUCT_KEY + "\\General]\n[" + PRODUCT_KEY +
                                                   "\\LumaweaveDlg]\nAnimLibSubDir=" + OLD +
                                                   "/Animation FX Library/Volume 1/\nLensLibSubDir=" + OLD + "\n");
        writeAll(OLD + "/Animation FX Library/Volume 1/a.pal", "old a");
        writeAll(OLD + "/Still FX Library/s.opl", "old s");
        writeAll(OLD + "/Readme.txt", "readme");
        writeAll(NEW + "/LumaweaveFX.ppa", "add-in");
        writeAll(OLD + "/LWX", "engine");
        writeAll(OLD + "/Brush Library/Default", "brush");
        writeAll(S + "/Readme.desktop", "[Desktop Entry]\nType=Application\nName=Readme\nExec=old\n");
        writeAll(S + "/Uninstall.desktop", "[Desktop Entry]\nType=Application\nName=Uninstall\nExec=old\n");
        writeAll(S + "/Web03 - Free Stuff.url", "x");
    }
    // messages is a member and ends with the fixture, so the pointer given out in SetUp is
    // withdrawn first.
    void TearDown() override { installMessageHost(nullptr); }

    void setExec(const std::string &exec)
    {
        writeAll(userDataFolder() + "dbus-1/services/org.lensworks.Engine.service",
                 "[D-BUS Service]\nName=org.lensworks.Engine\nExec=" + exec + "\n");
    }
    std::string exec()
    {
        return readAll(userDataFolder() + "dbus-1/services/org.lensworks.Engine.service");
    }
    std::string value(REGISTRY_ROOT root_, const std::string &key, const char *name)
    {
        std::string text;
        return registry::readValue(root_, key, name, &text) ? text : "<none>";
    }
    // Every file the call could change, to see that nothing did.
    std::string snapshot()
    {
        return readAll(hostPath) + exec() + readAll(registry::rootPath(REG_MACHINE)) +
               readAll(registry::rootPath(REG_CLASSES)) + readAll(registry::rootPath(REG_USER)) +
               std::to_string(exists(OLD + "/Readme.txt")) + std::to_string(exists(S + "/Web03 - Free Stuff.url"));
    }
    // The model is bound to the file but not loaded here, and it is dropped on return; results are
    // read from the file through host().
    int32_t start()
    {
        HOST_MODEL host(hostPath);
        return Start(&host);
    }
    HOST_MODEL host()
    {
        HOST_MODEL model(hostPath);
        std::string error;
        EXPECT_TRUE(model.load(&error)) << error;
        return model;
    }
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        for (const auto &m : messages.shown)
            out.push_back(m.text);
        return out;
    }

    // root ends in a slash, the other folders do not, so joins differ. The members are public
    // since the cases' lambdas reach them through a StartupFixture reference, which C++ forbids a
    // derived test class for protected members.
    std::string root, OLD, NEW, COMMON, S, hostPath;
    SCRIPTED_MESSAGE_HOST messages;
};

// Each case takes away, alters or damages something Start needs, and the run must still answer 1,
// show no message and change nothing in the snapshot.
TEST_F(StartupFixture, WithoutBothMarksOfAnOldInstallationNothingChanges)
{
    const struct {
        const char *name;
        std::function<void(StartupFixture &)> arrange;
    } cases[] = {
        {"no old bar", [](StartupFixture &f) { writeAll(f.hostPath, "[Bar 1]\nName=Menu Bar\n"); }},
        {"bar name differs in case",
         [](StartupFixture &f) { writeAll(f.hostPath, "[Bar 1]\nName=ambrisk: lumaweave fx\n"); }},
        {"engine is the current one", [](StartupFixture &f) { f.setExec(f.OLD + "/lensworks-engine --automation"); }},
        {"no activation file",
         [](StartupFixture &) { std::remove((userDataFolder() + "dbus-1/services/org.lensworks.Engine.service").c_str()); }},
        {"host not installed", [](StartupFixture &f) { std::remove(f.hostPath.c_str()); }},
        {"host model damaged", [](StartupFixture &f) { writeAll(f.hostPath, "[Bar 1]\nName=Ambrisk: Lumaweave FX\nx\n"); }},
        // The folders must both be read: an unreadable value is empty, not
        // the text of the value read before it.
        {"no CommonDir",
         [](StartupFixture &f) {
             writeAll(registry::rootPath(REG_MACHINE), std::string("[") + ADDIN_KEY_9 + "]\nDllDir=" + f.NEW + "\n");
         }},
        {"DllDir too long to read",
         [](StartupFixture &f) {
             // The slash and 259 letters make 260 characters; CommonDir stays readable, so the
             // length of DllDir alone must stop the move.
             writeAll(registry::rootPath(REG_MACHINE), std::string("[") + ADDIN_KEY_9 + "]\nDllDir=/" +
                                                           std::string(259, 'd') + "\nCommonDir=" + f.COMMON + "\n");
         }},
        {"no add-in key", [](StartupFixture &) { writeAll(registry::rootPath(REG_MACHINE), ""); }},
    };
    for (const auto &c : cases) {
        // Called for each case on top of gtest's own call before the test, so no case inherits
        // another's tree or library state.
        SetUp();
        c.arrange(*this);
        // Taken after arrange, so that the case's own changes are not counted as Start's.
        std::string before = snapshot();
        EXPECT_EQ(start(), 1) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_TRUE(shown().empty()) << c.name;
    }
}

TEST_F(StartupFixture, MovesAnOldInstallationOver)
{
    writeAll(NEW + "/Animation FX Library/Volume 1/a.pal", "new a");
    // The sibling gets a Volume 2 and a Volume 1 Demo folder; the two subfolder values checked
    // below must name the folder that is there, with or without Demo.
    writeAll(root + "Corvenna/Animation Shape Library/Volume 2/x", "");
    writeAll(root + "Corvenna/Still Shape Library/Volume 1 Demo/x", "");
    EXPECT_EQ(start(), 1);

    // The add-in list: both old entries out, one in from the new folder.
    HOST_MODEL model = host();
    ASSERT_EQ(model.addIns.size(), 2u);
    EXPECT_EQ(model.addIns[0].name, "Other");
    EXPECT_EQ(model.addIns[1].fullName, NEW + "/LumaweaveFX.ppa");
    EXPECT_EQ(model.addIns[1].registered, -1);
    EXPECT_EQ(model.addIns[1].autoLoad, -1);
    EXPECT_EQ(model.addIns[1].loaded, -1);
    EXPECT_EQ(model.bars.size(), 2u);  // no newer version: the old bar stays

    EXPECT_NE(exec().find("Exec=" + COMMON + "/lensworks-engine --automation\n"), std::string::npos) << exec();
    EXPECT_EQ(value(REG_CLASSES, DIALOG_CLASS_KEY, ""), NEW + "/LumaweaveDlg.so");
    EXPECT_EQ(value(REG_CLASSES, DIALOG_TYPELIB_KEY, ""), NEW + "/LumaweaveDlg.so");
    EXPECT_EQ(value(REG_MACHINE, UNINSTALL_KEY, "UninstallString"), NEW + "/tackhook /remove /uninstall");
    EXPECT_EQ(value(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\tackhook", ""), NEW + "/tackhook");
    EXPECT_EQ(value(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\tackhook", "Path"), NEW);
    const std::string general = std::string(PRODUCT_KEY) + "\\General";
    EXPECT_EQ(value(REG_USER, general, "AnimationLibDir"), NEW + "/Animation FX Library");
    EXPECT_EQ(value(REG_USER, general, "LensLibDir"), NEW + "/Still FX Library");
    const std::string dlg = std::string(PRODUCT_KEY) + "\\LumaweaveDlg";
    // The old folder is replaced at the front of the value and the rest kept: Old Dir/Animation FX
    // Library/Volume 1/ becomes New/Animation FX Library/Volume 1/.
    EXPECT_EQ(value(REG_USER, dlg, "AnimLibSubDir"), NEW + "/Animation FX Library/Volume 1/");
    EXPECT_EQ(value(REG_USER, dlg, "LensLibSubDir"), NEW);
    const std::string corvenna = std::string(PRODUCT_KEY) + "\\CorvennaDlg";
    const std::string F = root + "Corvenna";
    EXPECT_EQ(value(REG_USER, corvenna, "AnimationLibDir"), F + "/Animation Shape Library/");
    EXPECT_EQ(value(REG_USER, corvenna, "AnimLibSubdir"),
              F + "/Animation Shape Library/Volume 2/Arrows/Arrows Angled/");
    EXPECT_EQ(value(REG_USER, corvenna, "LensLibSubdir"),
              F + "/Still Shape Library/Volume 1 Demo/Arrows/Arrows Bent/");

    // Libraries: the new file of the same name stays, the old one goes.
    EXPECT_EQ(readAll(NEW + "/Animation FX Library/Volume 1/a.pal"), "new a");
    EXPECT_EQ(readAll(NEW + "/Still FX Library/s.opl"), "old s");
    EXPECT_EQ(readAll(NEW + "/Readme.txt"), "readme");
    EXPECT_FALSE(exists(OLD));
    EXPECT_TRUE(shown().empty());

    // Desktop entries: present ones updated, absent ones stay absent, the
    // web entries are created.
    std::string readme = readAll(S + "/Readme.desktop");
    EXPECT_NE(readme.find("Exec=xdg-open " + NEW + "/README.txt\n"), std::string::npos) << readme;
    EXPECT_NE(readme.find("Path=" + NEW), std::string::npos);
    EXPECT_NE(readAll(S + "/Uninstall.desktop").find("Exec=" + NEW + "/tackhook /remove /uninstall"),
              std::string::npos);
    EXPECT_FALSE(exists(S + "/Help.desktop"));
    EXPECT_FALSE(exists(S + "/Web03 - Free Stuff.url"));
    std::string web = readAll(S + "/Web10 - Keep Me Informed.desktop");
    EXPECT_NE(web.find("Exec=" + NEW + "/Register.url"), std::string::npos) << web;
    EXPECT_NE(web.find("Icon=" + NEW + "/Register.url"), std::string::npos);

    // A later call finds no old installation.
    std::string after = snapshot();
    // The old bar is still there, but the Exec line now names the new engine, so one of the two
    // marks is missing and the second call changes nothing.
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(snapshot(), after);
}

TEST_F(StartupFixture, EdgeCasesOfTheMigration)
{
    const struct {
        const char *name;
        std::function<void(StartupFixture &)> arrange;
        std::function<void(StartupFixture &)> check;
    } cases[] = {
        {"8.0 key with a trailing slash",
         [](StartupFixture &f) {
             // Both folders are written with a slash at the end and must be held without it, or
             // the add-in's full name would contain two in a row.
             writeAll(registry::rootPath(REG_MACHINE), std::string("[") + ADDIN_KEY_8 + "]\nDllDir=" + f.NEW +
                                                           "/\nCommonDir=" + f.COMMON + "/\n[" + UNINSTALL_KEY + "]\n");
         },
         [](StartupFixture &f) {
             EXPECT_EQ(startupState().dllDir, f.NEW);
             EXPECT_EQ(startupState().commonDir, f.COMMON);
             EXPECT_EQ(f.host().addIns.back().fullName, f.NEW + "/LumaweaveFX.ppa");
         }},
        {"unquoted old engine named in another case",
         [](StartupFixture &f) { f.setExec(f.OLD + "/lwx"); },
         [](StartupFixture &f) { EXPECT_EQ(startupState().oldDir, f.OLD); }},
        {"newer version",
         [](StartupFixture &f) {
             registry::writeValue(REG_MACHINE, ADDIN_KEY_9, "NewerVersion", "1");
         },
         [](StartupFixture &f) {
             HOST_MODEL model = f.host();
             // With a newer version the old things are removed and not carried over: the bar goes,
             // the Readme is deleted without a copy, and the desktop entries checked here are
             // neither kept nor created.
             ASSERT_EQ(model.bars.size(), 1u);
             EXPECT_EQ(model.bars[0].name, "Menu Bar");
             EXPECT_FALSE(exists(f.NEW + "/Readme.txt"));
             EXPECT_FALSE(exists(f.OLD + "/Readme.txt"));
             EXPECT_FALSE(exists(f.S + "/Uninstall.desktop"));
             EXPECT_FALSE(exists(f.S + "/Web01 - On-line Technical Support.desktop"));
         }},
        {"no still library",
         [](StartupFixture &f) {
             // The file goes first, since remove takes only an empty folder.
             deleteFile((f.OLD + "/Still FX Library/s.opl").c_str());
             ::remove((f.OLD + "/Still FX Library").c_str());
         },
         [](StartupFixture &f) {
             EXPECT_EQ(f.shown(), std::vector<std::string>{"File I/O Error!"});
             EXPECT_EQ(f.messages.shown[0].style, 0);
             // One failed library gives one message but does not stop the rest: the animation
             // library has moved and the web entries are made.
             EXPECT_EQ(readAll(f.NEW + "/Animation FX Library/Volume 1/a.pal"), "old a");
             EXPECT_TRUE(exists(f.S + "/Web01 - On-line Technical Support.desktop"));
         }},
        {"sibling not registered",
         [](StartupFixture &f) {
             writeAll(registry::rootPath(REG_CLASSES), std::string("[") + DIALOG_CLASS_KEY + "]\n[" +
                                                           DIALOG_TYPELIB_KEY + "]\n");
         },
         [](StartupFixture &f) {
             EXPECT_EQ(f.value(REG_USER, std::string(PRODUCT_KEY) + "\\LumaweaveDlg", "LensLibSubDir"), f.NEW);
             EXPECT_FALSE(registry::keyExists(REG_USER, std::string(PRODUCT_KEY) + "\\CorvennaDlg"));
             EXPECT_TRUE(exists(f.NEW + "/Readme.txt"));  // the next step still runs
         }},
        {"no volume folder",
         [](StartupFixture &) {},
         [](StartupFixture &f) {
             // With neither folder there, the Demo name is the one taken.
             EXPECT_EQ(f.value(REG_USER, std::string(PRODUCT_KEY) + "\\CorvennaDlg", "AnimLibSubdir"),
                       f.root + "Corvenna/Animation Shape Library/Volume 2 Demo/Arrows/Arrows Angled/");
         }},
        {"registration stops at a missing key",
         [](StartupFixture &f) { writeAll(registry::rootPath(REG_MACHINE), std::string("[") + ADDIN_KEY_9 +
                                                                              "]\nDllDir=" + f.NEW + "\nCommonDir=" +
                                                                              f.COMMON + "\n"); },
         [](StartupFixture &f) {
             // The dialog class is registered before the missing machine keys are needed, so it
             // holds the new path, while the user values that come later are not written.
             EXPECT_EQ(f.value(REG_CLASSES, DIALOG_CLASS_KEY, ""), f.NEW + "/LumaweaveDlg.so");
             EXPECT_EQ(f.value(REG_USER, std::string(PRODUCT_KEY) + "\\General", "LensLibDir"), "<none>");
         }},
        // A library file that can be neither moved nor copied stays where
        // it is: here the new library's name is taken by a plain file.
        {"a file that cannot be copied stays",
         [](StartupFixture &f) { writeAll(f.NEW + "/Animation FX Library", "in the way"); },
         [](StartupFixture &f) { EXPECT_EQ(readAll(f.OLD + "/Animation FX Library/Volume 1/a.pal"), "old a"); }},
    };
    for (const auto &c : cases) {
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(start(), 1) << c.name;
        SCOPED_TRACE(c.name);
        c.check(*this);
    }
}

// The rewritten activation starts the engine: a private bus whose service
// folder is the test's runs a stand-in engine that notes its arguments.
TEST_F(StartupFixture, TheBusActivatesTheEngineFromTheRewrittenExec)
{
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/bin/gdbus", X_OK) != 0)
        GTEST_SKIP() << "dbus-daemon and gdbus are needed";
    ASSERT_EQ(start(), 1);
    const std::string engine = COMMON + "/lensworks-engine";
    writeAll(engine, "#!/bin/sh\necho \"$@\" > '" + root + "activated'\n");
    ::chmod(engine.c_str(), 0755);
    // The bus listens on a socket in the test folder and looks for services only in the folder
    // Start has rewritten, so neither the user's session bus nor installed services take part.
    writeAll(root + "bus.conf",
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
             "<listen>unix:path=" + root + "bus</listen><servicedir>" + userDataFolder() +
             "dbus-1/services</servicedir><policy context=\"default\">"
             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    const std::string config = root + "bus.conf";
    // Without forking, the pid from the spawn is the daemon itself, which the kill and wait at the
    // end need.
    const char *argv[] = {"dbus-daemon", "--nofork", "--nopidfile", "--config-file", config.c_str(), nullptr};
    pid_t bus = 0;
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int failed = ::posix_spawnp(&bus, "dbus-daemon", &quiet, nullptr, const_cast<char **>(argv), environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(failed, 0);
    // The socket file appears once the daemon listens; this waits at most 200 times 10 ms, two
    // seconds.
    for (int tries = 0; tries < 200 && !exists(root + "bus"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The call is there only to make the bus start the service; the outer limit of 20 seconds ends
    // gdbus if its own limit of 3 does not.
    std::string command = "DBUS_SESSION_BUS_ADDRESS='unix:path=" + root +
                          "bus' timeout 20 gdbus call --timeout 3 --session --dest org.lensworks.Engine --object-path "
                          "/org/lensworks/Engine --method org.lensworks.Engine.Shell.Activate >/dev/null 2>&1";
    int status = std::system(command.c_str());
    (void)status;  // the stand-in ends without taking the name
    ::kill(bus, SIGTERM);
    ::waitpid(bus, nullptr, 0);
    // The argument from the Exec line reached the script, and echo adds the line end.
    EXPECT_EQ(readAll(root + "activated"), "--automation\n");
}

}  // namespace

}  // namespace addin_names
