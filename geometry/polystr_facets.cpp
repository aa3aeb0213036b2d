// The facets of a polygon string for the 3D bevel and extrusion fills: one
// closed controlled polyline per edge, carrying the direction it faces.
//
// Extrusion (a direction L given): each edge swept along w L; facets facing
// along L go to the head of the list, the others to its tail, so that the
// fill paints the far side first.  Bevel (no direction): the band between
// each edge and its copy moved inwards by w, cut where the neighbouring
// inset edges cross.  Knots closer than 0.01 to the previous one give no
// facet and no gap.
#include <cmath>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "geometry/controlled_str.h"
#include "geometry/polystr.h"

namespace {

const char W_FACETS[] = "POLYSTR::loadBevelFacets( SHAPE_LIST **, float, const FLOAT_POINT * )";

constexpr float SAME_KNOT = 0.01f;

float lengthOf(const FLOAT_POINT &v) { return std::sqrt(v.x * v.x + v.y * v.y); }

FLOAT_POINT unit(const FLOAT_POINT &v)
{
    const float len = lengthOf(v);
    if (!(len >= 0.00001f)) return FLOAT_POINT(0, 0);
    return FLOAT_POINT(v.x / len, v.y / len);
}

FLOAT_POINT perp(const FLOAT_POINT &v) { return FLOAT_POINT(v.y, -v.x); }

bool nearFacetPoint(const FLOAT_POINT &a, const FLOAT_POINT &b) { return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f; }

// A line through two points.
struct INSET {
    FLOAT_POINT a, b;
};

INSET insetOf(const FLOAT_POINT &from, const FLOAT_POINT &to, const FLOAT_POINT &offset)
{
    return INSET{from + offset, to + offset};
}

} // namespace

void POLYSTR::_intersectSegments(Boolean *found, FLOAT_POINT *point, float *s, const FLOAT_POINT &a,
                                 const FLOAT_POINT &b, float *t, const FLOAT_POINT &c, const FLOAT_POINT &d)
{
    const float dx1 = b.x - a.x, dy1 = b.y - a.y;
    const float den = dy1 * (d.x - c.x) - (d.y - c.y) * dx1;
    if (den != 0.0f) {
        *found = TRUE;
        *s = ((d.x - c.x) * (c.y - a.y) - (d.y - c.y) * (c.x - a.x)) / den;
        *t = (dx1 * (a.y - c.y) - dy1 * (a.x - c.x)) / den;
        *point = FLOAT_POINT(a.x + dx1 * *s, a.y + dy1 * *s);
        return;
    }
    // Parallel: only shared end points meet.
    *found = TRUE;
    if (nearFacetPoint(a, c)) {
        *s = 0;
        *t = 0;
        *point = a;
    } else if (nearFacetPoint(a, d)) {
        *s = 0;
        *t = 1;
        *point = a;
    } else if (nearFacetPoint(b, d)) {
        *s = 1;
        *t = 1;
        *point = b;
    } else if (nearFacetPoint(b, c)) {
        *s = 1;
        *t = 0;
        *point = b;
    } else {
        *found = FALSE;
    }
}

