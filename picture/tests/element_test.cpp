/*
 * Checks the rules for element names and types, and what removing an element does to the
 * directory's list and to the disk. The fixture gives the tests a real folder; a test wraps its
 * path in a directory, adds elements that the directory then owns, and removes them by name.
 * Results are read from the element list, the files left in the folder and the shared error slots,
 * which a test clears after an expected error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "picture/libraries/element.h"
#include "picture/libraries/os_directory.h"
#include "foundation/tests/library_test.h"
#include "picture/libraries/typed_lists.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

// A folder of its own for each test, removed afterwards.
class Elements : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The process id keeps test processes running at the same time apart; the closing slash
        // lets file names be appended as they are.
        folder = systemTempFolder() + "pers-elements-" + std::to_string(currentProcessId()) + "/";
        createFolder(folder.c_str());
    }
    void TearDown() override
    {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(folder.c_str(), &entries);
        // The files go first, since a folder that still holds entries can't be removed.
        for (const FOLDER_ENTRY &e : entries)
            deleteFile((folder + e.name).c_str());
        ::remove(folder.c_str());
        LibraryTest::TearDown();
    }
    void touch(const std::string &name) { createFileExclusive((folder + name).c_str()); }
    bool exists(const std::string &name) { return pathKind((folder + name).c_str()) != PATH_NONE; }

    std::string folder;
};

// A directory that removes what the base knows how to remove.
class PLAIN_DIRECTORY : public OS_DIRECTORY {
public:
    using OS_DIRECTORY::OS_DIRECTORY;
    // The element is deleted even when _removeOthers reports an error, so an element of a type it
    // refuses still leaves the list.
    void _remove(ELEMENT *element) override
    {
        _removeOthers(element);
        delete element;
    }
};

TEST_F(Elements, ConstructionChecksNameAndType)
{
    struct Case {
        const char *name;
        int32_t type;
        int32_t code;
    };
    // The accepted types are tried at both ends, 100 and 113, with 99 and 114 just outside; the
    // bad names use the valid type 101, so the name alone is at fault.
    const Case cases[] = {{"a", 100, 0},       {"a", 113, 0},         {"a", 99, -27000}, {"a", 114, -27000},
                          {"", 101, 27000},     {"../up", 101, 27000}, {"..", 101, 27000}, {"sub/x", 101, 27000}};
    for (const Case &c : cases) {
        ELEMENT element(c.name, c.type, nullptr);
        EXPECT_EQ(takeError(), c.code) << c.name << " " << c.type;
        if (c.code == 0) {
            EXPECT_STREQ(element.viewName(), c.name);
        } else {
            EXPECT_EQ(element.viewName(), nullptr);
            EXPECT_EQ(element.viewDirectory(), nullptr);
        }
    }
}

TEST_F(Elements, RemovalFollowsTheElementType)
{
    TY_PATH path(folder.c_str());
    PLAIN_DIRECTORY directory(&path);
    touch("keep");
    touch("gone");
    directory.addElement(new ELEMENT("keep", ELEMENT_KEEP_ON_REMOVE, &directory));
    directory.addElement(new ELEMENT("gone", ELEMENT_DELETE_ON_REMOVE, &directory));
    directory.addElement(new ELEMENT("picture", ELEMENT_PICTURE, &directory));
    ASSERT_FALSE(errorPending());

    directory.removeByName("KEEP");  // names compare exactly
    EXPECT_EQ(directory.viewElementList()->viewCount(), 3u);
    directory.removeByName("keep");
    EXPECT_EQ(directory.viewElementList()->viewCount(), 2u);
    EXPECT_TRUE(exists("keep"));
    directory.removeByName("gone");
    EXPECT_FALSE(exists("gone"));
    directory.removeByName("picture");
    EXPECT_EQ(errorCode[0], -26800);
    EXPECT_STREQ(errorMessage[0], "Invalid Element Type");
    EXPECT_STREQ(errorWhere[0], "OS_DIRECTORY::_removeOthers( ELEMENT *elmt_ptr )");
    resetErrorState();
    EXPECT_EQ(directory.viewElementList()->viewCount(), 0u);
}

TEST_F(Elements, BaseDirectoryRefusesRemovalAndValidation)
{
    TY_PATH path(folder.c_str());
    OS_DIRECTORY directory(&path);
    directory.addElement(new ELEMENT("x", ELEMENT_KEEP_ON_REMOVE, &directory));
    // Starts at 5 so that the 0 below shows _validate wrote to it.
    int32_t type = 5;
    EXPECT_FALSE(directory._validate("x", &type));
    EXPECT_EQ(type, 0);
    directory.removeByName("x");
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[0], "OS_DIRECTORY::_remove( ELEMENT *elmt_ptr )");
    resetErrorState();
    // Lives on the stack and is not added to the directory, which would otherwise delete it too.
    ELEMENT probe("x", ELEMENT_KEEP_ON_REMOVE, &directory);
    TY_PATH element_path;
    probe.viewPath(&element_path);
    EXPECT_EQ(std::string(element_path.viewString()), folder + "x");
    // The directory deletes its element when it goes.
}

} // namespace
