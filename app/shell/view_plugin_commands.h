// The filter plug-ins of the Effects menu's Plug-ins submenu: commands
// 56000 to 57000, one per plug-in, each applying its plug-in to the
// current editor's picture as an undoable operation (PLUG_IN_EFFECT_OP).
//
// A table from command to plug-in name is built with the menu.  The item's
// text decides: when it no longer matches the table (the item was renamed)
// the plug-in the item shows is applied and the table follows it; the
// name is never cut, so two plug-ins whose names share a long beginning
// stay apart.
#pragma once

#include "app/afx/afx_core.h"

#include <string>
#include <vector>

class CMenu;
class CTessalyView;

class CViewPlugInCommands {
public:
    enum : UINT { ID_FIRST_PLUG_IN = 56000, ID_LAST_PLUG_IN = 57000, ID_NO_PLUG_INS = 33789 };

    // Puts one item per name (commands from 56000 on) in place of the
    // submenu that holds the placeholder item or the plug-in items, and
    // records the table; with no names the grayed placeholder stays.
    // FALSE when the menu has no such submenu.
    static BOOL FillPlugInMenu(CMenu *menuBar, const std::vector<std::string> &names);
    // The plug-in the command applies now: the item's text in the menu,
    // else the table's name; empty for neither.
    static std::string PlugInNameFor(CMenu *menuBar, UINT nID);
    // The table's name of the command; empty when none.
    static std::string TableName(UINT nID);

    BOOL OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo);

    // Applies the named plug-in to the current editor's picture.
    static void Apply(const std::string &name);
};
