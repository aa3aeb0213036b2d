// Histogram, Selective Color Correction and End Points through their real
// controls: the levels each colour model gives, the records they write
// (byte for byte where the layout is fixed) and the controls that change
// what Apply and OK perform.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/color_correction_dialogs.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "effects/contrast_map_op.h"
#include "effects/end_points_op.h"
#include "effects/scc_op.h"

#include <cstdio>
#include <optional>

namespace effect_dialogs_test {
namespace {

using panels_test::comboSelection;

// The bytes as lower-case hex, no separators.
std::string hexOf(const unsigned char *bytes, size_t count)
{
    // Each byte gives exactly two digits, so the text is twice as long as `count`, and a count of
    // 0 gives an empty string.
    std::string text;
    // Two digits and the terminating null that snprintf writes.
    char two[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

// Reads the record from the operation's own effect body, starting 12 bytes in, so the caller must
// not ask for more bytes than the body holds after that point.
template <class OP>
std::string recordHex(OP &op, size_t bytes)
{
    return hexOf(op.viewEffect()->viewBody() + 12, bytes);
}

// Returns a copy of one channel's set, so a later change to the operation shows only after another
// call. The index is not checked here. The interpolation pointer is fetched only because
// viewParams hands out both.
CONTRAST_MAP_SET levelsOf(CONTRAST_MAP_OP &op, int channel)
{
    GEOM_INTERP *interp = nullptr;
    CONTRAST_MAP_PARAMS params;
    op.viewParams(&interp, &params);
    return params.sets[channel];
}

// A snapshot by value, taken afresh wherever a test looks at the operation. Only the first `count`
// entries of `corrections` are meaningful.
SCC_PARAMS sccOf(SCC_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    SCC_PARAMS params;
    op.viewParams(&interp, &params);
    return params;
}

class ColorCorrectionDialogs : public EffectDialogFixture {
protected:
    // The steps are registered before DoModal because that call does not return until the dialog
    // closes; the steps must therefore end with a click on OK or Cancel. Callers name DIALOG
    // explicitly, as it cannot be deduced from a lambda passed for a std::function.
    template <class DIALOG>
    int run(DIALOG &dialog, std::function<void(DIALOG &)> steps)
    {
        whenShown<DIALOG>(steps);
        return int(dialog.DoModal());
    }
};

// The cases fit two straight pieces that meet at gamma 1: below zero the slider counts hundredths
// (-50 gives 1 - 0.5 = 0.5), above zero tenths (10 gives 1 + 1 = 2, 100 gives 1 + 10 = 11). Both
// directions are checked, so the conversions must stay inverses of each other.
TEST_F(ColorCorrectionDialogs, HistogramGammaRunsFromZeroToEleven)
{
    struct CASE {
        int slider;
        float gamma;
    } cases[] = {{-100, 0.0f}, {-50, 0.5f}, {0, 1.0f}, {10, 2.0f}, {100, 11.0f}};
    for (const CASE &c : cases) {
        EXPECT_FLOAT_EQ(CHistogramDialog::SliderToGamma(c.slider), c.gamma) << c.slider;
        EXPECT_EQ(CHistogramDialog::GammaToSlider(c.gamma), c.slider) << c.gamma;
    }
    // NaN compares false with everything, so range checks alone need not catch it; it has to land
    // on the slider's low end.
    EXPECT_EQ(CHistogramDialog::GammaToSlider(std::nanf("")), -100);
}

TEST_F(ColorCorrectionDialogs, HistogramTransferCurveFollowsTheLevels)
{
    // Gamma 0: the output low up to the input high.
    const std::array<int, 110> flat = levelsTransferCurve(255, 0, 200, 51, 255, 0.0f);
    // Levels scaled to columns 0 to 109 and cut to whole numbers: b = int(21.8) = 21 and d =
    // int(85.49) = 85. Rows count down from the top, so the curve stays at 110 - 21 = 89 for
    // columns 0 to 84.
    const int b = int(51.0 / 255 * 109), e = 109, d = int(200.0 / 255 * 109);
    for (int h = 0; h < d; ++h)
        EXPECT_EQ(flat[size_t(h)], 110 - b) << h;
    // The jump falls on the input high's own column: column 85 is already at row 1, the output
    // high.
    EXPECT_EQ(flat[size_t(d)], 110 - e);
    // Gamma 1 with full ranges is the diagonal.
    const std::array<int, 110> straight = levelsTransferCurve(100, 0, 100, 0, 100, 1.0f);
    for (int h = 0; h < 110; ++h)
        EXPECT_EQ(straight[size_t(h)], 110 - h) << h;
    // An input range of one level divides by nothing.
    const std::array<int, 110> step = levelsTransferCurve(255, 128, 128, 0, 255, 1.0f);
    // Input low and high are both 128, so the curve is a step. Only its two ends are checked, the
    // lowest output on the left and the highest on the right, not the column where it rises.
    EXPECT_EQ(step[0], 110);
    EXPECT_EQ(step[109], 1);
}

// Every level 0 to 255 has a column; the peak reaches the full height.
TEST_F(ColorCorrectionDialogs, HistogramColumnsCoverEveryLevel)
{
    // The expected columns fit level * columns / 256 rounded down: 250 * 110 / 256 = 107.4 gives
    // 107, and 255 * 128 / 256 = 127.5 gives 127. Dividing by 256 keeps level 255 inside the last
    // column.
    struct CASE {
        int level;
        int columns;
        int column;
    } cases[] = {{0, 110, 0}, {219, 110, 94}, {221, 110, 94}, {250, 110, 107}, {255, 110, 109},
                 {255, 128, 127}, {254, 128, 127}, {1, 128, 0}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.level);
        HISTOGRAM_ARRAY histogram;
        histogram.viewTable(1).addCount(c.level, 40);
        // A smaller count in another table. Level 3 falls in column 1 at both widths, which no
        // case expects, so the 40 alone makes the peak.
        histogram.viewTable(0).addCount(3, 10);
        const std::vector<int> heights = histogramColumns(histogram, c.columns, c.columns);
        EXPECT_EQ(heights[size_t(c.column)], c.columns);
    }
    // With no counts the peak is 0, and scaling by it must not divide by zero: all 128 columns
    // come out 0.
    const std::vector<int> empty = histogramColumns(HISTOGRAM_ARRAY(), 128, 128);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), 128);
}

TEST_F(ColorCorrectionDialogs, HistogramClampsLevelsAndStoresFractions)
{
    struct CASE {
        int model;
        int maxLevel;
        const char *top;
    } cases[] = {{1, 255, "255"}, {12, 100, "100"}, {7, 100, "100"}, {13, 255, "255"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.model);
        // Set before the dialog is built, because the constructor already takes its top level from
        // the picture's colour model, as the check before the dialog is shown requires.
        picture.colorModelCode = c.model;
        CONTRAST_MAP_OP op;
        CHistogramDialog dialog(&op, view, TRUE, nullptr);
        EXPECT_EQ(dialog.GetMaxLevel(), c.maxLevel);
        run<CHistogramDialog>(dialog, [&](CHistogramDialog &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_HISTOGRAM_IN_HIGH), c.top);
            retype(&d, IDC_HISTOGRAM_IN_HIGH, "50");
            // 80 lies above the input high of 50, so the value is held at 50 at once, while the
            // text is corrected only later.
            retype(&d, IDC_HISTOGRAM_IN_LOW, "80");
            EXPECT_EQ(d.GetInLow(), 50);
            // Leaving the edit corrects its text with the range message.
            AfxScriptAnswer("dialog", "ok");
            // Moving to this edit is what raises the message about the previous one, so the answer
            // had to be scripted first.
            retype(&d, IDC_HISTOGRAM_OUT_LOW, "10");
            EXPECT_EQ(d.GetDlgItemText(IDC_HISTOGRAM_IN_LOW), "50");
            // The gamma edit takes the slider's scale, not the gamma itself: -100 stands for gamma
            // 0, which is the midtone checked below.
            retype(&d, IDC_HISTOGRAM_GAMMA, "-100");
            click(&d, IDOK);
        });
        const CONTRAST_MAP_SET set = levelsOf(op, 0);
        // Levels are stored as fractions of the model's top level, so the same 50 is stored as
        // about 0.196 on a scale of 255 and as 0.5 on a scale of 100.
        EXPECT_FLOAT_EQ(set.inputLow, 50.0f / float(c.maxLevel));
        EXPECT_FLOAT_EQ(set.inputHigh, 50.0f / float(c.maxLevel));
        EXPECT_FLOAT_EQ(set.outputLow, 10.0f / float(c.maxLevel));
        EXPECT_FLOAT_EQ(set.outputHigh, 1.0f);
        EXPECT_FLOAT_EQ(set.midtone, 0.0f);
    }
}

