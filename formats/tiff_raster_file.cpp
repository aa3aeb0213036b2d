/*
 * Reads and writes single-picture TIFF files with whole-strip storage, uncompressed or LZW coded.
 * Validation goes from the 8-byte header to the first directory, collects its entries into members
 * and then settles one pixel layout from them; tile reads rely on that layout. A tile is cut from
 * a band, the decoded rows of one row of tiles, which stays in memory until another band is asked
 * for. Writing goes the other way: strip tables, converted rows, and last the directory and the
 * real header. Reading and writing share the strip tables and the stream position members, so the
 * two uses must not be mixed on one object at a time.
 */
#include "formats/tiff_raster_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/export_options.h"
#include "formats/ps_paths.h"
#include "formats/checked_buffer.h"
#include "foundation/error_slots.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_resample.h"
#include "pixels/tile.h"

namespace {

const char W_TIFF_VALIDATE[] = "TIFF_RASTER_FILE::validateWithOrWithoutFeedBack( Boolean *is_frgn_file, Boolean feedBack)";
const char W_TIFF_OFFSETS[] = "TIFF_RASTER_FILE::getOffsetTableValues( int ,     \t\t\t\t\t\tTagged_Pointer_Struct * )";
const char W_TIFF_BAND[] = "TIFF_RASTER_FILE::viewRowOfTiles( int height )";
const char W_TIFF_CREATE[] = "TIFF_RASTER_FILE::create( RASTER_FILE *, EXPORT_OPTIONS * )";

// Directory tags in ascending order. Fill order and colour map are taken by the reader alone; the
// subfile, description and software tags are emitted by the writer alone.
enum : uint16_t {
    TIFF_NEW_SUBFILE = 254,
    TIFF_WIDTH = 256,
    TIFF_LENGTH = 257,
    TIFF_BITS = 258,
    TIFF_COMPRESSION = 259,
    TIFF_PHOTOMETRIC = 262,
    TIFF_FILL_ORDER = 266,
    TIFF_DESCRIPTION = 270,
    TIFF_STRIP_OFFSETS = 273,
    TIFF_SAMPLES = 277,
    TIFF_ROWS_PER_STRIP = 278,
    TIFF_STRIP_BYTES = 279,
    TIFF_X_RESOLUTION = 282,
    TIFF_Y_RESOLUTION = 283,
    TIFF_PLANAR = 284,
    TIFF_RESOLUTION_UNIT = 296,
    TIFF_SOFTWARE = 305,
    TIFF_PREDICTOR = 317,
    TIFF_COLOR_MAP = 320,
    TIFF_PHOTOSHOP = 34377,
};

enum : uint16_t { TIFF_BYTE = 1, TIFF_ASCII = 2, TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5 };

constexpr uint32_t TIFF_ENTRY_BYTES = 12;
// Must equal the number of entries writeDirectory adds when there are paths, because the place of
// the data area is computed from it before the first entry is made.
constexpr uint32_t TIFF_WRITTEN_ENTRIES = 18;
// Sample bytes aimed at for a written strip, counted before compression.
constexpr uint32_t TIFF_STRIP_TARGET = 8192;
// Rows are converted into a buffer of about this many bytes, written at
// once: few writes, and the buffer stays in the cache between the
// conversion and the copy into the file.
constexpr uint32_t TIFF_WRITE_CHUNK = 256 * 1024;
// The largest file the writer makes (offsets are signed 32-bit values).
constexpr uint64_t TIFF_FILE_LIMIT = 0x7FFFFFFFu;
constexpr uint32_t TIFF_LZW = 5;
// The most bits of samples an LZW image may declare for each byte of its
// file (4096 bytes for a byte, with room to spare).
constexpr uint64_t TIFF_LZW_BITS_PER_BYTE = 4096 * 8;
// More samples than any colour model with its extra samples needs.
constexpr int32_t TIFF_MOST_SAMPLES = 16;

// Bytes of one value of each entry type of TIFF 6.0; 0 for unknown types.
uint32_t tiffTypeSize(uint32_t type)
{
    static const uint8_t sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? sizes[type] : 0;
}

// The whole-number types of 1, 2 or 4 bytes, signed ones included. Leaving out the 8-byte types
// keeps every value readValues collects within a uint32_t.
bool tiffIntegerType(uint32_t type) { return type == 1 || type == 3 || type == 4 || type == 6 || type == 8 || type == 9; }

}  // namespace

// One directory entry as read from the file. The raw field is kept beside the offset because small
// values lie in it one after another in their own size: two SHORTs fill it as two 2-byte numbers,
// which reading it as one LONG would mix up.
struct TIFF_RASTER_FILE::ENTRY {
    uint32_t tag = 0;
    uint32_t type = 0;
    uint32_t count = 0;
    uint8_t field[4] = {};
    // count × size of the type, and whether the values lie at an offset.
    uint64_t bytes = 0;
    // True from 5 bytes up: two SHORTs (4 bytes) stay in the field, three (6 bytes) lie elsewhere.
    // An unknown type has size 0 and so counts as lying in the field.
    bool atOffset = false;
    uint32_t offset = 0;
};

TIFF_RASTER_FILE::TIFF_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}

TIFF_RASTER_FILE::~TIFF_RASTER_FILE() = default;

// Whole rows that fit in TIFF_STRIP_TARGET, but at least one. A row of 1000 pixels of 3 bytes is
// 3000 bytes, so 8192 / 3000 gives 2 rows; a row of 12000 bytes gives 0, raised to 1. A zero row
// size is caught before the division.
uint32_t TIFF_RASTER_FILE::rowsPerWrittenStrip(uint32_t w, uint32_t pixel_bytes)
{
    const uint64_t row = uint64_t(w) * pixel_bytes;
    const uint64_t rows = row == 0 ? 1 : TIFF_STRIP_TARGET / row;
    return rows == 0 ? 1 : uint32_t(rows);
}

// ---- validation -------------------------------------------------------------

void TIFF_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    // The size stays 0 until every check has passed; meanwhile the directory's figures live in
    // imageWidth and imageLength. A refused file therefore shows no size.
    width = height = 0;
    // No tile starts at row -1, so the next viewTile has to fill the band again instead of using
    // rows from before this validation.
    bandTop = -1;
    // Makes the next decodeRows begin again at the first strip.
    lzwReading = LZW_READING::NONE;
    // A file validated again collects its paths afresh.
    pathRegions.clear();
    const int64_t file_size = viewFileSize();
    uint8_t head[8] = {};
    if (file_size >= 8)
        readAt(0, 8, reinterpret_cast<char *>(head), W_TIFF_VALIDATE);
    if (errorPending() || file_size < 8)
        return;
    // The byte order has to be set before the first readInteger, since every number after these
    // two letters depends on it.
    if (head[0] == 'M' && head[1] == 'M')
        isLittleEndian = FALSE;
    else if (head[0] == 'I' && head[1] == 'I')
        isLittleEndian = TRUE;
    else
        return;
    if (readInteger(head + 2, 2) != 42)
        return;
    // The directory is read completely before the layout is judged, because the meaning of one
    // entry can depend on others, such as the colour map on the photometric value.
    if (!readDirectory(readInteger(head + 4, 4), file_size) || errorPending())
        return;
    if (!settleLayout(file_size) || errorPending())
        return;
    width = imageWidth;
    height = imageLength;
    *is_valid = TRUE;
    // Written on success alone; after a refusal the caller's variable keeps what it held.
    if (is_frgn_file != nullptr)
        *is_frgn_file = TRUE;
}

