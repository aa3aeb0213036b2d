// The tone-curve rendering.  Points are gathered into a bounded list: the
// 256-level curve never holds more than 256 points (one place is kept for
// the right end while it is still to come), the 1024-level one never more
// than 1024, whatever the control points.
#include "effects/ty_utilities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/poly_roots.h"
#include "picture/objects/box_union.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/mirror_clips.h"
#include "platform/key_state.h"
#include "shapesets/loop.h"
#include "shapesets/x_point.h"

namespace {

const char W_TONE_CURVE[] = "TY_UTILITIES::handleToneCurve (ToneCastChannelSpec&, ToneCastCurve&)";
const char W_ALL_CURVE[] = "TY_UTILITIES::handleAllCurve (ToneCastChannelSpec&, RenderedCurveArr&)";

// Parameters of a sample taken as on the curve: [0, 1] widened by the
// single-precision epsilon.
constexpr double CURVE_T_LOW = -1.1920929e-7;
constexpr double CURVE_T_HIGH = 1.0000001;
constexpr float ONE_SIXTH = 0.16666667f;

struct CURVE_POINTS {
    float *x;
    float *y;
    int32_t capacity;
    int32_t count = 0;

    void add(float px, float py)
    {
        // A full list drops the point silently, so a rendering cannot write past its arrays, and
        // no overflow is reported.
        if (count >= capacity)
            return;
        x[count] = px;
        y[count] = py;
        ++count;
    }
};

// Whether the control points are sound; reports otherwise.
bool checkSpec(const ToneCastChannelSpec &src, const char *where)
{
    if (src.numPts < 2 || src.numPts > uint32_t(TONE_CURVE_MAX_POINTS)) {
        reportError(ERR_TONE_CURVE_POINTS, "src_chan.num_pts out of range", where);
        return false;
    }
    // The negated comparison turns away equal neighbours and also a NaN, for which every such
    // comparison is false. The y values are not examined.
    for (uint32_t i = 1; i < src.numPts; ++i)
        if (!(src.x[i] > src.x[i - 1])) {
            reportError(ERR_TONE_CURVE_ORDER, "x should be in increasing order", where);
            return false;
        }
    return true;
}

// One coordinate of a cubic Bezier as a polynomial in t.
struct CUBIC {
    double a3, a2, a1, a0;
    CUBIC(float p0, float c1, float c2, float p1)
        : a3(-double(p0) + 3.0 * c1 - 3.0 * c2 + p1), a2(3.0 * p0 - 6.0 * c1 + 3.0 * c2), a1(-3.0 * p0 + 3.0 * c1),
          a0(p0)
    {
    }
    double at(double t) const { return ((a3 * t + a2) * t + a1) * t + a0; }
};

// The smooth curve through the expanded points, segment by segment.  The
// 256-level form samples while x < the segment's end and truncates y;
// the 1024-level form samples while x < trunc(end) and keeps y.  Samples
// stop at `sample_limit` points.  Samples stay within 0 to `range`, so
// control points beyond the fractions 0 to 1 cannot make the walk
// endless.
void discretePoints(const float *px, const float *py, int32_t n, bool levels256, float range, int32_t sample_limit,
                    CURVE_POINTS &out)
{
    for (int32_t i = 0; i + 1 < n; ++i) {
        // At either end of the curve the missing neighbour is replaced by the segment's own end
        // point, so the indices stay within 0 to n - 1.
        const int32_t before = i > 0 ? i - 1 : i;
        const int32_t after = i + 2 < n ? i + 2 : i + 1;
        if (i == 0)
            out.add(px[0], py[0]);
        const float c1x = px[i] + (px[i + 1] - px[before]) * ONE_SIXTH;
        const float c1y = py[i] + (py[i + 1] - py[before]) * ONE_SIXTH;
        const float c2x = px[i + 1] - (px[after] - px[i]) * ONE_SIXTH;
        const float c2y = py[i + 1] - (py[after] - py[i]) * ONE_SIXTH;
        const CUBIC cx(px[i], c1x, c2x, px[i + 1]);
        const CUBIC cy(py[i], c1y, c2y, py[i + 1]);
        const float end = std::min(levels256 ? px[i + 1] : std::trunc(px[i + 1]), range + 1.0f);
        // Sampling begins at the first whole level past the segment's start, whose own point was
        // added before. From 10 to 13 the loop samples 11 and 12, leaves with level = 13, and the
        // add after the loop puts the end point's own y there.
        float level = std::max(std::trunc(px[i]) + 1.0f, 0.0f);
        for (; level < end && out.count < sample_limit; level += 1.0f) {
            double roots[3];
            Boolean valid[3];
            solvePolynomial(cx.a3, cx.a2, cx.a1, cx.a0 - double(level), roots, valid);
            int32_t found = 0;
            double t = 0.0;
            for (int32_t r = 0; r < 3; ++r)
                if (valid[r] && roots[r] >= CURVE_T_LOW && roots[r] <= CURVE_T_HIGH) {
                    ++found;
                    t = roots[r];
                }
            // A level with no root in range, or with several, has no single y; it is passed over
            // and the table simply lacks a point there.
            if (found != 1)
                continue;
            const float y = float(cy.at(t));
            out.add(level, levels256 ? std::trunc(y) : y);
        }
        out.add(level, py[i + 1]);
    }
}

} // namespace

