// Shape lists: the whole-list state operations (clip windows, knot display,
// the keep-knots mark, the members' queries) and the direction vectors that
// straight-segment members carry through rotation, copying and merging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <functional>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/tests/library_test.h"
#include "foundation/tests/model_test_support.h"
#include "geometry/rectangle.h"
#include "shapesets/shape_list.h"

namespace {

// Tests whole-list operations on a shape list by building small lists of rectangles, running one
// list call and reading the members back one by one. Table-driven cases pair a list call with the
// member state or answer it must give. The rest follow the direction vector set on a rectangle
// through rotation, duplication and merging, ending with random lists checked against a separate
// grouping model. The lists do not own their members, so the tests end by calling deleteAll, and
// they check for a pending error after the list calls before trusting results.
class ShapeListMembers : public LibraryTest {};

// A rectangle whose closed and recorded-transform answers are scripted and
// whose queries are counted.
class QUERY_SHAPE : public RECTANGLE {
public:
    // The base rectangle only supplies valid geometry; the two scripted answers do not depend on
    // it.
    QUERY_SHAPE(Boolean closed_answer, Boolean recorded_answer)
        : RECTANGLE(LONG_POINT(0, 0), LONG_POINT(4, 4), RECTANGLE::newArgs()), closed(closed_answer),
          recorded(recorded_answer)
    {
    }
    Boolean isClosed() override
    {
        ++closedCalls;
        return closed;
    }
    // Keeps the t it was given, so a test can tell that the list passed the caller's value through
    // to the member.
    Boolean viewRecordedTransform(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float t) override
    {
        ++recordedCalls;
        lastT = t;
        return recorded;
    }
    Boolean closed, recorded;
    int closedCalls = 0, recordedCalls = 0;
    // Starts at a value the test does not pass, so a member that was skipped cannot look as if it
    // had received t.
    float lastT = -1.0f;
};

RECTANGLE *memberRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return new RECTANGLE(LONG_POINT(x0, y0), LONG_POINT(x1, y1), RECTANGLE::newArgs());
}

// Makes a 5 x 5 square whose left edge is x0. Callers space x0 by 10, which leaves the squares in
// separate columns, so an x coordinate found in a merged shape tells which member it came from.
RECTANGLE *directed(int32_t x0, float dx, float dy)
{
    RECTANGLE *r = memberRect(x0, 0, x0 + 5, 5);
    const FLOAT_POINT d(dx, dy);
    r->setFacetNormal(&d);
    return r;
}

// Takes a snapshot of the members in list order. The pointers are borrowed: they are valid only
// until the members are deleted, so take a new snapshot after an operation that changes the list.
std::vector<GEOM_COMP *> membersOf(SHAPE_LIST &list)
{
    std::vector<GEOM_COMP *> out;
    for (int32_t i = 0; i < list.viewCount(); ++i) {
        GEOM_COMP *m = nullptr;
        list.viewAt(i, &m);
        out.push_back(m);
    }
    return out;
}

