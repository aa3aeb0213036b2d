// The rotate, scale, shear, flip and perspective tools: their angles,
// factors, handles and frames, and what they refuse.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/error_slots.h"
#include "geometry/projective_matrix.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "picture/objects/group.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/selection.h"
#include "resources/string_table.h"
#include "picture/tests/picture_object_doubles.h"
#include "editor/op_prototypes.h"
#include "editor/session_move_ops.h"
#include "transforms/perspective_op.h"
#include "transforms/rotate_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"
#include "transforms/tests/transform_ops_fixture.h"
#include "transforms/transform_tools.h"

namespace {

constexpr double TOOLS_PI = 3.141592653589793;

TEST(ToolAngles, WholeDegreesAndTheirSnap)
{
    const struct {
        double degrees;
        int32_t whole;
    } rounding[] = {{-0.7, 0}, {0.4, 0}, {0.6, 1}, {22.0, 22}, {-1.6, -1}, {179.6, 180}};
    for (const auto &c : rounding)
        EXPECT_EQ(transformWholeDegrees(float(c.degrees * TOOLS_PI / 180.0)), c.whole) << c.degrees;
    EXPECT_EQ(transformWholeDegrees(std::nanf("")), 0);
    const struct {
        int32_t in, out;
    } snaps[] = {{0, 0}, {22, 0}, {23, 45}, {67, 45}, {68, 90}, {337, 315}, {338, 0}, {359, 0}};
    for (const auto &c : snaps)
        EXPECT_EQ(transformSnap45(c.in), c.out) << c.in;
}

TEST(ToolAngles, RotateAngleSetters)
{
    ROTATE_OP op;
    const struct {
        int32_t degrees;
        double radians;
    } cases[] = {{390, 30}, {-30, -30}, {360, 0}, {-725, -5}};
    for (const auto &c : cases) {
        op.setAngle(c.degrees);
        EXPECT_FLOAT_EQ(op.viewAngle(), float(c.radians * TOOLS_PI / 180.0)) << c.degrees;
    }
    op.setAngle(0.25f);
    EXPECT_EQ(op.viewAngle(), 0.25f);
}

TEST(ToolScale, HandleAnchorsAndModes)
{
    const FLOAT_BBOX box(10, 20, 60, 30);
    const struct {
        int32_t handle;
        float x, y;
        int32_t mode;
    } cases[] = {
        {0, 60, 30, 403}, {1, 40, 30, 401}, {2, 20, 30, 403}, {3, 20, 20, 400}, {4, 20, 10, 403},
        {5, 40, 10, 401}, {6, 60, 10, 403}, {7, 60, 20, 400}, {9, 40, 20, 403}, {-1, 40, 20, 403},
    };
    for (const auto &c : cases) {
        const FLOAT_POINT a = scaleHandleAnchor(c.handle, box);
        EXPECT_EQ(a.x, c.x) << c.handle;
        EXPECT_EQ(a.y, c.y) << c.handle;
        EXPECT_EQ(scaleHandleMode(c.handle), c.mode) << c.handle;
    }
}

// The plain tool keeps a preset centre; the handle tool always anchors at
// the handle and presets that anchor; the Control key centres.
TEST(ToolScale, WhoKeepsAPresetCentre)
{
    const FLOAT_BBOX box(0, 0, 100, 50);
    SCALE_OP plain;
    plain.setCentrePreset(TRUE);
    plain.setCentre(FLOAT_POINT(7, 7));
    plain.setHandle(4, box);
    EXPECT_EQ(plain.viewCentre().x, 7.0f);
    SCALE_HANDLE_OP handle;
    handle.setCentrePreset(TRUE);
    handle.setHandle(4, box);
    EXPECT_EQ(handle.viewCentre().x, 0.0f);
    EXPECT_TRUE(handle.isCentrePreset());
    SELECT_SCALE_OP select;
    select.setCentreFlag(TRUE);
    select.setHandle(4, box);
    EXPECT_EQ(select.viewCentre().x, 50.0f);
    EXPECT_EQ(select.viewCentre().y, 25.0f);
    EXPECT_EQ(select.viewKind(), SELECT_SCALE_OP_KIND);
}

TEST(ToolShear, FactorChecksAndSettings)
{
    SHEAR_OP op;
    op.setShearFactors(0.5f, 0.005f);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(op.viewXFactor(), 0.5f);
    op.setShearFactors(0.5f, 0.02f);
    EXPECT_EQ(errorCode[errorLevel], SHEAR_INVALID_FACTORS);
    EXPECT_STREQ(errorMessage[errorLevel], "Invalid Shear Factors");
    resetErrorState();
    EXPECT_EQ(op.viewYFactor(), 0.005f);
    const struct {
        Boolean sign, horizontal;
        float x, y;
    } cases[] = {{TRUE, FALSE, 0.0f, -0.3f}, {FALSE, FALSE, 0.0f, 0.3f}, {TRUE, TRUE, 0.3f, 0.0f},
                 {FALSE, TRUE, -0.3f, 0.0f}};
    for (const auto &c : cases) {
        op.setShear(0.3f, c.sign, c.horizontal);
        EXPECT_EQ(op.viewXFactor(), c.x);
        EXPECT_EQ(op.viewYFactor(), c.y);
    }
}

TEST(ToolPerspective, BoxOntoQuadrilateral)
{
    const FLOAT_BBOX box(10, 20, 120, 60);
    float m[9];
    const FLOAT_POINT same[4] = {{20, 10}, {120, 10}, {20, 60}, {120, 60}};
    ASSERT_TRUE(perspectiveRectToQuad(m, box, same));
    EXPECT_TRUE(matrixIsIdentity(m));
    // A keystone: the top edge shrinks by 10 from each side.
    const FLOAT_POINT keystone[4] = {{30, 10}, {110, 10}, {20, 60}, {120, 60}};
    ASSERT_TRUE(perspectiveRectToQuad(m, box, keystone));
    const FLOAT_POINT boxCorners[4] = {{20, 10}, {120, 10}, {20, 60}, {120, 60}};
    for (int i = 0; i < 4; ++i) {
        FLOAT_POINT out;
        matrixMapPoint(out, m, boxCorners[i]);
        EXPECT_NEAR(out.x, keystone[i].x, 1e-3f) << i;
        EXPECT_NEAR(out.y, keystone[i].y, 1e-3f) << i;
    }
    // A collapsed top edge, a bow tie and an empty box have no sound
    // mapping; the matrix is left as it was.
    const float kept = m[0];
    const FLOAT_POINT collapsed[4] = {{70, 10}, {70, 10}, {20, 60}, {120, 60}};
    EXPECT_FALSE(perspectiveRectToQuad(m, box, collapsed));
    const FLOAT_POINT bowTie[4] = {{120, 10}, {20, 10}, {20, 60}, {120, 60}};
    EXPECT_FALSE(perspectiveRectToQuad(m, box, bowTie));
    EXPECT_FALSE(perspectiveRectToQuad(m, FLOAT_BBOX(0, 0, -1, -1), same));
    EXPECT_EQ(m[0], kept);
}

class ShapeTools : public TransformPictureTest {};

TEST_F(ShapeTools, NothingSelectedAtThePress)
{
    ROTATE_OP rotate;
    SCALE_OP scale;
    SHEAR_OP shear;
    FLIP_OP flip;
    const struct {
        TRANSFORM_OP *op;
        int32_t code;
    } cases[] = {{&rotate, ROTATE_NO_SELECTION}, {&scale, SCALE_NO_SELECTION}, {&shear, SHEAR_NO_SELECTION},
                 {&flip, FLIP_NO_SELECTION}};
    for (const auto &c : cases) {
        press(*c.op, FLOAT_POINT(5, 5));
        EXPECT_EQ(takePendingError(), c.code);
        EXPECT_EQ(c.op->viewRubberBand(), nullptr);
    }
}

TEST_F(ShapeTools, RotateDragSnapsWithShiftAndTurnsOnRelease)
{
    // With a second lens the band copies the last outline and the centre
    // is its centroid.
    selectedLens(10, 10, 20, 20);
    LENS *lens = selectedLens(100, 80, 140, 120);
    ROTATE_OP op;
    press(op, FLOAT_POINT(160, 100));
    ASSERT_NE(op.viewRubberBand(), nullptr);
    EXPECT_EQ(op.viewCentre().x, 120.0f);
    // 22 degrees shows nothing with Shift; 23 shows 45.
    const double r = 40.0;
    auto at = [&](double degrees) {
        return FLOAT_POINT(float(120 + r * std::cos(degrees * TOOLS_PI / 180)),
                           float(100 + r * std::sin(degrees * TOOLS_PI / 180)));
    };
    drag(op, at(10));
    EXPECT_EQ(op.viewCurrentAngle(), 10);
    drag(op, at(22), EVENT_KEY_SHIFT);
    EXPECT_EQ(op.viewCurrentAngle(), 0);
    drag(op, at(23), EVENT_KEY_SHIFT);
    EXPECT_EQ(op.viewCurrentAngle(), 45);
    EXPECT_TRUE(release(op, at(23)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    const FLOAT_BBOX box = outlineBox(lens);
    EXPECT_NEAR(box.right - box.left, 40.0f * std::sqrt(2.0f), 0.01f);

    // A tiny angle performs nothing.
    ROTATE_OP tiny;
    tiny.setAngle(0.0005f);
    tiny.performOn(editor.get());
    EXPECT_EQ(outlineBox(lens), box);
}

TEST_F(ShapeTools, ScaleTargetSizeAndItsRefusal)
{
    LENS *lens = selectedLens(0, 0, 200, 200);
    SCALE_OP op;
    op.setTargetSize(100, 50);
    op.performOn(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FLOAT_EQ(op.viewXFactor(), 99.9375f / 200.0f);
    EXPECT_FLOAT_EQ(op.viewYFactor(), 49.9375f / 200.0f);
    const FLOAT_BBOX box = outlineBox(lens);
    EXPECT_NEAR(box.right - box.left, 99.9375f, 1e-3f);

    // Factors of 1 change nothing.
    op.setFactors(1.0f, 1.0f);
    op.performOn(editor.get());
    EXPECT_EQ(outlineBox(lens), box);

    // No factor takes an outline without width to a width.
    selection()->removeAll(FALSE);
    PIC_TEST_SHAPE *upright = new PIC_TEST_SHAPE(FLOAT_BBOX(10, 10, 10, 60));
    LENS *line = nullptr;
    picture->PICTURE::addLens(new REGION(upright, REGION::newArgs()), &line);
    selection()->addLens(line, TRUE);
    const FLOAT_BBOX before = outlineBox(line);
    op.setTargetSize(40, 40);
    op.performOn(editor.get());
    EXPECT_EQ(takePendingError(), SCALE_NO_SELECTION);
    EXPECT_EQ(upright->scales, 0);
    EXPECT_EQ(outlineBox(line), before);
}

TEST_F(ShapeTools, ScaleHandleDragKeepsTheOppositeSide)
{
    LENS *lens = selectedLens(100, 50, 140, 90);
    selectedLens(10, 10, 20, 20);
    SCALE_HANDLE_OP op;
    op.setHandle(4, FLOAT_BBOX(10, 10, 140, 90));
    press(op, FLOAT_POINT(140, 90));
    EXPECT_EQ(op.viewAnchor().x, 10.0f);
    EXPECT_EQ(op.viewConstraintMode(), 403);
    drag(op, FLOAT_POINT(270, 170));
    EXPECT_FLOAT_EQ(op.viewXFactor(), 2.0f);
    EXPECT_FLOAT_EQ(op.viewYFactor(), 2.0f);
    // Across the anchor the factors stay at their last positive values.
    drag(op, FLOAT_POINT(0, 0));
    EXPECT_FLOAT_EQ(op.viewXFactor(), 2.0f);
    drag(op, FLOAT_POINT(270, 170));
    EXPECT_TRUE(release(op, FLOAT_POINT(270, 170)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(90, 190, 270, 170));
    op.clearTransformStart();
}

// A single lens (transformed about itself otherwise) scaled from a handle
// also keeps the opposite side where it was: the lens ends where its
// rubber band showed it.
TEST_F(ShapeTools, ScaleHandleDragOfASingleLensKeepsTheOppositeSide)
{
    LENS *lens = selectedLens(100, 50, 140, 90);
    SCALE_HANDLE_OP op;
    op.setHandle(4, FLOAT_BBOX(50, 100, 140, 90));
    press(op, FLOAT_POINT(140, 90));
    drag(op, FLOAT_POINT(180, 130));
    EXPECT_FLOAT_EQ(op.viewXFactor(), 2.0f);
    EXPECT_FLOAT_EQ(op.viewYFactor(), 2.0f);
    EXPECT_TRUE(release(op, FLOAT_POINT(180, 130)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(50, 100, 180, 130));
    op.clearTransformStart();
}

// The first movement picks the shear direction: straight down is
// vertical, an equal diagonal horizontal.
TEST_F(ShapeTools, ShearDirectionFromTheFirstMovement)
{
    const struct {
        float dx, dy;
        int32_t mode;
    } cases[] = {{0, 10, 401}, {6, 6, 400}, {8, -2, 400}, {-1, 5, 401}};
    for (const auto &c : cases) {
        selection()->removeAll(FALSE);
        selectedLens(100, 50, 140, 90);
        SHEAR_OP op;
        press(op, FLOAT_POINT(130, 80));
        drag(op, FLOAT_POINT(130 + c.dx, 80 + c.dy));
        EXPECT_EQ(op.viewConstraintMode(), c.mode) << c.dx << "," << c.dy;
        EXPECT_TRUE(release(op, FLOAT_POINT(130 + c.dx, 80 + c.dy)));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // A press within one pixel of the centre's height gives no shear.
    selection()->removeAll(FALSE);
    selectedLens(10, 10, 20, 20);
    LENS *lens = selectedLens(100, 50, 140, 90);
    SHEAR_OP flat;
    press(flat, FLOAT_POINT(130, 70.5f), EVENT_KEY_SHIFT);
    drag(flat, FLOAT_POINT(150, 70.5f), EVENT_KEY_SHIFT);
    EXPECT_TRUE(release(flat, FLOAT_POINT(150, 70.5f)));
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(50, 100, 140, 90));
}

TEST_F(ShapeTools, FlipAxisLengthAndQuarterTurns)
{
    LENS *lens = selectedLens(100, 50, 130, 90);
    FLIP_OP op;
    press(op, FLOAT_POINT(150, 70));
    ASSERT_NE(op.viewAxisLine(), nullptr);
    FLOAT_BBOX axis;
    op.viewAxisLine()->viewBBox(axis);
    EXPECT_EQ(axis.right - axis.left, 59.0f);
    Boolean done = FALSE;
    EXIT_EVENT exit(FLOAT_POINT(150, 70));
    op.handleEvent(exit, &done);
    // 10 degrees, then Shift raises the axis to 90.  With a second lens
    // the centre is that of the box of both, (70, 50).
    selectedLens(10, 10, 20, 20);
    press(op, FLOAT_POINT(100, 50));
    const FLOAT_POINT c = op.viewCentre();
    ASSERT_EQ(c.x, 70.0f);
    auto at = [&](double degrees) {
        return FLOAT_POINT(float(c.x + 30 * std::cos(degrees * TOOLS_PI / 180)),
                           float(c.y + 30 * std::sin(degrees * TOOLS_PI / 180)));
    };
    drag(op, at(10));
    EXPECT_EQ(op.viewAxisAngle(), 10);
    drag(op, at(11), EVENT_KEY_SHIFT);
    EXPECT_EQ(op.viewAxisAngle(), 90);
    // Escape leaves the lens as it was.
    op.handleEvent(exit, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(50, 100, 130, 90));
    // A press and release without a drag mirrors about the horizontal axis.
    selection()->removeAll(FALSE);
    selection()->addLens(lens, FALSE);
    press(op, FLOAT_POINT(150, 70));
    EXPECT_TRUE(release(op, FLOAT_POINT(150, 70)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op.viewFlipAngle(), 0.0f);
    const FLOAT_BBOX mirrored = outlineBox(lens);
    EXPECT_NEAR(mirrored.top, 50.0f, 1e-3f);
    EXPECT_NEAR(mirrored.bottom, 90.0f, 1e-3f);
}

TEST_F(ShapeTools, PerspectiveKeystoneCollapseAndIdentity)
{
    LENS *lens = selectedLens(100, 50, 140, 90);
    selectedLens(10, 10, 20, 20);
    PERSPECTIVE_OP op;
    // The top-left corner dragged 10 right: the top-right moves 10 left.
    press(op, FLOAT_POINT(100, 50));
    drag(op, FLOAT_POINT(110, 50));
    EXPECT_EQ(op.viewDragMode(), 401);
    EXPECT_EQ(op.viewDraggedCorner(), 0);
    EXPECT_EQ(op.viewCorner(0).x, 110.0f);
    EXPECT_EQ(op.viewCorner(1).x, 130.0f);
    EXPECT_EQ(op.viewCorner(1).y, 50.0f);
    EXPECT_TRUE(release(op, FLOAT_POINT(110, 50)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    FLOAT_BBOX box = outlineBox(lens);
    EXPECT_NEAR(box.left, 100.0f, 0.01f);
    EXPECT_NEAR(box.right, 140.0f, 0.01f);
    EXPECT_EQ(outlineBox(selectedLens(200, 100, 220, 120)), FLOAT_BBOX(100, 200, 220, 120));

    // Past the opposite corner the edge collapses to the centre line: no
    // sound mapping, refused, the lens unchanged.
    selection()->removeAll(FALSE);
    LENS *second = selectedLens(100, 50, 140, 90);
    press(op, FLOAT_POINT(100, 50));
    drag(op, FLOAT_POINT(160, 50));
    EXPECT_EQ(op.viewCorner(0).x, 120.0f);
    EXPECT_EQ(op.viewCorner(1).x, 120.0f);
    EXPECT_TRUE(release(op, FLOAT_POINT(160, 50)));
    EXPECT_EQ(takePendingError(), PERSPECTIVE_BAD_FRAME);
    EXPECT_EQ(outlineBox(second), FLOAT_BBOX(50, 100, 140, 90));

    // A drag that comes back leaves the identity: nothing changes.
    press(op, FLOAT_POINT(100, 50));
    drag(op, FLOAT_POINT(110, 50));
    drag(op, FLOAT_POINT(100, 50));
    EXPECT_TRUE(release(op, FLOAT_POINT(100, 50)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(outlineBox(second), FLOAT_BBOX(50, 100, 140, 90));
}

// Kept inside the picture, a turn stops at the last whole degree whose
// band still fits (a 100 x 180 lens centred in the 300 x 200 picture fits
// up to 15 degrees), stays there while the pointer goes further, and turns
// freely again once the pointer comes back below the limit.  (With a second
// lens the band is the last outline and the centre its centroid.)
TEST_F(ShapeTools, RotateKeptInsideStopsAtThePictureEdge)
{
    selectedLens(10, 10, 20, 20);
    LENS *lens = selectedLens(100, 10, 200, 190);
    ROTATE_OP op;
    op.setKeepInside(TRUE);
    press(op, FLOAT_POINT(250, 100));
    ASSERT_NE(op.viewRubberBand(), nullptr);
    const double r = 100.0;
    auto at = [&](double degrees) {
        return FLOAT_POINT(float(150 + r * std::cos(degrees * TOOLS_PI / 180)),
                           float(100 + r * std::sin(degrees * TOOLS_PI / 180)));
    };
    const struct {
        double pointer;
        int32_t turned;
    } steps[] = {{10, 10}, {20, 15}, {30, 15}, {12, 12}, {5, 5}};
    for (const auto &step : steps) {
        drag(op, at(step.pointer));
        EXPECT_EQ(op.viewCurrentAngle(), step.turned) << step.pointer;
        FLOAT_BBOX band;
        op.viewRubberBand()->viewBBox(band);
        EXPECT_GE(band.top, 0.0f) << step.pointer;
        EXPECT_LE(band.bottom, 200.0f) << step.pointer;
    }
    EXPECT_TRUE(release(op, at(5)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    const FLOAT_BBOX box = outlineBox(lens);
    const double turn = 5 * TOOLS_PI / 180;
    EXPECT_NEAR(box.bottom - box.top, 100 * std::sin(turn) + 180 * std::cos(turn), 0.01);
    EXPECT_FALSE(op.isKeepInside());
}

// Kept inside the picture, a proportional corner drag grows the selection
// only as far as the nearer picture edge allows: from the anchor (10, 10),
// 290 pixels of room across and 190 down give the 130 x 80 band the factor
// 290 / 130 (the drag asks for 3), so the lens ends on the right edge.
TEST_F(ShapeTools, ScaleKeptInsideStopsAtTheNearerEdge)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept inside" : "free");
        selection()->removeAll(FALSE);
        LENS *lens = selectedLens(100, 50, 140, 90);
        selectedLens(10, 10, 20, 20);
        SCALE_HANDLE_OP op;
        op.setHandle(4, FLOAT_BBOX(10, 10, 140, 90));
        op.setKeepInside(keep ? TRUE : FALSE);
        press(op, FLOAT_POINT(140, 90), EVENT_KEY_SHIFT);
        drag(op, FLOAT_POINT(400, 250), EVENT_KEY_SHIFT);
        const float factor = keep ? 290.0f / 130.0f : 3.0f;
        EXPECT_NEAR(op.viewXFactor(), factor, 1e-4f);
        EXPECT_NEAR(op.viewYFactor(), factor, 1e-4f);
        // Shift still held as the button comes up.
        Boolean done = FALSE;
        UP_EVENT up(FLOAT_POINT(400, 250), EVENT_KEY_SHIFT);
        op.handleEvent(up, &done);
        EXPECT_TRUE(done);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        const FLOAT_BBOX box = outlineBox(lens);
        EXPECT_NEAR(box.right, keep ? 300.0f : 400.0f, 0.01f);
        EXPECT_NEAR(box.bottom, 10.0f + 80.0f * factor, 0.01f);
        op.clearTransformStart();
    }
}

// A perspective of a group, or of lenses mixed with a group, is refused at
// the press with message 4027 and changes nothing.
TEST_F(ShapeTools, PerspectiveRefusesGroups)
{
    LENS *a = selectedLens(100, 50, 140, 90);
    LENS *b = selectedLens(150, 50, 190, 90);
    selection()->removeAll(FALSE);
    GROUP *group = new GROUP(GROUP::newArgs());
    for (LENS *lens : {a, b}) {
        lens->setGroup(group);
        group->viewMemberList()->addAtEnd(lens);
    }
    PICTURE_ROOT *root = nullptr;
    picture->viewPictureRoot(&root);
    GROUP_LIST *groups = nullptr;
    root->viewGroupList(&groups);
    groups->addAtEnd(group);
    const std::vector<LENS *> loose = {nullptr, selectedLens(200, 100, 220, 120)};
    for (LENS *extra : loose) {
        SCOPED_TRACE(extra == nullptr ? "the group alone" : "a lens and the group");
        selection()->removeAll(FALSE);
        selection()->addGroup(group, FALSE);
        if (extra != nullptr)
            selection()->addLens(extra, TRUE);
        messages.shown.clear();
        PERSPECTIVE_OP op;
        press(op, FLOAT_POINT(100, 50));
        EXPECT_EQ(takePendingError(), ERR_SILENT_ABORT);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, loadString(PERSPECTIVE_MULTIPLE_MESSAGE));
        drag(op, FLOAT_POINT(110, 50));
        release(op, FLOAT_POINT(110, 50));
        resetErrorState();
        EXPECT_EQ(outlineBox(a), FLOAT_BBOX(50, 100, 140, 90));
    }
}

} // namespace

namespace {

// The tool rows hold the transform tools the table names, and a centre
// placed with one static tool is the preset centre of the five that place
// one, until a reset clears it.
TEST(TransformToolRows, RowsAndThePlacedCentre)
{
    LENS_SOURCE_TARGET_HOST *before = LENS_SOURCE_TARGET_HOST::current();
    installTransformToolRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (int32_t row : std::initializer_list<int32_t>{PROTO_MOVE, PROTO_PERSPECTIVE, PROTO_SHEAR, PROTO_ROTATE, PROTO_SCALE, 91, 92}) {
        BRED_OP *op = OP_PROTOTYPES::viewOp(row);
        ASSERT_NE(op, nullptr) << row;
        EXPECT_EQ(op->viewKind(), OP_PROTOTYPES::viewRow(row)->kind) << row;
        EXPECT_EQ(op->viewType(), OP_PROTOTYPES::viewRow(row)->type) << row;
    }
    EXPECT_NE(LENS_SOURCE_TARGET_HOST::current(), nullptr);
    auto *rotate = dynamic_cast<TRANSFORM_OP *>(OP_PROTOTYPES::viewOp(PROTO_ROTATE));
    rotate->setCentrePlacing(TRUE);
    EXPECT_TRUE(rotate->_placeCentre(FLOAT_POINT(33, 44)));
    rotate->setCentrePlacing(FALSE);
    for (int32_t row : std::initializer_list<int32_t>{PROTO_ROTATE, PROTO_SCALE, 91, 92, PROTO_SHEAR}) {
        auto *tool = dynamic_cast<TRANSFORM_OP *>(OP_PROTOTYPES::viewOp(row));
        EXPECT_TRUE(tool->isCentrePreset()) << row;
        EXPECT_EQ(tool->viewCentre().x, 33.0f) << row;
    }
    EXPECT_FALSE(dynamic_cast<TRANSFORM_OP *>(OP_PROTOTYPES::viewOp(PROTO_MOVE))->isCentrePreset());
    OP_PROTOTYPES::viewOp(PROTO_SCALE)->clearTransformStart();
    EXPECT_FALSE(rotate->isCentrePreset());
    OP_PROTOTYPES::destroyAll();
    LENS_SOURCE_TARGET_HOST::install(before);
}

} // namespace
