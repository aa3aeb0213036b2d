// CCloneOptionsPanel (template 205): edits a recorded clone stroke (kind
// 4).  As the Paint panel, with a Source row in the Replace What group
// whose preview shows the picture the clone source lies in (the current
// picture without a clone source); every OK writes the replace settings,
// Darken and the random spots, and renders only on a difference.
#pragma once

#include "app/panels/options/media_brush_panel.h"

class CCloneOptionsPanel : public CMediaBrushPanel {
    DECLARE_DYNAMIC(CCloneOptionsPanel)
public:
    enum { IDD = 205 };
    explicit CCloneOptionsPanel(int nEditFlag = 1, CWnd *pParent = nullptr);

protected:
    PICTURE *SourcePicture() override;
};
