// The lens drag between picture views and files dropped from the desktop,
// driven by real mouse events through the stand-in's drag loop, and the
// outline's own drawing rules on a plain surface.
#include "app/docview/lens_drag.h"
#include "app/docview/tests/view_fixture.h"

#include "editor/bred.h"
#include "foundation/listed_members.h"
#include "foundation/sm_file.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

// A view whose selection (mode, dragged box, outline) the test gives, and
// which records the stacking keys it acts on.
class DRAG_TEST_VIEW : public CTessalyView {
    DECLARE_DYNCREATE(DRAG_TEST_VIEW)
public:
    static inline int32_t s_mode = 2;
    static inline std::vector<BOOL> s_stacked;

protected:
    int32_t SelectionMode() const override { return s_mode; }
    // The box (20, 20) to (60, 50) in picture pixels.
    CRect DraggedBox() const override { return CRect{20, 20, 60, 50}; }
    // Its frame as one polyline and a point inside as a point set.
    void GatherDragOutline() override
    {
        LENS_DRAG_OUTLINE &outline = lensDragState().outline;
        outline.Clear();
        const double z = ZoomFactor();
        auto p = [z](int x, int y) { return LONG_POINT(int32_t(x * z), int32_t(y * z)); };
        const LONG_POINT frame[] = {p(20, 20), p(59, 20), p(59, 49), p(20, 49), p(20, 20)};
        outline.AddPolygon(TRUE, frame, 5, LONG_POINT(0, 0), int32_t(20 * z), int32_t(20 * z));
        const LONG_POINT dot[] = {p(30, 30)};
        outline.AddPolygon(FALSE, dot, 1, LONG_POINT(0, 0), int32_t(20 * z), int32_t(20 * z));
    }
    void StackSelectedLens(BOOL toTop) override { s_stacked.push_back(toTop); }
};
IMPLEMENT_DYNCREATE(DRAG_TEST_VIEW, CTessalyView)

namespace {

std::vector<uint8_t> bufferOf(CTessalyView *view)
{
    const uint8_t *p = view->pixels();
    return p == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + std::size_t(view->rowBytes()) * view->height());
}

// The pixels of a surface that differ from its starting grey.
std::set<std::pair<int, int>> changedPixels(OFFSCREEN_SURFACE &surface, uint8_t grey)
{
    std::set<std::pair<int, int>> changed;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.pixels()[(std::size_t(y) * surface.width() + x) * 4 + 1] != grey)
                changed.insert({x, y});
    return changed;
}

class ViewDrag : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        DRAG_TEST_VIEW::s_mode = 2;
        DRAG_TEST_VIEW::s_stacked.clear();
        dragTemplate = new CMultiDocTemplate(159, RUNTIME_CLASS(CForeignDoc), RUNTIME_CLASS(CChildFrame),
                                             RUNTIME_CLASS(DRAG_TEST_VIEW));
        app->AddDocTemplate(dragTemplate);
        frame->MoveWindow(CRect{0, 0, 1000, 700});
        useTool(&moveTool);
    }
    // A 200 x 150 picture in a 300 x 200 client area, its window at the
    // given place of the main window's client area.
    CTessalyView *openAt(const char *name, int left, int top)
    {
        const std::string path = writeImage(name, 200, 150, "BMP");
        CDocument *doc = dragTemplate->OpenDocumentFile(path.c_str(), TRUE);
        if (doc == nullptr || doc->Views().empty())
            return nullptr;
        auto *view = dynamic_cast<CTessalyView *>(doc->Views().front());
        view->GetParentFrame()->MoveWindow(CRect{left, top, left + 340, top + 260});
        setClientSize(view, 300, 200);
        QTest::qWait(20);
        return view;
    }
    // A mouse event of the drag loop at a client point of the view.
    static void mouse(CTessalyView *view, QEvent::Type type, CPoint p, Qt::KeyboardModifiers mods = {})
    {
        QWidget *client = viewport(view);
        const QPointF local(p.x, p.y);
        QMouseEvent e(type, local, client->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(client, &e);
    }
    // Runs the steps inside the drag the call starts.
    static void during(const std::function<void()> &steps) { QTimer::singleShot(0, steps); }
    // A lens over (20, 20) to (60, 50), selected, as the picture's last
    // step.
    static void addSelectedLens(PICTURE *picture)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(20, 20), LONG_POINT(60, 50), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, FALSE);
        picture->softCommit();
    }

    CMultiDocTemplate *dragTemplate = nullptr;
    RECORDING_TOOL_OP moveTool{65};
};

