/*
 * Evaluates a line of knots inside a box as a function from input level to output level, lends the
 * knots to shapes for drawing, and copies lines and lists of them. The knots sit in reference 1 of
 * the line, and _attachPoints hands them to the curve or the polygon according to the smooth flag.
 * Since an edit through a shape can replace the array, that call comes before the knots are read
 * for loading points, evaluation or copying. The init, load and end steps each pick the shape
 * afresh from the flag, so it must not change during a pass.
 */
#include "geometry/graph_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_types.h"
#include "geometry/curline.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "geometry/polycur.h"
#include "geometry/polystr.h"
#include "geometry/strline.h"
#include "geometry/unstored_polystr.h"
#include "kernels/float_guard.h"

namespace {

const char W_NEW[] = "GRAPH_LINE::GRAPH_LINE( const BBOX&, const COLOR&, long, ImplConstr )";
const char W_GRAPH_LINE_LOAD[] = "GRAPH_LINE::GRAPH_LINE( ImplConstr )";
const char W_GEOM[] = "GRAPH_LINE::_initializeGeom( )";
const char W_GRAPH_LINE_DUPLICATE[] = "GRAPH_LINE::duplicate( GRAPH_LINE **g_line_ptr_ptr )";
const char W_COPY[] = "GRAPH_LINE::_copyTo( GRAPH_LINE *graph_line_ptr )";
const char W_LIST_DUPLICATE[] = "GRAPH_LINE_LIST::duplicate( GRAPH_LINE_LIST ** )";

PERS_TYPE_REGISTRAR lineRegistrar(GRAPH_LINE_TYPE, buildPersObject<GRAPH_LINE>);
PERS_TYPE_REGISTRAR listRegistrar(GRAPH_LINE_LIST_TYPE, buildPersObject<GRAPH_LINE_LIST>);

// Scales to 0..255 and cuts off the fraction, so 0.5 becomes 127.5 and then 127. The negated test
// also sends NaN to 0, and the upper limit is tested before the conversion because converting a
// float beyond the uint32_t range is undefined.
uint32_t channel(float c)
{
    const float v = c * 255.0f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

GRAPH_LINE::GRAPH_LINE(const BBOX &box, const float rgb[3], int32_t no_of_points, int32_t drawing_parameter,
                       const ImplConstr &args)
    : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    // The writes below reach byte 27 and reference 1, so both must exist before anything is
    // stored.
    if (viewBodyBytes() < GRAPH_LINE_BODY_BYTES || refCount < 1) {
        reportError(ERR_DAMAGED_OBJECT, "A graph line needs room for its own part", W_NEW);
        return;
    }
    // The first four bytes are left alone. Clearing the rest sets the smooth flag to 0, so a new
    // line starts out straight.
    std::memset(body + 4, 0, GRAPH_LINE_BODY_BYTES - 4);
    setRef(1, nullptr);
    body[graph_line_body::ACTIVE] = 1;
    // Red takes the lowest byte: components 1, 0.5 and 0 give 255 + 256 * 127 + 0 = 32767.
    putU32(body, graph_line_body::COLOUR, channel(rgb[0]) + 256u * channel(rgb[1]) + 65536u * channel(rgb[2]));
    drawingParameter = drawing_parameter;
    putInt32(body, graph_line_body::BOX, box.top);
    putInt32(body, graph_line_body::BOX + 4, box.left);
    putInt32(body, graph_line_body::BOX + 8, box.right);
    putInt32(body, graph_line_body::BOX + 12, box.bottom);
    FLOAT_POINT_ARRAY *knots = checkedNew<FLOAT_POINT_ARRAY>(W_NEW, no_of_points < 0 ? 0 : no_of_points,
                                                             FLOAT_POINT_ARRAY::newArgs());
    if (knots == nullptr) return;
    setRef(1, knots);
    // Reads the box and the knots back from the body, so both have to be in place by now.
    _initializePoints();
    _initializeGeom();
    if (file != nullptr && !errorPending()) upgradeLevel(GRAPH_LINE_TYPE, GRAPH_LINE_BODY_BYTES, 1);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The reference is cleared before the array is deleted, because the destructor deletes
        // whatever viewKnots still finds and would otherwise free the knots twice.
        setRef(1, nullptr);
        delete knots;
    }
}

