// The border fill: its band settings and record, the border pieces and
// stored points over a lens outline, their transforms, the rendered box,
// copies and equivalence, and the band painted on a real picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "effects/tests/op_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/polypoint.h"
#include "paint/fill_interp.h"
#include "geometry/rectangle.h"
#include "paint/border_fill_op.h"
#include "paint/tests/spread_fill_fixtures.h"
#include "picture/render_layers/region_layer.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/spreads/shape_spread.h"
#include "platform/tests/temp_dir.h"
#include "shapesets/loop_list.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

// The protected parts a test hands over or reads.
class OPEN_BORDER_OP : public BORDER_FILL_OP {
public:
    OPEN_BORDER_OP() : BORDER_FILL_OP(BORDER_FILL_OP::newArgs()) {}
    using BORDER_FILL_OP::putStoredPoints;
};

FLOAT_BBOX boxOfList(SHAPE_LIST *list)
{
    FLOAT_BBOX box;
    if (list != nullptr)
        list->viewBoundingBox(&box);
    return box;
}

FLOAT_BBOX boxOfShape(GEOM_COMP *shape)
{
    FLOAT_BBOX box;
    shape->viewBBox(box);
    return box;
}

// A closed outline of the given rectangles (left, top, right, bottom), one
// loop each.
std::unique_ptr<GEOM_COMP> outlineOfSquares(const std::vector<FLOAT_BBOX> &boxes)
{
    auto *loops = new LOOP_LIST;
    for (const FLOAT_BBOX &b : boxes) {
        const FLOAT_POINT corners[4] = {FLOAT_POINT(b.left, b.top), FLOAT_POINT(b.right, b.top),
                                        FLOAT_POINT(b.right, b.bottom), FLOAT_POINT(b.left, b.bottom)};
        loops->addPolygon(corners, 4);
    }
    SHAPE_SET_CAL set(&loops);
    GEOM_COMP *shape = nullptr;
    set.makeIntoAShape(&shape);
    return std::unique_ptr<GEOM_COMP>(shape);
}

class BorderFill : public SpreadFillTest {
protected:
    std::unique_ptr<GEOM_COMP> square = outlineOfSquares({FLOAT_BBOX(10, 20, 40, 30)});

    // A red, fully opaque border op.
    static void makeRed(BORDER_FILL_OP &op)
    {
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        op.setColor(&red);
        op.setOpacity(1.0f);
    }
    bool isGrey(int32_t x, int32_t y) { return pixelAt(x, y) == std::vector<int>{255, 102, 102, 102}; }
    bool isRed(int32_t x, int32_t y) { return pixelAt(x, y) == std::vector<int>{255, 255, 0, 0}; }
};

TEST_F(BorderFill, ANewOpAndItsBandSettings)
{
    OPEN_BORDER_OP op;
    EXPECT_EQ(op.viewKind(), BORDER_FILL_OP_KIND);
    EXPECT_EQ(op.viewType(), BORDER_FILL_OP_TYPE);
    EXPECT_EQ(op.viewInsideWidth(), 0.0f);
    EXPECT_EQ(op.viewOutsideWidth(), 3.0f);
    EXPECT_EQ(op.viewCenterOffset(), 0.0f);
    EXPECT_EQ(op.viewSoftness(), 0);
    EXPECT_EQ(op.viewPiecesReady(), 0);
    EXPECT_EQ(op.viewStoredPoints(), nullptr);

    // Only a change of a distance marks the border changed.
    op.setBorder(1.0f, 4.0f, 0.0f, 2, 0);
    EXPECT_TRUE(op.viewBorderChanged());
    OPEN_BORDER_OP same;
    same.setBorder(1.0f, 3.0f, 0.0f, 5, 1);
    EXPECT_TRUE(same.viewBorderChanged());
    OPEN_BORDER_OP unchanged;
    unchanged.setBorder(0.0f, 3.0f, 0.0f, 5, 1);
    EXPECT_FALSE(unchanged.viewBorderChanged());
    EXPECT_EQ(unchanged.viewSoftness(), 5);
    EXPECT_EQ(unchanged.viewPiecesReady(), 1);

    // A width that is no finite number is refused and the band kept.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float inside, outside, offset;
    } refused[] = {{nan, 3, 0}, {0, inf, 0}, {0, 3, -inf}, {-inf, inf, 0}};
    for (const auto &r : refused) {
        op.setBorder(r.inside, r.outside, r.offset, 9, 1);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        resetErrorState();
        EXPECT_EQ(op.viewInsideWidth(), 1.0f);
        EXPECT_EQ(op.viewOutsideWidth(), 4.0f);
        EXPECT_EQ(op.viewSoftness(), 2);
    }
}