TEST_F(ColorCorrectionDialogs, HistogramChannelPickerSwitchesTheSetEdited)
{
    CONTRAST_MAP_OP op;
    CONTRAST_MAP_PARAMS params;
    // On the 255 scale these show as 0.2 * 255 = 51 and 0.6 * 255 = 153, the texts expected after
    // the switch to channel 2.
    params.sets[2].inputLow = 0.2f;
    params.sets[2].outputHigh = 0.6f;
    params.histogram.viewTable(0).addCount(240, 7);
    op.setParams(params);
    CHistogramDialog dialog(&op, view, TRUE, nullptr);
    run<CHistogramDialog>(dialog, [&](CHistogramDialog &d) {
        // The level 240 shows: the columns reach past 219.
        EXPECT_EQ(d.Graph().Heights()[103], 110);
        auto *picker = dynamic_cast<CBitmapPickerButton *>(d.GetDlgItem(IDC_HISTOGRAM_CHANNEL));
        ASSERT_NE(picker, nullptr);
        picker->SetSelection(2);
        // The selection is set in code, so the click notification that a user's choice would bring
        // is sent by hand.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HISTOGRAM_CHANNEL, BN_CLICKED), 0);
        process();
        EXPECT_EQ(d.GetChannel(), 2);
        EXPECT_EQ(d.GetDlgItemText(IDC_HISTOGRAM_IN_LOW), "51");
        EXPECT_EQ(d.GetDlgItemText(IDC_HISTOGRAM_OUT_HIGH), "153");
        retype(&d, IDC_HISTOGRAM_OUT_HIGH, "200");
        click(&d, IDCANCEL);
    });
    // 200 was typed before Cancel; the stored 0.6 shows that the edit did not outlive it.
    EXPECT_FLOAT_EQ(levelsOf(op, 2).outputHigh, 0.6f);
}

