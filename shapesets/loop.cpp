/*
 * Builds and maintains a closed outline as a list of shape elements, with a vertex polygon, area,
 * bounding box and curve count derived from it. getVertices flattens the elements into the vertex
 * array, which the area, containment and vertex comparison code reads and has made when it is
 * absent. Adding, removing or merging elements does not refresh the vertices, area or box, so
 * these stay as they were until computed again. Failures are carried in the pending error state,
 * which is why steps test errorPending after calls that can fail.
 */
#include "shapesets/loop.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "shapesets/planar.h"
#include "shapesets/shape_line.h"

namespace {

const char WHERE_FROM_POINTS[] = "LOOP::LOOP ( )";
const char WHERE_SMOOTH[] = "LOOP::LOOP ()";
const char WHERE_BEZIER[] = "LOOP::LOOP (const long num_segs, const FLOAT_POINT *bez_pt_ptr)";
const char WHERE_COPY[] = "LOOP::LOOP (const LOOP &other_loop)";
const char WHERE_ASSIGN[] = "LOOP::operator = (const LOOP &other_loop)";
const char WHERE_VERTICES[] = "LOOP::getVertices ()";
const char WHERE_ADD_LINE[] =
    "LOOP::addAShapeElmt (const FLOAT_POINT start_term,  \t                    const FLOAT_POINT end_term)";
const char WHERE_ADD_TYPED[] =
    "LOOP::addAShapeElmt (const u_short elmt_type,  \t                      const PARAMETER start_para, const "
    "PARAMETER end_para,  \t                      const CONTROL_PT *bezcur_cntrl_pt_ptr,  const short segment_flag)";
const char WHERE_ADD_COPY[] = "LOOP::addAShapeElmt (const SHAPE_ELMT &shape_elmt)";
const char WHERE_ADD_TAKE[] = "LOOP::addAShapeElmt ( SHAPE_ELMT ** shape_elmt_ptr_ptr)";

constexpr float MIN_LOOP_AREA = 0.1f;
// Points or box edges count as the same when they differ by less than this on each axis.
constexpr double SAME_POINT = 0.001;

// The vertex code treats types 2, 5 and 6 as curves and knows no others.
bool isVertexCurve(uint16_t type) { return type == 2 || type == ELMT_BEZIER || type == 6; }

// Empty boxes are kept out of the minimum and maximum: an empty other changes nothing, and an
// empty target is simply replaced.
void unite(FLOAT_BBOX *box, const FLOAT_BBOX &other)
{
    if (other.isEmpty())
        return;
    if (box->isEmpty()) {
        *box = other;
        return;
    }
    box->top = std::min(box->top, other.top);
    box->left = std::min(box->left, other.left);
    box->right = std::max(box->right, other.right);
    box->bottom = std::max(box->bottom, other.bottom);
}

bool samePoint(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return std::fabs(double(a.x) - b.x) < SAME_POINT && std::fabs(double(a.y) - b.y) < SAME_POINT;
}

// The remainder of a negative number is negative or zero in C++, so n is added and the remainder
// taken again: index -1 in a ring of 5 gives -1, then 4.
int32_t ringIndex(int64_t i, int32_t n) { return int32_t(((i % n) + n) % n); }

// Matches two rings of n items from a first matching pair (q in A, f in B):
// either forwards or backwards around B.
template <class SAME>
bool ringsMatch(int32_t n, int32_t q, int32_t f, SAME same)
{
    if (n == 1)
        return true;
    // The second pair settles the direction, and the rest must follow it. With A = a b c d, B = a
    // d c b and q = f = 0, b fails against d but matches index -1, which is b; the walk then goes
    // backwards and finds c and d.
    int direction = same(ringIndex(q + 1, n), ringIndex(f + 1, n)) ? 1 : -1;
    if (direction < 0 && !same(ringIndex(q + 1, n), ringIndex(f - 1, n)))
        return false;
    for (int32_t g = 2; g < n; ++g)
        if (!same(ringIndex(q + g, n), ringIndex(f + int64_t(direction) * g, n)))
            return false;
    return true;
}

} // namespace

