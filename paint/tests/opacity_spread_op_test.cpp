// The opacity-spread operation: its settings and their refusals, the line
// fitted through a box at any angle, drags (refused with nothing selected
// and for the types with no shape), and direct applications that give each
// region its own spread.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/bred.h"
#include "editor/tests/open_gesture_views.h"
#include "editor/op_prototypes.h"
#include "paint/spread_fill_rows.h"
#include "foundation/error_slots.h"
#include "geometry/analytic_shape.h"
#include "geometry/rectangle.h"
#include "paint/opacity_spread_op.h"
#include "paint/spread_geometry.h"
#include "paint/tests/spread_fill_fixtures.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/spreads/line_spread.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/spreads/shape_spread.h"

namespace {

// Reaches the picture a drag is begun on.
class DRAGGED_OPACITY_SPREAD_OP : public OPACITY_SPREAD_OP {
public:
    using GEOM_OP::picture;
};

class OpacitySpreadOp : public SpreadFillTest {};

OPACITY_SPREAD *spreadOf(LENS *lens)
{
    REGION *region = lens->viewRegion();
    return region != nullptr ? dynamic_cast<OPACITY_SPREAD *>(region->viewOpacitySpread()) : nullptr;
}

}  // namespace

TEST(OpacitySpreadOpSettings, RefusedValuesKeepTheOldOnes)
{
    resetErrorState();
    OPACITY_SPREAD_OP op;
    int32_t type = 0, value = 0;
    float inside = 0, outside = 0;
    op.viewParams(&type, &value, &inside, &outside);
    EXPECT_EQ(type, 701);
    EXPECT_EQ(inside, 0.01f);
    EXPECT_EQ(outside, 1.0f);
    EXPECT_EQ(op.viewKind(), 66);

    const struct {
        float inside, outside;
        const char *message;
    } opacities[] = {{0.5f, 1.5f, "Invalid outside_opacity value"},
                     {-0.1f, 2.0f, "Invalid inside_opacity value"},
                     {NAN, 0.5f, "Invalid inside_opacity value"},
                     {0.5f, NAN, "Invalid outside_opacity value"}};
    for (const auto &c : opacities) {
        op.setOpacities(c.inside, c.outside);
        EXPECT_EQ(errorCode[errorLevel], ERR_OPACITY_SPREAD_OPACITY);
        EXPECT_STREQ(errorMessage[errorLevel], c.message);
        resetErrorState();
        op.viewParams(&type, &value, &inside, &outside);
        EXPECT_EQ(inside, 0.01f);
        EXPECT_EQ(outside, 1.0f);
    }
    op.setOpacities(0.0f, 1.0f);
    EXPECT_FALSE(errorPending());

    for (int32_t bad : {699, 707}) {
        op.setType(bad);
        EXPECT_EQ(errorCode[errorLevel], ERR_OPACITY_SPREAD_TYPE);
        resetErrorState();
    }
    op.setDepth(-1);
    EXPECT_EQ(errorCode[errorLevel], ERR_OPACITY_SPREAD_DEPTH);
    resetErrorState();
    op.viewParams(&type, &value, &inside, &outside);
    EXPECT_EQ(type, 701);

    const struct {
        int32_t given, stored;
    } angles[] = {{-370, -10}, {725, 5}, {360, 0}, {-359, -359}, {30, 30}};
    for (const auto &a : angles) {
        op.setAngle(a.given);
        op.viewParams(&type, &value, &inside, &outside);
        EXPECT_EQ(value, a.stored) << a.given;
    }
    // The second value is the depth for a contour-fitted spread.
    op.setDepth(12);
    op.setAngle(30);
    op.setType(706);
    op.viewParams(&type, &value, &inside, &outside);
    EXPECT_EQ(value, 12);
    op.setType(703);
    op.viewParams(&type, &value, &inside, &outside);
    EXPECT_EQ(value, 30);
}

