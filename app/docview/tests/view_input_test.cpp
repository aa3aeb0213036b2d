// The view's input driven as a user drives it: QTest presses, moves and
// keys on the view of a picture window, the current tool recording what
// the editor hands it.
#include "app/docview/tests/view_fixture.h"
#include "editor/bred.h"
#include "editor/grabber_op.h"
#include "editor/op_prototypes.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "foundation/sm_file.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "tools/bezier_select_op.h"
#include "tools/polygon_op.h"
#include "transforms/transform_tools.h"

#include <QKeyEvent>
#include <QMouseEvent>

// A view whose selection mode the test sets and whose nudges it records
// (the picture's selection and its outline are the library's business).
class SELECTION_TEST_VIEW : public CTessalyView {
    DECLARE_DYNCREATE(SELECTION_TEST_VIEW)
public:
    static inline int32_t s_mode = 0;
    static inline std::vector<CPoint> s_nudges;
    static inline int s_commits = 0;
    static inline CRect s_frame;

protected:
    int32_t SelectionMode() const override { return s_mode; }
    CRect SelectionFrameRect() const override { return s_frame; }
    void NudgeBy(int32_t dx, int32_t dy) override { s_nudges.push_back(CPoint{dx, dy}); }
    void CommitNudge() override { ++s_commits; }
};
IMPLEMENT_DYNCREATE(SELECTION_TEST_VIEW, CTessalyView)

namespace {

class ViewInput : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        SELECTION_TEST_VIEW::s_mode = 0;
        SELECTION_TEST_VIEW::s_nudges.clear();
        SELECTION_TEST_VIEW::s_commits = 0;
        SELECTION_TEST_VIEW::s_frame = CRect{};
        selectionTemplate = new CMultiDocTemplate(159, RUNTIME_CLASS(CForeignDoc), RUNTIME_CLASS(CChildFrame),
                                                  RUNTIME_CLASS(SELECTION_TEST_VIEW));
        app->AddDocTemplate(selectionTemplate);
    }
    // A picture window of the selection-test view.
    CTessalyView *openSelectionView(int w, int h, int cw = 300, int ch = 200)
    {
        const std::string path = writeImage("selection.bmp", w, h, "BMP");
        CDocument *doc = selectionTemplate->OpenDocumentFile(path.c_str(), TRUE);
        if (doc == nullptr || doc->Views().empty())
            return nullptr;
        auto *view = dynamic_cast<CTessalyView *>(doc->Views().front());
        setClientSize(view, cw, ch);
        view->SetFocus();
        return view;
    }
    // The client point of a view point.
    static QPoint at(CTessalyView *view, int x, int y)
    {
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        return QPoint(x + offset.x - scroll.x, y + offset.y - scroll.y);
    }
    static void press(CTessalyView *view, QPoint p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(viewport(view), Qt::LeftButton, mods, p);
    }
    static void release(CTessalyView *view, QPoint p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseRelease(viewport(view), Qt::LeftButton, mods, p);
    }
    static void drag(CTessalyView *view, QPoint p, Qt::KeyboardModifiers mods = {},
                     Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), viewport(view)->mapToGlobal(QPointF(p)), Qt::NoButton,
                         buttons, mods);
        QApplication::sendEvent(viewport(view), &move);
    }
    // A key as the keyboard sends it; a held key's repeats carry the
    // auto-repeat mark.
    static void key(CTessalyView *view, QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods = {},
                    bool repeat = false)
    {
        if (!repeat) {
            QTest::sendKeyEvent(type == QEvent::KeyPress ? QTest::Press : QTest::Release, view->Peer()->widget,
                                Qt::Key(qtKey), QString(), mods);
            return;
        }
        QKeyEvent e(type, qtKey, mods, QString(), true);
        QApplication::sendEvent(view->Peer()->widget, &e);
    }

    // The tool in use on the view, which has the focus, and a polyline half
    // built on it: one corner placed, the pointer moved on.
    void halfBuildPolyline(CTessalyView *view, RECORDING_TOOL_OP &tool, QPoint corner, QPoint pointer)
    {
        useTool(&tool);
        view->SetFocus();
        QApplication::processEvents();
        press(view, at(view, corner.x(), corner.y()));
        release(view, at(view, corner.x(), corner.y()));
        drag(view, at(view, pointer.x(), pointer.y()), {}, Qt::NoButton);
    }

    CMultiDocTemplate *selectionTemplate = nullptr;
};

