// The picture's renderers: the flat-colour box renderers, the general
// renderers in tile order and in stroke order, tool painting from a
// prepared record, and the opacity scale.
//
// A box render walks the render target's tiles that the box touches in
// row-major order, each opened once for editing, and composites the colour
// over the part of the tile inside the box, through the region-mask tile
// when the region mask is used.  The canvases are told once, over the whole
// box, when every tile is done.
//
// The replace settings reach the tile compositors in the compositors' own
// order: the condition (1 If Lighter, 2 If Darker, 3 a lightness range
// held in the option word) is their blend-if mode, the combine byte (0
// Replace, 1 Subtract, 2 Add, 3 the chosen components only) their blend
// mode, and the component mask their channel flags.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/op_bases/picture_effect.h"
#include "picture/op_bases/attenuator.h"
#include "picture/picture/area_tiles.h"
#include "picture/picture/held_tiles.h"
#include "picture/objects/box_union.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_progress.h"
#include "picture/render_layers/region_layer.h"
#include "platform/console.h"
#include "pixels/source.h"
#include "pixels/source_raster.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {
// Gives back the edited tile and the region-mask tile a render holds, also
// while an error is pending (which stays the first).
void releaseHeldTiles(PIX_STORE *target, TILE *tile, PIX_STORE *mask_store, TILE *mask)
{
    NESTED_LEVEL cleanup;
    if (mask != nullptr)
        mask_store->releaseTile(mask);
    if (tile != nullptr)
        target->releaseTile(tile);
}

} // namespace

int32_t PICTURE::opacityValueOf(float opacity, Otype pix_type)
{
    // The type without pixels has no opacity scale.
    if (pix_type == 0) {
        consoleWrite(MSG_NOT_IMPLEMENTED);
        consoleFlush();
        return 0;
    }
    // The overlays' scale: truncated toward zero (0.999 gives 254).
    return overlayOpacityValue(opacity);
}

void PICTURE::setRevealLayerOpacity(float opacity)
{
    if (reveal_layer != nullptr)
        reveal_layer->setOverlayOpacity(opacity);
}

void PICTURE::setOverlayLayerOpacity(float opacity)
{
    if (overlay_layer != nullptr)
        overlay_layer->setOverlayOpacity(opacity);
}

// One flat colour over a box, as _renderFlatBox and _boxPaint hand it.
struct PICTURE::FLAT_BOX {
    const char *where = nullptr;
    BBOX box;
    char *colour = nullptr;
    int32_t value = 255;
    uint8_t combine_mode = 0, condition = 0, component_mask = 0;
    uint32_t option_word = 0;
    char *second_colour = nullptr;
    Boolean use_region_mask = FALSE, region_layer = FALSE, compositor_flag = FALSE, plain = TRUE;
    Boolean with_progress = FALSE;
};

// The render target's pixel type, and the secondary source's value (when
// there is one) in the type rendering computes in: the render pixel type,
// else the target's.  FALSE with an error pending.
Boolean PICTURE::takeSecondColour(SOURCE *secondary, char **second_colour, Otype *store_type)
{
    PIX_STORE *target = nullptr;
    viewRenderPixStore(&target);
    if (errorPending())
        return FALSE;
    if (target != nullptr)
        target->viewPixelType(store_type);
    const Otype type = render_pix_type != 0 ? render_pix_type : *store_type;
    if (secondary != nullptr)
        secondary->viewValue(type, second_colour);
    return errorPending() ? FALSE : TRUE;
}

void PICTURE::_renderFlatBox(const BBOX &box, char *colour, float opacity, uint8_t combine_mode, uint8_t condition,
                             uint8_t component_mask, uint32_t option_word, SOURCE *secondary, Boolean use_region_mask,
                             Boolean region_layer, Boolean compositor_flag)
{
    CALL_GUARD guard;
    FLAT_BOX flat;
    flat.where = "PICTURE::_renderFlatBox( const BBOX&, char *, float, ... )";
    flat.box = box;
    flat.colour = colour;
    flat.combine_mode = combine_mode;
    flat.condition = condition;
    flat.component_mask = component_mask;
    flat.option_word = option_word;
    flat.use_region_mask = use_region_mask;
    flat.region_layer = region_layer;
    flat.compositor_flag = compositor_flag;
    flat.plain = combine_mode == 0 && condition == 0 ? TRUE : FALSE;
    Otype store_type = 0;
    if (!takeSecondColour(secondary, &flat.second_colour, &store_type))
        return;
    flat.value = opacityValueOf(opacity, store_type);
    compositeFlatBox(flat);
}

