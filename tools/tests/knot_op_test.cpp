// The Edit Knot tool on a lens whose outline is a polygon: dragging a knot
// moves the lens's outline, Shift adds a knot on the outline, Alt deletes
// the knot under the pointer for one press (never below three knots), the
// option page's add mode applies its knot at once; groups and outlines
// without knots are refused with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "editor/display/canvas.h"
#include "geometry/controlled_str.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/float_point_array.h"
#include "geometry/tests/polycur_fixtures.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "foundation/persd_array.h"
#include "geometry/analytic_shape.h"
#include "masks/pix_map.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "platform/display_surface.h"
#include "platform/key_state.h"
#include "platform/message_host.h"
#include "picture/render_layers/rband_layer.h"
#include "tools/knot_op.h"
#include "tools/polygon_op.h"
#include "tools/shape_select_op.h"
#include "tools/tests/tool_picture_fixture.h"

namespace {

class KnotEdit : public ToolPictureTest {
protected:
    void SetUp() override
    {
        installMessageHost(&messages);
        ToolPictureTest::SetUp();
        KNOT_OP::knotPressed = FALSE;
    }
    void TearDown() override
    {
        KNOT_OP::knotPressed = FALSE;
        ToolPictureTest::TearDown();
        installMessageHost(nullptr);
    }
    // A selected lens on a closed polygon through the points.
    LENS *polygonLens(const std::vector<FLOAT_POINT> &points, bool select = true)
    {
        auto *outline = new CONTROLLED_STR(TRUE, points.data(), int32_t(points.size()), CONTROLLED_STR::newArgs());
        auto *region = new REGION(outline, REGION::newArgs());
        LENS *made = nullptr;
        picture->addLens(region, &made);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (select) selection()->addLens(made, FALSE);
        return made;
    }
    // Press (with its keys), drags, release; answers whether the press
    // ended the gesture.
    bool gesture(KNOT_OP &op, FLOAT_POINT at, std::vector<FLOAT_POINT> path = {}, int16_t key = 0)
    {
        Boolean done = FALSE;
        DOWN_EVENT down(at, key);
        op.handleEvent(down, editor.get(), &done);
        if (done) return true;
        for (const FLOAT_POINT &p : path) {
            DRAG_EVENT drag(p);
            op.handleEvent(drag, &done);
        }
        UP_EVENT up(path.empty() ? at : path.back());
        op.handleEvent(up, &done);
        EXPECT_TRUE(done);
        return false;
    }
    static int32_t knots(LENS *lens) { return lens->viewRegion()->viewShape()->viewKnotCount(); }
    static FLOAT_BBOX boxOf(LENS *lens)
    {
        FLOAT_BBOX box;
        lens->viewRegion()->viewShape()->viewBBox(box);
        return box;
    }