// Every whole-list state operation reaches every member, and each reaches
// the member state it names.
TEST_F(ShapeListMembers, StateOperationsReachEveryMember)
{
    // Four different values, so an edge that is swapped or lost on the way to a member makes the
    // comparison fail.
    const BBOX box(2, 3, 40, 50);
    struct CASE {
        const char *name;
        std::function<void(SHAPE_LIST &)> prepare;  // run before, on the list
        std::function<void(SHAPE_LIST &)> op;
        std::function<bool(GEOM_COMP *)> holds;
    };
    // The returned check copies w, because that parameter is gone once this lambda returns, but
    // refers to box, which lives until the test ends.
    auto inUse = [&](SHAPE_WINDOW w) {
        return [&, w](GEOM_COMP *g) { return !g->isWindowIdle(w) && g->viewWindow(w) == box; };
    };
    auto idle = [](SHAPE_WINDOW w) { return [w](GEOM_COMP *g) { return bool(g->isWindowIdle(w)); }; };
    auto none = [](SHAPE_LIST &) {};
    // The drop and hide rows first put the state in use, so their checks cannot pass merely
    // because it was never set; setMark 0 likewise starts from a non-zero mark. The third box is
    // prepared through the members themselves, with the range 0 to -1 standing for the whole list.
    const CASE cases[] = {
        {"setFirstBox", none, [&](SHAPE_LIST &l) { l.setFirstBox(box); }, inUse(DISPLAY_WINDOW)},
        {"setSecondBox", none, [&](SHAPE_LIST &l) { l.setSecondBox(box); }, inUse(INTERIOR_WINDOW)},
        {"setFourthBox", none, [&](SHAPE_LIST &l) { l.setFourthBox(box); }, inUse(KNOT_WINDOW)},
        {"useFirstBox", none, [](SHAPE_LIST &l) { l.useFirstBox(); },
         [](GEOM_COMP *g) { return !g->isWindowIdle(DISPLAY_WINDOW); }},
        {"useSecondBox", none, [](SHAPE_LIST &l) { l.useSecondBox(); },
         [](GEOM_COMP *g) { return !g->isWindowIdle(INTERIOR_WINDOW); }},
        {"useFourthBox", none, [](SHAPE_LIST &l) { l.useFourthBox(2.5f); },
         [](GEOM_COMP *g) { return !g->isWindowIdle(KNOT_WINDOW) && g->viewKnotScale() == 2.5f; }},
        {"dropFirstBox", [](SHAPE_LIST &l) { l.useFirstBox(); }, [](SHAPE_LIST &l) { l.dropFirstBox(); },
         idle(DISPLAY_WINDOW)},
        {"dropSecondBox", [](SHAPE_LIST &l) { l.useSecondBox(); }, [](SHAPE_LIST &l) { l.dropSecondBox(); },
         idle(INTERIOR_WINDOW)},
        {"dropThirdBox", [&](SHAPE_LIST &l) { l.forEachInRange(0, -1, [&](GEOM_COMP *g) { g->setRbandBBox(box); }); },
         [](SHAPE_LIST &l) { l.dropThirdBox(TRUE); }, idle(RBAND_WINDOW)},
        {"dropFourthBox", [](SHAPE_LIST &l) { l.useFourthBox(1.0f); }, [](SHAPE_LIST &l) { l.dropFourthBox(); },
         idle(KNOT_WINDOW)},
        {"setMark 1", none, [](SHAPE_LIST &l) { l.setMark(1); }, [](GEOM_COMP *g) { return bool(g->viewKeepKnots()); }},
        {"setMark 0", [](SHAPE_LIST &l) { l.setMark(7); }, [](SHAPE_LIST &l) { l.setMark(0); },
         [](GEOM_COMP *g) { return !g->viewKeepKnots(); }},
        {"showBand",
         [](SHAPE_LIST &l) { l.forEachInRange(0, -1, [](GEOM_COMP *g) { g->setShowKnotsSetting(TRUE); }); },
         [](SHAPE_LIST &l) { l.showBand(); }, [](GEOM_COMP *g) { return bool(g->areKnotsShown()); }},
        {"hideBand",
         [](SHAPE_LIST &l) {
             // Repeats the steps of the showBand row, so that hideBand starts from members whose
             // knots are shown.
             l.forEachInRange(0, -1, [](GEOM_COMP *g) { g->setShowKnotsSetting(TRUE); });
             l.showBand();
         },
         [](SHAPE_LIST &l) { l.hideBand(); }, [](GEOM_COMP *g) { return !g->areKnotsShown(); }},
    };
    for (const CASE &c : cases) {
        // A fresh list for each row keeps state set by one operation from satisfying the check of
        // the next.
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        for (int i = 0; i < 3; ++i)
            list.addAtEnd(memberRect(10 * i, 0, 10 * i + 5, 5));
        c.prepare(list);
        // Checked before the operation runs, so an error raised by the preparation is not blamed
        // on the operation.
        ASSERT_FALSE(errorPending()) << c.name;
        c.op(list);
        ASSERT_FALSE(errorPending()) << c.name;
        int index = 0;
        for (GEOM_COMP *g : membersOf(list))
            EXPECT_TRUE(c.holds(g)) << c.name << " member " << index++;
        list.deleteAll();
    }
}

