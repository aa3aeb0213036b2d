// A picture's snapshot records and their list: stored bytes, round trips,
// older layouts, damaged records and the search by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/tests/layout_table.h"
#include "picture/objects/snapshot.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/compressed_raster.h"
#include "picture/tests/picture_error_assert.h"


namespace {

// The error slots are global, so an error left pending by one test would show up in the next.
// Clearing them both before and after keeps the tests independent, also of whatever ran ahead of
// them.
class Snapshots : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// Gives null in two cases: the file refused the record and left the pointer at its starting null,
// or the object it loaded is of another class and the cast fails. Callers look at the error slot
// to tell a refusal.
SNAPSHOT_REC *load(MEM_PERS_FILE &file, int32_t id)
{
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    return dynamic_cast<SNAPSHOT_REC *>(object);
}

} // namespace

TEST_F(Snapshots, RecordBytesRoundTripAndTheLoadedRecordOwnsItsThumbnail)
{
    MEM_PERS_FILE file;
    COMPRESSED_RASTER *thumbnail = new COMPRESSED_RASTER(COMPRESSED_RASTER::newArgs());
    SNAPSHOT_LIST *list = new SNAPSHOT_LIST(SNAPSHOT_LIST::newArgs());
    SNAPSHOT_REC *record = new SNAPSHOT_REC(thumbnail, "Before the sky");
    ASSERT_NO_PICTURE_ERROR();
    // A record built in memory only borrows its thumbnail until takeThumbnail is called; a record
    // read from a file owns it from the start, as checked after the reload.
    EXPECT_FALSE(record->isThumbnailOwner());
    record->takeThumbnail();
    list->addAtEnd(record);
    list->addAtEnd(new SNAPSHOT_REC(nullptr, "after"));
    list->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    // The entry is looked up by the record's object id, which storeTree has to have given out
    // first; the same goes for the thumbnail's id compared below.
    const MEM_PERS_FILE::ENTITY &stored = file.entities.at(record->viewObjectId());
    EXPECT_EQ(stored.classNumber, SNAPSHOT_REC_TYPE);
    // The stored part is 64 bytes: 14 characters of name and then 50 zero bytes. The thumbnail is
    // not among them but goes into the record's reference list as an object id.
    std::vector<unsigned char> expected(64, 0);
    std::memcpy(expected.data(), "Before the sky", 14);
    EXPECT_EQ(stored.data, expected);
    ASSERT_EQ(stored.refs.size(), 1u);
    EXPECT_EQ(stored.refs[0], thumbnail->viewObjectId());
    // The id is copied out while the list can still be reached, because the reload must find it by
    // number once the objects are gone.
    const int32_t list_id = list->viewObjectId();
    // A copy, not another reference: writeObject further down replaces the entry under the same
    // id, and comparing through the reference would set the new bytes against themselves.
    const std::vector<unsigned char> before = stored.data;

    // The file deletes what it loaded; the list keeps its records.
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(list_id, &object);
    SNAPSHOT_LIST *again = dynamic_cast<SNAPSHOT_LIST *>(object);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewCount(), 2);
    SNAPSHOT_REC *found = nullptr;
    again->findByName("Before the sky", &found);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isThumbnailOwner());
    PIX_STORE *store = nullptr;
    found->viewThumbnail(&store);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_NE(dynamic_cast<COMPRESSED_RASTER *>(store), nullptr);
    // A record of full length with its slot present counts as current. Writing it back must then
    // give the same 64 bytes, so loading has changed nothing in the name or its padding.
    EXPECT_FALSE(found->isUpgraded());
    file.writeObject(found);
    EXPECT_EQ(file.entities.at(found->viewObjectId()).data, before);
    file.unloadObjects();
}

