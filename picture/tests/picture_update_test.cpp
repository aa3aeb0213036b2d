// The update pass of a picture: an effect's buffer written into the store
// on top of the current op layer, by the direct road or through an area's
// runs, and what a canvas showing the picture gets to redraw afterwards.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <cstring>
#include <vector>

#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "picture/op_bases/picture_effect.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/tests/copying_canvas.h"
#include "picture/tests/quiet_picture_effect.h"
#include "picture/tests/history_picture.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

constexpr int32_t UPDATE_SIDE = 64;
constexpr int32_t UPDATE_TILE_SIDE = 32;
using PIXEL4 = std::array<uint8_t, 4>;

// An area interpreter whose runs are the rows of one rectangle, cut to the
// region of interest; it counts the regions it was given.
class RECT_INTERP : public GEOM_INTERP {
public:
    explicit RECT_INTERP(const BBOX &r) : GEOM_INTERP(newPersArgs(31, 4, 4)), rect(r) { kind = 800; }
    void setShape(GEOM_COMP *given) override { shape = given; }
    void viewOpBBox(BBOX &box) override { box = rect; }
    void initForInterpreting(int32_t factor) override { zoom = factor; }
    void setROI(const BBOX &roi) override
    {
        row = roi.top;
        this->roi = roi;
        ++rois;
    }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        *complete = TRUE;
        const int32_t left = std::max(rect.left, roi.left), right = std::min(rect.right, roi.right);
        const int32_t last = std::min(rect.bottom, roi.bottom);
        row = std::max(row, rect.top);
        for (; row <= last && left <= right; ++row) {
            if (list->viewPixelsLeft() < right - left + 1) {
                *complete = FALSE;
                return;
            }
            PIX_ROW *run = nullptr;
            Boolean full = FALSE;
            list->addPixRow(left, row, right - left + 1, &run, full);
            std::memset(run->viewData(), 255, size_t(right - left + 1));
        }
    }
    BBOX rect, roi;
    int32_t row = 0, rois = 0, zoom = 0;
};

// An effect that leaves the store alone: only the render parameters of
// its application matter here.
using QUIET_EFFECT = QUIET_PICTURE_EFFECT;

// The canvas of these tests: the picture's side.
class SURFACE_CLIENT : public COPYING_CANVAS {
public:
    explicit SURFACE_CLIENT(PICTURE *p) : COPYING_CANVAS(p, UPDATE_SIDE) {}
};

class PictureUpdate : public HistoryPictureTest {
protected:
    void SetUp() override
    {
        HistoryPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int32_t y = 0; y < UPDATE_SIDE; ++y)
            for (int32_t x = 0; x < UPDATE_SIDE; ++x)
                setPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 9});
        startStep();
    }
    // The pages start a fresh step, so that an edit shows as a changed page.
    void startStep()
    {
        work->commit();
        ASSERT_NO_PICTURE_ERROR();
    }
    PIXEL4 pixel(int32_t x, int32_t y)
    {
        PAGE *page = nullptr;
        work->viewPage((y / UPDATE_TILE_SIDE) * 2 + x / UPDATE_TILE_SIDE, &page);
        PIXEL4 p;
        std::memcpy(p.data(), page->data + ((y % UPDATE_TILE_SIDE) * UPDATE_TILE_SIDE + x % UPDATE_TILE_SIDE) * 4, 4);
        work->freePage(page);
        return p;
    }
    void setPixel(int32_t x, int32_t y, const PIXEL4 &p)
    {
        PAGE *page = nullptr;
        work->editPage((y / UPDATE_TILE_SIDE) * 2 + x / UPDATE_TILE_SIDE, &page);
        std::memcpy(page->data + ((y % UPDATE_TILE_SIDE) * UPDATE_TILE_SIDE + x % UPDATE_TILE_SIDE) * 4, p.data(), 4);
        work->freePage(page);
    }
    std::vector<PIXEL4> snapshotPixels()
    {
        std::vector<PIXEL4> all;
        for (int32_t y = 0; y < UPDATE_SIDE; ++y)
            for (int32_t x = 0; x < UPDATE_SIDE; ++x)
                all.push_back(pixel(x, y));
        return all;
    }
    // Sets the render parameters as an effect application over the whole
    // picture does, with the area given (null: the direct road).
    void prepare(GEOM_INTERP *interp, GEOM_COMP *area, float opacity = 1.0f)
    {
        picture->setEffectArea(area);
        GEOM_COMP *used = nullptr;
        picture->applyEffectToArea(interp, nullptr, 0, OTYPE_RGBA, &effect, opacity, 0, &used, nullptr);
        ASSERT_NO_PICTURE_ERROR();
    }
    // A buffer over the box whose pixel n holds bytes 100 + n % 50 onwards.
    static std::vector<char> bufferOver(const BBOX &box, int32_t bytes)
    {
        std::vector<char> b(size_t((box.right - box.left + 1) * (box.bottom - box.top + 1) * bytes));
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = char(100 + (i / size_t(bytes)) % 50 + i % size_t(bytes));
        return b;
    }

    QUIET_EFFECT effect;
    RECT_INTERP whole{BBOX(0, 0, UPDATE_SIDE - 1, UPDATE_SIDE - 1)};
};

} // namespace

