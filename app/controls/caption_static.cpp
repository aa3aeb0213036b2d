/*
 * Paints a title band along the top of a frame, moves that frame with the mouse and hides or
 * cancels it from a small button. Frame() picks the window that layout, dragging and closing act
 * on: the one set with SetFrame, else the parent. The button is made by the first paint, not by
 * Create, and its reflected click comes back to OnCloseButton. A drag runs from press to release,
 * with m_lastPoint carrying the previous screen position between moves.
 */
#include "app/controls/caption_static.h"

#include "app/afx/afx_mouse.h"

#include <algorithm>

// ---- CCaptionCloseButton

IMPLEMENT_DYNAMIC(CCaptionCloseButton, CButton)

BEGIN_MESSAGE_MAP(CCaptionCloseButton, CButton)
    ON_BN_CLICKED_REFLECT(OnClicked)
END_MESSAGE_MAP()

void CCaptionCloseButton::OnClicked() { m_pBand->OnCloseButton(); }

// ---- CCaptionStatic

IMPLEMENT_DYNAMIC(CCaptionStatic, CStatic)

BEGIN_MESSAGE_MAP(CCaptionStatic, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CCaptionStatic::CCaptionStatic() = default;

// The button's window goes while its object still exists; the unique_ptr frees the object
// afterwards.
CCaptionStatic::~CCaptionStatic()
{
    if (m_pButton != nullptr)
        m_pButton->DestroyWindow();
}

WND_PEER *CCaptionStatic::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CCaptionStatic::Create(const char *lpszText, DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, lpszText, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

CWnd *CCaptionStatic::Frame() const { return m_pFrame != nullptr ? m_pFrame : GetParent(); }

void CCaptionStatic::MakeFont() { m_pFont = std::make_unique<CFont>("Times Roman", m_nHeight); }

// May be called before the window exists: Layout then returns at once, and the first paint runs it
// again with the new height.
void CCaptionStatic::SetHeight(int nHeight)
{
    m_nHeight = nHeight;
    MakeFont();
    Layout();
}

void CCaptionStatic::SetBandColor(COLORREF color)
{
    m_crBackground = color;
    Invalidate();
}

void CCaptionStatic::SetTitle(const char *text)
{
    SetWindowText(text);
    Invalidate();
}

// For a band 200 wide and 10 high the inset is 1 and the button spans x 186 to 198, y 1 to 9.
// Heights below 10 give no inset.
CRect CCaptionStatic::ButtonRect() const
{
    CRect client;
    GetClientRect(&client);
    const int inset = std::max(0, (m_nHeight - 8) / 2);
    return {client.right - client.Height() - 4, client.top + inset, client.right - 2, client.bottom - inset};
}

void CCaptionStatic::Layout()
{
    if (!IsWindow())
        return;
    CWnd *frame = Frame();
    if (frame == nullptr)
        return;
    CRect client;
    frame->GetClientRect(&client);
    // The band moves first, because ButtonRect reads the band's new client size.
    MoveWindow({0, 0, client.Width(), m_nHeight});
    if (m_pButton != nullptr)
        m_pButton->MoveWindow(ButtonRect());
}

void CCaptionStatic::OnPaintDC(CDC *pDC)
{
    if (m_pButton == nullptr) {
        m_pButton = std::make_unique<CCaptionCloseButton>(this);
        m_pButton->Create("=", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, ButtonRect(), this, CLOSE_BUTTON_ID);
        Layout();
    }
    if (m_pFont == nullptr)
        MakeFont();
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, m_crBackground);
    CFont *before = pDC->SelectObject(m_pFont.get());
    const COLORREF color = pDC->SetTextColor(m_crText);
    const CRect button = ButtonRect();
    // With the same 200 by 10 band the text ends at 182, 4 pixels left of the button. It starts at
    // -2, so its height is 12, and text 8 high is moved down 2, to 0.
    CRect text{client.left, client.top - 2, client.right - (button.Width() + 6), client.bottom};
    // Centred both ways: the height the text takes sets its top.
    CRect measure = text;
    const int height = pDC->DrawText(GetWindowText(), &measure, DT_CENTER | DT_CALCRECT);
    text.top += std::max(0, (text.Height() - height) / 2);
    pDC->DrawText(GetWindowText(), &text, DT_CENTER);
    pDC->SetTextColor(color);
    pDC->SelectObject(before);
    m_pButton->Invalidate();
}

void CCaptionStatic::OnLButtonDown(UINT, CPoint point)
{
    if (m_pFrame == nullptr)
        m_pFrame = GetParent();
    m_bDragging = 1;
    ClientToScreen(&point);
    // Kept in screen coordinates because the band's client origin travels with the frame during
    // the drag.
    m_lastPoint = point;
    // Capture keeps the moves coming when the mouse leaves the thin band.
    SetCapture();
}

void CCaptionStatic::OnMouseMove(UINT, CPoint point)
{
    CWnd *frame = Frame();
    if (!m_bDragging || frame == nullptr)
        return;
    ClientToScreen(&point);
    // Where the frame lies for MoveWindow: an MDI child frame in its main
    // window's client area, not on the screen.
    const CRect rect = AfxGetPlacement(frame);
    // From (100, 50) to (103, 48) the frame shifts by 3 and -2, its size unchanged. The last point
    // is then replaced, or the next move would add this distance again.
    const int dx = point.x - m_lastPoint.x, dy = point.y - m_lastPoint.y;
    frame->MoveWindow({rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy});
    m_lastPoint = point;
}

void CCaptionStatic::OnLButtonUp(UINT, CPoint)
{
    ReleaseCapture();
    m_bDragging = 0;
}

void CCaptionStatic::OnCloseButton()
{
    CWnd *frame = Frame();
    if (frame == nullptr)
        return;
    if (m_nCloseAction == 0) {
        frame->ShowWindow(SW_HIDE);
        return;
    }
    // A floating frame cancels; an MDI child frame runs its own cancel
    // command, which the program's child frame answers.
    frame->SendMessage(WM_COMMAND, IDCANCEL);
}
