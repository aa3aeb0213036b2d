// The Edit Knot tool on a lens whose outline is a polygon: dragging a knot
// moves the lens's outline, Shift adds a knot on the outline, Alt deletes
// the knot under the pointer for one press (never below three knots), the
// option page's add mode applies its knot at once; groups and outlines
// without knots are refused with their messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/controlled_str.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "platform/message_host.h"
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

TEST_F(KnotEdit, DraggingAKnotMovesTheOutline)
{
    LENS *lens = polygonLens(SQUARE_KNOTS);
    KNOT_OP op;
    EXPECT_FALSE(gesture(op, FLOAT_POINT(30, 30), {FLOAT_POINT(35, 33), FLOAT_POINT(40, 38)}));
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

} // namespace
