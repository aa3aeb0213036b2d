// The Find/Replace command of the documents (33776) and the view's Unsharp
// Mask (32985), chained into the application's routing after its own map.
// Find/Replace is offered while the selected items, or the picture when
// nothing is selected, hold a text; it asks the Replace Text dialog whether
// there is a text to find and runs it only then; Unsharp Mask runs its dialog over the
// program's unsharp-mask operation, which keeps the last settings.
#pragma once

#include "app/afx/afx_core.h"

// Replace Text, built with no parent, run when it finds a text to
// replace; a pending library error is shown at the end.
void RunReplaceTextCommand();

class CFindReplaceCommands : public CCmdTarget {
public:
    enum : UINT {
        ID_EDIT_FIND_REPLACE = 33776,
        ID_EFFECTS_UNSHARP_MASK = 32985,
    };

protected:
    void OnFindReplace();
    void OnUnsharpMask();
    void OnUpdateNeedsPicture(CCmdUI *pCmdUI);
    void OnUpdateFindReplace(CCmdUI *pCmdUI);

    DECLARE_MESSAGE_MAP()
};
