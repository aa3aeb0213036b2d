// Arbitrary stored geometry records given to a pixel store, then its tile
// arithmetic asked about arbitrary boxes and pages.  A record that cannot
// describe a grid must be refused; nothing may crash, overflow or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "pixels/pix_store.h"

namespace {

// A store of no medium: only the geometry is exercised.
class GEOMETRY_STORE : public PIX_STORE {
public:
    GEOMETRY_STORE() : PIX_STORE(newPersArgs(0, 4, 4)) {}
    Boolean viewStoreFlag() override { return FALSE; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char record[64] = {};
    std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    resetErrorState();
    GEOMETRY_STORE store;
    const BBOX valid(getInt32(record, 24), getInt32(record, 28), getInt32(record, 32), getInt32(record, 36));
    store.setGeometry(getU32(record, 0), getU32(record, 4), &valid, getInt32(record, 8), getU32(record, 12),
                      getU32(record, 16), getInt32(record, 20));
    resetErrorState();
    const BBOX box(getInt32(record, 40), getInt32(record, 44), getInt32(record, 48), getInt32(record, 52));
    int32_t firstRow, firstCol, lastRow, lastCol;
    store.viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    BBOX tileBox;
    if (lastRow >= firstRow) {
        store.viewTileBBox(firstRow, firstCol, tileBox);
        store.viewTileBBox(lastRow, lastCol, tileBox);
    }
    int32_t offset, width, height, bpp;
    store.viewPageGeometry(getInt32(record, 56), &offset, &width, &height, &bpp, tileBox);
    store.viewPageBBox(getInt32(record, 60), tileBox);
    uint64_t count = 0;
    store.viewColorByteCount(&count);
    resetErrorState();
    return 0;
}
