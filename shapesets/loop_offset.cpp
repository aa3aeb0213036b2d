// Offsetting a loop.  Every element is replaced by its chord pushed
// sideways by the width and the chords are joined into one raw outline
// (see `rawOutline`).  Where the width exceeds what the loop's turns
// allow, that outline crosses itself: it winds twice around gaps that
// growing closes and negatively around the parts that shrinking removes.
// The offset is the region it winds around once or more, worked out by
// the edge classification of the straight set operations, which cuts the
// outline wherever it meets itself, also along a line.
//
// The joins are computed in double: the chords of long nearly parallel
// edges meet far away, and the float cross products of their differences
// lose the digits that say where.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_elmt_list.h"
#include "shapesets/straight_set_ops.h"

namespace {

const char WHERE_EXPAND[] = "LOOP::expandDuplicateIntoALoopList( const float width,  LOOP_LIST **  loop_list_ptr_ptr )";
constexpr float DUPLICATE_WIDTH = 0.1f;
constexpr double ZERO_DIRECTION = 0.00001;
constexpr float GAP = 20.0f;
// How far from a chord of a curve piece a result's piece may lie and still
// be on it: a few float steps of the outline's largest coordinate.
constexpr double NEAR_CURVE_PIECE = 4e-7;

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

// A point of an offset by a width beyond the float range is held at a far
// but finite place.
float toFloat(double v)
{
    constexpr double FAR = 1e30;
    return float(std::isnan(v) ? 0.0 : std::clamp(v, -FAR, FAR));
}
FLOAT_POINT toFloat(PT p) { return FLOAT_POINT(toFloat(p.x), toFloat(p.y)); }

// A mitre longer than this many widths is cut off square at its chords'
// ends (a bevel): only a nearly straight reversal makes one, and a point
// that far would swamp the nearness of every other point of the outline.
constexpr double MITRE_LIMIT = 1e4;

// The raw offset outline: every chord, joined at each corner to the next.
// Where the chords open apart (the outside of a turn) they are extended
// to the point where their lines meet; where they cross they are cut back
// to the crossing; where they pass each other without crossing (a turn
// tighter than the width allows) the outline runs from the first chord's
// end through the loop's own vertex to the second chord's start, so that
// it stays one closed outline that winds once around everything the
// offset covers and at most zero times around everything else.
struct RAW_OUTLINE {
    // The outline as the one ring of an operand (handed over uncopied).
    STRAIGHT_RINGS rings = STRAIGHT_RINGS(1);
    STRAIGHT_RING &ring = rings[0];
    // Per point: whether the outline from it to the next point lies on the
    // chord of a curve piece.
    std::vector<char> curve_piece;
    bool any_curve_piece = false;
    // Per point: whether the outline from it to the next point joins the
    // last element's chord to the first's.  Such a piece closes the walk
    // that starts on the first element's chord, so it comes last.
    std::vector<char> closing;
};

void addPoint(RAW_OUTLINE &raw, PT p, bool curve_piece, bool closing = false)
{
    raw.ring.push_back({p.x, p.y});
    raw.curve_piece.push_back(curve_piece);
    raw.any_curve_piece |= curve_piece;
    raw.closing.push_back(closing);
}

void rawOutline(const std::vector<SHAPE_ELMT *> &elements, double width, RAW_OUTLINE &raw)
{
    // Elements without a chord turn nothing and are left out.
    std::vector<const SHAPE_ELMT *> e;
    e.reserve(elements.size());
    for (const SHAPE_ELMT *x : elements) {
        FLOAT_POINT s, t;
        x->viewPointOnCur(0.0f, &s);
        x->viewPointOnCur(1.0f, &t);
        if (chordLength(PT{double(t.x) - s.x, double(t.y) - s.y}) >= ZERO_DIRECTION)
            e.push_back(x);
    }
    const size_t n = e.size();
    if (n < 2)
        return;
    raw.ring.reserve(n + n / 2);
    raw.curve_piece.reserve(n + n / 2);
    raw.closing.reserve(n + n / 2);
    const double limit = MITRE_LIMIT * width * MITRE_LIMIT * width;
    CHORD prev = offsetChord(*e[n - 1], width);
    for (size_t k = 0; k < n; ++k) {
        const CHORD next = offsetChord(*e[k], width);
        const bool flag = e[k]->curve_piece;
        const PT r = prev.end - prev.start, q = next.end - next.start, w = next.start - prev.start;
        const double denom = cross(r, q);
        FLOAT_POINT v;
        e[k]->viewPointOnCur(0.0f, &v);
        const PT vertex{v.x, v.y};
        bool joined = false, outside = false;
        if (denom != 0.0) {
            const double t = cross(w, q) / denom, u = cross(w, r) / denom;
            const PT meet = prev.start + r * t;
            const PT reach = meet - vertex;
            outside = t >= 1.0 && u <= 0.0;
            if (outside && reach.x * reach.x + reach.y * reach.y <= limit) {
                addPoint(raw, meet, flag);  // a mitre
                joined = true;
            } else if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) {
                addPoint(raw, meet, flag);  // the chords cross
                joined = true;
            }
        }
        if (!joined) {
            // A bevel outside a turn and between chords on one line; through
            // the vertex otherwise.
            addPoint(raw, prev.end, false, k == 0);
            if (!outside && (denom != 0.0 || cross(w, r) != 0.0))
                addPoint(raw, vertex, false, k == 0);
            addPoint(raw, next.start, flag);
        }
        prev = next;
    }
}

