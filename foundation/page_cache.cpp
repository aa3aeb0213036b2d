#include "foundation/page_cache.h"

#include <algorithm>
#include <new>

#include "foundation/bbox.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/page.h"
#include "foundation/page_cache_key.h"
#include "foundation/page_list_mgr.h"
#include "foundation/page_pool.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"

namespace {
const char WHERE_INIT[] = "PAGE_CACHE::_init()";
const char WHERE_SOFT_COMMIT[] = "PAGE_CACHE::softCommit( Boolean * )";
const char MSG_INVALID_LEVEL[] = "Page cache has invalid level";
constexpr int32_t ERR_INVALID_LEVEL = -13301;
// Fewer than one undo step would leave the first edit no level to open.
constexpr int32_t PAGE_CACHE_MIN_UNDO_LEVELS = 1;
}

// ---------------------------------------------------------------------------
// Construction

PAGE_CACHE::PAGE_CACHE(int32_t size, PAGE_CACHE_KEY *givenKey, int32_t undoLevels, PAGE_POOL *givenPool)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    _init(size, givenKey, undoLevels, givenPool);
}

void PAGE_CACHE::_init(int32_t size, PAGE_CACHE_KEY *givenKey, int32_t undoLevels, PAGE_POOL *givenPool)
{
    CALL_GUARD guard;
    pageSize = -1;
    currentLayer = -1;
    pool = givenPool;
    if (pool != nullptr)
        pool->hold();
    if (undoLevels < PAGE_CACHE_MIN_UNDO_LEVELS)
        undoLevels = PAGE_CACHE_MIN_UNDO_LEVELS;
    levels = new (std::nothrow) PAGE_LIST_MGR *[size_t(undoLevels) + 4]();
    if (levels == nullptr) {
        reportOutOfMemory(WHERE_INIT);
        return;
    }
    levelCount = undoLevels + 4;
    for (int32_t i = 0; i < levelCount && !errorPending(); ++i)
        levels[i] = _newLevelList(WHERE_INIT);
    if (!errorPending())
        builtList = _newLevelList(WHERE_INIT);
    if (!errorPending()) {
        pageSize = size;
        key = new (std::nothrow) PAGE_CACHE_KEY(givenKey ? givenKey->viewCreationTime() : 0,
                                                givenKey ? givenKey->viewPath() : nullptr,
                                                givenKey ? givenKey->viewFileId() : 0);
        if (key == nullptr)
            reportOutOfMemory(WHERE_INIT);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete key;
        key = nullptr;
        for (int32_t i = 0; i < levelCount; ++i)
            delete levels[i];
        delete[] levels;
        levels = nullptr;
        levelCount = 0;
        delete builtList;
        builtList = nullptr;
    }
}

// Level lists keep their scratch files in the session's scratch folder.
// Without a scratch manager a list gets no path: it keeps its pages in
// memory, since there is nowhere to write them out.
PAGE_LIST_MGR *PAGE_CACHE::_newLevelList(const char *where)
{
    CALL_GUARD guard;
    TY_PATH *path = nullptr;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    OP_RASTER_MGR *rasters = session ? session->viewScratchNames() : nullptr;
    if (rasters != nullptr) {
        rasters->genScratchPathName(&path);
        if (errorPending())
            return nullptr;
    }
    return checkedNew<PAGE_LIST_MGR>(where, path, pool, TRUE);
}

PAGE_CACHE::~PAGE_CACHE()
{
    CALL_GUARD guard;
    returnUnmodLevel();
    if (levels != nullptr) {
        for (int32_t i = levelCount - 1; i >= 0; --i)
            _clearList(levels[i]);
        for (int32_t i = 0; i < levelCount; ++i)
            delete levels[i];
        delete[] levels;
    }
    for (int32_t i = 0; i < layerCount; ++i)
        delete layerLists[i];
    delete[] layerLists;
    delete builtList;
    delete key;
    PAGE_POOL::letGo(pool);
}

void PAGE_CACHE::setKey(PAGE_CACHE_KEY *other)
{
    CALL_GUARD guard;
    if (key != nullptr && other != nullptr)
        key->copyFrom(other);
}

PAGE_LIST_MGR *PAGE_CACHE::viewLevelList(int32_t level) const
{
    return (level >= 0 && level < levelCount) ? levels[level] : nullptr;
}

