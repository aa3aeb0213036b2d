/*
 * Reads and writes pixel data that has no description of its own. Validation takes the layout from
 * the settings or the dialog, tests it against the file size and leaves the size, kind and data
 * offset in members that the tile readers use. Reading a tile then goes one of three ways: planes,
 * two-byte pairs, or the base class for other interleaved pixels. The planar and pair readers
 * share one row buffer, so they fill tiles one at a time. Writing lays down a zero header first
 * and then the channels, either through the base class or plane by plane here.
 */
#include "formats/raw_raster_file.h"

#include <algorithm>
#include <cstring>

#include "formats/checked_buffer.h"
#include "formats/export_options.h"
#include "formats/written_file.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

const char W_RAW_VALIDATE[] = "RAW_RASTER_FILE::validateWithOrWithoutFeedBack( Boolean *is_frgn_file, Boolean feedBack)";
const char W_RAW_TILE[] = "RAW_RASTER_FILE::viewTile( char * )";
const char W_RAW_PAIRS[] = "RAW_RASTER_FILE::viewNonInter2ChannelsTile( char * )";
const char W_RAW_CREATE[] = "RAW_RASTER_FILE::create( RASTER_FILE *raster_file_ptr )";
const char W_RAW_CONVERT[] = "RAW_RASTER_FILE::convert( RASTER_FILE *raster_file_ptr )";

constexpr int32_t MSG_RAW_CANNOT_OPEN = 4044;

}  // namespace

RAW_RASTER_FILE::RAW_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}

RAW_RASTER_FILE::~RAW_RASTER_FILE() = default;

void RAW_RASTER_FILE::setImportSettings(const RAW_IMPORT_SETTINGS &given)
{
    // A copy is kept, and with the flag set validation goes straight to it without asking the
    // dialog.
    settings = given;
    settingsGiven = TRUE;
}

void RAW_RASTER_FILE::validate(Boolean *valid) { validateWithOrWithoutFeedBack(valid, TRUE, nullptr); }

void RAW_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    if (is_frgn_file != nullptr)
        *is_frgn_file = FALSE;
    // A validation that fails further down leaves the size at zero, so no earlier size survives
    // it.
    width = height = 0;
    // A dialog answer does not set settingsGiven, so the next validation asks again. A cancelled
    // dialog ends as invalid with no error reported here.
    if (!settingsGiven && !askRawImportSettings(&settings))
        return;
    interleaved = settings.interleaved;
    channels = settings.channels;
    switch (channels) {
    case 1: fileKind = FOREIGN_GRAY; break;
    // This kind stands for a two-byte pixel. Neither tile reader for two channels converts with
    // it: both ask for the grey converter and pass it the first byte or plane.
    case 2: fileKind = FOREIGN_RGB555; break;
    case 3: fileKind = settings.blue_first ? FOREIGN_BGR : FOREIGN_RGB; break;
    case 4:
        reportError(ERR_RAW_FOUR_CHANNELS, "Raw files of 4 channels cannot be read.", W_RAW_VALIDATE);
        return;
    default:
        reportError(ERR_RAW_INVALID_CHANNELS, "Invalid channel counts.", W_RAW_VALIDATE);
        return;
    }
    filePixelBytes = channels;
    isIndexed = FALSE;
    if (!checkImageSize(settings.width, settings.height, W_RAW_VALIDATE))
        return;
    const int64_t file_size = viewFileSize();
    // The product is formed in 64 bits so that large sizes cannot wrap. With a header of 512 and 3
    // channels of 100 by 50 pixels it is 512 + 15000 = 15512 bytes. A longer file is accepted and
    // its tail ignored.
    const uint64_t needed = uint64_t(settings.header) + uint64_t(channels) * settings.width * settings.height;
    // The negative size is tested first, because cast to unsigned it would pass as a huge file.
    if (file_size < 0 || needed > uint64_t(file_size)) {
        if (feedBack) {
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->showMessage(MSG_RAW_CANNOT_OPEN, -1, 0);
        }
        return;
    }
    dataOffset = settings.header;
    width = settings.width;
    height = settings.height;
    *is_valid = TRUE;
    if (is_frgn_file != nullptr)
        *is_frgn_file = TRUE;
}

void RAW_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    // Planar files are split off first, whatever their channel count, since the other two readers
    // expect the bytes of a pixel side by side.
    if (!interleaved)
        viewPlanarTile(tile);
    else if (channels == 2)
        viewNonInter2ChannelsTile(tile);
    else
        FOREIGN_RASTER_FILE::viewTile(tile);
}

void RAW_RASTER_FILE::viewNonInter2ChannelsTile(char *tile)
{
    CALL_GUARD guard;
    ForeignPixelRoutine convertGrey = bandConverter(FOREIGN_GRAY, W_RAW_PAIRS);
    if (convertGrey == nullptr)
        return;
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    if (rowBuffer.size() < size_t(columns) * 2 && !allocateBuffer(rowBuffer, size_t(columns) * 2, W_RAW_PAIRS))
        return;
    for (uint32_t r = 0; r < rows; ++r) {
        // Pairs are two bytes wide, so with a width of 100, image row 65 and x0 64 the read starts
        // (6500 + 64) * 2 = 13128 bytes after the data offset.
        const uint64_t at = dataOffset + (uint64_t(y0 + r) * width + x0) * 2;
        readAt(at, columns * 2, reinterpret_cast<char *>(rowBuffer.data()), W_RAW_PAIRS);
        if (errorPending())
            return;
        // Rows of the tile lie tileWidth apart even when an edge tile has fewer columns; stepping
        // by columns would shear the picture.
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * pixelBytes;
        for (uint32_t c = 0; c < columns; ++c, out += pixelBytes)
            convertGrey(rowBuffer.data() + 2 * size_t(c), out);
    }
    finishTile(tile, columns, rows);
}

