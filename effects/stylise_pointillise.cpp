/*
 * Paints a rectangle of pixels as scattered dots and manages the settings and background colour
 * that steer it. setAttributes turns the settings into a dot diameter and a work box and restarts
 * the random state, so it has to run before _perform. _perform reads the box with a margin, then
 * goes cell by cell: it marks random centres, cuts a disc at each one against its marked
 * neighbours, averages the source under what is left and paints that onto a separate canvas. The
 * store is written once, at the very end. The operation's methods pass their values on to the
 * effect it owns.
 */
#include "effects/stylise_pointillise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effects/effect_random.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/color.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR pointillizeEffectRegistrar(POINTILLIZE_EFFECT_TYPE, buildPersObject<POINTILLIZE_EFFECT>);
PERS_TYPE_REGISTRAR pointillizeOpRegistrar(POINTILLIZE_OP_TYPE, buildPersObject<POINTILLIZE_OP>);

const char W_POINT_CONSTRUCT[] = "POINTILLIZE_EFFECT::POINTILLIZE_EFFECT( )";
const char W_POINT_DUPLICATE[] = "POINTILLIZE_EFFECT::duplicate( )";
const char W_POINT_PERFORM[] = "POINTILLIZE_EFFECT::_perform( )";

// Caps the diameter in stored pixels only; setAttributes leaves the point size setting itself as
// it was.
constexpr int32_t POINT_DIAMETER_LIMIT = 64;
// With this cap the product in dotsPerCell is at most 64 x 1000 x 64 = 4096000, well inside 32
// bits.
constexpr int32_t POINT_DENSITY_LIMIT = 1000;
constexpr float POINT_VARIANCE_LIMIT = 1.0e6f;

// A byte-wise copy of the colour into the effect's slot, or a duplicate.
void putColorInto(COLOR *from, COLOR *into, PERS_OBJECT *holder)
{
    // A null colour is no request to clear: the slot keeps the colour it has.
    if (from == nullptr)
        return;
    // An existing colour object is overwritten in place, so pointers handed out earlier by
    // viewBackgroundColor stay valid and show the new value.
    if (into != nullptr) {
        from->copyTo(into);
        return;
    }
    COLOR *copy = nullptr;
    from->duplicate(&copy);
    // The slot is filled only after a duplicate without error, so a failed one leaves it
    // unchanged.
    if (!errorPending() && copy != nullptr)
        holder->setRef(1, copy);
}

} // namespace

POINTILLIZE_EFFECT::POINTILLIZE_EFFECT(const ImplConstr &args) : STYLISE_EFFECT(args, POINTILLIZE_OVERLAP + 1)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr)
        setRef(1, nullptr);
    upgradeLevel(POINTILLIZE_EFFECT_TYPE, POINTILLIZE_EFFECT_BODY_END, 1);
    if (errorPending())
        return;
    // Without a file the starting values are set here and the constructor ends; with a file the
    // stored values are kept and go on to the checks below.
    if (file == nullptr) {
        setPointSize(3);
        setDensity(100);
        setColorVariance(10.0f);
        setPointOverlap(FALSE);
        auto *red = new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (red == nullptr) {
            reportOutOfMemory(W_POINT_CONSTRUCT);
            return;
        }
        // The effect does not hold the colour yet, so nothing else would delete it on this way
        // out.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete red;
            return;
        }
        red->setRGB(1.0f, 0.0f, 0.0f);
        setRef(1, red);
        return;
    }
    PERS_OBJECT *held = viewRef(1);
    if (isPersObjectRef(held) && dynamic_cast<COLOR *>(held) == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A pointillise effect's background is not a colour", W_POINT_CONSTRUCT);
    else if (!std::isfinite(viewColorVariance()))
        reportError(ERR_DAMAGED_OBJECT, "A pointillise effect's colour variance is not a number", W_POINT_CONSTRUCT);
}

