/*
 * Tracks pages with loaded data and the total of their sizes. A page's inLoadedList flag, its link
 * and its share of bytesHeld change together. The size is asked of the page again when it leaves,
 * so it must not change while the page is listed.
 */
#include "foundation/loaded_page_list.h"

#include "foundation/error_slots.h"
#include "foundation/page.h"

LOADED_PAGE_LIST::LOADED_PAGE_LIST(int32_t budget) : budget(budget) {}

LOADED_PAGE_LIST::~LOADED_PAGE_LIST()
{
    CALL_GUARD guard;
    evictPages(100);
}

void LOADED_PAGE_LIST::addPage(PAGE *page)
{
    CALL_GUARD guard;
    if (page == nullptr || page->inLoadedList)
        return;
    addAtEnd(page);
    if (errorPending())
        return;
    page->inLoadedList = TRUE;
    bytesHeld += page->viewPageSize();
}

void LOADED_PAGE_LIST::removePage(PAGE *page)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    findMember(page, &found);
    if (!found)
        return;
    // findMember has made the page's link current, which is the one remove() takes out.
    bytesHeld -= page->viewPageSize();
    page->inLoadedList = FALSE;
    remove();
}

void LOADED_PAGE_LIST::evictPages(int32_t age_limit)
{
    CALL_GUARD guard;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found; viewNext(&member, &found)) {
        PAGE *page = static_cast<PAGE *>(member);
        if (page->ageStamp > age_limit)
            continue;
        // A page that leaves the list is no longer counted, held or not.
        page->inLoadedList = FALSE;
        // The gap left by remove() lets viewNext continue with the following page. With limit 3
        // and stamps 2, 5, 3, the first and third leave.
        remove();
        if (errorPending())
            return;
        bytesHeld -= page->viewPageSize();
        if (page->holdCount == 0) {
            page->freeData();
            if (errorPending())
                return;
        }
    }
}
