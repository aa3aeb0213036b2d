/*
 * Checks settings files, user folders and free-space queries on real files, each test working
 * inside its own TEMP_DIR. The settings tests write through one SETTINGS_FILE, save, and then read
 * the result back through a second reader or as raw text, so what they check is what reached the
 * disk. Two tests change state shared by the whole process, the environment variables and the
 * installed free-space query, and put it back before they end. The last test runs random
 * operations against a pair of maps.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/file_system.h"
#include "platform/free_space.h"
#include "platform/settings_file.h"
#include "platform/tests/temp_dir.h"
#include "platform/user_folders.h"

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    // Streaming an empty buffer sets the failure bit on `text` only, so an empty or missing file
    // comes back as an empty string.
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsFile, ValuesRoundTripAndUnknownLinesStay)
{
    TEMP_DIR dir;
    // The spaces around the first `=`, the word where a number is expected and the number too
    // large for 32 bits are deliberate input for the reads below.
    const std::string path = dir.write("user.ini", "; the user's note\n[Apps]\nZoom=3\n\n[General]\nRevealLayer = 70\n"
                                                   "GridWidth=wide\nHuge=99999999999\n");
    {
        SETTINGS_FILE settings(path);
        EXPECT_EQ(settings.readInt("General", "RevealLayer", 80), 70);
        // A value that is no number, or does not fit, gives the caller's default instead of a
        // partial or clamped result.
        EXPECT_EQ(settings.readInt("General", "GridWidth", 64), 64);
        EXPECT_EQ(settings.readInt("General", "Huge", 5), 5);
        // Zoom exists only under [Apps], so this read must fall back to 1: the same name in
        // another section does not count.
        EXPECT_EQ(settings.readInt("General", "Zoom", 1), 1);
        EXPECT_EQ(settings.readInt("Apps", "Zoom", 1), 3);
        EXPECT_FALSE(settings.hasValue("General", "MaskLayer"));
        settings.writeInt("General", "MaskLayer", -60);
        settings.writeInt("General", "RevealLayer", 10);
        // The value holds a second `=`, so a line has to be split at its first one only.
        EXPECT_TRUE(settings.writeString("General", "PlugInDir", "/a b/c=d/"));
        EXPECT_TRUE(settings.writeString("Other", "Name", ""));
        // Values that would read back as other values are refused.
        for (const char *refused : {"two\nlines", "cr\r", " lead", "trail ", "tab\t", "\tlead"})
            EXPECT_FALSE(settings.writeString("General", "Broken", refused)) << refused;
        ASSERT_TRUE(settings.save());
    }
    // A second reader takes its values from the disk, not from the memory of the one that wrote
    // them.
    SETTINGS_FILE again(path);
    EXPECT_EQ(again.readInt("General", "MaskLayer", 0), -60);
    EXPECT_EQ(again.readInt("General", "RevealLayer", 0), 10);
    EXPECT_EQ(again.readString("General", "PlugInDir", ""), "/a b/c=d/");
    EXPECT_TRUE(again.hasValue("Other", "Name"));
    EXPECT_FALSE(again.hasValue("General", "Broken"));
    EXPECT_EQ(again.readInt("Apps", "Zoom", 1), 3);
    const std::string text = readAll(path);
    // With a start position of 0, rfind can match only at index 0, which makes this a starts-with
    // test.
    EXPECT_EQ(text.rfind("; the user's note\n", 0), 0u);
    // The changed key keeps its place but loses the spaces around `=`, untouched lines stay as
    // they were, and the new key lands at the end of its section.
    EXPECT_NE(text.find("[General]\nRevealLayer=10\nGridWidth=wide\nHuge=99999999999\nMaskLayer=-60\n"),
              std::string::npos)
        << text;
}

TEST(SettingsFile, MissingFileReadsEmptyAndSaveMakesItsFolders)
{
    TEMP_DIR dir;
    const std::string path = dir.path("a/b/settings.ini");
    SETTINGS_FILE settings(path);
    EXPECT_EQ(settings.readString("General", "ScratchDir", "default"), "default");
    settings.writeInt("General", "Pressure", 1);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(readAll(path), "[General]\nPressure=1\n");
    // A successful save must leave no sibling with the `.new` suffix behind.
    EXPECT_EQ(pathKind((path + ".new").c_str()), PATH_NONE);

    // A folder in the way: the save fails and leaves nothing half-written.
    const std::string blocked = dir.write("file", "x") + "/settings.ini";
    SETTINGS_FILE cannot(blocked);
    cannot.writeInt("General", "Pressure", 1);
    EXPECT_FALSE(cannot.save());
    EXPECT_FALSE(SETTINGS_FILE("").save());
}

TEST(UserFolders, XdgVariablesAndTheirFallbacks)
{
    // The order of these names must match the order of `values` below, because one index picks
    // from both.
    struct SAVED {
        const char *name;
        std::string value;
        bool set;
    } saved[] = {{"XDG_DATA_HOME", "", false}, {"XDG_CONFIG_HOME", "", false}, {"HOME", "", false}};
    // The values are copied because a later setenv or unsetenv may invalidate what getenv
    // returned. The flag keeps a variable that was unset apart from one that was set but empty.
    for (SAVED &s : saved) {
        const char *value = std::getenv(s.name);
        s.set = value != nullptr;
        s.value = value != nullptr ? value : "";
    }
    // In the three inputs, null means the variable is removed, while an empty string means it is
    // set to nothing.
    struct FOLDER_CASE {
        const char *data;
        const char *config;
        const char *home;
        std::string dataFolder;
        std::string configFolder;
    } cases[] = {
        {"/x/data", "/x/config/", "/home/u", "/x/data/", "/x/config/"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/", "/home/u/.config/"},
        // A relative value counts as unset.
        {"rel/data", "", "/home/u", "/home/u/.local/share/", "/home/u/.config/"},
        {nullptr, nullptr, nullptr, "", ""},
        {nullptr, nullptr, "relative", "", ""},
    };
    for (const FOLDER_CASE &c : cases) {
        SCOPED_TRACE(c.dataFolder);
        const char *values[] = {c.data, c.config, c.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr)
                ::setenv(saved[i].name, values[i], 1);
            else
                ::unsetenv(saved[i].name);
        }
        EXPECT_EQ(userDataFolder(), c.dataFolder);
        EXPECT_EQ(userConfigFolder(), c.configFolder);
    }
    // Without this, later tests would run with the last case's environment: no XDG variables and a
    // relative HOME.
    for (SAVED &s : saved) {
        if (s.set)
            ::setenv(s.name, s.value.c_str(), 1);
        else
            ::unsetenv(s.name);
    }
}

TEST(UserFolders, CreateFolderPathMakesEveryParent)
{
    TEMP_DIR dir;
    EXPECT_TRUE(createFolderPath(dir.path("one/two/three/")));
    EXPECT_EQ(pathKind(dir.path("one/two/three").c_str()), PATH_FOLDER);
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(createFolderPath(dir.path("one/two")));
    dir.write("plain", "x");
    EXPECT_FALSE(createFolderPath(dir.path("plain/below/")));
    EXPECT_FALSE(createFolderPath(""));
}

// Ignores the path and reports 42, a figure that shows the answer came from the installed query
// and not from the disk.
bool fixedAnswer(const char *, uint64_t *free_bytes)
{
    *free_bytes = 42;
    return true;
}

TEST(FreeSpace, SystemAnswerAndInjectedQuery)
{
    TEMP_DIR dir;
    uint64_t free = 0;
    // A file not written yet is asked about through its folder.
    EXPECT_TRUE(systemFreeSpace(dir.path("not/yet/there.pic").c_str(), &free));
    EXPECT_TRUE(systemFreeSpace(dir.path().c_str(), &free));
    EXPECT_FALSE(systemFreeSpace("", &free));
    EXPECT_FALSE(systemFreeSpace(nullptr, &free));
    installFreeSpaceQuery(fixedAnswer);
    EXPECT_TRUE(queryFreeSpace("/anywhere", &free));
    EXPECT_EQ(free, 42u);
    // Null takes the fixed answer out again, so a real folder must still get an answer and later
    // tests do not see 42.
    installFreeSpaceQuery(nullptr);
    EXPECT_TRUE(queryFreeSpace(dir.path().c_str(), &free));
}

} // namespace

namespace {

// Random writes, saves and reloads against a plain map: what was saved is
// what a new reader finds, and what was not saved is not.
TEST(SettingsFile, RandomWritesAgainstAModel)
{
    // The seed follows the test program's own random seed, with unsigned wrap-around; a random
    // seed of 0 gives 7. The trace prints it so that a failing run can be repeated.
    const unsigned seed = unsigned(::testing::UnitTest::GetInstance()->random_seed()) * 2654435761u + 7u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::srand(seed);
    TEMP_DIR dir;
    const std::string path = dir.path("model.ini");
    const char *sections[] = {"General", "Apps", "Other"};
    const char *names[] = {"Antialias", "PlugInDir", "x", "Grid Width"};
    std::map<std::pair<std::string, std::string>, std::string> saved;
    // `pending` mirrors what the live reader holds and `saved` what the file holds. Both start
    // empty because the file does not exist yet.
    std::map<std::pair<std::string, std::string>, std::string> pending;
    auto settings = std::make_unique<SETTINGS_FILE>(path);
    for (int step = 0; step < 400; ++step) {
        const char *section = sections[std::rand() % 3];
        const char *name = names[std::rand() % 4];
        switch (std::rand() % 5) {
        case 0: {
            const int32_t value = std::rand() % 2001 - 1000;
            settings->writeInt(section, name, value);
            pending[{section, name}] = std::to_string(value);
            break;
        }
        case 1: {
            // Gives values such as `v 7=` or `v 12/`: a space inside and a separator at the end,
            // but no outer blank, which writeString would refuse.
            const std::string value = "v " + std::to_string(std::rand() % 50) + (std::rand() % 2 ? "/" : "=");
            ASSERT_TRUE(settings->writeString(section, name, value));
            pending[{section, name}] = value;
            break;
        }
        case 2:
            ASSERT_TRUE(settings->save());
            saved = pending;
            break;
        case 3:
            // Unsaved writes are lost with the reader.
            settings = std::make_unique<SETTINGS_FILE>(path);
            pending = saved;
            break;
        default:
            // Compares all twelve section and name pairs, so a write that disturbs some other key
            // is noticed too.
            for (const char *s : sections)
                for (const char *n : names) {
                    auto at = pending.find({s, n});
                    ASSERT_EQ(settings->hasValue(s, n), at != pending.end()) << s << " " << n << " step " << step;
                    if (at != pending.end()) {
                        ASSERT_EQ(settings->readString(s, n, "?"), at->second) << step;
                    }
                }
        }
    }
}

} // namespace
