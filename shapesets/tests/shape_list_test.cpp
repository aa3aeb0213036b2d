// Shape lists: ranged operations over members, the box union, the stored
// form and its damage checks, and a random walk against a plain model.
#include <gtest/gtest.h>

#include "geometry/polypoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/model_test_support.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "shapesets/shape_list.h"
#include "shapesets/shape_set_algebra.h"

namespace {

class ShapeLists : public LibraryTest {};

RECTANGLE *listRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return new RECTANGLE(LONG_POINT(x0, y0), LONG_POINT(x1, y1), RECTANGLE::newArgs());
}

FLOAT_BBOX listBoxOf(GEOM_COMP *g)
{
    FLOAT_BBOX b;
    g->viewBBox(b);
    return b;
}

// Three unit-apart rectangles; moveBy over a range moves exactly the
// selected members.
TEST_F(ShapeLists, RangesSelectTheDocumentedMembers)
{
    struct CASE {
        int32_t start, end;
        std::vector<bool> moved;
    };
    const CASE cases[] = {
        {0, -1, {true, true, true}},  {1, -1, {false, false, false}}, {1, 2, {false, true, true}},
        {0, 0, {true, false, false}}, {2, 1, {false, false, false}},  {-1, 1, {false, false, false}},
        {1, 9, {false, true, true}},
    };
    for (const CASE &c : cases) {
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        std::vector<GEOM_COMP *> shapes;
        for (int i = 0; i < 3; ++i) {
            shapes.push_back(listRect(10 * i, 0, 10 * i + 5, 5));
            list.addAtEnd(shapes.back());
        }
        std::vector<FLOAT_BBOX> before;
        for (GEOM_COMP *g : shapes)
            before.push_back(listBoxOf(g));
        list.moveBy(3, 4, c.start, c.end);
        ASSERT_FALSE(errorPending());
        for (size_t i = 0; i < shapes.size(); ++i) {
            FLOAT_BBOX after = listBoxOf(shapes[i]);
            EXPECT_EQ(after.left != before[i].left, c.moved[i]) << c.start << ".." << c.end << " member " << i;
            if (c.moved[i]) {
                EXPECT_NEAR(after.left - before[i].left, 3, 1e-4);
                EXPECT_NEAR(after.top - before[i].top, 4, 1e-4);
            }
        }
        list.deleteAll();
        EXPECT_EQ(list.viewCount(), 0);
    }
}

TEST_F(ShapeLists, TinyMovesAreIgnoredAndTheCurrentPositionIsKept)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    RECTANGLE *a = listRect(0, 0, 5, 5), *b = listRect(10, 10, 20, 20);
    list.addAtEnd(a);
    list.addAtEnd(b);
    GEOM_COMP *m = nullptr;
    Boolean found = FALSE;
    list.viewFirst(&m, &found);
    list.moveBy(0.0005f, -0.0005f);
    EXPECT_EQ(listBoxOf(a).left, 0);
    list.rotate(float(M_PI), LONG_POINT(10, 10));
    // The walk inside rotate left the position on the first member.
    list.viewNext(&m, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(m, b);
    EXPECT_NEAR(listBoxOf(a).left, 15, 1e-3);
    list.deleteAll();
}

TEST_F(ShapeLists, BoxUnionSkipsEmptyBoxesAndEmptyListsGiveTheEmptyBox)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    FLOAT_BBOX fb;
    BBOX ib;
    list.viewBoundingBox(&fb);
    list.viewBoundingBox(&ib);
    EXPECT_TRUE(fb.right < fb.left);
    EXPECT_EQ(ib.right, -1);
    EXPECT_EQ(list.viewFirstType(), 0);
    list.addAtEnd(listRect(2, 3, 5, 7));
    list.addAtEnd(listRect(-4, 10, 1, 12));
    list.viewBoundingBox(&ib);
    EXPECT_EQ(ib.left, -4);
    EXPECT_EQ(ib.top, 3);
    EXPECT_EQ(ib.right, 5);
    EXPECT_EQ(ib.bottom, 12);
    list.viewBoundingBox(&ib, 1, 1);
    EXPECT_EQ(ib.left, -4);
    EXPECT_EQ(ib.top, 10);
    EXPECT_NE(list.viewFirstType(), 0);
    list.deleteAll();
}

