// The window of "Save As GIF" (CSaveGifDialog): the picture and its
// preview reduced to the chosen number of colours side by side, the
// colours, interlacing, transparency with its colour swatch, the frame of
// an animation and the estimate of the file's size.  The model reduces,
// clamps and applies; the window shows its preview object's pixels and
// passes each change on, redrawing the preview as the options change.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/panels/colors/color_swatch.h"

#include <memory>

class CDIBSection;
class CSaveGifDialog;

enum : UINT {
    IDD_SAVE_GIF = 5083,
    IDC_GIF_REDUCED = 1115,
    IDC_GIF_ORIGINAL = 1116,
    IDC_GIF_COLORS = 1213,
    IDC_GIF_COLORS_SPIN = 1214,
    IDC_GIF_ESTIMATE = 1215,
    IDC_GIF_INTERLACE = 1250,
    IDC_GIF_SWATCH = 2040,
    IDC_GIF_TRANSPARENCY = 2217,
    IDC_GIF_SWATCH_LABEL = 2229,
    IDC_GIF_FRAME = 2318,
    IDC_GIF_FRAME_SPIN = 2319,
};

class CSaveGifWindow : public CDialog {
    DECLARE_DYNAMIC(CSaveGifWindow)
public:
    explicit CSaveGifWindow(CSaveGifDialog *model, CWnd *pParent = nullptr);
    ~CSaveGifWindow() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CSaveGifDialog *Model() const { return m_model; }
    // What the panes show (null before they are drawn).
    const CDIBSection *OriginalPane() const { return m_original.get(); }
    const CDIBSection *ReducedPane() const { return m_reduced.get(); }
    const CColorSwatch &Swatch() const { return m_swatch; }
    // Redraws both panes from the model's preview object.
    void ShowPreview();

protected:
    void ShowValues();
    void OnColorsEdited();
    void OnFrameEdited();
    void OnTransparency();
    void OnInterlace();
    void OnSwatch();
    void OnApply();

    CSaveGifDialog *m_model;
    std::unique_ptr<CDIBSection> m_original;
    std::unique_ptr<CDIBSection> m_reduced;
    // The transparency colour; a click picks another in the Colors panel.
    CColorSwatch m_swatch;
    int m_nFilling = 0;

    DECLARE_MESSAGE_MAP()
};
