// PIX_MAP: shears, rotations by any angle and mirrors about any line.
//
// A shear moves each row (or column) of the box of the set bits by a whole
// number of pixels growing with its distance from the box's edge; a
// rotation is the nearest exact quarter turn followed by three shears (X,
// Y, X) for the rest; a mirror is the nearest exact mirror followed by a
// rotation by twice the rest.  After each resample the new content is
// centred where the old box, transformed about its own centre, lands.
//
// Each public operation combines its matrix into the shape's stored
// transform once (unless the shape keeps its transform) and resamples the
// bits unless the shape keeps its pixels; a shear applies both factors.
// Positive angles turn the top edge towards the right, as drawn with rows
// going down.
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"

namespace {

const char W_SHEAR_X[] = "PIX_MAP::___shearInX( float x_shear_factor, Boolean offset )";
const char W_SHEAR_Y[] = "PIX_MAP::___shearInY( float y_shear_factor )";

constexpr double PI = 3.14159265358979323846;
constexpr float PI_F = 3.14159265f;
constexpr double TOLERANCE = 0.002;

// Whole extents beyond this are refused as out of memory.
constexpr double MAX_EXTENT = 1 << 24;

int32_t trunc32(double v) { return std::isfinite(v) && std::fabs(v) < 2147483520.0 ? int32_t(v) : 0; }

} // namespace

// The box the set bits' box becomes under the transform kind about the
// centre: 300 scale (a, b), 301 rotate (a), 302 shear (a in x, then b in
// y), 303 mirror about the line at angle a.
BBOX PIX_MAP::__computeNewBBox(int16_t kind, float a, float b, const FLOAT_POINT &centre)
{
    const BBOX box = viewRawBBox();
    double m[4] = {1, 0, 0, 1};
    switch (kind) {
    case 300: m[0] = a, m[3] = b; break;
    case 301: m[0] = std::cos(a), m[1] = -std::sin(a), m[2] = std::sin(a), m[3] = std::cos(a); break;
    case 302: m[1] = a, m[2] = b, m[3] = 1.0 + double(a) * b; break;
    case 303: m[0] = std::cos(2.0 * a), m[1] = -std::sin(2.0 * a), m[2] = -std::sin(2.0 * a), m[3] = -std::cos(2.0 * a); break;
    default: break;
    }
    double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
    for (int32_t x : {box.left, box.right})
        for (int32_t y : {box.top, box.bottom}) {
            const double dx = x - double(centre.x), dy = y - double(centre.y);
            const double nx = centre.x + m[0] * dx + m[1] * dy, ny = centre.y + m[2] * dx + m[3] * dy;
            lo_x = std::min(lo_x, nx), hi_x = std::max(hi_x, nx), lo_y = std::min(lo_y, ny), hi_y = std::max(hi_y, ny);
        }
    // Within a rounding error of a whole pixel counts as that pixel.
    const auto whole = [](double v) { return trunc32(std::fabs(v - std::round(v)) < 1e-4 ? std::round(v) : v); };
    return BBOX(whole(lo_y), whole(lo_x), whole(hi_x), whole(hi_y));
}

// The new rows have replaced the old ones; the old box (still recorded)
// gives the centre about which the transform places them.
void PIX_MAP::_installTransformedRows(int16_t kind, float a, float b, int32_t width, int32_t rows)
{
    const BBOX old = viewRawBBox();
    const FLOAT_POINT centre(float((int64_t(old.left) + old.right) / 2), float((int64_t(old.top) + old.bottom) / 2));
    const BBOX nb = __computeNewBBox(kind, a, b, centre);
    const int32_t words = int32_t((int64_t(width) + 33) / 32);
    const int32_t left = nb.left - 1;
    setRowCount(rows);
    setWordsPerRow(words);
    writeBox(pix_map_body::ROW_BBOX,
             BBOX(nb.top, left, int32_t(int64_t(left) + 32 * int64_t(words) - 1), nb.top + rows - 1));
    writeBox(pix_map_body::BBOX_AT, BBOX(nb.top, left + 1, left + width, nb.top + rows - 1));
    setBBoxCurrent(TRUE);
}

