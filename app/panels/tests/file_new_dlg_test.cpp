// The New Image dialog and the image-size base under it, driven on the
// real fields, spins and combos: what a first run, the clipboard and the
// remembered settings propose, how units, spins and constrained typing
// rewrite the fields, what OK hands back and stores.
#include "app/panels/size/file_new_dlg.h"
#include "app/panels/tests/size_dialog_fixture.h"
#include "effects/ty_utilities.h"
#include "platform/settings_file.h"

#include <cmath>

namespace panels_test {
namespace {

using NewImage = SizeDialogFixture;

// Drives the New Image dialog through its real controls and checks what it proposes, how the
// fields rewrite each other and what OK returns and stores. A case first prepares settings, unit
// or clipboard, then runNew opens the dialog with steps that must end it by OK or Cancel. Settings
// live in two places, the settings file and a memory kept for the run: ForgetSettings clears the
// memory, so the next dialog starts from the file as a new run would, and removing the file as
// well gives a first run. The fields show lengths in the chosen unit, while results and stored
// sizes are in pixels.
struct NEW_RESULT {
    INT_PTR answer = 0;
    int32_t width = 0, height = 0, import = 0, overlay = 0;
    Otype type = 0;
    float resolution = 0;
};

// Runs the dialog with the steps (which end it) and reads the result.
NEW_RESULT runNew(const std::function<void(CFileNewDlg &)> &steps)
{
    // The constructor already takes in the stored settings, so a case must write or forget them
    // before calling this.
    CFileNewDlg dialog;
    // Registered before DoModal, which does not return until the steps have ended the dialog.
    whenShown<CFileNewDlg>(steps);
    NEW_RESULT result;
    result.answer = dialog.DoModal();
    // After Cancel the result keeps its zeros.
    if (result.answer == IDOK)
        dialog.GetResult(nullptr, &result.width, &result.height, &result.type, &result.resolution, &result.import,
                         &result.overlay);
    return result;
}

TEST_F(NewImage, FirstRunProposesTheDefaults)
{
    runNew([](CFileNewDlg &d) {
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "256");
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "256");
        EXPECT_EQ(textOf(&d, IDC_SIZE_RESOLUTION), "72.00");
        EXPECT_EQ(comboSelection(&d, IDC_SIZE_UNITS), 0);
        EXPECT_EQ(comboTexts(&d, IDC_SIZE_UNITS),
                  (std::vector<std::string>{"Pixels", "Inches", "cm", "mm", "Points", "Pica"}));
        EXPECT_EQ(comboSelection(&d, IDC_NEW_COLOR_MODE), 0);
        EXPECT_EQ(comboTexts(&d, IDC_NEW_COLOR_MODE), (std::vector<std::string>{"RGB color", "Grayscale"}));
        EXPECT_TRUE(isChecked(&d, IDC_NEW_WHITE));
        EXPECT_FALSE(isChecked(&d, IDC_NEW_CUSTOM));
        EXPECT_TRUE(isChecked(&d, IDC_SIZE_CONSTRAIN));
        // With no image on the clipboard there is nothing to import and no clipboard colour to
        // choose.
        EXPECT_FALSE(isEnabled(&d, IDC_NEW_IMPORT));
        EXPECT_FALSE(isEnabled(&d, IDC_NEW_CLIPBOARD));
        click(&d, IDCANCEL);
    });
}

