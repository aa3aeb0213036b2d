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

// An edge of an operand; its ends index the combiner's points.
struct SEGMENT {
    int32_t a, b;
    int32_t ring;
    double length;
};

// A point where something meets a segment away from its ends, t along it.
struct SPLIT {
    int32_t segment;
    double t;
    P p;
};

// A run of consecutive segments of one ring that all go the same way in x
// and the same way in y (either may stay level): no two of its segments
// can cross, and none comes within reach of another's inside, so that only
// segments of different runs are met.
struct CHAIN {
    int32_t first, last;  // segments [first, last)
    bool backwards;       // x falls along the run
    double left, right, top, bottom;
};

// floor() of a cell coordinate, which stays well inside the int32 range.
int32_t floorOf(double v)
{
    const int32_t i = int32_t(v);
    return i - (double(i) > v ? 1 : 0);
}

// Points within `near` of each other (in both coordinates) are one vertex.
// Points are filed by a grid of cells eight times `near` wide in an
// open-addressed table; a point looks in the cells its neighbourhood
// reaches, mostly its own alone.
class VERTEX_POOL {
public:
    // Empties the pool for about n points, of which about `filed` are
    // looked up by place.
    void reset(double near_distance, size_t n, size_t filed)
    {
        near = near_distance;
        cell = 8 * near;
        points.clear();
        next.clear();
        filed_count = 0;
        size_t capacity = 16;
        while (capacity < 2 * filed) capacity *= 2;
        slots.assign(capacity, SLOT{});
        shift = shiftFor(capacity);
        points.reserve(n);
        next.reserve(n);
    }
    int32_t idOf(const P &p)
    {
        // Every coordinate is within 1 / NEAR_STEPS / 8 cells of the origin.
        const int32_t x0 = floorOf((p.x - near) / cell), x1 = floorOf((p.x + near) / cell);
        const int32_t y0 = floorOf((p.y - near) / cell), y1 = floorOf((p.y + near) / cell);
        for (int32_t cx = x0; cx <= x1; ++cx)
            for (int32_t cy = y0; cy <= y1; ++cy) {
                const SLOT *slot = find(cx, cy);
                if (slot == nullptr) continue;
                for (int32_t k = slot->head; k >= 0; k = next[size_t(k)])
                    if (std::fabs(points[size_t(k)].x - p.x) <= near && std::fabs(points[size_t(k)].y - p.y) <= near)
                        return k;
            }
        if (2 * ++filed_count > slots.size()) grow();
        const int32_t id = int32_t(points.size());
        points.push_back(p);
        SLOT &slot = place(floorOf(p.x / cell), floorOf(p.y / cell));
        next.push_back(slot.head);
        slot.head = id;
        return id;
    }
    // A vertex of its own for a point that no other comes near.
    int32_t add(const P &p)
    {
        points.push_back(p);
        next.push_back(-1);
        return int32_t(points.size() - 1);
    }
    const P &at(int32_t id) const { return points[size_t(id)]; }
    size_t size() const { return points.size(); }
    size_t bytes() const
    {
        return slots.capacity() * sizeof(SLOT) + points.capacity() * sizeof(P) + next.capacity() * sizeof(int32_t);
    }

private:
    struct SLOT {
        int32_t x = 0, y = 0;
        int32_t head = -1;  // -1: a free slot
    };
    // The table's top bits of a multiplicative hash of both coordinates.
    size_t hashOf(int32_t x, int32_t y) const
    {
        const uint64_t k = (uint64_t(uint32_t(x)) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(uint32_t(y)) * 0xC2B2AE3D27D4EB4Full);
        return size_t((k * 0x9E3779B97F4A7C15ull) >> shift);
    }
    const SLOT *find(int32_t x, int32_t y) const
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hashOf(x, y);; i = (i + 1) & mask) {
            const SLOT &s = slots[i];
            if (s.head < 0) return nullptr;
            if (s.x == x && s.y == y) return &s;
        }
    }
    SLOT &place(int32_t x, int32_t y)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hashOf(x, y);; i = (i + 1) & mask) {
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
        shift = shiftFor(slots.size());
        for (const SLOT &s : old)
            if (s.head >= 0) place(s.x, s.y).head = s.head;
    }
    static int shiftFor(size_t capacity)
    {
        int bits = 0;
        while ((size_t(1) << bits) < capacity) ++bits;
        return 64 - bits;
    }
    double near = 1, cell = 8;
    std::vector<SLOT> slots = std::vector<SLOT>(16);
    int shift = 60;
    size_t filed_count = 0;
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

