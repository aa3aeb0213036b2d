#include "app/shell/size_commands.h"

#include "app/panels/size/angle_dialogs.h"
#include "app/panels/size/canvas_size_dialog.h"
#include "app/panels/size/document_info_dialog.h"
#include "app/panels/size/move_scale_lens_dialogs.h"
#include "app/panels/size/resize_image_dialog.h"
#include "app/panels/size/skew_lens_dialog.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"

BEGIN_MESSAGE_MAP(CSizeCommands, CCmdTarget)
    ON_COMMAND_RANGE(ID_IMAGE_ROTATE, ID_IMAGE_CANVAS, OnImageCommand)
    ON_COMMAND_RANGE(ID_IMAGE_INFO, ID_IMAGE_INFO, OnImageCommand)
    ON_COMMAND_RANGE(ID_LENS_MOVE, ID_LENS_SKEW, OnLensCommand)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_INFO, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_LENS_MOVE, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_LENS_EXPAND_CONTRACT, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_LENS_SCALE, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_LENS_FLIP, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_LENS_ROTATE, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_LENS_SKEW, OnUpdateNeedsPicture)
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
