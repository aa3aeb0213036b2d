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
    ID_FILE_SAVE_AS = 0xE104,
    ID_FILE_PAGE_SETUP = 0xE105,
    ID_FILE_PRINT = 0xE107,
    ID_FILE_PRINT_PREVIEW = 0xE109,
    ID_FILE_MRU_FILE1 = 0xE110,
    ID_FILE_MRU_LAST = 0xE11F,
    ID_APP_ABOUT = 0xE140,
};

// The Colors panel's colour-model menu and its commands.
enum : unsigned {
    IDR_COLOR_MODEL_MENU = 6165,
    ID_COLOR_MODEL_GRAY = 33772,
    ID_COLOR_MODEL_HSB = 33773,
    ID_COLOR_MODEL_RGB = 33775,
    ID_COLOR_MODEL_WEB = 33818,
};

// The engine's own menu and commands.
enum : unsigned {
    IDR_ENGINE_FRAME = 6344,
    ID_ENGINE_PREFS_FIRST = 32909,  // 32909 to 32912: the view's picture commands
    ID_ENGINE_PREFS_LAST = 32912,
    ID_ENGINE_COMPUTE = 32913,
    ID_ENGINE_BATCH = 32914,
    ID_ENGINE_GENERAL = 32915,
    ID_ENGINE_MEASUREMENTS = 32916,
    ID_ENGINE_RGB_MODE = 32917,
    ID_ENGINE_VIEW_MODE = 32918,
    ID_ENGINE_GRAYSCALE = 32919,
    ID_ENGINE_MONITOR_SETUP = 32920,
    ID_ENGINE_PRINTER_SETUP = 32921,
    ID_ENGINE_EXIT = 32922,
    ID_ENGINE_RETURN_TO_GALLERY = 33831,
    ID_VIEW_SHOW_RULER = 33033,
    ID_ENGINE_FULL_SCREEN = 32906,
    ID_ENGINE_STATUS_BAR = 59393,
    ID_WINDOW_LOCATOR = 33025,
    ID_WINDOW_SHOW_PALETTES = 33028,
    ID_WINDOW_KEYFRAMES = 33791,
};