// What a piece has on its two sides, seen along its direction.
constexpr uint8_t RESULT_LEFT = 1, RESULT_RIGHT = 2, SIDES_KNOWN = 4;

// Pieces listed by the strips of one axis they span, so that a ray along
// the other axis meets only the pieces of one strip.  One array holds the
// strips one after the other.
class STRIPS {
public:
    // Files the pieces by their strips along x (by_x) or y.
    void build(const std::vector<PIECE> &pieces, const VERTEX_POOL &pool, bool along_x)
    {
        by_x = along_x;
        lo = INFINITY;
        double hi = -INFINITY;
        for (const PIECE &p : pieces)
            for (int32_t id : {p.u, p.v}) lo = std::min(lo, coord(pool.at(id))), hi = std::max(hi, coord(pool.at(id)));
        const size_t n = std::clamp<size_t>(pieces.size() / 8, 1, 4096);
        per_width = hi > lo ? double(n) / (hi - lo) : 1.0;
        first.assign(n + 1, 0);
        spans.resize(pieces.size());
        for (size_t k = 0; k < pieces.size(); ++k) {
            const double a = coord(pool.at(pieces[k].u)), b = coord(pool.at(pieces[k].v));
            const uint32_t s0 = uint32_t(stripOf(std::min(a, b))), s1 = uint32_t(stripOf(std::max(a, b)));
            spans[k] = {s0, s1};
            for (uint32_t s = s0; s <= s1; ++s) ++first[s + 1];
        }
        for (size_t s = 0; s < n; ++s) first[s + 1] += first[s];
        members.resize(size_t(first[n]));
        for (size_t k = 0; k < pieces.size(); ++k)
            for (uint32_t s = spans[k].first; s <= spans[k].second; ++s) members[size_t(first[s]++)] = int32_t(k);
        // Each strip's start moved to the next one's; move them back.
        for (size_t s = n; s > 0; --s) first[s] = first[s - 1];
        first[0] = 0;
        built = true;
    }
    bool built = false;
    // The pieces of the strip holding c.
    std::pair<const int32_t *, const int32_t *> at(double c) const
    {
        const size_t s = stripOf(c);
        return {members.data() + first[s], members.data() + first[s + 1]};
    }
    size_t bytes() const { return (first.capacity() + members.capacity() + 2 * spans.capacity()) * sizeof(int32_t); }

private:
    double coord(const P &p) const { return by_x ? p.x : p.y; }
    size_t stripOf(double c) const
    {
        const double k = (c - lo) * per_width;
        return !(k >= 1) ? 0 : size_t(std::min(double(first.size() - 2), k));
    }
    bool by_x = false;
    double lo = 0, per_width = 1;  // strips per unit
    std::vector<int32_t> first;    // strip s holds members[first[s], first[s + 1])
    std::vector<int32_t> members;
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // per piece, its first and last strip
};

// The working arrays of one operation.  Each thread keeps its set from one
// operation to the next, so that the next finds its memory already mapped
// (touching fresh pages costs more than the work done on them); a set
// grown past KEEP_BYTES is given back when its operation ends.
struct WORKSPACE {
    static constexpr size_t KEEP_BYTES = size_t(32) << 20;

