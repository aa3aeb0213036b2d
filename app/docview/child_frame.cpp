#include "app/docview/child_frame.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)
