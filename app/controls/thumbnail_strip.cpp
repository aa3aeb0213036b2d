// The thumbnail strip: slots side by side over a scroll bar band it draws
// itself, the selection kept in the items' selected flags, and the drag of
// the selection through thumbnail_drag.h.
#include "app/controls/thumbnail_strip.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/pix_store_preview.h"
#include "pixels/pix_store.h"

#include <algorithm>
#include <cstdlib>

using control_drawing::BUTTON_FACE;

// ---- the drop target

DROPEFFECT CThumbnailDropTarget::OnDragEnter(CWnd *, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    return m_pStrip != nullptr ? m_pStrip->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CThumbnailDropTarget::OnDragOver(CWnd *, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    return m_pStrip != nullptr ? m_pStrip->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

BOOL CThumbnailDropTarget::OnDrop(CWnd *, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    return m_pStrip != nullptr && m_pStrip->OnDrop(pDataObject, dropEffect, point);
}

// ---- the strip

IMPLEMENT_DYNAMIC(CThumbnailStrip, CWnd)

BEGIN_MESSAGE_MAP(CThumbnailStrip, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CThumbnailStrip::CThumbnailStrip() { m_items.reserve(10); }

// Revokes the drop target first, so that no drop can reach the strip while its items go. The items
// themselves are deleted only if the strip owns them; otherwise their owner must still do it.
CThumbnailStrip::~CThumbnailStrip()
{
    m_dropTarget.Revoke();
    for (CPixStoreBitmap *item : m_items)
        if (m_bOwnsItems)
            delete item;
    m_items.clear();
}

WND_PEER *CThumbnailStrip::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// Takes over the place and style of the dialog item nID and creates the strip there under the same
// id. The slot sizes are worked out here from the client area, and AddPicture, HitTest and
// painting rely on them, so this must come before pictures are added.
BOOL CThumbnailStrip::SubclassItem(UINT nID, CWnd *pParent, int nVisible, BOOL bReserved, BOOL bAcceptDrops,
                                   BOOL bAcceptOwnDrops, BOOL bOwnsItems, BOOL bMultipleSelection, BOOL bReserved2,
                                   UINT nFrameBitmapID, UINT nFrameMaskID, BOOL bCaptions, BOOL bHover)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID))
        return FALSE;
    m_bHover = bHover ? 1 : 0;
    m_bCaptions = bCaptions ? 1 : 0;
    m_nControlID = int32_t(nID);
    m_nVisible = std::max(nVisible, 1);
    CRect client;
    GetClientRect(&client);
    const int areaWidth = client.Width() - 2, areaHeight = client.Height() - 2;
    m_nScrollBarHeight = GetSystemMetrics(SM_CYHSCROLL);
    // With a client area of 322 by 100, four visible items and a 17-pixel scroll bar, a slot is
    // 320 / 4 = 80 wide and 98 - 17 = 81 high. A window too small gives 0, which AddPicture
    // refuses.
    m_nItemWidth = std::max(areaWidth / m_nVisible, 0);
    m_nItemHeight = std::max(areaHeight - m_nScrollBarHeight, 0);
    m_nFirstVisible = 0;
    // Scroll positions count from 1, so the position is m_nFirstVisible + 1; the range 1 to 1
    // stands for nothing to scroll.
    SetScrollRange(SB_HORZ, 1, 1, FALSE);
    SetScrollPos(SB_HORZ, 1, FALSE);
    m_bReserved = bReserved ? 1 : 0;
    m_bAcceptDrops = bAcceptDrops ? 1 : 0;
    m_bAcceptOwnDrops = bAcceptOwnDrops ? 1 : 0;
    m_bOwnsItems = bOwnsItems ? 1 : 0;
    m_bMultipleSelection = bMultipleSelection ? 1 : 0;
    m_bReserved2 = bReserved2 ? 1 : 0;
    m_bPressed = m_bDragging = 0;
    if (m_bHover)
        AfxSetMouseTracking(this, TRUE);
    if (nFrameBitmapID != 0 && nFrameMaskID != 0)
        SetFrameBitmaps(nFrameBitmapID, nFrameMaskID);
    if (m_bAcceptDrops || m_bAcceptOwnDrops) {
        m_dropTarget.m_pStrip = this;
        if (!m_dropTarget.Register(this))
            return FALSE;
    }
    return TRUE;
}

