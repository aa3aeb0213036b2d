// The picture's flat-colour box renderer: pixels against a plain model of
// "colour over the old pixel" (with opacity, with a region mask, a box
// across tile edges and past the picture), the display that follows, and
// the integer opacity of a 0..1 opacity.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "geometry/geom_interp.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/tests/copying_canvas.h"
#include "picture/tests/history_picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/quiet_picture_effect.h"
#include "picture/op_bases/rend_params.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

constexpr int32_t SIDE = 64;
constexpr int32_t TILE_SIDE = 32;
using PIXEL4 = std::array<uint8_t, 4>;

// The canvas of these tests: the picture's side.
class SIDE_CANVAS : public COPYING_CANVAS {
public:
    explicit SIDE_CANVAS(PICTURE *p) : COPYING_CANVAS(p, SIDE) {}
};

// A fill interpreter whose shape is a rectangle with its corner pixels cut
// off, handed out at most three rows a call so that a tile takes several
// chunks; it counts the tiles it was given and its endings.
class CUT_RECT_INTERP : public GEOM_INTERP {
public:
    explicit CUT_RECT_INTERP(const BBOX &r) : GEOM_INTERP(newPersArgs(31, 4, 4)), rect(r) { kind = 800; }
    void viewOpBBox(BBOX &box) override { box = rect; }
    void initForInterpreting(int32_t) override { ends = 0; }
    void setROI(const BBOX &given) override
    {
        roi = given;
        row = std::max(roi.top, rect.top);
        ++rois;
    }
    void endInterpreting() override { ++ends; }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        const int32_t last = std::min(rect.bottom, roi.bottom);
        for (int32_t n = 0; n < 3 && row <= last; ++n, ++row) {
            const bool edge = row == rect.top || row == rect.bottom;
            const int32_t left = std::max(rect.left + (edge ? 1 : 0), roi.left);
            const int32_t right = std::min(rect.right - (edge ? 1 : 0), roi.right);
            if (left > right)
                continue;
            PIX_ROW *run = nullptr;
            Boolean full = FALSE;
            list->addPixRow(left, row, right - left + 1, &run, full);
            std::memset(run->viewData(), 255, size_t(right - left + 1));
        }
        *complete = row > last ? TRUE : FALSE;
    }
    bool covers(int32_t x, int32_t y) const
    {
        const bool edge = y == rect.top || y == rect.bottom;
        return y >= rect.top && y <= rect.bottom && x >= rect.left + (edge ? 1 : 0) &&
               x <= rect.right - (edge ? 1 : 0);
    }

    BBOX rect, roi;
    int32_t row = 0, rois = 0, ends = 0;
};

class PictureRenderers : public HistoryPictureTest {
protected:
    void SetUp() override
    {
        HistoryPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                setPixel(work, x, y, {255, uint8_t(x * 3), uint8_t(y * 3), uint8_t(x ^ y)});
    }
    static PIXEL4 pixel(PIX_STORE *store, int32_t x, int32_t y)
    {
        PAGE *page = nullptr;
        store->viewPage((y / TILE_SIDE) * 2 + x / TILE_SIDE, &page);
        PIXEL4 p;
        std::memcpy(p.data(), page->data + ((y % TILE_SIDE) * TILE_SIDE + x % TILE_SIDE) * 4, 4);
        store->freePage(page);
        return p;
    }
    static void setPixel(PIX_STORE *store, int32_t x, int32_t y, const PIXEL4 &p)
    {
        PAGE *page = nullptr;
        store->editPage((y / TILE_SIDE) * 2 + x / TILE_SIDE, &page);
        std::memcpy(page->data + ((y % TILE_SIDE) * TILE_SIDE + x % TILE_SIDE) * 4, p.data(), 4);
        store->freePage(page);
    }
    // Region-mask coverage: a band of full coverage, a band of half and
    // none elsewhere.
    static uint8_t coverage(int32_t x, int32_t y)
    {
        (void)y;
        return x < 20 ? 255 : x < 40 ? 128 : 0;
    }
    // Every pixel against the model of an opaque colour over the pixel it
    // was, by the share alpha(x, y): exact where the share is 0 or 1,
    // within rounding elsewhere.
    template <typename ALPHA>
    void expectColourOver(const std::vector<PIXEL4> &before, const PIXEL4 &colour, ALPHA alpha)
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) {
                const double a = alpha(x, y);
                const PIXEL4 was = before[size_t(y * SIDE + x)];
                const PIXEL4 now = pixel(work, x, y);
                for (int k = 0; k < 4; ++k) {
                    const double want = was[k] + (colour[k] - was[k]) * a;
                    if (a == 0.0 || a == 1.0)
                        ASSERT_EQ(now[k], uint8_t(want)) << x << "," << y << " byte " << k;
                    else
                        ASSERT_LE(std::abs(now[k] - want), 2.0) << x << "," << y << " byte " << k;
                }
            }
    }
    void fillMask()
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) {
                const uint8_t c = coverage(x, y);
                setPixel(mask, x, y, {c, c, c, c});
            }
    }
};

