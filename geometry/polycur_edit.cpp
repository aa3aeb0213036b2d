// Knot editing of a curve through its knots, and ray intersection.
//
// While a knot is dragged the curve swaps its knot array for a short run of
// knots around the edited knot (the editing window), so that the band
// redraws and box computations cover only the neighbourhood of that knot;
// the real knots change once per edit.  Every swap is undone on every path,
// errors included.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "geometry/float_point_array.h"
#include "geometry/polycur.h"
#include "kernels/float_guard.h"

namespace {

const char W_EDITING[] = "POLYCUR::_initForEditing( )";
const char W_INTERSECTION[] =
    "POLYCUR::viewIntersection( const LONG_POINT&, const LONG_POINT&, FLOAT_POINT&, Boolean& )";

// The match is exact, with no tolerance, so an edit finds a knot only when it is given the very
// coordinates stored for it. A rounded copy of the point would miss.
bool sameEditPoint(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

float distanceOf(const FLOAT_POINT &a, const FLOAT_POINT &b) { return std::hypot(a.x - b.x, a.y - b.y); }


} // namespace

// Three units at a scale of 1, divided by the scale and rounded up: 0.5 gives 6, 2 gives ceil(1.5)
// = 2. compKnotMoveDamage widens its box by this on each side.
int32_t POLYCUR::dragMargin() const
{
    const float scale = rbandScale;
    // Written as a negated comparison so that a NaN scale also takes the default of 3, as zero,
    // negative and infinite scales do.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 3;
    const float m = std::ceil(3.0f / scale);
    // The cap keeps a tiny scale from producing a margin that is too large to convert or to add to
    // box coordinates sensibly.
    return m > 65536.0f ? 65536 : truncToInt32(m);
}

// An empty float box is returned as a default BBOX before any conversion, so its bounds are not
// turned into integers.
BBOX POLYCUR::truncatedBox()
{
    FLOAT_BBOX f;
    viewBBox(f);
    if (f.isEmpty()) return BBOX();
    return BBOX(truncToInt32(f.top), truncToInt32(f.left), truncToInt32(f.right), truncToInt32(f.bottom));
}

// ---------------------------------------------------------------------------
// Flag bookkeeping of edits: the flags follow their segments.  While the
// window stands in for the knots only its straight mask is its own.

void POLYCUR::shiftFlagsDown(int32_t from, int32_t count, bool straight_only)
{
    for (int32_t slot = 4; slot <= (straight_only ? 4 : 6); ++slot) {
        if (flagArray(slot) == nullptr) continue;
        // Ascending order matters: each flag is read before the next step overwrites it.
        for (int32_t i = from; i <= count; ++i) writeSlotFlag(slot, i - 1, readSlotFlag(slot, i));
        writeSlotFlag(slot, count, FALSE);
    }
}

// The counterpart for an insertion, called when the knot is already in: from is the new knot's
// index and count includes it. With from 2 and count 5, flag 3 goes to 4, flag 2 to 3, and flag 1
// is then copied into 2.
void POLYCUR::shiftFlagsUp(int32_t from, int32_t count, bool straight_only)
{
    for (int32_t slot = 4; slot <= (straight_only ? 4 : 6); ++slot) {
        if (flagArray(slot) == nullptr) continue;
        // Runs downwards so that a flag is copied on before its own place is written; ascending
        // order would spread one flag over the whole tail.
        for (int32_t b = count - 2; b >= from; --b) writeSlotFlag(slot, b + 1, readSlotFlag(slot, b));
        // Both halves of a split segment keep its kind.
        if (from > 0) writeSlotFlag(slot, from, readSlotFlag(slot, from - 1));
    }
}

// ---------------------------------------------------------------------------
// The editing window

void POLYCUR::_initForEditing()
{
    CALL_GUARD guard;
    const int32_t n = viewKnotCount();
    totalKnots = n;
    windowStraightMask = 0;
    editClosed = body[analytic_body::CLOSED];
    editMode = SEG_MODE_WHOLE;
    if (n == 0) return;
    const int32_t e = std::clamp(currentKnot, 0, n - 1);
    std::vector<int32_t> taken;
    if (isClosed()) {
        // A closed curve this small is used whole and stays closed, so window indices equal knot
        // indices.
        if (n <= 4) {
            for (int32_t i = 0; i < n; ++i) taken.push_back(i);
        } else {
            editClosed = 0;
            editMode = SEG_MODE_RUN;
            // Three knots on each side of the edited one, wrapped round the ring, so the edited
            // knot is at place 3. With n = 10 and e = 1 the window is 8, 9, 0, 1, 2, 3, 4. With 5
            // or 6 knots some appear twice.
            for (int32_t j = 0; j < 7; ++j) taken.push_back(int32_t(((int64_t(e) - 3 + j) % n + n) % n));
        }
    } else if (n <= 3) {
        for (int32_t i = 0; i < n; ++i) taken.push_back(i);
    } else {
        editMode = SEG_MODE_RUN;
        // The run is shortened near an end so that the end knot is not repeated more than needed.
        // With n = 10: e = 0 gives 0, 0, 0, 1, 2, 3; e = 1 gives 0, 0, 0, 1, 2, 3, 4; e = 8 gives
        // 5, 6, 7, 8, 9, 9; e = 9 gives 6, 7, 8, 9, 9.
        const int32_t m = (e == 0 || n == e + 2) ? 6 : (n == e + 1 ? 5 : 7);
        const int32_t s = std::max(e - 3, -2);
        for (int32_t j = 0; j < m; ++j) taken.push_back(std::clamp(s + j, 0, n - 1));
    }
    const int32_t m = int32_t(taken.size());
    if (editMode == SEG_MODE_WHOLE) {
        windowStraightMask = int32_t(straightWord0());
    } else {
        // Bit j describes the segment that starts at window place j, so a repeated knot repeats
        // its segment's bit too.
        for (int32_t j = 0; j < m; ++j)
            if (_isStrline(taken[size_t(j)])) windowStraightMask |= int32_t(1u << j);
    }
    // The array is kept between edits while its size fits. An insertion or deletion done in the
    // window changes its count, for example from 7 to 8, and then it is rebuilt here.
    if (editingWindow != nullptr && editingWindow->viewMemberCount() != m) {
        delete editingWindow;
        editingWindow = nullptr;
    }
    if (editingWindow == nullptr) {
        editingWindow = checkedNew<FLOAT_POINT_ARRAY>(W_EDITING, m, FLOAT_POINT_ARRAY::newArgs());
        if (editingWindow == nullptr) return;
    }
    for (int32_t j = 0; j < m; ++j) editingWindow->setPoint(j, viewKnot(taken[size_t(j)]));
    editingWindow->setUsedCount(m);
}

// Saves every field that the window overrides, then points the curve at the window. From here
// until swapWindowOut, viewKnot, viewKnotCount, the flags and compBBox all speak of the window,
// and the real knot array is reachable only through saved.
void POLYCUR::swapWindowIn(SWAP &saved, uint32_t word0)
{
    saved.knots = viewKnotArray();
    saved.closed = body[analytic_body::CLOSED];
    saved.mode = segWindowMode;
    saved.word0 = straightWord0();
    saved.loops = viewStoredLoopCount();
    saved.sizes = viewLoopSizes();
    setKnotArray(editingWindow);
    body[analytic_body::CLOSED] = editClosed;
    segWindowMode = editMode;
    // The window is one loop.
    setStoredLoopCount(0);
    setLoopSizes(nullptr);
    setStraightWord0(word0);
}

// Must follow each swapWindowIn, also when an error is pending. It does not recompute the box,
// which still describes the window, so the caller has to see to that.
void POLYCUR::swapWindowOut(const SWAP &saved)
{
    NESTED_LEVEL restore;
    // An edit of the window replaces its array: that one is the window now.
    editingWindow = viewKnotArray();
    setKnotArray(saved.knots);
    body[analytic_body::CLOSED] = saved.closed;
    segWindowMode = saved.mode;
    setStoredLoopCount(saved.loops);
    setLoopSizes(saved.sizes);
    setStraightWord0(saved.word0);
}

// Returns with the window still swapped in and its straight mask set; the caller owes the
// swapWindowOut.
BBOX POLYCUR::windowInBoxed(SWAP &saved)
{
    // The box without straight flags holds the window however its
    // segments turn out; the mask goes in afterwards.
    swapWindowIn(saved, 0);
    compBBox();
    const BBOX box = truncatedBox();
    setStraightWord0(uint32_t(windowStraightMask));
    return box;
}

// Moves by position rather than by index, because a repeated end knot must move in all its places
// or the run would keep a stale copy. The from point must equal the stored coordinates.
void POLYCUR::moveWindowCopies(const FLOAT_POINT &from, const FLOAT_POINT &to)
{
    // A knot stands at most three times in a window (an end knot repeated).
    int32_t moved = 0;
    for (int32_t j = 0; j < editingWindow->viewMemberCount() && moved < 3; ++j)
        if (sameEditPoint(editingWindow->viewPoint(j), from)) {
            editingWindow->setPoint(j, to);
            ++moved;
        }
}

// One step of a drag. With a layer, the window is redrawn at the old place and again at the new
// one, and after that the real knot is replaced. Without a layer, only the replacement happens and
// damage is left as it came.
void POLYCUR::moveKnotTo(const FLOAT_POINT &new_pt, BBOX &damage)
{
    CALL_GUARD guard;
    knotMoved = 1;
    const int32_t n = viewKnotCount();
    if (currentKnot < 0 || currentKnot >= n) return;
    // Read before anything is swapped, since currentKnot indexes the real knots and not the
    // window.
    const FLOAT_POINT old_pt = viewKnot(currentKnot);
    if (rbandLayer != nullptr) {
        // The window is built at the first move and reused for later ones. This works because its
        // copies are moved along with the real knot, so the next old_pt is again found in it.
        if (moveStart || editingWindow == nullptr) {
            moveStart = FALSE;
            _initForEditing();
            if (errorPending() || editingWindow == nullptr) return;
        }
        SWAP saved;
        damage = windowInBoxed(saved);
        updateOnLayer();
        if (!errorPending()) {
            moveWindowCopies(old_pt, new_pt);
            // The box has to follow the moved copies before the second redraw.
            compBBox();
            updateOnLayer();
        }
        swapWindowOut(saved);
        // The real knot has not been touched yet, so on failure the curve keeps its old shape and
        // only its box needs restoring.
        if (errorPending()) {
            NESTED_LEVEL box;
            compBBox();
            return;
        }
    }
    _replaceKnot(old_pt, new_pt);
}

// Works out what a move would disturb without making it: the window's box before and after the
// move, united and widened by the drag margin. The real knots stay as they are.
void POLYCUR::compKnotMoveDamage(const FLOAT_POINT &new_pt, BBOX &damage)
{
    CALL_GUARD guard;
    const int32_t margin = dragMargin();
    // The window below ends up holding the moved point while the real knot does not. This flag
    // makes the next moveKnotTo build a fresh one, whose copies match the knot again.
    moveStart = TRUE;
    damage = BBOX();
    const int32_t n = viewKnotCount();
    if (n == 0 || currentKnot < 0 || currentKnot >= n) return;
    const FLOAT_POINT knot = viewKnot(currentKnot);
    _initForEditing();
    if (errorPending() || editingWindow == nullptr) return;
    SWAP saved;
    damage = windowInBoxed(saved);
    moveWindowCopies(knot, new_pt);
    compBBox();
    uniteBox(damage, truncatedBox());
    if (!damage.isEmpty()) damage = BBOX(damage.top - margin, damage.left - margin, damage.right + margin,
                                         damage.bottom + margin);
    swapWindowOut(saved);
    // compBBox last ran on the window, so the curve's own box is computed anew.
    NESTED_LEVEL box;
    compBBox();
}

// Removes the knot twice: first in the window for the redraws, then in the real array. The two
// segments that met at the knot become one, whose straightness is theirs when they agree and
// straight_if_mixed when they differ. Without a layer, damage is united with whatever the caller
// passed in, so it must hold a valid box.
void POLYCUR::deleteKnot(const FLOAT_POINT &del_pt, BBOX &damage, const Boolean straight_if_mixed)
{
    CALL_GUARD guard;
    knotMoved = 0;
    const int32_t n = viewKnotCount();
    if (n == 0) return;
    // The knot deleted is the one at the point; the current knot when no
    // knot lies exactly there.
    int32_t e = std::clamp(currentKnot, 0, n - 1);
    // The first exact match wins when several knots lie on the same point.
    for (int32_t i = 0; i < n; ++i)
        if (sameEditPoint(viewKnot(i), del_pt)) {
            e = i;
            break;
        }
    currentKnot = e;
    const bool closed = isClosed();
    bool has_merged = false;
    Boolean merged = FALSE;
    if (rbandLayer != nullptr) {
        updateOnLayer();
        if (errorPending()) return;
        _initForEditing();
        if (errorPending() || editingWindow == nullptr) return;
        SWAP saved;
        damage = windowInBoxed(saved);
        const int32_t m = editingWindow->viewMemberCount();
        const bool whole = editMode == SEG_MODE_WHOLE;
        const bool open_end = !closed && (e == 0 || e == n - 1);
        if (closed || whole || !open_end) {
            // The deleted knot's place in the window.
            const int32_t ep = whole ? e : (closed ? 3 : e - std::max(e - 3, -2));
            // t is the segment arriving at the knot and ep the one leaving it; at place 0 the
            // arriving one is the last segment. Both flags are read before the deletion, which
            // shifts them.
            const int32_t t = ep > 0 ? ep - 1 : m - 1;
            const Boolean ft = _isStrline(t), fe = _isStrline(ep);
            merged = ft == fe ? ft : straight_if_mixed;
            has_merged = true;
            // currentKnot becomes a window index for the deletion and is set back to e after the
            // swap.
            currentKnot = ep;
            const FLOAT_POINT knot = editingWindow->viewPoint(std::clamp(ep, 0, m - 1));
            _deleteKnot(knot);
            if (!errorPending()) {
                const int32_t mp = viewKnotCount();
                shiftFlagsDown(ep + 1, mp, true);
                // The joined segment starts at the knot before the deleted one. Deleting place 3
                // of 7 leaves 6 knots, moves flags 4 to 6 down to 3 to 5, and joins at 2.
                const int32_t joined = ep > 0 ? ep - 1 : mp - 1;
                if (joined >= 0) merged ? _setStrlineFlag(joined) : _clearStrlineFlag(joined);
            }
        } else {
            // An end knot of an open curve: the window without it, the new
            // end knot repeated in the freed places.
            std::vector<FLOAT_POINT> kept;
            std::vector<Boolean> bits;
            const FLOAT_POINT end_knot = saved.knots->viewPoint(e);
            for (int32_t j = 0; j < m; ++j) {
                const FLOAT_POINT p = editingWindow->viewPoint(j);
                // Drops all the repeats of the end knot together. For e = 0 the run 0, 0, 0, 1, 2,
                // 3 leaves 1, 2, 3.
                if (sameEditPoint(p, end_knot)) continue;
                kept.push_back(p);
                bits.push_back(_isStrline(j));
            }
            if (!kept.empty()) {
                // Padding back to m entries keeps the window's size, here giving 1, 1, 1, 1, 2, 3.
                // The straight bits are padded in step, so each stays with its knot.
                while (int32_t(kept.size()) < m) {
                    if (e == 0) {
                        kept.insert(kept.begin(), kept.front());
                        bits.insert(bits.begin(), bits.front());
                    } else {
                        kept.push_back(kept.back());
                        bits.push_back(bits.back());
                    }
                }
                uint32_t mask = 0;
                for (int32_t j = 0; j < m; ++j) {
                    editingWindow->setPoint(j, kept[size_t(j)]);
                    if (bits[size_t(j)]) mask |= 1u << j;
                }
                setStraightWord0(mask);
            }
        }
        if (!errorPending()) {
            compBBox();
            updateOnLayer();
        }
        swapWindowOut(saved);
        currentKnot = e;
        if (errorPending()) {
            NESTED_LEVEL box;
            compBBox();
            return;
        }
    }
    // The real deletion, reached only if the window pass raised no error. The flags of all three
    // slots then follow, not just the straight ones.
    _deleteKnot(viewKnot(e));
    if (errorPending()) return;
    const int32_t np = viewKnotCount();
    if (np == 0) {
        _clearAllStrlineFlags();
    } else {
        shiftFlagsDown(e + 1, np, false);
        // Removing an end knot of an open curve drops a segment instead of joining two, so no flag
        // is merged. For a closed curve with e = 0 the joined segment is the last one, np - 1.
        if (has_merged && !(!closed && (e == 0 || e == n - 1))) {
            const int32_t joined = e > 0 ? e - 1 : np - 1;
            merged ? _setStrlineFlag(joined) : _clearStrlineFlag(joined);
        }
    }
    compBBox();
    uniteBox(damage, truncatedBox());
    updateOnLayer();
}

// The insertion is played in the window first, for the redraws, and then repeated on the real
// knots with the same three points. Damage is the window's box before the insertion and is set
// only when there is a layer.
void POLYCUR::addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt, const LONG_POINT &new_knot_pt,
                             BBOX &damage)
{
    CALL_GUARD guard;
    knotMoved = 0;
    if (viewKnotArray() == nullptr) return;
    if (rbandLayer != nullptr) {
        _initForEditing();
        if (errorPending() || editingWindow == nullptr) return;
        SWAP saved;
        swapWindowIn(saved, uint32_t(windowStraightMask));
        compBBox();
        damage = truncatedBox();
        updateOnLayer();
        const int32_t before = viewKnotCount();
        if (!errorPending()) _addKnotBetween(start_pt, end_pt, new_knot_pt);
        // The call may return without inserting; the count tells. Shifting the flags then would
        // detach them from their segments.
        if (!errorPending() && viewKnotCount() > before) {
            shiftFlagsUp(currentKnot, viewKnotCount(), true);
            compBBox();
            updateOnLayer();
        }
        swapWindowOut(saved);
        if (errorPending()) {
            NESTED_LEVEL box;
            compBBox();
            return;
        }
    }
    // Counted again because the earlier value belonged to the window, not to the real array.
    const int32_t before = viewKnotCount();
    _addKnotBetween(start_pt, end_pt, new_knot_pt);
    if (!errorPending() && viewKnotCount() > before && currentKnot >= 0)
        shiftFlagsUp(currentKnot, viewKnotCount(), false);
    compBBox();
}

