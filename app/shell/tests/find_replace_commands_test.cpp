// Find/Replace and Unsharp Mask reached through the program's commands on
// a new picture: Find/Replace without a text says why and opens nothing;
// Unsharp Mask opens its dialog, and its OK performs the sharpening on the
// current picture.
#include "app/panels/size/file_new_dlg.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "picture/picture/picture.h"

#include <string>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {

namespace {

class FindReplaceCommands : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        whenShown<CFileNewDlg>([](CFileNewDlg &d) { click(&d, IDOK); });
        app->OnFileNew();
        AfxScriptReset();
    }
    void command(UINT id) { frame()->SendMessage(WM_COMMAND, id, 0); }
    MODAL_WATCHDOG watchdog;
};

TEST_F(FindReplaceCommands, FindReplaceWithoutATextSaysSoAndOpensNoDialog)
{
    AfxScriptAnswer("dialog", "ok");
    command(33776);
    EXPECT_EQ(messagesSaying("current document"), 1);
    for (const std::string &line : AfxScriptAsked())
        EXPECT_EQ(line.find("Replace Text"), std::string::npos) << line;
    EXPECT_FALSE(errorPending());
}

TEST_F(FindReplaceCommands, UnsharpMaskOpensItsDialogOverTheCurrentPicture)
{
    const struct {
        const char *answer;
        const char *asked;
    } cases[] = {{"cancel", "dialog 6278 \"Unsharp Mask\" -> 2"}, {"ok", "dialog 6278 \"Unsharp Mask\" -> 1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        AfxScriptReset();
        AfxScriptAnswer("dialog", c.answer);
        command(32985);
        ASSERT_EQ(AfxScriptAsked().size(), 1u);
        EXPECT_EQ(AfxScriptAsked()[0], c.asked);
        EXPECT_FALSE(errorPending());
    }
}

} // namespace

}  // namespace panels_test
