// The palettes and the special picture windows in the running engine: the
// Tools, Options and Operation List commands, a tool request reaching the
// tool switcher, the lens editor filling the real Operation List palette,
// the lens mask window and the Edit Source Image window; tool keys typed in
// a picture.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/palettes/options_holder.h"
#include "app/panels/palettes/tools_palette.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/shell_lens_editor_link.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/lenses_of.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/listed_members.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/int_object.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"

#include <QApplication>

namespace {

// Sends the frame the commands and messages that the palettes and menus give rise to, then asks
// the palettes, the tool switcher and the frame windows what came of them. The window commands are
// toggles, so a test that sends one twice expects to be back where it began. The mask and source
// edits change the frame's state while they last, and their tests record the full-screen mode,
// active window or lenses beforehand to compare afterwards. Events are processed between steps,
// because part of the work is posted and not done within the call.
class ShellPalettes : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The holder is one instance for the whole process, so it is switched off before and after
        // each test to keep one test's Options state out of the next.
        COptionsHolder::instance().SetShown(FALSE);
        frame()->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        COptionsHolder::instance().SetShown(FALSE);
        ShellFixture::TearDown();
    }
    // The message is handled before SendMessage returns; the event round after it lets posted
    // follow-up work finish before the caller looks.
    void command(UINT id)
    {
        frame()->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    // Gives null both when no frame is active and when the active view is of another kind, so
    // callers check it before use.
    CTessalyView *activeView()
    {
        CFrameWnd *active = frame()->GetActiveFrame();
        return active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    }
    // A new picture window with a lens selected in it.
    LENS *pictureWithSelectedLens(const BBOX &box = BBOX(20, 20, 80, 70))
    {
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        CTessalyView *view = activeView();
        // An ASSERT needs a function returning void, so the failure is recorded here and null is
        // returned for the caller's own ASSERT to stop on.
        EXPECT_NE(view, nullptr);
        if (view == nullptr)
            return nullptr;
        return addLens(view->GetPicture(), box, true);
    }
    // The new lens comes back through the out parameter, and the engine's pending error is what
    // tells whether adding it failed. Without select, the picture's selection is not touched here.
    static LENS *addLens(PICTURE *picture, const BBOX &box, bool select)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (select) {
            SELECTION *selection = nullptr;
            picture->viewSelection(&selection);
            selection->addLens(lens, FALSE);
        }
        return lens;
    }
    std::size_t children() { return frame()->MDIChildren().size(); }
};

TEST_F(ShellPalettes, TheToolsCommandOpensThePaletteAndADoubleClickAsksForOptions)
{
    // The same command is sent again at the end of the test and must then hide the palette.
    command(33019);
    CToolsPalette *palette = CToolsPalette::Get(FALSE);
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->IsWindowVisible());
    EXPECT_EQ(palette->GetParent(), frame());
    // A click's request makes the tool current; a double click's turns
    // Options on and asks for the tool's options.
    frame()->SendMessage(WM_TOOL_REQUEST, 160, 0);
    EXPECT_EQ(TOOL_SWITCHER::current()->viewToolCode(), 160);
    EXPECT_FALSE(COptionsHolder::instance().IsShown());
    frame()->SendMessage(WM_TOOL_REQUEST, 160, 1);
    EXPECT_TRUE(COptionsHolder::instance().IsShown());
    EXPECT_EQ(TOOL_SWITCHER::current()->viewToolCode(), 160);
    command(33034);
    EXPECT_FALSE(COptionsHolder::instance().IsShown()) << "Window > Options turns it off again";
    command(33019);
    EXPECT_FALSE(palette->IsWindowVisible());
}

