/*
 * Checks how raster stores are turned into pictures: as thumbnails rendered into a bitmap by their
 * constructor, and as a preview control that takes the place of a dialog item. The thumbnail tests
 * read the bitmap's pixels directly, while the preview tests grab the widget and also compare the
 * rectangles it reports. Both look at fitting, centring and rounding, at empty stores, and at
 * whether a store is left closed after use.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/pix_store_preview.h"
#include "foundation/error_slots.h"
#include "pixels/scratch_manager.h"

#include <algorithm>

namespace picture_test {
namespace {

using control_drawing::BUTTON_FACE;

// COLORREF keeps red in the low byte, images keep it in the high one: RGB(10, 20, 30) is 0x1E140A
// and becomes 0x0A141E.
constexpr uint32_t previewRgbOf(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

uint32_t bitmapAt(const CBitmap &bitmap, int x, int y)
{
    const CDIBSection *dib = bitmap.GetSafeHandle();
    // Rows follow each other without padding, and the top byte is masked off because the tests
    // compare colour alone.
    return dib->Bits()[size_t(y) * size_t(dib->Width()) + size_t(x)] & 0xFFFFFFu;
}

using PixStoreBitmaps = PictureFixture;

TEST_F(PixStoreBitmaps, FitsCentresOrKeepsTheStoredSize)
{
    // Spare space is halved and rounded down. The wide store scales by 1/3 to 100 x 33, so its top
    // is 67 / 2 = 33. The tall one becomes 25 x 100, with its left edge at 75 / 2 = 37. Without
    // fitting, a store larger than the box gets a negative origin: (100 - 300) / 2 = -100.
    struct CASE {
        const char *name;
        int32_t w, h;
        BOOL fit;
        float factor;
        CRect picture;
    } cases[] = {
        {"wide, fitted", 300, 100, TRUE, 1.0f / 3.0f, {0, 33, 100, 66}},
        {"tall, fitted", 50, 200, TRUE, 0.5f, {37, 0, 62, 100}},
        {"the box's own size", 100, 100, TRUE, 1.0f, {0, 0, 100, 100}},
        {"smaller, fitted up", 50, 40, TRUE, 2.0f, {0, 10, 100, 90}},
        {"smaller, not fitted", 50, 40, FALSE, 1.0f, {25, 30, 75, 70}},
        {"larger, not fitted", 300, 120, FALSE, 1.0f, {-100, -10, 200, 110}},
    };
    for (const CASE &c : cases) {
        auto store = plainStore(c.w, c.h, 200, 100, 50);
        CPixStoreBitmap thumb(store.get(), nullptr, 100, 100, RGB(0, 0, 255), FALSE, c.fit, "caption");
        EXPECT_EQ(thumb.GetSize(), (CSize{100, 100})) << c.name;
        EXPECT_FLOAT_EQ(thumb.GetFactor(), c.factor) << c.name;
        EXPECT_EQ(thumb.GetPictureRect(), c.picture) << c.name;
        // The picture's rectangle may reach outside the 100 x 100 bitmap, so it is cut to the box
        // before pixels are read: -100 to 200 becomes 0 to 100, with the middle at 50.
        const CRect in{std::max(c.picture.left, 0), std::max(c.picture.top, 0), std::min(c.picture.right, 100),
                       std::min(c.picture.bottom, 100)};
        EXPECT_EQ(bitmapAt(thumb, (in.left + in.right) / 2, (in.top + in.bottom) / 2), 0xC86432u) << c.name;
        if (in.top > 0) {
            EXPECT_EQ(bitmapAt(thumb, 50, in.top - 1), 0x0000FFu) << c.name << ": the background above";
        }
        if (in.left > 0) {
            EXPECT_EQ(bitmapAt(thumb, in.left - 1, 50), 0x0000FFu) << c.name << ": the background beside";
        }
        EXPECT_EQ(thumb.GetName(), "caption");
        EXPECT_EQ(thumb.m_nValue, 10);
        EXPECT_FALSE(store->isAcquired()) << c.name << ": the store is left closed";
    }
}

TEST_F(PixStoreBitmaps, ShowsGreyAndColourStoresInverted)
{
    // Each pixel's level is its column: grey v shows (v, v, v).
    auto grey = makeStore(4, 1, OTYPE_MASK, [](int32_t x, int32_t) { return uint32_t(x * 80); });
    auto colour = plainStore(4, 1, 10, 20, 30);
    struct CASE {
        SIMPLE_RASTER *store;
        BOOL invert;
        uint32_t expected[4];
    } cases[] = {
        {grey.get(), FALSE, {0x000000u, 0x505050u, 0xA0A0A0u, 0xF0F0F0u}},
        {grey.get(), TRUE, {0xFFFFFFu, 0xAFAFAFu, 0x5F5F5Fu, 0x0F0F0Fu}},
        {colour.get(), FALSE, {0x0A141Eu, 0x0A141Eu, 0x0A141Eu, 0x0A141Eu}},
        {colour.get(), TRUE, {0xF5EBE1u, 0xF5EBE1u, 0xF5EBE1u, 0xF5EBE1u}},
    };
    for (const CASE &c : cases) {
        // The box has the store's own size, so nothing is scaled and each column can be compared
        // exactly.
        CPixStoreBitmap thumb(c.store, nullptr, 4, 1, RGB(1, 2, 3), c.invert, TRUE, nullptr);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmapAt(thumb, x, 0), c.expected[x]) << "invert " << c.invert << " x " << x;
        EXPECT_EQ(thumb.GetName(), "");
    }
}

TEST_F(PixStoreBitmaps, AnEmptyStoreShowsTheBackgroundAlone)
{
    // A store without any size offers nothing to compute a scale from, so both modes must end with
    // an empty rectangle and no error.
    SIMPLE_RASTER empty(nullptr);
    for (BOOL fit : {TRUE, FALSE}) {
        CPixStoreBitmap thumb(&empty, nullptr, 20, 10, RGB(9, 8, 7), FALSE, fit, nullptr);
        EXPECT_EQ(thumb.GetPictureRect(), CRect{});
        EXPECT_EQ(bitmapAt(thumb, 0, 0), 0x090807u);
        EXPECT_EQ(bitmapAt(thumb, 19, 9), 0x090807u);
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(PixStoreBitmaps, TheOverlayFramesThePictureAndCutsIt)
{
    // A 10 x 10 picture under an 6 x 4 overlay whose border hides the
    // picture (share 0, colour red) and whose inside shows it whole.
    auto store = plainStore(10, 10, 0, 200, 0);
    std::vector<uint32_t> overlay(6 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            overlay[size_t(y * 6 + x)] = (x == 0 || y == 0 || x == 5 || y == 3) ? 0x00FF0000u : 0xFF000000u;
    CPixStoreBitmap thumb(store.get(), nullptr, 10, 10, RGB(0, 0, 255), FALSE, FALSE, nullptr, overlay.data(), 6,
                          4);
    // The overlay is centred in the box, (10 - 6) / 2 = 2 and (10 - 4) / 2 = 3, and its rectangle
    // becomes the picture's.
    EXPECT_EQ(thumb.GetPictureRect(), (CRect{2, 3, 8, 7}));
    EXPECT_EQ(bitmapAt(thumb, 2, 3), 0xFF0000u) << "the frame";
    EXPECT_EQ(bitmapAt(thumb, 4, 5), 0x00C800u) << "the picture through the frame";
    // The 10 x 10 picture would cover this pixel, but it lies left of the frame and so shows the
    // background.
    EXPECT_EQ(bitmapAt(thumb, 1, 5), 0x0000FFu) << "the picture is cut to the frame";
    EXPECT_EQ(bitmapAt(thumb, 5, 2), 0x0000FFu);
}

TEST_F(PixStoreBitmaps, AScratchStoreIsGivenBackWhateverTheScalingDid)
{
    // A grey-with-opacity store is resampled through a scratch store of
    // its own type.
    auto grey = makeStore(40, 20, OTYPE_GRAYA, [](int32_t, int32_t) { return 0xFFu | (0x80u << 8); });
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession();
    ASSERT_NE(scratch, nullptr);
    // Taken as a baseline, since the session is shared and may already hold scratch stores from
    // earlier work.
    const size_t simple = scratch->viewSimpleStoreCount(), temporary = scratch->viewTmpStoreCount();
    // Each thumbnail is scaled to 20 x 10, covering rows 5 to 14. Several rounds would make a
    // store that is not returned show up as a growing count.
    for (int i = 0; i < 3; ++i) {
        CPixStoreBitmap thumb(grey.get(), nullptr, 20, 20, RGB(0, 0, 0), FALSE, TRUE, nullptr);
        EXPECT_FLOAT_EQ(thumb.GetFactor(), 0.5f);
        EXPECT_EQ(bitmapAt(thumb, 10, 10), 0x808080u);
    }
    EXPECT_EQ(scratch->viewSimpleStoreCount(), simple) << "no scratch store is left behind";
    EXPECT_EQ(scratch->viewTmpStoreCount(), temporary);
    EXPECT_FALSE(grey->isAcquired());
}

TEST_F(PixStoreBitmaps, DrawCopiesTheWholeBitmap)
{
    auto store = plainStore(4, 4, 255, 0, 0);
    CPixStoreBitmap thumb(store.get(), nullptr, 4, 4, RGB(0, 0, 0), FALSE, TRUE, nullptr);
    CDIBSection target(10, 10);
    CDC dc(target);
    thumb.Draw(&dc, 3, 5);
    // The 4 x 4 bitmap drawn at (3, 5) covers columns 3 to 6 and rows 5 to 8. Its first and last
    // corners are checked, then the untouched pixel just above.
    EXPECT_EQ(target.Bits()[5 * 10 + 3] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(target.Bits()[8 * 10 + 6] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(target.Bits()[4 * 10 + 3] & 0xFFFFFFu, 0xFFFFFFu);
}

class PixStorePreviews : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        // Gives the preview an area of 100 x 100, the base of the rectangles below.
        placeItem(IDC_PLACE_A, {10, 10, 110, 110});
    }
    CPixStorePreview preview;
};

TEST_F(PixStorePreviews, FitsTheStoreIntoItsArea)
{
    auto wide = plainStore(300, 100, 0, 0, 255);
    ASSERT_NE(preview.SubclassItem(&dialog, IDC_PLACE_A, wide.get(), FALSE, FALSE, nullptr), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(IDC_PLACE_A), &preview);
    EXPECT_EQ(preview.GetArea(), (CRect{0, 0, 100, 100}));
    EXPECT_EQ(preview.GetDestination(), (CRect{0, 33, 100, 66}));
    EXPECT_EQ(preview.GetImageSize(), (CSize{300, 100}));
    const QImage image = shown(&preview);
    EXPECT_EQ(rgbAt(image, 50, 50), 0x0000FFu);
    // The picture covers rows 33 to 65, so rows 20 and 70 fall in the margins.
    EXPECT_EQ(rgbAt(image, 50, 20), previewRgbOf(BUTTON_FACE)) << "the margin above";
    EXPECT_EQ(rgbAt(image, 50, 70), previewRgbOf(BUTTON_FACE)) << "the margin below";

    // Kept size: the whole area.
    auto tall = plainStore(40, 80, 255, 0, 0);
    // With the third argument TRUE the picture is stretched over the area and its proportions are
    // not kept.
    preview.SetPixStore(tall.get(), FALSE, TRUE, nullptr);
    EXPECT_EQ(preview.GetDestination(), (CRect{0, 0, 100, 100}));
    // Fitted tall, into an area given.
    auto other = plainStore(40, 81, 255, 0, 0);
    const CRect area{5, 5, 65, 65};
    preview.SetPixStore(other.get(), FALSE, FALSE, &area);
    // The area is reported from its own origin. 40 x 81 scales by 60 / 81 to 29 x 60, and (60 -
    // 29) / 2 = 15 gives the left edge.
    EXPECT_EQ(preview.GetArea(), (CRect{0, 0, 60, 60}));
    EXPECT_EQ(preview.GetDestination(), (CRect{15, 0, 44, 60}));
}

TEST_F(PixStorePreviews, ASameSizeStoreKeepsItsImageAndOnlyRefreshes)
{
    auto first = plainStore(300, 100, 0, 0, 255);
    CDIBSection *image = preview.SubclassItem(&dialog, IDC_PLACE_A, first.get(), FALSE, FALSE, nullptr);

    // The picture is larger than the area, so centring it unscaled is not possible and the fitted
    // rectangle stays.
    preview.CenterImage();
    EXPECT_EQ(preview.GetDestination(), (CRect{0, 33, 100, 66})) << "one pixel too wide to centre unscaled";
    auto second = plainStore(300, 100, 0, 255, 0);
    // The same image object comes back for an equal size. The TRUE that would stretch the picture
    // has no effect either, since the layout is not computed again.
    EXPECT_EQ(preview.SetPixStore(second.get(), FALSE, TRUE, nullptr), image);
    EXPECT_EQ(preview.GetDestination(), (CRect{0, 33, 100, 66}));
    EXPECT_EQ(rgbAt(shown(&preview), 50, 50), 0x00FF00u);
    // The store changes; UpdatePixels shows it.
    std::vector<char> red(4 * 300 * 100);
    // Bytes run alpha, red, green, blue; setting the first two of each four gives opaque red.
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = char(255);
        red[i + 1] = char(255);
    }
    second->setPixelBuffer(red.data(), BBOX(0, 0, 299, 99), PIX_STORE_REPLACE_PIXELS);
    // Takes no store, so the preview reads again from the one it was last given, which must still
    // exist.
    preview.UpdatePixels();
    EXPECT_EQ(rgbAt(shown(&preview), 50, 50), 0xFF0000u);
    EXPECT_FALSE(second->isAcquired());

}

TEST_F(PixStorePreviews, CentresASmallPictureAndShrinksToIt)
{
    auto small = plainStore(40, 20, 255, 255, 0);
    preview.SubclassItem(&dialog, IDC_PLACE_A, small.get(), FALSE, FALSE, nullptr);
    // Fitted up by 2.5 to 100 x 50. Centring then goes back to the stored 40 x 20, with margins of
    // 30 and 40.
    EXPECT_EQ(preview.GetDestination(), (CRect{0, 25, 100, 75}));
    preview.CenterImage();
    EXPECT_EQ(preview.GetDestination(), (CRect{30, 40, 70, 60}));
    const QImage image = shown(&preview);
    EXPECT_EQ(rgbAt(image, 30, 40), 0xFFFF00u);
    EXPECT_EQ(rgbAt(image, 29, 40), previewRgbOf(BUTTON_FACE));
    preview.ShrinkToImage();
    // The control shrinks to the rectangle its picture had: the item's origin (10, 10) plus (30,
    // 40) gives (40, 50). The destination then starts at 0 again.
    EXPECT_EQ(AfxGetPlacement(&preview), (CRect{40, 50, 80, 70}));
    EXPECT_EQ(preview.GetDestination(), (CRect{0, 0, 40, 20}));
}

TEST_F(PixStorePreviews, ClearPaintsTheColourUntilTheNextStore)
{
    auto store = plainStore(100, 100, 0, 0, 0);
    preview.SubclassItem(&dialog, IDC_PLACE_A, store.get(), FALSE, FALSE, nullptr);
    // A colour of -1 stands for the button face.
    preview.Clear(COLORREF(-1));
    EXPECT_EQ(preview.GetImage(), nullptr);
    EXPECT_EQ(preview.GetImageSize(), (CSize{0, 0}));
    EXPECT_EQ(rgbAt(shown(&preview), 50, 50), previewRgbOf(BUTTON_FACE));
    preview.UpdatePixels();  // no store: nothing
    preview.Clear(RGB(10, 20, 30));
    EXPECT_EQ(rgbAt(shown(&preview), 0, 0), 0x0A141Eu);
    // This is the store shown before, but Clear dropped its image, so a new one has to be made
    // despite the equal size.
    preview.SetPixStore(store.get(), FALSE, FALSE, nullptr);
    EXPECT_EQ(rgbAt(shown(&preview), 50, 50), 0x000000u);
}

TEST_F(PixStorePreviews, AnEmptyStoreShowsNothing)
{
    SIMPLE_RASTER empty(nullptr);
    // Null means here that there is no image to return; the control has still taken the item's
    // place and can be painted.
    EXPECT_EQ(preview.SubclassItem(&dialog, IDC_PLACE_A, &empty, FALSE, FALSE, nullptr), nullptr);
    EXPECT_EQ(preview.GetDestination(), (CRect{0, 0, 100, 100}));
    preview.CenterImage();
    preview.UpdatePixels();
    EXPECT_EQ(rgbAt(shown(&preview), 50, 50), previewRgbOf(BUTTON_FACE));
    EXPECT_FALSE(errorPending());
}

TEST_F(PixStorePreviews, AMissingItemIsRefused)
{
    auto store = plainStore(10, 10, 0, 0, 0);
    // Here null means refusal, for an id the dialog lacks and, on the next line, for a null
    // dialog. The return value alone does not tell this from an empty store.
    EXPECT_EQ(preview.SubclassItem(&dialog, 4711, store.get(), FALSE, FALSE, nullptr), nullptr);
    EXPECT_EQ(preview.SubclassItem(nullptr, IDC_PLACE_A, store.get(), FALSE, FALSE, nullptr), nullptr);
}

} // namespace
} // namespace picture_test
