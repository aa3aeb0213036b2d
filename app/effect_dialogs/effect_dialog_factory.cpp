#include "app/effect_dialogs/effect_dialog_factory.h"

#include "app/effect_dialogs/parameter_dialogs.h"
#include "effects/add_noise_effect.h"
#include "effects/contrast_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/edge_effects.h"
#include "effects/equalize_effect.h"
#include "effects/negative_effect.h"
#include "effects/radial_distortions.h"
#include "effects/stylise_mosaic.h"
#include "effects/video_color_effect.h"

namespace {

template <typename OP>
bool isOpOf(BRED_OP *op)
{
    return dynamic_cast<OP *>(op) != nullptr;
}

struct PLAIN_EFFECT {
    bool (*is)(BRED_OP *op);
    const char *caption;
};

const PLAIN_EFFECT plainEffects[] = {
    {isOpOf<NEGATIVE_OP>, "Negative"},       {isOpOf<EDGE_OP>, "Find Edges"},
    {isOpOf<ENHANCE_EDGE_OP>, "Enhance Edges"}, {isOpOf<CYLINDER_OP>, "Cylinder"},
    {isOpOf<SPHERE_OP>, "Sphere"},           {isOpOf<CONVERT_TO_GRAY_OP>, "Grayscale"},
    {isOpOf<EQUALIZE_OP>, "Equalize"},       {isOpOf<VIDEO_COLOR_OP>, "Video Color"},
};

} // namespace

const char *plainEffectCaption(BRED_OP *op)
{
    for (const PLAIN_EFFECT &effect : plainEffects)
        if (effect.is(op))
            return effect.caption;
    return nullptr;
}

std::unique_ptr<CEffectDialogBase> makeEffectDialog(BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
{
    if (op == nullptr)
        return nullptr;
    if (const char *caption = plainEffectCaption(op); caption != nullptr)
        return std::make_unique<CEffectDialogBase>(op, IDD_EFFECT_PLAIN, pParent, 0, 0, bApplyAllowed, host, caption);
    if (auto *noise = dynamic_cast<ADD_NOISE_OP *>(op); noise != nullptr)
        return std::make_unique<CAddNoiseDialog>(noise, pParent, bApplyAllowed, host);
    if (auto *contrast = dynamic_cast<CONTRAST_OP *>(op); contrast != nullptr)
        return std::make_unique<CContrastDialog>(contrast, pParent, bApplyAllowed, host);
    if (auto *mosaic = dynamic_cast<MOSAIC_OP *>(op); mosaic != nullptr)
        return std::make_unique<CMosaicDialog>(mosaic, pParent, bApplyAllowed, host);
    return nullptr;
}
