/*
 * Drives the Colors panel as a user would, with field drags, sliders, typed digits, eyedropper
 * picks, model changes and modal picker runs. The tests then read the panel's values, its edits,
 * the session and the recorded calls. The model decides what the three values mean, so a test sets
 * it on the session before showing the panel, or sends a model command before it touches a lock or
 * an edit. Edits 1118 to 1120 and locks 1132 to 1134 follow the order of the three values.
 */
#include "app/afx/afx_screen.h"
#include "app/afx/afx_mouse.h"
#include "app/panels/colors/color_patch.h"
#include "app/panels/tests/color_panel_fixture.h"
#include "app/res/image_tables.h"
#include "platform/settings_file.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

namespace panels_test {
namespace {

using ColorPanel = ColorPanelFixture;

// The two coordinates clamp separately, each to the range of the value on its axis. With hue
// locked, the point -40,600 gives saturation 0 and brightness 100, though one coordinate is too
// small and the other too large.
TEST_F(ColorPanel, DragsOutOfTheFieldClampToItsEdges)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    showPanel(panel);
    const struct {
        UINT model;
        UINT lock;
        CPoint to;
        std::vector<int> values;  // the two free values, across then down
    } cases[] = {
        // RGB, red locked: green across, blue down.
        {CColorPaletteDialog::ID_MODEL_RGB, 1132, {-40, -40}, {0, 0}},
        {CColorPaletteDialog::ID_MODEL_RGB, 1132, {400, 300}, {255, 255}},
        // HSB, hue locked: saturation and brightness 0..100.
        {CColorPaletteDialog::ID_MODEL_HSB, 1132, {-40, 600}, {0, 100}},
        {CColorPaletteDialog::ID_MODEL_HSB, 1132, {255, 255}, {100, 100}},
        // HSB, saturation locked: hue across to 359, brightness down.
        {CColorPaletteDialog::ID_MODEL_HSB, 1133, {999, 999}, {359, 100}},
        {CColorPaletteDialog::ID_MODEL_HSB, 1133, {-1, -1}, {0, 0}},
    };
    // The cases share one panel, so model and lock are set again before each drag. The drag starts
    // in the middle of the field, so that the press lands inside and just the end point lies
    // outside.
    for (const auto &c : cases) {
        chooseModel(panel, c.model);
        press(panel, int(c.lock));
        dragInField(panel, CPoint{128, 128}, c.to);
        const std::vector<int> now = values(panel);
        // Drops the locked value from the three: lock 1132 leaves the second and third, lock 1133
        // the first and third. No case here uses 1134, so two branches are enough.
        const std::vector<int> free = c.lock == 1132 ? std::vector<int>{now[1], now[2]}
                                                     : std::vector<int>{now[0], now[2]};
        EXPECT_EQ(free, c.values) << "model " << c.model << " lock " << c.lock << " to " << c.to.x << "," << c.to.y;
        EXPECT_EQ(panel.m_nPointer, CColorPaletteDialog::POINTER_IDLE) << "the release ends the drag";
    }
    // The values reach the edits and the edited colour.
    chooseModel(panel, CColorPaletteDialog::ID_MODEL_RGB);
    // With blue locked, red runs across and green down, one pixel to a value: 300 clamps to 255
    // and 40 stays 40. Blue is left over from the cases above, so the colour is compared just up
    // to the second comma.
    press(panel, 1134);
    dragInField(panel, CPoint{10, 10}, CPoint{300, 40});
    EXPECT_EQ(editText(panel, 1118), "255");
    EXPECT_EQ(editText(panel, 1119), "40");
    EXPECT_EQ(rgbText(panel.m_pForeground.get()).substr(0, 7), "255,40,");
}

// The picture a button of the panel shows, and a picture of the resources.
QImage buttonFace(CWnd *button)
{
    // A control that is no button, or a button without an icon, gives a null image. The result is
    // converted to the same format as the resource pictures, because images of different formats
    // do not compare equal.
    auto *widget = qobject_cast<QAbstractButton *>(widgetOf(button));
    if (widget == nullptr || widget->icon().isNull())
        return {};
    return widget->icon().pixmap(widget->iconSize()).toImage().convertToFormat(QImage::Format_RGB32);
}
// Looks among the bitmaps unless the caller passes another finder, as the cursor test does. An
// unknown id gives a null image.
QImage resourcePicture(UINT id, const IMAGE_RESOURCE *(*find)(unsigned) = findBitmapResource)
{
    const IMAGE_RESOURCE *picture = find(id);
    return picture == nullptr ? QImage()
                              : QImage::fromData(picture->bytes, int(picture->size)).convertToFormat(QImage::Format_RGB32);
}

// One lock button at a time shows picture 6161 and the other two show 6162, while the model
// button's picture follows the model.
TEST_F(ColorPanel, ButtonPicturesShowTheLockedChannelAndTheModel)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_HSB);
    showPanel(panel);
    EXPECT_EQ(buttonFace(panel.GetDlgItem(1124)), resourcePicture(6163)) << "swap";
    const struct {
        UINT model;
        int lock;
        UINT modelPicture;
    } cases[] = {
        {CColorPaletteDialog::ID_MODEL_HSB, 1133, 6166},
        {CColorPaletteDialog::ID_MODEL_RGB, 1134, 6105},
        {CColorPaletteDialog::ID_MODEL_RGB, 1132, 6105},
        {CColorPaletteDialog::ID_MODEL_GRAY, 1132, 6108},
        {CColorPaletteDialog::ID_MODEL_WEB, 1132, 6106},
    };
    for (const auto &c : cases) {
        chooseModel(panel, c.model);
        // Gray and Web get no lock press. The last RGB case locks 1132, and that lock must still
        // show as the locked one after the switch to either model.
        if (c.model == CColorPaletteDialog::ID_MODEL_HSB || c.model == CColorPaletteDialog::ID_MODEL_RGB)
            press(panel, c.lock);
        for (int lock = 1132; lock <= 1134; ++lock)
            EXPECT_EQ(buttonFace(panel.GetDlgItem(lock)), resourcePicture(lock == c.lock ? 6161 : 6162))
                << "model " << c.model << " lock " << lock;
        EXPECT_EQ(buttonFace(panel.GetDlgItem(1125)), resourcePicture(c.modelPicture)) << "model " << c.model;
    }
    // Two null images compare equal, so the checks above would pass if neither side had a picture.
    // This shows that a resource picture really decodes.
    EXPECT_FALSE(resourcePicture(6166).isNull());
}

