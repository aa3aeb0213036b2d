/*
 * Flips, turns, scales, shears and shifts an area of a picture. setAttributes asks the concrete
 * effect for its matrix, maps the box back through it to find the source pixels, and copies those
 * into a scratch store; _perform then moves the pixels from that copy, and writeResult lays them
 * into the bound store band by band. setAttributes must run before each _perform, which gives the
 * scratch store up once it has written; a null scratch means there is nothing to do. The settings
 * live in the object's body at fixed offsets, a derived class's bytes after those of its base.
 */
#include "effects/special_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "kernels/otype.h"
#include "geometry/projective_matrix.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR flipEffectRegistrar(264, buildPersObject<FLIP_EFFECT>);
PERS_TYPE_REGISTRAR rotateEffectRegistrar(262, buildPersObject<ROTATE_EFFECT>);
PERS_TYPE_REGISTRAR scaleEffectRegistrar(260, buildPersObject<SCALE_EFFECT>);
PERS_TYPE_REGISTRAR shearEffectRegistrar(256, buildPersObject<SHEAR_EFFECT>);
PERS_TYPE_REGISTRAR shiftEffectRegistrar(258, buildPersObject<SHIFT_EFFECT>);
PERS_TYPE_REGISTRAR flipOpRegistrar(FLIP_EFFECT_OP::TYPE, buildPersObject<FLIP_EFFECT_OP>);
PERS_TYPE_REGISTRAR rotateOpRegistrar(ROTATE_EFFECT_OP::TYPE, buildPersObject<ROTATE_EFFECT_OP>);
PERS_TYPE_REGISTRAR scaleOpRegistrar(SCALE_EFFECT_OP::TYPE, buildPersObject<SCALE_EFFECT_OP>);
PERS_TYPE_REGISTRAR shearOpRegistrar(SHEAR_EFFECT_OP::TYPE, buildPersObject<SHEAR_EFFECT_OP>);
PERS_TYPE_REGISTRAR shiftOpRegistrar(SHIFT_EFFECT_OP::TYPE, buildPersObject<SHIFT_EFFECT_OP>);

const char W_SPECIAL_LOAD[] = "SPECIAL_TRANSFORM_EFFECT::SPECIAL_TRANSFORM_EFFECT( )";
const char W_SPECIAL_ATTRIBUTES[] = "SPECIAL_TRANSFORM_EFFECT::setAttributes( const BBOX&, Boolean, Boolean )";
const char W_SPECIAL_UPDATE[] = "SPECIAL_TRANSFORM_EFFECT::_updateByStore( )";

// Byte offsets into the body. The affine classes share tag and centre at 8 to 19 and put their own
// values from 20 on; offsets repeat between classes that are never the same object, such as 28 for
// scale and shear or 8 for the shift. Effects loaded from a file are read at the same places.
constexpr int32_t SPECIAL_MARGIN_AT = 4;
constexpr int32_t AFFINE_TAG_AT = 8;
constexpr int32_t AFFINE_X_AT = 12;
constexpr int32_t AFFINE_Y_AT = 16;
constexpr int32_t AFFINE_OWN_AT = 20;
constexpr int32_t SCALE_SETTING_AT = 28;
constexpr int32_t SCALE_FLAG_AT = 32;
constexpr int32_t SHEAR_FLAG_AT = 28;
constexpr int32_t SHIFT_X_AT = 8;
constexpr int32_t SHIFT_Y_AT = 12;
// The float just below 1: a box's float form covers its last pixel.
constexpr float SPECIAL_COVER = 0.9999999f;
// Angles in radians, shear factors, and the distance of a scale factor from 1 count as no change
// below this.
constexpr float SPECIAL_STILL = 0.002f;

// A coordinate as a whole pixel, held well inside 32 bits.
int32_t wholePixel(double v) { return int32_t(std::clamp(v, -1.0e9, 1.0e9)); }

FLOAT_BBOX boxOfPoints(const FLOAT_POINT *p, int n)
{
    FLOAT_BBOX b(p[0].y, p[0].x, p[0].x, p[0].y);
    for (int i = 1; i < n; ++i) {
        b.top = std::min(b.top, p[i].y);
        b.left = std::min(b.left, p[i].x);
        b.right = std::max(b.right, p[i].x);
        b.bottom = std::max(b.bottom, p[i].y);
    }
    return b;
}

// The four corners of a float box, clockwise from the top left.
void cornersOf(const FLOAT_BBOX &b, FLOAT_POINT *p)
{
    p[0] = FLOAT_POINT(b.left, b.top);
    p[1] = FLOAT_POINT(b.right, b.top);
    p[2] = FLOAT_POINT(b.right, b.bottom);
    p[3] = FLOAT_POINT(b.left, b.bottom);
}

// The whole pixels an area with exclusive far edges covers.  The sines and
// cosines of exact turns are not exact in floats: an edge a hair off a
// whole pixel lies on it.
BBOX pixelsCovered(const FLOAT_BBOX &b)
{
    // Without this allowance a far edge at 100.0001 would take in pixel 100; with it the ceiling
    // is 100 and the last pixel 99, while a near edge at 4.9999 still starts at 5.
    constexpr double HAIR = 1.0e-3;
    return BBOX(wholePixel(std::floor(b.top + HAIR)), wholePixel(std::floor(b.left + HAIR)),
                wholePixel(std::ceil(b.right - HAIR)) - 1, wholePixel(std::ceil(b.bottom - HAIR)) - 1);
}

bool finiteAt(const unsigned char *body, int32_t at) { return std::isfinite(getFloat(body, at)); }

float blended(float a, float b, float t) { return a + (b - a) * t; }

} // namespace

