// The Select tool on a picture with lenses: click against rectangle, the
// topmost-only toggle, groups standing for their lenses, Shift adding and
// removing, the hit barrier, Alt for one gesture; and the commands (select
// one, add, remove, all, none), with pictures that lack what they need;
// the hosts the tool answers for; the Bezier path tool finished from
// outside.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/open_gesture_views.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/analytic_shape.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "tools/bezier_select_op.h"
#include "tools/polygon_op.h"
#include "tools/select_op.h"
#include "tools/select_tool_hosts.h"
#include "tools/tests/tool_picture_fixture.h"

namespace {

class SelectTool : public ToolPictureTest {
protected:
    // A lens over the box, on top of those made before.
    LENS *lens(float l, float t, float r, float b)
    {
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(l, t), FLOAT_POINT(r, b));
        auto *region = new REGION(outline, REGION::newArgs());
        LENS *made = nullptr;
        picture->addLens(region, &made);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return made;
    }
    SELECTION *second()
    {
        SELECTION *s = nullptr;
        picture->viewSecondSelection(&s);
        return s;
    }
    bool selected(GRAPHIC *item)
    {
        Boolean is = FALSE;
        selection()->isSelected(item, &is);
        return is != FALSE;
    }
    // One gesture through the editor's events: press, drag, release; the
    // box runs from the press point to the release point, both included.
    void gesture(SELECT_OP &op, float x0, float y0, float x1, float y1, int16_t key = 0)
    {
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(x0, y0), key);
        op.handleEvent(down, editor.get(), &done);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        DRAG_EVENT drag(FLOAT_POINT(x1, y1));
        op.handleEvent(drag, &done);
        UP_EVENT up(FLOAT_POINT(x1, y1));
        op.handleEvent(up, &done);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_TRUE(done);
        EXPECT_EQ(op.viewShape(), nullptr) << "the gesture is over";
    }
    void perform(SELECT_OP &op, int32_t mode)
    {
        op.setSelectMode(mode);
        op.performOn(editor.get());
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }

};

TEST(SelectGesture, FivePixelsEitherWayMakeARectangle)
{
    struct {
        BBOX box;
        bool rectangle;
    } cases[] = {
        {BBOX{10, 10, 13, 13}, false}, // 4 x 4
        {BBOX{10, 10, 14, 10}, true},  // 5 wide, 1 high
        {BBOX{10, 10, 10, 14}, true},  // 1 wide, 5 high
        {BBOX{10, 10, 10, 10}, false}, // a click
        {BBOX{0, 0, -1, -1}, false},   // empty
    };
    for (const auto &c : cases)
        EXPECT_EQ(SELECT_OP::isRectangleGesture(c.box), c.rectangle)
            << c.box.left << "," << c.box.top << " - " << c.box.right << "," << c.box.bottom;
}

// Three lenses stacked over (20, 20): a click toggles the topmost only, or
// all three with first-hit-only off; a rectangle always takes all.
TEST_F(SelectTool, ClickTakesTheTopmostRectangleTakesAll)
{
    LENS *low = lens(5, 5, 30, 30), *mid = lens(10, 10, 35, 35), *top = lens(15, 15, 40, 40);
    struct {
        const char *name;
        bool first_only;
        float x1, y1;
        bool low, mid, top;
    } cases[] = {
        {"click", true, 22, 22, false, false, true},
        {"click_4px", true, 23, 23, false, false, true},
        {"click_all_hits", false, 22, 22, true, true, true},
        {"rectangle_5px", true, 24, 20, true, true, true},
    };
    for (const auto &c : cases) {
        SELECT_OP op;
        op.setFirstHitOnly(c.first_only ? TRUE : FALSE);
        gesture(op, 20, 20, c.x1, c.y1);
        EXPECT_EQ(selected(low), c.low) << c.name;
        EXPECT_EQ(selected(mid), c.mid) << c.name;
        EXPECT_EQ(selected(top), c.top) << c.name;
        picture->clearSelection(FALSE);
    }
}

TEST_F(SelectTool, ShiftAddsAndRemovesWithoutClearing)
{
    LENS *a = lens(5, 5, 15, 15), *b = lens(30, 30, 45, 45);
    SELECT_OP op;
    gesture(op, 10, 10, 10, 10);
    ASSERT_TRUE(selected(a));
    gesture(op, 40, 40, 40, 40, EVENT_KEY_SHIFT);
    EXPECT_TRUE(selected(a));
    EXPECT_TRUE(selected(b));
    EXPECT_EQ(selection()->viewMode(), SELECTION_SEVERAL);
    gesture(op, 10, 10, 10, 10, EVENT_KEY_SHIFT);
    EXPECT_FALSE(selected(a));
    EXPECT_TRUE(selected(b));
    // A plain click replaces: the clicked lens alone.
    gesture(op, 10, 10, 10, 10);
    EXPECT_TRUE(selected(a));
    EXPECT_FALSE(selected(b));
    // The selected outline is on the rubber band, once.
    EXPECT_TRUE(picture->viewRbandLayer()->isInOrdinal(a->viewRegion()->viewShape(), 1));
    EXPECT_FALSE(picture->viewRbandLayer()->isInOrdinal(b->viewRegion()->viewShape(), 1));
}

