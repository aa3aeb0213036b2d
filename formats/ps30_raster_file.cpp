/*
 * Reads Photoshop files by checking the whole layout once and then fetching pixels on demand.
 * Validation walks the sections in file order, since each start depends on the lengths before it,
 * and leaves behind the channel count, depth, compression, row offsets and data start. Tile
 * requests depend on those fields: they fill a band of interleaved rows from the separate channel
 * planes and cut tiles out of it. Writing goes the other way, with a fixed header first and then
 * the store's pixels split into one plane per channel.
 */
#include "formats/ps30_raster_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/checked_buffer.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

// These texts go along with the calls that can report an error; they are plain data and need not
// match the signatures below.
const char W_PSD_VALIDATE[] = "PS30_RASTER_FILE::validateWithOrWithoutFeedBack( Boolean *, Boolean, CustomSelectPtr)";
const char W_PSD_BAND[] = "PS30_RASTER_FILE::viewRowOfTiles( u_int height )";
const char W_PSD_CONVERT[] = "PS30_RASTER_FILE::convert( RASTER_FILE *raster_file_ptr )";

constexpr int32_t MSG_PSD_UNSUPPORTED = 4089;
constexpr uint32_t PSD_HEADER_BYTES = 26;
constexpr uint32_t PSD_RESOLUTION_ID = 1005;
// The most pixels a PackBits image may declare for each byte of its file:
// a run gives at most 128 bytes (1024 one-bit pixels) for two.
constexpr uint64_t PSD_PACKBITS_PIXELS_PER_BYTE = 1024;

// The value is built from single bytes, so the host's byte order does not matter. The casts come
// before the shifts to keep a high first byte out of the sign bit.
uint32_t psdBe16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t psdBe32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void psdPut16(uint8_t *p, uint32_t v) { FOREIGN_RASTER_FILE::writeInteger(v, p, 2, FALSE); }
void psdPut32(uint8_t *p, uint32_t v) { FOREIGN_RASTER_FILE::writeInteger(v, p, 4, FALSE); }

}  // namespace

PS30_RASTER_FILE::PS30_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) { isLittleEndian = FALSE; }

PS30_RASTER_FILE::~PS30_RASTER_FILE() = default;

// The file is valid only if the header, the tables and the path scan all finish without an error.
// Any failure also resets the size to zero, so a refused file keeps no dimensions.
void PS30_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    // Forgets the cached band, so that a second validation cannot serve rows read under the
    // previous layout.
    bandTop = -1;
    // A file validated again collects its paths afresh.
    pathRegions.clear();
    if (readHeader(feedBack) && !errorPending()) {
        *is_valid = TRUE;
        // Must follow readHeader: path points are stored as fractions of the image, and the scan
        // scales them by the width and height set there.
        scanForPSPaths();
    }
    if (errorPending() || !*is_valid) {
        *is_valid = FALSE;
        width = height = 0;
    }
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

