// Border bands of outline sets and the set of a box.
//
// A band is built depth by depth: the outer boundaries of depth d are
// offset by both widths, the holes of depth d + 1 by both as well, and the
// pieces are put together with the set differences, so that the band runs
// on the outer side of every boundary and on the inner side of every hole.
#include <vector>

#include "foundation/bbox.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

const char WHERE_BOX[] = "SHAPE_SET_CAL:: SHAPE_SET_CAL(  BBOX & bbox)";
const char WHERE_BORDER_SET[] = "SHAPE_SET_CAL:: viewBorderShapeSetCal(SHAPE_SET_CAL **border_shape_set_cal_ptr, "
                                "const float iner_width,  const float outer_width)";
const char WHERE_BORDER[] =
    "SHAPE_SET_CAL:: _viewBorder(const float offset,  SHAPE_SET_CAL ** boder_shape_set_cal_ptr_ptr)const";
// The last pixel column and row are taken in up to 15/16 of a pixel.
constexpr float PIXEL_EXTENT = 0.9375f;

// Adds a piece's loops to the accumulated set and deletes the piece.
void accumulate(SHAPE_SET_CAL **acc, SHAPE_SET_CAL *piece)
{
    // Null stands for an offset that vanished or a depth without loops, and adds nothing.
    if (piece == nullptr)
        return;
    if (piece->loopCount() == 0) {
        delete piece;
        return;
    }
    // The first piece becomes the accumulated set itself. In each case the caller's pointer is
    // used up and must not be deleted again.
    if (*acc == nullptr) {
        *acc = piece;
        return;
    }
    (*acc)->loop_list_ptr->moveLoopsFrom(&piece->loop_list_ptr);
    delete piece;
}

// The loops of one depth as a new set; null when there are none.
SHAPE_SET_CAL *loopsOfDepth(LOOP_LIST *list, int32_t depth)
{
    LOOP_LIST *loops = nullptr;
    list->viewLoopsWithDepth(Ordinal(depth), &loops);
    if (loops == nullptr)
        return nullptr;
    // The constructor nulls the pointer as it takes the list, so the delete below frees something
    // only when the set could not be allocated.
    SHAPE_SET_CAL *set = checkedNew<SHAPE_SET_CAL>(WHERE_BORDER_SET, &loops);
    delete loops;
    return set;
}

// a minus b when both exist; both are deleted.
SHAPE_SET_CAL *differenceOf(SHAPE_SET_CAL *a, SHAPE_SET_CAL *b)
{
    // The result holds no references into its operands, so both can be deleted straight after.
    SHAPE_SET_CAL *r = (a && b) ? a->minus(b) : nullptr;
    delete a;
    delete b;
    return r;
}

// Recomputes direction and nesting from scratch. Areas are made positive first, so that turning
// the loops of odd depth afterwards leaves holes running against their outer boundaries. A lone
// loop has no nesting and needs no sort.
void normalise(LOOP_LIST *list, bool sort)
{
    list->makeAreasPositive();
    if (!errorPending())
        list->computeDepths();
    if (!errorPending() && sort) {
        list->sortByDepth();
        list->reverseLoopsOfParity(1);
    }
}

} // namespace

SHAPE_SET_CAL::SHAPE_SET_CAL(BBOX &box)
{
    CALL_GUARD guard;
    loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_BOX);
    LOOP *loop = loop_list_ptr ? checkedNew<LOOP>(WHERE_BOX) : nullptr;
    if (loop == nullptr) {
        NESTED_LEVEL cleanup;
        clear();
        return;
    }
    // Pixel indices become an outline that covers the last column and row: left 0 and right 9 give
    // edges at 0 and 9.9375.
    const float l = float(box.left), t = float(box.top), r = float(box.right) + PIXEL_EXTENT,
                b = float(box.bottom) + PIXEL_EXTENT;
    const FLOAT_POINT corners[4] = {FLOAT_POINT(l, t), FLOAT_POINT(r, t), FLOAT_POINT(r, b), FLOAT_POINT(l, b)};
    // The modulo joins the fourth corner back to the first, which closes the loop.
    for (int i = 0; i < 4 && !errorPending(); ++i)
        loop->addAShapeElmt(corners[i], corners[(i + 1) % 4]);
    if (!errorPending())
        loop_list_ptr->_addLoopIfValid(&loop);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete loop;
        clear();
        return;
    }
    viewBBox();
    attachLoops();
}

void SHAPE_SET_CAL::scaleLoops(float factor)
{
    if (loop_list_ptr)
        loop_list_ptr->scaleBy(factor);
}

void SHAPE_SET_CAL::mergeShortElmts(float length)
{
    if (loop_list_ptr)
        loop_list_ptr->mergeShortElmts(length);
}

