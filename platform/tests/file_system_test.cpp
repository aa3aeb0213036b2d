/*
 * Exercises the file functions on real files in a temporary folder: kinds and sizes, listing,
 * copying, moving, creating, deleting and canonical paths. Each test builds its own folder and
 * checks both the returned flag and what is on disk afterwards, since a refused call must leave
 * the files as they were. Copy, move and exclusive creation share one rule: an existing target is
 * never replaced.
 */
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/tests/temp_dir.h"

namespace {

TEST(FileSystem, KindsAndSizes)
{
    TEMP_DIR dir;
    std::string file = dir.write("a.bin", "12345");
    EXPECT_EQ(pathKind(file.c_str()), PATH_PLAIN_FILE);
    EXPECT_EQ(pathKind(dir.path().c_str()), PATH_FOLDER);
    EXPECT_EQ(pathKind(dir.path("missing").c_str()), PATH_NONE);
    // A null path counts as nothing there, so callers may pass one without a check of their own.
    EXPECT_EQ(pathKind(nullptr), PATH_NONE);
    uint64_t size = 0;
    EXPECT_TRUE(pathSize(file.c_str(), &size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(pathSize(dir.path("missing").c_str(), &size));
}

TEST(FileSystem, ListingSkipsDotEntriesAndDoesNotFollowLinks)
{
    TEMP_DIR dir;
    dir.write("f", "x");
    ASSERT_TRUE(createFolder(dir.path("sub").c_str()));
    // The link points at a folder but must be listed as PATH_OTHER. A caller that walks into each
    // PATH_FOLDER then does not leave the tree or go round in a loop.
    ASSERT_EQ(::symlink(dir.path("sub").c_str(), dir.path("link").c_str()), 0);
    std::vector<FOLDER_ENTRY> entries;
    ASSERT_TRUE(listFolder(dir.path().c_str(), &entries));
    // A folder may list its entries in any order, so they are sorted by name before they are
    // checked by position.
    std::sort(entries.begin(), entries.end(),
              [](const FOLDER_ENTRY &a, const FOLDER_ENTRY &b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "f");
    EXPECT_EQ(entries[0].kind, PATH_PLAIN_FILE);
    EXPECT_EQ(entries[1].name, "link");
    EXPECT_EQ(entries[1].kind, PATH_OTHER);
    EXPECT_EQ(entries[2].name, "sub");
    EXPECT_EQ(entries[2].kind, PATH_FOLDER);
    EXPECT_FALSE(listFolder(dir.path("missing/").c_str(), &entries));
    // The vector still held three entries from the listing before; a failed listing empties it.
    EXPECT_TRUE(entries.empty());
}

TEST(FileSystem, CopyAndMoveNeverReplaceATarget)
{
    TEMP_DIR dir;
    std::string a = dir.write("a", "alpha");
    std::string b = dir.write("b", "beta");
    EXPECT_FALSE(copyFileExclusive(a.c_str(), b.c_str()));
    EXPECT_FALSE(moveFile(a.c_str(), b.c_str()));
    // After both refusals the target keeps its contents and the source is still there.
    EXPECT_EQ(TEMP_DIR::read(b), "beta");
    EXPECT_EQ(TEMP_DIR::read(a), "alpha");

    EXPECT_TRUE(copyFileExclusive(a.c_str(), dir.path("c").c_str()));
    EXPECT_EQ(TEMP_DIR::read(dir.path("c")), "alpha");
    EXPECT_TRUE(moveFile(a.c_str(), dir.path("d").c_str()));
    EXPECT_EQ(pathKind(a.c_str()), PATH_NONE);
    EXPECT_EQ(TEMP_DIR::read(dir.path("d")), "alpha");
    EXPECT_FALSE(copyFileExclusive(dir.path("missing").c_str(), dir.path("e").c_str()));
    // A copy whose source is missing must not leave an empty target behind.
    EXPECT_EQ(pathKind(dir.path("e").c_str()), PATH_NONE);
}

TEST(FileSystem, MoveAcrossFileSystemsCopies)
{
    // /dev/shm is a memory file system on Linux; skip where it is missing or
    // is the same file system as the test folder.  The far side is a folder
    // of the test's own there, removed with what it holds however the test
    // ends.
    TEMP_DIR dir;
    if (pathKind("/dev/shm") != PATH_FOLDER)
        GTEST_SKIP() << "no /dev/shm";
    TEMP_DIR far("/dev/shm/");
    struct stat near_stat {}, far_stat {};
    // Different device numbers mean different file systems. A rename cannot cross them, so only
    // then does the move have to copy the bytes and delete the source.
    if (::stat(dir.path().c_str(), &near_stat) != 0 || ::stat(far.path().c_str(), &far_stat) != 0 ||
        near_stat.st_dev == far_stat.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    std::string shm = far.path("moved");
    std::string a = dir.write("a", "across");
    ASSERT_TRUE(moveFile(a.c_str(), shm.c_str()));
    EXPECT_EQ(TEMP_DIR::read(shm), "across");
    EXPECT_EQ(pathKind(a.c_str()), PATH_NONE);
    // Moves back the other way. The name a is free again because the first move removed it, as an
    // existing target would be refused.
    ASSERT_TRUE(moveFile(shm.c_str(), a.c_str()));
    EXPECT_EQ(TEMP_DIR::read(a), "across");
}

TEST(FileSystem, ExclusiveCreateFoldersAndDeletion)
{
    TEMP_DIR dir;
    std::string f = dir.path("new");
    EXPECT_TRUE(createFileExclusive(f.c_str()));
    EXPECT_FALSE(createFileExclusive(f.c_str()));
    EXPECT_TRUE(deleteFile(f.c_str()));
    EXPECT_FALSE(deleteFile(f.c_str()));

    EXPECT_TRUE(createFolder(dir.path("sub").c_str()));
    EXPECT_FALSE(createFolder(dir.path("sub").c_str()));
    EXPECT_FALSE(createFolder(dir.path("no/such/").c_str()));
    // Folders are refused here, so a wrong path cannot remove one.
    EXPECT_FALSE(deleteFile(dir.path("sub").c_str()));

    std::string canonical;
    EXPECT_TRUE(canonicalPath(dir.path("sub/../sub").c_str(), &canonical));
    // The path ends in the b of "sub", so the canonical form of a folder has no slash at its end.
    EXPECT_EQ(canonical.back(), 'b');
    EXPECT_EQ(canonical.find(".."), std::string::npos);
}

} // namespace