// Columns 0 to 99 become a box about 100 wide, whose middle is near 50 and not 49.5; effect
// centres are measured in boxes of this kind.
FLOAT_BBOX coveringBox(const BBOX &box)
{
    return FLOAT_BBOX(float(box.top), float(box.left), float(box.right) + SPECIAL_COVER,
                      float(box.bottom) + SPECIAL_COVER);
}

// ---- SPECIAL_TRANSFORM_EFFECT

SPECIAL_TRANSFORM_EFFECT::SPECIAL_TRANSFORM_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr)
        setRef(1, nullptr);
    upgradeLevel(SPECIAL_TRANSFORM_LEVEL_TYPE, SPECIAL_TRANSFORM_BODY_END, 1);
    if (errorPending() || file == nullptr)
        return;
    PERS_OBJECT *held = viewRef(1);
    // Refused here because viewBackgroundColor would otherwise pass an object of another class off
    // as no colour at all.
    if (isPersObjectRef(held) && dynamic_cast<COLOR *>(held) == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A geometric effect's background is not a colour", W_SPECIAL_LOAD);
}

SPECIAL_TRANSFORM_EFFECT::~SPECIAL_TRANSFORM_EFFECT()
{
    releaseWork();
    if (refCount < 1 || isUnloading())
        return;
    // The effect owns its background colour. The reference is cleared before the delete so that
    // the body does not point at a freed object; while unloading, the colour is left alone.
    COLOR *color = viewBackgroundColor();
    setRef(1, nullptr);
    delete color;
}

COLOR *SPECIAL_TRANSFORM_EFFECT::viewBackgroundColor() const
{
    PERS_OBJECT *p = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(p) ? dynamic_cast<COLOR *>(p) : nullptr;
}

// Keeps a copy and leaves the argument to the caller: an existing colour is overwritten in place,
// otherwise a duplicate becomes reference 1. A null argument changes nothing, so this cannot
// remove a colour.
void SPECIAL_TRANSFORM_EFFECT::setBackgroundColor(COLOR *color)
{
    CALL_GUARD guard;
    COLOR *own = viewBackgroundColor();
    if (color == nullptr || color == own)
        return;
    if (own != nullptr) {
        color->copyTo(own);
        return;
    }
    COLOR *copy = nullptr;
    color->duplicate(&copy);
    if (!errorPending() && copy != nullptr)
        setRef(1, copy);
}

void SPECIAL_TRANSFORM_EFFECT::releaseWork()
{
    if (scratch == nullptr)
        return;
    NESTED_LEVEL cleanup;
    // A store the manager could not give back stays on its list, and so
    // still its own.
    SCRATCH_MANAGER::releaseTmpStore(SCRATCH_MANAGER::ofSession(), &scratch);
    scratch = nullptr;
}

// A copy taken from the store bound before would hold the wrong pixels, so it goes before the new
// store is bound.
void SPECIAL_TRANSFORM_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    releaseWork();
    EFFECT::initEffect(bound, type);
}

void SPECIAL_TRANSFORM_EFFECT::endEffect() { releaseWork(); }

void SPECIAL_TRANSFORM_EFFECT::viewMargin(int16_t *margin_ptr) { *margin_ptr = getInt16(body, SPECIAL_MARGIN_AT); }

// A hook for what the matrix depends on, such as the centre; setAttributes calls it before
// computeMatrix.
void SPECIAL_TRANSFORM_EFFECT::prepareForBox(const BBOX &) {}

// The matrix comes in as the identity, so an override may return early or set only the entries it
// changes; doing nothing leaves the picture in place.
void SPECIAL_TRANSFORM_EFFECT::computeMatrix(float *) {}

