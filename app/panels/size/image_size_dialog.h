// CImageSizeDialog: the base of the modal dialogs that ask for a width and a
// height (and often a resolution) in a unit the user picks, as pixels,
// inches, cm, mm, points or picas, or as a percent of or ratio to a
// reference size.  It owns the fields with their spins, the units and
// size-mode combos, the constrain check box, the reference and estimate
// statics and the proportions warning; every control is looked up by id,
// so a template may leave out the optional ones.
//
// A derived dialog presets the reference size, width and height in pixels,
// the resolution, constrain, the pixel type and (if it wants) the unit and
// size mode, then calls the base's OnInitDialog, DoDataExchange and OnOK.
//
// A field the user has not touched keeps the pixel value it opened with
// (GetPixelSize answers it), so a size shown rounded in a coarse unit
// comes back unchanged; a typed unit value converts back by rounding to
// the nearest pixel.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/ty_edit.h"
#include "app/panels/size/unit_combo_box.h"
#include "foundation/types.h"

#include <cstdint>

enum : UINT {
    IDC_SIZE_WIDTH = 1056,
    IDC_SIZE_HEIGHT = 1057,
    IDC_SIZE_RESOLUTION = 1058,
    IDC_SIZE_WIDTH_SPIN = 1064,
    IDC_SIZE_HEIGHT_SPIN = 1065,
    IDC_SIZE_RESOLUTION_SPIN = 1050,
    IDC_SIZE_UNITS = 1051,
    IDC_SIZE_MODE = 1068,
    IDC_SIZE_CONSTRAIN = 1052,
    IDC_SIZE_REF_WIDTH = 1053,
    IDC_SIZE_REF_HEIGHT = 1054,
    IDC_SIZE_REF_RESOLUTION = 1055,
    IDC_SIZE_OLD_KB = 2133,
    IDC_SIZE_OLD_KB2 = 2134,
    IDC_SIZE_NEW_KB = 2135,
    IDC_SIZE_NEW_KB2 = 2136,
    IDC_SIZE_WARNING = 2132,
};

// Asked before a picture that is suspended is resized.
constexpr UINT MESSAGE_SUSPENDED_IMAGE = 3009;

class CImageSizeDialog : public CDialog {
    DECLARE_DYNAMIC(CImageSizeDialog)
public:
    enum { MODE_UNIT = 0, MODE_PERCENT = 1, MODE_RATIO = 2 };
    static constexpr float MIN_PIXELS = 1.0f;
    static constexpr float MAX_PIXELS = 30001.0f;
    static constexpr float MIN_RESOLUTION = 30.0f;
    static constexpr float MAX_RESOLUTION = 4800.0f;

    CImageSizeDialog(UINT nIDTemplate, CWnd *pParent);
    ~CImageSizeDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    // One spin step on a field: the edit's number plus the step, clamped,
    // rewritten in the mode's format, focused and selected.
    virtual void ApplySpinStep(CFloatEdit *pEdit, int nDelta, float fMin, float fMax, float *pValue,
                               float fReference);
    float GetSpinStep(int nDelta, float fReference);
    // Width and height in pixels under the mode and unit.  Returns 0.
    int GetPixelSize(int32_t nSizeMode, int32_t nUnit, float *pWidth, float *pHeight);
    void ShowReferenceSize(int32_t nUnit);
    void ShowSizeEstimate(UINT nFirst, UINT nSecond);
    void ConvertEditsToUnit(int32_t nOldUnit, int32_t nNewUnit);

    // Before a command that resizes the current picture: a suspended
    // picture keeps only its visible pixels, so the user is asked (3009)
    // and may stop there.  True when the command goes on.
    static bool GoOnWithCurrentPicture(CWnd *pParent);

    // Makes the unit the measurement unit preference ("Apps", "Unit") when
    // it is another, and has the program hear "UNIc".  False when that
    // left an error pending (reported here).
    static bool AdoptUnit(int32_t unit);

    static bool IsPixelLike(int32_t unit) { return unit == 0 || unit == 4; }
    static int16_t UnitPrecision(int32_t unit);

    float m_fWidth = 0;
    float m_fHeight = 0;
    float m_fResolution = 0;
    CUnitComboBox m_unitCombo;
    int32_t m_bConstrain = 0;
    CFloatEdit m_heightEdit, m_widthEdit, m_resolutionEdit;
    CEditSpinButton m_heightSpin, m_widthSpin, m_resolutionSpin;
    int32_t m_nUnit = 0;
    int32_t m_nSizeMode = 0;
    uint32_t m_nRefWidth = 0;
    uint32_t m_nRefHeight = 0;
    float m_fRefResolution = 0;
    float m_minTable[8] = {};
    float m_maxTable[8] = {};
    int32_t m_bWidthGuard = 1;
    int32_t m_bHeightGuard = 1;
    int32_t m_bResolutionGuard = 1;
    int16_t m_nLastEdited = 0;
    Otype m_pixelType = 1;
    CWnd *m_pWarning = nullptr;
    int32_t m_bBusy = 0;
    int32_t m_bValidationFailed = 0;

protected:
    int32_t RangeIndex() const { return m_nSizeMode != MODE_UNIT ? m_nSizeMode + 5 : m_nUnit; }
    int16_t Precision() const;
    // Writes a field's value in the mode's format with its guard cleared.
    void WriteField(CFloatEdit &edit, int32_t &guard, float value);
    void SetFieldRanges();
    // The limit tables: the unit entries at the current resolution, the
    // Percent and Ratio entries from the reference size in pixels.
    void FillLimits();
    void SpinProportional(CFloatEdit &edit, float fRef, float *pValue, CFloatEdit &other, float fOtherRef,
                          float *pOtherValue, int nDelta);
    void KeepProportions(CFloatEdit &edit, float fRef, float *pValue, CFloatEdit &other, float fOtherRef,
                         float *pOtherValue);
    void ShowWarning(BOOL bShow);
    void ResolutionChanged();
    float &KnownPixels(const CFloatEdit &edit) { return &edit == &m_widthEdit ? m_fWidthPixels : m_fHeightPixels; }

    void OnDeltaPosWidth(NMHDR *pNMHDR, LRESULT *pResult);
    void OnDeltaPosHeight(NMHDR *pNMHDR, LRESULT *pResult);
    void OnDeltaPosResolution(NMHDR *pNMHDR, LRESULT *pResult);
    void OnChangeWidth();
    void OnChangeHeight();
    void OnChangeResolution();
    void OnSelChangeUnit();
    void OnSelChangeSizeMode();
    void OnConstrainProportions();
    void OnDeltaPosSide(bool bWidth, int nDelta);
    // A derived dialog's own work after the width, height or resolution
    // changed (a preview), and after a unit or size-mode switch.
    virtual void SizeFieldsChanged() {}
    virtual void UnitOrModeChanged() {}
    void OnChangeSide(bool bWidth);

    // The pixel value each field stands for while the user has not
    // changed it (below 0 once changed).
    float m_fWidthPixels = -1;
    float m_fHeightPixels = -1;

    DECLARE_MESSAGE_MAP()
};
