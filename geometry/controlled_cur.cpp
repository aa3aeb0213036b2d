/*
 * Builds a curve from pointer events: the first press starts it, a further press at a new place
 * appends to knotList, and pointer moves redraw a trial band through the knots and the pointer.
 * While the curve grows, showArray swaps the shape's one array reference among the working arrays
 * (placeholder, band, paintingWindow). A double click or Return runs _terminateConstruction, which
 * turns knotList into finalVertices. endConstruction must follow, since it clears
 * underConstruction, leaves the vertices with the shape and frees the working arrays. Without
 * rbandLayer the knots are still gathered but nothing is drawn.
 */
#include "geometry/controlled_cur.h"

#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

const char W_START[] = "CONTROLLED_CUR::_startConstruction( LONG_POINT& first_point )";
const char W_TERMINATE[] = "CONTROLLED_CUR::_terminateConstruction( )";
const char W_UPDATE[] = "CONTROLLED_CUR::__updateRBandState( LONG_POINT& tmp_point )";
const char W_NOTE[] = "CONTROLLED_CUR::__noteShapeChange( short offset = 0 )";
const char W_CONTROLLED_CUR_DUPLICATE[] = "CONTROLLED_CUR::duplicate( GEOM_COMP **controlled_cur_ptr_ptr )";

bool sameCurPoint(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

// The stored box of an integer box: its far sides reach just short of the
// next pixel.
FLOAT_BBOX integerBox(const BBOX &b)
{
    const float d = 0.99999988f;
    return FLOAT_BBOX(float(b.top), float(b.left), float(b.right) + d, float(b.bottom) + d);
}

PERS_TYPE_REGISTRAR controlledCurRegistrar(CONTROLLED_CUR_TYPE, buildPersObject<CONTROLLED_CUR>);

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CONTROLLED_CUR::CONTROLLED_CUR(Boolean closed) : POLYCUR(newArgs())
{
    if (errorPending()) return;
    body[analytic_body::CLOSED] = closed ? 1 : 0;
    setShowKnotsSetting(TRUE);
}

CONTROLLED_CUR::CONTROLLED_CUR(const ImplConstr &args) : POLYCUR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    setShowKnotsSetting(TRUE);
    if (file != nullptr) upgradeLevel(CONTROLLED_CUR_TYPE, CONTROLLED_CUR_BODY_BYTES, CONTROLLED_CUR_REF_BYTES / 4 - 1);
}

CONTROLLED_CUR::~CONTROLLED_CUR()
{
    // endConstruction is the other place that clears constructionFlag, so a curve destroyed while
    // half built has to do it here.
    if (underConstruction) constructionFlag = FALSE;
    FLOAT_POINT_ARRAY *shown = viewKnotArray();
    if (isWorking(shown)) setKnotArray(nullptr);
    // Vertices that the shape does not show are held by this pointer alone; shown ones are left to
    // the shape.
    if (finalVertices != nullptr && viewKnotArray() != finalVertices) delete finalVertices;
    finalVertices = nullptr;
    freeWorkingArrays();
}

bool CONTROLLED_CUR::isWorking(const FLOAT_POINT_ARRAY *a) const
{
    // The null test matters: a working array that does not exist is null too, so without it an
    // empty reference would count as working.
    return a != nullptr && (a == placeholder || a == paintingWindow || a == band);
}

void CONTROLLED_CUR::freeWorkingArrays()
{
    if (isWorking(viewKnotArray())) setKnotArray(nullptr);
    delete placeholder;
    placeholder = nullptr;
    delete paintingWindow;
    paintingWindow = nullptr;
    delete band;
    band = nullptr;
    windowPoints.clear();
    windowFlags.clear();
    // Size 0 makes __noteShapeChange, __setWindowPoint and __shiftWindow return at once until a
    // new start sets up the window.
    windowSize = 0;
    windowStart = 0;
}

// ---------------------------------------------------------------------------
// Showing

void CONTROLLED_CUR::showArray(FLOAT_POINT_ARRAY *array)
{
    FLOAT_POINT_ARRAY *shown = viewKnotArray();
    if (shown == array) return;
    // Only working arrays and the final vertices pass through the
    // reference during construction; anything else there is the shape's
    // own and goes.
    if (shown != nullptr && !isWorking(shown) && shown != finalVertices) delete shown;
    setKnotArray(array);
}

