/*
 * Twirls the pixels of an area inside the ellipse that fits its box, turning most near the centre
 * and not at all on the rim. REVOLVE_EFFECT keeps the centre, the margin and the ellipse;
 * TWIRL_EFFECT adds the angle. There are two roads: _perform renders with the ellipse that
 * setAttributes derives from the area box, while mapPoint answers for single preview points with
 * the centre and distances that setPreviewArea must have set before. Both work backwards, from a
 * destination point to the point it reads. TWIRL_OP passes its calls on to the effect and takes
 * degrees, where the body stores radians.
 */
#include "effects/twirl_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"

namespace {

PERS_TYPE_REGISTRAR twirlEffectRegistrar(TWIRL_EFFECT_TYPE, buildPersObject<TWIRL_EFFECT>);
PERS_TYPE_REGISTRAR twirlOpRegistrar(TWIRL_OP_TYPE, buildPersObject<TWIRL_OP>);

const char W_REVOLVE_LOAD[] = "REVOLVE_EFFECT::REVOLVE_EFFECT( )";
const char W_TWIRL_LOAD[] = "TWIRL_EFFECT::TWIRL_EFFECT( )";
const char W_TWIRL_PERFORM[] = "TWIRL_EFFECT::_perform( )";

constexpr int32_t REVOLVE_X_AT = 4;
constexpr int32_t REVOLVE_Y_AT = 8;
constexpr int32_t REVOLVE_MARGIN_AT = 12;
constexpr int32_t TWIRL_ANGLE_AT = 16;
constexpr double TWIRL_DEGREES = 57.29577951308232;
constexpr double TWIRL_RADIANS = 0.017453292519943295;
// Below this the normalised radius is the centre itself.
constexpr double TWIRL_CENTRE = 1.1920929e-7;
// A source point this close to a pixel is that pixel.
constexpr double TWIRL_ON_PIXEL = 1.0e-3;
constexpr double TWIRL_HALF_PI = 1.5707963267948966;
constexpr double TWIRL_PI = 3.141592653589793;
constexpr double TWIRL_THREE_HALVES_PI = 4.71238898038469;
constexpr double TWIRL_TWO_PI = 6.283185307179586;

// A value that is not a number fails both comparisons and so counts as out of range.
bool fractionInRange(float f) { return f >= 0.0f && f <= 1.0f; }

// The quadrant, 1 to 4, of an angle reduced to one turn.
int32_t twirlQuadrant(double t)
{
    // Whole turns are cut off towards zero, so a negative angle stays negative and needs the extra
    // turn below: -0.5 becomes about 5.78, quadrant 4. With y growing downwards, quadrant 1 is
    // right and below the centre. A boundary angle belongs to the lower quadrant.
    t -= double(int64_t(t / TWIRL_TWO_PI)) * TWIRL_TWO_PI;
    if (t < 0.0)
        t += TWIRL_TWO_PI;
    if (t <= TWIRL_HALF_PI)
        return 1;
    if (t <= TWIRL_PI)
        return 2;
    if (t <= TWIRL_THREE_HALVES_PI)
        return 3;
    return 4;
}

// The point of the ellipse (squared semi-axes rx2, ry2) of normalised
// radius r at the angle t, as an offset from its centre; false where the
// cosine is exactly 0.
bool ellipsePoint(double r, double t, double rx2, double ry2, double *x, double *y)
{
    const double c = std::cos(t);
    // The height is found below by dividing by the squared cosine.
    if (c == 0.0)
        return false;
    const double c2 = c * c;
    // Solves the ellipse equation along the ray at t. With r = 0.5, t = 0 and rx2 = 100 the result
    // is x2 = 25, so x = 5 and y = 0.
    const double x2 = r * r * rx2 * ry2 * c2 / (rx2 + c2 * (ry2 - rx2));
    // Rounding could push the difference just below zero, which the square root would turn into a
    // value that is not a number.
    const double y2 = std::max(0.0, x2 / c2 - x2);
    // Squaring has lost the signs, so the quadrant of the angle gives them back.
    const int32_t q = twirlQuadrant(t);
    *x = (q == 1 || q == 4) ? std::sqrt(x2) : -std::sqrt(x2);
    *y = (q == 1 || q == 2) ? std::sqrt(y2) : -std::sqrt(y2);
    return std::isfinite(*x) && std::isfinite(*y);
}

// The offset the twirl of `angle` reads the destination offset (dx, dy)
// from; false where the pixel stays.
bool twirlOffset(double dx, double dy, double rx2, double ry2, double angle, double *sx, double *sy)
{
    // Written as a negated test so that semi-axes that are not numbers are refused along with zero
    // ones, before the division.
    if (!(rx2 > 0.0 && ry2 > 0.0))
        return false;
    // The normalised radius is 0 at the centre and 1 on the rim, whatever the proportions of the
    // ellipse.
    const double r = std::sqrt(dx * dx / rx2 + dy * dy / ry2);
    if (!(r < 1.0) || r < TWIRL_CENTRE)
        return false;
    // The turn falls off with the square of the distance to the rim: an angle of 1.2 at r = 0.5
    // gives 0.3. It reaches 0 at r = 1, so the twirl meets the untouched pixels outside without a
    // step.
    const double turn = angle * (1.0 - r) * (1.0 - r);
    if (turn == 0.0)
        return false;
    return ellipsePoint(r, std::atan2(dy, dx) + turn, rx2, ry2, sx, sy);
}

} // namespace