// Destroying the list leaves the members alive.
TEST_F(ShapeLists, TheListDoesNotOwnItsMembers)
{
    RECTANGLE *a = listRect(0, 0, 5, 5);
    {
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        list.addAtEnd(a);
    }
    EXPECT_EQ(listBoxOf(a).right, 5);
    delete a;
}

// The 8-byte body is the object's own header word followed by the member
// count; the record holds the count, and the head and tail links.
TEST_F(ShapeLists, StoredBodyIsByteExact)
{
    MEM_PERS_FILE file;
    SHAPE_LIST *list = new SHAPE_LIST(SHAPE_LIST::newArgs());
    list->addAtEnd(listRect(0, 0, 5, 5));
    list->addAtEnd(listRect(1, 1, 2, 2));
    list->storeTree(&file);
    ASSERT_FALSE(errorPending());
    const auto &e = file.entities.at(list->viewObjectId());
    EXPECT_EQ(e.classNumber, SHAPE_LIST_TYPE);
    const std::vector<unsigned char> body = {0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<unsigned char>(e.data.begin(), e.data.begin() + e.size), body);
    ASSERT_EQ(e.refs.size(), 2u);
    EXPECT_NE(e.refs[0], 0);
    EXPECT_NE(e.refs[1], 0);
    list->deleteAll();
    delete list;
}

TEST_F(ShapeLists, DamagedRecordsAreRefused)
{
    // Each case writes a damaged list into the file and returns its id.
    struct CASE {
        const char *name;
        int32_t (*make)(MEM_PERS_FILE &file);
    };
    const CASE cases[] = {
        {"a shape where a link belongs",
         [](MEM_PERS_FILE &file) {
             RECTANGLE *r = listRect(0, 0, 5, 5);
             r->storeTree(&file);
             const int32_t rid = r->viewObjectId();
             file.unloadObjects();
             return file.putEntity(SHAPE_LIST_TYPE, {1, 0, 0, 0}, {rid, rid});
         }},
        {"a member that is not a shape",
         [](MEM_PERS_FILE &file) {
             SHAPE_LIST *list = new SHAPE_LIST(SHAPE_LIST::newArgs());
             static_cast<PERS_LINKED_LIST *>(list)->addAtEnd(new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs()));
             list->storeTree(&file);
             const int32_t id = list->viewObjectId();
             file.unloadObjects();
             return id;
         }},
    };
    for (const CASE &c : cases) {
        MEM_PERS_FILE file;
        const int32_t id = c.make(file);
        ASSERT_FALSE(errorPending()) << c.name;
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        if (!errorPending()) {
            auto *list = dynamic_cast<SHAPE_LIST *>(object);
            ASSERT_NE(list, nullptr);
            FLOAT_BBOX box;
            list->viewBoundingBox(&box);
        }
        EXPECT_TRUE(errorPending()) << c.name;
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
        clearError();
    }
}

