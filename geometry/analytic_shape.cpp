/*
 * Holds an outline as an array of knots, optionally split into several loops, and keeps its
 * closure, loop count and bounding box in step with them. The knots live in reference slot 2 and
 * the loop sizes in slot 3, while the closed flag and the loop count sit in the object's body;
 * templateCopy is a second, in-memory copy of the knots. Constructors either set up a new shape,
 * when there is no file, or upgrade and check the stored one. Knots given later pass through
 * replaceVertices, which can put the old array back on failure, and compBBox then derives the box.
 * The slot setters do not delete what they replace, so the code around them decides when an old
 * array goes.
 */
#include "geometry/analytic_shape.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "geometry/float_point_array.h"
#include "geometry/point_list.h"
#include "geometry/shape_services.h"

// These three are shared by all shapes, not kept per outline. While constructionFlag is set,
// initForDisplay leaves the two distances as they are, so they carry on from one shape to the
// next.
Boolean ANALYTIC_SHAPE::constructionFlag = FALSE;
float ANALYTIC_SHAPE::spacingDistance = 0.0f;
float ANALYTIC_SHAPE::travelledDistance = 0.0f;

namespace {

const char W_POINTS_CONSTRUCTOR[] = "ANALYTIC_SHAPE::ANALYTIC_SHAPE(Boolean, LONG_POINT*, int)";
const char W_LOAD_CONSTRUCTOR[] = "ANALYTIC_SHAPE::ANALYTIC_SHAPE( ImplConstr )";
const char W_SET_VERTICES[] = "ANALYTIC_SHAPE::_setVertices( Boolean, FLOAT_POINT_ARRAY * )";
const char W_SET_LOOPS[] = "ANALYTIC_SHAPE::setNumPtsOfLoops ( unsigned long, unsigned long * )";
const char W_VIEW_LOOPS[] = "ANALYTIC_SHAPE::viewNumPtsOfLoops( unsigned long&, PERSD_ARRAY ** )";
const char MSG_DAMAGED_SHAPE[] = "The stored outline shape is damaged";

// Two points within the library's equal-point tolerance.
bool samePoint(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    // The tolerance applies to each axis separately: x values 1.0 and 1.0005 match, 1.0 and 1.002
    // do not, however close the y values are.
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

void ANALYTIC_SHAPE::setUpMembers()
{
    // The constructors call this before their first error check, so these members have values even
    // when construction stops early.
    settled = TRUE;
    moveStart = TRUE;
    direction = 1;
}

ANALYTIC_SHAPE::ANALYTIC_SHAPE(const ImplConstr &args) : GEOM_COMP(args)
{
    CALL_GUARD guard;
    setUpMembers();
    if (errorPending()) return;
    // This has to come before any use of the body or the slots, since the code below writes to
    // both without further checks.
    if (viewBodyBytes() < ANALYTIC_SHAPE_BODY_BYTES || refCount < ANALYTIC_SHAPE_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED_SHAPE, W_LOAD_CONSTRUCTOR);
        return;
    }
    // Without a file the object is new, so there is no stored record to upgrade or check; its body
    // is cleared from the closed flag to the end instead.
    if (file == nullptr) {
        std::memset(body + analytic_body::CLOSED, 0, ANALYTIC_SHAPE_BODY_BYTES - analytic_body::CLOSED);
        setRef(3, nullptr);
        return;
    }
    upgradeLevel(ANALYTIC_SHAPE_LEVEL_TYPE, ANALYTIC_SHAPE_BODY_BYTES, ANALYTIC_SHAPE_REF_SLOTS);
    checkStoredShape();
}

// One body serves the three public point forms; the type of points selects the matching
// FLOAT_POINT_ARRAY constructor. The arguments count only for a new shape: when the object has a
// file, its stored knots and closure stand and is_closed, points and count are ignored.
template <class POINTS>
void ANALYTIC_SHAPE::makeKnots(Boolean is_closed, POINTS points, int32_t count)
{
    CALL_GUARD guard;
    setUpMembers();
    if (errorPending()) return;
    if (viewBodyBytes() < ANALYTIC_SHAPE_BODY_BYTES || refCount < ANALYTIC_SHAPE_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED_SHAPE, W_POINTS_CONSTRUCTOR);
        return;
    }
    if (file == nullptr) {
        std::memset(body + analytic_body::CLOSED, 0, ANALYTIC_SHAPE_BODY_BYTES - analytic_body::CLOSED);
        body[analytic_body::CLOSED] = is_closed ? 1 : 0;
        setRef(3, nullptr);
        FLOAT_POINT_ARRAY *array =
            checkedNew<FLOAT_POINT_ARRAY>(W_POINTS_CONSTRUCTOR, points, count, FLOAT_POINT_ARRAY::newArgs());
        if (array == nullptr) return;
        setKnotArray(array);
        templateCopy = checkedNew<FLOAT_POINT_ARRAY>(W_POINTS_CONSTRUCTOR, static_cast<const FLOAT_POINT_ARRAY *>(array),
                                                     FLOAT_POINT_ARRAY::newArgs());
        // The shape is left with both the knots and their template or with neither. The slot is
        // emptied before the array is deleted, so that it does not refer to a dead object.
        if (templateCopy == nullptr) {
            NESTED_LEVEL cleanup;
            setKnotArray(nullptr);
            delete array;
        }
        return;
    }
    upgradeLevel(ANALYTIC_SHAPE_LEVEL_TYPE, ANALYTIC_SHAPE_BODY_BYTES, ANALYTIC_SHAPE_REF_SLOTS);
    checkStoredShape();
}