PAGE_LIST_MGR *PAGE_CACHE::viewLayerList(int32_t index) const
{
    return _validLayer(index) ? layerLists[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Pages

void PAGE_CACHE::_newPage(int32_t n, PAGE **out, Boolean cleared)
{
    CALL_GUARD guard;
    *out = nullptr;
    pool->allocate(pageSize, out, cleared);
    if (errorPending() || *out == nullptr)
        return;
    (*out)->setPageNo(n);
}

// Whether copying the page's bytes fills a new page of this cache whole,
// so that the new page's buffer need not be cleared first.
Boolean PAGE_CACHE::_copiesWhole(const PAGE *source) const
{
    return source != nullptr && source->data != nullptr && source->viewPageSize() >= pageSize ? TRUE : FALSE;
}

void PAGE_CACHE::_deletePage(PAGE *page)
{
    CALL_GUARD guard;
    if (page != nullptr)
        pool->deallocate(pageSize, page);
}

void PAGE_CACHE::_findPage(int32_t n, PAGE **out, Boolean *found, int32_t *level)
{
    CALL_GUARD guard;
    Boolean f = FALSE;
    PAGE *page = nullptr;
    int32_t L = *level;
    if (L > levelCount - 1)
        L = levelCount - 1;
    while (L >= 0) {
        levels[L]->findPage(n, &page, &f);
        if (errorPending())
            return;
        if (f)
            break;
        if (layerCount != 0 && L == 2) {
            for (int32_t i = currentLayer; i >= 0 && !f; --i) {
                layerLists[i]->findPage(n, &page, &f);
                if (errorPending())
                    return;
            }
            if (f)
                break;
        }
        --L;
    }
    *found = f;
    *level = f ? L : -1;
    if (f)
        *out = page;
}

void PAGE_CACHE::_handOut(int32_t n, PAGE *page, Boolean found, PAGE **out)
{
    CALL_GUARD guard;
    if (found) {
        ++page->holdCount;
        *out = page;
        return;
    }
    PAGE *fresh = nullptr;
    _newPage(n, &fresh);
    if (errorPending())
        return;
    levels[0]->addPage(fresh);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _deletePage(fresh);
        return;
    }
    ++fresh->holdCount;
    *out = fresh;
}

void PAGE_CACHE::_viewFrom(int32_t n, int32_t level, Boolean skipNewestStep, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    int32_t L = level;
    _findPage(n, &page, &found, &L);
    if (errorPending())
        return;
    // In an undo state the working level's pages changed in the newest step
    // are passed over: their earlier versions lie below.  So is a page that
    // came into the working level in a step this view has undone, wherever
    // a newer step keeps it now.
    const int64_t undoneFrom = _undoneFrom(level);
    if (found && L >= 3 &&
        ((skipNewestStep && L == 3 && page->changedInStep) || (undoneFrom > 0 && page->enteredStep >= undoneFrom))) {
        L = 2;
        _findPage(n, &page, &found, &L);
        if (errorPending())
            return;
    }
    _handOut(n, page, found, out);
}

void PAGE_CACHE::viewPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    _viewFrom(n, currentLevel, currentLevel > 3, out);
}

void PAGE_CACHE::viewPreviousPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    _viewFrom(n, currentLevel < topLevel ? currentLevel + 1 : 2, TRUE, out);
}

void PAGE_CACHE::viewUnmodPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    levels[0]->findPage(n, &page, &found);
    if (errorPending())
        return;
    _handOut(n, page, found, out);
}

void PAGE_CACHE::viewMarkedPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    _viewFrom(n, 2, FALSE, out);
}

void PAGE_CACHE::viewBuiltPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    builtList->findPage(n, &page, &found);
    if (errorPending())
        return;
    if (found) {
        _handOut(n, page, TRUE, out);
        return;
    }
    _viewFrom(n, 1, FALSE, out);
}

Boolean PAGE_CACHE::_openWorkingLevel()
{
    CALL_GUARD guard;
    // Editing the state an undo shows makes it the working state, and the
    // edit a step of its own.
    if (currentLevel > 3) {
        _collapseLevels();
        if (errorPending())
            return FALSE;
        if (topLevel == levelCount - 1)
            dropOldestLevel();
        if (!errorPending())
            _openNewStep();
        return FALSE;
    }
    if (currentLevel > 1)
        return FALSE;
    // Everything undone: the steps undone are redo history, which a new
    // step ends, so they cannot come back into view under it.
    if (currentLevel == 0 && topLevel > 1)
        _clearLevels(topLevel, 2);
    if (allUndone) {
        _clearList(levels[1]);
        allUndone = FALSE;
    }
    currentLevel = 3;
    topLevel = 4;
    _startStep();
    return TRUE;
}