// Reads the directory in one piece and passes its entries to takeEntry in file order; one refused
// entry refuses the file. Sums are made in 64 bits so that an offset near the 32-bit limit cannot
// wrap past the size check. A directory of 18 entries at offset 8 needs 8 + 2 + 216 = 226 bytes of
// file. The link to a following directory is not looked at.
Boolean TIFF_RASTER_FILE::readDirectory(uint32_t at, int64_t file_size)
{
    if (uint64_t(at) + 2 > uint64_t(file_size))
        return FALSE;
    uint8_t count_bytes[2] = {};
    readAt(at, 2, reinterpret_cast<char *>(count_bytes), W_TIFF_VALIDATE);
    const uint32_t count = readInteger(count_bytes, 2);
    if (errorPending() || count == 0 || uint64_t(at) + 2 + uint64_t(count) * TIFF_ENTRY_BYTES > uint64_t(file_size))
        return FALSE;
    std::vector<uint8_t> entries;
    if (!allocateBuffer(entries, size_t(count) * TIFF_ENTRY_BYTES, W_TIFF_VALIDATE))
        return FALSE;
    readAt(uint64_t(at) + 2, uint32_t(entries.size()), reinterpret_cast<char *>(entries.data()), W_TIFF_VALIDATE);
    if (errorPending())
        return FALSE;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *e = entries.data() + size_t(i) * TIFF_ENTRY_BYTES;
        ENTRY entry;
        entry.tag = readInteger(e, 2);
        entry.type = readInteger(e + 2, 2);
        entry.count = readInteger(e + 4, 4);
        std::memcpy(entry.field, e + 8, 4);
        entry.bytes = uint64_t(entry.count) * tiffTypeSize(entry.type);
        entry.atOffset = entry.bytes > 4;
        entry.offset = readInteger(e + 8, 4);
        if (!takeEntry(entry, file_size) || errorPending())
            return FALSE;
    }
    return TRUE;
}

// Collects up to `most` values of a whole-number entry, from the entry's own field or from its
// offset. Another type, a count of 0 or values outside the file give FALSE. The range check covers
// just the values asked for, so one value can be taken from an entry whose later ones lie past the
// file's end.
Boolean TIFF_RASTER_FILE::readValues(const ENTRY &entry, int64_t file_size, std::vector<uint32_t> *values,
                                     uint32_t most)
{
    values->clear();
    const uint32_t size = tiffTypeSize(entry.type);
    if (!tiffIntegerType(entry.type) || entry.count == 0)
        return FALSE;
    const uint32_t n = std::min(entry.count, most);
    std::vector<uint8_t> raw;
    // Values held in the field need no range check: they are at most 4 bytes together, or atOffset
    // would be set.
    const uint8_t *from = entry.field;
    if (entry.atOffset) {
        if (uint64_t(entry.offset) + uint64_t(n) * size > uint64_t(file_size))
            return FALSE;
        // The range was checked first, so this buffer is no larger than the file whatever count
        // the entry claims.
        if (!allocateBuffer(raw, size_t(n) * size, W_TIFF_OFFSETS))
            return FALSE;
        readAt(entry.offset, uint32_t(raw.size()), reinterpret_cast<char *>(raw.data()), W_TIFF_OFFSETS);
        if (errorPending())
            return FALSE;
        from = raw.data();
    }
    if (!allocateBuffer(*values, n, W_TIFF_OFFSETS))
        return FALSE;
    for (uint32_t i = 0; i < n; ++i)
        (*values)[i] = readInteger(from + size_t(i) * size, int32_t(size));
    return TRUE;
}

// Numerator over denominator in whole numbers; a zero denominator, a
// value outside the file or another type keeps the resolution it had.
float TIFF_RASTER_FILE::readRational(const ENTRY &entry, int64_t file_size, float otherwise)
{
    // Even one RATIONAL is 8 bytes and cannot fit in the field, so the offset is used without
    // asking atOffset.
    if (entry.type != TIFF_RATIONAL || entry.count == 0 || uint64_t(entry.offset) + 8 > uint64_t(file_size))
        return otherwise;
    uint8_t raw[8] = {};
    readAt(entry.offset, 8, reinterpret_cast<char *>(raw), W_TIFF_VALIDATE);
    const uint32_t numerator = readInteger(raw, 4), denominator = readInteger(raw + 4, 4);
    // The quotient is cut to a whole number: 720000 / 10000 gives 72 and 299 / 2 gives 149. A
    // value below 1, such as 1 / 2, becomes 0 and is treated like a missing one.
    if (errorPending() || denominator == 0 || numerator / denominator == 0)
        return otherwise;
    return float(numerator / denominator);
}

