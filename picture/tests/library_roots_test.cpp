/*
 * Checks how library roots live in a persistent file: made new with an empty list, stored as a
 * tree, dropped from memory and built again from their ids. The shared helper runs that round trip
 * for each root class, while the later tests follow deletion of stored trees, the reading of
 * entities laid out by an older table, and a list that empties itself without a file. Calls report
 * failure through a global error state, so the tests look at errorPending() after the steps that
 * matter and the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "foundation/byte_fields.h"

#include "foundation/error_slots.h"
#include "picture/libraries/library_roots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_table.h"
#include "foundation/persd_array.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "pixels/raster_file.h"

namespace {

// The error state outlives a single test, so it is cleared on both sides: a leftover error would
// otherwise fail the next test's first errorPending() check.
class LibraryRoots : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// Every root made new holds an empty list of its own kind; the factory
// builds it back from its file with the list.
template <class ROOT, class LIST>
void checkRoundTrip(int32_t list_type)
{
    MEM_PERS_FILE file;
    ROOT *root = new ROOT(ROOT::newArgs());
    // A failed ASSERT leaves only this helper, so the caller still goes on to the next root class.
    ASSERT_FALSE(errorPending());
    ASSERT_NE(root->viewList(), nullptr);
    EXPECT_EQ(root->viewList()->viewType(), list_type);
    EXPECT_EQ(root->viewList()->viewCount(), 0);
    root->storeTree(&file);
    // The id must be read before unloading, which deletes the object that root points to.
    int32_t id = root->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending());
    // The cast proves that the factory picked the class from the stored entity alone.
    ROOT *again = dynamic_cast<ROOT *>(object);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(dynamic_cast<LIST *>(again->viewList()), nullptr);
    constexpr bool has_raster = std::is_same_v<ROOT, PATTERN_LIBRARY_ROOT>;
    if constexpr (has_raster) {
        EXPECT_NE(again->viewRasterFile(), nullptr);
    }
    // Root and list make 2 loaded objects; the pattern root's raster file makes 3. The count comes
    // after the view calls above, which have fetched these by then.
    EXPECT_EQ(file.viewLoadedCount(), has_raster ? 3 : 2);
}

TEST_F(LibraryRoots, EachRootHoldsItsOwnList)
{
    checkRoundTrip<BRUSH_LIBRARY_ROOT, BRUSH_ELEMENT_LIST>(76);
    checkRoundTrip<PATTERN_LIBRARY_ROOT, PATTERN_ELEMENT_LIST>(130);
    checkRoundTrip<TEXTURE_LIB_ROOT, TEXTURE_ELEMENT_LIST>(184);
    checkRoundTrip<MEDIA_LIB_ROOT, MEDIA_ELEMENT_LIST>(191);
    checkRoundTrip<IMAGE_CLIP_LIB_ROOT, IMAGE_CLIP_ELEMENT_LIST>(231);
    checkRoundTrip<COLOR_LIBRARY_ROOT, COLOR_ELEMENT_LIST>(72);
    checkRoundTrip<LENS_LIBRARY_ROOT, LENS_ELEMENT_LIST>(70);
    // This root shares the list class and type 70 with the lens library root, so the list's type
    // alone does not tell the two apart.
    checkRoundTrip<LENS_REF_LIB, LENS_ELEMENT_LIST>(70);
    checkRoundTrip<TEMPLATE_LIBRARY_ROOT, SHAPE_LIST>(77);
}

TEST_F(LibraryRoots, DestroyingAnInMemoryRootDeletesItsElements)
{
    MEM_PERS_FILE file;
    BRUSH_LIBRARY_ROOT *root = new BRUSH_LIBRARY_ROOT(BRUSH_LIBRARY_ROOT::newArgs());
    // No pointer to the elements is kept, because the list owns them and they go with the root.
    for (int i = 0; i < 3; ++i)
        root->viewList()->addAtEnd(new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs()));
    root->storeTree(&file);
    ASSERT_FALSE(errorPending());
    // One root, one list, three links and three elements give 8 entities.
    EXPECT_EQ(file.entities.size(), 1u + 1 + 3 + 3);
    // Unloading deletes only the objects; the entities stay.
    int32_t id = root->viewObjectId();
    // Only the root is asked for by id afterwards, so its deletion has to reach the other seven
    // entities through the file.
    file.unloadObjects();
    EXPECT_EQ(file.entities.size(), 8u);
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending());
    // Deleting the bound root deletes its elements, links and list with it.
    delete object;
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(file.entities.size(), 0u);
    EXPECT_EQ(file.viewLoadedCount(), 0);
}

TEST_F(LibraryRoots, APatternRootTakesItsRasterFileWithIt)
{
    MEM_PERS_FILE file;
    PATTERN_LIBRARY_ROOT *root = new PATTERN_LIBRARY_ROOT(PATTERN_LIBRARY_ROOT::newArgs());
    ASSERT_FALSE(errorPending());
    ASSERT_NE(root->viewRasterFile(), nullptr);
    EXPECT_EQ(root->viewRasterFile()->viewType(), 196);
    root->storeTree(&file);
    ASSERT_FALSE(errorPending());
    const size_t stored = file.entities.size();
    // Root, list and raster file are the least that can be stored; the bound leaves room for
    // further entities under the raster file.
    EXPECT_GE(stored, 3u);
    int32_t id = root->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(static_cast<PATTERN_LIBRARY_ROOT *>(object)->viewRasterFile(), nullptr);
    // Deleting the bound root deletes the raster file's entities with its
    // own and its list's.
    delete object;
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(file.entities.size(), 0u);
    EXPECT_EQ(file.viewLoadedCount(), 0);
}

TEST_F(LibraryRoots, OlderRootAndListLayoutsAreUpgraded)
{
    MEM_PERS_FILE file;
    // A layout table that knew the brush root without its reference and the
    // brush list with a body of 4 bytes.
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    // Body sizes of type t sit at 6 + 2 (t - 1), slot counts at 658 + t - 1.
    auto bodySizeAt = [](int32_t type) { return size_t(6 + 2 * (type - 1)); };
    // For type 74 the two-byte body size lands at 6 + 2 * 73 = 152 and the one-byte slot count at
    // 658 + 73 = 731.
    putU16(table->viewBody(), bodySizeAt(74), 4);
    table->viewBody()[658 + 73] = 0;
    putU16(table->viewBody(), bodySizeAt(76), 4);
    putU16(table->viewBody(), bodySizeAt(PERS_LINKED_LIST_LEVEL), 4);
    file.storeObject(table);
    int32_t table_id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);
    ASSERT_FALSE(errorPending());
    // The table has to be in place before the old entities below are viewed, as their sizes are
    // judged by it.
    ASSERT_NE(file.viewLayoutTable(), nullptr);

    int32_t list = file.putEntity(76, {}, {0, 0});
    int32_t root = file.putEntity(74, {}, {});
    file.viewObject(root, &object);
    ASSERT_FALSE(errorPending());
    BRUSH_LIBRARY_ROOT *brush_root = static_cast<BRUSH_LIBRARY_ROOT *>(object);
    // The old root had no slot for a list, so the one inserted on loading reads as null.
    EXPECT_EQ(brush_root->viewList(), nullptr);
    EXPECT_EQ(brush_root->viewInsertedRefCount(), 1);
    file.viewObject(list, &object);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(static_cast<PERS_LINKED_LIST *>(object)->viewCount(), 0);
    EXPECT_EQ(object->viewInsertedBodyBytes(), 4);
}

TEST_F(LibraryRoots, ColorListDeletesItsMembers)
{
    COLOR_ELEMENT_LIST list(COLOR_ELEMENT_LIST::newArgs());
    for (int i = 0; i < 4; ++i)
        list.addAtEnd(new PERSD_ARRAY(1, 1, PERSD_ARRAY::newArgs()));
    // The members came from new and belong to the list, which itself sits on the stack and must
    // remain usable, with count and head link both cleared.
    list.deleteMembers();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(list.viewCount(), 0);
    EXPECT_EQ(list.viewHeadLink(), nullptr);
}

} // namespace