GRAPH_LINE::GRAPH_LINE(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    // Without a file there is no stored content to keep, so the body is cleared and the line
    // starts inactive and without knots; duplicate builds its target through this constructor.
    // With a file the body is left as loaded, for checkStored to examine.
    if (file == nullptr) {
        if (viewBodyBytes() < GRAPH_LINE_BODY_BYTES || refCount < 1) {
            reportError(ERR_DAMAGED_OBJECT, "A graph line needs room for its own part", W_GRAPH_LINE_LOAD);
            return;
        }
        std::memset(body + 4, 0, GRAPH_LINE_BODY_BYTES - 4);
        setRef(1, nullptr);
    }
    _initializeGeom();
    if (errorPending()) return;
    upgradeLevel(GRAPH_LINE_TYPE, GRAPH_LINE_BODY_BYTES, 1);
    checkStored();
}

// Runs last in the loading constructor and reports damage through the pending error. The size is
// tested first because the flag and reference reads depend on it. A reference that isPersObjectRef
// rejects is let through, and viewKnots then answers null for it.
void GRAPH_LINE::checkStored()
{
    if (errorPending() || file == nullptr) return;
    if (viewBodyBytes() < GRAPH_LINE_BODY_BYTES || refCount < 1) {
        reportError(ERR_DAMAGED_OBJECT, "A stored graph line is shorter than its layout", W_GRAPH_LINE_LOAD);
        return;
    }
    if (body[graph_line_body::ACTIVE] > 1 || body[graph_line_body::SMOOTH] > 1) {
        reportError(ERR_DAMAGED_OBJECT, "A graph line's flags are neither set nor clear", W_GRAPH_LINE_LOAD);
        return;
    }
    PERS_OBJECT *knots = viewRef(1);
    if (isPersObjectRef(knots) && dynamic_cast<FLOAT_POINT_ARRAY *>(knots) == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A graph line's knots are an object of another kind", W_GRAPH_LINE_LOAD);
}

GRAPH_LINE::~GRAPH_LINE()
{
    CALL_GUARD guard;
    // The pointer is fetched while reference 1 still holds it. Both shapes then let go of the
    // array before they are deleted, and the array itself is deleted once, at the end.
    FLOAT_POINT_ARRAY *knots = viewKnots();
    detachPoints();
    delete curve;
    delete polygon;
    curve = nullptr;
    polygon = nullptr;
    if (refCount >= 1) setRef(1, nullptr);
    delete knots;
}

// Creates both shapes or neither. The members are set only after the second allocation has
// succeeded, so a failure leaves them null and frees the polygon already made.
void GRAPH_LINE::_initializeGeom()
{
    CALL_GUARD guard;
    UNSTORED_POLYSTR *p = checkedNew<UNSTORED_POLYSTR>(W_GEOM);
    POLYCUR *c = p == nullptr ? nullptr : checkedNew<POLYCUR>(W_GEOM, newPersArgs(0, 80, 36));
    if (c == nullptr) {
        delete p;
        return;
    }
    polygon = p;
    curve = c;
    for (GEOM_COMP *shape : {static_cast<GEOM_COMP *>(curve), static_cast<GEOM_COMP *>(polygon)}) {
        shape->setShowKnotsSetting(TRUE);
        shape->showKnots();
    }
}

// Answers null when there is no reference, when it is not an object, or when the object is of
// another kind, so callers have to test the result.
FLOAT_POINT_ARRAY *GRAPH_LINE::viewKnots() const
{
    PERS_OBJECT *object = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<FLOAT_POINT_ARRAY *>(object) : nullptr;
}

BBOX GRAPH_LINE::viewGraphBox() const
{
    return BBOX(getInt32(body, graph_line_body::BOX), getInt32(body, graph_line_body::BOX + 4),
                getInt32(body, graph_line_body::BOX + 8), getInt32(body, graph_line_body::BOX + 12));
}

uint32_t GRAPH_LINE::viewColour() const { return getU32(body, graph_line_body::COLOUR); }

// Spreads the knots evenly along a diagonal whose length is the shorter side of the box. With
// corners 0 and 255 and four knots, both sides are 256, the step is 255 / 3 = 85, and the knots
// land at 0, 85, 170 and 255 in x and y alike.
void GRAPH_LINE::_initializePoints()
{
    FLOAT_POINT_ARRAY *knots = viewKnots();
    if (knots == nullptr) return;
    const BBOX b = viewGraphBox();
    const int32_t n = knots->viewMemberCount();
    // Widened to 64 bits before subtracting, since the distance between two int32 edges can exceed
    // the int32 range. Both edges count as inside, hence the added one.
    const int64_t w = b.isEmpty() ? 0 : int64_t(b.right) - b.left + 1;
    const int64_t h = b.isEmpty() ? 0 : int64_t(b.bottom) - b.top + 1;
    // One knot has no step to divide.
    const float s = n > 1 ? float(double(std::min(w, h) - 1) / double(n - 1)) : 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const double x = double(b.left) + double(i) * double(s);
        const float y = float(b.top) + float(i) * s;
        knots->setPoint(i, FLOAT_POINT(float(x), y));
    }
    knots->setUsedCount(n);
    // Left unflipped: the output is read as the depth below the box's top
    // (calOutput), so the diagonal from the top-left corner is the line
    // that changes nothing.  Turned upside down it would invert every
    // colour of a correction nobody has touched yet.
}

