/*
 * Draws the entries of a combo box and gives the marked one its own look. DrawItem fetches the
 * entry's text, uses IsMarked and Unmarked to recognise and strip the marker, picks the colours
 * and hands the result to drawEntry. EnableWindow and DrawItem share m_bEnabledLook, which greys
 * the whole list.
 */
#include "app/controls/owner_draw_combo_box.h"

#include "app/afx/afx_dc.h"
#include "app/controls/control_drawing.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(COwnerDrawComboBox, CComboBox)

COwnerDrawComboBox::COwnerDrawComboBox() = default;

void COwnerDrawComboBox::EnableWindow(BOOL bEnable)
{
    // The look is stored first, so any drawing the window call brings about already uses it.
    m_bEnabledLook = bEnable ? 1 : 0;
    CWnd::EnableWindow(bEnable);
}

// rfind from position 0 can match at the start alone, which makes it a prefix test that does not
// search the rest of the text.
bool COwnerDrawComboBox::IsMarked(const std::string &text) { return text.rfind(COMBO_ENTRY_MARKER, 0) == 0; }

std::string COwnerDrawComboBox::Unmarked(const std::string &text)
{
    return IsMarked(text) ? text.substr(std::char_traits<char>::length(COMBO_ENTRY_MARKER)) : text;
}

namespace {

// The item's text over its rectangle, the rectangle filled first.
void drawEntry(CDC *dc, const CRect &rect, int textTop, const std::string &text, COLORREF textColor,
               COLORREF background)
{
    dc->FillSolidRect(rect, background);
    const COLORREF before = dc->SetTextColor(textColor);
    dc->TextOut(rect.left, textTop, text);
    dc->SetTextColor(before);
}

// A dotted frame that inverts what lies under it.
void drawFocusRect(CDC *dc, const CRect &rect)
{
    // XOR with white inverts a pixel, so drawing the same frame a second time restores what was
    // there.
    for (int x = rect.left; x < rect.right; x += 2) {
        for (int y : {rect.top, rect.bottom - 1}) {
            const COLORREF c = dc->GetPixel(x, y);
            dc->SetPixel(x, y, c ^ 0xFFFFFF);
        }
    }
    // The top and bottom rows are left out, or corner pixels would be inverted twice and vanish
    // from the frame.
    for (int y = rect.top + 2; y < rect.bottom - 1; y += 2) {
        for (int x : {rect.left, rect.right - 1}) {
            const COLORREF c = dc->GetPixel(x, y);
            dc->SetPixel(x, y, c ^ 0xFFFFFF);
        }
    }
}

} // namespace

void COwnerDrawComboBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    DRAWITEMSTRUCT &item = *lpDrawItemStruct;
    CDC *dc = item.hDC;
    bool marked = false;
    // An item number of -1 means there is no entry; then there is no text to fetch, but the focus
    // frame can still be drawn.
    if (int(item.itemID) >= 0) {
        const int height = GetItemHeight(int(item.itemID));
        std::string text;
        GetLBText(int(item.itemID), text);
        if (IsMarked(text)) {
            text = Unmarked(text);
            m_nMarkedIndex = int32_t(item.itemID);
            // This writes into the caller's structure, not into a copy.
            item.itemState |= ODS_DISABLED;
            marked = true;
        }
        COLORREF textColor = marked ? RGB(128, 128, 128) : control_drawing::WINDOW_TEXT;
        COLORREF background = control_drawing::WINDOW;
        if (!marked && (item.itemState & ODS_SELECTED)) {
            textColor = control_drawing::HIGHLIGHT_TEXT;
            background = control_drawing::HIGHLIGHT;
        }
        // A height of 16 puts the text 4 pixels down; heights below 8 keep it at the top edge.
        const int textTop = item.rcItem.top + std::max(0, (height - 8) / 2);
        drawEntry(dc, item.rcItem, textTop, text, textColor, background);
        // The second pass fills the rectangle again and so covers the selection colours too.
        if (!m_bEnabledLook)
            drawEntry(dc, item.rcItem, textTop, text, RGB(127, 127, 127), control_drawing::BUTTON_FACE);
    }
    if ((item.itemAction & ODA_FOCUS) && !marked)
        drawFocusRect(dc, item.rcItem);
}
