/*
 * Checks how an overlay layer shows a second picture over a host layer: its opacity, the tiles it
 * passes on, the boxes it wants redrawn and how long it holds the picture open. Doubles stand on
 * both sides: a counting picture supplies the store and can be told to fail, and a recording
 * client keeps what the overlay sends. A test sets a picture with an offset, then compares the
 * records with values worked out by hand. An attached client is taken off before it goes out of
 * scope, and pictures are declared before the overlays showing them. The last fixture uses a real
 * picture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "foundation/tests/container_test_support.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "picture/tests/grey_source.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/tile.h"

namespace {

// A picture that counts how often it is held open, with a grey display
// store (or none) and a switch that makes its next open, store view or
// close fail.
class CountingPicture : public OVERLAID_PICTURE {
public:
    explicit CountingPicture(PIX_STORE *display) : store(display) {}
    // A failed open is not counted, so held() stays 0 only if the overlay does not close a picture
    // it never got open; a needless close would give -1.
    void open(Boolean, Boolean) override
    {
        if (fail == "open")
            reportError(-71, "open failed", "test");
        else
            ++opens;
    }
    void close(Boolean) override
    {
        // Counted before the failure is reported, so a close that fails still ends the hold as far
        // as held() is concerned.
        ++closes;
        if (fail == "close")
            reportError(-72, "close failed", "test");
    }
    // On failure the caller's pointer is left untouched. With a null store the call succeeds and
    // hands out null, which is how a picture without a display store is played.
    void viewDisplayStore(PIX_STORE **store_ptr) override
    {
        if (fail == "store")
            reportError(-73, "no store", "test");
        else
            *store_ptr = store;
    }
    int held() const { return opens - closes; }
    PIX_STORE *store;
    // Names the step that fails: "open", "store" or "close". It is read at the time of the call,
    // so a test can set it after the picture is already shown.
    std::string fail;
    int opens = 0, closes = 0;
};

// What a render layer asks of the canvas layer that shows it.
class RecordingClient : public REND_LAYER_CLIENT {
public:
    // The box is recorded before the failure is reported, so a refused redraw leaves its trace
    // too.
    void updateDisplay(const BBOX &box, Boolean) override
    {
        boxes.push_back(box);
        if (fail_update)
            reportError(-74, "update failed", "test");
    }
    void updateFromTile(TILE *, PIX_VEC_LIST *) override {}
    void noteSizeChanged() override {}
    void updateColorArray(const unsigned char *) override {}
    void setDeferredRedraw(Boolean) override {}
    void noteRendLayerGone(REND_LAYER *) override {}
    // Draws nothing. Boxes and offsets pile up over the calls, while opacity, colours and routine
    // keep only the last call's values.
    void updatePixels(TILE *tile, const LONG_POINT &offset, PixelRoutine pixel, BlockRoutine, int32_t o,
                      const uint8_t *c) override
    {
        BBOX box;
        tile->viewValidBBox(&box);
        tiles.push_back(box);
        offsets.push_back(offset);
        opacity = o;
        color = c;
        routine = pixel;
    }
    void clearToEmpty() override { ++clears; }

    std::vector<BBOX> boxes, tiles;
    std::vector<LONG_POINT> offsets;
    // Outside the 0 to 255 scale, so a test that never received a tile cannot pass its opacity
    // check by accident.
    int32_t opacity = -1;
    const uint8_t *color = nullptr;
    PixelRoutine routine = nullptr;
    int clears = 0;
    bool fail_update = false;
};

// A host picture in fast mode with a given factor.
class FastHost : public REND_LAYER {
public:
    int32_t viewFastModeFactor() override { return factor; }
    // With 0 the boxes follow the exact offset; the redraw test raises it to 4 to see the old
    // offset snapped.
    int32_t factor = 0;
};

class OverlayLayerTest : public PicturePageSessionTest {
protected:
    void SetUp() override
    {
        PicturePageSessionTest::SetUp();
        store.reset(makeGreySource(20, 10));
        // Never given a size or pixels, so a picture with this store adds no box to a redraw.
        empty_store.reset(new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs()));
    }
    void TearDown() override
    {
        store.reset();
        empty_store.reset();
        PicturePageSessionTest::TearDown();
    }
    std::unique_ptr<RASTER_FILE> store, empty_store;
    FastHost host;
};

// The product with 255 is cut, not rounded: 0.25 gives 63.75 and so 63, 0.999 gives 254.745 and so
// 254. Values outside 0 to 1 are clamped, and a NaN, which fails ordinary comparisons, must end as
// 0.
TEST_F(OverlayLayerTest, OpacityIsTruncatedOntoTheByteScale)
{
    const struct {
        float opacity;
        int32_t value;
    } cases[] = {{0.2f, 51}, {0.25f, 63}, {0.0f, 0}, {1.0f, 255}, {0.999f, 254}, {-0.5f, 0}, {7.0f, 255},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto &c : cases) {
        OVERLAY_LAYER overlay(nullptr, &host, c.opacity, nullptr);
        EXPECT_EQ(overlay.viewOpacity(), c.value) << c.opacity;
        // The setter has to convert exactly as the constructor did, so the same value is sent
        // through both.
        overlay.setOverlayOpacity(c.opacity);
        EXPECT_EQ(overlay.viewOpacity(), c.value) << c.opacity;
    }
    // The two overlays a picture makes, drawing with their values.
    const uint8_t tint[4] = {255, 255, 51, 0};
    CountingPicture picture(store.get());
    REVEAL_OVERLAY_LAYER reveal(nullptr, &host, 0.2f, tint);
    OVERLAY_LAYER second(nullptr, &host, 0.25f, tint);
    // The cast gives both list entries one type, without which the braced list has no element type
    // to deduce. Both overlays end up holding the same picture open.
    for (OVERLAY_LAYER *overlay : {static_cast<OVERLAY_LAYER *>(&reveal), &second}) {
        RecordingClient client;
        overlay->addCanvasLayer(&client);
        overlay->setOverlayPicture(&picture, LONG_POINT(0, 0));
        overlay->supplyPixels(&client, BBOX(0, 0, 99, 99));
        EXPECT_EQ(client.opacity, overlay == &reveal ? 51 : 63);
        const unsigned char *colours = nullptr;
        overlay->viewDisplayColorArray(&colours);
        EXPECT_EQ(client.color, colours);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(colours, colours + 4), std::vector<uint8_t>(tint, tint + 4));
        // The client ends with this pass of the loop while the overlay lives on, so it is taken
        // off first.
        overlay->removeCanvasLayer(&client);
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(OverlayLayerTest, SuppliesTheShownTilesMovedByTheOffsetAfterClearing)
{
    CountingPicture picture(store.get());
    OVERLAY_LAYER overlay(nullptr, &host, 0.5f, nullptr);
    RecordingClient client;
    // Without a picture the box is only cleared.
    overlay.supplyPixels(&client, BBOX(0, 0, 9, 9));
    EXPECT_EQ(client.clears, 1);
    EXPECT_TRUE(client.tiles.empty());

    overlay.setOverlayPicture(&picture, LONG_POINT(100, 50));
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(overlay.viewPixelType(), OTYPE_RGBA);
    PIX_STORE *shown = nullptr;
    overlay.viewDisplayStore(&shown);
    EXPECT_EQ(shown, store.get());
    // BBOX takes top, left, right, bottom, ends included. Less the offset of 100 across and 50
    // down, this box is columns 5 to 10 and rows 5 to 10 of a store 20 wide and 10 high, so it
    // overlaps in rows 5 to 9.
    overlay.supplyPixels(&client, BBOX(55, 105, 110, 60));
    EXPECT_EQ(client.clears, 2);
    ASSERT_EQ(client.tiles.size(), 1u);
    EXPECT_EQ(client.offsets[0], LONG_POINT(100, 50));
    EXPECT_EQ(client.routine, overlay.viewPixelRoutine());
    // A box the picture does not reach asks for no tile.
    overlay.supplyPixels(&client, BBOX(0, 0, 99, 49));
    EXPECT_EQ(client.tiles.size(), 1u);
    int32_t w = 0, h = 0;
    // An overlay refuses this question even while it shows a picture.
    overlay.viewRefSize(&w, &h);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

TEST_F(OverlayLayerTest, SettingAPictureRedrawsTheBoxesOldAndNew)
{
    CountingPicture picture(store.get()), blank(empty_store.get());
    OVERLAY_LAYER overlay(nullptr, &host, 0.2f, nullptr);
    RecordingClient client;
    overlay.addCanvasLayer(&client);
    overlay.setOverlayPicture(&picture, LONG_POINT(0, 0));
    overlay.setOverlayPicture(&picture, LONG_POINT(5, 3));   // moved: the union
    overlay.setOverlayPicture(&blank, LONG_POINT(40, 40));   // empty store: the old box
    overlay.setOverlayPicture(&picture, LONG_POINT(-7, 2));  // after an empty one: the new box
    host.factor = 4;
    overlay.setOverlayPicture(&picture, LONG_POINT(30, 30)); // old offset snapped to the fast grid
    overlay.setOverlayOpacity(0.3f);                         // the box shown
    ASSERT_FALSE(errorPending());
    // One box per call, in order. At offset (5, 3) the 20 x 10 store covers top 3, left 5, right
    // 24, bottom 12. In the fifth, factor 4 takes the old offset (-7, 2) down to (-8, 0), giving
    // top 0 and left -8, while the new box keeps its exact offset and so ends at 49 and 39. The
    // sixth is not snapped either.
    const std::vector<BBOX> expected = {BBOX(0, 0, 19, 9),    BBOX(0, 0, 24, 12),   BBOX(3, 5, 24, 12),
                                        BBOX(2, -7, 12, 11),  BBOX(0, -8, 49, 39), BBOX(30, 30, 49, 39)};
    EXPECT_EQ(client.boxes, expected);
    overlay.removeCanvasLayer(&client);
}

TEST_F(OverlayLayerTest, HoldsExactlyThePictureItShowsOpen)
{
    CountingPicture a(store.get()), b(store.get());
    {
        OVERLAY_LAYER overlay(nullptr, &host, 0.2f, nullptr);
        overlay.setOverlayPicture(&a, LONG_POINT(0, 0));
        overlay.setOverlayPicture(&a, LONG_POINT(1, 1)); // the same again stays open once
        EXPECT_EQ(a.held(), 1);
        overlay.setOverlayPicture(&b, LONG_POINT(0, 0)); // the one replaced is closed
        EXPECT_EQ(a.held(), 0);
        EXPECT_EQ(b.held(), 1);
        overlay.releaseOverlayPicture();
        EXPECT_EQ(b.held(), 0);
        EXPECT_EQ(overlay.viewOverlayPicture(), nullptr);
        overlay.releaseOverlayPicture(); // nothing held: nothing closed
        EXPECT_EQ(b.closes, 1);
        // Left shown on purpose, so that only the destructor can bring the count back to 0.
        overlay.setOverlayPicture(&a, LONG_POINT(0, 0));
    } // deleting the overlay closes what it shows
    EXPECT_EQ(a.held(), 0);
    EXPECT_FALSE(errorPending());
}

// Opening the new picture and fetching its store come before the old one is given up, so a failure
// there leaves the old picture shown. A failed redraw or a failed close of the old picture comes
// too late for that, and the overlay ends up showing nothing. The new picture is closed in each
// case.
TEST_F(OverlayLayerTest, AFailedSetClosesAndForgetsTheNewPicture)
{
    // Which step fails, and whether the old picture is still shown after.
    const struct {
        const char *fail;
        // Plants the failure in the picture being replaced instead of the new one.
        bool on_old;
        bool fail_update;
        bool old_kept;
        int32_t code;
    } cases[] = {
        {"open", false, false, true, -71},
        {"store", false, false, true, -73},
        {"", false, true, false, -74},
        {"close", true, false, false, -72},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.fail) + (c.fail_update ? "update" : ""));
        // Both pictures outlive the overlay, which may still hold old_picture at the end of the
        // pass and closes it when destroyed.
        CountingPicture old_picture(store.get()), picture(store.get());
        OVERLAY_LAYER overlay(nullptr, &host, 0.2f, nullptr);
        RecordingClient client;
        overlay.addCanvasLayer(&client);
        overlay.setOverlayPicture(&old_picture, LONG_POINT(0, 0));
        ASSERT_FALSE(errorPending());
        (c.on_old ? old_picture : picture).fail = c.fail;
        // Switched on only now, since setting the old picture also asked the client for a redraw.
        client.fail_update = c.fail_update;
        overlay.setOverlayPicture(&picture, LONG_POINT(3, 3));
        EXPECT_EQ(errorCode[errorLevel], c.code);
        resetErrorState();
        EXPECT_EQ(picture.held(), 0);
        EXPECT_EQ(overlay.viewOverlayPicture(), c.old_kept ? &old_picture : nullptr);
        EXPECT_EQ(old_picture.held(), c.old_kept ? 1 : 0);
        overlay.removeCanvasLayer(&client);
        old_picture.fail.clear();
    }
    // A picture without a display store is refused.
    CountingPicture storeless(nullptr);
    OVERLAY_LAYER overlay(nullptr, &host, 0.2f, nullptr);
    // Opening and asking for the store both succeed here; it is the null store itself that the
    // overlay refuses, and it must still undo its open.
    overlay.setOverlayPicture(&storeless, LONG_POINT(0, 0));
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_EQ(storeless.held(), 0);
    EXPECT_EQ(overlay.viewOverlayPicture(), nullptr);
}


// Runs the overlay against a real PICTURE, where isAcquired() takes the place of the counts.
class OverlayOfAPictureTest : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }
};

TEST_F(OverlayOfAPictureTest, ShowsAPicturesDisplayStoreAndHoldsItOpen)
{
    TY_PATH path = pathOf("shown.tsy");
    PICTURE picture(&path);
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1, 0, 0);
    picture.create(300, 140, OTYPE_RGBA, 72.0f, &red);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // create() leaves the picture open. It is closed here so that being acquired later can only
    // come from the overlay.
    picture.close(TRUE);
    ASSERT_FALSE(picture.isAcquired());

    FastHost host;
    {
        OVERLAY_LAYER overlay(nullptr, &host, 0.25f, nullptr);
        RecordingClient client;
        overlay.addCanvasLayer(&client);
        overlay.setOverlayPicture(&picture, LONG_POINT(-100, 20));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(picture.isAcquired());
        // 300 x 140 pixels at 100 to the left and 20 down: left -100 to right 199, top 20 to
        // bottom 159.
        EXPECT_EQ(client.boxes, std::vector<BBOX>{BBOX(20, -100, 199, 159)});
        overlay.supplyPixels(&client, BBOX(0, 0, 49, 49));
        EXPECT_FALSE(client.tiles.empty());
        for (const LONG_POINT &offset : client.offsets)
            EXPECT_EQ(offset, LONG_POINT(-100, 20));
        EXPECT_EQ(client.opacity, 63);
        overlay.releaseOverlayPicture();
        EXPECT_FALSE(picture.isAcquired());
        // Shown again, it is closed with the overlay.
        overlay.setOverlayPicture(&picture, LONG_POINT(0, 0));
        EXPECT_TRUE(picture.isAcquired());
        overlay.removeCanvasLayer(&client);
    }
    EXPECT_FALSE(picture.isAcquired());
    EXPECT_FALSE(errorPending());
}
} // namespace
