/*
 * Reads and writes raster files of foreign formats, with default steps that a format can build on.
 * Opening a file validates it, which here sets the size and an imaging reader; the pixel type and
 * then the tile size have to be set before viewFirst and viewNext walk the tiles. A tile comes
 * from the imaging reader if there is one, else from rows of the disk file, and finishTile pads
 * it. Writing starts with create, which takes the geometry from a store and opens it, and convert
 * writes the store in bands and closes it. Failures travel as the pending error, tested after
 * steps that can fail.
 */
#include "formats/foreign_raster_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "formats/cfile_io.h"
#include "formats/lzw_codec.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "platform/imaging_library.h"
#include "pixels/pix_store.h"

namespace {

const char W_FRF_VIEW_NEXT[] = "FOREIGN_RASTER_FILE::viewNext( char *, Boolean *)";
const char W_FRF_VIEW_TILE[] = "FOREIGN_RASTER_FILE::viewTile( char * )";
const char W_FRF_VALIDATE[] = "FOREIGN_RASTER_FILE::validateWithOrWithoutFeedBack( )";
const char W_FRF_CREATE[] = "FOREIGN_RASTER_FILE::create( RASTER_FILE *raster_file_ptr )";
const char W_FRF_CONVERT[] = "FOREIGN_RASTER_FILE::convert( RASTER_FILE *raster_file_ptr )";
const char W_FRF_READ[] = "FOREIGN_RASTER_FILE::readAt( )";
const char W_FRF_WRITE[] = "FOREIGN_RASTER_FILE::writeBytes( )";

constexpr int32_t MSG_FRF_CANNOT_OPEN = 4044;

// The file offsets of OS_FILE are signed 32-bit.
constexpr uint64_t FRF_OFFSET_LIMIT = 0x7FFFFFFFu;

// A file keeps its colours straight beside an alpha byte, where the store
// keeps them multiplied by the opacity: `count` pixels of type 1 (opacity,
// red, green, blue) are divided back in place.  Opaque pixels are as
// they were.
void straightenPixels(uint8_t *pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const uint8_t alpha = pixels[0];
        if (alpha == 255)
            continue;
        for (int c = 1; c < 4; ++c)
            pixels[c] = straightLevel(pixels[c], alpha);
    }
}

}  // namespace

// Without a path there is no disk object: opening does nothing, and readAt and writeBytes report
// an error.
FOREIGN_RASTER_FILE::FOREIGN_RASTER_FILE() = default;

FOREIGN_RASTER_FILE::FOREIGN_RASTER_FILE(const TY_PATH *path) : disk(std::make_unique<OS_FILE>(path)) {}

FOREIGN_RASTER_FILE::~FOREIGN_RASTER_FILE()
{
    NESTED_LEVEL cleanup;
    close();
    // A destructor has no caller to hand an error to, so one raised by the close is dropped.
    clearError();
}

// ---- the tile sequence ------------------------------------------------------

void FOREIGN_RASTER_FILE::viewFirst(char *tile, Boolean *last)
{
    CALL_GUARD guard;
    // Tiles count from 1; 0 means that no sequence is under way, which viewNext refuses.
    currentTile = 1;
    viewTile(tile);
    if (errorPending()) {
        currentTile = 0;
        return;
    }
    *last = tileCount == 1;
    // From here currentTile names the tile to be read next, so viewTileOrigin and viewTileExtent
    // no longer answer for the one just delivered. After the last tile it stands at tileCount + 1,
    // which viewNext reports as the end of the file.
    ++currentTile;
}

void FOREIGN_RASTER_FILE::viewNext(char *tile, Boolean *last)
{
    CALL_GUARD guard;
    if (currentTile == 0) {
        reportError(ERR_FOREIGN_INVALID_TILE, "Attempt to view invalid tile", W_FRF_VIEW_NEXT);
        return;
    }
    if (currentTile > tileCount) {
        reportError(ERR_FOREIGN_END_OF_FILE, "End of raster file reached", W_FRF_VIEW_NEXT);
        return;
    }
    viewTile(tile);
    // After a failure currentTile stays where it is, so another call tries the same tile again.
    if (errorPending()) return;
    *last = currentTile == tileCount;
    ++currentTile;
}

