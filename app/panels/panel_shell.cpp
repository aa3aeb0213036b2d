/*
 * Keeps the links through which the panels reach the program above them, gives the size dialogs
 * their default operations on the current session, and routes keys from floating panels to the
 * active view. The links are bare pointers that start null and are never freed here, so a link has
 * to be uninstalled before its object dies. The SIZE_DOCUMENT_LINK defaults look the session up
 * afresh on each call, and without one they do nothing or answer false.
 */
#include "app/panels/panel_shell.h"

#include "app/afx/afx_wnd.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

namespace {
PANEL_SHELL *installedShell = nullptr;
TOOLS_PALETTE_LINK *installedToolsLink = nullptr;
SIZE_DOCUMENT_LINK *installedSizeLink = nullptr;
LOCATOR_VIEW_LINK *installedLocatorLink = nullptr;
} // namespace

void installPanelShell(PANEL_SHELL *pShell) { installedShell = pShell; }
PANEL_SHELL *currentPanelShell() { return installedShell; }
void installToolsPaletteLink(TOOLS_PALETTE_LINK *pLink) { installedToolsLink = pLink; }
TOOLS_PALETTE_LINK *currentToolsPaletteLink() { return installedToolsLink; }
void installSizeDocumentLink(SIZE_DOCUMENT_LINK *pLink) { installedSizeLink = pLink; }
SIZE_DOCUMENT_LINK *currentSizeDocumentLink() { return installedSizeLink; }
void installLocatorViewLink(LOCATOR_VIEW_LINK *pLink) { installedLocatorLink = pLink; }
LOCATOR_VIEW_LINK *currentLocatorViewLink() { return installedLocatorLink; }

void SIZE_DOCUMENT_LINK::PerformOp(BRED_OP *op)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->performOp(op);
}

void SIZE_DOCUMENT_LINK::PerformPictureOp(BRED_OP *op, const char *title)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    // performOp may leave an error pending; nothing returns early on it, so the progress level
    // opened here is closed again.
    session->beginProgress(0, title);
    session->performOp(op);
    session->closeProgress();
}

bool SIZE_DOCUMENT_LINK::SelectionBox(FLOAT_BBOX *box)
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    // A failed lookup, no picture and no selection all end as a plain false with no error left
    // pending. *box is untouched on this path.
    if (errorPending() || selection == nullptr || selection->viewMode() == SELECTION_NONE) {
        clearError();
        return false;
    }
    // The selected shapes as they are now: a move or a scale changes them
    // without changing the selection.
    selection->updateBBox();
    if (errorPending()) {
        clearError();
        return false;
    }
    *box = selection->viewBBox();
    return !box->isEmpty();
}

bool SIZE_DOCUMENT_LINK::SetPictureResolution(float resolution)
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    if (picture == nullptr)
        return false;
    picture->setResolution(resolution);
    // The change is announced only when the resolution was set without error. The second test also
    // turns an error left by the broadcast into false.
    if (!errorPending())
        session->broadcastChange(0x52455363); // 'RESc'
    return !errorPending();
}

PANEL_KEY passKeyToView(UINT nKey, BOOL bArrows, BOOL bKeyUp)
{
    PANEL_SHELL *shell = installedShell;
    CWnd *view = shell != nullptr ? shell->ActiveView() : nullptr;
    // VK_LEFT to VK_DOWN are the four consecutive codes 37 to 40. Without bArrows they count as
    // ordinary keys and give KEY_OTHER.
    const bool arrow = bArrows && nKey >= VK_LEFT && nKey <= VK_DOWN;
    const bool gate = nKey == VK_RETURN || nKey == VK_SHIFT || nKey == VK_CONTROL || nKey == VK_MENU ||
                      nKey == VK_ESCAPE || arrow;
    // A view implies a shell, so the later uses of shell need no test of their own. Only the
    // release of an ordinary key, such as a letter, is kept from the gate.
    if (view != nullptr && (gate || !bKeyUp))
        shell->HandleReturnOrEscape(view, nKey);
    if (!gate)
        return KEY_OTHER;
    if (view == nullptr)
        return KEY_NOT_HANDLED;
    // Posted rather than sent: the view handles the key after this call has returned.
    if (nKey == VK_ESCAPE || arrow)
        view->PostMessage(bKeyUp ? WM_KEYUP : WM_KEYDOWN, nKey, 0);
    if (nKey == VK_CONTROL)
        if (CWnd *frame = shell->MainFrame(); frame != nullptr)
            frame->SetFocus();
    return KEY_HANDLED;
}
