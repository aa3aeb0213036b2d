// A Bezier path under construction and the view tools: while zoom in or
// out is the current tool a press performs it and builds nothing; the
// grabber gets every press, drag and release with the path's editor; the
// path keeps the editor and canvas it was made in and takes its zoom from
// that canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/controlled_bezier_cur.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"

namespace {

// Stand-ins for the editor and canvas: the path only passes them on.
char standInEditor;
char standInCanvas;
BRED *const AN_EDITOR = reinterpret_cast<BRED *>(&standInEditor);
V787_CANVAS *const A_CANVAS = reinterpret_cast<V787_CANVAS *>(&standInCanvas);

class BEZIER_VIEW_HOST : public SHAPE_HOST {
public:
    void updateBeachBall() override {}
    void showMessage(int32_t, int32_t, int32_t) override {}
    void viewCurrentEditor(BRED **bred_ptr, V787_CANVAS **canvas_ptr) override
    {
        *bred_ptr = editor;
        *canvas_ptr = canvas;
    }
    float viewCanvasZoomRatio(V787_CANVAS *asked) override { return asked == A_CANVAS ? zoomRatio : -1.0f; }
    int32_t viewCurrentViewToolKind() override { return toolKind; }
    void performCurrentViewTool() override { ++performed; }
    void passToViewTool(V787_EVENT &event, BRED *bred) override { passed.emplace_back(event.viewKind(), bred); }

    BRED *editor = AN_EDITOR;
    V787_CANVAS *canvas = A_CANVAS;
    float zoomRatio = 1.0f;
    int32_t toolKind = 0;
    int performed = 0;
    std::vector<std::pair<int16_t, BRED *>> passed;
};

class BezierViewTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        installShapeHost(&host);
    }
    void TearDown() override
    {
        installShapeHost(nullptr);
        EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
        ANALYTIC_SHAPE::constructionFlag = FALSE;
        resetErrorState();
    }
    // Press, drag and release at each point in turn.
    static void gesture(CONTROLLED_BEZIER_CUR &curve, std::initializer_list<FLOAT_POINT> points)
    {
        for (const FLOAT_POINT &p : points) {
            Boolean done = FALSE;
            DOWN_EVENT down(p);
            curve.handleEvent(down, &done);
            DRAG_EVENT drag(FLOAT_POINT(p.x + 5, p.y + 5));
            curve.handleEvent(drag);
            UP_EVENT up(p);
            curve.handleEvent(up, &done);
        }
    }
    BEZIER_VIEW_HOST host;
};

TEST_F(BezierViewTools, ZoomToolsAndTheGrabberTakeThePointer)
{
    const struct {
        const char *name;
        int32_t kind;
        int performed;
        size_t passed;
        int32_t knots;
    } cases[] = {
        {"no view tool", 0, 0, 0, 2},
        {"zoom in", VIEW_TOOL_ZOOM_IN, 2, 0, 0},
        {"zoom out", VIEW_TOOL_ZOOM_OUT, 2, 0, 0},
        {"grabber", VIEW_TOOL_GRABBER, 0, 6, 0},
        {"another tool's kind", 64, 0, 0, 2},
    };
    for (const auto &c : cases) {
        host.toolKind = c.kind;
        host.performed = 0;
        host.passed.clear();
        CONTROLLED_BEZIER_CUR curve(TRUE);
        gesture(curve, {FLOAT_POINT(10, 10), FLOAT_POINT(40, 10)});
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        EXPECT_EQ(host.performed, c.performed) << c.name;
        ASSERT_EQ(host.passed.size(), c.passed) << c.name;
        const int16_t order[] = {1, 4, 2};
        for (size_t i = 0; i < host.passed.size(); ++i) {
            EXPECT_EQ(host.passed[i].first, order[i % 3]) << c.name << ", event " << i;
            EXPECT_EQ(host.passed[i].second, AN_EDITOR) << c.name << ": the path's own editor";
        }
        EXPECT_EQ(curve.viewConstructionKnotCount(), c.knots) << c.name;
        EXPECT_EQ(curve.isUnderConstruction(), c.knots > 0) << c.name;
        if (curve.isUnderConstruction())
            curve.finishConstruction();
    }
}

// The path remembers the editor it was made in, even when another becomes
// current; its zoom comes from that editor's canvas at every press.
TEST_F(BezierViewTools, ThePathKeepsItsEditorAndReadsItsCanvasZoom)
{
    CONTROLLED_BEZIER_CUR curve(TRUE);
    EXPECT_EQ(curve.viewBred(), AN_EDITOR);
    EXPECT_EQ(curve.viewCanvas(), A_CANVAS);
    host.editor = nullptr;
    host.canvas = nullptr;
    const struct {
        const char *name;
        float ratio;
        float invZoom;
    } steps[] = {
        {"zoomed out to a half", 2.0f, 0.5f},
        {"zoomed in twice", 0.5f, 2.0f},
        {"an unknown ratio keeps the last", 0.0f, 2.0f},
        {"a ratio that is no number keeps the last", std::nanf(""), 2.0f},
    };
    for (const auto &s : steps) {
        host.zoomRatio = s.ratio;
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(20, 20));
        curve.handleEvent(down, &done);
        UP_EVENT up(FLOAT_POINT(20, 20));
        curve.handleEvent(up, &done);
        EXPECT_FLOAT_EQ(curve.viewInvZoom(), s.invZoom) << s.name;
    }
    curve.finishConstruction();

    // Made with no editor current: no editor, no canvas, zoom as set.
    CONTROLLED_BEZIER_CUR alone(TRUE);
    EXPECT_EQ(alone.viewBred(), nullptr);
    EXPECT_EQ(alone.viewCanvas(), nullptr);
    ASSERT_TRUE(alone.setZoomRatio(4.0f));
    Boolean done = FALSE;
    DOWN_EVENT down(FLOAT_POINT(20, 20));
    alone.handleEvent(down, &done);
    EXPECT_FLOAT_EQ(alone.viewInvZoom(), 0.25f);
    alone.finishConstruction();
}

} // namespace
