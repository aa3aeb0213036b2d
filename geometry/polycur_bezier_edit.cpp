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

const char W_ADD[] = "POLYCUR::_addBezierKnotBetween(FLOAT_POINT, FLOAT_POINT, FLOAT_POINT, FLOAT_POINT, FLOAT_POINT, "
                     "FLOAT_POINT, FLOAT_POINT)";
const char W_DELETE[] = "POLYCUR::deleteBezierCurveKnot(const FLOAT_POINT&, BBOX&, const Boolean)";
const char W_NOTE[] = "POLYCUR::_noteBezierCurveChange(FLOAT_POINT)";

bool samePoint(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

BBOX truncated(const FLOAT_BBOX &f)
{
    if (f.isEmpty()) return BBOX();
    return BBOX(truncToInt32(f.top), truncToInt32(f.left), truncToInt32(f.right), truncToInt32(f.bottom));
}

void unite(BBOX &damage, const BBOX &box)
{
    if (box.isEmpty()) return;
    if (damage.isEmpty()) {
        damage = box;
        return;
    }
    damage = BBOX(std::min(damage.top, box.top), std::min(damage.left, box.left), std::max(damage.right, box.right),
                  std::max(damage.bottom, box.bottom));
}

// The foot of the perpendicular from p on the line through a and b (not
// clamped to the chord); a itself when a and b coincide.
FLOAT_POINT footOn(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &p)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0.0) return FLOAT_POINT(a.x, a.y);
    const double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2;
    return FLOAT_POINT(float(a.x + t * dx), float(a.y + t * dy));
}

} // namespace

