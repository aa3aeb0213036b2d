// The render dispatch and the render data of the painting operations.
//
// render() is how a painting, fill, shadow, raster or lens-transform
// operation puts pixels into the picture: from the interpreter's kind and
// the source it works out the area (the shape given, else the default
// area), the render box (the interpreter's operation box within the replay
// box, noted as the picture's changed area) and the renderer:
// - a fill interpreter (kind 800) with a plain colour and nothing that
//   works pixel by pixel (no shape, attenuator or effect) paints the
//   area's box flat, through the region mask where there are regions;
// - a fill of the whole default area whose source gives opaque pixels,
//   with nothing that weakens or blends them, is laid straight into the
//   tiles (picture_opaque_rows.cpp);
// - any other fill goes through the tile-order renderer;
// - brushes and the border interpreter go through the stroke-order
//   renderer when the interpreter lays its plops in order, else the
//   tile-order one.
// While redraw is suspended nothing is drawn: the render box grows the
// current op layer's pending box, which the replay at resume draws.
//
// acquireRenderData fills a painting operation's record the same way
// before the operation paints (the preparation for tool painting, mode 1,
// or for box painting, mode 2), and noteRenderArea notes the box of what
// was painted once the stroke is known.
//
// The default area: the picture's frame shape when there are no regions or
// the whole picture is asked for, else the rectangle around the regions,
// whose pixels the region mask then limits to the regions themselves.
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/op_bases/attenuator.h"
#include "picture/objects/box_union.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/progress_step.h"
#include "picture/render_layers/region_layer.h"
#include "picture/op_bases/render_medium.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/source.h"

namespace {

constexpr int32_t PICTURE_RENDER_DISPATCH_AREA_INTERPRETER = 800;
constexpr int32_t BRUSH_INTERPRETER = 801;
constexpr int32_t PICTURE_RENDER_DISPATCH_REGION_INTERPRETER = 802;
constexpr int32_t LINE_BRUSH_INTERPRETER = 803;

const char W_RENDER[] = "PICTURE::render( int, GEOM_INTERP *, GEOM_COMP *, u_char, Otype, SOURCE *, float, u_char, "
                        "u_char, u_char, u_int, SOURCE *, ATTENUATOR *, EFFECT *, Boolean, Boolean, Boolean )";
const char W_ACQUIRE[] = "PICTURE::acquireRenderData( Rend_Params * )";
const char W_PREPARE[] = "PICTURE::prepareRenderData( Rend_Params * )";
const char W_NOTE_AREA[] = "PICTURE::noteRenderArea( Rend_Params * )";
const char W_DEFAULT_AREA[] = "PICTURE::viewDefaultArea( u_char, Boolean, GEOM_COMP ** )";

// A plain colour over the default area (a box, or the box around the
// regions, which the region mask cuts to them) with nothing that works
// pixel by pixel is painted as one value over the box.  A shape's own
// outline, an effect or an attenuator would be lost that way.
bool paintsFlat(GEOM_COMP *shape, SOURCE *source, ATTENUATOR *attenuator, PICTURE_EFFECT *effect)
{
    return shape == nullptr && source->isColor() && attenuator == nullptr && effect == nullptr;
}

bool paintsFlat(const Rend_Params *params)
{
    return paintsFlat(params->shape, params->source, params->attenuator, params->effect);
}

bool isBrush(int32_t kind) { return kind == BRUSH_INTERPRETER || kind == LINE_BRUSH_INTERPRETER; }

bool recordIsUsable(const Rend_Params *params, const char *where)
{
    if (params != nullptr && params->interpreter != nullptr && params->source != nullptr)
        return true;
    reportInvalidInvocation(where);
    return false;
}

} // namespace

Boolean PICTURE::holdsRegions() const
{
    return region_layer != nullptr && region_layer->viewRegionCount() > 0 ? TRUE : FALSE;
}

