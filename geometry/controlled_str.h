// CONTROLLED_STR: the polyline a user builds click by click, and the
// system's plain finished polyline (selections, lens frames, shape-set
// results and bevel facets make it straight from points).
//
// While it is built the shape puts one of its working arrays into its own
// vertex reference and draws it through its rubber-band layer (an
// inverting pen: drawing an unchanged outline again removes it): the band
// from the last vertex to the pointer (the whole loop for a closed one),
// and for a shape painted while built the segment just fixed, which the
// painting operation then paints.  A double click, Return or leaving the
// view ends it; the construction-end hook puts the final vertices in place
// and restores the closed flag, which reads false while it is built.
// Shift keeps the next segment horizontal, vertical or at 45 degrees.
//
// Stored as its base (type 14, no bytes or references of its own).  One
// construction at a time: the last handled pointer position and the
// vertices a painted shape hands over between its end and the hook are
// kept once per process.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polystr.h"

constexpr int32_t CONTROLLED_STR_TYPE = 14;
constexpr int32_t CONTROLLED_STR_BODY_BYTES = 72;
constexpr int32_t CONTROLLED_STR_REF_BYTES = 16;

class CONTROLLED_STR : public POLYSTR {
public:
    static ImplConstr newArgs() { return newPersArgs(CONTROLLED_STR_TYPE, CONTROLLED_STR_BODY_BYTES, CONTROLLED_STR_REF_BYTES); }

    // A new polyline without vertices.
    explicit CONTROLLED_STR(Boolean closed);
    // The loading form.
    explicit CONTROLLED_STR(const ImplConstr &args);
    // A finished polyline through the points.
    CONTROLLED_STR(Boolean closed, const LONG_POINT *points, int32_t count, const ImplConstr &args);
    CONTROLLED_STR(Boolean closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args);
    CONTROLLED_STR(Boolean closed, FLOAT_POINT **point_pointers, int32_t count, const ImplConstr &args);
    ~CONTROLLED_STR() override;

    void endConstruction() override;
    void handleEvent(MOTION_EVENT &event) override;
    void handleEvent(CURSOR_EVENT &event) override;
    void handleEvent(DRAG_EVENT &event) override;
    GEOM_COMP_COMPLETING_EVENTS_OVERRIDE;
    using POLYSTR::handleEvent;
    void duplicate(GEOM_COMP **copy_ptr) override;

    // Set by a painting operation on an open shape it paints as it grows.
    void setPaintedWhileBuilt(Boolean painted) { paintedWhileBuilt = painted; }
    Boolean isUnderConstruction() const { return underConstruction; }
    Boolean isButtonHeld() const { return buttonHeld; }
    int32_t viewConstructionCount() const { return int32_t(knotList.size()); }

private:
    void setUpMembers();
    void _startConstruction(const FLOAT_POINT &start_point);
    void _terminateConstruction();
    void __addVertex(const FLOAT_POINT &v);
    void __showPoint(const FLOAT_POINT &d);
    void __constrainDirection(FLOAT_POINT &x);
    // The working array in the vertex reference (not owned there) and the
    // drawing of it.
    void showArray(FLOAT_POINT_ARRAY *array);
    void draw();
    void setBoxOf(const FLOAT_POINT &a, const FLOAT_POINT &b);
    void dropWorkingArrays();
    // Detaches the vertex reference when it holds a working array.
    void detachWorking();

    FLOAT_POINT startPoint;
    FLOAT_POINT shownPoint;
    FLOAT_POINT lastVertex;
    FLOAT_POINT current;
    Boolean savedClosed = FALSE;
    FLOAT_POINT_ARRAY *segment = nullptr;
    FLOAT_POINT_ARRAY *band = nullptr;
    int32_t shownVertexCount = 0;
    std::vector<FLOAT_POINT> knotList;
    Boolean underConstruction = FALSE;
    Boolean buttonHeld = FALSE;
    Boolean paintedWhileBuilt = FALSE;
};
