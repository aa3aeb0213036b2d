// Bitmap push buttons: a picker that opens a grid of bitmaps beside
// itself, and a two-state toggle.  Both draw their face themselves in the
// place of a button item.
#include "app/controls/bitmap_buttons.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/slider_bar.h"

#include <algorithm>

using control_drawing::BUTTON_FACE;

namespace {

constexpr UINT VK_SPACE_KEY = 0x20;

// The face: the button's edge and its bitmap in the middle.
void paintFace(CDC *pDC, const CRect &client, const CDIBSection *face, bool pushed)
{
    pDC->FillSolidRect(client, BUTTON_FACE);
    if (pushed)
        picture_drawing::drawSunkenEdge(pDC, client);
    else
        picture_drawing::drawRaisedEdge(pDC, client);
    if (face == nullptr)
        return;
    // The cast is needed to put a CDC over the image; here it serves just as the source of the
    // copy.
    CDIBSection &image = const_cast<CDIBSection &>(*face);
    CDC source(image);
    // A pushed face moves one pixel right and down. In a 30 by 30 client a 20 by 20 bitmap sits at
    // (5, 5), or at (6, 6) when pushed.
    const int shift = pushed ? 1 : 0;
    pDC->BitBlt((client.Width() - image.Width()) / 2 + shift, (client.Height() - image.Height()) / 2 + shift,
                image.Width(), image.Height(), &source, 0, 0, SRCCOPY);
}

// Posts instead of sending, so the parent acts after the button's own handler has returned. The
// high word is 0, the code of a plain click.
void postCommand(CWnd *button)
{
    if (CWnd *parent = button->GetParent(); parent != nullptr)
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(UINT(button->GetDlgCtrlID()), 0), LPARAM(button));
}

} // namespace

// ---- CBitmapPickerButton

IMPLEMENT_DYNAMIC(CBitmapPickerButton, CButton)

BEGIN_MESSAGE_MAP(CBitmapPickerButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_BITMAP_GRID_PICK, OnPopupPick)
END_MESSAGE_MAP()

CBitmapPickerButton::CBitmapPickerButton() = default;
CBitmapPickerButton::~CBitmapPickerButton() = default;

WND_PEER *CBitmapPickerButton::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CBitmapPickerButton::SubclassItem(UINT nID, CWnd *pParent, const uintptr_t *pEntries, int nSelected, BOOL bIds,
                                       int nColumns, const uintptr_t *pAlternates)
{
    // Checked before the item's place is taken, so a call without entries leaves the dialog's item
    // alone. It also means that TakeEntries below finds at least one entry.
    if (pEntries == nullptr || pEntries[0] == 0)
        return FALSE;
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID))
        return FALSE;
    m_nID = nID;
    GetClientRect(&m_rcClient);
    m_nColumns = std::max(nColumns, 1);
    if (!TakeEntries(pEntries, nSelected, bIds, pAlternates))
        return FALSE;
    if (pAlternates != nullptr) {
        // The cells are the selected entry's bitmap with a margin.
        CSize size{0, 0};
        if (bIds) {
            CBitmap probe;
            if (probe.LoadBitmap(UINT(m_entries[m_nSelected] & 0xFFFF)))
                size = probe.GetSize();
        } else if (auto *bitmap = reinterpret_cast<CBitmap *>(m_entries[m_nSelected]); bitmap != nullptr) {
            size = bitmap->GetSize();
        }
        // Four pixels on each side: a 16 by 16 bitmap gives cells of 24 by 24. If the bitmap
        // cannot be loaded, the size stays 0 and the cells are 8 by 8.
        m_nCellWidth = size.cx + 8;
        m_nCellHeight = size.cy + 8;
    } else {
        // Without alternates a cell is as large as the button's client area.
        m_nCellWidth = m_rcClient.Width();
        m_nCellHeight = m_rcClient.Height();
    }
    return TRUE;
}

BOOL CBitmapPickerButton::SetBitmaps(const uintptr_t *pEntries, int nSelected, BOOL bIds,
                                     const uintptr_t *pAlternates)
{
    return TakeEntries(pEntries, nSelected, bIds, pAlternates);
}

// Copies the list into the button's own arrays, so the caller's arrays need not outlive the call.
// With no entries it returns before changing anything, and the former list stays in use.
BOOL CBitmapPickerButton::TakeEntries(const uintptr_t *pEntries, int nSelected, BOOL bIds,
                                      const uintptr_t *pAlternates)
{
    if (pEntries == nullptr)
        return FALSE;
    int count = 0;
    while (count < MAX_ENTRIES && pEntries[count] != 0)
        ++count;
    if (count == 0)
        return FALSE;
    m_nCount = count;
    // The zeros after the last entry matter: the popup is given m_entries without a count and
    // stops at the first 0, or after 100.
    std::fill(std::begin(m_entries), std::end(m_entries), uintptr_t(0));
    std::copy(pEntries, pEntries + count, m_entries);
    std::fill(std::begin(m_alternates), std::end(m_alternates), uintptr_t(0));
    // Reads all 100 alternates whatever the count is, since a 0 here means "no alternate" and not
    // the end of the list. The caller's array must be that long.
    if (pAlternates != nullptr)
        for (int i = 0; i < MAX_ENTRIES; ++i)
            m_alternates[i] = pAlternates[i];
    m_bIds = bIds ? 1 : 0;
    // An index outside the list falls back to the first entry: with 5 entries, 5 becomes 0.
    m_nSelected = nSelected >= 0 && nSelected < count ? nSelected : 0;
    ShowEntry(m_nSelected);
    return TRUE;
}

