/*
 * Gives the base behaviour of a pixel source: the operations a subclass must supply only report an
 * invalid invocation, with sourceType returning 0 and the output pointers left unwritten, so
 * callers must check for the error.
 */
#include "pixels/source.h"

#include "foundation/error_slots.h"

SOURCE::SOURCE(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(SOURCE_LEVEL_TYPE, 4, 0);
}

SOURCE::~SOURCE() = default;

int32_t SOURCE::sourceType()
{
    reportInvalidInvocation("SOURCE::sourceType( )");
    return 0;
}

void SOURCE::viewValue(Otype, char **)
{
    reportInvalidInvocation("SOURCE::viewValue( Otype , char ** )");
}

void SOURCE::duplicate(SOURCE **)
{
    reportInvalidInvocation("SOURCE::duplicate( SOURCE **source_ptr_ptr )");
}

void SOURCE::loadPixelData(PIX_VEC_LIST *)
{
    reportInvalidInvocation("SOURCE::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )");
}
