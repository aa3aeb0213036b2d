// Rasterize to Image Clip and Reveal: how an image clip's pixels replace
// the picture (a condition or a colour range, a combine mode, which of
// hue, saturation and brightness come from the colour, the selection or
// the background, two pixel ranges and an opacity), for a new operation
// from the session's prototype or for an existing lens's operation.
//
// A new operation is performed with the dialog's colour as the foreground
// colour and its opacity as the brush opacity; both are put back whatever
// the performing does.  Rasterizing a text lens, or a lens that records
// operations, goes on only after the user agrees.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/slider_bar.h"
#include "app/controls/triangle_slider.h"
#include "app/controls/ty_edit.h"
#include "app/panels/colors/color_swatch.h"
#include "app/panels/textures/replace_what_group.h"

#include <cstdint>
#include <memory>

class BRED_OP;
class GRAPHIST_GI_OP;
class PICTURE;
class RGB_COLOR;

enum : UINT {
    IDD_RASTERIZE_CLIP = 6185,
    IDC_RASTER_CONDITION_RADIO = 1196,
    IDC_RASTER_RANGE_RADIO = 1201,
    IDC_RASTER_CONDITION = 1195,
    IDC_RASTER_COMBINE = 1203,
    IDC_RASTER_PRESET = 1202,
    IDC_RASTER_SEL_MIN = 1197,
    IDC_RASTER_SEL_MAX = 1198,
    IDC_RASTER_BACK_MIN = 1199,
    IDC_RASTER_BACK_MAX = 1200,
    IDC_RASTER_OPACITY = 1208,
    IDC_RASTER_COLOR = 1209,
    IDC_RASTER_SEL_PREVIEW = 1210,
    IDC_RASTER_LINK_LINES = 1212,
    IDC_RASTER_BACK_PREVIEW = 1220,
    IDC_RASTER_RESULT_PREVIEW = 1225,
    IDC_RASTER_OPACITY_SLIDER = 1215,
    IDC_RASTER_BACK_SLIDER = 1216,
    IDC_RASTER_SEL_SLIDER = 1217,
    IDC_RASTER_DEFAULT = 3,
};

// Performs a new operation on the current editor (the session's, unless a
// test installs another).
class RASTERIZE_PERFORMER {
public:
    virtual ~RASTERIZE_PERFORMER() = default;
    virtual void Perform(BRED_OP *op) = 0;
};
void installRasterizePerformer(RASTERIZE_PERFORMER *pPerformer);

class CRasterizeDialogBase : public CDialog {
    DECLARE_DYNAMIC(CRasterizeDialogBase)
public:
    enum MODE { MODE_CLIP = 0, MODE_REVEAL = 1, MODE_FETCH = 2 };
    enum PRESET { PRESET_ALL, PRESET_COLOR_ONLY, PRESET_HUE_ONLY, PRESET_BRIGHTNESS_ONLY, PRESET_CUSTOM };
    enum ROW { ROW_COLOR = 0, ROW_SELECTION = 1, ROW_BACKGROUND = 2 };
    // The radios of each row: H, S, B.
    static const UINT ROW_RADIOS[3][3];

    CRasterizeDialogBase(UINT nIDTemplate, CWnd *pParent, GRAPHIST_GI_OP *op, int nMode, BOOL bLive);
    ~CRasterizeDialogBase() override;

    // FALSE when the command was abandoned before the dialog could open
    // (an unsupported selection, a question answered no).
    BOOL CanOpen() const { return m_bAbandoned == 0; }
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // The preset whose sources these are (PRESET_CUSTOM for any other mix).
    static int PresetOf(int nH, int nS, int nB);
    // The sliders, for tests (null before the dialog's window exists).
    CTriangleSlider *OpacitySlider() { return m_opacitySlider.IsWindow() ? &m_opacitySlider : nullptr; }
    CRangeSliderBar *RangeSlider(int nIndex) { return m_rangeSliders[nIndex].IsWindow() ? &m_rangeSliders[nIndex] : nullptr; }
    CReplaceWhatGroup &Group() { return m_group; }
    // The four replace bytes for the settings.
    static void ReplaceBytes(int nCombine, int nCondition, int nH, int nS, int nB, uint8_t bytes[4]);

