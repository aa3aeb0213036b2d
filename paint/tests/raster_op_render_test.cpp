// How the raster operation gets and draws its raster: pixels handed over
// or given, the working copy at the editor's reduction, the valid-box
// clipping and cropping of resampled copies, a recorded copy replayed
// through the region mask and a new op capturing the pixels under the
// selected lens.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "effects/tests/picture_fixtures.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/ellipse_brush.h"
#include "picture/op_bases/rend_params.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "paint/fill_interp.h"
#include "paint/raster_op.h"
#include "paint/session_gi_op_host.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/fast_raster.h"
#include "pixels/simple_raster.h"
#include "platform/message_host.h"

namespace {

// A raster op whose hooks read the picture's own pixels in place, and
// whose editor shows the picture at a reduction the test sets.
class RENDERING_RASTER_OP : public RASTER_OP {
public:
    RENDERING_RASTER_OP() : RASTER_OP(newPersArgs(5, RASTER_OP_BODY_END, RASTER_OP_REF_BYTES)) {}
    // The hooks answer from the public fields below, so a test steers the op by assigning to them
    // before the call it examines. An offset of (6, 0) makes the op read 6 pixels to the left of
    // where it draws.
    void getOffset(const LONG_POINT &, LONG_POINT &offset) override { offset = sourceOffset; }
    void getLimitBBox(const LONG_POINT &, BBOX &box) override { box = limit; }
    // Hands out the bare pointer, with no copy made. The store stays with whoever set it, usually
    // the picture, so it has to outlive the op's use of it.
    void getSrcPixStore(PIX_STORE **store) override { *store = source; }
    using RASTER_OP::_acqData;
    using RASTER_OP::_prepareWorking;
    using RASTER_OP::_releaseData;
    using RASTER_OP::_takeWorkingCopy;
    using RASTER_OP::setWorkPicture;
    // Zero means no override, and the base class's own kind then applies. The tests set a non-zero
    // kind to reach behaviour that depends on it.
    int32_t viewKind() override { return kind != 0 ? kind : RASTER_OP::viewKind(); }
    // Writes the flag byte straight into the op's persistent body at its fixed offset, so the op
    // sees it as part of its stored state.
    void setWholePicture(bool whole) { body[gi_op_offsets::REGION_LAYER_FLAG] = whole ? 1 : 0; }
    PIX_STORE *source = nullptr;
    LONG_POINT sourceOffset;
    BBOX limit;
    int32_t editorReduction = 1;
    int32_t kind = 0;

protected:
    int32_t viewEditorReduction() override { return editorReduction; }
};


// Builds a w by h store from a function of (x, y). The pixel value is read from its high byte
// down, alpha first: 0xFF336699 becomes the bytes FF 33 66 99. The store is allocated here and the
// caller must free it or pass it on.
SIMPLE_RASTER *renderStoreOf(uint32_t w, uint32_t h, const std::function<uint32_t(int32_t, int32_t)> &pixel)
{
    auto *store = new SIMPLE_RASTER(nullptr);
    store->createWithBackground(w, h, OTYPE_RGBA, 72.0f, nullptr, 16, 16, 1, 0);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = pixel(int32_t(x), int32_t(y));
            // The byte k of a pixel comes from shifting by 24, 16, 8 and 0, which keeps the layout
            // independent of the machine's byte order.
            for (int k = 0; k < 4; ++k) pixels[(size_t(y) * w + x) * 4 + size_t(k)] = uint8_t(v >> (24 - 8 * k));
        }
    store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), -2);
    return store;
}

// Reads a box as tightly packed RGBA bytes with alpha first, so index 0 of a pixel is alpha and 1
// to 3 are the colour. Both box edges are inclusive, hence the + 1: a box of (0, 0, 1, 1) gives 2
// x 2 pixels, or 16 bytes. An inverted box would give a nonsense size.
std::vector<uint8_t> renderPixelsOf(PIX_STORE *from, const BBOX &box)
{
    std::vector<uint8_t> out(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4);
    from->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(out.data()), TRUE);
    return out;
}

// BBOX takes top, left, right, bottom while a point takes x, y, so the corners are picked out by
// field name. The caller receives a new object and decides who owns it.
RECTANGLE *renderRectangle(const BBOX &box)
{
    return new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs());
}

