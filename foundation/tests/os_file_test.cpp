/*
 * Checks OS_FILE against real files in a temporary folder: nested opens and closes, reads and
 * writes, sub-file lookup, folder operations, renaming, unique names, block copies and durability.
 * A typical test prepares files through the TEMP_DIR, runs OS_FILE calls, then compares the bytes
 * on disk, the error slots and the messages recorded by the TEST_SESSION. Errors and shown
 * messages pile up across calls, so a test clears them after each expected failure before it goes
 * on. Write failures come from a countdown set with setWriteFailureAfter, which has to be switched
 * off again.
 */
#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/byte_fields.h"
#include "foundation/os_file.h"
#include "foundation/tests/library_test.h"
#include "foundation/ty_path.h"
#include "platform/binary_stream.h"
#include "platform/file_system.h"
#include "platform/tests/temp_dir.h"

namespace {

class OsFile : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
    }
    void TearDown() override
    {
        // The write-failure countdown lives outside the fixture, so it is switched off here even
        // when a test stopped halfway; otherwise it would reach into the next test.
        setWriteFailureAfter(-1);
        LibraryTest::TearDown();
    }
    TY_PATH at(const std::string &relative) const { return TY_PATH(dir.path(relative).c_str()); }
    // The string-table ids of the messages shown so far, then forgets them.
    std::vector<int32_t> shownIds()
    {
        std::vector<int32_t> ids;
        for (const TEST_SESSION::SHOWN_MESSAGE &m : session.shown)
            ids.push_back(m.textId);
        session.shown.clear();
        return ids;
    }
    // Expects a silent abort with that where text and clears it.
    void expectSilentAbort(const char *where)
    {
        // A silent abort carries an empty message, because telling the user is left to the
        // session's messages; tests check those separately through shownIds. The checks read the
        // slot at the current errorLevel, not always slot 0.
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        EXPECT_STREQ(errorMessage[errorLevel], "");
        EXPECT_STREQ(errorWhere[errorLevel], where);
        resetErrorState();
    }

    TEST_SESSION session;
    TEMP_DIR dir;
    using Ids = std::vector<int32_t>;
};

// These texts are compared character by character, so their uneven spacing has to match what
// OS_FILE reports.
const char WHERE_WRITE[] = "OS_FILE::write( int, int, char * )";
const char WHERE_READ[] = "OS_FILE::readWithOrWithoutFeedBack( int , int , char *, Boolean)";
const char WHERE_ACCESS[] = "OS_FILE::accessDiskFile( )";
const char WHERE_CLOSE[] = "OS_FILE::close( )";

// The first create empties the existing file, and the second only raises the access count to 2.
// The stream therefore survives the first close and ends with the second.
TEST_F(OsFile, CreateOpensEmptyForWritingAndNestsCloses)
{
    dir.write("f", "old content");
    TY_PATH path = at("f");
    OS_FILE file(&path);
    file.create();
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(file.isWritable());
    EXPECT_EQ(file.viewOpenCount(), 1);
    EXPECT_EQ(file.viewLength(), 0);
    file.create();
    EXPECT_EQ(file.viewAccessCount(), 2);
    file.close();
    EXPECT_TRUE(file.isOpen());
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.isWritable());
    EXPECT_EQ(TEMP_DIR::read(dir.path("f")), "");
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(shownIds(), Ids{});
}

// Two read opens and one close leave a count of 1. openWrite then switches the open file to
// updating and raises the count to 2, which is why two more closes are needed.
TEST_F(OsFile, ReadOpensNestAndOpenWriteReopensForUpdate)
{
    dir.write("f", "0123456789");
    TY_PATH path = at("f");
    OS_FILE file(&path);
    file.openRead();
    file.openRead();
    file.close();
    EXPECT_TRUE(file.isOpen());
    EXPECT_FALSE(file.isWritable());

    file.openWrite();
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(file.isWritable());
    EXPECT_EQ(file.viewAccessCount(), 2);
    // The arguments are offset, byte count and data: three bytes at offset 2 replace "234" and
    // leave the rest of the file alone.
    file.write(2, 3, "abc");
    char buffer[10];
    file.read(0, 10, buffer);
    EXPECT_EQ(std::string(buffer, 10), "01abc56789");
    EXPECT_EQ(file.viewBytesWritten(), 3);
    file.close();
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(TEMP_DIR::read(dir.path("f")), "01abc56789");
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, ReadOfAClosedFileOpensItUncounted)
{
    dir.write("f", "abcdef");
    TY_PATH path = at("f");
    OS_FILE file(&path);
    char buffer[3];
    // Reading a closed file opens it but leaves the access count at 0, so no close is owed for it.
    file.read(3, 3, buffer);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(std::string(buffer, 3), "def");
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.viewAccessCount(), 0);

    // An open now counts, so the matching close balances and closes.
    file.openRead();
    EXPECT_EQ(file.viewAccessCount(), 1);
    file.close();
    EXPECT_FALSE(file.isOpen());

    // A create while an uncounted stream is open is refused.
    file.read(0, 1, buffer);
    file.create();
    EXPECT_STREQ(errorMessage[0], "File is already open");
    EXPECT_EQ(takeError(), -1501);
}

