#include "app/effect_dialogs/effect_dialog_host.h"

#include "app/afx/afx_common_dlg.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/objects/graphic.h"
#include "picture/picture/picture.h"

namespace {
EFFECT_DIALOG_HOST sessionHost;
EFFECT_DIALOG_HOST *installedEffectHost = nullptr;
} // namespace

PICTURE *EFFECT_DIALOG_HOST::currentPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// The picture's colour model is the pixel type it renders to.
int32_t EFFECT_DIALOG_HOST::colorModel(PICTURE *picture)
{
    return picture != nullptr ? int32_t(picture->viewRenderPixType()) : 1;
}

void EFFECT_DIALOG_HOST::performOp(BRED_OP *op)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->performOp(op);
}

// Through the editor: the graphic that holds the operation replays over
// the union of what the operation covered and covers now.
void EFFECT_DIALOG_HOST::rerenderRecordedOp(PICTURE *picture, BRED_OP *op)
{
    SESSION *session = SESSION::current();
    auto *graphic = op != nullptr ? dynamic_cast<GRAPHIC *>(op->viewRef1()) : nullptr;
    if (session == nullptr || picture == nullptr || graphic == nullptr) {
        reportInvalidInvocation("EFFECT_DIALOG_HOST::rerenderRecordedOp( )");
        return;
    }
    MODIFY_OP_OP modify;
    modify.setTarget(picture, graphic, op);
    if (!errorPending())
        session->performOp(&modify);
}

// A performance the dialog takes back was never the user's to keep: an
// undo would leave it one Redo away, where Ctrl+Z brings it back.  A soft
// rollback moves every container back together and drops the step.
void EFFECT_DIALOG_HOST::takeBack(PICTURE *picture)
{
    if (picture != nullptr)
        picture->softRollback();
}

void EFFECT_DIALOG_HOST::softCommit(PICTURE *picture)
{
    if (picture != nullptr)
        picture->softCommit();
}

Boolean EFFECT_DIALOG_HOST::isSuspended(PICTURE *picture) { return picture != nullptr && picture->isSuspended(); }

void EFFECT_DIALOG_HOST::beginProgress(const char *title)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->beginProgress(0, title);
}

void EFFECT_DIALOG_HOST::closeProgress()
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->closeProgress();
}

Boolean EFFECT_DIALOG_HOST::pickColor(CWnd *parent, uint32_t initial, uint32_t *picked)
{
    CColorDialog dialog(COLORREF(initial), 0, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *picked = uint32_t(dialog.GetColor());
    return TRUE;
}

EFFECT_DIALOG_HOST &effectDialogHost() { return installedEffectHost != nullptr ? *installedEffectHost : sessionHost; }

void installEffectDialogHost(EFFECT_DIALOG_HOST *host) { installedEffectHost = host; }
