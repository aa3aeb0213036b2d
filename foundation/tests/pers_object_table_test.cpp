/*
 * Checks how stored persistent objects are read when their file carries a table of body sizes and
 * reference slot counts per object type. A test builds such a table byte by byte, puts it into an
 * in-memory file and views it, which makes it that file's layout table. Objects loaded afterwards
 * are measured against it, and bytes or slots that an older layout lacked are inserted as zeros.
 * The table therefore has to be loaded before the objects it describes. Errors go to global slots,
 * which the fixture clears around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_ref_array.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"

namespace {

class LayoutTable : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// The stored body of a table (984 bytes) with the built-in sizes, N types,
// the slot counts packed after the N body sizes, and a version.
std::vector<unsigned char> tableBody(int32_t n, int32_t major, int32_t minor,
                                     std::initializer_list<std::pair<int32_t, std::pair<int, int>>> changes = {})
{
    std::vector<int> sizes(PERS_TYPE_COUNT), slots(PERS_TYPE_COUNT);
    for (int32_t t = 1; t <= PERS_TYPE_COUNT; ++t) {
        sizes[size_t(t - 1)] = viewPersTypeInfo(t)->bodyBytes;
        slots[size_t(t - 1)] = viewPersTypeInfo(t)->refSlots;
    }
    // A change names a type counted from 1, then its body size and slot count: {301, {4, 2}} gives
    // type 301, at index 300, a body of 4 bytes and 2 slots.
    for (const auto &c : changes) {
        sizes[size_t(c.first - 1)] = c.second.first;
        slots[size_t(c.first - 1)] = c.second.second;
    }
    std::vector<unsigned char> body(984, 0);
    putU16(body.data(), 0, uint16_t(n));
    // The slot counts start right after the N sizes, so their place depends on N: offset 2 + 2 x
    // 326 = 654 for 326 types, where they end exactly at the version, but 602 for 300 types. The
    // version stays at 980 either way. N must not exceed PERS_TYPE_COUNT, the length of both
    // vectors.
    for (int32_t i = 0; i < n; ++i) {
        putU16(body.data(), size_t(2 + 2 * i), uint16_t(sizes[size_t(i)]));
        body[size_t(2 + 2 * n + i)] = uint8_t(slots[size_t(i)]);
    }
    putU16(body.data(), 980, uint16_t(major));
    putU16(body.data(), 982, uint16_t(minor));
    return body;
}

// Loads the table of a file; the file then has it as its layout table.
PERS_OBJECT_TABLE *loadTable(MEM_PERS_FILE &file, const std::vector<unsigned char> &body)
{
    int32_t id = file.putEntity(PERS_OBJECT_TABLE_TYPE, body, {});
    // Tests that expect a refused table ignore the returned pointer and look at the error slots
    // and the file instead.
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    return static_cast<PERS_OBJECT_TABLE *>(object);
}

TEST_F(LayoutTable, NewTableHoldsTheBuiltInLayouts)
{
    PERS_OBJECT_TABLE table(PERS_OBJECT_TABLE::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(table.viewTypeCount(), 326);
    EXPECT_EQ(table.viewMajorVersion(), 2);
    EXPECT_EQ(table.viewMinorVersion(), 1);
    struct Case {
        int32_t type;
        int32_t body;
        int32_t slots;
    };
    // The sizes include four leading bytes that are not stored: type 278, the table itself, has
    // 988 for a stored body of 984. That is also why the stored form is read from viewBody() + 4
    // below.
    const Case cases[] = {{1, 4, 2}, {2, 116, 19}, {48, 8, 0}, {205, 80, 8}, {278, 988, 0},
                          {298, 272, 12}, {301, 8, 2}, {308, 16, 0}, {3, 4, 0}, {326, 232, 7}};
    for (const Case &c : cases) {
        EXPECT_EQ(table.viewBodySize(c.type - 1), c.body) << c.type;
        EXPECT_EQ(table.viewRefCount(c.type - 1), c.slots) << c.type;
    }
    // Byte-exact stored form: N at 0, type 1's size at 2, its slots at 654,
    // the version at 980.
    const unsigned char *b = table.viewBody() + 4;
    EXPECT_EQ(getU16(b, 0), 326);
    EXPECT_EQ(getU16(b, 2), 4);
    EXPECT_EQ(b[654], 2);
    EXPECT_EQ(getU16(b, 980), 2);
    EXPECT_EQ(getU16(b, 982), 1);
}

// The slot counts of 300 types begin at offset 602, those of 326 types at 654, so widening has to
// move them before the added sizes take their place. The counts 2 and 19 of types 1 and 2 show
// that they arrived whole. The added types read 0 and do not get the built-in values.
TEST_F(LayoutTable, ShorterTableIsWidened)
{
    MEM_PERS_FILE file;
    PERS_OBJECT_TABLE *table = loadTable(file, tableBody(300, 2, 1));
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(file.viewLayoutTable(), table);
    EXPECT_EQ(table->viewTypeCount(), 326);
    EXPECT_EQ(table->viewBodySize(0), 4);
    EXPECT_EQ(table->viewRefCount(0), 2);
    EXPECT_EQ(table->viewRefCount(1), 19);
    EXPECT_EQ(table->viewBodySize(299), 8);  // type 300
    EXPECT_EQ(table->viewRefCount(299), 0);
    for (int32_t t = 301; t <= 326; ++t) {
        EXPECT_EQ(table->viewBodySize(t - 1), 0) << t;
        EXPECT_EQ(table->viewRefCount(t - 1), 0) << t;
    }
}

TEST_F(LayoutTable, NewerFormatIsRefusedWithAMessage)
{
    struct Case {
        int32_t major;
        int32_t minor;
        bool refused;
    };
    // The major number decides first and the minor one only breaks a tie with 2.1: 1.9 is accepted
    // despite its higher minor number, and 3.0 is refused despite its lower one.
    const Case cases[] = {{2, 1, false}, {2, 0, false}, {1, 9, false}, {2, 2, true}, {3, 0, true}};
    for (const Case &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        PERS_OBJECT_TABLE *table = loadTable(file, tableBody(326, c.major, c.minor));
        if (!c.refused) {
            EXPECT_FALSE(errorPending()) << c.major << "." << c.minor;
            EXPECT_EQ(file.viewLayoutTable(), table);
            continue;
        }
        EXPECT_EQ(errorCode[0], ERR_NEWER_FILE_FORMAT) << c.major << "." << c.minor;
        EXPECT_STREQ(errorMessage[0], "The file was written by a newer version of the program and cannot be read");
        EXPECT_STREQ(errorWhere[0], "PERS_OBJECT_TABLE::PERS_OBJECT_TABLE( ImplConstr )");
        // A refused table leaves nothing behind: the file has no layout table and no object on its
        // loaded list.
        EXPECT_EQ(file.viewLayoutTable(), nullptr);
        EXPECT_EQ(file.viewLoadedCount(), 0);
    }
}

TEST_F(LayoutTable, TableWithoutTypesIsDamage)
{
    MEM_PERS_FILE file;
    loadTable(file, tableBody(0, 2, 1));
    EXPECT_EQ(errorCode[0], ERR_DAMAGED_OBJECT);
    EXPECT_EQ(file.viewLayoutTable(), nullptr);
}

// A list class of the tests with a word of its own after the list's body,
// at buffer offset 8; its own level is type 199 (a list of the picture).
class WORD_LIST : public PERS_LINKED_LIST {
public:
    explicit WORD_LIST(const ImplConstr &args) : PERS_LINKED_LIST(args)
    {
        // The base constructor has already run for the list's own level, so this adds the
        // subclass's level alone. The 12 bytes count everything up to its end: 4 unstored, 4 of
        // the list and 4 of the word.
        if (!errorPending())
            upgradeLevel(199, 12, 2);
    }
    int32_t viewWord() { return getInt32(viewBody(), 8); }
};

PERS_OBJECT *loadWordList(MEM_PERS_FILE &file, int32_t id)
{
    // Built directly and not through viewObject, so that an entity of type 199 becomes this test
    // class.
    return new WORD_LIST(ImplConstr{&file, id, 199, 12, 12, -1, -1});
}

TEST_F(LayoutTable, ListsOfAnOlderLayoutAreUpgraded)
{
    struct Case {
        const char *name;
        int32_t list_level_body;  // what the table says for type 301
        std::vector<unsigned char> stored;
        int32_t count;
        int32_t word;
        int32_t inserted;
    };
    const Case cases[] = {
        {"current layout", 8, {5, 0, 0, 0, 9, 0, 0, 0}, 5, 9, 0},
        // The list's own word was not there: the stored word is the
        // subclass's, which moves up by 4 bytes; the count reads 0.
        {"list level of 4 bytes", 4, {9, 0, 0, 0}, 0, 9, 4},
    };
    for (const Case &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        // The size of type 199 contains that of type 301, so both change together. With 4 and 8
        // the list level has no stored bytes, and the 4 stored ones belong to the subclass; with 8
        // and 12 nothing differs from the current layout.
        loadTable(file, tableBody(326, 2, 1, {{301, {c.list_level_body, 2}}, {199, {c.list_level_body + 4, 2}}}));
        ASSERT_FALSE(errorPending()) << c.name;
        int32_t id = file.putEntity(199, c.stored, {0, 0});
        WORD_LIST *list = static_cast<WORD_LIST *>(loadWordList(file, id));
        ASSERT_FALSE(errorPending()) << c.name;
        EXPECT_EQ(list->viewCount(), c.count) << c.name;
        EXPECT_EQ(list->viewWord(), c.word) << c.name;
        EXPECT_EQ(list->viewInsertedBodyBytes(), c.inserted) << c.name;
        EXPECT_EQ(list->isUpgraded(), c.inserted > 0 ? TRUE : FALSE) << c.name;

        // Written back, the upgraded list gets an entity of its current
        // shape and is read back unchanged, without a second upgrade.
        file.flush();
        ASSERT_FALSE(errorPending()) << c.name;
        EXPECT_EQ(file.entities[id].size, 8) << c.name;
        EXPECT_EQ(file.reshapes, c.inserted > 0 ? 1 : 0) << c.name;
        // The list leaves the loaded list and is detached before the delete, because deleting an
        // object still bound to its file would delete the entity that is read again next.
        file.removeLoaded(list);
        list->detachForUnload();
        delete list;
        list = static_cast<WORD_LIST *>(loadWordList(file, id));
        ASSERT_FALSE(errorPending()) << c.name;
        EXPECT_EQ(list->viewCount(), c.count) << c.name;
        EXPECT_EQ(list->viewWord(), c.word) << c.name;
        EXPECT_EQ(list->viewInsertedBodyBytes(), 0) << c.name;
    }
}

TEST_F(LayoutTable, ReferenceSlotsOfAnOlderLayoutAreInserted)
{
    MEM_PERS_FILE file;
    // Stored when the reference array's level had no slot: its slots move
    // up by one and slot 1 is cleared.
    loadTable(file, tableBody(326, 2, 1, {{PERS_REF_ARRAY_TYPE, {4, 0}}}));
    int32_t a = file.putEntity(PERS_REF_ARRAY_TYPE, {}, {}, 0);
    int32_t b = file.putEntity(PERS_REF_ARRAY_TYPE, {}, {}, 0);
    // The array has length 3 but only two stored references; the inserted slot makes up the third.
    int32_t id = file.putEntity(PERS_REF_ARRAY_TYPE, {}, {a, b}, 3);
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending());
    PERS_REF_ARRAY *array = static_cast<PERS_REF_ARRAY *>(object);
    EXPECT_EQ(array->viewAt(0), nullptr);
    ASSERT_NE(array->viewAt(1), nullptr);
    EXPECT_EQ(array->viewAt(1)->viewObjectId(), a);
    EXPECT_EQ(array->viewAt(2)->viewObjectId(), b);
    EXPECT_EQ(array->viewInsertedRefCount(), 1);
    EXPECT_TRUE(array->isUpgraded());

    file.flush();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(file.entities[id].refs, std::vector<int32_t>({0, a, b}));
    file.unloadObjects();
    // The same old table is loaded again on purpose: the array, now stored in its current shape,
    // must not be shifted a second time although the table still gives its level no slot.
    loadTable(file, tableBody(326, 2, 1, {{PERS_REF_ARRAY_TYPE, {4, 0}}}));
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending());
    array = static_cast<PERS_REF_ARRAY *>(object);
    EXPECT_EQ(array->viewAt(0), nullptr);
    EXPECT_EQ(array->viewAt(1)->viewObjectId(), a);
    EXPECT_FALSE(array->isUpgraded());
}

TEST_F(LayoutTable, WithoutATableNothingIsUpgraded)
{
    MEM_PERS_FILE file;
    int32_t id = file.putEntity(199, {9, 0, 0, 0}, {0, 0});
    WORD_LIST *list = static_cast<WORD_LIST *>(loadWordList(file, id));
    ASSERT_FALSE(errorPending());
    // These are the same bytes as in the older layout case above, which gave count 0 and word 9.
    // With no table they fill the body from the front, so the 9 is the count and the absent word
    // reads 0.
    EXPECT_EQ(list->viewCount(), 9);
    EXPECT_EQ(list->viewWord(), 0);
    EXPECT_FALSE(list->isUpgraded());
}

} // namespace