void CThumbnailStrip::SetFrameBitmaps(UINT nFrameBitmapID, UINT nMaskID)
{
    CBitmap mask;
    m_frameBitmap.DeleteObject();
    if (!m_frameBitmap.LoadBitmap(nFrameBitmapID & 0xFFFF) || !mask.LoadBitmap(nMaskID & 0xFFFF)) {
        m_frame.clear();
        m_nFrameWidth = m_nFrameHeight = 0;
        return;
    }
    SetFrameImages(&m_frameBitmap, &mask);
}

void CThumbnailStrip::SetFrameImages(CBitmap *pFrame, CBitmap *pMask)
{
    m_frame.clear();
    m_nFrameWidth = m_nFrameHeight = 0;
    const CDIBSection *frame = pFrame != nullptr ? pFrame->GetSafeHandle() : nullptr;
    const CDIBSection *mask = pMask != nullptr ? pMask->GetSafeHandle() : nullptr;
    if (frame == nullptr || mask == nullptr || frame->Width() != mask->Width() || frame->Height() != mask->Height())
        return;
    // When called from SetFrameBitmaps, pFrame is m_frameBitmap itself; deleting it here would
    // destroy the pixels still to be read below.
    if (pFrame != &m_frameBitmap) {
        m_frameBitmap.DeleteObject();
        m_frameBitmap.CreateBitmap(frame->Width(), frame->Height(), 1, 32, frame->Bits());
    }
    m_nFrameWidth = frame->Width();
    m_nFrameHeight = frame->Height();
    const size_t count = size_t(m_nFrameWidth) * size_t(m_nFrameHeight);
    m_frame.resize(count);
    // The frame's colours premultiplied by the mask's level (its blue),
    // the top byte the share of the picture that shows through.
    for (size_t i = 0; i < count; ++i) {
        // For a mask level of 128, a colour value of 200 is stored as 200 * 128 / 255 = 100 and
        // the top byte as 127. Level 255 leaves only the frame, level 0 only the picture.
        const uint32_t f = frame->Bits()[i], g = mask->Bits()[i] & 0xFF;
        uint32_t word = (255 - g) << 24;
        for (int shift = 0; shift < 24; shift += 8)
            word |= (((f >> shift) & 0xFF) * g / 255) << shift;
        m_frame[i] = word;
    }
}

BOOL CThumbnailStrip::AddPicture(PIX_STORE *store, const char *caption, int32_t value, int nPosition,
                                 BOOL bForceFit)
{
    if (store == nullptr)
        return FALSE;
    // Leaves a margin of 8 pixels in each direction, or 24 in height when captions need room: an
    // 80 by 81 slot with captions offers the picture 72 by 57.
    const int width = m_nItemWidth - 8, height = m_nItemHeight - (m_bCaptions ? 24 : 8);
    if (width <= 0 || height <= 0)
        return FALSE;
    BOOL reduce = TRUE;
    // A picture that already fits keeps its size: in a space of 72 by 57, 60 by 40 is left alone
    // while 100 by 40 is reduced. With bForceFit, or a store that is not set, the reduction is
    // asked for without this look.
    if (!bForceFit && store->isSet()) {
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        AfxCheckLibraryError();
        if (w <= uint32_t(width) && h <= uint32_t(height))
            reduce = FALSE;
    }
    const bool framed = !m_frame.empty();
    auto *item = new CPixStoreBitmap(store, nullptr, width, height, m_crBackground, FALSE, reduce,
                                     m_bCaptions ? caption : "", framed ? m_frame.data() : nullptr,
                                     framed ? m_nFrameWidth : 0, framed ? m_nFrameHeight : 0,
                                     framed ? &m_frameBitmap : nullptr);
    item->m_nValue = value;
    // The flag covers the whole strip, not this item: from here on, removal deletes items that
    // came in through InsertItem too.
    m_bOwnsItems = 1;
    return InsertItem(item, nPosition);
}

