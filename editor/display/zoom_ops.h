// The zoom tool operations: a click zooms about the point by the step,
// the view's zoom commands apply the step to a window, and zooming in on a
// rectangle fits it into the window.  The step is a factor (multiplicative)
// or a number of levels, relative to the current zoom or naming an
// absolute one (step n zooms to n:1 or 1:n).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "picture/geom_op.h"

class CANVAS_WINDOW;

constexpr int32_t ZOOM_IN_OP_KIND = 76;
constexpr int32_t ZOOM_OUT_OP_KIND = 77;

// How the zoom operations find the window of an editor and the current one.
class ZOOM_OP_HOST {
public:
    static ZOOM_OP_HOST *current() { return installed; }
    static void install(ZOOM_OP_HOST *host) { installed = host; }
    virtual CANVAS_WINDOW *viewCanvasWindow(BRED *editor) = 0;
    virtual CANVAS_WINDOW *viewCurrentWindow() = 0;

protected:
    ZOOM_OP_HOST() = default;
    virtual ~ZOOM_OP_HOST() = default;

private:
    static inline ZOOM_OP_HOST *installed = nullptr;
};

class ZOOM_OP : public GEOM_OP {
public:
    // zoom_in 1 or 0; step 2, relative and multiplicative at first.
    explicit ZOOM_OP(int32_t zoom_in);

    void setMode(int32_t step, Boolean relative, Boolean multiplicative);
    int32_t viewStep() const { return step; }

    // Applies the step to the editor's window about the centre of the
    // shown picture.  A step of 0 as a factor is refused (invalid
    // invocation).
    void performOn(BRED *editor) override;
    void applyTo(CANVAS_WINDOW *target);
    // A click: zoom about the point; the operation completes.
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    using GEOM_OP::handleEvent;
    virtual void zoomAt(const LONG_POINT &point);
    // The current window back to 1:1.
    void zoomToActual();

    void setWindow(CANVAS_WINDOW *target) { window = target; }
    CANVAS_WINDOW *viewWindow() const { return window; }

protected:
    int32_t signedStep() const;

    int32_t zoomIn;
    int32_t step = 2;
    Boolean relative = TRUE;
    Boolean multiplicative = TRUE;
    CANVAS_WINDOW *window = nullptr;
};

class ZOOM_IN_OP : public ZOOM_OP {
public:
    ZOOM_IN_OP() : ZOOM_OP(1) {}
    int32_t viewKind() override { return ZOOM_IN_OP_KIND; }
    // The end of a zoom-in rectangle (picture coordinates, clipped to the
    // picture): a box under 5 pixels wide or high zooms about its centre as
    // a click; a larger one is fitted into the window by doubling the
    // magnification while it fits, up to 16.
    void zoomToRectangle(const BBOX &box);
};

class ZOOM_OUT_OP : public ZOOM_OP {
public:
    ZOOM_OUT_OP() : ZOOM_OP(0) {}
    int32_t viewKind() override { return ZOOM_OUT_OP_KIND; }
};
