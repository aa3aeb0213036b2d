#include <gtest/gtest.h>

#include <memory>

#include "shapesets/tests/loop_test_support.h"

namespace {

class LoopKnotEdits : public LibraryTest {
protected:
    // A loop of curves through four corners, each element the cubic with
    // the given handles (as fractions of the way to the next corner).
    static std::unique_ptr<LOOP> curvedSquare()
    {
        Pts corners = square(0, 0, 10);
        Pts cps;
        for (size_t i = 0; i < corners.size(); ++i) {
            const FLOAT_POINT &a = corners[i], &b = corners[(i + 1) % corners.size()];
            cps.push_back(a);
            cps.push_back(fp(a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3));
            cps.push_back(fp(a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3));
        }
        cps.push_back(corners[0]);
        auto loop = std::make_unique<LOOP>(4, cps.data());
        loop->attachElmts();
        return loop;
    }
    static Pts controls(SHAPE_ELMT *e)
    {
        FLOAT_POINT c[4];
        e->viewControlPoints(c);
        return Pts(c, c + 4);
    }
};

TEST_F(LoopKnotEdits, StraightSided)
{
    struct Case {
        const char *name;
        int32_t mode, index;
        FLOAT_POINT point;
        Pts vertices;
        std::vector<std::pair<FLOAT_POINT, FLOAT_POINT>> changed;  // element index in .first.tag
    } cases[] = {
        {"insert before knot 1", 3, 1, fp(5, -2), {fp(0, 0), fp(5, -2), fp(10, 0), fp(10, 10), fp(0, 10)}, {}},
        {"insert after the last knot", 3, 4, fp(-2, 5), {fp(0, 0), fp(10, 0), fp(10, 10), fp(0, 10), fp(-2, 5)}, {}},
        {"move knot 3", 0, 3, fp(0, 12), {fp(0, 0), fp(10, 0), fp(10, 10), fp(0, 12)}, {}},
    };
    for (const Case &c : cases) {
        auto loop = polygon(square(0, 0, 10));
        LOOP *edited = nullptr;
        loop->reappearOriginalLoop(c.mode, c.index, c.point, &edited);
        ASSERT_NE(edited, nullptr) << c.name;
        EXPECT_EQ(vertices(*edited), c.vertices) << c.name;
        EXPECT_EQ(edited->elementCount(), int(c.vertices.size())) << c.name;
        EXPECT_TRUE(ringClosed(*edited)) << c.name;
        // Element i ends at vertex i.
        auto e = ends(*edited);
        for (size_t i = 0; i < e.size(); ++i)
            EXPECT_POINT(e[i].second, c.vertices[i].x, c.vertices[i].y);
        EXPECT_FLOAT_EQ(edited->area, polygonArea(int32_t(c.vertices.size()), c.vertices.data())) << c.name;
        EXPECT_EQ(edited->depth, loop->depth);
        // The loop it was called on is unchanged.
        EXPECT_EQ(vertices(*loop), square(0, 0, 10));
        EXPECT_EQ(loop->elementCount(), 4);
        delete edited;
    }
    auto loop = polygon(square(0, 0, 10));
    auto e = ends(*loop);
    LOOP *edited = nullptr;
    loop->reappearOriginalLoop(3, 4, fp(-2, 5), &edited);
    ASSERT_NE(edited, nullptr);
    auto f = ends(*edited);
    EXPECT_POINT(f[0].first, -2, 5);
    EXPECT_POINT(f[4].first, 0, 10);
    delete edited;

    // A loop whose polygon was rebuilt from its elements (vertex 0 the start
    // of element 0) gets the same edited polygon as one built from points.
    auto rebuilt = polygon(square(0, 0, 10));
    rebuilt->getVertices();
    ASSERT_NE(vertices(*rebuilt), square(0, 0, 10));
    rebuilt->reappearOriginalLoop(3, 1, fp(5, -2), &edited);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(vertices(*edited), (Pts{fp(0, 0), fp(5, -2), fp(10, 0), fp(10, 10), fp(0, 10)}));
    EXPECT_FLOAT_EQ(edited->area, 110.0f);
    delete edited;

    // Indices outside the ring are refused.
    for (int32_t index : {-1, 5}) {
        edited = reinterpret_cast<LOOP *>(1);
        loop->reappearOriginalLoop(3, index, fp(1, 1), &edited);
        EXPECT_EQ(edited, nullptr);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    }
    loop->reappearOriginalLoop(0, 4, fp(1, 1), &edited);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

TEST_F(LoopKnotEdits, HandlesTurnLinesIntoCurvesAndBack)
{
    auto loop = polygon(square(0, 0, 10));
    // Element 1 runs from (0,0) to (10,0); knot 1 is its start.
    LOOP *curved = nullptr;
    loop->reappearOriginalLoop(1, fp(3, -4), 2, &curved);
    ASSERT_NE(curved, nullptr);
    SHAPE_ELMT *e1 = curved->elmt_list_ptr->at(1);
    EXPECT_EQ(e1->elmt_type, ELMT_BEZIER);
    EXPECT_EQ(controls(e1), (Pts{fp(0, 0), fp(3, -4), fp(10, 0), fp(10, 0)}));
    EXPECT_EQ(curved->viewLoopType(), LOOP_CURVED);
    EXPECT_EQ(curved->curve_count, 1);
    EXPECT_GT(curved->vertex_count, 4);
    EXPECT_TRUE(ringClosed(*curved));

    LOOP *straight = nullptr;
    curved->reappearOriginalLoop(1, fp(0, 0), 2, &straight);
    ASSERT_NE(straight, nullptr);
    EXPECT_TRUE(straight->elmt_list_ptr->at(1)->isLine());
    EXPECT_EQ(straight->curve_count, 0);
    EXPECT_EQ(vertices(*straight), (Pts{fp(0, 10), fp(0, 0), fp(10, 0), fp(10, 10)}));

    // Handle 0 of knot 0 edits the last element.
    LOOP *arriving = nullptr;
    loop->reappearOriginalLoop(0, fp(-3, 8), 0, &arriving);
    ASSERT_NE(arriving, nullptr);
    SHAPE_ELMT *last = arriving->elmt_list_ptr->last();
    EXPECT_EQ(last->elmt_type, ELMT_BEZIER);
    EXPECT_EQ(controls(last), (Pts{fp(10, 10), fp(10, 10), fp(-3, 8), fp(0, 10)}));

    // Another handle value changes nothing but gives fresh measures.
    LOOP *same = nullptr;
    loop->reappearOriginalLoop(2, fp(50, 50), 1, &same);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->elementCount(), 4);
    EXPECT_FLOAT_EQ(same->area, 100.0f);
    EXPECT_EQ(same->bbox, FLOAT_BBOX(0, 0, 10, 10));
    EXPECT_EQ(vertices(*same), (Pts{fp(0, 10), fp(0, 0), fp(10, 0), fp(10, 10)}));
    delete curved;
    delete straight;
    delete arriving;
    delete same;
}

TEST_F(LoopKnotEdits, KnotsWithHandles)
{
    // Moving a knot between two curves moves its two handles with it.
    auto loop = curvedSquare();
    LOOP *moved = nullptr;
    loop->reappearOriginalLoop(0, 1, fp(11, 1), fp(0, 0), fp(0, 0), &moved);
    ASSERT_NE(moved, nullptr);
    Pts before = controls(moved->elmt_list_ptr->at(0)), after = controls(moved->elmt_list_ptr->at(1));
    EXPECT_EQ(before, (Pts{fp(0, 0), fp(10.0f / 3, 0), fp(20.0f / 3 + 1, 1), fp(11, 1)}));
    EXPECT_POINT(after[0], 11, 1);
    EXPECT_POINT(after[1], 11, 1 + 10.0f / 3);
    EXPECT_TRUE(ringClosed(*moved));
    delete moved;

    // Inserting a knot whose handles lie on it into a line splits it into
    // two lines; with handles off the knot the halves are curves.
    struct Case {
        const char *name;
        FLOAT_POINT in, out;
        bool first_curve, second_curve;
    } cases[] = {
        {"handles on the knot", fp(5, -1), fp(5, -1), false, false},
        {"arriving handle off", fp(3, -1), fp(5, -1), true, false},
        {"both off", fp(3, -1), fp(7, -1), true, true},
    };
    auto sq = polygon(square(0, 0, 10));
    for (const Case &c : cases) {
        LOOP *inserted = nullptr;
        // Knot 2 is the end of element 1, from (0,0) to (10,0).
        sq->reappearOriginalLoop(3, 2, fp(5, -1), c.in, c.out, &inserted);
        ASSERT_NE(inserted, nullptr) << c.name;
        ASSERT_EQ(inserted->elementCount(), 5) << c.name;
        SHAPE_ELMT *first = inserted->elmt_list_ptr->at(1), *second = inserted->elmt_list_ptr->at(2);
        EXPECT_EQ(!first->isLine(), c.first_curve) << c.name;
        EXPECT_EQ(!second->isLine(), c.second_curve) << c.name;
        EXPECT_POINT(first->viewEndPoint(), 5, -1);
        EXPECT_POINT(second->viewStartPoint(), 5, -1);
        EXPECT_POINT(second->viewEndPoint(), 10, 0);
        EXPECT_TRUE(ringClosed(*inserted)) << c.name;
        delete inserted;
    }
}

} // namespace