    SCRIPTED_MESSAGE_HOST messages;
};

const std::vector<FLOAT_POINT> SQUARE_KNOTS = {FLOAT_POINT(10, 10), FLOAT_POINT(30, 10), FLOAT_POINT(30, 30),
                                               FLOAT_POINT(10, 30)};

// What the lens editor hears.
class KNOT_CHANGE_LOG : public SESSION_CHANGE_RECEIVER {
public:
    void noteChange(int32_t code) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

TEST_F(KnotEdit, DraggingAKnotMovesTheOutline)
{
    LENS *lens = polygonLens(SQUARE_KNOTS);
    KNOT_OP op;
    KNOT_CHANGE_LOG lens_editor;
    session->setChangeReceiver(SESSION::LENS_EDITOR, &lens_editor);
    EXPECT_FALSE(gesture(op, FLOAT_POINT(30, 30), {FLOAT_POINT(35, 33), FLOAT_POINT(40, 38)}));
    session->setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
    EXPECT_EQ(lens_editor.codes, std::vector<int32_t>{CHANGE_OPERATIONS});
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    const FLOAT_BBOX box = boxOf(lens);
    EXPECT_FLOAT_EQ(box.right, 40.0f);
    EXPECT_FLOAT_EQ(box.bottom, 38.0f);
    EXPECT_EQ(knots(lens), 4);
    EXPECT_FALSE(KNOT_OP::knotPressed);
    // Off every knot nothing is picked and nothing moves.
    EXPECT_TRUE(gesture(op, FLOAT_POINT(20, 20), {FLOAT_POINT(25, 25)}));
    EXPECT_FLOAT_EQ(boxOf(lens).right, 40.0f);
}

// A polygon outline that keeps the damage it last reported for a knot's
// move.
class DAMAGE_NOTING_STR : public CONTROLLED_STR {
public:
    explicit DAMAGE_NOTING_STR(const std::vector<FLOAT_POINT> &points)
        : CONTROLLED_STR(TRUE, points.data(), int32_t(points.size()), CONTROLLED_STR::newArgs())
    {
        reported.makeEmpty();
    }
    void compKnotMoveDamage(const FLOAT_POINT &from, BBOX &damage) override
    {
        CONTROLLED_STR::compKnotMoveDamage(from, damage);
        reported = damage;
    }
    BBOX reported;
};

// A knot dragged in several motions, each followed by the cursor's look at
// what lies under the pointer: the release's damage covers the outline as
// it was before the drag and as it is after, also when the knot ends on
// another one.
TEST_F(KnotEdit, DragDamagesTheOldAndTheNewOutline)
{
    const std::vector<FLOAT_POINT> triangle = {FLOAT_POINT(10, 10), FLOAT_POINT(50, 10), FLOAT_POINT(30, 40)};
    const struct {
        const char *name;
        std::vector<FLOAT_POINT> before;
        FLOAT_POINT at;
        std::vector<FLOAT_POINT> path;
        std::vector<FLOAT_POINT> after;
    } cases[] = {
        {"inward", triangle, FLOAT_POINT(50, 10), {FLOAT_POINT(45, 10), FLOAT_POINT(35, 10), FLOAT_POINT(20, 10)},
         {FLOAT_POINT(10, 10), FLOAT_POINT(20, 10), FLOAT_POINT(30, 40)}},
        {"onto_another_knot",
         triangle,
         FLOAT_POINT(30, 40),
         {FLOAT_POINT(25, 30), FLOAT_POINT(15, 20), FLOAT_POINT(10, 10)},
         {FLOAT_POINT(10, 10), FLOAT_POINT(50, 10), FLOAT_POINT(10, 10)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picture->clearSelection(FALSE);
        auto *outline = new DAMAGE_NOTING_STR(c.before);
        LENS *lens = nullptr;
        picture->addLens(new REGION(outline, REGION::newArgs()), &lens);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        selection()->addLens(lens, FALSE);
        KNOT_OP op;
        EXPECT_FALSE(gesture(op, c.at, c.path));
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_EQ(lens->viewRegion()->viewShape(), outline);
        ASSERT_EQ(outline->viewKnotCount(), int32_t(c.after.size()));
        for (int32_t k = 0; k < outline->viewKnotCount(); ++k) {
            EXPECT_EQ(outline->viewKnot(k).x, c.after[size_t(k)].x) << "knot " << k;
            EXPECT_EQ(outline->viewKnot(k).y, c.after[size_t(k)].y) << "knot " << k;
        }
        BBOX covered = BBOX(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        for (const auto *knots : {&c.before, &c.after})
            for (const FLOAT_POINT &p : *knots)
                covered = BBOX(std::min(covered.top, int32_t(p.y)), std::min(covered.left, int32_t(p.x)),
                               std::max(covered.right, int32_t(p.x)), std::max(covered.bottom, int32_t(p.y)));
        const BBOX &damage = outline->reported;
        EXPECT_TRUE(damage.left <= covered.left && damage.top <= covered.top && damage.right >= covered.right &&
                    damage.bottom >= covered.bottom)
            << "damage " << damage.left << "," << damage.top << " - " << damage.right << "," << damage.bottom;
    }
}

// Knots after a press on the outline's knot at (30, 10) or its edge at
// (20, 10), by the lasting mode, the keys of the press and the knots the
// outline starts with.
TEST_F(KnotEdit, KeysAndModesAddAndDelete)
{
    const std::vector<FLOAT_POINT> pentagon = {FLOAT_POINT(10, 10), FLOAT_POINT(30, 10), FLOAT_POINT(35, 20),
                                               FLOAT_POINT(30, 30), FLOAT_POINT(10, 30)};
    struct {
        const char *name;
        int32_t mode;
        int16_t key;
        bool pentagon;
        FLOAT_POINT at;
        int32_t knots_after;
    } cases[] = {
        {"alt_deletes_a_knot", KNOT_MODE_MOVE, KNOT_KEY_ALT, true, FLOAT_POINT(30, 10), 4},
        {"delete_mode", KNOT_MODE_DELETE, 0, true, FLOAT_POINT(30, 10), 4},
        {"delete_keeps_four", KNOT_MODE_DELETE, 0, false, FLOAT_POINT(30, 10), 3},
        {"delete_off_a_knot", KNOT_MODE_DELETE, 0, true, FLOAT_POINT(20, 20), 5},
        {"shift_adds_on_the_edge", KNOT_MODE_MOVE, EVENT_KEY_SHIFT, false, FLOAT_POINT(20, 10), 5},
        {"add_mode", KNOT_MODE_ADD, 0, false, FLOAT_POINT(20, 10), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picture->clearSelection(FALSE);
        LENS *lens = polygonLens(c.pentagon ? pentagon : SQUARE_KNOTS);
        KNOT_OP op;
        op.setMode(c.mode);
        gesture(op, c.at, {}, c.key);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(knots(lens), c.knots_after);
        EXPECT_EQ(op.viewMode(), c.mode) << "a key's mode lasts one press";
    }
}

TEST_F(KnotEdit, ThreeKnotsAreKept)
{
    LENS *lens = polygonLens({FLOAT_POINT(10, 10), FLOAT_POINT(30, 10), FLOAT_POINT(20, 30)});
    KNOT_OP op;
    op.setMode(KNOT_MODE_DELETE);
    gesture(op, FLOAT_POINT(30, 10));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(knots(lens), 3);
}

TEST_F(KnotEdit, GroupsAndOutlinesWithoutKnotsAreRefused)
{
    KNOT_OP op;
    // Nothing selected: the press ends quietly.
    EXPECT_TRUE(gesture(op, FLOAT_POINT(20, 20)));
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(messages.shown.empty());

    LENS *lens = polygonLens(SQUARE_KNOTS, false);
    selection()->addGroup(group({lens}), FALSE);
    EXPECT_TRUE(gesture(op, FLOAT_POINT(30, 30)));
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Knots\nMultiple objects selected.", 0), 0u);
    picture->clearSelection(FALSE);

    // A bit-mask outline has no knots: the message, then the silent end.
    messages.shown.clear();
    auto *mask = new PIX_MAP(PIX_MAP::newArgs());
    auto *region = new REGION(mask, REGION::newArgs());
    LENS *masked = nullptr;
    picture->addLens(region, &masked);
    selection()->addLens(masked, FALSE);
    EXPECT_TRUE(gesture(op, FLOAT_POINT(30, 30)));
    EXPECT_EQ(errorCode[errorLevel], SHAPE_SELECT_SILENT_ABORT);
    EXPECT_STREQ(errorMessage[errorLevel], "");
    resetErrorState();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Knots\nThe selected object does not have knots.", 0), 0u);
    EXPECT_FALSE(KNOT_OP::knotPressed);
}

// The prototype rows make the Select tool and the knot editor, and the
// outline tools (not the Bezier path tool) hand Alt to the knot editor.
TEST_F(KnotEdit, OutlineToolsHandAltToTheKnotEditor)
{
    installToolPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    BRED_OP *knot_editor = OP_PROTOTYPES::viewOp(PROTO_KNOT);
    ASSERT_NE(knot_editor, nullptr);
    EXPECT_EQ(knot_editor->viewKind(), KNOT_OP_KIND);
    ASSERT_NE(OP_PROTOTYPES::viewOp(PROTO_SELECT), nullptr);
    EXPECT_EQ(OP_PROTOTYPES::viewOp(PROTO_SELECT)->viewKind(), 73);
    const struct {
        int32_t row;
        bool to_knots;
    } rows[] = {{PROTO_CURVE_SELECT, true}, {PROTO_POLYGON_SELECT, true}, {PROTO_PRESET_SHAPE, true},
                {PROTO_FREESTR, true},      {PROTO_BEZIER_SELECT, false}, {PROTO_GROW, false}};
    for (const auto &r : rows) {
        BRED_OP *op = OP_PROTOTYPES::viewOp(r.row);
        ASSERT_NE(op, nullptr) << r.row;
        EXPECT_EQ(op->viewAltOp(), r.to_knots ? knot_editor : op) << r.row;
    }
    OP_PROTOTYPES::destroyAll();
}

// A selected lens on a closed Bezier curve through the square's knots, on
// the picture's band.  Knot 1 (40, 10) has its handles at (35, 5) and
// (45, 15): a sixth of the chord between its neighbours either way.
class KnotBezier : public KnotEdit {
protected:
    void SetUp() override
    {
        KnotEdit::SetUp();
        installKeyStateSource(&keys);
    }
    void TearDown() override
    {
        installKeyStateSource(nullptr);
        KnotEdit::TearDown();
    }
    LENS *curveLens()
    {
        auto *outline = new TEST_POLYCUR(TRUE, {FLOAT_POINT(10, 10), FLOAT_POINT(40, 10), FLOAT_POINT(40, 40),
                                                FLOAT_POINT(10, 40)});
        outline->changeToBezierCurve();
        outline->setShowKnotsSetting(TRUE);
        auto *region = new REGION(outline, REGION::newArgs());
        LENS *made = nullptr;
        picture->addLens(region, &made);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        selection()->addLens(made, FALSE);
        if (outline->viewRbandLayer() == nullptr) picture->viewRbandLayer()->addShape(outline, 1, FALSE);
        return made;
    }
    static POLYCUR *curveOf(LENS *lens) { return dynamic_cast<POLYCUR *>(lens->viewRegion()->viewShape()); }
    static FLOAT_POINT inOf(LENS *lens, int32_t k) { return curveOf(lens)->inControls()->viewPoint(k); }
    static FLOAT_POINT outOf(LENS *lens, int32_t k) { return curveOf(lens)->outControls()->viewPoint(k); }
    // Press, drags and release with the event keys given for all three.
    void keyedGesture(KNOT_OP &op, FLOAT_POINT at, std::vector<FLOAT_POINT> path, int16_t key1 = 0,
                      int16_t key2 = 0, BRED *on = nullptr)
    {
        Boolean done = FALSE;
        DOWN_EVENT down(at, key1, key2);
        op.handleEvent(down, on != nullptr ? on : editor.get(), &done);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        if (done) return;
        for (const FLOAT_POINT &p : path) {
            DRAG_EVENT drag(p, key1, key2);
            op.handleEvent(drag, &done);
        }
        UP_EVENT up(path.empty() ? at : path.back(), key1, key2);
        op.handleEvent(up, &done);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }

    FIXED_KEY_STATE keys;
};

void expectKnotPoint(const FLOAT_POINT &got, float x, float y, const char *what)
{
    EXPECT_NEAR(got.x, x, 1e-3f) << what;
    EXPECT_NEAR(got.y, y, 1e-3f) << what;
}

// A press on a knot shows its handles; a press on a handle end then drags
// that handle: alone, mirrored through the knot (Alt and Shift), or with
// the other handle turned alike (Alt).
TEST_F(KnotBezier, HandlesFollowTheirDragByTheKeys)
{
    const int16_t ALT_SHIFT = -1;
    const struct {
        const char *name;
        FLOAT_POINT handle;
        int16_t key1, key2;
        FLOAT_POINT to;
        FLOAT_POINT in, out;
    } cases[] = {
        {"second_alone", FLOAT_POINT(45, 15), 0, 0, FLOAT_POINT(50, 10), FLOAT_POINT(35, 5), FLOAT_POINT(50, 10)},
        {"first_alone", FLOAT_POINT(35, 5), 0, 0, FLOAT_POINT(30, 0), FLOAT_POINT(30, 0), FLOAT_POINT(45, 15)},
        {"second_mirrored", FLOAT_POINT(45, 15), ALT_SHIFT, EVENT_KEY_SHIFT, FLOAT_POINT(50, 10),
         FLOAT_POINT(30, 10), FLOAT_POINT(50, 10)},
        {"first_mirrored", FLOAT_POINT(35, 5), ALT_SHIFT, EVENT_KEY_SHIFT, FLOAT_POINT(40, 2), FLOAT_POINT(40, 2),
         FLOAT_POINT(40, 18)},
        // A quarter turn of the second handle turns the first a quarter.
        {"second_turned", FLOAT_POINT(45, 15), KNOT_KEY_ALT, 0, FLOAT_POINT(35, 15), FLOAT_POINT(45, 5),
         FLOAT_POINT(35, 15)},
        // Twice as long and a half turn: the first handle follows.
        {"first_turned", FLOAT_POINT(35, 5), KNOT_KEY_ALT, 0, FLOAT_POINT(50, 20), FLOAT_POINT(50, 20),
         FLOAT_POINT(30, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picture->clearSelection(FALSE);
        LENS *lens = curveLens();
        KNOT_OP op;
        ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(40, 10), {}));
        ASSERT_TRUE(op.isHandleShown());
        EXPECT_EQ(op.viewKnotIndex(), 1);
        expectKnotPoint(inOf(lens, 1), 35, 5, "in before");
        expectKnotPoint(outOf(lens, 1), 45, 15, "out before");
        ASSERT_NO_FATAL_FAILURE(keyedGesture(op, c.handle, {c.to}, c.key1, c.key2));
        expectKnotPoint(inOf(lens, 1), c.in.x, c.in.y, "in");
        expectKnotPoint(outOf(lens, 1), c.out.x, c.out.y, "out");
        expectKnotPoint(curveOf(lens)->viewKnot(1), 40, 10, "the knot stays");
        EXPECT_EQ(op.viewMode(), KNOT_MODE_MOVE) << "Alt on a handle does not delete";
        EXPECT_EQ(curveOf(lens)->viewKnotCount(), 4);
        op.noteToolLeft();
        EXPECT_EQ(curveOf(lens)->viewHandleShape(), nullptr);
        EXPECT_TRUE(picture->viewRbandLayer()->isInOrdinal(curveOf(lens), 1))
            << "taking the line away leaves the outline on the band";
    }
}

// Alt and Shift on the knot draw both handles onto it.  A click on a knot
// that lies on its handles moves the knot when dragged; a click without a
// drag hands the next press the handles, which it pulls out
// symmetrically.
TEST_F(KnotBezier, KnotOnItsHandlesTogglesBetweenKnotAndHandles)
{
    LENS *lens = curveLens();
    KNOT_OP op;
    ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(40, 10), {}));
    ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(40, 10), {}, -1, EVENT_KEY_SHIFT));
    expectKnotPoint(inOf(lens, 1), 40, 10, "in collapsed");
    expectKnotPoint(outOf(lens, 1), 40, 10, "out collapsed");
    EXPECT_EQ(curveOf(lens)->viewKnotCount(), 4) << "Alt and Shift do not delete";

    ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(40, 10), {FLOAT_POINT(44, 12)}));
    expectKnotPoint(curveOf(lens)->viewKnot(1), 44, 12, "the knot moved");
    expectKnotPoint(outOf(lens, 1), 44, 12, "with its handles");
    EXPECT_FALSE(op.isHandlePicked());

    ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(44, 12), {}));
    EXPECT_TRUE(op.isHandlePicked()) << "a click flips the pick";
    ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(44, 12), {FLOAT_POINT(50, 12)}));
    expectKnotPoint(curveOf(lens)->viewKnot(1), 44, 12, "the knot stays");
    expectKnotPoint(inOf(lens, 1), 50, 12, "pulled handle");
    expectKnotPoint(outOf(lens, 1), 38, 12, "its mirror");
    EXPECT_FALSE(op.isHandlePicked());
    EXPECT_FALSE(op.isMirrorBoth());
}

