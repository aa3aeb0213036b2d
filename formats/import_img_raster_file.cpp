/*
 * Presents pixels held in the caller's memory as tiles, so an image can be imported without a disk
 * file. The constructor records the geometry, validation accepts or refuses it, and each tile
 * request copies its own part of the rows straight from the buffer. Since nothing is cached, the
 * buffer must stay alive and unchanged until the last tile has been taken.
 */
#include "formats/import_img_raster_file.h"

#include <algorithm>
#include <cstring>

#include "foundation/error_slots.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"

namespace {

const char W_IMPORT_VALIDATE[] =
    "IMPORT_IMG_RASTER_FILE::validateWithOrWithoutFeedBack( Boolean *is_frgn_file, Boolean feedBack)";
const char W_IMPORT_TILE[] = "IMPORT_IMG_RASTER_FILE::viewTile( char * )";

}  // namespace

IMPORT_IMG_RASTER_FILE::IMPORT_IMG_RASTER_FILE(const uint8_t *pixels, int32_t channels, uint32_t w, uint32_t h,
                                               Boolean reverse_bytes)
    : buffer(pixels), reverseBytes(reverse_bytes)
{
    filePixelBytes = channels;
    width = w;
    height = h;
    dataOffset = 0;
    fileKind = FOREIGN_RGB;
}

void IMPORT_IMG_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    if (filePixelBytes != 3 && filePixelBytes != 4) {
        reportError(ERR_IMPORT_CHANNELS, "Invalid channel counts.", W_IMPORT_VALIDATE);
        return;
    }
    // Set again although the constructor did so, so that each validation starts from the same
    // layout.
    fileKind = FOREIGN_RGB;
    dataOffset = 0;
    *is_valid = buffer != nullptr && width != 0 && height != 0 ? TRUE : FALSE;
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

// The buffer's pixels are type-1 pixels (after the optional reversal), so
// the tile takes them as they are.
void IMPORT_IMG_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    if (buffer == nullptr || pixelType != OTYPE_RGBA || currentTile < 1 || currentTile > tileCount ||
        (filePixelBytes != 3 && filePixelBytes != 4)) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_IMPORT_TILE);
        return;
    }
    uint32_t columns = 0, rows = 0;
    viewTileExtent(&columns, &rows);
    uint32_t offset = 0;
    viewTileRowOffset(&offset);
    // The overhang of edge tiles stays zero.
    std::memset(tile, 0, size_t(tileWidth) * tileHeight * 4);
    const uint32_t channels = uint32_t(filePixelBytes);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t *in = buffer + offset;
        // Output rows lie a full tile width apart even when an edge tile has fewer valid columns.
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * 4;
        for (uint32_t c = 0; c < columns; ++c, in += channels, out += 4) {
            std::memcpy(out, in, channels);
            if (channels == 3)
                out[3] = 0;
        }
        advanceRowOffset(&offset);
    }
    // Bytes 10, 20, 30, 40 become 40, 30, 20, 10. With three channels the zero put in the fourth
    // byte moves to the front, where the opacity belongs.
    if (reverseBytes)
        for (size_t p = 0; p < size_t(tileWidth) * tileHeight; ++p)
            std::reverse(tile + 4 * p, tile + 4 * p + 4);
    // This must follow the reversal, which would otherwise carry the 255 to the last byte. It
    // covers the overhang too, making it opaque black.
    for (size_t p = 0; p < size_t(tileWidth) * tileHeight; ++p)
        tile[4 * p] = char(255);
}
