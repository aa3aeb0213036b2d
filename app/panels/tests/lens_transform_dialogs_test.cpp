// The lens transform dialogs on their real edits, spins, radio and picture
// buttons: what each OK hands the program to perform (an angle, an axis, a
// shear, a distance, a position or displacement, a size or factors), what
// each opens on, and the range checks that keep a dialog open.
#include "app/controls/number_text.h"
#include "app/panels/size/angle_dialogs.h"
#include "app/panels/size/move_scale_lens_dialogs.h"
#include "app/panels/size/skew_lens_dialog.h"
#include "app/panels/tests/size_dialog_fixture.h"

namespace panels_test {
namespace {

using LensDialogs = SizeDialogFixture;

// The steps are registered before DoModal, which does not return until the dialog closes, so they
// must end by closing it with OK or Cancel. D has to be named at the call, since it cannot be
// deduced from a lambda passed as a std::function.
template <typename D>
INT_PTR runLens(const std::function<void(D &)> &steps)
{
    whenShown<D>(steps);
    D dialog;
    return dialog.DoModal();
}

// Return in the dialog: OK without moving the focus out of the edit, so
// that only OK's own check can stop it.
void pressReturn(const CWnd *dialog, UINT id)
{
    QTest::keyClick(itemOf(dialog, id), Qt::Key_Return);
    process();
}

// Checks that exactly one operation was recorded, so a test that loops over cases clears
// link.operations before each one. The ASSERT leaves just this helper, not the calling test, but
// it keeps operations[0] from being read in an empty list.
void expectOperation(const std::vector<RECORDED_OP> &operations, const char *kind, float a, float b)
{
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].kind, kind);
    EXPECT_NEAR(operations[0].a, a, 1e-3);
    EXPECT_NEAR(operations[0].b, b, 1e-3);
}

// A typed angle a is handed as -a when it is 0 or more and as -360 - a when it is negative, so the
// result stays between -360 and 0: 90 gives -90, while -90 gives -360 + 90 = -270. Both 180 and
// -180 end at -180.
TEST_F(LensDialogs, RotateHandsTheNegatedTurn)
{
    const struct {
        const char *typed;
        float degrees;
    } cases[] = {{"90", -90}, {"-90", -270}, {"0", 0}, {"180", -180}, {"-180", -180}, {"-1", -359}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        link.operations.clear();
        float dial = -1;
        EXPECT_EQ(runLens<CRotateLensDialog>([&](CRotateLensDialog &d) {
                      retype(&d, IDC_ROTATE_LENS_ANGLE, c.typed);
                      dial = d.m_dial.GetAngle();
                      click(&d, IDOK);
                  }),
                  IDOK);
        EXPECT_FLOAT_EQ(dial, float(std::atoi(c.typed)));
        expectOperation(link.operations, "rotate", c.degrees, 0);
    }
}

