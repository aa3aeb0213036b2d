// SIMPLE_RASTER: the plain scratch pixel store: one level, no history,
// pages kept in memory by a PAGE_LIST_MGR that can write unheld pages out
// to its scratch file (cleanup).  Pages appear on first use, filled with
// the background pixel, or a repeating pattern that tiles the whole store
// without seams, or zero.  It is never stored in an object file.
#pragma once

#include <cstdint>

#include "pixels/pix_store.h"

class PAGE_LIST_MGR;
class PAGE_POOL;
class TY_PATH;
typedef TY_PATH SIMPLE_RASTER_PATH;

class SIMPLE_RASTER : public PIX_STORE {
public:
    // Pages go to a scratch file on the path (null: memory only).
    explicit SIMPLE_RASTER(SIMPLE_RASTER_PATH *path);
    ~SIMPLE_RASTER() override;

    Boolean isSimpleStore() override { return TRUE; }
    Boolean isAcquired() override { return openCount > 0 ? TRUE : FALSE; }
    void freeStorage() override;
    void clear() override;
    void commit() override {}
    void open(Boolean readOnly) override;
    void close(Boolean readOnly) override;
    void acquire() override;
    // A copy in a new simple store of the session, with this store's
    // pattern, open for editing.
    void duplicate(PIX_STORE **copy) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE *copy) override;
    // With a manager, a copy in a new in-memory raster, which has no
    // pattern; without one, as duplicate(copy).
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy) override;
    // The scratch file of the store's pages; empty when they stay in memory.
    TY_PATH viewPathName() override;
    void viewResolution(float *value) override { *value = resolution; }
    void setResolution(float value) override { resolution = resolution2 = value; }
    void viewPage(int32_t pageNumber, PAGE **page) override;
    void editPage(int32_t pageNumber, PAGE **page) override;
    void createPage(int32_t pageNumber, PAGE **page) override;
    void setWholePageWrites(Boolean on) override { wholePageWrites = on; }
    void readyPagesForWriting() override;
    void freePage(PAGE *page) override;
    void cleanup(int32_t priority) override;
    Boolean viewStoreFlag() override { return storeFlag; }
    void setStoreFlag() override { storeFlag = TRUE; }
    void clearStoreFlag() override { storeFlag = FALSE; }
    void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                  uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                  char *background, int32_t scale, Boolean option) override;
    void viewCachedPageMinMax(uint32_t tileRowCount, uint32_t tileColCount, BBOX &tileMinMax) override;
    // Copies this store's page of the same number into the page.
    void readPageBody(PAGE *page) override;

    void getPage(int32_t pageNumber, PAGE **page);
    // Takes over the pattern pixels (freed with the store).
    void setPattern(char *pixels, uint32_t width, uint32_t height, Otype type);
    void _duplicatePattern(SIMPLE_RASTER *target);
    // A copy in a new simple store that keeps the pattern.
    virtual void duplicateWithPattern(PIX_STORE **copy);
    void discardPage(PAGE *page);

    int32_t viewOpenCount() const { return openCount; }
    int32_t viewEditCount() const { return editCount; }

private:
    void fillFromPattern(PAGE *page, int32_t pageNumber);

    int32_t openCount = 0;
    int32_t editCount = 0;
    float resolution = 0.0f;
    float resolution2 = 0.0f;
    int32_t pageSize = 0;
    Boolean storeFlag = TRUE;
    unsigned char *pattern = nullptr;
    uint32_t patternWidth = 0;
    uint32_t patternHeight = 0;
    Otype patternType = 0;
    PAGE_LIST_MGR *pageListMgr = nullptr;
    PAGE_POOL *pagePool = nullptr;
    unsigned char *background = nullptr;
    Boolean wholePageWrites = FALSE;
};
