// PIX_STORE: the abstract tiled pixel container under every image operation.
//
// A store is a rectangle of width x height pixels of one pixel type, cut
// into a grid of equal tiles; each tile lives in one page of the medium that
// the concrete kind of store supplies (pages in memory, in a page list, in a
// persistent object file, in the native raster file...).  The base owns the
// geometry and its arithmetic, the creation sequence, tile access through
// the pages, and the pixel operations that work tile by tile: copies,
// composites, flat buffers, effects and fills.  Every page and transaction
// operation of the base reports "Invalid invocation of the method": a
// concrete kind supplies those it is asked for.
//
// With a scale factor n the store keeps one pixel per n x n square of its
// coordinate space: width, height and every box are in store coordinates,
// tile widths and heights in tile (stored) pixels.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/pers_object.h"
#include "foundation/types.h"
#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/long_point.h"

class COLOR;
enum class PLANE_TURN : int32_t;
class TILE_EFFECT;
class FOREIGN_TILE_SOURCE;
class OP_RASTER_MGR;
class OS_FILE;
class PAGE;
class PAGES;
class PAGE_CACHE;
class PERS_OBJECT_FILE;
class STORE_PICTURE;
class PIX_VEC;
class TILE;
class TY_PATH;

// Error block of the class.
constexpr int32_t ERR_PIX_STORE_NOT_SET = -30801;      // "store not set", "pix_type not correct"
constexpr int32_t ERR_PIX_STORE_TILE_LEVEL = -30802;   // "unknow tile type"
constexpr int32_t ERR_PIX_STORE_GEOMETRY = -30803;     // "store geometry not valid"

// Persistent type of the store's own level in the layout table.
constexpr int32_t PIX_STORE_LEVEL_TYPE = 303;

// The page levels that copyFrom can read a source at.
constexpr int16_t PIX_STORE_CURRENT_LEVEL = 0;
constexpr int16_t PIX_STORE_UNMOD_LEVEL = 1;
constexpr int16_t PIX_STORE_PREVIOUS_LEVEL = 2;

// Modes of setPixelBuffer at full effect opacity.
constexpr int32_t PIX_STORE_REPLACE_COLOR = -1;    // a colour buffer: colours replaced, alpha kept
constexpr int32_t PIX_STORE_REPLACE_PIXELS = -2;   // whole pixels replaced

class PIX_STORE : public PERS_OBJECT {
public:
    // The persistent-object arguments, handed on unchanged.
    explicit PIX_STORE(const ImplConstr &args);
    ~PIX_STORE() override;
    PIX_STORE(const PIX_STORE &) = delete;
    PIX_STORE &operator=(const PIX_STORE &) = delete;

