/*
 * Registers and builds a record that has no content of its own, only a reserved size, and turns
 * the address the store reports into a byte position.
 */
#include "foundation/raster_data_record.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_OBJECT *buildRasterDataRecord(const ImplConstr &args)
{
    return new (std::nothrow) RASTER_DATA_RECORD(args.reservedSize, args);
}

PERS_TYPE_REGISTRAR rasterDataRecordRegistrar(RASTER_DATA_RECORD_TYPE, buildRasterDataRecord);

ImplConstr recordArgs(int32_t size, const ImplConstr &args)
{
    ImplConstr out = args;
    // The factory reads the size back from this field on loading.
    out.reservedSize = size;
    out.tag = 1;
    return out;
}

} // namespace

RASTER_DATA_RECORD::RASTER_DATA_RECORD(int32_t size, const ImplConstr &args) : PERS_OBJECT(recordArgs(size, args))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(RASTER_DATA_RECORD_TYPE, 4, 0);
}

// Pages hold 4096 words; the area follows the (empty) stored body.
void RASTER_DATA_RECORD::noteLocation(int32_t location)
{
    uint32_t page = uint32_t(location) & 0xFFFFu;
    uint32_t word = (uint32_t(location) >> 16) & 0xFFFFu;
    // Location 0x00030002 is page 2, word 3: (2 * 4096 + 3) * 4 = 32780, less the stored body
    // length.
    int64_t bytes = (int64_t(page) * 4096 + word) * 4 - storedBodyLength;
    position = int32_t(bytes);
}