ANALYTIC_SHAPE::ANALYTIC_SHAPE(Boolean is_closed, const LONG_POINT *points, int32_t count, const ImplConstr &args)
    : GEOM_COMP(args)
{
    makeKnots(is_closed, points, count);
}

ANALYTIC_SHAPE::ANALYTIC_SHAPE(Boolean is_closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args)
    : GEOM_COMP(args)
{
    makeKnots(is_closed, points, count);
}

ANALYTIC_SHAPE::ANALYTIC_SHAPE(Boolean is_closed, FLOAT_POINT **points, int32_t count, const ImplConstr &args)
    : GEOM_COMP(args)
{
    makeKnots(is_closed, points, count);
}

// A loaded shape must be what its record claims: a knot array and loop
// sizes of their own kinds, and sizes that cover the knots.
void ANALYTIC_SHAPE::checkStoredShape()
{
    if (errorPending()) return;
    // The raw references are tested here because viewKnotArray and viewLoopSizes return null for
    // an object of the wrong kind, which would look the same as an empty slot.
    PERS_OBJECT *knots = viewRef(2), *sizes = viewRef(3);
    if ((isPersObjectRef(knots) && dynamic_cast<FLOAT_POINT_ARRAY *>(knots) == nullptr) ||
        (isPersObjectRef(sizes) && dynamic_cast<PERSD_ARRAY *>(sizes) == nullptr)) {
        reportError(ERR_DAMAGED_OBJECT, "An outline shape refers to an object of another kind", W_LOAD_CONSTRUCTOR);
        return;
    }
    const uint32_t loops = viewStoredLoopCount();
    PERSD_ARRAY *array = viewLoopSizes();
    if (array == nullptr) {
        // A loop count of 0 or 1 needs no sizes, as the single loop then covers every knot.
        if (loops > 1) reportError(ERR_DAMAGED_OBJECT, "An outline shape has loops without sizes", W_LOAD_CONSTRUCTOR);
        return;
    }
    // Sizes are read as 4-byte numbers. The array may be longer than the loop count, but not
    // shorter, or the sum below would read past its end.
    if (array->viewElementSize() != 4 || uint32_t(array->viewElementCount()) < loops) {
        reportError(ERR_DAMAGED_OBJECT, "An outline shape's loop sizes do not match its loop count", W_LOAD_CONSTRUCTOR);
        return;
    }
    if (loops > 1) {
        // Summed in 64 bits so that the total cannot wrap: sizes 4294967295 and 5 would come to 4
        // in 32 bits and pass for a shape of four knots.
        uint64_t sum = 0;
        for (uint32_t i = 0; i < loops; ++i) sum += getU32(array->viewData(), 4 * size_t(i));
        if (sum != uint64_t(viewKnotCount()))
            reportError(ERR_DAMAGED_OBJECT, "An outline shape's loop sizes do not add up to its knots",
                        W_LOAD_CONSTRUCTOR);
    }
}