LOOP::LOOP(int32_t first, int32_t count, FLOAT_POINT_ARRAY *points)
{
    CALL_GUARD guard;
    loop_type = LOOP_STRAIGHT;
    // The sum is formed in 64 bits, so a first and count near the int32_t limit cannot wrap and
    // slip through the check.
    if (points == nullptr || first < 0 || count < 0 || int64_t(first) + count > points->viewMemberCount()) {
        reportInvalidInvocation(WHERE_FROM_POINTS);
        return;
    }
    buildPolygon(count, [&](int32_t i) { return points->viewPoint(first + i); });
}

LOOP::LOOP(const POLYGON_POINTS &polygon)
{
    CALL_GUARD guard;
    loop_type = LOOP_STRAIGHT;
    if (polygon.points == nullptr || polygon.count < 0) {
        reportInvalidInvocation(WHERE_FROM_POINTS);
        return;
    }
    buildPolygon(polygon.count, [&](int32_t i) { return polygon.points[i]; });
}

template <class POINT_AT> void LOOP::buildPolygon(int32_t count, const POINT_AT &point_at)
{
    if (count > 0) {
        vertex_ptr = new (std::nothrow) FLOAT_POINT[count];
        elmt_list_ptr = new (std::nothrow) SHAPE_ELMT_LIST;
        // Both allocations are tested together, as empty() deletes whichever one succeeded and
        // deleting null does nothing.
        if (vertex_ptr == nullptr || elmt_list_ptr == nullptr) {
            reportOutOfMemory(WHERE_FROM_POINTS);
            empty();
            return;
        }
        FLOAT_POINT p = point_at(count - 1);
        for (int32_t i = 0; i < count; ++i) {
            FLOAT_POINT q = point_at(i);
            vertex_ptr[i] = q;
            elmt_list_ptr->_addAtEnd(p, q);
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                empty();
                return;
            }
            p = q;
        }
        vertex_count = count;
        bbox = floatPointsBBox(count, vertex_ptr);
        area = polygonArea(count, vertex_ptr);
    }
    // The area is signed by direction, so its size is what counts. A sliver ends as a loop without
    // elements and raises no error.
    if (std::fabs(area) < MIN_LOOP_AREA)
        empty();
}

LOOP::LOOP(const FLOAT_POINT *points, int32_t count)
{
    CALL_GUARD guard;
    // The count is held in 16 bits, so it is clamped instead of wrapping to a negative number. The
    // loop below still uses the full count.
    curve_count = int16_t(std::clamp<int32_t>(count, 0, INT16_MAX));
    loop_type = LOOP_CURVED;
    if (!ensureElmtList(WHERE_SMOOTH) || count <= 0)
        return;
    // One Bezier segment runs from each point to the next, with indices wrapping to close the
    // ring. The tangent at a point is parallel to the line between its two neighbours, seen from
    // either segment, so the joins are smooth. For x values 0, 6, 12, 18 the segment from 6 to 12
    // gets the controls 6 + 12 / 6 = 8 and 12 - 12 / 6 = 10.
    for (int32_t i = 0; i < count; ++i) {
        const FLOAT_POINT &prev = points[i == 0 ? count - 1 : i - 1], &p = points[i];
        const FLOAT_POINT &next = points[(i + 1) % count], &after = points[(i + 2) % count];
        CONTROL_PT cps[4] = {
            {p.x, p.y},
            {float(p.x + (double(next.x) - prev.x) / 6.0), float(p.y + (double(next.y) - prev.y) / 6.0)},
            {float(next.x + (double(p.x) - after.x) / 6.0), float(next.y + (double(p.y) - after.y) / 6.0)},
            {next.x, next.y},
        };
        elmt_list_ptr->_addAtEnd(ELMT_BEZIER, 0.0f, 1.0f, cps, 10);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            empty();
            return;
        }
    }
}

LOOP::LOOP(const int32_t num_segs, const FLOAT_POINT *bez_pt_ptr)
{
    CALL_GUARD guard;
    curve_count = int16_t(std::clamp<int32_t>(num_segs, 0, INT16_MAX));
    loop_type = LOOP_CURVED;
    if (!ensureElmtList(WHERE_BEZIER))
        return;
    for (int32_t s = 0; s < num_segs; ++s) {
        // Neighbouring segments share an end point, so segment 1 reads points 3 to 6. The array
        // must hold 3 * num_segs + 1 points.
        const FLOAT_POINT *p = bez_pt_ptr + 3 * int64_t(s);
        CONTROL_PT cps[4] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
        elmt_list_ptr->_addAtEnd(ELMT_BEZIER, 0.0f, 1.0f, cps, 10);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            empty();
            return;
        }
    }
}