void PICTURE::_prepareBoxPaint(Rend_Params &params)
{
    CALL_GUARD guard;
    params.plain = params.combine_mode == 0 && params.condition == 0 ? TRUE : FALSE;
    Otype store_type = 0;
    if (!takeSecondColour(params.secondary, &params.secondary_colour, &store_type))
        return;
    params.opacity_value = opacityValueOf(params.opacity, store_type);
    params.pixel_list = viewRunList();
    params.paint_mode = 2;
}

void PICTURE::_boxPaint(Rend_Params &params)
{
    CALL_GUARD guard;
    FLAT_BOX flat;
    flat.where = "PICTURE::_boxPaint( Rend_Params& )";
    flat.box = params.box;
    flat.colour = params.colour;
    flat.value = params.opacity_value;
    flat.combine_mode = params.combine_mode;
    flat.condition = params.condition;
    flat.component_mask = params.component_mask;
    flat.option_word = params.option_word;
    flat.second_colour = params.secondary_colour;
    flat.use_region_mask = params.use_region_mask;
    flat.region_layer = params.region_layer != 0 ? TRUE : FALSE;
    flat.compositor_flag = params.compositor_flag;
    flat.plain = params.plain;
    flat.with_progress = TRUE;
    compositeFlatBox(flat);
}

// The box cut to the picture, tile by tile: the colour composited over
// each tile's part through its region-mask tile; the canvases follow once
// over the whole box.  A box that misses the picture paints nothing,
// whatever else the call holds.
void PICTURE::compositeFlatBox(const FLAT_BOX &flat)
{
    BBOX picture_box;
    viewBBox(&picture_box);
    render_area = sharedBox(flat.box, picture_box);
    if (render_area.isEmpty())
        return;
    PIX_STORE *target = nullptr;
    viewRenderPixStore(&target);
    if (errorPending())
        return;
    if (target == nullptr || flat.colour == nullptr) {
        reportInvalidInvocation(flat.where);
        return;
    }
    PIX_STORE *mask_store = nullptr;
    if (flat.use_region_mask) {
        viewRegMaskPixStore(&mask_store, TRUE);
        if (errorPending())
            return;
    }
    Otype store_type = 0;
    target->viewPixelType(&store_type);
    const Otype type = render_pix_type != 0 ? render_pix_type : store_type;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    target->viewTileRange(render_area, &first_row, &first_col, &last_row, &last_col);
    const int32_t tile_count = (last_row - first_row + 1) * (last_col - first_col + 1);
    if (flat.with_progress)
        pictureBeginStep();
    int32_t done = 0;
    forEachAreaTile(target, render_area, [&](int32_t row, int32_t col, const BBOX &, const BBOX &roi) {
            if (flat.with_progress)
                pictureReportCount(++done, tile_count);
            TILE *tile = nullptr;
            TILE *mask = nullptr;
            target->editTile(row, col, &tile);
            if (!errorPending() && mask_store != nullptr)
                mask_store->viewTile(row, col, &mask);
            if (!errorPending())
                tile->compositePixels(roi, mask, type, flat.colour, flat.value, flat.use_region_mask,
                                      flat.region_layer, flat.plain, flat.condition, flat.combine_mode,
                                      flat.component_mask, flat.option_word, flat.second_colour,
                                      flat.compositor_flag);
            releaseHeldTiles(target, tile, mask_store, mask);
        });
    if (!errorPending())
        _updateAreaDisplay(render_area);
    if (flat.with_progress) {
        NESTED_LEVEL closing;
        pictureEndStep();
    }
}

// ---- The general renderers ----
//
// _render and toolPaint walk the render target's tiles row by row; in each
// tile the interpreter hands out chunks of runs until the tile's part of
// the shape is done, and each chunk is weakened (attenuator, region mask),
// given its values (a constant colour fetched once, or the source and the
// effect filling the runs), composited and shown.  _renderInOrder lets the
// interpreter lay its chunks in its own order and composites each into
// every tile it touches before asking for the next, so that later plops
// lie over earlier ones.
//
// A failure stops the walk: every tile held is given back, the scratch list
// is emptied, the interpreter and the effect are finished and the first
// error stays pending; earlier tiles keep what they received.