// Stores what one entry says; FALSE refuses the whole file. Unknown tags are passed over. Refused
// here are compressions other than none and LZW, samples stored in separate planes, and strip
// tables or colour maps of an unusable form. Checks that need several tags together wait for
// settleLayout.
Boolean TIFF_RASTER_FILE::takeEntry(const ENTRY &entry, int64_t file_size)
{
    std::vector<uint32_t> values;
    // Leaves the target untouched when the value cannot be read, so the start value decides what a
    // bad entry means. With the 0 below, an unreadable compression or planar entry is refused on
    // the spot and an unreadable bit depth is refused in settleLayout.
    auto first = [&](uint32_t *out) {
        if (readValues(entry, file_size, &values, 1))
            *out = values[0];
    };
    uint32_t value = 0;
    switch (entry.tag) {
    case TIFF_WIDTH: first(&imageWidth); break;
    case TIFF_LENGTH: first(&imageLength); break;
    // Only the first channel's depth is looked at: 8, 8, 8 is taken as 8.
    case TIFF_BITS: first(&value); bitsPerSample = int32_t(value); break;
    case TIFF_COMPRESSION:
        first(&value);
        compression = int32_t(value);
        if (value != 1 && value != TIFF_LZW)
            return FALSE;
        break;
    // An unreadable value becomes 65535, which settleLayout refuses; left at 0 it would pass for a
    // white-is-zero file.
    case TIFF_PHOTOMETRIC: value = 0xFFFF; first(&value); photometric = int32_t(value); break;
    case TIFF_FILL_ORDER: first(&value); fillOrder = int32_t(value); break;
    case TIFF_STRIP_OFFSETS:
        if (!readValues(entry, file_size, &stripOffsets, entry.count))
            return FALSE;
        break;
    // The cap keeps the signed number positive, and 65535 is still above TIFF_MOST_SAMPLES, so a
    // huge count is refused later.
    case TIFF_SAMPLES: first(&value); samplesPerPixel = int32_t(std::min<uint32_t>(value, 0xFFFF)); break;
    case TIFF_ROWS_PER_STRIP:
        first(&value);
        // Files may give 0xFFFFFFFF for a single strip. Cast directly it would turn negative;
        // capped, it is still larger than any accepted image length and settleLayout makes one
        // strip of it.
        rowsPerStrip = int32_t(std::min<uint32_t>(value, 0x7FFFFFFF));
        break;
    case TIFF_STRIP_BYTES:
        if (!readValues(entry, file_size, &stripByteCounts, entry.count))
            return FALSE;
        break;
    case TIFF_X_RESOLUTION: xResolution = readRational(entry, file_size, xResolution); break;
    case TIFF_Y_RESOLUTION: yResolution = readRational(entry, file_size, yResolution); break;
    case TIFF_PLANAR:
        first(&value);
        if (value != 1)
            return FALSE;
        break;
    case TIFF_RESOLUTION_UNIT: first(&value); resolutionUnit = int32_t(value); break;
    case TIFF_PREDICTOR: first(&value); predictor = int32_t(value); break;
    case TIFF_COLOR_MAP:
        // The file holds one 16-bit value for each byte of the 8-bit map, so the same constant
        // serves as the entry's count. Just the place is noted here; the table is read once the
        // photometric value is known to call for it.
        if (entry.count != FOREIGN_COLOR_MAP_BYTES || !entry.atOffset)
            return FALSE;
        colorMapOffset = entry.offset;
        colorMapCount = entry.count;
        break;
    case TIFF_PHOTOSHOP:
        // Resources that do not lie inside the file are passed over.
        if (entry.atOffset && uint64_t(entry.offset) + entry.bytes <= uint64_t(file_size)) {
            std::vector<uint8_t> block;
            if (!allocateBuffer(block, size_t(entry.bytes), W_TIFF_VALIDATE))
                return FALSE;
            readAt(entry.offset, uint32_t(block.size()), reinterpret_cast<char *>(block.data()), W_TIFF_VALIDATE);
            // The paths are read against the width and length taken so far. This works with the
            // ascending tag order TIFF prescribes, where 256 and 257 come before 34377.
            if (!errorPending())
                readPSImageResources(block.data(), uint32_t(block.size()), imageWidth, imageLength, &pathRegions);
        }
        break;
    default: break;
    }
    return errorPending() ? FALSE : TRUE;
}

// Turns the file's map, 256 reds, then 256 greens, then 256 blues of 16 bits each, into 8-bit
// triples. The green of colour 2 is read at byte 2 * (256 + 2) = 516 and goes to colorMap[7]; of a
// value 0x8000 the high byte 0x80 is kept.
Boolean TIFF_RASTER_FILE::readPaletteMap(int64_t file_size)
{
    if (colorMapCount != FOREIGN_COLOR_MAP_BYTES || uint64_t(colorMapOffset) + 2 * 768 > uint64_t(file_size))
        return FALSE;
    uint8_t raw[2 * 768];
    readAt(colorMapOffset, sizeof raw, reinterpret_cast<char *>(raw), W_TIFF_VALIDATE);
    if (errorPending())
        return FALSE;
    colorMap.assign(FOREIGN_COLOR_MAP_BYTES, 0);
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t c = 0; c < 3; ++c)
            colorMap[size_t(3 * i + c)] = uint8_t(readInteger(raw + 2 * (c * 256 + i), 2) >> 8);
    return TRUE;
}

// Checks the collected entries against each other and derives the members the reading methods work
// from: pixel kind, bytes a row, rows a strip. After TRUE, each strip the image needs has an
// offset, which is why those methods index the strip tables without further checks.
Boolean TIFF_RASTER_FILE::settleLayout(int64_t file_size)
{
    if (bitsPerSample != 1 && bitsPerSample != 8)
        return FALSE;
    if (!checkImageSize(imageWidth, imageLength, W_TIFF_VALIDATE))
        return FALSE;
    // Unit 3 is the centimetre; resolutions are kept per inch, so 118 dots a centimetre become
    // 299.72.
    if (resolutionUnit == 3) {
        xResolution *= 2.54f;
        yResolution *= 2.54f;
    }
    isIndexed = FALSE;
    switch (photometric) {
    // Here -1 means that no photometric entry was seen, and the kind is guessed from the number of
    // samples.
    case -1: fileKind = samplesPerPixel <= 1 ? FOREIGN_GRAY : samplesPerPixel == 4 ? FOREIGN_CMYK : FOREIGN_RGB; break;
    case 0: fileKind = FOREIGN_GRAY_INVERTED; break;
    case 1: fileKind = FOREIGN_GRAY; break;
    case 2: fileKind = FOREIGN_RGB; break;
    case 3:
        // The band of a palette file holds one index byte a pixel; the RGB kind describes the
        // colours in the map.
        fileKind = FOREIGN_RGB;
        isIndexed = TRUE;
        if (samplesPerPixel != 1 || bitsPerSample != 8 || !readPaletteMap(file_size))
            return FALSE;
        break;
    // Separated files are what the writer makes of CMYK pictures.
    case 5: fileKind = FOREIGN_CMYK; break;
    default: return FALSE;
    }
    // More samples than the kind needs are allowed, for example an RGB file with a fourth channel.
    // They stay in the band and bandPixelBytes steps over them. Bits are accepted with a single
    // sample alone.
    const int32_t needed = isIndexed ? 1 : foreignLayoutBytes[fileKind];
    if (samplesPerPixel < needed || samplesPerPixel > TIFF_MOST_SAMPLES || (bitsPerSample == 1 && samplesPerPixel != 1))
        return FALSE;
    // The samples of a band are held decoded: their count must stay within
    // the pixel limit like the image's pixels.
    if (!checkImageSize(uint64_t(imageWidth) * uint32_t(samplesPerPixel), imageLength, W_TIFF_VALIDATE))
        return FALSE;
    filePixelBytes = samplesPerPixel;
    bandPixelBytes = uint32_t(samplesPerPixel);
    // Rows start on a byte boundary: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, 10 pixels of
    // three 8-bit samples take 30.
    fileRowBytes = uint32_t((uint64_t(bitsPerSample) * samplesPerPixel * imageWidth + 7) / 8);
    // Rows per strip: absent or larger than the image means one strip.
    if (rowsPerStrip == 0 && stripOffsets.size() > 1)
        return FALSE;
    const uint32_t rps = rowsPerStrip <= 0 || uint32_t(rowsPerStrip) > imageLength ? imageLength
                                                                                   : uint32_t(rowsPerStrip);
    rowsPerStrip = int32_t(rps);
    // Rounded up for a shorter last strip: 100 rows at 16 a strip make 7 strips, the last of 4
    // rows. Surplus offsets in the table are tolerated, missing ones are not.
    const uint64_t strips = (uint64_t(imageLength) + rps - 1) / rps;
    if (stripOffsets.size() < strips)
        return FALSE;
    if (compression == TIFF_LZW) {
        if (stripByteCounts.size() < strips)
            return FALSE;
        // A strip with codes that starts at or past the file's end has
        // none of them (one that starts inside and is cut short decodes as
        // far as its codes go).
        for (uint64_t s = 0; s < strips; ++s)
            if (stripByteCounts[s] > 0 && uint64_t(stripOffsets[s]) >= uint64_t(file_size))
                return FALSE;
        // A code of 12 bits gives at most 4096 bytes of samples, under 2731
        // a byte of the file: an image its strips could not fill is refused.
        const uint64_t bits_per_pixel = uint64_t(bitsPerSample) * uint32_t(samplesPerPixel);
        // The limit is handed over in pixels for each byte of the file: 32768 / 24 = 1365 for
        // three 8-bit samples, 32768 for 1-bit pixels.
        return checkCodedSize(imageWidth, imageLength, uint64_t(file_size), TIFF_LZW_BITS_PER_BYTE / bits_per_pixel,
                              W_TIFF_VALIDATE);
    }
    // Without compression the bytes of a strip follow from its rows, so the check uses those and
    // the strip byte counts are not needed.
    for (uint64_t s = 0; s < strips; ++s) {
        const uint64_t rows = std::min<uint64_t>(rps, imageLength - s * rps);
        if (uint64_t(stripOffsets[s]) + rows * fileRowBytes > uint64_t(file_size))
            return FALSE;
    }
    return TRUE;
}

