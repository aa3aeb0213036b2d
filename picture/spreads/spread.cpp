// The spread base: the stored slice, the ramp, the two applications and the
// copies.  Pixels flow row by row: a kind's _computeCoeffsFor sets the ramp
// index (or the point kind's coefficients) of one pixel, and the base turns
// it into the bytes of one pixel of a row buffer, which goes into the run
// as colour (source 100) or scales the run's alpha (source 101).
#include "picture/spreads/spread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "geometry/controlled_str.h"
#include "geometry/float_point_array.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "picture/spreads/point_spread.h"
#include "picture/spreads/spread_support.h"

namespace {

const char W_SPREAD_CONSTRUCT[] = "SPREAD::SPREAD( short type_of_source, ImplConstr )";
const char W_SPREAD_LOAD[] = "SPREAD::SPREAD( ImplConstr )";
const char W_SPREAD_DUPLICATE[] = "SPREAD::duplicate( SPREAD **dup_spread_ptr_ptr )";
const char W_SPREAD_BILINEAR[] = "SPREAD::bilinear(const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT&)";
const char W_SPREAD_COEFFS[] = "SPREAD::_computeCoeffsFor( long x, long y )";
const char W_SPREAD_APPLY[] = "SPREAD::applySpreadOn( PIX_VEC_LIST *pix_vec_list_ptr)";
const char W_SPREAD_SET_COLOR[] = "SPREAD::setColor( COLOR *, COLOR * )";
const char W_SPREAD_SET_OPACITY[] = "SPREAD::setOpacity( const float , const float )";
const char W_SPREAD_VIEW_OPACITIES[] = "SPREAD::viewOpacities( float *start_ptr, float *end_ptr )";
const char W_SPREAD_PRIVATE_BILINEAR[] = "SPREAD::_bilinear( const FLOAT_POINT&, const LONG_POINT&, const LONG_POINT& )";

// The ramp's step, a single-precision constant just above 1/255.
constexpr float RAMP_STEP = 0.003922f;
// The opacity kernel's factor, just above 1/255.
constexpr float ALPHA_FACTOR = 0.003921569f;

size_t valueAt(int32_t j, int32_t c) { return spread_body::VALUES + 12 * size_t(j) + 4 * size_t(c); }

// A fraction times 255 as a byte, truncated; NaN and values outside the
// byte's range are held to its ends.
uint8_t fractionByte(long double v)
{
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(v);
}

} // namespace

SPREAD::SPREAD(int16_t type_of_source, const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (type_of_source != SPREAD_COLOR_SOURCE && type_of_source != SPREAD_OPACITY_SOURCE) {
        reportError(ERR_SPREAD_SOURCE, "Spread for unknown type of source.", W_SPREAD_CONSTRUCT);
        return;
    }
    putInt16(body, spread_body::SOURCE, type_of_source);
    putInt16(body, spread_body::CHANNELS, type_of_source == SPREAD_COLOR_SOURCE ? 3 : 1);
}

SPREAD::SPREAD(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (file != nullptr) upgradeLevel(SPREAD_LEVEL_TYPE, SPREAD_BODY, 0);
    checkSlice();
}

SPREAD::~SPREAD() { ready = FALSE; }

// A stored slice must say what it is and hold numbers: everything read
// later trusts the count and the source type.
void SPREAD::checkSlice()
{
    if (errorPending()) return;
    if (storedBodyLength + 4 < SPREAD_BODY) {
        reportError(ERR_DAMAGED_OBJECT, "A spread is too small for its kind", W_SPREAD_LOAD);
        return;
    }
    const int16_t source = getInt16(body, spread_body::SOURCE);
    const int16_t channels = getInt16(body, spread_body::CHANNELS);
    const int16_t count = getInt16(body, spread_body::COUNT);
    const bool sound_source = (source == SPREAD_COLOR_SOURCE && channels == 3) ||
                              (source == SPREAD_OPACITY_SOURCE && channels == 1);
    if (!sound_source || count < 0 || count > SPREAD_MAX_VALUES) {
        reportError(ERR_DAMAGED_OBJECT, "A spread holds an unknown source type or too many values", W_SPREAD_LOAD);
        return;
    }
    for (int32_t j = 0; j < SPREAD_MAX_VALUES; ++j)
        for (int32_t c = 0; c < 3; ++c)
            if (!std::isfinite(getFloat(body, valueAt(j, c)))) {
                reportError(ERR_DAMAGED_OBJECT, "A spread holds a value that is not a number", W_SPREAD_LOAD);
                return;
            }
}

