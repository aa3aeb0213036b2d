// Offsetting a loop.  Every element is replaced by its chord pushed
// sideways by the width; consecutive chords meet at the point where their
// lines cross when that lies beyond the end of the first (a convex corner,
// mitred without limit), and are left crossing otherwise (a concave corner:
// the sub-loop split trims them back to the crossing).  The split also
// cuts the outline where it runs over itself; the pruning passes then drop
// the pieces of the wrong orientation and the ones with gaps.
//
// The joins are computed in double: the chords of long nearly parallel
// edges meet far away, and the float cross products of their differences
// lose the digits that say where.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"

namespace {

const char WHERE_EXPAND[] = "LOOP::expandDuplicateIntoALoopList( const float width,  LOOP_LIST **  loop_list_ptr_ptr )";
constexpr float DUPLICATE_WIDTH = 0.1f;
constexpr double MIN_CHORD = 0.001;
constexpr double ZERO_DIRECTION = 0.00001;
constexpr float GAP = 20.0f;

struct PT {
    double x = 0.0, y = 0.0;
};

PT operator-(PT a, PT b) { return {a.x - b.x, a.y - b.y}; }
PT operator+(PT a, PT b) { return {a.x + b.x, a.y + b.y}; }
PT operator*(PT a, double k) { return {a.x * k, a.y * k}; }
double cross(PT a, PT b) { return a.x * b.y - a.y * b.x; }
// Chords come from float coordinates and mitres of them, far inside the
// range where a square could overflow.
double chordLength(PT d) { return std::sqrt(d.x * d.x + d.y * d.y); }

struct CHORD {
    PT start, end;
};

CHORD offsetChord(const SHAPE_ELMT &e, double width)
{
    FLOAT_POINT s, t;
    e.viewPointOnCur(0.0f, &s);
    e.viewPointOnCur(1.0f, &t);
    PT a{s.x, s.y}, b{t.x, t.y};
    PT d = b - a;
    double len = chordLength(d);
    PT n = len < ZERO_DIRECTION ? PT{} : PT{d.y / len, -d.x / len};
    return {a + n * width, b + n * width};
}

// The position of n along p -> o on their common line; false when p and o
// coincide.
bool collinearPosition(PT p, PT o, PT n, double *s)
{
    if (std::fabs(o.x - p.x) >= MIN_CHORD)
        *s = (n.x - p.x) / (o.x - p.x);
    else if (std::fabs(o.y - p.y) >= MIN_CHORD)
        *s = (n.y - p.y) / (o.y - p.y);
    else
        return false;
    return true;
}

// A mitre at a nearly straight reversal can reach beyond the float range;
// it is held at a far but finite place.
float toFloat(double v)
{
    constexpr double FAR = 1e30;
    return float(std::isnan(v) ? 0.0 : std::clamp(v, -FAR, FAR));
}
FLOAT_POINT toFloat(PT p) { return FLOAT_POINT(toFloat(p.x), toFloat(p.y)); }

// Appends the straight element p -> o with the curve-piece mark of the
// element whose chord it is.
void appendChord(LOOP *work, PT p, PT o, Boolean curve_piece)
{
    SHAPE_ELMT *made = checkedNew<SHAPE_ELMT>(WHERE_EXPAND, toFloat(p), toFloat(o));
    if (made == nullptr)
        return;
    made->curve_piece = curve_piece;
    work->addAShapeElmt(&made);
    delete made;
}

// The chords of the loop joined into the work loop.
void joinChords(const std::vector<SHAPE_ELMT *> &e, double width, LOOP *work)
{
    CHORD last = offsetChord(*e.back(), width);
    PT P = last.start, O = last.end;
    Boolean prev_flag = e.back()->curve_piece;
    for (size_t k = 0; k < e.size(); ++k) {
        CHORD c = offsetChord(*e[k], width);
        PT N = c.start, D = c.end;
        double U = cross(O - P, N - D), S = cross(N - P, N - D);
        if (U != 0.0) {
            double t = S / U;
            if (t >= 1.0)
                N = O = P + (O - P) * t;
        } else if (S != 0.0) {
            N = O = P;
        } else {
            double s;
            if (collinearPosition(P, O, N, &s) && s >= 0.0)
                N = O = P;
            else
                N = O = D = P;
        }
        if (k != 0 && chordLength(O - P) >= MIN_CHORD) {
            appendChord(work, P, O, prev_flag);
            if (errorPending())
                return;
        }
        P = N;
        O = D;
        prev_flag = e[k]->curve_piece;
    }
    CHORD first = offsetChord(*e.front(), width);
    PT N = first.start, D = first.end;
    double U = cross(O - P, N - D), S = cross(N - P, N - D);
    if (U != 0.0) {
        double t = S / U;
        if (t >= 1.0)
            O = P + (O - P) * t;
    } else if (S == 0.0) {
        double s;
        if (collinearPosition(P, O, N, &s) && s >= 0.0)
            O = P + (O - P) * (s / 2.0);
    }
    appendChord(work, P, O, prev_flag);
}

} // namespace

