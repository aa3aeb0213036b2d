/*
 * Checks the fixed-capacity arrays of whole-number and float points, the list of point copies, and
 * the float point arithmetic. Stored forms are built as raw bytes or written by storeObject, then
 * loaded by id through a MEM_PERS_FILE, which either gives back an array or leaves
 * ERR_DAMAGED_OBJECT and a null pointer. Error slots and the entity table outlive a single object,
 * so the fixture clears them around the tests, and tests that provoke an error reset the slots
 * before going on. The last test mixes the array operations at random and compares with plain
 * vectors after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "geometry/point_list.h"
#include "foundation/op_raster_mgr.h"

namespace {

class PointContainers : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    // Ends the entity table here as well, because a failed ASSERT can leave a test between
    // beginEntityTable and its own end call.
    void TearDown() override
    {
        PERS_OBJECT::endEntityTable();
        resetErrorState();
    }
};

// Little-endian bytes of a stored body, written out field by field.
struct Bytes {
    std::vector<unsigned char> v;
    Bytes &i16(int16_t x) { return put(uint32_t(uint16_t(x)), 2); }
    Bytes &i32(int32_t x) { return put(uint32_t(x), 4); }
    // memcpy takes the float's bit pattern; a cast to an integer would turn 1.5f into 1.
    Bytes &f32(float x)
    {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        return put(u, 4);
    }
    Bytes &zeros(int n)
    {
        v.insert(v.end(), size_t(n), 0);
        return *this;
    }
    // Lowest byte first, whatever the machine's own order: put(7, 2) appends 07 00. Returning
    // *this lets a body be written as one chain.
    Bytes &put(uint32_t x, int n)
    {
        for (int i = 0; i < n; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
        return *this;
    }
};

// Gives the file a layout table whose entry for `type` has `body` bytes.
void useLayout(MEM_PERS_FILE &file, int32_t type, int32_t body) { useLayoutBodies(file, {{type, body}}); }

LONG_POINT tagged(int16_t tag, int32_t x, int32_t y)
{
    LONG_POINT p(x, y);
    p.tag = tag;
    return p;
}

FLOAT_POINT taggedF(int16_t tag, float x, float y)
{
    FLOAT_POINT p(x, y);
    p.tag = tag;
    return p;
}

// append returns the slot index it filled, or -1 with ok FALSE once the slots are taken; the
// refused point leaves the used count at 3.
TEST_F(PointContainers, PointArrayTakesExactlyItsCapacity)
{
    POINT_ARRAY array(3, POINT_ARRAY::newArgs());
    ASSERT_FALSE(errorPending());
    Boolean ok = FALSE;
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(array.append(tagged(int16_t(i), i, -i), ok), i);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(array.append(LONG_POINT(9, 9), ok), -1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(array.viewUsedCount(), 3);
    EXPECT_EQ(array.viewPoint(2), tagged(2, 2, -2));

    // empty() resets the counter as well as the used count, and the capacity stays, so appending
    // works again.
    array.setCounter(5);
    array.empty();
    EXPECT_EQ(array.viewUsedCount(), 0);
    EXPECT_EQ(array.viewCounter(), 0);
    array.append(LONG_POINT(1, 1), ok);
    EXPECT_TRUE(ok);
}

TEST_F(PointContainers, ArrayCountsThatCannotBeAreRefused)
{
    struct Case {
        int32_t count;
        int32_t code;
        const char *message;
    };
    // INT32_MAX is refused with the same code and text as a count below 1; at 12 bytes a slot its
    // body would far exceed a 32-bit size.
    const Case cases[] = {{0, ERR_POINT_ARRAY_COUNT, "Member Count is < 1"},
                          {-4, ERR_POINT_ARRAY_COUNT, "Member Count is < 1"},
                          {INT32_MAX, ERR_POINT_ARRAY_COUNT, "Member Count is < 1"}};
    for (const Case &c : cases) {
        resetErrorState();
        POINT_ARRAY array(c.count, POINT_ARRAY::newArgs());
        EXPECT_EQ(errorCode[0], c.code) << c.count;
        EXPECT_STREQ(errorMessage[0], c.message) << c.count;
        EXPECT_STREQ(errorWhere[0], "POINT_ARRAY::POINT_ARRAY( long member_count, ImplConstr )");
        // The object exists; an append finds no room instead of writing.
        resetErrorState();
        // Starts as TRUE, so FALSE must come from append.
        Boolean ok = TRUE;
        array.append(LONG_POINT(1, 1), ok);
        EXPECT_FALSE(ok);
    }
    resetErrorState();
    FLOAT_POINT_ARRAY negative(-1, FLOAT_POINT_ARRAY::newArgs());
    EXPECT_EQ(errorCode[0], ERR_POINT_ARRAY_COUNT);
    resetErrorState();
    // Unlike POINT_ARRAY, the float array accepts 0 members; a negative count is refused.
    FLOAT_POINT_ARRAY none(0, FLOAT_POINT_ARRAY::newArgs());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(none.viewMemberCount(), 0);
}

TEST_F(PointContainers, FloatArraysAreBuiltFromEverySource)
{
    LONG_POINT longs[2] = {tagged(3, 5, -7), tagged(0, 1, 2)};
    FLOAT_POINT floats[2] = {taggedF(4, 0.5f, -1.5f), taggedF(0, 2.0f, 3.0f)};
    // The pointers run in reverse order, so a copy that ignored them and read floats directly
    // would show.
    FLOAT_POINT *pointers[2] = {&floats[1], &floats[0]};
    POINT_LIST list;
    list._addAtEnd(floats[0]);
    list._addAtEnd(floats[1]);

    FLOAT_POINT_ARRAY from_longs(longs, 2, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY from_floats(floats, 2, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY from_pointers(pointers, 2, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY from_list(&list, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY from_array(&from_floats, FLOAT_POINT_ARRAY::newArgs());
    ASSERT_FALSE(errorPending());

    struct Case {
        const char *name;
        // A reference, so the arrays must live as long as the table.
        const FLOAT_POINT_ARRAY &array;
        FLOAT_POINT first;
        FLOAT_POINT second;
    };
    const Case cases[] = {
        {"longs keep their tag", from_longs, taggedF(3, 5.0f, -7.0f), FLOAT_POINT(1.0f, 2.0f)},
        {"floats copied", from_floats, floats[0], floats[1]},
        {"through pointers", from_pointers, floats[1], floats[0]},
        {"list copies carry tag 0", from_list, FLOAT_POINT(0.5f, -1.5f), floats[1]},
        {"array copy keeps tags", from_array, floats[0], floats[1]},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.array.viewMemberCount(), 2) << c.name;
        // Filling through a constructor sets the slots but does not count them as used.
        EXPECT_EQ(c.array.viewUsedCount(), 0) << c.name;
        EXPECT_EQ(c.array.viewPoint(0), c.first) << c.name;
        EXPECT_EQ(c.array.viewPoint(1), c.second) << c.name;
    }
}

TEST_F(PointContainers, SetPointsNeverWritesPastTheCapacity)
{
    FLOAT_POINT_ARRAY array(2, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT three[3] = {FLOAT_POINT(1, 1), FLOAT_POINT(2, 2), FLOAT_POINT(3, 3)};
    LONG_POINT one[1] = {tagged(2, 8, 9)};

    // Too many points refuse the whole call: slot 0 is still a default point, not the first of the
    // three.
    array.setPoints(three, 3);
    EXPECT_EQ(errorCode[0], ERR_POINT_ARRAY_OVERFLOW);
    EXPECT_EQ(array.viewPoint(0), FLOAT_POINT());
    // The spare bytes after the last slot stay zero.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(array.viewBody()[pointSlotOffset(2) + size_t(i)], 0);
    resetErrorState();

    // The array and list overloads keep the same limit as the plain pointer one.
    FLOAT_POINT_ARRAY bigger(three, 3, FLOAT_POINT_ARRAY::newArgs());
    array.setPoints(&bigger);
    EXPECT_EQ(errorCode[0], ERR_POINT_ARRAY_OVERFLOW);
    resetErrorState();

    POINT_LIST list;
    for (FLOAT_POINT &p : three)
        list._addAtEnd(p);
    array.setPoints(&list);
    EXPECT_EQ(errorCode[0], ERR_POINT_ARRAY_OVERFLOW);
    resetErrorState();

    // Fewer points fill the first slots and leave the rest alone.
    array.setPoints(three, 2);
    // One tagged whole-number point over two filled slots: slot 0 becomes 8, 9 with tag 2, slot 1
    // keeps 2, 2.
    array.setPoints(one, 1);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(array.viewPoint(0), taggedF(2, 8.0f, 9.0f));
    EXPECT_EQ(array.viewPoint(1), FLOAT_POINT(2, 2));
}

TEST_F(PointContainers, StoredBodiesAreByteExact)
{
    MEM_PERS_FILE file;
    POINT_ARRAY *points = new POINT_ARRAY(2, POINT_ARRAY::newArgs());
    Boolean ok;
    // One append into two slots, so the used count 1 and the member count 2 differ in the stored
    // bytes.
    points->append(tagged(7, 1, -2), ok);
    FLOAT_POINT floats[1] = {taggedF(-1, 1.5f, -0.25f)};
    FLOAT_POINT_ARRAY *fpoints = new FLOAT_POINT_ARRAY(floats, 1, FLOAT_POINT_ARRAY::newArgs());
    file.storeObject(points);
    file.storeObject(fpoints);
    ASSERT_FALSE(errorPending());

    const MEM_PERS_FILE::ENTITY &pe = file.entities[points->viewObjectId()];
    EXPECT_EQ(pe.classNumber, POINT_ARRAY_TYPE);
    EXPECT_EQ(pe.reserved, 2);
    EXPECT_EQ(pe.tag, 12);
    EXPECT_TRUE(pe.refs.empty());
    // Used count 1, member count 2, slot 0 as tag, two padding bytes, x and y, then an empty slot
    // and 12 spare bytes: 4 + 4 + 12 + 12 + 12 = 44, the size expected below.
    std::vector<unsigned char> expect_points =
        Bytes().i32(1).i32(2).i16(7).zeros(2).i32(1).i32(-2).zeros(12).zeros(12).v;
    EXPECT_EQ(pe.size, 24 + 12 * 2 - 4);
    EXPECT_EQ(std::vector<unsigned char>(pe.data.begin(), pe.data.begin() + pe.size), expect_points);

    const MEM_PERS_FILE::ENTITY &fe = file.entities[fpoints->viewObjectId()];
    EXPECT_EQ(fe.classNumber, FLOAT_POINT_ARRAY_TYPE);
    // The used count is 0 because the constructor filled the slot; tag -1 is stored as FF FF.
    std::vector<unsigned char> expect_floats = Bytes().i32(0).i32(1).i16(-1).zeros(2).f32(1.5f).f32(-0.25f).zeros(12).v;
    EXPECT_EQ(std::vector<unsigned char>(fe.data.begin(), fe.data.begin() + fe.size), expect_floats);

    // Read back through the factory, both arrays are what was stored.
    int32_t pid = points->viewObjectId();
    int32_t fid = fpoints->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(pid, &loaded);
    ASSERT_FALSE(errorPending());
    POINT_ARRAY *again = dynamic_cast<POINT_ARRAY *>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewMemberCount(), 2);
    EXPECT_EQ(again->viewUsedCount(), 1);
    EXPECT_EQ(again->viewPoint(0), tagged(7, 1, -2));
    file.viewObject(fid, &loaded);
    ASSERT_FALSE(errorPending());
    FLOAT_POINT_ARRAY *fagain = dynamic_cast<FLOAT_POINT_ARRAY *>(loaded);
    ASSERT_NE(fagain, nullptr);
    EXPECT_EQ(fagain->viewPoint(0), floats[0]);
}

// A stored fixed part of 12 bytes is 12 short of the current 24, so loading puts 12 zero bytes
// between the counts and the slots: slot 0 moves from byte 12 to 24, slot 1 from 24 to 36.
TEST_F(PointContainers, OlderLayoutMovesUpAndZeroesTheGap)
{
    for (int32_t type : {POINT_ARRAY_TYPE, FLOAT_POINT_ARRAY_TYPE}) {
        resetErrorState();
        MEM_PERS_FILE file;
        ASSERT_NO_FATAL_FAILURE(useLayout(file, type, 12));
        // The older body: a 12-byte fixed part (used count 1, member count
        // 2), then the two slots.
        std::vector<unsigned char> stored = Bytes().i32(1).i32(2).i16(3).zeros(2).i32(10).i32(11)
                                                .i16(4).zeros(2).i32(20).i32(21).v;
        int32_t id = file.putEntity(type, stored, {}, 2);
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_FALSE(errorPending()) << type << " " << errorMessage[0];
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isUpgraded());
        EXPECT_EQ(object->viewInsertedBodyBytes(), 12);
        // Body offsets run 4 ahead of the stored bytes, so the used count at stored byte 0 is read
        // at 4.
        const unsigned char *b = object->viewBody();
        EXPECT_EQ(getInt32(b, 4), 1);
        EXPECT_EQ(getInt32(b, 8), 2);
        for (int i = 12; i < 24; ++i)
            EXPECT_EQ(b[i], 0) << type << " byte " << i;
        EXPECT_EQ(getInt16(b, 24), 3);
        EXPECT_EQ(getInt32(b, 28), 10);
        EXPECT_EQ(getInt16(b, 36), 4);
        EXPECT_EQ(getInt32(b, 44), 21);
    }
}

TEST_F(PointContainers, DamagedStoredArraysAreRefused)
{
    struct Case {
        const char *name;
        std::vector<unsigned char> stored;
        int32_t reserved;
    };
    // A sound body for one slot, so in the last three cases the header's count alone causes the
    // refusal.
    const std::vector<unsigned char> one_slot = Bytes().i32(0).i32(1).zeros(12).zeros(12).v;
    const Case cases[] = {
        {"member count disagrees with the header", Bytes().i32(0).i32(5).zeros(24).v, 1},
        {"used count above the member count", Bytes().i32(2).i32(1).zeros(24).v, 1},
        {"negative used count", Bytes().i32(-1).i32(1).zeros(24).v, 1},
        {"no slots in the header", one_slot, 0},
        {"negative count in the header", one_slot, -3},
        {"huge count in the header", one_slot, INT32_MAX},
    };
    // Both array kinds must refuse the same damage, and a refused load hands back a null object.
    for (int32_t type : {POINT_ARRAY_TYPE, FLOAT_POINT_ARRAY_TYPE}) {
        for (const Case &c : cases) {
            resetErrorState();
            MEM_PERS_FILE file;
            int32_t id = file.putEntity(type, c.stored, {}, c.reserved);
            PERS_OBJECT *object = nullptr;
            file.viewObject(id, &object);
            EXPECT_EQ(errorCode[0], ERR_DAMAGED_OBJECT) << type << ": " << c.name;
            EXPECT_EQ(object, nullptr) << c.name;
        }
    }
}

// A float vertex that is not a finite number is damage wherever it lies;
// the largest finite values and a negative zero are vertices like others.
TEST_F(PointContainers, StoredFloatVerticesMustBeFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *name;
        float x0, y0, x1, y1;
        bool refused;
    };
    // 1e-40f is below the normal float range but still finite. The last case puts the bad vertex
    // in slot 1 while the used count is 1, so the check has to cover the member count, not just
    // the used slots.
    const Case cases[] = {
        {"finite extremes", std::numeric_limits<float>::max(), -0.0f, -std::numeric_limits<float>::max(), 1e-40f, false},
        {"x not a number", nan, 1.0f, 2.0f, 3.0f, true},
        {"y infinite", 1.0f, inf, 2.0f, 3.0f, true},
        {"y minus infinity", 1.0f, 2.0f, 3.0f, -inf, true},
        {"not a number in the unused slot", 1.0f, 2.0f, nan, nan, true},
    };
    for (const Case &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        // Used count 1 of 2 slots.
        std::vector<unsigned char> stored =
            Bytes().i32(1).i32(2).i16(0).zeros(2).f32(c.x0).f32(c.y0).i16(0).zeros(2).f32(c.x1).f32(c.y1).zeros(12).v;
        int32_t id = file.putEntity(FLOAT_POINT_ARRAY_TYPE, stored, {}, 2);
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        if (c.refused) {
            EXPECT_EQ(errorCode[0], ERR_DAMAGED_OBJECT) << c.name;
            EXPECT_EQ(object, nullptr) << c.name;
        } else {
            EXPECT_FALSE(errorPending()) << c.name;
            FLOAT_POINT_ARRAY *array = dynamic_cast<FLOAT_POINT_ARRAY *>(object);
            ASSERT_NE(array, nullptr) << c.name;
            EXPECT_EQ(array->viewPoint(0).x, c.x0);
            EXPECT_EQ(array->viewPoint(1).y, c.y1);
        }
    }
}

// Outside a pass, duplicate makes a new object. Between beginEntityTable and endEntityTable the
// first copy of a source is remembered, and later calls refresh and return that same copy with
// is_new FALSE.
TEST_F(PointContainers, DuplicateReusesTheCopyOfThePass)
{
    FLOAT_POINT pts[2] = {taggedF(1, 1, 2), FLOAT_POINT(3, 4)};
    MEM_PERS_FILE file;
    FLOAT_POINT_ARRAY *source = new FLOAT_POINT_ARRAY(pts, 2, FLOAT_POINT_ARRAY::newArgs());
    file.addObject(source);
    source->setUsedCount(2);

    FLOAT_POINT_ARRAY *plain = nullptr;
    Boolean is_new = FALSE;
    source->duplicate(&plain, nullptr, &is_new);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(is_new);
    // A copy made without a manager belongs to no file, so the test deletes it.
    EXPECT_EQ(plain->viewFile(), nullptr);
    EXPECT_EQ(plain->viewPoint(0), pts[0]);
    delete plain;

    PERS_OBJECT::beginEntityTable(4);
    FLOAT_POINT_ARRAY *first = nullptr;
    FLOAT_POINT_ARRAY *second = nullptr;
    source->duplicate(&first, nullptr, &is_new);
    EXPECT_TRUE(is_new);
    // Changing the source between the two calls shows that the second one copies the current
    // contents, not just the pointer.
    source->setPoint(1, FLOAT_POINT(30, 40));
    source->duplicate(&second, nullptr, &is_new);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(is_new);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->viewPoint(1), FLOAT_POINT(30, 40));
    EXPECT_EQ(second->viewUsedCount(), 2);
    // Once the copy is stored, the pass finds it in the destination file.
    MEM_PERS_FILE destination;
    // Storing gives first to the destination, and updateEntityTable makes the pass refer to the
    // stored object, so a later duplicate needs a manager that names that file.
    destination.storeObject(first);
    PERS_OBJECT::updateEntityTable();
    ASSERT_FALSE(errorPending());
    source->setPoint(0, FLOAT_POINT(-8, -9));
    FLOAT_POINT_ARRAY *third = nullptr;
    source->duplicate(&third, nullptr, &is_new);
    EXPECT_EQ(errorCode[0], ERR_NO_OBJECT_RECORD);  // no destination to load from
    resetErrorState();
    OP_RASTER_MGR mgr(&destination);
    source->duplicate(&third, &mgr, &is_new);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(is_new);
    // The copy is still loaded, so the same object comes back, refreshed to -8, -9.
    EXPECT_EQ(third, first);
    EXPECT_EQ(third->viewPoint(0), FLOAT_POINT(-8, -9));
    PERS_OBJECT::endEntityTable();
}

TEST_F(PointContainers, PointListOwnsUntaggedCopies)
{
    POINT_LIST list;
    list.deleteLast();  // empty: nothing happens
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(list.viewCount(), 0u);

    FLOAT_POINT a = taggedF(7, 1, 1);
    FLOAT_POINT b(2, 2);
    FLOAT_POINT c(3, 3);
    // The list stores a copy with tag 0, although a goes in with 7.
    list._addAtEnd(a);
    list._addAtEnd(c);
    LL_Member member;
    Boolean found;
    // viewFirst sets the current member, which addAfter and addBefore insert next to: 1, 3 becomes
    // 1, 2, 3 and later 0, 1, 2, 3.
    list.viewFirst(&member, &found);
    list.addAfter(b);  // after the first
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(list.viewCount(), 3u);
    EXPECT_EQ(list.viewPointAt(0)->tag, 0);
    EXPECT_EQ(*list.viewPointAt(0), FLOAT_POINT(1, 1));
    EXPECT_EQ(*list.viewPointAt(1), b);
    EXPECT_EQ(*list.viewPointAt(2), c);
    EXPECT_EQ(list.viewPointAt(3), nullptr);

    list.viewFirst(&member, &found);
    FLOAT_POINT front(0, 0);
    list.addBefore(front);
    EXPECT_EQ(*list.viewPointAt(0), front);

    // Removes the 3, leaving 0, 1, 2 with b last.
    list.deleteLast();
    EXPECT_EQ(list.viewCount(), 3u);
    EXPECT_EQ(*list.viewPointAt(2), b);

    POINT_LIST outline;
    OUTLINE_POINT o{taggedF(5, 4, 4), 3};
    outline._addAtEnd(o);
    outline.viewFirst(&member, &found);
    // The member comes back without its type; the cast is right only because an OUTLINE_POINT was
    // added to this list.
    const OUTLINE_POINT *copy = static_cast<const OUTLINE_POINT *>(member);
    EXPECT_EQ(copy->point, FLOAT_POINT(4, 4));
    EXPECT_EQ(copy->kind, 3);
}

TEST_F(PointContainers, FloatPointArithmetic)
{
    // Values that binary floats hold exactly, so results are compared without a tolerance.
    FLOAT_POINT a = taggedF(9, 1.0f, 2.0f);
    FLOAT_POINT b(0.5f, -1.0f);
    EXPECT_EQ(a + b, FLOAT_POINT(1.5f, 1.0f));
    EXPECT_EQ(a - b, FLOAT_POINT(0.5f, 3.0f));
    EXPECT_EQ(a * 2.0f, FLOAT_POINT(2.0f, 4.0f));
    a += b;
    EXPECT_EQ(a, taggedF(9, 1.5f, 1.0f));
}

} // namespace

namespace {

// Random operations on a point array and on a float point array, checked
// against plain vectors, with a store and reload through a file now and
// then: what comes back is what the model holds.
TEST_F(PointContainers, RandomOperationsAgreeWithAModel)
{
    // mt19937 gives the same sequence for a seed on every platform, so the seed in the trace is
    // enough to replay a failure.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
        const int32_t capacity = 1 + pick(12);
        MEM_PERS_FILE file;
        ASSERT_NO_FATAL_FAILURE(useLayout(file, POINT_ARRAY_TYPE, POINT_SLOTS_FIXED_BODY));
        POINT_ARRAY *points = new POINT_ARRAY(capacity, POINT_ARRAY::newArgs());
        FLOAT_POINT_ARRAY *floats = new FLOAT_POINT_ARRAY(capacity, FLOAT_POINT_ARRAY::newArgs());
        // used follows the used count and is cleared by empty(); slots keeps what each slot last
        // held, since emptying does not wipe them.
        std::vector<LONG_POINT> used;                    // the appended points
        std::vector<LONG_POINT> slots(static_cast<size_t>(capacity)); // every slot of the point array
        std::vector<FLOAT_POINT> vertices(static_cast<size_t>(capacity));
        for (int step = 0; step < 200; ++step) {
            // Two of six picks append, so with at most 12 slots the array can fill up and the
            // refusal is met too.
            switch (pick(6)) {
            case 0:
            case 1: {
                LONG_POINT p = tagged(int16_t(pick(100)), pick(2000) - 1000, pick(2000) - 1000);
                Boolean ok = FALSE;
                int32_t at = points->append(p, ok);
                // Taken before the model changes: with capacity 3 and 3 used there is no room, and
                // neither vector may change.
                bool room = int32_t(used.size()) < capacity;
                ASSERT_EQ(ok != 0, room);
                if (room) {
                    ASSERT_EQ(at, int32_t(used.size()));
                    slots[used.size()] = p;
                    used.push_back(p);
                }
                break;
            }
            case 2:
                points->empty();
                used.clear();
                break;
            case 3: {
                int32_t i = pick(capacity);
                FLOAT_POINT v = taggedF(int16_t(pick(9)), float(pick(1000)) / 8.0f, -float(pick(1000)) / 4.0f);
                floats->setPoint(i, v);
                vertices[size_t(i)] = v;
                break;
            }
            case 4: {
                // From 0 to capacity + 1 points, so one size is too large: with capacity 4, k 5 is
                // refused and the old vertices stay, while k 2 replaces slots 0 and 1.
                int32_t k = pick(capacity + 2);
                std::vector<FLOAT_POINT> in(static_cast<size_t>(k));
                for (FLOAT_POINT &v : in)
                    v = FLOAT_POINT(float(pick(64)), float(pick(64)));
                floats->setPoints(in.data(), k);
                if (k > capacity) {
                    ASSERT_EQ(errorCode[0], ERR_POINT_ARRAY_OVERFLOW);
                    resetErrorState();
                } else {
                    std::copy(in.begin(), in.end(), vertices.begin());
                }
                break;
            }
            case 5: {
                // Store both, unload, read them back.
                file.storeObject(points);
                file.storeObject(floats);
                ASSERT_FALSE(errorPending());
                // Unloading ends the use of the old pointers, so the ids are kept and both
                // pointers are replaced by the reloaded objects.
                int32_t pid = points->viewObjectId(), fid = floats->viewObjectId();
                file.unloadObjects();
                PERS_OBJECT *object = nullptr;
                file.viewObject(pid, &object);
                points = dynamic_cast<POINT_ARRAY *>(object);
                file.viewObject(fid, &object);
                floats = dynamic_cast<FLOAT_POINT_ARRAY *>(object);
                ASSERT_FALSE(errorPending());
                ASSERT_NE(points, nullptr);
                ASSERT_NE(floats, nullptr);
                break;
            }
            }
            ASSERT_EQ(points->viewUsedCount(), int32_t(used.size())) << "step " << step;
            // Compares up to the capacity, not the used count, so leftovers after empty() and
            // slots changed by a refused call are caught.
            for (int32_t i = 0; i < capacity; ++i) {
                ASSERT_EQ(points->viewPoint(i), slots[size_t(i)]) << "step " << step;
                ASSERT_EQ(floats->viewPoint(i), vertices[size_t(i)]) << "step " << step;
            }
        }
        // Case 5 hands the arrays to the file; if it was never picked they have no file and the
        // test must delete them.
        if (points->viewFile() == nullptr)
            delete points;
        if (floats->viewFile() == nullptr)
            delete floats;
    }
}

} // namespace
