// The Dodge & Burn panel over recorded dodge and burn strokes: the kind it
// opens on, intensities shown as percent whatever level is stored, the
// zone choice following the intensities, the boundaries kept in order,
// Default, and which OK asks the lens editor for a render.
#include "app/panels/options/dodge_burn_options_panel.h"
#include "app/panels/tests/stroke_panel_fixture.h"
#include "app/afx/afx_mouse.h"
#include "effects/brighten_op.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"

#include <cstring>

namespace panels_test {
namespace {

// Makes strokes with chosen zones and reads their stored levels back. The setters take
// percentages, but the stroke stores levels around 100: a dodge of 25 is 125, a burn of 25 is 75.
// The expected vectors therefore differ from what the panel shows.
class DodgeBurnPanel : public StrokePanelFixture {
protected:
    // The stored zone levels (highlight, midtone, shadow) and boundaries.
    template <class OP>
    static std::vector<int> zones(OP *op)
    {
        BRIGHTEN_ZONES z;
        op->viewOwnEffect()->viewZones(&z);
        return {z.highlightLevel, z.midtoneLevel, z.shadowLevel, z.lowThreshold, z.highThreshold};
    }
    // The amounts are percentages and the boundaries must fit 16 bits, as they are narrowed below.
    // The caller owns the stroke and keeps it alive while a panel runs on it.
    template <class OP>
    std::unique_ptr<OP> withZones(int highlight, int midtone, int shadow, int low = 60, int high = 200)
    {
        auto op = recorded<OP>();
        op->setHighlightAmount(highlight);
        op->setMidtoneAmount(midtone);
        op->setShadowAmount(shadow);
        op->setLowThreshold(int16_t(low));
        op->setHighThreshold(int16_t(high));
        return op;
    }
};

TEST_F(DodgeBurnPanel, ABurnShowsItsLevelsAsPercentAndStoresThemBack)
{
    auto burn = withZones<DARKEN_OP>(25, 10, 5);
    // A burn stores 100 minus the percentage, so 25, 10 and 5 become 75, 90 and 95.
    ASSERT_EQ(zones(burn.get()), (std::vector<int>{75, 90, 95, 60, 200}));
    CDodgeBurnOptionsPanel panel;
    std::vector<std::string> shown;
    // Each flag starts as the opposite of what is expected, so the test fails if the steps do not
    // run.
    bool burnChecked = false, dodgeEnabled = true, burnEnabled = false;
    run<CDodgeBurnOptionsPanel>(panel, burn.get(), [&](CDodgeBurnOptionsPanel &p) {
        shown = {text(&p, 1111), text(&p, 1112), text(&p, 1113), text(&p, 1234), text(&p, 1235)};
        burnChecked = checked(&p, 1101);
        dodgeEnabled = enabled(&p, 1100);
        burnEnabled = enabled(&p, 1101);
        retype(&p, 1111, "30");
        press(&p, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"25", "10", "5", "60", "200"}));
    EXPECT_TRUE(burnChecked);
    EXPECT_FALSE(dodgeEnabled);
    EXPECT_TRUE(burnEnabled);
    EXPECT_EQ(zones(burn.get()), (std::vector<int>{70, 90, 95, 60, 200}));
    // One typed intensity was changed, which is enough for OK to ask for a render, and for just
    // one.
    EXPECT_EQ(renders.calls.size(), 1u);

    // A dodge stores 100 + the percent.
    auto dodge = withZones<BRIGHTEN_OP>(25, 10, 5);
    CDodgeBurnOptionsPanel again;
    bool dodgeChecked = false;
    run<CDodgeBurnOptionsPanel>(again, dodge.get(), [&](CDodgeBurnOptionsPanel &p) {
        dodgeChecked = checked(&p, 1100);
        burnEnabled = enabled(&p, 1101);
        retype(&p, 1111, "30");
        press(&p, IDOK);
    });
    EXPECT_TRUE(dodgeChecked);
    EXPECT_FALSE(burnEnabled);
    // Only the retyped highlight moves, to 100 + 30; the other levels and the boundaries come back
    // as they were.
    EXPECT_EQ(zones(dodge.get()), (std::vector<int>{130, 110, 105, 60, 200}));
}

TEST_F(DodgeBurnPanel, TheZoneChoiceFollowsTheIntensities)
{
    auto dodge = withZones<BRIGHTEN_OP>(40, 20, 20);
    CDodgeBurnOptionsPanel panel;
    std::vector<int> choices;
    // Neither a list index nor the -1 of an empty selection, so a value that was not filled in
    // stands out.
    int listed = -2;
    run<CDodgeBurnOptionsPanel>(panel, dodge.get(), [&](CDodgeBurnOptionsPanel &p) {
        choices.push_back(p.m_zoneChoice);
        listed = comboSelection(&p, 1103);
        // With 45, 20, 20 no zone matches the 40 against 20 and 20 that the list stands for, so
        // the choice becomes 3. Typing 40 again brings back 0.
        retype(&p, 1111, "45");
        choices.push_back(p.m_zoneChoice);
        retype(&p, 1111, "40");
        choices.push_back(p.m_zoneChoice);
        // Two edits are needed to move the 40 from highlight to midtone, and the choice is
        // recorded only after the second, when 20, 40, 20 reads as 1.
        retype(&p, 1112, "40");
        retype(&p, 1111, "20");
        choices.push_back(p.m_zoneChoice);
        // The list's Shadow sets the three intensities and their sliders.
        choose(&p, 1103, 2);
        choices.push_back(p.m_zoneChoice);
        press(&p, IDCANCEL);
    });
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(choices, (std::vector<int>{0, 3, 0, 1, 2}));
    // The panel object outlives its window, so its members can still be read after Cancel. They
    // hold the list's Shadow setting, while the stroke keeps its old levels.
    EXPECT_EQ(panel.m_highlight, 20);
    EXPECT_EQ(panel.m_midtone, 20);
    EXPECT_EQ(panel.m_shadow, 40);
    EXPECT_EQ(zones(dodge.get()), (std::vector<int>{140, 120, 120, 60, 200})) << "Cancel writes nothing";
    EXPECT_TRUE(renders.calls.empty());
}

TEST_F(DodgeBurnPanel, TheBoundariesStayInOrderAndDefaultResetsThem)
{
    auto dodge = withZones<BRIGHTEN_OP>(10, 10, 10, 60, 120);
    CDodgeBurnOptionsPanel panel;
    std::vector<int> typed;
    std::vector<std::string> afterDefault;
    std::vector<int> bar;
    run<CDodgeBurnOptionsPanel>(panel, dodge.get(), [&](CDodgeBurnOptionsPanel &p) {
        // High is 120, so a low of 200 would pass it and is held at 120, in the field as well as
        // in the zone bar.
        retype(&p, 1234, "200");
        typed = {p.m_low, p.m_zoneBar.Low(), p.m_zoneBar.High()};
        // Leaving an edit tells of its range; each message is answered.
        answerNextMessage();
        // Low now stands at 120, so the 30 typed for high is below it and high stays at 120 too.
        retype(&p, 1235, "30");
        typed.push_back(p.m_high);
        answerNextMessage();
        click(&p, 1115);
        afterDefault = {text(&p, 1234), text(&p, 1235), text(&p, 1111), text(&p, 1112), text(&p, 1113)};
        bar = {p.m_zoneBar.Low(), p.m_zoneBar.High(), p.m_zoneChoice, comboSelection(&p, 1103)};
        press(&p, IDOK);
    });
    EXPECT_EQ(typed, (std::vector<int>{120, 120, 120, 120})) << "low stops at high, high at low";
    EXPECT_EQ(afterDefault, (std::vector<std::string>{"80", "180", "40", "20", "20"}));
    // The default intensities 40, 20, 20 are the pattern of choice 0, so the list follows the
    // reset as well.
    EXPECT_EQ(bar, (std::vector<int>{80, 180, 0, 0}));
    EXPECT_EQ(zones(dodge.get()), (std::vector<int>{140, 120, 120, 80, 180}));
}

TEST_F(DodgeBurnPanel, OnlyAChangeOrATakenBrushAsksForARender)
{
    auto dodge = withZones<BRIGHTEN_OP>(40, 20, 20);
    // A copy, because the stroke's body could be changed in place. Comparing the bytes afterwards
    // shows that OK without an edit writes nothing back.
    const std::vector<unsigned char> before(dodge->viewBody(), dodge->viewBody() + 204);
    CDodgeBurnOptionsPanel untouched;
    EXPECT_EQ(run<CDodgeBurnOptionsPanel>(untouched, dodge.get(), [](CDodgeBurnOptionsPanel &p) { press(&p, IDOK); }),
              IDOK);
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_EQ(std::vector<unsigned char>(dodge->viewBody(), dodge->viewBody() + 204), before);

    CDodgeBurnOptionsPanel brushOnly;
    run<CDodgeBurnOptionsPanel>(brushOnly, dodge.get(), [](CDodgeBurnOptionsPanel &p) {
        // The brush button lies on the second page.
        selectPage(&p, 1);
        takeBrushThrough(&p, 1060, 7);
        press(&p, IDOK);
    });
    // No intensity or boundary was touched in this run, so the one render comes from the brush
    // alone.
    ASSERT_EQ(renders.calls.size(), 1u);
    EXPECT_EQ(renders.calls[0].op, dodge.get());
    EXPECT_EQ(renders.calls[0].context, &context);
    float width = 0.0f, height = 0.0f;
    BrushOf(dodge.get())->viewSize(&width, &height);
    BRUSH *box = nullptr;
    CBrushBox::instance().viewBrushAt(7, 0, 2, &box);
    // The box brush is the yardstick for the width below, so the test stops here if the lookup
    // gave none.
    ASSERT_NE(box, nullptr);
    float boxWidth = 0.0f, boxHeight = 0.0f;
    box->viewSize(&boxWidth, &boxHeight);
    EXPECT_EQ(width, boxWidth) << "the brush of column 7 is installed";
}

// One page shows at a time in a window one page wide: zones and
// intensities first, opacity, spacing and the brush on the second.
TEST_F(DodgeBurnPanel, OnePageShowsAtATime)
{
    auto dodge = withZones<BRIGHTEN_OP>(40, 20, 20);
    CDodgeBurnOptionsPanel panel;
    std::vector<std::vector<bool>> pages;
    run<CDodgeBurnOptionsPanel>(panel, dodge.get(), [&](CDodgeBurnOptionsPanel &p) {
        CRect client;
        p.GetClientRect(&client);
        // The controls of both pages exist all the time, so visibility is judged by place: a
        // control counts as shown when its left edge lies left of the client area's right edge.
        auto inView = [&](UINT id) { return AfxGetPlacement(p.GetDlgItem(int(id))).left < client.right; };
        // The first three ids belong to the first page, the last four to the second.
        const UINT ids[] = {1111, 1234, 1115, 1009, 1071, 1060, 1068};
        for (int page : {0, 1, 0}) {
            // The first round selects nothing, so it records the page the panel opens on; the
            // third goes back to that page by selecting it.
            if (page != 0 || !pages.empty())
                selectPage(&p, page);
            std::vector<bool> shown;
            for (UINT id : ids)
                shown.push_back(inView(id));
            pages.push_back(shown);
        }
        press(&p, IDCANCEL);
    });
    using V = std::vector<bool>;
    EXPECT_EQ(pages[0], (V{true, true, true, false, false, false, false}));
    // While the second page shows, the first page's controls must lie beyond the right edge too,
    // since only the left edge of each control is compared.
    EXPECT_EQ(pages[1], (V{false, false, false, true, true, true, true}));
    EXPECT_EQ(pages[2], pages[0]);
}

} // namespace
} // namespace panels_test