    VERTEX_POOL pool;
    std::vector<P> points;
    std::vector<SEGMENT> segments;
    std::vector<CHAIN> chains;
    std::vector<SPLIT> splits;
    std::vector<PIECE> pieces;
    std::vector<GROUP> groups;
    std::vector<std::pair<uint64_t, int32_t>> shared;
    std::vector<int32_t> degree;  // piece ends at each vertex
    std::vector<uint8_t> sides;   // per piece
    std::vector<std::pair<int32_t, int32_t>> edges;  // result edges, result on the left
    std::vector<int> ring_owner;
    std::vector<int32_t> ring_segments, ring_pieces;  // where each ring's run starts
    std::vector<int32_t> winding;  // per ring, for one ray at a time
    std::vector<char> listed;
    std::vector<int32_t> touched;
    STRIPS rows, columns;
    std::vector<int32_t> first_out, outs, fill, at, path;
    std::vector<char> used, busy;

    void clear()
    {
        for (auto *v : {&degree, &ring_segments, &ring_pieces, &winding, &touched, &first_out, &outs, &fill, &at, &path})
            v->clear();
        points.clear(), segments.clear(), chains.clear(), splits.clear(), pieces.clear(), groups.clear();
        shared.clear(), sides.clear(), edges.clear(), ring_owner.clear(), listed.clear(), used.clear(), busy.clear();
        rows.built = columns.built = false;
    }
    template <class V> static size_t bytesOf(const V &v) { return v.capacity() * sizeof(typename V::value_type); }
    size_t bytes() const
    {
        size_t n = pool.bytes() + rows.bytes() + columns.bytes();
        for (auto *v : {&degree, &ring_segments, &ring_pieces, &winding, &touched, &first_out, &outs, &fill, &at, &path})
            n += bytesOf(*v);
        return n + bytesOf(points) + bytesOf(segments) + bytesOf(chains) + bytesOf(splits) + bytesOf(pieces) +
               bytesOf(groups) + bytesOf(shared) + bytesOf(sides) + bytesOf(edges) + bytesOf(ring_owner) +
               bytesOf(listed) + bytesOf(used) + bytesOf(busy);
    }
};

class COMBINER {
public:
    COMBINER(WORKSPACE &w, STRAIGHT_OP op, const STRAIGHT_RINGS &a, const STRAIGHT_RINGS &b) : w(w), op(op)
    {
        w.clear();
        double scale = 1.0;
        size_t count = 0;
        for (const STRAIGHT_RINGS *rings : {&a, &b})
            for (const STRAIGHT_RING &r : *rings) {
                count += r.size();
                for (const P &p : r) scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
            }
        near = scale * NEAR_STEPS;
        points.reserve(count);
        segments.reserve(count);
        busy.assign(count, 0);
        addRings(a, 0);
        addRings(b, 1);
        ring_segments.push_back(int32_t(segments.size()));
        w.winding.assign(ring_owner.size(), 0);
        w.listed.assign(ring_owner.size(), 0);
    }

    STRAIGHT_RINGS run()
    {
        meetAll();
        cutIntoPieces();
        groupPieces();
        classify();
        return linkRings();
    }

private:
    WORKSPACE &w;
    STRAIGHT_OP op;
    double near = 0;
    VERTEX_POOL &pool = w.pool;
    std::vector<P> &points = w.points;
    std::vector<SEGMENT> &segments = w.segments;
    std::vector<SPLIT> &splits = w.splits;
    std::vector<PIECE> &pieces = w.pieces;
    std::vector<GROUP> &groups = w.groups;
    std::vector<int32_t> &degree = w.degree;
    std::vector<uint8_t> &sides = w.sides;
    std::vector<std::pair<int32_t, int32_t>> &edges = w.edges;
    std::vector<int> &ring_owner = w.ring_owner;
    std::vector<int32_t> &ring_segments = w.ring_segments, &ring_pieces = w.ring_pieces;
    // Per point: whether it may come within the nearness of another point
    // (it is near another segment, ends a segment that was split or a very
    // short one).  Two points of runs that were never met, or of one run
    // apart from its very short segments, are never that near.
    std::vector<char> &busy = w.busy;

