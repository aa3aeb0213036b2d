// The picture view's Effects, Lens, display and plug-in commands in the
// running engine, reached through the main frame's routing as a menu
// choice is: their enabling over selections and view modes, the dialogs
// they open, and what they change.
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/effect_dialogs/parameter_dialogs.h"
#include "app/effect_dialogs/wave_dialogs.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/app_objects.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/shell_fixture.h"
#include "app/shell/view_commands.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/stacking_ops.h"
#include "editor/tool_switcher.h"
#include "effects/brighten_op.h"
#include "effects/negative_effect.h"
#include "foundation/listed_members.h"
#include "geometry/rectangle.h"
#include "paint/bevel_fill_op.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"
#include "platform/user_folders.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {

namespace {

// An update that keeps the text a handler gives the item.
struct TEXT_UI : CCmdUI {
    // Stays empty when a handler sets no text, so a test comparing it with a caption fails if the
    // command's update was never reached.
    std::string text;
    void SetText(const char *t) override { text = t != nullptr ? t : ""; }
};

// A tool with a lens half built: a polygon (kind 69) or a Bezier curve
// (kind 98).
class HALF_BUILT_OP : public BRED_OP {
public:
    // The kind decides how commands treat the unfinished outline. In the Revert cases below, kinds
    // 68, 70 and 98 are finished before the picture goes back, while the default 69 is left as it
    // stands.
    explicit HALF_BUILT_OP(int32_t kind = 69) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), kind(kind) {}
    int32_t viewKind() override { return kind; }
    Boolean isConstructing() override { return constructing; }
    // Counts the calls as well as ending the construction, so a test can tell an outline finished
    // once from one that was left alone or finished again.
    void finishConstruction() override
    {
        ++finished;
        constructing = FALSE;
    }
    int32_t kind;
    Boolean constructing = TRUE;
    int finished = 0;
};

// Gives each case a shown main frame with one new picture in it. Cases drive commands by id
// through the frame, read an item's state by running its update the same way, and inspect the
// result on the picture, its selection and its graphics. Dialogs and message boxes are modal, so
// whatever is to answer them has to be arranged before the command is sent.
class ViewCommands : public ShellFixture {
protected:
    void SetUp() override
    {
        // Made before the shell fixture is set up and released after it is torn down, so the
        // shared objects outlive the frame and views that the base fixture runs.
        objects = std::make_unique<APP_OBJECTS>();
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
        newPictureThroughTheDialog(*app);
        // Delivers what creating the picture has posted, so that the session is asked for its
        // current picture only after the new view has settled.
        QCoreApplication::sendPostedEvents(nullptr, 0);
        SESSION::current()->viewCurrentPicture(&picture);
        ASSERT_NE(picture, nullptr);
        // Forgets the dialogs that creating the picture went through. Cases that count
        // AfxScriptAsked() would otherwise start from those instead of from zero.
        AfxScriptReset();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        objects.reset();
    }
    bool enabled(UINT id)
    {
        CCmdUI item;
        item.m_nID = id;
        // With FALSE, an item that no handler takes is not greyed, so this answers for commands
        // the view does handle. The case that also runs without a picture passes TRUE instead.
        item.DoUpdate(frame(), FALSE);
        return item.enabled != FALSE;
    }
    // The item's text after its update, as a menu shows it.
    std::string itemText(UINT id)
    {
        TEXT_UI item;
        item.m_nID = id;
        // The menu is given along with the id because some updates work on the menu itself, such
        // as the one that clears an item's check pictures.
        item.m_pMenu = frame()->GetMenu();
        item.DoUpdate(frame(), FALSE);
        return item.text;
    }
    // The message is sent, not posted, so the handler, including any modal dialog it opens, has
    // returned by the next line. The event pass then delivers whatever the handler queued, and the
    // caller can check results at once.
    void command(UINT id)
    {
        frame()->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    // Follows the active window: once a lens mask window opens this is the mask's view, while the
    // picture member still points at the picture from SetUp. Cases in a mask view therefore go
    // through view()->GetPicture(). It is null when no picture is open.
    CTessalyView *view() { return app->ActiveTessalyView(); }
    // Adds a rectangle lens reaching 30 across and 20 down from the given corner. addLens(10, 10)
    // spans (10, 10) to (40, 30) and addLens(60, 60) spans (60, 60) to (90, 80), so the pairs used
    // below do not overlap.
    LENS *addLens(int x, int y)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(x, y), LONG_POINT(x + 30, y + 20), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        // An EXPECT and not an ASSERT, since gtest's fatal checks can return only from functions
        // without a result.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return lens;
    }
    SELECTION *selection()
    {
        SELECTION *s = nullptr;
        picture->viewSelection(&s);
        return s;
    }
    // Replaces the selection of the picture from SetUp, whichever view is active. An empty list
    // leaves nothing selected.
    void select(std::initializer_list<LENS *> lenses)
    {
        selection()->removeAll(FALSE);
        for (LENS *lens : lenses)
            selection()->addLens(lens, FALSE);
        // Drops any error left by changing the selection, so a later errorPending() check speaks
        // for the command under test alone.
        clearError();
    }
    // The picture's graphics in order.
    std::vector<GRAPHIC *> graphics()
    {
        // The list's front is the bottom of the stack: Send Backward is greyed for the lens at
        // index 0 and Jump Forward for the last one. Stacking cases compare whole vectors, which
        // checks order and membership together.
        GRAPHIC_LIST *list = nullptr;
        picture->_viewGraphicList(&list);
        std::vector<GRAPHIC *> out;
        GRAPHIC *g = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&g, &found); found; list->viewNext(&g, &found))
            out.push_back(g);
        return out;
    }
    std::unique_ptr<APP_OBJECTS> objects;
    PICTURE *picture = nullptr;
    MODAL_WATCHDOG watchdog;
};

