/*
 * Moves page bytes between memory buffers and a scratch file, and keeps the list's pages, its file
 * offsets and its file flags in step. A page whose data is null and which is not notLoaded has its
 * bytes in the file at scratchOffset; writeOut brings pages into that state and readPage takes
 * them out of it, on demand from lookups, moves, copies and resets. Removal unlinks a page first
 * and then hands it to discardPage, and an emptied list is reset. Failures travel as a pending
 * error that callers test between steps, while walks share the list's single current position,
 * which many of them save and restore.
 */
#include "foundation/page_list_mgr.h"

#include <limits>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_pool.h"
#include "foundation/pages.h"
#include "foundation/ty_path.h"
#include "foundation/bbox.h"

namespace {
// Runs the closing steps of a walk; while an error is pending they run in a
// nested level so that a failure of theirs cannot hide the first one.
template <class F> void finishWalk(F steps)
{
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        steps();
    } else {
        steps();
    }
}

const char WHERE_PAGE_LIST_MGR_CONSTRUCTOR[] = "PAGE_LIST_MGR::PAGE_LIST_MGR( vfsPath *, PAGE_POOL *, Boolean )";
}

PAGE_LIST_MGR::PAGE_LIST_MGR(TY_PATH *scratchPath, PAGE_POOL *givenPool, Boolean removeAtEnd)
    : OS_FILE(scratchPath)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // When this fails the object is left with pages and pool both null, a state that isEmpty and
    // the destructor test for.
    pages = checkedNew<PAGES>(WHERE_PAGE_LIST_MGR_CONSTRUCTOR, this, PAGES::newArgs());
    if (pages == nullptr)
        return;
    pool = givenPool;
    // This hold is paired with the letGo at the end of the destructor.
    if (pool != nullptr)
        pool->hold();
    removeFileAtEnd = removeAtEnd;
    hasPath = scratchPath != nullptr && scratchPath->viewString()[0] != '\0';
}

PAGE_LIST_MGR::~PAGE_LIST_MGR()
{
    CALL_GUARD guard;
    if (pages != nullptr) {
        if (pool != nullptr) {
            PAGE *page = nullptr;
            Boolean found = FALSE;
            // Every pass takes out the first page, so the walk starts again from the front instead
            // of stepping on from a page that may be deleted.
            for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewFirst(&page, &found)) {
                pages->remove();
                discardPage(page, "PAGE_LIST_MGR::~PAGE_LIST_MGR( )");
            }
        }
        pages->removeAll();
        delete pages;
    }
    // The file is closed before it is deleted, and the pool is let go last: discardPage still
    // needs it above, and letting go may delete it.
    closeScratch();
    if (removeFileAtEnd && fileMade)
        removeDiskFile();
    PAGE_POOL::letGo(pool);
}

Boolean PAGE_LIST_MGR::isEmpty() const { return pages == nullptr || pages->isEmpty(); }

// The page must already be out of the list, because it may be deleted here. The text in `where`
// serves only the warning for a held page.
void PAGE_LIST_MGR::discardPage(PAGE *page, const char *where)
{
    CALL_GUARD guard;
    if (page->holdCount > 0) {
        pool->parkHeldPage(page, where);
        return;
    }
    pool->deallocate(page->viewPageSize(), page);
}

void PAGE_LIST_MGR::closeScratch()
{
    CALL_GUARD guard;
    if (!fileOpen)
        return;
    // Cleared before the close, so that a close that fails is not tried again by a later cleanup.
    fileOpen = FALSE;
    close();
}

void PAGE_LIST_MGR::resetWhenEmpty()
{
    CALL_GUARD guard;
    if (isEmpty())
        reset();
}