void FOREIGN_RASTER_FILE::viewTileOrigin(uint32_t *x, uint32_t *y) const
{
    // Tiles run from left to right, then down. With 3 columns of 64 x 64 tiles, tile 5 has n = 4
    // and starts at x = 64 x 1, y = 64 x 1. The caller must have currentTile at 1 or more and
    // tileColumns above 0.
    const uint32_t n = uint32_t(currentTile - 1);
    *x = tileWidth * (n % uint32_t(tileColumns));
    *y = tileHeight * (n / uint32_t(tileColumns));
}

void FOREIGN_RASTER_FILE::viewTileExtent(uint32_t *columns, uint32_t *rows) const
{
    uint32_t x = 0, y = 0;
    // Tiles at the right and bottom edges hold less than a full tile: with width 100 and tiles of
    // 64, the second column has 100 - 64 = 36 pixels.
    viewTileOrigin(&x, &y);
    *columns = std::min(tileWidth, width - x);
    *rows = std::min(tileHeight, height - y);
}

// Completes a tile whose picture part, columns by rows from its top left corner, is already
// filled. The rest becomes zero with an opacity of 255. With filled_opaque the picture part is
// left as it is; otherwise its opacity is set to 255 too.
void FOREIGN_RASTER_FILE::finishTile(char *tile, uint32_t columns, uint32_t rows, Boolean filled_opaque) const
{
    const size_t row_bytes = size_t(tileWidth) * pixelBytes;
    // Every type the files are read into (1, 12, 13) starts with opacity.
    for (uint32_t r = 0; r < rows; ++r) {
        char *overhang = tile + r * row_bytes + size_t(columns) * pixelBytes;
        std::memset(overhang, 0, size_t(tileWidth - columns) * pixelBytes);
        if (filled_opaque)
            for (uint32_t c = columns; c < tileWidth; ++c)
                tile[r * row_bytes + size_t(c) * pixelBytes] = char(255);
    }
    std::memset(tile + rows * row_bytes, 0, size_t(tileHeight - rows) * row_bytes);
    // With filled_opaque the overhang was marked in the row loop, so only the rows below the
    // picture remain. A 64 x 64 tile with 36 rows filled starts at pixel 36 x 64 = 2304.
    const size_t first = filled_opaque ? size_t(rows) * tileWidth : 0, end = size_t(tileWidth) * tileHeight;
    if (pixelBytes == 4) {
        // A word a pixel, so that the loop runs on vectors.
        for (size_t p = first; p < end; ++p) {
            uint32_t word = 0;
            std::memcpy(&word, tile + p * 4, 4);
            // Opacity is the first byte in memory, which is the low byte of a little-endian word
            // and the high byte of a big-endian one. The OR leaves the other three bytes alone.
            word |= std::endian::native == std::endian::little ? 0xFFu : 0xFF000000u;
            std::memcpy(tile + p * 4, &word, 4);
        }
        return;
    }
    for (size_t p = first; p < end; ++p)
        tile[p * pixelBytes] = char(255);
}

// Finds the row routine that belongs to a single-pixel converter by searching the read table for
// that converter under the current pixel type. The layout's pixel size must match the band's as
// well, since equal routines alone do not fix the step between pixels. Null sends tileFromBand to
// its pixel loop.
ForeignRunRoutine FOREIGN_RASTER_FILE::runOf(ForeignPixelRoutine convert, uint32_t band_pixel_bytes) const
{
    for (int layout = 1; layout < FOREIGN_LAYOUT_COUNT; ++layout)
        if (pixelType > 0 && pixelType < OTYPE_COUNT && foreignReadTable[layout][pixelType] == convert &&
            uint32_t(foreignLayoutBytes[layout]) == band_pixel_bytes)
            return foreignReadRunTable[layout][pixelType];
    return nullptr;
}

ForeignPixelRoutine FOREIGN_RASTER_FILE::bandConverter(int layout, const char *where) const
{
    ForeignPixelRoutine convert = layout > 0 && layout < FOREIGN_LAYOUT_COUNT && pixelType > 0 &&
                                          pixelType < OTYPE_COUNT
                                      ? foreignReadTable[layout][pixelType]
                                      : nullptr;
    // The current tile is tested along with the converter because tileFromBand works out its
    // origin from currentTile. Callers must stop on a null answer, which comes with a pending
    // error.
    if (width == 0 || currentTile < 1 || currentTile > tileCount || convert == nullptr) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", where);
        return nullptr;
    }
    return convert;
}

