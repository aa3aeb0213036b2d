#include "app/res/menu_tables.h"

#include "app/res/resource_ids.h"

#include <iterator>

namespace {

constexpr MENU_TEMPLATE_ITEM kMainFrameMenu[] = {
    {0, "&File", 0},
    {1, "&New\tCtrl+N", ID_FILE_NEW},
    {1, "&Open...\tCtrl+O", ID_FILE_OPEN},
    {1, "&Close", ID_FILE_CLOSE},
    {1, "", 0},
    {1, "E&xit", ID_APP_EXIT},
    {0, "&Window", 0},
    {1, "&Cascade", ID_WINDOW_CASCADE},
    {1, "&Tile", ID_WINDOW_TILE_HORZ},
};

constexpr ACCEL_ENTRY kMainFrameAccel[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
};

constexpr MENU_TABLE kMenus[] = {
    {IDR_MAINFRAME, kMainFrameMenu, std::size(kMainFrameMenu)},
};
constexpr ACCEL_TABLE kAccels[] = {
    {IDR_MAINFRAME, kMainFrameAccel, std::size(kMainFrameAccel)},
};

} // namespace

const MENU_TABLE *findMenuTable(unsigned resourceId)
{
    for (const MENU_TABLE &table : kMenus)
        if (table.resourceId == resourceId)
            return &table;
    return nullptr;
}

const ACCEL_TABLE *findAccelTable(unsigned resourceId)
{
    for (const ACCEL_TABLE &table : kAccels)
        if (table.resourceId == resourceId)
            return &table;
    return nullptr;
}
