// Pixels leaving the engine: a picture region on the desktop clipboard
// under both formats, read back as the engine's pixels, and a bitmap of
// the class library as a packed DIB.
#include "app/docview/tests/doc_fixture.h"

#include "app/afx/afx_clipboard.h"
#include "app/afx/afx_image.h"
#include "app/docview/dib_transfer.h"
#include "app/docview/packed_dib.h"
#include "platform/clipboard.h"

namespace {

class DibTransfer : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        installClipboard(AfxDesktopClipboard());
    }
    void TearDown() override
    {
        installClipboard(nullptr);
        DocFixture::TearDown();
    }
};

TEST_F(DibTransfer, ARegionGoesOnTheClipboardAsTheSameBlockUnderBothFormats)
{
    CTsyDoc *doc = newNativeDocument({8, 6});
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->viewPicture(), nullptr);
    CLIPBOARD *clipboard = currentClipboard();
    struct CASE {
        BBOX box;
        size_t rowBytes;
    } cases[] = {{BBOX{0, 0, 2, 0}, 12}, {BBOX{0, 0, 3, 1}, 12}, {BBOX{1, 1, 1, 3}, 4}};
    for (const CASE &c : cases) {
        copyPixelsToClipboard(doc->viewPicture(), c.box);
        ASSERT_FALSE(errorPending());
        std::vector<uint8_t> standard, own;
        ASSERT_TRUE(clipboard->viewData(CLIPBOARD_IMAGE, &standard));
        ASSERT_TRUE(clipboard->viewData(clipboard->registerFormat("CF_DIB_TESSALY"), &own));
        EXPECT_EQ(standard, own);
        const int32_t w = c.box.right - c.box.left + 1, h = c.box.bottom - c.box.top + 1;
        ASSERT_EQ(standard.size(), 40 + c.rowBytes * size_t(h));
        // Padding bytes are zero; the colours are the picture's (a new
        // picture is one colour), and they read back as it.
        for (int32_t y = 0; y < h; ++y)
            for (size_t x = size_t(w) * 3; x < c.rowBytes; ++x)
                EXPECT_EQ(standard[40 + size_t(y) * c.rowBytes + x], 0);
        std::vector<uint8_t> pixels(size_t(w * h) * 4);
        ASSERT_EQ(dibToArgbPixels(standard.data(), standard.size(), pixels.data(), pixels.size()), DIB_READ_OK);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            EXPECT_EQ(pixels[i], 255);
            EXPECT_EQ(pixels[i + 1], standard[40 + 2]);
        }
    }
}

TEST_F(DibTransfer, ABitmapBecomesABottomUpBlockOfTwentyFourBits)
{
    // 3 x 2, top row red, green, blue; bottom row white.
    const uint32_t bits[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(3, 2, 1, 32, bits));
    std::vector<uint8_t> dib;
    ASSERT_TRUE(bitmapToPackedDib(bitmap, &dib));
    ASSERT_EQ(dib.size(), 40u + 2 * 12);
    EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.begin() + 52),
              (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 52, dib.end()),
              (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0}));
    CBitmap none;
    EXPECT_FALSE(bitmapToPackedDib(none, &dib));
}

} // namespace