void FOREIGN_RASTER_FILE::tileFromBand(char *tile, const uint8_t *band, uint32_t band_pixel_bytes,
                                       ForeignPixelRoutine convert) const
{
    // The band holds whole picture rows, and its first row is the top row of the current tile.
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // Direct pixels go a row at a time through the layout's run.
    const ForeignRunRoutine run = isIndexed ? nullptr : runOf(convert, band_pixel_bytes);
    for (uint32_t r = 0; r < rows; ++r) {
        // Rows in the band are width pixels long, not tileWidth. With width 100, x0 = 64 and 3
        // bytes a pixel, row 2 of the tile starts at (2 x 100 + 64) x 3 = 792.
        const uint8_t *in = band + (size_t(r) * width + x0) * band_pixel_bytes;
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * pixelBytes;
        if (run != nullptr) {
            run(in, out, columns);
            continue;
        }
        // An indexed pixel is one byte that selects three bytes of colorMap: index 5 starts at
        // byte 15. The map has to reach 768 bytes if indexes up to 255 occur.
        for (uint32_t c = 0; c < columns; ++c, in += band_pixel_bytes, out += pixelBytes)
            convert(isIndexed ? colorMap.data() + 3 * size_t(in[0]) : in, out);
    }
    finishTile(tile, columns, rows);
}

void FOREIGN_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    // These tests protect the steps below: tileColumns is a divisor in viewTileOrigin, and
    // pixelBytes is the step between the tile's pixels.
    if (currentTile < 1 || currentTile > tileCount || tileColumns <= 0 || pixelBytes == 0) {
        reportInvalidInvocation(W_FRF_VIEW_TILE);
        return;
    }
    // The imaging reader goes first, because the disk object exists beside it after the default
    // validation.
    if (imagingReader != nullptr)
        viewTileThroughImaging(tile);
    else if (disk != nullptr)
        viewTileFromRows(tile);
    else
        reportInvalidInvocation(W_FRF_VIEW_TILE);
}

// The imaging library hands out pixel type 1 only.
void FOREIGN_RASTER_FILE::viewTileThroughImaging(char *tile)
{
    CALL_GUARD guard;
    if (pixelType != OTYPE_RGBA) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_FRF_VIEW_TILE);
        return;
    }
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // The bounds are inclusive, hence the - 1. The last argument is the number of tile pixels left
    // over at the end of each row, 28 for 36 columns in a tile of 64.
    imagingReader->ReadPixels(tile, int32_t(x0), int32_t(x0 + columns - 1), int32_t(y0), int32_t(y0 + rows - 1),
                              int32_t(tileWidth - columns));
    if (errorPending())
        return;
    // TRUE keeps the opacity that the reader delivered and marks only the padding as opaque.
    finishTile(tile, columns, rows, TRUE);
}

void FOREIGN_RASTER_FILE::viewTileFromRows(char *tile)
{
    CALL_GUARD guard;
    // The file kind serves directly as the layout index of the conversion tables; 0 is not a
    // usable layout.
    const int layout = int(fileKind);
    ForeignPixelRoutine convertPixel = (layout > 0 && layout < FOREIGN_LAYOUT_COUNT && pixelType > 0 &&
                                        pixelType < OTYPE_COUNT)
                                           ? foreignReadTable[layout][pixelType]
                                           : nullptr;
    if (convertPixel == nullptr) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_FRF_VIEW_TILE);
        return;
    }
    uint32_t columns = 0, rows = 0;
    viewTileExtent(&columns, &rows);
    // In an indexed file each pixel is one byte, and filePixelBytes is the size of a colour map
    // entry instead.
    const uint32_t step = isIndexed ? 1u : uint32_t(filePixelBytes);
    std::vector<uint8_t> row;
    try {
        row.resize(size_t(columns) * step);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_FRF_VIEW_TILE);
        return;
    }
    uint32_t offset = 0;
    viewTileRowOffset(&offset);
    const size_t tile_row_bytes = size_t(tileWidth) * pixelBytes;
    for (uint32_t r = 0; r < rows; ++r) {
        // Only the tile's own columns are read from each file row; advanceRowOffset then steps
        // over a whole row of the picture.
        readAt(offset, uint32_t(row.size()), reinterpret_cast<char *>(row.data()), W_FRF_VIEW_TILE);
        if (errorPending())
            return;
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + r * tile_row_bytes;
        for (uint32_t c = 0; c < columns; ++c, out += pixelBytes) {
            out[0] = 255;
            if (isIndexed) {
                // The whole entry must lie inside the map: index 200 with 3-byte entries uses
                // bytes 600 to 602, so a map shorter than 603 bytes is refused.
                const size_t entry = size_t(row[c]) * size_t(filePixelBytes);
                if (entry + size_t(filePixelBytes) > colorMap.size()) {
                    reportError(ERR_FOREIGN_DAMAGED, "A pixel names a colour the file's map does not hold",
                                W_FRF_VIEW_TILE);
                    return;
                }
                convertPixel(colorMap.data() + entry, out);
            } else {
                convertPixel(row.data() + size_t(c) * step, out);
            }
        }
        advanceRowOffset(&offset);
    }
    finishTile(tile, columns, rows);
}