TEST_F(ViewDrag, ALensDragInItsOwnViewDrawsTheOutlineTakesItAwayAndMovesBy)
{
    CTessalyView *view = openAt("own.bmp", 0, 0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetCentringOffsets(), (CPoint{50, 25}));
    const std::vector<uint8_t> before = bufferOf(view);
    ASSERT_FALSE(before.empty());
    const int w = view->width();
    auto green = [&](const std::vector<uint8_t> &b, int x, int y) { return b[(std::size_t(y) * w + x) * 4 + 2]; };
    bool drawnDuring = false, cornerInverted = false;
    // Pressed at picture (30, 30): ten pixels into the box each way.
    during([&]() {
        mouse(view, QEvent::MouseMove, CPoint{95, 65});
        mouse(view, QEvent::MouseMove, CPoint{100, 70});
        drawnDuring = view->IsOutlineDrawn() == TRUE;
        // The box's corner lands ten pixels up and left of the mouse.
        const std::vector<uint8_t> now = bufferOf(view);
        cornerInverted = green(now, 90, 60) == uint8_t(~green(before, 90, 60));
        mouse(view, QEvent::MouseButtonRelease, CPoint{100, 70});
    });
    QTest::mousePress(viewport(view), Qt::LeftButton, {}, QPoint(80, 55));
    EXPECT_TRUE(drawnDuring);
    EXPECT_TRUE(cornerInverted);
    EXPECT_FALSE(view->IsOutlineDrawn());
    EXPECT_FALSE(view->IsRunningOwnDrag());
    // Drawn and taken away again: the pixels are as they were.
    EXPECT_EQ(bufferOf(view), before);
    EXPECT_EQ(lensDragState().dropView, view);
    EXPECT_EQ(lensDragState().dropX, 90);
    EXPECT_EQ(lensDragState().dropY, 60);
    // The tool moved the selection from the press to the release.
    ASSERT_GE(moveTool.seen.size(), 3u);
    EXPECT_EQ(moveTool.seen.front().kind, 1);
    EXPECT_EQ(moveTool.seen.front().x, 30.0f);
    EXPECT_EQ(moveTool.seen[1].kind, 4);
    EXPECT_EQ(moveTool.seen.back().kind, 2);
    EXPECT_EQ(moveTool.seen.back().x, 50.0f);
    EXPECT_EQ(moveTool.seen.back().y, 45.0f);
}