// Works in level units and touches dst once the list is complete, so a rejected spec leaves the
// earlier curve in place. Entries past count keep whatever dst held before.
void TY_UTILITIES::handleToneCurve(const ToneCastChannelSpec &src, ToneCastCurve &dst)
{
    CALL_GUARD guard;
    if (!checkSpec(src, W_TONE_CURVE))
        return;
    const int32_t n = int32_t(src.numPts);
    float px[TONE_CURVE_MAX_POINTS], py[TONE_CURVE_MAX_POINTS];
    for (int32_t i = 0; i < n; ++i) {
        px[i] = std::trunc(src.x[i] * 255.0f);
        py[i] = std::trunc(src.y[i] * 255.0f);
    }
    float xs[256], ys[256];
    // A last point short of 255 needs a closing point, so the list begins one place smaller; a
    // dense smooth curve then cannot use up the place for it.
    const bool closes = px[n - 1] < 255.0f;
    CURVE_POINTS out{xs, ys, closes ? 255 : 256};
    if (px[0] > 0.0f)
        out.add(0.0f, py[0]);
    if (src.curveType == 0 || n == 2) {
        for (int32_t i = 0; i < n; ++i)
            out.add(px[i], py[i]);
    } else {
        discretePoints(px, py, n, true, 255.0f, out.capacity, out);
    }
    if (closes) {
        out.capacity = 256;
        out.add(255.0f, py[n - 1]);
    }
    dst.count = out.count;
    for (int32_t i = 0; i < out.count; ++i) {
        dst.x[i] = xs[i] / 255.0f;
        dst.y[i] = ys[i] / 255.0f;
    }
}