// A write without any open fails with message 4069 and marks the object itself. A later openRead
// raises no error, yet the length reads as -1 and both read and close abort.
TEST_F(OsFile, WriteOnANeverOpenedFileFailsAndTheFailureSticks)
{
    dir.write("f", "abc");
    TY_PATH path = at("f");
    OS_FILE file(&path);
    file.write(0, 1, "x");
    expectSilentAbort(WHERE_WRITE);
    EXPECT_EQ(shownIds(), Ids{4069});
    EXPECT_EQ(TEMP_DIR::read(dir.path("f")), "abc");

    // Opening still opens, but every read and close of this object fails.
    file.openRead();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(file.viewLength(), -1);
    char c;
    file.read(0, 1, &c);
    expectSilentAbort(WHERE_READ);
    file.close();
    expectSilentAbort(WHERE_CLOSE);
    // Only the read has shown a message; the close that failed after it added none.
    EXPECT_EQ(shownIds(), Ids{4070});
}

// The parent folder does not exist, so reading, updating and creating all fail. Opening shows 4014
// and creating shows 4071, and a failed open must not leave an access count behind.
TEST_F(OsFile, OpenFailuresShowTheirMessages)
{
    struct Case {
        const char *name;
        void (*call)(OS_FILE &);
        int32_t message;
    } cases[] = {
        {"read", [](OS_FILE &f) { f.openRead(); }, 4014},
        {"update", [](OS_FILE &f) { f.openWrite(); }, 4014},
        {"create", [](OS_FILE &f) { f.create(); }, 4071},
    };
    for (const Case &c : cases) {
        TY_PATH path = at("no/such/file");
        OS_FILE file(&path);
        c.call(file);
        expectSilentAbort(WHERE_ACCESS);
        EXPECT_EQ(shownIds(), Ids{c.message}) << c.name;
        EXPECT_EQ(file.viewAccessCount(), 0) << c.name;
    }
    OS_FILE noPath;
    noPath.openRead();
    expectSilentAbort(WHERE_ACCESS);
    // Called only to empty the list of shown messages; which message a file without a path shows
    // is not checked.
    shownIds();

    TY_PATH path = at("f");
    OS_FILE file(&path);
    // 4 is not an accepted access flag. This is reported as a programming error with a text and
    // code -1502, not as a silent abort.
    file.accessDiskFile(4);
    EXPECT_STREQ(errorMessage[0], "Invalid value for access_flag");
    EXPECT_EQ(takeError(), -1502);
}

TEST_F(OsFile, ReadPastTheEndWithAndWithoutFeedback)
{
    dir.write("f", "short");
    for (Boolean feedback : {TRUE, FALSE}) {
        TY_PATH path = at("f");
        OS_FILE file(&path);
        char buffer[16];
        // Only three of the ten bytes asked for exist behind offset 2. The call aborts either way;
        // the feedback flag decides only whether message 4070 is shown.
        file.readWithOrWithoutFeedBack(2, 10, buffer, feedback);
        expectSilentAbort(WHERE_READ);
        EXPECT_EQ(shownIds(), feedback ? Ids{4070} : Ids{});
    }
}

TEST_F(OsFile, SetLengthGrowsButNeverShortens)
{
    TY_PATH path = at("f");
    OS_FILE file(&path);
    // SetLength on a file that is not open is ignored without an error, so the create that follows
    // starts normally.
    file.SetLength(50);  // not open: nothing
    file.create();
    file.write(0, 10, "0123456789");
    file.SetLength(1000);
    EXPECT_EQ(file.viewLength(), 1000);
    // A length below the current one is ignored: the file stays at 1000 bytes.
    file.SetLength(5);
    EXPECT_EQ(file.viewLength(), 1000);
    file.close();
    std::string bytes = TEMP_DIR::read(dir.path("f"));
    ASSERT_EQ(bytes.size(), 1000u);
    // Pins the bytes after growing from 10 to 1000: offset 4 reads as zero and the other nine keep
    // their digits. A change to how SetLength extends the file shows up here.
    EXPECT_EQ(bytes.substr(0, 10), std::string("0123") + '\0' + "56789");
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, WriteFailureShowsVolumeFull)
{
    TY_PATH path = at("f");
    OS_FILE file(&path);
    file.create();
    // The countdown lets one more write through: "abcd" succeeds and "efgh" fails.
    setWriteFailureAfter(1);
    file.write(0, 4, "abcd");
    EXPECT_FALSE(errorPending());
    file.write(4, 4, "efgh");
    expectSilentAbort(WHERE_WRITE);
    // Growing the file fails as well and shows its own 4068, hence two of them in the list below.
    // Only the four bytes that were really written are counted.
    file.SetLength(100);
    expectSilentAbort("OS_FILE::SetLength(long aLength )");
    EXPECT_EQ(shownIds(), (Ids{4068, 4068}));
    EXPECT_EQ(file.viewBytesWritten(), 4);
    {
        // The close of a file whose write failed reports a failure too, so it runs within a
        // NESTED_LEVEL that ends with this block.
        NESTED_LEVEL cleanup;
        file.close();
    }
    EXPECT_EQ(TEMP_DIR::read(dir.path("f")), "abcd");
}

