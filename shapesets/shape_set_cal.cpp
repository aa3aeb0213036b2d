// Construction of outline sets, the forwarding passes over their loops and
// the classification of loops that no loop of the other operand crosses.
#include "shapesets/shape_set_cal.h"

#include <cmath>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/geom_comp.h"
#include "geometry/shape_services.h"
#include "shapesets/loop_list.h"
#include "shapesets/loop_list_cache.h"
#include "foundation/bbox.h"
#include "shapesets/planar.h"

namespace {

const char WHERE_FROM_SHAPE[] = "SHAPE_SET_CAL ( GEOM_COMP* polygon_ptr)";
const char WHERE_FROM_LIST[] = "SHAPE_SET_CAL (LOOP_LIST ** loop_list_ptr_ptr)";
const char WHERE_SHAPE_SET_CAL_COPY[] = "SHAPE_SET_CAL::SHAPE_SET_CAL (const SHAPE_SET_CAL &other_shape)";
constexpr int32_t SILENT_ABORT = 10000;
constexpr float SHAPE_SET_CAL_MIN_REVERSE_AREA = 0.1f;

// Fills a loop list from a shape's outline.
class LOOP_LIST_FILLER : public SHAPE_LOOPS {
public:
    explicit LOOP_LIST_FILLER(LOOP_LIST *list) : list(list) {}
    void addLoop(int32_t start, int32_t count, FLOAT_POINT_ARRAY *points) override
    {
        list->_addAtEnd(start, count, points);
    }
    void addPieceLoop(const SHAPE_LOOP_PIECE *pieces, int32_t count) override
    {
        appendPieceLoop(*list, pieces, count, WHERE_FROM_SHAPE);
    }
    int32_t viewLoopCount() override { return list->count(); }
    void resetLoops() override {}
    // Only ever filled, never shown.
    void loadRubberBand(POINT_ARRAY *, float, const BBOX &, uint32_t *, uint32_t &num_loops,
                        Boolean *is_complete) override
    {
        num_loops = 0;
        *is_complete = TRUE;
    }

private:
    LOOP_LIST *list;
};

// 1 is never changed into 0.
void setState(LOOP *loop, int16_t value)
{
    // An undecided -1 can become 0 or 1 and a 0 can still become 1, but a 1 withstands a later 0.
    // Passes that reach a loop twice therefore cannot undo it.
    if (!(loop->overlap_state == 1 && value == 0))
        loop->overlap_state = value;
}

// Free of crossings, not paired with an equal loop, and not yet decided. The last test skips loops
// already settled as part of an enclosing loop's nest.
bool untouched(LOOP *loop)
{
    return loop->x_pt_count <= 0 && !loop->is_paired && loop->overlap_state == -1;
}

// Whether `loop` is `outer` or nested in it through its parents.
bool isWithin(const LOOP *loop, const LOOP *outer)
{
    // Climbs until the depth is no longer greater than that of outer. From depth 2 to an outer at
    // depth 0 that is two steps; a loop from a neighbouring nest ends at another parent and fails.
    for (const LOOP *p = loop; p && p->depth > outer->depth; p = p->parent_loop_ptr)
        if (p->parent_loop_ptr == outer)
            return true;
    return loop == outer;
}


} // namespace

// Loads the outline through a filler, then fixes type, element count and box. If loading fails the
// set ends empty and the error stays pending, so callers test errorPending() before using it.
SHAPE_SET_CAL::SHAPE_SET_CAL(GEOM_COMP *polygon_ptr)
{
    CALL_GUARD guard;
    loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_FROM_SHAPE);
    if (loop_list_ptr == nullptr)
        return;
    LOOP_LIST_FILLER filler(loop_list_ptr);
    polygon_ptr->loadLoopList(&filler);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        clear();
        return;
    }
    viewShapeType();
    total_elmt_count = loop_list_ptr->totalElmtCount();
    viewBBox();
}

