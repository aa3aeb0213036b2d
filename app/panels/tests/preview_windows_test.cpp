// The windows with previews, driven with QTest on the real widgets: "Save
// As GIF" shows the picture reduced to the count typed, in the colours of
// the quantiser's palette, and clamps the counts; the frame and interlace
// controls follow the animation; Cancel after an Apply applies the opening
// values again.  "Save As JPEG" shows the chosen frame and its compression.
#include "app/afx/afx_image.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/format_dialogs/format_option_windows.h"
#include "app/panels/format_dialogs/save_gif_window.h"
#include "app/panels/tests/modal_steps.h"
#include "formats/color_quantizer.h"
#include "formats/dialogs/jpeg_save_preview.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/export_options.h"
#include "formats/gif_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "pixels/color.h"

#include <QAbstractButton>
#include <QLabel>

#include <algorithm>
#include <memory>
#include <set>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {
namespace {

// Base for the cases below. A case builds a picture, hands it to a dialog, registers its steps
// with whenShown, and then runs the dialog modally. The steps run while the window is up and copy
// what they saw into locals, which the case checks once the modal loop has returned.
class PreviewWindows : public ForeignFileTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the script state and the window
        // host exist only while the base is ready.
        ForeignFileTest::SetUp();
        AfxScriptEnable(true);
        AfxScriptReset();
        host = std::make_unique<CFormatDialogWindowHost>();
    }
    void TearDown() override
    {
        // The host goes before the base fixture is torn down, in the reverse order of SetUp.
        host.reset();
        // The shared quantiser is set through a static call and would outlive the case, so it is
        // cleared here to keep one case's palette out of the next.
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        AfxScriptReset();
        ForeignFileTest::TearDown();
    }
    // A picture of `colors` colours.
    PIX_STORE *picture(uint32_t w, uint32_t h, uint32_t colors, uint8_t blue = 64)
    {
        // The bytes of a pixel are alpha, red, green, blue. The index k = (x + 7y) % colors picks
        // red from k % 30 and green from k / 30, so different k give different colours. With 300
        // colours k = 299 gives red 240 and green 80, and a 64 x 48 picture reaches x + 7y = 392,
        // so all 300 occur.
        PIX_STORE *store = memoryStore(w, h, OTYPE_RGBA, 0, 0);
        paint(store, [&](int32_t x, int32_t y) {
            const uint32_t k = uint32_t(x + y * 7) % colors;
            return std::vector<uint8_t>{255, uint8_t(8 + 8 * (k % 30)), uint8_t(8 + 8 * (k / 30)), blue};
        });
        return store;
    }
    // The pane's pixels where the preview of w x h lies (centred).
    static std::vector<uint32_t> paneImage(const CDIBSection *pane, uint32_t w, uint32_t h)
    {
        std::vector<uint32_t> pixels;
        // A 64 x 48 preview in a 100 x 100 pane would start at left 18, top 26.
        const int left = (pane->Width() - int(w)) / 2, top = (pane->Height() - int(h)) / 2;
        // A preview larger than the pane gives an empty vector, which then fails to equal the
        // non-empty pixels it is compared with.
        if (left < 0 || top < 0)
            return {};
        for (int y = top; y < top + int(h); ++y)
            for (int x = left; x < left + int(w); ++x)
                pixels.push_back(pane->Bits()[y * pane->Width() + x]);
        return pixels;
    }
    // Turns ARGB bytes into the 32-bit form the pane holds, so both sides compare as plain
    // vectors. The alpha byte is dropped and 0xFF put in its place: {255, 16, 8, 64} becomes
    // 0xFF100840.
    static std::vector<uint32_t> asPixels(const std::vector<uint8_t> &argb)
    {
        std::vector<uint32_t> pixels;
        // The bound i + 3 keeps the reads inside the buffer and skips an incomplete group at the
        // end.
        for (std::size_t i = 0; i + 3 < argb.size(); i += 4)
            pixels.push_back(0xFF000000u | uint32_t(argb[i + 1]) << 16 | uint32_t(argb[i + 2]) << 8 | argb[i + 3]);
        return pixels;
    }

    std::unique_ptr<CFormatDialogWindowHost> host;
    MODAL_WATCHDOG watchdog;
};