TEST_F(ColorCorrectionDialogs, SelectiveColorWritesAnEntryPerActivePlate)
{
    SCC_OP op;
    CSelectiveColorDialog dialog(&op, view, TRUE, nullptr);
    EXPECT_EQ(dialog.GetColorRange(), 7);
    run<CSelectiveColorDialog>(dialog, [&](CSelectiveColorDialog &d) {
        // The tolerance and the swatch belong to the custom colour, and the dialog opens on range
        // 7 instead.
        EXPECT_FALSE(itemOf(&d, IDC_SCC_TOLERANCE)->isEnabled());
        EXPECT_FALSE(itemOf(&d, IDC_SCC_SWATCH)->isVisible());
        // All plates two-way: four entries even at 0 %.
        retype(&d, IDC_SCC_YELLOW, "15");
        EXPECT_EQ(sccOf(op).count, 4);
        // Cyan two-way at -40, switched to one-way: 0, and no entry.
        retype(&d, IDC_SCC_CYAN, "-40");
        // A one-way plate cannot be negative, so -40 falls to 0. A one-way plate at 0 gets no
        // entry, which moves magenta, plate 1, up to index 0.
        click(&d, IDC_SCC_CYAN_MODE);
        EXPECT_EQ(d.GetDlgItemText(IDC_SCC_CYAN), "0");
        EXPECT_FALSE(d.IsTwoWay(0));
        const SCC_PARAMS params = sccOf(op);
        ASSERT_EQ(params.count, 3);
        EXPECT_EQ(params.corrections[0].plate2change, 1);
        // A one-way plate's edit takes no minus sign.
        retype(&d, IDC_SCC_CYAN, "-20");
        EXPECT_EQ(d.GetPercent(0), 20);
        // Back to 0, so that cyan again has no entry in the record compared below.
        retype(&d, IDC_SCC_CYAN, "0");
        click(&d, IDOK);
    });
    EXPECT_EQ(picture.performs, 1);
    // Count 3 (magenta 0, yellow 15, black 0), range Grays, tolerance 100.
    EXPECT_EQ(recordHex(op, 4 + 32 * 3),
              "03000000"
              "07000000" "00000000" "00000000" "00000000" "00000000" "6400" "0000" "01000000" "01" "00" "0000"
              "07000000" "00000000" "00000000" "00000000" "00000000" "6400" "0000" "02000000" "01" "00" "0f00"
              "07000000" "00000000" "00000000" "00000000" "00000000" "6400" "0000" "03000000" "01" "00" "0000");
}

