/*
 * Puts a LOOP_LIST behind the SHAPE_LOOPS interface. Point runs and piece arrays become loops of
 * the list, and band loading is passed on to it with the counts converted to unsigned. Shapes get
 * such a cache through make, which installLoopListCacheMaker registers.
 */
#include "shapesets/loop_list_cache.h"

#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/point_array.h"
#include "shapesets/loop.h"
#include "shapesets/shape_elmt.h"

namespace {

const char W_LOOP_CACHE_MAKE[] = "LOOP_LIST_CACHE::make( )";
const char W_LOOP_CACHE_PIECES[] = "LOOP_LIST_CACHE::addPieceLoop( const SHAPE_LOOP_PIECE *, long )";
const char W_LOOP_CACHE_BAND[] = "LOOP_LIST_CACHE::loadRubberBand( POINT_ARRAY * )";

} // namespace

void appendPieceLoop(LOOP_LIST &list, const SHAPE_LOOP_PIECE *pieces, int32_t count, const char *where)
{
    CALL_GUARD guard;
    LOOP *loop = checkedNew<LOOP>(where);
    if (loop == nullptr)
        return;
    for (int32_t i = 0; i < count && !errorPending(); ++i) {
        const SHAPE_LOOP_PIECE &p = pieces[i];
        if (!p.curved) {
            loop->addAShapeElmt(p.start, p.end);
            continue;
        }
        const FLOAT_POINT controls[4] = {p.start, p.c1, p.c2, p.end};
        SHAPE_ELMT *curve = checkedNew<SHAPE_ELMT>(where, controls, BEZIER_FROM_CUBIC);
        // The element is passed by address and deleted afterwards, which relies on addAShapeElmt
        // clearing the pointer when it keeps the element.
        loop->addAShapeElmt(&curve);
        delete curve;
    }
    if (!errorPending())
        list._addLoopIfValid(&loop);
    // Null once _addLoopIfValid has linked or dropped the loop, so this frees it just when a step
    // failed.
    delete loop;
}

SHAPE_LOOPS *LOOP_LIST_CACHE::make() { return checkedNew<LOOP_LIST_CACHE>(W_LOOP_CACHE_MAKE); }

void LOOP_LIST_CACHE::addLoop(int32_t start, int32_t count, FLOAT_POINT_ARRAY *points)
{
    list._addAtEnd(start, count, points);
}

void LOOP_LIST_CACHE::addPieceLoop(const SHAPE_LOOP_PIECE *pieces, int32_t count)
{
    appendPieceLoop(list, pieces, count, W_LOOP_CACHE_PIECES);
}

void LOOP_LIST_CACHE::resetLoops()
{
    // The loops themselves stay; the next band begins at the first loop.
    list.restartRubberBand();
    list.releaseCaches();
}

void LOOP_LIST_CACHE::loadRubberBand(POINT_ARRAY *points, float scale, const BBOX &window, uint32_t *counts,
                                     uint32_t &num_loops, Boolean *is_complete)
{
    CALL_GUARD guard;
    num_loops = 0;
    std::vector<int32_t> loaded;
    try {
        // One entry more than there are loops, so that data() points at real storage even for an
        // empty list.
        loaded.assign(size_t(list.count()) + 1, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_LOOP_CACHE_BAND);
        return;
    }
    int32_t n = 0;
    list.loadRubberBand(points, is_complete, scale, window, loaded.data(), &n);
    // The caller's array needs room for one count per loaded loop, at most the number of loops in
    // the list.
    for (int32_t i = 0; i < n; ++i)
        counts[i] = uint32_t(loaded[size_t(i)]);
    num_loops = uint32_t(n);
}

void installLoopListCacheMaker() { installShapeLoopsMaker(&LOOP_LIST_CACHE::make); }
