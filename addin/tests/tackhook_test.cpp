/*
 * Exercises the add-in installer's add, remove and uninstall operations against a file-backed host
 * model and registry, with message boxes and program launches replaced by recorders. The fixture's
 * SetUp writes a starting host file and registry roots and wires them into a context. Cases then
 * call the installer through that context, either directly or as a command line, and read the
 * files back to judge the result. Cases that loop over a table call SetUp again for each row, so
 * no row inherits files, messages or launches from the one before. A dialog case is compiled in
 * only with LW_ADDIN_DIALOG.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "addin/host_model/addin_names.h"
#include "addin/host_model/host_model.h"
#include "addin/host_model/registry.h"
#include "addin/installer/tackhook.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/user_folders.h"

#ifdef LW_ADDIN_DIALOG
#include <QApplication>
#include <QPushButton>

#include "addin/installer/tackhook_dialog.h"
#endif

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace addin_names {
namespace {

// Creates the parent folder first, because ofstream does not: for "/r/Prog/LWX" it creates
// "/r/Prog/". An existing file is replaced, and the temporary stream closes at the end of its
// statement, so later reads see the whole text. Binary mode keeps the bytes exact for comparisons.
void putFile(const std::string &path, const std::string &text)
{
    createFolderPath(path.substr(0, path.rfind('/') + 1));
    std::ofstream(path, std::ios::binary) << text;
}

// A file that is absent or can't be opened yields an empty string rather than an error, so a
// comparison of two results can't tell a missing file from an empty one.
std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A host with an English menu, the registry roots and a current folder of
// their own for each case.
class TackhookFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        // Shared by the whole run and raised on each SetUp, including the calls cases make
        // themselves, so folder names do not repeat within the process.
        static int count = 0;
        // ADDIN_TEST_ROOT must be set and end in a slash, since the name is appended directly:
        // "/tmp/t/" gives "/tmp/t/tackhook1/" on the first call.
        root = std::string(::getenv("ADDIN_TEST_ROOT")) + "tackhook" + std::to_string(++count) + "/";
        ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        // Drops the answers and recorded messages of the previous round. The host is installed by
        // address, so the member must outlive its installation; TearDown uninstalls it.
        messages = SCRIPTED_MESSAGE_HOST();
        installMessageHost(&messages);
        // Must follow the two XDG settings, so that the host file lands under the new root and not
        // the previous one.
        hostPath = userConfigFolder() + "presenter/host-model.ini";
        setMenu("Format", "Apply Design...");
        folder = root + "Prog";
        createFolderPath(folder + "/");
        // The uninstall key holds the program that the "/uninstall" cases expect to see launched.
        putFile(registry::rootPath(REG_MACHINE), std::string("[") + UNINSTALL_KEY + "]\nUninstaller=/opt/uninst\n");
        // Only the Ambrisk key is created here. The adding case relies on this to show that an
        // existing sibling key receives the state while an absent one stays absent.
        putFile(registry::rootPath(REG_USER), "[Software\\Orvalen\\Ambrisk]\n");
        model = std::make_unique<HOST_MODEL>(hostPath);
        context = TACKHOOK_CONTEXT();
        // The context holds a plain pointer while the fixture owns the model. Replacing the model
        // destroys the old one, so this pointer has to be renewed in the same SetUp.
        context.host = model.get();
        context.currentFolder = folder;
        context.screenHeight = 800;
        launched.clear();
        // Records the program followed by its arguments in one flat list and reports success, so
        // no process starts and a case can compare the complete command.
        context.launch = [this](const std::string &program, const std::vector<std::string> &arguments) {
            launched.push_back(program);
            launched.insert(launched.end(), arguments.begin(), arguments.end());
            return true;
        };
    }
    void TearDown() override { installMessageHost(nullptr); }

    // Writes the smallest host the installer can work on. Sections count from 1 but the loaded
    // vectors from 0, so "Bar 1/Control 2" is bars[0].controls[1] in the checks. Text in "more" is
    // appended as raw sections, for instance a third control in the same menu.
    void setMenu(const std::string &format, const std::string &design, const std::string &more = "")
    {
        putFile(hostPath, "[Bar 1]\nName=Menu Bar\n[Bar 1/Control 1]\nType=10\nCaption=File\n[Bar 1/Control 2]\nType=10\n"
                          "Caption=" + format + "\n[Bar 1/Control 2/Control 1]\nCaption=Font...\n"
                          "[Bar 1/Control 2/Control 2]\nCaption=" + design + "\n" + more);
    }
    // Loads a separate model from disk, so checks see what the installer actually saved and not
    // what the context's model holds in memory.
    HOST_MODEL host()
    {
        HOST_MODEL m(hostPath);
        std::string error;
        EXPECT_TRUE(m.load(&error)) << error;
        return m;
    }
    std::vector<std::string> captions(const std::vector<HOST_CONTROL> &controls)
    {
        std::vector<std::string> out;
        for (const HOST_CONTROL &c : controls)
            out.push_back(c.caption);
        return out;
    }
    // The result points into the given model and is valid only while that model lives and its bars
    // are unchanged. With a temporary model, compare it to null within the same expression and
    // don't keep it.
    const HOST_BAR *bar(const HOST_MODEL &m, const std::string &name)
    {
        for (const HOST_BAR &b : m.bars)
            if (b.name == name)
                return &b;
        return nullptr;
    }
    std::string interface(const char *key = PRODUCT_KEY)
    {
        std::string value;
        return registry::readValue(REG_USER, key, "Interface", &value) ? value : "<none>";
    }
    int32_t run(std::vector<std::string> arguments) { return tackhook::runCommandLine(arguments, context); }

    std::string root, hostPath, folder;
    std::unique_ptr<HOST_MODEL> model;
    TACKHOOK_CONTEXT context;
    SCRIPTED_MESSAGE_HOST messages;
    std::vector<std::string> launched;
};

// Each row runs one command line and checks the menu, the questions asked and the launch. With
// both "/add" and "/remove" the interface ends up added and nothing is asked. "/uninstall" without
// "/remove" neither removes nor launches.
TEST_F(TackhookFixture, SwitchesAreWholeArgumentsInAnyCase)
{
    const std::string added = "Still Photo Effects...";
    const struct {
        std::vector<std::string> arguments;
        // Replies the message host gives in turn. Any reply but TACKHOOK_IDYES in these rows
        // leaves the interface in place and stops the uninstaller as well.
        std::vector<int32_t> answers;
        bool addedAfter;
        size_t questions;
        bool uninstalled;
    } cases[] = {
        {{"/ADD"}, {}, true, 0, false},
        {{"\\add"}, {}, true, 0, false},
        {{"-add"}, {}, false, 0, false},
        {{"/add", "/remove"}, {}, true, 0, false},
        {{"/home/u/add/file"}, {}, false, 0, false},   // a path holding "/add"
        {{"/opt/x/remove"}, {}, true, 0, false},        // likewise "/remove"
        {{"/uninstall"}, {}, true, 0, false},
        {{"\\remove", "/nowarning"}, {}, false, 0, false},
        {{"/remove", "\\nowarning"}, {TACKHOOK_IDYES}, false, 1, false},
        {{"/remove", "/uninstall"}, {7}, true, 1, false},
        {{"/remove", "/uninstall"}, {TACKHOOK_IDYES}, false, 1, true},
    };
    for (const auto &c : cases) {
        SetUp();
        // Cases that can only remove start from an added interface.
        const bool removing = c.arguments[0].find("add") == std::string::npos;
        if (removing) {
            ASSERT_EQ(tackhook::addInterface(context), 1);
        }
        // Has to come after SetUp, which replaces the message host and with it any scripted
        // answers.
        messages.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(run(c.arguments), 0) << c.arguments[0];
        HOST_MODEL m = host();
        // The fixture's menu has two entries and adding brings two more, so a size of 4 means
        // added; after removal it is back to 2.
        EXPECT_EQ(captions(m.bars[0].controls[1].controls).size() == 4, c.addedAfter) << c.arguments[0];
        EXPECT_EQ(messages.shown.size(), c.questions) << c.arguments[0];
        for (const auto &shown : messages.shown) {
            EXPECT_EQ(shown.text, tackhook::text(101));
            EXPECT_EQ(shown.style, TACKHOOK_MB_YESNO_QUESTION);
        }
        EXPECT_EQ(!launched.empty(), c.uninstalled) << c.arguments[0];
    }
    EXPECT_EQ(run({}), -1);  // no argument: the dialog
}

TEST_F(TackhookFixture, AddingPlacesEntriesButtonsAndTheAddInOnce)
{
    // The file's presence in the current folder is what makes adding write the LWX application
    // path checked below.
    putFile(folder + "/LWX", "old engine");
    ASSERT_EQ(tackhook::addInterface(context), 1);
    // The repeated call must change nothing: four menu entries, two buttons and one add-in are
    // still expected afterwards.
    ASSERT_EQ(tackhook::addInterface(context), 1);
    HOST_MODEL m = host();
    EXPECT_EQ(captions(m.bars[0].controls[1].controls),
              (std::vector<std::string>{"Font...", "Apply Design...", "Still Photo Effects...",
                                        "Animated Photo Effects..."}));
    const HOST_CONTROL &still = m.bars[0].controls[1].controls[2];
    EXPECT_TRUE(still.beginGroup);
    EXPECT_EQ(still.style, 2);
    EXPECT_EQ(still.onAction, "AddStillEffects");
    EXPECT_FALSE(m.bars[0].controls[1].controls[3].beginGroup);
    const HOST_BAR *toolbar = bar(m, "Ambrisk:");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->position, 4);
    EXPECT_TRUE(toolbar->visible);
    EXPECT_EQ(toolbar->left, 25);
    EXPECT_EQ(toolbar->top, 300);
    EXPECT_EQ(captions(toolbar->controls),
              (std::vector<std::string>{"Still Photo Effects...", "Animated Photo Effects..."}));
    EXPECT_EQ(toolbar->controls[0].style, 1);
    EXPECT_FALSE(toolbar->controls[0].face.empty());
    ASSERT_EQ(m.addIns.size(), 1u);
    EXPECT_EQ(m.addIns[0].fullName, folder + "/LumaweaveFX.ppa");
    EXPECT_EQ(m.addIns[0].loaded, -1);
    EXPECT_EQ(interface(), "Loaded");
    EXPECT_EQ(interface("Software\\Orvalen\\Ambrisk"), "Loaded");
    EXPECT_FALSE(registry::keyExists(REG_USER, "Software\\Orvalen\\Veldmark"));  // never created
    std::string value;
    EXPECT_TRUE(registry::readValue(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\LWX", "Path", &value));
    // The context's folder has no trailing slash; the stored path gains one.
    EXPECT_EQ(value, folder + "/");
    EXPECT_TRUE(messages.shown.empty());
}

// Covers which captions are recognised as the place for the menu entries. The menu name must match
// as a whole, so "Formats" is refused. When no place is found the menu stays as it was, yet adding
// still returns 1 and the toolbar and add-in are still placed.
TEST_F(TackhookFixture, MenuCaptionsAndExistingEntries)
{
    const struct {
        const char *format, *design, *more;
        std::vector<std::string> expected;
    } cases[] = {
        {"書式(O)", "ﾃﾞｻﾞｲﾝの適用(Y)...", "",
         {"Font...", "ﾃﾞｻﾞｲﾝの適用(Y)...", "Still Photo Effects...", "Animated Photo Effects..."}},
        {"Format", "Apply Design Template...", "",
         {"Font...", "Apply Design Template...", "Still Photo Effects...", "Animated Photo Effects..."}},
        // The animated entry goes in at P + 1, before the existing still one.
        {"Format", "Apply Design...", "[Bar 1/Control 2/Control 3]\nCaption=Still Photo Effects...\n",
         {"Font...", "Apply Design...", "Animated Photo Effects...", "Still Photo Effects..."}},
        {"Format", "Slide Layout...", "", {"Font...", "Slide Layout..."}},
        {"Formats", "Apply Design...", "", {"Font...", "Apply Design..."}},
    };
    for (const auto &c : cases) {
        SetUp();
        // Overwrites the host file after SetUp has already built the context's model, so the
        // expected results depend on the model reading the file when the operation runs.
        setMenu(c.format, c.design, c.more);
        EXPECT_EQ(tackhook::addInterface(context), 1) << c.format;
        HOST_MODEL m = host();
        EXPECT_EQ(captions(m.bars[0].controls[1].controls), c.expected) << c.design;
        EXPECT_NE(bar(m, "Ambrisk:"), nullptr);
        EXPECT_EQ(m.addIns.size(), 1u);
        // No old engine in the current folder: no entry for it.
        EXPECT_FALSE(registry::keyExists(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\LWX"));
    }
}

TEST_F(TackhookFixture, RemovingKeepsASharedToolbarWithForeignButtons)
{
    for (bool foreign : {false, true}) {
        SetUp();
        // Adding is also expected to delete a toolbar of this longer name, so one is planted
        // before the call.
        putFile(hostPath, fileText(hostPath) + "[Bar 2]\nName=Ambrisk: Lumaweave FX\n");
        ASSERT_EQ(tackhook::addInterface(context), 1);
        EXPECT_EQ(bar(host(), "Ambrisk: Lumaweave FX"), nullptr);
        HOST_MODEL edit(hostPath);
        std::string error;
        ASSERT_TRUE(edit.edit(
            [&](HOST_MODEL &m) {
                HOST_CONTROL other;
                other.caption = "Other Product";
                for (HOST_BAR &b : m.bars)
                    if (b.name == "Ambrisk:" && foreign)
                        b.controls.push_back(other);
                // Adding has just deleted this bar, so it is put back to let removal prove that it
                // deletes it too.
                HOST_BAR old;
                old.name = "Ambrisk: Lumaweave FX";
                m.bars.push_back(old);
                return true;
            },
            &error));
        // No LWX file was put in the folder, so adding wrote no such key and the case has to
        // create it by hand.
        registry::createKey(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\LWX");
        registry::writeValue(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\LWX", "Path", root + "prog/");
        ASSERT_EQ(tackhook::removeInterface(context), 1);
        HOST_MODEL m = host();
        EXPECT_EQ(captions(m.bars[0].controls[1].controls), (std::vector<std::string>{"Font...", "Apply Design..."}));
        EXPECT_EQ(bar(m, "Ambrisk: Lumaweave FX"), nullptr);
        const HOST_BAR *toolbar = bar(m, "Ambrisk:");
        // Removal takes out its own two buttons and drops the bar only if that leaves it empty;
        // one foreign button is enough to keep it.
        EXPECT_EQ(toolbar != nullptr, foreign);
        if (toolbar != nullptr) {
            EXPECT_EQ(captions(toolbar->controls), std::vector<std::string>{"Other Product"});
        }
        EXPECT_TRUE(m.addIns.empty());
        EXPECT_EQ(interface(), "Unloaded");
        // The old engine's entry names this folder in another case.
        EXPECT_FALSE(registry::keyExists(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\LWX"));
    }
}

TEST_F(TackhookFixture, HostErrorsAndAMissingHost)
{
    // No host: message 103 and nothing written.
    std::remove(hostPath.c_str());
    std::string user = fileText(registry::rootPath(REG_USER));
    EXPECT_EQ(run({"/add"}), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, tackhook::text(103));
    EXPECT_EQ(fileText(registry::rootPath(REG_USER)), user);

    // A damaged host file or a host that raises (no "Menu Bar"): the
    // operation ends with the host as it was, "Interface" stays
    // "Unloaded", the error is reported and the uninstaller is not run.
    for (const char *text : {"[Bar 1]\nName=Menu Bar\nbroken line\n", "[Bar 1]\nName=Standard\n"}) {
        SetUp();
        putFile(hostPath, text);
        ASSERT_EQ(tackhook::addInterface(context), 0) << text;
        // Compares the raw text, since a damaged file could not be loaded through host().
        EXPECT_EQ(fileText(hostPath), text);
        EXPECT_EQ(interface(), "Unloaded");
        EXPECT_EQ(interface("Software\\Orvalen\\Ambrisk"), "Unloaded");
        EXPECT_TRUE(messages.shown.empty());  // the command line reports on stderr
        EXPECT_EQ(run({"/remove", "/nowarning", "/uninstall"}), 1) << text;
        EXPECT_TRUE(launched.empty()) << text;
        // Switches error reports from stderr to the message host. The next SetUp builds a new
        // context, so the change does not carry over.
        context.commandLine = false;
        EXPECT_EQ(tackhook::removeInterface(context), 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find("presentation host failed"), std::string::npos);
    }
}

// The uninstaller's folder comes from the tackhook application path, with or without its trailing
// slash, and falls back to the current folder when there is no such entry. For "/x/Prog" the
// arguments are "-f/x/Prog/Uninst.isu" and "-c/x/Prog/Uninsdll.dll", each switch joined to its
// path.
TEST_F(TackhookFixture, UninstallerArguments)
{
    const struct {
        const char *appPath;
        std::string folder;
    } cases[] = {
        {"/x/Prog", "/x/Prog/"},
        {"/x/Prog/", "/x/Prog/"},
        {nullptr, ""},
    };
    for (const auto &c : cases) {
        SetUp();
        if (c.appPath != nullptr) {
            registry::createKey(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\tackhook");
            registry::writeValue(REG_MACHINE, std::string(APP_PATHS_KEY) + "\\tackhook", "Path", c.appPath);
        }
        std::string D = c.appPath != nullptr ? c.folder : folder + "/";
        // Nothing was added beforehand, so this also shows that removing an absent interface
        // counts as success and lets the uninstaller run.
        EXPECT_EQ(run({"/remove", "/nowarning", "/uninstall"}), 0);
        EXPECT_EQ(launched, (std::vector<std::string>{"/opt/uninst", "-f" + D + "Uninst.isu",
                                                      "-c" + D + "Uninsdll.dll"}));
    }
}

#ifdef LW_ADDIN_DIALOG
TEST_F(TackhookFixture, TheDialogEnablesExactlyOneButton)
{
    int argc = 1;
    char name[] = "addin_tests";
    char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    (void)application;
    TACKHOOK_DIALOG dialog(context);
    // First run: no "Interface" value.
    EXPECT_TRUE(dialog.addButton()->isEnabled());
    EXPECT_FALSE(dialog.removeButton()->isEnabled());
    // click() runs the connected handler before it returns, so the buttons can be checked at once
    // without an event loop.
    dialog.addButton()->click();
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_TRUE(dialog.removeButton()->isEnabled());
    dialog.removeButton()->click();
    EXPECT_TRUE(dialog.addButton()->isEnabled());
    EXPECT_FALSE(dialog.removeButton()->isEnabled());
}
#endif

}  // namespace

}  // namespace addin_names
