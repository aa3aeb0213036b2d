// The paged container file: page views and edits through the page cache,
// the page counts and application headers kept per cache level, and the
// container side of every transaction.
//
// The container's page count N always belongs to the cache's current level
// (its level index); the entry of the current level in the page-count array
// is brought up to date whenever the level moves, and the entry of the new
// level gives N back.  Application headers are read and written in the
// entry of the current level directly.
#include <cstdio>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/pages.h"
#include "foundation/v787_file.h"

using namespace v787;

namespace {
const char W_VIEW_PAGE[] = "V787_FILE::viewPage( long, PAGE** )";
const char W_EDIT_PAGE[] = "V787_FILE::editPage( long, PAGE** )";
const char W_APPEND[] = "V787_FILE::appendPage( PAGE** )";
const char W_RESERVE[] = "V787_FILE::reservePages( long, long * )";
const char W_APPL[] = "V787_FILE::readApplHeader( int, int, char * )";
const char W_TRANSFER[] = "V787_FILE::transferModifiedPages( PAGES * )";
const char W_ROLLBACK[] = "V787_FILE::rollback( )";
} // namespace

// Every page operation needs an open container; the message names it.
Boolean V787_FILE::requireOpen(const char *where) const
{
    if (cache != nullptr && levelApplHeaders != nullptr)
        return TRUE;
    reportFileError(ERR_BAD_ARGUMENT, "is not open", where);
    return FALSE;
}

// Reads the page's bytes from disk when the cache handed it out without
// them, or with bytes older than the last commit.
void V787_FILE::loadIfStale(PAGE *page, Boolean forced)
{
    CALL_GUARD guard;
    if (forced || page->notLoaded || page->readStamp < commitStamp)
        readPageBody(page);
}

// Hands a page back after a failed load so that its hold is not lost.
void V787_FILE::dropAfterFailure(PAGE *page)
{
    NESTED_LEVEL cleanup;
    if (page != nullptr && cache != nullptr)
        cache->freePage(page);
}

// ---------------------------------------------------------------------------
// Views

void V787_FILE::viewPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_VIEW_PAGE))
        return;
    PAGE *page = nullptr;
    Boolean currentView = FALSE;
    switch (levelType) {
    case 1:
    case 2:
        cache->viewPage(n, &page);
        currentView = TRUE;
        break;
    case 3:
        editPage(n, out);
        return;
    case 4:
        cache->viewUnmodPage(n, &page);
        break;
    case 5:
        cache->viewPreviousPage(n, &page);
        break;
    case 6:
        cache->viewMarkedPage(n, &page);
        break;
    default:
        printWarning(W_VIEW_PAGE, "Invalid level type");
        return;
    }
    if (errorPending() || page == nullptr)
        return;
    if (currentView)
        loadIfStale(page, FALSE);
    else if (page->notLoaded)
        readPageBody(page);
    if (errorPending()) {
        dropAfterFailure(page);
        return;
    }
    *out = page;
}

void V787_FILE::viewBuiltPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_VIEW_PAGE))
        return;
    PAGE *page = nullptr;
    cache->viewBuiltPage(n, &page);
    if (errorPending() || page == nullptr)
        return;
    if (page->notLoaded)
        readPageBody(page);
    if (errorPending()) {
        dropAfterFailure(page);
        return;
    }
    *out = page;
}

// ---------------------------------------------------------------------------
// Edits

// Step 1 of every edit: with no level open, every level starts from the
// committed header (this also drops redo levels).
void V787_FILE::prepareEdit(int32_t *indexBefore)
{
    CALL_GUARD guard;
    if (cacheIndex() == 0) {
        _setApplHeaderAll(applLength, levelApplHeaders[0]);
        if (errorPending())
            return;
        // So do the page counts: entry 0 keeps the committed count, which
        // N may already have left behind by reserving pages, and no entry
        // keeps a count of the discarded levels.
        for (int32_t i = 1; i < levelCount; ++i)
            levelPageCounts[i] = levelPageCounts[0];
    } else if (!cache->isInUndoState()) {
        levelPageCounts[cacheIndex()] = pageCount;
    }
    // In an undo state the entry keeps the count of the state shown: the
    // edit opens a step of its own over it, and N, with any pages reserved
    // since, goes to that step's entry.
    *indexBefore = cacheIndex();
}

