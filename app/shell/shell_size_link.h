// What the size and lens dialogs ask of the current document, answered by
// the shell from the session: the current picture, its resolution, the
// unit preference's broadcast and the canvas and resampling rebuilds
// through the scratch picture directory.  Performing an operation, the
// selection's box and setting the resolution keep the session's own road.
#pragma once

#include "app/panels/panel_shell.h"

class CTessalyApp;
class PICTURE;

class SHELL_SIZE_LINK : public SIZE_DOCUMENT_LINK {
public:
    explicit SHELL_SIZE_LINK(CTessalyApp *app) : m_app(app) {}

    bool CurrentPicture(int32_t *width, int32_t *height, int32_t *pixelType, bool *suspended) override;
    float DocumentResolution() override;
    void MeasurementUnitChanged(int unit) override;
    bool ResizeCanvas(int32_t width, int32_t height, int32_t x, int32_t y) override;
    bool ResizePicture(int32_t width, int32_t height, int32_t resolution) override;
    PIX_STORE *PicturePixels() override;

private:
    // The session's current picture; null without one.
    static PICTURE *Current();
    // Rebuilds the current picture as a new scratch picture under a
    // progress level of the title; the rebuild gets the directory
    // and the new file name.
    template <typename REBUILD>
    bool Rebuild(const char *title, REBUILD rebuild);

    CTessalyApp *m_app;
};
