// A turn of the event loop for one window while the main thread computes
// (a long operation's progress display): posted messages are delivered in
// order, windows repaint, timers run, and user input reaches only that
// window and its children; input meant for any other window is dropped, as
// it would be for a disabled window.  Idle work does not run meanwhile
// (AfxIsPumping).
#pragma once

class CWnd;

void AfxPumpWindowMessages(CWnd *pOnly);
bool AfxIsPumping();