REVOLVE_EFFECT::REVOLVE_EFFECT(const ImplConstr &args) : AREA_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(REVOLVE_EFFECT_LEVEL_TYPE, REVOLVE_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        setCentre(0.5f, 0.5f);
        putInt32(body, REVOLVE_MARGIN_AT, 0);
        return;
    }
    float x = 0.0f, y = 0.0f;
    viewCentre(&x, &y);
    // Only loaded records get this far; a new effect has returned with valid defaults.
    if (!fractionInRange(x) || !fractionInRange(y) || viewSourceMargin() < 0)
        reportError(ERR_DAMAGED_OBJECT, "A revolving effect's centre or margin is out of range", W_REVOLVE_LOAD);
}

void REVOLVE_EFFECT::viewCentre(float *x_fraction, float *y_fraction) const
{
    *x_fraction = getFloat(body, REVOLVE_X_AT);
    *y_fraction = getFloat(body, REVOLVE_Y_AT);
}

void REVOLVE_EFFECT::setCentre(float x_fraction, float y_fraction)
{
    putFloat(body, REVOLVE_X_AT, x_fraction);
    putFloat(body, REVOLVE_Y_AT, y_fraction);
}

int32_t REVOLVE_EFFECT::viewSourceMargin() const { return getInt32(body, REVOLVE_MARGIN_AT); }

void REVOLVE_EFFECT::setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha)
{
    AREA_EFFECT::setAttributes(region, second, useAlpha, invertAlpha);
    // The box includes its right and bottom pixels, hence the + 1. Left 10 and right 19 give a
    // width of 10, a centre of 14.5 and a squared semi-axis of 25. An empty box gives zero axes,
    // which twirlOffset refuses.
    const BBOX &b = areaBox;
    const int32_t w = b.isEmpty() ? 0 : b.right - b.left + 1;
    const int32_t h = b.isEmpty() ? 0 : b.bottom - b.top + 1;
    cx = float(b.left) + float(w - 1) * 0.5f;
    cy = float(b.top) + float(h - 1) * 0.5f;
    rx2 = float(w) * 0.5f * float(w) * 0.5f;
    ry2 = float(h) * 0.5f * float(h) * 0.5f;
}

