// A double-click with the select tool on a picture whose one selected lens
// is a text opens the text dialog over that text, in the running engine.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "picture/op_bases/bred_op.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "text/dialogs/text_dialog_base.h"
#include "picture/objects/lens.h"
#include "text/text_op.h"
#include "transforms/move_op.h"
#include "app/res/resource_ids.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

namespace {

// Answers the text dialog as a person would, remembering what it showed.
class SEEING_TEXT_HOST : public TEXT_DIALOG_HOST {
public:
    int32_t run(CTextDialogBase *dialog) override
    {
        ++runs;
        seenText = dialog->text;
        seenFace = dialog->faceName;
        seenSize = dialog->baseSize;
        dialog->clickCancel();
        return TEXT_DIALOG_CANCEL;
    }
    std::vector<std::string> installedFaces() override { return {"Times New Roman"}; }
    int runs = 0;
    std::string seenText, seenFace;
    int32_t seenSize = 0;
};

class ShellTextDoubleClick : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        ProgramFixture::TearDown();
    }
};

TEST_F(ShellTextDoubleClick, TheSelectToolsDoubleClickOpensTheSelectedTextsDialogWithItsText)
{
    newPictureThroughTheDialog(*app);
    auto *doc = dynamic_cast<CTsyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(doc, nullptr);
    auto *view = dynamic_cast<CTessalyView *>(frame()->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    QWidget *client = view->Peer()->client();
    // Another program's text pasted: a selected text lens.
    auto *text = new QMimeData;
    text->setText("Hello");
    QApplication::clipboard()->setMimeData(text);
    QTest::keyClick(client, Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(TEXT_OP::viewSelectedTextLens(doc->viewPicture()), nullptr);
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;

    SEEING_TEXT_HOST host;
    TEXT_DIALOG_HOST *previous = TEXT_DIALOG_HOST::install(&host);
    SESSION::current()->viewToolSwitcher()->setTool(171);
    clearError();
    // The pointer comes over the text first, as a person's does: over the
    // selection the select tool gives way to the move tool.
    LENS *lens = TEXT_OP::viewSelectedTextLens(doc->viewPicture());
    BBOX box;
    lens->viewRegionBBox(box);
    const CPoint offset = view->GetCentringOffsets();
    const QPoint over(offset.x + (box.left + box.right) / 2, offset.y + (box.top + box.bottom) / 2);
    QTest::mouseMove(client, over - QPoint(3, 3));
    QTest::mouseMove(client, over);
    BRED_OP *tool = nullptr;
    SESSION::current()->viewCurrentToolOp(&tool);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->viewKind(), 65);
    QTest::mouseDClick(client, Qt::LeftButton, {}, over);
    QApplication::processEvents();
    TEXT_DIALOG_HOST::install(previous);
    EXPECT_EQ(host.runs, 1);
    EXPECT_EQ(host.seenText, "Hello");
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);

    // The first click reached the move tool, which noted the picture; the
    // window closed, the move shared by every view holds nothing of it.
    auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp());
    ASSERT_NE(move, nullptr);
    doc->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(move->viewPicture(), nullptr);
    EXPECT_EQ(move->viewRubberBand(), nullptr);
}

} // namespace
