// The option panel base: folding by exactly 215 pixels without moving,
// the roll-up button outside an editing panel, the keys that belong to the
// picture view, a panel that cannot initialise ending as Cancel, moving
// page controls, the media names and the texture choice.
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/tests/brush_fixture.h"
#include "app/panels/tests/texture_fixture.h"
#include "app/panels/textures/texture_libraries.h"
#include "foundation/error_slots.h"
#include "paint/paint_op.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"

#include <QTest>

namespace panels_test {
namespace {

// Control numbers of the test's own, apart from the fixed ones such as 2000, 2001, 239, 1119 and
// 2186 that the option panel is given in the table below.
enum : UINT { IDC_PAGE_EDIT = 1500, IDC_FAR_EDIT = 1501, IDC_MEDIA_PICKER = 1502 };

// The order counts: brokenTemplate starts two entries in, so the 2001 and 2000 buttons have to
// stay first. The two edits stand at x 10 and x 180 so that they fall on different sides of the
// page boundary that the paging test checks.
const DLG_ITEM_TEMPLATE optionItems[] = {
    {WC_BUTTON, 2001, "", BS_BITMAP, 186, 2, 9, 9},
    {WC_BUTTON, 2000, "", BS_BITMAP, 200, 2, 9, 9},
    {WC_STATIC, 239, "", SS_LEFT, 4, 14, 150, 12},
    {WC_EDIT, IDC_PAGE_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 30, 30, 12},
    {WC_EDIT, IDC_FAR_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 180, 30, 30, 12},
    {WC_BUTTON, IDC_MEDIA_PICKER, "", BS_PUSHBUTTON, 10, 50, 30, 20},
    {WC_STATIC, 1119, "", SS_LEFT, 50, 54, 60, 8},
    {WC_STATIC, 2186, "", SS_BITMAP, 120, 50, 40, 40},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 180, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 160, 180, 44, 14},
};
const DLG_TEMPLATE optionTemplate = {9301, "Options", WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 220, 200, "Tahoma", 8,
                                     optionItems, sizeof optionItems / sizeof optionItems[0]};
// The same panel without its roll-up button.
const DLG_TEMPLATE brokenTemplate = {9302, "Options", WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 220, 200, "Tahoma", 8,
                                     optionItems + 2, sizeof optionItems / sizeof optionItems[0] - 2};

// Records how the base class ends a panel, and can be told to fail after the base has initialised
// properly.
class TEST_PANEL : public CToolOptionsPanel {
public:
    TEST_PANEL() : CToolOptionsPanel(0, nullptr) {}
    std::vector<int> applied;
    bool failOwnControl = false;
    // The base version is not called, so no operation is needed; 1 stands for settings applied and
    // 0 for settings dropped.
    void ApplyToOperation(BOOL bApply) override { applied.push_back(bApply ? 1 : 0); }
    BOOL OnInitDialog() override
    {
        // The base runs first, so brokenTemplate fails here and never reaches the panel's own
        // failure below.
        if (!CToolOptionsPanel::OnInitDialog())
            return FALSE;
        // The second way to fail: the base controls are all there, but one of the derived panel's
        // own is missing.
        if (failOwnControl)
            return FailInitialisation();
        return TRUE;
    }
};

class OptionPanel : public BrushFixture {
protected:
    // A failed assertion in here leaves only this helper, not the test that called it.
    void showPanel(const DLG_TEMPLATE *tpl = &optionTemplate)
    {
        ASSERT_TRUE(panel.CreateIndirect(tpl, nullptr));
        // The size the template gave is kept and only the corner is fixed, so later checks of left
        // and top start from 40, 30.
        panel.MoveWindow(CRect{40, 30, 40 + AfxGetPlacement(&panel).Width(), 30 + AfxGetPlacement(&panel).Height()});
        panel.ShowWindow(SW_SHOW);
        process();
    }
    void TearDown() override
    {
        // A test may end with no window left. A window that remains is destroyed before the base
        // fixture takes down its surroundings.
        if (panel.IsWindow())
            panel.DestroyWindow();
        BrushFixture::TearDown();
    }
    CRect placed() const { return AfxGetPlacement(&panel); }
    TEST_PANEL panel;
};

// Works through three ways of folding in turn: a direct call, clicks on the button, and the
// command alone. Each starts from where the last one left the panel, so the steps cannot be
// reordered.
TEST_F(OptionPanel, FoldingChangesTheHeightBy215AndNeverMoves)
{
    showPanel();
    const CRect start = placed();
    panel.Collapse(TRUE);
    EXPECT_EQ(placed(), (CRect{start.left, start.top, start.right, start.bottom - 215}));
    // The button starts folded (state 1): a click unfolds, the next folds.
    CWnd *roll = &panel.RollButton();
    // The direct call left the panel 215 short. The first click brings back the full height, the
    // second takes 215 off again, and the third ends at full height.
    const int heights[] = {start.Height(), start.Height() - 215, start.Height()};
    for (int expected : heights) {
        click(roll, CPoint{3, 3});
        EXPECT_EQ(placed().Height(), expected);
        EXPECT_EQ(placed().left, start.left);
        EXPECT_EQ(placed().top, start.top);
        EXPECT_EQ(placed().Width(), start.Width());
    }
    // One sound for each click; the direct Collapse call before them added none.
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"WHOOSH", "WHOOSH", "WHOOSH"}));
    // Command 2000 reads the button as it is (unfolded now): 215 taller.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), 0);
    // The third click already restored the full height, so this unfolding is added on top of it
    // and the bottom lies 215 below the start.
    EXPECT_EQ(placed(), (CRect{start.left, start.top, start.right, start.bottom + 215}));
}