// Revert on a picture opened from a saved file.
class ViewRevert : public ViewCommands {
protected:
    void SetUp() override
    {
        ViewCommands::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this test
        // the set-up would go on with no picture.
        if (HasFatalFailure())
            return;
        folder = userDataFolder() + "revert/";
        std::filesystem::create_directories(folder);
        QImage image(24, 16, QImage::Format_RGB32);
        // Red rises by 10 a column, from 0 to 230, and green falls by 8 a row, from 200 to 80. No
        // two pixels are alike and no channel leaves its range, so a shifted or partly restored
        // picture differs from the saved one.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                image.setPixel(x, y, qRgb(10 * x, 200 - 8 * y, 90));
        const std::string path = folder + "saved.bmp";
        ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        ASSERT_NE(app->OpenDocumentFile(path.c_str()), nullptr);
        QApplication::processEvents();
        ASSERT_NE(view(), nullptr);
        // Replaces the base fixture's new picture: from here the picture member, and with it
        // selection() and graphics(), means the one opened from the file.
        picture = view()->GetPicture();
        ASSERT_NE(picture, nullptr);
        // The reference for the later comparisons is what the engine shows after loading, not the
        // QImage, so any conversion made on loading cannot count as a change.
        saved = shown();
        // shown() returns an empty vector when there is no store or buffer, and two empty vectors
        // would compare equal. This keeps such a failure from passing as an unchanged picture.
        ASSERT_FALSE(saved.empty());
        AfxScriptReset();
    }
    void TearDown() override
    {
        // The application goes first, while the files it opened still exist, and the folder
        // afterwards. The error_code overload keeps a file that cannot be deleted from throwing
        // out of the teardown.
        ViewCommands::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Every pixel the picture shows, RGBA row by row.
    std::vector<uint8_t> shown()
    {
        PIX_STORE *store = nullptr;
        picture->viewDisplayPixStore(&store);
        std::vector<uint8_t> bytes;
        if (store == nullptr)
            return bytes;
        BBOX box;
        store->viewBBox(box);
        char *buffer = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
        if (buffer == nullptr)
            return bytes;
        // The box includes its right and bottom edges, hence the + 1 on each side. For the 24 by
        // 16 picture, columns 0 to 23 and rows 0 to 15 give 24 * 16 * 4 = 1536 bytes.
        const size_t count = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4;
        bytes.assign(reinterpret_cast<uint8_t *>(buffer), reinterpret_cast<uint8_t *>(buffer) + count);
        // The buffer is the caller's to release, and through the store's own function. The bytes
        // were copied just before, so the returned vector does not depend on it.
        PIX_STORE::deletePixelBuffer(buffer);
        return bytes;
    }
    // A negative of the whole picture performed on the document, as the
    // effect's dialog performs it.  A fresh operation: a performed
    // prototype would keep the brush of this test's session.
    void paint()
    {
        NEGATIVE_OP negative;
        // With lenses selected the negative is confined to them, which the lasso cases rely on. A
        // failed ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(view()->GetTessalyDoc()->PerformEdit(&negative)) << errorMessage[errorLevel];
    }
    // Revert chosen, its question answered.
    void revert(const char *answer)
    {
        // Queued before the command because the question is asked while the command runs. An
        // answer that no box takes stays in the script until AfxScriptReset().
        AfxScriptAnswer("msgbox", answer);
        command(CViewDisplayCommands::ID_REVERT);
    }
    std::string folder;
    std::vector<uint8_t> saved;
};

TEST_F(ViewCommands, EveryEffectOpensItsDialogAndNoCommandIsHandledTwice)
{
    int count = 0;
    const CViewEffectCommands::ROW *rows = CViewEffectCommands::Rows(&count);
    // Guards the loop below, which would pass without checking anything if the table came back
    // empty.
    ASSERT_GT(count, 50);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].id);
        // Nothing further up the routing claims a command the view handles.
        AFX_CMDHANDLERINFO info;
        // With a handler info passed in, OnCmdMsg only reports whether a handler exists and does
        // not run it. That lets every id be probed without opening a dialog.
        EXPECT_FALSE(app->OnCmdMsg(rows[i].id, CN_COMMAND, nullptr, &info));
        EXPECT_TRUE(frame()->OnCmdMsg(rows[i].id, CN_COMMAND, nullptr, &info));
        // Fetch Image is checked for its routing only, as MakeDialog is not its way to a dialog.
        // Its opening has a case of its own further down.
        if (rows[i].id == 32996)
            continue;
        EXPECT_NE(CViewEffectCommands::MakeDialog(rows[i].id, view()), nullptr) << "the row names its operation";
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Lens, display and plug-in commands get the same routing check: the application must not
    // claim them and the frame must find a handler. 56000 is the first plug-in item.
    for (UINT id : {32890u, 32891u, 33004u, 33011u, 33012u, 33013u, 33014u, 33015u, 33016u, 33017u, 33018u, 33771u,
                    32912u, 33032u, 32930u, 32931u, 32936u, 32939u, 32817u, 56000u}) {
        SCOPED_TRACE(id);
        AFX_CMDHANDLERINFO info;
        EXPECT_FALSE(app->OnCmdMsg(id, CN_COMMAND, nullptr, &info));
        EXPECT_TRUE(frame()->OnCmdMsg(id, CN_COMMAND, nullptr, &info));
    }
}

TEST_F(ViewCommands, AnEffectRunTwiceOpensWithTheFirstRunsValues)
{
    // -1 marks a dialog that never appeared, which the ASSERT after both runs catches before the
    // values are compared.
    int firstShown = -1, secondShown = -1;
    whenShown<CBrightenDialog>([&](CBrightenDialog &d) {
        firstShown = d.GetValue();
        // Types a value that differs from the one shown, so the second run cannot pass on an
        // unchanged starting value. If the dialog opens with 0, 37 is typed and expected next
        // time; if it opens with 37, the test types and expects 38.
        retype(&d, IDC_EFFECT_PARAMETER, firstShown == 37 ? "38" : "37");
        click(&d, IDOK);
    });
    command(32966);
    whenShown<CBrightenDialog>([&](CBrightenDialog &d) {
        secondShown = d.GetValue();
        click(&d, IDCANCEL);
    });
    command(32966);
    ASSERT_GE(firstShown, 0) << "the dialog showed";
    EXPECT_EQ(secondShown, firstShown == 37 ? 38 : 37);
}

