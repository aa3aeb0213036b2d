/*
 * Keeps an in-memory map from page number to link beside the persistent list, so that lookups and
 * ordered inserts can place the list's position without walking. Searches look at the last page
 * first, then ask for the index, and fall back to a walk when there is none. A change goes through
 * the base list first; afterwards the index is patched when the effect is known exactly, or
 * dropped and rebuilt by a later search. Failures travel as a pending error, so results are used
 * after errorPending has been asked.
 */
#include "foundation/pages.h"

#include <iterator>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

// A raster file's stored page list is rebuilt by the object factory.
PERS_TYPE_REGISTRAR pagesRegistrar(PAGES_TYPE, buildPersObject<PAGES>);

} // namespace

PAGES::PAGES(const ImplConstr &args) : TYPED_PERS_LIST<PAGE, PAGES_TYPE>(args) {}

PAGES::PAGES(PAGE_LIST_MGR *owner, const ImplConstr &args) : TYPED_PERS_LIST<PAGE, PAGES_TYPE>(args), manager(owner)
{
}

PAGE *PAGES::lastPage()
{
    PERS_LIST_LINK *tail = viewTailLink();
    if (tail == nullptr)
        return nullptr;
    // A tail member that is not a PAGE gives null too, and callers then treat the list as empty.
    return dynamic_cast<PAGE *>(tail->viewMember());
}

// ---------------------------------------------------------------------------
// The index

void PAGES::dropIndex()
{
    index.clear();
    indexState = IndexState::NONE;
}

void PAGES::indexChanged()
{
    // UNSORTED is forgotten as well: the change may have put the list back in order, so the next
    // search tries again.
    if (indexState != IndexState::NONE)
        dropIndex();
}

// The index is only trusted while it holds as many links as the list
// counts; a list changed behind its back is indexed again.  Memory for the
// index is not worth an error: without it the list walks.
bool PAGES::useIndex()
{
    if (manager == nullptr)
        return false;
    if (indexState == IndexState::READY && index.size() == size_t(viewCount()))
        return true;
    // A list found out of order stays so until it changes; without this state every search would
    // repeat the failed build.
    if (indexState == IndexState::UNSORTED)
        return false;
    dropIndex();
    try {
        for (PERS_LIST_LINK *link = viewHeadLink(); link != nullptr; link = link->viewNextLink()) {
            if (errorPending())
                break;
            PAGE *page = dynamic_cast<PAGE *>(link->viewMember());
            // Equal numbers pass, smaller ones do not: 3, 5, 5 is indexed, while 3, 5, 4 stops at
            // the 4 because 5 > 4.
            if (page == nullptr || (!index.empty() && std::prev(index.end())->first > page->viewPageNo())) {
                dropIndex();
                indexState = IndexState::UNSORTED;
                return false;
            }
            // The hint at the end keeps pages of one number in list order, which linkBefore relies
            // on to name the true predecessor.
            index.emplace_hint(index.end(), page->viewPageNo(), link);
        }
    } catch (const std::bad_alloc &) {
        dropIndex();
        return false;
    }
    // A count that disagrees with the links leaves the state at NONE, not UNSORTED, so the build
    // is tried again next time.
    if (errorPending() || index.size() != size_t(viewCount())) {
        dropIndex();
        return false;
    }
    indexState = IndexState::READY;
    return true;
}

PERS_LIST_LINK *PAGES::linkBefore(INDEX::iterator entry) const
{
    // For end() this is the last link, and for an empty index null, since begin() and end() are
    // then equal.
    return entry == index.begin() ? nullptr : std::prev(entry)->second;
}

PAGES::INDEX::iterator PAGES::entryOf(PERS_OBJECT *member)
{
    PAGE *page = dynamic_cast<PAGE *>(member);
    if (page == nullptr)
        return index.end();
    // Several links may share a number, so the member itself decides. A page whose number changed
    // after it was indexed is missed here.
    auto range = index.equal_range(page->viewPageNo());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->viewMember() == member)
            return it;
    }
    return index.end();
}

