// The render dispatch and the render data: which area and box a render
// takes, what a suspended picture collects instead of drawing, the pixels
// each path draws against a plain model of "source over the old pixel",
// the record a painting operation gets back, and errors that stop the
// dispatch with the first one pending.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "geometry/border_interp.h"
#include "geometry/rectangle.h"
#include "masks/pix_map.h"
#include "masks/tests/pix_map_fixtures.h"
#include "picture/objects/box_union.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"
#include "picture/op_bases/render_medium.h"
#include "picture/tests/picture_render_fixture.h"
#include "pixels/fast_raster.h"
#include "pixels/source_raster.h"

// In the fixture's own namespace: its names come first, whatever other
// test files compiled with this one open.
namespace render_test {

namespace {

BBOX intBoxOf(GEOM_COMP *shape)
{
    BBOX box;
    shape->viewBBox(box);
    return box;
}

bool inBox(const BBOX &box, int32_t x, int32_t y)
{
    return !box.isEmpty() && x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// A rectangle interpreter over the box of the shape it is given; it
// records what the picture asks of it.  Its kind and in-order flag are
// the test's.
class DISPATCH_BOX_INTERP : public RECT_INTERP {
public:
    explicit DISPATCH_BOX_INTERP(int32_t kind_code) : RECT_INTERP(BBOX(), kind_code) {}
    void setShape(GEOM_COMP *given) override
    {
        shape = given;
        rect = given != nullptr ? intBoxOf(given) : BBOX();
        ++shapesGiven;
    }
    void viewOpBBox(BBOX &box) override
    {
        if (failOpBox)
            reportError(-77, "no operation box", "DISPATCH_BOX_INTERP::viewOpBBox");
        else
            box = rect;
    }
    void setROI(const BBOX &given) override
    {
        RECT_INTERP::setROI(given);
        rois.push_back(given);
    }
    void computeAlphas() override { ++alphas; }
    void viewCurrBrushPoint(LONG_POINT &point) override { point = LONG_POINT(0, 0); }

    int32_t shapesGiven = 0, alphas = 0;
    std::vector<BBOX> rois;
    bool failOpBox = false;
};

// A medium that records what it was given.
class RECORDING_MEDIUM : public RENDER_MEDIUM {
public:
    void prepare(PIX_STORE *store, Otype type) override
    {
        workStore = store;
        pixType = type;
        ++prepared;
    }
    void takeInterpreter(GEOM_INTERP *interp) override { interpreter = interp; }
    void endHook() override { ++ends; }

    PIX_STORE *workStore = nullptr;
    Otype pixType = 0;
    GEOM_INTERP *interpreter = nullptr;
    int32_t prepared = 0, ends = 0;
};

// An attenuator that records the box and pixel type it is prepared for
// and leaves the pixels alone.
class RECORDING_ATTENUATOR : public ATTENUATOR {
public:
    RECORDING_ATTENUATOR() : ATTENUATOR(newPersArgs(ATTENUATOR_LEVEL_TYPE, 4, 4), ATTENUATOR_KIND_TEXTURE) {}
    void setTargetBBox(const BBOX &box) override { target = box; }
    void initForPixelType(Otype type) override { pixType = type; }
    void loadPixelData(PIX_VEC_LIST *) override {}
    void loadPixelData(TILE *, const BBOX &) override {}
    BBOX target;
    Otype pixType = 0;
};

class PictureRenderDispatch : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        // The region layer writes its alphas, one byte a pixel, here.
        regionMask = new FAST_RASTER();
        regionMask->createDefault(SIDE, SIDE, OTYPE_MASK, TILE_SIDE, TILE_SIDE);
        picture->setRegMaskPixStore(regionMask);
        colour.setRGB(0.8f, 0.1f, 0.5f);
        colourPixel = valueOf(colour);
    }
    void TearDown() override
    {
        // The regions and the mask store go while the session's page
        // caches are there; the layer forgets the regions first.
        if (picture != nullptr) {
            picture->viewRegionLayer()->forgetAllRegions();
            picture->setRegMaskPixStore(mask);
        }
        regions.clear();
        delete regionMask;
        regionMask = nullptr;
        RenderTest::TearDown();
    }

