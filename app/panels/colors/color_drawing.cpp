/*
 * Draws two-pixel edges out of nested one-pixel frames, swaps dialog items for windows, and
 * converts between library colours, whose parts are fractions, and COLORREF bytes. The functions
 * keep no state of their own; only reportPendingError touches shared state, the library's pending
 * error.
 */
#include "app/panels/colors/color_drawing.h"

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_wnd.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "foundation/error_slots.h"
#include "pixels/color.h"

#include <new>
#include <string>

namespace {

// Bottom and right are filled last, so the top right and bottom left corners take the second
// colour. A rectangle without area draws nothing, which also drops the inner frame of one that is
// two pixels wide or less.
void frameTwoTone(CDC *pDC, const CRect &r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    pDC->FillSolidRect(CRect{r.left, r.top, r.right, r.top + 1}, topLeft);
    pDC->FillSolidRect(CRect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    pDC->FillSolidRect(CRect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    pDC->FillSolidRect(CRect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

constexpr COLORREF DARK_SHADOW = RGB(105, 105, 105);
constexpr COLORREF LIGHT = RGB(227, 227, 227);

} // namespace

namespace color_drawing {

void drawSunkenEdge(CDC *pDC, const CRect &rect)
{
    frameTwoTone(pDC, rect, control_drawing::BUTTON_SHADOW, control_drawing::BUTTON_LIGHT);
    frameTwoTone(pDC, CRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, DARK_SHADOW, LIGHT);
}

void drawEtchedEdge(CDC *pDC, const CRect &rect)
{
    frameTwoTone(pDC, rect, control_drawing::BUTTON_SHADOW, control_drawing::BUTTON_LIGHT);
    // The inner frame swaps the outer one's colours, which makes the edge look like a groove.
    frameTwoTone(pDC, CRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
                 control_drawing::BUTTON_LIGHT, control_drawing::BUTTON_SHADOW);
}

// On false, the rectangle and style are left as the caller set them.
bool itemPlacement(CWnd *pParent, UINT nID, CRect *window, DWORD *style)
{
    CWnd *item = pParent != nullptr ? pParent->GetDlgItem(int(nID)) : nullptr;
    if (item == nullptr || !item->IsWindow())
        return false;
    *window = AfxGetPlacement(item);
    *style = item->GetStyle();
    return true;
}

bool replaceItem(CWnd *pWnd, CWnd *pParent, UINT nID)
{
    CRect window;
    DWORD style = 0;
    // The test for an existing window comes first, so in that case the item is not taken.
    if (pWnd->IsWindow() || !AfxTakeItemPlace(pParent, nID, &window, &style))
        return false;
    return pWnd->Create(nullptr, "", style | WS_CHILD, window, pParent, nID) != FALSE;
}

std::unique_ptr<RGB_COLOR> newRgbColor()
{
    // The nothrow form returns null instead of throwing, so the failure can be reported as a
    // library error.
    RGB_COLOR *made = new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    if (made == nullptr) {
        reportOutOfMemory("newRgbColor()");
        return nullptr;
    }
    made->setRGB(0.0f, 0.0f, 0.0f);
    return std::unique_ptr<RGB_COLOR>(made);
}

COLORREF colorRefOf(COLOR *pColor)
{
    if (pColor == nullptr)
        return RGB(0, 0, 0);
    float red = 0, green = 0, blue = 0;
    pColor->viewRGB(&red, &green, &blue);
    auto byte = [](float fraction) {
        const float scaled = fraction * 255.0f;
        // Written as a negated comparison so that a NaN gives 0, as negatives do. 0.5 scales to
        // 127.5 and gives 127; 1.0 and above give 255.
        return !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : int(scaled);
    };
    return RGB(byte(red), byte(green), byte(blue));
}

void setColorRef(COLOR *pColor, COLORREF color)
{
    // A COLORREF holds red in its lowest byte, so 0x0000FF becomes red 1.0 with green and blue 0.
    pColor->setRGB(float(color & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                   float((color >> 16) & 0xFF) / 255.0f);
}

bool reportPendingError()
{
    if (!errorPending())
        return false;
    // The code is read before the text is taken, because taking it clears the error. The text is
    // taken for the silent code too, so that error is cleared without a box.
    const bool shown = errorCode[errorLevel] != ERR_SILENT_ABORT;
    const std::string text = takeErrorBoxText();
    if (shown)
        AfxMessageBox(text.c_str());
    return true;
}

} // namespace color_drawing
