/*
 * Runs PERS_OBJECT_FILE against a real file on disk, which the fixture names, removes before and
 * after each test, and can read or patch as raw bytes. Most tests first commit a small file with
 * makeFile, then open it through a new file object, so what they check has come back from the disk
 * and not from memory. A create or a successful acquire is paired with a release, and objects are
 * reached again from the root after each step that unloads them. Failures show in a global error
 * state, which is checked between steps and reset where an error was expected.
 */
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_ref_array.h"
#include "foundation/persd_array.h"
#include "foundation/sm_file.h"
#include "foundation/tests/library_test.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

typedef NUMBERED_PERS_FILE TEST_FILE;

class PersFiles : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The process id keeps two runs at the same time off each other's file. Tests of one
        // process share the name, one after the other.
        name = systemTempFolder() + "pers-file-" + std::to_string(currentProcessId()) + ".pof";
        // A run that was cut short may have left a file of this name, since only TearDown removes
        // it.
        deleteFile(name.c_str());
        path.setPathName(name.c_str());
        session = new TEST_SESSION();
    }
    void TearDown() override
    {
        // The file objects are locals of the test bodies, so they are gone by now and none
        // outlives the session.
        delete session;
        deleteFile(name.c_str());
        LibraryTest::TearDown();
    }
    // Reads past the library, straight from the disk. The result shrinks to the bytes really read,
    // so a file that ends early gives a shorter vector and callers check its size before indexing.
    std::vector<unsigned char> readBytes(off_t offset, size_t count)
    {
        std::vector<unsigned char> out(count);
        FILE *f = std::fopen(name.c_str(), "rb");
        fseeko(f, offset, SEEK_SET);
        out.resize(std::fread(out.data(), 1, count, f));
        std::fclose(f);
        return out;
    }
    void patchBytes(off_t offset, const std::vector<unsigned char> &bytes)
    {
        // The mode r+b overwrites in place and keeps the other bytes; wb would empty the file
        // first.
        FILE *f = std::fopen(name.c_str(), "r+b");
        fseeko(f, offset, SEEK_SET);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A new file whose root is a list of arrays holding 10, 20 and 30.
    void makeFile()
    {
        // The assertions here end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well. It may be called again over an existing file, even a patched one, and
        // starts afresh.
        TEST_FILE file(&path);
        file.create(0);
        ASSERT_FALSE(errorPending()) << errorCode[0] << " " << errorMessage[0] << " " << errorWhere[0];
        PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        for (int32_t v : {10, 20, 30}) {
            PERSD_ARRAY *a = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
            putInt32(a->viewData(), 0, v);
            list->addAtEnd(a);
        }
        // Only the list is added by hand. The commit stores the arrays too, because the list's
        // links lead to them.
        file.addObject(list);
        file.setRoot(list);
        file.commit();
        ASSERT_FALSE(errorPending());
        file.release(FALSE);
        ASSERT_FALSE(errorPending());
    }
    // The values of the root list's arrays.
    std::vector<int32_t> values(PERS_OBJECT_FILE &file)
    {
        std::vector<int32_t> out;
        PERS_OBJECT *root = nullptr;
        file.viewRoot(&root);
        // A missing root and a root of another type both give null here, and so an empty result.
        PERS_LINKED_LIST *list = dynamic_cast<PERS_LINKED_LIST *>(root);
        if (list == nullptr)
            return out;
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        // The cast is unchecked, so each member must be a PERSD_ARRAY. Once a list holds a
        // reference array too, use firstArray instead.
        for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found))
            out.push_back(getInt32(static_cast<PERSD_ARRAY *>(m)->viewData(), 0));
        return out;
    }
    // Looks the array up from the root on each call. A rollback, undo or redo can unload the
    // objects, so a pointer kept from before one must not be used after it. The root must be a
    // list with at least one member.
    PERSD_ARRAY *firstArray(PERS_OBJECT_FILE &file)
    {
        PERS_OBJECT *root = nullptr;
        file.viewRoot(&root);
        PERS_OBJECT *m = nullptr;
        static_cast<PERS_LINKED_LIST *>(root)->viewAt(0, &m);
        return static_cast<PERSD_ARRAY *>(m);
    }

    std::string name;
    TY_PATH path;
    TEST_SESSION *session = nullptr;
};