TEST_F(ColorPanel, TheFieldAndTheEyedropperShowTheirCursors)
{
    CColorPaletteDialog panel;
    showPanel(panel);
    CWnd *eyedropper = panel.GetDlgItem(1139);
    ASSERT_NE(eyedropper, nullptr);
    const struct {
        CWnd *window;
        QEvent::Type type;
        UINT cursor;
        QPoint hotSpot;
    } cases[] = {
        {&panel.m_field, QEvent::MouseMove, 6127, {15, 15}},  // hovering, no button held
        {eyedropper, QEvent::MouseButtonPress, 230, {1, 30}},
        {eyedropper, QEvent::MouseMove, 230, {1, 30}},
    };
    // The order matters: the eyedropper's move continues the press of the case before it, and the
    // drag stays open until the release after the loop.
    for (const auto &c : cases) {
        if (c.type == QEvent::MouseMove && c.window == &panel.m_field) {
            // Built by hand with no button in either argument, since the field has to show its
            // cursor on plain hovering and not just during a drag.
            QMouseEvent hover(QEvent::MouseMove, QPointF(3, 3), widgetOf(c.window)->mapToGlobal(QPointF(3, 3)),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widgetOf(c.window), &hover);
        } else {
            mouse(c.window, c.type, CPoint{3, 3});
        }
        // This is null when no override cursor is set, hence the ASSERT before the pointer is
        // used.
        const QCursor *shown = QApplication::overrideCursor();
        ASSERT_NE(shown, nullptr) << c.cursor;
        EXPECT_EQ(shown->hotSpot(), c.hotSpot) << c.cursor;
        const QImage picture = resourcePicture(c.cursor, findCursorResource);
        EXPECT_FALSE(picture.isNull()) << c.cursor;
        EXPECT_EQ(shown->pixmap().toImage().convertToFormat(QImage::Format_RGB32), picture) << c.cursor;
    }
    mouse(eyedropper, QEvent::MouseButtonRelease, CPoint{3, 3});
    EXPECT_EQ(panel.m_nPointer, CColorPaletteDialog::POINTER_IDLE);
    // An override cursor belongs to the whole application, so it is taken off before another test
    // runs.
    SetCursor(nullptr);
}

