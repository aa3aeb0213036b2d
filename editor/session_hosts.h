// What selections, masks and shapes ask of the session, answered from its
// current picture and editor, and the interior fill interpreter that
// bit-mask maps fill outlines with.  The session makes one with its selection and
// installs it for its lifetime.
#pragma once

#include <cstdint>

#include "geometry/shape_services.h"
#include "masks/shape_filler.h"
#include "picture/op_bases/attenuator.h"
#include "picture/objects/selection.h"

class SESSION;

// The painting layer's fill interpreter, which the session makes by its
// stored type.
constexpr int32_t SESSION_FILL_INTERP_TYPE = 31;

class SESSION_HOSTS : public SELECTION_HOST, public ATTENUATOR_HOST, public SHAPE_HOST, public SHAPE_FILLER {
public:
    explicit SESSION_HOSTS(SESSION *session) : session(session) {}
    ~SESSION_HOSTS() override;
    SESSION_HOSTS(const SESSION_HOSTS &) = delete;
    SESSION_HOSTS &operator=(const SESSION_HOSTS &) = delete;

    // Installed as every host and the filler; uninstalled where still in
    // force.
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
    // The current picture's reduction factor when it is an offline copy
    // (read from its header), else 0.
    int32_t viewOfflineFactor() override;
    Boolean isDisplaySuspended() override;
    SHAPE_BAND_LAYER *viewRbandLayer() override;
    OP_RASTER_MGR *viewOpRasterMgr() override;

    // The shapes' questions: the busy indicator, messages, and the size of
    // the current picture.
    void updateBeachBall() override;
    void showMessage(int32_t text_id, int32_t caption_id, int32_t style) override;
    Boolean viewPictureSize(int32_t &width, int32_t &height) override;
    // A freehand stroke's start: dense strokes as the option panels set
    // them, pressure strokes by the preference and the device, and the
    // tool switcher's current tool.
    Boolean isDenseStroke() override;
    Boolean isPressureStroke() override;
    int32_t viewToolCode() override;
    // A shape built in the current editor: the editor and its canvas, the
    // canvas's zoom, and the view tools that take its pointer events
    // (session_shape_view_tools.cpp).
    void viewCurrentEditor(BRED **bred_ptr, V787_CANVAS **canvas_ptr) override;
    float viewCanvasZoomRatio(V787_CANVAS *canvas) override;
    int32_t viewCurrentViewToolKind() override;
    void performCurrentViewTool() override;
    void passToViewTool(V787_EVENT &event, BRED *bred) override;

    // The painting layer's fill interpreter, made through the object
    // factory (the painting layer lies above the session's).
    GEOM_INTERP *newInteriorInterpreter() override;

private:
    PICTURE *picture() const;

    SESSION *session;
};
