/*
 * Runs the Replace Text dialog over the caller's list, shows any error left pending, and reports
 * replaced texts only when the dialog ended with OK.
 */
#include "app/shell/shell_library_links.h"

#include "app/docview/docview_host.h"
#include "text/dialogs/replace_text_list_dialog.h"

INT_PTR SHELL_LIBRARY_TEXT_REPLACER::replaceTexts(TEXTINFO_LIST *list, BOOL *replaced)
{
    *replaced = FALSE;
    CReplaceTextListDialog dialog;
    dialog.setList(list);
    const int32_t result = dialog.doModal();
    showPendingDocviewError();
    if (result != TEXT_DIALOG_OK)
        return IDCANCEL;
    *replaced = dialog.replaced ? TRUE : FALSE;
    return IDOK;
}
