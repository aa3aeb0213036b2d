// The selected lens dragged with the select tool in the running engine:
// hovering over it brings the move operation, a drag within its picture
// moves it, a drag with Shift into another picture's window copies it
// there, and a plain drag there moves it across, which one Undo there
// takes back in both pictures.
#include "app/afx/qt/peer.h"
#include "app/docview/lens_drag.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "app/shell/tests/lenses_of.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "effects/negative_effect.h"
#include "foundation/listed_members.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <QApplication>
#include <QTest>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

class ShellLensDrag : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
        frame()->MoveWindow(CRect{0, 0, 1000, 700});
    }
    // What the view under the mouse showed just before the drop: the
    // outline's points and whether it was drawn.
    int32_t outlinePoints = 0;
    bool outlineShown = false;
    // A new picture's window at the place in the main window.
    CTessalyView *newPictureAt(int left, int top)
    {
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        CFrameWnd *active = frame()->GetActiveFrame();
        auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
        if (view != nullptr) {
            view->GetParentFrame()->MoveWindow(CRect{left, top, left + 360, top + 300});
            QApplication::processEvents();
        }
        return view;
    }
    static LENS *addSelectedLens(PICTURE *picture, const BBOX &box)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, FALSE);
        return lens;
    }
    static FLOAT_BBOX boxOf(LENS *lens)
    {
        FLOAT_BBOX box;
        lens->viewRegion()->viewShape()->viewBBox(box);
        return box;
    }
    // The client point of a picture pixel of the view (at 100 %).
    static CPoint clientOf(CTessalyView *view, int x, int y)
    {
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        return CPoint{x + offset.x - scroll.x, y + offset.y - scroll.y};
    }
    static void mouse(CTessalyView *view, QEvent::Type type, CPoint p, Qt::MouseButtons held,
                      Qt::KeyboardModifiers keys = {})
    {
        QWidget *client = view->Peer()->client();
        const QPointF local(p.x, p.y);
        QMouseEvent e(type, local, client->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, keys);
        QApplication::sendEvent(client, &e);
    }
    // Hovers over the point, presses there and, inside the drag that
    // starts, moves to the other view's point and releases.
    void dragLens(CTessalyView *from, CPoint at, CTessalyView *to, CPoint drop, Qt::KeyboardModifiers keys = {})
    {
        for (auto [view, p] : {std::pair{from, at}, std::pair{to, drop}}) {
            QWidget *client = view->Peer()->client();
            QWidget *found = QApplication::widgetAt(client->mapToGlobal(QPoint(p.x, p.y)));
            EXPECT_EQ(found, client) << (found ? found->window()->metaObject()->className() : "none") << " "
                                     << (found ? found->window()->windowTitle().toStdString() : "");
        }
        mouse(from, QEvent::MouseMove, at, Qt::NoButton);
        outlinePoints = 0;
        outlineShown = false;
        QTimer::singleShot(0, [&]() {
            mouse(to, QEvent::MouseMove, CPoint{drop.x - 3, drop.y - 3}, Qt::LeftButton, keys);
            mouse(to, QEvent::MouseMove, drop, Qt::LeftButton, keys);
            outlinePoints = lensDragState().outline.PointCount();
            outlineShown = to->IsOutlineDrawn() == TRUE;
            mouse(to, QEvent::MouseButtonRelease, drop, Qt::NoButton, keys);
        });
        mouse(from, QEvent::MouseButtonPress, at, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Two new pictures side by side at 100 %, no key held (an earlier test
    // in this program may have left one down), a lens selected in the
    // source and the select tool chosen.
    void openSourceAndTarget(CTessalyView **source, CTessalyView **target, LENS **lens)
    {
        *target = newPictureAt(380, 0);
        *source = newPictureAt(0, 0);
        ASSERT_NE(*source, nullptr);
        ASSERT_NE(*target, nullptr);
        ASSERT_EQ((*source)->Canvas()->viewZoomLevel(), 0);
        ASSERT_EQ((*target)->Canvas()->viewZoomLevel(), 0);
        for (Qt::Key key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt})
            QTest::keyRelease((*source)->Peer()->widget, key);
        ASSERT_GE(GetKeyState(0x11), 0);
        *lens = addSelectedLens((*source)->GetPicture(), BBOX(20, 20, 80, 60));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        TOOL_SWITCHER *switcher = SESSION::current()->viewToolSwitcher();
        switcher->setTool(160);
        switcher->setTool(171);  // the select tool
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(switcher->viewCurrentOp(), nullptr);
        ASSERT_EQ(switcher->viewCurrentOp()->viewKind(), 73);
    }
    // Two pictures opened as above, the source's lens moved plainly into
    // the target; a negating lens first takes a negative of what lies
    // under it, so that each picture shows where the lens is.
    void moveLensAcross(CTessalyView **source, CTessalyView **target, bool negating = false)
    {
        LENS *lens = nullptr;
        openSourceAndTarget(source, target, &lens);
        if (HasFatalFailure())
            return;
        if (negating) {
            NEGATIVE_OP negative;
            ASSERT_TRUE((*source)->GetTessalyDoc()->PerformEdit(&negative)) << errorMessage[errorLevel];
            // Kept, as a save keeps it: the move is the source's first step.
            (*source)->GetPicture()->commit();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        dragLens(*source, clientOf(*source, 40, 40), *target, clientOf(*target, 150, 120));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(lensesOf((*source)->GetPicture()).size(), 0u);
        ASSERT_EQ(lensesOf((*target)->GetPicture()).size(), 1u);
    }
    // A command of the main window, routed to the active picture.
    void command(UINT id)
    {
        frame()->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    void closeWindowOf(CTessalyView *view)
    {
        messages.answers = {IDNO};
        view->GetDocument()->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
        settle();
    }
};

TEST_F(ShellLensDrag, TheSelectToolMovesALensWithinItsPictureAndCopiesOrMovesItIntoAnother)
{
    CTessalyView *source = nullptr, *target = nullptr;
    LENS *lens = nullptr;
    openSourceAndTarget(&source, &target, &lens);
    if (HasFatalFailure())
        return;

    // Within its own picture: 30 pixels right and 10 down.
    const FLOAT_BBOX before = boxOf(lens);
    dragLens(source, clientOf(source, 40, 40), source, clientOf(source, 70, 50));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensDragState().dropView, source);
    FLOAT_BBOX moved = boxOf(lens);
    EXPECT_EQ(moved.left - before.left, 30.0f);
    EXPECT_EQ(moved.top - before.top, 10.0f);
    ASSERT_EQ(lensesOf(source->GetPicture()).size(), 1u);

    // With Shift into the other picture: a copy lands where the box was
    // dropped (grabbed 20, 20 into it).
    const CPoint grab = clientOf(source, int(moved.left) + 20, int(moved.top) + 20);
    dragLens(source, grab, target, clientOf(target, 60, 50), Qt::ShiftModifier);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensDragState().dropView, target);
    // The other window drew the source's lens outline (a rectangle).
    EXPECT_GE(outlinePoints, 4);
    EXPECT_TRUE(outlineShown);
    ASSERT_EQ(lensesOf(source->GetPicture()).size(), 1u);
    std::vector<LENS *> copies = lensesOf(target->GetPicture());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(boxOf(copies[0]).left, 40.0f);
    EXPECT_EQ(boxOf(copies[0]).top, 30.0f);

    // Plainly: it moves across.
    SELECTION *selection = nullptr;
    source->GetPicture()->viewSelection(&selection);
    if (selection->viewMode() == 0)
        selection->addLens(lensesOf(source->GetPicture()).front(), FALSE);
    source->SetFocus();
    dragLens(source, grab, target, clientOf(target, 150, 120));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensesOf(source->GetPicture()).size(), 0u);
    EXPECT_EQ(lensesOf(target->GetPicture()).size(), 2u);
}

