// The brush trace on a 60 x 50 picture, driven through the editor's real
// events (press, drags, release) with a hard round brush: the selection
// made is the area the brush swept, Shift, Alt and the combine mode choose
// between a new lens, adding and cutting away, cutting away everything
// deletes the lens, a vector outline becomes a bit mask, the colour limit
// samples every half brush and keeps to connected pixels of the starting
// colour, and a trace without a brush is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/page_pool.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "geometry/ty_text.h"
#include "platform/message_host.h"
#include "resources/string_table.h"
#include "masks/pix_map.h"
#include "paint/area_op.h"
#include "paint/session_paint_op_host.h"
#include "paint/tests/gi_op_test_host.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"
#include "tools/tests/tool_picture_fixture.h"

namespace {

constexpr float TRACE_BRUSH_SIZE = 9.0f;
constexpr int16_t TRACE_NO_KEY = 0;
constexpr int16_t TRACE_SHIFT = 16;
constexpr int16_t TRACE_ALT = -1;

struct TRACE_POINT {
    float x, y;
};

// Distance of a pixel centre from a polyline.
float traceDistance(const std::vector<TRACE_POINT> &path, float px, float py)
{
    float best = 1e9f;
    for (size_t i = 0; i < path.size(); ++i) {
        const TRACE_POINT a = path[i], b = path[i + 1 < path.size() ? i + 1 : i];
        const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        float t = len2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, std::hypot(px - (a.x + t * dx), py - (a.y + t * dy)));
    }
    return best;
}

class BrushTrace : public ToolPictureTest {
protected:
    void SetUp() override
    {
        ToolPictureTest::SetUp();
        brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
        brush->setNominalSize(TRACE_BRUSH_SIZE, TRACE_BRUSH_SIZE);
        brush->setSoftness(0.0f);
        stroke = std::make_unique<FREEHAND_STR>(FALSE);
        host.gc = stroke.get();
        host.brush = brush.get();
        GRAPHIST_GI_OP_HOST::install(&host);
        switcher = session->viewToolSwitcher();
        ASSERT_NE(switcher, nullptr);
        before = switcher->viewCurrentOp();
        switcher->setCurrentOp(&op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        switcher->setCurrentOp(before);
        GRAPHIST_GI_OP_HOST::install(nullptr);
        ToolPictureTest::TearDown();
    }
    // A press, drags through the points and a release, keys on the press.
    void trace(const std::vector<TRACE_POINT> &path, int16_t key = TRACE_NO_KEY)
    {
        DOWN_EVENT down(FLOAT_POINT(path[0].x, path[0].y), key, 0);
        editor->handleEvent(down);
        for (size_t i = 1; i < path.size(); ++i) {
            DRAG_EVENT drag(FLOAT_POINT(path[i].x, path[i].y), 0, 0);
            editor->handleEvent(drag);
        }
        UP_EVENT up(FLOAT_POINT(path.back().x, path.back().y), 0, 0);
        editor->handleEvent(up);
    }
    LENS *selectedLens()
    {
        LENS *lens = nullptr;
        Boolean found = FALSE;
        selection()->viewLensList().viewFirst(&lens, &found);
        return found ? lens : nullptr;
    }
    int32_t lensCount()
    {
        GRAPHIC_LIST *graphics = nullptr;
        picture->_viewGraphicList(&graphics);
        return graphics == nullptr ? 0 : int32_t(graphics->viewCount());
    }
    PIX_MAP *selectedMask()
    {
        LENS *lens = selectedLens();
        GEOM_COMP *outline = lens != nullptr ? lens->viewRegion()->viewShape() : nullptr;
        return outline != nullptr && outline->viewType() == SHAPE_CODE_PIX_MAP ? static_cast<PIX_MAP *>(outline)
                                                                                : nullptr;
    }
    // A lens with a rectangular vector outline, selected.
    LENS *rectangleLens(float l, float t, float r, float b)
    {
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(l, t), FLOAT_POINT(r, b));
        auto *region = new REGION(outline, REGION::newArgs());
        picture->viewRegionLayer()->addRegion(region, FALSE);
        LENS *made = nullptr;
        picture->addLens(region, &made);
        selection()->addLens(made, FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return made;
    }
    // The picture's pixels by a function of the position (grey levels).
    template <class LEVEL> void paintPicture(LEVEL level)
    {
        PIX_STORE *store = nullptr;
        picture->viewTopPixStore(&store);
        ASSERT_NE(store, nullptr);
        uint32_t down = 0, across = 0;
        store->viewTileCounts(&down, &across);
        for (uint32_t r = 0; r < down; ++r)
            for (uint32_t c = 0; c < across; ++c) {
                TILE *tile = nullptr;
                store->editTile(int32_t(r), int32_t(c), &tile);
                ASSERT_NE(tile, nullptr);
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                for (int32_t y = 0; y < layout.height; ++y)
                    for (int32_t x = 0; x < layout.width; ++x) {
                        unsigned char *p = layout.data + ptrdiff_t(y) * layout.row_bytes + ptrdiff_t(x) * 4;
                        p[0] = 255;
                        p[1] = p[2] = p[3] = level(layout.origin_x + x, layout.origin_y + y);
                    }
                store->releaseTile(tile);
            }
    }
    // Every pixel whose centre lies well inside the brush's sweep is set,
    // none well outside it.
    void expectSwept(PIX_MAP *mask, const std::vector<TRACE_POINT> &path)
    {
        const float r = TRACE_BRUSH_SIZE / 2.0f;
        int misses = 0, strays = 0;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 60; ++x) {
                const float d = traceDistance(path, float(x), float(y));
                const bool set = mask->isSet(x, y);
                if (d < r - 1.5f && !set) ++misses;
                if (d > r + 1.0f && set) ++strays;
            }
        EXPECT_EQ(misses, 0) << "pixels under the brush left out";
        EXPECT_EQ(strays, 0) << "pixels away from the brush selected";
    }