bool SPREAD::setUpKind(int32_t type, int32_t body_bytes, int32_t ref_slots, const char *where)
{
    if (errorPending() || body == nullptr) return false;
    if (file != nullptr) upgradeLevel(type, body_bytes, ref_slots);
    if (storedBodyLength + 4 < body_bytes || refCount < ref_slots) {
        reportError(ERR_DAMAGED_OBJECT, "A spread is too small for its kind", where);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Values

int16_t SPREAD::viewSourceType() const { return getInt16(body, spread_body::SOURCE); }
int16_t SPREAD::viewValueCount() const { return getInt16(body, spread_body::COUNT); }
float SPREAD::viewValue(int32_t j, int32_t c) const { return getFloat(body, valueAt(j, c)); }

void SPREAD::setColor(COLOR *first, COLOR *second)
{
    CALL_GUARD guard;
    if (viewSourceType() != SPREAD_COLOR_SOURCE) {
        reportError(ERR_SPREAD_NOT_COLOR, "Not a color spread", W_SPREAD_SET_COLOR);
        return;
    }
    COLOR *colors[2] = {first, second};
    for (int32_t j = 0; j < 2; ++j) {
        if (colors[j] == nullptr) {
            reportInvalidInvocation(W_SPREAD_SET_COLOR);
            return;
        }
        float rgb[3] = {0, 0, 0};
        colors[j]->viewRGB(&rgb[0], &rgb[1], &rgb[2]);
        if (errorPending()) return;
        for (int32_t c = 0; c < 3; ++c) putFloat(body, valueAt(j, c), rgb[c]);
    }
}

void SPREAD::setOpacity(const float start, const float end)
{
    CALL_GUARD guard;
    if (viewSourceType() != SPREAD_OPACITY_SOURCE) {
        reportError(ERR_SPREAD_NOT_OPACITY, "Not a opacity spread", W_SPREAD_SET_OPACITY);
        return;
    }
    putFloat(body, valueAt(0, 0), start);
    putFloat(body, valueAt(1, 0), end);
}

void SPREAD::viewOpacities(float *start_ptr, float *end_ptr)
{
    CALL_GUARD guard;
    if (viewSourceType() != SPREAD_OPACITY_SOURCE) {
        reportError(ERR_SPREAD_NOT_OPACITY, "Not a opacity spread", W_SPREAD_VIEW_OPACITIES);
        return;
    }
    *start_ptr = getFloat(body, valueAt(0, 0));
    *end_ptr = getFloat(body, valueAt(1, 0));
}

// ---------------------------------------------------------------------------
// Preparation

void SPREAD::initForSpread(int sc_fact)
{
    CALL_GUARD guard;
    _initForSpread(sc_fact);
    if (errorPending()) return;
    if (viewType() != POINT_SPREAD_TYPE) buildRamp();
    typedRampType = 0;
    loadWorkValues();
    ready = TRUE;
}

void SPREAD::loadWorkValues()
{
    for (int32_t j = 0; j < SPREAD_MAX_VALUES; ++j) {
        for (int32_t c = 0; c < 3; ++c) work[j][c] = viewValue(j, c);
        work[j][3] = 0.0f;
    }
    converted = FALSE;
    workType = 0;
}

// Entry k weighs value 0 by k steps and value 1 by the rest; the weights
// are accumulated in extended precision, every entry truncated.
void SPREAD::buildRamp()
{
    long double w0 = 0, w1 = 1;
    for (int32_t k = 0; k < 256; ++k) {
        for (int32_t c = 0; c < 3; ++c)
            ramp[k][c] = fractionByte((w1 * viewValue(1, c) + w0 * viewValue(0, c)) * 255);
        w0 += RAMP_STEP;
        w1 -= RAMP_STEP;
    }
}

void SPREAD::releaseSpread()
{
    CALL_GUARD guard;
    if (!ready) return;
    _releaseSpread();
    ready = FALSE;
}

void SPREAD::_initForSpread(int) {}
void SPREAD::_releaseSpread() {}

void SPREAD::_computeCoeffsFor(int32_t, int32_t) { reportInvalidInvocation(W_SPREAD_COEFFS); }

bool SPREAD::_computeRunIndices(int32_t, int32_t, int32_t, uint8_t *) { return false; }

// ---------------------------------------------------------------------------
// Application

// The working values as colour fractions of the run's pixel type: each
// value goes through an opaque pixel of type 1 and the kernels' conversion.
void SPREAD::convertWorkValues(uint8_t type)
{
    const int32_t bytes = pixBytesPerPixel[type];
    for (int32_t j = 0; j < viewValueCount() && j < SPREAD_MAX_VALUES; ++j) {
        uint8_t source[MAX_PIXEL_BYTES] = {255, fractionByte((long double)work[j][0] * 255),
                                          fractionByte((long double)work[j][1] * 255),
                                          fractionByte((long double)work[j][2] * 255), 0};
        // An opaque target: the kernels scale the colour by its alpha.
        uint8_t target[MAX_PIXEL_BYTES + 3];
        std::fill_n(target, MAX_PIXEL_BYTES + 3, uint8_t(255));
        SCAN_PIXEL pixel(type, target);
        pixel.convertPixelFrom(0, OTYPE_RGBA, source);
        if (errorPending()) return;
        for (int32_t c = 0; c < 4; ++c) work[j][c] = c + 1 < bytes ? float(target[c + 1]) / 255.0f : 0.0f;
    }
    converted = TRUE;
    workType = type;
}

void SPREAD::convertRamp(uint8_t type)
{
    const int32_t bytes = pixBytesPerPixel[type];
    for (int32_t k = 0; k < 256; ++k) {
        const uint8_t source[MAX_PIXEL_BYTES] = {255, ramp[k][0], ramp[k][1], ramp[k][2], 0};
        // An opaque target: the kernels scale the colour by its alpha.
        uint8_t target[MAX_PIXEL_BYTES + 3];
        std::fill_n(target, MAX_PIXEL_BYTES + 3, uint8_t(255));
        SCAN_PIXEL pixel(type, target);
        pixel.convertPixelFrom(0, OTYPE_RGBA, source);
        if (errorPending()) return;
        for (int32_t c = 0; c < 4; ++c) typedRamp[k][c] = c + 1 < bytes ? target[c + 1] : 0;
    }
    typedRampType = type;
}

// The colour bytes of a run from its ramp indices: the RGB ramp, or its
// entries converted to the run's type.
void SPREAD::writeRampRun(const uint8_t *indices, int32_t count, int32_t b, int32_t channels,
                          const uint8_t (*entries)[4], uint8_t *out) const
{
    if (entries == nullptr && b == 4 && channels == 3) {
        // Whole pixels: the buffer's alpha bytes are 255 and stay so.
        for (int32_t i = 0; i < count; ++i, out += 4) std::memcpy(out, rampPixels[indices[i]], 4);
        return;
    }
    for (int32_t i = 0; i < count; ++i, out += b) {
        const uint8_t *e = entries != nullptr ? entries[indices[i]] : ramp[indices[i]];
        for (int32_t c = 0; c < channels; ++c) out[1 + c] = e[c];
    }
}

// An RGB run whose pixels are all opaque takes the colour bytes as they
// are: the conversion scales them by an alpha of 255, which leaves them.
// False, and nothing written, when a pixel is not opaque.
bool SPREAD::writeOpaqueRun(PIX_VEC *vec, const uint8_t *colours)
{
    uint8_t *first = nullptr;
    vec->viewPixelAt(reinterpret_cast<void **>(&first), 0);
    const int32_t step = vec->viewPixelStep(), n = vec->viewCount();
    if (first == nullptr || step < 4) return false;
    if (step == 4) {
        // Packed pixels: the colours' own alpha bytes are 255 as well (the
        // buffer is made so and only colour bytes are written), so whole
        // pixels go across at once.
        unsigned opaque = 255;
        for (int32_t i = 0; i < n; ++i) opaque &= first[ptrdiff_t(i) * 4];
        if (opaque != 255) return false;
        std::memcpy(first, colours, size_t(n) * 4);
        return true;
    }
    for (int32_t i = 0; i < n; ++i)
        if (first[ptrdiff_t(i) * step] != 255) return false;
    for (int32_t i = 0; i < n; ++i) std::memcpy(first + ptrdiff_t(i) * step + 1, colours + ptrdiff_t(i) * 4 + 1, 3);
    return true;
}

bool SPREAD::writeRampInPlace(PIX_VEC *vec, const uint8_t *indices) const
{
    uint8_t *first = nullptr;
    vec->viewPixelAt(reinterpret_cast<void **>(&first), 0);
    const int32_t n = vec->viewCount();
    if (first == nullptr || vec->viewPixelStep() != 4) return false;
    unsigned opaque = 255;
    for (int32_t i = 0; i < n; ++i) opaque &= first[ptrdiff_t(i) * 4];
    if (opaque != 255) return false;
    for (int32_t i = 0; i < n; ++i) std::memcpy(first + ptrdiff_t(i) * 4, rampPixels[indices[i]], 4);
    return true;
}

void SPREAD::applySpreadOn(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (!ready) {
        reportError(ERR_SPREAD_NOT_READY, "applySpreadOn( PIX_VEC_LIST * ) has not been initialized", W_SPREAD_APPLY);
        return;
    }
    if (list == nullptr) return;
    pixelStep = list->viewXStep() > 0 ? list->viewXStep() : 1;
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    if (!found || vec == nullptr) return;
    const uint8_t type = vec->viewPixelType();
    if (type <= 0 || type >= OTYPE_COUNT) {
        reportError(ERR_SPREAD_PIX_VEC, "Unknown PIX_VEC type.", W_SPREAD_APPLY);
        return;
    }
    const int32_t b = pixBytesPerPixel[type];
    const Otype kind = vec->viewKind();
    const bool single = kind == PIX_VEC::SINGLE_PIXEL || kind == PIX_VEC::OWNED_PIXEL;
    const bool row = kind == PIX_VEC::ROW || kind == PIX_VEC::OWNED_ROW;
    if (!single && !row) {
        reportError(ERR_SPREAD_PIX_VEC, "Unknown PIX_VEC type.", W_SPREAD_APPLY);
        return;
    }
    const int16_t source = viewSourceType();
    if (source != SPREAD_COLOR_SOURCE && source != SPREAD_OPACITY_SOURCE) {
        reportError(ERR_SPREAD_SOURCE, "Unknown source type.", W_SPREAD_APPLY);
        return;
    }
    // Values converted for runs of another type are taken afresh from the
    // stored ones: a conversion is never undone by converting back.
    if (converted && workType != type) loadWorkValues();
    if (!converted && type != OTYPE_RGBA) {
        convertWorkValues(type);
        if (errorPending()) return;
    }
    // One buffer for the longest vector: every vector of the list lies in
    // its box.
    const BBOX &box = list->viewBBox();
    const int64_t width = box.isEmpty() ? 1 : (int64_t(box.right) - box.left + pixelStep) / pixelStep;
    int64_t longest = width;
    for (PIX_VEC *v = vec; found && v != nullptr; list->viewNextVec(&v, &found))
        longest = std::max<int64_t>(longest, v->viewCount());
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(longest * b + 1)]);
    if (buffer == nullptr) {
        reportOutOfMemory(W_SPREAD_APPLY);
        return;
    }
    std::fill_n(buffer.get(), size_t(longest * b + 1), uint8_t(255));
    const bool by_ramp = viewType() != POINT_SPREAD_TYPE;
    // The ramp holds RGB bytes: runs of another type take them converted.
    if (by_ramp && type != OTYPE_RGBA && typedRampType != type) {
        convertRamp(type);
        if (errorPending()) return;
    }
    const uint8_t(*entries)[4] = by_ramp && type != OTYPE_RGBA ? typedRamp : nullptr;
    if (by_ramp && entries == nullptr) buildRampPixels();
    const int32_t channels = std::min(b - 1, entries != nullptr || !by_ramp ? 4 : 3);
    // A kind that walks a whole row at once gives its indices here.
    std::unique_ptr<uint8_t[]> indices(by_ramp && row ? new (std::nothrow) uint8_t[size_t(longest)] : nullptr);
    list->viewFirstVec(&vec, &found);
    for (; found && vec != nullptr; list->viewNextVec(&vec, &found)) {
        int32_t x = vec->viewX();
        const int32_t y = vec->viewY();
        firstPixel = TRUE;
        if (indices != nullptr && _computeRunIndices(x, y, vec->viewCount(), indices.get())) {
            if (errorPending()) return;
            // Opaque packed RGB runs take the ramp's pixels in place: the
            // bytes the buffer and writeOpaqueRun would give them.
            if (source == SPREAD_COLOR_SOURCE && type == OTYPE_RGBA && entries == nullptr && channels == 3 &&
                writeRampInPlace(vec, indices.get()))
                continue;
            writeRampRun(indices.get(), vec->viewCount(), b, channels, entries, buffer.get());
        } else if (!walkRunPixels(x, y, vec->viewCount(), row, b, channels, entries, by_ramp, buffer.get())) {
            return;
        }
        if (source == SPREAD_COLOR_SOURCE) {
            if (type != OTYPE_RGBA || !writeOpaqueRun(vec, buffer.get())) vec->convertFrom(type, buffer.get(), b, 0);
        } else {
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                uint8_t *pixel = nullptr;
                vec->viewPixelAt(reinterpret_cast<void **>(&pixel), i);
                if (type == OTYPE_MASK || pixel == nullptr) continue;
                const uint8_t v = buffer[size_t(i) * size_t(b) + 1];
                pixel[0] = uint8_t(float(pixel[0]) * float(v) * ALPHA_FACTOR);
            }
        }
        if (errorPending()) return;
    }
}

