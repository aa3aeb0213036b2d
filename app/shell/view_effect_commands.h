// The picture view's Effects commands: each opens the parameter dialog of
// its effect over the program's prototype of the effect's operation (so the
// values of one use are the defaults of the next) with the view as parent,
// and the dialog performs on OK.  3D Bevel works on one bevel operation of
// its own for the whole process; Wave is told whether lenses or groups are
// selected; Threshold's histogram is counted from the selection first.
//
// Pattern Fill, Highlighted Texture (CFillCommands), Reveal, Rasterize to
// Image Clip (CDialogCommands) and Unsharp Mask (CFindReplaceCommands) are
// handled further up the routing and not here.
#pragma once

#include "app/afx/afx_core.h"

#include <memory>

class BEVEL_FILL_OP;
class CEffectDialogBase;
class CTessalyView;

class CViewEffectCommands {
public:
    // How a command's item is enabled.
    enum RULE : int {
        RULE_EFFECTS,   // effects available (the Operation List's button 1000 up)
        RULE_BORDER,    // a lens, a group or several selected, and effects available
        RULE_BEVEL,     // as Border Fill, and every lens met has a vector outline
        RULE_FETCH,     // no lens source edited, something selected but raster operations
        RULE_ALWAYS,    // no update handler
    };
    struct ROW {
        UINT id;
        int32_t prototypeRow;  // 0: the command has an operation of its own or none
        RULE rule;
    };
    // The commands handled here, in the menu's order.
    static const ROW *Rows(int *count);
    static const ROW *FindRow(UINT id);

    BOOL OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo);

    // The dialog the command opens over its operation, with the view as
    // parent; null for Fetch Image and for an operation the program lacks.
    static std::unique_ptr<CEffectDialogBase> MakeDialog(UINT id, CTessalyView *view);
    // The process's bevel operation, made on first use.
    static BEVEL_FILL_OP *BevelOp();
    // Whether the rule admits the command for the view's picture now.
    static BOOL IsEnabled(const ROW &row, CTessalyView *view);
    // Whether 3D Bevel may work on the selection (the outline rule alone).
    static BOOL BevelOutlinesUsable(CTessalyView *view);
    // The selection flag Wave's dialog is given: 1 with lenses or groups
    // selected (modes 2, 3 and 4), else 0.
    static int WaveSelectionFlag(CTessalyView *view);

private:
    static void Run(UINT id, CTessalyView *view);
};