TEST_F(PersFiles, HeaderIsWrittenAndValidated)
{
    ASSERT_NO_FATAL_FAILURE(makeFile());
    // The 20 bytes at offset 142 are 14 letters, two zero bytes and, at 16, a 32-bit version of 1:
    // 14 + 2 + 4 = 20.
    std::vector<unsigned char> header = readBytes(142, 20);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 14), "PERSOBJECTFILE");
    EXPECT_EQ(header[14], 0);
    EXPECT_EQ(header[15], 0);
    EXPECT_EQ(getInt32(header.data(), 16), 1);
    EXPECT_TRUE(PERS_OBJECT_FILE::isPersObjectFile(&path));

    struct Case {
        off_t offset;
        std::vector<unsigned char> bytes;
        int32_t code;
    };
    // The two bytes after the letters are not checked, so 7 and 9 there still open with code 0. A
    // version of 2 is refused, and so is a wrong first letter, each with its own code.
    const Case cases[] = {{142 + 14, {7, 9}, 0}, {142 + 16, {2, 0, 0, 0}, ERR_PERS_FILE_VERSION},
                          {142, {'X'}, ERR_NOT_PERS_OBJECT_FILE}};
    for (const Case &c : cases) {
        // Each case patches a new file, so that an earlier patch can't cause the error a later
        // case expects.
        ASSERT_NO_FATAL_FAILURE(makeFile());
        patchBytes(c.offset, c.bytes);
        TEST_FILE file(&path);
        file.acquire(TRUE);
        EXPECT_EQ(errorCode[0], c.code) << c.offset;
        if (c.code == ERR_PERS_FILE_VERSION) {
            EXPECT_STREQ(errorMessage[0], "The version of the file  is not a valid one");
        }
        if (c.code == ERR_NOT_PERS_OBJECT_FILE) {
            EXPECT_STREQ(errorMessage[0], "The file  is not a pers object file");
        }
        if (c.code != 0) {
            // A refused acquire leaves the store closed and counts no acquisition, so no release
            // is due. Only the accepted case releases.
            EXPECT_FALSE(file.viewStore()->isOpen());
            EXPECT_EQ(file.viewAcquisitions(), 0);
        } else {
            file.release(TRUE);
        }
        // Without the reset, the error expected here would make the next makeFile fail its own
        // check.
        resetErrorState();
    }
}

TEST_F(PersFiles, ObjectsAreUnloadedAtTheLastRelease)
{
    ASSERT_NO_FATAL_FAILURE(makeFile());
    TEST_FILE file(&path);
    // Two acquisitions need two releases. The first release takes the count from 2 to 1 and must
    // keep every loaded object; the second takes it to 0 and unloads them all.
    file.acquire(TRUE);
    file.acquire(TRUE);
    EXPECT_EQ(values(file), std::vector<int32_t>({10, 20, 30}));
    int32_t loaded = file.viewLoadedCount();
    EXPECT_GT(loaded, 0);
    file.release(TRUE);
    EXPECT_EQ(file.viewLoadedCount(), loaded);
    file.release(TRUE);
    EXPECT_EQ(file.viewLoadedCount(), 0);
    EXPECT_FALSE(errorPending());
}

TEST_F(PersFiles, ARootSetBeforeItIsAddedKeepsOneEntity)
{
    {
        TEST_FILE file(&path);
        file.create(0);
        PERSD_ARRAY *array = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
        putInt32(array->viewData(), 0, 77);
        // Setting the root already gives the array its entity number. The two adds that follow
        // must find it bound: the number stays the same and the loaded count stays 1.
        file.setRoot(array);
        const int32_t id = array->viewObjectId();
        file.addObject(array);
        file.addObject(array);
        EXPECT_EQ(array->viewObjectId(), id);
        EXPECT_EQ(file.viewLoadedCount(), 1);
        file.commit();
        file.release(FALSE);
        ASSERT_FALSE(errorPending());
    }
    TEST_FILE file(&path);
    file.acquire(TRUE);
    PERS_OBJECT *root = nullptr;
    file.viewRoot(&root);
    ASSERT_FALSE(errorPending());
    PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(root);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(getInt32(array->viewData(), 0), 77);
    file.release(TRUE);
}