// Finds the source area for the box and copies it to scratch. A return before the scratch store is
// obtained leaves scratch null, so _perform then writes nothing. For doubling columns 0 to 99
// about 50 in a store of that width, the source is 25 to 75, and the copy runs from column 23 to
// 77 with its extra pixels.
void SPECIAL_TRANSFORM_EFFECT::setAttributes(const BBOX &area, const BBOX &region_box, Boolean, Boolean)
{
    CALL_GUARD guard;
    releaseWork();
    if (store == nullptr)
        return;
    BBOX sb;
    store->viewBBox(sb);
    BBOX b = region_box.isEmpty() ? area : region_box;
    // With nothing selected the region is the picture's frame, whose far
    // corner is the picture's width and height, one past its last pixel:
    // the box is the picture's own, whose middle the dialogs show.
    if (b == BBOX(sb.top, sb.left, sb.right + 1, sb.bottom + 1))
        b = sb;
    if (b.isEmpty())
        return;
    prepareForBox(b);
    matrixSetIdentity(forward);
    computeMatrix(forward);
    float inverse[9];
    cofactors3x3(forward, inverse);
    const FLOAT_POINT corners[4] = {FLOAT_POINT(float(b.left), float(b.top)), FLOAT_POINT(float(b.right), float(b.top)),
                                    FLOAT_POINT(float(b.right), float(b.bottom)),
                                    FLOAT_POINT(float(b.left), float(b.bottom))};
    for (int i = 0; i < 4; ++i)
        matrixMapPoint(outline[i], inverse, corners[i]);
    FLOAT_BBOX fb = boxOfPoints(outline, 4);
    // The store's far edges exclusive, as the outline's are once they are
    // widened by one below: a copy clipped there keeps its last column.
    const FLOAT_BBOX fsb(float(sb.top), float(sb.left), float(sb.right) + 1.0f, float(sb.bottom) + 1.0f);
    const BBOX ib(wholePixel(fb.top), wholePixel(fb.left), wholePixel(fb.right), wholePixel(fb.bottom));
    if (overlapOf(ib, sb).isEmpty())
        return;
    // The far sides get 1 added because the outline runs through the last pixels' coordinates,
    // while fsb ends one past them.
    const bool inside = fb.left >= fsb.left && fb.right + 1 <= fsb.right && fb.top >= fsb.top &&
                        fb.bottom + 1 <= fsb.bottom;
    fb.top = std::max(fb.top, fsb.top);
    fb.left = std::max(fb.left, fsb.left);
    fb.right = std::min(fb.right + 1, fsb.right);
    fb.bottom = std::min(fb.bottom + 1, fsb.bottom);
    // Once clipped, the source is no longer the mapped quadrilateral; the outline becomes the
    // upright rectangle that remains, on whole pixels.
    if (!inside) {
        const float l = float(wholePixel(fb.left)), t = float(wholePixel(fb.top));
        const float r = float(wholePixel(fb.right)), bo = float(wholePixel(fb.bottom));
        outline[0] = FLOAT_POINT(l, t);
        outline[1] = FLOAT_POINT(r, t);
        outline[2] = FLOAT_POINT(r, bo);
        outline[3] = FLOAT_POINT(l, bo);
    }
    const float width = std::max(fb.right - fb.left, 0.0f);
    const float height = std::max(fb.bottom - fb.top, 0.0f);
    // The source must measure at least 2 in both directions, or scaleFactor if that is larger. A
    // strong enlargement of a small box can fall below it: ten columns enlarged twenty times come
    // from 9 / 20 + 1 = 1.45 columns, and nothing is copied.
    const float least = std::max(2.0f, float(std::max(scaleFactor, 1)));
    if (width < least || height < least)
        return;
    const FLOAT_BBOX fbox = coveringBox(b);
    // How far the source sticks out of the box on its worst side, or 0 when the box holds it all.
    // Columns 10 to 19 shifted right by 5 come from 5 to 15, so the margin is 10 - 5 = 5.
    int32_t margin = 0;
    if (!(fb.left >= fbox.left && fb.right <= fbox.right && fb.top >= fbox.top && fb.bottom <= fbox.bottom)) {
        margin = wholePixel(double(b.left) - fb.left);
        margin = std::max(margin, wholePixel(double(b.top) - fb.top));
        margin = std::max(margin, wholePixel(double(fb.right) - b.right));
        margin = std::max(margin, wholePixel(double(fb.bottom) - b.bottom));
    }
    putInt16(body, SPECIAL_MARGIN_AT, int16_t(std::clamp(margin, -32768, 32767)));
    // The copy starts on whole pixels and reaches the far edges the
    // outline touches; its corner is the origin, so that the centre taken
    // relative to it lands on the pixel it names.  It also holds every
    // source pixel the box's own pixels come from: a mirror or a turn
    // carries the far edge of the box's last pixel, which the outline
    // through the corner pixels leaves out, to the near side.
    const FLOAT_BBOX needed = reachOf(b, inverse, sb);
    if (needed.right <= needed.left || needed.bottom <= needed.top)
        return;
    // A routine that moves pixels by fractions blends each with its
    // neighbour, and the pixels at the copy's edges with the background,
    // and a turn's second and third shears blend what the one before
    // blended: two pixels more on every side, as far as the store has
    // them, give the edge pixels of the box their real neighbours.
    const int32_t left = std::max(wholePixel(std::floor(std::min(fb.left, needed.left))) - 2, sb.left);
    const int32_t top = std::max(wholePixel(std::floor(std::min(fb.top, needed.top))) - 2, sb.top);
    const int32_t right = std::min(wholePixel(std::ceil(std::max(fb.right, needed.right))) + 2, sb.right + 1);
    const int32_t bottom = std::min(wholePixel(std::ceil(std::max(fb.bottom, needed.bottom))) + 2, sb.bottom + 1);
    if (right - left < 1 || bottom - top < 1)
        return;
    float resolution = 0.0f;
    store->viewResolution(&resolution);
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(W_SPECIAL_ATTRIBUTES);
    if (errorPending() || manager == nullptr)
        return;
    manager->viewSimpleStore(&scratch);
    if (errorPending() || scratch == nullptr)
        return;
    scratch->createWithBackground(uint32_t(right - left), uint32_t(bottom - top), storeType, resolution,
                                  viewBackgroundColor(), 0, 0, std::max(scaleFactor, 1), 0);
    origin = FLOAT_POINT(float(left), float(top));
    const BBOX copied(top, left, right - 1, bottom - 1);
    LONG_POINT offset(left, top);
    if (!errorPending())
        scratch->copyFrom(store, copied, offset, -1.0f, -1, -1, 0);
    // A copy that failed part way must not be written out by _perform.
    if (errorPending())
        releaseWork();
}

// Returns the upright box of the source pixels needed, cut to the store, and as a side effect
// records reach and regionBox, which reachedPixels and SHIFT_EFFECT::_perform rely on.
FLOAT_BBOX SPECIAL_TRANSFORM_EFFECT::reachOf(const BBOX &b, const float *inverse, const BBOX &sb)
{
    // The box taken to the far edges of its last row and column.
    FLOAT_POINT corners[4];
    cornersOf(FLOAT_BBOX(float(b.top), float(b.left), float(b.right) + 1.0f, float(b.bottom) + 1.0f), corners);
    for (int i = 0; i < 4; ++i)
        matrixMapPoint(reach[i], inverse, corners[i]);
    const FLOAT_BBOX whole = boxOfPoints(reach, 4);
    const FLOAT_BBOX inStore(std::max(whole.top, float(sb.top)), std::max(whole.left, float(sb.left)),
                             std::min(whole.right, float(sb.right) + 1.0f),
                             std::min(whole.bottom, float(sb.bottom) + 1.0f));
    // std::max and std::min hand back one of their arguments unchanged, so an exact float
    // comparison tells whether the store cut anything off. If not, reach keeps the mapped corners,
    // slanted after a turn; a rectangle around them would map forward to a larger area.
    if (inStore.top != whole.top || inStore.left != whole.left || inStore.right != whole.right ||
        inStore.bottom != whole.bottom)
        cornersOf(inStore, reach);
    regionBox = b;
    return inStore;
}

