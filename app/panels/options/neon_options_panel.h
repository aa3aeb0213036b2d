// CNeonOptionsPanel (template 6305): the editor of one recorded neon stroke
// (NEON_BRUSH_OP, kind 54), painted with two brushes and two colours: the
// tube (the bright core, button 2113 and swatch 2114) and the glow around
// it (button 1061 and swatch 1100), with one opacity and spacing.
//
// Brushes and colours reach the operation as soon as they are chosen: the
// operation installs its own copy of the brush table's entry, the panel
// never touches the table's brushes.  A colour picked for one part also
// gives the other part the picker's second colour.  Opacity and spacing
// (each 0..100) wait for OK.  Cancel, or an OK with nothing touched, puts
// the colours and brushes of the opening back.
#pragma once

#include "app/panels/colors/color_swatch.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class COLOR;
class NEON_BRUSH_OP;

class CNeonOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CNeonOptionsPanel)
public:
    enum { IDD = 6305 };
    enum : UINT {
        IDC_TUBE_BRUSH = 2113,
        IDC_TUBE_COLOR = 2114,
        IDC_GLOW_BRUSH = 1061,
        IDC_GLOW_COLOR = 1100,
    };
    enum BRUSH_TARGET { TARGET_GLOW = 0, TARGET_TUBE = 1 };

    // What the Brush Change dialog reported for one of the two brushes.
    struct BRUSH_PICK {
        int32_t chosen = 0;
        uint8_t index[3] = {0, 0, 0};
        int32_t width = 0;
        int32_t height = 0;
        PIX_STORE *alphas = nullptr;
    };

    explicit CNeonOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CNeonOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    void SetBrushIndex(int nChosen, uint8_t column, uint8_t shape, uint8_t hardness) override;
    void SetBrushAlphas(int nWidth, int nHeight, PIX_STORE *pAlphas) override;
    // Colours chosen elsewhere: the first for the tube, the second for the
    // glow (either may be null).
    void ColorPicked(COLOR *pTube, COLOR *pGlow);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int32_t m_nEdit;
    int32_t m_bDirty = 0;
    int32_t m_brushTarget = TARGET_TUBE;
    int32_t m_initialOpacity = 0;
    int32_t m_initialSpacing = 0;
    COpacitySpacing m_values;
    CColorSwatch m_tubeSwatch;
    CColorSwatch m_glowSwatch;
    BRUSH_PICK m_glowPick;
    BRUSH_PICK m_tubePick;
    CBrushPicture m_glowPicture;
    CBrushPicture m_tubePicture;

protected:
    void OnTubeColor();
    void OnGlowColor();
    void OnTubeBrush();
    void OnGlowBrush();
    void OnValueChange();
    void OnSliderDrag(UINT nID, NMHDR *pNotify, LRESULT *pResult);
    // Picks through one swatch; the other part takes the picker's second
    // colour; both go into the operation.
    void PickColors(bool bTube);
    void ChooseBrush(int nTarget);
    // Puts the colours and brushes of the opening back.
    void Revert(BRED_OP *pSaved, COLOR *pTube, COLOR *pGlow);

    NEON_BRUSH_OP *m_pOp = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    COLOR *m_pTubeColor = nullptr;
    COLOR *m_pGlowColor = nullptr;
    std::unique_ptr<COLOR> m_pSavedTubeColor;
    std::unique_ptr<COLOR> m_pSavedGlowColor;
    uint8_t m_openingSelectors[6] = {0, 0, 0, 0, 0, 0};
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
