/*
 * Computes matrix windows over one tile and the pixels just outside it, and delivers them as lines
 * of channel values. initExtensions must succeed first, since it sizes one buffer for a zero row
 * and eight neighbour strips; setTile then binds a tile, and initForPixVec delivers the first
 * window of a vector before loadNextLine continues it. Each pixel goes through pixelAt, which
 * picks the tile, a strip or the zero row, and then through a conversion routine in deliverLine.
 * The strips are filled lazily and stay valid until the next setTile, with neighboursToLoad
 * recording which ones are still to be fetched.
 */
#include "pixels/super_tile.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/conversion_tables.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/tile.h"

namespace {

const char W_INIT_EXTENSIONS[] =
    "SUPER_TILE::initExtensions( PIX_STORE *new_pix_store_ptr, Otype pix_vec_pixel_type, const LONG_POINT& "
    "pix_matrix_hotspot, long  pix_matrix_width, long  pix_matrix_height )";
const char W_INIT_FOR_PIX_VEC[] =
    "SUPER_TILE::initForPixVec( PIX_VEC *pix_vec_ptr, long *count_ptr, long *chan_ptr, Boolean normalize )";

// Rows above, within and below the tile (0, 1, 2) crossed with columns left
// of, within and right of it give the neighbour of a region; the middle is
// the tile itself.
constexpr int REGION_NEIGHBOUR[3][3] = {{0, 1, 2}, {3, -1, 4}, {5, 6, 7}};

// Neighbour 0 (north-west) is 0x80 and neighbour 7 (south-east) is 0x01; the masks in setTile rely
// on this order.
inline uint8_t bitOf(int k) { return static_cast<uint8_t>(0x80u >> k); }

} // namespace

// The buffer is the one thing owned here; the store and the tile are borrowed and are not
// released.
SUPER_TILE::~SUPER_TILE() { delete[] extensionBuffer; }

