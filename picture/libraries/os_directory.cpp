/*
 * Keeps a directory's path and a list of the elements found in it, and owns the elements on that
 * list. Removal by name finds the element and hands it to _remove(), which in the form given here
 * just reports an invalid invocation. _removeOthers() does the real work of taking an element off
 * the list and, depending on its type, deleting its directory on disk.
 */
#include "picture/libraries/os_directory.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "picture/libraries/typed_lists.h"
#include "picture/libraries/element.h"

OS_DIRECTORY::OS_DIRECTORY(const TY_PATH *dir_path_ptr)
{
    CALL_GUARD guard;
    // A null path leaves the path member as it was default-constructed.
    if (dir_path_ptr != nullptr)
        path.setPathName(dir_path_ptr);
    elements = new (std::nothrow) ELEMENT_LIST();
    if (elements == nullptr)
        reportOutOfMemory("OS_DIRECTORY::OS_DIRECTORY( TY_PATH\t*dir_path_ptr )");
}

OS_DIRECTORY::~OS_DIRECTORY()
{
    CALL_GUARD guard;
    removeAllElements();
    delete elements;
}

// This form accepts nothing: whatever the name, the type is 0 and the answer FALSE.
Boolean OS_DIRECTORY::_validate(const char *, int32_t *type_ptr)
{
    *type_ptr = 0;
    return FALSE;
}

void OS_DIRECTORY::_remove(ELEMENT *)
{
    CALL_GUARD guard;
    reportInvalidInvocation("OS_DIRECTORY::_remove( ELEMENT *elmt_ptr )");
}

void OS_DIRECTORY::removeAllElements()
{
    CALL_GUARD guard;
    // The list is null when its allocation in the constructor failed.
    if (elements == nullptr)
        return;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (elements->viewFirst(&member, &found); found; elements->viewNext(&member, &found))
        delete static_cast<ELEMENT *>(member);
    // The loop deletes the objects but leaves their pointers in the list, so the list must be
    // emptied before further use.
    elements->removeAll();
}

void OS_DIRECTORY::addElement(ELEMENT *element)
{
    CALL_GUARD guard;
    if (elements == nullptr) {
        reportInvalidInvocation("OS_DIRECTORY::addElement( ELEMENT * )");
        return;
    }
    // From here the element belongs to the directory, and removeAllElements() will delete it.
    elements->addAtEnd(element);
}

void OS_DIRECTORY::removeByName(const char *name)
{
    CALL_GUARD guard;
    if (elements == nullptr || name == nullptr)
        return;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (elements->viewFirst(&member, &found); found; elements->viewNext(&member, &found)) {
        ELEMENT *element = static_cast<ELEMENT *>(member);
        // Elements without a name are passed over, and letter case counts.
        if (element->viewName() != nullptr && std::strcmp(element->viewName(), name) == 0) {
            _remove(element);
            // Stops at the first match, so the walk does not go on over a list that the removal
            // may have changed; a second element of the same name stays.
            return;
        }
    }
}

void OS_DIRECTORY::_removeOthers(ELEMENT *elmt_ptr)
{
    CALL_GUARD guard;
    elements->removeMember(elmt_ptr);
    TY_PATH element_path;
    elmt_ptr->viewPath(&element_path);
    switch (elmt_ptr->viewType()) {
    // The element leaves the list while its directory stays on disk.
    case ELEMENT_KEEP_ON_REMOVE:
        return;
    case ELEMENT_DELETE_ON_REMOVE:
        OS_FILE::removeDirectory(&element_path);
        return;
    default:
        // The element is already off the list when an unknown type is reported.
        reportError(-26800, "Invalid Element Type", "OS_DIRECTORY::_removeOthers( ELEMENT *elmt_ptr )");
        return;
    }
}
