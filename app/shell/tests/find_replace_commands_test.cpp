// Find/Replace and Unsharp Mask reached through the program's commands on
// a new picture: Find/Replace is offered only while there is a text to
// find (and the view's way in, without one, says why and opens nothing);
// Unsharp Mask opens its dialog, and its OK performs the sharpening on the
// current picture.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/size/file_new_dlg.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/find_replace_commands.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "text/text_op.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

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
    bool enabled(UINT id)
    {
        CCmdUI item;
        item.m_nID = id;
        item.DoUpdate(frame(), FALSE);
        return item.enabled != FALSE;
    }
    MODAL_WATCHDOG watchdog;
};

// On a picture without a text the command is not offered, and its key
// does nothing; the view's way in to the dialog says why and opens
// nothing.
TEST_F(FindReplaceCommands, FindReplaceWithoutATextIsNotOfferedAndTheDialogSaysSo)
{
    EXPECT_FALSE(enabled(CFindReplaceCommands::ID_EDIT_FIND_REPLACE));
    AfxScriptAnswer("dialog", "ok");
    command(CFindReplaceCommands::ID_EDIT_FIND_REPLACE);
    EXPECT_TRUE(AfxScriptAsked().empty()) << AfxScriptAsked().front();
    RunReplaceTextCommand();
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

// Find/Replace follows where the texts are: with something selected it is
// offered only when a selected item is a text, with nothing selected when
// the picture holds one anywhere.
class FindReplaceOffered : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        SESSION::current()->viewCurrentPicture(&picture);
        ASSERT_NE(picture, nullptr);
        picture->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
    }
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        ProgramFixture::TearDown();
    }
    bool offered()
    {
        CCmdUI item;
        item.m_nID = CFindReplaceCommands::ID_EDIT_FIND_REPLACE;
        item.DoUpdate(frame(), FALSE);
        return item.enabled != FALSE;
    }
    // Another program's text pasted: a selected text lens.
    void pasteText()
    {
        auto *view = dynamic_cast<CTessalyView *>(frame()->MDIGetActive()->GetActiveView());
        ASSERT_NE(view, nullptr);
        auto *text = new QMimeData;
        text->setText("Hello");
        QApplication::clipboard()->setMimeData(text);
        QTest::keyClick(view->Peer()->client(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_NE(TEXT_OP::viewSelectedTextLens(picture), nullptr);
    }
    // A lens of no text, the only selected item.
    void selectPlainLens()
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(20, 20), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        selection->removeAll(FALSE);
        selection->addLens(lens, FALSE);
    }

    PICTURE *picture = nullptr;
    SELECTION *selection = nullptr;
};

TEST_F(FindReplaceOffered, OnlyWhileTheSelectionOrElseThePictureHoldsAText)
{
    enum STEP { NOTHING, PLAIN_LENS, TEXT, NONE_SELECTED, PLAIN_LENS_AGAIN };
    const struct {
        STEP step;
        const char *what;
        bool offered;
    } steps[] = {
        {NOTHING, "a picture without lenses", false},
        {PLAIN_LENS, "a lens of no text selected", false},
        {TEXT, "a text selected", true},
        {NONE_SELECTED, "nothing selected, a text in the picture", true},
        {PLAIN_LENS_AGAIN, "a lens of no text selected, a text elsewhere", false},
    };
    for (const auto &s : steps) {
        if (s.step == PLAIN_LENS || s.step == PLAIN_LENS_AGAIN)
            selectPlainLens();
        else if (s.step == TEXT)
            pasteText();
        else if (s.step == NONE_SELECTED)
            selection->removeAll(FALSE);
        ASSERT_FALSE(errorPending()) << s.what << ": " << errorMessage[errorLevel];
        EXPECT_EQ(offered(), s.offered) << s.what;
        EXPECT_FALSE(errorPending()) << s.what;
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

} // namespace

}  // namespace panels_test