void PAGE_CACHE::_startStep()
{
    levels[4]->setStepSerial(++lastStepSerial);
}

int64_t PAGE_CACHE::_undoneFrom(int32_t level) const
{
    if (level <= 3 || level > topLevel || level >= levelCount)
        return 0;
    return levels[level]->viewStepSerial();
}

void PAGE_CACHE::editPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    _edit(n, out, nullptr, EditSource::ANY_LEVEL);
}

void PAGE_CACHE::editPageToOverwrite(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    _edit(n, out, nullptr, EditSource::ANY_LEVEL, FALSE);
}

void PAGE_CACHE::editPageIfCached(int32_t n, PAGE **out, Boolean *found)
{
    CALL_GUARD guard;
    _edit(n, out, found, EditSource::CACHED_ONLY);
}

void PAGE_CACHE::createPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    _edit(n, out, nullptr, EditSource::WORKING_LEVEL);
}

// The edit proper.  The working level is opened when needed; a page of the
// working level not yet changed in the open step is copied first (copy on
// write) and its earlier version kept in level 4; a page found only below
// is copied up into the working level.
void PAGE_CACHE::_edit(int32_t n, PAGE **out, Boolean *foundOut, EditSource source, Boolean keepBytes)
{
    CALL_GUARD guard;
    *out = nullptr;
    const Boolean opened = _openWorkingLevel();
    if (errorPending())
        return;

    PAGE *page = nullptr;
    Boolean found = FALSE;
    int32_t L = currentLevel;
    if (source == EditSource::WORKING_LEVEL)
        levels[currentLevel]->findPage(n, &page, &found);
    else
        _findPage(n, &page, &found, &L);
    if (!errorPending() && source == EditSource::CACHED_ONLY && !found) {
        if (opened)
            currentLevel = topLevel = 0;
        *foundOut = FALSE;
        return;
    }

    PAGE *result = nullptr;
    if (!errorPending()) {
        if (found) {
            ++page->holdCount;
            page->modified = TRUE;
            page->dirty = TRUE;
        }
        if (found && L == currentLevel && (page->changedInStep || topLevel < 4))
            result = page;  // changed in this step already, or no step open to keep a version in
        else if (found && L == currentLevel)
            _copyOnWrite(page, &result, keepBytes);
        else
            _copyUp(n, found ? page : nullptr, &result, keepBytes);
        if (found)
            --page->holdCount;
    }
    if (errorPending()) {
        if (opened)
            currentLevel = topLevel = 0;
        return;
    }
    result->modified = TRUE;
    result->dirty = TRUE;
    ++result->holdCount;
    *out = result;
    stepChanged = TRUE;
    if (foundOut != nullptr)
        *foundOut = TRUE;
}

// The working level's page becomes the earlier version of the open step;
// a copy takes its place in the working level (a page of unknown bytes when
// the caller overwrites it whole).
void PAGE_CACHE::_copyOnWrite(PAGE *page, PAGE **result, Boolean keepBytes)
{
    CALL_GUARD guard;
    PAGE *copy = nullptr;
    _newPage(page->viewPageNo(), &copy, keepBytes && !_copiesWhole(page));
    if (errorPending())
        return;
    if (keepBytes)
        copy->copyData(page);
    else
        copy->notLoaded = FALSE;
    copy->readStamp = page->readStamp;
    copy->changedInStep = TRUE;
    copy->enteredStep = page->enteredStep;
    levels[currentLevel]->replacePage(page, copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _deletePage(copy);
        return;
    }
    page->dirty = TRUE;
    levels[4]->addPage(page);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        levels[currentLevel]->replacePage(copy, page);
        _deletePage(copy);
        return;
    }
    *result = copy;
}

