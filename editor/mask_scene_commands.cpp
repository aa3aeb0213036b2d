/*
 * Runs a mask scene's update within the session's progress display, each step skipped once an
 * error is pending, and hands a failure to the session at the end.
 */
#include "editor/mask_scene_commands.h"

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/picture/mask_scene.h"

void performMaskSceneUpdate(MASK_SCENE *scene)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    if (scene == nullptr) {
        reportInvalidInvocation("performMaskSceneUpdate( MASK_SCENE * )");
        session->handleError();
        return;
    }
    session->beginProgress(MSG_UPDATE_MASK, nullptr);
    if (!errorPending())
        session->beginProgressStep();
    if (!errorPending())
        scene->updateLens();
    if (!errorPending())
        scene->refreshOverlay();
    {
        // The progress step and the progress are closed even when the update failed, in a level of
        // their own.
        NESTED_LEVEL close;
        session->endProgressStep();
        session->closeProgress();
    }
    if (errorPending())
        session->handleError();
}