// Mirrors each knot top to bottom, turning its depth below the top into a height above the bottom.
// The depth is cut to a whole number first: with top 0 and bottom 255, a y of 85.7 becomes 255 -
// 85 = 170, and a second flip gives 85, not 85.7.
void GRAPH_LINE::_flipPoints()
{
    FLOAT_POINT_ARRAY *knots = viewKnots();
    if (knots == nullptr) return;
    const BBOX b = viewGraphBox();
    for (int32_t i = 0; i < knots->viewMemberCount(); ++i) {
        FLOAT_POINT k = knots->viewPoint(i);
        k.y = float(int64_t(b.bottom) - truncToInt32(double(k.y) - b.top));
        knots->setPoint(i, k);
    }
}

// ---------------------------------------------------------------------------
// The shapes over the knots

GEOM_COMP *GRAPH_LINE::selectedShape() const
{
    return isSmooth() ? static_cast<GEOM_COMP *>(curve) : static_cast<GEOM_COMP *>(polygon);
}

// Clearing attached matters as much as clearing the shapes: if it stayed set, the next
// _attachPoints would read the shape's null reference as a replaced array and drop the line's own
// knots.
void GRAPH_LINE::detachPoints()
{
    if (curve != nullptr) curve->setRef(2, nullptr);
    if (polygon != nullptr) polygon->setRef(2, nullptr);
    attached = nullptr;
}

void GRAPH_LINE::_attachPoints()
{
    if (curve == nullptr || polygon == nullptr) return;
    // A knot edit through the attached shape replaces the array it was
    // given (deleting ours): the shape's array is the line's knots now.
    if (attached != nullptr) {
        // Has to come before viewKnots, which reads reference 1 and would otherwise return the
        // array that the edit has already deleted.
        PERS_OBJECT *held = attached->viewRef(2);
        if (held != viewRef(1)) setRef(1, held);
    }
    FLOAT_POINT_ARRAY *knots = viewKnots();
    GEOM_COMP *chosen = selectedShape();
    GEOM_COMP *other = chosen == curve ? static_cast<GEOM_COMP *>(polygon) : static_cast<GEOM_COMP *>(curve);
    // Just one shape holds the array at a time. After the smooth flag changes, the next call moves
    // the knots across.
    other->setRef(2, nullptr);
    chosen->setRef(2, knots);
    attached = chosen;
}

// ---------------------------------------------------------------------------
// The transfer function