// Every layout of the buffer on the direct road, over a box across all
// four tiles: each pixel inside the box takes the buffer's bytes the way
// the band says, every pixel outside keeps its own.
TEST_F(PictureUpdate, EachBandLayoutLandsInsideTheBoxOnly)
{
    struct CASE {
        int band;
        int32_t bytes;
        PIXEL4 (*expect)(const char *b, const PIXEL4 &old);
    };
    const CASE cases[] = {
        {-2, 4, [](const char *b, const PIXEL4 &) { return PIXEL4{uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3])}; }},
        {-3, 4, [](const char *b, const PIXEL4 &) { return PIXEL4{uint8_t(b[3]), uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2])}; }},
        {-1, 3, [](const char *b, const PIXEL4 &old) { return PIXEL4{old[0], uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2])}; }},
        {2, 1, [](const char *b, const PIXEL4 &old) { return PIXEL4{old[0], old[1], uint8_t(b[0]), old[3]}; }},
    };
    const BBOX box(20, 20, 44, 40);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.band);
        const std::vector<PIXEL4> before = snapshotPixels();
        prepare(&whole, nullptr);
        std::vector<char> buffer = bufferOver(box, c.bytes);
        const std::vector<char> given = buffer;
        picture->update(buffer.data(), box, c.band);
        ASSERT_NO_PICTURE_ERROR();
        for (int32_t y = 0; y < UPDATE_SIDE; ++y)
            for (int32_t x = 0; x < UPDATE_SIDE; ++x) {
                const PIXEL4 &old = before[size_t(y * UPDATE_SIDE + x)];
                const bool inside = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
                const size_t n = inside ? size_t((y - box.top) * (box.right - box.left + 1) + x - box.left) : 0;
                const PIXEL4 want = inside ? c.expect(given.data() + n * size_t(c.bytes), old) : old;
                ASSERT_EQ(pixel(x, y), want) << x << "," << y;
            }
        if (c.band == -3) {
            // The caller's buffer is put right in place.
            EXPECT_EQ(buffer[0], given[3]);
            EXPECT_EQ(buffer[1], given[0]);
            EXPECT_EQ(buffer[3], given[2]);
        }
        startStep();
    }
}