// Builds rows of `width` x `rows` in plain words through `fill`, then into
// a new row array that replaces the old one.
template <class FILL>
void PIX_MAP::resampleInto(int32_t width, int32_t rows, int16_t kind, float a, float b, const char *where, FILL fill)
{
    const int32_t words = int32_t((int64_t(width) + 33) / 32);
    std::vector<uint32_t> dense;
    try {
        dense.assign(size_t(words) * size_t(rows), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return;
    }
    fill(dense.data(), words);
    if (errorPending()) return;
    BIT_ROW_ARRAY *made = newRowArray(words, rows, nullptr, where);
    if (made == nullptr) return;
    std::unique_ptr<BIT_ROW> view(checkedNew<BIT_ROW>(where, BIT_ROW::newArgs()));
    if (view == nullptr) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    for (int32_t r = 0; r < rows && !errorPending(); ++r) {
        view->aim(dense.data() + size_t(r) * size_t(words), words);
        (*made->viewRow(r))->copyWords(view.get(), 0, 0, words);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    const BBOX keep = viewRawBBox();
    installRows(made, viewRowBBox(), words, rows);
    writeBox(pix_map_body::BBOX_AT, keep);
    _installTransformedRows(kind, a, b, width, rows);
}

void PIX_MAP::___shearInX(float x, Boolean)
{
    CALL_GUARD guard;
    if (!std::isfinite(x) || trunc32(double(x) * 500.0) == 0) return;
    _updateBBox();
    const BBOX box = viewRawBBox(), rb = viewRowBBox();
    BIT_ROW_ARRAY *old = viewBitRows();
    if (errorPending() || box.isEmpty() || old == nullptr) return;
    const int32_t h = box.bottom - box.top + 1, w = box.right - box.left + 1;
    const double extra = std::fabs(double(x)) * h + 0.9999;
    if (extra + w > MAX_EXTENT) {
        reportOutOfMemory(W_SHEAR_X);
        return;
    }
    const int32_t e = int32_t(extra);
    std::unique_ptr<BIT_ROW> view(checkedNew<BIT_ROW>(W_SHEAR_X, BIT_ROW::newArgs()));
    if (view == nullptr) return;
    resampleInto(w + e, h, 302, x, 0, W_SHEAR_X, [&](uint32_t *dense, int32_t words) {
        for (int32_t k = 0; k < h && !errorPending(); ++k) {
            const double shift = x > 0 ? double(x) * (k + 1) + 0.001 : -double(x) * (h - k) + 0.001;
            view->aim(dense + size_t(k) * size_t(words), words);
            view->orBits(*old->viewRow(box.top + k - rb.top), box.left - rb.left, int32_t(shift) + 1, w);
        }
    });
}

void PIX_MAP::___shearInY(float y)
{
    CALL_GUARD guard;
    if (!std::isfinite(y) || trunc32(double(y) * 500.0) == 0) return;
    _updateBBox();
    const BBOX box = viewRawBBox(), rb = viewRowBBox();
    BIT_ROW_ARRAY *old = viewBitRows();
    if (errorPending() || box.isEmpty() || old == nullptr) return;
    const int32_t h = box.bottom - box.top + 1, w = box.right - box.left + 1;
    const double extra = std::fabs(double(y)) * w + 0.9999;
    if (extra + h > MAX_EXTENT) {
        reportOutOfMemory(W_SHEAR_Y);
        return;
    }
    const int32_t e = int32_t(extra);
    resampleInto(w, h + e, 302, 0, y, W_SHEAR_Y, [&](uint32_t *dense, int32_t words) {
        for (int32_t k = 0; k < h && !errorPending(); ++k) {
            const BIT_ROW *row = *old->viewRow(box.top + k - rb.top);
            forEachRun(row, box.left - rb.left, box.right - rb.left, [&](int32_t s, int32_t n) {
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t j = s + i - (box.left - rb.left) + 1;  // 1 for the left column
                    const double shift = y > 0 ? double(y) * j + 0.001 : -double(y) * (w - j + 1) + 0.001;
                    const int32_t r = k + int32_t(shift);
                    dense[size_t(r) * size_t(words) + size_t(j >> 5)] |= 0x80000000u >> (j & 31);
                }
            });
        }
    });
}

void PIX_MAP::_rotateByShears(float a)
{
    const float f = -std::tan(a / 2.0f);
    ___shearInX(f, FALSE);
    if (!errorPending()) ___shearInY(std::sin(a));
    if (!errorPending()) ___shearInX(f, FALSE);
}

void PIX_MAP::_rotateBy(float a)
{
    CALL_GUARD guard;
    const double d = a;
    const auto near = [](double v, double target) { return std::fabs(v - target) <= TOLERANCE; };
    if (std::fabs(d) <= PI / 4 + TOLERANCE || std::fabs(d) > 7 * PI / 4 + TOLERANCE) {
        _rotateByShears(a);
    } else if (near(d, PI / 2) || near(d, -3 * PI / 2)) {
        __rotateBy90();
    } else if (near(d, -PI / 2) || near(d, 3 * PI / 2)) {
        __rotateBy270();
    } else if (near(std::fabs(d), PI)) {
        __rotateBy180();
    } else if (d > PI / 4 && d < 3 * PI / 4) {
        __rotateBy90();
        if (!errorPending()) _rotateByShears(a - PI_F / 2);
    } else if (d > -7 * PI / 4 && d < -5 * PI / 4) {
        __rotateBy90();
        if (!errorPending()) _rotateByShears(a + 3 * PI_F / 2);
    } else if (d > 5 * PI / 4 && d < 7 * PI / 4) {
        __rotateBy270();
        if (!errorPending()) _rotateByShears(a - 3 * PI_F / 2);
    } else if (d > -3 * PI / 4 && d < -PI / 4) {
        __rotateBy270();
        if (!errorPending()) _rotateByShears(a + PI_F / 2);
    } else {
        __rotateBy180();
        if (!errorPending()) _rotateByShears(d >= 3 * PI / 4 && d <= 5 * PI / 4 ? a - PI_F : a + PI_F);
    }
    NESTED_LEVEL keep_first_error;
    setBBoxCurrent(FALSE);
    _updateBBox();
}

void PIX_MAP::_flipAbout(float a)
{
    CALL_GUARD guard;
    double d = a;
    if (std::fabs(d) > PI) d = 2 * PI - std::fabs(d);
    if (d < 0) d += PI;
    double rest = 0;
    if (d < PI / 8 + TOLERANCE) {
        __flipX();
        rest = d;
    } else if (d < 3 * PI / 8 + TOLERANCE) {
        __flipPlus45();
        rest = d - PI / 4;
    } else if (d < 5 * PI / 8 + TOLERANCE) {
        __flipY();
        rest = d - PI / 2;
    } else if (d < 7 * PI / 8 + TOLERANCE) {
        __flipMinus45();
        rest = d - 3 * PI / 4;
    } else {
        __flipX();
        rest = d - PI;
    }
    // A mirror about a line turned by r is the mirror followed by a turn
    // by 2 r the other way round, as drawn.
    if (!errorPending() && std::fabs(rest) > TOLERANCE) _rotateBy(float(-2 * rest));
    NESTED_LEVEL keep_first_error;
    setBBoxCurrent(FALSE);
    _updateBBox();
}

// Combines the linear part (a, b; c, d) about the centre into the stored
// transform, unless the shape keeps its transform.  Without a centre the
// matrix is the plain linear map (the origin stays): that is what the
// stored transform, transform() and the in-between replay compose.
void PIX_MAP::combineAbout(double a, double b, double c, double d, const FLOAT_POINT *centre)
{
    if (viewKeepTransform()) return;
    const double cx = centre ? centre->x : 0.0, cy = centre ? centre->y : 0.0;
    const float m[9] = {float(a), float(b), float(cx - a * cx - b * cy), float(c), float(d), float(cy - c * cx - d * cy),
                        0, 0, 1};
    multiplyTransform(m);
}

// The resample of a public operation.  The resampler leaves the new bits
// about the old box's middle; with a centre the content then moves to
// where the transform about the centre puts that middle.  Without one it
// stays, so that a turn and its inverse land exactly where the map was.
void PIX_MAP::resampleAbout(int16_t kind, float a, float b, const FLOAT_POINT *centre,
                            const std::function<void()> &resample)
{
    _updateBBox();
    const BBOX old = viewRawBBox();
    if (errorPending() || old.isEmpty() || viewBitRows() == nullptr || viewKeepKnots()) return;
    const int32_t ocx = int32_t((int64_t(old.left) + old.right) / 2), ocy = int32_t((int64_t(old.top) + old.bottom) / 2);
    const BBOX nb = centre ? __computeNewBBox(kind, a, b, *centre) : BBOX();
    refreshBand();
    resample();
    if (errorPending()) {
        NESTED_LEVEL redraw;
        refreshBand();
        return;
    }
    setBBoxCurrent(FALSE);
    _updateBBox();
    if (centre == nullptr) {
        refreshBand();
        return;
    }
    const int32_t dx = int32_t((int64_t(nb.left) + nb.right) / 2) - ocx;
    const int32_t dy = int32_t((int64_t(nb.top) + nb.bottom) / 2) - ocy;
    const Boolean keep = viewKeepTransform();
    setKeepTransform(TRUE);
    coreMove(dx, dy);
    setKeepTransform(keep);
}

void PIX_MAP::shear(float shx, float shy, const FLOAT_POINT &centre) { shearAbout(shx, shy, &centre); }
void PIX_MAP::shear(float shx, float shy, const LONG_POINT &centre) { shear(shx, shy, FLOAT_POINT(centre)); }
void PIX_MAP::shear(float shx, float shy) { shearAbout(shx, shy, nullptr); }

void PIX_MAP::shearAbout(float shx, float shy, const FLOAT_POINT *centre)
{
    CALL_GUARD guard;
    if (!std::isfinite(shx) || !std::isfinite(shy)) return;
    // X first, then Y: the product of the two shears.
    combineAbout(1, shx, shy, 1 + double(shx) * shy, centre);
    resampleAbout(302, std::fabs(shx) > TOLERANCE ? shx : 0, std::fabs(shy) > TOLERANCE ? shy : 0, centre, [&] {
        if (std::fabs(shx) > TOLERANCE) ___shearInX(shx, FALSE);
        if (!errorPending() && std::fabs(shy) > TOLERANCE) ___shearInY(shy);
    });
    if (!errorPending()) recordShearObj(shx, shy);
}

void PIX_MAP::rotate(float angle, const FLOAT_POINT &centre) { rotateAbout(angle, &centre); }
void PIX_MAP::rotate(float angle, const LONG_POINT &centre) { rotate(angle, FLOAT_POINT(centre)); }
void PIX_MAP::rotate(float angle) { rotateAbout(angle, nullptr); }

void PIX_MAP::rotateAbout(float angle, const FLOAT_POINT *centre)
{
    CALL_GUARD guard;
    if (!std::isfinite(angle)) return;
    combineAbout(std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle), centre);
    if (std::fabs(angle) >= TOLERANCE) resampleAbout(301, angle, 0, centre, [&] { _rotateBy(angle); });
    if (!errorPending()) recordRotateObj(angle);
}

void PIX_MAP::flip(float angle, const FLOAT_POINT &centre) { flipAbout(angle, &centre); }
void PIX_MAP::flip(float angle, const LONG_POINT &centre) { flip(angle, FLOAT_POINT(centre)); }
void PIX_MAP::flip(float angle) { flipAbout(angle, nullptr); }

void PIX_MAP::flipAbout(float angle, const FLOAT_POINT *centre)
{
    CALL_GUARD guard;
    if (!std::isfinite(angle)) return;
    const double m = std::fabs(angle) > PI ? 2 * PI - angle : angle;
    combineAbout(std::cos(2 * m), -std::sin(2 * m), -std::sin(2 * m), -std::cos(2 * m), centre);
    resampleAbout(303, angle, 0, centre, [&] { _flipAbout(angle); });
    if (!errorPending()) recordFlipObj(angle);
}
