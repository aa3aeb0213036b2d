/*
 * Moves picture pixels into and out of a cache's current store, and lets that store trade places
 * with the previous one. A store must be in place, from create() or takeStore(), before fill() or
 * paint() does anything. The origin ties store coordinates to picture coordinates: fill()
 * subtracts it, paint() and viewBBox() add it back, and it travels with its store in every
 * exchange. The list owns parked caches and applies the exchange to each of them.
 */
#include "picture/objects/graphic_cache.h"

#include <utility>

#include "foundation/error_slots.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/scratch_manager.h"

namespace {

// Closes, frees and deletes a store the cache owns, leaving no scratch file
// behind; errors of the clean-up stay at a nested level.
void dropStore(PIX_STORE *&store)
{
    // The pointer is taken by reference and nulled at the end, so dropping the same member twice,
    // as release() and then the destructor do, is harmless.
    if (store == nullptr)
        return;
    NESTED_LEVEL cleanup;
    if (store->isAcquired())
        store->close(FALSE);
    store->freeStorage();
    delete store;
    store = nullptr;
}

} // namespace

GRAPHIC_CACHE::~GRAPHIC_CACHE() { release(); }

void GRAPHIC_CACHE::create(const BBOX &box, Otype type, int32_t scale)
{
    CALL_GUARD guard;
    dropStore(prevStore);
    // The old store moves aside before the new one is made, so a failure below still leaves its
    // pixels and origin in the previous pair.
    prevStore = store;
    prevOrigin = origin;
    // Both members would otherwise own the same store and delete it twice.
    store = nullptr;
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession("GRAPHIC_CACHE::create( const BBOX&, Otype, long )");
    if (manager == nullptr)
        return;
    PIX_STORE *made = nullptr;
    manager->viewSimpleStore(&made);
    if (errorPending() || made == nullptr)
        return;
    // The cache keeps the store for as long as it lives, whatever the
    // manager's lifetime.
    manager->removeSimpleStore(made);
    // Box edges are inclusive, so left 10 and right 19 give a width of 10. The 64-bit subtraction
    // keeps a very wide box from overflowing.
    const uint32_t width = box.isEmpty() ? 0 : uint32_t(int64_t(box.right) - box.left + 1);
    const uint32_t height = box.isEmpty() ? 0 : uint32_t(int64_t(box.bottom) - box.top + 1);
    made->createWithBackground(width, height, type, 0.0f, nullptr, 0, 0, scale < 1 ? 1 : scale, 255);
    if (errorPending()) {
        dropStore(made);
        return;
    }
    store = made;
    origin = LONG_POINT(box.left, box.top);
    storesValid = TRUE;
    filled = TRUE;
}

void GRAPHIC_CACHE::fill(PIX_STORE *source, const BBOX &box)
{
    CALL_GUARD guard;
    if (store == nullptr || source == nullptr || box.isEmpty())
        return;
    // The offset is subtracted from source coordinates: with origin.x 20, picture column 25 lands
    // on cache column 5.
    LONG_POINT offset = origin;
    store->copyFrom(source, box, offset, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
}

void GRAPHIC_CACHE::paint(PIX_STORE *target, const BBOX &area)
{
    CALL_GUARD guard;
    if (store == nullptr || target == nullptr)
        return;
    BBOX covered;
    viewBBox(covered);
    const BBOX part = intersectBoxes(covered, area);
    if (part.isEmpty())
        return;
    // Cache pixel (x - left, y - top) goes back to picture pixel (x, y).
    const BBOX source_part(int32_t(int64_t(part.top) - origin.y), int32_t(int64_t(part.left) - origin.x),
                           int32_t(int64_t(part.right) - origin.x), int32_t(int64_t(part.bottom) - origin.y));
    // The negated origin undoes the shift of fill(): cache column 5 minus -20 is picture column 25
    // again.
    LONG_POINT offset(-origin.x, -origin.y);
    target->copyFrom(store, source_part, offset, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
}

void GRAPHIC_CACHE::viewBBox(BBOX &box) const
{
    box.makeEmpty();
    if (store == nullptr)
        return;
    BBOX own;
    store->viewBBox(own);
    if (own.isEmpty())
        return;
    // The constructor takes top, left, right, bottom, so the y and x origins alternate in that
    // order.
    box = BBOX(int32_t(int64_t(own.top) + origin.y), int32_t(int64_t(own.left) + origin.x),
               int32_t(int64_t(own.right) + origin.x), int32_t(int64_t(own.bottom) + origin.y));
}

void GRAPHIC_CACHE::release()
{
    dropStore(store);
    dropStore(prevStore);
    storesValid = FALSE;
    filled = FALSE;
}

void GRAPHIC_CACHE::commit()
{
    dropStore(prevStore);
    // With the flag cleared, swapStores() does nothing and cannot exchange the current store for
    // the null just left behind.
    storesValid = FALSE;
}

void GRAPHIC_CACHE::takeStore(PIX_STORE *new_store)
{
    dropStore(prevStore);
    prevStore = store;
    prevOrigin = origin;
    // The origin is kept, so the new store is read as starting at the same picture corner as the
    // one it replaces.
    store = new_store;
}

void GRAPHIC_CACHE::swapStores()
{
    if (!storesValid)
        return;
    std::swap(store, prevStore);
    std::swap(origin, prevOrigin);
}

void GRAPHIC_CACHE::discardPrevStore() { dropStore(prevStore); }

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

void GRAPHIC_CACHE_LIST::swapAndDiscardAll()
{
    forEachCache([](GRAPHIC_CACHE *cache) {
        cache->swapStores();
        // Where the stores are not marked valid the swap has done nothing, and the current store
        // is the one that survives.
        cache->discardPrevStore();
    });
}

void GRAPHIC_CACHE_LIST::deleteAll()
{
    for (;;) {
        LL_Member member = nullptr;
        Boolean found = FALSE;
        // Starting again from the first member each time leaves the list positioned on the one
        // remove() takes out, and no step depends on a deleted cache.
        viewFirst(&member, &found);
        if (!found)
            return;
        remove();
        delete static_cast<GRAPHIC_CACHE *>(member);
    }
}