// The band lies between the inner and outer distance from the outline.
TEST_F(BorderFill, TheBandLiesBetweenItsDistancesFromTheOutline)
{
    const FLOAT_BBOX outline = boxOfShape(square.get());
    const struct {
        const char *name;
        float inside, outside, offset;
        float grow; // of the pieces' box over the outline's
    } cases[] = {{"default: 0 to 3 outside", 0, 3, 0, 3},
                 {"offset -5, 2 and 2: 3 to 7 inside", 2, 2, -5, -3},
                 {"offset 4, 1 and 1: 3 to 5 outside", 1, 1, 4, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OPEN_BORDER_OP op;
        op.setBorder(c.inside, c.outside, c.offset, 0, 0);
        op._set2DBorderOf(square.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(op.viewCachedPieces(), nullptr);
        ASSERT_EQ(op.viewCachedPieces()->viewCount(), 1);
        const FLOAT_BBOX box = boxOfList(op.viewCachedPieces());
        EXPECT_NEAR(box.left, outline.left - c.grow, 0.6);
        EXPECT_NEAR(box.right, outline.right + c.grow, 0.6);
        EXPECT_NEAR(box.top, outline.top - c.grow, 0.6);
        EXPECT_NEAR(box.bottom, outline.bottom + c.grow, 0.6);
        EXPECT_FLOAT_EQ(op.viewBorderBox().left, box.left);
        // One stored point at the piece's centre.
        std::vector<GEOM_COMP *> points = shapesOfList(op.viewStoredPoints());
        ASSERT_EQ(points.size(), 1u);
        ASSERT_NE(dynamic_cast<POLYPOINT *>(points[0]), nullptr);
        EXPECT_NEAR(boxOfShape(points[0]).left, (outline.left + outline.right) / 2, 1.0);
    }
    // Outer below inner aborts silently.
    OPEN_BORDER_OP backwards;
    backwards.setBorder(5, -6, 0, 0, 0);
    backwards._set2DBorderOf(square.get());
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    resetErrorState();
    EXPECT_EQ(backwards.viewCachedPieces(), nullptr);
}

TEST_F(BorderFill, TwoLoopsGiveTwoPiecesAndTwoStoredPoints)
{
    auto two = outlineOfSquares({FLOAT_BBOX(5, 5, 20, 20), FLOAT_BBOX(5, 40, 60, 20)});
    ASSERT_NE(two, nullptr);
    OPEN_BORDER_OP op;
    op._set2DBorderOf(two.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::vector<GEOM_COMP *> pieces = shapesOfList(op.viewCachedPieces());
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(shapesOfList(op.viewStoredPoints()).size(), 2u);
    EXPECT_LT(boxOfShape(pieces[0]).right, 30.0f);
    EXPECT_GT(boxOfShape(pieces[1]).left, 30.0f);
    // Asked again with nothing changed, the cache stands.
    SHAPE_LIST *cached = op.viewCachedPieces();
    op._set2DBorderOf(two.get());
    EXPECT_EQ(op.viewCachedPieces(), cached);
    // A changed band is rebuilt; the stored points survive it.
    SHAPE_LIST *points = op.viewStoredPoints();
    op.setBorder(0, 5, 0, 0, 0);
    op._set2DBorderOf(two.get());
    EXPECT_EQ(op.viewStoredPoints(), points);
    EXPECT_NEAR(boxOfList(op.viewCachedPieces()).left, 0.0f, 0.6);
}

// A move carries the stored points, the pieces and the border box along
// without computing the border again; a tiny move changes nothing.
TEST_F(BorderFill, TransformsCarryThePointsAndCurrentPieces)
{
    OPEN_BORDER_OP op;
    op._set2DBorderOf(square.get());
    SHAPE_LIST *pieces = op.viewCachedPieces();
    GEOM_COMP *point = shapesOfList(op.viewStoredPoints())[0];
    const FLOAT_BBOX before = boxOfList(pieces), point_before = boxOfShape(point);
    op.moveBy(5, -3);
    EXPECT_EQ(op.viewCachedPieces(), pieces);
    const FLOAT_BBOX after = boxOfList(pieces);
    EXPECT_FLOAT_EQ(after.left, before.left + 5);
    EXPECT_FLOAT_EQ(after.top, before.top - 3);
    EXPECT_FLOAT_EQ(op.viewBorderBox().left, before.left + 5);
    EXPECT_FLOAT_EQ(boxOfShape(point).left, point_before.left + 5);
    EXPECT_FLOAT_EQ(boxOfShape(point).top, point_before.top - 3);
    float *m = nullptr;
    point->viewTransform(&m);
    EXPECT_FLOAT_EQ(m[2], 5.0f);
    EXPECT_FLOAT_EQ(m[5], -3.0f);
    op.moveBy(0.0005f, 0.0f);
    EXPECT_FLOAT_EQ(boxOfList(pieces).left, after.left);

    // A rotation turns the stored points by the negated angle.
    const FLOAT_POINT anchor(0, 0);
    const FLOAT_BBOX p = boxOfShape(point);
    op.rotate(float(M_PI / 2), anchor);
    const FLOAT_BBOX q = boxOfShape(point);
    const double angle = std::atan2(double(q.top), double(q.left)) - std::atan2(double(p.top), double(p.left));
    EXPECT_NEAR(std::remainder(angle, 2 * M_PI), -M_PI / 2, 1e-3);

    // Once the band changed, transforms leave the stale pieces alone.
    op.setBorder(0, 6, 0, 0, 0);
    const FLOAT_BBOX stale = boxOfList(pieces);
    op.moveBy(7, 0);
    EXPECT_FLOAT_EQ(boxOfList(pieces).left, stale.left);

    // Without stored points nothing moves.
    OPEN_BORDER_OP fresh;
    fresh.moveBy(3, 3);
    EXPECT_EQ(fresh.viewStoredPoints(), nullptr);
}

// After the band shrank, the rendered box still covers the old extent,
// grown by the softness and one pixel.
TEST_F(BorderFill, ARenderedBoxKeepsTheExtentOfAShrunkBand)
{
    const FLOAT_BBOX outline = boxOfShape(square.get());
    OPEN_BORDER_OP op;
    op.setBorder(0, 10, 0, 4, 0);
    BBOX box;
    op.viewRenderedBBoxOf(square.get(), box);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NEAR(box.left, outline.left - 10 - 4 - 1, 1.0);
    op.setBorder(0, 2, 0, 4, 0);
    op.viewRenderedBBoxOf(square.get(), box);
    EXPECT_NEAR(box.left, outline.left - 10 - 4 - 1, 1.0);
    EXPECT_NEAR(box.right, outline.right + 10 + 4 + 1, 1.0);
    // The pieces themselves are the narrow band now.
    EXPECT_NEAR(boxOfList(op.viewCachedPieces()).left, outline.left - 2, 0.6);
}

TEST_F(BorderFill, CopiesAreEquivalentByValue)
{
    OPEN_BORDER_OP op;
    op.setBorder(1, 4, -1, 3, 0);
    op._set2DBorderOf(square.get());
    op.moveBy(2, 2);
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    std::unique_ptr<BRED_OP> copy(made);
    auto *border = dynamic_cast<BORDER_FILL_OP *>(made);
    ASSERT_NE(border, nullptr);
    EXPECT_TRUE(border->isRecorded());
    ASSERT_NE(border->viewStoredPoints(), nullptr);
    EXPECT_NE(border->viewStoredPoints(), op.viewStoredPoints());
    EXPECT_TRUE(op.isEquivalent(border));
    EXPECT_TRUE(border->isEquivalent(&op));
    ASSERT_NE(border->viewCachedPieces(), nullptr);
    EXPECT_NE(border->viewCachedPieces(), op.viewCachedPieces());

    // Copying into an op that has stored points keeps its point objects.
    GEOM_COMP *kept = shapesOfList(border->viewStoredPoints())[0];
    op.moveBy(4, 0);
    op._copyTo(border);
    EXPECT_EQ(shapesOfList(border->viewStoredPoints())[0], kept);
    EXPECT_TRUE(op.isEquivalent(border));

    const struct {
        const char *name;
        void (*change)(OPEN_BORDER_OP &);
    } differences[] = {
        {"softness", [](OPEN_BORDER_OP &o) { o.setBorder(1, 4, -1, 4, 0); }},
        {"pieces-ready flag", [](OPEN_BORDER_OP &o) { o.setBorder(1, 4, -1, 3, 1); }},
        {"outside width", [](OPEN_BORDER_OP &o) { o.setBorder(1, 5, -1, 3, 0); }},
        {"a stored point moved", [](OPEN_BORDER_OP &o) { o.moveBy(1, 0); }},
        {"no stored points", [](OPEN_BORDER_OP &o) { o._clearBorder(); }},
    };
    for (const auto &d : differences) {
        SCOPED_TRACE(d.name);
        OPEN_BORDER_OP other;
        op._copyTo(&other);
        ASSERT_TRUE(op.isEquivalent(&other));
        d.change(other);
        EXPECT_FALSE(op.isEquivalent(&other));
    }
    EXPECT_FALSE(op.isEquivalent(nullptr));
}

TEST_F(BorderFill, TheRecordReadsBackAndADamagedOneIsRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *name;
        int32_t damagedOffset; // a width overwritten with NaN, 0 for none
        bool pointsToOp;       // slot 7 names the op itself
        int32_t code;
    } cases[] = {{"as written", 0, false, 0},
                 {"inside width NaN", BORDER_FILL_INSIDE_OFFSET, false, ERR_DAMAGED_OBJECT},
                 {"centre offset NaN", BORDER_FILL_CENTER_OFFSET, false, ERR_DAMAGED_OBJECT},
                 {"points slot holds an op", 0, true, ERR_DAMAGED_OBJECT}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        OPEN_BORDER_OP op;
        op.setBorder(1.5f, 4.25f, -2.0f, 7, 1);
        op._set2DBorderOf(square.get());
        op.moveBy(3, 1);
        BRED_OP *made = nullptr;
        op.duplicate(nullptr, &made, nullptr);
        auto *copy = dynamic_cast<BORDER_FILL_OP *>(made);
        ASSERT_NE(copy, nullptr);
        file.storeObject(copy);
        SHAPE_LIST *points = copy->viewStoredPoints();
        file.storeObject(points);
        file.flush();
        const int32_t id = copy->viewObjectId();
        const int32_t points_id = points->viewObjectId();
        file.unloadObjects();
        auto &stored = file.entities[id];
        ASSERT_EQ(stored.classNumber, BORDER_FILL_OP_TYPE);
        ASSERT_EQ(stored.size, BORDER_FILL_OP_BODY_BYTES - 4);
        ASSERT_EQ(stored.refs.size(), size_t(BORDER_FILL_OP_REF_SLOTS));
        const unsigned char *own = stored.data.data() - 4;
        EXPECT_EQ(getFloat(own, BORDER_FILL_INSIDE_OFFSET), 1.5f);
        EXPECT_EQ(getFloat(own, BORDER_FILL_OUTSIDE_OFFSET), 4.25f);
        EXPECT_EQ(getFloat(own, BORDER_FILL_CENTER_OFFSET), -2.0f);
        EXPECT_EQ(getU16(own, BORDER_FILL_SOFTNESS_OFFSET), 7);
        EXPECT_EQ(own[BORDER_FILL_READY_OFFSET], 1);
        EXPECT_EQ(own[BORDER_FILL_READY_OFFSET + 1], 0);
        EXPECT_EQ(stored.refs[6], points_id);
        if (c.damagedOffset != 0)
            putFloat(stored.data.data() - 4, size_t(c.damagedOffset), nan);
        if (c.pointsToOp)
            stored.refs[6] = id;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.code != 0) {
            EXPECT_EQ(errorCode[errorLevel], c.code);
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<BORDER_FILL_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewInsideWidth(), 1.5f);
        EXPECT_EQ(back->viewOutsideWidth(), 4.25f);
        EXPECT_EQ(back->viewCenterOffset(), -2.0f);
        EXPECT_EQ(back->viewSoftness(), 7);
        // Every construction starts by computing the border.
        EXPECT_EQ(back->viewPiecesReady(), 0);
        std::vector<GEOM_COMP *> back_points = shapesOfList(back->viewStoredPoints());
        ASSERT_EQ(back_points.size(), 1u);
        ASSERT_NE(back_points[0], nullptr) << errorMessage[errorLevel];
        float *m = nullptr;
        back_points[0]->viewTransform(&m);
        EXPECT_EQ(m[2], 3.0f);
        EXPECT_TRUE(back->isRecorded());
    }
}

// Between two key frames the band widths and the softness move the
// fraction of the way (the softness truncated), the stored points follow
// their places in the frames, and the border is rebuilt at its next use.
TEST_F(BorderFill, KeyFramesInterpolateTheBandAndTheStoredPoints)
{
    const struct {
        const char *name;
        float to[3]; // inside, outside, offset of the second frame
        uint16_t toSoftness;
        float moveX, moveY; // of the second frame's border
        float want[3];
        uint16_t wantSoftness;
    } cases[] = {
        {"the band and the softness change", {2, 7, -1}, 10, 0, 0, {0.5f, 4, -0.25f}, 2},
        {"only the softness changes", {0, 3, 0}, 7, 0, 0, {0, 3, 0}, 1},
        {"the border moved", {0, 3, 0}, 0, 8, -4, {0, 3, 0}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEMP_DIR frames;
        auto *from = new OPEN_BORDER_OP;
        auto *to = new OPEN_BORDER_OP;
        from->_set2DBorderOf(square.get());
        to->_set2DBorderOf(square.get());
        // Both frames carry an earlier move in their points' transforms.
        from->moveBy(3.0f, -1.0f);
        to->moveBy(3.0f, -1.0f);
        to->moveBy(c.moveX, c.moveY);
        to->setBorder(c.to[0], c.to[1], c.to[2], c.toSoftness, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GEOM_COMP *point = shapesOfList(from->viewStoredPoints())[0];
        const FLOAT_BBOX before = boxOfShape(point);
        float *m = nullptr;
        point->viewTransform(&m);
        const std::vector<float> transform_before(m, m + 9);
        ASSERT_EQ(transform_before[2], 3.0f);
        inKeyFrameFiles(frames, from, to, [&](NUMBERED_PERS_FILE &a, NUMBERED_PERS_FILE &b) {
            EXPECT_TRUE(from->interpolate(&a, &b, 0.25f));
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(from->viewInsideWidth(), c.want[0]);
            EXPECT_EQ(from->viewOutsideWidth(), c.want[1]);
            EXPECT_EQ(from->viewCenterOffset(), c.want[2]);
            EXPECT_EQ(from->viewSoftness(), c.wantSoftness);
            EXPECT_TRUE(from->viewBorderChanged());
            const FLOAT_BBOX after = boxOfShape(point);
            EXPECT_FLOAT_EQ(after.left, before.left + c.moveX / 4);
            EXPECT_FLOAT_EQ(after.top, before.top + c.moveY / 4);
            // A point that stayed keeps its transform.
            if (c.moveX == 0 && c.moveY == 0) {
                float *now = nullptr;
                point->viewTransform(&now);
                EXPECT_EQ(std::vector<float>(now, now + 9), transform_before);
            }
        });
    }
    // Frames that do not both hold the op change nothing.
    OPEN_BORDER_OP alone;
    TEMP_DIR frames;
    auto *first = new OPEN_BORDER_OP;
    auto *second = new OPEN_BORDER_OP;
    inKeyFrameFiles(frames, first, second, [&](NUMBERED_PERS_FILE &a, NUMBERED_PERS_FILE &b) {
        EXPECT_FALSE(alone.interpolate(&a, &b, 0.5f));
        EXPECT_FALSE(alone.viewBorderChanged());
    });
}

// Transforms of a text outline over part of its glyphs reach only the
// stored points and pieces of those glyphs; a range over every glyph, or
// none, reaches all.
TEST_F(BorderFill, APartOfATextOutlineMovesOnlyItsOwnPoints)
{
    LENS *lens = addLens(BBOX(10, 5, 60, 30));
    auto *text = new POLY_GC(static_cast<const TY_TEXT *>(nullptr));
    for (int32_t left : {5, 25, 45}) {
        GEOM_COMP *glyph = new RECTANGLE(LONG_POINT(left, 10), LONG_POINT(left + 10, 30), RECTANGLE::newArgs());
        text->addGC(&glyph);
    }
    std::unique_ptr<GEOM_COMP> rectangle(lens->viewRegion()->viewShape());
    lens->viewRegion()->setShape(text);
    const struct {
        const char *name;
        int16_t start, end; // the glyph range, -1 for none
        int32_t first, last;
        std::vector<bool> moved;
    } cases[] = {
        {"no range", -1, -1, 0, -1, {true, true, true}},
        {"the middle glyph", 1, 1, 1, 1, {false, true, false}},
        {"the first two", 0, 1, 0, 1, {true, true, false}},
        {"every glyph", 0, 2, 0, -1, {true, true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        text->setGCIdx(c.start, c.end);
        OPEN_BORDER_OP op;
        op.setRef(1, lens);
        op._set2DBorderOf(text);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        int32_t first = 7, last = 7;
        op._viewAffectedRange(&first, &last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        std::vector<GEOM_COMP *> points = shapesOfList(op.viewStoredPoints());
        std::vector<GEOM_COMP *> pieces = shapesOfList(op.viewCachedPieces());
        ASSERT_EQ(points.size(), 3u);
        ASSERT_EQ(pieces.size(), 3u);
        std::vector<float> point_left, piece_left;
        for (size_t i = 0; i < 3; ++i) {
            point_left.push_back(boxOfShape(points[i]).left);
            piece_left.push_back(boxOfShape(pieces[i]).left);
        }
        op.moveBy(4.0f, 0.0f);
        for (size_t i = 0; i < 3; ++i) {
            const float step = c.moved[i] ? 4.0f : 0.0f;
            EXPECT_FLOAT_EQ(boxOfShape(points[i]).left, point_left[i] + step) << i;
            EXPECT_FLOAT_EQ(boxOfShape(pieces[i]).left, piece_left[i] + step) << i;
        }
        op.setRef(1, nullptr);
    }
    text->setGCIdx(-1, -1);
}

// ---- On a real picture

// A lens whose opacity is fitted to its outline lends the spread to the
// band, measured from the band's own edges: both edges of the band are
// laid at full strength and its middle, deeper than the spread's width,
// not at all (from the lens outline the outer edge would lie outside).
TEST_F(BorderFill, TheBandTakesTheLensSpreadAlongItsOwnEdges)
{
    LENS *lens = addLens(BBOX(10, 20, 40, 30));
    OPACITY_SHAPE_SPREAD fade(OPACITY_SHAPE_SPREAD::newArgs());
    fade.setSpreadType(SPREAD_TYPE_CONTOUR_FITTED);
    fade.setOpacities(1.0f, 0.0f);
    fade.setShapeWithWidth(lens->viewRegion()->viewShape(), 2, 0, FALSE);
    lens->viewRegion()->setOpacitySpread(&fade);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    selectLens(lens);
    BRED editor(picture);
    OPEN_BORDER_OP op;
    op.setBorder(0, 5, 0, 0, 0);
    makeRed(op);
    op.performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The band runs from 40 to 45 on the right, from 5 to 10 above.
    EXPECT_TRUE(isRed(40, 20));
    EXPECT_TRUE(isRed(44, 20));
    EXPECT_TRUE(isRed(30, 5));
    EXPECT_TRUE(isRed(30, 9));
    for (int32_t x : {38, 42, 46})
        EXPECT_TRUE(isGrey(x, 20)) << x;
    EXPECT_TRUE(isGrey(30, 7));
    // The lens keeps its own spread.
    auto *own = dynamic_cast<OPACITY_SHAPE_SPREAD *>(lens->viewRegion()->viewOpacitySpread());
    ASSERT_NE(own, nullptr);
    auto *shape = dynamic_cast<SHAPE_SPREAD *>(own->viewSpread());
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->viewOuterShape(), nullptr);
    EXPECT_NEAR(boxOfShape(shape->viewOuterShape()).left, 20.0f, 0.6f);
}


TEST_F(BorderFill, TheDefaultBandIsPaintedJustOutsideTheFirstSelectedLens)
{
    LENS *first = addLens(BBOX(10, 20, 40, 30));
    LENS *second = addLens(BBOX(10, 50, 60, 30));
    LENS *third = addLens(BBOX(36, 2, 12, 44));
    for (LENS *lens : {first, second, third})
        selectLens(lens);
    BRED editor(picture);
    OPEN_BORDER_OP op;
    makeRed(op);
    op.performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(isRed(42, 20));
    EXPECT_TRUE(isRed(30, 8));
    EXPECT_TRUE(isGrey(30, 20));  // inside the lens
    EXPECT_TRUE(isGrey(46, 20));  // beyond the band
    EXPECT_TRUE(isGrey(48, 20));  // the second lens's edge
    EXPECT_TRUE(isGrey(62, 20));
    EXPECT_TRUE(isGrey(14, 40));  // the third lens's edge
    // The region layer holds what it held before.
    REGION_LAYER *layer = picture->viewRegionLayer();
    const int32_t regions = layer != nullptr ? layer->viewRegionCount() : 0;
    EXPECT_LE(regions, 3);
}

TEST_F(BorderFill, NothingIsPaintedWithoutABandOrALensSelection)
{
    BRED editor(picture);
    // No lens selected: nothing happens and nothing is reported.
    {
        OPEN_BORDER_OP op;
        makeRed(op);
        op.performOn(&editor);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    LENS *lens = addLens(BBOX(10, 20, 40, 30));
    selectLens(lens);
    // Widths 0 and 0: no band, no report.
    {
        OPEN_BORDER_OP op;
        makeRed(op);
        op.setBorder(0, 0, 0, 0, 0);
        op.performOn(&editor);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    EXPECT_EQ(changedPixels(), 0);
    EXPECT_TRUE(session->messages.empty());
    // The mask-out setting is refused with its message.
    REGION_LAYER *layer = picture->viewRegionLayer();
    ASSERT_NE(layer, nullptr);
    layer->setMaskOut();
    {
        OPEN_BORDER_OP op;
        makeRed(op);
        op.performOn(&editor);
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        resetErrorState();
    }
    layer->setMaskIn();
    EXPECT_EQ(session->messages, std::vector<int32_t>{BORDER_FILL_MASK_OUT_TEXT});
    EXPECT_EQ(changedPixels(), 0);
}

// An outline of two loops: one band region, its shape changed for the
// second piece, paints around both.
TEST_F(BorderFill, BothLoopsOfALensGetTheirBand)
{
    LENS *lens = addLens(BBOX(10, 10, 20, 30));
    std::unique_ptr<GEOM_COMP> rectangle(lens->viewRegion()->viewShape());
    lens->viewRegion()->setShape(
        outlineOfSquares({FLOAT_BBOX(10, 10, 20, 30), FLOAT_BBOX(10, 40, 50, 30)}).release());
    selectLens(lens);
    BRED editor(picture);
    OPEN_BORDER_OP op;
    makeRed(op);
    op.performOn(&editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(shapesOfList(op.viewCachedPieces()).size(), 2u);
    EXPECT_TRUE(isRed(22, 20));
    EXPECT_TRUE(isRed(38, 20));
    EXPECT_TRUE(isRed(52, 20));
    EXPECT_TRUE(isGrey(15, 20));
    EXPECT_TRUE(isGrey(30, 20));
    EXPECT_TRUE(isGrey(45, 20));
}

// A recorded copy paints the lens that holds it when replayed.
TEST_F(BorderFill, ARecordedCopyPaintsItsOwnLens)
{
    LENS *lens = addLens(BBOX(10, 20, 40, 30));
    OPEN_BORDER_OP op;
    makeRed(op);
    op.setBorder(2, 2, -5, 0, 0);
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    std::unique_ptr<BRED_OP> copy(made);
    auto *border = dynamic_cast<GRAPHIST_GI_OP *>(made);
    ASSERT_NE(border, nullptr);
    border->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    made->setRef(1, lens);
    made->replayOn(picture);
    made->setRef(1, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // From 3 to 7 pixels inside the left edge at 20.
    EXPECT_TRUE(isGrey(21, 20));
    EXPECT_TRUE(isRed(25, 20));
    EXPECT_TRUE(isGrey(30, 20));
    EXPECT_TRUE(isGrey(18, 20));
}

} // namespace
