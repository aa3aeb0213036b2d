// Two programs on the same user folders: each session reads the media and
// brush libraries without the write lock, and takes a library for writing
// only while it saves a change to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/v787_file.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/media.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/tests/other_process.h"
#include "platform/user_folders.h"

namespace {

class SessionSharedLibraries : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        // A first start makes the media library; a default brush library
        // made under it is put in place, so that both libraries are opened.
        const std::string folder = appFolder() + "Brush Library/";
        createFolderPath(folder);
        {
            SESSION first;
            TY_PATH path((folder + "made").c_str());
            BRUSH_LIBRARY library(&path);
            library.create();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            library.release(FALSE);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_TRUE(moveFile((folder + "made").c_str(), (folder + "Default").c_str()));
    }

    static bool reportsNothing(const char *who)
    {
        if (!errorPending())
            return true;
        std::fprintf(stderr, "%s: %d %s\n", who, int(errorCode[errorLevel]), errorMessage[errorLevel]);
        return false;
    }

    // Both libraries open for reading only.
    static bool readsBothLibraries(const SESSION &session)
    {
        MEDIUM_LIBRARY *media = session.viewMediaLibrary();
        BRUSH_LIBRARY *brushes = session.viewDefaultBrushLibrary();
        return media != nullptr && brushes != nullptr && media->isAcquired() && !media->isEditAcquired() &&
               brushes->isAcquired() && !brushes->isEditAcquired();
    }

    // Adds a group of media of that name to the session's library; saved
    // when asked.
    static void addMedia(SESSION *session, const char *name, bool save)
    {
        MEDIA *media = new MEDIA(name, MEDIA::newArgs());
        session->viewMediaLibrary()->addMedia(media);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete media;
            return;
        }
        if (save)
            session->viewMediaLibrary()->commit();
    }

    static bool holdsMedia(const SESSION &session, const char *name)
    {
        MEDIA *media = nullptr;
        Boolean found = FALSE;
        session.viewMediaLibrary()->findMedia(name, &media, &found);
        return !errorPending() && found;
    }
};

TEST_F(SessionSharedLibraries, ASecondProgramStartsAndSavesInTurn)
{
    {
        SESSION mine;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(readsBothLibraries(mine));

        EXPECT_TRUE(inAnotherProcess([] {
            SESSION other;
            if (!reportsNothing("the other program starts") || !readsBothLibraries(other))
                return false;
            addMedia(&other, "Theirs", true);
            return reportsNothing("the other program saves") && readsBothLibraries(other) &&
                   holdsMedia(other, "Theirs");
        })) << "a second program starts beside this one and saves a change";

        // This program's reading predates that save: taking the library
        // for writing is refused, and says to open it again.
        addMedia(&mine, "Mine", false);
        const std::string message = errorMessage[errorLevel];
        EXPECT_EQ(takeError(), v787::ERR_IN_USE);
        EXPECT_NE(message.find("opened again"), std::string::npos) << message;
        EXPECT_TRUE(readsBothLibraries(mine));
    }
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    SESSION mine;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(holdsMedia(mine, "Theirs"));
    addMedia(&mine, "Mine", false);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(readsBothLibraries(mine)) << "a change held in memory takes no lock";
    mine.viewMediaLibrary()->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(readsBothLibraries(mine)) << "the save gives the write lock back";

    // While this program holds the library for writing (a save under way),
    // another starts and reads it, but its own save is refused.
    mine.viewMediaLibrary()->acquire(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(inAnotherProcess([] {
        SESSION other;
        if (!reportsNothing("the other program starts") || !readsBothLibraries(other) ||
            !holdsMedia(other, "Mine"))
            return false;
        addMedia(&other, "Refused", true);
        const bool refused = errorCode[errorLevel] == v787::ERR_IN_USE;
        resetErrorState();
        return refused;
    }));
    mine.viewMediaLibrary()->release(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    EXPECT_TRUE(inAnotherProcess([] {
        SESSION other;
        return reportsNothing("the other program starts") && holdsMedia(other, "Theirs") &&
               holdsMedia(other, "Mine") && !holdsMedia(other, "Refused");
    })) << "a program started afterwards reads both saved changes";
}

} // namespace
