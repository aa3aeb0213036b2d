/*
 * Drives a session object from construction to destruction and checks what it leaves in folders,
 * slots, boxes and logs. A test typically builds a SESSION on the fixture's folders, makes the
 * calls under study, then compares the view calls, the doubles' logs and the error state with
 * fixed expectations. An expected error is consumed with takeError, so a later errorPending check
 * speaks only of what followed. Message host, progress host, undo count and shape services outlive
 * any one session, which is why tests set them explicitly and the shared fixture puts the first
 * three back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/progress_bar.h"
#include "editor/session.h"
#include "editor/tests/idle_reporting_host.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tests/session_test_doubles.h"
#include "foundation/loaded_page_list.h"
#include "geometry/shape_services.h"
#include "picture/op_bases/bred_op.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "pixels/scratch_manager.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/progress_host.h"
#include "platform/user_folders.h"
#include "shapesets/loop_list_cache.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The scripted message host is only a member here; a test that expects boxes has to install it
// itself.
class SessionCore : public SessionFoldersTest {
protected:
    // Runs before the fixture's members are destroyed, so the installed pointer to the scripted
    // host is dropped while the host still exists.
    void TearDown() override
    {
        installMessageHost(nullptr);
        installProgressHost(nullptr);
        // The count is static, so a value such as the 12 of the undo test would otherwise shape
        // the caches of the next test's session.
        SESSION::undoLevelCount = 1;
        SessionFoldersTest::TearDown();
    }
    SCRIPTED_MESSAGE_HOST host;
};

TEST_F(SessionCore, UndoOptionTable)
{
    // The text begins with its own newline, which is why the error text for 26 can be joined to it
    // directly.
    const std::string line = "\nUndo level set at: ";
    // Values below 1 are raised to 1, while 26, one past the limit, falls back to the default 1
    // and is not cut to 25. A missing or non-numeric value also gives 1 and still prints the
    // level. Without -u the result is 1 and nothing is printed.
    struct UNDO_CASE {
        std::vector<const char *> args;
        int32_t count;
        std::string console;
    } cases[] = {
        {{"prog", "-u", "0"}, 1, line + "1"},
        {{"prog", "-u", "-3"}, 1, line + "1"},
        {{"prog", "-u", "26"}, 1,
         "error: undo levels: 26 provided exceeds the undo level limit: 25\nUsing default." + line + "1"},
        {{"prog", "-u", "25"}, 25, line + "25"},
        {{"prog", "-u", "7"}, 7, line + "7"},
        {{"prog", "-u"}, 1, line + "1"},
        {{"prog", "-u", "many"}, 1, line + "1"},
        {{"prog", "-x", "5"}, 1, ""},
        {{"prog"}, 1, ""},
        {{}, 1, ""},
    };
    for (UNDO_CASE &c : cases) {
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : "(short)");
        // The captured console text accumulates, so it is emptied to compare each row with its own
        // output only.
        console.clear();
        // The row without arguments passes a count of 0, and data() of an empty vector may be
        // null, so the count has to be looked at before the array.
        EXPECT_EQ(SESSION::parseUndoLevels(int(c.args.size()), const_cast<char **>(c.args.data())), c.count);
        EXPECT_EQ(console, c.console);
    }
    // The session takes the count before it makes its caches.
    const char *args[] = {"prog", "-u", "12"};
    // The last table row gave the default 1, so 12 can come only from the arguments handed to this
    // constructor.
    SESSION session(3, const_cast<char **>(args));
    EXPECT_EQ(session.viewUndoLevelCount(), 12);
}

TEST_F(SessionCore, FiveFoldersInTheApplicationFolder)
{
    // Nothing exists before the session starts, so the folders found afterwards were made by its
    // constructor.
    ASSERT_EQ(pathKind(appFolder().c_str()), PATH_NONE);
    SESSION session;
    ASSERT_FALSE(errorPending());
    const char *names[] = {"Temporary Items/", "LWX Cache Folder/", "Still FX Library/", "Animation FX Library/",
                           "Export Image/"};
    for (const char *name : names)
        EXPECT_EQ(pathKind((appFolder() + name).c_str()), PATH_FOLDER) << name;
    // The scratch folder is the cache folder and not "Temporary Items/", and the path comes back
    // complete with its trailing slash.
    EXPECT_EQ(session.viewFolder(SESSION::SCRATCH_DIR), appFolder() + "LWX Cache Folder/");
    EXPECT_EQ(session.viewFolder(SESSION::LENS_LIB_DIR), appFolder() + "Still FX Library/");
    EXPECT_EQ(session.viewFolder(SESSION::ANIMATION_LIB_DIR), appFolder() + "Animation FX Library/");
    EXPECT_EQ(session.viewFolder(SESSION::EXPORT_IMAGE_DIR), appFolder() + "Export Image/");
    // Plug-in modules are never looked for among scratch files.
    const std::string &plugIns = session.viewFolder(SESSION::PLUG_IN_DIR);
    // Searching backwards from position 0 can match only at index 0, so this is a prefix test: 0
    // when the path starts with the application folder, npos otherwise.
    EXPECT_EQ(plugIns.rfind(appFolder(), 0), 0u);
    EXPECT_NE(plugIns, session.viewFolder(SESSION::SCRATCH_DIR));
    EXPECT_NE(plugIns, appFolder() + "Temporary Items/");
    // This is the parent folder shared by all sessions; the sub-folder belonging to this process
    // is not part of the answer.
    EXPECT_EQ(session.viewScratchDir(), appFolder() + "LWX Cache Folder/");
}

// Slots run from 0 to 39. Some mirror objects the session owns and can be read but not set; others
// take any pointer the caller gives.
TEST_F(SessionCore, SlotTable)
{
    SESSION session;
    EXPECT_EQ(session.viewSlot(5), session.viewScratchManager());
    LOADED_PAGE_LIST *pages = nullptr;
    session.viewLoadedPageList(&pages);
    EXPECT_EQ(session.viewSlot(31), pages);
    EXPECT_EQ(session.viewSlot(6), session.viewMediaLibrary());
    // The address of a plain int is enough as a value, since a slot only has to hand the same
    // pointer back.
    int marker = 0;
    session.setSlot(0, &marker);
    session.setSlot(39, &marker);
    EXPECT_EQ(session.viewSlot(0), &marker);
    EXPECT_EQ(session.viewSlot(39), &marker);
    EXPECT_FALSE(errorPending());
    // The numbers -1 and 40 lie just outside the range, while 5 and 31 lie inside it but hold the
    // scratch manager and the page list. Taking the error in each round lets the next one start
    // with none pending.
    for (int32_t refused : {-1, 40, 5, 31}) {
        session.setSlot(refused, &marker);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION) << refused;
    }
    EXPECT_EQ(session.viewSlot(-1), nullptr);
    EXPECT_EQ(session.viewSlot(40), nullptr);
    // A refused set must leave the old value in place, so the session's own object is still there.
    EXPECT_EQ(session.viewSlot(5), session.viewScratchManager());
}

// An operation whose only answer of interest is whether it records itself when done. It plays the
// operation in progress for the selection notes.
class RECORDING_ON_COMPLETION : public BRED_OP {
public:
    // Type number 0, a body exactly as long as BRED_OP's own, and 8 bytes of references.
    explicit RECORDING_ON_COMPLETION(Boolean records)
        : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), records(records)
    {
    }
    Boolean recordsOnCompletion() override { return records; }
    Boolean records;
};

// Receivers log their name and a code for the change. One log is compared at several stages, so
// both the order of calls and the silent calls are checked.
TEST_F(SessionCore, BroadcastOrderAndTheLocatorsFilter)
{
    SESSION session;
    std::vector<std::string> log;
    const char *names[] = {"locator", "lens", "options", "densitometer", "tools", "library", "texture", "keyframes"};
    std::vector<LOGGING_RECEIVER> receivers;
    // The session is given pointers to the elements below, so the vector must not grow once they
    // are registered.
    receivers.reserve(8);
    for (const char *name : names)
        receivers.emplace_back(name, &log);
    // Registered out of order: the order is the session's.
    for (int32_t i = SESSION::RECEIVER_COUNT - 1; i >= 0; --i)
        session.setChangeReceiver(SESSION::RECEIVER(i), &receivers[size_t(i)]);

    session.broadcastChange(CHANGE_PICTURE);
    EXPECT_EQ(log, (std::vector<std::string>{"locator PICc", "lens PICc", "options PICc", "densitometer PICc",
                                             "tools PICc", "library PICc", "texture PICc", "keyframes PICc"}));
    log.clear();
    // Two names will be missing for different reasons: "tools" is switched off here, whereas the
    // locator is present but is not told of selection changes.
    receivers[SESSION::TOOLS].present = false;
    session.broadcastChange(CHANGE_SELECTION);
    EXPECT_EQ(log, (std::vector<std::string>{"lens SELc", "options SELc", "densitometer SELc", "library SELc",
                                             "texture SELc", "keyframes SELc"}));
    // The narrower notes reach the lens editor (and, for the selection, the
    // Options palette while no operation is being performed) only.
    log.clear();
    session.noteOpLayersChanged();
    session.noteImageChanged();
    // No picture is current yet, so this call adds nothing to the log even though it asks for the
    // receivers to be told.
    session.noteSelectionChanged(TRUE);
    TY_PATH path(dir.path("noted.pic").c_str());
    PICTURE picture(&path);
    session.setCurrentPicture(&picture);
    // FALSE keeps the receivers out, so with a picture current this call still logs nothing.
    session.noteSelectionChanged(FALSE);
    session.noteSelectionChanged(TRUE);
    // An operation in progress that records itself when done keeps the
    // palette out; one that does not lets it hear.
    RECORDING_ON_COMPLETION recording(TRUE);
    RECORDING_ON_COMPLETION plain(FALSE);
    // Slot 12 is where the session finds the operation being performed. It is emptied again below,
    // before the two local operations go out of scope.
    session.setSlot(12, &recording);
    session.noteSelectionChanged(TRUE);
    session.setSlot(12, &plain);
    session.noteSelectionChanged(TRUE);
    session.setSlot(12, nullptr);
    session.setCurrentPicture(nullptr);
    // Of the five selection calls, the first two log nothing, the third gives lens and options,
    // the recording operation leaves lens alone, and the plain one gives both again: five entries
    // after NOTc and INOc. Changing the current picture adds none.
    EXPECT_EQ(log, (std::vector<std::string>{"lens NOTc", "lens INOc", "lens SELc", "options SELc", "lens SELc",
                                             "lens SELc", "options SELc"}));
    log.clear();
    // The failing receiver still logs its note and then reports -7. The broadcast stops there, so
    // the densitometer and those behind it hear nothing, and the error stays for the caller.
    receivers[SESSION::OPTIONS].fails = true;
    session.broadcastChange(CHANGE_IMAGE);
    EXPECT_EQ(log, (std::vector<std::string>{"lens INOc", "options INOc"}));
    EXPECT_EQ(takeError(), -7);
}

// One row of the error table: the error and the session's state going in, then the boxes and
// picture calls that must come out.
struct HANDLE_CASE {
    const char *name;
    int32_t code;
    bool quiet;
    // Placed in errorBoxText beforehand; when not empty it appears between the code line and the
    // place of the error.
    const char *boxText;
    std::vector<std::string> shown;
    // An empty list also means that the lens editor is not told.
    std::vector<std::string> picture;
};

// The rows differ in what is shown and whether the selection is cleared. In every row the error,
// the box text and the open progress levels must be gone afterwards, even when no box appeared.
TEST_F(SessionCore, HandleErrorTable)
{
    const HANDLE_CASE cases[] = {
        {"shown", -5, false, "", {"Error (-5)\nPICTURE::open( )\nno such picture\nOK\t"},
         {"clear selection", "redraw selection"}},
        {"the application's message goes along", -5, false, "last words",
         {"Error (-5)\nlast words\nPICTURE::open( )\nno such picture\nOK\t"}, {"clear selection", "redraw selection"}},
        {"the silent abort", ERR_SILENT_ABORT, false, "", {}, {}},
        {"quiet", -5, true, "", {}, {}},
        {"out of memory is not alerted", ERR_OUT_OF_MEMORY, false, "", {}, {"clear selection", "redraw selection"}},
    };
    SESSION session;
    // Constructing the double is enough: it is handed to nobody, yet the session's picture calls
    // arrive in its log.
    RECORDING_PICTURE_OPS ops;
    std::vector<std::string> log;
    LOGGING_RECEIVER lens("lens", &log);
    session.setChangeReceiver(SESSION::LENS_EDITOR, &lens);
    TY_PATH path(dir.path("shown.pic").c_str());
    PICTURE picture(&path);
    session.setCurrentPicture(&picture);
    installMessageHost(&host);
    for (const HANDLE_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        host.shown.clear();
        ops.log.clear();
        log.clear();
        session.setQuiet(c.quiet ? TRUE : FALSE);
        // Two levels are opened so that the 0 expected below proves that handleError closes all of
        // them and not just the innermost.
        session.beginProgress(0, "work");
        session.beginProgress(0, "work");
        // handleError empties this shared buffer, so the words have to be written again for each
        // row.
        std::strcpy(errorBoxText, c.boxText);
        // The message is passed before the place, but the box shows the place first.
        reportError(c.code, "no such picture", "PICTURE::open( )");
        session.handleError();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(errorBoxText[0], '\0');
        EXPECT_EQ(session.viewProgressBar()->viewOpenLevels(), 0);
        std::vector<std::string> texts;
        for (const SCRIPTED_MESSAGE_HOST::SHOWN &shown : host.shown)
            texts.push_back(shown.text);
        EXPECT_EQ(texts, c.shown);
        EXPECT_EQ(ops.log, c.picture);
        // The lens editor hears one note exactly when the selection was cleared, which includes
        // running out of memory, where no box is shown.
        EXPECT_EQ(log, c.picture.empty() ? std::vector<std::string>{} : std::vector<std::string>{"lens NOTc"});
    }
    session.setCurrentPicture(nullptr);
}

// An error is shown once, whatever the idle work does while its box is
// up, and the box still shows all that was pending: the application's
// words, where and what.  With or without a current picture.
TEST_F(SessionCore, AnErrorIsShownOnceWhileItsBoxRunsTheIdleWork)
{
    struct CASE {
        const char *name;
        const char *boxText;
        bool withPicture;
        const char *shown;
    } const cases[] = {
        {"plain", "", false, "Error (-302)\nSM_FILE::readEntityChain( )\nthe file is damaged\nOK\t"},
        {"the application's words", "last words", false,
         "Error (-302)\nlast words\nSM_FILE::readEntityChain( )\nthe file is damaged\nOK\t"},
        {"over a picture", "", true, "Error (-302)\nSM_FILE::readEntityChain( )\nthe file is damaged\nOK\t"},
    };
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    TY_PATH path(dir.path("shown.pic").c_str());
    PICTURE picture(&path);
    // This host takes the place of the scripted one because idle work has to run while the box is
    // still up.
    IDLE_REPORTING_HOST idle;
    installMessageHost(&idle);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        idle.shown.clear();
        // With no current picture there is no selection to clear, and the text in the box must be
        // the same either way.
        session.setCurrentPicture(c.withPicture ? &picture : nullptr);
        std::strcpy(errorBoxText, c.boxText);
        reportError(-302, "the file is damaged", "SM_FILE::readEntityChain( )");
        session.handleError();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(errorBoxText[0], '\0');
        // A second entry would mean that the idle work had shown the pending error again. The
        // check is fatal because the next line reads the first entry.
        ASSERT_EQ(idle.shown.size(), 1u);
        EXPECT_EQ(idle.shown[0].text, c.shown);
    }
    session.setCurrentPicture(nullptr);
}

TEST_F(SessionCore, FormattedMessageFillsItsInserts)
{
    SESSION session;
    installMessageHost(&host);
    // The second insert appears in the first sentence and the first insert in the second, so
    // inserts are matched by the number in their mark and not by their place in the text.
    session.showFormattedMessage(4025, "12", "/media/disk/");
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "Save\nThere is not enough room on \"/media/disk/\" to copy this document.\n"
                                  "An additional 12 MB must be thrown away first.\nOK\t");
    // An insert holding a mark is not filled again.
    session.showFormattedMessage(4025, "%2", "x");
    // The earlier box is still in the list, so this is entry 1. Had the filled text been scanned
    // again, "%2" would have turned into "x".
    EXPECT_NE(host.shown[1].text.find("An additional %2 MB"), std::string::npos);
}

// With a style, the formatted text goes to a system-modal message box
// without caption: the style plus the system-modal bit, or OK and Cancel
// with the information icon for style 0; the box's result comes back.
TEST_F(SessionCore, FormattedMessageBoxForm)
{
    SESSION session;
    installMessageHost(&host);
    // The system-modal bit is 4096. Style 0 becomes 1 + 64 + 4096 = 4161, 1 becomes 4097, 48
    // becomes 4144, and 0x31, which is 49, becomes 4145.
    const struct {
        int32_t style, boxStyle, answer;
    } cases[] = {{0, 4161, 1}, {1, 4097, 2}, {48, 4144, 1}, {0x31, 4145, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        host.shown.clear();
        // The answer 7 belongs to no button of an OK and Cancel box, yet it is expected back
        // unchanged: the result is passed on without being interpreted.
        host.answers = {c.answer};
        EXPECT_EQ(session.showFormattedMessage(4025, "3", "/media/disk/", c.style), c.answer);
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].style, c.boxStyle);
        EXPECT_EQ(host.shown[0].caption, "");
        EXPECT_EQ(host.shown[0].text, "Save\nThere is not enough room on \"/media/disk/\" to copy this document.\n"
                                      "An additional 3 MB must be thrown away first.\nOK\t");
    }
    installMessageHost(nullptr);
    // With no host installed the box form returns 0, and a null second insert is accepted.
    EXPECT_EQ(session.showFormattedMessage(4025, "3", nullptr, 0), 0);
}

// askMessage: a caption above 0 with a style not 0 asks through a message
// box (OK is result 1), anything else through the dialog (OK is the first
// button).
TEST_F(SessionCore, AskMessageTakesTheBoxOrTheDialogForm)
{
    SESSION session;
    installMessageHost(&host);
    // Answer 0 means opposite things in the two forms: in the dialog it is the first button and so
    // OK, in the box it is not OK. A caption alone or a style alone is not enough to get the box.
    const struct {
        int32_t caption, style, answer;
        bool box, ok;
    } cases[] = {
        {-1, 0, 0, false, true}, {-1, 0, 1, false, false}, {4044, 0, 0, false, true},
        {-1, 33, 0, false, true}, {4044, 33, 1, true, true}, {4044, 33, 2, true, false},
        {4044, 33, 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.caption) + " " + std::to_string(c.style) + " " + std::to_string(c.answer));
        host.shown.clear();
        host.answers = {c.answer};
        EXPECT_EQ(bool(session.askMessage(3004, c.caption, c.style)), c.ok);
        ASSERT_EQ(host.shown.size(), 1u);
        // The dialog form leaves the caption empty, so the caption tells which form was used.
        EXPECT_EQ(!host.shown[0].caption.empty(), c.box);
        if (c.box) {
            // Unlike showFormattedMessage, askMessage passes the style on as it is, without adding
            // the system-modal bit.
            EXPECT_EQ(host.shown[0].style, c.style);
        }
    }
}

// Two editors on one picture are closed in turn, which separates what each closing does from what
// only the last one does.
TEST_F(SessionCore, ClosingEditors)
{
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    std::vector<std::string> log;
    LOGGING_RECEIVER locator("locator", &log);
    session.setChangeReceiver(SESSION::LOCATOR, &locator);
    bool gone = false;
    TY_PATH path(dir.path("two.pic").c_str());
    NOTED_PICTURE *picture = new NOTED_PICTURE(path, &gone);
    ops.openPictures.push_back(picture);
    BRED_LIST *list = session.viewBredList();
    // Both editors are made with new and handed to the list; the test itself deletes neither.
    BRED *first = new BRED(picture);
    BRED *second = new BRED(picture);
    list->addAtEnd(first);
    list->addAtEnd(second);
    // Counts the editors on the same picture as the given one, itself included, which is how a
    // last view can be told from others.
    EXPECT_EQ(list->countFor(first), 2);
    session.setCurrentBred(second);
    PICTURE *current = nullptr;
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, picture);

    // One of two views: that editor only; the picture stays open.
    session.closeBred(second);
    BRED *now = nullptr;
    session.viewCurrentBred(&now);
    // The editor that remains is not made current in place of the closed one, although it shows
    // the same picture.
    EXPECT_EQ(now, nullptr);
    EXPECT_EQ(list->viewCount(), 1u);
    EXPECT_EQ(ops.log, (std::vector<std::string>{"text graphics", "drop replays"}));
    ops.log.clear();
    // The single entry comes from closing; making the second editor current logged nothing here.
    EXPECT_EQ(log, (std::vector<std::string>{"locator PICc"}));

    // The last view closes the picture; a plain picture stays with whoever
    // holds it.
    session.closeBred(first);
    EXPECT_EQ(list->viewCount(), 0u);
    EXPECT_EQ(ops.log, (std::vector<std::string>{"text graphics", "drop replays", "close"}));
    // Closing does not destroy a plain picture, so the flag is still unset and the delete below is
    // the test's duty.
    EXPECT_FALSE(gone);
    EXPECT_FALSE(errorPending());
    delete picture;
}

// The current picture follows the current editor, but it can also be set by itself; the steps
// check how the two influence each other.
TEST_F(SessionCore, CurrentEditorAndPicture)
{
    SESSION session;
    TY_PATH path(dir.path("current.pic").c_str());
    PICTURE picture(&path);
    BRED bred(&picture);
    session.setCurrentBred(&bred);
    PICTURE *current = nullptr;
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, &picture);
    // Making the current editor current again changes nothing, not even a
    // picture made current in between.
    session.setCurrentPicture(nullptr);
    // The shortcut for the same editor compares editors and not pictures, so the null picture set
    // just before survives.
    session.setCurrentBred(&bred);
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, nullptr);
    session.setCurrentPicture(&picture);
    session.setCurrentBred(nullptr);
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, nullptr);
    // Starting from a non-null value proves that the view call really writes null.
    BRED *now = &bred;
    session.viewCurrentBred(&now);
    EXPECT_EQ(now, nullptr);
    EXPECT_FALSE(errorPending());
}

// Contrast with the plain picture of ClosingEditors: here the session destroys both the scene and
// the picture under it, so the test deletes neither.
TEST_F(SessionCore, LastViewOfAMaskSceneTakesThePictureUnderIt)
{
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    bool sceneGone = false;
    bool baseGone = false;
    TY_PATH scenePath(dir.path("scene.pic").c_str());
    TY_PATH basePath(dir.path("base.pic").c_str());
    ops.maskScene = new NOTED_PICTURE(scenePath, &sceneGone);
    ops.maskBase = new NOTED_PICTURE(basePath, &baseGone);
    ops.openPictures = {ops.maskScene};
    // The clone source names the scene, so it has to be dropped when the scene is destroyed, or
    // the session would keep a dangling pointer.
    session.setCloneSource(LONG_POINT(3, 4), ops.maskScene, nullptr);
    BRED *view = new BRED(ops.maskScene);
    session.viewBredList()->addAtEnd(view);
    session.setCurrentBred(view);
    session.closeBred(view);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(sceneGone);
    EXPECT_TRUE(baseGone);
    PICTURE *source = ops.maskScene;
    // Outputs that are not wanted may be null. The picture starts as the old address, so null
    // shows that it was overwritten.
    session.viewCloneSource(nullptr, &source, nullptr);
    EXPECT_EQ(source, nullptr);
    // The additional "force close", which the last view of a plain picture does not cause, goes
    // with the picture under the scene.
    EXPECT_EQ(ops.log, (std::vector<std::string>{"text graphics", "drop replays", "close", "force close"}));
}

TEST_F(SessionCore, EditorBufferAndOperationList)
{
    // An editor can be made without a picture and without a session, and it gets its text buffer
    // at once.
    BRED bred(nullptr);
    ASSERT_NE(bred.viewBuffer(), nullptr);
    EXPECT_EQ(bred.viewBuffer()->viewLength(), 0);
    EXPECT_EQ(bred.viewBuffer()->viewCapacity(), 32);
    // Even at length 0 the first byte is a terminator, so the data can be read as an empty string.
    EXPECT_EQ(bred.viewBuffer()->viewData()[0], 0);
    EXPECT_EQ(bred.viewBuffer()->viewOwner(), &bred);

    // The factory builds the editor's list for the operation-list type.
    PERS_BUILDER builder = viewPersBuilder(BRED_OP_LIST_TYPE);
    ASSERT_NE(builder, nullptr);
    PERS_OBJECT *list = builder(BRED_OP_LIST::newArgs());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<BRED_OP_LIST *>(list), nullptr);
    delete list;

    // A list whose member is not an operation is damaged, and says so.
    BRED_OP_LIST ops(BRED_OP_LIST::newArgs());
    PERS_OBJECT_LIST stranger(PERS_OBJECT_LIST::newArgs());
    // The cast selects the base list's addAtEnd, which accepts a member that is not an operation.
    static_cast<PERS_LINKED_LIST &>(ops).addAtEnd(&stranger);
    BRED_OP *member = nullptr;
    Boolean found = FALSE;
    ops.viewFirst(&member, &found);
    EXPECT_EQ(member, nullptr);
    // The message is read first, because takeError consumes the error.
    EXPECT_STREQ(errorMessage[errorLevel], "A list holds a member of another kind");
    EXPECT_EQ(takeError(), ERR_DAMAGED_OBJECT);
    // The stranger is a local declared after the list and is destroyed first, so it has to be
    // unlinked before the scope ends.
    ops.removeAll();
}

// A list stored before the list had its two references reads with both
// null and no members.
TEST_F(SessionCore, OperationListWithoutStoredReferencesGainsTwoNullOnes)
{
    // The file is first given a layout table describing the older form of the list; a record in
    // that form is then stored and read back.
    MEM_PERS_FILE file;
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    // Each type has a two-byte body length from offset 6 on, with types counted from 1: type 1
    // sits at 6, type 2 at 8. The list's length is set to 4 here, and the byte changed next says
    // that it stores no references.
    putU16(table->viewBody(), 6 + 2 * (BRED_OP_LIST_TYPE - 1), 4);
    table->viewBody()[658 + BRED_OP_LIST_TYPE - 1] = 0;
    file.storeObject(table);
    // The id is taken before unloading, since the table object must not be used after it.
    const int32_t tableId = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    // Reading the table back makes the file adopt its layout, which the check on viewLayoutTable
    // confirms before the old record is stored.
    file.viewObject(tableId, &object);
    ASSERT_NE(file.viewLayoutTable(), nullptr);

    // Four body bytes and no references match the altered layout exactly.
    const int32_t id = file.putEntity(BRED_OP_LIST_TYPE, std::vector<unsigned char>(4, 0), {});
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BRED_OP_LIST *list = dynamic_cast<BRED_OP_LIST *>(object);
    ASSERT_NE(list, nullptr);
    // The object has the current body length although only 4 bytes were stored.
    EXPECT_EQ(list->viewBodyBytes(), 8);
    EXPECT_EQ(list->viewRef(1), nullptr);
    EXPECT_EQ(list->viewRef(2), nullptr);
    BRED_OP *member = nullptr;
    // Starts as TRUE so that FALSE can only have been written by viewFirst.
    Boolean found = TRUE;
    list->viewFirst(&member, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(errorPending());
    file.unloadObjects();
}

} // namespace

namespace {

// A process id that was just in use and is now gone.
int32_t goneProcessId()
{
    const pid_t child = fork();
    // The child leaves through _exit, which skips exit handlers and does not flush the stdio
    // buffers copied from the parent, so no test output appears twice.
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it is waited for, an ended child remains as a zombie and its id still counts as
    // existing.
    waitpid(child, &status, 0);
    return int32_t(child);
}

// Returns void because a fatal assertion leaves only the function it stands in; callers check for
// that with ASSERT_NO_FATAL_FAILURE.
void putFile(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs("pages", file);
    std::fclose(file);
}

// Two sessions on one scratch folder: each works in a sub-folder of its own
// process, so a session starting never clears the scratch files of one that
// is still running, while those a dead run left behind go.
TEST_F(SessionCore, ScratchFilesOfOtherSessionsAreKeptWhileTheyRun)
{
    const std::string scratch = appFolder() + "LWX Cache Folder/";
    ASSERT_TRUE(createFolderPath(scratch.c_str()));
    // The parent process is alive for as long as the test waits on nothing else, so its id stands
    // for another session that is still running.
    const std::string running = scratch + "session-" + std::to_string(getppid()) + "/";
    const std::string gone = scratch + "session-" + std::to_string(goneProcessId()) + "/";
    // "photos" is no process id, so this folder belongs to no session and must survive although
    // its name starts the same way.
    const std::string stranger = scratch + "session-photos/";
    for (const std::string &folder : {running, gone, stranger}) {
        ASSERT_TRUE(createFolder(folder.c_str())) << folder;
        ASSERT_NO_FATAL_FAILURE(putFile(folder + "store_00001"));
    }
    const std::string own = scratch + "session-" + std::to_string(getpid()) + "/";
    {
        // The sweep happens during construction, so all three folders have to be in place before
        // this line.
        SESSION session;
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(pathKind((running + "store_00001").c_str()), PATH_PLAIN_FILE);
        EXPECT_EQ(pathKind((stranger + "store_00001").c_str()), PATH_PLAIN_FILE);
        EXPECT_EQ(pathKind(gone.c_str()), PATH_NONE);
        EXPECT_EQ(pathKind(own.c_str()), PATH_FOLDER);
        // Taking a store makes the session end with scratch space in use, not merely with an
        // untouched sub-folder.
        PIX_STORE *store = nullptr;
        session.viewScratchManager()->viewSimpleStore(&store);
        ASSERT_FALSE(errorPending());
        ASSERT_NE(store, nullptr);
    }
    // The session's end clears its own sub-folder and takes it away.
    EXPECT_EQ(pathKind(own.c_str()), PATH_NONE);
    EXPECT_EQ(pathKind((running + "store_00001").c_str()), PATH_PLAIN_FILE);
}

} // namespace

namespace {

// Shapes reach the shape-set calculator, which sits above them, only
// through what a session installs: without it every union of two shapes
// would be refused, and closed outlines would draw their rubber band as
// one run of knots instead of loop by loop.
TEST_F(SessionCore, TheSessionGivesShapesTheirSetAlgebra)
{
    // Both services are process-wide and may be left over from an earlier session; clearing them
    // first means that the values found below were installed by this one.
    installShapeAlgebra(nullptr);
    installShapeLoopsMaker(nullptr);
    SESSION session;
    ASSERT_FALSE(errorPending());
    EXPECT_NE(currentShapeAlgebra(), nullptr);
    EXPECT_EQ(currentShapeLoopsMaker(), &LOOP_LIST_CACHE::make);
}

} // namespace