bool GRAPH_LINE::isIdentityDiagonal() const
{
    FLOAT_POINT_ARRAY *knots = viewKnots();
    const BBOX b = viewGraphBox();
    const int32_t n = knots != nullptr ? knots->viewMemberCount() : 0;
    // Only a square box can have a corner-to-corner diagonal on which depth equals column offset.
    // The side lengths are compared in 64 bits so that far apart edges do not overflow.
    if (n < 2 || b.bottom <= b.top || int64_t(b.right) - b.left != int64_t(b.bottom) - b.top)
        return false;
    // A new line's knots are sums of a fractional step: allow their
    // rounding, far below a pixel.
    constexpr double slack = 1.0e-3;
    // A NaN coordinate makes this comparison false, so such a knot never passes as part of the
    // identity.
    auto near = [](double p, double q) { return std::fabs(p - q) <= slack; };
    const FLOAT_POINT first = knots->viewPoint(0), last = knots->viewPoint(n - 1);
    if (!near(first.x, b.left) || !near(first.y, b.top) || !near(last.x, b.right) || !near(last.y, b.bottom))
        return false;
    // Matching end points are not enough: a knot bent away in the middle, or one that repeats or
    // steps back in x, also ends the identity.
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = knots->viewPoint(i);
        if (!near(double(k.y) - b.top, double(k.x) - b.left))
            return false;
        if (i > 0 && !(k.x > knots->viewPoint(i - 1).x))
            return false;
    }
    return true;
}