    // Suspending redraw and soft commits step every store: the picture
    // then works on the work store, which has the levels for them.
    void useSteppingStore() { picture->setSrcPixStore(work); }

    // A region of full alpha over the pixels of the box, listed in the
    // picture's region layer; none for an empty box.
    void addRegion(const BBOX &box)
    {
        if (box.isEmpty())
            return;
        PIXELS p;
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x)
                p.insert({x, y});
        auto map = std::make_unique<PIX_MAP>(nullptr);
        addPixels(*map, p);
        regions.push_back(std::make_unique<REGION>(map.release(), REGION::newArgs()));
        picture->viewRegionLayer()->addRegion(regions.back().get(), TRUE);
    }
    uint8_t regionAlpha(int32_t x, int32_t y)
    {
        PAGE *page = nullptr;
        regionMask->viewPage((y / TILE_SIDE) * 2 + x / TILE_SIDE, &page);
        const uint8_t a = page->data[(y % TILE_SIDE) * TILE_SIDE + x % TILE_SIDE];
        regionMask->freePage(page);
        return a;
    }
    BBOX frameBox()
    {
        GEOM_COMP *frame = nullptr;
        picture->viewFrameShape(&frame);
        return intBoxOf(frame);
    }
    BBOX renderBox()
    {
        BBOX box;
        picture->viewRenderBBox(&box);
        return box;
    }
    BBOX changedArea()
    {
        BBOX box;
        picture->viewChangedArea(&box);
        return box;
    }
    void render(GEOM_INTERP *interp, GEOM_COMP *shape, SOURCE *source, float opacity = 1.0f,
                uint8_t whole_picture = 0, ATTENUATOR *attenuator = nullptr)
    {
        picture->render(1, interp, shape, whole_picture, OTYPE_RGBA, source, opacity, 0, 0, 0xFF, 0, nullptr,
                        attenuator, nullptr, FALSE, FALSE, FALSE);
    }
    Rend_Params record(GEOM_INTERP *interp, GEOM_COMP *shape, SOURCE *source)
    {
        Rend_Params params;
        params.interpreter = interp;
        params.shape = shape;
        params.source = source;
        params.opacity = 0.5f;
        params.render_type = 1;
        params.component_mask = 0xFF;
        params.pixel_list_type = OTYPE_RGBA;
        return params;
    }
    // The paint over the old pixels by the share a(x, y); exact where the
    // share is 0 or 1.
    template <typename PAINT, typename SHARE>
    void expectOver(const IMAGE &before, PAINT paint_at, SHARE a)
    {
        expectImage(before, [&](int32_t x, int32_t y, const PIXEL4 &was) { return towards(was, paint_at(x, y), a(x, y)); },
                    2);
    }

    FAST_RASTER *regionMask = nullptr;
    RGB_COLOR colour{newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)};
    PIXEL4 colourPixel = {};
    std::vector<std::unique_ptr<REGION>> regions;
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

} // namespace

