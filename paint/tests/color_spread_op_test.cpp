// The gradient fill: its settings, its stored record, copies that own
// their parts, key-frame interpolation of the angle and depth, the shape
// built from the selection's box, drags, and what it renders over the
// picture, a region, or each selected lens and group member.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/bred.h"
#include "editor/display_hosts.h"
#include "effects/tests/op_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/analytic_shape.h"
#include "geometry/ellipse.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "paint/color_spread_op.h"
#include "paint/spread_geometry.h"
#include "paint/tests/spread_fill_fixtures.h"
#include "picture/spreads/opacity_spread.h"
#include "pixels/color.h"
#include "tools/polygon_op.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace gradient_offsets {

namespace {

class GradientFill : public SpreadFillTest {
protected:
    static std::unique_ptr<RGB_COLOR> gradientRgb(float r, float g, float b)
    {
        auto color = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color->setRGB(r, g, b);
        return color;
    }
};

// Reaches the picture a drag is begun on.
class DRAGGED_GRADIENT : public COLOR_SPREAD_OP {
public:
    DRAGGED_GRADIENT() : COLOR_SPREAD_OP(COLOR_SPREAD_OP::newArgs()) {}
    using GEOM_OP::picture;
};

// A fill that fails, for the clean-up around it.
class FAILING_GRADIENT : public DRAGGED_GRADIENT {
public:
    void _perform() override { reportError(-1, "fill failed", "FAILING_GRADIENT::_perform( )"); }
};

int32_t valueOf(const COLOR_SPREAD_OP &op)
{
    Boolean drawn = FALSE;
    float opacity = 0;
    int32_t type = 0, value = 0;
    op.viewSettings(&drawn, &opacity, &type, &value);
    return value;
}

}  // namespace

