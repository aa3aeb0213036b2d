// Lens Setup over a lens of a real picture, through the dialog's real
// controls, with a recording session that notes every operation performed
// (and what the lens's region holds right after it): the fields the lens
// opens with, an OK that touched nothing performing nothing, each change
// performed as its own operation, the selection a shadow needs, the mask
// group, and the softness moving grey masks by half its change.
#include "app/lens_dialogs/edit_lens_setup_dialog.h"
#include "app/lens_dialogs/tests/lens_dialogs_fixture.h"

#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "editor/lens_dialog_ops.h"
#include "editor/picture_state_ops.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "effects/shadow_op.h"
#include "effects/tests/shadowed_lens_fixture.h"
#include "foundation/listed_members.h"
#include "paint/opacity_spread_op.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/tests/mask_test_host.h"
#include "pixels/color.h"

#include <cmath>
#include <cstdio>

namespace lens_dialogs_test {
namespace {

// The session every operation goes through, noting what was performed.
class RECORDING_SESSION : public EFFECT_DIALOG_HOST {
public:
    // Performs first and describes afterwards, because the description of a shadow is read from
    // the lens's region and must show the result.
    void performOp(BRED_OP *op) override
    {
        EFFECT_DIALOG_HOST::performOp(op);
        performed.push_back(describe(op));
    }
    // Turns an operation into one line of text that the tests compare whole. Spreads are described
    // from the operation's own parameters, and the two removals by a fixed phrase. Anything else
    // is described by the shadow the region now holds.
    std::string describe(BRED_OP *op) const
    {
        char text[160];
        if (auto *spread = dynamic_cast<OPACITY_SPREAD_OP *>(op); spread != nullptr) {
            int32_t type = 0, angle = 0;
            float inside = 0, outside = 0;
            spread->viewParams(&type, &angle, &inside, &outside);
            std::snprintf(text, sizeof text, "spread %d %.2f %.2f %d", int(type), double(inside), double(outside),
                          int(angle));
            return text;
        }
        if (dynamic_cast<REMOVE_SPREAD_OP *>(op) != nullptr)
            return "remove spread";
        if (dynamic_cast<REMOVE_SHADOW_OP *>(op) != nullptr)
            return "remove shadow";
        // An operation of an unexpected kind is still noted, as "other", so it makes the
        // comparison fail instead of passing unseen.
        const char *what = dynamic_cast<SET_SHADOW_OP *>(op) != nullptr      ? "add shadow"
                           : dynamic_cast<SHADOW_REDRAW_OP *>(op) != nullptr ? "change shadow"
                                                                              : "other";
        // The cast gives null when the region has no shadow operation, and the text then ends in
        // "none".
        auto *shadow = lens != nullptr ? dynamic_cast<SHADOW_OP *>(lens->viewRegion()->viewShadowOp()) : nullptr;
        if (shadow == nullptr)
            return std::string(what) + " none";
        SHADOW_SETTINGS s;
        COLOR *color = nullptr;
        shadow->viewShadow(&s, &color);
        float r = 0, g = 0, b = 0;
        if (color != nullptr)
            color->viewRGB(&r, &g, &b);
        // Angles are kept in radians and printed in whole degrees: 0.5 radians is 28.65 and prints
        // as 29. Colour parts from 0 to 1 are scaled to 255 and rounded.
        std::snprintf(text, sizeof text, "%s o=%.2f a=%d d=%.1f s=%.1f c=%d i=%d rgb=%d,%d,%d", what,
                      double(s.opacity), int(std::lround(double(s.angle) * 180.0 / M_PI)), double(s.distance),
                      double(s.softness), int(s.customColor), int(s.innerShadow), int(r * 255.0f + 0.5f),
                      int(g * 255.0f + 0.5f), int(b * 255.0f + 0.5f));
        return text;
    }
    // Must follow the lens under test. freshLens sets it again for each new picture, since
    // describe reads the region through it.
    LENS *lens = nullptr;
    std::vector<std::string> performed;
};

// Counts the replays of the lens that OK makes itself.
class COUNTING_LENS_SETUP : public CEditLensSetupDialog {
public:
    using CEditLensSetupDialog::CEditLensSetupDialog;
    // Counts the call and passes it on, so the lens is still replayed as in the real dialog.
    void ReplayLens(PICTURE *picture, const BBOX &damage) override
    {
        ++replays;
        CEditLensSetupDialog::ReplayLens(picture, damage);
    }
    int replays = 0;
};

class EditLensSetup : public ShadowedLensTest {
public:
    void SetUp() override
    {
        ShadowedLensTest::SetUp();
        AfxScriptEnable(true);
        AfxScriptReset();
        // From here on, what the dialog performs through the host lands in the recorder. The
        // fixture's own helpers perform through the session instead.
        installEffectDialogHost(&recorder);
        freshLens("lens.tsy");
        ASSERT_NE(lens, nullptr);
    }
    // A new picture, current, with the lens in it, selected.
    void freshLens(const std::string &name)
    {
        // The order matters: the picture must exist and be current before the lens is made in it,
        // and the recorder and the selection then take the new lens. Lens pointers from an earlier
        // call must not be used afterwards.
        openPicture(name.c_str());
        session->setCurrentPicture(picture.get());
        lens = brightenedLens();
        recorder.lens = lens;
        select({lens});
    }
    void TearDown() override
    {
        // The recorder is a member of this test, so the host must let go of it before the test
        // object is destroyed. The picture likewise stops being current before the base fixture
        // takes it down.
        installEffectDialogHost(nullptr);
        session->setCurrentPicture(nullptr);
        AfxScriptReset();
        ShadowedLensTest::TearDown();
    }
    // Replaces the whole selection. An empty list leaves nothing selected, which the shadow test
    // below uses.
    void select(const std::vector<LENS *> &lenses)
    {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->removeAll(FALSE);
        for (LENS *each : lenses)
            selection->addLens(each, FALSE);
    }
    REGION *region() const { return lens->viewRegion(); }
    // Performs a spread on the selected lens and checks that its region now has one. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void giveSpread(int32_t type, float start, float end, int32_t angle)
    {
        OPACITY_SPREAD_OP spread;
        spread.setType(type);
        spread.setOpacities(start, end);
        spread.setAngle(angle);
        session->performOp(&spread);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(region()->viewOpacitySpread(), nullptr);
        // An angle other than 0 is also written straight into the region's spread, so that the
        // lens holds the value the test asked for.
        if (auto *opacity = dynamic_cast<OPACITY_SPREAD *>(region()->viewOpacitySpread()); angle != 0)
            opacity->setAngle(int16_t(angle));
    }
    // Gives the lens a shadow, black unless a custom colour is passed. Passing one also sets
    // customColor, whatever the settings said.
    void giveShadow(const SHADOW_SETTINGS &settings, const COLORREF *custom = nullptr)
    {
        std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
        color->setRGB(0, 0, 0);
        // The settings are copied so that the caller's own stay unchanged when the custom flag is
        // set.
        SHADOW_SETTINGS s = settings;
        if (custom != nullptr) {
            color_drawing::setColorRef(color.get(), *custom);
            s.customColor = 1;
        }
        SHADOW_OP shadow;
        // The shadow is built from the shape of the lens's own region, so the lens must already
        // exist.
        shadow.setShadow(s, color.get(), region()->viewShape());
        shadow.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        SET_SHADOW_OP set;
        set.setShadow(lens, &shadow);
        session->performOp(&set);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Runs the dialog over the lens: the steps once it shows.
    INT_PTR run(CEditLensSetupDialog &dialog, const std::function<void(CEditLensSetupDialog &)> &steps)
    {
        // The steps are captured by value and registered before DoModal blocks. They have to close
        // the dialog themselves.
        whenShown<CEditLensSetupDialog>([steps](CEditLensSetupDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
        return dialog.DoModal();
    }

    RECORDING_SESSION recorder;
    panels_test::MODAL_WATCHDOG watchdog;
    LENS *lens = nullptr;
};

TEST_F(EditLensSetup, AnUntouchedOKPerformsNothing)
{
    // The stored values do not fit the whole units of the edits: 0.333 shows as 33, which read
    // back would be 0.33. OK must not take that rounding for a change by the user.
    const struct {
        const char *what;
        std::function<void(EditLensSetup &)> lensGets;
    } cases[] = {
        {"a plain lens", [](EditLensSetup &) {}},
        {"a spread of 0.333 shown as 33",
         [](EditLensSetup &t) { t.giveSpread(SPREAD_TYPE_UNIFORM, 0.333f, 0.0f, 0); }},
        {"a shadow at 3 pi / 4, 0.3 pixels away, of opacity 0.995",
         [](EditLensSetup &t) {
             // Neither the distance of 0.3 nor the opacity of 0.995 is a whole unit, so writing
             // back what the edits show would alter the shadow.
             t.giveShadow(SHADOW_SETTINGS{0.995f, float(3.0 * M_PI / 4.0), 0.3f, 0.0f});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The picture is named after the first eight characters of the description, such as "a
        // spread". A new row should differ within those eight to get a name of its own.
        freshLens(std::string(c.what).substr(0, 8) + ".tsy");
        c.lensGets(*this);
        // Cleared after the lens is set up, so that the list holds only what the dialog performs.
        recorder.performed.clear();
        COUNTING_LENS_SETUP dialog(lens, nullptr);
        EXPECT_EQ(run(dialog, [](CEditLensSetupDialog &d) { click(&d, IDOK); }), IDOK);
        EXPECT_EQ(recorder.performed, std::vector<std::string>{});
        // The dialog must not replay the lens either when nothing was changed.
        EXPECT_EQ(dialog.replays, 0);
    }
}

TEST_F(EditLensSetup, OpensWithTheLensShownInWholeUnits)
{
    // A stored angle of 270 is shown as -90, the same direction in the range from -180 to 180.
    const struct {
        const char *what;
        int32_t type;
        float start, end;
        int32_t angle;
        const char *startShown, *endShown, *angleShown;
    } cases[] = {
        {"full and half", SPREAD_TYPE_UNIFORM, 1.0f, 0.5f, 0, "100", "50", "0"},
        {"a third", SPREAD_TYPE_CIRCULAR, 0.333f, 0.0f, 0, "33", "0", "0"},
        {"an angle of 270", SPREAD_TYPE_LINEAR, 1.0f, 0.0f, 270, "100", "0", "-90"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same lens is used for each row, so each spread takes the place of the one before.
        giveSpread(c.type, c.start, c.end, c.angle);
        CEditLensSetupDialog dialog(lens, nullptr);
        run(dialog, [&](CEditLensSetupDialog &d) {
            EXPECT_TRUE(isChecked(&d, IDC_LENS_SPREAD_ON));
            // The spread types are numbered from 700 in the order of the list, so type 700 is
            // entry 0.
            EXPECT_EQ(panels_test::comboSelection(&d, IDC_LENS_SPREAD_TYPE), int(c.type - 700));
            EXPECT_EQ(textOf(&d, IDC_LENS_START), c.startShown);
            EXPECT_EQ(textOf(&d, IDC_LENS_END), c.endShown);
            EXPECT_EQ(textOf(&d, IDC_LENS_ANGLE), c.angleShown);
            // No shadow: its defaults, greyed.
            EXPECT_FALSE(isChecked(&d, IDC_LENS_SHADOW_ON));
            EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_ANGLE), "135");
            EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_DISTANCE), "10");
            EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_OPACITY), "50");
            EXPECT_FALSE(isEnabled(&d, IDC_LENS_SHADOW_DISTANCE));
            click(&d, IDCANCEL);
        });
    }
    // This shadow is added to the lens that still carries the last spread. Its distance of 12.4 is
    // shown as 12, and 3 pi / 4 as 135 degrees.
    giveShadow(SHADOW_SETTINGS{0.5f, float(3.0 * M_PI / 4.0), 12.4f, 3.0f});
    CEditLensSetupDialog dialog(lens, nullptr);
    run(dialog, [&](CEditLensSetupDialog &d) {
        EXPECT_TRUE(isChecked(&d, IDC_LENS_SHADOW_ON));
        EXPECT_TRUE(isEnabled(&d, IDC_LENS_SHADOW_DISTANCE));
        EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_ANGLE), "135");
        EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_DISTANCE), "12");
        EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_SOFTNESS), "3");
        EXPECT_EQ(textOf(&d, IDC_LENS_SHADOW_OPACITY), "50");
        // The wheel has to open on the same angle as the edit beside it.
        EXPECT_EQ(d.m_wheel.GetAngle(), 135);
        click(&d, IDCANCEL);
    });
    // The spreads and the shadow above were performed through the session and not through the
    // recorder, so the list is still empty without having been cleared.
    EXPECT_EQ(recorder.performed, std::vector<std::string>{}) << "Cancel performs nothing";
}