// Walks the sections with one running offset and refuses the file as soon as a section would pass
// its end. Some refusals only return FALSE, others report an error as well. The fields are filled
// in as the walk goes, so they mean something only after TRUE.
Boolean PS30_RASTER_FILE::readHeader(Boolean feedBack)
{
    const int64_t file_size = viewFileSize();
    // The four extra bytes are the length of the colour mode data, which follows the fixed header
    // directly; a file shorter than 30 bytes is refused.
    uint8_t head[PSD_HEADER_BYTES + 4] = {};
    if (file_size < int64_t(sizeof head))
        return FALSE;
    readAt(0, sizeof head, reinterpret_cast<char *>(head), W_PSD_VALIDATE);
    if (errorPending() || std::memcmp(head, "8BPS", 4) != 0 || psdBe16(head + 4) != 1)
        return FALSE;
    channelCount = int32_t(psdBe16(head + 12));
    const uint32_t h = psdBe32(head + 14), w = psdBe32(head + 18);
    depth = int32_t(psdBe16(head + 22));
    const uint32_t mode = psdBe16(head + 24);
    if (depth != 8 && depth != 1) {
        reportError(ERR_PSD_DEPTH, "Unsupported number of bits per channel", W_PSD_VALIDATE);
        return FALSE;
    }
    // This test also keeps the mode inside the five entries of the table below.
    if (mode > 4) {
        if (feedBack)
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->showMessage(MSG_PSD_UNSUPPORTED, -1, 0);
        reportError(ERR_SILENT_ABORT, "", W_PSD_VALIDATE);
        return FALSE;
    }
    // Indexed by mode: bitmaps share the grey layout because their bits are widened to bytes, and
    // indexed files use the RGB layout because their colours come from the map.
    static const uint32_t kinds[5] = {FOREIGN_GRAY, FOREIGN_GRAY, FOREIGN_RGB, FOREIGN_RGB, FOREIGN_CMYK_INVERTED};
    fileKind = kinds[mode];
    filePixelBytes = foreignLayoutBytes[fileKind];
    // Must be set before viewBandChannels is called below: it makes an indexed file need one
    // channel, although its layout is RGB.
    isIndexed = mode == 2 ? TRUE : FALSE;
    // Bitmaps are the only 1-bit mode, and 1 bit the only bitmap depth.
    if ((mode == 0) != (depth == 1) || uint32_t(channelCount) < viewBandChannels())
        return FALSE;
    if (!checkImageSize(w, h, W_PSD_VALIDATE))
        return FALSE;
    width = w;
    height = h;
    // Colour mode data: an indexed file's planar map, else skipped.
    const uint32_t color_length = psdBe32(head + PSD_HEADER_BYTES);
    // Kept in 64 bits so that adding 32-bit lengths taken from the file cannot wrap round and slip
    // under the size checks.
    uint64_t at = PSD_HEADER_BYTES + 4;
    if (isIndexed) {
        // A section shorter than the map is refused; extra bytes after the map are passed over,
        // since the offset moves on by the declared length.
        if (color_length < FOREIGN_COLOR_MAP_BYTES || at + FOREIGN_COLOR_MAP_BYTES > uint64_t(file_size))
            return FALSE;
        colorMap.assign(FOREIGN_COLOR_MAP_BYTES, 0);
        readRgbPlanarMap(uint32_t(at), colorMap.data(), 1);
    }
    at += color_length;
    uint8_t word[4] = {};
    if (errorPending() || at + 4 > uint64_t(file_size))
        return FALSE;
    readAt(at, 4, reinterpret_cast<char *>(word), W_PSD_VALIDATE);
    const uint32_t resources_length = psdBe32(word);
    if (errorPending() || at + 4 + resources_length > uint64_t(file_size) ||
        !readResources(at + 4, resources_length))
        return FALSE;
    at += 4 + uint64_t(resources_length);
    // Layer and mask information, skipped.
    if (at + 4 > uint64_t(file_size))
        return FALSE;
    readAt(at, 4, reinterpret_cast<char *>(word), W_PSD_VALIDATE);
    // If the read failed, this sum means nothing, but the error is tested before the offset is
    // used.
    at += 4 + uint64_t(psdBe32(word));
    if (errorPending() || at + 2 > uint64_t(file_size))
        return FALSE;
    readAt(at, 2, reinterpret_cast<char *>(word), W_PSD_VALIDATE);
    compression = int32_t(psdBe16(word));
    at += 2;
    if (compression > 1) {
        reportError(ERR_PSD_COMPRESSION, "Unsupported compression method", W_PSD_VALIDATE);
        return FALSE;
    }
    // One-bit rows are padded to whole bytes: a width of 10 takes 2 bytes.
    const uint64_t row_bytes = depth == 8 ? width : (uint64_t(width) + 7) / 8;
    if (compression == 1) {
        // The table has a row for every channel of the file.
        const uint64_t entries = uint64_t(channelCount) * height;
        // Channels that are never shown count here too, because the pixel data starts after the
        // whole table. Four channels of 100 rows make 400 entries, so 800 bytes are skipped.
        if (at + 2 * entries > uint64_t(file_size) || !readRunTable(at, uint32_t(entries)))
            return FALSE;
        at += 2 * entries;
        // The last offset is the sum of all row lengths, so this one comparison proves that every
        // packed row lies inside the file.
        if (at + rowOffsets.back() > uint64_t(file_size))
            return FALSE;
        if (!checkCodedSize(width, height, uint64_t(file_size), PSD_PACKBITS_PIXELS_PER_BYTE, W_PSD_VALIDATE))
            return FALSE;
    } else if (at + uint64_t(viewBandChannels()) * height * row_bytes > uint64_t(file_size)) {
        // Raw planes are needed only for the channels that are read: an 8-bit RGB image of 100 by
        // 10 must have 3000 bytes here, whatever further channels it declares.
        return FALSE;
    }
    if (at > 0x7FFFFFFF)
        return FALSE;
    dataOffset = uint32_t(at);
    return errorPending() ? FALSE : TRUE;
}