// Only the part of the box inside the replay box is written, also within
// a tile that straddles the replay box's edge; a box wholly outside writes
// nothing and reports nothing.
TEST_F(PictureUpdate, PixelsOutsideTheReplayBoxAreNeverWritten)
{
    struct CASE {
        BBOX replay;
        BBOX box;
        int32_t written;
    };
    const CASE cases[] = {
        {BBOX(0, 0, 39, 39), BBOX(30, 30, 50, 50), 10 * 10},
        {BBOX(0, 0, 63, 63), BBOX(-5, -5, 3, 3), 4 * 4},
        {BBOX(0, 0, 20, 20), BBOX(30, 30, 50, 50), 0},
    };
    for (const CASE &c : cases) {
        const std::vector<PIXEL4> before = snapshotPixels();
        prepare(&whole, nullptr);
        picture->setReplayBBox(c.replay);
        std::vector<char> buffer = bufferOver(c.box, 4);
        picture->update(buffer.data(), c.box, -2);
        ASSERT_NO_PICTURE_ERROR();
        const std::vector<PIXEL4> after = snapshotPixels();
        int32_t changed = 0;
        for (int32_t y = 0; y < UPDATE_SIDE; ++y)
            for (int32_t x = 0; x < UPDATE_SIDE; ++x) {
                const bool differs = after[size_t(y * UPDATE_SIDE + x)] != before[size_t(y * UPDATE_SIDE + x)];
                changed += differs ? 1 : 0;
                if (differs) {
                    EXPECT_TRUE(x >= c.replay.left && x <= c.replay.right && y >= c.replay.top && y <= c.replay.bottom)
                        << x << "," << y;
                }
            }
        EXPECT_EQ(changed, c.written) << c.box.left;
        picture->resetReplayBBox();
        startStep();
    }
}

// Through an area, only the area's pixels take the buffer (each of the
// four tiles is asked for its runs, one gets them); band -1 pixels are led
// by 255, and one band changes only that channel.
TEST_F(PictureUpdate, AnAreaLimitsTheWriteToItsRuns)
{
    const int bands[] = {-2, -1, 2};
    const BBOX rect(3, 5, 20, 12);
    for (int band : bands) {
        SCOPED_TRACE(band);
        RECT_INTERP area(rect);
        PIC_TEST_SHAPE shape(FLOAT_BBOX(3, 5, 20, 12));
        const std::vector<PIXEL4> before = snapshotPixels();
        prepare(&area, &shape);
        const BBOX box(0, 0, UPDATE_SIDE - 1, UPDATE_SIDE - 1);
        const int32_t bytes = band == -1 ? 3 : band >= 0 ? 1 : 4;
        std::vector<char> buffer = bufferOver(box, bytes);
        // Whole pixels opaque, so that the composite is a plain copy.
        if (band == -2)
            for (size_t i = 0; i < buffer.size(); i += 4)
                buffer[i] = char(255);
        area.rois = 0;
        picture->update(buffer.data(), box, band);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(area.rois, 4);
        EXPECT_EQ(area.zoom, 1);
        for (int32_t y = 0; y < UPDATE_SIDE; ++y)
            for (int32_t x = 0; x < UPDATE_SIDE; ++x) {
                const bool inside = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
                PIXEL4 want = before[size_t(y * UPDATE_SIDE + x)];
                if (inside) {
                    const char *b = buffer.data() + size_t(y * UPDATE_SIDE + x) * size_t(bytes);
                    if (band == -1)
                        want = PIXEL4{255, uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2])};
                    else if (band == -2)
                        want = PIXEL4{255, uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3])};
                    else
                        want[2] = uint8_t(b[0]);
                }
                ASSERT_EQ(pixel(x, y), want) << x << "," << y;
            }
        startStep();
    }
}

// Layouts that do not fit the top store are refused before a byte is
// read: a band the pixel does not have, and band 0 of a four-byte pixel on
// the direct road (whose tile copy would read whole pixels from a buffer
// of one byte a pixel).
TEST_F(PictureUpdate, BandsThePixelCannotTakeAreRefused)
{
    const int bands[] = {4, 0};
    for (int band : bands) {
        prepare(&whole, nullptr);
        std::vector<char> buffer(size_t(8 * 8), char(1));
        const std::vector<PIXEL4> before = snapshotPixels();
        picture->update(buffer.data(), BBOX(0, 0, 7, 7), band);
        EXPECT_TRUE(errorPending()) << band;
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        clearError();
        EXPECT_EQ(snapshotPixels(), before);
    }
}

