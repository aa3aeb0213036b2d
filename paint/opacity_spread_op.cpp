/*
 * Fades the alpha of the selected regions by building one spread from the current settings and
 * handing it to each region in turn. Two paths lead to `_perform`: a drag, where the begin call
 * makes a shape and the end call applies it, and `performOn`, which fits a shape to the
 * selection's box. Both look up the selection and rubber-band layer first and clear them
 * afterwards. The construction shape belongs to the op and may stay after a run, so a linear
 * spread can be applied again along the same line. Steps test for a pending error before going on.
 */
#include "paint/opacity_spread_op.h"

#include <cmath>
#include <new>

#include "editor/bred.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "paint/spread_geometry.h"
#include "picture/objects/box_union.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "picture/spreads/opacity_spread.h"

namespace {

const char W_OSO_SET_TYPE[] = "OPACITY_SPREAD_OP::setType( int )";
const char W_OSO_SET_OPACITIES[] = "OPACITY_SPREAD_OP::setOpacities( float, float )";
const char W_OSO_SET_DEPTH[] = "OPACITY_SPREAD_OP::setDepth( long )";
const char W_OSO_BEGIN[] = "OPACITY_SPREAD_OP::noteConstructionBegin( LONG_POINT&, GEOM_COMP **)";
const char W_OSO_PERFORM_ON[] = "OPACITY_SPREAD_OP::performOn( BRED *curr_bred_ptr )";
const char W_OSO_PERFORM[] = "OPACITY_SPREAD_OP::_perform( )";

constexpr int32_t OSO_MESSAGE_UNSUITABLE = 4049;

SESSION_SERVICES *services() { return SESSION_SERVICES::current(); }

// Written as two positive tests so that NaN, which fails every comparison, is refused along with
// values such as -0.1 or 1.5.
bool validOpacity(float v) { return v >= 0.0f && v <= 1.0f; }

// One signature for the three spread classes; a failed allocation comes back as null, which
// `buildSpread` reports.
template <class KIND>
OPACITY_SPREAD *newOpacityKind()
{
    return new (std::nothrow) KIND(KIND::newArgs());
}

}  // namespace

OPACITY_SPREAD_OP::OPACITY_SPREAD_OP() : GEOM_OP(newPersArgs(0, 44, 8)) {}

OPACITY_SPREAD_OP::~OPACITY_SPREAD_OP()
{
    // After a finished run `rbandLayer` is null, so the drop below deletes a kept shape without
    // calling into a layer.
    NESTED_LEVEL cleanup;
    dropConstructionShape();
}

// ---- Settings

void OPACITY_SPREAD_OP::setType(int32_t code)
{
    if (code < SPREAD_TYPE_UNIFORM || code > SPREAD_TYPE_CONTOUR_FITTED) {
        reportError(ERR_OPACITY_SPREAD_TYPE, "Invalid spread type", W_OSO_SET_TYPE);
        return;
    }
    type = code;
}

void OPACITY_SPREAD_OP::setOpacities(float inside, float outside)
{
    // Both values are tested before either is stored, so a bad outside value leaves the old pair
    // whole.
    if (!validOpacity(inside)) {
        reportError(ERR_OPACITY_SPREAD_OPACITY, "Invalid inside_opacity value", W_OSO_SET_OPACITIES);
        return;
    }
    if (!validOpacity(outside)) {
        reportError(ERR_OPACITY_SPREAD_OPACITY, "Invalid outside_opacity value", W_OSO_SET_OPACITIES);
        return;
    }
    insideOpacity = inside;
    outsideOpacity = outside;
}

void OPACITY_SPREAD_OP::setDepth(int32_t value)
{
    if (value < 0) {
        reportError(ERR_OPACITY_SPREAD_DEPTH, "Negative spread depth value", W_OSO_SET_DEPTH);
        return;
    }
    depth = value;
}

// Whole turns are removed: 725 becomes 5, 360 becomes 0 and -370 becomes -10. The result fits the
// 16-bit angle that `buildSpread` passes on.
void OPACITY_SPREAD_OP::setAngle(int32_t degrees) { angle = degrees % 360; }

void OPACITY_SPREAD_OP::viewParams(int32_t *type_ptr, int32_t *angle_or_depth, float *inside, float *outside) const
{
    *type_ptr = type;
    *angle_or_depth = type == SPREAD_TYPE_CONTOUR_FITTED ? depth : angle;
    *inside = insideOpacity;
    *outside = outsideOpacity;
}

