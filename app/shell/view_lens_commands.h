// The picture view's Lens menu commands that work on the selection
// itself: Inverse, Duplicate Shape, Group and Ungroup, the four stacking
// commands, Remember and Return to Position, Show Lens Selection and
// Register Stencil.  Each builds its operation on the stack and has the
// session perform it on the current editor; the enabling rules read the
// view's picture.  The geometry dialogs (Move ... Expand/Contract) are
// CSizeCommands', Rasterize to Image Clip CDialogCommands'.
#pragma once

#include "app/afx/afx_core.h"

class CTessalyView;

class CViewLensCommands {
public:
    enum : UINT {
        ID_GROUP = 32890,
        ID_UNGROUP = 32891,
        ID_DUPLICATE_SHAPE = 33004,
        ID_INVERSE = 33011,
        ID_BRING_TO_TOP = 33012,
        ID_JUMP_FORWARD = 33013,
        ID_SEND_BACKWARD = 33014,
        ID_SEND_TO_BOTTOM = 33015,
        ID_RETURN_TO_POSITION = 33016,
        ID_SHOW_LENS_SELECTION = 33017,
        ID_REGISTER_STENCIL = 33018,
        ID_REMEMBER_POSITION = 33771,
    };

    BOOL OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo);

    // Whether the command is enabled for the view now (the item's text
    // aside).
    static BOOL IsEnabled(UINT id, CTessalyView *view);

private:
    static void Run(UINT id, CTessalyView *view);
    static void Update(UINT id, CTessalyView *view, CCmdUI *pCmdUI);
};