TEST_F(ColorCorrectionDialogs, SelectiveColorReopensTwoEntriesAndStoresToleranceAndColor)
{
    SCC_OP op;
    SCC_PARAMS stored;
    // Only magenta (plate 1, one-way) and black (plate 3, two-way) have entries; the other two
    // plates must get their state from the dialog's defaults.
    stored.count = 2;
    stored.corrections[0] = {SCC_CUSTOM_COLOR, {0.2f, 0.4f, 0.6f}, 0, 30, 0, 1, 0, 0, 25};
    stored.corrections[1] = {SCC_CUSTOM_COLOR, {0.2f, 0.4f, 0.6f}, 0, 30, 0, 3, 1, 0, -10};
    op.setParams(stored);
    picture.paletteColor = true;
    // The colour the picture hands back when the swatch is clicked.
    picture.picked = RGB(255, 0, 0);
    CSelectiveColorDialog dialog(&op, mainFrame, TRUE, nullptr);
    // Checked before the dialog is shown: the constructor alone reads the stored entries.
    EXPECT_EQ(dialog.GetTolerance(), 30);
    EXPECT_EQ(dialog.GetColorRange(), SCC_CUSTOM_COLOR);
    EXPECT_EQ(dialog.GetPercent(1), 25);
    EXPECT_FALSE(dialog.IsTwoWay(1));
    EXPECT_EQ(dialog.GetPercent(3), -10);
    EXPECT_TRUE(dialog.IsTwoWay(3));
    // Stored fractions times 255: 51, 102 and 153.
    EXPECT_EQ(dialog.GetCustomColor(), RGB(51, 102, 153));
    run<CSelectiveColorDialog>(dialog, [&](CSelectiveColorDialog &d) {
        EXPECT_EQ(comboSelection(&d, IDC_SCC_COLORS), SCC_CUSTOM_COLOR);
        EXPECT_TRUE(itemOf(&d, IDC_SCC_TOLERANCE)->isEnabled());
        EXPECT_FALSE(d.IsModified());
        // The tolerance alone is a change OK performs.
        retype(&d, IDC_SCC_TOLERANCE, "45");
        EXPECT_TRUE(d.IsModified());
        EXPECT_EQ(sccOf(op).corrections[0].tolerance, 45);
        click(&d, IDC_EFFECT_APPLY);
        EXPECT_EQ(picture.performs, 1);
        click(&d, IDC_SCC_SWATCH);
        EXPECT_TRUE(d.IsModified());
        click(&d, IDOK);
    });
    // One perform from Apply and one from OK, which still had the new colour to perform.
    EXPECT_EQ(picture.performs, 2);
    const SCC_PARAMS params = sccOf(op);
    // Cyan and yellow two-way at 0, magenta one-way 25, black -10.
    ASSERT_EQ(params.count, 4);
    EXPECT_FLOAT_EQ(params.corrections[0].customColor[0], 1.0f);
    EXPECT_FLOAT_EQ(params.corrections[0].customColor[1], 0.0f);
    EXPECT_EQ(params.corrections[1].plateFlag, 0);
    EXPECT_EQ(params.corrections[1].platePercent, 25);
    EXPECT_EQ(params.corrections[3].platePercent, -10);
}