// A negative position, or one at or past the end, appends. The new item starts unselected, and the
// strip scrolls just far enough to show it: with four visible from item 0, an insert at 5 moves
// the first visible item to 5 - 4 + 1 = 2.
BOOL CThumbnailStrip::InsertItem(CPixStoreBitmap *pItem, int nPosition)
{
    if (pItem == nullptr)
        return FALSE;
    pItem->m_bSelected = 0;
    size_t index = m_items.size();
    if (nPosition >= 0 && size_t(nPosition) < m_items.size())
        index = size_t(nPosition);
    m_items.insert(m_items.begin() + std::ptrdiff_t(index), pItem);
    const int i = int(index);
    if (i < m_nFirstVisible)
        m_nFirstVisible = i;
    else if (i > m_nFirstVisible + m_nVisible - 1)
        m_nFirstVisible = i - m_nVisible + 1;
    // The range goes first, because painting derives the scroll thumb from it.
    UpdateScrollRange();
    Repaint();
    return TRUE;
}

CPixStoreBitmap *CThumbnailStrip::GetItem(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_items.size() ? m_items[size_t(nIndex)] : nullptr;
}

int CThumbnailStrip::FindItem(const char *text) const
{
    if (text == nullptr)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetName() == text)
            return int(i);
    return -1;
}

// Expects a valid index and leaves the scroll range and the repaint to the caller, so RemoveAll
// can drop many items and paint once. The first visible item is pulled back if a gap would open at
// the end: with ten items, four visible and the last four shown, dropping one moves it from 6 to
// 5.
void CThumbnailStrip::DropItem(size_t index)
{
    CPixStoreBitmap *item = m_items[index];
    m_items.erase(m_items.begin() + std::ptrdiff_t(index));
    if (m_bOwnsItems)
        delete item;
    // The strip keeps showing items after a removal at its end.
    m_nFirstVisible = std::max(0, std::min(m_nFirstVisible, GetCount() - m_nVisible));
}

BOOL CThumbnailStrip::RemoveAt(int nIndex)
{
    if (nIndex < 0 || size_t(nIndex) >= m_items.size())
        return FALSE;
    DropItem(size_t(nIndex));
    UpdateScrollRange();
    Repaint();
    return TRUE;
}

BOOL CThumbnailStrip::RemoveItem(const char *caption) { return RemoveAt(FindItem(caption)); }

void CThumbnailStrip::RemoveAll()
{
    while (!m_items.empty())
        DropItem(m_items.size() - 1);
    m_nFirstVisible = 0;
    SetScrollRange(SB_HORZ, 1, 1, FALSE);
    SetScrollPos(SB_HORZ, 1, FALSE);
    Repaint();
}

// Gives the outermost selected items, not a solid run: flags on 2 and 5 alone yield 2 and 5. With
// nothing selected both are -1 and the result is FALSE.
BOOL CThumbnailStrip::GetSelectionRange(int *pFirst, int *pLast) const
{
    *pFirst = *pLast = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->m_bSelected) {
            if (*pFirst < 0)
                *pFirst = int(i);
            *pLast = int(i);
        }
    return *pFirst >= 0;
}

// n counts selected items from 1, and anything below 1 is taken as 1. With fewer than n selected
// the result is null.
CPixStoreBitmap *CThumbnailStrip::GetSelectedItem(int n) const
{
    int seen = 0;
    for (CPixStoreBitmap *item : m_items)
        if (item->m_bSelected && ++seen >= std::max(n, 1))
            return item;
    return nullptr;
}

void CThumbnailStrip::SelectAll(BOOL bSelect)
{
    for (CPixStoreBitmap *item : m_items)
        item->m_bSelected = bSelect ? 1 : 0;
    Repaint();
}