// While redraw is suspended a render draws nothing, on every path: its box
// (the operation box cut to the replay box) is noted as changed and grows
// the current op layer's pending box.
TEST_F(PictureRenderDispatch, ASuspendedRenderDrawsNothingAndGrowsThePendingBox)
{
    struct CASE {
        const char *name;
        int32_t kind;
        bool shape;        // a shape is given (else the default area)
        bool uniform;      // a colour (else a raster source)
        BBOX expected;
    };
    const CASE cases[] = {
        {"a colour over a shape", 800, true, true, BBOX(40, 50, 63, 63)},
        {"a colour over the frame", 800, false, true, BBOX(0, 0, 63, 63)},
        {"a raster over the frame", 800, false, false, BBOX(0, 0, 63, 63)},
        {"a brush", 801, true, true, BBOX(40, 50, 63, 63)},
    };
    bool first = true;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_CASE(first);
        useSteppingStore();
        SOURCE_RASTER raster;
        raster.setPixStore(work);
        PIC_TEST_SHAPE shape(FLOAT_BBOX(40, 50, 90, 70));
        DISPATCH_BOX_INTERP interp(c.kind);
        const IMAGE before = image(work);
        picture->suspendUpdate();
        render(&interp, c.shape ? &shape : nullptr, c.uniform ? static_cast<SOURCE *>(&colour) : &raster);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(pendingBox(), c.expected);
        EXPECT_EQ(renderBox(), c.expected);
        EXPECT_EQ(changedArea(), c.expected);
        EXPECT_EQ(interp.inits, 0);
        EXPECT_TRUE(image(work) == before);
    }
}

// A colour over a shape through the fill interpreter: every pixel against
// the model, composited at the opacity, and through the region mask when
// the picture has regions (the whole-picture flag does not lift the mask
// from the pixels of a render: it only chooses the default area).
TEST_F(PictureRenderDispatch, AColourOverAShapeMatchesTheModel)
{
    struct CASE {
        const char *name;
        FLOAT_BBOX shape;  // top, left, right, bottom
        float opacity;
        BBOX region;       // empty: no regions
    };
    const CASE cases[] = {
        {"full opacity across four tiles", FLOAT_BBOX(6, 3, 50, 41), 1.0f, BBOX()},
        {"at 0.6", FLOAT_BBOX(6, 3, 50, 41), 0.6f, BBOX()},
        {"past the picture's edges", FLOAT_BBOX(-5, 55, 80, 70), 1.0f, BBOX()},
        {"through a region", FLOAT_BBOX(0, 0, 63, 63), 1.0f, BBOX(10, 20, 40, 50)},
    };
    bool first = true;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_CASE(first);
        addRegion(c.region);
        ASSERT_NO_PICTURE_ERROR();
        PIC_TEST_SHAPE shape(c.shape);
        DISPATCH_BOX_INTERP interp(800);
        const IMAGE before = image(target);
        render(&interp, &shape, &colour, c.opacity);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(interp.ends, 1);
        const BBOX covered = interp.rect;
        const double o = std::floor(c.opacity * 255.0) / 255.0;
        expectOver(before, [&](int32_t, int32_t) { return colourPixel; }, [&](int32_t x, int32_t y) {
            const double mask = c.region.isEmpty() ? 1.0 : regionAlpha(x, y) / 255.0;
            return inBox(covered, x, y) ? o * mask : 0.0;
        });
        EXPECT_EQ(changedArea(), sharedBox(covered, BBOX(0, 0, 63, 63)));
    }
}

// A plain colour over the default area is painted as one value over the
// area's box: the same pixels as the flat box renderer over that box, with
// the region mask where there are regions.  The interpreter is not used.
TEST_F(PictureRenderDispatch, AUniformFillEqualsAFlatBoxOverTheAreasBox)
{
    struct CASE {
        const char *name;
        BBOX region;
        uint8_t whole_picture;
        float opacity;
    };
    const CASE cases[] = {
        {"no regions: the frame", BBOX(), 0, 1.0f},
        {"no regions at 0.3", BBOX(), 0, 0.3f},
        {"a region: its box", BBOX(8, 30, 50, 45), 0, 1.0f},
        {"a region, the whole picture asked for", BBOX(8, 30, 50, 45), 1, 0.7f},
    };
    bool first = true;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_CASE(first);
        addRegion(c.region);
        ASSERT_NO_PICTURE_ERROR();
        const IMAGE before = image(target);
        DISPATCH_BOX_INTERP interp(800);
        render(&interp, nullptr, &colour, c.opacity, c.whole_picture);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(interp.shapesGiven, 0);
        EXPECT_EQ(interp.inits, 0);
        const IMAGE rendered = image(target);
        // A region's outline runs along the outer edges of its pixels.
        const BBOX around(c.region.top, c.region.left, c.region.right + 1, c.region.bottom + 1);
        const BBOX area = c.region.isEmpty() || c.whole_picture != 0 ? frameBox() : around;
        EXPECT_EQ(renderBox(), sharedBox(area, BBOX(0, 0, 63, 63)));

        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                setPixel(target, x, y, before[size_t(y * SIDE + x)]);
        PIXEL4 value = colourPixel;
        picture->_renderFlatBox(area, reinterpret_cast<char *>(value.data()), c.opacity, 0, 0, 0xFF, 0, nullptr,
                                c.region.isEmpty() ? FALSE : TRUE, c.whole_picture, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_TRUE(image(target) == rendered);
        EXPECT_FALSE(rendered == before);
    }
}

