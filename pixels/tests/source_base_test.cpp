// The source base and the colours as sources: what the renderer asks of
// every source, and the runs a colour fills.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/source.h"

namespace {

// A source that supplies none of the operations a source must have.
class BARE_SOURCE : public SOURCE {
public:
    BARE_SOURCE() : SOURCE(newPersArgs(0, 4, 4)) {}
};

class Sources : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// The base's operations are refused with their own where-texts, and
// nothing else happens.
TEST_F(Sources, BaseOperationsAreRefused)
{
    BARE_SOURCE source;
    char *pixel = nullptr;
    SOURCE *copy = nullptr;
    PIX_VEC_LIST list(64, OTYPE_RGBA);
    const struct {
        const char *where;
        std::function<void()> call;
    } cases[] = {
        {"SOURCE::sourceType( )", [&] { EXPECT_EQ(source.sourceType(), 0); }},
        {"SOURCE::viewValue( Otype , char ** )", [&] { source.viewValue(OTYPE_RGBA, &pixel); }},
        {"SOURCE::duplicate( SOURCE **source_ptr_ptr )", [&] { source.duplicate(&copy); }},
        {"SOURCE::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )", [&] { source.loadPixelData(&list); }},
    };
    for (const auto &c : cases) {
        c.call();
        EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION) << c.where;
        EXPECT_STREQ(errorMessage[0], "Invalid invocation of the method");
        EXPECT_STREQ(errorWhere[0], c.where);
        resetErrorState();
    }
    EXPECT_EQ(pixel, nullptr);
    EXPECT_EQ(copy, nullptr);
    source.initForApplying();
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(source.isColor());
    EXPECT_TRUE(source.viewConvertingLoad());
    EXPECT_FALSE(source.viewSeparateComposite());
}

// A colour fills every pixel of every run with itself in the list's pixel
// type: converted, it is weighted by each pixel's coverage; plainly filled,
// the colour replaces the colour bytes and the coverage stays.
TEST_F(Sources, ColourFillsRuns)
{
    struct CASE {
        const char *name;
        Otype type;
        Boolean converting;
        uint8_t coverage;
        std::vector<uint8_t> expected;
    };
    const CASE cases[] = {
        {"rgb full", OTYPE_RGBA, TRUE, 255, {255, 255, 102, 0}},
        {"rgb half", OTYPE_RGBA, TRUE, 128, {128, 128, 51, 0}},
        {"rgb none", OTYPE_RGBA, TRUE, 0, {0, 0, 0, 0}},
        {"rgb plain", OTYPE_RGBA, FALSE, 128, {128, 255, 102, 0}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        colour.setRGB(1.0f, 0.4f, 0.0f);
        colour.setConvertingLoad(c.converting);
        EXPECT_EQ(colour.sourceType(), 1);
        EXPECT_TRUE(colour.isColor());
        const int32_t bytes = pixBytesPerPixel[c.type];
        PIX_VEC_LIST list(uint32_t(bytes * 16), c.type);
        PIX_ROW *row = nullptr;
        PIXEL *single = nullptr;
        Boolean full = FALSE;
        list.addPixRow(3, 4, 5, &row, full);
        list.addPixel(-7, 9, &single, full);
        for (PIX_VEC *vec : {static_cast<PIX_VEC *>(row), static_cast<PIX_VEC *>(single)}) {
            std::memset(vec->viewData(), 0x5A, size_t(vec->viewCount() * bytes));
            for (int32_t i = 0; i < vec->viewCount(); ++i) vec->viewData()[i * bytes] = c.coverage;
        }
        colour.loadPixelData(&list);
        ASSERT_FALSE(errorPending()) << errorMessage[0];
        for (PIX_VEC *vec : {static_cast<PIX_VEC *>(row), static_cast<PIX_VEC *>(single)})
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                const std::vector<uint8_t> got(vec->viewData() + i * bytes, vec->viewData() + (i + 1) * bytes);
                for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.expected[k], 1) << i << " byte " << k;
            }
    }
}

// Filling runs of another pixel type moves the cached pixel to that type,
// as viewValue would.
TEST_F(Sources, ColourLoadFollowsTheListType)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(1.0f, 1.0f, 1.0f);
    PIX_VEC_LIST list(64, OTYPE_GRAYA);
    PIXEL *pixel = nullptr;
    Boolean full = FALSE;
    list.addPixel(0, 0, &pixel, full);
    pixel->viewData()[0] = 255;
    colour.loadPixelData(&list);
    ASSERT_FALSE(errorPending());
    char *grey = nullptr;
    colour.viewValue(OTYPE_GRAYA, &grey);
    EXPECT_EQ(std::vector<uint8_t>(pixel->viewData(), pixel->viewData() + 2),
              std::vector<uint8_t>(reinterpret_cast<uint8_t *>(grey), reinterpret_cast<uint8_t *>(grey) + 2));
    EXPECT_EQ(uint8_t(grey[1]), 255);
}

}  // namespace