// Takes over the elements only. Area, box, vertices and nesting are not copied as they are in
// operator=; computeBBox and calcArea work out the box, curve count and area from the elements.
LOOP::LOOP(const LOOP &other_loop)
{
    CALL_GUARD guard;
    if (!ensureElmtList(WHERE_COPY) || other_loop.elmt_list_ptr == nullptr)
        return;
    for (SHAPE_ELMT *e : other_loop.elmt_list_ptr->members()) {
        if (e->elmt_ptr == nullptr)
            continue;
        elmt_list_ptr->_addAtEnd(*e);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            empty();
            return;
        }
    }
}

LOOP::~LOOP()
{
    // The identical loop of the other operand must not keep naming this one.
    if (pair_loop_ptr && pair_loop_ptr->pair_loop_ptr == this) {
        // Only a link that still points back is cut, since the other loop may have been paired
        // with a third one in the meantime.
        pair_loop_ptr->pair_loop_ptr = nullptr;
        pair_loop_ptr->is_paired = FALSE;
    }
    empty();
}

void LOOP::empty()
{
    delete[] vertex_ptr;
    vertex_ptr = nullptr;
    delete elmt_list_ptr;
    elmt_list_ptr = nullptr;
    area = 0.0f;
    // Here and for depth, -1 means not worked out yet. updateNesting raises depth to 0 when it
    // first compares the loop with another.
    x_pt_count = -1;
    curve_count = 0;
    depth = -1;
    parent_loop_ptr = nullptr;
    vertex_count = 0;
    is_paired = FALSE;
    bbox = FLOAT_BBOX();
    shape_set_ptr = nullptr;
}

bool LOOP::ensureElmtList(const char *where)
{
    if (elmt_list_ptr)
        return true;
    elmt_list_ptr = new (std::nothrow) SHAPE_ELMT_LIST;
    if (elmt_list_ptr == nullptr) {
        reportOutOfMemory(where);
        return false;
    }
    return true;
}

LOOP &LOOP::operator=(const LOOP &other_loop)
{
    CALL_GUARD guard;
    // Without this test a self-assignment would delete the vertices and elements before copying
    // them.
    if (this == &other_loop)
        return *this;
    area = other_loop.area;
    x_pt_count = other_loop.x_pt_count;
    curve_count = other_loop.curve_count;
    parent_loop_ptr = other_loop.parent_loop_ptr;
    is_self_crossing = other_loop.is_self_crossing;
    // Pairing is mutual, so a copied link would name a partner that does not name this loop back.
    // It is reset, together with the depth and overlap state.
    depth = -1;
    is_paired = FALSE;
    pair_loop_ptr = nullptr;
    overlap_state = -1;
    // The count and the array travel together: a failure leaves neither.
    delete[] vertex_ptr;
    vertex_ptr = nullptr;
    vertex_count = 0;
    if (other_loop.vertex_ptr && other_loop.vertex_count > 0) {
        vertex_ptr = new (std::nothrow) FLOAT_POINT[other_loop.vertex_count];
        if (vertex_ptr == nullptr) {
            reportOutOfMemory(WHERE_ASSIGN);
            delete elmt_list_ptr;
            elmt_list_ptr = nullptr;
            return *this;
        }
        std::copy(other_loop.vertex_ptr, other_loop.vertex_ptr + other_loop.vertex_count, vertex_ptr);
        vertex_count = other_loop.vertex_count;
    }
    bbox = other_loop.bbox;
    shape_set_ptr = other_loop.shape_set_ptr;
    delete elmt_list_ptr;
    elmt_list_ptr = nullptr;
    // A source with an empty list leaves this loop with no list at all, which elementCount reports
    // as 0 just the same.
    if (other_loop.elementCount() == 0)
        return *this;
    if (!ensureElmtList(WHERE_ASSIGN))
        return *this;
    for (SHAPE_ELMT *e : other_loop.elmt_list_ptr->members()) {
        elmt_list_ptr->_addAtEnd(*e);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            // A loop with part of its elements would no longer be closed, so both the elements and
            // the polygon are dropped.
            delete[] vertex_ptr;
            vertex_ptr = nullptr;
            vertex_count = 0;
            delete elmt_list_ptr;
            elmt_list_ptr = nullptr;
            return *this;
        }
    }
    return *this;
}