// Once a write has told the user that the volume is full, the close that
// fails after it adds no message saying that the work went well.
TEST_F(OsFile, CloseAfterAFailedWriteAddsNoMessage)
{
    struct Case {
        const char *name;
        void (*closeIt)(OS_FILE &);
        const char *where;
    };
    const Case cases[] = {
        {"close", [](OS_FILE &f) { f.close(); }, WHERE_CLOSE},
        {"release", [](OS_FILE &f) { f.release(); }, "OS_FILE::release( )"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path = at(std::string("full-") + c.name);
        OS_FILE file(&path);
        file.create();
        // With a countdown of 0 the very first write fails.
        setWriteFailureAfter(0);
        file.write(0, 4, "abcd");
        expectSilentAbort(WHERE_WRITE);
        EXPECT_EQ(shownIds(), Ids{4068});
        // Writes work again from here on, so the failure of the close or release below comes from
        // what the object remembers, not from a new failing write.
        setWriteFailureAfter(-1);
        c.closeIt(file);
        expectSilentAbort(c.where);
        EXPECT_EQ(shownIds(), Ids{});
    }
}

// Closing a file that is not open and removing one that is open print a console warning and set no
// error. The removal is also skipped, so the file must still exist until it has been closed.
TEST_F(OsFile, CloseAndRemoveMisuseOnlyWarn)
{
    dir.write("f", "x");
    TY_PATH path = at("f");
    OS_FILE file(&path);
    file.close();
    EXPECT_EQ(console, "Warning : OS_FILE::close( )  : File is not open\n");
    file.openRead();
    file.removeDiskFile();
    // The console text keeps growing, so this second warning is searched for instead of compared
    // as a whole.
    EXPECT_NE(console.find("OS_FILE::removeDiskFile( )"), std::string::npos);
    EXPECT_TRUE(OS_FILE::exists(&path));
    file.close();
    file.removeDiskFile();
    EXPECT_FALSE(OS_FILE::exists(&path));
    EXPECT_FALSE(errorPending());
}

// After release, the written file stays open for reading under the same single access count, so
// one close still balances the create.
TEST_F(OsFile, ReleaseKeepsTheFileOpenForReading)
{
    TY_PATH path = at("f");
    OS_FILE file(&path);
    file.create();
    file.write(0, 3, "abc");
    file.release();
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(file.isOpen());
    EXPECT_FALSE(file.isWritable());
    EXPECT_EQ(file.viewAccessCount(), 1);
    char buffer[3];
    file.read(0, 3, buffer);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, ProbeReadReportsNothing)
{
    dir.write("f", "V787FILE and more");
    TY_PATH path = at("f");
    OS_FILE file(&path);
    char buffer[8];
    char *out = nullptr;
    Boolean read = FALSE;
    // probeRead opens a closed file for the read and closes it again. The out pointer is set to
    // the buffer only when all the bytes asked for were read.
    file.probeRead(8, &out, buffer, &read);
    EXPECT_TRUE(read);
    EXPECT_EQ(out, buffer);
    EXPECT_EQ(std::string(buffer, 8), "V787FILE");
    EXPECT_FALSE(file.isOpen());

    // A counted open survives the probe.
    file.openRead();
    file.probeRead(8, &out, buffer, &read);
    EXPECT_TRUE(file.isOpen());
    file.close();
    EXPECT_FALSE(errorPending());

    TY_PATH small = TY_PATH(dir.write("small", "abc").c_str());
    OS_FILE shortFile(&small);
    // Reset so that the check below can tell whether a failed probe touched it: three bytes cannot
    // satisfy a read of eight, and that must give FALSE without error or message.
    out = nullptr;
    shortFile.probeRead(8, &out, buffer, &read);
    EXPECT_FALSE(read);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(shownIds(), Ids{});
}

// A 66-byte sub-file header: magic, page size at 20, page count at 40, id
// at 54, last-in-chain word at 56, start at 58 and length at 62.
std::string subFileHeader(int16_t id, int16_t last, int32_t start, int32_t length, int32_t pageSize = 0,
                          int32_t pageCount = 0)
{
    // Fields that are not set stay zero. The last four lie next to each other: 54 + 2 = 56, 56 + 2
    // = 58, 58 + 4 = 62 and 62 + 4 = 66, the full header size.
    unsigned char h[66] = {};
    std::memcpy(h, "V787FILE", 8);
    putInt32(h, 20, pageSize);
    putInt32(h, 40, pageCount);
    putInt16(h, 54, id);
    putInt16(h, 56, last);
    putInt32(h, 58, start);
    putInt32(h, 62, length);
    return std::string(reinterpret_cast<char *>(h), 66);
}

// Places headers at offsets of a file of the given size.
std::string containerBytes(size_t size, std::initializer_list<std::pair<size_t, std::string>> headers)
{
    // Each header overwrites as many bytes as it is long, so the total size is kept only while
    // offset + 66 stays within it; the zero bytes between headers carry no magic.
    std::string bytes(size, '\0');
    for (const auto &[at, header] : headers)
        bytes.replace(at, header.size(), header);
    return bytes;
}

// A sub-file's end is its start plus its length. When the length is 0, it is computed as pages
// plus a 1024-byte header block: sub-file 2 starts at 100 and spans 1024 + 2 * 64 = 1152 bytes, so
// sub-file 3 starts at 1252.
TEST_F(OsFile, SubFileOffsetWalksTheChain)
{
    // Sub-file 1 at 0 (100 bytes), sub-file 2 at 100 (length from 2 pages
    // of 64 bytes plus the header block), sub-file 3 at 1252, the last.
    const std::string chain = containerBytes(
        1400, {{0, subFileHeader(1, 0, 0, 100)},
               {100, subFileHeader(2, 0, 100, 0, 64, 2)},
               {1252, subFileHeader(3, 1, 1252, 100)}});
    // Result is the sub-file's offset or -1, error the code in slot 0. A chain that merely ends
    // gives -1 without error, but one that does not advance gives -1520: page size 1 with -1024
    // pages adds up to length 0, and 100 - 100 leads back to 0. 0x10000 pages of 0x10000 bytes are
    // 2 to the 32nd, too large for an offset. In the 120-byte file only 20 bytes of the second
    // header exist, so the read itself aborts.
    struct Case {
        const char *name;
        std::string bytes;
        int32_t id;
        int32_t result;
        int32_t error;
    } cases[] = {
        {"first", chain, 1, 0, 0},
        {"second", chain, 2, 100, 0},
        {"after a computed length", chain, 3, 1252, 0},
        {"absent, chain ends", chain, 9, -1, 0},
        {"not a container", std::string(200, 'x'), 1, -1, 0},
        {"magic breaks the chain",
         containerBytes(300, {{0, subFileHeader(1, 0, 0, 100)}}), 2, -1, 0},
        {"link to itself", containerBytes(300, {{0, subFileHeader(1, 0, 0, 0, 1, -1024)}}), 2, -1, -1520},
        {"link backwards",
         containerBytes(300, {{0, subFileHeader(1, 0, 0, 100)}, {100, subFileHeader(2, 0, 100, -100)}}), 3,
         -1, -1520},
        {"leaves 32 bits", containerBytes(300, {{0, subFileHeader(1, 0, 0, 0, 0x10000, 0x10000)}}), 2, -1,
         -1520},
        {"negative start", containerBytes(300, {{0, subFileHeader(1, 0, -5, 100)}}), 1, -1, -1520},
        {"chain runs off the file", containerBytes(120, {{0, subFileHeader(1, 0, 0, 100)}}), 2, -1,
         ERR_SILENT_ABORT},
    };
    for (const Case &c : cases) {
        TY_PATH path(dir.write("container", c.bytes).c_str());
        OS_FILE file(&path);
        file.openRead();
        EXPECT_EQ(file.fileOffsetWithOrWithoutFeedBack(c.id, FALSE), c.result) << c.name;
        EXPECT_EQ(errorCode[0], c.error) << c.name;
        resetErrorState();
    }
    TY_PATH path = at("container");
    OS_FILE closed(&path);
    // Unlike a read, a lookup does not open the file by itself; it refuses with -1506.
    EXPECT_EQ(closed.fileOffset(1), -1);
    EXPECT_STREQ(errorMessage[0], "File is not open");
    EXPECT_EQ(takeError(), -1506);
}

TEST_F(OsFile, SizesExistenceAndFolders)
{
    TY_PATH file(dir.write("f", "12345").c_str());
    // Starts at -1 so that the check proves the call stored a size. For a missing file the size
    // becomes 0 and error -1512 is set.
    int32_t size = -1;
    OS_FILE::viewSize(&file, &size);
    EXPECT_EQ(size, 5);
    TY_PATH missing = at("missing");
    OS_FILE::viewSize(&missing, &size);
    EXPECT_EQ(size, 0);
    EXPECT_STREQ(errorWhere[0], "OS_FILE::viewSize( )");
    EXPECT_EQ(takeError(), -1512);

    // Starts as TRUE, so the FALSE expected next must have been written by createDirectory.
    Boolean existed = TRUE;
    TY_PATH folder = at("sub/");
    OS_FILE::createDirectory(&folder, &existed);
    EXPECT_FALSE(existed);
    OS_FILE::exists(&folder, &existed);
    EXPECT_TRUE(existed);
    OS_FILE::createDirectory(&folder, &existed);
    EXPECT_TRUE(existed);
    EXPECT_FALSE(OS_FILE::exists(&missing));
    EXPECT_FALSE(OS_FILE::exists(nullptr));
    EXPECT_FALSE(errorPending());
}

// A folder that cannot be made is told to the user like a file that cannot
// be created; a folder already there is no failure.
TEST_F(OsFile, CreateDirectoryReportsAFolderItCouldNotMake)
{
    dir.write("plain", "x");
    ASSERT_TRUE(createFolder(dir.path("locked").c_str()));
    // Mode 0500 lets the owner list and enter the folder but not create anything in it.
    ASSERT_EQ(::chmod(dir.path("locked").c_str(), 0500), 0);
    const bool privileged = ::geteuid() == 0;  // permissions do not stop root
    struct Case {
        const char *name;
        const char *path;
        bool fails;
        bool existed;
        bool folder_after;
    } cases[] = {
        {"new folder", "fresh", false, false, true},
        {"new folder, trailing separator", "fresh2/", false, false, true},
        {"folder already there", "locked", false, true, true},
        {"a file in the way", "plain", true, false, false},
        {"missing parent", "none/child", true, false, false},
        {"parent without write permission", "locked/child", !privileged, false, privileged},
    };
    for (const Case &c : cases) {
        TY_PATH path = at(c.path);
        // Preset to the opposite of the expected answer, so a call that leaves the flag alone
        // fails the check, on the failing paths as well.
        Boolean existed = c.existed ? FALSE : TRUE;
        OS_FILE::createDirectory(&path, &existed);
        EXPECT_EQ(existed, c.existed ? TRUE : FALSE) << c.name;
        if (c.fails) {
            EXPECT_TRUE(errorPending()) << c.name;
            expectSilentAbort("OS_FILE::createDirectory( )");
            EXPECT_EQ(shownIds(), Ids{MSG_FILE_NOT_CREATED}) << c.name;
        } else {
            EXPECT_FALSE(errorPending()) << c.name;
            EXPECT_EQ(shownIds(), Ids{}) << c.name;
        }
        // The state on disk is checked apart from the reported result: a plain file in the way
        // must not have turned into a folder, and a folder that was already there must remain.
        EXPECT_EQ(pathKind(dir.path(c.path).c_str()) == PATH_FOLDER, c.folder_after) << c.name;
        resetErrorState();
    }
    ::chmod(dir.path("locked").c_str(), 0700);
}

// Builds   a, b, sub/c, sub/deep/d, link -> sub   under the folder.
void makeTree(const TEMP_DIR &dir, const std::string &root)
{
    // The names are appended to root directly, so root must end with a separator. An ASSERT here
    // leaves only this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(createFolder(dir.path(root).c_str()));
    ASSERT_TRUE(createFolder(dir.path(root + "sub").c_str()));
    ASSERT_TRUE(createFolder(dir.path(root + "sub/deep").c_str()));
    dir.write(root + "a", "A");
    dir.write(root + "b", "B");
    dir.write(root + "sub/c", "C");
    dir.write(root + "sub/deep/d", "D");
    ASSERT_EQ(::symlink(dir.path(root + "sub").c_str(), dir.path(root + "link").c_str()), 0);
}

// Lists what lies below root as relative paths, folders with a trailing slash, in sorted order.
// Links are left out and, by the iterator's default, folders behind links are not entered. Root
// must end with a separator, or the names would keep a leading one.
std::set<std::string> treeFiles(const std::string &root)
{
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_symlink())
            files.insert(entry.path().string().substr(root.size()) + (entry.is_directory() ? "/" : ""));
    return files;
}

