/*
 * Keeps one page cache per key and counts its holders, so that callers asking for the same key
 * share the same pages. Both fetch overloads end in fetchByKey, which searches the list, then
 * shares, refuses or replaces what it finds, or makes a new cache on the manager's pool. Each
 * successful fetch adds one hold, to be given back through release, releaseAndRemoveUnheld or
 * releaseHold. Caches still held when the manager is destroyed move to a process-wide list, from
 * which releaseHold deletes them at the last release. Failures are left as pending errors, which
 * callers test after the call.
 */
#include "foundation/cache_manager.h"

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_key.h"
#include "foundation/page_pool.h"
#include "foundation/session_services.h"
#include "foundation/v787_file.h"

namespace {
const char WHERE_CONSTRUCTOR[] = "CACHE_MANAGER::CACHE_MANAGER()";
const char WHERE_FETCH[] = "CACHE_MANAGER::fetch( )";
constexpr int32_t POOL_BUDGET = 5000000;
constexpr int32_t MIN_UNDO_LEVELS = 1;
constexpr int32_t MAX_UNDO_LEVELS = 25;
}

// ---------------------------------------------------------------------------
// PAGE_CACHE_LIST

PAGE_CACHE_LIST::~PAGE_CACHE_LIST() { removeAll(); }

void PAGE_CACHE_LIST::viewFirst(PAGE_CACHE **out, Boolean *found)
{
    LL_Member member = nullptr;
    LINKED_LIST::viewFirst(&member, found);
    *out = *found ? static_cast<PAGE_CACHE *>(member) : nullptr;
}

// No cursor is passed, so the position of the walk lives in the list itself: a find or
// findByOwnerId made during another walk of the same list moves that walk too.
void PAGE_CACHE_LIST::viewNext(PAGE_CACHE **out, Boolean *found)
{
    LL_Member member = nullptr;
    LINKED_LIST::viewNext(&member, found);
    *out = *found ? static_cast<PAGE_CACHE *>(member) : nullptr;
}

// A linear search that compares keys one by one; *out is written only on a hit, so found has to be
// tested first.
void PAGE_CACHE_LIST::find(PAGE_CACHE_KEY *key, PAGE_CACHE **out, Boolean *found)
{
    CALL_GUARD guard;
    PAGE_CACHE *cache = nullptr;
    Boolean more = FALSE;
    for (viewFirst(&cache, &more); more; viewNext(&cache, &more)) {
        PAGE_CACHE_KEY *own = nullptr;
        cache->viewKey(&own);
        if (own != nullptr && own->isSameAs(key)) {
            *out = cache;
            *found = TRUE;
            return;
        }
    }
    *found = FALSE;
}

void PAGE_CACHE_LIST::findByOwnerId(int32_t id, PAGE_CACHE **out, Boolean *found)
{
    CALL_GUARD guard;
    PAGE_CACHE *cache = nullptr;
    Boolean more = FALSE;
    for (viewFirst(&cache, &more); more; viewNext(&cache, &more)) {
        if (cache->viewOwnerId() == id) {
            *out = cache;
            *found = TRUE;
            return;
        }
    }
    *found = FALSE;
}

void PAGE_CACHE_LIST::forEach(void (PAGE_CACHE::*step)(Boolean *))
{
    CALL_GUARD guard;
    PAGE_CACHE *cache = nullptr;
    Boolean more = FALSE;
    // The step's own Boolean is dropped; only a pending error ends the walk, and caches stepped
    // before it stay stepped.
    for (viewFirst(&cache, &more); more && !errorPending(); viewNext(&cache, &more)) {
        Boolean ok = FALSE;
        (cache->*step)(&ok);
    }
}

void PAGE_CACHE_LIST::undoEach() { forEach(&PAGE_CACHE::undo); }
void PAGE_CACHE_LIST::redoEach() { forEach(&PAGE_CACHE::redo); }
void PAGE_CACHE_LIST::undoAllEach() { forEach(&PAGE_CACHE::undoAll); }
void PAGE_CACHE_LIST::redoAllEach() { forEach(&PAGE_CACHE::redoAll); }

