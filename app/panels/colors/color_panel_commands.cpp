/*
 * Routes two menu commands to the Colors panel and the Densitometer and keeps their check marks in
 * step with what is on screen. OnCmdMsg turns away a command whose pointer is null before the
 * message map sees it, so the handlers use their pointers without a test of their own.
 */
#include "app/panels/colors/color_panel_commands.h"

#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/colors/densitometer.h"

BEGIN_MESSAGE_MAP(CColorPanelCommands, CCmdTarget)
    ON_COMMAND(33021, OnColors)
    ON_UPDATE_COMMAND_UI(33021, OnUpdateColors)
    ON_COMMAND(33023, OnDensitometer)
    ON_UPDATE_COMMAND_UI(33023, OnUpdateDensitometer)
END_MESSAGE_MAP()

BOOL CColorPanelCommands::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    // A panel the shell has not made has no command here.
    if ((nID == ID_VIEW_COLORS && m_pColors == nullptr) ||
        (nID == ID_VIEW_DENSITOMETER && m_pDensitometer == nullptr))
        return FALSE;
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CColorPanelCommands::OnColors()
{
    // The panel object can exist before its window does; the command then does nothing, and
    // OnUpdateColors shows it disabled.
    if (!m_pColors->IsWindow())
        return;
    m_pColors->ShowWindow(m_pColors->IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

void CColorPanelCommands::OnUpdateColors(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(m_pColors->IsWindow());
    pCmdUI->SetCheck(m_pColors->IsWindow() && m_pColors->IsWindowVisible() ? 1 : 0);
}

void CColorPanelCommands::OnDensitometer()
{
    if (m_pDensitometer->IsVisible())
        m_pDensitometer->Hide();
    else
        m_pDensitometer->Show();
}

void CColorPanelCommands::OnUpdateDensitometer(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_pDensitometer->IsVisible() ? 1 : 0);
}