TEST_F(EditLensSetup, EachChangeIsPerformedAsItsOwnOperation)
{
    // Each row gives the lens's starting state, the user's steps and the full list of operations
    // expected. The last row moves 33 to 34, so a change of one shown unit must be enough to store
    // 0.34 in place of 0.333.
    const struct {
        const char *what;
        std::function<void(EditLensSetup &)> lensGets;
        std::function<void(CEditLensSetupDialog &)> steps;
        std::vector<std::string> performed;
    } cases[] = {
        {"the shadow turned off", [](EditLensSetup &t) { t.giveShadow(SHADOW_SETTINGS{0.5f, 0.0f, 8.0f, 0.0f}); },
         [](CEditLensSetupDialog &d) { click(&d, IDC_LENS_SHADOW_ON); },
         {"remove shadow"}},
        {"a shadow turned on", [](EditLensSetup &) {},
         [](CEditLensSetupDialog &d) { click(&d, IDC_LENS_SHADOW_ON); },
         {"add shadow o=0.50 a=135 d=10.0 s=0.0 c=0 i=0 rgb=0,0,0"}},
        {"the shadow's softness below the lens's",
         [](EditLensSetup &t) {
             // The lens has softness 5 and its shadow only 2. The row has no steps, yet OK is
             // expected to raise the shadow to 5, so here an untouched dialog does perform an
             // operation.
             t.region()->setStoredSoftness(5);
             t.giveShadow(SHADOW_SETTINGS{0.5f, 0.0f, 8.0f, 2.0f});
         },
         [](CEditLensSetupDialog &) {},
         {"change shadow o=0.50 a=0 d=8.0 s=5.0 c=0 i=0 rgb=0,0,0"}},
        {"the inside box", [](EditLensSetup &t) { t.giveShadow(SHADOW_SETTINGS{0.5f, 0.5f, 8.0f, 0.0f}); },
         [](CEditLensSetupDialog &d) { click(&d, IDC_LENS_SHADOW_INSIDE); },
         {"change shadow o=0.50 a=29 d=8.0 s=0.0 c=0 i=1 rgb=0,0,0"}},
        {"the spread switched on", [](EditLensSetup &) {},
         [](CEditLensSetupDialog &d) {
             // Switching the spread on fills in the defaults. Only the start is retyped, so the
             // end is expected as 0.00 and the angle as 0.
             click(&d, IDC_LENS_SPREAD_ON);
             retype(&d, IDC_LENS_START, "34");
         },
         {"spread 700 0.34 0.00 0"}},
        {"the spread switched off",
         [](EditLensSetup &t) { t.giveSpread(SPREAD_TYPE_UNIFORM, 0.333f, 0.0f, 0); },
         [](CEditLensSetupDialog &d) { click(&d, IDC_LENS_SPREAD_ON); },
         {"remove spread"}},
        {"a third changed by one",
         [](EditLensSetup &t) { t.giveSpread(SPREAD_TYPE_UNIFORM, 0.333f, 0.0f, 0); },
         [](CEditLensSetupDialog &d) { retype(&d, IDC_LENS_START, "34"); },
         {"spread 700 0.34 0.00 0"}},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new picture under its own name, change0.tsy, change1.tsy and so on, so
        // nothing carries over from the row before.
        freshLens("change" + std::to_string(number++) + ".tsy");
        c.lensGets(*this);
        recorder.performed.clear();
        CEditLensSetupDialog dialog(lens, nullptr);
        EXPECT_EQ(run(dialog,
                      [&](CEditLensSetupDialog &d) {
                          c.steps(d);
                          click(&d, IDOK);
                      }),
                  IDOK);
        // The whole list is compared, so an additional operation fails the row just as a missing
        // one does.
        EXPECT_EQ(recorder.performed, c.performed);
    }
}

