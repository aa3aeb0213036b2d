// POLYCUR construction, stored part, segment flags, the segment walk and
// what it produces: point paths, rubber bands and the box.
#include "geometry/polycur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/constrained_cur.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "geometry/point_path_reader.h"
#include "kernels/float_guard.h"

namespace {

const char W_CONSTRUCTOR[] = "POLYCUR::POLYCUR( ImplConstr )";
const char W_POLYCUR_POINTS_CONSTRUCTOR[] = "POLYCUR::POLYCUR( Boolean, LONG_POINT*, int, ImplConstr )";
const char W_SET_STRAIGHT[] = "POLYCUR::_setStrlineFlag( const long pt_index )";
const char W_SET_INVISIBLE[] = "POLYCUR::_setInvisibleFlag( const long pt_index )";
const char W_SET_BEZLINE[] = "POLYCUR::_setBezlineFlag( const long pt_index )";
const char W_POINT_PATH[] = "POLYCUR::loadPointPath( POINT_ARRAY *, Boolean * )";
const char W_POLYCUR_BAND[] = "POLYCUR::loadRubberBand( POINT_ARRAY *, Boolean *, Boolean * )";
const char W_LOOP[] = "POLYCUR::takeOutALoopFromShape( int, FLOAT_POINT_ARRAY**, FLOAT_POINT_ARRAY**, FLOAT_POINT_ARRAY** )";
const char MSG_NO_INIT[] = "No initialization method for the given seg. index.";

// Slots 4, 5 and 6 hold the straight, invisible and Bezier line flags, in the order of the count
// fields used beside them. Slots 7 and 8 hold the in and out control points.
constexpr int32_t FLAG_SLOTS[3] = {4, 5, 6};

} // namespace

// ---------------------------------------------------------------------------
// Construction