// Knots of a curve after a press: Alt deletes the knot under the pointer
// unless it is on a shown handle, Shift adds on the outline and goes on as
// a move press (the new knot follows the drag), add mode adds and ends.
TEST_F(KnotBezier, CurveKnotsAddedAndDeleted)
{
    const struct {
        const char *name;
        int32_t mode;
        int16_t key;
        FLOAT_POINT at;
        std::vector<FLOAT_POINT> path;
        int32_t knots_after;
        bool line_shown;
    } cases[] = {
        {"alt_on_a_knot_deletes", KNOT_MODE_MOVE, KNOT_KEY_ALT, FLOAT_POINT(40, 40), {}, 3, false},
        {"alt_on_the_shown_handle_moves", KNOT_MODE_MOVE, KNOT_KEY_ALT, FLOAT_POINT(45, 15), {}, 4, true},
        {"shift_adds_and_drags", KNOT_MODE_MOVE, EVENT_KEY_SHIFT, FLOAT_POINT(25, 6.25f), {FLOAT_POINT(25, 2)}, 5, true},
        {"add_mode_adds", KNOT_MODE_ADD, 0, FLOAT_POINT(25, 6.25f), {}, 5, false},
        {"delete_mode", KNOT_MODE_DELETE, 0, FLOAT_POINT(10, 40), {}, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picture->clearSelection(FALSE);
        LENS *lens = curveLens();
        KNOT_OP op;
        ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(40, 10), {}));
        op.setMode(c.mode);
        if (c.mode != KNOT_MODE_MOVE) {
            EXPECT_FALSE(op.isHandleShown()) << "add and delete take the line away";
        }
        ASSERT_NO_FATAL_FAILURE(keyedGesture(op, c.at, c.path, c.key));
        EXPECT_EQ(curveOf(lens)->viewKnotCount(), c.knots_after);
        EXPECT_EQ(op.viewMode(), c.mode);
        EXPECT_EQ(bool(op.isHandleShown()), c.line_shown);
        if (!c.path.empty()) {
            // The added knot went where the drag ended.
            bool found = false;
            for (int32_t k = 0; k < curveOf(lens)->viewKnotCount(); ++k) {
                const FLOAT_POINT p = curveOf(lens)->viewKnot(k);
                found = found || (std::fabs(p.x - 25) < 1e-3f && std::fabs(p.y - 2) < 1e-3f);
            }
            EXPECT_TRUE(found);
        }
        op.noteToolLeft();
    }
}