void GRAPH_LINE::calOutput(float input, float *output_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    // An inactive line hands the input through without clamping it and counts as found.
    if (!isActive()) {
        *output_ptr = input;
        *is_found_ptr = TRUE;
        return;
    }
    *is_found_ptr = FALSE;
    *output_ptr = input;
    if (curve != nullptr && polygon != nullptr) _attachPoints();
    FLOAT_POINT_ARRAY *knots = viewKnots();
    const BBOX b = viewGraphBox();
    if (knots == nullptr || knots->viewMemberCount() == 0 || b.bottom <= b.top) return;
    const int32_t n = knots->viewMemberCount();
    // The unchanged line is the identity exactly; read through the box's
    // whole columns it would lose levels between them.
    if (isIdentityDiagonal()) {
        *output_ptr = std::clamp(input, 0.0f, 1.0f);
        *is_found_ptr = TRUE;
        return;
    }
    // Maps the input to a whole column of the box: with left 0 and right 255, an input of 0.5
    // gives 127.5 and then column 127.
    const int32_t x = truncToInt32(double(b.right - b.left) * double(input) + double(b.left));
    // Turns a y into the output level, its depth as a fraction of the box height. With top 0 and
    // bottom 255, y 51 gives v = 204 / 255 = 0.8 and a level of 0.2; a y outside the box is held
    // at 0 or 1.
    auto level = [&](float y) {
        const float v = (float(b.bottom) - y) / float(int64_t(b.bottom) - b.top);
        return 1.0f - std::clamp(v, 0.0f, 1.0f);
    };
    FLOAT_POINT k0 = knots->viewPoint(0);
    // The segment search below leaves out each segment's left end, so a column exactly on the
    // first knot has to be answered here.
    if (k0.x == float(x)) {
        *output_ptr = level(k0.y);
        *is_found_ptr = TRUE;
        return;
    }
    int32_t i = -1;
    // A column on a knot shared by two segments belongs to the one ending there. If the knots
    // double back in x and several segments span the column, the first one wins.
    for (int32_t j = 0; j + 1 < n; ++j)
        if (knots->viewPoint(j).x < float(x) && float(x) <= knots->viewPoint(j + 1).x) {
            i = j;
            break;
        }
    const bool past_end = i < 0;
    if (past_end) i = n - 1;
    const FLOAT_POINT a = knots->viewPoint(i), c = past_end ? a : knots->viewPoint(i + 1);
    // Without a crossing the output is the level of the nearer knot.
    *output_ptr = level(std::fabs(a.x - float(x)) <= std::fabs(c.x - float(x)) ? a.y : c.y);
    if (past_end) {
        *is_found_ptr = TRUE;
        return;
    }
    FLOAT_POINT hit;
    Boolean found = FALSE;
    // A vertical probe through the box at the chosen column; the y where it meets the segment
    // becomes the output.
    const LONG_POINT top(x, b.top), bottom(x, b.bottom);
    if (isSmooth()) {
        // The curved piece from a to c also needs a knot on either side. At the ends of the row
        // there is none, so the first or last knot is used twice.
        const FLOAT_POINT before = i > 0 ? knots->viewPoint(i - 1) : k0;
        const FLOAT_POINT after = i + 2 < n ? knots->viewPoint(i + 2) : knots->viewPoint(n - 1);
        CURLINE line;
        line.set(before, a, c, after);
        line.viewIntersection(top, bottom, hit, found);
    } else {
        STRLINE line;
        line.set(a, c);
        line.viewIntersection(top, bottom, hit, found);
    }
    // A failed intersection does not reach the caller as an error: it is cleared, the nearer
    // knot's level stands as the output, and found stays FALSE.
    if (errorPending()) {
        resetErrorState();
        return;
    }
    // The finite test is needed because std::clamp passes NaN through, which would put NaN into
    // the output.
    if (found && std::isfinite(hit.y)) {
        *output_ptr = level(hit.y);
        *is_found_ptr = TRUE;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void GRAPH_LINE::initForRubberBand()
{
    GEOM_COMP *shape = selectedShape();
    if (shape == nullptr) return;
    shape->initForRubberBand(1.0f);
    shape->setRbandBBox(viewGraphBox());
}

void GRAPH_LINE::loadRubberBand(POINT_ARRAY *points, int32_t *drawing_parameter_ptr, Boolean *is_interconnected_ptr,
                                Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    GEOM_COMP *shape = selectedShape();
    // A line with nothing to draw gives an empty array that counts as complete, and the drawing
    // parameter and interconnected outputs keep the caller's values.
    if (!isActive() || viewKnots() == nullptr || shape == nullptr) {
        points->empty();
        return;
    }
    *drawing_parameter_ptr = drawingParameter;
    _attachPoints();
    shape->loadRubberBand(points, is_interconnected_ptr, is_complete_ptr);
}

void GRAPH_LINE::endRubberBand()
{
    if (GEOM_COMP *shape = selectedShape()) shape->endRubberBand(TRUE);
}

void GRAPH_LINE::initForKnots()
{
    GEOM_COMP *shape = selectedShape();
    if (shape == nullptr) return;
    shape->initForKnots(1.0f);
    shape->setKnotBBox(viewGraphBox());
}

void GRAPH_LINE::loadKnotPoints(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    GEOM_COMP *shape = selectedShape();
    // The knots depend on their own shown setting and not on the active flag, so an inactive line
    // can still show them.
    if (!knotsShown || viewKnots() == nullptr || shape == nullptr) {
        points->empty();
        return;
    }
    _attachPoints();
    shape->loadKnotPoints(points, is_complete_ptr);
}

void GRAPH_LINE::endKnots()
{
    if (GEOM_COMP *shape = selectedShape()) shape->endKnots();
}

// ---------------------------------------------------------------------------
// Copies

void GRAPH_LINE::duplicate(GRAPH_LINE **g_line_ptr_ptr)
{
    CALL_GUARD guard;
    GRAPH_LINE *copy = checkedNew<GRAPH_LINE>(W_GRAPH_LINE_DUPLICATE, newArgs());
    if (copy == nullptr) return;
    _copyTo(copy);
    // The caller's pointer is written only on success; a half-filled copy is deleted here.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    *g_line_ptr_ptr = copy;
}

void GRAPH_LINE::_copyTo(GRAPH_LINE *target)
{
    CALL_GUARD guard;
    if (curve != nullptr && polygon != nullptr) _attachPoints();
    FLOAT_POINT_ARRAY *knots = viewKnots();
    FLOAT_POINT_ARRAY *copy = nullptr;
    if (knots != nullptr) {
        // The new array is made before the target is touched, so running out of memory leaves the
        // target as it was.
        copy = checkedNew<FLOAT_POINT_ARRAY>(W_COPY, static_cast<const FLOAT_POINT_ARRAY *>(knots),
                                             FLOAT_POINT_ARRAY::newArgs());
        if (copy == nullptr) return;
    }
    // The target's shapes must let go before its old knots are deleted, or they would point at
    // freed memory.
    target->detachPoints();
    FLOAT_POINT_ARRAY *old = target->viewKnots();
    target->setRef(1, copy);
    delete old;
    target->body[graph_line_body::SMOOTH] = body[graph_line_body::SMOOTH];
    target->body[graph_line_body::ACTIVE] = body[graph_line_body::ACTIVE];
    std::memcpy(target->body + graph_line_body::BOX, body + graph_line_body::BOX, 16);
    putU32(target->body, graph_line_body::COLOUR, viewColour());
}

// ---------------------------------------------------------------------------
// The list

void GRAPH_LINE_LIST::duplicate(GRAPH_LINE_LIST **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    // The copy made earlier in the pass (also one stored since) stays the
    // copy and takes this list's present lines: an animation's key frames
    // hold the same curves bent in other ways.
    PERS_OBJECT *found = nullptr;
    if (entityTableExists() && viewEarlierCopy(objectId, nullptr, &found, W_LIST_DUPLICATE)) {
        GRAPH_LINE_LIST *copy = dynamic_cast<GRAPH_LINE_LIST *>(found);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_LIST_DUPLICATE);
            return;
        }
        copy->_dropLines();
        if (!errorPending()) _copyMembers(copy);
        // Unlike a fresh copy, a reused one is not deleted on failure, since it came from an
        // earlier call and may be in use there.
        if (errorPending()) return;
        if (is_new_ptr != nullptr) *is_new_ptr = FALSE;
        *copy_ptr = copy;
        return;
    }
    if (errorPending()) return;
    GRAPH_LINE_LIST *copy = checkedNew<GRAPH_LINE_LIST>(W_LIST_DUPLICATE, newArgs());
    if (copy == nullptr) return;
    // Registered before its lines are copied, so that later calls in the pass can find this copy
    // by the list's id.
    if (!addNewCopyToEntityTable(objectId, copy))
        return;
    _copyMembers(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The copied lines go first, because they are separate objects that the list owns.
        copy->deleteAll();
        delete copy;
        return;
    }
    if (is_new_ptr != nullptr) *is_new_ptr = TRUE;
    *copy_ptr = copy;
}

