/*
 * Fills an owning list with loops and runs passes over the whole set. New loops come from
 * checkedNew, are tested for size where the entry point asks for it, and have attachElmts run
 * before they are linked. Passes that can fail look at errorPending and stop at the first error,
 * so loops handled earlier stay changed. sortByDepth and viewLoopsWithDepth go by the depth
 * already stored in each loop, so computeDepths has to run first when the set has changed.
 */
#include "shapesets/loop_list.h"

#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"

namespace {

const char WHERE_LOOP_LIST_ADD_COPY[] = "LOOP_LIST::_addAtEnd( LOOP& a_loop )";
const char WHERE_ADD_POINTS[] = "LOOP_LIST::_addAtEnd(  )";
const char WHERE_ADD_BEZIER[] = "LOOP_LIST::addAtEnd( const long num_segs, const FLOAT_POINT *bez_pt_ptr )";
const char WHERE_WITH_DEPTH[] =
    "LOOP_LIST::viewLoopsWithDepth(const Ordinal loop_depth, LOOP_LIST ** new_loop_list_ptr)";

constexpr float MIN_REVERSE_AREA = 0.1f;

} // namespace

LOOP_LIST::~LOOP_LIST() { deleteAll(); }

void LOOP_LIST::deleteAll()
{
    // Until removeAll has run, the links still name deleted loops, so nothing may read the list
    // between these two steps.
    forEach([](LOOP *loop) { delete loop; });
    removeAll();
}

void LOOP_LIST::appendMade(LOOP *made)
{
    made->attachElmts();
    linkOwned(made);
}

void LOOP_LIST::_addAtEnd(LOOP &a_loop)
{
    CALL_GUARD guard;
    if (a_loop.elementCount() <= 2)
        return;
    LOOP *made = checkedNew<LOOP>(WHERE_LOOP_LIST_ADD_COPY, a_loop);
    if (made)
        appendMade(made);
}

void LOOP_LIST::_addAtEnd(int32_t first, int32_t count, FLOAT_POINT_ARRAY *points)
{
    CALL_GUARD guard;
    appendPolygon(checkedNew<LOOP>(WHERE_ADD_POINTS, first, count, points));
}

void LOOP_LIST::appendPolygon(LOOP *made)
{
    if (made == nullptr)
        return;
    // The size is judged on the elements the constructor made, not on the number of points passed
    // in.
    if (made->elementCount() <= 2) {
        delete made;
        return;
    }
    appendMade(made);
}

void LOOP_LIST::addPolygon(const FLOAT_POINT *points, int32_t count)
{
    CALL_GUARD guard;
    appendPolygon(checkedNew<LOOP>(WHERE_ADD_POINTS, LOOP::POLYGON_POINTS{points, count}));
}

void LOOP_LIST::addAtEnd(const int32_t num_segs, const FLOAT_POINT *bez_pt_ptr)
{
    CALL_GUARD guard;
    LOOP *made = checkedNew<LOOP>(WHERE_ADD_BEZIER, num_segs, bez_pt_ptr);
    if (made)
        appendMade(made);
}

void LOOP_LIST::_addLoopIfValid(LOOP **loop_ptr_ptr)
{
    CALL_GUARD guard;
    if (loop_ptr_ptr == nullptr || *loop_ptr_ptr == nullptr)
        return;
    LOOP *loop = *loop_ptr_ptr;
    if (loop->elementCount() > 2) {
        loop->clearXPoints();
        loop->attachElmts();
        // The base call is qualified because this class's own addAtEnd, which takes Bezier points,
        // hides it. On an error the caller's pointer stays set, and with it the duty to delete the
        // loop.
        LINKED_LIST::addAtEnd(loop);
        if (errorPending())
            return;
    } else {
        delete loop;
    }
    *loop_ptr_ptr = nullptr;
}

void LOOP_LIST::moveLoopsFrom(LOOP_LIST **other_ptr_ptr)
{
    CALL_GUARD guard;
    if (other_ptr_ptr == nullptr)
        return;
    // The caller's pointer is cleared before any loop moves, so the other list is used up even on
    // failure: loops moved by then stay here, the rest are deleted with it.
    LOOP_LIST *other = *other_ptr_ptr;
    *other_ptr_ptr = nullptr;
    if (other == nullptr)
        return;
    for (LOOP *loop : other->members()) {
        other->removeMember(loop);
        if (loop->elementCount() < 3) {
            other->forgetLoop(loop, nullptr);
            delete loop;
            continue;
        }
        _addLoopIfValid(&loop);
        if (errorPending()) {
            // The loop goes back to the list that is deleted below.
            NESTED_LEVEL cleanup;
            other->LINKED_LIST::addAtEnd(loop);
            break;
        }
    }
    delete other;
}

