// The pixel cache of a graphic: a copy of the picture pixels that the
// graphic's operations produced, so that a replay can paste them instead of
// recomputing.  It keeps the current store and, until the picture commits,
// the previous one, so that undo and redo can exchange them.  Transient:
// never stored.  The cache owns its stores.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "foundation/types.h"

class PIX_STORE;

class GRAPHIC_CACHE {
public:
    // A cache of the graphic with this object id, holding no store yet.
    explicit GRAPHIC_CACHE(int32_t object_id) : objectId(object_id) {}
    // Releases both stores.
    ~GRAPHIC_CACHE();
    GRAPHIC_CACHE(const GRAPHIC_CACHE &) = delete;
    GRAPHIC_CACHE &operator=(const GRAPHIC_CACHE &) = delete;

    int32_t viewObjectId() const { return objectId; }
    PIX_STORE *viewStore() const { return store; }
    PIX_STORE *viewPrevStore() const { return prevStore; }
    LONG_POINT viewOrigin() const { return origin; }

    // A new scratch store over the box (0 by 0 for an empty box) of the
    // pixel type and scale: the previous store is dropped, the current one
    // and its origin become the previous ones; the origin becomes the box's
    // top left corner; stores-valid and filled are set.  On failure the
    // cache has no current store.
    void create(const BBOX &box, Otype type, int32_t scale);
    // Copies the source's pixels of the box so that picture pixel (x, y)
    // lands on cache pixel (x - left, y - top).
    void fill(PIX_STORE *source, const BBOX &box);
    // Copies the part of the cache's picture area inside `area` back to the
    // same picture place in the target.
    void paint(PIX_STORE *target, const BBOX &area);
    // The picture area the current store covers; empty without one.
    void viewBBox(BBOX &box) const;
    // Drops both stores and clears both flags.
    void release();
    // Keeps the current store only: drops the previous one and clears
    // stores-valid.
    void commit();

    // Takes the store over as the current one; the current one becomes the
    // previous one, and an older previous one is deleted.
    void takeStore(PIX_STORE *new_store);
    // Whether the stores hold pixels that undo and redo may exchange.
    Boolean areStoresValid() const { return storesValid; }
    void setStoresValid(Boolean valid) { storesValid = valid; }
    // Whether the current store holds the graphic's result.
    Boolean isFilled() const { return filled; }
    void setFilled(Boolean is_filled) { filled = is_filled; }

    // Exchanges the current and the previous store with their origins
    // (nothing while the stores are not marked valid).
    void swapStores();
    // Deletes the previous store.
    void discardPrevStore();

private:
    int32_t objectId;
    PIX_STORE *store = nullptr;
    PIX_STORE *prevStore = nullptr;
    Boolean storesValid = FALSE;
    Boolean filled = FALSE;
    LONG_POINT origin;
    LONG_POINT prevOrigin;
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
