// CBitmapPictureWell: the library panels' recycle bin.  A picture well
// over a static of the dialog template that keeps showing the template's
// bitmap (never a thumbnail, and nothing can be dragged out of it) and
// shows a second bitmap while a thumbnail is dragged over it; a drop tells
// the parent as the picture well does (WM_NOTIFY, code -702, with the
// dropped record), and the parent removes the item.
#pragma once

#include "app/controls/picture_well.h"

#include <cstdint>

class CBitmapPictureWell : public CPictureWell {
    DECLARE_DYNAMIC(CBitmapPictureWell)
public:
    CBitmapPictureWell();
    ~CBitmapPictureWell() override;

    // Takes the place of the parent's item, keeping the bitmap its
    // template gave it ("#id"); TRUE registers the well as a drop target.
    BOOL SubclassItem(UINT nID, CWnd *pParent, BOOL bDropTarget);
    using CPictureWell::SubclassItem;
    // The drag-over bitmap: its size is read once, the bitmap let go again.
    void SetBitmap(UINT nBitmapID);
    UINT GetBitmapID() const { return UINT(m_nBitmapID); }
    CSize GetBitmapSize() const { return {m_nBitmapWidth, m_nBitmapHeight}; }
    UINT GetTemplateBitmapID() const { return m_nTemplateBitmapID; }

    // With a drag-over bitmap: the button face and the bitmap centred on
    // it, white left out; without one a black frame.
    void DrawDropHighlight(CDC *pDC) override;
    void DrawContent(CDC *pDC) override;
    void OnPaintDC(CDC *pDC) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);

    int32_t m_nBitmapID = 0;
    int32_t m_nBitmapWidth = 0;
    int32_t m_nBitmapHeight = 0;
    UINT m_nTemplateBitmapID = 0;

    DECLARE_MESSAGE_MAP()
};
