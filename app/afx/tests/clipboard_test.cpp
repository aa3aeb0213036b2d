// The desktop clipboard under the library's CLIPBOARD: what this program
// puts there comes back byte for byte under each format, other programs
// see a BMP file, and what another program left is read but not owned.
#include "app/afx/afx_clipboard.h"
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <vector>

namespace {

TEST(DesktopClipboard, OwnFormatsComeBackByteForByteAndOthersSeeABmpFile)
{
    CLIPBOARD *clipboard = AfxDesktopClipboard();
    // A name registered twice gives the same number, another name a different one, and an empty
    // name gives 0.
    const uint32_t own = clipboard->registerFormat("CF_DIB_TESSALY");
    EXPECT_EQ(clipboard->registerFormat("CF_DIB_TESSALY"), own);
    EXPECT_NE(clipboard->registerFormat("Other"), own);
    EXPECT_EQ(clipboard->registerFormat(""), 0u);
    // A 1 x 1 24-bit block: blue 1, green 2, red 3.
    std::vector<uint8_t> dib(44, 0);
    // A 40-byte header is followed by one row: 3 bytes of pixel padded to 4, so 44 in all. Offsets
    // 4 and 8 hold width and height, 12 the planes and 14 the bits per pixel.
    dib[0] = 40, dib[4] = 1, dib[8] = 1, dib[12] = 1, dib[14] = 24, dib[40] = 1, dib[41] = 2, dib[42] = 3;
    ASSERT_TRUE(clipboard->setContents({{CLIPBOARD_IMAGE, dib}, {own, dib}}));
    EXPECT_TRUE(clipboard->isOwnedByThisProgram());
    std::vector<uint8_t> standard, mine;
    ASSERT_TRUE(clipboard->viewData(CLIPBOARD_IMAGE, &standard));
    ASSERT_TRUE(clipboard->viewData(own, &mine));
    EXPECT_EQ(standard, dib);
    EXPECT_EQ(mine, dib);
    EXPECT_FALSE(clipboard->isFormatAvailable(CLIPBOARD_TEXT));
    // Another program reading the image.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat("image/bmp"));
    QImage seen;
    ASSERT_TRUE(seen.loadFromData(data->data("image/bmp"), "BMP"));
    // The block stores blue first, so the bytes 1, 2, 3 read as red 3, green 2, blue 1.
    EXPECT_EQ(seen.pixel(0, 0), qRgb(3, 2, 1));
}

TEST(DesktopClipboard, WhatAnotherProgramLeftIsReadButNotOwned)
{
    CLIPBOARD *clipboard = AfxDesktopClipboard();
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(10, 20, 30));
    image.setPixel(1, 0, qRgb(40, 50, 60));
    // QClipboard takes ownership of the data in setMimeData, so the test does not delete it.
    auto *data = new QMimeData;
    data->setImageData(image);
    data->setText("words");
    QApplication::clipboard()->setMimeData(data);
    EXPECT_FALSE(clipboard->isOwnedByThisProgram());
    EXPECT_FALSE(clipboard->isFormatAvailable(clipboard->registerFormat("CF_DIB_TESSALY")));
    std::vector<uint8_t> dib, text;
    ASSERT_TRUE(clipboard->viewData(CLIPBOARD_IMAGE, &dib));
    // Two 24-bit pixels take 6 bytes, and the row is padded to 8 after the 40-byte header.
    ASSERT_EQ(dib.size(), 40u + 8u);
    EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.end()),
              (std::vector<uint8_t>{30, 20, 10, 60, 50, 40, 0, 0}));
    ASSERT_TRUE(clipboard->viewData(CLIPBOARD_TEXT, &text));
    // The text arrives with a terminating zero, six bytes for "words".
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string("words") + '\0');
    // Clearing also makes this program the owner, of an empty clipboard.
    ASSERT_TRUE(clipboard->clear());
    EXPECT_TRUE(clipboard->isOwnedByThisProgram());
    EXPECT_FALSE(clipboard->isFormatAvailable(CLIPBOARD_IMAGE));
}

} // namespace