// Each resource: "8BIM", id, a Pascal name padded to an even size, the
// data size and the data padded to even.  Only the resolution is read.
Boolean PS30_RASTER_FILE::readResources(uint64_t at, uint32_t length)
{
    std::vector<uint8_t> block;
    if (!allocateBuffer(block, length, W_PSD_VALIDATE))
        return FALSE;
    readAt(at, length, reinterpret_cast<char *>(block.data()), W_PSD_VALIDATE);
    if (errorPending())
        return FALSE;
    uint64_t p = 0;
    // A malformed or cut-off resource ends the walk without failing the file; the resolution then
    // keeps the value it had.
    while (p + 8 <= length) {
        if (std::memcmp(block.data() + p, "8BIM", 4) != 0)
            break;
        const uint32_t id = psdBe16(block.data() + p + 4);
        // The length byte and the name together are rounded up to an even count: an empty name
        // takes 2 bytes, 3 characters take 4, and 4 characters take 6.
        const uint64_t name_bytes = (1 + uint64_t(block[p + 6]) + 1) & ~uint64_t(1);
        const uint64_t size_at = p + 6 + name_bytes;
        if (size_at + 4 > length)
            break;
        const uint64_t size = psdBe32(block.data() + size_at);
        const uint64_t data_at = size_at + 4;
        if (data_at + size > length)
            break;
        if (id == PSD_RESOLUTION_ID && size >= 4) {
            // The number is 16.16 fixed point, so 0x00480000 gives 72. The first value serves for
            // both directions.
            xResolution = yResolution = float(double(psdBe32(block.data() + data_at)) / 65536.0);
            break;
        }
        p = data_at + size + (size & 1);
    }
    return TRUE;
}

// The lengths, and their prefix sums: the offset of each row from the
// start of the compressed data.
Boolean PS30_RASTER_FILE::readRunTable(uint64_t at, uint32_t entries)
{
    std::vector<uint8_t> raw;
    // One more offset than there are rows, so that the last one can hold the total.
    if (!allocateBuffer(raw, size_t(entries) * 2, W_PSD_VALIDATE) || !allocateBuffer(rowByteCounts, entries, W_PSD_VALIDATE) ||
        !allocateBuffer(rowOffsets, size_t(entries) + 1, W_PSD_VALIDATE))
        return FALSE;
    readAt(at, uint32_t(raw.size()), reinterpret_cast<char *>(raw.data()), W_PSD_VALIDATE);
    if (errorPending())
        return FALSE;
    for (uint32_t i = 0; i < entries; ++i) {
        rowByteCounts[i] = uint16_t(psdBe16(raw.data() + 2 * size_t(i)));
        // Row lengths of 10, 7 and 12 give the offsets 0, 10, 17 and 29.
        rowOffsets[i + 1] = rowOffsets[i] + rowByteCounts[i];
    }
    return TRUE;
}

// ---- reading ----------------------------------------------------------------

