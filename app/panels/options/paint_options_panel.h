// CPaintOptionsPanel (template 167): edits a recorded paint operation
// (kind 39): medium, preset size, brush, opacity, spacing, Darken, Random
// Spots, Consistent Opacity, Preserve Transparency, texture and the Replace
// What settings.  OK applies only what was changed and has the operation
// rendered again when it differs from its state at opening; otherwise, and
// on Cancel, the record fields a medium wrote are put back.
#pragma once

#include "app/panels/options/media_brush_panel.h"

class CPaintOptionsPanel : public CMediaBrushPanel {
    DECLARE_DYNAMIC(CPaintOptionsPanel)
public:
    enum { IDD = 167 };
    explicit CPaintOptionsPanel(int nEditFlag = 1, CWnd *pParent = nullptr);
};