namespace {
constexpr int32_t ERR_UNKNOWN_RENDER_TYPE = -5504;
const char MSG_UNKNOWN_RENDER_TYPE[] = "Unknown rendering type";
const char W_PICTURE_RENDERERS_RENDER[] = "PICTURE::_render( int, GEOM_INTERP *, float, SOURCE *, ... )";
const char W_RENDER_IN_ORDER[] = "PICTURE::_renderInOrder( int, GEOM_INTERP *, float, SOURCE *, ... )";
const char W_TOOL_PAINT[] = "PICTURE::toolPaint( Rend_Params&, Boolean )";

constexpr int32_t PICTURE_RENDERERS_FILL_INTERPRETER = 800;
constexpr int32_t PICTURE_RENDERERS_BRUSH_INTERPRETER = 801;
constexpr int32_t BORDER_INTERPRETER = 802;

// Where each plop's pressure comes from.
enum class PRESSURE_FROM {
    NONE,
    INTERPRETER, // the interpreter's own list, within its pressure count
    SHAPE,       // the record's stroke, within its list
};
} // namespace

// One render as its entry point sets it up.
struct PICTURE::RENDER_RUN {
    const char *where = W_PICTURE_RENDERERS_RENDER;
    int32_t render_type = 1;
    GEOM_INTERP *interp = nullptr;
    float opacity = 1.0f;
    SOURCE *source = nullptr;
    SOURCE *secondary = nullptr;
    char *secondary_colour = nullptr; // already fetched (a prepared record)
    uint8_t combine_mode = 0, condition = 0, component_mask = 0;
    uint32_t option_word = 0;
    Boolean use_region_mask = FALSE, region_layer = FALSE, compositor_flag = FALSE;
    Boolean consistent_opacity = FALSE;
    ATTENUATOR *attenuator = nullptr;
    PICTURE_EFFECT *effect = nullptr;
    Boolean one_plop = FALSE;
    // _render: an overlay picture switches the effect to overlay mode, and
    // a failure in fast mode or under the progress hold leaves the
    // progress step to whoever holds it.
    Boolean tile_order_entry = FALSE;
    // toolPaint: a constant source never takes the mask-list path.
    Boolean constant_skips_mask_list = FALSE;
    PRESSURE_FROM pressure_from = PRESSURE_FROM::NONE;
    // The stroke that carries the pressure list; null when none does.
    GEOM_COMP *pressure_shape = nullptr;
    // The list's pixel type when the caller names one (0: chosen here).
    Otype list_type = 0;
    // Where each plop's opacity value is written back; may be null.
    int32_t *opacity_value_out = nullptr;

    // Made by the set-up.
    PIX_STORE *target = nullptr;
    PIX_STORE *mask_store = nullptr;
    PIX_VEC_LIST *list = nullptr;
    std::unique_ptr<PIX_VEC_LIST> mask_list;
    Otype store_type = 0;
    Boolean constant = FALSE;
    Boolean plain = FALSE;
    int32_t call_value = 0; // the call's opacity value, before pressure
    char colour[8] = {};
    char second_colour[8] = {};
    Boolean has_second_colour = FALSE;
    Boolean effect_started = FALSE;

    // The runs fill themselves: a source that is not a colour, or an effect.
    bool fillsItself() const { return !constant || effect != nullptr; }
    bool throughMaskList() const
    {
        if (source == nullptr || !source->viewSeparateComposite())
            return false;
        if (constant && constant_skips_mask_list)
            return false;
        return fillsItself();
    }
    char *secondColour() { return has_second_colour ? second_colour : nullptr; }
};

// The parameters _render and _renderInOrder share, and the stroke that
// carries the interpreter's pressures.
void PICTURE::takeRenderParams(RENDER_RUN &run, int32_t render_type, GEOM_INTERP *interp, float opacity,
                               SOURCE *source, uint8_t combine_mode, uint8_t condition, uint8_t component_mask,
                               uint32_t option_word, SOURCE *secondary, Boolean use_region_mask,
                               Boolean region_layer, ATTENUATOR *attenuator, PICTURE_EFFECT *effect)
{
    run.render_type = render_type;
    run.interp = interp;
    run.opacity = opacity;
    run.source = source;
    run.secondary = secondary;
    run.combine_mode = combine_mode;
    run.condition = condition;
    run.component_mask = component_mask;
    run.option_word = option_word;
    run.use_region_mask = use_region_mask;
    run.region_layer = region_layer;
    run.attenuator = attenuator;
    run.effect = effect;
    run.pressure_from = PRESSURE_FROM::INTERPRETER;
    // The border interpreter works on the region layer and has no shape to
    // carry a pressure list (it refuses to be asked for one).
    if (interp != nullptr && interp->viewKind() != BORDER_INTERPRETER) {
        GEOM_COMP *shape = nullptr;
        interp->viewShape(&shape);
        if (!errorPending())
            run.pressure_shape = shape != nullptr && shape->_freehandFlag107() ? shape : nullptr;
    }
}

