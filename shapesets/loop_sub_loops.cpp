// Cutting a self-crossing loop into simple loops.
//
// findSubLoops tests every pair of elements in ring order.  Neighbours that
// cross (the chords of an inward offset near a corner) are trimmed back to
// the crossing; the first crossing of two elements that are not neighbours
// splits the loop in two: F runs from the start to the crossing and on
// after the second element, S is the stretch between the two crossings.
//
// findSubLoopList searches every piece again until no split is left.  The
// pieces wait on an explicit stack rather than in a recursion, and the
// number of splits is bounded by the loop's size, so a degenerate loop
// (crossings at element ends that cut nothing off) cannot run away: pieces
// left when the budget is spent go into the list as they are.
//
// A loop of straight elements (the raw outline of an offset) is searched
// once: every crossing of two of its elements is found by one sweep, and
// the splits are then made from that table on pieces held as stretches of
// the original elements (PIECE_SPLITTER), in the order and by the rules of
// the search above.  Only the final pieces become loops.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/shape_services.h"
#include "shapesets/loop.h"
#include "shapesets/loop_crossing.h"
#include "shapesets/loop_list.h"
#include "shapesets/planar.h"

namespace {

const char WHERE_SUB_LOOPS[] =
    "LOOP::findSubLoops(LOOP ** first_new_loop_ptr_ptr, LOOP ** second_new_loop_ptr_ptr,Boolean treat_only)const";
const char WHERE_SUB_LIST[] = "LOOP::findSubLoopList( LOOP_LIST ** loop_list_ptr_ptr,Boolean treat_only)";
const char WHERE_LIST_SUB_LIST[] = "LOOP_LIST::findSubLoopList( LOOP_LIST ** loop_list_ptr_ptr)const";
const char WHERE_HALF[] = "LOOP::findHalfLoopList(LOOP * other_loop_ptr )const";

constexpr PARAMETER NEAR_START = 0.001f;
constexpr PARAMETER NEAR_END = 0.999f;

bool inUnit(PARAMETER t) { return t >= 0.0f && t <= 1.0f; }

// Where two elements cross, as the split and trim rules see it.
struct CROSSING_TEST {
    uint16_t count = 0;
    PARAMETER t1[ELMT_XPT_BUFFER];
    PARAMETER t2[ELMT_XPT_BUFFER];
};

bool boxesApart(const FLOAT_BBOX &a, const FLOAT_BBOX &b)
{
    return a.isEmpty() || b.isEmpty() || !bboxesOverlap(a, b);
}

// The crossing test of two elements; boxes that are apart skip the
// intersection (the answer would be none).
CROSSING_TEST testElements(const SHAPE_ELMT &a, const SHAPE_ELMT &b, const FLOAT_BBOX &box_a,
                           const FLOAT_BBOX &box_b)
{
    CROSSING_TEST test;
    if (boxesApart(box_a, box_b))
        return test;
    FLOAT_POINT points[ELMT_XPT_BUFFER];
    int16_t kind;
    a.intersectWith(b, &test.count, &kind, points, test.t1, test.t2);
    return test;
}

// The copy of e trimmed to [from, to]; null when out of memory.
SHAPE_ELMT *piece(const SHAPE_ELMT &e, PARAMETER from, PARAMETER to)
{
    SHAPE_ELMT *made = checkedNew<SHAPE_ELMT>(WHERE_SUB_LOOPS, e);
    if (made)
        made->TrimBasedOnSegment(from, to);
    return made;
}

// Head [0, t] and tail [t, 1] of e; near an end the whole element is one of
// them and the other is null.
bool cutAt(const SHAPE_ELMT &e, PARAMETER t, SHAPE_ELMT **head, SHAPE_ELMT **tail)
{
    *head = *tail = nullptr;
    if (t < NEAR_START)
        *tail = piece(e, 0.0f, 1.0f);
    else if (t > NEAR_END)
        *head = piece(e, 0.0f, 1.0f);
    else {
        *head = piece(e, 0.0f, t);
        if (*head)
            *tail = piece(e, t, 1.0f);
    }
    return !errorPending();
}

// The cached measures no longer describe the elements.
void forgetMeasures(LOOP *loop)
{
    delete[] loop->vertex_ptr;
    loop->vertex_ptr = nullptr;
    loop->vertex_count = 0;
    loop->bbox = FLOAT_BBOX();
    loop->area = 0.0f;
    loop->loop_type = 0;
}

// The pieces of a loop of straight elements, held as stretches of its
// elements until they are final.  Every crossing of two elements is found
// once, by one sweep over their boxes; a piece is then searched by looking
// up the crossings of its stretches (a crossing counts for two stretches
// when it lies on both), trimming crossing neighbours and splitting at the
// first other crossing as findSubLoops does.  The first `clean`
// stretches of a piece were searched against everything after them in the
// piece it came from, so that a search starts after them.
class PIECE_SPLITTER {
public:
    static bool takes(const LOOP &loop)
    {
        if (loop.elementCount() <= 2)
            return false;
        for (SHAPE_ELMT *e : loop.elmt_list_ptr->members()) {
            if (!e->isLine())
                return false;
            const FLOAT_POINT a = e->viewStartPoint(), b = e->viewEndPoint();
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
                return false;
        }
        return true;
    }

