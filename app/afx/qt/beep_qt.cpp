/*
 * Sends beeps and named sounds to hooks that can be swapped at run time, each setter returning the
 * hook it replaced; without a hook a beep goes to Qt, while a sound is refused with FALSE.
 */
#include "app/afx/afx_beep.h"

#include <QApplication>

namespace {
AFX_BEEP_HOOK beepHook = nullptr;
AFX_SOUND_HOOK soundHook = nullptr;
} // namespace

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

BOOL PlaySound(const char *pszSound, void *, UINT fdwSound)
{
    if (soundHook == nullptr || pszSound == nullptr)
        return FALSE;
    soundHook(pszSound, fdwSound);
    return TRUE;
}

AFX_SOUND_HOOK AfxSetSoundHook(AFX_SOUND_HOOK hook)
{
    AFX_SOUND_HOOK before = soundHook;
    soundHook = hook;
    return before;
}