// Adds to the selection without clearing other items, and reports it to the parent; SelectAll and
// DeselectItem change flags without a message.
void CThumbnailStrip::SelectItem(int nIndex)
{
    CPixStoreBitmap *item = GetItem(nIndex);
    if (item == nullptr)
        return;
    item->m_bSelected = 1;
    Repaint();
    NotifyParent(WM_THUMBNAIL_SELECT, WPARAM(nIndex), LPARAM(nIndex));
}

void CThumbnailStrip::DeselectItem(int nIndex)
{
    if (CPixStoreBitmap *item = GetItem(nIndex); item != nullptr) {
        item->m_bSelected = 0;
        Repaint();
    }
}

void CThumbnailStrip::SetScrollIndex(int nIndex)
{
    m_nFirstVisible = std::max(nIndex, 0);
    UpdateScrollRange();
    Repaint();
}

void CThumbnailStrip::SetScrollPosition(int nIndex)
{
    if (nIndex < 0)
        return;
    m_nFirstVisible = nIndex;
    SetScrollPos(SB_HORZ, nIndex + 1, TRUE);
    NotifyParent(WM_THUMBNAIL_SCROLL, 0, 0);
}

void CThumbnailStrip::ScrollToStart()
{
    if (m_nFirstVisible <= 0)
        return;
    m_nFirstVisible = 0;
    SetScrollPos(SB_HORZ, 1, TRUE);
    NotifyParent(WM_THUMBNAIL_SCROLL, 0, 0);
}

// The highest position is the one that shows the last full set: ten items with four visible give 1
// to 7. With no more items than slots the range is 1 to 1 and ScrollThumbRect returns an empty
// thumb.
void CThumbnailStrip::UpdateScrollRange()
{
    SetScrollRange(SB_HORZ, 1, std::max(GetCount() - m_nVisible + 1, 1), FALSE);
    SetScrollPos(SB_HORZ, m_nFirstVisible + 1, TRUE);
}

// Returns -1 outside the client area, but checks neither the item count nor the scroll bar band,
// so Click compares the result with the count and the button handlers try ScrollBarClick first.
// With slots 80 wide and item 2 first, x = 170 gives 2 + 2 = 4.
int CThumbnailStrip::HitTest(int x, int y) const
{
    CRect client;
    GetClientRect(&client);
    if (x < client.left || x >= client.right || y < client.top || y >= client.bottom || m_nItemWidth <= 0)
        return -1;
    return m_nFirstVisible + (x - client.left) / m_nItemWidth;
}

CRect CThumbnailStrip::SlotRect(int nSlot) const
{
    const int left = 1 + nSlot * m_nItemWidth;
    return {left, 1, left + m_nItemWidth - 1, 1 + m_nItemHeight - 1};
}

CRect CThumbnailStrip::ScrollBarRect() const
{
    CRect client;
    GetClientRect(&client);
    return {1, client.bottom - 1 - m_nScrollBarHeight, client.right - 1, client.bottom - 1};
}

// SendMessage returns only after the parent has handled the message, so OnDrop may pass the
// address of a local record.
void CThumbnailStrip::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->SendMessage(message, wParam, lParam);
}

void CThumbnailStrip::Repaint()
{
    Invalidate();
    UpdateWindow();
}

// ---- painting

void CThumbnailStrip::DrawScrollBar(CDC *pDC)
{
    const CRect bar = ScrollBarRect();
    if (bar.Width() <= 0 || bar.Height() <= 0)
        return;
    pDC->FillSolidRect(bar, control_drawing::BUTTON_LIGHT);
    const int h = bar.Height();
    const CRect leftArrow{bar.left, bar.top, bar.left + h, bar.bottom};
    const CRect rightArrow{bar.right - h, bar.top, bar.right, bar.bottom};
    for (const CRect &arrow : {leftArrow, rightArrow}) {
        pDC->FillSolidRect(arrow, BUTTON_FACE);
        picture_drawing::drawRaisedEdge(pDC, arrow);
    }
    const int mid = bar.top + h / 2, reach = std::max(h / 4, 1);
    picture_drawing::fillTriangle(pDC, {leftArrow.left + h / 2 - reach / 2, mid},
                                  {leftArrow.left + h / 2 + reach / 2, mid - reach},
                                  {leftArrow.left + h / 2 + reach / 2, mid + reach}, RGB(0, 0, 0));
    picture_drawing::fillTriangle(pDC, {rightArrow.left + h / 2 + reach / 2, mid},
                                  {rightArrow.left + h / 2 - reach / 2, mid - reach},
                                  {rightArrow.left + h / 2 - reach / 2, mid + reach}, RGB(0, 0, 0));
    const CRect thumb = ScrollThumbRect();
    if (thumb.Width() > 0) {
        pDC->FillSolidRect(thumb, BUTTON_FACE);
        picture_drawing::drawRaisedEdge(pDC, thumb);
    }
}