// The effect owns its background colour and deletes it here, except during unloading, when the
// colour is left alone. The slot is emptied before the delete so that it does not point at a dead
// object in between.
POINTILLIZE_EFFECT::~POINTILLIZE_EFFECT()
{
    if (refCount < 1 || isUnloading())
        return;
    COLOR *color = backgroundColor();
    setRef(1, nullptr);
    delete color;
}

COLOR *POINTILLIZE_EFFECT::backgroundColor() const
{
    PERS_OBJECT *p = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(p) ? dynamic_cast<COLOR *>(p) : nullptr;
}

float POINTILLIZE_EFFECT::viewColorVariance() const { return getFloat(body, POINTILLIZE_VARIANCE); }
void POINTILLIZE_EFFECT::setColorVariance(float variance) { putFloat(body, POINTILLIZE_VARIANCE, variance); }
Boolean POINTILLIZE_EFFECT::viewPointOverlap() const { return body[POINTILLIZE_OVERLAP] != 0 ? TRUE : FALSE; }
void POINTILLIZE_EFFECT::setPointOverlap(Boolean overlap) { body[POINTILLIZE_OVERLAP] = overlap ? 1 : 0; }

// Passing the effect its own colour does nothing, which avoids copying an object onto itself. The
// caller keeps ownership of the colour passed in.
void POINTILLIZE_EFFECT::setBackgroundColor(COLOR *color)
{
    if (color != backgroundColor())
        putColorInto(color, backgroundColor(), this);
}

// Hands out the effect's own colour object, or null, and not a copy: the caller must not delete
// it, and changing it changes the effect.
void POINTILLIZE_EFFECT::viewBackgroundColor(COLOR **color_ptr) const { *color_ptr = backgroundColor(); }

void POINTILLIZE_EFFECT::endEffect() { STYLISE_EFFECT::endEffect(); }

void POINTILLIZE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<POINTILLIZE_EFFECT>(this, dup_effect_ptr_ptr, W_POINT_DUPLICATE);
}

Boolean POINTILLIZE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const POINTILLIZE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != POINTILLIZE_EFFECT_TYPE)
        return FALSE;
    COLOR *mine = backgroundColor();
    COLOR *theirs = other->backgroundColor();
    // Two missing colours count as equal and one missing colour as a difference. The first test
    // also ensures that theirs is not null when the colours are compared.
    if ((mine == nullptr) != (theirs == nullptr) || (mine != nullptr && !mine->isEquivalent(theirs)))
        return FALSE;
    return other->viewPointSize() == viewPointSize() && other->viewDensity() == viewDensity() &&
                   other->viewColorVariance() == viewColorVariance() &&
                   other->viewPointOverlap() == viewPointOverlap()
               ? TRUE
               : FALSE;
}

void POINTILLIZE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    CALL_GUARD guard;
    auto *other = dynamic_cast<POINTILLIZE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other == this || other->viewType() != POINTILLIZE_EFFECT_TYPE)
        return;
    // The colour goes first, so an error there returns before the base class copies anything. The
    // target gets the value in a colour object of its own; sharing one would have both destructors
    // delete it.
    other->setBackgroundColor(backgroundColor());
    if (errorPending())
        return;
    STYLISE_EFFECT::_copyTo(other);
}

Boolean POINTILLIZE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    auto *pa = static_cast<POINTILLIZE_EFFECT *>(a);
    auto *pb = static_cast<POINTILLIZE_EFFECT *>(b);
    setPointSize(blendedSetting(pa->viewPointSize(), pb->viewPointSize(), fraction));
    setDensity(blendedSetting(pa->viewDensity(), pb->viewDensity(), fraction));
    // The blend is done in double and then cut to a whole number: 10 and 15 at fraction 0.5 give
    // 12.5, stored as 12. Point overlap is not blended and keeps its present value.
    const double variance = double(pa->viewColorVariance()) +
                            double(pb->viewColorVariance() - pa->viewColorVariance()) * double(fraction);
    setColorVariance(float(std::trunc(std::clamp(variance, -1.0e9, 1.0e9))));
    if (COLOR *color = backgroundColor())
        color->interpolate(from, to, fraction);
    return errorPending() ? FALSE : TRUE;
}

