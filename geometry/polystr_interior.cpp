// Interior of a polygon string: the scan converter that fills every outline
// of the system (curved shapes fill through a polygon copy of themselves).
//
// The rule is even-odd over straight edges between the knots, each loop
// closed back to its first knot whatever the closed flag says.  Edges are
// scaled down by the reduction factor, sorted by their top row and swept
// downwards: an edge joins the active set at its top row and leaves after
// its bottom, so a row costs only the edges that cross it.  Each pixel row
// is sampled on t rows (4 with edge smoothing, 1 without); on each sample
// row the spans between pairs of sorted crossings are added exactly across
// the pixels they cover (partial pixels at both ends), so coverage is
// analytic horizontally and averaged over the sample rows vertically.  A
// smoothed pixel's byte is its coverage truncated, full when the coverage
// falls short of full by less than a sixteenth of a level.
//
// Two outputs: runs of non-zero coverage appended to a pixel-vector list,
// in slices as big as its bucket (a call that fills the bucket keeps its
// place inside the row and continues there), or one byte per pixel into a
// caller's raster in one call.
//
// Refused: a pass not opened by initForLoadInterior after the last one
// finished (-7113).  Non-number knots give no crossings; the sweep never
// runs past the bottom of window 2, so edges far outside it cost nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/polystr.h"
#include "geometry/strline.h"
#include "kernels/float_guard.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

const char W_INIT[] = "POLYSTR::initForLoadInterior( int reduce_fact )";
const char W_POLYSTR_INTERIOR_LOAD[] = "POLYSTR::_loadInterior( void *bucket_ptr, Boolean *is_complete_ptr )";
const char W_ROWS[] = "POLYSTR::__loadSubSampleTill( void *bucket_ptr, const long till_row, "
                      "const int scale_factor, Boolean& is_bucket_full )";

// A crossing that lands within this of a pixel boundary counts as on it.
constexpr float CROSSING_GUARD = 2.384185791015625e-07f;
// Crossings closer than this raise the near flag; a facet's spans whose
// ends lie closer than the merge distance are joined.
constexpr float NEAR_DISTANCE = 1.0f;
constexpr float MERGE_DISTANCE = 0.1f;
// A smoothed pixel short of full coverage by less than this (a sixteenth
// of a level) is full.  A box drawn by dragging keeps its far edge 0.0001
// pixel inside the last pixel it includes, so that its box names no pixel
// beyond; truncated, that hair (0.0255 of a level, twice that for a pixel
// inset on both sides) would take a whole level off every pixel of the
// box's far column, and an effect through the box would reach that column
// at 254 / 255.
constexpr float FULL_COVERAGE_SLACK = 0.0625f;

// Work storage of the passes: one sample row's crossings, and one row's
// coverage as partial pixels plus a difference array of whole-pixel runs
// (a run adds its weight at its first pixel and takes it off after its
// last), with the range of columns touched.  Nothing in them survives from
// one call to the next, so passes of several shapes may interleave; the
// conversion of a row leaves them cleared.
std::vector<float> &crossingBuffer()
{
    static std::vector<float> buffer;
    return buffer;
}
struct ROW_COVERAGE {
    std::vector<float> partial;
    std::vector<float> runs;  // one longer than the row
    int64_t lo = 0, hi = -1;
    void fit(int32_t len)
    {
        if (partial.size() < size_t(len)) partial.resize(size_t(len), 0.0f);
        if (runs.size() < size_t(len) + 1) runs.resize(size_t(len) + 1, 0.0f);
    }
    void touch(int64_t from, int64_t to)
    {
        lo = std::min(lo, from);
        hi = std::max(hi, to);
    }
};
ROW_COVERAGE &coverageRow()
{
    static ROW_COVERAGE row;
    return row;
}

// A window side divided by the reduction factor.
int32_t reduceSide(int32_t side, float scale) { return truncToInt32(double(float(side) * scale)); }

BBOX reduceBox(const BBOX &box, int32_t reduce_fact)
{
    if (box.isEmpty()) return BBOX(0, 0, -1, -1);
    const float s = float(1.0 / double(reduce_fact));
    return BBOX(reduceSide(box.top, s), reduceSide(box.left, s), reduceSide(box.right, s),
                reduceSide(box.bottom, s));
}