void TY_UTILITIES::handleAllCurve(const ToneCastChannelSpec &src, RenderedCurveArr &dst)
{
    CALL_GUARD guard;
    if (!checkSpec(src, W_ALL_CURVE))
        return;
    // dst.count is read here as a request and overwritten at the end with the number of points
    // made, so a caller that reuses dst must set it again: a straight two-point curve from 0 to 1
    // returns 2, which would ask for the 255 range next time.
    const float scale = dst.count <= 256 ? 255.0f : dst.count <= 500 ? 500.0f : dst.count <= 750 ? 750.0f : 1023.0f;
    const int32_t n = int32_t(src.numPts);
    float px[TONE_CURVE_MAX_POINTS], py[TONE_CURVE_MAX_POINTS];
    for (int32_t i = 0; i < n; ++i) {
        px[i] = src.x[i] * scale;
        py[i] = src.y[i] * scale;
    }
    // Scratch arrays of 8 KB kept off the stack, one set per thread. Old contents do no harm, as
    // out counts from 0 and the copy below stops at its count.
    static thread_local RenderedCurveArr work;
    CURVE_POINTS out{work.x, work.y, 1024};
    if (px[0] > 0.0f)
        out.add(0.0f, py[0]);
    if (src.curveType == 0 || n == 2) {
        for (int32_t i = 0; i < n; ++i)
            out.add(px[i], py[i]);
    } else {
        discretePoints(px, py, n, false, scale, out.capacity, out);
    }
    dst.count = out.count;
    for (int32_t i = 0; i < out.count; ++i) {
        dst.x[i] = work.x[i] / scale;
        dst.y[i] = work.y[i] / scale;
    }
}

// ---- The closed outline

namespace {

const char W_CLOSE_SHAPE[] = "TY_UTILITIES::createACloseShape ( )";
constexpr uint32_t CLOSED_SHAPE_POINTS = 8;
constexpr float CLOSED_SHAPE_SCALE = 1000.0f;
constexpr float DEGREE_IN_RADIANS = 0.017453292f;

} // namespace

void TY_UTILITIES::createACloseShape(const ToneCastChannelSpec &channel, ClosedShapeTable &table)
{
    CALL_GUARD guard;
    if (channel.numPts != CLOSED_SHAPE_POINTS) {
        reportError(ERR_TONE_CURVE_POINTS, "A closed shape needs eight points", W_CLOSE_SHAPE);
        return;
    }
    FLOAT_POINT corners[CLOSED_SHAPE_POINTS];
    for (uint32_t i = 0; i < CLOSED_SHAPE_POINTS; ++i)
        corners[i] = FLOAT_POINT(channel.x[i] * CLOSED_SHAPE_SCALE, channel.y[i] * CLOSED_SHAPE_SCALE);
    LOOP outline(corners, int32_t(CLOSED_SHAPE_POINTS));
    if (errorPending())
        return;
    const FLOAT_POINT centre(500.0f, 500.0f);
    ClosedShapeTable out;
    out.count = 360;
    // One list serves the intersections of the whole loop and is deleted once after it, ahead of
    // the error check, so an error part way does not leak it.
    X_POINT_LIST *crossings = nullptr;
    float last_x = channel.x[0], last_y = channel.y[0];
    for (int32_t j = 0; j < 360 && !errorPending(); ++j) {
        if (j % 45 == 0) {
            // The points run backwards against the angle: degree 0 takes point 0, 45 takes 7, 90
            // takes 6 and 315 takes 1. The remainder turns the 8 of degree 0 into 0.
            const int32_t k = (int32_t(CLOSED_SHAPE_POINTS) - j / 45) % int32_t(CLOSED_SHAPE_POINTS);
            last_x = channel.x[k];
            last_y = channel.y[k];
        } else {
            const float a = float(j) * DEGREE_IN_RADIANS;
            // A ray of length 1000 from the centre ends outside the 0 to 1000 square, whose
            // corners are about 707 away, so it spans the whole outline for points within 0 to 1.
            const FLOAT_POINT end(centre.x + CLOSED_SHAPE_SCALE * std::cos(a), centre.y + CLOSED_SHAPE_SCALE * std::sin(a));
            outline.intersectionWithALine(centre, end, &crossings);
            // Squared distances are enough for comparing. Starting below zero lets a crossing at
            // the centre itself count, and with no crossing last_x and last_y carry over.
            float best = -1.0f;
            for (X_POINT *p = crossings != nullptr ? crossings->first() : nullptr; p != nullptr; p = crossings->after(p)) {
                const float dx = p->coordinate.x - centre.x, dy = p->coordinate.y - centre.y;
                const float d = dx * dx + dy * dy;
                if (d > best) {
                    best = d;
                    last_x = p->coordinate.x * 0.001f;
                    last_y = p->coordinate.y * 0.001f;
                }
            }
        }
        out.x[359 - j] = last_x;
        out.y[359 - j] = last_y;
    }
    if (crossings != nullptr) {
        crossings->deleteAll();
        delete crossings;
    }
    if (errorPending())
        return;
    // Position 359, filled for degree 0, is overwritten with position 0, the point of degree 359,
    // so that the table ends where it begins.
    out.x[359] = out.x[0];
    out.y[359] = out.y[0];
    table = out;
}

