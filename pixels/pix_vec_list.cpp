/*
 * Hands out pixel and row cursors over consecutive stretches of one owned byte buffer, in the
 * order they are added. addPixel and addPixRow build a cursor at writePtr; appendVector links it
 * and only then moves writePtr, pixelsLeft, the last position and the bounding box, so a failed
 * add takes nothing from the bucket. Walks use the list's single position, which an append also
 * moves, so appending during a walk of the same list ends that walk. Emptying destroys the
 * cursors, rewinds the bucket and keeps row storage and links for the next fill; pointers handed
 * out before it are dead.
 */
#include "pixels/pix_vec_list.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "foundation/error_slots.h"
#include "foundation/object_cache.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

namespace {

const char WHERE_PIX_VEC_LIST_CONSTRUCT[] = "PIX_VEC_LIST::_construct( u_int size_of_bucket, Otype type_of_pixel )";
const char WHERE_ADD_PIXEL[] =
    "PIX_VEC_LIST::addPixel( long x, long y, PIXEL **pixel_ptr_ptr, Boolean& bucket_overflowed )";
const char WHERE_ADD_ROW[] = "PIX_VEC_LIST::addPixRow( long start_x, long start_y, long row_width, "
                             "PIX_ROW **pix_row_ptr_ptr, Boolean& bucket_overflowed )";
const char WHERE_COPY[] = "PIX_VEC_LIST::copyFrom( PIX_VEC_LIST *src_pvl_ptr, Boolean& is_bucket_full_ptr )";
const char WHERE_SET_TYPE[] = "PIX_VEC_LIST::setPixelType( Otype type )";
const char WHERE_ADD_AT_END[] = "LINKED_LIST::addAtEnd( LL_Member member )";

constexpr int32_t ERR_INVALID_BUCKET = -14500;

// Row storage and links kept for reuse by one list at most.
constexpr size_t MAX_SPARE_ROWS = 4096;
constexpr size_t MAX_SPARE_LINKS = 4096;

// Vectors reach this cast already converted to PIX_VEC pointers, so toVec gets the same pointer
// back whatever the derived class is.
LL_Member toMember(PIX_VEC *vec) { return reinterpret_cast<LL_Member>(vec); }
PIX_VEC *toVec(LL_Member member) { return reinterpret_cast<PIX_VEC *>(member); }

} // namespace

PIX_VEC_LIST::PIX_VEC_LIST(uint32_t size_of_bucket, Otype type_of_pixel)
{
    CALL_GUARD guard;
    _construct(size_of_bucket, type_of_pixel);
}

PIX_VEC_LIST::~PIX_VEC_LIST()
{
    CALL_GUARD guard;
    empty();
    // These blocks hold no live objects: empty has already run the row destructors, so only raw
    // storage is given back here.
    for (void *storage : spareRows)
        ::operator delete(storage);
    while (spareLinks != nullptr) {
        LL_Link *next = spareLinks->next;
        linkCache().deAllocate(spareLinks);
        spareLinks = next;
    }
    delete[] bucket;
}

void PIX_VEC_LIST::_construct(uint32_t size_of_bucket, Otype type_of_pixel)
{
    CALL_GUARD guard;
    pixelType = 0;
    bytesPerPixel = -1;
    bucket = nullptr;
    bucketBytes = 0;
    writePtr = nullptr;
    pixelsLeft = 0;

    // size_of_bucket counts pixels: 100 pixels of 4 bytes ask for 400 bytes. A type outside 0 to
    // 14 gives 0 bytes and is refused by the check below, and the 64-bit product keeps a huge
    // count from wrapping before that check.
    bytesPerPixel = (type_of_pixel >= 0 && type_of_pixel <= 14) ? pixBytesPerPixel[type_of_pixel] : 0;
    int64_t bytes = int64_t(size_of_bucket) * bytesPerPixel;
    if (bytes <= 0 || bytes > INT32_MAX) {
        reportError(ERR_INVALID_BUCKET, "invalid bucket size", WHERE_PIX_VEC_LIST_CONSTRUCT);
        return;
    }
    bucket = new (std::nothrow) unsigned char[size_t(bytes)];
    if (!bucket) {
        reportOutOfMemory(WHERE_PIX_VEC_LIST_CONSTRUCT);
        return;
    }
    bucketBytes = int32_t(bytes);
    writePtr = bucket;
    // Codes 0 and 14 may still get a bucket if the table gives them a size, but pixelType stays 0
    // and no pixel is free until setPixelType names a storable type.
    if (type_of_pixel > 0 && type_of_pixel < 14) {
        pixelType = type_of_pixel;
        pixelsLeft = bucketBytes / bytesPerPixel;
    }
    scale = 1;
}

