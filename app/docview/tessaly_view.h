// CTessalyView: the picture view of every document.  The application's
// commands read two of its states: the locked mode (mode value 1) and
// whether the picture's file is at its working checkpoint.
#pragma once

#include "app/docview/ty_scroll_view.h"

#include <cstdint>

class PICTURE;

class CTessalyView : public TYScrollView {
    DECLARE_DYNCREATE(CTessalyView)
public:
    void OnDraw(CDC *pDC) override;
    // The document's picture, or null.
    PICTURE *GetPicture() const;
    // TRUE without a picture.
    virtual BOOL IsAtWorkingCheckpoint() const;

    int32_t m_nMode = 0;
};