// ---- reading ----------------------------------------------------------------

namespace {

// Horizontal differencing undone while a row of n bytes (whole pixels) is
// copied, each channel's running sum kept in a register.
template <size_t Channels>
void undoDifferencing(const uint8_t *packed, uint8_t *out, size_t n)
{
    // Sums wrap at 256, as the differences did: 10, 5, 250 in one channel becomes 10, 15, 9. Each
    // byte is read before the same position is written, so both pointers may be the same row.
    uint8_t sum[Channels] = {};
    for (size_t i = 0; i + Channels <= n; i += Channels)
        for (size_t c = 0; c < Channels; ++c) {
            sum[c] = uint8_t(sum[c] + packed[i + c]);
            out[i + c] = sum[c];
        }
}

}  // namespace

// Turns one row as stored into one byte a sample, with 0 as black for grey. The two pointers may
// be equal for 8-bit rows but not for 1-bit ones, where each byte read yields up to eight written.
void TIFF_RASTER_FILE::expandRow(const uint8_t *packed, uint8_t *out) const
{
    const bool inverted = fileKind == FOREIGN_GRAY_INVERTED;
    if (bitsPerSample == 1) {
        for (uint32_t x = 0; x < imageWidth; ++x) {
            // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
            const bool set = (packed[x >> 3] >> (7 - (x & 7))) & 1;
            // A set bit is white, or black in a white-is-zero file.
            out[x] = uint8_t(set != inverted ? 255 : 0);
        }
        return;
    }
    const size_t n = size_t(imageWidth) * bandPixelBytes;
    // The differencing is undone before a white-is-zero file is inverted.
    if (predictor == 2 && bandPixelBytes == 3)
        undoDifferencing<3>(packed, out, n);
    else if (predictor == 2 && bandPixelBytes == 4)
        undoDifferencing<4>(packed, out, n);
    else if (out != packed)
        std::memcpy(out, packed, n);
    // Other sample counts are summed in the output itself. Going forwards matters, since the byte
    // one pixel back must already be its final value; the first pixel is stored as it is.
    if (predictor == 2 && bandPixelBytes != 3 && bandPixelBytes != 4)
        for (size_t i = bandPixelBytes; i < n; ++i)
            out[i] = uint8_t(out[i] + out[i - bandPixelBytes]);
    if (inverted)
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(255 - out[i]);
}

// Reads uncompressed rows with one read for each strip they touch. With 16 rows a strip, 10 rows
// from row 30 are the last 2 rows of strip 1 followed by 8 rows of strip 2.
void TIFF_RASTER_FILE::readRawRows(uint32_t top, uint32_t rows, uint8_t *packed)
{
    CALL_GUARD guard;
    const uint32_t rps = uint32_t(rowsPerStrip);
    for (uint32_t r = 0; r < rows && !errorPending();) {
        const uint32_t row = top + r, strip = row / rps, within = row % rps;
        const uint32_t run = std::min(rows - r, rps - within);
        readAt(uint64_t(stripOffsets[strip]) + uint64_t(within) * fileRowBytes, run * fileRowBytes,
               reinterpret_cast<char *>(packed) + size_t(r) * fileRowBytes, W_TIFF_BAND);
        r += run;
    }
}

// Sets the code stream to the start of a strip. From here on streamOffset is the next code byte in
// the file and stripBytes the number left, cut at the file's end so that a strip whose count is
// too large just ends early.
void TIFF_RASTER_FILE::startLZWStrip(uint32_t strip)
{
    stripIndex = strip;
    streamOffset = stripOffsets[strip];
    const int64_t size = viewFileSize();
    const uint64_t left = size > int64_t(streamOffset) ? uint64_t(size) - streamOffset : 0;
    stripBytes = uint32_t(std::min<uint64_t>(stripByteCounts[strip], left));
    initLZWDecode();
}

// Carries the stream on into the next strip; FALSE means there is none. Both tables are asked
// because they come from separate entries and may differ in length.
Boolean TIFF_RASTER_FILE::nextLZWSegment()
{
    if (stripIndex + 1 >= stripOffsets.size() || stripIndex + 1 >= stripByteCounts.size())
        return FALSE;
    startLZWStrip(stripIndex + 1);
    return errorPending() ? FALSE : TRUE;
}

// Hands out the next codes of the current strip. It does not cross into another strip: 0 means
// that this one is used up or that a read failed.
uint32_t TIFF_RASTER_FILE::readLZWData(uint8_t *buffer, uint32_t size)
{
    const uint32_t take = std::min(stripBytes, size);
    if (take == 0)
        return 0;
    readAt(streamOffset, take, reinterpret_cast<char *>(buffer), W_TIFF_BAND);
    if (errorPending())
        return 0;
    streamOffset += take;
    stripBytes -= take;
    return take;
}

namespace {

// The most bytes a strip decoded whole may have; a file with larger
// strips is read as one stream, a band at a time.
constexpr uint64_t TIFF_WHOLE_STRIP_BYTES = uint64_t(16) << 20;
// A strip's codes read for decoding it whole: at most this many bytes for
// each byte it decodes to (a clear and a byte code take 21 bits), and a
// few more.
constexpr uint64_t TIFF_CODE_BYTES_PER_BYTE = 3;
constexpr uint64_t TIFF_CODE_BYTES_SPARE = 64;

}  // namespace