    // ---- Virtual operations, in slot order after those of PERS_OBJECT.
    void noteSaved(PERS_OBJECT_FILE *file) override;
    virtual void transferModifiedPages(PAGES *pagesPtr);
    // One step of undo or redo of the kind's levels: the pages that changed
    // and whether a step was taken.
    virtual void undo(PAGES **pages, Boolean *stepTaken);
    virtual void softRollback();
    virtual void redo(PAGES **pages, Boolean *stepTaken);
    virtual void undoAll();
    virtual void redoAll();
    virtual void setSrcRasterFile(PIX_STORE *store);
    virtual void setPicture(STORE_PICTURE *picture);
    virtual Boolean isNativeFile();
    virtual Boolean isSimpleStore();
    virtual Boolean isSoftAcquired();
    virtual Boolean isAcquired();
    virtual void freeStorage();
    // Resets the geometry to the unset store; scale and valid box stay.
    virtual void clear();
    virtual void commit();
    virtual void softCommit();
    virtual void merge();
    virtual void mark();
    virtual void build();
    virtual void unBuild();
    virtual void freeze();
    virtual void defrozen();
    virtual void updateFrozenLevelFrom(PIX_STORE *srcStore);
    virtual void commitFrozenLevel();
    virtual void open(Boolean forBrowsing);
    virtual void close(Boolean keep);
    virtual void softAcquire(int32_t level);
    virtual void rollback();
    virtual void duplicate(PIX_STORE **copy);
    virtual void duplicate(OP_RASTER_MGR *mgr, PIX_STORE *copy);
    virtual void duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy);
    virtual void changeTo(OS_FILE *sharedOsFile);
    virtual void changeTo(TY_PATH *path);
    virtual void switchTo(TY_PATH *path);
    virtual OS_FILE *viewOsFile();
    // The path of the store's file, by value.
    virtual TY_PATH viewPathName();
    virtual void renameTo(TY_PATH *path);
    virtual void makeScratchStore(PIX_STORE **store);
    virtual void storePixelBuffer(Otype bufferType, const BBOX &box, char *buffer, Boolean alphaLast);
    virtual void verifyIdentity(char *buffer, Boolean *isPixStore);
    virtual void verifyFile(Boolean *isValid);
    virtual void viewResolution(float *resolution);
    virtual void setResolution(float newResolution);
    virtual void removePreviousPages();
    virtual void viewUnmodPage(int32_t pageNumber, PAGE **page);
    virtual void viewPreviousPage(int32_t pageNumber, PAGE **page);
    virtual void viewMarkedPage(int32_t pageNumber, PAGE **page);
    virtual void viewBuiltPage(int32_t pageNumber, PAGE **page);
    virtual void viewPage(int32_t pageNumber, PAGE **page);
    virtual void editPage(int32_t pageNumber, PAGE **page);
    // The page for an edit whose caller writes every byte of it before
    // anyone reads it: a store may hand it out without the bytes of the
    // earlier version (no copy, no read from disk).  Earlier versions kept
    // for undo stay as they are.  The base edits the page as usual.
    virtual void editPageToOverwrite(int32_t pageNumber, PAGE **page) { editPage(pageNumber, page); }
    virtual void createPage(int32_t pageNumber, PAGE **page);
    // While set, the pages the store makes are about to be written whole
    // by their caller: a store that fills new pages (background, pattern)
    // may leave them unfilled.  Stores that fill nothing ignore it.
    virtual void setWholePageWrites(Boolean) {}
    // A new store whose every page is about to be made and written, on the
    // worker pool (a resample's destination): a store that keeps its pages
    // in memory readies their buffers first, so that the workers do not
    // meet fresh memory one page at a time.  Stores that write pages out
    // do nothing.
    virtual void readyPagesForWriting() {}
    virtual void editPageIfCached(int32_t pageNumber, PAGE **page, Boolean *cached);
    virtual void editPageWithLayerStamp(int32_t pageNumber, PAGE **page);
    virtual void freePage(PAGE *page);
    // Box and buffer geometry of one page in a row-major buffer of the
    // whole store.
    virtual void viewPageGeometry(int32_t pageNumber, int32_t *offset, int32_t *width, int32_t *height,
                                  int32_t *bytesPerPixel, BBOX &box);
    virtual void setFileOffset(int32_t offset);
    virtual void setFileId(int32_t fileId);
    virtual int32_t viewFileOffset();
    virtual int32_t viewFileId();
    virtual void fixedFile(Boolean fixed);
    virtual void updateLinkInfo();
    virtual void adjustLayerLevels(int32_t levelCount);
    virtual void viewLayerPage(int32_t pageNumber, PAGE **page);
    virtual void checkoutLayerPage(int32_t pageNumber, PAGE **page);
    virtual void checkinLayerPage(PAGE *page);
    virtual void setCurrLayerLevel(int32_t level);
    virtual int32_t viewCurrLayerLevel();
    virtual int32_t viewLayerLevelCount();
    virtual void ensureUpperLayer(const BBOX updateBox);
    virtual void updateCurrentLayer();
    virtual void switchToLayer(int32_t layerLevel, Boolean *layerUpdated);
    virtual void flushCurrLayer(Boolean allAbove);
    virtual void shallowRollback();
    using PERS_OBJECT::isModified;
    virtual Boolean isModified();
    virtual void cleanup(int32_t priority);
    // Fills a page of a coarser version of this store: page number n of a
    // grid of tgtTileWidth x tgtTileHeight stored pixels at scale scaleFact
    // (pix_store_reduced.cpp).
    virtual void readPageBodyFromFile(PAGE *page, int32_t scaleFact, int32_t tgtTileWidth, int32_t tgtTileHeight);
    virtual int32_t scaleFactor();
    // The store's Boolean mark; every concrete kind keeps one.
    virtual Boolean viewStoreFlag() = 0;
    virtual void setStoreFlag();
    virtual void clearStoreFlag();
    // Hands out the page cache a store keeps its pages in and forgets it, so
    // that its object file can keep the cache while the store is out of
    // memory; null for a store without a cache of its own.
    virtual void detachPageCache(PAGE_CACHE **cache_ptr);
    // Allocates or opens the pages of a store being created: sizes in
    // bytes across, the store's box, its resolution, a background pixel or
    // null, its scale and a flag the kind interprets.
    virtual void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                          uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                          char *backgroundPixel, int32_t scale, Boolean option);
    virtual void _createFrom(PIX_STORE *store);
    virtual void refreshCache();
    virtual void viewModifiedPages(PAGES **pages);
    virtual void viewAllPages(PAGES **pages);
    virtual void viewLatestModifiedPages(PAGES **pages);
    virtual Boolean canUndo();
    virtual Boolean canRedo();
    // A new scratch store of the session; file-backed kinds hand out a
    // temporary store instead.
    virtual void viewScratchStore(PIX_STORE **store);
    virtual void __updateEffectiveBBox(const BBOX &box);
    // First and last tile row and column whose pages are cached, as a box
    // (top = first row, left = first column, right = last column, bottom =
    // last row).
    virtual void viewCachedPageMinMax(uint32_t tileRowCount, uint32_t tileColCount, BBOX &tileMinMax);
    virtual void acquire();
    virtual void release();
    virtual void viewPageIfCached(int32_t pageNumber, PAGE **page, Boolean *cached);
    virtual void updatePage(PAGE *page);
    virtual void readPageBody(PAGE *page);

    // ---- Creation (pix_store.cpp).
    void createWithBackground(uint32_t width, uint32_t height, Otype type, float resolution,
                              COLOR *background, uint32_t tileWidth, uint32_t tileHeight,
                              int32_t scale, int32_t backgroundAlpha);
    void createDefault(uint32_t width, uint32_t height, Otype type, uint32_t tileWidth,
                       uint32_t tileHeight);
    // Creates the store at the size of a foreign image file and reads all its
    // tiles; the display picture and the thumbnail store may be null.
    void create(FOREIGN_TILE_SOURCE *file, Otype type, int32_t backgroundAlpha,
                STORE_PICTURE *display, PIX_STORE *thumbnail);
    // Creates the store on the tile grid of another store in a given pixel
    // type and converts every tile; the thumbnail may be null.
    void createFromStore(PIX_STORE *source, Otype type, int32_t backgroundAlpha,
                         PIX_STORE *thumbnail);
    // Sets the geometry from stored values without creating pages.
    void setGeometry(uint32_t widthBytes, uint32_t height, const BBOX *effective, Otype type,
                     uint32_t tileWidthBytes, uint32_t tileHeight, int32_t scale);

    // ---- Geometry queries (no page is touched).
    void viewSize(uint32_t *width, uint32_t *height);
    void viewPixelType(Otype *type);
    void viewBBox(BBOX &box) const { box = bbox; }
    void viewValidBBox(BBOX &box) const { box = effectiveBBox; }
    void viewTileSize(uint32_t *width, uint32_t *height) const { *width = tileWidth; *height = tileHeight; }
    void viewTileCounts(uint32_t *down, uint32_t *across) const { *down = tilesDown; *across = tilesAcross; }
    void viewTileSpan(uint32_t *spanX, uint32_t *spanY) const { *spanX = tileSpanX; *spanY = tileSpanY; }
    void viewColorByteCount(uint64_t *count) const;
    Boolean isSet() const { return !bbox.isEmpty(); }
    // Whether a pixel vector suits the store: every vector does.
    void isCompatible(PIX_VEC *, Boolean *ok) const { *ok = TRUE; }

    // ---- Tiles (pix_store_tiles.cpp).
    // The tiles that cover the box clipped to the store; (0, 0, -1, -1)
    // when the clipped box is empty.
    void viewTileRange(const BBOX &box, int32_t *firstRow, int32_t *firstCol, int32_t *lastRow,
                       int32_t *lastCol) const;
    // The store box a tile covers; not clipped to the store.
    void viewTileBBox(int32_t row, int32_t col, BBOX &box) const;
    void viewPageBBox(int32_t pageNumber, BBOX &box) const;
    void viewTile(int32_t row, int32_t col, TILE **tile);
    void viewUnmodTile(int32_t row, int32_t col, TILE **tile);
    void viewPreviousTile(int32_t row, int32_t col, TILE **tile);
    void viewMarkedTile(int32_t row, int32_t col, TILE **tile);
    void viewBuiltTile(int32_t row, int32_t col, TILE **tile);
    void editTile(int32_t row, int32_t col, TILE **tile);
    // An edited tile whose page the caller overwrites whole before reading
    // it (`editPageToOverwrite`): its bytes may be anything until then.
    void editTileToOverwrite(int32_t row, int32_t col, TILE **tile);
    void releaseTile(TILE *tile);
    // One step of undo or redo, then the picture's display is refreshed for
    // every page the step changed.
    void undo(STORE_PICTURE *picture);
    void redo(STORE_PICTURE *picture);

    // ---- Two-store operations (pix_store_copy.cpp).  A source pixel at
    // (c, r) lands at (c - offset.x, r - offset.y) in this store.
    void copyFrom(PIX_STORE *source, const BBOX &box, LONG_POINT &offset, const float opacity,
                  const int32_t sourceChannel, const int32_t destChannel, int16_t level);
    void applyMaskFrom(PIX_STORE *source, const BBOX &box, const LONG_POINT &offset);
    void compositeFrom(PIX_STORE *source, const BBOX &box, const LONG_POINT &offset, float opacity,
                       Boolean premultiplied);
    // Reads columns left to right of `row` and the following rows of the
    // same tile row into one buffer (allocated when *buffer is null); the
    // last row read comes back in lastRow.
    void getOneBandPixels(char **buffer, Otype type, int32_t left, int32_t right, int32_t row,
                          int32_t &lastRow);

    // ---- Flat buffers (pix_store_buffers.cpp).  useCurrent reads the
    // current level, otherwise the level before the uncommitted changes.
    void viewPixelBuffer(Otype type, const BBOX &box, char **buffer, Boolean useCurrent,
                         Boolean alphaLast);
    void fillPixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean useCurrent);
    void viewColorBuffer(Otype type, const BBOX &box, char **buffer, Boolean useCurrent);
    void fillColorBuffer(Otype type, const BBOX &box, char *buffer, Boolean useCurrent);
    void viewChanBuffer(int32_t chan, const BBOX &box, char **buffer, Boolean useCurrent);
    void createPixelBuffer(Otype type, const BBOX &box, char **buffer);
    static void deletePixelBuffer(char *buffer);
    // Writes or composites a buffer of the store's own type into the box.
    void setPixelBuffer(char *buffer, const BBOX &box, int32_t mode);

    // ---- Whole-store operations (pix_store_effects.cpp).
    void setValidBBox(const BBOX &box);
    void createCopyOf(PIX_STORE *source, Otype type);
    void createConvertedFrom(PIX_STORE *source);
    void effect(const BBOX &box, TILE_EFFECT *effect, int32_t opacity);
    void fillWithColor(const BBOX &box, COLOR *color, float opacity);
    void setAlphaTo(float opacity);
    void tilePatternFrom(PIX_STORE *pattern);
    // Every tile combines the same area of up to three other stores through
    // the image-calculation routine `operation` of this store's type; the
    // colour, when given, is the routine's other pixel.
    void combineTilesFrom(int32_t operation, void *params, COLOR *color, PIX_STORE *first,
                          PIX_STORE *second = nullptr, PIX_STORE *third = nullptr);
    // Copies the source box, scaled to the destination box, into this RGBA
    // store: each pixel takes the source pixel under it, converted to RGBA.
    void bitCopyFrom(PIX_STORE *source, const BBOX &sourceBox, const BBOX &destBox);

    // ---- Layer tiles (pix_store_layers.cpp).
    void checkoutTile(int32_t row, int32_t col, TILE **tile);
    void viewLayerTile(int32_t row, int32_t col, TILE **tile);
    void viewCachedBBox(BBOX &box);

    int32_t viewEffectOpacity() const { return effectOpacity; }
    void setEffectOpacity(int32_t opacity) { effectOpacity = opacity; }
    COLOR *viewBackgroundColor() const { return backgroundColor; }

    // ---- Resampling and geometry (pix_store_scale.cpp, pix_store_shear.cpp,
    // pix_store_rotate.cpp, pix_store_projective.cpp).  The source is never
    // changed; the destination is an unset store that the operation creates,
    // fills, gives its valid box, commits and closes.
    // Resizes by sx across and sy down (the name scale is the scale
    // factor's); resolution is a float carried in 32 bits, 0 for the source's.
    void scaleBy(float sx, float sy, PIX_STORE *destination, int32_t resolution, LONG_POINT *hotspot);
    // Where scaleBy(sx, sy) carries a point of this store into its result,
    // neither rounded nor truncated: pixel corners lie on whole numbers.
    void viewScaledPoint(float sx, float sy, double *x, double *y);
    // The pixels across and down of what scaleBy(sx, sy) makes of this
    // store, as stored (ceil(n / s) of n pixels at a scale factor s); 0 x 0
    // for factors scaleBy refuses.
    void viewScaledSize(float sx, float sy, uint32_t *width, uint32_t *height);
    // scaleBy into the caller's memory instead of a store: `buffer` gets the
    // stored pixels of the result in this store's pixel type, rows packed
    // top first (viewScaledSize's width x height), the bytes that scaleBy
    // and then fillPixelBuffer of the whole result give.  A resize by two
    // factors other than 1 computes each band of rows in place in the
    // buffer on the worker that computes it, with no store for the result.
    void scaleIntoBuffer(float sx, float sy, char *buffer);
    void shear(float shx, float shy, PIX_STORE *destination, LONG_POINT *hotspot);
    // Where shear(shx, shy) carries a point of this store into its result,
    // as viewScaledPoint; factors shear refuses leave the point alone.
    void viewShearedPoint(float shx, float shy, double *x, double *y);
    // Counter-clockwise on screen, in radians.
    void rotate(float angle, PIX_STORE *destination, LONG_POINT *point, Boolean crop);
    void flip(float axisAngle, PIX_STORE *destination, LONG_POINT *point);
    void perspective(const float matrix[3][3], PIX_STORE *destination, const LONG_POINT &reference,
                     LONG_POINT *mappedReference, const FLOAT_BBOX &area, Boolean fadeEdges);
    void reduceInto(int32_t n, PIX_STORE *destination);
    void createFromBBox(PIX_STORE *source, int32_t top, int32_t left, int32_t right, int32_t bottom,
                        int32_t maxWidth, int32_t maxHeight, Boolean keepScale);
    // Fills this created store from a store of another scale, each stored
    // pixel from the source's stored pixel under it; both of one type.
    void copyTilesFrom(PIX_STORE *source);

