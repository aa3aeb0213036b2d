// SESSION_DISPLAY_HOSTS: what the operations, the shape-building and the
// zoom operations ask of the session, answered from the session's editors,
// progress display and cursor manager.  The session makes one at start and
// installs it as the BRED_OP_HOST, the GEOM_OP_HOST and the ZOOM_OP_HOST
// for its lifetime.
#pragma once

#include "editor/display/cursor_manager.h"
#include "editor/display/zoom_ops.h"
#include "picture/op_bases/bred_op.h"
#include "picture/op_bases/geom_op.h"

#include <string>

class SESSION;

class SESSION_DISPLAY_HOSTS : public BRED_OP_HOST, public GEOM_OP_HOST, public ZOOM_OP_HOST {
public:
    // Code 1 when the cursor manager cannot be made.
    explicit SESSION_DISPLAY_HOSTS(SESSION *session);
    ~SESSION_DISPLAY_HOSTS() override;
    SESSION_DISPLAY_HOSTS(const SESSION_DISPLAY_HOSTS &) = delete;
    SESSION_DISPLAY_HOSTS &operator=(const SESSION_DISPLAY_HOSTS &) = delete;

    // Installs this as the three hosts; uninstall takes back only what is
    // still this one's.
    void install();
    void uninstall();

    TY_CURSOR_MANAGER *viewCursorManager() const { return cursors; }
    Boolean isEventInProgress() const { return eventInProgress; }

    // BRED_OP_HOST.  An operation is named by its kind and contents
    // (getOperationName); a type alone names nothing.
    const char *viewOpName(int32_t) override { return nullptr; }
    const char *viewOpNameOf(BRED_OP *op) override;
    PICTURE *viewCurrentPicture() override;
    void updateRegionAlpha(PICTURE *picture) override;

    // GEOM_OP_HOST (and BRED_OP_HOST's cursor reset)
    void setEventInProgress(Boolean in_progress) override { eventInProgress = in_progress; }
    // The brush fade belongs to the brushes panel, which the library does
    // not reach: nothing to reset.
    void resetBrushFade() override {}
    void updateProgressText(BRED_OP *op) override;
    void resetAllCursors() override;
    PICTURE *viewEditorPicture(BRED *editor) override;

    // ZOOM_OP_HOST: every editor is a canvas window.
    CANVAS_WINDOW *viewCanvasWindow(BRED *editor) override;
    CANVAS_WINDOW *viewCurrentWindow() override;
    // The layer whose bands the editor's canvas draws.
    RBAND_REND_LAYER *viewRbandLayer(BRED *editor) override;
    // The application's main window, through the session.
    bool viewMainClientSize(int32_t *width, int32_t *height) override;
    // The session's zoom-in (76) and zoom-out (77) tool prototypes: each
    // zoom tool's alternate is the other.
    BRED_OP *viewToolPrototype(int32_t kind) override;

private:
    SESSION *session;
    TY_CURSOR_MANAGER *cursors = nullptr;
    Boolean eventInProgress = FALSE;
    std::string opName;
};