TEST_F(SelectTool, AGroupMemberHitSelectsTheWholeGroup)
{
    LENS *a = lens(5, 5, 15, 15), *b = lens(40, 30, 50, 40);
    lens(20, 40, 25, 45);
    GROUP *g = group({a, b});
    SELECT_OP op;
    gesture(op, 0, 0, 12, 12);
    EXPECT_TRUE(selected(a));
    EXPECT_TRUE(selected(b)) << "the member outside the rectangle comes with its group";
    Boolean listed = FALSE;
    selection()->isGroupSelected(g, &listed);
    EXPECT_TRUE(listed);
    EXPECT_EQ(selection()->viewLensList().viewCount(), 0u);
    gesture(op, 0, 0, 12, 12, EVENT_KEY_SHIFT);
    EXPECT_FALSE(selected(a));
    EXPECT_FALSE(selected(b));
    EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
}

TEST_F(SelectTool, NothingBelowABarrierIsHit)
{
    LENS *below = lens(5, 5, 30, 30);
    LENS *barrier = lens(40, 40, 50, 45);
    LENS *above = lens(10, 10, 20, 20);
    barrier->setFrozen(TRUE);
    SELECT_OP op;
    gesture(op, 0, 0, 55, 48);
    EXPECT_TRUE(selected(above));
    EXPECT_FALSE(selected(barrier));
    EXPECT_FALSE(selected(below));
}

// The lenses up to the picture's freeze point are never picked, by a click,
// a rectangle or Select All: no edit can reach what the frozen level holds.
TEST_F(SelectTool, FrozenLensesAreNeverPicked)
{
    LENS *first = lens(5, 5, 20, 20), *second = lens(15, 15, 30, 30), *free_lens = lens(25, 25, 40, 40);
    picture->freezeUpTo(second);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    struct CASE {
        const char *what;
        float x0, y0, x1, y1;
        bool all;  // Select All instead of a gesture
        bool free_selected;
    } const cases[] = {
        {"a click on the first", 7, 7, 7, 7, false, false},
        {"a click on the second", 17, 17, 17, 17, false, false},
        {"a click where the free lens lies over both", 27, 27, 27, 27, false, true},
        {"a rectangle over all three", 0, 0, 45, 45, false, true},
        {"Select All", 0, 0, 0, 0, true, true},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.what);
        SELECT_OP op;
        perform(op, SELECT_MODE_NONE);
        if (k.all)
            perform(op, SELECT_MODE_ALL);
        else
            gesture(op, k.x0, k.y0, k.x1, k.y1);
        EXPECT_FALSE(selected(first));
        EXPECT_FALSE(selected(second));
        EXPECT_EQ(selected(free_lens), k.free_selected);
        EXPECT_EQ(selection()->viewContentFlags() & SELECTION_HOLDS_FROZEN, 0);
    }
}

// Alt in the press turns to operations for that gesture only.
TEST_F(SelectTool, AltPicksOperationsForOneGesture)
{
    LENS *a = lens(5, 5, 15, 15), *b = lens(30, 30, 45, 45);
    SELECT_OP op;
    gesture(op, 8, 8, 40, 40);
    EXPECT_TRUE(selected(a));
    EXPECT_TRUE(selected(b));
    // The picture has no operations to pick; the lenses are let go.
    gesture(op, 8, 8, 40, 40, SELECT_KEY_ALT);
    EXPECT_TRUE(op.viewLensMode());
    EXPECT_FALSE(selected(a));
    EXPECT_FALSE(selected(b));
    gesture(op, 8, 8, 8, 8);
    EXPECT_TRUE(selected(a));
    EXPECT_FALSE(selected(b));
}

