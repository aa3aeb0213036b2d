// VIEW_COMMAND_HOOK: the picture view's commands whose handlers open
// dialogs or reach state of the layers above the view (the Effects, Lens
// and display commands, the plug-in filters).  The shell installs one; the
// view offers it every command and update that its own map and its
// document leave, before the frames and the application see them.
#pragma once

#include "app/afx/afx_core.h"

class CTessalyView;

class VIEW_COMMAND_HOOK {
public:
    virtual ~VIEW_COMMAND_HOOK() = default;
    // TRUE when the hook handled the command (or, with handler info, has a
    // handler for it).
    virtual BOOL OnViewCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra,
                              AFX_CMDHANDLERINFO *pHandlerInfo) = 0;

    static VIEW_COMMAND_HOOK *current() { return installed; }
    // Null removes the hook.
    static void install(VIEW_COMMAND_HOOK *hook) { installed = hook; }

private:
    static inline VIEW_COMMAND_HOOK *installed = nullptr;
};
