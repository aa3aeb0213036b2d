#include <gtest/gtest.h>

#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"

namespace {

class PersLists : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// A list of no file and members it keeps alive for the test.
struct LIST_FIXTURE {
    PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    std::vector<PERSD_ARRAY *> members;

    explicit LIST_FIXTURE(int n)
    {
        for (int i = 0; i < n; ++i) {
            members.push_back(new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs()));
            members.back()->viewData()[0] = uint8_t(i);
            list->addAtEnd(members.back());
        }
    }
    ~LIST_FIXTURE()
    {
        NESTED_LEVEL cleanup;
        list->removeAll();
        delete list;
        for (PERSD_ARRAY *m : members)
            delete m;
    }
    std::vector<PERS_OBJECT *> walk()
    {
        std::vector<PERS_OBJECT *> out;
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found))
            out.push_back(m);
        return out;
    }
};

TEST_F(PersLists, AddAtEndOnAnEmptyListMakesHeadTailAndCurrent)
{
    LIST_FIXTURE f(0);
    PERSD_ARRAY member(1, 1, PERSD_ARRAY::newArgs());
    f.list->addAtEnd(&member);
    EXPECT_EQ(f.list->viewHeadLink(), f.list->viewTailLink());
    EXPECT_EQ(f.list->viewCount(), 1);
    f.list->addAfter(&member);  // current is the new link: the position is valid
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(f.list->viewCount(), 2);
    PERS_OBJECT *m = nullptr;
    Boolean found = FALSE;
    f.list->viewFirst(&m, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(m, &member);
    f.list->removeAll();
    EXPECT_EQ(f.list->viewCount(), 0);
}

TEST_F(PersLists, RemoveLeavesAGapAndASecondRemoveIsRefused)
{
    LIST_FIXTURE f(3);
    PERS_OBJECT *m = nullptr;
    Boolean found = FALSE;
    f.list->viewFirst(&m, &found);
    f.list->viewNext(&m, &found);
    f.list->remove();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(f.list->viewCount(), 2);
    f.list->remove();
    EXPECT_EQ(errorCode[0], ERR_LIST_ALREADY_REMOVED);
    EXPECT_STREQ(errorMessage[0], "Already removed");
    EXPECT_STREQ(errorWhere[0], "PERS_LINKED_LIST::remove( )");
    resetErrorState();
    f.list->viewNext(&m, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(m, f.members[2]);
    f.list->remove();  // the tail: the previous link becomes the tail
    EXPECT_EQ(f.list->viewTailLink()->viewMember(), f.members[0]);
    EXPECT_EQ(f.walk(), std::vector<PERS_OBJECT *>({f.members[0]}));
}

TEST_F(PersLists, InsertionsKeepTheCurrentMember)
{
    LIST_FIXTURE f(2);
    PERSD_ARRAY a(1, 1, PERSD_ARRAY::newArgs()), b(1, 1, PERSD_ARRAY::newArgs()), c(1, 1, PERSD_ARRAY::newArgs());
    PERS_OBJECT *m = nullptr;
    Boolean found = FALSE;
    f.list->viewFirst(&m, &found);
    f.list->addBefore(&a);  // before the head: the new head
    f.list->addAfter(&b);   // after the current (members[0])
    f.list->viewLast(&m, &found);
    f.list->addAfter(&c);   // a new last link is the tail
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(f.walk(), std::vector<PERS_OBJECT *>({&a, f.members[0], &b, f.members[1], &c}));
    EXPECT_EQ(f.list->viewTailLink()->viewMember(), &c);
    EXPECT_EQ(f.list->viewCount(), 5);

    f.list->viewAt(3, &m);
    EXPECT_EQ(m, f.members[1]);
    f.list->viewPrev(&m, &found);
    EXPECT_EQ(m, &b);
    Ordinal ordinal = 0;
    f.list->viewOrdinal(&b, &ordinal);
    EXPECT_EQ(ordinal, 2u);
    PERSD_ARRAY absent(1, 1, PERSD_ARRAY::newArgs());
    f.list->viewOrdinal(&absent, &ordinal);
    EXPECT_EQ(ordinal, 5u);

    // Removing an absent member changes nothing and leaves no position.
    f.list->removeMember(&absent);
    EXPECT_EQ(f.list->viewCount(), 5);
    EXPECT_FALSE(f.list->hasPosition());
    f.list->addBefore(&absent);
    EXPECT_EQ(errorCode[0], ERR_LIST_NO_POSITION);
    resetErrorState();

    f.list->viewAt(5, &m);
    EXPECT_EQ(errorCode[0], ERR_LIST_ORDINAL);
    resetErrorState();
    f.list->removeMember(&a);
    f.list->removeMember(&b);
    f.list->removeMember(&c);
    EXPECT_EQ(f.walk(), std::vector<PERS_OBJECT *>({f.members[0], f.members[1]}));
}

TEST_F(PersLists, TenSavedPositionsFitAndAnEleventhDoesNot)
{
    LIST_FIXTURE f(3);
    PERS_OBJECT *m = nullptr;
    Boolean found = FALSE;
    f.list->viewFirst(&m, &found);
    f.list->viewNext(&m, &found);
    for (int i = 0; i < 10; ++i)
        f.list->pushPosition();
    EXPECT_FALSE(errorPending());
    f.list->pushPosition();
    EXPECT_EQ(errorCode[0], -2204);
    resetErrorState();
    f.list->viewFirst(&m, &found);  // a nested walk
    for (int i = 0; i < 10; ++i)
        f.list->popPosition();
    f.list->viewNext(&m, &found);
    EXPECT_EQ(m, f.members[2]);
    f.list->popPosition();
    EXPECT_EQ(errorCode[0], -2205);
}

// A stored list of 1000 members: opening it and viewing the first member
// loads the list, its head and tail links and their members, and no other
// link; the walk loads one successor per step.
TEST_F(PersLists, StoredListLoadsItsLinksLazily)
{
    MEM_PERS_FILE file;
    int32_t list_id = 0;
    {
        PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        for (int i = 0; i < 1000; ++i) {
            PERSD_ARRAY *m = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
            putInt32(m->viewData(), 0, i);
            list->addAtEnd(m);
        }
        file.storeObject(list);
        file.flush();
        ASSERT_FALSE(errorPending());
        list_id = list->viewObjectId();
        EXPECT_EQ(file.viewLoadedCount(), 1 + 2000);
        file.unloadObjects();
    }
    EXPECT_EQ(file.entities.size(), 2001u);

    PERS_OBJECT *object = nullptr;
    file.viewObject(list_id, &object);
    ASSERT_FALSE(errorPending());
    PERS_OBJECT_LIST *list = dynamic_cast<PERS_OBJECT_LIST *>(object);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 1000);
    EXPECT_EQ(file.viewLoadedCount(), 5);
    PERS_OBJECT *m = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&m, &found);
    EXPECT_EQ(file.viewLoadedCount(), 5);

    // The head link's next slot is not loaded and counts as unchanged:
    // storing the link again writes nothing.
    PERS_LIST_LINK *head = list->viewHeadLink();
    EXPECT_FALSE(head->isNextLoaded());
    int32_t writes = file.referenceWrites + file.dataWrites;
    file.storeObject(head);
    EXPECT_EQ(file.referenceWrites + file.dataWrites, writes);

    int32_t n = 0;
    int32_t sum = 0;
    for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found)) {
        sum += getInt32(static_cast<PERSD_ARRAY *>(m)->viewData(), 0);
        ++n;
    }
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(sum, 999 * 1000 / 2);
    EXPECT_EQ(file.viewLoadedCount(), 2001);
}

