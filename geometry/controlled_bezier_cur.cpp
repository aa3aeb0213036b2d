/*
 * Builds and edits a Bézier curve knot by knot from pointer and key events. A press starts a path,
 * appends a knot, or picks a knot, handle or point on the curve depending on the modifier keys,
 * and the drags that follow move what was picked. While building, the knots and their out and in
 * controls live in three parallel vectors. The shape's own arrays are borrowed to draw single band
 * segments, so _commitKnotLists copies the full lists back after such drawing. Closing stores the
 * lists in the arrays and empties them; UnterminateConstruction reads them back.
 */
#include "geometry/controlled_bezier_cur.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "platform/key_state.h"

namespace {

constexpr int16_t DOWN_EVENT_KIND = 1;

const char W_BEZ_START[] = "CONTROLLED_BEZIER_CUR::_startConstruction( LONG_POINT& first_point )";
const char W_BEZ_BAND[] = "CONTROLLED_BEZIER_CUR::_setBandSegment( )";
const char W_BEZ_COMMIT[] = "CONTROLLED_BEZIER_CUR::_commitKnotLists( )";
const char W_BEZ_CONTROL[] = "CONTROLLED_BEZIER_CUR::_setControlLine( )";
const char W_BEZ_REOPEN[] = "CONTROLLED_BEZIER_CUR::UnterminateConstruction( )";
const char W_BEZ_DUPLICATE[] = "CONTROLLED_BEZIER_CUR::duplicate( GEOM_COMP **controlled_cur_ptr_ptr )";

// Hit radius in canvas units, on x and y separately.
constexpr float HIT_RADIUS = 3.0f;
// Samples per segment of the on-curve hit test.
constexpr int32_t CURVE_SAMPLES = 64;
constexpr int16_t KEY_ALT_CODE = -1;
// The control line sits at this ordinal of the rubber-band layer.
constexpr int32_t CONTROL_LINE_ORDINAL = 1;

PERS_TYPE_REGISTRAR bezierCurRegistrar(CONTROLLED_BEZIER_CUR_TYPE, buildPersObject<CONTROLLED_BEZIER_CUR>);

bool samePoint(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

FLOAT_POINT untagged(const FLOAT_POINT &p) { return FLOAT_POINT(p.x, p.y); }

FLOAT_POINT mirrored(const FLOAT_POINT &knot, const FLOAT_POINT &p)
{
    // Reflects p through the knot: knot (10,10) and p (13,8) give (7,12).
    return FLOAT_POINT(2.0f * knot.x - p.x, 2.0f * knot.y - p.y);
}

FLOAT_POINT cubicAt(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &c, const FLOAT_POINT &d, float t)
{
    // The four weights add up to 1. At t = 0.5 they are 0.125, 0.375, 0.375 and 0.125; at 0 and 1
    // the result is a and d.
    const float u = 1.0f - t;
    const float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
    return FLOAT_POINT(w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

void CONTROLLED_BEZIER_CUR::setUpMembers()
{
    if (errorPending()) return;
    setShowKnotsSetting(TRUE);
    // Without a host, bred and canvas keep the values they had.
    if (SHAPE_HOST *host = currentShapeHost()) host->viewCurrentEditor(&bred, &canvas);
}

void CONTROLLED_BEZIER_CUR::refreshInvZoom()
{
    // Without a canvas the ratio stays what it was set to (1 at first).
    SHAPE_HOST *host = currentShapeHost();
    if (canvas != nullptr && host != nullptr) {
        const float ratio = host->viewCanvasZoomRatio(canvas);
        // Here and in setZoomRatio a ratio is taken only when positive and finite, which keeps
        // zero and NaN out of the division below.
        if (ratio > 0.0f && std::isfinite(ratio)) zoomRatio = ratio;
    }
    invZoom = 1.0f / zoomRatio;
}

bool CONTROLLED_BEZIER_CUR::passedToViewTool(V787_EVENT &event)
{
    SHAPE_HOST *host = currentShapeHost();
    const int32_t kind = host != nullptr ? host->viewCurrentViewToolKind() : 0;
    if (kind == VIEW_TOOL_ZOOM_IN || kind == VIEW_TOOL_ZOOM_OUT) {
        // The zoom acts on the press alone, but other events are swallowed too, so that a drag
        // with a zoom tool does not edit the curve.
        if (event.viewKind() == DOWN_EVENT_KIND) host->performCurrentViewTool();
        return true;
    }
    if (kind == VIEW_TOOL_GRABBER) {
        host->passToViewTool(event, bred);
        return true;
    }
    return false;
}

CONTROLLED_BEZIER_CUR::CONTROLLED_BEZIER_CUR(Boolean closed) : POLYCUR(newArgs())
{
    CALL_GUARD guard;
    if (errorPending()) return;
    setUpMembers();
    body[analytic_body::CLOSED] = closed ? 1 : 0;
}

CONTROLLED_BEZIER_CUR::CONTROLLED_BEZIER_CUR(const ImplConstr &args) : POLYCUR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    if (file != nullptr)
        upgradeLevel(CONTROLLED_BEZIER_CUR_TYPE, CONTROLLED_BEZIER_CUR_BODY_BYTES,
                     CONTROLLED_BEZIER_CUR_REF_BYTES / 4 - 1);
    if (errorPending()) return;
    setUpMembers();
    body[analytic_body::CLOSED] = 1;
}

CONTROLLED_BEZIER_CUR::~CONTROLLED_BEZIER_CUR()
{
    // The flag is shared by the whole process, so it is cleared only if this curve is the one
    // being built.
    if (underConstruction) constructionFlag = FALSE;
    // The layer must let go of the line before it is deleted, or it would be left holding a dead
    // pointer.
    if (controlLine != nullptr && rbandLayer != nullptr) rbandLayer->removeShape(controlLine, CONTROL_LINE_ORDINAL);
    delete controlLine;
    controlLine = nullptr;
}

void CONTROLLED_BEZIER_CUR::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<CONTROLLED_BEZIER_CUR>(this, copy_ptr, W_BEZ_DUPLICATE, [] {
        return new (std::nothrow) CONTROLLED_BEZIER_CUR(FALSE);
    });
}

Boolean CONTROLLED_BEZIER_CUR::setZoomRatio(float ratio)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(ratio > 0.0f) || !std::isfinite(ratio)) return FALSE;
    zoomRatio = ratio;
    // With a canvas and a host, this replaces the ratio just set by the canvas's own, if that one
    // is usable. The given value lasts only without them.
    refreshInvZoom();
    return TRUE;
}