ANALYTIC_SHAPE::~ANALYTIC_SHAPE()
{
    CALL_GUARD guard;
    delete pointList;
    pointList = nullptr;
    delete templateCopy;
    templateCopy = nullptr;
    delete cachedLoopArray;
    cachedLoopArray = nullptr;
    delete interiorCopy;
    interiorCopy = nullptr;
    // The members above belong to this object alone and go in any case. The referenced arrays are
    // deleted only when the shape itself is being destroyed, not when it is merely unloaded.
    if (isUnloading() || refCount < ANALYTIC_SHAPE_REF_SLOTS) return;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    PERSD_ARRAY *sizes = viewLoopSizes();
    setRef(2, nullptr);
    setRef(3, nullptr);
    delete knots;
    // If both slots named one object, it has just been deleted and must not be deleted again.
    if (static_cast<PERS_OBJECT *>(sizes) != static_cast<PERS_OBJECT *>(knots)) delete sizes;
}

// ---------------------------------------------------------------------------
// Access

FLOAT_POINT_ARRAY *ANALYTIC_SHAPE::viewKnotArray() const
{
    // Slots are numbered from 1, so slot 2 exists once refCount is 2. An empty slot, or an object
    // of another kind, gives null.
    PERS_OBJECT *object = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<FLOAT_POINT_ARRAY *>(object) : nullptr;
}

PERSD_ARRAY *ANALYTIC_SHAPE::viewLoopSizes() const
{
    PERS_OBJECT *object = refCount >= 3 ? viewRef(3) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<PERSD_ARRAY *>(object) : nullptr;
}

// New knots are a new outline: the loops cached from the old ones go.
void ANALYTIC_SHAPE::setKnotArray(FLOAT_POINT_ARRAY *array)
{
    setRef(2, array);
    dropLoopCache();
}

// Like setKnotArray, this leaves the previous array alive; the caller must delete it or keep it.
void ANALYTIC_SHAPE::setLoopSizes(PERSD_ARRAY *array) { setRef(3, array); }

// The shape must have a knot array, as the result of viewKnotArray is used unchecked. Loops
// bounded by viewKnotCount meet this, since that count is 0 without an array.
FLOAT_POINT ANALYTIC_SHAPE::viewKnot(int32_t i) const { return viewKnotArray()->viewPoint(i); }

uint32_t ANALYTIC_SHAPE::viewStoredLoopCount() const { return getU32(body, analytic_body::LOOP_COUNT); }

void ANALYTIC_SHAPE::setStoredLoopCount(uint32_t n) { putU32(body, analytic_body::LOOP_COUNT, n); }

int32_t ANALYTIC_SHAPE::viewKnotCount()
{
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    return knots != nullptr ? knots->viewMemberCount() : 0;
}

int32_t ANALYTIC_SHAPE::viewNumPoints()
{
    int32_t n = viewKnotCount();
    // Any pending error gives -1, which keeps a failure apart from a shape that has no knots.
    return errorPending() ? -1 : n;
}

void ANALYTIC_SHAPE::viewSrcPoint(LONG_POINT &point) { point = srcPoint; }

// ---------------------------------------------------------------------------
// Knots from outside

void ANALYTIC_SHAPE::_setVertices(Boolean is_closed, FLOAT_POINT_ARRAY *points, bool box_now)
{
    replaceVertices(is_closed, points->viewMemberCount(), points, nullptr, box_now);
}

