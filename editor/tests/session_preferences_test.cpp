/*
 * Checks what a session carries over from one start to the next and how it decides whether a
 * picture may be saved. The first tests end one session and start another, or write the settings
 * file by hand, then compare preferences, folders and the media library with what was stored. The
 * save tests replace the free-space query with one that answers from file-level variables, and
 * read the outcome from the return value, the messages shown and the log of picture operations.
 * Settings must be on disk before a session is constructed, since the tests expect them right
 * after construction.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tests/session_test_doubles.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/media.h"
#include "platform/file_system.h"
#include "platform/free_space.h"
#include "platform/message_host.h"
#include "platform/settings_file.h"

namespace {

class SessionPreferences : public SessionFoldersTest {
protected:
    void TearDown() override
    {
        // The host is a member of this fixture and the query answers from values set by a single
        // test, so neither may stay installed for the next one.
        installMessageHost(nullptr);
        installFreeSpaceQuery(nullptr);
        SessionFoldersTest::TearDown();
    }
    // Reads the file as raw text, so the exact lines can be checked without relying on
    // SETTINGS_FILE to parse them. If the file cannot be opened the result is an empty string.
    std::string settingsText() const
    {
        std::ifstream in(settingsPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    SCRIPTED_MESSAGE_HOST host;
};

TEST_F(SessionPreferences, RoundTripThroughTheSettingsFile)
{
    const std::string plugIns = dir.path("my plug-ins/");
    const std::string scratch = dir.path("my scratch/");
    // The plug-ins and scratch folders are taken only if they exist, so both are created before
    // the values are set and before the second session reads them.
    createFolder(plugIns.c_str());
    createFolder(scratch.c_str());
    {
        SESSION session;
        EXPECT_EQ(session.viewRevealLayer(), 80);
        EXPECT_EQ(session.viewMaskLayer(), 60);
        EXPECT_TRUE(session.viewAntialias());
        EXPECT_EQ(session.viewGridWidth(), 64.0f);
        session.setPressureAvailable(TRUE);
        // No editor is open: the values are kept all the same.
        session.setPreferences(35.0f, 45.0f, FALSE, TRUE, TRUE, plugIns.c_str(), scratch.c_str());
        EXPECT_EQ(session.viewRevealLayer(), 35);
        EXPECT_TRUE(session.usePressure());
    }
    // Read once the first session has ended, so the text is what it finally left behind. The grid
    // sizes were never set here: defaults are written out too.
    const std::string text = settingsText();
    EXPECT_NE(text.find("[General]\n"), std::string::npos);
    for (const char *line : {"Antialias=0\n", "RevealLayer=35\n", "MaskLayer=45\n", "GridWidth=64\n",
                             "GridHeight=64\n", "Pressure=1\n", "BrushPrev=1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("PlugInDir=" + plugIns + "\n"), std::string::npos);

    SESSION again;
    EXPECT_FALSE(again.viewAntialias());
    EXPECT_EQ(again.viewRevealLayer(), 35);
    EXPECT_EQ(again.viewMaskLayer(), 45);
    EXPECT_TRUE(again.viewBrushPrev());
    // Pressure is stored, but used only where pressure input exists.
    EXPECT_FALSE(again.usePressure());
    again.setPressureAvailable(TRUE);
    EXPECT_TRUE(again.usePressure());
    EXPECT_EQ(again.viewFolder(SESSION::PLUG_IN_DIR), plugIns);
    EXPECT_EQ(again.viewFolder(SESSION::SCRATCH_DIR), scratch);
    EXPECT_EQ(again.viewScratchDir(), scratch);
    EXPECT_FALSE(errorPending());
}

TEST_F(SessionPreferences, PressureNeedsPressureInput)
{
    SESSION session;
    // The fifth argument is the pressure preference. It is off here while pressure input is
    // reported as present, the reverse of the round trip above, so usePressure needs both to be
    // true.
    session.setPreferences(80.0f, 60.0f, TRUE, TRUE, FALSE, nullptr, nullptr);
    session.setPressureAvailable(TRUE);
    EXPECT_FALSE(session.usePressure());
}

// The plug-ins and scratch folders must be there to be taken; the library
// folders are taken as written.
TEST_F(SessionPreferences, FolderValuesTable)
{
    const std::string there = dir.path("there/");
    createFolder(there.c_str());
    const std::string missing = dir.path("missing/");
    struct FOLDER_CASE {
        const char *value;
        SESSION::FOLDER folder;
        std::string written;
        // When false, the session must keep its default folder instead of the value written.
        bool taken;
    } cases[] = {
        {"PlugInDir", SESSION::PLUG_IN_DIR, missing, false},
        {"PlugInDir", SESSION::PLUG_IN_DIR, there, true},
        {"ScratchDir", SESSION::SCRATCH_DIR, missing, false},
        {"ScratchDir", SESSION::SCRATCH_DIR, there, true},
        {"LensLibDir", SESSION::LENS_LIB_DIR, missing, true},
        {"AnimationLibDir", SESSION::ANIMATION_LIB_DIR, missing, true},
        {"ExportImageDir", SESSION::EXPORT_IMAGE_DIR, "", false},
    };
    // Taken from a session started before any folder value is written, to give the expected result
    // for the cases whose value is refused.
    std::string defaults[SESSION::FOLDER_COUNT];
    {
        SESSION first;
        for (int32_t i = 0; i < SESSION::FOLDER_COUNT; ++i)
            defaults[i] = first.viewFolder(SESSION::FOLDER(i));
    }
    for (const FOLDER_CASE &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.written);
        // Each case starts from a file holding only its own value; otherwise a folder taken in an
        // earlier case could be read back and hide a refusal.
        std::remove(settingsPath().c_str());
        {
            SETTINGS_FILE settings(settingsPath());
            settings.writeString("General", c.value, c.written);
            ASSERT_TRUE(settings.save());
        }
        SESSION session;
        EXPECT_EQ(session.viewFolder(c.folder), c.taken ? c.written : defaults[c.folder]);
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(SessionPreferences, MediaBuiltOnFirstStartAndReopenedOnTheSecond)
{
    const std::string file = appFolder() + "Media Library/Default";
    {
        SESSION session;
        ASSERT_FALSE(errorPending());
        ASSERT_NE(session.viewMediaLibrary(), nullptr);
    }
    // Checked after the first session has closed, so the library is known to be stored on disk
    // before the second start opens it.
    ASSERT_EQ(pathKind(file.c_str()), PATH_PLAIN_FILE);
    uint64_t size = 0;
    ASSERT_TRUE(pathSize(file.c_str(), &size));

    SESSION session;
    ASSERT_FALSE(errorPending());
    MEDIUM_LIBRARY *library = session.viewMediaLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->isAcquired());
    const char *groups[] = {"Default", "Pencil", "Chalk", "Pen", "Paint", "Crayon", "Felt Marker", "Air Brush"};
    for (const char *name : groups) {
        MEDIA *media = nullptr;
        Boolean found = FALSE;
        library->findMedia(name, &media, &found);
        ASSERT_TRUE(found) << name;
        MEDIUM_ELEMENT_LIST *list = media->viewMediumList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->viewCount(), 5u) << name;
        std::vector<std::string> names;
        PERS_OBJECT *member = nullptr;
        Boolean more = FALSE;
        // more is set by each call and ends the loop; the names are collected in list order
        // because that order is checked as well.
        for (list->viewFirst(&member, &more); more; list->viewNext(&member, &more)) {
            char text[MEDIUM_NAME_BYTES + 1];
            static_cast<MEDIUM *>(member)->viewName(text);
            names.push_back(text);
            EXPECT_NE(static_cast<MEDIUM *>(member)->viewTexture(), nullptr);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Empty Container", "Default", "Bold", "Fine", "Single Pixel"}));
    }
    uint64_t sizeAfter = 0;
    ASSERT_TRUE(pathSize(file.c_str(), &sizeAfter));
    // An unchanged size shows that the second start reopened the library and did not add the
    // groups again.
    EXPECT_EQ(sizeAfter, size);
    EXPECT_FALSE(errorPending());
}

// The stored settings of each group's Bold medium, and the one medium whose
// shared setting differs.
TEST_F(SessionPreferences, MediaSettingsFollowTheTable)
{
    { SESSION first; }
    SESSION session;
    MEDIUM_LIBRARY *library = session.viewMediaLibrary();
    ASSERT_NE(library, nullptr);
    // Each field is the expected value at one offset of the medium's body: p1 at 110, p3 at 114,
    // p12 at 130 as 16-bit numbers, and p5, p6, p13, p14 at 136, 138, 164, 165 as bytes. The
    // offsets 118, 122 and 134 hold the same value in every Bold medium and are checked against
    // constants.
    struct BOLD {
        const char *group;
        int16_t p1, p3, p12;
        uint8_t p5, p6, p13, p14;
    } bolds[] = {
        {"Default", 6, 0, 2, 0, 0, 0, 1},   {"Pencil", 4, 40, 2, 1, 0, 0, 0}, {"Chalk", 7, 60, 3, 1, 0, 0, 0},
        {"Pen", 3, 0, 1, 0, 0, 0, 1},       {"Paint", 7, 15, 2, 0, 0, 0, 1},  {"Crayon", 8, 5, 1, 1, 0, 0, 0},
        {"Felt Marker", 6, 20, 1, 0, 1, 1, 1}, {"Air Brush", 11, 20, 4, 0, 0, 1, 0},
    };
    // Positions count from 0 in the order checked by the previous test, so 2 is Bold and 4 is
    // Single Pixel. An unknown group gives nullptr, which callers must test before reading the
    // body.
    auto mediumAt = [&](const char *group, Ordinal at) {
        MEDIA *media = nullptr;
        Boolean found = FALSE;
        library->findMedia(group, &media, &found);
        PERS_OBJECT *medium = nullptr;
        if (found)
            media->viewMediumList()->viewAt(at, &medium);
        return medium;
    };
    for (const BOLD &b : bolds) {
        SCOPED_TRACE(b.group);
        PERS_OBJECT *bold = mediumAt(b.group, 2);
        ASSERT_NE(bold, nullptr);
        const unsigned char *body = bold->viewBody();
        EXPECT_EQ(getInt16(body, 110), b.p1);
        EXPECT_EQ(getInt16(body, 114), b.p3);
        EXPECT_EQ(getInt16(body, 118), 25);
        EXPECT_EQ(getInt16(body, 122), 0);
        EXPECT_EQ(getInt16(body, 130), b.p12);
        EXPECT_EQ(getInt16(body, 134), 39);
        EXPECT_EQ(body[136], b.p5);
        EXPECT_EQ(body[138], b.p6);
        EXPECT_EQ(body[164], b.p13);
        EXPECT_EQ(body[165], b.p14);
    }
    PERS_OBJECT *singlePixel = mediumAt("Default", 4);
    PERS_OBJECT *otherSingle = mediumAt("Pen", 4);
    ASSERT_NE(singlePixel, nullptr);
    ASSERT_NE(otherSingle, nullptr);
    EXPECT_EQ(getInt16(singlePixel->viewBody(), 118), 0);
    EXPECT_EQ(getInt16(otherSingle->viewBody(), 118), 25);
    EXPECT_FALSE(errorPending());
}

// The free space the injected query answers, for the query of one case.
bool queryAnswers = true;
uint64_t freeAnswer = 0;
std::string askedPath;
// The number is stored even when the answer is false, so a failing case can offer plenty of space
// and show that the caller ignores it. The path is kept for the test to compare.
bool injectedQuery(const char *path, uint64_t *free_bytes)
{
    askedPath = path;
    *free_bytes = freeAnswer;
    return queryAnswers;
}

// One save: what the query and the picture answer, the buttons the user presses, and then the
// expected result, picture log and message.
struct SAVE_CASE {
    const char *name;
    bool answers;
    uint64_t freeBytes;
    int32_t needed;
    std::string version;
    bool suspended;
    std::vector<int32_t> buttons;
    Boolean saved;
    std::vector<std::string> picture;
    std::string message;
};

TEST_F(SessionPreferences, SaveDecisionsTable)
{
    constexpr uint64_t MB = 1 << 20;
    // Free space must exceed the need, and the message gives the shortfall in whole megabytes plus
    // one. Needing 5 MB and a byte with 2 MB free is short by 3 MB and a byte, which gives 4;
    // needing 4 MB with 4 MB free gives 1. A failed query counts as 0 free, so even a need of 0
    // gives 1. The 6 GB case would turn negative if cut to a signed 32-bit number.
    const SAVE_CASE cases[] = {
        {"room", true, 10 * MB, int32_t(4 * MB), "", false, {}, TRUE, {"store 0"}, ""},
        {"a failed query counts as no room", false, 10 * MB, 0, "", false, {}, FALSE, {}, "An additional 1 MB"},
        {"short by three and a bit", true, 2 * MB, int32_t(5 * MB + 1), "", false, {}, FALSE, {},
         "An additional 4 MB"},
        {"exactly full", true, 4 * MB, int32_t(4 * MB), "", false, {}, FALSE, {}, "An additional 1 MB"},
        // Beyond 32 bits of free space a large save still fits.
        {"a disk larger than 4 GB", true, 6ull << 30, int32_t(2000 * MB), "", false, {}, TRUE, {"store 0"}, ""},
        {"the current version", true, 10 * MB, 0, "Current", false, {}, TRUE, {"store 0"}, ""},
        {"an older snapshot, latest", true, 10 * MB, 0, "Monday", false, {0}, TRUE, {"version 0", "store 0"}, ""},
        {"an older snapshot, cancel", true, 10 * MB, 0, "Monday", false, {1}, FALSE, {}, ""},
        {"suspended, update", true, 10 * MB, 0, "", true, {0}, TRUE, {"resume Suspend/Update", "store 0"}, ""},
        {"suspended, cancel", true, 10 * MB, 0, "", true, {1}, FALSE, {}, ""},
    };
    installFreeSpaceQuery(injectedQuery);
    installMessageHost(&host);
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    TY_PATH path(dir.path("pictures/sunset.pic").c_str());
    PICTURE picture(&path);
    for (const SAVE_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        queryAnswers = c.answers;
        freeAnswer = c.freeBytes;
        ops.saveBytes = c.needed;
        ops.versionName = c.version;
        ops.suspended = c.suspended;
        ops.log.clear();
        host.shown.clear();
        // One answer for each question expected; button 0 goes on with the save and 1 cancels it.
        host.answers.assign(c.buttons.begin(), c.buttons.end());
        console.clear();
        EXPECT_EQ(session.savePicture(&picture), c.saved);
        EXPECT_FALSE(errorPending());
        // The whole log is compared, so order counts: the version change or the resume comes
        // before the store, and a refused save leaves no entry at all.
        EXPECT_EQ(ops.log, c.picture);
        // The query is asked about the picture's full path, while the message below names only its
        // folder.
        EXPECT_EQ(askedPath, dir.path("pictures/sunset.pic"));
        if (!c.message.empty()) {
            ASSERT_EQ(host.shown.size(), 1u);
            EXPECT_NE(host.shown[0].text.find(c.message + " must be thrown away"), std::string::npos)
                << host.shown[0].text;
            EXPECT_NE(host.shown[0].text.find("\"" + dir.path("pictures/") + "\""), std::string::npos);
        } else {
            // Without a space message, the only boxes shown are the questions that the listed
            // buttons answer.
            EXPECT_EQ(host.shown.size(), c.buttons.size());
        }
        // Something is written to the console exactly when the query fails, not when the disk is
        // merely full.
        EXPECT_EQ(console.empty(), c.answers);
    }
}

// The free-space check asks for what the picture's container holds: its
// length less the bytes its pages leave unused and its header block.  A
// disk one byte short of it shows message 4025 and stores nothing; with
// that byte more the picture is stored.
TEST_F(SessionPreferences, SaveNeedsThePicturesContainerBytes)
{
    installFreeSpaceQuery(injectedQuery);
    installMessageHost(&host);
    queryAnswers = true;
    SESSION session;
    TY_PATH path(dir.path("sized.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, 300, 200, 0.5f, 0.25f, 1.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const V787_FILE *container = picture.viewStore()->viewContainer();
    ASSERT_NE(container, nullptr);
    // A negative start makes an unwritten result raise the computed need, which the comparison
    // with viewSaveBytes would then catch.
    int32_t unused = -1;
    picture.viewFreeFileSpace(&unused);
    const int64_t needed = int64_t(container->viewLength()) - unused - 1024;
    ASSERT_GT(needed, 0);
    // No recording ops are installed in this test, so this is the session's real computation on a
    // real file.
    EXPECT_EQ(SESSION_PICTURE_OPS::current()->viewSaveBytes(&picture), needed);

    const struct {
        uint64_t freeBytes;
        // The refused save comes first: it stores nothing, so the need worked out above still
        // holds for the second case.
        Boolean saved;
    } cases[] = {{uint64_t(needed), FALSE}, {uint64_t(needed) + 1, TRUE}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.freeBytes);
        freeAnswer = c.freeBytes;
        host.shown.clear();
        EXPECT_EQ(session.savePicture(&picture), c.saved);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(host.shown.size(), c.saved ? 0u : 1u);
        if (!c.saved) {
            EXPECT_NE(host.shown[0].text.find("An additional 1 MB must be thrown away"), std::string::npos)
                << host.shown[0].text;
        }
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending());
}

// The document must not count as saved when the picture could not store.
TEST_F(SessionPreferences, AFailedStoreStaysReported)
{
    installFreeSpaceQuery(injectedQuery);
    queryAnswers = true;
    // 1 GB free, so that the store and not the space check is what fails.
    freeAnswer = 1 << 30;
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    ops.failStore = true;
    TY_PATH path(dir.path("fails.pic").c_str());
    PICTURE picture(&path);
    EXPECT_FALSE(session.savePicture(&picture));
    // savePicture must leave the store's error pending as well as return FALSE, so that the caller
    // can still find out the cause.
    EXPECT_EQ(takeError(), -1200);
}

} // namespace