void CONTROLLED_CUR::draw()
{
    // The band is enabled just for the update and is off afterwards, so a handler that wants it
    // left on enables it again, as the motion handler does.
    if (rbandLayer == nullptr) return;
    setBandEnabled(TRUE);
    setChanged(TRUE);
    rbandLayer->updateShape(this, TRUE);
    setBandEnabled(FALSE);
}

void CONTROLLED_CUR::clearDisplay()
{
    // A finished curve keeps its vertices whatever events still come.
    if (!underConstruction) return;
    showArray(nullptr);
    storeBBox(FLOAT_BBOX());
}

void CONTROLLED_CUR::restoreBand()
{
    // The placeholder's four points all lie on the first knot; with bandBox, recorded by
    // __noteShapeChange, the shape still covers the area of the band last drawn there.
    showArray(placeholder);
    storeBBox(integerBox(bandBox));
}

FLOAT_POINT CONTROLLED_CUR::knotFromEnd(int32_t back) const
{
    if (knotList.empty()) return FLOAT_POINT(0, 0);
    // Signed, so that reaching back past the start goes negative and is held at the first knot:
    // with three knots, back = 5 gives -3 and answers knot 0.
    const int64_t i = int64_t(knotList.size()) - 1 - back;
    return knotList[size_t(i < 0 ? 0 : i)];
}

void CONTROLLED_CUR::showPaintingWindow(int32_t count, bool repeat_last)
{
    if (paintingWindow == nullptr) return;
    const int32_t size = paintingWindow->viewMemberCount();
    // Fills the window from the end of knotList. With four points and count 4, repeat_last false
    // takes back = 3, 2, 1, 0, the last four knots; true takes 2, 1, 0 and then -1, raised to 0,
    // so the last knot stands twice. When there are too few knots, the first one is repeated.
    const int32_t knots = repeat_last ? count - 1 : count;
    for (int32_t i = 0; i < size; ++i) {
        const int32_t back = knots - 1 - i;
        paintingWindow->setPoint(i, knotFromEnd(back < 0 ? 0 : back));
    }
    showArray(paintingWindow);
    compBBox();
    draw();
}

// ---------------------------------------------------------------------------
// The construction

void CONTROLLED_CUR::_startConstruction(const FLOAT_POINT &p)
{
    CALL_GUARD guard;
    knotList.clear();
    if (viewKnotArray() != nullptr) {
        draw();
        FLOAT_POINT_ARRAY *old = viewKnotArray();
        setKnotArray(nullptr);
        // A working array is left for freeWorkingArrays below; deleting it here would free it
        // twice.
        if (!isWorking(old)) delete old;
        if (old == finalVertices) finalVertices = nullptr;
        storeBBox(FLOAT_BBOX());
    }
    freeWorkingArrays();
    knotList.push_back(p);
    lastKnot = p;
    underConstruction = TRUE;
    pointerLeft = FALSE;
    setSegWindowMode(SEG_MODE_RUN);
    marker2 = 0;
    if (paintedWhileBuilt) {
        paintingWindow = checkedNew<FLOAT_POINT_ARRAY>(W_START, 4, FLOAT_POINT_ARRAY::newArgs());
        if (paintingWindow == nullptr) return;
    }
    knotCount = 1;
    if (rbandLayer == nullptr) return;
    placeholder = checkedNew<FLOAT_POINT_ARRAY>(W_START, 4, FLOAT_POINT_ARRAY::newArgs());
    if (placeholder == nullptr) {
        NESTED_LEVEL cleanup;
        // The start is given up whole: with underConstruction FALSE the next press begins a new
        // curve instead of adding to this one.
        freeWorkingArrays();
        underConstruction = FALSE;
        return;
    }
    for (int32_t i = 0; i < 4; ++i) placeholder->setPoint(i, p);
    showArray(placeholder);
    storeBBox(FLOAT_BBOX(p.y, p.x, p.x, p.y));
    rebuildPending = TRUE;
    const bool closed = isClosed();
    windowSize = closed ? 7 : 5;
    windowStart = closed ? 3 : 0;
    windowPoints.assign(size_t(windowSize), p);
    windowFlags.assign(size_t(windowSize), 0);
    windowFlags[0] = straightPending;
    windowFlags[4] = straightPending;
}

