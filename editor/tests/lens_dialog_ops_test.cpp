// The lens dialogs' operations: removing opacity spreads from the selected
// lenses with the damage they leave, removing a lens's shadow, and the
// hand tool's scrolling at each zoom.
#include "editor/lens_dialog_ops.h"

#include <gtest/gtest.h>

#include <memory>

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
        EXPECT_LE(damage.left, 5);
        EXPECT_LE(damage.top, 5);
        EXPECT_GE(damage.right, 70);
        EXPECT_GE(damage.bottom, 50);
    }
}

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
        ZOOM_OP_HOST::install(nullptr);
        LibraryTest::TearDown();
    }
    BBOX windowBox() { return window.viewCanvas()->viewWindowBox(); }

    TestPicture shown{1600, 1200};
    OFFSCREEN_SURFACE surface{200, 150};
    CANVAS_WINDOW window{&surface};
    GrabberHost host;
};

} // namespace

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
        window.viewCanvas()->scrollTo(300, 300);
        const BBOX before = windowBox();
        GRABBER_OP op;
        EXPECT_EQ(op.viewKind(), 81);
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
        if (c.level == -1 && c.scrollX != 0) {
            EXPECT_EQ(under.x, 100);
        }
        UP_EVENT up(FLOAT_POINT(100.6f + c.dragX, 80.2f + c.dragY));
        op.handleEvent(up, &done);
        EXPECT_TRUE(done);
        EXPECT_EQ(GRABBER_OP::viewScrolledWindow(), nullptr);
    }
}
