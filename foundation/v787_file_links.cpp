// The paged container file: layer pages, linked files, copies of a
// sub-file and moves of the disk file.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "foundation/session_services.h"
#include "foundation/byte_fields.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_key.h"
#include "foundation/page_list_mgr.h"
#include "foundation/pages.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "foundation/bbox.h"
#include "platform/file_system.h"

using namespace v787;

namespace {
// These strings say where an error arose when it is reported. reStamp hands W_CHANGE to
// findOwnSubFile, so a failure there carries the changeTo( TY_PATH *, Boolean ) name even when the
// OS_FILE overload called it.
const char W_LAYER[] = "V787_FILE::viewLayerPage( long, PAGE ** )";
const char W_CREATE_FROM[] = "V787_FILE::createFrom( V787_FILE * )";
const char W_LINK[] = "V787_FILE::linkTo( V787_FILE * )";
const char W_CHANGE[] = "V787_FILE::changeTo( TY_PATH *, Boolean )";
const char W_SWITCH[] = "V787_FILE::switchTo( TY_PATH * )";
const char W_REPLACE[] = "V787_FILE::replaceTo( TY_PATH * )";
const char V787_FILE_LINKS_MAGIC[8] = {'V', '7', '8', '7', 'F', 'I', 'L', 'E'};
} // namespace

// ---------------------------------------------------------------------------
// Layer pages

void V787_FILE::adjustLayerLevels(int32_t count)
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::adjustLayerLevels( int )"))
        cache->adjustLayerLevels(count);
}

void V787_FILE::setCurrLayerLevel(int32_t layer)
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::setCurrLayerLevel( int )"))
        cache->setCurrLayerLevel(layer);
}

int32_t V787_FILE::viewCurrLayerLevel() const
{
    // Without a cache the answer is -1 and no error is raised, unlike the setters above, which go
    // through requireOpen.
    return cache != nullptr ? cache->viewCurrLayerLevel() : -1;
}

int32_t V787_FILE::viewLayerLevelCount() const
{
    return cache != nullptr ? cache->viewLayerCount() : -1;
}

// Page n of the current layer, loaded from the file where the cache holds
// no body for it yet; nullptr on error.
PAGE *V787_FILE::loadedLayerPage(int32_t n, Boolean for_edit)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    Boolean isNew = FALSE;
    cache->viewLayerPage(n, &page, &isNew, for_edit);
    // A null page without a pending error counts as a failure too, so callers need only test the
    // returned pointer.
    if (errorPending() || page == nullptr)
        return nullptr;
    loadIfStale(page, isNew);
    if (errorPending()) {
        // The page already came from the cache, so a failed load hands it to dropAfterFailure
        // instead of returning a page without a proper body.
        dropAfterFailure(page);
        return nullptr;
    }
    return page;
}

void V787_FILE::viewLayerPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_LAYER) || !checkPageNumber(n, W_LAYER))
        return;
    // The page stays with the caller afterwards; ensureUpperLayer shows the pairing, giving it
    // back with cache->freePage.
    PAGE *page = loadedLayerPage(n, FALSE);
    if (page == nullptr)
        return;
    *out = page;
}

void V787_FILE::checkoutLayerPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (!requireOpen(W_LAYER) || !checkPageNumber(n, W_LAYER))
        return;
    // A current level outside the layers means an ordinary edit. With 3 layers, levels 0, 1 and 2
    // take the layer path below, while -1 and 3 go to editPage; with no layers at all, every level
    // goes there.
    if (cache->viewCurrLayerLevel() < 0 || cache->viewCurrLayerLevel() >= cache->viewLayerCount()) {
        editPage(n, out);
        return;
    }
    PAGE *page = loadedLayerPage(n, TRUE);
    if (page == nullptr)
        return;
    // Set only once the page is in hand, so a failed checkout does not mark the file as changed.
    changedSinceCommit = TRUE;
    *out = page;
}

