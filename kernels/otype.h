// Pixel types: the `Otype` codes, the layout of each type and every small
// table indexed by the code.
//
// Every channel is one unsigned byte.  A type with alpha keeps it in byte 0
// and stores its colour bytes premultiplied by it.  Codes 1 to 13 are the
// storable types; 14 (HSB) is a working format of the colour conversions.
#pragma once

#include <cstdint>

#include "foundation/types.h"

constexpr Otype OTYPE_NONE = 0;
constexpr Otype OTYPE_RGBA = 1;        // alpha, red, green, blue
constexpr Otype OTYPE_MASK = 2;        // one level byte, no alpha
constexpr Otype OTYPE_RED = 3;         // alpha, value (single-channel types 3..11)
constexpr Otype OTYPE_GREEN = 4;
constexpr Otype OTYPE_BLUE = 5;
constexpr Otype OTYPE_CYAN = 6;        // 255 minus red when made from RGB
constexpr Otype OTYPE_MAGENTA = 7;
constexpr Otype OTYPE_YELLOW = 8;
constexpr Otype OTYPE_HUE = 9;
constexpr Otype OTYPE_SATURATION = 10;
constexpr Otype OTYPE_BRIGHTNESS = 11;
constexpr Otype OTYPE_CMYKA = 12;      // alpha, cyan, magenta, yellow, black
constexpr Otype OTYPE_GRAYA = 13;      // alpha, grey
constexpr Otype OTYPE_HSBA = 14;       // alpha, hue, saturation, brightness

// Number of codes of the storable types with code 0 (the routine tables),
// and with the working HSB format as well (the conversion tables).
constexpr int OTYPE_COUNT = 14;
constexpr int OTYPE_COUNT_WITH_HSB = 15;

// The largest pixel of any type, in bytes.
constexpr int MAX_PIXEL_BYTES = 5;

inline bool isSingleChannelType(Otype t) { return t >= OTYPE_RED && t <= OTYPE_BRIGHTNESS; }
inline bool isDocumentType(Otype t)
{
    return t == OTYPE_RGBA || t == OTYPE_MASK || t == OTYPE_CMYKA || t == OTYPE_GRAYA;
}

// Scalar tables.  Bytes per pixel is also the distance between pixels of a
// packed buffer.
extern const int32_t pixBytesPerPixel[OTYPE_COUNT_WITH_HSB];
extern const int32_t pixChannelCount[OTYPE_COUNT_WITH_HSB];
extern const int32_t pixColorChannelCount[OTYPE_COUNT];
extern const int32_t pixBitsPerChannel[OTYPE_COUNT];
extern const int32_t pixMaxChannelValue[OTYPE_COUNT];
// Bit depth of channel 0..4 of each type (0 for an absent channel).
extern const int32_t pixChannelBits[OTYPE_COUNT][5];

// The channel value scale of the single-channel routines, 0 to 256: a byte
// b reads as 0 when b is 0 and b + 1 otherwise; a value v writes 0 when it
// is 1 or less, 255 when it is 255 or more, v - 1 otherwise.
inline int32_t channelByteToValue(uint8_t b) { return b == 0 ? 0 : int32_t(b) + 1; }
inline uint8_t channelValueToByte(int32_t v)
{
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return uint8_t(v - 1);
}

// Per-type routine tables, 14 entries indexed by the code 0..13.
typedef void (*SetChanRoutine)(uint8_t *pixel, int32_t chanVal, int chanIndex);
typedef int32_t (*GetChanRoutine)(const uint8_t *pixel, int chanIndex);
typedef void (*MultiplyAlphaRoutine)(uint8_t *pixel, int32_t a);
typedef Boolean (*NullRoutine)(const uint8_t *pixel);
typedef int32_t (*FractionToValueRoutine)(float fraction);
typedef void (*PixelFromFractionsRoutine)(float red, float green, float blue, uint8_t *pixel);

extern const SetChanRoutine setChanTable[OTYPE_COUNT];
extern const GetChanRoutine getChanTable[OTYPE_COUNT];
extern const MultiplyAlphaRoutine multiplyAlphaTable[OTYPE_COUNT];
extern const NullRoutine nullTable[OTYPE_COUNT];
extern const FractionToValueRoutine fractionToValueTable[OTYPE_COUNT];
extern const PixelFromFractionsRoutine pixelFromFractionsTable[OTYPE_COUNT];

// The stub of every cell without a routine: prints "This operation is not
// yet implemented.." on the console and reports the failure (code -3)
// through the error slots unless an error is already pending, so a caller
// that loops over pixels sees one report and can stop.  It touches no pixel.
// The typed forms below stand in for it in tables of each signature.
void notImplemented();
extern const char MSG_NOT_IMPLEMENTED[];  // "This operation is not yet implemented.."