Boolean REVOLVE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const REVOLVE_EFFECT *>(other_effect_ptr);
    if (other == nullptr)
        return FALSE;
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    viewCentre(&ax, &ay);
    other->viewCentre(&bx, &by);
    return ax == bx && ay == by && viewSourceMargin() == other->viewSourceMargin() ? TRUE : FALSE;
}

void REVOLVE_EFFECT::setPreviewArea(const BBOX &box, float x_fraction, float y_fraction)
{
    float x = 0.0f, y = 0.0f;
    viewCentre(&x, &y);
    // A fraction of -1 means that the stored one is kept, separately for x and y.
    if (x_fraction != -1.0f)
        x = x_fraction;
    if (y_fraction != -1.0f)
        y = y_fraction;
    // The preview writes the centre into the stored body, so it outlasts the preview.
    setCentre(x, y);
    previewX = box.left + int32_t(float(box.right - box.left) * x + 0.5f);
    previewY = box.top + int32_t(float(box.bottom - box.top) * y + 0.5f);
    auto square = [](int32_t d) { return float(d) * float(d); };
    // The centre need not be in the middle, so each side has its own squared distance and the
    // preview shape is four quarter ellipses. A box from 0 to 100 with x = 0.25 puts the centre at
    // 25, with 625 to the left and 5625 to the right.
    toLeft2 = square(previewX - box.left);
    toRight2 = square(box.right - previewX);
    toTop2 = square(previewY - box.top);
    toBottom2 = square(box.bottom - previewY);
}

TWIRL_EFFECT::TWIRL_EFFECT(const ImplConstr &args) : REVOLVE_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(TWIRL_EFFECT_TYPE, TWIRL_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    // A new effect starts at angle 0, which leaves every pixel in place.
    if (file == nullptr)
        setAngleRadians(0.0f);
    else if (!std::isfinite(viewAngleRadians()))
        reportError(ERR_DAMAGED_OBJECT, "A twirl effect's angle is not a number", W_TWIRL_LOAD);
}

float TWIRL_EFFECT::viewAngleRadians() const { return getFloat(body, TWIRL_ANGLE_AT); }

// An angle that is not finite becomes 0, since the constructor would reject it as damage on
// loading.
void TWIRL_EFFECT::setAngleRadians(float angle) { putFloat(body, TWIRL_ANGLE_AT, std::isfinite(angle) ? angle : 0.0f); }

float TWIRL_EFFECT::viewAngle() const { return float(double(viewAngleRadians()) * TWIRL_DEGREES); }

void TWIRL_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<TWIRL_EFFECT>(this, dup_effect_ptr_ptr, "TWIRL_EFFECT::duplicate( )");
}

Boolean TWIRL_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const TWIRL_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewType() == TWIRL_EFFECT_TYPE &&
                   other->viewAngleRadians() == viewAngleRadians() && REVOLVE_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void TWIRL_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<TWIRL_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != TWIRL_EFFECT_TYPE)
        return;
    other->setAngleRadians(viewAngleRadians());
    // The 12 bytes are the two centre fractions and the margin, which lie next to each other and
    // end just before the angle. A change to these offsets must keep that run or change this copy.
    std::memcpy(other->viewBody() + REVOLVE_X_AT, body + REVOLVE_X_AT, 12);
    AREA_EFFECT::_copyTo(other_effect_ptr);
}

Boolean TWIRL_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const double da = static_cast<TWIRL_EFFECT *>(a)->viewAngle();
    const double db = static_cast<TWIRL_EFFECT *>(b)->viewAngle();
    // The blend is done in degrees and stored in radians: 10 and 50 degrees at fraction 0.25 give
    // 20 degrees, about 0.349.
    setAngleRadians(float((da + (db - da) * double(fraction)) * TWIRL_RADIANS));
    return TRUE;
}