    // The loop's elements leave it for the pieces' loops, which go into
    // the list.  Each thread keeps one splitter whose arrays stay allocated
    // from one loop to the next (fresh pages cost more than the search);
    // arrays grown past KEEP_BYTES are given back.
    static void split(const LOOP &loop, LOOP_LIST *list)
    {
        thread_local PIECE_SPLITTER kept;
        thread_local bool in_use = false;
        if (in_use) {
            PIECE_SPLITTER(loop).run(list);
            return;
        }
        in_use = true;
        kept.start(loop);
        kept.run(list);
        if (kept.bytes() > KEEP_BYTES)
            kept = PIECE_SPLITTER();
        in_use = false;
    }

private:
    static constexpr size_t KEEP_BYTES = size_t(8) << 20;

    PIECE_SPLITTER() = default;
    explicit PIECE_SPLITTER(const LOOP &loop) { start(loop); }

    void start(const LOOP &of)
    {
        loop = &of;
        e = of.elmt_list_ptr->members();
    }

    size_t bytes() const
    {
        return e.capacity() * sizeof(SHAPE_ELMT *) + (first_crossing.capacity() + position.capacity()) * sizeof(int32_t) +
               crossings.capacity() * sizeof(CROSSING) + candidates.capacity() * sizeof(candidates[0]) +
               taken.capacity() + cut.capacity() + ends.capacity() * sizeof(ends[0]) +
               whole.stretches.capacity() * sizeof(STRETCH) + runs.capacity() * sizeof(RUN) +
               found.capacity() * sizeof(FOUND) + fill.capacity() * sizeof(int32_t);
    }

    void run(LOOP_LIST *list)
    {
        findCrossings();
        if (errorPending())
            return;
        LOOP *self = const_cast<LOOP *>(loop);
        self->elmt_list_ptr->LINKED_LIST::removeAll();
        forgetMeasures(self);
        taken.assign(e.size(), 0);
        cut.assign(e.size(), 0);
        position.assign(e.size(), -1);
        whole.clean = 0;
        whole.stretches.resize(e.size());
        for (size_t k = 0; k < e.size(); ++k)
            whole.stretches[k] = {int32_t(k), 0.0f, 1.0f};
        shapeBeachBall();
        SPLIT_AT at = search(whole);
        if (at.p < 0)
            addLoop(whole, list);
        // Each split leaves pieces of at least 3 and adds at most two
        // stretches; see findSubLoopList.
        int64_t splits_left = 2 * int64_t(e.size()) + 16;
        std::vector<PIECE> pending;
        if (at.p >= 0 && splitInto(whole, at, pending))
            --splits_left;
        while (!pending.empty() && !errorPending()) {
            PIECE piece = std::move(pending.back());
            pending.pop_back();
            if (splits_left > 0) {
                shapeBeachBall();
                at = search(piece);
                if (at.p >= 0) {
                    if (splitInto(piece, at, pending))
                        --splits_left;
                    continue;
                }
            }
            addLoop(piece, list);
        }
        for (size_t k = 0; k < e.size(); ++k)
            if (!taken[k])
                delete e[k];
    }

    // Element `element` between the parameters [from, to] of its whole.
    struct STRETCH {
        int32_t element;
        PARAMETER from, to;
    };
    struct PIECE {
        std::vector<STRETCH> stretches;
        int32_t clean = 0;
    };
    // Where an element crosses `other`, as parameters of both wholes.
    struct CROSSING {
        int32_t other;
        PARAMETER here, there;
    };
    // The first crossing of stretches p < q that are not neighbours, m and
    // o its parameters on them (and at_p, at_q on the wholes).
    struct SPLIT_AT {
        int32_t p = -1, q = -1;
        PARAMETER m = 0.0f, o = 0.0f, at_p = 0.0f, at_q = 0.0f;
    };

