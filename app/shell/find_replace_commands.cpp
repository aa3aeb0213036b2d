#include "app/shell/find_replace_commands.h"

#include "app/docview/docview_host.h"
#include "app/effect_dialogs/unsharp_mask_dialog.h"
#include "app/panels/dialogs/replace_text_dialog.h"
#include "app/shell/shell_docview_host.h"
#include "editor/session.h"
#include "effects/unsharp_mask.h"
#include "foundation/error_slots.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "text/search_text_op.h"

BEGIN_MESSAGE_MAP(CFindReplaceCommands, CCmdTarget)
    ON_COMMAND(ID_EDIT_FIND_REPLACE, OnFindReplace)
    ON_COMMAND(ID_EFFECTS_UNSHARP_MASK, OnUnsharpMask)
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_REPLACE, OnUpdateFindReplace)
    ON_UPDATE_COMMAND_UI(ID_EFFECTS_UNSHARP_MASK, OnUpdateNeedsPicture)
END_MESSAGE_MAP()

void RunReplaceTextCommand()
{
    CReplaceTextDialog dialog(nullptr);
    if (dialog.CanRun())
        dialog.DoModal();
    showPendingDocviewError();
}

// The view's double-click on texts among several selected items.
void SHELL_DOCVIEW_HOST::RunReplaceText() { RunReplaceTextCommand(); }

void CFindReplaceCommands::OnFindReplace() { RunReplaceTextCommand(); }

void CFindReplaceCommands::OnUnsharpMask()
{
    // The command's own operation: each run starts from the last settings.
    static USM_OP prototype;
    CUnsharpMaskDialog dialog(&prototype, nullptr, TRUE, nullptr);
    dialog.DoModal();
    showPendingDocviewError();
}

namespace {
PICTURE *pictureToSearch()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}
} // namespace

void CFindReplaceCommands::OnUpdateNeedsPicture(CCmdUI *pCmdUI) { pCmdUI->Enable(pictureToSearch() != nullptr); }

// Offered only when there is a text to find: among the selected items when
// something is selected, else anywhere in the current picture.
void CFindReplaceCommands::OnUpdateFindReplace(CCmdUI *pCmdUI)
{
    SELECTION *selection = nullptr;
    if (PICTURE *picture = pictureToSearch(); picture != nullptr)
        picture->viewSelection(&selection);
    SEARCH_TEXT_OP *search = selection != nullptr ? SEARCH_TEXT_OP::instance() : nullptr;
    Boolean found = FALSE;
    if (search != nullptr && !errorPending()) {
        const char *text = nullptr;
        LENS *lens = nullptr;
        found = selection->viewMode() != 0 ? search->findSelectedText(&text, &lens) : search->findFirstText(&text, &lens);
    }
    // A menu's state is no place to report a failure: the item is just not
    // offered.
    if (errorPending()) {
        clearError();
        found = FALSE;
    }
    pCmdUI->Enable(found == TRUE);
}
