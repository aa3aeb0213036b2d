// CBrushesPalette (template 6003, "Brushes"): the floating window in
// which the user chooses the brush painting tools use: the brush size
// picker (1155, the brush box's 12 thumbnails of the current shape and
// row), shape (242: Round, Elliptical, Custom and the marked "Unknown")
// and hardness (243), the path type picker (1167), "&Default" (244, the
// current tool's defaults), opacity (1070, 1-100 %) and spacing (1116,
// 0-100 %) with their sliders, and the Fade, Channels and Shape pages
// below.  Every change goes at once into the brush settings
// (CBrushSettings::instance()), which keep the brush box in step.
//
// One palette exists at a time (Get); the main frame's command 33022
// "&Brushes\tCtrl+4" (CBrushesPaletteCommands) makes it on first use and
// then toggles it; an effect dialog that needs its values makes it
// hidden.  The roll toggle (2000) folds it to its upper part with the
// "WHOOSH" sound.  Placement and roll state live in the profile section
// "Brush" ("Expand", "PositionX", "PositionY"), read when the window is
// made and written when the user closes it; a stored place off the
// screen on either side goes back to the default (right edge of the main
// window - 623, its top + 74).
//
// Keys: Shift, Ctrl, Alt and Escape go to the picture view's key gate
// (Escape also to the view); every other key goes to the gate too and then
// to the palette (Enter runs its OK, which keeps it open on a bad value).
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_sheet.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/palettes/brush_pages.h"
#include "app/panels/palettes/brush_shape_page.h"
#include "app/panels/palettes/brush_thumbnails.h"

class CBrushesPalette : public CDialog {
    DECLARE_DYNAMIC(CBrushesPalette)
public:
    enum { IDD = 6003 };
    enum : UINT {
        IDC_BRUSH_PICKER = 1155, IDC_SHAPE = 242, IDC_HARDNESS = 243, IDC_PATH_PICKER = 1167, IDC_DEFAULT = 244,
        IDC_OPACITY = 1070, IDC_OPACITY_SLIDER = 245, IDC_SPACING = 1116, IDC_SPACING_SLIDER = 246,
        IDC_ROLL = 2000, IDC_UPPER_GROUP = 1168, IDC_SHEET_PLACE = 1165,
    };
    // The tool modes of EnableForTool.
    enum MODE { MODE_ALL = 0, MODE_NONE = 1, MODE_NO_OPACITY = 2, MODE_OPACITY_ONLY = 3, MODE_NO_BRUSH = 4 };

    CBrushesPalette();
    ~CBrushesPalette() override;

    // The one palette: made (without a window) when asked to and there is
    // none yet; null otherwise.
    static CBrushesPalette *Get(BOOL bCreate);
    // The palette and its window go (the program's end, tests).
    static void Destroy();

    // Creates the window under the parent when there is none (FALSE when
    // that fails), then shows it.
    BOOL Show(CWnd *pParent);
    // Creates the window hidden when there is none.
    BOOL CreateHidden(CWnd *pParent);
    void UpdateControls();
    void EnableForTool(int nMode);

    // For the effect dialogs and the Effect Brush Options dialog.
    void SelectBrush(int nColumn);
    void SelectShape(int nIndex);
    void SelectHardness(int nIndex);
    void SetSpacingValue(int nValue);
    void SetOpacityValue(int nValue);
    int GetSelectedBrush() const;
    int GetShapeIndex() const;
    int GetHardnessIndex() const;
    int GetSpacingValue() const;
    int GetOpacityValue() const;

    BOOL IsRolledUp() const { return m_rollToggle.GetState() != 0; }
    void SaveSettings();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override;

    CBrushFadePage &FadePage() { return m_fadePage; }
    CBrushChannelsPage &ChannelsPage() { return m_channelsPage; }
    CBrushShapePage &ShapePage() { return m_shapePage; }
    CPropertySheet &Sheet() { return m_sheet; }
    CBitmapPickerButton &BrushPicker() { return m_brushPicker; }
    CBitmapPickerButton &PathPicker() { return m_pathPicker; }
    CSliderBar &OpacitySlider() { return m_opacitySlider; }
    CSliderBar &SpacingSlider() { return m_spacingSlider; }

    int m_nOpacity = 100;
    int m_nSpacing = 25;

protected:
    void OnBrushPicked();
    void OnPathPicked();
    void OnShapeChange();
    void OnHardnessChange();
    void OnOpacityChange();
    void OnSpacingChange();
    void OnDefault();
    void OnRoll();
    LRESULT OnBrushColumn(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT nID, NMHDR *pHeader, LRESULT *pResult);
    void LoadPlacement();
    void ApplyRoll();
    // The mode of the tool switcher's current operation; -1 without one.
    static int ModeOfCurrentTool();

    CBitmapPickerButton m_brushPicker;
    CBitmapPickerButton m_pathPicker;
    CSliderBar m_opacitySlider;
    CSliderBar m_spacingSlider;
    CIntEdit m_opacityEdit;
    CIntEdit m_spacingEdit;
    CBitmapToggleButton m_rollToggle;
    COwnerDrawComboBox m_shapeList;
    CPropertySheet m_sheet;
    CBrushFadePage m_fadePage;
    CBrushChannelsPage m_channelsPage;
    CBrushShapePage m_shapePage;
    CBrushThumbnails m_thumbnails;
    int m_expand = 0;
    int m_positionX = 0;
    int m_positionY = 0;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};

// The main frame's command 33022 "&Brushes\tCtrl+4", as a command target
// the shell chains into its routing: makes the palette under the main
// frame and shows it on first use, then toggles it between shown and
// hidden (hiding writes nothing); always enabled, checked while the
// palette's window is visible.
class CBrushesPaletteCommands : public CCmdTarget {
public:
    static constexpr UINT ID_VIEW_BRUSHES = 33022;
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

protected:
    void OnBrushes();
    void OnUpdateBrushes(CCmdUI *pCmdUI);
    DECLARE_MESSAGE_MAP()
};