// The digits arrive as key clicks, with no Return and no change of focus before the check, so the
// clamping has to happen while typing: 400 turns into 359 for hue but into 255 for red.
TEST_F(ColorPanel, TypedValuesAreClampedAtOnceToTheirModelsRange)
{
    CColorPaletteDialog panel;
    showPanel(panel);
    const struct {
        UINT model;
        int edit;
        const char *typed;
        const char *shown;
    } cases[] = {
        {CColorPaletteDialog::ID_MODEL_HSB, 1118, "400", "359"},
        {CColorPaletteDialog::ID_MODEL_HSB, 1119, "150", "100"},
        {CColorPaletteDialog::ID_MODEL_RGB, 1118, "400", "255"},
        {CColorPaletteDialog::ID_MODEL_RGB, 1120, "77", "77"},
    };
    for (const auto &c : cases) {
        chooseModel(panel, c.model);
        QWidget *edit = widgetOf(panel.GetDlgItem(c.edit));
        edit->setFocus();
        panel.SetDlgItemText(c.edit, "");
        QTest::keyClicks(edit, c.typed);
        process();
        EXPECT_EQ(editText(panel, c.edit), c.shown) << c.typed;
        // Edit ids 1118 to 1120 map to indexes 0 to 2 of the values, so this checks that the
        // stored number was clamped along with the text.
        EXPECT_EQ(values(panel)[size_t(c.edit - 1118)], std::stoi(c.shown));
    }
    // The last case typed just blue, so the red of 255 from the case before it must have survived
    // that edit.
    EXPECT_EQ(rgbText(panel.m_pForeground.get()).substr(0, 3), "255") << "red 255 applied";
}

TEST_F(ColorPanel, APickTakesTheModelsOwnValues)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_HSB);
    showPanel(panel);
    CColorPatch patch;
    // The patch takes over a control of the host window and serves as a known colour for the
    // eyedropper to find on the screen.
    ASSERT_TRUE(patch.SubclassItem(&host, IDC_PATCH));
    patch.SetColor(RGB(200, 100, 50));
    process();
    CWnd *eyedropper = panel.GetDlgItem(1139);
    ASSERT_NE(eyedropper, nullptr);
    // Onto the patch: the point in the eyedropper's coordinates.
    auto over = [&](CWnd *target, CPoint at) {
        // The eyedropper receives the whole drag, so its events need points in its own coordinates
        // even over another window. The target's point goes to the screen and back; it is a copy,
        // so the caller's point is untouched.
        target->ClientToScreen(&at);
        eyedropper->ScreenToClient(&at);
        return at;
    };
    auto pick = [&](CPoint to) {
        mouse(eyedropper, QEvent::MouseButtonPress, CPoint{2, 2});
        mouse(eyedropper, QEvent::MouseMove, to);
        mouse(eyedropper, QEvent::MouseButtonRelease, to);
        process();
    };
    pick(over(&patch, CPoint{10, 10}));
    // The values are the picked colour's in whole degrees and percents,
    // and the foreground is the colour they make.
    std::unique_ptr<RGB_COLOR> picked = rgbColor(200, 100, 50);
    int32_t hue = 0;
    float saturation = 0, brightness = 0;
    picked->viewHSB(&hue, &saturation, &brightness);
    // The casts cut the fraction off. For 200,100,50 the brightness is 200 / 255, or 0.784, and
    // becomes 78.
    const std::vector<int> expected{hue, int(saturation * 100.0f), int(brightness * 100.0f)};
    EXPECT_EQ(values(panel), expected);
    std::unique_ptr<RGB_COLOR> made = rgbColor(0, 0, 0);
    made->setHSB(expected[0], float(expected[1]) * 0.01f, float(expected[2]) * 0.01f);
    EXPECT_EQ(rgbText(panel.m_pForeground.get()), rgbText(made.get()));
    // The colour is rebuilt from the cut values: brightness 78 percent gives a red of about 199,
    // no longer 200. The panel's foreground therefore differs slightly from the picked colour,
    // while the session holds the exact one.
    EXPECT_NE(rgbText(panel.m_pForeground.get()), "200,100,50");
    COLOR *sessionForeground = nullptr;
    session->viewForegroundColor(&sessionForeground);
    EXPECT_EQ(rgbText(sessionForeground), "200,100,50") << "the session was given the picked colour";

    chooseModel(panel, CColorPaletteDialog::ID_MODEL_WEB);
    pick(over(&patch, CPoint{10, 10}));
    EXPECT_EQ(rgbText(panel.m_pForeground.get()), "204,102,51") << "the nearest web colour";
    // Web colours step by 51, so 204,102,51 are steps 4, 2 and 1 of a 6 by 6 by 6 cube, at index 4
    // * 36 + 2 * 6 + 1 = 157. The panel splits that index over two values in base 16, as 13 + 16 *
    // 9.
    EXPECT_EQ(values(panel)[0] + 16 * values(panel)[1], 4 * 36 + 2 * 6 + 1);

    // Over no window of the program, the colour stays.
    pick(over(&patch, CPoint{5000, 5000}));
    EXPECT_EQ(rgbText(panel.m_pForeground.get()), "204,102,51");
    // The release has to end the pick even when there was nothing to take a colour from.
    EXPECT_EQ(panel.m_nPointer, CColorPaletteDialog::POINTER_IDLE);
}