// A raster source over a shape: where the shape covers, the source's own
// pixels (opaque, so at full opacity they replace the old ones; at 0.5
// they go half way); elsewhere nothing changes.
TEST_F(PictureRenderDispatch, ARasterSourceOverAShapeMatchesTheModel)
{
    FAST_RASTER source_store;
    source_store.createDefault(SIDE, SIDE, OTYPE_RGBA, TILE_SIDE, TILE_SIDE);
    auto source_pixel = [](int32_t x, int32_t y) { return PIXEL4{255, uint8_t(200 - x), uint8_t(y * 2), 77}; };
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x)
            setPixel(&source_store, x, y, source_pixel(x, y));
    ASSERT_NO_PICTURE_ERROR();
    for (float opacity : {1.0f, 0.5f}) {
        SCOPED_TRACE(opacity);
        SOURCE_RASTER raster;
        raster.setPixStore(&source_store);
        raster.tileKind = SOURCE_TILE_CURRENT;
        PIC_TEST_SHAPE shape(FLOAT_BBOX(10, 4, 45, 60));
        DISPATCH_BOX_INTERP interp(800);
        const IMAGE before = image(target);
        render(&interp, &shape, &raster, opacity);
        ASSERT_NO_PICTURE_ERROR();
        const double o = std::floor(opacity * 255.0) / 255.0;
        expectOver(before, source_pixel,
                   [&](int32_t x, int32_t y) { return inBox(interp.rect, x, y) ? o : 0.0; });
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                setPixel(target, x, y, before[size_t(y * SIDE + x)]);
    }
}

// With regions a raster source is painted through the region mask only
// when the caller asks for it (a colour always is: see above).
TEST_F(PictureRenderDispatch, ARasterSourceIsMaskedByTheRegionsOnlyWhenAsked)
{
    FAST_RASTER source_store;
    source_store.createDefault(SIDE, SIDE, OTYPE_RGBA, TILE_SIDE, TILE_SIDE);
    const PIXEL4 grey = {255, 90, 90, 90};
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x)
            setPixel(&source_store, x, y, grey);
    addRegion(BBOX(12, 6, 30, 40));
    ASSERT_NO_PICTURE_ERROR();
    const IMAGE before = image(target);
    for (Boolean mask_rasters : {FALSE, TRUE}) {
        SCOPED_TRACE(mask_rasters);
        SOURCE_RASTER raster;
        raster.setPixStore(&source_store);
        raster.tileKind = SOURCE_TILE_CURRENT;
        PIC_TEST_SHAPE shape(FLOAT_BBOX(0, 0, 63, 63));
        DISPATCH_BOX_INTERP interp(800);
        picture->render(1, &interp, &shape, 0, OTYPE_RGBA, &raster, 1.0f, 0, 0, 0xFF, 0, nullptr, nullptr, nullptr,
                        FALSE, mask_rasters, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        expectOver(before, [&](int32_t, int32_t) { return grey; },
                   [&](int32_t x, int32_t y) { return mask_rasters ? regionAlpha(x, y) / 255.0 : 1.0; });
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                setPixel(target, x, y, before[size_t(y * SIDE + x)]);
    }
}