// Builds the disc row by row as a run of ones centred in the row, h being the rounded half-width
// at that row's centre. For n = 3 the rows get h = 1, 2, 1, so runs of 1, 3 and 1 pixels and an
// area of 5; for n = 4 the runs are 2, 4, 4, 2 and the area is 12.
std::vector<unsigned char> POINTILLIZE_EFFECT::buildDisc(int32_t n, int32_t *area)
{
    std::vector<unsigned char> disc(size_t(n) * size_t(n), 0);
    const float radius = float(n) * 0.5f;
    const float squared = radius * radius;
    *area = 0;
    for (int32_t j = 0; j < n; ++j) {
        const float d = radius - (float(j) + 0.5f);
        const int32_t h = int32_t(std::sqrt(std::max(squared - d * d, 0.0f)) + 0.5f);
        // An odd diameter has a middle column, counted once in a run of 2h - 1; an even one has
        // its centre between two columns, so the run is 2h.
        const int32_t from = n % 2 == 1 ? n / 2 - h + 1 : n / 2 - h;
        const int32_t count = n % 2 == 1 ? 2 * h - 1 : 2 * h;
        for (int32_t c = std::max(from, 0); c < from + count && c < n; ++c) {
            disc[size_t(j) * size_t(n) + size_t(c)] = 1;
            ++*area;
        }
    }
    return disc;
}

void POINTILLIZE_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean)
{
    // Size 3 at scale 1 gives 3.5, cut to 3; at scale 2 it gives 1.5 + 0.5 = 2. The inner clamp
    // below keeps the value within int32_t before the cast.
    const double n = double(viewPointSize()) / double(std::max(scaleFactor, 1)) + 0.5;
    diameter = std::clamp(int32_t(std::clamp(n, -1.0e9, 1.0e9)), 1, POINT_DIAMETER_LIMIT);
    workBox = storedBoxOf(region);
    // Starting from the same state makes equal settings and pixels give the same dots. _perform
    // does not reset it, so a second run without setAttributes would carry on the sequence.
    randomState = 0;
}

uint32_t POINTILLIZE_EFFECT::dotsPerCell(int32_t density, int32_t area)
{
    const uint32_t d = uint32_t(std::clamp(density, 0, POINT_DENSITY_LIMIT));
    // Multiplying before dividing keeps small densities from vanishing. Density 100 with area 5
    // gives 4096 / 5 = 819 dots; density 1 gives 40 / 5 = 8. An area below 1 is taken as 1 to
    // avoid dividing by zero.
    return uint32_t(POINTILLIZE_CELL) * d * uint32_t(POINTILLIZE_CELL) / 100u / uint32_t(std::max(area, 1));
}

