/*
 * Exercises a list of pointer-sized members that keeps a current position, and a small integer
 * stack. The list tests build a list, move its position with the view calls, edit at that position
 * and then check the order with a full walk. The position is shared state inside the list: the
 * checking walk moves it and leaves none, so whatever depends on the position is checked before
 * the walk. Refused calls are read from the global error slots, which have to be cleared before
 * the next expectation of no error.
 */
#include <vector>

#include "foundation/linked_list.h"
#include "foundation/object_cache.h"
#include "foundation/stack.h"
#include "foundation/tests/library_test.h"

namespace {

// The number travels in the pointer value itself; nothing is stored at that address, so a member
// made here must not be dereferenced. m(0) equals nullptr on the usual platforms.
LL_Member m(intptr_t value) { return reinterpret_cast<LL_Member>(value); }
intptr_t v(LL_Member member) { return reinterpret_cast<intptr_t>(member); }

class LinkedList : public LibraryTest {
protected:
    void fill(LINKED_LIST &list, std::initializer_list<intptr_t> values)
    {
        for (intptr_t value : values)
            list.addAtEnd(m(value));
    }
    // Every member from the first, by viewFirst and viewNext.
    std::vector<intptr_t> forward(LINKED_LIST &list)
    {
        std::vector<intptr_t> out;
        LL_Member member = nullptr;
        Boolean found = FALSE;
        for (list.viewFirst(&member, &found); found; list.viewNext(&member, &found))
            out.push_back(v(member));
        EXPECT_FALSE(list.hasPointOfReference());
        return out;
    }
    LL_Member member = nullptr;
    Boolean found = FALSE;
};

using Values = std::vector<intptr_t>;

TEST_F(LinkedList, EmptyListHasNoPointOfReference)
{
    LINKED_LIST list;
    list.viewFirst(&member, &found);
    EXPECT_FALSE(found);
    list.viewLast(&member, &found);
    EXPECT_FALSE(found);

    // Lambdas without captures convert to plain function pointers, so calls with different
    // parameters fit one table. The where text is compared exactly, spaces included.
    struct Case {
        const char *where;
        void (*call)(LINKED_LIST &);
    } cases[] = {
        {"LINKED_LIST::addBefore( LL_Member member )", [](LINKED_LIST &l) { l.addBefore(m(1)); }},
        {"LINKED_LIST::addAfter( LL_Member member )", [](LINKED_LIST &l) { l.addAfter(m(1)); }},
        {"LINKED_LIST::remove( )", [](LINKED_LIST &l) { l.remove(); }},
        {"LINKED_LIST::viewPrev( LL_Member *member_ptr, Boolean *is_found_ptr )",
         [](LINKED_LIST &l) {
             LL_Member x;
             Boolean f;
             l.viewPrev(&x, &f);
         }},
    };
    for (const Case &c : cases) {
        c.call(list);
        EXPECT_STREQ(errorWhere[0], c.where);
        EXPECT_STREQ(errorMessage[0], "No point of reference");
        // Has to come after the text checks, as takeError clears the whole error state. The count
        // check that follows shows that a refused add stored nothing.
        EXPECT_EQ(takeError(), -2201) << c.where;
        EXPECT_EQ(list.viewCount(), 0u);
    }
    // viewNext without a point of reference only answers not found.
    list.viewNext(&member, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(errorPending());
}

TEST_F(LinkedList, ForwardWalkReturnsEveryMemberOnceInOrder)
{
    LINKED_LIST list;
    fill(list, {10, 20, 30});
    EXPECT_EQ(list.viewCount(), 3u);
    EXPECT_EQ(forward(list), (Values{10, 20, 30}));
    // The walk ended without a position, so one more step answers not found instead of starting
    // over or raising an error.
    list.viewNext(&member, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(errorPending());
}

TEST_F(LinkedList, BackwardWalkFromLast)
{
    LINKED_LIST list;
    fill(list, {1, 2, 3});
    Values back;
    for (list.viewLast(&member, &found); found; list.viewPrev(&member, &found))
        back.push_back(v(member));
    EXPECT_EQ(back, (Values{3, 2, 1}));
    EXPECT_FALSE(list.hasPointOfReference());
    EXPECT_FALSE(errorPending());
}

TEST_F(LinkedList, RemoveLeavesAGapBetweenNeighbours)
{
    LINKED_LIST list;
    fill(list, {1, 2, 3});
    // Ordinals count from 0, so this picks member 2. Removing it leaves the position in the gap
    // between 1 and 3, where a second remove is refused with -2203.
    list.viewAt(1, &member);
    list.remove();
    EXPECT_EQ(list.viewCount(), 2u);
    list.remove();
    EXPECT_STREQ(errorMessage[0], "Already removed");
    EXPECT_EQ(takeError(), -2203);

    // Saves the gap so that both directions are tried from it: next gives 3, and after the pop
    // prev gives 1.
    list.pushPosition();
    list.viewNext(&member, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(v(member), 3);
    list.popPosition();
    list.viewPrev(&member, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(v(member), 1);
    EXPECT_EQ(forward(list), (Values{1, 3}));
}

TEST_F(LinkedList, RemoveAtEitherEndKeepsHeadAndTail)
{
    struct Case {
        Values start;
        Ordinal at;
        Values left;
        intptr_t appended;  // addAtEnd afterwards must follow the right tail
    } cases[] = {
        {{1, 2, 3}, 2, {1, 2}, 9},
        {{1, 2, 3}, 0, {2, 3}, 9},
        {{7}, 0, {}, 9},
    };
    for (const Case &c : cases) {
        LINKED_LIST list;
        for (intptr_t x : c.start)
            list.addAtEnd(m(x));
        list.viewAt(c.at, &member);
        list.remove();
        EXPECT_EQ(forward(list), c.left);
        // Shows a wrong tail that the walk alone could miss: with {1, 2, 3} less its last member,
        // 9 has to follow 2, giving {1, 2, 9}.
        list.addAtEnd(m(c.appended));
        Values expect = c.left;
        expect.push_back(c.appended);
        EXPECT_EQ(forward(list), expect);
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(LinkedList, AddBeforeInTheGapOfAnEmptiedList)
{
    LINKED_LIST list;
    fill(list, {5});
    list.viewFirst(&member, &found);
    list.remove();
    // The gap left in the emptied list still counts as a point of reference, so the add is
    // accepted where a fresh list answers -2201. Both head and tail must then lead to 6.
    list.addBefore(m(6));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(forward(list), (Values{6}));
    list.viewLast(&member, &found);
    EXPECT_EQ(v(member), 6);
}

TEST_F(LinkedList, AddBeforeAndAfterKeepTheCurrentMember)
{
    struct Case {
        const char *name;
        Ordinal at;
        bool before;
        Values expect;
        intptr_t prevAfter;  // what viewPrev answers afterwards (0: none)
        intptr_t nextAfter;  // what viewNext answers afterwards (0: none)
    } cases[] = {
        {"before first", 0, true, {9, 1, 2, 3}, 9, 0},
        {"before middle", 1, true, {1, 9, 2, 3}, 9, 0},
        {"after middle", 1, false, {1, 2, 9, 3}, 0, 9},
        {"after last", 2, false, {1, 2, 3, 9}, 0, 9},
    };
    for (const Case &c : cases) {
        // Each direction gets a fresh list, because viewPrev moves the position and would spoil
        // the viewNext check. A 0 in the table skips that probe. For "before first" the position
        // stays on 1, so viewPrev gives 9.
        for (int probe = 0; probe < 2; ++probe) {
            LINKED_LIST list;
            fill(list, {1, 2, 3});
            list.viewAt(c.at, &member);
            if (c.before)
                list.addBefore(m(9));
            else
                list.addAfter(m(9));
            if (probe == 0 && c.prevAfter) {
                list.viewPrev(&member, &found);
                EXPECT_EQ(v(member), c.prevAfter) << c.name;
            }
            if (probe == 1 && c.nextAfter) {
                list.viewNext(&member, &found);
                EXPECT_EQ(v(member), c.nextAfter) << c.name;
            }
            EXPECT_EQ(forward(list), c.expect) << c.name;
            list.viewLast(&member, &found);
            EXPECT_EQ(v(member), c.expect.back()) << c.name << ": tail";
            EXPECT_EQ(list.viewCount(), 4u);
        }
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(LinkedList, FindMemberAbsentThenAddBeforeAppends)
{
    LINKED_LIST list;
    fill(list, {1, 2});
    list.findMember(m(3), &found);
    EXPECT_FALSE(found);
    // After a failed search the position lies past the last member, so adding before it appends:
    // {1, 2} becomes {1, 2, 4}. The 5 added next shows that the tail moved to 4.
    list.addBefore(m(4));
    list.addAtEnd(m(5));
    EXPECT_EQ(forward(list), (Values{1, 2, 4, 5}));

    list.findMember(m(2), &found);
    EXPECT_TRUE(found);
    list.viewNext(&member, &found);
    EXPECT_EQ(v(member), 4);
}

TEST_F(LinkedList, ReplaceMemberMakesItCurrent)
{
    LINKED_LIST list;
    fill(list, {1, 2, 2, 3});
    // Only the first of the two 2s changes, and the position lands on it, so viewNext gives the
    // second 2.
    list.replaceMember(m(2), m(8), &found);
    EXPECT_TRUE(found);
    list.viewNext(&member, &found);
    EXPECT_EQ(v(member), 2);
    // An absent member is no error, and the found pointer may be null.
    list.replaceMember(m(42), m(8), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(forward(list), (Values{1, 8, 2, 3}));
}

TEST_F(LinkedList, RemoveMemberAndRemoveAllDropThePosition)
{
    LINKED_LIST list;
    fill(list, {1, 2, 3, 2});
    // Takes out the first match only: {1, 2, 3, 2} becomes {1, 3, 2}, and the later call removes
    // the other 2. Removing the absent 42 is accepted silently.
    list.removeMember(m(2));
    EXPECT_FALSE(list.hasPointOfReference());
    list.removeMember(m(42));
    list.removeMember(m(2));
    EXPECT_EQ(forward(list), (Values{1, 3}));
    list.removeMember(m(3));
    list.addAtEnd(m(4));
    EXPECT_EQ(forward(list), (Values{1, 4})) << "tail followed the removal";
    list.removeAll();
    EXPECT_EQ(list.viewCount(), 0u);
    EXPECT_FALSE(list.hasPointOfReference());
    EXPECT_EQ(forward(list), Values{});
    EXPECT_FALSE(errorPending());
}

TEST_F(LinkedList, ViewAtOutOfBoundsKeepsThePosition)
{
    LINKED_LIST list;
    fill(list, {1, 2, 3});
    list.viewAt(1, &member);
    EXPECT_EQ(v(member), 2);
    // 3 is the first ordinal past the end of three members, and the last value is the largest in
    // 32 bits. After each refusal the position stays on member 2, so viewNext gives 3.
    for (Ordinal bad : {Ordinal(3), Ordinal(4), Ordinal(0xFFFFFFFF)}) {
        list.viewAt(bad, &member);
        EXPECT_STREQ(errorMessage[0], "Ordinal out of bounds");
        EXPECT_EQ(takeError(), -2202);
    }
    list.viewNext(&member, &found);
    EXPECT_EQ(v(member), 3);
}

TEST_F(LinkedList, NestedWalkRestoresTheOuterWalk)
{
    LINKED_LIST list;
    fill(list, {1, 2, 3});
    Values pairs;
    for (list.viewFirst(&member, &found); found; list.viewNext(&member, &found)) {
        intptr_t outer = v(member);
        // The inner walk runs off the end and leaves no position. Without the push and pop the
        // outer viewNext would answer not found, and the pairs would stop at 13.
        list.pushPosition();
        LL_Member inner;
        Boolean innerFound;
        for (list.viewFirst(&inner, &innerFound); innerFound; list.viewNext(&inner, &innerFound))
            pairs.push_back(outer * 10 + v(inner));
        list.popPosition();
    }
    EXPECT_EQ(pairs, (Values{11, 12, 13, 21, 22, 23, 31, 32, 33}));
    EXPECT_FALSE(errorPending());
}

TEST_F(LinkedList, PositionStackRefusesOverAndUnderflow)
{
    LINKED_LIST list;
    fill(list, {1});
    // Half the entries is the number of pushes that fit. The refused push stores nothing, so
    // exactly as many pops succeed before -2205.
    for (int i = 0; i < LINKED_LIST::POSITION_STACK_ENTRIES / 2; ++i)
        list.pushPosition();
    EXPECT_FALSE(errorPending());
    list.pushPosition();
    EXPECT_EQ(takeError(), -2204);
    for (int i = 0; i < LINKED_LIST::POSITION_STACK_ENTRIES / 2; ++i)
        list.popPosition();
    EXPECT_FALSE(errorPending());
    list.popPosition();
    EXPECT_EQ(takeError(), -2205);
}

TEST_F(LinkedList, LinksSpanSeveralCachePages)
{
    const uint32_t n = 3 * linkCache().viewObjectsPerPage();
    LINKED_LIST list;
    for (uint32_t i = 0; i < n; ++i)
        list.addAtEnd(m(intptr_t(i)));
    list.viewAt(n - 1, &member);
    EXPECT_EQ(v(member), intptr_t(n - 1));
    intptr_t expect = 0;
    bool inOrder = true;
    // The && stops counting once a member is out of order, so both the flag and the final count
    // are checked.
    for (list.viewFirst(&member, &found); found; list.viewNext(&member, &found))
        inOrder = inOrder && v(member) == expect++;
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expect, intptr_t(n));
}

TEST(Stack, PushPopAndLimits)
{
    STACK stack(2);
    EXPECT_TRUE(stack.isEmpty());
    // Popping an empty stack gives 0, the same as a stored 0 would; isEmpty tells them apart.
    EXPECT_EQ(stack.pop(), 0);
    EXPECT_TRUE(stack.push(7));
    EXPECT_TRUE(stack.push(-1));
    EXPECT_TRUE(stack.isFull());
    // A refused push leaves the contents alone: the pops still give -1, then 7.
    EXPECT_FALSE(stack.push(9));
    EXPECT_EQ(stack.pop(), -1);
    EXPECT_EQ(stack.pop(), 7);
    EXPECT_EQ(stack.pop(), 0);

    STACK none(0);
    EXPECT_FALSE(none.push(1));
    EXPECT_EQ(none.viewCapacity(), 0);
}

} // namespace
