#include "effects/brighten_op.h"

#include <algorithm>

#include "editor/op_prototypes.h"
#include "effects/effect_tool_actions.h"
#include "effects/add_noise_effect.h"
#include "effects/average.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/contrast_effect.h"
#include "effects/color_corr_op.h"
#include "effects/contrast_map_op.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/end_points_op.h"
#include "effects/gaussian_blur.h"
#include "effects/negative_effect.h"
#include "effects/perspective_effect.h"
#include "effects/posterize_effect.h"
#include "effects/radial_distortions.h"
#include "effects/ripple_effect.h"
#include "effects/special_transform.h"
#include "effects/twirl_effect.h"
#include "effects/scc_op.h"
#include "effects/video_color_effect.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"
#include "effects/edge_effects.h"
#include "effects/emboss.h"
#include "effects/motion_blur.h"
#include "effects/rank_effects.h"
#include "effects/trace_contours.h"
#include "effects/unsharp_mask.h"
#include "effects/stylise_crystallise.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_photo_grain.h"
#include "effects/stylise_pointillise.h"
#include "effects/tone_cast_op.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "paint/spread_fill_rows.h"
#include "tools/polygon_op.h"
#include "transforms/lens_transform_effect_op.h"
#include "transforms/transform_tools.h"
#include "effects/plug_in_effect_manager.h"
#include "effects/equalize_effect.h"
#include "effects/histogram_effect.h"
#include "effects/reduce_effect.h"
#include "effects/de_interlace_effect.h"
#include "effects/water_effect.h"
#include "effects/smudge_effect.h"
#include "effects/color_brush_effect.h"
#include "effects/stroke_effect_op.h"
#include "effects/texture_paper_op.h"

namespace {

PERS_TYPE_REGISTRAR brightenOpRegistrar(BRIGHTEN_OP_TYPE, buildPersObject<BRIGHTEN_OP>);
PERS_TYPE_REGISTRAR darkenOpRegistrar(DARKEN_OP_TYPE, buildPersObject<DARKEN_OP>);

// A level as the 16-bit stored form; amounts beyond it stop at its ends.
int16_t storedLevel(int32_t level) { return int16_t(std::clamp(level, -32768, 32767)); }

} // namespace

const int32_t BRIGHTEN_OP::ALTERNATE_ROW = PROTO_DARKEN;
const int32_t DARKEN_OP::ALTERNATE_ROW = PROTO_BRIGHTEN;

template <class OP>
BRIGHTNESS_OP<OP>::BRIGHTNESS_OP(const ImplConstr &args) : EFFECT_OP_OF<OP, BRIGHTEN_EFFECT>(args)
{
    CALL_GUARD guard;
    this->setDefaultBrush(7, 0, 4);
    this->setUserBrush(7, 0, 4);
    if (errorPending())
        return;
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setDefaultLevels(OP::KIND);
}

template <class OP>
void BRIGHTNESS_OP<OP>::setAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setLevel(storedLevel(OP::toLevel(amount)));
}

template <class OP>
void BRIGHTNESS_OP<OP>::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *amount_ptr) const
{
    *interp_ptr = this->viewInterp();
    BRIGHTEN_EFFECT *effect = this->viewOwnEffect();
    *amount_ptr = effect != nullptr ? OP::toAmount(effect->viewLevel()) : 0;
}

template <class OP>
void BRIGHTNESS_OP<OP>::viewZoneAttributes(int16_t *zone_ptr, int16_t *low_ptr, int16_t *high_ptr,
                                           int32_t *shadow_ptr, int32_t *midtone_ptr, int32_t *highlight_ptr) const
{
    BRIGHTEN_ZONES zones;
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->viewZones(&zones);
    *zone_ptr = zones.zone;
    *low_ptr = zones.lowThreshold;
    *high_ptr = zones.highThreshold;
    *shadow_ptr = OP::toAmount(zones.shadowLevel);
    *midtone_ptr = OP::toAmount(zones.midtoneLevel);
    *highlight_ptr = OP::toAmount(zones.highlightLevel);
}

template <class OP>
void BRIGHTNESS_OP<OP>::setLowThreshold(int16_t value)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setLowThreshold(value);
}

template <class OP>
void BRIGHTNESS_OP<OP>::setHighThreshold(int16_t value)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setHighThreshold(value);
}

template <class OP>
void BRIGHTNESS_OP<OP>::setShadowAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setShadowLevel(storedLevel(OP::toLevel(amount)));
}

template <class OP>
void BRIGHTNESS_OP<OP>::setMidtoneAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setMidtoneLevel(storedLevel(OP::toLevel(amount)));
}

