/*
 * Turns bitmap files into tiles, and a pixel store into a bitmap file. For reading, validate
 * parses the header and colour map into members that viewTile depends on, so it has to succeed
 * first. viewTile has viewRowOfTiles convert a band across the full image width and then copies
 * its own columns out of it; run-length streams are expanded to one index per pixel beforehand and
 * then join the path of the other indexed rows. For writing, create lays down the header and
 * passes to convert, which adds a grey map where needed and leaves the rows to the base class.
 * Failures are kept as a pending error that callers test after a call.
 */
#include "formats/bmp_raster_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/checked_buffer.h"
#include "foundation/error_slots.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

const char W_BMP_VALIDATE[] = "BMP_RASTER_FILE::validate( Boolean *is_frgn_file )";
const char W_BMP_BAND[] = "BMP_RASTER_FILE::viewRowOfTiles( u_int height )";
const char W_BMP_PIXEL_ROW[] = "BMP_RASTER_FILE::readPixelRow( char * )";
const char W_BMP_MAPPED_ROW[] = "BMP_RASTER_FILE::readColorMappedRow ( char * )";
const char W_BMP_CONVERT[] = "BMP_RASTER_FILE::convert( RASTER_FILE *raster_file_ptr )";
const char W_BMP_CREATE[] = "BMP_RASTER_FILE::create( RASTER_FILE *, EXPORT_OPTIONS * )";
const char W_BMP_RLE[] = "BMP_RASTER_FILE::decodeRunLengths( )";

constexpr uint32_t BMP_CORE_HEADER = 12;
constexpr uint32_t BMP_RLE8 = 1;
constexpr uint32_t BMP_RLE4 = 2;
// The most pixels a run-length bitmap may hold for each byte of its
// stream: a run draws at most 255 pixels with two bytes, and the escapes
// that end a row or skip ahead draw none, so this leaves a sparse stream
// eight times the room of the densest runs.
constexpr uint64_t BMP_RLE_PIXELS_PER_BYTE = 1024;

// Each byte is widened to unsigned before its shift, since a top byte of 128 or more shifted by 24
// would not fit a signed int. The bytes 36 04 00 00 (hex) give 0x436, which is 1078.
uint32_t bmpLe32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t bmpLe16(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

void bmpPut32(uint8_t *p, uint32_t v) { FOREIGN_RASTER_FILE::writeInteger(v, p, 4, TRUE); }
void bmpPut16(uint8_t *p, uint32_t v) { FOREIGN_RASTER_FILE::writeInteger(v, p, 2, TRUE); }

}  // namespace

BMP_RASTER_FILE::BMP_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path)
{
    isLittleEndian = TRUE;
}

BMP_RASTER_FILE::~BMP_RASTER_FILE() = default;

void BMP_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    validate(is_valid);
    // A null is_frgn_file is allowed; is_valid is not optional, because validate writes through it
    // at once.
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

void BMP_RASTER_FILE::validate(Boolean *valid)
{
    CALL_GUARD guard;
    *valid = FALSE;
    // Forgets whatever an earlier check left behind: bandTop at -1 forces the next viewTile to
    // read, and empty indices force the next compressed band to be decoded again.
    width = height = 0;
    bandTop = -1;
    indices.clear();
    if (readHeader() && !errorPending())
        *valid = TRUE;
    if (!*valid)
        width = height = 0;
}

