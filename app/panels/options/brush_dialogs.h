// The two small modal dialogs that choose a brush of the brush table
// (3 shapes x 5 hardness rows x 12 size columns) outside the Brushes
// palette.  Both show shape (242) and hardness (243) in owner-drawn lists
// whose marked entries ("Unknown": shape 3, hardness 5) stand for a brush
// that is not in the table, and the 12 sizes of the shape and hardness in
// a bitmap picker (1155).
//
// CEffectBrushOptionsDialog (template 6355): an effect applied with a
// brush chooses brush, shape, hardness and spacing (1116 with slider
// 1069).  On a new effect (not edit mode) every change drives the Brushes
// palette at once and Cancel puts the palette back; "Unknown" cannot be
// chosen then (it becomes Round, "Medium").  In edit mode (the effect's
// operation has a brush of its own) the palette is left alone and an
// "Unknown" brush shows the operation's own brush on the picker.
//
// CBrushChangeDialog (template 6296): an option panel's brush button
// chooses the brush of the panel's operation; OK reports a brush of the
// table to the panel (CToolOptionsPanel::SetBrushIndex and
// SetBrushAlphas, the accepted flag set), and reports nothing while the
// choice is still "Unknown".
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/palettes/brush_thumbnails.h"

#include <cstdint>

class BRED_OP;
class BRUSH;
class CToolOptionsPanel;

// Shape 3 and hardness 5: a brush outside the table.
constexpr int BRUSH_SHAPE_UNKNOWN = 3;
constexpr int BRUSH_HARDNESS_UNKNOWN = 5;

class CEffectBrushOptionsDialog : public CDialog {
    DECLARE_DYNAMIC(CEffectBrushOptionsDialog)
public:
    enum { IDD = 6355 };
    struct VALUES {
        int column = 4;
        int shape = 0;
        int hardness = 2;
        int spacing = 25;
    };

    // The starting values are the effect's (its operation's brush) or,
    // on a new effect, the Brushes palette's; pOp is the effect's
    // operation (its brush shows for "Unknown" in edit mode).
    CEffectBrushOptionsDialog(BOOL bEditMode, CWnd *pParent, const VALUES &start, BRED_OP *pOp);

    // The Brushes palette's values, making it hidden when it does not
    // exist yet: the starting values of a new effect.
    static VALUES PaletteValues(CWnd *pMainFrame);

    void GetValues(int *pColumn, int *pShape, int *pHardness, int *pSpacing) const;
    BOOL IsChanged() const { return m_bChanged; }
    const VALUES &Working() const { return m_working; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

protected:
    void OnBrushPicked();
    void OnShapeChange();
    void OnHardnessChange();
    void OnSpacingChange();
    void Refresh();

    BOOL m_bEditMode;
    VALUES m_start;
    VALUES m_working;
    BOOL m_bChanged = FALSE;
    BRED_OP *m_pOp;
    CBitmapPickerButton m_picker;
    COwnerDrawComboBox m_shapeList;
    COwnerDrawComboBox m_hardnessList;
    CIntEdit m_spacingEdit;
    CSliderBar m_spacingSlider;
    CBrushThumbnails m_thumbnails;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};

class CBrushChangeDialog : public CDialog {
    DECLARE_DYNAMIC(CBrushChangeDialog)
public:
    enum { IDD = 6296 };

    CBrushChangeDialog(BRUSH *pBrush, CToolOptionsPanel *pPanel);

    int GetColumn() const { return m_column; }
    int GetShape() const { return m_shape; }
    int GetHardness() const { return m_hardness; }
    CBitmapPickerButton &Picker() { return m_picker; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnBrushPicked();
    void OnShapeChange();
    void OnHardnessChange();
    void Refresh();
    void LocateBrush();

    BRUSH *m_pBrush;
    CToolOptionsPanel *m_pPanel;
    uint8_t m_column = 0;
    uint8_t m_shape = 0;
    uint8_t m_hardness = 0;
    CBitmapPickerButton m_picker;
    COwnerDrawComboBox m_shapeList;
    COwnerDrawComboBox m_hardnessList;
    CBrushThumbnails m_thumbnails;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
