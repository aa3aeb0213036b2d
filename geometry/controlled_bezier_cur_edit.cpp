// The editing steps of a Bezier path under construction: inserting,
// deleting and moving knots, moving handles, and the one-level undo and
// redo of the last step.
//
// Knot marks: every edit leaves exactly one mark on each knot.  An
// insertion marks the new knot, a deletion erases the deleted knot's mark,
// a move takes the mark along; band redraws made only to refresh the
// segments draw no marks.
#include "geometry/controlled_bezier_cur.h"

#include "foundation/error_slots.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/float_point_array.h"

namespace {

// Plain translation by the same offset for both coordinates; _moveKnot uses it to carry both
// handles along.
FLOAT_POINT offsetBy(const FLOAT_POINT &a, float dx, float dy) { return FLOAT_POINT(a.x + dx, a.y + dy); }

// The opposite handle follows the dragged one: turned and stretched about
// the knot by the complex ratio of the dragged handle's new and old
// offsets.  A dragged handle that lay on the knot gives no ratio, and the
// opposite handle stays.
FLOAT_POINT followingHandle(const FLOAT_POINT &knot, const FLOAT_POINT &opposite, const FLOAT_POINT &old_dragged,
                            const FLOAT_POINT &new_dragged)
{
    // Dividing the new offset by the old one as complex numbers gives turn and stretch together.
    // With the knot at (0,0), a handle dragged from (10,0) to (0,20) gives rx = 0 and ry = 2, so
    // an opposite handle at (-10,0) goes to (0,-20): a quarter turn and twice the length.
    const double ax = double(old_dragged.x) - knot.x, ay = double(old_dragged.y) - knot.y;
    const double den = ax * ax + ay * ay;
    if (den == 0.0) return opposite;
    const double bx = double(new_dragged.x) - knot.x, by = double(new_dragged.y) - knot.y;
    const double rx = (bx * ax + by * ay) / den, ry = (by * ax - bx * ay) / den;
    const double ox = double(opposite.x) - knot.x, oy = double(opposite.y) - knot.y;
    return FLOAT_POINT(float(knot.x + ox * rx - oy * ry), float(knot.y + ox * ry + oy * rx));
}

} // namespace

// Splits the segment from after to after + 1, so both ends must exist: with five knots, after may
// be 0 to 3. A knot before the first or past the last goes through _insertFirstKnot or
// _restoreLastKnot instead.
void CONTROLLED_BEZIER_CUR::_insertKnotAfter(int32_t after, const FLOAT_POINT &out, const FLOAT_POINT &knot,
                                             const FLOAT_POINT &in)
{
    CALL_GUARD guard;
    if (after < 0 || after + 1 >= knotCount) return;
    const size_t a = size_t(after);
    // The new knot lands directly before the last one and so becomes the previous end of the
    // newest segment.
    if (after == knotCount - 2) {
        prevKnot = knot;
        prevOut = out;
        prevIn = in;
    }
    // The split segment's end mark is toggled twice, the new knot's once.
    setBandToSegment(after, after + 1, true);
    if (errorPending()) return;
    _setBandSegment(outs[a], knots[a], ins[a], out, knot, in, true);
    if (errorPending()) return;
    _setBandSegment(out, knot, in, outs[a + 1], knots[a + 1], ins[a + 1], true);
    if (errorPending()) return;
    // The band calls above read entry a + 1 as the far end of the split segment, so the lists may
    // grow only after them.
    knots.insert(knots.begin() + after + 1, knot);
    outs.insert(outs.begin() + after + 1, out);
    ins.insert(ins.begin() + after + 1, in);
    ++knotCount;
    hitKnot = after + 1;
    knotDragged = FALSE;
    _commitKnotLists();
    if (errorPending()) return;
    _selectKnot(hitKnot);
}

