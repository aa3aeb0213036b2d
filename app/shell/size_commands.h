// The commands that open the picture's size dialogs (Canvas, Resize,
// Rotate Image, Get Info) and the lens transform dialogs (Move, Scale,
// Rotate, Flip, Skew, Expand/Contract), chained into the application's
// routing after its own map.  Each runs its dialog modally over the
// current document; the dialog's OK performs through SIZE_DOCUMENT_LINK.
#pragma once

#include "app/afx/afx_core.h"

class CSizeCommands : public CCmdTarget {
public:
    enum : UINT {
        ID_IMAGE_ROTATE = 32909,
        ID_IMAGE_RESIZE = 32910,
        ID_IMAGE_CANVAS = 32911,
        ID_IMAGE_INFO = 32935,
        ID_LENS_MOVE = 33005,
        ID_LENS_EXPAND_CONTRACT = 33006,
        ID_LENS_SCALE = 33007,
        ID_LENS_FLIP = 33008,
        ID_LENS_ROTATE = 33009,
        ID_LENS_SKEW = 33010,
    };

protected:
    void OnImageCommand(UINT nID);
    void OnLensCommand(UINT nID);
    // Get Info needs a current picture.
    void OnUpdateNeedsPicture(CCmdUI *pCmdUI);
    // The lens transforms need selected lenses or a shape, not raster
    // operations; Flip, Skew and Expand/Contract wait while a Fetch Image
    // source pick runs, and Expand/Contract takes pixel outlines only.
    void OnUpdateLensTransform(CCmdUI *pCmdUI);

    DECLARE_MESSAGE_MAP()
};
