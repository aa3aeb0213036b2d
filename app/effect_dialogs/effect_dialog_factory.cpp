/*
 * Finds the dialog for an operation from the run-time class of the object, not from a code stored
 * in it. An operation is first tried against the effects without parameters, which share the plain
 * dialog and differ in its caption; the rest go through a table of maker functions, where the
 * first maker that accepts the class builds the dialog. A maker answers null for a class it does
 * not serve, so null means "go on" inside the table and "no dialog" at the end. The tables are
 * constant and the functions keep no state between calls.
 */
#include "app/effect_dialogs/effect_dialog_factory.h"

#include "app/effect_dialogs/angle_dialogs.h"
#include "app/effect_dialogs/choice_dialogs.h"
#include "app/effect_dialogs/color_correction_dialogs.h"
#include "app/effect_dialogs/distortion_dialogs.h"
#include "app/effect_dialogs/fill_dialogs.h"
#include "app/effect_dialogs/geometric_dialogs.h"
#include "app/effect_dialogs/level_dialogs.h"
#include "app/effect_dialogs/parameter_dialogs.h"
#include "app/effect_dialogs/radius_mode_dialogs.h"
#include "app/effect_dialogs/shear_perspective_dialogs.h"
#include "app/effect_dialogs/tone_cast_dialog.h"
#include "app/effect_dialogs/unsharp_mask_dialog.h"
#include "app/effect_dialogs/wave_dialogs.h"
#include "effects/add_noise_effect.h"
#include "effects/average.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/brighten_op.h"
#include "effects/color_brush_effect.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/contrast_effect.h"
#include "effects/contrast_map_op.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/de_interlace_effect.h"
#include "effects/edge_effects.h"
#include "effects/emboss.h"
#include "effects/end_points_op.h"
#include "effects/equalize_effect.h"
#include "effects/gaussian_blur.h"
#include "effects/motion_blur.h"
#include "effects/negative_effect.h"
#include "effects/perspective_effect.h"
#include "effects/radial_distortions.h"
#include "effects/posterize_effect.h"
#include "effects/rank_effects.h"
#include "effects/scc_op.h"
#include "effects/reduce_effect.h"
#include "effects/ripple_effect.h"
#include "effects/special_transform.h"
#include "effects/stylise_crystallise.h"
#include "effects/tone_cast_op.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_photo_grain.h"
#include "effects/stylise_pointillise.h"
#include "effects/trace_contours.h"
#include "effects/twirl_effect.h"
#include "effects/unsharp_mask.h"
#include "effects/video_color_effect.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"
#include "paint/bevel_fill_op.h"
#include "paint/border_fill_op.h"
#include "paint/color_spread_op.h"
#include "paint/erase_op.h"
#include "paint/paint_op.h"

#include <typeinfo>

namespace {

// The cast accepts classes derived from OP as well as OP itself, and answers false for a null
// operation.
template <typename OP>
bool isOpOf(BRED_OP *op)
{
    return dynamic_cast<OP *>(op) != nullptr;
}

// A class test paired with its caption. The test is a plain function pointer, so each
// instantiation of isOpOf can stand in a constant table.
struct PLAIN_EFFECT {
    bool (*is)(BRED_OP *op);
    const char *caption;
};

// The first match wins, so if one of these classes derived from another, the derived one would
// have to stand first. A class listed here never reaches dialogMakers, because makeEffectDialog
// asks this table before it.
const PLAIN_EFFECT plainEffects[] = {
    {isOpOf<NEGATIVE_OP>, "Negative"},       {isOpOf<EDGE_OP>, "Find Edges"},
    {isOpOf<ENHANCE_EDGE_OP>, "Enhance Edges"}, {isOpOf<CYLINDER_OP>, "Cylinder"},
    {isOpOf<SPHERE_OP>, "Sphere"},           {isOpOf<CONVERT_TO_GRAY_OP>, "Grayscale"},
    {isOpOf<EQUALIZE_OP>, "Equalize"},       {isOpOf<VIDEO_COLOR_OP>, "Video Color"},
};

} // namespace

