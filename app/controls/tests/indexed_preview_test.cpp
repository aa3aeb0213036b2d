/*
 * Checks the preview that shows a picture in the colours of a limited table, fitted into a 200 x
 * 200 control. Tests make a small two-colour raster, let the preview index it, then compare table
 * entries with pixels read from the screen. The table may be built by the preview, handed over to
 * it or shared through GIF_RASTER_FILE. That class keeps the shared table, the uniform flag and
 * the transparent colour in static state, so these are reset around each test.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/controls/indexed_preview.h"
#include "formats/color_quantizer.h"
#include "formats/gif_raster_file.h"
#include "pixels/color.h"

#include <algorithm>

namespace picture_test {
namespace {

class IndexedPreviews : public PictureFixture {
protected:
    // Starts from no shared table and no uniform palette, whatever ran before, and copies the
    // current transparent colour for TearDown to restore.
    void SetUp() override
    {
        PictureFixture::SetUp();
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        GIF_RASTER_FILE::setUseUniformPalette(FALSE);
        GIF_RASTER_FILE::viewTransparentColor(transparentBefore);
        placeItem(IDC_PLACE_A, {10, 10, 210, 210});
    }
    void TearDown() override
    {
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        GIF_RASTER_FILE::setUseUniformPalette(FALSE);
        GIF_RASTER_FILE::setTransparentColor(transparentBefore);
        PictureFixture::TearDown();
    }
    // Red on the left half, blue on the right.
    static std::unique_ptr<SIMPLE_RASTER> halves(int32_t w, int32_t h)
    {
        // A pixel word holds alpha in its lowest byte, then red, green and blue: 0xFFFF is opaque
        // red, 0xFF0000FF opaque blue.
        return makeStore(w, h, OTYPE_RGBA, [w](int32_t x, int32_t) { return x < w / 2 ? 0xFFFFu : 0xFF0000FFu; });
    }
    CIndexedPreview preview;
    uint8_t transparentBefore[4] = {};
};

TEST_F(IndexedPreviews, FitsThePictureKeepingItsAspect)
{
    // The smaller of the two scales wins and the rest is split into equal margins. 400 x 100
    // scales by 200 / 400 to 200 x 50, leaving (200 - 50) / 2 = 75 above and below. 50 x 50 shows
    // that small pictures are enlarged.
    struct CASE {
        int w, h;
        CRect fitted;
    } cases[] = {{400, 100, {0, 75, 200, 125}}, {100, 400, {75, 0, 125, 200}}, {50, 50, {0, 0, 200, 200}}};
    for (const CASE &c : cases) {
        CIndexedPreview one;
        placeItem(IDC_PLACE_B, {10, 10, 210, 210});
        ASSERT_TRUE(one.Setup(&dialog, IDC_PLACE_B, c.w, c.h));
        EXPECT_EQ(one.GetFitted(), c.fitted) << c.w << " x " << c.h;
        ASSERT_NE(one.GetImage(), nullptr);
        EXPECT_EQ(one.GetImage()->Width(), c.w);
        // The placeholder is put back after the window goes, so the next case finds an item to
        // attach to.
        one.DestroyWindow();
        restoreItem(IDC_PLACE_B, {10, 10, 210, 210});
    }
    // No item has this id, so Setup must report failure.
    EXPECT_FALSE(preview.Setup(&dialog, 4711, 10, 10));
}

TEST_F(IndexedPreviews, ShowsTheTableColoursAndCountsTheEntriesUsed)
{
    ASSERT_TRUE(preview.Setup(&dialog, IDC_PLACE_A, 400, 100));
    auto store = halves(400, 100);
    const int used = preview.ShowIndexed(nullptr, store.get(), 2, FALSE);
    COLOR_QUANTIZER *table = preview.GetColorTable();
    ASSERT_NE(table, nullptr);
    // Indices are looked up and not assumed, because the order of the entries is the quantizer's
    // affair.
    const int redIndex = table->indexOf(255, 0, 0, FALSE), blueIndex = table->indexOf(0, 0, 255, FALSE);
    EXPECT_NE(redIndex, blueIndex);
    EXPECT_EQ(used, std::max(redIndex, blueIndex) + 1) << "the highest index met, whatever the order";
    EXPECT_NE(table, GIF_RASTER_FILE::viewSharedQuantizer()) << "built and owned";
    EXPECT_EQ(table->color_count, used);
    const QImage image = shown(&preview);
    const uint32_t left = rgbAt(image, 20, 100), right = rgbAt(image, 180, 100);
    EXPECT_NE(left, right);
    EXPECT_GT((left >> 16) & 0xFF, left & 0xFF) << "red stays reddest";
    EXPECT_GT(right & 0xFF, (right >> 16) & 0xFF) << "blue stays bluest";
    EXPECT_EQ(rgbAt(image, 100, 20), rgbAt(image, 100, 190)) << "the margins are the face";
    uint8_t r = 0, g = 0, b = 0;
    preview.GetTableColor(table->indexOf(255, 0, 0, FALSE), &r, &g, &b);
    // The screen must show the table's entry for red, not the source pixel, which may differ from
    // it.
    EXPECT_EQ((uint32_t(r) << 16 | uint32_t(g) << 8 | b), left);
    store->close(FALSE);
}

TEST_F(IndexedPreviews, APictureOfAnotherSizeIsFittedAnew)
{
    // Set up for 10 x 10 but then given 40 x 20, so the image and the fit must be made again:
    // scale 5 gives 200 x 100 with margins of 50.
    ASSERT_TRUE(preview.Setup(&dialog, IDC_PLACE_A, 10, 10));
    auto store = halves(40, 20);
    EXPECT_GE(preview.ShowIndexed(nullptr, store.get(), 4, FALSE), 2);
    EXPECT_EQ(preview.GetPictureSize(), (CSize{40, 20}));
    ASSERT_NE(preview.GetImage(), nullptr);
    EXPECT_EQ(preview.GetImage()->Width(), 40);
    EXPECT_EQ(preview.GetImage()->Height(), 20);
    EXPECT_EQ(preview.GetFitted(), (CRect{0, 50, 200, 150}));
}

TEST_F(IndexedPreviews, AHandedOverOrSharedTableIsUsed)
{
    ASSERT_TRUE(preview.Setup(&dialog, IDC_PLACE_A, 40, 20));
    auto *uniform = new COLOR_QUANTIZER(FALSE);
    uniform->makeUniformPalette();
    COLOR_QUANTIZER *given = uniform;
    // Takes the address of the pointer and sets it to null, which marks the change of owner. The
    // caller must not delete the table afterwards; uniform is kept only to compare addresses.
    preview.SetColorTable(&given);
    EXPECT_EQ(given, nullptr) << "the preview took it";
    EXPECT_EQ(preview.GetColorTable(), uniform);
    // ShowIndexed frees its own table; the writer's shared one serves then.
    auto *shared = new COLOR_QUANTIZER(FALSE);
    shared->makeUniformPalette();
    COLOR_QUANTIZER *sharing = shared;
    GIF_RASTER_FILE::setSharedQuantizer(&sharing);
    auto store = halves(40, 20);
    // The final TRUE asks for the uniform palette, and the call leaves that flag set in
    // GIF_RASTER_FILE; TearDown clears it.
    EXPECT_GE(preview.ShowIndexed(nullptr, store.get(), 8, TRUE), 1);
    EXPECT_EQ(preview.GetColorTable(), shared);
    EXPECT_TRUE(GIF_RASTER_FILE::viewUseUniformPalette());
    preview.SetColorTable(nullptr);
}

TEST_F(IndexedPreviews, TheTransparentColourTakesTheNearestEntry)
{
    ASSERT_TRUE(preview.Setup(&dialog, IDC_PLACE_A, 4, 4));
    auto *uniform = new COLOR_QUANTIZER(FALSE);
    uniform->makeUniformPalette();
    preview.SetColorTable(&uniform);
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    // 0.2 * 255 = 51 and 0.4 * 255 = 102, so the colour is in the uniform table exactly and the
    // nearest entry must be 0x3366FF itself.
    colour.setRGB(0.2f, 0.4f, 1.0f);  // 51, 102, 255: a cube entry
    int index = -1;
    preview.SetTransparentFromColor(&colour, &index);
    uint8_t r = 0, g = 0, b = 0;
    preview.GetTableColor(index, &r, &g, &b);
    EXPECT_EQ((uint32_t(r) << 16 | uint32_t(g) << 8 | b), 0x3366FFu);
    uint8_t transparent[4] = {};
    // The writer's transparent colour is changed too. Its bytes run alpha, red, green, blue, hence
    // 255 comes first.
    GIF_RASTER_FILE::viewTransparentColor(transparent);
    EXPECT_EQ(transparent[0], 255);
    EXPECT_EQ(transparent[1], 51);
    EXPECT_EQ(transparent[2], 102);
    EXPECT_EQ(transparent[3], 255);
    preview.GetTableColor(999, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0) << "an index outside the table reads black";
}

} // namespace
} // namespace picture_test
