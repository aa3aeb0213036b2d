/*
 * Turns requests from the picture and the tool switcher into calls on the tool operations. A
 * graphic to select or deselect is wrapped in a temporary SELECT_OP and handed to the current
 * session, and a preset shape is passed on after its type is checked.
 */
#include "tools/select_tool_hosts.h"

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "tools/polygon_op.h"
#include "tools/select_op.h"

namespace {

const char W_SELECT_THROUGH_TOOL[] = "SELECT_TOOL_GRAPHIC_HOST::selectThroughTool( PICTURE *, INT_OBJECT *, Boolean )";

} // namespace

void SELECT_TOOL_GRAPHIC_HOST::selectThroughTool(PICTURE *picture, INT_OBJECT *graphic, Boolean add)
{
    CALL_GUARD guard;
    (void)picture;
    GRAPHIC *item = dynamic_cast<GRAPHIC *>(graphic);
    if (item == nullptr) {
        reportInvalidInvocation(W_SELECT_THROUGH_TOOL);
        return;
    }
    SELECT_OP op;
    if (add) {
        op.setSelectMode(SELECT_MODE_ADD);
    } else {
        // The operation is restored before anything is deselected; if that fails, the selection
        // stays untouched.
        if (TOOL_SWITCHER *switcher = TOOL_SWITCHER::current()) switcher->restoreOp();
        if (errorPending()) return;
        op.setSelectMode(SELECT_MODE_REMOVE);
    }
    if (item->isGroup())
        op.setGroup(static_cast<GROUP *>(item));
    else
        op.setItem(item);
    if (SESSION *session = SESSION::current()) session->performOp(&op);
}

void SELECT_TOOL_ACTIONS::setPresetShape(BRED_OP *preset_op, PERS_OBJECT *shape)
{
    auto *op = dynamic_cast<PRESET_SHAPE_OP *>(preset_op);
    auto *outline = dynamic_cast<GEOM_COMP *>(shape);
    // Both casts give null for a null pointer or another type, and the request is then ignored.
    if (op != nullptr && outline != nullptr) op->setPresetShape(outline);
}

void installSelectToolHosts()
{
    // Static objects outlive this call, as the hosts are installed by address. Calling again
    // installs the same two.
    static SELECT_TOOL_GRAPHIC_HOST graphicHost;
    static SELECT_TOOL_ACTIONS actions;
    GRAPHIC_SELECT_HOST::install(&graphicHost);
    TOOL_ACTION_HOST::install(&actions);
}
