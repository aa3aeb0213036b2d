// The automation object's values as they cross the bus.
//
// An automation VARIANT travels as "(qv)": the automation type code and
// the value.  A safe array travels as "(a(ii)ay)": per dimension its
// element count and lower bound, then the element bytes, rows of the last
// dimension back to back.  A variant of an array has the type VT_ARRAY,
// alone or with its element type, and carries the "(a(ii)ay)" structure.
//
// Everything a client sends is outside input: a decoded array is checked
// against its bounds (a positive dimension count of at most eight, no
// negative count, the product of the counts times the element size equal
// to the byte count, reckoned without wrapping) and its element type
// before any member reads it.  A refusal names the fault.
#pragma once

#include "app/afx/afx_bus.h"

#include <cstdint>
#include <string>
#include <vector>

enum : uint16_t {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_ARRAY = 0x2000,
};

struct SAFE_BOUND {
    int32_t count = 0;
    int32_t lower = 0;
};

struct SAFE_ARRAY {
    std::vector<SAFE_BOUND> bounds;
    std::string bytes;
};

// A VARIANT: the type code and the one field it uses.
struct AUTO_VARIANT {
    uint16_t vt = VT_EMPTY;
    int32_t i = 0;       // VT_I2, VT_I4, VT_BOOL (0 or 1)
    double r = 0.0;      // VT_R4
    std::string s;       // VT_BSTR
    SAFE_ARRAY array;    // VT_ARRAY
    bool isArray() const { return (vt & VT_ARRAY) != 0; }
};

constexpr int32_t SAFE_ARRAY_MAX_DIMENSIONS = 8;

// The bus forms.
BUS_VALUE encodeSafeArray(const SAFE_ARRAY &array);
BUS_VALUE encodeVariant(const AUTO_VARIANT &variant);
// Decodes "(a(ii)ay)" checking its bounds against its bytes for elements
// of `elementSize` bytes; false with the fault in *why.
bool decodeSafeArray(const BUS_VALUE &value, uint32_t elementSize, SAFE_ARRAY *out, std::string *why);
// Decodes "(qv)": the value must be of the type the code names (any for
// VT_EMPTY); an array variant's element type must be none or one of
// `elementTypes` (VT_UI1 when the list is empty), its bytes whole elements.
bool decodeVariant(const BUS_VALUE &value, AUTO_VARIANT *out, std::string *why,
                   const std::vector<uint16_t> &elementTypes = {});
// The element size of an automation element type, 0 for none known.
uint32_t variantElementSize(uint16_t elementType);

// A client's data object, "a{say}": its formats by number with their
// bytes.  A key is a clipboard format number in decimal or one of the
// names CF_BITMAP, CF_DIB, CF_ENHMETAFILE; any other key is refused.
struct DATA_OBJECT_FORMAT {
    uint16_t format = 0;
    std::string bytes;
};
bool decodeDataObject(const BUS_VALUE &value, std::vector<DATA_OBJECT_FORMAT> *out, std::string *why);

// The pixel transfer: `pixels` are width x height words 0xAARRGGBB, rows
// top first; format 4 gives four bytes a pixel (blue, green, red, alpha),
// any other three (blue, green, red); each row is padded with zeros to a
// multiple of four bytes.  The array has two bounds, rows and row length,
// both from 0.  *pixelSize receives the size used.
SAFE_ARRAY pixelTransfer(const uint32_t *pixels, int32_t width, int32_t height, int32_t format, int32_t *pixelSize);
// The padded row length of the transfer.
int64_t transferRowBytes(int32_t width, int32_t pixelSize);
