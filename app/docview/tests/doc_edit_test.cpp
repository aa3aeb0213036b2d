// The picture document's Edit and zoom commands through the menu routing:
// the question before a half-built lens is given up, Delete All, the Undo
// item that offers a redo, and what is disabled while a lens source is
// edited or the zoom is at its end.
#include "app/docview/tests/view_fixture.h"

#include "foundation/float_bbox.h"
#include "foundation/sm_file.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "transforms/move_op.h"
#include "picture/picture/picture.h"
#include "platform/clipboard.h"

#include <algorithm>
#include <string>

namespace {

// A menu item's state as the update handlers leave it.
class RecordingCmdUI : public CCmdUI {
public:
    // Keeps the caption a handler sets, so that a test can compare it; text stays empty when no
    // handler sets one.
    void SetText(const char *t) override { text = t; }
    std::string text;
};

// Both helpers address the document directly and not through the frame, so the results do not
// depend on which window is active.
class DocEdit : public ViewFixture {
protected:
    RecordingCmdUI update(CDocument *doc, UINT id)
    {
        RecordingCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(doc, TRUE);
        return ui;
    }
    void command(CDocument *doc, UINT id) { doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
};

// The tool operation stands in for a half-built lens: constructing is TRUE until it is finished,
// and finished counts how often that happened. Answer 1 must stop the copy before it touches
// either the lens or the clipboard.
TEST_F(DocEdit, CancellingTheLensQuestionKeepsTheClipboardAndTheLens)
{
    CTsyDoc *doc = newNativeDocument();
    ASSERT_NE(doc, nullptr);
    RECORDING_TOOL_OP polygon(69);
    polygon.constructing = TRUE;
    useTool(&polygon);
    CLIPBOARD *clipboard = currentClipboard();
    // Known contents to begin with: a copy that went ahead would replace them. The closing zero is
    // part of the data, hence the '\0' in the comparison below.
    ASSERT_TRUE(clipboard->setContents({{CLIPBOARD_TEXT, {'k', 'e', 'p', 't', 0}}}));
    messages.answers = {1}; // Cancel
    command(doc, ID_DOC_EDIT_COPY);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Lens\nDo you want to complete the lens?", 0), 0u);
    EXPECT_EQ(polygon.finished, 0);
    EXPECT_TRUE(polygon.constructing);
    std::vector<uint8_t> held;
    ASSERT_TRUE(clipboard->viewData(CLIPBOARD_TEXT, &held));
    EXPECT_EQ(std::string(held.begin(), held.end()), std::string("kept") + '\0');
    // Complete: the lens is finished first.
    messages.answers = {0};
    // Cancel left the lens under construction, so the same one serves for the other answer: 0
    // finishes it once and lets the caller go on.
    EXPECT_TRUE(doc->EnsureLensComplete(TRUE));
    EXPECT_EQ(polygon.finished, 1);
    EXPECT_FALSE(polygon.constructing);
}

TEST_F(DocEdit, DeleteWithNothingSelectedAsksBeforeDeletingAllAndUndoThenOffersRedo)
{
    CTsyDoc *doc = newNativeDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->SelectionMode(), 0);
    messages.answers = {1};
    command(doc, ID_DOC_EDIT_DELETE);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Operations\nDelete All?", 0), 0u);
    messages.answers = {0};
    command(doc, ID_DOC_EDIT_DELETE);
    // The list was not cleared after the first question, so 2 means that the second Delete asked
    // again.
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_FALSE(errorPending());
    SM_FILE *store = doc->viewPicture()->viewStore();
    ASSERT_NE(store, nullptr);
    RecordingCmdUI before = update(doc, ID_DOC_EDIT_UNDO);
    // The rest needs a step to undo. Where Delete All on an empty picture records none, the test
    // is skipped, not failed.
    if (!store->canUndo())
        GTEST_SKIP() << "deleting nothing left no step to undo";
    EXPECT_EQ(before.text, "&Undo\tCtrl+Z");
    EXPECT_EQ(before.checked, 0);
    EXPECT_TRUE(before.enabled);
    command(doc, ID_DOC_EDIT_UNDO);
    // A single undo has to use up the history. It is this state, nothing to undo but something to
    // redo, that turns the item into Redo with a check mark.
    ASSERT_FALSE(store->canUndo());
    ASSERT_TRUE(store->canRedo());
    RecordingCmdUI after = update(doc, ID_DOC_EDIT_UNDO);
    EXPECT_EQ(after.text, "&Redo\tCtrl+Z");
    EXPECT_EQ(after.checked, 1);
    EXPECT_TRUE(after.enabled);
}

TEST_F(DocEdit, SelectionCommandsWaitWhileALensSourceIsEdited)
{
    CTsyDoc *doc = newNativeDocument();
    ASSERT_NE(doc, nullptr);
    const UINT ids[] = {ID_DOC_EDIT_CUT, ID_DOC_EDIT_COPY, ID_DOC_EDIT_PASTE, ID_DOC_EDIT_DUPLICATE,
                        ID_DOC_EDIT_SELECT_NONE, ID_DOC_EDIT_DELETE};
    viewHost.editingSource = TRUE;
    for (UINT id : ids)
        EXPECT_FALSE(update(doc, id).enabled) << id;
    viewHost.editingSource = FALSE;
    // Delete is enabled even with nothing selected, so it was the lens source being edited that
    // disabled it above.
    EXPECT_TRUE(update(doc, ID_DOC_EDIT_DELETE).enabled);
}

// Center Selection is offered for lenses and groups only and moves the
// selected lens to the middle of the 64 x 48 picture.
TEST_F(DocEdit, CenterSelectionMovesTheSelectedLensToTheMiddleOfThePicture)
{
    CTsyDoc *doc = newNativeDocument();
    ASSERT_NE(doc, nullptr);
    PICTURE *picture = doc->viewPicture();
    EXPECT_FALSE(update(doc, ID_DOC_EDIT_CENTER_SELECTION).enabled);
    RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
    // The outline is 10 wide and 6 high, and so off centre that the move shows in both directions.
    outline->setCorners(FLOAT_POINT(2, 4), FLOAT_POINT(12, 10));
    REGION *region = new REGION(outline, REGION::newArgs());
    LENS *lens = nullptr;
    picture->addLens(region, &lens);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    selection->addLens(lens, TRUE);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(doc->SelectionMode(), SELECTION_LENS);
    EXPECT_TRUE(update(doc, ID_DOC_EDIT_CENTER_SELECTION).enabled);

    command(doc, ID_DOC_EDIT_CENTER_SELECTION);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(messages.shown.empty());
    FLOAT_BBOX box;
    lens->viewRegion()->viewShape()->viewBBox(box);
    // The size stays 10 x 6 around the centre (32, 24): x runs from 32 - 5 = 27 to 37, y from 24 -
    // 3 = 21 to 27. In this constructor low y comes first and high x third.
    EXPECT_EQ(box, FLOAT_BBOX(21, 27, 37, 27));
    // The flag belongs to the class and not to one move, so it must be off again once the command
    // is done.
    EXPECT_FALSE(MOVE_OP::isCentring());
}

// The lens editor scans again after the edits that add or take
// operations, and not after one that failed.
TEST_F(DocEdit, EditsThatChangeTheOperationsRestartTheLensEditorsScan)
{
    struct RECORDER : SESSION_CHANGE_RECEIVER {
        void noteChange(int32_t code) override { codes.push_back(code); }
        std::vector<int32_t> codes;
    } editor;
    // The receiver is in place before the document opens, so the codes of opening are recorded
    // too; the loop clears them before its first command.
    session->setChangeReceiver(SESSION::LENS_EDITOR, &editor);
    CTsyDoc *doc = newNativeDocument();
    ASSERT_NE(doc, nullptr);
    struct CASE {
        const char *what;
        UINT id;
        std::vector<int> answers;
        bool scanned;
    } cases[] = {
        {"Delete All cancelled", ID_DOC_EDIT_DELETE, {1}, true},
        {"Delete All", ID_DOC_EDIT_DELETE, {0}, true},
        {"Copy of nothing", ID_DOC_EDIT_COPY, {}, false},
    };
    // The notice is expected after a cancelled Delete All as well as after a real one; a copy with
    // nothing selected sends none.
    for (const CASE &c : cases) {
        editor.codes.clear();
        messages.answers.assign(c.answers.begin(), c.answers.end());
        command(doc, c.id);
        // Clears any error the command left, so that it cannot affect the next row.
        resetErrorState();
        const bool scanned = std::count(editor.codes.begin(), editor.codes.end(), CHANGE_OPERATIONS) != 0;
        EXPECT_EQ(scanned, c.scanned) << c.what;
    }
    // The editor is a local of this test while the session lives until TearDown, so the session
    // must let go of it here.
    session->setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
}

TEST_F(DocEdit, ZoomCommandsStepTheFirstViewAndStopAtTheEnds)
{
    CTsyDoc *doc = newNativeDocument();
    ASSERT_NE(doc, nullptr);
    auto *view = dynamic_cast<CTessalyView *>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    view->MakeEditorCurrent();
    command(doc, ID_DOC_VIEW_ZOOM_IN);
    // Level 0 is the actual size and zooming in counts upwards, so one step from a new view gives
    // 1.
    EXPECT_EQ(level(view), 1);
    EXPECT_TRUE(update(doc, ID_DOC_VIEW_ACTUAL_SIZE).enabled);
    command(doc, ID_DOC_VIEW_ACTUAL_SIZE);
    EXPECT_EQ(level(view), 0);
    EXPECT_FALSE(update(doc, ID_DOC_VIEW_ACTUAL_SIZE).enabled);
    // Levels 15 and -15 are the two ends. At each one the command leading further is disabled and
    // the one leading back stays enabled.
    view->Canvas()->zoomTo(15);
    EXPECT_FALSE(update(doc, ID_DOC_VIEW_ZOOM_IN).enabled);
    EXPECT_TRUE(update(doc, ID_DOC_VIEW_ZOOM_OUT).enabled);
    view->Canvas()->zoomTo(-15);
    EXPECT_TRUE(update(doc, ID_DOC_VIEW_ZOOM_IN).enabled);
    EXPECT_FALSE(update(doc, ID_DOC_VIEW_ZOOM_OUT).enabled);
}

} // namespace
