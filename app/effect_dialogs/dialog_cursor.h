// The cursor a dialog shows while the mouse is over one of its own
// controls: a cursor picture of the application's resources by number,
// loaded on first use and kept for the dialog's life.  The stand-in drops
// a set cursor at the next mouse move, so the dialog shows it again from
// each move it handles (a drag keeps the cursor it started with).
#pragma once

#include "app/afx/afx_image.h"

#include <utility>
#include <vector>

class CDialogCursor {
public:
    CDialogCursor() = default;
    CDialogCursor(const CDialogCursor &) = delete;
    CDialogCursor &operator=(const CDialogCursor &) = delete;
    ~CDialogCursor();

    // Shows cursor nID; 0, or a number without a picture, is the arrow.
    void Show(UINT nID);
    // The number last given to Show.
    UINT Shown() const { return m_shown; }

private:
    std::vector<std::pair<UINT, HCURSOR>> m_loaded;
    UINT m_shown = 0;
};