// Angles 0, 90, -90 and 180 end on the middle of the sides; every angle of
// every box, a box far wider than high included, ends the line on the box
// through its centre.
TEST(SpreadLineFit, TheLineEndsOnTheBoxAtEveryAngle)
{
    const BBOX box(0, 0, 99, 49);  // cx 49, cy 24
    const struct {
        int32_t angle;
        LONG_POINT first, second;
    } sides[] = {{0, {0, 24}, {99, 24}}, {90, {49, 49}, {49, 0}}, {-90, {49, 0}, {49, 49}},
                 {180, {99, 24}, {0, 24}}, {-180, {99, 24}, {0, 24}}, {360, {0, 24}, {99, 24}}};
    for (const auto &s : sides) {
        LONG_POINT a, b;
        fitLineEnds(box, s.angle, a, b);
        EXPECT_EQ(a, s.first) << s.angle;
        EXPECT_EQ(b, s.second) << s.angle;
    }
    const BBOX boxes[] = {BBOX(0, 0, 99, 49), BBOX(10, -20, 15, 580), BBOX(-5, 3, 400, 4), BBOX(7, 7, 7, 7)};
    for (const BBOX &b : boxes) {
        for (int32_t angle = -359; angle <= 359; ++angle) {
            LONG_POINT p, q;
            fitLineEnds(b, angle, p, q);
            for (const LONG_POINT &e : {p, q}) {
                ASSERT_GE(e.x, b.left) << angle;
                ASSERT_LE(e.x, b.right) << angle;
                ASSERT_GE(e.y, b.top) << angle;
                ASSERT_LE(e.y, b.bottom) << angle;
            }
            const bool on_side = [&](const LONG_POINT &e) {
                return e.x == b.left || e.x == b.right || e.y == b.top || e.y == b.bottom;
            }(q);
            EXPECT_TRUE(on_side) << angle;
        }
    }
    // On a box 120 times wider than high angle 0 runs from side to side,
    // and angle 1 ends on the long sides within the box (ahead 114 pixels).
    LONG_POINT p, q;
    fitLineEnds(BBOX(0, 0, 599, 4), 0, p, q);
    EXPECT_EQ(p, LONG_POINT(0, 2));
    EXPECT_EQ(q, LONG_POINT(599, 2));
    fitLineEnds(BBOX(0, 0, 599, 4), 1, p, q);
    EXPECT_EQ(p, LONG_POINT(184, 4));
    EXPECT_EQ(q, LONG_POINT(413, 0));
}

TEST_F(OpacitySpreadOp, ADragWithNothingSelectedIsRefusedSilently)
{
    DRAGGED_OPACITY_SPREAD_OP op;
    op.picture = picture;
    GEOM_COMP *shape = nullptr;
    op.noteConstructionBegin(LONG_POINT(3, 3), &shape);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_EQ(shape, nullptr);
    ASSERT_EQ(session->messages.size(), 1u);
    EXPECT_EQ(session->messages[0], 4049);
    resetErrorState();
}

// Neither the uniform nor the contour-fitted type has a shape to drag.
TEST_F(OpacitySpreadOp, TypesWithoutAShapeCannotBeDragged)
{
    selectLens(addLens(BBOX(5, 5, 30, 20)));
    for (int32_t type : {700, 706}) {
        DRAGGED_OPACITY_SPREAD_OP op;
        op.picture = picture;
        op.setType(type);
        GEOM_COMP *shape = nullptr;
        op.noteConstructionBegin(LONG_POINT(3, 3), &shape);
        EXPECT_EQ(errorCode[errorLevel], ERR_OPACITY_SPREAD_NO_DRAG) << type;
        EXPECT_EQ(shape, nullptr);
        EXPECT_EQ(op.viewConstructionShape(), nullptr);
        resetErrorState();
    }
    EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
}

// A drag from (10, 50) to (60, 0) stores 45; the other way, 225.
TEST_F(OpacitySpreadOp, ADraggedLineGivesTheAngleOfItsDirection)
{
    LENS *lens = addLens(BBOX(0, 0, 63, 47));
    selectLens(lens);
    const struct {
        LONG_POINT from, to;
        int16_t angle;
    } drags[] = {{{10, 50}, {60, 0}, 45}, {{60, 0}, {10, 50}, 225}};
    for (const auto &d : drags) {
        DRAGGED_OPACITY_SPREAD_OP op;
        op.picture = picture;
        GEOM_COMP *shape = nullptr;
        op.noteConstructionBegin(d.from, &shape);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(shape, nullptr);
        static_cast<STRAIGHT_LINE *>(shape)->setEnds(d.from, d.to);
        shape->endConstruction();
        op.noteConstructionEnd();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        EXPECT_EQ(session->openLevels, 0);
        OPACITY_SPREAD *spread = spreadOf(lens);
        ASSERT_NE(spread, nullptr);
        EXPECT_EQ(spread->viewType(), OPACITY_LINE_SPREAD_TYPE);
        EXPECT_EQ(spread->viewAngle(), d.angle);
        EXPECT_EQ(spread->viewSpreadType(), 701);
    }
    EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
}