    paint_test::TEST_GI_OP_HOST host;
    std::unique_ptr<ELLIPSE_BRUSH> brush;
    std::unique_ptr<FREEHAND_STR> stroke;
    AREA_OP op;
    TOOL_SWITCHER *switcher = nullptr;
    BRED_OP *before = nullptr;
};

const std::vector<TRACE_POINT> TRACE_ACROSS = {{8, 12}, {20, 12}, {34, 14}, {46, 12}};
const std::vector<TRACE_POINT> TRACE_DOWN = {{27, 2}, {27, 20}, {27, 40}};

TEST_F(BrushTrace, SelectsTheAreaTheBrushSwept)
{
    trace(TRACE_ACROSS);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_EQ(selection()->viewMode(), SELECTION_LENS);
    EXPECT_EQ(lensCount(), 1);
    PIX_MAP *mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    expectSwept(mask, TRACE_ACROSS);
    // The stroke is over: nothing is held, no seed is kept.
    EXPECT_EQ(op.viewTarget(), nullptr);
    EXPECT_EQ(op.viewBrush(), nullptr);
    EXPECT_EQ(op.viewFilter()->viewSeedCount(), 0);
    EXPECT_EQ(editor->viewCurrentOp(), nullptr);

    // A bent stroke, a second time with the same tool: a new lens in place
    // of the first.
    const std::vector<TRACE_POINT> bent = {{10, 40}, {30, 25}, {50, 40}};
    trace(bent);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    expectSwept(mask, bent);
    EXPECT_EQ(lensCount(), 2);
    EXPECT_EQ(selection()->viewLensList().viewCount(), 1u);
}

struct TRACE_COMBINE_CASE {
    const char *name;
    int16_t key;
    int32_t combine;
    // What the downward trace does to the lens of the first: 'r' a new lens
    // in its place, 'a' adds, 's' cuts away.
    char effect;
};

class BrushTraceCombine : public BrushTrace, public ::testing::WithParamInterface<TRACE_COMBINE_CASE> {};