void PICTURE::_render(int32_t render_type, GEOM_INTERP *interp, float opacity, SOURCE *source, uint8_t combine_mode,
                      uint8_t condition, uint8_t component_mask, uint32_t option_word, SOURCE *secondary, Boolean,
                      Boolean use_region_mask, Boolean region_layer, ATTENUATOR *attenuator, PICTURE_EFFECT *effect,
                      Boolean consistent_opacity, Boolean compositor_flag)
{
    CALL_GUARD guard;
    RENDER_RUN run;
    run.where = W_PICTURE_RENDERERS_RENDER;
    takeRenderParams(run, render_type, interp, opacity, source, combine_mode, condition, component_mask,
                     option_word, secondary, use_region_mask, region_layer, attenuator, effect);
    if (errorPending())
        return;
    run.consistent_opacity = consistent_opacity;
    run.compositor_flag = compositor_flag;
    run.tile_order_entry = TRUE;
    // A brush lays its plops one at a time when each may differ (its own
    // pressure) or an effect must see each apart.
    run.one_plop = interp != nullptr && interp->viewKind() == PICTURE_RENDERERS_BRUSH_INTERPRETER &&
                           (run.pressure_shape != nullptr || effect != nullptr)
                       ? TRUE
                       : FALSE;
    renderInTileOrder(run);
}

void PICTURE::toolPaint(Rend_Params &params, Boolean one_plop)
{
    CALL_GUARD guard;
    RENDER_RUN run;
    run.where = W_TOOL_PAINT;
    run.render_type = params.render_type;
    run.interp = params.interpreter;
    run.opacity = params.opacity;
    run.source = params.source;
    run.secondary = params.secondary;
    run.secondary_colour = params.secondary_colour;
    run.combine_mode = params.combine_mode;
    run.condition = params.condition;
    run.component_mask = params.component_mask;
    run.option_word = params.option_word;
    run.use_region_mask = params.use_region_mask;
    run.region_layer = params.region_layer != 0 ? TRUE : FALSE;
    run.attenuator = params.attenuator;
    run.effect = params.effect;
    run.consistent_opacity = params.consistent_opacity;
    run.compositor_flag = params.compositor_flag;
    run.one_plop = one_plop || params.effect != nullptr ? TRUE : FALSE;
    run.constant_skips_mask_list = TRUE;
    run.pressure_from = PRESSURE_FROM::SHAPE;
    run.pressure_shape = params.shape != nullptr && params.shape->_freehandFlag107() ? params.shape : nullptr;
    if (errorPending())
        return;
    if (params.interpreter != nullptr && params.interpreter->viewKind() == BORDER_INTERPRETER)
        run.list_type = params.pixel_list_type;
    run.opacity_value_out = &params.opacity_value;
    renderInTileOrder(run);
}

void PICTURE::_renderInOrder(int32_t render_type, GEOM_INTERP *interp, float opacity, SOURCE *source,
                             uint8_t combine_mode, uint8_t condition, uint8_t component_mask, uint32_t option_word,
                             SOURCE *secondary, Boolean, Boolean use_region_mask, Boolean region_layer,
                             ATTENUATOR *attenuator, PICTURE_EFFECT *effect)
{
    CALL_GUARD guard;
    RENDER_RUN run;
    run.where = W_RENDER_IN_ORDER;
    takeRenderParams(run, render_type, interp, opacity, source, combine_mode, condition, component_mask,
                     option_word, secondary, use_region_mask, region_layer, attenuator, effect);
    if (errorPending())
        return;
    renderInStrokeOrder(run);
}

void PICTURE::paintWithTool(Rend_Params &params)
{
    if (params.paint_mode == 1)
        toolPaint(params, FALSE);
    else if (params.paint_mode == 2)
        _boxPaint(params);
}


