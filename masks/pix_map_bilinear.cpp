// PIX_MAP: mapping onto a quadrilateral whose opposite sides are parallel
// to an axis.
//
// A rectangle is a plain scale.  When only the top and bottom differ in
// width, the mask is first brought to the quadrilateral's height and then
// every row is stretched to the span between the left and right sides at
// that row; when only the left and right differ in height, the same is
// done column by column.  Each row or column is resampled in one pass with
// a running coverage.
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"

namespace {

const char W_BILINEAR[] = "PIX_MAP::bilinear(const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT&)";
const char W_GRADIENT_X[] = "PIX_MAP::_gradientScaleInX( const LONG_POINT&, const LONG_POINT&, const LONG_POINT& )";
const char W_GRADIENT_Y[] = "PIX_MAP::_gradientScaleInY( const LONG_POINT&, const LONG_POINT&, const LONG_POINT& )";

constexpr double COVERED = 0.002;
// Slack for the rounding of f x count: a cell filled to within this is
// complete, so a span of exactly n cells is never one short.
constexpr double ROUNDING_SLACK = 1e-5;

// The running-coverage resampler shared by the row and column forms.
template <class IS_SET, class SET_CELL>
void scaleLine(float factor, int32_t count, IS_SET is_set, SET_CELL set_cell)
{
    const double f = factor;
    if (!std::isfinite(f) || f <= COVERED) return;
    const double g = f - std::trunc(f);
    double capacity = g >= COVERED ? g : 1.0, covered = 0;
    int32_t cell = 0;
    for (int32_t k = 0; k < count; ++k) {
        const bool set = is_set(k);
        double m = f;
        while (m > COVERED) {
            if (m < capacity - ROUNDING_SLACK) {
                if (set) covered += m;
                capacity -= m;
                m = 0;
            } else {
                if (set) covered += capacity;
                m = std::max(0.0, m - capacity);
                if (covered >= COVERED) set_cell(cell);
                ++cell;
                covered = 0;
                capacity = 1.0;
            }
        }
    }
}

// Where the line through a and b is at `at` along its long axis (y for
// the left and right sides, x for the top and bottom), rounded to the
// nearest pixel; a line of one point answers that point.
int32_t crossing(int32_t a_at, int32_t a_val, int32_t b_at, int32_t b_val, int32_t at)
{
    if (a_at == b_at) return a_val;
    const double v = a_val + double(int64_t(b_val) - a_val) * (double(int64_t(at) - a_at) / double(int64_t(b_at) - a_at));
    return int32_t(std::floor(v + 0.5));
}

} // namespace

void PIX_MAP::_scaleRowInto(float f, const BIT_ROW *source, int32_t first, int32_t last, BIT_ROW *target, int32_t d)
{
    if (source == nullptr || target == nullptr || last < first) return;
    const int32_t bits = target->viewWordCount() * 32;
    scaleLine(
        f, last - first + 1, [&](int32_t k) { return source->testBit(first + k) != 0; },
        [&](int32_t cell) {
            const int64_t b = int64_t(d) + 1 + cell;
            if (b >= 0 && b < bits) target->setBit(int32_t(b));
        });
}

void PIX_MAP::_scaleColumnInto(float f, BIT_ROW_ARRAY *source, int32_t bit, int32_t first, int32_t last,
                               BIT_ROW_ARRAY *target, int32_t column, int32_t d)
{
    if (source == nullptr || target == nullptr || last < first) return;
    if (column < 0 || column >= target->viewWordsPerRow() * 32) return;
    const int32_t rows = target->viewRows();
    scaleLine(
        f, last - first + 1, [&](int32_t k) { return (*source->viewRow(first + k))->testBit(bit) != 0; },
        [&](int32_t cell) {
            const int64_t r = int64_t(d) + cell;
            if (r >= 0 && r < rows) (*target->viewRow(int32_t(r)))->setBit(column);
        });
}