TEST_F(PersLists, StoredCirclesAndForeignLinksAreRefused)
{
    struct Case {
        const char *name;
        int32_t next_of_last;   // 0: the list ends; otherwise a link index to lead back to
        bool foreign_next;      // the second link's next slot names an array
    };
    const Case cases[] = {{"back to the head", 1, false}, {"back to the middle", 2, false},
                          {"onto itself", 3, false}, {"not a link", 0, true}};
    for (const Case &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        int32_t member = file.putEntity(PERSD_ARRAY_TYPE, std::vector<unsigned char>(8, 0), {}, 4, 1);
        // Links 1 -> 2 -> 3, entity numbers 2, 3, 4.
        int32_t l3 = file.putEntity(PERS_LIST_LINK_TYPE, {}, {0, member});
        int32_t l2 = file.putEntity(PERS_LIST_LINK_TYPE, {}, {c.foreign_next ? member : l3, member});
        int32_t l1 = file.putEntity(PERS_LIST_LINK_TYPE, {}, {l2, member});
        int32_t links[] = {0, l1, l2, l3};
        file.entities[l3].refs[0] = c.next_of_last ? links[c.next_of_last] : 0;
        std::vector<unsigned char> count(4);
        putInt32(count.data(), 0, 3);
        int32_t list_id = file.putEntity(PERS_OBJECT_LIST_TYPE, count, {l1, l3});
        PERS_OBJECT *object = nullptr;
        file.viewObject(list_id, &object);
        ASSERT_FALSE(errorPending()) << c.name;
        PERS_OBJECT_LIST *list = static_cast<PERS_OBJECT_LIST *>(object);
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        int steps = 0;
        for (list->viewFirst(&m, &found); found && steps < 10; list->viewNext(&m, &found))
            ++steps;
        EXPECT_EQ(errorCode[0], ERR_DAMAGED_OBJECT) << c.name;
        EXPECT_LT(steps, 10) << c.name;
        resetErrorState();
        // The damage stays in the file: the walk fails again, and nothing
        // was rewritten.
        file.flush();
        EXPECT_EQ(file.referenceWrites, 0) << c.name;
    }
}