class RasterOpRender : public PictureEffectTest {
protected:
    // Sets up a 64 x 48 picture with a known pattern and makes it the one the op host reports. A
    // failed ASSERT here makes gtest skip the test body but still run TearDown.
    void SetUp() override
    {
        PictureEffectTest::SetUp();
        // The host installed before is remembered, because the fixture's own host is a member and
        // must not stay installed after the fixture is gone.
        saved = BRED_OP_HOST::current();
        BRED_OP_HOST::install(&host);
        installMessageHost(&messages);
        TY_PATH path(temp.path("render.tsy").c_str());
        picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture->viewCurrPixStore(&store);
        ASSERT_NE(store, nullptr);
        std::vector<uint8_t> pixels(64 * 48 * 4);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                // Red and green encode the position: x * 4 reaches 252 and y * 5 reaches 235, so
                // neither wraps and no two pixels are alike. A copy shifted by even one pixel
                // therefore fails a comparison. Blue mixes both coordinates and is cut to a byte.
                uint8_t *p = &pixels[size_t(y * 64 + x) * 4];
                p[0] = 255;
                p[1] = uint8_t(x * 4);
                p[2] = uint8_t(y * 5);
                p[3] = uint8_t((x * 7 + y * 3) & 0xFF);
            }
        store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, 63, 47), -2);
        host.picture = picture;
        picture->resetReplayBBox();
    }
    void TearDown() override
    {
        // Some tests end with an error pending on purpose. It is cleared first so that the
        // clean-up below runs with no error outstanding.
        resetErrorState();
        installMessageHost(nullptr);
        // The host's pointer is dropped before the picture is deleted, so the host never refers to
        // a freed picture.
        host.picture = nullptr;
        delete picture;
        BRED_OP_HOST::install(saved);
        PictureEffectTest::TearDown();
    }
    // A lens on the rectangle, selected in the picture.
    LENS *selectLens(const BBOX &box)
    {
        REGION *region = new REGION(renderRectangle(box), REGION::newArgs());
        LENS *lens = nullptr;
        // The qualified name calls PICTURE's own addLens and bypasses any override in a derived
        // picture class.
        picture->PICTURE::addLens(region, &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, TRUE);
        return lens;
    }
    // The region mask opens the box fully (the region layer is not what is
    // under test).
    void openMaskOver(const BBOX &box)
    {
        PIX_STORE *mask = nullptr;
        picture->viewRegMaskPixStore(&mask, FALSE);
        ASSERT_NE(mask, nullptr);
        std::vector<char> full(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1), char(0xFF));
        mask->setPixelBuffer(full.data(), box, -2);
    }
    paint_test::PICTURE_OP_TEST_HOST host;
    BRED_OP_HOST *saved = nullptr;
    SCRIPTED_MESSAGE_HOST messages;
    PICTURE *picture = nullptr;
    PIX_STORE *store = nullptr;
};

TEST_F(RasterOpRender, HandedOverPixelsBecomeTheRasterCutAndAtTheOpacity)
{
    // The expected alpha is the opacity times 255 with the fraction dropped: 0.5 gives 127.5 and
    // so 127, 0.25 gives 63.75 and so 63. The crop counts are columns off the right and rows off
    // the bottom, so 10 x 6 cut by 2 and 1 leaves 8 x 5.
    const struct {
        const char *name;
        int32_t cropRight, cropBottom;
        float opacity;
        uint32_t width, height;
        uint8_t alpha;
    } cases[] = {
        {"whole buffer, opaque", 0, 0, 1.0f, 10, 6, 255},
        {"cut right and bottom, half", 2, 1, 0.5f, 8, 5, 127},
        {"a negative crop cuts nothing", -3, 0, 0.25f, 10, 6, 63},
    };
    const BBOX box(0, 0, 9, 5);
    std::vector<uint8_t> buffer(10 * 6 * 4);
    // The buffer has 240 bytes, and multiplying by the odd number 7 repeats only after 256 steps,
    // so all of them differ. A pixel taken from the wrong place cannot match by chance.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 7);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RENDERING_RASTER_OP op;
        std::unique_ptr<RECTANGLE> shape(renderRectangle(BBOX(3, 4, 13, 9)));
        op.setPixelBuffer(nullptr, reinterpret_cast<char *>(buffer.data()), box, OTYPE_RGBA, c.opacity, shape.get(),
                          nullptr, c.cropRight, c.cropBottom);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(op.viewPlacedShape(), nullptr);
        // The unique_ptr frees this shape at the end of the pass, so the op has to hold an object
        // of its own.
        EXPECT_NE(op.viewPlacedShape(), shape.get());
        PIX_STORE *raster = op.viewRaster();
        ASSERT_NE(raster, nullptr);
        uint32_t w = 0, h = 0;
        raster->viewSize(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        float opacity = 0.0f;
        op.viewOpacity(&opacity);
        EXPECT_EQ(opacity, c.opacity);
        const std::vector<uint8_t> got = renderPixelsOf(raster, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // The source keeps its row length of 10 pixels even when the raster is narrower.
                // With a width of 8, pixel (2, 1) is at byte 48 of the buffer and byte 40 of the
                // raster.
                const size_t from = (size_t(y) * 10 + x) * 4, at = (size_t(y) * w + x) * 4;
                // The alpha must come from the opacity and not from the buffer, whose alpha bytes
                // vary from pixel to pixel.
                ASSERT_EQ(got[at], c.alpha) << x << "," << y;
                ASSERT_EQ(got[at + 1], buffer[from + 1]) << x << "," << y;
                ASSERT_EQ(got[at + 3], buffer[from + 3]) << x << "," << y;
            }
    }
}

