/*
 * Exercises persistent objects through their whole life: creation without a file, detection of
 * changes, storing and loading through an in-memory file, and deletion. An object compares its
 * body and reference slots with a saved copy, and that comparison decides what a flush writes.
 * Storing gives an object an entity id and draws in the objects it refers to, while loading
 * follows the stored ids back to objects. The set of live objects, the entity table used for
 * copying and the error slots are shared by the whole process, so the fixture cleans up the latter
 * two after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/address_set.h"
#include "foundation/byte_fields.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page_pool.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object.h"
#include "foundation/pers_ref_array.h"
#include "foundation/persd_array.h"
#include "foundation/raster_data_record.h"
#include "foundation/tests/mem_pers_file.h"
#include "platform/console.h"

namespace {

class PersObjects : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        // The entity table is static, so one left open would make a later test find copies that
        // are already gone. The call is made after every test, also when no table was begun.
        PERS_OBJECT::endEntityTable();
        resetErrorState();
    }
};

std::vector<unsigned char> bytesOfInts(std::initializer_list<int32_t> values)
{
    std::vector<unsigned char> out(values.size() * 4);
    size_t i = 0;
    for (int32_t v : values)
        putInt32(out.data(), 4 * i++, v);
    return out;
}

// A new array of four bytes of no file.
PERSD_ARRAY *newArray(int32_t count = 4)
{
    // Elements are one byte each, so the count is also the length of the data; the liveness test
    // passes 0 as well. The caller owns the array until a file takes it.
    return new PERSD_ARRAY(1, count, PERSD_ARRAY::newArgs());
}

TEST_F(PersObjects, NewObjectDetectsBodyAndReferenceChanges)
{
    PERS_REF_ARRAY refs(2, PERS_REF_ARRAY::newArgs());
    PERSD_ARRAY *target = newArray();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(refs.viewObjectId(), -1);
    EXPECT_EQ(refs.viewFile(), nullptr);

    // The flag starts with the opposite of the expected answer, so a call that failed to set it
    // would be noticed. The other tests do the same in many places.
    Boolean modified = TRUE;
    refs.isModified(&modified);
    EXPECT_FALSE(modified);

    refs.setAt(1, target);
    PERS_OBJECT *slot = nullptr;
    Boolean changed = FALSE;
    // The slot index counts from 0 here, as in setAt.
    refs.viewRefChange(1, &slot, &changed);
    EXPECT_EQ(slot, target);
    EXPECT_TRUE(changed);
    refs.isModified(&modified);
    EXPECT_TRUE(modified);
    // noteStored takes the present body and slots as the new saved state. It needs no file, which
    // is why it works on an object that was never stored.
    refs.noteStored();
    refs.isModified(&modified);
    EXPECT_FALSE(modified);

    // A body change is seen byte for byte, also in the last, partial word.
    PERSD_ARRAY odd(1, 7, PERSD_ARRAY::newArgs());
    odd.noteStored();
    odd.viewData()[6] = 9;
    odd.isModified(&modified);
    EXPECT_TRUE(modified);
    delete target;
}

TEST_F(PersObjects, BlocksComeFromTheSessionPool)
{
    // The session has to exist before the array is made, since the array's blocks are charged to
    // the pool of its cache manager.
    TEST_SESSION session;
    CACHE_MANAGER *manager = nullptr;
    session.viewCacheManager(&manager);
    PAGE_POOL *pool = manager->viewPool();
    ASSERT_NE(pool, nullptr);
    int32_t before = pool->viewChargedBytes();
    PERS_OBJECT *object = newArray(100);
    // The body and its saved copy take at least 100 bytes each, and the rest of the object comes
    // on top, hence more than 200. After the delete the charge must be back at exactly its old
    // value.
    EXPECT_GT(pool->viewChargedBytes(), before + 2 * 100);
    delete object;
    EXPECT_EQ(pool->viewChargedBytes(), before);
}

// Objects made and deleted in a random order, tens of thousands alive at
// the peak (the live set grows and shifts its probe runs back on removal),
// against a model of which addresses are live.  Freed addresses are asked
// about too, and are often given again to new objects.
// LW_LIVE_SEED=<n> replays another sequence; a failure prints the seed.
TEST_F(PersObjects, LivenessFollowsEveryMakeAndDelete)
{
    const char *text = std::getenv("LW_LIVE_SEED");
    // Text without a leading number gives seed 0, not the default.
    const uint32_t seed = text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261215u;
    uint32_t state = seed;
    auto next = [&] {
        // The 32-bit state wraps around by design. The low 8 bits, which repeat after short
        // periods in such a generator, are dropped, and the next 16 give a number from 0 to 65535.
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFu;
    };
    std::vector<PERS_OBJECT *> alive;
    std::map<const PERS_OBJECT *, bool> model;
    for (int32_t step = 0; step < 60000; ++step) {
        // Mostly makes at first, mostly deletes later.
        const bool make = alive.empty() || int32_t(next() % 60000) >= step;
        if (make) {
            PERS_OBJECT *object = newArray(int32_t(next() % 40));
            ASSERT_FALSE(errorPending()) << "seed " << seed;
            alive.push_back(object);
            model[object] = true;
        } else {
            const size_t at = next() % alive.size();
            PERS_OBJECT *object = alive[at];
            // The last entry fills the gap, so a removal costs the same however many objects are
            // alive; the order of the vector does not matter.
            alive[at] = alive.back();
            alive.pop_back();
            delete object;
            // The address stays in the model as dead. If a later object is given the same address,
            // the make branch turns it live again.
            model[object] = false;
        }
        // The model holds every address seen so far, so checking it at each step would cost far
        // too much; every 97th step gives 619 passes over it.
        if (step % 97 == 0) {
            for (const auto &[address, live] : model)
                ASSERT_EQ(PERS_OBJECT::isLive(address), live) << "seed " << seed << " step " << step;
        }
    }
    for (PERS_OBJECT *object : alive)
        delete object;
    for (const auto &[address, live] : model)
        EXPECT_FALSE(PERS_OBJECT::isLive(address)) << "seed " << seed;
}

// The address set against a model.  Addresses of one array hash apart
// almost perfectly, so random ones are used: their collisions make probe
// runs that wrap past the table's end and removals that shift entries back
// across it.  Only the values are used; nothing is dereferenced.
// LW_LIVE_SEED=<n> replays another sequence; a failure prints the seed.
TEST_F(PersObjects, AddressSetFollowsAModel)
{
    const char *text = std::getenv("LW_LIVE_SEED");
    const uint32_t seed = text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261215u;
    uint32_t state = seed;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return uint64_t((state >> 8) & 0xFFFFu);
    };
    constexpr size_t POOL = 256;
    std::vector<const void *> pool;
    for (size_t k = 0; k < POOL; ++k) {
        // Four draws of 16 bits, shifted to bits 48, 32, 16 and 0, fill a 64-bit value, and the
        // index k is mixed into the low bits.
        const uint64_t v = (next() << 48) ^ (next() << 32) ^ (next() << 16) ^ next() ^ (uint64_t(k) << 1) ^ 1u;
        pool.push_back(reinterpret_cast<const void *>(uintptr_t(v)));
    }
    for (size_t first : {size_t(2), size_t(4), size_t(16)}) {
        ADDRESS_SET set(first);
        std::vector<bool> model(POOL, false);
        for (int32_t step = 0; step < 20000; ++step) {
            const size_t at = size_t(next() % POOL);
            // Inserts and erases are equally likely and ignore the present state, so inserting an
            // entry twice and erasing an absent one both happen often. Neither may change the
            // size. Once the set has filled, about half of the 256 entries are in it.
            if (next() % 2 == 0) {
                set.insert(pool[at]);
                model[at] = true;
            } else {
                set.erase(pool[at]);
                model[at] = false;
            }
            size_t live = 0;
            for (size_t k = 0; k < POOL; ++k) {
                // All entries are asked about after each step, not just the one touched: a removal
                // that shifts a neighbour wrongly loses some other entry, and this shows it at the
                // step that did it.
                ASSERT_EQ(set.contains(pool[k]), bool(model[k]))
                    << "seed " << seed << " first " << first << " step " << step << " entry " << k;
                live += model[k] ? 1 : 0;
            }
            ASSERT_EQ(set.size(), live) << "seed " << seed;
        }
        // A null address is ignored: it is neither found afterwards nor counted.
        set.insert(nullptr);
        EXPECT_FALSE(set.contains(nullptr));
        EXPECT_EQ(set.size(), size_t(std::count(model.begin(), model.end(), true))) << "seed " << seed;
    }
}

// The body, its saved copy and the reference slots of one object are
// separate: filling a body to its last byte leaves the slots and the change
// test as they were.
TEST_F(PersObjects, BodyAndSlotsDoNotOverlap)
{
    // The counts lie below, on and above multiples of four, where a body rounded to words would
    // first run into its neighbour.
    for (int32_t count : {1, 3, 4, 5, 13, 64}) {
        PERS_REF_ARRAY refs(3, PERS_REF_ARRAY::newArgs());
        PERSD_ARRAY *array = newArray(count);
        refs.setAt(1, array);
        // Taken after setAt, so that the reference to the array counts as saved and a later change
        // of slot 1 could only come from the fill.
        refs.noteStored();
        array->noteStored();
        std::fill(array->viewData(), array->viewData() + count, 0xFF);
        Boolean modified = FALSE;
        array->isModified(&modified);
        EXPECT_TRUE(modified) << count;
        PERS_OBJECT *slot = nullptr;
        Boolean changed = TRUE;
        refs.viewRefChange(1, &slot, &changed);
        EXPECT_EQ(slot, array) << count;
        EXPECT_FALSE(changed) << count;
        array->noteStored();
        array->isModified(&modified);
        EXPECT_FALSE(modified) << count;
        delete array;
    }
}

TEST_F(PersObjects, LoadedObjectIsUnchangedUntilItsOwnBodyOrSlotsChange)
{
    MEM_PERS_FILE file;
    // For these arrays the reserved size is the element count and the tag the element size. The
    // body of 8 bytes is the 4 data bytes, here the 7, followed by 4 more.
    int32_t leaf = file.putEntity(PERSD_ARRAY_TYPE, bytesOfInts({7, 0}), {}, 4, 1);
    // Slot 1 the leaf, slot 2 none, slot 3 a negative number that is not followed.
    int32_t root = file.putEntity(PERS_REF_ARRAY_TYPE, {}, {leaf, 0, -5}, 3);
    PERS_OBJECT *object = nullptr;
    file.viewObject(root, &object);
    ASSERT_FALSE(errorPending());
    PERS_REF_ARRAY *array = dynamic_cast<PERS_REF_ARRAY *>(object);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->viewLength(), 3);
    PERSD_ARRAY *child = dynamic_cast<PERSD_ARRAY *>(array->viewAt(0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(array->viewAt(1), nullptr);
    EXPECT_EQ(array->viewAt(2), nullptr);
    EXPECT_EQ(getInt32(child->viewData(), 0), 7);
    // Viewing the root loaded the leaf along with it, while the slots holding 0 and -5 loaded
    // nothing.
    EXPECT_EQ(file.viewLoadedCount(), 2);

    // A change of the referenced object does not make the referrer changed.
    putInt32(child->viewData(), 0, 8);
    Boolean modified = TRUE;
    array->isModified(&modified);
    EXPECT_FALSE(modified);
    child->isModified(&modified);
    EXPECT_TRUE(modified);

    // Viewing an id already in memory hands out that object.
    PERS_OBJECT *again = nullptr;
    file.viewObject(leaf, &again);
    EXPECT_EQ(again, child);

    // Only the changed object is written.
    file.flush();
    ASSERT_FALSE(errorPending());
    // One body was written, the leaf's. No references were written, since the root's slot still
    // holds the same object.
    EXPECT_EQ(file.dataWrites, 1);
    EXPECT_EQ(file.referenceWrites, 0);
    // The first flush also renewed the saved state, so a second one finds nothing to write.
    file.flush();
    EXPECT_EQ(file.dataWrites, 1);
}

TEST_F(PersObjects, StoringAnObjectBindsTheNewObjectsItRefersTo)
{
    MEM_PERS_FILE file;
    PERS_REF_ARRAY *root = new PERS_REF_ARRAY(1, PERS_REF_ARRAY::newArgs());
    PERSD_ARRAY *leaf = newArray();
    root->setAt(0, leaf);
    // The root's slot is written as an entity id, so the leaf, which has none yet, must be given
    // an entity as part of the same call.
    file.storeObject(root);
    ASSERT_FALSE(errorPending());
    EXPECT_GT(root->viewObjectId(), 0);
    EXPECT_GT(leaf->viewObjectId(), 0);
    EXPECT_EQ(file.entities[root->viewObjectId()].refs[0], leaf->viewObjectId());
    EXPECT_EQ(file.viewLoadedCount(), 2);
    EXPECT_EQ(file.entities[leaf->viewObjectId()].size, 4 + 4);

    // Deleting a bound object deletes its entity; unloading keeps it.
    int32_t leaf_id = leaf->viewObjectId();
    int32_t root_id = root->viewObjectId();
    // The root is unloaded before the leaf is deleted, so no object in memory still points at the
    // leaf by then.
    file.unloadObject(root);
    EXPECT_EQ(file.entities.count(root_id), 1u);
    delete leaf;
    EXPECT_EQ(file.entities.count(leaf_id), 0u);
    EXPECT_EQ(file.viewLoadedCount(), 0);
    EXPECT_FALSE(errorPending());
}

// An object of no persistent type (a scratch store held while in use) is
// never taken into a file, whichever way the object referring to it is
// stored: its slot reads as none, and pointing a stored slot of none at it
// is no change to write.
TEST_F(PersObjects, TransientObjectsAreNeverStored)
{
    struct WAY {
        const char *name;
        bool tree;
    };
    for (const WAY way : {WAY{"storeObject", false}, WAY{"storeTree", true}}) {
        SCOPED_TRACE(way.name);
        MEM_PERS_FILE file;
        PERS_REF_ARRAY *root = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
        // The first argument is the type: 0 marks an object that has no persistent type. It lives
        // on the stack and belongs to the test.
        PERS_OBJECT transient(newPersArgs(0, 4, 4));
        PERSD_ARRAY *leaf = newArray();
        root->setAt(0, &transient);
        root->setAt(1, leaf);
        if (way.tree)
            root->storeTree(&file);
        else
            file.storeObject(root);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(file.entities.size(), 2u) << "the referrer and its stored leaf only";
        EXPECT_EQ(transient.viewFile(), nullptr);
        EXPECT_EQ(file.entities[root->viewObjectId()].refs[0], 0);
        EXPECT_EQ(file.entities[root->viewObjectId()].refs[1], leaf->viewObjectId());
        Boolean modified = TRUE;
        // The slot in memory still points at the transient object while the stored one holds 0.
        // The comparison has to treat the two as equal, or each flush would write the root again.
        root->isModified(&modified);
        EXPECT_FALSE(modified);
        // The root must not point at the stack object any longer when it is deleted. Both deletes
        // come while the file still exists, because they remove bound objects, and their entities,
        // from it.
        root->setAt(0, nullptr);
        delete root;
        delete leaf;
    }
}

TEST_F(PersObjects, StoreTreeVisitsSharedObjectsAndCyclesOnce)
{
    MEM_PERS_FILE file;
    PERS_REF_ARRAY *a = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
    PERS_REF_ARRAY *b = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
    PERSD_ARRAY *shared = newArray();
    a->setAt(0, b);
    a->setAt(1, shared);
    b->setAt(0, a);  // a cycle
    b->setAt(1, shared);
    // The walk has to remember what it has visited: a leads to b and b back to a, so without that
    // it would not end, and the shared array, reached twice, would get two entities.
    a->storeTree(&file);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(file.entities.size(), 3u);
    // The cycle is closed in the file as well: b's stored slot names the entity of a.
    EXPECT_EQ(file.entities[b->viewObjectId()].refs[0], a->viewObjectId());
    EXPECT_EQ(file.viewLoadedCount(), 3);
}

TEST_F(PersObjects, PageBodyIsLoadedOnlyOnRequest)
{
    MEM_PERS_FILE file;
    PERS_REF_ARRAY *holder = new PERS_REF_ARRAY(1, PERS_REF_ARRAY::newArgs());
    PERSD_ARRAY *body = newArray();
    holder->setAt(0, body);
    holder->storePageBody(&file, body);
    ASSERT_FALSE(errorPending());
    // viewSavedRefId counts slots from 1 while viewAt counts from 0, so both calls here concern
    // the holder's single slot.
    EXPECT_EQ(holder->viewSavedRefId(1), body->viewObjectId());
    // Taken before freePageBody, so that nothing is read through the body pointer after that call.
    int32_t body_id = body->viewObjectId();
    holder->freePageBody();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(holder->viewAt(0), nullptr);
    EXPECT_EQ(file.entities[holder->viewObjectId()].refs[0], body_id);  // the stored reference stays
    // The slot in memory is empty at this point, so the body can only be found again through the
    // id that was kept.
    holder->viewPageBody();
    ASSERT_FALSE(errorPending());
    ASSERT_NE(holder->viewAt(0), nullptr);
    EXPECT_EQ(holder->viewAt(0)->viewObjectId(), body_id);

    PERSD_ARRAY loose(1, 4, PERSD_ARRAY::newArgs());
    struct Case {
        void (PERS_OBJECT::*call)();
        const char *where;
    };
    const Case cases[] = {{&PERS_OBJECT::viewPageBody, "PERS_OBJECT::viewPageBody( )"},
                          {&PERS_OBJECT::freePageBody, "PERS_OBJECT::freePageBody( )"},
                          {&PERS_OBJECT::reReadBody, "PERS_OBJECT::reReadBody( )"}};
    for (const Case &c : cases) {
        // Clearing the slots for each call keeps its error at index 0. An object of no file has no
        // record to read from, and each of the three calls reports that under its own name.
        resetErrorState();
        (loose.*c.call)();
        EXPECT_EQ(errorCode[0], ERR_NO_OBJECT_RECORD) << c.where;
        EXPECT_STREQ(errorMessage[0], "No record of the object exists");
        EXPECT_STREQ(errorWhere[0], c.where);
    }
}

TEST_F(PersObjects, EntityTableMapsKeysToCopiesAndGrows)
{
    PERSD_ARRAY copy(1, 4, PERSD_ARRAY::newArgs());
    PERS_OBJECT *found = nullptr;
    int32_t id = 99;
    EXPECT_FALSE(PERS_OBJECT::viewEntityCopy(5, &found, &id));  // no table
    PERS_OBJECT::beginEntityTable(2);
    ASSERT_TRUE(PERS_OBJECT::entityTableExists());
    // Five keys go into a table begun for two. They may all lead to the same copy; only the keys
    // have to differ.
    for (int32_t key = 1; key <= 5; ++key)  // more than foreseen
        PERS_OBJECT::addToEntityTable(key, &copy);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(PERS_OBJECT::entityTableCount(), 5);
    EXPECT_TRUE(PERS_OBJECT::viewEntityCopy(5, &found, &id));
    EXPECT_EQ(found, &copy);
    // The copy belongs to no file, so there is no entity id to report yet.
    EXPECT_EQ(id, -1);

    found = nullptr;
    id = 42;
    // A key that is not in the table leaves both outputs as they were, which the preset null and
    // 42 show.
    EXPECT_FALSE(PERS_OBJECT::viewEntityCopy(-1, &found, &id));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(id, 42);

    // The copy has no entity yet: the update stops and keeps the entry.
    PERS_OBJECT::updateEntityTable();
    EXPECT_EQ(errorCode[0], ERR_SILENT_ABORT);
    EXPECT_STREQ(errorMessage[0], "dst_entity_id");
    EXPECT_STREQ(errorWhere[0], "PERS_OBJECT::updateEntityTable( )");
    EXPECT_TRUE(PERS_OBJECT::viewEntityCopy(1, &found, &id));
    EXPECT_EQ(found, &copy);
    // The expected error is cleared here, as the check after the next update would otherwise still
    // see it.
    resetErrorState();

    MEM_PERS_FILE file;
    file.addObject(&copy);
    // With the copy bound to a file, the update replaces the pointer in each entry by the copy's
    // entity id. From then on a lookup succeeds with a null object and a valid id.
    PERS_OBJECT::updateEntityTable();
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(PERS_OBJECT::viewEntityCopy(3, &found, &id));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(id, copy.viewObjectId());
    // The copy is a local object, and the file, declared after it, is destroyed first. It is
    // therefore taken off the loaded list and detached by hand.
    file.removeLoaded(&copy);
    copy.detachForUnload();
}

TEST_F(PersObjects, DuplicateCopiesAnArrayOncePerPass)
{
    MEM_PERS_FILE file;
    PERSD_ARRAY *source = new PERSD_ARRAY(2, 3, PERSD_ARRAY::newArgs());
    for (int i = 0; i < 6; ++i)
        source->viewData()[i] = uint8_t(i + 1);
    file.addObject(source);

    PERSD_ARRAY *copy = nullptr;
    Boolean is_new = FALSE;
    // No entity table exists yet, so the copy is not remembered. It belongs to no file although
    // its source does, and the test has to delete it.
    source->duplicate(&copy, nullptr, &is_new);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(is_new);
    EXPECT_EQ(copy->viewElementSize(), 2);
    EXPECT_EQ(copy->viewElementCount(), 3);
    EXPECT_EQ(copy->viewFile(), nullptr);
    EXPECT_EQ(copy->viewData()[5], 6);
    delete copy;

    // While the table exists it remembers the copy of each source, so the second call hands out
    // the first copy and reports it as not new.
    PERS_OBJECT::beginEntityTable(4);
    PERSD_ARRAY *first = nullptr;
    PERSD_ARRAY *second = nullptr;
    source->duplicate(&first, nullptr, &is_new);
    EXPECT_TRUE(is_new);
    source->duplicate(&second, nullptr, &is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(first, second);

    // Stored and loaded, the copy keeps element size and count.
    MEM_PERS_FILE destination;
    destination.storeObject(first);
    ASSERT_FALSE(errorPending());
    int32_t id = first->viewObjectId();
    destination.unloadObjects();
    PERS_OBJECT *loaded = nullptr;
    destination.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending());
    PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(loaded);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->viewElementSize(), 2);
    EXPECT_EQ(array->viewElementCount(), 3);
    // Two bytes times three elements make six bytes, filled with 1 to 6, so byte 4 holds 5.
    EXPECT_EQ(array->viewData()[4], 5);
}

TEST_F(PersObjects, ArrayOfTenBytesStoresFourteenBytes)
{
    MEM_PERS_FILE file;
    PERSD_ARRAY *array = newArray(10);
    // The stored body is the 10 data bytes plus 4.
    EXPECT_EQ(array->viewStoredBodyLength(), 14);
    EXPECT_EQ(array->viewTag(), 1);
    EXPECT_EQ(array->viewReservedSize(), 10);
    file.storeObject(array);
    int32_t id = array->viewObjectId();
    const MEM_PERS_FILE::ENTITY &e = file.entities[id];
    EXPECT_EQ(e.size, 14);
    EXPECT_EQ(e.tag, 1);
    EXPECT_EQ(e.reserved, 10);
    file.unloadObjects();

    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending());
    PERSD_ARRAY *again = dynamic_cast<PERSD_ARRAY *>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewElementSize(), 1);
    EXPECT_EQ(again->viewElementCount(), 10);
    EXPECT_EQ(again->viewType(), PERSD_ARRAY_TYPE);
}

TEST_F(PersObjects, PageDataArrayFollowsTheChangeTest)
{
    PAGE_DATA_ARRAY data(1, 16, PAGE_DATA_ARRAY::newArgs());
    EXPECT_FALSE(data.isDirty());
    data.viewData()[3] = 1;
    Boolean modified = FALSE;
    // The write above went through a plain pointer, so the array can learn of it only by comparing
    // its body. The dirty flag is read after that comparison has run.
    data.isModified(&modified);
    EXPECT_TRUE(data.isDirty());
    data.noteStored();
    EXPECT_FALSE(data.isDirty());
}

TEST_F(PersObjects, RasterDataRecordKnowsWhereItsAreaLies)
{
    MEM_PERS_FILE file;
    RASTER_DATA_RECORD *record = new RASTER_DATA_RECORD(1000000, RASTER_DATA_RECORD::newArgs());
    EXPECT_EQ(record->viewReservedSize(), 1000000);
    EXPECT_EQ(record->viewTag(), 1);
    file.addObject(record);
    ASSERT_FALSE(errorPending());
    // A page is 4096 words of 4 bytes, or 16384 bytes. Adding the record to the file gives its
    // area a start on a page boundary, past page 0.
    EXPECT_EQ(record->viewPosition() % 16384, 0);
    EXPECT_GT(record->viewPosition(), 0);
    int32_t id = record->viewObjectId();
    int32_t position = record->viewPosition();
    file.unloadObjects();

    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(static_cast<RASTER_DATA_RECORD *>(loaded)->viewPosition(), position);

    // Page 3, word 5: (3 x 4096 + 5) x 4 bytes into the pages.
    record = static_cast<RASTER_DATA_RECORD *>(loaded);
    // The page is in the low 16 bits and the word in the high ones, so the argument is 327683 and
    // the position 12293 x 4 = 49172.
    record->noteLocation(3 | (5 << 16));
    EXPECT_EQ(record->viewPosition(), (3 * 4096 + 5) * 4);
}

TEST_F(PersObjects, FactoryBuildsKnownTypesAndRefusesOthers)
{
    MEM_PERS_FILE file;
    // A pointer that is not null shows that the call itself writes the null. Type 205 yields no
    // object but also no error, unlike the types below.
    PERS_OBJECT *object = reinterpret_cast<PERS_OBJECT *>(1);
    file.constructPersObject(205, &object, 1, -1, -1);
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(errorPending());

    struct Case {
        int32_t type;
        const char *where;
        const char *message;
    };
    // The types 0, -4 and 327 lie outside the range of 1 to 326. The types 3, 300 and 301 lie
    // within it and are refused all the same, so being in range is not enough.
    const Case cases[] = {
        {300, "PERS_OBJECT_FILE::_constructPersObject3(  )", "Object type not known"},
        {301, "PERS_OBJECT_FILE::_constructPersObject3(  )", "Object type not known"},
        {327, "PERS_OBJECT_FILE::_constructPersObject3(  )", "Object type not known"},
        {0, "PERS_OBJECT_FILE::_constructPersObject3(  )", "Object type not known"},
        {-4, "PERS_OBJECT_FILE::_constructPersObject3(  )", "Object type not known"},
        {3, "PERS_OBJECT_FILE::_constructPersObject3(  )", "Object type not known"},
    };
    for (const Case &c : cases) {
        resetErrorState();
        file.constructPersObject(c.type, &object, 1, -1, -1);
        EXPECT_EQ(errorCode[0], -5200) << c.type;
        EXPECT_STREQ(errorWhere[0], c.where) << c.type;
        EXPECT_STREQ(errorMessage[0], c.message) << c.type;
    }
    EXPECT_EQ(file.viewLoadedCount(), 0);
}

// Stored shapes that no class can hold, and references that lead nowhere,
// fail cleanly: an error, no object left on the loaded list, the entity
// untouched.
TEST_F(PersObjects, DamagedRecordsFailCleanly)
{
    struct Case {
        const char *name;
        int32_t type;
        std::vector<unsigned char> data;
        std::vector<int32_t> refs;
        int32_t reserved;
        int16_t tag;
        int32_t code;
    };
    const std::vector<unsigned char> empty;
    // For PERSD_ARRAY the reserved size is the count and the tag the element size; for
    // PERS_REF_ARRAY the reserved size is the number of references. The huge array multiplies to
    // far more than 32 bits can hold, so its length cannot be checked after a 32-bit product. The
    // count of 10000000 fits, but only 4 bytes are stored for it.
    const Case cases[] = {
        {"body longer than the class", PERS_LIST_LINK_TYPE, bytesOfInts({1, 2}), {0, 0}, -1, -1, ERR_DAMAGED_OBJECT},
        {"more slots than the class", PERS_LIST_LINK_TYPE, empty, {0, 0, 0}, -1, -1, ERR_DAMAGED_OBJECT},
        {"negative element size", PERSD_ARRAY_TYPE, bytesOfInts({0, 0}), {}, 4, -1, ERR_DAMAGED_OBJECT},
        {"zero element size", PERSD_ARRAY_TYPE, bytesOfInts({0}), {}, 1000, 0, ERR_DAMAGED_OBJECT},
        {"negative count", PERSD_ARRAY_TYPE, bytesOfInts({0}), {}, -7, 1, ERR_DAMAGED_OBJECT},
        {"huge array", PERSD_ARRAY_TYPE, bytesOfInts({0}), {}, 0x7fffffff, 0x7fff, ERR_DAMAGED_OBJECT},
        {"count far beyond its data", PERSD_ARRAY_TYPE, bytesOfInts({0}), {}, 10000000, 1, ERR_DAMAGED_OBJECT},
        {"negative reference count", PERS_REF_ARRAY_TYPE, empty, {}, -3, -1, ERR_DAMAGED_OBJECT},
        {"huge reference count", PERS_REF_ARRAY_TYPE, empty, {}, 0x7fffffff, -1, ERR_DAMAGED_OBJECT},
        {"reference to no entity", PERS_REF_ARRAY_TYPE, empty, {77}, 1, -1, -3},
        {"table of the wrong size", 278, bytesOfInts({1}), {}, -1, -1, ERR_DAMAGED_OBJECT},
        {"type without a class", 53, empty, {}, -1, -1, -5200},
    };
    for (const Case &c : cases) {
        resetErrorState();
        // Each case has a file of its own, so the loaded count below speaks for that case alone.
        MEM_PERS_FILE file;
        int32_t id = file.putEntity(c.type, c.data, c.refs, c.reserved, c.tag);
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        EXPECT_EQ(errorCode[0], c.code) << c.name;
        EXPECT_EQ(object, nullptr) << c.name;
        EXPECT_EQ(file.viewLoadedCount(), 0) << c.name;
        EXPECT_EQ(file.entities.count(id), 1u) << c.name;
    }
}

TEST_F(PersObjects, DeepReferenceChainsAreRefused)
{
    MEM_PERS_FILE file;
    int32_t next = 0;
    for (int i = 0; i < 3000; ++i)
        next = file.putEntity(PERS_REF_ARRAY_TYPE, {}, {next}, 1);
    PERS_OBJECT *object = nullptr;
    file.viewObject(next, &object);
    EXPECT_EQ(errorCode[0], ERR_DAMAGED_OBJECT);
    EXPECT_EQ(object, nullptr);
    resetErrorState();
    // After the refusal the file can still be unloaded, and all 3000 entities are kept.
    file.unloadObjects();
    EXPECT_EQ(file.entities.size(), 3000u);
}

} // namespace
