// The paged container file: the writer's lock, the rollback journal of a
// commit and the flushes that make a commit durable.
//
// A commit that overwrites the disk file goes through these steps, each
// waiting for the one before it to be on the disk:
//   1. the journal: the old bytes of the sub-file's header block and of
//      every page about to be overwritten, the end record, one write and a
//      flush of the journal (and of its folder when the journal file is new:
//      it is kept from one commit to the next);
//   2. the writing mark on, the pages, page record and application header,
//      the writing mark off, one flush (the journal covers every byte of
//      the header block, so the mark needs no flush of its own);
//   3. the journal's header cleared and flushed: the commit point.
// Three flushes are the least a rollback journal allows: the old bytes
// before the first overwrite, the new bytes before the commit point, and
// the commit point itself before the commit is reported made (a journal
// left valid would undo it at the next open).
// A failure on the way rolls the disk file back from the journal at once
// when it can, and otherwise leaves the journal for the next open.
//
// Inside a commit group (v787_file_group.h) step 1 appends a segment to the
// group's journal and step 3 is left to the group: its journal's deletion
// is the commit point of every sub-file, and a failure rolls them all back.
#include <cstring>
#include <new>
#include <string>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_list_mgr.h"
#include "foundation/pages.h"
#include "foundation/ty_path.h"
#include "foundation/bbox.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_group.h"
#include "foundation/v787_file_journal.h"
#include "platform/console.h"
#include "platform/file_lock.h"

using namespace v787;

namespace {
const char W_V787_FILE_DURABILITY_COMMIT[] = "V787_FILE::commit( )";
const char W_JOURNAL[] = "V787_FILE::openJournal( )";
} // namespace

void V787_FILE::setDurable(Boolean durable)
{
    if (disk != nullptr)
        disk->file->setDurable(durable);
}