TEST_F(SelectTool, SelectAllTakesGroupsNotTheirLensesAndSkipsBarriers)
{
    LENS *free_lens = lens(1, 1, 5, 5), *m1 = lens(10, 10, 15, 15), *m2 = lens(20, 20, 25, 25);
    LENS *m3 = lens(30, 30, 35, 35), *walled = lens(40, 40, 45, 45), *lone_wall = lens(50, 40, 55, 45);
    GROUP *open = group({m1, m2});
    GROUP *closed = group({m3, walled});
    walled->setFrozen(TRUE);
    lone_wall->setFrozen(TRUE);
    SELECT_OP op;
    perform(op, SELECT_MODE_ALL);
    Boolean listed = FALSE;
    selection()->isGroupSelected(open, &listed);
    EXPECT_TRUE(listed);
    selection()->isGroupSelected(closed, &listed);
    EXPECT_FALSE(listed);
    EXPECT_TRUE(selected(free_lens));
    EXPECT_FALSE(selected(lone_wall));
    EXPECT_EQ(selection()->viewLensList().viewCount(), 1u) << "grouped lenses are not listed one by one";
    perform(op, SELECT_MODE_NONE);
    EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
    EXPECT_FALSE(picture->viewRbandLayer()->isInOrdinal(free_lens->viewRegion()->viewShape(), 1));
}

TEST_F(SelectTool, CommandsSelectOneAddAndRemove)
{
    LENS *a = lens(1, 1, 5, 5), *b = lens(10, 10, 15, 15), *m = lens(20, 20, 25, 25);
    GROUP *g = group({m});
    SELECT_OP op;
    // One item: a grouped lens stands for its group, replacing what was.
    op.setPictureItem(a);
    perform(op, SELECT_MODE_ONE);
    EXPECT_TRUE(selected(a));
    op.setPictureItem(m);
    perform(op, SELECT_MODE_ONE);
    EXPECT_FALSE(selected(a));
    Boolean listed = FALSE;
    selection()->isGroupSelected(g, &listed);
    EXPECT_TRUE(listed);
    // Adding keeps the group; the given items are forgotten afterwards.
    op.setItem(b);
    perform(op, SELECT_MODE_ADD);
    EXPECT_TRUE(selected(b));
    selection()->isGroupSelected(g, &listed);
    EXPECT_TRUE(listed);
    op.setItem(b);
    perform(op, SELECT_MODE_REMOVE);
    perform(op, SELECT_MODE_ADD);
    EXPECT_FALSE(selected(b)) << "no item is left over from the last perform";
    op.setItem(b);
    perform(op, SELECT_MODE_ADD);
    // Removing moves the item to the secondary selection.
    op.setItem(b);
    perform(op, SELECT_MODE_REMOVE);
    EXPECT_FALSE(selected(b));
    Boolean in_second = FALSE;
    second()->isLensSelected(b, &in_second);
    EXPECT_TRUE(in_second);
    // Selecting it again takes it out of the secondary selection.
    op.setItem(b);
    perform(op, SELECT_MODE_ADD);
    second()->isLensSelected(b, &in_second);
    EXPECT_FALSE(in_second);
    EXPECT_TRUE(selected(b));
}

// A command on an editor without a picture, or on a picture with no file
// (no selection, lists or groups), stops quietly.
TEST_F(SelectTool, CommandsStopWhenThePictureLacksItsParts)
{
    SELECT_OP op;
    for (int32_t mode : {SELECT_MODE_ONE, SELECT_MODE_ADD, SELECT_MODE_REMOVE, SELECT_MODE_ALL, SELECT_MODE_NONE}) {
        op.setSelectMode(mode);
        op.performOn(nullptr);
        EXPECT_FALSE(errorPending()) << mode;
        TY_PATH path(dir.path("bare.tsy").c_str());
        PICTURE bare(&path);
        BRED bare_editor(&bare);
        resetErrorState();
        op.setItem(nullptr);
        op.performOn(&bare_editor);
        EXPECT_FALSE(errorPending()) << mode << ": " << errorMessage[errorLevel];
        resetErrorState();
    }
}

} // namespace

