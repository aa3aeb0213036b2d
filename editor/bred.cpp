#include "editor/bred.h"

#include <new>

#include "editor/display/canvas.h"
#include "editor/session.h"
#include "foundation/checked_new.h"
#include "picture/picture.h"
#include "foundation/error_slots.h"
#include "picture/bred_op.h"

BRED_BUFFER::BRED_BUFFER(BRED *owner) : owner(owner)
{
    CALL_GUARD guard;
    data = new (std::nothrow) unsigned char[32]();
    if (data == nullptr) {
        capacity = 0;
        reportOutOfMemory("BRED_BUFFER::BRED_BUFFER( BRED * )");
    }
}

BRED_BUFFER::~BRED_BUFFER() { delete[] data; }

BRED::BRED(PICTURE *picture, DISPLAY_SURFACE *surface) : CANVAS_WINDOW(surface), picture(picture)
{
    CALL_GUARD guard;
    // A window shows its picture, fitted and centred, with the session's
    // grid spacing.
    if (surface && picture) {
        const SESSION *session = SESSION::current();
        setBaseRendLayer(picture, TRUE, session ? session->viewGridWidth() : 0.0f,
                         session ? session->viewGridHeight() : 0.0f);
        if (errorPending())
            return;
    }
    buffer = checkedNew<BRED_BUFFER>("BRED::BRED( )", this);
}

BRED::~BRED() { delete buffer; }

void BRED::perform(BRED_OP *op)
{
    CALL_GUARD guard;
    if (op != nullptr)
        op->performOn(this);
}

void BRED::redraw()
{
    CALL_GUARD guard;
    if (V787_CANVAS *canvas = viewCanvas())
        canvas->redrawArea(canvas->viewWindowBox());
}
