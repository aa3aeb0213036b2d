// FREEHAND_STR: the stroke the pointer draws while the button is held, as
// a polyline through the recorded positions that may carry one 16-bit
// opacity per point: the brush strokes of the painting operations and the
// outline of the lasso selection.
//
// Stored (type 12, 76 body bytes, 4 reference slots): the polyline, then a
// has-opacities byte at 72 and 3 spare bytes; reference slots 1 to 3 as
// the polyline's, slot 4 the stroke's OPACITY_ARRAY (one opacity per
// vertex) or null.  A loaded older body is widened with zero bytes and a
// null slot 4.  A slot 4 that holds anything but an opacity array is
// refused as damaged.
//
// While it is drawn (from the press to the release) the stroke collects
// the pointer positions in its point list, dropping those within 1.0 of
// the last one unless the session asks for dense strokes, and shows only
// its newest segment in its vertex reference, so that each event draws and
// paints one segment.  An open stroke's list starts with its first point
// twice; the closed flag reads false until the construction ends.  Shift
// pins the stroke to the last point, then to the horizontal or vertical
// through it, whichever way the pointer moves further.  In pressure mode
// every point gets an opacity (255 from pointer events) and slot 4 holds a
// two-entry array of the newest segment's opacities from the press on.
//
// Finished strokes walk their point path with the opacities beside the
// points, so that brushes read both.  Opacities are taken from the vertex
// nearest each path point along the walk, and never from beyond the array,
// however the vertices were edited since.  createPointPathIterator walks
// the stroke as brush dabs (see freehand_path_iterator.h).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polystr.h"

class OPACITY_ARRAY;
class FLOAT_POINT_ARRAY;
class V787_EVENT;

constexpr int32_t FREEHAND_STR_TYPE = 12;
constexpr int32_t FREEHAND_STR_BODY_BYTES = 76;
constexpr int32_t FREEHAND_STR_REF_BYTES = 20;

class FREEHAND_STR : public POLYSTR {
public:
    static ImplConstr newArgs() { return newPersArgs(FREEHAND_STR_TYPE, FREEHAND_STR_BODY_BYTES, FREEHAND_STR_REF_BYTES); }
    // A new stroke without points.
    explicit FREEHAND_STR(Boolean closed);
    // The loading form.
    explicit FREEHAND_STR(const ImplConstr &args);
    // A finished stroke through the points, without opacities.
    FREEHAND_STR(Boolean closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args);
    ~FREEHAND_STR() override;

    // Gives the stroke its per-vertex opacities (owned from now on; null
    // takes them away) and sets the has-opacities flag to match.
    void setOpacityArray(OPACITY_ARRAY *opacities);
    OPACITY_ARRAY *viewOpacityArray() const;
    Boolean hasOpacities() const { return body[HAS_OPACITIES] != 0 ? TRUE : FALSE; }

    // The has-opacities query of the shape interface.
    Boolean _freehandFlag107() override { return hasOpacities(); }
    // The recorded sample opacity at a 0-based ordinal; null past the end.
    void viewOpacityListAt(Ordinal ord, int16_t **pressure_ptr_ptr) override;
    void initForDisplay() override;
    // The point path with one opacity per point beside it (255 for a
    // stroke without opacities).
    void loadPointPath(POINT_ARRAY *points, OPACITY_ARRAY *opacities, Boolean *is_complete_ptr) override;
    using POLYSTR::loadPointPath;

    // --- Drawing the stroke
    void handleEvent(CURSOR_EVENT &event) override;
    void handleEvent(DRAG_EVENT &event) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_geom_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_geom_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, Boolean *is_geom_completed_ptr) override;
    // Only the release ends a stroke: a double-click or a key while it is
    // drawn, or after, changes nothing and never completes it.
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_geom_completed_ptr) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_geom_completed_ptr) override;
    using POLYSTR::handleEvent;
    // The stroke's points at the band's scale, from where the last load
    // ended while the stroke is drawn (see freehand_str_band.cpp); nothing
    // for a stroke that a painting operation paints as it is drawn.
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override;
    using POLYSTR::loadRubberBand;
    // Puts the final vertices (and opacities) in place and restores the
    // closed flag; endStroke also ends the button hold.
    void endConstruction() override;
    void endStroke();
    // Takes back the newest point of the stroke being drawn.
    void removeLastPoint();
    void duplicate(GEOM_COMP **copy_ptr) override;
    void copyTo(GEOM_COMP *other) override;
    POINT_PATH_ITERATOR *createPointPathIterator(Boolean is_continuous_spray) override;
    // Set by a painting operation that paints each segment as it is drawn.
    void setPaintedWhileBuilt(Boolean painted) { paintedWhileBuilt = painted; }

    Boolean isStrokeInProgress() const { return strokeInProgress; }
    Boolean isButtonHeld() const { return buttonHeld; }
    Boolean isDense() const { return dense; }
    // The stroke's points: the point list while it is drawn, the vertices
    // afterwards.
    int32_t viewStrokePointCount() const;
    FLOAT_POINT viewStrokePoint(int32_t index) const;
    // Opacities beside them: the opacity list while drawn, slot 4 after.
    int32_t viewStrokeOpacityCount() const;
    int16_t viewStrokeOpacity(int32_t index) const;
    // The axis lock: negative coordinates are free.
    FLOAT_POINT viewAxisLock() const { return FLOAT_POINT(lockX, lockY); }
    void setSourcePoint(const LONG_POINT &point) { srcPoint = point; }
    // Set once a stroke is drawn in pressure mode; process-wide.
    static Boolean pressureStrokeSeen;

protected:
    // The newest segment of an open stroke being drawn continues the path
    // painted so far: its first point was the end of the segment before.
    Boolean pathBeginsAtFirstKnot() override;
    // While drawn, the newest segment's path continues the stroke's: it
    // starts at the number the segments before it took.
    uint32_t firstPathOrdinal(int32_t spacing) override;

private:
    static constexpr size_t HAS_OPACITIES = 72;
    void setUp();
    void __addPoint(const FLOAT_POINT &x, bool pressure);
    void __lockAxis(FLOAT_POINT &x);
    void freeLock() { lockX = lockY = -1.0f; }
    void continueStroke(const V787_EVENT &event, bool honour_shift, bool pressure_sample);
    void drawSegment();
    void dropDrawing();
    void setHasOpacities(Boolean on) { body[HAS_OPACITIES] = on ? 1 : 0; }

    Boolean savedClosed = FALSE;
    Boolean strokeInProgress = FALSE;
    Boolean buttonHeld = FALSE;
    Boolean dense = FALSE;
    Boolean paintedWhileBuilt = FALSE;
    Boolean pressureMode = FALSE;
    float lockX = -1.0f, lockY = -1.0f;
    FLOAT_POINT lastPoint;
    FLOAT_POINT segmentFirst, segmentNewest;
    std::vector<FLOAT_POINT> strokePoints;
    // The numbers taken by the path of the stroke's first `slotsThrough`
    // segments at `slotsSpacing`, carried on as the stroke grows.
    uint32_t slotsTaken = 0;
    size_t slotsThrough = 0;
    int32_t slotsSpacing = -1;
    // The newest segment, shown in the vertex reference while drawn.
    FLOAT_POINT_ARRAY *segment = nullptr;
    FLOAT_POINT_ARRAY *finalVertices = nullptr;
    OPACITY_ARRAY *finalOpacities = nullptr;

    // The points' opacities while a stroke is drawn (pressure mode).
    std::vector<int16_t> strokeOpacities;
    // The vertex the opacity walk stands at.
    int32_t opacityKnot = 0;
};