// The owner's list goes with everything on it, except the owner listed in
// itself (the sanitizer build sees a member left behind or the owner freed).
TEST_F(PersLists, AnOwnedListIsDeletedWithItsMembersButNotItsOwner)
{
    PERSD_ARRAY owner(1, 4, PERSD_ARRAY::newArgs());
    PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    list->addAtEnd(new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs()));
    list->addAtEnd(&owner);
    list->addAtEnd(new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs()));
    deleteOwnedList(list, &owner);
    EXPECT_FALSE(errorPending());
}

// A list deleted with members on it frees its links and leaves the members
// alone (the sanitizer build sees a link left behind or a member freed).  A
// list of a file frees the links added before its first stored link; that
// link and everything it leads to (links added behind it too, which the
// next flush stores) are the file's.
TEST_F(PersLists, DeletingAListFreesItsLinksButNotItsMembers)
{
    std::vector<PERSD_ARRAY *> members;
    PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    for (int i = 0; i < 3; ++i) {
        members.push_back(new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs()));
        members.back()->viewData()[0] = uint8_t(10 + i);
        list->addAtEnd(members.back());
    }
    delete list;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(members[size_t(i)]->viewData()[0], 10 + i);
        delete members[size_t(i)];
    }

    MEM_PERS_FILE file;
    PERS_OBJECT_LIST *stored = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    for (int i = 0; i < 3; ++i)
        stored->addAtEnd(new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs()));
    file.storeObject(stored);
    file.flush();
    ASSERT_FALSE(errorPending());
    const int32_t list_id = stored->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(list_id, &object);
    ASSERT_FALSE(errorPending());
    PERS_OBJECT_LIST *loaded = static_cast<PERS_OBJECT_LIST *>(object);
    PERS_OBJECT *m = nullptr;
    Boolean found = FALSE;
    for (loaded->viewFirst(&m, &found); found; loaded->viewNext(&m, &found)) {
    }
    PERSD_ARRAY *first = new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs());
    first->viewData()[0] = 7;
    loaded->addAtBeginning(first);
    loaded->addAtEnd(new PERSD_ARRAY(1, 4, PERSD_ARRAY::newArgs()));
    const int32_t in_memory = file.viewLoadedCount();
    delete loaded;
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(first->viewData()[0], 7);
    delete first;
    // Only the list left the file's objects.  The flush stores the link
    // added at the end, with its member, behind the last stored link.
    EXPECT_EQ(file.viewLoadedCount(), in_memory - 1);
    file.flush();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(file.viewLoadedCount(), in_memory + 1);
    file.unloadObjects();
}

} // namespace