// Takes knot i out of the three lists and commits them; the sole remaining knot cannot be deleted.
void CONTROLLED_BEZIER_CUR::_deleteKnot(int32_t i)
{
    CALL_GUARD guard;
    if (i < 0 || i >= knotCount || knotCount < 2) return;
    const bool was_selected = i == selectedKnot;
    // The mark is inverted, so one toggle erases it, and it needs the knot's position while the
    // lists still hold it.
    toggleMark(knots[size_t(i)]);
    if (knotCount == 2) {
        knots.erase(knots.begin() + i);
        outs.erase(outs.begin() + i);
        ins.erase(ins.begin() + i);
        // Both ends of the band collapse onto the one knot left, so a later _restoreLastKnot finds
        // the right start when it copies the last end into the previous one.
        lastOut = prevOut = outs[0];
        lastKnot = prevKnot = knots[0];
        lastIn = prevIn = ins[0];
        setBandFromLast();
        if (errorPending()) return;
        if (was_selected) {
            removeControlLine();
            handleSide = 0;
            knotDragged = FALSE;
        }
        selectedKnot = 0;
        knotCount = 1;
        _commitKnotLists();
        return;
    }
    const int32_t last = knotCount - 1;
    // The indices still count knot i here, so the band is set before the erase; for an inner knot
    // it spans from i - 1 to i + 1.
    if (i == 0) {
        setBandToSegment(0, 1, false);
    } else if (i == last) {
        setBandToSegment(i - 1, i, false);
        // Of the branches here this one alone records the knot: redoing an undone append puts it
        // back from these three, with the handles as they last stood.
        _viewKnotAt(i, downOut, downKnot, downIn);
    } else {
        setBandToSegment(i - 1, i + 1, false);
    }
    if (errorPending()) return;
    knots.erase(knots.begin() + i);
    outs.erase(outs.begin() + i);
    ins.erase(ins.begin() + i);
    --knotCount;
    if (i == last) {
        handleSide = 0;
        knotDragged = FALSE;
    }
    syncBandAfterEdit();
    // The selection follows the knot it showed; a deleted last knot hands
    // it to the knot before, any other deleted selected knot drops it.
    if (was_selected) {
        if (i == last) {
            selectedKnot = i - 1;
            _selectKnot(selectedKnot);
            if (errorPending()) return;
        } else {
            // selectedKnot keeps its number, which now names the knot that followed the deleted
            // one, but no control line is shown for it.
            removeControlLine();
            handleSide = 0;
            knotDragged = FALSE;
            if (selectedKnot >= knotCount) selectedKnot = knotCount - 1;
        }
    } else if (selectedKnot > i) {
        // Knots past i have moved down one place: with knot 3 selected, deleting knot 1 leaves the
        // same knot selected as 2.
        --selectedKnot;
    }
    _commitKnotLists();
}

void CONTROLLED_BEZIER_CUR::_moveKnot(const FLOAT_POINT &p)
{
    CALL_GUARD guard;
    const int32_t i = hitKnot;
    if (i < 0 || i >= knotCount) return;
    // The handles shift by p minus selKnot, so selKnot must hold the position the listed handles
    // belong to. With selKnot (10,10) and p (13,8) both handles move by (3,-2).
    const float dx = p.x - selKnot.x, dy = p.y - selKnot.y;
    toggleMark(knots[size_t(i)]);
    knots[size_t(i)] = p;
    outs[size_t(i)] = offsetBy(outs[size_t(i)], dx, dy);
    ins[size_t(i)] = offsetBy(ins[size_t(i)], dx, dy);
    toggleMark(p);
    if (i > 0) setBandToSegment(i - 1, i, false);
    if (!errorPending() && i + 1 < knotCount) setBandToSegment(i, i + 1, false);
    if (errorPending()) return;
    selectedKnot = i;
    _setControlLine(outs[size_t(i)], knots[size_t(i)], ins[size_t(i)]);
}

// hitHandle 0 drags the outgoing handle of selectedKnot, another value the incoming one. The lists
// change but are not committed here; undoStep and redoStep do that after the call.
void CONTROLLED_BEZIER_CUR::_moveHandle(const FLOAT_POINT &p, bool linked, bool use_saved)
{
    CALL_GUARD guard;
    const int32_t k = selectedKnot;
    if (k < 0 || k >= knotCount) return;
    const size_t s = size_t(k);
    const FLOAT_POINT knot = knots[s], old_out = outs[s], old_in = ins[s];
    if (hitHandle == 0) {
        outs[s] = p;
        // Undo and redo take the opposite handle from savedHandle instead of computing it: a
        // dragged handle that lay on the knot gives no ratio to turn back by, and rounding would
        // creep in.
        if (linked) ins[s] = use_saved ? savedHandle : followingHandle(knot, old_in, old_out, p);
    } else {
        ins[s] = p;
        if (linked) outs[s] = use_saved ? savedHandle : followingHandle(knot, old_out, old_in, p);
    }
    if (k == knotCount - 1) {
        lastOut = outs[s];
        lastIn = ins[s];
    } else if (k == knotCount - 2) {
        prevOut = outs[s];
        prevIn = ins[s];
    }
    if (k > 0) setBandToSegment(k - 1, k, false);
    if (!errorPending() && k + 1 < knotCount) setBandToSegment(k, k + 1, false);
    if (errorPending()) return;
    _setControlLine(outs[s], knot, ins[s]);
}

void CONTROLLED_BEZIER_CUR::_putKnot(int32_t i, const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in)
{
    CALL_GUARD guard;
    if (i < 0 || i >= knotCount) return;
    const size_t s = size_t(i);
    // One toggle at the old place and one at the new; if both are the same place they cancel and
    // the mark stays.
    toggleMark(knots[s]);
    knots[s] = knot;
    outs[s] = out;
    ins[s] = in;
    toggleMark(knot);
    syncBandAfterEdit();
    if (i > 0) setBandToSegment(i - 1, i, false);
    if (!errorPending() && i + 1 < knotCount) setBandToSegment(i, i + 1, false);
    if (errorPending()) return;
    _commitKnotLists();
    if (!errorPending()) _selectKnot(i);
}