// Both dimensions must be positive, or neither is used: 0 x 480 proposes 256 x 256, not 256 x 480.
TEST_F(NewImage, AClipboardImageProposesItsSizeOnlyWhenItHasOne)
{
    const struct {
        int32_t width, height;
        const char *shownWidth, *shownHeight;
        bool importable;
    } cases[] = {
        {640, 480, "640", "480", true},
        {0, 480, "256", "256", false},
        {640, -480, "256", "256", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // The OK of the first case stores 640; unless both the file and the memory are cleared,
        // the next case would propose that instead of 256.
        std::remove(SETTINGS_FILE::defaultPath().c_str());
        CFileNewDlg::ForgetSettings();
        putClipboardImage(c.width, c.height);
        const NEW_RESULT result = runNew([&](CFileNewDlg &d) {
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), c.shownWidth);
            EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), c.shownHeight);
            EXPECT_EQ(isEnabled(&d, IDC_NEW_IMPORT), c.importable);
            EXPECT_EQ(isEnabled(&d, IDC_NEW_CLIPBOARD), c.importable);
            // A usable clipboard image turns the constraint off; the default proposal has it on.
            EXPECT_EQ(isChecked(&d, IDC_SIZE_CONSTRAIN), !c.importable);
            if (c.importable)
                click(&d, IDC_NEW_IMPORT);
            click(&d, IDOK);
        });
        EXPECT_EQ(result.answer, IDOK);
        EXPECT_EQ(result.import, c.importable ? 1 : 0);
        EXPECT_EQ(result.width, c.importable ? c.width : 256);
    }
}

TEST_F(NewImage, UnitsConvertOnlyBetweenLengthsAndKeepUntouchedPixels)
{
    // The number is the index in the unit list, so 1 is inches: 256 pixels at 72 ppi open as 256 /
    // 72 = 3.556.
    setUnitPreference(1);
    const NEW_RESULT result = runNew([](CFileNewDlg &d) {
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "3.556");
        // Points are pixels: nothing converts, only the precision moves.
        choose(&d, IDC_SIZE_UNITS, 0);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "256");
        choose(&d, IDC_SIZE_UNITS, 4);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "256");
        EXPECT_EQ(d.m_widthEdit.m_nPrecision, 0);
        choose(&d, IDC_SIZE_UNITS, 1);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "3.556");
        EXPECT_EQ(d.m_widthEdit.m_nPrecision, 3);
        // The limits are one pixel and 30001 pixels expressed in the unit, here about 0.014 and
        // 416.68 inches.
        EXPECT_FLOAT_EQ(d.m_widthEdit.m_fMin, 1.0f / 72.0f);
        EXPECT_FLOAT_EQ(d.m_widthEdit.m_fMax, 30001.0f / 72.0f);
        click(&d, IDOK);
    });
    EXPECT_EQ(result.width, 256);
    EXPECT_EQ(result.height, 256);
}

// 71 pixels show as 0.986 in at 72 ppi, which is 70.99 pixels: an
// untouched field gives back its 71, a typed 0.986 rounds to it.
TEST_F(NewImage, LengthsComeBackAsTheNearestPixel)
{
    setUnitPreference(1);
    writeSetting("FileNewDlg", "Resolution", "72.00");
    writeSetting("FileNewDlg", "Width", "71");
    writeSetting("FileNewDlg", "Height", "71");
    // Turns the constraint off, so that typing the width leaves the height an untouched field.
    writeSetting("FileNewDlg", "Proportion", "0");
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        const NEW_RESULT result = runNew([typed](CFileNewDlg &d) {
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "0.986");
            if (typed)
                retype(&d, IDC_SIZE_WIDTH, "0.986");
            click(&d, IDOK);
        });
        // Cutting off the fraction instead of rounding would give 70 for the typed width.
        EXPECT_EQ(result.width, 71);
        EXPECT_EQ(result.height, 71);
    }
}

