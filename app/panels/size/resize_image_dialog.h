// CResizeImageDialog: resamples the current picture to a new width, height
// and resolution, on the image-size base.  OK with nothing changed leaves
// the picture (and the unit preference) alone.
#pragma once

#include "app/panels/size/image_size_dialog.h"

enum : UINT { IDD_RESIZE_IMAGE = 6115 };

class CResizeImageDialog : public CImageSizeDialog {
    DECLARE_DYNAMIC(CResizeImageDialog)
public:
    explicit CResizeImageDialog(CWnd *pParent = nullptr);

    // The command: asks about a suspended picture first (Cancel ends the
    // command there), then runs the dialog; its answer.
    static INT_PTR RunCommand(CWnd *pParent);

    void OnOK() override;

    // The picture's resolution when the dialog opened.
    float m_fOpeningResolution = 72.0f;
};