void POINTILLIZE_EFFECT::_cutDisc(int32_t n, std::vector<unsigned char> &cut, int32_t py, int32_t px, int32_t qy,
                                  int32_t qx)
{
    const int32_t r = n / 2;
    // The overlap of the two dot boxes, in P's dot-box coordinates.
    const int32_t top = std::max(py, qy) - py, bottom = std::min(py, qy) + n - 1 - py;
    const int32_t left = std::max(px, qx) - px, right = std::min(px, qx) + n - 1 - px;
    if (top > bottom || left > right)
        return;
    // Zeroes an inclusive block of the cut, held to the n x n array; a block whose end lies before
    // its start clears nothing.
    auto clear = [&](int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
        for (int32_t y = std::max(y0, 0); y <= y1 && y < n; ++y)
            for (int32_t x = std::max(x0, 0); x <= x1 && x < n; ++x)
                cut[size_t(y) * size_t(n) + size_t(x)] = 0;
    };
    // Of an overlap w wide, the dot on the left or above keeps the first
    // w / 2 (rounded down) and the other dot the rest, so that the two
    // share nothing.
    if (qy == py) {
        // With n = 5, px = 10 and qx = 8 the overlap is columns 0 to 2 of P, w is 3 and P loses
        // column 0. Seen from the other dot it is columns 2 to 4, of which the last two go.
        const int32_t w = right - left + 1;
        if (qx < px)
            clear(top, bottom, left, left + w / 2 - 1);
        else
            clear(top, bottom, right - (right - left) / 2, right);
        return;
    }
    if (qx == px) {
        const int32_t h = bottom - top + 1;
        if (qy < py)
            clear(top, top + h / 2 - 1, left, right);
        else
            clear(bottom - (bottom - top) / 2, bottom, left, right);
        return;
    }
    const float p_x = float(r), p_y = float(r);
    const float q_x = float(qx - px + r), q_y = float(qy - py + r);
    // Slope of the line at right angles to the one joining the centres. Equal rows would divide by
    // zero here and equal columns would make s zero and break the division by s below, so both
    // cases have to return earlier.
    const float s = (p_x - q_x) / (q_y - p_y);
    const float y0 = (p_y + q_y) / 2.0f - (p_x + q_x) * s / 2.0f;
    for (int32_t i = top; i <= bottom; ++i) {
        // Column where the halfway line crosses row i, clamped so that a nearly flat line still
        // fits the cast. With n = 5 and Q two rows down and two columns right of P, s = -1 and y0
        // = 6: rows 2, 3 and 4 cross at 4, 3 and 2, and P loses everything from there to the
        // right.
        const float c = std::clamp((float(i) - y0) / s, -4096.0f, 4096.0f);
        const int32_t ci = int32_t(c);
        if (qx < px)
            clear(i, i, left, std::min(ci, right) - 1);
        else
            clear(i, i, std::max(ci, left), right);
    }
}

