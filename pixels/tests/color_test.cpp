/*
 * Exercises the RGB, CMYK and grey colour objects through their setters, their component views and
 * viewValue, which hands out a packed pixel with alpha in byte 0. Most tests build colours from
 * newPersArgs, with no file behind them. The last one instead loads them from records in a
 * MEM_PERS_FILE whose layout table declares bodies one float short. The error slots are shared by
 * all tests, so the fixture clears them before and after each one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "kernels/otype.h"
#include "pixels/color.h"

namespace {

class Colors : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    // The caller owns the colour. The tests check it with EXPECT, which carries on after a
    // mismatch and so still reaches the delete.
    static RGB_COLOR *newRgb() { return new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)); }
};

TEST_F(Colors, NewRgbColourIsOpaqueBlack)
{
    RGB_COLOR *color = newRgb();
    // Starts outside the expected values, so a viewRGB that wrote nothing would fail the checks.
    float r = -1, g = -1, b = -1;
    color->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    char *pixel = nullptr;
    color->viewValue(OTYPE_RGBA, &pixel);
    // The cast matters where char is signed, as byte 255 would otherwise read as -1.
    EXPECT_EQ(uint8_t(pixel[0]), 255);
    EXPECT_EQ(uint8_t(pixel[1]), 0);
    delete color;
}

TEST_F(Colors, RgbValueRoundsEachChannel)
{
    RGB_COLOR *color = newRgb();
    color->setRGB(1.0f, 0.5f, 0.2f);
    char *pixel = nullptr;
    color->viewValue(OTYPE_RGBA, &pixel);
    // value x 255 + 0.5, truncated.
    EXPECT_EQ(uint8_t(pixel[0]), 255);
    // 1.0 gives 255.5 and stays 255 instead of overflowing the byte; 0.5 gives 127.5 + 0.5 = 128;
    // 0.2 gives about 51.5, cut to 51.
    EXPECT_EQ(uint8_t(pixel[1]), 255);
    EXPECT_EQ(uint8_t(pixel[2]), 128);
    EXPECT_EQ(uint8_t(pixel[3]), 51);
    // The same type twice hands out the same bytes.
    char *again = nullptr;
    color->viewValue(OTYPE_RGBA, &again);
    // Compares addresses, not contents, so a fresh buffer for each call would fail even with equal
    // bytes.
    EXPECT_EQ(pixel, again);
    delete color;
}

TEST_F(Colors, SetColorCopiesAnotherColoursValues)
{
    RGB_COLOR *from = newRgb();
    RGB_COLOR *to = newRgb();
    // All three values are exact in binary floating point, so the copy can be compared with
    // EXPECT_EQ and no tolerance.
    from->setRGB(0.25f, 0.75f, 1.0f);
    to->setColor(from);
    float r, g, b;
    to->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(g, 0.75f);
    EXPECT_EQ(b, 1.0f);
    delete from;
    delete to;
}

// The CMYK and grey models hand out their own pixel with their values and
// keep them through a copy of the same model.
TEST_F(Colors, CmykAndGreyModelsGiveTheirOwnPixels)
{
    CMYK_COLOR cmyk(newPersArgs(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    cmyk.setCMYK(1.0f, 0.5f, 0.0f, 0.2f);
    EXPECT_EQ(cmyk.viewModel(), OTYPE_CMYKA);
    char *pixel = nullptr;
    cmyk.viewValue(OTYPE_CMYKA, &pixel);
    // Alpha comes first, then the four values in the order setCMYK takes them: 1.0 is 255, 0.5 is
    // 128, 0.0 is 0 and 0.2 is 51.
    const uint8_t expected_cmyk[5] = {255, 255, 128, 0, 51};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(uint8_t(pixel[i]), expected_cmyk[i]) << i;
    CMYK_COLOR copy(newPersArgs(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    copy.setColor(&cmyk);
    // Points pixel at the copy's value, so the check below no longer reads the bytes of cmyk.
    copy.viewValue(OTYPE_CMYKA, &pixel);
    EXPECT_EQ(uint8_t(pixel[2]), 128);

    GRAY_COLOR grey(newPersArgs(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    grey.setGray(0.25f);
    EXPECT_EQ(grey.viewModel(), OTYPE_GRAYA);
    grey.viewValue(OTYPE_GRAYA, &pixel);
    EXPECT_EQ(uint8_t(pixel[0]), 255);
    // 0.25 x 255 + 0.5 = 64.25, cut to 64.
    EXPECT_EQ(uint8_t(pixel[1]), 64);
}

// A colour stored by a layout one value shorter keeps the values it has and
// reads the missing last one as 0.  Each class widens by its own layout
// entry: the neighbouring entry of the table (another class's) is made
// short too, so that reading it would wipe a stored value.
TEST_F(Colors, ColoursOfAShorterLayoutKeepTheirStoredValues)
{
    struct Case {
        const char *name;
        int32_t type;
        int32_t body_bytes;
        int32_t value_count;
        // Builds the class that belongs to the type. The lambdas below capture nothing, which is
        // what lets them convert to this plain function pointer.
        PERS_OBJECT *(*load)(MEM_PERS_FILE &, int32_t);
    };
    const Case cases[] = {
        {"rgb", RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, 3,
         [](MEM_PERS_FILE &f, int32_t id) -> PERS_OBJECT * {
             return new RGB_COLOR(ImplConstr{&f, id, RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES, -1, -1});
         }},
        {"cmyk", CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, 4,
         [](MEM_PERS_FILE &f, int32_t id) -> PERS_OBJECT * {
             return new CMYK_COLOR(ImplConstr{&f, id, CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES, -1, -1});
         }},
        {"grey", GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, 1,
         [](MEM_PERS_FILE &f, int32_t id) -> PERS_OBJECT * {
             return new GRAY_COLOR(ImplConstr{&f, id, GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, COLOR_REF_BYTES, -1, -1});
         }},
    };
    for (const Case &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        // Drops exactly one 4-byte float from the end of the body.
        const int32_t short_body = c.body_bytes - 4;
        useLayoutBodies(file, {{c.type, short_body}, {c.type - 1, 8}});
        std::vector<unsigned char> stored(size_t(short_body - 4), 0);
        // Leaves out the last value: rgb stores 0.25 and 0.5, cmyk 0.25, 0.5 and 0.75. Grey stores
        // none, so its case checks only the zero fill.
        for (int32_t i = 0; i + 1 < c.value_count; ++i)
            putFloat(stored.data(), size_t(4 * i), 0.25f * float(i + 1));
        const int32_t id = file.putEntity(c.type, stored, {});
        PERS_OBJECT *object = c.load(file, id);
        ASSERT_FALSE(errorPending()) << c.name;
        EXPECT_TRUE(object->isUpgraded()) << c.name;
        EXPECT_EQ(object->viewInsertedBodyBytes(), 4) << c.name;
        for (int32_t i = 0; i < c.value_count; ++i) {
            const float expected = i + 1 < c.value_count ? 0.25f * float(i + 1) : 0.0f;
            // The loaded body has 4 bytes ahead of the stored data, so the value written at 4 * i
            // is found at 4 + 4 * i.
            EXPECT_EQ(getFloat(object->viewBody(), size_t(4 + 4 * i)), expected) << c.name << " value " << i;
        }
        // The object is taken out of the file and detached before the delete, because file itself
        // lives on to the end of this loop pass.
        file.removeLoaded(object);
        object->detachForUnload();
        delete object;
    }
}

}  // namespace
