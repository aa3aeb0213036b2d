/*
 * Pins down how a path object splits, edits and compares its text, mostly through tables of inputs
 * and expected results. These cases work on the text alone, with '/' as the separator and a
 * trailing '/' marking a folder. The last two tests go to the file system, for the running
 * program's folder and for deleting a file.
 */
#include <string>

#include "foundation/tests/library_test.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"

namespace {

class TyPath : public LibraryTest {};

// Maps null to a printable marker, so a table can expect a null result; building a std::string
// from null is undefined.
std::string str(const char *p) { return p ? std::string(p) : std::string("<null>"); }

TEST_F(TyPath, FileNameIsTheTextAfterTheLastSeparator)
{
    struct Case {
        const char *path, *name;
    } cases[] = {
        {"/data/pic.bmp", "pic.bmp"},
        {"pic.bmp", "pic.bmp"},
        {"/data/", ""},
        {"D:pic.bmp", "D:pic.bmp"},  // a colon is an ordinary character
        {"", ""},
        {"/", ""},
    };
    for (const Case &c : cases) {
        TY_PATH path(c.path);
        EXPECT_STREQ(path.viewFileName(), c.name) << c.path;
        // The old content shows that an empty name is really written, not just skipped.
        char buffer[32] = "junk";
        EXPECT_TRUE(path.getFileName(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, c.name) << c.path;
    }
}

TEST_F(TyPath, GetFileNameRefusesANameThatDoesNotFit)
{
    TY_PATH path("/data/abcdefgh");
    // The name has 8 characters and needs 9 bytes with its terminator: 8 bytes are refused and
    // leave an empty string, 9 just fit.
    char buffer[8] = "junk";
    EXPECT_FALSE(path.getFileName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    char exact[9];
    EXPECT_TRUE(path.getFileName(exact, sizeof exact));
    EXPECT_STREQ(exact, "abcdefgh");
    EXPECT_FALSE(path.getFileName(exact, 0));
}

TEST_F(TyPath, LastComponent)
{
    // A trailing '/' stays part of the component, as in "sub/". A folder needs another '/' before
    // it, so "data/" gives null, while plain "pic.bmp" is returned whole.
    struct Case {
        const char *path, *last;
    } cases[] = {
        {"/data/sub/", "sub/"},
        {"/", "<null>"},
        {"data/", "<null>"},
        {"/data/pic.bmp", "pic.bmp"},
        {"pic.bmp", "pic.bmp"},
        {"", "<null>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(TY_PATH(c.path).viewLastComponent()), c.last) << c.path;
}

TEST_F(TyPath, SetFileAndDirName)
{
    // Both setters replace what follows the last '/', so "/app/prog" loses "prog"; setDirName also
    // ends the result with '/'.
    struct Case {
        const char *path;
        bool dir;
        const char *name, *result;
    } cases[] = {
        {"/data/a.bmp", false, "b.bmp", "/data/b.bmp"},
        {"/data/", false, "b.bmp", "/data/b.bmp"},
        {"a.bmp", false, "b.bmp", "b.bmp"},
        {"", false, "b.bmp", "b.bmp"},
        {"/app/", true, "scratch", "/app/scratch/"},
        {"/app/prog", true, "scratch", "/app/scratch/"},
    };
    for (const Case &c : cases) {
        TY_PATH path(c.path);
        if (c.dir)
            path.setDirName(c.name);
        else
            path.setFileName(c.name);
        EXPECT_STREQ(path.viewString(), c.result) << c.path;
    }
}

TEST_F(TyPath, TextsAndEquality)
{
    TY_PATH empty;
    EXPECT_STREQ(empty.viewString(), "");
    TY_PATH a("/A"), b("/a"), c(a);
    EXPECT_FALSE(a.equals(&b));
    EXPECT_TRUE(a.equals(&c));
    EXPECT_FALSE(a.equals(nullptr));
    c.append("/");
    EXPECT_STREQ(c.viewString(), "/A/");
    c.setPathName(&b);
    EXPECT_TRUE(c.equals(b));
    // The cast selects the text overload, since setPathName also accepts a pointer to a path; null
    // text clears the path.
    c.setPathName(static_cast<const char *>(nullptr));
    EXPECT_STREQ(c.viewString(), "");
    EXPECT_FALSE(errorPending());
}

TEST_F(TyPath, ApplicationFolderHoldsTheRunningProgram)
{
    TY_PATH folder(TRUE);
    std::string text = folder.viewString();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '/');
    EXPECT_EQ(text.front(), '/');
    EXPECT_EQ(pathKind(text.c_str()), PATH_FOLDER);
}

TEST_F(TyPath, RemoveFileIgnoresAMissingFile)
{
    std::string name = ::testing::TempDir() + "ty_path_remove_test";
    // Exclusive creation fails if an earlier run left the file behind, so an existing plain file
    // also counts.
    ASSERT_TRUE(createFileExclusive(name.c_str()) || pathKind(name.c_str()) == PATH_PLAIN_FILE);
    TY_PATH path(name.c_str());
    path.removeFile();
    EXPECT_EQ(pathKind(name.c_str()), PATH_NONE);
    path.removeFile();
    EXPECT_FALSE(errorPending());
}

} // namespace