// The opacity of the plop the interpreter is at: the pressure at the
// plop's point scales the opacity.  A point past the end of the pressure
// list (or a list that hands out nothing) keeps the opacity as it is: the
// list is never read past its end.
float PICTURE::plopOpacity(const RENDER_RUN &run)
{
    if (run.pressure_shape == nullptr || run.render_type != 1 || run.pressure_from == PRESSURE_FROM::NONE)
        return run.opacity;
    LONG_POINT point;
    run.interp->viewCurrBrushPoint(point);
    if (errorPending() || point.tag < 0)
        return run.opacity;
    int16_t pressure = 0;
    if (run.pressure_from == PRESSURE_FROM::INTERPRETER) {
        if (run.interp->viewKind() != PICTURE_RENDERERS_BRUSH_INTERPRETER)
            return run.opacity;
        const int32_t count = run.interp->_brushQuery25();
        if (errorPending() || count <= 0 || point.tag >= count)
            return run.opacity;
        run.interp->viewOpacityAt(pressure, Ordinal(point.tag));
        if (errorPending())
            return run.opacity;
    } else {
        const int32_t count = run.pressure_shape->viewNumOpacityLists();
        if (errorPending() || point.tag >= count)
            return run.opacity;
        int16_t *entry = nullptr;
        run.pressure_shape->viewOpacityListAt(Ordinal(point.tag), &entry);
        if (errorPending() || entry == nullptr)
            return run.opacity;
        pressure = *entry;
    }
    return float(pressure) * run.opacity / 255.0f;
}

// What every renderer does before its first tile.  Answers FALSE when
// there is nothing to render, after finishing what must be finished.
Boolean PICTURE::setUpRender(RENDER_RUN &run)
{
    GEOM_INTERP *interp = run.interp;
    if (interp == nullptr || (run.source == nullptr && run.effect == nullptr)) {
        reportInvalidInvocation(run.where);
        return FALSE;
    }
    if (run.tile_order_entry && run.effect != nullptr && isOverlay())
        run.effect->setOverlayMode(TRUE);
    if (!errorPending())
        viewRenderPixStore(&run.target);
    if (!errorPending() && run.target == nullptr)
        reportInvalidInvocation(run.where);
    if (!errorPending() && run.use_region_mask)
        viewRegMaskPixStore(&run.mask_store, TRUE);
    if (!errorPending())
        run.list = viewRunList();
    BBOX op_box;
    if (!errorPending())
        interp->viewOpBBox(op_box);
    if (errorPending()) {
        finishRender(run);
        return FALSE;
    }
    BBOX picture_box;
    viewBBox(&picture_box);
    render_area = sharedBox(op_box, picture_box);
    // A raster source has values only where its store lies: no run reaches
    // past it, where it would keep the bytes it held and paint them.
    if (run.source != nullptr && run.source->sourceType() == SOURCE_TYPE_RASTER)
        static_cast<SOURCE_RASTER *>(run.source)->limitBBox(render_area);
    if (render_area.isEmpty()) {
        finishRender(run);
        return FALSE;
    }
    interp->initForInterpreting(fast_zoom_factor != 0 ? fast_zoom_factor : 1);
    run.target->viewPixelType(&run.store_type);
    const Otype type = render_pix_type != 0 ? render_pix_type : run.store_type;
    run.constant = run.source != nullptr && run.source->isColor() ? TRUE : FALSE;
    run.plain = run.combine_mode == 0 && run.condition == 0 ? TRUE : FALSE;
    run.call_value = opacityValueOf(run.opacity, run.store_type);
    // A colour in the picture's own type needs only the coverage of each
    // run: the compositor brings the colour.
    Otype list_type = run.list_type;
    if (list_type == 0)
        list_type = run.constant && type == run.store_type && run.effect == nullptr ? OTYPE_MASK : type;
    run.list->empty();
    if (!errorPending())
        run.list->setPixelType(list_type);
    run.list->setXStep(isInFastMode() ? fast_zoom_factor : 1);
    if (!errorPending() && run.constant) {
        char *value = nullptr;
        run.source->viewValue(type, &value);
        if (!errorPending() && value == nullptr)
            reportInvalidInvocation(run.where);
        if (!errorPending())
            std::memcpy(run.colour, value, sizeof run.colour);
    }
    // Copied: fetching one colour must not move the other's bytes.
    if (!errorPending() && run.secondary_colour != nullptr) {
        std::memcpy(run.second_colour, run.secondary_colour, sizeof run.second_colour);
        run.has_second_colour = TRUE;
    } else if (!errorPending() && run.secondary != nullptr) {
        char *value = nullptr;
        run.secondary->viewValue(type, &value);
        if (!errorPending() && value != nullptr) {
            std::memcpy(run.second_colour, value, sizeof run.second_colour);
            run.has_second_colour = TRUE;
        }
    }
    if (!errorPending() && run.throughMaskList()) {
        run.mask_list.reset(new (std::nothrow) PIX_VEC_LIST(uint32_t(run.list->viewBucketBytes()), OTYPE_MASK));
        if (run.mask_list == nullptr)
            reportOutOfMemory(run.where);
    }
    if (!errorPending() && run.attenuator != nullptr)
        run.attenuator->initForPixelType(list_type);
    if (!errorPending() && run.effect != nullptr) {
        run.effect->initEffect(run.target, list_type);
        run.effect_started = TRUE;
        if (!errorPending())
            run.effect->takeFromInterpreter(interp);
    }
    if (errorPending()) {
        finishRender(run);
        return FALSE;
    }
    return TRUE;
}

