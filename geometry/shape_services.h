// What the shapes ask of the layers above them, declared here so that the
// shapes need nothing of those layers.
//
// - SHAPE_BAND_LAYER: the rubber-band layer of the display that shows a
//   shape's outline and knots; it implements this and attaches itself to
//   each shape it shows (GEOM_COMP::setRbandLayer).
// - SHAPE_HOST: the session's busy indicator and message dialogs.  Installed
//   once by the session; without one, shapes turn no indicator and show
//   nothing.
// - SHAPE_LOOPS: a shape's cached list of closed loops, made and filled by
//   the loop algebra, which installs the maker.  Without a maker the shapes
//   draw their plain band.
// - SHAPE_ALGEBRA: the union, difference, intersection and inverse of
//   outline shapes, worked on their loops by the outline set algebra, which
//   installs it.  Without one the shapes' algebra reports an invalid
//   invocation.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/types.h"
#include "geometry/float_point.h"

class GEOM_COMP;
class POINT_ARRAY;
class FLOAT_POINT_ARRAY;
class V787_EVENT;
// The editor and its canvas, which live above this folder.
class BRED;
class V787_CANVAS;

class SHAPE_BAND_LAYER {
public:
    virtual ~SHAPE_BAND_LAYER() = default;
    // Drops the shape's cached display entry, ends its rubber-band pass and
    // draws it again in every canvas (with an inverting pen: the first call
    // erases, the second draws).
    virtual void updateShape(GEOM_COMP *shape, Boolean redraw) = 0;
    // Draws the shape's knot markers in every canvas (inverting).
    virtual void drawKnots(GEOM_COMP *shape) = 0;
    // Shows another shape with this one at an ordinal of the layer (a
    // curve's handle line), and takes it away again.  A layer that shows
    // single shapes only ignores them.
    virtual void addShape(GEOM_COMP *shape, int32_t ordinal)
    {
        (void)shape;
        (void)ordinal;
    }
    virtual void removeShape(GEOM_COMP *shape, int32_t ordinal)
    {
        (void)shape;
        (void)ordinal;
    }
    // Draws a knot's mark (an inverting dot with a 5-pixel pen, so that a
    // second call at the same place erases it) at a point already scaled
    // to the canvas.
    virtual void drawKnotMark(const FLOAT_POINT &point) { (void)point; }
    // The shape is being deleted: take it out of every list without
    // drawing.  Called by the shape's destructor.
    virtual void forgetShape(GEOM_COMP *shape) { (void)shape; }
    // Whether the layer is drawing every shape again (showing, hiding or
    // exposing the whole band), so that shapes drawn piece by piece hand
    // out all of their band.
    virtual Boolean isRedrawingAll() const { return FALSE; }
};

class SHAPE_HOST {
public:
    virtual ~SHAPE_HOST() = default;
    virtual void updateBeachBall() = 0;
    // The message dialog of string text_id (no caption: -1).
    virtual void showMessage(int32_t text_id, int32_t caption_id, int32_t style) = 0;
    // The size of the current picture, for shapes that must end inside
    // it; FALSE when there is none.
    virtual Boolean viewPictureSize(int32_t &width, int32_t &height)
    {
        (void)width;
        (void)height;
        return FALSE;
    }
    // What a freehand stroke takes at its start: whether the brushes ask
    // for every pointer position (dense), whether strokes carry pressure
    // opacities, and the tool switcher's current tool code.
    virtual Boolean isDenseStroke() { return FALSE; }
    virtual Boolean isPressureStroke() { return FALSE; }
    virtual int32_t viewToolCode() { return 0; }
    // The session's current editor and its canvas (null when none), which
    // a shape drawn in them keeps; they live above and are only passed on.
    virtual void viewCurrentEditor(BRED **bred_ptr, V787_CANVAS **canvas_ptr)
    {
        *bred_ptr = nullptr;
        *canvas_ptr = nullptr;
    }
    // Picture pixels per display pixel of a canvas; 0 when unknown.
    virtual float viewCanvasZoomRatio(V787_CANVAS *canvas)
    {
        (void)canvas;
        return 0.0f;
    }
    // The kind of the tool switcher's current operation when it is a view
    // tool that may act while a shape is built (zoom in 76, zoom out 77,
    // 81), else 0.
    virtual int32_t viewCurrentViewToolKind() { return 0; }
    // Has the session perform that view tool.
    virtual void performCurrentViewTool() {}
    // Hands a press (with the editor), drag or release to that view tool's
    // own handler; after a drag the editor repaints what it shows.
    virtual void passToViewTool(V787_EVENT &event, BRED *bred)
    {
        (void)event;
        (void)bred;
    }
};