TEST_F(RasterOpRender, GivenPixelsAreTheOpsOwnCopies)
{
    // x * 16 + y stays below 256 for 6 x 4 pixels and differs for each of them, so comparing the
    // bytes also checks their positions.
    std::unique_ptr<SIMPLE_RASTER> source(renderStoreOf(6, 4, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 16 + y); }));
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(0.0f, 1.0f, 0.0f);
    std::unique_ptr<RECTANGLE> shape(renderRectangle(BBOX(3, 2, 7, 5)));
    RENDERING_RASTER_OP op;
    op.setRasterParams(nullptr, 0.75f, source.get(), &colour, shape.get(), nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(op.viewRaster(), nullptr);
    // Source, colour and shape belong to this test, so the op must hold different objects. Equal
    // pixels in a different store show that the contents were copied.
    EXPECT_NE(op.viewRaster(), source.get());
    EXPECT_EQ(renderPixelsOf(op.viewRaster(), BBOX(0, 0, 5, 3)), renderPixelsOf(source.get(), BBOX(0, 0, 5, 3)));
    ASSERT_NE(op.viewColor(), nullptr);
    EXPECT_NE(op.viewColor(), &colour);
    // A rectangle's lower-right corner moves one further: the given corner
    // was its last pixel.
    auto *placed = dynamic_cast<RECTANGLE *>(op.viewPlacedShape());
    ASSERT_NE(placed, nullptr);
    FLOAT_POINT a, b;
    placed->viewCorners(a, b);
    EXPECT_EQ(a.x, 2.0f);
    EXPECT_EQ(a.y, 3.0f);
    EXPECT_EQ(b.x, 8.0f);
    EXPECT_EQ(b.y, 6.0f);
    float opacity = 0.0f;
    op.viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.75f);
}

TEST_F(RasterOpRender, TheValidBoxIsCutToTheFrameMovedIntoTheStore)
{
    // The frame is shifted by O - P and then intersected with the valid box and the store. In the
    // first case the shift is (3 - 20, 4 - 12) = (-17, -8), which takes columns 20 to 29 to 3 to
    // 12 and rows 12 to 21 to 4 to 13. In the third, 0 to 40 becomes 2 to 42 and is cut to the
    // store's last index, 15.
    const struct {
        const char *name;
        BBOX valid;      // before; all zeros = never set
        BBOX frame;      // in picture coordinates
        LONG_POINT p, o; // the frame's corner P lands at O in the store
        BBOX want;
    } cases[] = {
        {"frame inside a never-set box", BBOX(0, 0, 0, 0), BBOX(12, 20, 29, 21), LONG_POINT(20, 12), LONG_POINT(3, 4),
         BBOX(4, 3, 12, 13)},
        {"valid box tighter than the frame", BBOX(5, 4, 8, 9), BBOX(12, 20, 29, 21), LONG_POINT(20, 12),
         LONG_POINT(3, 4), BBOX(5, 4, 8, 9)},
        {"frame beyond the store's right and bottom", BBOX(0, 0, 0, 0), BBOX(0, 0, 40, 40), LONG_POINT(0, 0),
         LONG_POINT(2, 2), BBOX(2, 2, 15, 15)},
        {"corner away from the frame's", BBOX(0, 0, 0, 0), BBOX(10, 10, 13, 13), LONG_POINT(8, 8), LONG_POINT(0, 0),
         BBOX(2, 2, 5, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        std::unique_ptr<SIMPLE_RASTER> d(renderStoreOf(16, 16, [](int32_t, int32_t) { return 0xFFFFFFFFu; }));
        // A box of zeros stands for a store on which no valid box was ever set, so the setter is
        // skipped instead of being given an empty-looking box.
        if (!(c.valid == BBOX(0, 0, 0, 0))) d->setValidBBox(c.valid);
        RASTER_OP::_clipValidBox(d.get(), c.frame, c.p, c.o);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        BBOX got;
        d->viewValidBBox(got);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(RasterOpRender, AWorkingCopyKeepsOnlyItsValidPixels)
{
    RENDERING_RASTER_OP op;
    auto *whole = renderStoreOf(10, 10, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y * 10 + x); });
    whole->setValidBBox(BBOX(0, 0, 9, 9));
    op._takeWorkingCopy(whole);
    // With a valid box that covers the entire 10 x 10 store there is nothing to crop, and the op
    // keeps the very object it was handed.
    EXPECT_EQ(op.viewWorkingCopy(), whole);

    auto *part = renderStoreOf(10, 10, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y * 10 + x); });
    // The expected pixels are read before the hand-over, because the op may replace the store with
    // a cropped one and the pointer is not used after that.
    const std::vector<uint8_t> inside = renderPixelsOf(part, BBOX(3, 2, 7, 8));
    part->setValidBBox(BBOX(3, 2, 7, 8));
    op._takeWorkingCopy(part);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *cropped = op.viewWorkingCopy();
    ASSERT_NE(cropped, nullptr);
    uint32_t w = 0, h = 0;
    cropped->viewSize(&w, &h);
    // The valid box has top 3, left 2, right 7 and bottom 8. With inclusive edges that is columns
    // 2 to 7 and rows 3 to 8, six of each, and the cropped copy starts again at (0, 0).
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(h, 6u);
    EXPECT_EQ(renderPixelsOf(cropped, BBOX(0, 0, 5, 5)), inside);
}

