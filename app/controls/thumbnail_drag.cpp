// The thumbnail drag: one record at a time, remembered while its drag
// runs, so that a drop can be checked against it byte for byte.
#include "app/controls/thumbnail_drag.h"

#include "app/controls/pix_store_bitmap.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using RECORD_BYTES = std::array<uint8_t, THUMBNAIL_DRAG_RECORD_SIZE>;

// The bytes of the thumbnail drag this program runs now, if any.
std::optional<RECORD_BYTES> &runningDrag()
{
    // Lives for the whole run of the program and is filled only while AfxRunThumbnailDrag is
    // inside DoDragDrop.
    static std::optional<RECORD_BYTES> running;
    return running;
}

// Lowest byte first: 258 becomes 02 01 00 00. The detour through uint32_t makes the shifts of a
// negative value well defined, so -1 becomes four FF bytes.
void putInt32(uint8_t *at, int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

int32_t getInt32(const uint8_t *at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(at[i]) << (8 * i);
    return int32_t(v);
}

} // namespace

CLIPFORMAT AfxThumbnailDragFormat()
{
    // Registered on the first call and kept, so source and drop side compare the same number.
    static const CLIPFORMAT format = RegisterClipboardFormat("lensworks-thumbnail-drag");
    return format;
}

void AfxPackThumbnailRecord(const THUMBNAIL_DRAG_RECORD &record, uint8_t bytes[THUMBNAIL_DRAG_RECORD_SIZE])
{
    putInt32(bytes, record.controlId);
    putInt32(bytes + 4, record.first);
    putInt32(bytes + 8, record.last);
    putInt32(bytes + 12, record.itemId);
}

THUMBNAIL_DRAG_RECORD AfxUnpackThumbnailRecord(const uint8_t bytes[THUMBNAIL_DRAG_RECORD_SIZE])
{
    return {getInt32(bytes), getInt32(bytes + 4), getInt32(bytes + 8), getInt32(bytes + 12)};
}

DROPEFFECT AfxRunThumbnailDrag(const THUMBNAIL_DRAG_RECORD &record)
{
    RECORD_BYTES bytes{};
    AfxPackThumbnailRecord(record, bytes.data());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes.size());
    if (block == nullptr)
        return DROPEFFECT_NONE;
    if (void *at = GlobalLock(block); at != nullptr) {
        std::memcpy(at, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    COleDataSource source;
    source.CacheGlobalData(AfxThumbnailDragFormat(), block);
    // A drag already running (one at a time) refuses this one at once.
    const bool nested = runningDrag().has_value();
    // Set before DoDragDrop, since drops are checked while that call is still running. A nested
    // call leaves the outer drag's bytes in place, both here and at the reset.
    if (!nested)
        runningDrag() = bytes;
    const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_MOVE);
    if (!nested)
        runningDrag().reset();
    return effect;
}

BOOL AfxOffersThumbnail(COleDataObject *pDataObject)
{
    return pDataObject != nullptr && pDataObject->IsDataAvailable(AfxThumbnailDragFormat());
}

// The caller's record is written only after every check has passed, so on FALSE it keeps its old
// contents.
BOOL AfxTakeThumbnailDrop(COleDataObject *pDataObject, THUMBNAIL_DRAG_RECORD *pRecord)
{
    const std::optional<RECORD_BYTES> &running = runningDrag();
    if (pDataObject == nullptr || !running.has_value())
        return FALSE;
    std::vector<uint8_t> bytes;
    // The length is checked before the compare, which reads 16 bytes from both sides.
    if (!pDataObject->GetData(AfxThumbnailDragFormat(), &bytes) || bytes.size() != THUMBNAIL_DRAG_RECORD_SIZE)
        return FALSE;
    if (std::memcmp(bytes.data(), running->data(), THUMBNAIL_DRAG_RECORD_SIZE) != 0)
        return FALSE;
    const THUMBNAIL_DRAG_RECORD record = AfxUnpackThumbnailRecord(bytes.data());
    // Matching bytes are not enough: the item may have been deleted while the drag ran, and its id
    // then finds nothing.
    if (CPixStoreBitmap::FromId(record.itemId) == nullptr)
        return FALSE;
    *pRecord = record;
    return TRUE;
}