protected:
    void _scale(float sx, float sy, PIX_STORE *destination, int32_t resolution);
    void ____scaleInCol(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination);
    void ____scaleOutCol(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination);
    void ____scaleInRow(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination);
    void ____scaleOutRow(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination);
    // Along X or Y by numerator / denominator with integer area weights.
    void ____scaleInX(int32_t numerator, int32_t denominator, PIX_STORE *source, PIX_STORE *destination,
                      int32_t resolution);
    void ____scaleInY(int32_t numerator, int32_t denominator, PIX_STORE *source, PIX_STORE *destination,
                      int32_t resolution);
    void ____shearInX(int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
                      LONG_POINT *hotspot, int32_t margin);
    void ____shearInY(int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
                      LONG_POINT *point, int32_t margin);
    void _rotate(float angle, PIX_STORE *destination, LONG_POINT *point, Boolean crop);
    void __rotate(float angle, PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point, Boolean crop);
    // afterFirstPass runs once the source has been read whole (the first
    // of the three shears), so that a caller can let it go.
    void ___rotateByAngle(float theta, PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point,
                          Boolean crop, const std::function<void()> &afterFirstPass = nullptr);
    void ___rotateByPlus90(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point);
    void ___rotateByMinus90(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point);
    void ___rotateBy180(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point);
    void _flip(float axisAngle, PIX_STORE *destination, LONG_POINT *point);
    void __flipX(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point);
    void __flipY(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point);
    void __flipPlus45(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point);
    void __flipMinus45(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point);
    // The byte-copying turns and flips, band by band; the point follows.
    void _turn(PLANE_TURN turn, PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point, const char *where);
    // A scratch store of viewScratchStore, closed, emptied and deleted.
    static void releaseScratchStore(PIX_STORE *store);

