// The bars of the lens mask and Edit Source Image windows on a real frame:
// the caption strip, Update and Cancel, the two source tools and the
// button layout at narrow and wide widths.
#include "app/afx/afx_mouse.h"
#include "app/panels/frames/frame_bars.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/tests/palette_fixture.h"
#include "editor/tool_switcher.h"
#include "resources/string_table.h"

#include <QTest>

namespace panels_test {
namespace {

// The bars are created on a real frame window and pressed with the mouse, and this host, installed
// in place of the application's, writes down each request as text. Comparing the whole list checks
// the order of the requests and that there were no extra ones. The source tools do not go through
// the host: their effect is read from the session's tool switcher. The layout test sends no
// requests and compares the placement of the buttons after a resize.
class RECORDING_FRAME_HOST : public FRAME_WINDOWS_HOST {
public:
    std::vector<std::string> calls;
    void UpdateMask(CWnd *) override { calls.emplace_back("update"); }
    void CancelMask(CWnd *) override { calls.emplace_back("cancel"); }
    void EndEditSource(UINT button) override { calls.push_back("end " + std::to_string(button)); }
};

// The palette fixture is set up first and torn down last, so the session it provides is there for
// as long as the frame and the host are in use.
class FrameBarsTest : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        ASSERT_TRUE(window.Create(nullptr, CRect{50, 50, 450, 350}, 0));
        window.ShowWindow(SW_SHOW);
        installFrameWindowsHost(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so the installed pointer has to be withdrawn before
        // the fixture is destroyed.
        installFrameWindowsHost(nullptr);
        window.DestroyWindow();
        PaletteFixture::TearDown();
    }
    // Pending events are processed after the click, so its effects are in place when the caller
    // checks them.
    static void press(CWnd *bar, UINT id)
    {
        QTest::mouseClick(itemOf(bar, id), Qt::LeftButton);
        process();
    }
    CFrameWnd window;
    RECORDING_FRAME_HOST host;
};

// A new bar starts with the move tool, both as its checked button and as the current tool. The
// host only records the end of the edit, so the bar survives OK and Cancel can be pressed as well;
// the recorded numbers are the button ids, 2126 and 2.
TEST_F(FrameBarsTest, TheSourceToolsSwitchTheCurrentToolAndTheButtonsEndTheEdit)
{
    CEditSourceBar bar;
    ASSERT_TRUE(bar.Create(&window, CEditSourceBar::IDD, CBRS_ALIGN_BOTTOM, CEditSourceBar::BAR_ID));
    TOOL_SWITCHER *tools = session->viewToolSwitcher();
    EXPECT_TRUE(bar.IsMoveChecked());
    EXPECT_EQ(tools->viewToolCode(), CEditSourceBar::MOVE_TOOL);
    press(&bar, CEditSourceBar::IDC_ROTATE);
    EXPECT_FALSE(bar.IsMoveChecked());
    EXPECT_TRUE(bar.IsRotateChecked());
    EXPECT_EQ(tools->viewToolCode(), CEditSourceBar::ROTATE_TOOL);
    press(&bar, CEditSourceBar::IDC_MOVE);
    EXPECT_TRUE(bar.IsMoveChecked());
    EXPECT_EQ(tools->viewToolCode(), CEditSourceBar::MOVE_TOOL);
    press(&bar, CEditSourceBar::IDC_OK);
    press(&bar, IDCANCEL);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"end 2126", "end 2"}));
    // The tips name the two tools.
    EXPECT_STREQ(loadString(6173), "Move Source Image");
    EXPECT_STREQ(loadString(6175), "Rotate Source Image");
}

TEST_F(FrameBarsTest, NarrowBarsKeepTheToolsGapToOKAndWideOnesMoveThemToTheMiddle)
{
    CEditSourceBar bar;
    ASSERT_TRUE(bar.Create(&window, CEditSourceBar::IDD, CBRS_ALIGN_BOTTOM, CEditSourceBar::BAR_ID));
    const int fixed = bar.FixedSize().cx, gap = bar.Gap();
    ASSERT_GT(fixed, 0);
    ASSERT_GT(gap, 0);
    auto place = [&bar](UINT id) { return AfxGetPlacement(bar.GetDlgItem(int(id))); };
    // One width lies below the fixed size and the other well above it, to reach both branches
    // below.
    for (int width : {fixed - 10, fixed + 2 * gap + 200}) {
        const CRect at = AfxGetPlacement(&bar);
        bar.MoveWindow(CRect{at.left, at.top, at.left + width, at.bottom});
        // Called explicitly, so the check does not rely on the move itself arranging the buttons.
        bar.LayoutButtons();
        CRect client;
        bar.GetClientRect(&client);
        const CRect cancel = place(IDCANCEL), ok = place(CEditSourceBar::IDC_OK);
        const CRect rotate = place(CEditSourceBar::IDC_ROTATE), move = place(CEditSourceBar::IDC_MOVE);
        // The margin that centres Cancel vertically is also the unit for the horizontal gaps. With
        // a client height of 40 and a button height of 24 it is 8: Cancel ends 8 before the right
        // edge, OK 32 before Cancel and Move 16 before Rotate.
        const int m = (client.Height() - cancel.Height()) / 2;
        EXPECT_EQ(cancel.right, client.right - m) << width;
        EXPECT_EQ(ok.right, cancel.left - 4 * m) << width;
        EXPECT_EQ(move.right, rotate.left - 2 * m) << width;
        if (width < fixed + gap - m) {
            EXPECT_EQ(ok.left - rotate.right, gap) << "a narrow bar keeps the gap to OK";
        } else {
            // With client.left 0, OK at 500, a Rotate width of 60 and a margin of 8, Rotate starts
            // at 280 + 16 = 296 and Move ends at 280.
            EXPECT_EQ(rotate.left, (client.left + ok.left + rotate.Width()) / 2 + 2 * m) << width;
            EXPECT_GT(ok.left - rotate.right, gap) << "a wide bar moves the tools towards the middle";
        }
    }
}

// The caption keeps the close action and the frame given to CreateOn. Of the button bar's two
// buttons each reaches its own host method, and neither press ends the bar.
TEST_F(FrameBarsTest, TheMaskBarsCaptionAndButtons)
{
    CMaskCaptionBar caption;
    CMaskButtonBar buttons;
    ASSERT_TRUE(buttons.CreateOn(&window));
    ASSERT_TRUE(caption.CreateOn(&window, "Mask", 1));
    EXPECT_EQ(caption.Caption().m_nCloseAction, 1);
    EXPECT_EQ(caption.Caption().Frame(), &window);
    EXPECT_EQ(buttons.GetDlgItemText(CMaskButtonBar::IDC_UPDATE), "Update");
    press(&buttons, CMaskButtonBar::IDC_UPDATE);
    press(&buttons, IDCANCEL);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"update", "cancel"}));
}

} // namespace
} // namespace panels_test
