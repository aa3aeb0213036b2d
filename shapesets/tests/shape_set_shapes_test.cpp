// Outline sets made into shapes, and the shapes' algebra through them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/bbox.h"
#include "foundation/persd_array.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/polypoint.h"
#include "shapesets/shape_list.h"
#include "geometry/shape_services.h"
#include "shapesets/shape_set_algebra.h"
#include "shapesets/shape_set_cal.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

// The points are read straight from the vector, and the new shape is handed to the caller, who
// owns it through the unique_ptr.
std::unique_ptr<CONTROLLED_STR> shapeOf(const Pts &points)
{
    return std::make_unique<CONTROLLED_STR>(TRUE, points.data(), int32_t(points.size()), CONTROLLED_STR::newArgs());
}

// The even-odd area of a shape's loops.
double areaOf(GEOM_COMP *shape)
{
    SHAPE_SET_CAL set(shape);
    // A shape that yields no loop list counts as area zero, so the loop below can rely on the
    // pointer.
    if (set.loop_list_ptr == nullptr)
        return 0.0;
    // The sum reads depth, so the depths have to be worked out first.
    set.loop_list_ptr->computeDepths();
    double sum = 0;
    // A loop at even depth adds its area and one at odd depth, a hole, takes it away. The absolute
    // value makes the winding direction irrelevant. A 40 square with a 20 square inside gives 1600
    // - 400 = 1200.
    for (LOOP *loop : set.loop_list_ptr->members())
        sum += (loop->depth % 2 == 0 ? 1 : -1) * std::fabs(double(loop->viewArea()));
    return sum;
}

// Returns the element count of each loop as the set sees it, and checks on the way that the shape
// itself reports the same number of loops. The shape must really be an ANALYTIC_SHAPE, since the
// cast is unchecked, and it must yield a loop list.
std::vector<uint32_t> loopSizes(GEOM_COMP *shape)
{
    uint32_t n = 0;
    PERSD_ARRAY *sizes = nullptr;
    static_cast<ANALYTIC_SHAPE *>(shape)->viewNumPtsOfLoops(n, &sizes);
    SHAPE_SET_CAL set(shape);
    std::vector<uint32_t> out;
    for (LOOP *loop : set.loop_list_ptr->members())
        out.push_back(uint32_t(loop->elementCount()));
    // A shape that reports zero loops is still expected to appear as one loop in the set, hence
    // the lower bound of 1.
    EXPECT_EQ(out.size(), std::max<uint32_t>(n, 1));
    return out;
}

// Gives every test here the set-based algebra on top of the library's own set-up. A test that
// uninstalls it midway and needs it again must reinstall it itself.
class ShapeSetShapes : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        installShapeSetAlgebra();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the algebra goes before the library does, so it
        // does not stay installed for whatever runs next.
        installShapeAlgebra(nullptr);
        LibraryTest::TearDown();
    }
};

TEST_F(ShapeSetShapes, StraightSetBecomesOneClosedShapeOfItsLoops)
{
    auto *list = new LOOP_LIST;
    for (const Pts &r : {square(0, 0, 10), Pts{fp(20, 0), fp(30, 0), fp(25, 8)}}) {
        FLOAT_POINT_ARRAY array(r.data(), int32_t(r.size()), FLOAT_POINT_ARRAY::newArgs());
        // 0 and the array's size cover the whole array, so each pass appends one complete loop:
        // first the square with 4 points, then the triangle with 3.
        list->_addAtEnd(0, int32_t(r.size()), &array);
    }
    // The set is given the address of the list pointer, and the test does not delete the list
    // afterwards.
    SHAPE_SET_CAL set(&list);
    GEOM_COMP *shape = nullptr;
    set.makeIntoAShape(&shape);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(shape, nullptr);
    // Ownership is taken as soon as the pointer is known to be good, so a later ASSERT that leaves
    // the test early still frees the shape.
    std::unique_ptr<GEOM_COMP> owned(shape);
    auto *str = dynamic_cast<CONTROLLED_STR *>(shape);
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->viewPersType(), CONTROLLED_STR_TYPE);
    // 4 + 3 knots: the loops are stored one after the other, with no extra knot repeating a loop's
    // start to close it.
    EXPECT_EQ(str->viewKnotCount(), 7);
    EXPECT_EQ(loopSizes(shape), (std::vector<uint32_t>{4, 3}));
    // Knot i is the start of element i.
    int32_t i = 0;
    for (LOOP *loop : set.loop_list_ptr->members())
        for (SHAPE_ELMT *e : loop->elmt_list_ptr->members()) {
            // i runs on across the loops and is not reset, so the triangle's first element is
            // compared with knot 4.
            EXPECT_EQ(str->viewKnot(i).x, e->viewStartPoint().x);
            EXPECT_EQ(str->viewKnot(i).y, e->viewStartPoint().y);
            ++i;
        }
    // The triangle has base 10 and height 8, so area 40. The two loops lie apart, both at depth 0,
    // and their areas add up to 140.
    EXPECT_NEAR(areaOf(shape), 100 + 40, 1e-3);
}