void PICTURE::viewDefaultArea(uint8_t whole_picture, Boolean extend_frame, GEOM_COMP **area_ptr)
{
    CALL_GUARD guard;
    *area_ptr = nullptr;
    if (holdsRegions() && whole_picture == 0) {
        RECTANGLE *around = nullptr;
        region_layer->viewBoundingRect(&around);
        if (around == nullptr)
            reportInvalidInvocation(W_DEFAULT_AREA);
        *area_ptr = around;
        return;
    }
    GEOM_COMP *frame = nullptr;
    viewFrameShape(&frame);
    if (errorPending())
        return;
    if (frame == nullptr) {
        reportInvalidInvocation(W_DEFAULT_AREA);
        return;
    }
    RECTANGLE *rect = extend_frame ? dynamic_cast<RECTANGLE *>(frame) : nullptr;
    if (rect == nullptr || !rect->isAxisAlignedBox()) {
        *area_ptr = frame;
        return;
    }
    // A fill over the frame reaches one pixel past its lower-right corner,
    // so that the picture's last column and row are covered however the
    // interpreter rounds the frame's edges; the render box cuts what lies
    // outside the picture.  The copy is made once and reset from the frame
    // on every call, so the area never grows.
    if (extended_frame == nullptr) {
        RECTANGLE *copy = checkedNew<RECTANGLE>(W_DEFAULT_AREA, RECTANGLE::newArgs());
        if (copy == nullptr)
            return;
        extended_frame.reset(copy);
    }
    FLOAT_POINT ul, lr;
    rect->viewCorners(ul, lr);
    RECTANGLE *extended = static_cast<RECTANGLE *>(extended_frame.get());
    extended->setCorners(ul, FLOAT_POINT(lr.x + 1.0f, lr.y + 1.0f));
    if (!errorPending())
        *area_ptr = extended;
}

void PICTURE::prepareAttenuatorBox(ATTENUATOR *attenuator, uint8_t whole_picture)
{
    CALL_GUARD guard;
    GEOM_COMP *area = nullptr;
    viewDefaultArea(whole_picture, FALSE, &area);
    if (errorPending())
        return;
    BBOX box;
    area->viewBBox(box);
    if (!errorPending())
        attenuator->setTargetBBox(box);
}

Boolean PICTURE::takeRenderBox(const BBOX &box)
{
    CALL_GUARD guard;
    render_bbox = sharedBox(box, replay_bbox);
    noteChangedArea(render_bbox);
    if (errorPending())
        return FALSE;
    if (!is_suspended)
        return TRUE;
    if (!render_bbox.isEmpty())
        noteLayerDamage(render_bbox);
    return FALSE;
}

Boolean PICTURE::takeInterpretedBox(GEOM_INTERP *interp, GEOM_COMP *area)
{
    CALL_GUARD guard;
    if (area != nullptr)
        interp->setShape(area);
    BBOX op_box;
    if (!errorPending())
        interp->viewOpBBox(op_box);
    return errorPending() ? FALSE : takeRenderBox(op_box);
}

