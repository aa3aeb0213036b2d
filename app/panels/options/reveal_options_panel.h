// CRevealOptionsPanel (template 209): edits a recorded reveal stroke (kind
// 8): where it takes its pixels (the reveal source image or a uniform
// colour) and how often it samples the colour (1160, 1..100, written at
// once and put back by Cancel), with the Paint panel's media, brush,
// switches, texture and a Replace What group with a Source row.  For a
// uniform colour the texture and Darken controls hide.
#pragma once

#include "app/controls/ty_edit.h"
#include "app/panels/options/media_brush_panel.h"

class REVEAL_OP;

class CRevealOptionsPanel : public CMediaBrushPanel {
    DECLARE_DYNAMIC(CRevealOptionsPanel)
public:
    enum { IDD = 209 };
    enum : UINT { IDC_SAMPLE_IMAGE = 1161, IDC_SAMPLE_UNIFORM = 1158, IDC_FREQUENCY = 1160, IDC_FREQUENCY_SPIN = 1162 };
    explicit CRevealOptionsPanel(int nEditFlag = 1, CWnd *pParent = nullptr);

    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    // With the group shown: the Source preview from the reveal source
    // (when one is defined), the Original from the current picture, the
    // Result from both.
    void UpdateFromPicture() override;

    int m_nSampleSource = -1;  // 0 image, 1 uniform colour
    int m_nSampleFrequency = 0;

protected:
    BOOL InitOwnControls() override;
    void ApplyOwnSettings() override;
    void RevertOwnSettings() override;
    PICTURE *SourcePicture() override;
    BOOL TextureControlsShown() const override { return m_nSampleSource == 0; }

    void OnSampleSource();
    void OnSampleFrequency();
    void ShowSampleControls();
    REVEAL_OP *Reveal() const;

    CIntEdit m_frequencyEdit;
    CEditSpinButton m_frequencySpin;
    int m_nSavedFrequency = 0;
    DECLARE_MESSAGE_MAP()
};
