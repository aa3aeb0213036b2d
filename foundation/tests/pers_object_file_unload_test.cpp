// Unloading a file of persistent objects frees the objects that loaded
// objects refer to but that were never written (a list's new links and the
// new members they hold), each once, whichever path unloads: the last
// release, a rollback, an undo, or the file object going away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_ref_array.h"
#include "foundation/persd_array.h"
#include "foundation/tests/library_test.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/tests/test_session.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

typedef NUMBERED_PERS_FILE TEST_FILE;

// An array that counts the live ones, so that a leak or a second free of a
// never-written object shows without a leak checker too.
class COUNTED_ARRAY : public PERSD_ARRAY {
public:
    explicit COUNTED_ARRAY(int32_t value) : PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs())
    {
        putInt32(viewData(), 0, value);
        ++alive;
    }
    ~COUNTED_ARRAY() override { --alive; }
    static int alive;
};
int COUNTED_ARRAY::alive = 0;

class UnloadUnstored : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        name = systemTempFolder() + "pers-unload-" + std::to_string(currentProcessId()) + ".pof";
        deleteFile(name.c_str());
        path.setPathName(name.c_str());
        session = new TEST_SESSION(3);
        COUNTED_ARRAY::alive = 0;
    }
    void TearDown() override
    {
        delete session;
        deleteFile(name.c_str());
        LibraryTest::TearDown();
    }

    // A committed file whose root is a list of arrays holding 10, 20, 30.
    void makeFile()
    {
        TEST_FILE file(&path);
        file.create(0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        for (int32_t v : {10, 20, 30}) {
            PERSD_ARRAY *a = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
            putInt32(a->viewData(), 0, v);
            list->addAtEnd(a);
        }
        file.addObject(list);
        file.setRoot(list);
        file.commit();
        file.release(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }

    static PERS_LINKED_LIST *rootList(PERS_OBJECT_FILE &file)
    {
        PERS_OBJECT *root = nullptr;
        file.viewRoot(&root);
        return dynamic_cast<PERS_LINKED_LIST *>(root);
    }

    // New members added since the commit: array 40 twice (two new links to
    // one object), and a new reference array holding array 40 and a new
    // array 50.  Two new arrays in all, four new links, one reference array.
    static void addUnstored(PERS_LINKED_LIST *list)
    {
        COUNTED_ARRAY *forty = new COUNTED_ARRAY(40);
        COUNTED_ARRAY *fifty = new COUNTED_ARRAY(50);
        list->addAtEnd(forty);
        list->addAtEnd(forty);
        PERS_REF_ARRAY *refs = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
        refs->setAt(0, forty);
        refs->setAt(1, fifty);
        list->addAtEnd(refs);
    }

    std::vector<int32_t> storedValues()
    {
        TEST_FILE file(&path);
        file.acquire(TRUE);
        std::vector<int32_t> out;
        PERS_LINKED_LIST *list = rootList(file);
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        for (list != nullptr ? list->viewFirst(&m, &found) : void(); found; list->viewNext(&m, &found)) {
            PERSD_ARRAY *a = dynamic_cast<PERSD_ARRAY *>(m);
            out.push_back(a != nullptr ? getInt32(a->viewData(), 0) : -1);
        }
        file.release(TRUE);
        return out;
    }

    std::string name;
    TY_PATH path;
    TEST_SESSION *session = nullptr;
};

TEST_F(UnloadUnstored, EveryUnloadPathFreesNeverWrittenObjectsOnce)
{
    struct CASE {
        const char *name;
        std::function<void(TEST_FILE &)> unload;  // before the file object is deleted
    };
    const CASE cases[] = {
        {"last release", [](TEST_FILE &f) { f.release(FALSE); }},
        {"rollback",
         [](TEST_FILE &f) {
             f.rollback();
             f.release(FALSE);
         }},
        {"undo",
         [](TEST_FILE &f) {
             f.undo();
             f.release(FALSE);
         }},
        {"soft rollback",
         [](TEST_FILE &f) {
             f.softRollback();
             f.release(FALSE);
         }},
        {"file object deleted while acquired", [](TEST_FILE &) {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeFile());
        {
            TEST_FILE file(&path);
            file.acquire(FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            file.softCommit();
            PERS_LINKED_LIST *list = rootList(file);
            ASSERT_NE(list, nullptr);
            addUnstored(list);
            ASSERT_EQ(COUNTED_ARRAY::alive, 2);
            c.unload(file);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        EXPECT_EQ(COUNTED_ARRAY::alive, 0) << "never-written objects left or freed twice";
        // What was committed is all the file holds.
        EXPECT_EQ(storedValues(), (std::vector<int32_t>{10, 20, 30}));
        deleteFile(name.c_str());
    }
}

// Written before the unload, the same objects belong to the file and are
// freed as loaded objects; the file holds them afterwards.
TEST_F(UnloadUnstored, WrittenObjectsAreTheFilesAndStay)
{
    ASSERT_NO_FATAL_FAILURE(makeFile());
    {
        TEST_FILE file(&path);
        file.acquire(FALSE);
        addUnstored(rootList(file));
        file.commit();
        file.release(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(COUNTED_ARRAY::alive, 0);
    }
    std::vector<int32_t> values = storedValues();
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[3], 40);
    EXPECT_EQ(values[4], 40);
    EXPECT_EQ(values[5], -1) << "the reference array";
}

// An object its owner deleted while a list link still names it (a group or
// layer taken out of a picture by deleting it) is left alone by the unload,
// whether the link was ever written or not; the rest is freed once.
TEST_F(UnloadUnstored, AnObjectDeletedWhileALinkNamesItIsLeftAlone)
{
    struct CASE {
        const char *name;
        bool stored;  // the member and its link were committed
    };
    for (const CASE &c : {CASE{"never written", false}, CASE{"loaded from the file", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeFile());
        {
            TEST_FILE file(&path);
            file.acquire(FALSE);
            PERS_LINKED_LIST *list = rootList(file);
            ASSERT_NE(list, nullptr);
            COUNTED_ARRAY *gone = new COUNTED_ARRAY(60);
            list->addAtEnd(gone);
            list->addAtEnd(new COUNTED_ARRAY(70));
            if (c.stored) {
                file.commit();
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            }
            delete gone;
            ASSERT_EQ(COUNTED_ARRAY::alive, 1);
            file.release(FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        EXPECT_EQ(COUNTED_ARRAY::alive, 0);
        deleteFile(name.c_str());
    }
}

// A load that fails part-way frees what it made, and only that: an object
// loaded on the way that refers back to the one that failed does not stay
// loaded naming it.  Root R holds Q; Q holds Y and X; Y holds Q; X names
// an entity that does not exist.
TEST_F(UnloadUnstored, AFailedLoadFreesWhatItMade)
{
    {
        TEST_FILE file(&path);
        file.create(0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PERS_REF_ARRAY *r = new PERS_REF_ARRAY(1, PERS_REF_ARRAY::newArgs());
        PERS_REF_ARRAY *q = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
        PERS_REF_ARRAY *y = new PERS_REF_ARRAY(1, PERS_REF_ARRAY::newArgs());
        PERS_REF_ARRAY *x = new PERS_REF_ARRAY(1, PERS_REF_ARRAY::newArgs());
        r->setAt(0, q);
        q->setAt(0, y);
        q->setAt(1, x);
        y->setAt(0, q);
        file.addObject(r);
        file.setRoot(r);
        file.flush();
        file.commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        file.writeReference(x->viewObjectId(), 1, 99999);
        file.commit();
        file.release(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    TEST_FILE file(&path);
    file.acquire(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const int32_t before = file.viewLoadedCount();
    PERS_OBJECT *root = nullptr;
    file.viewRoot(&root);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(file.viewLoadedCount(), before);
    file.release(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// A file unloaded at exit by a static object's destructor, after this
// thread's own thread-local objects are gone, unloads as any other (the
// program ran unloads before, as programs do).
TEST_F(UnloadUnstored, AnUnloadAtExitStillWorks)
{
    ASSERT_NO_FATAL_FAILURE(makeFile());
    EXPECT_EXIT(
        {
            {
                TEST_FILE first(&path);
                first.acquire(FALSE);
                addUnstored(rootList(first));
                first.release(FALSE);
            }
            static TEST_FILE *kept = nullptr;
            struct AT_EXIT {
                ~AT_EXIT() { delete kept; }
            };
            static AT_EXIT atExit;
            kept = new TEST_FILE(&path);
            kept->acquire(FALSE);
            addUnstored(rootList(*kept));
            std::exit(errorPending() ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}


// A shared object (one for the whole process) referred to from a file's
// objects is never the file's: whether the reference was written or not,
// every way of unloading leaves it alive and unbound, and what the file
// holds is a copy of it, read back as an object of the file's own.
TEST_F(UnloadUnstored, ASharedObjectIsNeverOwnedByAFileItIsStoredIn)
{
    COUNTED_ARRAY shared(77);
    shared.markShared();
    struct CASE {
        const char *name;
        bool commit;  // the reference is written before the unload
        std::function<void(TEST_FILE &)> unload;
    };
    const CASE cases[] = {
        {"never written, last release", false, [](TEST_FILE &f) { f.release(FALSE); }},
        {"never written, rollback",
         false,
         [](TEST_FILE &f) {
             f.rollback();
             f.release(FALSE);
         }},
        {"never written, file object deleted", false, [](TEST_FILE &) {}},
        {"written, last release", true, [](TEST_FILE &f) { f.release(FALSE); }},
        {"written, undo",
         true,
         [](TEST_FILE &f) {
             f.undo();
             f.release(FALSE);
         }},
        {"written, file object deleted", true, [](TEST_FILE &) {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeFile());
        {
            TEST_FILE file(&path);
            file.acquire(FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            PERS_REF_ARRAY *refs = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
            refs->setAt(0, &shared);
            refs->setAt(1, &shared);
            rootList(file)->addAtEnd(refs);
            if (c.commit) {
                file.commit();
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            }
            EXPECT_EQ(shared.viewFile(), nullptr);
            EXPECT_EQ(file.isLoaded(&shared), FALSE);
            c.unload(file);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        ASSERT_EQ(COUNTED_ARRAY::alive, 1) << "the shared object was freed";
        EXPECT_EQ(shared.viewFile(), nullptr);
        EXPECT_EQ(getInt32(shared.viewData(), 0), 77);
        deleteFile(name.c_str());
    }

    // Stored twice in one file and once in another, each file holds one
    // copy, and the copy read back is the file's own object.
    ASSERT_NO_FATAL_FAILURE(makeFile());
    {
        TEST_FILE file(&path);
        file.acquire(FALSE);
        PERS_REF_ARRAY *refs = new PERS_REF_ARRAY(2, PERS_REF_ARRAY::newArgs());
        refs->setAt(0, &shared);
        refs->setAt(1, &shared);
        rootList(file)->addAtEnd(refs);
        file.commit();
        file.release(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    {
        TEST_FILE file(&path);
        file.acquire(TRUE);
        PERS_LINKED_LIST *list = rootList(file);
        PERS_OBJECT *last = nullptr;
        Boolean found = FALSE;
        list->viewLast(&last, &found);
        auto *refs = dynamic_cast<PERS_REF_ARRAY *>(last);
        ASSERT_NE(refs, nullptr);
        auto *copy = dynamic_cast<PERSD_ARRAY *>(refs->viewAt(0));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, static_cast<PERSD_ARRAY *>(&shared));
        EXPECT_EQ(refs->viewAt(1), copy);
        EXPECT_EQ(copy->viewFile(), &file);
        EXPECT_EQ(getInt32(copy->viewData(), 0), 77);
        file.release(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    EXPECT_EQ(COUNTED_ARRAY::alive, 1);
    deleteFile(name.c_str());
}

} // namespace