CRect CThumbnailStrip::ScrollThumbRect() const
{
    const CRect bar = ScrollBarRect();
    const int h = bar.Height();
    const int trackLeft = bar.left + h, trackWidth = bar.Width() - 2 * h;
    int lowest = 1, highest = 1;
    SCROLLINFO info;
    GetScrollInfo(SB_HORZ, &info);
    lowest = info.nMin;
    highest = info.nMax;
    const int positions = highest - lowest + 1;
    // A single position has no thumb, which also keeps positions - 1 below from being zero.
    if (trackWidth <= 0 || positions <= 1)
        return {};
    // The width is at least the bar's height, so the thumb stays easy to hit in a long list. A
    // track of 286 with seven positions gives a thumb of 40 and a travel of 246, so position 7
    // ends exactly at the right arrow.
    const int thumbWidth = std::max(trackWidth / positions, h);
    const int travel = trackWidth - thumbWidth;
    const int left = trackLeft + (info.nPos - lowest) * travel / (positions - 1);
    return {left, bar.top, left + thumbWidth, bar.bottom};
}

void CThumbnailStrip::OnPaintDC(CDC *pDC)
{
    CFont font("Tahoma", -12, FW_NORMAL);
    CFont *before = pDC->SelectObject(&font);
    pDC->SetMapMode(MM_TEXT);
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, BUTTON_FACE);
    const int count = GetCount();
    int slot = 0;
    if (count > 0) {
        // The end of the list may come before the last slot: with four visible, five items and
        // item 2 first, slots 0 to 2 are filled and the fourth stays empty.
        const int last = std::min(count - 1, m_nFirstVisible + m_nVisible - 1);
        for (int i = m_nFirstVisible; i <= last && i >= 0; ++i, ++slot) {
            CPixStoreBitmap *item = m_items[size_t(i)];
            CRect r = SlotRect(slot);
            r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            pDC->FillSolidRect(r, BUTTON_FACE);
            control_drawing::frameRect(pDC, r, item->m_bSelected ? RGB(255, 0, 0) : RGB(0, 0, 0));
            r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            const CSize size = item->GetSize();
            item->Draw(pDC, r.left + (r.Width() - size.cx) / 2, r.top + 1);
            const std::string caption = m_strCaptionPrefix + item->GetName();
            if (!caption.empty()) {
                const CSize text = pDC->GetTextExtent(caption);
                pDC->SetTextColor(RGB(0, 0, 0));
                pDC->TextOut(std::max(r.left, r.left + (r.Width() - text.cx) / 2), r.bottom - text.cy - 1,
                             caption);
            }
        }
    }
    DrawScrollBar(pDC);
    pDC->SelectObject(before);
}

// ---- the mouse