// The sweep steps its y as a float: beyond 2^24 a step of one row no longer
// changes it, so a pass never reaches past that many rows from the origin.
constexpr int32_t FLOAT_ROW_LIMIT = 1 << 24;

BBOX withinFloatRows(const BBOX &box)
{
    if (box.isEmpty()) return box;
    return BBOX(std::max(box.top, -FLOAT_ROW_LIMIT), box.left, box.right, std::min(box.bottom, FLOAT_ROW_LIMIT));
}

int32_t boxWidth(const BBOX &box) { return box.isEmpty() ? 0 : int32_t(std::min<int64_t>(int64_t(box.right) - box.left + 1, INT32_MAX)); }

// The pixel row holding y: rounded down, so that a shape above the origin
// starts on the row that holds its top, as it does below it.
int32_t rowOf(double y) { return truncToInt32(std::floor(y)); }

// The pixel column holding x (floor, in 64 bits so that far crossings
// cannot wrap).
int64_t pixelOf(float x)
{
    const double v = std::floor(double(x) + double(CROSSING_GUARD));
    constexpr double FAR = 4.0e18;
    return v > FAR ? int64_t(FAR) : v < -FAR ? -int64_t(FAR) : int64_t(v);
}

// The first column from `from` on (up to `end`) whose byte is not zero,
// or is zero: eight bytes are looked at together where they can be.
int32_t firstNonZero(const unsigned char *row, int32_t from, int32_t end)
{
    int32_t j = from;
    for (; j + 8 <= end; j += 8) {
        uint64_t word = 0;
        std::memcpy(&word, row + j, 8);
        if (word != 0) break;
    }
    while (j < end && row[j] == 0) ++j;
    return j;
}

int32_t firstZero(const unsigned char *row, int32_t from, int32_t end)
{
    constexpr uint64_t LOW = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    int32_t k = from;
    for (; k + 8 <= end; k += 8) {
        uint64_t word = 0;
        std::memcpy(&word, row + k, 8);
        // Non-zero exactly when some byte of the word is zero.
        if (((word - LOW) & ~word & HIGH) != 0) break;
    }
    while (k < end && row[k] != 0) ++k;
    return k;
}

} // namespace

// ---------------------------------------------------------------------------
// The pass

void POLYSTR::freeInteriorPass()
{
    delete edges;
    edges = nullptr;
    activeEdges.clear();
    activeEdges.shrink_to_fit();
    std::vector<int32_t>().swap(edgeTops);
    std::vector<unsigned char>().swap(rowBuffer);
    rowPtr = nullptr;
    raster = nullptr;
}

void POLYSTR::initForLoadInterior(int32_t reduce_fact)
{
    CALL_GUARD guard;
    GEOM_COMP::initForLoadInterior(reduce_fact);
    freeInteriorPass();
    interiorPass = InteriorPass::PREPARED;
    windowReduced = FALSE;
    const int32_t r = reduce_fact < 1 ? 1 : reduce_fact;
    const float s = float(1.0 / double(r));

    const int32_t n = viewKnotCount();
    if (viewKnotArray() == nullptr || n < 1) return;
    edges = new (std::nothrow) STRLINE_ARRAY(n);
    if (edges == nullptr || edges->viewCount() != n) {
        delete edges;
        edges = nullptr;
        if (!errorPending()) reportOutOfMemory(W_INIT);
        return;
    }
    // Every loop is closed: the edge after a loop's last knot goes back to
    // the loop's first.
    const std::vector<uint32_t> sizes = loopSizes();
    auto scaled = [&](int32_t i) {
        FLOAT_POINT p = viewKnot(i);
        p.x *= s;
        p.y *= s;
        return p;
    };
    struct EDGE_KEY {
        int32_t minY, maxY;
        FLOAT_POINT a, b;
    };
    std::vector<EDGE_KEY> keys(static_cast<size_t>(n));
    int32_t loopStart = 0;
    size_t loop = 0;
    int32_t loopEnd = sizes.empty() ? n - 1 : int32_t(sizes[0]) - 1;
    for (int32_t i = 0; i < n; ++i) {
        while (i > loopEnd && loop + 1 < sizes.size()) {
            ++loop;
            loopStart = loopEnd + 1;
            loopEnd = loopStart + int32_t(sizes[loop]) - 1;
        }
        const int32_t endKnot = (i >= loopEnd) ? loopStart : i + 1;
        EDGE_KEY &k = keys[size_t(i)];
        k.a = scaled(i);
        k.b = scaled(endKnot >= n ? 0 : endKnot);
        k.minY = rowOf(std::fmin(k.a.y, k.b.y));
        k.maxY = rowOf(std::fmax(k.a.y, k.b.y));
    }
    // Sorted by top row, then bottom row, on keys taken once, the lines
    // set in that order.
    std::sort(keys.begin(), keys.end(), [](const EDGE_KEY &p, const EDGE_KEY &q) {
        if (p.minY != q.minY) return p.minY < q.minY;
        return p.maxY < q.maxY;
    });
    edgeTops.resize(size_t(n));
    sweepMaxY = -HUGE_VALF;
    for (int32_t i = 0; i < n; ++i) {
        STRLINE *edge = nullptr;
        edges->viewStrline(i, &edge);
        const EDGE_KEY &k = keys[size_t(i)];
        edge->set(k.a, k.b);
        edgeTops[size_t(i)] = k.minY;
        const float maxY = std::fmax(k.a.y, k.b.y);
        if (maxY > sweepMaxY) sweepMaxY = maxY;
    }
}

