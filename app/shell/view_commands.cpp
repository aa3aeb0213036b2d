/*
 * Offers a picture view's command message to the four command sets in a fixed order until one
 * answers TRUE; a message without a view is refused.
 */
#include "app/shell/view_commands.h"

BOOL CViewCommands::OnViewCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra,
                                 AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (view == nullptr)
        return FALSE;
    // A set that answers TRUE hides the message from those after it.
    return m_effects.OnCmdMsg(view, nID, nCode, pExtra, pHandlerInfo) ||
           m_lens.OnCmdMsg(view, nID, nCode, pExtra, pHandlerInfo) ||
           m_display.OnCmdMsg(view, nID, nCode, pExtra, pHandlerInfo) ||
           m_plugIns.OnCmdMsg(view, nID, nCode, pExtra, pHandlerInfo);
}

void CViewCommands::Install()
{
    static CViewCommands commands;
    VIEW_COMMAND_HOOK::install(&commands);
}
