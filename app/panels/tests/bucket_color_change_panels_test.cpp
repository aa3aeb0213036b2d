// The Bucket Fill and Color Change panels over their recorded operations,
// driven through their real controls: the colour model with its letters,
// ranges and K row, the values clamped by a model change, what marks the
// fill region for growing again, Default, a tolerance surviving its round
// trip through the record, the channel switches and the renders.
#include "app/afx/afx_mouse.h"
#include "app/panels/options/bucket_fill_options_panel.h"
#include "app/panels/options/color_change_options_panel.h"
#include "app/panels/tests/color_panel_fixture.h"
#include "app/panels/tests/media_panel_fixture.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/tests/texture_fixture.h"
#include "effects/color_brush_effect.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"
#include "paint/bucket_op.h"
#include "pixels/color.h"

#include <QComboBox>

namespace panels_test {
namespace {

// Whether the item lies in the visible first column.
bool inView(const CWnd *panel, UINT id)
{
    // Only the positions are compared: an item whose left edge is at or past the client's right
    // edge counts as out of view, whatever its own visibility flag says.
    CRect client;
    panel->GetClientRect(&client);
    return AfxGetPlacement(panel->GetDlgItem(int(id))).left < client.right;
}

void clickPageTab(const CWnd *panel, int index)
{
    auto *bar = qobject_cast<QTabBar *>(itemOf(panel, 239));
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's next
    // steps would still run.
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    process();
}

class BucketPanel : public TextureFixture {
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        op = std::make_unique<BUCKET_OP>(BUCKET_OP::newArgs());
        op->setRecorded(TRUE);
        op->setOpacity(0.75f);
        // Kept in a member so that the pointer handed to the operation stays valid for the whole
        // test.
        color = rgbColor(10, 200, 30);
        op->setColor(color.get());
        op->setGrowInvalid(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PANEL_RERENDER::install(&renders);
    }
    void TearDown() override
    {
        // The recorder belongs to the fixture, so it is uninstalled before the fixture goes away.
        PANEL_RERENDER::install(nullptr);
        op.reset();
        TextureFixture::TearDown();
    }
    // Sets the starting record for a test. The grow mark is cleared last, so whatever the two
    // setters do to it, the test begins with a valid region and a later invalid one comes from the
    // panel.
    void criteria(int32_t model, float t1, float t2, float t3, float t4)
    {
        op->setColorModel(model);
        op->setTolerances(t1, t2, t3, t4);
        op->setGrowInvalid(FALSE);
    }
    // The model comes first, as a float, which shifts the tolerances by one: [0] is the model, [1]
    // the first tolerance and [4] the K tolerance.
    std::vector<float> tolerances() const
    {
        int32_t model = 0;
        float t[4] = {};
        op->viewCriteria(&model, &t[0], &t[1], &t[2], &t[3]);
        return {float(model), t[0], t[1], t[2], t[3]};
    }
    // Runs a new panel over the same operation each time, so a second run shows what the first one
    // wrote. The steps are registered before DoModal, which does not return until the dialog is
    // closed; they must therefore end with a click on OK or Cancel.
    INT_PTR run(std::function<void(CBucketFillOptionsPanel &)> steps)
    {
        CBucketFillOptionsPanel panel;
        panel.m_pEditOp = op.get();
        panel.m_editContext = &context;
        whenShown<CBucketFillOptionsPanel>(steps);
        return panel.DoModal();
    }
    std::unique_ptr<BUCKET_OP> op;
    std::unique_ptr<RGB_COLOR> color;
    RENDER_RECORDER renders;
    int context = 0;
};

TEST_F(BucketPanel, ACmykFillOpensWithTheKRowAndRgbOrHsbHidesItForGood)
{
    criteria(902, 0.1f, 0.2f, 0.3f, 0.4f);
    std::vector<std::string> letters;
    std::vector<bool> state;
    run([&](CBucketFillOptionsPanel &p) {
        letters = {p.GetDlgItemText(1034), p.GetDlgItemText(1032), p.GetDlgItemText(1031), p.GetDlgItemText(1033),
                   p.GetDlgItemText(1092)};
        state = {MediaPanelFixture::checked(&p, 1019), MediaPanelFixture::checked(&p, 1020), inView(&p, 1092),
                 inView(&p, 1091)};
        click(&p, 1020);
        state.push_back(inView(&p, 1092));
        clickPageTab(&p, 2);
        clickPageTab(&p, 0);
        state.push_back(inView(&p, 1092));
        state.push_back(inView(&p, 1118));
        click(&p, IDCANCEL);
    });
    EXPECT_EQ(letters, (std::vector<std::string>{"C", "M", "Y", "K", "40"}));
    EXPECT_EQ(state, (std::vector<bool>{false, false, true, true, false, false, true}));
    EXPECT_TRUE(renders.calls.empty());
}

// A hue tolerance is stored as a fraction of 360, an RGB one as a fraction of 255. The 300
// therefore exceeds the new maximum, is cut to 255, and is written as 255 / 255 = 1.0 with model
// 901.
TEST_F(BucketPanel, HsbToRgbLowersAHueToleranceOf300To255)
{
    criteria(903, 300.0f / 360.0f, 0.5f, 0.5f, 0.0f);
    std::vector<std::string> shown;
    run([&](CBucketFillOptionsPanel &p) {
        shown.push_back(p.GetDlgItemText(1118));
        click(&p, 1019);
        shown.push_back(p.GetDlgItemText(1118));
        shown.push_back(p.GetDlgItemText(1034));
        click(&p, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"300", "255", "R"}));
    const std::vector<float> t = tolerances();
    EXPECT_EQ(t[0], 901.0f);
    EXPECT_FLOAT_EQ(t[1], 1.0f);
    EXPECT_FALSE(op->viewGrowValid()) << "a model change grows the region again";
    EXPECT_EQ(renders.calls.size(), 1u);
}

// Every case changes the record and so renders once, but only a new tolerance or model leaves the
// region invalid. The operation is not rebuilt between cases: the opacity of 40 typed in the first
// is what Default raises to 100 in the second, so that case also has a change to write.
TEST_F(BucketPanel, OnlyAToleranceOrModelChangeGrowsTheRegionAgain)
{
    const struct {
        const char *what;
        std::function<void(CBucketFillOptionsPanel &)> change;
        bool regrow;
    } cases[] = {
        {"opacity", [](CBucketFillOptionsPanel &p) { retype(&p, 1009, "40"); }, false},
        {"default", [](CBucketFillOptionsPanel &p) { click(&p, 1115); }, false},
        {"tolerance", [](CBucketFillOptionsPanel &p) { retype(&p, 1119, "77"); }, true},
        {"model", [](CBucketFillOptionsPanel &p) { click(&p, 1020); }, true},
    };
    for (const auto &c : cases) {
        criteria(901, 0.5f, 0.5f, 0.5f, 0.0f);
        renders.calls.clear();
        run([&](CBucketFillOptionsPanel &p) {
            c.change(p);
            click(&p, IDOK);
        });
        EXPECT_EQ(!op->viewGrowValid(), c.regrow) << c.what;
        EXPECT_EQ(renders.calls.size(), 1u) << c.what;
    }
}

// The kept tolerances show in the units of model 903: 0.25 * 360 = 90, 0.5 * 100 = 50 and 0.75 *
// 100 = 75. The 30 typed first gives Default an opacity to reset.
TEST_F(BucketPanel, DefaultResetsReplaceAndOpacityButKeepsTolerancesAndModel)
{
    criteria(903, 0.25f, 0.5f, 0.75f, 0.0f);
    std::vector<std::string> shown;
    run([&](CBucketFillOptionsPanel &p) {
        retype(&p, 1009, "30");
        click(&p, 1115);
        shown = {p.GetDlgItemText(1009), p.GetDlgItemText(1118), p.GetDlgItemText(1119),
                 std::to_string(p.Rows().m_values[2]), std::to_string(p.m_nModelIndex)};
        click(&p, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"100", "90", "50", "75", "1"}));
    float opacity = 0.0f;
    op->viewOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 1.0f);
    EXPECT_EQ(tolerances()[0], 903.0f);
}

// 0.5 * 255 is 127.5 and shows as 127. Writing that back would store 127 / 255, about 0.498, and
// so alter a record nobody edited; this is why OK must write only after a change.
TEST_F(BucketPanel, HalfOfTheRgbRangeShowsAs127AndOkWithoutAChangeWritesNothing)
{
    criteria(901, 0.5f, 0.5f, 0.5f, 0.5f);
    const std::vector<float> before = tolerances();
    std::string shown;
    run([&](CBucketFillOptionsPanel &p) {
        shown = p.GetDlgItemText(1118);
        click(&p, IDOK);
    });
    EXPECT_EQ(shown, "127");
    EXPECT_EQ(tolerances(), before);
    EXPECT_TRUE(op->viewGrowValid());
    EXPECT_TRUE(renders.calls.empty());
}

TEST_F(BucketPanel, WithoutAPictureTheGroupIsOffAndTheReplaceListIgnored)
{
    criteria(901, 0.5f, 0.5f, 0.5f, 0.0f);
    const std::vector<unsigned char> before(op->viewBody(), op->viewBody() + 228);
    bool radioEnabled = true;
    run([&](CBucketFillOptionsPanel &p) {
        radioEnabled = MediaPanelFixture::enabled(&p, 1130);
        // Sends by hand the notice the list gives when its selection changes, since the group is
        // disabled. Comparing the 228 bytes of the body before and after catches a change to any
        // field in them, not just the replace setting.
        p.SendMessage(WM_COMMAND, MAKEWPARAM(1124, CBN_SELCHANGE), 0);
        click(&p, IDOK);
    });
    EXPECT_FALSE(radioEnabled);
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_EQ(std::vector<unsigned char>(op->viewBody(), op->viewBody() + 228), before);
}

// A tolerance written as value / maximum in single precision reads back
// as the value typed, and K stays a percent under every model.
TEST_F(BucketPanel, WrittenTolerancesReadBackAsTyped)
{
    // The maxima are 360, 100 and 255 by model, so 113 is stored as 113 / 360. If multiplying back
    // came out just under 113, a display that dropped the fraction would show 112. The second run
    // reads the text from a new panel, and thus from the record, not from the edit that was typed
    // into.
    const struct {
        int32_t model;
        const char *typed;
    } cases[] = {{903, "113"}, {902, "53"}, {901, "200"}};
    for (const auto &c : cases) {
        criteria(c.model, 0.0f, 0.0f, 0.0f, 0.5f);
        run([&](CBucketFillOptionsPanel &p) {
            retype(&p, 1118, c.typed);
            click(&p, IDOK);
        });
        std::string again;
        run([&](CBucketFillOptionsPanel &p) {
            again = p.GetDlgItemText(1118);
            click(&p, IDCANCEL);
        });
        EXPECT_EQ(again, c.typed) << c.model;
        EXPECT_FLOAT_EQ(tolerances()[4], 0.5f) << c.model;
    }
}

class ColorChangePanel : public TextureFixture {
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        CBrushBox::instance().initialize(0, 0);
        op = std::make_unique<COLOR_BRUSH_OP>(COLOR_BRUSH_OP::newArgs());
        op->setRecorded(TRUE);
        op->setBrush(4, 0, 2);
        op->setOpacity(0.5f);
        // Stops the set-up before the next line uses the brush. The edge percent of 75 and opacity
        // of 0.5 are starting values that the last test replaces with others.
        ASSERT_NE(BrushOf(op.get()), nullptr);
        BrushOf(op.get())->setEdgePercent(75);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PANEL_RERENDER::install(&renders);
    }
    void TearDown() override
    {
        PANEL_RERENDER::install(nullptr);
        op.reset();
        TextureFixture::TearDown();
    }
    INT_PTR run(std::function<void(CColorChangeOptionsPanel &)> steps)
    {
        CColorChangeOptionsPanel panel;
        panel.m_pEditOp = op.get();
        panel.m_editContext = &context;
        whenShown<CColorChangeOptionsPanel>(steps);
        return panel.DoModal();
    }
    struct STORED {
        int16_t model, amounts[4];
        Boolean on[4];
    };
    // The interpolation pointer and the mode are received only because viewAttributes returns them
    // along with the rest; the tests look at the model, the four amounts and their switches.
    // Amounts and switches are indexed from 0, so channel 2 is [1].
    STORED stored() const
    {
        STORED s{};
        GEOM_INTERP *interp = nullptr;
        int16_t mode = 0;
        op->viewAttributes(&interp, &s.model, &mode, &s.amounts[0], &s.amounts[1], &s.amounts[2], &s.amounts[3],
                           &s.on[0], &s.on[1], &s.on[2], &s.on[3]);
        return s;
    }
    std::unique_ptr<COLOR_BRUSH_OP> op;
    RENDER_RECORDER renders;
    int context = 0;
};

