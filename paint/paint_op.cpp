/*
 * Paints along a stroke or over a shape with a colour, and optionally a build-up effect, or, in
 * the derived class, with pixels from a source store. For a run, `_acqData` borrows the host's
 * current colour and effect and gathers them in `rendParams`, `_perform` paints with these, and
 * `_releaseData` drops them. Without `rendParams`, `_perform` renders straight from the values
 * stored in the op. The colour and effect slots each have an ownership flag, since a live op
 * borrows its parts while a recorded copy owns them.
 */
#include "paint/paint_op.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/stroke_interp.h"
#include "paint/duplicate_op.h"
#include "paint/effect.h"
#include "paint/eyedropper_op.h"
#include "paint/paint_op_host.h"
#include "picture/op_bases/rend_params.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "pixels/source_raster.h"

namespace {

using namespace gi_op_offsets;

const char W_PAINT_LOAD[] = "PAINT_OP::PAINT_OP( )";
const char W_PAINT_ACQ[] = "PAINT_OP::_acqData( )";
const char W_PAINT_DUPLICATE[] = "PAINT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_PAINT_SOURCE_LOAD[] = "PAINT_SOURCE_OP::PAINT_SOURCE_OP( )";
const char W_PAINT_SOURCE_DUPLICATE[] = "PAINT_SOURCE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

constexpr int32_t COLOR_SLOT = 5;
constexpr int32_t EFFECT_SLOT = 6;

// These objects register a builder for each type number when the program starts, before a stored
// record of that type can be read.
PERS_TYPE_REGISTRAR paintOpRegistrar(PAINT_OP_TYPE, buildPersObject<PAINT_OP>);
PERS_TYPE_REGISTRAR paintSourceOpRegistrar(PAINT_SOURCE_OP_TYPE, buildPersObject<PAINT_SOURCE_OP>);

PAINT_OP_HOST *paintHost() { return PAINT_OP_HOST::current(); }

// Accepts both kinds of stroke brush, whereas `brushOf` below accepts only the plain kind; a line
// brush thus takes the host's colour but is never given a scatter here.
bool isStrokeInterp(const GEOM_INTERP *interp)
{
    return interp != nullptr && (interp->viewKind() == BRUSH_KIND || interp->viewKind() == LINE_BRUSH_KIND);
}

BRUSH *brushOf(GEOM_INTERP *interp)
{
    return interp != nullptr && interp->viewKind() == BRUSH_KIND ? dynamic_cast<BRUSH *>(interp) : nullptr;
}

}  // namespace

PAINT_OP::PAINT_OP(const ImplConstr &args) : GRAPHIST_GI_OP(TRUE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (file == nullptr) {
        // A new op starts with empty slots; the second bound keeps the loop inside a reference
        // table smaller than 6.
        for (int32_t slot = COLOR_SLOT; slot <= EFFECT_SLOT && slot <= refCount; ++slot) setRef(slot, nullptr);
        putFloat(body, OPACITY, 1.0f);
    }
    upgradeLevel(PAINT_OP_TYPE, PAINT_OP_BODY_BYTES, PAINT_OP_REF_SLOTS);
    if (errorPending() || file == nullptr) return;
    // Slot kinds are checked before the first typed view of them below.
    if (!checkPaintSlots()) return;
    // A recorded copy read back owns what it was recorded with.
    ownsColor = isRecorded() && viewPaintColor() != nullptr;
    // A stored op that is not recorded keeps both flags false, so its parts count as borrowed.
    ownsEffect = isRecorded() && viewBuildUpEffect() != nullptr;
}

bool PAINT_OP::checkPaintSlots()
{
    // The count comes first, because the kind checks read slots 5 and 6.
    if (refCount < PAINT_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A paint operation is too small for its kind", W_PAINT_LOAD);
        return false;
    }
    if (!slotHoldsKind<COLOR>(this, COLOR_SLOT) || !slotHoldsKind<EFFECT>(this, EFFECT_SLOT)) {
        reportError(ERR_DAMAGED_OBJECT, "A paint operation refers to a colour or effect of the wrong kind",
                    W_PAINT_LOAD);
        return false;
    }
    return true;
}

PAINT_OP::~PAINT_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // The parameters point at the colour and effect, so they go before those parts.
    dropRendParams();
    if (refs == nullptr || refCount < PAINT_OP_REF_SLOTS) return;
    // While unloading, the parts are left alone and only the references are cleared.
    if (!isUnloading()) {
        putColor(nullptr, false);
        putEffect(nullptr, false);
    }
    setRef(COLOR_SLOT, nullptr);
    setRef(EFFECT_SLOT, nullptr);
}

BRED_OP *PAINT_OP::viewAltOp() { return EYEDROPPER_OP::instance(); }