// Maps the available source forward again to learn which pixels of the region it can fill. A move
// right by 5, with store and region both columns 0 to 9, needs source -5 to 5, has 0 to 5, and so
// reaches columns 5 to 9 only.
BBOX SPECIAL_TRANSFORM_EFFECT::reachedPixels() const
{
    FLOAT_POINT mapped[4];
    for (int i = 0; i < 4; ++i)
        matrixMapPoint(mapped[i], forward, reach[i]);
    return overlapOf(pixelsCovered(boxOfPoints(mapped, 4)), regionBox);
}

BBOX SPECIAL_TRANSFORM_EFFECT::transformedOutlineBox() const
{
    FLOAT_POINT mapped[4];
    for (int i = 0; i < 4; ++i)
        matrixMapPoint(mapped[i], forward, outline[i]);
    const FLOAT_BBOX b = boxOfPoints(mapped, 4);
    return BBOX(wholePixel(b.top), wholePixel(b.left), wholePixel(b.right), wholePixel(b.bottom));
}

// Lays result into the bound store, moved by offset. clip is in the store's coordinates and keeps
// pixels outside the effect's region from changing.
void SPECIAL_TRANSFORM_EFFECT::writeResult(PIX_STORE *result, const LONG_POINT &offset, const BBOX &clip)
{
    CALL_GUARD guard;
    BBOX result_box, whole;
    result->viewBBox(result_box);
    store->viewBBox(whole);
    const BBOX placed(result_box.top + offset.y, result_box.left + offset.x, result_box.right + offset.x,
                      result_box.bottom + offset.y);
    const BBOX box = overlapOf(overlapOf(placed, clip), whole);
    if (box.isEmpty())
        return;
    // Without a background colour the parts of the box that no source
    // pixel reaches keep the picture: the result is laid over it.
    const bool composite = viewBackgroundColor() == nullptr && effectType != OTYPE_MASK && bytesPerPixel > 1;
    // From here on the loop ends by break or by its condition and not by return, so that the close
    // below still matches this open.
    result->open(TRUE);
    if (errorPending())
        return;
    // Bands limit the memory in use at once. With tileHeight 64 and scaleFactor 2 a band is 128
    // rows, so rows 10 to 300 go as 10 to 137, 138 to 265 and 266 to 300.
    const int32_t step = std::max(tileHeight, 16) * std::max(scaleFactor, 1);
    for (int32_t top = box.top; top <= box.bottom && !errorPending(); top += step) {
        const BBOX band(top, box.left, box.right, std::min(top + step - 1, box.bottom));
        const BBOX source(band.top - offset.y, band.left - offset.x, band.right - offset.x, band.bottom - offset.y);
        char *buffer = nullptr;
        result->viewPixelBuffer(effectType, source, &buffer, TRUE, FALSE);
        if (!errorPending() && buffer == nullptr)
            reportOutOfMemory(W_SPECIAL_UPDATE);
        if (!errorPending() && composite)
            overPicture(buffer, band);
        if (errorPending()) {
            PIX_STORE::deletePixelBuffer(buffer);
            break;
        }
        _writePixels(buffer, band, PIX_STORE_REPLACE_PIXELS);
        PIX_STORE::deletePixelBuffer(buffer);
    }
    NESTED_LEVEL closing;
    result->close(TRUE);
}

// Blends the store's pixels under those in buffer, in place. buffer must hold exactly the pixels
// of band, in the same format and with alpha as the first byte, since both buffers are walked in
// step.
void SPECIAL_TRANSFORM_EFFECT::overPicture(char *buffer, const BBOX &band)
{
    char *under = nullptr;
    store->viewPixelBuffer(effectType, band, &under, TRUE, FALSE);
    if (errorPending() || under == nullptr) {
        if (!errorPending())
            reportOutOfMemory(W_SPECIAL_UPDATE);
        return;
    }
    const int32_t s = std::max(scaleFactor, 1);
    // Counted in stored pixels: with a scale of 2, columns 5 to 8 touch 8 / 2 - 5 / 2 + 1 = 3 of
    // them, where halving the width of 4 would give only 2.
    const size_t count = size_t(band.right / s - band.left / s + 1) * size_t(band.bottom / s - band.top / s + 1);
    auto *top = reinterpret_cast<unsigned char *>(buffer);
    const auto *below = reinterpret_cast<const unsigned char *>(under);
    const size_t bpp = size_t(bytesPerPixel);
    for (size_t i = 0; i < count; ++i, top += bpp, below += bpp) {
        // Colour bytes are taken as already multiplied by alpha, so only the picture's share is
        // scaled, with 127 added to round. Alpha 128 over a picture byte of 200 keeps (200 × 127 +
        // 127) / 255 = 100; a colour byte of 100 then gives 200.
        const int32_t alpha = top[0];
        const int32_t keep = 255 - alpha;
        if (keep == 0)
            continue;
        // A colour above its alpha (the white of an empty background)
        // counts as no more than the alpha.
        top[0] = uint8_t(std::min(255, alpha + (int32_t(below[0]) * keep + 127) / 255));
        for (size_t c = 1; c < bpp; ++c)
            top[c] = uint8_t(std::min(255, std::min(int32_t(top[c]), alpha) + (int32_t(below[c]) * keep + 127) / 255));
    }
    PIX_STORE::deletePixelBuffer(under);
}

