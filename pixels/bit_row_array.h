// BIT_ROW_ARRAY: a two-dimensional bit mask (type 50) whose rows of 32-bit
// words live in the 64 KB pages of a store of one-byte pixels: block k is
// page k, holding rowsPerBlock whole rows one after the other.  Rows are
// handed out as a ring of ten BIT_ROW views; at most eight pages are held
// at a time (the oldest taken leaves first), so a view stays valid until
// ten more rows have been asked for or its page has left that cache.  (A
// tile's rows span several pages, and a walk tile by tile comes back to
// them for the next tile across.)  Pages are taken for editing: every
// bit written through a view changes the store.
//
// Stored body (20 bytes): rows at 4, words per row at 8, rows per block at
// 12, blocks at 16.  Reference 1: the block store.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

class BIT_ROW;
class OP_RASTER_MGR;
class PAGE;
class PIX_STORE;

constexpr int32_t BIT_ROW_ARRAY_TYPE = 50;

class BIT_ROW_ARRAY : public PERS_OBJECT {
public:
    // A new, clear array; its block store comes from the manager's file,
    // or is a scratch store of the session without one.
    BIT_ROW_ARRAY(int32_t words_per_row, int32_t rows, OP_RASTER_MGR *mgr, const ImplConstr &args);
    // Rebuilds a stored array (the object factory).
    explicit BIT_ROW_ARRAY(const ImplConstr &args);
    ~BIT_ROW_ARRAY() override;
    static ImplConstr newArgs() { return newPersArgs(BIT_ROW_ARRAY_TYPE, 20, 8); }

    // The view slot that now shows row r; the caller dereferences it at
    // once.  A row outside the array reports an error and gives the first
    // slot.
    BIT_ROW **viewRow(int32_t r);
    // Every bit cleared (the block store made anew).
    void clearAll();
    void duplicate(OP_RASTER_MGR *op_raster_mgr_ptr, BIT_ROW_ARRAY **copy);

    int32_t viewRows() const;
    int32_t viewWordsPerRow() const;
    int32_t viewRowsPerBlock() const;
    int32_t viewBlocks() const;
    PIX_STORE *viewStore() const;

    // Made part of a file: rows kept in a scratch store of the session (an
    // array made away from any file) move into the file's own raster
    // manager.  A scratch store is never written, and the array would read
    // back without its rows.
    void noteLocation(int32_t data_address) override;

private:
    void _createStore(int32_t width, int32_t height, const char *where);
    void _releaseStore();
    void _assignRows(const char *where);
    void freeCachedPages();

    OP_RASTER_MGR *rasterMgr = nullptr;
    int32_t rowBytes = 0;
    static constexpr int32_t CACHED_PAGES = 8;
    PAGE *cachedPage[CACHED_PAGES] = {};
    int32_t cachedBlock[CACHED_PAGES] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The slot the next page taken goes to (the oldest once all are held).
    int32_t nextSlot = 0;
    // The store the held pages came from.  An unload empties the reference
    // slots before the array goes, yet the holds still belong to that store.
    PIX_STORE *pagesFrom = nullptr;
    BIT_ROW **rowViews = nullptr;
    int16_t nextView = 0;
};
