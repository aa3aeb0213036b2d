// The one entry point through which every effect reaches a picture:
// applyEffectToArea decides the area (a shape given, the shape a stroke
// effect set as the area, the bounding rectangle of the region layer's
// regions, or the whole picture), records it as changed,
// and either applies the effect at once or, while redraw is suspended,
// only collects the area.  An effect applies at once over the store on top
// of the current op layer when it computes whole rectangles itself and no
// shape was given (its buffers go through the update pass, so the region
// mask still limits it); otherwise the effect renderer lays it over the
// shape.
//
// The area's box is the interpreter's operation box clipped to the replay
// box; an effect is never initialised for an empty box.  The opacity
// arrives as a float from 0 to 1 and is kept as 0 to 255, truncated; a
// value outside that range (or not a number) is taken as its nearest end.
#include <cmath>

#include "foundation/error_slots.h"
#include "geometry/geom_interp.h"
#include "picture/op_bases/picture_effect.h"
#include "picture/op_bases/attenuator.h"
#include "picture/objects/box_union.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_progress.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"

namespace {

constexpr int32_t AREA_INTERPRETER = 800;
constexpr int32_t REGION_INTERPRETER = 802;

} // namespace

int32_t PICTURE::opacityLevel(float opacity)
{
    if (!(opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return int32_t(opacity * 255.0f);
}

void PICTURE::setRenderPixType(Otype type)
{
    render_pix_type = type >= 3 && type <= 11 ? type : viewPixelType();
}

void PICTURE::viewEffectArea(uint8_t whole_picture, GEOM_COMP **area_ptr)
{
    CALL_GUARD guard;
    // A stroke effect sets its own area.  Otherwise, while the region layer
    // holds regions (a lens's operations replaying), the area is their
    // bounding rectangle, so that an effect centred on its area centres on
    // the lens; without regions, or asked for the whole picture, the frame.
    if (has_effect_area)
        *area_ptr = effect_area_shape;
    else
        viewDefaultArea(whole_picture, FALSE, area_ptr);
}

// The area's box: the interpreter's operation box over the shape, clipped
// to the replay box; noted as changed.
void PICTURE::takeEffectBox(GEOM_INTERP *interpreter, GEOM_COMP *shape)
{
    CALL_GUARD guard;
    interpreter->setShape(shape);
    if (errorPending())
        return;
    BBOX op_box;
    interpreter->viewOpBBox(op_box);
    if (errorPending())
        return;
    render_bbox = sharedBox(op_box, replay_bbox);
    noteChangedArea(render_bbox);
}

void PICTURE::applyEffectToArea(GEOM_INTERP *interpreter, GEOM_COMP *shape, uint8_t whole_picture, Otype type,
                                PICTURE_EFFECT *effect, float opacity, uint8_t handed_on, GEOM_COMP **area_ptr,
                                void *attenuator)
{
    CALL_GUARD guard;
    if (interpreter == nullptr || effect == nullptr) {
        reportInvalidInvocation("PICTURE::applyEffectToArea( GEOM_INTERP *, GEOM_COMP *, u_char, Otype, EFFECT *, "
                                "float, u_char, GEOM_COMP *, ATTENUATE * )");
        return;
    }
    if (isOverlay())
        effect->setOverlayMode(TRUE);
    pictureBeginStep();
    if (!is_suspended) {
        pictureReportFraction(0.1f);
        // The region mask limits the effect: it must hold the regions as
        // they are now.
        if (region_layer != nullptr)
            region_layer->updateIfStale(TRUE);
        if (errorPending())
            return;
    }
    pictureReportFraction(1.0f);
    setRenderPixType(type);
    effect_interp = interpreter;
    effect_attenuator = attenuator;
    effect_in_regions = FALSE;
    effect_flag = whole_picture;
    effect_opacity = opacityLevel(opacity);
    GEOM_COMP *area = shape;
    const int32_t kind = interpreter->viewKind();
    if (area == nullptr && kind == REGION_INTERPRETER) {
        // Without regions there is nothing for a region interpreter.
        pictureEndStep();
        return;
    }
    if (area == nullptr && kind != AREA_INTERPRETER) {
        pictureEndStep();
        return;
    }
    // Without a shape, or on one plop of a stroke laid plop by plop, an
    // effect that applies itself in the render pixel type covers the area
    // (the plop's box) directly; every other goes through the effect
    // renderer.
    const Boolean direct =
        (area == nullptr || stroke_plop_direct) && effect->appliesDirectlyIn(render_pix_type) ? TRUE : FALSE;
    if (area == nullptr)
        viewEffectArea(whole_picture, &area);
    if (area_ptr != nullptr && shape == nullptr)
        *area_ptr = area;
    if (!errorPending())
        takeEffectBox(interpreter, area);
    if (!errorPending() && !direct)
        effect->clearOneShot();
    if (errorPending())
        return;
    if (is_suspended) {
        noteLayerDamage(render_bbox);
        if (!errorPending())
            pictureEndStep();
        return;
    }
    if (!direct) {
        // The region mask limits the effect while the region layer holds
        // regions: without any it is clear and would let nothing through.
        const Boolean in_regions =
            region_layer != nullptr && region_layer->viewRegionCount() > 0 ? TRUE : FALSE;
        _renderEffect(interpreter, opacity, effect, TRUE, in_regions, whole_picture != 0 ? TRUE : FALSE, handed_on,
                      area_ptr, static_cast<ATTENUATOR *>(attenuator));
    } else if (!render_bbox.isEmpty()) {
        applyEffectNow(effect);
    }
    if (!errorPending())
        pictureEndStep();
}

// The direct road: the effect computes the area itself and hands its
// buffers to the update pass, which lays them into the store on top of the
// current op layer through the region mask (while the region layer holds
// regions: the area is only their bounding shape) and the attenuating
// source; then the op layer is composited over the box and the box
// redrawn, and the effect is ended (also after a failure).
void PICTURE::applyEffectNow(PICTURE_EFFECT *effect)
{
    CALL_GUARD guard;
    PIX_STORE *top = nullptr;
    viewTopPixStore(&top);
    if (top == nullptr) {
        reportInvalidInvocation("PICTURE::applyEffectToArea( ... )");
        return;
    }
    effect_in_regions = region_layer != nullptr && region_layer->viewRegionCount() > 0 ? TRUE : FALSE;
    BBOX op_box;
    effect_interp->viewOpBBox(op_box);
    if (!errorPending())
        effect->initEffect(top, render_pix_type);
    if (!errorPending())
        effect->takeFromInterpreter(effect_interp);
    if (!errorPending())
        effect->setAttributes(render_bbox, op_box, effect_in_regions, effect_flag != 0 ? TRUE : FALSE);
    if (!errorPending())
        effect->applyToPicture(this);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->closeProgress();
        effect->endEffect();
        return;
    }
    compositeCurrOpLayer(render_bbox);
    if (!errorPending())
        effect->cleanUp();
    // The effect's work goes back here, as after the other roads: a
    // geometric effect's copy of its source is a scratch store of the
    // session, which must not outlive it in an effect kept for later.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        effect->endEffect();
        return;
    }
    effect->endEffect();
}
