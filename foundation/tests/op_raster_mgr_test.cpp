// Scratch raster names: one counter for the program, names taken by
// creating their files exclusively, and the folder's clean-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/tests/library_test.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/tests/temp_dir.h"

namespace {

class OpRasterMgr : public LibraryTest {
protected:
    TY_PATH folder(const std::string &name) const { return TY_PATH(dir.path(name + "/").c_str()); }
    std::string nameAt(int32_t n, const char *prefix) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "%s%05d", prefix, int(n));
        return name;
    }
    TEMP_DIR dir;
};

} // namespace

// Managers over different folders share the counter, so no number comes
// twice; a picture name handed out is already a file, which no later
// attempt, here or in another process, can take again, while a scratch name
// leaves nothing behind until its store writes it.
TEST_F(OpRasterMgr, ManagersShareOneCounterAndReserveTheirNames)
{
    TY_PATH first_folder = folder("a"), second_folder = folder("b");
    OP_RASTER_MGR first(&first_folder, nullptr), second(&second_folder, nullptr);
    std::set<std::string> numbers;
    for (int i = 0; i < 3; ++i) {
        for (OP_RASTER_MGR *mgr : {&first, &second}) {
            vfsPath *path = nullptr;
            mgr->genScratchPathName(&path);
            ASSERT_FALSE(errorPending());
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(pathKind(path->viewString()), PATH_NONE);
            std::string text = path->viewString();
            numbers.insert(text.substr(text.size() - 5));
            char *name = nullptr;
            mgr->genPicturePathName(&name);
            ASSERT_FALSE(errorPending());
            EXPECT_EQ(std::string(name).rfind("pic_", 0), 0u);
            EXPECT_EQ(pathKind((std::string(mgr->viewFolder()->viewString()) + name).c_str()), PATH_PLAIN_FILE);
            numbers.insert(std::string(name).substr(4));
        }
    }
    EXPECT_EQ(numbers.size(), 12u);
}

// A number whose name is already there is used up and skipped.
TEST_F(OpRasterMgr, TakenNumbersAreSkipped)
{
    TY_PATH where = folder("c");
    OP_RASTER_MGR mgr(&where, nullptr);
    const int32_t next = OP_RASTER_MGR::viewNameCounter();
    createFolder(where.viewString());
    ASSERT_TRUE(createFileExclusive((std::string(where.viewString()) + nameAt(next, "store_")).c_str()));
    ASSERT_TRUE(createFolder((std::string(where.viewString()) + nameAt(next + 1, "store_")).c_str()));
    vfsPath *path = nullptr;
    mgr.genScratchPathName(&path);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(std::string(path->viewString()), std::string(where.viewString()) + nameAt(next + 2, "store_"));
    EXPECT_EQ(OP_RASTER_MGR::viewNameCounter(), next + 3);
    // Each call hands out a new path (the previous one is the manager's to
    // delete).
    const std::string first = path->viewString();
    vfsPath *again = nullptr;
    mgr.genScratchPathName(&again);
    EXPECT_EQ(std::string(again->viewString()), std::string(where.viewString()) + nameAt(next + 3, "store_"));
    EXPECT_NE(std::string(again->viewString()), first);
}

// A picture name that cannot be reserved (its folder cannot exist) gives
// an error and no name.
TEST_F(OpRasterMgr, FolderThatCannotHoldFilesGivesAnError)
{
    TY_PATH file_as_folder(dir.path("plain").c_str());
    ASSERT_TRUE(createFileExclusive(file_as_folder.viewString()));
    TY_PATH inside(dir.path("plain/sub/").c_str());
    OP_RASTER_MGR mgr(&inside, nullptr);
    char *name = nullptr;
    mgr.genPicturePathName(&name);
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(name, nullptr);
}

TEST_F(OpRasterMgr, RemovingFolderAndFiles)
{
    // Without a folder, or with a folder that is not there, nothing happens.
    OP_RASTER_MGR none(nullptr);
    none.removeFolder();
    none.emptyFolder();
    TY_PATH missing = folder("missing");
    OP_RASTER_MGR absent(&missing, nullptr);
    absent.removeFolder();
    absent.emptyFolder();
    EXPECT_FALSE(errorPending());

    TY_PATH where = folder("d");
    OP_RASTER_MGR mgr(&where, nullptr);
    vfsPath *path = nullptr;
    mgr.genScratchPathName(&path);
    ASSERT_FALSE(errorPending());
    TY_PATH scratch(*path);
    ASSERT_TRUE(createFileExclusive(scratch.viewString()));
    ASSERT_TRUE(createFileExclusive((std::string(where.viewString()) + "keep.txt").c_str()));
    ASSERT_TRUE(createFolder((std::string(where.viewString()) + "sub").c_str()));
    mgr.emptyFolder();
    EXPECT_EQ(pathKind(scratch.viewString()), PATH_NONE);
    EXPECT_EQ(pathKind((std::string(where.viewString()) + "keep.txt").c_str()), PATH_PLAIN_FILE);

    TY_PATH keep((std::string(where.viewString()) + "keep.txt").c_str());
    removeRasterFile(&keep);
    EXPECT_EQ(pathKind(keep.viewString()), PATH_NONE);
    removeRasterFile(&keep);
    removeRasterFile(nullptr);
    EXPECT_FALSE(errorPending());

    mgr.removeFolder();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pathKind(where.viewString()), PATH_NONE);
}
