// SUPER_TILE: a tile extended by the strips of its eight neighbours that a
// W x H pixel matrix around any of its pixels can reach.  An area effect
// (a convolution, a median) prepares one for a store and a matrix, binds it
// to each tile in turn and asks it for the matrix windows of its pixel
// vectors, as arrays of channel values: the first window whole, every
// following one as one new line.  Neighbour strips come from the store's
// previous level, each fetched only when a window first reaches it, so an
// effect sees its neighbours as they were before it began.  Window pixels
// beyond the store's grid of tiles read as zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/types.h"
#include "foundation/long_point.h"

class PIX_STORE;
class PIX_VEC;
class TILE;

constexpr int32_t ERR_SUPER_TILE_VEC_TYPE = -11900;  // "Unknown Pix_Vec type"
constexpr int32_t ERR_SUPER_TILE_WIDTH = -11901;     // "Pix. Matrix Width should be > 0"
constexpr int32_t ERR_SUPER_TILE_HEIGHT = -11902;    // "Pix. Matrix Height should be > 0"
constexpr int32_t ERR_SUPER_TILE_HOTSPOT = -11903;   // "matrix hotspot_x is out of range." ...
constexpr int32_t ERR_SUPER_TILE_WIDE = -11904;      // "Sum of horizontal extensions ..."
constexpr int32_t ERR_SUPER_TILE_HIGH = -11905;      // "Sum of vertical extensions ..."

class SUPER_TILE {
public:
    SUPER_TILE() = default;
    virtual ~SUPER_TILE();
    SUPER_TILE(const SUPER_TILE &) = delete;
    SUPER_TILE &operator=(const SUPER_TILE &) = delete;

    // Prepares for a store and a matrix of width x height pixels whose
    // hotspot (the pixel a window belongs to) is given; windows are
    // delivered in the pixel type given.  A failure keeps the previous
    // preparation.
    void initExtensions(PIX_STORE *new_pix_store_ptr, Otype pix_vec_pixel_type, const LONG_POINT &pix_matrix_hotspot,
                        int32_t pix_matrix_width, int32_t pix_matrix_height);
    // Binds to a tile of the prepared store; loaded strips are forgotten.
    void setTile(TILE *tile);
    // Delivers the first window of the vector and prepares the rest:
    // *count_ptr receives the number of further lines (count - 1).
    void initForPixVec(PIX_VEC *pix_vec_ptr, int32_t *count_ptr, int32_t *chan_ptr, Boolean normalize);
    // The next line of the window: W pixels for single pixels and column
    // vectors, H pixels for row vectors, channel values per pixel.
    void loadNextLine(int32_t *chan_ptr);

    int32_t viewChannelsPerPixel() const { return vecChannels; }
    uint8_t viewNeighboursToLoad() const { return neighboursToLoad; }

private:
    // Neighbour indices, north-west to south-east; bit 7 - k of the load set.
    enum { NW, N, NE, W, E, SW, S, SE };

    void _loadNeighbours(uint8_t which);
    // The stored pixel at (column, row) of the extended area.
    const unsigned char *pixelAt(int32_t column, int32_t row) const;
    // Converts `count` pixels of one line into channel values.
    void deliverLine(int32_t line, int32_t *chan_ptr);
    // The neighbours whose strips a box of stored pixels reaches.
    uint8_t neighboursOf(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    PIX_STORE *pixStore = nullptr;
    TILE *tile = nullptr;
    unsigned char *tileData = nullptr;
    int32_t tileX = 0, tileY = 0;
    int32_t tileRow = 0, tileColumn = 0;
    int32_t tileHeight = 0, tileWidth = 0;
    int32_t tileRowBytes = 0;
    int32_t tilesDown = 0, tilesAcross = 0;
    unsigned char *neighbourData[8] = {};
    int32_t neighbourStride[8] = {};   // 0 while a neighbour's strip is not loaded
    int32_t windowLeft = 0, windowTop = 0;
    int32_t tileRightEnd = 0, tileBottomEnd = 0;
    int32_t topExtension = 0, bottomExtension = 0, leftExtension = 0, rightExtension = 0;
    unsigned char *extensionBuffer = nullptr;
    size_t stripOffset[8] = {};
    uint8_t neighboursToLoad = 255;
    int32_t hotspotOffsetX = 0, hotspotOffsetY = 0;
    int32_t matrixWidth = 0, matrixHeight = 0;
    Otype storePixelType = 0;
    Otype vecPixelType = 0;
    int32_t bytesPerPixel = 0;
    int32_t vecChannels = 0;
    // 0 nothing under way, 1 a single pixel, 2 a row vector, 3 a column.
    int32_t windowMode = 0;
    int32_t scale = 1;
    // The window under way: its first stored column and row, and the next
    // line to deliver (a row in modes 1 and 3, a column in mode 2).
    int32_t originX = 0, originY = 0;
    int32_t nextLine = 0;
    Boolean normalize = FALSE;
};