// Leaves the list positioned by its search. On an error neither output is written, and when the
// number is absent only *found is, so callers must test *found before using *out.
void PAGE_LIST_MGR::findPage(int32_t n, PAGE **out, Boolean *found)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    Boolean f = FALSE;
    pages->findPage(n, &page, &f);
    if (errorPending())
        return;
    // A notLoaded page has no bytes in the file to fetch, so it is handed out with its data still
    // null.
    if (f && page->data == nullptr && !page->notLoaded) {
        readPage(page);
        if (errorPending())
            return;
    }
    *found = f;
    if (f)
        *out = page;
}

void PAGE_LIST_MGR::readPage(PAGE *page)
{
    CALL_GUARD guard;
    if (page->data != nullptr)
        return;
    if (!fileMade || page->scratchOffset < 0) {
        // The page's bytes are nowhere: nothing to read them from.
        reportInvalidInvocation("PAGE_LIST_MGR::readPage( PAGE * )");
        return;
    }
    // The page has a place in the file here, so the pool charges the buffer but does not count it
    // as unplaced.
    pool->allocate(page);
    if (errorPending())
        return;
    openRead();
    if (!errorPending()) {
        fileOpen = TRUE;
        read(page->scratchOffset, page->viewPageSize(), reinterpret_cast<char *>(page->data));
    }
    // A failed read must not leave a buffer with partial contents: dropping it makes data null
    // again, so the page still counts as written out and can be read later. The nested level lets
    // the cleanup run while the first error is pending.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        closeScratch();
        pool->releaseBuffer(page);
        return;
    }
    closeScratch();
}

void PAGE_LIST_MGR::writeOut(int32_t ageLimit)
{
    CALL_GUARD guard;
    if (!hasPath)
        return;  // nowhere to write to: the pages stay in memory
    pages->pushPosition();
    if (errorPending())
        return;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found)) {
        // Held pages are in use and pages without data have nothing to free. The limit is
        // inclusive: with ageLimit 5 a page stamped 5 goes out and one stamped 6 stays.
        if (page->holdCount != 0 || page->data == nullptr || page->ageStamp > ageLimit || page->notLoaded)
            continue;
        const int32_t size = page->viewPageSize();
        const Boolean placed = page->scratchOffset >= 0;
        // A scratch file stays within 32-bit offsets; pages beyond stay in memory.
        if (!placed && nextOffset > std::numeric_limits<int32_t>::max() - size)
            continue;
        // A clean page with a place has the same bytes in the file already, so it skips the write
        // and just loses its buffer.
        if (page->dirty || !placed) {
            // The file is created or opened at the first page that needs writing and then stays
            // open for the rest of the walk; a walk that writes nothing leaves it closed.
            if (!fileMade) {
                create();
                if (errorPending())
                    break;
                fileMade = fileOpen = TRUE;
            } else if (!fileOpen) {
                openWrite();
                if (errorPending())
                    break;
                fileOpen = TRUE;
            }
            // A page written before goes back to its old place, so repeated changes to it do not
            // make the file grow.
            write(placed ? page->scratchOffset : nextOffset, size, reinterpret_cast<const char *>(page->data));
            if (errorPending())
                break;
            page->dirty = FALSE;
        }
        // Must come before scratchOffset is set: the pool takes the size off its unplaced count
        // only while the offset is still -1. It also must follow a successful write, since the
        // buffer held the only current copy.
        pool->releaseBuffer(page);
        if (!placed) {
            page->scratchOffset = nextOffset;
            nextOffset += size;
        }
    }
    // Reached by the breaks above too, so a failed write still restores the position and closes
    // the file.
    finishWalk([this] {
        pages->popPosition();
        closeScratch();
    });
}

void PAGE_LIST_MGR::addPage(PAGE *page)
{
    CALL_GUARD guard;
    page->dirty = TRUE;
    pages->addInOrder(page);
    if (errorPending())
        return;
    // The old offset referred to another list's file. It is dropped only once the page is in this
    // list; if the insertion fails, the page keeps its place in the list it came from.
    page->scratchOffset = -1;
}

