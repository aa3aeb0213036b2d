// COLOR: a solid colour held in one colour model, usable as one pixel of
// any pixel type and, as a constant SOURCE, to fill pixel runs.  RGB_COLOR keeps red, green and blue, CMYK_COLOR cyan,
// magenta, yellow and black, GRAY_COLOR one grey level, each as fractions
// 0 to 1 from body offset 4.  The model is the pixel type of the model's
// own pixel (1 RGB, 12 CMYK, 13 grey).
//
// Only what the pixel stores, the op layers and the renderers use exists
// so far: the models, their values, the cached pixel of a requested type,
// filling runs with it, and taking another colour's value within one
// model.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "pixels/source.h"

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
    // Every pixel of every run takes the colour in the list's pixel type:
    // converted, so weighted by the run's coverage, with the
    // converting-load flag set; else plainly filled.
    void loadPixelData(PIX_VEC_LIST *list) override;
    // Takes another colour's value.
    virtual void setColor(COLOR *other);

    // The RGB model's values, fractions 0 to 1.
    void setRGB(float red, float green, float blue);
    void viewRGB(float *red, float *green, float *blue);

    Otype viewModel() const { return model; }

protected:
    // The number of values the model keeps.
    int32_t valueCount() const;
    // Recomputes the cached pixel from the model's values.
    void refreshCachedPixel();

    Otype cachedType = 1;
    unsigned char cachedPixel[8] = {};
    // Body offset of the model's values, and the model (1 RGB).
    int32_t valuesOffset = 4;
    Otype model = 0;
};

class RGB_COLOR : public COLOR {
public:
    explicit RGB_COLOR(const ImplConstr &args);
    ~RGB_COLOR() override;
    void setColor(COLOR *other) override;
};

class CMYK_COLOR : public COLOR {
public:
    explicit CMYK_COLOR(const ImplConstr &args);
    ~CMYK_COLOR() override;
    void setCMYK(float cyan, float magenta, float yellow, float black);
    void viewCMYK(float *cyan, float *magenta, float *yellow, float *black);
    // Takes the values of another CMYK colour.
    void setColor(COLOR *other) override;
};

class GRAY_COLOR : public COLOR {
public:
    explicit GRAY_COLOR(const ImplConstr &args);
    ~GRAY_COLOR() override;
    void setGray(float level);
    float viewGray();
    // Takes the value of another grey colour.
    void setColor(COLOR *other) override;
};
