// CBrushShapePage (template 6006): the Brushes palette's Shape page.  The
// 12 size buttons (332-343) show the current shape and hardness row's
// brushes; a click makes that column current.  Below, a brush is designed
// from size (1-256 pixels), softness and roundness (0-100 %) and angle
// (-180-180 degrees) with a live preview (1170): while a slider is dragged
// the preview leaves softness out (it is the slow part), the release draws
// it whole.  A size beyond the preview shows the size typed as cyan digits
// over it.  "Extract" (315) copies the current brush into the editor;
// "Apply" (316), shown only for the Custom shape, stores the edited brush
// in the brush table at the current place, so Round and Elliptical
// brushes cannot be overwritten from here.
//
// The page tells the palette of a new column with message 1139
// (WM_BRUSH_COLUMN): wParam the column, lParam 1 when the thumbnails
// changed.
#pragma once

#include "app/afx/afx_sheet.h"
#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/palettes/brush_thumbnails.h"

#include <memory>

class ELLIPSE_BRUSH;
class CPixStoreBitmap;

constexpr UINT WM_BRUSH_COLUMN = WM_USER + 115;

class CBrushShapePage : public CPropertyPage {
    DECLARE_DYNAMIC(CBrushShapePage)
public:
    enum { IDD = 6006 };
    enum : UINT {
        IDC_FIRST_SIZE = 332, IDC_LAST_SIZE = 343, IDC_EXTRACT = 315, IDC_APPLY = 316, IDC_SIZE = 324,
        IDC_SOFTNESS = 325, IDC_ROUNDNESS = 326, IDC_ANGLE = 327, IDC_SIZE_SLIDER = 328,
        IDC_SOFTNESS_SLIDER = 329, IDC_ROUNDNESS_SLIDER = 330, IDC_ANGLE_SLIDER = 331, IDC_PREVIEW = 1170,
    };
    // The preview's digits.
    static constexpr COLORREF DIGIT_COLOR = RGB(0, 255, 255);

    CBrushShapePage();
    ~CBrushShapePage() override;

    void ReloadThumbnails();
    void CheckColumn(int nColumn);
    void ShowApply();
    void EnableControls(BOOL bEnable);
    virtual void DrawPreview();

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

    // What the preview shows now (null before the first drawing).
    const CPixStoreBitmap *PreviewImage() const { return m_pPreview.get(); }
    // The values the preview was last drawn with: size, softness,
    // roundness, angle.
    const int *WorkingValues() const { return m_working; }
    const int *ShownValues() const { return m_shown; }
    CIntEdit &Edit(int i) { return m_edits[i]; }
    CSliderBar &Slider(int i) { return m_sliders[i]; }

protected:
    void OnSizeButton(UINT nID);
    void OnEditChange(UINT nID);
    void OnSliderDrag(UINT nID, NMHDR *pHeader, LRESULT *pResult);
    void OnSliderRelease(UINT nID);
    void OnApplyShape();
    void OnExtractShape();
    BOOL OnToolTipText(UINT nID, NMHDR *pHeader, LRESULT *pResult);
    void EnableByTool();
    void LimitWorkingSize();
    void TellPalette(int nColumn, BOOL bThumbnailsChanged);

    int m_shown[4] = {1, 0, 100, 0};
    int m_working[4] = {1, 0, 100, 0};
    CIntEdit m_edits[4];
    CSliderBar m_sliders[4];
    std::unique_ptr<ELLIPSE_BRUSH> m_pEditBrush;
    std::unique_ptr<CPixStoreBitmap> m_pPreview;
    CBitmap m_extractBitmap;
    CBitmap m_applyBitmap;
    CBrushThumbnails m_thumbnails;
    BOOL m_bButtonsLoaded = FALSE;
    BOOL m_bDragging = FALSE;

    DECLARE_MESSAGE_MAP()
};
