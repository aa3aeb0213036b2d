// The outline selection tools on a picture: the smallest shapes that
// select, how Shift, Alt and the combine mode choose between replacing,
// adding and subtracting, subtraction that leaves nothing, bit-mask
// outlines combined in place, a lone region combined by its own outline,
// and the lasso's cleaning.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/page_pool.h"
#include "foundation/pers_types.h"
#include "foundation/ty_path.h"
#include "geometry/geom_interp.h"
#include "geometry/analytic_shape.h"
#include "geometry/freehand_str.h"
#include "geometry/point_list.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "geometry/ty_text.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "masks/tests/pix_map_fixtures.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_set_cal.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"
#include "platform/message_host.h"
#include "picture/render_layers/rband_layer.h"
#include "tools/extract_region_op.h"
#include "tools/grow_op.h"
#include "tools/polygon_op.h"
#include "tools/tests/tool_picture_fixture.h"

namespace {

// The operation bound to the test's editor and picture, as a press binds it.
template <class OP> class BOUND : public OP {
public:
    using OP::OP;
    // Sets the inherited editor and picture pointers directly, which gesture() needs done before
    // it calls noteConstructionBegin. Both are borrowed from the fixture and must outlive the
    // operation.
    void bind(BRED *e, PICTURE *p)
    {
        // The base class depends on the template parameter, so the inherited members are found
        // only through this->; a bare name would not be looked up in OP.
        this->editor = e;
        this->picture = p;
    }
};

// The painting layer's interior fill, which bit-mask outlines take shapes
// in through: the shape's own interior runs.
class INTERIOR_TEST_INTERP : public GEOM_INTERP {
public:
    explicit INTERIOR_TEST_INTERP(const ImplConstr &args) : GEOM_INTERP(args) {}
    void setShape(GEOM_COMP *s) override { target = s; }
    // Touches neither the shape nor the region of interest, which may still be set after it;
    // opening the interior load is left to the first interpretGeom call.
    void initForInterpreting(int32_t) override { started = false; }
    void setROI(const BBOX &r) override { roi = r; }
    // Hands over the shape's interior runs piece by piece. The first call after
    // initForInterpreting opens the load, and later calls carry on from where the last one stopped
    // until the shape reports completion through complete.
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        // The region of interest reaches the shape only here, so a setROI made after the first
        // piece has no effect on the load under way.
        if (!started) {
            target->initForLoadInterior(1);
            target->setInteriorBBox(roi);
            started = true;
        }
        target->loadInterior(list, complete);
    }
    void endInterpreting() override
    {
        // An interpretation can end before a single piece was asked for; the flag keeps a load
        // that was never opened from being closed.
        if (started) target->endLoadInterior();
        started = false;
    }

private:
    // Borrowed, never deleted here. interpretGeom uses it without a null check, so setShape has to
    // come first.
    GEOM_COMP *target = nullptr;
    BBOX roi;
    // True while an interior load is open on the shape: set by the first interpretGeom call,
    // cleared by endInterpreting and by a new initForInterpreting.
    bool started = false;
};

class PolygonSelect : public ToolPictureTest {
protected:
    // The base fixture is set up first, then the interpreter is registered under persistent type
    // 31, so that shapes combined into a bit mask can have their interiors read.
    void SetUp() override
    {
        ToolPictureTest::SetUp();
        // The nothrow form yields null when memory runs out, so the factory reports failure by its
        // result and not by an exception.
        registerPersType(31, [](const ImplConstr &args) -> PERS_OBJECT * {
            return new (std::nothrow) INTERIOR_TEST_INTERP(args);
        });
    }
    // Gives the first lens of the selection's list, or null when the list is empty. It does not
    // show that only one lens is selected; tests that care check the list's count as well.
    LENS *selectedLens()
    {
        LENS *lens = nullptr;
        Boolean found = FALSE;
        selection()->viewLensList().viewFirst(&lens, &found);
        return found ? lens : nullptr;
    }
    // Counts the graphics on the picture, selected or not. A lens that merely loses its selection
    // still counts, which is how the tests tell replacing (a second lens) from combining (the same
    // lens changed).
    int32_t lensCount()
    {
        GRAPHIC_LIST *graphics = nullptr;
        picture->_viewGraphicList(&graphics);
        return graphics == nullptr ? 0 : int32_t(graphics->viewCount());
    }
    // One gesture of the operation, keys as given: the construction shape
    // made from the prototype is drawn by `draw`.
    template <class OP> void gesture(BOUND<OP> &op, bool shift, bool alt, const std::function<void(GEOM_COMP *)> &draw)
    {
        // Binding, keys, construction begin, drawing and construction end must follow in this
        // order, since the operation gets its picture from the binding and the shape to draw on
        // from the begin call.
        op.bind(editor.get(), picture.get());
        // The key states are static members shared by the operations, so both are written on each
        // gesture, false as well as true; otherwise a Shift or Alt from an earlier gesture would
        // leak into the next.
        GEOM_OP::shiftHeldAtBegin = shift ? TRUE : FALSE;
        GEOM_OP::altHeldAtBegin = alt ? TRUE : FALSE;
        GEOM_COMP *made = nullptr;
        op.noteConstructionBegin(LONG_POINT(0, 0), &made);
        // A failed ASSERT returns from this helper only, not from the test that called it, so
        // callers still check the outcome themselves.
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(made, nullptr);
        draw(made);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        // No error check follows the end of the gesture: some outcomes, such as a subtraction that
        // leaves nothing, are reported through the error state, and the calling test decides what
        // it expects there.
        op.noteConstructionEnd();
    }
    // A rectangle gesture of the outline tool over the corners.
    void rectangle(float l, float t, float r, float b, bool shift = false, bool alt = false, int32_t combine = 1)
    {
        // Prototype and operation are made afresh for each rectangle, so no mode or state passes
        // from one call to the next. The prototype is declared first and so outlives the operation
        // that points to it.
        RECTANGLE proto(RECTANGLE::newArgs());
        BOUND<POLYGON_OP> op(&proto);
        // As the combination table below shows, mode 1 replaces, 2 adds and 3 subtracts when no
        // key is held.
        op.setCombineMode(combine);
        gesture(op, shift, alt, [&](GEOM_COMP *made) {
            // The cast relies on the construction shape being of its prototype's class. The
            // corners are set on that shape, while the prototype keeps its own.
            static_cast<RECTANGLE *>(made)->setCorners(FLOAT_POINT(l, t), FLOAT_POINT(r, b));
        });
    }
    FLOAT_BBOX selectedBox()
    {
        LENS *lens = selectedLens();
        // With no lens selected the box comes back as its default constructor leaves it, so
        // callers check the selection before reading numbers from it.
        FLOAT_BBOX box;
        if (lens != nullptr) lens->viewRegion()->viewBBox(box);
        return box;
    }
};

