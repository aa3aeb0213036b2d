// Pixel vectors: windows onto runs of pixels of one pixel type.
//
// A vector is one pixel, a row, a column or a plain run, over a buffer that
// belongs to someone else (a tile's pixels, the bucket of a pixel-vector
// list) or over a buffer of its own.  Bit 0 of the kind tells which: an odd
// kind owns its buffer and frees it.  Tiles attach the scan classes to their
// pixels as cursors; pixel-vector lists hand pixels to tiles as scan pixels
// and scan rows.
//
// The vector checks no pixel index: callers pass 0 to count - 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

class COMPIXEL_LIST;

class PIX_VEC {
public:
    // Kinds (bit 0: owns its buffer; bits 1 and 2: the shape).
    enum : Otype {
        RUN = 0,
        OWNED_RUN = 1,
        SINGLE_PIXEL = 2,
        OWNED_PIXEL = 3,
        ROW = 4,
        OWNED_ROW = 5,
        COLUMN = 6,
        OWNED_COLUMN = 7
    };

    PIX_VEC(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count, void *data_ptr);
    virtual ~PIX_VEC();
    PIX_VEC(const PIX_VEC &) = delete;
    PIX_VEC &operator=(const PIX_VEC &) = delete;

    // Alpha byte of every pixel; the base class has no alpha routines and
    // reports an invalid invocation.
    virtual void invertAlpha();
    virtual void initAlpha(int32_t alpha);

    // State.  setX and setY return the previous value.
    int32_t setX(int32_t new_x)
    {
        const int32_t old = x;
        x = new_x;
        return old;
    }
    int32_t setY(int32_t new_y)
    {
        const int32_t old = y;
        y = new_y;
        return old;
    }
    void setData(void *data_ptr);
    void setPixCount(int32_t new_count);
    void setPixelStep(int32_t step);
    void viewPixelAt(void **pixel_ptr_ptr, int32_t i) const;
    Boolean isDataWithin(const void *low, const void *high) const;
    void clearIndirect() { attachedIndirectly = FALSE; }
    Boolean isIndirect() const { return attachedIndirectly; }

    // Readers of the descriptor (tiles, lists and stores walk vectors by
    // these).
    Otype viewKind() const { return kind; }
    Otype viewPixelType() const { return pixelType; }
    unsigned char *viewData() const { return data; }
    int32_t viewCount() const { return count; }
    int32_t viewPixelStep() const { return pixelStep; }
    int32_t viewX() const { return x; }
    int32_t viewY() const { return y; }
    int32_t viewChannelCount() const { return channelCount; }
    Boolean isEditable() const { return editable; }
    void setEditable(Boolean e) { editable = e; }
    // Marks the vector as reached through another object's cursor; a tile
    // refuses to move or detach such a vector.
    void setIndirect() { attachedIndirectly = TRUE; }
    Boolean ownsData() const { return (kind & 1) != 0; }

    // Single channels on the 0..256 scale of the per-type tables.
    void getChan(int32_t i, int chan_index, int32_t *chan_val) const;
    void setChan(int32_t i, int chan_index, int32_t chan_val);
    void getAlpha(int32_t i, int32_t *alpha) const;
    void setAlpha(int32_t i, int32_t alpha);
    void multiplyAlpha(int32_t i, int32_t a);
    void setAlphasFromMask(int32_t start, int32_t mask_count, const unsigned char *mask);
    void fillBytes(int value);

    // Whole pixels as values of a colour model (an Otype code naming it).
    void getColorValues(int32_t i, Otype model, int32_t *values) const;
    void getPixelValues(int32_t i, Otype model, int32_t *values) const;

    // Conversion from pixels of another type through the routine matrices.
    // src_step 0 repeats one source pixel.
    void convertFrom(Otype src_type, const void *src, int32_t src_step, int32_t start);
    void convertPixelFrom(int32_t i, Otype src_type, const void *src_pixel);
    void fillWithColor(Otype src_type, const void *color_pixel);

    // Weighted accumulation over a composite-pixel list (resampling).
    void accumulateChannels(int32_t weight, COMPIXEL_LIST *list);
    void divideChannels(int32_t divisor, COMPIXEL_LIST *list);

protected:
    unsigned char *pixelAt(int32_t i) const { return data + ptrdiff_t(i) * pixelStep; }

    Otype kind = 0;
    Otype pixelType = 0;
    unsigned char *data = nullptr;
    int32_t count = 0;
    int32_t pixelStep = 0;
    int32_t x = 0;
    int32_t y = 0;
    Boolean editable = TRUE;
    Boolean attachedIndirectly = FALSE;
    // Three words kept for the layout; no operation uses them.
    int16_t spareShort = 0;
    int32_t spareWord1 = 0;
    int32_t spareWord2 = 0;
    int32_t channelCount = 0;
};

// One pixel; its alpha operations work on byte 0 of pixel 0.
class PIXEL : public PIX_VEC {
public:
    PIXEL(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count, void *data_ptr);
    ~PIXEL() override;
    void invertAlpha() override;
    void initAlpha(int32_t alpha) override;
};

// A single-pixel cursor over someone else's buffer (kind 2).
class SCAN_PIXEL : public PIXEL {
public:
    SCAN_PIXEL(Otype pixel_type_code, void *data_ptr);
    ~SCAN_PIXEL() override;
};

// A row of pixels; both alpha operations touch every pixel, stepping by the
// type's pixel size whatever the vector's pixel step.
class PIX_ROW : public PIX_VEC {
public:
    PIX_ROW(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count, void *data_ptr);
    ~PIX_ROW() override;
    void invertAlpha() override;
    void initAlpha(int32_t alpha) override;
};

// A row cursor over someone else's buffer (kind 4).
class SCAN_PIX_ROW : public PIX_ROW {
public:
    SCAN_PIX_ROW(Otype pixel_type_code, int32_t count, void *data_ptr);
    ~SCAN_PIX_ROW() override;
};

// A column of pixels: the pixel step may be any byte distance (a tile's
// row length) so that the vector walks down a column.
class PIX_COLUMN : public PIX_VEC {
public:
    PIX_COLUMN(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count, void *data_ptr, int32_t step);
    ~PIX_COLUMN() override;
};

// A column cursor over someone else's buffer (kind 6).
class SCAN_PIX_COLUMN : public PIX_COLUMN {
public:
    SCAN_PIX_COLUMN(Otype pixel_type_code, int32_t count, void *data_ptr, int32_t step);
    ~SCAN_PIX_COLUMN() override;
};

// The session's one-pixel colour vector, which owns its pixel (kind 3).
class SESSION_PIX_VEC : public PIXEL {
public:
    explicit SESSION_PIX_VEC(Otype pixel_type_code);
    ~SESSION_PIX_VEC() override;
};
