// The selection tool's answers to what the layers below ask of it.
//
// SELECT_TOOL_GRAPHIC_HOST: a picture selects or deselects one graphic
// (from the layer tree, a search) through a selection operation of its
// own, performed by the session on its current editor: select mode 2 adds
// the graphic, mode 3 takes it out after the tool switcher has brought
// back the operation it put aside.  A group comes as a group, anything
// else as an item.
//
// SELECT_TOOL_ACTIONS: the tool switcher's further actions that the tool
// operations of this folder answer (the preset shape of tools 145 and
// 166).  The layers above derive their own host from it for the actions
// on their operations (stroke effect, twirl) and install it in its place;
// the application's actions (zoom to fit, the lens selection display) do
// nothing here.
//
// installSelectToolHosts installs both for the whole process; the tools'
// prototype rows call it.
#pragma once

#include "editor/tool_switcher.h"
#include "picture/picture/graphic_select_host.h"

class SELECT_TOOL_GRAPHIC_HOST : public GRAPHIC_SELECT_HOST {
public:
    void selectThroughTool(PICTURE *picture, INT_OBJECT *graphic, Boolean add) override;
};

class SELECT_TOOL_ACTIONS : public TOOL_ACTION_HOST {
public:
    // The preset-shape operation keeps a constrained copy of the shape; any
    // other operation, or a shape that is no outline, is left alone.
    void setPresetShape(BRED_OP *preset_op, PERS_OBJECT *shape) override;
};

void installSelectToolHosts();
