// The loops of a curve for the shape algebra: closed loops of straight and
// cubic Bezier pieces enclosing what the curve fills.  In explicit Bezier
// mode that is one loop per loop of knots; a curve through its knots draws
// and fills its whole knot array as one ring (its loop table aside), each
// segment of its own kind, an open curve closed by the chord between its
// ends.  Neighbouring knots are taken cyclically for a closed curve and the
// end knot repeated for an open one, so nothing is read outside the knots.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/polycur.h"
#include "geometry/shape_services.h"

namespace {

bool differ(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return std::fabs(a.x - b.x) >= 0.001f || std::fabs(a.y - b.y) >= 0.001f;
}

} // namespace

void POLYCUR::loadLoopList(SHAPE_LOOPS *list)
{
    CALL_GUARD guard;
    if (list == nullptr || refCount < POLYCUR_REF_SLOTS) return;
    const int32_t n = viewKnotCount();
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    if (viewCurveFlag() && in != nullptr && out != nullptr && in->viewMemberCount() >= n && out->viewMemberCount() >= n)
        _wiewPolyCurLoopListPtr(list);
    else
        _wiewCubicSplineLoopListPtr(list);
}

void POLYCUR::_wiewPolyCurLoopListPtr(SHAPE_LOOPS *list)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    if (in == nullptr || out == nullptr || n <= 2) return;
    std::vector<SHAPE_LOOP_PIECE> pieces;
    const std::vector<BEZIER_SEGMENT> segments = bezierSegments();
    for (size_t k = 0; k < segments.size(); ++k) {
        const BEZIER_SEGMENT &seg = segments[k];
        SHAPE_LOOP_PIECE piece;
        piece.start = viewKnot(seg.i);
        piece.c1 = out->viewPoint(seg.i);
        piece.c2 = in->viewPoint(seg.next);
        piece.end = viewKnot(seg.next);
        piece.curved = differ(piece.start, piece.c1) || differ(piece.c2, piece.end) ? TRUE : FALSE;
        pieces.push_back(piece);
        if (k + 1 == segments.size() || segments[k + 1].startsLoop) {
            list->addPieceLoop(pieces.data(), int32_t(pieces.size()));
            if (errorPending()) return;
            pieces.clear();
        }
    }
}

void POLYCUR::_wiewCubicSplineLoopListPtr(SHAPE_LOOPS *list)
{
    CALL_GUARD guard;
    const int32_t n = viewKnotCount();
    if (viewKnotArray() == nullptr || n <= 2) return;
    const bool closed = isClosed() != 0;
    std::vector<SHAPE_LOOP_PIECE> pieces;
    auto knot = [&](int32_t j) {
        if (closed) return viewKnot(((j % n) + n) % n);
        return viewKnot(std::clamp(j, 0, n - 1));
    };
    for (int32_t j = 0; j < n; ++j) {
        SHAPE_LOOP_PIECE piece;
        const FLOAT_POINT p0 = knot(j - 1), p1 = knot(j), p2 = viewKnot((j + 1) % n), p3 = knot(j + 2);
        const bool chord = !closed && j == n - 1;
        const SEG_KIND kind = chord ? SEG_STRAIGHT : segmentKind(j, true);
        piece.start = p1;
        piece.end = p2;
        if (kind == SEG_STRAIGHT || kind == SEG_INVISIBLE) {
            piece.curved = FALSE;
            piece.c1 = p1;
            piece.c2 = p2;
        } else {
            FLOAT_POINT s, e;
            if (kind == SEG_BEZLINE)
                _viewBezlineCntrlPts(p0, p1, p2, p3, s, piece.c1, piece.c2, e);
            else
                _calBezierCntrlPts(p0, p1, p2, p3, s, piece.c1, piece.c2, e);
            piece.curved = TRUE;
        }
        pieces.push_back(piece);
    }
    list->addPieceLoop(pieces.data(), int32_t(pieces.size()));
}