void FOREIGN_RASTER_FILE::viewTileRowOffset(uint32_t *offset)
{
    uint32_t x = 0, y = 0;
    viewTileOrigin(&x, &y);
    const uint64_t p = isIndexed ? 1u : uint64_t(filePixelBytes);
    // File rows are taken to follow each other from the top without padding. With data at 100, 3
    // bytes a pixel, width 200 and a tile at x = 64, y = 2, the offset is 100 + 3 x (64 + 400) =
    // 1492. An offset past the limit is held there, so that readAt refuses it instead of reading
    // from a wrapped position.
    const uint64_t at = dataOffset + p * (uint64_t(x) + uint64_t(y) * width);
    *offset = at > FRF_OFFSET_LIMIT ? uint32_t(FRF_OFFSET_LIMIT) : uint32_t(at);
}

void FOREIGN_RASTER_FILE::advanceRowOffset(uint32_t *offset)
{
    const uint64_t p = isIndexed ? 1u : uint64_t(filePixelBytes);
    // The sum is made in 64 bits and clamped as in viewTileRowOffset, so repeated steps cannot
    // wrap round to the start of the file.
    const uint64_t at = *offset + p * width;
    *offset = at > FRF_OFFSET_LIMIT ? uint32_t(FRF_OFFSET_LIMIT) : uint32_t(at);
}

// ---- geometry ---------------------------------------------------------------

void FOREIGN_RASTER_FILE::setTileSize(uint32_t tileW, uint32_t tileH, int32_t *columns, int32_t *rows)
{
    tileWidth = tileW;
    tileHeight = tileH;
    // The count rounds up: width 100 with tiles of 64 gives (100 + 63) / 64 = 2 columns. A tile
    // side of 0 gives 0 columns or rows, and viewTile then refuses to run.
    tileColumns = tileW == 0 ? 0 : int32_t((uint64_t(width) + tileW - 1) / tileW);
    tileRows = tileH == 0 ? 0 : int32_t((uint64_t(height) + tileH - 1) / tileH);
    // The padding is what the last column lacks: (64 - 36) % 64 = 28 for width 100. The outer
    // remainder turns an exact fit into 0 instead of a full tile.
    padX = tileW == 0 ? 0 : int32_t((tileW - width % tileW) % tileW);
    padY = tileH == 0 ? 0 : int32_t((tileH - height % tileH) % tileH);
    tileCount = tileRows * tileColumns;
    // Both byte counts use pixelBytes, so setPixelType has to come before this call.
    rowBytes = int32_t(width * pixelBytes);
    tileRowBytes = int32_t(tileW * pixelBytes);
    *columns = tileColumns;
    *rows = tileRows;
}

void FOREIGN_RASTER_FILE::setPixelType(Otype type)
{
    pixelType = type;
    // A type outside the table gives 0 bytes a pixel, which viewTile takes as an invalid call.
    pixelBytes = (type >= 0 && type < OTYPE_COUNT_WITH_HSB) ? uint32_t(pixBytesPerPixel[type]) : 0;
}

// ---- opening and validation ---------------------------------------------------

void FOREIGN_RASTER_FILE::open(Boolean *is_frgn_file) { open(TRUE, is_frgn_file); }