void OPACITY_SPREAD_OP::resetConstruction(OPACITY_SPREAD *) { dropConstructionShape(); }

// ---- The construction shape

void OPACITY_SPREAD_OP::hideConstructionShape()
{
    // Takes the shape off the layer but keeps it: the op still owns it, and `buildSpread` can
    // still read it.
    if (constructionShape != nullptr && rbandLayer != nullptr) rbandLayer->removeShape(constructionShape, 1);
}

void OPACITY_SPREAD_OP::dropConstructionShape()
{
    if (constructionShape == nullptr) return;
    hideConstructionShape();
    // The member is cleared before the delete, and the base's `shape` too when it names the same
    // object, so that neither is left pointing at freed memory.
    GEOM_COMP *old = constructionShape;
    constructionShape = nullptr;
    if (shape == old) shape = nullptr;
    delete old;
}

// ---- Drag

void OPACITY_SPREAD_OP::noteConstructionBegin(const LONG_POINT &, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    // Cleared first, so that without a picture nothing from an earlier drag is used; a null
    // selection then counts as mode 0 below.
    selection = nullptr;
    rbandLayer = nullptr;
    if (picture != nullptr) {
        picture->viewSelection(&selection);
        rbandLayer = picture->viewRbandLayer();
    }
    if (errorPending()) return;
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    // Modes 1 to 4 are the ones `giveToRegions` can serve, so a drag in mode 0 or 5 ends here,
    // before any shape is made.
    if (mode == 0 || mode == 5) {
        if (SESSION_SERVICES *s = services()) s->showMessage(OSO_MESSAGE_UNSUITABLE, 0, 0);
        reportError(ERR_SILENT_ABORT, "", W_OSO_BEGIN);
        return;
    }
    // A finished drag leaves its shape behind. It goes only now, once the layer is known, because
    // hiding it needs `rbandLayer`.
    dropConstructionShape();
    // Neither a uniform nor a contour-fitted spread has a shape to drag.
    if (type == SPREAD_TYPE_CONTOUR_FITTED || type == SPREAD_TYPE_UNIFORM) {
        reportError(ERR_OPACITY_SPREAD_NO_DRAG,
                    type == SPREAD_TYPE_UNIFORM ? "Cannot construct a uniform spread shape"
                                                : "Cannot construct a contour fitted spread shape",
                    W_OSO_BEGIN);
        return;
    }
    constructionShape = newSpreadShape(type, W_OSO_BEGIN);
    if (constructionShape != nullptr) {
        constructionShape->initForConstruction();
        if (!errorPending() && rbandLayer != nullptr) rbandLayer->addShape(constructionShape, 1, FALSE);
        // Applies the angle from the settings, in radians: 90 degrees gives about 1.57. A line
        // takes its direction from its ends, and a circle looks the same at each angle.
        if (!errorPending() && angle != 0 && type != SPREAD_TYPE_LINEAR && type != SPREAD_TYPE_CIRCULAR)
            constructionShape->rotate(float(double(angle) * M_PI / 180.0));
    }
    if (errorPending()) {
        // A shape that could not be set up is removed whole, and `shape_ptr` is left unwritten.
        NESTED_LEVEL cleanup;
        dropConstructionShape();
        return;
    }
    *shape_ptr = constructionShape;
}

// The progress level opened here is closed on every path, a failed fill
// included, so that no level outlives the drag.
void OPACITY_SPREAD_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    // With the angle at 0, `buildSpread` measures it from the dragged line instead of keeping the
    // old setting. Other shapes pass 0 to the spread.
    angle = 0;
    SESSION_SERVICES *s = services();
    if (s != nullptr) {
        s->beginProgress(1, viewName());
        s->updateBeachBall();
    }
    if (!errorPending()) _perform();
    rbandLayer = nullptr;
    selection = nullptr;
    if (s != nullptr) {
        NESTED_LEVEL closing;
        s->closeProgress();
    }
}

void OPACITY_SPREAD_OP::noteConstructionAbort()
{
    NESTED_LEVEL cleanup;
    // The shape goes before `rbandLayer` is cleared; the other way round it would be deleted while
    // still on the layer.
    dropConstructionShape();
    rbandLayer = nullptr;
    selection = nullptr;
}

// ---- Direct application