TEST_F(ViewCommands, ThreeDBevelKeepsOneOperationForTheProcess)
{
    LENS *lens = addLens(20, 20);
    select({lens});
    BEVEL_FILL_OP *first = nullptr;
    // Both runs are cancelled, and still the second must find the same object: the operation is
    // kept whether or not it was carried out. The comparison is by address, so a fresh operation
    // with equal settings would not do.
    for (int run = 0; run < 2; ++run) {
        AfxScriptAnswer("dialog", "cancel");
        command(33848);
        ASSERT_NE(CViewEffectCommands::BevelOp(), nullptr);
        if (first == nullptr)
            first = CViewEffectCommands::BevelOp();
        EXPECT_EQ(CViewEffectCommands::BevelOp(), first);
    }
    EXPECT_EQ(first->viewType(), BEVEL_FILL_OP_TYPE);
    EXPECT_EQ(AfxScriptAsked().size(), 2u) << "both runs opened the bevel dialog";
}

TEST_F(ViewCommands, ThreeDBevelWaitsForALensBeforeAnEmptyGroup)
{
    // The rule walks the selection in order, and these steps pin down where it stops. Nothing
    // selected and an empty group alone leave the item greyed, while a lens ahead of that same
    // empty group is enough to enable it.
    EXPECT_FALSE(enabled(33848)) << "nothing selected";
    LENS *a = addLens(10, 10);
    LENS *b = addLens(60, 60);
    // An empty group first among the selected groups.
    auto *empty = new GROUP(GROUP::newArgs());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    select({});
    selection()->addGroup(empty, FALSE);
    clearError();
    EXPECT_FALSE(enabled(33848)) << "only a lens-less group";
    select({a});
    selection()->addGroup(empty, FALSE);
    clearError();
    EXPECT_TRUE(enabled(33848)) << "a lens passed before the empty group";
    select({a, b});
    EXPECT_TRUE(enabled(33848));
    // The group was never added to the picture, so the test owns it. The selection has to let go
    // of it before the delete, or it would keep a dangling pointer.
    select({});
    delete empty;
}

TEST_F(ViewCommands, WaveIsToldWhetherLensesOrGroupsAreSelected)
{
    LENS *a = addLens(10, 10);
    LENS *b = addLens(60, 60);
    // The grouped case has to stay last. GROUP_OP joins the two lenses in the picture itself, and
    // removeAll() only empties the selection, so a later case would no longer find them ungrouped.
    const struct {
        std::vector<LENS *> selected;
        bool group;
        BOOL told;
    } cases[] = {{{}, false, FALSE}, {{a}, false, TRUE}, {{a, b}, false, TRUE}, {{a, b}, true, TRUE}};
    for (const auto &c : cases) {
        // Gives each case a number of its own: 0 for nothing selected, 2 for one lens, 4 for two,
        // and 5 for two in a group.
        SCOPED_TRACE(c.selected.size() * 2 + (c.group ? 1 : 0));
        selection()->removeAll(FALSE);
        for (LENS *lens : c.selected)
            selection()->addLens(lens, FALSE);
        clearError();
        if (c.group) {
            GROUP_OP group;
            SESSION::current()->performOp(&group);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_EQ(selection()->viewMode(), SELECTION_GROUP);
        }
        // Neither TRUE nor FALSE, so the comparison fails if the Wave dialog never opens.
        BOOL told = -1;
        whenShown<CWaveDialog>([&](CWaveDialog &d) {
            told = d.IsSeamless();
            click(&d, IDCANCEL);
        });
        command(33846);
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(ViewCommands, TheOperationListsInvertButtonGreysTheEffectsAtOnce)
{
    COpListPalette *opList = CShellPalettes::current()->OpListPalette();
    ASSERT_NE(opList, nullptr);
    int count = 0;
    const CViewEffectCommands::ROW *rows = CViewEffectCommands::Rows(&count);
    std::vector<UINT> firstRow = {32947, 32950};  // served by the fill commands
    for (int i = 0; i < count; ++i)
        if (rows[i].rule == CViewEffectCommands::RULE_EFFECTS)
            firstRow.push_back(rows[i].id);
    // Establishes that the items are enabled before the button is pressed; without this the
    // greying below could have been there all along. Pattern Fill is left out here but still has
    // to be grey once the mask is inverted.
    for (UINT id : firstRow) {
        if (id != 32947) {  // Pattern Fill waits for a pattern as well
            EXPECT_TRUE(enabled(id)) << id;
        }
    }
    // The button pressed as the user presses it, with the palette shown.
    command(CShellPalettes::ID_WINDOW_OPLIST);
    ASSERT_TRUE(opList->IsWindowVisible());
    click(opList, COpListPalette::IDC_INVERT);
    // The palette's click reaches the effects through queued events, so both the posted and the
    // ordinary ones are delivered before any item is asked for its state.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QApplication::processEvents();
    ASSERT_NE(opList->GetMaskOutState(), 0) << "the button stays down";
    for (UINT id : firstRow) {
        EXPECT_FALSE(enabled(id)) << id;
    }
    // Marks the limit of the greying: an effect outside RULE_EFFECTS keeps its item while the
    // others are off.
    EXPECT_TRUE(enabled(33846)) << "Wave has no rule";
    click(opList, COpListPalette::IDC_INVERT);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QApplication::processEvents();
    EXPECT_EQ(opList->GetMaskOutState(), 0);
    EXPECT_TRUE(enabled(32966));
}

TEST_F(ViewCommands, FetchImageWhileALensSourceIsEditedShowsNothing)
{
    LENS *lens = addLens(10, 10);
    select({lens});
    // The control half of the case: with a lens selected and no source being edited the command
    // does open its dialog. The silence checked later is then due to the editing and not to a
    // command that does nothing anyway.
    EXPECT_TRUE(enabled(32996));
    AfxScriptAnswer("dialog", "cancel");
    command(32996);
    ASSERT_EQ(AfxScriptAsked().size(), 1u) << "the Fetch Image dialog opens otherwise";

    // Another picture's source open for editing.
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    PICTURE *source = view()->GetPicture();
    ASSERT_NE(source, picture);
    CShellFrameWindows *windows = CShellFrameWindows::current();
    windows->FetchFrame()->BeginEditSource(nullptr, source, 1);
    ASSERT_TRUE(windows->IsEditSourceActive());
    EXPECT_FALSE(enabled(32996));
    messages.shown.clear();
    AfxScriptReset();
    AfxScriptAnswer("dialog", "cancel");
    // Sent although the item is greyed, so the command itself, and not just the menu, has to stay
    // silent. The queued cancel keeps a dialog that opened by mistake from waiting for a user.
    command(32996);
    // The streamed front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(AfxScriptAsked().empty()) << AfxScriptAsked().front();
    EXPECT_TRUE(messages.shown.empty());
    // Ends the editing before the teardown, so that the frame windows are not closed with a source
    // still open.
    windows->EndEditSource(IDCANCEL);
    QApplication::processEvents();
    EXPECT_FALSE(windows->IsEditSourceActive());
    AfxScriptReset();  // the answer nothing asked for
}

TEST_F(ViewCommands, StackingAtTheEndsOfTheListChangesNothing)
{
    LENS *first = addLens(10, 10);
    LENS *last = addLens(60, 60);
    const std::vector<GRAPHIC *> before = graphics();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before.front(), first);
    select({first});
    EXPECT_FALSE(enabled(33014)) << "Send Backward on the first";
    EXPECT_TRUE(enabled(33013));
    // The command is sent straight to the frame although its item is greyed, so this also covers
    // the handler's own behaviour at the end of the list.
    command(33014);
    EXPECT_EQ(graphics(), before);
    select({last});
    EXPECT_FALSE(enabled(33013)) << "Jump Forward on the last";
    EXPECT_TRUE(enabled(33014));
    command(33013);
    EXPECT_EQ(graphics(), before);
    // And the other way the lens moves one place.
    command(33014);
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{last, first}));
}

