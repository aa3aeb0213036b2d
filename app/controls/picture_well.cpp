// The picture well and the brush thumbnail row: thumbnails of stores in a
// framed box that drags and takes thumbnails, and in the cells of the
// brush table's row.
#include "app/controls/picture_well.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/pix_store_preview.h"
#include "pixels/pix_store.h"

#include <cmath>
#include <cstdlib>
#include <string>

using control_drawing::BUTTON_FACE;

// ---- the drop target

DROPEFFECT CPictureWellDropTarget::OnDragEnter(CWnd *, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    // The target decides nothing itself. It passes the drag events on to its well and refuses the
    // drag while no well is set.
    return m_pWell != nullptr ? m_pWell->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CPictureWellDropTarget::OnDragOver(CWnd *, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    return m_pWell != nullptr ? m_pWell->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

void CPictureWellDropTarget::OnDragLeave(CWnd *)
{
    if (m_pWell != nullptr)
        m_pWell->OnDragLeave();
}

BOOL CPictureWellDropTarget::OnDrop(CWnd *, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    return m_pWell != nullptr && m_pWell->OnDrop(pDataObject, dropEffect, point);
}

// ---- the well

IMPLEMENT_DYNAMIC(CPictureWell, CStatic)

BEGIN_MESSAGE_MAP(CPictureWell, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CPictureWell::CPictureWell() = default;

// Revoking in the destructor's body happens while the members still exist, so no drag event can
// reach a well whose thumbnail is already gone.
CPictureWell::~CPictureWell() { m_dropTarget.Revoke(); }

WND_PEER *CPictureWell::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CPictureWell::SubclassItem(UINT nID, CWnd *pParent, BOOL bDragSource, BOOL bDropTarget)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    // The border style is dropped because OnPaintDC draws the frame itself, inside the client
    // area; a window border would shrink that area.
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID))
        return FALSE;
    if (bDropTarget) {
        // The well is set before registering, so the first drag event already finds it.
        m_dropTarget.m_pWell = this;
        if (!m_dropTarget.Register(this))
            return FALSE;
    }
    m_nControlID = int32_t(nID);
    m_bDragSource = bDragSource ? 1 : 0;
    m_bDropTarget = bDropTarget ? 1 : 0;
    return TRUE;
}

BOOL CPictureWell::SetPicture(PIX_STORE *store, const char *caption, int32_t value)
{
    // The old thumbnail goes before anything can fail. On FALSE, or when the thumbnail's
    // constructor throws, the well is left empty and HasPicture answers FALSE.
    m_pThumbnail.reset();
    CRect client;
    GetClientRect(&client);
    if (store == nullptr || client.Width() <= 2 || client.Height() <= 2)
        return FALSE;
    // One pixel on each side belongs to the frame: a client area of 50 by 40 gets a thumbnail of
    // 48 by 38, which DrawContent places at (1, 1).
    m_pThumbnail = std::make_unique<CPixStoreBitmap>(store, nullptr, client.Width() - 2, client.Height() - 2,
                                                     m_crBackground, FALSE, TRUE, caption);
    m_pThumbnail->m_nValue = value;
    return TRUE;
}

void CPictureWell::ClearPicture()
{
    m_pThumbnail.reset();
    Invalidate();
}

void CPictureWell::DrawContent(CDC *pDC)
{
    if (m_pThumbnail != nullptr)
        m_pThumbnail->Draw(pDC, 1, 1);
}

void CPictureWell::DrawDropHighlight(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    // The blue frame takes the same rectangle as the black one, so it has to be painted after it.
    control_drawing::frameRect(pDC, client, RGB(0, 0, 255));
}

void CPictureWell::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, BUTTON_FACE);
    control_drawing::frameRect(pDC, client, RGB(0, 0, 0));
    DrawContent(pDC);
    if (m_bHighlight)
        DrawDropHighlight(pDC);
}

void CPictureWell::OnLButtonDown(UINT, CPoint point)
{
    // A press just arms the drag; OnMouseMove starts it once the pointer has moved far enough.
    m_ptPress = point;
    m_bButtonDown = 1;
    m_bDragging = 0;
}

void CPictureWell::OnMouseMove(UINT, CPoint point)
{
    // The m_bDragging test keeps a move that arrives while a drag is running from starting
    // another.
    if (!m_bButtonDown || m_bDragging || !m_bDragSource || !HasPicture())
        return;
    // After a press at (10, 10) a move to (12, 8) is still taken for a click, while (13, 10)
    // starts the drag.
    if (std::abs(point.x - m_ptPress.x) <= 2 && std::abs(point.y - m_ptPress.y) <= 2)
        return;
    // The thumbnail travels as its number, not as a pointer. CPixStoreBitmap::FromId turns the
    // number back into the thumbnail, or into null once it has been deleted.
    const THUMBNAIL_DRAG_RECORD record{m_nControlID, 0, 0, m_pThumbnail->GetId()};
    m_bDragging = 1;
    SetCapture();
    AfxRunThumbnailDrag(record);
    // The drag took the button's release.
    ReleaseCapture();
    // OnLButtonUp cannot be counted on to clear these after a drag. If m_bButtonDown stayed set,
    // the next move would start a new drag without a press.
    m_bDragging = m_bButtonDown = 0;
}

