// CColorPaletteDialog: the Colors panel, where the foreground and
// background colours are set in one of four models (Gray, HSB, RGB, Web)
// through three numeric values with their channel sliders, a click or
// drag in the 256 x 256 colour field (or a cell of the Web grid), or a
// pixel picked with the eyedropper from any of the program's windows.
//
// One instance is the application's modeless panel (CreatePanel): its
// wells hand the colours on to the application's current pair and the
// Tools palette as they change.  Others run once as a modal picker
// (DoModal) that a caller presets and reads after OK; a picker's wells
// never touch the application's colours.
//
// Values of the models: Gray (level 0..255); HSB (hue 0..359, saturation
// and brightness 0..100); RGB (0..255 each); Web (column and row of the
// colour table).  The locked channel (0..2) is the one the field keeps
// fixed; it shows the other two, the lower-numbered across.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/popup_menu_button.h"
#include "app/controls/ty_edit.h"
#include "app/panels/colors/color_channel_slider.h"
#include "app/panels/colors/color_field.h"
#include "pixels/color_index_table.h"

#include <memory>

class COLOR;
class RGB_COLOR;

class CColorPaletteDialog : public CDialog {
    DECLARE_DYNAMIC(CColorPaletteDialog)
public:
    enum { IDD = 6463 };
    enum MODEL { MODEL_GRAY = 0, MODEL_HSB = 1, MODEL_RGB = 2, MODEL_WEB = 3 };
    enum POINTER_STATE { POINTER_IDLE = 0, POINTER_FIELD = 1, POINTER_PICKING = 3 };
    // The model menu's commands, Gray, HSB, RGB, Web.
    static constexpr UINT ID_MODEL_GRAY = 33772, ID_MODEL_HSB = 33773, ID_MODEL_RGB = 33775, ID_MODEL_WEB = 33818;
    static constexpr int ROLL_UP_HEIGHT = 345;
    // The row of OK and Cancel the modeless panel leaves outside.
    static constexpr int BUTTON_ROW_HEIGHT = 40;

    explicit CColorPaletteDialog(CWnd *pParent = nullptr);
    ~CColorPaletteDialog() override;

    // Makes this instance the modeless panel, created hidden.
    BOOL CreatePanel(CWnd *pParent);
    // The application's modeless panel, which the shell makes and names
    // here; null when there is none.
    static void SetApplicationPanel(CColorPaletteDialog *pPanel);
    static CColorPaletteDialog *ApplicationPanel();

    void SetForegroundColor(COLOR *pColor);
    void SetBackgroundColor(COLOR *pColor);
    void SetColors(COLOR *pForeground, COLOR *pBackground, BOOL bFromForeground);
    void SetForeground(COLOR *pColor);
    void SetBackground(COLOR *pColor);
    void SetForegroundAndCell(COLOR *pColor, int nColumn, int nRow);
    void SetWebOnly(BOOL bWebOnly);
    void SelectEditedColor(BOOL bForeground);
    // A colour slider of the channel (1..3) moved.
    void OnSliderMoved(int nChannel);
    int GetClampedValue1() const;
    int GetClampedValue2() const;
    int GetClampedValue3() const;
    // The colour being edited: the foreground or the background.
    COLOR *EditedColor() const;

    // The colour half of the application's brush and colour host: the
    // panel's foreground (0) or background (1) colour as red, green and
    // blue fractions, and taking one from the session.
    void ViewHostColor(int which, float rgb[3]) const;
    void SetHostColor(int which, const float rgb[3]);

    // The model menu's entries (by model): checked, and enabled.
    BOOL IsModelChecked(int model) const { return m_modelChecked[model]; }
    BOOL IsModelEnabled(int model) const { return m_modelEnabled[model]; }
    // The roll-up state of the modeless panel: TRUE when rolled up (its
    // toggle down).
    BOOL IsRolledUp() const { return m_bRolledUp; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override;

    // ---- the state the controls and callers use
    std::unique_ptr<RGB_COLOR> m_pForeground;
    std::unique_ptr<RGB_COLOR> m_pBackground;
    int32_t m_bEditForeground = 1;
    COLOR_INDEX_TABLE *m_pColorTable = nullptr;
    int32_t m_bPreset = 0;
    int32_t m_nModel = MODEL_HSB;
    int32_t m_nLocked = 0;
    int32_t m_nValue1 = 0, m_nValue2 = 0, m_nValue3 = 0;
    int32_t m_nMax1 = 359, m_nMax2 = 100, m_nMax3 = 100;
    float m_fCellWidth = 16.0f, m_fCellHeight = 16.0f;
    int32_t m_bModeless = 0;
    int32_t m_bWebOnly = 0;
    int32_t m_nModelAtShow = MODEL_HSB;
    int32_t m_nPointer = POINTER_IDLE;

    CColorField m_field;
    CColorFieldMarker m_marker;
    CColorWell m_foregroundWell;
    CColorWell m_backgroundWell;
    CColorChannelSlider m_sliders[3];
    CIntEdit m_edits[3];
    CRect m_rcField, m_rcForeground, m_rcBackground, m_rcEyedropper;
    CRect m_backStrips[2];

protected:
    void LoadPlacement();
    // The values from the colour in the current model.
    void LoadFields(COLOR *pColor);
    void ApplyFields();
    void Refresh();
    void MoveSliders();
    void WriteEdits();
    void SetMaxima(int model);
    void ShowGrayLayout();
    void ShowHsbLayout();
    void ShowRgbLayout();
    void ShowWebLayout();
    // The HSB and RGB layouts: three values with their locks and sliders.
    void ShowThreeValueLayout(int model, const char *const labels[3]);
    void ShowLayout(int model);
    void ShowValueControls(int count, BOOL bLocks, const char *const labels[3]);
    void SetValuesFromPoint(CPoint point);
    // The pixel under the screen point, from the program's own window
    // there; FALSE when there is none or it cannot be read.
    BOOL PickAt(CPoint screenPoint);
    void OnValueChanged(int index);
    void OnEdit1Change() { OnValueChanged(0); }
    void OnEdit2Change() { OnValueChanged(1); }
    void OnEdit3Change() { OnValueChanged(2); }
    void OnLock(UINT nID);
    void OnSwap();
    void OnRollUp();
    void OnModel(UINT nID);
    void OnWebModel();
    // Keeps a model's entry of the model menu checked and enabled as given.
    void SetModelItem(int model, BOOL bChecked, BOOL bEnabled);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    LRESULT OnShowWindowMessage(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT id, NMHDR *pHeader, LRESULT *pResult);

    std::unique_ptr<COLOR_INDEX_TABLE> m_pOwnTable;
    std::unique_ptr<CColorPanelPart> m_pEyedropper;
    HCURSOR m_hFieldCursor = nullptr, m_hPickCursor = nullptr;
    HCURSOR PanelCursor(UINT nID);
    CBitmapToggleButton m_rollUp;
    CPopupMenuButton m_modelButton;
    int32_t m_bSkipWellUpdate = 0;
    int32_t m_bRolledUp = 0;
    int32_t m_nPositionX = 100, m_nPositionY = 70;
    BOOL m_modelChecked[4] = {FALSE, FALSE, FALSE, FALSE};
    BOOL m_modelEnabled[4] = {TRUE, TRUE, TRUE, TRUE};
    // Set while the panel writes its own values into the edits or passes
    // its colour to the session: the change notices and the session's
    // colour calls that this causes come back to the panel, which already
    // holds what they carry.
    int32_t m_nPassingOn = 0;

    DECLARE_MESSAGE_MAP()
};