// Handle ends are hit within three screen pixels: 2 picture pixels off
// the handle is a hit at 1:1 and a miss at 4:1.
TEST_F(KnotBezier, HandlePickFollowsTheZoom)
{
    const struct {
        int32_t level;
        bool hit;
    } cases[] = {{0, true}, {3, false}, {-1, true}};
    OFFSCREEN_SURFACE surface(60, 50);
    BRED shown(picture.get(), &surface);
    ASSERT_NE(shown.viewCanvas(), nullptr);
    session->setCurrentBred(&shown);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        picture->clearSelection(FALSE);
        LENS *lens = curveLens();
        shown.viewCanvas()->zoomTo(c.level);
        KNOT_OP op;
        ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(40, 10), {}, 0, 0, &shown));
        ASSERT_TRUE(op.isHandleShown());
        ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(47, 15), {FLOAT_POINT(50, 30)}, 0, 0, &shown));
        if (c.hit) {
            expectKnotPoint(outOf(lens, 1), 50, 30, "dragged");
        } else {
            expectKnotPoint(outOf(lens, 1), 45, 15, "missed");
        }
        op.noteToolLeft();
    }
    session->setCurrentBred(editor.get());
}

// The cursor by the mode, the keys held and what lies under the pointer.
TEST_F(KnotBezier, CursorTable)
{
    const std::vector<FLOAT_POINT> pentagon = {FLOAT_POINT(10, 10), FLOAT_POINT(30, 10), FLOAT_POINT(35, 20),
                                               FLOAT_POINT(30, 30), FLOAT_POINT(10, 30)};
    const struct {
        const char *name;
        bool curve;
        int32_t mode;
        bool alt, shift, caps;
        FLOAT_POINT at;
        int16_t id;
    } cases[] = {
        {"polygon_knot", false, KNOT_MODE_MOVE, false, false, false, FLOAT_POINT(30, 10), 278},
        {"polygon_elsewhere", false, KNOT_MODE_MOVE, false, false, false, FLOAT_POINT(20, 20), 277},
        {"polygon_alt_knot", false, KNOT_MODE_MOVE, true, false, false, FLOAT_POINT(30, 10), 282},
        {"polygon_alt_elsewhere", false, KNOT_MODE_MOVE, true, false, false, FLOAT_POINT(20, 20), 281},
        {"polygon_shift", false, KNOT_MODE_MOVE, false, true, false, FLOAT_POINT(20, 20), 280},
        {"polygon_add_mode", false, KNOT_MODE_ADD, false, false, false, FLOAT_POINT(20, 20), 280},
        {"polygon_delete_mode", false, KNOT_MODE_DELETE, false, false, false, FLOAT_POINT(30, 10), 282},
        {"caps_delete_on_knot", false, KNOT_MODE_MOVE, true, false, true, FLOAT_POINT(30, 10), 1035},
        {"caps_delete_elsewhere", false, KNOT_MODE_MOVE, true, false, true, FLOAT_POINT(20, 20), 287},
        {"caps_add", false, KNOT_MODE_MOVE, false, true, true, FLOAT_POINT(20, 20), 1033},
        {"caps_plain_on_knot", false, KNOT_MODE_MOVE, false, false, true, FLOAT_POINT(30, 10), 1031},
        {"caps_plain_elsewhere", false, KNOT_MODE_MOVE, false, false, true, FLOAT_POINT(20, 20), 285},
        {"curve_knot", true, KNOT_MODE_MOVE, false, false, false, FLOAT_POINT(40, 40), 256},
        {"curve_elsewhere", true, KNOT_MODE_MOVE, false, false, false, FLOAT_POINT(25, 25), 300},
        {"curve_alt_knot", true, KNOT_MODE_MOVE, true, false, false, FLOAT_POINT(40, 40), 272},
        {"curve_delete_mode_elsewhere", true, KNOT_MODE_DELETE, false, false, false, FLOAT_POINT(25, 25), 271},
        {"curve_shift", true, KNOT_MODE_MOVE, false, true, false, FLOAT_POINT(25, 25), 270},
        {"curve_shown_handle", true, KNOT_MODE_MOVE, false, false, false, FLOAT_POINT(45, 15), 274},
        {"curve_shown_handle_alt", true, KNOT_MODE_MOVE, true, false, false, FLOAT_POINT(45, 15), 284},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picture->clearSelection(FALSE);
        KNOT_OP op;
        if (c.curve) {
            curveLens();
            // The line of knot 1 is shown.
            ASSERT_NO_FATAL_FAILURE(keyedGesture(op, FLOAT_POINT(40, 10), {}));
        } else {
            polygonLens(pentagon);
        }
        op.setMode(c.mode);
        if (c.mode == KNOT_MODE_MOVE && c.curve) {
            ASSERT_TRUE(op.isHandleShown());
        }
        keys.setKey(KEY_STATE_KEY::ALT, c.alt);
        keys.setKey(KEY_STATE_KEY::SHIFT, c.shift);
        keys.setKey(KEY_STATE_KEY::CAPS_LOCK, c.caps);
        EXPECT_EQ(op.viewCursorAt(c.at), c.id);
        EXPECT_EQ(op.viewCursorId(), c.id);
        keys = FIXED_KEY_STATE();
        op.noteToolLeft();
        EXPECT_EQ(op.viewCursorId(), KNOT_CURSOR_DEFAULT);
    }
}

