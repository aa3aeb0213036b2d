// Set operations on straight-sided ring sets by splitting every edge where
// anything meets it and classifying the pieces.  See straight_set_ops.h.
//
// Nearness is one distance for the whole operation, a few float steps of
// the largest coordinate: points closer than that are one point, and a
// point closer than that to an edge lies on it.  The operands' coordinates
// come from floats, so that what is meant to touch is within a few steps.
#include "shapesets/straight_set_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using P = STRAIGHT_POINT;

constexpr double NEAR_STEPS = 4e-7;  // of the largest coordinate
constexpr double PI = 3.14159265358979323846;

double crossOf(const P &o, const P &a, const P &b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double dotOf(const P &o, const P &a, const P &b) { return (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y); }
double lengthOf(const P &a, const P &b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }

struct SPLIT {
    double t;
    P p;
};

struct SEGMENT {
    P a, b;
    int owner;  // 0 the first operand, 1 the second
    int32_t ring;
    double length;
    std::vector<SPLIT> splits;
};

// Records on `host` the point q when q lies on it away from its ends;
// answers whether q lies on the closed segment at all.
bool touchAt(SEGMENT &host, const P &q, bool on_line, double near)
{
    if (!on_line) return false;
    const double along = dotOf(host.a, host.b, q) / host.length;
    if (along > near && along < host.length - near) host.splits.push_back({along / host.length, q});
    return along >= -near && along <= host.length + near;
}

// Splits both segments where they meet: where an end of one lies on the
// other (which covers collinear overlaps), or where they cross.
void meet(SEGMENT &s, SEGMENT &t, double near)
{
    const double d1 = crossOf(t.a, t.b, s.a) / t.length, d2 = crossOf(t.a, t.b, s.b) / t.length;
    const double d3 = crossOf(s.a, s.b, t.a) / s.length, d4 = crossOf(s.a, s.b, t.b) / s.length;
    const bool on1 = std::fabs(d1) <= near, on2 = std::fabs(d2) <= near;
    const bool on3 = std::fabs(d3) <= near, on4 = std::fabs(d4) <= near;
    bool touched = touchAt(s, t.a, on3, near);
    touched = touchAt(s, t.b, on4, near) || touched;
    touched = touchAt(t, s.a, on1, near) || touched;
    touched = touchAt(t, s.b, on2, near) || touched;
    if (touched || on1 || on2 || on3 || on4) return;
    if ((d1 > 0) == (d2 > 0) || (d3 > 0) == (d4 > 0)) return;
    const double ts = d1 / (d1 - d2), tt = d3 / (d3 - d4);
    const P x{s.a.x + ts * (s.b.x - s.a.x), s.a.y + ts * (s.b.y - s.a.y)};
    s.splits.push_back({ts, x});
    t.splits.push_back({tt, x});
}

// Every pair of segments whose boxes meet, by a sweep along x.
void meetAll(std::vector<SEGMENT> &segs, double near)
{
    std::vector<int32_t> order(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) order[i] = int32_t(i);
    const auto xmin = [&](int32_t i) { return std::min(segs[size_t(i)].a.x, segs[size_t(i)].b.x); };
    std::sort(order.begin(), order.end(), [&](int32_t i, int32_t j) { return xmin(i) < xmin(j); });
    for (size_t i = 0; i < order.size(); ++i) {
        SEGMENT &s = segs[size_t(order[i])];
        const double right = std::max(s.a.x, s.b.x) + near;
        const double top = std::min(s.a.y, s.b.y) - near, bottom = std::max(s.a.y, s.b.y) + near;
        for (size_t j = i + 1; j < order.size() && xmin(order[j]) <= right; ++j) {
            SEGMENT &t = segs[size_t(order[j])];
            if (std::max(t.a.y, t.b.y) < top || std::min(t.a.y, t.b.y) > bottom) continue;
            meet(s, t, near);
        }
    }
}

// Points within `near` of each other (in both coordinates) are one vertex.
// Points are filed by a grid of cells `near` wide in an open-addressed
// table; a point looks in its own and the eight cells around it.
class VERTEX_POOL {
public:
    explicit VERTEX_POOL(double near) : near(near) {}
    void reserve(size_t n)
    {
        size_t capacity = 16;
        while (capacity < 2 * n) capacity *= 2;
        slots.assign(capacity, SLOT{});
        points.reserve(n);
        next.reserve(n);
    }
    int32_t idOf(const P &p)
    {
        // Every coordinate is within 1 / NEAR_STEPS cells of the origin.
        const int32_t cx = int32_t(std::floor(p.x / near)), cy = int32_t(std::floor(p.y / near));
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy) {
                const SLOT *slot = find(cx + dx, cy + dy);
                if (slot == nullptr) continue;
                for (int32_t k = slot->head; k >= 0; k = next[size_t(k)])
                    if (std::fabs(points[size_t(k)].x - p.x) <= near && std::fabs(points[size_t(k)].y - p.y) <= near)
                        return k;
            }
        if (2 * (points.size() + 1) > slots.size()) grow();
        const int32_t id = int32_t(points.size());
        points.push_back(p);
        SLOT &slot = place(cx, cy);
        next.push_back(slot.head);
        slot.head = id;
        return id;
    }
    const P &at(int32_t id) const { return points[size_t(id)]; }
    size_t size() const { return points.size(); }

private:
    struct SLOT {
        int32_t x = 0, y = 0;
        int32_t head = -1;  // -1: a free slot
    };
    static size_t hashOf(int32_t x, int32_t y)
    {
        const uint64_t k = (uint64_t(uint32_t(x)) << 32 | uint32_t(y)) * 0x9E3779B97F4A7C15ull;
        return size_t(k >> 20);
    }
    const SLOT *find(int32_t x, int32_t y) const
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hashOf(x, y) & mask;; i = (i + 1) & mask) {
            const SLOT &s = slots[i];
            if (s.head < 0) return nullptr;
            if (s.x == x && s.y == y) return &s;
        }
    }
    SLOT &place(int32_t x, int32_t y)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hashOf(x, y) & mask;; i = (i + 1) & mask) {
            SLOT &s = slots[i];
            if (s.head < 0) {
                s.x = x, s.y = y;
                return s;
            }
            if (s.x == x && s.y == y) return s;
        }
    }
    void grow()
    {
        std::vector<SLOT> old;
        old.swap(slots);
        slots.assign(std::max<size_t>(16, old.size() * 2), SLOT{});
        for (const SLOT &s : old)
            if (s.head >= 0) place(s.x, s.y).head = s.head;
    }
    double near;
    std::vector<SLOT> slots = std::vector<SLOT>(16);
    std::vector<P> points;
    std::vector<int32_t> next;  // the chain of points in one cell
};