void LOOP::addAShapeElmt(FLOAT_POINT start_term, FLOAT_POINT end_term)
{
    CALL_GUARD guard;
    // Remembers whether the list was there before. If the add fails, a list made by this call is
    // deleted again and one that already existed is kept.
    bool had_list = elmt_list_ptr != nullptr;
    int32_t before = elementCount();
    if (!ensureElmtList(WHERE_ADD_LINE))
        return;
    elmt_list_ptr->_addAtEnd(start_term, end_term);
    if (errorPending()) {
        if (before == 0 && !had_list) {
            delete elmt_list_ptr;
            elmt_list_ptr = nullptr;
        }
        return;
    }
    elmt_list_ptr->last()->setOwnerLoop(this);
}

void LOOP::addAShapeElmt(uint16_t elmt_type, PARAMETER start_para, PARAMETER end_para,
                         const CONTROL_PT *bezcur_cntrl_pt_ptr, short segment_flag)
{
    CALL_GUARD guard;
    bool had_list = elmt_list_ptr != nullptr;
    if (!ensureElmtList(WHERE_ADD_TYPED))
        return;
    elmt_list_ptr->_addAtEnd(elmt_type, start_para, end_para, bezcur_cntrl_pt_ptr, segment_flag);
    if (errorPending()) {
        if (!had_list) {
            delete elmt_list_ptr;
            elmt_list_ptr = nullptr;
        }
        return;
    }
    elmt_list_ptr->last()->setOwnerLoop(this);
    ++curve_count;
}

void LOOP::addAShapeElmt(const SHAPE_ELMT &shape_elmt)
{
    CALL_GUARD guard;
    bool had_list = elmt_list_ptr != nullptr;
    if (!ensureElmtList(WHERE_ADD_COPY))
        return;
    elmt_list_ptr->_addAtEnd(const_cast<SHAPE_ELMT &>(shape_elmt));
    if (errorPending()) {
        if (!had_list) {
            delete elmt_list_ptr;
            elmt_list_ptr = nullptr;
        }
        return;
    }
    SHAPE_ELMT *copy = elmt_list_ptr->last();
    copy->setOwnerLoop(this);
    if (!copy->isLine())
        ++curve_count;
}

void LOOP::addAShapeElmt(SHAPE_ELMT **shape_elmt_ptr_ptr)
{
    CALL_GUARD guard;
    if (shape_elmt_ptr_ptr == nullptr || *shape_elmt_ptr_ptr == nullptr)
        return;
    bool had_list = elmt_list_ptr != nullptr;
    if (!ensureElmtList(WHERE_ADD_TAKE))
        return;
    // Saved first because the list is given the address of the caller's pointer and may change it.
    // The owner is then set through this copy.
    SHAPE_ELMT *e = *shape_elmt_ptr_ptr;
    elmt_list_ptr->_addAtEnd(shape_elmt_ptr_ptr);
    if (errorPending()) {
        if (!had_list) {
            delete elmt_list_ptr;
            elmt_list_ptr = nullptr;
        }
        return;
    }
    e->setOwnerLoop(this);
    if (!e->isLine())
        ++curve_count;
}

int32_t LOOP::elementCount() const { return elmt_list_ptr ? int32_t(elmt_list_ptr->viewCount()) : 0; }

// The constructors and operator= do not call setOwnerLoop on the elements they add, as
// addAShapeElmt does; this sets the owner for the whole list at once.
void LOOP::attachElmts()
{
    if (elmt_list_ptr)
        elmt_list_ptr->forEach([this](SHAPE_ELMT *e) { e->setOwnerLoop(this); });
}