BOOL CThumbnailStrip::Click(UINT nFlags, CPoint point)
{
    m_bPressed = m_bDragging = 0;
    const int count = GetCount();
    if (count == 0)
        return FALSE;
    const int clicked = HitTest(point.x, point.y);
    if (clicked < 0 || clicked >= count)
        return FALSE;
    int first = clicked, last = clicked;
    if ((nFlags & MK_SHIFT) && m_bMultipleSelection) {
        // The run from the nearest selected item before the clicked one up
        // to it, everything before it cleared; without one, from the
        // clicked item up to the next selected item after it, or to the
        // end.
        bool inRun = false, seenClicked = false;
        // With 2 selected, a shift-click on 5 selects 2 to 5; with 2 and 4 selected, a click on 6
        // clears 2 and 3 and selects 4 to 6. With only 7 selected, a click on 3 selects 3 to 7. A
        // loop that stops early leaves later items as they were.
        for (int i = 0; i < count; ++i) {
            CPixStoreBitmap *item = m_items[size_t(i)];
            if (i == clicked) {
                if (inRun)
                    break;
                inRun = seenClicked = true;
                last = i;
            } else if (seenClicked) {
                last = i;
            }
            if (item->m_bSelected) {
                if (seenClicked)
                    break;
                if (!seenClicked) {
                    // A nearer selected item starts the run again.
                    for (int j = inRun ? first : i; j < i; ++j)
                        m_items[size_t(j)]->m_bSelected = 0;
                    inRun = true;
                    first = i;
                }
            }
            item->m_bSelected = inRun ? 1 : 0;
        }
    } else {
        for (int i = 0; i < count; ++i)
            if (i != clicked)
                m_items[size_t(i)]->m_bSelected = 0;
    }
    m_items[size_t(clicked)]->m_bSelected = 1;
    Repaint();
    m_nFirstSelected = first;
    m_nLastSelected = last;
    m_ptPress = point;
    m_bPressed = 1;
    // Capturing the mouse brings the button release here even when it happens outside the strip.
    SetCapture();
    return TRUE;
}

// Returns TRUE for any point in the band, the thumb included, so the caller does not treat the
// click as one on the item above. SB_ENDSCROLL serves as the mark for no movement.
BOOL CThumbnailStrip::ScrollBarClick(CPoint point)
{
    const CRect bar = ScrollBarRect();
    if (point.y < bar.top || point.y >= bar.bottom || point.x < bar.left || point.x >= bar.right)
        return FALSE;
    const int h = bar.Height();
    const CRect thumb = ScrollThumbRect();
    UINT code = SB_ENDSCROLL;
    if (point.x < bar.left + h)
        code = SB_LINEUP;
    else if (point.x >= bar.right - h)
        code = SB_LINEDOWN;
    else if (thumb.Width() > 0 && point.x < thumb.left)
        code = SB_PAGEUP;
    else if (thumb.Width() > 0 && point.x >= thumb.right)
        code = SB_PAGEDOWN;
    if (code != SB_ENDSCROLL)
        SendMessage(WM_HSCROLL, WPARAM(code), 0);
    return TRUE;
}

void CThumbnailStrip::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (ScrollBarClick(point))
        return;
    Click(nFlags, point);
}

void CThumbnailStrip::OnMouseMove(UINT, CPoint point)
{
    if (m_items.empty())
        return;
    if (!m_bPressed) {
        CRect client;
        GetClientRect(&client);
        // The hover message carries the slot number, counted from the left edge, not the item
        // index; m_nFirstVisible is not added.
        if (m_bHover && m_nItemWidth > 0 && point.x >= client.left && point.x < client.right &&
            point.y >= client.top && point.y < client.bottom)
            NotifyParent(WM_THUMBNAIL_HOVER, WPARAM((point.x - client.left) / m_nItemWidth), LPARAM(-1));
        return;
    }
    if (m_bDragging)
        return;
    // Movement of up to 2 pixels still counts as a click; 3 in either direction start the drag.
    if (std::abs(point.x - m_ptPress.x) <= 2 && std::abs(point.y - m_ptPress.y) <= 2)
        return;
    CPixStoreBitmap *first = GetItem(m_nFirstSelected);
    if (first == nullptr)
        return;
    const THUMBNAIL_DRAG_RECORD record{m_nControlID, m_nFirstSelected, m_nLastSelected, first->GetId()};
    // Set before the drag runs, because the call returns only when the drag is over, and
    // OnDragEnter, OnDragOver and OnDrop read the flag meanwhile to recognise the strip's own
    // drag.
    m_bDragging = 1;
    SetCapture();
    const DROPEFFECT effect = AfxRunThumbnailDrag(record);
    m_bDragging = m_bPressed = 0;
    ReleaseCapture();
    // A drag that ended without a drop being taken is reported as a selection, as a plain click
    // would be.
    if (effect == DROPEFFECT_NONE)
        NotifyParent(WM_THUMBNAIL_SELECT, WPARAM(m_nFirstSelected), LPARAM(m_nLastSelected));
}

