#include "app/effect_dialogs/effect_dialog_host.h"

#include "app/afx/afx_common_dlg.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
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

void EFFECT_DIALOG_HOST::performOp(BRED_OP *op)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->performOp(op);
}

void EFFECT_DIALOG_HOST::rerenderRecordedOp(PICTURE *, BRED_OP *)
{
    reportError(ERR_INVALID_INVOCATION, "A recorded operation cannot be re-rendered in place here",
                "EFFECT_DIALOG_HOST::rerenderRecordedOp( )");
}

void EFFECT_DIALOG_HOST::undo(PICTURE *picture)
{
    if (picture != nullptr)
        picture->undo();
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
