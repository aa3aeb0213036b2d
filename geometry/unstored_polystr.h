// UNSTORED_POLYSTR: a polygon string that lives only in memory (type 0,
// never stored): the straight form of a graph line and the polygon copy
// through which a curve's interior is filled.
#pragma once

#include <cstdint>

#include "geometry/polystr.h"

class UNSTORED_POLYSTR : public POLYSTR {
public:
    static ImplConstr newArgs() { return newPersArgs(0, 72, 16); }
    UNSTORED_POLYSTR() : POLYSTR(newArgs()) {}
    UNSTORED_POLYSTR(Boolean closed, const FLOAT_POINT *points, int32_t count) : POLYSTR(closed, points, count, newArgs())
    {
    }
    using ANALYTIC_SHAPE::setNumPtsOfLoops;
};