// What a caller puts in a picker counts just when m_bPreset is set. Without it, opening the picker
// replaces the colours and the model with the session's. The two pickers below are prepared alike
// except for that flag.
TEST_F(ColorPanel, APickerShowsThePresetColoursElseTheSessions)
{
    std::unique_ptr<RGB_COLOR> red = rgbColor(255, 0, 0), green = rgbColor(0, 255, 0);
    std::unique_ptr<RGB_COLOR> sessionBlue = rgbColor(0, 0, 255), sessionGrey = rgbColor(90, 90, 90);
    // The session's colours and model differ from the preset ones, so each check can tell which
    // source was used.
    session->setForegroundColor(sessionBlue.get());
    session->setBackgroundColor(sessionGrey.get());
    session->setColorModel(CColorPaletteDialog::MODEL_GRAY);
    {
        CColorPaletteDialog picker;
        picker.SetColors(red.get(), green.get(), TRUE);
        picker.m_nModel = CColorPaletteDialog::MODEL_RGB;
        picker.m_bPreset = 1;
        runPicker(picker, [&]() {
            EXPECT_EQ(picker.m_nModel, CColorPaletteDialog::MODEL_RGB);
            EXPECT_EQ(values(picker), (std::vector<int>{255, 0, 0}));
            EXPECT_EQ(editText(picker, 1118), "255");
            EXPECT_EQ(rgbText(picker.m_pBackground.get()), "0,255,0");
            press(picker, IDCANCEL);
        });
    }
    // Its Cancel put back the model it showed with.
    EXPECT_EQ(session->viewColorModel(), CColorPaletteDialog::MODEL_RGB);
    // The first picker left the session in RGB, which is also the second picker's own model. Going
    // back to Gray keeps the two sources apart.
    session->setColorModel(CColorPaletteDialog::MODEL_GRAY);
    {
        CColorPaletteDialog picker;
        picker.SetColors(red.get(), green.get(), TRUE);
        picker.m_nModel = CColorPaletteDialog::MODEL_RGB;
        runPicker(picker, [&]() {
            EXPECT_EQ(picker.m_nModel, CColorPaletteDialog::MODEL_GRAY);
            EXPECT_EQ(rgbText(picker.m_pForeground.get()), "0,0,255");
            EXPECT_EQ(rgbText(picker.m_pBackground.get()), "90,90,90");
            EXPECT_FALSE(picker.GetDlgItem(1119)->IsWindowVisible()) << "one value in Gray";
            press(picker, IDCANCEL);
        });
    }
}

