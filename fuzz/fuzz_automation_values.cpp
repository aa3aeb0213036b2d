// The automation object's decoders of a client's values over arbitrary
// bytes: the first byte picks the decoder (safe array, VARIANT, data
// object) and an element size; the next bytes give the dimension count and
// each dimension's count and lower bound (or the type code, or the format
// keys), and the rest are the element bytes a client would send.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/automation/automation_values.h"

namespace {

struct READER {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(at < size ? data[at++] : 0) << (8 * i);
        return int32_t(v);
    }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string rest() { return at < size ? std::string(reinterpret_cast<const char *>(data + at), size - at) : ""; }
};

BUS_VALUE safeArrayOf(READER &in)
{
    std::vector<BUS_VALUE> bounds;
    const int dimensions = in.byte() % 10;
    for (int i = 0; i < dimensions; ++i) {
        int32_t count = in.int32(), lower = in.int32();
        bounds.push_back(BUS_VALUE::structure({BUS_VALUE::int32(count), BUS_VALUE::int32(lower)}));
    }
    return BUS_VALUE::structure({BUS_VALUE::array("(ii)", std::move(bounds)), BUS_VALUE::bytes(in.rest())});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    READER in{data, size};
    const uint8_t choice = in.byte();
    std::string why;
    switch (choice % 3) {
    case 0: {
        SAFE_ARRAY array;
        if (decodeSafeArray(safeArrayOf(in), uint32_t(choice >> 2) % 9, &array, &why))
            (void)encodeSafeArray(array);
        break;
    }
    case 1: {
        const uint16_t vt = uint16_t(uint16_t(in.byte()) | uint16_t(in.byte()) << 8);
        BUS_VALUE inner = (vt & VT_ARRAY) != 0 ? safeArrayOf(in) : BUS_VALUE::int32(in.int32());
        AUTO_VARIANT variant;
        std::vector<uint16_t> allowed;
        if ((choice & 4) != 0)
            allowed = {VT_UI4};
        if (decodeVariant(BUS_VALUE::structure({BUS_VALUE::uint16(vt), BUS_VALUE::variant(std::move(inner))}),
                          &variant, &why, allowed))
            (void)encodeVariant(variant);
        break;
    }
    default: {
        std::vector<BUS_VALUE> entries;
        const int count = in.byte() % 4;
        for (int i = 0; i < count; ++i) {
            const size_t length = in.byte() % 8;
            std::string key;
            for (size_t k = 0; k < length; ++k)
                key += char(in.byte());
            BUS_VALUE entry;
            entry.type = "{say}";
            entry.items = {BUS_VALUE::string(key), BUS_VALUE::bytes(i + 1 == count ? in.rest() : std::string())};
            entries.push_back(std::move(entry));
        }
        std::vector<DATA_OBJECT_FORMAT> formats;
        (void)decodeDataObject(BUS_VALUE::array("{say}", std::move(entries)), &formats, &why);
        break;
    }
    }
    return 0;
}