// The step is added to the number shown, not to the exact pixel count: 3.556 + 1/72 = 3.5699 shows
// as 3.570, whereas 257 / 72 would show as 3.569. In centimetres the step is 2.54 / 72 = 0.035,
// which takes 9.03 to 9.07.
TEST_F(NewImage, OneSpinClickIsOnePixelInTheUnit)
{
    const struct {
        int unit;
        const char *before, *after;
    } cases[] = {
        {0, "256", "257"},
        {1, "3.556", "3.570"},
        {2, "9.03", "9.07"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        CFileNewDlg::ForgetSettings();
        setUnitPreference(c.unit);
        runNew([&](CFileNewDlg &d) {
            // With the constraint on, the height would follow the spin and could not stay at its
            // old text.
            click(&d, IDC_SIZE_CONSTRAIN);
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), c.before);
            spin(&d, IDC_SIZE_WIDTH_SPIN, +1);
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), c.after);
            EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), c.before);
            click(&d, IDCANCEL);
        });
    }
    // At its minimum a field in inches shows 1/72 in.
    CFileNewDlg::ForgetSettings();
    setUnitPreference(1);
    writeSetting("FileNewDlg", "Resolution", "72.00");
    writeSetting("FileNewDlg", "Width", "2");
    writeSetting("FileNewDlg", "Proportion", "0");
    const NEW_RESULT result = runNew([](CFileNewDlg &d) {
        spin(&d, IDC_SIZE_WIDTH_SPIN, -1);
        // The first click goes from 0.028 to 0.014, the second is held at the minimum; unlimited,
        // it would come to about zero. On OK, 0.014 x 72 = 1.008 gives one pixel.
        spin(&d, IDC_SIZE_WIDTH_SPIN, -1);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "0.014");
        click(&d, IDOK);
    });
    EXPECT_EQ(result.width, 1);
}

TEST_F(NewImage, ConstrainedTypingPastTheOthersBoundPullsBothBack)
{
    // No Proportion is stored, so the constraint keeps its default, on, with a ratio of 200 to
    // 300.
    writeSetting("FileNewDlg", "Resolution", "72.00");
    writeSetting("FileNewDlg", "Width", "200");
    writeSetting("FileNewDlg", "Height", "300");
    runNew([](CFileNewDlg &d) {
        retype(&d, IDC_SIZE_WIDTH, "400");
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "600");
        // The height would have to be 45000. It stops at its bound of 30001, and the width is
        // recomputed from it: 30001 x 200 / 300 = 20000.67, shown as 20001.
        retype(&d, IDC_SIZE_WIDTH, "30000");
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "30001");
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "20001");
        click(&d, IDCANCEL);
    });
}

