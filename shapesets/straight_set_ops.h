// Union, difference and intersection of two straight-sided outline sets by
// edge classification, exact about shapes that touch.
//
// Both operands are sets of closed rings taken even-odd (a ring inside
// another is a hole; a ring that touches itself bounds what it winds
// around once).  Every edge of both is split wherever any edge crosses,
// touches or runs along it, so that the pieces meet only at their ends and
// coincident pieces are the same piece.  For each distinct piece the
// membership of both operands on its two sides is counted once (a ray
// across the other pieces), the operation decides the result on each side,
// and the piece is a result edge, directed with the result on its left,
// exactly when the two sides differ.  Shared edges, collinear overlaps,
// vertices that touch and loops that touch themselves are thereby no cases
// of their own.  The result edges are linked into rings that turn as far
// left as they can at every vertex and are cut where they come back to a
// vertex they passed, so that touching result loops come out as separate
// simple rings.
//
// Rings of the result: outer boundaries with positive area
// (`polygonArea`), holes negative; collinear vertices removed.
#pragma once

#include <vector>

struct STRAIGHT_POINT {
    double x = 0, y = 0;
};
using STRAIGHT_RING = std::vector<STRAIGHT_POINT>;
using STRAIGHT_RINGS = std::vector<STRAIGHT_RING>;

// `WOUND` takes the first operand alone and keeps where the windings of
// its rings add up to one or more (a ring of positive area winds once
// around its inside); the rings may cross themselves and each other.
enum class STRAIGHT_OP { UNION, DIFFERENCE, INTERSECTION, WOUND };

STRAIGHT_RINGS combineStraightRings(STRAIGHT_OP op, const STRAIGHT_RINGS &a, const STRAIGHT_RINGS &b);
