// A picture's versions: snapshots, switching between versions, making an
// older version the open one, removing versions and their values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sm_file.h"
#include "picture/tests/history_picture.h"

namespace {

// Drives a picture through edits, saves, snapshots and switches, then compares three views of the
// result: the listed version names, the checkpoints in the store and the values of the objects
// shown. The helpers build versions in a fixed order, because a snapshot is accepted only once the
// edits before it are saved. Expected refusals are read from the error slots and cleared with
// resetErrorState before a test goes on.
class PictureVersions : public HistoryPictureTest {
protected:
    // Saves the picture with one more value and takes a snapshot.
    void saveAndSnapshot(int32_t value, const char *version)
    {
        // The save has to stand between the edit and the snapshot; without it the snapshot is
        // refused with ERR_MODIFIED.
        addValue(value);
        picture->save(FALSE);
        picture->snapshot(version);
    }
    std::string shownName()
    {
        SNAPSHOT_REC *record = nullptr;
        picture->viewCurrentSnapshot(&record);
        if (record == nullptr)
            return "<none>";
        char text[SNAPSHOT_NAME_SIZE];
        record->viewName(text);
        return text;
    }
    bool hasCheckpoint(const char *version)
    {
        // Starting at -1 makes a lookup that leaves the number alone count as not found.
        int32_t number = -1;
        picture->viewStore()->viewCkptVersion(version, &number);
        // The result is taken before the reset below, which clears the very error that says the
        // version is absent. An error already pending would also read as absent and then be lost,
        // so check for errors before calling this.
        const bool found = !errorPending() && number >= 0;
        resetErrorState();
        return found;
    }

    // Static because the hook is a plain function without a fixture object. The list therefore
    // outlives a single test and is cleared before use.
    static std::vector<int32_t> hookCalls;
    static void hook(PICTURE *, int value) { hookCalls.push_back(value); }
};

std::vector<int32_t> PictureVersions::hookCalls;

TEST_F(PictureVersions, ASnapshotOfANewPictureListsItBeforeCurrent)
{
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"Current"}));
    saveAndSnapshot(1, "A");
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"A", "Current"}));
    EXPECT_TRUE(hasCheckpoint("A"));
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_EQ(shownName(), "Current");
}

TEST_F(PictureVersions, ASnapshotOfAModifiedPictureIsRefusedAndChangesNothing)
{
    saveAndSnapshot(1, "A");
    addValue(2);
    // Writes the added object without saving it, so the picture must be found modified even when
    // no edit is left in memory.
    picture->flush();
    picture->snapshot("B");
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_MODIFIED);
    EXPECT_STREQ(errorMessage[errorLevel], "Picture is modified...Please save or undo changes and retry");
    resetErrorState();
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"A", "Current"}));
    EXPECT_FALSE(hasCheckpoint("B"));
    // The refusal neither saves nor drops the edit: 2 is still shown beside the saved 1.
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 2}));
}

// Edits still held in memory count as changes too: objects are written
// (and given their entities) only when the file flushes or commits.
TEST_F(PictureVersions, ASnapshotWithEditsNotYetWrittenIsRefusedAndChangesNothing)
{
    // The values are those expected after the edit to a picture holding 1: adding 2 gives {1, 2},
    // changing the last value to 7 gives {7}.
    const struct {
        const char *name;
        bool added;
        std::vector<int32_t> values;
    } cases[] = {
        {"a new object", true, {1, 2}},
        {"a changed object", false, {7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh picture, since the one before ends with a version "B" already
        // taken.
        dropPicture();
        makePicture();
        saveAndSnapshot(1, "A");
        ASSERT_NO_PICTURE_ERROR();
        if (c.added)
            addValue(2);
        else
            changeLastValue(7);
        picture->snapshot("B");
        EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_MODIFIED);
        resetErrorState();
        EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"A", "Current"}));
        EXPECT_FALSE(hasCheckpoint("B"));
        EXPECT_EQ(values(), c.values);
        // Once saved, the same snapshot is taken.
        picture->save(FALSE);
        picture->snapshot("B");
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"A", "B", "Current"}));
    }
}

TEST_F(PictureVersions, SwitchingShowsEachVersionsObjectsAndRunsTheHooks)
{
    saveAndSnapshot(1, "A");
    saveAndSnapshot(2, "B");
    addValue(3);
    picture->save(FALSE);
    ASSERT_NO_PICTURE_ERROR();
    hookCalls.clear();
    // Hooks are registered with the class, not with this picture, so they must be removed again
    // below or they would still run in later tests.
    PICTURE::addVersionHook(&PictureVersions::hook);
    struct CASE {
        const char *version;
        std::vector<int32_t> values;
        bool open;
        const char *shown;
    };
    // The order covers a step between two stored versions, one from a stored version to the open
    // one, and one back.
    const CASE cases[] = {
        {"A", {1}, false, "A"},
        {"B", {1, 2}, false, "B"},
        {"Current", {1, 2, 3}, true, "Current"},
        {"A", {1}, false, "A"},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.version);
        picture->shiftToVersion(k.version, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(values(), k.values);
        EXPECT_EQ(bool(picture->isOpenVersion()), k.open);
        EXPECT_EQ(shownName(), k.shown);
    }
    EXPECT_EQ(hookCalls, (std::vector<int32_t>{0, 0, 0, 0}));
    picture->returnToOpenVersion(FALSE);
    // Still four calls: returning from "A" to the open version this way runs no hook, unlike
    // shiftToVersion("Current").
    EXPECT_EQ(hookCalls.size(), 4u);
    PICTURE::removeAllVersionHooks();
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 2, 3}));
    // Saving while an older version is shown returns to the open one first.
    picture->shiftToVersion("B", FALSE);
    picture->save(FALSE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(PictureVersions, ConvertingAnOlderVersionDropsTheLaterOnes)
{
    saveAndSnapshot(1, "A");
    saveAndSnapshot(2, "B");
    // Conversion acts on the version being shown, so "A" has to be shown first.
    picture->shiftToVersion("A", FALSE);
    picture->convertToOpenVersion();
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"A", "Current"}));
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_FALSE(hasCheckpoint("B"));
    // The value 2 was added after "A" and goes away together with "B".
    EXPECT_EQ(values(), (std::vector<int32_t>{1}));
    // The picture is editable again and takes further versions.
    saveAndSnapshot(4, "C");
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"A", "C", "Current"}));
}

