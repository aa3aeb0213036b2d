// Rotate Image and Document Information on their real controls: the turn
// Rotate Image hands on (none for 0), the question about a suspended
// picture, and the sizes, estimates, resolution and unit Document
// Information shows and hands back.
#include "app/panels/size/angle_dialogs.h"
#include "app/panels/size/document_info_dialog.h"
#include "app/panels/tests/size_dialog_fixture.h"
#include "effects/ty_utilities.h"

namespace panels_test {
namespace {

using PictureDialogs = SizeDialogFixture;

// The steps are handed over first because RunCommand returns only when the dialog has ended. They
// must therefore close it themselves, with OK or Cancel.
INT_PTR runRotateImage(const std::function<void(CRotateImageDialog &)> &steps)
{
    whenShown<CRotateImageDialog>(steps);
    return CRotateImageDialog::RunCommand(nullptr);
}

INT_PTR runInfo(const std::function<void(CDocumentInfoDialog &)> &steps)
{
    whenShown<CDocumentInfoDialog>(steps);
    return CDocumentInfoDialog::RunCommand(nullptr);
}

TEST_F(PictureDialogs, RotateImageTurnsByWholeDegreesFrom1To359)
{
    const struct {
        const char *typed;
        int turn;  // 0: nothing performed
    } cases[] = {{"0", 0}, {"-90", 270}, {"180", 180}, {"-180", 180}, {"45", 45}, {"-1", 359}};
    link.pictureWidth = 64;
    link.pictureHeight = 32;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The link is shared by the cases, so its list is emptied to let the size check below
        // count this case's operations alone.
        link.operations.clear();
        float dial = -1;
        EXPECT_EQ(runRotateImage([&](CRotateImageDialog &d) {
                      EXPECT_EQ(textOf(&d, IDC_ROTATE_IMAGE_ANGLE), "0");
                      retype(&d, IDC_ROTATE_IMAGE_ANGLE, c.typed);
                      dial = d.m_dial.GetAngle();
                      click(&d, IDOK);
                  }),
                  IDOK);
        // The dial keeps the sign that was typed: it reads -90 where the operation gets 270.
        EXPECT_FLOAT_EQ(dial, float(std::atoi(c.typed)));
        // For 0 the dialog still returns IDOK but records no operation, so there is no entry to
        // look at below.
        if (c.turn == 0) {
            EXPECT_TRUE(link.operations.empty());
            continue;
        }
        ASSERT_EQ(link.operations.size(), 1u);
        EXPECT_EQ(link.operations[0].kind, "rotate picture");
        EXPECT_EQ(link.operations[0].a, float(c.turn));
        EXPECT_EQ(link.operations[0].title, "Rotating Operation...");
    }
}

TEST_F(PictureDialogs, RotateImageSpinAndDialFollowTheEdit)
{
    runRotateImage([](CRotateImageDialog &d) {
        spin(&d, IDC_ROTATE_IMAGE_SPIN, +1);
        spin(&d, IDC_ROTATE_IMAGE_SPIN, +1);
        EXPECT_EQ(textOf(&d, IDC_ROTATE_IMAGE_ANGLE), "2");
        EXPECT_FLOAT_EQ(d.m_dial.GetAngle(), 2.0f);
        // A drag on the dial writes the edit, which turns nothing back.
        QWidget *dial = itemOf(&d, IDC_ROTATE_IMAGE_DIAL);
        const QPoint centre(dial->width() / 2, dial->height() / 2);
        // Widget y grows downwards, so the negative offset lies straight above the centre, which
        // the dial takes as 90 degrees. A press and release there is enough, without a move.
        QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, -dial->height() / 3));
        QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, -dial->height() / 3));
        process();
        EXPECT_EQ(textOf(&d, IDC_ROTATE_IMAGE_ANGLE), "90");
        EXPECT_EQ(d.m_nAngle, 90);
        click(&d, IDOK);
    });
    ASSERT_EQ(link.operations.size(), 1u);
    // The operation carries the dial's 90, not the 2 the spin had left before it.
    EXPECT_EQ(link.operations[0].a, 90.0f);
}

