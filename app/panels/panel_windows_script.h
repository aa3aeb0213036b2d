// Whether a dialog model's window shows while the stand-in's scripted hook
// answers the dialogs: only when the script asked for it with the answer
// "window=show" (a test or a script then drives the window); otherwise
// the model is answered as it stands, as with no window at all, so that a
// script that never asked for the window is not left waiting.
#pragma once

#include "app/afx/afx_script.h"

#include <string>

// `what` names the dialog in the hook's log; empty: nothing is logged.
inline bool panelWindowShows(const std::string &what)
{
    if (!AfxScriptActive())
        return true;
    std::string answer;
    if (AfxScriptTakeAnswer("window", &answer) && answer == "show")
        return true;
    if (!what.empty())
        AfxScriptLog("window " + what + " -> as it stands");
    return false;
}