// A new page of the working level, holding a copy of the version found
// below when there is one.  With more than one undo step that version is
// kept in level 4 as well: once later steps are taken, the working page is
// no longer marked as changed in the newest step, and undoing this step
// must still find what lay below.  A page the caller overwrites whole is
// not filled, but the kept version still is.
void PAGE_CACHE::_copyUp(int32_t n, PAGE *below, PAGE **result, Boolean keepBytes)
{
    CALL_GUARD guard;
    PAGE *copy = nullptr;
    PAGE *earlier = nullptr;
    _newPage(n, &copy, keepBytes && !_copiesWhole(below));
    if (errorPending())
        return;
    if (!keepBytes)
        copy->notLoaded = FALSE;
    if (below != nullptr) {
        if (keepBytes)
            copy->copyData(below);
        copy->readStamp = below->readStamp;
        if (levelCount > 5 && topLevel >= 4 && currentLevel == 3) {
            _newPage(n, &earlier, !_copiesWhole(below));
            if (!errorPending()) {
                earlier->copyData(below);
                earlier->readStamp = below->readStamp;
            }
        }
    }
    if (!errorPending())
        levels[currentLevel]->addPage(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _deletePage(copy);
        _deletePage(earlier);
        return;
    }
    if (earlier != nullptr) {
        levels[4]->addPage(earlier);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            levels[currentLevel]->removeMember(copy);
            _deletePage(copy);
            _deletePage(earlier);
            return;
        }
    }
    copy->changedInStep = currentLevel == 3 ? TRUE : FALSE;
    if (earlier == nullptr && currentLevel == 3 && topLevel >= 4)
        copy->enteredStep = levels[4]->viewStepSerial();
    *result = copy;
}

void PAGE_CACHE::addUnmodCopy(PAGE *page)
{
    CALL_GUARD guard;
    PAGE *copy = nullptr;
    _newPage(page->viewPageNo(), &copy);
    if (errorPending())
        return;
    copy->copyData(page);
    copy->readStamp = page->readStamp;
    levels[0]->addPage(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _deletePage(copy);
    }
}

// A page that a list gave up while it was still held is deleted here, when
// its last holder lets go.
void PAGE_CACHE::freePage(PAGE *page)
{
    CALL_GUARD guard;
    if (page == nullptr)
        return;
    if (page->holdCount > 0)
        --page->holdCount;
    if (page->holdCount == 0 && page->parked)
        pool->releaseParkedPage(page);
}

void PAGE_CACHE::viewLatestModifiedPages(PAGES **out, Boolean *ok)
{
    CALL_GUARD guard;
    if (currentLevel < 2) {
        *ok = FALSE;
        return;
    }
    *out = levels[currentLevel]->viewPages();
    *ok = TRUE;
}

void PAGE_CACHE::viewCachedPageMinMax(int32_t topLimit, int32_t tilesAcross, BBOX *out)
{
    CALL_GUARD guard;
    if (currentLevel >= 3) {
        levels[3]->viewPageBox(topLimit, tilesAcross, out);
        return;
    }
    out->makeEmpty();
}

// ---------------------------------------------------------------------------
// Lists

void PAGE_CACHE::_clearList(PAGE_LIST_MGR *list)
{
    CALL_GUARD guard;
    if (list != nullptr)
        list->deleteAll(TRUE);
}

void PAGE_CACHE::_clearLevels(int32_t from, int32_t downTo)
{
    CALL_GUARD guard;
    if (from > levelCount - 1)
        from = levelCount - 1;
    for (int32_t i = from; i >= downTo && i >= 0; --i) {
        if (i == 0 && savedUnmodLevel != nullptr)
            continue;  // a borrowed level 0 belongs to the cache that lent it
        _clearList(levels[i]);
        if (errorPending())
            return;
    }
}

void PAGE_CACHE::_swapLevels(int32_t a, int32_t b)
{
    PAGE_LIST_MGR *list = levels[a];
    levels[a] = levels[b];
    levels[b] = list;
}

void PAGE_CACHE::_overlay(PAGE_LIST_MGR *base, PAGE_LIST_MGR *top)
{
    CALL_GUARD guard;
    base->removeAllIn(top);
    if (errorPending())
        return;
    base->moveAllFrom(top);
}

void PAGE_CACHE::_foldUnder(PAGE_LIST_MGR *into, PAGE_LIST_MGR *from)
{
    CALL_GUARD guard;
    from->removeAllIn(into);
    if (errorPending())
        return;
    into->moveAllFrom(from);
}

// ---------------------------------------------------------------------------
// Steps and undo