// A fresh picture for each case of a table but the first.
#define NEXT_CASE(first)           \
    if (!(first)) {                \
        TearDown();                \
        SetUp();                   \
        if (HasFatalFailure())     \
            return;                \
    }                              \
    first = false

struct FLAT_CASE {
    const char *name;
    BBOX box;  // top, left, right, bottom
    float opacity;
    Boolean useMask;
};

} // namespace

// An opaque colour over a box: inside the box (and under the mask when it
// is used) each channel moves from the old value towards the colour by
// opacity x coverage; outside, every pixel keeps its own.  Boxes cross the
// tile edges and one reaches past the picture.
TEST_F(PictureRenderers, AFlatBoxMatchesTheModelEveryPixel)
{
    const FLAT_CASE cases[] = {
        {"full opacity across four tiles", BBOX(10, 5, 50, 40), 1.0f, FALSE},
        {"half opacity", BBOX(10, 5, 50, 40), 0.5f, FALSE},
        {"through the region mask", BBOX(0, 0, 63, 63), 1.0f, TRUE},
        {"through the mask at a third", BBOX(30, 12, 45, 33), 0.33f, TRUE},
        {"past the picture's edges", BBOX(-8, 50, 90, 70), 1.0f, FALSE},
        {"wholly outside", BBOX(70, 70, 90, 90), 1.0f, FALSE},
    };
    const std::array<uint8_t, 4> colour = {255, 200, 40, 120};
    bool first = true;
    for (const FLAT_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_CASE(first);
        fillMask();
        std::vector<PIXEL4> before;
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                before.push_back(pixel(work, x, y));
        std::array<uint8_t, 4> paint = colour;
        picture->_renderFlatBox(c.box, reinterpret_cast<char *>(paint.data()), c.opacity, 0, 0, 0xFF, 0, nullptr,
                                c.useMask, FALSE, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        const double o = std::floor(c.opacity * 255.0) / 255.0;
        expectColourOver(before, colour, [&](int32_t x, int32_t y) {
            const bool inside = y >= c.box.top && y <= c.box.bottom && x >= c.box.left && x <= c.box.right;
            return inside ? o * (c.useMask ? coverage(x, y) / 255.0 : 1.0) : 0.0;
        });
    }
}

// After a box render a canvas shows exactly what the store holds; while a
// display hold is on the pixels still change but no canvas is asked to
// redraw.
TEST_F(PictureRenderers, TheDisplayFollowsTheStoreUnlessHeld)
{
    SIDE_CANVAS canvas(picture);
    picture->addCanvasLayer(&canvas);
    picture->REND_LAYER::updateDisplay(BBOX(0, 0, SIDE - 1, SIDE - 1), FALSE);
    ASSERT_NO_PICTURE_ERROR();
    std::array<uint8_t, 4> paint = {255, 10, 20, 30};
    const int32_t shown = canvas.redraws;
    picture->_renderFlatBox(BBOX(20, 20, 43, 50), reinterpret_cast<char *>(paint.data()), 0.7f, 0, 0, 0xFF, 0,
                            nullptr, FALSE, FALSE, FALSE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(canvas.redraws, shown + 1);
    EXPECT_EQ(canvas.asked, BBOX(20, 20, 43, 50));
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x)
            ASSERT_EQ(canvas.surface[size_t(y * SIDE + x)], pixel(work, x, y)) << x << "," << y;

    for (int32_t hold = 0; hold < 2; ++hold) {
        picture->setDisplayHold(hold, TRUE);
        const PIXEL4 old = pixel(work, 0, 0);
        picture->_renderFlatBox(BBOX(0, 0, 3, 3), reinterpret_cast<char *>(paint.data()), 1.0f, 0, 0, 0xFF, 0,
                                nullptr, FALSE, FALSE, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(canvas.redraws, shown + 1) << "hold " << hold;
        EXPECT_NE(pixel(work, 0, 0), old);
        setPixel(work, 0, 0, old);
        picture->setDisplayHold(hold, FALSE);
    }
    picture->removeCanvasLayer(&canvas);
}

// A flat box without a colour is refused and leaves the store alone.
TEST_F(PictureRenderers, ABoxWithoutAColourIsRefused)
{
    const PIXEL4 old = pixel(work, 5, 5);
    picture->_renderFlatBox(BBOX(0, 0, 10, 10), nullptr, 1.0f, 0, 0, 0xFF, 0, nullptr, FALSE, FALSE, FALSE);
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    clearError();
    EXPECT_EQ(pixel(work, 5, 5), old);
}

// Opacity 0..1 becomes an integer opacity truncated toward zero; the
// pixel type without pixels has none; NaN and values past the ends are
// held to the range.
TEST(PictureOpacityValue, TruncatesAndHoldsToTheRange)
{
    const struct {
        float opacity;
        Otype type;
        int32_t value;
    } cases[] = {
        {1.0f, OTYPE_RGBA, 255},
        {0.999f, OTYPE_RGBA, 254},
        {0.5f, OTYPE_RGBA, 127},
        {0.0f, OTYPE_RGBA, 0},
        {0.5f, 13, 127},
        {0.5f, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), OTYPE_RGBA, 0},
        {-0.25f, OTYPE_RGBA, 0},
        {7.0f, OTYPE_RGBA, 255},
        {std::numeric_limits<float>::infinity(), OTYPE_RGBA, 255},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PICTURE::opacityValueOf(c.opacity, c.type), c.value) << c.opacity << " type " << c.type;
}

struct SHAPE_CASE {
    const char *name;
    BBOX rect;  // top, left, right, bottom
    int32_t renderType;
    float opacity;
    Boolean useMask;
};

// A plain colour rendered over a shape, tile by tile and chunk by chunk:
// every pixel against the model of colour over the old pixel by opacity x
// coverage (coverage 1 inside the shape, times the region mask when used);
// replacing sets the colour where the shape is.  A shape outside the
// picture changes nothing yet its interpreter is finished.
TEST_F(PictureRenderers, AShapeInAPlainColourMatchesTheModelEveryPixel)
{
    const SHAPE_CASE cases[] = {
        {"composite, full opacity, four tiles", BBOX(6, 3, 50, 41), 1, 1.0f, FALSE},
        {"composite at 0.6", BBOX(6, 3, 50, 41), 1, 0.6f, FALSE},
        {"composite through the region mask", BBOX(0, 0, 63, 63), 1, 1.0f, TRUE},
        {"composite at 0.4 through the mask", BBOX(25, 10, 45, 40), 1, 0.4f, TRUE},
        {"replace", BBOX(30, 30, 33, 60), 4, 1.0f, FALSE},
        {"past the picture's edges", BBOX(-5, 55, 80, 70), 1, 1.0f, FALSE},
        {"outside the picture", BBOX(64, 64, 90, 90), 1, 1.0f, FALSE},
    };
    bool first = true;
    for (const SHAPE_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_CASE(first);
        fillMask();
        RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        colour.setRGB(0.8f, 0.1f, 0.5f);
        char *bytes = nullptr;
        colour.viewValue(OTYPE_RGBA, &bytes);
        PIXEL4 paint;
        std::memcpy(paint.data(), bytes, 4);
        std::vector<PIXEL4> before;
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                before.push_back(pixel(work, x, y));
        CUT_RECT_INTERP shape(c.rect);
        picture->_render(c.renderType, &shape, c.opacity, &colour, 0, 0, 0xFF, 0, nullptr, TRUE, c.useMask, FALSE,
                         nullptr, nullptr, FALSE, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(shape.ends, 1);
        const double o = std::floor(c.opacity * 255.0) / 255.0;
        expectColourOver(before, paint, [&](int32_t x, int32_t y) {
            return shape.covers(x, y) ? o * (c.useMask ? coverage(x, y) / 255.0 : 1.0) : 0.0;
        });
    }
}

// A render type other than composite (1) or replace (4) fails with -5504
// and "Unknown rendering type"; the tile it opened is given back (the next
// render goes through) and the interpreter is still finished.
TEST_F(PictureRenderers, AnUnknownRenderTypeIsRefusedAndItsTileGivenBack)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(0.2f, 0.4f, 0.6f);
    for (int32_t type : {2, 3, 0}) {
        CUT_RECT_INTERP shape(BBOX(2, 2, 9, 9));
        const PIXEL4 old = pixel(work, 5, 5);
        picture->_render(type, &shape, 1.0f, &colour, 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE, nullptr, nullptr, FALSE,
                         FALSE);
        ASSERT_TRUE(errorPending()) << type;
        EXPECT_EQ(errorCode[errorLevel], -5504);
        EXPECT_STREQ(errorMessage[errorLevel], "Unknown rendering type");
        clearError();
        EXPECT_EQ(shape.ends, 1);
        EXPECT_EQ(pixel(work, 5, 5), old);
    }
    CUT_RECT_INTERP shape(BBOX(2, 2, 9, 9));
    picture->_render(1, &shape, 1.0f, &colour, 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE, nullptr, nullptr, FALSE, FALSE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_NE(pixel(work, 5, 5)[1], 0);
}

namespace {

// A stroke whose pressure list holds exactly the values given, on the heap
// so that a read past its end shows.
class PRESSURE_STROKE : public PIC_TEST_SHAPE {
public:
    explicit PRESSURE_STROKE(const std::vector<int16_t> &values)
        : PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 63, 63)), count(int32_t(values.size())),
          pressures(new int16_t[values.size() + (values.empty() ? 1 : 0)])
    {
        std::copy(values.begin(), values.end(), pressures.get());
    }
    Boolean _freehandFlag107() override { return TRUE; }
    int32_t viewNumOpacityLists() override { return count; }
    void viewOpacityListAt(Ordinal ord, int16_t **pressure_ptr) override { *pressure_ptr = &pressures[ord]; }

    int32_t count;
    std::unique_ptr<int16_t[]> pressures;
};

// A brush interpreter laying 2 x 2 plops along one row, four pixels apart,
// one plop a call; the current brush point's tag is the plop's number.
class PLOP_INTERP : public GEOM_INTERP {
public:
    PLOP_INTERP(int32_t plops, int32_t y) : GEOM_INTERP(newPersArgs(31, 4, 4)), count(plops), top(y)
    {
        kind = 801;
    }
    void viewOpBBox(BBOX &box) override { box = BBOX(top, 0, 4 * count - 3, top + 1); }
    void initForInterpreting(int32_t) override {}
    void endInterpreting() override {}
    void setROI(const BBOX &given) override
    {
        roi = given;
        next = 0;
    }
    void viewCurrBrushPoint(LONG_POINT &point) override
    {
        point = LONG_POINT(4 * current, top);
        point.tag = int16_t(current);
    }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean one_plop) override
    {
        onePlopSeen = onePlopSeen && one_plop;
        for (; next < count; ++next) {
            const int32_t left = 4 * next;
            if (left < roi.left || left > roi.right || top < roi.top || top > roi.bottom)
                continue;
            for (int32_t y = top; y <= top + 1; ++y) {
                PIX_ROW *run = nullptr;
                Boolean full = FALSE;
                list->addPixRow(left, y, 2, &run, full);
                std::memset(run->viewData(), 255, 2);
            }
            current = next++;
            break;
        }
        *complete = next >= count ? TRUE : FALSE;
    }

    int32_t count, top, next = 0, current = 0;
    BBOX roi;
    bool onePlopSeen = true;
};

} // namespace