void V787_FILE::checkinLayerPage(PAGE *page)
{
    CALL_GUARD guard;
    if (page != nullptr && requireOpen("V787_FILE::checkinLayerPage( PAGE * )"))
        cache->checkinLayerPage(page);
}

void V787_FILE::ensureUpperLayer(int32_t n)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    viewLayerPage(n, &page);
    if (errorPending() || page == nullptr)
        return;
    cache->ensureUpperLayerPage(n, page);
    // No error check stands between the two calls: the viewed page must be given back even when
    // ensureUpperLayerPage failed.
    NESTED_LEVEL cleanup;
    cache->freePage(page);
}

void V787_FILE::editPageWithLayerStamp(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    const char *where = "V787_FILE::editPageWithLayerStamp( long, PAGE ** )";
    if (!requireOpen(where) || !checkPageNumber(n, where))
        return;
    PAGE *layer = nullptr;
    Boolean isNew = FALSE;
    // The layer's page is only the source of the copy, so it is fetched for viewing; the page that
    // gets edited is the one from cache->editPage further down.
    cache->viewLayerPage(n, &layer, &isNew, FALSE);
    if (errorPending() || layer == nullptr)
        return;
    loadIfStale(layer, isNew);
    // prepareEdit fills this in and finishEdit takes it back, so the two must enclose the change
    // to the page.
    int32_t before = 0;
    if (!errorPending())
        prepareEdit(&before);
    PAGE *page = nullptr;
    if (!errorPending())
        cache->editPage(n, &page);
    if (!errorPending() && page != nullptr) {
        std::memcpy(page->data, layer->data, size_t(pageSize));
        // The body now comes from the layer. Left marked as not loaded, the page could be read
        // from the file again over the copied bytes.
        page->notLoaded = FALSE;
        // The stamp travels with the bytes, so that the page counts as being as fresh as the layer
        // it was copied from.
        page->readStamp = layer->readStamp;
        finishEdit(before);
    }
    {
        // Every path that obtained the layer page comes through here, failed or not, so its hold
        // is given back exactly once.
        NESTED_LEVEL cleanup;
        cache->freePage(layer);
    }
    if (!errorPending())
        *out = page;
}

void V787_FILE::updateCurrentLayer(int32_t layer)
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::updateCurrentLayer( int )"))
        cache->updateCurrentLayer(layer);
}

void V787_FILE::switchToLayer(int32_t layer, Boolean *dropped)
{
    CALL_GUARD guard;
    *dropped = FALSE;
    if (!requireOpen("V787_FILE::switchToLayer( int, Boolean * )"))
        return;
    // The index is taken before the switch because cacheIndex() is asked again afterwards and may
    // then name another level.
    int32_t c = cacheIndex();
    // Each level keeps its own page count, and pageCount is the working copy for the current one.
    // Leaving index 1 with 40 pages stores 40 in levelPageCounts[1]; after a switch to index 2,
    // pageCount is reloaded from levelPageCounts[2].
    levelPageCounts[c] = pageCount;
    cache->switchToLayer(layer, dropped);
    if (errorPending())
        return;
    // The new level's entry has to be settled from the old one before pageCount is read from it. A
    // failed switch returns above and leaves pageCount as it was.
    spreadFrom(cacheIndex(), c);
    pageCount = levelPageCounts[cacheIndex()];
}

void V787_FILE::flushCurrLayer(Boolean allAbove)
{
    CALL_GUARD guard;
    if (requireOpen("V787_FILE::flushCurrLayer( Boolean )"))
        cache->flushCurrLayer(allAbove);
}

void V787_FILE::viewCachedPageMinMax(int32_t topLimit, int32_t tilesAcross, BBOX *box)
{
    CALL_GUARD guard;
    // With no cache there are no cached pages, so the answer is an empty box and not an error.
    if (cache == nullptr) {
        box->makeEmpty();
        return;
    }
    cache->viewCachedPageMinMax(topLimit, tilesAcross, box);
}

// ---------------------------------------------------------------------------
// Linked files

