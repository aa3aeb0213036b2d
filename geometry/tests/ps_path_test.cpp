// PostScript path text: the box path every shape has, and the numbers the
// curve kinds write.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/tests/polycur_fixtures.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

class PsPath : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

struct LINE {
    std::string text;
    int32_t flag;
};

// The start and then every next call until the flag says done, and two
// calls more to see that a finished path stays finished.
std::vector<LINE> boxPath(GEOM_COMP &shape)
{
    std::vector<LINE> out;
    char buffer[64] = "untouched";
    int32_t flag = -7;
    shape.loadPSPathStart(buffer, &flag);
    out.push_back({buffer, flag});
    for (int k = 0; k < 7; ++k) {
        std::snprintf(buffer, sizeof buffer, "untouched");
        shape.loadPSPathNext(buffer, &flag);
        out.push_back({buffer, flag});
    }
    return out;
}

TEST_F(PsPath, TheBoxPathOfEveryShape)
{
    TEST_SHAPE shape;
    shape.setBox(FLOAT_BBOX(2, 3, 10, 8));  // top, left, right, bottom
    const std::vector<LINE> want = {
        {"3 2 moveto\n", 1},  {"10 2 lineto\n", 0}, {"10 8 lineto\n", 0}, {"3 8 lineto\n", 0},
        {"closepath\n", 1},   {"", 1},              {"", 1},              {"", 1},
    };
    const std::vector<LINE> got = boxPath(shape);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << "call " << i;
        EXPECT_EQ(got[i].flag, want[i].flag) << "call " << i;
    }
    // Negative coordinates keep their sign.
    shape.setBox(FLOAT_BBOX(-5, -7, -1, 0));
    EXPECT_EQ(boxPath(shape)[0].text, "-7 -5 moveto\n");

    // An empty box starts no path, and the next calls say it is done.
    TEST_SHAPE empty;
    empty.setBox(FLOAT_BBOX());
    const std::vector<LINE> none = boxPath(empty);
    EXPECT_EQ(none[0].text, "");
    EXPECT_EQ(none[0].flag, 0);
    for (size_t i = 1; i < none.size(); ++i) {
        EXPECT_EQ(none[i].text, "") << i;
        EXPECT_EQ(none[i].flag, 1) << i;
    }
}

// The curve kinds write their numbers with their own formatter rather than
// the C library's "%f": "%f" follows the process's numeric locale (a host
// that sets the user's locale gets "1,500000", which is no PostScript) and
// writes as many digits as a float's integer part has, with no bound on
// the caller's buffer.  The text must still be exactly what "%f" writes in
// the C locale, for every float up to the largest, within the room the
// curve promises.
TEST_F(PsPath, CurveNumbersAreTheCLocaleFixedTextWithinTheRoom)
{
    const float values[] = {0.0f, -0.0f, 1.5f, -2.25f, 1.0f / 3.0f, 123456.789f, -0.000001f, 1e10f, FLT_MAX, -FLT_MAX};
    for (float v : values) {
        // The ends differ, so that no closepath follows.
        TEST_POLYCUR line(FALSE, floatPoints({{v, -v}, {-v, v + 1.0f}}));
        line._setStrlineFlag(0);
        char buffer[PS_PATH_LINE_BYTES];
        int32_t more = 0;
        line.loadPSPathStart(buffer, &more);
        ASSERT_EQ(more, 1) << v;
        std::memset(buffer, 'X', sizeof buffer);
        line.loadPSPathNext(buffer, &more);
        ASSERT_EQ(more, 1) << v;
        const size_t length = strnlen(buffer, sizeof buffer);
        ASSERT_LT(length, sizeof buffer) << v;
        char want[PS_PATH_LINE_BYTES];
        std::snprintf(want, sizeof want, "%f %f moveto\n%f %f lineto\n", double(v), double(-v), double(-v),
                      double(v + 1.0f));
        EXPECT_EQ(std::string(buffer), std::string(want)) << v;
    }
}

} // namespace