// anyMember asks every member and ORs the answers; allMembers stops at the
// first member that is not closed, and an empty list answers TRUE.
TEST_F(ShapeListMembers, QueriesCombineTheMembersAnswers)
{
    struct CASE {
        std::vector<bool> closed, recorded;
        bool all, any;
        // Shows where allMembers stops: with closed answers true, false, true it asks two members
        // and never reaches the third.
        int closed_asked;  // members asked whether closed
    };
    const CASE cases[] = {
        {{}, {}, true, false, 0},
        {{true, true, true}, {false, false, false}, true, false, 3},
        {{true, false, true}, {false, true, false}, false, true, 2},
        {{false, true, true}, {false, false, true}, false, true, 1},
    };
    for (const CASE &c : cases) {
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        std::vector<QUERY_SHAPE *> shapes;
        for (size_t i = 0; i < c.closed.size(); ++i) {
            shapes.push_back(new QUERY_SHAPE(c.closed[i], c.recorded[i]));
            list.addAtEnd(shapes.back());
        }
        EXPECT_EQ(bool(list.allMembers()), c.all);
        EXPECT_EQ(bool(list.anyMember(nullptr, nullptr, 0.25f)), c.any);
        int asked = 0;
        for (QUERY_SHAPE *s : shapes) {
            asked += s->closedCalls;
            // The count is one even for members after the first TRUE. With recorded answers false,
            // true, false the result is settled at the second member, yet the third must still be
            // asked.
            EXPECT_EQ(s->recordedCalls, 1) << "every member is asked for its recorded transform";
            EXPECT_EQ(s->lastT, 0.25f);
        }
        EXPECT_EQ(asked, c.closed_asked);
        ASSERT_FALSE(errorPending());
        // Must come after the counters are read, since it deletes the shapes that hold them.
        list.deleteAll();
    }
}

// A rotation turns the direction of the members in the range with them;
// a member without a direction stays without one.
TEST_F(ShapeListMembers, RotationTurnsTheDirections)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    RECTANGLE *a = directed(0, 1.0f, 0.0f), *b = memberRect(10, 0, 15, 5), *c = directed(20, 0.6f, 0.8f);
    list.addAtEnd(a);
    list.addAtEnd(b);
    list.addAtEnd(c);
    // acos(0) is half of pi, a quarter turn in radians.
    const float quarter = float(std::acos(0.0));
    // The range 0 to 1 includes both ends, so a and b are rotated and c, at index 2, is not.
    list.rotate(quarter, LONG_POINT(0, 0), 0, 1);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(a->viewFacetNormal(), nullptr);
    // The quarter turn takes (1, 0) to (0, 1), but the cosine of the rounded angle is not exactly
    // zero, hence the tolerance. The members outside the range are compared exactly, because no
    // arithmetic may touch them.
    EXPECT_NEAR(a->viewFacetNormal()->x, 0.0f, 1e-6);
    EXPECT_NEAR(a->viewFacetNormal()->y, 1.0f, 1e-6);
    EXPECT_EQ(b->viewFacetNormal(), nullptr);
    EXPECT_EQ(c->viewFacetNormal()->x, 0.6f) << "outside the range";
    EXPECT_EQ(c->viewFacetNormal()->y, 0.8f);
    list.deleteAll();
}

// Copies of directed members carry the direction; so does the merged shape
// (the first member's).
TEST_F(ShapeListMembers, CopiesAndMergesCarryTheDirection)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    // Both components are exact in binary floating point, so the copies can be compared without a
    // tolerance.
    list.addAtEnd(directed(0, 0.25f, -0.5f));
    list.addAtEnd(memberRect(10, 0, 15, 5));
    SHAPE_LIST *copy = nullptr;
    Boolean is_new = FALSE;
    list.duplicate(&copy, nullptr, &is_new);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(copy, nullptr);
    const std::vector<GEOM_COMP *> copies = membersOf(*copy);
    ASSERT_EQ(copies.size(), 2u);
    // The cast makes no run-time check; it relies on the copies being of the same kind as the
    // rectangles they were made from.
    const FLOAT_POINT *d = static_cast<POLYSTR *>(copies[0])->viewFacetNormal();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, 0.25f);
    EXPECT_EQ(d->y, -0.5f);
    EXPECT_EQ(static_cast<POLYSTR *>(copies[1])->viewFacetNormal(), nullptr);

    CONTROLLED_STR *merged = nullptr;
    // The second member has no direction and the merge still succeeds, unlike mergeByDirection,
    // which refuses such a list.
    list.mergeIntoOneShape(&merged);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(merged->viewFacetNormal(), nullptr);
    EXPECT_EQ(merged->viewFacetNormal()->x, 0.25f);
    // The merged shape is a separate object that belongs to the caller. The source list keeps its
    // own members, which are deleted at the end.
    delete merged;
    // Members go first, while the list can still reach them; deleting the list object alone would
    // leave them alive.
    copy->deleteAll();
    delete copy;
    list.deleteAll();
}