namespace {

// A picture selecting one graphic goes through the Select tool.
class SelectThroughTool : public SelectTool {
protected:
    void SetUp() override
    {
        SelectTool::SetUp();
        before = GRAPHIC_SELECT_HOST::current();
        GRAPHIC_SELECT_HOST::install(&host);
    }
    void TearDown() override
    {
        GRAPHIC_SELECT_HOST::install(before);
        SelectTool::TearDown();
    }
    SELECT_TOOL_GRAPHIC_HOST host;
    GRAPHIC_SELECT_HOST *before = nullptr;
};

TEST_F(SelectThroughTool, APictureSelectsAndDeselectsOneGraphic)
{
    LENS *a = lens(1, 1, 5, 5), *b = lens(10, 10, 15, 15), *m = lens(20, 20, 25, 25);
    GROUP *g = group({m});
    picture->selectGraphic(a, TRUE);
    picture->selectGraphic(b, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(selected(a));
    EXPECT_TRUE(selected(b)) << "adding keeps what was selected";
    picture->selectGraphic(m, TRUE);
    Boolean listed = FALSE;
    selection()->isGroupSelected(g, &listed);
    EXPECT_TRUE(listed) << "a grouped lens comes as its group";
    picture->selectGraphic(a, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(selected(a));
    EXPECT_TRUE(selected(b));
    second()->isLensSelected(a, &listed);
    EXPECT_TRUE(listed);
}

// The press pair of a double-click leaves a gesture open: its release
// never reaches the editor.  Closing that editor ends the gesture, so the
// tool keeps nothing of the editor or of its picture's layers.
TEST_F(SelectTool, AGestureLeftOpenEndsWithItsEditor)
{
    SELECT_OP op;
    OPEN_GESTURE_VIEWS views(session.get(), picture.get(), &op, FLOAT_POINT(20, 20));
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_TRUE(views.view->isInProgress());
    GEOM_COMP *band = op.viewShape();
    ASSERT_NE(band, nullptr);
    RBAND_REND_LAYER *bands = picture->viewRbandLayer();
    ASSERT_TRUE(bands->isInOrdinal(band, 1));

    views.closeView();
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(op.viewShape(), nullptr);
    EXPECT_EQ(op.viewEditor(), nullptr);
    EXPECT_EQ(op.viewPicture(), nullptr);
    EXPECT_FALSE(bands->isInOrdinal(band, 1)) << "the rubber band is taken down";
    resetErrorState();
}

TEST(SelectToolActions, OnlyThePresetToolTakesAPresetShape)
{
    SELECT_TOOL_ACTIONS actions;
    PRESET_SHAPE_OP preset;
    RECTANGLE shape(RECTANGLE::newArgs());
    actions.setPresetShape(&preset, &shape);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(preset.viewPrototype(), nullptr);
    EXPECT_NE(preset.viewPrototype(), static_cast<GEOM_COMP *>(&shape)) << "a copy is kept";
    SELECT_OP other;
    actions.setPresetShape(&other, &shape);
    actions.setPresetShape(&preset, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_NE(preset.viewPrototype(), nullptr) << "no shape leaves the preset as it was";
    resetErrorState();
}

} // namespace

namespace {

// The Bezier path tool, left with a curve under way, is finished when the
// switcher or the session asks: the curve becomes the selection and the
// editor ends the operation.
class BezierSelect : public SelectTool {
protected:
    void click(float x, float y)
    {
        DOWN_EVENT down(FLOAT_POINT(x, y));
        editor->handleEvent(down);
        UP_EVENT up(FLOAT_POINT(x, y));
        editor->handleEvent(up);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
};

TEST_F(BezierSelect, AnOpenPathIsFinishedIntoTheSelection)
{
    BEZIER_SELECT_OP op;
    EXPECT_EQ(op.viewKind(), BEZIER_SELECT_OP_KIND);
    EXPECT_EQ(op.viewAltOp(), &op);
    EXPECT_FALSE(op.isConstructing());
    EXPECT_EQ(op.viewCurveUndoState(), BEZIER_SELECT_NOTHING_TO_UNDO);
    EXPECT_EQ(op.viewCursorAt(FLOAT_POINT(5, 5)), BEZIER_SELECT_PLAIN_CURSOR);
    // Not in progress in an editor: nothing to finish.
    op.finishConstruction();
    EXPECT_FALSE(errorPending());

    TOOL_SWITCHER *switcher = session->viewToolSwitcher();
    ASSERT_NE(switcher, nullptr);
    BRED_OP *before = switcher->viewCurrentOp();
    switcher->setCurrentOp(&op);
    click(10, 10);
    click(40, 10);
    click(40, 40);
    ASSERT_TRUE(op.isConstructing());
    EXPECT_EQ(op.viewCurveUndoState(), 0) << "the last step can be undone";
    op.finishConstruction();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_FALSE(op.isConstructing());
    EXPECT_EQ(op.viewShape(), nullptr);
    EXPECT_EQ(editor->viewCurrentOp(), nullptr) << "the editor ended the operation";
    ASSERT_EQ(selection()->viewMode(), SELECTION_LENS);
    FLOAT_BBOX box;
    LENS *made = nullptr;
    Boolean found = FALSE;
    selection()->viewLensList().viewFirst(&made, &found);
    ASSERT_TRUE(found);
    made->viewRegion()->viewBBox(box);
    EXPECT_NEAR(box.left, 10.0f, 1.0f);
    EXPECT_NEAR(box.right, 40.0f, 1.0f);
    switcher->setCurrentOp(before);
    ANALYTIC_SHAPE::constructionFlag = FALSE;
}

} // namespace