// The lenses the Operation List's curtain froze are out of the Select
// tool's reach: Select All takes only the live one, and Clear then
// deletes it alone, the freeze staying where it was.
TEST_F(ViewCommands, FrozenLensesStayOutOfTheSelectionAndWhatItDoes)
{
    LENS *first = addLens(10, 10);
    LENS *second = addLens(60, 60);
    LENS *live = addLens(110, 60);
    // Freezes everything from the bottom up to and including second, which leaves live as the one
    // lens that commands can reach.
    picture->freezeUpTo(second);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    command(57642);  // Select All Lenses
    EXPECT_EQ(listedMembers<LENS>(&selection()->viewLensList()), (std::vector<LENS *>{live}));
    // Checked apart from the lens list, since the selection keeps its own note of whether it holds
    // anything frozen.
    EXPECT_EQ(selection()->viewContentFlags() & SELECTION_HOLDS_FROZEN, 0);
    command(32925);  // Clear
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{first, second}));
    EXPECT_TRUE(picture->isBaseLayerFrozen());
    EXPECT_TRUE(first->isFrozen());
    EXPECT_TRUE(second->isFrozen());
}

// Below the first live lens lie only the frozen ones, which the curtain
// keeps in their order: Send Backward and Send to Bottom stop there, and a
// lens sent to the bottom from higher up goes in just after them.
TEST_F(ViewCommands, SendingDownStopsAtTheFrozenLenses)
{
    LENS *first = addLens(10, 10);
    LENS *second = addLens(60, 60);
    LENS *low = addLens(110, 60);
    LENS *high = addLens(60, 110);
    picture->freezeUpTo(second);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    select({low});
    EXPECT_FALSE(enabled(33014)) << "Send Backward on the first live lens";
    EXPECT_FALSE(enabled(33015)) << "Send to Bottom on the first live lens";
    select({high});
    EXPECT_TRUE(enabled(33014));
    EXPECT_TRUE(enabled(33015));
    // Traced from the bottom, the list starts as first, second, low, high. Sending high to the
    // bottom passes low and stops above second, giving first, second, high, low. Sending low
    // backward then swaps the two live lenses back.
    command(33015);
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{first, second, high, low}));
    EXPECT_FALSE(enabled(33015));
    select({low});
    command(33014);
    EXPECT_EQ(graphics(), (std::vector<GRAPHIC *>{first, second, low, high}));
    EXPECT_TRUE(picture->isBaseLayerFrozen());
    EXPECT_TRUE(first->isFrozen());
    EXPECT_TRUE(second->isFrozen());
    EXPECT_FALSE(low->isFrozen());
    EXPECT_FALSE(high->isFrozen());
}

