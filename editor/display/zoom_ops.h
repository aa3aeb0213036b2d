// The zoom tool operations: a click zooms about the point by the step,
// the view's zoom commands apply the step to a window, and zooming in on a
// rectangle fits it into the window.  The step is a factor (multiplicative)
// or a number of levels, relative to the current zoom or naming an
// absolute one (step n zooms to n:1 or 1:n).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "picture/op_bases/geom_op.h"

class CANVAS_WINDOW;
class RBAND_REND_LAYER;
class RECTANGLE;

constexpr int32_t ZOOM_IN_OP_KIND = 76;
constexpr int32_t ZOOM_OUT_OP_KIND = 77;

// How the zoom operations find the window of an editor and the current
// one, the rubber-band layer of the picture an editor shows and the tool
// prototypes.
class ZOOM_OP_HOST {
public:
    static ZOOM_OP_HOST *current() { return installed; }
    static void install(ZOOM_OP_HOST *host) { installed = host; }
    virtual CANVAS_WINDOW *viewCanvasWindow(BRED *editor) = 0;
    virtual CANVAS_WINDOW *viewCurrentWindow() = 0;
    // Null when the editor's picture shows no rubber bands: a zoom-in
    // rectangle is then followed without being drawn.
    virtual RBAND_REND_LAYER *viewRbandLayer(BRED *editor)
    {
        (void)editor;
        return nullptr;
    }
    // The application's main window's client size; false when there is
    // none, and a zoom rectangle then fits the editor's own window.
    virtual bool viewMainClientSize(int32_t *width, int32_t *height)
    {
        (void)width;
        (void)height;
        return false;
    }
    // The tool prototype of a kind (76, 77), null when none is held.
    virtual BRED_OP *viewToolPrototype(int32_t kind)
    {
        (void)kind;
        return nullptr;
    }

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
    // Taken while Alt is held: the prototype of the other zoom tool (this
    // operation while there is none).
    BRED_OP *viewAltOp() override;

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
    // Code 1 when the rectangle cannot be made.
    ZOOM_IN_OP();
    ~ZOOM_IN_OP() override;
    int32_t viewKind() override { return ZOOM_IN_OP_KIND; }
    // A press starts a rectangle over the editor's picture; dragging sizes
    // it and the release zooms in on it (zoomToRectangle).
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    using ZOOM_OP::handleEvent;
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;
    // The outline being dragged (a constrained copy of the rectangle),
    // kept until the next press.
    GEOM_COMP *viewBand() const { return band; }
    // The end of a zoom-in rectangle (picture coordinates, clipped to the
    // picture): a box under 5 pixels wide or high zooms about its centre as
    // a click; a larger one is fitted into the window by doubling the
    // magnification while it fits, up to 16.
    void zoomToRectangle(const BBOX &box);

private:
    void takeRectangleOffLayer();
    void dropBand();

    RBAND_REND_LAYER *bands = nullptr;
    RECTANGLE *rectangle = nullptr;
    GEOM_COMP *band = nullptr;
};

class ZOOM_OUT_OP : public ZOOM_OP {
public:
    ZOOM_OUT_OP() : ZOOM_OP(0) {}
    int32_t viewKind() override { return ZOOM_OUT_OP_KIND; }
};
