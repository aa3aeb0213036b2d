#include "editor/bred.h"

#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"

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
    buffer = checkedNew<BRED_BUFFER>("BRED::BRED( )", this);
}

BRED::~BRED() { delete buffer; }