// Offsets the loops one at a time and joins each result to the running union, since neighbouring
// offsets can overlap: squares 10 apart, both grown by 6, overlap by 2 and have to become one
// outline.
Boolean SHAPE_SET_CAL::_viewBorder(const float offset, SHAPE_SET_CAL **out) const
{
    CALL_GUARD guard;
    *out = nullptr;
    if (loopCount() == 0)
        return TRUE;
    Boolean vanished = FALSE;
    for (LOOP *loop : loop_list_ptr->members()) {
        LOOP_LIST *offset_loops = nullptr;
        loop->expandDuplicateIntoALoopList(offset, &offset_loops);
        if (errorPending())
            break;
        // No loops and no error means the offset left nothing of this loop. It is reported through
        // the return value while the other loops go on.
        if (offset_loops == nullptr) {
            vanished = TRUE;
            continue;
        }
        SHAPE_SET_CAL *T = checkedNew<SHAPE_SET_CAL>(WHERE_BORDER);
        if (T == nullptr) {
            NESTED_LEVEL cleanup;
            delete offset_loops;
            break;
        }
        // Setting the field directly passes by the list constructor, which raises an error for a
        // list without elements.
        T->loop_list_ptr = offset_loops;
        T->attachLoops();
        T->_updateCounts();
        if (*out == nullptr) {
            *out = T;
            continue;
        }
        SHAPE_SET_CAL *joined = (*out)->plus(T);
        // The union is a new set and its operands are spent, so both are deleted before the
        // pointer moves on.
        delete *out;
        delete T;
        *out = joined;
        if (errorPending())
            break;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete *out;
        *out = nullptr;
        return TRUE;
    }
    // An empty union is handed out as null, so callers need to test only the pointer.
    if (*out && (*out)->loopCount() == 0) {
        delete *out;
        *out = nullptr;
    }
    return vanished;
}

// Collects the band in M, two depths a round: even depth d gives outer boundaries, d + 1 their
// holes. Loops at depths 0, 1 and 2 take two rounds: the first leaves the hole's outer offset in
// K, the second takes the depth 2 offset out of K.
Boolean SHAPE_SET_CAL::viewBorderShapeSetCal(SHAPE_SET_CAL **border_shape_set_cal_ptr, const float iner_width,
                                             const float outer_width)
{
    CALL_GUARD guard;
    *border_shape_set_cal_ptr = nullptr;
    if (iner_width > outer_width)
        return TRUE;
    // The list is detached before clear(), which would otherwise delete it. From here on this set
    // is empty and G has to be freed on each way out.
    LOOP_LIST *G = loop_list_ptr;
    loop_list_ptr = nullptr;
    clear();
    if (G == nullptr)
        return TRUE;
    const int32_t n = G->count();
    G->scaleBy(1.0f);
    if (!errorPending())
        normalise(G, n >= 2);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete G;
        return TRUE;
    }
    // With no width on either side the band shrinks to the boundaries, so the normalised loops
    // themselves are handed out.
    if (iner_width == 0.0f && outer_width == 0.0f) {
        *border_shape_set_cal_ptr = checkedNew<SHAPE_SET_CAL>(WHERE_BORDER_SET, &G);
        delete G;
        return FALSE;
    }

    // Equal widths leave no room between two offsets; then only the outer offset is built and the
    // result is a single moved outline.
    const bool band = iner_width != outer_width;
    Boolean flags = FALSE;
    SHAPE_SET_CAL *M = nullptr, *K = nullptr;
    std::vector<SHAPE_SET_CAL *> temps;
    // temps names the pieces owned at the moment, so it is renewed after each step that creates,
    // merges or deletes one; a stale entry would be deleted twice.
    auto fail = [&]() -> Boolean {
        NESTED_LEVEL cleanup;
        for (SHAPE_SET_CAL *t : temps)
            delete t;
        delete M;
        delete K;
        delete G;
        return TRUE;
    };
    // A nest of n loops is at most n - 1 deep, so n bounds the depths; the first even depth
    // without loops ends the walk earlier.
    for (int32_t d = 0; d < n; d += 2) {
        SHAPE_SET_CAL *P = loopsOfDepth(G, d);
        if (errorPending())
            return fail();
        if (P == nullptr)
            break;
        SHAPE_SET_CAL *Iin = nullptr, *Oout = nullptr;
        if (band)
            flags |= P->_viewBorder(iner_width, &Iin);
        flags |= P->_viewBorder(outer_width, &Oout);
        delete P;
        temps = {Iin, Oout};
        if (errorPending())
            return fail();
        // K holds the outer offset of the holes one level up. Boundaries lying in those holes have
        // their own outer offset cut out of it.
        SHAPE_SET_CAL *outer_piece = d == 0 ? Oout : differenceOf(K, Oout);
        K = nullptr;
        temps = {Iin, outer_piece};
        SHAPE_SET_CAL *Q = loopsOfDepth(G, d + 1), *Hin = nullptr;
        if (Q && band)
            flags |= Q->_viewBorder(iner_width, &Hin);
        temps = {Iin, outer_piece, Q, Hin};
        if (errorPending())
            return fail();
        SHAPE_SET_CAL *inner_piece = Hin ? differenceOf(Iin, Hin) : Iin;
        temps = {inner_piece, outer_piece, Q};
        if (errorPending())
            return fail();
        accumulate(&M, outer_piece);
        accumulate(&M, inner_piece);
        temps = {Q};
        if (Q) {
            // The holes' outer offset waits in K because the next round may have boundaries inside
            // these holes to subtract.
            flags |= Q->_viewBorder(outer_width, &K);
            delete Q;
        }
        temps.clear();
        if (errorPending())
            return fail();
    }
    // Holes with nothing nested in them leave their offset in K when the rounds end, and it is
    // added here.
    accumulate(&M, K);
    K = nullptr;
    delete G;
    G = nullptr;
    if (errorPending())
        return fail();
    if (M && M->loopCount() > 0) {
        M->attachLoops();
        // The pieces were only put side by side, so nesting and direction are worked out anew over
        // the whole collection.
        normalise(M->loop_list_ptr, true);
        M->bbox = FLOAT_BBOX();
        M->_updateCounts();
        M->viewBBox();
        if (errorPending())
            return fail();
        *border_shape_set_cal_ptr = M;
    } else {
        delete M;
    }
    return flags;
}
