/*
 * Tests an array of 32-bit values, an ordered list of seed records and a random generator, with
 * one fixture for each built on LibraryTest. The array and list cases also check the pending
 * error, which carries over from one constructor to the next within a test. The generator cases
 * compare draws with literal sequences, so a change to the arithmetic or to the order of draws
 * shows up as a mismatch.
 */
#include <climits>
#include <vector>

#include "foundation/long_array.h"
#include "foundation/random_generator.h"
#include "foundation/seed_list.h"
#include "foundation/tests/library_test.h"

namespace {

class LongArray : public LibraryTest {};

TEST_F(LongArray, CopyIsIndependent)
{
    LONG_ARRAY a(4, ImplConstr{});
    ASSERT_FALSE(errorPending());
    for (int32_t i = 0; i < 4; ++i)
        a.elementAt(i) = i * 10 - 5;
    LONG_ARRAY b(&a, ImplConstr{});
    ASSERT_EQ(b.viewCount(), 4);
    ASSERT_NE(b.viewData(), a.viewData());
    // Entry 2 was 15 in both arrays; b must still read 15 afterwards, which shows it has its own
    // buffer.
    a.elementAt(2) = 99;
    EXPECT_EQ((std::vector<int32_t>(b.viewData(), b.viewData() + 4)), (std::vector<int32_t>{-5, 5, 15, 25}));

    // Copying from a longer array fills only this one.
    LONG_ARRAY small(2, ImplConstr{});
    // Only the first two values of a, -5 and 5, fit; the 99 at index 2 is left behind.
    small._copyFrom(&a);
    EXPECT_EQ(small.elementAt(1), 5);
    EXPECT_FALSE(errorPending());
}

TEST_F(LongArray, FailuresLeaveNoBuffer)
{
    // The rejected count is kept as given, so a nonzero viewCount is no proof of a buffer.
    LONG_ARRAY negative(-3, ImplConstr{});
    EXPECT_EQ(negative.viewData(), nullptr);
    EXPECT_EQ(negative.viewCount(), -3);
    EXPECT_STREQ(errorWhere[0], "LONG_ARRAY::LONG_ARRAY( long, ImplConstr)");
    EXPECT_EQ(errorCode[0], ERR_OUT_OF_MEMORY);

    // With the error still pending nothing is allocated.
    LONG_ARRAY pending(5, ImplConstr{});
    EXPECT_EQ(pending.viewData(), nullptr);
    EXPECT_EQ(pending.viewCount(), 0);
    LONG_ARRAY copy(&pending, ImplConstr{});
    EXPECT_EQ(copy.viewData(), nullptr);
    EXPECT_EQ(takeError(), ERR_OUT_OF_MEMORY);
}

class SeedList : public LibraryTest {
protected:
    static SEED_RECORD seed(int16_t l1, int16_t l2, int16_t l3, int16_t high = 0)
    {
        return SEED_RECORD{{{l1, high}, {l2, high}, {l3, high}}};
    }
    std::vector<SEED_RECORD *> members(SEED_LIST &list)
    {
        std::vector<SEED_RECORD *> out;
        LL_Member m = nullptr;
        Boolean found = FALSE;
        for (list.viewFirst(&m, &found); found; list.viewNext(&m, &found))
            out.push_back(static_cast<SEED_RECORD *>(m));
        return out;
    }
};

// Records sort by their three low values, compared first to last: -7 precedes 5, and among the
// fives (-1, 9) precedes (0, 0), then (0, 1). The twin differs from middle only in its high value
// 42, so it counts as a duplicate.
TEST_F(SeedList, KeepsLowValuesInOrderWithoutDuplicates)
{
    SEED_RECORD middle = seed(5, 0, 0), low = seed(-7, 100, 100), high = seed(5, 0, 1), between = seed(5, -1, 9),
                top = seed(300, 0, 0), twin = seed(5, 0, 0, 42);
    SEED_LIST list;
    struct Step {
        SEED_RECORD *record;
        bool added;
    } steps[] = {{&middle, true}, {&low, true}, {&high, true}, {&between, true}, {&top, true}, {&twin, false}};
    for (const Step &s : steps) {
        // Preset to the opposite of the expected answer, so a call that left it untouched would
        // fail the check.
        Boolean added = !s.added;
        list.addInOrder(s.record, &added);
        EXPECT_EQ(bool(added), s.added);
    }
    EXPECT_EQ(members(list), (std::vector<SEED_RECORD *>{&low, &between, &middle, &high, &top}));
    EXPECT_FALSE(errorPending());
}

class RandomGenerator : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Generators share state, so a fill made by one test would otherwise reach the next and
        // upset the zeros expected before seeding.
        RANDOM_GENERATOR::resetSharedState();
    }
    static std::vector<int32_t> draw(RANDOM_GENERATOR &g, int n)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(g.next());
        return out;
    }
};

// Stored seeds must replay these exact values.
TEST_F(RandomGenerator, SequencesOfStoredSeeds)
{
    RANDOM_GENERATOR g;
    g.setSeed(-1);
    EXPECT_EQ(draw(g, 5), (std::vector<int32_t>{893351816, 197493099, 1624379149, 1137522503, 1998097157}));
    g.setSeed(0);
    EXPECT_EQ(draw(g, 2), (std::vector<int32_t>{893351816, 197493099}));
    g.setSeed(-5);
    EXPECT_EQ(g.viewSeed(), -5);
    std::vector<int32_t> first = draw(g, 10);
    EXPECT_EQ(std::vector<int32_t>(first.begin(), first.begin() + 2), (std::vector<int32_t>{371215210, 1461168109}));
    g.setSeed(-5);
    EXPECT_EQ(draw(g, 10), first);
    // Its negation, 2147483648, does not fit in int32_t.
    g.setSeed(INT32_MIN);
    EXPECT_EQ(g.next(), 893351816) << "the most negative seed starts from 1";
}

TEST_F(RandomGenerator, PositiveSeedOnlyMovesTheCurrentValue)
{
    RANDOM_GENERATOR g;
    g.setSeed(7);  // before any fill: starts from 1
    EXPECT_EQ(g.next(), 893351816);

    g.setSeed(-1);
    draw(g, 3);
    // Three draws of the -1 sequence are used up; the next two still match its fourth and fifth
    // values, so this seed does not restart it.
    g.setSeed(7);
    EXPECT_EQ(draw(g, 3), (std::vector<int32_t>{1137522503, 1998097157, 823564440}));
}

TEST_F(RandomGenerator, UnseededGivesZeroAndSeededStaysInRange)
{
    RANDOM_GENERATOR g;
    EXPECT_EQ(draw(g, 3), (std::vector<int32_t>{0, 0, 0}));
    for (int32_t s : {-1, -123456, INT32_MAX}) {
        g.setSeed(s);
        bool inRange = true;
        for (int32_t v : draw(g, 5000))
            inRange = inRange && v >= 1 && v <= 2147483646;
        EXPECT_TRUE(inRange) << s;
    }
}

TEST_F(RandomGenerator, RuntimeSequenceIsTheClassicOne)
{
    runtimeSrand(1);
    std::vector<int32_t> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(runtimeRand());
    EXPECT_EQ(values, (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
    runtimeSrand(1);
    EXPECT_EQ(runtimeRand(), 41);
}

} // namespace