// Attribute 14 opens as HSB, where the hue shift runs from 180 to -180 and -150 fits. Under RGB
// the ends become 100 and -100, so slider, edit and stored amount all move to -100. GetRange gives
// the high end first, hence the order of the expected values.
TEST_F(ColorChangePanel, HsbToRgbClampsTheHueShiftAndTheSlidersRange)
{
    op->setAttribute(14);
    op->setChannel1(-150, TRUE);
    std::vector<int> values;
    std::string shown;
    run([&](CColorChangeOptionsPanel &p) {
        int high = 0, low = 0;
        p.Rows().m_sliders[0].GetRange(&high, &low);
        values = {high, low};
        click(&p, 1019);
        p.Rows().m_sliders[0].GetRange(&high, &low);
        values.insert(values.end(), {high, low, p.Rows().m_sliders[0].GetPos()});
        shown = p.GetDlgItemText(1118);
        click(&p, IDOK);
    });
    EXPECT_EQ(values, (std::vector<int>{180, -180, 100, -100, -100}));
    EXPECT_EQ(shown, "-100");
    EXPECT_EQ(stored().model, 1);
    EXPECT_EQ(stored().amounts[0], -100);
}

// The first four states are taken on opening: neither model button checked and both K items in
// view. The next two follow the change of model, and the last one follows a trip to the other tab,
// which must leave the row out of view.
TEST_F(ColorChangePanel, ACmykStrokeOpensWithTheKRowAndAnotherModelHidesIt)
{
    op->setAttribute(12);
    std::vector<bool> state;
    std::string letter;
    run([&](CColorChangeOptionsPanel &p) {
        state = {MediaPanelFixture::checked(&p, 1019), MediaPanelFixture::checked(&p, 1020), inView(&p, 1123),
                 inView(&p, 1093)};
        letter = p.GetDlgItemText(1033);
        click(&p, 1019);
        state.push_back(inView(&p, 1123));
        state.push_back(inView(&p, 1093));
        clickPageTab(&p, 1);
        clickPageTab(&p, 0);
        state.push_back(inView(&p, 1123));
        click(&p, IDCANCEL);
    });
    EXPECT_EQ(letter, "K");
    EXPECT_EQ(state, (std::vector<bool>{false, false, true, true, false, false, false}));
}