void LOOP::removeShortElmts()
{
    if (elmt_list_ptr == nullptr)
        return;
    for (SHAPE_ELMT *e : elmt_list_ptr->members()) {
        FLOAT_POINT s = e->viewStartPoint(), t = e->viewEndPoint();
        // Measures the straight distance between the two ends, not the length along a curve. The
        // neighbours are not joined up, which leaves a gap of less than 0.01.
        if (std::hypot(double(t.x) - s.x, double(t.y) - s.y) < 0.01)
            elmt_list_ptr->deleteElmt(e);
    }
}

void LOOP::mergeCollinearLines()
{
    if (elementCount() <= 2)
        return;
    // One pass in ring order over a copy of the order; merged elements are
    // marked and the list is relinked once at the end, so that the pass
    // costs the same per element whatever the loop's size.  A merged element
    // (the last one, merged into the first) is not visited again.
    std::vector<SHAPE_ELMT *> order = elmt_list_ptr->members();
    std::vector<bool> merged(order.size(), false);
    int32_t count = int32_t(order.size());
    // The last element is the predecessor of the first, so the place where the ring closes is
    // tested like any other corner.
    size_t prev = order.size() - 1;
    for (size_t k = 0; k < order.size(); ++k) {
        if (merged[k])
            break;
        SHAPE_ELMT *p = order[prev], *cur = order[k];
        // The count test stops merging once only two elements remain.
        if (p != cur && p->isLine() && cur->isLine() && count > 2) {
            D2_VECTOR u = p->viewDirection().viewUnit(), v = cur->viewDirection().viewUnit();
            // The cross product of unit vectors is the sine of the angle between them, and 0.001
            // is about 0.06 degrees. A line shorter than 0.00001 has the zero vector as its unit,
            // so it passes too and is merged away.
            if (std::fabs(u.cross(v)) < 0.001) {
                // The later line takes over the earlier one's start, so a run folds into its last
                // member: 0-1, 1-2 and 2-3 on one axis become 0-2 and then 0-3.
                cur->line()->start_term = p->line()->start_term;
                merged[prev] = true;
                --count;
            }
        }
        prev = k;
    }
    if (count == int32_t(order.size()))
        return;
    // The base class calls only unlink and relink. This relies on removeAll leaving the elements
    // alive, as the loop below still deletes or relinks each of them.
    elmt_list_ptr->LINKED_LIST::removeAll();
    for (size_t k = 0; k < order.size(); ++k) {
        if (merged[k]) {
            delete order[k];
            continue;
        }
        elmt_list_ptr->LINKED_LIST::addAtEnd(order[k]);
        // An element that could not be linked back belongs to no list, so it is deleted here to
        // avoid a leak.
        if (errorPending())
            delete order[k];
    }
}

void LOOP::reverse()
{
    if (elmt_list_ptr) {
        std::vector<SHAPE_ELMT *> order = elmt_list_ptr->members();
        std::reverse(order.begin(), order.end());
        elmt_list_ptr->reorder(order);
        // Order and direction must both turn. A-B, B-C, C-A reversed in order alone gives C-A,
        // B-C, A-B, whose ends do not meet; turning each one gives A-C, C-B, B-A.
        for (SHAPE_ELMT *e : order)
            e->reverse();
    }
    // The sign of the area follows the direction of travel, so negating it saves computing it
    // again.
    area = -area;
    if (vertex_ptr)
        reverseVertices();
}

void LOOP::countVertices()
{
    int64_t n = 0;
    if (elmt_list_ptr) {
        elmt_list_ptr->forEach([&n](SHAPE_ELMT *e) {
            // An element contributes its points without the last, which is the start of the next
            // element. A line, a curve of 10 discrete points and another line make 1 + 9 + 1 = 11
            // vertices.
            if (e->isLine())
                n += 1;
            else if (isVertexCurve(e->elmt_type))
                n += std::max<int32_t>(e->viewNumDiscretePts() - 1, 0);
        });
    }
    vertex_count = int32_t(std::min<int64_t>(n, INT32_MAX));
}