// What the dialog changes is a step of the picture's history of its own:
// one Undo takes it back and leaves the edit made before it (here a
// spread, still in the step it opened) as it was.
TEST_F(EditLensSetup, AnUndoTakesBackTheDialogsChangeAlone)
{
    const struct {
        const char *what;
        std::function<void(CEditLensSetupDialog &)> steps;
    } cases[] = {
        {"a shadow turned on", [](CEditLensSetupDialog &d) { click(&d, IDC_LENS_SHADOW_ON); }},
        {"the softness", [](CEditLensSetupDialog &d) { retype(&d, IDC_LENS_SOFTEN, "3"); }},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freshLens("undo" + std::to_string(number++) + ".tsy");
        // This is the earlier edit that must survive. It is performed just before the dialog
        // opens, with nothing in between to close its step.
        giveSpread(SPREAD_TYPE_UNIFORM, 0.5f, 0.0f, 0);
        // Noted before the dialog runs, since the softness row changes it to 3.
        const int32_t softness = region()->viewStoredSoftness();
        CEditLensSetupDialog dialog(lens, nullptr);
        // ASSERT stops the test if the dialog did not end with OK, because the undo would then
        // take back the spread instead.
        ASSERT_EQ(run(dialog,
                      [&](CEditLensSetupDialog &d) {
                          c.steps(d);
                          click(&d, IDOK);
                      }),
                  IDOK);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // A single undo is performed. If the dialog had joined the spread's step, the spread would
        // be gone as well, and the checks below would show it.
        UNDO_OP undo;
        session->performOp(&undo);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The lens comes back from the picture as the step left it.
        LENS *back = nullptr;
        Boolean found = FALSE;
        GRAPHIC_LIST *graphics = nullptr;
        picture->_viewGraphicList(&graphics);
        ASSERT_NE(graphics, nullptr);
        // The lens is looked up again in the picture's list, and the fixture's own pointer is not
        // used after the undo. The list hands out GRAPHIC pointers, and the first one here is the
        // lens.
        graphics->viewFirst(reinterpret_cast<GRAPHIC **>(&back), &found);
        ASSERT_TRUE(found);
        ASSERT_NE(back, nullptr);
        // These three checks serve both rows: no shadow, the spread still there, and the softness
        // from before the dialog.
        EXPECT_EQ(back->viewRegion()->viewShadowOp(), nullptr);
        EXPECT_NE(back->viewRegion()->viewOpacitySpread(), nullptr);
        EXPECT_EQ(back->viewRegion()->viewStoredSoftness(), softness);
    }
}

