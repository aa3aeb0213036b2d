/*
 * Converts raster geometry between a struct and little-endian bytes at a caller-given base, and
 * judges whether geometry read back can be used. Reading and writing check nothing themselves, so
 * a record from outside has to pass the soundness test before its sizes or counts are relied on.
 * The native header routines build on this, placing the record after a magic and a version and
 * returning 0 or an error code.
 */
#include "pixels/raster_record.h"

#include "foundation/byte_fields.h"
#include "kernels/otype.h"

void RASTER_RECORD::read(const unsigned char *bytes, int32_t base)
{
    rowBytes = getInt32(bytes, base + 0);
    height = getInt32(bytes, base + 4);
    tilesAcross = getInt32(bytes, base + 8);
    tilesDown = getInt32(bytes, base + 12);
    tileRowBytes = getInt32(bytes, base + 16);
    tileHeight = getInt32(bytes, base + 20);
    pixType = getInt32(bytes, base + 24);
    resolution = getFloat(bytes, base + 28);
    resolution2 = getFloat(bytes, base + 32);
    effectiveBBox.top = getInt32(bytes, base + 36);
    effectiveBBox.left = getInt32(bytes, base + 40);
    effectiveBBox.right = getInt32(bytes, base + 44);
    effectiveBBox.bottom = getInt32(bytes, base + 48);
    scaleFactor = getInt32(bytes, base + 52);
}

void RASTER_RECORD::write(unsigned char *bytes, int32_t base) const
{
    putInt32(bytes, base + 0, rowBytes);
    putInt32(bytes, base + 4, height);
    putInt32(bytes, base + 8, tilesAcross);
    putInt32(bytes, base + 12, tilesDown);
    putInt32(bytes, base + 16, tileRowBytes);
    putInt32(bytes, base + 20, tileHeight);
    putInt32(bytes, base + 24, pixType);
    putFloat(bytes, base + 28, resolution);
    putFloat(bytes, base + 32, resolution2);
    putInt32(bytes, base + 36, effectiveBBox.top);
    putInt32(bytes, base + 40, effectiveBBox.left);
    putInt32(bytes, base + 44, effectiveBBox.right);
    putInt32(bytes, base + 48, effectiveBBox.bottom);
    putInt32(bytes, base + 52, scaleFactor);
}

int32_t RASTER_RECORD::bytesPerPixel() const
{
    // The type may come straight from stored bytes, so the range test has to precede the table
    // lookup; the 0 it gives otherwise makes isSound refuse the record.
    return pixType >= OTYPE_RGBA && pixType < OTYPE_COUNT ? pixBytesPerPixel[pixType] : 0;
}

Boolean RASTER_RECORD::isSound() const
{
    int32_t bpp = bytesPerPixel();
    // Ruling out zeros here keeps the divisions below from dividing by zero.
    if (bpp == 0 || rowBytes <= 0 || height <= 0 || tileRowBytes <= 0 || tileHeight <= 0 || scaleFactor < 1)
        return FALSE;
    if (rowBytes % bpp != 0 || tileRowBytes % bpp != 0)
        return FALSE;
    // Multiplied in 64 bits, since the product could overflow 32; the cap is also what lets
    // pageSize() multiply in 32.
    if (int64_t(tileRowBytes) * tileHeight > RASTER_MAX_PAGE_BYTES)
        return FALSE;
    int64_t width = rowBytes / bpp;
    // A tile covers scaleFactor times its own pixels in each direction. Width 1000 with 256-pixel
    // tiles at scale 2 gives a span of 512 and (1000 + 511) / 512 = 2 tiles across.
    int64_t span_x = int64_t(tileRowBytes / bpp) * scaleFactor;
    int64_t span_y = int64_t(tileHeight) * scaleFactor;
    int64_t across = (width + span_x - 1) / span_x;
    int64_t down = (int64_t(height) + span_y - 1) / span_y;
    // Stored counts must match exactly, so a change of size or scale has to update them too. The
    // product limit keeps pageCount() within 32 bits.
    return across == tilesAcross && down == tilesDown && across * down <= INT32_MAX ? TRUE : FALSE;
}

const char NATIVE_RASTER_MAGIC[12] = {'T', 'Y', 'R', 'A', 'S', 'T', 'E', 'R', 'F', 'I', 'L', 'E'};

void writeNativeRasterHeader(unsigned char *header, const RASTER_RECORD &record, Boolean store_flag)
{
    // Clearing first leaves the opacity flag at 0; a caller wanting it set must do so after this
    // call.
    for (int32_t i = 0; i < NATIVE_RASTER_HEADER_BYTES; ++i)
        header[i] = 0;
    for (int32_t i = 0; i < 12; ++i)
        header[i] = static_cast<unsigned char>(NATIVE_RASTER_MAGIC[i]);
    putInt32(header, 16, NATIVE_RASTER_VERSION);
    record.write(header, NATIVE_RASTER_RECORD_BASE);
    header[NATIVE_RASTER_STORE_FLAG] = store_flag ? 1 : 0;
}

int32_t checkNativeRasterHeader(const unsigned char *header)
{
    for (int32_t i = 0; i < 12; ++i)
        if (header[i] != static_cast<unsigned char>(NATIVE_RASTER_MAGIC[i]))
            return ERR_RASTER_NOT_RASTER;
    if (getInt32(header, 16) != NATIVE_RASTER_VERSION)
        return ERR_RASTER_VERSION;
    RASTER_RECORD record;
    record.read(header, NATIVE_RASTER_RECORD_BASE);
    return record.isSound() ? 0 : ERR_RASTER_DAMAGED;
}