// A model chosen in an open picker reaches the session at once, not on OK. Cancel therefore has to
// restore the model from before, while OK leaves the session as it is.
TEST_F(ColorPanel, CancelPutsBackTheSessionsModelAndOkKeepsTheNewOne)
{
    for (const int answer : {IDCANCEL, IDOK}) {
        // Both rounds start from HSB, since the choice of RGB has to be a real change for the
        // restored model to show.
        session->setColorModel(CColorPaletteDialog::MODEL_HSB);
        CColorPaletteDialog picker;
        const INT_PTR result = runPicker(picker, [&]() {
            chooseModel(picker, CColorPaletteDialog::ID_MODEL_RGB);
            EXPECT_EQ(session->viewColorModel(), CColorPaletteDialog::MODEL_RGB);
            press(picker, answer);
        });
        EXPECT_EQ(result, answer);
        EXPECT_EQ(session->viewColorModel(),
                  answer == IDOK ? CColorPaletteDialog::MODEL_RGB : CColorPaletteDialog::MODEL_HSB);
    }
}

TEST_F(ColorPanel, WebOnlyChecksAndGreysEveryModel)
{
    CColorPaletteDialog picker;
    picker.SetWebOnly(TRUE);
    picker.m_bPreset = 1;
    runPicker(picker, [&]() {
        for (int model = 0; model < 4; ++model) {
            EXPECT_TRUE(picker.IsModelChecked(model)) << model;
            EXPECT_FALSE(picker.IsModelEnabled(model)) << model;
        }
        // The command goes straight to the picker without passing through the menu, so the picker
        // itself must refuse a model that is greyed.
        chooseModel(picker, CColorPaletteDialog::ID_MODEL_RGB);
        EXPECT_EQ(picker.m_nModel, CColorPaletteDialog::MODEL_WEB) << "a greyed entry cannot be chosen";
        press(picker, IDOK);
    });
    CColorPaletteDialog panel;
    showPanel(panel);
    // An ordinary panel checks and greys its current model and leaves the next one open to choice.
    // The remainder by 4 wraps model 3 round to 0.
    EXPECT_TRUE(panel.IsModelChecked(panel.m_nModel));
    EXPECT_FALSE(panel.IsModelEnabled(panel.m_nModel));
    EXPECT_TRUE(panel.IsModelEnabled((panel.m_nModel + 1) % 4));
}

TEST_F(ColorPanel, ThePlaceIsReadFromTheSettingsOnTheScreenAndNeverWritten)
{
    CWinApp app;
    // The off-screen cases are built from this size, so they stay outside whatever the screen
    // measures: one too far right, one too far left and up, one too low.
    const CSize screen = AfxGetMaximizedSize();
    const struct {
        int x, y;
        bool kept;
    } cases[] = {{40, 50, true}, {screen.cx + 10, 50, false}, {-3000, -2000, false}, {40, screen.cy + 1, false}};
    for (const auto &c : cases) {
        app.WriteProfileInt("ColorPalette", "PositionX", c.x);
        app.WriteProfileInt("ColorPalette", "PositionY", c.y);
        app.WriteProfileInt("ColorPalette", "Expand", 0);
        CColorPaletteDialog panel;
        showPanel(panel);
        const CRect placed = AfxGetPlacement(&panel);
        if (c.kept) {
            EXPECT_EQ(placed.left, c.x);
            EXPECT_EQ(placed.top, c.y);
        } else {
            // An off-screen place is not used as stored. The test fixes no exact substitute, just
            // that the top left corner ends up within the screen.
            EXPECT_GE(placed.left, 0) << c.x << "," << c.y;
            EXPECT_LE(placed.left, screen.cx);
            EXPECT_GE(placed.top, 0);
            EXPECT_LE(placed.top, screen.cy);
        }
        // Hiding and cancelling give the panel its chance to store a place before the setting is
        // read back. The default of 12345 would show up if the entry had gone missing.
        panel.ShowWindow(SW_HIDE);
        press(panel, IDCANCEL);
        process();
        EXPECT_EQ(app.GetProfileInt("ColorPalette", "PositionX", 12345), c.x) << "never written";
    }
    // Rolled up (the toggle down): the panel is 345 pixels lower, and a
    // click on the toggle brings it back.
    app.WriteProfileInt("ColorPalette", "Expand", 1);
    CColorPaletteDialog panel;
    showPanel(panel);
    EXPECT_TRUE(panel.IsRolledUp());
    // The rolled height is measured, not assumed, so the checks below depend just on the
    // difference that a click on the toggle makes.
    const int rolled = AfxGetPlacement(&panel).Height();
    click(panel.GetDlgItem(2000), CPoint{3, 3});
    process();
    EXPECT_FALSE(panel.IsRolledUp());
    EXPECT_EQ(AfxGetPlacement(&panel).Height(), rolled + CColorPaletteDialog::ROLL_UP_HEIGHT);
    click(panel.GetDlgItem(2000), CPoint{3, 3});
    process();
    EXPECT_EQ(AfxGetPlacement(&panel).Height(), rolled);
    EXPECT_EQ(app.GetProfileInt("ColorPalette", "Expand", 9), 1);
}

