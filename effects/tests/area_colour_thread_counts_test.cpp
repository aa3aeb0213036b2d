// Equalise, the colour brush and colour correction run their tiles on the
// worker pool (on the vector road, the composite of their runs): at 1, 2, 4
// and 8 threads they give the same bytes, and nothing outside the box
// changes.  A random picture of mixed alpha over many tiles, a box not on
// tile edges.
#include <array>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "effects/color_brush_effect.h"
#include "effects/color_corr_effect.h"
#include "effects/equalize_effect.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/worker_pool.h"
#include "geometry/float_point_array.h"
#include "geometry/graph_line.h"

namespace {

// The seed of the picture; LW_AREA_COLOUR_THREADS_SEED overrides it.
uint32_t areaColourThreadsSeed()
{
    // A set variable wins even when it holds no number: strtoul then yields 0, so an empty text
    // gives seed 0 and not the default, and "12ab" gives 12.
    const char *text = std::getenv("LW_AREA_COLOUR_THREADS_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261215u;
}

// One named effect to try. Each call of make returns a newly allocated effect that the caller must
// delete; the name also becomes part of the test's name.
struct AREA_COLOUR_THREADS_CASE {
    const char *name;
    std::function<EFFECT *()> make;
};

std::function<EFFECT *()> colourBrush(int16_t model, std::array<int32_t, 4> amount)
{
    return [model, amount] {
        auto *e = new COLOR_BRUSH_EFFECT(COLOR_BRUSH_EFFECT::newArgs());
        e->setColorModel(model);
        // Amount k goes to channel k + 1, and a zero amount passes FALSE as well: {40, -30, 20, 0}
        // passes TRUE for channels 1 to 3 and FALSE for channel 4.
        for (int32_t k = 0; k < 4; ++k)
            e->setChannel(k + 1, int16_t(amount[size_t(k)]), amount[size_t(k)] != 0 ? TRUE : FALSE);
        return static_cast<EFFECT *>(e);
    };
}

// A colour correction whose master line is bent half way to the graph's
// top, in line mode 204.
template <class FX>
std::function<EFFECT *()> colourCorrection()
{
    return [] {
        auto *e = new FX();
        e->setColorModel(901);
        e->_setLineMode(204);
        GRAPH_LINE *line = nullptr;
        Boolean found = FALSE;
        e->viewMasterLines()->viewFirst(&line, &found);
        // Without a master line the effect is returned unbent and nothing is reported here.
        if (found && line != nullptr) {
            FLOAT_POINT_ARRAY *knots = line->viewKnots();
            const float top = float(line->viewGraphBox().top);
            for (int32_t i = 0; i < knots->viewMemberCount(); ++i) {
                FLOAT_POINT p = knots->viewPoint(i);
                // Halves the knot's distance to the top and leaves x alone: with top 10, a y of
                // 210 becomes 110, while a knot already at the top stays.
                p.y = top + (p.y - top) * 0.5f;
                knots->setPoint(i, p);
            }
        }
        return static_cast<EFFECT *>(e);
    };
}

// Adds the default constructor that colourCorrection needs for its new FX().
struct COLOUR_CORRECTION_ON_BLOCKS : COLOR_CORR_EFFECT {
    COLOUR_CORRECTION_ON_BLOCKS() : COLOR_CORR_EFFECT(COLOR_CORR_EFFECT::newArgs()) {}
};

template <class FX>
std::function<EFFECT *()> onRuns(const std::function<void(FX *)> &set)
{
    // The setter is captured by value, since the reference may be to a temporary that is gone when
    // the maker runs.
    return [set] {
        auto *e = new VECTOR_ROAD<FX>();
        set(e);
        return static_cast<EFFECT *>(e);
    };
}

const AREA_COLOUR_THREADS_CASE areaColourThreadsCases[] = {
    {"equalise",
     [] {
         auto *e = new EQUALIZE_EFFECT(EQUALIZE_EFFECT::newArgs());
         HISTOGRAM_ARRAY counts;
         counts.reset();
         // Fills every third level with 1 to 13 counts, and t shifts the pattern so the three
         // tables differ: level 3 holds 1 + 21 % 13 = 9 in table 0 and 10 in table 1.
         for (int32_t t = 0; t < 3; ++t)
             for (int32_t level = 0; level < 256; level += 3)
                 counts.viewTable(t).addCount(level, 1 + (level * 7 + t) % 13);
         e->equalizeFrom(counts);
         return static_cast<EFFECT *>(e);
     }},
    {"colour brush rgb", colourBrush(1, {40, -30, 20, 0})},
    {"colour brush hue and saturation", colourBrush(14, {120, 40, -20, 0})},
    {"colour brush on runs", onRuns<COLOR_BRUSH_EFFECT>([](COLOR_BRUSH_EFFECT *e) {
         // Only channels 1 and 2 are set, unlike the case above, so the two cases need not give
         // equal bytes; results are compared within one case only.
         e->setColorModel(14);
         e->setChannel(1, 120, TRUE);
         e->setChannel(2, 40, TRUE);
     })},
    {"colour correction", colourCorrection<COLOUR_CORRECTION_ON_BLOCKS>()},
    {"colour correction on runs", colourCorrection<VECTOR_ROAD<COLOR_CORR_EFFECT>>()},
};

class AreaColourThreadCounts : public PointEffectTest,
                               public ::testing::WithParamInterface<AREA_COLOUR_THREADS_CASE> {
protected:
    // With tiles of 32 x 32 this makes 5 columns and 3 rows, the last of each cut to 22 and 26
    // pixels.
    static constexpr int32_t W = 150, H = 90;

    void TearDown() override
    {
        // Done here because a failed ASSERT leaves the test body early, and the count would
        // otherwise carry over into later tests.
        setWorkerCount(0);
        PointEffectTest::TearDown();
    }

    static std::function<BYTES(int32_t, int32_t)> picture(uint32_t seed) { return mixedAlphaPicture(W, H, seed); }
};

TEST_P(AreaColourThreadCounts, SameBytesAtEveryThreadCountAndOnlyTheBoxWritten)
{
    const AREA_COLOUR_THREADS_CASE &c = GetParam();
    const uint32_t seed = areaColourThreadsSeed();
    // Both edges are inclusive. The box touches all 15 tiles but covers only three whole, columns
    // 1 to 3 of row 1.
    const BBOX box(5, 7, 140, 83);
    std::vector<uint8_t> first;
    // One thread must come first: its result is the reference for the others.
    for (int32_t threads : {1, 2, 4, 8}) {
        setWorkerCount(threads);
        MEMORY_TEST_STORE *store = paintedStore(W, H, OTYPE_RGBA, 32, 32, picture(seed));
        const std::vector<uint8_t> before = storeBytes(store, W, H);
        // A fresh effect and store each round, so nothing kept from an earlier run can affect the
        // comparison.
        std::unique_ptr<EFFECT> effect(c.make());
        store->effect(box, effect.get(), 255);
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        const std::vector<uint8_t> after = storeBytes(store, W, H);
        // An effect that did nothing would pass every check below.
        ASSERT_NE(after, before) << c.name << " changed nothing";
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (y >= box.top && y <= box.bottom && x >= box.left && x <= box.right)
                    continue;
                for (size_t k = 0; k < 4; ++k)
                    ASSERT_EQ(after[size_t(y * W + x) * 4 + k], before[size_t(y * W + x) * 4 + k])
                        << c.name << " wrote (" << x << ", " << y << ") at " << threads << " threads, seed " << seed;
            }
        if (threads == 1)
            first = after;
        else
            ASSERT_TRUE(after == first) << c.name << " differs at " << threads << " threads, seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(AreaColour, AreaColourThreadCounts, ::testing::ValuesIn(areaColourThreadsCases),
                         [](const ::testing::TestParamInfo<AREA_COLOUR_THREADS_CASE> &info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "colour brush rgb" becomes colour_brush_rgb. Case names must still
                             // differ after this replacement.
                             for (const char *p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
