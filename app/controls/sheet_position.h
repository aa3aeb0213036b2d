// Where the position-keeping sheet opens: its stored top-left corner when
// that lies on the screen, else centred on the maximised window area.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>

struct SHEET_POSITION {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const SHEET_POSITION &) const = default;
};

// The centred default of a sheet with the client size on a maximised area
// (100 across and 70 down where the sheet is larger than the area).
SHEET_POSITION defaultSheetPosition(CSize maximized, CSize client);
// The stored position, each coordinate replaced by the default's when it
// lies off the maximised area on either side.
SHEET_POSITION checkedSheetPosition(SHEET_POSITION stored, CSize maximized, CSize client);