void POLYCUR::setUp(bool with_points)
{
    typeCode = SHAPE_CODE_POLYCUR;
    if (errorPending()) return;
    // A new curve must bring its full body and reference slots. A curve from a file may still be
    // shorter here, because upgradeLevel runs first and checkStoredCurve then repeats the size
    // test.
    if (viewBodyBytes() < POLYCUR_BODY_BYTES || refCount < POLYCUR_REF_SLOTS) {
        if (file == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A curve needs room for its own part", W_CONSTRUCTOR);
            return;
        }
    }
    if (file != nullptr) {
        upgradeLevel(POLYCUR_LEVEL_TYPE, POLYCUR_BODY_BYTES, POLYCUR_REF_SLOTS);
        checkStoredCurve(W_CONSTRUCTOR);
        return;
    }
    std::memset(body + polycur_body::STRAIGHT_WORDS, 0, POLYCUR_BODY_BYTES - polycur_body::STRAIGHT_WORDS);
    for (int32_t slot = 4; slot <= POLYCUR_REF_SLOTS; ++slot) setRef(slot, nullptr);
    // One cleared word of straight flags is made at once, which covers segments 0 to 31. The count
    // becomes 1 only after the array is in its slot, so a failed allocation leaves a count of 0
    // and no array.
    PERSD_ARRAY *straight = checkedNew<PERSD_ARRAY>(W_CONSTRUCTOR, 4, 1, PERSD_ARRAY::newArgs());
    if (straight == nullptr) return;
    putU32(straight->viewData(), 0, 0);
    setRef(4, straight);
    putInt16(body, polycur_body::STRAIGHT_WORDS, 1);
    if (!with_points) return;
    const int32_t n = viewKnotCount();
    // There is one control point of each kind per knot, and at least one. out is tried only when
    // in exists, so the null test on out covers both failures.
    FLOAT_POINT_ARRAY *in = checkedNew<FLOAT_POINT_ARRAY>(W_POLYCUR_POINTS_CONSTRUCTOR, n > 0 ? n : 1,
                                                           FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *out = in == nullptr ? nullptr
                                           : checkedNew<FLOAT_POINT_ARRAY>(W_POLYCUR_POINTS_CONSTRUCTOR, n > 0 ? n : 1,
                                                                          FLOAT_POINT_ARRAY::newArgs());
    if (out == nullptr) {
        delete in;
        return;
    }
    setRef(7, in);
    setRef(8, out);
    compBBox();
}

POLYCUR::POLYCUR(const ImplConstr &args) : ANALYTIC_SHAPE(args) { setUp(false); }

POLYCUR::POLYCUR(Boolean closed, const LONG_POINT *points, int32_t count, const ImplConstr &args)
    : ANALYTIC_SHAPE(closed, points, count, args)
{
    setUp(true);
}

POLYCUR::POLYCUR(Boolean closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args)
    : ANALYTIC_SHAPE(closed, points, count, args)
{
    setUp(true);
}

POLYCUR::~POLYCUR()
{
    CALL_GUARD guard;
    delete editingWindow;
    editingWindow = nullptr;
    delete subCurveKnots;
    subCurveKnots = nullptr;
    delete handleShape;
    handleShape = nullptr;
    // Each slot is nulled before its object is deleted, so the curve does not refer to a freed
    // object. A curve refused for having too few slots skips this.
    if (refCount >= POLYCUR_REF_SLOTS) {
        for (int32_t slot = 4; slot <= POLYCUR_REF_SLOTS; ++slot) {
            PERS_OBJECT *object = viewRef(slot);
            setRef(slot, nullptr);
            if (isPersObjectRef(object)) delete object;
        }
        putInt16(body, polycur_body::STRAIGHT_WORDS, 0);
    }
}

// A stored curve must be what its record claims: flag arrays of words that
// cover their counts, control arrays of their kind, and in explicit Bezier
// mode one control of each kind per knot.
void POLYCUR::checkStoredCurve(const char *where)
{
    if (errorPending()) return;
    if (viewBodyBytes() < POLYCUR_BODY_BYTES || refCount < POLYCUR_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A stored curve is shorter than its layout", where);
        return;
    }
    const size_t counts[3] = {polycur_body::STRAIGHT_WORDS, polycur_body::INVISIBLE_WORDS,
                              polycur_body::BEZLINE_WORDS};
    // An absent array passes whatever its count says: setFlag leaves that state when memory runs
    // out, and the flags then read as clear. A present array needs 4-byte elements, at least as
    // many as the count.
    for (int k = 0; k < 3; ++k) {
        PERS_OBJECT *object = viewRef(FLAG_SLOTS[k]);
        const int16_t words = getInt16(body, counts[k]);
        if (words < 0) {
            reportError(ERR_DAMAGED_OBJECT, "A curve's segment flag count is negative", where);
            return;
        }
        if (!isPersObjectRef(object)) continue;
        PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(object);
        if (array == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A curve's segment flags are an object of another kind", where);
            return;
        }
        if (array->viewElementSize() != 4 || array->viewElementCount() < words) {
            reportError(ERR_DAMAGED_OBJECT, "A curve's segment flags are shorter than their count", where);
            return;
        }
    }
    for (int32_t slot : {7, 8}) {
        PERS_OBJECT *object = viewRef(slot);
        if (isPersObjectRef(object) && dynamic_cast<FLOAT_POINT_ARRAY *>(object) == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A curve's control points are an object of another kind", where);
            return;
        }
    }
    if (body[polycur_body::BEZIER_FLAG] > 1) {
        reportError(ERR_DAMAGED_OBJECT, "A curve's Bezier flag is neither set nor clear", where);
        return;
    }
    if (body[polycur_body::BEZIER_FLAG] != 0) {
        FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
        const int32_t n = viewKnotCount();
        if (in == nullptr || out == nullptr || in->viewMemberCount() != n || out->viewMemberCount() != n) {
            reportError(ERR_DAMAGED_OBJECT, "A Bezier curve's control points do not match its knots", where);
            return;
        }
    }
}

FLOAT_POINT_ARRAY *POLYCUR::inControls() const
{
    PERS_OBJECT *object = refCount >= 7 ? viewRef(7) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<FLOAT_POINT_ARRAY *>(object) : nullptr;
}

FLOAT_POINT_ARRAY *POLYCUR::outControls() const
{
    PERS_OBJECT *object = refCount >= 8 ? viewRef(8) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<FLOAT_POINT_ARRAY *>(object) : nullptr;
}

void POLYCUR::viewInCntrlPts(FLOAT_POINT_ARRAY **array_ptr) const { *array_ptr = inControls(); }

void POLYCUR::viewOutCntrlPts(FLOAT_POINT_ARRAY **array_ptr) const { *array_ptr = outControls(); }

// Takes over both arrays. The new ones are in their slots before the old ones are freed, and an
// array passed back for its own slot is kept.
void POLYCUR::setControlArrays(FLOAT_POINT_ARRAY *in, FLOAT_POINT_ARRAY *out)
{
    FLOAT_POINT_ARRAY *old_in = inControls(), *old_out = outControls();
    setRef(7, in);
    setRef(8, out);
    if (old_in != in) delete old_in;
    if (old_out != out) delete old_out;
}

// Cuts the knot list into loops by the stored sizes, clipped to the knots that exist. Empty loops
// are left out yet still counted, so index stays the position in loopSizes(). With 10 knots and
// sizes 4, 0, 8 the result is first 0, count 4, index 0, then first 4, count 6, index 2.
std::vector<POLYCUR::KNOT_LOOP> POLYCUR::knotLoops()
{
    std::vector<KNOT_LOOP> out;
    const int32_t n = viewKnotCount();
    int64_t first = 0;
    int32_t index = 0;
    for (uint32_t size : loopSizes()) {
        if (first >= n) break;
        const int64_t count = std::min<int64_t>(size, n - first);
        if (count > 0) out.push_back({int32_t(first), int32_t(count), index});
        first += count;
        ++index;
    }
    return out;
}

// Gives the inclusive range of the loop holding knot i. When no loop holds it the outputs stay
// untouched; nextBezierSegment relies on this to keep the whole knot list as its default range.
bool POLYCUR::knotLoop(int32_t i, int32_t &first, int32_t &last, int32_t *index)
{
    for (const KNOT_LOOP &loop : knotLoops())
        if (i >= loop.first && i < loop.first + loop.count) {
            first = loop.first;
            last = loop.first + loop.count - 1;
            if (index != nullptr) *index = loop.index;
            return true;
        }
    return false;
}

bool POLYCUR::hasControlsForKnots()
{
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    return viewCurveFlag() && viewKnotArray() != nullptr && in != nullptr && out != nullptr &&
           in->viewMemberCount() >= n && out->viewMemberCount() >= n;
}

// Lists each segment as start knot, end knot and whether it opens its loop. Loops are always
// closed here: one of three knots from knot 4 gives 4 to 5, 5 to 6 and 6 back to 4, and a loop of
// a single knot gives a segment onto itself.
std::vector<POLYCUR::BEZIER_SEGMENT> POLYCUR::bezierSegments()
{
    std::vector<BEZIER_SEGMENT> out;
    for (const KNOT_LOOP &loop : knotLoops()) {
        const int32_t last = loop.first + loop.count - 1;
        for (int32_t i = loop.first; i <= last; ++i) out.push_back({i, i == last ? loop.first : i + 1, i == loop.first});
    }
    return out;
}

bool POLYCUR::makeArrays(const std::vector<FLOAT_POINT> *sources[3], FLOAT_POINT_ARRAY *made[3], const char *where)
{
    for (int k = 0; k < 3; ++k) made[k] = nullptr;
    for (int k = 0; k < 3; ++k) {
        made[k] = checkedNew<FLOAT_POINT_ARRAY>(where, sources[k]->data(), int32_t(sources[k]->size()),
                                                FLOAT_POINT_ARRAY::newArgs());
        if (made[k] == nullptr) {
            for (int j = 0; j < k; ++j) delete made[j];
            return false;
        }
    }
    return true;
}

void POLYCUR::uniteBox(BBOX &damage, const BBOX &box)
{
    if (box.isEmpty()) return;
    if (damage.isEmpty()) {
        damage = box;
        return;
    }
    damage = BBOX(std::min(damage.top, box.top), std::min(damage.left, box.left), std::max(damage.right, box.right),
                  std::max(damage.bottom, box.bottom));
}

Boolean POLYCUR::viewCurveFlag() { return refCount >= POLYCUR_REF_SLOTS && body[polycur_body::BEZIER_FLAG] != 0; }

// ---------------------------------------------------------------------------
// Segment flags

PERSD_ARRAY *POLYCUR::flagArray(int32_t slot) const
{
    PERS_OBJECT *object = refCount >= slot ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<PERSD_ARRAY *>(object) : nullptr;
}

int16_t POLYCUR::viewStraightWordCount() const { return getInt16(body, polycur_body::STRAIGHT_WORDS); }
int16_t POLYCUR::viewInvisibleWordCount() const { return getInt16(body, polycur_body::INVISIBLE_WORDS); }
int16_t POLYCUR::viewBezlineWordCount() const { return getInt16(body, polycur_body::BEZLINE_WORDS); }

// Flag pt_index is bit pt_index % 32 of word pt_index / 32; index 37 is bit 5 of word 1. A
// negative index, a missing array or a word past the end reads as clear, so the array need not
// reach every segment.
Boolean POLYCUR::readFlag(int32_t slot, size_t count_offset, int32_t pt_index) const
{
    if (pt_index < 0 || refCount < POLYCUR_REF_SLOTS) return FALSE;
    PERSD_ARRAY *array = flagArray(slot);
    if (array == nullptr) return FALSE;
    const int32_t word = pt_index / 32;
    // The stored count and the array's own length both bound the read.
    const int32_t words = std::min<int32_t>(getInt16(body, count_offset), array->viewElementCount());
    if (word >= words) return FALSE;
    return (getU32(array->viewData(), size_t(word) * 4) >> (pt_index % 32)) & 1u ? TRUE : FALSE;
}

// Sets one flag, growing the array when it is too short. Index 70 needs 70 / 32 + 1 = 3 words. The
// count is stored in 16 bits, so an index needing more than INT16_MAX words is ignored.
void POLYCUR::setFlag(int32_t slot, size_t count_offset, int32_t pt_index, const char *where)
{
    CALL_GUARD guard;
    if (pt_index < 0 || refCount < POLYCUR_REF_SLOTS) return;
    const int32_t needed = pt_index / 32 + 1;
    if (needed > INT16_MAX) return;
    PERSD_ARRAY *array = flagArray(slot);
    // present is worked out before the stored count is raised, because it limits how much of the
    // old array is copied; the words beyond it stay 0.
    const int32_t present = array == nullptr ? 0 : std::min<int32_t>(getInt16(body, count_offset),
                                                                     array->viewElementCount());
    if (array == nullptr || present < needed) {
        putInt16(body, count_offset, int16_t(needed));
        PERSD_ARRAY *grown = checkedNew<PERSD_ARRAY>(where, 4, needed, PERSD_ARRAY::newArgs());
        if (grown == nullptr) {
            // Left absent: every flag of this kind reads clear.
            setRef(slot, nullptr);
            delete array;
            return;
        }
        std::memset(grown->viewData(), 0, size_t(needed) * 4);
        if (array != nullptr) std::memcpy(grown->viewData(), array->viewData(), size_t(present) * 4);
        setRef(slot, grown);
        delete array;
        array = grown;
    }
    unsigned char *data = array->viewData();
    const size_t at = size_t(pt_index / 32) * 4;
    putU32(data, at, getU32(data, at) | (1u << (pt_index % 32)));
}

void POLYCUR::_setStrlineFlag(const int32_t pt_index) { setFlag(4, polycur_body::STRAIGHT_WORDS, pt_index, W_SET_STRAIGHT); }
void POLYCUR::_setInvisibleFlag(const int32_t pt_index) { setFlag(5, polycur_body::INVISIBLE_WORDS, pt_index, W_SET_INVISIBLE); }
void POLYCUR::_setBezlineFlag(const int32_t pt_index) { setFlag(6, polycur_body::BEZLINE_WORDS, pt_index, W_SET_BEZLINE); }

void POLYCUR::_clearStrlineFlag(const int32_t pt_index) { writeSlotFlag(4, pt_index, FALSE); }

void POLYCUR::_clearAllStrlineFlags()
{
    PERSD_ARRAY *array = flagArray(4);
    if (array == nullptr) return;
    const int32_t words = std::min<int32_t>(viewStraightWordCount(), array->viewElementCount());
    if (words > 0) std::memset(array->viewData(), 0, size_t(words) * 4);
}

Boolean POLYCUR::readSlotFlag(int32_t slot, int32_t b) const
{
    const size_t counts[3] = {polycur_body::STRAIGHT_WORDS, polycur_body::INVISIBLE_WORDS, polycur_body::BEZLINE_WORDS};
    return readFlag(slot, counts[slot - 4], b);
}

void POLYCUR::writeSlotFlag(int32_t slot, int32_t b, Boolean on)
{
    if (on) {
        const char *where[3] = {W_SET_STRAIGHT, W_SET_INVISIBLE, W_SET_BEZLINE};
        const size_t counts[3] = {polycur_body::STRAIGHT_WORDS, polycur_body::INVISIBLE_WORDS,
                                  polycur_body::BEZLINE_WORDS};
        setFlag(slot, counts[slot - 4], b, where[slot - 4]);
        return;
    }
    // A flag that reads as set proves that the array exists and contains the word, which the
    // unchecked access below depends on. Clearing a flag that is already clear touches nothing,
    // and clearing never allocates.
    if (!readSlotFlag(slot, b)) return;
    unsigned char *data = flagArray(slot)->viewData();
    const size_t at = size_t(b / 32) * 4;
    putU32(data, at, getU32(data, at) & ~(1u << (b % 32)));
}

Boolean POLYCUR::_isStrline(int32_t b) const { return readFlag(4, polycur_body::STRAIGHT_WORDS, b); }
Boolean POLYCUR::_isInvisible(int32_t b) const { return readFlag(5, polycur_body::INVISIBLE_WORDS, b); }
Boolean POLYCUR::_isBezline(int32_t b) const { return readFlag(6, polycur_body::BEZLINE_WORDS, b); }

// Flags are tried in a fixed order: invisible beats straight, and straight beats Bezier line. With
// flags_only the curve-wide allStraight and allBezline switches are ignored; compBBox asks this
// way, drawWalk does not.
POLYCUR::SEG_KIND POLYCUR::segmentKind(int32_t b, bool flags_only) const
{
    if (_isInvisible(b)) return SEG_INVISIBLE;
    if (_isStrline(b) || (!flags_only && allStraight)) return SEG_STRAIGHT;
    if (_isBezline(b) || (!flags_only && allBezline)) return SEG_BEZLINE;
    return SEG_SMOOTH;
}

uint32_t POLYCUR::straightWord0() const
{
    PERSD_ARRAY *array = flagArray(4);
    if (array == nullptr || viewStraightWordCount() < 1 || array->viewElementCount() < 1) return 0;
    return getU32(array->viewData(), 0);
}

// Overwrites the flags of segments 0 to 31 in one go. If there is no word yet, setting flag 0
// creates one, and the bit it sets is then replaced by word. Zero needs no array, since absent
// flags read as clear.
void POLYCUR::setStraightWord0(uint32_t word)
{
    PERSD_ARRAY *array = flagArray(4);
    if (array == nullptr || viewStraightWordCount() < 1 || array->viewElementCount() < 1) {
        if (word == 0) return;
        _setStrlineFlag(0);
        array = flagArray(4);
        if (array == nullptr) return;
    }
    putU32(array->viewData(), 0, word);
}

// ---------------------------------------------------------------------------
// Segment windows

FLOAT_POINT POLYCUR::scaledKnot(int32_t i, float factor) const
{
    const FLOAT_POINT k = viewKnot(i);
    if (factor == 1.0f) return k;
    FLOAT_POINT p(k.x * factor, k.y * factor);
    p.tag = k.tag;
    return p;
}

FLOAT_POINT POLYCUR::scaledControl(FLOAT_POINT_ARRAY *array, int32_t i, float factor) const
{
    const FLOAT_POINT k = array->viewPoint(i);
    if (factor == 1.0f) return k;
    FLOAT_POINT p(k.x * factor, k.y * factor);
    p.tag = k.tag;
    return p;
}

// Places the window one step before the first segment, as nextSegment shifts before it hands a
// window out. For a walk without explicit controls, p1 and p2 are the segment's ends, and p0 and
// p3 the knots on either side that shape it.
void POLYCUR::_initSegWindow(SEG_WINDOW *w, float factor)
{
    *w = SEG_WINDOW();
    if (viewKnotArray() == nullptr) return;
    const int32_t n = viewKnotCount();
    w->n = n;
    if (n == 0) return;
    // In explicit Bezier mode nextBezierSegment refills all four points for each segment, so this
    // is only a starting value. Here p0 and p3 are control points, not neighbouring knots.
    if (viewCurveFlag()) {
        FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
        if (n > 1 && in != nullptr && out != nullptr) {
            w->p1 = scaledKnot(0, factor);
            w->p0 = scaledControl(out, 0, factor);
            w->p2 = scaledKnot(1, factor);
            w->p3 = scaledControl(in, 1, factor);
        }
        return;
    }
    // A closed curve starts on its closing segment, from the last knot to knot 0, so that after
    // one shift segment 0 has the last knot as its p0.
    if (isClosed() && n > 1) {
        w->p0 = w->p1 = scaledKnot(n - 1, factor);
        w->p2 = scaledKnot(0, factor);
        w->p3 = scaledKnot(1, factor);
        w->seg = n - 1;
        w->next = 2;
        return;
    }
    // An open curve has nothing before knot 0, so that knot stands in as its own neighbour. seg is
    // -1 because segment 0 comes with the first shift.
    w->p0 = w->p1 = w->p2 = scaledKnot(0, factor);
    w->seg = -1;
    if (n == 1) {
        w->p3 = w->p2;
        w->next = 1;
    } else {
        // Two knots walk like more: their one segment is segment 0.
        w->p3 = scaledKnot(1, factor);
        w->next = 2;
    }
}

void POLYCUR::_initSegWindowForRun(SEG_WINDOW *w, float factor)
{
    *w = SEG_WINDOW();
    if (viewKnotArray() == nullptr) return;
    const int32_t n = viewKnotCount();
    w->n = n;
    if (n == 0) return;
    const bool bezier = viewCurveFlag();
    w->p0 = w->p1 = scaledKnot(0, factor);
    w->seg = 0;
    if (n == 1) {
        w->p2 = w->p3 = w->p1;
        w->next = 0;
        if (!bezier) w->seg = -1;
    } else if (n == 2) {
        w->p2 = w->p3 = scaledKnot(1, factor);
        w->next = isClosed() && bezier ? 0 : 1;
    } else if (n == 3) {
        w->p2 = w->p3 = scaledKnot(1, factor);
        w->next = bezier ? 0 : 2;
    } else {
        // Without explicit controls the first window handed out runs from knot 1 to knot 2: the
        // outer knots serve as neighbours and their segments are not produced. Five knots give the
        // segments 1 to 2 and 2 to 3.
        w->p2 = scaledKnot(1, factor);
        w->p3 = scaledKnot(2, factor);
        w->next = bezier ? 0 : 3;
    }
}

// Resets the walk's progress and fills the first window. numbered and ordinal are not touched;
// loadPointPath sets them after this call.
bool POLYCUR::startWalk(WALK &walk, float factor, bool band, const char *where)
{
    walk.completed = FALSE;
    walk.pending = FALSE;
    walk.phase = 0;
    walk.bezierKnot = 0;
    // A Bezier path left pending by an abandoned walk must not leak into
    // this one.
    BEZIER_LINE::abandonPendingPath();
    (void)band;
    switch (segWindowMode) {
    case SEG_MODE_RUN:
        _initSegWindowForRun(&walk.window, factor);
        return true;
    case SEG_MODE_WHOLE:
    case SEG_MODE_WHOLE_TOO:
    case SEG_MODE_NO_CLOSING:
        _initSegWindow(&walk.window, factor);
        return true;
    default:
        reportError(ERR_POLYCUR_NO_INIT_METHOD, MSG_NO_INIT, where);
        return false;
    }
}

// Steps the window to the next segment. Phase 0 runs while knots remain, phase 1 adds the segment
// reaching the last knot, phase 2 the closing one, and phase 3 is the end. Three closed knots
// start with next = 2: phase 0 gives 0 to 1, phase 1 gives 1 to 2, phase 2 gives 2 to 0.
bool POLYCUR::nextSegment(WALK &walk, float factor)
{
    SEG_WINDOW &w = walk.window;
    const int32_t n = w.n;
    // The knots may have changed under a long walk: never read past them.
    if (n != viewKnotCount() || n == 0) return false;
    if (walk.phase == 0) {
        if (w.next < n) {
            w.shift();
            w.p3 = scaledKnot(w.next, factor);
            ++w.next;
            return true;
        }
        // A run stops when its knots are used up, without the two segments that phases 1 and 2
        // add.
        walk.phase = segWindowMode == SEG_MODE_RUN ? 3 : 1;
    }
    if (walk.phase == 1) {
        walk.phase = 2;
        if (w.next == n) {
            ++w.next;
            w.shift();
            if (isClosed()) w.p3 = scaledKnot(0, factor);
            return true;
        }
    }
    if (walk.phase == 2) {
        walk.phase = 3;
        if (isClosed() && n > 2 && w.next == n + 1) {
            ++w.next;
            w.shift();
            w.p3 = scaledKnot(1, factor);
            return true;
        }
    }
    return false;
}

// Builds the segment from knot i to the next knot of its loop, the last knot leading back to the
// first. one_loop ignores the loop sizes and treats all knots as one loop. A stop_before of n - 1
// leaves out the segment that starts at the last knot.
bool POLYCUR::nextBezierSegment(WALK &walk, float factor, bool one_loop, int32_t stop_before)
{
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    const int32_t n = viewKnotCount();
    if (in == nullptr || out == nullptr || in->viewMemberCount() < n || out->viewMemberCount() < n) return false;
    const int32_t i = walk.bezierKnot;
    if (i >= stop_before || i >= n) return false;
    int32_t first = 0, last = n - 1;
    if (!one_loop) knotLoop(i, first, last);
    const int32_t next = i == last ? first : i + 1;
    SEG_WINDOW &w = walk.window;
    w.p1 = scaledKnot(i, factor);
    w.p0 = scaledControl(out, i, factor);
    w.p2 = scaledKnot(next, factor);
    w.p3 = scaledControl(in, next, factor);
    w.seg = i;
    ++walk.bezierKnot;
    return true;
}

// Collects all windows at once with a WALK of its own. It does not go through startWalk, so it
// does not abandon a Bezier path pending in another walk, and an unknown mode is walked as a whole
// curve without an error.
void POLYCUR::walkSegments(float factor, std::vector<SEG_WINDOW> &out)
{
    out.clear();
    if (viewKnotArray() == nullptr || viewKnotCount() == 0) return;
    WALK walk;
    walk.phase = 0;
    if (segWindowMode == SEG_MODE_RUN)
        _initSegWindowForRun(&walk.window, factor);
    else
        _initSegWindow(&walk.window, factor);
    while (nextSegment(walk, factor)) out.push_back(walk.window);
}

// ---------------------------------------------------------------------------
// Producing points

bool POLYCUR::produce(WALK &walk, SEG_KIND kind, const BBOX &clip, int32_t spacing, POINT_ARRAY *points,
                      int16_t &counter)
{
    // The result is true once the segment is finished. Otherwise pending and pendingKind are kept,
    // so that the next call continues the same segment; the Bezier and smooth generators are then
    // not set again, which would start them over.
    const SEG_WINDOW &w = walk.window;
    Boolean complete = TRUE;
    const bool resume = walk.pending;
    uint32_t slots = 0;
    switch (kind) {
    case SEG_INVISIBLE:
        return true;
    case SEG_STRAIGHT:
        // In a numbered walk slots is how many serial numbers the segment takes up. It is worked
        // out from the ends and the spacing alone, so it does not depend on the clip box.
        if (walk.numbered) {
            walk.strline.loadSlottedPath(w.p1, w.p2, clip, spacing, points, &complete, walk.ordinal);
            slots = STRLINE::pointSlots(w.p1, w.p2, spacing);
        } else {
            walk.strline.loadPointPath(w.p1, w.p2, clip, spacing, points, &complete, counter);
        }
        break;
    case SEG_BEZLINE: {
        // handed counts this segment's points over all its slices, so it is cleared only on a
        // fresh start. With ordinal 100 and 8 points in the first slice, tagged 101 to 108, the
        // next slice goes on at 109.
        if (!resume) {
            walk.bezline.set(w.p0, w.p1, w.p2, w.p3);
            walk.handed = 0;
        }
        const int32_t before = points->viewUsedCount();
        walk.bezline.loadPointPath(clip, spacing, points, &complete, counter);
        // A Bezier segment hands out all its points, in or out of the
        // window: they are numbered in turn.
        if (walk.numbered)
            for (int32_t i = before; i < points->viewUsedCount(); ++i) {
                LONG_POINT p = points->viewPoint(i);
                // Tags are 16 bits and wrap: serial number 40000 is stored as -25536.
                p.tag = int16_t(uint16_t(walk.ordinal + ++walk.handed));
                points->setPoint(i, p);
            }
        slots = walk.handed;
        break;
    }
    case SEG_SMOOTH:
        if (!resume) walk.curline.set(w.p0, w.p1, w.p2, w.p3);
        if (walk.numbered) {
            walk.curline.loadSlottedPath(clip, spacing, points, &complete, walk.ordinal);
            slots = walk.curline.viewSlotCount();
        } else {
            walk.curline.loadPointPath(clip, spacing, points, &complete, counter);
        }
        break;
    }
    walk.pending = complete ? FALSE : TRUE;
    walk.pendingKind = kind;
    // The base number moves on only when the segment is finished, because its remaining slices
    // still count from the old one.
    if (complete && walk.numbered)
        walk.ordinal += slots;
    return complete != 0;
}

// Finishes the segment left over by the previous call, then fetches and produces new ones.
// completed is set only when the segments run out; an unfinished segment or a pending error
// reports the path as incomplete.
void POLYCUR::drawWalk(WALK &walk, float factor, bool band, const BBOX &clip, int32_t spacing, POINT_ARRAY *points,
                       Boolean *is_complete_ptr, Boolean *is_interconnected_ptr, int16_t &counter)
{
    const bool bezier = viewCurveFlag();
    const int32_t n = viewKnotCount();
    int32_t stop_before = n;
    // Explicit Bezier segments include one from the last knot back to the first. It is left out in
    // SEG_MODE_NO_CLOSING and for an open band of more than two knots: with 4 knots stop_before is
    // 3, so segments 0, 1 and 2 are drawn.
    if (bezier && (segWindowMode == SEG_MODE_NO_CLOSING || (band && !isClosed() && n > 2))) stop_before = n - 1;
    if (walk.pending) {
        // The remembered kind is used, so flags changed between two calls do not switch generators
        // in mid-segment.
        if (!produce(walk, walk.pendingKind, clip, spacing, points, counter) || errorPending()) {
            *is_complete_ptr = FALSE;
            return;
        }
    }
    for (;;) {
        SEG_KIND kind;
        if (bezier) {
            if (!nextBezierSegment(walk, factor, band, stop_before)) break;
            kind = SEG_BEZLINE;
        } else {
            if (!nextSegment(walk, factor)) break;
            kind = segmentKind(walk.window.seg, false);
            // A band out and back between the same two points is that line.
            const SEG_WINDOW &w = walk.window;
            // Applies only at the start of a walk, to two knots or to four whose window alternates
            // between two points. The array is emptied and gets just the two ends; phase 3 and
            // next = n + 2 leave nothing more to fetch.
            if (band && kind == SEG_SMOOTH && walk.window.next <= 3 &&
                (n == 2 || (n == 4 && w.p1.x == w.p3.x && w.p1.y == w.p3.y && w.p2.x == w.p0.x &&
                            w.p2.y == w.p0.y))) {
                points->empty();
                Boolean ok = TRUE;
                points->append(LONG_POINT(truncToInt32(w.p1.x), truncToInt32(w.p1.y)), ok);
                points->append(LONG_POINT(truncToInt32(w.p2.x), truncToInt32(w.p2.y)), ok);
                *is_interconnected_ptr = TRUE;
                walk.phase = 3;
                walk.window.next = n + 2;
                break;
            }
        }
        if (!produce(walk, kind, clip, spacing, points, counter) || errorPending()) {
            *is_complete_ptr = FALSE;
            return;
        }
    }
    walk.completed = TRUE;
}

// Each call empties the array and adds the next slice, so the caller repeats it while complete
// comes back FALSE. Once the walk is completed, further calls give no points and report complete.
void POLYCUR::loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    const BBOX &clip = windows[DISPLAY_WINDOW];
    if (viewKnotArray() == nullptr || viewKnotCount() == 0 || clip.isEmpty()) return;
    if (!pathWalk) {
        pathWalk.reset(new (std::nothrow) WALK());
        if (!pathWalk) {
            reportOutOfMemory(W_POINT_PATH);
            return;
        }
    }
    WALK &walk = *pathWalk;
    // A clear windowIdle entry means that the walk has yet to start. It is set only after
    // startWalk succeeds, so a failed start is tried again by the next call.
    if (!windowIdle[DISPLAY_WINDOW]) {
        if (!startWalk(walk, 1.0f, false, W_POINT_PATH)) return;
        windowIdle[DISPLAY_WINDOW] = TRUE;
        walk.numbered = true;
        walk.ordinal = 0;
        // An open curve hands out its first knot here, as number 0. The ordinal stays 0 whether or
        // not the knot lies inside the clip box, so dropping it does not shift the numbers of the
        // segments.
        if (!isClosed() && segWindowMode != SEG_MODE_RUN && !viewCurveFlag()) {
            const FLOAT_POINT k = viewKnot(0);
            LONG_POINT first(truncToInt32(k.x), truncToInt32(k.y));
            first.tag = 0;
            if (isInsideBox(clip, first.x, first.y)) {
                Boolean ok = TRUE;
                points->append(first, ok);
            }
        }
    } else if (walk.completed) {
        return;
    }
    // The limit is the largest float below 2^31; intervals from there up are clamped before they
    // could overflow int32.
    const int32_t spacing = ptInterval >= 2147483520.0f ? INT32_MAX : truncToInt32(ptInterval);
    Boolean interconnected = FALSE;
    drawWalk(walk, 1.0f, false, clip, spacing, points, is_complete_ptr, &interconnected, pointTag);
    pointTag = int16_t(uint16_t(walk.ordinal));
    // A generator's error starts the next call afresh.
    if (errorPending()) windowIdle[DISPLAY_WINDOW] = FALSE;
}