void CONTROLLED_BEZIER_CUR::viewBandPoints(FLOAT_POINT out[6]) const
{
    out[0] = prevOut;
    out[1] = prevKnot;
    out[2] = prevIn;
    out[3] = lastOut;
    out[4] = lastKnot;
    out[5] = lastIn;
}

// ---------------------------------------------------------------------------
// Hit tests and marks

bool CONTROLLED_BEZIER_CUR::near(const FLOAT_POINT &a, const FLOAT_POINT &b) const
{
    // The test area is a square, not a circle. At a zoom ratio of 2, invZoom is 0.5: points 6
    // apart on x measure 3 and still hit, points 7 apart measure 3.5 and miss.
    return std::fabs(a.x * invZoom - b.x * invZoom) <= HIT_RADIUS && std::fabs(a.y * invZoom - b.y * invZoom) <= HIT_RADIUS;
}

int32_t CONTROLLED_BEZIER_CUR::findKnot(const FLOAT_POINT &p) const
{
    // Where knots overlap, the one with the lowest index wins.
    for (size_t i = 0; i < knots.size(); ++i)
        if (near(knots[i], p)) return int32_t(i);
    return -1;
}

int32_t CONTROLLED_BEZIER_CUR::findHandle(const FLOAT_POINT &p) const
{
    // Handles can be hit only while a control line exists, and they are those of the knot it was
    // made for. The results 0 and 2 follow the order out, knot, in; the out handle wins if both
    // are in reach.
    if (controlLine == nullptr) return -1;
    if (near(selOut, p)) return 0;
    if (near(selIn, p)) return 2;
    return -1;
}