// Tool painting with a pressure list: each plop's opacity is the stroke's
// opacity scaled by the pressure at its point (255 gives 127 at 0.5, 0
// leaves the pixels alone); plops past the end of a short list keep the
// stroke's opacity and the list is never read past its end.  The record
// keeps the last plop's opacity value.
TEST_F(PictureRenderers, ToolPaintScalesEachPlopByItsPressureWithinTheList)
{
    const std::vector<int16_t> pressures = {255, 0, 128, 255, 0};
    const int32_t plops = 12;  // crosses the tile edge at x = 32
    PRESSURE_STROKE stroke(pressures);
    PLOP_INTERP brush(plops, 20);
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(1.0f, 1.0f, 1.0f);
    std::vector<PIXEL4> before;
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x)
            before.push_back(pixel(work, x, y));
    Rend_Params params;
    params.interpreter = &brush;
    params.shape = &stroke;
    params.source = &colour;
    params.opacity = 0.5f;
    params.render_type = 1;
    params.component_mask = 0xFF;
    params.paint_mode = 1;
    picture->paintWithTool(params);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(params.opacity_value, 127);  // the last plop is past the list
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            const int32_t plop = x / 4;
            const bool painted = (y == 20 || y == 21) && x % 4 < 2 && plop < plops;
            const double pressure = !painted ? 0.0 : plop < int32_t(pressures.size()) ? pressures[size_t(plop)] : 255.0;
            const double a = std::floor(pressure * 0.5) / 255.0;
            const PIXEL4 was = before[size_t(y * SIDE + x)];
            const PIXEL4 now = pixel(work, x, y);
            for (int k = 1; k < 4; ++k)
                ASSERT_LE(std::abs(now[k] - (was[k] + (255 - was[k]) * a)), 2.0) << x << "," << y << " byte " << k;
        }
}