protected:
    void _create(uint32_t width, uint32_t height, Otype type, uint32_t tileWidthIn,
                 uint32_t tileHeightIn, float resolution, COLOR *background, int32_t scaleIn,
                 Boolean option, int32_t backgroundAlpha);
    void _editTile(int32_t row, int32_t col, TILE **tile);
    void _releaseTile(TILE *tile);
    // A copy of this store in a new temporary or simple store of the
    // session's scratch manager, open for editing; after a failure none,
    // and nothing left listed.  `prepare`, when given, readies the new store
    // before the pixels are copied (a failure there counts as any other).
    void duplicateIntoScratch(PIX_STORE **copy, Boolean temporary, const char *where,
                              const std::function<void(PIX_STORE *)> &prepare = {});
    // Fills `made`, a new store handed over here (null: out of memory),
    // with a copy of this store and opens it for editing; after a failure
    // it is deleted and the answer is null.
    PIX_STORE *fillNewCopy(PIX_STORE *made, const char *where);
    // The same in a new in-memory raster whose own raster manager is
    // `owner` (may be null).
    PIX_STORE *duplicateIntoRaster(OP_RASTER_MGR *owner, const char *where);
    // A copy in a new raster file of `mgr`'s file, its pages made from this
    // store's by duplicate( OP_RASTER_MGR *, PIX_STORE * ); null after a
    // failure.  This store is read through readWhileOpen.
    PIX_STORE *duplicateIntoRasterFile(OP_RASTER_MGR *mgr, const char *where);
    // Runs `read` with this store open: one read back from its file and not
    // opened yet (a library's texture) is opened for reading first and
    // closed again after, also after a failure.  For the kinds that open.
    void readWhileOpen(const std::function<void()> &read);
    void _undo(STORE_PICTURE *picture);
    void _redo(STORE_PICTURE *picture);
    void _fillPixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean useCurrent,
                          Boolean alphaLast);
    void _fillColorBuffer(Otype type, const BBOX &box, char *color, char *alpha, Boolean useCurrent);
    void _fillChanBuffer(int32_t chan, const BBOX &box, char *buffer, int32_t unused,
                         int32_t chanBytes, Boolean useCurrent);
    void _storePixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean alphaLast);

    BBOX bbox;
    BBOX effectiveBBox;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    uint32_t tilesAcross = 0;
    uint32_t tilesDown = 0;
    uint32_t tileSpanX = 0;
    uint32_t tileSpanY = 0;
    int32_t scale = 1;
    Otype pixelType = 0;
    COLOR *backgroundColor = nullptr;
    char *backgroundPixel = nullptr;
    int32_t workBytesPerPixel = 0;
    int32_t effectOpacity = 255;
    // Work fields of a running scale or shear pass, and the tile range of
    // setPixelBuffer; they mean nothing between calls.
    uint32_t srcTileWidth = 0;
    uint32_t srcTileHeight = 0;
    uint32_t newWidth = 0;
    uint32_t newHeight = 0;
    uint32_t dstTileWidth = 0;
    uint32_t dstTileHeight = 0;
    uint32_t firstTileRow = 0;
    uint32_t firstTileCol = 0;
    uint32_t lastTileRow = 0;
    uint32_t lastTileCol = 0;
    STORE_PICTURE *picture = nullptr;