TEST_F(RasterOpRender, TheWorkingCopyLivesAtTheEditorsReduction)
{
    RENDERING_RASTER_OP op;
    op.setPlacedShape(renderRectangle(BBOX(0, 0, 31, 31)));
    op.setRaster(renderStoreOf(32, 32, [](int32_t, int32_t) { return 0xFF336699u; }));
    op._prepareWorking();
    ASSERT_NE(op.viewWorkingCopy(), nullptr);
    // The type of the working copy tells the two states apart: at full size it is not a
    // FAST_RASTER, at a reduction it is.
    EXPECT_EQ(dynamic_cast<FAST_RASTER *>(op.viewWorkingCopy()), nullptr);

    // The editor's answer is changed before setReduction, so the op finds the hook and the
    // requested factor in agreement while it rebuilds.
    op.editorReduction = 2;
    op.setReduction(2);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *reduced = op.viewWorkingCopy();
    ASSERT_NE(dynamic_cast<FAST_RASTER *>(reduced), nullptr);
    uint32_t tiles_down = 0, tiles_across = 0;
    reduced->viewTileCounts(&tiles_down, &tiles_across);
    // The same factor again rebuilds nothing.
    op.setReduction(2);
    EXPECT_EQ(op.viewWorkingCopy(), reduced);
    // The reduced copy reads the raster's pixels.
    std::vector<uint8_t> px = renderPixelsOf(reduced, BBOX(0, 0, 1, 1));
    EXPECT_EQ(px[1], 0x33);
    EXPECT_EQ(px[3], 0x99);

    // Back at full size the copy is rebuilt unreduced.
    op.editorReduction = 1;
    op.setReduction(1);
    ASSERT_NE(op.viewWorkingCopy(), nullptr);
    EXPECT_EQ(dynamic_cast<FAST_RASTER *>(op.viewWorkingCopy()), nullptr);
}

TEST_F(RasterOpRender, ARecordedCopyDrawsItsRasterInsideTheRegionUnlessTransparent)
{
    const BBOX lens_box(8, 10, 29, 23); // top, left, right, bottom
    selectLens(lens_box);
    openMaskOver(lens_box);
    PIX_STORE *rendered = nullptr;
    picture->viewRenderPixStore(&rendered);
    ASSERT_NE(rendered, nullptr);
    // The transparent pass comes first and must leave the store unchanged, so the opaque pass
    // starts from the same pixels.
    for (float opacity : {0.0f, 1.0f}) {
        SCOPED_TRACE(opacity);
        const std::vector<uint8_t> before = renderPixelsOf(rendered, BBOX(0, 0, 63, 47));
        RENDERING_RASTER_OP op;
        // Marking the op as recorded and giving it shape, raster, box and opacity by hand lets
        // replayOn draw a finished op without capturing anything first.
        op.setRecorded(TRUE);
        op.setPlacedShape(renderRectangle(lens_box));
        // The raster is 14 columns wide and the box 20, which makes the horizontal placement
        // visible. The height of 16 matches the box exactly.
        op.setRaster(renderStoreOf(14, 16, [](int32_t, int32_t) { return 0xFFFF0000u; }));
        op.setRasterBBox(lens_box);
        op.setOpacity(opacity);
        op.replayOn(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        const std::vector<uint8_t> after = renderPixelsOf(rendered, BBOX(0, 0, 63, 47));
        if (opacity == 0.0f) {
            EXPECT_EQ(after, before);
            continue;
        }
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const size_t i = size_t(y * 64 + x) * 4;
                // 14 columns centred in 20: from 3 in.
                const bool inside = x >= 13 && x <= 26 && y >= 8 && y <= 22;
                const bool outside = x < 10 || x > 29 || y < 8 || y > 23;
                if (inside) {
                    ASSERT_EQ(after[i + 1], 0xFF) << x << "," << y;
                    ASSERT_EQ(after[i + 2], 0x00) << x << "," << y;
                } else if (outside) {
                    ASSERT_EQ(std::memcmp(&after[i], &before[i], 4), 0) << x << "," << y;
                }
            }
    }
}