void GRAPH_LINE_LIST::_copyMembers(GRAPH_LINE_LIST *target)
{
    CALL_GUARD guard;
    GRAPH_LINE *member = nullptr;
    Boolean more = FALSE;
    for (viewFirst(&member, &more); more && !errorPending(); viewNext(&member, &more)) {
        if (member == nullptr) continue;
        GRAPH_LINE *line = nullptr;
        // The position is saved around the copying so that the walk resumes at the right member
        // afterwards.
        pushPosition();
        member->duplicate(&line);
        popPosition();
        if (errorPending()) return;
        target->addAtEnd(line);
        // A line that could not be added belongs to no list yet, so it has to be freed here.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete line;
            return;
        }
    }
}

void GRAPH_LINE_LIST::_dropLines()
{
    CALL_GUARD guard;
    for (GRAPH_LINE *line : listedMembers<GRAPH_LINE>(this)) {
        if (errorPending()) return;
        // Taken out before it is deleted, so the list never holds a pointer to a freed line.
        removeMember(line);
        // A line a file keeps stays with the versions that show it.
        if (!errorPending() && line != nullptr && line->viewFile() == nullptr) {
            NESTED_LEVEL cleanup;
            delete line;
        }
    }
}

// Takes the first member again and again, because removing it would upset a running walk. Unlike
// _dropLines it also deletes lines that a file keeps. An error ends the loop, and the step limit
// bounds it.
void GRAPH_LINE_LIST::deleteAll()
{
    CALL_GUARD guard;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (int32_t guard_steps = 0; guard_steps < 100000000; ++guard_steps) {
        PERS_LINKED_LIST::viewFirst(&member, &found);
        if (!found || errorPending()) return;
        removeMember(member);
        if (errorPending()) return;
        delete member;
    }
}