int32_t CONTROLLED_BEZIER_CUR::findSegment(const FLOAT_POINT &p) const
{
    // Within the radius of the flattened segment, on x and y separately:
    // the nearest point of each chord is tested.
    // A one-knot curve is its knot.
    if (knots.size() == 1) return near(knots[0], p) ? 0 : -1;
    for (int32_t s = 0; s + 1 < int32_t(knots.size()); ++s) {
        // Segment s leaves knot s by its out control and enters knot s + 1 by that knot's in
        // control. The closing stretch from the last knot to the first is not tested.
        const FLOAT_POINT &a = knots[size_t(s)], &b = outs[size_t(s)], &c = ins[size_t(s) + 1], &d = knots[size_t(s) + 1];
        FLOAT_POINT from = a;
        for (int32_t k = 1; k <= CURVE_SAMPLES; ++k) {
            const FLOAT_POINT to = cubicAt(a, b, c, d, float(k) / float(CURVE_SAMPLES));
            const float vx = to.x - from.x, vy = to.y - from.y, len2 = vx * vx + vy * vy;
            // Position along the chord of the point nearest to p. A chord of zero length uses its
            // start, which avoids dividing by zero.
            float t = len2 > 0.0f ? ((p.x - from.x) * vx + (p.y - from.y) * vy) / len2 : 0.0f;
            // Keeps the tested point on the chord: for a chord from (0,0) to (4,0) and p at (6,1),
            // t is 1.5, becomes 1, and (4,0) is tested.
            t = std::clamp(t, 0.0f, 1.0f);
            if (near(FLOAT_POINT(from.x + t * vx, from.y + t * vy), p)) return s;
            from = to;
        }
    }
    return -1;
}

void CONTROLLED_BEZIER_CUR::toggleMark(const FLOAT_POINT &knot)
{
    // The mark is placed with invZoom, so callers refresh it first; a stale value would put the
    // mark in the wrong spot.
    if (rbandLayer != nullptr) rbandLayer->drawKnotMark(FLOAT_POINT(knot.x * invZoom, knot.y * invZoom));
}

void CONTROLLED_BEZIER_CUR::redraw()
{
    setChanged(TRUE);
    if (rbandLayer != nullptr) rbandLayer->updateShape(this, TRUE);
}

// ---------------------------------------------------------------------------
// Arrays, band and control line

void CONTROLLED_BEZIER_CUR::dropArrays()
{
    FLOAT_POINT_ARRAY *old = viewKnotArray();
    // The shape is detached from the array before the delete, so it does not point at freed memory
    // meanwhile.
    setKnotArray(nullptr);
    delete old;
    setControlArrays(nullptr, nullptr);
}

