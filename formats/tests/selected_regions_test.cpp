// A still picture saved as GIF with transparency and without the
// whole-picture flag keeps what lies inside the lenses the editor's
// selection lists: the rest of the saved area takes the transparent colour,
// in the file and in the save preview.  The region layer is left as it
// was found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "formats/custom_file_select.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/export_options.h"
#include "formats/gif_raster_file.h"
#include "formats/jpeg_raster_file.h"
#include "formats/png_raster_file.h"
#include "formats/store_bands.h"
#include "formats/tests/gif_test_support.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace {

constexpr uint8_t SR_GREEN[4] = {255, 0, 255, 0};  // the transparent colour: not in the picture
constexpr uint8_t SR_RED[3] = {255, 0, 0};
constexpr uint8_t SR_BLUE[3] = {0, 0, 255};

// A 40 x 30 picture, red on the left of column 20 and blue from it, in an
// editor that is the session's current one.  Lens A covers (5, 5)-(14, 14),
// lens B (20, 10)-(29, 19), lens C (0, 25)-(39, 29); A and B are selected.
class SelectedRegions : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        SESSION::setScratchFolder(dir.path().c_str());
        SESSION::setLibraryFolder(dir.path().c_str());
        session = std::make_unique<SESSION>();
        TY_PATH path(dir.path("sr.tsy").c_str());
        picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1, 0, 0);
        picture->create(40, 30, OTYPE_RGBA, 72.0f, &red);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PIX_STORE *store = nullptr;
        picture->viewSrcPixStore(&store);
        RGB_COLOR blue(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        blue.setRGB(0, 0, 1);
        store->fillWithColor(BBOX(0, 20, 39, 29), &blue, 1.0f);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        a = addLens(BBOX(5, 5, 14, 14));
        b = addLens(BBOX(10, 20, 29, 19));
        c = addLens(BBOX(25, 0, 39, 29));
        picture->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
        selection->addLens(a, FALSE);
        selection->addLens(b, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GIF_RASTER_FILE::setTransparentColor(SR_GREEN);
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
    }
    void TearDown() override
    {
        resetErrorState();
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        selection->removeAll(FALSE);
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }
    LENS *addLens(const BBOX &box)
    {
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs()),
            REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        return lens;
    }
    // Writes the picture as GIF and reads it back: red, green, blue per
    // pixel, its size in w and h.
    BYTES saveAndRead(Boolean whole, Boolean transparency, uint32_t *w, uint32_t *h)
    {
        const std::string out = dir.path("sr.gif");
        TY_PATH out_path(out.c_str());
        EXPORT_OPTIONS options;
        options.whole_picture = whole;
        options.has_transparency = transparency;
        theFileSelect().exportPicture(&out_path, FORMAT_GIF, picture.get(), &options);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return readRgbThroughTiles<GIF_RASTER_FILE>(out, 16, w, h);
    }
    // The palette keeps a colour to 5 bits a component (255 comes back as
    // 248); the transparent entry is the colour itself.
    static bool isColor(const uint8_t *pixel, const uint8_t *rgb)
    {
        for (int c = 0; c < 3; ++c)
            if (pixel[c] > rgb[c] || pixel[c] + 7 < rgb[c])
                return false;
        return true;
    }
    // What the picture holds at (x, y), or the transparent colour outside
    // the selected lenses.  A rectangle's region covers the pixels from its
    // first corner up to, not including, its second.
    static const uint8_t *expected(int32_t x, int32_t y, bool masked)
    {
        const bool in_a = x >= 5 && x < 14 && y >= 5 && y < 14;
        const bool in_b = x >= 20 && x < 29 && y >= 10 && y < 19;
        if (masked && !in_a && !in_b)
            return SR_GREEN + 1;
        return x < 20 ? SR_RED : SR_BLUE;
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
    SELECTION *selection = nullptr;
    LENS *a = nullptr, *b = nullptr, *c = nullptr;
};

// The area is the selection's box, (5, 5)-(29, 19), unless the whole
// picture is asked for; only with transparency does what lies outside the
// selected lenses (lens C included) take the transparent colour.
TEST_F(SelectedRegions, OutsideTheSelectedLensesIsTransparent)
{
    struct CASE {
        const char *name;
        Boolean whole;
        Boolean transparency;
        uint32_t w, h;
        int32_t left, top;
        bool masked;
    } cases[] = {
        {"selection, transparency", FALSE, TRUE, 25, 15, 5, 5, true},
        {"selection, no transparency", FALSE, FALSE, 25, 15, 5, 5, false},
        {"whole picture, transparency", TRUE, TRUE, 40, 30, 0, 0, false},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t w = 0, h = 0;
        const BYTES image = saveAndRead(k.whole, k.transparency, &w, &h);
        ASSERT_EQ(w, k.w);
        ASSERT_EQ(h, k.h);
        ASSERT_EQ(image.size(), size_t(w) * h * 3);
        int wrong = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const int32_t px = int32_t(x) + k.left, py = int32_t(y) + k.top;
                if (!isColor(image.data() + (size_t(y) * w + x) * 3, expected(px, py, k.masked)) && ++wrong < 5)
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ")";
            }
        EXPECT_EQ(wrong, 0);
    }
    // The transparent entry is the colour's, and the file names it.
    const BYTES file = readBytes(dir.path("sr.gif"));
    ASSERT_GT(file.size(), 13u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
}

