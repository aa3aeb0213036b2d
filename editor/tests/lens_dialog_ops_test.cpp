// The lens dialogs' operations: removing opacity spreads from the selected
// lenses with the damage they leave, removing a lens's shadow, and the
// hand tool's scrolling at each zoom, alone and through a window's view.
#include "editor/lens_dialog_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/display/canvas_window.h"
#include "editor/display/zoom_ops.h"
#include "editor/grabber_op.h"
#include "editor/session.h"
#include "editor/tests/display_test_picture.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/tests/picture_object_doubles.h"
#include "platform/display_surface.h"

namespace {

// A session, a white 80 x 60 picture and an editor on it.
class LensDialogOps : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        // The session stands before the picture and the editor are made, and TearDown goes the
        // other way.
        session = std::make_unique<SESSION>();
        TY_PATH path(dir.path("dialogs.tsy").c_str());
        picture = std::make_unique<PICTURE>(&path);
        createPlainPicture(*picture, 80, 60, 1, 1, 1);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        // The session was given a bare pointer to the editor, so it must let go of it before the
        // editor is destroyed. The editor in turn goes before the picture it was built on.
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
        session.reset();
        SessionFoldersTest::TearDown();
    }
    SELECTION *selection()
    {
        SELECTION *sel = nullptr;
        picture->viewSelection(&sel);
        return sel;
    }
    // A selected lens on the rectangle, with an opacity spread when asked.
    LENS *selectedLens(float left, float top, float right, float bottom, bool with_spread)
    {
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(left, top), FLOAT_POINT(right, bottom));
        auto *region = new REGION(outline, REGION::newArgs());
        if (with_spread) {
            OPACITY_LINE_SPREAD spread(OPACITY_LINE_SPREAD::newArgs());
            spread.setOpacities(1.0f, 0.0f);
            spread.setBaseline(FLOAT_POINT(left, top), FLOAT_POINT(right, top));
            region->setOpacitySpread(&spread);
        }
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        // An op over the lens gives it the box its replays cover.
        TEST_OP op(TEST_OP::newArgs());
        // BBOX takes top, left, right, bottom, while this helper takes left first: the lens at 40,
        // 30, 70, 50 gets BBOX(30, 40, 70, 50). Swapping the first two would go unnoticed for a
        // lens at 5, 5.
        op.setRenderedBox(BBOX(int32_t(top), int32_t(left), int32_t(right), int32_t(bottom)), 0, 0);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, nullptr, &copy);
        selection()->addLens(lens, TRUE);
        return lens;
    }
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};

} // namespace