void TWIRL_EFFECT::mapPoint(int32_t x, int32_t y, float *src_x, float *src_y) const
{
    *src_x = float(x);
    *src_y = float(y);
    const double dx = double(x) - double(previewX);
    const double dy = double(y) - double(previewY);
    // The centre maps to itself; each early return below likewise leaves the point where it is.
    if (dx == 0.0 && dy == 0.0)
        return;
    const double theta = std::atan2(dy, dx);
    // Picks the quarter ellipse by quadrant; 1 and 2 take the bottom distance because y grows
    // downwards.
    auto axes = [this](int32_t q, double *ax2, double *ay2) {
        *ax2 = (q == 1 || q == 4) ? toRight2 : toLeft2;
        *ay2 = (q == 1 || q == 2) ? toBottom2 : toTop2;
    };
    double ax2 = 0.0, ay2 = 0.0;
    axes(twirlQuadrant(theta), &ax2, &ay2);
    // A centre on the edge of the box makes a distance 0, which cannot be divided by.
    if (ax2 == 0.0 || ay2 == 0.0)
        return;
    const double r = std::sqrt(dx * dx / ax2 + dy * dy / ay2);
    if (!(r < 1.0))
        return;
    const double turned = theta + double(viewAngleRadians()) * (1.0 - r) * (1.0 - r);
    // The turned angle may fall in another quadrant with other axes. They are looked up again
    // while r is kept, so the point stays at the same relative distance from the rim.
    axes(twirlQuadrant(turned), &ax2, &ay2);
    double sx = 0.0, sy = 0.0;
    // The half added to the results below makes the operation's later cut to int32 round to the
    // nearest pixel for coordinates that are not negative.
    if (ax2 == 0.0 || ay2 == 0.0 || !ellipsePoint(r, turned, ax2, ay2, &sx, &sy))
        return;
    *src_x = float(double(previewX) + sx + 0.5);
    *src_y = float(double(previewY) + sy + 0.5);
}

void TWIRL_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (store == nullptr || areaBox.isEmpty() || tileWidth <= 0 || tileHeight <= 0)
        return;
    const BBOX limits = storedStoreBox();
    // The source: the area and the row and column after it, which the
    // 2 x 2 means reach.
    const BBOX source(areaBox.top, areaBox.left, std::min(areaBox.right + 1, limits.right),
                      std::min(areaBox.bottom + 1, limits.bottom));
    const size_t bpp = size_t(bytesPerPixel);
    const size_t source_row = size_t(source.right - source.left + 1) * bpp;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> out;
    try {
        pixels.assign(source_row * size_t(source.bottom - source.top + 1), 0);
        // A block is never larger than a tile, so the assign in the loop stays within this
        // capacity and needs no allocation outside the try.
        out.reserve(size_t(tileWidth) * size_t(tileHeight) * bpp);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_TWIRL_PERFORM);
        return;
    }
    // The whole source is read before the first block is written. A pixel may read from anywhere
    // in the ellipse, so reading block by block would pick up pixels that are already twirled.
    if (!fillExtended(source, pixels.data()))
        return;
    auto at = [&](int32_t x, int32_t y) {
        return pixels.data() + size_t(y - source.top) * source_row + size_t(x - source.left) * bpp;
    };
    const double angle = viewAngleRadians();
    auto sample = [&](double fx, double fy, unsigned char *dest) {
        // Held to the source box, because at() does no range check of its own.
        fx = std::clamp(fx, double(source.left), double(source.right));
        fy = std::clamp(fy, double(source.top), double(source.bottom));
        const int32_t X = int32_t(fx + 0.5);
        const int32_t Y = int32_t(fy + 0.5);
        if (std::fabs(fx - X) < TWIRL_ON_PIXEL && std::fabs(fy - Y) < TWIRL_ON_PIXEL) {
            std::memcpy(dest, at(X, Y), bpp);
            return;
        }
        // Room for eight bytes per pixel, so bpp must not exceed that.
        int32_t sums[8] = {};
        int32_t count = 0;
        // An unweighted mean of four pixels, from the nearest one to the right and down: 10.3,
        // 20.0 takes columns 10 and 11 of rows 20 and 21.
        for (int32_t j = 0; j < 2; ++j)
            for (int32_t i = 0; i < 2; ++i) {
                // On the last column or row the mean is taken over the pixels that exist, down to
                // a single one in the corner.
                if (X + i > source.right || Y + j > source.bottom)
                    continue;
                const unsigned char *p = at(X + i, Y + j);
                for (size_t c = 0; c < bpp; ++c)
                    sums[c] += p[c];
                ++count;
            }
        for (size_t c = 0; c < bpp; ++c)
            dest[c] = uint8_t(sums[c] / std::max(count, 1));
    };
    // An error ends the work between blocks; those already written stay written.
    for (int32_t top = areaBox.top; top <= areaBox.bottom && !errorPending(); top += tileHeight) {
        for (int32_t left = areaBox.left; left <= areaBox.right && !errorPending(); left += tileWidth) {
            // BBOX takes top, left, right, bottom. The last block of a row or column is cut to the
            // area, and the buffer is sized to match.
            const BBOX block(top, left, std::min(left + tileWidth - 1, areaBox.right),
                             std::min(top + tileHeight - 1, areaBox.bottom));
            out.assign(size_t(block.right - block.left + 1) * size_t(block.bottom - block.top + 1) * bpp, 0);
            unsigned char *dest = out.data();
            for (int32_t y = block.top; y <= block.bottom; ++y)
                for (int32_t x = block.left; x <= block.right; ++x, dest += bpp) {
                    double sx = 0.0, sy = 0.0;
                    if (twirlOffset(double(x) - cx, double(y) - cy, rx2, ry2, angle, &sx, &sy))
                        sample(double(cx) + sx, double(cy) + sy, dest);
                    else
                        std::memcpy(dest, at(x, y), bpp);
                }
            _writePixels(reinterpret_cast<char *>(out.data()), fullResolutionBox(block), PIX_STORE_REPLACE_PIXELS);
        }
    }
}