TEST_F(OptionPanel, AnEditingPanelsRollButtonLiesOutsideIt)
{
    showPanel();
    panel.Collapse(FALSE);
    CRect client;
    panel.GetClientRect(&client);
    const CRect button = AfxGetPlacement(&panel.RollButton());
    // The right and bottom of a client rectangle are the first pixels outside it, so a button
    // starting exactly there is already out of reach; hence "greater or equal".
    EXPECT_GE(button.left, client.right);
    EXPECT_GE(button.top, client.bottom);
    // The button still has a real width, so it is out of sight by its place and not by being
    // empty.
    EXPECT_EQ(button.Width(), 10);
}

TEST_F(OptionPanel, EnterAndEscapeReachTheViewAndThePanelStays)
{
    showPanel();
    QWidget *edit = itemOf(&panel, IDC_PAGE_EDIT);
    // Qt gives a widget the keyboard focus only in an active window, so the panel is activated
    // before the edit asks for focus.
    widgetOf(&panel)->activateWindow();
    edit->setFocus();
    // Without a view the keys reach nothing: not OK or Cancel either.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    process();
    EXPECT_TRUE(panel.IsWindowVisible());
    EXPECT_TRUE(panel.IsOpen());
    EXPECT_TRUE(shell.keys.empty());
    // From here on the same two keys have somewhere to go; the first half showed that they are
    // swallowed without a view.
    shell.view = &view;
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    process();
    EXPECT_TRUE(panel.IsWindowVisible());
    // The shell notes two entries for each key pressed, while the view itself is handed Escape
    // alone.
    EXPECT_EQ(shell.keys, (std::vector<UINT>{VK_RETURN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}));
    EXPECT_EQ(view.keys, (std::vector<UINT>{VK_ESCAPE}));
    // A panel ended by Cancel records a 0, as the next test shows, so an empty list means that
    // neither button's work was done.
    EXPECT_TRUE(panel.applied.empty());
}

TEST_F(OptionPanel, APanelThatCannotInitialiseEndsAsCancel)
{
    // One row fails inside the base class for want of the roll-up button, the other in the derived
    // panel after the base succeeded; both must end alike.
    const struct {
        const DLG_TEMPLATE *tpl;
        bool failOwn;
    } cases[] = {{&brokenTemplate, false}, {&optionTemplate, true}};
    for (const auto &c : cases) {
        // A new panel for each row, so that its applied list starts empty.
        TEST_PANEL modal;
        modal.failOwnControl = c.failOwn;
        bool stayed = false;
        // A panel left half built would wait here for a human; the timer
        // goes with this round.
        QTimer guard;
        guard.setSingleShot(true);
        // The lambda holds modal and stayed by reference. Both are declared before the timer and
        // so outlive it.
        QObject::connect(&guard, &QTimer::timeout, [&]() {
            if (modal.IsWindow() && modal.IsWindowVisible()) {
                stayed = true;
                modal.EndDialog(IDOK);
            }
        });
        // Started before DoModal, which does not return until the dialog ends; the timer can then
        // fire only from within the modal loop.
        guard.start(500);
        ASSERT_TRUE(modal.InitModalIndirect(c.tpl, nullptr));
        EXPECT_EQ(modal.DoModal(), IDCANCEL) << c.failOwn;
        EXPECT_FALSE(stayed);
        // Exactly one entry: the settings are dropped once, and nothing was applied before that.
        EXPECT_EQ(modal.applied, (std::vector<int>{0})) << "what was prepared is dropped";
        EXPECT_FALSE(modal.IsOpen());
    }
}