void POINTILLIZE_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (workBox.isEmpty())
        return;
    const int32_t n = diameter, m = n - 1, r = n / 2;
    const int32_t tw = POINTILLIZE_CELL, th = POINTILLIZE_CELL;
    const int32_t work_w = workBox.right - workBox.left + 1, work_h = workBox.bottom - workBox.top + 1;
    // Rounded up, so the last cells may stick out past the box. Dots centred out there can still
    // reach into it.
    const int32_t tiles_down = (work_h - 1) / th + 1, tiles_across = (work_w - 1) / tw + 1;
    const int32_t bpp = bytesPerPixel;
    // 1 when an alpha byte leads each pixel, 0 when there is none; the tests of first == 1 below
    // rely on this.
    const int32_t first = bpp - colorChannels;  // the first colour byte
    // Every pixel any dot can reach, and the cells' centre marks.
    const BBOX all(workBox.top - m, workBox.left - m, workBox.left + tiles_across * tw - 1 + m,
                   workBox.top + tiles_down * th - 1 + m);
    const size_t all_w = size_t(all.right - all.left + 1);
    // Averages are taken from source and dots are painted on canvas, so a dot already painted does
    // not tint the mean of a later one.
    std::vector<unsigned char> source, canvas, marks, disc, cut;
    int32_t area = 0;
    try {
        disc = buildDisc(n, &area);
        cut.assign(disc.size(), 0);
        marks.assign(size_t(tiles_down) * size_t(th) * size_t(tiles_across) * size_t(tw), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_POINT_PERFORM);
        return;
    }
    if (!readStored(all, source, FALSE))
        return;
    // The canvas: the background colour under each pixel's alpha.
    unsigned char background[8] = {};
    // Without a colour the background bytes stay zero.
    if (COLOR *color = backgroundColor()) {
        char *pixel = nullptr;
        color->viewValue(effectType, &pixel);
        if (errorPending())
            return;
        if (pixel != nullptr)
            std::memcpy(background, pixel, size_t(bpp));
    }
    try {
        canvas.assign(source.size(), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_POINT_PERFORM);
        return;
    }
    for (size_t i = 0; i < source.size(); i += size_t(bpp)) {
        const int32_t a = first == 1 ? source[i] : 255;
        if (a == 0)
            continue;
        if (first == 1)
            canvas[i] = uint8_t(a);
        // A colour byte multiplied by alpha cannot exceed that alpha, so the background byte is
        // capped: 255 over alpha 100 becomes 100.
        for (int32_t k = first; k < bpp; ++k)
            canvas[i + size_t(k)] = uint8_t(std::min<int32_t>(background[k], a));
    }
    // Straight colours, each source pixel once.
    if (first == 1)
        for (size_t i = 0; i < source.size(); i += size_t(bpp))
            if (source[i] != 0 && source[i] != 255)
                for (int32_t k = 1; k < bpp; ++k)
                    source[i + size_t(k)] = uint8_t(straightLevel(source[i + size_t(k)], source[i]));
    auto at = [&](std::vector<unsigned char> &v, int32_t y, int32_t x) {
        return v.data() + (size_t(y - all.top) * all_w + size_t(x - all.left)) * size_t(bpp);
    };
    const size_t marks_w = size_t(tiles_across) * size_t(tw);
    auto marked = [&](int32_t y, int32_t x) -> unsigned char & {
        return marks[size_t(y - workBox.top) * marks_w + size_t(x - workBox.left)];
    };
    const uint32_t dots = dotsPerCell(viewDensity(), area);
    float variance = viewColorVariance();
    // The NaN test comes first because clamp would let NaN through, and converting that to an
    // integer is undefined.
    variance = std::isnan(variance) ? 0.0f : std::clamp(variance, 0.0f, POINT_VARIANCE_LIMIT);
    // At least 1, so the remainder below never divides by zero. A variance of 10 gives 11, hence
    // draws of 0 to 10.
    const uint32_t spread = uint32_t(variance + 1.0f);
    STYLISE_PROGRESS progress;
    const int64_t total = int64_t(tiles_down) * tiles_across;
    int64_t done = 0;
    for (int32_t a = 0; a < tiles_down; ++a)
        for (int32_t b = 0; b < tiles_across; ++b) {
            // Stopping here leaves the rectangle unwritten, since the canvas is stored only after
            // the last cell.
            if (!progress.report(++done, total))
                return;
            const int32_t top = workBox.top + a * th, left = workBox.left + b * tw;
            // All of a cell's marks are set before its first dot is drawn, so its dots are cut
            // against each other whatever their order. Two draws can hit the same pixel and leave
            // one mark, which makes dots an upper limit. A v of 130 is row 2, column 2 of the
            // cell.
            for (uint32_t i = 0; i < dots; ++i) {
                const uint32_t v = nextEffectRandom(randomState) % uint32_t(tw * th - 1);
                marked(top + int32_t(v) / tw, left + int32_t(v) % tw) = 1;
            }
            for (int32_t py = top; py < top + th; ++py)
                for (int32_t px = left; px < left + tw; ++px) {
                    if (marked(py, px) == 0)
                        continue;
                    cut = disc;
                    // Neighbours scattered so far: this cell's, and those of
                    // the cells to the left and above.
                    for (int32_t qy = std::max(py - m + 1, workBox.top); qy <= py + m - 1 && qy < top + th; ++qy)
                        for (int32_t qx = std::max(px - m + 1, workBox.left); qx <= px + m - 1 && qx < left + tw;
                             ++qx) {
                            if ((qy == py && qx == px) || marked(qy, qx) == 0)
                                continue;
                            // Marks in the cell diagonally above and left are passed over. Dots of
                            // the cells to the left and above were painted before this cell had
                            // marks, so this dot is cut back on their side of the line and paints
                            // over them on its own side.
                            const bool own_row = qy >= top, own_column = qx >= left;
                            if (!own_row && !own_column)
                                continue;
                            _cutDisc(n, cut, py, px, qy, qx);
                        }
                    int64_t sums[8] = {};
                    int64_t count = 0;
                    for (int32_t y = 0; y < n; ++y)
                        for (int32_t x = 0; x < n; ++x) {
                            if (cut[size_t(y) * size_t(n) + size_t(x)] == 0)
                                continue;
                            const unsigned char *p = at(source, py - r + y, px - r + x);
                            // Transparent pixels carry no usable colour and would pull the mean
                            // towards black.
                            if (first == 1 && p[0] == 0)
                                continue;
                            ++count;
                            for (int32_t k = first; k < bpp; ++k)
                                sums[k] += p[k];
                        }
                    // A dot that is wholly cut away or lies on transparent pixels is left out
                    // before any number is drawn; drawing first would shift the random sequence
                    // for every later dot.
                    if (count == 0)
                        continue;
                    int32_t mean[8] = {};
                    for (int32_t k = first; k < bpp; ++k) {
                        const int32_t change = int32_t(nextEffectRandom(randomState) % spread);
                        // Even draws are added and odd ones subtracted, each channel having its
                        // own draw: 4 adds 4 and 7 takes off 7.
                        const int64_t value = sums[k] / count + (change % 2 == 0 ? change : -change);
                        mean[k] = int32_t(std::clamp<int64_t>(value, 0, 255));
                    }
                    for (int32_t y = 0; y < n; ++y)
                        for (int32_t x = 0; x < n; ++x) {
                            if (cut[size_t(y) * size_t(n) + size_t(x)] == 0)
                                continue;
                            unsigned char *p = at(canvas, py - r + y, px - r + x);
                            // The alpha byte was set when the canvas was filled and is not changed
                            // here; the straight mean is weighted by it to suit the stored form.
                            const int32_t alpha = first == 1 ? p[0] : 255;
                            for (int32_t k = first; k < bpp; ++k)
                                p[k] = uint8_t(alpha < 255 ? weightedByAlpha(mean[k], alpha) : mean[k]);
                        }
                }
        }
    std::vector<unsigned char> out;
    try {
        out.assign(size_t(work_w) * size_t(work_h) * size_t(bpp), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_POINT_PERFORM);
        return;
    }
    // Copies only the work box out of the wider canvas, row by row because the two have different
    // widths; the margin is dropped.
    for (int32_t y = workBox.top; y <= workBox.bottom; ++y)
        std::memcpy(out.data() + size_t(y - workBox.top) * size_t(work_w) * size_t(bpp), at(canvas, y, workBox.left),
                    size_t(work_w) * size_t(bpp));
    writeStored(out, workBox);
}

