/*
 * Paints a region's shadow by altering the region for a moment: the fitted distance and the angle
 * give a displacement, a copy of the outline is moved by it, and either that copy or what lies
 * outside it stands in as the region's outline while the picture renders. A scope object then puts
 * the region back before the copies are deleted. The record in the body is the lasting state; the
 * fitted distance and softness are derived from it and have to be refreshed whenever the distance,
 * the softness or the reference box changes.
 */
#include "effects/shadow_op.h"

#include <algorithm>
#include <cmath>

#include "effects/keyframe_ops.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "paint/duplicate_op.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/region_attachments.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"

namespace {

PERS_TYPE_REGISTRAR shadowOpRegistrar(SHADOW_OP_TYPE, buildPersObject<SHADOW_OP>);

const char W_SHADOW_LOAD[] = "SHADOW_OP::SHADOW_OP( )";
const char W_SHADOW_DUPLICATE[] = "SHADOW_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

constexpr double SHADOW_TWO_PI = 6.283185307179586;
constexpr double SHADOW_PI = 3.141592653589793;
// The turn the stored angles have always been brought round by.
constexpr float SHADOW_TURN = 6.2831855f;
constexpr float SHADOW_MOST = 250.0f;
// The region's opacity spread and lens mask slots.
constexpr int32_t REGION_SPREAD_SLOT = 2;
constexpr int32_t REGION_LENS_MASK_SLOT = 4;

// Both edges are inclusive, so 10 to 19 counts 10; an inverted box such as 0 to -1 counts 0.
int32_t boxExtent(int32_t low, int32_t high) { return high >= low ? high - low + 1 : 0; }

// A copy of the outline moved by (dx, dy); null when the copy fails.
GEOM_COMP *shadowMovedCopy(GEOM_COMP *outline, float dx, float dy)
{
    // The caller owns the returned copy and deletes it once the region no longer holds it.
    GEOM_COMP *moved = nullptr;
    outline->duplicate(&moved);
    if (errorPending() || moved == nullptr)
        return nullptr;
    moved->moveBy(FLOAT_POINT(dx, dy));
    return moved;
}

// What _perform changes of the region and puts back on every way out,
// errors too: the outline and the opacity spread in their slots (and the
// outline's anti-aliasing), the attributes' position, the working
// softness and the lens mask.
class SHADOW_REGION_STATE {
public:
    // The outline must be the region's current shape, since the destructor compares against it to
    // see whether another one took its place. Softness, anti-aliasing and lens mask are recorded
    // before anything changes, and the mask is taken out at once.
    SHADOW_REGION_STATE(PICTURE *picture, REGION *region, GEOM_COMP *outline)
        : picture(picture), region(region), outline(outline), antiAliased(outline->isAntiAliased()),
          softness(region->viewSoftness()), lensMask(region->viewRef(REGION_LENS_MASK_SLOT))
    {
        region->setRef(REGION_LENS_MASK_SLOT, nullptr);
    }
    // The layer is told after each step: it clears the region's mask over
    // the affected box before and after one change, so a box that two
    // changes pass through unannounced (the shadow's softened box) would
    // keep the shadow's alphas, and the lens's effect would land there.
    ~SHADOW_REGION_STATE()
    {
        // The restoring has to run with an error already pending, hence the nested level.
        NESTED_LEVEL restore;
        if (region->viewShape() != outline) {
            region->changeShape(outline);
            noteChanged();
        }
        // The reverse move comes while the spread's copy still fills the slot, so the copy takes
        // it. With the original put back first, that one would be moved and would drift.
        if (movedX != 0.0f || movedY != 0.0f) {
            region->moveBy(FLOAT_POINT(-movedX, -movedY));
            noteChanged();
        }
        // The original returns to the slot before the copy is deleted, so the slot is not left
        // pointing at a freed object.
        if (movedSpread != nullptr) {
            region->setRef(REGION_SPREAD_SLOT, ownSpread);
            delete movedSpread;
        }
        outline->setAntiAlias(antiAliased);
        region->setSoftness(softness);
        region->setRef(REGION_LENS_MASK_SLOT, lensMask);
        noteChanged();
    }
    SHADOW_REGION_STATE(const SHADOW_REGION_STATE &) = delete;
    SHADOW_REGION_STATE &operator=(const SHADOW_REGION_STATE &) = delete;