void SPREAD::buildRampPixels()
{
    for (int32_t k = 0; k < 256; ++k) {
        rampPixels[k][0] = 255;
        std::memcpy(rampPixels[k] + 1, ramp[k], 3);
    }
}

// The colour bytes of a run's pixels one by one, as the kind gives each
// pixel's ramp index or coefficients; the alpha bytes are left.  False with
// an error pending.
bool SPREAD::walkRunPixels(int32_t x, int32_t y, int32_t n, bool row, int32_t b, int32_t channels,
                           const uint8_t (*entries)[4], bool by_ramp, uint8_t *out)
{
    const int32_t count = viewValueCount();
    for (int32_t i = 0; i < n; ++i) {
        _computeCoeffsFor(x, y);
        if (errorPending()) return false;
        firstPixel = FALSE;
        uint8_t *pixel = out + int64_t(i) * b;
        for (int32_t c = 0; c < channels; ++c) {
            if (entries != nullptr) {
                pixel[1 + c] = entries[rampIndex][c];
            } else if (by_ramp) {
                pixel[1 + c] = ramp[rampIndex][c];
            } else {
                long double sum = 0;
                for (int32_t j = 0; j < count; ++j) sum += coeffs[j] * work[j][c];
                pixel[1 + c] = fractionByte(sum * 255);
            }
        }
        if (row) x += pixelStep;
    }
    return true;
}