void PIX_MAP::bilinear(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3)
{
    CALL_GUARD guard;
    _updateBBox();
    const BBOX box = viewRawBBox();
    if (errorPending() || viewBitRows() == nullptr || box.isEmpty()) return;
    const int64_t w = int64_t(box.right) - box.left + 1, h = int64_t(box.bottom) - box.top + 1;
    const int64_t top_w = int64_t(p1.x) - p0.x + 1, bottom_w = int64_t(p3.x) - p2.x + 1;
    const int64_t left_h = int64_t(p2.y) - p0.y + 1, right_h = int64_t(p3.y) - p1.y + 1;
    // Sides of no length, or both pairs slanted, are no mapping of this kind.
    if ((top_w != bottom_w && left_h != right_h) || top_w < 1 || bottom_w < 1 || left_h < 1 || right_h < 1 ||
        std::max(top_w, bottom_w) > (1 << 24) || std::max(left_h, right_h) > (1 << 24)) {
        reportError(ERR_PIX_MAP_NOT_PERSPECTIVE, "Not A Perspective Transformation", W_BILINEAR);
        return;
    }
    if (top_w == bottom_w && left_h == right_h) {
        const LONG_POINT anchor = (p0.x == box.left && p0.y == box.top) ? p0 : p3;
        scale(float(double(top_w) / double(w)), float(double(left_h) / double(h)), anchor);
        if (errorPending()) refreshBand();
        return;
    }
    refreshBand();
    if (top_w != bottom_w) {
        if (left_h != h) ___scale(1.0f, float(double(left_h) / double(h)));
        if (left_h >= 2 && !errorPending()) _gradientScaleInX(p0, p1, p2, p3);
    } else {
        if (top_w != w) ___scale(float(double(top_w) / double(w)), 1.0f);
        if (top_w >= 2 && !errorPending()) _gradientScaleInY(p0, p1, p2, p3);
    }
    refreshBand();
}

void PIX_MAP::_gradientScaleInX(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3)
{
    CALL_GUARD guard;
    if (int64_t(p1.x) - p0.x == int64_t(p3.x) - p2.x) return;
    _updateBBox();
    if (errorPending() || viewBitRows() == nullptr || viewRawBBox().isEmpty()) return;
    // The rows start at the leftmost corner and reach the rightmost, so a
    // narrower edge lying further out than the wider one still fits.
    const int32_t m = std::min(p0.x, p2.x);
    const int64_t width = int64_t(std::max(p1.x, p3.x)) - m + 1;
    shiftBoxes(int32_t(int64_t(m) - viewRawBBox().left), int32_t(int64_t(p0.y) - viewRawBBox().top));
    const BBOX box = viewRawBBox(), rb = viewRowBBox();
    const int32_t words = int32_t((width + 32) / 32), rows = box.bottom - box.top + 1;
    std::unique_ptr<BIT_ROW_ARRAY> made(newRowArray(words, rows, nullptr, W_GRADIENT_X));
    if (made == nullptr) return;
    BIT_ROW_ARRAY *old = viewBitRows();
    const double span = double(int64_t(box.right) - box.left + 1);
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        const int32_t j = crossing(p0.y, p0.x, p2.y, p2.x, y), last = crossing(p1.y, p1.x, p3.y, p3.x, y);
        if (last < j) continue;
        _scaleRowInto(float(double(int64_t(last) - j + 1) / span), *old->viewRow(y - rb.top), box.left - rb.left,
                      box.right - rb.left, *made->viewRow(y - box.top), int32_t(int64_t(j) - m));
    }
    const BBOX new_rb(p0.y, m - 1, int32_t(int64_t(m) - 2 + 32 * int64_t(words)), p0.y + rows - 1);
    installRows(made.release(), new_rb, words, rows);
    setBBoxCurrent(FALSE);
    _updateBBox();
}

void PIX_MAP::_gradientScaleInY(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3)
{
    CALL_GUARD guard;
    if (int64_t(p2.y) - p0.y == int64_t(p3.y) - p1.y) return;
    _updateBBox();
    if (errorPending() || viewBitRows() == nullptr || viewRawBBox().isEmpty()) return;
    // Rows from the highest corner to the lowest.
    const int32_t mt = std::min(p0.y, p1.y);
    const int64_t rows64 = int64_t(std::max(p2.y, p3.y)) - mt + 1;
    shiftBoxes(int32_t(int64_t(p0.x) - viewRawBBox().left), int32_t(int64_t(mt) - viewRawBBox().top));
    const BBOX box = viewRawBBox(), rb = viewRowBBox();
    const int32_t words = int32_t((int64_t(box.right) - box.left + 1 + 33) / 32), rows = int32_t(rows64);
    std::unique_ptr<BIT_ROW_ARRAY> made(newRowArray(words, rows, nullptr, W_GRADIENT_Y));
    if (made == nullptr) return;
    BIT_ROW_ARRAY *old = viewBitRows();
    const double span = double(int64_t(box.bottom) - box.top + 1);
    for (int32_t x = box.left; x <= box.right; ++x) {
        const int32_t yt = crossing(p0.x, p0.y, p1.x, p1.y, x), yb = crossing(p2.x, p2.y, p3.x, p3.y, x);
        if (yb < yt) continue;
        _scaleColumnInto(float(double(int64_t(yb) - yt + 1) / span), old, x - rb.left, box.top - rb.top,
                         box.bottom - rb.top, made.get(), x - (p0.x - 1), int32_t(int64_t(yt) - mt));
    }
    const BBOX new_rb(mt, p0.x - 1, int32_t(int64_t(p0.x) - 2 + 32 * int64_t(words)), mt + rows - 1);
    installRows(made.release(), new_rb, words, rows);
    setBBoxCurrent(FALSE);
    _updateBBox();
}