// The header: the file header and either the 12-byte OS/2 header or a
// Windows header of at least 16 bytes; then the colour map.
Boolean BMP_RASTER_FILE::readHeader()
{
    const int64_t file_size = viewFileSize();
    // 26 bytes are the 14-byte file header plus the 12-byte OS/2 header, the shortest pair
    // accepted.
    if (file_size < 26)
        return FALSE;
    // Zero-filled because a file shorter than 54 bytes fills only the front of it.
    uint8_t head[BMP_HEADER_BYTES] = {};
    readAt(0, uint32_t(std::min<int64_t>(file_size, BMP_HEADER_BYTES)), reinterpret_cast<char *>(head), W_BMP_VALIDATE);
    if (errorPending() || head[0] != 'B' || head[1] != 'M')
        return FALSE;
    dataOffset = bmpLe32(head + 10);
    const uint32_t header_size = bmpLe32(head + 14);
    coreHeader = header_size == BMP_CORE_HEADER ? TRUE : FALSE;
    int64_t w = 0, h = 0;
    compression = 0;
    uint32_t colors_used = 0;
    if (coreHeader) {
        w = bmpLe16(head + 18);
        h = bmpLe16(head + 20);
        bitCount = int32_t(bmpLe16(head + 24));
    } else {
        // The sum is made in 64 bits so that a huge header size cannot wrap round and pass. Byte
        // 30 is where the bit count, the last field needed here, ends.
        if (header_size < 16 || uint64_t(header_size) + 14 > uint64_t(file_size) || file_size < 30)
            return FALSE;
        // Read as signed so that a negative height survives, then held in 64 bits so that negating
        // even the lowest 32-bit value below cannot overflow.
        w = int32_t(bmpLe32(head + 18));
        h = int32_t(bmpLe32(head + 22));
        bitCount = int32_t(bmpLe16(head + 28));
        // Later fields count only if the declared header reaches them: 14 + 20 = 34 is the end of
        // the compression field, and 14 + 36 = 50 the end of the colour count. Otherwise both stay
        // 0, meaning uncompressed and a full map.
        if (header_size >= 20 && file_size >= 34)
            compression = bmpLe32(head + 30);
        if (header_size >= 36 && file_size >= 50)
            colors_used = bmpLe32(head + 46);
    }
    // A negative height stores the top row first.
    topDown = h < 0 ? TRUE : FALSE;
    if (h < 0)
        h = -h;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return FALSE;
    if (compression != 0 && !((compression == BMP_RLE8 && bitCount == 8) || (compression == BMP_RLE4 && bitCount == 4)))
        return FALSE;
    compressed = compression != 0 ? TRUE : FALSE;
    // Run-length rows are found only from the bottom row up.
    if (compressed && topDown)
        return FALSE;
    if (w <= 0 || !checkImageSize(uint64_t(w), uint64_t(h), W_BMP_VALIDATE))
        return FALSE;
    // An offset at or past the end of the file gives 0 here, where a plain unsigned subtraction
    // would wrap to a huge stream.
    const uint64_t stream_bytes = uint64_t(file_size) > dataOffset ? uint64_t(file_size) - dataOffset : 0;
    if (compressed && !checkCodedSize(uint64_t(w), uint64_t(h), stream_bytes, BMP_RLE_PIXELS_PER_BYTE, W_BMP_VALIDATE))
        return FALSE;
    const uint64_t row_stride = strideOf(uint64_t(bitCount), uint64_t(w));
    // Uncompressed rows must fit whole, padding of the last row included. A run-length stream has
    // no length that follows from the image size, so only its start is checked.
    if (dataOffset >= uint64_t(file_size) ||
        (!compressed && uint64_t(dataOffset) + row_stride * uint64_t(h) > uint64_t(file_size))) {
        reportError(ERR_FOREIGN_DAMAGED, "The bitmap's pixel rows lie outside its file", W_BMP_VALIDATE);
        return FALSE;
    }
    isIndexed = bitCount <= 8 ? TRUE : FALSE;
    if (isIndexed) {
        const uint32_t most = 1u << bitCount;
        // A count of 0 stands for the full map, 16 entries at 4 bits, and a larger claim is cut to
        // what the bit count can address.
        colorCount = colors_used == 0 || colors_used > most ? most : colors_used;
        if (!readColorMap(header_size, coreHeader))
            return FALSE;
    }
    // The size is set only after every check has passed, so an early FALSE leaves the zeros from
    // validate, and viewTile refuses a zero width.
    width = uint32_t(w);
    height = uint32_t(h);
    stride = uint32_t(row_stride);
    fileKind = FOREIGN_BGR;
    filePixelBytes = 3;
    return TRUE;
}

