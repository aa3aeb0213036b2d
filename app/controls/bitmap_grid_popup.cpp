// The bitmap grid popup: cells of bitmaps in a popup window that follows
// the held mouse button, picks on release, and may be torn off into a
// floating palette.
#include "app/controls/bitmap_grid_popup.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"

#include <algorithm>
#include <chrono>

using control_drawing::BUTTON_FACE;

namespace {

// Milliseconds cut to 32 bits. The count may wrap, but an unsigned difference stays right across
// it: from 0xFFFFFF00 to 0x00000100 is 512.
uint32_t popupTickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The window's rectangle on the screen.
CRect screenRectOf(const CWnd *pWnd)
{
    CRect r;
    if (pWnd == nullptr || !pWnd->IsWindow())
        return r;
    pWnd->GetClientRect(&r);
    pWnd->ClientToScreen(&r);
    return r;
}

// The right and bottom edges are outside, so two rectangles side by side never both hold a point.
bool pointInRect(const CRect &r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

} // namespace

IMPLEMENT_DYNAMIC(CBitmapGridPopup, CWnd)

BEGIN_MESSAGE_MAP(CBitmapGridPopup, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    {WM_RBUTTONDOWN, 0, 0, 0, AfxSig_mouse,
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &CBitmapGridPopup::OnLButtonDown)},
    {WM_RBUTTONUP, 0, 0, 0, AfxSig_mouse,
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &CBitmapGridPopup::OnLButtonUp)},
END_MESSAGE_MAP()

CBitmapGridPopup::CBitmapGridPopup() = default;
CBitmapGridPopup::~CBitmapGridPopup() = default;

WND_PEER *CBitmapGridPopup::CreatePeer(CWnd *) { return AfxCreateMousePeer(this, nullptr); }

// Builds the window and its images, then takes the capture, so that the button held since the
// press on the owner goes on steering the popup. The window is made before the images; a failure
// there returns before the old images are touched.
BOOL CBitmapGridPopup::Create(const char *lpszTitle, BOOL bTearOff, int nInitialCell, int nCode, int nColumns,
                              int nCellWidth, int nCellHeight, int x, int y, const uintptr_t *pEntries,
                              CWnd *pOwner, BOOL bIds)
{
    if (pEntries == nullptr)
        return FALSE;
    int count = 0;
    while (count < 100 && pEntries[count] != 0)
        ++count;
    if (count == 0 || nCellWidth <= 0 || nCellHeight <= 0)
        return FALSE;
    // The window of an earlier press may still be on its way out.
    if (m_peer != nullptr)
        DropPeer();
    m_entries.assign(pEntries, pEntries + count);
    m_nCount = int16_t(count);
    m_nColumns = std::clamp(nColumns, 1, count);
    // Rounded up, so a last row that is not full still counts: 10 entries in 4 columns make (10 +
    // 3) / 4 = 3 rows.
    m_nRows = (count + m_nColumns - 1) / m_nColumns;
    m_nCellWidth = nCellWidth;
    m_nCellHeight = nCellHeight;
    m_pOwner = pOwner;
    m_bTearOff = bTearOff ? 1 : 0;
    m_nInitialCell = nInitialCell;
    m_nCode = nCode;
    // The 4 is a border of 2 pixels on each side. Four columns and three rows of 25 by 25 cells
    // make a window of 104 by 79.
    const CRect window{x, y, x + nCellWidth * m_nColumns + 4, y + nCellHeight * m_nRows + 4};
    if (!CWnd::Create(nullptr, window, WS_POPUP))
        return FALSE;
    SetWindowText(lpszTitle != nullptr ? lpszTitle : "");
    // The images: every entry's bitmap at the first one's size; an entry
    // that cannot be loaded stays blank.
    std::vector<CBitmap> loaded(static_cast<size_t>(count));
    std::vector<CBitmap *> bitmaps(size_t(count), nullptr);
    m_disabled.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        if (bIds) {
            // The blank id marks a cell that HitTest refuses. With pointers no cell is disabled
            // this way.
            m_disabled[size_t(i)] = m_entries[size_t(i)] == BITMAP_GRID_BLANK_ID ? 1 : 0;
            if (loaded[size_t(i)].LoadBitmap(UINT(m_entries[size_t(i)] & 0xFFFF)))
                bitmaps[size_t(i)] = &loaded[size_t(i)];
        } else {
            bitmaps[size_t(i)] = reinterpret_cast<CBitmap *>(m_entries[size_t(i)]);
        }
    }
    // The first bitmap sets the size for all; without one, 1 by 1 stands in.
    const CSize first = bitmaps[0] != nullptr ? bitmaps[0]->GetSize() : CSize{1, 1};
    m_nImageWidth = std::max(first.cx, 1);
    m_nImageHeight = std::max(first.cy, 1);
    m_images.DeleteImageList();
    m_images.Create(m_nImageWidth, m_nImageHeight, ILC_COLOR24, count, 10);
    CBitmap blank;
    blank.CreateBitmap(m_nImageWidth, m_nImageHeight, 1, 32, nullptr);
    {
        CDC dc(*blank.GetSafeHandle());
        dc.FillSolidRect({0, 0, m_nImageWidth, m_nImageHeight}, BUTTON_FACE);
    }
    for (int i = 0; i < count; ++i) {
        CBitmap *image = bitmaps[size_t(i)];
        // A bitmap of another size is replaced by the blank as well. One image is added per entry,
        // because DrawCell uses the cell's index as the image's index.
        if (image == nullptr || image->GetSafeHandle() == nullptr || image->GetSize().cx != m_nImageWidth ||
            image->GetSize().cy != m_nImageHeight)
            image = &blank;
        m_images.Add(image, CLR_NONE);
    }
    m_nState = OPENED;
    m_nHotCell = -1;
    m_bPressed = 0;
    m_bButtonDown = 0;
    ShowWindow(SW_SHOW);
    // From here on the moves and the release come to the popup, wherever the pointer is.
    SetCapture();
    return TRUE;
}