TEST_P(BrushTraceCombine, KeysAndModeChooseTheCombination)
{
    const TRACE_COMBINE_CASE &c = GetParam();
    trace(TRACE_ACROSS);
    LENS *first = selectedLens();
    ASSERT_NE(first, nullptr);
    op.setCombineMode(c.combine);
    trace(TRACE_DOWN, c.key);
    op.setCombineMode(SHAPE_SELECT_REPLACE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_EQ(selection()->viewLensList().viewCount(), 1u);
    PIX_MAP *mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(selectedLens() == first, c.effect != 'r');
    EXPECT_EQ(lensCount(), c.effect == 'r' ? 2 : 1);
    // (12, 12) lies on the first trace only, (27, 35) on the second only,
    // (27, 12) on both.
    EXPECT_EQ(bool(mask->isSet(12, 12)), c.effect != 'r');
    EXPECT_EQ(bool(mask->isSet(27, 35)), c.effect != 's');
    EXPECT_EQ(bool(mask->isSet(27, 12)), c.effect != 's');
}

INSTANTIATE_TEST_SUITE_P(Keys, BrushTraceCombine,
                         ::testing::Values(TRACE_COMBINE_CASE{"none_replace_mode", TRACE_NO_KEY, 1, 'r'},
                                           TRACE_COMBINE_CASE{"none_add_mode", TRACE_NO_KEY, 2, 'a'},
                                           TRACE_COMBINE_CASE{"none_subtract_mode", TRACE_NO_KEY, 3, 's'},
                                           TRACE_COMBINE_CASE{"shift", TRACE_SHIFT, 1, 'a'},
                                           TRACE_COMBINE_CASE{"shift_subtract_mode", TRACE_SHIFT, 3, 'a'},
                                           TRACE_COMBINE_CASE{"alt", TRACE_ALT, 1, 's'},
                                           TRACE_COMBINE_CASE{"alt_add_mode", TRACE_ALT, 2, 's'}),
                         [](const ::testing::TestParamInfo<TRACE_COMBINE_CASE> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(BrushTrace, CuttingAwayEverythingDeletesTheLens)
{
    trace({{20, 20}, {30, 20}});
    ASSERT_EQ(lensCount(), 1);
    trace({{10, 20}, {40, 20}}, TRACE_ALT);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(lensCount(), 0);
    EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
}

// A colour-limited trace pressed off the picture reads no pixel there and
// selects nothing rather than an empty lens; the selection it replaced is
// gone all the same.
TEST_F(BrushTrace, LimitedTraceOffThePictureMakesNoLens)
{
    trace(TRACE_ACROSS);
    ASSERT_EQ(lensCount(), 1);
    op.setLimitByColor(TRUE);
    for (const std::vector<TRACE_POINT> &off : {std::vector<TRACE_POINT>{{-20, -30}, {-10, -30}},
                                                std::vector<TRACE_POINT>{{70, 20}, {80, 20}},
                                                std::vector<TRACE_POINT>{{20, 60}, {20, 70}}}) {
        trace(off);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(selection()->viewMode(), SELECTION_NONE) << off[0].x << "," << off[0].y;
    }
    EXPECT_EQ(lensCount(), 1) << "the first lens stays in the picture, unselected";
}

// A lens with a vector outline becomes a bit-mask lens holding the outline's
// pixels and the trace.
TEST_F(BrushTrace, VectorOutlineTurnsIntoAMask)
{
    LENS *lens = rectangleLens(40, 30, 55, 45);
    GEOM_COMP *vector = lens->viewRegion()->viewShape();
    ASSERT_NE(vector->viewType(), SHAPE_CODE_PIX_MAP);
    trace(TRACE_ACROSS, TRACE_SHIFT);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(selectedLens(), lens);
    PIX_MAP *mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isSet(45, 35));
    EXPECT_TRUE(mask->isSet(20, 12));
    EXPECT_FALSE(mask->isSet(30, 25));
    EXPECT_EQ(lensCount(), 1);
}

// A lone selected region (no lens) is traced in place.
TEST_F(BrushTrace, LoneRegionIsTracedInPlace)
{
    auto *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(5, 30), FLOAT_POINT(25, 45));
    auto *region = new REGION(outline, REGION::newArgs());
    picture->viewRegionLayer()->addRegion(region, FALSE);
    selection()->setRegion(region, FALSE);
    ASSERT_EQ(selection()->viewMode(), SELECTION_REGION);
    trace(TRACE_ACROSS, TRACE_SHIFT);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(selection()->viewMode(), SELECTION_REGION);
    EXPECT_EQ(selection()->viewRegion(), region);
    GEOM_COMP *now = region->viewShape();
    ASSERT_EQ(now->viewType(), SHAPE_CODE_PIX_MAP);
    auto *mask = static_cast<PIX_MAP *>(now);
    EXPECT_TRUE(mask->isSet(10, 35));
    EXPECT_TRUE(mask->isSet(40, 12));
    EXPECT_EQ(lensCount(), 0);
}

// A stroke cut short (an event the operation does not know) makes no lens
// of a new mask; a region being traced keeps what the stroke painted so
// far, as a bit mask, its vector outline gone.
TEST_F(BrushTrace, AbortedStrokeMakesNoLensAndKeepsTheEditedMask)
{
    for (const int16_t key : {TRACE_NO_KEY, TRACE_SHIFT}) {
        LENS *lens = key == TRACE_SHIFT ? rectangleLens(40, 30, 55, 45) : nullptr;
        op.acquireData();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(10, 10), key, 0);
        op.handleEvent(down, editor.get(), &done);
        DRAG_EVENT drag(FLOAT_POINT(30, 10), 0, 0);
        op.handleEvent(drag, &done);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(op.viewTarget(), nullptr);
        op._handleEvent(99, drag, &done);
        EXPECT_EQ(errorCode[errorLevel], ERR_UNKNOWN_EVENT_TYPE);
        resetErrorState();
        op.release();
        EXPECT_EQ(op.viewTarget(), nullptr);
        EXPECT_EQ(op.viewShape(), nullptr);
        EXPECT_EQ(op.viewFilter()->viewSeedCount(), 0);
        if (lens == nullptr) {
            EXPECT_EQ(lensCount(), 0);
            continue;
        }
        EXPECT_EQ(lensCount(), 1);
        PIX_MAP *mask = selectedMask();
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->isSet(45, 35));
        EXPECT_TRUE(mask->isSet(20, 10));
    }
}

