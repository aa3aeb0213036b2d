#include "formats/tga_raster_file.h"

#include <algorithm>

#include "formats/export_options.h"
#include "formats/written_file.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

const char W_TGA_VALIDATE[] = "TGA_RASTER_FILE::validate(  )";
const char W_TGA_CREATE[] = "TGA_RASTER_FILE::create( RASTER_FILE *raster_file_ptr )";

constexpr int32_t MSG_TGA_CANNOT_OPEN = 4044;
constexpr uint8_t TGA_TRUE_COLOR = 2;
constexpr uint8_t TGA_GREY = 3;
constexpr uint8_t TGA_DEPTH_555 = 15;
// Descriptor bit: rows stored top to bottom.
constexpr uint8_t TGA_TOP_DOWN = 0x20;

void tellTgaRefusal(Boolean feedBack)
{
    if (!feedBack)
        return;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->showMessage(MSG_TGA_CANNOT_OPEN, -1, 0);
}

}  // namespace

TGA_RASTER_FILE::TGA_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path)
{
    isLittleEndian = TRUE;
}

TGA_RASTER_FILE::~TGA_RASTER_FILE() = default;

void TGA_RASTER_FILE::validate(Boolean *valid) { validateWithOrWithoutFeedBack(valid, TRUE, nullptr); }

void TGA_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = readHeader(feedBack);
    if (!*is_valid)
        width = height = 0;
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

Boolean TGA_RASTER_FILE::readHeader(Boolean feedBack)
{
    const int64_t file_size = viewFileSize();
    uint8_t head[TGA_HEADER_BYTES] = {};
    if (file_size < int64_t(TGA_HEADER_BYTES)) {
        tellTgaRefusal(feedBack);
        reportError(ERR_SILENT_ABORT, "", W_TGA_VALIDATE);
        return FALSE;
    }
    readAt(0, TGA_HEADER_BYTES, reinterpret_cast<char *>(head), W_TGA_VALIDATE);
    if (errorPending())
        return FALSE;
    // A 15-bit pixel is the 16-bit word without its attribute bit: two
    // bytes of five bits a colour.
    const uint32_t bytes = head[16] == TGA_DEPTH_555 ? 2 : (head[16] >> 3) & 31;
    const uint8_t type = head[2];
    uint32_t kind = 0;
    switch (bytes) {
    case 1: kind = FOREIGN_GRAY; break;
    case 2: kind = FOREIGN_RGB555; break;
    case 3:
    case 4: kind = FOREIGN_BGR; break;
    default: break;
    }
    // A grey file is read at one byte a pixel; a wider one (grey with
    // alpha) has no layout to be read in and is refused like any other
    // depth that is not read.
    if (type == TGA_GREY && bytes != 1)
        kind = 0;
    if ((type != TGA_TRUE_COLOR && type != TGA_GREY) || kind == 0) {
        tellTgaRefusal(feedBack);
        reportError(ERR_SILENT_ABORT, "", W_TGA_VALIDATE);
        return FALSE;
    }
    const uint64_t w = readInteger(head + 12, 2), h = readInteger(head + 14, 2);
    if (!checkImageSize(w, h, W_TGA_VALIDATE))
        return FALSE;
    // The pixels follow the identification field and a colour map that a
    // true-colour file may still carry (entries of `map_bits` bits).
    const uint64_t map_entries = head[1] != 0 ? readInteger(head + 5, 2) : 0;
    const uint64_t map_bytes = map_entries * ((uint64_t(head[7]) + 7) / 8);
    const uint64_t offset = TGA_HEADER_BYTES + uint64_t(head[0]) + map_bytes;
    if (offset + w * h * bytes > uint64_t(file_size)) {
        reportError(ERR_FOREIGN_DAMAGED, "The Targa file ends before its pixels", W_TGA_VALIDATE);
        return FALSE;
    }
    width = uint32_t(w);
    height = uint32_t(h);
    fileKind = kind;
    filePixelBytes = int32_t(bytes);
    isIndexed = FALSE;
    dataOffset = uint32_t(offset);
    bottomUp = (head[17] & TGA_TOP_DOWN) == 0 ? TRUE : FALSE;
    return TRUE;
}

void TGA_RASTER_FILE::viewTileRowOffset(uint32_t *offset)
{
    uint32_t x = 0, y = 0;
    viewTileOrigin(&x, &y);
    const uint64_t file_row = bottomUp ? uint64_t(height) - 1 - y : y;
    const uint64_t at = dataOffset + (file_row * width + x) * uint64_t(filePixelBytes);
    *offset = uint32_t(std::min<uint64_t>(at, 0x7FFFFFFFu));
}

void TGA_RASTER_FILE::advanceRowOffset(uint32_t *offset)
{
    const int64_t step = int64_t(width) * filePixelBytes;
    const int64_t at = int64_t(*offset) + (bottomUp ? -step : step);
    *offset = uint32_t(std::clamp<int64_t>(at, 0, 0x7FFFFFFF));
}

void TGA_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    bottomUp = TRUE;
    isLittleEndian = TRUE;
    int16_t bits = options != nullptr ? options->targa_bits : 24;
    if (options != nullptr)
        bits = requestedTargaBits(options->save_request, bits);
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    // A grey store has one channel: the 8-bit grey form holds all of it,
    // and a colour form of it would have to invent the other channels.
    if (pixelType == OTYPE_GRAYA)
        bits = 8;
    switch (bits) {
    case 8: fileKind = FOREIGN_GRAY; break;
    case 16: fileKind = FOREIGN_RGB555; break;
    case 24: fileKind = FOREIGN_BGR; break;
    case 32: fileKind = FOREIGN_BGRA; break;
    default:
        reportError(ERR_SILENT_ABORT, "Invalid fShortParam1", W_TGA_CREATE);
        break;
    }
    // The header's sizes are 16-bit: a larger picture is refused rather than
    // written with its size cut.
    if (!errorPending() && (width > 0xFFFF || height > 0xFFFF))
        reportError(ERR_FOREIGN_DAMAGED, "A Targa file holds at most 65535 x 65535 pixels", W_TGA_CREATE);
    if (errorPending()) {
        closeStoreQuietly(store);
        return;
    }
    filePixelBytes = foreignLayoutBytes[fileKind];
    writeOffset = TGA_HEADER_BYTES;
    viewDiskFile()->create();
    if (!errorPending()) {
        uint8_t head[TGA_HEADER_BYTES] = {};
        head[2] = bits == 8 ? TGA_GREY : TGA_TRUE_COLOR;
        writeInteger(width, head + 12, 2);
        writeInteger(height, head + 14, 2);
        head[16] = uint8_t(filePixelBytes * 8);
        writeBytes(reinterpret_cast<const char *>(head), TGA_HEADER_BYTES, 0);
    }
    if (!errorPending())
        convert(store, TRUE);
    else
        closeStoreQuietly(store);
    endWrittenFile(this);
}
