// Knot editing of explicit Bezier curves: knot insertion that keeps the
// curve's shape (the segment is split by de Casteljau at the point), knot
// deletion with its controls, the segment hit test, the partial redraw of
// the segments next to an edited knot, and the damage of an edit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/float_point_array.h"
#include "geometry/polycur.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

// Edits explicit Bezier curves knot by knot and picks the segment under a point. The hit test
// leaves its result in currentKnot, which insertion, deletion and the handle shape then use.
// Insertion and deletion build complete new arrays and swap them in together, so knots and
// controls stay the same length. During a drag, moveBezierKnotTo reads the handle shape, changes
// the points and has _noteBezierCurveChange draw the affected segments before and after.
// compBezierKnotMoveDamage then combines the box recorded at the start of the drag with the
// current one.
const char W_POLYCUR_BEZIER_EDIT_ADD[] = "POLYCUR::_addBezierKnotBetween(FLOAT_POINT, FLOAT_POINT, FLOAT_POINT, FLOAT_POINT, FLOAT_POINT, "
                     "FLOAT_POINT, FLOAT_POINT)";
const char W_POLYCUR_BEZIER_EDIT_DELETE[] = "POLYCUR::deleteBezierCurveKnot(const FLOAT_POINT&, BBOX&, const Boolean)";
const char W_POLYCUR_BEZIER_EDIT_NOTE[] = "POLYCUR::_noteBezierCurveChange(FLOAT_POINT)";

// Exact comparison: callers must pass coordinates read from the curve, not rounded ones.
bool sameBezierPoint(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

// The foot of the perpendicular from p on the line through a and b (not
// clamped to the chord); a itself when a and b coincide.
FLOAT_POINT footOn(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &p)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0.0) return FLOAT_POINT(a.x, a.y);
    // t is the position along the line, 0 at a and 1 at b. For a = (0,0), b = (10,0) and p =
    // (4,3), t is 40 / 100 = 0.4 and the foot is (4,0); p = (12,3) gives (12,0), beyond b.
    const double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2;
    return FLOAT_POINT(float(a.x + t * dx), float(a.y + t * dy));
}

} // namespace

bool POLYCUR::installBezierArrays(const std::vector<FLOAT_POINT> &knots, const std::vector<FLOAT_POINT> &in,
                                  const std::vector<FLOAT_POINT> &out, const char *where)
{
    const std::vector<FLOAT_POINT> *sources[3] = {&knots, &in, &out};
    FLOAT_POINT_ARRAY *made[3];
    // All three arrays are made before the curve is touched, so a failure leaves the knots and
    // controls as they were.
    if (!makeArrays(sources, made, where)) return false;
    FLOAT_POINT_ARRAY *old = viewKnotArray();
    setKnotArray(made[0]);
    // setKnotArray only exchanges the pointer, so the previous knot array is deleted here, once
    // the curve no longer refers to it.
    delete old;
    setControlArrays(made[1], made[2]);
    compBBox();
    return true;
}