struct PIECE {
    int32_t u, v;  // vertex ids, in the segment's direction
    int32_t ring;
    int32_t group;
    int32_t next_in_group;
};

// Pieces with the same two ends, whichever way they run.
struct GROUP {
    int32_t u, v;  // u < v
    int32_t first_piece = -1;
};

// Pieces listed by the strips of one axis they span, so that a ray along
// the other axis meets only the pieces of one strip.
class STRIPS {
public:
    STRIPS(const std::vector<PIECE> &pieces, const VERTEX_POOL &pool, bool by_x) : by_x(by_x)
    {
        lo = INFINITY;
        double hi = -INFINITY;
        for (const PIECE &p : pieces)
            for (int32_t id : {p.u, p.v}) lo = std::min(lo, coord(pool.at(id))), hi = std::max(hi, coord(pool.at(id)));
        const size_t n = std::clamp<size_t>(pieces.size() / 8, 1, 4096);
        width = hi > lo ? (hi - lo) / double(n) : 1.0;
        strips.resize(n);
        for (size_t k = 0; k < pieces.size(); ++k) {
            const double a = coord(pool.at(pieces[k].u)), b = coord(pool.at(pieces[k].v));
            for (size_t s = stripOf(std::min(a, b)); s <= stripOf(std::max(a, b)); ++s) strips[s].push_back(int32_t(k));
        }
    }
    const std::vector<int32_t> &at(double c) const { return strips[stripOf(c)]; }

private:
    double coord(const P &p) const { return by_x ? p.x : p.y; }
    size_t stripOf(double c) const
    {
        const double k = std::floor((c - lo) / width);
        return k <= 0 ? 0 : std::min(strips.size() - 1, size_t(k));
    }
    bool by_x;
    double lo, width;
    std::vector<std::vector<int32_t>> strips;
};