// Runs the removal on two selected lenses and compares the count, the spreads left and the damage.
// The count covers only lenses that really lost a spread, so a lens selected without one adds
// nothing to it.
TEST_F(LensDialogOps, OnlyTheLensesWithASpreadLoseIt)
{
    const struct {
        const char *name;
        bool firstSpread, secondSpread;
        int32_t removed;
    } cases[] = {
        {"one of two", false, true, 1},
        {"both", true, true, 2},
        {"neither", false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The lenses of the earlier cases are still in the picture; emptying the selection keeps
        // them out of this case's count and damage.
        selection()->removeAll(TRUE);
        LENS *first = selectedLens(5, 5, 20, 15, c.firstSpread);
        LENS *second = selectedLens(40, 30, 70, 50, c.secondSpread);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
        REMOVE_SPREAD_OP op;
        op.performOn(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
        EXPECT_EQ(op.viewRemovedCount(), c.removed);
        EXPECT_EQ(first->viewRegion()->viewOpacitySpread(), nullptr);
        EXPECT_EQ(second->viewRegion()->viewOpacitySpread(), nullptr);
        if (c.removed == 0) {
            EXPECT_TRUE(op.viewFirstDamage().isEmpty());
            continue;
        }
        // The damage covers both lenses, the one without a spread too.
        const BBOX damage = op.viewFirstDamage();
        // The bounds are one-sided because the damage may reach past the lenses. In the "one of
        // two" case the 5s can come only from the first lens, which had no spread, and the 70 and
        // 50 from the second.
        EXPECT_LE(damage.left, 5);
        EXPECT_LE(damage.top, 5);
        EXPECT_GE(damage.right, 70);
        EXPECT_GE(damage.bottom, 50);
    }
}

// With nothing selected the removal is no error and counts 0. A lens that has an opacity spread
// but no shadow then goes through the shadow removal: the operation ends up naming no lens, and
// the lens's own spread must survive.
TEST_F(LensDialogOps, WithoutLensesOrAShadowNothingChanges)
{
    REMOVE_SPREAD_OP spread;
    spread.performOn(editor.get());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(spread.viewRemovedCount(), 0);
    LENS *lens = selectedLens(5, 5, 20, 15, true);
    REMOVE_SHADOW_OP shadow;
    shadow.setLens(lens);
    shadow.performOn(editor.get());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(shadow.viewLens(), nullptr);
    EXPECT_NE(lens->viewRegion()->viewOpacitySpread(), nullptr);
}

namespace {

// Answers both questions, the editor's window and the current window, with the same window,
// whichever editor is asked about. The tests can thus run the hand tool without any editor.
class GrabberHost : public ZOOM_OP_HOST {
public:
    CANVAS_WINDOW *window = nullptr;
    CANVAS_WINDOW *viewCanvasWindow(BRED *) override { return window; }
    CANVAS_WINDOW *viewCurrentWindow() override { return window; }
};

class Grabber : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        window.setBaseRendLayer(&shown, TRUE, 16.0f, 16.0f);
        host.window = &window;
        ZOOM_OP_HOST::install(&host);
    }
    void TearDown() override
    {
        // The installed host is a member of this fixture, so it is taken out before the members
        // are destroyed.
        ZOOM_OP_HOST::install(nullptr);
        LibraryTest::TearDown();
    }
    BBOX windowBox() { return window.viewCanvas()->viewWindowBox(); }

    TestPicture shown{1600, 1200};
    // The surface is declared before the window that is built on it, so it is also destroyed after
    // it.
    OFFSCREEN_SURFACE surface{200, 150};
    CANVAS_WINDOW window{&surface};
    GrabberHost host;
};

} // namespace

// The scroll is the pointer's movement in picture points times the speed, negated and cut toward
// zero. At level -3 a drag of 10, -7 gives -2.5 and 1.75, which become -2 and 1. Zoomed in, at
// level 2, the speed stays 1.
TEST_F(Grabber, ADragScrollsByThePictureMovementAtTheZoom)
{
    const struct {
        int32_t level;
        float speed;
        float dragX, dragY;
        int32_t scrollX, scrollY;
    } cases[] = {
        {0, 1.0f, 10, 0, -10, 0},
        {-1, 0.5f, 10, 0, -5, 0},
        {-3, 0.25f, 10, -7, -2, 1},
        {2, 1.0f, -4, 6, 4, -6},
        {-1, 0.5f, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        window.zoomTo(c.level);
        // Every case shares the one window, so each starts again from the same scroll position;
        // the box is read afterwards, and only differences from it are compared.
        window.viewCanvas()->scrollTo(300, 300);
        const BBOX before = windowBox();
        GRABBER_OP op;
        EXPECT_EQ(op.viewKind(), 81);
        // Starts as TRUE so that the check below proves the press itself clears it; a drag must
        // leave it FALSE, and only the release sets it.
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(100.6f, 80.2f), 0, 0);
        op.handleEvent(down, nullptr, &done);
        EXPECT_FALSE(done);
        EXPECT_FLOAT_EQ(op.viewSpeed(), c.speed);
        DRAG_EVENT drag(FLOAT_POINT(100.6f + c.dragX, 80.2f + c.dragY), 0, 0);
        op.handleEvent(drag, &done);
        EXPECT_FALSE(done);
        const BBOX after = windowBox();
        EXPECT_EQ(after.left - before.left, c.scrollX);
        EXPECT_EQ(after.top - before.top, c.scrollY);
        // The pointer held still now rests over the picture point the view
        // brought under it: that scrolls nothing more, at any zoom.
        const LONG_POINT under = GRABBER_OP::viewLastPosition();
        DRAG_EVENT still(FLOAT_POINT(float(under.x), float(under.y)), 0, 0);
        op.handleEvent(still, &done);
        EXPECT_EQ(windowBox().left, after.left);
        EXPECT_EQ(windowBox().top, after.top);
        // At level -1 the pointer went from picture x 100 to 110 and the view moved 5 display
        // pixels, worth 10 picture points at half size. The pointer is thus back over 100, the
        // point it grabbed.
        if (c.level == -1 && c.scrollX != 0) {
            EXPECT_EQ(under.x, 100);
        }
        UP_EVENT up(FLOAT_POINT(100.6f + c.dragX, 80.2f + c.dragY));
        op.handleEvent(up, &done);
        EXPECT_TRUE(done);
        // The window being scrolled is class-wide too, so the release has to clear it or the next
        // operation would start with it still set.
        EXPECT_EQ(GRABBER_OP::viewScrolledWindow(), nullptr);
    }
}

