// A persistent list of pages kept in ascending page number (type 194).  The
// page caches keep each level as one (inside a PAGE_LIST_MGR) and hand it
// out as the list of modified pages; raster files store theirs.
#pragma once

#include <cstdint>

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
    // Walks from the first member to the first whose number is not smaller
    // and leaves the position there, so that remove takes it out.  Found
    // when that member has the number.  A number beyond the last page is
    // answered without a walk and leaves the position alone.
    void findPage(int32_t n, PAGE **out, Boolean *found);
    // Puts the new page into the old one's link; the new page takes the old
    // page's scratch offset.
    void replacePage(PAGE *oldPage, PAGE *newPage, Boolean *found);

    PAGE_LIST_MGR *viewManager() const { return manager; }
    Boolean isEmpty() const { return viewCount() == 0; }

private:
    // The last page, without a walk; null for an empty list.
    PAGE *lastPage();

    PAGE_LIST_MGR *manager = nullptr;
};
