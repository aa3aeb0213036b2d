/*
 * Opens the size and lens transform dialogs and decides when their menu entries can be chosen. The
 * message map sends ranges of command ids to two handlers, which pick a dialog by id and run it
 * modally; after some lens dialogs control goes on to the active view. The update handlers look up
 * the current session, its picture and the selection afresh on each call, so nothing is kept here
 * between calls.
 */
#include "app/shell/size_commands.h"

#include "app/panels/size/angle_dialogs.h"
#include "app/panels/size/canvas_size_dialog.h"
#include "app/panels/size/document_info_dialog.h"
#include "app/panels/size/move_scale_lens_dialogs.h"
#include "app/panels/size/resize_image_dialog.h"
#include "app/panels/size/skew_lens_dialog.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_dialogs/fetch_image_dialog.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

// The ranges depend on the ids being consecutive: 32909 to 32911 takes in Rotate, Resize and
// Canvas, while Get Info at 32935 lies apart and has a range of its own. A new id inside a range
// also needs a case in the handler's switch, or it does nothing.
BEGIN_MESSAGE_MAP(CSizeCommands, CCmdTarget)
    ON_COMMAND_RANGE(ID_IMAGE_ROTATE, ID_IMAGE_CANVAS, OnImageCommand)
    ON_COMMAND_RANGE(ID_IMAGE_INFO, ID_IMAGE_INFO, OnImageCommand)
    ON_COMMAND_RANGE(ID_LENS_MOVE, ID_LENS_SKEW, OnLensCommand)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_INFO, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_LENS_MOVE, OnUpdateLensTransform)
    ON_UPDATE_COMMAND_UI(ID_LENS_EXPAND_CONTRACT, OnUpdateLensTransform)
    ON_UPDATE_COMMAND_UI(ID_LENS_SCALE, OnUpdateLensTransform)
    ON_UPDATE_COMMAND_UI(ID_LENS_FLIP, OnUpdateLensTransform)
    ON_UPDATE_COMMAND_UI(ID_LENS_ROTATE, OnUpdateLensTransform)
    ON_UPDATE_COMMAND_UI(ID_LENS_SKEW, OnUpdateLensTransform)
END_MESSAGE_MAP()

void CSizeCommands::OnImageCommand(UINT nID)
{
    switch (nID) {
    case ID_IMAGE_ROTATE:
        CRotateImageDialog::RunCommand(nullptr);
        break;
    case ID_IMAGE_RESIZE:
        CResizeImageDialog::RunCommand(nullptr);
        break;
    case ID_IMAGE_CANVAS:
        CCanvasSizeDialog::RunCommand(nullptr);
        break;
    case ID_IMAGE_INFO:
        CDocumentInfoDialog::RunCommand(nullptr);
        break;
    default:
        break;
    }
}

void CSizeCommands::OnLensCommand(UINT nID)
{
    switch (nID) {
    case ID_LENS_MOVE: {
        CMoveLensDialog dialog;
        dialog.DoModal();
        break;
    }
    case ID_LENS_EXPAND_CONTRACT: {
        CExpandContractDialog dialog;
        dialog.DoModal();
        break;
    }
    case ID_LENS_SCALE: {
        CScaleLensDialog dialog;
        dialog.DoModal();
        break;
    }
    case ID_LENS_FLIP: {
        CFlipLensDialog dialog;
        dialog.DoModal();
        break;
    }
    case ID_LENS_ROTATE: {
        CRotateLensDialog dialog;
        dialog.DoModal();
        break;
    }
    case ID_LENS_SKEW: {
        CSkewLensDialog dialog;
        dialog.DoModal();
        break;
    }
    default:
        break;
    }
    // A lens moved, scaled or turned while its picture is the source being
    // edited for a lens transform: the transform reads from where it is now.
    if (nID == ID_LENS_MOVE || nID == ID_LENS_SCALE || nID == ID_LENS_ROTATE)
        if (auto *app = dynamic_cast<CTessalyApp *>(AfxGetApp()); app != nullptr)
            if (CTessalyView *view = app->ActiveTessalyView(); view != nullptr)
                view->CommitSourceEdit();
}

void CSizeCommands::OnUpdateNeedsPicture(CCmdUI *pCmdUI)
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    pCmdUI->Enable(picture != nullptr);
}

void CSizeCommands::OnUpdateLensTransform(CCmdUI *pCmdUI)
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    // A missing session, picture or selection ends up as SELECTION_NONE, which disables the
    // command.
    const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
    bool enabled = mode != SELECTION_NONE && mode != SELECTION_RTOPS;
    const UINT id = pCmdUI->m_nID;
    if (enabled && (id == ID_LENS_FLIP || id == ID_LENS_SKEW || id == ID_LENS_EXPAND_CONTRACT))
        enabled = !FETCH_IMAGE_FRAME::picking();
    // Reading the selection is valid here because enabled is true only when a selection was found.
    // Pixel outlines alone pass; a selection holding both pixel and vector shapes is refused.
    if (enabled && id == ID_LENS_EXPAND_CONTRACT) {
        const int32_t flags = selection->viewContentFlags();
        enabled = (flags & SELECTION_HOLDS_PIXEL_SHAPE) != 0 && (flags & SELECTION_HOLDS_VECTOR_SHAPE) == 0;
    }
    // Menu updates only ask questions, so no error may stay pending from them for a later
    // ShowPendingError to report.
    clearError();
    pCmdUI->Enable(enabled);
}
