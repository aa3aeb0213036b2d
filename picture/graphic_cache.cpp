/*
 * Holds up to two pixel stores per cache and moves them between the current and the previous slot
 * by pointer, without copying pixels. The list runs such exchanges over its caches; it saves its
 * position before a walk and pops it afterwards, so each push needs its pop on every way out.
 */
#include "picture/graphic_cache.h"

#include "pixels/pix_store.h"

GRAPHIC_CACHE::~GRAPHIC_CACHE()
{
    delete store;
    delete prevStore;
}

// With A current and B previous, taking C deletes B and leaves C current and A previous. The valid
// mark is not touched.
void GRAPHIC_CACHE::takeStore(PIX_STORE *new_store)
{
    delete prevStore;
    prevStore = store;
    store = new_store;
}

void GRAPHIC_CACHE::swapStores()
{
    if (!storesValid)
        return;
    PIX_STORE *current = store;
    store = prevStore;
    prevStore = current;
}

void GRAPHIC_CACHE::discardPrevStore()
{
    delete prevStore;
    prevStore = nullptr;
}

GRAPHIC_CACHE_LIST::~GRAPHIC_CACHE_LIST() { deleteAll(); }

void GRAPHIC_CACHE_LIST::findById(int32_t object_id, GRAPHIC_CACHE **cache_ptr, Boolean *is_found_ptr)
{
    *is_found_ptr = FALSE;
    *cache_ptr = nullptr;
    pushPosition();
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found; viewNext(&member, &found)) {
        GRAPHIC_CACHE *cache = static_cast<GRAPHIC_CACHE *>(member);
        if (cache->viewObjectId() == object_id) {
            // The saved position is dropped: the list stays on the cache.
            popPosition();
            // Comes after the pop, which could otherwise move the list off the cache again.
            findMember(member, &found);
            *cache_ptr = cache;
            *is_found_ptr = TRUE;
            return;
        }
    }
    popPosition();
}

void GRAPHIC_CACHE_LIST::forEachCache(void (*fn)(GRAPHIC_CACHE *))
{
    pushPosition();
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found; viewNext(&member, &found))
        fn(static_cast<GRAPHIC_CACHE *>(member));
    popPosition();
}

void GRAPHIC_CACHE_LIST::swapAll()
{
    forEachCache([](GRAPHIC_CACHE *cache) { cache->swapStores(); });
}

// The former previous store survives as the current one. Where the stores are not marked valid the
// swap does nothing, so the current store stays and the previous one is deleted.
void GRAPHIC_CACHE_LIST::swapAndDiscardAll()
{
    forEachCache([](GRAPHIC_CACHE *cache) {
        cache->swapStores();
        cache->discardPrevStore();
    });
}

void GRAPHIC_CACHE_LIST::deleteAll()
{
    for (;;) {
        LL_Member member = nullptr;
        Boolean found = FALSE;
        viewFirst(&member, &found);
        if (!found)
            return;
        // Unlinked before the delete, so the list does not hold a freed cache when viewFirst is
        // called again.
        remove();
        delete static_cast<GRAPHIC_CACHE *>(member);
    }
}