private:
    // Pairs each tile of the source over the range with this store's tiles
    // that its box covers once moved by the offset: `view` hands out the
    // source tile, `work` runs on every pair, `rowStarts` (may be empty) is
    // told each source tile row.  One tile of each store is held at a time.
    typedef std::function<void(int32_t, int32_t, TILE **)> TILE_VIEW;
    typedef std::function<void(TILE *, TILE *)> TILE_PAIR_WORK;
    typedef std::function<void(int32_t, int32_t)> ROW_START;
    void pairTiles(PIX_STORE *source, const BBOX &range, const LONG_POINT &offset, const TILE_VIEW &view,
                   const TILE_PAIR_WORK &work, const ROW_START &rowStarts);
    // Source tile (row, col) viewed through `view` when it reaches this
    // store's box at the offset, its part of the box in *target; null when
    // it reaches nothing or after a failure (busy indicator first).
    TILE *viewPairedSource(PIX_STORE *source, int32_t row, int32_t col, const LONG_POINT &offset,
                           const TILE_VIEW &view, BBOX *target);
    // compositeFrom on the worker pool, a row of source tiles at a time.
    void compositeTilesOnPool(PIX_STORE *source, const BBOX &box, const LONG_POINT &offset, float opacity,
                              Boolean premultiplied);
    // Hands every tile over the box, at the current level or the one before
    // the uncommitted changes, to `read` and gives it back.
    void readTiles(const BBOX &box, Boolean useCurrent, const std::function<void(TILE *)> &read);
    // Which page operation a tile is handed out over.
    enum class TileSource { Current, Unmod, Previous, Marked, Built, Edit, Overwrite, Layer, Checkout };
    void handOutTile(TileSource source, int32_t row, int32_t col, TILE **tile, const char *where);
    void resetGeometry();
    // The vector road of effect: the box as pixel runs, tile by tile.
    void effectRuns(const BBOX &box, TILE_EFFECT *applied);
    void refreshDisplayFrom(STORE_PICTURE *picture, PAGES *pages, Boolean redoing, const char *where);
};