// A mask shown with a dashed band is drawn solid while it is traced and
// dashed again afterwards.
TEST_F(BrushTrace, DashedBandComesBackAfterTheStroke)
{
    trace(TRACE_ACROSS);
    PIX_MAP *mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    mask->setDashedBand(FALSE);
    op.acquireData();
    Boolean done = FALSE;
    DOWN_EVENT down(FLOAT_POINT(20, 30), TRACE_SHIFT, 0);
    op.handleEvent(down, editor.get(), &done);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(op.viewTarget(), mask);
    EXPECT_FALSE(mask->isDashedBand());
    EXPECT_TRUE(AREA_OP::targetWasDashed);
    UP_EVENT up(FLOAT_POINT(25, 30), 0, 0);
    op.handleEvent(up, &done);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_TRUE(done);
    op.release();
    EXPECT_TRUE(mask->isDashedBand());
    EXPECT_TRUE(mask->isSet(22, 30));
    EXPECT_EQ(selectedMask(), mask);
}

// With the colour limit, the brush takes only the pixels connected to its
// centre that match the colour where the stroke began: a dark bar at rows
// 10 to 14 on white, traced along with a brush wider than the bar.
TEST_F(BrushTrace, ColourLimitKeepsToTheStartingColour)
{
    ASSERT_NO_FATAL_FAILURE(paintPicture([](int32_t, int32_t y) { return y >= 10 && y <= 14 ? 40 : 250; }));
    op.setLimitByColor(TRUE);
    op.setCriteria(COLOR_DIST_MODEL_RGB, 0.1f, 0.1f, 0.1f);
    trace({{10, 12}, {15, 12}, {20, 12}, {25, 12}, {30, 12}});
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    PIX_MAP *mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isSet(12, 10));
    EXPECT_TRUE(mask->isSet(28, 14));
    EXPECT_FALSE(mask->isSet(12, 9)) << "a white pixel under the brush";
    EXPECT_FALSE(mask->isSet(20, 15));
    EXPECT_FALSE(mask->isSet(45, 12)) << "beyond the brush";
    EXPECT_EQ(op.viewFilter()->viewSeedCount(), 0);

    // Started on white, the trace leaves the bar out.
    trace({{10, 7}, {15, 7}, {20, 7}});
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isSet(15, 7));
    EXPECT_FALSE(mask->isSet(15, 10));
}