bool SPREAD::beginOpaqueRuns()
{
    CALL_GUARD guard;
    if (!ready || viewSourceType() != SPREAD_COLOR_SOURCE) return false;
    pixelStep = 1;
    if (converted && workType != OTYPE_RGBA) loadWorkValues();
    if (viewType() != POINT_SPREAD_TYPE) buildRampPixels();
    return !errorPending();
}

// The same steps as a run of applySpreadOn whose pixels are all opaque:
// the kind's indices through the ramp's pixels, or the pixel-by-pixel walk
// into opaque pixels.
void SPREAD::writeOpaqueRun(int32_t x, int32_t y, int32_t count, uint8_t *out)
{
    CALL_GUARD guard;
    if (count <= 0) return;
    firstPixel = TRUE;
    const bool by_ramp = viewType() != POINT_SPREAD_TYPE;
    if (by_ramp) {
        if (runIndices.size() < size_t(count)) runIndices.resize(size_t(count));
        if (_computeRunIndices(x, y, count, runIndices.data())) {
            if (errorPending()) return;
            writeRampRun(runIndices.data(), count, 4, 3, nullptr, out);
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i) out[int64_t(i) * 4] = 255;
    walkRunPixels(x, y, count, true, 4, 3, nullptr, by_ramp, out);
}

// The mask's bytes stand for pixels (left + c * step, top + r * step); the
// step is at least 1.
void SPREAD::applySpreadOnMask(void *, unsigned char *mask, const BBOX &area, const int32_t *step_ptr)
{
    CALL_GUARD guard;
    pixelStep = step_ptr != nullptr && *step_ptr > 0 ? *step_ptr : 1;
    if (mask == nullptr || area.right < area.left || area.bottom < area.top) return;
    const int64_t columns = (int64_t(area.right) - area.left + pixelStep) / pixelStep;
    const int64_t rows = (int64_t(area.bottom) - area.top + pixelStep) / pixelStep;
    for (int64_t r = 0; r < rows; ++r) {
        firstPixel = TRUE;
        unsigned char *line = mask + r * columns;
        const int32_t y = int32_t(area.top + r * pixelStep);
        for (int64_t c = 0; c < columns; ++c) {
            if (line[c] == 0) {
                firstPixel = TRUE;
                continue;
            }
            _computeCoeffsFor(int32_t(area.left + c * pixelStep), y);
            if (errorPending()) return;
            firstPixel = FALSE;
            line[c] = uint8_t(ramp[rampIndex][0] * line[c] / 255);
        }
    }
}

// ---------------------------------------------------------------------------
// Copies

void SPREAD::duplicate(SPREAD **, OP_RASTER_MGR *, Boolean *) { reportInvalidInvocation(W_SPREAD_DUPLICATE); }

void SPREAD::copyTo(SPREAD *target) { _copyTo(target); }

void SPREAD::_copyTo(SPREAD *target)
{
    if (target == nullptr || target == this) return;
    for (size_t at = spread_body::SOURCE; at < size_t(SPREAD_BODY); ++at) target->body[at] = body[at];
}

void SPREAD::duplicateWith(MAKER make, SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr,
                           const char *where)
{
    CALL_GUARD guard;
    const int16_t source = viewSourceType();
    SPREAD *copy = duplicateSpreadObject<SPREAD>(
        *this, [&] { return make(source); }, mgr, is_new_ptr, where, [this](SPREAD *made) { _copyTo(made); });
    if (copy != nullptr) *dup_spread_ptr_ptr = copy;
}

// ---------------------------------------------------------------------------
// Geometry defaults

void SPREAD::moveBy(const FLOAT_POINT &) {}
void SPREAD::rotate(float, const FLOAT_POINT &) {}
void SPREAD::flip(float, const FLOAT_POINT &) {}
void SPREAD::shear(float, float, const FLOAT_POINT &, float *) {}
void SPREAD::scale(float, float, const FLOAT_POINT &) {}
void SPREAD::bilinear(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &)
{
    reportInvalidInvocation(W_SPREAD_BILINEAR);
}
void SPREAD::perspective(const float *, float *) {}
void SPREAD::viewAffectedBBox(const BBOX &area, BBOX &result) { result = area; }
void SPREAD::setOuterShape(GEOM_COMP *) {}
void SPREAD::setExtraMargin(int32_t) {}
Boolean SPREAD::isContourFitted() { return FALSE; }
void SPREAD::viewGCIdx(int16_t *start_ptr, int16_t *end_ptr)
{
    *start_ptr = -1;
    *end_ptr = -1;
}
void SPREAD::setGCIdx(int16_t, int16_t) {}

void SPREAD::_bilinear(FLOAT_POINT *points, int32_t n, const LONG_POINT &a, const LONG_POINT &b,
                       const LONG_POINT &c, const LONG_POINT &d)
{
    CALL_GUARD guard;
    if (n <= 0) return;
    std::unique_ptr<CONTROLLED_STR> shape(new (std::nothrow) CONTROLLED_STR(CONTROLLED_STR::newArgs()));
    if (shape == nullptr) {
        reportOutOfMemory(W_SPREAD_PRIVATE_BILINEAR);
        return;
    }
    if (errorPending()) return;
    {
        std::unique_ptr<FLOAT_POINT_ARRAY> array(
            new (std::nothrow) FLOAT_POINT_ARRAY(points, n, FLOAT_POINT_ARRAY::newArgs()));
        if (array == nullptr) {
            reportOutOfMemory(W_SPREAD_PRIVATE_BILINEAR);
            return;
        }
        if (errorPending()) return;
        shape->setVertices(FALSE, array.get());
    }
    if (!errorPending()) shape->bilinear(a, b, c, d);
    if (errorPending()) return;
    for (int32_t i = 0; i < n && i < shape->viewKnotCount(); ++i) points[i] = shape->viewKnot(i);
}

// ---------------------------------------------------------------------------
// Key frames

bool SPREAD::keyFrameVersions(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, SPREAD **a_ptr, SPREAD **b_ptr)
{
    return viewKeyFrameVersions<SPREAD>(*this, first, second, 0.0f, a_ptr, b_ptr, "SPREAD::interpolate( )");
}

Boolean SPREAD::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    if (!std::isfinite(t)) return FALSE;
    SPREAD *a = nullptr, *b = nullptr;
    if (!keyFrameVersions(first, second, &a, &b)) return FALSE;
    float values[SPREAD_MAX_VALUES * 3];
    for (int32_t j = 0; j < SPREAD_MAX_VALUES; ++j)
        for (int32_t c = 0; c < 3; ++c) {
            const float va = a->viewValue(j, c), vb = b->viewValue(j, c);
            values[j * 3 + c] = va + (vb - va) * t;
        }
    for (int32_t j = 0; j < SPREAD_MAX_VALUES; ++j)
        for (int32_t c = 0; c < 3; ++c) putFloat(body, valueAt(j, c), values[j * 3 + c]);
    return TRUE;
}
