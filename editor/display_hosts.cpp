/*
 * Answers what the operations ask of their hosts by passing each question to the session, its
 * editors or the tool prototypes. install puts one object in three host slots, and the operations
 * reach it through each host's current(). Lookups that lack a session or an editor return null or
 * false, so callers must check the result. The object owns the cursor manager but only borrows the
 * session.
 */
#include "editor/display_hosts.h"
#include "editor/operation_names.h"

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"

SESSION_DISPLAY_HOSTS::SESSION_DISPLAY_HOSTS(SESSION *owner) : session(owner)
{
    cursors = checkedNew<TY_CURSOR_MANAGER>("SESSION_DISPLAY_HOSTS::SESSION_DISPLAY_HOSTS( SESSION * )");
}

SESSION_DISPLAY_HOSTS::~SESSION_DISPLAY_HOSTS()
{
    // Uninstalled first, so that no operation reaches this host through the slots once the cursor
    // manager is gone.
    uninstall();
    delete cursors;
}

void SESSION_DISPLAY_HOSTS::install()
{
    BRED_OP_HOST::install(this);
    GEOM_OP_HOST::install(this);
    ZOOM_OP_HOST::install(this);
}

void SESSION_DISPLAY_HOSTS::uninstall()
{
    // Each slot is emptied only if it still holds this object, so a host installed later stays.
    if (BRED_OP_HOST::current() == this)
        BRED_OP_HOST::install(nullptr);
    if (GEOM_OP_HOST::current() == this)
        GEOM_OP_HOST::install(nullptr);
    if (ZOOM_OP_HOST::current() == this)
        ZOOM_OP_HOST::install(nullptr);
}

const char *SESSION_DISPLAY_HOSTS::viewOpNameOf(BRED_OP *op)
{
    // The text is kept in a member because the returned pointer must outlive this call; the next
    // call replaces it and may invalidate an earlier pointer.
    opName = getOperationName(op);
    return opName.c_str();
}

void SESSION_DISPLAY_HOSTS::updateProgressText(BRED_OP *op)
{
    if (op && session)
        session->setProgressText(op->viewName());
}

PICTURE *SESSION_DISPLAY_HOSTS::viewCurrentPicture()
{
    PICTURE *picture = nullptr;
    if (session)
        session->viewCurrentPicture(&picture);
    return picture;
}

void SESSION_DISPLAY_HOSTS::updateRegionAlpha(PICTURE *picture)
{
    if (picture)
        picture->updateRegionAlpha();
}

void SESSION_DISPLAY_HOSTS::resetAllCursors()
{
    if (cursors && session)
        cursors->resetCursors(session->viewBredList());
}

PICTURE *SESSION_DISPLAY_HOSTS::viewEditorPicture(BRED *editor) { return editor ? editor->viewPicture() : nullptr; }

// The implicit conversion to the base class keeps a null editor null.
CANVAS_WINDOW *SESSION_DISPLAY_HOSTS::viewCanvasWindow(BRED *editor) { return editor; }

CANVAS_WINDOW *SESSION_DISPLAY_HOSTS::viewCurrentWindow()
{
    BRED *editor = nullptr;
    if (session)
        session->viewCurrentBred(&editor);
    return editor;
}

RBAND_REND_LAYER *SESSION_DISPLAY_HOSTS::viewRbandLayer(BRED *editor)
{
    V787_CANVAS *canvas = editor ? editor->viewCanvas() : nullptr;
    RBAND_ITEM *item = canvas ? canvas->viewRbandItem() : nullptr;
    return item ? item->viewLayer() : nullptr;
}

BRED_OP *SESSION_DISPLAY_HOSTS::viewToolPrototype(int32_t kind)
{
    if (kind == ZOOM_IN_OP_KIND)
        return OP_PROTOTYPES::viewOp(PROTO_ZOOM_IN);
    if (kind == ZOOM_OUT_OP_KIND)
        return OP_PROTOTYPES::viewOp(PROTO_ZOOM_OUT);
    return nullptr;
}

bool SESSION_DISPLAY_HOSTS::viewMainClientSize(int32_t *width, int32_t *height)
{
    return session != nullptr && session->viewMainClientSize(width, height);
}