TEST_F(EditLensSetup, AColourAloneChangesTheShadowWithIt)
{
    giveShadow(SHADOW_SETTINGS{0.5f, 0.0f, 8.0f, 0.0f});
    recorder.performed.clear();
    CEditLensSetupDialog dialog(lens, nullptr);
    COLORREF picked = 0;
    run(dialog, [&](CEditLensSetupDialog &d) {
        // The custom colour has to be switched on first. Otherwise the shadow keeps its default
        // colour and the swatch has no effect.
        click(&d, IDC_LENS_SHADOW_COLOR_ON);
        // The picker's steps are registered before the click that opens it. That click returns
        // only after the picker has closed, so the swatch can be read straight after it.
        whenShown<CColorPaletteDialog>([](CColorPaletteDialog &picker) {
            mouseOn(&picker.m_field, QEvent::MouseButtonPress, CPoint{100, 100});
            mouseOn(&picker.m_field, QEvent::MouseButtonRelease, CPoint{100, 100});
            process();
            click(&picker, IDOK);
        });
        click(&d, IDC_LENS_SHADOW_COLOR);
        // The expected colour is read from the swatch, so the test does not depend on which colour
        // lies at the point clicked.
        picked = d.m_swatch.GetDisplayColor();
        click(&d, IDOK);
    });
    // The shadow started out black, so picking black would prove nothing about the colour being
    // stored.
    ASSERT_NE(picked, RGB(0, 0, 0));
    // A COLORREF keeps red in its lowest byte, then green, then blue: 0x00332211 gives 17,34,51.
    char expected[96];
    std::snprintf(expected, sizeof expected, "change shadow o=0.50 a=0 d=8.0 s=0.0 c=1 i=0 rgb=%d,%d,%d",
                  int(picked & 0xFF), int((picked >> 8) & 0xFF), int((picked >> 16) & 0xFF));
    EXPECT_EQ(recorder.performed, std::vector<std::string>{expected});
}