void POLYSTR::setInteriorBBox(const BBOX &box)
{
    GEOM_COMP::setInteriorBBox(box);
    if (interiorPass == InteriorPass::IDLE) return;
    interiorPass = InteriorPass::PREPARED;
    windowReduced = FALSE;
    rowCursor = 0;
    rowEnd = -1;
}

void POLYSTR::endLoadInterior()
{
    GEOM_COMP::endLoadInterior();
    freeInteriorPass();
    interiorPass = InteriorPass::IDLE;
}

void POLYSTR::reduceInteriorWindow(int32_t reduce_fact)
{
    // Once per pass: a call that resumes after a full bucket must not
    // divide the window again.
    if (windowReduced) return;
    passWindow = withinFloatRows(reduceBox(windows[INTERIOR_WINDOW], reduce_fact));
    windowReduced = TRUE;
}

void POLYSTR::loadInterior(PIX_VEC_LIST *bucket, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    if (!keepBucket) bucket->empty();
    *is_complete_ptr = TRUE;
    int32_t f = bucket->viewXStep();
    if (f < 1) f = 1;
    bucketKind = POLYSTR_BUCKET_PIX_VEC;
    reduceInteriorWindow(f);
    _loadInterior(bucket, f, is_complete_ptr);
    if (errorPending()) bucket->empty();
}

void POLYSTR::loadInterior(Otype, char *out, const BBOX &raster_box, const int &reduce_fact)
{
    CALL_GUARD guard;
    const int32_t r = reduce_fact < 1 ? 1 : reduce_fact;
    if (!windowReduced) {
        const BBOX &w = windows[INTERIOR_WINDOW];
        const BBOX clipped(std::max(w.top, raster_box.top), std::max(w.left, raster_box.left),
                           std::min(w.right, raster_box.right), std::min(w.bottom, raster_box.bottom));
        passWindow = reduceBox(clipped, r);
        windowReduced = TRUE;
    }
    bucketKind = POLYSTR_BUCKET_RASTER;
    rasterBox = reduceBox(raster_box, r);
    // The window may reach a pixel past the raster where the two boxes
    // were divided with different truncations.
    passWindow = withinFloatRows(BBOX(std::max(passWindow.top, rasterBox.top), std::max(passWindow.left, rasterBox.left),
                                      std::min(passWindow.right, rasterBox.right),
                                      std::min(passWindow.bottom, rasterBox.bottom)));
    raster = reinterpret_cast<unsigned char *>(out);
    // Rows and columns the sweep never reaches are outside the shape: the
    // whole raster is written, not only the covered rows.
    if (!rasterBox.isEmpty())
        std::memset(raster, 0, size_t(boxWidth(rasterBox)) * size_t(rasterBox.bottom - rasterBox.top + 1));
    Boolean complete = TRUE;
    _loadInterior(out, r, &complete);
    raster = nullptr;
}