// This overload uses no window: the whole curve is redrawn before and after, and damage is its
// full box after the insertion.
void POLYCUR::addKnotBetween(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const FLOAT_POINT &new_knot_pt,
                             BBOX &damage)
{
    CALL_GUARD guard;
    if (viewKnotArray() == nullptr) return;
    const uint8_t closed = body[analytic_body::CLOSED];
    const int16_t mode = segWindowMode;
    updateOnLayer();
    const int32_t before = viewKnotCount();
    if (!errorPending()) _addKnotBetween(start_pt, end_pt, new_knot_pt);
    if (errorPending()) {
        // The closed state and segment mode from before the call are put back on failure.
        body[analytic_body::CLOSED] = closed;
        segWindowMode = mode;
        return;
    }
    if (viewKnotCount() > before && currentKnot >= 0) shiftFlagsUp(currentKnot, viewKnotCount(), false);
    compBBox();
    damage = truncatedBox();
    updateOnLayer();
}

// ---------------------------------------------------------------------------
// Circles, ellipses and ray intersection

Boolean POLYCUR::isCircle()
{
    if (viewKnotArray() == nullptr || viewKnotCount() != 12) return FALSE;
    const float d = distanceOf(viewKnot(0), viewKnot(6));
    if (!(d < 1.0f)) return FALSE;
    for (int32_t k = 1; k <= 5; ++k)
        if (!(std::fabs(distanceOf(viewKnot(k), viewKnot(k + 6)) - d) <= 1.0f)) return FALSE;
    return TRUE;
}

