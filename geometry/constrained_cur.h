// CONSTRAINED_CUR: a curve template that the user places and sizes with
// one drag, as CONSTRAINED_STR does for a polyline: the press sets the
// anchor, movement stretches the template over the box between the anchor
// and the corner, the release completes it.  Ellipses and circles derive
// from it; a circle replaces the corner rule (constrainCorner).
//
// Positions are whole pixels (trunc(v + 1)); the corner is rounded, or
// squared about the anchor when the keep-aspect flag or Shift asks.  Stored
// as its base (type 16, 80 bytes, eight references).
#pragma once

#include <cstdint>

#include "geometry/constrained_drag.h"
#include "geometry/polycur.h"

constexpr int32_t CONSTRAINED_CUR_TYPE = 16;
constexpr int32_t CONSTRAINED_CUR_BODY_BYTES = 80;
constexpr int32_t CONSTRAINED_CUR_REF_BYTES = 36;

class V787_EVENT;

class CONSTRAINED_CUR : public CONSTRAINED_DRAG<POLYCUR> {
public:
    static ImplConstr newArgs() { return newPersArgs(CONSTRAINED_CUR_TYPE, CONSTRAINED_CUR_BODY_BYTES, CONSTRAINED_CUR_REF_BYTES); }

    // The loading form (and a new, empty curve).
    explicit CONSTRAINED_CUR(const ImplConstr &args);
    // A new curve through copies of the template's knots, which it keeps
    // for its drag.
    CONSTRAINED_CUR(Boolean closed, FLOAT_POINT_ARRAY *template_points, const ImplConstr &args);

    // Never painted while it is built.
    Boolean isOpenOutline() override { return FALSE; }
    void handleEvent(CURSOR_EVENT &event) override;
    void handleEvent(DRAG_EVENT &event) override;
    GEOM_COMP_COMPLETING_EVENTS_OVERRIDE;
    using POLYCUR::handleEvent;
    void duplicate(GEOM_COMP **copy_ptr) override;
    // The corner of the drag box for a pointer position.
    virtual void constrainCorner(const FLOAT_POINT &pointer, FLOAT_POINT &corner);

    void _position(const FLOAT_POINT &target);

private:
    void positionFor(const V787_EVENT &event, const FLOAT_POINT &target);
    // Positions at a new target only.
    void followTo(const V787_EVENT &event, const FLOAT_POINT &target);
};