// The regions the save added leave the layer again and the mask is clear
// where it was; a region the layer listed before the save stays listed.
TEST_F(SelectedRegions, TheRegionLayerIsLeftAsItWas)
{
    REGION_LAYER *layer = picture->viewRegionLayer();
    ASSERT_NE(layer, nullptr);
    layer->addRegion(a->viewRegion(), FALSE);
    layer->updateIfStale(FALSE);
    ASSERT_EQ(layer->viewRegionCount(), 1);
    uint32_t w = 0, h = 0;
    const BYTES image = saveAndRead(FALSE, TRUE, &w, &h);
    ASSERT_EQ(w, 25u);
    EXPECT_TRUE(isColor(image.data() + (size_t(12) * w + 20) * 3, SR_BLUE)) << "inside B";
    EXPECT_EQ(layer->viewRegionCount(), 1);
    PIX_STORE *mask = nullptr;
    picture->viewRegMaskPixStore(&mask, TRUE);
    ASSERT_NE(mask, nullptr);
    const auto level = [&](int32_t x, int32_t y) {
        char *buffer = nullptr;
        mask->viewPixelBuffer(OTYPE_MASK, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
        const int value = buffer != nullptr ? uint8_t(buffer[0]) : -1;
        PIX_STORE::deletePixelBuffer(buffer);
        return value;
    };
    EXPECT_EQ(level(8, 8), 255) << "A is still listed";
    EXPECT_EQ(level(25, 15), 0) << "B left the layer";
    layer->removeRegion(a->viewRegion(), FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// The preview shows the saved area, with what will be transparent in the
// colour; the unreduced picture stays as it is, and without transparency
// nothing is masked.
TEST_F(SelectedRegions, ThePreviewShowsWhatWillBeTransparent)
{
    CSaveGifDialog dialog(FALSE, 256, TRUE, FALSE, SR_GREEN);
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    dialog.setSource(store, nullptr);
    dialog.setPreviewSize(25, 15);
    dialog.initDialog();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const CGifSavePreview *preview = dialog.viewPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->viewSourceWidth(), 25u);
    ASSERT_EQ(preview->viewSourceHeight(), 15u);
    ASSERT_EQ(preview->viewWidth(), 25u);
    ASSERT_EQ(preview->viewHeight(), 15u);
    const auto at = [&](const std::vector<uint8_t> &pixels, int32_t x, int32_t y) {
        return pixels.data() + (size_t(y - 5) * 25 + size_t(x - 5)) * 4 + 1;
    };
    for (int32_t y = 5; y < 20; ++y)
        for (int32_t x = 5; x < 30; ++x) {
            ASSERT_TRUE(isColor(at(preview->viewReduced(), x, y), expected(x, y, true))) << x << ", " << y;
            ASSERT_TRUE(isColor(at(preview->viewOriginal(), x, y), expected(x, y, false))) << x << ", " << y;
        }
    // The preview's shared palette has no transparent entry; the save
    // still marks what lies outside the lenses.
    ASSERT_NE(GIF_RASTER_FILE::viewSharedQuantizer(), nullptr);
    uint32_t w = 0, h = 0;
    const BYTES image = saveAndRead(FALSE, TRUE, &w, &h);
    ASSERT_EQ(image.size(), size_t(25) * 15 * 3);
    EXPECT_TRUE(isColor(image.data() + (size_t(1) * 25 + 11) * 3, SR_GREEN + 1)) << "(16, 6)";
    EXPECT_TRUE(isColor(image.data() + (size_t(3) * 25 + 3) * 3, SR_RED)) << "(8, 8)";
    dialog.changeTransparency(FALSE);
    EXPECT_TRUE(isColor(at(dialog.viewPreview()->viewReduced(), 16, 6), SR_RED));
    EXPECT_EQ(picture->viewRegionLayer()->viewRegionCount(), 0);
}

// JPEG and PNG saves without the whole-picture flag write the area under
// the live editor's selection, (5, 5)-(29, 19), with its pixels; with the
// flag the whole picture.
TEST_F(SelectedRegions, JpegAndPngSaveTheSelectedArea)
{
    struct CASE {
        int16_t format;
        Boolean whole;
        uint32_t w, h;
        int32_t left, top;
        int tolerance;
    } cases[] = {
        {FORMAT_JPEG, FALSE, 25, 15, 5, 5, 40}, {FORMAT_JPEG, TRUE, 40, 30, 0, 0, 40},
        {FORMAT_PNG, FALSE, 25, 15, 5, 5, 0},   {FORMAT_PNG, TRUE, 40, 30, 0, 0, 0},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(std::to_string(k.format) + (k.whole ? " whole" : " selection"));
        const std::string out = dir.path(k.format == FORMAT_JPEG ? "sr.jpg" : "sr.png");
        TY_PATH out_path(out.c_str());
        EXPORT_OPTIONS options;
        options.whole_picture = k.whole;
        options.format_value = k.format == FORMAT_JPEG ? 2 : 24;
        theFileSelect().exportPicture(&out_path, k.format, picture.get(), &options);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        uint32_t w = 0, h = 0;
        const BYTES image = k.format == FORMAT_JPEG ? readRgbThroughTiles<JPEG_RASTER_FILE>(out, 16, &w, &h)
                                                    : readRgbThroughTiles<PNG_RASTER_FILE>(out, 16, &w, &h);
        ASSERT_EQ(w, k.w);
        ASSERT_EQ(h, k.h);
        ASSERT_EQ(image.size(), size_t(w) * h * 3);
        int wrong = 0;
        // Away from the red-blue edge, where JPEG blurs.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const int32_t px = int32_t(x) + k.left, py = int32_t(y) + k.top;
                if (px >= 17 && px <= 22)
                    continue;
                const uint8_t *want = expected(px, py, false);
                const uint8_t *got = image.data() + (size_t(y) * w + x) * 3;
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(got[c]) - int(want[c])) > k.tolerance && ++wrong < 5)
                        ADD_FAILURE() << "pixel (" << px << ", " << py << ") channel " << c << ": " << int(got[c]);
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