void PAGE_CACHE_LIST::releaseAll()
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    CACHE_MANAGER *manager = nullptr;
    if (session != nullptr)
        session->viewCacheManager(&manager);
    PAGE_CACHE *cache = nullptr;
    Boolean found = FALSE;
    // Starts again from the first member each time, because the body has just taken the previous
    // one off the list.
    for (viewFirst(&cache, &found); found; viewFirst(&cache, &found)) {
        remove();
        if (manager != nullptr)
            manager->release(cache);
    }
}

// ---------------------------------------------------------------------------
// CACHE_MANAGER

CACHE_MANAGER::CACHE_MANAGER()
{
    CALL_GUARD guard;
    // Leaving early keeps pool null, which fetchByKey later reports as an uninitialized session.
    if (errorPending())
        return;
    if (SESSION_SERVICES::current() == nullptr) {
        reportError(-19800, "session is not initialized", WHERE_CONSTRUCTOR);
        return;
    }
    // The session keeps 1 to 25 undo steps; a count outside that would
    // give caches too few level lists to open a step.
    defaultLevels = SESSION_SERVICES::current()->viewUndoLevelCount();
    if (defaultLevels < MIN_UNDO_LEVELS)
        defaultLevels = MIN_UNDO_LEVELS;
    if (defaultLevels > MAX_UNDO_LEVELS)
        defaultLevels = MAX_UNDO_LEVELS;
    pool = new (std::nothrow) PAGE_POOL(this, POOL_BUDGET);
    if (pool == nullptr)
        reportOutOfMemory(WHERE_CONSTRUCTOR);
}

namespace {

// The caches whose manager went while they were held, until their last
// holder lets them go: kept within reach, since a holder that never does
// (a store kept to the process's end) leaves them to the exit.
std::vector<PAGE_CACHE *> &orphanedCaches()
{
    // Allocated once and never freed, so the list still exists for a store that releases its cache
    // during static destruction.
    static auto *caches = new std::vector<PAGE_CACHE *>();
    return *caches;
}

} // namespace

// The caches go before the pool their pages come from.  A cache still held
// belongs to a pixel store that outlives the session: it stays for that
// store, which deletes it when it lets it go (releaseHold), and so does the
// pool its pages come from.
CACHE_MANAGER::~CACHE_MANAGER()
{
    CALL_GUARD guard;
    PAGE_CACHE *cache = nullptr;
    Boolean found = FALSE;
    for (caches.viewFirst(&cache, &found); found; caches.viewFirst(&cache, &found)) {
        // Taken off the list before the delete, so that the walk never returns to a destroyed
        // cache.
        caches.remove();
        if (cache->holders > 0) {
            cache->orphaned = TRUE;
            orphanedCaches().push_back(cache);
            continue;
        }
        delete cache;
    }
    PAGE_POOL::ownerGone(pool);
}

void CACHE_MANAGER::releaseHold(CACHE_MANAGER *manager, PAGE_CACHE *cache)
{
    CALL_GUARD guard;
    if (cache == nullptr)
        return;
    // Tested before the manager is looked at: an orphan is in no manager's list, and the manager
    // passed in may be null or a later session's. With two holders the first call only lowers the
    // count to 1; the second reaches 0, drops the orphan entry and deletes the cache.
    if (cache->orphaned) {
        if (cache->holders > 0)
            --cache->holders;
        if (cache->holders == 0) {
            std::vector<PAGE_CACHE *> &orphans = orphanedCaches();
            orphans.erase(std::remove(orphans.begin(), orphans.end(), cache), orphans.end());
            delete cache;
        }
        return;
    }
    if (manager != nullptr)
        manager->releaseAndRemoveUnheld(cache);
}

void CACHE_MANAGER::fetch(V787_FILE *file, int32_t pageSize, int32_t levels, PAGE_CACHE **out, Boolean *created)
{
    CALL_GUARD guard;
    PAGE_CACHE_KEY key;
    file->fillCacheKey(&key);
    if (errorPending())
        return;
    fetchByKey(&key, file, pageSize, levels, out, created);
}

