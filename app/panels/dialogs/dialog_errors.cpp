/*
 * Passes a pending error to the current session's handler, or just clears it without a session.
 */
#include "app/panels/dialogs/dialog_errors.h"

#include "editor/session.h"
#include "foundation/error_slots.h"

BOOL showPendingLibraryError()
{
    if (!errorPending())
        return FALSE;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->handleError();
    else
        clearError();
    return TRUE;
}