TEST_F(OptionPanel, PageControlsMoveByWholePages)
{
    showPanel();
    // Control 239 marks the left edge of the page area, and the boundary between pages is measured
    // from it.
    const int tabLeft = AfxGetPlacement(panel.GetDlgItem(239)).left;
    // A page is 232 pixels wide and dx is the expected sideways move. Going forward, 0 pages moves
    // as far as 1, and 2 pages give 2 * 232 = 464. A control already beyond the boundary does not
    // move forward, and one still on the first page does not move back.
    const struct {
        UINT id;
        int16_t pages;
        BOOL forward;
        int dx;
    } cases[] = {
        {IDC_PAGE_EDIT, 0, TRUE, 232},  {IDC_PAGE_EDIT, 1, TRUE, 232},  {IDC_PAGE_EDIT, 2, TRUE, 464},
        {IDC_FAR_EDIT, 1, TRUE, 0},     {IDC_FAR_EDIT, 1, FALSE, -232}, {IDC_PAGE_EDIT, 1, FALSE, 0},
    };
    // The table holds only if the edits start on different sides of the boundary, so this is
    // checked first; a change to the template coordinates would show up here.
    ASSERT_LT(AfxGetPlacement(panel.GetDlgItem(IDC_PAGE_EDIT)).left, tabLeft + 232);
    ASSERT_GE(AfxGetPlacement(panel.GetDlgItem(IDC_FAR_EDIT)).left, tabLeft + 232);
    for (const auto &c : cases) {
        CWnd *item = panel.GetDlgItem(int(c.id));
        const CRect before = AfxGetPlacement(item);
        panel.ShiftControlForPage(c.id, c.pages, c.forward);
        const CRect after = AfxGetPlacement(item);
        EXPECT_EQ(after.left - before.left, c.dx) << c.id << " " << c.pages << " " << c.forward;
        EXPECT_EQ(after.Size(), before.Size());
        EXPECT_EQ(after.top, before.top);
        // Put back so that each row starts from the template position and not from the previous
        // row's shift.
        item->MoveWindow(before);
    }
}

TEST_F(OptionPanel, MediaNamesSelectTheirPictureAndAnUnknownOneIsDefault)
{
    showPanel();
    CBitmapPickerButton picker;
    // Nine pictures and a closing zero, so the indices run from 0 to 8. The media names do not
    // reach as far as 8, which the last part of the test relies on.
    const uintptr_t pictures[] = {6037, 6045, 6071, 6223, 6224, 6225, 6226, 6229, 6230, 0};
    ASSERT_TRUE(picker.SubclassItem(IDC_MEDIA_PICKER, &panel, pictures, 3, TRUE, 4));
    // Names are compared with case: "Pencil" is index 1, but "pencil" counts as unknown. Unknown
    // names and null both select index 0 and show "Default", not the name asked for.
    const struct {
        const char *name;
        int index;
        const char *shown;
    } cases[] = {{"Pencil", 1, "Pencil"}, {"Air Brush", 7, "Air Brush"}, {"Watercolour", 0, "Default"},
                 {nullptr, 0, "Default"}, {"pencil", 0, "Default"}};
    for (const auto &c : cases) {
        // Starts at -1, which is no valid index, so a result of 0 must have been written by the
        // call.
        int index = -1;
        std::string text;
        panel.SelectMedia(picker, c.name, &index, text);
        EXPECT_EQ(picker.GetSelection(), c.index) << (c.name ? c.name : "null");
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(panel.GetDlgItemText(1119), c.shown);
    }
    // An index outside the media leaves the name and the index alone.
    picker.SetSelection(8);
    // Neither 5 nor "kept" belongs to selection 8, so finding them afterwards shows that nothing
    // was written.
    int index = 5;
    std::string text = "kept";
    panel.ShowMediaName(picker, &index, text);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(text, "kept");
}

// ---- Textures

