// The stored form of the picture's objects: byte layouts, round trips
// through a file, the upgrade of older layouts and damaged records.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/tests/hex_bytes.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_error_assert.h"


namespace {

// Builds lenses, groups and lists in memory, or plants raw records with putEntity, and checks what
// a MEM_PERS_FILE stores and gives back. A round trip runs storeTree, unloadObjects, then
// viewObject by id; pointers from before the unload must not be used after it, so ids are read
// first. Errors live in shared slots that outlast a call, so the fixture clears them around each
// test and a test that provokes one clears it before going on. Types 10 and 11 are registered
// beforehand so that stored operation lists and operations have a class to load as.
class PictureObjectStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        registerPictureTestTypes();
    }
    void TearDown() override { resetErrorState(); }

    // Gives the file a layout table with the changes, and loads it.
    void layoutTable(MEM_PERS_FILE &file, const std::vector<std::pair<int32_t, int32_t>> &body_sizes,
                     const std::vector<std::pair<int32_t, int32_t>> &slot_counts = {})
    {
        PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
        // Body sizes are 16-bit entries starting at offset 6 for type 1, so type 301 lands at 6 +
        // 2 * 300 = 606. The one-byte slot counts start at 658, which leaves room for sizes up to
        // type 326; a higher type would overwrite the counts.
        for (auto [type, size] : body_sizes)
            putU16(table->viewBody(), size_t(6 + 2 * (type - 1)), uint16_t(size));
        for (auto [type, slots] : slot_counts)
            table->viewBody()[658 + type - 1] = uint8_t(slots);
        // The table takes effect by being loaded, not by being stored: it is written, dropped from
        // memory and viewed again by its id, after which the file must report a layout table.
        // Records planted afterwards are then read with the changed sizes. The assertion at the
        // end leaves only this helper, not the calling test.
        file.storeObject(table);
        const int32_t id = table->viewObjectId();
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_NE(file.viewLayoutTable(), nullptr);
    }
};


} // namespace

// A lens's record: the name and state word, the three boxes, the two flags
// and the lens flag; slots owner, region, operation list, hard copy, group.
TEST_F(PictureObjectStore, LensRecordBytesAndRoundTrip)
{
    MEM_PERS_FILE file;
    REGION *region = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 10, 10)), REGION::newArgs());
    LENS *lens = new LENS(region, LENS::newArgs());
    // The operation can be a local because recordOp puts a duplicate in the lens's list and hands
    // that back through the last argument; the original stays with the caller.
    TEST_OP op(TEST_OP::newArgs());
    // BBOX takes top, left, right, bottom. The margin of 1 widens the damage box on every side:
    // 1-1, 2-1, 3+1, 4+1 gives the 0, 1, 4, 5 expected in the record, while the op box stays 1, 2,
    // 3, 4.
    op.setRenderedBox(BBOX(1, 2, 3, 4), 1, 0);
    BRED_OP *copy = nullptr;
    lens->recordOp(&op, nullptr, &copy);
    lens->setObjectName("sky");
    lens->setStateWord(0x10);
    lens->setLensFlag(7);
    BBOX box;
    // The expected record holds the op box and a set second flag byte, the one that areBoxesValid
    // reports after loading, so the boxes have to be current before the tree is stored.
    lens->viewOpBBox(nullptr, box);
    lens->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t id = lens->viewObjectId();
    const MEM_PERS_FILE::ENTITY &stored = file.entities.at(id);
    EXPECT_EQ(stored.classNumber, LENS_TYPE);
    const std::vector<unsigned char> expected = fromHex(
        "736b7900 00000000 00000000 00000000 00000000 00000000 00000000 00000000" // name
        "10000000"                                                                // state word
        "00000000 00000000 00000000 00000000"                                     // cache box
        "00000000 01000000 04000000 05000000"                                     // damage box
        "01000000 02000000 03000000 04000000"                                     // op box
        "00 01 0000"                                                              // flags
        "07 000000");                                                             // lens flag
    EXPECT_EQ(stored.data, expected);
    // A slot holds the id of the object it names, and 0 where there is none: this lens has no
    // owner, hard copy or group. The ids are compared before the unload, while region and the
    // operation list can still be asked for theirs.
    ASSERT_EQ(stored.refs.size(), 5u);
    EXPECT_EQ(stored.refs[0], 0);
    EXPECT_EQ(stored.refs[1], region->viewObjectId());
    EXPECT_EQ(stored.refs[2], lens->viewOpList()->viewObjectId());
    EXPECT_EQ(stored.refs[3], 0);
    EXPECT_EQ(stored.refs[4], 0);

    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    LENS *again = dynamic_cast<LENS *>(object);
    ASSERT_NE(again, nullptr);
    char name[40];
    again->viewObjectName(name);
    EXPECT_STREQ(name, "sky");
    EXPECT_EQ(again->viewLensFlag(), 7);
    EXPECT_TRUE(again->areBoxesValid());
    again->viewDamageBBox(nullptr, box);
    EXPECT_EQ(box, BBOX(0, 1, 4, 5));
    // The outline comes back as a different class from the one stored, so only its box is
    // compared, not its type.
    FLOAT_BBOX outline;
    again->viewShapeFloatBBox(outline);
    EXPECT_EQ(outline, FLOAT_BBOX(0, 0, 10, 10));
    ASSERT_EQ(again->viewOpCount(), 1);
    PERS_OBJECT *member = nullptr;
    again->viewOpList()->viewAt(0, &member);
    ASSERT_NE(dynamic_cast<TEST_OP *>(member), nullptr);
    // The operation's first reference names the lens that holds it. After loading it must resolve
    // to the very object under test, not to a second copy of the same record.
    EXPECT_EQ(static_cast<TEST_OP *>(member)->viewRef1(), again);
    file.unloadObjects();
}