// Decodes one strip on its own into `bytes` bytes. FALSE with an error pending is a failed read;
// FALSE without one means the strip did not decode as asked or memory was short, and decodeRows
// then goes over to the stream.
Boolean TIFF_RASTER_FILE::decodeWholeStrip(uint32_t strip, uint8_t *out, uint32_t bytes)
{
    const int64_t size = viewFileSize();
    const uint32_t offset = stripOffsets[strip];
    const uint64_t left = size > int64_t(offset) ? uint64_t(size) - offset : 0;
    // The third limit bounds the read when the byte count is far too large: a strip of 6000
    // decoded bytes reads at most 18064 bytes of codes.
    const uint64_t take = std::min<uint64_t>(
        {stripByteCounts[strip], left, uint64_t(bytes) * TIFF_CODE_BYTES_PER_BYTE + TIFF_CODE_BYTES_SPARE});
    if (stripCodes.size() < take) {
        try {
            // The buffer only grows and is reused from strip to strip. A failed allocation is
            // caught without a report, because reading as a stream can still go on without this
            // buffer.
            stripCodes.resize(size_t(take));
        } catch (const std::bad_alloc &) {
            return FALSE;
        }
    }
    if (take > 0)
        readAt(offset, uint32_t(take), reinterpret_cast<char *>(stripCodes.data()), W_TIFF_BAND);
    if (errorPending())
        return FALSE;
    return decodeLZWStrip(stripCodes.data(), size_t(take), out, bytes);
}

// Sequential: a band above the rows already delivered restarts the stream.
// The stream is read a strip at a time, each strip decoded whole straight
// into the band's rows (or, when it straddles two bands, into a strip of
// its own whose rows are handed out as the bands ask for them).  The first
// strip that is not exactly its rows (damaged, short, running on) and
// every strip after it are read as one stream through LZWDecode, as a
// stream that ends early or runs on must be.
void TIFF_RASTER_FILE::decodeRows(uint32_t top, uint32_t rows, uint8_t *packed)
{
    CALL_GUARD guard;
    const uint32_t rps = uint32_t(rowsPerStrip), end = top + rows;
    // The rows come in order, so reading upwards means decoding from row 0 again. The restart also
    // gives whole strips another try after an earlier fall back to the stream.
    if (lzwReading == LZW_READING::NONE || top < decodedRows) {
        endLZWDecode();
        decodedRows = 0;
        heldStrip = -1;
        lzwReading = uint64_t(rps) * fileRowBytes <= TIFF_WHOLE_STRIP_BYTES ? LZW_READING::WHOLE_STRIPS
                                                                             : LZW_READING::STREAM;
        if (lzwReading == LZW_READING::STREAM)
            startLZWStrip(0);
    }
    // With 16 rows a strip and bands of 40, the first band decodes strips 0 and 1 in place, holds
    // strip 2 and copies its rows 32 to 39. The next band starts at row 40, finds strip 2 still
    // held, copies rows 40 to 47 and decodes strips 3 and 4 in place.
    while (lzwReading == LZW_READING::WHOLE_STRIPS && decodedRows < end && !errorPending()) {
        const uint32_t strip = decodedRows / rps, first = strip * rps;
        const uint32_t strip_rows = std::min(rps, imageLength - first);
        if (heldStrip == int64_t(strip)) {
            // Rows above the band are counted as delivered without being copied. The held strip
            // stays in its stored form; differencing and inversion are undone later in the band's
            // copy.
            const uint32_t from = std::max(decodedRows, top), to = std::min(end, first + strip_rows);
            if (to > from)
                std::memcpy(packed + size_t(from - top) * fileRowBytes,
                            stripRows.data() + size_t(from - first) * fileRowBytes, size_t(to - from) * fileRowBytes);
            decodedRows = to;
            continue;
        }
        // A strip not held starts at the rows delivered.
        heldStrip = -1;
        // Decoding in place needs the whole strip inside the band, since the decoder writes all of
        // its rows.
        const bool direct = first >= top && first + strip_rows <= end;
        uint8_t *out = packed + size_t(first - std::min(first, top)) * fileRowBytes;
        if (!direct) {
            try {
                // Sized for a full strip, so the shorter last strip fits as well.
                if (stripRows.size() < size_t(rps) * fileRowBytes)
                    stripRows.resize(size_t(rps) * fileRowBytes);
                out = stripRows.data();
            } catch (const std::bad_alloc &) {
                out = nullptr;
            }
        }
        if (out != nullptr && decodeWholeStrip(strip, out, strip_rows * fileRowBytes)) {
            // A held strip leaves decodedRows where it was: the next pass finds it held and copies
            // the rows from there.
            if (direct)
                decodedRows = first + strip_rows;
            else
                heldStrip = strip;
            continue;
        }
        if (errorPending())
            return;
        // The stream takes over at this strip's first row, which is where decodedRows stands.
        // Anything the failed attempt left in the band is overwritten by the stream or by zeros.
        lzwReading = LZW_READING::STREAM;
        startLZWStrip(strip);
    }
    if (errorPending() || lzwReading == LZW_READING::WHOLE_STRIPS)
        return;
    // A stream cannot skip, so rows above the band are decoded one at a time into the band's first
    // row, which the wanted rows then overwrite.
    while (decodedRows < top && !errorPending()) {
        LZWDecode(packed, fileRowBytes);
        ++decodedRows;
    }
    if (errorPending())
        return;
    // What the stream does not deliver stays 0.
    uint8_t *to = packed + size_t(decodedRows - top) * fileRowBytes;
    const uint64_t want = uint64_t(end - decodedRows) * fileRowBytes;
    const uint32_t got = LZWDecode(to, uint32_t(want));
    std::memset(to + got, 0, size_t(want - std::min<uint64_t>(got, want)));
    // The rows count as delivered even when the stream fell short; otherwise the next band would
    // try to decode them again.
    decodedRows = end;
}

// Fills the band with the given rows, one byte a sample, and notes its first row in bandTop. The
// stored rows come from the strips, compressed or not, and expandRow finishes them.
void TIFF_RASTER_FILE::viewRowOfTiles(uint32_t top, uint32_t rows)
{
    CALL_GUARD guard;
    // The most rows a band can have, so buffers allocated for the first band serve the later ones
    // too, including a shorter last one.
    const size_t band_rows = std::min(tileHeight, height);
    const size_t band_row_bytes = size_t(width) * bandPixelBytes;
    if ((band.size() < band_row_bytes * band_rows && !allocateBuffer(band, band_row_bytes * band_rows, W_TIFF_BAND)) ||
        (packedRows.size() < size_t(fileRowBytes) * band_rows &&
         !allocateBuffer(packedRows, size_t(fileRowBytes) * band_rows, W_TIFF_BAND)))
        return;
    // Rows of whole bytes are read straight into the band and finished in
    // place.
    const bool in_place = bitsPerSample != 1 && size_t(fileRowBytes) == band_row_bytes;
    uint8_t *packed = in_place ? band.data() : packedRows.data();
    if (compression == TIFF_LZW)
        decodeRows(top, rows, packed);
    else
        readRawRows(top, rows, packed);
    if (errorPending()) {
        // The band may be partly overwritten by now, so it must not pass for the rows it held
        // before.
        bandTop = -1;
        return;
    }
    for (uint32_t r = 0; r < rows; ++r)
        expandRow(packed + size_t(r) * fileRowBytes, band.data() + r * band_row_bytes);
    bandTop = top;
}