// After the cache call of an edit: a newly opened level starts from the
// header and page count of the level it was opened from.
void V787_FILE::finishEdit(int32_t indexBefore)
{
    int32_t now = cacheIndex();
    if (now != indexBefore) {
        std::memcpy(levelApplHeaders[now], levelApplHeaders[indexBefore], size_t(applLength));
        levelPageCounts[now] = pageCount;
    }
    changedSinceCommit = TRUE;
}

// Page n held for an edit through the cache, with the level bookkeeping
// before and after (without the earlier bytes when the caller overwrites
// it whole); nullptr on error.
PAGE *V787_FILE::editInCache(int32_t n, Boolean keepBytes)
{
    CALL_GUARD guard;
    int32_t before = 0;
    prepareEdit(&before);
    if (errorPending())
        return nullptr;
    PAGE *page = nullptr;
    if (keepBytes)
        cache->editPage(n, &page);
    else
        cache->editPageToOverwrite(n, &page);
    if (errorPending() || page == nullptr)
        return nullptr;
    finishEdit(before);
    return page;
}

Boolean V787_FILE::checkPageNumber(int32_t n, const char *where) const
{
    if (n >= 0 && n < pageCount)
        return TRUE;
    char what[96];
    std::snprintf(what, sizeof what, "has no page %d", int(n));
    reportFileError(ERR_BAD_ARGUMENT, what, where);
    return FALSE;
}

void V787_FILE::editPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_EDIT_PAGE) || !checkPageNumber(n, W_EDIT_PAGE))
        return;
    PAGE *page = editInCache(n);
    if (page == nullptr)
        return;
    loadIfStale(page, FALSE);
    if (errorPending()) {
        dropAfterFailure(page);
        return;
    }
    *out = page;
}

void V787_FILE::editPageToOverwrite(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_EDIT_PAGE) || !checkPageNumber(n, W_EDIT_PAGE))
        return;
    PAGE *page = editInCache(n, FALSE);
    if (page == nullptr)
        return;
    // Its bytes are the caller's from now on: a view after a later commit
    // must not read the disk over them.
    page->notLoaded = FALSE;
    page->readStamp = commitStamp;
    *out = page;
}

void V787_FILE::editPageIfCached(int32_t n, PAGE **out, Boolean *cached)
{
    CALL_GUARD guard;
    *out = nullptr;
    *cached = FALSE;
    if (!requireOpen(W_EDIT_PAGE) || !checkPageNumber(n, W_EDIT_PAGE))
        return;
    if (cache->isInUndoState()) {
        cache->collapseLevels();
        if (errorPending())
            return;
        pageCount = levelPageCounts[cacheIndex()];
    }
    int32_t before = 0;
    prepareEdit(&before);
    if (errorPending())
        return;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    cache->editPageIfCached(n, &page, &found);
    if (errorPending() || !found || page == nullptr)
        return;
    finishEdit(before);
    if (page->readStamp < commitStamp)
        readPageBody(page);
    if (errorPending()) {
        dropAfterFailure(page);
        return;
    }
    *out = page;
    *cached = TRUE;
}

void V787_FILE::createPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_EDIT_PAGE) || !checkPageNumber(n, W_EDIT_PAGE))
        return;
    PAGE *page = editInCache(n);
    if (page == nullptr)
        return;
    page->notLoaded = FALSE;
    page->modified = TRUE;
    page->dirty = TRUE;
    // Its bytes are the caller's from now on: a view after a later commit
    // must not read the disk over them.
    page->readStamp = commitStamp;
    *out = page;
}

