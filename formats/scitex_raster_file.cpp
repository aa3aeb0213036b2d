/*
 * Reads and writes Scitex continuous-tone files, and recognises line-work files just to refuse
 * them with a reason. A continuous-tone file has a block with the name and mark, a block with the
 * size and separations, and then rows in which each separation is a run padded to an even width.
 * Reading starts with validation, which parses the header into members; tiles are then cut from a
 * band of whole file rows that is kept between calls. Writing fills both blocks and hands over to
 * the conversion, which splits store pixels into the same runs. The padded width and separation
 * count must be set before either direction touches pixels.
 */
#include "formats/scitex_raster_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/checked_buffer.h"
#include "formats/written_file.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

const char W_SCT_VALIDATE[] = "SCITEX_CT_RASTER_FILE::validate(  )";
const char W_SCT_BAND[] = "SCITEX_CT_RASTER_FILE::viewRowOfTiles( u_int height )";
const char W_SCT_CONVERT[] = "SCITEX_CT_RASTER_FILE::convert( RASTER_FILE *raster_file_ptr )";
const char W_SLW_VALIDATE[] = "SCITEX_LW_RASTER_FILE::validate(  )";

constexpr uint32_t SCT_BLOCK = 1024;
constexpr uint32_t SCT_MARK = 80;
// Bits of the orientation byte at position 56 of the second block. They combine, so a value of 3
// means both bottom-up and mirrored.
constexpr uint8_t SCT_BOTTOM_UP = 1;
constexpr uint8_t SCT_MIRRORED = 2;

// A decimal field of the header (blanks, a sign, digits); -1 for a field
// without digits or a value past 32 bits.
int64_t sctNumber(const uint8_t *field, size_t size)
{
    size_t at = 0;
    int64_t value = -1;
    return readHeaderDecimal(reinterpret_cast<const char *>(field), size, &at, &value) ? value : -1;
}

}  // namespace

// ---- continuous tone ----------------------------------------------------------

SCITEX_CT_RASTER_FILE::SCITEX_CT_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path)
{
    isLittleEndian = FALSE;
}

SCITEX_CT_RASTER_FILE::~SCITEX_CT_RASTER_FILE() = default;

void SCITEX_CT_RASTER_FILE::validate(Boolean *valid) { validateWithOrWithoutFeedBack(valid, TRUE, nullptr); }

void SCITEX_CT_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    // Minus one means that no band is held. Without this, a tile after a new validation could be
    // cut from rows read under the old header.
    bandTop = -1;
    *is_valid = readHeader();
    if (!*is_valid)
        width = height = 0;
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

Boolean SCITEX_CT_RASTER_FILE::readHeader()
{
    const int64_t file_size = viewFileSize();
    if (file_size < int64_t(SCITEX_DATA_OFFSET))
        return FALSE;
    uint8_t mark[2] = {};
    readAt(SCT_MARK, 2, reinterpret_cast<char *>(mark), W_SCT_VALIDATE);
    // A missing mark returns without an error of its own, as the file is simply of another kind.
    // Once the mark has matched, bad contents are reported.
    if (errorPending() || mark[0] != 'C' || mark[1] != 'T')
        return FALSE;
    uint8_t head[57] = {};
    readAt(SCT_BLOCK, sizeof head, reinterpret_cast<char *>(head), W_SCT_VALIDATE);
    if (errorPending())
        return FALSE;
    bottomUp = (head[56] & SCT_BOTTOM_UP) != 0 ? TRUE : FALSE;
    mirrored = (head[56] & SCT_MIRRORED) != 0 ? TRUE : FALSE;
    // Height comes before width in the header, each in 12 characters: height at 32, width at 44. A
    // field that cannot be read gives -1 and is refused by the test for positive sizes below.
    const int64_t w = sctNumber(head + 44, 12), h = sctNumber(head + 32, 12);
    channelMask = readInteger(head + 2, 2);
    separations = head[1];
    switch (separations) {
    case 1: fileKind = FOREIGN_GRAY; break;
    case 3: fileKind = FOREIGN_RGB; break;
    case 4:
        reportError(ERR_SCITEX_NOT_READ, "Scitex CT files of 4 separations cannot be read.", W_SCT_VALIDATE);
        return FALSE;
    default:
        reportError(ERR_SCITEX_SEPARATIONS, "Unsupported number of separations", W_SCT_VALIDATE);
        return FALSE;
    }
    // The sign tests come first so that a negative number is not cast to a huge unsigned one. An
    // error already pending from the size check is kept rather than replaced by the general one.
    if (w <= 0 || h <= 0 || !checkImageSize(uint64_t(w), uint64_t(h), W_SCT_VALIDATE)) {
        if (!errorPending())
            reportError(ERR_FOREIGN_DAMAGED, "The image has no pixels or an impossible size", W_SCT_VALIDATE);
        return FALSE;
    }
    // Rounds up to an even count: 101 becomes 102 and 100 stays. For 101 by 50 pixels in 3
    // separations the file must then hold 102 * 3 * 50 = 15300 bytes after the data offset.
    const uint64_t padded = (uint64_t(w) + 1) & ~uint64_t(1);
    if (SCITEX_DATA_OFFSET + padded * separations * uint64_t(h) > uint64_t(file_size)) {
        reportError(ERR_FOREIGN_DAMAGED, "The Scitex CT file ends before its pixels", W_SCT_VALIDATE);
        return FALSE;
    }
    // The geometry is stored after all checks have passed, so the tile code works with sizes that
    // the file was found to cover.
    width = uint32_t(w);
    height = uint32_t(h);
    paddedWidth = uint32_t(padded);
    filePixelBytes = int32_t(separations);
    dataOffset = SCITEX_DATA_OFFSET;
    isIndexed = FALSE;
    return TRUE;
}