void PIX_VEC_LIST::setPixelType(Otype type)
{
    CALL_GUARD guard;
    if (type == pixelType)
        return;
    // Only a storable type, and only on an empty list: the vectors already
    // handed out keep the old pixel size.
    if (type < 1 || type > 13 || count != 0) {
        reportInvalidInvocation(WHERE_SET_TYPE);
        return;
    }
    pixelType = type;
    bytesPerPixel = pixBytesPerPixel[type];
    writePtr = bucket;
    // The capacity follows the new pixel size: a 400-byte bucket holds 100 pixels of 4 bytes, or
    // 400 pixels of 1 byte.
    pixelsLeft = bucket ? bucketBytes / bytesPerPixel : 0;
}

void PIX_VEC_LIST::extendBBox(int32_t x, int32_t y)
{
    if (bbox.isEmpty()) {
        // BBOX takes top, left, right, bottom, hence this order. The edges are inclusive: a first
        // pixel at x 5, y 7 gives left and right 5, top and bottom 7.
        bbox = BBOX(y, x, x, y);
        return;
    }
    bbox.top = std::min(bbox.top, y);
    bbox.left = std::min(bbox.left, x);
    bbox.right = std::max(bbox.right, x);
    bbox.bottom = std::max(bbox.bottom, y);
}

// Takes over vec whatever the outcome: on FALSE it has been deleted and the caller must not touch
// it again. An error may already be pending on entry, so it is tested before the vector is
// positioned as well as after.
Boolean PIX_VEC_LIST::appendVector(PIX_VEC *vec, int32_t x, int32_t y, int32_t pixels)
{
    CALL_GUARD guard;
    if (!errorPending()) {
        vec->setX(x);
        vec->setY(y);
        vec->setEditable(TRUE);
        vec->clearIndirect();
    }
    if (!errorPending())
        appendLink(vec);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete vec;
        return FALSE;
    }
    writePtr += ptrdiff_t(pixels) * bytesPerPixel;
    pixelsLeft -= pixels;
    lastX = x;
    lastY = y;
    extendBBox(x, y);
    return TRUE;
}

void PIX_VEC_LIST::appendLink(PIX_VEC *vec)
{
    LL_Link *link = spareLinks;
    if (link != nullptr) {
        spareLinks = link->next;
        --spareLinkCount;
    } else {
        link = static_cast<LL_Link *>(linkCache().tryAllocate());
        if (link == nullptr) {
            reportOutOfMemory(WHERE_ADD_AT_END);
            return;
        }
    }
    link->next = nullptr;
    link->member = toMember(vec);
    // Appended and made current, as addAtEnd leaves the position.
    LL_Link *last = tail;
    if (last != nullptr)
        last->next = link;
    else
        head = link;
    tail = link;
    ++count;
    // With nextLink null, viewNextVec reports nothing found, so a reader has to start again with
    // viewFirstVec after an append.
    prevLink = last;
    nextLink = nullptr;
}

void PIX_VEC_LIST::addPixel(int32_t x, int32_t y, PIXEL **pixel_ptr_ptr, Boolean &bucket_overflowed)
{
    CALL_GUARD guard;
    // A pixel needs a free pixel of the bucket: a full bucket (or a list
    // without one) refuses rather than write past its end.
    if (pixelsLeft <= 0) {
        bucket_overflowed = TRUE;
        reportInvalidInvocation(WHERE_ADD_PIXEL);
        return;
    }
    SCAN_PIXEL *pixel = new (std::nothrow) SCAN_PIXEL(pixelType, writePtr);
    if (!pixel) {
        reportOutOfMemory(WHERE_ADD_PIXEL);
        return;
    }
    if (!appendVector(pixel, x, y, 1))
        return;
    *pixel_ptr_ptr = pixel;
    bucket_overflowed = pixelsLeft <= 0;
}

void PIX_VEC_LIST::addPixRow(int32_t start_x, int32_t start_y, int32_t row_width, PIX_ROW **pix_row_ptr_ptr,
                             Boolean &bucket_overflowed)
{
    CALL_GUARD guard;
    // A width of 10 with 4 pixels free gives a row of 4. A full bucket or a negative width gives a
    // row of 0 pixels, which is still appended without an error, unlike addPixel.
    int32_t n = std::max<int32_t>(0, std::min(row_width, pixelsLeft));
    SCAN_PIX_ROW *row = nullptr;
    if (!spareRows.empty()) {
        // The spare block once held a SCAN_PIX_ROW from plain new, so it has the right size and a
        // later delete of this row frees it normally.
        row = new (spareRows.back()) SCAN_PIX_ROW(pixelType, n, writePtr);
        spareRows.pop_back();
    } else {
        row = new (std::nothrow) SCAN_PIX_ROW(pixelType, n, writePtr);
    }
    if (!row) {
        reportOutOfMemory(WHERE_ADD_ROW);
        return;
    }
    if (!appendVector(row, start_x, start_y, n))
        return;
    // Each pixel covers scale columns: 4 pixels from x 20 at scale 2 reach column 20 + 8 - 1 = 27.
    // For an empty row the maximum keeps the edge extendBBox has set.
    bbox.right = int32_t(std::max<int64_t>(bbox.right, int64_t(start_x) + int64_t(n) * scale - 1));
    *pix_row_ptr_ptr = row;
    bucket_overflowed = pixelsLeft <= 0;
}

