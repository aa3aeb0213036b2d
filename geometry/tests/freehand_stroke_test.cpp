// Drawing a freehand stroke from pointer events (dropped small moves, dense
// strokes, Shift pinning, open and closed endings, pressure opacities) and
// walking it as brush dabs (spacing, resumed batches, the window, continuous
// spray, opacities, small outputs).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/freehand_path_iterator.h"
#include "geometry/freehand_str.h"
#include "geometry/opacity_array.h"
#include "geometry/point_array.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

using DABS = std::vector<std::pair<int32_t, int32_t>>;

// Answers the questions a stroke asks of its surroundings from plain fields, so a test can change
// a setting between events.
class STROKE_HOST : public SHAPE_HOST {
public:
    Boolean dense = FALSE, pressure = FALSE;
    int32_t tool = 0;
    void updateBeachBall() override {}
    void showMessage(int32_t, int32_t, int32_t) override {}
    Boolean isDenseStroke() override { return dense; }
    Boolean isPressureStroke() override { return pressure; }
    int32_t viewToolCode() override { return tool; }
};

// Reads the vertices the stroke reports at this moment. For a closed stroke that list differs
// between the release and endConstruction, so the time of the call matters.
std::vector<FLOAT_POINT> vertices(FREEHAND_STR &s)
{
    std::vector<FLOAT_POINT> out;
    for (int32_t i = 0; i < s.viewKnotCount(); ++i) out.push_back(s.viewKnot(i));
    return out;
}

class FreehandStroke : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        installShapeHost(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so it is uninstalled before the fixture is
        // destroyed; otherwise the global pointer would be left dangling.
        installShapeHost(nullptr);
        resetErrorState();
    }
    static void down(FREEHAND_STR &s, float x, float y, int16_t key = 0)
    {
        // Starts TRUE so that the press has to write FALSE itself for the check to pass.
        Boolean done = TRUE;
        DOWN_EVENT e(FLOAT_POINT(x, y), key);
        s.handleEvent(e, &done);
        EXPECT_FALSE(done);
    }
    static void dragTo(FREEHAND_STR &s, float x, float y, int16_t key = 0)
    {
        DRAG_EVENT e(FLOAT_POINT(x, y), key);
        s.handleEvent(e);
    }
    // Sends a cursor event instead of a drag. In a pressure stroke this is the kind of event that
    // brings opacities with the points.
    static void sample(FREEHAND_STR &s, float x, float y)
    {
        CURSOR_EVENT e(FLOAT_POINT(x, y));
        s.handleEvent(e);
    }
    static Boolean up(FREEHAND_STR &s)
    {
        Boolean done = FALSE;
        // The release position is not added to the stroke: expected vertices end at the last drag,
        // not at (0, 0).
        UP_EVENT e(FLOAT_POINT(0, 0));
        s.handleEvent(e, &done);
        return done;
    }
    // A finished open stroke drawn through the points.
    static std::unique_ptr<FREEHAND_STR> drawn(const std::vector<FLOAT_POINT> &points, Boolean closed = FALSE)
    {
        // Needs at least one point, since the first is read for the press. Moves that are too
        // small are dropped as in live drawing, so the stroke may hold fewer points than the list.
        auto s = std::make_unique<FREEHAND_STR>(closed);
        down(*s, points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i) dragTo(*s, points[i].x, points[i].y);
        EXPECT_TRUE(up(*s));
        s->endConstruction();
        return s;
    }
    // The default window is far larger than the strokes drawn here, so dabs are clipped just where
    // a test passes its own window. The major length fixes the dab spacing at half its value.
    static void prepare(FREEHAND_STR &s, float major, const BBOX &window = BBOX(-10000, -10000, 10000, 10000))
    {
        s.setBrushShape(major, 1.0f, 0.0f);
        s.setInteriorBBox(window);
    }
    // Every batch of a walk, each as (x, y) pairs.
    static std::vector<DABS> batches(POINT_PATH_ITERATOR &walk, int32_t room, std::vector<int16_t> *tags = nullptr)
    {
        std::vector<DABS> out;
        POINT_ARRAY array(room, POINT_ARRAY::newArgs());
        // The limit keeps a walk that never finishes from hanging the test. The array is not
        // emptied between calls, so nextBatch itself has to start each batch at index 0.
        for (int guard = 0; guard < 1000 && !walk.isDone(); ++guard) {
            walk.nextBatch(&array);
            DABS batch;
            for (int32_t i = 0; i < array.viewUsedCount(); ++i) {
                batch.emplace_back(array.viewPoint(i).x, array.viewPoint(i).y);
                if (tags != nullptr) tags->push_back(array.viewPoint(i).tag);
            }
            out.push_back(batch);
        }
        return out;
    }
    static DABS whole(FREEHAND_STR &s, Boolean spray = FALSE, std::vector<int16_t> *tags = nullptr)
    {
        // The caller owns the iterator that the stroke creates.
        std::unique_ptr<POINT_PATH_ITERATOR> walk(s.createPointPathIterator(spray));
        std::vector<DABS> all = batches(*walk, 4096, tags);
        // With room for 4096 dabs the walk must finish in one batch, so the result holds no dabs
        // repeated by a resumed batch.
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? DABS() : all[0];
    }

    STROKE_HOST host;
};