TEST_F(LensDialogs, AnAngleOutOfRangeIsCorrectedAndTheDialogStays)
{
    bool stayed = false;
    std::string corrected;
    float dial = 0;
    runLens<CRotateLensDialog>([&](CRotateLensDialog &d) {
        retype(&d, IDC_ROTATE_LENS_ANGLE, "200");
        // The answer is queued before the key is pressed, because the range message comes up
        // inside pressReturn and has to be answered there.
        AfxScriptAnswer("dialog", "ok");
        pressReturn(&d, IDC_ROTATE_LENS_ANGLE);
        stayed = d.IsWindowVisible() != FALSE;
        corrected = textOf(&d, IDC_ROTATE_LENS_ANGLE);
        dial = d.m_dial.GetAngle();
        // The corrected 180 must pass this second OK without a message, which is why one message
        // in all is expected below.
        click(&d, IDOK);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(corrected, "180");
    EXPECT_FLOAT_EQ(dial, 180.0f);
    EXPECT_EQ(messagesSaying("Value out of range"), 1);
    expectOperation(link.operations, "rotate", -180, 0);
}

TEST_F(LensDialogs, CancelPerformsNothing)
{
    EXPECT_EQ(runLens<CRotateLensDialog>([](CRotateLensDialog &d) {
                  retype(&d, IDC_ROTATE_LENS_ANGLE, "45");
                  click(&d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(runLens<CSkewLensDialog>([](CSkewLensDialog &d) { click(&d, IDCANCEL); }), IDCANCEL);
    EXPECT_TRUE(link.operations.empty());
}

TEST_F(LensDialogs, FlipHandsTheAxisOfTheChoice)
{
    // The two fixed choices are turns of the same kind as in the rotate dialog: horizontal is 90
    // degrees and is handed as -90, vertical is 0. A custom angle follows the same rule, 45 to -45
    // and -90 to -270.
    const struct {
        const char *name;
        UINT choice;
        const char *typed;  // in the Custom field
        float degrees;
        bool editable;
    } cases[] = {
        {"horizontal", IDC_FLIP_HORIZONTAL, nullptr, -90, false},
        {"vertical", IDC_FLIP_VERTICAL, nullptr, 0, false},
        {"custom 45", IDC_FLIP_CUSTOM, "45", -45, true},
        {"custom -90", IDC_FLIP_CUSTOM, "-90", -270, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.operations.clear();
        // Both flags start as the opposite of what is expected, so the checks fail if the steps
        // did not run.
        bool editable = !c.editable, spinShown = !c.editable;
        runLens<CFlipLensDialog>([&](CFlipLensDialog &d) {
            EXPECT_EQ(textOf(&d, IDC_FLIP_ANGLE), "90");
            EXPECT_FALSE(isEnabled(&d, IDC_FLIP_ANGLE));
            // A custom axis first, so that a fixed one must put its own back.
            click(&d, IDC_FLIP_CUSTOM);
            retype(&d, IDC_FLIP_ANGLE, "30");
            click(&d, c.choice);
            if (c.typed != nullptr)
                retype(&d, IDC_FLIP_ANGLE, c.typed);
            editable = isEnabled(&d, IDC_FLIP_ANGLE);
            spinShown = isShown(&d, IDC_FLIP_SPIN);
            click(&d, IDOK);
        });
        EXPECT_EQ(editable, c.editable);
        EXPECT_EQ(spinShown, c.editable);
        expectOperation(link.operations, "flip", c.degrees, 0);
    }
}

TEST_F(LensDialogs, SkewHandsOneFactorInTheChosenDirection)
{
    // Directions 0 and 1 shear along x, with a minus and a plus, and 2 and 3 along y, with a plus
    // and a minus; the other factor stays 0. The expected size is about amount / 100, so 50 gives
    // 0.5001 and 100 gives 1.
    const struct {
        int direction;
        const char *amount;
        float x, y;
    } cases[] = {
        {0, "100", -1.0f, 0}, {1, "1", 0.0101f, 0}, {2, "50", 0, 0.5001f}, {3, "10", 0, -0.1001f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.direction);
        link.operations.clear();
        std::vector<bool> pushed;
        runLens<CSkewLensDialog>([&](CSkewLensDialog &d) {
            EXPECT_EQ(d.m_nDirection, 0);
            EXPECT_EQ(textOf(&d, IDC_SKEW_AMOUNT), "1");
            // The four picture buttons have consecutive ids, so direction n is the first id plus
            // n.
            click(&d, IDC_SKEW_FIRST_DIRECTION + UINT(c.direction));
            for (CButton &button : d.m_buttons)
                pushed.push_back((button.GetState() & BST_PUSHED) != 0);
            retype(&d, IDC_SKEW_AMOUNT, c.amount);
            click(&d, IDOK);
        });
        ASSERT_EQ(pushed.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pushed[std::size_t(i)], i == c.direction) << i;
        expectOperation(link.operations, "shear", c.x, c.y);
    }
}

TEST_F(LensDialogs, ExpandContractOpensInPixelsAtFiveAndHandsWholePixels)
{
    // Lengths convert at 72 pixels to the inch, so 0.5 in is 36 pixels. The unit numbers here are
    // 0 for pixels, 1 for inches, 2 for centimetres and 3 for millimetres, and the one chosen is
    // what OK stores as the Unit setting.
    const struct {
        const char *name;
        UINT choice;
        int unit;  // chosen in the dialog
        const char *typed;
        const char *kind;
        float pixels;
        const char *unitAfter;
    } cases[] = {
        {"as opened", IDC_EXPAND, 0, nullptr, "expand", 5, "0"},
        {"contract 12", IDC_CONTRACT, 0, "12", "contract", 12, "0"},
        {"half an inch", IDC_EXPAND, 1, "0.5", "expand", 36, "1"},
        {"five pixels in cm", IDC_CONTRACT, 2, nullptr, "contract", 5, "2"},
        {"spun in mm", IDC_EXPAND, 3, nullptr, "expand", 5, "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.operations.clear();
        // Inches are preferred, yet the dialog has to open in pixels. The preference is set again
        // in each round because the OK of the round before stored its own unit.
        setUnitPreference(1);
        std::string opened, converted;
        int openedUnit = -1;
        runLens<CExpandContractDialog>([&](CExpandContractDialog &d) {
            opened = textOf(&d, IDC_EXPAND_DISTANCE);
            openedUnit = comboSelection(&d, IDC_EXPAND_UNITS);
            click(&d, c.choice);
            choose(&d, IDC_EXPAND_UNITS, c.unit);
            converted = textOf(&d, IDC_EXPAND_DISTANCE);
            if (c.unit == 3) {
                spin(&d, IDC_EXPAND_SPIN, +1);
                spin(&d, IDC_EXPAND_SPIN, -1);
            }
            if (c.typed != nullptr)
                retype(&d, IDC_EXPAND_DISTANCE, c.typed);
            click(&d, IDOK);
        });
        EXPECT_EQ(opened, "5");
        EXPECT_EQ(openedUnit, 0);
        // 5 / 72 * 2.54 is 0.176 cm, shown as 0.18. Even read back from the text that is 5.10
        // pixels, and the nearest whole pixel is still 5.
        if (c.unit == 2) {
            EXPECT_EQ(converted, "0.18");
        }
        expectOperation(link.operations, c.kind, c.pixels, 0);
        EXPECT_EQ(setting("Apps", "Unit"), c.unitAfter);
    }
}

// A distance is checked on OK against the unit's own bounds (1 to 1000
// pixels): 900 inches would be 64,800 pixels.  A length comes back as the
// nearest pixel: the largest in inches, 13.888, is 999.94 pixels.
TEST_F(LensDialogs, ExpandContractChecksTheDistanceInItsUnit)
{
    // The bound in inches is cut, not rounded: 1000 / 72 is 13.8889, and 13.889 would be 1000.008
    // pixels, just over the limit. In pixels, 0 is raised to the lower bound of 1.
    const struct {
        int unit;
        const char *typed, *corrected;
        float pixels;
    } cases[] = {{1, "900", "13.888", 1000}, {0, "0", "1", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        link.operations.clear();
        AfxScriptReset();
        bool stayed = false;
        std::string corrected;
        runLens<CExpandContractDialog>([&](CExpandContractDialog &d) {
            choose(&d, IDC_EXPAND_UNITS, c.unit);
            retype(&d, IDC_EXPAND_DISTANCE, c.typed);
            AfxScriptAnswer("dialog", "ok");
            pressReturn(&d, IDC_EXPAND_DISTANCE);
            stayed = d.IsWindowVisible() != FALSE;
            corrected = textOf(&d, IDC_EXPAND_DISTANCE);
            click(&d, IDOK);
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(corrected, c.corrected);
        EXPECT_EQ(messagesSaying("Value out of range"), 1);
        expectOperation(link.operations, "expand", c.pixels, 0);
    }
}

TEST_F(LensDialogs, MoveHandsAPositionOrADisplacementInWholePixels)
{
    // A position is shown relative to the rulers, which take up 19 pixels: 40 appears as 21 and OK
    // adds the 19 back, so a typed 0, 0 is handed as 19, 19. A displacement has no origin, so 10
    // stays 10 with rulers too.
    const struct {
        const char *name;
        int unitPreference;
        bool rulers, selection, by;
        const char *x, *y;  // typed into the mode's fields; null: as opened
        int spins;          // clicks up on the dx spin
        const char *kind;
        float px, py;
    } cases[] = {
        {"to, as opened", 0, false, true, false, nullptr, nullptr, 0, "move to", 40, 25},
        {"to, as opened with rulers", 0, true, true, false, nullptr, nullptr, 0, "move to", 40, 25},
        {"to the origin with rulers", 0, true, true, false, "0", "0", 0, "move to", 19, 19},
        {"to, no selection", 0, false, false, false, nullptr, nullptr, 0, "move to", 0, 0},
        {"to, in inches as opened", 1, false, true, false, nullptr, nullptr, 0, "move to", 40, 25},
        {"by 10 with rulers", 0, true, true, true, "10", "0", 0, "move by", 10, 0},
        {"by -5, 7", 0, false, true, true, "-5", "7", 0, "move by", -5, 7},
        // 71 pixels are 0.986 in, which is 70.99 pixels.
        {"by 0.986 in", 1, false, true, true, "0.986", "0", 0, "move by", 71, 0},
        {"by two spin clicks in inches", 1, false, true, true, nullptr, nullptr, 2, "move by", 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.operations.clear();
        setUnitPreference(c.unitPreference);
        link.rulersShown = c.rulers;
        if (c.selection) {
            const float box[4] = {40, 25, 140, 85};
            std::copy(box, box + 4, link.selection);
        } else {
            // A right edge of -1 is enough to mean no selection. The left and top still hold 40
            // and 25 from the cases before, and the dialog must hand 0, 0 all the same.
            link.selection[2] = -1;
        }
        std::string shownX;
        bool dxEnabled = false, xEnabled = true;
        runLens<CMoveLensDialog>([&](CMoveLensDialog &d) {
            // This dialog uses the size fields for the position: the width id holds x and the
            // height id holds y.
            shownX = textOf(&d, IDC_SIZE_WIDTH);
            EXPECT_TRUE(isChecked(&d, IDC_MOVE_TO));
            EXPECT_FALSE(isEnabled(&d, IDC_MOVE_DX));
            if (c.by)
                click(&d, IDC_MOVE_BY);
            dxEnabled = isEnabled(&d, IDC_MOVE_DX);
            xEnabled = isEnabled(&d, IDC_SIZE_WIDTH);
            const UINT xId = c.by ? UINT(IDC_MOVE_DX) : UINT(IDC_SIZE_WIDTH);
            const UINT yId = c.by ? UINT(IDC_MOVE_DY) : UINT(IDC_SIZE_HEIGHT);
            if (c.x != nullptr) {
                retype(&d, xId, c.x);
                retype(&d, yId, c.y);
            }
            // A spin click is worth one pixel in inches as well: two clicks give about 0.028 in,
            // which is handed as 2 pixels. dy is left as it opened and comes out as 0.
            for (int i = 0; i < c.spins; ++i)
                spin(&d, IDC_MOVE_DX_SPIN, +1);
            click(&d, IDOK);
        });
        // The x the field should open on, in pixels: 40, less 19 with rulers, or 0 without a
        // selection. In inches it is divided by 72 and shown with three decimals, so 40 becomes
        // 0.556, which is 40.03 pixels and goes back to 40.
        const float shownPixels = c.selection ? 40.0f - (c.rulers ? 19.0f : 0.0f) : 0.0f;
        EXPECT_EQ(shownX, c.unitPreference == 1 ? number_text::printReal(shownPixels / 72.0, 3)
                                                : std::to_string(int(shownPixels)));
        EXPECT_EQ(dxEnabled, c.by);
        EXPECT_EQ(xEnabled, !c.by);
        expectOperation(link.operations, c.kind, c.px, c.py);
    }
}

TEST_F(LensDialogs, ScaleHandsATargetSizeOrFactorsWithinTheSideLimit)
{
    // The selection is 400 by 300 and a scaled side may not pass 32767 pixels. A factor of 100 in
    // x would give 40000, so it is cut to 32767 / 400 = 81.92 when constrained and to a whole 81
    // when not; 100 in y gives 30000 and stays. Scaling in hands the reciprocal, 2 as 0.5 and 4 as
    // 0.25.
    const struct {
        const char *name;
        int unitPreference;
        bool relative, out, constrain;
        const char *first, *second;  // width and height, or factor x and y; null: as opened
        const char *kind;
        float a, b;
    } cases[] = {
        {"absolute as opened", 0, false, false, false, nullptr, nullptr, "scale to", 400, 300},
        {"absolute as opened in inches", 1, false, false, false, nullptr, nullptr, "scale to", 400, 300},
        // 1.382 in at 72 ppi are 99.504 pixels.
        {"absolute 99.5 pixels", 1, false, false, false, "1.382", "1", "scale to", 100, 72},
        {"relative in", 0, true, false, false, "2", "4", "scale by", 0.5f, 0.25f},
        {"relative out, constrained", 0, true, true, true, "100", nullptr, "scale by", 32767.0f / 400, 32767.0f / 400},
        {"relative out", 0, true, true, false, "100", "100", "scale by", 81, 100},
        {"relative out within the limit", 0, true, true, false, "3", "50", "scale by", 3, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.operations.clear();
        setUnitPreference(c.unitPreference);
        const float box[4] = {10, 20, 410, 320};
        std::copy(box, box + 4, link.selection);
        runLens<CScaleLensDialog>([&](CScaleLensDialog &d) {
            EXPECT_EQ(textOf(&d, IDC_SCALE_FACTOR_X), "2.00");
            EXPECT_FALSE(isEnabled(&d, IDC_SCALE_FACTOR_X));
            // The dialog opens with the constrain state of the one before it, so the box is
            // brought to the wanted state instead of being clicked blindly.
            if (isChecked(&d, IDC_SIZE_CONSTRAIN) != c.constrain)
                click(&d, IDC_SIZE_CONSTRAIN);
            if (c.relative) {
                click(&d, IDC_SCALE_RELATIVE);
                EXPECT_TRUE(isEnabled(&d, IDC_SCALE_FACTOR_X));
                EXPECT_FALSE(isEnabled(&d, IDC_SIZE_WIDTH));
                click(&d, c.out ? IDC_SCALE_OUT : IDC_SCALE_IN);
            }
            const UINT first = c.relative ? UINT(IDC_SCALE_FACTOR_X) : UINT(IDC_SIZE_WIDTH);
            const UINT second = c.relative ? UINT(IDC_SCALE_FACTOR_Y) : UINT(IDC_SIZE_HEIGHT);
            if (c.first != nullptr)
                retype(&d, first, c.first);
            if (c.second != nullptr)
                retype(&d, second, c.second);
            // Just x was typed; y follows it because of the constraint. The field still says
            // 100.00 here, so the side limit comes in at OK and not while typing.
            if (c.constrain && c.relative) {
                EXPECT_EQ(textOf(&d, IDC_SCALE_FACTOR_Y), "100.00");
            }
            click(&d, IDOK);
        });
        expectOperation(link.operations, c.kind, c.a, c.b);
    }
}

// The first dialog is cancelled, and the constrain box must still open checked in the second: its
// state is kept apart from the operation. With it on, a 100 by 50 selection typed to a width of
// 300 gets a height of 150.
TEST_F(LensDialogs, ScaleRemembersConstrainForTheRun)
{
    link.selection[0] = 0;
    link.selection[1] = 0;
    link.selection[2] = 100;
    link.selection[3] = 50;
    runLens<CScaleLensDialog>([](CScaleLensDialog &d) {
        if (!isChecked(&d, IDC_SIZE_CONSTRAIN))
            click(&d, IDC_SIZE_CONSTRAIN);
        click(&d, IDCANCEL);
    });
    bool constrained = false;
    std::string height;
    runLens<CScaleLensDialog>([&](CScaleLensDialog &d) {
        constrained = isChecked(&d, IDC_SIZE_CONSTRAIN);
        retype(&d, IDC_SIZE_WIDTH, "300");
        height = textOf(&d, IDC_SIZE_HEIGHT);
        // Switched off again so that the remembered state does not reach the tests that follow;
        // the 150 already worked out must survive the click.
        click(&d, IDC_SIZE_CONSTRAIN);
        click(&d, IDOK);
    });
    EXPECT_TRUE(constrained);
    EXPECT_EQ(height, "150");
    expectOperation(link.operations, "scale to", 300, 150);
}


TEST_F(LensDialogs, MoveByFollowsAUnitSwitch)
{
    // The steps run one after the other in the same dialog, so each conversion starts from the
    // result of the last. 72 pixels are 1 in and 2.54 cm, and unit 4 counts 72 to the inch as
    // pixels do.
    const struct {
        int unit;
        const char *dx, *dy;
    } steps[] = {{1, "1.000", "-0.500"}, {4, "72", "-36"}, {0, "72", "-36"}, {2, "2.54", "-1.27"}};
    std::vector<std::pair<std::string, std::string>> shown;
    runLens<CMoveLensDialog>([&](CMoveLensDialog &d) {
        click(&d, IDC_MOVE_BY);
        retype(&d, IDC_MOVE_DX, "72");
        retype(&d, IDC_MOVE_DY, "-36");
        for (const auto &step : steps) {
            choose(&d, IDC_SIZE_UNITS, step.unit);
            shown.emplace_back(textOf(&d, IDC_MOVE_DX), textOf(&d, IDC_MOVE_DY));
        }
        click(&d, IDOK);
    });
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].first, steps[i].dx) << steps[i].unit;
        EXPECT_EQ(shown[i].second, steps[i].dy) << steps[i].unit;
    }
    expectOperation(link.operations, "move by", 72, -36);
    EXPECT_EQ(setting("Apps", "Unit"), "2");
}

TEST_F(LensDialogs, ScaleFactorsFollowEachOtherOnceConstrained)
{
    const float box[4] = {0, 0, 400, 300};
    std::copy(box, box + 4, link.selection);
    std::vector<std::string> seen;
    runLens<CScaleLensDialog>([&](CScaleLensDialog &d) {
        // Off first, whatever an earlier dialog left, so that the 3 typed for y does not reach x,
        // which stays at its opening 2.00.
        if (isChecked(&d, IDC_SIZE_CONSTRAIN))
            click(&d, IDC_SIZE_CONSTRAIN);
        click(&d, IDC_SCALE_RELATIVE);
        click(&d, IDC_SCALE_OUT);
        retype(&d, IDC_SCALE_FACTOR_Y, "3");
        seen.push_back(textOf(&d, IDC_SCALE_FACTOR_X));
        // On: the factor typed last is copied to the other.
        click(&d, IDC_SIZE_CONSTRAIN);
        seen.push_back(textOf(&d, IDC_SCALE_FACTOR_X));
        spin(&d, IDC_SCALE_FACTOR_X_SPIN, +1);
        seen.push_back(textOf(&d, IDC_SCALE_FACTOR_X));
        seen.push_back(textOf(&d, IDC_SCALE_FACTOR_Y));
        click(&d, IDOK);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"2.00", "3.00", "4.00", "4.00"}));
    expectOperation(link.operations, "scale by", 4, 4);
}

// A library error after performing, or after the unit's broadcast, is
// shown and cleared; after the broadcast nothing is performed.
TEST_F(LensDialogs, ALibraryErrorIsShownAndEndsTheCommand)
{
    const struct {
        const char *name;
        bool failPerform, failUnit;
        size_t performed;
        const char *shown;
    } cases[] = {
        {"perform", true, false, 1, "the lenses cannot be changed"},
        {"unit broadcast", false, true, 0, "the documents cannot hear the unit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AfxScriptReset();
        link.operations.clear();
        link.failPerform = c.failPerform;
        link.failUnitChange = c.failUnit;
        // Set back to 0 in each round: the choice of unit 3 below must be a change for there to be
        // a broadcast, and the first round may have stored 3 already.
        setUnitPreference(0);
        runLens<CScaleLensDialog>([](CScaleLensDialog &d) {
            choose(&d, IDC_SIZE_UNITS, 3);
            click(&d, IDOK);
        });
        EXPECT_EQ(link.operations.size(), c.performed);
        int boxes = 0;
        for (const std::string &line : AfxScriptAsked())
            boxes += line.rfind("msgbox", 0) == 0 && line.find(c.shown) != std::string::npos ? 1 : 0;
        EXPECT_EQ(boxes, 1);
        EXPECT_FALSE(errorPending());
    }
}

} // namespace
} // namespace panels_test
