// The session's registry of page caches.  Every paged container and every
// paged in-memory store asks it for the page cache of what it serves, by
// key; two containers over the same sub-file share one cache, whose holders
// the manager counts.  It also owns the session's page pool.
//
// A cache stays registered from the fetch that made it until remove, or
// until a later fetch under its key replaces it; released by its last
// holder it waits, emptied, for the next fetch.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/types.h"

class PAGE_CACHE;
class PAGE_CACHE_KEY;
class PAGE_POOL;
class V787_FILE;

// A list of page caches in the order they were added; it does not own them.
class PAGE_CACHE_LIST : public LINKED_LIST {
public:
    PAGE_CACHE_LIST() = default;
    ~PAGE_CACHE_LIST() override;

    void viewFirst(PAGE_CACHE **out, Boolean *found);
    void viewNext(PAGE_CACHE **out, Boolean *found);
    void addAtEnd(PAGE_CACHE *cache) { LINKED_LIST::addAtEnd(cache); }
    void removeMember(PAGE_CACHE *cache) { LINKED_LIST::removeMember(cache); }

    // The first cache whose key has the same creation time, path and
    // sub-file id.
    void find(PAGE_CACHE_KEY *key, PAGE_CACHE **out, Boolean *found);
    void findByOwnerId(int32_t id, PAGE_CACHE **out, Boolean *found);
    // Steps every listed cache, in order; an error stops the walk.
    void undoEach();
    void redoEach();
    void undoAllEach();
    void redoAllEach();
    // Takes every cache off the list and releases it to the session's
    // manager.
    void releaseAll();

private:
    void forEach(void (PAGE_CACHE::*step)(Boolean *));
};

class CACHE_MANAGER {
public:
    CACHE_MANAGER();
    virtual ~CACHE_MANAGER();
    CACHE_MANAGER(const CACHE_MANAGER &) = delete;
    CACHE_MANAGER &operator=(const CACHE_MANAGER &) = delete;

    // The cache of the file's sub-file, or of a key; levels -1 asks for the
    // default number of undo levels.  A cache found under the key and held
    // is shared as it is: callers size what they keep per level by the
    // cache's own level count, never by what they asked for.
    void fetch(V787_FILE *file, int32_t pageSize, int32_t levels, PAGE_CACHE **out, Boolean *created);
    void fetch(PAGE_CACHE_KEY *key, int32_t pageSize, int32_t levels, PAGE_CACHE **out, Boolean *created);
    // Drops one hold; the last one empties the cache, which stays registered.
    void release(PAGE_CACHE *cache);
    // Empties, unregisters and deletes the cache, held or not.
    void remove(PAGE_CACHE *cache);
    // Drops one hold, and removes the cache when that was the last one.
    void releaseAndRemoveUnheld(PAGE_CACHE *cache);
    // A holder's release through whichever manager is the session's now:
    // a cache whose own manager went first goes with its last holder.
    static void releaseHold(CACHE_MANAGER *manager, PAGE_CACHE *cache);
    // The cache's file was renamed.
    void rekey(PAGE_CACHE *cache, PAGE_CACHE_KEY *key);

    // The pool every cache page and persistent-object block comes from;
    // null when the manager could not make it.
    PAGE_POOL *viewPool() const { return pool; }
    // Undo levels of a cache fetched with -1 levels.
    int32_t viewDefaultLevels() const { return defaultLevels; }
    PAGE_CACHE_LIST *viewCaches() { return &caches; }

private:
    void fetchByKey(PAGE_CACHE_KEY *key, V787_FILE *file, int32_t pageSize, int32_t levels, PAGE_CACHE **out,
                    Boolean *created);

    PAGE_POOL *pool = nullptr;
    PAGE_CACHE_LIST caches;
    int32_t defaultLevels = 1;
};
