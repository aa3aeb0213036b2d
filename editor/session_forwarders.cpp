// What the session passes on to the application: its main frame and panels,
// and the brush and drawing context of its Brushes panel.  Each forwarder
// does nothing (or answers null) while the application has not installed
// the host it needs.
#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"
#include "platform/brush_color_host.h"

void SESSION::noteVersionChanged(PICTURE *picture)
{
    CALL_GUARD guard;
    broadcastChange(CHANGE_FLATTENED);
    if (!errorPending() && picture != nullptr && picture == currentPicture)
        redrawCurrentBred();
}

void SESSION::invalidateMainWindow()
{
    if (appHost != nullptr && appHost->hasMainClientWindow())
        appHost->invalidateMainWindow();
}

void SESSION::updateLocator()
{
    if (appHost != nullptr)
        appHost->updateLocator();
}

void SESSION::requestGoBack(Boolean flag)
{
    if (appHost != nullptr)
        appHost->handleGoingBack(Boolean(flag == FALSE));
}

void SESSION::showPicturePanels(int32_t flag)
{
    if (appHost != nullptr)
        appHost->handlePicturePanels(Boolean(flag == 1));
}

void SESSION::notePictureToMainFrame(PICTURE *picture)
{
    if (appHost != nullptr && appHost->hasMainWindow())
        appHost->notePicture(picture);
}

bool SESSION::viewMainClientSize(int32_t *width, int32_t *height) const
{
    return appHost != nullptr && appHost->hasMainWindow() && appHost->viewMainClientSize(width, height);
}

void SESSION::viewRegionLayerFlag(Boolean *out) const
{
    *out = Boolean(currentPicture != nullptr && SESSION_PICTURE_OPS::current()->viewRegionLayerFlag(currentPicture));
}

void SESSION::viewCurrentBrush(APP_BRUSH **out) const
{
    BRUSH_COLOR_HOST *host = currentBrushColorHost();
    *out = host != nullptr ? host->viewCurrentBrush() : nullptr;
}

void SESSION::viewCurrentGC(APP_GC **out) const
{
    BRUSH_COLOR_HOST *host = currentBrushColorHost();
    *out = host != nullptr ? host->viewCurrentGC() : nullptr;
}