SHAPE_SET_CAL::SHAPE_SET_CAL(LOOP_LIST **loop_list_ptr_ptr)
{
    CALL_GUARD guard;
    // Ownership passes before the list is checked, so the caller's pointer is null even when the
    // list is refused and deleted.
    loop_list_ptr = *loop_list_ptr_ptr;
    *loop_list_ptr_ptr = nullptr;
    if (loop_list_ptr == nullptr || loop_list_ptr->totalElmtCount() < 1) {
        delete loop_list_ptr;
        loop_list_ptr = nullptr;
        reportError(SILENT_ABORT, "", WHERE_FROM_LIST);
        return;
    }
    viewShapeType();
    total_elmt_count = loop_list_ptr->totalElmtCount();
    viewBBox();
}

// Copies the loops one by one, so the two sets own separate lists, while count, type and box are
// taken over without recomputing. An error part way leaves the new set empty.
SHAPE_SET_CAL::SHAPE_SET_CAL(const SHAPE_SET_CAL &other_shape)
{
    CALL_GUARD guard;
    loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_SHAPE_SET_CAL_COPY);
    if (loop_list_ptr == nullptr)
        return;
    if (other_shape.loop_list_ptr) {
        for (LOOP *loop : other_shape.loop_list_ptr->members()) {
            loop_list_ptr->_addAtEnd(*loop);
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                clear();
                return;
            }
        }
    }
    total_elmt_count = other_shape.total_elmt_count;
    shape_type = other_shape.shape_type;
    bbox = other_shape.bbox;
}

SHAPE_SET_CAL::~SHAPE_SET_CAL() { clear(); }

void SHAPE_SET_CAL::clear()
{
    delete loop_list_ptr;
    loop_list_ptr = nullptr;
    total_elmt_count = 0;
    bbox = FLOAT_BBOX();
}

SHAPE_SET_CAL &SHAPE_SET_CAL::operator=(const SHAPE_SET_CAL &other_shape)
{
    CALL_GUARD guard;
    // Without this test clear() would destroy the source before it was copied.
    if (&other_shape == this)
        return *this;
    // The old loops go first, so a failed copy leaves this set empty, not as it was.
    clear();
    SHAPE_SET_CAL copy(other_shape);
    if (errorPending())
        return *this;
    loop_list_ptr = copy.loop_list_ptr;
    // Nulling the pointer keeps the local copy's destructor from deleting the list just taken
    // over.
    copy.loop_list_ptr = nullptr;
    total_elmt_count = other_shape.total_elmt_count;
    shape_type = other_shape.shape_type;
    bbox = other_shape.bbox;
    // The loops now live in this set, so their link to the owning set is pointed here.
    attachLoops();
    viewBBox();
    return *this;
}

// Gives the loops a raw pointer to this set, so it has to be repeated whenever a list moves to
// another set.
void SHAPE_SET_CAL::attachLoops()
{
    if (loop_list_ptr)
        loop_list_ptr->forEach([this](LOOP *loop) { loop->setShapeSet(this); });
}

// Measures on first use and then returns the stored box. Code that changes the loops has to empty
// bbox first to get a new measurement.
FLOAT_BBOX SHAPE_SET_CAL::viewBBox()
{
    if (!bbox.isEmpty() || loop_list_ptr == nullptr)
        return bbox;
    for (LOOP *loop : loop_list_ptr->members())
        bbox = unionOf(bbox, loop->viewBBox());
    return bbox;
}

// Determined once, while the type is 0. The first curved or 904 loop settles it, so loops of 900,
// 901 and 900 give 901; otherwise the last loop's type stands.
int16_t SHAPE_SET_CAL::viewShapeType()
{
    if (shape_type == 0 && loop_list_ptr) {
        for (LOOP *loop : loop_list_ptr->members()) {
            shape_type = loop->viewLoopType();
            if (shape_type == LOOP_CURVED || shape_type == 904)
                break;
        }
    }
    return shape_type;
}

