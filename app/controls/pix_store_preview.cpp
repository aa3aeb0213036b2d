// The live preview of a store: its image is the store's stored size,
// refreshed on demand and stretched into the destination rectangle.
#include "app/controls/pix_store_preview.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_bitmap.h"
#include "foundation/error_slots.h"
#include "pixels/pix_store.h"

#include <new>

using control_drawing::BUTTON_FACE;

// Both outputs are written only once the parent and its item are found, so a FALSE leaves the
// caller's rectangle and style as they were.
BOOL AfxTakeItemPlace(CWnd *pParent, UINT nID, CRect *pPlace, DWORD *pStyle)
{
    if (pParent == nullptr)
        return FALSE;
    CWnd *item = pParent->GetDlgItem(int(nID));
    if (item == nullptr)
        return FALSE;
    *pStyle = item->GetStyle();
    *pPlace = AfxGetPlacement(item);
    // The new window takes the id at once; the item's window goes later.
    item->SetDlgCtrlID(0);
    item->DestroyWindow();
    return TRUE;
}

IMPLEMENT_DYNAMIC(CPixStorePreview, CStatic)

CPixStorePreview::CPixStorePreview() = default;
CPixStorePreview::~CPixStorePreview() = default;

WND_PEER *CPixStorePreview::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

CDIBSection *CPixStorePreview::SubclassItem(CWnd *pParent, UINT nID, PIX_STORE *store, BOOL bPrevious,
                                            BOOL bKeepSize, const CRect *pArea)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return nullptr;
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID))
        return nullptr;
    return SetPixStore(store, bPrevious, bKeepSize, pArea);
}

CDIBSection *CPixStorePreview::SetPixStore(PIX_STORE *store, BOOL bPrevious, BOOL bKeepSize, const CRect *pArea)
{
    if (store == nullptr)
        return m_hDIB.get();
    // Kept without ownership: UpdatePixels and CenterImage use the pointer later, so the store
    // must outlive the preview or be dropped first with Clear.
    m_pStore = store;
    m_bShowPrevious = bPrevious ? 1 : 0;
    // A store read from its file (a library's texture on a later start)
    // knows its box only once it is opened.
    store->open(FALSE);
    AfxCheckLibraryError();
    int32_t w = 0, h = 0;
    pix_store_pixels::storedSize(store, &w, &h);
    store->close(FALSE);
    AfxCheckLibraryError();
    // The layout is redone only for a new size or when there is no image; otherwise pArea and
    // bKeepSize are ignored and the destination stays as it is, even one set by CenterImage. An
    // empty store has no image, so it passes here on each call.
    if (w != m_nImageWidth || h != m_nImageHeight || m_hDIB == nullptr) {
        m_nImageWidth = w;
        m_nImageHeight = h;
        if (pArea != nullptr)
            m_rcArea = {0, 0, pArea->Width(), pArea->Height()};
        else
            GetClientRect(&m_rcArea);
        CRect fitted = m_rcArea;
        const int64_t aw = m_rcArea.Width(), ah = m_rcArea.Height();
        // An empty store has nothing to fit (and no size to divide by).
        if (!bKeepSize && w > 0 && h > 0) {
            // Compares h / w with ah / aw by cross products, in 64 bits so that they cannot
            // overflow. A 200 x 100 picture in a 100 x 100 area gives 10000 < 20000: it takes the
            // full width, shown is 50, and it lies from top 25 to bottom 75.
            if (int64_t(h) * aw < int64_t(w) * ah) {
                const int32_t shown = int32_t(int64_t(h) * aw / w);
                fitted.top = int32_t((ah - shown) / 2);
                fitted.bottom = fitted.top + shown;
            } else {
                const int32_t shown = int32_t(int64_t(w) * ah / h);
                fitted.left = int32_t((aw - shown) / 2);
                fitted.right = fitted.left + shown;
            }
        }
        m_nLeft = fitted.left;
        m_nTop = fitted.top;
        m_nRight = fitted.right;
        m_nBottom = fitted.bottom;
        // The old image goes before the new one is made, and the pointer into it goes too. Should
        // the allocation throw, the null m_hDIB sends the next SetPixStore through the layout
        // again.
        m_hDIB.reset();
        m_pBits = nullptr;
        if (w > 0 && h > 0) {
            // At four bytes a pixel the limit is 1 GiB: 16384 x 16384 still passes, one more row
            // throws.
            if (int64_t(w) * h > (int64_t(1) << 28))
                throw std::bad_alloc();
            m_hDIB = std::make_unique<CDIBSection>(w, h);
            m_pBits = m_hDIB->Bits();
        }
        Invalidate();
    }
    UpdatePixels();
    return m_hDIB.get();
}