// The stored box, and the interiorCopy that compBBox drops, still belong to the old knots
// afterwards; the caller has to run compBBox before relying on either.
void ANALYTIC_SHAPE::setVerticesBoxLater(Boolean is_closed, const FLOAT_POINT *points, int32_t count)
{
    replaceVertices(is_closed, count, nullptr, points, false);
}

// The knots come from one of an array or plain points.
void ANALYTIC_SHAPE::replaceVertices(Boolean is_closed, int32_t n, const FLOAT_POINT_ARRAY *from_array,
                                     const FLOAT_POINT *from_points, bool box_now)
{
    CALL_GUARD guard;
    body[analytic_body::CLOSED] = is_closed ? 1 : 0;
    FLOAT_POINT_ARRAY *detached = nullptr;
    FLOAT_POINT_ARRAY *made = nullptr;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    // An array of the right length is overwritten in place. Otherwise the old one is only
    // detached: going from 4 knots to 6, the array of 4 stays alive until the 6 are in place and
    // copied, so that it can be put back on failure.
    if (knots != nullptr && knots->viewMemberCount() != n) {
        detached = knots;
        setKnotArray(nullptr);
        knots = nullptr;
    }
    if (knots == nullptr) {
        made = checkedNew<FLOAT_POINT_ARRAY>(W_SET_VERTICES, n, FLOAT_POINT_ARRAY::newArgs());
        knots = made;
        setKnotArray(made);
    }
    if (knots != nullptr && from_array != nullptr)
        knots->setPoints(from_array);
    else if (knots != nullptr)
        knots->setPoints(from_points, n);
    if (!errorPending()) {
        delete templateCopy;
        templateCopy = checkedNew<FLOAT_POINT_ARRAY>(W_SET_VERTICES, static_cast<const FLOAT_POINT_ARRAY *>(knots),
                                                     FLOAT_POINT_ARRAY::newArgs());
    }
    // Undoes the exchange: the new array goes and the detached one returns to its slot. The
    // template is dropped, since it may no longer match the knots.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (made != nullptr) {
            setKnotArray(nullptr);
            delete made;
        }
        if (detached != nullptr) setKnotArray(detached);
        delete templateCopy;
        templateCopy = nullptr;
        return;
    }
    // Only now can nothing fail that would need the old knots. When the array was reused this is
    // null and does nothing.
    delete detached;
    if (box_now) compBBox();
}

void ANALYTIC_SHAPE::compBBox()
{
    delete interiorCopy;
    interiorCopy = nullptr;
    FLOAT_BBOX box;
    const int32_t n = viewKnotCount();
    // With no knots the loop does not run and the box is stored as FLOAT_BBOX makes it by default.
    for (int32_t i = 0; i < n; ++i) extendBox(box, viewKnot(i));
    widenFlatBox(box, n);
    storeBBox(box);
}

void ANALYTIC_SHAPE::extendBox(FLOAT_BBOX &box, const FLOAT_POINT &p)
{
    // An empty box has no edges to compare with, so the first point supplies all four, the y edges
    // being the first and last arguments.
    if (box.isEmpty()) {
        box = FLOAT_BBOX(p.y, p.x, p.x, p.y);
        return;
    }
    box.top = std::min(box.top, p.y);
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
}

// Gives a straight horizontal or vertical outline some area: knots (2, 5) and (8, 5) have top and
// bottom both 5, so bottom becomes 5.01 while the width stays 6. A box of one knot or none is left
// alone.
void ANALYTIC_SHAPE::widenFlatBox(FLOAT_BBOX &box, int32_t count)
{
    if (count <= 1) return;
    if (box.right - box.left == 0.0f) box.right += 0.01f;
    if (box.bottom - box.top == 0.0f) box.bottom += 0.01f;
}

// ---------------------------------------------------------------------------
// Centroid

void ANALYTIC_SHAPE::_compCentroid(FLOAT_POINT &centroid)
{
    // This is the mean of the knots, not the centre of the enclosed area, so crowded knots pull it
    // their way: (0, 0), (1, 0), (4, 0) and (4, 4) give (2.25, 1).
    centroid.x = 0.0f;
    centroid.y = 0.0f;
    const int32_t n = viewKnotCount();
    if (n == 0) return;
    float sx = 0.0f, sy = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT p = viewKnot(i);
        sx += p.x;
        sy += p.y;
    }
    centroid.x = sx / float(n);
    centroid.y = sy / float(n);
}