// Members whose directions agree within 0.05 of each group's first member
// become one shape per group, in the order of the groups' first members.
TEST_F(ShapeListMembers, MergeByDirectionGroupsAgreeingMembers)
{
    struct CASE {
        std::vector<FLOAT_POINT> directions;
        std::vector<uint32_t> loops_per_shape;
    };
    // In the first row (1.04, 0.03) joins (1, 0), while (0, 1.06) is 0.06 from (0, 1) and stays
    // alone, giving 2, 1, 1. In the second, a y difference of exactly 0.05 still agrees, so the
    // limit is inclusive.
    const CASE cases[] = {
        {{{1, 0}, {0, 1}, {1.04f, 0.03f}, {0, 1.06f}}, {2, 1, 1}},
        {{{1, 0}, {1.05f, -0.05f}, {1.1f, 0}}, {2, 1}},  // 1.1 is 0.1 from the group's first
        {{{0, 1}}, {1}},
        {{}, {}},
    };
    for (const CASE &c : cases) {
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        for (size_t i = 0; i < c.directions.size(); ++i)
            list.addAtEnd(directed(int32_t(10 * i), c.directions[i].x, c.directions[i].y));
        list.mergeByDirection();
        ASSERT_FALSE(errorPending());
        // The members are read again because the merge changes what the list holds; expected
        // values come from the table's directions, not from the shapes added earlier.
        const std::vector<GEOM_COMP *> merged = membersOf(list);
        ASSERT_EQ(merged.size(), c.loops_per_shape.size());
        size_t first = 0;  // index of each group's first member
        std::vector<bool> taken(c.directions.size(), false);
        for (size_t k = 0; k < merged.size(); ++k) {
            auto *shape = dynamic_cast<CONTROLLED_STR *>(merged[k]);
            ASSERT_NE(shape, nullptr);
            uint32_t loops = 0;
            PERSD_ARRAY *sizes = nullptr;
            shape->viewNumPtsOfLoops(loops, &sizes);
            EXPECT_EQ(loops, c.loops_per_shape[k]) << "shape " << k;
            // Moves to the lowest index not yet in a group. In the first row shape 0 takes members
            // 0 and 2, shape 1 takes 1, and shape 2 then skips to 3. The search stays in bounds
            // because the number of shapes was checked against the table, whose counts must fit
            // its directions.
            while (taken[first])
                ++first;
            const FLOAT_POINT d = c.directions[first];
            for (size_t i = first; i < c.directions.size(); ++i)
                if (std::fabs(c.directions[i].x - d.x) <= 0.05f && std::fabs(c.directions[i].y - d.y) <= 0.05f)
                    taken[i] = true;
            ASSERT_NE(shape->viewFacetNormal(), nullptr);
            // Exact equality requires the first member's own direction, not an average over the
            // group.
            EXPECT_EQ(shape->viewFacetNormal()->x, d.x) << "shape " << k;
            EXPECT_EQ(shape->viewFacetNormal()->y, d.y) << "shape " << k;
            FLOAT_BBOX box;
            shape->viewBBox(box);
            // Members stand at x = 10 * index and a group's first member has its lowest index, so
            // the left edge of the merged box identifies it: 30 for a group starting at member 3.
            EXPECT_EQ(box.left, float(10 * first)) << "shape " << k << " starts with its group's first member";
        }
        list.deleteAll();
    }
}

