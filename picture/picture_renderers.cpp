// The picture's renderers: the choice of the store rendering writes into,
// the flat-colour box renderer and the display update after a box.
//
// A box render walks the render target's tiles that the box touches in
// row-major order, each opened once for editing, and composites the colour
// over the part of the tile inside the box, through the region-mask tile
// when the region mask is used.  The canvases are told once, over the whole
// box, when every tile is done.
#include <cstring>

#include "foundation/error_slots.h"
#include "picture/box_union.h"
#include "picture/overlay_layer.h"
#include "picture/picture_overlay_layer.h"
#include "picture/picture.h"
#include "pixels/color.h"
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

// Calls fn(row, column, tile box, tile box within the area) for every tile
// of the store the area touches, row-major, until an error is pending.
template <typename FN>
void forEachAreaTile(PIX_STORE *target, const BBOX &area, FN fn)
{
    if (area.isEmpty())
        return;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    target->viewTileRange(area, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
            BBOX tile_box;
            target->viewTileBBox(row, col, tile_box);
            const BBOX roi = sharedBox(tile_box, area);
            if (!roi.isEmpty())
                fn(row, col, tile_box, roi);
        }
}
} // namespace

int32_t PICTURE::opacityValueOf(float opacity, Otype pix_type)
{
    // The overlays' scale: truncated toward zero (0.999 gives 254).
    return pix_type == 0 ? 0 : overlayOpacityValue(opacity);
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

void PICTURE::_renderFlatBox(const BBOX &box, char *colour, float opacity, uint8_t combine_mode, uint8_t condition,
                             uint8_t component_mask, uint32_t option_word, COLOR *secondary, Boolean use_region_mask,
                             Boolean region_layer, Boolean compositor_flag)
{
    CALL_GUARD guard;
    const char *where = "PICTURE::_renderFlatBox( const BBOX&, char *, float, ... )";
    PIX_STORE *target = nullptr;
    viewRenderPixStore(&target);
    if (errorPending())
        return;
    if (target == nullptr || colour == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    PIX_STORE *mask_store = nullptr;
    if (use_region_mask) {
        viewRegMaskPixStore(&mask_store, TRUE);
        if (errorPending())
            return;
    }
    Otype store_type = 0;
    target->viewPixelType(&store_type);
    const Otype type = render_pix_type != 0 ? render_pix_type : store_type;
    char *second_colour = nullptr;
    if (secondary != nullptr) {
        secondary->viewValue(type, &second_colour);
        if (errorPending())
            return;
    }
    const int32_t value = opacityValueOf(opacity, store_type);
    const Boolean plain = combine_mode == 0 && condition == 0 ? TRUE : FALSE;
    BBOX picture_box;
    viewBBox(&picture_box);
    render_area = sharedBox(box, picture_box);
    if (render_area.isEmpty())
        return;
    forEachAreaTile(target, render_area, [&](int32_t row, int32_t col, const BBOX &, const BBOX &roi) {
            TILE *tile = nullptr;
            TILE *mask = nullptr;
            target->editTile(row, col, &tile);
            if (!errorPending() && mask_store != nullptr)
                mask_store->viewTile(row, col, &mask);
            if (!errorPending())
                tile->compositePixels(roi, mask, type, colour, value, use_region_mask, region_layer, plain,
                                      combine_mode, condition, component_mask, option_word, second_colour,
                                      compositor_flag);
            releaseHeldTiles(target, tile, mask_store, mask);
        });
    if (!errorPending())
        _updateAreaDisplay(render_area);
}

namespace {
constexpr int32_t ERR_UNKNOWN_RENDER_TYPE = -5504;
const char MSG_UNKNOWN_RENDER_TYPE[] = "Unknown rendering type";
const char W_RENDER[] = "PICTURE::_render( int, GEOM_INTERP *, float, SOURCE *, ... )";
const char W_TOOL_PAINT[] = "PICTURE::toolPaint( Rend_Params&, Boolean )";
} // namespace

// One plain-colour render in tile order, as _render and toolPaint set it
// up.
struct PICTURE::PLAIN_RUN {
    const char *where = W_RENDER;
    int32_t render_type = 1;
    GEOM_INTERP *interp = nullptr;
    float opacity = 1.0f;
    COLOR *source = nullptr;
    COLOR *secondary = nullptr;
    uint8_t combine_mode = 0, condition = 0, component_mask = 0;
    uint32_t option_word = 0;
    Boolean use_region_mask = FALSE, region_layer = FALSE, compositor_flag = FALSE;
    Boolean one_plop = FALSE;
    // The stroke whose pressure list scales each plop's opacity; null when
    // the opacity is the same for every plop.
    GEOM_COMP *pressure_shape = nullptr;
    // Where each plop's opacity value is written back; may be null.
    int32_t *opacity_value_out = nullptr;
};

void PICTURE::_render(int32_t render_type, GEOM_INTERP *interp, float opacity, COLOR *source, uint8_t combine_mode,
                      uint8_t condition, uint8_t component_mask, uint32_t option_word, COLOR *secondary,
                      Boolean use_region_mask, Boolean region_layer, Boolean compositor_flag)
{
    PLAIN_RUN run;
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
    run.compositor_flag = compositor_flag;
    renderPlainTiles(&run);
}

void PICTURE::toolPaint(Rend_Params &params, Boolean one_plop)
{
    CALL_GUARD guard;
    // Attenuators and effects take part only through renderers that drive
    // them; a record asking for one is not painted half-way.
    if (params.attenuator != nullptr || params.effect != nullptr) {
        reportInvalidInvocation(W_TOOL_PAINT);
        return;
    }
    PLAIN_RUN run;
    run.where = W_TOOL_PAINT;
    run.render_type = params.render_type;
    run.interp = params.interpreter;
    run.opacity = params.opacity;
    run.source = params.source;
    run.secondary = params.secondary;
    run.combine_mode = params.combine_mode;
    run.condition = params.condition;
    run.component_mask = params.component_mask;
    run.option_word = params.option_word;
    run.use_region_mask = params.use_region_mask;
    run.region_layer = params.region_layer != 0 ? TRUE : FALSE;
    run.compositor_flag = params.compositor_flag;
    run.one_plop = one_plop;
    run.pressure_shape = params.shape != nullptr && params.shape->_freehandFlag107() ? params.shape : nullptr;
    run.opacity_value_out = &params.opacity_value;
    renderPlainTiles(&run);
}

void PICTURE::paintWithTool(Rend_Params &params)
{
    if (params.paint_mode == 1)
        toolPaint(params, FALSE);
}

// The opacity of the plop the interpreter is at: the stroke's pressure at
// the plop's point scales the opacity.  A point past the end of the
// pressure list (or a list that hands out nothing) keeps the opacity as it
// is: the list is never read past its end.
float PICTURE::plopOpacity(const PLAIN_RUN &run)
{
    if (run.pressure_shape == nullptr || run.render_type != 1)
        return run.opacity;
    LONG_POINT point;
    run.interp->viewCurrBrushPoint(point);
    const int32_t count = run.pressure_shape->viewNumOpacityLists();
    if (errorPending() || point.tag < 0 || point.tag >= count)
        return run.opacity;
    int16_t *pressure = nullptr;
    run.pressure_shape->viewOpacityListAt(Ordinal(point.tag), &pressure);
    if (errorPending() || pressure == nullptr)
        return run.opacity;
    return float(*pressure) * run.opacity / 255.0f;
}

void PICTURE::renderPlainTiles(PLAIN_RUN *run)
{
    CALL_GUARD guard;
    GEOM_INTERP *interp = run->interp;
    if (interp == nullptr || run->source == nullptr) {
        reportInvalidInvocation(run->where);
        return;
    }
    PIX_STORE *target = nullptr;
    viewRenderPixStore(&target);
    PIX_STORE *mask_store = nullptr;
    if (!errorPending() && run->use_region_mask)
        viewRegMaskPixStore(&mask_store, TRUE);
    PIX_VEC_LIST *list = errorPending() ? nullptr : viewRunList();
    if (errorPending())
        return;
    if (target == nullptr) {
        reportInvalidInvocation(run->where);
        return;
    }
    BBOX op_box;
    interp->viewOpBBox(op_box);
    BBOX picture_box;
    viewBBox(&picture_box);
    render_area = sharedBox(op_box, picture_box);
    Otype store_type = 0;
    target->viewPixelType(&store_type);
    const Otype type = render_pix_type != 0 ? render_pix_type : store_type;
    char *colour = nullptr;
    char *second_colour = nullptr;
    if (!errorPending())
        interp->initForInterpreting(fast_zoom_factor != 0 ? fast_zoom_factor : 1);
    if (!errorPending())
        run->source->viewValue(type, &colour);
    if (!errorPending() && run->secondary != nullptr)
        run->secondary->viewValue(type, &second_colour);
    // Only the colour's bytes are wanted: fetching the secondary colour
    // must not move them.
    char colour_bytes[8] = {};
    if (!errorPending() && colour == nullptr)
        reportInvalidInvocation(run->where);
    if (!errorPending())
        std::memcpy(colour_bytes, colour, sizeof colour_bytes);
    const Boolean plain = run->combine_mode == 0 && run->condition == 0 ? TRUE : FALSE;
    list->empty();
    if (!errorPending())
        forEachAreaTile(target, render_area, [&](int32_t row, int32_t col, const BBOX &tile_box, const BBOX &roi) {
            list->moveWindowTo(tile_box.left, tile_box.top);
            interp->setROI(roi);
            Boolean complete = FALSE;
            list->empty();
            while (!errorPending() && list->viewCount() == 0 && !complete)
                interp->interpretGeom(list, &complete, run->one_plop);
            // A tile the shape misses is never opened for editing.
            if (errorPending() || list->viewCount() == 0)
                return;
            TILE *tile = nullptr;
            TILE *mask = nullptr;
            target->editTile(row, col, &tile);
            if (!errorPending() && mask_store != nullptr)
                mask_store->viewTile(row, col, &mask);
            while (!errorPending() && list->viewCount() != 0) {
                if (mask != nullptr)
                    mask->applyMaskToPixVecList(list, 0, 0, run->region_layer, FALSE);
                const float opacity = errorPending() ? 0.0f : plopOpacity(*run);
                const int32_t value = opacityValueOf(opacity, store_type);
                if (run->opacity_value_out != nullptr)
                    *run->opacity_value_out = value;
                if (errorPending())
                    break;
                if (run->render_type == 1 && value == 255)
                    tile->compositePixels(list, 0, 0, colour_bytes, FALSE, FALSE, plain, run->combine_mode,
                                          run->condition, run->component_mask, run->option_word, second_colour,
                                          run->compositor_flag);
                else if (run->render_type == 1)
                    tile->compositePixels(list, 0, 0, colour_bytes, value, FALSE, FALSE, plain, run->combine_mode,
                                          run->condition, run->component_mask, run->option_word, second_colour);
                else if (run->render_type == 4)
                    tile->replacePixels(list, 0, 0, colour_bytes, FALSE, FALSE);
                else
                    reportError(ERR_UNKNOWN_RENDER_TYPE, MSG_UNKNOWN_RENDER_TYPE, run->where);
                list->empty();
                if (!errorPending() && !complete)
                    interp->interpretGeom(list, &complete, run->one_plop);
            }
            list->empty();
            releaseHeldTiles(target, tile, mask_store, mask);
        });
    // The interpreter is finished whatever happened; a failure keeps the
    // first error and leaves the pixels of earlier tiles as they are.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        list->empty();
        interp->endInterpreting();
        return;
    }
    list->empty();
    interp->endInterpreting();
    if (!errorPending() && !render_area.isEmpty())
        _updateAreaDisplay(render_area);
}
