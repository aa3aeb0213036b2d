// The Tools palette as the user works it: clicks and double clicks on the
// tool slots, the group pop-ups, Bucket Fill refused in lens-outside mode
// (by a click or a pick, not by its key), the colour swatches, the operation mode
// question, the width toggle, and the settings kept in the profile; and
// the Options holder's Window > Options command.
#include "app/afx/afx_screen.h"
#include "app/afx/afx_mouse.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/palettes/options_holder.h"
#include "app/panels/palettes/tools_palette.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/tests/palette_fixture.h"
#include "editor/op_prototypes.h"
#include "editor/tool_switcher.h"
#include "paint/color_spread_op.h"

#include <QTest>

#include <cstdio>

namespace panels_test {
namespace {

// The text by which asked() counts refusals. The count runs on through a test, so a later check
// expects the total so far.
constexpr const char *LENS_OUTSIDE = "The Lens Outside Mode.";

// Each helper that imitates the user also lets the events it caused run to their end, so a test
// can check the result straight away.
class ToolsPaletteTest : public PaletteFixture {
protected:
    void TearDown() override
    {
        // The palette is reached through a static Get, so one left alive would be met by the next
        // test; it goes before the fixture it was opened on.
        CToolsPalette::Destroy();
        PaletteFixture::TearDown();
    }
    CToolsPalette &open()
    {
        CToolsPalette *palette = CToolsPalette::Get(TRUE);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(palette->Open(&frame));
        process();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        // Anything posted while opening is thrown away, so received() shows only what the test
        // itself brings about.
        frame.messages.clear();
        return *palette;
    }
    static QWidget *slotWidget(CToolsPalette &palette, int slot) { return widgetOf(&palette.SlotButton(slot)); }
    static void clickSlot(CToolsPalette &palette, int slot, Qt::MouseButton button = Qt::LeftButton,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The point 6, 6 is in the slot button's own coordinates, close to its top left corner.
        QTest::mouseClick(slotWidget(palette, slot), button, modifiers, QPoint(6, 6));
        process();
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    // Opens the slot's group pop-up with a right click and releases the
    // mouse over the cell of the code.
    static void pickFromPopup(CToolsPalette &palette, int slot, int32_t code)
    {
        // The right click opens the pop-up and does nothing else to the slot, so the pick below is
        // the only thing that can change it.
        clickSlot(palette, slot, Qt::RightButton);
        const int group = tool_table::groupOfSlot(slot);
        CBitmapGridPopup &popup = palette.GroupStrip(group);
        ASSERT_TRUE(popup.IsWindow()) << "the pop-up of group " << group;
        // The table entry says in which cell of the pop-up the tool is drawn. A code the table
        // does not know stops the helper here, before its cell is used.
        const tool_table::TOOL_ENTRY *entry = tool_table::find(code);
        ASSERT_NE(entry, nullptr);
        const CRect cell = popup.CellRect(entry->cell);
        const CPoint centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        // The pop-up gets a move and then a release, with no press of its own; the move brings the
        // pointer over the cell before the release picks it.
        mouse(&popup, QEvent::MouseMove, centre);
        mouse(&popup, QEvent::MouseButtonRelease, centre);
        process();
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    // Gathers the codes in slot order. Comparing with a list of one code proves two things at
    // once: that tool's button is down, and no other is.
    std::vector<int32_t> checkedCodes(CToolsPalette &palette)
    {
        std::vector<int32_t> codes;
        for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot)
            if (palette.SlotButton(slot).IsChecked())
                codes.push_back(palette.SlotCode(slot));
        return codes;
    }
    // The profile entry of a slot: slot 14 gives "ToolLoc14". Sixteen characters leave ample room
    // for the two-digit slot numbers.
    static std::string slotName(int slot)
    {
        char name[16];
        std::snprintf(name, sizeof name, "ToolLoc%d", slot);
        return name;
    }
};

TEST_F(ToolsPaletteTest, AClickOnTheCurrentToolPostsNothingAndASecondSoonAsksForItsOptions)
{
    CToolsPalette &palette = open();
    ASSERT_EQ(palette.GetCurrentTool(), 171);
    EXPECT_EQ(checkedCodes(palette), std::vector<int32_t>{171});
    // Slot 1 shows 171, which is already current, so the first click has nothing to change.
    clickSlot(palette, 1);
    EXPECT_TRUE(received(1124).empty()) << "one click on the current tool asks nothing";
    clickSlot(palette, 1);
    // Message 1124 carries the tool code and a flag. The flag is 1 when the tool's options are
    // asked for and 0, as below, when a tool is merely chosen.
    EXPECT_EQ(received(1124), (std::vector<RECORDING_FRAME::MESSAGE>{{1124, 171, 1}}));

    frame.messages.clear();
    // A different tool: one click is enough to post the request, and it follows the earlier clicks
    // without being taken for a second one.
    clickSlot(palette, 15);
    EXPECT_EQ(received(1124), (std::vector<RECORDING_FRAME::MESSAGE>{{1124, 160, 0}}));
    EXPECT_EQ(palette.GetCurrentTool(), 160);
    EXPECT_EQ(checkedCodes(palette), std::vector<int32_t>{160}) << "the old tool's button goes out";
}

TEST_F(ToolsPaletteTest, BucketFillIsRefusedInLensOutsideModeByClickAndPickButNotByItsKey)
{
    CToolsPalette &palette = open();
    // Set after opening, so the palette has to ask for the mode at the moment of the pick and
    // cannot rely on what held when it opened.
    ops.outside = true;
    // From the pop-up over the Erase slot: the slot takes Bucket Fill, the
    // old tool stays current and checked.
    pickFromPopup(palette, 25, 136);
    EXPECT_EQ(asked(LENS_OUTSIDE), 1);
    EXPECT_EQ(palette.SlotCode(25), 136) << "the pick still takes the slot";
    EXPECT_EQ(palette.SlotCode(27), tool_table::EMPTY_SLOT) << "Bucket Fill's old slot of the group empties";
    EXPECT_EQ(palette.GetCurrentTool(), 171);
    EXPECT_EQ(checkedCodes(palette), std::vector<int32_t>{171});
    // The refusal comes before the request, so the main frame never hears of the pick.
    EXPECT_TRUE(received(1124).empty());

    // A click on the slot now showing it.
    clickSlot(palette, 25);
    EXPECT_EQ(asked(LENS_OUTSIDE), 2);
    EXPECT_EQ(palette.GetCurrentTool(), 171);
    EXPECT_EQ(checkedCodes(palette), std::vector<int32_t>{171});
    EXPECT_TRUE(received(1124).empty());

    // Its key makes it current at once, in either mode: the key asks
    // nothing of the main frame and shows no message.
    TOOL_SWITCHER *tools = session->viewToolSwitcher();
    ASSERT_NE(tools, nullptr);
    // The mode that refuses the mouse comes first; the other one shows that the key behaves the
    // same in both.
    for (const bool outside : {true, false}) {
        SCOPED_TRACE(outside);
        ops.outside = outside;
        QTest::keyClick(widgetOf(&palette), Qt::Key_I);
        process();
        ASSERT_EQ(palette.GetCurrentTool(), 171);
        QTest::keyClick(widgetOf(&palette), Qt::Key_F);
        process();
        // Still the two messages from the pick and the click; neither round of keys added one.
        EXPECT_EQ(asked(LENS_OUTSIDE), 2);
        EXPECT_EQ(palette.GetCurrentTool(), 136);
        EXPECT_EQ(checkedCodes(palette), std::vector<int32_t>{136});
        // The palette and the session's tool switcher each keep a current tool, and the key has to
        // change both.
        EXPECT_EQ(tools->viewToolCode(), 136);
        EXPECT_TRUE(received(1124).empty());
    }
}

// The symbols have no key code of their own: the palette takes the
// character they type, with the palette itself or one of its buttons
// holding the focus; a letter still goes by its key.
TEST_F(ToolsPaletteTest, TheSymbolKeysTypedInThePaletteMakeTheirToolsCurrent)
{
    CToolsPalette &palette = open();
    TOOL_SWITCHER *tools = session->viewToolSwitcher();
    ASSERT_NE(tools, nullptr);
    // The last two rows are letters, one small and one capital, to show that either way of typing
    // a letter finds its tool.
    const struct {
        char key;
        int32_t tool;
    } cases[] = {
        {'$', 138}, {'^', 140}, {'=', 141}, {'.', 143}, {'[', 144}, {'@', 146}, {',', 147},
        {'/', 154}, {'-', 158}, {'#', 163}, {'b', 160}, {'W', 131},
    };
    // The button of slot 15 stands for any child that may hold the focus; keys typed there must
    // have the same effect as on the palette.
    for (QWidget *target : {widgetOf(&palette), slotWidget(palette, 15)}) {
        SCOPED_TRACE(target->metaObject()->className());
        target->setFocus();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.key);
            // Goes back to 171 before each symbol, so a key that did nothing would be noticed even
            // if its tool had been current before.
            QTest::keyClick(target, 'i');
            process();
            ASSERT_EQ(palette.GetCurrentTool(), 171);
            QTest::keyClick(target, c.key);
            process();
            EXPECT_EQ(palette.GetCurrentTool(), c.tool);
            EXPECT_EQ(checkedCodes(palette), std::vector<int32_t>{c.tool});
            EXPECT_EQ(tools->viewToolCode(), c.tool);
        }
    }
    EXPECT_TRUE(received(1124).empty()) << "a key asks nothing of the main frame";
}

TEST_F(ToolsPaletteTest, APickShownInAnotherSlotOfTheGroupEmptiesThatSlot)
{
    // Each row names the slot picked for, the tool taken, and the slot that must be empty
    // afterwards. In the first row, 137 is picked into slot 15 and slot 16 ends up empty.
    const struct {
        int slot;
        int32_t code;
        int otherSlot;
    } cases[] = {
        {15, 137, 16},  // Clone, next slot
        {16, 140, 29},  // Color Spread, the group's last slot
        {0, 181, 14},   // group 1
        {30, 161, 34},  // group 3
    };
    for (const auto &c : cases) {
        // Opened anew in each round and destroyed at its end, so no row works on the palette
        // another one has rearranged.
        CToolsPalette &palette = open();
        pickFromPopup(palette, c.slot, c.code);
        EXPECT_EQ(palette.SlotCode(c.slot), c.code) << c.code;
        EXPECT_EQ(palette.SlotCode(c.otherSlot), tool_table::EMPTY_SLOT) << c.code;
        EXPECT_TRUE(palette.SlotButton(c.otherSlot).OpensGroup()) << "an empty slot opens the pop-up";
        EXPECT_EQ(palette.GetCurrentTool(), c.code);
        // A pick posts the same request as a single click, with the flag at 0. Opening cleared the
        // list, so exactly one message is expected in each round.
        EXPECT_EQ(received(1124), (std::vector<RECORDING_FRAME::MESSAGE>{{1124, WPARAM(c.code), 0}}));
        CToolsPalette::Destroy();
    }
}

TEST_F(ToolsPaletteTest, AnEmptySlotACtrlClickAndARightClickOpenThePopupInsteadOfPressing)
{
    CToolsPalette &palette = open();
    // The rest depends on slot 32 being empty without any stored settings, so that is made sure of
    // first.
    ASSERT_EQ(palette.SlotCode(32), tool_table::EMPTY_SLOT);
    clickSlot(palette, 32);
    EXPECT_TRUE(palette.GroupStrip(3).IsWindow());
    EXPECT_FALSE(palette.SlotButton(32).IsChecked());
    // Closed by hand, so that the pop-up of group 3 is not still open when the next click is made.
    palette.GroupStrip(3).DestroyWindow();
    // Slot 15 does hold a tool, so here it is the Ctrl key alone that turns the press into a
    // pop-up.
    clickSlot(palette, 15, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(palette.GroupStrip(2).IsWindow());
    EXPECT_TRUE(received(1124).empty());
    EXPECT_EQ(palette.GetCurrentTool(), 171);
}

TEST_F(ToolsPaletteTest, TheSwatchOverlapPicksTheForegroundColour)
{
    CToolsPalette &palette = open();
    const CRect fore = palette.ForegroundRect(), back = palette.BackgroundRect();
    // The swatches overlap where the foreground's bottom right meets the
    // background's top left.
    const CPoint overlap{(std::max(fore.left, back.left) + std::min(fore.right, back.right)) / 2,
                         (std::max(fore.top, back.top) + std::min(fore.bottom, back.bottom)) / 2};
    // If the swatches did not overlap, the middle would fall in the gap between them. With a
    // foreground ending at 20 and a background starting at 24, x would be 22, left of the
    // background, and the test would stop here.
    ASSERT_TRUE(overlap.x >= back.left && overlap.x < fore.right && overlap.y >= back.top && overlap.y < fore.bottom);
    const struct {
        CPoint at;
        int foreground;
    } cases[] = {{overlap, 1}, {CPoint{back.right - 2, back.bottom - 2}, 0}, {CPoint{fore.left + 1, fore.top + 1}, 1}};
    // The overlap must count as foreground; the other two points lie near the far corners, where
    // only one swatch can be meant.
    for (const auto &c : cases) {
        // Stays at -1 if no picker appears, which matches neither expected value.
        int edited = -1;
        // Has to be arranged before the click, because the picker is answered from inside the
        // click; it notes which colour is edited and cancels, leaving the colours unchanged for
        // the next row.
        whenShown<CColorPaletteDialog>([&edited](CColorPaletteDialog &picker) {
            edited = picker.m_bEditForeground;
            picker.EndDialog(IDCANCEL);
        });
        // The press goes to the window under the point, as the user's does.
        QWidget *under = widgetOf(&palette)->childAt(c.at.x, c.at.y);
        ASSERT_NE(under, nullptr);
        // The child found may be the palette's own or one of its controls' widgets, so the point
        // is converted to that widget's coordinates.
        const QPoint local = under->mapFrom(widgetOf(&palette), QPoint(c.at.x, c.at.y));
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, local);
        process();
        EXPECT_EQ(edited, c.foreground) << c.at.x << "," << c.at.y;
    }
}

TEST_F(ToolsPaletteTest, CancelOnTheModeQuestionChecksNeitherModeButton)
{
    CToolsPalette &palette = open();
    // The answer is laid ready before the click, since the question is asked while the click is
    // being handled.
    AfxScriptAnswer("msgbox", "cancel");
    QTest::mouseClick(itemOf(&palette, CToolsPalette::IDC_FAST_MODE), Qt::LeftButton);
    process();
    EXPECT_EQ(asked("Operation Mode"), 1);
    // The pressed button does not stay down after Cancel, and the other one is not checked either,
    // although the mode itself is still the real one.
    EXPECT_EQ(palette.IsDlgButtonChecked(CToolsPalette::IDC_FAST_MODE), 0u);
    EXPECT_EQ(palette.IsDlgButtonChecked(CToolsPalette::IDC_REAL_MODE), 0u);
    EXPECT_TRUE(palette.IsRealMode());
}

TEST_F(ToolsPaletteTest, TheTwoColumnLayoutHidesTheThirdColumnAndWideningChecksItsToolAgain)
{
    CToolsPalette &palette = open();
    // A tool from the column that is about to disappear is made current, so that narrowing takes
    // away the very button that shows it.
    clickSlot(palette, 2);  // Edit Knot, third column
    ASSERT_EQ(palette.GetCurrentTool(), 143);
    const int wide = AfxGetPlacement(&palette).Width();
    QTest::mouseClick(itemOf(&palette, CToolsPalette::IDC_EXPAND), Qt::LeftButton);
    process();
    EXPECT_EQ(AfxGetPlacement(&palette).Width(), wide - CToolsPalette::NARROWER);
    // A tool in the hidden column counts as not found, so -1 has to be expected from a search even
    // for the current tool.
    EXPECT_EQ(palette.FindToolSlot(143), -1);
    EXPECT_EQ(paletteSounds(), std::vector<std::string>{"WHOOSH"});
    EXPECT_FALSE(palette.CheckTool(143)) << "no visible button shows it";
    QTest::mouseClick(itemOf(&palette, CToolsPalette::IDC_EXPAND), Qt::LeftButton);
    process();
    EXPECT_EQ(AfxGetPlacement(&palette).Width(), wide);
    // No click on the slot was needed: widening itself puts the check back on the current tool's
    // button.
    EXPECT_TRUE(palette.SlotButton(2).IsChecked());
}

TEST_F(ToolsPaletteTest, TheSettingsRoundTripThroughTheProfile)
{
    // Everything is written before open(), because the palette takes its settings from the profile
    // as it opens.
    app->WriteProfileInt("Tools", "Expand", 1);
    app->WriteProfileInt("Tools", "CurrentTool", 160);
    app->WriteProfileInt("Tools", "PositionX", 40);
    app->WriteProfileInt("Tools", "PositionY", 50);
    // Picking 181 into slot 0 leaves slot 14 empty in the pick test. Here slot 14 has a stored
    // code of its own, and both must come back.
    app->WriteProfileInt("Tools", slotName(0).c_str(), 181);
    app->WriteProfileInt("Tools", slotName(14).c_str(), 156);
    app->WriteProfileInt("Tools", slotName(35).c_str(), 161);
    CToolsPalette &palette = open();
    EXPECT_TRUE(palette.IsExpanded());
    EXPECT_EQ(palette.GetCurrentTool(), 160);
    EXPECT_EQ(session->viewToolSwitcher()->viewToolCode(), 160) << "the stored tool is made current";
    EXPECT_EQ(AfxGetPlacement(&palette).left, 40);
    EXPECT_EQ(AfxGetPlacement(&palette).top, 50);
    // Place and tool are changed after loading, so the values saved must come from the palette's
    // present state and not just repeat what was read: 40 becomes 60, 50 becomes 70, and 160
    // becomes 137.
    palette.MoveWindow(CRect{60, 70, 60 + AfxGetPlacement(&palette).Width(), 70 + AfxGetPlacement(&palette).Height()});
    clickSlot(palette, 16);
    palette.SaveSettings();
    // The default of -1 is none of the expected values, so an entry that was not written would be
    // noticed.
    EXPECT_EQ(app->GetProfileInt("Tools", "Expand", -1), 1);
    EXPECT_EQ(app->GetProfileInt("Tools", "CurrentTool", -1), 137);
    EXPECT_EQ(app->GetProfileInt("Tools", "PositionX", -1), 60);
    EXPECT_EQ(app->GetProfileInt("Tools", "PositionY", -1), 70);
    // Saving writes an entry for each slot, including those that had none before; these hold the
    // slot's default code.
    for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot) {
        const int32_t expected = slot == 0 ? 181 : slot == 14 ? 156 : slot == 35 ? 161 : tool_table::defaultSlotCode(slot);
        EXPECT_EQ(app->GetProfileInt("Tools", slotName(slot).c_str(), -1), expected) << slot;
    }
}