bool CONTROLLED_BEZIER_CUR::installArrays(const std::vector<FLOAT_POINT> &k, const std::vector<FLOAT_POINT> &o,
                                          const std::vector<FLOAT_POINT> &i, const char *where)
{
    const int32_t n = int32_t(k.size());
    // All three arrays are made before the old ones are dropped, so a failure leaves the curve as
    // it was. Each is tried only if the one before it succeeded, so a null ia stands for a failure
    // anywhere in the chain.
    FLOAT_POINT_ARRAY *ka = checkedNew<FLOAT_POINT_ARRAY>(where, k.data(), n, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *oa = ka == nullptr ? nullptr : checkedNew<FLOAT_POINT_ARRAY>(where, o.data(), n, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *ia = oa == nullptr ? nullptr : checkedNew<FLOAT_POINT_ARRAY>(where, i.data(), n, FLOAT_POINT_ARRAY::newArgs());
    if (ia == nullptr || errorPending()) {
        NESTED_LEVEL cleanup;
        delete ka;
        delete oa;
        delete ia;
        return false;
    }
    dropArrays();
    setKnotArray(ka);
    // The in controls go first here, the reverse of this method's own parameter order.
    setControlArrays(ia, oa);
    compBBox();
    return true;
}

void CONTROLLED_BEZIER_CUR::_setBandSegment(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2,
                                            const FLOAT_POINT &p3, const FLOAT_POINT &p4, const FLOAT_POINT &p5,
                                            bool mark)
{
    CALL_GUARD guard;
    // The band's segment runs from p1 with p2 after it to p4 with p3 before
    // it; the base draws an open two-knot curve both ways.
    if (!installArrays({p1, p4}, {p0, p3}, {p2, p5}, W_BEZ_BAND)) return;
    refreshInvZoom();
    if (mark) toggleMark(p4);
    // The arrays now hold just the two knots of this segment, not the whole curve;
    // _commitKnotLists restores the lists and sets this again.
    knotsShown = FALSE;
    redraw();
}

void CONTROLLED_BEZIER_CUR::setBandToSegment(int32_t from, int32_t to, bool mark)
{
    _setBandSegment(outs[size_t(from)], knots[size_t(from)], ins[size_t(from)], outs[size_t(to)], knots[size_t(to)],
                    ins[size_t(to)], mark);
}

void CONTROLLED_BEZIER_CUR::setBandFromLast()
{
    _setBandSegment(prevOut, prevKnot, prevIn, lastOut, lastKnot, lastIn, false);
}

void CONTROLLED_BEZIER_CUR::_commitKnotLists()
{
    CALL_GUARD guard;
    // Two knots are stored in reverse, knot 1 first, so at this count an array index is not a list
    // index. _closeCurve stores them in list order instead.
    if (knots.size() == 2) {
        if (!installArrays({knots[1], knots[0]}, {outs[1], outs[0]}, {ins[1], ins[0]}, W_BEZ_COMMIT)) return;
    } else if (!installArrays(knots, outs, ins, W_BEZ_COMMIT)) {
        return;
    }
    knotsShown = TRUE;
}

void CONTROLLED_BEZIER_CUR::removeControlLine()
{
    if (controlLine == nullptr) return;
    setChanged(TRUE);
    if (rbandLayer != nullptr) rbandLayer->removeShape(controlLine, CONTROL_LINE_ORDINAL);
    delete controlLine;
    // With no line, findHandle finds nothing and the drag handler does nothing.
    controlLine = nullptr;
}

void CONTROLLED_BEZIER_CUR::_setControlLine(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in)
{
    CALL_GUARD guard;
    // The old line goes first, so a failure below leaves the curve without a control line rather
    // than with an outdated one.
    removeControlLine();
    BEZIER_CNTRL_LINE *line = checkedNew<BEZIER_CNTRL_LINE>(W_BEZ_CONTROL, out, knot, in);
    if (line == nullptr) return;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete line;
        return;
    }
    controlLine = line;
    controlLine->setChanged(TRUE);
    if (rbandLayer != nullptr) rbandLayer->addShape(controlLine, CONTROL_LINE_ORDINAL);
    controlLine->showKnots();
    // These are the positions findHandle tests, so they change together with the line on show.
    selOut = out;
    selKnot = knot;
    selIn = in;
}

void CONTROLLED_BEZIER_CUR::_viewKnotAt(int32_t index, FLOAT_POINT &out, FLOAT_POINT &knot, FLOAT_POINT &in) const
{
    // The index is not checked here; callers must pass one from 0 to knotCount - 1.
    out = outs[size_t(index)];
    knot = knots[size_t(index)];
    in = ins[size_t(index)];
}

void CONTROLLED_BEZIER_CUR::_selectKnot(int32_t index)
{
    selectedKnot = index;
    FLOAT_POINT o, k, i;
    _viewKnotAt(index, o, k, i);
    _setControlLine(o, k, i);
}

void CONTROLLED_BEZIER_CUR::_addKnotAtEnd(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in)
{
    // The three lists must grow together, as every index is used on all of them.
    knots.push_back(untagged(knot));
    outs.push_back(untagged(out));
    ins.push_back(untagged(in));
    // Taken before the count goes up, this is the new knot's index: with two knots present, the
    // third gets index 2.
    selectedKnot = knotCount;
    ++knotCount;
}

// After an edit of the last two knots the band points follow the lists.
void CONTROLLED_BEZIER_CUR::syncBandAfterEdit()
{
    if (knotCount < 1) return;
    // With three knots, the last points come from index 2 and the previous ones from index 1. A
    // lone knot serves as both.
    _viewKnotAt(knotCount - 1, lastOut, lastKnot, lastIn);
    if (knotCount >= 2)
        _viewKnotAt(knotCount - 2, prevOut, prevKnot, prevIn);
    else {
        prevOut = lastOut;
        prevKnot = lastKnot;
        prevIn = lastIn;
    }
}

// ---------------------------------------------------------------------------
// Starting, appending, finishing

// The body's flags and the picks of a curve that is built again.
void CONTROLLED_BEZIER_CUR::enterConstruction()
{
    body[polycur_body::BEZIER_FLAG] = 1;
    // The curve counts as open while it is built; _closeCurve sets the flag again.
    body[analytic_body::CLOSED] = 0;
    setSegWindowMode(SEG_MODE_RUN);
    knotDragged = FALSE;
    handleSide = 0;
    knotsShown = FALSE;
}

void CONTROLLED_BEZIER_CUR::_startConstruction(const FLOAT_POINT &first_point)
{
    CALL_GUARD guard;
    const FLOAT_POINT p = untagged(first_point);
    enterConstruction();
    setChanged(TRUE);
    try {
        // Both controls start on the knot itself, so it has no visible handles until a drag pulls
        // them out.
        knots.assign(1, p);
        outs.assign(1, p);
        ins.assign(1, p);
    } catch (const std::bad_alloc &) {
        // Clearing all three keeps their lengths equal if only some of the assignments succeeded.
        knots.clear();
        outs.clear();
        ins.clear();
        reportOutOfMemory(W_BEZ_START);
        return;
    }
    refreshInvZoom();
    toggleMark(p);
    _setControlLine(p, p, p);
    // Leaving here means the curve is not yet marked as under construction, and the shared flag is
    // not raised.
    if (errorPending()) return;
    // The previous points must be set as well, because the first appended knot shifts the last
    // points into them.
    lastOut = lastIn = prevIn = prevOut = prevKnot = lastKnot = p;
    // A new path has no step to undo, whatever the last one was.
    undoState = 2;
    dragMode = MODE_NONE;
    knotCount = 1;
    selectedKnot = 0;
    underConstruction = TRUE;
    constructionFlag = TRUE;
    setShowKnotsSetting(TRUE);
    _commitKnotLists();
}

void CONTROLLED_BEZIER_CUR::appendKnot(const FLOAT_POINT &p)
{
    CALL_GUARD guard;
    handleSide = 0;
    knotDragged = FALSE;
    // The old last knot is saved before it is overwritten; the controls below follow the same
    // order. Reversed, the new band segment would start and end at the same point.
    prevKnot = lastKnot;
    lastKnot = p;
    undoState = 0;
    dragMode = MODE_APPEND;
    downOut = downKnot = downIn = p;
    prevOut = lastOut;
    prevIn = lastIn;
    lastIn = lastOut = p;
    _addKnotAtEnd(lastOut, lastKnot, lastIn);
    _setBandSegment(prevOut, prevKnot, prevIn, lastOut, lastKnot, lastIn);
    if (errorPending()) return;
    // Drawing the band left only the newest segment in the arrays, so the full lists are put back
    // before the control line is shown.
    _commitKnotLists();
    if (errorPending()) return;
    _setControlLine(lastOut, lastKnot, lastIn);
}

void CONTROLLED_BEZIER_CUR::pullLastHandles(const FLOAT_POINT &p)
{
    CALL_GUARD guard;
    // A lone knot has no segment to draw, only handles.
    const bool band = knotCount >= 2;
    // Drawn once with the old handles and again after the change, so the members must not be
    // altered before this call.
    if (band) setBandFromLast();
    if (errorPending()) return;
    lastOut = p;
    // The in control mirrors the out control about the knot, which keeps the curve smooth there.
    lastIn = mirrored(lastKnot, p);
    outs.back() = lastOut;
    ins.back() = lastIn;
    if (band) setBandFromLast();
    if (errorPending()) return;
    _setControlLine(lastOut, lastKnot, lastIn);
}

void CONTROLLED_BEZIER_CUR::pullInsertedHandles(const FLOAT_POINT &p)
{
    CALL_GUARD guard;
    const int32_t i = selectedKnot;
    if (i < 0 || i >= knotCount) return;
    const FLOAT_POINT k = knots[size_t(i)];
    outs[size_t(i)] = p;
    ins[size_t(i)] = mirrored(k, p);
    // The saved previous points are copies of the next-to-last knot and would go stale. With three
    // knots and i = 1, this is that knot.
    if (i == knotCount - 2) {
        prevOut = outs[size_t(i)];
        prevIn = ins[size_t(i)];
    }
    // Moving a knot's controls reshapes the segments on both sides; a knot at either end has just
    // one.
    if (i > 0) setBandToSegment(i - 1, i, false);
    if (!errorPending() && i + 1 < knotCount) setBandToSegment(i, i + 1, false);
    if (errorPending()) return;
    _setControlLine(outs[size_t(i)], k, ins[size_t(i)]);
}

Boolean CONTROLLED_BEZIER_CUR::finishConstruction()
{
    // Lets a double click or Return with no path under way report that nothing was completed.
    if (!underConstruction || knots.empty()) return FALSE;
    _closeCurve();
    return TRUE;
}

void CONTROLLED_BEZIER_CUR::_closeCurve()
{
    CALL_GUARD guard;
    refreshInvZoom();
    toggleMark(knots.front());
    if (knotCount > 1) {
        const int32_t last = knotCount - 1;
        _setBandSegment(lastOut, lastKnot, lastIn, outs[0], knots[0], ins[0]);
        // Walks the segments in order and toggles the mark at the far knot of each. With three
        // knots these are 0 to 1 and 1 to 2; the calls before and after the loop draw the closing
        // segment from 2 to 0.
        for (int32_t i = 1; i <= last && !errorPending(); ++i) setBandToSegment(i - 1, i, true);
        if (!errorPending()) _setBandSegment(lastOut, lastKnot, lastIn, outs[0], knots[0], ins[0]);
        // The lists are still intact and the curve is still under construction at this point.
        if (errorPending()) return;
    }
    removeControlLine();
    // A one-knot curve keeps its knot too, so that it can be reopened.
    if (!installArrays(knots, outs, ins, W_BEZ_COMMIT)) return;
    body[analytic_body::CLOSED] = 1;
    compBBox();
    redraw();
    knotDragged = FALSE;
    handleSide = 0;
    dragMode = MODE_FINISH;
    undoState = 0;
    underConstruction = FALSE;
    constructionFlag = FALSE;
    // Emptied only after the arrays hold the points, since until then the lists are the full
    // record. Starting or reopening a path sets knotCount anew.
    knots.clear();
    outs.clear();
    ins.clear();
}

void CONTROLLED_BEZIER_CUR::endConstruction()
{
    setSegWindowMode(SEG_MODE_WHOLE);
    // Must be tested before underConstruction is cleared, or the shared flag would stay raised.
    if (underConstruction) constructionFlag = FALSE;
    underConstruction = FALSE;
    setBandEnabled(TRUE);
    setChanged(TRUE);
}

void CONTROLLED_BEZIER_CUR::UnterminateConstruction()
{
    CALL_GUARD guard;
    // During construction the lists are the current state, and reading the arrays back could
    // replace them with a lone band segment.
    if (underConstruction) return;
    // The stored arrays are the knots: a curve read from a file was never
    // built here.  A damaged curve may hold fewer controls than knots:
    // only whole knots come back, and a curve without one stays finished.
    FLOAT_POINT_ARRAY *k = viewKnotArray(), *o = outControls(), *i = inControls();
    // With 4 knots, 4 out controls and 3 in controls, n is 3 and the fourth knot is left out.
    const int32_t n = std::min({k == nullptr ? 0 : k->viewMemberCount(), o == nullptr ? 0 : o->viewMemberCount(),
                                i == nullptr ? 0 : i->viewMemberCount()});
    if (n < 1) return;
    // Read into temporary lists, so running out of memory leaves the curve finished and its
    // members untouched. The swaps further down do not allocate.
    std::vector<FLOAT_POINT> read_knots, read_outs, read_ins;
    try {
        for (int32_t j = 0; j < n; ++j) {
            read_knots.push_back(untagged(k->viewPoint(j)));
            read_outs.push_back(untagged(o->viewPoint(j)));
            read_ins.push_back(untagged(i->viewPoint(j)));
        }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_BEZ_REOPEN);
        return;
    }
    enterConstruction();
    underConstruction = TRUE;
    constructionFlag = TRUE;
    setShowKnotsSetting(TRUE);
    redraw();
    knots.swap(read_knots);
    outs.swap(read_outs);
    ins.swap(read_ins);
    knotCount = n;
    // Needs both the swapped lists and the new knotCount, as it indexes from the end.
    syncBandAfterEdit();
    // The selection may date from a longer list; it is moved to the last knot that came back.
    if (selectedKnot >= n) selectedKnot = n - 1;
    _commitKnotLists();
    redraw();
}

