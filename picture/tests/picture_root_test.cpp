// The root object of picture and operation-list files.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "picture/tests/picture_test_session.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_linked_list.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/tests/layout_table.h"
#include "picture/objects/region.h"
#include "pixels/compressed_raster.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_object_table.h"
#include "foundation/persd_array.h"
#include "foundation/tests/library_test.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/selection.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/snapshot.h"
#include "picture/tests/picture_object_doubles.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

// Builds picture roots and checks what they own, how their body maps to stored bytes, and what
// they do with older or damaged records. Two fixtures split the work. The first runs with a
// session and a numbered file in the temporary folder, so a root is committed by one file object
// and read by another. The second uses an in-memory file whose entities can be compared byte by
// byte or forged with chosen layouts and references. Both rely on the process-wide error state, so
// a test that provokes an error must reset it before the next check.
typedef NUMBERED_PERS_FILE ROOT_FILE;

class PictureRootTest : public LibraryTest {
protected:
    void SetUp() override
    {
        // The base fixture and the type registration come before the session, and TearDown undoes
        // the session before the base.
        LibraryTest::SetUp();
        registerPictureTestTypes();
        session = new PICTURE_TEST_SESSION();
        // The process id keeps test processes that run at the same time from sharing one file.
        name = systemTempFolder() + "picture-root-" + std::to_string(currentProcessId()) + ".opl";
        // Removes a file that an interrupted run with the same process id may have left behind.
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
    // Pairs of a one-based slot and the type number expected in it. Slots 6 and 9 both hold type
    // 58, so the type alone does not tell those two apart.
    const struct {
        int32_t slot;
        int32_t type;
    } owned[] = {{1, 278}, {2, 237}, {3, 10}, {6, 58}, {7, 95}, {8, 61}, {9, 58}, {10, 60}, {12, 42}, {13, 72}, {16, 197}, {17, 199}};
    for (const auto &c : owned) {
        PERS_OBJECT *object = root.viewRef(c.slot);
        // A null slot ends the test here, which the unchecked cast of slot 2 further down depends
        // on.
        ASSERT_NE(object, nullptr) << c.slot;
        EXPECT_EQ(object->viewType(), c.type) << c.slot;
    }
    EXPECT_EQ(root.viewLayoutTableRef(), root.viewRef(1));
    for (int32_t slot : {5, 11, 14, 15, 18, 19})
        EXPECT_EQ(root.viewRef(slot), nullptr) << slot;
    // The picture's selection tells the session of its changes; the second
    // one stays silent.
    SELECTION *selection = nullptr, *second = nullptr;
    root.viewSelection(&selection);
    root.viewSecondSelection(&second);
    ASSERT_NE(selection, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(selection->viewNotifyFlag());
    EXPECT_FALSE(second->viewNotifyFlag());
    EXPECT_EQ(selection->viewMode(), SELECTION_NONE);
    PERS_LINKED_LIST *snapshots = nullptr;
    root.viewSnapshotList(&snapshots);
    EXPECT_EQ(static_cast<PERS_OBJECT *>(snapshots), root.viewRef(17));
    // One op-layer list, the current one.
    OP_LAYER_LIST *layers = nullptr;
    root.viewCurrOpLayerList(&layers);
    ASSERT_NE(layers, nullptr);
    // Slot 2 is a list of op-layer lists, so this count is of lists, while the next one is of the
    // layers inside the current list.
    EXPECT_EQ(static_cast<PERS_LINKED_LIST *>(root.viewRef(2))->viewCount(), 1);
    // It holds one op layer, the current one, with empty bounds.
    ASSERT_EQ(layers->viewCount(), 1);
    OP_LAYER *layer = nullptr;
    root.viewCurrOpLayer(&layer);
    ASSERT_NE(layer, nullptr);
    PERS_OBJECT *first = nullptr;
    // The qualified name picks the base list's viewAt, which fills a plain PERS_OBJECT pointer,
    // whatever the derived list declares under that name.
    layers->PERS_LINKED_LIST::viewAt(0, &first);
    EXPECT_EQ(first, static_cast<PERS_OBJECT *>(layer));
    BBOX bounds;
    layer->viewBounderBBox(bounds);
    EXPECT_TRUE(bounds.isEmpty());
    EXPECT_EQ(root.viewDisplayColorArray(), nullptr);
    EXPECT_TRUE(root.isRegionLayerStale());
    // Starts at 4 because the first four body bytes are not part of the stored fields; the record
    // tests show the same shift between body and data offsets.
    for (int32_t offset = 4; offset < PICTURE_ROOT_BODY; ++offset)
        EXPECT_EQ(root.viewBody()[offset], 0) << offset;
    // The root deletes what it owns when it goes (the sanitizer build
    // reports a leak otherwise).
}

TEST_F(PictureRootTest, AStoredRootReadsBackWithItsTableSnapshotsAndOverlayFlag)
{
    {
        // The inner scope destroys the writing file object before another one opens the same path,
        // so what follows can only come from the disk.
        ROOT_FILE file(&path);
        file.create(0);
        PICTURE_ROOT *root = new PICTURE_ROOT(PICTURE_ROOT::newArgs());
        SNAPSHOT_LIST *snapshots = nullptr;
        root->viewTypedSnapshotList(&snapshots);
        ASSERT_NE(snapshots, nullptr);
        // One record tells the list read back from an empty one that a fresh root would make.
        snapshots->addAtEnd(new SNAPSHOT_REC(nullptr, "first"));
        // Only the root is added explicitly. The snapshot list found again after reading shows
        // that the objects in its slots are stored along with it.
        file.addObject(root);
        file.setRoot(root);
        // Checked before the flag is set, so that TRUE after reading can only come from
        // setOverlay, which has to precede the commit.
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
    // The cast gives null for a root of another class, and the assertion then stops the test
    // before the pointer is used.
    PICTURE_ROOT *root = dynamic_cast<PICTURE_ROOT *>(object);
    ASSERT_NE(root, nullptr);
    // The table, read first with the root, is the file's layout table.
    ASSERT_NE(file.viewLayoutTable(), nullptr);
    // Compares addresses: the file uses the very object in the root's slot 1, not a second table.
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
    // Starts at a non-null address so that the null expected below must have been written by the
    // call. A root of another class is an ordinary answer here, not an error.
    PERS_LINKED_LIST *snapshots = list;
    file.viewSnapshotList(&snapshots);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(snapshots, nullptr);
    file.release(FALSE);
}

} // namespace

namespace {

// Needs no session or disk file. The error state is cleared on both sides of a test, so an error
// left pending by one cannot fail the next.
class PictureRootRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        registerPictureTestTypes();
    }
    void TearDown() override { resetErrorState(); }
};

// Returns null when the object cannot be read or is not a picture root, and leaves any error
// pending for the caller to report. Callers let go of the result with unloadObjects, not delete.
PICTURE_ROOT *loadRoot(MEM_PERS_FILE &file, int32_t id)
{
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    return dynamic_cast<PICTURE_ROOT *>(object);
}

} // namespace