// Inserts a ready-made knot with its two controls; the neighbours' controls must already be
// adjusted, because they are copied as they stand. When no segment matches start and end,
// currentKnot becomes -1 and nothing else changes.
bool POLYCUR::_addBezierKnotBetween(const FLOAT_POINT &start, const FLOAT_POINT &end, const FLOAT_POINT &knot,
                                    const FLOAT_POINT &knot_in, const FLOAT_POINT &knot_out)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    if (viewKnotArray() == nullptr || in == nullptr || out == nullptr || in->viewMemberCount() < n ||
        out->viewMemberCount() < n) {
        currentKnot = -1;
        return false;
    }
    int32_t at = -1, at_loop = -1;
    for (const KNOT_LOOP &loop : knotLoops())
        for (int32_t i = loop.first; i < loop.first + loop.count && at < 0; ++i) {
            // The last knot of a loop is followed by the loop's first, so the search never pairs
            // knots of different loops.
            const int32_t next = i == loop.first + loop.count - 1 ? loop.first : i + 1;
            if (sameBezierPoint(viewKnot(i), start) && sameBezierPoint(viewKnot(next), end)) {
                at = i;
                at_loop = loop.index;
            }
        }
    if (at < 0) {
        currentKnot = -1;
        return false;
    }
    std::vector<FLOAT_POINT> k, a, b;
    for (int32_t i = 0; i < n; ++i) {
        k.push_back(viewKnot(i));
        a.push_back(in->viewPoint(i));
        b.push_back(out->viewPoint(i));
        // The new entry goes directly behind its start knot, even when the segment wraps. In loops
        // of 4 and 3 knots, a knot between index 3 and index 0 lands at index 4 and the first loop
        // grows to 5.
        if (i == at) {
            k.push_back(knot);
            a.push_back(knot_in);
            b.push_back(knot_out);
        }
    }
    if (!installBezierArrays(k, a, b, W_POLYCUR_BEZIER_EDIT_ADD)) return false;
    currentKnot = at + 1;
    if (viewStoredLoopCount() > 1 && at_loop >= 0) {
        // The stored sizes still describe the loops before the insertion, hence the + 1. With a
        // single loop no size needs updating.
        const std::vector<uint32_t> sizes = loopSizes();
        _setNumPtsOfLoop(at_loop, sizes[size_t(at_loop)] + 1);
    }
    return true;
}

void POLYCUR::addBezierKnotBetween(const FLOAT_POINT &start, const FLOAT_POINT &end, const FLOAT_POINT &p, BBOX &)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    if (in == nullptr || out == nullptr || n == 0 || in->viewMemberCount() < n || out->viewMemberCount() < n) return;
    updateOnLayer();
    // The segment that runs from start to end (the current knot is its
    // start when the hit test found it).
    int32_t s = -1, next = -1;
    auto nextOf = [&](int32_t i) {
        int32_t first = i, last = i;
        knotLoop(i, first, last);
        return i == last ? first : i + 1;
    };
    // The current knot is tried before the search, because several segments may have the same end
    // coordinates and the hit test has already chosen one.
    if (currentKnot >= 0 && currentKnot < n && sameBezierPoint(viewKnot(currentKnot), start) &&
        sameBezierPoint(viewKnot(nextOf(currentKnot)), end)) {
        s = currentKnot;
    } else {
        for (int32_t i = 0; i < n && s < 0; ++i)
            if (sameBezierPoint(viewKnot(i), start) && sameBezierPoint(viewKnot(nextOf(i)), end)) s = i;
    }
    if (s < 0) {
        // No such segment: nothing changes.
        currentKnot = -1;
        return;
    }
    next = nextOf(s);
    // A segment is shaped by the out control of its start knot and the in control of its end knot;
    // the other two controls belong to the adjoining segments and stay as they are.
    const FLOAT_POINT c1 = out->viewPoint(s), c2 = in->viewPoint(next);
    FLOAT_POINT new_out_s = c1, new_in_next = c2, knot = p, knot_in, knot_out;
    // If either control is at least 0.1 from its knot the segment counts as curved and is split,
    // with p stored as the new knot. Otherwise it is treated as straight: p is dropped onto the
    // line and both new controls coincide with the knot.
    if (std::hypot(c1.x - start.x, c1.y - start.y) >= 0.1f || std::hypot(c2.x - end.x, c2.y - end.y) >= 0.1f) {
        BEZIER_LINE line;
        line.set(c1, start, end, c2);
        line.splitAtPoint(p, c1, start, end, c2, new_out_s, knot_in, knot_out, new_in_next);
    } else {
        knot = footOn(start, end, p);
        knot_in = knot_out = knot;
    }
    // The shortened neighbour controls go into the present arrays first, since
    // _addBezierKnotBetween copies from those arrays into the new ones.
    out->setPoint(s, new_out_s);
    in->setPoint(next, new_in_next);
    currentKnot = s;
    if (!_addBezierKnotBetween(start, end, knot, knot_in, knot_out)) {
        // Put the neighbours' controls back: the curve is unchanged.
        NESTED_LEVEL undo;
        FLOAT_POINT_ARRAY *in_now = inControls(), *out_now = outControls();
        // A control is restored only if the curve still holds the same array; a replaced array
        // must not be written through the old pointer.
        if (out_now == out) out->setPoint(s, c1);
        if (in_now == in) in->setPoint(next, c2);
        return;
    }
    updateOnLayer();
}