// ---------------------------------------------------------------------------
// Events

void CONTROLLED_BEZIER_CUR::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (passedToViewTool(event)) return;
    const FLOAT_POINT p = untagged(event.viewPosition());
    const bool alt = event.viewFirstKey() == KEY_ALT_CODE;
    const bool shift = event.isShift() != FALSE;
    refreshInvZoom();
    pressed = TRUE;
    if (!underConstruction) {
        // With Alt held, a press does not begin a path.
        if (alt) return;
        lastKnot = p;
        knotDragged = FALSE;
        _startConstruction(p);
        return;
    }
    // From here the first match decides: a knot with Alt and Shift, the curve with Shift, a knot
    // with Alt, a plain knot, a handle, and last a new knot on empty ground.
    const int32_t knot = findKnot(p);
    if (alt && event.viewSecondKey() == EVENT_KEY_SHIFT && knot >= 0) {
        undoState = 0;
        return;
    }
    if (shift) {
        const int32_t segment = findSegment(p);
        if (segment >= 0) {
            // A lone knot has no segment to insert into, so Shift on it adds nothing.
            if (knotCount > 1) {
                insertedOnCurve = TRUE;
                int32_t after = knotCount == 2 ? 0 : segment;
                // The index must stay below the last knot, so that the new knot has a neighbour on
                // both sides.
                if (after == knotCount - 1) --after;
                hitKnot = after;
                _insertKnotAfter(after, p, p, p);
                undoState = 0;
                dragMode = MODE_INSERT;
                downOut = downKnot = downIn = p;
            }
            return;
        }
    }
    if (alt && knot >= 0) {
        // The last remaining knot is not deleted.
        if (knotCount > 1) {
            // Makes the drag handler ignore movement until the next press, as the picked knot is
            // going away.
            pressed = FALSE;
            undoState = 0;
            dragMode = MODE_DELETE;
            hitKnot = knot;
            // Must come before the deletion, while the index still refers to this knot.
            _viewKnotAt(knot, downOut, downKnot, downIn);
            _deleteKnot(knot);
        }
        return;
    }
    if (knot >= 0) {
        hitKnot = knot;
        undoState = 0;
        selectedKnot = knot;
        knotDragged = TRUE;
        dragMode = MODE_MOVE_KNOT;
        _viewKnotAt(knot, downOut, downKnot, downIn);
        // The after-state starts equal to the before-state, so a press without a drag records no
        // movement.
        upOut = downOut;
        upKnot = downKnot;
        upIn = downIn;
        _selectKnot(knot);
        return;
    }
    // Handles are tested after knots. A fresh knot has both handles lying on it, so a press there
    // moves the knot.
    const int32_t handle = findHandle(p);
    if (handle >= 0) {
        hitHandle = handle;
        hitKnot = selectedKnot;
        handleSide = alt ? 2 : 1;
        undoState = 0;
        dragMode = alt ? MODE_MOVE_HANDLE_LINKED : MODE_MOVE_HANDLE;
        _viewKnotAt(selectedKnot, downOut, downKnot, downIn);
        upOut = downOut;
        upKnot = downKnot;
        upIn = downIn;
        return;
    }
    if (samePoint(p, lastKnot) || alt) return;
    appendKnot(p);
}

