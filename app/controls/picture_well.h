// CPictureWell: a framed static showing a thumbnail of a picture, a drag
// source of its thumbnail and a drop target for thumbnails from wells and
// strips (thumbnail_drag.h).  A drop tells the parent with WM_NOTIFY, code
// PICTURE_WELL_DROPPED, and a PICTURE_WELL_DROP block (the header and the
// dropped record, valid during the call); the parent decides what the well
// then shows.
//
// CBrushThumbnailRow: the thumbnails of one row of the brush table, for the
// Brushes panel: each cell the brush mask dark on white, reduced when the
// brush is larger than the cell, and then carrying its size in cyan.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_ole.h"
#include "app/controls/thumbnail_drag.h"

#include <cstdint>
#include <memory>

class CPictureWell;
class CPixStoreBitmap;
class PIX_STORE;

constexpr UINT PICTURE_WELL_DROPPED = UINT(-702);

struct PICTURE_WELL_DROP {
    NMHDR hdr;
    THUMBNAIL_DRAG_RECORD record;
};

class CPictureWellDropTarget : public COleDropTarget {
public:
    CPictureWell *m_pWell = nullptr;
    DROPEFFECT OnDragEnter(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave(CWnd *pWnd) override;
    BOOL OnDrop(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point) override;
};

class CPictureWell : public CStatic {
    DECLARE_DYNAMIC(CPictureWell)
public:
    CPictureWell();
    ~CPictureWell() override;

    // Takes the place of the parent's item; FALSE without it or when the
    // drop target cannot be registered.
    virtual BOOL SubclassItem(UINT nID, CWnd *pParent, BOOL bDragSource, BOOL bDropTarget);
    virtual BOOL HasPicture() const { return m_pThumbnail != nullptr; }
    // A thumbnail of the store replaces the old one; no repaint.
    virtual BOOL SetPicture(PIX_STORE *store, const char *caption, int32_t value);
    virtual void ClearPicture();
    virtual CPixStoreBitmap *GetPicture() const { return m_pThumbnail.get(); }
    virtual void DrawContent(CDC *pDC);
    virtual void DrawDropHighlight(CDC *pDC);
    virtual DROPEFFECT OnDragEnter(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    BOOL IsDragging() const { return m_bDragging != 0; }
    BOOL IsHighlighted() const { return m_bHighlight != 0; }

    COLORREF m_crBackground = RGB(255, 255, 255);

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    int32_t m_nControlID = 0;
    int32_t m_bButtonDown = 0;
    int32_t m_bDragging = 0;
    int32_t m_bDragSource = 0;
    int32_t m_bDropTarget = 0;
    std::unique_ptr<CPixStoreBitmap> m_pThumbnail;
    CPictureWellDropTarget m_dropTarget;
    CPoint m_ptPress;
    int32_t m_bHighlight = 0;

    DECLARE_MESSAGE_MAP()
};

class CBrushThumbnailRow {
public:
    static constexpr int CELLS = 12;

    CBrushThumbnailRow();
    ~CBrushThumbnailRow();
    CBrushThumbnailRow(const CBrushThumbnailRow &) = delete;
    CBrushThumbnailRow &operator=(const CBrushThumbnailRow &) = delete;

    void Reset();
    void DeleteAll();
    // The cell's thumbnail of the brush mask, of the window's client size.
    void BuildCell(int nCell, CWnd *pWnd, PIX_STORE *mask, float brushSize);
    CPixStoreBitmap *GetCell(int nCell) const;

    int16_t m_nCategory = -1;
    int16_t m_nRow = -1;
    int32_t m_nCount = 0;

private:
    CPixStoreBitmap *m_cells[CELLS] = {};
};
