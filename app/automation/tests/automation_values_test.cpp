// The bus forms of the automation values: client arrays are refused unless
// their bounds, bytes and element type agree, and the pixel transfer pads
// rows and orders bytes as the add-in reads them.
#include "app/automation/automation_values.h"

#include <gtest/gtest.h>

namespace {

// Builds the bus form of an array from (count, lower bound) pairs and raw data. Nothing here makes
// the two agree, so a case can ask for 2 x 8 elements and hand over 15 bytes.
BUS_VALUE safeArray(std::vector<std::pair<int32_t, int32_t>> bounds, std::string bytes)
{
    std::vector<BUS_VALUE> list;
    for (auto [count, lower] : bounds)
        list.push_back(BUS_VALUE::structure({BUS_VALUE::int32(count), BUS_VALUE::int32(lower)}));
    return BUS_VALUE::structure({BUS_VALUE::array("(ii)", std::move(list)), BUS_VALUE::bytes(std::move(bytes))});
}

// Pairs a type code with a bus value without comparing them, which lets the refusal cases send a
// code that its value contradicts.
BUS_VALUE variantOf(uint16_t vt, BUS_VALUE inner)
{
    return BUS_VALUE::structure({BUS_VALUE::uint16(vt), BUS_VALUE::variant(std::move(inner))});
}

// `bytes` is the length of the data in bytes, not a count of elements; the loop fills that many
// 'x' characters.
struct ARRAY_CASE {
    const char *name;
    std::vector<std::pair<int32_t, int32_t>> bounds;
    std::size_t bytes;
    uint32_t elementSize;
    bool accepted;
};

TEST(AutomationValues, ClientArraysAreCheckedAgainstTheirBoundsBeforeUse)
{
    // An array is taken when the product of its counts times the element size equals the data
    // length: 2 x 8 x 1 = 16, or 3 x 4 = 12. A count of 0 is a valid empty array, while no
    // dimension at all is refused with the same 0 bytes. In the case of the last index, 0x7FFFFFFF
    // + 2 - 1 is one more than a signed 32-bit number holds.
    const ARRAY_CASE cases[] = {
        {"rows of bytes", {{2, 0}, {8, 0}}, 16, 1, true},
        {"an empty dimension", {{0, 0}}, 0, 1, true},
        {"a lower bound other than 0", {{3, 5}}, 3, 1, true},
        {"four-byte elements", {{3, 0}}, 12, 4, true},
        {"bytes short of the bounds", {{2, 0}, {8, 0}}, 15, 1, false},
        {"bytes past the bounds", {{4, 0}}, 5, 1, false},
        {"a negative count", {{-1, 0}}, 0, 1, false},
        {"no dimension", {}, 0, 1, false},
        {"nine dimensions", std::vector<std::pair<int32_t, int32_t>>(9, {1, 0}), 1, 1, false},
        // 65536 x 65536 elements would wrap a 32-bit product to 0.
        {"a product past 32 bits", {{65536, 0}, {65536, 0}}, 0, 1, false},
        {"a last index past 32 bits", {{2, 0x7FFFFFFF}}, 2, 1, false},
        {"an element size of none", {{1, 0}}, 1, 0, false},
        {"bytes not whole elements", {{3, 0}}, 11, 4, false},
    };
    for (const ARRAY_CASE &c : cases) {
        // Both are made anew for each case, so a reason left by an earlier refusal can't satisfy
        // the check below.
        SAFE_ARRAY array;
        std::string why;
        bool ok = decodeSafeArray(safeArray(c.bounds, std::string(c.bytes, 'x')), c.elementSize, &array, &why);
        EXPECT_EQ(ok, c.accepted) << c.name << ": " << why;
        if (!ok) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

TEST(AutomationValues, AnArrayVariantMustHoldTheElementTypeTheArgumentTakes)
{
    // An empty `allowed` list stands for an argument that takes bytes: the bare code and VT_UI1
    // pass, VT_UI4 does not.
    struct {
        const char *name;
        uint16_t vt;
        std::vector<uint16_t> allowed;
        std::size_t bytes;
        bool accepted;
    } cases[] = {
        {"bare VT_ARRAY of bytes", VT_ARRAY, {}, 4, true},
        {"VT_ARRAY | VT_UI1", uint16_t(VT_ARRAY | VT_UI1), {}, 4, true},
        {"VT_ARRAY | VT_UI4 where bytes are taken", uint16_t(VT_ARRAY | VT_UI4), {}, 4, false},
        {"VT_ARRAY | VT_UI4 where counts are taken", uint16_t(VT_ARRAY | VT_UI4), {VT_UI4}, 8, true},
        {"bare VT_ARRAY of counts, bytes not whole", VT_ARRAY, {VT_UI4}, 6, false},
        {"VT_ARRAY | VT_BSTR", uint16_t(VT_ARRAY | VT_BSTR), {VT_UI1}, 4, false},
    };
    for (const auto &c : cases) {
        AUTO_VARIANT variant;
        std::string why;
        // The count is worked out from the data length, in four-byte elements once a list is
        // given. So 8 bytes make 2 elements and agree, while 6 bytes make 6 / 4 = 1 element, which
        // needs 4 bytes and leaves 2 over.
        bool ok = decodeVariant(variantOf(c.vt, safeArray({{int32_t(c.bytes / (c.allowed.empty() ? 1 : 4)), 0}},
                                                         std::string(c.bytes, '\1'))),
                                &variant, &why, c.allowed);
        EXPECT_EQ(ok, c.accepted) << c.name << ": " << why;
    }
}

TEST(AutomationValues, ScalarVariantsCarryTheTypeTheirCodeNames)
{
    AUTO_VARIANT variant;
    std::string why;
    EXPECT_TRUE(decodeVariant(variantOf(VT_I4, BUS_VALUE::int32(-7)), &variant, &why));
    EXPECT_EQ(variant.i, -7);
    EXPECT_TRUE(decodeVariant(variantOf(VT_BSTR, BUS_VALUE::string("text")), &variant, &why));
    EXPECT_EQ(variant.s, "text");
    // With VT_EMPTY the inner value is not looked at, so even text is accepted.
    EXPECT_TRUE(decodeVariant(variantOf(VT_EMPTY, BUS_VALUE::string("anything")), &variant, &why));
    // The inner bus type has to match the code; the text "7" is not converted to a number.
    EXPECT_FALSE(decodeVariant(variantOf(VT_I4, BUS_VALUE::string("7")), &variant, &why));
    EXPECT_FALSE(decodeVariant(variantOf(VT_ARRAY, BUS_VALUE::int32(7)), &variant, &why));
    EXPECT_FALSE(decodeVariant(variantOf(0x4003, BUS_VALUE::int32(7)), &variant, &why)) << "by-reference codes";
    // A value outside the pair of code and variant is refused, even a plain number.
    EXPECT_FALSE(decodeVariant(BUS_VALUE::int32(3), &variant, &why));
}

TEST(AutomationValues, AVariantSurvivesItsBusForm)
{
    AUTO_VARIANT array;
    array.vt = VT_ARRAY;
    // The bounds and data must agree here too, 2 x 4 = 8 bytes, or decoding would refuse what was
    // encoded.
    array.array.bounds = {{2, 0}, {4, 0}};
    array.array.bytes = "abcdefgh";
    AUTO_VARIANT back;
    std::string why;
    ASSERT_TRUE(decodeVariant(encodeVariant(array), &back, &why)) << why;
    EXPECT_EQ(back.vt, VT_ARRAY);
    ASSERT_EQ(back.array.bounds.size(), 2u);
    EXPECT_EQ(back.array.bounds[1].count, 4);
    EXPECT_EQ(back.array.bytes, "abcdefgh");
}

TEST(AutomationValues, DataObjectFormatsAreNumbersOrStandardNames)
{
    auto entry = [](const char *key, const char *bytes) {
        BUS_VALUE e;
        e.type = "{say}";
        e.items = {BUS_VALUE::string(key), BUS_VALUE::bytes(bytes)};
        return e;
    };
    std::vector<DATA_OBJECT_FORMAT> formats;
    std::string why;
    // The key may be a decimal number or a standard clipboard name; CF_ENHMETAFILE is format 14.
    ASSERT_TRUE(decodeDataObject(BUS_VALUE::array("{say}", {entry("8", "a"), entry("CF_ENHMETAFILE", "b")}), &formats,
                                 &why));
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].format, 8);
    EXPECT_EQ(formats[1].format, 14);
    // `formats` still holds two entries at this point, so this also shows that decoding replaces
    // the list instead of adding to it.
    EXPECT_TRUE(decodeDataObject(BUS_VALUE::array("{say}", {}), &formats, &why));
    EXPECT_TRUE(formats.empty());
    // Numbers run from 1 to 65535, in digits alone: a sign, a trailing letter, an empty key or an
    // unknown name refuses the object.
    for (const char *bad : {"", "0", "65536", "8x", "-8", "+8", "CF_TEXTUAL", "999999"})
        EXPECT_FALSE(decodeDataObject(BUS_VALUE::array("{say}", {entry(bad, "a")}), &formats, &why)) << bad;
}

TEST(AutomationValues, ThePixelTransferPadsRowsToFourBytesInBlueGreenRedOrder)
{
    // The pixels are 0xAARRGGBB, top row first.
    const uint32_t pixels[] = {0x80112233, 0xFF445566, 0x01778899, 0x02AABBCC};
    int32_t size = 0;
    SAFE_ARRAY three = pixelTransfer(pixels, 2, 2, 3, &size);
    EXPECT_EQ(size, 3);
    ASSERT_EQ(three.bounds.size(), 2u);
    EXPECT_EQ(three.bounds[0].count, 2);
    EXPECT_EQ(three.bounds[1].count, 8) << "6 bytes of pixels and 2 of padding";
    // The length is given because the padding bytes are zeros, at which a plain C string would
    // end.
    EXPECT_EQ(three.bytes, std::string("\x33\x22\x11\x66\x55\x44\0\0\x99\x88\x77\xCC\xBB\xAA\0\0", 16));
    SAFE_ARRAY four = pixelTransfer(pixels, 2, 2, 4, &size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(four.bounds[1].count, 8);
    // With four bytes the alpha comes last, so 0x80112233 becomes 33 22 11 80, and a row of 8
    // bytes needs no padding.
    EXPECT_EQ(four.bytes.substr(0, 8), std::string("\x33\x22\x11\x80\x66\x55\x44\xFF", 8));
    // One pixel fills 4 bytes whether it is stored as 3 bytes and 1 of padding or as 4, so this
    // check holds for either pixel size.
    for (int32_t format : {0, 1, 2, 5, -4})
        EXPECT_EQ(pixelTransfer(pixels, 1, 1, format, &size).bytes.size(), 4u) << format;
}

} // namespace
