/*
 * Shows one colour of a foreground and background pair as a clickable rectangle and runs the modal
 * picker for it. A click goes to the parent as a notification, and the owner then calls PickColor,
 * which takes the table path or the session path depending on m_pTable. Both paths preset the
 * picker, run it and copy the result into m_pOwn. What is painted is m_display, kept apart from
 * m_pOwn, so a colour can be shown without changing the one the swatch holds.
 */
#include "app/panels/colors/color_swatch.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/panel_shell.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "pixels/color.h"
#include "pixels/color_index_table.h"

IMPLEMENT_DYNAMIC(CColorSwatch, CWnd)

BEGIN_MESSAGE_MAP(CColorSwatch, CWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CColorSwatch::CColorSwatch() : m_pOwn(color_drawing::newRgbColor()), m_pPartner(color_drawing::newRgbColor()) {}
// Defined here because the header only forward-declares RGB_COLOR, and unique_ptr needs the
// complete type to delete it.
CColorSwatch::~CColorSwatch() = default;

WND_PEER *CColorSwatch::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

COLOR *CColorSwatch::GetOwnColor() const { return m_pOwn.get(); }
COLOR *CColorSwatch::GetPartnerColor() const { return m_pPartner.get(); }

// The background flag is settled before the first ShowColor, since it chooses which of the panel's
// colours is shown. Without the application panel the swatch starts black for the foreground and
// white for the background.
BOOL CColorSwatch::SubclassItem(CWnd *pParent, UINT nID, int nBackground, BOOL bPush)
{
    if (!color_drawing::replaceItem(this, pParent, nID))
        return FALSE;
    m_bBackground = nBackground ? 1 : 0;
    m_bPush = bPush ? 1 : 0;
    CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel();
    if (panel != nullptr)
        ShowColor(color_drawing::colorRefOf(m_bBackground ? static_cast<COLOR *>(panel->m_pBackground.get())
                                                          : panel->m_pForeground.get()));
    else
        ShowColor(m_bBackground ? RGB(255, 255, 255) : RGB(0, 0, 0));
    return TRUE;
}

void CColorSwatch::ShowColor(COLORREF color)
{
    m_display = color;
    if (IsWindow()) {
        Invalidate();
        UpdateWindow();
    }
}

void CColorSwatch::SetColor(COLOR *pColor) { ShowColor(color_drawing::colorRefOf(pColor)); }

void CColorSwatch::EnableSwatch(BOOL bEnable)
{
    // The disabled state is kept by itself: a colour that happens to be
    // the disabled grey must come back as itself.
    if (!bEnable && !m_bDisabled) {
        // Saving happens on the change of state alone, so a second disabling call cannot store the
        // grey as the remembered colour.
        m_remembered = m_display;
        m_bDisabled = 1;
        ShowColor(DISABLED_GREY);
    } else if (bEnable && m_bDisabled) {
        m_bDisabled = 0;
        ShowColor(m_remembered);
    }
    if (IsWindow())
        EnableWindow(bEnable);
}

// The table is borrowed, not copied or owned, so it must stay alive while PickColor can run. A
// null table sends PickColor back to the session's colours.
void CColorSwatch::SetColorTable(COLOR_INDEX_TABLE *pTable, int nIndex, int nOption)
{
    m_pTable = pTable;
    m_nTableIndex = nIndex;
    m_nTableOption = nOption;
}

void CColorSwatch::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, m_display);
    color_drawing::drawSunkenEdge(pDC, client);
}

void CColorSwatch::OnLButtonDown(UINT, CPoint)
{
    // Like a plain static control, the swatch reports clicks only with the SS_NOTIFY style.
    // SendMessage returns after the parent's handler has finished, including any picker that
    // handler runs.
    if ((GetStyle() & SS_NOTIFY) && GetParent() != nullptr)
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(GetDlgCtrlID()), STN_CLICKED), LPARAM(this));
}

// Runs the picker on the colour table. The caller must have set m_pTable, because the entry is
// read from it without a test when there is no initial colour.
COLOR *CColorSwatch::PickFromTable(COLOR *pInitial, CColorPaletteDialog &picker)
{
    picker.m_pColorTable = m_pTable;
    std::unique_ptr<RGB_COLOR> background = color_drawing::newRgbColor();
    if (background == nullptr || m_pOwn == nullptr)
        return nullptr;
    if (CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel(); panel != nullptr)
        panel->m_pBackground->copyTo(background.get());
    else
        background->setRGB(1.0f, 1.0f, 1.0f);
    // The background goes in first, so that the picker already has its second colour when the
    // foreground is set with its table cell.
    picker.SetBackground(background.get());
    if (pInitial != nullptr) {
        pInitial->copyTo(m_pOwn.get());
        picker.SetColors(m_pOwn.get(), background.get(), TRUE);
    } else {
        uint8_t red = 0, green = 0, blue = 0;
        m_pTable->viewEntry(m_nTableIndex, &red, &green, &blue);
        std::unique_ptr<RGB_COLOR> entry = color_drawing::newRgbColor();
        if (entry == nullptr)
            return nullptr;
        entry->setRGB(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f);
        // The remainder of a negative number is negative in C++, so 16 is added to keep the column
        // in 0..15. Index 37 gives column 5 and row 2.
        const int column = ((m_nTableIndex % 16) + 16) % 16;
        picker.SetForegroundAndCell(entry.get(), column, m_nTableIndex / 16);
    }
    picker.SetWebOnly(m_nTableOption != 0);
    picker.m_bPreset = 1;
    if (picker.DoModal() == IDOK) {
        (m_bBackground ? picker.m_pBackground : picker.m_pForeground)->copyTo(m_pOwn.get());
        m_display = color_drawing::colorRefOf(m_pOwn.get());
    }
    return m_pOwn.get();
}