// Each row of the tile is gathered from the planes into file pixels of the
// kind (only the first plane of a 2-channel file), then converted, so that
// grey planes read into colour pixels as grey.
void RAW_RASTER_FILE::viewPlanarTile(char *tile)
{
    CALL_GUARD guard;
    const int kind = channels == 2 ? FOREIGN_GRAY : int(fileKind);
    const uint32_t planes = channels == 2 ? 1u : uint32_t(channels);
    ForeignPixelRoutine convertPixel = bandConverter(kind, W_RAW_TILE);
    if (convertPixel == nullptr)
        return;
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // The buffer holds two areas: a row of gathered file pixels, then one row of a single plane.
    // Both must fit, hence the extra columns bytes.
    const size_t pixels = size_t(columns) * planes;
    if (rowBuffer.size() < pixels + columns && !allocateBuffer(rowBuffer, pixels + columns, W_RAW_TILE))
        return;
    uint8_t *gathered = rowBuffer.data();
    uint8_t *plane = rowBuffer.data() + pixels;
    const uint64_t plane_bytes = uint64_t(width) * height;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t i = 0; i < planes; ++i) {
            // Planes follow one another in full. For 100 by 50 pixels, plane 2, row 10 and x0 0
            // start at 5000 * 2 + 1000 = 11000 after the data offset.
            const uint64_t at = dataOffset + plane_bytes * i + uint64_t(y0 + r) * width + x0;
            readAt(at, columns, reinterpret_cast<char *>(plane), W_RAW_TILE);
            if (errorPending())
                return;
            for (uint32_t c = 0; c < columns; ++c)
                gathered[size_t(c) * planes + i] = plane[c];
        }
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * pixelBytes;
        for (uint32_t c = 0; c < columns; ++c, out += pixelBytes)
            convertPixel(gathered + size_t(c) * planes, out);
    }
    finishTile(tile, columns, rows);
}

void RAW_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    // A negative header length counts as none, and so do missing options, which also choose
    // interleaved output.
    const uint32_t header = options != nullptr ? uint32_t(std::max<int16_t>(options->format_value, 0)) : 0;
    interleaved = options != nullptr ? options->intel_byte_order : TRUE;
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    // This must follow the base create and precede the byte count below, which is looked up by the
    // file kind.
    if (pixelType == OTYPE_CMYKA)
        fileKind = FOREIGN_CMYK_INVERTED;
    filePixelBytes = foreignLayoutBytes[fileKind];
    channels = filePixelBytes;
    dataOffset = writeOffset = header;
    viewDiskFile()->create();
    // The zeros are written before the pixels, which start at writeOffset, directly after them.
    if (!errorPending() && header > 0) {
        std::vector<char> zeros;
        if (allocateBuffer(zeros, header, W_RAW_CREATE))
            writeBytes(zeros.data(), header, 0);
    }
    if (errorPending())
        closeStoreQuietly(store);
    else if (interleaved)
        FOREIGN_RASTER_FILE::convert(store, FALSE);
    else
        convert(store, FALSE);
    endWrittenFile(this);
}

void RAW_RASTER_FILE::convert(PIX_STORE *store, Boolean)
{
    CALL_GUARD guard;
    const uint32_t band = std::max<uint32_t>(tileHeight, 1);
    std::vector<char> plane;
    // Byte 0 of a store pixel is not written, so a pixel needs at least two bytes to yield a
    // plane.
    if (width == 0 || height == 0 || pixelBytes < 2)
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_RAW_CONVERT);
    else if (uint64_t(writeOffset) + uint64_t(width) * height * (pixelBytes - 1) > 0x7FFFFFFFu)
        reportError(ERR_FOREIGN_DAMAGED, "The file would grow past 2 GiB", W_RAW_CONVERT);
    else
        allocateBuffer(plane, size_t(band) * width, W_RAW_CONVERT);
    // Five bytes mean byte 0 and four inks. Their values are turned over, so 0 is written as 255
    // and 200 as 55.
    const bool inverted = pixelBytes == 5;
    uint32_t offset = writeOffset;
    // The store is walked once per channel, which needs memory for one band of one plane and not
    // the whole picture. The error test also keeps the loop from starting with a buffer that was
    // not allocated.
    for (uint32_t d = 1; d < pixelBytes && !errorPending(); ++d) {
        forEachStoreBand(store, pixelType, width, height, band, [&](const uint8_t *pixels, uint32_t, uint32_t rows) {
            const size_t count = size_t(rows) * width;
            for (size_t p = 0; p < count; ++p) {
                const uint8_t value = pixels[p * pixelBytes + d];
                plane[p] = char(inverted ? 255 - value : value);
            }
            // The returned offset carries on from band to band and from plane to plane, so the
            // planes join without gaps.
            offset = writeBytes(plane.data(), uint32_t(count), offset);
        });
    }
    closeStoreQuietly(store);
}