void CONTROLLED_CUR::__addKnot(const FLOAT_POINT &k)
{
    knotList.push_back(k);
    lastKnot = k;
    ++knotCount;
    if (rbandLayer != nullptr) rebuildPending = TRUE;
}

void CONTROLLED_CUR::__setWindowPoint(const FLOAT_POINT &x)
{
    if (windowSize < 5) return;
    // Slot 3 holds the pointer, and an open window repeats it in slot 4. Flag i belongs to the
    // segment from point i to point i + 1, hence flags 2 and 3.
    windowPoints[3] = x;
    windowFlags[2] = straightPending;
    if (!isClosed()) {
        windowPoints[4] = x;
        windowFlags[3] = straightPending;
    }
}

void CONTROLLED_CUR::__shiftWindow()
{
    if (windowSize < 4) return;
    // The upward order matters, because each slot is read before it is overwritten.
    for (int i = 0; i < 3; ++i) {
        windowPoints[size_t(i)] = windowPoints[size_t(i) + 1];
        windowFlags[size_t(i)] = windowFlags[size_t(i) + 1];
    }
}

void CONTROLLED_CUR::__noteShapeChange(int16_t offset)
{
    CALL_GUARD guard;
    if (windowSize == 0) return;
    // A windowStart other than 0 overrides offset. In the open window of five points, offset 1
    // leaves m = 4, the window without its oldest point, and offset 0 leaves all five.
    const int32_t s = windowStart != 0 ? windowStart : offset;
    const int32_t m = windowSize - s;
    if (m <= 0) return;
    // The band is drawn without the curve's own straight segments.
    uint32_t word0 = 0;
    for (int32_t b = 0; b < 32; ++b)
        if (_isStrline(b)) word0 |= uint32_t(1) << b;
    for (int32_t b = 0; b < 32; ++b)
        if (word0 & (uint32_t(1) << b)) _clearStrlineFlag(b);
    if (band != nullptr && band->viewMemberCount() != m) {
        if (viewKnotArray() == band) setKnotArray(nullptr);
        delete band;
        band = nullptr;
    }
    if (band == nullptr) band = checkedNew<FLOAT_POINT_ARRAY>(W_NOTE, m, FLOAT_POINT_ARRAY::newArgs());
    if (band != nullptr) {
        for (int32_t i = 0; i < m; ++i) band->setPoint(i, windowPoints[size_t(s + i)]);
        setAllStraight(s + 1 < windowSize && windowFlags[size_t(s + 1)] != 0);
        showArray(band);
        compBBox();
        viewBBox(bandBox);
        draw();
    }
    for (int32_t b = 0; b < 32; ++b)
        if (word0 & (uint32_t(1) << b)) _setStrlineFlag(b);
}

void CONTROLLED_CUR::__updateRBandState(const FLOAT_POINT &x)
{
    CALL_GUARD guard;
    if (rbandLayer == nullptr) {
        rebuildPending = FALSE;
        return;
    }
    if (isClosed()) {
        if (band != nullptr) {
            showArray(band);
            compBBox();
            draw();
        }
        const int32_t n = int32_t(knotList.size());
        // A closed band lists the knots, then x, then the first points again, so that its ends
        // overlap. Knots A, B, C give A, B, C, x, A, B, C; with fewer knots the repeated run
        // includes x itself: A, x, A, x or A, B, x, A, B, x.
        if (rebuildPending || band == nullptr) {
            std::vector<FLOAT_POINT> pts;
            auto k = [&](int32_t i) { return knotList[size_t(std::min(i, n - 1))]; };
            if (n == 1) {
                pts = {k(0), x, k(0), x};
            } else if (n == 2) {
                pts = {k(0), k(1), x, k(0), k(1), x};
            } else {
                pts.assign(knotList.begin(), knotList.end());
                pts.push_back(x);
                pts.push_back(k(0));
                pts.push_back(k(1));
                pts.push_back(k(2));
            }
            if (viewKnotArray() == band) setKnotArray(nullptr);
            delete band;
            band = checkedNew<FLOAT_POINT_ARRAY>(W_UPDATE, pts.data(), int32_t(pts.size()), FLOAT_POINT_ARRAY::newArgs());
            if (band == nullptr) return;
        } else {
            // No knot was added, so only x moves. It stands at index n, and a second time at 3 for
            // one knot or at 5 for two.
            band->setPoint(n, x);
            if (n == 1) band->setPoint(3, x);
            if (n == 2) band->setPoint(5, x);
        }
        showArray(band);
        compBBox();
        draw();
        rebuildPending = FALSE;
        return;
    }
    // After a new knot the window first moves on. With knots A, B, C and the pointer at x it reads
    // A, B, C, x, x; a press at x and a move to y make it B, C, x, y, y. Without a new knot only
    // the last two points change.
    if (rebuildPending) {
        __noteShapeChange(1);
        __shiftWindow();
        __setWindowPoint(x);
    } else {
        __noteShapeChange(0);
        __setWindowPoint(x);
    }
    __noteShapeChange(0);
    rebuildPending = FALSE;
}