// Cuts one tile out of the band. Tiles side by side share the same first row, so the band is
// filled for the first of them and reused for the others.
void TIFF_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    // The band holds grey with 0 black whatever the file's sense.
    ForeignPixelRoutine convertPixel =
        bandConverter(fileKind == FOREIGN_GRAY_INVERTED ? FOREIGN_GRAY : int(fileKind), W_TIFF_BAND);
    if (convertPixel == nullptr)
        return;
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    // bandTop is compared as a signed 64-bit number, so its -1 for an empty band matches no row.
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    if (bandTop != int64_t(y0))
        viewRowOfTiles(y0, rows);
    if (!errorPending())
        tileFromBand(tile, band.data(), bandPixelBytes, convertPixel);
}

// ---- writing ------------------------------------------------------------------

void TIFF_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    if (store == nullptr || options == nullptr) {
        reportInvalidInvocation(W_TIFF_CREATE);
        return;
    }
    // The strip layout below is worked out from width, height and filePixelBytes as they stand
    // after this call.
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    isLittleEndian = options->intel_byte_order;
    useLZW = options->use_lzw;
    // Compression and predictor go together: writeBytes differences the rows exactly when LZW is
    // on, and the directory must say so.
    compression = useLZW ? int32_t(TIFF_LZW) : 1;
    predictor = useLZW ? 2 : 1;
    samplesPerPixel = filePixelBytes;
    writeOffset = 8;
    const uint32_t rps = rowsPerWrittenStrip(width, uint32_t(filePixelBytes));
    rowsPerStrip = int32_t(std::min(rps, height));
    const uint32_t strips = (height + uint32_t(rowsPerStrip) - 1) / uint32_t(rowsPerStrip);
    const uint32_t row_bytes = width * uint32_t(filePixelBytes);
    if (allocateBuffer(stripOffsets, strips, W_TIFF_CREATE) && allocateBuffer(stripByteCounts, strips, W_TIFF_CREATE)) {
        // Places the strips one behind the other after the header. With 2 rows of 3000 bytes each,
        // strip 3 starts at 8 + 3 * 6000 = 18008. For LZW these figures only give the tables their
        // length; writeStrips and endWriteStrip replace them with the real ones.
        for (uint32_t s = 0; s < strips; ++s) {
            const uint32_t rows = std::min<uint32_t>(uint32_t(rowsPerStrip), height - s * uint32_t(rowsPerStrip));
            stripOffsets[s] = uint32_t(8 + uint64_t(s) * uint32_t(rowsPerStrip) * row_bytes);
            stripByteCounts[s] = rows * row_bytes;
        }
        pathResources.clear();
        if (options->format_value == 0 || options->format_value == 1)
            writePSPaths(options->picture, options->format_value, width, height, &pathResources);
    }
    if (!errorPending())
        viewDiskFile()->create();
    if (!errorPending()) {
        // Holds the header's place until writeDirectory knows the directory's offset. The base's
        // writeBytes is named outright because this class's own would send the bytes through the
        // LZW encoder.
        const char zeros[8] = {};
        FOREIGN_RASTER_FILE::writeBytes(zeros, 8, 0);
    }
    if (errorPending()) {
        // The store is closed here because convert, which otherwise sees to that, is not reached.
        NESTED_LEVEL cleanup;
        store->close(FALSE);
        clearError();
        return;
    }
    // For writing, streamOffset is where the next code byte goes, while stripBytes counts the
    // samples already put into the open strip, not the codes left as in reading.
    streamOffset = 8;
    stripBytes = 0;
    stripIndex = 0;
    convert(store, FALSE);
    // writeStrips closes full strips alone. A last strip with fewer rows, such as the third of 5
    // rows at 2 a strip, is still open here.
    if (useLZW && stripBytes > 0 && !errorPending())
        endWriteStrip();
    endLZWEncode();
    // The directory comes last because the place and size of LZW strips are known only after
    // encoding.
    if (!errorPending())
        writeDirectory(store, options);
    NESTED_LEVEL cleanup;
    close();
}