namespace {

// A window with a view of its own, as an application window has: the view
// takes the steps asked of it, holds them to the page as a scrolled view
// does and moves the canvas by what is left.
class PagedView : public OFFSCREEN_SURFACE {
public:
    using OFFSCREEN_SURFACE::OFFSCREEN_SURFACE;
    bool scrollViewBy(int32_t dx, int32_t dy) override
    {
        // The step is noted before it is held to the page, so a test sees what the tool asked for
        // even when the view then moves by nothing.
        asked.push_back({dx, dy});
        V787_CANVAS *canvas = window->viewCanvas();
        const BBOX shown = canvas->viewWindowBox(), page = canvas->viewPictureDisplayBox();
        canvas->scrollBy(heldToPage(dx, shown.left, shown.right, page.left, page.right),
                         heldToPage(dy, shown.top, shown.bottom, page.top, page.bottom));
        return true;
    }
    // Limits a step so that the shown span stays within the page on one axis. A window showing 100
    // to 299 of a page from 0 to 1599 may move by -100 to 1300, so a step of -150 becomes -100.
    static int32_t heldToPage(int32_t step, int32_t low, int32_t high, int32_t page_low, int32_t page_high)
    {
        // A window at least as large as the page has no room to move. The early return also keeps
        // std::clamp valid, since its lower bound would otherwise exceed its upper one.
        if (high - low >= page_high - page_low)
            return 0;
        return std::clamp(step, page_low - low, page_high - high);
    }
    // Has to be set before the first scroll. The window is built on this view, so the pointer can
    // be filled in only after both exist, which the fixture's SetUp does.
    CANVAS_WINDOW *window = nullptr;
    std::vector<DISPLAY_POINT> asked;
};

class GrabberInView : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        view.window = &window;
        host.window = &window;
        ZOOM_OP_HOST::install(&host);
    }
    void TearDown() override
    {
        ZOOM_OP_HOST::install(nullptr);
        LibraryTest::TearDown();
    }
    // The picture point under a client point of the window, as the view
    // hands it to the editor.
    LONG_POINT under(DISPLAY_POINT client)
    {
        const BBOX shown = window.viewCanvas()->viewWindowBox();
        const int32_t x = shown.left + client.x, y = shown.top + client.y;
        BBOX at;
        // A box of one display pixel is converted, and its left and top are taken. Zoomed out, one
        // pixel covers several picture points, so this always names the same corner of them. The
        // result depends on the present scroll position.
        window.viewCanvas()->toPicture(BBOX(y, x, x, y), at);
        return LONG_POINT(at.left, at.top);
    }
    static FLOAT_POINT eventAt(const LONG_POINT &p) { return FLOAT_POINT(float(p.x), float(p.y)); }

    PagedView view{200, 150};
    CANVAS_WINDOW window{&view};
    GrabberHost host;
};

} // namespace