void PAGE_CACHE::softCommit(Boolean *full)
{
    CALL_GUARD guard;
    // A step is closed on the state being viewed.
    if (currentLevel > 3) {
        _collapseLevels();
        if (errorPending())
            return;
    }
    if (topLevel == levelCount - 1) {
        *full = TRUE;
        return;
    }
    if (topLevel > levelCount - 1) {
        reportError(ERR_INVALID_LEVEL, MSG_INVALID_LEVEL, WHERE_SOFT_COMMIT);
        return;
    }
    if (currentLevel <= 1) {
        _openWorkingLevel();
        if (!errorPending())
            *full = FALSE;
        return;
    }
    _openNewStep();
    if (!errorPending())
        *full = FALSE;
}

// The spare list above the top becomes the new step 4; the kept steps move
// up one slot.
void PAGE_CACHE::_openNewStep()
{
    CALL_GUARD guard;
    PAGE_LIST_MGR *spare = levels[topLevel + 1];
    _clearList(spare);
    if (errorPending())
        return;
    ++topLevel;
    for (int32_t i = topLevel; i > 4; --i)
        levels[i] = levels[i - 1];
    levels[4] = spare;
    _startStep();
    levels[3]->clearChangedInStep();
}

void PAGE_CACHE::softCommitDroppingOldest()
{
    CALL_GUARD guard;
    Boolean full = FALSE;
    softCommit(&full);
    if (errorPending() || !full)
        return;
    dropOldestLevel();
    if (errorPending())
        return;
    softCommit(&full);
}

void PAGE_CACHE::softCommitForStore()
{
    CALL_GUARD guard;
    if (levelCount <= 4)
        return;
    if (isInUndoState()) {
        _collapseLevels();
        if (errorPending())
            return;
    }
    softCommitDroppingOldest();
}

void PAGE_CACHE::undoAndDiscard()
{
    CALL_GUARD guard;
    Boolean stepped = FALSE;
    undo(&stepped);
    if (!errorPending() && stepped)
        _collapseLevels();
}

void PAGE_CACHE::dropOldestLevel()
{
    CALL_GUARD guard;
    // Only a kept undo step can be dropped, and not the one being viewed.
    if (levelCount <= 4 || topLevel < 4 || currentLevel >= topLevel)
        return;
    _clearList(levels[topLevel]);
    if (errorPending())
        return;
    --topLevel;
}

void PAGE_CACHE::_collapseLevels()
{
    CALL_GUARD guard;
    if (currentLevel == 0) {
        _clearLevels(topLevel, 1);
        if (errorPending())
            return;
        topLevel = 0;
        return;
    }
    if (currentLevel <= 3)
        return;
    // Lay each undone step's earlier versions over the level below it, down
    // to the working level: the earlier version wins.
    const int32_t k = currentLevel;
    const int64_t undoneFrom = _undoneFrom(k);
    for (int32_t i = k; i >= 4; --i) {
        _overlay(levels[i - 1], levels[i]);
        if (errorPending())
            return;
    }
    // Levels 4..k are empty now; the older steps k+1..top move down to 4 and
    // the emptied lists take the freed slots above them.
    std::rotate(levels + 4, levels + k + 1, levels + topLevel + 1);
    const int32_t older = topLevel - k;
    for (int32_t i = 4 + older; i <= topLevel; ++i) {
        _clearList(levels[i]);
        if (errorPending())
            return;
    }
    // What the working level still marks as changed in the newest step, or
    // as come in at an undone step, is newer than the state being viewed.
    levels[3]->deleteChangedInStep(undoneFrom);
    if (errorPending())
        return;
    currentLevel = 3;
    topLevel = 3 + older;
    // The newest step kept is the open one again: a page it already
    // changed is changed in place, not copied over its earlier version.
    if (older > 0)
        levels[3]->markChangedInStep(levels[4]);
}

void PAGE_CACHE::undo(Boolean *ok)
{
    CALL_GUARD guard;
    if (currentLevel < 2) {
        *ok = FALSE;
        return;
    }
    currentLevel = currentLevel == topLevel ? 0 : currentLevel + 1;
    *ok = TRUE;
}

// Redoing everything undone returns to the newest state: level 3, or the
// frozen state when no working level was open.
void PAGE_CACHE::redo(Boolean *ok)
{
    CALL_GUARD guard;
    if (currentLevel > 3) {
        --currentLevel;
        *ok = TRUE;
    } else if (currentLevel == 0 && topLevel != 0) {
        currentLevel = topLevel >= 3 ? 3 : topLevel;
        *ok = TRUE;
    } else {
        *ok = FALSE;
    }
}