// The dialog applies a square to a 40 x 21 lens: half-side 10 about the
// centre; a line at angle 0 runs across the centre row; each of two lenses
// gets a contour fitted to its own outline with width depth + 1.
TEST_F(OpacitySpreadOp, TheDialogFitsTheShapeToTheSelectionBox)
{
    LENS *lens = addLens(BBOX(10, 20, 59, 30));  // 40 wide, 21 high: centre (39, 20)
    selectLens(lens);
    BRED editor(picture);
    {
        OPACITY_SPREAD_OP op;
        op.setType(705);
        op.performOn(&editor);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        BBOX square;
        ASSERT_NE(op.viewConstructionShape(), nullptr);
        op.viewConstructionShape()->viewBBox(square);
        EXPECT_EQ(square, BBOX(10, 29, 49, 30));
        EXPECT_EQ(spreadOf(lens)->viewType(), OPACITY_SHAPE_SPREAD_TYPE);
    }
    {
        OPACITY_SPREAD_OP op;
        op.setType(701);
        op.performOn(&editor);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        FLOAT_POINT a, b;
        ASSERT_TRUE(firstTwoKnots(op.viewConstructionShape(), a, b));
        EXPECT_EQ(a, FLOAT_POINT(20, 20));
        EXPECT_EQ(b, FLOAT_POINT(59, 20));
        EXPECT_EQ(spreadOf(lens)->viewAngle(), 0);
    }
    LENS *other = addLens(BBOX(30, 0, 20, 45));
    selectLens(other);
    OPACITY_SPREAD_OP contour;
    contour.setType(706);
    contour.setDepth(7);
    contour.performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (LENS *l : {lens, other}) {
        auto *fitted = dynamic_cast<OPACITY_SHAPE_SPREAD *>(spreadOf(l));
        ASSERT_NE(fitted, nullptr);
        EXPECT_TRUE(fitted->isContourFitted());
        EXPECT_EQ(fitted->viewDepth(), 7);
    }
    EXPECT_NE(spreadOf(lens), spreadOf(other));
}

// With nothing selected the operation builds its spread and changes no
// region.
TEST_F(OpacitySpreadOp, NothingSelectedChangesNoRegion)
{
    LENS *lens = addLens(BBOX(0, 0, 20, 20));
    BRED editor(picture);
    OPACITY_SPREAD_OP op;
    op.setType(702);
    op.performOn(&editor);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(spreadOf(lens), nullptr);
}

// A fill that fails at the end of a drag still closes the progress level
// the drag opened, and drops the construction shape.
TEST_F(OpacitySpreadOp, AFailedFillAtTheEndOfADragClosesItsProgress)
{
    selectLens(addLens(BBOX(0, 0, 30, 30)));
    DRAGGED_OPACITY_SPREAD_OP op;
    op.picture = picture;
    GEOM_COMP *shape = nullptr;
    op.noteConstructionBegin(LONG_POINT(1, 1), &shape);
    ASSERT_NE(shape, nullptr);
    shape->endConstruction();
    op.resetConstruction(nullptr);  // the line is gone when the drag ends
    op.noteConstructionEnd();
    EXPECT_EQ(errorCode[errorLevel], ERR_OPACITY_SPREAD_NO_SHAPE);
    resetErrorState();
    EXPECT_EQ(session->openLevels, 0);
    EXPECT_EQ(op.viewConstructionShape(), nullptr);
}

// A drag whose release never comes (the press pair of a double-click)
// ends when its editor closes: the construction shape leaves the picture's
// rubber-band layer and the operation keeps nothing of the picture.
TEST_F(OpacitySpreadOp, ADragLeftOpenEndsWithItsEditor)
{
    selectLens(addLens(BBOX(5, 5, 30, 20)));
    OPACITY_SPREAD_OP op;
    op.setType(702);
    OPEN_GESTURE_VIEWS views(session, picture, &op, FLOAT_POINT(10, 10));
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_TRUE(views.view->isInProgress());
    GEOM_COMP *shown = op.viewConstructionShape();
    ASSERT_NE(shown, nullptr);
    RBAND_REND_LAYER *bands = picture->viewRbandLayer();
    ASSERT_TRUE(bands->isInOrdinal(shown, 1));

    views.closeView();
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(op.viewConstructionShape(), nullptr);
    EXPECT_EQ(op.viewShape(), nullptr);
    EXPECT_EQ(op.viewPicture(), nullptr);
    EXPECT_FALSE(bands->isInOrdinal(shown, 1)) << "the construction shape is taken down";
    EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag) << "no construction is left running for the next shape";
    resetErrorState();
}

// The rows of the gradient fill, the opacity spread and the bucket fill;
// the opacity spread's prototype starts opaque inside, clear outside.
TEST(SpreadFillRows, ThePrototypesAreBuiltInTheirRows)
{
    resetErrorState();
    OP_PROTOTYPES::destroyAll();
    installSpreadFillRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    const struct {
        int32_t row, kind;
    } rows[] = {{PROTO_COLOR_SPREAD, 13}, {PROTO_OPACITY_SPREAD, 66}, {PROTO_BUCKET, 55}};
    for (const auto &r : rows) {
        BRED_OP *op = OP_PROTOTYPES::viewOp(r.row);
        ASSERT_NE(op, nullptr) << r.row;
        EXPECT_EQ(op->viewKind(), r.kind);
    }
    auto *spread = dynamic_cast<OPACITY_SPREAD_OP *>(OP_PROTOTYPES::viewOp(PROTO_OPACITY_SPREAD));
    ASSERT_NE(spread, nullptr);
    int32_t type = 0, value = 0;
    float inside = 0, outside = 1;
    spread->viewParams(&type, &value, &inside, &outside);
    EXPECT_EQ(inside, 1.0f);
    EXPECT_EQ(outside, 0.0f);
    OP_PROTOTYPES::destroyAll();
}