void CThumbnailStrip::OnLButtonUp(UINT, CPoint)
{
    if (!m_bPressed)
        return;
    m_bPressed = 0;
    ReleaseCapture();
    // The selection is reported on release rather than on press; during a drag that report is left
    // to OnMouseMove.
    if (m_bDragging) {
        m_bDragging = 0;
        return;
    }
    NotifyParent(WM_THUMBNAIL_SELECT, WPARAM(m_nFirstSelected), LPARAM(m_nLastSelected));
}

void CThumbnailStrip::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (ScrollBarClick(point))
        return;
    Click(nFlags, point);
    // Click sets m_bPressed only when it hit an item. Clearing it again below keeps the following
    // button release from sending a select message after the double click.
    if (!m_bPressed)
        return;
    m_bPressed = 0;
    ReleaseCapture();
    NotifyParent(WM_THUMBNAIL_DBLCLK, WPARAM(m_nFirstSelected), LPARAM(m_nLastSelected));
}

void CThumbnailStrip::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *)
{
    const int count = GetCount();
    if (count == 0)
        return;
    const int before = m_nFirstVisible;
    switch (nSBCode) {
    case SB_LINEUP:
        m_nFirstVisible = std::max(m_nFirstVisible - 1, 0);
        break;
    // Moves only while items lie past the last slot: with ten items and four visible it stops at
    // 6.
    case SB_LINEDOWN:
        if (m_nFirstVisible + m_nVisible < count)
            ++m_nFirstVisible;
        break;
    case SB_PAGEUP:
        m_nFirstVisible = std::max(m_nFirstVisible - m_nVisible, 0);
        break;
    case SB_PAGEDOWN:
        if (m_nFirstVisible + m_nVisible < count)
            m_nFirstVisible += m_nVisible;
        break;
    case SB_THUMBPOSITION:
        m_nFirstVisible = std::clamp(int(nPos) - 1, 0, count - 1);
        break;
    default:
        break;
    }
    if (m_nFirstVisible != before)
        Repaint();
    SetScrollPos(SB_HORZ, m_nFirstVisible + 1, TRUE);
    NotifyParent(WM_THUMBNAIL_SCROLL, 0, 0);
}

// ---- the drop side

DROPEFFECT CThumbnailStrip::OnDragEnter(COleDataObject *pDataObject, DWORD, CPoint)
{
    // While m_bDragging is set the drag is this strip's own and needs m_bAcceptOwnDrops as well.
    if (!m_bAcceptDrops || (m_bDragging && !m_bAcceptOwnDrops))
        return DROPEFFECT_NONE;
    return AfxOffersThumbnail(pDataObject) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

DROPEFFECT CThumbnailStrip::OnDragOver(COleDataObject *, DWORD, CPoint)
{
    if (!m_bAcceptDrops || (m_bDragging && !m_bAcceptOwnDrops))
        return DROPEFFECT_NONE;
    return DROPEFFECT_MOVE;
}

BOOL CThumbnailStrip::OnDrop(COleDataObject *pDataObject, DROPEFFECT, CPoint point)
{
    if (m_bDragging)
        return m_bAcceptOwnDrops ? TRUE : FALSE;
    THUMBNAIL_DRAG_RECORD record;
    if (!AfxTakeThumbnailDrop(pDataObject, &record))
        return FALSE;
    // The record lives only for the duration of the call, so the parent must copy what it keeps.
    // The target index may be -1, or lie past the last item when the drop hits an empty slot.
    NotifyParent(WM_THUMBNAIL_DROP, WPARAM(&record), LPARAM(HitTest(point.x, point.y)));
    return TRUE;
}