class COMBINER {
public:
    COMBINER(STRAIGHT_OP op, const STRAIGHT_RINGS &a, const STRAIGHT_RINGS &b) : op(op), pool(1.0)
    {
        double scale = 1.0;
        for (const STRAIGHT_RINGS *rings : {&a, &b})
            for (const STRAIGHT_RING &r : *rings)
                for (const P &p : r) scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
        near = scale * NEAR_STEPS;
        pool = VERTEX_POOL(near);
        addRings(a, 0);
        addRings(b, 1);
        pool.reserve(segments.size() + 16);
        winding.assign(ring_owner.size(), 0);
        listed.assign(ring_owner.size(), 0);
    }

    STRAIGHT_RINGS run()
    {
        meetAll(segments, near);
        cutIntoPieces();
        classify();
        return linkRings();
    }

private:
    STRAIGHT_OP op;
    double near = 0;
    VERTEX_POOL pool;
    std::vector<SEGMENT> segments;
    std::vector<PIECE> pieces;
    std::vector<GROUP> groups;
    std::vector<std::pair<int32_t, int32_t>> edges;  // result edges, result on the left
    std::vector<int> ring_owner;
    std::vector<int32_t> winding;  // per ring, for one ray at a time
    std::vector<char> listed;

    void addRings(const STRAIGHT_RINGS &rings, int owner)
    {
        size_t count = segments.size();
        for (const STRAIGHT_RING &r : rings) count += r.size();
        segments.reserve(count);
        for (const STRAIGHT_RING &r : rings) {
            const int32_t ring = int32_t(ring_owner.size());
            ring_owner.push_back(owner);
            for (size_t i = 0; i < r.size(); ++i) {
                const P &p = r[i], &q = r[(i + 1) % r.size()];
                const double len = lengthOf(p, q);
                if (len > 0) segments.push_back({p, q, owner, ring, len, {}});
            }
        }
    }