void FOREIGN_RASTER_FILE::open(Boolean feedBack, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_frgn_file = TRUE;
    Boolean valid = TRUE;
    // A file that is already open is not validated again and is answered as a foreign file.
    if (isDiskFileOpen())
        return;
    openForReading();
    if (errorPending()) {
        // The loop in close stops at a pending error, so this cleanup runs on a level of its own,
        // apart from the failure that led here.
        NESTED_LEVEL cleanup;
        close();
        return;
    }
    validateWithOrWithoutFeedBack(&valid, feedBack, is_frgn_file);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        close();
        return;
    }
    // A file of another kind is closed without a message, so that a caller can try other readers.
    if (!*is_frgn_file) {
        close();
        return;
    }
    afterOpen();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        close();
        return;
    }
    // This is a file of the right kind that cannot be used. The default validation gives both
    // flags the same value, so only a validation that tells them apart gets here.
    if (!valid) {
        *is_frgn_file = FALSE;
        close();
        if (feedBack)
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->showMessage(MSG_FRF_CANNOT_OPEN, -1, 0);
    }
}

void FOREIGN_RASTER_FILE::openForReading()
{
    if (disk != nullptr && !disk->isOpen())
        disk->openRead();
}

void FOREIGN_RASTER_FILE::close()
{
    if (disk == nullptr || !disk->isOpen())
        return;
    CALL_GUARD guard;
    // A read may have opened the stream without counting it; the open that
    // finds it counts it, so that the close below ends it.
    if (disk->viewAccessCount() == 0)
        disk->openRead();
    // Opens are counted, so one close may not end the stream. The error test ends the loop when a
    // failing close does not lower the count.
    while (disk->viewAccessCount() > 0 && !errorPending())
        disk->close();
}

Boolean FOREIGN_RASTER_FILE::isDiskFileOpen() const { return disk != nullptr && disk->isOpen() ? TRUE : FALSE; }

void FOREIGN_RASTER_FILE::checkFormat(Boolean *is_frgn_file)
{
    // Tests the format and leaves the file closed. Errors are cleared at the end, so the answer is
    // in *is_frgn_file alone; when the file cannot be opened it is not written, and the caller has
    // to set it beforehand.
    CALL_GUARD guard;
    openForReading();
    if (!errorPending())
        validate(is_frgn_file);
    NESTED_LEVEL cleanup;
    close();
    clearError();
}

// Passes no is_frgn_file, so a version of the validation below has to accept null there.
void FOREIGN_RASTER_FILE::validate(Boolean *valid) { validateWithOrWithoutFeedBack(valid, TRUE, nullptr); }

void FOREIGN_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    // A reader left from an earlier validation is kept, and the answer then rests on the width and
    // height it already supplied.
    if (disk != nullptr && imagingReader == nullptr) {
        CFileIO *reader = checkedNew<CFileIO>(W_FRF_VALIDATE, disk->viewPath()->viewString(), &width, &height);
        if (reader == nullptr) {
            width = height = 0;
            return;
        }
        imagingReader.reset(reader);
        // A file that states no resolution leaves the values already held.
        if (reader->viewResolution() > 0.0f)
            xResolution = yResolution = reader->viewResolution();
    }
    const Boolean valid = width != 0 && height != 0 ? TRUE : FALSE;
    *is_valid = valid;
    if (is_frgn_file != nullptr)
        *is_frgn_file = valid;
    // Kind 1 goes with the reader that stays in place. A file without pixels loses its reader, so
    // a later validation makes a new one.
    if (valid)
        fileKind = 1;
    else
        imagingReader.reset();
}

// Hands the regions over by moving them to the end of the caller's list; a second call adds
// nothing.
void FOREIGN_RASTER_FILE::takeRegions(std::vector<FOREIGN_REGION> *regions)
{
    for (FOREIGN_REGION &entry : pathRegions)
        regions->push_back(std::move(entry));
    pathRegions.clear();
}

Boolean FOREIGN_RASTER_FILE::checkImageSize(uint64_t w, uint64_t h, const char *where)
{
    // Both sides must fit the 32-bit width and height before the pixel limit is tested.
    if (w == 0 || h == 0 || w > 0xFFFFFFFFu || h > 0xFFFFFFFFu) {
        reportError(ERR_FOREIGN_DAMAGED, "The image has no pixels or an impossible size", where);
        return FALSE;
    }
    if (!imagingWithinLimit(w, h)) {
        reportError(ERR_FOREIGN_DAMAGED, "The image is larger than the reader's pixel limit", where);
        return FALSE;
    }
    return TRUE;
}

