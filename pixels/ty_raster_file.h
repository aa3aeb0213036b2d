// TY_RASTER_FILE: the native raster file, a pixel store kept in a file of
// its own.  It is one sub-file of the paged container (V787_FILE) whose
// application header is the 100-byte raster header (raster_record.h) and
// whose pages are the store's tiles, one page per tile.  The container does
// everything about levels, undo, layers, caching, commit and rollback; this
// class adds the header, the store's geometry and the rules of opening,
// acquiring and soft acquiring that guard the container's operations.
//
// Everything read from a file is checked before use: the header's magic,
// version and geometry, and that the container's pages are exactly the
// store's tiles.
#pragma once

#include <cstdint>

#include "foundation/v787_file.h"
#include "pixels/pix_store.h"

class TY_PATH;
typedef TY_PATH RASTER_FILE_PATH;

class TY_RASTER_FILE : public PIX_STORE, public V787_RAW_OWNER {
public:
    // A store over a new container on that path (file id 0); nothing is
    // opened or created.
    explicit TY_RASTER_FILE(RASTER_FILE_PATH *path);
    // A store in a further sub-file of the other container's disk file.
    explicit TY_RASTER_FILE(V787_FILE *other);
    ~TY_RASTER_FILE() override;

    // ---- Opening and transactions.
    void open(Boolean readOnly) override;
    void close(Boolean readOnly) override;
    void acquire() override;
    void release() override;
    void softAcquire(int32_t mode) override;
    void commit() override;
    void rollback() override;
    void freeStorage() override;
    void clear() override;
    Boolean isAcquired() override { return openCount > 0 ? TRUE : FALSE; }
    Boolean isSoftAcquired() override { return softAcquired; }
    Boolean isNativeFile() override { return TRUE; }
    void setSrcRasterFile(PIX_STORE *store) override;
    void setPicture(STORE_PICTURE *picture) override;

    // ---- Header values.
    void viewResolution(float *resolution) override;
    void setResolution(float newResolution) override;
    int32_t scaleFactor() override;
    Boolean viewStoreFlag() override;
    void setStoreFlag() override;
    void clearStoreFlag() override;
    void __updateEffectiveBBox(const BBOX &box) override;
    void verifyIdentity(char *buffer, Boolean *isPixStore) override;