// Members pair by index; those beyond the other list's end pair with its
// last member.  Transforms scale about the origin.
TEST_F(ShapeLists, TransformsPairByIndexAndTheLastPartnerRepeats)
{
    const float twice[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    const float thrice[9] = {3, 0, 0, 0, 3, 0, 0, 0, 1};
    struct CASE {
        bool multiply;
        int32_t start, end;
        std::vector<float> rights; // members' right edges afterwards
    };
    const CASE cases[] = {
        {false, 0, -1, {4, 6, 6}},
        {false, 1, 2, {2, 6, 6}},
        {true, 0, -1, {4, 6, 6}},
        {false, 2, 1, {2, 2, 2}},
    };
    for (const CASE &c : cases) {
        SHAPE_LIST list(SHAPE_LIST::newArgs()), other(SHAPE_LIST::newArgs());
        for (int i = 0; i < 3; ++i)
            list.addAtEnd(listRect(0, 0, 2, 2));
        other.addAtEnd(listRect(0, 0, 1, 1));
        other.addAtEnd(listRect(0, 0, 1, 1));
        GEOM_COMP *m = nullptr;
        other.viewAt(0, &m);
        m->multiplyTransform(twice);
        other.viewAt(1, &m);
        m->multiplyTransform(thrice);
        if (c.multiply)
            list.multiplyTransforms(&other, c.start, c.end);
        else
            list.copyTransforms(&other, c.start, c.end);
        ASSERT_FALSE(errorPending());
        for (int32_t i = 0; i < 3; ++i) {
            list.viewAt(i, &m);
            EXPECT_NEAR(listBoxOf(m).right, c.rights[size_t(i)], 1e-4) << c.multiply << " " << c.start << ".." << c.end
                                                                   << " member " << i;
        }
        list.deleteAll();
        other.deleteAll();
    }
}

// Random adds, removals and moves against a vector of expected boxes; the
// list is stored and reloaded through a memory object file along the way.
TEST_F(ShapeLists, RandomOperationsMatchAPlainModel)
{
    // A fixed seed; LW_SHAPE_LIST_SEED replays another.  The seed is in every failure.
    const uint32_t seed = uint32_t(modelEnvNumber("LW_SHAPE_LIST_SEED", 20261216));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("shape list model seed %u\n", seed);
    std::mt19937 rng(seed);
    struct MODEL_SHAPE {
        float left, top;
    };
    for (int round = 0; round < 20; ++round) {
        MEM_PERS_FILE file;
        SHAPE_LIST *list = new SHAPE_LIST(SHAPE_LIST::newArgs());
        std::vector<MODEL_SHAPE> model;
        for (int step = 0; step < 60; ++step) {
            const int op = int(rng() % 4);
            const int32_t n = int32_t(model.size());
            if (op == 0 || n == 0) {
                int32_t x = int32_t(rng() % 100), y = int32_t(rng() % 100);
                list->addAtEnd(listRect(x, y, x + 3, y + 3));
                model.push_back({float(x), float(y)});
            } else if (op == 1) {
                int32_t i = int32_t(rng() % uint32_t(n));
                GEOM_COMP *m = nullptr;
                list->viewAt(i, &m);
                list->removeMember(m);
                delete m;
                model.erase(model.begin() + i);
            } else if (op == 2) {
                int32_t s = int32_t(rng() % uint32_t(n)), e = s + int32_t(rng() % 3);
                float dx = float(int(rng() % 9) - 4), dy = float(int(rng() % 9) - 4);
                list->moveBy(dx, dy, s, e);
                for (int32_t i = s; i <= e && i < n; ++i) {
                    model[size_t(i)].left += dx;
                    model[size_t(i)].top += dy;
                }
            } else {
                list->storeTree(&file);
                int32_t id = list->viewObjectId();
                file.unloadObjects();
                PERS_OBJECT *object = nullptr;
                file.viewObject(id, &object);
                list = dynamic_cast<SHAPE_LIST *>(object);
                ASSERT_NE(list, nullptr) << "seed " << seed;
            }
            ASSERT_FALSE(errorPending()) << "seed " << seed << " step " << step;
            ASSERT_EQ(list->viewCount(), int32_t(model.size())) << "seed " << seed;
            for (int32_t i = 0; i < int32_t(model.size()); ++i) {
                GEOM_COMP *m = nullptr;
                list->viewAt(i, &m);
                ASSERT_NE(m, nullptr);
                FLOAT_BBOX b = listBoxOf(m);
                ASSERT_NEAR(b.left, model[size_t(i)].left, 1e-3) << "seed " << seed << " step " << step;
                ASSERT_NEAR(b.top, model[size_t(i)].top, 1e-3) << "seed " << seed << " step " << step;
            }
        }
        // Members added since the last store live only in memory.
        list->deleteAll();
        delete list;
    }
}

// A rectangle whose interior is a fixed byte pattern: the members' own
// rasterisers are tested with them; here only the union matters.  It
// leaves bytes it does not set untouched, like a rasteriser drawing into
// a shared mask.
class PATTERN_SHAPE : public RECTANGLE {
public:
    explicit PATTERN_SHAPE(std::vector<char> bits)
        : RECTANGLE(LONG_POINT(0, 0), LONG_POINT(1, 1), RECTANGLE::newArgs()), pattern(std::move(bits))
    {
    }
    void loadInterior(Otype, char *buffer, const BBOX &, const int &) override
    {
        for (size_t i = 0; i < pattern.size(); ++i)
            if (pattern[i] != 0)
                buffer[i] = pattern[i];
    }
    std::vector<char> pattern;
};

TEST(ShapeListMaskSize, SizeFollowsBoxAndStep)
{
    struct CASE {
        BBOX box;
        int step;
        int64_t size;
    };
    const CASE cases[] = {
        {BBOX(0, 0, 9, 9), 1, 100},
        {BBOX(0, 0, 9, 9), 3, 10}, // 10 * (10 / 3) / 3
        {BBOX(0, 0, -1, -1), 1, 0},
        {BBOX(5, 5, 4, 9), 1, 0},
        {BBOX(0, 0, 9, 9), 0, -1},
        {BBOX(0, 0, 9, 9), -2, -1},
        // Spanning the 32-bit range: width and height overflow 32 bits.
        {BBOX(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 65536, int64_t(1) << 32},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(SHAPE_LIST::interiorMaskSize(c.box, c.step), c.size)
            << c.box.top << "," << c.box.left << "," << c.box.bottom << "," << c.box.right << " step " << c.step;
}

TEST_F(ShapeLists, InteriorIsTheUnionOfTheMembersMasks)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    auto *a = new PATTERN_SHAPE({1, 0, 0, 4});
    auto *b = new PATTERN_SHAPE({0, 2, 0, 8});
    list.addAtEnd(a);
    list.addAtEnd(b);
    // One guard byte past the 2 x 2 mask: nothing may be written there.
    std::vector<char> buf(5, 0x55);
    list.loadInterior(OTYPE_MASK, buf.data(), BBOX(0, 0, 1, 1), 1);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(buf, (std::vector<char>{1, 2, 0, 12, 0x55}));

    // A step below 1 is refused and leaves the buffer alone.
    std::vector<char> untouched(4, 0x33);
    list.loadInterior(OTYPE_MASK, untouched.data(), BBOX(0, 0, 1, 1), 0);
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_EQ(untouched, std::vector<char>(4, 0x33));
    list.deleteAll();
}

TEST_F(ShapeLists, CentroidIsTheMeanOfAllVertices)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    FLOAT_POINT c(7, 7);
    list.viewCentroid(&c);
    EXPECT_EQ(c.x, 0.0f); // no vertex at all
    EXPECT_EQ(c.y, 0.0f);

    list.addAtEnd(listRect(0, 0, 10, 10));
    list.addAtEnd(listRect(100, 0, 110, 10));
    struct CASE {
        int32_t start, end;
        float x, y;
    };
    const CASE cases[] = {{0, -1, 55, 5}, {0, 0, 5, 5}, {1, 1, 105, 5}};
    for (const CASE &k : cases) {
        list.viewCentroid(&c, k.start, k.end);
        ASSERT_FALSE(errorPending());
        EXPECT_NEAR(c.x, k.x, 1e-3) << k.start << ".." << k.end;
        EXPECT_NEAR(c.y, k.y, 1e-3) << k.start << ".." << k.end;
    }
    list.deleteAll();
}

std::vector<FLOAT_BBOX> boxesOf(SHAPE_LIST &list)
{
    std::vector<FLOAT_BBOX> out;
    for (int32_t i = 0; i < list.viewCount(); ++i) {
        GEOM_COMP *g = nullptr;
        list.viewAt(i, &g);
        out.push_back(listBoxOf(g));
    }
    return out;
}

std::vector<GEOM_COMP *> pointersOf(SHAPE_LIST &list)
{
    std::vector<GEOM_COMP *> out;
    for (int32_t i = 0; i < list.viewCount(); ++i) {
        GEOM_COMP *g = nullptr;
        list.viewAt(i, &g);
        out.push_back(g);
    }
    return out;
}

// Copies are new objects with the same shapes; a shape listed twice is
// copied once, so the copy shares it the same way; within a duplication
// pass the same list is copied once.
TEST_F(ShapeLists, DuplicateCopiesEachMemberOnce)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    GEOM_COMP *a = listRect(0, 0, 5, 5);
    GEOM_COMP *b = listRect(20, 0, 30, 8);
    list.addAtEnd(a);
    list.addAtEnd(b);
    list.addAtEnd(a);

    SHAPE_LIST *copy = nullptr;
    Boolean is_new = FALSE;
    list.duplicate(&copy, nullptr, &is_new);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(is_new);
    EXPECT_EQ(boxesOf(*copy), boxesOf(list));
    std::vector<GEOM_COMP *> got = pointersOf(*copy);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[0], a);
    EXPECT_NE(got[1], b);
    EXPECT_EQ(got[0], got[2]);
    // Moving the copy leaves the source alone.
    copy->moveBy(1, 1);
    EXPECT_NE(boxesOf(*copy), boxesOf(list));
    copy->removeMember(got[2]);
    copy->deleteAll();
    delete copy;

    list.removeMember(a);
    list.deleteAll();

    // The entity table knows stored objects by their ids.
    MEM_PERS_FILE file;
    SHAPE_LIST *stored = new SHAPE_LIST(SHAPE_LIST::newArgs());
    stored->addAtEnd(listRect(0, 0, 5, 5));
    stored->addAtEnd(listRect(20, 0, 30, 8));
    stored->storeTree(&file);
    ASSERT_FALSE(errorPending());
    PERS_OBJECT::beginEntityTable(8);
    SHAPE_LIST *first = nullptr;
    SHAPE_LIST *second = nullptr;
    Boolean first_new = FALSE;
    Boolean second_new = TRUE;
    stored->duplicate(&first, nullptr, &first_new);
    stored->duplicate(&second, nullptr, &second_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(first_new);
    EXPECT_FALSE(second_new);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->viewCount(), 2);
    EXPECT_EQ(boxesOf(*first), boxesOf(*stored));
    first->deleteAll();
    delete first;
    stored->deleteAll();
    delete stored;
}

