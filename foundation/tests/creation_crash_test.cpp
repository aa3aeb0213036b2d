// Making a new file through a power cut or a failing write: a paged
// container (new, and as a copy of another), an entity store and a file of
// objects are each made with the power cut at every event of the making,
// over no file and over an older file of the same name.  Afterwards the name holds nothing (when nothing
// was there), the older file byte for byte, or the new file, which opens:
// never a file that is refused.  The name made aside is never left for the
// next creation to trip over.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/page.h"
#include "foundation/sm_file.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "platform/crash_simulator.h"
#include "platform/file_system.h"

namespace {

// The file the copying creator copies, beside the test's folder (which
// holds only the made file): three pages of one byte.
std::string &copySourcePath()
{
    static std::string path;
    return path;
}
constexpr unsigned char COPY_SOURCE_FILL = 0x4B;

struct CREATOR {
    const char *name;
    // Makes the file at the path; the object goes before this returns.
    std::function<void(const TY_PATH &)> create;
    // Opens the file at the path as a reader would; false with the error
    // pending when it is refused.
    std::function<bool(const TY_PATH &)> opens;
};

const CREATOR creators[] = {
    {"paged container",
     [](const TY_PATH &path) {
         V787_FILE file(&path, 0);
         file.create(16, 256, 2, 0, nullptr);
         if (!errorPending())
             file.close();
     },
     [](const TY_PATH &path) {
         V787_FILE file(&path, 0);
         file.openForBrowsing();
         if (errorPending())
             return false;
         const bool whole = file.viewPageCount() == 2 && file.viewPageSize() == 256;
         file.close();
         return whole;
     }},
    {"paged container copied from another",
     [](const TY_PATH &path) {
         TY_PATH from(copySourcePath().c_str());
         V787_FILE source(&from, 0);
         source.openForBrowsing();
         if (errorPending())
             return;
         {
             V787_FILE file(&path, 0);
             file.createFrom(&source);
             if (!errorPending())
                 file.close();
         }
         NESTED_LEVEL cleanup;
         source.close();
     },
     [](const TY_PATH &path) {
         // Opens with the source's shape and every page copied.
         V787_FILE file(&path, 0);
         file.openForBrowsing();
         if (errorPending())
             return false;
         bool whole = file.viewPageCount() == 3 && file.viewPageSize() == 256;
         for (int32_t n = 0; whole && n < 3; ++n) {
             PAGE *page = nullptr;
             file.viewPage(n, &page);
             if (page == nullptr)
                 return false;
             whole = page->data[0] == COPY_SOURCE_FILL && page->data[255] == COPY_SOURCE_FILL;
             file.freePage(page);
         }
         file.close();
         return whole;
     }},
    {"entity store",
     [](const TY_PATH &path) {
         SM_FILE store(&path);
         store.create(8);
         if (!errorPending())
             store.close(FALSE);
     },
     [](const TY_PATH &path) {
         SM_FILE store(&path);
         store.open(TRUE);
         if (errorPending())
             return false;
         store.close(TRUE);
         return true;
     }},
    {"object file",
     [](const TY_PATH &path) {
         NUMBERED_PERS_FILE file(&path);
         file.create(0);
         if (!errorPending())
             file.release(FALSE);
     },
     [](const TY_PATH &path) {
         NUMBERED_PERS_FILE file(&path);
         file.acquire(TRUE);
         if (errorPending())
             return false;
         file.release(TRUE);
         return true;
     }},
};

class CreationCrashTest : public CrashTableTest {
protected:
    void SetUp() override
    {
        CrashTableTest::SetUp();
        sourceFolder = dataFolder.substr(0, dataFolder.size() - 1) + "-source/";
        createFolder(sourceFolder.c_str());
        copySourcePath() = sourceFolder + "source.f";
        TY_PATH path(copySourcePath().c_str());
        V787_FILE source(&path, 0);
        const char fill[1] = {char(COPY_SOURCE_FILL)};
        source.create(16, 256, 3, 1, const_cast<char *>(fill));
        source.close();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        deleteFile(copySourcePath().c_str());
        removeFolderIfEmpty(sourceFolder.c_str());
        CrashTableTest::TearDown();
    }
    std::string sourceFolder;

