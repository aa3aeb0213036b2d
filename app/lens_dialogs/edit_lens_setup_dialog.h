// Lens Setup over a lens that is already in the picture: the fields open
// with the lens's opacity spread, drop shadow, edge softness,
// anti-aliasing and lens mask, and OK performs only what the user changed:
// the spread and the shadow as operations through the session (so they are
// recorded like any edit), the softness, anti-aliasing and mask directly
// on the region, then the lens is replayed.
//
// A field counts as changed only when it differs from what it showed when
// the dialog opened: a value the dialog had to round for showing (a start
// opacity of 0.333 shown as 33, a shadow angle of 3 pi / 4 shown as 135)
// is not written back by an OK that touched nothing.  The shadow's
// softness is the exception: it is compared with the lens's own, so that
// a softness below the edge softening is raised to it.
#pragma once

#include "app/lens_dialogs/lens_setup_dialog.h"

#include <cstdint>
#include <memory>

struct BBOX;
class LENS;
class LENS_MASK;
class PICTURE;
class REGION;

constexpr UINT STRING_LENS_MASK_NONE = 1151;
constexpr UINT STRING_LENS_MASK_CLIP = 1152;
constexpr UINT STRING_LENS_MASK_GRAY = 1153;
constexpr UINT STRING_SHADOW_NOT_ON_PICTURE = 4037;
constexpr UINT STRING_SHADOW_NOT_ON_MANY = 4038;

class CEditLensSetupDialog : public CLensSetupDialog {
    DECLARE_DYNAMIC(CEditLensSetupDialog)
public:
    CEditLensSetupDialog(LENS *lens, CWnd *pParent = nullptr);
    ~CEditLensSetupDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // What the last OK did (for the opener's refresh).
    BOOL SpreadChanged() const { return m_spreadChanged; }
    BOOL ShadowChanged() const { return m_shadowChanged; }

protected:
    // Replays the lens over the box after a change made on its region.
    virtual void ReplayLens(PICTURE *picture, const BBOX &damage);
    void ShowMaskGroup();
    void ApplySpread();
    void ApplyShadow(PICTURE *picture);
    // The region changes OK makes directly; FALSE when an error stopped it.
    BOOL ApplyRegion(PICTURE *picture, BOOL bRegionEdited);
    void ReadLens();
    LENS_MASK *Mask() const;
    BOOL MaskHidden() const;

    LENS *m_lens;
    REGION *m_region;
    // The colour the swatch edits: the shadow's, or the session's
    // foreground for a lens without one (black either way without a custom
    // colour); the lens's own colour is left alone until OK.
    std::unique_ptr<COLOR> m_color;

    // The lens as it was when the dialog opened.
    BOOL m_hadSpread = FALSE;
    int32_t m_openType = 700;
    float m_openStart = 1.0f, m_openEnd = 0.0f;
    int m_openSpreadAngle = 0;
    int m_openDepth = 0;
    int m_openSoftness = 0;
    BOOL m_openAntiAliased = TRUE;
    BOOL m_openMaskHidden = FALSE;
    BOOL m_hadShadow = FALSE;
    float m_openOpacity = 0.5f, m_openAngle = 0.0f, m_openDistance = 10.0f, m_openShadowSoftness = 0.0f;
    uint8_t m_openColorFlag = 0, m_openInside = 0;
    COLORREF m_openColorValue = 0;
    // What the fields showed of it.
    int m_shownStart = 100, m_shownEnd = 0, m_shownOpacity = 50, m_shownDistance = 10, m_shownAngle = 135,
        m_shownShadowSoftness = 0;

    BOOL m_spreadChanged = FALSE;
    BOOL m_shadowChanged = FALSE;
};