    // The region's attributes follow a displaced outline that has already
    // taken the outline's place.  Neither the outline nor the opacity
    // spread is moved itself (the spread moves as a copy standing in its
    // slot): moved there and back by floats they would not come back to
    // the same values, and the drift would be saved.
    void moveAttributesBy(float dx, float dy)
    {
        // A second call reuses the copy already in the slot. Without the null test it would take
        // that copy for the original and lose the real one.
        if (REGION_SPREAD *spread = region->viewOpacitySpread(); spread != nullptr && movedSpread == nullptr) {
            spread->duplicateSpread(nullptr, &movedSpread);
            // When the copy fails nothing is moved and the sums below stay as they were, so the
            // destructor does not undo a move that was not made.
            if (errorPending() || movedSpread == nullptr)
                return;
            ownSpread = region->viewRef(REGION_SPREAD_SLOT);
            region->setRef(REGION_SPREAD_SLOT, movedSpread);
        }
        region->moveBy(FLOAT_POINT(dx, dy));
        // The moves are added up, so the destructor can undo several calls with one move.
        movedX += dx;
        movedY += dy;
    }
    void noteChanged()
    {
        if (REGION_LAYER *layer = picture->viewRegionLayer())
            layer->noteRegionChanged(region, FALSE);
    }
    Boolean viewAntiAliased() const { return antiAliased; }
    // A shadow with softness paints the shape standing in the outline's
    // place hard-edged, the softness doing the blending.
    void soften(GEOM_COMP *shape, float fitted_softness)
    {
        // The softness is cut to a whole number, so 4.7 becomes 4. With 0 the region keeps its own
        // softness and the shape keeps the anti-aliasing the caller gave it.
        if (fitted_softness > 0.0f && !errorPending()) {
            shape->setAntiAlias(FALSE);
            region->setSoftness(int32_t(fitted_softness));
            noteChanged();
        }
    }

private:
    PICTURE *picture;
    REGION *region;
    GEOM_COMP *outline;
    Boolean antiAliased;
    int32_t softness;
    PERS_OBJECT *lensMask;
    PERS_OBJECT *ownSpread = nullptr;
    // Owned here and deleted by the destructor, unlike ownSpread, which is only put back in its
    // slot.
    PERS_OBJECT *movedSpread = nullptr;
    float movedX = 0.0f;
    float movedY = 0.0f;
};

} // namespace

SHADOW_OP::SHADOW_OP(const ImplConstr &args) : PAINT_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(SHADOW_OP_TYPE, SHADOW_OP_BODY_BYTES, PAINT_OP_REF_SLOTS);
    if (errorPending())
        return;
    // Only a record read from a file is tested. The test refuses infinities as well as values that
    // are not numbers, because either would run on into the displacement and the boxes.
    if (file != nullptr) {
        for (int32_t at : {SHADOW_OP_DISTANCE_AT, SHADOW_OP_ANGLE_AT, SHADOW_OP_SOFTNESS_AT}) {
            if (!std::isfinite(getFloat(body, size_t(at)))) {
                reportError(ERR_DAMAGED_OBJECT, "A shadow's distance, angle or softness is not a number", W_SHADOW_LOAD);
                markBroken();
                return;
            }
        }
        // A widened record has its softness as an integer: a positive 12 becomes 12.0 in the float
        // field. A record that was not widened ignores the integer.
        const int32_t legacy = getInt32(body, SHADOW_OP_LEGACY_SOFTNESS_AT);
        if (isUpgraded() && legacy > 0)
            putFloat(body, SHADOW_OP_SOFTNESS_AT, float(legacy));
    }
    // The fitted values start unscaled; fitToShape scales them once there is an outline to
    // measure.
    fittedDistance = storedFloat(SHADOW_OP_DISTANCE_AT);
    fittedSoftness = storedFloat(SHADOW_OP_SOFTNESS_AT);
}

float SHADOW_OP::storedFloat(int32_t at) const { return getFloat(body, size_t(at)); }

float SHADOW_OP::normalisedAngle(double angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    if (std::fabs(angle) > SHADOW_TWO_PI)
        angle = std::fmod(angle, SHADOW_TWO_PI);
    if (angle > SHADOW_PI)
        angle -= double(SHADOW_TURN);
    else if (angle <= -SHADOW_PI)
        angle += double(SHADOW_TURN);
    return float(angle);
}

