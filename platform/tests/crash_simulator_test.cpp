// The power-cut simulator under the file layer, the writer's lock, and the
// flushes.
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/binary_stream.h"
#include "platform/crash_simulator.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/tests/temp_dir.h"

namespace {

// Runs the file layer on top of the simulator with the system's own syncs switched off. A sync
// still counts as an event for the simulator, so the tests can repeat dozens of power cuts without
// waiting for the disk.
class CrashSimulator : public ::testing::Test {
protected:
    void SetUp() override { setDurableSyncs(false); }
    void TearDown() override
    {
        // Done here and not at the end of each test, because a failed ASSERT leaves the test body
        // early. The simulator and the sync switch would otherwise carry over into the tests that
        // follow.
        simulator.uninstall();
        setDurableSyncs(true);
    }

    // Reports the result of the write alone; the seek is not checked.
    bool writeAt(BINARY_STREAM *stream, int64_t at, const std::string &bytes)
    {
        stream->seek(at);
        return stream->write(bytes.data(), bytes.size());
    }

    TEMP_DIR dir;
    CRASH_SIMULATOR simulator;
};

// What was flushed survives whatever the seed; what was not survives in
// 512-byte sectors, each either the old or the new bytes.
TEST_F(CrashSimulator, FlushedBytesSurviveAndTheRestIsTornAtSectors)
{
    // 2048 bytes are four sectors of 512, and all writes below stay inside them, so the file's
    // length must not change.
    const std::string before(2048, 'a');
    std::set<std::string> outcomes;
    for (uint32_t seed = 0; seed < 40; ++seed) {
        const std::string path = dir.write("f", before);
        simulator.install();
        BINARY_STREAM stream;
        ASSERT_TRUE(stream.open(path.c_str(), STREAM_UPDATE));
        ASSERT_TRUE(writeAt(&stream, 0, std::string(100, 'b')));
        // From here on the first 100 bytes are durable and must come back as 'b' for every seed.
        // The later write starts at 300, in the same sector 0, so that sector mixes durable and
        // unflushed bytes.
        ASSERT_TRUE(stream.sync());
        ASSERT_TRUE(writeAt(&stream, 300, std::string(1500, 'c')));  // sectors 0 to 3
        // Cutting at the present count leaves the changes made so far alone and makes the very
        // next one fail.
        simulator.cutPowerAtEvent(simulator.viewEventCount());
        EXPECT_FALSE(writeAt(&stream, 0, "never")) << "the power is off";
        EXPECT_FALSE(simulator.powerIsOn());
        stream.closeQuietly();
        EXPECT_EQ(TEMP_DIR::read(path).substr(0, 5), std::string(5, 'b')) << "reads see the page cache";
        simulator.restoreAfterPowerLoss(seed);
        const std::string after = TEMP_DIR::read(path);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(0, 100), std::string(100, 'b')) << "seed " << seed;
        // Each sector of the unflushed write is whole: old or new.
        const int64_t pieces[][2] = {{300, 512}, {512, 1024}, {1024, 1536}, {1536, 1800}};
        // One letter for each of the four sectors, 'n' for new and 'o' for old. If just sectors 1
        // and 3 reached the disk, the pattern is "onon".
        std::string pattern;
        for (const auto &piece : pieces) {
            const std::string part = after.substr(size_t(piece[0]), size_t(piece[1] - piece[0]));
            const bool isNew = part == std::string(part.size(), 'c');
            EXPECT_TRUE(isNew || part == std::string(part.size(), 'a')) << "seed " << seed << " at " << piece[0];
            pattern += isNew ? 'n' : 'o';
        }
        outcomes.insert(pattern);
    }
    // Four independent sectors allow 16 patterns. If the write were kept or lost as a whole, the
    // 40 seeds would give no more than two, "nnnn" and "oooo".
    EXPECT_GT(outcomes.size(), 4u) << "sectors are kept and lost independently";
}

