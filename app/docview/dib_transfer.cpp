/*
 * Converts a 32-bit top-down bitmap into a 24-bit bottom-up packed DIB, and passes picture regions
 * on to the clipboard code.
 */
#include "app/docview/dib_transfer.h"

#include "app/afx/afx_image.h"
#include "app/docview/packed_dib.h"
#include "editor/clipboard_ops.h"
#include "foundation/bbox.h"

bool bitmapToPackedDib(const CBitmap &bitmap, std::vector<uint8_t> *dib)
{
    // Cleared before the checks, so a rejected bitmap leaves the block empty.
    dib->clear();
    BITMAP info;
    if (bitmap.GetSafeHandle() == nullptr || bitmap.GetBitmap(&info) == 0 || info.bmBits == nullptr ||
        info.bmWidth <= 0 || info.bmHeight <= 0 || info.bmBitsPixel != 32)
        return false;
    if (!createPackedDib(info.bmWidth, info.bmHeight, 24, dib))
        return false;
    // DIB rows are padded to four bytes: 5 pixels take 120 bits, which round up to 128, so the
    // stride is 16 bytes.
    const int64_t stride = (int64_t(info.bmWidth) * 24 + 31) / 32 * 4;
    uint8_t *rows = dib->data() + PACKED_DIB_HEADER;
    const auto *in = static_cast<const uint8_t *>(info.bmBits);
    // The bitmap is blue, green, red, unused a pixel, top row first; the
    // block keeps the first three, bottom row first.
    for (int64_t y = 0; y < info.bmHeight; ++y) {
        const uint8_t *src = in + y * int64_t(info.bmWidthBytes);
        // The row order is flipped here: of 3 rows, source row 0 lands in row 2.
        uint8_t *dst = rows + (info.bmHeight - 1 - y) * stride;
        for (int64_t x = 0; x < info.bmWidth; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return true;
}

void copyPixelsToClipboard(PICTURE *picture, const BBOX &box) { copyPictureAreaToClipboard(picture, box); }
