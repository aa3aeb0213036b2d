// PAGE_CACHE_FORWARDS: the pixel-store calls that a store kept in a page
// cache of its own (RASTER, FAST_RASTER) passes straight to that cache,
// written once for both.  Every call copes with a store that has no cache
// (not created yet, cleared, or its cache handed over): nothing changes,
// page lists come back null, the layer count is 0, the layer level -1, and
// neither undo nor redo is possible.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class PAGE;
class PAGE_CACHE;
class PAGES;

struct PAGE_CACHE_FORWARDS {
    // Levels.
    static void viewModifiedPages(PAGE_CACHE *cache, PAGES **pages);
    static void viewLatestModifiedPages(PAGE_CACHE *cache, PAGES **pages);
    static void undoAll(PAGE_CACHE *cache);
    static void redoAll(PAGE_CACHE *cache);
    static void softRollback(PAGE_CACHE *cache);
    static void softCommit(PAGE_CACHE *cache);
    static void mark(PAGE_CACHE *cache);
    static void unBuild(PAGE_CACHE *cache);
    static void freeze(PAGE_CACHE *cache);
    static void defrozen(PAGE_CACHE *cache);
    static void refreshCache(PAGE_CACHE *cache);
    static void cleanup(PAGE_CACHE *cache, int32_t priority);
    static Boolean canUndo(PAGE_CACHE *cache);
    static Boolean canRedo(PAGE_CACHE *cache);

    // Layers.
    static void adjustLayerLevels(PAGE_CACHE *cache, int32_t levelCount);
    static void checkinLayerPage(PAGE_CACHE *cache, PAGE *page);
    static void setCurrLayerLevel(PAGE_CACHE *cache, int32_t level);
    static int32_t viewCurrLayerLevel(PAGE_CACHE *cache);
    static int32_t viewLayerLevelCount(PAGE_CACHE *cache);
    static void updateCurrentLayer(PAGE_CACHE *cache);
    static void switchToLayer(PAGE_CACHE *cache, int32_t layerLevel, Boolean *layerUpdated);
    static void flushCurrLayer(PAGE_CACHE *cache, Boolean allAbove);
};