void TWIRL_OP::setAngle(float degrees)
{
    // 90 degrees become about 1.5708 radians.
    if (TWIRL_EFFECT *effect = viewOwnEffect())
        effect->setAngleRadians(float(double(degrees) * TWIRL_RADIANS));
}

void TWIRL_OP::setCentre(float x_fraction, float y_fraction)
{
    TWIRL_EFFECT *effect = viewOwnEffect();
    // Both fractions must be in range or neither is stored.
    if (effect != nullptr && fractionInRange(x_fraction) && fractionInRange(y_fraction))
        effect->setCentre(x_fraction, y_fraction);
}

void TWIRL_OP::viewParameters(GEOM_INTERP **interp_ptr, float *x_fraction, float *y_fraction, float *degrees) const
{
    *interp_ptr = viewInterp();
    const TWIRL_EFFECT *effect = viewOwnEffect();
    // The fractions and the angle are then left unwritten, so the caller has to preset them.
    if (effect == nullptr)
        return;
    effect->viewCentre(x_fraction, y_fraction);
    *degrees = effect->viewAngle();
}

void TWIRL_OP::setPreviewArea(int32_t left, int32_t top, int32_t right, int32_t bottom, float x_fraction,
                              float y_fraction)
{
    // The arguments come as left, top, but BBOX wants top first.
    if (TWIRL_EFFECT *effect = viewOwnEffect())
        effect->setPreviewArea(BBOX(top, left, right, bottom), x_fraction, y_fraction);
}

void TWIRL_OP::mapPoint(int32_t x, int32_t y, int32_t *src_x, int32_t *src_y) const
{
    // Without an effect the point maps to itself.
    float fx = float(x), fy = float(y);
    if (const TWIRL_EFFECT *effect = viewOwnEffect())
        effect->mapPoint(x, y, &fx, &fy);
    *src_x = int32_t(fx);
    *src_y = int32_t(fy);
}
