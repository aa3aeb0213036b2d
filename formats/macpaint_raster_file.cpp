/*
 * Expands a whole MacPaint bitmap into memory during validation and later cuts grey tiles from it.
 * Validation must therefore succeed before a tile is requested; the size of the bitmap buffer is
 * what tells viewTile that this has happened. The one-bit pixels are widened to grey bytes and
 * passed through the conversion routine for the requested pixel type.
 */
#include "formats/macpaint_raster_file.h"

#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"

namespace {

const char W_MACPAINT_OPEN[] = "MACPAINT_RASTER_FILE::open(  )";
const char W_MACPAINT_TILE[] = "MACPAINT_RASTER_FILE::viewTile( char * )";
constexpr int32_t MSG_MACPAINT_CANNOT_OPEN = 4044;

}  // namespace

MACPAINT_RASTER_FILE::MACPAINT_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}

MACPAINT_RASTER_FILE::~MACPAINT_RASTER_FILE() = default;

void MACPAINT_RASTER_FILE::validate(Boolean *valid) { validateWithOrWithoutFeedBack(valid, TRUE, nullptr); }

// The imaging library has no MacPaint reader, so the file is its own
// check: a header and compressed data that fill the 720 rows.
void MACPAINT_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    // The size stays zero unless the expansion succeeds, so a failed validation leaves no earlier
    // dimensions behind.
    width = height = 0;
    if (expandBitmap(feedBack)) {
        width = MACPAINT_WIDTH;
        height = MACPAINT_HEIGHT;
        fileKind = FOREIGN_GRAY_INVERTED;
        filePixelBytes = 1;
        *is_valid = TRUE;
    }
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

Boolean MACPAINT_RASTER_FILE::expandBitmap(Boolean feedBack)
{
    const int64_t size = viewFileSize();
    // A file of 512 bytes or fewer has no data after its header. Both size refusals return without
    // a message or an error.
    if (size <= int64_t(MACPAINT_HEADER_BYTES) || size > 0x7FFFFFFF)
        return FALSE;
    // PackBits grows a row by at most one byte in 128, so data more than
    // twice the bitmap's size is only the tail that is ignored anyway.
    const uint32_t stored = uint32_t(std::min<int64_t>(size - MACPAINT_HEADER_BYTES, 2 * MACPAINT_BITMAP_BYTES));
    std::vector<uint8_t> data;
    try {
        data.resize(stored);
        bitmap.assign(MACPAINT_BITMAP_BYTES, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_MACPAINT_OPEN);
        return FALSE;
    }
    readAt(MACPAINT_HEADER_BYTES, stored, reinterpret_cast<char *>(data.data()), W_MACPAINT_OPEN);
    if (errorPending())
        return FALSE;
    // A negative answer means the data ended before all 51840 bytes were filled. The partly filled
    // bitmap is dropped so that viewTile's size test refuses it.
    if (packbits.expand(data.data(), stored, bitmap.data(), MACPAINT_BITMAP_BYTES) < 0) {
        bitmap.clear();
        if (feedBack)
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->showMessage(MSG_MACPAINT_CANNOT_OPEN, -1, 0);
        // Raised with or without feedback; feedBack decides only whether the message is shown.
        reportError(ERR_SILENT_ABORT, "", W_MACPAINT_OPEN);
        return FALSE;
    }
    return TRUE;
}

void MACPAINT_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    // The range test comes first because pixelType indexes the table; a null routine is refused
    // below.
    ForeignPixelRoutine convertPixel =
        pixelType > 0 && pixelType < OTYPE_COUNT ? foreignReadTable[FOREIGN_GRAY_INVERTED][pixelType] : nullptr;
    if (bitmap.size() != MACPAINT_BITMAP_BYTES || currentTile < 1 || currentTile > tileCount ||
        convertPixel == nullptr) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_MACPAINT_TILE);
        return;
    }
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t *row = bitmap.data() + size_t(y0 + r) * MACPAINT_ROW_BYTES;
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * pixelBytes;
        for (uint32_t c = 0; c < columns; ++c, out += pixelBytes) {
            const uint32_t x = x0 + c;
            // The top bit is the leftmost pixel: x = 10 reads byte 1 shifted right by 5. A set bit
            // gives 255, which is black in this inverted grey kind.
            const uint8_t grey = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            convertPixel(&grey, out);
        }
    }
    finishTile(tile, columns, rows);
}