// copyInto, with target of the same length and of another length: target
// ends holding copies, its old members are gone, the source is untouched.
TEST_F(ShapeLists, CopyIntoReplacesTheTargetsMembers)
{
    for (int target_count : {0, 2, 3}) {
        SHAPE_LIST source(SHAPE_LIST::newArgs());
        for (int i = 0; i < 2; ++i)
            source.addAtEnd(listRect(10 * i, 0, 10 * i + 5, 5));
        SHAPE_LIST target(SHAPE_LIST::newArgs());
        for (int i = 0; i < target_count; ++i)
            target.addAtEnd(listRect(100, 100 + i, 120, 130));
        source.copyInto(&target, nullptr);
        ASSERT_FALSE(errorPending()) << target_count;
        EXPECT_EQ(boxesOf(target), boxesOf(source)) << target_count;
        const std::vector<GEOM_COMP *> in_source = pointersOf(source);
        for (GEOM_COMP *g : pointersOf(target))
            EXPECT_EQ(std::count(in_source.begin(), in_source.end(), g), 0) << target_count;
        target.deleteAll();
        source.deleteAll();
    }
}

// A rectangle whose point path takes a set number of calls to finish; it
// logs each call under its name.
class STEPPED_SHAPE : public RECTANGLE {
public:
    STEPPED_SHAPE(char name, int calls, std::string *log)
        : RECTANGLE(LONG_POINT(0, 0), LONG_POINT(1, 1), RECTANGLE::newArgs()), name(name), left(calls), log(log)
    {
    }
    using RECTANGLE::loadPointPath;
    void loadPointPath(POINT_ARRAY *, Boolean *is_complete_ptr) override
    {
        *log += name;
        *is_complete_ptr = --left <= 0 ? TRUE : FALSE;
    }
    char name;
    int left;
    std::string *log;
};