TEST_F(CrashSimulator, FilesCreatedOrDeletedWithoutFolderFlushMayFlip)
{
    int32_t vanished = 0, reappeared = 0;
    for (uint32_t seed = 0; seed < 32; ++seed) {
        const std::string gone = dir.write("gone", "old");
        const std::string made = dir.path("made");
        const std::string kept = dir.path("kept");
        // Clears what the round before may have left, before the simulator is installed, so both
        // files are missing in the starting state. The results are ignored because the files may
        // not exist.
        deleteFile(made.c_str());
        deleteFile(kept.c_str());
        simulator.install();
        BINARY_STREAM a, b;
        ASSERT_TRUE(b.open(kept.c_str(), STREAM_CREATE));
        ASSERT_TRUE(b.write("y", 1));
        ASSERT_TRUE(b.sync());
        // This flush makes the name kept durable. It must come before made is created and gone is
        // deleted, since all three are in the same folder and a later flush would cover those
        // changes too.
        ASSERT_TRUE(syncFolderOf(kept.c_str()));
        // After the folder flush: neither change is durable.
        ASSERT_TRUE(a.open(made.c_str(), STREAM_CREATE));
        ASSERT_TRUE(a.write("x", 1));
        // Flushes the bytes of made but not its entry in the folder, so the file can still vanish
        // although its contents were synced.
        ASSERT_TRUE(a.sync());
        ASSERT_TRUE(deleteFile(gone.c_str()));
        a.closeQuietly();
        b.closeQuietly();
        // No cut is set beforehand here: all changes succeed, and the restore alone plays the
        // power loss.
        simulator.restoreAfterPowerLoss(seed);
        EXPECT_EQ(TEMP_DIR::read(kept), "y") << "created, flushed and its folder flushed";
        vanished += pathKind(made.c_str()) == PATH_NONE ? 1 : 0;
        // A deletion that was not made durable may be undone. The file must then come back with
        // its old contents, not empty.
        if (pathKind(gone.c_str()) != PATH_NONE) {
            ++reappeared;
            EXPECT_EQ(TEMP_DIR::read(gone), "old");
        }
    }
    // Both outcomes must turn up among the 32 seeds for each file. A count of 0 or 32 would mean
    // that the seed does not decide whether the change is kept.
    EXPECT_GT(vanished, 0);
    EXPECT_LT(vanished, 32);
    EXPECT_GT(reappeared, 0);
    EXPECT_LT(reappeared, 32);
}

TEST_F(CrashSimulator, TruncationAndEveryKindOfChangeCountsAsAnEvent)
{
    const std::string path = dir.write("t", std::string(1000, 'z'));
    simulator.install();
    BINARY_STREAM stream;
    ASSERT_TRUE(stream.open(path.c_str(), STREAM_UPDATE));  // opening changes nothing
    EXPECT_EQ(simulator.viewEventCount(), 0);
    ASSERT_TRUE(stream.truncate(10));
    ASSERT_TRUE(stream.sync());
    ASSERT_TRUE(writeAt(&stream, 10, "tail"));
    ASSERT_TRUE(syncFolderOf(path.c_str()));
    // The four events are the truncation, the sync, the write and the folder flush.
    EXPECT_EQ(simulator.viewEventCount(), 4);
    EXPECT_EQ(stream.length(), 14);
    // Four events have happened, so the cut falls on the next change, and the truncation to 0 is
    // refused.
    simulator.cutPowerAtEvent(4);
    EXPECT_FALSE(stream.truncate(0));
    stream.closeQuietly();
    simulator.restoreAfterPowerLoss(1);
    const std::string after = TEMP_DIR::read(path);
    // The truncation to ten bytes was synced and must hold. The tail was written after that sync,
    // and a folder flush covers names, not file contents, so it may be there or missing.
    EXPECT_TRUE(after == std::string(10, 'z') || after == std::string(10, 'z') + "tail") << after;
}

// Syncs reach the system when on; the switch only skips the system call.
TEST(DurableSyncs, SyncSucceedsOnOpenStreamsAndFailsOtherwise)
{
    TEMP_DIR dir;
    const std::string path = dir.write("s", "abc");
    // Tries both settings, because callers must get the same answers whether or not the system
    // call is made.
    for (bool on : {true, false}) {
        setDurableSyncs(on);
        BINARY_STREAM closed, stream;
        EXPECT_FALSE(closed.sync()) << "no file open";
        ASSERT_TRUE(stream.open(path.c_str(), STREAM_UPDATE));
        EXPECT_TRUE(stream.sync());
        EXPECT_TRUE(syncFolderOf(path.c_str()));
    }
    // The loop ends with the switch off. It is turned on again for the check below and for later
    // tests, as the setting outlives this test.
    setDurableSyncs(true);
    EXPECT_FALSE(syncFolderOf(dir.path("missing/x").c_str()));
}