TEST_F(PreviewWindows, GifPreviewShowsTheQuantisersColoursForTheCountTyped)
{
    // With 300 colours the picture has more than the 256 passed to the dialog, so even the largest
    // count has something to reduce.
    PIX_STORE *store = picture(64, 48, 300);
    CSaveGifDialog dialog(FALSE, 256, FALSE, FALSE, nullptr);
    dialog.setSource(store, nullptr);
    dialog.setPreviewSize(100, 100);
    struct SEEN {
        std::string typed, shown;
        std::set<uint32_t> colours;
        // inPalette starts true because it is and-ed over the pixels; the other two start false
        // and must be set by the steps.
        bool inPalette = true, paneIsPreview = false, labelShowsPane = false;
    };
    std::vector<SEEN> seen;
    std::string estimate, estimateShown;
    // Both flags start at the opposite of what is expected, so steps that never ran would fail the
    // case.
    bool frameEnabled = true, interlaceEnabled = false;
    whenShown<CSaveGifWindow>([&](CSaveGifWindow &window) {
        frameEnabled = itemOf(&window, IDC_GIF_FRAME)->isEnabled();
        interlaceEnabled = itemOf(&window, IDC_GIF_INTERLACE)->isEnabled();
        // 16 and 3 are accepted as typed, 0 and -5 lie below the range and 999 above it. 3 comes
        // last because the dialog's final count and the estimate are checked against it.
        for (const char *typed : {"16", "0", "999", "-5", "3"}) {
            retype(&window, IDC_GIF_COLORS, typed);
            SEEN s;
            s.typed = typed;
            s.shown = window.GetDlgItemText(IDC_GIF_COLORS);
            // The preview is asked for again after each retyping, so the pixels, the palette and
            // the count below belong to the same reduction.
            const CGifSavePreview *preview = dialog.viewPreview();
            ASSERT_NE(preview, nullptr);
            const std::vector<uint32_t> shown =
                paneImage(window.ReducedPane(), preview->viewWidth(), preview->viewHeight());
            s.paneIsPreview = shown == asPixels(preview->viewReduced());
            const COLOR_QUANTIZER *q = preview->viewQuantizer();
            for (uint32_t pixel : shown) {
                s.colours.insert(pixel);
                bool found = false;
                // The search stops at the dialog's current count, so a pixel that uses a palette
                // entry beyond that count is reported as missing.
                for (int32_t i = 0; i < dialog.viewColors() && !found; ++i)
                    found = (0xFF000000u | uint32_t(q->palette[i][1]) << 16 | uint32_t(q->palette[i][2]) << 8 |
                             q->palette[i][3]) == pixel;
                s.inPalette = s.inPalette && found;
            }
            const QImage label = qobject_cast<QLabel *>(itemOf(&window, IDC_GIF_REDUCED))->pixmap().toImage();
            const CDIBSection *pane = window.ReducedPane();
            // The label is compared by its size and its centre pixel. QColor built from a QRgb is
            // opaque, so rgb() yields 0xFF in the top byte as the pane's pixels have it.
            s.labelShowsPane = label.width() == pane->Width() && label.height() == pane->Height() &&
                               QColor(label.pixel(pane->Width() / 2, pane->Height() / 2)).rgb() ==
                                   QRgb(pane->Bits()[(pane->Height() / 2) * pane->Width() + pane->Width() / 2]);
            seen.push_back(s);
        }
        // Taken before OK, while the window still exists to be read.
        estimate = dialog.viewEstimateText();
        estimateShown = window.GetDlgItemText(IDC_GIF_ESTIMATE);
        click(&window, IDOK);
    });
    ASSERT_TRUE(dialog.runModal());
    // The upper limit comes from the dialog, so the expectation for 999 doesn't repeat a number
    // that is decided elsewhere.
    const int32_t most = dialog.viewMaxColors();
    ASSERT_EQ(seen.size(), 5u);
    const std::string counts[] = {"16", "1", std::to_string(most), "1", "3"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].typed);
        EXPECT_EQ(seen[i].shown, counts[i]);
        EXPECT_TRUE(seen[i].paneIsPreview);
        EXPECT_TRUE(seen[i].inPalette);
        EXPECT_TRUE(seen[i].labelShowsPane);
        // An upper bound, since the quantiser may use fewer colours than allowed; for 0 and -5,
        // both clamped to 1, a single colour is left.
        EXPECT_LE(int(seen[i].colours.size()), std::stoi(counts[i]));
    }
    // Without this a preview that showed one colour for all the counts would pass the bounds
    // above.
    EXPECT_GT(seen[0].colours.size(), seen[4].colours.size());
    EXPECT_EQ(dialog.viewColors(), 3);
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(interlaceEnabled);
    EXPECT_EQ(estimateShown, estimate);
}

