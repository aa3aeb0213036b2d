// The identity of a sub-file for the page-cache registry: the creation time
// written in the sub-file's header, the path of its disk file and its
// sub-file id.  Two sub-files are the same for the cache when all three
// agree.  A container fills a key with `V787_FILE::fillCacheKey`; stores
// that live only in memory make one on a fresh scratch path.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class TY_PATH;

class PAGE_CACHE_KEY {
public:
    // Creation time 0, no path, sub-file id 0.
    PAGE_CACHE_KEY();
    // Takes a copy of the path (null allowed).  Out of memory: code 1.
    PAGE_CACHE_KEY(int32_t creationTime, const TY_PATH *path, int32_t fileId);
    // Deletes the path copy.
    virtual ~PAGE_CACHE_KEY();
    PAGE_CACHE_KEY(const PAGE_CACHE_KEY &) = delete;
    PAGE_CACHE_KEY &operator=(const PAGE_CACHE_KEY &) = delete;

    // Replaces all three fields, taking a copy of the path.  Out of memory:
    // code 1, and the key keeps its former fields.
    void set(int32_t creationTime, const TY_PATH *path, int32_t fileId);
    // Takes the other key's creation time, a copy of its path and its id.
    void copyFrom(const PAGE_CACHE_KEY *other);

    // True when creation time, path text (exact) and sub-file id agree.
    Boolean isSameAs(const PAGE_CACHE_KEY *other) const;

    int32_t viewCreationTime() const { return creationTime; }
    // The key's own path copy, or null.
    const TY_PATH *viewPath() const { return path; }
    int32_t viewFileId() const { return fileId; }

private:
    int32_t creationTime = 0;
    TY_PATH *path = nullptr;
    int32_t fileId = 0;
};
