// COMPRESSED_RASTER: a pixel store whose whole image is one page in memory
// and whose stored form is that page, compressed as a JFIF stream (method
// 1) or kept raw (method 0), in a persistent byte array.  The picture keeps
// its thumbnail in one, created with one tile covering the whole image.
// Pixels are decoded when the page is first viewed and encoded again when a
// modified raster is committed; the level operations do nothing.
//
// Stored body (type 320, 68 bytes, little-endian): 4 scale factor, 8 and 12
// x and y resolution (float), 16 width in bytes, 20 height, 24 tile width in
// bytes, 28 tile height, 32 bytes per pixel, 36 pixel type, 40 effective box
// (top, left, right, bottom), 56 store flag (byte), 60 method, 64 size of
// the data array.  Reference 1: the data array (a PERSD_ARRAY of bytes).
//
// A stored raster is checked before use: a geometry that is not one tile of
// whole pixels, a method or array that cannot hold the page, or a stream
// whose image differs from the geometry is refused.
#pragma once

#include <cstdint>

#include "pixels/pix_store.h"

class PAGE;
class PERSD_ARRAY;

constexpr int32_t COMPRESSED_RASTER_TYPE = 320;
constexpr int32_t ERR_COMPRESS_METHOD = -49407;   // "compress method"
constexpr int32_t ERR_COMPRESS_PIXEL_TYPE = -49408; // "pixel type"
constexpr int32_t ERR_COMPRESS_LIBRARY = -49409;   // "Lib Error"

class COMPRESSED_RASTER : public PIX_STORE {
public:
    explicit COMPRESSED_RASTER(const ImplConstr &args);
    ~COMPRESSED_RASTER() override;
    static ImplConstr newArgs() { return newPersArgs(COMPRESSED_RASTER_TYPE, 68, 8); }

    void __create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                  uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                  char *backgroundPixel, int32_t scale, Boolean option) override;

    // Every page number answers the one page, with one more holder.
    void viewPage(int32_t pageNumber, PAGE **page) override;
    void viewUnmodPage(int32_t pageNumber, PAGE **page) override;
    void viewPreviousPage(int32_t pageNumber, PAGE **page) override;
    void viewMarkedPage(int32_t pageNumber, PAGE **page) override;
    void viewBuiltPage(int32_t pageNumber, PAGE **page) override;
    void editPage(int32_t pageNumber, PAGE **page) override;
    void freePage(PAGE *page) override;

    void commit() override;
    void open(Boolean forBrowsing) override;
    void close(Boolean keep) override;
    void acquire() override;
    Boolean isAcquired() override { return page != nullptr ? TRUE : FALSE; }
    void clear() override;
    void freeStorage() override {}
    void softRollback() override {}
    void undoAll() override {}
    void redoAll() override {}
    void softCommit() override {}
    void mark() override {}
    void build() override {}
    void unBuild() override {}
    void freeze() override {}
    void defrozen() override {}
    void rollback() override {}
    void shallowRollback() override {}
    void cleanup(int32_t) override {}

    void viewResolution(float *resolution) override;
    void setResolution(float newResolution) override;
    int32_t scaleFactor() override;
    Boolean viewStoreFlag() override;
    void setStoreFlag() override;
    void clearStoreFlag() override;
    void __updateEffectiveBBox(const BBOX &box) override;

    // A copy in a new simple store of the session, open for editing.
    void duplicate(PIX_STORE **copy) override;
    // A copy with no file under a manager (without one, as duplicate(copy));
    // the given store created with this raster's geometry.
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy) override;
    void duplicate(OP_RASTER_MGR *mgr, PIX_STORE *copy) override;

    void compress();
    void decompress();
    // The codec pixel type of the raster's pixel type; -49408 and 0 for a
    // type the codec does not take.
    int16_t colorType();

    int32_t viewCompressMethod() const;
    int32_t viewCompressedSize() const;
    PERSD_ARRAY *viewDataArray() const;
    Boolean isPageModified() const { return modified; }

private:
    // The stored body is one this raster can serve.
    Boolean isStoredBodySound() const;
    // Makes the page when there is none and fills it from the data array.
    void ensurePage(const char *where);
    void handOut(PAGE **out, const char *where);
    void replaceDataArray(int32_t size, const char *where);

    int32_t openCount = 0;
    PAGE *page = nullptr;
    Boolean modified = FALSE;
};