void CPictureWell::OnLButtonUp(UINT, CPoint)
{
    if (!m_bButtonDown)
        return;
    if (m_bDragging)
        ReleaseCapture();
    m_bButtonDown = m_bDragging = 0;
}

DROPEFFECT CPictureWell::OnDragEnter(COleDataObject *pDataObject, DWORD, CPoint)
{
    if (!AfxOffersThumbnail(pDataObject))
        return DROPEFFECT_NONE;
    m_bHighlight = 1;
    Invalidate();
    return DROPEFFECT_MOVE;
}

DROPEFFECT CPictureWell::OnDragOver(COleDataObject *, DWORD, CPoint)
{
    return m_bDropTarget ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

void CPictureWell::OnDragLeave()
{
    m_bHighlight = 0;
    Invalidate();
}

BOOL CPictureWell::OnDrop(COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint)
{
    // A drop ends the drag without OnDragLeave, so the highlight is removed here, ahead of the
    // tests, and a refused drop clears it as well.
    m_bHighlight = 0;
    Invalidate();
    THUMBNAIL_DRAG_RECORD record;
    if (dropEffect == DROPEFFECT_NONE || !AfxTakeThumbnailDrop(pDataObject, &record))
        return FALSE;
    // The block lives on the stack, which is why it is sent and not posted: SendMessage returns
    // after the parent has handled it. A parent that needs the record later must copy it.
    PICTURE_WELL_DROP block;
    block.hdr.hwndFrom = this;
    block.hdr.idFrom = UINT_PTR(m_nControlID);
    block.hdr.code = PICTURE_WELL_DROPPED;
    block.record = record;
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->SendMessage(WM_NOTIFY, WPARAM(m_nControlID), LPARAM(&block));
    return TRUE;
}

// ---- the brush thumbnail row

CBrushThumbnailRow::CBrushThumbnailRow() = default;

CBrushThumbnailRow::~CBrushThumbnailRow() { DeleteAll(); }

void CBrushThumbnailRow::Reset()
{
    // DeleteAll frees the thumbnails but keeps the count, category and row; Reset also returns
    // those to their starting values.
    DeleteAll();
    m_nCount = 0;
    m_nCategory = -1;
    m_nRow = -1;
}

void CBrushThumbnailRow::DeleteAll()
{
    // The loop variable is a reference to the array's pointer, so setting it to null changes the
    // row itself and a second call deletes nothing twice.
    for (CPixStoreBitmap *&cell : m_cells) {
        delete cell;
        cell = nullptr;
    }
}

CPixStoreBitmap *CBrushThumbnailRow::GetCell(int nCell) const
{
    return nCell >= 0 && nCell < CELLS ? m_cells[nCell] : nullptr;
}

void CBrushThumbnailRow::BuildCell(int nCell, CWnd *pWnd, PIX_STORE *mask, float brushSize)
{
    if (nCell < 0 || nCell >= CELLS || pWnd == nullptr || mask == nullptr)
        return;
    BBOX box;
    mask->viewBBox(box);
    // The box includes its right and bottom pixels: 0 to 63 is 64 wide. The 64-bit arithmetic
    // keeps extreme coordinates from overflowing.
    const int64_t boxWidth = box.isEmpty() ? 0 : int64_t(box.right) - box.left + 1;
    const int64_t boxHeight = box.isEmpty() ? 0 : int64_t(box.bottom) - box.top + 1;
    CRect client;
    pWnd->GetClientRect(&client);
    // The pointer is cleared straight after the delete because the constructor below can throw,
    // which would otherwise leave the row with a dangling cell.
    delete m_cells[nCell];
    m_cells[nCell] = nullptr;
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    // One side that is too long is enough: a 100 by 20 brush is reduced in a 64 by 64 cell.
    // Fitting is requested in that case alone, so a small brush is never enlarged.
    const bool tooLarge = client.Width() < boxWidth || client.Height() < boxHeight;
    auto *cell = new CPixStoreBitmap(mask, nullptr, client.Width(), client.Height(), RGB(255, 255, 255), TRUE,
                                     tooLarge ? TRUE : FALSE, nullptr);
    m_cells[nCell] = cell;
    // The count is the highest cell built plus one, not the number of cells filled: building cell
    // 4 and then cell 2 leaves it at 5.
    if (nCell >= m_nCount)
        m_nCount = nCell + 1;
    if (!tooLarge)
        return;
    // The size the reduced brush really has, over it in cyan.
    const float whole = std::isfinite(brushSize) ? std::trunc(brushSize) : 0.0f;
    // 45.7 is printed as "45". A size that is not finite, or is 1e15 and above, prints "0", since
    // converting a float outside the integer's range is undefined.
    const std::string text = std::to_string(static_cast<long long>(std::fabs(whole) < 1.0e15f ? whole : 0.0f));
    // The text is drawn into the thumbnail's own bitmap and so appears wherever the cell is drawn.
    CDC dc(*cell->GetSafeHandle());
    dc.SetTextColor(RGB(0, 255, 255));
    const CSize extent = dc.GetTextExtent(text);
    dc.TextOut((client.Width() - extent.cx) / 2, (client.Height() - extent.cy) / 2, text);
}