// Only the plain files directly in the folder go, here a and b. The link and everything below sub
// stay.
TEST_F(OsFile, RemoveDirContentKeepsSubfolders)
{
    ASSERT_NO_FATAL_FAILURE(makeTree(dir, "t/"));
    TY_PATH folder = at("t/");
    OS_FILE::removeDirContent(&folder);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(treeFiles(dir.path("t/")), (std::set<std::string>{"sub/", "sub/c", "sub/deep/", "sub/deep/d"}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("t/link")));

    // Given the path of a file, the call deletes that file; a missing folder is no error.
    TY_PATH file = at("t/sub/c");
    OS_FILE::removeDirContent(&file);
    EXPECT_FALSE(OS_FILE::exists(&file));
    TY_PATH missing = at("none/");
    OS_FILE::removeDirContent(&missing);
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, RemoveDirectoryDeletesFilesOfTheTreeAndNotThroughLinks)
{
    ASSERT_NO_FATAL_FAILURE(makeTree(dir, "t/"));
    ASSERT_NO_FATAL_FAILURE(makeTree(dir, "keep/"));
    // A second link, this one leading out of the tree. Following it would delete the files under
    // keep, whose six entries are counted below.
    ASSERT_EQ(::symlink(dir.path("keep").c_str(), dir.path("t/sub/outside").c_str()), 0);
    TY_PATH folder = at("t");  // a folder path without its trailing separator
    OS_FILE::removeDirectory(&folder);
    EXPECT_FALSE(errorPending());
    // The files are gone at every depth, while the emptied folders themselves remain.
    EXPECT_EQ(treeFiles(dir.path("t/")), (std::set<std::string>{"sub/", "sub/deep/"}));
    EXPECT_EQ(treeFiles(dir.path("keep/")).size(), 6u);

    TY_PATH file = at("keep/a");
    OS_FILE::removeDirectory(&file);
    EXPECT_FALSE(OS_FILE::exists(&file));
    TY_PATH missing = at("none/");
    OS_FILE::removeDirectory(&missing);
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, CopyDirectoryCopiesTheTreeAndNeverReplaces)
{
    ASSERT_NO_FATAL_FAILURE(makeTree(dir, "t/"));
    TY_PATH from = at("t/"), to = at("copy/");
    OS_FILE::copyDirectory(&from, &to);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(treeFiles(dir.path("copy/")),
              (std::set<std::string>{"a", "b", "sub/", "sub/c", "sub/deep/", "sub/deep/d"}));
    EXPECT_EQ(TEMP_DIR::read(dir.path("copy/sub/deep/d")), "D");

    // The second copy meets files that are already there and must stop with -1519 instead of
    // replacing them.
    OS_FILE::copyDirectory(&from, &to);
    EXPECT_STREQ(errorMessage[0], "Copy file error");
    EXPECT_STREQ(errorWhere[0], "OS_FILE::copyDirectory(  TY_PATH *,  TY_PATH * )");
    EXPECT_EQ(takeError(), -1519);

    // The target lies inside the source, where a copy could go on finding its own output. It is
    // refused with the same code, and no file may have arrived there.
    TY_PATH inside = at("t/sub/again/");
    OS_FILE::copyDirectory(&from, &inside);
    EXPECT_EQ(takeError(), -1519);
    EXPECT_FALSE(std::filesystem::exists(dir.path("t/sub/again/a")));

    // A source path that names a file copies that single file; a missing source does nothing and
    // sets no error.
    TY_PATH file = at("t/a"), fileCopy = at("a2");
    OS_FILE::copyDirectory(&file, &fileCopy);
    EXPECT_EQ(TEMP_DIR::read(dir.path("a2")), "A");
    TY_PATH missing = at("none/");
    OS_FILE::copyDirectory(&missing, &to);
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, RenameKeepsTheOldPathWhenTheMoveFails)
{
    dir.write("a", "A");
    dir.write("b", "B");
    TY_PATH a = at("a"), b = at("b"), c = at("c");
    OS_FILE file(&a);
    // b exists, so the move is refused. The object must keep pointing at a, or later calls would
    // work on the wrong file.
    EXPECT_FALSE(file.renameTo(&b));
    EXPECT_TRUE(file.viewPath()->equals(&a));
    EXPECT_TRUE(file.renameTo(&c));
    EXPECT_TRUE(file.viewPath()->equals(&c));
    EXPECT_EQ(TEMP_DIR::read(dir.path("c")), "A");
    EXPECT_FALSE(OS_FILE::exists(&a));

    EXPECT_TRUE(OS_FILE::renameFile(&c, dir.path("d").c_str()));
    EXPECT_EQ(TEMP_DIR::read(dir.path("d")), "A");
    // c has been moved away by the call before, so there is nothing to rename. Failed renames are
    // told only by the return value; no error is left pending.
    EXPECT_FALSE(OS_FILE::renameFile(&c, dir.path("e").c_str()));
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, ChangePathReopensInTheSameMode)
{
    dir.write("old", "old");
    dir.write("new", "new");
    TY_PATH oldPath = at("old"), newPath = at("new");
    OS_FILE file(&oldPath);
    file.openWrite();
    // TRUE asks for the old file to be deleted after the change. With an unchanged path that would
    // destroy the file in use, so the call must do nothing.
    file.changePath(&oldPath, TRUE);
    EXPECT_TRUE(OS_FILE::exists(&oldPath)) << "same path: nothing happens";

    file.changePath(&newPath, TRUE);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(OS_FILE::exists(&oldPath));
    EXPECT_TRUE(file.viewPath()->equals(&newPath));
    EXPECT_TRUE(file.isWritable());
    // The reopened file carries the old access count and write mode over, so the single close
    // below still balances the openWrite above.
    EXPECT_EQ(file.viewAccessCount(), 1);
    file.write(0, 3, "NEW");
    file.close();
    EXPECT_EQ(TEMP_DIR::read(dir.path("new")), "NEW");
    EXPECT_FALSE(errorPending());
}

