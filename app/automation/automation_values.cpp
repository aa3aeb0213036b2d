// The automation values on the bus; every decoder here reads a client's
// bytes and refuses what does not add up before anything uses it.
#include "app/automation/automation_values.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Turns SAFE_ARRAY, AUTO_VARIANT and data-object values into their bus forms and back, and lays
// out pixel rows for a client. The encoders build a value from its parts and have no way to
// refuse; the decoders check the type string first, then the contents, and fill a local that is
// moved into *out after the last check, so a refusal leaves *out as it was. decodeVariant passes
// array variants on to decodeSafeArray with an element size from variantElementSize. pixelTransfer
// takes its row stride from transferRowBytes. Nothing is kept between calls.
const char *const kSafeArrayType = "(a(ii)ay)";

// Returns false so that a decoder can set the reason and leave in one statement. A caller with no
// use for the text passes null for why.
bool refuse(std::string *why, const char *text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

BUS_VALUE scalarOf(const AUTO_VARIANT &variant)
{
    switch (variant.vt) {
    case VT_I2: return BUS_VALUE::int16(int16_t(variant.i));
    case VT_I4: return BUS_VALUE::int32(variant.i);
    // The float cast rounds to single precision before the value travels as a double: 0.1 goes out
    // as about 0.100000001.
    case VT_R4: return BUS_VALUE::real(double(float(variant.r)));
    case VT_BSTR: return BUS_VALUE::string(variant.s);
    case VT_BOOL: return BUS_VALUE::boolean(variant.i != 0);
    default: return BUS_VALUE::int32(0);  // VT_EMPTY carries a zero
    }
}

} // namespace

uint32_t variantElementSize(uint16_t elementType)
{
    switch (elementType) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4: return 4;
    // Zero covers types without an element size here, such as VT_BSTR and VT_BOOL. decodeSafeArray
    // refuses a size of 0, so arrays of them are turned away there.
    default: return 0;
    }
}

BUS_VALUE encodeSafeArray(const SAFE_ARRAY &array)
{
    std::vector<BUS_VALUE> bounds;
    for (const SAFE_BOUND &bound : array.bounds)
        bounds.push_back(BUS_VALUE::structure({BUS_VALUE::int32(bound.count), BUS_VALUE::int32(bound.lower)}));
    return BUS_VALUE::structure({BUS_VALUE::array("(ii)", std::move(bounds)), BUS_VALUE::bytes(array.bytes)});
}

BUS_VALUE encodeVariant(const AUTO_VARIANT &variant)
{
    BUS_VALUE inner = variant.isArray() ? encodeSafeArray(variant.array) : scalarOf(variant);
    return BUS_VALUE::structure({BUS_VALUE::uint16(variant.vt), BUS_VALUE::variant(std::move(inner))});
}

bool decodeSafeArray(const BUS_VALUE &value, uint32_t elementSize, SAFE_ARRAY *out, std::string *why)
{
    if (value.type != kSafeArrayType || value.items.size() != 2)
        return refuse(why, "an array is (a(ii)ay)");
    const std::vector<BUS_VALUE> &bounds = value.items[0].items;
    if (bounds.empty() || bounds.size() > std::size_t(SAFE_ARRAY_MAX_DIMENSIONS))
        return refuse(why, "an array has one to eight dimensions");
    if (elementSize == 0)
        return refuse(why, "the array's element type is not one an array may hold");
    SAFE_ARRAY array;
    // A dimension with a count of 0 makes the product 0, and the byte string must then be empty
    // too.
    uint64_t elements = 1;
    for (const BUS_VALUE &bound : bounds) {
        if (bound.items.size() != 2)
            return refuse(why, "a bound is (count, lower bound)");
        int64_t count = bound.items[0].i, lower = bound.items[1].i;
        if (count < 0)
            return refuse(why, "a dimension has a negative element count");
        // The last index must be a 32-bit number too.
        if (count > 0 && lower + count - 1 > std::numeric_limits<int32_t>::max())
            return refuse(why, "a dimension's indexes pass the largest 32-bit number");
        // Cannot wrap: the product so far and the count are each at most 2^31 - 1, so the result
        // stays below 2^62 until the next line caps it. The cap has to stay inside the loop for
        // this to hold.
        elements *= uint64_t(count);
        if (elements > uint64_t(std::numeric_limits<int32_t>::max()))
            return refuse(why, "the array holds more elements than its bytes");
        array.bounds.push_back({int32_t(count), int32_t(lower)});
    }
    const std::string &bytes = value.items[1].s;
    // Bounds of (2, 0) and (3, 0) with 4-byte elements need 6 * 4 = 24 bytes; 23 or 25 are
    // refused.
    if (elements * elementSize != uint64_t(bytes.size()))
        return refuse(why, "the array's bytes do not match its bounds");
    array.bytes = bytes;
    *out = std::move(array);
    return true;
}

