// The constrained polyline's drag and the ready-made kinds on it:
// rectangles, squares, straight lines, regular polygons and stars.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/constrained_cur.h"
#include "geometry/constrained_str.h"
#include "geometry/ellipse.h"
#include "geometry/float_point_array.h"
#include "geometry/rectangle.h"
#include "geometry/regular_polygon.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "geometry/tests/outline_layer.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

class ConstrainedShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        ANALYTIC_SHAPE::constructionFlag = FALSE;
    }
    void TearDown() override
    {
        installShapeHost(nullptr);
        ANALYTIC_SHAPE::constructionFlag = FALSE;
        resetErrorState();
    }
};

void expectKnots(ANALYTIC_SHAPE &shape, const std::vector<FLOAT_POINT> &want, float tolerance = 0.0f)
{
    const std::vector<FLOAT_POINT> got = knotsOf(shape);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << "knot " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << "knot " << i;
    }
}

// A template of box (0, 0, 20, 10) as a closed four-knot polyline.
std::unique_ptr<CONSTRAINED_STR> boxTemplateShape(bool keep_aspect = false, bool centred = false, int points = 4)
{
    std::vector<FLOAT_POINT> pts = {FLOAT_POINT(0, 0), FLOAT_POINT(20, 0), FLOAT_POINT(20, 10), FLOAT_POINT(0, 10)};
    if (points == 2) pts = {FLOAT_POINT(0, 0), FLOAT_POINT(20, 10)};
    FLOAT_POINT_ARRAY tmpl(pts.data(), int32_t(pts.size()), FLOAT_POINT_ARRAY::newArgs());
    auto shape = std::make_unique<CONSTRAINED_STR>(points == 4 ? TRUE : FALSE, &tmpl, CONSTRAINED_STR::newArgs());
    shape->setProportionalFlag(keep_aspect);
    shape->setCentredFlag(centred);
    return shape;
}

// Press just short of (100, 100): press positions become trunc(v) + 1.
void press(CONSTRAINED_STR &shape)
{
    Boolean done = TRUE;
    DOWN_EVENT down(FLOAT_POINT(99.4f, 99.7f));
    shape.handleEvent(down, &done);
    EXPECT_FALSE(done);
}

