// A page: a fixed number of bytes with a page number, the unit in which the
// paged containers, the page caches and the raster stores move data between
// memory, scratch files and disk.
//
// A page is a persistent object (type 195) so that a raster file can keep
// its pages in a persistent object file; there its bytes are the elements of
// its data array (a PAGE_DATA_ARRAY in reference slot 1, its page body).  A
// pool page, made for a page cache, lives only in memory and takes its
// buffer from the session's page pool.
//
// Stored record: bytes 4-7 the page number (-1 until numbered), bytes 8-11
// the page size; one reference slot, the data array.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/persd_array.h"
#include "foundation/types.h"

class PERS_OBJECT_FILE;
class RASTER_FILE;

constexpr int32_t PAGE_TYPE = 195;
constexpr int32_t PAGE_BODY_BYTES = 12;
constexpr int32_t PAGE_REF_BYTES = 8;

class PAGE : public PERS_OBJECT {
public:
    // A page of a raster file stored in `file`; the raster file is not kept.
    PAGE(RASTER_FILE *raster, PERS_OBJECT_FILE *file, int32_t pageSize, const ImplConstr &args);
    // Rebuilds a stored page (the object factory).
    explicit PAGE(const ImplConstr &args);
    // A pool page: a buffer from the session's page pool, its content
    // still to be read (notLoaded).  The buffer is zero-filled unless
    // `cleared` is FALSE, for a maker that fills every byte itself.
    PAGE(int32_t pageSize, const ImplConstr &args, Boolean cleared = TRUE);
    ~PAGE() override;

    // The persistent arguments of a new page.
    static ImplConstr newArgs() { return newPersArgs(PAGE_TYPE, PAGE_BODY_BYTES, PAGE_REF_BYTES); }

    // The stored reference count less one: the change test leaves the data
    // array, the page body, out.
    int32_t viewRefCount() override;

    int32_t viewPageNo() const;
    void setPageNo(int32_t n);
    int32_t viewPageSize() const;

    // Copies the source's bytes into this page; the content is then loaded.
    void copyData(PAGE *source);
    // Brings the data array's bytes in when they are not in memory.
    void loadData();
    void reReadData();
    // Stores the data array and the page through the page's file (or the
    // owner file) and makes the array its page body.
    void attachData();
    // Lets go of the bytes.
    void freeData();
    // Takes the other page's stored identity and that of its data array.
    void adoptIdentity(PAGE *other);
    void detachIdentity();
    // Copies a sampled block of pixels from the source page: every `step`th
    // pixel of every `step`th row, from (sourceX, sourceY) on, into rows of
    // this page from (targetX, targetY) on.  Lengths and coordinates are in
    // pixels; every target row is filled from targetX to its end, and the
    // copy stops at the end of either page.
    void copyPixels(PAGE *source, int32_t bytesPerPixel, int32_t sourceRowLength, int32_t sourceX,
                    int32_t sourceY, int32_t targetRowLength, int32_t targetX, int32_t targetY,
                    int32_t step);
    void setData(unsigned char *bytes) { data = bytes; }

    // Kept in memory only.
    int32_t readStamp = 0;       // commit stamp of the container when the bytes were read
    int32_t holdCount = 0;       // holders handed the page and not done with it
    int32_t ageStamp = 0;        // write-out and eviction touch pages at most this old
    int32_t scratchOffset = -1;  // offset of its copy in its level list's scratch file
    unsigned char *data = nullptr;
    Boolean changedInStep = FALSE;  // changed, or copied up, in the cache's open step
    // The undo step (its serial) in which the page came into the working
    // level with no earlier version kept in that step's list; 0 when one
    // was kept or no step was open.  A view or a collapse before that step
    // must not see it.
    int64_t enteredStep = 0;
    Boolean notLoaded = FALSE;      // the bytes do not yet hold the page's content
    Boolean modified = FALSE;
    Boolean dirty = FALSE;          // the bytes are not (yet) in the scratch file
    Boolean inLoadedList = FALSE;
    Boolean ownsDataArray = FALSE;
    // A list gave the page up while it was held: it is deleted when its last
    // holder frees it.
    Boolean parked = FALSE;
    PERS_OBJECT_FILE *ownerFile = nullptr;

private:
    // The data array in slot 1, or null.
    PERS_OBJECT *dataArray() const;
    unsigned char *arrayBytes() const;
    void initFields();
    // Pages of type 195 grown by an upgraded layout keep the page's part at
    // bytes 4-11 and one reference slot.
    void upgradeLayout();
    // Set when the page was constructed: a pool page's buffer goes back to
    // the pool, a raster-file page's bytes belong to its data array.
    Boolean poolPage = FALSE;
};
