/*
 * Drives SM_FILE stores against real files in the fixture's folder and checks them from three
 * sides: values read back through the interface, raw bytes of the closed file, and the pending
 * error code with its message. A typical test creates a store, changes it, commits, closes it,
 * then reopens it or patches its bytes before probing again. The helpers in the fixture carry the
 * create, write and read steps. Error state is shared between calls, so an expected error has to
 * be taken or reset before the next check that none is pending.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sm_file.h"
#include "foundation/sm_file_format.h"
#include "foundation/string_list.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/v787_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

class SmFileTest : public ContainerTest {
protected:
    // Passes back a store that is open for writing but not yet committed. The failed-expectation
    // text comes from the message at the current error level, and since EXPECT does not stop the
    // test, a failing create still returns its object.
    std::unique_ptr<SM_FILE> created(const char *name, int32_t user = 20)
    {
        TY_PATH path = pathOf(name);
        auto store = std::make_unique<SM_FILE>(&path);
        store->create(user);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return store;
    }
    // Opens for writing unless browsing is asked for. The tests hand close the same flag that open
    // received: a store opened with TRUE is closed with TRUE, a created one with FALSE.
    std::unique_ptr<SM_FILE> opened(const char *name, Boolean browsing = FALSE)
    {
        TY_PATH path = pathOf(name);
        auto store = std::make_unique<SM_FILE>(&path);
        store->open(browsing);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return store;
    }
    // Makes an entity whose size is exactly the text's length, then fills it. writeEntity takes no
    // length, so it relies on the size fixed at creation; that is why tests that overwrite an
    // entity later use a text of the same length, such as "alpha"-sized for "alpha". The type is 7
    // for entities made here, which the reopening test reads back.
    int32_t entityOf(SM_FILE *store, const std::string &text, int32_t extra = 0)
    {
        int32_t e = -1;
        store->createEntity(7, int32_t(text.size()), extra, -1, 3, &e);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        store->writeEntity(e, text.data());
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return e;
    }
    // Returns an entity's bytes as text, or the marker "<absent>", so that tests can compare
    // presence and content in one expectation. Presence is asked first because reading is only
    // meant for an entity the version has. Version -1 follows the version that is current, so the
    // same call gives other text after a shift to a checkpoint; a number of 0 or more names a
    // fixed version.
    std::string read(SM_FILE *store, int32_t e, int32_t version = -1)
    {
        uint32_t addr = 0;
        int32_t size = 0, extra = 0, reserved = 0, tag = 0;
        Boolean present = FALSE;
        int32_t found = 0;
        store->isEntityPresent(e, version, &present, &found);
        if (!present)
            return "<absent>";
        // The size has to be fetched before the read, as readEntity is given only a bare pointer
        // and the buffer must already be long enough.
        store->viewEntityShape(e, version, &addr, &size, &extra, &reserved, &tag);
        std::string text(size_t(size), '\0');
        store->readEntity(e, version, text.data());
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return text;
    }
};

// A new store with a user area of 20 bytes, after create and its first
// commit, byte for byte.
TEST_F(SmFileTest, NewStoreLayout)
{
    auto store = created("new.sm");
    store->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    store->close(FALSE);
    Bytes b = fileBytes("new.sm");
    // 1024 bytes of header area plus six pages of 16384 bytes make 99328. The check is fatal
    // because the lines below index into pages up to number 5 and would run past a shorter vector.
    ASSERT_EQ(b.size(), size_t(1024 + 6 * 16384));
    EXPECT_EQ(getInt32(b.data(), 20), 16384);
    // 96 is the 76 bytes of the store's own header plus the 20 bytes of user area. The header
    // starts at file byte 66, so the user area covers bytes 142 to 161.
    EXPECT_EQ(getInt32(b.data(), 24), 96);
    EXPECT_EQ(getInt32(b.data(), 40), 6);
    const unsigned char *h = b.data() + 66;
    EXPECT_EQ(std::memcmp(h, "SMFILE\0\0", 8), 0);
    EXPECT_EQ(getInt32(h, 8), 1);
    EXPECT_EQ(getInt16(h, 12), 1);
    EXPECT_EQ(h[14], 0);
    EXPECT_STREQ((const char *)h + 15, "Open Version");
    struct Field {
        size_t offset;
        int width;
        int32_t value;
    } fields[] = {{52, 4, 1}, {56, 4, 0}, {60, 2, 0}, {62, 2, 5}, {64, 2, 0}, {66, 2, 1},
                  {68, 2, 5}, {70, 2, 4084}, {72, 2, 4084}, {74, 2, 1}};
    // Offsets in the table count from the header's start at file byte 66, and the width chooses a
    // 4-byte or a 2-byte read. Offset 52 holds the next entity number: 1 here, as number 0 is
    // already taken by the checkpoint record.
    for (const Field &f : fields)
        EXPECT_EQ(f.width == 4 ? getInt32(h, f.offset) : getInt16(h, f.offset), f.value) << "byte " << f.offset;
    for (int i = 142; i < 162; ++i)
        EXPECT_EQ(b[i], 0) << "user area byte " << i;
    auto page = [&](int n) { return b.data() + 1024 + n * 16384; };
    // Page 1: bucket 4084 holds the free run at word 11 of page 4.
    EXPECT_EQ(getU32(page(1), 4 * 4084), (11u << 16) | 4u);
    // Page 2: block 0 of the entity table is page 3.
    EXPECT_EQ(getInt16(page(2), 0), 3);
    // Page 3: entity 0 points at slot 0 of page 5.
    EXPECT_EQ(getU32(page(3), 0), 5u);
    // Page 4: the checkpoint record's run (an extra word and 40 bytes).
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(page(4)[i], 0) << "record byte " << i;
    // Byte 44 is word 11, the first word of the free run that page 1 names. The eleven words
    // before it, one extra and ten of data, belong to the record.
    EXPECT_EQ(getU32(page(4), 44), 0u);
    // Page 5, slot 0: entity 0's header of version 1.
    const unsigned char *slot = page(5);
    // A slot takes 40 bytes. References in it put the page in the low 16 bits and the slot or word
    // in the high 16, so 5 means slot 0 of page 5 and 4 means word 0 of page 4, where the record's
    // run begins.
    EXPECT_EQ(getInt16(slot, 0), 1);
    EXPECT_EQ(getU32(slot, 4), 0u);
    EXPECT_EQ(getU32(slot, 8), 5u);
    EXPECT_EQ(getU32(slot, 12), 4u);
    EXPECT_EQ(getInt32(slot, 16), 40);
    EXPECT_EQ(getInt32(slot, 20), 1);
    EXPECT_EQ(getInt32(slot, 24), 0);
    EXPECT_EQ(getInt32(slot, 28), -1);
    EXPECT_EQ(getInt16(slot, 32), -1);
    EXPECT_EQ(getInt32(slot, 36), smfmt::FLAG_NEWEST);
}

TEST_F(SmFileTest, EntitiesSurviveReopen)
{
    auto store = created("e.sm");
    int32_t a = entityOf(store.get(), "alpha", 2);
    int32_t b = entityOf(store.get(), std::string(1000, 'b'));
    // Entity a was made with two extra words, so index 2 is the last one a reference may use. The
    // read of index 3 near the end of this test must be refused with ERR_BAD_SHAPE instead of
    // returning a neighbouring word.
    store->writeReference(a, 2, 1234);
    store->writeRootReference(a);
    store->writeUserHeader(0, 4, "USER");
    store->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    store->close(FALSE);
    TY_PATH path = pathOf("e.sm");
    EXPECT_TRUE(SM_FILE::isStoreFile(&path));

    auto again = opened("e.sm", TRUE);
    EXPECT_EQ(read(again.get(), a), "alpha");
    EXPECT_EQ(read(again.get(), b), std::string(1000, 'b'));
    int32_t value = 0;
    again->readReference(a, -1, 2, &value);
    EXPECT_EQ(value, 1234);
    again->readRootReference(&value);
    EXPECT_EQ(value, a);
    int32_t type = 0;
    again->viewEntityType(a, &type);
    EXPECT_EQ(type, 7);
    char user[4];
    again->readUserHeader(0, 4, user);
    // The four bytes carry no terminating zero, so they are compared by length and not as a C
    // string.
    EXPECT_EQ(std::memcmp(user, "USER", 4), 0);
    again->readReference(a, -1, 3, &value);
    EXPECT_EQ(takeError(), sm::ERR_BAD_SHAPE);
    again->close(TRUE);
}

// Runs of every kind: inside a page, a whole page, split over pages with
// link words, and on reserved pages.
TEST_F(SmFileTest, RunsOfEveryLength)
{
    auto store = created("runs.sm");
    // A page has 4096 words of 4 bytes, and extra words count towards the run. 4095 * 4 bytes with
    // one extra word fills a page exactly, as does 4096 * 4 without one. One byte more needs 4097
    // words and no longer fits in a page. The last case asks for 40000 reserved bytes although it
    // stores only 100.
    struct Case {
        int32_t size, extra, reserved;
        bool split;
    } cases[] = {
        {0, 0, -1, false},         {1, 0, -1, false},       {4095 * 4, 1, -1, false},
        {4096 * 4, 0, -1, false},  {4096 * 4 + 1, 0, -1, true}, {4097 * 4, 0, -1, true},
        {3 * 16384, 5, -1, true},  {100, 0, 40000, false},
    };
    std::vector<int32_t> ids;
    for (const Case &c : cases) {
        int32_t e = -1;
        store->createEntity(1, c.size, c.extra, c.reserved, 0, &e);
        ASSERT_FALSE(errorPending()) << c.size << ": " << errorMessage[errorLevel];
        std::string text(size_t(c.size), '\0');
        // The letters depend on both the byte's position and the entity number, so a read that
        // returned another entity's run would not match. The same formula rebuilds the expected
        // text after reopening, which is why the numbers are kept in ids in the order of the
        // cases.
        for (int32_t i = 0; i < c.size; ++i)
            text[size_t(i)] = char('a' + (i * 7 + e) % 26);
        store->writeEntity(e, text.data());
        ASSERT_FALSE(errorPending()) << c.size << ": " << errorMessage[errorLevel];
        ids.push_back(e);
    }
    store->commit();
    store->close(FALSE);
    auto again = opened("runs.sm", TRUE);
    for (size_t k = 0; k < ids.size(); ++k) {
        const Case &c = cases[k];
        std::string expect(size_t(c.size), '\0');
        for (int32_t i = 0; i < c.size; ++i)
            expect[size_t(i)] = char('a' + (i * 7 + ids[k]) % 26);
        EXPECT_EQ(read(again.get(), ids[k]), expect) << "size " << c.size;
    }
    again->close(TRUE);
}

// Sizes are chosen in words: 40 bytes are 10 words and 400 bytes are 100. After both are freed, a
// request for 10 words finds a run of its own length, while one for 20 words has none and must cut
// a longer run.
TEST_F(SmFileTest, FreedRunsAreReusedExactlyBeforeSplitting)
{
    auto store = created("free.sm");
    int32_t small = entityOf(store.get(), std::string(40, 's'));
    int32_t big = entityOf(store.get(), std::string(400, 'b'));
    uint32_t smallAt = 0, bigAt = 0;
    int32_t s, r, q, t;
    store->viewEntityShape(small, -1, &smallAt, &s, &r, &q, &t);
    store->viewEntityShape(big, -1, &bigAt, &s, &r, &q, &t);
    // The order of the two deletes matters for the number checks at the end. big is freed last, so
    // its number is the first to be handed out again, although the run that goes with it is the
    // one small had.
    store->deleteEntity(small);
    store->deleteEntity(big);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The same length comes back from its own bucket.
    int32_t again = entityOf(store.get(), std::string(40, 'x'));
    uint32_t at = 0;
    store->viewEntityShape(again, -1, &at, &s, &r, &q, &t);
    EXPECT_EQ(at, smallAt);
    // A shorter request splits the freed 100-word run.
    int32_t shorter = entityOf(store.get(), std::string(80, 'y'));
    store->viewEntityShape(shorter, -1, &at, &s, &r, &q, &t);
    // The split takes its piece from the start of the freed run, so the new entity has the very
    // address of the old 400-byte one.
    EXPECT_EQ(at, bigAt);
    // Freed numbers come back newest first.
    EXPECT_EQ(again, big);
    EXPECT_EQ(shorter, small);
    store->close(FALSE);
}

// An entity table entry takes 8 bytes, so one page of 16384 bytes holds 2048 of them. Numbers 0 to
// 2047 fill the first block, and entity 2048 is the first that needs a second block page. The loop
// runs just far enough to reach it, and the root page must then name two different, nonzero pages
// in its first two 2-byte entries.
TEST_F(SmFileTest, EntityNumbersAndBlockPages)
{
    auto store = created("blocks.sm");
    int32_t e = -1;
    for (int i = 1; i <= 2048; ++i) {
        store->createEntity(1, 0, 0, -1, 0, &e);
        ASSERT_FALSE(errorPending()) << i << ": " << errorMessage[errorLevel];
    }
    EXPECT_EQ(e, 2048);
    store->commit();
    store->close(FALSE);
    Bytes b = fileBytes("blocks.sm");
    const unsigned char *root = b.data() + 1024 + 2 * 16384;
    EXPECT_NE(getInt16(root, 0), 0);
    EXPECT_NE(getInt16(root, 2), 0);
    EXPECT_NE(getInt16(root, 0), getInt16(root, 2));
    // The last number of the table cannot be passed.
    putInt32(b.data(), 66 + 52, smfmt::ENTITY_LIMIT);
    // A fatal failure inside a helper ends only the helper. The wrapper makes this test stop too,
    // instead of going on to open a file that was not written.
    ASSERT_NO_FATAL_FAILURE(writeFileBytes("blocks.sm", b));
    auto full = opened("blocks.sm");
    full->createEntity(1, 0, 0, -1, 0, &e);
    std::string message;
    EXPECT_EQ(takeError(&message), sm::ERR_ENTITY_LIMIT);
    EXPECT_NE(message.find("8192"), std::string::npos);
    full->close(FALSE);
}

// The store keeps the root page's block pages and the free-run heads in
// memory while it writes; a level move (rollback, undo) gives both back
// as they were, so a block page or a freed run of the dropped changes is
// never used again.
TEST_F(SmFileTest, BlockPagesAndFreeRunsFollowLevelMoves)
{
    // Each row runs the same script on its own file, once ending in a rollback and once in an
    // undo, because both moves have to restore the in-memory copies.
    struct MOVE {
        const char *file;
        Boolean step;  // a held step to undo, or a rollback
    };
    for (const MOVE &move : {MOVE{"rolled.sm", FALSE}, MOVE{"undone.sm", TRUE}}) {
        SCOPED_TRACE(move.file);
        auto store = created(move.file);
        int32_t e = -1;
        // Fills the first block up to its last number but one. kept then takes number
        // BLOCK_ENTITIES - 1, the last entry of that block, so that the next entity, dropped, is
        // sure to need a new block page.
        for (int i = 1; i < smfmt::BLOCK_ENTITIES - 1; ++i) {
            store->createEntity(1, 0, 0, -1, 0, &e);
            ASSERT_FALSE(errorPending()) << i << ": " << errorMessage[errorLevel];
        }
        const int32_t kept = entityOf(store.get(), std::string(400, 'k'));
        ASSERT_EQ(kept, smfmt::BLOCK_ENTITIES - 1);
        store->commit();
        if (move.step)
            store->softCommit();
        // Counted after the commit and the soft commit but before the changes that will be
        // dropped, so equality after the move shows that the new block page has gone as well.
        const int32_t pages = store->viewContainer()->viewPageCount();
        // A new block page, and the kept entity's run on the free lists.
        const int32_t dropped = entityOf(store.get(), "in a new block");
        ASSERT_EQ(dropped, smfmt::BLOCK_ENTITIES);
        store->deleteEntity(kept);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (move.step) {
            Boolean moved = FALSE;
            store->undo(&moved);
            EXPECT_TRUE(moved);
        } else {
            store->rollback();
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(store->viewContainer()->viewPageCount(), pages);
        // The same length again must land neither on the kept entity's run
        // nor in a block page the move dropped.
        const int32_t again = entityOf(store.get(), std::string(400, 'a'));
        EXPECT_EQ(again, smfmt::BLOCK_ENTITIES);
        EXPECT_EQ(read(store.get(), kept), std::string(400, 'k'));
        EXPECT_EQ(read(store.get(), again), std::string(400, 'a'));
        store->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        store->close(FALSE);
        // Reading again from a fresh object takes the in-memory copies out of the picture: what
        // comes back now rests on the committed file alone.
        store = opened(move.file);
        EXPECT_EQ(read(store.get(), kept), std::string(400, 'k'));
        EXPECT_EQ(read(store.get(), again), std::string(400, 'a'));
        store->close(FALSE);
    }
}

TEST_F(SmFileTest, PageNumbersDoNotWrap)
{
    auto store = created("limit.sm");
    int32_t first = 0;
    // Reserves just enough pages for the highest page number to be MAX_PAGE. With six pages, for
    // example, MAX_PAGE - 5 are added, which gives MAX_PAGE + 1 pages numbered from 0. References
    // have only 16 bits for the page, so the next page must be refused and not wrapped to a low
    // number.
    store->viewContainer()->reservePages(smfmt::MAX_PAGE + 1 - store->viewContainer()->viewPageCount(), &first);
    ASSERT_FALSE(errorPending());
    int32_t e = -1;
    // Four pages' worth of data cannot come from what is left inside existing pages, so the
    // request has to ask for new ones and meet the limit.
    store->createEntity(1, 4 * 16384, 0, -1, 0, &e);
    std::string message;
    EXPECT_EQ(takeError(&message), sm::ERR_FULL);
    EXPECT_NE(message.find(dataFolder + "limit.sm"), std::string::npos) << message;
    store->rollback();
    resetErrorState();
    store->close(FALSE);
}

TEST_F(SmFileTest, HeaderValidation)
{
    auto store = created("v.sm");
    store->commit();
    store->close(FALSE);
    Bytes good = fileBytes("v.sm");
    // Each row overwrites one header field of an otherwise good file. Code 0 marks changes that
    // must still open: version 2 is accepted, and bytes 6 and 7 after the six letters of the magic
    // are not compared. The damaged rows name things a store of six pages and one entity cannot
    // have, such as fill page 4000 or free entity 99.
    struct Case {
        const char *what;
        size_t offset;
        int32_t value;
        int width;
        int32_t code;
    } cases[] = {
        {"version 2 is read like 1", 66 + 8, 2, 4, 0},
        {"bytes 6-7 after the magic", 66 + 6, 0x4141, 2, 0},
        {"magic", 66 + 0, 'X', 1, sm::ERR_NOT_SM_FILE},
        {"version 3", 66 + 8, 3, 4, sm::ERR_BAD_VERSION},
        {"fill page outside", 66 + 62, 4000, 2, sm::ERR_DAMAGED},
        {"free entity past the end", 66 + 56, 99, 4, sm::ERR_DAMAGED},
        {"working version 0", 66 + 12, 0, 2, sm::ERR_DAMAGED},
    };
    for (const Case &c : cases) {
        // Starts from the good bytes each time, so damage from one row never adds to the next. The
        // width keeps the patch inside its field: a wider write would also change the neighbouring
        // field and could raise the wrong error.
        Bytes bad = good;
        if (c.width == 1)
            bad[c.offset] = (unsigned char)c.value;
        else if (c.width == 2)
            putInt16(bad.data(), c.offset, int16_t(c.value));
        else
            putInt32(bad.data(), c.offset, c.value);
        ASSERT_NO_FATAL_FAILURE(writeFileBytes("v.sm", bad));
        TY_PATH path = pathOf("v.sm");
        SM_FILE probe(&path);
        probe.open(TRUE);
        std::string message;
        EXPECT_EQ(takeError(&message), c.code) << c.what << ": " << message;
        if (c.code == sm::ERR_NOT_SM_FILE || c.code == sm::ERR_DAMAGED) {
            EXPECT_NE(message.find(dataFolder + "v.sm"), std::string::npos) << message;
        }
        if (c.code == sm::ERR_BAD_VERSION) {
            EXPECT_EQ(message, "The sm file version 3 is not valid");
        }
        if (c.code == 0)
            probe.close(TRUE);
        // Holds for both outcomes: a refused open must leave the store closed by itself, and an
        // accepted one has just been closed above.
        EXPECT_FALSE(probe.isOpen()) << c.what;
    }
}

TEST_F(SmFileTest, CheckpointsKeepOlderVersions)
{
    auto store = created("ck.sm");
    int32_t both = entityOf(store.get(), "v1-data");
    int32_t gone = entityOf(store.get(), "only-in-1");
    store->commit();
    char saved[40] = {};
    Boolean done = FALSE;
    // Saving gives the name to version 1, the one worked on so far, and moves the work on to
    // version 2. The name therefore stands for the data as it was before the save, and later
    // writes go to the new version.
    store->saveCheckpoint("A", saved, &done);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(done);
    EXPECT_EQ(store->viewWorkingVersion(), 2);
    int32_t version = 0;
    store->viewCkptVersion("A", &version);
    EXPECT_EQ(version, 1);
    int32_t value = 0;
    store->viewCkptValue("A", &value);
    EXPECT_EQ(value, -1);
    // Setting a checkpoint's value does not count as a change to the store's content: the save of
    // "B" that follows still finds nothing to name.
    store->setCkptValue("A", 7);
    store->viewCkptValue("A", &value);
    EXPECT_EQ(value, 7);
    // A second save without a change names nothing.
    store->saveCheckpoint("B", saved, &done);
    EXPECT_FALSE(done);
    EXPECT_STREQ(saved, "Open Version");

    store->writeEntity(both, "v2-data");
    store->deleteEntity(gone);
    int32_t fresh = entityOf(store.get(), "new-in-2");
    store->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(read(store.get(), both), "v2-data");
    EXPECT_EQ(read(store.get(), gone), "<absent>");
    EXPECT_EQ(read(store.get(), both, 1), "v1-data");
    EXPECT_EQ(read(store.get(), gone, 1), "only-in-1");
    EXPECT_EQ(read(store.get(), fresh, 1), "<absent>");
    // "New" is judged against the version before. both already existed in version 1, while fresh
    // first appears in version 2. Once A is current, fresh is not new either, since version 1 does
    // not have it.
    EXPECT_FALSE(store->isNewEntity(both));
    EXPECT_TRUE(store->isNewEntity(fresh));

    store->shiftToCkpt("A");
    EXPECT_EQ(store->viewCurrentVersion(), 1);
    EXPECT_EQ(read(store.get(), both), "v1-data");
    EXPECT_FALSE(store->isNewEntity(fresh));
    // A name that is not found is reported as an error, which has to be taken here so that the
    // checks inside the later reads start clean.
    store->shiftToCkpt("nothing");
    EXPECT_EQ(takeError(), sm::ERR_NAME_NOT_FOUND);
    store->shiftToOpenVersion();
    EXPECT_EQ(read(store.get(), both), "v2-data");
    store->close(FALSE);

    auto again = opened("ck.sm", TRUE);
    STRING_LIST *list = again->viewCkptList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 1u);
    Boolean found = FALSE;
    list->findString("A", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(read(again.get(), both, 1), "v1-data");
    again->close(TRUE);
}

// Edits made while a checkpoint is current belong to that checkpoint: the
// versions around it keep what they read, an entity made there shows in no
// other version, and all of it stays through a commit and a reopening.
TEST_F(SmFileTest, EditsToACheckpointStayInThatCheckpoint)
{
    auto store = created("edits.sm");
    // After the saves below, A is version 1, B is version 2 and the work goes on in version 3. p
    // is written in each of them, whereas q is written only in the first, so B and the working
    // version read q through A's data. That makes the later edit of q in A the hard case.
    const int32_t p = entityOf(store.get(), "p1");
    const int32_t q = entityOf(store.get(), "q1");
    store->commit();
    char saved[40];
    Boolean done = FALSE;
    store->saveCheckpoint("A", saved, &done);
    store->writeEntity(p, "p2");
    store->commit();
    store->saveCheckpoint("B", saved, &done);
    store->writeEntity(p, "p3");
    store->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    store->shiftToCkpt("A");
    // B and the working version have no q of their own, so the old "q1" must be passed on to them
    // before A's copy changes. Deleting p below needs no such step, because both later versions
    // wrote their own p.
    store->writeEntity(q, "qA");
    const int32_t n = entityOf(store.get(), "nA");
    store->deleteEntity(p);
    store->shiftToCkpt("B");
    const int32_t m = entityOf(store.get(), "mB");
    store->commit();
    store->shiftToOpenVersion();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    struct ROW {
        int32_t entity;
        const char *a, *b, *working;
    };
    const ROW rows[] = {
        {p, "<absent>", "p2", "p3"},
        {q, "qA", "q1", "q1"},
        {n, "nA", "<absent>", "<absent>"},
        {m, "<absent>", "mB", "<absent>"},
    };
    // Looks the version numbers up by name on each call, so the same table can be checked on the
    // live store and on the reopened one.
    auto expectRows = [&](SM_FILE *s, const char *when) {
        int32_t a = 0, b = 0;
        s->viewCkptVersion("A", &a);
        s->viewCkptVersion("B", &b);
        for (const ROW &r : rows) {
            SCOPED_TRACE(std::string(when) + ", entity " + std::to_string(r.entity));
            EXPECT_EQ(read(s, r.entity, a), r.a);
            EXPECT_EQ(read(s, r.entity, b), r.b);
            EXPECT_EQ(read(s, r.entity, s->viewWorkingVersion()), r.working);
        }
    };
    expectRows(store.get(), "committed");
    store->close(FALSE);
    store = opened("edits.sm");
    expectRows(store.get(), "reopened");

    // An entity made in a checkpoint and deleted there again leaves nothing
    // behind: its number is the next one handed out.
    store->shiftToCkpt("A");
    store->deleteEntity(n);
    store->shiftToOpenVersion();
    EXPECT_EQ(entityOf(store.get(), "again"), n);
    store->close(FALSE);
}

TEST_F(SmFileTest, DeletingACheckpointHandsItsDataToTheNextVersion)
{
    auto store = created("del.sm");
    int32_t kept = entityOf(store.get(), "kept");
    int32_t changed = entityOf(store.get(), "old");
    int32_t dropped = entityOf(store.get(), "dropped");
    store->commit();
    char saved[40];
    Boolean done = FALSE;
    store->saveCheckpoint("A", saved, &done);
    store->writeEntity(changed, "new");
    store->deleteEntity(dropped);
    store->commit();
    // Version 2 wrote its own "new" and deleted dropped, but it never touched kept and reads it
    // from A. Removing A must therefore hand kept's data on, while A's "old" and "dropped" may go
    // with it.
    store->_deleteCkpt("A");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(read(store.get(), kept), "kept");
    EXPECT_EQ(read(store.get(), changed), "new");
    EXPECT_EQ(read(store.get(), dropped), "<absent>");
    int32_t next = entityOf(store.get(), "added");
    // The name is already gone, so a second delete reports ERR_DELETE_NOT_FOUND. The commit after
    // it shows that the refused call leaves the store usable and the entity added before it
    // intact.
    store->_deleteCkpt("A");
    EXPECT_EQ(takeError(), sm::ERR_DELETE_NOT_FOUND);
    store->commit();
    store->close(FALSE);
    auto again = opened("del.sm", TRUE);
    EXPECT_EQ(read(again.get(), kept), "kept");
    EXPECT_EQ(read(again.get(), next), "added");
    EXPECT_EQ(again->viewCkptList()->viewCount(), 0u);
    again->close(TRUE);
}

TEST_F(SmFileTest, PruneAndConvert)
{
    auto store = created("prune.sm");
    int32_t e = entityOf(store.get(), "one");
    char saved[40];
    Boolean done = FALSE;
    const char *names[] = {"A", "B", "C"};
    // Three letters each, the length of "one", since an overwrite keeps the size the entity was
    // created with.
    const char *texts[] = {"two", "thr", "fou"};
    for (int i = 0; i < 3; ++i) {
        store->saveCheckpoint(names[i], saved, &done);
        ASSERT_TRUE(done);
        store->writeEntity(e, texts[i]);
        store->commit();
    }
    // Versions: A=1 "one", B=2 "two", C=3 "thr", working 4 "fou".
    store->shiftToCkpt("B");
    // Makes the checkpoint that is current the base of further work: "thr" and "fou", written
    // after B, are given up, and the working version reads "two" under number 3 instead of 4.
    // Without the shift to B before it, the call would start from another version.
    store->convertToOpenVersion();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(store->viewWorkingVersion(), 3);
    EXPECT_EQ(read(store.get(), e), "two");
    STRING_LIST *list = store->viewCkptList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 1u);
    store->writeEntity(e, "fiv");
    store->commit();
    store->saveCheckpoint("D", saved, &done);
    // Pruning takes away every checkpoint name but keeps the newest content, so the list is empty
    // while the entity still reads "fiv".
    store->pruneCheckpoints();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(store->viewCkptList()->viewCount(), 0u);
    EXPECT_EQ(read(store.get(), e), "fiv");
    store->close(FALSE);
}

TEST_F(SmFileTest, UndoRedoAndRollback)
{
    auto store = created("undo.sm");
    int32_t e = entityOf(store.get(), "first");
    store->commit();
    store->writeEntity(e, "secnd");
    int32_t later = entityOf(store.get(), "later");
    Boolean moved = FALSE;
    store->undo(&moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(read(store.get(), e), "first");
    store->redo(&moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(read(store.get(), later), "later");
    // The redo has brought the changes back, but they were never committed. Rollback returns to
    // the last commit all the same: the entity reads "first" again and later no longer exists, in
    // memory and after reopening.
    store->rollback();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(read(store.get(), e), "first");
    EXPECT_FALSE(errorPending());
    store->close(FALSE);
    auto again = opened("undo.sm", TRUE);
    EXPECT_EQ(read(again.get(), e), "first");
    // Starts as TRUE so that the check below passes only if the call really sets it to FALSE.
    Boolean present = TRUE;
    int32_t version = 0;
    again->isEntityPresent(later, -1, &present, &version);
    EXPECT_FALSE(present);
    again->close(TRUE);
    // A second close raises no error; it only writes a line to the console naming the file.
    again->close(TRUE);
    EXPECT_NE(console.find("The file " + dataFolder + "undo.sm is not open"), std::string::npos) << console;
}

// What the Undo command asks before it chooses between undo and redo:
// once the held step is undone the store can only redo, and a redo makes
// it undoable again.
TEST_F(SmFileTest, CanUndoOnlyWhileAStepIsHeld)
{
    auto store = created("steps.sm");
    int32_t e = entityOf(store.get(), "first");
    store->commit();
    EXPECT_FALSE(store->canUndo());
    // Called between the commit and the write, so that the write forms a step of its own. Before
    // it canUndo is false, because a commit leaves nothing to take back.
    store->softCommit();
    store->writeEntity(e, "secnd");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(store->canUndo());
    EXPECT_FALSE(store->canRedo());
    Boolean moved = FALSE;
    store->undo(&moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(read(store.get(), e), "first");
    EXPECT_FALSE(store->canUndo()) << "every held step is undone";
    EXPECT_TRUE(store->canRedo());
    store->redo(&moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(read(store.get(), e), "secnd");
    EXPECT_TRUE(store->canUndo());
    EXPECT_FALSE(store->canRedo());
    store->close(FALSE);
}

// Repeats one commit with the n-th write failing, for n from 0 upwards and each time on a new
// file, until a commit gets through without meeting the failure. Whatever point the commit stopped
// at, reopening must show either all of the old content or all of the new.
TEST_F(SmFileTest, InterruptedCommitNeverOpensAsMixedContent)
{
    int32_t damagedCount = 0, oldCount = 0;
    for (int32_t n = 0;; ++n) {
        std::string name = "f" + std::to_string(n) + ".sm";
        auto store = created(name.c_str());
        int32_t a = entityOf(store.get(), "old-a");
        store->commit();
        store->writeEntity(a, "new-a");
        // 20000 bytes are 5000 words, more than one page holds, so this commit has several pages
        // to write and several places to be cut off.
        int32_t b = entityOf(store.get(), std::string(20000, 'n'));
        setWriteFailureAfter(n);
        store->commit();
        // The outcome is noted before the error state is cleared, as the loop's end depends on it.
        // Write failures are switched off before the store is destroyed and reopened; otherwise
        // the restoring of the old content could fail as well.
        bool failed = errorPending();
        setWriteFailureAfter(-1);
        resetErrorState();
        // Destroys the store without closing it, which stands in for a program that stopped in the
        // middle of its commit.
        store.reset();
        resetErrorState();
        TY_PATH path = pathOf(name.c_str());
        SM_FILE again(&path);
        again.open(TRUE);
        if (errorPending()) {
            EXPECT_EQ(takeError(), v787::ERR_DAMAGED) << "write " << n;
            ++damagedCount;
        } else {
            std::string text = read(&again, a);
            EXPECT_TRUE(text == "old-a" || text == "new-a") << "write " << n;
            oldCount += text == "old-a" ? 1 : 0;
            Boolean present = FALSE;
            int32_t version = 0;
            again.isEntityPresent(b, -1, &present, &version);
            // Both changes belong to the same commit, so b may be present only if a already reads
            // "new-a". One without the other would be the mixed content the test rules out.
            EXPECT_EQ(present != 0, text == "new-a") << "write " << n;
            if (present) {
                EXPECT_EQ(read(&again, b), std::string(20000, 'n'));
            }
            again.close(TRUE);
        }
        if (!failed)
            break;
    }
    // Every interrupted commit is rolled back from its journal.
    EXPECT_EQ(damagedCount, 0);
    // Guards against a loop that ends too early: at least three of the interrupted commits must
    // have left the old text, so the failures really struck.
    EXPECT_GE(oldCount, 3);
}

// Damaged structures inside the store: each read or write that meets one
// reports -302 naming the file (or finds no entity), and nothing crashes or
// loops.
TEST_F(SmFileTest, DamagedStructuresAreReported)
{
    auto store = created("bad.sm");
    int32_t e = entityOf(store.get(), "payload!", 1);
    store->commit();
    store->close(FALSE);
    Bytes good = fileBytes("bad.sm");
    auto page = [](int n) { return size_t(1024 + n * 16384); };
    // Entity 1: entry at page 3 byte 8; its header is slot 1 of page 5.
    uint32_t slot = getU32(good.data(), page(3) + 8);
    ASSERT_EQ(slot, (1u << 16) | 5u);
    size_t hdr = page(5) + 40;
    size_t bucket = page(1) + 4 * getU16(good.data(), 66 + 70);
    // The values lie just outside what the file allows. A page holds 409 slots of 40 bytes,
    // numbered 0 to 408, so slot 409 is the first bad one. The payload needs three words, one
    // extra and two of data, so a run starting at word 4095 would leave its page. Pages 40 and 60
    // do not exist in this small store.
    struct Case {
        const char *what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"entry to a page past the end", page(3) + 8, 40},
        {"entry to slot 409", page(3) + 8, (409u << 16) | 5u},
        {"data run on page 0", hdr + 12, 0x10000},
        {"data run past its page", hdr + 12, (4095u << 16) | 4u},
        {"older header is itself", hdr + 4, (1u << 16) | 5u},
        {"negative size", hdr + 16, 0xFFFFFFF0u},
        {"split flag on a short run", hdr + 36, 3},
        {"version 0", hdr + 0, 0},
        {"bucket past the end", bucket, (11u << 16) | 60u},
        {"root page names page 1", page(2), 1},
    };
    for (const Case &c : cases) {
        Bytes bad = good;
        putU32(bad.data(), c.offset, c.value);
        ASSERT_NO_FATAL_FAILURE(writeFileBytes("bad.sm", bad));
        TY_PATH path = pathOf("bad.sm");
        SM_FILE probe(&path);
        probe.open(FALSE);
        // Opening succeeds in every row: these structures are not looked at until an operation
        // needs them.
        ASSERT_FALSE(errorPending()) << c.what << ": " << errorMessage[errorLevel];
        char buffer[16] = {};
        probe.readEntity(e, -1, buffer);
        int32_t code = takeError();
        if (code == 0) {
            // The calls go from one kind of access to the next, and the first error found is the
            // one judged. Asking for version 0 sends the search on to older headers, which is
            // where a header that names itself would loop. The write and the new 100-byte entity
            // come last, the latter to make the store look into its free-run buckets.
            probe.readEntity(e, 0, buffer);
            code = takeError();
        }
        if (code == 0) {
            probe.writeEntity(e, "replaced");
            code = takeError();
        }
        if (code == 0) {
            int32_t made = -1;
            probe.createEntity(1, 100, 0, -1, 0, &made);
            code = takeError();
        }
        EXPECT_TRUE(code == sm::ERR_DAMAGED || code == sm::ERR_NO_ENTITY) << c.what << ": " << code;
        // Drops whatever the probe managed to change and clears leftover errors, so the close and
        // the next row start from a known state.
        probe.rollback();
        resetErrorState();
        probe.close(FALSE);
        resetErrorState();
    }
}

// A picture keeps its store as sub-file 3 behind its raster sub-files.
TEST_F(SmFileTest, StoreBehindOtherSubFiles)
{
    TY_PATH path = pathOf("pic.sm");
    // Writes three blocks of 512 bytes, each byte 5, and closes the file before the store uses it.
    // The raster data fills bytes 1024 to 2559, so the store's part starts at 1024 + 3 * 512 =
    // 2560.
    V787_FILE raster(&path, 1);
    raster.setFixed(TRUE);
    const char pattern[1] = {5};
    raster.create(0, 512, 3, 1, (char *)pattern);
    raster.close();
    ASSERT_FALSE(errorPending());
    {
        SM_FILE store(&path);
        // The sub-file number and the offset have to be set before create, as they decide where
        // the store's pages go. On reopening only the number is given, and the offset is expected
        // to come from the file.
        store.viewContainer()->setFileId(3);
        store.viewContainer()->setFileOffset(1024 + 3 * 512);
        store.create(20);
        int32_t e = entityOf(&store, "in the picture");
        store.commit();
        store.close(FALSE);
        ASSERT_EQ(e, 1);
    }
    SM_FILE again(&path);
    again.viewContainer()->setFileId(3);
    again.open(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(again.viewContainer()->viewFileOffset(), 1024 + 3 * 512);
    EXPECT_EQ(read(&again, 1), "in the picture");
    again.close(TRUE);
    Bytes b = fileBytes("pic.sm");
    // The first and the last raster byte, the latter right before the store's first page, show
    // that the store did not write over its neighbour.
    EXPECT_EQ(b[1024], 5);
    EXPECT_EQ(b[1024 + 3 * 512 - 1], 5);
}

TEST_F(SmFileTest, OpenVersionNotCarriedByAnyRecordIsIgnored)
{
    auto store = created("ov.sm");
    // "Open Version" is the name shown for work not yet saved. Unlike an unknown name, which gives
    // ERR_DELETE_NOT_FOUND, deleting it is passed over without an error.
    store->_deleteCkpt("Open Version");
    EXPECT_FALSE(errorPending());
    STRING_LIST *list = store->viewCkptList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 0u);
    store->close(FALSE);
}

TEST_F(SmFileTest, LongPathsAndClosedStores)
{
    std::string longName(300, 'p');
    TY_PATH path(longName.c_str());
    // The constructor itself reports the 300-character path and keeps none, so viewPath is null.
    // The later calls must cope with that: close has no name to print and says only that the file
    // is not open, and createEntity ends in an error.
    SM_FILE store(&path);
    std::string message;
    EXPECT_EQ(takeError(&message), sm::ERR_PATH_TOO_LONG);
    EXPECT_NE(message.find(longName.substr(0, 100)), std::string::npos);
    EXPECT_EQ(store.viewPath(), nullptr);
    store.close(FALSE);
    EXPECT_NE(console.find("The file is not open"), std::string::npos);
    int32_t e = 0;
    store.createEntity(1, 1, 0, -1, 0, &e);
    EXPECT_NE(takeError(), 0);
}

// A path too long for the store is refused with a message that still
// says why: the path gives up its middle, never the reason after it.
TEST_F(SmFileTest, TooLongPathsAreRefusedWithTheReasonInTheMessage)
{
    // Only the paths' lengths are looked at: nothing is made on disk.
    const std::string folder = "/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/";
    struct CASE {
        std::string path;
        bool refused;
    };
    // The folder has 123 characters, so 128 letters and ".tsy" bring the first path to 255, the
    // longest accepted, and one letter more makes 256. The other two, at 313 and 2006 characters,
    // test the shortened message, the last with a path that would not fit in it whole.
    const CASE cases[] = {
        {folder + std::string(255 - folder.size() - 4, 'n') + ".tsy", false},
        {folder + std::string(256 - folder.size() - 4, 'n') + ".tsy", true},
        {folder + std::string(60, 'c') + "/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/xyz.tsy", true},
        {std::string(2000, 'p') + "/x.tsy", true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.path.size()) + " characters");
        TY_PATH path(c.path.c_str());
        EXPECT_EQ(SM_FILE::acceptsPath(&path, "test") ? false : true, c.refused);
        std::string message;
        const int32_t code = takeError(&message);
        if (!c.refused) {
            EXPECT_EQ(code, 0) << message;
            continue;
        }
        EXPECT_EQ(code, sm::ERR_PATH_TOO_LONG);
        EXPECT_LT(message.size(), size_t(ERROR_MESSAGE_SIZE));
        EXPECT_EQ(message.rfind("The path name " + c.path.substr(0, 100), 0), 0u) << message;
        // The message must keep at least the first 100 and the last 20 characters of the path,
        // followed by the reason. The size check after this is fatal because the subtraction below
        // is unsigned and would wrap for a shorter message.
        const std::string end = c.path.substr(c.path.size() - 20) + " is too long";
        ASSERT_GE(message.size(), end.size());
        EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
    }
}

} // namespace
