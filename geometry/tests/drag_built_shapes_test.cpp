// The shapes that a press, a drag and a release build (brush strokes, the
// lasso's and the magic wand's outlines, dragged boxes and ellipses) take
// no notice of double-clicks and keys: while drawn and once done, such an
// event neither ends the shape nor reports an error, and the release still
// ends it as it would have without them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/ellipse.h"
#include "geometry/freehand_str.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "geometry/tests/outline_layer.h"

namespace {

// A preset kind as the tools hand it out: its outline is the template the
// drag stretches.
template <class SHAPE> ANALYTIC_SHAPE *draggable(SHAPE *shape)
{
    shape->takeOutlineAsTemplate("draggable");
    return shape;
}

class PressureHost : public SHAPE_HOST {
public:
    Boolean pressure = FALSE;
    void updateBeachBall() override {}
    void showMessage(int32_t, int32_t, int32_t) override {}
    Boolean isPressureStroke() override { return pressure; }
};

class DragBuiltShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        installShapeHost(&host);
    }
    void TearDown() override
    {
        installShapeHost(nullptr);
        FREEHAND_STR::pressureStrokeSeen = FALSE;
        resetErrorState();
    }

    // A double-click and two keys (Return and a letter) at the point: none
    // may end the shape or leave an error behind.
    static void strayEvents(ANALYTIC_SHAPE &shape, const FLOAT_POINT &at, const char *when)
    {
        SCOPED_TRACE(when);
        Boolean done = TRUE;
        MULTI_CLICK_EVENT twice(at);
        shape.handleEvent(twice, &done);
        EXPECT_FALSE(done) << "double-click";
        EXPECT_FALSE(errorPending()) << "double-click: " << errorWhere[errorLevel];
        resetErrorState();
        for (const int32_t code : {EVENT_KEY_RETURN, int32_t('A')}) {
            done = TRUE;
            TY_KEY_EVENT key(at, code);
            shape.handleEvent(key, &done);
            EXPECT_FALSE(done) << "key " << code;
            EXPECT_FALSE(errorPending()) << "key " << code << ": " << errorWhere[errorLevel];
            resetErrorState();
        }
    }

    // Presses at the path's first point, drags through the rest and
    // releases at the last; with `stray`, double-clicks and keys come
    // between all of them and after the end.  The finished knots.
    static std::vector<FLOAT_POINT> build(ANALYTIC_SHAPE &shape, const std::vector<FLOAT_POINT> &path, bool stray)
    {
        Boolean done = TRUE;
        DOWN_EVENT down(path.front());
        shape.handleEvent(down, &done);
        EXPECT_FALSE(done);
        if (stray) strayEvents(shape, path.front(), "after the press");
        for (size_t i = 1; i < path.size(); ++i) {
            DRAG_EVENT drag(path[i]);
            shape.handleEvent(drag);
            if (stray) strayEvents(shape, path[i], "while dragged");
        }
        done = FALSE;
        UP_EVENT up(path.back());
        shape.handleEvent(up, &done);
        EXPECT_TRUE(done) << "the release ends the shape";
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel];
        shape.endConstruction();
        const std::vector<FLOAT_POINT> knots = knotsOf(shape);
        if (stray) {
            strayEvents(shape, path.back(), "once done");
            EXPECT_EQ(knotsOf(shape), knots) << "a finished shape stays as it is";
        }
        return knots;
    }

    PressureHost host;
};

TEST_F(DragBuiltShapes, DoubleClicksAndKeysNeitherEndNorDisturbTheConstruction)
{
    const std::vector<FLOAT_POINT> stroke = {{10, 10}, {30, 12}, {42, 30}, {20, 40}, {8, 25}};
    const std::vector<FLOAT_POINT> click = {{15, 16}};
    const struct {
        const char *name;
        std::function<ANALYTIC_SHAPE *()> make;
        const std::vector<FLOAT_POINT> &path;
        Boolean pressure;
    } cases[] = {
        {"brush stroke", [] { return new FREEHAND_STR(FALSE); }, stroke, FALSE},
        {"brush stroke in pressure mode", [] { return new FREEHAND_STR(FALSE); }, stroke, TRUE},
        {"lasso outline", [] { return new FREEHAND_STR(TRUE); }, stroke, FALSE},
        {"magic wand click", [] { return new FREEHAND_STR(TRUE); }, click, FALSE},
        {"dragged rectangle", [] { return draggable(new RECTANGLE(RECTANGLE::newArgs())); }, stroke, FALSE},
        {"dragged ellipse", [] { return draggable(new ELLIPSE()); }, stroke, FALSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.pressure = c.pressure;
        std::unique_ptr<ANALYTIC_SHAPE> plain(c.make()), disturbed(c.make());
        const std::vector<FLOAT_POINT> want = build(*plain, c.path, false);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(build(*disturbed, c.path, true), want);
    }
}

} // namespace
