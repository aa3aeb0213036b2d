// CTessalyPreview: the print-preview window of a picture view.  A resize
// repaints the whole window, so the page never shows at two scales.
#pragma once

#include "app/afx/afx_print.h"

class CTessalyPreview : public CPreviewView {
    DECLARE_DYNCREATE(CTessalyPreview)
public:
    CTessalyPreview();
    ~CTessalyPreview() override;

protected:
    void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()
};