void CBitmapGridPopup::PostNcDestroy()
{
    m_images.DeleteImageList();
    m_nState = OPENED;
}

BOOL CBitmapGridPopup::IsCellDisabled(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_disabled.size() && m_disabled[size_t(nIndex)] != 0;
}

// Cells run row by row from the 2-pixel border. With 4 columns of 25 by 25, cell 5 is column 1 of
// row 1 and starts at (27, 27).
CRect CBitmapGridPopup::CellRect(int nIndex) const
{
    const int left = 2 + m_nCellWidth * (nIndex % m_nColumns), top = 2 + m_nCellHeight * (nIndex / m_nColumns);
    return {left, top, left + m_nCellWidth, top + m_nCellHeight};
}

// Only points on the cells count: the border and the blank cells after
// the last entry are gaps.
int CBitmapGridPopup::HitTest(int x, int y) const
{
    const int cx = x - 2, cy = y - 2;
    // Negative offsets must be refused before the division, which rounds towards zero: -1 / 25 is
    // 0 and would hit the first cell.
    if (cx < 0 || cy < 0 || m_nCellWidth <= 0 || m_nCellHeight <= 0 || cx >= m_nCellWidth * m_nColumns ||
        cy >= m_nCellHeight * m_nRows)
        return -1;
    // The reverse of CellRect. With 10 entries in 4 columns of 25 by 25, the point (30, 60) gives
    // row 2, column 1, cell 9. The point (60, 60) gives 10, past the last entry, and so a gap.
    const int index = (cy / m_nCellHeight) * m_nColumns + cx / m_nCellWidth;
    if (index >= m_nCount || IsCellDisabled(index))
        return -1;
    return index;
}

