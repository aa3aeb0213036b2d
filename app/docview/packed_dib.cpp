// Packed DIBs: building them and reading them into the engine's pixels.
// The reader first takes the header apart into a DIB_LAYOUT, checked
// against the block's size, and only then converts rows, so a refused
// block leaves the output as it was.
#include "app/docview/packed_dib.h"

#include <cstring>
#include <limits>

namespace {

constexpr uint32_t DIB_RGB = 0;
constexpr uint32_t DIB_BITFIELDS = 3;
// The largest block we make or read: its size must fit 32 bits signed.
constexpr int64_t DIB_MAX_BYTES = std::numeric_limits<int32_t>::max();

uint32_t dibLE32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t dibLE16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void dibPut32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

int64_t dibStride(int64_t width, int64_t bits) { return (width * bits + 31) / 32 * 4; }

// One bit-field mask: where its lowest bit lies and how many bits it has.
struct DIB_MASK {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    explicit DIB_MASK(uint32_t m = 0) : mask(m)
    {
        if (m == 0)
            return;
        while (((m >> shift) & 1u) == 0)
            ++shift;
        while (shift + width < 32 && ((m >> (shift + width)) & 1u) != 0)
            ++width;
    }
    // The channel scaled to 0..255 with rounding, so a full channel is 255
    // whatever its width.
    uint8_t channel(uint32_t value) const
    {
        if (width == 0)
            return 0;
        const uint64_t top = (uint64_t(1) << width) - 1;
        const uint64_t v = (uint64_t(value & mask) >> shift) & top;
        return uint8_t((v * 255 + top / 2) / top);
    }
};

struct DIB_LAYOUT {
    int64_t width = 0;
    int64_t height = 0; // stored height: negative is top-down
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t entries = 0;    // colour table entries
    uint32_t entryBytes = 4; // 3 with a core header
    size_t table = 0;        // offset of the table
    size_t rows = 0;         // offset of the first stored row
    DIB_MASK red, green, blue;
};

// The header's fields; false when the header itself does not fit.
bool readDibHeader(const uint8_t *dib, size_t size, DIB_LAYOUT *layout)
{
    if (dib == nullptr || size < 4)
        return false;
    const uint32_t header = dibLE32(dib);
    if (header == PACKED_DIB_CORE_HEADER && size >= PACKED_DIB_CORE_HEADER) {
        layout->width = dibLE16(dib + 4);
        layout->height = dibLE16(dib + 6);
        layout->bits = dibLE16(dib + 10);
        layout->compression = DIB_RGB;
        layout->entryBytes = 3;
        layout->entries = layout->bits <= 8 ? 1u << layout->bits : 0;
    } else if (header >= PACKED_DIB_HEADER && header <= size) {
        layout->width = int32_t(dibLE32(dib + 4));
        layout->height = int32_t(dibLE32(dib + 8));
        layout->bits = dibLE16(dib + 14);
        layout->compression = dibLE32(dib + 16);
        const uint32_t used = dibLE32(dib + 32);
        layout->entries = used != 0 ? used : layout->bits <= 8 ? 1u << layout->bits : 0;
    } else {
        return false;
    }
    layout->table = header;
    return true;
}

// Places the table and the rows and reads the masks; false when they do
// not fit the block.
bool placeDibParts(const uint8_t *dib, size_t size, DIB_LAYOUT *layout)
{
    size_t at = layout->table;
    if (layout->compression == DIB_BITFIELDS) {
        // The masks follow a 40-byte header, or lie inside a longer one.
        const size_t masks = PACKED_DIB_HEADER;
        if (masks + 12 > size)
            return false;
        layout->red = DIB_MASK(dibLE32(dib + masks));
        layout->green = DIB_MASK(dibLE32(dib + masks + 4));
        layout->blue = DIB_MASK(dibLE32(dib + masks + 8));
        if (at == PACKED_DIB_HEADER)
            at += 12;
    }
    const uint64_t table_bytes = uint64_t(layout->entries) * layout->entryBytes;
    if (table_bytes > size - at)
        return false;
    layout->rows = at + size_t(table_bytes);
    return true;
}

void dibPixel(uint8_t *out, uint8_t r, uint8_t g, uint8_t b)
{
    out[0] = 255;
    out[1] = r;
    out[2] = g;
    out[3] = b;
}

void convertDibRow(const DIB_LAYOUT &l, const uint8_t *dib, const uint8_t *row, uint8_t *out)
{
    static const uint8_t black[3] = {0, 0, 0};
    for (int64_t x = 0; x < l.width; ++x, out += 4) {
        switch (l.bits) {
        case 1:
        case 4:
        case 8: {
            const int64_t bit = x * l.bits;
            const uint32_t index = (row[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
            const uint8_t *bgr = index < l.entries ? dib + l.table + size_t(index) * l.entryBytes : black;
            dibPixel(out, bgr[2], bgr[1], bgr[0]);
            break;
        }
        case 16: {
            const uint32_t v = dibLE16(row + x * 2);
            dibPixel(out, l.red.channel(v), l.green.channel(v), l.blue.channel(v));
            break;
        }
        case 24: {
            const uint8_t *p = row + x * 3;
            dibPixel(out, p[2], p[1], p[0]);
            break;
        }
        default: {
            const uint8_t *p = row + x * 4;
            if (l.compression == DIB_BITFIELDS) {
                const uint32_t v = dibLE32(p);
                dibPixel(out, l.red.channel(v), l.green.channel(v), l.blue.channel(v));
            } else {
                dibPixel(out, p[2], p[1], p[0]);
            }
            break;
        }
        }
    }
}

} // namespace

int32_t packedDibBits(int32_t bits)
{
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    if (bits <= 24)
        return 24;
    return 4;
}

bool createPackedDib(int32_t width, int32_t height, int32_t bits, std::vector<uint8_t> *dib)
{
    dib->clear();
    bits = packedDibBits(bits);
    if (width < 0 || height < 0)
        return false;
    const int64_t table = bits <= 8 ? (int64_t(1) << bits) * 4 : 0;
    const int64_t total = PACKED_DIB_HEADER + table + int64_t(height) * dibStride(width, bits);
    if (total > DIB_MAX_BYTES)
        return false;
    dib->assign(size_t(total), 0);
    uint8_t *p = dib->data();
    dibPut32(p, PACKED_DIB_HEADER);
    dibPut32(p + 4, uint32_t(width));
    dibPut32(p + 8, uint32_t(height));
    p[12] = 1;
    p[14] = uint8_t(bits);
    return true;
}

uint32_t dibColorCount(const uint8_t *dib, size_t size)
{
    DIB_LAYOUT layout;
    return readDibHeader(dib, size, &layout) ? layout.entries : 0;
}

uint32_t dibPaletteSize(const uint8_t *dib, size_t size)
{
    DIB_LAYOUT layout;
    if (!readDibHeader(dib, size, &layout))
        return 0;
    const uint64_t bytes = uint64_t(layout.entries) * layout.entryBytes;
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

const uint8_t *dibBitsPointer(const uint8_t *dib, size_t size)
{
    DIB_LAYOUT layout;
    if (!readDibHeader(dib, size, &layout) || !placeDibParts(dib, size, &layout))
        return nullptr;
    return dib + layout.rows;
}

DIB_READ_RESULT dibToArgbPixels(const uint8_t *dib, size_t size, uint8_t *out, size_t outSize)
{
    DIB_LAYOUT l;
    if (!readDibHeader(dib, size, &l))
        return DIB_READ_DAMAGED;
    const bool depth_read = l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 || l.bits == 24 || l.bits == 32;
    const bool masks_allowed = l.bits == 16 || l.bits == 32;
    if (!depth_read || (l.compression != DIB_RGB && !(l.compression == DIB_BITFIELDS && masks_allowed)))
        return DIB_READ_UNSUPPORTED;
    if (l.bits <= 8 && l.entries > (1u << l.bits))
        return DIB_READ_DAMAGED;
    if (l.bits == 16 && l.compression == DIB_RGB) {
        l.red = DIB_MASK(0x7C00);
        l.green = DIB_MASK(0x03E0);
        l.blue = DIB_MASK(0x001F);
    }
    const bool top_down = l.height < 0;
    const int64_t height = top_down ? -l.height : l.height;
    if (l.width <= 0 || height == 0)
        return DIB_READ_EMPTY;
    if (!placeDibParts(dib, size, &l))
        return DIB_READ_DAMAGED;
    const int64_t stride = dibStride(l.width, l.bits);
    const int64_t out_row = l.width * 4;
    if (stride > DIB_MAX_BYTES || height > int64_t(size - l.rows) / stride || out == nullptr ||
        height > int64_t(outSize) / out_row)
        return DIB_READ_DAMAGED;
    for (int64_t y = 0; y < height; ++y) {
        // The first stored row is the picture's last unless the block is
        // top-down.
        const int64_t target = top_down ? y : height - 1 - y;
        convertDibRow(l, dib, dib + l.rows + size_t(y * stride), out + size_t(target * out_row));
    }
    return DIB_READ_OK;
}
