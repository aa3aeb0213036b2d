// The page cache of one paged container or paged in-memory store.
//
// It keeps several versions of a page at once, one per level:
//
//   0          the pages as read, or as committed last
//   1          the frozen state (freeze, updateFrozenLevelFrom, build)
//   2          the marked state (mark)
//   layers     layerLists[currentLayer] down to [0], looked up between 2 and 1
//   3          the working level: the current version of every changed page
//   4..top     one list per open undo step holding the earlier versions of
//              the pages that step changed; 4 is the newest step
//
// A page that enters the working level in a step without an earlier
// version kept in that step's list (appended, made, or read in fresh)
// carries the step's serial: views of an earlier state pass it over, and
// collapsing to an earlier state drops it, so that undone steps leave
// nothing behind.
//
// plus the built state (build) and the layer lists.  Views look a page up
// from a level downwards; edits copy a page into the working level before
// its first change in a step and keep the earlier version for undo.  The
// cache only keeps pages: reading and writing them is the container's work.
// Every level is a PAGE_LIST_MGR with a scratch file of its own, to which
// pages nobody holds can be written out (cleanup).
//
// currentLevel is the level being viewed: 0 no level open (or everything
// undone), 1 the frozen state, 3 the newest state, k > 3 means k - 3 steps
// are undone.  topLevel is the highest level in use, at most levelCount - 1;
// the lists above it are spare and empty.  No list object is ever in two
// slots.
//
// Every call that hands a page out raises its hold count; the caller gives
// it back with freePage (or checkinLayerPage).
#pragma once

#include <cstdint>

#include "foundation/types.h"

class PAGE;
class PAGES;
class PAGE_CACHE_KEY;
class PAGE_LIST_MGR;
class PAGE_POOL;
class V787_FILE;
struct BBOX;

class PAGE_CACHE {
public:
    PAGE_CACHE(int32_t pageSize, V787_FILE *file, int32_t undoLevels, PAGE_POOL *pool);
    PAGE_CACHE(int32_t pageSize, PAGE_CACHE_KEY *key, int32_t undoLevels, PAGE_POOL *pool);
    virtual ~PAGE_CACHE();
    PAGE_CACHE(const PAGE_CACHE &) = delete;
    PAGE_CACHE &operator=(const PAGE_CACHE &) = delete;

    void viewKey(PAGE_CACHE_KEY **out) const { *out = key; }
    void setKey(PAGE_CACHE_KEY *other);

    // Pages.
    void viewPage(int32_t n, PAGE **out);
    void viewPreviousPage(int32_t n, PAGE **out);
    void viewUnmodPage(int32_t n, PAGE **out);
    void viewMarkedPage(int32_t n, PAGE **out);
    void viewBuiltPage(int32_t n, PAGE **out);
    void editPage(int32_t n, PAGE **out);
    // As editPage, for a caller that writes every byte of the page before
    // reading it: the working page is not filled from the version it
    // replaces (that version is still kept for undo as editPage keeps it).
    void editPageToOverwrite(int32_t n, PAGE **out);
    void editPageIfCached(int32_t n, PAGE **out, Boolean *found);
    void createPage(int32_t n, PAGE **out);
    void addUnmodCopy(PAGE *page);
    void freePage(PAGE *page);
    void viewLatestModifiedPages(PAGES **out, Boolean *ok);
    void viewCachedPageMinMax(int32_t topLimit, int32_t tilesAcross, BBOX *out);

    // Steps, undo and commit.
    void softCommit(Boolean *full);
    void dropOldestLevel();
    // softCommit that makes room when every step is taken: the oldest step
    // is dropped and the commit tried once more.
    void softCommitDroppingOldest();
    // The soft commit of a pixel store kept in this cache: nothing when the
    // cache keeps no undo steps; what was undone is discarded first.
    void softCommitForStore();
    // Takes back the open step for good: undone, and the undone level
    // discarded.
    void undoAndDiscard();
    void collapseLevels() { _collapseLevels(); }
    Boolean isInUndoState() const { return !(currentLevel == 3 || topLevel <= 1); }
    void undo(Boolean *ok);
    void redo(Boolean *ok);
    void undoAll(Boolean *ok);
    void redoAll(Boolean *ok);
    Boolean canUndo() const { return currentLevel > 1 && currentLevel < topLevel; }
    Boolean canRedo() const { return currentLevel > 3; }
    Boolean canRedoAll() const { return currentLevel <= 1 && currentLevel < topLevel; }
    Boolean hasWorkingLevel() const { return currentLevel > 2; }
    void isModified(Boolean *out) const { *out = currentLevel > 0; }
    int32_t viewLevelIndex() const;
    void collectModifiedPages(PAGES **out);
    void noteCommitted(int32_t commitStamp);
    void rollback();
    void shallowRollback();
    void refreshCache();

    // Memory: writes out or releases every page nobody holds.
    void cleanup(int32_t ageLimit);

    // Saved states.
    void mark();
    void build();
    void unBuild();
    void freeze();
    void defrozen();
    Boolean hasFrozenPages() const;
    void updateFrozenLevelFrom(PAGE_CACHE *other);
    void commitFrozenLevel();
    void borrowUnmodLevel(PAGE_CACHE *other);
    void returnUnmodLevel();

    // Layers.
    void adjustLayerLevels(int32_t number);
    void setCurrLayerLevel(int32_t index);
    void viewLayerPage(int32_t n, PAGE **out, Boolean *isNew, Boolean checkout);
    void checkinLayerPage(PAGE *page);
    void ensureUpperLayerPage(int32_t n, PAGE *source);
    void updateCurrentLayer(int32_t index);
    void switchToLayer(int32_t index, Boolean *dropped);
    void flushCurrLayer(Boolean all);