template <class OP>
void BRIGHTNESS_OP<OP>::setHighlightAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setHighlightLevel(storedLevel(OP::toLevel(amount)));
}

template <class OP>
BRED_OP *BRIGHTNESS_OP<OP>::viewAltOp()
{
    BRED_OP *alternate = OP_PROTOTYPES::viewOp(OP::ALTERNATE_ROW);
    return alternate != nullptr ? alternate : this;
}

template <class OP>
void BRIGHTNESS_OP<OP>::_perform()
{
    CALL_GUARD guard;
    GEOM_COMP *shape = nullptr;
    this->viewShape(&shape);
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setAutoZones(shape != nullptr ? TRUE : FALSE);
    EFFECT_OP::_perform();
}

template class BRIGHTNESS_OP<BRIGHTEN_OP>;
template class BRIGHTNESS_OP<DARKEN_OP>;

void installEffectPrototypeRows()
{
    OP_PROTOTYPES::setMaker(PROTO_BRIGHTEN, [] { return static_cast<PERS_OBJECT *>(new BRIGHTEN_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_DARKEN, [] { return static_cast<PERS_OBJECT *>(new DARKEN_OP()); });

    // The tonal point effects (rows the editor's list does not name are
    // given by number).
    OP_PROTOTYPES::setMaker(1, [] { return static_cast<PERS_OBJECT *>(new ADD_NOISE_OP()); });
    OP_PROTOTYPES::setMaker(8, [] { return static_cast<PERS_OBJECT *>(new CONTRAST_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_CONVERT_TO_BW, [] { return static_cast<PERS_OBJECT *>(new CONVERT_TO_BW_OP()); });
    OP_PROTOTYPES::setMaker(11, [] { return static_cast<PERS_OBJECT *>(new CONVERT_TO_GRAY_OP()); });
    OP_PROTOTYPES::setMaker(32, [] { return static_cast<PERS_OBJECT *>(new NEGATIVE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_POSTERIZE, [] { return static_cast<PERS_OBJECT *>(new POSTERIZE_OP()); });
    OP_PROTOTYPES::setMaker(50, [] { return static_cast<PERS_OBJECT *>(new VIDEO_COLOR_OP()); });
    // The window filters.
    OP_PROTOTYPES::setMaker(PROTO_BLUR, [] { return static_cast<PERS_OBJECT *>(new BLUR_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SHARPEN, [] { return static_cast<PERS_OBJECT *>(new SHARPEN_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_AVERAGE, [] { return static_cast<PERS_OBJECT *>(new AVERAGE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_GAUSSIAN_BLUR, [] { return static_cast<PERS_OBJECT *>(new GAUSSIAN_BLUR_OP()); });
    // The edge, rank and relief filters.
    OP_PROTOTYPES::setMaker(16, [] { return static_cast<PERS_OBJECT *>(new DESPECKLE_OP()); });
    OP_PROTOTYPES::setMaker(18, [] { return static_cast<PERS_OBJECT *>(new EDGE_OP()); });
    OP_PROTOTYPES::setMaker(19, [] { return static_cast<PERS_OBJECT *>(new EMBOSS_OP()); });
    OP_PROTOTYPES::setMaker(21, [] { return static_cast<PERS_OBJECT *>(new ENHANCE_EDGE_OP()); });
    OP_PROTOTYPES::setMaker(27, [] { return static_cast<PERS_OBJECT *>(new MAXIMUM_OP()); });
    OP_PROTOTYPES::setMaker(28, [] { return static_cast<PERS_OBJECT *>(new MEDIAN_OP()); });
    OP_PROTOTYPES::setMaker(29, [] { return static_cast<PERS_OBJECT *>(new MINIMUM_OP()); });
    OP_PROTOTYPES::setMaker(31, [] { return static_cast<PERS_OBJECT *>(new MOTION_BLUR_OP()); });
    OP_PROTOTYPES::setMaker(48, [] { return static_cast<PERS_OBJECT *>(new TRACE_CONTOURS_OP()); });
    OP_PROTOTYPES::setMaker(51, [] { return static_cast<PERS_OBJECT *>(new USM_OP()); });
    // The stylising effects.
    OP_PROTOTYPES::setMaker(12, [] { return static_cast<PERS_OBJECT *>(new CRYSTALIZE_OP()); });
    OP_PROTOTYPES::setMaker(17, [] { return static_cast<PERS_OBJECT *>(new DIFFUSE_OP()); });
    OP_PROTOTYPES::setMaker(30, [] { return static_cast<PERS_OBJECT *>(new MOSAIC_OP()); });
    OP_PROTOTYPES::setMaker(38, [] { return static_cast<PERS_OBJECT *>(new PHOTOGRAIN_OP()); });
    OP_PROTOTYPES::setMaker(39, [] { return static_cast<PERS_OBJECT *>(new POINTILLIZE_OP()); });
    // The levels and curves.
    OP_PROTOTYPES::setMaker(9, [] { return static_cast<PERS_OBJECT *>(new CONTRAST_MAP_OP()); });
    OP_PROTOTYPES::setMaker(20, [] { return static_cast<PERS_OBJECT *>(new END_POINTS_OP()); });
    OP_PROTOTYPES::setMaker(43, [] { return static_cast<PERS_OBJECT *>(new SCC_OP()); });
    OP_PROTOTYPES::setMaker(46, [] { return static_cast<PERS_OBJECT *>(new TONE_CAST_OP()); });
    // The per-pixel distortions.
    OP_PROTOTYPES::setMaker(13, [] { return static_cast<PERS_OBJECT *>(new CYLINDER_OP()); });
    OP_PROTOTYPES::setMaker(26, [] { return static_cast<PERS_OBJECT *>(new MAGNIFY_OP()); });
    OP_PROTOTYPES::setMaker(42, [] { return static_cast<PERS_OBJECT *>(new RIPPLE_OP()); });
    OP_PROTOTYPES::setMaker(44, [] { return static_cast<PERS_OBJECT *>(new SPHERE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_TWIRL, [] { return static_cast<PERS_OBJECT *>(new TWIRL_OP()); });
    OP_PROTOTYPES::setMaker(52, [] { return static_cast<PERS_OBJECT *>(new WAVE_OP()); });
    OP_PROTOTYPES::setMaker(53, [] { return static_cast<PERS_OBJECT *>(new WAVE_C_OP()); });
    // The whole-area geometric effects.
    OP_PROTOTYPES::setMaker(70, [] { return static_cast<PERS_OBJECT *>(new SHIFT_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(71, [] { return static_cast<PERS_OBJECT *>(new SHEAR_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(72, [] { return static_cast<PERS_OBJECT *>(new SCALE_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(73, [] { return static_cast<PERS_OBJECT *>(new ROTATE_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(75, [] { return static_cast<PERS_OBJECT *>(new FLIP_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(74, [] { return static_cast<PERS_OBJECT *>(new PERSPECTIVE_EFFECT_OP()); });
    // A second tone cast of its own settings, and the colour correction.
    OP_PROTOTYPES::setMaker(47, [] { return static_cast<PERS_OBJECT *>(new TONE_CAST_OP()); });
    OP_PROTOTYPES::setMaker(6, [] { return static_cast<PERS_OBJECT *>(new COLOR_CORR_OP()); });
    // The selection tools.
    installToolPrototypeRows();
    // The switcher's actions on effect brushes and the twirl.
    installEffectToolActions();
    // The lens transform.
    OP_PROTOTYPES::setMaker(56, [] {
        return static_cast<PERS_OBJECT *>(new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs()));
    });
    // The transform tools.
    installTransformToolRows();
    // The session's filter-run object is made through the effects layer.
    PLUG_IN_EFFECT_MANAGER::installSessionMaker();
    // The gradient fill, the opacity spread and the bucket fill.
    installSpreadFillRows();
    // Equalise, histogram, reduce, de-interlace and the water brush.
    OP_PROTOTYPES::setMaker(22, [] { return static_cast<PERS_OBJECT *>(new EQUALIZE_OP()); });
    OP_PROTOTYPES::setMaker(25, [] { return static_cast<PERS_OBJECT *>(new HISTOGRAM_OP()); });
    OP_PROTOTYPES::setMaker(41, [] { return static_cast<PERS_OBJECT *>(new REDUCE_OP()); });
    OP_PROTOTYPES::setMaker(15, [] { return static_cast<PERS_OBJECT *>(new DE_INTERLACE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_WATER, [] { return static_cast<PERS_OBJECT *>(new WATER_OP()); });
    // The effect brushes and smudge.
    for (int32_t row : {PROTO_STROKE_EFFECT, PROTO_WATER_STROKE, PROTO_SMUDGE_STROKE})
        OP_PROTOTYPES::setMaker(row, [] { return static_cast<PERS_OBJECT *>(new STROKE_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SMUDGE, [] { return static_cast<PERS_OBJECT *>(new SMUDGE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_COLOR_BRUSH, [] { return static_cast<PERS_OBJECT *>(new COLOR_BRUSH_OP()); });
    // Highlighted texture.
    OP_PROTOTYPES::setMaker(45, [] { return static_cast<PERS_OBJECT *>(new TEXTURE_PAPER_OP()); });
}
