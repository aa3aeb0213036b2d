// The Posterize and Threshold panels over recorded strokes: the colour
// model switch (live, undone by Cancel) with the levels each model keeps
// and their ranges; the threshold's histogram bars, as drawn and as
// computed for hard inputs, its level range and an untouched OK.
#include "app/panels/options/posterize_options_panel.h"
#include "app/panels/options/threshold_options_panel.h"
#include "app/panels/tests/stroke_panel_fixture.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/histogram.h"
#include "effects/posterize_effect.h"

#include <QImage>

#include <cstdlib>
#include <cstring>

namespace panels_test {
namespace {

// Makes posterize strokes and reads their levels from two sides: stored() asks the stroke itself,
// shown() the panel's controls. Comparing them tells whether a change has reached the stroke or
// only the screen.
class PosterizePanel : public StrokePanelFixture {
protected:
    // The caller owns the stroke, while a panel gets only a raw pointer, so the stroke has to
    // outlive the panel's run.
    std::unique_ptr<POSTERIZE_OP> posterize(int32_t model, int32_t l1, int32_t l2, int32_t l3)
    {
        auto op = recorded<POSTERIZE_OP>();
        op->setColorLevels(model, l1, l2, l3);
        return op;
    }
    static std::vector<int> stored(POSTERIZE_OP *op)
    {
        GEOM_INTERP *interp = nullptr;
        int32_t model = 0, l1 = 0, l2 = 0, l3 = 0;
        op->viewColorLevels(&interp, &model, &l1, &l2, &l3);
        return {model, l1, l2, l3};
    }
    // Three channel labels come first, then the three level edits. A model 1 stroke with levels 5,
    // 6 and 7 gives R, G, B, 5, 6, 7.
    static std::vector<std::string> shown(const CWnd *p)
    {
        return {text(p, 1034), text(p, 1032), text(p, 1031), text(p, 1118), text(p, 1119), text(p, 1120)};
    }
};

// Goes from RGB to HSB, types 12 there, returns to RGB and then to HSB again. RGB must still show
// 5, 6, 7 and HSB the typed 12 with its other two levels untouched, so a switch neither converts
// nor resets levels already held.
TEST_F(PosterizePanel, EachModelKeepsItsOwnLevels)
{
    auto op = posterize(1, 5, 6, 7);
    CPosterizeOptionsPanel panel;
    std::vector<std::vector<std::string>> views;
    std::vector<std::vector<int>> live;
    run<CPosterizeOptionsPanel>(panel, op.get(), [&](CPosterizeOptionsPanel &p) {
        views.push_back(shown(&p));
        click(&p, 1020);
        views.push_back(shown(&p));
        // Read while the panel is still open, so the new model must be in the stroke before OK is
        // pressed.
        live.push_back(stored(op.get()));
        retype(&p, 1118, "12");
        click(&p, 1019);
        views.push_back(shown(&p));
        click(&p, 1020);
        views.push_back(shown(&p));
        press(&p, IDOK);
    });
    using V = std::vector<std::string>;
    EXPECT_EQ(views[0], (V{"R", "G", "B", "5", "6", "7"}));
    EXPECT_EQ(views[1], (V{"H", "S", "B", "3", "2", "2"})) << "a first HSB";
    EXPECT_EQ(views[2], (V{"R", "G", "B", "5", "6", "7"}));
    EXPECT_EQ(views[3], (V{"H", "S", "B", "12", "2", "2"}));
    EXPECT_EQ(live[0], (std::vector<int>{14, 3, 2, 2})) << "the switch is live";
    EXPECT_EQ(stored(op.get()), (std::vector<int>{14, 12, 2, 2}));
    // Three model switches and an OK come to a single render.
    EXPECT_EQ(renders.calls.size(), 1u);
}

TEST_F(PosterizePanel, HsbLevelsStayInTheirRanges)
{
    auto op = posterize(14, 20, 10, 10);
    CPosterizeOptionsPanel panel;
    std::vector<int> typed;
    run<CPosterizeOptionsPanel>(panel, op.get(), [&](CPosterizeOptionsPanel &p) {
        // The first level is held to 3 to 359 and the other two to 2 to 100. So 2 becomes 3, 400
        // becomes 359, 150 and 101 become 100, and 1 becomes 2.
        const struct {
            UINT id;
            const char *text;
        } steps[] = {{1118, "2"}, {1118, "400"}, {1119, "150"}, {1120, "101"}, {1120, "1"}};
        for (const auto &step : steps) {
            // Leaving a field that holds a value out of range tells so.
            answerNextMessage();
            retype(&p, step.id, step.text);
            // The edit ids 1118 to 1120 run in the order of m_levels, so subtracting 1118 gives
            // the index 0 to 2.
            typed.push_back(p.m_levels[step.id - 1118]);
        }
        press(&p, IDCANCEL);
    });
    EXPECT_EQ(typed, (std::vector<int>{3, 359, 100, 100, 2}));
    // Cancel leaves the stroke at 20, 10, 10 although all three levels were edited.
    EXPECT_EQ(stored(op.get()), (std::vector<int>{14, 20, 10, 10}));
}

// Switching the model writes to the stroke at once, so Cancel has to restore both the model and
// its levels. The same stroke then serves the second panel, which relies on that.
TEST_F(PosterizePanel, CancelPutsTheModelBackAndAnUntouchedOkRendersNothing)
{
    auto op = posterize(1, 5, 6, 7);
    CPosterizeOptionsPanel panel;
    run<CPosterizeOptionsPanel>(panel, op.get(), [](CPosterizeOptionsPanel &p) {
        click(&p, 1020);
        press(&p, IDCANCEL);
    });
    EXPECT_EQ(stored(op.get()), (std::vector<int>{1, 5, 6, 7}));

    CPosterizeOptionsPanel untouched;
    run<CPosterizeOptionsPanel>(untouched, op.get(), [](CPosterizeOptionsPanel &p) { press(&p, IDOK); });
    EXPECT_TRUE(renders.calls.empty());

    // CMY checks neither radio and names its own channels.
    auto cmy = posterize(12, 4, 4, 4);
    CPosterizeOptionsPanel third;
    std::vector<bool> radios;
    std::vector<std::string> labels;
    run<CPosterizeOptionsPanel>(third, cmy.get(), [&](CPosterizeOptionsPanel &p) {
        radios = {checked(&p, 1019), checked(&p, 1020)};
        labels = shown(&p);
        press(&p, IDOK);
    });
    EXPECT_EQ(radios, (std::vector<bool>{false, false}));
    EXPECT_EQ(labels, (std::vector<std::string>{"C", "M", "Y", "4", "4", "4"}));
    // An OK with neither radio checked must keep model 12 rather than fall back to one of the two
    // the radios offer.
    EXPECT_EQ(stored(cmy.get()), (std::vector<int>{12, 4, 4, 4}));
}

// Builds the path from this source file's own folder, so the working directory of the test run
// does not matter. It relies on __FILE__ using forward slashes and still naming a place that
// exists at run time.
std::string goldenFile(const char *name)
{
    const std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

class ThresholdPanel : public StrokePanelFixture {
protected:
    // A threshold stroke whose stored histogram holds the counts of
    // `fill(level)` in its first table.
    std::unique_ptr<CONVERT_TO_BW_OP> threshold(int32_t (*fill)(int32_t))
    {
        auto op = recorded<CONVERT_TO_BW_OP>();
        op->setThreshold(100);
        op->viewHistogram(FALSE);
        HISTOGRAM histogram = op->viewHistogramPointer();
        EXPECT_NE(histogram, nullptr);
        // The counts go into the stroke's own histogram, where the panel finds them. A null fill
        // adds none, which makes the empty case, and a null histogram is skipped after the
        // expectation above has failed.
        for (int32_t level = 0; fill != nullptr && histogram != nullptr && level < HISTOGRAM_LEVELS; ++level)
            histogram->viewTable(0).addCount(level, fill(level));
        return op;
    }
};

// A ramp up to level 180 (the peak, even) and down after, with a gap.
int32_t rampCounts(int32_t level)
{
    if (level >= 40 && level < 60)
        return 0;
    // The peak is 180 * 3 = 540. Level 181 drops to 74 * 5 = 370, and level 255 ends at 0.
    return level <= 180 ? level * 3 : (255 - level) * 5;
}

TEST_F(ThresholdPanel, SampleDrawsTheStoredHistogram)
{
    auto op = threshold(rampCounts);
    CThresholdOptionsPanel panel;
    bool sampleEnabled = false;
    QImage drawn;
    int count = 0, peakBar = 0, height = 0;
    run<CThresholdOptionsPanel>(panel, op.get(), [&](CThresholdOptionsPanel &p) {
        sampleEnabled = enabled(&p, 1095);
        click(&p, 1095);
        // Bars, height and image are copied out here, while the panel's window still exists; the
        // checks follow once the run is over.
        count = p.m_histogram.BarCount();
        peakBar = p.m_histogram.Bars()[90];
        CRect area;
        p.m_histogram.GetClientRect(&area);
        height = area.Height();
        drawn = grab(&p.m_histogram);
        press(&p, IDCANCEL);
    });
    EXPECT_TRUE(sampleEnabled);
    EXPECT_EQ(count, 128);
    // The tallest bar takes the control's height less 10, and the others are scaled against it.
    // Two levels share a bar, so the 256 levels make 128 bars.
    EXPECT_EQ(peakBar, height - 10) << "level 180 is bar 90";
    const std::string golden = goldenFile("threshold_histogram.png");
    // With the variable set to 1 the image just drawn replaces the golden one and is then compared
    // with itself. Look at the new image before keeping it, and leave the variable unset for a
    // real check.
    if (const char *update = std::getenv("LW_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(drawn.save(QString::fromStdString(golden), "PNG"));
    }
    QImage expected(QString::fromStdString(golden));
    // A missing or unreadable file loads as a null image; stopping here names the path instead of
    // reporting a mere difference.
    ASSERT_FALSE(expected.isNull()) << golden;
    EXPECT_EQ(expected.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));

    // An empty histogram cannot be sampled.
    auto empty = threshold(nullptr);
    CThresholdOptionsPanel none;
    run<CThresholdOptionsPanel>(none, empty.get(), [&](CThresholdOptionsPanel &p) {
        sampleEnabled = enabled(&p, 1095);
        press(&p, IDCANCEL);
    });
    EXPECT_FALSE(sampleEnabled);
}

// Bars for hard inputs: a peak smaller than the drawing room, counts whose
// product passes 32 bits, an odd peak level, no data, no room.
TEST(ThresholdBars, ScaleThePeakToTheRoomForEveryInput)
{
    // The room is the height less 10. A height of 110 leaves 100, so the peak of 50 fills 100 and
    // the 25 beside it 50. In the second case 1000000000 * 200 needs more than 32 bits before the
    // division brings it back to 100.
    const struct {
        const char *name;
        int32_t peakLevel;
        int32_t peak;
        int32_t other;  // the count at the level two below the peak
        int height;
        int bars;
        int32_t peakBar;
        int32_t otherBar;
    } cases[] = {
        {"a peak below the room", 100, 50, 25, 110, 128, 100, 50},
        {"counts past 32 bits", 100, 2000000000, 1000000000, 210, 128, 200, 100},
        {"an odd peak level", 255, 40, 10, 50, 128, 40, 10},
        {"no data", 100, 0, 0, 200, 0, 0, 0},
        {"no room", 100, 40, 10, 10, 0, 0, 0},
        {"less than no room", 100, 40, 10, 4, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HISTOGRAM_ARRAY histogram;
        histogram.viewTable(1).addCount(c.peakLevel, c.peak);
        // Two levels lower is the neighbouring bar, so the two counts are never in the same one.
        histogram.viewTable(1).addCount(c.peakLevel - 2, c.other);
        int32_t bars[CHistogramBars::BAR_COUNT] = {};
        const int count = CHistogramBars::BuildBars(histogram, c.height, bars);
        ASSERT_EQ(count, c.bars);
        // No data or no room gives a count of 0, and then there are no bars to check.
        if (count == 0)
            continue;
        // An odd level shares the bar of the even one below it: 255 gives 254 / 2 = 127, and 100
        // gives 50.
        const int index = (c.peakLevel - c.peakLevel % 2) / 2;
        EXPECT_EQ(bars[index], c.peakBar);
        EXPECT_EQ(bars[index - 1], c.otherBar);
        EXPECT_EQ(index, c.peakLevel % 2 == 1 ? 127 : 50);
    }
}

TEST_F(ThresholdPanel, AnUntouchedPanelWritesNothingAndLevelsStopAt255)
{
    auto op = threshold(rampCounts);
    // A copy of the whole body, since the panel works on this same stroke. Comparing all the bytes
    // catches a write to any field, not just the level.
    const std::vector<unsigned char> before(op->viewBody(), op->viewBody() + GRAPHIST_GI_OP_BODY_END);
    CThresholdOptionsPanel untouched;
    run<CThresholdOptionsPanel>(untouched, op.get(), [](CThresholdOptionsPanel &p) { press(&p, IDOK); });
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_EQ(std::vector<unsigned char>(op->viewBody(), op->viewBody() + GRAPHIST_GI_OP_BODY_END), before);

    CThresholdOptionsPanel panel;
    int typed = 0;
    std::string corrected;
    bool keptOpen = false;
    run<CThresholdOptionsPanel>(panel, op.get(), [&](CThresholdOptionsPanel &p) {
        retype(&p, 1096, "300");
        // The level is already held to 255 while the edit still has 300 typed in it; the text is
        // put right only when the edit is left.
        typed = p.m_level;
        // Leaving the edit for OK tells of the range and puts 255 back;
        // that click is lost and the panel stays open until the next.
        answerNextMessage();
        press(&p, IDOK);
        corrected = text(&p, 1096);
        keptOpen = p.IsWindowVisible() != FALSE;
        press(&p, IDOK);
    });
    EXPECT_EQ(typed, 255);
    EXPECT_EQ(corrected, "255");
    EXPECT_TRUE(keptOpen);
    GEOM_INTERP *interp = nullptr;
    int32_t level = 0;
    op->viewAttributes(&interp, &level);
    EXPECT_EQ(level, 255);
    // OK was pressed twice, but only the press that closed the panel renders.
    EXPECT_EQ(renders.calls.size(), 1u);
}

} // namespace
} // namespace panels_test