void LOOP::expandDuplicateIntoALoopList(const float width, LOOP_LIST **loop_list_ptr_ptr)
{
    CALL_GUARD guard;
    if (std::fabs(width) <= DUPLICATE_WIDTH) {
        *loop_list_ptr_ptr = checkedNew<LOOP_LIST>(WHERE_EXPAND);
        if (*loop_list_ptr_ptr)
            (*loop_list_ptr_ptr)->_addAtEnd(*this);
        if (errorPending() && *loop_list_ptr_ptr) {
            NESTED_LEVEL cleanup;
            delete *loop_list_ptr_ptr;
            *loop_list_ptr_ptr = nullptr;
        }
        return;
    }
    FLOAT_BBOX box = viewBBox();
    double H = box.isEmpty() ? 0.0 : double(box.bottom) - box.top;
    double W = box.isEmpty() ? 0.0 : double(box.right) - box.left;
    double A = viewArea();
    if (errorPending())
        return;
    double w = std::fabs(double(width));
    if (A * width < 0.0 && (w >= 0.5 * H || w >= 0.5 * W))
        return;
    if (elementCount() == 0)
        return;

    LOOP *work = checkedNew<LOOP>(WHERE_EXPAND);
    if (work == nullptr)
        return;
    joinChords(elmt_list_ptr->members(), width, work);
    if (!errorPending())
        work->findSubLoopList(loop_list_ptr_ptr, FALSE);
    delete work;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete *loop_list_ptr_ptr;
        *loop_list_ptr_ptr = nullptr;
        return;
    }
    LOOP_LIST *list = *loop_list_ptr_ptr;
    if (list == nullptr)
        return;
    // A loop whose depth was never worked out stands alone: it bounds an
    // outside, like depth 0, not a hole.
    bool odd_depth = depth > 0 && depth % 2 != 0;
    if (list->count() > 0) {
        float reference = ((width < 0.0f && !odd_depth) || (width > 0.0f && odd_depth)) ? float(-A) : 0.0f;
        list->removeSpuriousLoops(&reference);
    }
    int32_t n = errorPending() ? 0 : list->count();
    if (n >= 2 || (n == 1 && list->totalElmtCount() < 4)) {
        list->removeGappedLoops();
        n = list->count();
    }
    if (n == 0 || errorPending()) {
        NESTED_LEVEL cleanup;
        delete list;
        *loop_list_ptr_ptr = nullptr;
    }
}

void LOOP::expandIntoTwoLoopLists(const float first_width, const float second_width, LOOP_LIST **first_list_ptr_ptr,
                                  LOOP_LIST **second_list_ptr_ptr)
{
    CALL_GUARD guard;
    if (second_width <= first_width)
        return;
    expandDuplicateIntoALoopList(first_width, first_list_ptr_ptr);
    if (!errorPending())
        expandDuplicateIntoALoopList(second_width, second_list_ptr_ptr);
    if (!errorPending() && *first_list_ptr_ptr)
        (*first_list_ptr_ptr)->reverseAll();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete *first_list_ptr_ptr;
        delete *second_list_ptr_ptr;
        *first_list_ptr_ptr = *second_list_ptr_ptr = nullptr;
    }
}

void LOOP::hasGap(Boolean *has_gap)
{
    *has_gap = FALSE;
    if (elementCount() < 3) {
        *has_gap = TRUE;
        return;
    }
    SHAPE_ELMT *prev = elmt_list_ptr->last();
    for (SHAPE_ELMT *e : elmt_list_ptr->members()) {
        FLOAT_POINT end = prev->viewEndPoint(), start = e->viewStartPoint();
        if (std::fabs(start.x - end.x) >= GAP || std::fabs(start.y - end.y) >= GAP) {
            *has_gap = TRUE;
            return;
        }
        prev = e;
    }
}

void LOOP_LIST::removeSpuriousLoops(const float *reference_area)
{
    CALL_GUARD guard;
    float reference = *reference_area;
    const bool find_reference = reference == 0.0f;
    LOOP *R = nullptr;
    FLOAT_BBOX RB;
    if (find_reference) {
        float largest = 0.0f;
        for (LOOP *loop : members()) {
            float a = std::fabs(loop->viewArea());
            if (errorPending())
                return;
            if (a > largest)
                largest = a, R = loop;
        }
        // Without an outline of any area there is nothing to measure the
        // others against: all stay.
        if (R == nullptr)
            return;
        reference = R->viewArea();
        RB = R->viewBBox();
        R->scaleBy(1.0f);
        if (errorPending())
            return;
    }
    for (LOOP *loop : members()) {
        if (loop == R)
            continue;
        if (find_reference) {
            FLOAT_BBOX b = loop->viewBBox();
            bool apart = std::max(b.top, RB.top) > std::min(b.bottom, RB.bottom) ||
                         std::max(b.left, RB.left) > std::min(b.right, RB.right);
            if (apart) {
                loop->scaleBy(1.0f);
                if (errorPending())
                    return;
                continue;
            }
        }
        float a = loop->viewArea();
        if (errorPending())
            return;
        if (a * reference > 0.0f) {
            deleteLoop(loop);
        }
    }
}

void LOOP_LIST::removeGappedLoops()
{
    CALL_GUARD guard;
    for (LOOP *loop : members()) {
        Boolean gap;
        loop->hasGap(&gap);
        if (gap) {
            deleteLoop(loop);
        }
    }
}