Boolean FOREIGN_RASTER_FILE::checkCodedSize(uint64_t w, uint64_t h, uint64_t coded_bytes, uint64_t pixels_per_byte,
                                            const char *where)
{
    // Counted in blocks of 64 x 64: with sides below 2^32 and the ratios
    // small, nothing wraps.
    const uint64_t fillable = FOREIGN_CODED_ALLOWANCE + std::min<uint64_t>(coded_bytes, 0xFFFFFFFFu) *
                                                            std::min<uint64_t>(pixels_per_byte, uint64_t(1) << 16);
    // Blocks round up, so an image of 100 x 100 counts as 2 x 2 = 4 and passes once fillable
    // reaches 4 x 4096 = 16384. The sides are tested first, which keeps the product of the block
    // counts within 64 bits.
    if (w > 0xFFFFFFFFu || h > 0xFFFFFFFFu || ((w + 63) / 64) * ((h + 63) / 64) > fillable / (64 * 64)) {
        reportError(ERR_FOREIGN_DAMAGED, "The image is larger than its coded data could fill", where);
        return FALSE;
    }
    return TRUE;
}

void FOREIGN_RASTER_FILE::readAt(uint64_t offset, uint32_t length, char *buffer, const char *where)
{
    CALL_GUARD guard;
    // The range is tested before the casts below, which would turn a larger offset into a negative
    // one.
    if (disk == nullptr || offset + length > FRF_OFFSET_LIMIT) {
        reportError(ERR_FOREIGN_DAMAGED, "The data lies outside the file", where);
        return;
    }
    disk->readWithOrWithoutFeedBack(int32_t(offset), int32_t(length), buffer, FALSE);
    if (errorPending()) {
        // The disk's own error is replaced, so callers see a short file and a failed read as the
        // same damaged-file error.
        clearError();
        reportError(ERR_FOREIGN_DAMAGED, "The file ends before its data", where);
    }
}

// ---- writing ----------------------------------------------------------------

void FOREIGN_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *)
{
    CALL_GUARD guard;
    if (store == nullptr) {
        reportInvalidInvocation(W_FRF_CREATE);
        return;
    }
    store->viewSize(&width, &height);
    uint32_t down = 0, across = 0;
    store->viewTileSize(&tileWidth, &tileHeight);
    // The counts are delivered with rows first and columns second.
    store->viewTileCounts(&down, &across);
    tileRows = int32_t(down);
    tileColumns = int32_t(across);
    tileCount = tileRows * tileColumns;
    Otype type = 0;
    store->viewPixelType(&type);
    xResolution = yResolution = viewStoreResolution(store);
    padX = tileWidth == 0 ? 0 : int32_t((tileWidth - width % tileWidth) % tileWidth);
    padY = tileHeight == 0 ? 0 : int32_t((tileHeight - height % tileHeight) % tileHeight);
    // The store's type decides the file layout, and other types are refused before the store is
    // opened.
    switch (type) {
    case OTYPE_RGBA: fileKind = FOREIGN_RGB; break;
    case OTYPE_CMYKA: fileKind = FOREIGN_CMYK; break;
    case OTYPE_GRAYA: fileKind = FOREIGN_GRAY; break;
    default:
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_FRF_CREATE);
        return;
    }
    setPixelType(type);
    rowBytes = int32_t(width * pixelBytes);
    tileRowBytes = int32_t(tileWidth * pixelBytes);
    filePixelBytes = foreignLayoutBytes[fileKind];
    // Opening comes last, so the error returns above leave nothing to close. The matching close is
    // at the end of convert.
    store->open(FALSE);
}