// The raw outline's pieces filed by a grid of about as many cells as there
// are pieces, so that each piece of the result is looked up among the few
// near it: to learn whether it lies on the chord of a curve piece, and
// where along the raw outline it lies.
class RAW_PIECES {
public:
    // Where a result's piece lies along the raw outline: the raw piece
    // (closing pieces after all others) and how far along it its start is.
    struct PLACE {
        size_t order = SIZE_MAX;
        double along = 0.0;
        bool curve_piece = false;
        bool operator<(const PLACE &o) const { return order != o.order ? order < o.order : along < o.along; }
    };

    RAW_PIECES(const RAW_OUTLINE &raw, double near) : raw(raw), near(near)
    {
        const size_t n = raw.ring.size();
        if (n == 0)
            return;
        double x1 = -INFINITY, y1 = -INFINITY;
        for (const STRAIGHT_POINT &p : raw.ring) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        x0 -= near, y0 -= near;
        const double side = std::sqrt(double(n));
        cell = std::max({(x1 - x0 + near) / side, (y1 - y0 + near) / side, near});
        cols = std::min<int64_t>(int64_t((x1 + near - x0) / cell) + 1, 4096);
        rows = std::min<int64_t>(int64_t((y1 + near - y0) / cell) + 1, 4096);
        first.assign(size_t(cols * rows + 1), 0);
        // Counted, then filed (two passes over the same cells).
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int32_t> fill;
            if (pass == 1) {
                for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
                items.resize(size_t(first.back()));
                fill.assign(first.begin(), first.end() - 1);
            }
            for (size_t i = 0; i < n; ++i) {
                const STRAIGHT_POINT &s = raw.ring[i], &t = raw.ring[(i + 1) % n];
                const int64_t c0 = colOf(std::min(s.x, t.x) - near), c1 = colOf(std::max(s.x, t.x) + near);
                const int64_t r0 = rowOf(std::min(s.y, t.y) - near), r1 = rowOf(std::max(s.y, t.y) + near);
                for (int64_t r = r0; r <= r1; ++r)
                    for (int64_t c = c0; c <= c1; ++c) {
                        const size_t k = size_t(r * cols + c);
                        if (pass == 0)
                            ++first[k + 1];
                        else
                            items[size_t(fill[k]++)] = int32_t(i);
                    }
            }
        }
    }

    // The piece from a to b of a result: the earliest raw piece it lies on
    // (its middle within the nearness of that piece), and whether any raw
    // piece it lies on is on a curve piece's chord.
    PLACE find(const STRAIGHT_POINT &a, const STRAIGHT_POINT &b) const
    {
        PLACE best;
        if (first.empty())
            return best;
        const PT m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const size_t k = size_t(rowOf(m.y) * cols + colOf(m.x));
        for (int32_t j = first[k]; j < first[k + 1]; ++j) {
            PLACE here;
            if (!placeOn(raw, near, size_t(items[size_t(j)]), a, b, &here))
                continue;
            const bool curve_piece = best.curve_piece || here.curve_piece;
            if (here < best)
                best = here;
            best.curve_piece = curve_piece;
        }
        return best;
    }

    // Whether the piece from a to b of a result lies on raw piece i, and
    // where.
    static bool placeOn(const RAW_OUTLINE &raw, double near, size_t i, const STRAIGHT_POINT &a,
                        const STRAIGHT_POINT &b, PLACE *place)
    {
        const size_t n = raw.ring.size();
        const PT m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const PT s{raw.ring[i].x, raw.ring[i].y}, t{raw.ring[(i + 1) % n].x, raw.ring[(i + 1) % n].y};
        if (m.x < std::min(s.x, t.x) - near || m.x > std::max(s.x, t.x) + near || m.y < std::min(s.y, t.y) - near ||
            m.y > std::max(s.y, t.y) + near)
            return false;
        const double len = chordLength(t - s);
        if (!(len > 0.0 && std::fabs(cross(t - s, m - s)) / len <= near))
            return false;
        const PT d = t - s, from = PT{a.x, a.y} - s;
        *place = PLACE{raw.closing[i] ? i + n : i, (from.x * d.x + from.y * d.y) / (len * len), raw.curve_piece[i] != 0};
        return true;
    }