void OPACITY_SPREAD_OP::buildShapeForBox(const BBOX &box)
{
    // These two types are built without a construction shape, so one left by an earlier type is
    // dropped.
    if (type == SPREAD_TYPE_UNIFORM || type == SPREAD_TYPE_CONTOUR_FITTED) {
        dropConstructionShape();
        return;
    }
    // A line kept from an earlier run is used again as it lies, so a new box or angle has no
    // effect on it until `resetConstruction` drops it.
    if (type == SPREAD_TYPE_LINEAR && constructionShape != nullptr) return;
    // Nothing is overwritten here: `performOn` has dropped a shape of another kind, and a kept
    // line returned above.
    constructionShape = newSpreadShape(type, W_OSO_PERFORM_ON);
    if (constructionShape == nullptr) return;
    if (type == SPREAD_TYPE_LINEAR) {
        LONG_POINT first, second;
        // The line is fitted with the angle already in it, which is why `performOn` does not
        // rotate it afterwards.
        fitLineEnds(box, angle, first, second);
        static_cast<STRAIGHT_LINE *>(constructionShape)->setEnds(first, second);
    } else {
        placeSpreadShape(constructionShape, type, box);
    }
}

void OPACITY_SPREAD_OP::performOn(BRED *bred)
{
    CALL_GUARD guard;
    editor = bred;
    picture = bred != nullptr ? bred->viewPicture() : nullptr;
    rbandLayer = picture != nullptr ? picture->viewRbandLayer() : nullptr;
    selection = nullptr;
    if (picture != nullptr) picture->viewSelection(&selection);
    if (!errorPending() && constructionShape != nullptr) {
        // Only a line outlives this step. Other shapes depend on the selection's box and are made
        // anew from it on each run.
        hideConstructionShape();
        if (type != SPREAD_TYPE_LINEAR) dropConstructionShape();
    }
    BBOX box;
    if (!errorPending()) selectionBox(picture, selection, box);
    if (!errorPending()) buildShapeForBox(box);
    if (!errorPending() && constructionShape != nullptr) {
        constructionShape->endConstruction();
        // Turns the fitted shape by the rest of the full circle: an angle of 90 gives 270 degrees,
        // about 4.71 radians. An angle of 0 needs no turn.
        if (!errorPending() && angle != 0 && type != SPREAD_TYPE_LINEAR && type != SPREAD_TYPE_CIRCULAR)
            constructionShape->rotate(float(double(360 - angle) * M_PI / 180.0));
    }
    if (!errorPending()) _perform();
    if (errorPending()) {
        // After a failure even a kept line is dropped, so the next run starts with a newly fitted
        // one.
        NESTED_LEVEL cleanup;
        dropConstructionShape();
    }
    editor = nullptr;
    picture = nullptr;
    selection = nullptr;
    // The shape kept stays out of the layer: the picture may go first.
    rbandLayer = nullptr;
}

// ---- The spread

OPACITY_SPREAD *OPACITY_SPREAD_OP::buildSpread()
{
    if (type < SPREAD_TYPE_UNIFORM || type > SPREAD_TYPE_CONTOUR_FITTED) {
        reportError(ERR_OPACITY_SPREAD_TYPE, "Invalid Spread Type", W_OSO_PERFORM);
        return nullptr;
    }
    // Uniform and contour-fitted spreads pass without a shape; the latter gets its outline from
    // each region in `fitToRegion`.
    const bool needs_shape = type != SPREAD_TYPE_UNIFORM && type != SPREAD_TYPE_CONTOUR_FITTED;
    if (needs_shape && constructionShape == nullptr) {
        reportError(ERR_OPACITY_SPREAD_NO_SHAPE, "The spread has no construction shape", W_OSO_PERFORM);
        return nullptr;
    }
    OPACITY_SPREAD *spread = nullptr;
    // The casts further down and in `fitToRegion` rely on this choice: linear makes a line spread,
    // and each type other than uniform and linear makes a shape spread.
    if (type == SPREAD_TYPE_UNIFORM)
        spread = newOpacityKind<OPACITY_UNIFORM_SPREAD>();
    else if (type == SPREAD_TYPE_LINEAR)
        spread = newOpacityKind<OPACITY_LINE_SPREAD>();
    else
        spread = newOpacityKind<OPACITY_SHAPE_SPREAD>();
    if (spread == nullptr) {
        reportOutOfMemory(W_OSO_PERFORM);
        return nullptr;
    }
    if (!errorPending()) spread->setOpacities(insideOpacity, outsideOpacity);
    if (!errorPending() && type == SPREAD_TYPE_LINEAR) {
        FLOAT_POINT p1, p2;
        if (firstTwoKnots(constructionShape, p1, p2)) {
            // An angle already set is kept. Two equal ends have no direction, so the angle then
            // stays 0.
            if (angle == 0 && (p1.x != p2.x || p1.y != p2.y)) {
                int32_t degrees = angleBetween(p1, p2);
                // Brings the measured angle into 0 to 359: -90 becomes 270. It is stored in the
                // op, so `viewParams` reports it after the run.
                if (degrees < 0) degrees += 360;
                angle = degrees;
            }
            static_cast<OPACITY_LINE_SPREAD *>(spread)->setBaseline(p1, p2);
        }
    } else if (!errorPending() && needs_shape) {
        static_cast<OPACITY_SHAPE_SPREAD *>(spread)->setShape(constructionShape, FALSE);
    }
    if (!errorPending()) {
        spread->setSpreadType(int16_t(type));
        spread->setAngle(int16_t(angle));
    }
    // The half-built spread is deleted here, so the caller receives either a finished spread,
    // which it must delete, or null.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete spread;
        return nullptr;
    }
    return spread;
}