TEST_F(PreviewWindows, GifTransparencyShowsTheSwatchAndTakesTheColourPickedInTheColorsPanel)
{
    PIX_STORE *store = picture(30, 20, 40);
    // Alpha comes first, so the colour itself is in elements 1 to 3.
    const uint8_t white[4] = {255, 255, 255, 255};
    CSaveGifDialog dialog(FALSE, 256, FALSE, FALSE, white);
    dialog.setSource(store, nullptr);
    // The start values are again the reverse of the expected ones: hidden before the transparency
    // click, visible after it.
    bool swatchBefore = true, swatchAfter = false;
    COLORREF shownBefore = 0, shownAfter = 0, shownAfterCancel = 0;
    whenShown<CSaveGifWindow>([&](CSaveGifWindow &window) {
        swatchBefore = itemOf(&window, IDC_GIF_SWATCH)->isVisible();
        shownBefore = window.Swatch().GetDisplayColor();
        click(&window, IDC_GIF_TRANSPARENCY);
        swatchAfter = itemOf(&window, IDC_GIF_SWATCH)->isVisible();
        // The swatch opens the Colors panel as its picker.
        whenShown<CColorPaletteDialog>([](CColorPaletteDialog &picker) {
            std::unique_ptr<RGB_COLOR> chosen = color_drawing::newRgbColor();
            color_drawing::setColorRef(chosen.get(), RGB(0x10, 0x20, 0x30));
            picker.SetBackgroundColor(chosen.get());
            click(&picker, IDOK);
        });
        // The click runs the picker modally and comes back once it has closed, which is why its
        // steps are registered beforehand and the swatch can be read on the next line.
        click(&window, IDC_GIF_SWATCH);
        shownAfter = window.Swatch().GetDisplayColor();
        // The second visit picks a grey and cancels, so a picker that passed its colour on
        // regardless would show 0x90 instead of the earlier choice.
        whenShown<CColorPaletteDialog>([](CColorPaletteDialog &picker) {
            std::unique_ptr<RGB_COLOR> other = color_drawing::newRgbColor();
            color_drawing::setColorRef(other.get(), RGB(0x90, 0x90, 0x90));
            picker.SetBackgroundColor(other.get());
            click(&picker, IDCANCEL);
        });
        click(&window, IDC_GIF_SWATCH);
        shownAfterCancel = window.Swatch().GetDisplayColor();
        click(&window, IDOK);
    });
    ASSERT_TRUE(dialog.runModal());
    EXPECT_FALSE(swatchBefore);
    EXPECT_TRUE(swatchAfter);
    EXPECT_EQ(shownBefore, RGB(255, 255, 255));
    EXPECT_EQ(shownAfter, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(shownAfterCancel, RGB(0x10, 0x20, 0x30));
    EXPECT_TRUE(dialog.viewTransparency());
    const uint8_t *color = dialog.viewTransparencyColor();
    EXPECT_EQ((std::vector<int>{color[1], color[2], color[3]}), (std::vector<int>{0x10, 0x20, 0x30}));
}

TEST_F(PreviewWindows, GifCancelAfterApplyAppliesTheOpeningValuesAgain)
{
    PIX_STORE *store = picture(30, 20, 40);
    CSaveGifDialog dialog(FALSE, 256, FALSE, FALSE, nullptr);
    dialog.setSource(store, nullptr);
    std::vector<int32_t> applied;
    // The target notes the count at the moment of the call, so the list keeps the order and the
    // number of applies.
    dialog.setApplyTarget([&](const CSaveGifDialog &d) { applied.push_back(d.viewColors()); }, TRUE);
    int32_t initial = 0;
    whenShown<CSaveGifWindow>([&](CSaveGifWindow &window) {
        // Read from the open dialog instead of assuming the 256 passed in, so the case holds
        // whatever count the dialog opens with.
        initial = dialog.viewColors();
        retype(&window, IDC_GIF_COLORS, "8");
        click(&window, IDC_FORMAT_APPLY);
        click(&window, IDCANCEL);
    });
    EXPECT_FALSE(dialog.runModal());
    // Exactly two calls are expected: 8 from Apply, then the opening count from Cancel. A Cancel
    // that only closed the window would leave the list at {8}.
    EXPECT_EQ(applied, (std::vector<int32_t>{8, initial}));
    EXPECT_EQ(dialog.viewColors(), initial);
}

TEST_F(PreviewWindows, GifAnimationEnablesTheFrameAndDisablesInterlacing)
{
    // The frames differ in blue, 64 against 200, so no pixel of one equals a pixel of the other
    // and a change of frame can't go unnoticed.
    PIX_STORE *a = picture(20, 10, 5), *b = picture(20, 10, 9, 200);
    EXPORT_ANIMATION animation;
    animation.frames = {a, b};
    CSaveGifDialog dialog(FALSE, 256, FALSE, TRUE, nullptr);
    dialog.setSource(a, &animation);
    std::string frameShown;
    bool interlaceEnabled = true, changedPane = false;
    whenShown<CSaveGifWindow>([&](CSaveGifWindow &window) {
        interlaceEnabled = itemOf(&window, IDC_GIF_INTERLACE)->isEnabled();
        const CGifSavePreview *preview = dialog.viewPreview();
        const std::vector<uint32_t> first =
            paneImage(window.OriginalPane(), preview->viewWidth(), preview->viewHeight());
        // There are two frames and the edit counts from 1, so 7 is clamped to 2.
        retype(&window, IDC_GIF_FRAME, "7");
        frameShown = window.GetDlgItemText(IDC_GIF_FRAME);
        const std::vector<uint32_t> second =
            paneImage(window.OriginalPane(), preview->viewWidth(), preview->viewHeight());
        // Both halves are needed: the pane must change, and what it now shows must be the
        // preview's own original.
        changedPane = first != second && second == asPixels(preview->viewOriginal());
        click(&window, IDOK);
    });
    ASSERT_TRUE(dialog.runModal());
    EXPECT_FALSE(interlaceEnabled);
    EXPECT_EQ(frameShown, "2");
    EXPECT_EQ(dialog.viewFrame(), 2);
    EXPECT_TRUE(changedPane);
}

TEST_F(PreviewWindows, JpegShowsTheChosenFrameAndItsCompression)
{
    // Equal sizes and equal red and green; only blue tells the frames apart, 10 against 250.
    PIX_STORE *a = picture(40, 30, 50, 10), *b = picture(40, 30, 50, 250);
    // The vector is passed by address, so it is declared before the dialog and outlives it.
    std::vector<PIX_STORE *> frames = {a, b};
    CSaveJpegDialog dialog(256);
    dialog.setPreviewSource(nullptr, &frames, 60, 60);
    std::string frameShown;
    bool originalChanged = false, lowDiffers = false;
    whenShown<CSaveJpegWindow>([&](CSaveJpegWindow &window) {
        const CJpegSavePreview *preview = dialog.viewPreview();
        ASSERT_NE(preview, nullptr);
        const std::vector<uint32_t> first = paneImage(window.OriginalPane(), preview->viewWidth(), preview->viewHeight());
        // As in the GIF window the number is clamped to the last frame, so 5 shows as 2.
        retype(&window, 2318, "5");
        frameShown = window.GetDlgItemText(2318);
        const std::vector<uint32_t> second =
            paneImage(window.OriginalPane(), preview->viewWidth(), preview->viewHeight());
        originalChanged = first != second && second == asPixels(preview->viewOriginal());
        // Nothing after this click touches the quality, so the factor of 128 checked at the end is
        // the one it leaves.
        click(&window, 1216);
        // The compressed pane must differ from the original of the same frame, which shows that
        // compression took place, and must equal the preview's compressed pixels.
        lowDiffers = paneImage(window.CompressedPane(), preview->viewWidth(), preview->viewHeight()) !=
                         second &&
                     paneImage(window.CompressedPane(), preview->viewWidth(), preview->viewHeight()) ==
                         asPixels(preview->viewCompressed());
        click(&window, IDOK);
    });
    ASSERT_TRUE(dialog.doModal());
    EXPECT_EQ(frameShown, "2");
    EXPECT_TRUE(originalChanged);
    EXPECT_TRUE(lowDiffers);
    EXPECT_EQ(dialog.viewQualityFactor(), 128);
}

} // namespace

}  // namespace panels_test