void SHADOW_OP::setShadow(const SHADOW_SETTINGS &settings, COLOR *color, GEOM_COMP *outline)
{
    CALL_GUARD guard;
    setOpacity(settings.opacity);
    putFloat(body, SHADOW_OP_ANGLE_AT, normalisedAngle(settings.angle));
    putFloat(body, SHADOW_OP_DISTANCE_AT, settings.distance);
    putFloat(body, SHADOW_OP_SOFTNESS_AT, settings.softness);
    body[SHADOW_OP_CUSTOM_COLOR_AT] = settings.customColor;
    body[SHADOW_OP_INNER_AT] = settings.innerShadow;
    if (color != nullptr)
        setColor(color);
    if (errorPending())
        return;
    // Set before the outline is asked for its box, so an error there still leaves the fitted
    // values in step with the record just written.
    fittedDistance = settings.distance;
    fittedSoftness = settings.softness;
    BBOX box;
    if (outline != nullptr)
        outline->viewBBox(box);
    if (errorPending())
        return;
    // The settings describe the shadow at this outline's present size, so its box becomes the size
    // at which the scale is 1.
    setReferenceBox(box.top, box.left, box.right, box.bottom);
    for (int32_t at = 44; at <= 47; ++at)
        body[at] = at == 44 ? 1 : 0;
}

// Reports the stored distance and softness, not the fitted ones. Handing fitted values back to
// setShadow would scale them again at the next fit.
void SHADOW_OP::viewShadow(SHADOW_SETTINGS *settings, COLOR **color_ptr)
{
    viewOpacity(&settings->opacity);
    settings->angle = storedFloat(SHADOW_OP_ANGLE_AT);
    settings->distance = storedFloat(SHADOW_OP_DISTANCE_AT);
    settings->softness = storedFloat(SHADOW_OP_SOFTNESS_AT);
    settings->customColor = body[SHADOW_OP_CUSTOM_COLOR_AT];
    settings->innerShadow = body[SHADOW_OP_INNER_AT];
    if (color_ptr != nullptr)
        *color_ptr = viewPaintColor();
}

// The order top, left, right, bottom is the one in which viewReferenceBox reads them back. A new
// reference makes the earlier scale meaningless, so the fitted values fall back to the stored ones
// until the next fit.
void SHADOW_OP::setReferenceBox(int32_t top, int32_t left, int32_t right, int32_t bottom)
{
    putInt32(body, SHADOW_OP_REFERENCE_AT, top);
    putInt32(body, SHADOW_OP_REFERENCE_AT + 4, left);
    putInt32(body, SHADOW_OP_REFERENCE_AT + 8, right);
    putInt32(body, SHADOW_OP_REFERENCE_AT + 12, bottom);
    fittedDistance = storedFloat(SHADOW_OP_DISTANCE_AT);
    fittedSoftness = storedFloat(SHADOW_OP_SOFTNESS_AT);
}

BBOX SHADOW_OP::viewReferenceBox() const
{
    return BBOX(getInt32(body, SHADOW_OP_REFERENCE_AT), getInt32(body, SHADOW_OP_REFERENCE_AT + 4),
                getInt32(body, SHADOW_OP_REFERENCE_AT + 8), getInt32(body, SHADOW_OP_REFERENCE_AT + 12));
}