// Entries of 3 (OS/2) or 4 bytes from the end of the headers, kept as blue,
// green, red; a map cut short by the pixel data or the file keeps the
// entries that are there, and an index past them is refused when read.
Boolean BMP_RASTER_FILE::readColorMap(uint32_t header_size, Boolean core)
{
    const uint32_t entry = core ? 3 : 4;
    const uint64_t start = 14 + uint64_t(header_size);
    const uint64_t end = std::max<uint64_t>(dataOffset, start);
    // With a 40-byte header the map starts at 54; pixel data at 118 leaves 64 bytes, so at most 16
    // four-byte entries. Pixel data that starts before the end of the headers leaves no room and
    // an empty map.
    const uint64_t room = std::min<uint64_t>(end, uint64_t(viewFileSize())) - std::min<uint64_t>(start, end);
    colorCount = uint32_t(std::min<uint64_t>(colorCount, room / entry));
    colorMap.assign(FOREIGN_COLOR_MAP_BYTES, 0);
    readColorTriplets(uint32_t(start), colorMap.data(), int32_t(entry), int32_t(colorCount));
    // Cut to the entries held, so that the map's size agrees with colorCount, the bound
    // convertIndices checks before it looks up a colour.
    colorMap.resize(size_t(colorCount) * 3);
    return errorPending() ? FALSE : TRUE;
}

// Pixels are packed from the high end of each byte. At 1 bit, x = 10 is byte 1 shifted down by 5;
// at 4 bits, x = 5 is the low nibble of byte 2.
uint8_t BMP_RASTER_FILE::indexAt(const uint8_t *row, uint32_t x, int32_t bits)
{
    switch (bits) {
    case 1: return uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return uint8_t((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    default: return row[x];
    }
}

void BMP_RASTER_FILE::convertIndices(const uint8_t *row, int32_t bits, char *out)
{
    CALL_GUARD guard;
    ForeignPixelRoutine convertPixel = foreignReadTable[FOREIGN_BGR][pixelType];
    for (uint32_t x = 0; x < width; ++x, out += pixelBytes) {
        const uint32_t index = indexAt(row, x, bits);
        // The map can hold fewer entries than the bit count can name, so each index is tested
        // before it reaches the map.
        if (index >= colorCount) {
            reportError(ERR_FOREIGN_DAMAGED, "A pixel names a colour beyond the bitmap's colour map", W_BMP_MAPPED_ROW);
            return;
        }
        // Byte 0 of a pixel is its opacity; a three-byte map entry has none to give, so it is set
        // to full.
        out[0] = char(255);
        convertPixel(colorMap.data() + 3 * index, reinterpret_cast<uint8_t *>(out));
    }
}

void BMP_RASTER_FILE::readColorMappedRow(uint32_t image_row, char *out)
{
    CALL_GUARD guard;
    if (compressed) {
        // Decoded indices are already top row first and one byte each whatever the file's bit
        // count, hence 8 bits and no row flip.
        convertIndices(indices.data() + size_t(image_row) * width, 8, out);
        return;
    }
    // Only the bytes that carry pixels are read, not the padding: 10 pixels at 4 bits use 5 bytes
    // of a stride of 8.
    const uint32_t used = uint32_t((uint64_t(bitCount) * width + 7) / 8);
    if (rowBuffer.size() < used && !allocateBuffer(rowBuffer, used, W_BMP_MAPPED_ROW))
        return;
    const uint32_t file_row = topDown ? image_row : height - 1 - image_row;
    readAt(uint64_t(dataOffset) + uint64_t(file_row) * stride, used, reinterpret_cast<char *>(rowBuffer.data()),
           W_BMP_MAPPED_ROW);
    if (!errorPending())
        convertIndices(rowBuffer.data(), bitCount, out);
}

void BMP_RASTER_FILE::readPixelRow(uint32_t image_row, char *out)
{
    CALL_GUARD guard;
    const uint32_t used = width * 3;
    if (rowBuffer.size() < used && !allocateBuffer(rowBuffer, used, W_BMP_PIXEL_ROW))
        return;
    // In a bottom-up bitmap 100 rows high, image row 0 is file row 99.
    const uint32_t file_row = topDown ? image_row : height - 1 - image_row;
    readAt(uint64_t(dataOffset) + uint64_t(file_row) * stride, used, reinterpret_cast<char *>(rowBuffer.data()),
           W_BMP_PIXEL_ROW);
    if (errorPending())
        return;
    ForeignPixelRoutine convertPixel = foreignReadTable[FOREIGN_BGR][pixelType];
    for (uint32_t x = 0; x < width; ++x, out += pixelBytes) {
        out[0] = char(255);
        convertPixel(rowBuffer.data() + 3 * size_t(x), reinterpret_cast<uint8_t *>(out));
    }
}

void BMP_RASTER_FILE::viewRowOfTiles(uint32_t top, uint32_t rows)
{
    CALL_GUARD guard;
    // A band of tile-height rows, or of the whole image when that is lower.
    const size_t row_bytes = size_t(width) * pixelBytes;
    // Sized for a full band even if the current one is shorter, so the buffer serves later bands
    // too. With tiles 256 high and an image of 300 rows, the second band fills just 44.
    const size_t band_rows = std::min(tileHeight, height);
    if (band.size() < row_bytes * band_rows && !allocateBuffer(band, row_bytes * band_rows, W_BMP_BAND))
        return;
    // Filled indices mark the stream as decoded. decodeRunLengths empties them when it fails, so a
    // later call tries again.
    if (compressed && indices.empty()) {
        decodeRunLengths();
        if (errorPending())
            return;
    }
    for (uint32_t r = 0; r < rows && !errorPending(); ++r) {
        if (isIndexed)
            readColorMappedRow(top + r, band.data() + r * row_bytes);
        else
            readPixelRow(top + r, band.data() + r * row_bytes);
    }
    // After an error the band may be half overwritten; -1 keeps viewTile from copying out of it.
    bandTop = errorPending() ? -1 : int64_t(top);
}

void BMP_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    if (width == 0 || currentTile < 1 || currentTile > tileCount || pixelBytes == 0 ||
        (pixelType >= 0 && pixelType < OTYPE_COUNT && foreignReadTable[FOREIGN_BGR][pixelType] == nullptr)) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_BMP_BAND);
        return;
    }
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    if (bandTop != int64_t(y0)) {
        viewRowOfTiles(y0, rows);
        if (errorPending())
            return;
    }
    const size_t row_bytes = size_t(width) * pixelBytes;
    // Source rows are a whole image width apart, target rows a tile width. A tile at the right
    // edge copies fewer columns: 44 for the second tile of a 300-pixel row with tiles 256 wide.
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(tile + size_t(r) * tileWidth * pixelBytes, band.data() + r * row_bytes + size_t(x0) * pixelBytes,
                    size_t(columns) * pixelBytes);
    finishTile(tile, columns, rows);
}

