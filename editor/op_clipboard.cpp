/*
 * Makes the clipboard's operation list and empties it by taking out and deleting one operation at
 * a time.
 */
#include "editor/op_clipboard.h"

#include "editor/bred_list.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"

OP_CLIPBOARD::OP_CLIPBOARD()
{
    opList = checkedNew<BRED_OP_LIST>("OP_CLIPBOARD::OP_CLIPBOARD( )", newPersArgs(BRED_OP_LIST_TYPE, 8, 12));
}

OP_CLIPBOARD::~OP_CLIPBOARD()
{
    if (opList != nullptr)
        deleteOwnedList(opList, nullptr);
}

void OP_CLIPBOARD::clear()
{
    CALL_GUARD guard;
    if (opList == nullptr)
        return;
    BRED_OP *op = nullptr;
    Boolean found = FALSE;
    for (opList->viewFirst(&op, &found); found; opList->viewFirst(&op, &found)) {
        // Detaching before deleting keeps dead operations out of the list; after a failed removal
        // nothing more is deleted.
        opList->remove();
        if (errorPending())
            return;
        delete op;
    }
}