Boolean V787_FILE::isDurable() const
{
    return disk != nullptr && disk->file->isDurable() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// One writer

void V787_FILE::takeWriteLock(const char *where)
{
    CALL_GUARD guard;
    if (writeLocked)
        return;
    if (!disk->file->takeWriteLock()) {
        reportFileError(ERR_IN_USE, "is open for writing elsewhere: only one writer at a time", where);
        return;
    }
    writeLocked = TRUE;
}

void V787_FILE::dropWriteLock()
{
    // The journal file kept between commits goes with the lock: the next
    // writer of the disk file makes its own.
    if (journal != nullptr)
        journal->dropKept();
    if (!writeLocked)
        return;
    writeLocked = FALSE;
    if (disk != nullptr)
        disk->file->dropWriteLock();
}

// Deals with a journal a commit left beside the disk file.  A journal is
// only ever touched by the holder of the write lock: a live writer's
// journal belongs to a commit that may be under way, which a reader waits
// for in the commit window (canWait) and anybody else is refused for.
void V787_FILE::recoverJournal(const char *where, Boolean canWait)
{
    CALL_GUARD guard;
    const TY_PATH *path = viewPath();
    if (path == nullptr)
        return;
    const std::string diskPath = path->viewString();
    if (!V787_JOURNAL::existsFor(diskPath))
        return;
    V787_COMMIT_GROUP *group = V787_COMMIT_GROUP::of(diskPath);
    if (group != nullptr && group->hasJournal())
        return;  // the journal of commits under way in this process
    FILE_WRITE_LOCK own;
    if (!disk->file->holdsWriteLock() && !own.acquire(diskPath.c_str())) {
        if (FILE_WRITE_LOCK::isHeldByWriter(diskPath.c_str())) {
            if (!canWait)
                reportFileError(ERR_IN_USE, "is being written elsewhere: a commit to it is under way", where);
        } else {
            reportFileError(ERR_DAMAGED, "cannot be opened: a commit to it did not finish and it cannot be "
                                         "opened for writing to roll it back", where);
        }
        return;
    }
    // Rolling back overwrites the file like a commit: readers elsewhere
    // wait for it.
    if (!enterCommitWindow(where))
        return;
    std::string why;
    const V787_JOURNAL::OUTCOME outcome = V787_JOURNAL::recover(diskPath, disk->file->isDurable() != FALSE, &why);
    leaveCommitWindow();
    switch (outcome) {
    case V787_JOURNAL::ROLLED_BACK:
        consoleWrite(("The file " + diskPath +
                      " was rolled back to its last commit: a commit to it did not finish\n").c_str());
        break;
    case V787_JOURNAL::DISCARDED:
        consoleWrite(("The file " + diskPath +
                      " keeps its last commit: the journal of a commit that never changed it was deleted\n")
                         .c_str());
        break;
    case V787_JOURNAL::SET_ASIDE:
        consoleWrite(("The file " + diskPath + " opens as it is: the journal beside it was made for another file "
                      "or another commit of it, and was set aside unapplied as " + why + "\n")
                         .c_str());
        break;
    case V787_JOURNAL::FAILED:
        // Said on the console as well: a caller that only probes the file
        // drops the error, and the journal left beside it needs explaining.
        consoleWrite(("The file " + diskPath + " cannot be opened: " + why + "\n").c_str());
        reportFileError(ERR_DAMAGED, ("cannot be opened: " + why).c_str(), where);
        break;
    case V787_JOURNAL::NO_JOURNAL:
        break;
    }
}

// ---------------------------------------------------------------------------
// The commit window

// The writer's side: from before its first overwrite to its commit point.
Boolean V787_FILE::enterCommitWindow(const char *where)
{
    CALL_GUARD guard;
    if (inCommitWindow)
        return TRUE;
    if (!disk->file->beginCommitWindow()) {
        reportFileError(ERR_IN_USE, "cannot be written now: a reader elsewhere does not let go of it", where);
        return FALSE;
    }
    inCommitWindow = TRUE;
    return TRUE;
}

void V787_FILE::leaveCommitWindow()
{
    if (!inCommitWindow)
        return;
    inCommitWindow = FALSE;
    disk->file->endCommitWindow();
}

// A reader's side, around reads of bytes a commit may overwrite.  The
// holder of the write lock needs none: every commit of the file is its
// own.  With checkStamp, the sub-file must still be at the commit it was
// read at, with no commit left half made (a writer that died inside the
// window): otherwise the bytes would belong to another state than the
// pages and header read before, unless the reader can follow the newer
// commit for the page it is loading.  `entered` tells leaveReadWindow
// whether there is a window to leave.
Boolean V787_FILE::enterReadWindow(Boolean checkStamp, const char *where, Boolean *entered, PAGE *loading)
{
    CALL_GUARD guard;
    *entered = FALSE;
    if (disk->file->holdsWriteLock())
        return TRUE;
    if (!disk->file->beginReadWindow()) {
        reportFileError(ERR_IN_USE, "is being written elsewhere: a commit to it is under way", where);
        return FALSE;
    }
    *entered = TRUE;
    if (!checkStamp)
        return TRUE;
    unsigned char state[8];
    readBytes(int64_t(fileOffset) + int64_t(SF_COMMIT_STAMP), 8, state);
    const Boolean marked = state[SF_WRITING_MARK - SF_COMMIT_STAMP] != 0 ? TRUE : FALSE;
    if (!errorPending() && (getInt32(state, 0) != commitStamp || marked)) {
        if (!marked && mayFollowCommit(loading))
            followCommit(where);
        else
            reportFileError(ERR_IN_USE, "was committed elsewhere since it was opened here: it must be opened again",
                            where);
    }
    if (errorPending()) {
        leaveReadWindow(TRUE);
        *entered = FALSE;
        return FALSE;
    }
    return TRUE;
}

// Inside the read window: the newer commit is finished (no writing mark,
// and no journal of a writer that died, whose commit the next writer rolls
// back); this container changed nothing, holds no page in a caller's hands
// but the one being loaded, and shares its cached pages with no other
// container of this process (which would see them change under it).
Boolean V787_FILE::mayFollowCommit(PAGE *loading)
{
    if (loading == nullptr || !followsCommits || writeLocked || softAcquired || changedSinceCommit ||
        linkedFile != nullptr || rawOwner != nullptr || cache == nullptr || cache->viewHolders() > 1)
        return FALSE;
    Boolean modified = FALSE;
    cache->isModified(&modified);
    if (modified)
        return FALSE;
    const TY_PATH *path = viewPath();
    if (path == nullptr || V787_JOURNAL::existsFor(path->viewString()))
        return FALSE;
    for (int32_t level = 0; level < cache->viewLevelCount(); ++level) {
        PAGE_LIST_MGR *list = cache->viewLevelList(level);
        PAGES *pages = list != nullptr ? list->viewPages() : nullptr;
        if (pages == nullptr)
            continue;
        PAGE *page = nullptr;
        Boolean found = FALSE;
        pages->viewFirst(&page, &found);
        while (found && !errorPending()) {
            if (page != loading && page->holdCount > 0)
                return FALSE;
            pages->viewNext(&page, &found);
        }
        if (errorPending())
            return FALSE;
    }
    return TRUE;
}

// The header record, page count and application header of the newer
// commit, read in the window; the cached pages, read at an older stamp,
// are read again when next handed out.  The open counts stay ours.
void V787_FILE::followCommit(const char *where)
{
    CALL_GUARD guard;
    unsigned char lock[LOCK_SIZE];
    std::memcpy(lock, lockRecord, LOCK_SIZE);
    readAndCheckHeader();
    std::memcpy(lockRecord, lock, LOCK_SIZE);
    unsigned char appl[MAX_APPL_HEADER + 1] = {};
    if (!errorPending() && pendingApplLength > 0)
        readBytes(int64_t(fileOffset) + SUBFILE_HEADER, pendingApplLength, appl);
    if (!errorPending())
        _setApplHeaderAll(pendingApplLength, appl);
    if (errorPending()) {
        // Half read: nothing of it may be used.
        NESTED_LEVEL cleanup;
        commitStamp = -1;
        reportFileError(ERR_IN_USE, "was committed elsewhere and cannot be read again: it must be opened again",
                        where);
        return;
    }
    for (int32_t i = 0; i < levelCount; ++i)
        levelPageCounts[i] = pageCount;
}

void V787_FILE::leaveReadWindow(Boolean entered)
{
    if (entered)
        disk->file->endReadWindow();
}

// ---------------------------------------------------------------------------
// The journal of one commit

Boolean V787_FILE::isJournalOpen() const
{
    return commitJournal != nullptr && commitJournal->isActive() ? TRUE : FALSE;
}

V787_COMMIT_GROUP *V787_FILE::openGroup() const
{
    const TY_PATH *path = viewPath();
    return path == nullptr ? nullptr : V787_COMMIT_GROUP::of(path->viewString());
}

void V787_FILE::syncDisk()
{
    CALL_GUARD guard;
    disk->file->syncToDisk();
}

// Saves the bytes on disk that writing the page will overwrite.
void V787_FILE::saveRangeOfPage(PAGE *page)
{
    CALL_GUARD guard;
    const int32_t n = page->viewPageNo();
    if (n < 0 || n >= pageCount)
        return;  // refused by the write that follows
    int64_t offset = int64_t(n) * pageSize;
    int64_t bytes = pageSize;
    if (rawOwner != nullptr) {
        BBOX box;
        rawLayout(n, &offset, &bytes, &box);
        if (errorPending())
            return;
    }
    if (!commitJournal->save(int64_t(fileOffset) + HEADER_BLOCK + offset, bytes))
        reportFileError(ERR_DAMAGED, "cannot be committed: its rollback journal cannot be written", W_JOURNAL);
}

// Step 1 and the writing mark of step 2.  With a list, the modified pages
// of the list are saved; with whole, every page of the sub-file.
void V787_FILE::openJournal(PAGES *list, Boolean whole)
{
    CALL_GUARD guard;
    const TY_PATH *path = viewPath();
    if (path == nullptr) {
        reportInvalidInvocation(W_JOURNAL);
        return;
    }
    // The length of a file that is not open reads as 0, which would cut
    // the whole file at a rollback.
    const int64_t length = disk->file->isOpen() ? disk->file->viewLength64() : -1;
    const bool durable = disk->file->isDurable() != FALSE;
    commitGroup = openGroup();
    bool ok = true;
    if (commitGroup != nullptr) {
        commitJournal = commitGroup->journalFor(this, length, durable, W_JOURNAL);
        if (commitJournal == nullptr) {
            commitGroup = nullptr;
            return;
        }
    } else {
        // The window opens before the journal is there, so that a reader
        // finding a live writer's journal knows that commit has failed.
        // A group holds the window for all its members' commits.
        if (!enterCommitWindow(W_JOURNAL))
            return;
        if (journal == nullptr) {
            journal = new (std::nothrow) V787_JOURNAL(path->viewString());
            if (journal == nullptr) {
                reportOutOfMemory(W_JOURNAL);
                leaveCommitWindow();
                return;
            }
        }
        commitJournal = journal;
        ok = length >= 0 && journal->begin(length, durable);
    }
    ok = ok && commitJournal->save(fileOffset, HEADER_BLOCK);
    // The first sub-file's header names the disk file the journal is made
    // for (see V787_JOURNAL::recover); a commit of a later sub-file leaves
    // it as it is.
    if (ok && fileOffset > 0)
        ok = commitJournal->save(0, SUBFILE_HEADER);
    if (ok && creationSpan > 0)
        ok = commitJournal->save(int64_t(fileOffset) + HEADER_BLOCK, creationSpan);
    if (ok && whole)
        ok = commitJournal->save(int64_t(fileOffset) + HEADER_BLOCK, int64_t(viewLength()) - HEADER_BLOCK);
    if (ok && list != nullptr) {
        PAGE *page = nullptr;
        Boolean found = FALSE;
        list->viewFirst(&page, &found);
        while (found && !errorPending()) {
            if (page->modified)
                saveRangeOfPage(page);
            list->viewNext(&page, &found);
        }
    }
    if (!errorPending() && !(ok && commitJournal->seal()))
        reportFileError(ERR_DAMAGED, "cannot be committed: its rollback journal cannot be written", W_JOURNAL);
    if (!errorPending())
        setWritingMark(WRITING_MARK);
    if (errorPending())
        failJournal();
}

// What was written under the writing mark reaches the disk before the mark
// goes off, and the cleared mark reaches it too.
void V787_FILE::clearWritingMarkDurably()
{
    CALL_GUARD guard;
    syncDisk();
    if (!errorPending())
        setWritingMark(0);
    if (!errorPending())
        syncDisk();
}

// Steps 2 (from the mark on) and 3.  Under the journal the writing mark goes
// off with the pages, in one flush: until the journal is retired a cut
// rolls the whole header block back, mark and all, and once the flush is
// done the mark is off on the disk together with the pages it covered.
void V787_FILE::closeJournal()
{
    CALL_GUARD guard;
    setWritingMark(0);
    if (!errorPending())
        syncDisk();
    if (errorPending()) {
        failJournal();
        return;
    }
    V787_JOURNAL *done = commitJournal;
    commitJournal = nullptr;
    if (commitGroup != nullptr) {
        // Committed as far as this sub-file goes: the group's journal stays.
        commitGroup->noteCommitted(this);
        commitGroup = nullptr;
        return;
    }
    const bool removed = done->retire();
    leaveCommitWindow();
    if (!removed) {
        // The journal would undo this commit at the next open, and the next
        // commit rolls it back first: the commit has not happened.
        reportFileError(ERR_DAMAGED, "was not committed: its rollback journal cannot be deleted", W_V787_FILE_DURABILITY_COMMIT);
    }
}

// Puts the disk file back as the last commit left it, when the journal
// allows; otherwise the journal stays for the next open or commit.
void V787_FILE::failJournal()
{
    NESTED_LEVEL cleanup;
    commitJournal = nullptr;
    if (commitGroup != nullptr) {
        // Every sub-file of the group goes back with this one.
        V787_COMMIT_GROUP *group = commitGroup;
        commitGroup = nullptr;
        group->fail();
        return;
    }
    const TY_PATH *path = viewPath();
    if (journal != nullptr && path != nullptr) {
        journal->abandon();
        std::string why;
        V787_JOURNAL::recover(path->viewString(), disk->file->isDurable() != FALSE, &why);
    }
    leaveCommitWindow();
}

Boolean V787_FILE::applHeaderOnDiskIs(const unsigned char *header)
{
    CALL_GUARD guard;
    unsigned char stored[MAX_APPL_HEADER + 1];
    NESTED_LEVEL quiet;
    readBytes(int64_t(fileOffset) + SUBFILE_HEADER, applLength, stored);
    if (errorPending()) {
        clearError();
        return FALSE;
    }
    return std::memcmp(stored, header, size_t(applLength)) == 0 ? TRUE : FALSE;
}

// A commit without modified pages only stores the application header;
// when the disk holds it already nothing is written.
// Pages reserved since the last commit but never made are part of the
// commit as well: the page record takes the new count (the stamp stays),
// or the reservation would be gone at the next open.
void V787_FILE::writeApplHeaderOnly(int32_t current)
{
    CALL_GUARD guard;
    const Boolean reserved = pageCount != diskPageCount ? TRUE : FALSE;
    if (!isJournalOpen()) {
        if (!reserved && (applLength <= 0 || applHeaderOnDiskIs(levelApplHeaders[current])))
            return;
        openJournal(nullptr, FALSE);
        if (errorPending())
            return;
    }
    if (reserved) {
        extendDiskTo(int64_t(fileOffset) + viewLength());
        if (!errorPending())
            writePageRecord();
    }
    if (!errorPending() && applLength > 0)
        writeBytes(int64_t(fileOffset) + SUBFILE_HEADER, applLength, levelApplHeaders[current]);
    if (errorPending()) {
        failJournal();
        return;
    }
    closeJournal();
    if (errorPending() || !reserved)
        return;
    diskPageCount = pageCount;
    for (int32_t i = 0; i <= current && i < levelCount; ++i)
        levelPageCounts[i] = pageCount;
}

// Writes bytes of the header block outside a commit, under a journal of
// their own so that a torn write cannot damage the header (inside a
// commit, under the commit's).
void V787_FILE::writeHeaderBytes(int32_t offset, int32_t length, const void *data)
{
    CALL_GUARD guard;
    if (length <= 0)
        return;
    if (isJournalOpen()) {
        writeBytes(int64_t(fileOffset) + offset, length, data);
        return;
    }
    openJournal(nullptr, FALSE);
    if (errorPending())
        return;
    writeBytes(int64_t(fileOffset) + offset, length, data);
    if (errorPending()) {
        failJournal();
        return;
    }
    closeJournal();
}
