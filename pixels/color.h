// COLOR: a solid colour held in one colour model, usable as one pixel of
// any pixel type.  RGB_COLOR keeps red, green and blue, CMYK_COLOR cyan,
// magenta, yellow and black, GRAY_COLOR one grey level, each as fractions
// 0 to 1 from body offset 4.  The model is the pixel type of the model's
// own pixel (1 RGB, 12 CMYK, 13 grey).
//
// Only what the pixel stores and the op layers use exists so far: the
// models, their values, the cached pixel of a requested type and taking
// another colour's value within one model.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/types.h"

// Persistent type of a new RGB colour, with its body and reference bytes.
constexpr int32_t RGB_COLOR_TYPE = 159;
constexpr int32_t RGB_COLOR_BODY_BYTES = 16;
constexpr int32_t COLOR_REF_BYTES = 4;
constexpr int32_t CMYK_COLOR_TYPE = 160;
constexpr int32_t CMYK_COLOR_BODY_BYTES = 20;
constexpr int32_t GRAY_COLOR_TYPE = 252;
constexpr int32_t GRAY_COLOR_BODY_BYTES = 8;

class COLOR : public PERS_OBJECT {
public:
    explicit COLOR(const ImplConstr &args);
    ~COLOR() override;

    // The colour as one pixel of the type (alpha first); the bytes stay
    // valid until the colour changes or another type is asked for.
    virtual void viewValue(Otype type, char **pixel);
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