// Repaints only when the hot cell changes. An index outside the list clears it and returns FALSE,
// but asking for the value already held returns TRUE, even for -1.
BOOL CBitmapGridPopup::SetHotCell(int nIndex)
{
    if (nIndex == m_nHotCell)
        return TRUE;
    if (nIndex < 0 || nIndex >= m_nCount) {
        m_nHotCell = -1;
        Redraw();
        return FALSE;
    }
    m_nHotCell = nIndex;
    Redraw();
    return TRUE;
}

void CBitmapGridPopup::ClearHotCell()
{
    if (m_nHotCell < 0)
        return;
    m_nHotCell = -1;
    Redraw();
}

void CBitmapGridPopup::Redraw()
{
    if (IsWindow())
        Invalidate();
}

void CBitmapGridPopup::DrawCell(CDC *pDC, int nIndex, BOOL bSunken)
{
    const CRect cell = CellRect(nIndex);
    pDC->FillSolidRect(cell, BUTTON_FACE);
    if (bSunken)
        picture_drawing::drawSunkenEdge(pDC, cell);
    else
        picture_drawing::drawRaisedEdge(pDC, cell);
    // Places after the last entry get an edge but no image.
    if (nIndex >= m_nCount || !m_images.IsCreated())
        return;
    // Centres the image and moves it 2 pixels when sunken: a 16 by 16 image in a 26 by 26 cell is
    // drawn 5 pixels in, or 7.
    CPoint at{cell.left + (m_nCellWidth - m_nImageWidth) / 2, cell.top + (m_nCellHeight - m_nImageHeight) / 2};
    if (bSunken) {
        at.x += 2;
        at.y += 2;
    }
    m_images.Draw(pDC, nIndex, at, ILD_NORMAL);
}

void CBitmapGridPopup::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, RGB(192, 192, 192));
    // The hot cell is drawn sunken, except in a palette while the button is held and the pointer
    // has slid off the cell.
    for (int i = 0; i < m_nRows * m_nColumns; ++i)
        DrawCell(pDC, i, i == m_nHotCell && (m_nState != FLOATING || m_bPressed || !m_bButtonDown));
}

BOOL CBitmapGridPopup::OverOwner(CPoint screen) const { return pointInRect(screenRectOf(m_pOwner), screen); }

// Moves the popup from state to state while the button is held. Reaching a cell turns OPENED into
// TRACKING. Leaving the window goes back to OPENED over the owner, or on to TEARING_OFF where that
// is allowed. Otherwise it stays TRACKING with no hot cell, and a release then picks nothing.
void CBitmapGridPopup::OnMouseMove(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    const bool inside = pointInRect(client, point);
    CPoint screen = point;
    ClientToScreen(&screen);
    switch (m_nState) {
    case OPENED:
        if (inside) {
            if (const int cell = HitTest(point.x, point.y); cell >= 0) {
                m_nState = TRACKING;
                SetHotCell(cell);
            }
        }
        break;
    case TRACKING:
        if (inside) {
            const int cell = HitTest(point.x, point.y);
            // On a gap the cell is -1, and SetHotCell then clears the hot cell.
            if (cell != m_nHotCell)
                SetHotCell(cell);
        } else {
            ClearHotCell();
            m_ptLast = screen;
            if (OverOwner(screen))
                m_nState = OPENED;
            else if (m_bTearOff)
                m_nState = TEARING_OFF;
        }
        break;
    case TEARING_OFF: {
        const CRect place = AfxGetPlacement(this);
        // Shifts the window by the pointer's way since the last move: from (200, 100) to (210, 95)
        // is 10 right and 5 up. Screen coordinates are needed, because client ones change as the
        // window moves under the pointer.
        MoveWindow({place.left + screen.x - m_ptLast.x, place.top + screen.y - m_ptLast.y,
                    place.right + screen.x - m_ptLast.x, place.bottom + screen.y - m_ptLast.y});
        m_ptLast = screen;
        break;
    }
    case FLOATING:
        if (!m_bButtonDown || m_nHotCell < 0)
            break;
        // Works like a push button: the hot cell stays the one pressed, and just its pressed look
        // comes and goes with the pointer.
        if (HitTest(point.x, point.y) == m_nHotCell) {
            if (!m_bPressed) {
                m_bPressed = 1;
                Redraw();
            }
        } else if (m_bPressed) {
            m_bPressed = 0;
            Redraw();
        }
        break;
    default:
        break;
    }
}