void CONTROLLED_BEZIER_CUR::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (passedToViewTool(event)) return;
    // Skips drags that belong to no press, and those after a deletion.
    if (!pressed) return;
    refreshInvZoom();
    if (!underConstruction || controlLine == nullptr) return;
    const FLOAT_POINT p = untagged(event.viewPosition());
    if (event.viewFirstKey() == KEY_ALT_CODE) {
        // Alt is read at every drag event, so pressing or releasing it midway switches between
        // linked and single handle movement.
        if (handleSide > 0) {
            dragMode = MODE_MOVE_HANDLE_LINKED;
            _moveHandle(p, true, false);
            // Both handles as they are after the drag, for the redo.
            _viewKnotAt(selectedKnot, upOut, upKnot, upIn);
        }
        return;
    }
    if (knotDragged) {
        _moveKnot(p);
        if (errorPending()) return;
        _viewKnotAt(hitKnot, upOut, upKnot, upIn);
        // The moved knot may be one of the last two, whose copies feed the next band segment.
        syncBandAfterEdit();
    } else if (handleSide >= 1) {
        dragMode = MODE_MOVE_HANDLE;
        _moveHandle(p, false, false);
        _viewKnotAt(selectedKnot, upOut, upKnot, upIn);
    } else if (insertedOnCurve) {
        pullInsertedHandles(p);
    } else {
        // Reached when the press started the path or appended a knot: dragging on pulls the
        // handles out of that newest knot.
        pullLastHandles(p);
    }
    // Handle pulling leaves a single band segment in the arrays; this puts the whole curve back.
    if (!errorPending()) _commitKnotLists();
}