// ---- Units, memory and boxes

float TY_UTILITIES::convertUnit(int32_t from, int32_t to, float resolution, float value)
{
    // The limit on resolution also keeps the divisions below away from zero. It comes before the
    // same-unit return, so even pixels to pixels gives 0 at a resolution of 0.5.
    if (resolution < 1.0f || from < 0 || from >= TY_UNIT_COUNT || to < 0 || to >= TY_UNIT_COUNT)
        return 0.0f;
    auto pixel_like = [](int32_t u) { return u == TY_UNIT_PIXELS || u == TY_UNIT_POINTS; };
    if (from == to || (pixel_like(from) && pixel_like(to)))
        return value;
    // For a value in inches this is the pixel count; the centimetre and millimetre cases multiply
    // it by inches per unit, and picas take a further 1/12. Two inches at 300 give 600 pixels or
    // 50 picas.
    const float p = resolution * value;
    switch (from) {
    case TY_UNIT_INCHES:
        return pixel_like(to) ? p : to == TY_UNIT_CM ? value * 2.54f : to == TY_UNIT_MM ? value * 25.4f : p * 0.083333336f;
    case TY_UNIT_CM:
        return pixel_like(to) ? p * 0.39370078f
               : to == TY_UNIT_INCHES ? value * 0.39370078f
               : to == TY_UNIT_MM     ? value * 10.0f
                                      : p * 0.0328084f;
    case TY_UNIT_MM:
        return pixel_like(to) ? p * 0.03937008f
               : to == TY_UNIT_INCHES ? value * 0.03937008f
               : to == TY_UNIT_CM     ? value * 0.1f
                                      : p * 0.0032808399f;
    case TY_UNIT_PICAS: {
        // Picas go through pixels first: 6 picas are 72 pixels, which at 72 per inch is 1 inch,
        // 2.54 cm or 25.4 mm.
        const float inches = value * 12.0f / resolution;
        return pixel_like(to) ? value * 12.0f
               : to == TY_UNIT_INCHES ? inches
               : to == TY_UNIT_CM     ? inches * 2.54f
                                      : inches * 25.4f;
    }
    default: { // pixels or points
        const float inches = value / resolution;
        return to == TY_UNIT_INCHES ? inches
               : to == TY_UNIT_CM   ? inches * 2.54f
               : to == TY_UNIT_MM   ? inches * 25.4f
                                    : value * 0.083333336f;
    }
    }
}

void TY_UTILITIES::fillUnitTables(float resolution, float width, float height, float widths[TY_UNIT_COUNT],
                                  float heights[TY_UNIT_COUNT], int32_t count)
{
    if (count != TY_UNIT_COUNT)
        return;
    for (int32_t u = 0; u < TY_UNIT_COUNT; ++u) {
        widths[u] = convertUnit(TY_UNIT_PIXELS, u, resolution, width);
        heights[u] = convertUnit(TY_UNIT_PIXELS, u, resolution, height);
    }
}

Boolean TY_UTILITIES::clampValue(float min, float max, float *value)
{
    // A NaN fails both comparisons, so it stays as it is and the result is FALSE.
    if (*value < min) {
        *value = min;
        return TRUE;
    }
    if (*value > max) {
        *value = max;
        return TRUE;
    }
    return FALSE;
}