void PICTURE::render(int32_t mode, GEOM_INTERP *interp, GEOM_COMP *shape, uint8_t whole_picture, Otype pix_type,
                     SOURCE *source, float opacity, uint8_t combine_mode, uint8_t condition, uint8_t component_mask,
                     uint32_t option_word, SOURCE *secondary, ATTENUATOR *attenuator, PICTURE_EFFECT *effect,
                     Boolean consistent_opacity, Boolean mask_rasters, Boolean compositor_flag)
{
    CALL_GUARD guard;
    if (interp == nullptr || source == nullptr) {
        reportInvalidInvocation(W_RENDER);
        return;
    }
    PROGRESS_STEP step;
    PROGRESS_STEP::report(0.1f);
    if (region_layer != nullptr)
        region_layer->updateIfStale(TRUE);
    PROGRESS_STEP::report(0.5f);
    setRenderPixType(pix_type);
    if (!errorPending() && attenuator != nullptr)
        prepareAttenuatorBox(attenuator, whole_picture);
    if (errorPending())
        return;
    const Boolean regions = holdsRegions();
    const Boolean whole = whole_picture != 0 ? TRUE : FALSE;
    const int32_t kind = interp->viewKind();
    if (kind == PICTURE_RENDER_DISPATCH_AREA_INTERPRETER) {
        GEOM_COMP *area = shape;
        if (area == nullptr)
            viewDefaultArea(whole_picture, FALSE, &area);
        if (errorPending())
            return;
        PROGRESS_STEP::report(0.6f);
        if (paintsFlat(shape, source, attenuator, effect)) {
            BBOX box;
            area->viewBBox(box);
            if (errorPending() || !takeRenderBox(box))
                return;
            char *value = nullptr;
            source->viewValue(render_pix_type, &value);
            if (!errorPending())
                _renderFlatBox(box, value, opacity, combine_mode, condition, component_mask, option_word, secondary,
                               regions, whole, compositor_flag);
        } else if (takeInterpretedBox(interp, area)) {
            // A raster source goes through the region mask only when the
            // caller asks; without regions there is nothing to mask by.
            const Boolean use_mask =
                regions && (source->sourceType() != SOURCE_TYPE_RASTER || mask_rasters) ? TRUE : FALSE;
            if (shape == nullptr && renderOpaqueRows(mode, interp, area, opacity, source, combine_mode, condition,
                                                     use_mask, attenuator, effect, compositor_flag)) {
                PROGRESS_STEP::report(1.0f);
                return;
            }
            _render(mode, interp, opacity, source, combine_mode, condition, component_mask, option_word, secondary,
                    TRUE, use_mask, whole, attenuator, effect, consistent_opacity, compositor_flag);
        }
    } else {
        GEOM_COMP *area = shape;
        if (kind == PICTURE_RENDER_DISPATCH_REGION_INTERPRETER) {
            // The border interpreter works on the regions, never on a
            // shape; without regions it has nothing to lay.
            if (!regions) {
                PROGRESS_STEP::report(1.0f);
                return;
            }
            interp->setRegionLayer(region_layer);
            area = nullptr;
        }
        if (!errorPending() && takeInterpretedBox(interp, area)) {
            if (interp->isInOrder())
                _renderInOrder(mode, interp, opacity, source, combine_mode, condition, component_mask, option_word,
                               secondary, TRUE, regions, whole, attenuator, effect);
            else
                _render(mode, interp, opacity, source, combine_mode, condition, component_mask, option_word,
                        secondary, TRUE, regions, whole, attenuator, effect, consistent_opacity, compositor_flag);
        }
    }
    PROGRESS_STEP::report(1.0f);
}

void PICTURE::acquireRenderData(Rend_Params *params)
{
    CALL_GUARD guard;
    if (!recordIsUsable(params, W_ACQUIRE))
        return;
    if (region_layer != nullptr)
        region_layer->updateIfStale(TRUE);
    setRenderPixType(params->pixel_list_type);
    if (!errorPending() && params->attenuator != nullptr)
        prepareAttenuatorBox(params->attenuator, params->whole_picture);
    if (errorPending())
        return;
    GEOM_INTERP *interp = params->interpreter;
    const Boolean regions = holdsRegions();
    const int32_t kind = interp->viewKind();
    GEOM_COMP *area = params->shape;
    if (kind == PICTURE_RENDER_DISPATCH_REGION_INTERPRETER) {
        if (!regions)
            return;
        interp->setRegionLayer(region_layer);
        area = nullptr;
    } else if (area == nullptr) {
        viewDefaultArea(params->whole_picture, kind == PICTURE_RENDER_DISPATCH_AREA_INTERPRETER ? TRUE : FALSE, &area);
    }
    if (errorPending())
        return;
    params->use_region_mask = regions;
    params->region_layer = params->whole_picture != 0 ? 1 : 0;
    if (kind == PICTURE_RENDER_DISPATCH_AREA_INTERPRETER && paintsFlat(params)) {
        area->viewBBox(params->box);
        if (errorPending() || !takeRenderBox(params->box))
            return;
        params->source->viewValue(render_pix_type, &params->colour);
        if (!errorPending())
            _prepareBoxPaint(*params);
        return;
    }
    if (kind != PICTURE_RENDER_DISPATCH_AREA_INTERPRETER && kind != PICTURE_RENDER_DISPATCH_REGION_INTERPRETER) {
        // A brush prepares its tip for the stroke it is given.
        if (area != nullptr)
            interp->setShape(area);
        if (!errorPending())
            interp->computeAlphas();
        area = nullptr;
    }
    if (errorPending() || !takeInterpretedBox(interp, area))
        return;
    params->prepared = TRUE;
    prepareRenderData(params);
}