TEST_F(OsFile, ChangePathToAnUnopenablePathKeepsEverything)
{
    dir.write("old", "old");
    TY_PATH oldPath = at("old"), bad = at("no/such/file");
    OS_FILE file(&oldPath);
    file.openRead();
    // The new path cannot be opened, so the old file must neither be deleted, despite TRUE, nor
    // closed: the read below still works through the same object.
    file.changePath(&bad, TRUE);
    expectSilentAbort("OS_FILE::changePath( TY_PATH *, Boolean )");
    EXPECT_EQ(shownIds(), Ids{4014});
    EXPECT_TRUE(file.viewPath()->equals(&oldPath));
    EXPECT_TRUE(OS_FILE::exists(&oldPath));
    char buffer[3];
    file.read(0, 3, buffer);
    EXPECT_EQ(std::string(buffer, 3), "old");
    file.close();
    EXPECT_FALSE(errorPending());

    // A closed file just takes the new path.
    file.changePath(&bad, FALSE);
    EXPECT_TRUE(file.viewPath()->equals(&bad));
    EXPECT_FALSE(errorPending());
}

// The buffer holds a suffix on entry and the full name on return: digits, then the suffix, then
// the extension. Each name is claimed by creating its file, so fifty calls must give fifty
// different names.
TEST_F(OsFile, UniqueFileNamesAreClaimed)
{
    TY_PATH folder = at("");
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        char name[32] = "x";
        OS_FILE::makeUniqueFileName(&folder, name, sizeof name, ".tmp");
        ASSERT_FALSE(errorPending());
        std::string n = name;
        // At least one digit in front of the five characters of "x.tmp".
        ASSERT_GE(n.size(), 6u);
        EXPECT_EQ(n.substr(n.size() - 5), "x.tmp");
        EXPECT_TRUE(std::all_of(n.begin(), n.end() - 5, [](char c) { return c >= '0' && c <= '9'; }));
        EXPECT_EQ(pathKind(dir.path(n).c_str()), PATH_PLAIN_FILE);
        names.insert(n);
    }
    EXPECT_EQ(names.size(), 50u);

    // In the first case "x.tmp" and the terminator take 6 of the 10 bytes, leaving 4 for digits,
    // which is refused. The others are a suffix that is too long even though the buffer has room,
    // a suffix with a path in it, and a buffer of size 0.
    struct Case {
        const char *name, *extension;
        size_t size;
        int32_t error;
    } cases[] = {
        {"x", ".tmp", 10, -1522},  // digits, suffix and terminator may not fit
        {"0123456789012345678", ".tmp", 64, -1522},
        {"../x", nullptr, 64, -1522},
        {"x", nullptr, 0, ERR_INVALID_INVOCATION},
    };
    for (const Case &c : cases) {
        char name[64];
        // The real buffer is always 64 bytes; c.size is only the size the call is told, so the
        // copy fits in every case.
        std::strcpy(name, c.name);
        OS_FILE::makeUniqueFileName(&folder, name, c.size, c.extension);
        EXPECT_EQ(takeError(), c.error) << c.name;
    }

    TY_PATH missing = at("none/");
    char name[16] = "";
    OS_FILE::makeUniqueFileName(&missing, name, sizeof name, nullptr);
    EXPECT_EQ(takeError(), -1521);
}