void CPixStorePreview::UpdatePixels()
{
    if (m_pStore == nullptr)
        return;
    m_pStore->open(FALSE);
    AfxCheckLibraryError();
    if (m_pBits != nullptr) {
        int32_t w = 0, h = 0;
        pix_store_pixels::storedSize(m_pStore, &w, &h);
        // The store may have changed size since SetPixStore: a picture of
        // another size is not read into this image.
        if (w == m_nImageWidth && h == m_nImageHeight)
            pix_store_pixels::readStore(m_pStore, m_pBits, w, h, false, m_bShowPrevious != 0);
        // AfxCheckLibraryError throws on a failed read and would skip the close at the end, so the
        // store is closed here first.
        if (errorPending()) {
            NESTED_LEVEL cleanUp;
            m_pStore->close(FALSE);
            clearError();
        }
        AfxCheckLibraryError();
    }
    m_pStore->close(FALSE);
    AfxCheckLibraryError();
    Invalidate();
}

void CPixStorePreview::CenterImage()
{
    if (m_pStore == nullptr || !m_pStore->isSet())
        return;
    uint32_t w = 0, h = 0;
    m_pStore->viewSize(&w, &h);
    AfxCheckLibraryError();
    CRect client;
    GetClientRect(&client);
    // A picture larger than the client area in either direction keeps its present destination. A
    // 40 x 20 picture in a 100 x 60 client area goes to left 30, top 20.
    if (w <= uint32_t(client.Width()) && h <= uint32_t(client.Height())) {
        m_nLeft = (client.Width() - int32_t(w)) / 2;
        m_nTop = (client.Height() - int32_t(h)) / 2;
        m_nRight = m_nLeft + int32_t(w);
        m_nBottom = m_nTop + int32_t(h);
    }
}

void CPixStorePreview::ShrinkToImage()
{
    const CRect old = AfxGetPlacement(this);
    const int32_t w = m_nRight - m_nLeft, h = m_nBottom - m_nTop;
    // Half the difference goes to each side: a window 100 wide at left 10 with a destination 60
    // wide moves to left 30.
    const int32_t left = old.left + (old.Width() - w) / 2, top = old.top + (old.Height() - h) / 2;
    m_nLeft = m_nTop = 0;
    m_nRight = w;
    m_nBottom = h;
    MoveWindow(CRect{left, top, left + w, top + h});
    ShowWindow(SW_SHOW);
}

void CPixStorePreview::Clear(COLORREF color)
{
    m_crBackground = color == COLORREF(-1) ? BUTTON_FACE : color;
    // The destination keeps its old rectangle, but nothing is drawn without m_hDIB, and the next
    // store sets it anew.
    m_hDIB.reset();
    m_pBits = nullptr;
    m_nImageWidth = m_nImageHeight = 0;
    m_pStore = nullptr;
    Invalidate();
}

void CPixStorePreview::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    // What the erase leaves: the background colour, else the button face.
    pDC->FillSolidRect(client, m_crBackground != COLORREF(-1) ? m_crBackground : BUTTON_FACE);
    if (m_hDIB == nullptr)
        return;
    pix_store_pixels::stretchInto(pDC->Target(), GetDestination(), m_hDIB->Bits(), m_nImageWidth, 0, 0,
                                  m_nImageWidth, m_nImageHeight);
}