COLOR *PAINT_OP::viewPaintColor() const { return slotPart<COLOR>(COLOR_SLOT); }

EFFECT *PAINT_OP::viewBuildUpEffect() const { return slotPart<EFFECT>(EFFECT_SLOT); }

// The flag travels with the part because the slot alone cannot tell a borrowed colour from an own
// one.
void PAINT_OP::putColor(COLOR *color, bool owned) { putSlotPart(COLOR_SLOT, color, owned, ownsColor); }

void PAINT_OP::putEffect(EFFECT *effect, bool owned) { putSlotPart(EFFECT_SLOT, effect, owned, ownsEffect); }

void PAINT_OP::setColor(COLOR *color)
{
    CALL_GUARD guard;
    PAINT_OP_HOST *h = paintHost();
    COLOR *chosen = color;
    // With this flag set, the host's background colour replaces the caller's choice; the caller's
    // is used when the host has none.
    if ((viewPaintFlags() & PAINT_FLAG_HOST_BACKGROUND) != 0 && h != nullptr && h->viewHostBgColor() != nullptr)
        chosen = h->viewHostBgColor();
    if (chosen == nullptr) return;
    COLOR *held = viewPaintColor();
    // A borrowed colour (the session's, after a stroke) is neither changed
    // nor deleted: an own copy takes its place.
    if (held != nullptr && (!ownsColor || held->viewModel() != chosen->viewModel())) {
        putColor(nullptr, false);
        held = nullptr;
    }
    // The held colour is now known to be the op's own and of the same model, so its value can be
    // overwritten in place.
    if (held != nullptr) {
        chosen->copyTo(held);
        return;
    }
    COLOR *copy = nullptr;
    chosen->duplicate(&copy);
    // The op owns the copy; the caller keeps the colour it passed in.
    if (!errorPending() && copy != nullptr) putColor(copy, true);
}

void PAINT_OP::setRandomSpots(int32_t amount)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP::setRandomSpots(amount);
    // A live op's brush is left alone here: `_perform` gives it the amount for the stroke and
    // `_releaseData` takes it back.
    if (!isRecorded()) return;
    if (BRUSH *brush = brushOf(viewInterp())) brush->setScatter(amount);
}

// ---- Runs

void PAINT_OP::_acqData()
{
    CALL_GUARD guard;
    // A run that was not released is closed first, so that its parameters are not lost when the
    // pointer is replaced.
    if (rendParams != nullptr) _releaseData();
    if (errorPending()) return;
    PAINT_OP_HOST *h = paintHost();
    GEOM_INTERP *interp = viewInterp();
    if (h != nullptr && isStrokeInterp(interp)) {
        // Colour and opacity come from the host for strokes only; with another interpreter the op
        // paints with those it already holds.
        putColor(h->viewForegroundColor(), false);
        setOpacity(h->viewBrushOpacity());
    }
    // Set on each run, so an effect borrowed for an earlier run does not stay once darken is off.
    putEffect(viewDarken() && h != nullptr ? h->viewBuildUpEffect() : nullptr, false);
    auto *params = new (std::nothrow) Rend_Params();
    if (params == nullptr) {
        reportOutOfMemory(W_PAINT_ACQ);
        return;
    }
    // Stored in the member before it is filled, so `_releaseData` can still free it if a later
    // step fails.
    rendParams = params;
    params->render_type = 1;
    params->interpreter = interp;
    params->shape = shapePart();
    params->whole_picture = body[REGION_LAYER_FLAG];
    // Read after the slots are set above, since the parameters take the pointers found there; the
    // effect below depends on the same order.
    params->source = viewPaintColor();
    viewOpacity(&params->opacity);
    params->condition = body[CONDITION];
    params->combine_mode = body[COMBINE_MODE];
    params->component_mask = body[COMPONENTS];
    params->attenuator = attenuatorPart();
    params->effect = viewBuildUpEffect();
    params->pixel_list_type = Otype(getInt32(body, CHANNELS));
    params->consistent_opacity = (viewPaintFlags() & PAINT_FLAG_CONSISTENT_OPACITY) != 0 ? TRUE : FALSE;
    params->compositor_flag = (viewPaintFlags() & PAINT_FLAG_PRESERVE_TRANSPARENCY) != 0 ? TRUE : FALSE;
    // Comes last, because the picture receives the parameters already filled in.
    if (PICTURE *picture = viewWorkPicture()) picture->acquireRenderData(params);
}

void PAINT_OP::dropRendParams()
{
    delete rendParams;
    rendParams = nullptr;
}

void PAINT_OP::_releaseData()
{
    CALL_GUARD guard;
    dropRendParams();
    // The brush may be used again after this run, so the scatter set by `_perform` must not stay
    // on it.
    if (BRUSH *brush = brushOf(viewInterp())) brush->setScatter(0);
}