TEST_F(Snapshots, NamesFitTheirFieldAndAreFoundOnlyExactly)
{
    // 63 characters and the terminator fill the 64 stored bytes exactly; one character more leaves
    // no room for the terminator and is refused, not cut short.
    const std::string longest(63, 'n');
    SNAPSHOT_REC fits(nullptr, longest.c_str());
    ASSERT_NO_PICTURE_ERROR();
    char name[SNAPSHOT_NAME_SIZE];
    fits.viewName(name);
    EXPECT_EQ(std::string(name), longest);

    const std::string too_long(64, 'n');
    SNAPSHOT_REC refused(nullptr, too_long.c_str());
    // A constructor cannot return a failure, so the refusal is read from the error slot. It has to
    // be cleared before going on, or the check at the end of the test would trip over it.
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();

    MEM_PERS_FILE file;
    SNAPSHOT_LIST *list = new SNAPSHOT_LIST(SNAPSHOT_LIST::newArgs());
    // Two records share a name on purpose: the search has to give the one nearer the front of the
    // list.
    SNAPSHOT_REC *first = new SNAPSHOT_REC(nullptr, "Dawn");
    SNAPSHOT_REC *second = new SNAPSHOT_REC(nullptr, "Dawn");
    list->addAtEnd(first);
    list->addAtEnd(second);
    list->storeTree(&file);
    // Near misses that must not match: another case, a prefix of the stored name, and the name
    // with a blank after it.
    const struct {
        const char *name;
        SNAPSHOT_REC *expected;
    } cases[] = {{"Dawn", first}, {"dawn", nullptr}, {"Daw", nullptr}, {"Dawn ", nullptr}, {"", nullptr}};
    for (const auto &c : cases) {
        // Starts at the second record, which no row expects. A search that leaves its output alone
        // therefore fails each row, and a name that is missing has to set the pointer to null.
        SNAPSHOT_REC *found = second;
        list->findByName(c.name, &found);
        EXPECT_EQ(found, c.expected) << '"' << c.name << '"';
    }
    ASSERT_NO_PICTURE_ERROR();
    file.unloadObjects();
}

// A record from a file whose table gives it a shorter body or no slot reads
// with a blank name or no thumbnail, marked as upgraded.
TEST_F(Snapshots, ShorterLayoutsAreUpgraded)
{
    {
        MEM_PERS_FILE file;
        // The body size given here is four more than the bytes stored with a record: 36 goes with
        // the 32 bytes of data below, as the full body goes with 64.
        giveOlderLayout(file, SNAPSHOT_REC_TYPE, 36, 1);
        std::vector<unsigned char> data(32, 0);
        std::memcpy(data.data(), "short", 5);
        SNAPSHOT_REC *record = load(file, file.putEntity(SNAPSHOT_REC_TYPE, data, {0}));
        ASSERT_NO_PICTURE_ERROR();
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->isUpgraded());
        // The loaded body has the current size, not the 36 of the file's table, so the name can be
        // copied out at full width; the text that was stored survives in front of the padding.
        EXPECT_EQ(record->viewBodyBytes(), SNAPSHOT_REC_BODY);
        char name[SNAPSHOT_NAME_SIZE];
        record->viewName(name);
        EXPECT_STREQ(name, "short");
        file.unloadObjects();
    }
    {
        MEM_PERS_FILE file;
        // Here the body is complete and only the reference slot is absent, so the upgrade has to
        // come from the slot count alone and the thumbnail reads as null without an error.
        giveOlderLayout(file, SNAPSHOT_REC_TYPE, SNAPSHOT_REC_BODY, 0);
        SNAPSHOT_REC *record = load(file, file.putEntity(SNAPSHOT_REC_TYPE, std::vector<unsigned char>(64, 0), {}));
        ASSERT_NO_PICTURE_ERROR();
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->isUpgraded());
        PIX_STORE *store = nullptr;
        record->viewThumbnail(&store);
        EXPECT_EQ(store, nullptr);
        file.unloadObjects();
    }
}

TEST_F(Snapshots, DamagedRecordsAreRefused)
{
    MEM_PERS_FILE file;
    // A genuine stored object, but a snapshot list and no pixel store, so the reference leads
    // somewhere and only the kind is wrong.
    const int32_t stranger = file.putEntity(SNAPSHOT_LIST_TYPE, {0, 0, 0, 0}, {0, 0});
    // The flag tells when the damage comes to light. The record's own bytes are checked as it
    // loads; the kind of the thumbnail is checked only when viewThumbnail follows the reference.
    const struct {
        const char *what;
        std::vector<unsigned char> data;
        std::vector<int32_t> refs;
        bool refusedOnLoad;
    } cases[] = {
        {"name without terminator", std::vector<unsigned char>(64, 'x'), {0}, true},
        {"body longer than a record", std::vector<unsigned char>(90, 0), {0}, true},
        {"thumbnail of another kind", std::vector<unsigned char>(64, 0), {stranger}, false},
    };
    for (const auto &c : cases) {
        SNAPSHOT_REC *record = load(file, file.putEntity(SNAPSHOT_REC_TYPE, c.data, c.refs));
        // With a bad thumbnail the record itself loads without an error, and the first view of the
        // thumbnail raises it. Both ways then meet at the same check for ERR_DAMAGED_OBJECT.
        if (!c.refusedOnLoad) {
            ASSERT_NO_PICTURE_ERROR() << c.what;
            ASSERT_NE(record, nullptr) << c.what;
            PIX_STORE *store = nullptr;
            record->viewThumbnail(&store);
            EXPECT_EQ(store, nullptr) << c.what;
        }
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.what;
        // Cleared for each row, so that the error found in the next one is its own.
        resetErrorState();
    }
    file.unloadObjects();
}