// The interpreter and the effect are finished and the list left empty,
// whatever happened; an error pending stays the first.
void PICTURE::finishRender(RENDER_RUN &run)
{
    NESTED_LEVEL cleanup;
    if (run.list != nullptr)
        run.list->empty();
    if (run.interp != nullptr)
        run.interp->endInterpreting();
    if (run.effect != nullptr)
        run.effect->endEffect();
}

void PICTURE::renderInTileOrder(RENDER_RUN &run)
{
    CALL_GUARD guard;
    if (!setUpRender(run))
        return;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    run.target->viewTileRange(render_area, &first_row, &first_col, &last_row, &last_col);
    tile_first_row = first_row;
    tile_first_col = first_col;
    tile_last_row = last_row;
    tile_last_col = last_col;
    const int32_t tile_count = (last_row - first_row + 1) * (last_col - first_col + 1);
    pictureBeginStep();
    HELD_TILES held;
    held.target = run.target;
    held.mask_store = run.mask_store;
    int32_t done = 0;
    forEachAreaTile(run.target, render_area, [&](int32_t row, int32_t col, const BBOX &tile_box, const BBOX &roi) {
        tile_row = row;
        tile_col = col;
        tile_roi = roi;
        pictureReportCount(++done, tile_count);
        renderTile(run, row, col, tile_box, roi, held);
        if (!errorPending())
            held.release();
    });
    if (errorPending()) {
        held.release();
        finishRender(run);
        // Fast mode and the progress hold keep their step open for whoever
        // holds it.
        if (!run.tile_order_entry || (!isInFastMode() && !progress_hold))
            pictureEndStep();
        return;
    }
    finishRender(run);
    pictureEndStep();
}

// One tile in tile order: its chunks until its part of the shape is done.
// The tile is opened only when the shape reaches it; on return the held
// tiles are still held.
void PICTURE::renderTile(RENDER_RUN &run, int32_t row, int32_t col, const BBOX &tile_box, const BBOX &roi,
                         HELD_TILES &held)
{
    PIX_VEC_LIST *list = run.list;
    GEOM_INTERP *interp = run.interp;
    list->moveWindowTo(tile_box.left, tile_box.top);
    interp->setROI(roi);
    list->empty();
    if (!errorPending())
        interp->_beginROI();
    Boolean complete = FALSE;
    while (!errorPending() && list->viewCount() == 0 && !complete)
        interp->interpretGeom(list, &complete, run.one_plop);
    if (errorPending() || list->viewCount() == 0)
        return;
    run.target->editTile(row, col, &held.tile);
    // The previous level only where a compositor reads it: the stroke's
    // constant opacity, or an effect working on the level before it.
    const bool previous = run.effect != nullptr ||
                          (run.call_value != 255 && run.render_type == 1 &&
                           (run.consistent_opacity || (run.fillsItself() && !run.throughMaskList())));
    if (!errorPending() && previous)
        run.target->viewPreviousTile(row, col, &held.previous);
    if (!errorPending() && run.effect != nullptr)
        run.effect->setSourceTile(held.tile);
    if (!errorPending() && run.mask_store != nullptr)
        run.mask_store->viewTile(row, col, &held.mask);
    while (!errorPending() && list->viewCount() != 0) {
        if (run.attenuator != nullptr)
            run.attenuator->loadPixelData(list);
        if (!errorPending() && held.mask != nullptr)
            held.mask->applyMaskToPixVecList(list, 0, 0, run.region_layer, FALSE);
        if (!errorPending())
            compositeChunk(run, held, FALSE);
        if (!errorPending())
            _updateTileDisplay(held.tile, list);
        list->empty();
        while (!errorPending() && list->viewCount() == 0 && !complete)
            interp->interpretGeom(list, &complete, run.one_plop);
    }
}