    std::string fileName() const { return dataFolder + "made.f"; }

    void removeAll()
    {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(dataFolder.c_str(), &entries);
        for (const FOLDER_ENTRY &e : entries)
            deleteFile((dataFolder + e.name).c_str());
    }

    // An older file of the same name, made by the same creator with other
    // bytes in it (a different creation time is not enough to tell).
    std::vector<unsigned char> makeOlder(const CREATOR &creator)
    {
        TY_PATH path(fileName().c_str());
        creator.create(path);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::vector<unsigned char> bytes = fileBytes("made.f");
        bytes.push_back(0x5A);
        writeFileBytes("made.f", bytes);
        return bytes;
    }

    // What the name holds now: "none", "older", "new", or "refused: ...".
    std::string outcome(const CREATOR &creator, const std::vector<unsigned char> &older)
    {
        if (pathKind(fileName().c_str()) == PATH_NONE)
            return "none";
        if (!older.empty() && fileBytes("made.f") == older)
            return "older";
        TY_PATH path(fileName().c_str());
        if (creator.opens(path)) {
            resetErrorState();
            return "new";
        }
        std::string text = "refused: " + std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
        resetErrorState();
        return text;
    }

    // Nothing but the made file (and no journal) stays in the folder.
    void expectOnlyTheFile(bool fileThere)
    {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(dataFolder.c_str(), &entries);
        std::vector<std::string> names;
        for (const FOLDER_ENTRY &e : entries)
            names.push_back(e.name);
        EXPECT_EQ(names, fileThere ? std::vector<std::string>{"made.f"} : std::vector<std::string>{});
    }
};

TEST_F(CreationCrashTest, APowerCutWhileMakingAFileLeavesNothingTheOlderFileOrTheNewOne)
{
    for (const CREATOR &creator : creators) {
        for (bool olderThere : {false, true}) {
            SCOPED_TRACE(std::string(creator.name) + (olderThere ? ", over an older file" : ", new name"));
            removeAll();
            std::vector<unsigned char> older;
            if (olderThere)
                older = makeOlder(creator);
            TY_PATH path(fileName().c_str());
            simulator.install();
            creator.create(path);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const int64_t events = simulator.viewEventCount();
            simulator.uninstall();
            ASSERT_GT(events, 4);
            int seen[3] = {0, 0, 0};
            for (int64_t cut = 0; cut <= events; ++cut) {
                for (uint32_t seed = 1; seed <= uint32_t(crashRounds(2)); ++seed) {
                    SCOPED_TRACE("cut at event " + std::to_string(cut) + ", seed " + std::to_string(seed));
                    removeAll();
                    if (olderThere)
                        writeFileBytes("made.f", older);
                    simulator.install();
                    simulator.cutPowerAtEvent(cut);
                    creator.create(path);
                    resetErrorState();
                    simulator.restoreAfterPowerLoss(seed);
                    const std::string got = outcome(creator, older);
                    if (got == "none") {
                        EXPECT_FALSE(olderThere) << "the older file was lost";
                        ++seen[0];
                    } else if (got == "older") {
                        ++seen[1];
                    } else {
                        ASSERT_EQ(got, "new");
                        ++seen[2];
                    }
                    // Whatever the cut left, the next creation succeeds and
                    // leaves the file alone in its folder.
                    creator.create(path);
                    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                    EXPECT_EQ(outcome(creator, older), "new");
                    expectOnlyTheFile(true);
                }
            }
            EXPECT_GT(seen[olderThere ? 1 : 0], 0);
            EXPECT_GT(seen[2], 0);
        }
    }
}

// Writes that start failing part-way through the making leave the name as
// it was and nothing beside it.
TEST_F(CreationCrashTest, AFailedMakingLeavesTheNameAsItWas)
{
    for (const CREATOR &creator : creators) {
        for (bool olderThere : {false, true}) {
            SCOPED_TRACE(std::string(creator.name) + (olderThere ? ", over an older file" : ", new name"));
            int failures = 0;
            for (int32_t writes = 0; writes < 200; ++writes) {
                SCOPED_TRACE("writes before the failure: " + std::to_string(writes));
                removeAll();
                std::vector<unsigned char> older;
                if (olderThere)
                    older = makeOlder(creator);
                TY_PATH path(fileName().c_str());
                setWriteFailureAfter(writes);
                creator.create(path);
                setWriteFailureAfter(-1);
                if (!errorPending()) {
                    EXPECT_EQ(outcome(creator, older), "new");
                    break;
                }
                resetErrorState();
                ++failures;
                EXPECT_EQ(outcome(creator, older), olderThere ? "older" : "none");
                expectOnlyTheFile(olderThere);
            }
            EXPECT_GT(failures, 2);
        }
    }
}

// A further sub-file made in a disk file that holds another, through a
// power cut at every event: the sub-file before it keeps its pages, and the
// new one is absent (or, when one was there before, the older one whole)
// or whole, its pages filled: never refused, never valid but empty.
TEST_F(CreationCrashTest, APowerCutWhileMakingAFurtherSubFileLeavesTheOldOrTheNew)
{
    const char nine[1] = {9}, four[1] = {4}, five[1] = {5};
    TY_PATH path(fileName().c_str());
    auto makeFirst = [&] {
        V787_FILE first(&path, 1);
        first.setFixed(TRUE);
        first.create(0, 256, 2, 1, const_cast<char *>(nine));
        first.close();
    };
    auto makeSecond = [&](const char *pattern) {
        V787_FILE second(&path, 3);
        second.setFileOffset(1024 + 2 * 256);
        second.create(4, 256, 2, 1, const_cast<char *>(pattern));
        if (!errorPending())
            second.close();
    };
    // What sub-file `id` holds: "none", or its page count and first bytes.
    auto holds = [&](int32_t id) -> std::string {
        V787_FILE file(&path, id);
        file.openForBrowsing();
        if (errorPending()) {
            const int32_t code = errorCode[errorLevel];
            std::string text = code == v787::ERR_NO_SUBFILE ? "none" : "refused: " + std::to_string(code) + " " + errorMessage[errorLevel];
            resetErrorState();
            return text;
        }
        std::string text = std::to_string(file.viewPageCount()) + " pages";
        for (int32_t n = 0; n < file.viewPageCount(); ++n) {
            PAGE *page = nullptr;
            file.viewPage(n, &page);
            if (page == nullptr)
                break;
            text += " " + std::to_string(int(page->data[0])) + "/" + std::to_string(int(page->data[255]));
            file.freePage(page);
        }
        file.close();
        resetErrorState();
        return text;
    };
    for (bool olderThere : {false, true}) {
        SCOPED_TRACE(olderThere ? "over an older sub-file" : "after the last sub-file");
        removeAll();
        makeFirst();
        if (olderThere)
            makeSecond(four);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<unsigned char> before = fileBytes("made.f");
        simulator.install();
        makeSecond(five);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int64_t events = simulator.viewEventCount();
        simulator.uninstall();
        const std::string older = olderThere ? "2 pages 4/4 4/4" : "none";
        int seen[2] = {0, 0};
        for (int64_t cut = 0; cut <= events; ++cut) {
            for (uint32_t seed = 1; seed <= uint32_t(crashRounds(2)); ++seed) {
                SCOPED_TRACE("cut at event " + std::to_string(cut) + ", seed " + std::to_string(seed));
                writeFileBytes("made.f", before);
                deleteFile(V787_JOURNAL::pathFor(fileName()).c_str());
                simulator.install();
                simulator.cutPowerAtEvent(cut);
                makeSecond(five);
                resetErrorState();
                simulator.restoreAfterPowerLoss(seed);
                const std::string second = holds(3);
                EXPECT_EQ(holds(1), "2 pages 9/9 9/9");
                if (second == older)
                    ++seen[0];
                else if (second == "2 pages 5/5 5/5")
                    ++seen[1];
                else
                    ADD_FAILURE() << "the sub-file holds " << second;
            }
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
    }
}

} // namespace