// Closing the picture after a trace leaves no page of the traced mask held:
// the rows' store gives up every page without a warning and none is parked,
// for a plain trace and for one limited by colour.
class BrushTraceClose : public BrushTrace, public ::testing::WithParamInterface<bool> {};

TEST_P(BrushTraceClose, LeavesNoPageHeld)
{
    PAGE_POOL *pool = PAGE_POOL::viewSessionPool();
    ASSERT_NE(pool, nullptr);
    const int32_t parkedBefore = pool->viewParkedCount();
    op.setLimitByColor(GetParam() ? TRUE : FALSE);
    trace(TRACE_ACROSS);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(selectedMask(), nullptr);
    const std::string console = closeUnsaved();
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(console.find("A page being referenced is removed"), std::string::npos) << console;
    EXPECT_EQ(pool->viewParkedCount(), parkedBefore);
}

INSTANTIATE_TEST_SUITE_P(Limits, BrushTraceClose, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "limited_by_colour" : "plain");
                         });

// A sample is taken once the brush has moved half its size (4 pixels)
// from the last one on either axis: a move of 2 adds nothing, a move of 6
// takes the pixels under the newest piece of the stroke.
TEST_F(BrushTrace, ColourLimitSamplesEveryHalfBrush)
{
    op.setLimitByColor(TRUE);
    trace({{10, 25}, {12, 25}});
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    PIX_MAP *mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isSet(13, 25));
    EXPECT_FALSE(mask->isSet(16, 25)) << "under the brush at 12 only";

    trace({{10, 25}, {12, 25}, {16, 25}});
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isSet(16, 25));
    EXPECT_TRUE(mask->isSet(19, 25));

    // A press near the corner is sampled: no earlier position stands in
    // the way.
    trace({{0, 0}, {1, 0}});
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    mask = selectedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isSet(0, 0));
    EXPECT_TRUE(mask->isSet(2, 2));
}

// Smoothing closes a hole of the colour-limited trace: one white pixel in
// the dark picture, under the brush but never under its centre, stays out
// without smoothing and is filled with it.
TEST_F(BrushTrace, SmoothingFillsAHoleOfTheLimitedTrace)
{
    ASSERT_NO_FATAL_FAILURE(paintPicture([](int32_t x, int32_t y) { return x == 20 && y == 25 ? 250 : 40; }));
    op.setLimitByColor(TRUE);
    for (const auto &[width, filled] : {std::pair<int16_t, bool>{0, false}, {2, true}}) {
        op.setSmoothing(width);
        trace({{12, 24}, {20, 24}, {28, 24}});
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        PIX_MAP *mask = selectedMask();
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->isSet(19, 25));
        EXPECT_EQ(bool(mask->isSet(20, 25)), filled) << width;
    }
    op.setSmoothing(9);
    EXPECT_EQ(op.viewSmoothing(), AREA_OP_MAX_SMOOTHING);
    op.setSmoothing(-1);
    EXPECT_EQ(op.viewSmoothing(), 0);
}

// Without a brush the press shows message 4030 and ends silently; the
// selection is left alone.
TEST_F(BrushTrace, WithoutABrushThePressIsRefused)
{
    trace(TRACE_ACROSS);
    ASSERT_EQ(lensCount(), 1);
    host.brush = nullptr;
    DOWN_EVENT down(FLOAT_POINT(20, 30), 0, 0);
    editor->handleEvent(down);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_STREQ(errorMessage[errorLevel], "");
    resetErrorState();
    EXPECT_EQ(host.invalidBrushShown, 1);
    EXPECT_EQ(editor->viewCurrentOp(), nullptr);
    EXPECT_EQ(lensCount(), 1);
    EXPECT_EQ(selection()->viewMode(), SELECTION_LENS);
}

