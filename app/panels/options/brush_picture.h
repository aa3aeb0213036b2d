// The brush button of the brush option panels (item 1060): the picture of
// the operation's brush, and the Brush Change dialog behind the button.
//
// The picture is the brush's alpha array on white, inverted (the tip
// dark), at the brush's size, or shrunk to the button when the brush is
// larger.  A brush whose array was not kept before the picture was made
// lets it go again after, and the panel then keeps no pointer to it.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>
#include <memory>

class BRUSH;
class CPixStoreBitmap;
class CToolOptionsPanel;
class PIX_STORE;

class CBrushPicture {
public:
    enum : UINT { IDC_BRUSH_BUTTON = 1060 };

    CBrushPicture();
    ~CBrushPicture();
    CBrushPicture(const CBrushPicture &) = delete;
    CBrushPicture &operator=(const CBrushPicture &) = delete;

    // Shows the brush on the panel's button (none: nothing).  The brush's
    // alpha array and its size become the panel's m_brushAlphas,
    // m_brushWidth and m_brushHeight.
    void Show(CToolOptionsPanel &panel, BRUSH *pBrush, UINT nButton = IDC_BRUSH_BUTTON);
    // Shows an alpha array of the size on the button.
    void ShowAlphas(CToolOptionsPanel &panel, PIX_STORE *pAlphas, int32_t nWidth, int32_t nHeight,
                    UINT nButton = IDC_BRUSH_BUTTON);
    // The button's click: the Brush Change dialog over the brush, modal
    // with the panel as parent.  When a brush was taken there (the panel's
    // m_brushDialogAccepted), its picture replaces the old one: TRUE.
    BOOL RunBrushChange(CToolOptionsPanel &panel, BRUSH *pBrush, UINT nButton = IDC_BRUSH_BUTTON);

    // The picture shown now (null before the first).
    CPixStoreBitmap *Bitmap() const { return m_pBitmap.get(); }

private:
    std::unique_ptr<CPixStoreBitmap> m_pBitmap;
};