void V787_FILE::linkTo(V787_FILE *other)
{
    CALL_GUARD guard;
    // The other file must be open with a cache, and a file cannot link to itself. requireOpen
    // comes last and can raise its own error, which is why the general report below is made only
    // when none is pending.
    if (other == nullptr || other == this || other->cache == nullptr || !requireOpen(W_LINK)) {
        if (!errorPending())
            reportInvalidInvocation(W_LINK);
        return;
    }
    // A file has one link at a time, so the earlier borrowed level is returned before a new one is
    // taken. If the borrowing then fails, the file is left with no link.
    if (linkedFile != nullptr) {
        unlink();
        if (errorPending())
            return;
    }
    cache->borrowUnmodLevel(other->cache);
    if (errorPending())
        return;
    // Set only after the borrowing succeeded, so that a non-null linkedFile means there is a level
    // for unlink to return.
    linkedFile = other;
}

void V787_FILE::unlink()
{
    CALL_GUARD guard;
    if (linkedFile == nullptr)
        return;
    // The borrowed level hangs on this file's cache; where the cache has gone, only the pointer is
    // left to clear.
    if (cache != nullptr)
        cache->returnUnmodLevel();
    linkedFile = nullptr;
}

// Writes the modified pages nobody holds of a cache's base level back into
// this file and lets go of every unheld page of the list.
// They are overwritten in place under a journal of their own (or the
// commit's, inside one), so that a cut leaves them as they were or whole.
void V787_FILE::writeBackPages(PAGES *pages)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (pages == nullptr || disk == nullptr)
        return;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    Boolean anyToWrite = FALSE;
    // Looks only for the first page that writeBackUnheld would write, using the same three
    // conditions. If there is none, no journal is opened and the list is merely emptied of its
    // unheld pages.
    for (pages->viewFirst(&page, &found); found && !anyToWrite; pages->viewNext(&page, &found))
        anyToWrite = page->data != nullptr && page->modified && page->holdCount == 0 ? TRUE : FALSE;
    Boolean ownJournal = FALSE;
    // Inside a commit a journal is already open and its owner closes it. ownJournal records that
    // this call opened one, so that only then is it closed or failed here.
    if (anyToWrite && !isJournalOpen()) {
        openJournal(pages, FALSE);
        if (errorPending())
            return;
        ownJournal = TRUE;
    }
    writeBackUnheld(pages, session);
    if (ownJournal) {
        if (errorPending()) {
            failJournal();
            return;
        }
        closeJournal();
    }
    if (errorPending())
        return;
    // Reached only after the writes and the closing of an own journal succeeded. Dropping pages
    // earlier would lose modified bodies that are not yet on the disk.
    if (pages->viewManager() != nullptr)
        pages->viewManager()->deleteAll(FALSE);
}

void V787_FILE::writeBackUnheld(PAGES *pages, SESSION_SERVICES *session)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    pages->viewFirst(&page, &found);
    while (found) {
        if (session != nullptr)
            session->updateBeachBall();
        if (page->data != nullptr && page->modified && page->holdCount == 0) {
            // The disk file is brought to the sub-file's full length before the page is written.
            // The sum is made in 64 bits so that a large offset plus length cannot overflow.
            extendDiskTo(int64_t(fileOffset) + viewLength());
            if (!errorPending())
                writePageToDisk(pages, page);
            if (errorPending())
                return;
            // Cleared only after a successful write. On failure the page keeps its mark and the
            // walk stops, so it and the pages after it can be written later.
            page->modified = FALSE;
        }
        pages->viewNext(&page, &found);
    }
}

void V787_FILE::takeOverLinkedData(Boolean fromFrozen)
{
    CALL_GUARD guard;
    V787_FILE *other = linkedFile;
    // copyDataAreaFrom reads the other sub-file from its disk file, not from its cache, so its
    // data has to be brought there first: from the frozen level, or from the modified pages of
    // level 0.
    if (fromFrozen) {
        other->cache->commitFrozenLevel();
    } else {
        PAGE_LIST_MGR *base = other->cache->viewLevelList(0);
        if (base != nullptr)
            other->writeBackPages(base->viewPages());
    }
    if (errorPending())
        return;
    copyDataAreaFrom(other, "V787_FILE::commit( )");
    if (errorPending())
        return;
    // The link is given up only after the whole copy succeeded; on an error it remains, and the
    // data is still reachable through the other file.
    unlink();
}