void V787_FILE::appendPage(PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_APPEND))
        return;
    if (int64_t(fileOffset) + HEADER_BLOCK + int64_t(pageSize) * (int64_t(pageCount) + 1) > INT32_MAX) {
        reportFileError(ERR_TOO_LARGE, "would grow past 2 GiB", W_APPEND);
        return;
    }
    PAGE *page = editInCache(pageCount);
    if (page == nullptr)
        return;
    std::memset(page->data, 0, size_t(pageSize));
    page->notLoaded = FALSE;
    page->readStamp = commitStamp;
    ++pageCount;
    *out = page;
}

void V787_FILE::reservePages(int32_t count, int32_t *first)
{
    CALL_GUARD guard;
    *first = pageCount;
    if (count < 0 ||
        int64_t(fileOffset) + HEADER_BLOCK + int64_t(pageSize) * (int64_t(pageCount) + count) > INT32_MAX) {
        reportFileError(ERR_TOO_LARGE, "would grow past 2 GiB", W_RESERVE);
        return;
    }
    pageCount += count;
}

void V787_FILE::freePage(PAGE *page)
{
    CALL_GUARD guard;
    if (page != nullptr && cache != nullptr)
        cache->freePage(page);
}

void V787_FILE::viewModifiedPages(PAGES **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen("V787_FILE::viewModifiedPages( PAGES ** )"))
        return;
    cache->collectModifiedPages(out);
}

void V787_FILE::viewAllPages(PAGES **out)
{
    CALL_GUARD guard;
    viewModifiedPages(out);
}

void V787_FILE::viewLatestModifiedPages(PAGES **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen("V787_FILE::viewLatestModifiedPages( PAGES ** )"))
        return;
    Boolean ok = FALSE;
    PAGES *pages = nullptr;
    cache->viewLatestModifiedPages(&pages, &ok);
    if (!errorPending() && ok)
        *out = pages;
}

// ---------------------------------------------------------------------------
// Application header

void V787_FILE::readApplHeader(int32_t offset, int32_t length, char *buffer)
{
    CALL_GUARD guard;
    if (!requireOpen(W_APPL))
        return;
    if (offset < 0 || length < 0 || int64_t(offset) + length > applLength) {
        reportFileError(ERR_BAD_ARGUMENT, "has a shorter application header", W_APPL);
        return;
    }
    std::memcpy(buffer, levelApplHeaders[cacheIndex()] + offset, size_t(length));
}

void V787_FILE::writeApplHeader(int32_t offset, int32_t length, const char *buffer, Boolean flush)
{
    CALL_GUARD guard;
    const char *where = "V787_FILE::writeApplHeader( int, int, char *, Boolean )";
    if (!requireOpen(where))
        return;
    if (offset < 0 || length < 0 || int64_t(offset) + length > applLength) {
        reportFileError(ERR_BAD_ARGUMENT, "has a shorter application header", where);
        return;
    }
    if (flush) {
        writeHeaderBytes(SUBFILE_HEADER + offset, length, buffer);
        if (errorPending())
            return;
    }
    std::memcpy(levelApplHeaders[cacheIndex()] + offset, buffer, size_t(length));
}