// What the profile holds is outside input: a code that is no tool of the
// slot's group, an unknown current tool, or a place off the screen on
// either side goes back to its default.
TEST_F(ToolsPaletteTest, StoredCodesAndPlacesOutsideTheirRangesFallBackToDefaults)
{
    const CSize screen = AfxGetMaximizedSize();
    // Kept tells whether the stored value must survive. For slot 3, 181 is accepted and 160 is
    // refused, as it belongs to another group. The code 132 is good for slot 3 but not as the
    // current tool, so the two entries are checked by different rules.
    const struct {
        const char *name;
        int stored;
        bool kept;
    } cases[] = {
        {"ToolLoc3", 999, false},     {"ToolLoc3", 0, false},       {"ToolLoc3", 160, false},  // another group's
        {"ToolLoc3", 132, true},      {"ToolLoc3", 181, true},      {"CurrentTool", 999, false},
        {"CurrentTool", 1160, false}, {"CurrentTool", 132, false},  {"CurrentTool", 137, true},
        {"PositionX", -500, false},   {"PositionX", screen.cx + 1, false}, {"PositionX", 30, true},
        {"PositionY", -500, false},   {"PositionY", screen.cy + 1, false}, {"PositionY", 30, true},
    };
    for (const auto &c : cases) {
        // One entry is spoiled at a time, so a wrong result can be laid to that entry alone.
        app->WriteProfileInt("Tools", c.name, c.stored);
        CToolsPalette &palette = open();
        const std::string name = c.name;
        int shown = 0;
        if (name == "ToolLoc3")
            shown = palette.SlotCode(3);
        else if (name == "CurrentTool")
            shown = palette.GetCurrentTool();
        else if (name == "PositionX")
            shown = AfxGetPlacement(&palette).left;
        else
            shown = AfxGetPlacement(&palette).top;
        if (c.kept) {
            EXPECT_EQ(shown, c.stored) << c.name << " " << c.stored;
        } else {
            EXPECT_NE(shown, c.stored) << c.name << " " << c.stored;
            if (name == "ToolLoc3") {
                EXPECT_EQ(shown, 166);
            } else if (name == "CurrentTool") {
                EXPECT_EQ(shown, 171);
            } else {
                // For a place only the lower limit is checked, not the exact default, so the
                // starting position can change without breaking the test.
                EXPECT_GE(shown, 0);
            }
        }
        CToolsPalette::Destroy();
        // Puts a harmless value in place of the tested one, after the palette is gone: the default
        // codes 166 and 171, or 20, which lies on the screen. Otherwise a refused value would
        // still be there in the next round.
        app->WriteProfileInt("Tools", c.name, name == "ToolLoc3" ? 166 : name == "CurrentTool" ? 171 : 20);
    }
}

