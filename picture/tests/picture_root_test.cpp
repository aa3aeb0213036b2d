// The root object of picture and operation-list files.
#include <gtest/gtest.h>

#include <string>

#include "picture/tests/picture_test_session.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_object_table.h"
#include "foundation/persd_array.h"
#include "foundation/tests/library_test.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "picture/picture_root.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

typedef NUMBERED_PERS_FILE ROOT_FILE;

class PictureRootTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        session = new PICTURE_TEST_SESSION();
        name = systemTempFolder() + "picture-root-" + std::to_string(currentProcessId()) + ".opl";
        deleteFile(name.c_str());
        path.setPathName(name.c_str());
    }
    void TearDown() override
    {
        delete session;
        deleteFile(name.c_str());
        LibraryTest::TearDown();
    }

    PICTURE_TEST_SESSION *session = nullptr;
    std::string name;
    TY_PATH path;
};

TEST_F(PictureRootTest, ANewRootMakesItsTableLensReferencesAndColours)
{
    PICTURE_ROOT root(PICTURE_ROOT::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(root.viewBodyBytes(), PICTURE_ROOT_BODY);
    EXPECT_EQ(root.viewAllRefCount(), PICTURE_ROOT_SLOTS);
    const struct {
        int32_t slot;
        int32_t type;
    } owned[] = {{1, 278}, {7, 95}, {13, 72}};
    for (const auto &c : owned) {
        PERS_OBJECT *object = root.viewRef(c.slot);
        ASSERT_NE(object, nullptr) << c.slot;
        EXPECT_EQ(object->viewType(), c.type) << c.slot;
    }
    EXPECT_EQ(root.viewLayoutTableRef(), root.viewRef(1));
    for (int32_t slot = 1; slot <= PICTURE_ROOT_SLOTS; ++slot)
        if (slot != 1 && slot != 7 && slot != 13)
            EXPECT_EQ(root.viewRef(slot), nullptr) << slot;
    PERS_LINKED_LIST *snapshots = reinterpret_cast<PERS_LINKED_LIST *>(&root);
    root.viewSnapshotList(&snapshots);
    EXPECT_EQ(snapshots, nullptr);
    // The root deletes what it owns when it goes (the sanitizer build
    // reports a leak otherwise).
}

TEST_F(PictureRootTest, AStoredRootReadsBackWithItsTableSnapshotsAndOverlayFlag)
{
    {
        ROOT_FILE file(&path);
        file.create(0);
        PICTURE_ROOT *root = new PICTURE_ROOT(PICTURE_ROOT::newArgs());
        PERS_OBJECT_LIST *snapshots = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        snapshots->addAtEnd(new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs()));
        root->setRef(17, snapshots);
        file.addObject(root);
        file.setRoot(root);
        EXPECT_FALSE(file.isOverlay());
        file.setOverlay(TRUE);
        file.commit();
        ASSERT_FALSE(errorPending()) << errorWhere[0];
        file.release(FALSE);
    }
    ROOT_FILE file(&path);
    file.acquire(TRUE);
    ASSERT_FALSE(errorPending());
    PERS_OBJECT *object = nullptr;
    file.viewRoot(&object);
    PICTURE_ROOT *root = dynamic_cast<PICTURE_ROOT *>(object);
    ASSERT_NE(root, nullptr);
    // The table, read first with the root, is the file's layout table.
    ASSERT_NE(file.viewLayoutTable(), nullptr);
    EXPECT_EQ(static_cast<PERS_OBJECT *>(file.viewLayoutTable()), root->viewLayoutTableRef());
    EXPECT_NE(root->viewLensRefLib(), nullptr);
    EXPECT_NE(root->viewColorList(), nullptr);
    EXPECT_FALSE(root->isUpgraded());
    EXPECT_TRUE(file.isOverlay());
    PERS_LINKED_LIST *snapshots = nullptr;
    file.viewSnapshotList(&snapshots);
    ASSERT_NE(snapshots, nullptr);
    EXPECT_EQ(snapshots->viewCount(), 1);
    file.release(TRUE);
    EXPECT_FALSE(errorPending());
}

TEST_F(PictureRootTest, AFileOfAnotherRootHasNoSnapshotList)
{
    ROOT_FILE file(&path);
    file.create(0);
    PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    file.addObject(list);
    file.setRoot(list);
    PERS_LINKED_LIST *snapshots = list;
    file.viewSnapshotList(&snapshots);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(snapshots, nullptr);
    file.release(FALSE);
}

} // namespace
