// The Operation List's requests and pop-up commands as the running main
// frame answers them: a visibility command is not given twice in a row,
// needs a tree selection, and Hide All ends the selection; Delete with
// nothing selected asks to delete everything; Delete Layer waits for a
// layer above the first; Fast Mode refuses a second document; Flatten
// takes a single lens; and the toolbar's tool buttons and Suspend/Update
// follow the document window and the picture.
#include "app/afx/afx_menu.h"
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/app_objects.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/listed_members.h"
#include "picture/op_bases/bred_op.h"
#include "geometry/rectangle.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/int_object.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"

#include <QApplication>

#include <filesystem>
#include <QTest>

namespace {

class MainFrameOpList : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    void command(UINT id)
    {
        frame()->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    struct STATE {
        bool enabled;
        int checked;
    };
    STATE update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame(), TRUE);
        return {ui.enabled != FALSE, ui.checked};
    }
    PICTURE *newPicture()
    {
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        CMDIChildWnd *child = frame()->MDIGetActive();
        auto *view = child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
        return view != nullptr ? view->GetPicture() : nullptr;
    }
    static LENS *opListLens(PICTURE *picture, const BBOX &box)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return lens;
    }
    static bool skipped(INT_OBJECT *object) { return (object->viewStateWord() & INT_OBJECT_SKIP_MARK) != 0; }
    // The Operation List shown and filled.
    COpListPalette *filledOpList()
    {
        command(CShellPalettes::ID_WINDOW_OPLIST);
        int steps = 0;
        while (LensEditor()->DoIdleStep() && steps < 1000)
            ++steps;
        return CShellPalettes::current()->OpListPalette();
    }
    // The user picks the object's item in the tree.
    void pickInTree(COpListPalette *palette, INT_OBJECT *object)
    {
        // No modifier held: a plain click picks the item alone.
        QTest::keyRelease(palette->Tree().Peer()->widget.data(), Qt::Key_Control, Qt::NoModifier);
        palette->SetItemSelected(object, TRUE);
        NMHDR header;
        header.hwndFrom = &palette->Tree();
        header.idFrom = COpListPalette::IDC_TREE;
        header.code = TVN_SELCHANGED;
        frame()->SendMessage(WM_NOTIFY, COpListPalette::IDC_TREE, LPARAM(&header));
    }
};

TEST_F(MainFrameOpList, SkipSelectionIsGivenOnceUntilTheTreeSelectionChanges)
{
    PICTURE *picture = newPicture();
    ASSERT_NE(picture, nullptr);
    LENS *lens = opListLens(picture, BBOX(10, 10, 40, 40));
    COpListPalette *palette = filledOpList();
    ASSERT_TRUE(palette->HasItem(lens));

    command(CMainFrame::ID_OPLIST_SKIP);
    EXPECT_FALSE(skipped(lens)) << "nothing picked in the tree yet (T = 7)";

    messages.shown.clear();
    pickInTree(palette, lens);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    EXPECT_EQ(selection->viewMode(), 2) << "the lens picked in the tree is the picture's selection";
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(frame()->TreeSelectionState(), 8);
    EXPECT_EQ(frame()->SelectionCommandState(), 0);
    command(CMainFrame::ID_OPLIST_SKIP);
    EXPECT_TRUE(skipped(lens));
    EXPECT_EQ(frame()->SelectionCommandState(), 1);
    // Shown again behind the command's back: a second Skip does nothing.
    LensEditor()->SkipObject(lens, FALSE);
    ASSERT_FALSE(skipped(lens));
    command(CMainFrame::ID_OPLIST_SKIP);
    EXPECT_FALSE(skipped(lens)) << "the same command twice in a row runs once";

    pickInTree(palette, lens);
    command(CMainFrame::ID_OPLIST_SKIP);
    EXPECT_TRUE(skipped(lens)) << "a new tree selection lets it run again";
    command(CMainFrame::ID_OPLIST_UNSKIP);
    EXPECT_FALSE(skipped(lens));
    EXPECT_EQ(frame()->SelectionCommandState(), 2);
}

TEST_F(MainFrameOpList, AfterHideAllSkipSelectionWaitsForATreeSelection)
{
    PICTURE *picture = newPicture();
    ASSERT_NE(picture, nullptr);
    LENS *first = opListLens(picture, BBOX(10, 10, 40, 40));
    LENS *second = opListLens(picture, BBOX(50, 10, 90, 40));
    COpListPalette *palette = filledOpList();
    pickInTree(palette, first);
    command(CMainFrame::ID_OPLIST_HIDE_ALL);
    EXPECT_TRUE(skipped(first));
    EXPECT_TRUE(skipped(second));
    EXPECT_EQ(frame()->SelectionCommandState(), 3);
    EXPECT_EQ(frame()->TreeSelectionState(), 7);
    LensEditor()->SkipObject(first, FALSE);
    picture->selectGraphic(first, TRUE);
    command(CMainFrame::ID_OPLIST_SKIP);
    EXPECT_FALSE(skipped(first));
    command(CMainFrame::ID_OPLIST_SHOW_ALL);
    EXPECT_FALSE(skipped(second));
    EXPECT_EQ(frame()->SelectionCommandState(), 4);
}