TEST_F(BrushTrace, PrototypeRowAndPaletteSettings)
{
    installPaintRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    auto *proto = dynamic_cast<AREA_OP *>(OP_PROTOTYPES::viewOp(PROTO_AREA));
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->viewKind(), AREA_OP_KIND);
    EXPECT_EQ(proto->viewLimitByColor(), FALSE);
    EXPECT_EQ(proto->viewSmoothing(), 0);
    int32_t model = 0;
    float t[3] = {};
    proto->viewCriteria(&model, &t[0], &t[1], &t[2]);
    EXPECT_EQ(model, COLOR_DIST_MODEL_RGB);
    EXPECT_FLOAT_EQ(t[0], 0.09f);
    int16_t b[3] = {};
    proto->viewDefaultBrush(&b[0], &b[1], &b[2]);
    EXPECT_EQ((std::vector<int16_t>{b[0], b[1], b[2]}), (std::vector<int16_t>{5, 0, 0}));
    BRED_OP *as_op = proto;
    as_op->setUserBrush(3, 1, 2);
    as_op->setUserSpacing(40);
    as_op->viewUserBrush(&b[0], &b[1], &b[2]);
    EXPECT_EQ((std::vector<int16_t>{b[0], b[1], b[2]}), (std::vector<int16_t>{3, 1, 2}));
    int32_t spacing = 0;
    as_op->viewUserSpacing(&spacing);
    EXPECT_EQ(spacing, 40);
    as_op->viewDefaultSpacing(&spacing);
    EXPECT_EQ(spacing, 25);
    proto->setDefaultBrush(1, 2, 3);
    proto->setDefaultSpacing(10);
    as_op->viewDefaultBrush(&b[0], &b[1], &b[2]);
    EXPECT_EQ((std::vector<int16_t>{b[0], b[1], b[2]}), (std::vector<int16_t>{1, 2, 3}));
    as_op->viewDefaultSpacing(&spacing);
    EXPECT_EQ(spacing, 10);
    OP_PROTOTYPES::destroyAll();
}

} // namespace

namespace {

// Tracing into a lens that holds text asks first: Cancel ends the press
// with the lens, its outline and its text as they were; Proceed strips the
// text and traces.
class BrushTraceText : public BrushTrace {
protected:
    void SetUp() override
    {
        installMessageHost(&messages);
        BrushTrace::SetUp();
    }
    void TearDown() override
    {
        BrushTrace::TearDown();
        installMessageHost(nullptr);
    }
    SCRIPTED_MESSAGE_HOST messages;
};

TEST_F(BrushTraceText, ALensWithTextIsAskedAboutFirst)
{
    const TY_FONT font = TY_FONT::zeroed();
    for (int32_t answer : {1, 0}) { // Cancel, then Proceed
        SCOPED_TRACE(answer);
        LENS *lens = rectangleLens(40, 30, 55, 45);
        lens->viewRegion()->setShapeText(new TY_TEXT("Lens", &font, LONG_POINT(40, 30), 0, 0, 0, 0, FALSE));
        ASSERT_TRUE(lens->viewRegion()->hasText());
        // What the editor goes back to when a press is abandoned.
        picture->storeSelections();
        picture->softCommit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        messages.shown.clear();
        messages.answers = {answer};
        if (answer == 1) {
            // The press ends quietly and the editor rolls back: no stroke.
            DOWN_EVENT down(FLOAT_POINT(TRACE_ACROSS[0].x, TRACE_ACROSS[0].y), TRACE_SHIFT, 0);
            editor->handleEvent(down);
            EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
            resetErrorState();
            EXPECT_EQ(editor->viewCurrentOp(), nullptr);
        } else {
            trace(TRACE_ACROSS, TRACE_SHIFT);
        }
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, loadString(3000));
        LENS *after = selectedLens();
        ASSERT_NE(after, nullptr);
        REGION *region = after->viewRegion();
        if (answer == 1) {
            EXPECT_TRUE(region->hasText());
            EXPECT_NE(region->viewShape()->viewType(), SHAPE_CODE_PIX_MAP);
            EXPECT_EQ(selectedMask(), nullptr);
        } else {
            EXPECT_FALSE(region->hasText());
            PIX_MAP *mask = selectedMask();
            ASSERT_NE(mask, nullptr);
            EXPECT_TRUE(mask->isSet(45, 35));
            EXPECT_TRUE(mask->isSet(20, 12));
        }
        picture->clearSelection(FALSE);
    }
}

} // namespace