// Fills the band with the file rows behind one row of tiles, stored in image order from the top
// down. The caller passes no more rows than a tile is high, which is what the buffer is sized for.
void SCITEX_CT_RASTER_FILE::viewRowOfTiles(uint32_t top, uint32_t rows)
{
    CALL_GUARD guard;
    const size_t row_bytes = size_t(paddedWidth) * separations;
    const size_t band_rows = std::min(tileHeight, height);
    if (band.size() < row_bytes * band_rows && !allocateBuffer(band, row_bytes * band_rows, W_SCT_BAND))
        return;
    for (uint32_t r = 0; r < rows && !errorPending(); ++r) {
        const uint64_t image_row = uint64_t(top) + r;
        // In a bottom-up file of 100 rows, image row 0 is file row 99 and image row 99 is file row
        // 0.
        const uint64_t file_row = bottomUp ? height - 1 - image_row : image_row;
        readAt(SCITEX_DATA_OFFSET + file_row * row_bytes, uint32_t(row_bytes),
               reinterpret_cast<char *>(band.data() + r * row_bytes), W_SCT_BAND);
    }
    // A read that failed halfway leaves the band marked as empty, so the next tile reads it again
    // instead of using a mix of old and new rows.
    bandTop = errorPending() ? -1 : int64_t(top);
}

void SCITEX_CT_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    ForeignPixelRoutine convertPixel = bandConverter(int(fileKind), W_SCT_BAND);
    if (convertPixel == nullptr)
        return;
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // Tiles side by side share their top row, so the first one reads the band and its neighbours
    // reuse it.
    if (bandTop != int64_t(y0)) {
        viewRowOfTiles(y0, rows);
        if (errorPending())
            return;
    }
    const size_t row_bytes = size_t(paddedWidth) * separations;
    uint8_t gathered[4] = {};
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t *row = band.data() + r * row_bytes;
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * pixelBytes;
        for (uint32_t c = 0; c < columns; ++c, out += pixelBytes) {
            const uint32_t x = x0 + c;
            // Mirroring counts from the true width, not the padded one, so the filler byte is
            // never taken for a pixel. At width 101, column 0 is read from position 100.
            const uint32_t file_x = mirrored ? width - 1 - x : x;
            // Collects one pixel from the separate runs. At a padded width of 102, position 5 of
            // separation 2 lies at 2 * 102 + 5 = 209 in the row.
            for (uint32_t s = 0; s < separations; ++s)
                gathered[s] = row[size_t(s) * paddedWidth + file_x];
            convertPixel(gathered, out);
        }
    }
    finishTile(tile, columns, rows);
}

