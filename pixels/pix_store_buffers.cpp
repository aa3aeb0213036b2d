// PIX_STORE: the bridge between the tiles and flat memory.  A buffer covers
// one box of the store row-major, top row first, rows packed end to end;
// every transfer goes tile by tile through the tile's copy routines, which
// convert between the store's type and the buffer's.  Whole pixel buffers
// are converted a tile row at a time on the worker pool.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <limits>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "platform/virtual_memory.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/routine_run.h"
#include "pixels/tile.h"

namespace {

const char MSG_PIX_STORE_BUFFERS_PIX_TYPE_NOT_CORRECT[] = "pix_type not correct";
const char MSG_CHANNEL_NOT_IN_TYPE[] = "channel not in the store's pixel type";

bool isBufferStorableType(Otype type) { return type >= OTYPE_RGBA && type <= OTYPE_GRAYA; }

// Bytes of a buffer over the box at `bytesPerPixel` a pixel; false when the
// count does not fit in 64 bits.
bool bufferBytes(const BBOX &box, uint64_t bytesPerPixel, uint64_t *bytes)
{
    uint64_t pixels = 0;
    if (__builtin_mul_overflow(boxWidth(box), boxHeight(box), &pixels)) return false;
    return !__builtin_mul_overflow(pixels, bytesPerPixel, bytes);
}

// Moves byte 0 of every pixel to its end (a b c d becomes b c d a), or back.
void rotatePixels(char *buffer, uint64_t bytes, uint64_t bytesPerPixel, bool alphaToEnd)
{
    if (bytesPerPixel < 2) return;
    for (uint64_t at = 0; at + bytesPerPixel <= bytes; at += bytesPerPixel) {
        char *pixel = buffer + at;
        if (alphaToEnd) {
            const char alpha = pixel[0];
            std::memmove(pixel, pixel + 1, bytesPerPixel - 1);
            pixel[bytesPerPixel - 1] = alpha;
        } else {
            const char alpha = pixel[bytesPerPixel - 1];
            std::memmove(pixel + 1, pixel, bytesPerPixel - 1);
            pixel[0] = alpha;
        }
    }
}

}  // namespace

char *allocatePixelBuffer(uint64_t bytes)
{
    if (bytes > uint64_t(std::numeric_limits<std::ptrdiff_t>::max())) return nullptr;
    return new (std::nothrow) char[size_t(bytes)];
}

void PIX_STORE::deletePixelBuffer(char *buffer) { delete[] buffer; }

void PIX_STORE::readTiles(const BBOX &box, Boolean useCurrent, const std::function<void(TILE *)> &read)
{
    CALL_GUARD guard;
    int32_t firstRow, firstCol, lastRow, lastCol;
    viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            TILE *tile = nullptr;
            if (useCurrent) {
                viewTile(r, c, &tile);
            } else {
                viewPreviousTile(r, c, &tile);
            }
            if (errorPending()) break;
            read(tile);
            pixStoreCleanUp([&] { releaseTile(tile); });
        }
    }
}

namespace {

// A buffer over the box at `bytesPerPixel` a pixel; reports code 1 and
// answers null when it cannot be had.
char *newBoxBuffer(const BBOX &box, int32_t bytesPerPixel, const char *where)
{
    uint64_t bytes = 0;
    char *made = nullptr;
    if (bufferBytes(box, uint64_t(bytesPerPixel), &bytes)) made = allocatePixelBuffer(bytes);
    if (made == nullptr) reportOutOfMemory(where);
    return made;
}

// Whether the type is a pixel type; reports "pix_type not correct" when not.
bool checkType(Otype type, const char *where)
{
    if (isBufferStorableType(type)) return true;
    reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_STORE_BUFFERS_PIX_TYPE_NOT_CORRECT, where);
    return false;
}