    struct FOUND {
        int32_t i, j;
        PARAMETER ti, tj;
    };
    // A run of connected elements of non-zero length that all go the same
    // way in x and the same way in y (either may stay level): the boxes of
    // two of its elements that do not follow each other cannot even touch,
    // and those that do share their vertex, so that only elements of
    // different runs are tested.
    struct RUN {
        int32_t first, last;  // elements [first, last)
        bool backwards;       // x falls along the run
        float left, right, top, bottom;
    };


    const LOOP *loop = nullptr;
    std::vector<SHAPE_ELMT *> e;
    std::vector<int32_t> first_crossing;  // element k's are crossings[first_crossing[k], first_crossing[k + 1])
    std::vector<CROSSING> crossings;
    std::vector<int32_t> position;  // of each element in the piece searched, -1 when not in it
    std::vector<std::pair<int32_t, const CROSSING *>> candidates;
    std::vector<char> taken;  // the element went into a piece's loop itself
    std::vector<char> cut;    // the element was cut in two by a split
    std::vector<std::pair<FLOAT_POINT, FLOAT_POINT>> ends;  // of each element
    PIECE whole;
    std::vector<RUN> runs;
    std::vector<FOUND> found;
    std::vector<int32_t> fill;

    FLOAT_BBOX boxOf(int32_t k) const
    {
        const FLOAT_POINT &a = ends[size_t(k)].first, &b = ends[size_t(k)].second;
        FLOAT_BBOX box;
        box.top = std::min(a.y, b.y), box.left = std::min(a.x, b.x);
        box.right = std::max(a.x, b.x), box.bottom = std::max(a.y, b.y);
        return box;
    }

    void findRuns()
    {
        runs.clear();
        const int32_t n = int32_t(e.size());
        for (int32_t k = 0; k < n;) {
            RUN r{k, k, false, INFINITY, -INFINITY, INFINITY, -INFINITY};
            int sx = 0, sy = 0;
            for (; k < n; ++k) {
                const FLOAT_POINT &a = ends[size_t(k)].first, &b = ends[size_t(k)].second;
                const int gx = b.x > a.x ? 1 : b.x < a.x ? -1 : 0, gy = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
                const bool zero = gx == 0 && gy == 0;
                if (k > r.first && (zero || !(ends[size_t(k) - 1].second == a) || (gx != 0 && sx != 0 && gx != sx) ||
                                    (gy != 0 && sy != 0 && gy != sy)))
                    break;
                sx = gx != 0 ? gx : sx, sy = gy != 0 ? gy : sy;
                r.left = std::min({r.left, a.x, b.x}), r.right = std::max({r.right, a.x, b.x});
                r.top = std::min({r.top, a.y, b.y}), r.bottom = std::max({r.bottom, a.y, b.y});
                if (zero) {
                    ++k;
                    break;
                }
            }
            r.last = k;
            r.backwards = sx < 0;
            runs.push_back(r);
        }
    }