TEST_F(RasterOpRender, ANewOpCapturesThePixelsUnderTheSelectedLens)
{
    const BBOX lens_box(8, 10, 29, 23);
    selectLens(lens_box);
    openMaskOver(lens_box);
    // Taken from the current store before the op runs, as the reference for what must appear in
    // the rendered store afterwards.
    const std::vector<uint8_t> before = renderPixelsOf(store, BBOX(0, 0, 63, 47));
    // The drawing goes to the rendered store, black under the lens until
    // the captured pixels come.
    PIX_STORE *rendered = nullptr;
    picture->viewRenderPixStore(&rendered);
    ASSERT_NE(rendered, nullptr);
    std::vector<char> black(size_t(20 * 16 * 4), 0);
    // Sets just the alpha bytes, which gives opaque black. Under the lens the pattern's red is at
    // least 10 * 4 = 40, so a pixel the op failed to draw cannot pass for a captured one.
    for (size_t i = 0; i < black.size(); i += 4) black[i] = char(0xFF);
    rendered->setPixelBuffer(black.data(), lens_box, -2);
    RENDERING_RASTER_OP op;
    op.source = store;
    paint_test::PROGRESS_RECORDING_HOST progress(session);
    // The host in place is saved so that it can be put back once the op has run.
    GRAPHIST_GI_OP_HOST *was = GRAPHIST_GI_OP_HOST::current();
    progress.install();
    op._perform();
    // Restored before the next ASSERT, since a failing ASSERT returns from the test and would
    // leave the host pointing at the destroyed local.
    GRAPHIST_GI_OP_HOST::install(was);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    // The whole sequence is compared, so an extra, missing or reordered progress step fails as
    // well as a changed value.
    EXPECT_EQ(progress.reported, (std::vector<float>{0.05f, 0.1f, 0.3f, 0.8f, 0.9f}));
    ASSERT_NE(op.viewRaster(), nullptr);
    ASSERT_NE(op.viewPlacedShape(), nullptr);
    BBOX placed;
    op.viewPlacedShape()->viewBBox(placed);
    EXPECT_EQ(placed, lens_box);
    BBOX raster_box;
    op.viewRasterBBox(raster_box);
    uint32_t w = 0, h = 0;
    op.viewRaster()->viewSize(&w, &h);
    // The raster's size must agree with its box, whose edges are inclusive. The subtraction is
    // done in 64 bits so that it cannot overflow or mix signed with unsigned.
    EXPECT_EQ(int64_t(w), int64_t(raster_box.right) - raster_box.left + 1);
    EXPECT_EQ(int64_t(h), int64_t(raster_box.bottom) - raster_box.top + 1);
    // The raster holds the picture's pixels under the box, untouched.
    const BBOX inner(lens_box.top, lens_box.left, lens_box.right, lens_box.bottom);
    const std::vector<uint8_t> raster =
        renderPixelsOf(op.viewRaster(), BBOX(0, 0, inner.right - inner.left, inner.bottom - inner.top));
    EXPECT_EQ(raster, renderPixelsOf(store, inner));
    EXPECT_TRUE(op.isWorkingMasked());
    // The captured pixels are drawn where they were taken from.
    const std::vector<uint8_t> after = renderPixelsOf(rendered, BBOX(0, 0, 63, 47));
    // The loops stop short of the last row and column, leaving the shape's edge out. The
    // comparison skips alpha and checks the three colour bytes.
    for (int32_t y = lens_box.top; y < lens_box.bottom; ++y)
        for (int32_t x = lens_box.left; x < lens_box.right; ++x) {
            const size_t i = size_t(y * 64 + x) * 4;
            ASSERT_EQ(std::memcmp(&after[i + 1], &before[i + 1], 3), 0) << x << "," << y;
        }
}

// No lens is selected here, so there is nothing to capture. The op must show one message, leave a
// silent abort pending and keep no raster. TearDown clears the pending error.
TEST_F(RasterOpRender, ANewOpRefusesWhatItCannotCapture)
{
    RENDERING_RASTER_OP op;
    op.source = store;
    op._perform();
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("The operation doesn't support the current selection"), std::string::npos);
    EXPECT_EQ(op.viewRaster(), nullptr);
}