// Every check and the allocation come before the first member is written, so an early return
// leaves the earlier preparation usable. A successful call also drops the bound tile, so setTile
// has to follow before any window is asked for.
void SUPER_TILE::initExtensions(PIX_STORE *store, Otype vec_type, const LONG_POINT &hotspot, int32_t width,
                                int32_t height)
{
    CALL_GUARD guard;
    if (width <= 0) {
        reportError(ERR_SUPER_TILE_WIDTH, "Pix. Matrix Width should be > 0", W_INIT_EXTENSIONS);
        return;
    }
    if (height <= 0) {
        reportError(ERR_SUPER_TILE_HEIGHT, "Pix. Matrix Height should be > 0", W_INIT_EXTENSIONS);
        return;
    }
    if (hotspot.x < 0 || hotspot.x >= width) {
        reportError(ERR_SUPER_TILE_HOTSPOT, "matrix hotspot_x is out of range.", W_INIT_EXTENSIONS);
        return;
    }
    if (hotspot.y < 0 || hotspot.y >= height) {
        reportError(ERR_SUPER_TILE_HOTSPOT, "matrix hotspot_y is out of range.", W_INIT_EXTENSIONS);
        return;
    }
    // Tile (0, 0) is borrowed just for its layout. Its row bytes and pixel size then serve for
    // every tile, as setTile refreshes only the origin and the data pointer.
    TILE *first = nullptr;
    store->viewPreviousTile(0, 0, &first);
    if (errorPending())
        return;
    TILE_LAYOUT layout;
    first->viewLayout(&layout);
    store->releaseTile(first);
    if (errorPending())
        return;
    uint32_t tile_w = 0, tile_h = 0;
    store->viewTileSize(&tile_w, &tile_h);
    // The top and bottom extensions add up to height - 1. Keeping that below the tile height means
    // a strip never reaches past the adjacent tile, so 8-row tiles allow a matrix of at most 8
    // rows.
    if (height - 1 >= int32_t(tile_h)) {
        reportError(ERR_SUPER_TILE_HIGH, "Sum of vertical extensions is more than or equal to the tile height",
                    W_INIT_EXTENSIONS);
        return;
    }
    if (width - 1 >= int32_t(tile_w)) {
        reportError(ERR_SUPER_TILE_WIDE, "Sum of horizontal extensions is more than or equal to the tile width",
                    W_INIT_EXTENSIONS);
        return;
    }
    // The range tests must come before the table lookup, which would otherwise index outside the
    // table; a null entry means there is no conversion for the pair.
    Otype store_type = layout.pixel_type;
    if (store_type <= 0 || store_type >= OTYPE_COUNT_WITH_HSB || vec_type <= 0 || vec_type >= OTYPE_COUNT_WITH_HSB ||
        pixelToValuesWithAlpha[store_type][vec_type] == nullptr) {
        reportInvalidInvocation(W_INIT_EXTENSIONS);
        return;
    }
    const int32_t bpp = layout.bytes_per_pixel;
    const int32_t top = hotspot.y, bottom = height - hotspot.y - 1;
    const int32_t left = hotspot.x, right = width - hotspot.x - 1;
    const int32_t tw = int32_t(tile_w), th = int32_t(tile_h);
    // The zero row, then the strips from north-west to south-east.
    const int32_t strip_pixels[8] = {top * left,    top * tw,    top * right,    th * left,
                                     th * right,    bottom * left, bottom * tw, bottom * right};
    // With 8 x 8 tiles, 4 bytes per pixel and a 3 x 3 matrix centred on its hotspot, the zero row
    // takes 32 bytes and the strips 36 pixels or 144 bytes: north-west starts at 32, north at 36,
    // north-east at 68, and the total is 176.
    size_t bytes = size_t(tw) * bpp;
    size_t offsets[8];
    for (int k = 0; k < 8; ++k) {
        offsets[k] = bytes;
        bytes += size_t(strip_pixels[k]) * bpp;
    }
    bytes = (bytes + 3) / 4 * 4;
    unsigned char *buffer = new (std::nothrow) unsigned char[bytes];
    if (buffer == nullptr) {
        reportOutOfMemory(W_INIT_EXTENSIONS);
        return;
    }
    // The old buffer goes only once the new one exists, so running out of memory does not lose it.
    delete[] extensionBuffer;
    extensionBuffer = buffer;
    // Just the zero row is cleared; strip bytes stay undefined until _loadNeighbours fills them,
    // and a stride of 0 keeps pixelAt from reading them.
    std::memset(extensionBuffer, 0, size_t(tw) * bpp);
    for (int k = 0; k < 8; ++k) {
        stripOffset[k] = offsets[k];
        neighbourData[k] = extensionBuffer;
        neighbourStride[k] = 0;
    }
    pixStore = store;
    matrixWidth = width;
    matrixHeight = height;
    hotspotOffsetX = -hotspot.x;
    hotspotOffsetY = -hotspot.y;
    tileWidth = tw;
    tileHeight = th;
    tileRowBytes = layout.row_bytes;
    bytesPerPixel = bpp;
    storePixelType = store_type;
    vecPixelType = vec_type;
    vecChannels = pixChannelCount[vec_type];
    topExtension = top;
    bottomExtension = bottom;
    leftExtension = left;
    rightExtension = right;
    neighboursToLoad = 255;
    tile = nullptr;
    windowMode = 0;
}

// Needs a successful initExtensions, because it uses the store and the extensions. The tile's data
// pointer is kept and not copied, so the tile must stay held while its windows are read.
void SUPER_TILE::setTile(TILE *new_tile)
{
    tile = new_tile;
    TILE_LAYOUT layout;
    new_tile->viewLayout(&layout);
    new_tile->viewIndices(&tileRow, &tileColumn);
    scale = new_tile->viewScale() > 0 ? new_tile->viewScale() : 1;
    // Positions are kept in stored pixels: an origin of 32 at scale 2 becomes 16.
    tileX = layout.origin_x / scale;
    tileY = layout.origin_y / scale;
    tileData = layout.data;
    uint32_t down = 0, across = 0;
    pixStore->viewTileCounts(&down, &across);
    tilesDown = int32_t(down);
    tilesAcross = int32_t(across);
    windowLeft = tileX - leftExtension;
    windowTop = tileY - topExtension;
    tileRightEnd = tileX + tileWidth;
    tileBottomEnd = tileY + tileHeight;
    for (int k = 0; k < 8; ++k) {
        neighbourData[k] = extensionBuffer;
        neighbourStride[k] = 0;
    }
    windowMode = 0;
    // Neighbours outside the grid are struck out so that they are never fetched: 0x1F drops the
    // three above, 0x6B those on the left, ~0x07 those below and 0xD6 those on the right. A corner
    // tile loses five.
    uint8_t load = 255;
    if (tileRow == 0)
        load &= 0x1F;
    if (tileColumn == 0)
        load &= 0x6B;
    if (tileRow >= tilesDown - 1)
        load &= static_cast<uint8_t>(~0x07);
    if (tileColumn >= tilesAcross - 1)
        load &= 0xD6;
    neighboursToLoad = load;
}