// The mean of no knots is no point: refused rather than divided by zero.
bool ANALYTIC_SHAPE::centroidAnchor(FLOAT_POINT &anchor, const char *where)
{
    if (viewKnotCount() == 0) {
        reportError(ERR_NO_KNOTS, "The shape has no knots", where);
        return false;
    }
    // The whole point is reset, its tag included, but only after the check, so a refused call
    // leaves the caller's point untouched.
    anchor = FLOAT_POINT();
    _compCentroid(anchor);
    return true;
}

void ANALYTIC_SHAPE::viewCentroid(FLOAT_POINT &centroid)
{
    CALL_GUARD guard;
    // centroidAnchor resets the whole point, so the caller's tag is saved here and put back after
    // success.
    const int16_t tag = centroid.tag;
    if (!centroidAnchor(centroid, "ANALYTIC_SHAPE::viewCentroid( FLOAT_POINT& )")) return;
    centroid.tag = tag;
}

void ANALYTIC_SHAPE::viewCentroid(LONG_POINT &centroid)
{
    CALL_GUARD guard;
    FLOAT_POINT c;
    if (!centroidAnchor(c, "ANALYTIC_SHAPE::viewCentroid( LONG_POINT& centroid )")) return;
    // The conversion drops the fraction towards zero: 2.7 becomes 2 and -2.7 becomes -2.
    centroid.x = int32_t(c.x);
    centroid.y = int32_t(c.y);
}

// ---------------------------------------------------------------------------
// Loops

void ANALYTIC_SHAPE::viewNumPtsOfLoops(uint32_t &num_loops, PERSD_ARRAY **loop_sizes)
{
    CALL_GUARD guard;
    PERSD_ARRAY *sizes = viewLoopSizes();
    // A shape without stored sizes is presented as one loop holding all its knots. This writes 1
    // to the stored loop count, so the call can change the body. The array handed out stays the
    // shape's own and callers must not delete it; if it cannot be made, both outputs are left
    // unset.
    if (sizes == nullptr) {
        setStoredLoopCount(1);
        if (cachedLoopArray == nullptr) {
            cachedLoopArray = checkedNew<PERSD_ARRAY>(W_VIEW_LOOPS, 4, 1, PERSD_ARRAY::newArgs());
            if (cachedLoopArray == nullptr) return;
        }
        // Filled in on each call, even when the array already exists, so that it follows the
        // present knot count.
        putU32(cachedLoopArray->viewData(), 0, uint32_t(viewKnotCount()));
        sizes = cachedLoopArray;
    }
    *loop_sizes = sizes;
    num_loops = viewStoredLoopCount();
}

std::vector<uint32_t> ANALYTIC_SHAPE::loopSizes()
{
    std::vector<uint32_t> out;
    PERSD_ARRAY *sizes = viewLoopSizes();
    const uint32_t loops = viewStoredLoopCount();
    // Unlike viewNumPtsOfLoops, this changes nothing in the shape. Stored counts of 0 and 1 both
    // come out as one loop of all the knots, which lets _isSame treat them alike.
    if (sizes == nullptr || loops <= 1) {
        out.push_back(uint32_t(viewKnotCount()));
        return out;
    }
    // The smaller of the two counts is used, so a loop count larger than the array cannot lead to
    // reading past its end.
    const uint32_t held = std::min(loops, uint32_t(sizes->viewElementCount()));
    for (uint32_t i = 0; i < held; ++i) out.push_back(getU32(sizes->viewData(), 4 * size_t(i)));
    return out;
}