TEST(GradientFillSettings, ANewOperationAndItsRefusedValues)
{
    resetErrorState();
    COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(op.viewKind(), 13);
    EXPECT_EQ(op.viewSpreadType(), 701);
    EXPECT_EQ(op.viewDepth(), 1);
    EXPECT_EQ(op.viewAngle(), 0);
    EXPECT_FALSE(op.viewDrawn());
    EXPECT_EQ(op.viewConstructionShape(), nullptr);
    COLOR *first = nullptr, *second = nullptr;
    op.viewColors(&first, &second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    float r = 0, g = 0, b = 0;
    first->viewRGB(&r, &g, &b);
    EXPECT_EQ(r + g + b, 3.0f);
    second->viewRGB(&r, &g, &b);
    EXPECT_EQ(r + g + b, 0.0f);

    for (int32_t bad : {700, 707}) {
        op.setType(bad);
        EXPECT_EQ(errorCode[errorLevel], ERR_GRADIENT_TYPE) << bad;
        EXPECT_STREQ(errorMessage[errorLevel], "Invalid spread type");
        resetErrorState();
        EXPECT_EQ(op.viewSpreadType(), 701);
    }
    const struct {
        int32_t given, stored;
    } angles[] = {{-400, -40}, {720, 0}, {390, 30}, {-30, -30}, {359, 359}};
    for (const auto &a : angles) {
        op.setAngle(a.given);
        EXPECT_EQ(op.viewAngle(), a.stored) << a.given;
    }
    op.setAngle(30);
    op.setDepth(12);
    EXPECT_EQ(valueOf(op), 30);
    op.setType(706);
    EXPECT_EQ(valueOf(op), 12);
}

// The angle goes the short way round and is not brought back into range;
// the contour-fitted depth goes straight.
TEST(GradientFillSettings, KeyFrameValues)
{
    const struct {
        int32_t type, p, q;
        float t;
        int32_t expected;
    } cases[] = {{701, 350, 10, 0.5f, 360}, {701, 10, 350, 0.5f, 360}, {706, 1, 10, 0.5f, 6},
                 {703, -90, 90, 0.5f, 180},  {701, 20, 60, 0.25f, 30},  {705, 0, 0, 0.5f, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(interpolateGradientValue(c.type, c.p, c.q, c.t), c.expected) << c.p << "->" << c.q;
}

TEST_F(GradientFill, BetweenKeyFramesTheAngleTakesTheShortWayRound)
{
    TEMP_DIR frames;
    auto *from = new COLOR_SPREAD_OP(COLOR_SPREAD_OP::newArgs());
    auto *to = new COLOR_SPREAD_OP(COLOR_SPREAD_OP::newArgs());
    from->setAngle(350);
    to->setAngle(10);
    inKeyFrameFiles(frames, from, to, [&](NUMBERED_PERS_FILE &a, NUMBERED_PERS_FILE &b) {
        EXPECT_TRUE(from->interpolate(&a, &b, 0.5f));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(from->viewAngle(), 360);
    });
}

TEST_F(GradientFill, TheRecordIsStoredAtItsOffsetsAndADamagedOneIsRefused)
{
    enum class DAMAGE { NONE, TYPE_700, COLOUR_SLOT_HOLDS_SHAPE, DRAWN_NOT_A_FLAG };
    const struct {
        const char *name;
        DAMAGE damage;
        int32_t code;
    } cases[] = {{"as written", DAMAGE::NONE, 0},
                 {"type 700", DAMAGE::TYPE_700, ERR_GRADIENT_TYPE},
                 {"a shape in the first colour's slot", DAMAGE::COLOUR_SLOT_HOLDS_SHAPE, ERR_DAMAGED_OBJECT},
                 {"drawn flag 2", DAMAGE::DRAWN_NOT_A_FLAG, ERR_DAMAGED_OBJECT}};
    auto red = gradientRgb(1, 0, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        COLOR_SPREAD_OP source(COLOR_SPREAD_OP::newArgs());
        source.setType(704);
        source.setDepth(9);
        source.setAngle(-45);
        source.setFirstColor(red.get());
        BRED_OP *made = nullptr;
        source.duplicate(nullptr, &made, nullptr);
        auto *op = dynamic_cast<COLOR_SPREAD_OP *>(made);
        ASSERT_NE(op, nullptr);
        EXPECT_TRUE(op->isRecorded());
        const int32_t id = storedAndUnloaded(file, op);
        MEM_PERS_FILE::ENTITY &e = file.entities[id];
        ASSERT_EQ(e.size, COLOR_SPREAD_OP_BODY_BYTES - 4);
        ASSERT_EQ(e.refs.size(), size_t(COLOR_SPREAD_OP_REF_SLOTS));
        const unsigned char *stored = e.data.data() - 4;  // buffer offsets
        EXPECT_EQ(stored[DRAWN], 0);
        EXPECT_EQ(getInt32(stored, TYPE), 704);
        EXPECT_EQ(getInt32(stored, DEPTH), 9);
        EXPECT_EQ(getInt32(stored, ANGLE), -45);
        EXPECT_EQ(e.refs[6], 0);  // no construction shape
        switch (c.damage) {
        case DAMAGE::NONE: break;
        case DAMAGE::TYPE_700: putInt32(e.data.data(), size_t(TYPE - 4), 700); break;
        case DAMAGE::COLOUR_SLOT_HOLDS_SHAPE: {
            auto *shape = new RECTANGLE(RECTANGLE::newArgs());
            file.storeObject(shape);
            e.refs[4] = shape->viewObjectId();
            file.unloadObjects();
            break;
        }
        case DAMAGE::DRAWN_NOT_A_FLAG: e.data[size_t(DRAWN - 4)] = 2; break;
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.code != 0) {
            EXPECT_EQ(errorCode[errorLevel], c.code);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<COLOR_SPREAD_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewSpreadType(), 704);
        EXPECT_EQ(back->viewAngle(), -45);
        COLOR *first = nullptr, *second = nullptr;
        back->viewColors(&first, &second);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isEquivalent(red.get()));
        EXPECT_TRUE(back->isEquivalent(&source));
    }
    resetErrorState();
}

// A copy made for a picture is marked recorded and owns its colours and
// shape: deleting the original leaves it whole (and nothing leaks).
TEST_F(GradientFill, ACopyOwnsItsColoursAndShape)
{
    BRED editor(picture);
    auto *op = new COLOR_SPREAD_OP(COLOR_SPREAD_OP::newArgs());
    op->setType(703);
    op->performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(op->viewConstructionShape(), nullptr);
    BRED_OP *made = nullptr;
    op->duplicate(nullptr, &made, nullptr);
    std::unique_ptr<COLOR_SPREAD_OP> copy(dynamic_cast<COLOR_SPREAD_OP *>(made));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isRecorded());
    COLOR *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    op->viewColors(&a, &b);
    copy->viewColors(&c, &d);
    EXPECT_NE(a, c);
    EXPECT_NE(b, d);
    EXPECT_NE(copy->viewConstructionShape(), op->viewConstructionShape());
    EXPECT_TRUE(copy->isEquivalent(op));
    delete op;
    BBOX box;
    copy->viewConstructionShape()->viewBBox(box);
    EXPECT_FALSE(box.isEmpty());

    // Only one of the two has a second colour: not equivalent.
    COLOR_SPREAD_OP other(COLOR_SPREAD_OP::newArgs());
    other.setType(703);
    copy->setSecondColor(nullptr);
    EXPECT_FALSE(copy->isEquivalent(&other));
    EXPECT_FALSE(other.isEquivalent(copy.get()));
}

// Nothing selected: the line runs along the picture's centre row from its
// left edge to its right, and the fill runs from white to black along it.
TEST_F(GradientFill, ALinearFillOfNoSelectionSpansTheCentreRow)
{
    BRED editor(picture);
    COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
    op.performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    FLOAT_POINT a, b;
    ASSERT_TRUE(firstTwoKnots(op.viewConstructionShape(), a, b));
    EXPECT_EQ(a, FLOAT_POINT(0, 23));
    EXPECT_EQ(b, FLOAT_POINT(63, 23));
    const std::vector<int> left = pixelAt(0, 0), right = pixelAt(63, 47);
    ASSERT_EQ(left.size(), 4u);
    ASSERT_EQ(right.size(), 4u);
    EXPECT_GE(left[1], 250);
    EXPECT_LE(right[1], 5);
    const std::vector<int> middle = pixelAt(32, 10);
    ASSERT_EQ(middle.size(), 4u);
    EXPECT_NEAR(middle[1], 127, 4);

    // At 45 degrees the line is turned about the centre and stretched until
    // an end meets the box's edge.
    op.setAngle(45);
    op.performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(firstTwoKnots(op.viewConstructionShape(), a, b));
    EXPECT_EQ(angleBetween(a, b), 45);
    EXPECT_NEAR(b.y, 0.0f, 1.0f);
    EXPECT_NEAR((a.x + b.x) / 2, 31.5f, 0.5f);
}

TEST_F(GradientFill, ShapesBuiltFromTheSelectionBox)
{
    LENS *lens = addLens(BBOX(0, 0, 100, 40));  // 101 x 41, centre (50, 20)
    selectLens(lens);
    BRED editor(picture);
    const struct {
        int32_t type;
        BBOX box;
    } cases[] = {{702, BBOX(0, 30, 70, 40)}, {704, BBOX(0, 0, 100, 40)}, {705, BBOX(0, 30, 70, 40)}};
    for (const auto &c : cases) {
        COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
        op.setType(c.type);
        op.performOn(&editor);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(op.viewConstructionShape(), nullptr);
        BBOX box;
        op.viewConstructionShape()->viewBBox(box);
        EXPECT_EQ(box, c.box) << c.type;
    }
    COLOR_SPREAD_OP contour(COLOR_SPREAD_OP::newArgs());
    contour.setType(706);
    contour.performOn(&editor);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(contour.viewConstructionShape(), nullptr);
}

// Two lenses and a group of one lens: three renders, progress 1 to 3 of 3.
TEST_F(GradientFill, EachSelectedLensAndGroupMemberIsATarget)
{
    LENS *first = addLens(BBOX(0, 0, 9, 9));
    LENS *second = addLens(BBOX(20, 20, 29, 29));
    LENS *third = addLens(BBOX(38, 40, 47, 63));
    selectLens(first);
    selectLens(second);
    selectGroupOf({third});
    BRED editor(picture);
    COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
    op.setType(704);
    op.performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::vector<std::pair<int32_t, int32_t>> targets;
    for (const auto &count : session->counts)
        if (count.second == 3) targets.push_back(count);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(targets, expected);
    // Each lens's area is painted, what lies outside all three is not.
    EXPECT_NE(pixelAt(4, 4), (std::vector<int>{255, 102, 102, 102}));
    EXPECT_NE(pixelAt(25, 25), (std::vector<int>{255, 102, 102, 102}));
    EXPECT_NE(pixelAt(44, 42), (std::vector<int>{255, 102, 102, 102}));
    EXPECT_EQ(pixelAt(15, 5), (std::vector<int>{255, 102, 102, 102}));
}

TEST_F(GradientFill, DragsOfAContourMakeARectangleAndAFailedFillClosesItsProgress)
{
    selectLens(addLens(BBOX(0, 0, 30, 30)));
    {
        DRAGGED_GRADIENT op;
        op.picture = picture;
        op.setType(706);
        GEOM_COMP *shape = nullptr;
        op.noteConstructionBegin(LONG_POINT(1, 1), &shape);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op.viewSpreadType(), 704);
        EXPECT_NE(dynamic_cast<RECTANGLE *>(shape), nullptr);
        EXPECT_EQ(shape, op.viewConstructionShape());
        shape->endConstruction();
        op.noteConstructionAbort();
        EXPECT_EQ(op.viewConstructionShape(), nullptr);
    }
    FAILING_GRADIENT failing;
    failing.picture = picture;
    GEOM_COMP *shape = nullptr;
    failing.noteConstructionBegin(LONG_POINT(1, 1), &shape);
    ASSERT_NE(shape, nullptr);
    shape->endConstruction();
    failing.noteConstructionEnd();
    EXPECT_EQ(errorCode[errorLevel], -1);
    EXPECT_EQ(session->openLevels, 0);
    EXPECT_TRUE(failing.viewDrawn());
    resetErrorState();
    EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
}

