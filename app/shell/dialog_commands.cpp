/*
 * Runs the modal dialogs behind the compute, reveal, rasterize and global sources commands, and
 * decides when the last three are enabled. Each command handler builds its dialog on the stack,
 * waits for it to close and then shows any pending error. The update handlers look up the session,
 * picture and windows afresh on each call, so no state is kept here.
 */
#include "app/shell/dialog_commands.h"

#include "app/docview/docview_host.h"
#include "app/lens_dialogs/fetch_image_dialog.h"
#include "app/panels/dialogs/compute_dialog.h"
#include "app/panels/dialogs/rasterize_dialog.h"
#include "app/panels/dialogs/source_image_list_dialog.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/shell_source_applier.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

BEGIN_MESSAGE_MAP(CDialogCommands, CCmdTarget)
    ON_COMMAND(ID_IMAGE_COMPUTE, OnCompute)
    ON_COMMAND(ID_EFFECTS_REVEAL, OnReveal)
    ON_COMMAND(ID_LENS_RASTERIZE, OnRasterize)
    ON_COMMAND(ID_GLOBAL_SOURCES, OnGlobalSources)
    ON_UPDATE_COMMAND_UI(ID_EFFECTS_REVEAL, OnUpdateReveal)
    ON_UPDATE_COMMAND_UI(ID_LENS_RASTERIZE, OnUpdateRasterize)
    ON_UPDATE_COMMAND_UI(ID_GLOBAL_SOURCES, OnUpdateGlobalSources)
END_MESSAGE_MAP()

namespace {

// Null without a session, so callers must check the result.
PICTURE *commandPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// The current picture's selection mode; 0 without a picture.
int32_t commandSelectionMode(PICTURE *picture)
{
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    // Asking for the mode only serves to enable commands, so an error from the lookup must not
    // stay pending. The clear is unconditional and also drops an error set earlier.
    clearError();
    return selection != nullptr ? selection->viewMode() : SELECTION_NONE;
}

} // namespace

BOOL CDialogCommands::EffectsAvailable()
{
    CShellPalettes *palettes = CShellPalettes::current();
    COpListPalette *opList = palettes != nullptr ? palettes->OpListPalette() : nullptr;
    // Without the palettes or the operation list nothing can be masked out, which counts as
    // available.
    return opList == nullptr || opList->GetMaskOutState() == 0;
}

void CDialogCommands::OnCompute()
{
    CComputeDialog dialog(nullptr);
    dialog.DoModal();
    showPendingDocviewError();
}

void CDialogCommands::OnReveal()
{
    CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_REVEAL, FALSE, nullptr);
    dialog.DoModal();
    showPendingDocviewError();
}

void CDialogCommands::OnRasterize()
{
    CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_CLIP, FALSE, nullptr);
    dialog.DoModal();
    showPendingDocviewError();
}

void CDialogCommands::OnGlobalSources()
{
    CSourceImageListDialog dialog(0, nullptr);
    // While an animation is edited Done refits its key frames.
    CWinApp *app = AfxGetApp();
    // The cast gives null when the main window is of another class, and the dialog then runs
    // without the applier.
    auto *frame = app != nullptr ? dynamic_cast<CMainFrame *>(app->m_pMainWnd) : nullptr;
    CShellKeyframes *keyframes = CShellKeyframes::current();
    // Declared outside the condition below so that it outlives DoModal, since the dialog is given
    // its address.
    CAnimationSourceApplier animation(frame, keyframes != nullptr ? keyframes->KeyframesWindow() : nullptr);
    if (frame != nullptr && frame->IsAnimationMode())
        dialog.SetSourceChangeApplier(&animation);
    dialog.DoModal();
    showPendingDocviewError();
}

void CDialogCommands::OnUpdateReveal(CCmdUI *pCmdUI)
{
    SESSION *session = SESSION::current();
    PICTURE *picture = commandPicture();
    BOOL enable = FALSE;
    // The session and picture are tested first because the reveal record is read through the
    // session. The command then needs a source picture, the current picture as the target, a lens
    // selection and available effects.
    if (session != nullptr && picture != nullptr && session->isRevealDefined()) {
        const REVEAL_RECORD &reveal = session->viewRevealSourceTarget();
        enable = reveal.sourcePicture != nullptr && reveal.targetPicture == picture &&
                 commandSelectionMode(picture) == SELECTION_LENS && EffectsAvailable();
    }
    pCmdUI->Enable(enable);
}

void CDialogCommands::OnUpdateRasterize(CCmdUI *pCmdUI)
{
    FETCH_IMAGE_FRAME *fetch = FETCH_IMAGE_FRAME::current();
    // No fetch frame means no picking is under way; while a source is being edited the command
    // stays disabled even with a lens selected.
    const BOOL picking = fetch != nullptr && fetch->IsEditingSource();
    pCmdUI->Enable(!picking && commandSelectionMode(commandPicture()) == SELECTION_LENS);
}

void CDialogCommands::OnUpdateGlobalSources(CCmdUI *pCmdUI)
{
    CShellFrameWindows *windows = CShellFrameWindows::current();
    // A missing window registry leaves the command enabled; only an open mask window disables it.
    pCmdUI->Enable(windows == nullptr || !windows->IsMaskWindowOpen());
}