// Whether the other sub-file holds this one's data area byte for byte:
// both keep their pages whole, or both pack them and every page lies at
// the same place with the same length, and the other has every page on
// disk.  The byte count of the area comes back.
Boolean V787_FILE::sameDataLayoutAs(V787_FILE *other, int64_t *bytes)
{
    CALL_GUARD guard;
    *bytes = 0;
    // The other file may have more pages on disk than are needed here, but not fewer, since a
    // block copy would then take in bytes that were never written as pages.
    if (other->pageSize != pageSize || other->diskPageCount < pageCount ||
        (rawOwner == nullptr) != (other->rawOwner == nullptr))
        return FALSE;
    // Whole pages lie one after another, so the size follows directly: 10 pages of 4096 bytes make
    // 40960.
    if (rawOwner == nullptr) {
        *bytes = int64_t(pageSize) * pageCount;
        return TRUE;
    }
    for (int32_t n = 0; n < pageCount; ++n) {
        int64_t offset = 0, length = 0, otherOffset = 0, otherLength = 0;
        BBOX box;
        rawLayout(n, &offset, &length, &box);
        if (!errorPending())
            other->rawLayout(n, &otherOffset, &otherLength, &box);
        // An error also gives FALSE, so the caller must check errorPending() before taking the
        // answer as a difference in layout. The byte count is meaningful only with TRUE.
        if (errorPending() || offset != otherOffset || length != otherLength)
            return FALSE;
        // The size is the furthest end of a page, not the sum of the lengths, because packed pages
        // may leave gaps or lie out of order. Pages at 0 with 100 bytes and at 300 with 50 give
        // 350.
        if (offset + length > *bytes)
            *bytes = offset + length;
    }
    return TRUE;
}

// Copies the other sub-file's pages into this one's data area.  Where the
// two lay their pages out alike the bytes go across as one block;
// otherwise (one packs its tiles and the other not, or they pack them
// differently) every page is read in the other's layout and written in
// this one's, since a block sized for one layout reads past the end of, or
// misplaces the pages of, the other.
void V787_FILE::copyDataAreaFrom(V787_FILE *other, const char *where)
{
    CALL_GUARD guard;
    if (other->pageSize != pageSize) {
        reportFileError(ERR_BAD_ARGUMENT, "cannot take the pages of a sub-file with pages of another size", where);
        return;
    }
    int64_t bytes = 0;
    const Boolean alike = sameDataLayoutAs(other, &bytes);
    if (errorPending())
        return;
    if (alike) {
        // Both ends are worked out in 64 bits before anything is narrowed, since the block copy is
        // given 32-bit values. The copy starts after HEADER_BLOCK on both sides, so neither file's
        // header takes part.
        if (int64_t(other->fileOffset) + HEADER_BLOCK + bytes > INT32_MAX ||
            int64_t(fileOffset) + HEADER_BLOCK + bytes > INT32_MAX) {
            reportFileError(ERR_TOO_LARGE, "would grow past 2 GiB", where);
            return;
        }
        OS_FILE::copyBlock(other->disk->file, disk->file, other->fileOffset + HEADER_BLOCK,
                           fileOffset + HEADER_BLOCK, int32_t(bytes));
        return;
    }
    // A scratch page outside any cache, reused for every page number, so the copy disturbs no
    // cached page.
    PAGE *page = new (std::nothrow) PAGE(pageSize, PAGE::newArgs(), TRUE);
    if (page == nullptr || page->data == nullptr) {
        delete page;
        reportOutOfMemory(where);
        return;
    }
    // Only this file's page count matters; further pages of the other are not copied. The loop
    // ends at the first error and the scratch page is still deleted below.
    for (int32_t n = 0; n < pageCount && !errorPending(); ++n) {
        // A packed page fills only its clipped tile: the rest stays zero.
        std::memset(page->data, 0, size_t(pageSize));
        page->setPageNo(n);
        other->readPageBody(page);
        if (!errorPending())
            writePageBody(page);
    }
    delete page;
}