// Gives a pixel count as inches at 72 per inch in exactly 14 characters, the length the header
// fields take. 72 pixels give "+.10000000E+01" and 100 pixels give "+.13888889E+01"; zero keeps
// mantissa and exponent at 0.
std::string SCITEX_CT_RASTER_FILE::inchField(uint32_t pixels)
{
    // Eight significant digits of pixels / 72 in integers: the mantissa m
    // and the exponent e with pixels / 72 ≈ 0.m × 10^e.
    uint64_t mantissa = 0;
    int exponent = 0;
    if (pixels > 0) {
        // The smallest e with pixels < 72 × 10^e (e from -2 for 1 pixel).
        exponent = -2;
        // One of the two loops runs, depending on the sign of e. Scaling a side up instead of
        // dividing the other keeps the comparison exact.
        auto below = [pixels](int e) {
            // pixels < 72 × 10^e, without fractions.
            uint64_t left = pixels, right = 72;
            for (int i = 0; i < e; ++i) right *= 10;
            for (int i = 0; i < -e; ++i) left *= 10;
            return left < right;
        };
        // For 1 pixel, -2 compares 100 with 72 and fails, then -1 compares 10 with 72 and holds,
        // so the exponent is -1. For 72 pixels the search ends at 1, as 72 is not below 72.
        while (!below(exponent))
            ++exponent;
        // m = round(pixels × 10^(8 - e) / 72).
        uint64_t numerator = pixels, denominator = 72;
        for (int i = 0; i < 8 - exponent; ++i) numerator *= 10;
        for (int i = 0; i < exponent - 8; ++i) denominator *= 10;
        // Doubling both parts and adding one denominator rounds to the nearest integer. For 100
        // pixels, 1000000000 / 72 is 13888888.9 and becomes 13888889.
        mantissa = (numerator * 2 + denominator) / (denominator * 2);
        if (mantissa >= 100000000u) {
            mantissa = (mantissa + 5) / 10;
            ++exponent;
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "+.%08lluE%c%02d", static_cast<unsigned long long>(mantissa),
                  exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return text;
}

void SCITEX_CT_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    isLittleEndian = FALSE;
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    if (pixelType == OTYPE_CMYKA)
        fileKind = FOREIGN_CMYK_INVERTED;
    filePixelBytes = foreignLayoutBytes[fileKind];
    separations = uint32_t(filePixelBytes);
    // The conversion takes its row length from this and from separations, so both are set before
    // it is called.
    paddedWidth = (width + 1) & ~1u;
    viewDiskFile()->create();
    std::vector<uint8_t> block(SCT_BLOCK, 0);
    if (!errorPending()) {
        // The name fills at most its 80 characters, so that "CT" stays at 80.
        std::memset(block.data(), ' ', SCT_MARK);
        {
            // A store without a file (in memory) leaves the name blank.
            NESTED_LEVEL quiet;
            TY_PATH name = store->viewPathName();
            const char *last = errorPending() ? nullptr : name.viewLastComponent();
            // A longer name is cut at 80 bytes, a shorter one keeps the blanks behind it, and no
            // terminating zero is copied.
            if (last != nullptr)
                std::memcpy(block.data(), last, std::min<size_t>(std::strlen(last), SCT_MARK));
            // Failing to get a name must not stop the export, so its error is dropped before the
            // header is written.
            clearError();
        }
        block[SCT_MARK] = 'C';
        block[SCT_MARK + 1] = 'T';
        writeBytes(reinterpret_cast<const char *>(block.data()), SCT_BLOCK, 0);
    }
    if (!errorPending()) {
        std::fill(block.begin(), block.end(), 0);
        block[0] = 1;
        block[1] = uint8_t(separations);
        // Sets one bit per separation: 1 gives 1, 3 give 7 and 4 give 15.
        writeInteger((1u << separations) - 1, block.data() + 2, 2);
        const std::string inches_h = inchField(height), inches_w = inchField(width);
        // The fields adjoin without separators: inches at 4 and 18 in 14 bytes each, pixel counts
        // at 32 and 44 in 12 each, then the orientation byte at 56. A field of another length
        // would overwrite or misplace its neighbour.
        std::memcpy(block.data() + 4, inches_h.data(), 14);
        std::memcpy(block.data() + 18, inches_w.data(), 14);
        char number[16];
        // The sign and zero padding fill 12 characters, so 100 becomes "+00000000100". The
        // terminating zero stays in the local array.
        std::snprintf(number, sizeof number, "%+012d", int(height));
        std::memcpy(block.data() + 32, number, 12);
        std::snprintf(number, sizeof number, "%+012d", int(width));
        std::memcpy(block.data() + 44, number, 12);
        // Neither orientation bit is set, matching the conversion, which writes rows from the top
        // down and columns from left to right.
        block[56] = 0;
        writeBytes(reinterpret_cast<const char *>(block.data()), SCT_BLOCK, SCT_BLOCK);
    }
    // The conversion closes the store itself, so it is closed here just on the path that skips the
    // conversion.
    if (!errorPending())
        convert(store, FALSE);
    else
        closeStoreQuietly(store);
    endWrittenFile(this);
}

void SCITEX_CT_RASTER_FILE::convert(PIX_STORE *store, Boolean)
{
    CALL_GUARD guard;
    // The pixel type is checked against the table's bounds before it is used as an index; a type
    // outside them leaves a null routine and is reported below.
    ForeignPixelRoutine convertPixel = pixelType > 0 && pixelType < OTYPE_COUNT
                                           ? foreignWriteTable[pixelType][fileKind]
                                           : nullptr;
    const uint32_t band_rows = std::max<uint32_t>(tileHeight, 1);
    const size_t row_bytes = size_t(paddedWidth) * separations;
    std::vector<uint8_t> rows_out;
    if (convertPixel == nullptr || width == 0 || height == 0)
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_SCT_CONVERT);
    else if (SCITEX_DATA_OFFSET + uint64_t(row_bytes) * height > 0x7FFFFFFFu)
        reportError(ERR_FOREIGN_DAMAGED, "The file would grow past 2 GiB", W_SCT_CONVERT);
    else
        allocateBuffer(rows_out, row_bytes * band_rows, W_SCT_CONVERT);
    uint32_t offset = SCITEX_DATA_OFFSET;
    uint8_t converted[4] = {};
    forEachStoreBand(store, pixelType, width, height, band_rows,
                     [&](const uint8_t *pixels, uint32_t, uint32_t rows) {
                         // The filler after an odd width's run stays 0.
                         std::fill(rows_out.begin(), rows_out.end(), 0);
                         for (uint32_t r = 0; r < rows; ++r) {
                             uint8_t *out = rows_out.data() + size_t(r) * row_bytes;
                             for (uint32_t x = 0; x < width; ++x) {
                                 // The row index counts from the start of the band, not of the
                                 // image, because the callback receives the band's own pixels.
                                 convertPixel(pixels + (size_t(r) * width + x) * pixelBytes, converted);
                                 for (uint32_t s = 0; s < separations; ++s)
                                     out[size_t(s) * paddedWidth + x] = converted[s];
                             }
                         }
                         // The last band may be shorter than the buffer, so the length comes from
                         // the rows delivered. The returned offset is where the next band begins.
                         offset = writeBytes(reinterpret_cast<const char *>(rows_out.data()),
                                             uint32_t(rows * row_bytes), offset);
                     });
    closeStoreQuietly(store);
}

