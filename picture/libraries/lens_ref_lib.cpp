// The removal of entries from a picture's lens reference library.
#include "foundation/error_slots.h"
#include "picture/libraries/library_roots.h"

namespace {

// One walk from the first entry; the first entry the test accepts is taken
// off the list and deleted.
template <class TEST>
void removeFirst(LENS_REF_LIB *library, TEST accepts)
{
    CALL_GUARD guard;
    LENS_ELEMENT_LIST *list = library->viewList();
    if (list == nullptr)
        return;
    PERS_OBJECT *entry = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&entry, &found);
    while (!errorPending() && found) {
        if (entry != nullptr && accepts(entry)) {
            list->remove();
            if (errorPending())
                return;
            delete entry;
            return;
        }
        list->viewNext(&entry, &found);
    }
}

} // namespace

void LENS_REF_LIB::removeRef(PERS_OBJECT *lens)
{
    CALL_GUARD guard;
    removeFirst(this, [lens](PERS_OBJECT *entry) {
        return entry->viewAllRefCount() >= 1 && entry->viewRef(1) == lens &&
               (entry->viewAllRefCount() < 2 || entry->viewRef(2) == nullptr);
    });
}

void LENS_REF_LIB::removeRefBySecond(PERS_OBJECT *second)
{
    CALL_GUARD guard;
    if (second == nullptr)
        return;
    removeFirst(this, [second](PERS_OBJECT *entry) {
        return entry->viewAllRefCount() >= 2 && entry->viewRef(2) == second;
    });
}