// Converts the store's rows band by band into a chunk buffer and writes it whenever it is full.
// Rows come straight from the tiles where they fit the band, and through the store otherwise.
// Bottom-up or padded rows, unknown layouts and files over the size limit go to the base's version
// instead.
void TIFF_RASTER_FILE::convert(PIX_STORE *store, Boolean bottom_up)
{
    CALL_GUARD guard;
    const int layout = int(fileKind);
    // The ranges are checked before the table is indexed; the null routine then leads to the base
    // below.
    const ForeignPixelRoutine convertPixel = layout > 0 && layout < FOREIGN_LAYOUT_COUNT && pixelType > 0 &&
                                                     pixelType < OTYPE_COUNT
                                                 ? foreignWriteTable[pixelType][layout]
                                                 : nullptr;
    const uint64_t row_bytes = uint64_t(width) * uint32_t(filePixelBytes);
    // The base reports what cannot be written and writes the other
    // layouts.
    if (bottom_up || fileRowStride != 0 || convertPixel == nullptr || width == 0 || height == 0 ||
        filePixelBytes != foreignLayoutBytes[layout] || pixelBytes != uint32_t(pixBytesPerPixel[pixelType]) ||
        writeOffset + row_bytes * height > TIFF_FILE_LIMIT) {
        FOREIGN_RASTER_FILE::convert(store, bottom_up);
        return;
    }
    // A routine for whole runs is used where the table has one; otherwise the pixels are converted
    // one by one.
    const ForeignRunRoutine convertRun = foreignWriteRunTable[pixelType][layout];
    auto convertRow = [&](const uint8_t *in, uint8_t *out, uint32_t count) {
        if (convertRun != nullptr) {
            convertRun(in, out, count);
            return;
        }
        for (uint32_t x = 0; x < count; ++x)
            convertPixel(in + size_t(x) * pixelBytes, out + size_t(x) * uint32_t(filePixelBytes));
    };
    const uint32_t band = std::max<uint32_t>(tileHeight, 1);
    // Rows of 3000 bytes give 87 a chunk; a row larger than the chunk still gets a buffer of one
    // row.
    const uint32_t chunk_rows = uint32_t(std::max<uint64_t>(1, TIFF_WRITE_CHUNK / row_bytes));
    std::vector<uint8_t> chunk;
    // A band the tiles cannot give straight (a tile missing, scaled or of
    // another type) is read through the store into this buffer first.
    std::vector<char> pixels;
    HELD_TILES held;
    std::vector<TILE_LAYOUT> layouts;
    allocateBuffer(chunk, size_t(chunk_rows) * row_bytes, W_TIFF_CREATE);
    // The chunk is filled across band borders: `filled` counts its rows and carries over from one
    // band to the next.
    uint32_t offset = writeOffset, filled = 0;
    auto releaseHeld = [&] {
        releaseTiles(store, &held);
        layouts.clear();
    };
    for (uint32_t top = 0; top < height && !errorPending(); top += band) {
        const uint32_t rows = std::min(band, height - top);
        const BBOX box(int32_t(top), 0, int32_t(width) - 1, int32_t(top + rows) - 1);
        int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
        store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
        // The tiles must lie side by side across the whole width, each
        // holding every row of the band.
        bool direct = first_row == last_row;
        int32_t next_x = 0;
        for (int32_t c = first_col; direct && c <= last_col && !errorPending(); ++c) {
            TILE *tile = nullptr;
            store->viewTile(first_row, c, &tile);
            if (tile == nullptr || errorPending())
                break;
            // Noted before its layout is judged, so that a tile found unfit is released with the
            // rest.
            held.tiles.push_back(tile);
            TILE_LAYOUT lay;
            tile->viewLayout(&lay);
            direct = tile->viewScale() == 1 && lay.data != nullptr && lay.pixel_type == pixelType &&
                     uint32_t(lay.bytes_per_pixel) == pixelBytes && lay.bbox.left == next_x &&
                     lay.bbox.top <= box.top && lay.bbox.bottom >= box.bottom && lay.bbox.right >= lay.bbox.left;
            next_x = lay.bbox.right + 1;
            layouts.push_back(lay);
        }
        // The width test also catches a loop that stopped at a missing tile: `direct` is still
        // true then, but next_x has not reached the right edge.
        direct = direct && !errorPending() && next_x >= int32_t(width);
        if (!direct && !errorPending()) {
            releaseHeld();
            // Allocated when the first band needs it, for a full band, so that later bands can
            // reuse it.
            if (pixels.empty() && !allocateBuffer(pixels, size_t(band) * width * pixelBytes, W_TIFF_CREATE))
                break;
            store->fillPixelBuffer(pixelType, box, pixels.data(), TRUE);
        }
        for (uint32_t r = 0; r < rows && !errorPending(); ++r) {
            uint8_t *out = chunk.data() + size_t(filled) * row_bytes;
            if (direct) {
                const int32_t y = int32_t(top + r);
                for (const TILE_LAYOUT &lay : layouts) {
                    // The last tile may reach beyond the picture; its surplus columns are left
                    // out.
                    const int32_t right = std::min(lay.bbox.right, int32_t(width) - 1);
                    const uint8_t *in = lay.data + ptrdiff_t(y - lay.bbox.top) * lay.row_bytes;
                    convertRow(in, out + size_t(lay.bbox.left) * uint32_t(filePixelBytes),
                               uint32_t(right - lay.bbox.left + 1));
                }
            } else {
                convertRow(reinterpret_cast<const uint8_t *>(pixels.data()) + size_t(r) * width * pixelBytes, out,
                           width);
            }
            if (++filled == chunk_rows) {
                // This goes to the class's own writeBytes, which under LZW needs whole rows; the
                // chunk never holds anything else.
                offset = writeBytes(reinterpret_cast<const char *>(chunk.data()), uint32_t(filled * row_bytes),
                                    offset);
                filled = 0;
            }
        }
        // The layouts point into tile data, so they are dropped together with the tiles before the
        // next band.
        releaseHeld();
    }
    if (filled > 0 && !errorPending())
        writeBytes(reinterpret_cast<const char *>(chunk.data()), uint32_t(filled * row_bytes), offset);
    NESTED_LEVEL cleanup;
    store->close(FALSE);
    clearError();
}

// Under LZW the samples are differenced and passed to the strip encoder; without it the base
// writes them as they are. The data must start at a row's start and hold whole rows. The returned
// offset then counts samples alone, while the real place in the file is kept in streamOffset.
uint32_t TIFF_RASTER_FILE::writeBytes(const char *data, uint32_t count, uint32_t offset)
{
    CALL_GUARD guard;
    if (!useLZW || data == nullptr)
        return FOREIGN_RASTER_FILE::writeBytes(data, count, offset);
    // Horizontal differencing, each row from its end backwards.
    const uint32_t row_bytes = width * uint32_t(filePixelBytes), spp = uint32_t(filePixelBytes);
    if (!allocateBuffer(differenced, count, W_TIFF_CREATE))
        return offset;
    // Works on a copy, as the caller's data is const.
    std::memcpy(differenced.data(), data, count);
    // From the end backwards the left neighbour still has its original value: 10, 15, 9 in one
    // channel becomes 10, 5, 250. The first pixel of each row stays as it is, matching expandRow.
    for (uint32_t start = 0; start + row_bytes <= count; start += row_bytes)
        for (uint32_t i = row_bytes; i-- > spp;)
            differenced[start + i] = uint8_t(differenced[start + i] - differenced[start + i - spp]);
    writeStrips(differenced.data(), count);
    return offset + count;
}

// Cuts the samples into strips, each with an encoder started afresh so that it can be decoded
// alone. With strips of 6000 bytes, a chunk of 261000 fills 43 and leaves 3000 in the next, which
// stays open until more rows arrive or create closes it.
void TIFF_RASTER_FILE::writeStrips(const uint8_t *data, uint32_t count)
{
    const uint32_t strip_size = width * uint32_t(rowsPerStrip) * uint32_t(filePixelBytes);
    while (count > 0 && !errorPending() && stripIndex < stripOffsets.size()) {
        if (stripBytes == 0) {
            initLZWEncode();
            stripOffsets[stripIndex] = streamOffset;
        }
        const uint32_t take = std::min(count, strip_size - stripBytes);
        LZWEncode(data, take);
        data += take;
        count -= take;
        stripBytes += take;
        if (stripBytes == strip_size)
            endWriteStrip();
    }
}

// The encoder is ended before the size is taken, so that codes it still puts out through
// writeLZWData count towards this strip. Setting stripBytes to 0 makes writeStrips open the next
// one.
void TIFF_RASTER_FILE::endWriteStrip()
{
    endLZWEncode();
    stripByteCounts[stripIndex] = streamOffset - stripOffsets[stripIndex];
    ++stripIndex;
    stripBytes = 0;
}

// Appends codes at streamOffset through the base's writeBytes; this class's own would encode them
// again. Returns 0 after a failure.
uint32_t TIFF_RASTER_FILE::writeLZWData(const uint8_t *buffer, uint32_t count)
{
    streamOffset = FOREIGN_RASTER_FILE::writeBytes(reinterpret_cast<const char *>(buffer), count, streamOffset);
    return errorPending() ? 0 : count;
}