    // Calls test(i, j) for every element i of run A and j of run B whose
    // boxes overlap or touch.  Both runs list their elements by x, so that
    // one pass along each finds them.
    template <class TEST> void pairRuns(const RUN &A, const RUN &B, TEST &&test) const
    {
        const auto element = [](const RUN &r, int32_t i) { return r.backwards ? r.last - 1 - i : r.first + i; };
        const auto left = [&](int32_t k) { return std::min(ends[size_t(k)].first.x, ends[size_t(k)].second.x); };
        const auto right = [&](int32_t k) { return std::max(ends[size_t(k)].first.x, ends[size_t(k)].second.x); };
        const float from = std::max(A.left, B.left);
        const auto firstFrom = [&](const RUN &r) {
            int32_t lo = 0, hi = r.last - r.first;
            while (lo < hi) {
                const int32_t mid = (lo + hi) / 2;
                if (right(element(r, mid)) < from)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        };
        const int32_t na = A.last - A.first, nb = B.last - B.first;
        int32_t j0 = firstFrom(B);
        for (int32_t i = firstFrom(A); i < na; ++i) {
            const int32_t s = element(A, i);
            const float sl = left(s), sr = right(s);
            if (sl > B.right)
                break;
            while (j0 < nb && right(element(B, j0)) < sl)
                ++j0;
            const FLOAT_BBOX sb = boxOf(s);
            for (int32_t j = j0; j < nb; ++j) {
                const int32_t t = element(B, j);
                if (left(t) > sr)
                    break;
                const FLOAT_BBOX tb = boxOf(t);
                if (tb.bottom < sb.top || tb.top > sb.bottom)
                    continue;
                if (!test(std::min(s, t), std::max(s, t)))
                    return;
            }
        }
    }

    void findCrossings()
    {
        const int32_t n = int32_t(e.size());
        ends.resize(e.size());
        for (size_t k = 0; k < e.size(); ++k)
            ends[k] = {e[k]->viewStartPoint(), e[k]->viewEndPoint()};
        found.clear();
        const auto test = [&](int32_t i, int32_t j) {
            // Neighbours that share their vertex meet there only (or overlap
            // along one line, which no rule acts on): nothing to record.
            if ((j == i + 1 && ends[size_t(i)].second == ends[size_t(j)].first) ||
                (i == 0 && j == n - 1 && ends[size_t(j)].second == ends[size_t(i)].first))
                return true;
            const CROSSING_TEST c = testElements(*e[size_t(i)], *e[size_t(j)], boxOf(i), boxOf(j));
            if (errorPending())
                return false;
            if (c.count == 1 && inUnit(c.t1[0]) && inUnit(c.t2[0]))
                found.push_back({i, j, c.t1[0], c.t2[0]});
            return true;
        };
        findRuns();
        std::sort(runs.begin(), runs.end(), [](const RUN &x, const RUN &y) { return x.left < y.left; });
        for (size_t a = 0; a < runs.size() && !errorPending(); ++a)
            for (size_t b = a + 1; b < runs.size() && runs[b].left <= runs[a].right && !errorPending(); ++b)
                if (!(runs[b].bottom < runs[a].top || runs[b].top > runs[a].bottom))
                    pairRuns(runs[a], runs[b], test);
        if (errorPending())
            return;
        first_crossing.assign(e.size() + 1, 0);
        for (const FOUND &f : found)
            ++first_crossing[size_t(f.i) + 1], ++first_crossing[size_t(f.j) + 1];
        for (size_t k = 0; k < e.size(); ++k)
            first_crossing[k + 1] += first_crossing[k];
        crossings.resize(size_t(first_crossing[e.size()]));
        fill.assign(first_crossing.begin(), first_crossing.end() - 1);
        for (const FOUND &f : found) {
            crossings[size_t(fill[size_t(f.i)]++)] = {f.j, f.ti, f.tj};
            crossings[size_t(fill[size_t(f.j)]++)] = {f.i, f.tj, f.ti};
        }
    }

    // The parameter on the stretch of a point at t on its whole; false
    // when it lies outside the stretch.
    static bool within(const STRETCH &s, PARAMETER t, PARAMETER *on)
    {
        if (!(s.to > s.from))
            return false;
        *on = (t - s.from) / (s.to - s.from);
        return inUnit(*on);
    }

    // Trims crossing neighbours from the first unsearched stretch on and
    // answers the first crossing of two stretches that are not neighbours.
    SPLIT_AT search(PIECE &piece)
    {
        std::vector<STRETCH> &st = piece.stretches;
        const int32_t n = int32_t(st.size());
        for (int32_t k = 0; k < n; ++k)
            position[size_t(st[size_t(k)].element)] = k;
        SPLIT_AT found;
        for (int32_t p = piece.clean; p < n && found.p < 0; ++p) {
            candidates.clear();
            const int32_t element = st[size_t(p)].element;
            for (int32_t c = first_crossing[size_t(element)]; c < first_crossing[size_t(element) + 1]; ++c) {
                const int32_t q = position[size_t(crossings[size_t(c)].other)];
                if (q > p)
                    candidates.emplace_back(q, &crossings[size_t(c)]);
            }
            std::sort(candidates.begin(), candidates.end(),
                      [](const auto &x, const auto &y) { return x.first < y.first; });
            for (auto [q, c] : candidates) {
                STRETCH &h = st[size_t(p)], &l = st[size_t(q)];
                PARAMETER cm, co;
                if (!within(h, c->here, &cm) || !within(l, c->there, &co))
                    continue;
                if (q == p + 1) {
                    if (cm < NEAR_END)
                        h.to = c->here;
                    if (co > NEAR_START)
                        l.from = c->there;
                } else if (p == 0 && q == n - 1) {
                    if (cm > NEAR_START)
                        h.from = c->here;
                    if (co < NEAR_END)
                        l.to = c->there;
                } else {
                    found = {p, q, cm, co, c->here, c->there};
                    break;
                }
            }
        }
        for (const STRETCH &s : st)
            position[size_t(s.element)] = -1;
        return found;
    }

    // The two pieces of a split, as findSubLoops makes them: F runs from
    // the start to the crossing and on after the second stretch, S is the
    // stretch between; a cut near an end leaves the whole stretch on one
    // side.  Pieces of fewer than 3 stretches are dropped; the others wait,
    // F on top.  True when any was kept.
    bool splitInto(const PIECE &piece, const SPLIT_AT &at, std::vector<PIECE> &pending)
    {
        const std::vector<STRETCH> &st = piece.stretches;
        const auto cutAt = [this](const STRETCH &s, PARAMETER t, PARAMETER at_whole, std::vector<STRETCH> &head_to,
                                  std::vector<STRETCH> &tail_to) {
            if (t < NEAR_START) {
                tail_to.push_back(s);
            } else if (t > NEAR_END) {
                head_to.push_back(s);
            } else {
                head_to.push_back({s.element, s.from, at_whole});
                tail_to.push_back({s.element, at_whole, s.to});
                cut[size_t(s.element)] = 1;
            }
        };
        PIECE first, second;
        first.clean = at.p;
        first.stretches.assign(st.begin(), st.begin() + at.p);
        std::vector<STRETCH> &f = first.stretches, &s = second.stretches;
        cutAt(st[size_t(at.p)], at.m, at.at_p, f, s);
        s.insert(s.end(), st.begin() + at.p + 1, st.begin() + at.q);
        cutAt(st[size_t(at.q)], at.o, at.at_q, s, f);
        f.insert(f.end(), st.begin() + at.q + 1, st.end());
        bool kept = false;
        for (PIECE *made : {&second, &first})
            if (made->stretches.size() >= 3)
                pending.push_back(std::move(*made)), kept = true;
        return kept;
    }

    // A piece that needs no split goes into the list as a loop.  An element
    // that was never cut has this one stretch only: it goes in itself,
    // trimmed where neighbours crossed; the stretches of cut elements are
    // trimmed copies.
    void addLoop(const PIECE &piece, LOOP_LIST *list)
    {
        LOOP *made = checkedNew<LOOP>(WHERE_SUB_LIST);
        if (made == nullptr)
            return;
        for (const STRETCH &s : piece.stretches) {
            const size_t k = size_t(s.element);
            const bool whole = s.from == 0.0f && s.to == 1.0f;
            SHAPE_ELMT *elmt = cut[k] ? checkedNew<SHAPE_ELMT>(WHERE_SUB_LIST, *e[k]) : e[k];
            if (!cut[k])
                taken[k] = 1;
            if (elmt != nullptr && !whole)
                elmt->TrimBasedOnSegment(s.from, s.to);
            made->addAShapeElmt(&elmt);
            delete elmt;
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                delete made;
                return;
            }
        }
        list->_addLoopIfValid(&made);
        if (made != nullptr) {
            NESTED_LEVEL cleanup;
            delete made;
        }
    }
};

} // namespace