// Runs one table of 22 commands through nine situations. The cases build on one another: the mask
// view opened in one is used by the next and cancelled by the one after, and the last closes the
// picture. They cannot be reordered or run singly without moving that set-up along.
TEST_F(ViewCommands, EachCommandsEnablingOverViewModesAndSelections)
{
    LENS *a = addLens(10, 10);
    LENS *b = addLens(60, 60);
    CShellFrameWindows *windows = CShellFrameWindows::current();
    ASSERT_NE(windows, nullptr);
    TOOL_SWITCHER *switcher = SESSION::current()->viewToolSwitcher();
    BRED_OP *tool = switcher->viewCurrentOp();
    // Declared outside the cases because the switcher goes on pointing at it after its arrange
    // function returns, until the next case puts the usual tool back.
    HALF_BUILT_OP polygon;
    // Lens: Inverse, Duplicate Shape, Send Backward, Jump Forward, Group,
    // Ungroup, Remember Position, Bring to Top, Send to Bottom, Show Lens
    // Selection, Register Stencil.  Effects: Brighten, Border Fill, 3D
    // Bevel, Fetch Image, Wave.  Display: Close, Full Screen, Show
    // Masking, Normal, Red, Revert.
    const UINT ids[] = {33011, 33004, 33014, 33013, 32890, 32891, 33771, 33012, 33015, 33017, 33018,
                        32966, 32946, 33848, 32996, 33846,
                        CViewDisplayCommands::ID_CLOSE, 32906, 32930, 32936, 32939, CViewDisplayCommands::ID_REVERT};
    // Each string is read against ids in order, split as 11 lens, 5 effect and 6 display commands.
    // For the first lens, "++-+--++-++" means Inverse, Duplicate Shape, Jump Forward, Remember
    // Position, Bring to Top, Show Lens Selection and Register Stencil are enabled. A new command
    // needs a character at the same place in every string.
    const struct {
        const char *name;
        std::function<void()> arrange;
        const char *expected;  // per id: '+' enabled, '-' disabled
    } cases[] = {
        {"normal view, nothing selected", [&] { select({}); }, "-----------" "+---+" "+++-++"},
        {"normal view, first lens", [&] { select({a}); }, "++-+--++-++" "+++++" "+++-++"},
        {"normal view, last lens", [&] { select({b}); }, "+++---+-+++" "+++++" "+++-++"},
        {"normal view, two lenses", [&] { select({a, b}); }, "----+----+-" "+++++" "+++-++"},
        {"normal view, half-built polygon",
         [&] {
             select({a});
             switcher->setCurrentOp(&polygon);
         },
         "++-+--++-++" "+++++" "+++-++"},
        {"lens mask view, nothing selected",
         [&] {
             switcher->setCurrentOp(tool);
             select({a});
             frame()->SendMessage(WM_OPLIST_COMMAND, 2001, 0);
             ASSERT_TRUE(windows->IsMaskWindowOpen()) << errorMessage[errorLevel];
             ASSERT_EQ(view()->m_nMode, 1);
         },
         "-----------" "+---+" "-++-+-"},
        {"lens mask view, one lens",
         [&] {
             // Goes through the active view, because addLens() and select() would act on the main
             // picture behind the mask. As the mask's only lens it is both first and last, so all
             // four stacking commands stay greyed.
             LENS *lens = nullptr;
             view()->GetPicture()->addLens(
                 new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(9, 9), RECTANGLE::newArgs()), REGION::newArgs()),
                 &lens);
             ASSERT_NE(lens, nullptr) << errorMessage[errorLevel];
             SELECTION *inMask = nullptr;
             view()->GetPicture()->viewSelection(&inMask);
             inMask->addLens(lens, FALSE);
             clearError();
         },
         "++----+--+-" "+++++" "-++-++"},
        {"normal view, only a group",
         [&] {
             // The mask window is closed first so that the normal view is active again and its
             // picture's selection decides the states.
             windows->CancelMask(windows->MaskFrame());
             QApplication::processEvents();
             select({a, b});
             GROUP_OP group;
             SESSION::current()->performOp(&group);
             ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
             ASSERT_EQ(selection()->viewMode(), SELECTION_GROUP);
         },
         "-----+---+-" "+++++" "+++-++"},
        {"no picture",
         [&] {
             // Closing asks a question; "no" is queued so that the picture goes without a file
             // dialog.
             AfxScriptAnswer("msgbox", "no");
             command(CViewDisplayCommands::ID_CLOSE);
             ASSERT_EQ(view(), nullptr);
         },
         "-----------" "-----" "------"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // An ASSERT inside an arrange function returns from that lambda only. Stopping here keeps
        // the later cases from running on a situation that was not built.
        if (HasFatalFailure())
            break;
        std::string got;
        for (UINT id : ids) {
            // Disabled when nothing handles it, as a menu is.
            CCmdUI item;
            item.m_nID = id;
            // TRUE greys an item with no handler. The last case needs it, since without a view
            // nothing takes these commands.
            item.DoUpdate(frame(), TRUE);
            got += item.enabled != FALSE ? '+' : '-';
        }
        EXPECT_EQ(got, c.expected);
    }
    // The polygon is a local, so the switcher must not be left holding it when the test ends. This
    // also covers a loop that broke off early.
    switcher->setCurrentOp(tool);
    clearError();
    AfxScriptReset();
}

TEST_F(ViewCommands, ReturnToPositionWaitsUntilTheRememberedRegionMoves)
{
    LENS *lens = addLens(10, 10);
    select({lens});
    command(33771);
    EXPECT_FALSE(enabled(33016)) << "remembered where it is";
    // Moves the shape itself, with no command involved, from (10, 10) to (25, 15). The item has to
    // compare the region's present place with the remembered one, as no handler was told of the
    // move.
    lens->viewRegion()->viewShape()->moveBy(LONG_POINT(15, 5));
    EXPECT_TRUE(enabled(33016));
    command(33016);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(enabled(33016)) << "back where it was remembered";
}

TEST_F(ViewCommands, InverseDuringAHalfBuiltLensAsksAndCancelKeepsBoth)
{
    LENS *lens = addLens(10, 10);
    select({lens});
    FLOAT_BBOX before;
    lens->viewRegion()->viewShape()->viewBBox(before);
    TOOL_SWITCHER *switcher = SESSION::current()->viewToolSwitcher();
    BRED_OP *tool = switcher->viewCurrentOp();
    HALF_BUILT_OP polygon;
    switcher->setCurrentOp(&polygon);
    messages.shown.clear();
    // Answers are button positions: 1 is Cancel and 0 agrees to complete the lens.
    messages.answers = {1};  // Cancel
    command(33011);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("complete the lens"), std::string::npos) << messages.shown[0].text;
    EXPECT_TRUE(polygon.constructing);
    EXPECT_EQ(polygon.finished, 0);
    FLOAT_BBOX after;
    lens->viewRegion()->viewShape()->viewBBox(after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(graphics().size(), 1u);
    // Puts the usual tool back while polygon still exists, as the switcher holds only a pointer to
    // it.
    switcher->setCurrentOp(tool);
    clearError();
}

// The commands that change the lenses and the effects work on whole
// lenses: with an outline half built by the polygon or curve tool they ask
// first, Cancel runs nothing (no effect dialog either), and the answer to
// complete ends the outline before the command runs.
TEST_F(ViewCommands, LensAndEffectCommandsCompleteAHalfBuiltOutlineFirst)
{
    LENS *lens = addLens(10, 10);
    LENS *other = addLens(50, 40);
    select({lens, other});
    TOOL_SWITCHER *switcher = SESSION::current()->viewToolSwitcher();
    BRED_OP *tool = switcher->viewCurrentOp();
    // The order carries the test. Ungroup is greyed for two loose lenses and becomes enabled only
    // because Group has just run with the answer 0. Ungroup in turn separates the lenses, so that
    // Group is enabled again for the second kind.
    const UINT ids[] = {32890u, 32891u, 32966u};  // Group, Ungroup, Brighten
    for (const int32_t kind : {68, 70}) {
        for (const UINT id : ids) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(id));
            HALF_BUILT_OP outline(kind);
            switcher->setCurrentOp(&outline);
            messages.shown.clear();
            messages.answers = {1};  // Cancel
            ASSERT_TRUE(enabled(id));
            command(id);
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_NE(messages.shown[0].text.find("complete the lens"), std::string::npos) << messages.shown[0].text;
            EXPECT_TRUE(outline.constructing);
            messages.answers = {0};
            // Brighten is taken only as far as Cancel, since agreeing would go on to open its
            // modal dialog, which this case arranges no answer for.
            if (id != 32966u) {
                command(id);
                EXPECT_EQ(outline.finished, 1);
            }
            switcher->setCurrentOp(tool);
            clearError();
        }
    }
    QApplication::processEvents();
}