// ---- line work ----------------------------------------------------------------

SCITEX_LW_RASTER_FILE::SCITEX_LW_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}

SCITEX_LW_RASTER_FILE::~SCITEX_LW_RASTER_FILE() = default;

Boolean SCITEX_LW_RASTER_FILE::isLineWork()
{
    CALL_GUARD guard;
    // Both mark bytes must exist, which takes 82 bytes. A negative size from a failed query is
    // turned away by the same test.
    if (viewFileSize() < int64_t(SCT_MARK + 2))
        return FALSE;
    char mark[2] = {};
    readAt(SCT_MARK, 2, mark, W_SLW_VALIDATE);
    return !errorPending() && mark[0] == 'L' && mark[1] == 'W' ? TRUE : FALSE;
}

void SCITEX_LW_RASTER_FILE::validate(Boolean *valid) { validateWithOrWithoutFeedBack(valid, TRUE, nullptr); }

// The answer is invalid for any file. Line work is told apart by the error it raises, while other
// files are passed over without one from here.
void SCITEX_LW_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    if (is_frgn_file != nullptr)
        *is_frgn_file = FALSE;
    width = height = 0;
    if (isLineWork())
        reportError(ERR_SCITEX_NOT_READ, "Scitex line-work files cannot be read.", W_SLW_VALIDATE);
}