// A canvas that showed the picture, told to redraw the box of an update,
// ends up showing exactly the store, and rewrote no pixel outside the box.
TEST_F(PictureUpdate, ACanvasRedrawingTheUpdatedBoxShowsTheStore)
{
    SURFACE_CLIENT canvas(picture);
    picture->addCanvasLayer(&canvas);
    picture->REND_LAYER::updateDisplay(BBOX(0, 0, UPDATE_SIDE - 1, UPDATE_SIDE - 1), FALSE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(canvas.tiles, 4);
    const BBOX box(10, 30, 40, 33);
    prepare(&whole, nullptr);
    canvas.touched = canvas.written = 0;
    std::vector<char> buffer = bufferOver(box, 4);
    picture->update(buffer.data(), box, -2);
    picture->REND_LAYER::updateDisplay(box, FALSE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(canvas.touched, 11 * 24);
    EXPECT_EQ(canvas.written, 11 * 24);
    const std::vector<PIXEL4> store = snapshotPixels();
    for (size_t i = 0; i < store.size(); ++i)
        ASSERT_EQ(canvas.surface[i], store[i]) << i % UPDATE_SIDE << "," << i / UPDATE_SIDE;
    picture->removeCanvasLayer(&canvas);
}

// A grey picture shows its levels through display colours; asked to bring
// them in line while they already are, it leaves its canvases alone.  A
// colour picture has none and never maps its pixels.
TEST_F(PictureUpdate, DisplayColoursFollowThePicturesTableAndNotifyOnlyOnChange)
{
    struct CASE {
        const char *name;
        Otype type;
        Boolean mapped;
    };
    const CASE cases[] = {{"grey.pic", OTYPE_GRAYA, TRUE}, {"colour.pic", OTYPE_RGBA, FALSE}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + c.name;
        deleteFile(file.c_str());
        TY_PATH where;
        where.setPathName(file.c_str());
        PICTURE shown(&where);
        shown.__create(8, 8, c.type);
        ASSERT_NO_PICTURE_ERROR();
        SURFACE_CLIENT canvas(&shown);
        shown.addCanvasLayer(&canvas);
        EXPECT_EQ(shown.isColorMapped(), c.mapped);
        const unsigned char *before = nullptr;
        shown.viewDisplayColorArray(&before);
        EXPECT_EQ(before != nullptr, c.mapped == TRUE);
        shown._updateDisplayColorArray();
        ASSERT_NO_PICTURE_ERROR();
        const unsigned char *after = nullptr;
        shown.viewDisplayColorArray(&after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(canvas.colourUpdates, 0);
        if (after != nullptr) {
            EXPECT_EQ(after[4 * 77 + 2], 77);
        }
        shown.removeCanvasLayer(&canvas);
        shown.flush();
        shown.release(FALSE);
        ASSERT_NO_PICTURE_ERROR();
        const unsigned char *closed = nullptr;
        shown.viewDisplayColorArray(&closed);
        EXPECT_EQ(closed, nullptr);
        deleteFile(file.c_str());
    }
}

// The store a canvas shows is the picture's display store.
TEST_F(PictureUpdate, TheDisplayStoreIsTheOneCanvasesShow)
{
    PIX_STORE *shown = nullptr;
    picture->viewDisplayStore(&shown);
    PIX_STORE *display = nullptr;
    picture->viewDisplayPixStore(&display);
    EXPECT_EQ(shown, display);
    EXPECT_EQ(shown, work);
}

namespace {

// A canvas of a picture in fast mode: it keeps each stored pixel of the
// tiles it is given at its place in the reduced grid.
class REDUCED_CLIENT : public SURFACE_CLIENT {
public:
    using SURFACE_CLIENT::SURFACE_CLIENT;
    void updateFromTile(TILE *tile, PIX_VEC_LIST *) override
    {
        BBOX tb;
        tile->viewBBox(&tb);
        int32_t w = 0, h = 0;
        tile->viewSize(&w, &h);
        scale = tile->viewScale();
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) {
                PIXEL4 p;
                std::memcpy(p.data(), tile->viewPage()->data + (r * w + c) * 4, 4);
                shown[{tb.left / scale + c, tb.top / scale + r}] = p;
            }
    }
    std::map<std::pair<int32_t, int32_t>, PIXEL4> shown;
    int32_t scale = 0;
};

} // namespace

// In fast mode a canvas is fed from the reduced stores: at each factor,
// every pixel it is given is the reduced copy's pixel at that place, and
// the whole reduced area of the box is covered.
TEST_F(PictureUpdate, FastModeSuppliesTheReducedPixels)
{
    for (int32_t factor : {2, 4}) {
        SCOPED_TRACE(factor);
        FAST_RASTER fast;
        fast.createWithBackground(UPDATE_SIDE, UPDATE_SIDE, OTYPE_RGBA, 0.0f, nullptr, UPDATE_TILE_SIDE / 2, UPDATE_TILE_SIDE / 2, factor, 255);
        fast.copyTilesFrom(work);
        ASSERT_NO_PICTURE_ERROR();
        picture->setFastStores(&fast, nullptr);
        picture->setFastZoomFactor(factor);
        EXPECT_TRUE(picture->isInFastMode());
        REDUCED_CLIENT canvas(picture);
        picture->addCanvasLayer(&canvas);
        const BBOX box(0, 0, UPDATE_SIDE - 1, UPDATE_SIDE - 1);
        picture->supplyPixels(&canvas, box);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(canvas.scale, factor);
        EXPECT_EQ(canvas.shown.size(), size_t((UPDATE_SIDE / factor) * (UPDATE_SIDE / factor)));
        // The reduced copy: every factor-th pixel each way of the work
        // store's current pixels.
        for (const auto &[place, p] : canvas.shown)
            ASSERT_EQ(p, pixel(place.first * factor, place.second * factor)) << place.first << "," << place.second;
        picture->removeCanvasLayer(&canvas);
        picture->setFastZoomFactor(0);
        picture->setFastStores(nullptr, nullptr);
    }
}

namespace {

// The session's services with an overlay tint of its own.
class TINTING_SESSION : public PICTURE_TEST_SESSION {
public:
    const unsigned char *viewOverlayColor() const override { return tint; }
    unsigned char tint[4] = {255, 255, 51, 0};
};

} // namespace

// A picture is made with its two overlays over itself, each at its own
// opacity and with the session's overlay tint (none without one).
TEST_F(PictureUpdate, APictureHasItsRevealAndPictureOverlays)
{
    REVEAL_OVERLAY_LAYER *reveal = picture->viewRevealLayer();
    PICTURE_OVERLAY_LAYER *overlay = picture->viewOverlayLayer();
    ASSERT_NE(reveal, nullptr);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(reveal->viewOpacity(), 51);
    EXPECT_EQ(overlay->viewOpacity(), 63);
    const unsigned char *tint = nullptr;
    reveal->viewDisplayColorArray(&tint);
    EXPECT_EQ(tint, nullptr);

    SESSION_SERVICES *before = SESSION_SERVICES::current();
    TINTING_SESSION tinting;
    SESSION_SERVICES::install(&tinting);
    TY_PATH where;
    where.setPathName((folder + "tinted.pic").c_str());
    {
        PICTURE tinted(&where);
        ASSERT_NO_PICTURE_ERROR();
        for (REND_LAYER *layer : {static_cast<REND_LAYER *>(tinted.viewRevealLayer()),
                                  static_cast<REND_LAYER *>(tinted.viewOverlayLayer())}) {
            layer->viewDisplayColorArray(&tint);
            ASSERT_NE(tint, nullptr);
            EXPECT_EQ(std::vector<unsigned char>(tint, tint + 4), std::vector<unsigned char>(tinting.tint, tinting.tint + 4));
        }
    }
    SESSION_SERVICES::install(before);
}