// The palette's Delete takes the picture's selection; with nothing
// selected it asks before deleting every lens, and one undo brings them
// all back.
TEST_F(MainFrameOpList, DeleteWithNothingSelectedAsksToDeleteEverything)
{
    PICTURE *picture = newPicture();
    ASSERT_NE(picture, nullptr);
    for (int32_t left : {10, 50, 90})
        opListLens(picture, BBOX(left, 10, left + 30, 40));
    picture->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    COpListPalette *palette = filledOpList();
    auto lenses = [picture] {
        std::vector<LENS *> found;
        LENS_LIST *list = nullptr;
        picture->_viewLensList(&list);
        for (LENS *lens : listedMembers<LENS>(reinterpret_cast<PERS_LINKED_LIST *>(list)))
            found.push_back(lens);
        return found;
    };
    const struct {
        const char *name;
        bool pickFirst;      // the first lens picked in the tree, else nothing selected
        int32_t answer;      // to the question, when it comes: 0 Delete, 1 Cancel
        bool asked;
        std::size_t left;    // lenses after the command
    } steps[] = {
        {"nothing selected, Cancel", false, 1, true, 3},
        {"a lens picked", true, 0, false, 2},
        {"nothing selected, Delete", false, 0, true, 0},
    };
    for (const auto &step : steps) {
        if (step.pickFirst)
            pickInTree(palette, lenses().front());
        else
            LensEditor()->SelectObject(nullptr, FALSE, FALSE);
        messages.shown.clear();
        messages.answers = {step.answer};
        panels_test::click(palette, COpListPalette::IDC_DELETE);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        ASSERT_EQ(messages.shown.size(), step.asked ? 1u : 0u) << step.name;
        if (step.asked) {
            EXPECT_EQ(messages.shown[0].text, loadString(3011)) << step.name;
        }
        EXPECT_EQ(lenses().size(), step.left) << step.name;
        EXPECT_FALSE(errorPending()) << step.name;
        while (LensEditor()->DoIdleStep()) {
        }
    }
    command(ID_DOC_EDIT_UNDO);
    EXPECT_EQ(lenses().size(), 2u) << "one undo takes back the whole delete";
}

TEST_F(MainFrameOpList, DeleteLayerIsDisabledOnTheFirstLayer)
{
    EXPECT_TRUE(update(ID_OPLIST_DELETE_LAYER).enabled) << "without a picture the item keeps its default";
    ASSERT_NE(newPicture(), nullptr);
    EXPECT_FALSE(update(ID_OPLIST_DELETE_LAYER).enabled);
    messages.answers.push_back(0);
    command(ID_OPLIST_NEW_LAYER);
    EXPECT_TRUE(update(ID_OPLIST_DELETE_LAYER).enabled);
    command(ID_OPLIST_FIRST_LAYER);
    EXPECT_FALSE(update(ID_OPLIST_DELETE_LAYER).enabled) << "the first layer chosen from the layer menu";
}

// A palette's pop-up menu from buttons 1003 to 1005 comes with one item
// greyed and the rest as they were; another pop-up is brought up to date.
TEST_F(MainFrameOpList, PopupsFromThePaletteButtonsGreyTheirFirstCommand)
{
    const struct {
        UINT button;
        std::vector<UINT> greyed;
    } cases[] = {
        {1003, {ID_OPLIST_NEW_LAYER}},
        {1004, {CMainFrame::ID_OPLIST_SUSPEND}},
        {1005, {CMainFrame::ID_OPLIST_APPEND}},
        {0, {34999}},  // no handler: greyed by the routing
    };
    const std::vector<UINT> items = {ID_OPLIST_NEW_LAYER, CMainFrame::ID_OPLIST_SUSPEND, CMainFrame::ID_OPLIST_APPEND,
                                     34999};
    for (const auto &c : cases) {
        CMenu popup;
        for (UINT id : items)
            popup.AppendMenu(MF_STRING, id, "item");
        frame()->SendMessage(WM_INITMENUPOPUP, WPARAM(&popup), LPARAM(c.button));
        std::vector<UINT> greyed;
        for (UINT id : items)
            if (popup.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED)
                greyed.push_back(id);
        EXPECT_EQ(greyed, c.greyed) << c.button;
    }
}

TEST_F(MainFrameOpList, FastModeIsRefusedWithTwoDocumentsOpen)
{
    PICTURE *first = newPicture();
    ASSERT_NE(newPicture(), nullptr);
    ASSERT_NE(first, nullptr);
    messages.shown.clear();
    messages.answers.push_back(0);  // OK to the mode change
    command(CMainFrame::ID_OPLIST_FAST_MODE);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, loadString(3026));
    EXPECT_EQ(messages.shown[1].text, loadString(4095));
    PICTURE *current = nullptr;
    SESSION::current()->viewCurrentPicture(&current);
    EXPECT_FALSE(current->isInFastMode());
    EXPECT_EQ(update(CMainFrame::ID_OPLIST_REAL_MODE).checked, 1);
    EXPECT_EQ(update(CMainFrame::ID_OPLIST_FAST_MODE).checked, 0);
}