// Every type but the contour-fitted one needs its shape: without it the
// fill is refused and nothing is painted.
TEST_F(GradientFill, AShapeTypeWithoutItsShapeIsRefused)
{
    for (int32_t type : {701, 702, 703, 704, 705}) {
        COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
        op.setType(type);
        op.replayOn(picture);
        EXPECT_EQ(errorCode[errorLevel], ERR_GRADIENT_NO_SHAPE) << type;
        resetErrorState();
    }
    EXPECT_EQ(changedPixels(), 0);
}

// A recorded copy replays its own shape over the whole picture.
TEST_F(GradientFill, ARecordedCopyReplaysItsStoredShape)
{
    COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
    auto red = gradientRgb(1, 0, 0);
    op.setFirstColor(red.get());
    op.setType(702);
    op.noteTypeChange();  // the session's picture, nothing selected: its box
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX circle;
    op.viewConstructionShape()->viewBBox(circle);
    EXPECT_NEAR((circle.left + circle.right) / 2.0, 31, 1);
    EXPECT_NEAR((circle.top + circle.bottom) / 2.0, 23, 1);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    std::unique_ptr<BRED_OP> copy(made);
    copy->replayOn(picture);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The circle's centre takes the first colour.
    // The circle's centre takes the first colour, its outline the second.
    EXPECT_EQ(pixelAt(31, 23), (std::vector<int>{255, 255, 0, 0}));
    EXPECT_EQ(pixelAt(0, 0), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(pixelAt(20, 23), pixelAt(42, 23));
}

// A line turned in single precision lands a hair beside the degree it was
// turned to; measured, it is that degree, and the turn that takes it to the
// angle it was turned to is none, whichever name either side gives it.
TEST(GradientFillSettings, ALineTurnedToAnAngleMeasuresAtThatAngle)
{
    resetErrorState();
    const int32_t angles[] = {0, 1, 30, 45, -45, 90, -90, 135, -135, 179, 180, -180, 270, 359, -359};
    for (int32_t angle : angles) {
        STRAIGHT_LINE line;
        line.setEnds(LONG_POINT(0, 23), LONG_POINT(63, 23));
        line.rotate(-float(angle * M_PI / 180.0));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        FLOAT_POINT a, b;
        ASSERT_TRUE(firstTwoKnots(&line, a, b));
        EXPECT_EQ(turnBetweenAngles(angleBetween(a, b), angle), 0) << angle << " measures " << angleBetween(a, b);
    }
    const struct {
        int32_t from, to, turn;
    } turns[] = {{180, -180, 0}, {-180, 180, 0}, {-90, 270, 0}, {-1, 359, 0},   {179, 180, 1},
                 {-179, 180, -1}, {0, 180, 180},  {0, -180, 180}, {10, -170, 180}, {-170, 10, 180},
                 {134, 135, 1},   {136, 135, -1}, {0, -359, 1},   {45, -45, -90}};
    for (const auto &t : turns) EXPECT_EQ(turnBetweenAngles(t.from, t.to), t.turn) << t.from << " to " << t.to;
}

// A replayed linear gradient lies at its stored angle, however the turn
// that built it rounded: 180 is the mirror of 0, each column one value.
TEST_F(GradientFill, AReplayedLineLiesAtItsStoredAngle)
{
    const auto replayAt = [&](int32_t angle) -> std::unique_ptr<BRED_OP> {
        BRED editor(picture);
        COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
        op.setAngle(angle);
        op.performOn(&editor);
        BRED_OP *made = nullptr;
        if (!errorPending()) op.duplicate(nullptr, &made, nullptr);
        std::unique_ptr<BRED_OP> copy(made);
        if (copy != nullptr && !errorPending()) copy->replayOn(picture);
        return copy;
    };
    const int32_t angles[] = {0, 30, 45, -45, 90, -90, 135, -135, 180, -180, 270, 359, -359};
    for (int32_t angle : angles) {
        const std::unique_ptr<BRED_OP> copy = replayAt(angle);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(copy, nullptr);
        auto *replayed = static_cast<COLOR_SPREAD_OP *>(copy.get());
        EXPECT_EQ(replayed->viewAngle(), angle);
        FLOAT_POINT a, b;
        ASSERT_TRUE(firstTwoKnots(replayed->viewConstructionShape(), a, b));
        const double degrees = std::atan2(-(double(b.y) - a.y), double(b.x) - a.x) * 180.0 / M_PI;
        EXPECT_NEAR(std::remainder(degrees - angle, 360.0), 0.0, 0.01) << angle;
    }

    replayAt(0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::vector<std::vector<int>> along;
    for (int32_t x = 0; x < 64; ++x) along.push_back(pixelAt(x, 23));
    for (int32_t angle : {180, -180}) {
        replayAt(angle);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int32_t x = 0; x < 64; ++x) {
            EXPECT_EQ(pixelAt(x, 23), along[size_t(63 - x)]) << angle << ": column " << x;
            for (int32_t y = 0; y < 48; y += 47) EXPECT_EQ(pixelAt(x, y), pixelAt(x, 23)) << angle << ": " << x << "," << y;
        }
    }
}

// A lens's transforms reach the construction shape; those that can turn
// it make the angle follow the shape from then on.
TEST(GradientFillSettings, TransformsReachTheShapeAndTurnsMarkTheAngle)
{
    resetErrorState();
    DRAGGED_GRADIENT op;
    op.setType(704);
    GEOM_COMP *shape = nullptr;
    op.noteConstructionBegin(LONG_POINT(0, 0), &shape);
    ASSERT_NE(shape, nullptr);
    shape->endConstruction();
    static_cast<RECTANGLE *>(shape)->setCorners(LONG_POINT(10, 10), LONG_POINT(30, 20));
    BBOX before, after;
    shape->viewBBox(before);
    op.moveBy(5, -3);
    shape->viewBBox(after);
    EXPECT_EQ(after, BBOX(before.top - 3, before.left + 5, before.right + 5, before.bottom - 3));
    EXPECT_FALSE(op.viewAngleFromShape());
    op.scale(2.0f, 2.0f, LONG_POINT(0, 0));
    EXPECT_FALSE(op.viewAngleFromShape());
    op.rotate(0.5f, LONG_POINT(20, 20));
    EXPECT_TRUE(op.viewAngleFromShape());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// A lens drawn click by click with the polygon or the curve tool takes the
// gradient over its inside as a rectangle lens of the same box does, for
// every spread type: its outline encloses the area it selects.  The drawn
// lens lies in a second picture like the first.
struct DRAWN_LENS_CASE {
    const char *tool;
    int32_t kind;
    int32_t type;
    // Whether the fill follows the outline itself (the contour of a curve,
    // which rounds its corners) rather than only the box.
    bool outlineShapesTheFill;
};

class DrawnLensGradient : public GradientFill, public ::testing::WithParamInterface<DRAWN_LENS_CASE> {
protected:
    void SetUp() override
    {
        GradientFill::SetUp();
        if (GEOM_OP_HOST::current() == nullptr) {
            hosts = std::make_unique<SESSION_DISPLAY_HOSTS>(session);
            hosts->install();
        }
        drawnPath = std::make_unique<TY_PATH>(dir.path("drawn.tsy").c_str());
        drawnPicture = std::make_unique<PICTURE>(drawnPath.get());
        createGrey(drawnPicture.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        SELECTION *drawn_selection = nullptr;
        drawnPicture->viewSelection(&drawn_selection);
        if (drawn_selection != nullptr) drawn_selection->removeAll(FALSE);
        drawnPicture->close(FALSE);
        drawnPicture.reset();
        hosts.reset();
        GradientFill::TearDown();
    }
    // Clicks at the corners with the tool of the kind, then a double click
    // on the last corner, as the editor hands them on.
    static void drawLens(BRED &editor, int32_t kind, const std::vector<FLOAT_POINT> &corners)
    {
        const std::unique_ptr<POLYGON_OP> tool(newOutlineTool(kind));
        ASSERT_NE(tool, nullptr);
        Boolean done = FALSE;
        for (const FLOAT_POINT &at : corners) {
            DOWN_EVENT down(at, 0, 0);
            tool->handleEvent(down, &editor, &done);
            UP_EVENT up(at, 0, 0);
            tool->handleEvent(up, &done);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        }
        MULTI_CLICK_EVENT twice(corners.back(), 0, 0);
        tool->handleEvent(twice, &done);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_TRUE(done);
    }
    static void fill(BRED &editor, int32_t type)
    {
        COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
        op.setType(type);
        op.performOn(&editor);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
    std::unique_ptr<SESSION_DISPLAY_HOSTS> hosts;
    std::unique_ptr<TY_PATH> drawnPath;
    std::unique_ptr<PICTURE> drawnPicture;
};

TEST_P(DrawnLensGradient, FillsTheInsideAsARectangleOfTheSameBox)
{
    const DRAWN_LENS_CASE &c = GetParam();
    const int32_t left = 20, top = 12, right = 40, bottom = 34;
    BRED drawn_editor(drawnPicture.get());
    drawLens(drawn_editor, c.kind,
             {FLOAT_POINT(left, top), FLOAT_POINT(right, top), FLOAT_POINT(right, bottom), FLOAT_POINT(left, bottom)});
    SELECTION *drawn_selection = nullptr;
    drawnPicture->viewSelection(&drawn_selection);
    ASSERT_NE(drawn_selection, nullptr);
    ASSERT_EQ(drawn_selection->viewMode(), 2);
    BBOX box;
    selectionBox(drawnPicture.get(), drawn_selection, box);
    ASSERT_FALSE(box.isEmpty());
    fill(drawn_editor, c.type);

    BRED editor(picture);
    selectLens(addLens(box));
    fill(editor, c.type);

    const std::vector<int> grey{255, 102, 102, 102};
    int32_t compared = 0;
    for (int32_t y = top + 2; y <= bottom - 2; ++y)
        for (int32_t x = left + 2; x <= right - 2; ++x) {
            const std::vector<int> drawn = pixelOf(drawnPicture.get(), x, y);
            ASSERT_EQ(drawn.size(), 4u);
            if (c.outlineShapesTheFill)
                EXPECT_NE(drawn, grey) << x << "," << y;
            else
                EXPECT_EQ(drawn, pixelAt(x, y)) << x << "," << y;
            ++compared;
            if (HasFailure()) return;
        }
    EXPECT_GT(compared, 300);
}

INSTANTIATE_TEST_SUITE_P(
    ToolsAndTypes, DrawnLensGradient,
    ::testing::Values(DRAWN_LENS_CASE{"polygon", POLYGON_TOOL_KIND, 701, false},
                      DRAWN_LENS_CASE{"polygon", POLYGON_TOOL_KIND, 702, false},
                      DRAWN_LENS_CASE{"polygon", POLYGON_TOOL_KIND, 703, false},
                      DRAWN_LENS_CASE{"polygon", POLYGON_TOOL_KIND, 704, false},
                      DRAWN_LENS_CASE{"polygon", POLYGON_TOOL_KIND, 705, false},
                      DRAWN_LENS_CASE{"polygon", POLYGON_TOOL_KIND, 706, false},
                      DRAWN_LENS_CASE{"curve", CURVE_TOOL_KIND, 701, false},
                      DRAWN_LENS_CASE{"curve", CURVE_TOOL_KIND, 702, false},
                      DRAWN_LENS_CASE{"curve", CURVE_TOOL_KIND, 703, false},
                      DRAWN_LENS_CASE{"curve", CURVE_TOOL_KIND, 704, false},
                      DRAWN_LENS_CASE{"curve", CURVE_TOOL_KIND, 705, false},
                      DRAWN_LENS_CASE{"curve", CURVE_TOOL_KIND, 706, true}),
    [](const ::testing::TestParamInfo<DRAWN_LENS_CASE> &info) {
        return std::string(info.param.tool) + "_" + std::to_string(info.param.type);
    });

}  // namespace gradient_offsets
