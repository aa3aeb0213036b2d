// The picture view's display and picture commands: Crop, Revert, the View
// menu's grid, masking and reveal layer toggles, the colour-channel display
// modes, and the enabling of Close.  They act on the session's current
// editor (nothing without one) or on the view's picture.  The Image
// dialogs are CSizeCommands', the rulers the child frame's and Full
// Screen the main frame's.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>

class CTessalyView;

class CViewDisplayCommands {
public:
    enum : UINT {
        ID_REVERT = 32908,
        ID_CROP = 32912,
        ID_SHOW_MASKING = 32930,
        ID_SHOW_REVEAL_LAYER = 32931,
        ID_SHOW_GRID = 33032,
        ID_CLOSE = 57602,
    };
    // The canvas display mode a command sets; 0 for another command.
    static int32_t DisplayModeOf(UINT id);

    BOOL OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo);

private:
    static void Run(UINT id, CTessalyView *view);
    static void Revert(CTessalyView *view);
    static void Update(UINT id, CTessalyView *view, CCmdUI *pCmdUI);
};