TEST_F(MainFrameOpList, FlattenTakesOnlyASingleLens)
{
    PICTURE *picture = newPicture();
    ASSERT_NE(picture, nullptr);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    GROUP group(GROUP::newArgs());
    const struct {
        const char *name;
        bool withGroup;
    } cases[] = {{"nothing selected", false}, {"a group selected", true}};
    for (const auto &c : cases) {
        if (c.withGroup)
            selection->addGroup(&group, FALSE);
        messages.shown.clear();
        frame()->SendMessage(WM_OPLIST_COMMAND, 1005, 0);
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        EXPECT_EQ(messages.shown[0].text, loadString(4220)) << c.name;
    }
    selection->removeGroup(&group, FALSE);
}

TEST_F(MainFrameOpList, ToolButtonsAndSuspendUpdateFollowTheWindowAndThePicture)
{
    EXPECT_FALSE(update(CMainFrame::ID_SUSPEND_UPDATE).enabled) << "no picture";
    EXPECT_TRUE(update(33820).enabled);
    PICTURE *picture = newPicture();
    ASSERT_NE(picture, nullptr);
    STATE suspend = update(CMainFrame::ID_SUSPEND_UPDATE);
    EXPECT_TRUE(suspend.enabled);
    EXPECT_EQ(suspend.checked, 0);
    command(CMainFrame::ID_SUSPEND_UPDATE);
    EXPECT_TRUE(picture->isSuspended());
    EXPECT_EQ(update(CMainFrame::ID_SUSPEND_UPDATE).checked, 1);
    command(CMainFrame::ID_SUSPEND_UPDATE);
    EXPECT_FALSE(picture->isSuspended());

    frame()->MDIGetActive()->ShowWindow(SW_HIDE);
    for (UINT id : {33820u, 33821u, 33822u, 33823u, UINT(CMainFrame::ID_SUSPEND_UPDATE)})
        EXPECT_FALSE(update(id).enabled) << id << ": the document window is hidden";
}

// With the program's operation rows (made before the session, as the
// program makes them), a tool button makes its tool current and shows
// pressed, alone among the four, once the bar is brought up to date.
class ToolButtons : public MainFrameOpList {
protected:
    void SetUp() override
    {
        objects = std::make_unique<APP_OBJECTS>();
        MainFrameOpList::SetUp();
    }
    void TearDown() override
    {
        MainFrameOpList::TearDown();
        objects.reset();
    }
    std::unique_ptr<APP_OBJECTS> objects;
};

TEST_F(ToolButtons, TheChosenToolShowsPressed)
{
    ASSERT_NE(newPicture(), nullptr);
    CMainToolBar &bar = frame()->ToolBar();
    // Scale has no button on the bar; its item follows the same rule.
    const struct {
        UINT button;
        int32_t tool;
    } tools[] = {{33820, 169}, {33821, 170}, {33822, 156}, {33823, 171}};
    for (const auto &t : tools) {
        command(t.button);
        EXPECT_EQ(TOOL_SWITCHER::current()->viewToolCode(), t.tool) << t.button;
        bar.OnUpdateCmdUI(frame(), TRUE);
        for (const auto &other : tools) {
            const bool pressed = other.button == t.button;
            EXPECT_EQ(update(other.button).checked, pressed ? 1 : 0) << other.button << " after " << t.button;
            if (const int index = bar.CommandToIndex(other.button); index >= 0) {
                EXPECT_EQ((bar.GetButtonStyle(index) & TBBS_CHECKED) != 0, pressed)
                    << other.button << " on the bar after " << t.button;
            }
        }
    }
}

// Save As in the gallery menu writes the picture's operation list where
// the user says and tells the automation client.
TEST_F(MainFrameOpList, SaveAsWritesTheOperationListAndTellsTheClient)
{
    PICTURE *picture = newPicture();
    ASSERT_NE(picture, nullptr);
    opListLens(picture, BBOX(10, 10, 40, 40));
    const std::string path = (std::filesystem::temp_directory_path() / "entry.opl").string();
    std::vector<std::string> heard;
    frame()->m_libraryEntrySaved = [&](int32_t kind, int32_t flag, const std::string &file) {
        heard.push_back(std::to_string(kind) + " " + std::to_string(flag) + " " + file);
    };
    AfxScriptAnswer("file", path.c_str());
    command(CMainFrame::ID_SAVE_LIBRARY_ENTRY);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(heard, std::vector<std::string>{"0 1 " + path});
    std::filesystem::remove(path);

    // Cancelled: nothing is written and nobody hears.
    AfxScriptAnswer("file", "cancel");
    command(CMainFrame::ID_SAVE_LIBRARY_ENTRY);
    EXPECT_EQ(heard.size(), 1u);
    frame()->m_libraryEntrySaved = nullptr;
}

} // namespace