void SHAPE_SET_CAL::_updateCounts()
{
    total_elmt_count = loop_list_ptr ? loop_list_ptr->totalElmtCount() : 0;
    if (loop_list_ptr == nullptr)
        return;
    // Starts from the stored type and looks on only while that is undetermined or straight, so a
    // set already marked curved keeps its mark even if its present loops are straight.
    for (LOOP *loop : loop_list_ptr->members()) {
        if (shape_type != 0 && shape_type != LOOP_STRAIGHT)
            break;
        shape_type = loop->viewLoopType();
    }
}

int32_t SHAPE_SET_CAL::loopCount() const { return loop_list_ptr ? loop_list_ptr->count() : 0; }

bool SHAPE_SET_CAL::hasLoops() const { return loopCount() > 0; }

// ---------------------------------------------------------------------------
// Passes over the loops

void SHAPE_SET_CAL::_orientLoops(int16_t parity)
{
    CALL_GUARD guard;
    if (loop_list_ptr == nullptr)
        return;
    // The order matters: areas are made positive so that one reversal gives a known direction,
    // depths must exist before loops of a parity can be picked, and sorting relies on the same
    // depths.
    loop_list_ptr->makeAreasPositive();
    if (!errorPending())
        loop_list_ptr->computeDepths();
    if (!errorPending())
        loop_list_ptr->reverseLoopsOfParity(parity);
    if (!errorPending())
        loop_list_ptr->sortByDepth();
}

void SHAPE_SET_CAL::_findXPointsWith(int16_t mode, SHAPE_SET_CAL *other)
{
    CALL_GUARD guard;
    if (loop_list_ptr == nullptr || other->loop_list_ptr == nullptr)
        return;
    for (LOOP *a : loop_list_ptr->members()) {
        // Paired loops coincide and are left out of the search, so pairing has to be done before
        // this for it to count.
        if (a->is_paired)
            continue;
        for (LOOP *b : other->loop_list_ptr->members()) {
            if (b->is_paired)
                continue;
            a->findXPointsWith(mode, b);
            if (errorPending())
                return;
        }
    }
}

void SHAPE_SET_CAL::_markPairedLoops(int16_t mode, SHAPE_SET_CAL *other, Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    if (loop_list_ptr == nullptr || other->loop_list_ptr == nullptr)
        return;
    for (LOOP *a : loop_list_ptr->members()) {
        for (LOOP *b : other->loop_list_ptr->members()) {
            // Tested on each turn, so a loop stops looking as soon as it has a partner and the
            // partner is passed over by later loops. Two equal loops in one set cannot both claim
            // it.
            if (a->is_paired)
                break;
            if (b->is_paired)
                continue;
            a->pairIfSame(b);
            if (errorPending())
                return;
        }
    }
    for (LOOP *a : loop_list_ptr->members()) {
        if (!a->is_paired || a->pair_loop_ptr == nullptr)
            continue;
        *found = TRUE;
        // The partner in the other set gets state 1 whatever the mode. This set's loop gets it
        // only on opposite parities: mode 0 with an odd depth here and an even one there, mode 1
        // the other way round.
        int16_t pa = a->depthParity(), pb = a->pair_loop_ptr->depthParity();
        a->pair_loop_ptr->overlap_state = 1;
        if ((mode == 0 && pa != 0 && pb == 0) || (mode == 1 && pa == 0 && pb != 0))
            a->overlap_state = 1;
    }
}

void SHAPE_SET_CAL::_removeShortElmts()
{
    if (loop_list_ptr)
        loop_list_ptr->forEach([](LOOP *loop) { loop->removeShortElmts(); });
}

void SHAPE_SET_CAL::_sortXPoints()
{
    if (loop_list_ptr)
        loop_list_ptr->forEach([](LOOP *loop) {
            if (loop->x_pt_count > 0)
                loop->sortElmtXPoints();
        });
}

void SHAPE_SET_CAL::_removeDoubleXPoints()
{
    CALL_GUARD guard;
    if (loop_list_ptr == nullptr)
        return;
    for (LOOP *loop : loop_list_ptr->members()) {
        loop->removeElmtDoubleXPoints();
        if (errorPending())
            return;
    }
}