// An effect without a colour of its own hands on the session's background colour, if there is one.
// setBackgroundColor copies the colour, so the two effects keep separate objects.
void SPECIAL_TRANSFORM_EFFECT::copyInto(SPECIAL_TRANSFORM_EFFECT *other)
{
    CALL_GUARD guard;
    putInt16(other->viewBody(), SPECIAL_MARGIN_AT, getInt16(body, SPECIAL_MARGIN_AT));
    COLOR *color = viewBackgroundColor();
    if (color == nullptr)
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->viewBackgroundColor(&color);
    if (color != nullptr)
        other->setBackgroundColor(color);
}

// The margin is left out of the comparison, as setAttributes works it out anew and it is no
// setting.
Boolean SPECIAL_TRANSFORM_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const SPECIAL_TRANSFORM_EFFECT *>(other_effect_ptr);
    if (other == nullptr)
        return FALSE;
    COLOR *mine = viewBackgroundColor();
    COLOR *theirs = other->viewBackgroundColor();
    if (mine == nullptr || theirs == nullptr)
        return mine == theirs ? TRUE : FALSE;
    return mine->isEquivalent(theirs);
}

Boolean SPECIAL_TRANSFORM_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    COLOR *color = viewBackgroundColor();
    return color != nullptr ? color->interpolate(from, to, fraction) : FALSE;
}

// ---- AFFINE_EFFECT

AFFINE_EFFECT::AFFINE_EFFECT(const ImplConstr &args) : SPECIAL_TRANSFORM_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(AFFINE_EFFECT_LEVEL_TYPE, AFFINE_EFFECT_BODY_END, 1);
    if (!errorPending() && file != nullptr && (!finiteAt(body, AFFINE_X_AT) || !finiteAt(body, AFFINE_Y_AT)))
        reportError(ERR_DAMAGED_OBJECT, "A geometric effect's centre is not a number", W_SPECIAL_LOAD);
}

// The centre is kept as a fraction of the box size measured from its middle: (0, 0) is the middle,
// 0.5 the right or bottom edge. The same setting thus fits a box of any size.
void AFFINE_EFFECT::setNormalisedCentre(float x, float y)
{
    putInt16(body, AFFINE_TAG_AT, 0);
    putFloat(body, AFFINE_X_AT, std::isfinite(x) ? x : 0.0f);
    putFloat(body, AFFINE_Y_AT, std::isfinite(y) ? y : 0.0f);
}

FLOAT_POINT AFFINE_EFFECT::viewNormalisedCentre() const
{
    return FLOAT_POINT(getFloat(body, AFFINE_X_AT), getFloat(body, AFFINE_Y_AT));
}

// The reverse of viewCentreIn: in a box from 0 to 100 the point 75 is stored as (75 - 50) / 100 =
// 0.25. A side of length 0 stores 0 and avoids the division; an inverted box leaves the old
// centre.
void AFFINE_EFFECT::normaliseCentre(const FLOAT_BBOX &box, const FLOAT_POINT &point)
{
    if (box.bottom < box.top || box.right < box.left)
        return;
    const float w = box.right - box.left;
    const float h = box.bottom - box.top;
    setNormalisedCentre(w > 0.0f ? (point.x - (box.left + box.right) / 2.0f) / w : 0.0f,
                        h > 0.0f ? (point.y - (box.top + box.bottom) / 2.0f) / h : 0.0f);
}

// An inverted box leaves the point as it was, so the caller needs a value in it beforehand.
void AFFINE_EFFECT::viewCentreIn(const FLOAT_BBOX &box, FLOAT_POINT *point) const
{
    if (box.bottom < box.top || box.right < box.left)
        return;
    const FLOAT_POINT n = viewNormalisedCentre();
    *point = FLOAT_POINT((box.left + box.right) / 2.0f + (box.right - box.left) * n.x,
                         (box.bottom - box.top) * n.y + (box.top + box.bottom) / 2.0f);
}

void AFFINE_EFFECT::prepareForBox(const BBOX &box) { viewCentreIn(coveringBox(box), &centre); }

Boolean AFFINE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const AFFINE_EFFECT *>(other_effect_ptr);
    if (other == nullptr)
        return FALSE;
    const FLOAT_POINT a = viewNormalisedCentre(), b = other->viewNormalisedCentre();
    return a.x == b.x && a.y == b.y && SPECIAL_TRANSFORM_EFFECT::isEquivalent(other_effect_ptr) ? TRUE : FALSE;
}

void AFFINE_EFFECT::copyAffineInto(AFFINE_EFFECT *other)
{
    // Tag, x and y are the 12 bytes from 8 to 19; what follows belongs to the derived class, which
    // copies it itself.
    std::memcpy(other->viewBody() + AFFINE_TAG_AT, body + AFFINE_TAG_AT, 12);
    copyInto(other);
}

