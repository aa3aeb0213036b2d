// The Highlighted Texture dialog: paints the selection through a texture
// lit from an angle, with a highlight and an optional background colour.
// Values and where they go (the texture-paper operation):
//
//   intensity   1204 + spin 1205      0..1000 %    the emboss's intensity
//   angle       1200 + spin 1201,     -180..180°   the light's angle,
//               dial 1191                          stored 0..359
//   depth       1202 + spin 1203      1..5 pixels  the emboss's depth
//   highlight   2270 + slider 2271    0..100 %     highlight intensity
//   total       1071, upper thumb     background..100 %  the opacity
//   background  2272, lower thumb     0..total %   background opacity
//               of the range slider 2273
//   colours     swatches 1199, 1274   paint colour and background colour
//               (1274 only while "Background Color" 1279 is ticked)
//   texture     preview 1198, button 1280 (the texture picker)
//
// A prototype takes the session's current texture; a recorded operation
// keeps its own and a copy of it comes back on Cancel.  A texture picked
// with "Texture..." is the dialog's from then on, and the picker opens
// again on the library it came from.  The session's
// current texture becomes the dialog's on Apply and OK and goes back to
// the one of the opening when the dialog ends.
#pragma once

#include "app/controls/angle_dial.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "app/panels/colors/color_swatch.h"

#include <memory>
#include <string>

class COLOR;
class TEXTURE;
class TEXTURE_LIBRARY;
class TEXTURE_PAPER_OP;

enum : UINT {
    IDD_HIGHLIGHTED_TEXTURE = 6231,
    IDC_HTEX_PREVIEW = 1198,
    IDC_HTEX_TEXTURE = 1280,
    IDC_HTEX_FOREGROUND = 1199,
    IDC_HTEX_USE_BACKGROUND = 1279,
    IDC_HTEX_BACKGROUND = 1274,
    IDC_HTEX_ANGLE = 1200,
    IDC_HTEX_ANGLE_SPIN = 1201,
    IDC_HTEX_DIAL = 1191,
    IDC_HTEX_INTENSITY = 1204,
    IDC_HTEX_INTENSITY_SPIN = 1205,
    IDC_HTEX_DEPTH = 1202,
    IDC_HTEX_DEPTH_SPIN = 1203,
    IDC_HTEX_HIGHLIGHT = 2270,
    IDC_HTEX_HIGHLIGHT_SLIDER = 2271,
    IDC_HTEX_BACKGROUND_OPACITY = 2272,
    IDC_HTEX_TOTAL = 1071,
    IDC_HTEX_RANGE = 2273,
};

class CHighlightedTextureDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CHighlightedTextureDialog)
public:
    CHighlightedTextureDialog(TEXTURE_PAPER_OP *op, CWnd *pParent, BOOL bApplyAllowed);
    ~CHighlightedTextureDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ParametersChanged() override;
    // Writes the emboss, the background and the colour into the operation
    // and marks it textured.
    void StoreParameters();

    // For tests.
    int GetAngle() const { return m_angle; }
    int GetIntensity() const { return m_intensity; }
    int GetDepth() const { return m_depth; }
    int GetHighlight() const { return m_highlight; }
    int GetTotalOpacity() const { return m_totalOpacity; }
    int GetBackgroundOpacity() const { return m_backgroundOpacity; }
    BOOL GetUseBackground() const { return m_useBackground; }
    TEXTURE *GetTexture() const { return m_texture; }
    CRangeSliderBar &RangeSlider() { return m_range; }

    // A stored fraction as the whole percent the dialog shows: the whole
    // part of (x + 0.005) x 100; 100 for anything outside 0 to 1.
    static int PercentOf(float fraction);

protected:
    void OnChangeAngle();
    void OnChangeIntensity();
    void OnChangeDepth();
    void OnChangeHighlight();
    void OnChangeTotal();
    void OnChangeBackgroundOpacity();
    void OnForeground();
    void OnBackground();
    void OnUseBackground();
    void OnTextureButton();
    void OnApplyButton();
    // The preview shows the texture's picture in its middle.
    void ShowTexture();
    // The session's texture back to the one of the opening.
    void RestoreSessionTexture();
    // Hands the operation the texture it paints through.
    void GiveTexture(TEXTURE *texture);
    // After the picker: the texture read again from its library when the
    // picker let go of the library (the texture went with it).
    void KeepTextureLoaded(const std::string &name);

    TEXTURE_PAPER_OP *m_paperOp;
    std::unique_ptr<COLOR> m_foreColor;
    std::unique_ptr<COLOR> m_backColor;
    // The texture shown and painted with: the operation's own for a
    // recorded one, else the session's (never owned).
    TEXTURE *m_texture = nullptr;
    // A recorded operation's texture as it opened, for Cancel (owned).
    TEXTURE *m_textureCopy = nullptr;
    TEXTURE *m_sessionTexture = nullptr;
    // The library the texture was last picked from, where the picker opens
    // next (never owned; null until a pick).
    TEXTURE_LIBRARY *m_library = nullptr;
    int m_intensity = 300;
    int m_angle = 135;
    int m_depth = 3;
    int m_highlight = 100;
    int m_totalOpacity = 75;
    int m_backgroundOpacity = 25;
    BOOL m_useBackground = FALSE;
    CIntEdit m_angleEdit, m_intensityEdit, m_depthEdit, m_highlightEdit, m_totalEdit, m_backgroundEdit;
    CSpinButtonCtrl m_angleSpin, m_intensitySpin, m_depthSpin;
    CAngleDial m_dial;
    CSliderBar m_highlightSlider;
    CRangeSliderBar m_range;
    CColorSwatch m_foreSwatch, m_backSwatch;
    CPixStorePreview m_preview;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};
