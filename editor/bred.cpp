#include "editor/bred.h"

#include <new>

#include "foundation/checked_new.h"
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

BRED::BRED(PICTURE *picture) : picture(picture)
{
    CALL_GUARD guard;
    buffer = checkedNew<BRED_BUFFER>("BRED::BRED( )", this);
}

BRED::~BRED() { delete buffer; }

void BRED::perform(BRED_OP *op)
{
    CALL_GUARD guard;
    if (op != nullptr)
        op->performOn(this);
}