void PS30_RASTER_FILE::readChannelRow(uint32_t g, uint32_t image_row, uint8_t *row)
{
    CALL_GUARD guard;
    const uint32_t row_bytes = depth == 8 ? width : (width + 7) / 8;
    // Eight-bit rows go straight to the caller; one-bit rows are first collected as packed bits
    // and widened at the end.
    uint8_t *target = depth == 8 ? row : unpacked.data();
    // Planes follow one another, so row 5 of channel 1 in an image 100 rows high is entry 105,
    // both in the run table and among raw rows.
    const uint64_t entry = uint64_t(g) * height + image_row;
    if (compression == 1) {
        const uint32_t length = rowByteCounts[entry];
        // The buffer only grows and is used again for later rows, so it may be longer than the
        // current row; the length is therefore passed on separately.
        if (packed.size() < length && !allocateBuffer(packed, length, W_PSD_BAND))
            return;
        readAt(dataOffset + rowOffsets[entry], length, reinterpret_cast<char *>(packed.data()), W_PSD_BAND);
        if (errorPending())
            return;
        packbits.packBitsDecode(reinterpret_cast<const char *>(packed.data()), reinterpret_cast<char *>(target),
                                row_bytes, length);
    } else {
        readAt(dataOffset + entry * row_bytes, row_bytes, reinterpret_cast<char *>(target), W_PSD_BAND);
    }
    if (errorPending() || depth == 8)
        return;
    // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
    for (uint32_t x = 0; x < width; ++x)
        row[x] = (target[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
}

// Reads the channels one after another and interleaves them, so that a pixel's bytes lie together
// as the converter takes them. The row count must not exceed the tile height or the image height,
// for which the band is sized.
void PS30_RASTER_FILE::viewRowOfTiles(uint32_t top, uint32_t rows)
{
    CALL_GUARD guard;
    const uint32_t c = viewBandChannels();
    const size_t band_rows = std::min(tileHeight, height);
    std::vector<uint8_t> row;
    if ((band.size() < band_rows * width * c && !allocateBuffer(band, band_rows * width * c, W_PSD_BAND)) ||
        !allocateBuffer(row, width, W_PSD_BAND) ||
        (depth == 1 && unpacked.size() < (width + 7) / 8 && !allocateBuffer(unpacked, (width + 7) / 8, W_PSD_BAND)))
        return;
    // The band counts as unknown until every channel is in; an error halfway would otherwise leave
    // a mixed band that later tiles take for complete.
    bandTop = -1;
    for (uint32_t g = 0; g < c; ++g)
        for (uint32_t i = 0; i < rows; ++i) {
            readChannelRow(g, top + i, row.data());
            if (errorPending())
                return;
            // With 3 channels and a width of 100, channel 1 of pixel 5 in row 2 lands at (200 + 5)
            // * 3 + 1 = 616.
            uint8_t *out = band.data() + size_t(i) * width * c + g;
            for (uint32_t x = 0; x < width; ++x)
                out[size_t(x) * c] = row[x];
        }
    bandTop = top;
}

void PS30_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    ForeignPixelRoutine convertPixel = bandConverter(int(fileKind), W_PSD_BAND);
    if (convertPixel == nullptr)
        return;
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // Tiles side by side share their top row, so only the first one asked for reads the file. The
    // unset value of -1 matches no top.
    if (bandTop != int64_t(y0))
        viewRowOfTiles(y0, rows);
    if (!errorPending())
        tileFromBand(tile, band.data(), viewBandChannels(), convertPixel);
}

// ---- writing ------------------------------------------------------------------

void PS30_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    isLittleEndian = FALSE;
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    // The first byte of a store pixel is its opacity, which gets no plane.
    const uint32_t n = pixelBytes - 1;
    // Tested before the disk file is created, so an oversized picture creates nothing. It also
    // keeps the 32-bit offsets in convert from wrapping.
    if (PSD_WRITTEN_HEADER_BYTES + uint64_t(n) * width * height > 0x7FFFFFFF)
        reportError(ERR_FOREIGN_DAMAGED, "The file would grow past 2 GiB", W_PSD_CONVERT);
    else
        viewDiskFile()->create();
    if (!errorPending()) {
        // Bytes not set below stay zero and carry meaning: no colour data, an empty resource name,
        // no layer data and raw compression.
        uint8_t head[PSD_WRITTEN_HEADER_BYTES] = {'8', 'B', 'P', 'S'};
        psdPut16(head + 4, 1);
        psdPut16(head + 12, n);
        psdPut32(head + 14, height);
        psdPut32(head + 18, width);
        psdPut16(head + 22, 8);
        // The channel count doubles as the mode: 1 is grey, 3 RGB and 4 CMYK, the same numbers
        // readHeader looks up.
        psdPut16(head + 24, n);
        // One resource: signature 4, id 2, empty name 2, size field 4 and data 16 make 28. The
        // layer length and the compression word after it bring the header to 68.
        psdPut32(head + 30, 28);
        std::memcpy(head + 34, "8BIM", 4);
        psdPut16(head + 38, PSD_RESOLUTION_ID);
        psdPut32(head + 42, 16);
        // Whole units in the upper 16 bits; a resolution of 72.5 is written as 72.
        psdPut32(head + 46, uint32_t(xResolution) << 16);
        psdPut16(head + 50, 1);
        psdPut16(head + 52, 1);
        psdPut32(head + 54, uint32_t(yResolution) << 16);
        psdPut16(head + 58, 1);
        psdPut16(head + 60, 1);
        writeBytes(reinterpret_cast<const char *>(head), PSD_WRITTEN_HEADER_BYTES, 0);
        writeOffset = PSD_WRITTEN_HEADER_BYTES;
    }
    if (!errorPending()) {
        // convert closes the store itself, so only the other branch has to do it here.
        convert(store, FALSE);
    } else {
        NESTED_LEVEL cleanup;
        store->close(FALSE);
        clearError();
    }
    NESTED_LEVEL cleanup;
    close();
}