void V787_FILE::commitFrozenLevel()
{
    CALL_GUARD guard;
    if (!requireOpen("V787_FILE::commitFrozenLevel( )"))
        return;
    // The linked data goes in first and this file's own frozen level on top of it. If the
    // take-over fails, the own level is not committed.
    if (linkedFile != nullptr) {
        takeOverLinkedData(TRUE);
        if (errorPending())
            return;
    }
    cache->commitFrozenLevel();
}

void V787_FILE::updateFrozenLevelFrom(V787_FILE *other)
{
    CALL_GUARD guard;
    if (!requireOpen("V787_FILE::updateFrozenLevelFrom( V787_FILE * )"))
        return;
    if (other == nullptr || other->cache == nullptr) {
        reportInvalidInvocation("V787_FILE::updateFrozenLevelFrom( V787_FILE * )");
        return;
    }
    cache->updateFrozenLevelFrom(other->cache);
}

// ---------------------------------------------------------------------------
// Copies

void V787_FILE::createFrom(V787_FILE *other)
{
    CALL_GUARD guard;
    // The source needs a header record and a page size, but not necessarily a cache, since its
    // pages are read from disk. This file needs only its disk.
    if (other == nullptr || other == this || other->headerRecord == nullptr || other->pageSize <= 0 ||
        disk == nullptr) {
        reportInvalidInvocation(W_CREATE_FROM);
        return;
    }
    int32_t size = other->pageSize;
    int32_t length = other->applLength;
    int32_t count = other->pageCount;
    if (!checkShape(length, size, count, W_CREATE_FROM))
        return;
    // An application header array of another length cannot serve the new file. A negative
    // applLength skips this step.
    if (applLength >= 0 && applLength != length)
        _freeApplHeaderArr();
    // Made as create makes a file: whole under its name or not there.
    makeNew(length, size, count, [&] { copyDataAreaFrom(other, W_CREATE_FROM); });
}

// ---------------------------------------------------------------------------
// Moves

// Gives the sub-file a new creation time and processor id where it lies
// now, and sets the lock count for this container.
void V787_FILE::reStamp()
{
    CALL_GUARD guard;
    OS_FILE *file = disk->file;
    // A journal object of an earlier commit names the disk file it had.
    if (!isJournalOpen()) {
        // Left alone while a journal is open, since it is then still in use.
        delete journal;
        journal = nullptr;
    }
    Boolean openedHere = FALSE;
    // A sub-file that is not open is opened just for the stamping, with temporary header records.
    // openCount is not raised, so openedHere alone tells the end of the method to undo both.
    if (openCount <= 0) {
        file->openWrite();
        if (errorPending())
            return;
        openedHere = TRUE;
        createHeader();
    }
    // This must come before fileOffset is read below, because the sub-file may lie elsewhere in
    // the disk file now in use.
    if (!errorPending())
        findOwnSubFile(W_CHANGE);
    int32_t offset = fileOffset;
    unsigned char record[v787::RECORD_SIZE];
    // The whole record is read and written back with two fields changed, so the other fields keep
    // their values from the disk.
    if (!errorPending())
        readBytes(offset, v787::RECORD_SIZE, record);
    if (!errorPending()) {
        putInt32(record, SF_CREATED, int32_t(std::time(nullptr)));
        putInt32(record, SF_PROCESSOR, 0);
        writeHeaderBytes(0, v787::RECORD_SIZE, record);
    }
    if (!errorPending()) {
        // The copy in memory follows only after the write succeeded, so that it matches what the
        // disk holds.
        if (headerRecord != nullptr)
            std::memcpy(headerRecord, record, v787::RECORD_SIZE);
        readBytes(int64_t(offset) + int64_t(SF_LOCK), LOCK_SIZE, lockRecord);
    }
    // The first count becomes 1 for an open sub-file and 0 for a closed one, even if the file was
    // opened here for a moment. It is set in memory only; this method does not write it out.
    if (!errorPending())
        putInt32(lockRecord, 0, openCount > 0 ? 1 : 0);
    if (openedHere) {
        NESTED_LEVEL cleanup;
        file->close();
        freeHeaderRecords();
    }
}