// Prefers the alternate to the entry of the same index. With ids the bitmap is loaded into
// m_shown, which the button owns. With pointers m_pFace refers to the caller's bitmap, which must
// therefore live as long as it is shown.
void CBitmapPickerButton::ShowEntry(int nIndex)
{
    const uintptr_t image = m_alternates[nIndex] != 0 ? m_alternates[nIndex] : m_entries[nIndex];
    if (m_bIds) {
        m_shown.DeleteObject();
        m_shown.LoadBitmap(UINT(image & 0xFFFF));
        m_pFace = m_shown.GetSafeHandle();
    } else {
        auto *bitmap = reinterpret_cast<CBitmap *>(image);
        m_pFace = bitmap != nullptr ? bitmap->GetSafeHandle() : nullptr;
    }
    if (IsWindow())
        Invalidate();
}

const CDIBSection *CBitmapPickerButton::GetFace() const { return m_pFace; }

// Ignores an index outside the list and posts no command; OnPopupPick adds that for a pick by the
// user.
void CBitmapPickerButton::SetSelection(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    m_nSelected = nIndex;
    ShowEntry(nIndex);
    UpdateWindow();
}

void CBitmapPickerButton::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    // The button looks pushed while its popup is open, but not once the popup has become a palette
    // of its own.
    paintFace(pDC, client, m_pFace, m_popup.IsWindow() && !m_popup.IsTornOff());
}

void CBitmapPickerButton::OnLButtonDown(UINT, CPoint)
{
    if (AfxFocusedEditRejects(GetParent(), 0, 0))
        return;
    CRect screen;
    GetClientRect(&screen);
    ClientToScreen(&screen);
    // The 2 pixels match the popup's border, so its cells line up with the button. For a button at
    // (100, 50) to (140, 74) on the screen, one column opens below at (98, 72), and several open
    // to the right at (138, 48).
    const int x = m_nColumns == 1 ? screen.left - 2 : screen.right - 2;
    const int y = m_nColumns == 1 ? screen.bottom - 2 : screen.top - 2;
    m_popup.Create("Brushes", FALSE, 0, 1, m_nColumns, m_nCellWidth + 1, m_nCellHeight + 1, x, y, m_entries, this,
                   m_bIds);
}

// The popup takes the capture as it opens, so the release that picks a cell goes there. Nothing is
// left to do here.
void CBitmapPickerButton::OnLButtonUp(UINT, CPoint) {}

// The selection changes before the command is posted, so the parent's handler already reads the
// new one. Picking the entry already selected posts the command too.
LRESULT CBitmapPickerButton::OnPopupPick(WPARAM, LPARAM lParam)
{
    SetSelection(int(lParam));
    postCommand(this);
    return 0;
}

// ---- CBitmapToggleButton

IMPLEMENT_DYNAMIC(CBitmapToggleButton, CButton)

BEGIN_MESSAGE_MAP(CBitmapToggleButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CBitmapToggleButton::CBitmapToggleButton() = default;
CBitmapToggleButton::~CBitmapToggleButton() = default;

WND_PEER *CBitmapToggleButton::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CBitmapToggleButton::SubclassItem(UINT nID, CWnd *pParent)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    return CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID);
}

void CBitmapToggleButton::LoadState()
{
    m_pBitmap = std::make_unique<CBitmap>();
    // Any state other than 0 counts as down. When the bitmap cannot be loaded the pointer is
    // dropped, and the face shows just the edge.
    if (!m_pBitmap->LoadBitmap(m_nState ? m_nDownID : m_nUpID))
        m_pBitmap.reset();
    if (IsWindow())
        Invalidate();
}

void CBitmapToggleButton::SetBitmaps(UINT nUpID, UINT nDownID, int nState)
{
    m_nUpID = nUpID;
    m_nDownID = nDownID;
    m_nState = nState;
    LoadState();
}

void CBitmapToggleButton::SetState(int nState)
{
    m_nState = nState;
    LoadState();
}

// Shared by the mouse and the space bar. The state is switched before the command is posted, so
// the parent reads the new one. The capture is released only if the button holds it, as a toggle
// by key takes none.
void CBitmapToggleButton::Toggle()
{
    m_nState = m_nState ? 0 : 1;
    LoadState();
    postCommand(this);
    if (GetCapture() == this)
        ReleaseCapture();
}

void CBitmapToggleButton::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    // The sunken edge follows the held mouse button, not the state; the state shows in the choice
    // of bitmap.
    paintFace(pDC, client, m_pBitmap != nullptr ? m_pBitmap->GetSafeHandle() : nullptr, m_bPressed != 0);
}

void CBitmapToggleButton::OnLButtonDown(UINT, CPoint)
{
    // Asked before SetFocus, while the edit in question still has the focus.
    if (AfxFocusedEditRejects(GetParent(), 0, 0))
        return;
    m_bPressed = 1;
    SetFocus();
    SetCapture();
    Invalidate();
}

// Only a press the button took toggles it on release: a press refused
// while another edit corrects itself leaves the button as it was.
void CBitmapToggleButton::OnLButtonUp(UINT, CPoint)
{
    if (!m_bPressed)
        return;
    // Cleared first, so the repaint that Toggle asks for draws the raised edge. The release point
    // is not looked at: with the capture held, a release off the button toggles as well.
    m_bPressed = 0;
    Toggle();
}

void CBitmapToggleButton::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_SPACE_KEY)
        Toggle();
}
