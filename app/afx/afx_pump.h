// A turn of the event loop for one window while the main thread computes
// (a long operation's progress display): posted messages are delivered in
// order, windows repaint, timers run, and user input reaches only that
// window and its children; input meant for any other window waits and is
// delivered, in its order, once the pump has returned (as the window
// system's queue would keep it for the busy loop).  Idle work does not run
// meanwhile (AfxIsPumping).
#pragma once

class CWnd;

void AfxPumpWindowMessages(CWnd *pOnly);
bool AfxIsPumping();