    // ---- Creation.
    void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                  uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                  char *backgroundPixel, int32_t scale, Boolean option) override;
    void _createFrom(PIX_STORE *store) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE *copy) override;
    // A copy in a new temporary store of the session, open for editing; the
    // caller gives it back through the session.
    void duplicate(PIX_STORE **copy) override;
    // Whatever the manager, a copy in a new in-memory raster.
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy) override;
    void viewScratchStore(PIX_STORE **store) override;

    // ---- Pages.
    void viewUnmodPage(int32_t pageNumber, PAGE **page) override;
    void viewPreviousPage(int32_t pageNumber, PAGE **page) override;
    void viewMarkedPage(int32_t pageNumber, PAGE **page) override;
    void viewBuiltPage(int32_t pageNumber, PAGE **page) override;
    void viewPage(int32_t pageNumber, PAGE **page) override;
    void editPage(int32_t pageNumber, PAGE **page) override;
    void editPageToOverwrite(int32_t pageNumber, PAGE **page) override;
    void createPage(int32_t pageNumber, PAGE **page) override;
    void editPageIfCached(int32_t pageNumber, PAGE **page, Boolean *cached) override;
    void editPageWithLayerStamp(int32_t pageNumber, PAGE **page) override;
    void freePage(PAGE *page) override;
    void readPageBody(PAGE *page) override;
    void viewModifiedPages(PAGES **pages) override;
    void viewAllPages(PAGES **pages) override;
    void viewLatestModifiedPages(PAGES **pages) override;
    void transferModifiedPages(PAGES *pages) override;
    void viewCachedPageMinMax(uint32_t tileRowCount, uint32_t tileColCount, BBOX &tileMinMax) override;

    // ---- Levels.
    void undo(PAGES **pages, Boolean *stepTaken) override;
    void redo(PAGES **pages, Boolean *stepTaken) override;
    void undoAll() override;
    void redoAll() override;
    void merge() override;
    void softCommit() override;
    void softRollback() override;
    void shallowRollback() override;
    void mark() override;
    void build() override;
    void unBuild() override;
    void freeze() override;
    void defrozen() override;
    void updateFrozenLevelFrom(PIX_STORE *srcStore) override;
    void commitFrozenLevel() override;
    void cleanup(int32_t priority) override;
    void refreshCache() override;
    Boolean canUndo() override;
    Boolean canRedo() override;
    Boolean isModified() override;

    // ---- Layers.
    void adjustLayerLevels(int32_t levelCount) override;
    void viewLayerPage(int32_t pageNumber, PAGE **page) override;
    void checkoutLayerPage(int32_t pageNumber, PAGE **page) override;
    void checkinLayerPage(PAGE *page) override;
    void setCurrLayerLevel(int32_t level) override;
    int32_t viewCurrLayerLevel() override;
    int32_t viewLayerLevelCount() override;
    void ensureUpperLayer(const BBOX updateBox) override;
    void updateCurrentLayer() override;
    void switchToLayer(int32_t layerLevel, Boolean *layerUpdated) override;
    void flushCurrLayer(Boolean allAbove) override;

    // ---- The file.
    void changeTo(OS_FILE *sharedOsFile) override;
    void changeTo(TY_PATH *path) override;
    void switchTo(TY_PATH *path) override;
    void renameTo(TY_PATH *path) override;
    void verifyFile(Boolean *isValid) override;
    void updateLinkInfo() override;
    void setFileOffset(int32_t offset) override;
    void setFileId(int32_t fileId) override;
    int32_t viewFileOffset() override;
    int32_t viewFileId() override;
    void fixedFile(Boolean fixed) override;
    // The container's disk file, null without a container.
    OS_FILE *viewOsFile() override;
    // The disk file's path; empty when there is none.
    TY_PATH viewPathName() override;

    // The layout of page n in the packed colour-only form of sub-files 1 and
    // 2: its offset, the tile clipped to the store, colour bytes per pixel
    // and the tile's whole box.
    void viewPageLayout(int32_t page, int32_t *offset, int32_t *width, int32_t *height,
                        int32_t *colourBytes, BBOX *tileBox) override;

    // Whether each pixel of the packed sub-files keeps its opacity byte
    // (the header's opacity flag).
    Boolean packsOpacity() override;
    // For a store not created yet: whether its packed form is to keep each
    // pixel's opacity.  Copies made by `duplicate` keep the same form.
    void keepOpacity(Boolean keep) { opacityPlanned = keep; }
    // The bytes the packed form of the whole store takes.
    void viewPackedByteCount(uint64_t *count);

    // Own operations.
    void readHeader();
    void viewFileLength(int32_t *length);
    void linkTo(TY_RASTER_FILE *other);
    V787_FILE *viewContainer() const { return container; }
    int32_t viewOpenCount() const { return openCount; }
    int32_t viewEditCount() const { return editCount; }
    const unsigned char *viewHeader() const { return header; }

protected:
    // Checks a header read from the container: magic, version, geometry
    // and that the container's pages are the store's tiles.
    void _validate(const unsigned char *candidate);

    int32_t openCount = 0;
    int32_t editCount = 0;
    PIX_STORE *srcStore = nullptr;
    V787_FILE *container = nullptr;
    unsigned char *header = nullptr;
    Boolean softAcquired = FALSE;
    Boolean opacityPlanned = FALSE;

private:
    void keepOneCommit();
    // Page access at one of the container's level types.
    void viewPageAt(int32_t levelType, int32_t pageNumber, PAGE **page, const char *where);
    Boolean requireOpen(const char *where);
    Boolean requireEditor(const char *where);
    Boolean requireLevels(const char *where);
    void freeHeader();
    void resetState();
    // Writes the in-memory header into the container's application header.
    void storeHeader(Boolean writeThrough);
    // The container just made with its name kept aside gets its header and
    // then its name; FALSE, with the header freed and the container
    // destroyed, when that fails.
    Boolean publishCreatedContainer();
};