// Keys typed in a picture reach the palette once each and make their tool
// current straight away: Bucket Fill's key outside the lenses too, without
// the refusal a click on its button gets; a letter with Alt picks nothing.
TEST_F(ShellPalettes, AToolKeyTypedInThePictureMakesItsToolCurrentWithoutAMessage)
{
    command(33019);
    CToolsPalette *palette = CToolsPalette::Get(FALSE);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(pictureWithSelectedLens(), nullptr);
    CTessalyView *view = activeView();
    ASSERT_NE(view, nullptr);
    REGION_LAYER *regions = view->GetPicture()->viewRegionLayer();
    ASSERT_NE(regions, nullptr);
    // Puts the picture in the state where a click on the Bucket Fill button is refused. Without
    // it, the absence of a message for the F key would prove nothing.
    regions->setMaskOut();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    view->SetFocus();
    QApplication::processEvents();
    const auto type = [&](Qt::Key key, const char *text, Qt::KeyboardModifiers modifiers = {}) {
        // The text is given outright because f and F share one key code and differ only in their
        // text.
        QTest::sendKeyEvent(QTest::Click, view->Peer()->widget, key, QString::fromLatin1(text), modifiers);
        // Several rounds, so that work which a handler posts in its turn is also done before the
        // checks.
        for (int n = 0; n < 3; ++n) {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QApplication::processEvents();
        }
    };
    // With Alt a letter is the menus': no tool.
    const struct {
        Qt::Key key;
        const char *text;
        Qt::KeyboardModifiers modifiers;
        // The code expected after the key. The Alt rows give 171, the tool that was current before
        // the key.
        int32_t tool;
    } cases[] = {
        {Qt::Key_F, "f", {}, 136},
        {Qt::Key_F, "F", {}, 136},
        {Qt::Key_B, "b", {}, 160},
        {Qt::Key_Dollar, "$", {}, 138},
        {Qt::Key_J, "j", {}, 181},
        {Qt::Key_O, "o", {}, 171},
        {Qt::Key_R, "r", Qt::AltModifier, 171},
        {Qt::Key_B, "b", Qt::AltModifier, 171},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.modifiers != Qt::NoModifier ? "Alt+" : "") + c.text);
        // Every row starts from tool 171, so an Alt row passes only if its letter left the tool
        // alone.
        type(Qt::Key_I, "i");
        ASSERT_EQ(TOOL_SWITCHER::current()->viewToolCode(), 171);
        // The log keeps what was asked earlier too, so the count is taken just before the key and
        // only growth would mean a new message.
        const std::size_t asked = AfxScriptAsked().size();
        type(c.key, c.text, c.modifiers);
        EXPECT_EQ(AfxScriptAsked().size(), asked) << AfxScriptAsked().back();
        EXPECT_EQ(TOOL_SWITCHER::current()->viewToolCode(), c.tool);
        EXPECT_EQ(palette->GetCurrentTool(), c.tool);
    }
}

TEST_F(ShellPalettes, TheLensEditorFillsTheOperationList)
{
    LENS *lens = pictureWithSelectedLens();
    ASSERT_NE(lens, nullptr);
    command(CShellPalettes::ID_WINDOW_OPLIST);
    COpListPalette *palette = CShellPalettes::current()->OpListPalette();
    ASSERT_TRUE(palette->IsWindowVisible());
    // Showing the palette is what gives the lens editor a list to fill; hiding it below must take
    // that list away again.
    ASSERT_NE(app->LensEditorLink()->viewOpListPalette(), nullptr);
    int steps = 0;
    // The idle steps are run by hand until the editor has nothing left to do; the limit of 1000
    // keeps a scan that never rests from hanging the test.
    while (LensEditor()->DoIdleStep() && steps < 1000)
        ++steps;
    EXPECT_TRUE(palette->HasItem(lens));
    // The tie runs both ways: the palette finds its item by the lens, and the lens holds that same
    // item.
    EXPECT_EQ(lens->viewListItem(), palette->ItemOf(lens));

    command(CShellPalettes::ID_WINDOW_OPLIST);
    EXPECT_FALSE(palette->IsWindowVisible());
    EXPECT_EQ(app->LensEditorLink()->viewOpListPalette(), nullptr) << "a hidden list is not filled";
}