void ANALYTIC_SHAPE::setNumPtsOfLoops(uint32_t num_loops, const uint32_t *sizes)
{
    CALL_GUARD guard;
    setStoredLoopCount(num_loops);
    // The old array is deleted before the new sizes are read, so sizes must not point into it. The
    // sum is not checked here: with more than one loop it must equal the knot count, or
    // checkStoredShape will refuse the shape when it is loaded.
    delete viewLoopSizes();
    setLoopSizes(nullptr);
    PERSD_ARRAY *array = checkedNew<PERSD_ARRAY>(W_SET_LOOPS, 4, int32_t(num_loops), PERSD_ARRAY::newArgs());
    if (array == nullptr) {
        // Back to 0, because a count above 1 without sizes is what checkStoredShape reports as
        // damage.
        setStoredLoopCount(0);
        return;
    }
    setLoopSizes(array);
    for (uint32_t i = 0; i < num_loops; ++i) putU32(array->viewData(), 4 * size_t(i), sizes[i]);
}

void ANALYTIC_SHAPE::_setNumPtsOfLoop(int32_t loop, uint32_t size)
{
    PERSD_ARRAY *sizes = viewLoopSizes();
    // A loop out of range, or a shape without sizes, is ignored without an error. The other sizes
    // are not adjusted, so the caller keeps the total equal to the knot count.
    if (sizes != nullptr && loop >= 0 && loop < sizes->viewElementCount())
        putU32(sizes->viewData(), 4 * size_t(loop), size);
}

void ANALYTIC_SHAPE::setChanged(Boolean changed)
{
    if (!changed) {
        settled = TRUE;
        return;
    }
    // The member records the opposite of the argument: changed means not settled, and loops cached
    // from the earlier outline no longer count.
    settled = FALSE;
    dropLoopCache();
}

// ---------------------------------------------------------------------------
// Construction and passes

void ANALYTIC_SHAPE::initForConstruction()
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    // The slot is emptied before the array is deleted. The template is left alone here;
    // endConstruction is what frees it.
    setKnotArray(nullptr);
    delete knots;
    storeBBox(FLOAT_BBOX());
    settled = FALSE;
}

void ANALYTIC_SHAPE::endConstruction()
{
    delete templateCopy;
    templateCopy = nullptr;
}

void ANALYTIC_SHAPE::_freeWorkBuffer()
{
    angleTable.clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory itself to be given
    // back.
    angleTable.shrink_to_fit();
    tableCount = -1;
}

void ANALYTIC_SHAPE::initForDisplay()
{
    GEOM_COMP::initForDisplay();
    if (!constructionFlag) {
        // The percentage becomes a factor: 25 gives 0.25.
        spacingDistance = 0.01f * float(uint16_t(viewDisplayPercent()));
        travelledDistance = 0.0f;
    }
}

void ANALYTIC_SHAPE::loadKnotList(POINT_LIST *list)
{
    CALL_GUARD guard;
    const int32_t n = viewKnotCount();
    for (int32_t i = 0; i < n && !errorPending(); ++i) {
        FLOAT_POINT p = viewKnot(i);
        // Only the copy's tag is cleared; the stored knot keeps its own. An error ends the loop,
        // leaving the points added so far in the list.
        p.tag = 0;
        list->_addAtEnd(p);
    }
}

// ---------------------------------------------------------------------------
// Sameness and copying

// Same kind, same closure, same loops and the same knots within the
// equal-point tolerance: two outlines that merely have as many knots are
// not the same shape.
void ANALYTIC_SHAPE::_isSame(GEOM_COMP *other, Boolean *is_same_ptr)
{
    CALL_GUARD guard;
    *is_same_ptr = FALSE;
    ANALYTIC_SHAPE *o = dynamic_cast<ANALYTIC_SHAPE *>(other);
    // Knots are compared position by position, so the same outline begun at a different knot
    // counts as different. A null other also ends here, with the result still FALSE.
    if (o == nullptr || o->viewType() != viewType() || o->viewKnotCount() != viewKnotCount() ||
        o->isClosed() != isClosed() || o->loopSizes() != loopSizes())
        return;
    const int32_t n = viewKnotCount();
    for (int32_t i = 0; i < n; ++i)
        if (!samePoint(viewKnot(i), o->viewKnot(i))) return;
    *is_same_ptr = TRUE;
}