void POINTILLIZE_OP::setPointSize(int32_t size)
{
    if (POINTILLIZE_EFFECT *effect = viewOwnEffect())
        effect->setPointSize(size);
}

void POINTILLIZE_OP::setDensity(int32_t density)
{
    if (POINTILLIZE_EFFECT *effect = viewOwnEffect())
        effect->setDensity(density);
}

void POINTILLIZE_OP::setColorVariance(float variance)
{
    if (POINTILLIZE_EFFECT *effect = viewOwnEffect())
        effect->setColorVariance(variance);
}

void POINTILLIZE_OP::setPointOverlap(Boolean overlap)
{
    if (POINTILLIZE_EFFECT *effect = viewOwnEffect())
        effect->setPointOverlap(overlap);
}

void POINTILLIZE_OP::setBackgroundColor(COLOR *color)
{
    if (POINTILLIZE_EFFECT *effect = viewOwnEffect())
        effect->setBackgroundColor(color);
}

// Every output is written even when there is no effect to ask: numbers become 0, the colour null
// and the overlap FALSE. The colour handed back still belongs to the effect.
void POINTILLIZE_OP::viewAttributes(int32_t *size_ptr, int32_t *density_ptr, float *variance_ptr, COLOR **color_ptr,
                                    Boolean *overlap_ptr, GEOM_INTERP **interp_ptr) const
{
    POINTILLIZE_EFFECT *effect = viewOwnEffect();
    *size_ptr = effect != nullptr ? effect->viewPointSize() : 0;
    *density_ptr = effect != nullptr ? effect->viewDensity() : 0;
    *variance_ptr = effect != nullptr ? effect->viewColorVariance() : 0.0f;
    *color_ptr = nullptr;
    if (effect != nullptr)
        effect->viewBackgroundColor(color_ptr);
    *overlap_ptr = effect != nullptr ? effect->viewPointOverlap() : FALSE;
    *interp_ptr = viewInterp();
}
