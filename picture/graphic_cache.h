// The pixel cache of a graphic: a copy of the picture pixels that the
// graphic's operations produced, so that a replay can paste them instead of
// recomputing.  It keeps the current store and, until the picture commits,
// the previous one, so that undo and redo can exchange them.  Transient:
// never stored.  The cache owns its stores.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class PIX_STORE;

class GRAPHIC_CACHE {
public:
    // A cache of the graphic with this object id, holding no store yet.
    explicit GRAPHIC_CACHE(int32_t object_id) : objectId(object_id) {}
    ~GRAPHIC_CACHE();
    GRAPHIC_CACHE(const GRAPHIC_CACHE &) = delete;
    GRAPHIC_CACHE &operator=(const GRAPHIC_CACHE &) = delete;

    int32_t viewObjectId() const { return objectId; }
    PIX_STORE *viewStore() const { return store; }
    PIX_STORE *viewPrevStore() const { return prevStore; }
    // Takes the store over as the current one; the current one becomes the
    // previous one, and an older previous one is deleted.
    void takeStore(PIX_STORE *new_store);
    // Whether the stores hold pixels that undo and redo may exchange.
    Boolean areStoresValid() const { return storesValid; }
    void setStoresValid(Boolean valid) { storesValid = valid; }

    // Exchanges the current and the previous store (nothing while the
    // stores are not marked valid).
    void swapStores();
    // Deletes the previous store.
    void discardPrevStore();

private:
    int32_t objectId;
    PIX_STORE *store = nullptr;
    PIX_STORE *prevStore = nullptr;
    Boolean storesValid = FALSE;
};

#include "foundation/linked_list.h"

// The picture's parking place for the pixel caches of its graphics, which
// it owns.
class GRAPHIC_CACHE_LIST : public LINKED_LIST {
public:
    GRAPHIC_CACHE_LIST() = default;
    ~GRAPHIC_CACHE_LIST() override;

    // The first cache of the graphic with this object id; the list is left
    // positioned on it so that remove() takes it out.
    void findById(int32_t object_id, GRAPHIC_CACHE **cache_ptr, Boolean *is_found_ptr);
    // Every cache exchanges its current and previous store.
    void swapAll();
    // Every cache exchanges its stores and then drops the previous one.
    void swapAndDiscardAll();
    // Removes and deletes every cache.
    void deleteAll();

private:
    void forEachCache(void (*fn)(GRAPHIC_CACHE *));
};