struct THRESHOLD_CASE {
    const char *name;
    // Two opposite corners in picture coordinates, passed to rectangle() in this order; width is r
    // - l and height is b - t.
    float l, t, r, b;
    bool selects;
};

class PolygonThresholds : public PolygonSelect, public ::testing::WithParamInterface<THRESHOLD_CASE> {};

TEST_P(PolygonThresholds, SmallestShapesThatSelect)
{
    const THRESHOLD_CASE &c = GetParam();
    rectangle(c.l, c.t, c.r, c.b);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Selection and picture are checked apart: a shape that is too small must neither become the
    // selection nor leave a stray lens on the picture.
    EXPECT_EQ(selection()->viewMode(), c.selects ? SELECTION_LENS : SELECTION_NONE);
    EXPECT_EQ(lensCount(), c.selects ? 1 : 0);
}

// The limit lies between 1 x 1, which selects nothing, and 1 x 2 or 2 x 1, which do. Length alone
// is not enough: the flat line is 32 wide but 0 high, and the upright one 37 high but 0 wide, and
// neither selects.
INSTANTIATE_TEST_SUITE_P(Boxes, PolygonThresholds,
                         ::testing::Values(THRESHOLD_CASE{"single_point", 10, 10, 10, 10, false},
                                           THRESHOLD_CASE{"one_by_one", 10, 10, 11, 11, false},
                                           THRESHOLD_CASE{"one_by_two", 10, 10, 11, 12, true},
                                           THRESHOLD_CASE{"two_by_one", 10, 10, 12, 11, true},
                                           THRESHOLD_CASE{"plain", 5, 5, 20, 15, true},
                                           THRESHOLD_CASE{"flat_line", 0, 0, 32, 0, false},
                                           THRESHOLD_CASE{"upright_line", 7, 3, 7, 40, false}),
                         [](const ::testing::TestParamInfo<THRESHOLD_CASE> &info) {
                             // gtest builds the test's name from this string, so case names must
                             // be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

struct COMBINE_CASE {
    const char *name;
    // Keys held when the second rectangle is begun; the first is drawn with neither.
    bool shift, alt;
    int32_t combine;
    // What the second rectangle does to the first: 'r' replaces, 'a' adds,
    // 's' subtracts.
    char effect;
};

class PolygonCombine : public PolygonSelect, public ::testing::WithParamInterface<COMBINE_CASE> {};

// A lens over (5, 5)-(25, 20), then a rectangle over (15, 5)-(40, 20).
TEST_P(PolygonCombine, KeysAndModeChooseTheCombination)
{
    const COMBINE_CASE &c = GetParam();
    // Drawn with no keys and the replacing mode, so every case starts from the same single lens.
    rectangle(5, 5, 25, 20);
    ASSERT_EQ(selection()->viewMode(), SELECTION_LENS);
    rectangle(15, 5, 40, 20, c.shift, c.alt, c.combine);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(selection()->viewMode(), SELECTION_LENS);
    EXPECT_EQ(selection()->viewLensList().viewCount(), 1u);
    const FLOAT_BBOX box = selectedBox();
    // Both rectangles span 5 to 20 in height, so the left and right edges tell the results apart:
    // replacing gives 15 to 40, adding joins 5-25 and 15-40 into 5 to 40, and subtracting leaves 5
    // to 15.
    const float left = c.effect == 'r' ? 15.0f : 5.0f;
    const float right = c.effect == 's' ? 15.0f : 40.0f;
    EXPECT_FLOAT_EQ(box.left, left);
    EXPECT_FLOAT_EQ(box.right, right);
    // Replacing changes only the selection: the first lens stays on the picture beside the new
    // one, so there are two. Adding and subtracting reshape the lens that is there.
    EXPECT_EQ(lensCount(), c.effect == 'r' ? 2 : 1);
}

// A single key overrides the mode: Shift adds even in subtract mode, and Alt subtracts even in add
// mode. Both keys together replace, even in subtract mode; with no key the mode decides.
INSTANTIATE_TEST_SUITE_P(Keys, PolygonCombine,
                         ::testing::Values(COMBINE_CASE{"none_replace_mode", false, false, 1, 'r'},
                                           COMBINE_CASE{"none_add_mode", false, false, 2, 'a'},
                                           COMBINE_CASE{"none_subtract_mode", false, false, 3, 's'},
                                           COMBINE_CASE{"shift", true, false, 1, 'a'},
                                           COMBINE_CASE{"shift_subtract_mode", true, false, 3, 'a'},
                                           COMBINE_CASE{"alt", false, true, 1, 's'},
                                           COMBINE_CASE{"alt_add_mode", false, true, 2, 's'},
                                           COMBINE_CASE{"shift_and_alt", true, true, 3, 'r'}),
                         [](const ::testing::TestParamInfo<COMBINE_CASE> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(PolygonSelect, SubtractingTheWholeLensDeletesItSilently)
{
    rectangle(5, 5, 25, 20);
    ASSERT_EQ(lensCount(), 1);
    // Spans 0 to 50 by 0 to 40 with Alt held, so it covers the lens completely and the subtraction
    // leaves no area.
    rectangle(0, 0, 50, 40, false, true);
    // The outline tool reports the emptied lens through the error state although the deletion went
    // through. The lasso and the wand leave no error pending for the same outcome, as their tests
    // below check.
    EXPECT_EQ(errorCode[errorLevel], SHAPE_SELECT_SILENT_ABORT);
    EXPECT_STREQ(errorMessage[errorLevel], "");
    resetErrorState();
    EXPECT_EQ(lensCount(), 0);
    EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
}

// Undo while a shape is still being drawn brings the picture's selection
// back from its last level as a new object: the finished shape becomes a
// lens of the selection the picture has then.
TEST_F(PolygonSelect, AnUndoWhileTheShapeIsDrawnLeavesTheNewLensSelected)
{
    // Commits the picture before the gesture, so that the undo performed while drawing has a level
    // to go back to.
    picture->softCommit();
    RECTANGLE proto(RECTANGLE::newArgs());
    BOUND<POLYGON_OP> op(&proto);
    gesture(op, false, false, [&](GEOM_COMP *made) {
        static_cast<RECTANGLE *>(made)->setCorners(FLOAT_POINT(5, 5), FLOAT_POINT(20, 15));
        // Runs between construction begin and construction end. A selection pointer kept by the
        // operation since the begin would now be out of date, so the end has to ask the picture
        // for its selection again.
        UNDO_OP undo;
        session->performOp(&undo);
    });
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(selection()->viewMode(), SELECTION_LENS);
    EXPECT_EQ(lensCount(), 1);
    EXPECT_FLOAT_EQ(selectedBox().left, 5.0f);
}

// A lone selected region (no lens) with a vector outline combines by the
// outline itself.
TEST_F(PolygonSelect, LoneRegionCombinesByItsOwnOutline)
{
    RECTANGLE proto(RECTANGLE::newArgs());
    proto.setCorners(FLOAT_POINT(5, 5), FLOAT_POINT(25, 20));
    GEOM_COMP *outline = nullptr;
    // The region is given a duplicate because the prototype is a local object that goes away when
    // the test returns.
    proto.duplicate(&outline);
    REGION *region = new REGION(outline, REGION::newArgs());
    // The region goes straight onto the region layer and no lens is made around it, which is why
    // the selection reports a region and not a lens.
    picture->viewRegionLayer()->addRegion(region, FALSE);
    selection()->setRegion(region, FALSE);
    ASSERT_EQ(selection()->viewMode(), SELECTION_REGION);
    // Shift adds 15-40 to the region's 5-25, giving the 5 to 40 checked below.
    rectangle(15, 5, 40, 20, true, false);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    FLOAT_BBOX box;
    region->viewBBox(box);
    EXPECT_FLOAT_EQ(box.left, 5);
    EXPECT_FLOAT_EQ(box.right, 40);
    // Only the addresses are compared. The old outline has been replaced by now, so its pointer
    // must not be followed here.
    EXPECT_NE(region->viewShape(), outline) << "the outline was replaced by the union";
}

class PolygonMask : public PolygonSelect {
protected:
    // Builds a mask in which just the given pixels are set. The caller owns it, and has to release
    // it from the unique_ptr before handing it to a region.
    std::unique_ptr<PIX_MAP> maskOf(const PIXELS &p)
    {
        auto map = std::make_unique<PIX_MAP>(nullptr);
        addPixels(*map, p);
        return map;
    }
};

// A bit-mask outline (as the magic wand makes) grows and shrinks in place.
TEST_F(PolygonMask, BitMaskOutlineChangesInPlace)
{
    PIXELS square;
    // The upper bounds are exclusive, so the square is 10 x 10 pixels, from 5 to 14 each way.
    for (int32_t y = 5; y < 15; ++y)
        for (int32_t x = 5; x < 15; ++x) square.insert({x, y});
    // The raw pointer is kept after the mask goes into the region, because the test needs the same
    // object later, both to prove it was not swapped and to read its pixels.
    PIX_MAP *mask = maskOf(square).release();
    REGION *region = new REGION(mask, REGION::newArgs());
    picture->viewRegionLayer()->addRegion(region, FALSE);
    LENS *lens = nullptr;
    // Two steps: the picture makes the lens around the region, then the selection takes it in.
    // Without the second the rectangles below would have no selected lens to combine with.
    picture->addLens(region, &lens);
    selection()->addLens(lens, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];

    rectangle(10, 5, 30, 14, true, false);
    ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // The same object must still be the outline: a bit mask is changed in place, whereas the
    // vector outline of the lone region above was replaced by a new shape.
    EXPECT_EQ(region->viewShape(), mask);
    // Pixel (25, 10) lies only in the added rectangle and (6, 6) only in the square, so the pair
    // shows a true union.
    EXPECT_TRUE(mask->isSet(25, 10));
    EXPECT_TRUE(mask->isSet(6, 6));

    // Alt cuts away everything left of 12. Pixel (6, 6) goes and (25, 10) stays, and because
    // something is left the lens survives.
    rectangle(0, 0, 12, 40, false, true);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(region->viewShape(), mask);
    EXPECT_FALSE(mask->isSet(6, 6));
    EXPECT_TRUE(mask->isSet(25, 10));
    EXPECT_EQ(lensCount(), 1);
}

class Lasso : public PolygonSelect {
protected:
    // Plays a drawn path as events: a press at the first point, a drag to each later one and a
    // release at the last. The list must not be empty, since its first and last points are read
    // without a check.
    void lasso(const std::vector<FLOAT_POINT> &points, bool alt = false)
    {
        FREEHAND_STR proto(TRUE);
        BOUND<FREESTR_OP> op(&proto);
        gesture(op, false, alt, [&](GEOM_COMP *made) {
            auto *stroke = static_cast<FREEHAND_STR *>(made);
            Boolean done = FALSE;
            DOWN_EVENT down(points[0], 0);
            stroke->handleEvent(down, &done);
            for (size_t i = 1; i < points.size(); ++i) {
                DRAG_EVENT drag(points[i], 0);
                stroke->handleEvent(drag);
            }
            // The last point is delivered twice, once as a drag and once as the release; a path of
            // two points is therefore a press, one drag and a release on the spot.
            UP_EVENT up(points.back());
            stroke->handleEvent(up, &done);
        });
    }
    // Reads the knots of the selected lens's outline in order, copied by value so that they
    // outlive the local list. The result is empty when no lens is selected.
    std::vector<FLOAT_POINT> outlinePoints()
    {
        std::vector<FLOAT_POINT> out;
        LENS *lens = selectedLens();
        if (lens == nullptr) return out;
        POINT_LIST list;
        lens->viewRegion()->viewShape()->loadKnotList(&list);
        for (Ordinal i = 0; i < list.viewCount(); ++i) out.push_back(*list.viewPointAt(i));
        return out;
    }
};

TEST_F(Lasso, FivePointsAreKeptAsDrawnEightAreCleaned)
{
    const std::vector<FLOAT_POINT> five = {{5, 5}, {30, 6}, {32, 25}, {18, 30}, {4, 22}};
    lasso(five);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const std::vector<FLOAT_POINT> kept = outlinePoints();
    // Five knots must come back although lasso() sends the fifth point twice: the repeat at the
    // release adds none.
    ASSERT_EQ(kept.size(), five.size());
    for (size_t i = 0; i < five.size(); ++i) {
        EXPECT_FLOAT_EQ(kept[i].x, five[i].x);
        EXPECT_FLOAT_EQ(kept[i].y, five[i].y);
    }

    // A figure eight: the path crosses itself at (20, 20).  The cleaned
    // outline is the two lobes, no longer one self-crossing loop.
    const std::vector<FLOAT_POINT> eight = {{5, 5},   {20, 20}, {35, 35}, {40, 30}, {35, 5},
                                            {30, 5},  {20, 20}, {5, 35},  {3, 30},  {4, 10}};
    // No key is held, so this makes a new selected lens instead of combining with the first, and
    // selectedLens() below gives the new one.
    lasso(eight);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    LENS *lens = selectedLens();
    ASSERT_NE(lens, nullptr);
    GEOM_COMP *outline = lens->viewRegion()->viewShape();
    EXPECT_EQ(outline->viewType(), SHAPE_CODE_POLYCUR) << "the fitted curve, not the drawn path";
    // Both lobes are inside.
    PIX_MAP *filled = nullptr;
    lens->viewRegion()->ensurePixMap(&filled, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(filled, nullptr);
    // One probe for each lobe: (8, 20) lies left of the crossing and (33, 15) right of it. The
    // drawn path runs round the two lobes in opposite directions, so an outline that kept only one
    // direction would lose a lobe.
    EXPECT_TRUE(filled->isSet(8, 20));
    EXPECT_TRUE(filled->isSet(33, 15));
    // The filled mask may be the outline object itself, which the lens still uses; only a separate
    // one is the test's to delete.
    if (filled != outline) delete filled;
}

TEST_F(Lasso, SubtractingTheWholeLensDeletesItWithoutAnErrorCode)
{
    lasso({{5, 5}, {30, 6}, {32, 25}, {18, 30}, {4, 22}});
    ASSERT_EQ(lensCount(), 1);
    // The four corners enclose all five points of the first path, so the Alt stroke leaves nothing
    // of the lens.
    lasso({{0, 0}, {59, 0}, {59, 49}, {0, 49}}, true);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensCount(), 0);
    // A path of two points selects nothing.
    lasso({{5, 5}, {30, 30}});
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensCount(), 0);
}

} // namespace

namespace {

// The magic wand on the picture: a click selects the area of its colour,
// Alt with the lens selected cuts the area away again, and cutting all of
// it deletes the lens.
class WandSelect : public PolygonSelect {
protected:
    // A dark 20 x 10 block at (10, 10) on the white picture.
    void paintBlock()
    {
        // Writes the pixels tile by tile through the top pixel store, covering every tile, so that
        // the white ground is set here as well as the block.
        PIX_STORE *store = nullptr;
        picture->viewTopPixStore(&store);
        ASSERT_NE(store, nullptr);
        uint32_t down = 0, across = 0;
        store->viewTileCounts(&down, &across);
        for (uint32_t r = 0; r < down; ++r)
            for (uint32_t c = 0; c < across; ++c) {
                TILE *tile = nullptr;
                store->editTile(int32_t(r), int32_t(c), &tile);
                // A failed ASSERT leaves only this function, so the tests call it inside
                // ASSERT_NO_FATAL_FAILURE to stop there themselves.
                ASSERT_NE(tile, nullptr);
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                for (int32_t y = 0; y < layout.height; ++y)
                    for (int32_t x = 0; x < layout.width; ++x) {
                        // The tile's origin turns its local position into picture coordinates, so
                        // a block that crosses tile borders still comes out whole.
                        const int32_t px = layout.origin_x + x, py = layout.origin_y + y;
                        const bool block = px >= 10 && px < 30 && py >= 10 && py < 20;
                        // Pixels are 4 bytes wide and rows are row_bytes apart, which need not
                        // equal width times 4. The offsets are widened to ptrdiff_t before
                        // multiplying, so a large tile cannot overflow an int.
                        unsigned char *p = layout.data + ptrdiff_t(y) * layout.row_bytes + ptrdiff_t(x) * 4;
                        // The first byte is the same everywhere; only the other three set the
                        // block (30) apart from the ground (255).
                        p[0] = 255;
                        p[1] = p[2] = p[3] = block ? 30 : 255;
                    }
                // Pairs with the editTile above; every tile taken for editing is given back before
                // the next one is taken.
                store->releaseTile(tile);
            }
    }
    // A press and a release at one point with no drag between. The wand is passed in, so its
    // criteria and smoothing hold over a series of clicks.
    void click(BOUND<GROW_OP> &wand, float x, float y, bool alt = false, bool shift = false)
    {
        gesture(wand, shift, alt, [&](GEOM_COMP *made) {
            auto *stroke = static_cast<FREEHAND_STR *>(made);
            Boolean done = FALSE;
            DOWN_EVENT down(FLOAT_POINT(x, y), 0);
            stroke->handleEvent(down, &done);
            UP_EVENT up(FLOAT_POINT(x, y));
            stroke->handleEvent(up, &done);
        });
    }
};

TEST_F(WandSelect, ClickSelectsTheBlockAltClickCutsItAway)
{
    ASSERT_NO_FATAL_FAILURE(paintBlock());
    BOUND<GROW_OP> wand;
    // With no smoothing the mask's edge is expected to follow the painted block to the pixel,
    // which the checks below depend on.
    wand.setSmoothing(0);
    wand.setCriteria(901, 0.1f, 0.1f, 0.1f);
    click(wand, 15, 12);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_EQ(selection()->viewMode(), SELECTION_LENS);
    LENS *lens = selectedLens();
    ASSERT_NE(lens, nullptr);
    GEOM_COMP *outline = lens->viewRegion()->viewShape();
    ASSERT_EQ(outline->viewType(), SHAPE_CODE_PIX_MAP);
    PIX_MAP *mask = static_cast<PIX_MAP *>(outline);
    // The block covers 10 to 29 across and 10 to 19 down: its first and last pixels are in, and
    // the neighbours at 30 and 9 are out.
    EXPECT_TRUE(mask->isSet(10, 10));
    EXPECT_TRUE(mask->isSet(29, 19));
    EXPECT_FALSE(mask->isSet(30, 19));
    EXPECT_FALSE(mask->isSet(9, 10));
    // The seeds of a click must be gone once the gesture ends, or the next click with the same
    // wand would start from them too.
    EXPECT_EQ(wand.viewFilter()->viewSeedCount(), 0);
    // The new lens's outline is on show, and only it: the click's own
    // stroke has left the band.
    const std::vector<GEOM_COMP *> *band = picture->viewRbandLayer()->viewShapeList(1);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(*band, std::vector<GEOM_COMP *>{outline});

    // Shift-click on the white adds it: the whole picture.
    click(wand, 45, 40, false, true);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(selectedLens(), lens);
    EXPECT_TRUE(mask->isSet(0, 0));
    EXPECT_TRUE(mask->isSet(15, 15));

    // Alt-click on the block cuts it out again, then on the white: nothing
    // is left and the lens goes.
    click(wand, 20, 15, true);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_FALSE(mask->isSet(15, 15));
    EXPECT_TRUE(mask->isSet(0, 0));
    EXPECT_EQ(lensCount(), 1);
    // The white is all that was left, so this click deletes the lens. From here on lens, outline
    // and mask must no longer be followed.
    click(wand, 50, 5, true);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(lensCount(), 0);
    EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
}

// A lens with a vector outline becomes a bit-mask lens when the wand adds
// to it.
TEST_F(WandSelect, VectorOutlineTurnsIntoAMaskWhenCombined)
{
    ASSERT_NO_FATAL_FAILURE(paintBlock());
    // Lies clear of the block at 10-30 by 10-20, so the combined mask has two separate parts and
    // each can be probed alone.
    rectangle(40, 30, 55, 45);
    ASSERT_EQ(selection()->viewMode(), SELECTION_LENS);
    BOUND<GROW_OP> wand;
    wand.setSmoothing(0);
    wand.setCriteria(901, 0.1f, 0.1f, 0.1f);
    click(wand, 12, 12, false, true);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    LENS *lens = selectedLens();
    ASSERT_NE(lens, nullptr);
    GEOM_COMP *outline = lens->viewRegion()->viewShape();
    ASSERT_EQ(outline->viewType(), SHAPE_CODE_PIX_MAP);
    PIX_MAP *mask = static_cast<PIX_MAP *>(outline);
    // (45, 35) comes from the old rectangle, (15, 15) from the block, and (35, 25) lies between
    // them and must stay clear.
    EXPECT_TRUE(mask->isSet(45, 35));
    EXPECT_TRUE(mask->isSet(15, 15));
    EXPECT_FALSE(mask->isSet(35, 25));
}

// Closing the picture after a click leaves no page of the wand's mask held:
// the rows' store gives up every page without a warning and none is parked,
// whether the mask's rows are still in the session's scratch store or went
// into the file with a save and were read back from there.
struct WAND_CLOSE_CASE {
    const char *name;
    bool savedFirst;
};

class WandClose : public WandSelect, public ::testing::WithParamInterface<WAND_CLOSE_CASE> {};

TEST_P(WandClose, LeavesNoPageHeld)
{
    ASSERT_NO_FATAL_FAILURE(paintBlock());
    PAGE_POOL *pool = PAGE_POOL::viewSessionPool();
    ASSERT_NE(pool, nullptr);
    // The pool belongs to the session and may already hold parked pages, so the count after
    // closing is compared with this one and not with zero.
    const int32_t parkedBefore = pool->viewParkedCount();
    BOUND<GROW_OP> wand;
    wand.setSmoothing(2);
    wand.setCriteria(901, 0.1f, 0.1f, 0.1f);
    click(wand, 15, 12);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    LENS *lens = selectedLens();
    ASSERT_NE(lens, nullptr);
    ASSERT_EQ(lens->viewRegion()->viewShape()->viewType(), SHAPE_CODE_PIX_MAP);
    if (GetParam().savedFirst) {
        picture->flush();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        auto *mask = static_cast<PIX_MAP *>(lens->viewRegion()->viewShape());
        // Reading pixels after the save makes the mask's rows come back from the file, which is
        // the state the close is to be tested in.
        EXPECT_TRUE(mask->isSet(15, 15));
        EXPECT_FALSE(mask->isSet(35, 25));
    }
    // Closes the picture and gives back what was written to the console. The lens and its mask go
    // with the picture and must not be used afterwards.
    const std::string console = closeUnsaved();
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // The warning is looked for in the console text because the check of the error state above
    // would not show it.
    EXPECT_EQ(console.find("A page being referenced is removed"), std::string::npos) << console;
    EXPECT_EQ(pool->viewParkedCount(), parkedBefore);
}

INSTANTIATE_TEST_SUITE_P(Closes, WandClose,
                         ::testing::Values(WAND_CLOSE_CASE{"Unsaved", false}, WAND_CLOSE_CASE{"SavedAndReadBack", true}),
                         [](const ::testing::TestParamInfo<WAND_CLOSE_CASE> &info) { return info.param.name; });

} // namespace

namespace {

class DuplicateShape : public PolygonSelect {};

TEST_F(DuplicateShape, CopiesTheLensOutlineIntoOneNewSelectedLens)
{
    EXTRACT_REGION_OP none;
    // Nothing is selected yet, so the operation has to refuse with this error; it is reset before
    // the real run so that it is not taken for a failure there.
    none.performOn(editor.get());
    EXPECT_EQ(errorCode[errorLevel], ERR_EXTRACT_REGION_MODE);
    EXPECT_STREQ(errorMessage[errorLevel], "Invalid selection mode... Cannot extract region");
    resetErrorState();

    rectangle(5, 6, 25, 20);
    LENS *source = selectedLens();
    ASSERT_NE(source, nullptr);
    GEOM_COMP *source_outline = source->viewRegion()->viewShape();
    EXTRACT_REGION_OP op;
    // The operation is pending from its construction until performOn has done its work.
    EXPECT_TRUE(op.isPending());
    op.performOn(editor.get());
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_FALSE(op.isPending());
    EXPECT_EQ(lensCount(), 2);
    ASSERT_EQ(selection()->viewLensList().viewCount(), 1u);
    LENS *copy = selectedLens();
    // The selection has moved from the source to the copy, so selectedLens() now gives a different
    // lens.
    ASSERT_NE(copy, source);
    EXPECT_EQ(source->viewRegion()->viewShape(), source_outline) << "the source is left alone";
    // The copy must share neither region nor outline with its source, or reshaping one lens would
    // change the other; only the boxes compared below are equal.
    EXPECT_NE(copy->viewRegion(), source->viewRegion());
    EXPECT_NE(copy->viewRegion()->viewShape(), source_outline);
    FLOAT_BBOX a, b;
    source->viewRegion()->viewBBox(a);
    copy->viewRegion()->viewBBox(b);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
    // Only the outline is copied: the new lens starts with no operations and its region with no
    // shadow.
    EXPECT_EQ(copy->viewOpCount(), 0);
    EXPECT_EQ(copy->viewRegion()->viewShadowOp(), nullptr);
}

} // namespace

namespace {

class ToolRows : public PolygonSelect {};

TEST_F(ToolRows, RowsMakeTheSelectionTools)
{
    // The rows have to be installed before constructAll, which makes the prototypes from them.
    installToolPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // Each pair is a prototype row and the kind number that its operation must report.
    const std::pair<int32_t, int32_t> rows[] = {{PROTO_CURVE_SELECT, 68}, {PROTO_POLYGON_SELECT, 70},
                                                {PROTO_BEZIER_SELECT, 98}, {PROTO_PRESET_SHAPE, 69},
                                                {PROTO_FREESTR, 62},       {PROTO_GROW, 63}};
    for (const auto &[row, kind] : rows) {
        BRED_OP *op = OP_PROTOTYPES::viewOp(row);
        ASSERT_NE(op, nullptr) << row;
        EXPECT_EQ(op->viewKind(), kind) << row;
    }
    auto *curve = dynamic_cast<POLYGON_OP *>(OP_PROTOTYPES::viewOp(PROTO_CURVE_SELECT));
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve->viewPrototype(), nullptr);
    // The prototypes sit in static state that outlives this test, so they are destroyed here; the
    // curve pointer is dead after this call.
    OP_PROTOTYPES::destroyAll();
}

} // namespace

namespace {

class PresetShapes : public PolygonSelect {};

// Alt in either key field of the press sizes the preset about the press
// point for that gesture; a press without it sizes from the corner.
TEST_F(PresetShapes, AltPressGrowsFromTheCentre)
{
    BOUND<PRESET_SHAPE_OP> op;
    RECTANGLE given(RECTANGLE::newArgs());
    // The operation keeps its own copy of the shape, so the flag is read from that copy through
    // viewPrototype() and not from the shape given.
    op.setPresetShape(&given);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *preset = dynamic_cast<ANALYTIC_SHAPE *>(op.viewPrototype());
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(static_cast<GEOM_COMP *>(preset), static_cast<GEOM_COMP *>(&given)) << "a copy is kept";
    // The first two numbers are the press's key fields, where 18 in either one means Alt. The two
    // presses without Alt come after the two with it, so they also show that the centred flag is
    // cleared again and does not stick.
    for (const auto &[k1, k2, centred] : {std::tuple<int16_t, int16_t, bool>{18, 0, true}, {0, 18, true},
                                          {16, 0, false}, {0, 0, false}}) {
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(20, 20), k1, k2);
        op.handleEvent(down, editor.get(), &done);
        EXPECT_EQ(bool(preset->viewCentredFlag()), centred) << k1 << "," << k2;
        // The drag the press began ends here.
        op.noteConstructionAbort();
        // A static flag, put back by hand so that the next press in the loop starts as if no
        // construction were under way.
        ANALYTIC_SHAPE::constructionFlag = FALSE;
        resetErrorState();
    }
}

// Combining with a lens that holds text asks first: Cancel leaves the lens,
// its outline and its text as they were and takes the drawn shape off the
// band; Proceed strips the text and combines.  The outline tool, the lasso
// and the wand ask alike.
class TextLensQuestion : public WandSelect {
protected:
    void SetUp() override
    {
        // Installed before the base fixture is set up and removed after it is torn down, so a
        // message raised in either phase still reaches the scripted host.
        installMessageHost(&messages);
        WandSelect::SetUp();
    }
    void TearDown() override
    {
        WandSelect::TearDown();
        // The host is a member of the fixture and is destroyed after this call, so the global
        // pointer to it must be cleared first.
        installMessageHost(nullptr);
    }
    SCRIPTED_MESSAGE_HOST messages;
};

TEST_F(TextLensQuestion, CancelChangesNothingProceedStripsTheText)
{
    ASSERT_NO_FATAL_FAILURE(paintBlock());
    enum TOOL { OUTLINE, LASSO, WAND };
    const struct {
        const char *name;
        TOOL tool;
        int32_t answer; // 0 Proceed, 1 Cancel
    } cases[] = {
        {"outline_proceed", OUTLINE, 0}, {"outline_cancel", OUTLINE, 1}, {"lasso_proceed", LASSO, 0},
        {"lasso_cancel", LASSO, 1},     {"wand_proceed", WAND, 0},       {"wand_cancel", WAND, 1},
    };
    const TY_FONT font = TY_FONT::zeroed();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Lenses of earlier cases stay on the picture; clearing the selection keeps them out of
        // this case's combination.
        picture->clearSelection(FALSE);
        rectangle(35, 30, 50, 45);
        LENS *lens = selectedLens();
        ASSERT_NE(lens, nullptr);
        REGION *region = lens->viewRegion();
        // The outline stays a rectangle and the text is attached to the region, which is enough
        // for the region to count as holding text.
        region->setShapeText(new TY_TEXT("Lens", &font, LONG_POINT(35, 30), 0, 0, 0, 0, FALSE));
        ASSERT_TRUE(region->hasText());
        // Kept to show that Cancel leaves the very same outline object and not an equal copy.
        GEOM_COMP *before = region->viewShape();
        messages.shown.clear();
        // One answer is scripted for one expected question; the count of shown messages is checked
        // after the gesture.
        messages.answers = {c.answer};
        if (c.tool == OUTLINE) {
            rectangle(45, 30, 58, 45, true);
        } else if (c.tool == LASSO) {
            FREEHAND_STR proto(TRUE);
            BOUND<FREESTR_OP> op(&proto);
            // Draws with Shift the same area as the outline case: from (45, 30) by (58, 30) and
            // (58, 45) to the release at (45, 45).
            gesture(op, true, false, [&](GEOM_COMP *made) {
                auto *stroke = static_cast<FREEHAND_STR *>(made);
                Boolean done = FALSE;
                DOWN_EVENT down(FLOAT_POINT(45, 30), 0);
                stroke->handleEvent(down, &done);
                for (const FLOAT_POINT &p : {FLOAT_POINT(58, 30), FLOAT_POINT(58, 45)}) {
                    DRAG_EVENT drag(p, 0);
                    stroke->handleEvent(drag);
                }
                UP_EVENT up(FLOAT_POINT(45, 45));
                stroke->handleEvent(up, &done);
            });
        } else {
            BOUND<GROW_OP> wand;
            wand.setSmoothing(0);
            wand.setCriteria(901, 0.1f, 0.1f, 0.1f);
            // Shift-clicks the painted block, which does not touch the lens, so after Proceed the
            // lens has two separate parts.
            click(wand, 15, 12, false, true);
        }
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text,
                  "Text\nThis lens will be converted.\nThe appearance of this lens will not change, but its text "
                  "will no longer be editable after this operation.\nProceed\tCancel\t");
        // Either answer leaves the same lens selected: Proceed alters its region and does not make
        // a new lens.
        ASSERT_EQ(selectedLens(), lens);
        const std::vector<GEOM_COMP *> *band = picture->viewRbandLayer()->viewShapeList(1);
        const size_t shown = band != nullptr ? band->size() : 0;
        FLOAT_BBOX box;
        region->viewBBox(box);
        if (c.answer == 1) {
            EXPECT_TRUE(region->hasText());
            EXPECT_EQ(region->viewShape(), before);
            EXPECT_FLOAT_EQ(box.left, 35.0f);
            EXPECT_FLOAT_EQ(box.right, 50.0f);
            EXPECT_EQ(shown, 1u) << "only the lens's outline stays on the band";
        } else {
            EXPECT_FALSE(region->hasText());
            // The wand's block reaches left to 10 while the lens ends at 50. The other tools add
            // 45-58 to 35-50, so the left edge stays at 35.
            EXPECT_FLOAT_EQ(box.left, c.tool == WAND ? 10.0f : 35.0f);
            // The right edge would be 58 for the drawn shapes; 57 allows for a slightly different
            // edge, since the three tools build their outlines in different ways.
            EXPECT_GE(box.right, c.tool == WAND ? 50.0f : 57.0f);
        }
    }
    // A glyph outline holds text while it carries a text.
    {
        // Declared before the region whose outline points to it, so it is destroyed after that
        // region.
        TY_TEXT text("Lens", &font, LONG_POINT(0, 0), 0, 0, 0, 0, FALSE);
        REGION with_text(new POLY_GC(&text), REGION::newArgs());
        EXPECT_TRUE(with_text.hasText());
        // The same kind of outline without a text: the answer depends on the text being there, not
        // on the outline's type.
        REGION without_text(new POLY_GC(nullptr), REGION::newArgs());
        EXPECT_FALSE(without_text.hasText());
    }
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // A region without text is combined without a question.
    messages.shown.clear();
    // Drawn without keys, so it makes a new lens with no text and selects it; the Shift rectangle
    // after it then combines with that lens and not with one from the cases above.
    rectangle(35, 30, 50, 45);
    rectangle(45, 30, 58, 45, true);
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
