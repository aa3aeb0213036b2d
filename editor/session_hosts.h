// What selections and masks ask of the session, answered from its current
// picture and editor.  The session makes one with its selection and
// installs it for its lifetime.
#pragma once

#include <cstdint>

#include "picture/op_masks/attenuator.h"
#include "picture/objects/selection.h"

class SESSION;

class SESSION_HOSTS : public SELECTION_HOST, public ATTENUATOR_HOST {
public:
    explicit SESSION_HOSTS(SESSION *session) : session(session) {}
    ~SESSION_HOSTS() override;
    SESSION_HOSTS(const SESSION_HOSTS &) = delete;
    SESSION_HOSTS &operator=(const SESSION_HOSTS &) = delete;

    // Installed as both hosts; uninstalled where still in force.
    void install();
    void uninstall();

    // The selection's questions.
    void noteSelectionChanged() override;
    void viewPictureLists(LENS_LIST **lenses_ptr, GRAPHIC_LIST **graphics_ptr) override;
    void eraseSelectionOutlines() override;
    Boolean viewMoveToolOutline(int32_t *setting_ptr) override;
    int32_t viewCanvasZoomLevel() override;

    // The masks' questions.
    Boolean hasCurrentPicture() override;
    int32_t viewFastZoomFactor() override;
    Boolean isDisplaySuspended() override;
    SHAPE_BAND_LAYER *viewRbandLayer() override;
    OP_RASTER_MGR *viewOpRasterMgr() override;

private:
    PICTURE *picture() const;

    SESSION *session;
};
