// Lens Setup over an existing lens: the fields filled from the lens and
// the values shown remembered, then on OK the spread and shadow performed
// as operations when they changed, and the softness, anti-aliasing and
// mask set on the region before the lens is replayed.
#include "app/lens_dialogs/edit_lens_setup_dialog.h"

#include "app/controls/message_dialog.h"
#include "app/docview/docview_host.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/panels/colors/color_drawing.h"
#include "editor/lens_dialog_ops.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "effects/shadow_op.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_comp.h"
#include "paint/fill_interp.h"
#include "paint/opacity_spread_op.h"
#include "picture/objects/box_union.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "picture/spreads/opacity_spread.h"
#include "pixels/color.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>

// Two sets of remembered values drive this dialog: the lens's own (m_open...) and the whole
// numbers made from them for the fields (m_shown...). ReadLens collects the first set,
// OnInitDialog derives the second, and OnOK compares the fields with both to choose among
// ApplySpread, ApplyShadow and ApplyRegion, run in that order. Failures travel through the pending
// error slot, which is tested between the steps so that the first error is shown and ends the
// work.
IMPLEMENT_DYNAMIC(CEditLensSetupDialog, CLensSetupDialog)

namespace {

constexpr int32_t EDIT_SPREAD_FIRST_TYPE = 700;
constexpr int32_t EDIT_SPREAD_LINEAR = 701;
constexpr int32_t EDIT_SPREAD_CONTOUR = 706;
constexpr int EDIT_SHADOW_ANGLE_UNSET = 135;
constexpr float EDIT_SHADOW_DISTANCE_UNSET = 10.0f;

// An opacity as a percentage: x 101 truncated, so that 0.5 shows 50 and
// 1.0 shows 100 (101 capped); what is no number shows 0.
int shownPercent(float opacity)
{
    if (!(opacity > 0.0f))
        return 0;
    // The factor 101 makes a stored percentage survive the way back: 29 is stored as 0.29f,
    // slightly under 0.29, which times 100 would truncate to 28, while times 101 it gives 29.29
    // and shows 29.
    return int(std::min(std::trunc(double(opacity) * 101.0), 100.0));
}

// A distance or softness in whole pixels; a positive value never shows 0.
int shownPixels(float value)
{
    // Written as a negated comparison so that NaN also shows 0.
    if (!(value > 0.0f))
        return 0;
    const double rounded = std::round(double(value));
    // The cap comes before the conversion to int, which could not hold a huge or infinite value.
    if (rounded >= 1.0e6)
        return 1000000;
    // A softness of 0.3 rounds to 0 but shows 1, so that it is not mistaken for none.
    return rounded < 1.0 ? 1 : int(rounded);
}

// Radians as whole degrees, half away from zero.
int shownDegrees(float radians)
{
    if (!std::isfinite(radians))
        return 0;
    return int(std::lround(double(radians) * 180.0 / M_PI));
}

// Brings an angle of up to a full turn into -179 to 180: 270 becomes -90, and 180 stays. OnOK
// applies it to the remembered angle too, so both sides of the comparison have the same form.
int shownSpreadAngle(int degrees) { return degrees > 180 ? degrees - 360 : degrees; }

// The smallest whole-pixel box that contains the given one: top and left round down, right and
// bottom round up, so 2.3 to 7.1 becomes 2 to 8. Values are clamped before the cast, since
// converting a double outside the int32_t range is undefined. An empty box gives a default BBOX.
BBOX enclosingBox(const FLOAT_BBOX &box)
{
    if (box.isEmpty())
        return BBOX();
    auto whole = [](float v, bool up) {
        const double r = up ? std::ceil(double(v)) : std::floor(double(v));
        return int32_t(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
    };
    return BBOX(whole(box.top, false), whole(box.left, false), whole(box.right, true), whole(box.bottom, true));
}

} // namespace

// A null lens leaves the region null as well; ReadLens, Mask and OnOK each test for that and then
// do nothing with the lens.
CEditLensSetupDialog::CEditLensSetupDialog(LENS *lens, CWnd *pParent)
    : CLensSetupDialog(pParent), m_lens(lens), m_region(lens != nullptr ? lens->viewRegion() : nullptr)
{
}

CEditLensSetupDialog::~CEditLensSetupDialog() = default;

// Returns the region's lens mask only if it holds a paste mask or a grey mask. A lens mask with
// neither counts as none, so the group shows the title for no mask and the hide setting is
// ignored.
LENS_MASK *CEditLensSetupDialog::Mask() const
{
    if (m_region == nullptr)
        return nullptr;
    auto *mask = dynamic_cast<LENS_MASK *>(m_region->viewLensMask());
    return mask != nullptr && (mask->hasPasteMask() || mask->hasGrayMask()) ? mask : nullptr;
}

// Hidden means that the skip mark is set in the mask's state word, the same bit ApplyRegion sets
// or clears.
BOOL CEditLensSetupDialog::MaskHidden() const
{
    const LENS_MASK *mask = Mask();
    return mask != nullptr && (mask->viewStateWord() & INT_OBJECT_SKIP_MARK) != 0 ? TRUE : FALSE;
}

void CEditLensSetupDialog::ReadLens()
{
    // Made before the region test, because OnInitDialog uses the colour object even when there is
    // no region. It stays black unless the lens has a custom shadow colour.
    m_color = color_drawing::newRgbColor();
    m_color->setRGB(0.0f, 0.0f, 0.0f);
    if (m_region == nullptr)
        return;
    m_openSoftness = m_region->viewSoftness();
    m_openAntiAliased = m_region->isAntiAliased() ? TRUE : FALSE;
    m_openMaskHidden = MaskHidden();
    if (auto *spread = dynamic_cast<OPACITY_SPREAD *>(m_region->viewOpacitySpread()); spread != nullptr) {
        spread->viewOpacities(&m_openStart, &m_openEnd);
        m_openType = spread->viewSpreadType();
        m_openSpreadAngle = spread->viewAngle();
        if (m_openType == EDIT_SPREAD_CONTOUR)
            if (auto *shape = dynamic_cast<OPACITY_SHAPE_SPREAD *>(spread); shape != nullptr)
                m_openDepth = shape->viewDepth();
        // A type outside 700 to 706 is shown as the first one. The remembered type is replaced
        // too, so merely opening the dialog and pressing OK does not count as a change of type.
        if (m_openType < EDIT_SPREAD_FIRST_TYPE || m_openType > EDIT_SPREAD_CONTOUR)
            m_openType = EDIT_SPREAD_FIRST_TYPE;
        m_hadSpread = TRUE;
    }
    if (auto *shadow = dynamic_cast<SHADOW_OP *>(m_region->viewShadowOp()); shadow != nullptr) {
        SHADOW_SETTINGS settings;
        COLOR *color = nullptr;
        shadow->viewShadow(&settings, &color);
        // The flag m_hadShadow is set only after this test, so settings that could not be read are
        // never taken for a shadow.
        if (errorPending())
            return;
        m_hadShadow = TRUE;
        m_openOpacity = settings.opacity;
        m_openAngle = settings.angle;
        m_openDistance = settings.distance;
        m_openShadowSoftness = settings.softness;
        m_openColorFlag = settings.customColor;
        m_openInside = settings.innerShadow;
        if (m_openColorFlag != 0 && color != nullptr) {
            m_color->setColor(color);
            m_openColorValue = color_drawing::colorRefOf(m_color.get());
        }
    }
}

BOOL CEditLensSetupDialog::OnInitDialog()
{
    // The lens is read before the base class initialises, because every field below is derived
    // from the result; a failure closes the dialog as cancelled.
    ReadLens();
    if (errorPending()) {
        showPendingDocviewError();
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // A lens without a spread starts from 100 to 0 percent, and one without a shadow from 50
    // percent, 10 pixels and 135 degrees. These are only proposals: they are applied if the user
    // switches the spread or shadow on.
    m_shownStart = m_hadSpread ? shownPercent(m_openStart) : 100;
    m_shownEnd = m_hadSpread ? shownPercent(m_openEnd) : 0;
    m_spreadEnabled = m_hadSpread;
    // The dialog keeps the type as an index from 0, so 701 becomes 1; OnOK and ApplySpread add the
    // 700 again.
    m_spreadType = int(m_openType - EDIT_SPREAD_FIRST_TYPE);
    m_start = m_shownStart;
    m_end = m_shownEnd;
    m_spreadAngle = m_hadSpread ? shownSpreadAngle(m_openSpreadAngle) : 0;
    m_depth = m_hadSpread && m_openType == EDIT_SPREAD_CONTOUR ? m_openDepth : 0;
    m_soften = m_openSoftness;
    m_antiAliased = m_openAntiAliased;
    m_shownOpacity = m_hadShadow ? shownPercent(m_openOpacity) : 50;
    m_shownDistance = m_hadShadow ? shownPixels(m_openDistance) : int(EDIT_SHADOW_DISTANCE_UNSET);
    m_shownAngle = m_hadShadow ? shownDegrees(m_openAngle) : EDIT_SHADOW_ANGLE_UNSET;
    m_shownShadowSoftness = m_hadShadow ? shownPixels(m_openShadowSoftness) : 0;
    m_shadowEnabled = m_hadShadow;
    m_shadowOpacity = m_shownOpacity;
    m_shadowDistance = m_shownDistance;
    m_shadowAngle = m_shownAngle;
    m_shadowSoftness = m_shownShadowSoftness;
    m_shadowColorOn = m_openColorFlag != 0 ? TRUE : FALSE;
    m_inside = m_openInside != 0 ? TRUE : FALSE;
    // The base class gets the colour object itself, not a copy; OnOK and ApplyShadow read the
    // chosen colour from the same object.
    m_shadowColor = m_color.get();
    m_hideMask = m_openMaskHidden;
    SetShadowColorRef(m_shadowColorOn ? m_openColorValue : RGB(0, 0, 0));
    if (!CLensSetupDialog::OnInitDialog())
        return FALSE;
    // These two work on the dialog's controls, so they follow the base class initialisation.
    OnShadowEnabled();
    ShowMaskGroup();
    return TRUE;
}

// Sets the title for no mask, a grey mask or a clip mask, and shows the hide and remove buttons
// only when there is a mask. The preview appears only for a grey mask whose pixels could be
// fetched and displayed.
void CEditLensSetupDialog::ShowMaskGroup()
{
    const LENS_MASK *mask = Mask();
    const bool grey = mask != nullptr && mask->viewGrayMask() != nullptr;
    const UINT title = mask == nullptr ? STRING_LENS_MASK_NONE : grey ? STRING_LENS_MASK_GRAY : STRING_LENS_MASK_CLIP;
    SetDlgItemText(int(IDC_LENS_MASK_GROUP), loadString(title));
    const int buttons = mask != nullptr ? SW_SHOW : SW_HIDE;
    for (UINT id : {IDC_LENS_HIDE_MASK, IDC_LENS_REMOVE_MASK})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->ShowWindow(buttons);
    if (CWnd *preview = GetDlgItem(int(IDC_LENS_MASK_PREVIEW)); preview != nullptr) {
        PIX_STORE *store = nullptr;
        if (grey)
            mask->viewGrayMask()->viewMaskPixStore(&store);
        // A preview that cannot be fetched is no reason to fail. The error is dropped here, since
        // a pending one would later make OnOK stop after its first step.
        clearError();
        if (store != nullptr && m_maskPreview.IsWindow()) {
            try {
                m_maskPreview.SetPixStore(store, FALSE, FALSE, nullptr);
            } catch (CUserException &) {
                // Reported already: the group stands without its picture.
                store = nullptr;
            }
        }
        preview->ShowWindow(store != nullptr ? SW_SHOW : SW_HIDE);
    }
}

void CEditLensSetupDialog::OnOK()
{
    // Cleared first, so that an OK which the base class does not accept reports no change from an
    // earlier attempt.
    m_spreadChanged = m_shadowChanged = FALSE;
    CLensSetupDialog::OnOK();
    if (!m_accepted || m_lens == nullptr || m_region == nullptr)
        return;
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    if (picture == nullptr)
        return;

    // Softness is left out here because it is compared separately below. The hide setting counts
    // only when there is a mask to hide.
    const BOOL regionEdited = m_antiAliased != m_openAntiAliased ||
                              (Mask() != nullptr && m_hideMask != m_openMaskHidden) || m_removeMask;

    // The spread: what the fields show against what they showed.
    if (m_spreadEnabled) {
        const int32_t type = EDIT_SPREAD_FIRST_TYPE + std::clamp(m_spreadType, 0, 6);
        // Depth and softness matter to the spread only for the contour type. The angle is compared
        // as shown: a stored 270 appears as -90, and leaving it at -90 is no change.
        m_spreadChanged = !m_hadSpread || type != m_openType ||
                          (type == EDIT_SPREAD_CONTOUR && (m_depth != m_openDepth || m_soften != m_openSoftness)) ||
                          m_spreadAngle != shownSpreadAngle(m_openSpreadAngle) || m_start != m_shownStart ||
                          m_end != m_shownEnd;
    } else {
        // Switching the spread off is a change only if the lens had one to remove.
        m_spreadChanged = m_hadSpread;
    }

    // The shadow: the softness never below the edge softening.
    if (m_shadowEnabled) {
        // With an edge softening of 8, a shadow softness of 3 is raised to 8. As 8 differs from
        // the 3 that was shown, the shadow then counts as changed even if none of its own fields
        // were touched.
        m_shadowSoftness = std::max(m_shadowSoftness, m_soften);
        // The comparison uses the whole numbers shown, not the lens's exact values: a distance of
        // 12.4 shows 12, and leaving it at 12 changes nothing.
        m_shadowChanged = !m_hadShadow || m_shadowOpacity != m_shownOpacity || m_shadowDistance != m_shownDistance ||
                          m_shadowAngle != m_shownAngle || m_shadowSoftness != m_shownShadowSoftness ||
                          (m_inside ? 1 : 0) != (m_openInside != 0 ? 1 : 0) ||
                          (m_shadowColorOn ? 1 : 0) != (m_openColorFlag != 0 ? 1 : 0) ||
                          (m_shadowColorOn && color_drawing::colorRefOf(m_color.get()) != m_openColorValue);
    } else {
        m_shadowChanged = m_hadShadow;
    }

    // What the dialog changes is a step of the picture's history of its
    // own.  Its operations open none, and the softness, anti-aliasing and
    // mask are set on the region directly: without it they would join the
    // step of the edit made before, and an Undo would take both back.
    if (m_spreadChanged || m_shadowChanged || m_soften != m_openSoftness || regionEdited) {
        picture->softCommit();
        if (errorPending()) {
            showPendingDocviewError();
            return;
        }
    }
    if (m_spreadChanged)
        ApplySpread();
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    if (m_shadowChanged)
        ApplyShadow(picture);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    // The region comes last, so its replay runs on a lens that already has its new spread and
    // shadow.
    if (m_soften != m_openSoftness || regionEdited)
        ApplyRegion(picture, regionEdited);
    if (errorPending())
        showPendingDocviewError();
}

void CEditLensSetupDialog::ApplySpread()
{
    EFFECT_DIALOG_HOST &session = effectDialogHost();
    if (m_spreadEnabled) {
        const int32_t type = EDIT_SPREAD_FIRST_TYPE + std::clamp(m_spreadType, 0, 6);
        OPACITY_SPREAD_OP spread;
        spread.setType(type);
        // Percentages become fractions, so 50 is passed as 0.5.
        spread.setOpacities(float(m_start) * 0.01f, float(m_end) * 0.01f);
        spread.setDepth(m_depth);
        spread.setAngle(m_spreadAngle);
        // A line already laid keeps no construction of its own: the new one
        // is fitted to the lens again.
        if (type == EDIT_SPREAD_LINEAR && m_hadSpread && m_openType == EDIT_SPREAD_LINEAR)
            spread.resetConstruction(dynamic_cast<OPACITY_SPREAD *>(m_region->viewOpacitySpread()));
        // A setter above may have left an error, in which case the operation is not performed.
        if (!errorPending())
            session.performOp(&spread);
    } else if (m_region->viewOpacitySpread() != nullptr) {
        REMOVE_SPREAD_OP remove;
        session.performOp(&remove);
    }
    if (!errorPending())
        m_lens->invalidateOps();
}

void CEditLensSetupDialog::ApplyShadow(PICTURE *picture)
{
    // One lens, and only one, takes a shadow.
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    // Only selection modes 2 and 3 go on. Mode 4 gets the message about many lenses, and any other
    // mode, including the 0 used when there is no selection, the one about the picture. A refusal
    // sets no error, so OnOK still goes on to the region's changes.
    if (mode != 2 && mode != 3) {
        CMessageDialog refusal(mode == 4 ? STRING_SHADOW_NOT_ON_MANY : STRING_SHADOW_NOT_ON_PICTURE, nullptr, this);
        refusal.DoModal();
        return;
    }
    if (m_shadowColorOn)
        color_drawing::setColorRef(m_color.get(), color_drawing::colorRefOf(m_color.get()));
    SHADOW_SETTINGS settings;
    settings.opacity = float(m_shadowOpacity) * 0.01f;
    settings.angle = float(double(m_shadowAngle) * M_PI / 180.0);
    settings.distance = float(m_shadowDistance);
    settings.softness = float(m_shadowSoftness);
    settings.customColor = m_shadowColorOn ? 1 : 0;
    settings.innerShadow = m_inside ? 1 : 0;
    // Values the user left as they showed keep the lens's exact ones.
    if (m_hadShadow) {
        // An opacity of 0.333 shows 33; without this, changing only the angle would turn it into
        // 0.33.
        if (m_shadowOpacity == m_shownOpacity)
            settings.opacity = m_openOpacity;
        if (m_shadowAngle == m_shownAngle)
            settings.angle = m_openAngle;
        if (m_shadowDistance == m_shownDistance)
            settings.distance = m_openDistance;
        if (m_shadowSoftness == m_shownShadowSoftness)
            settings.softness = m_openShadowSoftness;
    }
    // Without a custom colour the shadow is black.
    if (!m_shadowColorOn)
        m_color->setRGB(0.0f, 0.0f, 0.0f);
    EFFECT_DIALOG_HOST &session = effectDialogHost();
    // The shadow the region has now decides between the three cases below: remove it, add a new
    // one, or alter the existing one in place.
    auto *existing = dynamic_cast<SHADOW_OP *>(m_region->viewShadowOp());
    if (!m_shadowEnabled) {
        REMOVE_SHADOW_OP remove;
        remove.setLens(m_lens);
        session.performOp(&remove);
    } else if (existing == nullptr) {
        SHADOW_OP shadow;
        shadow.setShadow(settings, m_color.get(), m_region->viewShape());
        shadow.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        SET_SHADOW_OP add;
        add.setShadow(m_lens, &shadow);
        if (!errorPending())
            session.performOp(&add);
    } else {
        // The redraw takes the shadow's box before the change.
        SHADOW_REDRAW_OP change;
        // Keep this call ahead of setShadow: the operation must meet the lens while the shadow
        // still has its old extent, or the area it leaves would not be redrawn.
        change.setLens(m_lens);
        existing->setShadow(settings, m_color.get(), m_region->viewShape());
        if (!errorPending())
            session.performOp(&change);
    }
}

BOOL CEditLensSetupDialog::ApplyRegion(PICTURE *picture, BOOL bRegionEdited)
{
    BBOX damage;
    // Taken before anything changes, so that pixels the lens covers now but not afterwards are
    // repainted as well. The new boxes are united with it further down.
    m_lens->viewDamageBBox(picture, damage);
    if (GEOM_COMP *outline = m_region->viewShape(); outline != nullptr)
        outline->setAntiAlias(m_antiAliased);
    if (LENS_MASK *mask = Mask(); mask != nullptr) {
        const uint32_t state = mask->viewStateWord();
        // Only the skip mark changes; the other bits of the state word are kept.
        mask->setStateWord(m_hideMask ? state | INT_OBJECT_SKIP_MARK : state & ~INT_OBJECT_SKIP_MARK);
    }
    if (m_removeMask)
        m_region->removeLensMask();
    if (errorPending())
        return FALSE;
    if (m_soften != m_openSoftness) {
        m_region->setStoredSoftness(m_soften);
        // A grey mask sits half the softness in from the outline's box:
        // it moves by the change of that half, so that repeated edits
        // never add up.
        const int32_t shift = m_soften / 2 - m_openSoftness / 2;
        for (BRED_OP *op : listedMembers<BRED_OP>(m_lens->viewOpList())) {
            if (!op->usesAttenuator())
                continue;
            // Only attenuators of the mask kind move; operations with another kind, or with none,
            // are passed over.
            ATTENUATOR *mask = op->attenuatorPtr();
            if (mask != nullptr && mask->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
                op->moveMaskBy(shift, shift);
            if (errorPending())
                return FALSE;
        }
        if (REGION_LAYER *layer = picture->viewRegionLayer(); layer != nullptr)
            layer->noteRegionChanged(m_region, FALSE);
        FLOAT_BBOX floatBox;
        // Both boxes are read after the new softness is stored, so the damage covers the region's
        // new extent as well as the old.
        m_region->viewBBox(floatBox);
        uniteBox(damage, enclosingBox(floatBox));
        uniteBox(damage, enclosingBox(m_region->viewAffectedBBox()));
    }
    if (errorPending())
        return FALSE;
    m_lens->invalidateOps();
    BBOX after;
    // The second reading follows the changes and the invalidation; united with the first, it
    // covers the lens before and after.
    m_lens->viewDamageBBox(picture, after);
    uniteBox(damage, after);
    (void)bRegionEdited;
    ReplayLens(picture, damage);
    return !errorPending();
}

void CEditLensSetupDialog::ReplayLens(PICTURE *picture, const BBOX &damage)
{
    // The lens's cache for this region is dropped before the replay, so that the replay does not
    // draw from pixels made with the old settings.
    m_lens->invalidateCacheFor(m_region);
    BBOX roi, clip;
    picture->replayFromEdit(m_lens, nullptr, damage, &roi, &clip, FALSE);
    // The replay fills in both boxes, so they are passed on as damage only when it succeeded.
    if (!errorPending())
        picture->noteDamage(roi, clip);
}