TEST_F(ViewDrag, KeysChooseTheEffectAndADropElsewhereEndsAsMoveCopyOrNothing)
{
    CTessalyView *source = openAt("source.bmp", 0, 0);
    CTessalyView *target = openAt("target.bmp", 400, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    struct CASE {
        const char *name;
        Qt::KeyboardModifiers keys;
        bool onTarget;
        DWORD over, result;
    } cases[] = {
        {"plain: move", {}, true, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {"Ctrl alone: move", Qt::ControlModifier, true, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {"Shift: copy", Qt::ShiftModifier, true, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {"Ctrl+Shift: link, which the source does not take", Qt::ControlModifier | Qt::ShiftModifier, true,
         DROPEFFECT_LINK, DROPEFFECT_NONE},
        {"off the picture: nothing", {}, false, DROPEFFECT_NONE, DROPEFFECT_NONE},
    };
    for (const CASE &c : cases) {
        DWORD over = 99;
        // Over the target's picture, or its grey margin left of it.
        const CPoint at = c.onTarget ? CPoint{150, 100} : CPoint{20, 100};
        during([&]() {
            mouse(target, QEvent::MouseMove, at, c.keys);
            over = target->OnDragOver(nullptr, (c.keys & Qt::ShiftModifier ? UINT(MK_SHIFT) : 0u) |
                                                   (c.keys & Qt::ControlModifier ? UINT(MK_CONTROL) : 0u),
                                      CPoint{at.x + 1, at.y});
            mouse(target, QEvent::MouseButtonRelease, at, c.keys);
        });
        const DWORD result = source->StartLensDrag(0, CPoint{80, 55});
        EXPECT_EQ(over, c.over) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_FALSE(source->IsRunningOwnDrag()) << c.name;
        EXPECT_FALSE(target->IsOutlineDrawn()) << c.name;
    }
    // Dropped nowhere at all (the main window's empty area).
    during([&]() {
        QWidget *client = viewport(target);
        const QPointF below(150, 400);
        QMouseEvent move(QEvent::MouseMove, below, client->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(client, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, below, client->mapToGlobal(below), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(client, &up);
    });
    EXPECT_EQ(source->StartLensDrag(0, CPoint{80, 55}), DROPEFFECT_NONE);
}

TEST_F(ViewDrag, AConfinedBoxStopsAtThePictureEdgeWithoutRedrawing)
{
    CTessalyView *view = openAt("confined.bmp", 0, 0);
    ASSERT_NE(view, nullptr);
    viewHost.dragConfined = TRUE;
    std::vector<int32_t> draws;
    during([&]() {
        // The box (40 wide, grabbed 10 in) may reach 50 + 200 - 40 - 0.5.
        for (int x : {200, 225, 230, 240, 245}) {
            mouse(view, QEvent::MouseMove, CPoint{x, 100});
            draws.push_back(view->OutlineDrawCount());
        }
        mouse(view, QEvent::MouseButtonRelease, CPoint{245, 100});
    });
    view->StartLensDrag(0, CPoint{80, 55});
    // Enter draws once, each new place erases and draws; at the edge the
    // box stays and nothing is drawn again.
    EXPECT_EQ(draws, (std::vector<int32_t>{1, 3, 3, 3, 3}));
    viewHost.dragConfined = FALSE;
}

// Off the picture the outline goes; back at the very place it left, it
// shows again.
TEST_F(ViewDrag, TheOutlineComesBackWhereItLeftThePicture)
{
    CTessalyView *view = openAt("back.bmp", 0, 0);
    ASSERT_NE(view, nullptr);
    const std::vector<uint8_t> before = bufferOf(view);
    std::vector<bool> shown;
    during([&]() {
        for (CPoint p : {CPoint{100, 70}, CPoint{20, 70}, CPoint{100, 70}}) {
            mouse(view, QEvent::MouseMove, p);
            shown.push_back(view->IsOutlineDrawn() == TRUE && bufferOf(view) != before);
        }
        mouse(view, QEvent::MouseButtonRelease, CPoint{100, 70});
    });
    view->StartLensDrag(0, CPoint{80, 55});
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(bufferOf(view), before);
}

TEST_F(ViewDrag, FilesFromTheDesktopShowCopyWithoutAnOutlineAndGoToTheFrame)
{
    CTessalyView *view = openAt("files.bmp", 0, 0);
    ASSERT_NE(view, nullptr);
    const std::vector<uint8_t> before = bufferOf(view);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/pictures/a b.tif"), QUrl::fromLocalFile("/pictures/c.png")});
    QWidget *client = viewport(view);
    for (QPoint at : {QPoint(5, 5), QPoint(150, 100)}) {  // the margin and the picture
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at + QPoint(3, 3), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                            Qt::ShiftModifier);
        QApplication::sendEvent(client, &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    }
    EXPECT_EQ(view->OutlineDrawCount(), 0);
    EXPECT_EQ(bufferOf(view), before);
    QDropEvent drop(QPointF(150, 100), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(viewHost.droppedFiles, (std::vector<std::string>{"/pictures/a b.tif", "/pictures/c.png"}));
}

TEST_F(ViewDrag, ShiftWithExecuteOrHelpStacksTheSelectedLens)
{
    CTessalyView *view = openAt("stack.bmp", 0, 0);
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    struct CASE {
        const char *name;
        int32_t mode;
        Qt::Key key;
        bool shift;
        std::vector<BOOL> stacked;
    } cases[] = {
        {"Shift+Execute: to the bottom", 2, Qt::Key_Execute, true, {FALSE}},
        {"Shift+Help: to the top", 2, Qt::Key_Help, true, {TRUE}},
        {"without Shift", 2, Qt::Key_Execute, false, {}},
        {"a group", 3, Qt::Key_Help, true, {}},
    };
    QWidget *widget = view->Peer()->widget;
    for (const CASE &c : cases) {
        DRAG_TEST_VIEW::s_stacked.clear();
        DRAG_TEST_VIEW::s_mode = c.mode;
        const Qt::KeyboardModifiers mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        if (c.shift)
            QTest::keyPress(widget, Qt::Key_Shift, Qt::ShiftModifier);
        QKeyEvent press(QEvent::KeyPress, c.key, mods);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, mods);
        QApplication::sendEvent(widget, &release);
        if (c.shift)
            QTest::keyRelease(widget, Qt::Key_Shift);
        EXPECT_EQ(DRAG_TEST_VIEW::s_stacked, c.stacked) << c.name;
    }
}

// A lens moved into another picture lands there and leaves its own; when
// the other picture refuses the paste (its editor only browses), the move
// stops there: the lens stays in its picture, the refusal is told once,
// and Undo in the other picture does not reach back into the lens's.
TEST_F(ViewDrag, AMoveIntoAPictureThatRefusesThePasteKeepsTheLensWhereItWas)
{
    struct CASE {
        const char *name;
        bool refused;
        int32_t inSource, inTarget;
        std::size_t messages;
    } cases[] = {
        {"taken", false, 0, 1, 0},
        {"refused", true, 1, 0, 1},
    };
    auto lensCount = [](CTessalyView *view) {
        int32_t count = -1;
        view->GetPicture()->viewLensCount(&count);
        return count;
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CTessalyView *source = openAt((std::string("from-") + c.name + ".bmp").c_str(), 0, 0);
        CTessalyView *target = openAt((std::string("to-") + c.name + ".bmp").c_str(), 400, 0);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        PICTURE *picture = source->GetPicture();
        // The lens is the source's last step: an Undo that reached the
        // source would take it away.
        addSelectedLens(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_TRUE(picture->viewStore()->canUndo());
        ASSERT_EQ(lensCount(source), 1);
        target->Editor()->setBrowseOnly(c.refused ? TRUE : FALSE);
        messages.shown.clear();

        CTessalyView::DropSelectionInView(source, target, 150, 100, TRUE, TRUE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(lensCount(source), c.inSource);
        EXPECT_EQ(lensCount(target), c.inTarget);
        EXPECT_EQ(messages.shown.size(), c.messages);
        EXPECT_EQ(session->viewMoveOrigin(), c.refused ? nullptr : picture);
        if (c.refused) {
            EXPECT_FALSE(target->GetPicture()->viewStore()->canUndo());
            target->GetDocument()->OnCmdMsg(ID_DOC_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(lensCount(source), 1);
            EXPECT_TRUE(picture->viewStore()->canUndo());
        }
        target->Editor()->setBrowseOnly(FALSE);
        session->forgetMoveOrigin();
    }
}

// Two windows of one picture file share the picture: a lens dropped from
// one into the other lands at the drop point within the picture, moved
// (still one lens) or copied (the original stays), and one Undo takes the
// drop back.  A copy dropped in its own window is the same paste.
TEST_F(ViewDrag, ADropInAnotherWindowOfTheSamePictureMovesOrCopiesWithinItInOneStep)
{
    struct CASE {
        const char *name;
        BOOL move;
        bool ownWindow;
        std::vector<CRect> after;
    } cases[] = {
        {"move", TRUE, false, {CRect{100, 75, 140, 105}}},
        {"copy", FALSE, false, {CRect{20, 20, 60, 50}, CRect{100, 75, 140, 105}}},
        {"copy-own", FALSE, true, {CRect{20, 20, 60, 50}, CRect{100, 75, 140, 105}}},
    };
    auto lensBoxes = [](PICTURE *picture) {
        std::vector<CRect> boxes;
        LENS_LIST *lenses = nullptr;
        picture->_viewLensList(&lenses);
        for (LENS *lens : listedMembers<LENS>(lenses)) {
            FLOAT_BBOX box;
            lens->viewRegion()->viewBBox(box);
            boxes.push_back(CRect{int(box.left), int(box.top), int(box.right), int(box.bottom)});
        }
        std::sort(boxes.begin(), boxes.end(), [](const CRect &a, const CRect &b) {
            return std::make_pair(a.left, a.top) < std::make_pair(b.left, b.top);
        });
        return boxes;
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CTsyDoc::s_rememberedNewSize = CSize{200, 150};
        CDocument *first = templateOf(129)->OpenDocumentFile(nullptr, TRUE);
        ASSERT_NE(first, nullptr);
        const std::string path = folder + c.name + ".tsy";
        ASSERT_TRUE(static_cast<CTessalyDoc *>(first)->SaveDocument(path.c_str(), 1, 1, nullptr));
        CDocument *second = templateOf(129)->OpenDocumentFile(path.c_str(), TRUE);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, first);
        auto *source = dynamic_cast<CTessalyView *>(first->Views().front());
        auto *other = dynamic_cast<CTessalyView *>(second->Views().front());
        ASSERT_EQ(other->GetPicture(), source->GetPicture());
        for (auto [view, left] : {std::pair{source, 0}, std::pair{other, 400}}) {
            view->GetParentFrame()->MoveWindow(CRect{left, 0, left + 340, 260});
            setClientSize(view, 300, 200);
        }
        CTessalyView *target = c.ownWindow ? source : other;
        ASSERT_EQ(target->GetCentringOffsets(), (CPoint{50, 25}));
        PICTURE *picture = source->GetPicture();
        addSelectedLens(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<CRect> before = lensBoxes(picture);
        ASSERT_EQ(before, (std::vector<CRect>{CRect{20, 20, 60, 50}}));

        // Dropped at client (150, 100): picture (100, 75).
        CTessalyView::DropSelectionInView(source, target, 150, 100, c.move, TRUE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(messages.shown.empty()) << ::testing::PrintToString(messageTexts());
        EXPECT_EQ(lensBoxes(picture), c.after);
        // Nothing left another picture: Undo has one step to take.
        EXPECT_EQ(session->viewMoveOrigin(), nullptr);

        target->GetDocument()->OnCmdMsg(ID_DOC_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(lensBoxes(picture), before);
    }
}

TEST(LensDragOutline, PointsDrawAsTicksSizedByTheZoom)
{
    struct CASE {
        double zoom;
        std::set<std::pair<int, int>> pixels;
    } cases[] = {
        {0.5, {{10, 10}}},
        {3.0, {{10, 10}}},
        {6.0, {{10, 10}, {11, 11}, {12, 12}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}},
    };
    for (const CASE &c : cases) {
        OFFSCREEN_SURFACE surface(40, 30);
        std::fill(surface.pixels(), surface.pixels() + 40 * 30 * 4, uint8_t(0x40));
        LENS_DRAG_OUTLINE outline;
        const LONG_POINT dot[] = {LONG_POINT(4, 6)};
        outline.AddPolygon(FALSE, dot, 1, LONG_POINT(0, 0), 0, 0);
        outline.Draw(surface, 1.0, 6, 4, c.zoom);
        EXPECT_EQ(changedPixels(surface, 0x40), c.pixels) << "zoom " << c.zoom;
        outline.Draw(surface, 1.0, 6, 4, c.zoom);
        EXPECT_TRUE(changedPixels(surface, 0x40).empty()) << "zoom " << c.zoom;
    }
}

// Past 65535 pixels from the box's corner (a large picture at a high zoom)
// the outline is held at the edge of what it can hold, not wrapped round
// into the box.
TEST(LensDragOutline, PointsBeyondSixteenBitsAreClippedNotWrapped)
{
    LENS_DRAG_OUTLINE outline;
    const LONG_POINT line[] = {LONG_POINT(1000, 1000), LONG_POINT(81000, 1000), LONG_POINT(-5000, 70000)};
    outline.AddPolygon(TRUE, line, 3, LONG_POINT(0, 0), 1000, 1000);
    EXPECT_EQ(outline.PointAt(0), LONG_POINT(0, 0));
    EXPECT_EQ(outline.PointAt(1), LONG_POINT(65535, 0));
    EXPECT_EQ(outline.PointAt(2), LONG_POINT(0, 65535));
    // Drawn at a tenth, the top edge runs right across the surface; wrapped,
    // it would have ended at 14464 / 10.
    OFFSCREEN_SURFACE surface(2000, 4);
    outline.Draw(surface, 0.1, 0, 0, 1.0);
    EXPECT_EQ(surface.pixels()[1999 * 4 + 1], 0xFF);
}

TEST(LensDragRules, TheDropPointAndTheConfinedOriginFollowTheZoom)
{
    EXPECT_EQ(LensDragZoomFactor(0), 1.0);
    EXPECT_EQ(LensDragZoomFactor(-1), 0.5);
    EXPECT_DOUBLE_EQ(LensDragZoomFactor(-2), 1.0 / 3.0);
    EXPECT_EQ(LensDragZoomFactor(5), 6.0);
    // (client - zoom x grab) / zoom, each step truncated.
    EXPECT_EQ(LensDropCoordinate(101, 2.0, 10), 40);
    EXPECT_EQ(LensDropCoordinate(101, 0.5, 9), 192);
    // Centred picture 200 in 300: 50 .. 50 + 200 - 40 - 0.5.
    EXPECT_EQ(LensConfinedCoordinate(10, 200, 300, 0, 40, 1.0), 50);
    EXPECT_EQ(LensConfinedCoordinate(300, 200, 300, 0, 40, 1.0), 209);
    // A scrolled picture 800 in 300 at scroll 120: -120 .. -120 + 800 - 80.5.
    EXPECT_EQ(LensConfinedCoordinate(-500, 800, 300, 120, 40, 2.0), -120);
    EXPECT_EQ(LensConfinedCoordinate(900, 800, 300, 120, 40, 2.0), 599);
}

} // namespace
