// RASTER: the pixel store whose pages live in a page cache in memory (with
// the cache's scratch spill files) and that keeps the cache's whole history:
// undo and redo levels, marked, built and frozen levels and layer levels.
// It is a persistent object (type 212), so that a picture's objects can
// keep one as a reference and save it with them; operations, effects and
// the picture keep their working stores in rasters.
//
// A raster's pixels reach its object file only when the file is saved:
// its first save reserves a pixel block (a RASTER_DATA_RECORD sized for
// every page) in the file, and every save then writes the changed pages
// straight into that block, page n at
//     sub-file start + 1024 + block offset + n x page size
// of the disk file under the object file.  A page never written reads back
// as zeros.
//
// When its file takes it out of memory and keeps the caches (an undo or
// redo step of the file, flushAndUnload), the raster's cache, with its
// levels and unsaved pages, is parked in the file under the raster's id and
// taken back by its next load.  Any other end of the raster (a rollback,
// the file closing, a delete) gives the cache back to the cache manager.
//
// Stored record (80 bytes): scale factor at 4, resolution at 8 and again
// at 12, row bytes at 16, height at 20, tile row bytes at 24, tile height
// at 28, bytes per pixel at 32, pixel type at 36, the valid box at 40
// (top, left, right, bottom), the store flag at 56, zeros to the end.
// Reference 1: the pixel block, null until the first save.
#pragma once

#include <cstdint>

#include "foundation/page_cache_holder.h"
#include "pixels/pix_store.h"

class OS_FILE;
class PAGE_CACHE;
class RASTER_DATA_RECORD;

constexpr int32_t RASTER_TYPE = 212;

class RASTER : public PIX_STORE, public PAGE_CACHE_HOLDER {
public:
    // Rebuilds a stored raster (the object factory) or, with the arguments
    // of newArgs, makes a new one to be created through the base's creation
    // calls.  A stored record is checked before anything is set from it.
    explicit RASTER(const ImplConstr &args);
    ~RASTER() override;
    static ImplConstr newArgs() { return newPersArgs(RASTER_TYPE, 80, 8); }

    void noteSaved(PERS_OBJECT_FILE *file) override;
    void softRollback() override;
    void undoAll() override;
    void redoAll() override;
    Boolean isAcquired() override { return TRUE; }
    void freeStorage() override {}
    void clear() override;
    void commit() override;
    void softCommit() override;
    void merge() override;
    void mark() override;
    void build() override;
    void unBuild() override;
    void freeze() override;
    void defrozen() override;
    void open(Boolean) override {}
    void close(Boolean) override {}
    void rollback() override;
    void duplicate(PIX_STORE **copy) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE *copy) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy) override;
    void viewResolution(float *resolution) override;
    void setResolution(float newResolution) override;
    void viewUnmodPage(int32_t pageNumber, PAGE **page) override;
    void viewPreviousPage(int32_t pageNumber, PAGE **page) override;
    void viewMarkedPage(int32_t pageNumber, PAGE **page) override;
    void viewBuiltPage(int32_t pageNumber, PAGE **page) override;
    void viewPage(int32_t pageNumber, PAGE **page) override;
    void editPage(int32_t pageNumber, PAGE **page) override;
    void freePage(PAGE *page) override;
    void adjustLayerLevels(int32_t levelCount) override;
    void viewLayerPage(int32_t pageNumber, PAGE **page) override;
    void checkoutLayerPage(int32_t pageNumber, PAGE **page) override;
    void checkinLayerPage(PAGE *page) override;
    void setCurrLayerLevel(int32_t level) override;
    int32_t viewCurrLayerLevel() override;
    int32_t viewLayerLevelCount() override;
    void updateCurrentLayer() override;
    void switchToLayer(int32_t layerLevel, Boolean *layerUpdated) override;
    void flushCurrLayer(Boolean allAbove) override;
    void shallowRollback() override;
    void cleanup(int32_t priority) override;
    int32_t scaleFactor() override;
    Boolean viewStoreFlag() override;
    void setStoreFlag() override;
    void clearStoreFlag() override;
    void detachPageCache(PAGE_CACHE **cache_ptr) override;
    void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                  uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                  char *pattern, int32_t scale, Boolean option) override;
    void refreshCache() override;
    void viewModifiedPages(PAGES **pages) override;
    void viewAllPages(PAGES **pages) override;
    void viewLatestModifiedPages(PAGES **pages) override;
    Boolean canUndo() override;
    Boolean canRedo() override;
    void __updateEffectiveBBox(const BBOX &box) override;
    void acquire() override {}
    void readPageBody(PAGE *page) override;

    // One step of the cache's levels back and forward: the raster's own
    // undo and redo (the base's undo and redo are not a raster's).
    virtual void undoLatest();
    virtual void redoLatest();

    // Obtains the page cache for pages of the given size, keyed by a fresh
    // scratch name of the session.
    void attachPageCache(int32_t pageSize);

    PAGE_CACHE *viewPageCache() const { return pageCache; }
    int32_t viewBlockOffset() const { return blockOffset; }
    RASTER_DATA_RECORD *viewPixelBlock() const;

private:
    // Checks the stored record and the pixel block and sets the base
    // geometry, the disk file and the block offset from them.
    void setUpFromRecord();
    Boolean recordIsSound() const;
    // The block's offset, when the block has a sound place in the file;
    // 0 otherwise.
    int32_t placedBlockOffset();
    int32_t pageSize() const;
    int32_t pageCount() const;
    // The disk position of page n's bytes.
    int64_t pagePosition(int32_t pageNumber) const;
    // Writes the changed pages of the list into the pixel block.
    void writeChangedPages(PAGES *pages);
    // Fills a page the cache handed out when it still has to be read; on a
    // failure the page goes back and *page is null.
    void readIfNeeded(PAGE **page);
    void releaseCache();
    // The disk file under the raster's object file and the start of the
    // container sub-file that holds the object file's entities.
    void findDiskFile();

    int32_t blockOffset = 0;
    PAGE_CACHE *pageCache = nullptr;
    OS_FILE *osFile = nullptr;
    int32_t subFileStart = 0;
};