void SHADOW_OP::fitToShape(GEOM_COMP *outline)
{
    CALL_GUARD guard;
    // During painting a moved or inverted copy stands in for the region's outline. A refit set off
    // by those changes would measure the copy and alter the softness and distance midway.
    if (performing)
        return;
    const float distance = storedFloat(SHADOW_OP_DISTANCE_AT);
    const float softness = storedFloat(SHADOW_OP_SOFTNESS_AT);
    fittedDistance = distance;
    fittedSoftness = softness;
    // Code 7 is set by interpolate, whose blended values are already the ones to paint with. After
    // code 1 or 7 the stored values therefore stand, unless the current picture has an import
    // state other than 0.
    if (lastChange == 1 || lastChange == 7) {
        GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
        PICTURE *picture = h != nullptr ? h->viewCurrentPicture() : nullptr;
        if (picture == nullptr || picture->viewImportState() == 0)
            return;
    }
    BBOX box;
    if (outline != nullptr)
        outline->viewBBox(box);
    if (errorPending())
        return;
    const BBOX reference = viewReferenceBox();
    const int32_t rw = boxExtent(reference.left, reference.right);
    const int32_t rh = boxExtent(reference.top, reference.bottom);
    // Without a reference area there is nothing to scale by.
    if (rw == 0 || rh == 0)
        return;
    // The lesser ratio decides: a reference of 100 by 50 and an outline of 200 by 75 give 2 and
    // 1.5, so a distance of 10 becomes 15.
    const long double t = std::min((long double)boxExtent(box.left, box.right) / rw,
                                   (long double)boxExtent(box.top, box.bottom) / rh);
    fittedDistance = float(std::clamp((long double)distance * t, 0.0L, (long double)SHADOW_MOST));
    // Shrinking must not make a shadow vanish: a distance of 10 at a scale of 0.05 gives 0.5 and
    // is raised to 1, while a stored 0 stays 0.
    if (distance > 0.0f && fittedDistance < 1.0f)
        fittedDistance = 1.0f;
    fittedSoftness = float(std::min((long double)softness * t, (long double)SHADOW_MOST));
    if (softness > 0.0f && fittedSoftness < 1.0f)
        fittedSoftness = 1.0f;
}

void SHADOW_OP::viewDisplacement(float *dx, float *dy) const
{
    // The distance is the fitted one, so the answer holds for the outline last fitted. Pi is added
    // for the cosine alone, which mirrors x: a distance of 10 at pi/4 gives about -7.07 across and
    // 7.07 down.
    const long double d = fittedDistance;
    const long double a = storedFloat(SHADOW_OP_ANGLE_AT);
    *dx = float(d * std::cos(a + (long double)SHADOW_PI));
    *dy = float(d * std::sin(a));
}

void SHADOW_OP::viewShadowBBox(REGION *region, BBOX &box)
{
    FLOAT_BBOX f(0.0f, 0.0f, -1.0f, -1.0f);
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline != nullptr)
        outline->viewBBox(f);
    // An inner shadow stays within the outline, so its box is the outline's own, neither moved nor
    // grown.
    if (body[SHADOW_OP_INNER_AT] == 0) {
        float dx = 0.0f, dy = 0.0f;
        viewDisplacement(&dx, &dy);
        f = FLOAT_BBOX(f.top + dy, f.left + dx, f.right + dx, f.bottom + dy);
        if (fittedSoftness > 0.0f) {
            // Half of the softness plus one is added on each side, so a softness of 5 grows the
            // box by 3 all round.
            const float h = (fittedSoftness + 1.0f) * 0.5f;
            f = FLOAT_BBOX(f.top - h, f.left - h, f.right + h, f.bottom + h);
        }
    }
    box = BBOX(int32_t(f.top), int32_t(f.left), int32_t(f.right), int32_t(f.bottom));
}

void SHADOW_OP::viewRenderedBBox(BBOX &box, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr, int32_t *spare_ptr)
{
    *extra_margin_ptr = 0;
    *spare_ptr = 0;
    box = BBOX(0, 0, -1, -1);
    if (body[SHADOW_OP_INNER_AT] == 0) {
        float dx = 0.0f, dy = 0.0f;
        viewDisplacement(&dx, &dy);
        // The margin is one number for all sides, so the larger axis counts: a displacement of
        // -7.07 and 7.07 with softness 5 gives 8 + 3 = 11. The upper limit keeps the conversion to
        // an integer in range.
        const double reach = std::max(std::ceil(std::fabs(double(dx))), std::ceil(std::fabs(double(dy)))) +
                             (double(fittedSoftness) + 1.0) * 0.5;
        *brush_margin_ptr = int32_t(std::clamp(reach, 0.0, 1.0e9));
    }
    // When reference 1 is not a region, the box stays the empty one set above.
    if (auto *region = dynamic_cast<REGION *>(refCount >= 1 && isPersObjectRef(viewRef(1)) ? viewRef(1) : nullptr))
        viewShadowBBox(region, box);
}

