// The preview pane's geometry and its bitmap: where a thumbnail goes in
// the preview rectangle (unscaled and centred, or fitted with its aspect
// kept) and the 32-bit bitmap made from a store.
#include <gtest/gtest.h>

#include "formats/dialogs/file_preview.h"
#include "formats/tests/format_test_support.h"

namespace {

TEST(FilePreviewPlacement, CentredOrFittedWithItsAspect)
{
    struct CASE {
        int32_t w, h;
        PREVIEW_RECT want;  // relative to the rectangle's corner
    } cases[] = {
        {40, 20, {46, 56, 86, 76}},    // smaller both ways: unscaled, centred
        {264, 132, {0, 33, 132, 99}},  // wider: the width fills, the height follows
        {100, 400, {49, 0, 82, 132}},  // taller: the height fills
        {132, 132, {0, 0, 132, 132}},  // exactly the rectangle
        {131, 140, {4, 0, 127, 132}},  // only the height overflows
        {1, 1, {65, 65, 66, 66}},
    };
    const PREVIEW_RECT rect = FileDialogWithPreview::newStyleRect();
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const PREVIEW_RECT at = FileDialogWithPreview::placeImage(c.w, c.h, rect);
        EXPECT_EQ(at.left - rect.left, c.want.left);
        EXPECT_EQ(at.top - rect.top, c.want.top);
        EXPECT_EQ(at.right - rect.left, c.want.right);
        EXPECT_EQ(at.bottom - rect.top, c.want.bottom);
    }
    // Nothing to draw: an empty place at the corner.
    const PREVIEW_RECT none = FileDialogWithPreview::placeImage(0, 5, rect);
    EXPECT_EQ(none.right - none.left, 0);
}

class FilePreviewBitmap : public ForeignFileTest {};

// The store's pixels as blue, green, red, opacity, rows top first; no
// bitmap for a null store.
TEST_F(FilePreviewBitmap, PixelsAsBlueGreenRedOpacity)
{
    FileDialogWithPreview preview;
    EXPECT_FALSE(preview.MakePreviewBitmap(nullptr));
    PIX_STORE *store = memoryStore(3, 2, OTYPE_RGBA, 0, 0);
    paint(store, [](int32_t x, int32_t y) { return std::vector<uint8_t>{255, uint8_t(x), uint8_t(y), 9}; });
    ASSERT_TRUE(preview.MakePreviewBitmap(store));
    EXPECT_EQ(preview.viewPreviewWidth(), 3);
    EXPECT_EQ(preview.viewPreviewHeight(), 2);
    const auto &bits = preview.viewBitmap();
    ASSERT_EQ(bits.size(), 24u);
    EXPECT_EQ((std::vector<uint8_t>(bits.begin() + 20, bits.end())), (std::vector<uint8_t>{9, 1, 2, 255}));
}

}  // namespace