TEST_F(FreehandStroke, SmallMovesAreDroppedUnlessDense)
{
    for (Boolean dense : {FALSE, TRUE}) {
        host.dense = dense;
        FREEHAND_STR s(FALSE);
        down(s, 10, 10);
        dragTo(s, 10.5f, 10);
        // The press stores its point twice, which makes 2. The half-pixel move adds a third point
        // when dense and is dropped otherwise.
        EXPECT_EQ(s.viewStrokePointCount(), dense ? 3 : 2);
        FLOAT_BBOX box;
        s.viewBBox(box);
        if (!dense) {
            // While nothing but the start is stored, the box remains the empty one, with its right
            // and bottom sides below its left and top.
            EXPECT_EQ(box, FLOAT_BBOX(0, 0, -1, -1));
        }
        dragTo(s, 12, 10);
        EXPECT_EQ(s.viewStrokePointCount(), dense ? 4 : 3);
        EXPECT_TRUE(up(s));
        s.endConstruction();
        const std::vector<FLOAT_POINT> expected =
            dense ? std::vector<FLOAT_POINT>{FLOAT_POINT(10, 10), FLOAT_POINT(10, 10), FLOAT_POINT(10.5f, 10), FLOAT_POINT(12, 10)}
                  : std::vector<FLOAT_POINT>{FLOAT_POINT(10, 10), FLOAT_POINT(10, 10), FLOAT_POINT(12, 10)};
        // An open stroke keeps the doubled start after completion, so callers that index vertices
        // must allow for it.
        EXPECT_EQ(vertices(s), expected);
        EXPECT_FALSE(s.isStrokeInProgress());
    }
}