void PAGE_CACHE::undoAll(Boolean *ok)
{
    CALL_GUARD guard;
    if (currentLevel == 0) {
        *ok = FALSE;
        return;
    }
    if (currentLevel > 3) {
        _collapseLevels();
        if (errorPending())
            return;
    }
    currentLevel = 0;
    stepChanged = TRUE;
    allUndone = TRUE;
    *ok = TRUE;
}

void PAGE_CACHE::redoAll(Boolean *ok)
{
    CALL_GUARD guard;
    if (currentLevel > 3 || (currentLevel == 0 && topLevel != 0)) {
        currentLevel = topLevel >= 3 ? 3 : topLevel;
        allUndone = FALSE;
        *ok = TRUE;
        return;
    }
    *ok = FALSE;
}

int32_t PAGE_CACHE::viewLevelIndex() const
{
    if (currentLevel < 3)
        return currentLevel;
    return topLevel - currentLevel + 3;
}

// ---------------------------------------------------------------------------
// Commit

void PAGE_CACHE::collectModifiedPages(PAGES **out)
{
    CALL_GUARD guard;
    _collapseLevels();
    if (errorPending())
        return;
    if (currentLevel > 0) {
        _dropLevelsTo(4, 3);
        if (errorPending())
            return;
        _foldUnder(levels[3], levels[2]);
        for (int32_t i = currentLayer; i >= 0 && !errorPending(); --i)
            _foldUnder(levels[3], layerLists[i]);
        if (!errorPending())
            _foldUnder(levels[3], levels[1]);
        if (errorPending())
            return;
    } else {
        currentLevel = 0;
        topLevel = 0;
    }
    if (out != nullptr)
        *out = levels[3]->viewPages();
}

void PAGE_CACHE::noteCommitted(int32_t commitStamp)
{
    CALL_GUARD guard;
    // At level 0 there is nothing above the base level to take over.
    if (currentLevel > 0) {
        _overlay(levels[0], levels[currentLevel]);
        if (errorPending())
            return;
    }
    if (commitStamp > 0)
        levels[0]->setReadStamps(commitStamp);
    currentLevel = 0;
    topLevel = 0;
}

void PAGE_CACHE::_dropLevelsTo(int32_t downTo, int32_t level)
{
    CALL_GUARD guard;
    _clearLevels(topLevel, downTo);
    if (errorPending())
        return;
    currentLevel = level;
    topLevel = level;
}

void PAGE_CACHE::rollback()
{
    CALL_GUARD guard;
    _dropLevelsTo(1, 0);
}

void PAGE_CACHE::shallowRollback()
{
    CALL_GUARD guard;
    if (currentLevel <= 0)
        return;
    _dropLevelsTo(2, 1);
}

void PAGE_CACHE::refreshCache()
{
    CALL_GUARD guard;
    _dropLevelsTo(0, 0);
}

// ---------------------------------------------------------------------------
// Memory

// The container writes back the modified unheld pages of level 0 and lets
// go of every unheld page there.
void PAGE_CACHE::_writeBackUnmodLevel()
{
    CALL_GUARD guard;
    file->writeBackPages(levels[0]->viewPages());
}

void PAGE_CACHE::cleanup(int32_t ageLimit)
{
    CALL_GUARD guard;
    // A base level borrowed from a linked file is that file's: its pages
    // go back through it at the take-over, never through this container
    // (written here they would be marked written and lost to both files).
    if (!softAcquired && savedUnmodLevel == nullptr) {
        // A container's base level goes back through the container, which
        // writes what was changed there before it lets the pages go.
        if (file == nullptr)
            levels[0]->deleteAll(FALSE);
        else if (!levels[0]->isEmpty())
            _writeBackUnmodLevel();
        if (errorPending())
            return;
    }
    for (int32_t i = 1; i < levelCount; ++i) {
        levels[i]->writeOut(ageLimit);
        if (errorPending())
            return;
    }
    for (int32_t i = 0; i < layerCount; ++i) {
        layerLists[i]->writeOut(ageLimit);
        if (errorPending())
            return;
    }
    builtList->writeOut(ageLimit);
}