// A lens written when its body was 92 bytes long reads with its lens flag
// zero and everything before it intact.
TEST_F(PictureObjectStore, NinetyTwoByteLensGainsAZeroLensFlag)
{
    MEM_PERS_FILE file;
    layoutTable(file, {{LENS_TYPE, 92}});
    // A record leaves out the first 4 bytes of the body, so a 92-byte body gives 88 stored bytes:
    // 32 of name, 4 of state word, three boxes of 16 and 4 of flags. The lens flag would begin at
    // offset 88, just past the end.
    std::vector<unsigned char> data(88, 0);
    putName(data.data(), 0, 32, "old lens");
    putU32(data.data(), 32, 0x40);
    // Offset 68 is the top of the op box: 32 for the name, 4 for the state word and 32 for the
    // cache and damage boxes before it.
    putInt32(data.data(), 68, 9);
    // Byte 85 marks the boxes as valid. The lens has no operation list, so the top of 9 read back
    // below can only be the stored value and not one worked out from operations.
    data[85] = 1;
    const int32_t id = file.putEntity(LENS_TYPE, data, {0, 0, 0, 0, 0});
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    LENS *lens = dynamic_cast<LENS *>(object);
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->viewLensFlag(), 0);
    char name[40];
    lens->viewObjectName(name);
    EXPECT_STREQ(name, "old lens");
    EXPECT_EQ(lens->viewStateWord(), 0x40u);
    EXPECT_TRUE(lens->areBoxesValid());
    BBOX box;
    lens->viewOpBBox(nullptr, box);
    EXPECT_EQ(box.top, 9);
    EXPECT_EQ(lens->viewOpList(), nullptr);
    EXPECT_EQ(lens->viewOpCount(), 0);
    file.unloadObjects();
}