void installShapeHost(SHAPE_HOST *host);
SHAPE_HOST *currentShapeHost();
// Turns the busy indicator when a host is installed.
void shapeBeachBall();

// One piece of a closed loop: a straight piece from start to end, or a
// cubic Bezier piece with the two controls between.
struct SHAPE_LOOP_PIECE {
    Boolean curved = FALSE;
    FLOAT_POINT start, c1, c2, end;
};

class SHAPE_LOOPS {
public:
    virtual ~SHAPE_LOOPS() = default;
    // Appends a loop of count points of the array from start on; loops of 2
    // points or fewer are dropped.
    virtual void addLoop(int32_t start, int32_t count, FLOAT_POINT_ARRAY *points) = 0;
    // Appends a closed loop of pieces, each starting where the one before
    // ends; loops of 2 pieces or fewer are dropped.
    virtual void addPieceLoop(const SHAPE_LOOP_PIECE *pieces, int32_t count) = 0;
    virtual int32_t viewLoopCount() = 0;
    // Forgets what each loop handed out, so that the next band starts over.
    virtual void resetLoops() = 0;
    // The loops' points scaled by scale and clipped to window, appended to
    // the array; one count per loop into counts (room for viewLoopCount()
    // entries); complete false when the array filled up.
    virtual void loadRubberBand(POINT_ARRAY *points, float scale, const BBOX &window, uint32_t *counts,
                                uint32_t &num_loops, Boolean *is_complete) = 0;
};

// The maker of loop caches, installed by the loop algebra; null when none.
typedef SHAPE_LOOPS *(*SHAPE_LOOPS_MAKER)();
void installShapeLoopsMaker(SHAPE_LOOPS_MAKER maker);
SHAPE_LOOPS_MAKER currentShapeLoopsMaker();

// Operations of SHAPE_ALGEBRA::combine.
constexpr int32_t SHAPE_UNION = 0;
constexpr int32_t SHAPE_DIFFERENCE = 1;
constexpr int32_t SHAPE_INTERSECTION = 2;

class SHAPE_ALGEBRA {
public:
    virtual ~SHAPE_ALGEBRA() = default;
    // The operation on two shapes (possibly the same object) as a new shape
    // in *result: on the outlines of two outline shapes (null when the
    // result is empty), on bit masks when either is not an outline (a
    // bit-mask map as the result).
    virtual void combine(int32_t operation, GEOM_COMP &shape, GEOM_COMP &other, GEOM_COMP **result) = 0;
    // The operation worked into a bit-mask shape in place; FALSE (nothing
    // done) for a shape that is not one.
    virtual Boolean combineInto(int32_t operation, GEOM_COMP &shape, const GEOM_COMP &other)
    {
        (void)operation;
        (void)shape;
        (void)other;
        return FALSE;
    }
    // The shape's outline inverted within the box, as a new shape.  A
    // shape of 2 loop elements or fewer has no inside: the result is the
    // box grown by 1 on every side, and the caller's box grows with it.
    virtual void invert(GEOM_COMP &shape, BBOX &box, GEOM_COMP **result) = 0;
    // The band between the two widths around the shape's outline as a new
    // shape in *result (null when none).  TRUE when no sound band results:
    // an offset vanished, no band at all, or an error (left pending).  The
    // shape itself is not changed.
    virtual Boolean border(GEOM_COMP &shape, float inner_width, float outer_width, float s, GEOM_COMP **result) = 0;
    // Each loop of the shape's outline as a new shape of its own, in the
    // outline's loop order, with its nesting depth (0 outermost; odd depths
    // are holes).  Nothing is handed out for a shape worked whole (the
    // default: an algebra without loops).
    virtual void splitLoops(GEOM_COMP &shape, std::vector<GEOM_COMP *> &loops, std::vector<int16_t> &depths)
    {
        (void)shape;
        loops.clear();
        depths.clear();
    }
    // The shape's outline with its curves flattened at the zoom factor, as
    // a new straight-segment shape in *result (null when nothing results).
    virtual void polygonString(GEOM_COMP &shape, float zoom_factor, GEOM_COMP **result) = 0;
};

void installShapeAlgebra(SHAPE_ALGEBRA *algebra);
SHAPE_ALGEBRA *currentShapeAlgebra();
