// FAST_RASTER: a pixel store whose pages live only in memory, in a page
// cache taken from the session's cache manager, with the cache's undo,
// marked, built, frozen and layer levels.  New pages are filled with the
// fill pixel given at creation, or zero.  Nothing of a fast raster is ever
// written to a file.  Operation layers keep their start and current stores
// in fast rasters; the picture keeps its region mask in one.
#pragma once

#include <cstdint>

#include "pixels/pix_store.h"

class PAGE_CACHE;

class FAST_RASTER : public PIX_STORE {
public:
    FAST_RASTER();
    // A fast raster whose unfilled pages come from the owner store.
    explicit FAST_RASTER(PIX_STORE *owner);
    ~FAST_RASTER() override;

    void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                  uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                  char *fillPixel, int32_t scale, Boolean option) override;

    void viewUnmodPage(int32_t pageNumber, PAGE **page) override;
    void viewPreviousPage(int32_t pageNumber, PAGE **page) override;
    void viewMarkedPage(int32_t pageNumber, PAGE **page) override;
    void viewBuiltPage(int32_t pageNumber, PAGE **page) override;
    void viewPage(int32_t pageNumber, PAGE **page) override;
    void editPage(int32_t pageNumber, PAGE **page) override;
    void freePage(PAGE *page) override;
    void readPageBody(PAGE *page) override;

    void undo(PAGES **pages, Boolean *stepTaken) override;
    void redo(PAGES **pages, Boolean *stepTaken) override;
    void undoAll() override;
    void redoAll() override;
    void softRollback() override;
    void softCommit() override;
    void rollback() override;
    void shallowRollback() override;
    void commit() override;
    void merge() override;
    void mark() override;
    void build() override;
    void unBuild() override;
    void freeze() override;
    void defrozen() override;
    void refreshCache() override;
    void cleanup(int32_t priority) override;
    // Layers: the cache's layer lists; a layer page still to be filled is
    // filled as any other page.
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
    void viewCachedPageMinMax(uint32_t tileRowCount, uint32_t tileColCount, BBOX &tileMinMax) override;

    void viewModifiedPages(PAGES **pages) override;
    void viewAllPages(PAGES **pages) override;
    void viewLatestModifiedPages(PAGES **pages) override;
    Boolean canUndo() override;
    Boolean canRedo() override;

    void open(Boolean forBrowsing) override;
    void close(Boolean forBrowsing) override;
    void acquire() override;
    Boolean isAcquired() override { return openCount > 0 ? TRUE : FALSE; }
    void freeStorage() override;
    void clear() override;

    void viewResolution(float *resolution) override { *resolution = xResolution; }
    void setResolution(float newResolution) override { xResolution = yResolution = newResolution; }
    void setPicture(STORE_PICTURE *picture_in) override { picture = picture_in; }
    Boolean viewStoreFlag() override { return storeFlag; }
    void setStoreFlag() override { storeFlag = TRUE; }
    void clearStoreFlag() override { storeFlag = FALSE; }

    void duplicate(PIX_STORE **copy) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE *copy) override;

    // Every edited page is also copied into the cache's base level.
    virtual void setCopyToBase() { copyToBase = TRUE; }
    virtual void setOwner(PIX_STORE *store) { owner = store; }
    virtual void viewOwner(PIX_STORE **store) { *store = owner; }

    int32_t viewOpenCount() const { return openCount; }
    int32_t viewPlainOpenCount() const { return plainOpenCount; }
    PAGE_CACHE *viewPageCache() const { return pageCache; }

private:
    // Hands out a page of the cache, filled when it still has to be.
    void fillIfNeeded(PAGE *page);
    // The cache's layer page, with or without check-out, filled when new.
    void viewLayerPageOf(int32_t pageNumber, PAGE **page, Boolean checkout, const char *where);
    void releaseCache();

    int32_t openCount = 0;
    int32_t plainOpenCount = 0;
    float xResolution = 0.0f;
    float yResolution = 0.0f;
    int32_t pageSize = 0;
    unsigned char *fillPixel = nullptr;
    PAGE_CACHE *pageCache = nullptr;
    PIX_STORE *owner = nullptr;
    Boolean storeFlag = TRUE;
    Boolean copyToBase = FALSE;
};