TEST_F(PictureObjectStore, GroupAndItsMembersRoundTrip)
{
    MEM_PERS_FILE file;
    GROUP_LIST *groups = new GROUP_LIST(GROUP_LIST::newArgs());
    GROUP *group = new GROUP(GROUP::newArgs());
    LENS_LIST *lens_list = new LENS_LIST(LENS_LIST::newArgs());
    for (int i = 0; i < 2; ++i) {
        LENS *lens = new LENS(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 1, 1)), REGION::newArgs()),
                              LENS::newArgs());
        // Each lens is reachable in three ways: through the group's member list, through the lens
        // list and, in the other direction, by its own reference to the group. Loading has to join
        // these again into one object per id.
        lens->setGroup(group);
        group->viewMemberList()->addAtEnd(lens);
        lens_list->addAtEnd(lens);
    }
    groups->addAtEnd(group);
    // The plain list serves as a common root, so that one storeTree call reaches both lists and
    // everything below them. The order of adding matters: groups are read back at position 0 and
    // lenses at position 1.
    PERS_OBJECT_LIST *root = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    root->addAtEnd(groups);
    root->addAtEnd(lens_list);
    root->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t root_id = root->viewObjectId();
    // A group has the five slots of a lens record and a sixth, at index 5, for its member list.
    EXPECT_EQ(file.entities.at(group->viewObjectId()).refs.size(), 6u);
    file.unloadObjects();

    PERS_OBJECT *object = nullptr;
    file.viewObject(root_id, &object);
    ASSERT_NO_PICTURE_ERROR();
    PERS_OBJECT_LIST *again = static_cast<PERS_OBJECT_LIST *>(object);
    PERS_OBJECT *first = nullptr, *second = nullptr;
    again->viewAt(0, &first);
    again->viewAt(1, &second);
    GROUP_LIST *group_list = dynamic_cast<GROUP_LIST *>(first);
    LENS_LIST *lenses = dynamic_cast<LENS_LIST *>(second);
    ASSERT_NE(group_list, nullptr);
    ASSERT_NE(lenses, nullptr);
    GROUP *loaded = nullptr;
    group_list->viewAt(0, &loaded);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_NE(loaded, nullptr);
    for (Ordinal i = 0; i < 2; ++i) {
        LENS *lens = nullptr;
        lenses->viewAt(i, &lens);
        Boolean is_member = FALSE;
        // The lens comes from the lens list but is looked up in the group, and its group is
        // compared by pointer. Both checks would fail if the loader built separate objects for the
        // separate paths.
        loaded->hasMember(lens, &is_member);
        EXPECT_TRUE(is_member);
        EXPECT_EQ(lens->viewGroup(), loaded);
    }
    file.unloadObjects();
}

// Every typed list is rebuilt as its own class; the records that only old
// files hold come back with their bytes.
TEST_F(PictureObjectStore, TypedListsAndLegacyRecordsLoadAsTheirClass)
{
    struct CASE {
        int32_t type;
        bool (*is_right)(PERS_OBJECT *);
    };
    const CASE cases[] = {
        {GRAPHIC_LIST_TYPE, [](PERS_OBJECT *o) { return dynamic_cast<GRAPHIC_LIST *>(o) != nullptr; }},
        {LENS_LIST_TYPE, [](PERS_OBJECT *o) { return dynamic_cast<LENS_LIST *>(o) != nullptr; }},
        {GROUP_LIST_TYPE, [](PERS_OBJECT *o) { return dynamic_cast<GROUP_LIST *>(o) != nullptr; }},
        {OP_LAYER_LIST_TYPE, [](PERS_OBJECT *o) { return dynamic_cast<OP_LAYER_LIST *>(o) != nullptr; }},
        {LIST_OF_OP_LAYER_LIST_TYPE,
         [](PERS_OBJECT *o) { return dynamic_cast<LIST_OF_OP_LAYER_LIST *>(o) != nullptr; }},
        {LEGACY_LIST_TYPE, [](PERS_OBJECT *o) { return dynamic_cast<LEGACY_LIST *>(o) != nullptr; }},
    };
    MEM_PERS_FILE file;
    for (const CASE &c : cases) {
        // An empty list's record is a 4-byte count of zero and two empty link slots.
        const int32_t id = file.putEntity(c.type, {0, 0, 0, 0}, {0, 0});
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_TRUE(c.is_right(object)) << c.type;
        EXPECT_EQ(static_cast<PERS_LINKED_LIST *>(object)->viewCount(), 0);
    }
    const std::vector<unsigned char> bytes = fromHex("01020304 05060708 090a0b0c 0d0e0f10");
    const int32_t record_id = file.putEntity(LEGACY_RECORD_TYPE, bytes, {0, 0});
    LEGACY_LIST *legacy = new LEGACY_LIST(LEGACY_LIST::newArgs());
    PERS_OBJECT *record = nullptr;
    file.viewObject(record_id, &record);
    ASSERT_NE(dynamic_cast<LEGACY_RECORD *>(record), nullptr);
    // The loaded record already has an id in the file, while the list is new. Storing the list's
    // tree must leave the record under that same id with its 16 bytes unchanged.
    legacy->addAtEnd(record);
    legacy->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(file.entities.at(record_id).data, bytes);
    file.unloadObjects();
}