TEST_F(ShapeSetShapes, EmptySetGivesNoShape)
{
    SHAPE_SET_CAL empty;
    // A deliberately non-null start value: only a call that writes null to its output can pass the
    // check below. The pointer must not be dereferenced.
    GEOM_COMP *shape = reinterpret_cast<GEOM_COMP *>(&empty);
    empty.makeIntoAShape(&shape);
    EXPECT_EQ(shape, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(ShapeSetShapes, CurvedSetBecomesABezierCurveShape)
{
    // A smooth loop and a straight triangle: one curve shape of both, the
    // triangle's segments straight through handles on their ends.
    const FLOAT_POINT ring[] = {fp(0, 0), fp(10, 0), fp(10, 10), fp(0, 10)};
    auto *list = new LOOP_LIST;
    LOOP *smooth = new LOOP(ring, 4);
    list->_addLoopIfValid(&smooth);
    const Pts triangle = {fp(20, 0), fp(30, 0), fp(25, 8)};
    FLOAT_POINT_ARRAY array(triangle.data(), 3, FLOAT_POINT_ARRAY::newArgs());
    list->_addAtEnd(0, 3, &array);
    SHAPE_SET_CAL curved(&list);
    // One curved loop is enough to make the whole set curved, even though the triangle beside it
    // is straight.
    ASSERT_EQ(curved.viewShapeType(), LOOP_CURVED);
    // The expected area comes from the curved loop itself plus 40 for the triangle, because the
    // curve through the ring does not enclose exactly the 100 of its corner square.
    const double set_area = std::fabs(curved.loop_list_ptr->at(0)->viewArea()) + 40;
    // The count is read from the set instead of being written as a number, so the test does not
    // depend on how many elements the smooth loop is built from.
    const int32_t elements = curved.loop_list_ptr->totalElmtCount();
    GEOM_COMP *shape = nullptr;
    curved.makeIntoAShape(&shape);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(shape, nullptr);
    std::unique_ptr<GEOM_COMP> owned(shape);
    auto *curve = dynamic_cast<CONTROLLED_CUR *>(shape);
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->viewCurveFlag());
    EXPECT_EQ(curve->viewKnotCount(), elements);
    // The triangle accounts for the last 3 elements and the smooth loop for the rest, which also
    // shows that the loop order is kept.
    EXPECT_EQ(loopSizes(shape), (std::vector<uint32_t>{uint32_t(elements - 3), 3}));
    EXPECT_NEAR(areaOf(shape), set_area, 0.5);
}

TEST_F(ShapeSetShapes, PolygonStringsFlattenCurvesOnly)
{
    const FLOAT_POINT ring[] = {fp(0, 0), fp(40, 0), fp(40, 40), fp(0, 40)};
    auto *list = new LOOP_LIST;
    LOOP *smooth = new LOOP(ring, 4);
    list->_addLoopIfValid(&smooth);
    list->_addAtEnd(*polygon({fp(60, 0), fp(70, 0), fp(65, 8)}));
    SHAPE_SET_CAL set(&list);
    const float smooth_area = set.loop_list_ptr->at(0)->viewArea();

    // The flattening is the rubber band's: coarse, its corners on the
    // control polygon, so the area is only near the curve's.
    LOOP_LIST *polygons = nullptr;
    set.generatePolyStr(&polygons, 8.0f);
    ASSERT_NE(polygons, nullptr);
    ASSERT_EQ(polygons->count(), 2);
    LOOP *flat = polygons->at(0), *copy = polygons->at(1);
    // More elements than the ring has corners shows that the curve was really subdivided and not
    // just replaced by its four points.
    EXPECT_GT(flat->elementCount(), 4);
    for (SHAPE_ELMT *e : flat->elmt_list_ptr->members()) {
        EXPECT_TRUE(e->isLine());
        // The pieces are plain lines but still carry the mark that they came from a curve.
        EXPECT_TRUE(e->curve_piece);
    }
    EXPECT_TRUE(ringClosed(*flat, 1e-3f));
    // The signed areas are compared, so a flattening that reversed the loop's direction would
    // fail. Only the tolerance needs the absolute value, as it must not be negative.
    EXPECT_NEAR(flat->viewArea(), smooth_area, 0.1 * std::fabs(smooth_area));
    // The straight loop passes through with exactly the same end points; no tolerance is allowed
    // here.
    EXPECT_EQ(ends(*copy), ends(*set.loop_list_ptr->at(1)));
    // Read before the delete, because flat belongs to the polygons list and goes with it.
    const float flat_area = flat->viewArea();
    delete polygons;

    GEOM_COMP *shape = nullptr;
    // The type of the output pointer selects the overload: this one delivers a single shape, the
    // one above a list of loops.
    set.generatePolyStr(&shape, 8.0f);
    ASSERT_NE(shape, nullptr);
    std::unique_ptr<GEOM_COMP> owned(shape);
    EXPECT_NE(dynamic_cast<CONTROLLED_STR *>(shape), nullptr);
    // areaOf adds absolute areas while flat_area is signed, so this sum relies on the ring's
    // corner order giving a positive area. Reversing the ring would break it.
    EXPECT_NEAR(areaOf(shape), flat_area + 40, 1e-2);

    SHAPE_SET_CAL empty;
    // polygons still holds the address of the deleted list, so the null check below shows that the
    // call wrote its output even for an empty set.
    empty.generatePolyStr(&polygons, 1.0f);
    EXPECT_EQ(polygons, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(ShapeSetShapes, PolygonStringOfAShape)
{
    // A curved shape flattens into a straight-segment shape near its area.
    const FLOAT_POINT ring[] = {fp(0, 0), fp(40, 0), fp(40, 40), fp(0, 40)};
    auto *list = new LOOP_LIST;
    LOOP *smooth = new LOOP(ring, 4);
    list->_addLoopIfValid(&smooth);
    SHAPE_SET_CAL set(&list);
    GEOM_COMP *curved = nullptr;
    set.makeCurveShape(&curved);
    ASSERT_NE(curved, nullptr);
    std::unique_ptr<GEOM_COMP> owned(curved);
    const double smooth_area = std::fabs(areaOf(curved));
    GEOM_COMP *flat = nullptr;
    curved->generatePolyStr(&flat, 8.0f);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(flat, nullptr);
    std::unique_ptr<GEOM_COMP> flat_owned(flat);
    EXPECT_NE(dynamic_cast<CONTROLLED_STR *>(flat), nullptr);
    EXPECT_GT(flat->viewNumPoints(), 4);
    // The flattening is coarse, so a tenth of the curve's area is allowed as deviation.
    EXPECT_NEAR(std::fabs(areaOf(flat)), smooth_area, 0.1 * smooth_area);

    // A degenerate shape of two points gives nothing, without an error.
    auto line = shapeOf({fp(0, 0), fp(10, 0)});
    // flat still points to the previous result, which flat_owned will free. The call must
    // overwrite the pointer with null and not leave the old address in it.
    line->generatePolyStr(&flat, 1.0f);
    EXPECT_EQ(flat, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(ShapeSetShapes, CurveArraysPutLineHandlesOnTheEndsAndSnapKnots)
{
    // A loop of lines whose second edge drifts by less than 0.001 in x and
    // whose third starts a little off that edge's end.
    auto *list = new LOOP_LIST;
    LOOP *loop = new LOOP;
    loop->addAShapeElmt(fp(0, 0), fp(10, 0));
    loop->addAShapeElmt(fp(10, 0), fp(10.0005f, 10));
    loop->addAShapeElmt(fp(10.0002f, 10), fp(0, 10.0004f));
    loop->addAShapeElmt(fp(0, 10.0004f), fp(0, 0));
    // The qualified name picks the base class's append over anything LOOP_LIST declares itself,
    // and the loop goes in with its small gaps.
    list->LINKED_LIST::addAtEnd(loop);
    SHAPE_SET_CAL set(&list);
    // One entry per element in each array; the loop has four, so four is the least the call needs.
    FLOAT_POINT knots[4], in[4], out[4];
    set._fillCurvePoints(knots, in, out);
    // Knot 2 takes the nearly vertical line's end x.
    const FLOAT_POINT want_knots[] = {fp(0, 0), fp(10, 0), fp(10.0005f, 10), fp(0, 10.0004f)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Element 1 ends at x 10.0005 and element 2 starts at 10.0002. Knot 2 is expected at
        // 10.0005, while knot 1 stays at 10. The comparisons are exact, as a tolerance could hide
        // differences this small.
        EXPECT_EQ(knots[i].x, want_knots[i].x);
        EXPECT_EQ(knots[i].y, want_knots[i].y);
        // The handle leaving a knot sits on the knot itself, which keeps a line straight when it
        // is written as a curve segment.
        EXPECT_EQ(out[i].x, knots[i].x);
        EXPECT_EQ(out[i].y, knots[i].y);
    }
    // The handle before each knot is the previous line's end.
    EXPECT_EQ(in[0].x, 0.0f);
    // Knot 2 is preceded by element 1, whose end is (10.0005, 10). For knot 0 the previous element
    // is the last one, so the lookup wraps around.
    EXPECT_EQ(in[2].x, 10.0005f);
    EXPECT_EQ(in[2].y, 10.0f);
}

TEST_F(ShapeSetShapes, ShapeAlgebraOfTwoSquares)
{
    auto a = shapeOf(square(0, 0, 10)), b = shapeOf(square(5, 5, 10));
    struct CASE {
        const char *name;
        // A pointer to member lets one loop body run the three operations, which share this
        // signature.
        void (GEOM_COMP::*op)(const GEOM_COMP &, GEOM_COMP **) const;
        // The squares overlap from 5 to 10 both ways, an area of 25. So the union is 100 + 100 -
        // 25 = 175, the difference 100 - 25 = 75 and the intersection 25.
        double area;
    } cases[] = {
        {"plus", &GEOM_COMP::plus, 175},
        {"minus", &GEOM_COMP::minus, 75},
        {"intersect", &GEOM_COMP::intersect, 25},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        GEOM_COMP *result = nullptr;
        (a.get()->*c.op)(*b, &result);
        ASSERT_FALSE(errorPending());
        ASSERT_NE(result, nullptr);
        EXPECT_NEAR(areaOf(result), c.area, 1e-3);
        // Each call hands a new shape to the caller, so it is freed before the next case
        // overwrites the pointer.
        delete result;
    }
    // The operands are untouched.
    EXPECT_NEAR(areaOf(a.get()), 100, 1e-4);
    EXPECT_NEAR(areaOf(b.get()), 100, 1e-4);
}

TEST_F(ShapeSetShapes, ShapeWithItself)
{
    auto a = shapeOf(square(0, 0, 10));
    GEOM_COMP *result = nullptr;
    a->minus(*a, &result);
    // An empty result is null without a pending error. Null alone therefore does not mean failure;
    // the error state tells the two apart.
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(errorPending());
    for (auto op : {&GEOM_COMP::plus, &GEOM_COMP::intersect}) {
        (a.get()->*op)(*a, &result);
        ASSERT_NE(result, nullptr);
        EXPECT_NEAR(areaOf(result), 100, 1e-4);
        delete result;
    }
    // A copy of the same outline minus the shape is empty as well.
    auto copy = shapeOf(square(0, 0, 10));
    a->minus(*copy, &result);
    // result held the address of a deleted shape before this call, so null here was written by
    // minus.
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(ShapeSetShapes, AssigningFormsReplaceTheShape)
{
    auto a = shapeOf(square(0, 0, 10)), b = shapeOf(square(5, 5, 10));
    a->plusAssign(*b);
    EXPECT_NEAR(areaOf(a.get()), 175, 1e-3);
    // Taking b from the union leaves a without the overlap: 175 - 100 = 75.
    a->minusAssign(*b);
    EXPECT_NEAR(areaOf(a.get()), 75, 1e-3);
    // An empty result leaves the shape alone.
    auto far = shapeOf(square(100, 100, 5));
    a->intersectAssign(*far);
    EXPECT_NEAR(areaOf(a.get()), 75, 1e-3);
    // Subtracting the shape from itself would be empty, so it too keeps its 75. A caller cannot
    // learn from the shape alone that the result was empty.
    a->minusAssign(*a);
    EXPECT_NEAR(areaOf(a.get()), 75, 1e-3);
}

TEST_F(ShapeSetShapes, WithoutTheAlgebraTheShapesRefuse)
{
    installShapeAlgebra(nullptr);
    auto a = shapeOf(square(0, 0, 10)), b = shapeOf(square(5, 5, 10));
    GEOM_COMP *result = nullptr;
    a->plus(*b, &result);
    EXPECT_EQ(result, nullptr);
    // The pending error is what separates this refusal from an empty result, which also gives
    // null.
    EXPECT_TRUE(errorPending());
    clearError();
}

TEST_F(ShapeSetShapes, InversionInABox)
{
    auto a = shapeOf(square(10, 10, 10));
    BBOX box(0, 0, 49, 49);
    GEOM_COMP *inverse = nullptr;
    a->invertDuplicateIntoGeomCompByBBox(&inverse, box);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(inverse, nullptr);
    // The inverse is a box loop with the square as its hole. The box loop measures 49.9375 a side,
    // not 49, so the area is about 2493.75 - 100 = 2393.75.
    EXPECT_NEAR(areaOf(inverse), 49.9375 * 49.9375 - 100, 1e-2);
    // Inverting again within the same box takes the box loop away.
    GEOM_COMP *back = nullptr;
    inverse->invertDuplicateIntoGeomCompByBBox(&back, box);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(areaOf(back), 100, 1e-3);
    delete inverse;
    delete back;

    // An empty box takes the shape's own.
    BBOX empty;
    // The box is passed by reference and is also an output: it comes back filled in.
    a->invertDuplicateIntoGeomCompByBBox(&inverse, empty);
    EXPECT_FALSE(empty.isEmpty());
    delete inverse;

    // A two-point shape has no inside: the result is the box grown by one
    // on every side, and the caller's box is grown with it.
    auto line = shapeOf({fp(10, 10), fp(20, 30)});
    BBOX given(0, 0, 50, 50);
    line->invertDuplicateIntoGeomCompByBBox(&inverse, given);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(given, BBOX(-1, -1, 51, 51));
    BBOX result_box;
    inverse->viewBBox(result_box);
    EXPECT_EQ(result_box, BBOX(-1, -1, 51, 51));
    delete inverse;
}

// The stored transform and the loop points of a shape, to see that a query
// left them exactly as they were.
std::vector<float> storedState(GEOM_COMP *shape)
{
    float *m = nullptr;
    shape->viewTransform(&m);
    std::vector<float> out(m, m + 9);
    SHAPE_SET_CAL set(shape);
    // At least one point is allocated, so the buffer is never of size zero, even for a shape
    // without elements.
    std::vector<FLOAT_POINT> points(size_t(std::max<int32_t>(set.total_elmt_count, 1)));
    set._fillPolygonPoints(points.data());
    for (const FLOAT_POINT &p : points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

TEST_F(ShapeSetShapes, BorderBandsOfAShape)
{
    // Off the integer grid and far from the origin, where moving the shape
    // there and back would leave round-off in it.
    const float x = 1234.37f, y = 987.61f;
    struct CASE {
        // Offsets are counted outward from the outline, and a negative one lies inside it. A
        // square of side n has the offset side n + 2 * offset.
        float side, inner, outer, s;
        Boolean failed;
        // Outer square less inner square: side 30 with offsets 1 and 3 gives 36 * 36 - 32 * 32 =
        // 272. In the last case the inner side would be 30 - 40 = -10, so nothing is cut out and
        // the full 32 * 32 remains.
        double area; // of the band, 0 for none
    } cases[] = {
        {30, 1, 3, 0, FALSE, 36.0 * 36 - 32 * 32},     // small shape: scale 2
        {30, 1, 3, 4, FALSE, 36.0 * 36 - 32 * 32},     // coarser flattening, same straight band
        {70, -2, 1, 0, FALSE, 72.0 * 72 - 66 * 66},    // scale 1.5, band across the outline
        {200, 2, 4, 0, FALSE, 208.0 * 208 - 204 * 204}, // scale 1.2
        {900, 1, 2, 0, FALSE, 904.0 * 904 - 902 * 902}, // scale 1
        {30, -20, 1, 0, TRUE, 32.0 * 32},              // the inner offset vanishes
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << ": " << c.inner << " to " << c.outer << " s " << c.s);
        auto a = shapeOf(square(x, y, c.side));
        std::vector<float> before = storedState(a.get());
        GEOM_COMP *band = nullptr;
        // TRUE does not imply that there is no band: in the last case the call reports failure and
        // still delivers the outer square, so the checks below apply to every case.
        EXPECT_EQ(a->_viewBorderShape(&band, c.inner, c.outer, c.s), c.failed);
        ASSERT_FALSE(errorPending());
        ASSERT_NE(band, nullptr);
        // A relative part for the large shapes plus a fixed half unit for the small ones; an area
        // of 272 may be off by about 0.77.
        EXPECT_NEAR(std::fabs(areaOf(band)), c.area, 1e-3 * c.area + 0.5);
        // The band lies where the shape is.
        FLOAT_BBOX box;
        band->viewBBox(box);
        EXPECT_NEAR(box.left, x - c.outer, 0.05);
        EXPECT_NEAR(box.top, y - c.outer, 0.05);
        delete band;
        // Compared bit for bit as floats, without tolerance, so even round-off left in the
        // transform or the points is caught.
        EXPECT_EQ(storedState(a.get()), before);
    }
}

TEST_F(ShapeSetShapes, BorderFailuresAreReportedAsFailures)
{
    auto a = shapeOf(square(10, 10, 20));
    GEOM_COMP *band = nullptr;
    // Without the algebra: an error, no band, and failure.
    installShapeAlgebra(nullptr);
    EXPECT_TRUE(a->_viewBorderShape(&band, 1, 2, 0));
    EXPECT_EQ(band, nullptr);
    EXPECT_TRUE(errorPending());
    clearError();
    // The second half needs the algebra again; without it the call would raise an error and not
    // test the vanishing offsets.
    installShapeSetAlgebra();
    // Both offsets vanish: no band, failure, no error.
    EXPECT_TRUE(a->_viewBorderShape(&band, -30, -20, 0));
    // Side 20 with offset -20 would be 20 - 40 = -20, and with -30 smaller still, so neither
    // square exists.
    EXPECT_EQ(band, nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(ShapeSetShapes, BorderIntoAList)
{
    auto a = shapeOf(square(10, 10, 20));
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    a->loadBorderShapeInto(&list, 1, 2, nullptr);
    ASSERT_FALSE(errorPending());
    // No band at all: the centroid as a single point stands in.
    a->loadBorderShapeInto(&list, -30, -20, nullptr);
    ASSERT_FALSE(errorPending());
    // Both calls append, so the band is at 0 and the point at 1.
    ASSERT_EQ(list.viewCount(), 2);
    PERS_OBJECT *first = nullptr, *second = nullptr;
    list.viewAt(0, &first);
    list.viewAt(1, &second);
    auto *band = dynamic_cast<GEOM_COMP *>(first);
    ASSERT_NE(band, nullptr);
    EXPECT_NEAR(std::fabs(areaOf(band)), 24.0 * 24 - 22 * 22, 0.5);
    auto *point = dynamic_cast<POLYPOINT *>(second);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->viewNumPoints(), 1);
    // A missing target list is refused.
    EXPECT_TRUE(a->loadBorderShapeInto(nullptr, 1, 2, nullptr));
    EXPECT_TRUE(errorPending());
    clearError();
    // The refused call left the list as it was.
    EXPECT_EQ(list.viewCount(), 2);
    // removeAll only empties the list; its members live on and are deleted by hand below. The
    // other tests use deleteAll, which frees them too.
    list.removeAll();
    delete first;
    delete second;
}

// One closed shape holding the given loops, in order.
std::unique_ptr<GEOM_COMP> shapeOfLoops(const std::vector<Pts> &loops)
{
    auto *list = new LOOP_LIST;
    for (const Pts &r : loops) {
        FLOAT_POINT_ARRAY array(r.data(), int32_t(r.size()), FLOAT_POINT_ARRAY::newArgs());
        list->_addAtEnd(0, int32_t(r.size()), &array);
    }
    SHAPE_SET_CAL set(&list);
    GEOM_COMP *shape = nullptr;
    set.makeIntoAShape(&shape);
    // The result may be an empty pointer if no shape was made, so callers check it before use.
    return std::unique_ptr<GEOM_COMP>(shape);
}

// The pointers are borrowed: the list keeps its members, and they are invalid once it deletes
// them. A member that is not a GEOM_COMP appears as null, so the positions still match the list.
std::vector<GEOM_COMP *> membersOfList(SHAPE_LIST &list)
{
    std::vector<GEOM_COMP *> out;
    for (int32_t i = 0; i < list.viewCount(); ++i) {
        PERS_OBJECT *m = nullptr;
        list.viewAt(i, &m);
        out.push_back(dynamic_cast<GEOM_COMP *>(m));
    }
    return out;
}

TEST_F(ShapeSetShapes, BorderMakesOneBandPerLoop)
{
    struct Case {
        const char *name;
        std::vector<Pts> loops;
        float inner, outer;
        std::vector<double> areas; // 0: the loop gave a centroid point
        Boolean vanished;
    };
    // For a hole the offsets count into the hole, so its side shrinks: 20 - 2 = 18 and 20 - 4 =
    // 16. In the last case the 4 square would become 4 - 4 = 0 and 4 - 6 = -2, so it has no band,
    // while the 20 square still gives 16 and 14.
    const std::vector<Case> cases = {
        {"one loop", {square(10, 10, 20)}, 1, 2, {24.0 * 24 - 22 * 22}, FALSE},
        {"two loops apart", {square(0, 0, 20), square(50, 0, 10)}, 1, 2, {24.0 * 24 - 22 * 22, 14.0 * 14 - 12 * 12},
         FALSE},
        // The hole's band lies in the hole: 20 shrinks to 18 and 16.
        {"outline with a hole", {square(0, 0, 40), square(10, 10, 20)}, 1, 2, {44.0 * 44 - 42 * 42, 18.0 * 18 - 16 * 16},
         FALSE},
        {"a loop too small for an inner band", {square(0, 0, 20), square(50, 0, 4)}, -3, -2,
         {16.0 * 16 - 14 * 14, 0}, TRUE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = shapeOfLoops(c.loops);
        ASSERT_NE(shape, nullptr);
        SHAPE_LIST list(SHAPE_LIST::newArgs());
        // One vanished loop makes the whole call return TRUE, although the other loop's band is
        // delivered.
        EXPECT_EQ(shape->loadBorderShapeInto(&list, c.inner, c.outer, nullptr), c.vanished);
        ASSERT_FALSE(errorPending());
        std::vector<GEOM_COMP *> bands = membersOfList(list);
        ASSERT_EQ(bands.size(), c.areas.size());
        for (size_t i = 0; i < bands.size(); ++i) {
            ASSERT_NE(bands[i], nullptr);
            // The 0 is a literal marker from the table and not a computed area, so an exact
            // comparison is fine.
            if (c.areas[i] == 0)
                EXPECT_NE(dynamic_cast<POLYPOINT *>(bands[i]), nullptr);
            else
                EXPECT_NEAR(std::fabs(areaOf(bands[i])), c.areas[i], 1.0) << i;
        }
        list.deleteAll();
    }
    // The hole's band stays within the hole: from 1 to 2 pixels inside its
    // edges at 10 and 30.
    auto holed = shapeOfLoops({square(0, 0, 40), square(10, 10, 20)});
    SHAPE_LIST list(SHAPE_LIST::newArgs());
    holed->loadBorderShapeInto(&list, 1, 2, nullptr);
    ASSERT_EQ(list.viewCount(), 2);
    FLOAT_BBOX box;
    // Bands follow the order of the loops, so index 1 belongs to the hole. Its outer edge lies 1
    // inside the hole: 10 + 1 = 11 and 30 - 1 = 29.
    membersOfList(list)[1]->viewBBox(box);
    EXPECT_NEAR(box.left, 11, 0.5);
    EXPECT_NEAR(box.right, 29, 0.5);
    list.deleteAll();
}

TEST_F(ShapeSetShapes, BorderBandsTakeTheReferenceTransforms)
{
    auto shape = shapeOfLoops({square(0, 0, 20), square(50, 0, 10)});
    ASSERT_NE(shape, nullptr);
    const LONG_POINT origin{0, 0};
    // Three rows of three: this one shifts by 5 and -3 through the last column, the next one
    // doubles both axes.
    const float moved[9] = {1, 0, 5, 0, 1, -3, 0, 0, 1};
    const float scaled[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    struct Case {
        const char *name;
        std::vector<const float *> references;
        std::vector<const float *> expected;
    };
    const std::vector<Case> cases = {
        {"one each", {moved, scaled}, {moved, scaled}},
        {"fewer references than loops: the last one", {scaled}, {scaled, scaled}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SHAPE_LIST reference(SHAPE_LIST::newArgs());
        for (const float *m : c.references) {
            auto *point = new POLYPOINT(&origin, 1);
            // The point only serves to carry a transform; its position plays no part in the
            // checks.
            point->multiplyTransform(m);
            reference.addAtEnd(point);
        }
        SHAPE_LIST plain(SHAPE_LIST::newArgs()), carried(SHAPE_LIST::newArgs());
        // The same bands without a reference list are the baseline for the positions compared
        // below.
        shape->loadBorderShapeInto(&plain, 1, 2, nullptr);
        shape->loadBorderShapeInto(&carried, 1, 2, &reference);
        ASSERT_FALSE(errorPending());
        std::vector<GEOM_COMP *> a = membersOfList(plain), b = membersOfList(carried);
        ASSERT_EQ(b.size(), c.expected.size());
        for (size_t i = 0; i < b.size(); ++i) {
            float *m = nullptr;
            b[i]->viewTransform(&m);
            for (int k = 0; k < 9; ++k)
                EXPECT_FLOAT_EQ(m[k], c.expected[i][k]) << i << "," << k;
            // The record is taken over; the band is not moved again.
            FLOAT_BBOX box_a, box_b;
            a[i]->viewBBox(box_a);
            b[i]->viewBBox(box_b);
            // The edges agree although the stored transforms differ, by a factor of two in the
            // scaled case. Applying the transform to the band as well would move or enlarge its
            // box.
            EXPECT_FLOAT_EQ(box_a.left, box_b.left);
            EXPECT_FLOAT_EQ(box_a.bottom, box_b.bottom);
        }
        plain.deleteAll();
        carried.deleteAll();
        reference.deleteAll();
    }
}

} // namespace