TEST_F(PersFiles, CommitRollbackUndoAndRedo)
{
    // The session is replaced before a file is opened on it, and TearDown deletes the new one.
    delete session;
    session = new TEST_SESSION(3);
    {
        ASSERT_NO_FATAL_FAILURE(makeFile());
        TEST_FILE file(&path);
        file.acquire(FALSE);
        ASSERT_FALSE(errorPending());

        // Rolled back, a change is gone; committed, it stays.
        putInt32(firstArray(file)->viewData(), 0, 11);
        // The flush puts 11 into the store before the rollback, so the rollback has to take back a
        // written change and not just drop objects in memory.
        file.flush();
        file.rollback();
        EXPECT_EQ(values(file), std::vector<int32_t>({10, 20, 30}));
        putInt32(firstArray(file)->viewData(), 0, 12);
        PERS_OBJECT *root = nullptr;
        file.viewRoot(&root);
        PERS_REF_ARRAY *refs = new PERS_REF_ARRAY(1, PERS_REF_ARRAY::newArgs());
        // The new array refers to an object the file already holds. After the reopen this
        // reference must lead to the value 12.
        refs->setAt(0, firstArray(file));
        static_cast<PERS_LINKED_LIST *>(root)->addAtEnd(refs);
        file.commit();
        ASSERT_FALSE(errorPending());
        file.release(FALSE);

        // The first file object has released its objects, so this one has to load everything from
        // the committed file.
        TEST_FILE again(&path);
        again.acquire(FALSE);
        PERS_OBJECT *root2 = nullptr;
        again.viewRoot(&root2);
        PERS_OBJECT *last = nullptr;
        Boolean found = FALSE;
        static_cast<PERS_LINKED_LIST *>(root2)->viewLast(&last, &found);
        ASSERT_TRUE(found);
        PERS_REF_ARRAY *loaded_refs = dynamic_cast<PERS_REF_ARRAY *>(last);
        ASSERT_NE(loaded_refs, nullptr);
        EXPECT_EQ(getInt32(static_cast<PERSD_ARRAY *>(loaded_refs->viewAt(0))->viewData(), 0), 12);

        // Steps: 13 then 14, each closed with a soft commit.  The first undo
        // leaves the empty step the soft commit opened; the next ones take
        // back 14 and 13; redo brings them back one by one.
        putInt32(firstArray(again)->viewData(), 0, 13);
        // Each change is flushed before its soft commit, so that 13 and 14 fall into separate
        // steps.
        again.flush();
        again.softCommit();
        putInt32(firstArray(again)->viewData(), 0, 14);
        again.flush();
        again.softCommit();
        ASSERT_FALSE(errorPending());
        // The first undo reports a move though the value stays 14. The third reaches 12, the value
        // of the last full commit.
        const int32_t after_undo[] = {14, 13, 12};
        for (int32_t expected : after_undo) {
            Boolean moved = FALSE;
            again.undo(&moved);
            ASSERT_FALSE(errorPending());
            EXPECT_TRUE(moved);
            EXPECT_EQ(getInt32(firstArray(again)->viewData(), 0), expected);
        }
        // Three undos were made but two redos are enough: from 12, the first gives 13 and the
        // second 14.
        for (int32_t expected : {13, 14}) {
            Boolean moved = FALSE;
            again.redo(&moved);
            ASSERT_FALSE(errorPending());
            EXPECT_TRUE(moved);
            EXPECT_EQ(getInt32(firstArray(again)->viewData(), 0), expected);
        }
        again.commit();
        again.release(FALSE);
        ASSERT_FALSE(errorPending());
    }
}