bool decodeVariant(const BUS_VALUE &value, AUTO_VARIANT *out, std::string *why,
                   const std::vector<uint16_t> &elementTypes)
{
    if (value.type != "(qv)" || value.items.size() != 2 || value.items[1].items.size() != 1)
        return refuse(why, "a VARIANT is (qv)");
    AUTO_VARIANT variant;
    variant.vt = uint16_t(value.items[0].i);
    const BUS_VALUE &held = value.items[1].items[0];
    if (variant.isArray()) {
        uint16_t element = uint16_t(variant.vt & ~VT_ARRAY);
        // VT_ARRAY alone does not name its elements, so the first allowed type decides their size
        // and the order of elementTypes matters. With {VT_I4, VT_UI1}, code 0x2000 is checked as
        // 4-byte elements, while 0x2011 names VT_UI1 and is checked as single bytes.
        std::vector<uint16_t> allowed = elementTypes.empty() ? std::vector<uint16_t>{VT_UI1} : elementTypes;
        uint32_t size = variantElementSize(allowed.front());
        if (element != VT_EMPTY) {
            bool found = false;
            for (uint16_t type : allowed)
                found = found || type == element;
            if (!found)
                return refuse(why, "the array's element type is not the one this argument takes");
            size = variantElementSize(element);
        }
        if (!decodeSafeArray(held, size, &variant.array, why))
            return false;
        *out = std::move(variant);
        return true;
    }
    switch (variant.vt) {
    // The held value is ignored whatever its type, which fits the int32 filler that scalarOf sends
    // for VT_EMPTY.
    case VT_EMPTY: break;
    case VT_I2:
        if (held.type != "n")
            return refuse(why, "VT_I2 carries n");
        variant.i = int32_t(held.i);
        break;
    case VT_I4:
        if (held.type != "i")
            return refuse(why, "VT_I4 carries i");
        variant.i = int32_t(held.i);
        break;
    case VT_R4:
        if (held.type != "d")
            return refuse(why, "VT_R4 carries d");
        variant.r = held.d;
        break;
    case VT_BSTR:
        if (held.type != "s")
            return refuse(why, "VT_BSTR carries s");
        variant.s = held.s;
        break;
    case VT_BOOL:
        if (held.type != "b")
            return refuse(why, "VT_BOOL carries b");
        variant.i = held.b ? 1 : 0;
        break;
    default: return refuse(why, "a VARIANT type this engine does not take");
    }
    *out = std::move(variant);
    return true;
}

bool decodeDataObject(const BUS_VALUE &value, std::vector<DATA_OBJECT_FORMAT> *out, std::string *why)
{
    if (value.type != "a{say}")
        return refuse(why, "a data object is a{say}");
    std::vector<DATA_OBJECT_FORMAT> formats;
    for (const BUS_VALUE &entry : value.items) {
        if (entry.items.size() != 2 || entry.items[1].type != "ay")
            return refuse(why, "a data object's entry is a format and its bytes");
        const std::string &key = entry.items[0].s;
        DATA_OBJECT_FORMAT format;
        if (key == "CF_BITMAP")
            format.format = 2;
        else if (key == "CF_DIB")
            format.format = 8;
        else if (key == "CF_ENHMETAFILE")
            format.format = 14;
        else {
            char *end = nullptr;
            // strtoul would accept leading spaces and signs, hence the digit test on key[0]; the
            // *end test refuses "8x". Five characters at most keep the number from overflowing:
            // "65535" passes and "65536" fails the 0xFFFF test. For an empty or overlong key
            // number is 0, which ends the condition before end or key[0] is read.
            unsigned long number = key.empty() || key.size() > 5 ? 0 : std::strtoul(key.c_str(), &end, 10);
            if (number == 0 || number > 0xFFFF || end == nullptr || *end != '\0' || key[0] < '0' || key[0] > '9')
                return refuse(why, "a data object's format is a number or CF_BITMAP, CF_DIB, CF_ENHMETAFILE");
            format.format = uint16_t(number);
        }
        format.bytes = entry.items[1].s;
        // Order and duplicates are kept: a client sending both "8" and "CF_DIB" yields two entries
        // of format 8.
        formats.push_back(std::move(format));
    }
    *out = std::move(formats);
    return true;
}

// Rounds up to a multiple of four, in 64 bits: 5 pixels of 3 bytes make 15, and (15 + 3) / 4 * 4 =
// 16, so one byte is padding.
int64_t transferRowBytes(int32_t width, int32_t pixelSize)
{
    return (int64_t(width) * pixelSize + 3) / 4 * 4;
}

SAFE_ARRAY pixelTransfer(const uint32_t *pixels, int32_t width, int32_t height, int32_t format, int32_t *pixelSize)
{
    const int32_t size = format == 4 ? 4 : 3;
    if (pixelSize != nullptr)
        *pixelSize = size;
    SAFE_ARRAY array;
    // A negative size becomes 0, so the casts to size_t below cannot turn it into a huge one; the
    // loops then do not run and pixels is not read.
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    const int64_t rowBytes = transferRowBytes(width, size);
    array.bounds = {{height, 0}, {int32_t(rowBytes), 0}};
    // The zero fill supplies the row padding, since the loop below writes pixel bytes only.
    array.bytes.assign(std::size_t(rowBytes) * std::size_t(height), '\0');
    for (int32_t y = 0; y < height; ++y) {
        char *row = array.bytes.data() + std::size_t(rowBytes) * std::size_t(y);
        // Source rows are packed, width words apart, while target rows lie rowBytes apart; the two
        // strides must not be mixed.
        const uint32_t *from = pixels + std::size_t(width) * std::size_t(y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t word = from[x];
            char *to = row + std::size_t(x) * std::size_t(size);
            // Shifting fixes the byte order whatever the machine's own: 0xFF102030 becomes 30 20
            // 10, followed by FF when size is 4.
            to[0] = char(word & 0xFF);
            to[1] = char((word >> 8) & 0xFF);
            to[2] = char((word >> 16) & 0xFF);
            if (size == 4)
                to[3] = char(word >> 24);
        }
    }
    return array;
}