    void addRings(const STRAIGHT_RINGS &rings, int owner)
    {
        for (const STRAIGHT_RING &r : rings) {
            const int32_t ring = int32_t(ring_owner.size());
            ring_owner.push_back(owner);
            ring_segments.push_back(int32_t(segments.size()));
            const int32_t base = int32_t(points.size());
            points.insert(points.end(), r.begin(), r.end());
            const int32_t n = int32_t(r.size());
            for (int32_t i = 0; i < n; ++i) {
                const int32_t j = i + 1 == n ? 0 : i + 1;
                const double len = lengthOf(r[size_t(i)], r[size_t(j)]);
                if (len > 0) segments.push_back({base + i, base + j, ring, len});
                if (len <= 2 * near) busy[size_t(base + i)] = busy[size_t(base + j)] = 1;
            }
        }
    }

    // Records a split of segment `host` at q when q lies on it away from
    // its ends; answers whether q lies on the closed segment at all.
    bool touchAt(int32_t host, const P &q, bool on_line)
    {
        if (!on_line) return false;
        const SEGMENT &h = segments[size_t(host)];
        const double along = dotOf(points[size_t(h.a)], points[size_t(h.b)], q) / h.length;
        if (along > near && along < h.length - near) split(host, along / h.length, q);
        return along >= -near && along <= h.length + near;
    }

    void split(int32_t host, double t, const P &q)
    {
        splits.push_back({host, t, q});
        const SEGMENT &h = segments[size_t(host)];
        busy[size_t(h.a)] = busy[size_t(h.b)] = 1;
    }

    // Marks the point q (an end of another segment) as one that may be
    // merged with others when it comes within twice the nearness of the
    // segment `host`, d being its distance from the host's line.
    void markNear(int32_t host, int32_t q, double d)
    {
        if (std::fabs(d) > 2 * near) return;
        const SEGMENT &h = segments[size_t(host)];
        const double along = dotOf(points[size_t(h.a)], points[size_t(h.b)], points[size_t(q)]) / h.length;
        if (along >= -2 * near && along <= h.length + 2 * near) busy[size_t(q)] = 1;
    }

    // Splits both segments where they meet: where an end of one lies on the
    // other (which covers collinear overlaps), or where they cross.
    void meet(int32_t si, int32_t ti)
    {
        const SEGMENT &s = segments[size_t(si)], &t = segments[size_t(ti)];
        const P &sa = points[size_t(s.a)], &sb = points[size_t(s.b)];
        const P &ta = points[size_t(t.a)], &tb = points[size_t(t.b)];
        const double d1 = crossOf(ta, tb, sa) / t.length, d2 = crossOf(ta, tb, sb) / t.length;
        const double d3 = crossOf(sa, sb, ta) / s.length, d4 = crossOf(sa, sb, tb) / s.length;
        const bool on1 = std::fabs(d1) <= near, on2 = std::fabs(d2) <= near;
        const bool on3 = std::fabs(d3) <= near, on4 = std::fabs(d4) <= near;
        markNear(ti, s.a, d1), markNear(ti, s.b, d2), markNear(si, t.a, d3), markNear(si, t.b, d4);
        if (!(on1 || on2 || on3 || on4) && ((d1 > 0) == (d2 > 0) || (d3 > 0) == (d4 > 0))) return;
        bool touched_here = touchAt(si, ta, on3);
        touched_here = touchAt(si, tb, on4) || touched_here;
        touched_here = touchAt(ti, sa, on1) || touched_here;
        touched_here = touchAt(ti, sb, on2) || touched_here;
        if (touched_here || on1 || on2 || on3 || on4) return;
        const double ts = d1 / (d1 - d2), tt = d3 / (d3 - d4);
        const P x{sa.x + ts * (sb.x - sa.x), sa.y + ts * (sb.y - sa.y)};
        split(si, ts, x);
        split(ti, tt, x);
    }

