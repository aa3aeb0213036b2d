#include "app/afx/afx_beep.h"

#include <QApplication>

namespace {
AFX_BEEP_HOOK beepHook = nullptr;
}

BOOL MessageBeep(UINT uType)
{
    if (beepHook != nullptr)
        beepHook(uType);
    else
        QApplication::beep();
    return TRUE;
}

AFX_BEEP_HOOK AfxSetBeepHook(AFX_BEEP_HOOK hook)
{
    AFX_BEEP_HOOK before = beepHook;
    beepHook = hook;
    return before;
}