// Runs the picker on the session's pair or on the colours passed in. Null means a colour could not
// be prepared and the picker never opened; after Cancel the result is the starting colour.
COLOR *CColorSwatch::PickFromSession(COLOR *pInitial, COLOR *pPartner, CColorPaletteDialog &picker)
{
    if (m_pOwn == nullptr || m_pPartner == nullptr)
        return nullptr;
    SESSION *session = SESSION::current();
    // The session's foreground or background colour, or the default pair
    // without a session.
    auto sessionColor = [&](bool background, COLOR *target) {
        // Three outcomes are told apart: a colour is copied, no colour and no error means the
        // default black or white, and a pending error is reported and makes the lambda return
        // false.
        COLOR *color = nullptr;
        if (session != nullptr) {
            if (background)
                session->viewBackgroundColor(&color);
            else
                session->viewForegroundColor(&color);
        }
        if (color != nullptr)
            color->copyTo(target);
        else if (!errorPending())
            target->setRGB(background ? 1.0f : 0.0f, background ? 1.0f : 0.0f, background ? 1.0f : 0.0f);
        return !color_drawing::reportPendingError();
    };
    if (pPartner != nullptr) {
        pPartner->copyTo(m_pPartner.get());
        if (color_drawing::reportPendingError())
            return nullptr;
    } else if (!sessionColor(!m_bBackground, m_pPartner.get())) {
        return nullptr;
    }
    // The picker edits the foreground by default, so a background swatch switches it before the
    // colours are loaded.
    if (m_bBackground)
        picker.m_bEditForeground = 0;
    if (pInitial != nullptr) {
        pInitial->copyTo(m_pOwn.get());
        if (color_drawing::reportPendingError())
            return nullptr;
    } else if (!sessionColor(m_bBackground != 0, m_pOwn.get())) {
        return nullptr;
    }
    // The picker expects foreground and background in that order, so own and partner change places
    // for a background swatch; the last argument names the edited side.
    if (m_bBackground)
        picker.SetColors(m_pPartner.get(), m_pOwn.get(), FALSE);
    else
        picker.SetColors(m_pOwn.get(), m_pPartner.get(), TRUE);
    if (session != nullptr)
        picker.m_nModel = session->viewColorModel();
    picker.m_bPreset = 1;
    if (picker.DoModal() != IDOK)
        return m_pOwn.get();
    // These point into the picker, which is a local of PickColor, so they must not be kept beyond
    // this call.
    COLOR *pickedForeground = picker.m_pForeground.get();
    COLOR *pickedBackground = picker.m_pBackground.get();
    (m_bBackground ? pickedForeground : pickedBackground)->copyTo(m_pPartner.get());
    (m_bBackground ? pickedBackground : pickedForeground)->copyTo(m_pOwn.get());
    if (m_bPush) {
        CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel();
        TOOLS_PALETTE_LINK *tools = currentToolsPaletteLink();
        // The session is set directly only when there is no application panel, since the panel
        // hands its colours on itself. The Tools palette is told in either case.
        auto pushForeground = [&]() {
            if (panel != nullptr)
                panel->SetForegroundColor(pickedForeground);
            else if (session != nullptr)
                session->setForegroundColor(pickedForeground);
            if (tools != nullptr)
                tools->SetForegroundColor(pickedForeground);
        };
        auto pushBackground = [&]() {
            if (panel != nullptr)
                panel->SetBackgroundColor(pickedBackground);
            else if (session != nullptr)
                session->setBackgroundColor(pickedBackground);
            if (tools != nullptr)
                tools->SetBackgroundColor(pickedBackground);
        };
        // The swatch's own side is pushed last, after its partner.
        if (m_bBackground) {
            pushForeground();
            pushBackground();
        } else {
            pushBackground();
            pushForeground();
        }
        // Errors from the pushes are reported here but do not undo the choice; the swatch still
        // shows the picked colour.
        color_drawing::reportPendingError();
    }
    m_display = color_drawing::colorRefOf(m_pOwn.get());
    if (m_bPush)
        if (TOOLS_PALETTE_LINK *tools = currentToolsPaletteLink(); tools != nullptr)
            tools->Repaint();
    return m_pOwn.get();
}

COLOR *CColorSwatch::PickColor(COLOR *pInitial, COLOR *pPartner)
{
    CColorPaletteDialog picker(nullptr);
    CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel();
    // Remembered so that a panel that was hidden before the pick stays hidden after it.
    const bool panelWasShown = panel != nullptr && panel->IsWindow() && panel->IsWindowVisible();
    if (panelWasShown)
        panel->ShowWindow(SW_HIDE);
    if (m_pTable != nullptr)
        PickFromTable(pInitial, picker);
    else
        PickFromSession(pInitial, pPartner, picker);
    // The pick methods write m_display directly instead of going through ShowColor, so the repaint
    // is done here for both.
    if (IsWindow()) {
        Invalidate();
        UpdateWindow();
    }
    if (panelWasShown)
        panel->ShowWindow(SW_SHOW);
    return m_pOwn.get();
}