// The source's values, then the effect's, into the runs.
void PICTURE::loadRunValues(RENDER_RUN &run)
{
    if (run.source != nullptr)
        run.source->loadPixelData(run.list);
    if (!errorPending() && run.effect != nullptr)
        run.effect->loadPixelData(run.list);
}

// The runs as a mask (their coverage copied aside) and the source's own
// values at full coverage, composited through the mask.
void PICTURE::compositeThroughMaskList(RENDER_RUN &run, TILE *tile, int32_t value, Boolean values_loaded)
{
    if (!values_loaded) {
        run.mask_list->empty();
        Boolean full = FALSE;
        run.mask_list->copyFrom(run.list, full);
        if (!errorPending())
            run.list->initAlpha(255);
        if (!errorPending())
            loadRunValues(run);
    }
    if (!errorPending())
        tile->compositePixels(run.list, run.mask_list.get(), 0, 0, value, TRUE);
}

// One chunk into the edited tile, by the source, the render type and the
// opacity.  In stroke order the values are already in the runs.
// A fill's runs may be written outright (the fast replacing write) only
// where nothing has thinned them: the region layer holds no soft, smooth,
// spread, pasted or overlapping regions, and the region mask was not
// multiplied into the runs (a pixel it covers by 0 would be replaced by a
// transparent one instead of being left as it was).
Boolean PICTURE::replacesOutright(const RENDER_RUN &run) const
{
    return run.interp->viewKind() == PICTURE_RENDERERS_FILL_INTERPRETER && !run.use_region_mask && region_layer != nullptr &&
                   region_layer->viewSummaryFlags() == 0
               ? TRUE
               : FALSE;
}

void PICTURE::compositeChunk(RENDER_RUN &run, HELD_TILES &held, Boolean stroke_order)
{
    const float opacity = plopOpacity(run);
    const int32_t value = opacityValueOf(opacity, run.store_type);
    if (run.opacity_value_out != nullptr)
        *run.opacity_value_out = value;
    if (errorPending())
        return;
    if (run.render_type != 1 && run.render_type != 4) {
        reportError(ERR_UNKNOWN_RENDER_TYPE, MSG_UNKNOWN_RENDER_TYPE, run.where);
        return;
    }
    TILE *tile = held.tile;
    PIX_VEC_LIST *list = run.list;
    char *second = run.secondColour();
    if (run.throughMaskList()) {
        compositeThroughMaskList(run, tile, value, stroke_order);
        return;
    }
    if (run.fillsItself()) {
        // A raster source laid plainly at full opacity goes from its tiles
        // straight onto the tile, weighted by the runs' coverage, where it
        // can: the same bytes as loading the runs and compositing them.
        if (!stroke_order && run.effect == nullptr && run.render_type == 1 && run.call_value == 255 && run.plain &&
            !run.compositor_flag && run.source != nullptr && run.source->sourceType() == SOURCE_TYPE_RASTER)
            if (auto *raster = dynamic_cast<SOURCE_RASTER *>(run.source);
                raster != nullptr && raster->compositeOverTile(list, tile))
                return;
        if (!stroke_order)
            loadRunValues(run);
        if (errorPending())
            return;
        if (run.render_type == 4)
            tile->replacePixels(list, 0, 0, FALSE, FALSE);
        else if (stroke_order)
            tile->fastCompositePixels(list, 0, 0, value, FALSE, FALSE, run.plain, run.condition, run.combine_mode,
                                      run.component_mask, run.option_word, second,
                                      replacesOutright(run) ? 1 : 0);
        else if (run.call_value == 255)
            tile->compositePixels(list, 0, 0, FALSE, FALSE, run.plain, run.condition, run.combine_mode,
                                  run.component_mask, run.option_word, second, FALSE, run.compositor_flag);
        else
            tile->compositePixelWithConstOpacity(list, held.previous, value, nullptr, run.plain, run.condition,
                                                 run.combine_mode, run.component_mask, run.option_word, second,
                                                 run.compositor_flag);
        return;
    }
    if (run.render_type == 4)
        tile->replacePixels(list, 0, 0, run.colour, FALSE, FALSE);
    else if (value == 255)
        tile->compositePixels(list, 0, 0, run.colour, FALSE, FALSE, run.plain, run.condition, run.combine_mode,
                              run.component_mask, run.option_word, second, run.compositor_flag);
    else if (!stroke_order && run.consistent_opacity && run.pressure_shape == nullptr)
        tile->compositePixelForConstOpacity(list, held.previous, value, run.colour, run.plain, run.condition,
                                            run.combine_mode, run.component_mask, run.option_word, second,
                                            run.compositor_flag);
    else
        tile->compositePixels(list, 0, 0, run.colour, value, FALSE, FALSE, run.plain, run.condition,
                              run.combine_mode, run.component_mask, run.option_word, second);
}

