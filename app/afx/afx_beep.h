// The warning sound (MessageBeep).  A test installs a hook that records
// each beep instead of sounding it.
#pragma once

#include "app/afx/afx_core.h"

// The sound of a message-box kind (MB_ICONEXCLAMATION, ...; 0 the
// default).
BOOL MessageBeep(UINT uType);

using AFX_BEEP_HOOK = void (*)(UINT uType);
// Installs the hook (null: the toolkit's beep again); answers the one
// before.
AFX_BEEP_HOOK AfxSetBeepHook(AFX_BEEP_HOOK hook);