// Calls until complete, on each list given in turn; the log shows which
// member loaded on each call and the completion flags returned.
TEST_F(ShapeLists, IncrementalLoadsWalkTheMembersAcrossCalls)
{
    std::string log;
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    list.addAtEnd(new STEPPED_SHAPE('a', 2, &log));
    list.addAtEnd(new STEPPED_SHAPE('b', 1, &log));
    list.addAtEnd(new STEPPED_SHAPE('c', 1, &log));
    std::string flags;
    Boolean complete = FALSE;
    for (int i = 0; i < 10 && !complete; ++i) {
        list.loadPointPath(nullptr, &complete);
        ASSERT_FALSE(errorPending());
        flags += complete ? '1' : '0';
    }
    EXPECT_EQ(log, "aabc");
    EXPECT_EQ(flags, "0001");

    // A list that does not hold the member stopped at loads nothing; the
    // load goes on in the list that does.
    SHAPE_LIST other(SHAPE_LIST::newArgs());
    other.addAtEnd(new STEPPED_SHAPE('x', 1, &log));
    log.clear();
    list.loadPointPath(nullptr, &complete); // a finishes; b is next
    EXPECT_FALSE(complete);
    other.loadPointPath(nullptr, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(log, "a");
    list.loadPointPath(nullptr, &complete);
    list.loadPointPath(nullptr, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(log, "abc");

    // An empty list is complete at once.
    SHAPE_LIST empty(SHAPE_LIST::newArgs());
    complete = FALSE;
    empty.loadPointPath(nullptr, &complete);
    EXPECT_TRUE(complete);
    other.deleteAll();
    list.deleteAll();
}

// A shape listed twice is deleted once by deleteAll.
TEST_F(ShapeLists, DeleteAllDeletesASharedMemberOnce)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    GEOM_COMP *a = listRect(0, 0, 5, 5);
    list.addAtEnd(a);
    list.addAtEnd(listRect(9, 9, 12, 12));
    list.addAtEnd(a);
    list.deleteAll();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(list.viewCount(), 0);
}

// Under the identity the perspective box is the box union; an empty range
// gives the empty box.
TEST_F(ShapeLists, PerspectiveBoxIsTheUnionOfTheMembersBoxes)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    list.addAtEnd(listRect(0, 0, 5, 5));
    list.addAtEnd(listRect(20, 10, 30, 40));
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    FLOAT_BBOX box;
    list._calPerspectiveBBox(identity, &box);
    ASSERT_FALSE(errorPending());
    FLOAT_BBOX plain;
    list.viewBoundingBox(&plain);
    EXPECT_EQ(box, plain);
    list._calPerspectiveBBox(identity, &box, 1, -1);
    EXPECT_EQ(box, FLOAT_BBOX(0, 0, -1, -1));
    list.deleteAll();
}