// Deletes the knot at currentKnot; the point argument is not used. The damage box is filled before
// the index is checked, so the caller gets the curve's box even when nothing is deleted.
void POLYCUR::deleteBezierCurveKnot(const FLOAT_POINT &, BBOX &damage, const Boolean)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    if (viewKnotArray() == nullptr) return;
    const int32_t n = viewKnotCount();
    compBBox();
    editStartBox = truncatedBox();
    damage = editStartBox;
    if (in == nullptr || out == nullptr || currentKnot < 0 || currentKnot >= n || in->viewMemberCount() < n ||
        out->viewMemberCount() < n)
        return;
    updateOnLayer();
    currentLoop = 0;
    const std::vector<uint32_t> sizes = loopSizes();
    int32_t first = 0, last = 0, loop = -1;
    knotLoop(currentKnot, first, last, &loop);
    std::vector<FLOAT_POINT> k, a, b;
    for (int32_t i = 0; i < n; ++i) {
        // The knot goes together with its own two controls, and the neighbours' controls are kept.
        // Deleting knot 2 of 0 to 3 leaves a segment from 1 to 3 shaped by the out control of 1
        // and the in control of 3.
        if (i == currentKnot) continue;
        k.push_back(viewKnot(i));
        a.push_back(in->viewPoint(i));
        b.push_back(out->viewPoint(i));
    }
    if (!installBezierArrays(k, a, b, W_POLYCUR_BEZIER_EDIT_DELETE)) return;
    if (sizes.size() > 1 && loop >= 0) {
        _setNumPtsOfLoop(loop, sizes[size_t(loop)] - 1);
        currentLoop = loop;
    }
    updateOnLayer();
}

// Draws only the segments next to one knot by lending the curve a short set of arrays for a single
// layer update. bothSides and changedPoint must be current, as they decide which neighbours take
// part.
void POLYCUR::_noteBezierCurveChange(FLOAT_POINT curr_point)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray(), *in = inControls(), *out = outControls();
    if (knots == nullptr) return;
    delete subCurveKnots;
    subCurveKnots = nullptr;
    const int32_t n = viewKnotCount();
    if (in == nullptr || out == nullptr || in->viewMemberCount() < n || out->viewMemberCount() < n) return;
    int32_t i = -1;
    for (int32_t j = 0; j < n && i < 0; ++j)
        if (sameBezierPoint(viewKnot(j), curr_point)) i = j;
    if (i < 0) return;
    int32_t w = i, o = i;
    knotLoop(i, w, o);
    const int32_t prev = i == w ? o : i - 1, next = i == o ? w : i + 1;
    std::vector<int32_t> picked;
    // Order matters, since the picked knots are drawn as one open run. In a loop of two knots, i =
    // 0 gives 1, 0, 1, which covers both segments.
    if (bothSides)
        picked = {prev, i, next};
    else if (changedPoint == 1)
        picked = {prev, i};
    else if (changedPoint == 2)
        picked = {i, next};
    else
        return;
    std::vector<FLOAT_POINT> k, a, b;
    for (int32_t j : picked) {
        k.push_back(viewKnot(j));
        a.push_back(in->viewPoint(j));
        b.push_back(out->viewPoint(j));
    }
    const std::vector<FLOAT_POINT> *sources[3] = {&k, &a, &b};
    FLOAT_POINT_ARRAY *made[3];
    if (!makeArrays(sources, made, W_POLYCUR_BEZIER_EDIT_NOTE)) return;
    FLOAT_POINT_ARRAY *sk = made[0], *sa = made[1], *sb = made[2];
    subCurveKnots = sk;
    const uint32_t loops = viewStoredLoopCount();
    PERSD_ARRAY *loop_sizes = viewLoopSizes();
    const int16_t mode = segWindowMode;
    // From here until the restore the curve is the short run: one loop, no stored sizes and no
    // closing segment, which would otherwise join its last knot to its first. Slots 7 and 8 hold
    // the in and out controls. The setters exchange pointers only, so the real arrays survive.
    setKnotArray(sk);
    setRef(7, sa);
    setRef(8, sb);
    setStoredLoopCount(1);
    setLoopSizes(nullptr);
    segWindowMode = SEG_MODE_NO_CLOSING;
    updateOnLayer();
    NESTED_LEVEL restore;
    setKnotArray(knots);
    setRef(7, in);
    setRef(8, out);
    setStoredLoopCount(loops);
    setLoopSizes(loop_sizes);
    // A mode that was already SEG_MODE_NO_CLOSING comes back as SEG_MODE_WHOLE; other modes return
    // unchanged.
    segWindowMode = mode == SEG_MODE_NO_CLOSING ? SEG_MODE_WHOLE : mode;
    // The temporary controls end here, but the temporary knots stay in subCurveKnots until the
    // next call deletes them.
    delete sa;
    delete sb;
}

