// Colours across models: conversions through the kernels' byte routes,
// copies, comparison and key-frame interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "kernels/hsb.h"
#include "platform/tests/temp_dir.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/color_models.h"
#include "kernels/otype.h"
#include "pixels/color.h"

namespace {

// One step of a byte channel as a fraction, 1/255 rounded to a float. Expected values are built as
// byte x BYTE, the form a channel has after passing through a byte conversion.
constexpr float BYTE = 0.003921569f;

// Clears the error slots around each test and builds colours that stand alone, belonging to no
// file. Each helper must pair the class with its own type number and body size, since the
// constructor is given them from outside.
class ColorModels : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    static std::unique_ptr<RGB_COLOR> rgb()
    {
        return std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    }
    static std::unique_ptr<CMYK_COLOR> cmyk()
    {
        return std::make_unique<CMYK_COLOR>(newPersArgs(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    }
    static std::unique_ptr<GRAY_COLOR> gray()
    {
        return std::make_unique<GRAY_COLOR>(newPersArgs(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    }
};

// Black generation turns RGB bytes 0, 0, 0 into CMYK bytes 1, 1, 1, 254.
TEST_F(ColorModels, NewRgbColourReadsAsCmykThroughBlackGeneration)
{
    // No setter is called, so the test also fixes the starting value of a new RGB colour, which is
    // black.
    auto color = rgb();
    float c, m, y, k;
    color->viewCMYK(&c, &m, &y, &k);
    EXPECT_FLOAT_EQ(c, 1 * BYTE);
    EXPECT_FLOAT_EQ(m, 1 * BYTE);
    EXPECT_FLOAT_EQ(y, 1 * BYTE);
    EXPECT_FLOAT_EQ(k, 254 * BYTE);
}

// A value of 0.5 becomes byte 127 (truncated) on its way to another model.
TEST_F(ColorModels, SetRgbOnCmykStoresTheConvertedBytes)
{
    auto color = cmyk();
    color->setRGB(1.0f, 0.5f, 0.0f);
    // Despite the name, the bytes run alpha, red, green, blue. The CMYK result also keeps alpha in
    // front, so the inks are read from expected[1] to expected[4].
    const uint8_t rgba[4] = {255, 255, 127, 0};
    uint8_t expected[5] = {};
    rgbToCmyk(rgba, expected);
    float v[4];
    color->viewCMYK(&v[0], &v[1], &v[2], &v[3]);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i], float(expected[1 + i]) * BYTE) << i;
}

// A grey colour answers RGB and CMYK: its byte goes into red, green and
// blue, and an RGB value sets it to the luminance.  This is what a grey
// spot-colour layer's setRGB needs.
TEST_F(ColorModels, GreyTakesAndGivesRgbAndCmyk)
{
    auto color = gray();
    color->setGray(0.5f);
    float r, g, b;
    color->viewRGB(&r, &g, &b);
    // 0.5 x 255 = 127.5, truncated to 127.
    EXPECT_FLOAT_EQ(r, 127 * BYTE);
    EXPECT_FLOAT_EQ(g, 127 * BYTE);
    EXPECT_FLOAT_EQ(b, 127 * BYTE);
    float c, m, y, k;
    color->viewCMYK(&c, &m, &y, &k);
    uint8_t expected[5] = {};
    const uint8_t rgba[4] = {255, 127, 127, 127};
    rgbToCmyk(rgba, expected);
    EXPECT_FLOAT_EQ(k, float(expected[4]) * BYTE);

    color->setRGB(1.0f, 0.0f, 0.0f);
    const uint8_t red[4] = {255, 255, 0, 0};
    EXPECT_FLOAT_EQ(color->viewGray(), float(argbLuminance(red)) * BYTE);
    // No ink at all is white, so the grey level is 1.0.
    color->setCMYK(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(color->viewGray(), 1.0f);

    // And an RGB colour takes a grey level into all three channels.
    auto colour = rgb();
    // 0.2 x 255 is 51, a whole byte, so truncation costs nothing here.
    colour->setGray(0.2f);
    colour->viewRGB(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 51 * BYTE);
    EXPECT_FLOAT_EQ(b, 51 * BYTE);
    EXPECT_FALSE(errorPending());
}

TEST_F(ColorModels, HsbRoundTripAndTruncatedHue)
{
    struct Case {
        const char *name;
        int32_t hue;
        float s, b;
        float r, g, bl;
    };
    // White has saturation 0, so its hue of 200 must have no effect. The tolerance of 0.02 allows
    // about five byte steps for rounding on the way through HSB bytes.
    const Case cases[] = {
        {"red", 0, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {"green", 120, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {"white", 200, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        auto color = rgb();
        color->setHSB(c.hue, c.s, c.b);
        float r, g, b;
        color->viewRGB(&r, &g, &b);
        EXPECT_NEAR(r, c.r, 0.02f) << c.name;
        EXPECT_NEAR(g, c.g, 0.02f) << c.name;
        EXPECT_NEAR(b, c.bl, 0.02f) << c.name;
    }
    // The hue in degrees is the hue byte's fraction x 360, truncated.
    for (int blue = 1; blue < 256; ++blue) {
        const uint8_t rgba[4] = {255, 255, 0, uint8_t(blue)};
        uint8_t hsba[4] = {255, 0, 0, 0};
        rgbToHsb(rgba, hsba);
        auto color = rgb();
        // The conversion truncates, so a fraction that lands just under its byte would drop to the
        // one below. Adding 0.0001 lifts the product by about 0.03 of a step, enough to keep the
        // intended byte.
        color->setRGB(1.0f, 0.0f, float(blue) / 255.0f + 0.0001f);
        int32_t hue = -1;
        float s, b;
        color->viewHSB(&hue, &s, &b);
        // Byte 1 holds the hue, after alpha. A hue byte of 213 gives 213/255 x 360 = 300.7, which
        // reads as 300.
        EXPECT_EQ(hue, int32_t(float(hsba[1]) * 0.003921569f * 360.0f)) << blue;
    }
}

TEST_F(ColorModels, CopyToCopiesWithinAClassAndConvertsAcross)
{
    auto from = rgb();
    // These values are not multiples of 1/255, so a copy that passed through bytes would differ
    // from the original.
    from->setRGB(0.1234567f, 0.7654321f, 0.3333333f);
    auto same = rgb();
    from->copyTo(same.get());
    // The first four bytes of the body are skipped and the twelve after them, room for three
    // floats, must match bit for bit.
    EXPECT_EQ(std::memcmp(same->viewBody() + 4, from->viewBody() + 4, 12), 0);
    EXPECT_TRUE(same->isEquivalent(from.get()));

    auto other = cmyk();
    from->copyTo(other.get());
    float c, m, y, k;
    other->viewCMYK(&c, &m, &y, &k);
    float ec, em, ey, ek;
    // Between classes the copy is converted, so it is measured against what the source itself
    // answers when asked for CMYK.
    from->viewCMYK(&ec, &em, &ey, &ek);
    EXPECT_FLOAT_EQ(c, ec);
    EXPECT_FLOAT_EQ(k, ek);
    EXPECT_FALSE(errorPending());
}

TEST_F(ColorModels, EquivalenceComparesStoredValues)
{
    auto a = rgb();
    auto b = rgb();
    a->setRGB(0.5f, 0.25f, 0.125f);
    // The next float above 0.5 gives the same byte, 127, yet the colours must differ: the
    // comparison uses the stored floats and not the converted bytes.
    b->setRGB(std::nextafter(0.5f, 1.0f), 0.25f, 0.125f);
    EXPECT_FALSE(a->isEquivalent(b.get()));
    EXPECT_FALSE(a->isEquivalent(nullptr));
    b->setRGB(0.5f, 0.25f, 0.125f);
    EXPECT_TRUE(a->isEquivalent(b.get()));

    auto g1 = gray();
    auto g2 = gray();
    g1->setGray(0.75f);
    g2->setGray(0.75f);
    EXPECT_TRUE(g1->isEquivalent(g2.get()));
    g2->setGray(0.5f);
    EXPECT_FALSE(g1->isEquivalent(g2.get()));
    EXPECT_FALSE(g1->isEquivalent(nullptr));
}

TEST_F(ColorModels, DuplicatesKeepClassValuesAndCache)
{
    auto c = cmyk();
    c->setCMYK(0.1f, 0.2f, 0.3f, 0.4f);
    char *pixel = nullptr;
    // The pixel is requested before duplicating, so the copy is made from a colour that has
    // already been converted, and its own pixel must hold the same four bytes.
    c->viewValue(OTYPE_RGBA, &pixel);
    COLOR *copy = nullptr;
    c->duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    // The duplicate belongs to the caller, who has to delete it.
    std::unique_ptr<COLOR> owned(copy);
    EXPECT_EQ(copy->viewType(), CMYK_COLOR_TYPE);
    EXPECT_TRUE(copy->isEquivalent(c.get()));
    char *copy_pixel = nullptr;
    copy->viewValue(OTYPE_RGBA, &copy_pixel);
    EXPECT_EQ(std::memcmp(pixel, copy_pixel, 4), 0);

    SOURCE *source = nullptr;
    auto g = gray();
    // The type of the pointer passed picks the overload. The one taking a SOURCE pointer must
    // still produce a full grey colour.
    g->duplicate(&source);
    ASSERT_NE(source, nullptr);
    std::unique_ptr<SOURCE> owned_source(source);
    EXPECT_EQ(source->viewType(), GRAY_COLOR_TYPE);
}

TEST_F(ColorModels, InterpolatesRgbBetweenKeyframes)
{
    TEMP_DIR temp;
    // The session works in the temporary directory and the files are used within the session, so
    // the three are declared in that order and destroyed in reverse.
    PIXEL_TEST_SESSION session(1, temp.path().c_str());
    TY_PATH from_path(temp.path("from.pof").c_str()), to_path(temp.path("to.pof").c_str());
    NUMBERED_PERS_FILE from(&from_path), to(&to_path);
    from.create(0);
    to.create(0);
    // These are plain pointers handed to the files and not deleted here. They are last read before
    // the files are released.
    auto *a = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    auto *b = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    b->setRGB(1.0f, 0.0f, 0.5f);
    from.addObject(a);
    to.addObject(b);
    from.commit();
    to.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // interpolate receives the two files and not the other colour, so both colours must have the
    // same object id to stand for one object at two key frames.
    ASSERT_EQ(a->viewObjectId(), b->viewObjectId());
    // The result goes into the colour itself: from black, a quarter of the way to 1.0, 0.0, 0.5 is
    // 0.25, 0.0, 0.125.
    EXPECT_TRUE(a->interpolate(&from, &to, 0.25f));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    float r, g, bl;
    a->viewRGB(&r, &g, &bl);
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(bl, 0.125f);
    // Not a number, or no second file: nothing changes.
    EXPECT_FALSE(a->interpolate(&from, &to, std::nanf("")));
    EXPECT_FALSE(a->interpolate(&from, nullptr, 0.5f));
    // The value must still be the one from the successful call, showing that the refused calls
    // wrote nothing.
    a->viewRGB(&r, &g, &bl);
    EXPECT_FLOAT_EQ(r, 0.25f);
    // The other models do not interpolate.
    auto c = cmyk();
    // Refusing is an ordinary answer for a CMYK colour: it returns FALSE and leaves no error
    // pending.
    EXPECT_FALSE(c->interpolate(&from, &to, 0.5f));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    from.release(FALSE);
    to.release(FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST_F(ColorModels, BaseOperationsAreForTheModels)
{
    // Pairs a call with the text expected in the error's location slot. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        const char *where;
        void (*call)(COLOR *);
    };
    const Case cases[] = {
        {"COLOR::duplicate( SOURCE **source_ptr_ptr )",
         [](COLOR *c) {
             SOURCE *s = nullptr;
             // The qualified name bypasses virtual dispatch. Without it the RGB class's own
             // version would run and succeed.
             c->COLOR::duplicate(&s);
         }},
        {"COLOR::duplicate( COLOR **color_ptr_ptr )",
         [](COLOR *c) {
             COLOR *s = nullptr;
             c->COLOR::duplicate(&s);
         }},
        {"COLOR::setColor( COLOR *color_ptr )", [](COLOR *c) { c->COLOR::setColor(c); }},
    };
    auto color = rgb();
    for (const Case &c : cases) {
        // Each call leaves an error pending, so the slots are cleared before the next one is
        // judged.
        resetErrorState();
        c.call(color.get());
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << c.where;
        // The location is compared character by character, spaces inside the brackets included, so
        // changing that text in the base class means changing it here as well.
        EXPECT_STREQ(errorWhere[errorLevel], c.where);
    }
}

}  // namespace