void CONTROLLED_BEZIER_CUR::_insertFirstKnot(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in)
{
    CALL_GUARD guard;
    toggleMark(knot);
    knots.insert(knots.begin(), knot);
    outs.insert(outs.begin(), out);
    ins.insert(ins.begin(), in);
    ++knotCount;
    syncBandAfterEdit();
    // Segment 0 to 1 exists by now, because _deleteKnot leaves at least one knot for the restored
    // one to join.
    setBandToSegment(0, 1, false);
    if (errorPending()) return;
    _commitKnotLists();
    if (!errorPending()) _selectKnot(0);
}

void CONTROLLED_BEZIER_CUR::_restoreLastKnot(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in)
{
    CALL_GUARD guard;
    handleSide = 0;
    knotDragged = FALSE;
    undoState = 0;
    downOut = out;
    downKnot = knot;
    downIn = in;
    // The old end must move to the previous end before it is overwritten, or both ends of the band
    // would be the restored knot.
    prevOut = lastOut;
    prevKnot = lastKnot;
    prevIn = lastIn;
    lastOut = out;
    lastKnot = knot;
    lastIn = in;
    _addKnotAtEnd(out, knot, in);
    _setBandSegment(prevOut, prevKnot, prevIn, lastOut, lastKnot, lastIn, true);
    if (errorPending()) return;
    _commitKnotLists();
    if (!errorPending()) _selectKnot(knotCount - 1);
}

// ---------------------------------------------------------------------------
// Undo and redo

void CONTROLLED_BEZIER_CUR::toggleUndo()
{
    CALL_GUARD guard;
    // 0 means the last step can be undone and 1 that it can be redone; the starting value 2
    // matches neither. The state turns only when no error is pending.
    if (undoState == 0) {
        undoStep();
        if (!errorPending()) undoState = 1;
    } else if (undoState == 1) {
        redoStep();
        if (!errorPending()) undoState = 0;
    }
}

void CONTROLLED_BEZIER_CUR::undoStep()
{
    switch (dragMode) {
    case MODE_INSERT:
        // With the inserted knot at 2 this leaves hitKnot at 1; redoStep then inserts after 1,
        // which sets hitKnot to 2 again.
        --hitKnot;
        _deleteKnot(selectedKnot);
        break;
    case MODE_APPEND:
        _deleteKnot(selectedKnot);
        break;
    case MODE_MOVE_KNOT:
        _putKnot(hitKnot, downOut, downKnot, downIn);
        break;
    case MODE_MOVE_HANDLE:
        selectedKnot = hitKnot;
        _moveHandle(hitHandle == 0 ? downOut : downIn, false, false);
        break;
    case MODE_MOVE_HANDLE_LINKED:
        selectedKnot = hitKnot;
        savedHandle = hitHandle == 0 ? downIn : downOut;
        _moveHandle(hitHandle == 0 ? downOut : downIn, true, true);
        break;
    case MODE_DELETE:
        // hitKnot is the deleted index and knotCount is already one lower. Deleting knot 4 of five
        // leaves four, so the knot returns at the end; knot 2 is inserted after 1.
        if (hitKnot == 0)
            _insertFirstKnot(downOut, downKnot, downIn);
        else if (hitKnot == knotCount)
            _restoreLastKnot(downOut, downKnot, downIn);
        else
            _insertKnotAfter(hitKnot - 1, downOut, downKnot, downIn);
        break;
    case MODE_FINISH:
        UnterminateConstruction();
        break;
    default:
        break;
    }
    // _moveHandle leaves the lists uncommitted, while the helpers that place or delete knots
    // commit them themselves.
    if (!errorPending() && (dragMode == MODE_MOVE_HANDLE || dragMode == MODE_MOVE_HANDLE_LINKED)) _commitKnotLists();
}

// Repeats a move from the up points, where undoStep used the down points; a knot that was inserted
// or appended comes back from the down points.
void CONTROLLED_BEZIER_CUR::redoStep()
{
    switch (dragMode) {
    case MODE_INSERT:
        _insertKnotAfter(hitKnot, downOut, downKnot, downIn);
        break;
    case MODE_APPEND:
        _restoreLastKnot(downOut, downKnot, downIn);
        break;
    case MODE_MOVE_KNOT:
        _putKnot(hitKnot, upOut, upKnot, upIn);
        break;
    case MODE_MOVE_HANDLE:
        selectedKnot = hitKnot;
        _moveHandle(hitHandle == 0 ? upOut : upIn, false, false);
        break;
    case MODE_MOVE_HANDLE_LINKED:
        selectedKnot = hitKnot;
        savedHandle = hitHandle == 0 ? upIn : upOut;
        _moveHandle(hitHandle == 0 ? upOut : upIn, true, true);
        break;
    case MODE_DELETE:
        _deleteKnot(hitKnot);
        break;
    case MODE_FINISH:
        finishConstruction();
        break;
    default:
        break;
    }
    if (!errorPending() && (dragMode == MODE_MOVE_HANDLE || dragMode == MODE_MOVE_HANDLE_LINKED)) _commitKnotLists();
}