// Gives the cache, while open, a key naming where the sub-file is now.
void V787_FILE::reKey()
{
    CALL_GUARD guard;
    // An orphaned cache is left with the key it has, and a closed file has no cache to rename.
    if (cache == nullptr || cacheManager == nullptr || cache->isOrphaned())
        return;
    PAGE_CACHE_KEY key;
    fillCacheKey(&key);
    if (!errorPending())
        cacheManager->rekey(cache, &key);
}

void V787_FILE::renameTo(const TY_PATH *path)
{
    CALL_GUARD guard;
    disk->file->renameTo(path);
    // The key tells where the file is now, so it is rebuilt only once the rename has taken effect.
    if (!errorPending())
        reKey();
    // The journal object names the disk file by the name it had.
    if (commitJournal == nullptr) {
        // While commitJournal is set the object is kept, since a commit is then under way.
        delete journal;
        journal = nullptr;
    }
}

void V787_FILE::replaceTo(const TY_PATH *path)
{
    CALL_GUARD guard;
    const TY_PATH *old = viewPath();
    if (path == nullptr || old == nullptr) {
        reportInvalidInvocation(W_REPLACE);
        return;
    }
    // For an unchanged path the flush and the move are skipped, but the journal object is still
    // dropped and the cache key renewed.
    if (!old->equals(path)) {
        // The bytes go to the disk before the name does, so that the name
        // never stands for a file still partly in the page cache.
        OS_FILE *file = disk->file;
        file->syncToDisk();
        if (errorPending())
            return;
        if (!file->replaceTo(path)) {
            reportFileError(ERR_DAMAGED, "could not be given its new name", W_REPLACE);
            return;
        }
        // A new name is an entry in the folder, which flushing the file itself does not cover;
        // without this a power cut could bring the old name back. There is no return on failure,
        // because the file has already moved and the old journal object must still go.
        if (file->isDurable() && !syncFolderOf(path->viewString()))
            reportFileError(ERR_DAMAGED, "could not be flushed to the disk", W_REPLACE);
    }
    // The journal object names the disk file by the name it had.
    if (commitJournal == nullptr) {
        delete journal;
        journal = nullptr;
    }
    reKey();
}

void V787_FILE::changeTo(const TY_PATH *path, Boolean deleteOld)
{
    CALL_GUARD guard;
    const TY_PATH *old = viewPath();
    Boolean same = old != nullptr && old->equals(path) ? TRUE : FALSE;
    // For an unchanged path deleteOld is overruled, since the old file and the new one are then
    // the same and deleting it would destroy the data.
    disk->file->changePath(path, same ? FALSE : deleteOld);
    if (errorPending())
        return;
    reStamp();
    if (!errorPending())
        reKey();
}