// One plane per channel (the opacity byte is not written), top row first.
void PS30_RASTER_FILE::convert(PIX_STORE *store, Boolean)
{
    CALL_GUARD guard;
    // At least one row, since a step of zero would never end the loop over the rows.
    const uint32_t rows_per_band = std::max<uint32_t>(tileHeight, 1);
    const bool inverted = pixelType == OTYPE_CMYKA;
    std::vector<uint8_t> plane;
    uint32_t offset = writeOffset;
    if (allocateBuffer(plane, size_t(width) * rows_per_band, W_PSD_CONVERT))
        for (uint32_t d = 1; d < pixelBytes && !errorPending(); ++d)
            for (uint32_t top = 0; top < height && !errorPending(); top += rows_per_band) {
                const uint32_t rows = std::min(rows_per_band, height - top);
                char *pixels = nullptr;
                // The box includes its last row and column, hence the two subtractions of one. A
                // height of 300 in bands of 128 gives 128, 128 and 44 rows.
                store->viewPixelBuffer(pixelType, BBOX(int32_t(top), 0, int32_t(width) - 1, int32_t(top + rows) - 1),
                                       &pixels, TRUE, FALSE);
                if (errorPending() || pixels == nullptr) {
                    PIX_STORE::deletePixelBuffer(pixels);
                    break;
                }
                const uint8_t *in = reinterpret_cast<const uint8_t *>(pixels) + d;
                // Steps over whole pixels from the chosen byte. CMYK values are turned round, 40
                // becoming 215, to match the inverted layout chosen on reading.
                for (size_t p = 0; p < size_t(rows) * width; ++p, in += pixelBytes)
                    plane[p] = inverted ? uint8_t(255 - *in) : *in;
                PIX_STORE::deletePixelBuffer(pixels);
                offset = writeBytes(reinterpret_cast<const char *>(plane.data()), rows * width, offset);
            }
    NESTED_LEVEL cleanup;
    store->close(FALSE);
    clearError();
}
