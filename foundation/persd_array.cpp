/*
 * Keeps variable-sized arrays inside the body of a persistent object and copies them. The
 * registrars tie each type number to a factory that hands the stored tag and reserved size back as
 * element size and count. arrayArgs runs before the base constructor, so the body already has room
 * for the elements when data is pointed into it. duplicate either refreshes a copy found for this
 * object or makes one and enters it in the entity table.
 */
#include "foundation/persd_array.h"

#include <cstring>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"

namespace {

const char WHERE_DUPLICATE[] = "PERSD_ARRAY::duplicate( PERSD_ARRAY **pda_ptr_ptr )";

PERS_OBJECT *buildPersdArray(const ImplConstr &args)
{
    return new (std::nothrow) PERSD_ARRAY(args.tag, args.reservedSize, args);
}

PERS_OBJECT *buildPageDataArray(const ImplConstr &args)
{
    return new (std::nothrow) PAGE_DATA_ARRAY(args.tag, args.reservedSize, args);
}

PERS_TYPE_REGISTRAR arrayRegistrar(PERSD_ARRAY_TYPE, buildPersdArray);
PERS_TYPE_REGISTRAR pageDataRegistrar(PAGE_DATA_ARRAY_TYPE, buildPageDataArray);

} // namespace

ImplConstr PERSD_ARRAY::arrayArgs(int32_t element_size, int32_t count, const ImplConstr &args)
{
    ImplConstr out = args;
    out.tag = int16_t(element_size);
    out.reservedSize = count;
    // Summed in 64 bits because 4 bytes times 1073741824 elements would wrap to 0 in 32 bits and
    // pass the limit test.
    int64_t body = int64_t(args.bodyBytes) + int64_t(element_size) * int64_t(count);
    if (element_size < 1 || element_size > INT16_MAX || count < 0 || body > MAX_PERS_BODY_BYTES)
        out.bodyBytes = 0;
    else
        out.bodyBytes = int32_t(body);
    return out;
}

PERSD_ARRAY::PERSD_ARRAY(int32_t element_size, int32_t count, const ImplConstr &args)
    : PERS_OBJECT(arrayArgs(element_size, count, args))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    elementSize = element_size;
    elementCount = count;
    // The elements start behind the first 4 body bytes: 10 elements of 4 bytes with the usual 8
    // make a body of 48, and they fill offsets 4 to 43.
    data = body + 4;
    upgradeLevel(PERSD_ARRAY_TYPE, 8, 0);
}

void PERSD_ARRAY::duplicate(PERSD_ARRAY **pda_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *pda_ptr_ptr = nullptr;
    PERS_OBJECT *copy = nullptr;
    if (viewEarlierCopy(objectId, mgr, &copy, WHERE_DUPLICATE)) {
        // The copy made earlier in the pass takes this array's present
        // elements (an animation's key frames hold the same array with
        // other flags set); its size is fixed, so a copy of another size is
        // not a copy of this array.
        PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(copy);
        if (array == nullptr || array->elementSize != elementSize || array->elementCount != elementCount) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", WHERE_DUPLICATE);
            return;
        }
        array->setOwnOpRasterMgr(mgr);
        // The copy found can be this very array, and memcpy must not get overlapping ranges.
        if (array != this)
            std::memcpy(array->data, data, size_t(elementSize) * size_t(elementCount));
        *pda_ptr_ptr = array;
        *is_new_ptr = FALSE;
        return;
    }
    if (errorPending())
        return;

    // arrayArgs adds the element bytes again, so they are taken out here: a stored length of 44
    // with 10 elements of 4 bytes gives 44 + 4 - 40 = 8.
    ImplConstr args = newPersArgs(type, storedBodyLength + 4 - elementSize * elementCount, 4);
    PERSD_ARRAY *array = checkedNew<PERSD_ARRAY>(WHERE_DUPLICATE, elementSize, elementCount, args);
    if (array == nullptr)
        return;
    std::memcpy(array->data, data, size_t(elementSize) * size_t(elementCount));
    array->setOwnOpRasterMgr(mgr);
    if (!addNewCopyToEntityTable(objectId, array))
        return;
    *pda_ptr_ptr = array;
    *is_new_ptr = TRUE;
}

PAGE_DATA_ARRAY::PAGE_DATA_ARRAY(int32_t element_size, int32_t count, const ImplConstr &args)
    : PERSD_ARRAY(element_size, count, args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(PAGE_DATA_ARRAY_TYPE, 8, 0);
    dirty = FALSE;
}