TEST_F(ViewInput, CtrlClicksZoomAboutThePointAndCtrlShiftReachesTheTool)
{
    CTessalyView *view = openPicture(200, 150, 300, 200);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    RECORDING_TOOL_OP tool(62);
    useTool(&tool);
    press(view, at(view, 150, 100), Qt::ControlModifier);
    release(view, at(view, 150, 100), Qt::ControlModifier);
    EXPECT_EQ(level(view), 1);
    EXPECT_TRUE(tool.seen.empty());
    press(view, at(view, 100, 80), Qt::ControlModifier | Qt::AltModifier);
    release(view, at(view, 100, 80), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(level(view), 0);
    EXPECT_TRUE(tool.seen.empty());
    // Ctrl with Shift: the tool's own press, Shift first and Ctrl second.
    press(view, at(view, 20, 30), Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(tool.seen.empty());
    EXPECT_EQ(tool.seen[0].kind, DOWN_EVENT(FLOAT_POINT()).viewKind());
    EXPECT_EQ(tool.seen[0].key1, 16);
    EXPECT_EQ(tool.seen[0].key2, 17);
    release(view, at(view, 20, 30), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(level(view), 0);
    // The layout tool: a Ctrl-click just ends the press.
    RECORDING_TOOL_OP layout(101);
    useTool(&layout);
    press(view, at(view, 50, 50), Qt::ControlModifier);
    release(view, at(view, 50, 50), Qt::ControlModifier);
    EXPECT_EQ(level(view), 0);
    EXPECT_TRUE(layout.seen.empty());
    EXPECT_FALSE(view->IsTrackingPress());
}

// The magnify tool's click zooms in about the point and its Alt-click
// zooms out; the zoom-out tool the other way round.
TEST_F(ViewInput, AltClicksWithTheMagnifyToolsZoomTheOtherWay)
{
    CTessalyView *view = openPicture(200, 150, 300, 200);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    struct CASE {
        const char *tool;
        int32_t row;
        Qt::KeyboardModifiers mods;
        int32_t level;
    } cases[] = {
        {"zoom in", PROTO_ZOOM_IN, {}, 1},
        {"zoom in with Alt", PROTO_ZOOM_IN, Qt::AltModifier, -1},
        {"zoom out", PROTO_ZOOM_OUT, {}, -1},
        {"zoom out with Alt", PROTO_ZOOM_OUT, Qt::AltModifier, 1},
    };
    for (const CASE &c : cases) {
        view->SetZoom(1);
        ASSERT_EQ(level(view), 0) << c.tool;
        BRED_OP *tool = OP_PROTOTYPES::viewOp(c.row);
        ASSERT_NE(tool, nullptr) << c.tool;
        useTool(tool);
        press(view, at(view, 100, 75), c.mods);
        release(view, at(view, 100, 75), c.mods);
        ASSERT_FALSE(errorPending()) << c.tool;
        EXPECT_EQ(level(view), c.level) << c.tool;
        EXPECT_EQ(session->viewToolSwitcher()->viewCurrentOp(), tool) << c.tool;
    }
}

TEST_F(ViewInput, AltClickWithTheCloneToolDefinesTheSourceWithoutDrags)
{
    CTessalyView *view = openPicture(200, 150);
    ASSERT_NE(view, nullptr);
    RECORDING_TOOL_OP source(5);
    RECORDING_TOOL_OP clone(4, &source);
    useTool(&clone);
    press(view, at(view, 40, 40), Qt::AltModifier);
    drag(view, at(view, 60, 50), Qt::AltModifier);
    drag(view, at(view, 80, 60), Qt::AltModifier);
    release(view, at(view, 80, 60), Qt::AltModifier);
    ASSERT_FALSE(source.seen.empty());
    EXPECT_EQ(source.seen[0].key1, 18);
    for (const SEEN_EVENT &e : source.seen)
        EXPECT_NE(e.kind, DRAG_EVENT(FLOAT_POINT()).viewKind());
    EXPECT_TRUE(clone.seen.empty());
    // Without Alt the clone tool drags.
    press(view, at(view, 40, 40));
    drag(view, at(view, 60, 50));
    release(view, at(view, 60, 50));
    const std::vector<int16_t> kinds = clone.kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), DRAG_EVENT(FLOAT_POINT()).viewKind()), kinds.end());
}

TEST_F(ViewInput, ATransformPressWithoutALensIsRefusedWith4026)
{
    CTessalyView *view = openSelectionView(200, 150);
    ASSERT_NE(view, nullptr);
    RECORDING_TOOL_OP rotate(71);
    useTool(&rotate);
    struct CASE {
        int32_t mode;
        bool refused;
    } cases[] = {{5, true}, {1, true}, {2, false}, {4, false}, {0, false}};
    for (const CASE &c : cases) {
        SELECTION_TEST_VIEW::s_mode = c.mode;
        messages.shown.clear();
        rotate.seen.clear();
        press(view, at(view, 50, 50));
        release(view, at(view, 50, 50));
        EXPECT_EQ(shownMessageStartingWith("Selection\nNo lens is selected."), c.refused) << "mode " << c.mode;
        EXPECT_EQ(rotate.seen.empty(), c.refused) << "mode " << c.mode;
    }
}

