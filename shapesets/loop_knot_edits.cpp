// Knot edits: an edited copy of the loop for a dragged knot or handle or an
// inserted knot.  The copy is made by assignment, edited, and its derived
// values recomputed; this loop is never changed.  An index outside the ring
// is refused.
#include <cmath>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop.h"
#include "shapesets/planar.h"
#include "shapesets/shape_line.h"

namespace {

const char WHERE_EDIT[] = "LOOP::reappearOriginalLoop ( )";
constexpr int32_t MODE_INSERT = 3;
constexpr int32_t HANDLE_ARRIVING = 0;
constexpr int32_t HANDLE_LEAVING = 2;

bool coincide(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return std::fabs(double(a.x) - b.x) < 0.001 && std::fabs(double(a.y) - b.y) < 0.001;
}

FLOAT_POINT plain(const FLOAT_POINT &p) { return FLOAT_POINT(p.x, p.y); }

void moveStart(SHAPE_ELMT *e, const FLOAT_POINT &p)
{
    if (e->isLine()) {
        e->line()->start_term = plain(p);
        return;
    }
    FLOAT_POINT c[4];
    e->viewControlPoints(c);
    c[0] = plain(p);
    e->setControlPoints(c);
}

void moveEnd(SHAPE_ELMT *e, const FLOAT_POINT &p)
{
    if (e->isLine()) {
        e->line()->end_term = plain(p);
        return;
    }
    FLOAT_POINT c[4];
    e->viewControlPoints(c);
    c[3] = plain(p);
    e->setControlPoints(c);
}

void setControl(SHAPE_ELMT *e, int which, const FLOAT_POINT &p)
{
    FLOAT_POINT c[4];
    e->viewControlPoints(c);
    c[which] = plain(p);
    e->setControlPoints(c);
}

CONTROL_PT knotControlOf(const FLOAT_POINT &p) { return CONTROL_PT{p.x, p.y}; }

// Drags the handle at one end of e: the leaving handle (control point 1)
// at its start, or the arriving handle (control point 2) at its end.  A
// line dragged off its end becomes a curve whose other handle lies on the
// other end; a curve whose handles then both lie on their ends becomes a
// line again.
void dragHandle(SHAPE_ELMT *e, const FLOAT_POINT &point, bool at_start)
{
    FLOAT_POINT start = e->viewStartPoint(), end = e->viewEndPoint();
    int handle = at_start ? 1 : 2;
    if (!coincide(point, at_start ? start : end)) {
        if (e->isLine()) {
            FLOAT_POINT cps[4] = {start, start, end, end};
            cps[handle] = point;
            e->becomeCurve(cps, WHERE_EDIT);
        } else {
            setControl(e, handle, point);
        }
    } else if (e->isLine()) {
        (at_start ? e->line()->start_term : e->line()->end_term) = plain(point);
    } else if (!e->isHandleOnAnchor(at_start ? FALSE : TRUE)) {
        setControl(e, handle, point);
    } else if (at_start) {
        e->becomeLine(point, end, WHERE_EDIT);
    } else {
        e->becomeLine(start, point, WHERE_EDIT);
    }
}

// Moves the start (or the end) of e to the knot; a curve's handle next to
// it moves by the same vector.
void moveKnotWithHandle(SHAPE_ELMT *e, const FLOAT_POINT &knot, bool at_start)
{
    if (e->isLine()) {
        (at_start ? e->line()->start_term : e->line()->end_term) = plain(knot);
        return;
    }
    FLOAT_POINT c[4];
    e->viewControlPoints(c);
    int anchor = at_start ? 0 : 3, handle = at_start ? 1 : 2;
    FLOAT_POINT d = knot - c[anchor];
    c[anchor] = c[anchor] + d;
    c[handle] = c[handle] + d;
    e->setControlPoints(c);
}

// Inserts after `e` of the list a curve of the four points, or the line
// from the first to the last.
void insertAfter(SHAPE_ELMT_LIST *list, SHAPE_ELMT *e, const FLOAT_POINT cps[4], bool as_curve)
{
    Boolean found = FALSE;
    list->findMember(e, &found);
    if (as_curve) {
        CONTROL_PT controls[4] = {knotControlOf(cps[0]), knotControlOf(cps[1]), knotControlOf(cps[2]), knotControlOf(cps[3])};
        list->addAfter(ELMT_BEZIER, 0.0f, 1.0f, controls, 10);
    } else {
        list->addAfter(cps[0], cps[3]);
    }
}

} // namespace

LOOP *LOOP::startEdit(bool index_valid, LOOP **new_loop_ptr)
{
    *new_loop_ptr = nullptr;
    if (!index_valid) {
        reportInvalidInvocation(WHERE_EDIT);
        return nullptr;
    }
    LOOP *edited = checkedNew<LOOP>(WHERE_EDIT);
    if (edited == nullptr)
        return nullptr;
    *edited = *this;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete edited;
        return nullptr;
    }
    return edited;
}