    // State, for the containers and stores that hold the cache.
    PAGE_POOL *viewPool() const { return pool; }
    int32_t viewPageSize() const { return pageSize; }
    V787_FILE *viewFile() const { return file; }
    int32_t viewCurrentLevel() const { return currentLevel; }
    int32_t viewTopLevel() const { return topLevel; }
    int32_t viewLevelCount() const { return levelCount; }
    int32_t viewHolders() const { return holders; }
    Boolean isOrphaned() const { return orphaned; }
    Boolean isSoftAcquired() const { return softAcquired; }
    void setSoftAcquired(Boolean value) { softAcquired = value; }
    int32_t viewLayerCount() const { return layerCount; }
    int32_t viewCurrLayerLevel() const { return currentLayer; }
    int32_t viewOwnerId() const { return ownerId; }
    void setOwnerId(int32_t id) { ownerId = id; }
    Boolean isAllUndone() const { return allUndone; }
    Boolean hasStepChanged() const { return stepChanged; }
    // The list of a level, of the built state and of a layer (null out of
    // range).
    PAGE_LIST_MGR *viewLevelList(int32_t level) const;
    PAGE_LIST_MGR *viewBuiltList() const { return builtList; }
    PAGE_LIST_MGR *viewLayerList(int32_t index) const;

private:
    friend class CACHE_MANAGER;

    void _init(int32_t pageSize, PAGE_CACHE_KEY *key, int32_t undoLevels, PAGE_POOL *pool);
    void _findPage(int32_t n, PAGE **out, Boolean *found, int32_t *level);
    // A page of the pool for page n: zero-filled, or of unknown bytes when
    // its caller writes every byte itself.
    void _newPage(int32_t n, PAGE **out, Boolean cleared = TRUE);
    Boolean _copiesWhole(const PAGE *source) const;
    // Has the container write back and release the unheld pages of level 0.
    void _writeBackUnmodLevel();
    void _deletePage(PAGE *page);
    void _collapseLevels();
    // A fresh level list on a new scratch path; null with the error pending.
    PAGE_LIST_MGR *_newLevelList(const char *where);

    // Common tail of the views: hold the page found, or make one in level 0.
    void _handOut(int32_t n, PAGE *page, Boolean found, PAGE **out);
    // The view from a start level, passing over the working level's pages
    // of the newest step when asked.
    void _viewFrom(int32_t n, int32_t level, Boolean skipNewestStep, PAGE **out);
    // Opens the working level and the first undo step when no level is
    // open; folds an undo state first.  Tells whether it opened levels.
    Boolean _openWorkingLevel();
    // Closes the open step and opens a new one (the top below the last list).
    void _openNewStep();
    // Makes level 4 the list of a new undo step with the next serial.
    void _startStep();
    // The serial of the oldest step undone when viewing from `level`: a
    // page of the working level or of a newer step that came in at that
    // step or later is not part of the view.  0 when no step is undone.
    int64_t _undoneFrom(int32_t level) const;
    // The edit behind editPage, editPageIfCached and createPage.
    enum class EditSource { ANY_LEVEL, CACHED_ONLY, WORKING_LEVEL };
    void _edit(int32_t n, PAGE **out, Boolean *found, EditSource source, Boolean keepBytes = TRUE);
    void _copyOnWrite(PAGE *page, PAGE **result, Boolean keepBytes);
    void _copyUp(int32_t n, PAGE *below, PAGE **result, Boolean keepBytes);
    // Lays `top` over `base`: the pages end in `base`, those of `top` win.
    void _overlay(PAGE_LIST_MGR *base, PAGE_LIST_MGR *top);
    // Folds `from` into `into`: the pages end in `into`, its own win.
    void _foldUnder(PAGE_LIST_MGR *into, PAGE_LIST_MGR *from);
    void _clearLevels(int32_t from, int32_t downTo);
    // Clears the levels from the top down to `downTo` and makes `level` the
    // current and top level.
    void _dropLevelsTo(int32_t downTo, int32_t level);
    void _clearList(PAGE_LIST_MGR *list);
    void _swapLevels(int32_t a, int32_t b);
    // Folds the working state into the saved state of level 1 or 2.
    void _saveWorkingState(int32_t level, Boolean skipWhenEmpty);
    Boolean _validLayer(int32_t index) const { return index >= 0 && index < layerCount; }

    PAGE_POOL *pool = nullptr;
    int32_t pageSize = -1;
    PAGE_CACHE_KEY *key = nullptr;
    V787_FILE *file = nullptr;
    PAGE_LIST_MGR **levels = nullptr;
    PAGE_LIST_MGR *builtList = nullptr;
    PAGE_LIST_MGR *savedUnmodLevel = nullptr;
    int32_t currentLevel = 0;
    int32_t topLevel = 0;
    int32_t levelCount = 0;
    int32_t holders = 0;
    // Its manager went while it was held: the last holder deletes it.
    Boolean orphaned = FALSE;
    Boolean softAcquired = FALSE;
    PAGE_LIST_MGR **layerLists = nullptr;
    int32_t layerCount = 0;
    int32_t currentLayer = -1;
    Boolean stepChanged = FALSE;
    Boolean allUndone = FALSE;
    int32_t ownerId = 0;
    int64_t lastStepSerial = 0;
};