// The tiles under the box a tile row at a time, as the bands of the band
// pipeline: the calling thread fetches (fetch views or edits one) and gives
// back the tiles of each band, the pool converts them, and a tile is
// converted by one thread only.  A band is a whole tile row where the box
// has a row per worker, so that each thread writes its own stretch of a
// caller's buffer (its own pages: their first touch is spread over the
// cores too); fewer rows are cut into runs of tiles along each row.
// After a failed fetch every tile fetched before it is still converted, so
// the store and the buffer are left as a walk on one thread leaves them.
// A conversion the matrices do not build (which only reports) runs on the
// calling thread alone.
void convertTileRows(PIX_STORE *store, const BBOX &box, int32_t bufferPixelBytes, bool onPool,
                     const std::function<void(int32_t, int32_t, TILE **)> &fetch,
                     const std::function<void(TILE *)> &convert)
{
    CALL_GUARD guard;
    int32_t firstRow, firstCol, lastRow, lastCol;
    store->viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    if (lastRow < firstRow || lastCol < firstCol) return;
    const int32_t rows = lastRow - firstRow + 1, cols = lastCol - firstCol + 1;
    const int32_t workers = onPool ? workerCount() : 1;
    const int32_t runs = std::clamp((workers + rows - 1) / rows, 1, cols);
    const int32_t bands = rows * runs;
    uint32_t tileWidth = 0, tileHeight = 0;
    store->viewTileSize(&tileWidth, &tileHeight);
    const uint64_t bandBytes = uint64_t(std::max<uint32_t>(tileHeight, 1)) * std::max<uint64_t>(boxWidth(box), 1) *
                               uint64_t(std::max(bufferPixelBytes, 1)) / uint64_t(runs);
    const int32_t group = workers <= 1 ? 1 : bandsInFlight(bands, size_t(bandBytes));
    std::vector<std::vector<TILE *>> held(size_t(2 * group));
    std::vector<char> converted(size_t(2 * group), 0);
    auto convertHeld = [&](int32_t slot) {
        for (TILE *tile : held[size_t(slot)]) convert(tile);
        converted[size_t(slot)] = 1;
    };
    auto release = [&](int32_t slot) {
        for (TILE *tile : held[size_t(slot)]) pixStoreCleanUp([&] { store->releaseTile(tile); });
        held[size_t(slot)].clear();
    };
    BAND_STEPS steps;
    steps.read = [&](int32_t band, int32_t slot) {
        const int32_t r = firstRow + band / runs, run = band % runs;
        converted[size_t(slot)] = 0;
        for (int32_t c = firstCol + run * cols / runs; c < firstCol + (run + 1) * cols / runs; ++c) {
            TILE *tile = nullptr;
            fetch(r, c, &tile);
            if (errorPending()) {
                convertHeld(slot);
                release(slot);
                return;
            }
            if (tile != nullptr) held[size_t(slot)].push_back(tile);
        }
    };
    steps.compute = [&](int32_t, int32_t slot, int32_t) { convertHeld(slot); };
    steps.write = [&](int32_t, int32_t slot) { release(slot); };
    steps.discard = [&](int32_t, int32_t slot) {
        if (!converted[size_t(slot)]) convertHeld(slot);
        release(slot);
    };
    runBandPipeline(bands, group, steps);
}

// Whether the conversion between the two types may run on the pool: a
// plain copy, or a cell the matrices build.
bool convertsOnPool(Otype from, Otype to)
{
    return from == to || !reportsOnly(lookupRoutines(from, to, OP_REPLACE));
}

}  // namespace

void PIX_STORE::_fillPixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean useCurrent,
                                 Boolean alphaLast)
{
    CALL_GUARD guard;
    if (!checkType(type, "PIX_STORE::_fillPixelBuffer( Otype, const BBOX&, char *, Boolean, Boolean )")) return;
    // A buffer written whole is faulted in a large page at a time where
    // the system allows.
    uint64_t whole = 0;
    if (bufferBytes(box, uint64_t(pixBytesPerPixel[type]), &whole)) adviseLargePages(buffer, size_t(whole));
    convertTileRows(
        this, box, pixBytesPerPixel[type], convertsOnPool(pixelType, type),
        [&](int32_t r, int32_t c, TILE **tile) {
            if (useCurrent) viewTile(r, c, tile);
            else viewPreviousTile(r, c, tile);
        },
        [&](TILE *tile) { tile->convertToBuffer(type, box, reinterpret_cast<unsigned char *>(buffer)); });
    if (errorPending() || !alphaLast) return;
    uint64_t bytes = 0;
    if (bufferBytes(box, uint64_t(pixBytesPerPixel[type]), &bytes)) {
        rotatePixels(buffer, bytes, uint64_t(pixBytesPerPixel[type]), true);
    }
}

void PIX_STORE::viewPixelBuffer(Otype type, const BBOX &box, char **buffer, Boolean useCurrent,
                                Boolean alphaLast)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::viewPixelBuffer( Otype, const BBOX&, char **, Boolean )";
    if (!checkType(type, where)) return;
    char *made = newBoxBuffer(box, pixBytesPerPixel[type], where);
    if (made == nullptr) return;
    _fillPixelBuffer(type, box, made, useCurrent, alphaLast);
    if (errorPending()) {
        deletePixelBuffer(made);
        return;
    }
    *buffer = made;
}

void PIX_STORE::fillPixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean useCurrent)
{
    CALL_GUARD guard;
    _fillPixelBuffer(type, box, buffer, useCurrent, FALSE);
}

void PIX_STORE::_fillColorBuffer(Otype type, const BBOX &box, char *color, char *alpha, Boolean useCurrent)
{
    CALL_GUARD guard;
    if (!checkType(type, "PIX_STORE::_fillColorBuffer( Otype, const BBOX&, char *, char *, Boolean )")) return;
    readTiles(box, useCurrent, [&](TILE *tile) {
        tile->readColorBuffer(type, box, color);
        // The alpha read runs the alternative kernel set into one-byte
        // pixels, which copies each pixel's byte 0.
        if (!errorPending() && alpha != nullptr) tile->readPixelBuffer(OTYPE_MASK, box, alpha, TRUE);
    });
}