void POLYCUR::compBezierKnotMoveDamage(const FLOAT_POINT &, BBOX &damage)
{
    CALL_GUARD guard;
    const int32_t t = dragMargin();
    // Makes the next moveBezierKnotTo record a fresh starting box, so this call closes one drag
    // and prepares the next.
    recordBox = TRUE;
    damage = editStartBox;
    compBBox();
    uniteBox(damage, truncatedBox());
    if (handleShape != nullptr) {
        BBOX handle;
        handleShape->viewBBox(handle);
        if (!handle.isEmpty()) uniteBox(damage, BBOX(handle.top - 1, handle.left - 1, handle.right + 1, handle.bottom + 1));
    }
    // The margin is added after the union and in top, left, right, bottom order. Without a handle,
    // a start box of (10, 10, 50, 50), a present box of (10, 10, 60, 50) and a margin of 3 give
    // (7, 7, 63, 53).
    if (!damage.isEmpty()) damage = BBOX(damage.top - t, damage.left - t, damage.right + t, damage.bottom + t);
}

Boolean POLYCUR::_hitTestKnots(const FLOAT_POINT &pt, FLOAT_POINT &seg_start, FLOAT_POINT &seg_end,
                               FLOAT_POINT &nearest)
{
    CALL_GUARD guard;
    if (!viewShowKnotsSetting()) return FALSE;
    knotFound = FALSE;
    // The tolerance shrinks as the scale grows: 2 units at scale 1, 0.5 at scale 4. A scale that
    // is zero or negative falls back to 2.
    const float tol = rbandScale > 0.0f ? 2.0f / rbandScale : 2.0f;
    const int32_t n = viewKnotCount();
    if (n == 0) return FALSE;
    if (n == 1) {
        const FLOAT_POINT k = viewKnot(0);
        seg_start = seg_end = nearest = k;
        currentKnot = 0;
        // A single knot has no segment, so a square reaching 3.5 units each way is tested,
        // independent of the scale. The outputs and currentKnot are set even on a miss; only the
        // return value and knotFound tell the difference.
        knotFound = (k.x - 3.5f <= pt.x && pt.x < k.x + 3.5f && k.y - 3.5f <= pt.y && pt.y < k.y + 3.5f) ? TRUE : FALSE;
        return knotFound;
    }
    // Starting at the tolerance means a segment must be strictly nearer than tol to qualify. Of
    // two equally near segments the first one tested wins.
    double best = tol;
    int32_t candidate = -1, candidate_end = -1;
    FLOAT_POINT candidate_near;
    auto consider = [&](LINE &line, int32_t s, int32_t e, bool flat_handles) {
        FLOAT_BBOX box;
        line.viewBBox(box);
        const FLOAT_POINT a = viewKnot(s), b = viewKnot(e);
        if (flat_handles) {
            if (std::fabs(a.y - b.y) >= 0.5f && std::fabs(a.x - b.x) < 0.5f) {
                box.left -= 0.5f;
                box.right += 0.5f;
            }
            if (std::fabs(a.y - b.y) < 0.5f) {
                box.top -= 0.5f;
                box.bottom += 0.5f;
            }
        }
        // A click within the pick tolerance of the segment may lie outside
        // its exact box (a level or upright segment has a box of no height
        // or width): the box is widened by the tolerance.
        if (!(box.left - tol <= pt.x && pt.x < box.right + tol && box.top - tol <= pt.y && pt.y < box.bottom + tol))
            return;
        double distance = 1000000.0;
        FLOAT_POINT near;
        if (STRLINE *straight = dynamic_cast<STRLINE *>(&line)) {
            if (!straight->isNear(pt, near, tol)) return;
            distance = std::hypot(near.x - pt.x, near.y - pt.y);
        } else {
            static_cast<CURLINE &>(line).viewNearestAxisPoint(pt, &distance, &near);
        }
        // Distances are compared by magnitude, so a signed value from the axis search is ranked
        // correctly.
        if (std::fabs(best) > std::fabs(distance)) {
            best = distance;
            candidate = s;
            candidate_end = e;
            candidate_near = near;
        }
    };
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    if (viewCurveFlag() && in != nullptr && out != nullptr && in->viewMemberCount() >= n &&
        out->viewMemberCount() >= n) {
        for (const BEZIER_SEGMENT &seg : bezierSegments()) {
            const FLOAT_POINT c1 = out->viewPoint(seg.i), c2 = in->viewPoint(seg.next);
            const FLOAT_POINT a = viewKnot(seg.i), b = viewKnot(seg.next);
            BEZIER_LINE line;
            line.set(c1, a, b, c2);
            // Handles within 0.001 of their knots make the segment straight, and its box then gets
            // half a unit of extra width or height when it is nearly upright or level.
            const bool flat = std::fabs(c1.x - a.x) < 0.001f && std::fabs(c1.y - a.y) < 0.001f &&
                              std::fabs(c2.x - b.x) < 0.001f && std::fabs(c2.y - b.y) < 0.001f;
            consider(line, seg.i, seg.next, flat);
        }
    } else {
        std::vector<SEG_WINDOW> segments;
        walkSegments(1.0f, segments);
        // The closing segments are looked at only when no other qualified.
        for (int pass = 0; pass < 2 && candidate < 0; ++pass) {
            for (size_t k = 0; k < segments.size(); ++k) {
                const SEG_WINDOW &w = segments[k];
                // The walk's end segment and, with more than two knots, the
                // closing one after it.
                const size_t deferred = isClosed() ? (n > 2 ? 2 : 1) : 0;
                const bool closing = k + deferred >= segments.size();
                // The first pass skips the deferred segments and the second takes only those. For
                // a closed curve with five windows, 0 to 2 are tested first, and 3 and 4 only if
                // none of them qualified.
                if ((pass == 0) == closing) continue;
                const int32_t s = w.seg < 0 ? 0 : w.seg;
                const int32_t e = (s + 1) % n;
                switch (segmentKind(s, false)) {
                case SEG_INVISIBLE:
                    break;
                case SEG_STRAIGHT: {
                    STRLINE line;
                    line.set(w.p1, w.p2);
                    consider(line, s, e, false);
                    break;
                }
                case SEG_BEZLINE: {
                    BEZIER_LINE line;
                    line.set(w.p0, w.p1, w.p2, w.p3);
                    consider(line, s, e, false);
                    break;
                }
                case SEG_SMOOTH: {
                    CURLINE line;
                    line.set(w.p0, w.p1, w.p2, w.p3);
                    consider(line, s, e, false);
                    break;
                }
                }
            }
        }
    }
    if (candidate < 0) return FALSE;
    currentKnot = candidate;
    seg_start = viewKnot(candidate);
    seg_end = viewKnot(candidate_end);
    nearest = candidate_near;
    knotFound = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The handle shape

void POLYCUR::getBesierCntrlPts(GEOM_COMP **out_shape, Boolean *has_controls)
{
    // Builds the handle line for the current knot and returns it through out_shape, which stays
    // null if that fails. The curve keeps the pointer and deletes the line in _removeHandleShape,
    // so the caller must not delete it.
    CALL_GUARD guard;
    *out_shape = nullptr;
    if (!viewCurveFlag()) {
        *has_controls = FALSE;
        return;
    }
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    if (viewKnotArray() == nullptr || in == nullptr || out == nullptr || currentKnot < 0 || currentKnot >= n ||
        in->viewMemberCount() < n || out->viewMemberCount() < n)
        return;
    const FLOAT_POINT knot = viewKnot(currentKnot);
    srcPoint = LONG_POINT(truncToInt32(knot.x), truncToInt32(knot.y));
    _removeHandleShape();
    BEZIER_CNTRL_LINE *handle = checkedNew<BEZIER_CNTRL_LINE>("POLYCUR::getBesierCntrlPts(GEOM_COMP**, Boolean*)",
                                                             in->viewPoint(currentKnot), knot,
                                                             out->viewPoint(currentKnot));
    if (handle == nullptr) return;
    // Stored before the line is shown, so that _removeHandleShape can find and delete it if
    // showing raises an error.
    handleShape = handle;
    if (rbandLayer != nullptr) {
        handle->setRbandLayer(rbandLayer);
        rbandLayer->addShape(handle, 1);
    }
    handle->showKnots();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _removeHandleShape();
        return;
    }
    *has_controls = TRUE;
    *out_shape = handle;
}