void CONTROLLED_BEZIER_CUR::handleEvent(UP_EVENT &event, Boolean *completed)
{
    *completed = FALSE;
    SHAPE_HOST *host = currentShapeHost();
    if (host != nullptr && host->viewCurrentViewToolKind() == VIEW_TOOL_GRABBER) {
        host->passToViewTool(event, bred);
        return;
    }
    // Clears the picks so that the next drag depends on its own press. The release does not finish
    // the curve; a multiple click or Return does.
    knotDragged = FALSE;
    handleSide = 0;
    insertedOnCurve = FALSE;
    pressed = FALSE;
}

void CONTROLLED_BEZIER_CUR::handleEvent(EXIT_EVENT &, Boolean *completed) { *completed = FALSE; }

void CONTROLLED_BEZIER_CUR::handleEvent(MULTI_CLICK_EVENT &, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = finishConstruction();
}

void CONTROLLED_BEZIER_CUR::handleEvent(TY_KEY_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    // Other keys leave the caller's value as it was.
    if (event.viewKeyCode() == EVENT_KEY_RETURN) *completed = finishConstruction();
}

// ---------------------------------------------------------------------------
// Cursor

int16_t CONTROLLED_BEZIER_CUR::viewCursorAt(const FLOAT_POINT &p)
{
    // Reads the keyboard as it is now, since a cursor query brings no event along.
    const bool shift = isKeyDown(KEY_STATE_KEY::SHIFT);
    const bool alt = isKeyDown(KEY_STATE_KEY::ALT);
    const bool knot = findKnot(p) >= 0;
    const bool handle = findHandle(p) >= 0;
    // Asks for more than one knot, as the press handler does, so the delete cursor does not appear
    // over a lone knot.
    if (alt && !shift && knot && knotCount > 1) return BEZIER_CURSOR_DELETE;
    if (shift && !alt && findSegment(p) >= 0) return BEZIER_CURSOR_INSERT;
    if (shift && alt && knot) return BEZIER_CURSOR_KNOT_SHIFT_ALT;
    if (shift && alt && handle) return BEZIER_CURSOR_HANDLE_LINKED;
    if (alt && handle) return BEZIER_CURSOR_HANDLE_ALT;
    if (handle && knotCount > 0) return BEZIER_CURSOR_HANDLE;
    return BEZIER_CURSOR_PLAIN;
}
