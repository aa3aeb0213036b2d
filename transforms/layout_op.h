// LAYOUT_OP (kind 101): places a library (an operation-list file or an
// animation file) on the session's current picture.  Without help it lands
// unscaled when it fits inside the picture, otherwise reduced to fit with
// its proportions kept and centred.  While a library page is in size mode
// it is the current tool operation and shows a placement frame on the
// picture's rubber-band layer (a rectangle and both diagonals, ordinal 1)
// with the view's eight handles around it: dragging inside moves the
// frame, a handle resizes it (Shift at the press keeps the library's
// proportions, Shift and Ctrl resize about the centre), the arrows move
// it by 1, 2, 4 and then 8 pixels as they repeat.  The page reads the
// frame back as two scales and an offset for the picture's import.
//
// A library box less than one pixel wide or high gives no proportions and
// no scales: reading the frame back, and a proportional drag, refuse it
// (ERR_LAYOUT_SOURCE_EMPTY) instead of dividing by zero.
//
// Never recorded and never stored.
#pragma once

#include <cstdint>

#include "editor/transform_op.h"
#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "geometry/float_point.h"

class RECTANGLE;
class STRAIGHT_LINE;

constexpr int32_t LAYOUT_OP_KIND = 101;
constexpr int32_t LAYOUT_SOURCE_OP_LIST = 0;
constexpr int32_t LAYOUT_SOURCE_ANIMATION = 1;
constexpr int32_t LAYOUT_ORDINAL = 1;
// "The library's box is less than one pixel wide or high"
constexpr int32_t ERR_LAYOUT_SOURCE_EMPTY = -48510;

// What lies under the pointer; also the cursor the view shows there.
enum LAYOUT_GRAB : int32_t {
    LAYOUT_GRAB_NONE = 0,
    LAYOUT_GRAB_TOP_LEFT = 251,
    LAYOUT_GRAB_TOP = 252,
    LAYOUT_GRAB_TOP_RIGHT = 250,
    LAYOUT_GRAB_RIGHT = 235,
    LAYOUT_GRAB_BOTTOM_RIGHT = 237,
    LAYOUT_GRAB_BOTTOM = 239,
    LAYOUT_GRAB_BOTTOM_LEFT = 238,
    LAYOUT_GRAB_LEFT = 236,
    LAYOUT_GRAB_MOVE = 216,
};

// The view's handles around the frame: the view that shows the editor
// implements it; without one the handles are simply not drawn.
class LAYOUT_VIEW_HANDLES {
public:
    virtual ~LAYOUT_VIEW_HANDLES() = default;
    virtual void hideHandles(BRED *editor) = 0;
    virtual void showHandles(BRED *editor) = 0;
    // The frame in screen pixels becomes the handles' box.
    virtual void setHandleBox(BRED *editor, const BBOX &screen_box) = 0;
    static LAYOUT_VIEW_HANDLES *installed();
    // The previous one comes back; null uninstalls.
    static LAYOUT_VIEW_HANDLES *install(LAYOUT_VIEW_HANDLES *handles);
};

class LAYOUT_OP : public TRANSFORM_OP {
public:
    LAYOUT_OP();
    ~LAYOUT_OP() override;

    int32_t viewKind() override { return LAYOUT_OP_KIND; }
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    using BRED_OP::handleEvent;

    // The automatic placement of the library at the path (kind 0: an
    // operation-list file, 1: an animation file).  A scale of 0 means
    // unscaled; an operation-list file that fits keeps the caller's offset,
    // an animation file is always centred.  The source box is written.
    void viewScaleOffset(const char *path, int16_t kind, float *x_scale, float *y_scale, FLOAT_POINT *offset,
                         FLOAT_BBOX *source_box);
    // Places the frame for the library box; answers whether the box does
    // not lie inside the picture.
    Boolean fitFrame(const FLOAT_BBOX &source);
    // fitFrame, then shows the frame.
    void fitToSource(const FLOAT_BBOX &source);
    // The frame read back.  A library box under one pixel is refused
    // (ERR_LAYOUT_SOURCE_EMPTY) and nothing is written.
    void viewFrameScaleOffset(float *x_scale, float *y_scale, FLOAT_POINT *offset);
    void showFrame(Boolean show);
    FLOAT_BBOX viewFrameBBox() const;
    BBOX viewScreenBBox() const;
    void setFrameCorners(const FLOAT_POINT &top_left, const FLOAT_POINT &bottom_right);
    void updateGrabCode(const FLOAT_POINT &point);
    void redrawFrame();

    int32_t viewGrabCode() const { return grabCode; }
    Boolean isFrameShown() const { return frameShown; }
    int32_t viewSourceWidth() const { return sourceWidth; }
    int32_t viewSourceHeight() const { return sourceHeight; }
    const FLOAT_POINT &viewAnchor() const { return anchor; }
    RECTANGLE *viewFrame() const { return frame; }

    // The arrow step at a repeat count: 1 below 20, 2 below 30, 4 below
    // 40, then 8.
    static int32_t arrowStep(int32_t repeat_count);
    // The zoom level of the editor's canvas, 0 without one.
    static int32_t zoomLevelOf(BRED *editor);

private:
    void takePictureAndCanvas();
    int32_t currentZoomLevel() const;
    void placeShapes(const FLOAT_POINT &top_left, const FLOAT_POINT &bottom_right);
    void moveFrameBy(float dx, float dy);
    void handHandleBox();
    // The new corners of a resize to the point; false when the drag
    // changes nothing.
    Boolean resizedCorners(const FLOAT_POINT &point, FLOAT_POINT *top_left, FLOAT_POINT *bottom_right);

    BRED *canvasWindow = nullptr;
    FLOAT_POINT pressPoint{-1.0f, -1.0f};
    FLOAT_POINT lastPoint;
    FLOAT_POINT currPoint;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    FLOAT_POINT sourceOrigin;
    FLOAT_POINT anchor;
    int32_t grabCode = -1;
    RECTANGLE *frame = nullptr;
    STRAIGHT_LINE *firstDiagonal = nullptr;
    STRAIGHT_LINE *secondDiagonal = nullptr;
    Boolean frameShown = FALSE;
    Boolean keepProportions = FALSE;
    Boolean fromCentre = FALSE;
};