// The shared second half of the affine effects: routine moves the pixels from scratch into a new
// store, and this finds where that store belongs in the picture. routine gets the centre's pixel
// in the copy's coordinates and, where there is no carrier, must leave in it the position of that
// pixel in its result.
void AFFINE_EFFECT::performWith(bool skip, const std::function<void(PIX_STORE *, PIX_STORE *, LONG_POINT *)> &routine,
                                const POINT_CARRIER &carrier)
{
    CALL_GUARD guard;
    if (skip || scratch == nullptr)
        return;
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(W_SPECIAL_ATTRIBUTES);
    PIX_STORE *result = nullptr;
    if (manager != nullptr)
        manager->viewSimpleStore(&result);
    if (errorPending() || result == nullptr)
        return;
    const LONG_POINT absolute(wholePixel(centre.x), wholePixel(centre.y));
    LONG_POINT relative(wholePixel(double(absolute.x) - origin.x), wholePixel(double(absolute.y) - origin.y));
    routine(scratch, result, &relative);
    LONG_POINT at;
    if (carrier) {
        // A scale or shear about a centre between pixels moves every
        // pixel by a fraction: the result goes to the whole pixel nearest
        // to where the centre, carried as a point, meets the centre.
        double x = double(centre.x) - origin.x, y = double(centre.y) - origin.y;
        // With the copy starting at column 23 and a centre of 50, x is 27; a doubling carries it
        // to 54, and the result starts at floor(50 - 54 + 0.5) = -4, just where 2 × 23 - 50 puts
        // the copy's first column.
        carrier(scratch, &x, &y);
        at = LONG_POINT(wholePixel(std::floor(centre.x - x + 0.5)), wholePixel(std::floor(centre.y - y + 0.5)));
    } else {
        // The result pixel the routine carried the centre's pixel to lies
        // where the matrix carries that pixel's middle: a centre on a
        // pixel corner (a box of even side) is no pixel's own, so the
        // pixel's corner cannot stand for it.
        FLOAT_POINT middle;
        matrixMapPoint(middle, forward, FLOAT_POINT(float(absolute.x) + 0.5f, float(absolute.y) + 0.5f));
        // For a mirror about x = 50, the middle of pixel 50 goes from 50.5 to 49.5, so pixel 49 is
        // where the position in relative must land.
        at = LONG_POINT(wholePixel(std::floor(middle.x)) - relative.x, wholePixel(std::floor(middle.y)) - relative.y);
    }
    if (!errorPending())
        writeResult(result, at, reachedPixels());
    // Both stores are given back even after an error; the next _perform needs a new setAttributes.
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER::releaseTmpStore(manager, &result);
    releaseWork();
}

// ---- The angle effects

ANGLE_EFFECT::ANGLE_EFFECT(int32_t own_type, const ImplConstr &args) : AFFINE_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(own_type, 24, 1);
    if (!errorPending() && file != nullptr && !finiteAt(body, AFFINE_OWN_AT))
        reportError(ERR_DAMAGED_OBJECT, "A geometric effect's angle is not a number", W_SPECIAL_LOAD);
}

float ANGLE_EFFECT::viewAngle() const { return getFloat(body, AFFINE_OWN_AT); }

void ANGLE_EFFECT::setAngle(float radians) { putFloat(body, AFFINE_OWN_AT, std::isfinite(radians) ? radians : 0.0f); }

Boolean ANGLE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const ANGLE_EFFECT *>(other_effect_ptr);
    // Flips and turns share this class, so the type is compared too: equal angles alone do not
    // make them equal.
    return other != nullptr && other->viewType() == type && other->viewAngle() == viewAngle() &&
                   AFFINE_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void ANGLE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<ANGLE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other == this || other->viewType() != type)
        return;
    other->setAngle(viewAngle());
    copyAffineInto(other);
}

Boolean ANGLE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    Boolean changed = FALSE;
    // The casts below rely on both keyframe copies being of this effect's class.
    if (viewKeyframeCopies(from, to, fraction, &a, &b)) {
        const auto *ea = static_cast<ANGLE_EFFECT *>(a);
        const auto *eb = static_cast<ANGLE_EFFECT *>(b);
        setAngle(blended(ea->viewAngle(), eb->viewAngle(), fraction));
        const FLOAT_POINT ca = ea->viewNormalisedCentre(), cb = eb->viewNormalisedCentre();
        setNormalisedCentre(blended(ca.x, cb.x, fraction), blended(ca.y, cb.y, fraction));
        changed = TRUE;
    }
    if (errorPending())
        return FALSE;
    // The base call must stand first: behind changed, the short circuit would skip blending the
    // colour whenever the angle was blended.
    return SPECIAL_TRANSFORM_EFFECT::interpolate(from, to, fraction) || changed ? TRUE : FALSE;
}

void FLIP_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<FLIP_EFFECT>(this, dup_effect_ptr_ptr, "FLIP_EFFECT::duplicate( )");
}

// Mirrors across the line through the centre at angle b; c and s belong to twice that angle. For
// angle 0 this gives x' = x and y' = 2 × cy - y, top and bottom swapped; for a quarter turn, x' =
// 2 × cx - x and y' = y.
void FLIP_EFFECT::computeMatrix(float *m)
{
    const double a = viewAngle();
    const double b = std::fabs(a) <= 3.141592653589793 ? -a : a + 6.283185307179586;
    const double c = std::cos(2.0 * b), s = std::sin(2.0 * b);
    const double cx = centre.x, cy = centre.y;
    const float rows[9] = {float(c), float(s), float(cx - (c * cx + s * cy)), float(s), float(-c),
                           float(cy - (s * cx - c * cy)), 0.0f, 0.0f, 1.0f};
    std::memcpy(m, rows, sizeof(rows));
}

// Angle 0 is still a mirror, so unlike in the other affine effects no setting is skipped as
// standing still.
void FLIP_EFFECT::_perform()
{
    const float angle = viewAngle();
    performWith(false, [angle](PIX_STORE *from, PIX_STORE *into, LONG_POINT *at) { from->flip(angle, into, at); });
}

void ROTATE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<ROTATE_EFFECT>(this, dup_effect_ptr_ptr, "ROTATE_EFFECT::duplicate( )");
}