void ANALYTIC_SHAPE::copyTo(GEOM_COMP *dest)
{
    CALL_GUARD guard;
    ANALYTIC_SHAPE *other = dest->isAnalytic() ? dynamic_cast<ANALYTIC_SHAPE *>(dest) : nullptr;
    if (other == nullptr) {
        GEOM_COMP::copyTo(dest);
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    // A destination without a file has no manager to ask for, so its copies are made with a null
    // one.
    if (other->viewFile() != nullptr) other->viewOpRasterMgr(&mgr);
    const bool multi = viewStoredLoopCount() > 1 && viewLoopSizes() != nullptr;
    // After a failed duplicate the destination loses its knots and template, those it had before
    // the call included, rather than keeping a mixture of two shapes. The source is not touched.
    auto fail = [&]() {
        NESTED_LEVEL cleanup;
        FLOAT_POINT_ARRAY *knots = other->viewKnotArray();
        other->setKnotArray(nullptr);
        delete knots;
        delete other->templateCopy;
        other->templateCopy = nullptr;
        if (other->viewStoredLoopCount() > 1) {
            delete other->viewLoopSizes();
            other->setLoopSizes(nullptr);
        }
    };

    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    if (knots != nullptr) {
        FLOAT_POINT_ARRAY *copy = nullptr;
        Boolean is_new = TRUE;
        knots->duplicate(&copy, mgr, &is_new);
        if (errorPending()) return fail();
        FLOAT_POINT_ARRAY *old = other->viewKnotArray();
        // The old array goes only when duplicate reports a new object and that object is not the
        // one already held; otherwise the destination could lose the array it is about to refer
        // to.
        if (is_new && old != copy) delete old;
        other->setKnotArray(copy);
    }
    if (templateCopy != nullptr) {
        FLOAT_POINT_ARRAY *copy = nullptr;
        Boolean is_new = TRUE;
        templateCopy->duplicate(&copy, mgr, &is_new);
        if (errorPending()) return fail();
        if (is_new && other->templateCopy != copy) delete other->templateCopy;
        other->templateCopy = copy;
    }
    if (multi) {
        PERSD_ARRAY *copy = nullptr;
        Boolean is_new = TRUE;
        viewLoopSizes()->duplicate(&copy, mgr, &is_new);
        if (errorPending()) return fail();
        PERSD_ARRAY *old = other->viewLoopSizes();
        if (is_new && old != copy) delete old;
        other->setLoopSizes(copy);
        other->setStoredLoopCount(viewStoredLoopCount());
    } else {
        // The destination's knots are now a single loop: sizes it kept from
        // an earlier geometry would no longer add up to them.
        PERSD_ARRAY *old = other->viewLoopSizes();
        other->setLoopSizes(nullptr);
        delete old;
        // A source that claims several loops but has no sizes is copied as one loop: a count of 3
        // becomes 1, while 0 and 1 pass unchanged.
        other->setStoredLoopCount(viewStoredLoopCount() > 1 ? 1 : viewStoredLoopCount());
    }
    // Carries over the closed flag together with the three bytes after it.
    std::memcpy(other->body + analytic_body::CLOSED, body + analytic_body::CLOSED, 4);
    other->settled = settled;
    other->dropLoopCache();
    // The base part is copied last, so it is reached only when every duplicate above has
    // succeeded.
    GEOM_COMP::copyTo(dest);
}

void ANALYTIC_SHAPE::copyKnotsFrom(ANALYTIC_SHAPE *other)
{
    FLOAT_POINT_ARRAY *mine = viewKnotArray(), *theirs = other->viewKnotArray();
    if (mine == nullptr || theirs == nullptr) return;
    // Neither array changes length: copying from 5 knots into 3 takes the first 3, and from 3 into
    // 5 leaves the last 2 as they were. The box and the template are not brought up to date here.
    const int32_t n = std::min(mine->viewMemberCount(), theirs->viewMemberCount());
    for (int32_t i = 0; i < n; ++i) mine->setPoint(i, theirs->viewPoint(i));
}