void PICTURE::renderInStrokeOrder(RENDER_RUN &run)
{
    CALL_GUARD guard;
    if (!setUpRender(run))
        return;
    GEOM_INTERP *interp = run.interp;
    PIX_VEC_LIST *list = run.list;
    interp->setROI(render_area);
    int32_t steps = 0;
    if (!errorPending())
        interp->_viewValue9(steps);
    pictureBeginStep();
    HELD_TILES held;
    held.target = run.target;
    held.mask_store = run.mask_store;
    Boolean complete = FALSE;
    list->empty();
    if (!errorPending())
        interp->interpretGeom(list, &complete, FALSE);
    while (!errorPending() && (!complete || list->viewCount() != 0)) {
        const int32_t step = interp->viewNumPlops();
        if (!errorPending())
            pictureReportCount(step, steps);
        if (!errorPending() && list->viewCount() != 0)
            renderChunkInOrder(run, held);
        list->empty();
        if (!errorPending() && !complete)
            interp->interpretGeom(list, &complete, FALSE);
    }
    held.release();
    finishRender(run);
    pictureEndStep();
}

// One chunk in stroke order: its values once, then every tile its box
// touches, each opened for the chunk alone.
void PICTURE::renderChunkInOrder(RENDER_RUN &run, HELD_TILES &held)
{
    PIX_VEC_LIST *list = run.list;
    render_area = list->viewBBox();
    if (run.attenuator != nullptr)
        run.attenuator->loadPixelData(list);
    if (errorPending())
        return;
    if (run.throughMaskList()) {
        // The mask is taken before the values go in; the region mask then
        // weakens the values tile by tile.
        run.mask_list->empty();
        Boolean full = FALSE;
        run.mask_list->copyFrom(list, full);
        if (!errorPending())
            list->initAlpha(255);
    }
    if (!errorPending() && run.source != nullptr && run.fillsItself()) {
        // A fill takes the source's values as they are, not weighted by
        // its coverage.
        const bool fill = run.interp->viewKind() == PICTURE_RENDERERS_FILL_INTERPRETER;
        if (fill)
            run.source->setConvertingLoad(FALSE);
        run.source->loadPixelData(list);
        if (fill)
            run.source->setConvertingLoad(TRUE);
    }
    if (errorPending())
        return;
    forEachAreaTile(run.target, render_area, [&](int32_t row, int32_t col, const BBOX &, const BBOX &roi) {
        tile_row = row;
        tile_col = col;
        tile_roi = roi;
        // The effect reads the level before the operation; it fills the
        // runs over this tile once it has it.
        if (run.effect != nullptr) {
            run.target->viewPreviousTile(row, col, &held.previous);
            if (!errorPending())
                run.effect->setSourceTile(held.previous);
            if (!errorPending())
                run.effect->loadPixelData(list);
        }
        if (!errorPending())
            run.target->editTile(row, col, &held.tile);
        if (!errorPending() && run.mask_store != nullptr) {
            run.mask_store->viewTile(row, col, &held.mask);
            if (!errorPending())
                held.mask->applyMaskToPixVecList(list, 0, 0, run.region_layer, FALSE);
            if (held.mask != nullptr) {
                NESTED_LEVEL release;
                run.mask_store->releaseTile(held.mask);
                held.mask = nullptr;
            }
        }
        if (!errorPending())
            compositeChunk(run, held, TRUE);
        if (!errorPending())
            _updateTileDisplay(held.tile, list);
        held.release();
    });
}