// For 1024 x 768 at 4 bytes, k is 8 and a tile 128 x 96: 786432 * 3 + 1024 plus 2 * 128 * 96 * 4
// is 2458624 bytes, 2401 KiB, and the fixed 180 makes 2581. Doubling leaves the tile part alone
// and gives 4886.
float TY_UTILITIES::estimateMemoryKB(int32_t width, int32_t height, Otype type, Boolean doubled)
{
    const int64_t w = std::max(width, 0), h = std::max(height, 0);
    const int64_t b = type > OTYPE_NONE && type < OTYPE_COUNT ? pixBytesPerPixel[type] : 4;
    // One tile side at most 128 pixels; a picture of no pixels has one.
    const int64_t k = std::max<int64_t>((std::max(w, h) + 127) / 128, 1);
    const int64_t tw = (w + k - 1) / k, th = (h + k - 1) / k;
    int64_t x = w * h * (b - 1) + 1024;
    if (doubled)
        x *= 2;
    return float(double(x + 2 * tw * th * b) / 1024.0 + 180.0);
}

void TY_UTILITIES::floatBoxToRect(const FLOAT_BBOX &box, TY_RECT *rect)
{
    rect->left = int32_t(box.left);
    rect->top = int32_t(box.top);
    if (box.top > box.bottom || box.left > box.right) {
        rect->right = rect->left;
        rect->bottom = rect->top;
        return;
    }
    // The width is laid off from the truncated left, not from the box's own: 2.75 to 5.25 gives 2
    // to 4, because 2.5 + 2 truncates to 4, where truncating the right edge alone would give 5.
    rect->right = int32_t((box.right - box.left) + float(rect->left));
    rect->bottom = int32_t((box.bottom - box.top) + float(rect->top));
}

// TY_RECT keeps left first while FLOAT_BBOX is built from top, left, right, bottom; both take
// plain numbers, so a swapped pair would compile unnoticed.
void TY_UTILITIES::rectToFloatBox(const TY_RECT &rect, FLOAT_BBOX *box)
{
    *box = FLOAT_BBOX(float(rect.top), float(rect.left), float(rect.right - 1), float(rect.bottom - 1));
}

namespace {

// 0.9999999 above the pixel before `next`, held below `next`.
float justBelow(int32_t next)
{
    // For next = 100 the sum 99 + 0.9999999 rounds to 100 in single precision, so the next float
    // below 100 is taken instead and still truncates to 99.
    return std::min(float(next - 1) + 0.9999999f, std::nextafter(float(next), -INFINITY));
}

} // namespace

void TY_UTILITIES::viewSelectionFloatBBox(FLOAT_BBOX *box)
{
    CALL_GUARD guard;
    *box = FLOAT_BBOX(0.0f, 0.0f, -1.0f, -1.0f);
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    if (selection == nullptr || errorPending())
        return;
    switch (selection->viewMode()) {
    case SELECTION_REGION:
        *box = selection->viewBBox();
        return;
    case SELECTION_LENS:
    case SELECTION_GROUP:
    case SELECTION_SEVERAL: {
        FLOAT_BBOX sum;
        // The two walks move the lists' own positions, so they are saved here and put back by
        // popPositions; a return added between the two calls would leave them moved.
        selection->pushPositions();
        LENS *lens = nullptr;
        Boolean found = FALSE;
        for (selection->viewLensList().viewFirst(&lens, &found); found && lens != nullptr;
             selection->viewLensList().viewNext(&lens, &found)) {
            FLOAT_BBOX b;
            lens->viewRegionFloatBBox(b);
            uniteBox(sum, b);
        }
        GROUP *group = nullptr;
        for (selection->viewGroupList().viewFirst(&group, &found); found && group != nullptr;
             selection->viewGroupList().viewNext(&group, &found)) {
            FLOAT_BBOX b;
            group->viewMembersBBox(b);
            uniteBox(sum, b);
        }
        selection->popPositions();
        *box = sum;
        return;
    }
    default: {
        BBOX whole;
        picture->viewBBox(&whole);
        // Just short of the next whole pixel: right + 0.9999999 rounds to
        // right + 1 in single precision (from 16 on), which would truncate
        // to a pixel beyond the picture.
        *box = FLOAT_BBOX(float(whole.top), float(whole.left), justBelow(whole.right + 1), justBelow(whole.bottom + 1));
        return;
    }
    }
}

