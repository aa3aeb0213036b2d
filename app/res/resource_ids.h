// Command and resource numbers shared by the menus, the accelerators and
// the code that handles them; the standard commands keep the class
// library's numbers.
#pragma once

enum : unsigned {
    ID_FILE_NEW = 0xE100,
    ID_FILE_OPEN = 0xE101,
    ID_FILE_CLOSE = 0xE102,
    ID_FILE_SAVE = 0xE103,
    ID_APP_EXIT = 0xE141,
    ID_WINDOW_CASCADE = 0xE132,
    ID_WINDOW_TILE_HORZ = 0xE133,
    IDR_MAINFRAME = 128,
};
