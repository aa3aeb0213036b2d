// COLOR: a solid colour held in one colour model, usable as one pixel of
// any pixel type and, as a constant SOURCE, to fill pixel runs.
// RGB_COLOR keeps red, green and blue, CMYK_COLOR cyan, magenta, yellow and
// black, GRAY_COLOR one grey level, each as fractions 0 to 1 from body
// offset 4.  The model is the pixel type of the model's own pixel (1 RGB,
// 12 CMYK, 13 grey).  The spot colour (picture/) has no model.
//
// Every colour answers in every model: a model's own values are stored and
// read back as they are; another model's go through one opaque 8-bit pixel
// (value x 255, truncated), the kernels' conversion of the pair, and come
// back as byte / 255.  Grey reaches RGB by copying its byte into red, green
// and blue, and CMYK through that RGB pixel; RGB and CMYK reach grey by the
// luminance.  A spot colour, having no model, reads as black and ignores
// sets.
//
// Copies: `duplicate` makes a new colour of the same class (no file), with
// the values and the cached pixel; `copyTo` copies into a colour of the
// same class byte for byte and converts into any other.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "pixels/source.h"

class PERS_OBJECT_FILE;

// Persistent type of a new RGB colour, with its body and reference bytes.
constexpr int32_t COLOR_LEVEL_TYPE = 29;
constexpr int32_t RGB_COLOR_TYPE = 159;
constexpr int32_t RGB_COLOR_BODY_BYTES = 16;
constexpr int32_t COLOR_REF_BYTES = 4;
constexpr int32_t CMYK_COLOR_TYPE = 160;
constexpr int32_t CMYK_COLOR_BODY_BYTES = 20;
constexpr int32_t GRAY_COLOR_TYPE = 252;
constexpr int32_t GRAY_COLOR_BODY_BYTES = 8;

class COLOR : public SOURCE {
public:
    explicit COLOR(const ImplConstr &args);
    ~COLOR() override;

    int32_t sourceType() override { return SOURCE_TYPE_COLOR; }
    Boolean isColor() override { return TRUE; }
    // The colour as one pixel of the type (alpha first); the bytes stay
    // valid until the colour changes or another type is asked for.
    void viewValue(Otype type, char **pixel) override;
    // Only the model classes make copies; here -3.
    void duplicate(SOURCE **source_ptr) override;
    virtual void duplicate(COLOR **color_ptr);
    // Every pixel of every run takes the colour in the list's pixel type:
    // converted, so weighted by the run's coverage, with the
    // converting-load flag set; else plainly filled.
    void loadPixelData(PIX_VEC_LIST *list) override;
    // Takes another colour's value, read in this colour's model.
    virtual void setColor(COLOR *other);
    // Whether the other colour holds the same value; here whether there is
    // another colour at all.
    virtual Boolean isEquivalent(COLOR *other);
    // Into a colour of the same class the values are copied exactly; any
    // other takes this colour through its setColor.
    virtual void copyTo(COLOR *target);
    // The value between two key frames; only RGB colours interpolate.
    virtual Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction);

    // The models' values, fractions 0 to 1.
    void setRGB(float red, float green, float blue);
    void viewRGB(float *red, float *green, float *blue);
    void setCMYK(float cyan, float magenta, float yellow, float black);
    void viewCMYK(float *cyan, float *magenta, float *yellow, float *black);
    void setGray(float level);
    void viewGray(float *level);
    float viewGray();
    // Hue in whole degrees, saturation and brightness 0 to 1.
    void setHSB(int32_t hue, float saturation, float brightness);
    void viewHSB(int32_t *hue, float *saturation, float *brightness);

    Otype viewModel() const { return model; }

protected:
    // The number of values the model keeps.
    int32_t valueCount() const;
    // Recomputes the cached pixel from the model's values.
    void refreshCachedPixel();
    // Copies values, cached type and cached pixel into a colour of the
    // same class.
    void copyValuesTo(COLOR *target) const;
    // The values as stored bytes are compared.
    Boolean sameValueBytes(const COLOR *other) const;
    // A new colour of this class for duplicate; null (error 1 under
    // `where`) when memory runs out or the copy fails.
    template <typename KIND>
    KIND *makeCopy(int32_t type, int32_t body_bytes, const char *where);

    Otype cachedType = 1;
    unsigned char cachedPixel[8] = {};
    // Body offset of the model's values, and the model (1 RGB).
    int32_t valuesOffset = 4;
    Otype model = 0;

private:
    // This colour as an opaque pixel of `type` (1, 12, 13 or 14); false
    // for a colour without a model.
    bool toPixel(Otype type, uint8_t pixel[8]);
    // Stores an opaque pixel of `type` as this colour's values.
    void fromPixel(Otype type, const uint8_t pixel[8]);
};

class RGB_COLOR : public COLOR {
public:
    explicit RGB_COLOR(const ImplConstr &args);
    ~RGB_COLOR() override;
    void duplicate(SOURCE **source_ptr) override;
    void duplicate(COLOR **color_ptr) override;
    void setColor(COLOR *other) override;
    Boolean isEquivalent(COLOR *other) override;
    void copyTo(COLOR *target) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) override;
};

class CMYK_COLOR : public COLOR {
public:
    explicit CMYK_COLOR(const ImplConstr &args);
    ~CMYK_COLOR() override;
    void duplicate(SOURCE **source_ptr) override;
    void duplicate(COLOR **color_ptr) override;
    void setColor(COLOR *other) override;
    Boolean isEquivalent(COLOR *other) override;
    void copyTo(COLOR *target) override;
};

class GRAY_COLOR : public COLOR {
public:
    explicit GRAY_COLOR(const ImplConstr &args);
    ~GRAY_COLOR() override;
    using COLOR::viewGray;
    void duplicate(SOURCE **source_ptr) override;
    void duplicate(COLOR **color_ptr) override;
    void setColor(COLOR *other) override;
    Boolean isEquivalent(COLOR *other) override;
    void copyTo(COLOR *target) override;
};