void PAINT_OP::_perform()
{
    CALL_GUARD guard;
    PAINT_OP_HOST *h = paintHost();
    if (h != nullptr) h->updateBeachBall();
    float opacity = 0.0f;
    viewOpacity(&opacity);
    GEOM_INTERP *interp = viewInterp();
    // Opacity 0 would leave no mark, so the work ends here, before the brush or the picture is
    // touched.
    if (opacity == 0.0f || interp == nullptr) return;
    if (BRUSH *brush = brushOf(interp)) brush->setScatter(viewRandomSpots());
    PICTURE *picture = viewWorkPicture();
    if (picture == nullptr) return;
    // Parameters gathered by `_acqData` take precedence; the rest of the method serves a call made
    // without them.
    if (rendParams != nullptr) {
        picture->paintWithTool(*rendParams);
        return;
    }
    EFFECT *effect = nullptr;
    if (viewDarken()) {
        effect = viewBuildUpEffect();
        // The slot may be empty when no run was prepared, so the host's effect fills in for this
        // call without being stored.
        if (effect == nullptr && h != nullptr) effect = h->viewBuildUpEffect();
    }
    const uint32_t flags = viewPaintFlags();
    picture->render(1, interp, shapePart(), body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)), viewPaintColor(),
                    opacity, body[COMBINE_MODE], body[CONDITION], body[COMPONENTS], 0, nullptr, attenuatorPart(),
                    effect, (flags & PAINT_FLAG_CONSISTENT_OPACITY) != 0 ? TRUE : FALSE, FALSE,
                    (flags & PAINT_FLAG_PRESERVE_TRANSPARENCY) != 0 ? TRUE : FALSE);
}

// ---- Copies

void PAINT_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<PAINT_OP>(this, mgr, copy_ptr, is_new_ptr, W_PAINT_DUPLICATE);
}

void PAINT_OP::_copyTo(BRED_OP *other)
{
    // A paint-from-source op passes this cast too, being a kind of PAINT_OP; copying onto itself
    // is skipped.
    if (auto *target = dynamic_cast<PAINT_OP *>(other); target != nullptr && target != this)
        copyPaintPartsTo(target);
}

void PAINT_OP::copyPaintPartsTo(PAINT_OP *target)
{
    CALL_GUARD guard;
    if (COLOR *color = viewPaintColor()) {
        COLOR *theirs = target->viewPaintColor();
        // Only a colour the target owns is written into. A borrowed one is replaced by a copy, so
        // the lender's colour keeps its value.
        if (theirs != nullptr && target->ownsColor) {
            color->copyTo(theirs);
        } else {
            COLOR *copy = nullptr;
            color->duplicate(&copy);
            if (errorPending()) return;
            target->putColor(copy, true);
        }
        PAINT_OP_HOST *h = paintHost();
        COLOR *host_bg = h != nullptr ? h->viewHostBgColor() : nullptr;
        // Done after the copy, so the background colour wins over the op's own. The target owns
        // its colour by now, so writing into it changes nobody else's.
        if ((viewPaintFlags() & PAINT_FLAG_HOST_BACKGROUND) != 0 && host_bg != nullptr && target->viewPaintColor())
            host_bg->copyTo(target->viewPaintColor());
        if (errorPending()) return;
    }
    if (EFFECT *effect = viewBuildUpEffect()) {
        EFFECT *theirs = target->viewBuildUpEffect();
        if (theirs != nullptr && target->ownsEffect) {
            // The same ownership rule as for the colour: write into an own effect, replace a
            // borrowed one.
            effect->_copyTo(theirs);
        } else {
            EFFECT *copy = nullptr;
            effect->duplicate(&copy);
            if (errorPending()) return;
            target->putEffect(copy, true);
        }
        if (errorPending()) return;
    }
    // The base settings follow only when both parts have been copied without an error.
    GRAPHIST_GI_OP::_copyTo(target);
}

Boolean PAINT_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<PAINT_OP *>(other);
    if (op == nullptr) return FALSE;
    COLOR *mine = viewPaintColor();
    COLOR *theirs = op->viewPaintColor();
    // Two ops without a colour match on this point; an op with one never matches an op without.
    if (mine != nullptr ? !mine->isEquivalent(theirs) : theirs != nullptr) return FALSE;
    float a = 0.0f, b = 0.0f;
    viewOpacity(&a);
    op->viewOpacity(&b);
    // Opacities are compared exactly, so 0.5 and 0.501 make two different ops.
    if (a != b) return FALSE;
    return GRAPHIST_GI_OP::isEquivalent(other);
}