// Expected values come from the same estimate the library offers, once with its last argument
// FALSE and once TRUE, with the fraction cut off. The sizes include the smallest and the largest
// width a field takes, and colour mode 0 stands for type 1, mode 1 for type 13.
TEST_F(NewImage, MemoryLabelsFollowTheEstimateAndTheColourMode)
{
    const struct {
        const char *width, *height;
        int mode;
        Otype type;
    } cases[] = {
        {"256", "256", 0, 1},
        {"640", "480", 1, 13},
        {"1", "1", 0, 1},
        {"30001", "7", 1, 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        runNew([&](CFileNewDlg &d) {
            // Every round opens with the constraint on, because the one before it was cancelled
            // and stored nothing; this click therefore always turns it off.
            click(&d, IDC_SIZE_CONSTRAIN);
            choose(&d, IDC_NEW_COLOR_MODE, c.mode);
            retype(&d, IDC_SIZE_WIDTH, c.width);
            retype(&d, IDC_SIZE_HEIGHT, c.height);
            TY_UTILITIES utilities;
            const int32_t w = std::atoi(c.width), h = std::atoi(c.height);
            EXPECT_EQ(textOf(&d, IDC_SIZE_NEW_KB),
                      std::to_string(int64_t(utilities.estimateMemoryKB(w, h, c.type, FALSE))));
            EXPECT_EQ(textOf(&d, IDC_SIZE_NEW_KB2),
                      std::to_string(int64_t(utilities.estimateMemoryKB(w, h, c.type, TRUE))));
            click(&d, IDCANCEL);
        });
    }
}

// 30001 x 30001 RGB is about 5 GB: in 32-bit bytes the estimate wraps to
// about 1 GB and would pass.
TEST_F(NewImage, AnOversizedPictureIsRefusedAndTheDialogStays)
{
    bool stayed = false;
    const NEW_RESULT result = runNew([&](CFileNewDlg &d) {
        click(&d, IDC_SIZE_CONSTRAIN);
        retype(&d, IDC_SIZE_WIDTH, "30001");
        retype(&d, IDC_SIZE_HEIGHT, "30001");
        // Queued before the click, since the refusal asks its question while that click is still
        // being handled.
        AfxScriptAnswer("dialog", "ok");
        click(&d, IDOK);
        stayed = d.IsWindowVisible() != FALSE;
        // The same dialog must still accept a size that fits.
        retype(&d, IDC_SIZE_WIDTH, "10000");
        retype(&d, IDC_SIZE_HEIGHT, "10000");
        click(&d, IDOK);
    });
    EXPECT_TRUE(stayed);
    // Exactly one such message: the second OK passes without complaint.
    EXPECT_EQ(messagesSaying("Oversized document (about 5"), 1);
    EXPECT_EQ(result.answer, IDOK);
    EXPECT_EQ(result.width, 10000);
    // The accepted width is stored, not the refused 30001.
    EXPECT_EQ(setting("FileNewDlg", "Width"), "10000");
}

TEST_F(NewImage, AcceptedSettingsAreRememberedAndTheUnitAdopted)
{
    const NEW_RESULT first = runNew([](CFileNewDlg &d) {
        click(&d, IDC_SIZE_CONSTRAIN);
        retype(&d, IDC_SIZE_WIDTH, "640");
        retype(&d, IDC_SIZE_HEIGHT, "480");
        choose(&d, IDC_NEW_COLOR_MODE, 1);
        // The sizes were typed as pixels and are now shown in centimetres; OK must still return
        // and store 640, not the 22.58 in the field.
        choose(&d, IDC_SIZE_UNITS, 2);
        click(&d, IDOK);
    });
    EXPECT_EQ(first.answer, IDOK);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    EXPECT_EQ(first.type, 13);
    EXPECT_EQ(setting("Apps", "Unit"), "2");
    // Listeners are told of the adopted unit once.
    EXPECT_EQ(link.unitsHeard, std::vector<int>{2});
    EXPECT_EQ(setting("FileNewDlg", "Resolution"), "72.00");
    EXPECT_EQ(setting("FileNewDlg", "Width"), "640");
    EXPECT_EQ(setting("FileNewDlg", "ColorMode"), "1");
    EXPECT_EQ(setting("FileNewDlg", "Proportion"), "0");
    EXPECT_EQ(setting("FileNewDlg", "ColorR"), "1.000000");
    // The next dialog of the run, and one of the next run, start there.
    for (bool nextRun : {false, true}) {
        // The first round starts from the memory of the run, the second from the file alone; both
        // must propose the same.
        SCOPED_TRACE(nextRun);
        if (nextRun)
            CFileNewDlg::ForgetSettings();
        runNew([](CFileNewDlg &d) {
            EXPECT_EQ(comboSelection(&d, IDC_SIZE_UNITS), 2);
            // 640 x 2.54 / 72 = 22.578, with two decimals in centimetres.
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "22.58");
            EXPECT_EQ(comboSelection(&d, IDC_NEW_COLOR_MODE), 1);
            EXPECT_FALSE(isChecked(&d, IDC_SIZE_CONSTRAIN));
            click(&d, IDCANCEL);
        });
    }
    // The cancelled dialogs above announce no unit.
    EXPECT_EQ(link.unitsHeard, std::vector<int>{2});
}

