// The PostScript path of a curve: one segment a call, each straight
// segment a lineto and every other visible segment a curveto; smooth
// segments are turned into cubic Bezier segments, explicit Bezier curves
// write their stored controls.  Numbers are written with six decimals in
// the C locale whatever the process locale is.
#include <charconv>
#include <cstring>

#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/polycur.h"

namespace {

// The text of one number as "%f" writes it in the C locale.
char *putFixed(char *at, char *end, float value)
{
    std::to_chars_result r = std::to_chars(at, end, double(value), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? r.ptr : at;
}

char *putText(char *at, char *end, const char *text)
{
    const size_t n = std::strlen(text);
    if (size_t(end - at) < n) return at;
    std::memcpy(at, text, n);
    return at + n;
}

// "x y x y ... op\n" for the points given.
char *putLine(char *at, char *end, std::initializer_list<FLOAT_POINT> points, const char *op)
{
    for (const FLOAT_POINT &p : points) {
        at = putFixed(at, end, p.x);
        at = putText(at, end, " ");
        at = putFixed(at, end, p.y);
        at = putText(at, end, " ");
    }
    at = putText(at, end, op);
    return putText(at, end, "\n");
}

} // namespace

void POLYCUR::_calBezierCntrlPts(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2,
                                 const FLOAT_POINT &p3, FLOAT_POINT &start, FLOAT_POINT &c1, FLOAT_POINT &c2,
                                 FLOAT_POINT &end)
{
    const float sixth = 0.16666667f;
    start = FLOAT_POINT(p1.x, p1.y);
    c1 = FLOAT_POINT(p1.x + (p2.x - p0.x) * sixth, p1.y + (p2.y - p0.y) * sixth);
    c2 = FLOAT_POINT(p2.x - (p3.x - p1.x) * sixth, p2.y - (p3.y - p1.y) * sixth);
    end = FLOAT_POINT(p2.x, p2.y);
}

void POLYCUR::_viewBezlineCntrlPts(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2,
                                   const FLOAT_POINT &p3, FLOAT_POINT &start, FLOAT_POINT &c1, FLOAT_POINT &c2,
                                   FLOAT_POINT &end)
{
    start = p1;
    c1 = p0;
    c2 = p3;
    end = p2;
}

void POLYCUR::collectPSSegments()
{
    psSegments.clear();
    const int32_t n = viewKnotCount();
    if (n < 2) return;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    if (viewCurveFlag() && in != nullptr && out != nullptr && in->viewMemberCount() >= n &&
        out->viewMemberCount() >= n) {
        for (const BEZIER_SEGMENT &seg : bezierSegments())
            if (seg.next != seg.i)
                psSegments.push_back({SEG_BEZLINE, viewKnot(seg.i), out->viewPoint(seg.i), in->viewPoint(seg.next),
                                      viewKnot(seg.next)});
        return;
    }
    const bool closed = isClosed();
    const int32_t count = closed ? n : n - 1;
    for (int32_t s = 0; s < count; ++s) {
        const FLOAT_POINT p1 = viewKnot(s);
        const FLOAT_POINT p2 = viewKnot(s + 1 < n ? s + 1 : 0);
        const FLOAT_POINT p0 = s > 0 ? viewKnot(s - 1) : (closed ? viewKnot(n - 1) : p1);
        const FLOAT_POINT p3 = s + 2 < n ? viewKnot(s + 2) : (closed ? viewKnot((s + 2) % n) : p2);
        PS_SEGMENT seg{segmentKind(s, true), {}, {}, {}, {}};
        if (seg.kind == SEG_BEZLINE)
            _viewBezlineCntrlPts(p0, p1, p2, p3, seg.start, seg.c1, seg.c2, seg.end);
        else
            _calBezierCntrlPts(p0, p1, p2, p3, seg.start, seg.c1, seg.c2, seg.end);
        psSegments.push_back(seg);
    }
}

void POLYCUR::loadPSPathStart(char *buf, int32_t *more)
{
    CALL_GUARD guard;
    if (viewKnotArray() == nullptr || viewKnotCount() < 2) return;
    collectPSSegments();
    psCounter = 0;
    psSubpathOpen = FALSE;
    std::strcpy(buf, "%% start a new path\n");
    *more = 1;
}

void POLYCUR::loadPSPathNext(char *buf, int32_t *more)
{
    if (psCounter >= psSegments.size()) {
        *more = 0;
        return;
    }
    const PS_SEGMENT &seg = psSegments[psCounter++];
    *more = 1;
    buf[0] = '\0';
    if (seg.kind == SEG_INVISIBLE) {
        // A gap: the next visible segment starts a new subpath of its own.
        psSubpathOpen = FALSE;
        return;
    }
    char *at = buf, *end = buf + PS_PATH_LINE_BYTES - 1;
    if (!psSubpathOpen) {
        at = putLine(at, end, {seg.start}, "moveto");
        psSubpathStart = seg.start;
        psSubpathOpen = TRUE;
    }
    if (seg.kind == SEG_STRAIGHT)
        at = putLine(at, end, {seg.end}, "lineto");
    else
        at = putLine(at, end, {seg.c1, seg.c2, seg.end}, "curveto");
    if (seg.end.x == psSubpathStart.x && seg.end.y == psSubpathStart.y) {
        at = putText(at, end, "closepath\n");
        psSubpathOpen = FALSE;
    }
    *at = '\0';
}
