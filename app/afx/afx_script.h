// The scripted hook through which a test drives a whole program: steps
// from the environment variable LW_SCRIPTED_INPUT, separated by ';', run
// one at a time once the event loop runs:
//   key:Ctrl+N         a key (with Ctrl+/Shift+) to the focused window
//   menu:File/Exit     the menu item by its popup and item text
//   log:children       writes "children <n>" (the main frame's MDI
//                      children) as a line to the file LW_SCRIPT_LOG
// Nothing happens when the variable is not set.
#pragma once

void AfxStartScriptedInput();