void CACHE_MANAGER::fetch(PAGE_CACHE_KEY *key, int32_t pageSize, int32_t levels, PAGE_CACHE **out,
                          Boolean *created)
{
    CALL_GUARD guard;
    fetchByKey(key, nullptr, pageSize, levels, out, created);
}

void CACHE_MANAGER::fetchByKey(PAGE_CACHE_KEY *key, V787_FILE *file, int32_t pageSize, int32_t levels,
                               PAGE_CACHE **out, Boolean *created)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (pool == nullptr) {
        reportError(-19800, "session is not initialized", WHERE_FETCH);
        return;
    }
    PAGE_CACHE *cache = nullptr;
    Boolean found = FALSE;
    caches.find(key, &cache, &found);
    if (errorPending())
        return;
    if (levels == -1)
        levels = defaultLevels;
    // Only the lower bound applies to an explicit request: 0 becomes 1, while 40 is passed on
    // unchanged. The limit of 25 was applied to defaultLevels alone.
    if (levels < MIN_UNDO_LEVELS)
        levels = MIN_UNDO_LEVELS;
    if (found) {
        // Pages of another size would be overrun by the caller.
        if (cache->viewPageSize() != pageSize) {
            // A held cache cannot be swapped for one of another page size under its holders, so
            // the fetch fails with *out null. An unheld one falls through and is replaced.
            if (cache->holders > 0) {
                reportInvalidInvocation(WHERE_FETCH);
                // The level count of a cache is four more than the levels it is asked for: a
                // request for 1 matches a count of 5, one for 25 a count of 29.
                return;
            }
        } else if (cache->viewLevelCount() == levels + 4) {
            *created = FALSE;
            ++cache->holders;
            *out = cache;
            return;
        } else if (cache->holders > 0) {
            ++cache->holders;
            *out = cache;
            return;
        }
        // Reached only with no holders, when page size or level count differs; the old cache must
        // leave the list before the new one is added under the same key.
        caches.removeMember(cache);
        delete cache;
    }
    cache = checkedNew<PAGE_CACHE>(WHERE_FETCH, pageSize, key, levels, pool);
    if (cache == nullptr)
        return;
    // Null when fetched by key alone. A later fetch that shares this cache leaves the field as it
    // is.
    cache->file = file;
    caches.addAtEnd(cache);
    // A cache that could not be listed would never be found again, so it is deleted here; *out is
    // still null and the error stays for the caller.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete cache;
        return;
    }
    *created = TRUE;
    ++cache->holders;
    *out = cache;
}

void CACHE_MANAGER::releaseAndRemoveUnheld(PAGE_CACHE *cache)
{
    CALL_GUARD guard;
    if (cache == nullptr)
        return;
    release(cache);
    // An error raised while emptying the cache keeps it registered instead of deleting it.
    if (!errorPending() && cache->viewHolders() <= 0)
        remove(cache);
}

void CACHE_MANAGER::release(PAGE_CACHE *cache)
{
    CALL_GUARD guard;
    if (cache == nullptr)
        return;
    // The count never drops below 0, so releasing an unheld cache just empties it again. From 2
    // holders it falls to 1 and the pages stay untouched for the other holder.
    if (cache->holders > 0)
        --cache->holders;
    if (cache->holders > 0)
        return;
    cache->softAcquired = FALSE;
    cache->refreshCache();
}

void CACHE_MANAGER::remove(PAGE_CACHE *cache)
{
    CALL_GUARD guard;
    if (cache == nullptr)
        return;
    // Emptied while still registered, then unlisted, then deleted; the holder count is not
    // consulted, so other holders would be left with a dangling pointer.
    cache->refreshCache();
    caches.removeMember(cache);
    delete cache;
}

// The cache keeps its place in the list: find compares keys afresh on each search, so nothing
// needs reordering.
void CACHE_MANAGER::rekey(PAGE_CACHE *cache, PAGE_CACHE_KEY *key)
{
    CALL_GUARD guard;
    if (cache != nullptr)
        cache->setKey(key);
}
