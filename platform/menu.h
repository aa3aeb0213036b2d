// A menu as the library fills it: items with a text, a command id, an
// enabled state and an optional popup.  The application's window layer
// shows it; the library and its tests only read and change the items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MENU;

struct MENU_ITEM {
    std::string text;
    int32_t id = 0;
    bool enabled = true;
    std::unique_ptr<MENU> popup;
};

struct MENU {
    std::vector<MENU_ITEM> items;

    // The popup of the first item whose text is exactly `text`; null when
    // there is none or it has no popup.
    MENU *findPopup(const char *text)
    {
        for (MENU_ITEM &item : items) {
            if (item.text == text)
                return item.popup.get();
        }
        return nullptr;
    }
};
