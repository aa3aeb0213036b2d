// An effect laid along a brush stroke: the brush lays the stroke into a
// collector shape (the coverage of what was laid, as a byte array), and the
// effect is applied with that shape as its area through a fill interpreter,
// once per plop for a brush that lays its plops one at a time, else once
// for the whole stroke.  Plops that miss the picture are skipped.  An
// effect that covers a box itself (smudge, water) takes each plop's box
// directly.
//
// The collector is the picture's only while an application runs; the
// session's display flag is left as it was and the collector deleted on
// every way out, failures too.
#include <memory>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_interp.h"
#include "geometry/pix_array_gc.h"
#include "picture/op_bases/picture_effect.h"
#include "picture/op_bases/attenuator.h"
#include "picture/objects/box_union.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"

namespace {

const char W_STROKE_EFFECT[] = "PICTURE::strokeEffect( GEOM_INTERP *, GEOM_COMP *, Boolean, Otype, EFFECT *, float, "
                               "u_char, u_char, ATTENUATOR * )";

// The fill interpreter is the painting layer's (type 31, kind 800): made
// by its stored type, as the session makes its own.
constexpr int32_t STROKE_FILL_INTERP_TYPE = 31;

std::unique_ptr<GEOM_INTERP> makeStrokeFillInterp()
{
    PERS_BUILDER builder = viewPersBuilder(STROKE_FILL_INTERP_TYPE);
    if (builder == nullptr) {
        reportInvalidInvocation(W_STROKE_EFFECT);
        return nullptr;
    }
    std::unique_ptr<GEOM_INTERP> made(
        dynamic_cast<GEOM_INTERP *>(builder(newPersArgs(STROKE_FILL_INTERP_TYPE, 4, 4))));
    if (made == nullptr && !errorPending())
        reportOutOfMemory(W_STROKE_EFFECT);
    return made;
}

} // namespace

void PICTURE::strokeEffect(GEOM_INTERP *interpreter, GEOM_COMP *shape, Boolean whole_picture, Otype type,
                           PICTURE_EFFECT *effect, float opacity, uint8_t handed_on, uint8_t option,
                           ATTENUATOR *attenuator)
{
    CALL_GUARD guard;
    // The effect entry takes one handed-on byte: the second is the
    // brush's and stays with it.
    (void)option;
    if (interpreter == nullptr || shape == nullptr) {
        reportInvalidInvocation(W_STROKE_EFFECT);
        return;
    }
    const uint8_t whole = whole_picture != 0 ? 1 : 0;
    if (region_layer != nullptr)
        region_layer->updateIfStale(TRUE);
    if (!errorPending() && attenuator != nullptr)
        prepareAttenuatorBox(attenuator, whole);
    if (!errorPending())
        interpreter->setShape(shape);
    BBOX op_box;
    if (!errorPending())
        interpreter->viewOpBBox(op_box);
    if (errorPending())
        return;
    BBOX picture_box;
    viewPictureBBox(picture_box);
    const BBOX area = sharedBox(op_box, picture_box);
    noteChangedArea(area);
    if (errorPending())
        return;
    if (is_suspended) {
        if (!area.isEmpty())
            noteLayerDamage(area);
        return;
    }
    if (fast_zoom_factor != 0) {
        if (!area.isEmpty())
            replayInFastModeBeforeSupply(area);
        return;
    }
    std::unique_ptr<GEOM_INTERP> fill = makeStrokeFillInterp();
    if (fill == nullptr || effect == nullptr)
        return;
    std::unique_ptr<PIX_ARRAY_GC> collector(new (std::nothrow) PIX_ARRAY_GC(PIX_ARRAY_GC::newArgs()));
    if (collector == nullptr) {
        reportOutOfMemory(W_STROKE_EFFECT);
        return;
    }
    if (errorPending())
        return;
    // Whatever happens below, the picture forgets the collector and the
    // brush's stroke is ended.
    struct COLLECTOR_SCOPE {
        PICTURE *picture;
        PIX_ARRAY_GC *collector;
        ~COLLECTOR_SCOPE()
        {
            NESTED_LEVEL cleanup;
            picture->stroke_collector = nullptr;
            picture->stroke_plop_direct = FALSE;
            collector->endStroke();
        }
    } scope{this, collector.get()};
    PLOP_TIP *tip = dynamic_cast<PLOP_TIP *>(interpreter);
    const Boolean by_plop = tip != nullptr && tip->isOnePlopAtATime() ? TRUE : FALSE;
    collector->initForStroke(interpreter, shape, 1);
    if (!errorPending())
        fill->setShape(collector.get());
    Boolean complete = FALSE;
    if (!errorPending())
        collector->addForOnePlop(&complete);
    if (by_plop) {
        for (;;) {
            if (errorPending())
                return;
            const BBOX plop = sharedBox(collector->viewPlopBBox(), picture_box);
            if (!plop.isEmpty()) {
                stroke_collector = collector.get();
                stroke_plop_direct = TRUE;
                applyEffectToArea(fill.get(), collector.get(), whole, type, effect, opacity, handed_on,
                                  nullptr, attenuator);
                stroke_plop_direct = FALSE;
                stroke_collector = nullptr;
                if (errorPending())
                    return;
            }
            if (complete)
                return;
            collector->addForOnePlop(&complete);
        }
    }
    // Otherwise the brush laid the whole stroke in one go.
    if (!errorPending() && !sharedBox(collector->viewPlopBBox(), picture_box).isEmpty()) {
        stroke_collector = collector.get();
        applyEffectToArea(fill.get(), collector.get(), whole, type, effect, opacity, handed_on, nullptr, attenuator);
    }
}
