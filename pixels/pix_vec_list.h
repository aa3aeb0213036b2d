// Pixel-vector lists: how shapes, brushes and effects hand pixels to tiles.
//
// An ordered list of single pixels and pixel rows, each with its image
// position, whose pixel bytes all live in one bucket that the list owns.
// Producers append until the bucket is full, a tile walks the list, and the
// list is emptied and refilled for the next batch.  The n-th pixel added
// since the last `empty` lies at bucket + n x bytes per pixel, so that two
// lists filled in the same order (a colour list and a mask list) pair their
// pixels by bucket offset.
#pragma once

#include <vector>

#include <cstddef>
#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/types.h"
#include "foundation/bbox.h"

class PIX_VEC;
class PIXEL;
class PIX_ROW;

class PIX_VEC_LIST : public LINKED_LIST {
public:
    PIX_VEC_LIST(uint32_t size_of_bucket, Otype type_of_pixel);
    ~PIX_VEC_LIST() override;
    PIX_VEC_LIST(const PIX_VEC_LIST &) = delete;
    PIX_VEC_LIST &operator=(const PIX_VEC_LIST &) = delete;

    // Re-types an empty list (codes 1 to 13); the bucket keeps its bytes.
    void setPixelType(Otype type);

    // Append one pixel or a row of up to row_width pixels (clipped to the
    // free pixels).  The vector belongs to the list; its bytes start
    // undefined.  bucket_overflowed tells whether the bucket is now full.
    void addPixel(int32_t x, int32_t y, PIXEL **pixel_ptr_ptr, Boolean &bucket_overflowed);
    void addPixRow(int32_t start_x, int32_t start_y, int32_t row_width, PIX_ROW **pix_row_ptr_ptr,
                   Boolean &bucket_overflowed);

    // Deletes every vector and rewinds the bucket; the window box and the
    // last position stay.
    void empty();

    void moveWindowTo(int32_t x, int32_t y);

    // Appends a copy of the coverage (byte 0 of every pixel) of another list.
    void copyFrom(PIX_VEC_LIST *src_pvl_ptr, Boolean &is_bucket_full_ptr);

    // initAlpha on every vector in order.
    void initAlpha(int32_t alpha);

    // The x step: the number of picture columns each pixel of a row stands
    // for (1 unless the list samples a reduced picture).
    void setXStep(int32_t step) { scale = step; }
    int32_t viewXStep() const { return scale; }

    Otype viewPixelType() const { return pixelType; }
    int32_t viewBytesPerPixel() const { return bytesPerPixel; }
    const BBOX &viewBBox() const { return bbox; }
    const BBOX &viewWindowBBox() const { return windowBox; }
    unsigned char *viewBucket() const { return bucket; }
    int32_t viewBucketBytes() const { return bucketBytes; }
    int32_t viewPixelsLeft() const { return pixelsLeft; }
    int32_t viewLastX() const { return lastX; }
    int32_t viewLastY() const { return lastY; }
    uint32_t viewCount() const { return count; }

    // List walking with the vectors' own type.
    void viewFirstVec(PIX_VEC **vec, Boolean *found);
    // LINKED_LIST::viewNext for the vectors, inline: a tile walks its lists
    // a vector at a time, and a stroke's lists hold a row per dab row.
    void viewNextVec(PIX_VEC **vec, Boolean *found)
    {
        if (prevLink == noReference() || nextLink == nullptr) {
            *found = FALSE;
            *vec = nullptr;
            prevLink = nextLink = noReference();
            return;
        }
        LL_Link *current = prevLink ? prevLink->next : head;
        if (current != nextLink)
            prevLink = current;
        *vec = reinterpret_cast<PIX_VEC *>(nextLink->member);
        nextLink = nextLink->next;
        *found = TRUE;
    }

private:
    void _construct(uint32_t size_of_bucket, Otype type_of_pixel);
    // Appends a new vector, positions it and takes its bytes from the
    // bucket; deletes it again when the append fails.
    Boolean appendVector(PIX_VEC *vec, int32_t x, int32_t y, int32_t pixels);
    void extendBBox(int32_t x, int32_t y);
    // LINKED_LIST::addAtEnd with a link kept from an earlier emptying when
    // there is one.
    void appendLink(PIX_VEC *vec);

    Otype pixelType = 0;
    int32_t bytesPerPixel = -1;
    unsigned char *bucket = nullptr;
    int32_t bucketBytes = 0;
    BBOX windowBox;
    unsigned char *writePtr = nullptr;
    int32_t pixelsLeft = 0;
    BBOX bbox;
    int32_t lastX = 0;
    int32_t lastY = 0;
    int32_t scale = 1;
    // The storage of rows an emptying took back, for the next rows: a
    // stroke empties and refills its list for every piece of every dab.
    std::vector<void *> spareRows;
    // The links an emptying took back, chained through their next fields,
    // for the next vectors (so many at most; the rest go back to the
    // links' cache).
    LL_Link *spareLinks = nullptr;
    size_t spareLinkCount = 0;
};
