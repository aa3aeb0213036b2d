// RASTER_FILE: the pixel store that lives inside a persistent object file.
// Its geometry is its stored record and its pixels are PAGE objects, one per
// tile, stored as persistent objects of its data file and listed in a
// persistent page list; they are saved, committed and rolled back with
// everything else in that file.  Pictures, image clips, masks, brushes,
// patterns and textures keep their pixels in raster files.
//
// A raster file has no history of its own: it keeps its pages, counts who
// holds them (a page leaves memory when its last holder frees it), fetches
// missing pages from a source store, and keeps in memory copies of pages as
// they were before the current changes (the previous pages).
//
// Stored record (type 196, 84 bytes): the shared raster record at 4
// (raster_record.h), bytes per pixel at 60, pages-on-demand at 61, the store
// flag at 62.  Reference 1: the page list (PAGES).
#pragma once

#include <cstdint>

#include "pixels/pix_store.h"

class PAGE;
class PAGES;

constexpr int32_t RASTER_FILE_TYPE = 196;

class RASTER_FILE : public PIX_STORE {
public:
    // Rebuilds a stored raster file; its pages live in its own file.
    explicit RASTER_FILE(const ImplConstr &args);
    // A new raster file whose pages will live in data_file.
    RASTER_FILE(Boolean, PERS_OBJECT_FILE *data_file, const ImplConstr &args);
    // The same, with the pages made as copies of the source's.
    RASTER_FILE(PIX_STORE *src, PERS_OBJECT_FILE *data_file, const ImplConstr &args);
    ~RASTER_FILE() override;
    static ImplConstr newArgs() { return newPersArgs(RASTER_FILE_TYPE, 84, 8); }

    void noteSaved(PERS_OBJECT_FILE *file) override;
    void transferModifiedPages(PAGES *pages) override;
    void undo(PAGES **pages, Boolean *stepTaken) override;
    void softRollback() override {}
    void redo(PAGES **pages, Boolean *stepTaken) override;
    void undoAll() override;
    void redoAll() override;
    void setSrcRasterFile(PIX_STORE *store) override;
    void setPicture(STORE_PICTURE *picture) override;
    Boolean isSoftAcquired() override { return softAcquired; }
    Boolean isAcquired() override { return openCount > 0 ? TRUE : FALSE; }
    void freeStorage() override;
    void clear() override;
    void commit() override;
    void softCommit() override {}
    void merge() override;
    void mark() override;
    void open(Boolean readOnly) override;
    void close(Boolean readOnly) override;
    void softAcquire(int32_t mode) override;
    void rollback() override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE *copy) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy) override;
    // A copy in a new simple store of the session, open for editing.
    void duplicate(PIX_STORE **copy) override;
    using PIX_STORE::duplicate;
    void viewScratchStore(PIX_STORE **store) override;
    void changeTo(TY_PATH *path) override;
    void switchTo(TY_PATH *path) override;
    // A raster file has no file of its own: no path, and nothing to say.
    TY_PATH viewPathName() override;
    void renameTo(TY_PATH *) override {}
    void verifyIdentity(char *, Boolean *) override {}
    void viewResolution(float *resolution) override;
    void setResolution(float newResolution) override;
    void removePreviousPages() override;
    void viewUnmodPage(int32_t pageNumber, PAGE **page) override;
    void viewPreviousPage(int32_t pageNumber, PAGE **page) override;
    void viewMarkedPage(int32_t pageNumber, PAGE **page) override;
    void viewPage(int32_t pageNumber, PAGE **page) override;
    void editPage(int32_t pageNumber, PAGE **page) override;
    void editPageIfCached(int32_t pageNumber, PAGE **page, Boolean *cached) override;
    void freePage(PAGE *page) override;
    int32_t scaleFactor() override;
    Boolean viewStoreFlag() override;
    void setStoreFlag() override;
    void clearStoreFlag() override;
    void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                  uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                  char *pattern, int32_t scale, Boolean pagesOnDemand) override;
    void refreshCache() override;
    void viewModifiedPages(PAGES **pages) override;
    void viewAllPages(PAGES **pages) override;
    void viewLatestModifiedPages(PAGES **pages) override;
    void __updateEffectiveBBox(const BBOX &box) override;
    void acquire() override;
    void release() override;
    void viewPageIfCached(int32_t pageNumber, PAGE **page, Boolean *cached) override;
    void updatePage(PAGE *page) override;

    // The class's own page access at a level type (3: for editing).
    void getPage(int32_t levelType, int32_t pageNumber, PAGE **page);
    void getPreviousPage(int32_t pageNumber, PAGE **page);
    void getPageIfCached(int32_t levelType, int32_t pageNumber, PAGE **page, Boolean *found);

    PAGES *viewPageList() const;
    int32_t viewOpenCount() const { return openCount; }
    int32_t viewEditCount() const { return editCount; }

private:
    void initTransient(PERS_OBJECT_FILE *data_file, PIX_STORE *src, const char *where);
    // Sets the base geometry from a sound stored record.
    void setUpFromRecord();
    PIX_STORE *viewSource();
    int32_t pageSize() const;
    // A new page n in the data file, filled from the source when there is
    // one; on a failure nothing is left behind.
    void makePage(int32_t pageNumber, PAGES *list, const char *where, PAGE **out);
    void fillFromSource(PAGE *page, PIX_STORE *source);
    void fillPrevious(PAGE *previous, PAGE *current);
    // Removes every page of a list from it and deletes it.
    void deletePages(PAGES *list);
    void dropPage(PAGE *page);
    // Deletes every previous page, warning under `where` for one still held.
    void dropPreviousPages(const char *where);

    int32_t openCount = 0;
    int32_t editCount = 0;
    PIX_STORE *srcStore = nullptr;
    PERS_OBJECT_FILE *dataFile = nullptr;
    PAGES *previousPages = nullptr;
    Boolean softAcquired = FALSE;
};
