// BEZIER_CNTRL_LINE: the handle shape that the knot-editing tool shows for
// the current knot of a Bezier curve, an open three-point line from the
// in-control through the knot to the out-control.  The tool drags its
// points; the curve asks which of them changed and copies them.  Built
// without a file and never stored.
#pragma once

#include <cstdint>

#include "geometry/constrained_str.h"

class FLOAT_POINT_ARRAY;

class BEZIER_CNTRL_LINE : public CONSTRAINED_STR {
public:
    // Entries of the point array.
    enum { IN_CONTROL = 0, KNOT = 1, OUT_CONTROL = 2 };

    BEZIER_CNTRL_LINE(FLOAT_POINT in_control, FLOAT_POINT knot, FLOAT_POINT out_control);
    ~BEZIER_CNTRL_LINE() override;

    void viewCntrlPoint(FLOAT_POINT &out, int32_t index) const;
    // Index 0 or 2 moves that handle; 1 moves the knot with both handles.
    void moveCntrlPoint(const FLOAT_POINT &p, int32_t index);
    // Modes 0 and 2 set that handle; 5 sets the out-control and mirrors the
    // in-control about the knot; 1, 3 and 4 set the in-control and mirror
    // the out-control.
    void setCntrlPoint(const FLOAT_POINT &p, int32_t mode);
    // The changed point's code and whether the knot or both handles moved.
    void viewChange(int32_t &code, Boolean &both) const;
    // The two handle ends as knot markers, each only when it lies in
    // another pixel than the knot.
    void loadKnotPoints(POINT_ARRAY *points, Boolean *is_complete_ptr) override;

private:
    // Shows the point array as the line's vertices and re-boxes it.
    void refresh();

    Boolean bothSides = TRUE;
    int32_t changedPoint = -1;
    FLOAT_POINT_ARRAY *points = nullptr;
};