// The paint dispatcher paints modes 1 and 2 (a record whose box misses the
// picture paints nothing) and no other; an effect forces one plop at a
// time.
TEST_F(PictureRenderers, ToolPaintDispatchAndRefusals)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(1.0f, 1.0f, 1.0f);
    const PIXEL4 old = pixel(work, 0, 20);
    // A record for painting the colour at full opacity with the brush.
    auto record = [&](PLOP_INTERP &brush) {
        Rend_Params params;
        params.interpreter = &brush;
        params.source = &colour;
        params.opacity = 1.0f;
        params.render_type = 1;
        return params;
    };
    for (uint8_t mode : {uint8_t(0), uint8_t(2), uint8_t(7)}) {
        PLOP_INTERP brush(3, 20);
        Rend_Params params = record(brush);
        params.paint_mode = mode;
        picture->paintWithTool(params);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(pixel(work, 0, 20), old) << int(mode);
    }
    // An effect makes the brush lay its plops one at a time, whatever the
    // caller asked.
    {
        PLOP_INTERP brush(3, 20);
        Rend_Params params = record(brush);
        QUIET_PICTURE_EFFECT effect;
        params.effect = &effect;
        picture->toolPaint(params, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_TRUE(brush.onePlopSeen);
        setPixel(work, 0, 20, old);
    }
    PLOP_INTERP brush(3, 20);
    Rend_Params params = record(brush);
    picture->toolPaint(params, TRUE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(brush.onePlopSeen);
    EXPECT_NE(pixel(work, 0, 20), old);
}

// The view's reveal and masking commands hand their opacities to the
// picture's two overlays, each to its own.
TEST_F(PictureRenderers, OverlayOpacitiesGoToTheirOwnLayers)
{
    picture->setRevealLayerOpacity(0.75f);
    picture->setOverlayLayerOpacity(0.1f);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(picture->viewRevealLayer()->viewOverlayOpacity(), 0.75f);
    EXPECT_EQ(picture->viewRevealLayer()->viewOpacity(), 191);
    EXPECT_EQ(picture->viewOverlayLayer()->viewOverlayOpacity(), 0.1f);
    EXPECT_EQ(picture->viewOverlayLayer()->viewOpacity(), 25);
}

namespace {

// One setting of the replace bytes and what it leaves on a dark (40) and
// a light (200) grey pixel.
struct REPLACE_CASE {
    const char *name;
    uint8_t combine, condition, components;
    uint32_t range; // paint low, paint high, picture low, picture high
    bool red;       // a red paint, else grey 90
    PIXEL4 dark, light;
    int tolerance;
};

// The replace settings as the fill dialogs name them: Replace, Subtract
// and Add combine the paint with the pixel; If Lighter lays it only where
// the pixel is at least as light as the paint, If Darker only where it is
// at most as light; a range condition tests both lightnesses; combine 3
// takes the chosen components from the paint and keeps the others.
const REPLACE_CASE replaceCases[] = {
    {"replace", 0, 0, 0, 0, false, {255, 90, 90, 90}, {255, 90, 90, 90}, 0},
    {"add", 2, 0, 0, 0, false, {255, 130, 130, 130}, {255, 255, 255, 255}, 0},
    {"subtract", 1, 0, 0, 0, false, {255, 0, 0, 0}, {255, 110, 110, 110}, 0},
    {"replace if lighter", 0, 1, 0, 0, false, {255, 40, 40, 40}, {255, 90, 90, 90}, 0},
    {"replace if darker", 0, 2, 0, 0, false, {255, 90, 90, 90}, {255, 200, 200, 200}, 0},
    {"add if lighter", 2, 1, 0, 0, false, {255, 40, 40, 40}, {255, 255, 255, 255}, 0},
    {"subtract if darker", 1, 2, 0, 0, false, {255, 0, 0, 0}, {255, 200, 200, 200}, 0},
    {"replace where the picture lies in 100-255", 0, 3, 0, 0xFF64FF00u, false, {255, 40, 40, 40},
     {255, 90, 90, 90}, 0},
    {"replace where the paint lies in 128-255", 0, 3, 0, 0xFF00FF80u, false, {255, 40, 40, 40},
     {255, 200, 200, 200}, 0},
    {"hue and saturation from a red paint", 3, 0, 0x18, 0, true, {255, 40, 0, 0}, {255, 200, 0, 0}, 3},
};

} // namespace

// The combine byte and the condition byte reach the compositor each in
// its own place, on the box path (a flat colour) and on the run path (a
// colour through an interpreter's runs).
TEST_F(PictureRenderers, ReplaceSettingsCombineAndTestAsNamed)
{
    bool first = true;
    for (const REPLACE_CASE &c : replaceCases) {
        for (int path = 0; path < 2; ++path) {
            SCOPED_TRACE(std::string(c.name) + (path == 0 ? ", box" : ", runs"));
            NEXT_CASE(first);
            for (int32_t y = 0; y < SIDE; ++y)
                for (int32_t x = 0; x < SIDE; ++x) {
                    const uint8_t g = x < SIDE / 2 ? 40 : 200;
                    setPixel(work, x, y, {255, g, g, g});
                }
            // The runs are tested against the level before the operation.
            work->softCommit();
            ASSERT_NO_PICTURE_ERROR();
            RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
            if (c.red)
                colour.setRGB(1.0f, 0.0f, 0.0f);
            else
                colour.setRGB(90.0f / 255.0f, 90.0f / 255.0f, 90.0f / 255.0f);
            char *bytes = nullptr;
            colour.viewValue(OTYPE_RGBA, &bytes);
            PIXEL4 paint;
            std::memcpy(paint.data(), bytes, 4);
            ASSERT_EQ(paint[1], c.red ? 255 : 90);
            const BBOX area(8, 8, 55, 20);
            if (path == 0) {
                picture->_renderFlatBox(area, reinterpret_cast<char *>(paint.data()), 1.0f, c.combine, c.condition,
                                        c.components, c.range, nullptr, FALSE, FALSE, FALSE);
            } else {
                CUT_RECT_INTERP shape(area);
                picture->_render(1, &shape, 1.0f, &colour, c.combine, c.condition, c.components, c.range, nullptr,
                                 TRUE, FALSE, FALSE, nullptr, nullptr, FALSE, FALSE);
            }
            ASSERT_NO_PICTURE_ERROR();
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(pixel(work, 12, 12)[k], c.dark[k], c.tolerance) << "dark, byte " << k;
                EXPECT_NEAR(pixel(work, 50, 12)[k], c.light[k], c.tolerance) << "light, byte " << k;
            }
            // Outside the area nothing changes.
            EXPECT_EQ(pixel(work, 12, 30), (PIXEL4{255, 40, 40, 40}));
            EXPECT_EQ(pixel(work, 60, 12), (PIXEL4{255, 200, 200, 200}));
        }
    }
}