void PIX_VEC_LIST::empty()
{
    CALL_GUARD guard;
    if (count == 0)
        return;
    for (LL_Link *link = head; link != nullptr; link = link->next) {
        PIX_VEC *vec = toVec(link->member);
        // A plain row cursor's storage is kept for the next rows (it owns
        // no pixels); everything else is deleted.
        if (typeid(*vec) == typeid(SCAN_PIX_ROW) && spareRows.size() < MAX_SPARE_ROWS) {
            try {
                // The storage is recorded before the destructor runs: if the spare vector cannot
                // grow, the row is still whole and can be deleted in the ordinary way.
                spareRows.push_back(vec);
                vec->~PIX_VEC();
            } catch (const std::bad_alloc &) {
                delete vec;
            }
        } else {
            delete vec;
        }
    }
    // The links are kept for the next vectors too; removeAll gives back the
    // ones beyond the bound and forgets the rest.
    LL_Link *link = head;
    while (link != nullptr && spareLinkCount < MAX_SPARE_LINKS) {
        LL_Link *next = link->next;
        link->next = spareLinks;
        spareLinks = link;
        ++spareLinkCount;
        link = next;
    }
    head = link;
    removeAll();
    pixelsLeft = (bucket && bytesPerPixel > 0) ? bucketBytes / bytesPerPixel : 0;
    writePtr = bucket;
    bbox.makeEmpty();
}

void PIX_VEC_LIST::moveWindowTo(int32_t x, int32_t y)
{
    CALL_GUARD guard;
    // The far edges move by the same distance as the near ones, so they must be computed while
    // left and top still hold the old values: 10 to 19 moved to x 30 becomes 30 to 39.
    windowBox.right += x - windowBox.left;
    windowBox.bottom += y - windowBox.top;
    windowBox.left = x;
    windowBox.top = y;
    lastX = x;
    lastY = y;
}

void PIX_VEC_LIST::copyFrom(PIX_VEC_LIST *src, Boolean &is_bucket_full)
{
    CALL_GUARD guard;
    // Copying a list onto itself would append to the list being walked, and both share one
    // position.
    if (!src || src == this) {
        reportInvalidInvocation(WHERE_COPY);
        return;
    }
    is_bucket_full = pixelsLeft <= 0;
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    src->viewFirstVec(&vec, &found);
    // Once the bucket is full nothing more can be copied: the walk stops
    // there and reports it.
    while (found && !errorPending() && !is_bucket_full) {
        switch (vec->viewKind()) {
        case PIX_VEC::SINGLE_PIXEL:
        case PIX_VEC::OWNED_PIXEL: {
            PIXEL *pixel = nullptr;
            addPixel(vec->viewX(), vec->viewY(), &pixel, is_bucket_full);
            if (errorPending())
                return;
            pixel->viewData()[0] = vec->viewData()[0];
            break;
        }
        case PIX_VEC::ROW:
        case PIX_VEC::OWNED_ROW: {
            PIX_ROW *row = nullptr;
            addPixRow(vec->viewX(), vec->viewY(), vec->viewCount(), &row, is_bucket_full);
            if (errorPending())
                return;
            const unsigned char *s = vec->viewData();
            unsigned char *d = row->viewData();
            // The count is that of the new row, which may have been clipped: a source row of 6
            // with 4 pixels free copies 4. Each side uses its own step, so the two lists may
            // differ in pixel type.
            for (int32_t i = 0; i < row->viewCount(); ++i)
                d[ptrdiff_t(i) * bytesPerPixel] = s[ptrdiff_t(i) * vec->viewPixelStep()];
            break;
        }
        case PIX_VEC::COLUMN:
        case PIX_VEC::OWNED_COLUMN:
            reportInvalidInvocation(WHERE_COPY);
            return;
        default:
            break;
        }
        src->viewNextVec(&vec, &found);
    }
}

void PIX_VEC_LIST::initAlpha(int32_t alpha)
{
    CALL_GUARD guard;
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    viewFirstVec(&vec, &found);
    while (found && !errorPending()) {
        vec->initAlpha(alpha);
        if (errorPending())
            return;
        viewNextVec(&vec, &found);
    }
}

void PIX_VEC_LIST::viewFirstVec(PIX_VEC **vec, Boolean *found)
{
    LL_Member member{};
    viewFirst(&member, found);
    *vec = *found ? toVec(member) : nullptr;
}