Boolean POLYCUR::isEllipse()
{
    if (viewKnotArray() == nullptr || viewKnotCount() != 12) return FALSE;
    const FLOAT_POINT d1 = viewKnot(0) - viewKnot(6);
    const float l1 = d1.x * d1.x + d1.y * d1.y;
    float cx = 0.0f, cy = 0.0f;
    if (std::fabs(d1.x) > 1.0f && std::fabs(d1.y) > 1.0f) return FALSE;
    if (std::fabs(d1.x) > 1.0f)
        cx = 0.5f / l1;
    else if (std::fabs(d1.y) > 1.0f)
        cy = 0.5f / l1;
    const FLOAT_POINT d2 = viewKnot(3) - viewKnot(9);
    const float l2 = d2.x * d2.x + d2.y * d2.y;
    if (std::fabs(d2.x) > 1.0f && std::fabs(d2.y) > 1.0f) return FALSE;
    if (cy > 0.0f && std::fabs(d2.x) > 1.0f) {
        cx = 0.5f / l2;
    } else {
        if (!(cx > 0.0f)) return FALSE;
        if (std::fabs(d2.y) <= 1.0f) return FALSE;
        cy = 0.5f / l2;
    }
    for (int32_t i = 0; i < 12; ++i) {
        const FLOAT_POINT k = viewKnot(i);
        if (!(std::fabs(1.0f - cx * k.x * k.x - cy * k.y * k.y) <= 1.0f)) return FALSE;
    }
    return TRUE;
}

