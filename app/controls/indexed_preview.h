// CIndexedPreview: a static that shows a picture reduced to an indexed
// colour table, as the GIF writer would store it.  The table is the
// preview's own (built from the picture, or handed over) or the GIF
// writer's shared one.  The picture is stretched into the largest
// rectangle of its aspect ratio in the middle of the client area; a
// picture of another size than the one set up is fitted anew.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"

#include <memory>

class COLOR;
class COLOR_QUANTIZER;
class PIX_STORE;

class CIndexedPreview : public CStatic {
    DECLARE_DYNAMIC(CIndexedPreview)
public:
    CIndexedPreview();
    ~CIndexedPreview() override;

    // Takes the place of the parent's item for a w x h picture.  FALSE
    // without the item.
    BOOL Setup(CWnd *pParent, UINT nID, int nWidth, int nHeight);
    // Shows the pixels (4 bytes each: opacity, red, green, blue, rows of
    // the store's width top-down; null reads them from the store, which is
    // then opened and closed) reduced to a table of nColors entries built
    // from the store when the preview has none; bUniform is kept as the
    // GIF writer's uniform-palette flag.  Answers the number of entries
    // used (the highest index met + 1); 0 when nothing is shown.
    int ShowIndexed(const uint8_t *pPixels, PIX_STORE *store, int nColors, BOOL bUniform);
    COLOR_QUANTIZER *GetColorTable();
    void GetTableColor(int nIndex, uint8_t *pRed, uint8_t *pGreen, uint8_t *pBlue);
    // The table index nearest the colour, which becomes the GIF writer's
    // transparent colour.
    void SetTransparentFromColor(COLOR *color, int *pIndex);
    // Takes over *ppTable (nulling the caller's pointer); null: no table.
    void SetColorTable(COLOR_QUANTIZER **ppTable);
    // Without a table of its own the preview uses the writer's shared one.
    void EnsureColorTable();

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    CRect GetFitted() const { return m_rcFitted; }
    CSize GetPictureSize() const { return {m_nWidth, m_nHeight}; }
    CDIBSection *GetImage() const { return m_hDIB.get(); }

protected:
    void Fit(int nWidth, int nHeight);

    std::unique_ptr<CDIBSection> m_hDIB;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    CRect m_rcFitted;
    COLOR_QUANTIZER *m_pTable = nullptr;
    int32_t m_bOwnsTable = 0;
};