void PICTURE::prepareRenderData(Rend_Params *params)
{
    CALL_GUARD guard;
    if (!recordIsUsable(params, W_PREPARE))
        return;
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (errorPending())
        return;
    params->plain = params->combine_mode == 0 && params->condition == 0 ? TRUE : FALSE;
    if (params->secondary != nullptr)
        params->secondary->viewValue(render_pix_type, &params->secondary_colour);
    BBOX op_box;
    if (!errorPending())
        params->interpreter->viewOpBBox(op_box);
    if (errorPending())
        return;
    render_bbox = sharedBox(op_box, replay_bbox);
    params->pixel_list_type = render_pix_type;
    if (params->source->isColor()) {
        // A colour in the picture's own type is fetched once; the runs then
        // carry coverage only.  A medium reads the runs' pixels itself.
        if (render_pix_type == Otype(viewPixelType()) && params->medium == nullptr)
            params->pixel_list_type = OTYPE_MASK;
        params->source->viewValue(render_pix_type, &params->colour);
    }
    PIX_VEC_LIST *list = errorPending() ? nullptr : viewRunList();
    if (list == nullptr)
        return;
    list->empty();
    list->setPixelType(params->pixel_list_type);
    if (params->attenuator != nullptr)
        params->attenuator->initForPixelType(params->pixel_list_type);
    if (!errorPending() && params->medium != nullptr) {
        params->medium->prepare(work, params->pixel_list_type);
        if (!errorPending())
            params->medium->takeInterpreter(params->interpreter);
    }
    if (errorPending())
        return;
    params->opacity_value = opacityValueOf(params->opacity, Otype(viewPixelType()));
    params->pixel_list = list;
    params->paint_mode = 1;
}

void PICTURE::noteRenderArea(Rend_Params *params)
{
    CALL_GUARD guard;
    if (!recordIsUsable(params, W_NOTE_AREA))
        return;
    GEOM_INTERP *interp = params->interpreter;
    const int32_t kind = interp->viewKind();
    if (kind == PICTURE_RENDER_DISPATCH_AREA_INTERPRETER) {
        GEOM_COMP *area = params->shape;
        if (area == nullptr)
            viewDefaultArea(params->whole_picture, TRUE, &area);
        if (errorPending())
            return;
        if (paintsFlat(params)) {
            area->viewBBox(params->box);
            if (!errorPending())
                takeRenderBox(params->box);
        } else {
            takeInterpretedBox(interp, area);
        }
    } else if (isBrush(kind)) {
        takeInterpretedBox(interp, params->shape);
    }
    // What was prepared for the paint is ended with it.
    if (!errorPending() && params->medium != nullptr && params->prepared)
        params->medium->endHook();
}

void PICTURE::softCommitObjects()
{
    CALL_GUARD guard;
    edited_since_step = TRUE;
    // Objects loaded and changed since their last write would otherwise
    // stay outside the level the commit closes.
    flush();
    if (!errorPending())
        PERS_OBJECT_FILE::softCommit();
}