TEST_F(EditLensSetup, AShadowNeedsExactlyOneSelectedItemTheSpreadAndSoftnessStillApply)
{
    // The two ways of not having exactly one item selected, each with words from the message it
    // must bring up.
    const struct {
        int selected;
        const char *message;
    } cases[] = {{0, "entire picture"}, {2, "multiple objects"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The script is reset for each row, so that a message from the row before is not counted
        // again below.
        AfxScriptReset();
        freshLens(c.selected == 0 ? "none.tsy" : "two.tsy");
        LENS *other = nullptr;
        // A second, smaller lens is always added, and the row then decides whether both lenses are
        // selected or neither.
        picture->PICTURE::addLens(
            new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(8, 8), RECTANGLE::newArgs()), REGION::newArgs()),
            &other);
        select(c.selected == 0 ? std::vector<LENS *>{} : std::vector<LENS *>{lens, other});
        recorder.performed.clear();
        COUNTING_LENS_SETUP dialog(lens, nullptr);
        run(dialog, [&](CEditLensSetupDialog &d) {
            click(&d, IDC_LENS_SHADOW_ON);
            click(&d, IDC_LENS_SPREAD_ON);
            retype(&d, IDC_LENS_SOFTEN, "4");
            // The answer to the message box must be waiting before OK is clicked, because the box
            // comes up during that click.
            AfxScriptAnswer("dialog", "ok");
            click(&d, IDOK);
        });
        EXPECT_EQ(messagesSaying(c.message), 1);
        // Only the spread is recorded, with its defaults of 1.00 and 0.00. The refused shadow
        // leaves no trace in the list, and it does not hold back the other changes.
        EXPECT_EQ(recorder.performed, std::vector<std::string>{"spread 700 1.00 0.00 0"});
        EXPECT_EQ(region()->viewShadowOp(), nullptr);
        EXPECT_EQ(region()->viewStoredSoftness(), 4);
        // The new softness is not recorded as an operation. It shows up as the single replay the
        // dialog makes itself.
        EXPECT_EQ(dialog.replays, 1);
    }
}

