// The makers of the effect operations' prototype rows, by row.
#include "effects/effect_prototype_rows.h"

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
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

// Gives the prototype table a maker for each row set here. The operations are created inside the
// lambdas, so none is built until its maker is called. A new operation needs its header above, a
// row constant and a line here.
void installEffectPrototypeRows()
{
    // The lambda captures nothing, so it holds no reference to anything in this function and stays
    // usable after it returns. The cast gives the makers one common return type, and it compiles
    // only if the class derives from PERS_OBJECT.
    OP_PROTOTYPES::setMaker(PROTO_BRIGHTEN, [] { return static_cast<PERS_OBJECT *>(new BRIGHTEN_OP()); });
    // The row and the class are paired by this line alone. Since every maker returns a
    // PERS_OBJECT, swapping BRIGHTEN_OP and DARKEN_OP would still compile, and each row would then
    // build the other's operation.
    OP_PROTOTYPES::setMaker(PROTO_DARKEN, [] { return static_cast<PERS_OBJECT *>(new DARKEN_OP()); });

    // The tonal point effects.
    OP_PROTOTYPES::setMaker(PROTO_ADD_NOISE, [] { return static_cast<PERS_OBJECT *>(new ADD_NOISE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_CONTRAST, [] { return static_cast<PERS_OBJECT *>(new CONTRAST_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_CONVERT_TO_BW, [] { return static_cast<PERS_OBJECT *>(new CONVERT_TO_BW_OP()); });
    // A maker is given no arguments, so it cannot be told which variant to build. Gray and black
    // and white therefore each have a class and a row of their own.
    OP_PROTOTYPES::setMaker(PROTO_CONVERT_TO_GRAY, [] { return static_cast<PERS_OBJECT *>(new CONVERT_TO_GRAY_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_NEGATIVE, [] { return static_cast<PERS_OBJECT *>(new NEGATIVE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_POSTERIZE, [] { return static_cast<PERS_OBJECT *>(new POSTERIZE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_VIDEO_COLOR, [] { return static_cast<PERS_OBJECT *>(new VIDEO_COLOR_OP()); });
    // The window filters.
    OP_PROTOTYPES::setMaker(PROTO_BLUR, [] { return static_cast<PERS_OBJECT *>(new BLUR_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SHARPEN, [] { return static_cast<PERS_OBJECT *>(new SHARPEN_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_AVERAGE, [] { return static_cast<PERS_OBJECT *>(new AVERAGE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_GAUSSIAN_BLUR, [] { return static_cast<PERS_OBJECT *>(new GAUSSIAN_BLUR_OP()); });
    // The edge, rank and relief filters.
    OP_PROTOTYPES::setMaker(PROTO_DESPECKLE, [] { return static_cast<PERS_OBJECT *>(new DESPECKLE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_EDGE, [] { return static_cast<PERS_OBJECT *>(new EDGE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_EMBOSS, [] { return static_cast<PERS_OBJECT *>(new EMBOSS_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_ENHANCE_EDGE, [] { return static_cast<PERS_OBJECT *>(new ENHANCE_EDGE_OP()); });
    // The rows for maximum, median and minimum differ by one word in two places; when a line is
    // copied, both the constant and the class have to change.
    OP_PROTOTYPES::setMaker(PROTO_MAXIMUM, [] { return static_cast<PERS_OBJECT *>(new MAXIMUM_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_MEDIAN, [] { return static_cast<PERS_OBJECT *>(new MEDIAN_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_MINIMUM, [] { return static_cast<PERS_OBJECT *>(new MINIMUM_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_MOTION_BLUR, [] { return static_cast<PERS_OBJECT *>(new MOTION_BLUR_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_TRACE_CONTOURS, [] { return static_cast<PERS_OBJECT *>(new TRACE_CONTOURS_OP()); });
    // Here the class has a shorter name than its row, so a search for the row's name alone will
    // not find the class.
    OP_PROTOTYPES::setMaker(PROTO_UNSHARP_MASK, [] { return static_cast<PERS_OBJECT *>(new USM_OP()); });
    // The stylising effects.
    OP_PROTOTYPES::setMaker(PROTO_CRYSTALIZE, [] { return static_cast<PERS_OBJECT *>(new CRYSTALIZE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_DIFFUSE, [] { return static_cast<PERS_OBJECT *>(new DIFFUSE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_MOSAIC, [] { return static_cast<PERS_OBJECT *>(new MOSAIC_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_PHOTOGRAIN, [] { return static_cast<PERS_OBJECT *>(new PHOTOGRAIN_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_POINTILLIZE, [] { return static_cast<PERS_OBJECT *>(new POINTILLIZE_OP()); });
    // The levels and curves.
    OP_PROTOTYPES::setMaker(PROTO_CONTRAST_MAP, [] { return static_cast<PERS_OBJECT *>(new CONTRAST_MAP_OP()); });
    // Each call names its row by constant, so the place of a line within this function does not
    // decide which row it fills; the groups are only for reading.
    OP_PROTOTYPES::setMaker(PROTO_END_POINTS, [] { return static_cast<PERS_OBJECT *>(new END_POINTS_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SCC, [] { return static_cast<PERS_OBJECT *>(new SCC_OP()); });
    // The same class also serves PROTO_SECOND_TONE_CAST below. Code that must tell the two apart
    // has to go by the row, since both objects have the same class.
    OP_PROTOTYPES::setMaker(PROTO_TONE_CAST, [] { return static_cast<PERS_OBJECT *>(new TONE_CAST_OP()); });
    // The per-pixel distortions.
    OP_PROTOTYPES::setMaker(PROTO_CYLINDER, [] { return static_cast<PERS_OBJECT *>(new CYLINDER_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_MAGNIFY, [] { return static_cast<PERS_OBJECT *>(new MAGNIFY_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_RIPPLE, [] { return static_cast<PERS_OBJECT *>(new RIPPLE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SPHERE, [] { return static_cast<PERS_OBJECT *>(new SPHERE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_TWIRL, [] { return static_cast<PERS_OBJECT *>(new TWIRL_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_WAVE, [] { return static_cast<PERS_OBJECT *>(new WAVE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_WAVE_C, [] { return static_cast<PERS_OBJECT *>(new WAVE_C_OP()); });
    // The whole-area geometric effects.
    OP_PROTOTYPES::setMaker(PROTO_SHIFT_EFFECT, [] { return static_cast<PERS_OBJECT *>(new SHIFT_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SHEAR_EFFECT, [] { return static_cast<PERS_OBJECT *>(new SHEAR_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SCALE_EFFECT, [] { return static_cast<PERS_OBJECT *>(new SCALE_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_ROTATE_EFFECT, [] { return static_cast<PERS_OBJECT *>(new ROTATE_EFFECT_OP()); });
    // The geometric operations are built by their default constructors, so the maker passes on no
    // angle, scale or distance; a new object starts with whatever its constructor sets.
    OP_PROTOTYPES::setMaker(PROTO_FLIP_EFFECT, [] { return static_cast<PERS_OBJECT *>(new FLIP_EFFECT_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_PERSPECTIVE_EFFECT, [] { return static_cast<PERS_OBJECT *>(new PERSPECTIVE_EFFECT_OP()); });
    // A second tone cast of its own settings, and the colour correction.
    OP_PROTOTYPES::setMaker(PROTO_SECOND_TONE_CAST, [] { return static_cast<PERS_OBJECT *>(new TONE_CAST_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_COLOR_CORR, [] { return static_cast<PERS_OBJECT *>(new COLOR_CORR_OP()); });
    // The selection tools.
    installToolPrototypeRows();
    // The switcher's actions on effect brushes and the twirl.
    installEffectToolActions();
    // The lens transform.
    OP_PROTOTYPES::setMaker(PROTO_LENS_TRANSFORM, [] {
        // This class is given its construction arguments openly. newArgs() is called inside the
        // lambda, so each object gets a fresh set made at the time it is built, not one set shared
        // from installation.
        return static_cast<PERS_OBJECT *>(new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs()));
    });
    // The transform tools.
    installTransformToolRows();
    // The session's filter-run object is made through the effects layer.
    PLUG_IN_EFFECT_MANAGER::installSessionMaker();
    // The gradient fill, the opacity spread and the bucket fill.
    installSpreadFillRows();
    // Equalise, histogram, reduce, de-interlace and the water brush.
    OP_PROTOTYPES::setMaker(PROTO_EQUALIZE, [] { return static_cast<PERS_OBJECT *>(new EQUALIZE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_HISTOGRAM, [] { return static_cast<PERS_OBJECT *>(new HISTOGRAM_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_REDUCE, [] { return static_cast<PERS_OBJECT *>(new REDUCE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_DE_INTERLACE, [] { return static_cast<PERS_OBJECT *>(new DE_INTERLACE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_WATER, [] { return static_cast<PERS_OBJECT *>(new WATER_OP()); });
    // The effect brushes and smudge.
    for (int32_t row : {PROTO_STROKE_EFFECT, PROTO_WATER_STROKE, PROTO_SMUDGE_STROKE})
        OP_PROTOTYPES::setMaker(row, [] { return static_cast<PERS_OBJECT *>(new STROKE_EFFECT_OP()); });
    // The lambda in the loop above does not capture row, so the three brush rows build the same
    // kind of object, and nothing in it tells which row it was made for. PROTO_SMUDGE is a row
    // apart from PROTO_SMUDGE_STROKE: it builds a SMUDGE_OP, while the stroke row builds a
    // STROKE_EFFECT_OP.
    OP_PROTOTYPES::setMaker(PROTO_SMUDGE, [] { return static_cast<PERS_OBJECT *>(new SMUDGE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_COLOR_BRUSH, [] { return static_cast<PERS_OBJECT *>(new COLOR_BRUSH_OP()); });
    // Highlighted texture.
    OP_PROTOTYPES::setMaker(PROTO_TEXTURE_PAPER, [] { return static_cast<PERS_OBJECT *>(new TEXTURE_PAPER_OP()); });
}