    // The runs of every ring; see CHAIN.
    void findChains()
    {
        std::vector<CHAIN> &out = w.chains;
        for (size_t r = 0; r + 1 < ring_segments.size(); ++r) {
            for (int32_t k = ring_segments[r]; k < ring_segments[r + 1];) {
                CHAIN c{k, k, false, INFINITY, -INFINITY, INFINITY, -INFINITY};
                int sx = 0, sy = 0;
                for (; k < ring_segments[r + 1]; ++k) {
                    const P &a = points[size_t(segments[size_t(k)].a)], &b = points[size_t(segments[size_t(k)].b)];
                    const int gx = b.x > a.x ? 1 : b.x < a.x ? -1 : 0, gy = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
                    if ((gx != 0 && sx != 0 && gx != sx) || (gy != 0 && sy != 0 && gy != sy)) break;
                    sx = gx != 0 ? gx : sx, sy = gy != 0 ? gy : sy;
                    c.left = std::min({c.left, a.x, b.x}), c.right = std::max({c.right, a.x, b.x});
                    c.top = std::min({c.top, a.y, b.y}), c.bottom = std::max({c.bottom, a.y, b.y});
                }
                c.last = k;
                c.backwards = sx < 0;
                out.push_back(c);
            }
        }
    }

    // Every pair of segments of two runs whose boxes meet.  Both runs list
    // their segments by x, so that one pass along each finds them.
    void meetChains(const CHAIN &A, const CHAIN &B)
    {
        const auto segment = [](const CHAIN &c, int32_t i) { return c.backwards ? c.last - 1 - i : c.first + i; };
        const auto left = [&](int32_t s) { return std::min(points[size_t(segments[size_t(s)].a)].x, points[size_t(segments[size_t(s)].b)].x); };
        const auto right = [&](int32_t s) { return std::max(points[size_t(segments[size_t(s)].a)].x, points[size_t(segments[size_t(s)].b)].x); };
        const double from = std::max(A.left, B.left) - near, to = std::min(A.right, B.right) + near;
        // The first segment of a run that reaches `from`.
        const auto firstFrom = [&](const CHAIN &c) {
            int32_t lo = 0, hi = c.last - c.first;
            while (lo < hi) {
                const int32_t mid = (lo + hi) / 2;
                if (right(segment(c, mid)) < from) lo = mid + 1;
                else hi = mid;
            }
            return lo;
        };
        const int32_t na = A.last - A.first, nb = B.last - B.first;
        int32_t j0 = firstFrom(B);
        for (int32_t i = firstFrom(A); i < na; ++i) {
            const int32_t s = segment(A, i);
            const double sl = left(s);
            if (sl > to) break;
            const double sr = right(s) + near;
            while (j0 < nb && right(segment(B, j0)) + near < sl) ++j0;
            const P &sa = points[size_t(segments[size_t(s)].a)], &sb = points[size_t(segments[size_t(s)].b)];
            const double top = std::min(sa.y, sb.y) - near, bottom = std::max(sa.y, sb.y) + near;
            for (int32_t j = j0; j < nb; ++j) {
                const int32_t t = segment(B, j);
                if (left(t) > sr) break;
                const P &ta = points[size_t(segments[size_t(t)].a)], &tb = points[size_t(segments[size_t(t)].b)];
                if (std::max(ta.y, tb.y) < top || std::min(ta.y, tb.y) > bottom) continue;
                meet(s, t);
            }
        }
    }

    // Every pair of segments whose boxes meet: the runs by a sweep along
    // x, then the segments of each pair of runs whose boxes meet.
    void meetAll()
    {
        findChains();
        std::vector<CHAIN> &runs = w.chains;
        std::sort(runs.begin(), runs.end(), [](const CHAIN &x, const CHAIN &y) { return x.left < y.left; });
        for (size_t i = 0; i < runs.size(); ++i) {
            const CHAIN &s = runs[i];
            const double right = s.right + near, top = s.top - near, bottom = s.bottom + near;
            for (size_t j = i + 1; j < runs.size() && runs[j].left <= right; ++j) {
                const CHAIN &t = runs[j];
                if (t.bottom < top || t.top > bottom) continue;
                meetChains(s, t);
            }
        }
    }

