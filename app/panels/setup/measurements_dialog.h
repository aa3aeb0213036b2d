// CMeasurementsDialog (template 6148, on the image-size dialog base): the
// measurement unit, the grid cell in that unit (8 to 2048 pixels at the
// document's resolution, 72 ppi without one) and the rulers' look, one of
// the eight texture buttons.  While it is open the current editor's grid
// shows; RestoreGrid, which the command calls after DoModal whatever the
// answer, gives it back its visibility.  OK stores the grid cell, a
// changed unit ("UNIc") or look ("PATc"), and tells the rulers ("RULc")
// when either changed.
#pragma once

#include "app/panels/size/image_size_dialog.h"

#include <cstdint>

class CTessalyDoc;
class GRID_LAYER;

enum : UINT {
    IDD_MEASUREMENTS = 6148,
    IDC_MEASURE_GRID_GROUP = 1087,
    IDC_MEASURE_TEXTURE_FIRST = 1089,
    IDC_MEASURE_TEXTURE_LAST = 1096,
};

constexpr int32_t CHANGE_UNIT_CODE = 0x554E4963;     // 'UNIc'
constexpr int32_t CHANGE_TEXTURE_CODE = 0x50415463;  // 'PATc'
constexpr int32_t CHANGE_RULERS_CODE = 0x52554C63;   // 'RULc'

class CMeasurementsDialog : public CImageSizeDialog {
public:
    static constexpr float MIN_GRID_PIXELS = 8.0f;
    static constexpr float MAX_GRID_PIXELS = 2048.0f;
    static constexpr int TEXTURE_COUNT = 8;

    explicit CMeasurementsDialog(CTessalyDoc *pDoc = nullptr, CWnd *pParent = nullptr);
    ~CMeasurementsDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The grid back to the visibility it had before the dialog.
    void RestoreGrid();

    // The ruler texture a button stands for (1095 and 1096 are crossed).
    static int32_t TextureOfButton(UINT nID);
    int32_t RulerTexture() const { return m_nRulerTexture; }
    // The texture button that is current; 0 for none.
    UINT CurrentTextureButton() const { return m_nCurrentButton; }

protected:
    void OnTextureButton(UINT nID);
    void UnitOrModeChanged() override;
    void ShowGridCaption();
    void ShowTexturePressed();

    CTessalyDoc *m_pDoc;
    int32_t m_nRulerTexture = 6150;
    UINT m_nCurrentButton = 0;
    GRID_LAYER *m_pGrid = nullptr;
    bool m_bGridWasShown = false;

    DECLARE_MESSAGE_MAP()
};
