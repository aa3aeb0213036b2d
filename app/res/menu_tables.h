// Menus and accelerator tables as data.  A menu is a flat list in which a
// popup item is followed by its items one level deeper; an accelerator maps
// a virtual key with modifiers to a command.
#pragma once

#include <cstddef>

struct MENU_TEMPLATE_ITEM {
    int depth;         // 0 for the bar's popups, 1 for their items, ...
    const char *text;  // '&' marks the mnemonic; "" for a separator
    unsigned id;       // 0 for a popup or a separator
};

enum : unsigned char { FVIRTKEY = 1, FSHIFT = 4, FCONTROL = 8, FALT = 16 };

struct ACCEL_ENTRY {
    unsigned char flags;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
    unsigned short key;   // a virtual key: 'A'..'Z', '0'..'9', or VK_ code
    unsigned id;          // the command
};

struct MENU_TABLE {
    unsigned resourceId;
    const MENU_TEMPLATE_ITEM *items;
    std::size_t count;
};

struct ACCEL_TABLE {
    unsigned resourceId;
    const ACCEL_ENTRY *entries;
    std::size_t count;
};

// The table of a resource number; null when there is none.
const MENU_TABLE *findMenuTable(unsigned resourceId);
const ACCEL_TABLE *findAccelTable(unsigned resourceId);