// The list of shape lists hands them out by ordinal and leaves them alive
// when it goes.
TEST_F(ShapeLists, ListOfShapeListsDoesNotOwnThem)
{
    SHAPE_LIST first(SHAPE_LIST::newArgs());
    SHAPE_LIST second(SHAPE_LIST::newArgs());
    second.addAtEnd(listRect(0, 0, 4, 4));
    {
        SHAPE_LIST_LIST lists;
        lists.addAtEnd(&first);
        lists.addAtEnd(&second);
        EXPECT_EQ(lists.viewListAt(0), &first);
        EXPECT_EQ(lists.viewListAt(1), &second);
        EXPECT_EQ(lists.viewListAt(2), nullptr);
        EXPECT_TRUE(errorPending());
        clearError();
    }
    EXPECT_EQ(second.viewCount(), 1);
    second.deleteAll();
}

// Each member in the range adds its band, taking the reference points'
// transforms when given; a refusal by a member (no algebra to make bands
// with) is a failure that stops the walk.
TEST_F(ShapeLists, BorderShapesOfTheMembersInTheRange)
{
    struct CASE {
        int32_t start, end;
        bool with_reference;
        bool without_algebra;
        Boolean failed;
        int32_t added;
    };
    const CASE cases[] = {
        {0, -1, false, false, FALSE, 3}, {1, 2, false, false, FALSE, 2}, {1, -1, false, false, FALSE, 0},
        {0, -1, true, false, FALSE, 3},  {0, -1, false, true, TRUE, 0},
    };
    const float moved[9] = {1, 0, 4, 0, 1, 2, 0, 0, 1};
    for (const CASE &c : cases) {
        if (c.without_algebra)
            installShapeAlgebra(nullptr);
        else
            installShapeSetAlgebra();
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        for (int i = 0; i < 3; ++i)
            list.addAtEnd(listRect(30 * i, 0, 30 * i + 20, 20));
        SHAPE_LIST out(SHAPE_LIST::newArgs());
        SHAPE_LIST points(SHAPE_LIST::newArgs());
        const LONG_POINT origin{0, 0};
        auto *point = new POLYPOINT(&origin, 1);
        point->multiplyTransform(moved);
        points.addAtEnd(point);
        EXPECT_EQ(list.addBorderShapes(&out, 1, 2, c.with_reference ? &points : nullptr, c.start, c.end), c.failed)
            << c.start << ".." << c.end;
        EXPECT_EQ(errorPending(), c.failed != FALSE);
        clearError();
        EXPECT_EQ(out.viewCount(), c.added) << c.start << ".." << c.end;
        for (int32_t i = 0; i < out.viewCount(); ++i) {
            GEOM_COMP *band = nullptr;
            out.viewAt(i, &band);
            float *m = nullptr;
            band->viewTransform(&m);
            EXPECT_EQ(m[2], c.with_reference ? 4.0f : 0.0f) << i;
        }
        out.deleteAll();
        list.deleteAll();
        points.deleteAll();
    }
    installShapeSetAlgebra();
}