// The border interpreter lays the border band of the picture's regions:
// without regions it has nothing to lay, and neither a render nor a
// painting record draws anything.  With a region it is given the region
// layer; the box is the regions' box grown by the outside width, and the
// record paints the band (as the interpreter hands it out on its own)
// through the region mask.
TEST_F(PictureRenderDispatch, TheBorderInterpreterWorksOnTheRegions)
{
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    const IMAGE before = image(target);
    render(&border, nullptr, &colour);
    ASSERT_NO_PICTURE_ERROR();
    Rend_Params nothing = record(&border, nullptr, &colour);
    picture->acquireRenderData(&nothing);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(nothing.paint_mode, 0);
    picture->paintWithTool(nothing);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(image(target) == before);
    BORDER_REGIONS *given = nullptr;
    border.viewRegionLayer(&given);
    clearError();
    EXPECT_EQ(given, nullptr);

    addRegion(BBOX(10, 12, 40, 30));
    ASSERT_NO_PICTURE_ERROR();
    // The band, from a second interpreter over the same regions.
    std::vector<uint8_t> band(size_t(SIDE * SIDE), 0);
    {
        BORDER_INTERP model(BORDER_INTERP::newArgs());
        model.setRegionLayer(picture->viewRegionLayer());
        PIX_VEC_LIST list(4096, OTYPE_MASK);
        model.initForInterpreting(1);
        model.setROI(BBOX(0, 0, 63, 63));
        Boolean complete = FALSE;
        while (!complete && !errorPending()) {
            list.empty();
            model.interpretGeom(&list, &complete, FALSE);
            PIX_VEC *vec = nullptr;
            Boolean found = FALSE;
            for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found)) {
                const bool column = vec->viewKind() == PIX_VEC::COLUMN || vec->viewKind() == PIX_VEC::OWNED_COLUMN;
                for (int32_t i = 0; i < vec->viewCount(); ++i) {
                    const int32_t x = vec->viewX() + (column ? 0 : i);
                    const int32_t y = vec->viewY() + (column ? i : 0);
                    if (x >= 0 && x < SIDE && y >= 0 && y < SIDE)
                        band[size_t(y * SIDE + x)] = vec->viewData()[ptrdiff_t(i) * vec->viewPixelStep()];
                }
            }
        }
        model.endInterpreting();
    }
    ASSERT_NO_PICTURE_ERROR();
    const BBOX band_box(8, 10, 43, 33);
    const IMAGE with_regions = image(target);
    Rend_Params params = record(&border, nullptr, &colour);
    params.opacity = 1.0f;
    picture->acquireRenderData(&params);
    ASSERT_NO_PICTURE_ERROR();
    border.viewRegionLayer(&given);
    EXPECT_EQ(given, static_cast<BORDER_REGIONS *>(picture->viewRegionLayer()));
    EXPECT_EQ(renderBox(), band_box);
    EXPECT_TRUE(params.use_region_mask);
    picture->paintWithTool(params);
    ASSERT_NO_PICTURE_ERROR();
    int32_t painted = 0;
    expectOver(with_regions, [&](int32_t, int32_t) { return colourPixel; }, [&](int32_t x, int32_t y) {
        const double share = band[size_t(y * SIDE + x)] / 255.0 * regionAlpha(x, y) / 255.0;
        painted += share > 0.0 ? 1 : 0;
        return share;
    });
    EXPECT_GT(painted, 0);
    // The render dispatch lays the same band again (it never asks the
    // border interpreter for a shape, which it has none of).
    const IMAGE painted_once = image(target);
    render(&border, nullptr, &colour);
    ASSERT_NO_PICTURE_ERROR();
    expectOver(painted_once, [&](int32_t, int32_t) { return colourPixel; },
               [&](int32_t x, int32_t y) { return band[size_t(y * SIDE + x)] / 255.0 * regionAlpha(x, y) / 255.0; });

    // A render on a suspended picture: the band's box is pending.
    BORDER_INTERP other(BORDER_INTERP::newArgs());
    useSteppingStore();
    picture->suspendUpdate();
    render(&other, nullptr, &colour);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(pendingBox(), band_box);
}

