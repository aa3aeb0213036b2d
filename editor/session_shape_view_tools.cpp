// What a shape built in an editor asks of the session: the editor and
// canvas it is drawn in, the canvas's zoom, and the zoom and grabber tools,
// which take the pointer while they are the current tool.
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/session_hosts.h"
#include "editor/tool_switcher.h"
#include "geometry/controlled_bezier_cur.h"
#include "geometry/shape_events.h"
#include "picture/op_bases/bred_op.h"

namespace {

BRED_OP *currentViewTool(SESSION *session)
{
    TOOL_SWITCHER *tools = session->viewToolSwitcher();
    BRED_OP *op = tools != nullptr ? tools->viewCurrentOp() : nullptr;
    if (op == nullptr)
        return nullptr;
    const int32_t kind = op->viewKind();
    return kind == VIEW_TOOL_ZOOM_IN || kind == VIEW_TOOL_ZOOM_OUT || kind == VIEW_TOOL_GRABBER ? op : nullptr;
}

} // namespace

void SESSION_HOSTS::viewCurrentEditor(BRED **bred_ptr, V787_CANVAS **canvas_ptr)
{
    BRED *bred = nullptr;
    session->viewCurrentBred(&bred);
    *bred_ptr = bred;
    *canvas_ptr = bred != nullptr ? bred->viewCanvas() : nullptr;
}

float SESSION_HOSTS::viewCanvasZoomRatio(V787_CANVAS *canvas)
{
    return canvas != nullptr ? canvas->viewZoomRatio().value() : 0.0f;
}

int32_t SESSION_HOSTS::viewCurrentViewToolKind()
{
    BRED_OP *op = currentViewTool(session);
    return op != nullptr ? op->viewKind() : 0;
}

void SESSION_HOSTS::performCurrentViewTool()
{
    if (BRED_OP *op = currentViewTool(session))
        session->performOp(op);
}

void SESSION_HOSTS::passToViewTool(V787_EVENT &event, BRED *bred)
{
    BRED_OP *op = currentViewTool(session);
    if (op == nullptr)
        return;
    Boolean done = FALSE;
    switch (event.viewKind()) {
    case 1:
        op->handleEvent(static_cast<DOWN_EVENT &>(event), bred, &done);
        break;
    case 2:
        op->handleEvent(static_cast<UP_EVENT &>(event), &done);
        break;
    case 4:
        op->handleEvent(static_cast<DRAG_EVENT &>(event), &done);
        if (bred != nullptr)
            bred->redraw();
        break;
    default:
        break;
    }
}