// A move across leaves a step in each picture: one Undo in the picture the
// lens went to takes back both (the lens is never in neither), and the
// next, which the item then offers as Redo, does both again.  Each window
// shows its picture's new state at once, the one Undo was not chosen in
// too.
TEST_F(ShellLensDrag, OneUndoInThePictureALensWasMovedIntoActsOnBothPictures)
{
    CTessalyView *source = nullptr, *target = nullptr;
    moveLensAcross(&source, &target, true);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(frame()->MDIGetActive(), target->GetParentFrame());
    struct STEP {
        const char *what;
        std::size_t inSource, inTarget;
    } steps[] = {{"undo", 1, 0}, {"redo", 0, 1}, {"undo again", 1, 0}};
    for (const STEP &step : steps) {
        SCOPED_TRACE(step.what);
        CTessalyView *const views[] = {source, target};
        const char *const names[] = {"source", "target"};
        std::vector<uint8_t> before[2] = {windowBytes(source), windowBytes(target)};
        command(ID_DOC_EDIT_UNDO);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(lensesOf(source->GetPicture()).size(), step.inSource);
        EXPECT_EQ(lensesOf(target->GetPicture()).size(), step.inTarget);
        // Each window shows what it shows fetched anew, which the lens's
        // going or coming changed.
        for (int i = 0; i < 2; ++i) {
            const std::vector<uint8_t> shown = windowBytes(views[i]);
            V787_CANVAS *canvas = views[i]->Canvas();
            canvas->redrawArea(canvas->viewWindowBox());
            const std::vector<uint8_t> redrawn = windowBytes(views[i]);
            EXPECT_TRUE(shown == redrawn) << "the " << names[i] << "'s window was not brought up to date";
            EXPECT_TRUE(redrawn != before[i]) << "the " << names[i] << " did not change";
        }
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

// Once either picture takes a new step, or the picture the lens came from
// is closed, the move is no longer what Undo takes back: Undo in the
// target acts on the target alone (and never on a closed picture).
TEST_F(ShellLensDrag, TheOriginOfAMoveIsForgottenByANewStepOrWhenItCloses)
{
    enum AFTER { SOURCE_STEP, TARGET_STEP, SOURCE_CLOSED };
    const std::pair<AFTER, const char *> cases[] = {
        {SOURCE_STEP, "a new step in the source"},
        {TARGET_STEP, "a new step in the target"},
        {SOURCE_CLOSED, "the source closed"},
    };
    SESSION *session = SESSION::current();
    for (const auto &[after, what] : cases) {
        SCOPED_TRACE(what);
        CTessalyView *source = nullptr, *target = nullptr;
        moveLensAcross(&source, &target);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(session->viewMoveOrigin(), source->GetPicture());
        if (after == SOURCE_CLOSED)
            closeWindowOf(source);
        else
            (after == SOURCE_STEP ? source : target)->GetPicture()->softCommit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(session->viewMoveOrigin(), nullptr);
        frame()->MDIActivate(target->GetParentFrame());
        command(ID_DOC_EDIT_UNDO);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (after != SOURCE_CLOSED) {
            EXPECT_EQ(lensesOf(source->GetPicture()).size(), 0u);
            closeWindowOf(source);
        }
        closeWindowOf(target);
    }
}

} // namespace
