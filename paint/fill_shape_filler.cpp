/*
 * Supplies bit-mask code with a new FILL_INTERP on each request.
 */
#include "paint/fill_shape_filler.h"

#include "foundation/checked_new.h"
#include "masks/shape_filler.h"
#include "paint/fill_interp.h"

namespace {

const char W_NEW_INTERP[] = "FILL_SHAPE_FILLER::newInteriorInterpreter( )";

class FILL_SHAPE_FILLER : public SHAPE_FILLER {
public:
    GEOM_INTERP *newInteriorInterpreter() override
    {
        return checkedNew<FILL_INTERP>(W_NEW_INTERP, newPersArgs(FILL_INTERP_TYPE, 4, 4));
    }
};

} // namespace

void installFillShapeFiller()
{
    // Static because the installed pointer must stay valid after this function returns; a repeated
    // call installs the same object.
    static FILL_SHAPE_FILLER filler;
    installShapeFiller(&filler);
}