TEST_F(RasterOpRender, AReducedPictureGetsAScaledShapeUnlessItIsAnalytic)
{
    const BBOX lens_box(9, 12, 32, 26);
    openMaskOver(lens_box);
    // The reduction is 3, so a shape scaled to the reduced picture has its coordinates divided by
    // three, while an analytic shape keeps those of the full picture.
    picture->setFastZoomFactor(3);
    REGION bits(renderRectangle(lens_box), REGION::newArgs());
    PIX_MAP *map = nullptr;
    bits.ensurePixMap(&map, FALSE);
    ASSERT_NE(map, nullptr);
    // The map is freed by this test. The op under test gets a duplicate, so the original remains
    // usable until the end.
    std::unique_ptr<PIX_MAP> owned_map(map);
    const struct {
        const char *name;
        // A function rather than a shape, because the op takes a freshly made object and the table
        // must not hold one itself.
        std::function<GEOM_COMP *()> shape;
        BBOX want;
    } cases[] = {
        {"a rectangle reaches it as it is", [&] { return renderRectangle(lens_box); }, lens_box},
        {"a bit mask reaches it at a third",
         [&] {
             GEOM_COMP *copy = nullptr;
             map->duplicate(&copy);
             return copy;
         },
         BBOX(3, 4, 10, 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RENDERING_RASTER_OP op;
        op.setRecorded(TRUE);
        op.setPlacedShape(c.shape());
        op.setRaster(renderStoreOf(21, 15, [](int32_t, int32_t) { return 0xFF00FF00u; }));
        op.setRasterBBox(lens_box);
        op.setOpacity(1.0f);
        op.replayOn(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        BBOX got;
        op.viewLastShapeBBox(got);
        EXPECT_NEAR(got.left, c.want.left, 1);
        EXPECT_NEAR(got.top, c.want.top, 1);
        EXPECT_NEAR(got.right, c.want.right, 1);
        EXPECT_NEAR(got.bottom, c.want.bottom, 1);
    }
    picture->setFastZoomFactor(0);
}

TEST_F(RasterOpRender, TheAlphaFollowsTheShape)
{
    RENDERING_RASTER_OP op;
    // Alpha starts at 0x80, which is neither of the expected results, so both the opened and the
    // closed half prove that the op wrote it.
    std::unique_ptr<SIMPLE_RASTER> pixels(renderStoreOf(20, 10, [](int32_t, int32_t) { return 0x80FFFFFFu; }));
    // The shape covers the left half of the store (its last row and column
    // are its edge): its corner is the store's origin.
    std::unique_ptr<RECTANGLE> left_half(renderRectangle(BBOX(30, 40, 49, 39)));
    op._updateAlphaByShape(pixels.get(), left_half.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    const std::vector<uint8_t> got = renderPixelsOf(pixels.get(), BBOX(0, 0, 19, 9));
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const uint8_t alpha = got[size_t(y * 20 + x) * 4];
            // Columns 9 and 10 lie on the shape's edge and are left unasserted, as is the last
            // row. Colour must stay 0xFF everywhere, since the shape may change alpha alone.
            if (x <= 8) {
                EXPECT_EQ(alpha, 255) << x << "," << y;
            } else if (x >= 11) {
                EXPECT_EQ(alpha, 0) << x << "," << y;
            }
            EXPECT_EQ(got[size_t(y * 20 + x) * 4 + 1], 0xFF);
        }
}

TEST_F(RasterOpRender, AnOpThatChangedBetweenKeyFramesCountsAsChanged)
{
    // Two files stand for two key frames, with one op in each.
    TY_PATH first_path(temp.path("keys1.pof").c_str()), second_path(temp.path("keys2.pof").c_str());
    NUMBERED_PERS_FILE first(&first_path), second(&second_path);
    first.create(0);
    second.create(0);
    auto *op = new RENDERING_RASTER_OP();
    auto *later = new RENDERING_RASTER_OP();
    first.addObject(op);
    second.addObject(later);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Both files are created alike and get one object, so the ids match. That lets the two ops
    // count as one op at two points in time, which the comparison depends on.
    ASSERT_EQ(op->viewObjectId(), later->viewObjectId());
    // Nothing of its geometry or settings moved, yet it is another version.
    EXPECT_TRUE(op->interpolate(&first, &second, 0.5f));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    first.commit();
    second.commit();
}

TEST_F(RasterOpRender, APendingFrameTransformIsAppliedOnceThePictureResumes)
{
    RENDERING_RASTER_OP op;
    op.setPlacedShape(renderRectangle(BBOX(0, 0, 19, 9)));
    op.setRaster(renderStoreOf(20, 10, [](int32_t, int32_t) { return 0xFFFFFFFFu; }));
    op.setRasterBBox(BBOX(0, 0, 19, 9));
    // While updating is suspended the op must put off the rebuild. The pending flag has to survive
    // the first _applyFrameMatrix, or the transform would be lost when the picture resumes.
    picture->suspendUpdate();
    // The angle is pi / 2, and the centre (10, 5) is the middle of the 20 x 10 raster.
    op.rotate(1.5707964f, FLOAT_POINT(10, 5));
    op.setFrameMatrixPending();
    // Nothing is rebuilt while the picture waits.
    op._applyFrameMatrix();
    EXPECT_EQ(op.viewWorkingCopy(), nullptr);
    EXPECT_TRUE(op.isFrameMatrixPending());
    picture->resumeUpdate(0, nullptr, FALSE);
    op._applyFrameMatrix();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_FALSE(op.isFrameMatrixPending());
    ASSERT_NE(op.viewWorkingCopy(), nullptr);
    // A quarter turn stands the 20 x 10 raster on end.
    uint32_t w = 0, h = 0;
    op.viewWorkingCopy()->viewSize(&w, &h);
    // Width and height change places. One pixel of tolerance allows for rounding when the rotated
    // box is turned into whole pixels.
    EXPECT_NEAR(double(w), 10.0, 1.0);
    EXPECT_NEAR(double(h), 20.0, 1.0);
}

// Drawn directly, or through the render record the picture prepared when
// the stroke's data was gathered.
TEST_F(RasterOpRender, AStrokeCopiesFromItsOffsetAndKeepsWhatItShowed)
{
    for (const bool through_record : {false, true}) {
    SCOPED_TRACE(through_record ? "through the render record" : "drawn directly");
    const BBOX stroke_box(8, 10, 29, 23);
    PIX_STORE *rendered = nullptr;
    picture->viewRenderPixStore(&rendered);
    ASSERT_NE(rendered, nullptr);
    // Red in the pattern is a multiple of 4 and 102 is not, so no source pixel equals this grey.
    // Any pixel the stroke missed is sure to fail the comparison.
    const std::vector<uint8_t> grey(size_t(64 * 48 * 4), 102);
    rendered->setPixelBuffer(const_cast<char *>(reinterpret_cast<const char *>(grey.data())), BBOX(0, 0, 63, 47), -2);
    RENDERING_RASTER_OP op;
    op.source = store;
    op.sourceOffset = LONG_POINT(6, 0);
    // The limit is larger than the stroke on all sides: rows 5 to 40 and columns 5 to 50. It
    // becomes the replay box while the stroke is drawn.
    op.limit = BBOX(5, 5, 50, 40);
    op.setOpacity(1.0f);
    std::unique_ptr<RECTANGLE> stroke(renderRectangle(stroke_box));
    op.setParts(stroke.get(), GRAPHIST_GI_OP::globalFillInterp());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    GEOM_COMP *constructed = nullptr;
    // Starts the stroke as the editor would. The op returns the shape the user is to draw and
    // acquires its data, which it holds until noteConstructionEnd.
    op.noteConstructionBegin(LONG_POINT(15, 12), &constructed);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_TRUE(op.isDataAcquired());
    if (through_record) {
        op.setWorkPicture(picture);
        // Gathers the data again with the work picture set, so that the render record exists
        // before the stroke is drawn. The matching release is at the end of the pass.
        op._acqData();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        ASSERT_NE(op.viewRenderData(), nullptr);
        EXPECT_EQ(op.viewRenderData()->paint_mode, 1);
    }
    BBOX replay;
    picture->viewReplayBBox(&replay);
    EXPECT_EQ(replay, op.limit);
    // The user draws the stroke.
    auto *drawn = dynamic_cast<RECTANGLE *>(constructed);
    ASSERT_NE(drawn, nullptr);
    drawn->setCorners(LONG_POINT(stroke_box.left, stroke_box.top), LONG_POINT(stroke_box.right, stroke_box.bottom));
    // Ending the stroke draws it, stores the result as the op's raster, releases the data and puts
    // the replay box back to the entire picture.
    op.noteConstructionEnd();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_FALSE(op.isDataAcquired());
    picture->viewReplayBBox(&replay);
    EXPECT_EQ(replay, BBOX(0, 0, 63, 47));
    // The stroke showed the picture 6 to the left of where it went.
    const std::vector<uint8_t> source = renderPixelsOf(store, BBOX(0, 0, 63, 47));
    const std::vector<uint8_t> shown = renderPixelsOf(rendered, BBOX(0, 0, 63, 47));
    for (int32_t y = stroke_box.top; y < stroke_box.bottom; ++y)
        for (int32_t x = stroke_box.left; x < stroke_box.right; ++x)
            ASSERT_EQ(std::memcmp(&shown[size_t(y * 64 + x) * 4 + 1], &source[size_t(y * 64 + x - 6) * 4 + 1], 3), 0)
                << x << "," << y;
    // ... and keeps those pixels as its raster, placed on the stroke.
    ASSERT_NE(op.viewRaster(), nullptr);
    ASSERT_NE(op.viewPlacedShape(), nullptr);
    BBOX placed;
    op.viewPlacedShape()->viewBBox(placed);
    EXPECT_EQ(placed, stroke_box);
    const std::vector<uint8_t> kept = renderPixelsOf(op.viewRaster(), BBOX(0, 0, 0, 0));
    const BBOX op_box(stroke_box.top, stroke_box.left, stroke_box.right, stroke_box.bottom);
    // The raster's first pixel is the source at (10 - 6, 8) = (4, 8). By the pattern its colour is
    // red 16, green 40 and blue 52.
    EXPECT_EQ(std::memcmp(&kept[1], &source[size_t(op_box.top * 64 + op_box.left - 6) * 4 + 1], 3), 0);
    if (through_record) {
        // Undoes the extra _acqData from the record pass, and the work picture is detached while
        // both it and the op still exist.
        op._releaseData();
        op.setWorkPicture(nullptr);
    }
    }
}

// The record the picture's renderer is handed carries the op's own parts
// and settings, each in its field; a brush paints in the op's own copy of
// the session's foreground colour, never the session's object, and gets
// its spacing back to 0 when the record is freed.
TEST_F(RasterOpRender, TheRenderRecordCarriesTheOpsPartsAndSettings)
{
    RGB_COLOR foreground(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    foreground.setRGB(0.2f, 0.4f, 0.6f);
    session->setForegroundColor(&foreground);
    // The session's own colour object is fetched so that the op's colour can be compared with it
    // by address, not just by value.
    COLOR *session_colour = nullptr;
    session->viewForegroundColor(&session_colour);
    ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
    const struct {
        const char *name;
        GEOM_INTERP *interp;
        bool brush;
    } cases[] = {
        {"fill", GRAPHIST_GI_OP::globalFillInterp(), false},
        {"brush", &brush, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RENDERING_RASTER_OP op;
        std::unique_ptr<RECTANGLE> stroke(renderRectangle(BBOX(8, 10, 29, 23)));
        op.setParts(stroke.get(), c.interp);
        op.setOpacity(0.625f);
        // The last three bytes differ from one another, so swapping two of them in the record
        // would show. They are expected as combine_mode, condition and component_mask in that
        // order.
        const uint8_t modes[4] = {0, 3, 5, 7};
        op.setReplaceBytes(modes);
        op.setSCPixelType(OTYPE_RGBA);
        op.setPaintFlags(1);
        op.setRandomSpots(40);
        RGB_COLOR own(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        own.setRGB(1.0f, 0.0f, 0.0f);
        // Both cases are given red. The fill must keep it, while the brush must replace it with
        // the session's foreground when the data is gathered.
        op.setColor(&own);
        // Interpreter and shape are read back from the op, and the record is compared with these,
        // because it must point at the parts the op itself holds.
        GEOM_INTERP *interp = op.viewInterp();
        GEOM_COMP *shape = nullptr;
        op.viewShape(&shape);
        ASSERT_NE(interp, nullptr);
        ASSERT_NE(shape, nullptr);
        auto *own_brush = dynamic_cast<BRUSH *>(interp);
        ASSERT_EQ(own_brush != nullptr, c.brush);
        // A non-zero spacing is needed here, or the check for 0 after the release would hold
        // without anything having been reset.
        if (c.brush) own_brush->setScatter(25);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        op._acqData();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        const Rend_Params *record = op.viewRenderData();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->interpreter, interp);
        EXPECT_EQ(record->shape, shape);
        // The record types its sources as SOURCE pointers, so the casts serve to compare
        // addresses.
        EXPECT_EQ(record->source, reinterpret_cast<SOURCE *>(op.viewSourceRaster()));
        EXPECT_EQ(record->opacity, 0.625f);
        EXPECT_EQ(record->render_type, 1);
        EXPECT_EQ(record->combine_mode, 3);
        EXPECT_EQ(record->condition, 5);
        EXPECT_EQ(record->component_mask, 7);
        EXPECT_EQ(record->pixel_list_type, OTYPE_RGBA);
        EXPECT_TRUE(record->consistent_opacity);
        EXPECT_EQ(record->attenuator, nullptr);
        EXPECT_EQ(record->effect, nullptr);
        // The colour is the op's own (slot 5): for a brush a copy of the
        // session's foreground, otherwise the one it was given.
        ASSERT_NE(op.viewColor(), nullptr);
        EXPECT_EQ(record->secondary, reinterpret_cast<SOURCE *>(op.viewColor()));
        EXPECT_NE(op.viewColor(), session_colour);
        float r = 0, g = 0, b = 0;
        op.viewColor()->viewRGB(&r, &g, &b);
        EXPECT_NEAR(r, c.brush ? 0.2f : 1.0f, 1e-3f);
        EXPECT_NEAR(b, c.brush ? 0.6f : 0.0f, 1e-3f);
        // Releasing the data frees the record, so the pointer fetched above must not be used from
        // here on.
        op._releaseData();
        EXPECT_EQ(op.viewRenderData(), nullptr);
        if (c.brush) {
            EXPECT_EQ(own_brush->viewScatter(), 0);
        }
        // Locals are destroyed in reverse order, so the op outlives the stroke. Its parts are
        // dropped while the stroke still exists.
        op.setParts(nullptr, nullptr);
    }
}

// What a new op captures: the selected lens's outline; for the kind that
// keeps its own raster box, no more of the outline's box than that box; the
// whole picture when the op is told so; and a text lens's outline as the
// plain outline, its text dropped.
TEST_F(RasterOpRender, ANewOpCapturesWhatItsSettingsName)
{
    const BBOX lens_box(8, 10, 29, 23);
    // The own box matters for kind 80 and not for 81. Intersecting (8, 10, 29, 23) with (12, 15,
    // 40, 40) takes the larger top and left and the smaller right and bottom, giving (12, 15, 29,
    // 23). The whole-picture box ends at 64 and 48, one past the last pixel, unlike the lens
    // boxes.
    const struct {
        const char *name;
        int32_t kind;
        BBOX own;
        bool whole, text;
        BBOX placed;
    } cases[] = {
        {"the lens outline", 0, BBOX(), false, false, lens_box},
        {"cut to the own box", 80, BBOX(12, 15, 40, 40), false, false, BBOX(12, 15, 29, 23)},
        {"an own box around the outline", 80, BBOX(0, 0, 63, 47), false, false, lens_box},
        {"another kind keeps the outline", 81, BBOX(12, 15, 40, 40), false, false, lens_box},
        {"the whole picture", 0, BBOX(), true, false, BBOX(0, 0, 64, 48)},
        {"a text lens", 0, BBOX(), false, true, lens_box},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LENS *lens = selectLens(lens_box);
        REGION *region = lens->viewRegion();
        if (c.text)
            region->setRef(5, new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)));
        openMaskOver(BBOX(0, 0, 63, 47));
        RENDERING_RASTER_OP op;
        op.source = store;
        op.kind = c.kind;
        // An empty box means the case sets none, so the op keeps whatever raster box it was
        // constructed with.
        if (!c.own.isEmpty()) op.setRasterBBox(c.own);
        op.setWholePicture(c.whole);
        op._perform();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        ASSERT_NE(op.viewPlacedShape(), nullptr);
        BBOX placed;
        op.viewPlacedShape()->viewBBox(placed);
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(region->viewRef(5), nullptr);
        // The raster starts with the picture's pixels at the placed box's
        // corner.
        ASSERT_NE(op.viewRaster(), nullptr);
        // Compares a 4 x 4 block at the raster's origin with the picture at the placed corner.
        // Since position is encoded in the pattern, this is enough to show where the capture
        // began.
        EXPECT_EQ(renderPixelsOf(op.viewRaster(), BBOX(0, 0, 3, 3)),
                  renderPixelsOf(store, BBOX(c.placed.top, c.placed.left, c.placed.left + 3, c.placed.top + 3)));
        // The next pass selects a new lens, so the selection is emptied first to keep the cases
        // from adding up to several selected lenses.
        picture->clearSelection(FALSE);
    }
}

} // namespace