// An outline of two loops: a knot dragged within its loop keeps both
// loops; one dragged into the other loop makes one outline of the two.
TEST_F(KnotEdit, TwoLoopsAreTracedAnewAfterAnEdit)
{
    const std::vector<FLOAT_POINT> two_squares = {FLOAT_POINT(10, 10), FLOAT_POINT(20, 10), FLOAT_POINT(20, 20),
                                                  FLOAT_POINT(10, 20), FLOAT_POINT(30, 10), FLOAT_POINT(40, 10),
                                                  FLOAT_POINT(40, 20), FLOAT_POINT(30, 20)};
    const uint32_t sizes[2] = {4, 4};
    const struct {
        const char *name;
        FLOAT_POINT to;
        uint32_t loops_after;
    } cases[] = {{"within", FLOAT_POINT(24, 15), 2}, {"into_the_other", FLOAT_POINT(35, 15), 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picture->clearSelection(FALSE);
        LENS *lens = polygonLens(two_squares);
        auto *outline = dynamic_cast<ANALYTIC_SHAPE *>(lens->viewRegion()->viewShape());
        ASSERT_NE(outline, nullptr);
        outline->setNumPtsOfLoops(2, sizes);
        KNOT_OP op;
        EXPECT_FALSE(gesture(op, FLOAT_POINT(20, 20), {c.to}));
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        auto *after = dynamic_cast<ANALYTIC_SHAPE *>(lens->viewRegion()->viewShape());
        ASSERT_NE(after, nullptr);
        uint32_t loops = 0;
        PERSD_ARRAY *loop_sizes = nullptr;
        after->viewNumPtsOfLoops(loops, &loop_sizes);
        EXPECT_EQ(std::max<uint32_t>(loops, 1), c.loops_after);
        FLOAT_BBOX box;
        after->viewBBox(box);
        EXPECT_NEAR(box.left, 10, 1e-3f);
        EXPECT_NEAR(box.right, 40, 1e-3f);
        EXPECT_EQ(selection()->viewMode(), SELECTION_LENS);
    }
}

// While a drag is held, the add mode's exit of the pointer deletes the
// knot it leaves from.
TEST_F(KnotEdit, PointerLeavingInAddModeDeletesTheKnotThere)
{
    LENS *lens = polygonLens({FLOAT_POINT(10, 10), FLOAT_POINT(30, 10), FLOAT_POINT(35, 20), FLOAT_POINT(30, 30),
                              FLOAT_POINT(10, 30)});
    KNOT_OP op;
    Boolean done = FALSE;
    DOWN_EVENT down(FLOAT_POINT(30, 10), 0);
    op.handleEvent(down, editor.get(), &done);
    ASSERT_FALSE(done);
    op.setMode(KNOT_MODE_ADD);
    EXIT_EVENT leave(FLOAT_POINT(35, 20));
    op.handleEvent(leave, &done);
    EXPECT_FALSE(done);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(knots(lens), 4);
    UP_EVENT up(FLOAT_POINT(35, 20));
    op.handleEvent(up, &done);
    EXPECT_TRUE(done);
    EXPECT_FALSE(KNOT_OP::knotPressed);
}

} // namespace
