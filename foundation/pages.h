// A persistent list of pages kept in ascending page number (type 194).  The
// page caches keep each level as one (inside a PAGE_LIST_MGR) and hand it
// out as the list of modified pages; raster files store theirs.
//
// A list owned by a manager keeps, in memory only, an index from page
// number to link in step with the list, so that finding a page, inserting
// in order and taking out or replacing a known page do not walk the list.
// The index is built on first use and dropped (to be built again on the
// next lookup) by changes it cannot follow; while the list is not in
// ascending order it is not used, and every answer comes from a walk as
// before.  A stored list (no manager) always walks: its links are read from
// its file only as a walk reaches them.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/page.h"
#include "foundation/pers_linked_list.h"

class PAGE_LIST_MGR;

constexpr int32_t PAGES_TYPE = 194;

class PAGES : public TYPED_PERS_LIST<PAGE, PAGES_TYPE> {
public:
    // Rebuilds a stored list (the object factory): it has no manager.
    explicit PAGES(const ImplConstr &args);
    // A list owned by a page-list manager.
    PAGES(PAGE_LIST_MGR *manager, const ImplConstr &args);

    // Inserts the page before the first member whose number is not smaller
    // (so before a page of the same number); at the end when there is none.
    void addInOrder(PAGE *page);
    // Positions on the first member whose number is not smaller, so that
    // remove takes it out.  Found when that member has the number.  A number
    // beyond the last page is answered at once and leaves the position alone.
    void findPage(int32_t n, PAGE **out, Boolean *found);
    // Puts the new page into the old one's link; the new page takes the old
    // page's scratch offset.
    void replacePage(PAGE *oldPage, PAGE *newPage, Boolean *found);

    // The list's own changes and member search, with the index kept in step.
    void addAtBeginning(PAGE *page);
    void addAtEnd(PAGE *page);
    void addBefore(PAGE *page);
    void addAfter(PAGE *page);
    void remove();
    void removeMember(PERS_OBJECT *member);
    void replaceMember(PERS_OBJECT *oldMember, PERS_OBJECT *newMember, Boolean *found);
    void removeAll();
    void findMember(PERS_OBJECT *member, Boolean *found);

    PAGE_LIST_MGR *viewManager() const { return manager; }
    Boolean isEmpty() const { return viewCount() == 0; }
    // Whether the index is built and in use (for tests).
    Boolean isIndexed() const { return indexState == IndexState::READY ? TRUE : FALSE; }

private:
    using INDEX = std::multimap<int32_t, PERS_LIST_LINK *>;
    enum class IndexState { NONE, READY, UNSORTED };

    // The last page, without a walk; null for an empty list.
    PAGE *lastPage();
    // The walks used when there is no index.
    void walkToPage(int32_t n, PAGE **out, Boolean *found);
    void walkInOrder(PAGE *page);
    // Builds the index when needed; false when the list walks instead.
    bool useIndex();
    void dropIndex();
    // After a change the index cannot follow: built again when next needed.
    void indexChanged();
    // The link before the entry (null for the first).
    PERS_LIST_LINK *linkBefore(INDEX::iterator entry) const;
    // The entry of the link holding the member, or end.
    INDEX::iterator entryOf(PERS_OBJECT *member);
    void eraseEntry(int32_t n, PERS_LIST_LINK *link);

    PAGE_LIST_MGR *manager = nullptr;
    INDEX index;
    IndexState indexState = IndexState::NONE;
};