void OPACITY_SPREAD_OP::fitToRegion(OPACITY_SPREAD *spread, REGION *region)
{
    if (type != SPREAD_TYPE_CONTOUR_FITTED || region == nullptr) return;
    // The band is one wider than the depth, so depth 0 still gives a width of 1 and depth 4 gives
    // 5. The same spread is refitted for each region just before it is handed over.
    static_cast<OPACITY_SHAPE_SPREAD *>(spread)->setShapeWithWidth(region->viewShape(), depth + 1,
                                                                    region->viewSoftness(), FALSE);
}

void OPACITY_SPREAD_OP::collectDamage(BBOX &first, BBOX &second)
{
    if (picture == nullptr) return;
    // Adds each graphic's two boxes to what the caller already holds, so a second call widens the
    // boxes rather than replacing them.
    forEachSelectedGraphic(selection, [&](GRAPHIC *lens) {
        BBOX box, roi, clip;
        lens->viewDamageBBox(picture, box);
        if (!errorPending()) picture->replayFromEdit(lens, nullptr, box, &roi, &clip, FALSE);
        if (errorPending()) return false;
        uniteBox(first, roi);
        uniteBox(second, clip);
        return true;
    });
}

void OPACITY_SPREAD_OP::giveToRegions(OPACITY_SPREAD *spread)
{
    REGION_LAYER *layer = picture != nullptr ? picture->viewRegionLayer() : nullptr;
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    // Mode 1 has a single region and no graphics to walk, so the layer is told of the change at
    // once and no damage boxes are gathered.
    if (mode == 1) {
        REGION *region = selection->viewRegion();
        if (region == nullptr) return;
        fitToRegion(spread, region);
        if (!errorPending()) region->setOpacitySpread(spread);
        if (!errorPending() && layer != nullptr) layer->noteRegionChanged(region, TRUE);
        return;
    }
    if (mode < 2 || mode > 4) return;
    BBOX first, second;
    // Gathered before the change, so that the area covered by the old look is included.
    collectDamage(first, second);
    SESSION_SERVICES *s = services();
    forEachSelectedGraphic(selection, [&](GRAPHIC *lens) {
        REGION *region = lens->viewRegion();
        if (region != nullptr) {
            fitToRegion(spread, region);
            if (!errorPending()) region->setOpacitySpread(spread);
            // Passes FALSE inside the loop; the display is refreshed once after the last region
            // instead.
            if (!errorPending() && layer != nullptr) layer->noteRegionChanged(region, FALSE);
        }
        if (auto *real = dynamic_cast<LENS *>(lens); real != nullptr && !errorPending()) real->invalidateOps();
        if (s != nullptr) s->updateBeachBall();
        return !errorPending();
    });
    if (errorPending()) return;
    if (layer != nullptr) layer->refreshDisplay();
    // The second round adds the area covered by the new look, and the picture is then told of both
    // together.
    if (!errorPending()) collectDamage(first, second);
    if (!errorPending()) picture->noteDamage(first, second);
}

void OPACITY_SPREAD_OP::_perform()
{
    CALL_GUARD guard;
    hideConstructionShape();
    OPACITY_SPREAD *spread = buildSpread();
    if (spread != nullptr && !errorPending()) giveToRegions(spread);
    // The outcome is read before the nested level opens and the spread is deleted, so that the
    // cleanup cannot change the answer.
    const bool failed = errorPending();
    NESTED_LEVEL cleanup;
    // The op's spread is only the pattern for the regions' copies, so it goes on success and
    // failure alike, and a null one is harmless to delete.
    delete spread;
    if (failed) dropConstructionShape();
}
