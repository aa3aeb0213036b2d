// The Lens Setup dialog on its real controls: the fields it opens with,
// the rows each spread type leaves live, the edge softening that lifts the
// shadow's softness and bounds it on OK, the values OK reads back, the
// wheel and the shadow edits kept in step both ways, the shadow colour the
// wheel draws with, the mask removal question and the shadow preview.
#include "app/lens_dialogs/lens_setup_dialog.h"
#include "app/lens_dialogs/drop_shadow_dialog.h"
#include "app/lens_dialogs/tests/lens_dialogs_fixture.h"

#include "app/panels/colors/color_drawing.h"
#include "pixels/color.h"

#include <QComboBox>

namespace lens_dialogs_test {
namespace {

// Each test hands its steps to run, which plays them inside the modal loop. The dialog object
// belongs to the test, so its fields can still be read after the dialog has closed.
class LensSetup : public LensDialogFixture {
protected:
    static INT_PTR run(CLensSetupDialog &dialog, const std::function<void(CLensSetupDialog &)> &steps)
    {
        // Registered before DoModal, because that call does not return until the dialog ends. The
        // steps therefore have to close the dialog themselves, with OK or Cancel. They are
        // captured by copy, so the callback does not lean on the caller's argument.
        whenShown<CLensSetupDialog>([steps](CLensSetupDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
        return dialog.DoModal();
    }
    // Picks the spread type with the arrow keys, as the user does.
    static void chooseType(CLensSetupDialog &d, int index) { panels_test::choose(&d, IDC_LENS_SPREAD_TYPE, index); }
};

// Nothing is set on the dialog beforehand, so the values checked are those its constructor and its
// opening give. The texts are compared as strings, which also catches a change in number
// formatting.
TEST_F(LensSetup, OpensOnTheDefaultFieldSet)
{
    CLensSetupDialog dialog;
    run(dialog, [](CLensSetupDialog &d) {
        const struct {
            UINT id;
            const char *text;
        } texts[] = {{IDC_LENS_START, "100"},          {IDC_LENS_END, "0"},           {IDC_LENS_ANGLE, "0"},
                     {IDC_LENS_DEPTH, "0"},            {IDC_LENS_SHADOW_DISTANCE, "250"},
                     {IDC_LENS_SHADOW_ANGLE, "0"},     {IDC_LENS_SHADOW_SOFTNESS, "0"},
                     {IDC_LENS_SHADOW_OPACITY, "50"},  {IDC_LENS_SOFTEN, "0"},        {IDC_LENS_START_LABEL, "&Start:"}};
        for (const auto &t : texts)
            EXPECT_EQ(textOf(&d, t.id), t.text) << t.id;
        EXPECT_EQ(panels_test::comboSelection(&d, IDC_LENS_SPREAD_TYPE), 0);
        // Seven entries, indexes 0 to 6, the same types the table in the next test covers.
        EXPECT_EQ(panels_test::comboTexts(&d, IDC_LENS_SPREAD_TYPE).size(), 7u);
        EXPECT_FALSE(isChecked(&d, IDC_LENS_SPREAD_ON));
        EXPECT_FALSE(isChecked(&d, IDC_LENS_SHADOW_ON));
        EXPECT_FALSE(isChecked(&d, IDC_LENS_SHADOW_COLOR_ON));
        EXPECT_TRUE(isChecked(&d, IDC_LENS_ANTI_ALIASED));
        // The spread is off: its rows, list and dial are greyed.
        for (UINT id : {IDC_LENS_START, IDC_LENS_START_SPIN, IDC_LENS_END, IDC_LENS_ANGLE, IDC_LENS_DEPTH,
                        IDC_LENS_SPREAD_TYPE, IDC_LENS_SPREAD_DIAL, IDC_LENS_START_LABEL})
            EXPECT_FALSE(isEnabled(&d, id)) << id;
        // The dial's colours are checked apart from its enabled state, since a control could be
        // disabled and still be drawn as live.
        EXPECT_EQ(d.m_dial.m_sectorColor, LENS_DIAL_GREY);
        // The wheel: the full distance at 0 degrees, the disc black.
        EXPECT_EQ(d.m_wheel.GetDistance(), 250);
        EXPECT_EQ(d.m_wheel.GetAngle(), 0);
        EXPECT_EQ(d.m_shadowColorRef, RGB(0, 0, 0));
        EXPECT_EQ(d.m_opacitySlider.GetPos(), 50);
        // Ends the modal loop; without a closing click DoModal would not return.
        click(&d, IDCANCEL);
    });
}

TEST_F(LensSetup, EachSpreadTypeLeavesItsRowsLive)
{
    // One row per spread type, saying which groups of controls stay enabled. Type 0 has neither
    // dial, depth nor end and relabels the start row as an opacity; type 6 is the one row with a
    // depth.
    const struct {
        int type;
        bool dial, depth, end;
        const char *label;
    } cases[] = {
        {0, false, false, false, "Opacity: "}, {1, true, false, true, "Start: "},  {2, false, false, true, "Start: "},
        {3, true, false, true, "Start: "},     {4, true, false, true, "Start: "},  {5, true, false, true, "Start: "},
        {6, false, true, true, "Start: "},
    };
    CLensSetupDialog dialog;
    run(dialog, [&](CLensSetupDialog &d) {
        click(&d, IDC_LENS_SPREAD_ON);
        // The order differs from the table's so that rows must switch off as well as on. Going
        // from 6 to 0 turns depth and end off, 0 to 5 turns dial and end on, and 1 to 2 greys the
        // dial while the end stays live.
        for (int type : {6, 0, 5, 1, 2, 4, 3})
            for (const auto &c : cases) {
                // Finds the table row for the type being visited; the other rows are skipped.
                if (c.type != type)
                    continue;
                SCOPED_TRACE(c.type);
                chooseType(d, c.type);
                EXPECT_EQ(d.m_spreadType, c.type);
                EXPECT_EQ(isEnabled(&d, IDC_LENS_SPREAD_DIAL), c.dial);
                EXPECT_EQ(d.m_dial.m_sectorColor, c.dial ? LENS_DIAL_SECTOR : LENS_DIAL_GREY);
                EXPECT_EQ(d.m_dial.m_faceColor, c.dial ? LENS_DIAL_FACE : LENS_DIAL_GREY);
                for (UINT id : {IDC_LENS_ANGLE, IDC_LENS_ANGLE_SPIN, IDC_LENS_ANGLE_LABEL})
                    EXPECT_EQ(isEnabled(&d, id), c.dial) << id;
                for (UINT id : {IDC_LENS_DEPTH, IDC_LENS_DEPTH_SPIN, IDC_LENS_DEPTH_LABEL, IDC_LENS_DEPTH_UNIT})
                    EXPECT_EQ(isEnabled(&d, id), c.depth) << id;
                for (UINT id : {IDC_LENS_END, IDC_LENS_END_SPIN, IDC_LENS_END_LABEL})
                    EXPECT_EQ(isEnabled(&d, id), c.end) << id;
                EXPECT_EQ(textOf(&d, IDC_LENS_START_LABEL), c.label);
            }
        // Switched off, everything greys whatever the type.
        click(&d, IDC_LENS_SPREAD_ON);
        EXPECT_FALSE(isEnabled(&d, IDC_LENS_START));
        EXPECT_FALSE(isEnabled(&d, IDC_LENS_SPREAD_TYPE));
        // The last type picked was 3, which keeps the dial live, so the grey here comes from the
        // switch and not from the type.
        EXPECT_EQ(d.m_dial.m_sectorColor, LENS_DIAL_GREY);
        click(&d, IDCANCEL);
    });
}

// Softness may not end up below the edge softening. Raising the softening to 40 pulls a softness
// of 10 up with it at once, while typing a softness of 30 afterwards is left alone until OK, which
// refuses it and writes 40 back.
TEST_F(LensSetup, EdgeSofteningLiftsTheShadowSoftnessAndBoundsItOnOK)
{
    CLensSetupDialog dialog;
    bool stayed = false;
    std::string corrected;
    // Starts as TRUE, the opposite of what is expected, so the check after the run fails if the
    // steps never got this far.
    BOOL acceptedAfterFailure = TRUE;
    EXPECT_EQ(run(dialog,
                  [&](CLensSetupDialog &d) {
                      click(&d, IDC_LENS_SHADOW_ON);
                      retype(&d, IDC_LENS_SHADOW_SOFTNESS, "10");
                      retype(&d, IDC_LENS_SOFTEN, "40");
                      EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_SOFTNESS), "40");
                      // Lowered below the softening by hand: OK refuses it.
                      retype(&d, IDC_LENS_SHADOW_SOFTNESS, "30");
                      // The answer is queued before the click, because the message box opens and
                      // is answered inside that click.
                      AfxScriptAnswer("dialog", "ok");
                      click(&d, IDOK);
                      stayed = d.IsWindowVisible() != FALSE;
                      acceptedAfterFailure = d.m_accepted;
                      corrected = textOf(&d, IDC_LENS_SHADOW_SOFTNESS);
                      // This second OK passes because the refused one has already corrected the
                      // softness to 40, equal to the softening.
                      click(&d, IDOK);
                  }),
              IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(acceptedAfterFailure);
    EXPECT_EQ(corrected, "40");
    // One message in total, so the second OK raised none.
    EXPECT_EQ(messagesSaying("Value out of range"), 1);
    EXPECT_TRUE(dialog.m_accepted);
    EXPECT_EQ(dialog.m_soften, 40);
    EXPECT_EQ(dialog.m_shadowSoftness, 40);
}

// Values go in through the edits and are read from the dialog's fields after it has closed, which
// covers the whole way from text to field.
TEST_F(LensSetup, OKReadsBackWhatWasTyped)
{
    CLensSetupDialog dialog;
    EXPECT_EQ(run(dialog,
                  [](CLensSetupDialog &d) {
                      // The spread must be on before a type can be picked, since its list is
                      // greyed otherwise. Type 1 is chosen because it keeps both the angle and the
                      // end rows live for the typing below.
                      click(&d, IDC_LENS_SPREAD_ON);
                      chooseType(d, 1);
                      click(&d, IDC_LENS_SHADOW_ON);
                      // With the softening left at 0, a softness of 255 needs no correction on OK.
                      retype(&d, IDC_LENS_SHADOW_SOFTNESS, "255");
                      retype(&d, IDC_LENS_ANGLE, "-90");
                      EXPECT_FLOAT_EQ(d.m_dial.GetAngle(), -90.0f);
                      retype(&d, IDC_LENS_START, "70");
                      retype(&d, IDC_LENS_END, "20");
                      retype(&d, IDC_LENS_SHADOW_OPACITY, "80");
                      EXPECT_EQ(d.m_opacitySlider.GetPos(), 80);
                      // Held to the range while typed (the text stays for
                      // OK's check).
                      retype(&d, IDC_LENS_SHADOW_DISTANCE, "300");
                      // The typed 300 leaves the wheel at its limit of 250. The edit is then set
                      // to 200, inside the range, so OK can accept it.
                      EXPECT_EQ(d.m_wheel.GetDistance(), 250);
                      retype(&d, IDC_LENS_SHADOW_DISTANCE, "200");
                      click(&d, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(dialog.m_shadowSoftness, 255);
    EXPECT_EQ(dialog.m_spreadAngle, -90);
    EXPECT_EQ(dialog.m_spreadType, 1);
    EXPECT_EQ(dialog.m_start, 70);
    EXPECT_EQ(dialog.m_end, 20);
    EXPECT_EQ(dialog.m_shadowOpacity, 80);
    EXPECT_EQ(dialog.m_shadowDistance, 200);
    EXPECT_TRUE(dialog.m_spreadEnabled);
    EXPECT_TRUE(dialog.m_shadowEnabled);
}

TEST_F(LensSetup, TheWheelAndTheShadowEditsFollowEachOther)
{
    CLensSetupDialog dialog;
    run(dialog, [](CLensSetupDialog &d) {
        click(&d, IDC_LENS_SHADOW_ON);
        CDropShadowWheel &wheel = d.m_wheel;
        const CPoint centre = wheel.GetCentre();
        // The handle dragged straight up: the angle edit shows 90.
        drag(&wheel, wheel.GetHandlePoint(), {CPoint{centre.x, 1}});
        // Client y grows downwards, so a point near the top edge on the centre's column lies
        // straight up, which counts as +90.
        EXPECT_EQ(wheel.GetAngle(), 90);
        EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_ANGLE), "90");
        // The disc dragged to the centre: the distance edit shows 0.
        const CRect disc = wheel.GetDiscRect();
        // The press lands in the middle of the disc so that the disc is grabbed and not the
        // handle. It is let go 3 pixels above the centre, and that near miss must still give a
        // distance of 0.
        drag(&wheel, CPoint{(disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2},
             {CPoint{centre.x, centre.y - 3}});
        EXPECT_EQ(wheel.GetDistance(), 0);
        EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_DISTANCE), "0");
        // Typing moves the wheel at once.
        retype(&d, IDC_LENS_SHADOW_ANGLE, "-90");
        EXPECT_EQ(wheel.GetAngle(), -90);
        // One pixel of slack allows for rounding when the angle is turned into a point. At -90 the
        // handle hangs below the centre, hence the larger y.
        EXPECT_NEAR(wheel.GetHandlePoint().x, centre.x, 1);
        EXPECT_GT(wheel.GetHandlePoint().y, centre.y);
        retype(&d, IDC_LENS_SHADOW_DISTANCE, "125");
        EXPECT_EQ(wheel.GetDistance(), 125);
        click(&d, IDOK);
        // The click on OK has been handled by now, so the fields already hold the values typed
        // above.
        EXPECT_EQ(d.m_shadowAngle, -90);
        EXPECT_EQ(d.m_shadowDistance, 125);
    });
}

TEST_F(LensSetup, TheWheelDrawsTheShadowColourOnlyWhileTheColourIsOn)
{
    std::unique_ptr<RGB_COLOR> red = color_drawing::newRgbColor();
    red->setRGB(1.0f, 0.0f, 0.0f);
    CLensSetupDialog dialog;
    // The colour is declared before the dialog and so is destroyed after it, which keeps this
    // pointer valid for the dialog's whole life.
    dialog.m_shadowColor = red.get();
    run(dialog, [](CLensSetupDialog &d) {
        click(&d, IDC_LENS_SHADOW_ON);
        // Turning the shadow on is not enough: until the colour has its own check mark the disc
        // stays black and the swatch grey, although a red was supplied.
        EXPECT_EQ(d.m_shadowColorRef, RGB(0, 0, 0));
        EXPECT_EQ(d.m_swatch.GetDisplayColor(), CColorSwatch::DISABLED_GREY);
        click(&d, IDC_LENS_SHADOW_COLOR_ON);
        EXPECT_EQ(d.m_shadowColorRef, RGB(255, 0, 0));
        EXPECT_EQ(d.m_swatch.GetDisplayColor(), RGB(255, 0, 0));
        // The wheel's disc (far left at 0 degrees) shows the colour.
        process();
        const CRect disc = d.m_wheel.GetDiscRect();
        const QImage shown = shownBy(&d.m_wheel);
        // The mask drops the top byte, which is 0xff in this format: 0xFFFF0000 becomes 0xFF0000,
        // pure red.
        EXPECT_EQ(shown.pixel((disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2) & 0xFFFFFFu, 0xFF0000u);
        click(&d, IDC_LENS_SHADOW_COLOR_ON);
        EXPECT_EQ(d.m_shadowColorRef, RGB(0, 0, 0));
        click(&d, IDCANCEL);
    });
}

TEST_F(LensSetup, RemoveMaskHidesTheMaskControlsOnlyWhenConfirmed)
{
    const struct {
        const char *answer;
        bool removed;
    } cases[] = {{"cancel", false}, {"ok", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // Clears the script between the rounds, so the message count below is one for each round
        // and not a running total.
        AfxScriptReset();
        CLensSetupDialog dialog;
        run(dialog, [&](CLensSetupDialog &d) {
            AfxScriptAnswer("dialog", c.answer);
            click(&d, IDC_LENS_REMOVE_MASK);
            for (UINT id : {IDC_LENS_REMOVE_MASK, IDC_LENS_MASK_PREVIEW, IDC_LENS_HIDE_MASK})
                EXPECT_EQ(isShown(&d, id), !c.removed) << id;
            // The dialog is accepted in both rounds, so a mask that stays is due to the answer
            // given to the question and not to a cancelled dialog.
            click(&d, IDOK);
        });
        EXPECT_EQ(messagesSaying("permanently remove this lens mask"), 1);
        EXPECT_EQ(dialog.m_removeMask, c.removed ? TRUE : FALSE);
    }
}

TEST_F(LensSetup, HideMaskTogglesItsField)
{
    CLensSetupDialog dialog;
    // Set before the dialog opens, so the check box has to pick up its state from the field.
    dialog.m_hideMask = TRUE;
    run(dialog, [](CLensSetupDialog &d) {
        EXPECT_TRUE(isChecked(&d, IDC_LENS_HIDE_MASK));
        click(&d, IDC_LENS_HIDE_MASK);
        // The field follows the click at once, without waiting for OK.
        EXPECT_FALSE(d.m_hideMask);
        EXPECT_FALSE(isChecked(&d, IDC_LENS_HIDE_MASK));
        click(&d, IDOK);
    });
    EXPECT_FALSE(dialog.m_hideMask);
}

TEST_F(LensSetup, ThePreviewHandsItsWheelBackOnlyOnOK)
{
    const struct {
        UINT button;
        int angle;
    } cases[] = {{IDCANCEL, 0}, {IDOK, 90}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        CLensSetupDialog dialog;
        // -1 is neither of the expected starting values, so the checks at the end fail if the
        // preview never opened.
        int previewStartAngle = -1, previewStartDistance = -1;
        run(dialog, [&](CLensSetupDialog &d) {
            click(&d, IDC_LENS_SHADOW_ON);
            // Registered before the preview button is clicked, because that click does not return
            // until the preview has closed. The wheel values are copied out first, before the drag
            // changes them.
            whenShown<CDropShadowDialog>([&](CDropShadowDialog &p) {
                previewStartAngle = p.m_wheel.GetAngle();
                previewStartDistance = p.m_wheel.GetDistance();
                // Dragging the handle straight up turns the preview's wheel to 90 in both rounds;
                // the button clicked next decides whether the outer dialog takes it over.
                drag(&p.m_wheel, p.m_wheel.GetHandlePoint(), {CPoint{p.m_wheel.GetCentre().x, 2}});
                click(&p, c.button);
            });
            click(&d, IDC_LENS_SHADOW_PREVIEW);
            EXPECT_EQ(d.m_wheel.GetAngle(), c.angle);
            EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_ANGLE), std::to_string(c.angle));
            // The drag changed the angle alone, so the distance stays at 250 whichever button
            // closed the preview.
            EXPECT_EQ(d.m_wheel.GetDistance(), 250);
            click(&d, IDCANCEL);
        });
        EXPECT_EQ(previewStartAngle, 0);
        EXPECT_EQ(previewStartDistance, 250);
    }
}

} // namespace
} // namespace lens_dialogs_test