void LOOP::getVertices()
{
    CALL_GUARD guard;
    countVertices();
    delete[] vertex_ptr;
    vertex_ptr = nullptr;
    if (errorPending()) {
        // The elements stay; the count goes with the array.
        vertex_count = 0;
        return;
    }
    if (vertex_count <= 0) {
        vertex_count = 0;
        return;
    }
    vertex_ptr = new (std::nothrow) FLOAT_POINT[vertex_count];
    if (vertex_ptr == nullptr) {
        // The elements stay: only the polygon derived from them is lost.
        reportOutOfMemory(WHERE_VERTICES);
        vertex_count = 0;
        return;
    }
    int32_t k = 0;
    for (SHAPE_ELMT *e : elmt_list_ptr->members()) {
        if (e->isLine()) {
            vertex_ptr[k++] = e->viewStartPoint();
        } else if (isVertexCurve(e->elmt_type)) {
            // Bounded by the room left in the array, so the copy cannot run past its end even if a
            // curve now reports more points than were counted.
            int32_t n = std::min(e->viewNumDiscretePts() - 1, vertex_count - k);
            if (n > 0) {
                e->copyDiscretePts(vertex_ptr + k, n);
                k += n;
            }
        }
    }
    // The number actually written, which may be below the number counted; entries from k on are
    // not vertices.
    vertex_count = k;
}

void LOOP::reverseVertices()
{
    if (vertex_ptr)
        std::reverse(vertex_ptr, vertex_ptr + vertex_count);
}

void LOOP::computeBBox()
{
    if (elmt_list_ptr == nullptr)
        return;
    // Curves are counted anew on the way, which brings curve_count back in line after elements
    // were removed or copied.
    curve_count = 0;
    FLOAT_BBOX box;
    bool first = true;
    elmt_list_ptr->forEach([&](SHAPE_ELMT *e) {
        FLOAT_BBOX b;
        if (!e->isLine() && curve_count < INT16_MAX)
            ++curve_count;
        e->viewBBox(&b);
        if (first)
            box = b;
        else
            unite(&box, b);
        first = false;
    });
    // A list without elements keeps the earlier box, although curve_count has become 0.
    if (!first)
        bbox = box;
}

void LOOP::calcArea(float *area_ptr)
{
    CALL_GUARD guard;
    *area_ptr = area = 0.0f;
    if (elementCount() <= 2)
        return;
    // An existing vertex array is used as it stands. After a change to the elements, getVertices
    // must run first or the area is that of the old outline.
    if (vertex_ptr == nullptr) {
        getVertices();
        if (errorPending())
            return;
    }
    if (vertex_count > 2)
        *area_ptr = area = polygonArea(vertex_count, vertex_ptr);
}

void LOOP::countXPoints()
{
    int32_t n = 0;
    if (elmt_list_ptr)
        elmt_list_ptr->forEach([&n](SHAPE_ELMT *e) { n += e->xPointCount(); });
    x_pt_count = int16_t(std::min<int32_t>(n, INT16_MAX));
}

// Lets the first vertex of other that is off this boundary answer for the whole loop, which holds
// as long as the two outlines do not cross. The answer 0 means that no vertex was off the boundary
// or that an error is pending, so callers that need to know must check errorPending.
int16_t LOOP::firstOffBoundary(LOOP *other)
{
    if (vertex_ptr == nullptr)
        getVertices();
    if (other->vertex_ptr == nullptr)
        other->getVertices();
    if (errorPending())
        return 0;
    for (int32_t i = 0; i < other->vertex_count; ++i) {
        int16_t answer = pointInPolygon(other->vertex_ptr[i], vertex_count, vertex_ptr, &bbox);
        if (answer != 0)
            return answer;
    }
    return 0;
}

void LOOP::containsLoop(LOOP *other, Boolean *inside)
{
    CALL_GUARD guard;
    *inside = firstOffBoundary(other) == -1 ? TRUE : FALSE;
}

// Whatever is not inside counts as outside: a loop with all its vertices on the boundary has code
// 0, for which containsLoop gives FALSE and this gives TRUE.
void LOOP::excludesLoop(LOOP *other, Boolean *outside)
{
    CALL_GUARD guard;
    *outside = firstOffBoundary(other) == -1 ? FALSE : TRUE;
}

void LOOP::classifyLoop(LOOP *other, int16_t *code)
{
    CALL_GUARD guard;
    *code = firstOffBoundary(other);
}