void LOOP::finishEdit(LOOP *edited, bool rebuild_vertices, LOOP **new_loop_ptr)
{
    if (!errorPending() && rebuild_vertices)
        edited->getVertices();
    if (!errorPending()) {
        edited->area = polygonArea(edited->vertex_count, edited->vertex_ptr);
        edited->computeBBox();
        edited->depth = depth;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete edited;
        return;
    }
    edited->attachElmts();
    *new_loop_ptr = edited;
}

void LOOP::reappearOriginalLoop(int32_t mode, int32_t index, FLOAT_POINT point, LOOP **new_loop_ptr)
{
    CALL_GUARD guard;
    int32_t n = elementCount();
    bool index_valid = n > 0 && index >= 0 && (index < n || (mode == MODE_INSERT && index == n));
    LOOP *edited = startEdit(index_valid, new_loop_ptr);
    if (edited == nullptr)
        return;
    SHAPE_ELMT_LIST *list = edited->elmt_list_ptr;
    if (mode == MODE_INSERT && index == n) {
        SHAPE_ELMT *first = list->first();
        FLOAT_POINT former = first->viewStartPoint();
        moveStart(first, point);
        if (!errorPending())
            list->_addAtEnd(former, point);
    } else if (mode == MODE_INSERT) {
        SHAPE_ELMT *e = list->at(index);
        FLOAT_POINT former = e->viewEndPoint();
        moveEnd(e, point);
        FLOAT_POINT piece[4] = {point, point, former, former};
        if (!errorPending())
            insertAfter(list, e, piece, false);
    } else {
        SHAPE_ELMT *e = list->at(index);
        moveEnd(e, point);
        if (!errorPending())
            moveStart(list->ringAfter(e), point);
    }
    // Vertex k is the end of element k, the layout of a polygon built from
    // points, whatever layout this loop's own array had: the new knot
    // then stands before knot `index` (after the last for index n), and a
    // moved knot in its place.
    if (!errorPending())
        edited->takeElementEnds();
    finishEdit(edited, false, new_loop_ptr);
}

void LOOP::takeElementEnds()
{
    delete[] vertex_ptr;
    vertex_ptr = nullptr;
    vertex_count = 0;
    int32_t n = elementCount();
    if (n == 0)
        return;
    vertex_ptr = new (std::nothrow) FLOAT_POINT[n];
    if (vertex_ptr == nullptr) {
        reportOutOfMemory(WHERE_EDIT);
        return;
    }
    for (SHAPE_ELMT *e : elmt_list_ptr->members())
        vertex_ptr[vertex_count++] = e->viewEndPoint();
}

void LOOP::reappearOriginalLoop(int32_t index, FLOAT_POINT point, int32_t handle, LOOP **new_loop_ptr)
{
    CALL_GUARD guard;
    LOOP *edited = startEdit(index >= 0 && index < elementCount(), new_loop_ptr);
    if (edited == nullptr)
        return;
    SHAPE_ELMT_LIST *list = edited->elmt_list_ptr;
    if (handle == HANDLE_LEAVING)
        dragHandle(list->at(index), point, true);
    else if (handle == HANDLE_ARRIVING)
        dragHandle(list->ringBefore(list->at(index)), point, false);
    finishEdit(edited, true, new_loop_ptr);
}

void LOOP::reappearOriginalLoop(int32_t mode, int32_t index, FLOAT_POINT knot, FLOAT_POINT in_handle,
                                FLOAT_POINT out_handle, LOOP **new_loop_ptr)
{
    CALL_GUARD guard;
    LOOP *edited = startEdit(index >= 0 && index < elementCount(), new_loop_ptr);
    if (edited == nullptr)
        return;
    SHAPE_ELMT_LIST *list = edited->elmt_list_ptr;
    SHAPE_ELMT *arriving = list->ringBefore(list->at(index));
    if (mode == MODE_INSERT) {
        FLOAT_POINT c[4];
        arriving->viewControlPoints(c);
        bool curved = !arriving->isLine();
        FLOAT_POINT first_half[4] = {c[0], curved ? c[1] : c[0], in_handle, knot};
        FLOAT_POINT second_half[4] = {knot, out_handle, curved ? c[2] : c[3], c[3]};
        bool first_curve = !coincide(in_handle, knot) || (curved && !coincide(c[0], c[1]));
        bool second_curve = !coincide(out_handle, knot) || (curved && !coincide(c[2], c[3]));
        if (first_curve)
            arriving->becomeCurve(first_half, WHERE_EDIT);
        else
            arriving->becomeLine(c[0], knot, WHERE_EDIT);
        if (!errorPending())
            insertAfter(list, arriving, second_half, second_curve);
    } else {
        moveKnotWithHandle(list->at(index), knot, true);
        if (!errorPending())
            moveKnotWithHandle(arriving, knot, false);
    }
    finishEdit(edited, true, new_loop_ptr);
}