// Brushes and other interpreters that lay their plops in order are
// rendered in stroke order (one region of interest, the whole render
// box); the others tile by tile.
TEST_F(PictureRenderDispatch, AnInOrderInterpreterIsRenderedInStrokeOrder)
{
    for (Boolean in_order : {FALSE, TRUE}) {
        SCOPED_TRACE(in_order);
        PIC_TEST_SHAPE shape(FLOAT_BBOX(5, 5, 50, 20));
        DISPATCH_BOX_INTERP brush(801);
        brush.setInOrder(in_order);
        const IMAGE before = image(target);
        render(&brush, &shape, &colour);
        ASSERT_NO_PICTURE_ERROR();
        if (in_order)
            EXPECT_EQ(brush.rois, std::vector<BBOX>{BBOX(5, 5, 50, 20)});
        else
            EXPECT_EQ(brush.rois.size(), 2u);
        expectOver(before, [&](int32_t, int32_t) { return colourPixel; },
                   [&](int32_t x, int32_t y) { return inBox(brush.rect, x, y) ? 1.0 : 0.0; });
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                setPixel(target, x, y, before[size_t(y * SIDE + x)]);
    }
}

// With an attenuator the default area's box prepares it, whatever shape
// is given (here on a suspended picture, which draws nothing).
TEST_F(PictureRenderDispatch, AnAttenuatorIsPreparedForTheDefaultAreasBox)
{
    RECORDING_ATTENUATOR attenuator;
    PIC_TEST_SHAPE shape(FLOAT_BBOX(5, 5, 20, 20));
    DISPATCH_BOX_INTERP interp(800);
    useSteppingStore();
    picture->suspendUpdate();
    render(&interp, &shape, &colour, 1.0f, 0, &attenuator);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(attenuator.target, frameBox());
    EXPECT_EQ(pendingBox(), BBOX(5, 5, 20, 20));
}

// The record of a fill over the default area without regions: an
// axis-aligned frame is used one pixel wider and higher, as a copy (the
// stored frame keeps its corners, and a second call gives the same area).
// A colour is prepared for box painting, a raster for tool painting.
TEST_F(PictureRenderDispatch, AcquiringAFillOverTheFrameExtendsItByOnePixel)
{
    const BBOX frame = frameBox();
    const BBOX extended(frame.top, frame.left, frame.right + 1, frame.bottom + 1);
    SOURCE_RASTER raster;
    raster.setPixStore(target);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        DISPATCH_BOX_INTERP interp(800);
        Rend_Params params = record(&interp, nullptr, &raster);
        picture->acquireRenderData(&params);
        ASSERT_NO_PICTURE_ERROR();
        GEOM_COMP *area = nullptr;
        interp.viewShape(&area);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(intBoxOf(area), extended);
        EXPECT_EQ(frameBox(), frame);
        EXPECT_EQ(renderBox(), BBOX(0, 0, 63, 63));
        EXPECT_TRUE(params.prepared);
        EXPECT_EQ(params.paint_mode, 1);

        Rend_Params flat = record(&interp, nullptr, &colour);
        picture->acquireRenderData(&flat);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(flat.box, extended);
        EXPECT_EQ(flat.paint_mode, 2);
        EXPECT_FALSE(flat.prepared);
        ASSERT_NE(flat.colour, nullptr);
        EXPECT_EQ(std::memcmp(flat.colour, colourPixel.data(), 4), 0);
    }
    // With regions the area is the one around them, as it is.
    addRegion(BBOX(3, 4, 20, 25));
    DISPATCH_BOX_INTERP interp(800);
    Rend_Params params = record(&interp, nullptr, &raster);
    picture->acquireRenderData(&params);
    ASSERT_NO_PICTURE_ERROR();
    GEOM_COMP *area = nullptr;
    interp.viewShape(&area);
    EXPECT_EQ(intBoxOf(area), BBOX(3, 4, 21, 26));
    EXPECT_TRUE(params.use_region_mask);
    // A colour over a shape of its own is painted through the shape's
    // runs, not over the shape's box.
    PIC_TEST_SHAPE shape(FLOAT_BBOX(5, 6, 30, 20));
    Rend_Params shaped = record(&interp, &shape, &colour);
    picture->acquireRenderData(&shaped);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(shaped.paint_mode, 1);
    EXPECT_EQ(shaped.pixel_list_type, OTYPE_MASK);
}