// Follows a pointer path at three zooms through a window whose view does the scrolling. After each
// drag the point under the pointer must be the one grabbed at the start, and the view must have
// been asked for exactly the pointer's own steps in display pixels.
TEST_F(GrabberInView, TheViewScrollsByEachMoveAndKeepsTheGrabbedPointUnderThePointer)
{
    // A pointer path in client pixels, with a pause and a step back.
    const DISPLAY_POINT path[] = {{100, 80}, {96, 77}, {90, 70}, {70, 72}, {70, 72}, {71, 90}, {40, 30}};
    for (const int32_t level : {0, -1, -2}) {
        SCOPED_TRACE(level);
        TestPicture big(1600, 1200);
        window.setBaseRendLayer(&big, TRUE, 16.0f, 16.0f);
        window.zoomTo(level);
        // Leaves room for the whole path: the left edge goes from 100 up to 160, and the top
        // between 90 and 150. Were a step held at the page's edge, the grabbed point would slip
        // from under the pointer.
        window.viewCanvas()->scrollTo(100, 100);
        view.asked.clear();
        GRABBER_OP op;
        Boolean done = FALSE;
        const LONG_POINT grabbed = under(path[0]);
        DOWN_EVENT down(eventAt(grabbed), 0, 0);
        op.handleEvent(down, nullptr, &done);
        std::vector<DISPLAY_POINT> moves;
        for (std::size_t i = 1; i < std::size(path); ++i) {
            // The view moves against the pointer, so a step is the old position less the new: from
            // 100, 80 to 96, 77 it is 4, 3. The pause adds none, so six drags make five steps.
            if (path[i].x != path[i - 1].x || path[i].y != path[i - 1].y)
                moves.push_back({path[i - 1].x - path[i].x, path[i - 1].y - path[i].y});
            // The event's point is worked out afresh for every drag, because the scroll before it
            // changed which picture point lies under a client position.
            DRAG_EVENT drag(eventAt(under(path[i])), 0, 0);
            op.handleEvent(drag, &done);
            const LONG_POINT now = under(path[i]);
            EXPECT_EQ(now.x, grabbed.x) << "step " << i;
            EXPECT_EQ(now.y, grabbed.y) << "step " << i;
        }
        EXPECT_EQ(view.asked, moves);
        UP_EVENT up(eventAt(under(path[std::size(path) - 1])));
        op.handleEvent(up, &done);
    }
}

// The 120 x 90 picture is smaller than the 200 x 150 window, so the view turns each step into 0
// and the shown box never changes.
TEST_F(GrabberInView, APictureThatFitsTheWindowStaysPut)
{
    TestPicture small(120, 90);
    window.setBaseRendLayer(&small, TRUE, 16.0f, 16.0f);
    const BBOX before = window.viewCanvas()->viewWindowBox();
    GRABBER_OP op;
    Boolean done = FALSE;
    DOWN_EVENT down(FLOAT_POINT(60, 40), 0, 0);
    op.handleEvent(down, nullptr, &done);
    for (const FLOAT_POINT at : {FLOAT_POINT(50, 30), FLOAT_POINT(0, 0), FLOAT_POINT(119, 89), FLOAT_POINT(119, 89)}) {
        DRAG_EVENT drag(at, 0, 0);
        op.handleEvent(drag, &done);
        const BBOX shown = window.viewCanvas()->viewWindowBox();
        EXPECT_EQ(shown.left, before.left);
        EXPECT_EQ(shown.top, before.top);
    }
    // Proves that the tool did ask for steps and that the view held them; without this the test
    // would pass for a tool that did nothing.
    EXPECT_FALSE(view.asked.empty());
    UP_EVENT up(FLOAT_POINT(119, 89));
    op.handleEvent(up, &done);
}