TEST_F(PictureDialogs, ASuspendedPictureAsksAndCancelEndsTheCommand)
{
    link.pictureWidth = 100;
    link.pictureHeight = 100;
    link.suspendedPicture = true;
    // No steps are registered for these two runs: cancelling the question returns IDCANCEL before
    // a dialog needs closing.
    AfxScriptAnswer("dialog", "cancel");
    EXPECT_EQ(CRotateImageDialog::RunCommand(nullptr), IDCANCEL);
    AfxScriptAnswer("dialog", "cancel");
    EXPECT_EQ(CDocumentInfoDialog::RunCommand(nullptr), IDCANCEL);
    // One question for each of the two cancelled commands, counted before the third run asks its
    // own.
    EXPECT_EQ(messagesSaying("Suspended Image"), 2);
    // Answering ok lets the command go on to its dialog; the flag proves that the steps really
    // ran.
    AfxScriptAnswer("dialog", "ok");
    bool shown = false;
    runInfo([&](CDocumentInfoDialog &d) {
        shown = true;
        click(&d, IDCANCEL);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(link.operations.empty());
}

TEST_F(PictureDialogs, InfoShowsTheSizeInEachUnit)
{
    // At 72 pixels an inch, 640 pixels are 640 / 72 = 8.889 inches, times 2.54 gives 22.58, and
    // ten times that 225.8. Unit 5 divides the 640 points by 12, giving 53.33.
    const struct {
        int unit;
        const char *width, *height;
    } cases[] = {{0, "640", "480"}, {1, "8.889", "6.667"}, {2, "22.58", "16.93"},
                 {3, "225.8", "169.3"}, {4, "640", "480"}, {5, "53.33", "40.00"}};
    link.pictureWidth = 640;
    link.pictureHeight = 480;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        setUnitPreference(c.unit);
        runInfo([&](CDocumentInfoDialog &d) {
            EXPECT_EQ(textOf(&d, IDC_INFO_WIDTH), c.width);
            EXPECT_EQ(textOf(&d, IDC_INFO_HEIGHT), c.height);
            EXPECT_EQ(textOf(&d, IDC_INFO_RESOLUTION), "72.00");
            EXPECT_EQ(comboSelection(&d, IDC_INFO_UNITS), c.unit);
            click(&d, IDCANCEL);
        });
    }
    // Pixels and points show the same numbers; a length follows the unit.
    setUnitPreference(0);
    // The pixel size stays fixed while the resolution changes, so doubling 72 to 144 halves the
    // length: 640 / 144 = 4.444 inches.
    runInfo([](CDocumentInfoDialog &d) {
        choose(&d, IDC_INFO_UNITS, 4);
        EXPECT_EQ(textOf(&d, IDC_INFO_WIDTH), "640");
        choose(&d, IDC_INFO_UNITS, 1);
        EXPECT_EQ(textOf(&d, IDC_INFO_WIDTH), "8.889");
        retype(&d, IDC_INFO_RESOLUTION, "144");
        EXPECT_EQ(textOf(&d, IDC_INFO_WIDTH), "4.444");
        click(&d, IDCANCEL);
    });
    // Cancel drops both the typed resolution and the chosen unit, so the stored preference is
    // still the 0 set before the run.
    EXPECT_TRUE(link.resolutionsSet.empty());
    EXPECT_EQ(setting("Apps", "Unit"), "0");
}

TEST_F(PictureDialogs, InfoEstimatesCountAnOversizedSideAsOne)
{
    // 30001 and 30002 straddle the limit: the first is estimated as 30001 by 20, the second as 1
    // by 20. No height here passes the limit, so only the width is adjusted below.
    const struct {
        int32_t width, height;
    } cases[] = {{640, 480}, {1, 1}, {30001, 20}, {30002, 20}, {129, 1000}};
    TY_UTILITIES utilities;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        link.pictureWidth = c.width;
        link.pictureHeight = c.height;
        // A side past 30001 counts as 1.
        const int32_t w = c.width > 30001 ? 1 : c.width;
        const int32_t h = c.height;
        runInfo([&](CDocumentInfoDialog &d) {
            // The two fields differ only in the last argument of the estimate, and both show whole
            // numbers.
            EXPECT_EQ(textOf(&d, IDC_INFO_KB), std::to_string(int64_t(utilities.estimateMemoryKB(w, h, 1, FALSE))));
            EXPECT_EQ(textOf(&d, IDC_INFO_KB2), std::to_string(int64_t(utilities.estimateMemoryKB(w, h, 1, TRUE))));
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(PictureDialogs, InfoSpinStopsAtTheResolutionBound)
{
    link.pictureWidth = 640;
    link.pictureHeight = 480;
    // This start is 1.5 below the bound of 4800. After three presses the field must read exactly
    // 4800.00, and OK hands on that same value.
    link.resolution = 4798.5f;
    runInfo([](CDocumentInfoDialog &d) {
        EXPECT_EQ(textOf(&d, IDC_INFO_RESOLUTION), "4798.50");
        for (int i = 0; i < 3; ++i)
            spin(&d, IDC_INFO_RESOLUTION_SPIN, +1);
        EXPECT_EQ(textOf(&d, IDC_INFO_RESOLUTION), "4800.00");
        click(&d, IDOK);
    });
    ASSERT_EQ(link.resolutionsSet.size(), 1u);
    EXPECT_EQ(link.resolutionsSet[0], 4800.0f);
}

// OK hands back only what changed; a resolution the two decimals cannot
// show exactly is unchanged unless the user touched it.
TEST_F(PictureDialogs, InfoOkHandsBackOnlyWhatChanged)
{
    // 299.9994 shows as 300.00 with two decimals. Reading the field back would give 300 and look
    // like a change, so the untouched case expects no resolution at all.
    const struct {
        const char *name;
        float pictureResolution;
        const char *typed;  // null: untouched
        int unit;           // chosen; the preference is inches
        std::vector<float> resolutions;
        std::vector<int> units;
    } cases[] = {
        {"unchanged", 72.0f, nullptr, 1, {}, {}},
        {"unchanged, not two decimals", 299.9994f, nullptr, 1, {}, {}},
        {"resolution", 72.0f, "150", 1, {150.0f}, {}},
        {"unit", 72.0f, nullptr, 2, {}, {2}},
    };
    link.pictureWidth = 640;
    link.pictureHeight = 480;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because a case that picks another unit leaves it in the
        // preference.
        setUnitPreference(1);
        link.resolution = c.pictureResolution;
        link.resolutionsSet.clear();
        link.unitsHeard.clear();
        EXPECT_EQ(runInfo([&](CDocumentInfoDialog &d) {
                      if (c.typed != nullptr)
                          retype(&d, IDC_INFO_RESOLUTION, c.typed);
                      // This also runs when the unit is already the preferred one; choosing it
                      // again must not be reported, so unitsHeard stays empty for unit 1.
                      choose(&d, IDC_INFO_UNITS, c.unit);
                      click(&d, IDOK);
                  }),
                  IDOK);
        EXPECT_EQ(link.resolutionsSet, c.resolutions);
        EXPECT_EQ(link.unitsHeard, c.units);
        EXPECT_EQ(setting("Apps", "Unit"), std::to_string(c.unit));
    }
}

} // namespace
} // namespace panels_test