void PAGE_LIST_MGR::moveAllFrom(PAGE_LIST_MGR *other)
{
    CALL_GUARD guard;
    if (other == nullptr || other == this)
        return;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (other->pages->viewFirst(&page, &found); found; other->pages->viewFirst(&page, &found)) {
        // The bytes lie in the other list's scratch file, which this list cannot read, so they are
        // fetched before the page changes lists.
        if (page->data == nullptr && !page->notLoaded) {
            other->readPage(page);
            if (errorPending())
                return;
        }
        addPage(page);
        if (errorPending())
            return;
        // The page is removed there only after it was added here, so a failed addition leaves it
        // in the other list. remove() acts on the current position, which is put back on the first
        // page for it.
        other->pages->viewFirst(&page, &found);
        other->pages->remove();
        if (errorPending())
            return;
    }
    if (!errorPending())
        other->reset();
}

void PAGE_LIST_MGR::removePage(int32_t n)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    // Searches the list directly instead of through this class's findPage, so a written-out page
    // is not read back just to be deleted. The search also sets the position that remove() uses.
    pages->findPage(n, &page, &found);
    if (errorPending() || !found)
        return;
    pages->remove();
    if (errorPending())
        return;
    discardPage(page, "PAGE_LIST_MGR::removePage( int )");
    resetWhenEmpty();
}

// Both lists are ascending: one walk of each.
void PAGE_LIST_MGR::removeAllIn(PAGE_LIST_MGR *other)
{
    CALL_GUARD guard;
    if (other == nullptr || other == this || isEmpty())
        return;
    other->pages->pushPosition();
    if (errorPending())
        return;
    PAGE *mine = nullptr;
    Boolean mineFound = FALSE;
    pages->viewFirst(&mine, &mineFound);
    PAGE *theirs = nullptr;
    Boolean found = FALSE;
    for (other->pages->viewFirst(&theirs, &found); found && mineFound && !errorPending();
         other->pages->viewNext(&theirs, &found)) {
        // With pages 1, 3, 5 here and 3, 4, 5 there, 1 is stepped over, 3 is removed, 4 matches
        // nothing while this walk waits at 5, and then 5 is removed.
        const int32_t n = theirs->viewPageNo();
        while (!errorPending() && mineFound && mine->viewPageNo() < n)
            pages->viewNext(&mine, &mineFound);
        if (errorPending() || !mineFound || mine->viewPageNo() != n)
            continue;
        pages->remove();
        if (errorPending())
            break;
        discardPage(mine, "PAGE_LIST_MGR::removePage( int )");
        // discardPage may have deleted `mine`, so the walk moves on before the next comparison
        // reads it.
        pages->viewNext(&mine, &mineFound);
    }
    finishWalk([other] { other->pages->popPosition(); });
    if (!errorPending())
        resetWhenEmpty();
}

void PAGE_LIST_MGR::removeMember(PAGE *page, Boolean *found)
{
    CALL_GUARD guard;
    Boolean f = FALSE;
    pages->findMember(page, &f);
    if (errorPending())
        return;
    if (f) {
        pages->remove();
        if (errorPending())
            return;
        // The page now belongs to the caller, but the scratch file may be deleted here. A caller
        // that needs the bytes of a written-out page has to have them read back beforehand.
        resetWhenEmpty();
    }
    if (found != nullptr)
        *found = f;
}