void POLYSTR::_loadInterior(void *bucket, int32_t reduce_fact, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    const int32_t n = viewKnotCount();
    if (interiorPass == InteriorPass::DONE || interiorPass == InteriorPass::IDLE) {
        reportError(ERR_POLYSTR_INTERIOR_INIT, "loadInterior(...) has not been initialized", W_POLYSTR_INTERIOR_LOAD);
        return;
    }
    if (edges == nullptr || passWindow.isEmpty() || n < 1) return;  // stays prepared

    if (interiorPass == InteriorPass::PREPARED) {
        interiorPass = InteriorPass::RUNNING;
        rowCursor = 0;
        rowEnd = -1;
        nextEdge = 0;
        activeEdges.clear();
        sweepY = float(edgeTops[0]);
    }
    if (bucketKind == POLYSTR_BUCKET_PIX_VEC && rowBuffer.size() < size_t(boxWidth(passWindow)))
        rowBuffer.assign(size_t(boxWidth(passWindow)), 0);

    // A row left part way by a full bucket goes out first, at its own y.
    if (rowCursor <= rowEnd && bucketKind == POLYSTR_BUCKET_PIX_VEC) {
        if (!emitRow(static_cast<PIX_VEC_LIST *>(bucket), reduce_fact)) {
            *is_complete_ptr = FALSE;
            return;
        }
        if (errorPending()) {
            endLoadInterior();
            return;
        }
    }

    // The sweep ends at the last edge or the window's bottom, whichever
    // comes first.
    while (sweepY <= sweepMaxY && sweepY <= float(passWindow.bottom)) {
        while (nextEdge < n && float(edgeTops[size_t(nextEdge)]) == sweepY) {
            STRLINE *edge = nullptr;
            edges->viewStrline(nextEdge, &edge);
            activeEdges.push_back(edge);
            ++nextEdge;
        }
        double till = double(sweepMaxY) + 1.0;
        if (nextEdge < n) till = double(edgeTops[size_t(nextEdge)]);
        Boolean full = FALSE;
        __loadSubSampleTill(bucket, rowOf(till), reduce_fact, full);
        if (errorPending()) {
            endLoadInterior();
            return;
        }
        if (full) {
            *is_complete_ptr = FALSE;
            return;
        }
    }
    interiorPass = InteriorPass::DONE;
    activeEdges.clear();
    std::vector<unsigned char>().swap(rowBuffer);
    rowPtr = nullptr;
}

// ---------------------------------------------------------------------------
// Rows

void POLYSTR::__loadSubSampleTill(void *bucket, int32_t till_row, int32_t reduce_fact, Boolean &full)
{
    full = FALSE;
    const int32_t L = passWindow.left;
    const int32_t R = passWindow.right;
    const int32_t len = boxWidth(passWindow);
    int32_t t = viewSubSampling();
    if (t < 1) t = 1;
    const float d = 1.0f / float(t);
    const float w = d * 255.0f;
    ROW_COVERAGE &coverage = coverageRow();
    coverage.fit(len);
    std::vector<float> &crossings = crossingBuffer();
    if (crossings.size() < size_t(3 * int64_t(viewKnotCount()))) crossings.resize(size_t(3 * int64_t(viewKnotCount())));

    if (float(passWindow.top) > sweepY) sweepY = float(passWindow.top);
    const int32_t last = std::min(passWindow.bottom, till_row - 1);
    const bool smooth = t != 1 && isAntiAliased();
    while (sweepY <= float(last)) {
        rowCursor = L;
        rowEnd = R;
        rowHasCoverage = FALSE;
        if (bucketKind == POLYSTR_BUCKET_RASTER) {
            // The raster was cleared when the pass began; rowPtr[j] is
            // column L + j.
            rowCursor = std::max(L, rasterBox.left);
            const int64_t stride = boxWidth(rasterBox);
            rowPtr = raster + (int64_t(sweepY) - rasterBox.top) * stride + (int64_t(L) - rasterBox.left);
        } else if (bucketKind == POLYSTR_BUCKET_PIX_VEC) {
            rowPtr = rowBuffer.data();
        } else {
            reportError(ERR_POLYSTR_BUCKET_KIND, "Unknown Bucket type", W_ROWS);
            return;
        }
        coverage.lo = len;
        coverage.hi = -1;

        sweepY += d / 2.0f;
        for (int32_t s = 0; s < t; ++s) {
            int32_t count = 0;
            _computeCrossings(count, d);
            for (int32_t i = 0; i + 1 < count; i += 2) addSpan(crossings[size_t(i)], crossings[size_t(i) + 1], w);
            sweepY += d;
        }
        sweepY -= d / 2.0f;

        if (!rowHasCoverage || coverage.lo > coverage.hi) {
            rowCursor = rowEnd + 1;
            continue;
        }
        // Coverage to bytes over the touched columns, clearing as it goes.
        float running = 0.0f;
        float *partial = coverage.partial.data();
        float *runs = coverage.runs.data();
        const auto byteOf = [smooth](float c) -> unsigned char {
            if (smooth)
                return c >= 255.0f - FULL_COVERAGE_SLACK ? 255 : (c > 0.0f ? static_cast<unsigned char>(c) : 0);
            return c >= 127.5f ? 255 : 0;
        };
        for (int64_t j = coverage.lo; j <= coverage.hi;) {
            // Inside a run nothing starts or ends: eight columns whose
            // partial and run entries are all zero keep the running sum,
            // so they share one byte.
            if (j + 8 <= coverage.hi + 1) {
                // Zero of either sign: no bit set but the sign.
                uint32_t r[8], p[8], bits = 0;
                std::memcpy(r, runs + j, sizeof r);
                std::memcpy(p, partial + j, sizeof p);
                for (int t = 0; t < 8; ++t) bits |= r[t] | p[t];
                if ((bits & 0x7fffffffu) == 0) {
                    std::memset(rowPtr + j, byteOf(running), 8);
                    j += 8;
                    continue;
                }
            }
            running += runs[j];
            const float c = partial[j] + running;
            partial[j] = 0.0f;
            runs[j] = 0.0f;
            rowPtr[j] = byteOf(c);
            ++j;
        }
        runs[coverage.hi + 1] = 0.0f;
        if (bucketKind == POLYSTR_BUCKET_RASTER) {
            rowCursor = rowEnd + 1;
            continue;
        }
        rowCursor = L + int32_t(coverage.lo);
        rowEnd = L + int32_t(coverage.hi);
        if (!emitRow(static_cast<PIX_VEC_LIST *>(bucket), reduce_fact)) {
            full = TRUE;
            return;
        }
        if (errorPending()) return;
    }
    sweepY = float(till_row);
}