void LOOP::findSubLoops(LOOP **first_new_loop_ptr_ptr, LOOP **second_new_loop_ptr_ptr, Boolean treat_only) const
{
    CALL_GUARD guard;
    *first_new_loop_ptr_ptr = nullptr;
    *second_new_loop_ptr_ptr = nullptr;
    const int32_t n = elementCount();
    if (n <= 2)
        return;
    std::vector<SHAPE_ELMT *> e = elmt_list_ptr->members();
    std::vector<FLOAT_BBOX> box = elmt_list_ptr->elementBoxes();

    int32_t split_i = -1, split_j = -1;
    PARAMETER m = 0.0f, o = 0.0f;
    bool trimmed = false;
    // Boxes only shrink as elements are trimmed, so the pairs whose boxes
    // overlap now include every pair that can still cross.
    for (auto [i, j] : overlappingBoxPairs(box, {}, true)) {
        CROSSING_TEST c = testElements(*e[i], *e[j], box[i], box[j]);
        if (errorPending())
            return;
        if (c.count == 0 || !inUnit(c.t1[0]) || !inUnit(c.t2[0]))
            continue;
        const bool next = j == i + 1, ring = i == 0 && j == n - 1;
        if (c.count == 1) {
            PARAMETER cm = c.t1[0], co = c.t2[0];
            if (next) {
                if (cm < NEAR_END)
                    e[i]->TrimBasedOnSegment(0.0f, cm), trimmed = true;
                if (co > NEAR_START)
                    e[j]->TrimBasedOnSegment(co, 1.0f), trimmed = true;
            } else if (ring) {
                if (cm > NEAR_START)
                    e[i]->TrimBasedOnSegment(cm, 1.0f), trimmed = true;
                if (co < NEAR_END)
                    e[j]->TrimBasedOnSegment(0.0f, co), trimmed = true;
            } else if (!treat_only) {
                split_i = i, split_j = j, m = cm, o = co;
                break;
            }
            if (errorPending())
                return;
            e[i]->viewBBox(&box[i]);
            e[j]->viewBBox(&box[j]);
        } else if (c.count == 2 && (!e[i]->isLine() || !e[j]->isLine())) {
            int first = c.t1[1] < c.t1[0] ? 1 : 0;
            PARAMETER cm = c.t1[first], co = c.t2[first];
            bool joint = (cm >= NEAR_END && co <= NEAR_START) || (co >= NEAR_END && cm <= NEAR_START);
            if (next && joint)
                cm = c.t1[1 - first], co = c.t2[1 - first];
            if (inUnit(cm) && inUnit(co) && !treat_only) {
                split_i = i, split_j = j, m = cm, o = co;
                break;
            }
        }
    }
    LOOP *self = const_cast<LOOP *>(this);
    if (trimmed)
        forgetMeasures(self);
    if (split_i < 0)
        return;

    SHAPE_ELMT *h = e[split_i], *l = e[split_j];
    SHAPE_ELMT *h_head, *h_tail, *l_head, *l_tail;
    LOOP *F = nullptr, *S = nullptr;
    auto cleanUp = [&]() {
        NESTED_LEVEL cleanup;
        delete h_head;
        delete h_tail;
        delete l_head;
        delete l_tail;
        delete F;
        delete S;
    };
    h_head = h_tail = l_head = l_tail = nullptr;
    if (!cutAt(*h, m, &h_head, &h_tail) || !cutAt(*l, o, &l_head, &l_tail) ||
        (F = checkedNew<LOOP>(WHERE_SUB_LOOPS)) == nullptr || (S = checkedNew<LOOP>(WHERE_SUB_LOOPS)) == nullptr) {
        cleanUp();
        return;
    }

    // The elements leave this loop one by one; h and l are replaced by their
    // pieces and destroyed.
    elmt_list_ptr->LINKED_LIST::removeAll();
    forgetMeasures(self);
    bool into_first = true;
    for (SHAPE_ELMT *elmt : e) {
        LOOP *here = into_first ? F : S, *there = into_first ? S : F;
        if (elmt == h || elmt == l) {
            here->addAShapeElmt(elmt == h ? &h_head : &l_head);
            there->addAShapeElmt(elmt == h ? &h_tail : &l_tail);
            delete elmt;
            into_first = !into_first;
        } else {
            SHAPE_ELMT *moved = elmt;
            here->addAShapeElmt(&moved);
            if (moved)
                delete moved;
        }
    }
    if (errorPending()) {
        cleanUp();
        return;
    }
    auto keep = [](LOOP *loop, LOOP **out) {
        if (loop->elementCount() >= 3) {
            loop->attachElmts();
            *out = loop;
        } else {
            delete loop;
        }
    };
    keep(F, first_new_loop_ptr_ptr);
    keep(S, second_new_loop_ptr_ptr);
}

