#include "foundation/pers_ref_array.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_OBJECT *buildPersRefArray(const ImplConstr &args)
{
    return new (std::nothrow) PERS_REF_ARRAY(args.reservedSize, args);
}

PERS_TYPE_REGISTRAR persRefArrayRegistrar(PERS_REF_ARRAY_TYPE, buildPersRefArray);

} // namespace

// A count that cannot be (negative, or more slots than an object may have)
// gives reference bytes the object refuses.
ImplConstr PERS_REF_ARRAY::refArrayArgs(int32_t n, const ImplConstr &args)
{
    ImplConstr out = args;
    out.reservedSize = n;
    out.tag = -1;
    int64_t bytes = int64_t(args.refBytes) + 4 * int64_t(n) - 4;
    out.refBytes = n < 0 || bytes / 4 - 1 > MAX_PERS_REF_SLOTS ? 0 : int32_t(bytes);
    return out;
}

PERS_REF_ARRAY::PERS_REF_ARRAY(int32_t n, const ImplConstr &args) : PERS_OBJECT(refArrayArgs(n, args))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    length = refCount;
    upgradeLevel(PERS_REF_ARRAY_TYPE, 4, 1);
}