TEST(FileWriteLock, OneHolderAcrossObjectsAndProcesses)
{
    TEMP_DIR dir;
    const std::string path = dir.write("l", "data");
    FILE_WRITE_LOCK first, second;
    EXPECT_FALSE(FILE_WRITE_LOCK::isHeldByWriter(path.c_str()));
    ASSERT_TRUE(first.acquire(path.c_str()));
    // Acquiring again through the same object succeeds but is not counted: the single release
    // further down frees the lock.
    EXPECT_TRUE(first.acquire(path.c_str())) << "held already";
    EXPECT_FALSE(second.acquire(path.c_str())) << "a second holder in the same process";
    EXPECT_TRUE(FILE_WRITE_LOCK::isHeldByWriter(path.c_str()));
    const pid_t child = ::fork();
    // The child must end with _exit. A normal return would run the rest of the tests a second time
    // and destroy its copies of the parent's lock objects. Exit code 0 means that the lock was
    // refused.
    if (child == 0) {
        FILE_WRITE_LOCK other;
        ::_exit(other.acquire(path.c_str()) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is refused";
    first.release();
    // Asking whether the lock is held must not take it, as the acquire that follows has to
    // succeed.
    EXPECT_FALSE(FILE_WRITE_LOCK::isHeldByWriter(path.c_str()));
    EXPECT_TRUE(second.acquire(path.c_str()));
    EXPECT_FALSE(FILE_WRITE_LOCK().acquire(dir.path("missing").c_str()));
    EXPECT_FALSE(FILE_WRITE_LOCK::isHeldByWriter(dir.path("missing").c_str()));
}

// The commit window: readers share it, a writer has it alone, and each
// side waits for the other only as long as it is told.  A reader in the
// writer's own process is refused at once; a writer that dies lets go.
TEST(FileCommitWindow, ReadersShareAWriterHasItAlone)
{
    TEMP_DIR dir;
    const std::string path = dir.write("w", "data");
    FILE_COMMIT_WINDOW first, second, writer;
    ASSERT_TRUE(first.enterAsReader(path.c_str(), 0));
    EXPECT_TRUE(second.enterAsReader(path.c_str(), 0)) << "readers share the window";
    // Two readers are inside, so this attempt has to run out its short wait and fail. Both must
    // leave before the writer gets in below.
    EXPECT_FALSE(writer.enterAsWriter(path.c_str(), 20)) << "a writer waits for the readers";
    first.leave();
    second.leave();
    ASSERT_TRUE(writer.enterAsWriter(path.c_str(), 0));
    EXPECT_FALSE(first.enterAsReader(path.c_str(), 1000)) << "refused at once: the writer is this process";
    // Taken while the writer holds the commit window on the same path: the two locks do not block
    // each other.
    FILE_WRITE_LOCK lock;
    EXPECT_TRUE(lock.acquire(path.c_str())) << "the window is not the one-writer lock";
    const pid_t reader = ::fork();
    if (reader == 0) {
        FILE_COMMIT_WINDOW other;
        // The child tries twice while the parent keeps the window for 0.2 seconds. The short wait
        // must fail and the long one must last until the parent leaves; exit code 0 needs both.
        const bool refused = !other.enterAsReader(path.c_str(), 20);
        const bool waited = other.enterAsReader(path.c_str(), 5000);
        ::_exit(refused && waited ? 0 : 1);
    }
    ::usleep(200000);
    // Must come before waiting for the child, which would otherwise use up its long wait and
    // report failure.
    writer.leave();
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader elsewhere waits for the writer";

    // The child ends through _exit while it has the window, so neither leave nor a destructor
    // runs. What frees the window is the end of the process.
    const pid_t dying = ::fork();
    if (dying == 0) {
        FILE_COMMIT_WINDOW other;
        other.enterAsWriter(path.c_str(), 0);
        ::_exit(0);
    }
    ::waitpid(dying, &status, 0);
    // A wait of 0 is enough, since waitpid has already seen the child's end.
    EXPECT_TRUE(first.enterAsReader(path.c_str(), 0)) << "a dead writer holds nothing";
    first.leave();
    EXPECT_FALSE(FILE_COMMIT_WINDOW().enterAsReader(dir.path("missing").c_str(), 0));
}

} // namespace