// An operation of the lens whose mask is a grey mask (attenuator kind 2),
// noting where it is moved.
class GREY_MASKED_OP : public BRED_OP {
public:
    GREY_MASKED_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), mask(newPersArgs(0, 4, 4), ATTENUATOR_KIND_MASK)
    {
    }
    Boolean usesAttenuator() override { return TRUE; }
    // Reports an empty box, since this operation draws nothing. The last pointer may be null and
    // is checked before it is written.
    void viewRenderedBBox(BBOX &box, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        box = BBOX();
        *extra = 0;
        *brush = 0;
        if (spare != nullptr)
            *spare = 0;
    }
    ATTENUATOR *attenuatorPtr() override { return &mask; }
    // The dialog replays the lens after a softness change. This stand-alone operation has nothing
    // to paint.
    void replayOn(PICTURE *) override {}
    // Adds the moves up instead of keeping the last one, so the test sees where the mask stands
    // after several edits.
    void moveMaskBy(int32_t x, int32_t y) override
    {
        offsetX += x;
        offsetY += y;
    }
    // Owned by the operation: attenuatorPtr hands out its address, which is good only as long as
    // the operation lives.
    ATTENUATOR mask;
    int32_t offsetX = 0, offsetY = 0;
};

// The grey masks sit half the softness in: each edit moves them by the
// change of that half, so that after any edits they stand at half the
// last softness, never at a sum of halves.
TEST_F(EditLensSetup, TheSoftnessMovesGreyMasksByHalfItsChange)
{
    auto *masked = new GREY_MASKED_OP();
    // The lens's list holds the operation during the test, but the test takes it out and deletes
    // it at the end.
    lens->viewOpList()->addAtEnd(masked);
    // Half of the softness is a whole number, rounded down. 6 puts the mask at 3, 10 moves it by 2
    // to 5, 3 moves it back by 4 to 1, and 3 again moves it by nothing. Adding up halves would
    // give 3, 8, 9 and 10.
    const struct {
        const char *softness;
        int32_t offset;
    } steps[] = {{"6", 3}, {"10", 5}, {"3", 1}, {"3", 1}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.softness);
        // Each step opens a new dialog over the same lens, so the offsets carry on from the step
        // before and the order of the rows matters.
        CEditLensSetupDialog dialog(lens, nullptr);
        run(dialog, [&](CEditLensSetupDialog &d) {
            retype(&d, IDC_LENS_SOFTEN, s.softness);
            EXPECT_EQ(textOf(&d, IDC_LENS_SOFTEN), s.softness);
            click(&d, IDOK);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        });
        EXPECT_EQ(region()->viewSoftness(), std::atoi(s.softness));
        EXPECT_EQ(masked->offsetX, s.offset);
        EXPECT_EQ(masked->offsetY, s.offset);
    }
    // Taken out of the list before it is deleted, so the lens is not left with a pointer to a
    // deleted operation.
    lens->viewOpList()->removeMember(masked);
    delete masked;
}