TEST_F(ColorCorrectionDialogs, EndPointsRowsFollowTheColourModel)
{
    // Models 12 and 7 both show four rows on a scale of 100 but differ in their white point, 0
    // against 100, so the row count alone does not decide it.
    struct CASE {
        int model;
        int rows;
        int maxLevel;
        const char *firstIcon;
        const char *white;
    } cases[] = {{1, 3, 255, "R", "255"}, {4, 3, 255, "R", "255"}, {13, 1, 255, "Gray", "255"},
                 {12, 4, 100, "C", "0"}, {7, 4, 100, "C", "100"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.model);
        picture.colorModelCode = c.model;
        END_POINTS_OP op;
        CEndPointsDialog dialog(&op, view, TRUE, nullptr);
        EXPECT_EQ(dialog.GetMaxLevel(), c.maxLevel);
        run<CEndPointsDialog>(dialog, [&](CEndPointsDialog &d) {
            // Goes through the hidden rows too, so a row left visible by a model with fewer plates
            // is caught.
            for (int row = 0; row < CEndPointsDialog::ROWS; ++row) {
                EXPECT_EQ(itemOf(&d, CEndPointsDialog::WHITE_EDITS[row])->isVisible(), row < c.rows) << row;
                EXPECT_EQ(itemOf(&d, CEndPointsDialog::BLACK_EDITS[row])->isVisible(), row < c.rows) << row;
            }
            EXPECT_EQ(d.GetDlgItemText(IDC_END_ROW_ICON), c.firstIcon);
            // A CMYK white point is no ink.
            EXPECT_EQ(d.GetDlgItemText(CEndPointsDialog::WHITE_EDITS[0]), c.white);
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(ColorCorrectionDialogs, EndPointsWithoutAPictureUseRgbLevels)
{
    // The host is missing only while the constructor runs. It is put back before the checks, which
    // shows that the model was settled at construction.
    installEffectDialogHost(nullptr);
    END_POINTS_OP op;
    CEndPointsDialog dialog(&op, view, TRUE, nullptr);
    installEffectDialogHost(&picture);
    EXPECT_EQ(dialog.GetModel(), 1);
    EXPECT_EQ(dialog.GetMaxLevel(), 255);
    EXPECT_EQ(dialog.VisibleRows(), 3);
}

TEST_F(ColorCorrectionDialogs, EndPointsRecordIsStoredWhiteFirstForCmyk)
{
    picture.colorModelCode = 12;
    END_POINTS_OP op;
    CEndPointsDialog dialog(&op, mainFrame, TRUE, nullptr);
    run<CEndPointsDialog>(dialog, [&](CEndPointsDialog &d) {
        EXPECT_FALSE(d.IsModified());
        // The point the picker sets is itself a change OK performs.
        clickMark(&d, IDC_END_BLACK_POINT);
        EXPECT_TRUE(d.IsModified());
        EXPECT_FALSE(itemOf(&d, CEndPointsDialog::WHITE_EDITS[0])->isEnabled());
        EXPECT_TRUE(itemOf(&d, CEndPointsDialog::BLACK_EDITS[0])->isEnabled());
        retype(&d, CEndPointsDialog::BLACK_EDITS[0], "10");
        // 250 is above the scale of 100: the value is limited at once, but the edit keeps its text
        // until it is validated.
        retype(&d, CEndPointsDialog::BLACK_EDITS[2], "250");
        EXPECT_EQ(d.GetBlack(2), 100);
        AfxScriptAnswer("dialog", "ok");
        // Sent straight to the dialog, so OK meets the uncorrected text. It shows the message,
        // corrects the edit to 100 and leaves the dialog open for the steps that follow.
        d.SendMessage(WM_COMMAND, IDOK, 0);
        process();
        EXPECT_TRUE(d.WasOkRefused());
        EXPECT_EQ(d.GetDlgItemText(CEndPointsDialog::BLACK_EDITS[2]), "100");
        retype(&d, CEndPointsDialog::BLACK_EDITS[3], "0");
        click(&d, IDOK);
    });
    // The refused OK performed nothing; only the second one counts.
    EXPECT_EQ(picture.performs, 1);
    // Brightness 0 to 1, black point picked, then per row white, black:
    // (0, 10), (0, 100), (0, 100), (0, 0) in percent of ink.
    EXPECT_EQ(recordHex(op, 44), "00000000" "0000803f" "00000000"
                                 "00000000" "cdcccc3d"
                                 "00000000" "0000803f"
                                 "00000000" "0000803f"
                                 "00000000" "00000000");
}

// The eyedropper takes the picture's colour through the view on every
// move, and stores on every move, a colour found or not.
TEST_F(ColorCorrectionDialogs, EndPointsEyedropperPicksThroughTheView)
{
    // The last case finds no colour: the white column stays at 255, yet the drag still marks the
    // dialog as modified and OK performs.
    struct CASE {
        int model;
        std::optional<uint32_t> color;
        bool white;
        std::vector<int> column;
    } cases[] = {{1, RGB(10, 20, 30), true, {10, 20, 30}},
                 {1, RGB(10, 20, 30), false, {10, 20, 30}},
                 {13, RGB(255, 255, 255), true, {255}},
                 {1, std::nullopt, true, {255, 255, 255}}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + (c.white ? " white" : " black"));
        picture.colorModelCode = c.model;
        picture.screenColor = c.color;
        // The picture is shared by all cases, so its counters start again for each one.
        picture.colorReads = 0;
        END_POINTS_OP op;
        CEndPointsDialog dialog(&op, mainFrame, TRUE, nullptr);
        run<CEndPointsDialog>(dialog, [&](CEndPointsDialog &d) {
            if (!c.white)
                clickMark(&d, IDC_END_BLACK_POINT);
            // Only the selected point's eyedropper picks.
            dragFrom(&d, c.white ? IDC_END_BLACK_DROPPER : IDC_END_WHITE_DROPPER, 1);
            EXPECT_EQ(picture.colorReads, 0);
            // Three moves give three reads, one for each move and not one for the whole drag.
            dragFrom(&d, c.white ? IDC_END_WHITE_DROPPER : IDC_END_BLACK_DROPPER, 3);
            EXPECT_EQ(picture.colorReads, 3);
            EXPECT_TRUE(d.IsModified());
            for (size_t row = 0; row < c.column.size(); ++row) {
                EXPECT_EQ(c.white ? d.GetWhite(int(row)) : d.GetBlack(int(row)), c.column[row]) << row;
                const UINT edit = c.white ? CEndPointsDialog::WHITE_EDITS[row] : CEndPointsDialog::BLACK_EDITS[row];
                EXPECT_EQ(d.GetDlgItemText(int(edit)), std::to_string(c.column[row])) << row;
            }
            click(&d, IDOK);
        });
        GEOM_INTERP *interp = nullptr;
        END_POINTS_PARAMS params;
        op.viewAttributes(&interp, &params);
        const float *stored = c.white ? params.whitePoint : params.blackPoint;
        // Dividing by 255 holds because the cases use only models 1 and 13, which both have 255 as
        // top level; a model on the 100 scale would need its own divisor.
        EXPECT_FLOAT_EQ(stored[0], float(c.column[0]) / 255.0f);
        EXPECT_EQ(picture.performs, 1);
        picture.performs = 0;
    }
}

TEST_F(ColorCorrectionDialogs, SelectiveColorEyedropperSetsTheCustomColour)
{
    picture.screenColor = RGB(0, 128, 255);
    SCC_OP op;
    CSelectiveColorDialog dialog(&op, mainFrame, TRUE, nullptr);
    run<CSelectiveColorDialog>(dialog, [&](CSelectiveColorDialog &d) {
        // The eyedropper is looked for only after the custom colour has been chosen in the list.
        panels_test::choose(&d, IDC_SCC_COLORS, SCC_CUSTOM_COLOR);
        EXPECT_TRUE(itemOf(&d, IDC_SCC_EYEDROPPER)->isVisible());
        dragFrom(&d, IDC_SCC_EYEDROPPER, 2);
        EXPECT_EQ(d.GetCustomColor(), RGB(0, 128, 255));
        click(&d, IDOK);
    });
    const SCC_PARAMS params = sccOf(op);
    // No plate was touched, and all four start two-way, so each is written at 0 with the picked
    // colour.
    ASSERT_EQ(params.count, 4);
    EXPECT_FLOAT_EQ(params.corrections[0].customColor[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(params.corrections[0].customColor[2], 1.0f);
}

TEST_F(ColorCorrectionDialogs, TheFactoryOpensTheColourDialogs)
{
    CONTRAST_MAP_OP levels;
    SCC_OP scc;
    END_POINTS_OP points;
    // Comparing runtime classes demands the exact dialog class; IsKindOf would also accept a class
    // derived from it.
    EXPECT_EQ(makeEffectDialog(&levels, view, TRUE, nullptr)->GetRuntimeClass(), RUNTIME_CLASS(CHistogramDialog));
    EXPECT_EQ(makeEffectDialog(&scc, view, TRUE, nullptr)->GetRuntimeClass(), RUNTIME_CLASS(CSelectiveColorDialog));
    EXPECT_EQ(makeEffectDialog(&points, view, TRUE, nullptr)->GetRuntimeClass(), RUNTIME_CLASS(CEndPointsDialog));
}

} // namespace
} // namespace effect_dialogs_test