class OptionPanelTextures : public TextureFixture {
protected:
    // The library is acquired before it becomes the current one, and Slate becomes the current
    // texture so that a fallback can be told from the Granite the tests ask for.
    void SetUp() override
    {
        TextureFixture::SetUp();
        library = makeLibrary("Stones", {"Granite", "Slate"});
        ASSERT_NE(library, nullptr);
        texture_choice::acquireLibrary(library);
        texture_choice::setCurrentTextureLib(library);
        texture_choice::setCurrentTexture(texture_choice::findTexture(library, "Slate"));
        ASSERT_TRUE(panel.CreateIndirect(&optionTemplate, nullptr));
        panel.m_pTexturePreview = &preview;
        op = std::make_unique<PAINT_OP>(PAINT_OP::newArgs());
        op->setRecorded(TRUE);
    }
    // Undoes SetUp from the far end: the operation and the panel let go of their textures first,
    // then the current texture is cleared, and only then is the library released.
    void TearDown() override
    {
        op.reset();
        panel.DestroyWindow();
        texture_choice::setCurrentTexture(nullptr);
        texture_choice::releaseLibrary(library);
        TextureFixture::TearDown();
    }
    // Null both when the operation holds nothing and when what it holds is not a texture.
    TEXTURE *opTexture() const { return dynamic_cast<TEXTURE *>(op->attenuatorPtr()); }

    TEXTURE_LIBRARY *library = nullptr;
    TEST_PANEL panel;
    CPixStorePreview preview;
    std::unique_ptr<PAINT_OP> op;
};

TEST_F(OptionPanelTextures, ANameTheLibraryLacksFallsBackAndNoNameClearsThePreview)
{
    // The panel, its stored name, the operation and the preview must all follow one call.
    panel.SelectTexture("Granite", library, 1, op.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(nameOf(panel.m_pTexture), "Granite");
    EXPECT_EQ(panel.m_textureName, "Granite");
    ASSERT_NE(opTexture(), nullptr);
    EXPECT_NE(opTexture(), panel.m_pTexture) << "the operation keeps a copy of its own";
    EXPECT_EQ(nameOf(opTexture()), "Granite");
    EXPECT_NE(preview.GetImage(), nullptr);

    // The library holds only Granite and Slate, so Marble is not found. The stored name becomes
    // that of the texture really used, not the one asked for.
    panel.SelectTexture("Marble", library, 1, op.get());
    EXPECT_EQ(nameOf(panel.m_pTexture), "Slate") << "the session's current texture";
    EXPECT_EQ(panel.m_textureName, "Slate");
    EXPECT_EQ(panel.m_pTextureLib, library);

    // A null name is not treated like an unknown one: there is no fallback picture, and the
    // preview goes back to the plain button colour.
    panel.SelectTexture(nullptr, library, 1, op.get());
    EXPECT_EQ(preview.GetImage(), nullptr) << "the preview is cleared";
    EXPECT_EQ(preview.GetBackground(), control_drawing::BUTTON_FACE);
}

TEST_F(OptionPanelTextures, SwitchingTheTextureOffForgetsItEverywhere)
{
    panel.SelectTexture("Granite", library, 1, op.get());
    ASSERT_NE(opTexture(), nullptr);
    // An editing panel holds the operation's own texture as its current one.
    panel.m_bEditingTexture = 1;
    panel.InitTexture(1, op.get());
    // Panel and operation now point at one and the same object, unlike after SelectTexture.
    // Switching off must therefore clear both pointers, or the panel would keep one to a texture
    // the operation let go.
    ASSERT_EQ(panel.m_pTexture, opTexture());
    ASSERT_NE(panel.m_pTextureCopy, nullptr);
    panel.ApplyTexture(0, op.get());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(op->attenuatorPtr(), nullptr) << "the operation no longer holds the texture it let go";
    EXPECT_EQ(panel.m_pTexture, nullptr) << "nor does the panel";
    EXPECT_FALSE(op->viewTextureFlag());
    // Switching off again finds nothing to let go.
    panel.ApplyTexture(0, op.get());
    EXPECT_EQ(op->attenuatorPtr(), nullptr);
    // The copy taken by InitTexture is separate from the shared texture and survives both calls
    // with its name.
    EXPECT_EQ(nameOf(panel.m_pTextureCopy), "Granite");
    panel.ReleaseTextures();
}

} // namespace
} // namespace panels_test