TEST_F(ConstrainedShapes, DragStretchesTheTemplateOverTheBox)
{
    auto shape = boxTemplateShape();
    // A new shape shows its template before any drag.
    expectKnots(*shape, {FLOAT_POINT(0, 0), FLOAT_POINT(20, 0), FLOAT_POINT(20, 10), FLOAT_POINT(0, 10)});
    press(*shape);
    // The press alone squeezes the template between the anchor and one
    // left and up of it (mirrored: the far knot lands on the left).
    EXPECT_NEAR(shape->viewKnot(0).x, 100.0f - 0.0001f, 1e-4f);
    EXPECT_NEAR(shape->viewKnot(2).x, 99.0f, 1e-4f);
    EXPECT_NEAR(shape->viewKnot(2).y, 99.0f, 1e-4f);
    DRAG_EVENT drag(FLOAT_POINT(109.5f, 103.2f));  // integral (110, 104)
    shape->handleEvent(drag);
    expectKnots(*shape, {FLOAT_POINT(99, 99), FLOAT_POINT(109.9999f, 99), FLOAT_POINT(109.9999f, 103.9999f),
                         FLOAT_POINT(99, 103.9999f)},
                1e-4f);
    Boolean done = FALSE;
    UP_EVENT up(FLOAT_POINT(109.5f, 103.2f));
    shape->handleEvent(up, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(shape->viewTemplate(), nullptr);
    EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
    ASSERT_NO_SHAPE_ERROR();
    // Painting operations never paint a constrained shape as it grows.
    EXPECT_FALSE(shape->isOpenOutline());
    // After the drag the template is gone: a stray press never positions.
    press(*shape);
    EXPECT_EQ(shape->viewKnotCount(), 0);
    ASSERT_NO_SHAPE_ERROR();
}

// A shape dropped between its press and its release (the release of a
// double-click never comes) ends the construction it began; one dropped
// after its release leaves another's running.
TEST_F(ConstrainedShapes, AShapeDroppedWhileItsButtonIsHeldEndsTheConstruction)
{
    const FLOAT_POINT pts[2] = {FLOAT_POINT(0, 0), FLOAT_POINT(20, 10)};
    FLOAT_POINT_ARRAY tmpl(pts, 2, FLOAT_POINT_ARRAY::newArgs());
    const struct {
        const char *name;
        std::function<std::unique_ptr<ANALYTIC_SHAPE>()> make;
    } cases[] = {
        {"polyline", [] { return std::unique_ptr<ANALYTIC_SHAPE>(boxTemplateShape()); }},
        {"curve",
         [&] { return std::make_unique<CONSTRAINED_CUR>(FALSE, &tmpl, CONSTRAINED_CUR::newArgs()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ANALYTIC_SHAPE> shape = c.make();
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(99.4f, 99.7f));
        shape->handleEvent(down, &done);
        DRAG_EVENT drag(FLOAT_POINT(109.5f, 103.2f));
        shape->handleEvent(drag);
        ASSERT_NO_SHAPE_ERROR();
        ASSERT_TRUE(ANALYTIC_SHAPE::constructionFlag);
        shape.reset();
        EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);

        // Released first, it has nothing of the next drag to end.
        std::unique_ptr<ANALYTIC_SHAPE> ended = c.make(), next = c.make();
        ended->handleEvent(down, &done);
        UP_EVENT up(FLOAT_POINT(109.5f, 103.2f));
        ended->handleEvent(up, &done);
        next->handleEvent(down, &done);
        ended.reset();
        EXPECT_TRUE(ANALYTIC_SHAPE::constructionFlag);
        next->handleEvent(up, &done);
        EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
    }
}

TEST_F(ConstrainedShapes, CornerRules)
{
    struct Case {
        const char *name;
        bool keep_aspect;
        int16_t key;
        int points;
        FLOAT_POINT pointer;  // integral already (x - 1 of the raw event)
        FLOAT_POINT far_knot; // the template's (20, 10) knot
    };
    const Case cases[] = {
        // Shift, 10 right and 4 down: the square corner 4 right, 4 down.
        {"shift square", false, EVENT_KEY_SHIFT, 4, FLOAT_POINT(110, 104), FLOAT_POINT(103.9999f, 103.9999f)},
        {"keep aspect without shift", true, 0, 4, FLOAT_POINT(110, 104), FLOAT_POINT(103.9999f, 103.9999f)},
        // A line snaps horizontal when 2 ay <= ax, diagonal otherwise.
        {"line horizontal", false, EVENT_KEY_SHIFT, 2, FLOAT_POINT(110, 104), FLOAT_POINT(110, 100)},
        {"line diagonal", false, EVENT_KEY_SHIFT, 2, FLOAT_POINT(110, 106), FLOAT_POINT(106, 106)},
        {"line vertical", false, EVENT_KEY_SHIFT, 2, FLOAT_POINT(103, 110), FLOAT_POINT(100, 110)},
        // Up and left of the anchor the corner moves one further.
        {"up left", false, 0, 4, FLOAT_POINT(90, 96), FLOAT_POINT(89.0001f, 95.0001f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = boxTemplateShape(c.keep_aspect, false, c.points);
        press(*shape);
        DRAG_EVENT drag(FLOAT_POINT(c.pointer.x - 0.5f, c.pointer.y - 0.5f), c.key);
        shape->handleEvent(drag);
        const FLOAT_POINT far = shape->viewKnot(c.points == 2 ? 1 : 2);
        EXPECT_NEAR(far.x, c.far_knot.x, 1e-3f);
        EXPECT_NEAR(far.y, c.far_knot.y, 1e-3f);
        ANALYTIC_SHAPE::constructionFlag = FALSE;
    }
}

TEST_F(ConstrainedShapes, FromCentreAndFlatTemplates)
{
    auto shape = boxTemplateShape(false, true);
    press(*shape);
    DRAG_EVENT drag(FLOAT_POINT(109.5f, 103.5f));
    shape->handleEvent(drag);
    // The template's centre maps to the anchor's pixel corner.
    FLOAT_BBOX box;
    shape->viewBBox(box);
    EXPECT_NEAR((box.left + box.right) / 2, 99.0f, 1e-3f);
    EXPECT_NEAR((box.top + box.bottom) / 2, 99.0f, 1e-3f);
    ANALYTIC_SHAPE::constructionFlag = FALSE;

    // A template without height is scaled as if one unit high: no
    // division by zero.
    const FLOAT_POINT flat[3] = {FLOAT_POINT(0, 5), FLOAT_POINT(10, 5), FLOAT_POINT(20, 5)};
    FLOAT_POINT_ARRAY tmpl(flat, 3, FLOAT_POINT_ARRAY::newArgs());
    CONSTRAINED_STR line(FALSE, &tmpl, CONSTRAINED_STR::newArgs());
    press(line);
    line.handleEvent(drag);
    for (const FLOAT_POINT &p : knotsOf(line)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    ANALYTIC_SHAPE::constructionFlag = FALSE;
}

// The curve: whole pixels by trunc(v + 1), the corner rounded, the far
// pixel included, a square corner about the anchor with Shift.
TEST_F(ConstrainedShapes, CurveDragCorners)
{
    const struct {
        const char *name;
        FLOAT_POINT pointer;  // raw drag position
        int16_t key;
        FLOAT_POINT origin, far;  // where (0, 0) and (20, 10) land
    } cases[] = {
        {"down right", FLOAT_POINT(109.2f, 103.2f), 0, FLOAT_POINT(99, 99), FLOAT_POINT(110, 104)},
        {"up left", FLOAT_POINT(89.2f, 95.2f), 0, FLOAT_POINT(100, 100), FLOAT_POINT(89, 95)},
        {"shift", FLOAT_POINT(109.2f, 103.2f), EVENT_KEY_SHIFT, FLOAT_POINT(99, 99), FLOAT_POINT(104, 104)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FLOAT_POINT pts[2] = {FLOAT_POINT(0, 0), FLOAT_POINT(20, 10)};
        FLOAT_POINT_ARRAY tmpl(pts, 2, FLOAT_POINT_ARRAY::newArgs());
        CONSTRAINED_CUR curve(FALSE, &tmpl, CONSTRAINED_CUR::newArgs());
        EXPECT_TRUE(curve.viewShowKnotsSetting());
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(99.4f, 99.7f));
        curve.handleEvent(down, &done);
        EXPECT_FALSE(done);
        DRAG_EVENT drag(c.pointer, c.key);
        curve.handleEvent(drag);
        ASSERT_NO_SHAPE_ERROR();
        expectKnots(curve, {c.origin, c.far}, 1e-4f);
        // The release keeps the last positioned box.
        UP_EVENT up(FLOAT_POINT(300, 300));
        curve.handleEvent(up, &done);
        EXPECT_TRUE(done);
        expectKnots(curve, {c.origin, c.far}, 1e-4f);
        EXPECT_EQ(curve.viewTemplate(), nullptr);
        EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
    }
}

TEST_F(ConstrainedShapes, CurveStoredAndDuplicated)
{
    const FLOAT_POINT pts[3] = {FLOAT_POINT(0, 0), FLOAT_POINT(20, 10), FLOAT_POINT(5, 20)};
    FLOAT_POINT_ARRAY tmpl(pts, 3, FLOAT_POINT_ARRAY::newArgs());
    CONSTRAINED_CUR *curve = new CONSTRAINED_CUR(TRUE, &tmpl, CONSTRAINED_CUR::newArgs());
    GEOM_COMP *copy = nullptr;
    curve->duplicate(&copy);
    ASSERT_NO_SHAPE_ERROR();
    CONSTRAINED_CUR *dup = dynamic_cast<CONSTRAINED_CUR *>(copy);
    ASSERT_NE(dup, nullptr);
    // The template travels with the copy, so that the copy can be drawn.
    ASSERT_NE(dup->viewTemplate(), nullptr);
    EXPECT_EQ(dup->viewTemplate()->viewMemberCount(), 3);
    EXPECT_EQ(dup->viewKnotCount(), 3);
    delete copy;
    MEM_PERS_FILE file;
    curve->storeTree(&file);
    const int32_t id = curve->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_NO_SHAPE_ERROR();
    CONSTRAINED_CUR *back = dynamic_cast<CONSTRAINED_CUR *>(loaded);
    ASSERT_NE(back, nullptr);
    expectKnots(*back, {pts[0], pts[1], pts[2]});
    EXPECT_TRUE(back->isClosed());
    file.unloadObjects();
}

// A loaded curve shows its knots whatever it was stored with, and that is
// no edit: a curve that counted as changed from its entity would be written
// by the next flush into whatever history step is current (after an Undo,
// the one a Redo brings back, which was then lost).
TEST_F(ConstrainedShapes, ALoadedCurveShowsItsKnotsWithoutCountingAsChanged)
{
    const FLOAT_POINT pts[3] = {FLOAT_POINT(0, 0), FLOAT_POINT(20, 10), FLOAT_POINT(5, 20)};
    for (const Boolean stored : {FALSE, TRUE}) {
        SCOPED_TRACE(stored ? "stored showing its knots" : "stored with its knots hidden");
        FLOAT_POINT_ARRAY tmpl(pts, 3, FLOAT_POINT_ARRAY::newArgs());
        CONSTRAINED_CUR *curve = new CONSTRAINED_CUR(TRUE, &tmpl, CONSTRAINED_CUR::newArgs());
        curve->setShowKnotsSetting(stored);
        MEM_PERS_FILE file;
        curve->storeTree(&file);
        const int32_t id = curve->viewObjectId();
        file.unloadObjects();
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_NO_SHAPE_ERROR();
        auto *back = dynamic_cast<CONSTRAINED_CUR *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->viewShowKnotsSetting());
        Boolean modified = TRUE;
        back->isModified(&modified);
        EXPECT_FALSE(modified);
        // A real change still counts.
        back->setProportionalFlag(!back->viewProportionalFlag());
        back->isModified(&modified);
        EXPECT_TRUE(modified);
        file.unloadObjects();
    }
}

class PictureHost : public SHAPE_HOST {
public:
    void updateBeachBall() override {}
    void showMessage(int32_t, int32_t, int32_t) override {}
    Boolean viewPictureSize(int32_t &w, int32_t &h) override
    {
        w = 105;
        h = 102;
        return TRUE;
    }
};

TEST_F(ConstrainedShapes, ReleaseEndsInsideThePictureAndOtherEventsWait)
{
    PictureHost host;
    installShapeHost(&host);
    auto shape = boxTemplateShape();
    Boolean done = TRUE;
    // Outside a drag nothing happens.
    UP_EVENT early(FLOAT_POINT(5, 5));
    shape->handleEvent(early, &done);
    EXPECT_FALSE(done);
    press(*shape);
    MULTI_CLICK_EVENT dbl(FLOAT_POINT(120, 120));
    shape->handleEvent(dbl, &done);
    EXPECT_FALSE(done);
    TY_KEY_EVENT ret(FLOAT_POINT(120, 120), EVENT_KEY_RETURN);
    shape->handleEvent(ret, &done);
    EXPECT_FALSE(done);
    UP_EVENT up(FLOAT_POINT(150, 150));
    shape->handleEvent(up, &done);
    EXPECT_TRUE(done);
    // Clamped to (105, 102): the box reaches just short of the pixel
    // beyond it.
    EXPECT_NEAR(shape->viewKnot(2).x, 104.9999f, 1e-3f);
    EXPECT_NEAR(shape->viewKnot(2).y, 101.9999f, 1e-3f);
}

TEST_F(ConstrainedShapes, RectangleCornersAndKinds)
{
    RECTANGLE rect(RECTANGLE::newArgs());
    expectKnots(rect, {FLOAT_POINT(0, 0), FLOAT_POINT(20, 0), FLOAT_POINT(20, 10), FLOAT_POINT(0, 10)});
    EXPECT_TRUE(rect.isClosed());
    rect.setCorners(FLOAT_POINT(10, 20), FLOAT_POINT(30, 40));
    expectKnots(rect, {FLOAT_POINT(10, 20), FLOAT_POINT(30, 20), FLOAT_POINT(30, 40), FLOAT_POINT(10, 40)});
    FLOAT_POINT ul, lr;
    for (int pass = 0; pass < 2; ++pass) {
        rect.viewCorners(ul, lr);
        EXPECT_EQ(ul.x, 10);
        EXPECT_EQ(ul.y, 20);
        EXPECT_EQ(lr.x, 30);
        EXPECT_EQ(lr.y, 40);
        rect.setCorners(FLOAT_POINT(30, 40), FLOAT_POINT(10, 20));
    }
    GEOM_COMP *copy = nullptr;
    rect.duplicate(&copy);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_NE(dynamic_cast<RECTANGLE *>(copy), nullptr);
    EXPECT_EQ(copy->viewPersType(), RECTANGLE_TYPE);
    delete copy;

    SQUARE square;
    expectKnots(square, {FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(10, 10), FLOAT_POINT(0, 10)});
    EXPECT_TRUE(square.viewProportionalFlag());
    EXPECT_EQ(square.viewPersType(), CONSTRAINED_STR_TYPE);
    square.duplicate(&copy);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(dynamic_cast<SQUARE *>(copy), nullptr);
    EXPECT_NE(dynamic_cast<CONSTRAINED_STR *>(copy), nullptr);
    delete copy;
}

// The tool's prototype square hands out constrained copies that keep the
// aspect without Shift.
TEST_F(ConstrainedShapes, ConstrainedCopyOfASquareDragsSquare)
{
    SQUARE prototype;
    GEOM_COMP *made = nullptr;
    prototype.getConstrainedCopy(&made, FALSE);
    ASSERT_NO_SHAPE_ERROR();
    std::unique_ptr<CONSTRAINED_STR> copy(dynamic_cast<CONSTRAINED_STR *>(made));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->viewProportionalFlag());
    EXPECT_FALSE(copy->viewShowKnotsSetting());
    press(*copy);
    DRAG_EVENT drag(FLOAT_POINT(119.5f, 104.5f));
    copy->handleEvent(drag);
    FLOAT_BBOX box;
    copy->viewBBox(box);
    EXPECT_NEAR(box.right - box.left, box.bottom - box.top, 1e-3f);
}

// The lens tools draw a duplicate of their preset shape, emptied for the
// construction: the duplicate is stretched by the drag as the preset
// itself would be, for the rectangle and the ellipse alike.
TEST_F(ConstrainedShapes, ADuplicateOfAPresetIsDrawnByTheDrag)
{
    RECTANGLE rectangle(RECTANGLE::newArgs());
    ELLIPSE ellipse;
    for (GEOM_COMP *preset : {static_cast<GEOM_COMP *>(&rectangle), static_cast<GEOM_COMP *>(&ellipse)}) {
        GEOM_COMP *constrained = nullptr;
        preset->getConstrainedCopy(&constrained, FALSE);
        ASSERT_NO_SHAPE_ERROR();
        std::unique_ptr<GEOM_COMP> keeper(constrained);
        GEOM_COMP *made = nullptr;
        constrained->duplicate(&made);
        ASSERT_NO_SHAPE_ERROR();
        std::unique_ptr<GEOM_COMP> copy(made);
        copy->initForConstruction();
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(20.0f, 30.0f));
        copy->handleEvent(down, &done);
        DRAG_EVENT drag(FLOAT_POINT(120.0f, 90.0f));
        copy->handleEvent(drag);
        UP_EVENT up(FLOAT_POINT(120.0f, 90.0f));
        copy->handleEvent(up, &done);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_TRUE(done);
        EXPECT_GE(copy->viewNumPoints(), 4);
        FLOAT_BBOX box;
        copy->viewBBox(box);
        // Sized from the corner or, for a preset drawn from its centre,
        // about the press point: at least the dragged box either way.
        EXPECT_GE(box.right - box.left, 100.0f) << preset->viewType();
        EXPECT_GE(box.bottom - box.top, 60.0f) << preset->viewType();
    }
}

TEST_F(ConstrainedShapes, StraightLineAngleAndFit)
{
    STRAIGHT_LINE line;
    EXPECT_FALSE(line.isClosed());
    int angle = 0;
    line.viewAngle(&angle);
    EXPECT_EQ(angle, -45);
    const struct {
        FLOAT_POINT start, end;
        int angle;
    } angles[] = {{FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), 0},
                  {FLOAT_POINT(0, 0), FLOAT_POINT(0, -10), 90},
                  {FLOAT_POINT(0, 0), FLOAT_POINT(-10, 0), 180},
                  {FLOAT_POINT(0, 0), FLOAT_POINT(10, 17.4f), -60}};
    for (const auto &a : angles) {
        line.setEnds(a.start, a.end);
        line.viewAngle(&angle);
        EXPECT_EQ(angle, a.angle);
    }

    // The first knot lands on the box's border.
    line.setEnds(FLOAT_POINT(40, 50), FLOAT_POINT(60, 50));
    line.fitInto(BBOX(0, 0, 100, 100));
    EXPECT_NEAR(line.viewKnot(0).x, -0.5f, 1e-3f);
    EXPECT_NEAR(line.viewKnot(1).x, 100.5f, 1e-3f);
    // A first knot at the centre, and an empty box, leave the line alone.
    line.setEnds(FLOAT_POINT(50, 50), FLOAT_POINT(60, 60));
    line.fitInto(BBOX(0, 0, 100, 100));
    expectKnots(line, {FLOAT_POINT(50, 50), FLOAT_POINT(60, 60)});
    line.setEnds(FLOAT_POINT(10, 10), FLOAT_POINT(60, 60));
    line.fitInto(BBOX(0, 0, -1, -1));
    expectKnots(line, {FLOAT_POINT(10, 10), FLOAT_POINT(60, 60)});
    ASSERT_NO_SHAPE_ERROR();
}

TEST_F(ConstrainedShapes, RegularPolygonTables)
{
    const float c30 = 86.60254f;
    const struct {
        int sides;
        bool star;
        float ratio;
        std::vector<FLOAT_POINT> knots;
    } cases[] = {
        {1, false, 0, {FLOAT_POINT(0, 100)}},
        {2, false, 0, {FLOAT_POINT(100, 0), FLOAT_POINT(-100, 0)}},
        {3, false, 0, {FLOAT_POINT(c30, -50), FLOAT_POINT(0, 100), FLOAT_POINT(-c30, -50)}},
        {4, false, 0, {FLOAT_POINT(-100, 100), FLOAT_POINT(100, 100), FLOAT_POINT(100, -100), FLOAT_POINT(-100, -100)}},
        {6, false, 0, {FLOAT_POINT(50, -c30), FLOAT_POINT(100, 0), FLOAT_POINT(50, c30), FLOAT_POINT(-50, c30),
                       FLOAT_POINT(-100, 0), FLOAT_POINT(-50, -c30)}},
        {8, false, 0, {FLOAT_POINT(38.26834f, -92.38795f), FLOAT_POINT(92.38795f, -38.26834f),
                       FLOAT_POINT(92.38795f, 38.26834f), FLOAT_POINT(38.26834f, 92.38795f),
                       FLOAT_POINT(-38.26834f, 92.38795f), FLOAT_POINT(-92.38795f, 38.26834f),
                       FLOAT_POINT(-92.38795f, -38.26834f), FLOAT_POINT(-38.26834f, -92.38795f)}},
        // Negative ratios: the fixed inner corners of the triangle and the
        // square.
        {3, true, -0.3f, {FLOAT_POINT(c30, -50), FLOAT_POINT(21.650635f, 12.5f), FLOAT_POINT(0, 100),
                          FLOAT_POINT(-21.650635f, 12.5f), FLOAT_POINT(-c30, -50), FLOAT_POINT(0, -25)}},
        {4, true, -0.3f, {FLOAT_POINT(-100, 100), FLOAT_POINT(0, 50), FLOAT_POINT(100, 100), FLOAT_POINT(50, 0),
                          FLOAT_POINT(100, -100), FLOAT_POINT(0, -50), FLOAT_POINT(-100, -100), FLOAT_POINT(-50, 0)}},
        // A positive ratio scales the midpoints: 0.25 halves them.
        {4, true, 0.25f, {FLOAT_POINT(-100, 100), FLOAT_POINT(0, 50), FLOAT_POINT(100, 100), FLOAT_POINT(50, 0),
                          FLOAT_POINT(100, -100), FLOAT_POINT(0, -50), FLOAT_POINT(-100, -100), FLOAT_POINT(-50, 0)}},
        // Ratio 0.5 puts every inner vertex at the centre.
        {3, true, 0.5f, {FLOAT_POINT(c30, -50), FLOAT_POINT(0, 0), FLOAT_POINT(0, 100), FLOAT_POINT(0, 0),
                         FLOAT_POINT(-c30, -50), FLOAT_POINT(0, 0)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sides << " sides, star " << c.star << ", ratio " << c.ratio);
        REGULAR_POLYGON polygon(c.sides, c.star ? TRUE : FALSE, c.ratio);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_TRUE(polygon.isClosed());
        expectKnots(polygon, c.knots, 2e-4f);
        // The buffer form fills the buffer and leaves the shape alone.
        std::vector<FLOAT_POINT> buffer(c.knots.size());
        REGULAR_POLYGON other(5, FALSE, 0);
        other.genRegularPolygon(c.sides, c.star ? TRUE : FALSE, c.ratio, 0, buffer.data());
        EXPECT_EQ(other.viewKnotCount(), 5);
        for (size_t i = 0; i < buffer.size(); ++i) EXPECT_NEAR(buffer[i].x, c.knots[i].x, 2e-4f);
    }
}

TEST_F(ConstrainedShapes, PentagramAndStarThreshold)
{
    EXPECT_EQ(REGULAR_POLYGON(5, TRUE, 0.001f).viewKnotCount(), 5);
    EXPECT_EQ(REGULAR_POLYGON(5, TRUE, 0.0011f).viewKnotCount(), 10);
    // The pentagram's inner corners all lie on one circle, inside the
    // outer one by the golden ratio squared, each between its two outer
    // neighbours.
    REGULAR_POLYGON star(5, TRUE, -0.3f);
    ASSERT_EQ(star.viewKnotCount(), 10);
    const double golden = (1.0 + std::sqrt(5.0)) / 2.0;
    for (int k = 0; k < 5; ++k) {
        const FLOAT_POINT inner = star.viewKnot(2 * k + 1);
        EXPECT_NEAR(std::hypot(inner.x, inner.y), 100.0 / (golden * golden), 1e-3);
        const FLOAT_POINT a = star.viewKnot(2 * k), b = star.viewKnot((2 * k + 2) % 10);
        const double mid = std::atan2(double(a.y) + b.y, double(a.x) + b.x);
        EXPECT_NEAR(std::remainder(std::atan2(inner.y, inner.x) - mid, 2 * M_PI), 0.0, 1e-4);
    }
    // Preview: scaled, y flipped, moved.
    REGULAR_POLYGON square(4, FALSE, 0);
    FLOAT_POINT out[4];
    square.viewPreviewPoints(out, 0.5f, FLOAT_POINT(1, 2));
    EXPECT_EQ(out[0].x, -51);
    EXPECT_EQ(out[0].y, -52);
    // No sides: nothing, no error.
    REGULAR_POLYGON none(0, FALSE, 0);
    EXPECT_EQ(none.viewKnotCount(), 0);
    ASSERT_NO_SHAPE_ERROR();
}

// A stored rectangle comes back a rectangle; a square a plain constrained
// polyline; both with their knots.
TEST_F(ConstrainedShapes, StoredKindsComeBack)
{
    MEM_PERS_FILE file;
    RECTANGLE *rect = new RECTANGLE(LONG_POINT(1, 2), LONG_POINT(5, 7), RECTANGLE::newArgs());
    SQUARE *square = new SQUARE();
    rect->storeTree(&file);
    square->storeTree(&file);
    ASSERT_NO_SHAPE_ERROR();
    const int32_t rect_id = rect->viewObjectId(), square_id = square->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *a = nullptr, *b = nullptr;
    file.viewObject(rect_id, &a);
    file.viewObject(square_id, &b);
    ASSERT_NO_SHAPE_ERROR();
    RECTANGLE *loaded = dynamic_cast<RECTANGLE *>(a);
    ASSERT_NE(loaded, nullptr);
    expectKnots(*loaded, {FLOAT_POINT(1, 2), FLOAT_POINT(5, 2), FLOAT_POINT(5, 7), FLOAT_POINT(1, 7)});
    CONSTRAINED_STR *plain = dynamic_cast<CONSTRAINED_STR *>(b);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<SQUARE *>(b), nullptr);
    EXPECT_EQ(plain->viewKnotCount(), 4);
    file.unloadObjects();
}

} // namespace