private:
    const RAW_OUTLINE &raw;
    double near;
    double x0 = INFINITY, y0 = INFINITY, cell = 1.0;
    int64_t cols = 0, rows = 0;
    std::vector<int32_t> first, items;

    int64_t colOf(double x) const { return std::clamp<int64_t>(int64_t(std::floor((x - x0) / cell)), 0, cols - 1); }
    int64_t rowOf(double y) const { return std::clamp<int64_t>(int64_t(std::floor((y - y0) / cell)), 0, rows - 1); }
};

// Turns a loop of the raw outline's direction around so that it starts
// with its piece that comes first along the raw outline: the walk that
// makes the outline starts on the first element's chord, so each loop of
// the offset starts where that walk first reaches it.  Element i of a loop
// made from points runs from point i - 1 to point i.  Most loops hold a
// piece of the outline's first piece: those are turned without the grid.
// With `all`, every piece's place is looked up (for the curve marks).
void startWhereTheWalkDoes(STRAIGHT_RING &ring, std::vector<RAW_PIECES::PLACE> &places, const RAW_OUTLINE &raw,
                           double near, size_t first_piece, bool all, const std::function<const RAW_PIECES &()> &grid)
{
    const size_t n = ring.size();
    size_t first = n;
    if (!all) {
        RAW_PIECES::PLACE best, here;
        for (size_t i = 0; i < n; ++i)
            if (RAW_PIECES::placeOn(raw, near, first_piece, ring[(i + n - 1) % n], ring[i], &here) && here < best)
                best = here, first = i;
    }
    if (first == n) {
        const RAW_PIECES &pieces = grid();
        places.resize(n);
        first = 0;
        for (size_t i = 0; i < n; ++i) {
            places[i] = pieces.find(ring[(i + n - 1) % n], ring[i]);
            if (places[i] < places[first])
                first = i;
        }
        std::rotate(places.begin(), places.begin() + ptrdiff_t(first), places.end());
    }
    std::rotate(ring.begin(), ring.begin() + ptrdiff_t(first), ring.end());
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

    // The offset covers where the raw outline winds around once or more,
    // counted about the loop's own turn; its rings keep that turn (a hole
    // stays a hole).
    RAW_OUTLINE raw;
    rawOutline(elmt_list_ptr->members(), width, raw);
    // Point j of the reversed outline starts the piece that ended at point
    // n - 1 - j: turned twice, the outline and its marks are as made.
    const auto turnRaw = [&raw] {
        const size_t n = raw.ring.size();
        std::reverse(raw.ring.begin(), raw.ring.end());
        std::vector<char> flags(n), closing(n);
        for (size_t j = 0; j < n; ++j) {
            flags[j] = raw.curve_piece[(2 * n - 2 - j) % n];
            closing[j] = raw.closing[(2 * n - 2 - j) % n];
        }
        raw.curve_piece.swap(flags);
        raw.closing.swap(closing);
    };
    const bool turned = A < 0.0;
    if (turned)
        turnRaw();
    STRAIGHT_RINGS rings = combineStraightRings(STRAIGHT_OP::WOUND, raw.rings, {});
    if (rings.empty())
        return;
    if (turned)
        turnRaw();
    double scale = 1.0;
    for (const STRAIGHT_POINT &p : raw.ring)
        scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
    const double near = scale * NEAR_CURVE_PIECE;
    LOOP_LIST *list = checkedNew<LOOP_LIST>(WHERE_EXPAND);
    if (list == nullptr)
        return;
    std::optional<RAW_PIECES> pieces;
    const auto grid = [&]() -> const RAW_PIECES & {
        if (!pieces)
            pieces.emplace(raw, near);
        return *pieces;
    };
    size_t first_piece = 0;
    while (first_piece + 1 < raw.ring.size() && raw.closing[first_piece])
        ++first_piece;
    std::vector<RAW_PIECES::PLACE> places;
    std::vector<FLOAT_POINT> points;
    for (STRAIGHT_RING &ring : rings) {
        if (turned)
            std::reverse(ring.begin(), ring.end());
        startWhereTheWalkDoes(ring, places, raw, near, first_piece, raw.any_curve_piece, grid);
        points.clear();
        points.reserve(ring.size());
        for (const STRAIGHT_POINT &p : ring)
            points.push_back(toFloat(PT{p.x, p.y}));
        const int32_t before = list->count();
        list->addPolygon(points.data(), int32_t(points.size()));
        if (errorPending())
            break;
        if (raw.any_curve_piece && list->count() > before) {
            size_t i = 0;
            for (SHAPE_ELMT *made : list->last()->elmt_list_ptr->members())
                made->curve_piece = places[i++].curve_piece;
        }
    }
    if (errorPending() || list->count() == 0) {
        NESTED_LEVEL cleanup;
        delete list;
        return;
    }
    *loop_list_ptr_ptr = list;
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
