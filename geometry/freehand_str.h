// FREEHAND_STR: the stroke the pointer draws while the button is held, as
// a polyline through the recorded positions that may carry one 16-bit
// opacity per point.
//
// Stored (type 12, 76 body bytes, 4 reference slots): the polyline, then a
// has-opacities byte at 72 and 3 spare bytes; reference slots 1 to 3 as
// the polyline's, slot 4 the stroke's OPACITY_ARRAY (one opacity per
// vertex) or null.  A loaded older body is widened with zero bytes and a
// null slot 4.  A slot 4 that holds anything but an opacity array is
// refused as damaged.
//
// This is the stroke as finished and stored: it walks its point path with
// the opacities beside the points, so that brushes read both.  Opacities
// are taken from the vertex nearest each path point along the walk, and
// never from beyond the array, however the vertices were edited since.
#pragma once

#include <cstdint>

#include "geometry/polystr.h"

class OPACITY_ARRAY;
class OPACITY_LIST;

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

private:
    static constexpr size_t HAS_OPACITIES = 72;
    void setUp();

    // The samples' opacities while a stroke is drawn.
    OPACITY_LIST *opacityList = nullptr;
    // The vertex the opacity walk stands at.
    int32_t opacityKnot = 0;
};