bool POLYCUR::installBezierArrays(const std::vector<FLOAT_POINT> &knots, const std::vector<FLOAT_POINT> &in,
                                  const std::vector<FLOAT_POINT> &out, const char *where)
{
    const int32_t n = int32_t(knots.size());
    FLOAT_POINT_ARRAY *k = checkedNew<FLOAT_POINT_ARRAY>(where, knots.data(), n, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *a = k == nullptr ? nullptr
                                        : checkedNew<FLOAT_POINT_ARRAY>(where, in.data(), n, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *b = a == nullptr ? nullptr
                                        : checkedNew<FLOAT_POINT_ARRAY>(where, out.data(), n, FLOAT_POINT_ARRAY::newArgs());
    if (b == nullptr) {
        delete k;
        delete a;
        return false;
    }
    FLOAT_POINT_ARRAY *old = viewKnotArray();
    setKnotArray(k);
    delete old;
    setControlArrays(a, b);
    compBBox();
    return true;
}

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
    const std::vector<uint32_t> sizes = loopSizes();
    int32_t at = -1;
    for (int32_t i = 0; i < n && at < 0; ++i) {
        int32_t first = 0, last = n - 1;
        if (sizes.size() > 1) {
            int64_t s = 0;
            for (uint32_t size : sizes) {
                if (int64_t(i) < s + int64_t(size)) {
                    first = int32_t(s);
                    last = int32_t(std::min<int64_t>(s + size, n) - 1);
                    break;
                }
                s += size;
            }
        }
        const int32_t next = i == last ? first : i + 1;
        if (samePoint(viewKnot(i), start) && samePoint(viewKnot(next), end)) at = i;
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
        if (i == at) {
            k.push_back(knot);
            a.push_back(knot_in);
            b.push_back(knot_out);
        }
    }
    if (!installBezierArrays(k, a, b, W_ADD)) return false;
    currentKnot = at + 1;
    if (sizes.size() > 1) {
        int64_t s = 0;
        for (size_t l = 0; l < sizes.size(); ++l) {
            if (int64_t(at) < s + int64_t(sizes[l])) {
                _setNumPtsOfLoop(int32_t(l), sizes[l] + 1);
                break;
            }
            s += sizes[l];
        }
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
    const std::vector<uint32_t> sizes = loopSizes();
    int32_t s = -1, next = -1;
    auto nextOf = [&](int32_t i) {
        int32_t first = 0, last = n - 1;
        int64_t at = 0;
        if (sizes.size() > 1)
            for (uint32_t size : sizes) {
                if (int64_t(i) < at + int64_t(size)) {
                    first = int32_t(at);
                    last = int32_t(std::min<int64_t>(at + size, n) - 1);
                    break;
                }
                at += size;
            }
        return i == last ? first : i + 1;
    };
    if (currentKnot >= 0 && currentKnot < n && samePoint(viewKnot(currentKnot), start) &&
        samePoint(viewKnot(nextOf(currentKnot)), end)) {
        s = currentKnot;
    } else {
        for (int32_t i = 0; i < n && s < 0; ++i)
            if (samePoint(viewKnot(i), start) && samePoint(viewKnot(nextOf(i)), end)) s = i;
    }
    if (s < 0) {
        // No such segment: nothing changes.
        currentKnot = -1;
        return;
    }
    next = nextOf(s);
    const FLOAT_POINT c1 = out->viewPoint(s), c2 = in->viewPoint(next);
    FLOAT_POINT new_out_s = c1, new_in_next = c2, knot = p, knot_in, knot_out;
    if (std::hypot(c1.x - start.x, c1.y - start.y) >= 0.1f || std::hypot(c2.x - end.x, c2.y - end.y) >= 0.1f) {
        BEZIER_LINE line;
        line.set(c1, start, end, c2);
        line.splitAtPoint(p, c1, start, end, c2, new_out_s, knot_in, knot_out, new_in_next);
    } else {
        knot = footOn(start, end, p);
        knot_in = knot_out = knot;
    }
    out->setPoint(s, new_out_s);
    in->setPoint(next, new_in_next);
    currentKnot = s;
    if (!_addBezierKnotBetween(start, end, knot, knot_in, knot_out)) {
        // Put the neighbours' controls back: the curve is unchanged.
        NESTED_LEVEL undo;
        FLOAT_POINT_ARRAY *in_now = inControls(), *out_now = outControls();
        if (out_now == out) out->setPoint(s, c1);
        if (in_now == in) in->setPoint(next, c2);
        return;
    }
    updateOnLayer();
}

void POLYCUR::deleteBezierCurveKnot(const FLOAT_POINT &, BBOX &damage, const Boolean)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    if (viewKnotArray() == nullptr) return;
    const int32_t n = viewKnotCount();
    compBBox();
    FLOAT_BBOX box;
    viewBBox(box);
    editStartBox = truncated(box);
    damage = editStartBox;
    if (in == nullptr || out == nullptr || currentKnot < 0 || currentKnot >= n || in->viewMemberCount() < n ||
        out->viewMemberCount() < n)
        return;
    updateOnLayer();
    currentLoop = 0;
    const std::vector<uint32_t> sizes = loopSizes();
    std::vector<FLOAT_POINT> k, a, b;
    for (int32_t i = 0; i < n; ++i) {
        if (i == currentKnot) continue;
        k.push_back(viewKnot(i));
        a.push_back(in->viewPoint(i));
        b.push_back(out->viewPoint(i));
    }
    if (!installBezierArrays(k, a, b, W_DELETE)) return;
    if (sizes.size() > 1) {
        int64_t s = 0;
        for (size_t l = 0; l < sizes.size(); ++l) {
            if (int64_t(currentKnot) < s + int64_t(sizes[l])) {
                _setNumPtsOfLoop(int32_t(l), sizes[l] - 1);
                currentLoop = int32_t(l);
                break;
            }
            s += sizes[l];
        }
    }
    updateOnLayer();
}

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
        if (samePoint(viewKnot(j), curr_point)) i = j;
    if (i < 0) return;
    const std::vector<uint32_t> sizes = loopSizes();
    int32_t w = 0, o = n - 1;
    if (sizes.size() > 1) {
        int64_t s = 0;
        for (uint32_t size : sizes) {
            if (int64_t(i) < s + int64_t(size)) {
                w = int32_t(s);
                o = int32_t(std::min<int64_t>(s + size, n) - 1);
                break;
            }
            s += size;
        }
    }
    const int32_t prev = i == w ? o : i - 1, next = i == o ? w : i + 1;
    std::vector<int32_t> picked;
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
    const int32_t m = int32_t(picked.size());
    FLOAT_POINT_ARRAY *sk = checkedNew<FLOAT_POINT_ARRAY>(W_NOTE, k.data(), m, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *sa = sk == nullptr ? nullptr : checkedNew<FLOAT_POINT_ARRAY>(W_NOTE, a.data(), m, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *sb = sa == nullptr ? nullptr : checkedNew<FLOAT_POINT_ARRAY>(W_NOTE, b.data(), m, FLOAT_POINT_ARRAY::newArgs());
    if (sb == nullptr) {
        delete sk;
        delete sa;
        return;
    }
    subCurveKnots = sk;
    const uint32_t loops = viewStoredLoopCount();
    PERSD_ARRAY *loop_sizes = viewLoopSizes();
    const int16_t mode = segWindowMode;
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
    segWindowMode = mode == SEG_MODE_NO_CLOSING ? SEG_MODE_WHOLE : mode;
    delete sa;
    delete sb;
}

void POLYCUR::compBezierKnotMoveDamage(const FLOAT_POINT &, BBOX &damage)
{
    CALL_GUARD guard;
    const float scale = rbandScale;
    const int32_t t = !(scale > 0.0f) || !std::isfinite(scale) ? 3 : truncToInt32(std::min(std::ceil(3.0f / scale), 65536.0f));
    recordBox = TRUE;
    damage = editStartBox;
    compBBox();
    FLOAT_BBOX box;
    viewBBox(box);
    unite(damage, truncated(box));
    if (handleShape != nullptr) {
        BBOX handle;
        handleShape->viewBBox(handle);
        if (!handle.isEmpty()) unite(damage, BBOX(handle.top - 1, handle.left - 1, handle.right + 1, handle.bottom + 1));
    }
    if (!damage.isEmpty()) damage = BBOX(damage.top - t, damage.left - t, damage.right + t, damage.bottom + t);
}

Boolean POLYCUR::_hitTestKnots(const FLOAT_POINT &pt, FLOAT_POINT &seg_start, FLOAT_POINT &seg_end,
                               FLOAT_POINT &nearest)
{
    CALL_GUARD guard;
    if (!viewShowKnotsSetting()) return FALSE;
    knotFound = FALSE;
    const float tol = rbandScale > 0.0f ? 2.0f / rbandScale : 2.0f;
    const int32_t n = viewKnotCount();
    if (n == 0) return FALSE;
    if (n == 1) {
        const FLOAT_POINT k = viewKnot(0);
        seg_start = seg_end = nearest = k;
        currentKnot = 0;
        knotFound = (k.x - 3.5f <= pt.x && pt.x < k.x + 3.5f && k.y - 3.5f <= pt.y && pt.y < k.y + 3.5f) ? TRUE : FALSE;
        return knotFound;
    }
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
        const std::vector<uint32_t> sizes = loopSizes();
        int64_t first = 0;
        for (uint32_t size : sizes) {
            const int64_t last = std::min<int64_t>(first + size, n) - 1;
            for (int64_t i = first; i <= last; ++i) {
                const int32_t e = int32_t(i == last ? first : i + 1);
                const FLOAT_POINT c1 = out->viewPoint(int32_t(i)), c2 = in->viewPoint(e);
                const FLOAT_POINT a = viewKnot(int32_t(i)), b = viewKnot(e);
                BEZIER_LINE line;
                line.set(c1, a, b, c2);
                const bool flat = std::fabs(c1.x - a.x) < 0.001f && std::fabs(c1.y - a.y) < 0.001f &&
                                  std::fabs(c2.x - b.x) < 0.001f && std::fabs(c2.y - b.y) < 0.001f;
                consider(line, int32_t(i), e, flat);
            }
            first = last + 1;
            if (first >= n) break;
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
    if (rbandLayer != nullptr) rbandLayer->removeShape(1);
    delete handleShape;
    handleShape = nullptr;
}

void POLYCUR::moveBezierKnotTo(const FLOAT_POINT &point, BBOX &, int32_t a)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray(), *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    if (knots == nullptr || in == nullptr || out == nullptr || a < 0 || a >= n || in->viewMemberCount() < n ||
        out->viewMemberCount() < n || handleShape == nullptr)
        return;
    FLOAT_BBOX box;
    if (recordBox) {
        compBBox();
        viewBBox(box);
        editStartBox = truncated(box);
        recordBox = FALSE;
    }
    const FLOAT_POINT k = knots->viewPoint(a);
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
        _noteBezierCurveChange(knots->viewPoint(a));
    } else if (changedPoint == 1 || changedPoint == 2) {
        compBBox();
        _noteBezierCurveChange(k);
        (changedPoint == 1 ? in : out)->setPoint(a, point);
        compBBox();
        _noteBezierCurveChange(k);
    }
}