// A gradient press while the regions are masked out is refused with 4041
// and reaches nothing; with them masked in it goes to the tool.
TEST_F(ViewInput, AGradientPressWhileMaskedOutIsRefusedWith4041)
{
    CTessalyView *view = openPicture(200, 150);
    ASSERT_NE(view, nullptr);
    REGION_LAYER *regions = view->GetPicture()->viewRegionLayer();
    ASSERT_NE(regions, nullptr);
    RECORDING_TOOL_OP gradient(13);
    useTool(&gradient);
    for (const bool out : {true, false}) {
        SCOPED_TRACE(out);
        out ? regions->setMaskOut() : regions->setMaskIn();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        messages.shown.clear();
        gradient.seen.clear();
        press(view, at(view, 50, 50));
        release(view, at(view, 50, 50));
        EXPECT_EQ(shownMessageStartingWith("Mask Out\nThis operation cannot use"), out);
        EXPECT_EQ(gradient.seen.empty(), out);
    }
}

TEST_F(ViewInput, APressOutsideThePictureFinishesAPolygonAndEndsThePress)
{
    CTessalyView *view = openPicture(100, 60, 300, 200);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->GetCentringOffsets().x, 0);
    RECORDING_TOOL_OP polygon(69);
    polygon.completesOnUp = FALSE;
    useTool(&polygon);
    press(view, at(view, -20, 30));
    ASSERT_EQ(polygon.kinds().size(), 2u);
    EXPECT_EQ(polygon.seen[0].kind, DOWN_EVENT(FLOAT_POINT()).viewKind());
    EXPECT_EQ(polygon.seen[1].kind, MULTI_CLICK_EVENT(FLOAT_POINT()).viewKind());
    // Held inside the picture.
    EXPECT_EQ(polygon.seen[0].x, 0.0f);
    EXPECT_FALSE(view->IsTrackingPress());
    release(view, at(view, -20, 30));
    // A tool that allows no press outside hears nothing.
    RECORDING_TOOL_OP freehand(62);
    useTool(&freehand);
    press(view, at(view, -20, 30));
    release(view, at(view, -20, 30));
    EXPECT_TRUE(freehand.seen.empty());
}