// RLE8 and RLE4: pairs of (count, value) repeat a value (RLE4: two
// alternating nibbles); a zero count escapes: 0 ends a row, 1 ends the
// bitmap, 2 moves right and up by the next two bytes, 3 or more copies that
// many literal indices (padded to an even byte count).  Pixels the stream
// never sets keep index 0; runs past the right edge are dropped and the
// stream ends at the top row.
void BMP_RASTER_FILE::decodeRunLengths()
{
    CALL_GUARD guard;
    const int64_t file_size = viewFileSize();
    std::vector<uint8_t> data;
    // The size test comes first, so the subtraction that sizes the stream buffer cannot go
    // negative.
    if (file_size <= int64_t(dataOffset) || !allocateBuffer(indices, size_t(width) * height, W_BMP_RLE) ||
        !allocateBuffer(data, size_t(file_size - int64_t(dataOffset)), W_BMP_RLE)) {
        if (!errorPending())
            reportError(ERR_FOREIGN_DAMAGED, "The bitmap's pixel data lies outside its file", W_BMP_RLE);
        indices.clear();
        return;
    }
    readAt(dataOffset, uint32_t(data.size()), reinterpret_cast<char *>(data.data()), W_BMP_RLE);
    if (errorPending()) {
        indices.clear();
        return;
    }
    const bool four = compression == BMP_RLE4;
    uint64_t x = 0, y = 0;  // y counts rows from the bottom
    size_t at = 0;
    // x advances even when the pixel is dropped, so a run that overshoots the right edge does not
    // spill into the next row.
    auto put = [&](uint8_t index) {
        if (x < width && y < height)
            indices[size_t(height - 1 - y) * width + size_t(x)] = index;
        ++x;
    };
    while (at + 1 < data.size() && y < height) {
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count != 0) {
            // For RLE4 a count of 5 with value 0x12 draws 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < count; ++i)
                put(four ? uint8_t((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 1 >= data.size())
                break;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            // Five RLE4 literals take 3 bytes and the stream moves on by 4; five RLE8 literals
            // take 5 and move it by 6. Literals cut off by the end of the data are dropped whole.
            // The padding step may land one past the end, which the loop test catches.
            const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            if (at + bytes > data.size())
                break;
            for (uint32_t i = 0; i < value; ++i)
                put(four ? uint8_t((i & 1) ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4) : data[at + i]);
            at += (bytes + 1) & ~size_t(1);
        }
    }
}

// ---- writing ------------------------------------------------------------------

void BMP_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    isLittleEndian = TRUE;
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    const bool grey = pixelBytes == 2;
    isIndexed = grey ? TRUE : FALSE;
    bitCount = grey ? 8 : 24;
    // The grey map of 256 × 4 = 1024 bytes follows the 54 header bytes, so grey rows start at
    // 1078.
    writeOffset = grey ? BMP_GREY_DATA_OFFSET : BMP_HEADER_BYTES;
    const uint64_t row_stride = strideOf(uint64_t(bitCount), width);
    const uint64_t file_size = row_stride * height + writeOffset;
    // Tested before the disk file is created. At 30000 colour pixels a row takes 90000 bytes, so
    // 23860 rows fit and 23861 do not.
    if (file_size > 0x7FFFFFFFu || height > 0x7FFFFFFFu || width > 0x7FFFFFFFu) {
        reportError(ERR_FOREIGN_DAMAGED, "The bitmap would grow past 2 GiB", W_BMP_CREATE);
    } else {
        stride = uint32_t(row_stride);
        viewDiskFile()->create();
    }
    if (!errorPending()) {
        // Fields not set below stay 0, which readHeader takes as no compression and a full colour
        // map.
        uint8_t head[BMP_HEADER_BYTES] = {'B', 'M'};
        bmpPut32(head + 2, uint32_t(file_size));
        bmpPut32(head + 10, writeOffset);
        bmpPut32(head + 14, 40);
        bmpPut32(head + 18, width);
        // A positive height declares the bottom row first, which has to match the TRUE handed to
        // convert.
        bmpPut32(head + 22, height);
        bmpPut16(head + 26, 1);
        bmpPut16(head + 28, uint32_t(bitCount));
        writeBytes(reinterpret_cast<const char *>(head), BMP_HEADER_BYTES, 0);
    }
    if (!errorPending()) {
        convert(store, TRUE);
    } else {
        // convert closes the store itself when it fails before the rows; on this path it is not
        // called, so the store is closed here.
        NESTED_LEVEL cleanup;
        store->close(FALSE);
        clearError();
    }
    NESTED_LEVEL cleanup;
    close();
}