// Compares the stored values exactly. The fitted values and the reference box are not looked at
// here, so two shadows that differ only in those pass these tests and are left to the paint
// operation's comparison.
Boolean SHADOW_OP::isEquivalent(BRED_OP *other)
{
    auto *shadow = dynamic_cast<SHADOW_OP *>(other);
    if (shadow == nullptr)
        return FALSE;
    for (int32_t at : {SHADOW_OP_ANGLE_AT, SHADOW_OP_DISTANCE_AT, SHADOW_OP_SOFTNESS_AT})
        if (storedFloat(at) != shadow->storedFloat(at))
            return FALSE;
    if (body[SHADOW_OP_CUSTOM_COLOR_AT] != shadow->body[SHADOW_OP_CUSTOM_COLOR_AT] ||
        body[SHADOW_OP_INNER_AT] != shadow->body[SHADOW_OP_INNER_AT])
        return FALSE;
    return PAINT_OP::isEquivalent(other);
}

void SHADOW_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<SHADOW_OP>(this, mgr, copy_ptr, is_new_ptr, W_SHADOW_DUPLICATE);
}

void SHADOW_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<SHADOW_OP *>(other);
    if (target == nullptr || target == this)
        return;
    copyPaintPartsTo(target);
    if (errorPending())
        return;
    // One run from the distance to the end of the record carries every shadow field, the reference
    // box included, so a field added within that range is copied too. The target's fitted values
    // start again unscaled, and its lastChange is left alone.
    std::copy(body + SHADOW_OP_DISTANCE_AT, body + SHADOW_OP_BODY_BYTES, target->body + SHADOW_OP_DISTANCE_AT);
    target->fittedDistance = storedFloat(SHADOW_OP_DISTANCE_AT);
    target->fittedSoftness = storedFloat(SHADOW_OP_SOFTNESS_AT);
}

Boolean SHADOW_OP::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    Boolean changed = FALSE;
    SHADOW_OP *a = nullptr;
    SHADOW_OP *b = nullptr;
    // When both keyframes give the same operation there is nothing to blend, and the shadow fields
    // stay as they are.
    if (viewKeyframeOps(this, from, to, fraction, &a, &b, "SHADOW_OP::interpolate( )") && a != b) {
        const double t = fraction;
        const auto blend = [&](int32_t at) {
            const double v0 = a->storedFloat(at), v1 = b->storedFloat(at);
            return float(v0 + (v1 - v0) * t);
        };
        // Everything is read from a and b before the first write, so the result would hold even if
        // one of them were this operation. The reference box is not blended here.
        const float softness = blend(SHADOW_OP_SOFTNESS_AT);
        const float distance = blend(SHADOW_OP_DISTANCE_AT);
        const double a0 = a->storedFloat(SHADOW_OP_ANGLE_AT);
        // The difference is normalised so that the angle goes the short way round. From 3.0 to
        // -3.0 it is -6.0, which becomes about 0.283, and a quarter of the way lies at about 3.07
        // rather than 1.5.
        const double turn = normalisedAngle(double(b->storedFloat(SHADOW_OP_ANGLE_AT)) - a0);
        putFloat(body, SHADOW_OP_SOFTNESS_AT, softness);
        putFloat(body, SHADOW_OP_DISTANCE_AT, distance);
        putFloat(body, SHADOW_OP_ANGLE_AT, normalisedAngle(a0 + turn * t));
        fittedDistance = distance;
        fittedSoftness = softness;
        // Tells the next fitToShape to keep the blended values instead of scaling them.
        lastChange = 7;
        changed = TRUE;
    }
    if (errorPending())
        return FALSE;
    // The paint part is blended even when the shadow part was not, and a change in either is
    // reported.
    if (PAINT_OP::interpolate(from, to, fraction))
        changed = TRUE;
    return changed;
}

void SHADOW_OP::renderShape(PICTURE *picture, GEOM_COMP *shape)
{
    float opacity = 0.0f;
    viewOpacity(&opacity);
    using namespace gi_op_offsets;
    picture->render(1, viewInterp(), shape, body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)),
                    viewPaintColor(), opacity, body[COMBINE_MODE], body[CONDITION], body[COMPONENTS], 0, nullptr,
                    attenuatorPart(), nullptr, TRUE, FALSE, FALSE);
}