namespace {

// The directory's entries and the data area behind it, in the file's byte
// order.
class TIFF_DIRECTORY_WRITER {
public:
    // The data offset is the place in the file where the data area will start. It must be final
    // from the beginning, since addRaw puts offsets derived from it into the entries.
    TIFF_DIRECTORY_WRITER(const FOREIGN_RASTER_FILE &file, uint32_t data_offset) : file(file), dataOffset(data_offset) {}

    // An entry whose values are given as unsigned numbers of its type.
    void add(uint16_t tag, uint16_t type, const std::vector<uint32_t> &values)
    {
        const uint32_t size = tiffTypeSize(type);
        std::vector<uint8_t> raw(values.size() * size);
        for (size_t i = 0; i < values.size(); ++i)
            file.writeInteger(values[i], raw.data() + i * size, int32_t(size));
        addRaw(tag, type, uint32_t(values.size()), raw);
    }
    void addRaw(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t> &raw)
    {
        uint8_t e[TIFF_ENTRY_BYTES] = {};
        file.writeInteger(tag, e, 2);
        file.writeInteger(type, e + 2, 2);
        file.writeInteger(count, e + 4, 4);
        // Up to 4 bytes go into the entry itself, from its first byte on in either byte order,
        // with zeros behind them: a single SHORT fills the first two. Longer values go to the data
        // area and the entry holds their offset.
        if (raw.size() <= 4) {
            std::memcpy(e + 8, raw.data(), raw.size());
        } else {
            file.writeInteger(dataOffset + uint32_t(data.size()), e + 8, 4);
            data.insert(data.end(), raw.begin(), raw.end());
            // TIFF wants values at even offsets, so an odd length is padded; the count in the
            // entry does not include the pad byte.
            if (data.size() & 1)
                data.push_back(0);
        }
        entries.insert(entries.end(), e, e + TIFF_ENTRY_BYTES);
    }
    void addRational(uint16_t tag, uint32_t numerator)
    {
        std::vector<uint8_t> raw(8);
        file.writeInteger(numerator, raw.data(), 4);
        file.writeInteger(1, raw.data() + 4, 4);
        addRaw(tag, TIFF_RATIONAL, 1, raw);
    }

    const FOREIGN_RASTER_FILE &file;
    uint32_t dataOffset;
    std::vector<uint8_t> entries;
    std::vector<uint8_t> data;
};

}  // namespace

// Writes the directory behind the pixels and then makes the file valid by filling in the header.
// It must run after all strips are closed, as it copies the strip tables and takes the end of the
// codes from streamOffset.
void TIFF_RASTER_FILE::writeDirectory(PIX_STORE *, EXPORT_OPTIONS *)
{
    CALL_GUARD guard;
    const uint32_t pixels_end = useLZW ? streamOffset : uint32_t(8 + uint64_t(width) * height * uint32_t(filePixelBytes));
    // A directory has to start at an even offset: pixels ending at 18009 put it at 18010.
    const uint32_t directory = (pixels_end + 1) & ~1u;
    const uint32_t entries = TIFF_WRITTEN_ENTRIES - (pathResources.empty() ? 1 : 0);
    // The data area follows the 2-byte count, the entries and the 4-byte link: with 17 entries it
    // starts 2 + 204 + 4 = 210 bytes after the directory's start.
    TIFF_DIRECTORY_WRITER dir(*this, directory + 2 + entries * TIFF_ENTRY_BYTES + 4);
    const uint32_t spp = uint32_t(filePixelBytes);
    const uint32_t photo = fileKind == FOREIGN_CMYK ? 5 : fileKind == FOREIGN_GRAY ? 1 : 2;
    // TIFF requires ascending tags, and the writer does not sort, so a new entry belongs at its
    // place in this sequence and has to be counted in TIFF_WRITTEN_ENTRIES.
    dir.add(TIFF_NEW_SUBFILE, TIFF_LONG, {0});
    dir.add(TIFF_WIDTH, TIFF_LONG, {width});
    dir.add(TIFF_LENGTH, TIFF_LONG, {height});
    dir.add(TIFF_BITS, TIFF_SHORT, std::vector<uint32_t>(spp, 8));
    dir.add(TIFF_COMPRESSION, TIFF_LONG, {uint32_t(compression)});
    dir.add(TIFF_PHOTOMETRIC, TIFF_SHORT, {photo});
    dir.addRaw(TIFF_DESCRIPTION, TIFF_ASCII, 5, {'T', 'I', 'F', 'F', 0});
    dir.add(TIFF_STRIP_OFFSETS, TIFF_LONG, stripOffsets);
    dir.add(TIFF_SAMPLES, TIFF_SHORT, {spp});
    dir.add(TIFF_ROWS_PER_STRIP, TIFF_LONG, {uint32_t(rowsPerStrip)});
    dir.add(TIFF_STRIP_BYTES, TIFF_LONG, stripByteCounts);
    // Fractions are cut off, 299.72 to 299. The lower bound of 1 avoids a resolution of 0, which
    // readRational would not accept either.
    dir.addRational(TIFF_X_RESOLUTION, uint32_t(std::max(xResolution, 1.0f)));
    dir.addRational(TIFF_Y_RESOLUTION, uint32_t(std::max(yResolution, 1.0f)));
    dir.add(TIFF_PLANAR, TIFF_SHORT, {1});
    // Unit 2 is the inch, the unit settleLayout converts resolutions to.
    dir.add(TIFF_RESOLUTION_UNIT, TIFF_SHORT, {2});
    dir.addRaw(TIFF_SOFTWARE, TIFF_ASCII, 4, {'T', 'S', 'Y', 0});
    dir.add(TIFF_PREDICTOR, TIFF_SHORT, {uint32_t(predictor)});
    // An empty resource entry makes libtiff refuse the whole file, so a
    // picture without paths has no such entry.
    if (!pathResources.empty())
        dir.addRaw(TIFF_PHOTOSHOP, TIFF_BYTE, uint32_t(pathResources.size()), pathResources);

    uint8_t head[8] = {};
    head[0] = head[1] = isLittleEndian ? 'I' : 'M';
    writeInteger(42, head + 2, 2);
    writeInteger(directory, head + 4, 4);
    FOREIGN_RASTER_FILE::writeBytes(reinterpret_cast<const char *>(head), 8, 0);
    std::vector<uint8_t> block(2);
    writeInteger(entries, block.data(), 2);
    block.insert(block.end(), dir.entries.begin(), dir.entries.end());
    // The link to a next directory; 0 says that there is none.
    block.insert(block.end(), 4, 0);
    block.insert(block.end(), dir.data.begin(), dir.data.end());
    // When the pixels end at an odd offset, one byte fills the gap in front of the directory.
    if (directory > pixels_end && !errorPending())
        FOREIGN_RASTER_FILE::writeBytes("", 1, pixels_end);
    if (!errorPending())
        FOREIGN_RASTER_FILE::writeBytes(reinterpret_cast<const char *>(block.data()), uint32_t(block.size()), directory);
}