// Changes depths only; parents and list order stay. An odd amount swaps even and odd depths, so 0
// and 1 become 1 and 2.
void SHAPE_SET_CAL::_deepenLoops(int16_t by)
{
    if (loop_list_ptr)
        loop_list_ptr->forEach([by](LOOP *loop) { loop->depth = int16_t(loop->depth + by); });
}

// Turns the direction without touching depths or order. Loops of two elements or fewer, and those
// whose area is below 0.1 either way, stay as they are: -4 is reversed, 0.05 is not.
void SHAPE_SET_CAL::_reverseAllLoops()
{
    CALL_GUARD guard;
    if (loop_list_ptr == nullptr)
        return;
    for (LOOP *loop : loop_list_ptr->members()) {
        if (loop->elementCount() <= 2)
            continue;
        float a = loop->viewArea();
        if (errorPending())
            return;
        if (std::fabs(a) >= SHAPE_SET_CAL_MIN_REVERSE_AREA)
            loop->reverse();
    }
}

void SHAPE_SET_CAL::_resolveSelfCrossings()
{
    if (loop_list_ptr)
        loop_list_ptr->resolveSelfCrossings();
}

// ---------------------------------------------------------------------------
// Classification of untouched loops

LOOP *SHAPE_SET_CAL::_findEnclosingLoop(LOOP *loop)
{
    CALL_GUARD guard;
    if (loop_list_ptr == nullptr)
        return nullptr;
    // Searched from the back, where the deeper loops lie after sorting by depth, so the first hit
    // is the innermost. With enclosing loops at depths 0 and 1 the one at depth 1 is returned. An
    // unsorted list could yield an outer one.
    std::vector<LOOP *> loops = loop_list_ptr->members();
    for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
        if (*it == loop)
            continue;
        Boolean inside = FALSE;
        (*it)->containsLoop(loop, &inside);
        // Null also means that no loop encloses it, so callers have to ask errorPending() to tell
        // the two apart.
        if (errorPending())
            return nullptr;
        if (inside)
            return *it;
    }
    return nullptr;
}

// Looks only at depth 0, so depths must be current, and the set must have a list. An error answers
// FALSE like an enclosed loop does, which is why the caller checks for errors before using the
// answer.
Boolean SHAPE_SET_CAL::_enclosesNoOuterLoop(LOOP *loop)
{
    CALL_GUARD guard;
    for (LOOP *other : loop_list_ptr->members()) {
        if (other->depth != 0 || other == loop)
            continue;
        Boolean inside = FALSE;
        loop->containsLoop(other, &inside);
        if (errorPending() || inside)
            return FALSE;
    }
    return TRUE;
}

// Relies on parents standing before the loops nested in them, so the scan sets states from the
// loop itself onward. Loops already at 1 keep that when the value is 0.
void SHAPE_SET_CAL::_setStateOfNest(LOOP *loop, int16_t value)
{
    bool after = false;
    for (LOOP *other : loop_list_ptr->members()) {
        if (other == loop)
            after = true;
        if (after && isWithin(other, loop))
            setState(other, value);
    }
}

void SHAPE_SET_CAL::_setUntouchedStates(int16_t value, Boolean all)
{
    if (loop_list_ptr == nullptr)
        return;
    // With all set, loops with crossings are included too; otherwise only those without. Either
    // way a state of 1 is not lowered to 0.
    loop_list_ptr->forEach([value, all](LOOP *loop) {
        if (all || loop->x_pt_count <= 0)
            setState(loop, value);
    });
}

