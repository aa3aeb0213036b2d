// The eyedropper's sampling and swatches, and the composition of a pixel
// run from a base, a second run and a colour.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/shape_events.h"
#include "paint/compose_channel_sources.h"
#include "paint/eyedropper_op.h"
#include "paint/tests/paint_test_host.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace paint_test {

namespace {

class Eyedropper : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        // The window shows red = x, green = y, blue = 10 at every point.
        host.shown = [this](const LONG_POINT &p, uint8_t *rgb) {
            seen.push_back(p);
            rgb[0] = uint8_t(p.x);
            rgb[1] = uint8_t(p.y);
            rgb[2] = 10;
            return TRUE;
        };
        op.sampleSize = 1;
    }
    void TearDown() override { resetErrorState(); }

    void down(float x, float y)
    {
        DOWN_EVENT event(FLOAT_POINT(x, y));
        Boolean done = TRUE;
        op.handleEvent(event, editor, &done);
        EXPECT_FALSE(done);
    }
    std::array<int, 3> picked()
    {
        float r, g, b;
        host.foreground.viewRGB(&r, &g, &b);
        return {int(r * 255.0f + 0.5f), int(g * 255.0f + 0.5f), int(b * 255.0f + 0.5f)};
    }

    TEST_PAINT_HOST host;
    EYEDROPPER_OP op;
    BRED *editor = reinterpret_cast<BRED *>(&host);  // never dereferenced
    std::vector<LONG_POINT> seen;
};

// A position is truncated; sizes 3 and 5 average the square around it.
TEST_F(Eyedropper, SamplesThePointOrTheSquareAroundIt)
{
    const struct {
        int16_t size;
        float x, y;
        size_t points;
        LONG_POINT first, last;
        std::array<int, 3> colour;
    } cases[] = {
        {1, 10.9f, 4.2f, 1, LONG_POINT(10, 4), LONG_POINT(10, 4), {10, 4, 10}},
        {3, 10.0f, 10.0f, 9, LONG_POINT(9, 9), LONG_POINT(11, 11), {10, 10, 10}},
        {5, 10.0f, 10.0f, 25, LONG_POINT(8, 8), LONG_POINT(12, 12), {10, 10, 10}},
    };
    for (const auto &c : cases) {
        seen.clear();
        op.sampleSize = c.size;
        down(c.x, c.y);
        ASSERT_EQ(seen.size(), c.points) << c.size;
        EXPECT_EQ(seen.front().x, c.first.x);
        EXPECT_EQ(seen.front().y, c.first.y);
        EXPECT_EQ(seen.back().x, c.last.x);
        EXPECT_EQ(seen.back().y, c.last.y);
        EXPECT_EQ(picked(), c.colour) << c.size;
        UP_EVENT up(FLOAT_POINT(0, 0));
        Boolean done = FALSE;
        op.handleEvent(up, &done);
        EXPECT_TRUE(done);
    }
}

// No samples between leaving the window and coming back; coming back
// samples at once; after button up a drag samples nothing.
TEST_F(Eyedropper, LeavingTheWindowAndButtonUpStopSampling)
{
    Boolean done = FALSE;
    down(1, 1);
    EXIT_EVENT exit_event(FLOAT_POINT(2, 2));
    op.handleEvent(exit_event, &done);
    DRAG_EVENT outside(FLOAT_POINT(3, 3));
    op.handleEvent(outside, &done);
    EXPECT_EQ(host.picks, 1);
    CURSOR_EVENT back(FLOAT_POINT(4, 5));
    op.handleEvent(back, &done);
    EXPECT_EQ(host.picks, 2);
    EXPECT_EQ(picked(), (std::array<int, 3>{4, 5, 10}));
    DRAG_EVENT inside(FLOAT_POINT(6, 7));
    op.handleEvent(inside, &done);
    EXPECT_EQ(host.picks, 3);
    UP_EVENT up(FLOAT_POINT(6, 7));
    op.handleEvent(up, &done);
    EXPECT_TRUE(done);
    DRAG_EVENT later(FLOAT_POINT(8, 8));
    op.handleEvent(later, &done);
    EXPECT_EQ(host.picks, 3);
}