// Prepares viewIntersection and has to run before it, again whenever the shape changes. It
// classifies the curve once and stores the radius or axes taken from its box, so that each later
// ray costs little.
void POLYCUR::initForIntersection(const LONG_POINT &anchor_pt)
{
    CALL_GUARD guard;
    ANALYTIC_SHAPE::initForIntersection(anchor_pt);
    if (errorPending()) return;
    circleMode = FALSE;
    ellipseMode = FALSE;
    BBOX box;
    viewBBox(box);
    const int32_t w = box.isEmpty() ? 0 : box.right - box.left;
    const int32_t h = box.isEmpty() ? 0 : box.bottom - box.top;
    if (isCircle()) {
        circleMode = TRUE;
        // Integer division: a box 101 wide gives a radius of 50.
        radius = w / 2;
    } else if (isEllipse()) {
        ellipseMode = TRUE;
        // Equal sides fall to the other branch, where the eccentricity comes out as zero and the
        // axis direction no longer matters.
        if (h < w) {
            semiMajor = float(w) / 2.0f;
            semiMinor = float(h) / 2.0f;
            majorHorizontal = TRUE;
        } else {
            semiMajor = float(h) / 2.0f;
            semiMinor = float(w) / 2.0f;
            majorHorizontal = FALSE;
        }
        minorSquared = semiMinor * semiMinor;
        // A box 10 by 6 has semi-axes 5 and 3 and gives (25 - 9) / 25 = 0.64. The test keeps a box
        // without extent from dividing by zero.
        eccentricitySquared =
            semiMajor > 0.0f ? (semiMajor * semiMajor - minorSquared) / (semiMajor * semiMajor) : 0.0f;
    }
}