void TY_UTILITIES::viewSelectionBBox(BBOX *box)
{
    CALL_GUARD guard;
    FLOAT_BBOX b;
    viewSelectionFloatBBox(&b);
    if (errorPending()) {
        *box = BBOX(0, 0, -1, -1);
        return;
    }
    *box = BBOX(int32_t(b.top), int32_t(b.left), int32_t(b.right), int32_t(b.bottom));
}

// ---- File names

namespace {

// By the format's number in the file-type tables; empty entries match
// nothing.
const char *const FORMAT_EXTENSIONS[] = {"",     ".TSY", ".TIF", ".PIC", ".PSD", ".PDD", "",
                                         ".SCT", ".SCW", ".PCD", ".BMP", "",     ".TGA", ".SUN",
                                         ".JPG", ".GIF", ".RAW", "",     ".OPL", ".PNG", ".AVI"};

} // namespace

int16_t TY_UTILITIES::formatIndexOfExtension(const char *name)
{
    if (name == nullptr)
        return 0;
    const size_t n = std::strlen(name);
    // Shorter names would make n - 4 wrap round, size_t being unsigned, and read outside the
    // string.
    if (n < 4)
        return 0;
    char tail[5] = {};
    for (size_t i = 0; i < 4; ++i)
        tail[i] = char(std::toupper(static_cast<unsigned char>(name[n - 4 + i])));
    // The position in the table is the result, so entries must keep their order and the blanks
    // their places. The whole four characters must match, so a name ending in .jpeg gives 0.
    for (size_t f = 0; f < sizeof(FORMAT_EXTENSIONS) / sizeof(FORMAT_EXTENSIONS[0]); ++f)
        if (FORMAT_EXTENSIONS[f][0] != '\0' && std::strcmp(tail, FORMAT_EXTENSIONS[f]) == 0)
            return int16_t(f);
    return 0;
}

const char *TY_UTILITIES::extensionOf(const char *name)
{
    if (name == nullptr)
        return nullptr;
    // The result points into name itself and lives no longer than it. The last dot decides, so
    // archive.tar.gz gives gz.
    const char *dot = std::strrchr(name, '.');
    if (dot == nullptr || dot == name || dot[1] == '\0')
        return nullptr;
    return dot + 1;
}

// ---- Keys

Boolean TY_UTILITIES::isControlDown() { return isKeyDown(KEY_STATE_KEY::CONTROL) ? TRUE : FALSE; }
Boolean TY_UTILITIES::isShiftDown() { return isKeyDown(KEY_STATE_KEY::SHIFT) ? TRUE : FALSE; }
Boolean TY_UTILITIES::isAltDown() { return isKeyDown(KEY_STATE_KEY::ALT) ? TRUE : FALSE; }

// ---- Mirror clips

PIX_STORE *TY_UTILITIES::createLeftRightMirrorClip(PIX_STORE *store) { return ::createLeftRightMirrorClip(store); }
// The leading :: picks the free function; without it the name would find this member, which would
// call itself without end.
PIX_STORE *TY_UTILITIES::createTopBottomMirrorClip(PIX_STORE *store) { return ::createTopBottomMirrorClip(store); }
PIX_STORE *TY_UTILITIES::createFourWayMirrorClip(PIX_STORE *store) { return ::createFourWayMirrorClip(store); }