// Random lists of directed members, directions on a grid fine enough that
// agreement is not transitive, against a plain grouping model: each group
// is its first remaining member and every later one within 0.05 of it.
TEST_F(ShapeListMembers, MergeByDirectionMatchesAGroupingModel)
{
    // A fixed seed; LW_SHAPE_MERGE_SEED replays another.  The seed is in every failure.
    const uint32_t seed = uint32_t(modelEnvNumber("LW_SHAPE_MERGE_SEED", 20261215));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("merge by direction seed %u\n", seed);
    std::mt19937 rng(seed);
    for (int round = 0; round < 40; ++round) {
        // One to eight members; the empty list is covered by the table test.
        const int n = 1 + int(rng() % 8);
        std::vector<FLOAT_POINT> directions;
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        for (int i = 0; i < n; ++i) {
            // Components are multiples of 0.03 from 0 to 0.12. One step apart agrees and two
            // steps, 0.06, do not, so order matters: 0, 0.03, 0.06 in one component gives two
            // groups, but 0.03, 0, 0.06 gives one.
            directions.emplace_back(0.03f * float(rng() % 5), 0.03f * float(rng() % 5));
            list.addAtEnd(directed(10 * i, directions.back().x, directions.back().y));
        }
        // The model: groups of member indices, in the order made.
        std::vector<std::vector<int>> groups;
        std::vector<int> rest(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            rest[size_t(i)] = i;
        // Ends because the front member agrees with itself, so each pass removes at least one
        // index. Both halves keep their order, which leaves the indices in a group ascending.
        while (!rest.empty()) {
            const FLOAT_POINT d = directions[size_t(rest.front())];
            std::vector<int> group, others;
            for (int i : rest) {
                const FLOAT_POINT e = directions[size_t(i)];
                const bool agrees = std::fabs(e.x - d.x) <= 0.05f && std::fabs(e.y - d.y) <= 0.05f;
                (agrees ? group : others).push_back(i);
            }
            groups.push_back(group);
            rest = others;
        }
        list.mergeByDirection();
        ASSERT_FALSE(errorPending()) << "seed " << seed << " round " << round;
        const std::vector<GEOM_COMP *> merged = membersOf(list);
        ASSERT_EQ(merged.size(), groups.size()) << "seed " << seed << " round " << round;
        for (size_t k = 0; k < groups.size(); ++k) {
            auto *shape = dynamic_cast<CONTROLLED_STR *>(merged[k]);
            ASSERT_NE(shape, nullptr);
            uint32_t loops = 0;
            PERSD_ARRAY *sizes = nullptr;
            shape->viewNumPtsOfLoops(loops, &sizes);
            EXPECT_EQ(loops, groups[k].size()) << "seed " << seed << " round " << round << " shape " << k;
            // The loops come in member order: the first knot of loop j lies
            // in member groups[k][j]'s column.
            int32_t knot = 0;
            // knot is the index where loop j starts, the sum of the sizes of the loops before it.
            for (size_t j = 0; j < groups[k].size() && sizes != nullptr; ++j) {
                // Only the column is checked, so the test does not depend on which corner a loop
                // starts from. For a group of members 0 and 2, the second loop must start between
                // x = 20 and 25.
                EXPECT_GE(shape->viewKnot(knot).x, float(10 * groups[k][j])) << "seed " << seed;
                EXPECT_LE(shape->viewKnot(knot).x, float(10 * groups[k][j] + 5)) << "seed " << seed;
                knot += int32_t(reinterpret_cast<const uint32_t *>(sizes->viewData())[j]);
            }
        }
        list.deleteAll();
    }
}

// A member without a direction is refused and nothing changes.
TEST_F(ShapeListMembers, MergeByDirectionRefusesUndirectedMembers)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    // The directed member comes first, so a merge that began work before finding the undirected
    // one would show up as a changed list.
    RECTANGLE *a = directed(0, 1, 0), *b = memberRect(10, 0, 15, 5);
    list.addAtEnd(a);
    list.addAtEnd(b);
    list.mergeByDirection();
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    // Cleared only after the code has been read, and before the list is used again, so the
    // expected error does not carry over into later calls.
    clearError();
    const std::vector<GEOM_COMP *> after = membersOf(list);
    ASSERT_EQ(after.size(), 2u);
    // Comparing pointers shows that the list still holds the original objects in their order, not
    // equal copies.
    EXPECT_EQ(after[0], a);
    EXPECT_EQ(after[1], b);
    list.deleteAll();
}

} // namespace