void CONTROLLED_CUR::_terminateConstruction()
{
    CALL_GUARD guard;
    bool added = false;
    // On Return the pointer's place becomes the last knot if the pointer has moved since the last
    // press. The double click clears moved beforehand, because its own press has already dealt
    // with that point.
    if (moved) {
        __updateRBandState(current);
        __addKnot(current);
        added = true;
    }
    if (errorPending()) return;
    FLOAT_POINT_ARRAY *vertices = checkedNew<FLOAT_POINT_ARRAY>(W_TERMINATE, knotList.data(), int32_t(knotList.size()),
                                                                FLOAT_POINT_ARRAY::newArgs());
    if (vertices == nullptr) {
        knotList.clear();
        return;
    }
    if (finalVertices != nullptr && viewKnotArray() != finalVertices) delete finalVertices;
    // Holding the vertices here keeps them alive while the painting window takes over the
    // reference: showArray spares whatever finalVertices points to.
    finalVertices = vertices;
    showArray(vertices);
    marker2 = 0;
    if (paintedWhileBuilt) {
        if (added) {
            FLOAT_POINT_ARRAY *five = checkedNew<FLOAT_POINT_ARRAY>(W_TERMINATE, 5, FLOAT_POINT_ARRAY::newArgs());
            if (five == nullptr) return;
            if (viewKnotArray() == paintingWindow) setKnotArray(nullptr);
            delete paintingWindow;
            paintingWindow = five;
            showPaintingWindow(5, true);  // the final window
        } else {
            showPaintingWindow(4, true);  // the end window
        }
        if (rbandLayer != nullptr && isClosed() && placeholder != nullptr) {
            restoreBand();
            draw();
        }
        showArray(paintingWindow);
        setBandEnabled(FALSE);
    } else {
        setSegWindowMode(SEG_MODE_WHOLE);
        setAllStraight(FALSE);
        setBandEnabled(TRUE);
    }
    setChanged(TRUE);
    if (rbandLayer != nullptr) rbandLayer->updateShape(this, TRUE);
    compBBox();
    setChanged(TRUE);
    if (rbandLayer != nullptr) rbandLayer->updateShape(this, TRUE);
    knotList.clear();
}

void CONTROLLED_CUR::endConstruction()
{
    CALL_GUARD guard;
    setSegWindowMode(SEG_MODE_WHOLE);
    setAllStraight(FALSE);
    underConstruction = FALSE;
    pointerLeft = FALSE;
    buttonHeld = FALSE;
    constructionFlag = FALSE;
    marker2 = 0;
    if (paintedWhileBuilt && finalVertices != nullptr) {
        // Has to come before freeWorkingArrays, which would otherwise empty the reference together
        // with the painting window.
        showArray(finalVertices);
        compBBox();
    } else if (rbandLayer != nullptr && !isClosed()) {
        draw();
    }
    // With the pointer dropped the shape alone holds the vertices, and showArray may later delete
    // them like any other array of its own.
    if (viewKnotArray() == finalVertices) finalVertices = nullptr;
    setBandEnabled(isClosed());
    freeWorkingArrays();
}

// ---------------------------------------------------------------------------
// Events