TEST_F(Eyedropper, SwatchesTakeTheColoursAsBgrWords)
{
    host.shown = [](const LONG_POINT &, uint8_t *rgb) {
        rgb[0] = 255;
        rgb[1] = 128;
        rgb[2] = 0;
        return TRUE;
    };
    down(0, 0);
    EXPECT_EQ(host.swatchUpdates, 1);
    // 128 / 255 x 255 truncates to 127 in single precision.
    EXPECT_EQ(host.foregroundSwatch & 0xFFu, 0xFFu);
    EXPECT_EQ(host.backgroundSwatch, 0xFFFFFFu);
    EXPECT_EQ(swatchValue(1.0f, 0.5f, 0.0f), 0x7FFFu);
}

class Compose : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        colour.setRGB(1.0f, 0.0f, 0.0f);
    }
    void TearDown() override { resetErrorState(); }
    static std::vector<uint8_t> run(int32_t count, uint8_t seed)
    {
        std::vector<uint8_t> pixels(size_t(count) * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(seed + i * 7);
        for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 255;
        return pixels;
    }
    RGB_COLOR colour{newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)};
};

TEST_F(Compose, FlagBytes)
{
    EXPECT_EQ(componentFlags(FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE), 9);
    EXPECT_EQ(componentFlags(TRUE, TRUE, TRUE, TRUE, FALSE, FALSE, FALSE), 7);
    EXPECT_EQ(componentFlags(TRUE, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE), 56);
    EXPECT_EQ(componentFlags(FALSE, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE), 63);
    EXPECT_EQ(componentFlags(TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE), 0);
}

// Whole-run paths over counts up to and past 32768: copies of the base,
// the second run at alpha 255, or the colour.
TEST_F(Compose, WholeRunChoices)
{
    for (int32_t count : {1, 32768, 70000}) {
        const std::vector<uint8_t> base = run(count, 3);
        std::vector<uint8_t> second = run(count, 90);
        for (size_t i = 0; i < second.size(); i += 4) second[i] = 17;
        std::vector<uint8_t> result(base.size(), 0xAB);

        composeChannelSources(base.data(), second.data(), FALSE, FALSE, FALSE, &colour, FALSE, FALSE, FALSE,
                              result.data(), nullptr, 0, count, 0);
        EXPECT_EQ(result, base) << count;

        composeChannelSources(base.data(), second.data(), TRUE, TRUE, TRUE, &colour, FALSE, FALSE, FALSE,
                              result.data(), nullptr, 0, count, 0);
        EXPECT_EQ(second[0], 255);
        EXPECT_EQ(second[second.size() - 4], 255);
        EXPECT_EQ(result, second) << count;

        for (uint8_t *with_second : {second.data(), static_cast<uint8_t *>(nullptr)}) {
            std::fill(result.begin(), result.end(), 0);
            composeChannelSources(base.data(), with_second, FALSE, FALSE, FALSE, &colour, TRUE, TRUE, TRUE,
                                  result.data(), nullptr, 0, count, 0);
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(std::memcmp(&result[size_t(i) * 4], "\xff\xff\x00\x00", 4), 0) << count << " at " << i;
        }
    }
}

TEST_F(Compose, ACountOfZeroWritesNothing)
{
    const std::vector<uint8_t> base = run(4, 3);
    std::vector<uint8_t> result(16, 0xAB);
    composeChannelSources(base.data(), nullptr, FALSE, FALSE, FALSE, &colour, FALSE, FALSE, FALSE, result.data(),
                          nullptr, 0, 0, 0);
    EXPECT_EQ(result, std::vector<uint8_t>(16, 0xAB));
    composeChannelSources(base.data(), nullptr, FALSE, FALSE, FALSE, nullptr, FALSE, FALSE, FALSE, result.data(),
                          nullptr, 0, 4, 0);
    EXPECT_EQ(result, std::vector<uint8_t>(16, 0xAB));
}

// Hue from the colour, the rest from the base: a grey base stays grey
// (no saturation to carry a hue); a saturated blue base turns red at its
// own saturation and brightness.
TEST_F(Compose, MixedComponentsMergePerPixel)
{
    const std::vector<uint8_t> base = {255, 128, 128, 128, 255, 0, 0, 200};
    std::vector<uint8_t> result(8, 0);
    composeChannelSources(base.data(), nullptr, FALSE, FALSE, FALSE, &colour, TRUE, FALSE, FALSE, result.data(),
                          nullptr, 0, 2, 0);
    EXPECT_EQ(std::vector<uint8_t>(result.begin(), result.begin() + 4), (std::vector<uint8_t>{255, 128, 128, 128}));
    EXPECT_EQ(result[4], 255);
    EXPECT_EQ(result[5], 200);
    EXPECT_EQ(result[6], 0);
    EXPECT_EQ(result[7], 0);
}

}  // namespace

}  // namespace paint_test
