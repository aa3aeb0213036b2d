// Sub-loops of self-crossing loops and offsets of loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "shapesets/loop_crossing.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

using Segs = std::vector<std::pair<FLOAT_POINT, FLOAT_POINT>>;

// A loop of straight elements through the points in order, element i from
// point i to point i + 1 (the last back to the first).
std::unique_ptr<LOOP> ring(const Pts &points)
{
    auto loop = std::make_unique<LOOP>();
    for (size_t i = 0; i < points.size(); ++i)
        loop->addAShapeElmt(points[i], points[(i + 1) % points.size()]);
    loop->attachElmts();
    return loop;
}

Segs segs(const Pts &points)
{
    Segs out;
    for (size_t i = 0; i < points.size(); ++i)
        out.emplace_back(points[i], points[(i + 1) % points.size()]);
    return out;
}

void expectSegs(const LOOP &loop, const Segs &want)
{
    Segs got = ends(loop);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first.x, want[i].first.x, 1e-4) << "element " << i;
        EXPECT_NEAR(got[i].first.y, want[i].first.y, 1e-4) << "element " << i;
        EXPECT_NEAR(got[i].second.x, want[i].second.x, 1e-4) << "element " << i;
        EXPECT_NEAR(got[i].second.y, want[i].second.y, 1e-4) << "element " << i;
    }
}

float listArea(LOOP_LIST &list)
{
    float sum = 0;
    for (LOOP *loop : list.members())
        sum += loop->viewArea();
    return sum;
}

class SubLoops : public LibraryTest {};

TEST_F(SubLoops, FigureEightSplitsIntoItsTwoLobes)
{
    auto eight = ring({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 10)});
    LOOP_LIST *list = nullptr;
    eight->findSubLoopList(&list, FALSE);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    expectSegs(*list->at(0), {{fp(0, 0), fp(5, 5)}, {fp(5, 5), fp(0, 10)}, {fp(0, 10), fp(0, 0)}});
    expectSegs(*list->at(1), {{fp(5, 5), fp(10, 10)}, {fp(10, 10), fp(10, 0)}, {fp(10, 0), fp(5, 5)}});
    EXPECT_EQ(eight->elementCount(), 0);
    delete list;
}

TEST_F(SubLoops, TreatOnlyTrimsButNeverSplits)
{
    auto eight = ring({fp(0, 0), fp(10, 10), fp(10, 0), fp(0, 10)});
    LOOP_LIST *list = nullptr;
    eight->findSubLoopList(&list, TRUE);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->at(0)->elementCount(), 4);
    delete list;
}

TEST_F(SubLoops, CrossingNeighboursAreTrimmedIntoOneRing)
{
    // The chords of a square pushed 2 inwards: each overshoots its
    // neighbours by 2.
    auto chords = std::make_unique<LOOP>();
    chords->addAShapeElmt(fp(0, 2), fp(10, 2));
    chords->addAShapeElmt(fp(8, 0), fp(8, 10));
    chords->addAShapeElmt(fp(10, 8), fp(0, 8));
    chords->addAShapeElmt(fp(2, 10), fp(2, 0));
    LOOP_LIST *list = nullptr;
    chords->findSubLoopList(&list, FALSE);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    expectSegs(*list->at(0), segs({fp(2, 2), fp(8, 2), fp(8, 8), fp(2, 8)}));
    EXPECT_TRUE(ringClosed(*list->at(0)));
    delete list;
}