void LOOP::findSubLoopList(LOOP_LIST **loop_list_ptr_ptr, Boolean treat_only) const
{
    CALL_GUARD guard;
    if (*loop_list_ptr_ptr == nullptr) {
        *loop_list_ptr_ptr = checkedNew<LOOP_LIST>(WHERE_SUB_LIST);
        if (*loop_list_ptr_ptr == nullptr)
            return;
    }
    LOOP_LIST *list = *loop_list_ptr_ptr;
    if (!treat_only && PIECE_SPLITTER::takes(*this)) {
        PIECE_SPLITTER::split(*this, list);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete list;
            *loop_list_ptr_ptr = nullptr;
        }
        return;
    }
    std::vector<LOOP *> pending;
    auto fail = [&]() {
        NESTED_LEVEL cleanup;
        for (LOOP *p : pending)
            delete p;
        delete list;
        *loop_list_ptr_ptr = nullptr;
    };
    // Each split adds at most two elements and leaves pieces of at least 3,
    // so a loop of n elements needs fewer than n splits; the margin covers
    // cuts at element ends.
    int64_t splits_left = 2 * int64_t(elementCount()) + 16;

    // Splits `loop` once; the pieces wait on the stack.  True when it was
    // split.
    auto splitOnce = [&](const LOOP *loop) -> bool {
        shapeBeachBall();
        LOOP *first = nullptr, *second = nullptr;
        loop->findSubLoops(&first, &second, treat_only);
        if (errorPending())
            return false;
        if (second)
            pending.push_back(second);
        if (first)
            pending.push_back(first);
        if (first || second) {
            --splits_left;
            return true;
        }
        return loop->elementCount() == 0;
    };

    if (!splitOnce(this)) {
        if (errorPending())
            return fail();
        list->_addAtEnd(*const_cast<LOOP *>(this));
        if (errorPending())
            return fail();
    }
    while (!pending.empty()) {
        LOOP *loop = pending.back();
        pending.pop_back();
        bool split = splits_left > 0 && !treat_only && splitOnce(loop);
        if (errorPending()) {
            delete loop;
            return fail();
        }
        if (split) {
            delete loop;
            continue;
        }
        list->_addLoopIfValid(&loop);
        if (errorPending()) {
            delete loop;
            return fail();
        }
    }
}