Boolean PAINT_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    if (PAINT_OP_HOST *h = paintHost()) h->updateBeachBall();
    Boolean result = FALSE;
    // The answer is TRUE when the colour or the base settings report TRUE, but an error from the
    // colour gives FALSE and skips the base.
    if (COLOR *color = viewPaintColor()) result = color->interpolate(first, second, fraction);
    if (errorPending()) return FALSE;
    if (GRAPHIST_GI_OP::interpolate(first, second, fraction)) result = TRUE;
    return result;
}

// ---- PAINT_SOURCE_OP

PAINT_SOURCE_OP::PAINT_SOURCE_OP(const ImplConstr &args) : PAINT_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // PAINT_OP's constructor has already raised the record to its own level; this second step
    // brings it to the derived type and body size.
    upgradeLevel(PAINT_SOURCE_OP_TYPE, PAINT_SOURCE_OP_BODY_BYTES, PAINT_OP_REF_SLOTS);
    if (errorPending()) return;
    // Set for new and loaded ops alike, so `setColor` and the copying code prefer the host's
    // background colour in this class.
    setPaintFlags(viewPaintFlags() | PAINT_FLAG_HOST_BACKGROUND);
    if (file != nullptr && (viewAltSource() < 0 || viewAltSource() > 4))
        reportError(ERR_DAMAGED_OBJECT, "A paint-from-source operation names an unknown source", W_PAINT_SOURCE_LOAD);
}

PAINT_SOURCE_OP::~PAINT_SOURCE_OP() = default;

// Callers should pass 0 to 4: a stored op with another value is refused when it is read back.
void PAINT_SOURCE_OP::setAltSource(int32_t index) { putInt32(body, PAINT_SOURCE_ALT_OFFSET, index); }

int32_t PAINT_SOURCE_OP::viewAltSource() const { return getInt32(body, PAINT_SOURCE_ALT_OFFSET); }

void PAINT_SOURCE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<PAINT_SOURCE_OP>(this, mgr, copy_ptr, is_new_ptr, W_PAINT_SOURCE_DUPLICATE);
}

void PAINT_SOURCE_OP::_copyTo(BRED_OP *other)
{
    auto *target = dynamic_cast<PAINT_SOURCE_OP *>(other);
    // The exact type is tested as well as the class, because the source index is written straight
    // into the target's body.
    if (target == nullptr || target == this || target->viewType() != PAINT_SOURCE_OP_TYPE) return;
    target->setAltSource(viewAltSource());
    copyPaintPartsTo(target);
}

Boolean PAINT_SOURCE_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<PAINT_SOURCE_OP *>(other);
    if (op == nullptr || op->viewAltSource() != viewAltSource()) return FALSE;
    return PAINT_OP::isEquivalent(other);
}

void PAINT_SOURCE_OP::_perform()
{
    CALL_GUARD guard;
    PAINT_OP_HOST *h = paintHost();
    PIX_STORE *store = h != nullptr ? h->viewAltSourceStore(0) : nullptr;
    PICTURE *picture = viewWorkPicture();
    GEOM_INTERP *interp = viewInterp();
    float opacity = 0.0f;
    viewOpacity(&opacity);
    // If one of these is missing, or the opacity is 0, the plain paint run takes over and makes
    // its own checks. A store that is not null also proves that `h` is not null, so the flag test
    // may use it.
    if (store == nullptr || !h->viewUseBackgroundFlag() || picture == nullptr || interp == nullptr || opacity == 0.0f) {
        PAINT_OP::_perform();
        return;
    }
    h->updateBeachBall();
    // Lives on the stack, so it is valid only for the render call below and is not kept in
    // `rendParams`.
    SOURCE_RASTER source;
    if (errorPending()) return;
    source.setPixStore(store);
    source.tileKind = SOURCE_TILE_CURRENT;
    REGION_LAYER *layer = picture->viewRegionLayer();
    // Stays FALSE for a picture without a region layer or with an empty one.
    const Boolean regions = layer != nullptr && layer->viewRegionCount() > 0 ? TRUE : FALSE;
    const uint32_t flags = viewPaintFlags();
    // The raster takes the place of the colour as the paint source, and the op's colour goes in a
    // later argument, where PAINT_OP passes null. No effect is passed, so darken plays no part
    // here.
    picture->render(1, interp, shapePart(), body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)), &source, opacity,
                    body[COMBINE_MODE], body[CONDITION], body[COMPONENTS], getU32(body, COLOR_WORD), viewPaintColor(),
                    attenuatorPart(), nullptr, (flags & PAINT_FLAG_CONSISTENT_OPACITY) != 0 ? TRUE : FALSE, regions,
                    (flags & PAINT_FLAG_PRESERVE_TRANSPARENCY) != 0 ? TRUE : FALSE);
}