    // The pieces between a segment's splits, each ring's pieces in ring
    // order; consecutive pieces share their vertex, and a ring's last piece
    // ends where its first starts.
    void cutIntoPieces()
    {
        std::sort(splits.begin(), splits.end(), [](const SPLIT &x, const SPLIT &y) {
            return x.segment != y.segment ? x.segment < y.segment : x.t < y.t;
        });
        pool.reset(near, points.size() + splits.size(), size_t(std::count(busy.begin(), busy.end(), 1)) + splits.size());
        pieces.reserve(segments.size() + splits.size());
        size_t split = 0;
        for (size_t r = 0; r + 1 < ring_segments.size(); ++r) {
            ring_pieces.push_back(int32_t(pieces.size()));
            const int32_t begin = ring_segments[r], end = ring_segments[r + 1];
            if (begin == end) continue;
            const P &start = points[size_t(segments[size_t(begin)].a)];
            const int32_t start_id = vertexOf(segments[size_t(begin)].a);
            int32_t from = start_id;
            const auto add = [&](int32_t to) {
                if (to == from) return;
                pieces.push_back({from, to, int32_t(r), -1, -1});
                from = to;
            };
            for (int32_t k = begin; k < end; ++k) {
                for (; split < splits.size() && splits[split].segment == k; ++split) add(pool.idOf(splits[split].p));
                const P &b = points[size_t(segments[size_t(k)].b)];
                add(b.x == start.x && b.y == start.y ? start_id : vertexOf(segments[size_t(k)].b));
            }
            if (from != start_id) add(start_id);
        }
        ring_pieces.push_back(int32_t(pieces.size()));
        degree.assign(pool.size(), 0);
        for (const PIECE &p : pieces) ++degree[size_t(p.u)], ++degree[size_t(p.v)];
    }

    // The vertex of an operand's point: a point that nothing else comes
    // near is a vertex of its own.
    int32_t vertexOf(int32_t point) { return busy[size_t(point)] ? pool.idOf(points[size_t(point)]) : pool.add(points[size_t(point)]); }

    int32_t nextPiece(int32_t k) const
    {
        const int32_t r = pieces[size_t(k)].ring;
        return k + 1 < ring_pieces[size_t(r) + 1] ? k + 1 : ring_pieces[size_t(r)];
    }
    int32_t previousPiece(int32_t k) const
    {
        const int32_t r = pieces[size_t(k)].ring;
        return k > ring_pieces[size_t(r)] ? k - 1 : ring_pieces[size_t(r) + 1] - 1;
    }
    // Whether piece k continues its ring's previous piece through a vertex
    // that nothing else touches, so that both have the same sides.
    bool continuesPrevious(int32_t k) const
    {
        const PIECE &p = pieces[size_t(k)];
        return degree[size_t(p.u)] == 2 && pieces[size_t(previousPiece(k))].u != p.v;
    }