TEST_F(ShellPalettes, TheMaskWindowOpensOnceAndNeverSmallerThan110By130)
{
    // The lens is only 4 by 4, so a window of the least allowed size cannot owe that size to the
    // lens.
    LENS *lens = pictureWithSelectedLens(BBOX(10, 10, 14, 14));
    ASSERT_NE(lens, nullptr);
    CShellFrameWindows *windows = CShellFrameWindows::current();
    ASSERT_NE(windows, nullptr);
    const std::size_t before = children();
    frame()->SendMessage(WM_OPLIST_COMMAND, 2001, 0);
    ASSERT_TRUE(windows->IsMaskWindowOpen()) << errorMessage[errorLevel];
    EXPECT_EQ(children(), before + 1);
    const CRect placed = AfxGetPlacement(windows->MaskFrame());
    EXPECT_GE(placed.Width(), CShellFrameWindows::MASK_MIN_WIDTH);
    EXPECT_GE(placed.Height(), CShellFrameWindows::MASK_MIN_HEIGHT);
    EXPECT_EQ(windows->MaskFrame()->GetWindowText(), "Mask");
    // Kept for comparison: the same frame and an unchanged child count together show that the
    // second request neither replaced the window nor added one.
    CMDIChildWnd *mask = windows->MaskFrame();
    frame()->SendMessage(WM_OPLIST_COMMAND, 2001, 0);
    EXPECT_EQ(windows->MaskFrame(), mask) << "a second request does nothing";
    EXPECT_EQ(children(), before + 1);
    windows->CancelMask(mask);
    QApplication::processEvents();
    EXPECT_FALSE(windows->IsMaskWindowOpen());
}

TEST_F(ShellPalettes, FullScreenAndAMaximisedFrameComeBackAfterTheMaskWindow)
{
    ASSERT_NE(pictureWithSelectedLens(), nullptr);
    CShellFrameWindows *windows = CShellFrameWindows::current();
    frame()->ToggleFullScreen();
    ASSERT_TRUE(frame()->IsFullScreen());
    windows->EditLensMask(frame());
    ASSERT_TRUE(windows->IsMaskWindowOpen());
    EXPECT_FALSE(frame()->IsFullScreen()) << "the mask window leaves full-screen mode";
    windows->CancelMask(windows->MaskFrame());
    // Asked with no event round in between, so full-screen mode must be back by the time
    // CancelMask returns.
    EXPECT_TRUE(frame()->IsFullScreen());
    // Leaves full-screen mode so that the second half tests the maximised window by itself.
    frame()->ToggleFullScreen();

    // The mask window takes over meanwhile, so the user's window is remembered here to check that
    // it ends up active and maximised again.
    CMDIChildWnd *user = frame()->MDIGetActive();
    user->ShowWindow(SW_MAXIMIZE);
    ASSERT_TRUE(user->IsZoomed());
    windows->EditLensMask(frame());
    ASSERT_TRUE(windows->IsMaskWindowOpen());
    EXPECT_FALSE(user->IsZoomed()) << "restored while the mask window shows";
    windows->CancelMask(windows->MaskFrame());
    QApplication::processEvents();
    EXPECT_EQ(frame()->MDIGetActive(), user);
    EXPECT_TRUE(user->IsZoomed());
}