// Works like loadPointPath, but on its own walk and clip box, with knots scaled by rbandScale and
// a spacing of 1.
void POLYCUR::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    *is_interconnected_ptr = FALSE;
    const BBOX &clip = windows[RBAND_WINDOW];
    if (viewKnotArray() == nullptr || viewKnotCount() == 0 || !bandEnabled || clip.isEmpty()) return;
    if (!bandWalk) {
        bandWalk.reset(new (std::nothrow) WALK());
        if (!bandWalk) {
            reportOutOfMemory(W_POLYCUR_BAND);
            return;
        }
    }
    WALK &walk = *bandWalk;
    if (!windowIdle[RBAND_WINDOW]) {
        if (!startWalk(walk, rbandScale, true, W_POLYCUR_BAND)) return;
        windowIdle[RBAND_WINDOW] = TRUE;
    } else if (walk.completed) {
        // Unlike in loadPointPath, a call after completion is an error: the windowIdle entry must
        // be cleared before the band can be loaded again.
        reportError(ERR_POLYCUR_BAND_INIT, "loadRubberBand(...) has not been initialized", W_POLYCUR_BAND);
        return;
    }
    if (viewCurveFlag()) *is_interconnected_ptr = TRUE;
    int16_t counter = 0;
    drawWalk(walk, rbandScale, true, clip, 1, points, is_complete_ptr, is_interconnected_ptr, counter);
    if (errorPending()) windowIdle[RBAND_WINDOW] = FALSE;
}

