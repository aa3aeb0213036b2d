// The drag of thumbnails between strips and picture wells, inside this
// program only.  The data is a 16-byte record under a private format
// (source control id, first and last index, item id); the item id names a
// live CPixStoreBitmap (CPixStoreBitmap::FromId), never a pointer.  A drop
// is taken only while a thumbnail drag of this program runs and only when
// it carries exactly that drag's 16 bytes, so a record from another
// program or a stale one is refused.
#pragma once

#include "app/afx/afx_ole.h"

#include <cstdint>

struct THUMBNAIL_DRAG_RECORD {
    int32_t controlId = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t itemId = 0;
};
constexpr size_t THUMBNAIL_DRAG_RECORD_SIZE = 16;

// The private format ("application/x-lensworks-thumbnail").
CLIPFORMAT AfxThumbnailDragFormat();
// The record as its 16 little-endian bytes, and back.
void AfxPackThumbnailRecord(const THUMBNAIL_DRAG_RECORD &record, uint8_t bytes[THUMBNAIL_DRAG_RECORD_SIZE]);
THUMBNAIL_DRAG_RECORD AfxUnpackThumbnailRecord(const uint8_t bytes[THUMBNAIL_DRAG_RECORD_SIZE]);
// Runs the drag of the record (move allowed); the effect of the drop.
DROPEFFECT AfxRunThumbnailDrag(const THUMBNAIL_DRAG_RECORD &record);
// Whether the data offers the private format at all (the drop side's
// first look).
BOOL AfxOffersThumbnail(COleDataObject *pDataObject);
// The record of a drop, when it is this program's running drag's, exactly
// 16 bytes, and names a live item.
BOOL AfxTakeThumbnailDrop(COleDataObject *pDataObject, THUMBNAIL_DRAG_RECORD *pRecord);