void BMP_RASTER_FILE::convert(PIX_STORE *store, Boolean bottom_up)
{
    CALL_GUARD guard;
    switch (pixelType) {
    case OTYPE_RGBA:
    case OTYPE_CMYKA: fileKind = FOREIGN_BGR; break;
    case OTYPE_GRAYA: fileKind = FOREIGN_GRAY; break;
    default: {
        reportError(ERR_BMP_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_BMP_CONVERT);
        NESTED_LEVEL cleanup;
        store->close(FALSE);
        clearError();
        return;
    }
    }
    filePixelBytes = foreignLayoutBytes[fileKind];
    fileRowStride = stride;
    if (fileKind == FOREIGN_GRAY) {
        uint8_t map[256 * 4];
        for (uint32_t i = 0; i < 256; ++i) {
            // Entry i is the grey (i, i, i), so a pixel's grey level serves directly as its index.
            map[4 * i] = map[4 * i + 1] = map[4 * i + 2] = uint8_t(i);
            map[4 * i + 3] = 0;
        }
        writeBytes(reinterpret_cast<const char *>(map), sizeof map, BMP_HEADER_BYTES);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        store->close(FALSE);
        clearError();
        return;
    }
    FOREIGN_RASTER_FILE::convert(store, bottom_up);
}