// The box edges are inclusive. For an 8 x 8 tile at (8, 8), a box from (7, 10) to (9, 12) touches
// the left and middle columns of the middle row, which gives west alone, 0x10.
uint8_t SUPER_TILE::neighboursOf(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    bool cols[3] = {left < tileX, left < tileRightEnd && right >= tileX, right >= tileRightEnd};
    bool rows[3] = {top < tileY, top < tileBottomEnd && bottom >= tileY, bottom >= tileBottomEnd};
    uint8_t which = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (rows[r] && cols[c] && REGION_NEIGHBOUR[r][c] >= 0)
                which |= bitOf(REGION_NEIGHBOUR[r][c]);
    return which;
}

// Copies the wanted strips that are not loaded yet. After an error the bit of the failing
// neighbour stays set, so a later window tries it again, while strips already copied remain
// usable.
void SUPER_TILE::_loadNeighbours(uint8_t which)
{
    CALL_GUARD guard;
    static const int ROW_STEP[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static const int COL_STEP[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    which &= neighboursToLoad;
    for (int k = 0; k < 8; ++k) {
        if ((which & bitOf(k)) == 0)
            continue;
        const int dr = ROW_STEP[k], dc = COL_STEP[k];
        const int32_t rows = dr < 0 ? topExtension : dr == 0 ? tileHeight : bottomExtension;
        const int32_t cols = dc < 0 ? leftExtension : dc == 0 ? tileWidth : rightExtension;
        // A strip without rows or columns needs no fetch, but its bit is still cleared below so
        // that it is not considered again.
        if (rows > 0 && cols > 0) {
            TILE *neighbour = nullptr;
            pixStore->viewPreviousTile(tileRow + dr, tileColumn + dc, &neighbour);
            if (errorPending())
                return;
            TILE_LAYOUT layout;
            neighbour->viewLayout(&layout);
            // The rows and columns of the neighbour next to this tile.
            const int32_t first_row = dr < 0 ? tileHeight - rows : 0;
            const int32_t first_col = dc < 0 ? tileWidth - cols : 0;
            unsigned char *strip = extensionBuffer + stripOffset[k];
            const size_t line = size_t(cols) * bytesPerPixel;
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(strip + size_t(r) * line,
                            layout.data + size_t(first_row + r) * layout.row_bytes + size_t(first_col) * bytesPerPixel,
                            line);
            pixStore->releaseTile(neighbour);
            if (errorPending())
                return;
            // The stride is set only after the copy and the release succeeded; being non-zero, it
            // is what makes pixelAt use the strip. Lines are packed, so it equals the line length.
            neighbourData[k] = strip;
            neighbourStride[k] = int32_t(line);
        }
        neighboursToLoad &= static_cast<uint8_t>(~bitOf(k));
    }
}

// The pointer returned is good for one pixel. For missing pixels it is the start of the zero row,
// so callers need no special case.
const unsigned char *SUPER_TILE::pixelAt(int32_t column, int32_t row) const
{
    // Outside the extended area (a vector that leaves the tile) reads zero.
    if (column < windowLeft || column >= tileRightEnd + rightExtension || row < windowTop ||
        row >= tileBottomEnd + bottomExtension)
        return extensionBuffer;
    const int c = column < tileX ? 0 : column < tileRightEnd ? 1 : 2;
    const int r = row < tileY ? 0 : row < tileBottomEnd ? 1 : 2;
    if (r == 1 && c == 1)
        return tileData + size_t(row - tileY) * tileRowBytes + size_t(column - tileX) * bytesPerPixel;
    const int k = REGION_NEIGHBOUR[r][c];
    // A neighbour beyond the grid (or not loaded) reads as the zero row.
    if (neighbourStride[k] == 0)
        return extensionBuffer;
    // Strip offsets count from the strip's own first pixel. With the tile at (8, 8) and a left
    // extension of 1, pixel (7, 10) is column 0 of row 2 in the west strip.
    const int32_t first_col = c == 0 ? windowLeft : c == 1 ? tileX : tileRightEnd;
    const int32_t first_row = r == 0 ? windowTop : r == 1 ? tileY : tileBottomEnd;
    return neighbourData[k] + size_t(row - first_row) * neighbourStride[k] + size_t(column - first_col) * bytesPerPixel;
}

void SUPER_TILE::deliverLine(int32_t line, int32_t *chan_ptr)
{
    const PixelToValuesRoutine convert = pixelToValuesWithAlpha[storePixelType][vecPixelType];
    const bool across_rows = windowMode == 2; // a line is a window column
    const int32_t count = across_rows ? matrixHeight : matrixWidth;
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char *pixel =
            across_rows ? pixelAt(originX + line, originY + i) : pixelAt(originX + i, originY + line);
        convert(pixel, chan_ptr);
        // Scales the other channels by 255 over channel 0, truncating: 64 with a channel 0 of 128
        // becomes 127. A zero channel 0 is skipped to avoid dividing by zero.
        if (normalize && chan_ptr[0] != 0)
            for (int32_t v = 1; v < vecChannels; ++v)
                chan_ptr[v] = chan_ptr[v] * 255 / chan_ptr[0];
        chan_ptr += vecChannels;
    }
}

// Loads the strips for the whole vector at once, so loadNextLine never fetches and cannot fail. If
// loading fails, neither the count nor the channel values are written.
void SUPER_TILE::initForPixVec(PIX_VEC *pix_vec_ptr, int32_t *count_ptr, int32_t *chan_ptr, Boolean normalize_in)
{
    CALL_GUARD guard;
    const Otype kind = pix_vec_ptr->viewKind();
    if (kind < 2 || kind > 7) {
        reportError(ERR_SUPER_TILE_VEC_TYPE, "Unknown Pix_Vec type", W_INIT_FOR_PIX_VEC);
        return;
    }
    normalize = normalize_in;
    const int32_t n = pix_vec_ptr->viewCount();
    originX = pix_vec_ptr->viewX() / scale + hotspotOffsetX;
    originY = pix_vec_ptr->viewY() / scale + hotspotOffsetY;
    if (n >= 2 && (kind == 4 || kind == 5))
        windowMode = 2;
    else if (n >= 2 && (kind == 6 || kind == 7))
        windowMode = 3;
    else
        windowMode = 1;
    // The box grows by one pixel for each further window. A 3-wide matrix at column 7 with a row
    // vector of 5 covers columns 7 to 13.
    const int32_t extra = n >= 2 && windowMode != 1 ? n - 1 : 0;
    const int32_t right = originX + matrixWidth - 1 + (windowMode == 2 ? extra : 0);
    const int32_t bottom = originY + matrixHeight - 1 + (windowMode == 3 ? extra : 0);
    _loadNeighbours(neighboursOf(originX, originY, right, bottom));
    if (errorPending()) {
        windowMode = 0;
        return;
    }
    const int32_t lines = windowMode == 2 ? matrixWidth : matrixHeight;
    const int32_t per_line = (windowMode == 2 ? matrixHeight : matrixWidth) * vecChannels;
    for (int32_t line = 0; line < lines; ++line)
        deliverLine(line, chan_ptr + size_t(line) * per_line);
    nextLine = lines;
    *count_ptr = n > 0 ? n - 1 : 0;
    if (windowMode == 1)
        windowMode = 0;
}

// There is no end check here: the caller stops after the number of lines that initForPixVec
// reported.
void SUPER_TILE::loadNextLine(int32_t *chan_ptr)
{
    if (windowMode == 0)
        return;
    deliverLine(nextLine++, chan_ptr);
}