void POLYSTR::addSpan(float xl, float xr, float w)
{
    const int32_t L = passWindow.left;
    const int32_t R = passWindow.right;
    const int64_t len = boxWidth(passWindow);
    ROW_COVERAGE &coverage = coverageRow();
    float *partial = coverage.partial.data();
    const int64_t pl = pixelOf(xl);
    const int64_t pr = pixelOf(xr);
    if (!rowHasCoverage && pr >= L && R >= pl) rowHasCoverage = TRUE;
    int64_t kl = pl - L;
    int64_t kr = pr - L;
    if (kl == kr) {
        if (kl >= 0 && kl < len) {
            partial[kl] += (xr - xl) * w;
            coverage.touch(kl, kl);
        }
        return;
    }
    if (kl >= 0 && kl < len) {
        partial[kl] += (1.0f - (xl - float(pl))) * w;
        coverage.touch(kl, kl);
    }
    ++kl;
    if (kr >= 0 && kr < len) {
        partial[kr] += (xr - float(pr)) * w;
        coverage.touch(kr, kr);
    }
    --kr;
    const int64_t from = std::max<int64_t>(kl, 0);
    const int64_t to = std::min<int64_t>(kr, len - 1);
    if (from > to) return;
    coverage.runs[size_t(from)] += w;
    coverage.runs[size_t(to) + 1] -= w;
    coverage.touch(from, to);
}