// Makes text in which misplaced bytes show. Steps of 7 modulo 26 alone would repeat every 26
// bytes; i / 251 shifts the sequence by one letter every 251 bytes, so the whole repeats only
// after 26 * 251 = 6526. Offset 0 gives 'a', offset 1 'h' and offset 251 'q'.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + i / 251) % 26);
    return s;
}

TEST_F(OsFile, CopyBlockGoesInChunks)
{
    const std::string source = pattern(50000);
    TY_PATH from(dir.write("from", source).c_str()), to(dir.write("to", std::string(10, '-')).c_str());
    OS_FILE a(&from), b(&to);
    // Copies 40000 bytes from offset 5000 to offset 4. The first four dashes stay, the other six
    // are overwritten, and both files, closed before the call, are closed again after it.
    OS_FILE::copyBlock(&a, &b, 5000, 4, 40000);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(TEMP_DIR::read(dir.path("to")), "----" + source.substr(5000, 40000));

    // With the third chunk's write failing only two chunks arrive.
    TY_PATH to2(dir.write("to2", "").c_str());
    OS_FILE c(&to2);
    // Each chunk is one write, so two chunks reach the file and the third fails. The part already
    // copied stays in the destination.
    setWriteFailureAfter(2);
    OS_FILE::copyBlock(&a, &c, 0, 0, 40000);
    EXPECT_EQ(errorCode[0], ERR_SILENT_ABORT);
    EXPECT_STREQ(errorWhere[0],
                 "OS_FILE::copyBlock( OS_FILE *src_file_ptr, OS_FILE *dest_file_ptr,"
                 "\t\t\t\t\t\t\t\tlong src_offset, long dest_offset, long block_size )");
    resetErrorState();
    setWriteFailureAfter(-1);
    EXPECT_EQ(TEMP_DIR::read(dir.path("to2")), source.substr(0, 2 * OS_FILE::COPY_CHUNK));
    EXPECT_FALSE(a.isOpen());
    session.shown.clear();

    // A block of size 0 is accepted and does nothing.
    OS_FILE::copyBlock(&a, &b, 0, 0, 0);
    EXPECT_FALSE(errorPending());
}

