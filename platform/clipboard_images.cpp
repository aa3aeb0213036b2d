/*
 * Checks and unpacks bitmap and metafile bytes, reading their fields at fixed little-endian
 * offsets. dibToArgbPixels goes through header, masks, colour map and rows in stored order, moving
 * one offset past each, and allocates the pixels only once the rows are known to fit. For a
 * metafile, readMetafileHeader supplies the fields from which metafileBitmapSize gets the bitmap
 * size and metafileCropBox the part to keep. The only shared state is the player pointer, which is
 * merely held for callers.
 */
#include "platform/clipboard_images.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr size_t DIB_MIN_HEADER = 40;
constexpr uint32_t DIB_RGB = 0;
constexpr uint32_t DIB_BITFIELDS = 3;
constexpr uint32_t EMF_HEADER_RECORD = 1;
constexpr uint32_t EMF_SIGNATURE = 0x464D4520;
constexpr size_t EMF_MIN_HEADER = 88;

METAFILE_PLAYER *installedPlayer = nullptr;

// Does no bounds check: the caller must know that at + 3 lies inside the bytes.
uint32_t leU32(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

int32_t leI32(const std::vector<uint8_t> &bytes, size_t at) { return int32_t(leU32(bytes, at)); }

uint16_t leU16(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

CLIPBOARD_BOX boxAt(const std::vector<uint8_t> &bytes, size_t at)
{
    return CLIPBOARD_BOX{leI32(bytes, at), leI32(bytes, at + 4), leI32(bytes, at + 8), leI32(bytes, at + 12)};
}

} // namespace

CLIPBOARD_IMAGE_RESULT dibToArgbPixels(const std::vector<uint8_t> &dib, int32_t *width_ptr, int32_t *height_ptr,
                                       std::vector<uint8_t> *pixels)
{
    *width_ptr = 0;
    *height_ptr = 0;
    pixels->clear();
    if (dib.size() < DIB_MIN_HEADER)
        return CLIP_IMAGE_DAMAGED;
    const uint32_t header = leU32(dib, 0);
    if (header < DIB_MIN_HEADER || header > dib.size())
        return CLIP_IMAGE_DAMAGED;
    const int64_t width = leI32(dib, 4);
    // Held in 64 bits so that negating a height of -2147483648 cannot overflow.
    const int64_t stored_height = leI32(dib, 8);
    const bool top_down = stored_height < 0;
    const int64_t height = top_down ? -stored_height : stored_height;
    *width_ptr = int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    *height_ptr = int32_t(std::clamp<int64_t>(stored_height, INT32_MIN, INT32_MAX));
    // The outputs already hold the sizes as stored, a top-down height still negative; only success
    // replaces it with the positive one.
    if (width <= 0 || stored_height == 0)
        return CLIP_IMAGE_EMPTY;
    // Each side is limited before the product is formed, so the multiplication stays far inside 64
    // bits.
    if (width > CLIPBOARD_MAX_PIXELS || height > CLIPBOARD_MAX_PIXELS || width * height > CLIPBOARD_MAX_PIXELS)
        return CLIP_IMAGE_DAMAGED;
    const uint32_t bits = leU16(dib, 14);
    const uint32_t compression = leU32(dib, 16);
    size_t at = header;
    if (compression == DIB_BITFIELDS && bits == 32) {
        // The masks sit at byte 40: after a 40-byte header, inside a later one.
        const size_t masks = DIB_MIN_HEADER;
        // Only a 40-byte header is followed by separate masks, 12 bytes to step over. A header of
        // 41 to 51 bytes would hold them only in part.
        if (header == DIB_MIN_HEADER)
            at += 12;
        else if (header < DIB_MIN_HEADER + 12)
            return CLIP_IMAGE_DAMAGED;
        if (dib.size() < at)
            return CLIP_IMAGE_DAMAGED;
        // The pixel loop reads blue, green, red in memory order and never looks at the masks, so
        // any other layout has to be refused here.
        if (leU32(dib, masks) != 0x00FF0000 || leU32(dib, masks + 4) != 0x0000FF00 ||
            leU32(dib, masks + 8) != 0x000000FF)
            return CLIP_IMAGE_UNSUPPORTED;
    } else if (compression != DIB_RGB) {
        return CLIP_IMAGE_UNSUPPORTED;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return CLIP_IMAGE_UNSUPPORTED;
    std::vector<uint8_t> palette;
    if (bits <= 8) {
        // A count of 0 stands for the full map: at 4 bits that is 16 entries, or 64 bytes.
        const uint32_t used = leU32(dib, 32);
        const uint32_t entries = used == 0 ? (1u << bits) : used;
        if (entries > (1u << bits) || dib.size() - at < size_t(entries) * 4)
            return CLIP_IMAGE_DAMAGED;
        palette.assign(dib.begin() + std::ptrdiff_t(at), dib.begin() + std::ptrdiff_t(at + size_t(entries) * 4));
        at += size_t(entries) * 4;
    }
    // Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, and (120 + 31)
    // / 32 * 4 gives 16 bytes.
    const int64_t row_bytes = (width * bits + 31) / 32 * 4;
    // Counts complete rows, so a last row that lacks even its padding is refused.
    if (int64_t(dib.size() - at) / row_bytes < height)
        return CLIP_IMAGE_DAMAGED;
    // The fill sets every alpha byte; the loop writes the other three, and the fourth byte of a
    // 32-bit source is ignored.
    pixels->assign(size_t(width * height * 4), 255);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *row = dib.data() + at + size_t((top_down ? y : height - 1 - y) * row_bytes);
        uint8_t *out = pixels->data() + size_t(y * width * 4);
        for (int64_t x = 0; x < width; ++x, out += 4) {
            const uint8_t *bgr = nullptr;
            if (bits >= 24) {
                bgr = row + x * (bits / 8);
            } else {
                const int64_t bit = x * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past a short colour map reads as black.
                static const uint8_t black[3] = {0, 0, 0};
                bgr = size_t(index) * 4 < palette.size() ? palette.data() + size_t(index) * 4 : black;
            }
            out[1] = bgr[2];
            out[2] = bgr[1];
            out[3] = bgr[0];
        }
    }
    *width_ptr = int32_t(width);
    *height_ptr = int32_t(height);
    return CLIP_IMAGE_OK;
}

bool readMetafileHeader(const std::vector<uint8_t> &emf, METAFILE_HEADER *header)
{
    // These 88 bytes cover every field read below, the last of which ends at byte 87.
    if (emf.size() < EMF_MIN_HEADER)
        return false;
    const uint32_t size = leU32(emf, 4);
    if (leU32(emf, 0) != EMF_HEADER_RECORD || size < EMF_MIN_HEADER || size > emf.size() ||
        leU32(emf, 40) != EMF_SIGNATURE)
        return false;
    // Filled apart from *header, which stays untouched when a check fails.
    METAFILE_HEADER read;
    read.bounds = boxAt(emf, 8);
    read.frame = boxAt(emf, 24);
    read.devicePixelsX = leI32(emf, 72);
    read.devicePixelsY = leI32(emf, 76);
    read.deviceMillimetresX = leI32(emf, 80);
    read.deviceMillimetresY = leI32(emf, 84);
    if (read.devicePixelsX <= 0 || read.devicePixelsY <= 0 || read.deviceMillimetresX <= 0 ||
        read.deviceMillimetresY <= 0)
        return false;
    *header = read;
    return true;
}

CLIPBOARD_IMAGE_RESULT metafileBitmapSize(const METAFILE_HEADER &header, int32_t *width, int32_t *height)
{
    *width = 0;
    *height = 0;
    // 64 bits: a frame of a few metres times a device of some thousand
    // pixels already passes 32.
    const int64_t w = (int64_t(header.frame.right) - header.frame.left) * header.devicePixelsX /
                      (int64_t(header.deviceMillimetresX) * 100);
    // A frame 21000 high on a device of 1080 pixels over 300 mm gives 21000 * 1080 / 30000 = 756
    // pixels.
    const int64_t h = (int64_t(header.frame.bottom) - header.frame.top) * header.devicePixelsY /
                      (int64_t(header.deviceMillimetresY) * 100);
    if (w <= 0 || h <= 0)
        return CLIP_IMAGE_EMPTY;
    if (w > CLIPBOARD_MAX_PIXELS || h > CLIPBOARD_MAX_PIXELS || w * h > CLIPBOARD_MAX_PIXELS)
        return CLIP_IMAGE_DAMAGED;
    *width = int32_t(w);
    *height = int32_t(h);
    return CLIP_IMAGE_OK;
}

CLIPBOARD_BOX metafileCropBox(const METAFILE_HEADER &header, const CLIPBOARD_BOX &drawn, int32_t width,
                              int32_t height)
{
    if (drawn.isEmpty())
        return CLIPBOARD_BOX{};
    // From here on right and bottom are exclusive. With drawn and header bounds both 0 to 99 and a
    // bitmap of 100 by 100, left and top become 2, right 98 and bottom 97, so the box returned is
    // 2, 2, 97, 96.
    int64_t left = int64_t(drawn.left) + 2, top = int64_t(drawn.top) + 2;
    int64_t right = drawn.right, bottom = drawn.bottom;
    const CLIPBOARD_BOX &limit = header.bounds;
    if (!limit.isEmpty()) {
        if (limit.left == 0 && limit.top == 0) {
            right -= 1;
            bottom -= 2;
        }
        left = std::max<int64_t>(left, limit.left);
        top = std::max<int64_t>(top, limit.top);
        // The header's bounds are inclusive, hence the 1 added before comparing with an exclusive
        // edge.
        right = std::min<int64_t>(right, int64_t(limit.right) + 1);
        bottom = std::min<int64_t>(bottom, int64_t(limit.bottom) + 1);
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, width);
    bottom = std::min<int64_t>(bottom, height);
    if (right <= left || bottom <= top)
        return CLIPBOARD_BOX{};
    return CLIPBOARD_BOX{int32_t(left), int32_t(top), int32_t(right - 1), int32_t(bottom - 1)};
}

void installMetafilePlayer(METAFILE_PLAYER *player) { installedPlayer = player; }

METAFILE_PLAYER *currentMetafilePlayer() { return installedPlayer; }