// The merged shape holds every member's loop, in order, and covers the
// members' boxes; an empty list is refused.
TEST_F(ShapeLists, MergeKeepsEveryLoopInOrder)
{
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    CONTROLLED_STR *merged = nullptr;
    list.mergeIntoOneShape(&merged);
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_EQ(merged, nullptr);

    list.addAtEnd(listRect(0, 0, 10, 10));
    list.addAtEnd(listRect(20, 0, 30, 10));
    list.mergeIntoOneShape(&merged);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(merged, nullptr);
    uint32_t loops = 0;
    PERSD_ARRAY *sizes = nullptr;
    merged->viewNumPtsOfLoops(loops, &sizes);
    ASSERT_EQ(loops, 2u);
    GEOM_COMP *first = nullptr;
    list.viewAt(0, &first);
    const uint32_t each = uint32_t(first->viewNumPoints());
    EXPECT_EQ(merged->viewNumPoints(), int32_t(2 * each));
    EXPECT_EQ(merged->viewKnot(int32_t(each)).x, 20.0f);
    FLOAT_BBOX box;
    merged->viewBBox(box);
    FLOAT_BBOX all;
    list.viewBoundingBox(&all);
    EXPECT_EQ(box, all);
    delete merged;
    list.deleteAll();
}

} // namespace