// Button 1089 switches channel 2 off and disables its edit, yet OK still writes the 40 beside the
// cleared switch, so the amount is there if the channel is switched on again.
TEST_F(ColorChangePanel, ASwitchedOffChannelKeepsItsAmountAndBothAreWritten)
{
    op->setAttribute(1);
    op->setChannel2(40, TRUE);
    bool editEnabled = true;
    run([&](CColorChangeOptionsPanel &p) {
        click(&p, 1089);
        editEnabled = MediaPanelFixture::enabled(&p, 1119);
        click(&p, IDOK);
    });
    EXPECT_FALSE(editEnabled);
    EXPECT_EQ(stored().amounts[1], 40);
    EXPECT_FALSE(stored().on[1]);
}

// An edit of 0 means that nothing is typed, and OK alone must not render. The operation carries
// over from case to case, so both changes can be read at the end: 30 percent as an edge factor of
// 0.3 and 90 percent as an opacity of 0.9.
TEST_F(ColorChangePanel, SpacingOrOpacityAlwaysRendersAndNoChangeNever)
{
    const struct {
        UINT edit;
        const char *typed;
        size_t renders;
    } cases[] = {{0, "", 0}, {1071, "30", 1}, {1009, "90", 1}};
    for (const auto &c : cases) {
        renders.calls.clear();
        run([&](CColorChangeOptionsPanel &p) {
            if (c.edit != 0)
                retype(&p, c.edit, c.typed);
            click(&p, IDOK);
        });
        EXPECT_EQ(renders.calls.size(), c.renders) << c.edit;
    }
    float edge = 0.0f, opacity = 0.0f;
    BrushOf(op.get())->viewEdgeFactor(&edge);
    op->viewOpacity(&opacity);
    EXPECT_FLOAT_EQ(edge, 0.3f);
    EXPECT_FLOAT_EQ(opacity, 0.9f);
}

} // namespace
} // namespace panels_test
