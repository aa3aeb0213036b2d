#include "foundation/pages.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

// A raster file's stored page list is rebuilt by the object factory.
PERS_TYPE_REGISTRAR registrar(PAGES_TYPE, buildPersObject<PAGES>);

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
    return dynamic_cast<PAGE *>(tail->viewMember());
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
    PAGE *page = nullptr;
    Boolean more = FALSE;
    viewFirst(&page, &more);
    while (!errorPending() && more && page != nullptr && page->viewPageNo() < n)
        viewNext(&page, &more);
    if (errorPending() || !more || page == nullptr)
        return;
    if (page->viewPageNo() == n) {
        *found = TRUE;
        *out = page;
    }
}

void PAGES::addInOrder(PAGE *page)
{
    CALL_GUARD guard;
    // Pages mostly arrive in ascending order: appending needs no walk.
    PAGE *last = lastPage();
    if (errorPending())
        return;
    if (last == nullptr || last->viewPageNo() < page->viewPageNo()) {
        addAtEnd(page);
        return;
    }
    PAGE *member = nullptr;
    Boolean more = FALSE;
    viewFirst(&member, &more);
    while (!errorPending() && more && member != nullptr && member->viewPageNo() < page->viewPageNo())
        viewNext(&member, &more);
    if (errorPending())
        return;
    if (more)
        addBefore(page);
    else
        addAtEnd(page);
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