void PIX_STORE::viewColorBuffer(Otype type, const BBOX &box, char **buffer, Boolean useCurrent)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::viewColorBuffer( Otype, const BBOX&, char **, Boolean )";
    if (!checkType(type, where)) return;
    char *made = newBoxBuffer(box, pixBytesPerPixel[type] - 1, where);
    if (made == nullptr) return;
    _fillColorBuffer(type, box, made, nullptr, useCurrent);
    if (errorPending()) {
        deletePixelBuffer(made);
        return;
    }
    *buffer = made;
}

void PIX_STORE::fillColorBuffer(Otype type, const BBOX &box, char *buffer, Boolean useCurrent)
{
    CALL_GUARD guard;
    _fillColorBuffer(type, box, buffer, nullptr, useCurrent);
}

void PIX_STORE::_fillChanBuffer(int32_t chan, const BBOX &box, char *buffer, int32_t, int32_t chanBytes,
                                Boolean useCurrent)
{
    CALL_GUARD guard;
    readTiles(box, useCurrent, [&](TILE *tile) { tile->readChannel(buffer, box, chan, 0, chanBytes); });
}

void PIX_STORE::viewChanBuffer(int32_t chan, const BBOX &box, char **buffer, Boolean useCurrent)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::viewChanBuffer( const int chan, const BBOX&  buffer_bbox,"
                                "                         char  **buffer_ptr_ptr, Boolean use_current, "
                                "int chan_size )";
    // A channel the store's type lacks has no bytes to read.
    if (!isBufferStorableType(pixelType) || chan < 0 || chan >= pixChannelCount[pixelType]) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_CHANNEL_NOT_IN_TYPE, where);
        return;
    }
    const int32_t chanBytes = (pixChannelBits[pixelType][chan] + 7) / 8;
    char *made = newBoxBuffer(box, chanBytes, where);
    if (made == nullptr) return;
    _fillChanBuffer(chan, box, made, 0, chanBytes, useCurrent);
    if (errorPending()) {
        deletePixelBuffer(made);
        return;
    }
    *buffer = made;
}

void PIX_STORE::createPixelBuffer(Otype type, const BBOX &box, char **buffer)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::createPixelBuffer( Otype, const BBOX&, char ** )";
    if (!checkType(type, where)) return;
    char *made = newBoxBuffer(box, pixBytesPerPixel[type], where);
    if (made != nullptr) *buffer = made;
}

// A buffer in alpha-last order is turned alpha-first for the tiles and back
// again afterwards, so that the store receives the pixels and the caller
// keeps the buffer as given.
void PIX_STORE::_storePixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean alphaLast)
{
    CALL_GUARD guard;
    if (!checkType(type, "PIX_STORE::_storePixelBuffer( Otype, const BBOX&, char *, Boolean )")) return;
    const uint64_t bpp = uint64_t(pixBytesPerPixel[type]);
    uint64_t bytes = 0;
    const bool rotate = alphaLast && bufferBytes(box, bpp, &bytes);
    if (rotate) rotatePixels(buffer, bytes, bpp, false);
    convertTileRows(
        this, box, int32_t(bpp), convertsOnPool(type, pixelType),
        [&](int32_t r, int32_t c, TILE **tile) {
            editTile(r, c, tile);
            if (errorPending() || *tile == nullptr || (*tile)->isEditable()) return;
            reportError(ERR_TILE_NOT_EDITABLE, "Tile not editable",
                        "TILE::writePixelBuffer( Otype, const BBOX&, char *buffer, Boolean xor_mode )");
            TILE *refused = *tile;
            pixStoreCleanUp([&] { releaseTile(refused); });
        },
        [&](TILE *tile) { tile->convertFromBuffer(type, box, reinterpret_cast<unsigned char *>(buffer)); });
    if (rotate) rotatePixels(buffer, bytes, bpp, true);
}

void PIX_STORE::setPixelBuffer(char *buffer, const BBOX &box, int32_t mode)
{
    CALL_GUARD guard;
    if (box.isEmpty()) return;
    int32_t firstRow, firstCol, lastRow, lastCol;
    viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    firstTileRow = uint32_t(firstRow);
    firstTileCol = uint32_t(firstCol);
    lastTileRow = uint32_t(lastRow);
    lastTileCol = uint32_t(lastCol);
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            TILE *tile = nullptr;
            _editTile(r, c, &tile);
            if (errorPending()) break;
            if (effectOpacity < 255) {
                tile->compositeBuffer(buffer, pixelType, nullptr, box, effectOpacity, FALSE,
                                      mode == PIX_STORE_REPLACE_COLOR, mode >= 0 ? mode : 0);
            } else if (mode == PIX_STORE_REPLACE_PIXELS) {
                tile->writePixelBuffer(pixelType, box, buffer, FALSE);
            } else if (mode == PIX_STORE_REPLACE_COLOR) {
                tile->writeColorBuffer(pixelType, box, buffer);
            }
            pixStoreCleanUp([&] { _releaseTile(tile); });
        }
    }
}