// The answer doubles as the test for a plain effect. It points to a string literal, so it stays
// valid for the whole run and must not be freed. A null operation fails each test and gives null.
const char *plainEffectCaption(BRED_OP *op)
{
    for (const PLAIN_EFFECT &effect : plainEffects)
        if (effect.is(op))
            return effect.caption;
    return nullptr;
}

namespace {

using DIALOG_MAKER = std::unique_ptr<CEffectDialogBase> (*)(BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed,
                                                            BRED_OP *host);

// DIALOG needs a constructor taking the typed operation, the parent, the Apply permission and the
// host, in that order. A dialog with another constructor needs a maker of its own, as Erase and
// the fills have.
template <class DIALOG, class OP>
std::unique_ptr<CEffectDialogBase> makeDialogOf(BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
{
    auto *typed = dynamic_cast<OP *>(op);
    // The dialog is constructed after the cast has succeeded, so a maker that does not match costs
    // one cast and creates no window object.
    return typed != nullptr ? std::make_unique<DIALOG>(typed, pParent, bApplyAllowed, host) : nullptr;
}

// Erase has no previews and no host.
std::unique_ptr<CEffectDialogBase> makeEraseDialog(BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *)
{
    // The unnamed fourth parameter keeps the signature of DIALOG_MAKER; a host passed in is
    // dropped here.
    auto *erase = dynamic_cast<ERASE_OP *>(op);
    return erase != nullptr ? std::make_unique<CEraseDialog>(erase, pParent, bApplyAllowed) : nullptr;
}

// The fills have no host; the view's commands fill with the foreground
// colour.  A fill dialog edits exactly its operation's class: the other
// painting operations derive from the colour fill's.
template <class DIALOG, class OP>
std::unique_ptr<CEffectDialogBase> makeFillDialogOf(BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *)
{
    // The null test must come first, since typeid on a dereferenced null pointer throws
    // std::bad_typeid. A BORDER_FILL_OP shows why the match is exact: a dynamic_cast to PAINT_OP
    // would accept it and open Color Fill, whereas here the PAINT_OP entry declines and the
    // BORDER_FILL_OP entry further down takes it.
    if (op == nullptr || typeid(*op) != typeid(OP))
        return nullptr;
    // Once the exact class is known, a static_cast is enough.
    return std::make_unique<DIALOG>(static_cast<OP *>(op), pParent, bApplyAllowed);
}

// Has its own maker because the dialog takes neither an Apply permission nor a host; its
// constructor passes TRUE for Apply to the base.
std::unique_ptr<CEffectDialogBase> makeAltSourceFillDialog(BRED_OP *op, CWnd *pParent, BOOL, BRED_OP *)
{
    if (op == nullptr || typeid(*op) != typeid(PAINT_SOURCE_OP))
        return nullptr;
    return std::make_unique<CAltSourceFillDialog>(static_cast<PAINT_SOURCE_OP *>(op), pParent);
}

// Tried from top to bottom. For the makeDialogOf entries a class derived from another listed class
// has to stand above it, or the base class's dialog would open; the fill entries compare exact
// classes and do not depend on their order.
const DIALOG_MAKER dialogMakers[] = {
    makeDialogOf<CAddNoiseDialog, ADD_NOISE_OP>,
    makeDialogOf<CAverageDialog, AVERAGE_OP>,
    makeDialogOf<CMaximumDialog, MAXIMUM_OP>,
    makeDialogOf<CMedianDialog, MEDIAN_OP>,
    makeDialogOf<CMinimumDialog, MINIMUM_OP>,
    makeDialogOf<CMosaicDialog, MOSAIC_OP>,
    makeDialogOf<CReduceDialog, REDUCE_OP>,
    makeDialogOf<CCrystallizeDialog, CRYSTALIZE_OP>,
    makeDialogOf<CPhotoGrainDialog, PHOTOGRAIN_OP>,
    makeDialogOf<CBrightenDialog, BRIGHTEN_OP>,
    makeDialogOf<CDarkenDialog, DARKEN_OP>,
    makeDialogOf<CContrastDialog, CONTRAST_OP>,
    makeDialogOf<CDespeckleDialog, DESPECKLE_OP>,
    makeDialogOf<CTraceContoursDialog, TRACE_CONTOURS_OP>,
    makeDialogOf<CBlurDialog, BLUR_OP>,
    makeDialogOf<CSharpenDialog, SHARPEN_OP>,
    makeDialogOf<CDeinterlaceDialog, DE_INTERLACE_OP>,
    makeDialogOf<CEmbossDialog, EMBOSS_OP>,
    makeDialogOf<CMotionBlurDialog, MOTION_BLUR_OP>,
    makeDialogOf<CGaussianBlurDialog, GAUSSIAN_BLUR_OP>,
    makeDialogOf<CDiffuseDialog, DIFFUSE_OP>,
    makeDialogOf<CPointillizeDialog, POINTILLIZE_OP>,
    makeDialogOf<CFlipDialog, FLIP_EFFECT_OP>,
    makeDialogOf<CRotateDialog, ROTATE_EFFECT_OP>,
    makeDialogOf<CScaleDialog, SCALE_EFFECT_OP>,
    makeDialogOf<CShiftDialog, SHIFT_EFFECT_OP>,
    makeDialogOf<CRippleDialog, RIPPLE_OP>,
    makeDialogOf<CMagnifyDialog, MAGNIFY_OP>,
    makeDialogOf<CTwirlDialog, TWIRL_OP>,
    makeDialogOf<CShearDialog, SHEAR_EFFECT_OP>,
    makeDialogOf<CPerspectiveDialog, PERSPECTIVE_EFFECT_OP>,
    makeDialogOf<CToneCastDialog, TONE_CAST_OP>,
    makeDialogOf<CWaveDialog, WAVE_OP>,
    makeDialogOf<CCWaveDialog, WAVE_C_OP>,
    makeEraseDialog,
    makeFillDialogOf<CFillDialog, PAINT_OP>,
    makeFillDialogOf<CBorderFillDialog, BORDER_FILL_OP>,
    makeFillDialogOf<CBevelDialog, BEVEL_FILL_OP>,
    makeAltSourceFillDialog,
    makeDialogOf<CHistogramDialog, CONTRAST_MAP_OP>,
    makeDialogOf<CSelectiveColorDialog, SCC_OP>,
    makeDialogOf<CEndPointsDialog, END_POINTS_OP>,
    makeDialogOf<CPosterizeDialog, POSTERIZE_OP>,
    makeDialogOf<CColorChangeDialog, COLOR_BRUSH_OP>,
    makeDialogOf<CColorSpreadDialog, COLOR_SPREAD_OP>,
    makeDialogOf<CThresholdDialog, CONVERT_TO_BW_OP>,
    makeDialogOf<CUnsharpMaskDialog, USM_OP>,
};

} // namespace

// The caller owns the dialog. The operation is passed on as a raw pointer and must outlive it,
// since Cancel still writes to it.
std::unique_ptr<CEffectDialogBase> makeEffectDialog(BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
{
    if (op == nullptr)
        return nullptr;
    // Both preview item ids are 0 here, and the caption becomes the window title.
    if (const char *caption = plainEffectCaption(op); caption != nullptr)
        return std::make_unique<CEffectDialogBase>(op, IDD_EFFECT_PLAIN, pParent, 0, 0, bApplyAllowed, host, caption);
    for (DIALOG_MAKER make : dialogMakers)
        if (std::unique_ptr<CEffectDialogBase> dialog = make(op, pParent, bApplyAllowed, host); dialog != nullptr)
            return dialog;
    // Reached for an operation that neither table knows; callers have to be ready for null.
    return nullptr;
}