void V787_FILE::isModified(Boolean *modified)
{
    CALL_GUARD guard;
    *modified = FALSE;
    if (!requireOpen("V787_FILE::isModified( Boolean * )"))
        return;
    Boolean cached = FALSE;
    cache->isModified(&cached);
    if (errorPending())
        return;
    if (cached) {
        *modified = TRUE;
        return;
    }
    if (applLength <= 0)
        return;
    unsigned char onDisk[MAX_APPL_HEADER + 1];
    readBytes(int64_t(fileOffset) + SUBFILE_HEADER, applLength, onDisk);
    if (errorPending())
        return;
    *modified = std::memcmp(onDisk, levelApplHeaders[cacheIndex()], size_t(applLength)) != 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Transactions

void V787_FILE::copyEntry(int32_t from, int32_t to)
{
    if (from == to || from < 0 || to < 0 || from >= levelCount || to >= levelCount)
        return;
    levelPageCounts[to] = levelPageCounts[from];
    std::memcpy(levelApplHeaders[to], levelApplHeaders[from], size_t(applLength));
}

void V787_FILE::rollback()
{
    CALL_GUARD guard;
    if (!requireOpen(W_ROLLBACK))
        return;
    if (changedSinceCommit && !softAcquired) {
        unsigned char record[8];
        readBytes(int64_t(fileOffset) + int64_t(SF_PAGE_COUNT), 8, record);
        if (errorPending())
            return;
        int32_t count = getInt32(record, 0);
        int32_t stamp = getInt32(record, 4);
        if (count < 0 || stamp < 0 ||
            int64_t(fileOffset) + HEADER_BLOCK + int64_t(pageSize) * count > INT32_MAX) {
            reportFileError(ERR_DAMAGED, "is damaged: its page record is invalid", W_ROLLBACK);
            return;
        }
        pageCount = count;
        commitStamp = stamp;
    } else if (changedSinceCommit) {
        pageCount = levelPageCounts[0];
    }
    changedSinceCommit = FALSE;
    _setApplHeaderAll(applLength, levelApplHeaders[0]);
    if (errorPending())
        return;
    for (int32_t i = 0; i < levelCount; ++i)
        levelPageCounts[i] = pageCount;
}

// The undo family: the count of the level left is kept, the count of the
// level reached is taken.
void V787_FILE::moveLevel(int32_t which, Boolean *moved)
{
    CALL_GUARD guard;
    Boolean ok = FALSE;
    if (!requireOpen("V787_FILE::undo( Boolean * )"))
        return;
    levelPageCounts[cacheIndex()] = pageCount;
    switch (which) {
    case 0: cache->undo(&ok); break;
    case 1: cache->redo(&ok); break;
    case 2: cache->undoAll(&ok); break;
    case 3: cache->redoAll(&ok); break;
    }
    if (errorPending())
        return;
    pageCount = levelPageCounts[cacheIndex()];
    if (moved != nullptr)
        *moved = ok;
}

void V787_FILE::undo(Boolean *moved)
{
    CALL_GUARD guard;
    moveLevel(0, moved);
}

// A step back or forward that also hands out the pages of the step.
void V787_FILE::moveLevelListing(int32_t which, PAGES **changed, Boolean *moved)
{
    CALL_GUARD guard;
    *changed = nullptr;
    Boolean ok = FALSE;
    moveLevel(which, &ok);
    if (moved != nullptr)
        *moved = ok;
    if (!errorPending() && ok) {
        Boolean listed = FALSE;
        PAGES *pages = nullptr;
        cache->viewLatestModifiedPages(&pages, &listed);
        if (!errorPending() && listed)
            *changed = pages;
    }
}

void V787_FILE::undo(PAGES **changed, Boolean *moved)
{
    CALL_GUARD guard;
    moveLevelListing(0, changed, moved);
}

void V787_FILE::redo(Boolean *moved)
{
    CALL_GUARD guard;
    moveLevel(1, moved);
}

void V787_FILE::redo(PAGES **changed, Boolean *moved)
{
    CALL_GUARD guard;
    moveLevelListing(1, changed, moved);
}

void V787_FILE::undoAll()
{
    CALL_GUARD guard;
    moveLevel(2, nullptr);
}

void V787_FILE::redoAll()
{
    CALL_GUARD guard;
    moveLevel(3, nullptr);
}

void V787_FILE::softRollback()
{
    CALL_GUARD guard;
    Boolean ok = FALSE;
    moveLevel(0, &ok);
    if (errorPending() || !ok)
        return;
    // A one-step undo whose undone step is dropped at once.
    if (cache->isInUndoState())
        cache->collapseLevels();
}

void V787_FILE::softCommit()
{
    CALL_GUARD guard;
    if (!requireOpen("V787_FILE::softCommit( )"))
        return;
    if (cache->isInUndoState()) {
        cache->collapseLevels();
        if (errorPending())
            return;
    }
    int32_t c = cacheIndex();
    if (c == 0) {
        // Entry 0 keeps the committed count; pages reserved since belong to
        // the step this opens, whose entry takes N below.
        _setApplHeaderAll(applLength, levelApplHeaders[0]);
        if (errorPending())
            return;
        for (int32_t i = 1; i <= 3 && i < levelCount; ++i)
            copyEntry(0, i);
    } else {
        levelPageCounts[c] = pageCount;
    }
    Boolean full = FALSE;
    cache->softCommit(&full);
    if (errorPending())
        return;
    if (full) {
        cache->dropOldestLevel();
        if (errorPending())
            return;
        cache->softCommit(&full);
        if (errorPending())
            return;
        // The entries of the kept states move down one; the freed entry
        // becomes the newest.
        unsigned char *header = levelApplHeaders[2];
        for (int32_t i = 2; i < levelCount - 1; ++i) {
            levelApplHeaders[i] = levelApplHeaders[i + 1];
            levelPageCounts[i] = levelPageCounts[i + 1];
        }
        levelApplHeaders[levelCount - 1] = header;
        levelPageCounts[levelCount - 1] = pageCount;
    }
    int32_t now = cacheIndex();
    if (now > 0) {
        std::memcpy(levelApplHeaders[now], levelApplHeaders[now - 1], size_t(applLength));
        levelPageCounts[now] = pageCount;
    }
}

void V787_FILE::shallowRollback()
{
    CALL_GUARD guard;
    if (!requireOpen("V787_FILE::shallowRollback( )"))
        return;
    if (cache->hasFrozenPages()) {
        levelPageCounts[cacheIndex()] = pageCount;
        cache->shallowRollback();
        if (errorPending())
            return;
        pageCount = levelPageCounts[cacheIndex()];
        return;
    }
    rollback();
}

// Lays the entries above the new level over it, as the cache does with
// its lists.
void V787_FILE::spreadFrom(int32_t to, int32_t from)
{
    copyEntry(from, to);
    for (int32_t i = to + 1; i < levelCount; ++i)
        copyEntry(to, i);
}

void V787_FILE::merge()
{
    CALL_GUARD guard;
    if (!requireOpen("V787_FILE::merge( )"))
        return;
    int32_t c = cacheIndex();
    levelPageCounts[c] = pageCount;
    cache->collectModifiedPages(nullptr);
    if (errorPending())
        return;
    spreadFrom(cacheIndex(), c);
    pageCount = levelPageCounts[cacheIndex()];
}

void V787_FILE::mark()
{
    CALL_GUARD guard;
    if (!requireOpen("V787_FILE::mark( )"))
        return;
    int32_t c = cacheIndex();
    levelPageCounts[c] = pageCount;
    cache->mark();
    if (errorPending())
        return;
    if (c >= 1) {
        copyEntry(c - 1, 1);
        if (c > 2)
            copyEntry(c - 1, 2);
    }
    spreadFrom(cacheIndex(), c);
    pageCount = levelPageCounts[cacheIndex()];
}

void V787_FILE::build()
{
    CALL_GUARD guard;
    if (!requireOpen("V787_FILE::build( )"))
        return;
    cache->build();
    if (errorPending())
        return;
    shallowRollback();
}

void V787_FILE::unBuild()
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::unBuild( )"))
        cache->unBuild();
}

void V787_FILE::freeze()
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::freeze( )"))
        cache->freeze();
}

void V787_FILE::defrozen()
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::defrozen( )"))
        cache->defrozen();
}

void V787_FILE::cleanup(int32_t ageLimit)
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::cleanup( int )"))
        cache->cleanup(ageLimit);
}

void V787_FILE::refreshCache()
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::refreshCache( )"))
        cache->refreshCache();
}

void V787_FILE::transferModifiedPages(PAGES *)
{
    CALL_GUARD guard;
    reportInvalidInvocation(W_TRANSFER);
}

Boolean V787_FILE::canUndo() const
{
    return cache != nullptr && cache->canUndo() ? TRUE : FALSE;
}

Boolean V787_FILE::canRedo() const
{
    return cache != nullptr && cache->canRedo() ? TRUE : FALSE;
}
