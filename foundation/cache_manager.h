// The session's registry of page caches.  Every paged container and every
// paged in-memory store asks it for the page cache of what it serves, by
// key; two containers over the same sub-file share one cache, whose holders
// the manager counts.  It also owns the session's page pool.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class PAGE_POOL;

class CACHE_MANAGER {
public:
    CACHE_MANAGER();
    virtual ~CACHE_MANAGER();
    CACHE_MANAGER(const CACHE_MANAGER &) = delete;
    CACHE_MANAGER &operator=(const CACHE_MANAGER &) = delete;

    // The pool every cache page and persistent-object block comes from;
    // null when the manager could not make it.
    PAGE_POOL *viewPool() const { return pool; }
    // Undo levels of a cache fetched with -1 levels.
    int32_t viewDefaultLevels() const { return defaultLevels; }

private:
    PAGE_POOL *pool = nullptr;
    int32_t defaultLevels = 1;
};