// Every field of the body at its offset, stored and read back unchanged.
TEST_F(PictureRootRecord, BodyBytesRoundTrip)
{
    MEM_PERS_FILE file;
    PICTURE_ROOT *root = new PICTURE_ROOT(PICTURE_ROOT::newArgs());
    ASSERT_FALSE(errorPending());
    // The root's own table would become the file's; this file has one.
    delete root->viewRef(1);
    // The slot still holds the address of the table just deleted, so it must be cleared before the
    // root is stored.
    root->setRef(1, nullptr);
    root->setBox(PICTURE_ROOT_SHAPE_BOX, BBOX(0, 0, 639, 479));
    root->setBox(PICTURE_ROOT_CHANGED_AREA, BBOX(1, 2, 3, 4));
    // Right and bottom lie below left and top, which makes the box empty; it must be stored with
    // these numbers and not normalised.
    root->setBox(PICTURE_ROOT_REMOVED_REGION_AREA, BBOX(0, 0, -1, -1));
    root->setBox(PICTURE_ROOT_ADDED_REGION_AREA, BBOX(-5, -6, 7, 8));
    putInt32(root->viewBody(), PICTURE_ROOT_FLOATING_POSITION, 3);
    root->setDimensions(640, 480);
    // Body offset 97 turns up at data offset 93, because the stored data leaves out the first four
    // body bytes.
    root->viewBody()[97] = 1;
    putU32(root->viewBody(), PICTURE_ROOT_FLAGS, 1);
    root->storeTree(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const int32_t id = root->viewObjectId();
    const MEM_PERS_FILE::ENTITY &stored = file.entities.at(id);
    EXPECT_EQ(stored.classNumber, PICTURE_ROOT_TYPE);
    std::vector<unsigned char> expected(112, 0);
    // Seventeen 32-bit values fill data bytes 0 to 67: the shape box, the changed area, the
    // floating position, then the removed and added region areas. The position is the ninth value,
    // so its 3 starts at byte 32. Boxes run top, left, right, bottom.
    const int32_t fields[] = {0, 0, 639, 479, 1, 2, 3, 4, 3, 0, 0, -1, -1, -5, -6, 7, 8};
    for (size_t i = 0; i < std::size(fields); ++i)
        putInt32(expected.data(), 4 * i, fields[i]);
    // Width and height take two bytes apiece, at 88 and 90; bytes 68 to 87 stay zero.
    putU16(expected.data(), 88, 640);
    putU16(expected.data(), 90, 480);
    expected[93] = 1;
    expected[96] = 1;
    // Comparing whole vectors also catches a wrong length or a stray byte between the fields.
    EXPECT_EQ(stored.data, expected);
    // Null slots are stored too: slot 1 was emptied above and still counts.
    ASSERT_EQ(stored.refs.size(), size_t(PICTURE_ROOT_SLOTS));
    // A copy is needed, since stored refers to the entity that writeObject rewrites below.
    const std::vector<unsigned char> before = stored.data;

    // Drops the objects in memory so that loadRoot has to build the root from the stored bytes;
    // root is not used after this.
    file.unloadObjects();
    PICTURE_ROOT *again = loadRoot(file, id);
    ASSERT_NE(again, nullptr) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_FALSE(again->isUpgraded());
    EXPECT_TRUE(again->isRegionLayerStale());
    int16_t width = 0, height = 0;
    again->viewDimensions(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    BBOX box;
    again->viewBox(PICTURE_ROOT_ADDED_REGION_AREA, box);
    EXPECT_EQ(box, BBOX(-5, -6, 7, 8));
    SNAPSHOT_LIST *snapshots = nullptr;
    again->viewTypedSnapshotList(&snapshots);
    EXPECT_NE(snapshots, nullptr);
    OP_LAYER_LIST *layers = nullptr;
    again->viewCurrOpLayerList(&layers);
    EXPECT_NE(layers, nullptr);
    EXPECT_FALSE(errorPending());
    // Writing the loaded root again must give the same bytes, so neither reading nor the views
    // above changed a field.
    file.writeObject(again);
    EXPECT_EQ(file.entities.at(id).data, before);
    file.unloadObjects();
}

// A root of an older, shorter layout reads with zero fields and null slots
// where its layout had none.
TEST_F(PictureRootRecord, ShorterLayoutsAreUpgraded)
{
    // Body sizes include the four bytes that are not stored. A short body or a short slot list is
    // enough to mark the root upgraded; 116 with 19 is the current layout and leaves it unmarked.
    const struct {
        int32_t body;
        int32_t slots;
        bool upgraded;
    } cases[] = {{100, 19, true}, {116, 12, true}, {100, 12, true}, {116, 19, false}};
    for (const auto &c : cases) {
        MEM_PERS_FILE file;
        giveOlderLayout(file, PICTURE_ROOT_TYPE, c.body, c.slots);
        // The non-zero fill tells stored bytes from the zeros that the upgrade must add. A body of
        // 100 gives 96 data bytes.
        std::vector<unsigned char> data(size_t(c.body - 4), 0xA5);
        // Offset 88 lies inside even the 96-byte data, so the width of 12 must survive in each
        // case.
        putU16(data.data(), 88, 12);
        std::vector<int32_t> refs(size_t(c.slots), 0);
        PICTURE_ROOT *root = loadRoot(file, file.putEntity(PICTURE_ROOT_TYPE, data, refs));
        ASSERT_FALSE(errorPending()) << c.body << '/' << c.slots << ": " << errorMessage[errorLevel];
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(bool(root->isUpgraded()), c.upgraded) << c.body << '/' << c.slots;
        EXPECT_EQ(root->viewBodyBytes(), PICTURE_ROOT_BODY);
        EXPECT_EQ(root->viewAllRefCount(), PICTURE_ROOT_SLOTS);
        int16_t width = 0, height = 0;
        root->viewDimensions(&width, &height);
        EXPECT_EQ(width, 12);
        // For a body of 100 this checks offsets 100 to 115; for 116 the loop does not run.
        for (int32_t offset = c.body; offset < PICTURE_ROOT_BODY; ++offset)
            EXPECT_EQ(root->viewBody()[offset], 0) << offset;
        for (int32_t slot = 1; slot <= PICTURE_ROOT_SLOTS; ++slot)
            EXPECT_FALSE(isPersObjectRef(root->viewRef(slot))) << slot;
        // A deliberately wrong, non-null address that is never dereferenced: only a write by the
        // call can turn it into null.
        OP_LAYER_LIST *layers = reinterpret_cast<OP_LAYER_LIST *>(root);
        root->viewCurrOpLayerList(&layers);
        EXPECT_EQ(layers, nullptr);
        EXPECT_FALSE(errorPending());
        file.unloadObjects();
    }
}

// Slots of another kind, as a damaged file holds them, are refused when
// they are asked for.
TEST_F(PictureRootRecord, SlotsOfAnotherKindAreRefused)
{
    MEM_PERS_FILE file;
    const int32_t list = file.putEntity(PERS_OBJECT_LIST_TYPE, {0, 0, 0, 0}, {0, 0});
    // The same plain list is put in the slots, a real object of the wrong class for the views
    // tried below.
    std::vector<int32_t> refs(PICTURE_ROOT_SLOTS, list);
    // Index 0 is slot 1, the layout table, which is read along with the root; it stays null so
    // that loading succeeds and the refusals come from the views.
    refs[0] = 0;
    PICTURE_ROOT *root = loadRoot(file, file.putEntity(PICTURE_ROOT_TYPE, std::vector<unsigned char>(112, 0), refs));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(root, nullptr);
    // The pointers are left uninitialised, so each view must write null even when it refuses the
    // object.
    const std::function<void()> views[] = {
        [&] { OP_LAYER_LIST *l; root->viewCurrOpLayerList(&l); EXPECT_EQ(l, nullptr); },
        [&] { GROUP_LIST *l; root->viewGroupList(&l); EXPECT_EQ(l, nullptr); },
        [&] { LENS_LIST *l; root->viewSelectedLensList(&l); EXPECT_EQ(l, nullptr); },
        [&] { SNAPSHOT_LIST *l; root->viewTypedSnapshotList(&l); EXPECT_EQ(l, nullptr); },
        [&] { COMPRESSED_RASTER *r; root->viewThumbnail(&r); EXPECT_EQ(r, nullptr); },
        [&] { REGION *r; root->viewStencilRegion(&r); EXPECT_EQ(r, nullptr); },
    };
    for (size_t i = 0; i < std::size(views); ++i) {
        views[i]();
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << i;
        // Without this reset, the error of one view would still be there to satisfy the check on
        // the next.
        resetErrorState();
    }
    file.unloadObjects();
}

// Values wrap to signed 16 bits: 32768 is read back as -32768, and 65537, being 65536 + 1, as 1.
// Bounds are inclusive, so 640 by 480 gives right 639 and bottom 479. The rows share one root, so
// the last also shows filled bounds becoming empty again.
TEST_F(PictureRootRecord, DimensionsAreSixteenBitValues)
{
    PICTURE_ROOT root(PICTURE_ROOT::newArgs());
    // The current op layer's bounds follow the stored values; a negative
    // stored width leaves them empty.
    const struct {
        int32_t width, height;
        int16_t storedWidth, storedHeight;
        BBOX bounds;
    } cases[] = {{0, 0, 0, 0, BBOX()},
                 {640, 480, 640, 480, BBOX(0, 0, 639, 479)},
                 {32767, 1, 32767, 1, BBOX(0, 0, 32766, 0)},
                 {32768, 65537, -32768, 1, BBOX()}};
    // Fetched once, before the loop: setDimensions has to change this same layer in place, not put
    // another in its slot.
    OP_LAYER *layer = nullptr;
    root.viewCurrOpLayer(&layer);
    ASSERT_NE(layer, nullptr);
    for (const auto &c : cases) {
        root.setDimensions(c.width, c.height);
        int16_t width = 0, height = 0;
        root.viewDimensions(&width, &height);
        EXPECT_EQ(width, c.storedWidth) << c.width;
        EXPECT_EQ(height, c.storedHeight) << c.height;
        BBOX bounds;
        layer->viewBounderBBox(bounds);
        EXPECT_EQ(bounds, c.bounds) << c.width;
    }
}

TEST_F(PictureRootRecord, StencilRegionKeepsOnlyTheLastCopy)
{
    PICTURE_ROOT root(PICTURE_ROOT::newArgs());
    REGION *stencil = reinterpret_cast<REGION *>(&root);
    root.viewStencilRegion(&stencil);
    EXPECT_EQ(stencil, nullptr);
    // Both regions are locals declared after the root and so destroyed before it; the root must
    // therefore keep a copy and not their addresses.
    REGION first(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 10, 10)), REGION::newArgs());
    REGION second(new PIC_TEST_SHAPE(FLOAT_BBOX(5, 5, 20, 30)), REGION::newArgs());
    root.setStencilRegion(&first);
    root.setStencilRegion(&second);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    root.viewStencilRegion(&stencil);
    ASSERT_NE(stencil, nullptr);
    // A different address with the second region's box, checked below, shows a copy that replaced
    // the first one.
    EXPECT_NE(stencil, &second);
    FLOAT_BBOX box;
    stencil->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(5, 5, 20, 30));
}