TEST_F(PersFiles, RollbackOfAFileOpenForBrowsingWarns)
{
    ASSERT_NO_FATAL_FAILURE(makeFile());
    TEST_FILE file(&path);
    file.acquire(TRUE);
    // Called only to load objects; otherwise the loaded count of 0 after the rollback would prove
    // nothing.
    values(file);
    file.rollback();
    EXPECT_NE(console.find("Warning : PERS_OBJECT_FILE::rollback(  )  : The file is not acquired"), std::string::npos);
    EXPECT_EQ(file.viewLoadedCount(), 0);
    resetErrorState();
    file.release(TRUE);
}

// An object stored by an older, shorter layout is upgraded on load, and
// written back with its current shape, read again without a second upgrade.
TEST_F(PersFiles, OldShorterObjectsAreUpgradedAndWrittenBack)
{
    int32_t array_id = 0;
    int32_t a = 0;
    int32_t b = 0;
    {
        TEST_FILE file(&path);
        file.create(0);
        PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
        // Type numbers count from 1, so type 1 has its two-byte entry at offset 4 and its single
        // byte at 658, type 2 at 6 and 659, and so on.
        putU16(table->viewBody(), 4 + 2 * (PERS_REF_ARRAY_TYPE - 1), 4);
        table->viewBody()[658 + PERS_REF_ARRAY_TYPE - 1] = 0;
        PERS_REF_ARRAY *root = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
        // The table is stored because the root refers to it. After the reopen, viewLayoutTable
        // must find it.
        root->setAt(0, table);
        file.addObject(root);
        file.setRoot(root);
        // The root needs its entity in the store before the direct writes below can name it.
        file.commit();
        // An array of three references stored when its level had no slot:
        // two stored slots.
        SM_FILE *store = file.viewStore();
        store->createEntity(PERS_REF_ARRAY_TYPE, 0, 0, 0, -1, &a);
        store->createEntity(PERS_REF_ARRAY_TYPE, 0, 0, 0, -1, &b);
        store->createEntity(PERS_REF_ARRAY_TYPE, 0, 2, 3, -1, &array_id);
        // Stored slots count from 1. In the current shape, index i lies in slot i + 1, but this
        // old array has index 1 in slot 1 and index 2 in slot 2. The upgrade must therefore move
        // both up by one slot and leave index 0 null.
        store->writeReference(array_id, 1, a);
        store->writeReference(array_id, 2, b);
        // Slot 2 is the root's index 1. The root in memory doesn't know of this reference, and the
        // next commit must leave the stored slot as written here.
        store->writeReference(root->viewObjectId(), 2, array_id);
        file.commit();
        file.release(FALSE);
        ASSERT_FALSE(errorPending());
    }
    // Pass 0 upgrades the array and commits it. Pass 1 must find the same three references without
    // an upgrade; shifting them a second time would put them at the wrong indexes.
    for (int pass = 0; pass < 2; ++pass) {
        TEST_FILE file(&path);
        file.acquire(FALSE);
        PERS_OBJECT *root = nullptr;
        file.viewRoot(&root);
        ASSERT_FALSE(errorPending()) << pass << " " << errorCode[0] << " " << errorMessage[0] << " " << errorWhere[0];
        ASSERT_NE(file.viewLayoutTable(), nullptr);
        PERS_REF_ARRAY *array = dynamic_cast<PERS_REF_ARRAY *>(static_cast<PERS_REF_ARRAY *>(root)->viewAt(1));
        ASSERT_NE(array, nullptr) << pass;
        EXPECT_EQ(array->viewAt(0), nullptr) << pass;
        // Compared by entity number, because a and b were created directly in the store and have
        // no objects to compare with.
        EXPECT_EQ(array->viewAt(1)->viewObjectId(), a) << pass;
        EXPECT_EQ(array->viewAt(2)->viewObjectId(), b) << pass;
        EXPECT_EQ(array->isUpgraded(), pass == 0 ? TRUE : FALSE) << pass;
        file.commit();
        ASSERT_FALSE(errorPending()) << pass << " " << formatErrorBoxText() << " " << errorCode[errorLevel];
        file.release(FALSE);
        ASSERT_FALSE(errorPending()) << pass << " " << formatErrorBoxText();
    }
}

} // namespace
