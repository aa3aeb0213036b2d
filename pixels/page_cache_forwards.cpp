/*
 * Puts a null test in front of calls on a page cache, so a store can make them without first
 * asking whether it has a cache. The cache is passed in each time and nothing is remembered
 * between calls, so all state, such as the current layer level, lives in the cache itself. The
 * calls that hand back a page list clear the caller's pointer before the test, and the queries
 * replace a missing cache by a fixed answer.
 */
#include "pixels/page_cache_forwards.h"

#include "foundation/page_cache.h"

void PAGE_CACHE_FORWARDS::viewModifiedPages(PAGE_CACHE *cache, PAGES **pages)
{
    *pages = nullptr;
    if (cache != nullptr)
        cache->collectModifiedPages(pages);
}

void PAGE_CACHE_FORWARDS::viewLatestModifiedPages(PAGE_CACHE *cache, PAGES **pages)
{
    *pages = nullptr;
    // The cache wants somewhere to put this flag, but it is not passed on: the caller sees only
    // the list.
    Boolean found = FALSE;
    if (cache != nullptr)
        cache->viewLatestModifiedPages(pages, &found);
}

void PAGE_CACHE_FORWARDS::undoAll(PAGE_CACHE *cache)
{
    // Whether anything moved is dropped here; a caller that needs to know asks canUndo beforehand.
    Boolean moved = FALSE;
    if (cache != nullptr)
        cache->undoAll(&moved);
}

void PAGE_CACHE_FORWARDS::redoAll(PAGE_CACHE *cache)
{
    Boolean moved = FALSE;
    if (cache != nullptr)
        cache->redoAll(&moved);
}

void PAGE_CACHE_FORWARDS::softRollback(PAGE_CACHE *cache)
{
    // A soft rollback discards what it undoes, unlike undoAll above, which is paired with redoAll.
    if (cache != nullptr)
        cache->undoAndDiscard();
}

void PAGE_CACHE_FORWARDS::softCommit(PAGE_CACHE *cache)
{
    if (cache != nullptr)
        cache->softCommitForStore();
}

void PAGE_CACHE_FORWARDS::mark(PAGE_CACHE *cache)
{
    if (cache != nullptr)
        cache->mark();
}

void PAGE_CACHE_FORWARDS::unBuild(PAGE_CACHE *cache)
{
    if (cache != nullptr)
        cache->unBuild();
}

void PAGE_CACHE_FORWARDS::freeze(PAGE_CACHE *cache)
{
    if (cache != nullptr)
        cache->freeze();
}

void PAGE_CACHE_FORWARDS::defrozen(PAGE_CACHE *cache)
{
    if (cache != nullptr)
        cache->defrozen();
}

void PAGE_CACHE_FORWARDS::refreshCache(PAGE_CACHE *cache)
{
    if (cache != nullptr)
        cache->refreshCache();
}

void PAGE_CACHE_FORWARDS::cleanup(PAGE_CACHE *cache, int32_t priority)
{
    if (cache != nullptr)
        cache->cleanup(priority);
}

Boolean PAGE_CACHE_FORWARDS::canUndo(PAGE_CACHE *cache) { return cache != nullptr ? cache->canUndo() : FALSE; }
Boolean PAGE_CACHE_FORWARDS::canRedo(PAGE_CACHE *cache) { return cache != nullptr ? cache->canRedo() : FALSE; }

void PAGE_CACHE_FORWARDS::adjustLayerLevels(PAGE_CACHE *cache, int32_t levelCount)
{
    if (cache != nullptr)
        cache->adjustLayerLevels(levelCount);
}

void PAGE_CACHE_FORWARDS::checkinLayerPage(PAGE_CACHE *cache, PAGE *page)
{
    if (cache != nullptr)
        cache->checkinLayerPage(page);
}

void PAGE_CACHE_FORWARDS::setCurrLayerLevel(PAGE_CACHE *cache, int32_t level)
{
    if (cache != nullptr)
        cache->setCurrLayerLevel(level);
}

int32_t PAGE_CACHE_FORWARDS::viewCurrLayerLevel(PAGE_CACHE *cache)
{
    // -1 keeps a missing cache apart from a cache standing at level 0.
    return cache != nullptr ? cache->viewCurrLayerLevel() : -1;
}

int32_t PAGE_CACHE_FORWARDS::viewLayerLevelCount(PAGE_CACHE *cache)
{
    return cache != nullptr ? cache->viewLayerCount() : 0;
}

void PAGE_CACHE_FORWARDS::updateCurrentLayer(PAGE_CACHE *cache)
{
    // The level handed over is the one the cache reports as current at this moment, so the caller
    // cannot choose another.
    if (cache != nullptr)
        cache->updateCurrentLayer(cache->viewCurrLayerLevel());
}

void PAGE_CACHE_FORWARDS::switchToLayer(PAGE_CACHE *cache, int32_t layerLevel, Boolean *layerUpdated)
{
    // Without a cache *layerUpdated is not written, so the caller gives it a value before the
    // call.
    if (cache != nullptr)
        cache->switchToLayer(layerLevel, layerUpdated);
}

void PAGE_CACHE_FORWARDS::flushCurrLayer(PAGE_CACHE *cache, Boolean allAbove)
{
    if (cache != nullptr)
        cache->flushCurrLayer(allAbove);
}