TEST_F(FreehandStroke, ShiftPinsToTheLastPointThenToAnAxis)
{
    // In the expected lock, -1 marks the free coordinate and the other value is the one held: (-1,
    // 20) lets x move and keeps y at 20.
    struct CASE {
        float dx, dy;
        FLOAT_POINT added;
        FLOAT_POINT lock;
    };
    // After the pin at (20, 20): the larger movement chooses the axis;
    // equal movements run vertically.
    const CASE cases[] = {
        {5, 2, FLOAT_POINT(25, 20), FLOAT_POINT(-1, 20)},
        {2, 5, FLOAT_POINT(20, 25), FLOAT_POINT(20, -1)},
        {3, 3, FLOAT_POINT(20, 23), FLOAT_POINT(20, -1)},
        {-4, 1, FLOAT_POINT(16, 20), FLOAT_POINT(-1, 20)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        FREEHAND_STR s(FALSE);
        down(s, 0, 0);
        dragTo(s, 20, 20);
        dragTo(s, 30, 40, EVENT_KEY_SHIFT); // pinned to (20, 20): nothing added
        // Three points are the doubled start and (20, 20).
        EXPECT_EQ(s.viewStrokePointCount(), 3);
        dragTo(s, 20 + c.dx, 20 + c.dy, EVENT_KEY_SHIFT);
        // For the first case the pointer is at (25, 22); 5 across beats 2 down, so y is held and
        // the stored point is (25, 20).
        EXPECT_EQ(s.viewStrokePoint(3), c.added);
        EXPECT_EQ(s.viewAxisLock(), c.lock);
        // The axis holds for later moves; a move without Shift frees it.
        dragTo(s, 50, 50, EVENT_KEY_SHIFT);
        const FLOAT_POINT held = s.viewStrokePoint(4);
        // The pointer at (50, 50) gives (50, 20) with y held and (20, 50) with x held, although
        // both movements are equal now: the axis is not chosen again.
        EXPECT_TRUE(c.lock.x < 0 ? held.y == 20 : held.x == 20);
        dragTo(s, 60, 70);
        EXPECT_EQ(s.viewStrokePoint(5), FLOAT_POINT(60, 70));
        EXPECT_EQ(s.viewAxisLock(), FLOAT_POINT(-1, -1));
        up(s);
        s.endConstruction();
    }
    // The tool whose drags ignore Shift.
    host.tool = 153;
    FREEHAND_STR s(FALSE);
    down(s, 0, 0);
    // With tool 0, the first Shift drag above was pinned and added nothing. Here the point goes in
    // unchanged at index 2, right after the doubled start.
    dragTo(s, 7, 9, EVENT_KEY_SHIFT);
    EXPECT_EQ(s.viewStrokePoint(2), FLOAT_POINT(7, 9));
    up(s);
    s.endConstruction();
}

TEST_F(FreehandStroke, OpenAndClosedEndings)
{
    auto open = drawn({FLOAT_POINT(1, 1), FLOAT_POINT(5, 1), FLOAT_POINT(5, 6)});
    EXPECT_EQ(vertices(*open), (std::vector<FLOAT_POINT>{FLOAT_POINT(1, 1), FLOAT_POINT(1, 1), FLOAT_POINT(5, 1),
                                                         FLOAT_POINT(5, 6)}));
    EXPECT_FALSE(open->isClosed());

    FREEHAND_STR closed(TRUE);
    down(closed, 1, 1);
    // A stroke made as closed still reports open while it is being drawn; the closed state appears
    // with endConstruction.
    EXPECT_FALSE(closed.isClosed());
    dragTo(closed, 5, 1);
    dragTo(closed, 5, 6);
    EXPECT_TRUE(up(closed));
    // At completion the vertex reference is the closing segment.
    EXPECT_EQ(vertices(closed), (std::vector<FLOAT_POINT>{FLOAT_POINT(5, 6), FLOAT_POINT(1, 1)}));
    closed.endConstruction();
    EXPECT_TRUE(closed.isClosed());
    // Closing removes the second copy of the start, so three distinct points remain where the open
    // stroke kept four vertices.
    EXPECT_EQ(vertices(closed), (std::vector<FLOAT_POINT>{FLOAT_POINT(1, 1), FLOAT_POINT(5, 1), FLOAT_POINT(5, 6)}));

    // A press and release without a drag keeps both copies of the start, so even a click yields
    // two vertices.
    FREEHAND_STR click(TRUE);
    down(click, 3, 4);
    EXPECT_TRUE(up(click));
    click.endConstruction();
    EXPECT_EQ(vertices(click), (std::vector<FLOAT_POINT>{FLOAT_POINT(3, 4), FLOAT_POINT(3, 4)}));

    // Ending a stroke that was never drawn keeps the closed flag.
    closed.endConstruction();
    EXPECT_TRUE(closed.isClosed());

    // Events without a stroke change nothing.
    FREEHAND_STR idle(FALSE);
    dragTo(idle, 4, 4);
    EXPECT_FALSE(up(idle));
    EXPECT_EQ(idle.viewStrokePointCount(), 0);
}

TEST_F(FreehandStroke, PressureStrokesCarryOpacitiesFromTheirStart)
{
    host.pressure = TRUE;
    // The flag is static and outlives the stroke, so it is cleared before the test and again at
    // its end to keep other tests independent of the order they run in.
    FREEHAND_STR::pressureStrokeSeen = FALSE;
    FREEHAND_STR s(FALSE);
    down(s, 0, 0);
    EXPECT_TRUE(FREEHAND_STR::pressureStrokeSeen);
    ASSERT_NE(s.viewOpacityArray(), nullptr);
    // The opacity array exists from the press on, with room for the two copies of the start.
    EXPECT_EQ(s.viewOpacityArray()->viewCapacity(), 2);
    sample(s, 10, 0);
    sample(s, 20, 0);
    EXPECT_TRUE(s.hasOpacities());
    // Points and opacities run in parallel, one value for each stored point: two from the press
    // and two from the samples.
    EXPECT_EQ(s.viewStrokeOpacityCount(), s.viewStrokePointCount());
    int16_t *value = nullptr;
    s.viewOpacityListAt(3, &value);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 255);
    EXPECT_TRUE(up(s));
    s.endConstruction();
    ASSERT_NE(s.viewOpacityArray(), nullptr);
    // After completion the capacity equals the four points of the stroke.
    EXPECT_EQ(s.viewOpacityArray()->viewCapacity(), 4);
    EXPECT_TRUE(s.hasOpacities());

    // A plain drag makes a stroke without opacities.
    FREEHAND_STR dragged(FALSE);
    down(dragged, 0, 0);
    dragTo(dragged, 10, 0);
    EXPECT_FALSE(dragged.hasOpacities());
    up(dragged);
    dragged.endConstruction();
    EXPECT_EQ(dragged.viewOpacityArray(), nullptr);
    FREEHAND_STR::pressureStrokeSeen = FALSE;
}

