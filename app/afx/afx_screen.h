// The screen as the program sees it.
#pragma once

#include "app/afx/afx_core.h"

// The size a maximised window takes: the primary screen's area less its
// panels.
CSize AfxGetMaximizedSize();