void POLYSTR::_computeCrossings(int32_t &count, float step)
{
    const float y = sweepY;
    const float c = (y == sweepMaxY) ? step / 2.0f : 0.0f;
    // Retirement: an edge takes part while its top <= y < its bottom (and
    // at the sweep's very last y in the row at its end); flat edges never.
    size_t kept = 0;
    for (STRLINE *edge : activeEdges) {
        if (edge->viewFloatMaxY() + c <= y || edge->viewFloatDeltaY() == 0.0f) continue;
        activeEdges[kept++] = edge;
    }
    activeEdges.resize(kept);

    // The active edges stay in the order of their last crossings, so that
    // from one sample row to the next the crossings come nearly sorted and
    // an insertion sort puts them in order in about one pass.
    static std::vector<std::pair<float, STRLINE *>> hits;
    hits.clear();
    size_t missing = 0;
    for (STRLINE *edge : activeEdges) {
        X_INTERSECT hit[3];
        int32_t k = 0;
        edge->calXIntersect(y, hit, &k, FALSE);
        if (k > 0 && std::isfinite(hit[0].x))
            hits.emplace_back(hit[0].x, edge);
        else
            activeEdges[missing++] = edge;
    }
    for (size_t i = 1; i < hits.size(); ++i) {
        const std::pair<float, STRLINE *> h = hits[i];
        size_t j = i;
        for (; j > 0 && hits[j - 1].first > h.first; --j) hits[j] = hits[j - 1];
        hits[j] = h;
    }
    std::vector<float> &x = crossingBuffer();
    if (x.size() < hits.size()) x.resize(hits.size());
    count = int32_t(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        x[i] = hits[i].first;
        activeEdges[missing + i] = hits[i].second;
    }
    if (!hasFacetNormal) return;

    // A facet's spans whose end and next start lie closer than the merge
    // distance are joined.
    auto anyNear = [&] {
        for (int32_t i = 0; i + 1 < count; ++i)
            if (x[size_t(i) + 1] - x[size_t(i)] < NEAR_DISTANCE) return true;
        return false;
    };
    bool near = anyNear();
    while (near) {
        near = false;
        bool removed = false;
        for (int32_t i = 1; i < count - 2; i += 2) {
            if (std::fabs(x[size_t(i)] - x[size_t(i) + 1]) < MERGE_DISTANCE) {
                x[size_t(i)] = x[size_t(count) - 1];
                x[size_t(i) + 1] = x[size_t(count) - 2];
                count -= 2;
                removed = true;
            }
        }
        if (removed) {
            std::sort(x.begin(), x.begin() + count);
            near = anyNear();
        }
    }
}

bool POLYSTR::emitRow(PIX_VEC_LIST *bucket, int32_t reduce_fact)
{
    CALL_GUARD guard;
    const int32_t L = passWindow.left;
    const int32_t len = boxWidth(passWindow);
    const int32_t bytesPerPixel = bucket->viewBytesPerPixel();
    const int32_t y = truncToInt32((double(sweepY) - 1.0) * reduce_fact);
    while (rowCursor <= rowEnd) {
        const int32_t end = std::min(rowEnd - L + 1, len);
        const int32_t j = firstNonZero(rowBuffer.data(), rowCursor - L, end);
        const int32_t k = firstZero(rowBuffer.data(), j, end);
        rowCursor = L + j;
        if (j == k) {
            rowCursor = rowEnd + 1;
            break;
        }
        PIX_ROW *row = nullptr;
        Boolean overflowed = FALSE;
        bucket->addPixRow(int32_t(int64_t(reduce_fact) * (L + j)), y, k - j, &row, overflowed);
        if (errorPending()) return true;
        if (row != nullptr) {
            const int32_t granted = row->viewCount();
            unsigned char *data = row->viewData();
            if (bytesPerPixel == 1) {
                std::memcpy(data, &rowBuffer[size_t(j)], size_t(granted));
            } else if (bytesPerPixel == 4) {
                // One pass: the coverage, then three zero bytes.
                const unsigned char *from = &rowBuffer[size_t(j)];
                for (int32_t i = 0; i < granted; ++i) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                    const uint32_t pixel = from[i];
                    std::memcpy(data + size_t(i) * 4, &pixel, 4);
#else
                    data[size_t(i) * 4] = from[i];
                    data[size_t(i) * 4 + 1] = data[size_t(i) * 4 + 2] = data[size_t(i) * 4 + 3] = 0;
#endif
                }
            } else {
                std::memset(data, 0, size_t(granted) * size_t(bytesPerPixel));
                for (int32_t i = 0; i < granted; ++i) data[size_t(i) * size_t(bytesPerPixel)] = rowBuffer[size_t(j + i)];
            }
            rowCursor += granted;
        }
        if (overflowed) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Facet normal

void POLYSTR::setFacetNormal(const FLOAT_POINT *normal)
{
    hasFacetNormal = normal != nullptr ? TRUE : FALSE;
    facetNormal = normal != nullptr ? FLOAT_POINT(normal->x, normal->y) : FLOAT_POINT();
}

void POLYSTR::flipFacetNormal()
{
    if (!hasFacetNormal) return;
    facetNormal.x = -facetNormal.x;
    facetNormal.y = -facetNormal.y;
}