TEST_F(ColorPanel, OneClickInTheFieldPassesTheColourOnOnce)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    showPanel(panel);
    // Showing the panel may already have passed colours on, so both recorders are emptied to count
    // the click alone.
    tools.calls.clear();
    shell.colors.clear();
    click(&panel.m_field, CPoint{30, 60});
    EXPECT_EQ(tools.count("fg"), 1u);
    // ASSERT stops the test here if nothing was recorded, since the next line reads the first
    // entry.
    ASSERT_EQ(shell.colors.size(), 1u);
    EXPECT_EQ(shell.colors[0], "fg " + rgbText(panel.m_pForeground.get()));
}

// Several hue degrees can share one pixel of the slider, so a hue read back from its position may
// come out as 199 instead of 200. Dragging the saturation slider must leave the typed hue alone.
TEST_F(ColorPanel, DraggingOneSliderLeavesTheOtherValues)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_HSB);
    showPanel(panel);
    QWidget *hue = widgetOf(panel.GetDlgItem(1118));
    hue->setFocus();
    panel.SetDlgItemText(1118, "");
    QTest::keyClicks(hue, "200");
    process();
    ASSERT_EQ(panel.m_nValue1, 200);
    // Index 1 is the slider of the second value, which is saturation in HSB.
    CColorChannelSlider &saturation = panel.m_sliders[1];
    const CRect track = saturation.TrackRect();
    mouse(&saturation, QEvent::MouseButtonPress, CPoint{track.left + 20, track.top + 1});
    mouse(&saturation, QEvent::MouseMove, CPoint{track.left + 60, track.top + 1});
    mouse(&saturation, QEvent::MouseButtonRelease, CPoint{track.left + 60, track.top + 1});
    process();
    EXPECT_EQ(panel.m_nValue1, 200) << "the hue slider's pixel stands for 199 too";
    // The value comes from the last position, 60 pixels into the track, not from the press at 20.
    // The division drops the remainder: a track of 120 pixels would give 50, one of 128 would give
    // 46.
    EXPECT_EQ(panel.m_nValue2, 60 * 100 / track.Width());
    EXPECT_EQ(editText(panel, 1119), std::to_string(60 * 100 / track.Width()));
}

TEST_F(ColorPanel, SettingTheBackgroundWhileEditingItKeepsTheValues)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    showPanel(panel);
    // The click on the background's well makes the background the edited colour, so the three
    // values belong to it from here on.
    click(&panel.m_backgroundWell, CPoint{40, 40});
    ASSERT_EQ(panel.m_bEditForeground, 0);
    const std::vector<int> before = values(panel);
    std::unique_ptr<RGB_COLOR> teal = rgbColor(0, 128, 128);
    panel.SetBackgroundColor(teal.get());
    // Setting the colour from outside changes the session's background but does not reload the
    // values, even though they describe that same colour. They are worked out again when the model
    // changes, as the Gray check below shows.
    EXPECT_EQ(values(panel), before);
    COLOR *sessionBackground = nullptr;
    session->viewBackgroundColor(&sessionBackground);
    EXPECT_EQ(rgbText(sessionBackground), "0,128,128");
    // Gray shows the edited colour's level, the background's here.
    chooseModel(panel, CColorPaletteDialog::ID_MODEL_GRAY);
    EXPECT_EQ(panel.m_nValue1, int(teal->viewGray() * 255.0f));
}