void POLYSTR::loadBevelFacets(PERS_LINKED_LIST *list, float w, const FLOAT_POINT *direction)
{
    CALL_GUARD guard;
    if (list == nullptr || viewKnotArray() == nullptr || w == 0.0f || !std::isfinite(w)) return;
    if (direction != nullptr && direction->x == 0.0f && direction->y == 0.0f) return;
    const int32_t n = viewKnotCount();
    if (n <= 2) return;

    auto addFacet = [&](const std::vector<FLOAT_POINT> &knots, const FLOAT_POINT &normal, bool at_head,
                        bool bevel) -> bool {
        CONTROLLED_STR *facet = new (std::nothrow)
            CONTROLLED_STR(TRUE, knots.data(), int32_t(knots.size()), CONTROLLED_STR::newArgs());
        if (facet == nullptr) {
            reportOutOfMemory(W_FACETS);
            return false;
        }
        if (!errorPending()) facet->setFacetNormal(&normal);
        if (!errorPending()) {
            if (bevel) {
                facet->setAntiAlias(FALSE);
                const uint32_t size = uint32_t(knots.size());
                facet->setNumPtsOfLoops(1, &size);
            } else {
                facet->copyAttributes(this);
            }
        }
        if (!errorPending()) {
            if (at_head)
                list->addAtBeginning(facet);
            else
                list->addAtEnd(facet);
        }
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete facet;
            return false;
        }
        return true;
    };

    const std::vector<uint32_t> sizes = loopSizes();
    int32_t first = 0;
    for (uint32_t size : sizes) {
        const int32_t count = int32_t(size);
        if (count <= 0 || first + count > n) break;
        auto knot = [&](int32_t i) { return viewKnot(first + ((i % count) + count) % count); };
        if (direction != nullptr) {
            const FLOAT_POINT L = *direction;
            FLOAT_POINT P = knot(count - 1);
            for (int32_t j = 0; j < count; ++j) {
                const FLOAT_POINT J = knot(j);
                const FLOAT_POINT e = J - P;
                if (lengthOf(e) < SAME_KNOT) continue;
                const FLOAT_POINT u = unit(e);
                const FLOAT_POINT P1 = P - u * 0.5f;
                const std::vector<FLOAT_POINT> quad = {P1, J, J + L * w, P1 + L * w};
                if (!addFacet(quad, u, L.x * u.x + L.y * u.y >= 0.0f, false)) return;
                P = J;
            }
        } else {
            // The corners walked once: A, the previous distinct knot P and
            // the one before it R.
            int32_t ia = count - 1;
            int32_t ip = ia - 1;
            while (ip > ia - count && lengthOf(knot(ip) - knot(ia)) < SAME_KNOT) --ip;
            int32_t ir = ip - 1;
            while (ir > ip - count && lengthOf(knot(ir) - knot(ip)) < SAME_KNOT) --ir;
            if (ip <= ia - count || ir <= ip - count) {
                first += count;
                continue;
            }
            FLOAT_POINT A = knot(ia), P = knot(ip), R = knot(ir);
            FLOAT_POINT g = perp(unit(P - A)), h = perp(unit(R - P));
            INSET ap = insetOf(A, P, g * w), pr = insetOf(P, R, h * w);
            Boolean kFound = FALSE;
            FLOAT_POINT K;
            float sK = 0, tK = 0;
            _intersectSegments(&kFound, &K, &sK, ap.a, ap.b, &tK, pr.a, pr.b);
            // Each distinct corner once: the walk ends when A comes round
            // to the loop's last knot again.
            for (int32_t ai = ia; ai < ia + count;) {
                int32_t step = 1;
                while (step < count && lengthOf(knot(ai + step) - A) < SAME_KNOT) ++step;
                const int32_t ii = ai + step;
                ai = ii;
                const FLOAT_POINT I = knot(ii);
                const FLOAT_POINT f = perp(unit(A - I));
                const INSET ia_inset = insetOf(I, A, f * w);
                Boolean jFound = FALSE, zFound = FALSE;
                FLOAT_POINT J, Z;
                float sJ = 0, tJ = 0, sZ = 0, tZ = 0;
                _intersectSegments(&jFound, &J, &sJ, ia_inset.a, ia_inset.b, &tJ, ap.a, ap.b);
                _intersectSegments(&zFound, &Z, &sZ, ia_inset.a, ia_inset.b, &tZ, pr.a, pr.b);
                std::vector<FLOAT_POINT> facet;
                bool skip = false;
                if (jFound && kFound && tJ < sK) {
                    if (sK >= 0 && sK <= 2 && tJ >= -2 && tJ <= 1)
                        facet = {P, A, J, K};
                    else
                        skip = true;
                } else if (zFound && sZ >= 0 && tZ <= 1) {
                    facet = {P, A, Z};
                } else {
                    facet = {P, A, I, R};
                }
                if (!skip && !addFacet(facet, g * -1.0f, false, true)) return;
                R = P;
                P = A;
                A = I;
                h = g;
                g = f;
                pr = ap;
                ap = ia_inset;
                K = J;
                kFound = jFound;
                sK = sJ;
            }
        }
        first += count;
    }
}
