// CPixStorePreview: a static that shows a store live.  The dialog gives it
// a store (SetPixStore), and calls UpdatePixels after each change of the
// store; the picture is read into an image of the store's stored size and
// stretched into the destination rectangle: the whole area, or the area
// fitted to the picture's aspect ratio, or (CenterImage) the picture
// unscaled in the middle.  A store with an empty box shows the background
// alone.  Library errors follow AfxCheckLibraryError (pix_store_bitmap.h).
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"

#include <memory>

class PIX_STORE;

class CPixStorePreview : public CStatic {
    DECLARE_DYNAMIC(CPixStorePreview)
public:
    CPixStorePreview();
    ~CPixStorePreview() override;

    // Takes the place of the parent's item (same id, place and style: the
    // preview draws itself) and shows the store; the image's handle, null
    // when there is no item.
    CDIBSection *SubclassItem(CWnd *pParent, UINT nID, PIX_STORE *store, BOOL bPrevious, BOOL bKeepSize,
                              const CRect *pArea);
    // Shows the store (read from its previous level with bPrevious); a
    // store of a new size resets the area (the rectangle's size, or the
    // client area for null) and, unless bKeepSize, fits the picture into
    // it.  Answers the image's handle.
    CDIBSection *SetPixStore(PIX_STORE *store, BOOL bPrevious, BOOL bKeepSize, const CRect *pArea);
    // Reads the store's pixels again and repaints; nothing without a store.
    void UpdatePixels();
    // Shows a picture no larger than the client area unscaled in its middle.
    void CenterImage();
    // Makes the window as large as the destination, keeping its middle.
    void ShrinkToImage();
    // Forgets the store and the image; the window shows the colour
    // (-1: the button face) until the next store.
    void Clear(COLORREF color);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    // For the owner and tests.
    CRect GetDestination() const { return {m_nLeft, m_nTop, m_nRight, m_nBottom}; }
    CRect GetArea() const { return m_rcArea; }
    CSize GetImageSize() const { return {m_nImageWidth, m_nImageHeight}; }
    CDIBSection *GetImage() const { return m_hDIB.get(); }
    COLORREF GetBackground() const { return m_crBackground; }

protected:
    PIX_STORE *m_pStore = nullptr;
    std::unique_ptr<CDIBSection> m_hDIB;
    uint32_t *m_pBits = nullptr;
    int32_t m_nImageWidth = 0;
    int32_t m_nImageHeight = 0;
    CRect m_rcArea;
    int32_t m_nLeft = 0;
    int32_t m_nTop = 0;
    int32_t m_nRight = 0;
    int32_t m_nBottom = 0;
    uint8_t m_bShowPrevious = 0;
    COLORREF m_crBackground = COLORREF(-1);
};

// Puts a self-drawn window in the place of the parent's item nID: the
// item's place (in the parent's client coordinates) and style are taken and
// the item goes.  FALSE when the parent or the item is missing.
BOOL AfxTakeItemPlace(CWnd *pParent, UINT nID, CRect *pPlace, DWORD *pStyle);