// The expected bytes are always taken from the untouched source text. Moving 39000 bytes from 0 to
// 1000 is the hard direction: copying chunks from the front would overwrite the start of the next
// chunk before it was read. Moving from 1000 to 0 is the reverse, and 100 to 100 must change
// nothing.
TEST_F(OsFile, CopyWithinOneFileHandlesOverlap)
{
    const std::string source = pattern(40000);
    struct Case {
        int32_t from, to, size;
    } cases[] = {{0, 1000, 39000}, {1000, 0, 39000}, {0, 20000, 20000}, {100, 100, 500}};
    for (const Case &c : cases) {
        TY_PATH path(dir.write("one", source).c_str());
        OS_FILE file(&path);
        OS_FILE::copyBlock(&file, c.from, c.to, c.size);
        ASSERT_FALSE(errorPending());
        EXPECT_FALSE(file.isOpen());
        std::string expect = source;
        expect.replace(size_t(c.to), size_t(c.size), source.substr(size_t(c.from), size_t(c.size)));
        EXPECT_EQ(TEMP_DIR::read(dir.path("one")), expect) << c.from << " -> " << c.to;
    }
}

TEST_F(OsFile, CopyFileBlockDeletesAHalfWrittenDestination)
{
    const std::string source = pattern(30000);
    TY_PATH from(dir.write("from", source).c_str()), to = at("to");
    // The destination is new and the block starts at offset 10, so the ten bytes before it must
    // read as zero.
    OS_FILE::copyFileBlock(&from, 100, &to, 10, 20000);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(TEMP_DIR::read(dir.path("to")), std::string(10, '\0') + source.substr(100, 20000));

    // The first write succeeds and a later one fails, so the destination exists partly written
    // when the copy aborts; it must be gone afterwards.
    setWriteFailureAfter(1);
    TY_PATH to2 = at("to2");
    OS_FILE::copyFileBlock(&from, 0, &to2, 0, 30000);
    EXPECT_EQ(takeError(), ERR_SILENT_ABORT);
    setWriteFailureAfter(-1);
    EXPECT_FALSE(OS_FILE::exists(&to2));
    session.shown.clear();

    // A destination that cannot be created is not ours to delete.
    TY_PATH missing = at("missing"), to3 = at("to3");
    // The missing source shows the open message 4014, and no to3 may be left on disk.
    OS_FILE::copyFileBlock(&missing, 0, &to3, 0, 10);
    EXPECT_EQ(takeError(), ERR_SILENT_ABORT);
    EXPECT_FALSE(OS_FILE::exists(&to3));
    EXPECT_EQ(shownIds(), Ids{4014});

    char buffer[5];
    OS_FILE::readFileBlock(3, 5, buffer, &from);
    EXPECT_EQ(std::string(buffer, 5), source.substr(3, 5));
    EXPECT_FALSE(errorPending());
}

