// CChildFrame: the MDI child frame of every picture document.
#pragma once

#include "app/afx/afx_wnd.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
};