// A list from a file whose table gives its body as shorter than 8 bytes
// has no stored count: it reads as zero.
TEST_F(PictureObjectStore, ListWithoutStoredCountReadsZero)
{
    MEM_PERS_FILE file;
    layoutTable(file, {{GRAPHIC_LIST_TYPE, 4}, {301, 4}, {300, 4}});
    // With a body size of 4, nothing is left to store after the 4 bytes a record omits, so the
    // data is empty. A normal list record has 4 more bytes, which hold the count.
    const int32_t id = file.putEntity(GRAPHIC_LIST_TYPE, {}, {0, 0});
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    GRAPHIC_LIST *list = dynamic_cast<GRAPHIC_LIST *>(object);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 0);
    file.unloadObjects();
}

// Damaged records give a clear error and no object, or an object whose
// damaged parts are refused when they are used.
TEST_F(PictureObjectStore, DamagedRecordsAreRefused)
{
    MEM_PERS_FILE file;
    // A lens record longer than a lens.
    int32_t id = file.putEntity(LENS_TYPE, std::vector<unsigned char>(200, 0), {0, 0, 0, 0, 0});
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();

    // A group whose member list is a lens, and a lens whose operation list
    // holds a lens.
    const int32_t lens_id = file.putEntity(LENS_TYPE, std::vector<unsigned char>(92, 0), {0, 0, 0, 0, 0});
    // A link's second slot names the member, and its first is 0 here as the list has a single
    // link. The list below therefore gives a count of 1, low byte first, and the same link in both
    // of its slots.
    const int32_t link_id = file.putEntity(PERS_LIST_LINK_TYPE, {}, {0, lens_id});
    const int32_t op_list_id = file.putEntity(10, {1, 0, 0, 0}, {link_id, link_id});
    const int32_t odd_lens = file.putEntity(LENS_TYPE, std::vector<unsigned char>(92, 0), {0, 0, op_list_id, 0, 0});
    // Slot 5 should name a member list but names a lens. Loading the group raises no error; the
    // mismatch shows only as a null member list and an empty members box, again without an error.
    const int32_t group_id = file.putEntity(GROUP_TYPE, std::vector<unsigned char>(88, 0), {0, 0, 0, 0, 0, lens_id});
    file.viewObject(group_id, &object);
    ASSERT_NO_PICTURE_ERROR();
    GROUP *group = dynamic_cast<GROUP *>(object);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->viewMemberList(), nullptr);
    FLOAT_BBOX members_box;
    group->viewMembersBBox(members_box);
    EXPECT_TRUE(members_box.isEmpty());

    file.viewObject(odd_lens, &object);
    ASSERT_NO_PICTURE_ERROR();
    LENS *lens = dynamic_cast<LENS *>(object);
    ASSERT_NE(lens, nullptr);
    BBOX box;
    // The lens's data is all zero, so its boxes are not marked valid and the op box has to be
    // worked out from the operations. That walk meets the lens in the operation list and raises
    // the error, which loading alone did not.
    lens->viewOpBBox(nullptr, box);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();

    // A lens list holding a group.
    const int32_t group_link = file.putEntity(PERS_LIST_LINK_TYPE, {}, {0, group_id});
    const int32_t lens_list = file.putEntity(LENS_LIST_TYPE, {1, 0, 0, 0}, {group_link, group_link});
    file.viewObject(lens_list, &object);
    ASSERT_NO_PICTURE_ERROR();
    LENS *member = nullptr;
    Boolean found = FALSE;
    // The list itself loads, since its own record is sound. The typed access checks the member's
    // class and leaves the pointer null rather than passing a group off as a lens.
    static_cast<LENS_LIST *>(object)->viewFirst(&member, &found);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    EXPECT_EQ(member, nullptr);
    resetErrorState();
    file.unloadObjects();
}