// What the preparation for tool painting leaves in the record, by source
// and medium: a colour in the picture's own type is painted as coverage
// (pixel type 2) unless a medium reads the pixels; the medium is prepared
// with the work store and given the interpreter, and its end hook runs
// once the paint's area is noted (for brushes and line brushes alike).
TEST_F(PictureRenderDispatch, ThePreparationFillsTheRecordForToolPainting)
{
    struct CASE {
        const char *name;
        int32_t kind;
        bool colourSource;
        bool medium;
        uint8_t condition;
        Otype listType;
    };
    const CASE cases[] = {
        {"a colour: coverage only", 801, true, false, 0, OTYPE_MASK},
        {"a colour with a medium", 801, true, true, 0, OTYPE_RGBA},
        {"a raster", 801, false, false, 1, OTYPE_RGBA},
        {"a raster with a medium", 801, false, true, 0, OTYPE_RGBA},
        {"a line brush", 803, false, true, 0, OTYPE_RGBA},
    };
    RGB_COLOR second(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    second.setRGB(0.0f, 1.0f, 0.0f);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        SOURCE_RASTER raster;
        raster.setPixStore(target);
        RECORDING_MEDIUM medium;
        PIC_TEST_SHAPE stroke(FLOAT_BBOX(2, 3, 12, 40));
        DISPATCH_BOX_INTERP brush(c.kind);
        Rend_Params params =
            record(&brush, &stroke, c.colourSource ? static_cast<SOURCE *>(&colour) : &raster);
        params.condition = c.condition;
        params.secondary = &second;
        params.medium = c.medium ? &medium : nullptr;
        picture->acquireRenderData(&params);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(brush.alphas, 1);
        EXPECT_TRUE(params.prepared);
        EXPECT_EQ(params.paint_mode, 1);
        EXPECT_EQ(params.pixel_list_type, c.listType);
        ASSERT_NE(params.pixel_list, nullptr);
        EXPECT_EQ(params.pixel_list->viewPixelType(), c.listType);
        EXPECT_EQ(params.pixel_list->viewCount(), 0);
        EXPECT_EQ(params.opacity_value, 127);
        EXPECT_EQ(params.plain, c.condition == 0 ? TRUE : FALSE);
        ASSERT_NE(params.secondary_colour, nullptr);
        EXPECT_EQ(uint8_t(params.secondary_colour[2]), 255);
        EXPECT_EQ(params.colour != nullptr, c.colourSource);
        EXPECT_EQ(renderBox(), BBOX(2, 3, 12, 40));
        EXPECT_EQ(medium.prepared, c.medium ? 1 : 0);
        if (c.medium) {
            PIX_STORE *work_store = nullptr;
            picture->viewWorkPixStore(&work_store);
            EXPECT_EQ(medium.workStore, work_store);
            EXPECT_EQ(medium.pixType, c.listType);
            EXPECT_EQ(medium.interpreter, &brush);
        }
        // The stroke grew while it was painted.
        PIC_TEST_SHAPE longer(FLOAT_BBOX(2, 3, 30, 70));
        params.shape = &longer;
        picture->noteRenderArea(&params);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(renderBox(), BBOX(2, 3, 30, 63));
        EXPECT_EQ(changedArea(), BBOX(2, 3, 30, 63));
        EXPECT_EQ(medium.ends, c.medium ? 1 : 0);
    }
}