void LOOP::updateNesting(LOOP *other)
{
    CALL_GUARD guard;
    if (vertex_ptr == nullptr)
        getVertices();
    if (other->vertex_ptr == nullptr && !errorPending())
        other->getVertices();
    if (errorPending())
        return;
    // Depth counts the loops around this one and grows with each call, so a pair must be passed
    // only once. For A around B around C, the three pairs leave depths 0, 1 and 2.
    depth = std::max<int16_t>(depth, 0);
    other->depth = std::max<int16_t>(other->depth, 0);
    // The parent is the enclosing loop of smallest area, whatever its direction. A child inside
    // loops of area 100 and 40 ends with the second, in whichever order they come. The stored
    // areas must be computed beforehand.
    auto adopt = [](LOOP *child, LOOP *parent) {
        if (child->parent_loop_ptr == nullptr ||
            std::fabs(child->parent_loop_ptr->viewArea()) > std::fabs(parent->viewArea()))
            child->parent_loop_ptr = parent;
        if (child->depth < INT16_MAX)
            ++child->depth;
    };
    Boolean inside = FALSE;
    other->containsLoop(this, &inside);
    if (errorPending())
        return;
    if (inside) {
        adopt(this, other);
        return;
    }
    containsLoop(other, &inside);
    if (!errorPending() && inside)
        adopt(other, this);
}

void LOOP::pairIfSame(LOOP *other)
{
    CALL_GUARD guard;
    if (other == nullptr || other == this)
        return;
    // Cheap tests on stored values come first, so curve_count, area and box must be up to date in
    // both loops. Areas are compared by size because a loop may pair with one that runs the other
    // way.
    if (curve_count != other->curve_count || elementCount() != other->elementCount() ||
        std::fabs(std::fabs(viewArea()) - std::fabs(other->viewArea())) > 0.1f)
        return;
    FLOAT_BBOX a = viewBBox(), b = other->viewBBox();
    if (std::fabs(double(a.top) - b.top) >= SAME_POINT || std::fabs(double(a.left) - b.left) >= SAME_POINT ||
        std::fabs(double(a.right) - b.right) >= SAME_POINT || std::fabs(double(a.bottom) - b.bottom) >= SAME_POINT)
        return;
    // Vertices describe straight outlines fully but curves only by points along them, so a loop
    // with curves is compared element by element.
    bool same = (curve_count != 0 || other->curve_count != 0) ? sameByElements(other) : sameByVertices(other);
    if (errorPending() || !same)
        return;
    // Both sides are set together; the destructor relies on the link back to release the partner.
    is_paired = TRUE;
    pair_loop_ptr = other;
    other->is_paired = TRUE;
    other->pair_loop_ptr = this;
}

bool LOOP::sameByElements(LOOP *other)
{
    int32_t n = elementCount();
    if (n == 0)
        return false;
    std::vector<SHAPE_ELMT *> mine = elmt_list_ptr->members(), theirs = other->elmt_list_ptr->members();
    auto same = [&](int32_t i, int32_t j) {
        Boolean is_same, reversed;
        // The reversed flag is not needed, as ringsMatch finds the direction from the order of the
        // elements.
        mine[i]->compareWith(*theirs[j], &is_same, &reversed);
        return is_same != FALSE;
    };
    for (int32_t f = 0; f < n; ++f)
        if (same(0, f))
            return ringsMatch(n, 0, f, same);
    return false;
}

bool LOOP::sameByVertices(LOOP *other)
{
    if (vertex_ptr == nullptr)
        getVertices();
    if (other->vertex_ptr == nullptr && !errorPending())
        other->getVertices();
    if (errorPending() || vertex_count != other->vertex_count || vertex_count == 0)
        return false;
    int32_t m = vertex_count;
    auto same = [&](int32_t i, int32_t j) { return samePoint(vertex_ptr[i], other->vertex_ptr[j]); };
    // The same outline may start at another corner, so the first coinciding pair lines the rings
    // up: for a b c d and c d a b, index 0 meets index 2 and the rest matches forwards.
    for (int32_t q = 0; q < m; ++q)
        for (int32_t f = 0; f < m; ++f)
            if (same(q, f))
                return ringsMatch(m, q, f, same);
    return false;
}
