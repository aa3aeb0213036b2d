/*
 * Runs the crop as a chain of steps that stops at the first pending error: find the current
 * picture, ask if it is suspended, generate a path name, locate the shape, crop to that name.
 * Errors are reported through the pending slot, not a return value.
 */
#include "app/docview/crop.h"

#include "app/docview/docview_host.h"
#include "editor/crop_op.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "picture/picture/picture.h"

#include <string>

namespace {

CMDIChildWnd *activeChild()
{
    CWinApp *app = AfxGetApp();
    CWnd *main = app != nullptr ? app->m_pMainWnd : nullptr;
    if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return nullptr;
    return static_cast<CMDIFrameWnd *>(main)->MDIGetActive();
}

} // namespace

// One function-local object serves every call, so locateShape and cropTo work on the same
// operation.
CROP_OP &CCrop::CropOp()
{
    static CROP_OP op;
    return op;
}

void CCrop::PerformCrop()
{
    static const char where[] = "CCrop::PerformCrop()";
    SESSION *session = SESSION::current();
    if (session == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    CMDIChildWnd *child = activeChild();
    // Read before the crop, because the active child is looked up again afterwards and may be
    // another window.
    const bool maximized = child != nullptr && child->IsZoomed();
    PICTURE *picture = nullptr;
    session->viewCurrentPicture(&picture);
    if (picture == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    if (picture->isSuspended() && !session->askMessage(3009)) {
        reportError(ERR_SILENT_ABORT, "", where);
        return;
    }
    std::string name;
    if (OP_RASTER_MGR *names = session->viewScratchNames(); names != nullptr) {
        char *generated = nullptr;
        names->genPicturePathName(&generated);
        if (generated != nullptr)
            name = generated;
    }
    // Generating the name may have left an error pending, so each step tests again before it runs.
    if (!errorPending())
        CropOp().locateShape();
    if (!errorPending())
        CropOp().cropTo(name.c_str());
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        session->resetCursors();
        return;
    }
    if (CMDIChildWnd *active = activeChild(); active != nullptr) {
        if (maximized)
            active->ShowWindow(SW_MAXIMIZE);
        else
            docviewHost().MoveChildBesideToolsPalette(active);
    }
    session->resetCursors();
}