TEST_F(FreehandStroke, DabsLieHalfTheMajorLengthApart)
{
    auto s = drawn({FLOAT_POINT(0, 0), FLOAT_POINT(50, 0)});
    prepare(*s, 10);
    std::vector<int16_t> tags;
    DABS expected;
    // A major length of 10 gives steps of 5, so 50 pixels take 11 dabs, both ends included.
    for (int32_t x = 0; x <= 50; x += 5) expected.emplace_back(x, 0);
    EXPECT_EQ(whole(*s, FALSE, &tags), expected);
    // The tag of a dab is its serial number along the stroke, counted from 1.
    for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], int16_t(i + 1));

    // Outside the window nothing is handed out, but the serial goes on.
    prepare(*s, 10, BBOX(-5, -5, 20, 5));
    tags.clear();
    std::unique_ptr<POINT_PATH_ITERATOR> walk(s->createPointPathIterator(FALSE));
    std::vector<DABS> got = batches(*walk, 4096, &tags);
    ASSERT_EQ(got.size(), 1u);
    // The dab at 20 lies on the window's right side and is still handed out.
    EXPECT_EQ(got[0], (DABS{{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}));
    // Five dabs were handed out but 11 were counted, so a clipped walk numbers its dabs like an
    // unclipped one. The cast is needed because the variable has the base iterator's type.
    EXPECT_EQ(static_cast<FREEHAND_PATH_ITERATOR *>(walk.get())->viewSerial(), 11);
}

TEST_F(FreehandStroke, ResumedBatchesLayTheLastTwoDabsAgain)
{
    auto s = drawn({FLOAT_POINT(0, 0), FLOAT_POINT(64, 0)});
    prepare(*s, 8);
    std::unique_ptr<POINT_PATH_ITERATOR> walk(s->createPointPathIterator(FALSE));
    const std::vector<DABS> got = batches(*walk, 8);
    auto run = [](int32_t from, int32_t to) {
        DABS d;
        for (int32_t x = from; x <= to; x += 4) d.emplace_back(x, 0);
        return d;
    };
    // Steps of 4 over 64 pixels make 17 dabs. With room for 8, the second batch starts again at 24
    // and 28 and so brings 6 new dabs; the third repeats 48 and 52 and brings the last 3.
    EXPECT_EQ(got, (std::vector<DABS>{run(0, 28), run(24, 52), run(48, 64)}));
    EXPECT_TRUE(walk->isDone());
    POINT_ARRAY array(8, POINT_ARRAY::newArgs());
    // A call after the end has to leave the output empty, or the caller would lay the dabs of the
    // previous batch again.
    walk->nextBatch(&array);
    EXPECT_EQ(array.viewUsedCount(), 0);
}