void POLYCUR::_removeHandleShape()
{
    if (handleShape == nullptr) return;
    // Only the line leaves the band: drawn once more it is erased, and
    // deleting it takes it out of the layer's lists.  The outlines shown
    // at its ordinal stay.
    if (SHAPE_BAND_LAYER *layer = handleShape->viewRbandLayer()) layer->updateShape(handleShape, TRUE);
    delete handleShape;
    handleShape = nullptr;
}

// Applies one drag step to knot a; a handle shape must exist. point is used only when a single
// control moves, since otherwise all three points come from the handle shape.
void POLYCUR::moveBezierKnotTo(const FLOAT_POINT &point, BBOX &, int32_t a)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray(), *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    if (knots == nullptr || in == nullptr || out == nullptr || a < 0 || a >= n || in->viewMemberCount() < n ||
        out->viewMemberCount() < n || handleShape == nullptr)
        return;
    // Only the first step after a damage computation records the box, which keeps the extent from
    // before the drag through all later steps.
    if (recordBox) {
        compBBox();
        editStartBox = truncatedBox();
        recordBox = FALSE;
    }
    const FLOAT_POINT k = knots->viewPoint(a);
    // Must run before the drawing calls, because it fills changedPoint and bothSides, which
    // _noteBezierCurveChange reads.
    handleShape->viewChange(changedPoint, bothSides);
    if (bothSides) {
        compBBox();
        _noteBezierCurveChange(k);
        FLOAT_POINT p;
        handleShape->viewCntrlPoint(p, BEZIER_CNTRL_LINE::IN_CONTROL);
        in->setPoint(a, p);
        handleShape->viewCntrlPoint(p, BEZIER_CNTRL_LINE::KNOT);
        knots->setPoint(a, p);
        handleShape->viewCntrlPoint(p, BEZIER_CNTRL_LINE::OUT_CONTROL);
        out->setPoint(a, p);
        compBBox();
        // The knot itself has moved, so the second drawing has to look it up by its new position;
        // the old coordinates k would no longer match it.
        _noteBezierCurveChange(knots->viewPoint(a));
    } else if (changedPoint == 1 || changedPoint == 2) {
        compBBox();
        _noteBezierCurveChange(k);
        (changedPoint == 1 ? in : out)->setPoint(a, point);
        compBBox();
        // Only a control moved here, so k still identifies the knot for the second drawing.
        _noteBezierCurveChange(k);
    }
}