// ---------------------------------------------------------------------------
// The box

void POLYCUR::growBoxBy(FLOAT_BBOX &box, const FLOAT_BBOX &part)
{
    if (part.isEmpty()) return;
    if (box.isEmpty()) {
        box = part;
        return;
    }
    box.top = std::min(box.top, part.top);
    box.left = std::min(box.left, part.left);
    box.right = std::max(box.right, part.right);
    box.bottom = std::max(box.bottom, part.bottom);
}

// In explicit Bezier mode the box covers the knots and control points themselves, otherwise the
// boxes of the visible segments. interiorCopy is deleted first, so a pointer to it must not be
// kept across this call.
void POLYCUR::compBBox()
{
    CALL_GUARD guard;
    delete interiorCopy;
    interiorCopy = nullptr;
    FLOAT_BBOX box;
    const int32_t n = viewKnotCount();
    if (n > 0) {
        if (viewCurveFlag() && inControls() != nullptr && outControls() != nullptr &&
            inControls()->viewMemberCount() >= n && outControls()->viewMemberCount() >= n) {
            FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
            for (int32_t i = 0; i < n; ++i) {
                // The wrap runs over the whole knot list and not per loop. The box is the same,
                // because i and next both take each index once, so every knot, in point and out
                // point is included.
                const int32_t next = i + 1 < n ? i + 1 : 0;
                for (const FLOAT_POINT &p : {viewKnot(i), out->viewPoint(i), in->viewPoint(next), viewKnot(next)})
                    extendBox(box, p);
            }
        } else {
            std::vector<SEG_WINDOW> segments;
            walkSegments(1.0f, segments);
            STRLINE strline;
            CURLINE curline;
            BEZIER_LINE bezline;
            for (const SEG_WINDOW &w : segments) {
                FLOAT_BBOX part;
                // Only the stored flags count here, so the allStraight and allBezline switches do
                // not choose the shape that is measured.
                switch (segmentKind(w.seg, true)) {
                case SEG_INVISIBLE:
                    continue;
                case SEG_STRAIGHT:
                    strline.set(w.p1, w.p2);
                    strline.viewBBox(part);
                    break;
                case SEG_BEZLINE:
                    bezline.set(w.p0, w.p1, w.p2, w.p3);
                    bezline.viewBBox(part);
                    break;
                case SEG_SMOOTH:
                    curline.set(w.p0, w.p1, w.p2, w.p3);
                    curline.viewBBox(part);
                    break;
                }
                growBoxBy(box, part);
            }
        }
        if (!box.isEmpty()) {
            // A box without width or height gets 1 unit: left = right = 5 is stored with right =
            // 6. An empty box is stored as it is.
            if (box.right == box.left) box.right += 1.0f;
            if (box.bottom == box.top) box.bottom += 1.0f;
        }
    }
    storeBBox(box);
}