// A block that does not lie inside its files is refused with a message
// before anything is written; a read that fails partway is shown to the
// user.  Blocks are placed by 64-bit positions, so a source longer than
// 2 GiB copies a block that lies inside it.
TEST_F(OsFile, CopyBlockRefusesBlocksOutsideTheSourceWithAMessage)
{
    const std::string source = pattern(3000);
    // The source is 3000 bytes long. 2000 + 1001 = 3001 passes its end by a single byte, and 2500
    // + 600 = 3100 passes it within one file.
    struct Case {
        const char *name;
        bool oneFile;
        int32_t from, to, size;
    } cases[] = {
        {"past the end", false, 2000, 0, 1001},
        {"starts past the end", false, 3001, 0, 1},
        {"negative source", false, -1, 0, 10},
        {"negative destination", false, 0, -1, 10},
        {"within one file, past the end", true, 2500, 0, 600},
        {"within one file, negative", true, 0, -5, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH from(dir.write("from", source).c_str()), to(dir.write("to", "0123456789").c_str());
        OS_FILE a(&from), b(&to);
        if (c.oneFile)
            OS_FILE::copyBlock(&a, c.from, c.to, c.size);
        else
            OS_FILE::copyBlock(&a, &b, c.from, c.to, c.size);
        // The refusal carries its own text in the error slot and shows nothing through the
        // session. Both files must keep their old bytes, which proves that the check comes before
        // the first write.
        EXPECT_EQ(errorCode[errorLevel], ERR_BLOCK_OUTSIDE);
        EXPECT_STRNE(errorMessage[errorLevel], "");
        resetErrorState();
        EXPECT_EQ(shownIds(), Ids{});
        EXPECT_FALSE(a.isOpen());
        EXPECT_FALSE(b.isOpen());
        EXPECT_EQ(TEMP_DIR::read(dir.path("from")), source);
        EXPECT_EQ(TEMP_DIR::read(dir.path("to")), "0123456789");
    }

    // A source past 2 GiB (sparse) with a block just below the 2 GiB mark.
    TY_PATH big(dir.write("big", "").c_str()), out(dir.write("out", "").c_str());
    // 2147483647 + 4097 = 2147487744 bytes, a length that no longer fits in 32 bits, while the
    // offsets of the block itself still do.
    const int64_t bigLength = int64_t(INT32_MAX) + 4097;
    // truncate extends the file without filling it; where the file system refuses such a length,
    // the rest of the test is skipped.
    if (::truncate(dir.path("big").c_str(), off_t(bigLength)) != 0)
        GTEST_SKIP() << "no sparse file of " << bigLength << " bytes here";
    {
        BINARY_STREAM stream;
        ASSERT_TRUE(stream.open(dir.path("big").c_str(), STREAM_UPDATE));
        // Puts 1000 known bytes at the offset that copyBlock reads from below. The stream is
        // closed within this block, so the data is in the file before OS_FILE opens it.
        stream.seek(int64_t(INT32_MAX) - 1000);
        ASSERT_TRUE(stream.write(source.data(), 1000));
        ASSERT_TRUE(stream.close());
    }
    OS_FILE bigFile(&big), outFile(&out);
    OS_FILE::copyBlock(&bigFile, &outFile, INT32_MAX - 1000, 0, 1000);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    resetErrorState();
    EXPECT_EQ(TEMP_DIR::read(dir.path("out")), source.substr(0, 1000));
    ::truncate(dir.path("big").c_str(), 0);
}

} // namespace

namespace {

// A file in a scratch folder is never durable, whoever opened it and
// whatever it was told; a file beside it, outside, keeps its flushes.  The
// folder's own name is not inside it, and a folder whose name merely starts
// the same is another folder.
TEST_F(OsFile, TheScratchFolderDecidesDurability)
{
    ASSERT_TRUE(createFolder(dir.path("scratch").c_str()));
    ASSERT_TRUE(createFolder(dir.path("scratch2").c_str()));
    // The list of scratch folders is shared beyond this test, so the folder is taken off it again
    // further down.
    addScratchFolder(dir.path("scratch").c_str());
    struct CASE {
        const char *name;
        bool durable;
    } cases[] = {{"scratch/f", false}, {"scratch2/f", true}, {"f", true}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path = at(c.name);
        OS_FILE file(&path);
        file.create();
        file.write(0, 4, "data");
        // The flush counter runs on across files, so only its difference around syncToDisk counts:
        // one flush for a durable file, none for one in the scratch folder.
        const int64_t before = viewFlushCount();
        file.syncToDisk();
        EXPECT_EQ(file.isDurable() != FALSE, c.durable);
        EXPECT_EQ(viewFlushCount() - before, c.durable ? 1 : 0);
        file.close();
    }
    EXPECT_FALSE(isInScratchFolder(dir.path("scratch").c_str()));
    removeScratchFolder(dir.path("scratch").c_str());
    EXPECT_FALSE(isInScratchFolder(dir.path("scratch/f").c_str()));
    // Once the folder is off the list, a new OS_FILE on the same path is durable again.
    TY_PATH again = at("scratch/f");
    OS_FILE file(&again);
    EXPECT_TRUE(file.isDurable());
    EXPECT_FALSE(errorPending());
}

}  // namespace