TEST_F(ViewCommands, ShowLensSelectionTogglesTheOutlineAndItsText)
{
    LENS *lens = addLens(10, 10);
    select({lens});
    EXPECT_EQ(itemText(33017), "Hide Lens &Selection");
    command(33017);
    EXPECT_TRUE(picture->viewRbandLayer()->isHidden());
    EXPECT_EQ(itemText(33017), "Show Lens &Selection");
    command(33017);
    EXPECT_FALSE(picture->viewRbandLayer()->isHidden());
    EXPECT_EQ(itemText(33018), "Re&gister Stencil");
    EXPECT_TRUE(enabled(33018));
    // The view's check picture is empty: the item shows the plain marks,
    // whatever picture it was given before.
    CBitmap red;
    // One 32-bit value for each of the 13 by 13 pixels, 169 in all, as a bitmap 32 bits deep
    // expects.
    const std::vector<uint32_t> bits(13 * 13, 0x00FF0000u);
    ASSERT_TRUE(red.CreateBitmap(13, 13, 1, 32, bits.data()));
    ASSERT_TRUE(frame()->GetMenu()->SetMenuItemBitmaps(33017, MF_BYCOMMAND, &red, &red));
    // Called for its effect and not its result: running the update is what has to remove the red
    // pictures set above.
    itemText(33017);
    EXPECT_EQ(frame()->GetMenu()->GetMenuItemPictures(33017, MF_BYCOMMAND), nullptr);
}

TEST_F(ViewCommands, ALensMaskViewImportsTheStencilAndCannotClose)
{
    LENS *lens = addLens(10, 10);
    select({lens});
    EXPECT_TRUE(enabled(CViewDisplayCommands::ID_CLOSE));
    CShellFrameWindows *windows = CShellFrameWindows::current();
    ASSERT_NE(windows, nullptr);
    // The Operation List's command that opens the lens mask window. From here view() is the mask's
    // view, with mode 1, and the same item ids are answered for the mask picture.
    frame()->SendMessage(WM_OPLIST_COMMAND, 2001, 0);
    ASSERT_TRUE(windows->IsMaskWindowOpen()) << errorMessage[errorLevel];
    ASSERT_NE(view(), nullptr);
    ASSERT_EQ(view()->m_nMode, 1);
    EXPECT_EQ(itemText(33018), "Import stencil");
    EXPECT_FALSE(enabled(33018)) << "the picture holds no stencil";
    EXPECT_FALSE(enabled(CViewDisplayCommands::ID_CLOSE));
    // Cancelled and its events delivered before the teardown, so the mask window does not outlive
    // the case.
    windows->CancelMask(windows->MaskFrame());
    QApplication::processEvents();
}

TEST_F(ViewCommands, ShowMaskingUsesTheTransparencyPreference)
{
    SESSION *session = SESSION::current();
    // The 20 is the masking transparency under test. Showing the mask layer should then give it an
    // opacity of 100 - 20 = 80 percent.
    session->setPreferences(80, 20, session->viewAntialias(), FALSE, FALSE, nullptr, nullptr);
    BRED *editor = nullptr;
    session->viewCurrentBred(&editor);
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->isMaskLayerShown());
    command(32930);
    EXPECT_TRUE(editor->isMaskLayerShown());
    const int32_t shown = picture->viewRegionLayer()->viewOpacity();
    // Sets the same 80 percent directly and reads it back, so the expected value comes from the
    // layer itself. The test needs to know neither the scale of viewOpacity() nor how it rounds.
    picture->setMaskLayerOpacity(0.8f);
    EXPECT_EQ(shown, picture->viewRegionLayer()->viewOpacity()) << "100 - 20 percent";
    command(32930);
    EXPECT_FALSE(editor->isMaskLayerShown());
}

TEST_F(ViewCommands, AChannelModeGreysItsOwnItem)
{
    BRED *editor = nullptr;
    SESSION::current()->viewCurrentBred(&editor);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->viewCanvas(), nullptr);
    EXPECT_FALSE(enabled(32936)) << "Normal is shown";
    EXPECT_FALSE(enabled(32937)) << "the mode without an item";
    // Red is display mode 3 and Normal mode 1. The item of the mode being shown is the greyed one,
    // so each switch has to free the old item as well as grey the new.
    command(32939);
    EXPECT_EQ(editor->viewCanvas()->viewDisplayMode(), 3);
    EXPECT_FALSE(enabled(32939));
    EXPECT_TRUE(enabled(32936));
    command(32936);
    EXPECT_EQ(editor->viewCanvas()->viewDisplayMode(), 1);
    EXPECT_FALSE(enabled(32936));
    EXPECT_TRUE(enabled(32939));
}

TEST_F(ViewCommands, PlugInItemsApplyThePlugInTheyShow)
{
    CMenu *menu = frame()->GetMenu();
    ASSERT_NE(menu, nullptr);
    // The two names share their first 63 characters and differ only after that. A table or menu
    // that cut names there would make both items the same plug-in.
    const std::string common(63, 'P');
    ASSERT_TRUE(CViewPlugInCommands::FillPlugInMenu(menu, {common + "-one", common + "-two", "Blur It"}));
    EXPECT_EQ(CViewPlugInCommands::PlugInNameFor(menu, 56000), common + "-one");
    EXPECT_EQ(CViewPlugInCommands::PlugInNameFor(menu, 56001), common + "-two") << "names are not cut";
    // A renamed item applies what it shows, and the table follows.
    menu->ModifyMenu(56002, MF_BYCOMMAND, 56002, "Sharpen It");
    EXPECT_EQ(CViewPlugInCommands::PlugInNameFor(menu, 56002), "Sharpen It");
    // ModifyMenu changed the menu alone, so finding the new name here shows that the stored table
    // was brought into line with it.
    EXPECT_EQ(CViewPlugInCommands::TableName(56002), "Sharpen It");
    // Without plug-ins the placeholder stands again.
    ASSERT_TRUE(CViewPlugInCommands::FillPlugInMenu(menu, {}));
    EXPECT_EQ(menu->GetMenuString(CViewPlugInCommands::ID_NO_PLUG_INS, MF_BYCOMMAND), "Empty");
    EXPECT_TRUE(menu->GetMenuString(56000, MF_BYCOMMAND).empty());
}