void CBitmapGridPopup::OnLButtonDown(UINT, CPoint point)
{
    // Before the popup floats, the press was made on the owner, and the popup acts on the release
    // alone. The message map sends the right button here too.
    if (m_nState != FLOATING)
        return;
    m_bButtonDown = 1;
    const int cell = HitTest(point.x, point.y);
    if (cell < 0)
        return;
    m_bPressed = 1;
    m_nHotCell = cell;
    Redraw();
    const uint32_t now = popupTickCount();
    // A time of 0 means there is no earlier press to pair with, and it is set back to 0 after a
    // double click so that a third press starts anew. Clearing m_bPressed keeps the release that
    // follows from sending another click.
    if (m_nLastClickTime != 0 && now - m_nLastClickTime < GetDoubleClickTime()) {
        m_bButtonDown = m_bPressed = 0;
        m_nLastClickTime = 0;
        if (CWinApp *app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr)
            app->m_pMainWnd->SendMessage(WM_BITMAP_GRID_DOUBLE_CLICK, WPARAM(m_entries[size_t(cell)]), 1);
        return;
    }
    m_nLastClickTime = now;
}

void CBitmapGridPopup::OnLButtonUp(UINT, CPoint)
{
    switch (m_nState) {
    case OPENED:
        Close();
        break;
    case TRACKING: {
        // Copied before Close, which clears the hot cell. The popup is closed before the owner
        // hears of the pick, so the owner's handler runs with the capture released.
        const int picked = m_nHotCell;
        CWnd *owner = m_pOwner;
        const int code = m_nCode;
        Close();
        if (picked >= 0 && owner != nullptr)
            owner->SendMessage(WM_BITMAP_GRID_PICK, WPARAM(code), LPARAM(picked));
        break;
    }
    case TEARING_OFF: {
        const CRect mine = screenRectOf(this), owner = screenRectOf(m_pOwner);
        // Windows that merely touch do not overlap. Dropped on its owner the popup closes;
        // elsewhere it becomes a palette.
        const bool overlaps = mine.left < owner.right && owner.left < mine.right && mine.top < owner.bottom &&
                              owner.top < mine.bottom;
        if (overlaps)
            Close();
        else
            BecomePalette();
        break;
    }
    case FLOATING:
        // A click leaves the palette open and its cell hot. Sliding off the cell before the
        // release sends nothing.
        if (m_bPressed && m_nHotCell >= 0 && m_pOwner != nullptr)
            m_pOwner->SendMessage(WM_BITMAP_GRID_CLICK, WPARAM(m_nCode), LPARAM(m_nHotCell));
        m_bButtonDown = m_bPressed = 0;
        Redraw();
        break;
    default:
        break;
    }
}

// Gives up the capture and resets the state before the window goes, so the next Create starts from
// OPENED.
void CBitmapGridPopup::Close()
{
    ReleaseCapture();
    m_nHotCell = -1;
    m_nState = OPENED;
    DestroyWindow();
}

void CBitmapGridPopup::BecomePalette()
{
    // A tool window with a caption; its client area keeps its size.
    ModifyStyle(0, WS_CAPTION | WS_SYSMENU);
    m_nHotCell = -1;
    // The initial cell is used here, not when the popup opens; an index outside the list leaves no
    // cell hot.
    if (m_nInitialCell >= 0 && m_nInitialCell < m_nCount)
        m_nHotCell = m_nInitialCell;
    m_nState = FLOATING;
    m_bButtonDown = m_bPressed = 0;
    // A palette stays on the screen, so it must not go on holding the mouse.
    ReleaseCapture();
    Redraw();
    UpdateWindow();
}