void FOREIGN_RASTER_FILE::convert(PIX_STORE *store, Boolean bottom_up)
{
    CALL_GUARD guard;
    const int layout = int(fileKind);
    ForeignPixelRoutine convertPixel = (layout > 0 && layout < FOREIGN_LAYOUT_COUNT && pixelType > 0 &&
                                        pixelType < OTYPE_COUNT)
                                           ? foreignWriteTable[pixelType][layout]
                                           : nullptr;
    // A row at a time where the file pixels are packed at the layout's size.
    const ForeignRunRoutine convertRun = convertPixel != nullptr && filePixelBytes == foreignLayoutBytes[layout] &&
                                                 pixelBytes == uint32_t(pixBytesPerPixel[pixelType])
                                             ? foreignWriteRunTable[pixelType][layout]
                                             : nullptr;
    // A stride set by the format allows padded rows; otherwise rows are packed.
    const uint32_t stride = fileRowStride != 0 ? fileRowStride : width * uint32_t(filePixelBytes);
    // One row of tiles is handled at a time; the minimum of 1 keeps the division for the band
    // count valid.
    const uint32_t band = std::max<uint32_t>(tileHeight, 1);
    // The one layout with an alpha byte.
    const bool straight = layout == FOREIGN_BGRA && pixelType == OTYPE_RGBA;
    // The strip and the band of store pixels are made once for every band.
    std::vector<char> strip, pixels;
    // These failures do not return: the pending error keeps the band loop from running, and
    // control still reaches the close of the store.
    if (convertPixel == nullptr || width == 0 || height == 0) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_FRF_CONVERT);
    } else if (uint64_t(writeOffset) + uint64_t(stride) * height > FRF_OFFSET_LIMIT) {
        reportError(ERR_FOREIGN_DAMAGED, "The file would grow past 2 GiB", W_FRF_CONVERT);
    } else {
        try {
            // The strip starts as zeros, so bytes that no pixel covers go out as 0: 5 pixels of 3
            // bytes in a stride of 16 leave one such byte.
            strip.assign(size_t(band) * stride, 0);
            pixels.assign(size_t(band) * width * pixelBytes, 0);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_FRF_CONVERT);
        }
    }
    uint32_t offset = writeOffset;
    const uint32_t bands = (height + band - 1) / band;
    for (uint32_t i = 0; i < bands && !errorPending(); ++i) {
        // For a bottom-up file the last band goes first and its rows are reversed in the strip.
        // With height 100 and bands of 64, the first pass takes rows 64 to 99 and puts row 99 at
        // the front.
        const uint32_t b = bottom_up ? bands - 1 - i : i;
        const uint32_t top = b * band, rows = std::min(band, height - top);
        // The box is given as top, left, right, bottom, with the last column and row included.
        store->fillPixelBuffer(pixelType, BBOX(int32_t(top), 0, int32_t(width) - 1, int32_t(top + rows) - 1),
                               pixels.data(), TRUE);
        if (errorPending())
            break;
        if (straight)
            straightenPixels(reinterpret_cast<uint8_t *>(pixels.data()), size_t(rows) * width);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t *in = reinterpret_cast<const uint8_t *>(pixels.data()) + size_t(r) * width * pixelBytes;
            uint8_t *out = reinterpret_cast<uint8_t *>(strip.data()) + size_t(bottom_up ? rows - 1 - r : r) * stride;
            if (convertRun != nullptr) {
                convertRun(in, out, width);
                continue;
            }
            for (uint32_t x = 0; x < width; ++x)
                convertPixel(in + size_t(x) * pixelBytes, out + size_t(x) * uint32_t(filePixelBytes));
        }
        // The next band starts where this one ended. After a refused write the offset is
        // unchanged, and the loop ends on the pending error.
        offset = writeBytes(strip.data(), rows * stride, offset);
    }
    NESTED_LEVEL cleanup;
    // The store opened by create is closed on success and failure alike, and an error from this
    // close is dropped.
    store->close(FALSE);
    clearError();
}

uint32_t FOREIGN_RASTER_FILE::writeBytes(const char *data, uint32_t count, uint32_t offset)
{
    CALL_GUARD guard;
    if (disk == nullptr || uint64_t(offset) + count > FRF_OFFSET_LIMIT) {
        reportError(ERR_FOREIGN_DAMAGED, "The file would grow past 2 GiB", W_FRF_WRITE);
        return offset;
    }
    disk->write(int32_t(offset), int32_t(count), data);
    // The offset moves on even when the disk write failed, so the caller has to test for a pending
    // error.
    return offset + count;
}

// ---- byte order and colour maps ---------------------------------------------