void LOOP_LIST::findSubLoopList(LOOP_LIST **loop_list_ptr_ptr) const
{
    CALL_GUARD guard;
    if (count() == 0)
        return;
    if (*loop_list_ptr_ptr == nullptr) {
        *loop_list_ptr_ptr = checkedNew<LOOP_LIST>(WHERE_LIST_SUB_LIST);
        if (*loop_list_ptr_ptr == nullptr)
            return;
    }
    for (LOOP *loop : members()) {
        loop->findSubLoopList(loop_list_ptr_ptr, FALSE);
        if (errorPending()) {
            if (*loop_list_ptr_ptr) {
                NESTED_LEVEL cleanup;
                delete *loop_list_ptr_ptr;
                *loop_list_ptr_ptr = nullptr;
            }
            return;
        }
    }
}

void LOOP::findHalfLoopList(LOOP *other_loop_ptr, LOOP_CROSSING_LIST *crossings) const
{
    CALL_GUARD guard;
    if (elementCount() == 0 || other_loop_ptr == nullptr || other_loop_ptr->elementCount() == 0)
        return;
    auto record = [&](SHAPE_ELMT *a, PARAMETER ta, SHAPE_ELMT *b, PARAMETER tb) {
        LOOP_CROSSING *made = checkedNew<LOOP_CROSSING>(WHERE_HALF, &a, &ta, &b, &tb);
        if (made == nullptr)
            return false;
        crossings->_addAtEnd(&made);
        if (made) {
            NESTED_LEVEL cleanup;
            delete made;
            return false;
        }
        return true;
    };
    for (SHAPE_ELMT *a : elmt_list_ptr->members()) {
        FLOAT_BBOX box_a;
        a->viewBBox(&box_a);
        for (SHAPE_ELMT *b : other_loop_ptr->elmt_list_ptr->members()) {
            FLOAT_BBOX box_b;
            b->viewBBox(&box_b);
            CROSSING_TEST c = testElements(*a, *b, box_a, box_b);
            if (errorPending())
                return;
            if (c.count == 1 && inUnit(c.t1[0]) && inUnit(c.t2[0])) {
                if (!record(a, c.t1[0], b, c.t2[0]))
                    return;
            } else if (c.count == 2 && inUnit(c.t1[0]) && inUnit(c.t2[0])) {
                int first = c.t1[1] < c.t1[0] ? 1 : 0;
                if (!record(a, c.t1[first], b, c.t2[first]) || !record(a, c.t1[1 - first], b, c.t2[1 - first]))
                    return;
            }
        }
    }
}