// Pages that stay in the list lose their places when the file goes: their
// bytes must be written again before their buffers can be freed.
void PAGE_LIST_MGR::reset()
{
    CALL_GUARD guard;
    if (removeFileAtEnd && fileMade && !isEmpty()) {
        // Pages kept in the list take their bytes back before the file goes.
        pages->pushPosition();
        PAGE *page = nullptr;
        Boolean found = FALSE;
        for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found)) {
            if (page->data == nullptr && !page->notLoaded)
                readPage(page);
        }
        finishWalk([this] { pages->popPosition(); });
        if (errorPending())
            return;
    }
    if (removeFileAtEnd && fileMade) {
        closeScratch();
        if (errorPending())
            return;
        removeDiskFile();
        if (errorPending())
            return;
        // Cleared only after the deletion succeeded, so after a failure the list still knows that
        // it has a file.
        fileMade = FALSE;
    }
    // A file that is kept still holds the pages' bytes, so their places stay valid; offsets start
    // again from 0 only when no page uses them.
    if (fileMade) {
        if (isEmpty())
            nextOffset = 0;
        return;
    }
    nextOffset = 0;
    if (isEmpty())
        return;
    pages->pushPosition();
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found)) {
        // No file exists at this point, so an old offset would point at nothing. With -1 and dirty
        // set, the next writeOut gives the page a new place, counted from 0.
        page->scratchOffset = -1;
        page->dirty = TRUE;
    }
    finishWalk([this] { pages->popPosition(); });
}

void PAGE_LIST_MGR::setReadStamps(int32_t stamp)
{
    CALL_GUARD guard;
    pages->pushPosition();
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found))
        page->readStamp = stamp;
    finishWalk([this] { pages->popPosition(); });
}

// Takes every page the predicate picks out of the list and gives it up;
// the walk stops at the first failure.
template <class F> void PAGE_LIST_MGR::discardPagesWhere(F goes, const char *where)
{
    CALL_GUARD guard;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found)) {
        if (!goes(page))
            continue;
        // Unlinked before it is given up, since discardPage may delete it. The walk then steps on
        // from the list's position and not from the page pointer.
        pages->remove();
        if (errorPending())
            return;
        discardPage(page, where);
    }
}

void PAGE_LIST_MGR::deleteAll(Boolean force)
{
    CALL_GUARD guard;
    discardPagesWhere([force](const PAGE *page) { return force || page->holdCount <= 0; },
                      "PAGE_LIST_MGR::deleteAll( Boolean )");
    // Held pages may remain when not forced. reset then reads back those that were written out
    // before it deletes the file.
    if (!errorPending())
        reset();
}

void PAGE_LIST_MGR::clearChangedInStep()
{
    CALL_GUARD guard;
    pages->pushPosition();
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found))
        page->changedInStep = FALSE;
    finishWalk([this] { pages->popPosition(); });
}

void PAGE_LIST_MGR::markChangedInStep(PAGE_LIST_MGR *step)
{
    CALL_GUARD guard;
    const int64_t serial = step->stepSerial;
    pages->pushPosition();
    PAGE *page = nullptr;
    Boolean found = FALSE;
    // The first pass overwrites every flag, which clears marks from earlier steps. With serial 7,
    // a page that entered at 7 is marked and one that entered at 3 is cleared; serial 0 marks
    // none.
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found))
        page->changedInStep = serial > 0 && page->enteredStep == serial ? TRUE : FALSE;
    finishWalk([this] { pages->popPosition(); });
    if (errorPending())
        return;
    step->pages->pushPosition();
    PAGE *earlier = nullptr;
    for (step->pages->viewFirst(&earlier, &found); found && !errorPending(); step->pages->viewNext(&earlier, &found)) {
        Boolean here = FALSE;
        // The second pass only adds marks: the page that entered at 3 is marked again if the step
        // keeps an earlier version under its number. Only the flag is touched, so the page is not
        // read back.
        pages->findPage(earlier->viewPageNo(), &page, &here);
        if (!errorPending() && here)
            page->changedInStep = TRUE;
    }
    finishWalk([step] { step->pages->popPosition(); });
}

void PAGE_LIST_MGR::deleteChangedInStep(int64_t step)
{
    CALL_GUARD guard;
    discardPagesWhere(
        [step](const PAGE *page) {
            // For step 5, pages that entered at 5 or 6 go, and one that entered at 3 goes only if
            // it is flagged. Without the test for step > 0, a step of 0 would match every page
            // with a non-negative enteredStep.
            return page->changedInStep != FALSE || (step > 0 && page->enteredStep >= step);
        },
        "PAGE_LIST_MGR::deleteChangedInStep( )");
    if (!errorPending())
        resetWhenEmpty();
}