TEST_F(EditLensSetup, TheMaskGroupNamesTheLensMask)
{
    // The rows share one lens and build on each other: no mask, then a clip region, then a grey
    // mask. The row without a mask has to come first.
    const struct {
        const char *what;
        int mask;  // 0 none, 1 clip region, 2 grey
        const char *title;
        bool preview, buttons;
    } cases[] = {
        {"none", 0, "Lens Mask:", false, false},
        {"clip", 1, "Lens Mask (Clip Region):", false, true},
        {"grey", 2, "Lens Mask (Grayscale Mask):", true, true},
    };
    // A mask source of 4 by 3 pixels, all of value 200. The box's edges are inclusive, so 0 to 3
    // and 0 to 2 cover it whole. It is made outside the loop and so outlives each dialog.
    std::unique_ptr<RASTER_FILE> source(makeMaskSource(4, 3, BBOX(0, 0, 3, 2), [](uint32_t, uint32_t) { return (unsigned char)200; }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mask > 0) {
            REGION *clip = new REGION(new RECTANGLE(LONG_POINT(22, 12), LONG_POINT(30, 20), RECTANGLE::newArgs()),
                                      REGION::newArgs());
            region()->addPasteMask(clip, TRUE);
            // The test still owns the region it passed in and deletes it at once, before the error
            // check that might leave the test.
            delete clip;
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        if (c.mask == 2) {
            // A grey mask is set on an existing LENS_MASK, which is why the row for it adds a clip
            // region first as well.
            auto *mask = dynamic_cast<LENS_MASK *>(region()->viewLensMask());
            ASSERT_NE(mask, nullptr);
            OP_RASTER_MGR *mgr = nullptr;
            picture->viewOpRasterMgr(&mgr);
            mask->setGrayMask(mgr, source.get(), FLOAT_POINT(20, 10));
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        CEditLensSetupDialog dialog(lens, nullptr);
        run(dialog, [&](CEditLensSetupDialog &d) {
            EXPECT_EQ(textOf(&d, IDC_LENS_MASK_GROUP), c.title);
            // The preview belongs to the grey mask alone, while the hide and remove buttons are
            // there for a clip region too.
            EXPECT_EQ(isShown(&d, IDC_LENS_MASK_PREVIEW), c.preview);
            EXPECT_EQ(isShown(&d, IDC_LENS_HIDE_MASK), c.buttons);
            EXPECT_EQ(isShown(&d, IDC_LENS_REMOVE_MASK), c.buttons);
            if (c.preview) {
                // A preview that is shown must also hold an image. Its size is not checked when it
                // is hidden.
                EXPECT_GT(d.m_maskPreview.GetImageSize().cx, 0);
            }
            // Cancel closes the dialog without performing anything, so the mask is still there for
            // the next row.
            click(&d, IDCANCEL);
        });
    }
}

} // namespace
} // namespace lens_dialogs_test
