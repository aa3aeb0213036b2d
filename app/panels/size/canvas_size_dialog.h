// CCanvasSizeDialog: changes the size of the current picture's canvas
// without scaling its pixels.  The new size comes from the image-size
// base; the old picture is placed on the new canvas by its centre offset
// (the canvas centre less the picture centre, in the unit, percent or
// ratio of the size fields), by "Center", or by dragging the canvas frame
// in the preview.  OK hands the new size and the position of the new
// canvas's top-left corner relative to the old picture's to the document.
#pragma once

#include "app/panels/size/image_size_dialog.h"

#include <vector>

enum : UINT {
    IDD_CANVAS_SIZE = 6130,
    IDC_CANVAS_AREA = 1283,
    IDC_CANVAS_SHADOW = 1284,
    IDC_CANVAS_OFFSET_X = 1165,
    IDC_CANVAS_OFFSET_Y = 1167,
    IDC_CANVAS_OFFSET_X_SPIN = 1066,
    IDC_CANVAS_OFFSET_Y_SPIN = 1067,
    IDC_CANVAS_CENTER = 1069,
};

// A box in the dialog's client coordinates.
struct CANVAS_BOX {
    float left = 0, top = 0, right = 0, bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    float centerX() const { return (left + right) / 2; }
    float centerY() const { return (top + bottom) / 2; }
    void centerOn(float x, float y, float w, float h)
    {
        left = x - w / 2;
        top = y - h / 2;
        right = left + w;
        bottom = top + h;
    }
    void shift(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
};

class CCanvasSizeDialog;

// The preview area in place of its item: it draws the picture and canvas
// frames and hands the mouse to the dialog in the dialog's coordinates.
class CCanvasPreviewArea : public CWnd {
public:
    explicit CCanvasPreviewArea(CCanvasSizeDialog *pDialog) : m_pDialog(pDialog) {}
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnPaintDC(CDC *pDC) override;

protected:
    CPoint InDialog(CPoint point) const;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    CCanvasSizeDialog *m_pDialog;
    DECLARE_MESSAGE_MAP()
};

// The picture in place of item 1284: the part of the scaled picture that
// lies inside the preview area, the part the new canvas keeps tinted, with
// the canvas frame over it.  It hands the mouse to the dialog as the area
// does.
class CCanvasShadow : public CWnd {
public:
    explicit CCanvasShadow(CCanvasSizeDialog *pDialog) : m_pDialog(pDialog) {}
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnPaintDC(CDC *pDC) override;

protected:
    CPoint InDialog(CPoint point) const;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    CCanvasSizeDialog *m_pDialog;
    DECLARE_MESSAGE_MAP()
};

class CCanvasSizeDialog : public CImageSizeDialog {
    friend class CCanvasPreviewArea;
    friend class CCanvasShadow;
    DECLARE_DYNAMIC(CCanvasSizeDialog)
public:
    explicit CCanvasSizeDialog(CWnd *pParent = nullptr);

    // The command: asks about a suspended picture first (Cancel ends the
    // command there), then runs the dialog; its answer.
    static INT_PTR RunCommand(CWnd *pParent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    // The offset of the new canvas's top-left corner from the picture's,
    // in whole pixels, as OK hands it on.
    CPoint CornerOffset() const;

    float m_fOffsetX = 0, m_fOffsetY = 0;
    float m_fNewWidth = 0, m_fNewHeight = 0;
    CANVAS_BOX m_area, m_canvasBox, m_pictureBox;
    float m_fScale = 1.0f;
    int16_t m_nLayoutMode = 0;
    int32_t m_bCentered = 0;
    int32_t m_bDragging = 0;
    CPoint m_lastMouse;
    CFloatEdit m_offsetXEdit, m_offsetYEdit;
    CEditSpinButton m_offsetXSpin, m_offsetYSpin;
    CCanvasPreviewArea m_preview{this};
    CCanvasShadow m_shadow{this};
    // The picture scaled for the preview (0xFFRRGGBB, rows top-down) and
    // the same with the kept part tinted; empty without a picture.
    std::vector<uint32_t> m_thumbnail, m_tinted;
    int32_t m_nThumbWidth = 0, m_nThumbHeight = 0;
    // Where the shadow window stands, in the dialog's client coordinates.
    CRect m_shadowRect;

    // The colour of a picture pixel the new canvas keeps.
    static uint32_t Tinted(uint32_t pixel);

protected:
    void Layout();
    // The scaled picture, made again when the layout mode changed.
    void BuildThumbnail();
    // Tints the kept part and puts the shadow window on the picture.
    void Render();
    void PlaceShadow();
    float OffsetToPixels(float value, uint32_t reference) const;
    float PixelsToOffset(float pixels, uint32_t reference) const;
    float OffsetLimit() const { return m_maxTable[RangeIndex()]; }
    void WriteOffsets();
    void SizeFieldsChanged() override;
    void UnitOrModeChanged() override;

    void OnCenter();
    void OnChangeOffsetX();
    void OnChangeOffsetY();
    void OnChangeOffset(bool bX);
    void OnDeltaPosOffsetX(NMHDR *pNMHDR, LRESULT *pResult);
    void OnDeltaPosOffsetY(NMHDR *pNMHDR, LRESULT *pResult);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    int32_t m_bNotInitialised = 1;
    int32_t m_bSuppressOffsets = 0;
    int32_t m_nShownUnit = 0;
    int32_t m_nShownMode = 0;
    int16_t m_nThumbMode = 0;

    DECLARE_MESSAGE_MAP()
};