    // The pieces between a segment's splits; pieces with the same two ends
    // form one group.
    void cutIntoPieces()
    {
        for (SEGMENT &s : segments) {
            std::sort(s.splits.begin(), s.splits.end(), [](const SPLIT &x, const SPLIT &y) { return x.t < y.t; });
            int32_t from = pool.idOf(s.a);
            const int32_t last = pool.idOf(s.b);
            const auto add = [&](int32_t to) {
                if (to == from) return;
                pieces.push_back({from, to, s.ring, -1, -1});
                from = to;
            };
            for (const SPLIT &x : s.splits) add(pool.idOf(x.p));
            add(last);
        }
        const auto key = [&](int32_t k) {
            const PIECE &p = pieces[size_t(k)];
            return uint64_t(uint32_t(std::min(p.u, p.v))) << 32 | uint32_t(std::max(p.u, p.v));
        };
        std::vector<std::pair<uint64_t, int32_t>> order(pieces.size());
        for (size_t k = 0; k < pieces.size(); ++k) order[k] = {key(int32_t(k)), int32_t(k)};
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i) {
            PIECE &p = pieces[size_t(order[i].second)];
            if (i == 0 || order[i].first != order[i - 1].first)
                groups.push_back({std::min(p.u, p.v), std::max(p.u, p.v)});
            GROUP &g = groups.back();
            p.group = int32_t(groups.size() - 1);
            p.next_in_group = g.first_piece;
            g.first_piece = order[i].second;
        }
    }

    bool inResult(bool a, bool b) const
    {
        switch (op) {
        case STRAIGHT_OP::UNION: return a || b;
        case STRAIGHT_OP::DIFFERENCE: return a && !b;
        default: return a && b;
        }
    }

    // The membership of both operands on each side of every distinct
    // piece.  Each ring alone bounds what it winds around (so that a ring
    // crossing or touching itself keeps every part it encloses, and a part
    // it winds around twice in opposite senses is a hole); the rings of one
    // operand then combine even-odd.  A ray from the piece's middle across
    // the other pieces (half-open at their ends) gives each ring's winding
    // on the side the ray leaves from; the other side differs by the
    // piece's own group.
    void classify()
    {
        STRIPS rows(pieces, pool, false), columns(pieces, pool, true);
        std::vector<int32_t> touched;
        for (size_t g = 0; g < groups.size(); ++g) {
            const GROUP &G = groups[g];
            const P &u = pool.at(G.u), &v = pool.at(G.v);
            const P m{(u.x + v.x) / 2, (u.y + v.y) / 2};
            const double dx = v.x - u.x, dy = v.y - u.y;
            const bool along_x = std::fabs(dy) >= std::fabs(dx);
            // The sense in which a piece crosses the ray.
            const auto sense = [&](const P &a, const P &b) { return along_x ? (b.y > a.y ? 1 : -1) : (b.x > a.x ? 1 : -1); };
            const auto add = [&](int32_t ring, int32_t by) {
                if (!listed[size_t(ring)]) listed[size_t(ring)] = 1, touched.push_back(ring);
                winding[size_t(ring)] += by;
            };
            for (int32_t k : (along_x ? rows.at(m.y) : columns.at(m.x))) {
                const PIECE &p = pieces[size_t(k)];
                if (p.group == int32_t(g)) continue;
                const P &a = pool.at(p.u), &b = pool.at(p.v);
                const bool crosses = along_x ? (a.y > m.y) != (b.y > m.y) &&
                                                   a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y) > m.x
                                             : (a.x > m.x) != (b.x > m.x) &&
                                                   a.y + (m.x - a.x) * (b.y - a.y) / (b.x - a.x) > m.y;
                if (crosses) add(p.ring, sense(a, b));
            }
            bool ray_side[2] = {false, false}, other_side[2] = {false, false};
            for (int32_t r : touched)
                if (winding[size_t(r)] != 0) ray_side[ring_owner[size_t(r)]] ^= true;
            for (int32_t k = G.first_piece; k >= 0; k = pieces[size_t(k)].next_in_group) {
                const PIECE &p = pieces[size_t(k)];
                add(p.ring, sense(pool.at(p.u), pool.at(p.v)));
            }
            for (int32_t r : touched) {
                if (winding[size_t(r)] != 0) other_side[ring_owner[size_t(r)]] ^= true;
                winding[size_t(r)] = 0;
                listed[size_t(r)] = 0;
            }
            touched.clear();
            const bool ray_side_left = along_x ? dy < 0 : dx > 0;
            const bool in_ray_side = inResult(ray_side[0], ray_side[1]);
            const bool in_other = inResult(other_side[0], other_side[1]);
            if (in_ray_side == in_other) continue;
            const bool left = ray_side_left ? in_ray_side : in_other;
            edges.emplace_back(left ? G.u : G.v, left ? G.v : G.u);
        }
    }

    // The out edge at `at` that turns furthest left from the direction d.
    int32_t leftmostOut(const int32_t *begin, const int32_t *end, const std::vector<char> &used, int32_t at,
                        const P &d) const
    {
        int32_t best = -1;
        double best_angle = -2 * PI;
        const P &o = pool.at(at);
        for (const int32_t *it = begin; it != end; ++it) {
            const int32_t e = *it;
            if (used[size_t(e)]) continue;
            const P &w = pool.at(edges[size_t(e)].second);
            const double ox = w.x - o.x, oy = w.y - o.y;
            const double angle = std::atan2(d.x * oy - d.y * ox, d.x * ox + d.y * oy);
            if (angle > best_angle) best_angle = angle, best = e;
        }
        return best;
    }

    STRAIGHT_RINGS linkRings()
    {
        // The out edges of every vertex, in one array by vertex.
        std::vector<int32_t> first_out(pool.size() + 1, 0), outs(edges.size());
        for (const auto &e : edges) ++first_out[size_t(e.first) + 1];
        for (size_t v = 0; v < pool.size(); ++v) first_out[v + 1] += first_out[v];
        std::vector<int32_t> fill(first_out.begin(), first_out.end() - 1);
        for (size_t e = 0; e < edges.size(); ++e) outs[size_t(fill[size_t(edges[e].first)]++)] = int32_t(e);
        std::vector<char> used(edges.size(), 0);
        std::vector<int32_t> at(pool.size(), -1);  // a vertex's place on the walk
        STRAIGHT_RINGS rings;
        std::vector<int32_t> path;
        for (size_t first = 0; first < edges.size(); ++first) {
            if (used[first]) continue;
            path.assign(1, edges[first].first);
            at[size_t(path[0])] = 0;
            int32_t e = int32_t(first);
            while (e >= 0) {
                used[size_t(e)] = 1;
                const int32_t w = edges[size_t(e)].second;
                if (at[size_t(w)] >= 0) {
                    // Back at a vertex of the walk: what lies between is a ring.
                    const size_t i = size_t(at[size_t(w)]);
                    STRAIGHT_RING ring;
                    for (size_t k = i; k < path.size(); ++k) ring.push_back(pool.at(path[k]));
                    emit(std::move(ring), rings);
                    for (size_t k = i + 1; k < path.size(); ++k) at[size_t(path[k])] = -1;
                    path.resize(i + 1);
                } else {
                    at[size_t(w)] = int32_t(path.size());
                    path.push_back(w);
                }
                const P &from = pool.at(edges[size_t(e)].first), &to = pool.at(w);
                e = leftmostOut(&outs[size_t(first_out[size_t(w)])], &outs[size_t(first_out[size_t(w) + 1])], used, w,
                                P{to.x - from.x, to.y - from.y});
            }
            for (int32_t v : path) at[size_t(v)] = -1;
        }
        return rings;
    }

    // Drops the vertices that lie on the line of their neighbours, then
    // rings without area.
    void emit(STRAIGHT_RING ring, STRAIGHT_RINGS &out) const
    {
        bool dropped = true;
        while (dropped && ring.size() >= 3) {
            dropped = false;
            for (size_t i = 0; i < ring.size() && ring.size() >= 3; ++i) {
                const P &a = ring[(i + ring.size() - 1) % ring.size()], &b = ring[i], &c = ring[(i + 1) % ring.size()];
                const double len = lengthOf(a, c);
                if (len == 0 || std::fabs(crossOf(a, c, b)) / len <= near) {
                    ring.erase(ring.begin() + std::ptrdiff_t(i));
                    dropped = true;
                    --i;
                }
            }
        }
        if (ring.size() < 3) return;
        double area = 0;
        for (size_t i = 0; i < ring.size(); ++i) area += crossOf(ring[0], ring[i], ring[(i + 1) % ring.size()]);
        if (std::fabs(area) / 2 <= near * near) return;
        out.push_back(std::move(ring));
    }
};

} // namespace

STRAIGHT_RINGS combineStraightRings(STRAIGHT_OP op, const STRAIGHT_RINGS &a, const STRAIGHT_RINGS &b)
{
    return COMBINER(op, a, b).run();
}
