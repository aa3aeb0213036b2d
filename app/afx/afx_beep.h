// The warning sound (MessageBeep) and the program's own sounds
// (PlaySound of a WAVE resource by name).  A test installs a hook that
// records each one instead of sounding it.
#pragma once

#include "app/afx/afx_core.h"

// The sound of a message-box kind (MB_ICONEXCLAMATION, ...; 0 the
// default).
BOOL MessageBeep(UINT uType);

using AFX_BEEP_HOOK = void (*)(UINT uType);
// Installs the hook (null: the toolkit's beep again); answers the one
// before.
AFX_BEEP_HOOK AfxSetBeepHook(AFX_BEEP_HOOK hook);

// PlaySound's flags that the program uses.
constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_RESOURCE = 0x00040004;

// Plays the WAVE resource of that name; the program carries no sound
// data, so without a hook nothing is heard.  TRUE when the hook took it.
BOOL PlaySound(const char *pszSound, void *hmod, UINT fdwSound);

using AFX_SOUND_HOOK = void (*)(const char *pszSound, UINT fdwSound);
// Installs the hook (null: none); answers the one before.
AFX_SOUND_HOOK AfxSetSoundHook(AFX_SOUND_HOOK hook);