// The negated angle turns counter-clockwise with y growing downward: at a quarter turn the point
// 10 right of the centre lands 10 above it. The last column is such that the centre maps to
// itself.
void ROTATE_EFFECT::computeMatrix(float *m)
{
    const double a = viewAngle();
    // Negating the comparison makes NaN return too, leaving the identity.
    if (!(std::fabs(a) > SPECIAL_STILL))
        return;
    const double c = std::cos(-a), s = std::sin(-a);
    const double cx = centre.x, cy = centre.y;
    const float rows[9] = {float(c), float(-s), float((1 - c) * cx + s * cy), float(s), float(c),
                           float((1 - c) * cy - s * cx), 0.0f, 0.0f, 1.0f};
    std::memcpy(m, rows, sizeof(rows));
}

void ROTATE_EFFECT::_perform()
{
    const float angle = viewAngle();
    performWith(!(std::fabs(angle) >= SPECIAL_STILL),
                [angle](PIX_STORE *from, PIX_STORE *into, LONG_POINT *at) { from->rotate(angle, into, at, FALSE); });
}

// ---- The factor effects

FACTORS_EFFECT::FACTORS_EFFECT(int32_t own_type, int32_t body_end, const ImplConstr &args)
    : AFFINE_EFFECT(args), bodyEnd(body_end)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(own_type, body_end, 1);
    if (!errorPending() && file != nullptr && (!finiteAt(body, AFFINE_OWN_AT) || !finiteAt(body, AFFINE_OWN_AT + 4)))
        reportError(ERR_DAMAGED_OBJECT, "A geometric effect's factors are not numbers", W_SPECIAL_LOAD);
}

float FACTORS_EFFECT::viewXFactor() const { return getFloat(body, AFFINE_OWN_AT); }

float FACTORS_EFFECT::viewYFactor() const { return getFloat(body, AFFINE_OWN_AT + 4); }

// A factor that is not finite becomes 0, which makes a scale write nothing and leaves a shear
// still in that direction.
void FACTORS_EFFECT::setFactors(float x_factor, float y_factor)
{
    putFloat(body, AFFINE_OWN_AT, std::isfinite(x_factor) ? x_factor : 0.0f);
    putFloat(body, AFFINE_OWN_AT + 4, std::isfinite(y_factor) ? y_factor : 0.0f);
}

// The factors are compared as bytes, so 0.0 and -0.0 count as different.
Boolean FACTORS_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const FACTORS_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != type)
        return FALSE;
    // The factors and the dialog's own bytes after them.
    return std::memcmp(other->body + AFFINE_OWN_AT, body + AFFINE_OWN_AT, size_t(bodyEnd - AFFINE_OWN_AT)) == 0 &&
                   AFFINE_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void FACTORS_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<FACTORS_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other == this || other->viewType() != type)
        return;
    std::memcpy(other->viewBody() + AFFINE_OWN_AT, body + AFFINE_OWN_AT, size_t(bodyEnd - AFFINE_OWN_AT));
    copyAffineInto(other);
}

Boolean FACTORS_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    Boolean changed = FALSE;
    if (viewKeyframeCopies(from, to, fraction, &a, &b)) {
        const auto *ea = static_cast<FACTORS_EFFECT *>(a);
        const auto *eb = static_cast<FACTORS_EFFECT *>(b);
        setFactors(blended(ea->viewXFactor(), eb->viewXFactor(), fraction),
                   blended(ea->viewYFactor(), eb->viewYFactor(), fraction));
        // The scale's centre moves with it; the shear keeps its own.
        if (type == 260) {
            const FLOAT_POINT ca = ea->viewNormalisedCentre(), cb = eb->viewNormalisedCentre();
            setNormalisedCentre(blended(ca.x, cb.x, fraction), blended(ca.y, cb.y, fraction));
        }
        changed = TRUE;
    }
    if (errorPending())
        return FALSE;
    return SPECIAL_TRANSFORM_EFFECT::interpolate(from, to, fraction) || changed ? TRUE : FALSE;
}

SCALE_EFFECT::SCALE_EFFECT(const ImplConstr &args) : FACTORS_EFFECT(260, 36, args)
{
    // Only a new effect gets defaults; a loaded one keeps what its record says. The factors must
    // start at 1, as 0 would make _perform write nothing.
    if (errorPending() || body == nullptr || file != nullptr)
        return;
    setFactors(1.0f, 1.0f);
    putInt32(body, SCALE_SETTING_AT, 1);
    body[SCALE_FLAG_AT] = 0;
}

void SCALE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<SCALE_EFFECT>(this, dup_effect_ptr_ptr, "SCALE_EFFECT::duplicate( )");
}

// Scales about the centre, which stays put: with factor 2 and centre 50, x' = 2 × x - 50.
void SCALE_EFFECT::computeMatrix(float *m)
{
    const float sx = viewXFactor(), sy = viewYFactor();
    const float rows[9] = {sx, 0.0f, centre.x - centre.x * sx, 0.0f, sy, centre.y - centre.y * sy, 0.0f, 0.0f, 1.0f};
    std::memcpy(m, rows, sizeof(rows));
}

void SCALE_EFFECT::_perform()
{
    const float sx = viewXFactor(), sy = viewYFactor();
    const bool still = std::fabs(sx - 1.0f) < SPECIAL_STILL && std::fabs(sy - 1.0f) < SPECIAL_STILL;
    // A factor that is no size at all leaves nothing to write.
    performWith(
        still || !(sx > 0.0f) || !(sy > 0.0f),
        [sx, sy](PIX_STORE *from, PIX_STORE *into, LONG_POINT *at) { from->scaleBy(sx, sy, into, 0, at); },
        [sx, sy](PIX_STORE *from, double *x, double *y) { from->viewScaledPoint(sx, sy, x, y); });
}