    // Pieces with the same two ends form one group.  A piece with an end
    // that only it and its ring neighbour reach (and that neighbour does
    // not run back over it) is alone; the others are sorted by their ends.
    void groupPieces()
    {
        groups.reserve(pieces.size());
        std::vector<std::pair<uint64_t, int32_t>> &shared = w.shared;
        for (int32_t k = 0; k < int32_t(pieces.size()); ++k) {
            PIECE &p = pieces[size_t(k)];
            const int32_t lo = std::min(p.u, p.v), hi = std::max(p.u, p.v);
            if (continuesPrevious(k) || continuesPrevious(nextPiece(k))) {
                p.group = int32_t(groups.size());
                groups.push_back({lo, hi, k});
            } else {
                shared.emplace_back(uint64_t(uint32_t(lo)) << 32 | uint32_t(hi), k);
            }
        }
        std::sort(shared.begin(), shared.end());
        for (size_t i = 0; i < shared.size(); ++i) {
            PIECE &p = pieces[size_t(shared[i].second)];
            if (i == 0 || shared[i].first != shared[i - 1].first)
                groups.push_back({std::min(p.u, p.v), std::max(p.u, p.v)});
            GROUP &g = groups.back();
            p.group = int32_t(groups.size() - 1);
            p.next_in_group = g.first_piece;
            g.first_piece = shared[i].second;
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

    // Which sides of every piece the result lies on.  Along a run of
    // pieces through vertices that nothing else touches the sides stay the
    // same, so that a ray is cast only where a run starts and for pieces
    // that others share; each result piece then gives one edge.
    void classify()
    {
        sides.assign(pieces.size(), 0);
        for (size_t r = 0; r + 1 < ring_pieces.size(); ++r) {
            const int32_t begin = ring_pieces[r], count = ring_pieces[r + 1] - begin;
            int32_t start = 0;
            while (start < count && continuesPrevious(begin + start)) ++start;
            if (start == count) start = 0;
            for (int32_t n = 0; n < count; ++n) {
                const int32_t k = begin + (start + n) % count;
                if (n > 0 && continuesPrevious(k))
                    sides[size_t(k)] = sides[size_t(previousPiece(k))];
                else if (!(sides[size_t(k)] & SIDES_KNOWN))
                    castRay(pieces[size_t(k)].group);
            }
        }
        edges.reserve(pieces.size());
        for (size_t k = 0; k < pieces.size(); ++k) {
            const PIECE &p = pieces[k];
            if (groups[size_t(p.group)].first_piece != int32_t(k)) continue;
            const bool left = sides[k] & RESULT_LEFT;
            if (left != bool(sides[k] & RESULT_RIGHT)) edges.emplace_back(left ? p.u : p.v, left ? p.v : p.u);
        }
    }

    // The membership of both operands on each side of one group.  Each
    // ring alone bounds what it winds around (so that a ring crossing or
    // touching itself keeps every part it encloses, and a part it winds
    // around twice in opposite senses is a hole); the rings of one operand
    // then combine even-odd.  A ray from the piece's middle across the
    // other pieces (half-open at their ends) gives each ring's winding on
    // the side the ray leaves from; the other side differs by the group's
    // own pieces.
    void castRay(int32_t g)
    {
        const GROUP &G = groups[size_t(g)];
        const P &u = pool.at(G.u), &v = pool.at(G.v);
        const P m{(u.x + v.x) / 2, (u.y + v.y) / 2};
        const double dx = v.x - u.x, dy = v.y - u.y;
        const bool along_x = std::fabs(dy) >= std::fabs(dx);
        // The sense in which a piece crosses the ray.
        const auto sense = [&](const P &a, const P &b) { return along_x ? (b.y > a.y ? 1 : -1) : (b.x > a.x ? 1 : -1); };
        const auto add = [&](int32_t ring, int32_t by) {
            if (!w.listed[size_t(ring)]) w.listed[size_t(ring)] = 1, w.touched.push_back(ring);
            w.winding[size_t(ring)] += by;
        };
        STRIPS &strips = along_x ? w.rows : w.columns;
        if (!strips.built) strips.build(pieces, pool, !along_x);
        const auto [first, last] = strips.at(along_x ? m.y : m.x);
        for (const int32_t *it = first; it != last; ++it) {
            const PIECE &p = pieces[size_t(*it)];
            if (p.group == g) continue;
            const P &a = pool.at(p.u), &b = pool.at(p.v);
            const bool crosses = along_x ? (a.y > m.y) != (b.y > m.y) &&
                                               a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y) > m.x
                                         : (a.x > m.x) != (b.x > m.x) &&
                                               a.y + (m.x - a.x) * (b.y - a.y) / (b.x - a.x) > m.y;
            if (crosses) add(p.ring, sense(a, b));
        }
        bool ray_side[2] = {false, false}, other_side[2] = {false, false};
        // The total winding of the first operand on each side, counted
        // positive about a ring of positive area (a ray along y meets its
        // pieces in the opposite sense to one along x).
        int32_t ray_wound = 0, other_wound = 0;
        const int32_t wound_sign = along_x ? 1 : -1;
        for (int32_t r : w.touched) {
            if (w.winding[size_t(r)] != 0) ray_side[ring_owner[size_t(r)]] ^= true;
            if (ring_owner[size_t(r)] == 0) ray_wound += wound_sign * w.winding[size_t(r)];
        }
        for (int32_t k = G.first_piece; k >= 0; k = pieces[size_t(k)].next_in_group) {
            const PIECE &p = pieces[size_t(k)];
            add(p.ring, sense(pool.at(p.u), pool.at(p.v)));
        }
        for (int32_t r : w.touched) {
            if (w.winding[size_t(r)] != 0) other_side[ring_owner[size_t(r)]] ^= true;
            if (ring_owner[size_t(r)] == 0) other_wound += wound_sign * w.winding[size_t(r)];
            w.winding[size_t(r)] = 0;
            w.listed[size_t(r)] = 0;
        }
        w.touched.clear();
        const bool ray_side_left = along_x ? dy < 0 : dx > 0;
        const bool wound = op == STRAIGHT_OP::WOUND;
        const bool in_ray_side = wound ? ray_wound > 0 : inResult(ray_side[0], ray_side[1]);
        const bool in_other = wound ? other_wound > 0 : inResult(other_side[0], other_side[1]);
        const bool left = ray_side_left ? in_ray_side : in_other, right = ray_side_left ? in_other : in_ray_side;
        for (int32_t k = G.first_piece; k >= 0; k = pieces[size_t(k)].next_in_group) {
            const bool forward = pieces[size_t(k)].u == G.u;
            sides[size_t(k)] = uint8_t(SIDES_KNOWN | ((forward ? left : right) ? RESULT_LEFT : 0) |
                                       ((forward ? right : left) ? RESULT_RIGHT : 0));
        }
    }

    // The out edge at `at` that turns furthest left from the direction d.
    int32_t leftmostOut(const int32_t *begin, const int32_t *end, const std::vector<char> &used, int32_t at,
                        const P &d) const
    {
        if (end - begin == 1) return used[size_t(*begin)] ? -1 : *begin;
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
        std::vector<int32_t> &first_out = w.first_out, &outs = w.outs, &fill = w.fill, &at = w.at, &path = w.path;
        std::vector<char> &used = w.used;
        first_out.assign(pool.size() + 1, 0);
        outs.resize(edges.size());
        for (const auto &e : edges) ++first_out[size_t(e.first) + 1];
        for (size_t v = 0; v < pool.size(); ++v) first_out[v + 1] += first_out[v];
        fill.assign(first_out.begin(), first_out.end() - 1);
        for (size_t e = 0; e < edges.size(); ++e) outs[size_t(fill[size_t(edges[e].first)]++)] = int32_t(e);
        used.assign(edges.size(), 0);
        at.assign(pool.size(), -1);  // a vertex's place on the walk
        STRAIGHT_RINGS rings;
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
                    emit(path.data() + i, path.data() + path.size(), rings);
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

    // Whether b lies on the line from a to c (or a and c coincide, b the
    // tip of a spike).
    bool inLine(const P &a, const P &b, const P &c) const
    {
        const double len = lengthOf(a, c);
        return len == 0 || std::fabs(crossOf(a, c, b)) / len <= near;
    }

    // The ring through the vertices [first, last), without the vertices that
    // lie on the line of their neighbours; nothing when no area is left.
    void emit(const int32_t *first, const int32_t *last, STRAIGHT_RINGS &out) const
    {
        STRAIGHT_RING ring;
        ring.reserve(size_t(last - first));
        for (const int32_t *it = first; it != last; ++it) {
            const P &p = pool.at(*it);
            while (ring.size() >= 2 && inLine(ring[ring.size() - 2], ring.back(), p)) ring.pop_back();
            ring.push_back(p);
        }
        // Where the ring closes, on both sides of its first vertex.
        size_t start = 0;
        for (bool dropped = true; dropped && ring.size() - start >= 3;) {
            dropped = false;
            if (inLine(ring[ring.size() - 2], ring.back(), ring[start]))
                ring.pop_back(), dropped = true;
            else if (inLine(ring.back(), ring[start], ring[start + 1]))
                ++start, dropped = true;
        }
        ring.erase(ring.begin(), ring.begin() + std::ptrdiff_t(start));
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
    thread_local WORKSPACE workspace;
    STRAIGHT_RINGS rings = COMBINER(workspace, op, a, b).run();
    if (workspace.bytes() > WORKSPACE::KEEP_BYTES) workspace = WORKSPACE();
    return rings;
}