TEST_F(ToolsPaletteTest, TheToolsCommandTogglesThePaletteAndSavesWhenHiding)
{
    CToolsPaletteCommands commands;
    // This test does not go through open(), which hands over the frame itself, so the shell has to
    // supply it for the command.
    shell.frame = &frame;
    commands.OnCmdMsg(CToolsPaletteCommands::ID_WINDOW_TOOLS, CN_COMMAND, nullptr, nullptr);
    process();
    // FALSE asks for a palette that already exists, so it is the command that must have made it.
    CToolsPalette *palette = CToolsPalette::Get(FALSE);
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->IsWindowVisible());
    // Changes the tool from 171 to 160, so that the value read after hiding shows that a save took
    // place.
    clickSlot(*palette, 15);
    commands.OnCmdMsg(CToolsPaletteCommands::ID_WINDOW_TOOLS, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(palette->IsWindowVisible());
    EXPECT_EQ(app->GetProfileInt("Tools", "CurrentTool", -1), 160);
    // The same pointer is used throughout: the command hides the palette and shows it again
    // without destroying it.
    commands.OnCmdMsg(CToolsPaletteCommands::ID_WINDOW_TOOLS, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(palette->IsWindowVisible());
}

// ---- The Options holder

class OptionsHolderTest : public ToolsPaletteTest {
protected:
    void SetUp() override
    {
        // The Color Spread tool's prototype, alone: the session builds it.
        OP_PROTOTYPES::setMaker(PROTO_COLOR_SPREAD,
                                []() -> PERS_OBJECT * { return new COLOR_SPREAD_OP(COLOR_SPREAD_OP::newArgs()); });
        ToolsPaletteTest::SetUp();
        // The holder is one instance for the whole program, so its state is reset both before and
        // after each test.
        COptionsHolder::instance().SetShown(FALSE);
    }
    void TearDown() override
    {
        COptionsHolder::instance().SetShown(FALSE);
        ToolsPaletteTest::TearDown();
        // The maker is taken back last, once the base fixture has been taken down and no session
        // of this test can call on it.
        OP_PROTOTYPES::setMaker(PROTO_COLOR_SPREAD, nullptr);
    }
    // Asks for the menu state the way a menu does. The result is 0 or 1 for the check, -2 if the
    // command was left disabled, and -1 if it was enabled but no check was set.
    static int checkOf(COptionsHolderCommands &commands)
    {
        struct CHECK_UI : public CCmdUI {
            int checked = -1;
            BOOL enabled = FALSE;
            void Enable(BOOL on) override { enabled = on; }
            void SetCheck(int check) override { checked = check; }
        } ui;
        ui.m_nID = COptionsHolder::ID_WINDOW_OPTIONS;
        ui.DoUpdate(&commands, FALSE);
        return ui.enabled ? ui.checked : -2;
    }
};

TEST_F(OptionsHolderTest, WindowOptionsTwiceTogglesTheCheckAndShowsNoWindow)
{
    COptionsHolderCommands commands;
    EXPECT_EQ(checkOf(commands), 0);
    // Counted beforehand, since the fixture may have windows of its own; only a difference would
    // mean that an Options window appeared.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    commands.OnCmdMsg(COptionsHolder::ID_WINDOW_OPTIONS, CN_COMMAND, nullptr, nullptr);
    process();
    EXPECT_EQ(checkOf(commands), 1);
    EXPECT_EQ(COptionsHolder::instance().Panel(), nullptr);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windowsBefore) << "no Options window";
    commands.OnCmdMsg(COptionsHolder::ID_WINDOW_OPTIONS, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(checkOf(commands), 0);
}

TEST_F(OptionsHolderTest, ADoubleClickedToolChecksOptions)
{
    COptionsHolderCommands commands;
    CToolsPalette &palette = open();
    clickSlot(palette, 1);
    clickSlot(palette, 1);
    const auto requests = received(1124);
    // Two clicks but one request: the first, on the tool that is already current, posts nothing.
    ASSERT_EQ(requests.size(), 1u);
    // What the main frame does with the request.
    const int32_t kind =
        COptionsHolder::instance().NoteToolRequest(int32_t(requests[0].wParam), int32_t(requests[0].lParam));
    // A request with the flag set comes back as the tool code plus 1000, here 171 + 1000 = 1171;
    // with the flag at 0 the code is returned unchanged.
    EXPECT_EQ(kind, 1171);
    EXPECT_EQ(checkOf(commands), 1);
    EXPECT_EQ(COptionsHolder::instance().NoteToolRequest(160, 0), 160);
    EXPECT_EQ(checkOf(commands), 1) << "a single click leaves the check as it is";
}

TEST_F(OptionsHolderTest, ANewForegroundSetsColorSpreadsFirstColour)
{
    // Null if no prototype was built or if it is of another type, so the test stops before its
    // colours are read.
    auto *spread = dynamic_cast<COLOR_SPREAD_OP *>(OP_PROTOTYPES::viewOp(PROTO_COLOR_SPREAD));
    ASSERT_NE(spread, nullptr);
    COLOR *first = nullptr, *second = nullptr;
    // The two pointers are fetched once and read again after the switch, so the operation's own
    // colours have to change in place for the checks to hold.
    spread->viewColors(&first, &second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CToolsPalette &palette = open();
    // The switch button swaps the session's pair: the gradient follows.
    COLOR *foreground = nullptr, *background = nullptr;
    session->viewForegroundColor(&foreground);
    session->viewBackgroundColor(&background);
    auto red = color_drawing::newRgbColor();
    color_drawing::setColorRef(red.get(), RGB(255, 0, 0));
    // Red goes in as the foreground, so after the switch it must be found in the background, which
    // makes the swap visible.
    session->setForegroundColor(red.get());
    QTest::mouseClick(itemOf(&palette, CToolsPalette::IDC_SWITCH_COLORS), Qt::LeftButton);
    process();
    // The session's colours are fetched again, so that the comparison does not rest on pointers
    // from before the swap.
    session->viewForegroundColor(&foreground);
    session->viewBackgroundColor(&background);
    EXPECT_EQ(color_drawing::colorRefOf(background), RGB(255, 0, 0));
    // The first colour is compared with whatever the foreground now is, and the second must be red
    // like the new background.
    EXPECT_EQ(color_drawing::colorRefOf(first), color_drawing::colorRefOf(foreground));
    EXPECT_EQ(color_drawing::colorRefOf(second), RGB(255, 0, 0));
}

} // namespace
} // namespace panels_test