// A suspended picture acquires nothing: the box is pending damage, the
// record is not prepared and no medium is touched.  The border interpreter
// without regions acquires nothing either.
TEST_F(PictureRenderDispatch, ASuspendedPictureOnlyNotesTheRecordsBox)
{
    BORDER_INTERP border(BORDER_INTERP::newArgs());
    Rend_Params borders = record(&border, nullptr, &colour);
    picture->acquireRenderData(&borders);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(borders.paint_mode, 0);

    RECORDING_MEDIUM medium;
    PIC_TEST_SHAPE stroke(FLOAT_BBOX(10, 20, 30, 40));
    DISPATCH_BOX_INTERP brush(801);
    Rend_Params params = record(&brush, &stroke, &colour);
    params.medium = &medium;
    useSteppingStore();
    picture->suspendUpdate();
    picture->acquireRenderData(&params);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(params.prepared);
    EXPECT_EQ(params.paint_mode, 0);
    EXPECT_EQ(params.pixel_list, nullptr);
    EXPECT_EQ(medium.prepared, 0);
    EXPECT_EQ(pendingBox(), BBOX(10, 20, 30, 40));

    DISPATCH_BOX_INTERP fill(800);
    Rend_Params flat = record(&fill, nullptr, &colour);
    picture->acquireRenderData(&flat);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(flat.paint_mode, 0);
    EXPECT_EQ(pendingBox(), BBOX(0, 0, 63, 63));
}

// The first error stops a render or an acquisition and stays pending:
// nothing is drawn, nothing is prepared.
TEST_F(PictureRenderDispatch, TheFirstErrorStopsTheDispatchAndStaysPending)
{
    PIC_TEST_SHAPE shape(FLOAT_BBOX(5, 5, 50, 50));
    const IMAGE before = image(target);
    {
        DISPATCH_BOX_INTERP interp(800);
        interp.failOpBox = true;
        render(&interp, &shape, &colour);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], -77);
        clearError();
        EXPECT_EQ(interp.inits, 0);
    }
    {
        DISPATCH_BOX_INTERP brush(801);
        brush.failOpBox = true;
        Rend_Params params = record(&brush, &shape, &colour);
        picture->acquireRenderData(&params);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], -77);
        clearError();
        EXPECT_FALSE(params.prepared);
        EXPECT_EQ(params.paint_mode, 0);
    }
    {
        DISPATCH_BOX_INTERP interp(800);
        render(&interp, &shape, nullptr);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        clearError();
        Rend_Params params = record(&interp, &shape, nullptr);
        picture->acquireRenderData(&params);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        clearError();
    }
    EXPECT_TRUE(image(target) == before);
}

// The object file's own soft commit keeps the objects as they are, edits
// to loaded objects included, and leaves the stores alone: a soft
// rollback after it takes back the later pixels and objects only.
TEST_F(PictureRenderDispatch, SoftCommittingTheObjectsLeavesTheStores)
{
    useSteppingStore();
    addValue(1);
    picture->softCommit();
    ASSERT_NO_PICTURE_ERROR();
    changeLastValue(2);
    const uint64_t before = checksum(*work);
    paint(*work, 0, 0, 99);
    picture->softCommitObjects();
    ASSERT_NO_PICTURE_ERROR();
    addValue(3);
    picture->softRollback();
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(values(), std::vector<int32_t>{2});
    EXPECT_EQ(checksum(*work), before);
}

}  // namespace render_test
