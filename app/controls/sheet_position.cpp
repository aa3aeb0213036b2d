#include "app/controls/sheet_position.h"

SHEET_POSITION defaultSheetPosition(CSize maximized, CSize client)
{
    SHEET_POSITION centred{(maximized.cx - client.cx) / 2, (maximized.cy - client.cy) / 2};
    if (centred.x < 0)
        centred.x = 100;
    if (centred.y < 0)
        centred.y = 70;
    return centred;
}

SHEET_POSITION checkedSheetPosition(SHEET_POSITION stored, CSize maximized, CSize client)
{
    const SHEET_POSITION centred = defaultSheetPosition(maximized, client);
    // A position left of or above the screen is as lost as one past it.
    if (stored.x < 0 || stored.x > maximized.cx)
        stored.x = centred.x;
    if (stored.y < 0 || stored.y > maximized.cy)
        stored.y = centred.y;
    return stored;
}