void V787_FILE::changeTo(OS_FILE *file)
{
    CALL_GUARD guard;
    if (file == nullptr) {
        reportInvalidInvocation("V787_FILE::changeTo( OS_FILE * )");
        return;
    }
    // Allocated before anything is altered, so that running out of memory leaves the sub-file on
    // its old disk file, open and locked as before.
    DISK_SHARE *share = new (std::nothrow) DISK_SHARE;
    if (share == nullptr) {
        reportOutOfMemory("V787_FILE::changeTo( OS_FILE * )");
        return;
    }
    share->file = file;
    share->users = 1;
    // Both states are noted before the old file is let go, so that they can be set up again on the
    // new one.
    Boolean wasOpen = openCount > 0 ? TRUE : FALSE;
    Boolean wasLocked = writeLocked;
    dropWriteLock();
    if (wasOpen && disk->file->isOpen())
        disk->file->close();
    // Several sub-files can share one disk file. With 2 users the count drops to 1 and the old
    // file lives on for the other; with 1 it drops to 0 and both objects are deleted. The new
    // share deletes the given file in the same way, so the caller must not.
    if (--disk->users <= 0) {
        delete disk->file;
        delete disk;
    }
    disk = share;
    // The lock is taken on the new disk file before it is opened for writing and stamped.
    if (wasLocked) {
        takeWriteLock("V787_FILE::changeTo( OS_FILE * )");
        if (errorPending())
            return;
    }
    if (wasOpen) {
        file->openWrite();
        if (errorPending())
            return;
    }
    reStamp();
    if (!errorPending())
        reKey();
}

void V787_FILE::switchTo(const TY_PATH *path)
{
    CALL_GUARD guard;
    disk->file->changePath(path, FALSE);
    // A closed sub-file needs only the new path; the rest is read when it is opened.
    if (errorPending() || openCount <= 0)
        return;
    // The cached pages belong to the file left behind and must not be served for the new one.
    releaseCache();
    findOwnSubFile(W_SWITCH);
    if (errorPending())
        return;
    readAndCheckHeader();
    // The new file must have an application header of the same length as the present one, or the
    // switch is refused.
    if (!errorPending() && pendingApplLength != applLength)
        reportFileError(ERR_DAMAGED, "has another application header length", W_SWITCH);
    if (errorPending())
        return;
    obtainCache(-1);
    // One byte longer than the largest header and zeroed, so at least one zero byte follows the
    // header whatever its length.
    unsigned char appl[MAX_APPL_HEADER + 1] = {};
    if (!errorPending() && applLength > 0)
        readBytes(int64_t(fileOffset) + SUBFILE_HEADER, applLength, appl);
    if (!errorPending())
        _createApplHeaderArr(applLength);
    if (!errorPending())
        _setApplHeaderAll(applLength, appl);
    if (errorPending())
        return;
    // Every level starts from the new file's page count, for at most four entries: with levelCount
    // 2 only entries 0 and 1 are set.
    for (int32_t i = 0; i < 4 && i < levelCount; ++i)
        levelPageCounts[i] = pageCount;
}

void V787_FILE::verifyIdentity(int32_t length, char **applHeader, char *buffer, Boolean *ok)
{
    CALL_GUARD guard;
    *ok = FALSE;
    if (applHeader != nullptr)
        *applHeader = nullptr;
    // Unsuitable input is answered with FALSE and no error, like the other refusals in this
    // method.
    if (length < 0 || length > MAX_APPL_HEADER || disk == nullptr)
        return;
    // The read starts at byte 0 of the disk file, so the caller's buffer must hold everything up
    // to the end of the application header. With fileOffset 1000 and length 200 that is 1200 plus
    // SUBFILE_HEADER bytes.
    int64_t count = int64_t(fileOffset) + length + SUBFILE_HEADER;
    if (count > INT32_MAX || diskShorterThan(count))
        return;
    {
        // A failed read only means that the identity is not confirmed, so the error is cleared and
        // the caller sees just FALSE.
        NESTED_LEVEL quiet;
        disk->file->readWithOrWithoutFeedBack(0, int32_t(count), buffer, FALSE);
        if (errorPending()) {
            clearError();
            return;
        }
    }
    const unsigned char *start = (const unsigned char *)buffer + fileOffset;
    if (std::memcmp(start, V787_FILE_LINKS_MAGIC, sizeof V787_FILE_LINKS_MAGIC) != 0 || getInt32(start, SF_VERSION) != v787::FORMAT_VERSION)
        return;
    *ok = TRUE;
    // This points into the caller's buffer, so it is valid only as long as the buffer is and must
    // not be freed by itself.
    if (applHeader != nullptr)
        *applHeader = buffer + fileOffset + SUBFILE_HEADER;
}