// The model button drops its menu on a press; the popup's answer comes
// from the scripted hook.
void chooseFromModelButton(CColorPaletteDialog &panel, const char *answer)
{
    // The answer is queued before the click, because the popup opens during the click and takes
    // its answer then.
    AfxScriptAnswer("popup", answer);
    click(panel.GetDlgItem(1125), CPoint{3, 3});
}

// Keeps just the checked and greyed bits, so 0 means an entry that is neither and can be chosen.
// The cast checks nothing at run time; the test below confirms the button's class before its first
// use.
UINT modelItemState(CColorPaletteDialog &panel, UINT command)
{
    auto *button = static_cast<CPopupMenuButton *>(panel.GetDlgItem(1125));
    return button->GetMenu()->GetMenuState(command, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED);
}

TEST_F(ColorPanel, TheModelButtonsMenuSwitchesModelsAndShowsTheCurrentOneCheckedAndGreyed)
{
    session->setColorModel(CColorPaletteDialog::MODEL_HSB);
    CColorPaletteDialog picker;
    runPicker(picker, [&]() {
        CWnd *button = picker.GetDlgItem(1125);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsKindOf(RUNTIME_CLASS(CPopupMenuButton)));
        // The current model's entry carries both marks together, and they must move to the new
        // entry once the model changes.
        EXPECT_EQ(modelItemState(picker, CColorPaletteDialog::ID_MODEL_HSB), UINT(MF_CHECKED | MF_GRAYED));
        EXPECT_EQ(modelItemState(picker, CColorPaletteDialog::ID_MODEL_RGB), 0u);

        // The scripted answer is the menu command's number as text; this one selects RGB.
        chooseFromModelButton(picker, "33775");
        EXPECT_EQ(picker.m_nModel, CColorPaletteDialog::MODEL_RGB);
        EXPECT_EQ(session->viewColorModel(), CColorPaletteDialog::MODEL_RGB);
        EXPECT_EQ(modelItemState(picker, CColorPaletteDialog::ID_MODEL_RGB), UINT(MF_CHECKED | MF_GRAYED));
        EXPECT_EQ(modelItemState(picker, CColorPaletteDialog::ID_MODEL_HSB), 0u);

        // The current model's entry is greyed: choosing it again is no choice.
        chooseFromModelButton(picker, "33775");
        // The model is RGB whether the second choice was taken or refused, so it takes the hook's
        // log to tell the two apart.
        EXPECT_EQ(AfxScriptAsked().back(), "popup menu 6165 -> cancel");
        chooseFromModelButton(picker, "cancel");
        EXPECT_EQ(picker.m_nModel, CColorPaletteDialog::MODEL_RGB);
        press(picker, IDOK);
    });

    CColorPaletteDialog webOnly;
    webOnly.SetWebOnly(TRUE);
    webOnly.m_bPreset = 1;
    runPicker(webOnly, [&]() {
        // In a web-only picker the marks do not follow the current model: the four entries are
        // checked and greyed alike, which leaves nothing to choose.
        for (UINT command : {CColorPaletteDialog::ID_MODEL_GRAY, CColorPaletteDialog::ID_MODEL_HSB,
                             CColorPaletteDialog::ID_MODEL_RGB, CColorPaletteDialog::ID_MODEL_WEB})
            EXPECT_EQ(modelItemState(webOnly, command), UINT(MF_CHECKED | MF_GRAYED)) << command;
        // The popup is answered with a greyed entry, so the model has to stay Web.
        chooseFromModelButton(webOnly, "33773");
        EXPECT_EQ(webOnly.m_nModel, CColorPaletteDialog::MODEL_WEB);
        press(webOnly, IDOK);
    });
}

} // namespace
} // namespace panels_test