// Stored values outside their domain are ignored one by one; without a
// resolution the whole section is.
TEST_F(NewImage, StoredSettingsOutsideTheirDomainAreIgnored)
{
    // The first two rows belong together: the same width and mode are dropped without a resolution
    // and taken with one. In the third, the resolution of 72 is good and each other value falls
    // back by itself; the last shows a lone Proportion of 0 being honoured.
    const struct {
        const char *name;
        std::vector<std::pair<const char *, const char *>> stored;
        const char *width, *resolution;
        bool constrain;
        int mode;
    } cases[] = {
        {"no resolution", {{"Width", "500"}, {"ColorMode", "1"}}, "256", "72.00", true, 0},
        {"all good", {{"Resolution", "150.00"}, {"Width", "500"}, {"ColorMode", "1"}}, "500", "150.00", true, 1},
        {"out of domain", {{"Resolution", "72"}, {"Width", "0"}, {"Proportion", "2"}, {"ColorMode", "5"}},
         "256", "72.00", true, 0},
        {"flags", {{"Resolution", "72"}, {"Proportion", "0"}}, "256", "72.00", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed too, or values written for an earlier row would still be found by
        // the next.
        std::remove(SETTINGS_FILE::defaultPath().c_str());
        CFileNewDlg::ForgetSettings();
        for (const auto &[name, value] : c.stored)
            writeSetting("FileNewDlg", name, value);
        runNew([&](CFileNewDlg &d) {
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), c.width);
            EXPECT_EQ(textOf(&d, IDC_SIZE_RESOLUTION), c.resolution);
            EXPECT_EQ(isChecked(&d, IDC_SIZE_CONSTRAIN), c.constrain);
            EXPECT_EQ(comboSelection(&d, IDC_NEW_COLOR_MODE), c.mode);
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(NewImage, AStoredColourIsTakenOnlyWhenEveryComponentIsAFraction)
{
    const struct {
        const char *red;
        float expected;
    } cases[] = {{"0.250000", 0.25f}, {"1.5", 1.0f}, {"", 1.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.red);
        CFileNewDlg::ForgetSettings();
        writeSetting("FileNewDlg", "Resolution", "72.00");
        writeSetting("FileNewDlg", "BGColorOpt", "1");
        writeSetting("FileNewDlg", "ColorR", c.red);
        writeSetting("FileNewDlg", "ColorG", "0.5");
        writeSetting("FileNewDlg", "ColorB", "0.5");
        CFileNewDlg dialog;
        EXPECT_FLOAT_EQ(dialog.m_red, c.expected);
        // The background choice is read separately and survives a rejected colour.
        EXPECT_EQ(dialog.m_nBackground, 1);
    }
}

} // namespace
} // namespace panels_test

namespace panels_test {
namespace {

// At 144 ppi a length in inches reaches the 30001-pixel bound at half the
// inches it did at 72: a width of 300 in (43200 pixels) is pulled back.
TEST_F(NewImage, LengthLimitsFollowAResolutionChange)
{
    setUnitPreference(1);
    bool stayed = false;
    std::string corrected;
    const NEW_RESULT result = runNew([&](CFileNewDlg &d) {
        click(&d, IDC_SIZE_CONSTRAIN);
        retype(&d, IDC_SIZE_RESOLUTION, "144");
        // The limit moves as soon as the resolution is typed, from 416.68 to 208.34 inches. Had it
        // stayed, the 300 typed next would have passed as a valid length.
        EXPECT_FLOAT_EQ(d.m_widthEdit.m_fMax, 30001.0f / 144.0f);
        retype(&d, IDC_SIZE_WIDTH, "300");
        AfxScriptAnswer("dialog", "ok");
        click(&d, IDOK);
        stayed = d.IsWindowVisible() != FALSE;
        // Read before Cancel: the refused OK has already put the bound, 30001 / 144 = 208.340,
        // into the field.
        corrected = textOf(&d, IDC_SIZE_WIDTH);
        click(&d, IDCANCEL);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(corrected, "208.340");
    // The dialog ended by the later Cancel, so the OK before it did not close it.
    EXPECT_EQ(result.answer, IDCANCEL);
}

} // namespace
} // namespace panels_test