void CONTROLLED_CUR::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    moved = FALSE;
    buttonHeld = TRUE;
    const FLOAT_POINT x = event.viewPosition();
    current = x;
    bool added = false;
    if (!underConstruction) {
        _clearAllStrlineFlags();
        constructionFlag = TRUE;
        _startConstruction(x);
        if (errorPending()) return;
    } else if (!pointerLeft && !sameCurPoint(x, lastKnot)) {
        // Reached only while the pointer is inside and away from lastKnot, so the second press of
        // a double click on the same spot adds no knot.
        restoreBand();
        // The segment that ends at this click is straight.
        if (straightPending) _setStrlineFlag(int32_t(knotList.size()) - 1);
        __updateRBandState(x);
        // The straight flag above relied on the size before this call: with three knots the new
        // segment runs from knot 2 to knot 3 and has flag 2.
        __addKnot(x);
        added = true;
    }
    straightPending = FALSE;
    if (errorPending()) return;
    if (isClosed()) {
        setBandEnabled(TRUE);
    } else if (paintedWhileBuilt && knotList.size() > 1 && added) {
        showPaintingWindow(4, true);  // the end window
        tailPending = TRUE;
        showPaintingWindow(4, false); // the full window, painted next
    } else {
        clearDisplay();
    }
}

void CONTROLLED_CUR::handleEvent(UP_EVENT &, Boolean *completed)
{
    *completed = FALSE;
    buttonHeld = FALSE;
    clearDisplay();
}

void CONTROLLED_CUR::handleEvent(MOTION_EVENT &event)
{
    CALL_GUARD guard;
    moved = TRUE;
    if (!underConstruction) return;
    // The press that added a knot left its end window to be drawn by the first motion after it.
    if (tailPending) {
        showPaintingWindow(4, true);
        tailPending = FALSE;
    }
    const FLOAT_POINT x = event.viewPosition();
    current = x;
    straightPending = event.isShiftAlt();
    // A motion that repeats the last position redraws nothing, but its modifier keys have still
    // been noted for the next press.
    if (!sameCurPoint(x, lastMotion)) __updateRBandState(x);
    lastMotion = x;
    setBandEnabled(TRUE);
}

void CONTROLLED_CUR::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (underConstruction) {
        restoreBand();
        current = event.viewPosition();
        straightPending = event.isShiftAlt();
        __updateRBandState(current);
    }
    setBandEnabled(TRUE);
}

void CONTROLLED_CUR::handleEvent(CURSOR_EVENT &event)
{
    CALL_GUARD guard;
    moved = TRUE;
    pointerLeft = FALSE;
    current = event.viewPosition();
    straightPending = event.isShiftAlt();
    if (underConstruction) {
        restoreBand();
        // No knot was added by the pointer coming back, so the update below should replace the
        // pointer's point without shifting the window.
        rebuildPending = FALSE;
        __updateRBandState(current);
    }
    clearDisplay();
}

void CONTROLLED_CUR::handleEvent(EXIT_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    moved = TRUE;
    if (underConstruction) {
        // Until the next CURSOR_EVENT a press adds no knot, and neither a double click nor Return
        // finishes the curve.
        pointerLeft = TRUE;
        straightPending = event.isShiftAlt();
        restoreBand();
        current = event.viewPosition();
        __updateRBandState(current);
    }
    clearDisplay();
}

void CONTROLLED_CUR::handleEvent(MULTI_CLICK_EVENT &, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!underConstruction || pointerLeft) {
        clearDisplay();
        return;
    }
    restoreBand();
    moved = FALSE;
    _terminateConstruction();
    // underConstruction is still TRUE at this point and only endConstruction clears it; after an
    // error *completed stays FALSE.
    if (!errorPending()) *completed = TRUE;
}

void CONTROLLED_CUR::handleEvent(TY_KEY_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!underConstruction || pointerLeft || event.viewKeyCode() != EVENT_KEY_RETURN) {
        clearDisplay();
        return;
    }
    restoreBand();
    _terminateConstruction();
    if (!errorPending()) *completed = TRUE;
}

void CONTROLLED_CUR::duplicate(GEOM_COMP **copy_ptr)
{
    // The lambda makes just the blank object, through the loading constructor, and yields null
    // when memory runs out.
    duplicateShape<CONTROLLED_CUR>(this, copy_ptr, W_CONTROLLED_CUR_DUPLICATE,
                                   [] { return new (std::nothrow) CONTROLLED_CUR(CONTROLLED_CUR::newArgs()); });
}