TEST_F(SubLoops, EveryPieceIsSearchedAgain)
{
    // A zigzag band crossing itself at (5,5), (15,5) and (25,5): the first
    // split leaves a piece of 8 elements that still crosses itself twice.
    // Every piece is searched again, so four simple loops come out: two end
    // triangles and two diamonds.
    auto zigzag = ring({fp(0, 0), fp(10, 10), fp(20, 0), fp(30, 10), fp(30, 0), fp(20, 10), fp(10, 0), fp(0, 10)});
    LOOP_LIST *list = nullptr;
    zigzag->findSubLoopList(&list, FALSE);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4);
    std::vector<float> areas;
    for (LOOP *loop : list->members()) {
        Boolean crossing = FALSE;
        loop->findSelfCrossings(&crossing);
        EXPECT_FALSE(crossing);
        EXPECT_TRUE(ringClosed(*loop));
        areas.push_back(std::fabs(loop->viewArea()));
        loop->clearXPoints();
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], 25.0f, 1e-3);
    EXPECT_NEAR(areas[1], 25.0f, 1e-3);
    EXPECT_NEAR(areas[2], 50.0f, 1e-3);
    EXPECT_NEAR(areas[3], 50.0f, 1e-3);
    delete list;
}

TEST_F(SubLoops, SmallAndEmptyInputsGiveNothing)
{
    LOOP two;
    two.addAShapeElmt(fp(0, 0), fp(5, 0));
    two.addAShapeElmt(fp(5, 0), fp(0, 0));
    LOOP_LIST *list = nullptr;
    two.findSubLoopList(&list, FALSE);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    delete list;

    LOOP_LIST empty;
    LOOP_LIST *out = nullptr;
    empty.findSubLoopList(&out);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(SubLoops, HalfLoopListRecordsEveryCrossing)
{
    auto a = ring(square(0, 0, 10));
    auto b = ring(square(5, 5, 10));
    LOOP_CROSSING_LIST crossings;
    a->findHalfLoopList(b.get(), &crossings);
    ASSERT_EQ(crossings.viewCount(), 2u);
    for (LOOP_CROSSING *c : crossings.members()) {
        FLOAT_POINT p, q;
        c->elmt_ptr->viewPointOnCur(c->para_value, &p);
        c->other_elmt_ptr->viewPointOnCur(c->other_para_value, &q);
        EXPECT_NEAR(p.x, q.x, 1e-4);
        EXPECT_NEAR(p.y, q.y, 1e-4);
    }
}

class Offset : public LibraryTest {
protected:
    std::unique_ptr<LOOP> box = ring(square(0, 0, 10));
};

// The offset's elements in the order the walk along the source makes
// them: each loop starts with the offset of the source's first element
// (joined to the last one's), whatever the turn of the loop, the join at
// its corners or the kind of its elements.
TEST_F(Offset, LoopsStartWithTheFirstElementsOffset)
{
    // A square of four Bezier elements bulging outwards: offset as the
    // square of its chords.
    const FLOAT_POINT bulging[13] = {fp(0, 0),   fp(3, -2),  fp(7, -2),  fp(10, 0), fp(12, 3),
                                     fp(12, 7),  fp(10, 10), fp(7, 12),  fp(3, 12), fp(0, 10),
                                     fp(-2, 7),  fp(-2, 3),  fp(0, 0)};
    struct CASE {
        const char *name;
        std::function<std::unique_ptr<LOOP>()> make;
        float width;
        Pts corners;  // element i from corner i to corner i + 1
    } cases[] = {
        {"square +1", [] { return ring(square(0, 0, 10)); }, 1.0f, {fp(-1, -1), fp(11, -1), fp(11, 11), fp(-1, 11)}},
        {"square -1", [] { return ring(square(0, 0, 10)); }, -1.0f, {fp(1, 1), fp(9, 1), fp(9, 9), fp(1, 9)}},
        {"square -2", [] { return ring(square(0, 0, 10)); }, -2.0f, {fp(2, 2), fp(8, 2), fp(8, 8), fp(2, 8)}},
        {"square +3.5", [] { return ring(square(0, 0, 10)); }, 3.5f,
         {fp(-3.5f, -3.5f), fp(13.5f, -3.5f), fp(13.5f, 13.5f), fp(-3.5f, 13.5f)}},
        {"square started elsewhere", [] { return ring({fp(10, 10), fp(0, 10), fp(0, 0), fp(10, 0)}); }, 1.0f,
         {fp(11, 11), fp(-1, 11), fp(-1, -1), fp(11, -1)}},
        {"turned square -1 (grows)",
         [] {
             auto loop = ring(square(0, 0, 10));
             loop->reverse();
             return loop;
         },
         -1.0f, {fp(-1, -1), fp(-1, 11), fp(11, 11), fp(11, -1)}},
        // The first two elements lie on one line: one element from the
        // mitre with the last element on.
        {"collinear first elements", [] { return ring({fp(0, 0), fp(10, 0), fp(20, 0), fp(20, 10), fp(0, 10)}); },
         1.0f, {fp(-1, -1), fp(21, -1), fp(21, 11), fp(-1, 11)}},
        // The last two do: the merged element comes last.
        {"collinear last elements", [] { return ring({fp(0, 0), fp(20, 0), fp(20, 10), fp(0, 10), fp(0, 5)}); },
         1.0f, {fp(-1, -1), fp(21, -1), fp(21, 11), fp(-1, 11)}},
        {"Bezier square +1", [&] { return std::make_unique<LOOP>(4, bulging); }, 1.0f,
         {fp(-1, -1), fp(11, -1), fp(11, 11), fp(-1, 11)}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LOOP> loop = c.make();
        loop->attachElmts();
        const int32_t elements = loop->elementCount();
        LOOP_LIST *list = nullptr;
        loop->expandDuplicateIntoALoopList(c.width, &list);
        ASSERT_FALSE(errorPending());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        expectSegs(*list->first(), segs(c.corners));
        EXPECT_EQ(loop->elementCount(), elements);
        delete list;
    }
}

TEST_F(Offset, ShrinkingPastHalfTheSizeVanishes)
{
    for (float width : {-5.0f, -6.0f, -50.0f}) {
        LOOP_LIST *list = nullptr;
        box->expandDuplicateIntoALoopList(width, &list);
        EXPECT_EQ(list, nullptr) << width;
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(Offset, TinyWidthsCopyTheLoop)
{
    for (float width : {0.1f, -0.1f, 0.0f}) {
        LOOP_LIST *list = nullptr;
        box->expandDuplicateIntoALoopList(width, &list);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        EXPECT_NEAR(list->first()->viewArea(), 100.0f, 1e-4);
        delete list;
    }
    LOOP two;
    two.addAShapeElmt(fp(0, 0), fp(5, 0));
    two.addAShapeElmt(fp(5, 0), fp(0, 0));
    LOOP_LIST *list = nullptr;
    two.expandDuplicateIntoALoopList(0.05f, &list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    delete list;
}

TEST_F(Offset, ConcaveCornerIsTrimmedAndCollinearEdgesMerge)
{
    // An L of six corners with one edge split in two collinear pieces.
    auto ell = ring({fp(0, 0), fp(10, 0), fp(20, 0), fp(20, 10), fp(10, 10), fp(10, 20), fp(0, 20)});
    ASSERT_GT(ell->viewArea(), 0.0f);
    for (float width : {1.0f, -1.0f}) {
        SCOPED_TRACE(width);
        LOOP_LIST *list = nullptr;
        ell->expandDuplicateIntoALoopList(width, &list);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        LOOP *loop = list->first();
        EXPECT_EQ(loop->elementCount(), 6);
        EXPECT_TRUE(ringClosed(*loop));
        // Area 300 and perimeter 80; five convex corners and one concave
        // one add 4 w^2 in all to the mitred offset.
        float w = width;
        EXPECT_NEAR(loop->viewArea(), 300 + 80 * w + 4 * w * w, 1e-2);
        delete list;
    }
}

TEST_F(Offset, TwoWidthsBoundABand)
{
    LOOP_LIST *inner = nullptr, *outer = nullptr;
    box->expandIntoTwoLoopLists(-1.0f, 1.0f, &inner, &outer);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_NEAR(listArea(*inner), -64.0f, 1e-3);
    EXPECT_NEAR(listArea(*outer), 144.0f, 1e-3);
    delete inner;
    delete outer;

    LOOP_LIST *a = nullptr, *b = nullptr;
    box->expandIntoTwoLoopLists(1.0f, 1.0f, &a, &b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST_F(Offset, GappedAndSpuriousLoopsArePruned)
{
    Boolean gap = FALSE;
    ring(square(0, 0, 10))->hasGap(&gap);
    EXPECT_FALSE(gap);
    auto open = std::make_unique<LOOP>();
    open->addAShapeElmt(fp(0, 0), fp(50, 0));
    open->addAShapeElmt(fp(50, 0), fp(50, 50));
    open->addAShapeElmt(fp(50, 25), fp(0, 0));
    open->hasGap(&gap);
    EXPECT_TRUE(gap);

    // Reference 0: the largest loop stays, a smaller one of the same turn
    // overlapping its box goes, one far away stays, one of the other turn
    // stays.
    LOOP_LIST list;
    list._addAtEnd(*ring(square(0, 0, 10)));
    list._addAtEnd(*ring(square(2, 2, 3)));
    list._addAtEnd(*ring(square(100, 100, 3)));
    auto reversed = ring(square(4, 4, 2));
    reversed->reverse();
    list._addAtEnd(*reversed);
    float reference = 0.0f;
    list.removeSpuriousLoops(&reference);
    ASSERT_EQ(list.count(), 3);
    EXPECT_NEAR(list.at(0)->viewArea(), 100.0f, 1e-4);
    EXPECT_NEAR(list.at(1)->viewArea(), 9.0f, 1e-4);
    EXPECT_NEAR(list.at(2)->viewArea(), -4.0f, 1e-4);
}

// Growing an outline whose teeth stand closer than twice the width: the
// raw offset runs round each gap between teeth and crosses itself there.
// Those pieces lie inside the grown outline and turn its way, so only the
// outline itself is kept, whether or not the loop's depth is known.
TEST_F(Offset, GrowingFillsGapsBetweenTeethWithOneOutline)
{
    Pts teeth;
    const int n = 400, waves = 40;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = 20 * (1 + 0.1 * std::sin(waves * a));
        teeth.push_back(fp(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    // The crests lie on a circle of radius 20 * (1 + 0.1 * sin 72 degrees).
    const double crest = 20 * (1 + 0.1 * std::sin(0.4 * M_PI));
    for (const int16_t depth : {int16_t(-1), int16_t(0)}) {
        for (const float width : {1.5f, 2.0f}) {
            SCOPED_TRACE(::testing::Message() << "depth " << depth << " width " << width);
            auto loop = ring(teeth);
            loop->depth = depth;
            LOOP_LIST *list = nullptr;
            loop->expandDuplicateIntoALoopList(width, &list);
            ASSERT_FALSE(errorPending());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->count(), 1);
            // More than the teeth, less than the disc through the grown crests.
            const double outside = crest + width;
            EXPECT_GT(listArea(*list), loop->viewArea());
            EXPECT_LT(listArea(*list), M_PI * outside * outside);
            delete list;
        }
    }
}

} // namespace

namespace {

// The mark of a flattened curve's piece stays on the offset of its chord,
// on loops of either turn; the joins and the other sides carry none.
TEST_F(Offset, CurvePieceMarksStayOnTheirChords)
{
    const struct {
        bool reversed;
        float width, marked_x;
    } cases[] = {{false, 1.0f, 11.0f}, {false, -1.0f, 9.0f}, {true, 1.0f, 9.0f}, {true, -1.0f, 11.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "reversed " << c.reversed << " width " << c.width);
        auto loop = ring(square(0, 0, 10));
        if (c.reversed) loop->reverse();
        for (SHAPE_ELMT *e : loop->elmt_list_ptr->members())
            e->curve_piece = e->viewStartPoint().x == 10.0f && e->viewEndPoint().x == 10.0f ? TRUE : FALSE;
        LOOP_LIST *list = nullptr;
        loop->expandDuplicateIntoALoopList(c.width, &list);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->first()->viewArea() > 0, !c.reversed);
        int marked = 0;
        for (SHAPE_ELMT *e : list->first()->elmt_list_ptr->members()) {
            const bool on_side = std::fabs(e->viewStartPoint().x - c.marked_x) < 1e-4f &&
                                 std::fabs(e->viewEndPoint().x - c.marked_x) < 1e-4f;
            EXPECT_EQ(bool(e->curve_piece), on_side);
            marked += e->curve_piece ? 1 : 0;
        }
        EXPECT_EQ(marked, 1);
        delete list;
    }
    // A flattened circle, every piece marked: so is every piece of its
    // offsets.
    Pts circle;
    for (int i = 0; i < 64; ++i)
        circle.push_back(fp(float(50 + 40 * std::cos(i * M_PI / 32)), float(50 + 40 * std::sin(i * M_PI / 32))));
    for (const float width : {2.0f, -2.0f}) {
        SCOPED_TRACE(width);
        auto loop = ring(circle);
        if (loop->viewArea() < 0) loop->reverse();
        for (SHAPE_ELMT *e : loop->elmt_list_ptr->members()) e->curve_piece = TRUE;
        LOOP_LIST *list = nullptr;
        loop->expandDuplicateIntoALoopList(width, &list);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->first()->elementCount(), 64);
        for (SHAPE_ELMT *e : list->first()->elmt_list_ptr->members()) EXPECT_TRUE(e->curve_piece);
        delete list;
    }
}

// Where the raw offset runs back over itself: a tooth narrower than twice
// the width vanishes when shrinking (its crossed-over piece winds around
// negatively), and growing a U whose gap is narrower than twice the width
// closes the gap, the two sides' pieces winding around it twice.
TEST_F(Offset, PiecesAreKeptWhereTheRawOffsetWindsOnce)
{
    // A bar 0..30 x 0..10 with a tooth 2 wide and 10 high on top (y down:
    // the tooth reaches to y = -10).
    const Pts toothed = {fp(0, 0),   fp(14, 0),  fp(14, -10), fp(16, -10),
                         fp(16, 0),  fp(30, 0),  fp(30, 10),  fp(0, 10)};
    // A U 30 wide and 20 high with a gap 2 wide and 15 deep from the top.
    const Pts u = {fp(0, 0), fp(14, 0), fp(14, 15), fp(16, 15), fp(16, 0), fp(30, 0), fp(30, 20), fp(0, 20)};
    const struct {
        const char *name;
        const Pts &points;
        float width;
        double area;
        int loops;
    } cases[] = {
        {"tooth shrunk away", toothed, -2.0f, 26.0 * 6.0, 1},
        {"gap grown shut", u, 2.0f, 34.0 * 24.0, 1},
        {"gap grown but open", u, 0.5f, 31.0 * 21.0 - 1.0 * 15.0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto loop = ring(c.points);
        if (loop->viewArea() < 0) loop->reverse();
        LOOP_LIST *list = nullptr;
        loop->expandDuplicateIntoALoopList(c.width, &list);
        ASSERT_FALSE(errorPending());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), c.loops);
        EXPECT_NEAR(listArea(*list), c.area, 1e-3);
        delete list;
    }
}

} // namespace

namespace {

// The mitre of a spike 10 millionths of a radian wide would reach 200,000
// widths out: beyond ten thousand widths the chords are joined straight
// (a bevel).
TEST_F(Offset, MitresBeyondTenThousandWidthsAreBevelled)
{
    auto spike = ring({fp(0, -0.005f), fp(1000, 0), fp(0, 0.005f)});
    if (spike->viewArea() < 0) spike->reverse();
    LOOP_LIST *list = nullptr;
    spike->expandDuplicateIntoALoopList(1.0f, &list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    const FLOAT_BBOX box = list->first()->viewBBox();
    // Cut off flat at the tip.
    EXPECT_NEAR(box.right, 1000.0f, 0.01f);
    // The spike, the bands of width 1 along both long sides, and the base
    // with its two mitred corners.
    EXPECT_NEAR(listArea(*list), 5 + 2 * 1000 + 0.01 + 2, 0.1);
    delete list;
}

} // namespace