uint32_t FOREIGN_RASTER_FILE::readInteger(const uint8_t *bytes, int32_t count) const
{
    uint32_t value = 0;
    for (int32_t i = 0; i < count && i < 4; ++i) {
        // The loop builds the value from its lowest byte, which is the first in little-endian
        // order and the last otherwise: 34 12 read as little-endian and 12 34 read as big-endian
        // both give 0x1234.
        const uint32_t byte = isLittleEndian ? bytes[i] : bytes[count - 1 - i];
        value |= byte << (8 * i);
    }
    return value;
}

void FOREIGN_RASTER_FILE::writeInteger(uint32_t value, uint8_t *bytes, int32_t count) const
{
    writeInteger(value, bytes, count, isLittleEndian);
}

void FOREIGN_RASTER_FILE::writeInteger(uint32_t value, uint8_t *bytes, int32_t count, Boolean little_endian)
{
    // At most the four low bytes are stored, so a larger count leaves its remaining bytes as they
    // were. A smaller count drops the high bytes of the value.
    for (int32_t i = 0; i < count && i < 4; ++i) {
        const uint8_t byte = uint8_t(value >> (8 * i));
        bytes[little_endian ? i : count - 1 - i] = byte;
    }
}

void FOREIGN_RASTER_FILE::swapBytes2(uint8_t *bytes) { std::swap(bytes[0], bytes[1]); }

void FOREIGN_RASTER_FILE::swapBytes4(uint8_t *bytes)
{
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
}

// Turns a map stored as 256 reds, 256 greens and 256 blues into triplets. The planes come from buf
// if it is given, else from the file at index_offset, and index_increment is the distance in bytes
// between neighbouring values.
void FOREIGN_RASTER_FILE::readRgbPlanarMap(uint32_t index_offset, uint8_t *table, int32_t index_increment,
                                           const uint8_t *buf)
{
    CALL_GUARD guard;
    const int32_t step = std::max(index_increment, 1);
    std::vector<uint8_t> own;
    if (buf == nullptr) {
        own.resize(size_t(FOREIGN_COLOR_MAP_BYTES) * size_t(step));
        readAt(index_offset, uint32_t(own.size()), reinterpret_cast<char *>(own.data()), W_FRF_READ);
        if (errorPending())
            return;
        buf = own.data();
    }
    // With a step of 2, the green of entry 5 comes from buf[(256 + 5) x 2] = buf[522] and goes to
    // table[16]. A caller's buffer therefore has to reach index 767 x step.
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t c = 0; c < 3; ++c)
            table[3 * i + c] = buf[size_t(c * 256 + i) * size_t(step)];
}

void FOREIGN_RASTER_FILE::readColorTriplets(uint32_t offset, uint8_t *table, int32_t step, int32_t count)
{
    CALL_GUARD guard;
    if (count <= 0)
        return;
    // An entry is never shorter than its three colour bytes; a step of 4 skips one byte after each
    // triplet. The table needs room for 3 x count bytes.
    const int32_t entry = std::max(step, 3);
    std::vector<uint8_t> raw(size_t(count) * size_t(entry));
    readAt(offset, uint32_t(raw.size()), reinterpret_cast<char *>(raw.data()), W_FRF_READ);
    if (errorPending())
        return;
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(table + 3 * i, raw.data() + size_t(i) * size_t(entry), 3);
}

int64_t FOREIGN_RASTER_FILE::viewFileSize() const
{
    if (disk == nullptr)
        return -1;
    if (disk->isOpen())
        return disk->viewLength64();
    // A closed file is asked for its size by path. Errors are cleared, so a failed query that
    // leaves size alone is answered with -1, as for a missing disk object.
    int32_t size = -1;
    NESTED_LEVEL quiet;
    OS_FILE::viewSize(disk->viewPath(), &size);
    clearError();
    return size;
}

float FOREIGN_RASTER_FILE::viewStoreResolution(PIX_STORE *store)
{
    float resolution = 0.0f;
    NESTED_LEVEL quiet;
    store->viewResolution(&resolution);
    clearError();
    // Zero, negative, huge and not-a-number values all fail this test and become 72.
    return resolution > 0.0f && resolution < 1.0e6f ? resolution : 72.0f;
}

int32_t FOREIGN_RASTER_FILE::hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // 16 lies just past the largest digit, so callers can test for a value below 16.
    return 16;
}