    GRAPHIST_GI_OP *Op() const { return m_pOp; }
    // Fetching into an existing lens: the operation as it was when the
    // dialog opened (null otherwise).
    BRED_OP *LiveCopy() const { return m_pLiveCopy.get(); }

    int m_nRadio = 0;
    int m_nCondition = 0;
    int m_nCombine = 0;
    int m_nPreset = PRESET_ALL;
    int m_nH = ROW_SELECTION, m_nS = ROW_SELECTION, m_nB = ROW_SELECTION;
    int m_nSelMin = 0, m_nSelMax = 255, m_nBackMin = 0, m_nBackMax = 255;
    int m_nOpacity = 100;

protected:
    void LoadSettings();
    // Whether the first lens of the picture's lens selection records
    // operations (rasterizing replaces them).
    BOOL FirstSelectedLensHoldsOperations() const;
    void EnableControls();
    void CheckRowRadios();
    void NoteModified();
    void Apply();
    void StoreSettings();

    void OnConditionRadio();
    void OnRangeRadio();
    void OnSelChangeCondition();
    void OnSelChangeCombine();
    void OnSelChangePreset();
    void OnChannelRadio(UINT nID);
    void OnColorClicked();
    void OnChangeSelMin() { OnChangeRange(IDC_RASTER_SEL_MIN); }
    void OnChangeSelMax() { OnChangeRange(IDC_RASTER_SEL_MAX); }
    void OnChangeBackMin() { OnChangeRange(IDC_RASTER_BACK_MIN); }
    void OnChangeBackMax() { OnChangeRange(IDC_RASTER_BACK_MAX); }
    void OnChangeRange(UINT nID);
    void OnChangeOpacity();
    void OnDefault();
    // Moves the sliders to the members.
    void PlaceSliders();
    // The result preview and the link lines follow the settings.
    void RefreshPreview();
    // Fetching into an existing lens whose operation took settings for a
    // preview: the operation goes back to what it was at the opening.
    // FALSE when there was nothing to put back.
    BOOL RestoreLiveCopy();

    int m_nMode;
    BOOL m_bLive;
    BOOL m_bExistingOp;
    BOOL m_bModified = FALSE;
    BOOL m_bInitialised = FALSE;
    int32_t m_bAbandoned = 0;
    GRAPHIST_GI_OP *m_pOp = nullptr;
    PICTURE *m_pPicture = nullptr;
    // Fetching into an existing lens: the operation's copy from the
    // opening, and whether settings went into the operation for a preview.
    std::unique_ptr<BRED_OP> m_pLiveCopy;
    BOOL m_bSettingsApplied = FALSE;
    std::unique_ptr<RGB_COLOR> m_pColor;
    float m_fSavedRed = 0.0f, m_fSavedGreen = 0.0f, m_fSavedBlue = 0.0f;
    float m_fOpacity = 1.0f;
    COwnerDrawComboBox m_presetCombo;
    CIntEdit m_rangeEdits[4];
    CIntEdit m_opacityEdit;
    CTriangleSlider m_opacitySlider;
    // The selection and background pixel ranges.
    CRangeSliderBar m_rangeSliders[2];
    // The Selection, Background and Result previews and the link lines.
    CReplaceWhatGroup m_group;
    CColorSwatch m_swatch;

    DECLARE_MESSAGE_MAP()
};

class CRasterizeClipDialog : public CRasterizeDialogBase {
    DECLARE_DYNAMIC(CRasterizeClipDialog)
public:
    CRasterizeClipDialog(GRAPHIST_GI_OP *op, int nMode, BOOL bLive, CWnd *pParent)
        : CRasterizeDialogBase(IDD_RASTERIZE_CLIP, pParent, op, nMode, bLive)
    {
    }
};