TEST_F(PictureVersions, RemovingVersionsKeepsCurrentTheShownVersionAndUnsavedEdits)
{
    saveAndSnapshot(1, "A");
    saveAndSnapshot(2, "B");
    saveAndSnapshot(3, "C");
    saveAndSnapshot(4, "D");
    // Unsaved edits are refused, not dropped.
    addValue(5);
    picture->flush();
    picture->removeVersionsBetween("A", "C");
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_MODIFIED);
    resetErrorState();
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(snapshotNames().size(), 5u);
    picture->save(FALSE);

    // The first name is removed and the last is kept: "A" to "C" takes out "A" and "B".
    picture->removeVersionsBetween("A", "C");
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"C", "D", "Current"}));
    EXPECT_FALSE(hasCheckpoint("A"));
    EXPECT_FALSE(hasCheckpoint("B"));
    EXPECT_TRUE(hasCheckpoint("C"));
    // Removing versions leaves the open one whole, even the values 1 and 2 first saved with the
    // removed ones.
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 2, 3, 4, 5}));

    // The version being shown stays, and so does "Current".
    picture->shiftToVersion("C", FALSE);
    // As the first name "C" would be removed like "A" above, but it is being shown, so only "D"
    // goes.
    picture->removeVersionsBetween("C", "Current");
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(hasCheckpoint("C"));
    EXPECT_FALSE(hasCheckpoint("D"));
    picture->returnToOpenVersion(FALSE);
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"C", "Current"}));
}

// Edits made while a stored version is shown belong to that version: an
// object deleted there goes from the store at once, so the objects that
// changed with it must reach the store too before the version is left.
TEST_F(PictureVersions, EditsToAStoredVersionStayThroughSwitchesSavesAndReopening)
{
    saveAndSnapshot(1, "A");
    saveAndSnapshot(2, "B");
    addValue(3);
    picture->save(FALSE);
    ASSERT_NO_PICTURE_ERROR();

    picture->shiftToVersion("A", FALSE);
    changeLastValue(10);
    addValue(11);
    // No save comes before this switch; leaving "A" must itself keep its edits, {1} having become
    // {10, 11}.
    picture->shiftToVersion("B", FALSE);
    PERS_OBJECT *first = nullptr;
    Boolean found = FALSE;
    plainList()->viewFirst(&first, &found);
    ASSERT_TRUE(found);
    // Taken out of the list before the delete, so that the list never refers to a dead object.
    plainList()->removeMember(first);
    delete first;
    ASSERT_NO_PICTURE_ERROR();

    struct CASE {
        const char *version;
        std::vector<int32_t> values;
    };
    // "B" gives {2}: it lost its own 1 and saw nothing of the 10 and 11 put into "A".
    const CASE cases[] = {
        {"Current", {1, 2, 3}},
        {"A", {10, 11}},
        {"B", {2}},
        {"Current", {1, 2, 3}},
    };
    auto expectVersions = [&](const char *when) {
        for (const CASE &k : cases) {
            SCOPED_TRACE(std::string(when) + ", " + k.version);
            picture->shiftToVersion(k.version, FALSE);
            ASSERT_NO_PICTURE_ERROR();
            EXPECT_EQ(values(), k.values);
        }
    };
    expectVersions("switched");
    picture->save(FALSE);
    ASSERT_NO_PICTURE_ERROR();
    // Releasing and acquiring again makes the second round check what was saved, not just what the
    // switches kept.
    picture->release(FALSE);
    picture->acquire(FALSE);
    ASSERT_NO_PICTURE_ERROR();
    expectVersions("reopened");
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"A", "B", "Current"}));
}

TEST_F(PictureVersions, VersionValuesKeepSixteenBitsAndRefuseWiderOnes)
{
    saveAndSnapshot(1, "A");
    struct CASE {
        int32_t value;
        bool kept;
    };
    // The cases lie on both sides of the signed 16-bit limits. Cut to 16 bits, 70000 would become
    // 4464, so it must be refused rather than shortened.
    const CASE cases[] = {{0, true}, {-32768, true}, {32767, true}, {32768, false}, {-32769, false}, {70000, false}};
    int32_t last = 0;
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.value);
        picture->setVersionValue("A", k.value);
        EXPECT_EQ(errorCode[errorLevel], k.kept ? 0 : PICTURE::ERR_VERSION_VALUE);
        resetErrorState();
        if (k.kept)
            last = k.value;
        // 1 is none of the kept values, so a view that writes nothing is noticed.
        int32_t read = 1;
        picture->viewVersionValue("A", &read);
        ASSERT_NO_PICTURE_ERROR();
        // After a refusal the last kept value is still there: 32767 for the final three cases.
        EXPECT_EQ(read, last);
    }
}

} // namespace