// The walk made while the stroke is drawn, a batch after each event, and
// the walk resumed from full outputs of any size, lay the dabs of the walk
// of the finished stroke.
TEST_F(FreehandStroke, WalksResumedAnywhereLayTheWholeWalk)
{
    uint32_t seed = 20261213;
    // The environment can replace the seed, and the trace prints the one in use, so a failing run
    // can be repeated.
    if (const char *env = std::getenv("LW_TEST_SEED")) seed = uint32_t(std::strtoul(env, nullptr, 10));
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        // Axis-aligned moves of whole dab spacings keep every dab on a
        // whole pixel.
        std::vector<FLOAT_POINT> points{FLOAT_POINT(100, 100)};
        for (int i = 0; i < 6; ++i) {
            // Lengths are 4 to 24 in steps of 4, which matches the spacing of a brush with major
            // length 8. Even the shortest move is long enough not to be dropped.
            const float len = float(4 * (1 + int(random() % 6)));
            const FLOAT_POINT &l = points.back();
            points.push_back(random() % 2 ? FLOAT_POINT(l.x + len, l.y) : FLOAT_POINT(l.x, l.y + len));
        }
        FREEHAND_STR live(FALSE);
        prepare(live, 8);
        down(live, points[0].x, points[0].y);
        // Created while the stroke holds just its press, so this walk has to follow points that
        // are added after it was made.
        std::unique_ptr<POINT_PATH_ITERATOR> growing(live.createPointPathIterator(FALSE));
        DABS during;
        // Six moves of at most 24 pixels give at most 37 dabs, so this array never fills up. The
        // growing walk therefore has to hand over each dab once, and the comparison below can
        // demand the same order and count.
        POINT_ARRAY array(4096, POINT_ARRAY::newArgs());
        auto take = [&] {
            growing->nextBatch(&array);
            for (int32_t i = 0; i < array.viewUsedCount(); ++i)
                during.emplace_back(array.viewPoint(i).x, array.viewPoint(i).y);
        };
        take();
        for (size_t i = 1; i < points.size(); ++i) {
            dragTo(live, points[i].x, points[i].y);
            take();
        }
        up(live);
        live.endConstruction();
        // Collects what is left once the stroke is complete, for instance a dab held back while
        // more points could follow.
        take();
        const DABS all = whole(live);
        EXPECT_EQ(during, all);

        // Room runs from 3, the smallest output a walk accepts, to 12.
        const int32_t room = 3 + int32_t(random() % 10);
        std::unique_ptr<POINT_PATH_ITERATOR> resumed(live.createPointPathIterator(FALSE));
        // Sets are compared because resumed batches repeat dabs. This proves that no dab is
        // missing or extra, but not their order.
        std::set<std::pair<int32_t, int32_t>> seen;
        for (const DABS &b : batches(*resumed, room)) seen.insert(b.begin(), b.end());
        EXPECT_TRUE(resumed->isDone());
        const std::set<std::pair<int32_t, int32_t>> expected(all.begin(), all.end());
        EXPECT_EQ(seen, expected) << "room " << room;
    }
}

TEST_F(FreehandStroke, ContinuousSprayForcesADabEverySixteenthPoint)
{
    std::vector<FLOAT_POINT> points{FLOAT_POINT(0, 0)};
    for (int32_t x = 0; x <= 80; x += 2) points.push_back(FLOAT_POINT(float(x), 0));
    FREEHAND_STR s(FALSE, points.data(), int32_t(points.size()), FREEHAND_STR::newArgs());
    // The footprint covers the whole stroke: only spray lays more dabs.
    prepare(s, 400);
    EXPECT_EQ(whole(s, FALSE), (DABS{{0, 0}}));
    // Index 0 and index 1 are both (0, 0), so index k lies at x = 2 x (k - 1): index 16 is 30 and
    // index 32 is 62. Index 48 would be past the end.
    EXPECT_EQ(whole(s, TRUE), (DABS{{0, 0}, {30, 0}, {62, 0}}));
}