void SHADOW_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *picture = viewWorkPicture();
    REGION_LAYER *layer = picture != nullptr ? picture->viewRegionLayer() : nullptr;
    REGION *region = nullptr;
    Boolean found = FALSE;
    // Only the first region of the list throws a shadow.
    if (layer != nullptr)
        if (REGION_LIST *regions = layer->viewRegionList())
            regions->viewFirst(&region, &found);
    if (errorPending())
        return;
    // Without a region there is nothing to throw a shadow.
    GEOM_COMP *outline = found && region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr || viewInterp() == nullptr)
        return;
    fitToShape(outline);
    if (errorPending())
        return;
    float dx = 0.0f, dy = 0.0f;
    viewDisplacement(&dx, &dy);
    // Raised only after the fit, because fitToShape returns at once while it is set. The painters'
    // early returns come back here too, so it is lowered again after a failure.
    performing = true;
    if (body[SHADOW_OP_INNER_AT] != 0)
        paintInnerShadow(picture, region, outline, dx, dy);
    else
        paintDropShadow(picture, region, outline, dx, dy);
    performing = false;
}

void SHADOW_OP::paintInnerShadow(PICTURE *picture, REGION *region, GEOM_COMP *outline, float dx, float dy)
{
    CALL_GUARD guard;
    // S: the outline copied (suspending the duplication pass), moved.
    GEOM_COMP *moved = shadowMovedCopy(outline, dx, dy);
    if (moved == nullptr)
        return;
    // R: what lies outside the moved copy, within both boxes grown by 2.
    BBOX a, b;
    outline->viewBBox(a);
    moved->viewBBox(b);
    // The area outside a shape has no end, so a box must bound it, and the box has to take in the
    // whole outline or the crescent would be cut. An outline from 0 to 99 across, moved by -7,
    // spans -7 to 92; the box runs from -9 to 101 and the crescent from 93 to 99.
    BBOX around(std::min(a.top, b.top) - 2, std::min(a.left, b.left) - 2, std::max(a.right, b.right) + 2,
                std::max(a.bottom, b.bottom) + 2);
    GEOM_COMP *outside = nullptr;
    if (!errorPending())
        moved->invertDuplicateIntoGeomCompByBBox(&outside, around);
    if (errorPending() || outside == nullptr) {
        NESTED_LEVEL cleanup;
        delete outside;
        delete moved;
        return;
    }
    // Brought back only after the inversion, which needed the displaced position. The copy now
    // serves as the shape to fill, and the part of it that lies in the outside shape is the
    // crescent. Any drift from moving there and back stays in the copy.
    moved->moveBy(FLOAT_POINT(-dx, -dy));
    {
        // The braces end this object's life before the deletes below. Its destructor takes the
        // outside shape out of the region, which would otherwise be left holding a deleted one.
        SHADOW_REGION_STATE state(picture, region, outline);
        moved->setAntiAlias(state.viewAntiAliased());
        outside->setAntiAlias(state.viewAntiAliased());
        region->changeShape(outside);
        state.noteChanged();
        state.soften(outside, fittedSoftness);
        if (!errorPending())
            renderShape(picture, moved);
    }
    NESTED_LEVEL cleanup;
    delete outside;
    delete moved;
}

void SHADOW_OP::paintDropShadow(PICTURE *picture, REGION *region, GEOM_COMP *outline, float dx, float dy)
{
    CALL_GUARD guard;
    // The displaced outline is a copy that stands in the region's outline
    // slot while the shadow is painted.
    GEOM_COMP *moved = shadowMovedCopy(outline, dx, dy);
    // Nothing of the region has been touched yet, so a failed copy needs no restoring.
    if (moved == nullptr)
        return;
    {
        SHADOW_REGION_STATE state(picture, region, outline);
        // The copy takes the outline's own anti-aliasing first; soften may switch it off
        // afterwards, so the two must stay in this order.
        moved->setAntiAlias(state.viewAntiAliased());
        region->changeShape(moved);
        state.noteChanged();
        if (!errorPending()) {
            state.moveAttributesBy(dx, dy);
            state.noteChanged();
        }
        state.soften(moved, fittedSoftness);
        // The operation's own shape is filled here, not the copy; the moved outline in the region
        // gives the shadow its edge.
        if (!errorPending())
            renderShape(picture, shapePart());
    }
    NESTED_LEVEL cleanup;
    delete moved;
}
