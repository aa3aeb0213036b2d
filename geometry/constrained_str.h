// CONSTRAINED_STR: a polyline template that the user places and sizes with
// one drag.  The button goes down at the anchor, the template is stretched
// over the box between the anchor and the pointer while the pointer moves,
// and the button coming up completes the shape, which from then on is an
// ordinary polygon string.  Keeping the aspect (a square box) is the
// shape's keep-aspect flag or Shift; the from-centre flag sizes the box
// about the anchor.  Squares, straight lines, regular polygons and
// rectangles derive from it; all but the rectangle are stored as plain
// constrained polylines (type 13), with no bytes or references of their own.
//
// One drag at a time: the drag flag is the process-wide construction flag
// of ANALYTIC_SHAPE, and every handler but the press does nothing while it
// is clear.
#pragma once

#include <cstdint>

#include "geometry/constrained_drag.h"
#include "geometry/polystr.h"

constexpr int32_t CONSTRAINED_STR_TYPE = 13;
constexpr int32_t CONSTRAINED_STR_BODY_BYTES = 72;
constexpr int32_t CONSTRAINED_STR_REF_BYTES = 16;

class V787_EVENT;

class CONSTRAINED_STR : public CONSTRAINED_DRAG<POLYSTR> {
public:
    static ImplConstr newArgs() { return newPersArgs(CONSTRAINED_STR_TYPE, CONSTRAINED_STR_BODY_BYTES, CONSTRAINED_STR_REF_BYTES); }

    // The loading form (and a new, empty shape).
    explicit CONSTRAINED_STR(const ImplConstr &args);
    // A new shape showing a copy of the template, which it keeps for its
    // drag.
    CONSTRAINED_STR(Boolean closed, FLOAT_POINT_ARRAY *template_points, const ImplConstr &args);
    // A finished polyline through the points; no template.
    CONSTRAINED_STR(Boolean closed, const FLOAT_POINT *points, int32_t count, Boolean keep_aspect,
                    const ImplConstr &args);

    // A constrained shape is never painted while it is built.
    Boolean isOpenOutline() override { return FALSE; }
    void handleEvent(CURSOR_EVENT &event) override;
    void handleEvent(DRAG_EVENT &event) override;
    GEOM_COMP_COMPLETING_EVENTS_OVERRIDE;
    using POLYSTR::handleEvent;
    void duplicate(GEOM_COMP **copy_ptr) override;

    // Stretches the template over the box between the anchor and the
    // constrained corner of `target`.
    void _position(const FLOAT_POINT &target);

protected:
    // The corner of the drag box for a pointer position.
    FLOAT_POINT constrainedCorner(const FLOAT_POINT &target) const;
    // Replaces the knots by copies of the points, closed as given (the
    // kinds' setters).
    void setKnotsTo(Boolean closed, const FLOAT_POINT *points, int32_t count, const char *where);

private:
    void positionFor(const V787_EVENT &event, const FLOAT_POINT &target);

    float edgeEpsilon = 0.0f;
};
