// Printing a picture: CScalePrintDialog, the print dialog on template 6243
// with a scale field (1 to 1000 %) and "&Preview", and
// CPrintPlacementDialog (template 6244), which draws the printable page at
// the dialog's size with a small rendering of the current picture at the
// chosen scale, to be dragged where it will print.
//
// Offsets are the picture's top-left corner on the page in the printer's
// dots; -100, -100 stands for a centred picture.  Sizes are worked out in
// 64 bits from the picture's 32-bit size; a printer resolution below 1
// leaves nothing to place (the preview ends at once); a picture too large
// for the page is shrunk to the largest whole scale that fits, at least
// 1 %.  The page maps onto the preview area and back by the same ratio.
#pragma once

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_mouse.h"

#include <cstdint>
#include <memory>

class PICTURE;

enum : UINT {
    IDD_SCALE_PRINT = 6243,
    IDD_PRINT_PLACEMENT = 6244,
    IDC_PRINT_SCALE = 1288,
    IDC_PRINT_SCALE_SPIN = 1289,
    IDC_PRINT_PREVIEW = 1295,
    IDC_PRINT_PAGE_AREA = 1113,
};

// The printed size of a picture of width x height pixels at `resolution`
// pixels an inch, at the scale in percent, on a printer of the two dots
// per inch.
struct PRINT_SIZE {
    int64_t width = 0, height = 0;
};
PRINT_SIZE printedSize(int32_t scale, int64_t width, int64_t height, float resolution, int32_t quality,
                       int32_t yResolution);

class CPrintPlacementDialog;

// The page area: the picture drawn where it will print, dragged with the
// left button.
class CPlacementArea : public CWnd {
public:
    explicit CPlacementArea(CPrintPlacementDialog *pDialog) : m_pDialog(pDialog) {}
    ~CPlacementArea() override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnPaintDC(CDC *pDC) override;
    // The cursor over the placement area (resource 261), once loaded.
    static constexpr UINT AREA_CURSOR = 261;
    HCURSOR AreaCursor() const { return m_hAreaCursor; }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    CPrintPlacementDialog *m_pDialog;
    HCURSOR m_hAreaCursor = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CPrintPlacementDialog : public CDialog {
    DECLARE_DYNAMIC(CPrintPlacementDialog)
public:
    explicit CPrintPlacementDialog(CWnd *pParent = nullptr);
    ~CPrintPlacementDialog() override;

    // The printable page in the printer's dots, the orientation, the
    // printer's horizontal and vertical dots per inch and the scale.
    void SetPage(const CRect &page, int16_t orientation, int32_t quality, int32_t yResolution, int32_t scale);
    void SetPosition(int32_t x, int32_t y);
    void GetPlacement(int32_t *x, int32_t *y, int32_t *scale) const;

    BOOL OnInitDialog() override;

    // The preview area and the picture's rectangle in it (dialog client
    // coordinates).
    const CRect &Area() const { return m_area; }
    CRect PictureRect() const;
    CPlacementArea &AreaWindow() { return m_areaWindow; }

protected:
    friend class CPlacementArea;
    void ClampPosition(int32_t x, int32_t y);
    void Layout();
    bool RenderPicture(PICTURE *picture);
    void PressAt(CPoint point);
    void DragTo(CPoint point);
    void Release();
    void PaintArea(CDC *pDC);

    CRect m_area{0, 0, 0, 0};
    CRect m_page{0, 0, 0, 0};
    BOOL m_bDragging = FALSE;
    int32_t m_nCenterX = -100, m_nCenterY = -100;
    int32_t m_nQuality = 0, m_nYResolution = 0;
    int32_t m_nPictureWidth = 0, m_nPictureHeight = 0;
    std::unique_ptr<CDIBSection> m_dib;
    int32_t m_nScale = 100;
    int16_t m_nOrientation = DMORIENT_PORTRAIT;
    CPlacementArea m_areaWindow{this};
};

class CScalePrintDialog : public CPrintDialog {
    DECLARE_DYNAMIC(CScalePrintDialog)
public:
    CScalePrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd *pParentWnd);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnPreview();

    // The picture printed on one page of the chosen printer at the scale
    // and offsets; FALSE when nothing was printed.
    BOOL PrintPicture(PICTURE *picture);

    int32_t m_nXOffset = -100;
    int32_t m_nYOffset = -100;
    int m_nScale = 100;

    DECLARE_MESSAGE_MAP()
};