TEST_F(FreehandStroke, OpacitiesFollowTheStrokeBetweenItsPoints)
{
    const FLOAT_POINT points[] = {FLOAT_POINT(0, 0), FLOAT_POINT(0, 0), FLOAT_POINT(40, 0)};
    FREEHAND_STR s(FALSE, points, 3, FREEHAND_STR::newArgs());
    // Passed to the stroke below and not deleted here. setValue takes the value first and the
    // index second.
    OPACITY_ARRAY *values = new OPACITY_ARRAY(3, OPACITY_ARRAY::newArgs());
    values->setValue(0, 0);
    values->setValue(0, 1);
    values->setValue(200, 2);
    s.setOpacityArray(values);
    prepare(s, 8);
    std::unique_ptr<POINT_PATH_ITERATOR> walk(s.createPointPathIterator(FALSE));
    POINT_ARRAY array(64, POINT_ARRAY::newArgs());
    OPACITY_ARRAY opacities(64, OPACITY_ARRAY::newArgs());
    walk->nextBatch(&array, &opacities);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_EQ(array.viewUsedCount(), 11);
    ASSERT_EQ(opacities.viewUsedCount(), 11);
    for (int32_t i = 0; i < 11; ++i) {
        int16_t o = -1;
        opacities.viewValue(o, i);
        EXPECT_EQ(array.viewPoint(i).x, 4 * i);
        // The dab at 4 x i is that far along a 40 pixel segment rising from 0 to 200, so its
        // opacity is 200 x 4i / 40 = 20i.
        EXPECT_EQ(o, 20 * i) << i;
    }
}

TEST_F(FreehandStroke, OutputsUnderThreePointsAreRefused)
{
    auto s = drawn({FLOAT_POINT(0, 0), FLOAT_POINT(64, 0)});
    prepare(*s, 8);
    std::unique_ptr<POINT_PATH_ITERATOR> walk(s->createPointPathIterator(FALSE));
    // A resumed batch lays two earlier dabs again, so two places would leave no room for a new one
    // and the walk could not advance.
    POINT_ARRAY two(2, POINT_ARRAY::newArgs());
    walk->nextBatch(&two);
    EXPECT_EQ(errorCode[errorLevel], ERR_PATH_OUTPUT_TOO_SMALL);
    resetErrorState();
    EXPECT_EQ(two.viewUsedCount(), 0);
    // The refusal does not use up the walk: it is not marked done, and no dab has been handed out.
    EXPECT_FALSE(walk->isDone());
}

TEST_F(FreehandStroke, DuplicatesKeepTheirOpacities)
{
    const FLOAT_POINT points[] = {FLOAT_POINT(0, 0), FLOAT_POINT(9, 0)};
    FREEHAND_STR s(FALSE, points, 2, FREEHAND_STR::newArgs());
    OPACITY_ARRAY *values = new OPACITY_ARRAY(2, OPACITY_ARRAY::newArgs());
    values->setValue(70, 1);
    s.setOpacityArray(values);
    GEOM_COMP *copy = nullptr;
    s.duplicate(&copy);
    ASSERT_NO_SHAPE_ERROR();
    // The caller owns the duplicate, which is taken over once the error check has shown that the
    // copy succeeded.
    std::unique_ptr<GEOM_COMP> owned(copy);
    auto *dup = dynamic_cast<FREEHAND_STR *>(copy);
    ASSERT_NE(dup, nullptr);
    ASSERT_NE(dup->viewOpacityArray(), nullptr);
    // The duplicate has an opacity array of its own, so changing or destroying one stroke does not
    // touch the other's values.
    EXPECT_NE(dup->viewOpacityArray(), values);
    int16_t v = 0;
    dup->viewOpacityArray()->viewValue(v, 1);
    EXPECT_EQ(v, 70);
    EXPECT_TRUE(dup->hasOpacities());
    EXPECT_EQ(vertices(*dup), vertices(s));
}

} // namespace
