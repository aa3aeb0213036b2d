/*
 * Shows a colour in a dialog item's place and converts between colour objects and COLORREF.
 * SubclassItem creates the window with the item's place and id, SetColor stores the colour and
 * asks for a repaint, and a button release inside is sent to the parent under that id.
 */
#include "app/effect_dialogs/effect_color_well.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_preview.h"
#include "pixels/color.h"

IMPLEMENT_DYNAMIC(CEffectColorWell, CWnd)

BEGIN_MESSAGE_MAP(CEffectColorWell, CWnd)
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

WND_PEER *CEffectColorWell::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CEffectColorWell::SubclassItem(CWnd *pParent, UINT nID)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    // The item's own border is removed, leaving the frame that OnPaintDC paints.
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID))
        return FALSE;
    m_id = nID;
    return TRUE;
}

void CEffectColorWell::SetColor(COLORREF color)
{
    m_color = color;
    if (IsWindow())
        Invalidate();
}

void CEffectColorWell::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, RGB(0, 0, 0));
    // One pixel smaller on each side, so the black fill beneath remains as the frame.
    const CRect inside{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    pDC->FillSolidRect(inside, m_color);
}

void CEffectColorWell::OnLButtonUp(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    CWnd *parent = GetParent();
    // The right and bottom edges are outside: a width of 20 accepts x from 0 to 19.
    const bool inside = point.x >= client.left && point.x < client.right && point.y >= client.top &&
                        point.y < client.bottom;
    if (parent != nullptr && inside)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(m_id, STN_CLICKED), reinterpret_cast<LPARAM>(this));
}

COLORREF colorRefOf(COLOR *color)
{
    // These stay white when there is no colour.
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    if (color != nullptr)
        color->viewRGB(&red, &green, &blue);
    // Rounds to the nearest level, so 0.5 gives 128; a NaN or a negative gives 0.
    auto level = [](float v) { return !(v >= 0.0f) ? 0 : v >= 1.0f ? 255 : int(v * 255.0f + 0.5f); };
    return RGB(level(red), level(green), level(blue));
}

void setColorFromRef(COLOR *color, COLORREF rgb)
{
    // COLORREF keeps red in the low byte, then green, then blue.
    if (color != nullptr)
        color->setRGB(float(rgb & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                      float((rgb >> 16) & 0xFF) / 255.0f);
}