// ---------------------------------------------------------------------------
// Copies and loops

void POLYCUR::copyTo(GEOM_COMP *other_shape)
{
    CALL_GUARD guard;
    // If the target is not a curve, or either side lacks the reference slots, only the base part
    // is copied.
    POLYCUR *other = other_shape->isCurved() ? dynamic_cast<POLYCUR *>(other_shape) : nullptr;
    if (other == nullptr || other->refCount < POLYCUR_REF_SLOTS || refCount < POLYCUR_REF_SLOTS) {
        ANALYTIC_SHAPE::copyTo(other_shape);
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    if (other->viewFile() != nullptr) other->viewOpRasterMgr(&mgr);
    // Undo for a copy that fails midway: all five arrays of the target are dropped and their
    // counts zeroed, so that it does not keep a mix of old and new arrays.
    auto fail = [&]() {
        NESTED_LEVEL cleanup;
        for (int32_t slot : {7, 8, 4, 5, 6}) {
            PERS_OBJECT *object = other->viewRef(slot);
            other->setRef(slot, nullptr);
            if (isPersObjectRef(object)) delete object;
        }
        putInt16(other->body, polycur_body::STRAIGHT_WORDS, 0);
        putInt16(other->body, polycur_body::INVISIBLE_WORDS, 0);
        putInt16(other->body, polycur_body::BEZLINE_WORDS, 0);
    };
    // The target's old array is freed only when duplicate reports a new object, and not if it is
    // the very one just put in the slot.
    auto replace = [&](int32_t slot, PERS_OBJECT *copy, Boolean is_new) {
        PERS_OBJECT *old = other->viewRef(slot);
        other->setRef(slot, copy);
        if (is_new && isPersObjectRef(old) && old != copy) delete old;
    };
    for (int32_t slot : {7, 8}) {
        FLOAT_POINT_ARRAY *mine = slot == 7 ? inControls() : outControls();
        if (mine == nullptr) continue;
        FLOAT_POINT_ARRAY *copy = nullptr;
        Boolean is_new = FALSE;
        mine->duplicate(&copy, mgr, &is_new);
        if (errorPending() || copy == nullptr) {
            fail();
            return;
        }
        replace(slot, copy, is_new);
    }
    const size_t counts[3] = {polycur_body::STRAIGHT_WORDS, polycur_body::INVISIBLE_WORDS,
                              polycur_body::BEZLINE_WORDS};
    for (int k = 0; k < 3; ++k) {
        PERSD_ARRAY *mine = flagArray(FLAG_SLOTS[k]);
        const int16_t words = getInt16(body, counts[k]);
        if (mine == nullptr || words == 0) continue;
        PERSD_ARRAY *copy = nullptr;
        Boolean is_new = FALSE;
        mine->duplicate(&copy, mgr, &is_new);
        if (errorPending() || copy == nullptr) {
            fail();
            return;
        }
        replace(FLAG_SLOTS[k], copy, is_new);
        putInt16(other->body, counts[k], words);
    }
    other->body[polycur_body::BEZIER_FLAG] = body[polycur_body::BEZIER_FLAG];
    ANALYTIC_SHAPE::copyTo(other_shape);
    if (errorPending()) fail();
}

// Copies the knots and controls of one loop into new arrays that pass to the caller; all three
// results stay null on unusable input or lack of memory. With loop sizes 3, 4, 5 and loop_index 1,
// first is 3 and size 4, so knots 3 to 6 are copied. Without several loops loop_index is ignored.
void POLYCUR::takeOutALoopFromShape(int32_t loop_index, FLOAT_POINT_ARRAY **knots_out, FLOAT_POINT_ARRAY **in_out,
                                    FLOAT_POINT_ARRAY **out_out)
{
    CALL_GUARD guard;
    *knots_out = *in_out = *out_out = nullptr;
    FLOAT_POINT_ARRAY *knots = viewKnotArray(), *in = inControls(), *out = outControls();
    if (knots == nullptr || in == nullptr || out == nullptr) return;
    const int32_t n = viewKnotCount();
    int64_t first = 0, size = n;
    const std::vector<uint32_t> sizes = loopSizes();
    if (sizes.size() > 1) {
        // A loop that is not there is an empty range.
        if (loop_index < 0 || size_t(loop_index) >= sizes.size()) return;
        for (int32_t l = 0; l < loop_index; ++l) first += sizes[size_t(l)];
        size = sizes[size_t(loop_index)];
    }
    if (first + size > n || first + size > in->viewMemberCount() || first + size > out->viewMemberCount() ||
        size <= 0)
        return;
    std::vector<FLOAT_POINT> k(static_cast<size_t>(size)), a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
    for (int64_t i = 0; i < size; ++i) {
        k[size_t(i)] = knots->viewPoint(int32_t(first + i));
        a[size_t(i)] = in->viewPoint(int32_t(first + i));
        b[size_t(i)] = out->viewPoint(int32_t(first + i));
    }
    const std::vector<FLOAT_POINT> *sources[3] = {&k, &a, &b};
    FLOAT_POINT_ARRAY *made[3];
    if (!makeArrays(sources, made, W_LOOP)) return;
    *knots_out = made[0];
    *in_out = made[1];
    *out_out = made[2];
}

// The caller owns the reader, which is null when memory runs out. Its destructor may call
// endDisplay on this curve, so it must be deleted before the curve is.
POINT_PATH_READER *POLYCUR::newDisplayCursor() { return new (std::nothrow) POLYCUR_PATH_READER(this); }

void POLYCUR::getConstrainedCopy(GEOM_COMP **copy_ptr, Boolean show_knots)
{
    CALL_GUARD guard;
    static const char where[] = "POLYCUR::getConstrainedCopy( GEOM_COMP **, Boolean )";
    CONSTRAINED_CUR *copy = checkedNew<CONSTRAINED_CUR>(where, isClosed(), viewKnotArray(), CONSTRAINED_CUR::newArgs());
    // On failure the caller's pointer is left as it was, so it should be null beforehand.
    if (copy == nullptr) return;
    copy->setProportionalFlag(viewProportionalFlag());
    copy->setCentredFlag(viewCentredFlag());
    copy->setShowKnotsSetting(show_knots);
    *copy_ptr = copy;
}