// For a circle or ellipse, hit.x receives a distance from the centre rather than a coordinate,
// hit.y is left alone and is_intersecting is FALSE. Other curves find the segment the ray's
// direction falls in through the angle table and leave the answer to that segment's line class.
// When no segment is found, an error is reported and both outputs stay unchanged.
void POLYCUR::viewIntersection(const LONG_POINT &start_pt, const LONG_POINT &end_pt, FLOAT_POINT &hit,
                               Boolean &is_intersecting)
{
    CALL_GUARD guard;
    // Widened before subtracting, so that far apart end points cannot overflow.
    const int64_t dx = int64_t(end_pt.x) - start_pt.x, dy = int64_t(end_pt.y) - start_pt.y;
    if (circleMode) {
        hit.x = float(radius);
        is_intersecting = FALSE;
        return;
    }
    if (ellipseMode) {
        is_intersecting = FALSE;
        if (dx == 0 && dy == 0) {
            hit.x = semiMajor;
            return;
        }
        // A round one is as far in every direction: the cosine, a square
        // root a call, would be multiplied by zero.
        if (eccentricitySquared == 0.0f) {
            hit.x = std::sqrt(minorSquared / 1.0f);
            return;
        }
        // The cosine of the angle between the ray and the major axis. Its sign has no effect, as
        // it is squared below.
        float c;
        if (dy == 0)
            c = majorHorizontal ? (dx > 0 ? 1.0f : -1.0f) : 0.0f;
        else if (dx == 0)
            c = majorHorizontal ? 0.0f : -1.0f;
        else {
            const double length = std::hypot(double(dx), double(dy));
            c = float((majorHorizontal ? double(dx) : double(-dy)) / length);
        }
        // With semi-axes 5 and 3, a ray along the major axis gives sqrt(9 / 0.36) = 5 and one
        // across it gives sqrt(9 / 1) = 3.
        const float denominator = 1.0f - eccentricitySquared * c * c;
        // Along the major axis of a flat ellipse the distance is the
        // semi-major axis, not 0 / 0.
        hit.x = denominator > 0.0f ? std::sqrt(minorSquared / denominator) : semiMajor;
        return;
    }
    const std::vector<ANGLE_ENTRY> &table = viewAngleTable();
    const int32_t n = viewKnotCount();
    if (n < 1 || table.empty()) {
        reportError(ERR_POLYCUR_NO_LINE, "Intersecting line not found", W_INTERSECTION);
        return;
    }
    float t = 0.0f;
    if (dx != 0 || dy != 0) {
        t = float(double(dy) / double(std::llabs(dx) + std::llabs(dy)));
        if (dx < 0)
            t = 2.0f - t;
        else if (dy < 0)
            t = t + 4.0f;
    }
    // The table's keys must use this same scale, 90000 to a quarter turn, or the comparison below
    // means nothing.
    const int32_t key = truncToInt32(t * 90000.0f);
    const bool ascending = viewDirection() == 1;
    int32_t found = -1;
    for (size_t pos = 0; pos < table.size(); ++pos) {
        const int32_t k = table[pos].key;
        // Takes the first entry at or past the ray, so the table must be ordered the way
        // viewDirection tells.
        if (ascending ? k >= key : k <= key) {
            found = int32_t(pos);
            break;
        }
    }
    if (found < 0) {
        reportError(ERR_POLYCUR_NO_LINE, "Intersecting line not found", W_INTERSECTION);
        return;
    }
    // The segment begins at the entry before the one found. With ascending keys 0, 90000, 180000
    // and a ray key of 100000, entry 2 is found and entry 1 names the starting knot. A hit on the
    // first entry uses that entry itself.
    const int32_t h = table[size_t(found > 0 ? found - 1 : 0)].vertex;
    if (h < 0 || h >= n) {
        reportError(ERR_POLYCUR_NO_LINE, "Intersecting line not found", W_INTERSECTION);
        return;
    }
    // Neighbours wrap round the knot array whether the curve is closed or not, so each index stays
    // within 0 to n - 1.
    const FLOAT_POINT p0 = viewKnot(h > 0 ? h - 1 : n - 1), p1 = viewKnot(h);
    const FLOAT_POINT p2 = viewKnot((h + 1) % n), p3 = viewKnot((h + 2) % n);
    // The straight flag is tested first and so wins over the Bezier one; a segment with neither is
    // a smooth curve through its knots.
    if (_isStrline(h)) {
        STRLINE line;
        line.set(p1, p2);
        line.viewIntersection(start_pt, end_pt, hit, is_intersecting);
    } else if (_isBezline(h)) {
        BEZIER_LINE line;
        line.set(p0, p1, p2, p3);
        line.viewIntersection(start_pt, end_pt, hit, is_intersecting);
    } else {
        CURLINE line;
        line.set(p0, p1, p2, p3);
        line.viewIntersection(start_pt, end_pt, hit, is_intersecting);
    }
}
