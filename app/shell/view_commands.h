// The picture view's commands of the shell, chained into CTessalyView's
// routing through VIEW_COMMAND_HOOK: the Effects menu
// (CViewEffectCommands), the Lens menu's selection commands
// (CViewLensCommands), the display and picture commands
// (CViewDisplayCommands) and the plug-in filters (CViewPlugInCommands).
#pragma once

#include "app/docview/view_command_hook.h"
#include "app/shell/view_display_commands.h"
#include "app/shell/view_effect_commands.h"
#include "app/shell/view_lens_commands.h"
#include "app/shell/view_plugin_commands.h"

class CViewCommands : public VIEW_COMMAND_HOOK {
public:
    BOOL OnViewCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

    // The program's one set, installed as the view's hook.
    static void Install();

private:
    CViewEffectCommands m_effects;
    CViewLensCommands m_lens;
    CViewDisplayCommands m_display;
    CViewPlugInCommands m_plugIns;
};