void PAGE_LIST_MGR::copyAllFrom(PAGE_LIST_MGR *other)
{
    CALL_GUARD guard;
    if (other == nullptr || other == this)
        return;
    PAGE *mine = nullptr;
    Boolean mineFound = FALSE;
    pages->viewFirst(&mine, &mineFound);
    PAGE *theirs = nullptr;
    Boolean found = FALSE;
    for (other->pages->viewFirst(&theirs, &found); found && !errorPending(); other->pages->viewNext(&theirs, &found)) {
        if (theirs->data == nullptr && !theirs->notLoaded) {
            other->readPage(theirs);
            if (errorPending())
                return;
        }
        const int32_t n = theirs->viewPageNo();
        // Held while it is copied, so that writeOut passes it over and its buffer stays. The
        // matching decrement at the end of the pass is reached on failures too.
        ++theirs->holdCount;
        while (!errorPending() && mineFound && mine->viewPageNo() < n)
            pages->viewNext(&mine, &mineFound);
        if (!errorPending() && mineFound && mine->viewPageNo() == n) {
            // Its old bytes are overwritten whole: a written-out page is not read back.
            if (mine->data == nullptr && !mine->notLoaded)
                pool->allocate(mine);
            if (!errorPending()) {
                mine->copyData(theirs);
                mine->dirty = TRUE;
                pages->viewNext(&mine, &mineFound);
            }
        } else if (!errorPending()) {
            PAGE *copy = nullptr;
            pool->allocate(theirs->viewPageSize(), &copy);
            if (!errorPending()) {
                copy->copyData(theirs);
                copy->setPageNo(n);
                copy->dirty = TRUE;
                copy->scratchOffset = -1;
                // `mine` is now the first page with a larger number, or the walk is past the end.
                // With 2 and 6 here and a copy numbered 4, the walk waits at 6 and the copy goes
                // in before it, which keeps the order ascending.
                if (mineFound)
                    pages->addBefore(copy);
                else
                    pages->addAtEnd(copy);
                // The copy got into no list, so nobody else would free it.
                if (errorPending()) {
                    NESTED_LEVEL cleanup;
                    pool->deallocate(copy->viewPageSize(), copy);
                }
            }
        }
        --theirs->holdCount;
    }
}

void PAGE_LIST_MGR::replacePage(PAGE *oldPage, PAGE *newPage)
{
    CALL_GUARD guard;
    pages->replacePage(oldPage, newPage, nullptr);
}

void PAGE_LIST_MGR::viewPageBox(int32_t topLimit, int32_t tilesAcross, BBOX *out)
{
    CALL_GUARD guard;
    out->makeEmpty();
    if (tilesAcross <= 0)
        return;
    // Left and top start high and right and bottom at 0, so that pages narrow the one pair and
    // widen the other. With tilesAcross 4, pages 5 and 10 fall on column 1, row 1 and column 2,
    // row 2, giving left 1, top 1, right 2, bottom 2, both ends included. A list without pages
    // returns these starting values, not the empty box.
    BBOX box(topLimit, tilesAcross, 0, 0);
    pages->pushPosition();
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found)) {
        const int32_t n = page->viewPageNo();
        // A negative number would give a negative remainder and pull the box outside the grid.
        if (n < 0)
            continue;
        const int32_t column = n % tilesAcross;
        const int32_t row = n / tilesAcross;
        if (column < box.left)
            box.left = column;
        if (row < box.top)
            box.top = row;
        if (column > box.right)
            box.right = column;
        if (row > box.bottom)
            box.bottom = row;
    }
    finishWalk([this] { pages->popPosition(); });
    if (!errorPending())
        *out = box;
}