SHEAR_EFFECT::SHEAR_EFFECT(const ImplConstr &args) : FACTORS_EFFECT(256, 32, args)
{
    if (errorPending() || body == nullptr || file != nullptr)
        return;
    setFactors(0.0f, 0.0f);
    body[SHEAR_FLAG_AT] = 1;
}

Boolean SHEAR_EFFECT::viewDirection() const
{
    return body != nullptr && body[SHEAR_FLAG_AT] != 0 ? TRUE : FALSE;
}

void SHEAR_EFFECT::setDirection(Boolean horizontal)
{
    if (body != nullptr)
        body[SHEAR_FLAG_AT] = horizontal ? 1 : 0;
}

void SHEAR_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<SHEAR_EFFECT>(this, dup_effect_ptr_ptr, "SHEAR_EFFECT::duplicate( )");
}

// The pixels shear along x first and then along y of that result, so the
// matrix is the product of both shears about the centre.
void SHEAR_EFFECT::computeMatrix(float *m)
{
    const double xf = viewXFactor(), yf = viewYFactor();
    const double cx = centre.x, cy = centre.y;
    // For factors 0.5 and 0.5 about (0, 0), the point (0, 10) first goes to x = 5 and then to y =
    // 10 + 0.5 × 5 = 12.5, which is 1 + xf × yf times 10.
    const float rows[9] = {1.0f, float(xf), float(-xf * cy), float(yf), float(1.0 + xf * yf),
                           float(-yf * cx - xf * yf * cy), 0.0f, 0.0f, 1.0f};
    std::memcpy(m, rows, sizeof(rows));
}

void SHEAR_EFFECT::_perform()
{
    const float xf = viewXFactor(), yf = viewYFactor();
    performWith(
        std::fabs(xf) < SPECIAL_STILL && std::fabs(yf) < SPECIAL_STILL,
        [xf, yf](PIX_STORE *from, PIX_STORE *into, LONG_POINT *at) { from->shear(xf, yf, into, at); },
        [xf, yf](PIX_STORE *from, double *x, double *y) { from->viewShearedPoint(xf, yf, x, y); });
}

// ---- SHIFT_EFFECT

SHIFT_EFFECT::SHIFT_EFFECT(const ImplConstr &args) : SPECIAL_TRANSFORM_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(258, 16, 1);
    if (!errorPending() && file == nullptr)
        setShift(0, 0);
}

void SHIFT_EFFECT::setShift(int32_t x, int32_t y)
{
    putInt32(body, SHIFT_X_AT, x);
    putInt32(body, SHIFT_Y_AT, y);
}

void SHIFT_EFFECT::viewShift(int32_t *x, int32_t *y) const
{
    *x = getInt32(body, SHIFT_X_AT);
    *y = getInt32(body, SHIFT_Y_AT);
}

void SHIFT_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<SHIFT_EFFECT>(this, dup_effect_ptr_ptr, "SHIFT_EFFECT::duplicate( )");
}

Boolean SHIFT_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const SHIFT_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != type)
        return FALSE;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    viewShift(&ax, &ay);
    other->viewShift(&bx, &by);
    return ax == bx && ay == by && SPECIAL_TRANSFORM_EFFECT::isEquivalent(other_effect_ptr) ? TRUE : FALSE;
}

void SHIFT_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<SHIFT_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other == this || other->viewType() != type)
        return;
    int32_t x = 0, y = 0;
    viewShift(&x, &y);
    other->setShift(x, y);
    copyInto(other);
}

Boolean SHIFT_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    static_cast<SHIFT_EFFECT *>(a)->viewShift(&ax, &ay);
    static_cast<SHIFT_EFFECT *>(b)->viewShift(&bx, &by);
    // Working in double keeps q - p from overflowing; the result is cut toward 0, so halfway from
    // 0 to 5 is 2.
    auto between = [fraction](int32_t p, int32_t q) {
        return wholePixel(double(p) + (double(q) - double(p)) * double(fraction));
    };
    setShift(between(ax, bx), between(ay, by));
    return TRUE;
}

// Sets only the two translation entries and relies on the rest being the identity that
// setAttributes put there.
void SHIFT_EFFECT::computeMatrix(float *m)
{
    int32_t x = 0, y = 0;
    viewShift(&x, &y);
    m[2] = float(x);
    m[5] = float(y);
}

// Whole pixels move without resampling, so the scratch copy itself is written at its new place and
// no second store is needed.
void SHIFT_EFFECT::_perform()
{
    CALL_GUARD guard;
    int32_t x = 0, y = 0;
    viewShift(&x, &y);
    if ((x == 0 && y == 0) || scratch == nullptr)
        return;
    // Columns 10 to 19 shifted by 5 come from a copy starting at column 3, which goes to 8; the
    // clip to regionBox then leaves 10 to 19.
    const LONG_POINT at(wholePixel(double(origin.x) + x), wholePixel(double(origin.y) + y));
    BBOX whole;
    scratch->viewBBox(whole);
    // The copy reaches a pixel beyond the source of the box: only the box
    // changes.
    writeResult(scratch, at,
                overlapOf(BBOX(whole.top + at.y, whole.left + at.x, whole.right + at.x, whole.bottom + at.y), regionBox));
    releaseWork();
}

void SHIFT_EFFECT_OP::setShift(int32_t x, int32_t y)
{
    if (SHIFT_EFFECT *effect = viewOwnEffect())
        effect->setShift(x, y);
}

// The zeros stand when the op has no effect of its own, so x and y are set either way.
void SHIFT_EFFECT_OP::viewShift(GEOM_INTERP **interp_ptr, int32_t *x, int32_t *y) const
{
    *interp_ptr = viewInterp();
    *x = 0;
    *y = 0;
    if (const SHIFT_EFFECT *effect = viewOwnEffect())
        effect->viewShift(x, y);
}