TEST_F(ViewInput, HeldArrowsNudgeFasterAndThePauseCommitsOneMove)
{
    CTessalyView *view = openSelectionView(200, 150);
    ASSERT_NE(view, nullptr);
    SELECTION_TEST_VIEW::s_mode = 2;
    key(view, QEvent::KeyPress, Qt::Key_Right);
    for (int i = 1; i < 45; ++i)
        key(view, QEvent::KeyPress, Qt::Key_Right, {}, true);
    ASSERT_EQ(SELECTION_TEST_VIEW::s_nudges.size(), 45u);
    for (int i = 0; i < 45; ++i) {
        const int repeat = i + 1;
        const int expected = repeat >= 40 ? 8 : repeat >= 30 ? 4 : repeat >= 20 ? 2 : 1;
        EXPECT_EQ(SELECTION_TEST_VIEW::s_nudges[size_t(i)], (CPoint{expected, 0})) << "repeat " << repeat;
    }
    key(view, QEvent::KeyRelease, Qt::Key_Right);
    // Another arrow within the pause continues the nudge (Shift: 20).
    QTest::qWait(300);
    key(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    key(view, QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(SELECTION_TEST_VIEW::s_nudges.back(), (CPoint{0, -20}));
    key(view, QEvent::KeyRelease, Qt::Key_Up, Qt::ShiftModifier);
    key(view, QEvent::KeyRelease, Qt::Key_Shift);
    // Keys and painting go on while the pause runs.
    QTest::qWait(int(CTessalyView::NUDGE_COMMIT_MS) / 2);
    EXPECT_EQ(SELECTION_TEST_VIEW::s_commits, 0);
    QTest::qWait(int(CTessalyView::NUDGE_COMMIT_MS) / 2 + 400);
    EXPECT_EQ(SELECTION_TEST_VIEW::s_commits, 1);
    QTest::qWait(200);
    EXPECT_EQ(SELECTION_TEST_VIEW::s_commits, 1);
}

TEST_F(ViewInput, ReleasingShiftRepostsTheUpArrowAtThePlainRate)
{
    CTessalyView *view = openSelectionView(200, 150);
    ASSERT_NE(view, nullptr);
    SELECTION_TEST_VIEW::s_mode = 2;
    key(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    key(view, QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    key(view, QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(SELECTION_TEST_VIEW::s_nudges.back(), (CPoint{-20, -20}));
    SELECTION_TEST_VIEW::s_nudges.clear();
    key(view, QEvent::KeyRelease, Qt::Key_Shift);
    QApplication::processEvents();
    ASSERT_EQ(SELECTION_TEST_VIEW::s_nudges.size(), 1u);
    // Both arrows are still held: the step is both, at the plain rate.
    EXPECT_EQ(SELECTION_TEST_VIEW::s_nudges[0], (CPoint{-1, -1}));
    key(view, QEvent::KeyRelease, Qt::Key_Up);
    key(view, QEvent::KeyRelease, Qt::Key_Left);
}

TEST_F(ViewInput, HandlesShowScaleCursorsOverLensesOnlyAndSpaceShowsTheHand)
{
    CTessalyView *view = openSelectionView(200, 150);
    ASSERT_NE(view, nullptr);
    RECORDING_TOOL_OP move(65);
    useTool(&move);
    const BBOX frameBox(40, 40, 120, 100);
    SELECTION_TEST_VIEW::s_frame = CRect{40, 40, 120, 100};
    view->LayoutSelectionHandles(&frameBox);
    view->ShowHandles();
    const CRect topLeft = view->HandleRects()[0];
    const QPoint onHandle = at(view, topLeft.left + 2, topLeft.top + 2);
    struct CASE {
        int32_t mode;
        int32_t cursor;
    } cases[] = {{2, 251}, {3, 251}, {5, 216}};
    for (const CASE &c : cases) {
        SELECTION_TEST_VIEW::s_mode = c.mode;
        drag(view, onHandle, {}, Qt::NoButton);
        EXPECT_EQ(view->ShownCursorId(), c.cursor) << "mode " << c.mode;
    }
    // Off the handles: the tool's own cursor.
    SELECTION_TEST_VIEW::s_mode = 2;
    drag(view, at(view, 80, 70), {}, Qt::NoButton);
    EXPECT_EQ(view->ShownCursorId(), 216);
    // Space: the hand.
    key(view, QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(view->ShownCursorId(), 221);
    key(view, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(view->ShownCursorId(), 216);
    // Space with Alt over a brush: the zoom tool for the moment.
    RECORDING_TOOL_OP brush(1);
    useTool(&brush);
    key(view, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    key(view, QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(session->viewToolSwitcher()->viewCurrentOp()->viewKind(), 76);
    key(view, QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier);
    key(view, QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_EQ(session->viewToolSwitcher()->viewCurrentOp(), &brush);
}

TEST_F(ViewInput, MovesOverTheSameToolShowTheOneCursorObjectOfItsId)
{
    CTessalyView *view = openSelectionView(200, 150);
    ASSERT_NE(view, nullptr);
    // The colour-change tool's eyedropper (230) has a picture.
    RECORDING_TOOL_OP dropper(67);
    useTool(&dropper);
    drag(view, at(view, 80, 70), {}, Qt::NoButton);
    ASSERT_EQ(view->ShownCursorId(), 230);
    const HCURSOR first = GetCursor();
    ASSERT_NE(first, nullptr);
    // Off the picture the arrow shows; back over it, the object first shown.
    drag(view, at(view, 250, 70), {}, Qt::NoButton);
    EXPECT_NE(GetCursor(), first);
    for (int x = 82; x < 92; ++x) {
        drag(view, at(view, x, 70), {}, Qt::NoButton);
        EXPECT_EQ(GetCursor(), first) << "move to " << x;
    }
}

TEST_F(ViewInput, ADragOutOfTheWindowScrollsAtMostTenPixelsAMoveAndAxis)
{
    CTessalyView *view = openPicture(600, 400, 200, 150);
    ASSERT_NE(view, nullptr);
    RECORDING_TOOL_OP freehand(62);
    freehand.completesOnUp = TRUE;
    useTool(&freehand);
    CRect client;
    view->GetClientRect(&client);
    press(view, QPoint(100, 70));
    CPoint before = view->GetDeviceScrollPosition();
    for (int i = 0; i < 3; ++i) {
        drag(view, QPoint(client.right + 30, client.bottom + 30));
        const CPoint now = view->GetDeviceScrollPosition();
        // A drag and a motion event each may scroll once.
        EXPECT_GT(now.x, before.x);
        EXPECT_LE(now.x - before.x, 20);
        EXPECT_GT(now.y, before.y);
        EXPECT_LE(now.y - before.y, 20);
        before = now;
    }
    release(view, QPoint(client.right + 30, client.bottom + 30));
}

TEST_F(ViewInput, EveryMoveOverTheViewTellsThePointerAtTheCanvasZoom)
{
    // The Densitometer follows the pointer through these reports: the view
    // point (scroll position and centring included) with the canvas's zoom
    // level, and the client point whose colour it reads; while the button
    // is held as well as while the view is idle.
    const struct {
        int32_t zoomLevel;
        CSize scroll;
        bool pressed;
    } cases[] = {{0, {0, 0}, false}, {0, {0, 0}, true}, {1, {90, 40}, false}, {-1, {0, 0}, true}, {2, {300, 200}, true}};
    CTessalyView *view = openPicture(600, 400, 200, 150);
    ASSERT_NE(view, nullptr);
    RECORDING_TOOL_OP freehand(62);
    useTool(&freehand);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom level " << c.zoomLevel << ", pressed " << c.pressed);
        view->Canvas()->zoomTo(c.zoomLevel);
        view->OnScrollBy(c.scroll, TRUE);
        QApplication::processEvents();
        viewHost.pointerMoves.clear();
        const QPoint client(60, 50);
        if (c.pressed) {
            press(view, QPoint(30, 30));
            drag(view, client);
            release(view, client);
        } else {
            drag(view, client, {}, Qt::NoButton);
        }
        ASSERT_FALSE(viewHost.pointerMoves.empty());
        const ViewHost::POINTER_MOVE &move = viewHost.pointerMoves.front();
        EXPECT_EQ(move.view, view);
        EXPECT_EQ(move.client, (CPoint{60, 50}));
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        EXPECT_EQ(move.viewPoint, (CPoint{60 - offset.x + scroll.x, 50 - offset.y + scroll.y}));
        EXPECT_EQ(move.zoomLevel, c.zoomLevel);
        view->OnScrollBy(CSize{-10000, -10000}, TRUE);
    }
}

TEST_F(ViewInput, TheHandToolKeepsAPictureThatFitsTheWindowInPlace)
{
    CTessalyView *view = openPicture(200, 150, 300, 200);
    ASSERT_NE(view, nullptr);
    GRABBER_OP grabber;
    useTool(&grabber);
    const BBOX before = view->Canvas()->viewWindowBox();
    press(view, QPoint(150, 100));
    // Small moves, a long one, and one out of the picture.
    for (const QPoint p : {QPoint(140, 90), QPoint(137, 88), QPoint(60, 40), QPoint(295, 195), QPoint(5, 5)}) {
        SCOPED_TRACE(testing::Message() << "pointer at " << p.x() << "," << p.y());
        drag(view, p);
        EXPECT_EQ(view->GetDeviceScrollPosition(), (CPoint{0, 0}));
        const BBOX shown = view->Canvas()->viewWindowBox();
        EXPECT_EQ(shown.left, before.left);
        EXPECT_EQ(shown.top, before.top);
    }
    release(view, QPoint(5, 5));
}

TEST_F(ViewInput, TheHandToolKeepsTheGrabbedPointUnderThePointerAndTheViewOnThePage)
{
    CTessalyView *view = openPicture(600, 400, 200, 150);
    ASSERT_NE(view, nullptr);
    GRABBER_OP grabber;
    useTool(&grabber);
    for (const int32_t zoomLevel : {0, -1}) {
        SCOPED_TRACE(testing::Message() << "zoom level " << zoomLevel);
        view->Canvas()->zoomTo(zoomLevel);
        view->OnScrollBy(CSize{-10000, -10000}, TRUE);
        view->OnScrollBy(CSize{40, 30}, TRUE);
        QApplication::processEvents();
        // The view point under a client point.
        const auto under = [view](QPoint p) {
            const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
            return CPoint{p.x() - offset.x + scroll.x, p.y() - offset.y + scroll.y};
        };
        const QPoint start(100, 70);
        const CPoint grabbed = under(start);
        press(view, start);
        for (const QPoint p : {QPoint(98, 69), QPoint(95, 66), QPoint(80, 60), QPoint(81, 64), QPoint(60, 55)}) {
            drag(view, p);
            EXPECT_EQ(under(p), grabbed) << "pointer at " << p.x() << "," << p.y();
        }
        // Far past the picture's corners: the view stops at the page's
        // edge, and the canvas shows from where the view shows.
        for (const QPoint p : {QPoint(-900, -900), QPoint(199, 149), QPoint(900, 900)}) {
            SCOPED_TRACE(testing::Message() << "pointer at " << p.x() << "," << p.y());
            drag(view, p);
            const CPoint scroll = view->GetDeviceScrollPosition();
            EXPECT_GE(scroll.x, 0);
            EXPECT_GE(scroll.y, 0);
            EXPECT_LE(scroll.x, view->GetScrollLimit(SB_HORZ));
            EXPECT_LE(scroll.y, view->GetScrollLimit(SB_VERT));
            const BBOX shown = view->Canvas()->viewWindowBox();
            EXPECT_EQ(shown.left, scroll.x);
            EXPECT_EQ(shown.top, scroll.y);
        }
        release(view, QPoint(900, 900));
    }
}

TEST_F(ViewInput, ADoubleClickOrLosingTheFocusEndsAHalfBuiltPolyline)
{
    CTessalyView *view = openPicture(200, 150);
    ASSERT_NE(view, nullptr);
    RECORDING_TOOL_OP polyline(68);
    polyline.completesOnUp = FALSE;
    halfBuildPolyline(view, polyline, QPoint(10, 10), QPoint(50, 40));
    QTest::mouseDClick(viewport(view), Qt::LeftButton, {}, at(view, 60, 45));
    std::vector<int16_t> kinds = polyline.kinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds.back(), MULTI_CLICK_EVENT(FLOAT_POINT()).viewKind());
    EXPECT_EQ(polyline.seen.back().x, 60.0f);
    EXPECT_EQ(polyline.seen.back().y, 45.0f);

    // Half built again, then the focus goes elsewhere: it ends at the last
    // point the pointer was seen.
    polyline.seen.clear();
    halfBuildPolyline(view, polyline, QPoint(20, 20), QPoint(70, 30));
    ASSERT_TRUE(view->IsTrackingPress());
    view->SendMessage(WM_KILLFOCUS, 0, 0);
    kinds = polyline.kinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[kinds.size() - 2], DOWN_EVENT(FLOAT_POINT()).viewKind());
    EXPECT_EQ(kinds.back(), MULTI_CLICK_EVENT(FLOAT_POINT()).viewKind());
    EXPECT_EQ(polyline.seen.back().x, 70.0f);
    EXPECT_FALSE(view->IsTrackingPress());
}

// Return that finishes a half-built polyline ends the press as a double
// click does: the next press starts a new one, whose release reaches the
// tool.
TEST_F(ViewInput, ReturnThatFinishesAPolylineEndsThePress)
{
    CTessalyView *view = openPicture(200, 150);
    ASSERT_NE(view, nullptr);
    RECORDING_TOOL_OP polyline(68);
    polyline.completesOnUp = FALSE;
    polyline.completesOnReturn = TRUE;
    halfBuildPolyline(view, polyline, QPoint(10, 10), QPoint(50, 40));
    ASSERT_TRUE(view->IsTrackingPress());
    QTest::keyClick(viewport(view), Qt::Key_Return);
    ASSERT_EQ(polyline.seen.back().keyCode, 13);
    EXPECT_FALSE(view->IsTrackingPress());

    polyline.seen.clear();
    polyline.completesOnUp = TRUE;
    press(view, at(view, 80, 60));
    release(view, at(view, 90, 60));
    const std::vector<int16_t> kinds = polyline.kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), DOWN_EVENT(FLOAT_POINT()).viewKind());
    EXPECT_EQ(kinds.back(), UP_EVENT(FLOAT_POINT()).viewKind());
}

// A curve under way with the Bezier tool: Undo takes back its last knot and
// the item then offers Redo, checked; Redo brings the knot again.  The
// picture's own steps stay where they were.
TEST_F(ViewInput, UndoWithACurveUnderWayStepsTheCurve)
{
    class ITEM : public CCmdUI {
    public:
        void SetText(const char *t) override { text = t; }
        std::string text;
    };
    const auto item = [](CDocument *doc) {
        ITEM ui;
        ui.m_nID = ID_DOC_EDIT_UNDO;
        ui.DoUpdate(doc, TRUE);
        return ui;
    };
    CTessalyView *view = openPicture(200, 150);
    ASSERT_NE(view, nullptr);
    BEZIER_SELECT_OP bezier;
    useTool(&bezier);
    view->SetFocus();
    QApplication::processEvents();
    for (const QPoint &p : {QPoint(20, 20), QPoint(120, 30), QPoint(100, 110)}) {
        press(view, at(view, p.x(), p.y()));
        release(view, at(view, p.x(), p.y()));
    }
    ASSERT_TRUE(bezier.isConstructing());
    ASSERT_EQ(bezier.viewCurveUndoState(), 0);
    CDocument *doc = view->GetDocument();
    SM_FILE *store = view->GetPicture()->viewStore();
    const bool couldUndo = store->canUndo(), couldRedo = store->canRedo();
    EXPECT_EQ(item(doc).text, "&Undo\tCtrl+Z");

    doc->OnCmdMsg(ID_DOC_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(bezier.viewCurveUndoState(), 1);
    EXPECT_TRUE(bezier.isConstructing());
    EXPECT_EQ(store->canUndo(), couldUndo);
    EXPECT_EQ(store->canRedo(), couldRedo);
    ITEM redo = item(doc);
    EXPECT_EQ(redo.text, "&Redo\tCtrl+Z");
    EXPECT_EQ(redo.checked, 1);

    doc->OnCmdMsg(ID_DOC_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(bezier.viewCurveUndoState(), 0);
    EXPECT_EQ(item(doc).text, "&Undo\tCtrl+Z");
    bezier.finishConstruction();
    QApplication::processEvents();
}

// The curve and polygon tools as the program makes them: an outline built
// click by click, which a double-click ends.
std::unique_ptr<POLYGON_OP> outlineTool(int32_t kind)
{
    auto op = std::make_unique<POLYGON_OP>(nullptr, kind);
    if (kind == CURVE_TOOL_KIND)
        op->adoptPrototype(new CONTROLLED_CUR(CONTROLLED_CUR::newArgs()));
    else
        op->adoptPrototype(new CONTROLLED_STR(CONTROLLED_STR::newArgs()));
    return op;
}

int32_t lensCount(CTessalyView *view)
{
    int32_t count = 0;
    view->GetPicture()->viewLensCount(&count);
    return count;
}

class HalfBuiltOutline : public ViewInput {
protected:
    void clickAt(CTessalyView *view, int x, int y)
    {
        press(view, at(view, x, y));
        release(view, at(view, x, y));
    }
    // Three corners of an outline, left half built.
    void halfBuild(CTessalyView *view, POLYGON_OP *tool, int dx = 0)
    {
        useTool(tool);
        view->SetFocus();
        QApplication::processEvents();
        for (const QPoint &p : {QPoint(20 + dx, 20), QPoint(120 + dx, 30), QPoint(100 + dx, 110)})
            clickAt(view, p.x(), p.y());
    }
    void command(CTessalyView *view, UINT id) { view->GetDocument()->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    // An outline still under way is ended by a double-click in its own
    // window before the tool goes.
    void settle(POLYGON_OP *tool, std::initializer_list<CTessalyView *> views)
    {
        for (CTessalyView *view : views)
            if (tool->viewShape() != nullptr && tool->viewPicture() == view->GetPicture())
                QTest::mouseDClick(viewport(view), Qt::LeftButton, {}, at(view, 100, 110));
        useTool(nullptr);
    }
};

// An Edit command with an outline half built asks whether to complete the
// lens: Cancel leaves the outline under way and the picture as it was; the
// answer to complete makes the outline a lens of its own first.
TEST_F(HalfBuiltOutline, AnEditCommandAsksAndCompletesItAsItsOwnLens)
{
    CTessalyView *view = openPicture(200, 150);
    ASSERT_NE(view, nullptr);
    for (const int32_t kind : {CURVE_TOOL_KIND, POLYGON_TOOL_KIND}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<POLYGON_OP> tool = outlineTool(kind);
        halfBuild(view, tool.get());
        ASSERT_NE(tool->viewShape(), nullptr);
        EXPECT_TRUE(tool->isConstructing());
        const int32_t before = lensCount(view);
        messages.shown.clear();
        messages.answers = {1};  // Cancel
        command(view, ID_DOC_EDIT_SELECT_ALL);
        EXPECT_EQ(messages.shown.size(), 1u);
        for (const auto &shown : messages.shown)
            EXPECT_NE(shown.text.find("complete the lens"), std::string::npos) << shown.text;
        EXPECT_NE(tool->viewShape(), nullptr);
        EXPECT_EQ(lensCount(view), before);

        messages.answers = {0};
        command(view, ID_DOC_EDIT_SELECT_ALL);
        EXPECT_FALSE(tool->isConstructing());
        EXPECT_EQ(lensCount(view), before + 1);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        settle(tool.get(), {view});
    }
}

// Undo with an outline half built ends it as a step of its own and takes
// that step back whole: the lens made before stays, and Redo offers the
// outline again.  The picture's steps never take in the construction.
TEST_F(HalfBuiltOutline, UndoTakesItBackAsAWholeStep)
{
    CTessalyView *view = openPicture(200, 150);
    ASSERT_NE(view, nullptr);
    std::unique_ptr<POLYGON_OP> tool = outlineTool(POLYGON_TOOL_KIND);
    halfBuild(view, tool.get());
    QTest::mouseDClick(viewport(view), Qt::LeftButton, {}, at(view, 100, 110));
    ASSERT_FALSE(tool->isConstructing());
    ASSERT_EQ(lensCount(view), 1);

    halfBuild(view, tool.get(), 40);
    ASSERT_NE(tool->viewShape(), nullptr);
    messages.shown.clear();
    command(view, ID_DOC_EDIT_UNDO);
    EXPECT_TRUE(messages.shown.empty()) << "Undo asks nothing";
    EXPECT_FALSE(tool->isConstructing());
    EXPECT_EQ(lensCount(view), 1);
    SM_FILE *store = view->GetPicture()->viewStore();
    EXPECT_TRUE(store->canRedo());
    view->GetPicture()->redo(nullptr);
    EXPECT_EQ(lensCount(view), 2);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    settle(tool.get(), {view});
}

// Another picture window taking over, by coming forward or by a press
// reaching its editor, ends an outline half built in its own picture; the
// other window's press never adds a corner to it.
TEST_F(HalfBuiltOutline, AnotherWindowTakingOverEndsItInItsOwnPicture)
{
    CTessalyView *first = openPicture(200, 150);
    CTessalyView *second = openPicture(180, 140);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const struct {
        const char *name;
        bool pressInstead;
    } cases[] = {{"the other window comes forward", false}, {"a press in the other window's editor", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frame->MDIActivate(first->GetParentFrame());
        QApplication::processEvents();
        std::unique_ptr<POLYGON_OP> tool = outlineTool(POLYGON_TOOL_KIND);
        const int32_t before = lensCount(first);
        halfBuild(first, tool.get());
        ASSERT_NE(tool->viewShape(), nullptr);
        if (c.pressInstead) {
            DOWN_EVENT down(FLOAT_POINT(150, 120));
            second->Editor()->handleEvent(down);
            UP_EVENT up(FLOAT_POINT(150, 120));
            second->Editor()->handleEvent(up);
        } else {
            // What the frame tells the view going back when another child
            // comes forward, whether or not that view held the keyboard.
            first->OnActivateView(FALSE, second, first);
            QApplication::processEvents();
        }
        EXPECT_EQ(lensCount(first), before + 1);
        EXPECT_EQ(lensCount(second), 0);
        if (c.pressInstead) {
            // The press began an outline of the other picture's own.
            EXPECT_EQ(tool->viewPicture(), second->GetPicture());
        } else {
            EXPECT_EQ(tool->viewShape(), nullptr);
        }
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        settle(tool.get(), {first, second});
    }
}

TEST_F(ViewInput, EachToolKeyGoesToThePaletteOnceButNotOAndNotWithCtrlOrAlt)
{
    CTessalyView *view = openPicture(100, 80);
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    QApplication::processEvents();
    // A letter reaches the palette as the character typed, whatever its
    // case; the keys that type no tool character as their key code.
    struct CASE {
        const char *name;
        int qtKey;
        const char *text;
        Qt::KeyboardModifiers mods;
        std::vector<UINT> forwarded;
    } cases[] = {
        {"b", Qt::Key_B, "b", {}, {'b'}},
        {"B", Qt::Key_B, "B", Qt::ShiftModifier, {'B'}},
        {"f", Qt::Key_F, "f", {}, {'f'}},
        {"j", Qt::Key_J, "j", {}, {'j'}},
        {"q", Qt::Key_Q, "q", {}, {'q'}},
        {"$", Qt::Key_Dollar, "$", {}, {'$'}},
        {"@", Qt::Key_At, "@", {}, {'@'}},
        {"o", Qt::Key_O, "o", {}, {}},
        {"Ctrl+B", Qt::Key_B, "\x02", Qt::ControlModifier, {}},
        {"Alt+R", Qt::Key_R, "r", Qt::AltModifier, {}},
        {"Alt+B", Qt::Key_B, "b", Qt::AltModifier, {}},
        {"Alt+$", Qt::Key_Dollar, "$", Qt::AltModifier, {}},
        {"Alt+End", Qt::Key_End, "", Qt::AltModifier, {}},
        {"End", Qt::Key_End, "", {}, {0x23}},
        {"F1", Qt::Key_F1, "", {}, {0x70}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        viewHost.toolKeys.clear();
        QTest::sendKeyEvent(QTest::Click, view->Peer()->widget, Qt::Key(c.qtKey), QString::fromLatin1(c.text), c.mods);
        EXPECT_EQ(viewHost.toolKeys, c.forwarded);
    }
}

} // namespace

namespace {

// Hovering with the selection tools: over a handle the selection scales,
// inside the frame it moves, outside the select tool picks; the picked
// tool comes back where it does that itself, and without a selection.
TEST_F(ViewInput, HoveringOverTheSelectionSwitchesToScaleMoveOrSelect)
{
    // The program's shared move, select-scale and select operations.
    installTransformToolRows();
    installToolPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending());
    CTessalyView *view = openSelectionView(200, 150);
    ASSERT_NE(view, nullptr);
    const BBOX frameBox(40, 40, 120, 100);
    SELECTION_TEST_VIEW::s_frame = CRect{40, 40, 120, 100};
    RECORDING_TOOL_OP select(73), move(65);
    struct CASE {
        const char *name;
        RECORDING_TOOL_OP *tool;
        int32_t mode;
        bool onHandle;
        CPoint at;
        Qt::KeyboardModifiers keys;
        int32_t kind;  // the current tool's kind afterwards; 0: the picked tool
    } cases[] = {
        {"select over a handle", &select, 2, true, {}, {}, 91},
        {"select inside the frame", &select, 2, false, {80, 70}, {}, 65},
        {"select outside", &select, 2, false, {150, 120}, {}, 0},
        {"select with Alt inside", &select, 3, false, {80, 70}, Qt::AltModifier, 65},
        {"select without a selection", &select, 0, false, {80, 70}, {}, 0},
        {"move inside", &move, 2, false, {80, 70}, {}, 0},
        {"move outside", &move, 2, false, {150, 120}, {}, 73},
        {"move over an RTOP selection's handle place", &move, 5, true, {}, {}, 73},
    };
    for (const CASE &c : cases) {
        useTool(c.tool);
        SELECTION_TEST_VIEW::s_mode = c.mode;
        view->LayoutSelectionHandles(&frameBox);
        view->ShowHandles();
        const CRect handle = view->HandleRects()[0];
        const QPoint p = c.onHandle ? at(view, handle.left + 2, handle.top + 2) : at(view, c.at.x, c.at.y);
        if (c.keys & Qt::AltModifier)
            key(view, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        drag(view, p, c.keys, Qt::NoButton);
        BRED_OP *current = session->viewToolSwitcher()->viewCurrentOp();
        if (c.kind == 0)
            EXPECT_EQ(current, c.tool) << c.name;
        else
            EXPECT_EQ(current->viewKind(), c.kind) << c.name;
        if (c.keys & Qt::AltModifier)
            key(view, QEvent::KeyRelease, Qt::Key_Alt);
        // Back to the picked tool off the picture's selection.
        SELECTION_TEST_VIEW::s_mode = 0;
        drag(view, at(view, 150, 120), {}, Qt::NoButton);
        EXPECT_EQ(session->viewToolSwitcher()->viewCurrentOp(), c.tool) << c.name;
    }
    OP_PROTOTYPES::destroyAll();
}

} // namespace
