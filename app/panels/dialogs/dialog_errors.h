// The dialogs' handling of a pending library error: shown through the
// session (unless it is quiet or the error is the silent abort), every
// progress level closed, the error cleared.
#pragma once

#include "app/afx/afx_core.h"

// TRUE when an error was pending.
BOOL showPendingLibraryError();