// Each untouched loop L of the other set, judged by the innermost loop E of
// this set that encloses it.  `kept` is the state of a loop that belongs to
// the result: 0 when the other set is added (union), 1 when it is taken
// away (its loops count the other way round in a difference).  Inside an
// outer boundary of this set L is covered and goes (1 - kept); inside a
// hole, or outside everything, L stays (with its nest when it is an outer
// boundary that encloses no outer boundary of this set).
void SHAPE_SET_CAL::_classifyAgainst(SHAPE_SET_CAL *other, int16_t kept)
{
    CALL_GUARD guard;
    for (LOOP *L : other->loop_list_ptr->members()) {
        if (!untouched(L))
            continue;
        // Take this set as 0..100 with a hole 40..60 and kept as 0. A square 10..20 has the outer
        // boundary as innermost and gets 1; a square 45..55 has the hole and gets 0 with its nest.
        // With kept as 1 both values swap.
        LOOP *E = _findEnclosingLoop(L);
        if (errorPending())
            return;
        bool hole = L->depthParity() == 1;
        if (E && E->depthParity() != 1) {
            setState(L, int16_t(1 - kept));
        } else if (hole) {
            setState(L, kept);
        } else {
            // A hole around L also surrounds whatever is nested in L, so the nest shares one
            // answer. Outside everything that holds only if L encloses no outer boundary of this
            // set; otherwise its inner loops are judged on their own turn.
            Boolean whole_nest = E ? TRUE : _enclosesNoOuterLoop(L);
            if (errorPending())
                return;
            if (whole_nest)
                other->_setStateOfNest(L, kept);
            else
                setState(L, kept);
        }
    }
}

void SHAPE_SET_CAL::_classifyOtherLoops(SHAPE_SET_CAL *other) { _classifyAgainst(other, 0); }

// Passes 1 as kept, so a subtrahend loop inside this set's area gets 0 and one outside gets 1.
// Without subtrahend loops there is nothing to judge, and this set's loops without crossings get
// 0.
void SHAPE_SET_CAL::_classifySubtrahendLoops(SHAPE_SET_CAL *subtrahend)
{
    if (!subtrahend->hasLoops()) {
        _setUntouchedStates(0, FALSE);
        return;
    }
    _classifyAgainst(subtrahend, 1);
}

void SHAPE_SET_CAL::_classifyCovered(SHAPE_SET_CAL *other)
{
    CALL_GUARD guard;
    if (other->loop_list_ptr == nullptr)
        return;
    for (LOOP *L : other->loop_list_ptr->members()) {
        if (!untouched(L))
            continue;
        LOOP *E = _findEnclosingLoop(L);
        if (errorPending())
            return;
        // Each loop is judged alone, with no nest carried along. Lying in a hole of this set and
        // lying outside it both give 1.
        setState(L, E && E->depthParity() == 0 ? 0 : 1);
    }
}

void SHAPE_SET_CAL::_classifyForUnion(SHAPE_SET_CAL *other)
{
    CALL_GUARD guard;
    // Both directions are needed, as each call judges only the other operand's loops. When one set
    // is empty nothing can cover the remaining loops, so those without crossings get 0.
    if (hasLoops() && other->hasLoops()) {
        _classifyOtherLoops(other);
        if (!errorPending())
            other->_classifyOtherLoops(this);
    } else if (hasLoops()) {
        _setUntouchedStates(0, FALSE);
    } else if (other->hasLoops()) {
        other->_setUntouchedStates(0, FALSE);
    }
}

void SHAPE_SET_CAL::_classifyForDifference(SHAPE_SET_CAL *subtrahend)
{
    CALL_GUARD guard;
    if (hasLoops() && subtrahend->hasLoops()) {
        // With both loops at depth 0, subtracting 10..20 from 0..100 gives both state 0, the inner
        // one standing inside the area it cuts. Subtracting 0..100 from 10..20 gives both 1.
        _classifySubtrahendLoops(subtrahend);
        if (!errorPending())
            subtrahend->_classifyOtherLoops(this);
    } else if (subtrahend->hasLoops()) {
        // With nothing to subtract from, the subtrahend's loops without crossings get 1. An empty
        // subtrahend changes no state here.
        subtrahend->_setUntouchedStates(1, FALSE);
    }
}