void PAGES::eraseEntry(int32_t n, PERS_LIST_LINK *link)
{
    // The link is matched by address and not read, because remove has already deleted it when it
    // calls this.
    auto range = index.equal_range(n);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == link) {
            index.erase(it);
            return;
        }
    }
    // The number no longer leads to the link, so the index has lost step with the pages.
    dropIndex();
}

// ---------------------------------------------------------------------------
// Lookups and ordered inserts

void PAGES::walkToPage(int32_t n, PAGE **out, Boolean *found)
{
    PAGE *page = nullptr;
    Boolean more = FALSE;
    viewFirst(&page, &more);
    // With pages 2, 4, 7 and n = 5 the walk stops on 7: nothing is found, but the position stands
    // where 5 belongs.
    while (!errorPending() && more && page != nullptr && page->viewPageNo() < n)
        viewNext(&page, &more);
    if (errorPending() || !more || page == nullptr)
        return;
    if (page->viewPageNo() == n) {
        *found = TRUE;
        *out = page;
    }
}

void PAGES::findPage(int32_t n, PAGE **out, Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    // A number beyond the last page is missing without a walk; the position
    // is then left as it was.
    PAGE *last = lastPage();
    if (errorPending() || last == nullptr || last->viewPageNo() < n)
        return;
    const bool indexed = useIndex();
    if (errorPending())
        return;
    if (!indexed) {
        walkToPage(n, out, found);
        return;
    }
    auto entry = index.lower_bound(n);
    if (entry == index.end())
        return;
    // Placing the position after the predecessor makes the entry's own link current. For n = 5 in
    // 2, 4, 7 the entry is 7 and the predecessor 4, so a following remove would take out 7
    // although 5 was not found.
    positionAfter(linkBefore(entry));
    if (errorPending())
        return;
    // The cast needs no check: useIndex admits PAGE members alone, and replaceMember drops the
    // index when another kind comes in. Among equal numbers lower_bound gives the first.
    if (entry->first == n) {
        *found = TRUE;
        *out = static_cast<PAGE *>(entry->second->viewMember());
    }
}

void PAGES::walkInOrder(PAGE *page)
{
    PAGE *member = nullptr;
    Boolean more = FALSE;
    viewFirst(&member, &more);
    while (!errorPending() && more && member != nullptr && member->viewPageNo() < page->viewPageNo())
        viewNext(&member, &more);
    if (errorPending())
        return;
    // When the walk runs off the end it drops the position, and addBefore would then report an
    // error; the page is appended instead. The base methods are called directly because addInOrder
    // deals with the index.
    if (more)
        PERS_LINKED_LIST::addBefore(page);
    else
        PERS_LINKED_LIST::addAtEnd(page);
}

void PAGES::addInOrder(PAGE *page)
{
    CALL_GUARD guard;
    // Pages mostly arrive in ascending order: appending needs no search.
    PAGE *last = lastPage();
    if (errorPending())
        return;
    // The comparison is strict, so a page numbered like the last one goes on to the search and
    // lands before its equals.
    if (last == nullptr || last->viewPageNo() < page->viewPageNo()) {
        addAtEnd(page);
        return;
    }
    const bool indexed = useIndex();
    if (errorPending())
        return;
    if (!indexed) {
        walkInOrder(page);
        indexChanged();
        return;
    }
    const int32_t n = page->viewPageNo();
    auto entry = index.lower_bound(n);
    PERS_LIST_LINK *before = linkBefore(entry);
    positionAfter(before);
    if (errorPending())
        return;
    PERS_LINKED_LIST::addBefore(page);
    if (errorPending())
        return;
    // addBefore does not return the link it made, so it is fetched as the successor of `before`,
    // or as the new head.
    PERS_LIST_LINK *link = before != nullptr ? before->viewNextLink() : viewHeadLink();
    if (errorPending() || link == nullptr) {
        dropIndex();
        return;
    }
    try {
        // The hint puts the new entry directly before `entry`, as in the list. Without it, a page
        // 5 added before another 5 would be filed after it, and linkBefore would give wrong links.
        index.emplace_hint(entry, n, link);
    } catch (const std::bad_alloc &) {
        // The page is already in the list; just the index is given up.
        dropIndex();
    }
}