int32_t LOOP_LIST::totalElmtCount() const
{
    // Summed in 64 bits and capped, so a total of 3000000000 is returned as 2147483647 instead of
    // wrapping to a negative count.
    int64_t total = 0;
    forEach([&total](LOOP *loop) { total += loop->elementCount(); });
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

void LOOP_LIST::viewLoopsWithDepth(const Ordinal loop_depth, LOOP_LIST **new_loop_list_ptr)
{
    CALL_GUARD guard;
    *new_loop_list_ptr = nullptr;
    LOOP_LIST *made = checkedNew<LOOP_LIST>(WHERE_WITH_DEPTH);
    if (made == nullptr)
        return;
    for (LOOP *loop : members()) {
        // The sign is tested before the cast, so a negative depth cannot match through conversion
        // to Ordinal.
        if (loop->depth < 0 || Ordinal(loop->depth) != loop_depth)
            continue;
        LOOP *copy = checkedNew<LOOP>(WHERE_WITH_DEPTH, *loop);
        if (copy == nullptr)
            break;
        copy->depth = loop->depth;
        made->_addLoopIfValid(&copy);
        if (errorPending()) {
            // A copy that was linked, or dropped for its size, has already been set to null; the
            // delete frees one that could not be linked.
            NESTED_LEVEL cleanup;
            delete copy;
            break;
        }
    }
    if (errorPending() || made->count() == 0) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    *new_loop_list_ptr = made;
}

void LOOP_LIST::computeDepths()
{
    CALL_GUARD guard;
    std::vector<LOOP *> loops = members();
    for (LOOP *loop : loops)
        loop->depth = 0;
    // All depths are zero before the first comparison, and each pair is then compared once: 4
    // loops give 6 updateNesting calls. An error leaves the depths half worked out.
    for (size_t i = 0; i < loops.size(); ++i) {
        for (size_t j = i + 1; j < loops.size(); ++j) {
            loops[i]->updateNesting(loops[j]);
            if (errorPending())
                return;
        }
    }
}

void LOOP_LIST::sortByDepth()
{
    std::vector<LOOP *> loops = members();
    // An exchange sort that does not keep the order of equal depths: depths 1, 1, 0 come out as
    // the 0, then the second 1, then the first.
    for (size_t i = 0; i < loops.size(); ++i)
        for (size_t j = i + 1; j < loops.size(); ++j)
            if (loops[j]->depth < loops[i]->depth)
                std::swap(loops[i], loops[j]);
    reorder(loops);
}

template <class WANTS>
void LOOP_LIST::reverseWhere(WANTS wants)
{
    CALL_GUARD guard;
    for (LOOP *loop : members()) {
        if (loop->elementCount() <= 1)
            continue;
        float area = loop->viewArea();
        if (errorPending())
            return;
        // Loops with an area under 0.1 either way keep their direction whatever the caller wants,
        // so makeAreasPositive leaves an area of -0.05 negative and reverseAll passes over it too.
        if (std::fabs(area) >= MIN_REVERSE_AREA && wants(loop, area))
            loop->reverse();
    }
}

void LOOP_LIST::reverseLoopsOfParity(int16_t parity)
{
    reverseWhere([parity](LOOP *loop, float) { return loop->depthParity() == parity; });
}

void LOOP_LIST::makeAreasPositive()
{
    reverseWhere([](LOOP *, float area) { return area < 0.0f; });
}

void LOOP_LIST::reverseAll()
{
    reverseWhere([](LOOP *, float) { return true; });
}

void LOOP_LIST::deleteLoop(LOOP *loop)
{
    // Unlinked first, so that forgetLoop walks just the loops that remain; their parent pointers
    // must be cleared before the memory goes.
    removeMember(loop);
    forgetLoop(loop, nullptr);
    delete loop;
}

void LOOP_LIST::forgetLoop(const LOOP *gone, LOOP *replacement)
{
    forEach([gone, replacement](LOOP *loop) {
        if (loop->parent_loop_ptr == gone)
            loop->parent_loop_ptr = replacement;
    });
}

void LOOP_LIST::resolveSelfCrossings()
{
    CALL_GUARD guard;
    for (LOOP *loop : members()) {
        Boolean found = FALSE;
        loop->findSelfCrossings(&found);
        if (errorPending())
            return;
        if (!loop->is_self_crossing)
            continue;
        loop->sortElmtXPoints();
        loop->removeElmtDoubleXPoints();
        if (errorPending())
            return;
        // Removing doubles can leave no crossing point, and then the loop stays as it is. It also
        // stays when recreateLoop gives no replacement.
        if (loop->viewXPtCount() < 1)
            continue;
        LOOP *replacement = nullptr;
        loop->recreateLoop(&replacement);
        if (errorPending())
            return;
        if (replacement == nullptr)
            continue;
        // The replacement takes the old loop's place in the list, and parent pointers move to it
        // before the old loop is deleted.
        replaceMember(loop, replacement, &found);
        replacement->attachElmts();
        forgetLoop(loop, replacement);
        delete loop;
    }
}

void LOOP_LIST::clearXPoints()
{
    forEach([](LOOP *loop) { loop->clearXPoints(); });
}

void LOOP_LIST::scaleBy(float k)
{
    CALL_GUARD guard;
    for (LOOP *loop : members()) {
        loop->scaleBy(k);
        if (errorPending())
            return;
    }
}

void LOOP_LIST::releaseCaches()
{
    forEach([](LOOP *loop) { loop->releaseCaches(); });
}

void LOOP_LIST::mergeShortElmts(float length)
{
    // A negative length turns the pass off; zero still reaches the loops.
    if (length < 0.0f)
        return;
    forEach([length](LOOP *loop) { loop->mergeShortElmts(length); });
}