// Random sequences of recording, inserting and removing ops on a lens,
// with saves and reloads in between, checked against a plain list of op
// numbers and the marked-store flag it implies.
TEST_F(PictureObjectStore, OperationListFollowsAModelThroughSavesAndReloads)
{
    const uint32_t seeds[] = {1, 2, 3, 17, 2026};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        uint32_t state = seed;
        auto next = [&state](uint32_t bound) {
            // The 32-bit product wraps, which is well defined for unsigned values, so a seed gives
            // the same sequence everywhere. The upper half is used because the low bits of such a
            // generator repeat quickly. Seed 1 gives 1103527590, whose upper half is 16838, so the
            // first next(10) is 8.
            state = state * 1103515245u + 12345u;
            return (state >> 16) % bound;
        };
        MEM_PERS_FILE file;
        REGION *region = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 10, 10)), REGION::newArgs());
        LENS *lens = new LENS(region, LENS::newArgs());
        // Storing the empty lens first gives it the id by which every later reload finds it.
        lens->storeTree(&file);
        ASSERT_NO_PICTURE_ERROR();
        const int32_t lens_id = lens->viewObjectId();
        struct MODEL_OP {
            uint32_t number;
            bool marked;
        };
        std::vector<MODEL_OP> model;
        uint32_t made = 0;
        // The lambda captures lens by reference, so after a reload it reads from the new object
        // and not from the one that was unloaded.
        auto opAt = [&](size_t index) {
            PERS_OBJECT *member = nullptr;
            lens->viewOpList()->viewAt(Ordinal(index), &member);
            return static_cast<BRED_OP *>(member);
        };
        for (int step = 0; step < 60; ++step) {
            const uint32_t action = next(10);
            // Actions 0 to 3 add, 4 to 7 remove, and 8 and 9 save and reload. An empty model
            // always adds, as removal would call next(0) and divide by zero; seed 1 starts with
            // action 8 and so records its first operation.
            if (action < 4 || model.empty()) {
                TEST_OP op(TEST_OP::newArgs());
                // Numbers are not reused within a seed, so comparing operation words by position
                // also catches swapped, lost or doubled operations.
                op.setOpWord(++made);
                const bool marked = next(4) == 0;
                op.setNeedsMarkedStore(marked);
                BRED_OP *copy = nullptr;
                if (model.empty() || next(2) == 0) {
                    lens->recordOp(&op, nullptr, &copy);
                    model.push_back({made, marked});
                } else {
                    const size_t anchor = next(uint32_t(model.size()));
                    const bool after = next(2) == 0;
                    lens->insertOp(&op, nullptr, opAt(anchor), after ? TRUE : FALSE, &copy);
                    // Inserting after the anchor moves the position by one: with anchor 2 the new
                    // operation goes to index 3, and before it to index 2, pushing the old one up.
                    model.insert(model.begin() + ptrdiff_t(anchor + (after ? 1 : 0)), {made, marked});
                }
            } else if (action < 8) {
                const size_t index = next(uint32_t(model.size()));
                lens->removeOp(opAt(index));
                model.erase(model.begin() + ptrdiff_t(index));
            } else {
                lens->storeTree(&file);
                file.unloadObjects();
                PERS_OBJECT *object = nullptr;
                file.viewObject(lens_id, &object);
                // The unload ends the life of the old lens and its operations, so lens must be set
                // again before the checks below use it.
                lens = dynamic_cast<LENS *>(object);
                ASSERT_NE(lens, nullptr);
            }
            ASSERT_NO_PICTURE_ERROR() << " at step " << step;
            ASSERT_EQ(lens->viewOpCount(), int32_t(model.size())) << " at step " << step;
            bool any_marked = false;
            for (size_t i = 0; i < model.size(); ++i) {
                BRED_OP *op = opAt(i);
                ASSERT_EQ(op->viewOpWord(), model[i].number) << " at step " << step;
                // Copies made by recording or inserting, and operations rebuilt by a reload, must
                // all refer to the current lens.
                ASSERT_EQ(op->viewRef1(), lens);
                any_marked = any_marked || model[i].marked;
            }
            // Recording only ever sets the flag; removal recomputes it.
            if (action >= 4 && action < 8) {
                // An action of 4 to 7 on an empty list records instead of removing, yet the
                // comparison still holds: the flag was off with no operations left, so it now
                // follows the single new one.
                EXPECT_EQ(bool(lens->isMarkedStore()), any_marked) << " at step " << step;
            }
        }
        // Unloading takes only what the file holds: the last ops are stored
        // first.
        lens->storeTree(&file);
        file.unloadObjects();
    }
}