void PAGES::replacePage(PAGE *oldPage, PAGE *newPage, Boolean *found)
{
    CALL_GUARD guard;
    Boolean f = FALSE;
    replaceMember(oldPage, newPage, &f);
    if (errorPending())
        return;
    if (f)
        newPage->scratchOffset = oldPage->scratchOffset;
    if (found != nullptr)
        *found = f;
}

// ---------------------------------------------------------------------------
// The list's changes

void PAGES::addAtEnd(PAGE *page)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST::addAtEnd(page);
    // UNSORTED may stand here, since appending cannot bring an unordered list into order.
    if (errorPending() || indexState != IndexState::READY)
        return;
    const int32_t n = page->viewPageNo();
    if (!index.empty() && std::prev(index.end())->first > n) {
        dropIndex();  // out of order: the next lookup finds out whether it still is
        return;
    }
    try {
        index.emplace_hint(index.end(), n, viewTailLink());
    } catch (const std::bad_alloc &) {
        dropIndex();
    }
}

void PAGES::addAtBeginning(PAGE *page)
{
    CALL_GUARD guard;
    // Nothing checks that the page's number fits this place, so the index is dropped rather than
    // patched; addBefore and addAfter do the same.
    PERS_LINKED_LIST::addAtBeginning(page);
    indexChanged();
}

void PAGES::addBefore(PAGE *page)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST::addBefore(page);
    indexChanged();
}

void PAGES::addAfter(PAGE *page)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST::addAfter(page);
    indexChanged();
}

void PAGES::remove()
{
    CALL_GUARD guard;
    PERS_LIST_LINK *link = nullptr;
    PAGE *page = nullptr;
    // Link and page must be noted before the base call, which deletes the link. In a gap the link
    // seen here is the following one, but the base call then reports an error and the index stays
    // untouched.
    if (indexState == IndexState::READY && hasPosition()) {
        link = viewCurrentLink();
        if (errorPending())
            return;
        page = link != nullptr ? dynamic_cast<PAGE *>(link->viewMember()) : nullptr;
    }
    PERS_LINKED_LIST::remove();
    if (errorPending())
        return;
    if (page != nullptr && indexState == IndexState::READY)
        eraseEntry(page->viewPageNo(), link);
    else
        indexChanged();
}

void PAGES::removeMember(PERS_OBJECT *member)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST::removeMember(member);
    indexChanged();
}

void PAGES::removeAll()
{
    CALL_GUARD guard;
    PERS_LINKED_LIST::removeAll();
    // Done even when an error is pending, as some links may already be gone.
    dropIndex();
}

void PAGES::findMember(PERS_OBJECT *member, Boolean *found)
{
    CALL_GUARD guard;
    const bool indexed = useIndex();
    if (errorPending())
        return;
    auto entry = indexed ? entryOf(member) : index.end();
    if (entry == index.end()) {
        // Not where its number says: a walk gives the answer and the
        // position a miss leaves.
        PERS_LINKED_LIST::findMember(member, found);
        return;
    }
    // Leaves the position on the member's link, as the base search does, so that replaceMember can
    // ask for the current link.
    positionAfter(linkBefore(entry));
    if (errorPending())
        return;
    *found = TRUE;
}

void PAGES::replaceMember(PERS_OBJECT *oldMember, PERS_OBJECT *newMember, Boolean *found)
{
    CALL_GUARD guard;
    Boolean f = FALSE;
    findMember(oldMember, &f);
    if (found != nullptr)
        *found = f;
    if (errorPending() || !f)
        return;
    PERS_LIST_LINK *link = viewCurrentLink();
    if (errorPending())
        return;
    link->setMember(newMember);
    PAGE *oldPage = dynamic_cast<PAGE *>(oldMember);
    PAGE *newPage = dynamic_cast<PAGE *>(newMember);
    // The index maps numbers to links and the link stays, so swapping one page 7 for another page
    // 7 leaves the index right. A different number or a member that is no page does not.
    if (oldPage == nullptr || newPage == nullptr || oldPage->viewPageNo() != newPage->viewPageNo())
        indexChanged();
}