TEST_F(ShellPalettes, ALargeSourceOpensAtHalvedZoomsUntilItFitsAndTheHalvingStops)
{
    // In the third row 3000 is too much for 800, and so is 1500 at 0.5, but 750 at 0.25 is not. In
    // the fourth, 5000 is still 625 against 600 at 0.125, so it goes on to 0.0625. In the last,
    // 100000 is still 6250 at 0.0625, yet the result goes no lower.
    const struct {
        double start;
        int w, h, b, e, cw, ch;
        double zoom;
    } cases[] = {
        {1.0, 300, 200, 10, 40, 800, 600, 1.0},           // fits at the user's zoom
        {2.0, 300, 200, 10, 40, 800, 600, 2.0},
        {1.0, 3000, 200, 10, 40, 800, 600, 0.25},         // halved twice
        {1.0, 300, 5000, 10, 40, 800, 600, 0.0625},       // down to the smallest
        {1.0, 100, 100, 900, 40, 800, 600, 0.0625},       // never fits: the halving stops
        {0.5, 100000, 100000, 10, 40, 800, 600, 0.0625},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(CShellFrameWindows::FitSourceZoom(c.start, c.w, c.h, c.b, c.e, c.cw, c.ch), c.zoom)
            << c.w << " x " << c.h << " from " << c.start;
    // Each level is a factor of two, so going down one level equals one halving.
    EXPECT_DOUBLE_EQ(CShellFrameWindows::ZoomFactorOfLevel(0), 1.0);
    EXPECT_DOUBLE_EQ(CShellFrameWindows::ZoomFactorOfLevel(1), 2.0);
    EXPECT_DOUBLE_EQ(CShellFrameWindows::ZoomFactorOfLevel(-1), 0.5);
}

TEST_F(ShellPalettes, EditSourceCancelDeletesTheLensItMadeAndOKKeepsIt)
{
    // One round cancels and one accepts with button 2126. Both build their own pictures, so
    // nothing left by the first decides the second.
    for (UINT button : {UINT(IDCANCEL), UINT(2126)}) {
        ASSERT_NE(pictureWithSelectedLens(), nullptr);
        // Taken before the second picture is made, since that one becomes the active window.
        CMDIChildWnd *user = frame()->MDIGetActive();
        // The source picture: another window's, with a lens the user chose
        // before (selected first) that the edit must leave alone.
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        PICTURE *source = activeView()->GetPicture();
        LENS *earlier = addLens(source, BBOX(5, 5, 15, 15), true);
        // Goes back to the user's window, so the source picture belongs to a window that is not
        // the active one when the edit begins.
        user->SetFocus();
        command(CShellPalettes::ID_WINDOW_OPLIST);
        COpListPalette *opList = CShellPalettes::current()->OpListPalette();
        ASSERT_TRUE(opList->IsWindowVisible());

        CShellFrameWindows *windows = CShellFrameWindows::current();
        windows->FetchFrame()->BeginEditSource(nullptr, source, 1);
        ASSERT_TRUE(windows->IsEditSourceActive());
        EXPECT_FALSE(opList->IsWindowVisible()) << "the Operation List hides meanwhile";
        ASSERT_NE(windows->SourceBar(), nullptr);
        EXPECT_EQ(TOOL_SWITCHER::current()->viewToolCode(), CEditSourceBar::MOVE_TOOL);
        const CRect placed = AfxGetPlacement(windows->SourceFrame());
        // The source window must be at least wide enough for its bar, however small the picture
        // is.
        EXPECT_GE(placed.Width(), windows->SourceBar()->FixedSize().cx);
        // The Fetch Image dialog marks the fetched area with a lens of its
        // own.
        LENS *marking = addLens(source, BBOX(30, 30, 60, 60), true);
        windows->EndEditSource(button);
        EXPECT_FALSE(windows->IsEditSourceActive());
        // The lenses are looked up by address alone, which stays valid for a deleted one because
        // nothing is read through the pointer.
        const std::vector<LENS *> left = lensesOf(source);
        EXPECT_NE(std::find(left.begin(), left.end(), earlier), left.end()) << "the lens selected first stays";
        // One check serves both rounds: the marking lens must be missing after IDCANCEL and
        // present after 2126.
        EXPECT_EQ(std::find(left.begin(), left.end(), marking) != left.end(), button != IDCANCEL);
        // A deleted lens's address may already hold a newer object, so only
        // a kept one is asked whether it lives.
        if (button != IDCANCEL) {
            EXPECT_TRUE(INT_OBJECT::isLive(marking));
        }
        EXPECT_TRUE(opList->IsWindowVisible()) << "the Operation List comes back";
        // Hides the list again, as the command is a toggle and the next round relies on it to open
        // the list.
        command(CShellPalettes::ID_WINDOW_OPLIST);
    }
}

TEST_F(ShellPalettes, FullScreenComesBackAfterTheSourceEditAndAHiddenOperationListStaysHidden)
{
    ASSERT_NE(pictureWithSelectedLens(), nullptr);
    CMDIChildWnd *user = frame()->MDIGetActive();
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    PICTURE *source = activeView()->GetPicture();
    user->SetFocus();
    // Full-screen mode is entered with the user's window in front, before the edit, so that the
    // edit has something to leave and bring back.
    frame()->ToggleFullScreen();
    ASSERT_TRUE(frame()->IsFullScreen());
    CShellFrameWindows *windows = CShellFrameWindows::current();
    windows->FetchFrame()->BeginEditSource(nullptr, source, 1);
    ASSERT_TRUE(windows->IsEditSourceActive());
    EXPECT_FALSE(frame()->IsFullScreen());
    windows->EndEditSource(2126);
    EXPECT_TRUE(frame()->IsFullScreen());
    COpListPalette *opList = CShellPalettes::current()->OpListPalette();
    // This test never opens the list, so it may have no window at all; that is asked first, and
    // either answer counts as hidden.
    EXPECT_FALSE(opList->IsWindow() && opList->IsWindowVisible());
}

} // namespace
