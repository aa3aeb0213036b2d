// CONTROLLED_STR: the stored straight-segment shape of computed outlines
// (results of the outline set algebra, rectangular lenses, bevel facets):
// a POLYSTR whose knots and loop sizes are set by its maker.  Its own part
// adds nothing to the stored body or references; the layout key of the
// class is its type less one.
#pragma once

#include "geometry/polystr.h"

constexpr int32_t CONTROLLED_STR_TYPE = 14;
constexpr int32_t CONTROLLED_STR_BODY_BYTES = 72;
constexpr int32_t CONTROLLED_STR_REF_BYTES = 16;

class CONTROLLED_STR : public POLYSTR {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(CONTROLLED_STR_TYPE, CONTROLLED_STR_BODY_BYTES, CONTROLLED_STR_REF_BYTES);
    }
    // A stored one, read from its file.
    explicit CONTROLLED_STR(const ImplConstr &args);
    // A new unstored shape over copies of the points.
    CONTROLLED_STR(Boolean closed, const FLOAT_POINT *points, int32_t count);
};