TEST_F(ViewCommands, AMissingPlugInShowsItsOneMessage)
{
    CMenu *menu = frame()->GetMenu();
    ASSERT_TRUE(CViewPlugInCommands::FillPlugInMenu(menu, {"No Such Filter"}));
    messages.shown.clear();
    command(56000);
    // The failure has been reported and cleared by the time the command returns. A pending error
    // would be free to show up again in a later command.
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("No Such Filter"), std::string::npos) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find("cannot be located"), std::string::npos) << messages.shown[0].text;
    CViewPlugInCommands::FillPlugInMenu(menu, {});
}

// The plug-in commands over a plug-ins folder holding the test module,
// whose filters fill the Plug-ins submenu as it opens.
class ViewPlugIns : public ViewRevert {
protected:
    void SetUp() override
    {
        ViewRevert::SetUp();
        if (HasFatalFailure())
            return;
        // Lies inside the folder of ViewRevert, whose teardown removes it together with the copied
        // module.
        plugIns = folder + "plug-ins/";
        std::filesystem::create_directories(plugIns);
        module = plugIns + std::filesystem::path(LW_TEST_SHELL_PLUG_IN).filename().string();
        std::filesystem::copy_file(LW_TEST_SHELL_PLUG_IN, module);
        SESSION *session = SESSION::current();
        // Only the plug-ins folder is meant to change. The reveal, mask, antialias and brush
        // values are read from the session and handed straight back.
        session->setPreferences(float(session->viewRevealLayer()), float(session->viewMaskLayer()),
                                session->viewAntialias(), FALSE, session->viewBrushPrev(), plugIns.c_str(), nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The submenu opens.
        CCmdUI item;
        item.m_nID = CViewPlugInCommands::ID_NO_PLUG_INS;
        item.m_pMenu = frame()->GetMenu();
        // Updating the placeholder item is what fills the submenu from the folder. The filters
        // then take the ids from 56000 on, in the order the next two checks expect.
        item.DoUpdate(frame(), FALSE);
        ASSERT_EQ(frame()->GetMenu()->GetMenuString(56000, MF_BYCOMMAND), "Shell Invert");
        ASSERT_EQ(frame()->GetMenu()->GetMenuString(56001, MF_BYCOMMAND), "Shell Refuse");
        messages.shown.clear();
    }
    void TearDown() override
    {
        // Takes the filters out while the frame and its menu still exist; the base teardown comes
        // after.
        CViewPlugInCommands::FillPlugInMenu(frame()->GetMenu(), {});
        ViewRevert::TearDown();
    }
    bool canUndo() { return picture->viewStore()->canUndo() != FALSE; }
    std::string plugIns, module;
};

// A confirmed plug-in changes the picture as one undoable step; one whose
// dialog is cancelled leaves it as it was, with no step and no message.
TEST_F(ViewPlugIns, ACancelledDialogAddsNoUndoStep)
{
    const struct {
        UINT id;
        // The cancelled filter runs first. The confirmed one leaves an undo step behind, and the
        // check at the head of the loop would fail for any case after it.
        bool changes;
    } cases[] = {{56001, false}, {56000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_FALSE(canUndo());
        command(c.id);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
        EXPECT_EQ(shown() != saved, c.changes);
        EXPECT_EQ(canUndo(), c.changes);
        EXPECT_EQ(enabled(CViewDisplayCommands::ID_REVERT), c.changes);
    }
}

// A module taken away after the menu was built: its one message, nothing
// else, and the picture unchanged.
TEST_F(ViewPlugIns, ADeletedModuleShowsItsOneMessageOnly)
{
    // The menu still lists the filter, so the command finds its name but no file to load.
    ASSERT_TRUE(std::filesystem::remove(module));
    AfxScriptReset();
    command(56000);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Shell Invert"), std::string::npos) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find("cannot be located"), std::string::npos) << messages.shown[0].text;
    EXPECT_TRUE(AfxScriptAsked().empty()) << AfxScriptAsked()[0];
    EXPECT_EQ(shown(), saved);
    EXPECT_FALSE(canUndo());
}

// Lenses drawn with the lens tools through the view's mouse events.
class ViewLensEffects : public ViewRevert {
protected:
    // Turns a picture point into a point of the view's client area: the centring margin is added
    // and the scroll position taken off. No zoom factor enters, so it holds while one picture
    // pixel covers one client pixel.
    QPoint clientOf(int x, int y)
    {
        const CPoint offset = view()->GetCentringOffsets(), scroll = view()->GetDeviceScrollPosition();
        return QPoint(x + offset.x - scroll.x, y + offset.y - scroll.y);
    }
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButtons held)
    {
        QWidget *client = view()->Peer()->client();
        const QPointF local(p);
        // Qt's convention: a move names no button of its own, a press or release names the left
        // one, and held gives the buttons down after the event. That is why the release passes
        // NoButton.
        QMouseEvent e(type, local, client->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        QApplication::sendEvent(client, &e);
    }
    // The tool pressed at the first picture point, moved through the
    // others in five steps a leg, and released at the last.
    void draw(int32_t tool, const std::vector<QPoint> &corners)
    {
        SESSION::current()->viewToolSwitcher()->setTool(tool);
        std::vector<QPoint> path;
        // Each leg is cut by integer division. From (2, 2) to (20, 14) the first step is 2 + 18 /
        // 5 = 5 and 2 + 12 / 5 = 4, and the fifth lands exactly on the corner, so rounding does
        // not build up from leg to leg.
        for (size_t c = 1; c < corners.size(); ++c)
            for (int i = 1; i <= 5; ++i)
                path.push_back(clientOf(corners[c - 1].x() + (corners[c].x() - corners[c - 1].x()) * i / 5,
                                        corners[c - 1].y() + (corners[c].y() - corners[c - 1].y()) * i / 5));
        // The press tracks the drag in a loop of its own.
        QTimer::singleShot(0, [&]() {
            for (QPoint p : path)
                mouse(QEvent::MouseMove, p, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
        });
        const QPoint start = clientOf(corners[0].x(), corners[0].y());
        mouse(QEvent::MouseMove, start, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Whether the picture pixel shows other colours than it was saved with.
    bool changedAt(const std::vector<uint8_t> &now, int x, int y)
    {
        // Valid for the 24-pixel-wide test picture alone. Point (5, 12) starts at byte (12 * 24 +
        // 5) * 4 = 1172, and all four channels are compared.
        const ptrdiff_t at = (ptrdiff_t(y) * 24 + x) * 4;
        return !std::equal(now.begin() + at, now.begin() + at + 4, saved.begin() + at);
    }
};

// An effect over a lasso lens changes what the outline encloses and
// nothing of its box beside it, as over a rectangle lens.  A lasso drawn
// along a straight line encloses nothing: its lens has no inside for the
// effect to change.
TEST_F(ViewLensEffects, AnEffectChangesWhatTheLassoEncloses)
{
    app->ShowMainWindow(TRUE);
    QApplication::processEvents();
    // The lasso encloses the triangle below the line from (2, 2) to (20, 14). At x = 5 that line
    // is at y = 4, so (5, 12) lies inside; at x = 15 it is near y = 10.7, so (15, 3) lies outside
    // the triangle but within its box. The rectangle covers both points, and the straight lasso
    // neither.
    const struct {
        const char *name;
        int32_t tool;
        std::vector<QPoint> corners;
        bool inside, besideOutline;
    } cases[] = {
        {"lasso", 153, {{2, 2}, {20, 14}, {2, 14}, {2, 3}}, true, false},
        {"rectangle", 166, {{2, 2}, {20, 14}}, true, true},
        {"lasso along a line", 153, {{2, 2}, {20, 14}}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        draw(c.tool, c.corners);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Drawing must leave the new lens selected, or the negative that follows would cover the
        // whole picture.
        ASSERT_EQ(selection()->viewMode(), SELECTION_LENS);
        paint();
        const std::vector<uint8_t> now = shown();
        EXPECT_EQ(changedAt(now, 5, 12), c.inside);
        EXPECT_EQ(changedAt(now, 15, 3), c.besideOutline);
        EXPECT_FALSE(changedAt(now, 22, 15)) << "outside the box";
        AfxScriptAnswer("msgbox", "ok");
        // Brings the saved pixels back before the next outline is drawn, and the check after it
        // stops the test if the next case would start from a changed picture.
        command(CViewDisplayCommands::ID_REVERT);
        ASSERT_EQ(shown(), saved);
    }
}

// One edit and many alike: Cancel keeps them, OK brings back the pixels
// the file was saved with, and then there is nothing left to revert.
TEST_F(ViewRevert, AsksThenDiscardsEveryChangeSinceSaved)
{
    EXPECT_FALSE(enabled(CViewDisplayCommands::ID_REVERT)) << "nothing changed yet";
    // The counts are odd on purpose: a negative of a negative is the original again, so an even
    // number would leave nothing to tell from the saved pixels.
    for (int edits : {1, 3}) {
        SCOPED_TRACE(edits);
        for (int i = 0; i < edits; ++i)
            paint();
        const std::vector<uint8_t> edited = shown();
        ASSERT_NE(edited, saved) << "the effect changed the picture";
        EXPECT_TRUE(enabled(CViewDisplayCommands::ID_REVERT));
        AfxScriptReset();
        revert("cancel");
        ASSERT_EQ(AfxScriptAsked().size(), 1u);
        EXPECT_NE(AfxScriptAsked()[0].find("\"Revert\" \"This operation will discard all the changes. Continue?\""),
                  std::string::npos)
            << AfxScriptAsked()[0];
        EXPECT_EQ(shown(), edited);
        EXPECT_TRUE(enabled(CViewDisplayCommands::ID_REVERT));
        // The pixels are read afterwards through the picture pointer taken in SetUp, so the test
        // relies on Revert refilling that PICTURE and not replacing it.
        revert("ok");
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(shown(), saved);
        EXPECT_FALSE(enabled(CViewDisplayCommands::ID_REVERT));
    }
}

TEST_F(ViewRevert, EndsAHalfBuiltBezierFirst)
{
    TOOL_SWITCHER *switcher = SESSION::current()->viewToolSwitcher();
    BRED_OP *tool = switcher->viewCurrentOp();
    paint();
    // The cancelled row shows that the question comes before the finishing: a 98 that is finished
    // after "ok" is untouched after "cancel".
    const struct {
        int32_t kind;
        const char *answer;
        int finished;
        bool reverted;
    } cases[] = {{98, "cancel", 0, false}, {69, "ok", 0, true}, {98, "ok", 1, true},
                 {70, "ok", 1, true},      {68, "ok", 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.answer);
        if (c.reverted)
            paint();
        HALF_BUILT_OP curve(c.kind);
        switcher->setCurrentOp(&curve);
        revert(c.answer);
        // The usual tool returns before curve goes out of scope at the end of the round, as the
        // switcher would otherwise point at a dead object in the next one.
        switcher->setCurrentOp(tool);
        EXPECT_EQ(curve.finished, c.finished);
        EXPECT_EQ(shown() == saved, c.reverted);
    }
    clearError();
}

// With an animation entry applied the main frame takes the picture back
// to its stored version, and the document's revert does not run.
TEST_F(ViewRevert, InAnimationModeTheMainFrameGoesBack)
{
    paint();
    const std::vector<uint8_t> edited = shown();
    frame()->SetAnimationMode(TRUE);
    revert("ok");
    // Switched off again before the checks, so that Revert's enabling is once more the view's
    // answer about the document. It must still be enabled, because the edit was not discarded.
    frame()->SetAnimationMode(FALSE);
    EXPECT_EQ(shown(), edited);
    EXPECT_TRUE(enabled(CViewDisplayCommands::ID_REVERT));
}

} // namespace

}  // namespace panels_test
