// The session's editors: opening, making current, performing, closing; the
// second stage of construction and its clean-up; the objects and records the
// session keeps for the tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "geometry/cross_hair.h"
#include "editor/display_hosts.h"
#include "editor/display/cursor_manager.h"
#include "editor/clipboard_ops.h"
#include "editor/op_clipboard.h"
#include "editor/plug_in_effect_manager_maker.h"
#include "editor/progress_bar.h"
#include "editor/session.h"
#include "editor/session_move_ops.h"
#include "editor/source_pictures.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tests/session_test_doubles.h"
#include "editor/tool_switcher.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "foundation/tests/mem_pers_file.h"
#include "kernels/otype.h"
#include "geometry/border_interp.h"
#include "foundation/listed_members.h"
#include "picture/objects/lens.h"
#include "picture/libraries/library_files.h"
#include "picture/picture/picture.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/tests/picture_object_doubles.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/user_folders.h"
#include "shapesets/shape_list.h"

namespace {

// A tool operation that records what the session asks of it, and fails
// where told to.
class RECORDING_OP : public BRED_OP {
public:
    // The kind matters only where the tool switcher decides by it; the other tests use 0.
    explicit RECORDING_OP(int32_t kind = 0) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), kind(kind) {}
    int32_t viewKind() override { return kind; }
    // The call is logged before any failure is reported, so an operation that fails still counts
    // as performed once.
    void performOn(BRED *editor) override
    {
        log.push_back("perform");
        performedOn = editor;
        if (failPerform)
            reportError(-9, "the operation failed", "RECORDING_OP::performOn( )");
    }
    // Called on the current tool when a picture becomes current. The picture is recorded even when
    // the call then fails, and that failure is what makes an editor's opening fail in
    // OpeningEditorsForViews.
    void noteCurrentPicture(PICTURE *picture) override
    {
        log.push_back("picture");
        notedPicture = picture;
        if (failPicture)
            reportError(-11, "the tool cannot work here", "RECORDING_OP::noteCurrentPicture( )");
    }
    Boolean isConstructing() override { return constructing; }
    // The construction flag is cleared before a failure is reported, so a tool whose finish failed
    // no longer counts as constructing.
    void finishConstruction() override
    {
        log.push_back("finish");
        constructing = 0;
        if (failFinish)
            reportError(-13, "the shape cannot be finished", "RECORDING_OP::finishConstruction( )");
    }

    int32_t kind;
    std::vector<std::string> log;
    BRED *performedOn = nullptr;
    PICTURE *notedPicture = nullptr;
    // The three failures carry different codes, -9, -11 and -13, so a test can tell which step its
    // error came from.
    bool failPerform = false;
    bool failPicture = false;
    bool failFinish = false;
    // Any value other than 0 means constructing; the closing test uses 2.
    Boolean constructing = 0;
};

// Counts redraw requests in place of drawing. The base redraw is not called, so a test sees only
// how often the session asked.
class COUNTING_BRED : public BRED {
public:
    explicit COUNTING_BRED(PICTURE *picture) : BRED(picture) {}
    void redraw() override { ++redraws; }
    int32_t redraws = 0;
};

// Document and view in one object: viewDocument returns the object itself, so the same instance
// serves openBredForView, which takes a view, and openBredByDocument, which takes a document.
class TEST_DOCUMENT : public SESSION_DOCUMENT, public SESSION_VIEW {
public:
    explicit TEST_DOCUMENT(PICTURE *picture) : picture(picture) {}
    PICTURE *viewPicture() override { return picture; }
    Boolean isBrowseOnly() override { return TRUE; }
    // The attempt is counted before the failure is reported, so refreshes counts calls and not
    // successes.
    void refresh() override
    {
        ++refreshes;
        if (failRefresh)
            reportError(-12, "the document could not be shown", "TEST_DOCUMENT::refresh( )");
    }
    // The parameter hides the member of the same name, hence the explicit this. What is attached
    // is kept apart from the document's own picture, so that attaching can be seen.
    void attachPicture(PICTURE *attached) override { this->attached = attached; }
    SESSION_DOCUMENT *viewDocument() override { return this; }

    PICTURE *picture;
    PICTURE *attached = nullptr;
    int32_t refreshes = 0;
    bool failRefresh = false;
};

// Plays the application that opens windows. It returns whatever document the test has set, which
// is null until then.
class TEST_APP : public SESSION_APP_HOST {
public:
    // The path is logged before the throw, so failed attempts are listed too.
    SESSION_DOCUMENT *openDocumentWindow(const char *path) override
    {
        opened.push_back(path);
        if (throws)
            throw std::runtime_error("no window");
        return document;
    }
    SESSION_DOCUMENT *document = nullptr;
    bool throws = false;
    std::vector<std::string> opened;
};

// Counts destructions in an integer outside itself, which therefore has to outlive the object and
// the session that adopts it.
class TEST_SLOT_OBJECT : public SESSION_SLOT_OBJECT {
public:
    explicit TEST_SLOT_OBJECT(int32_t *gone) : gone(gone) {}
    ~TEST_SLOT_OBJECT() override { ++*gone; }
    int32_t *gone;
};

// Adds helpers for the brush folder, where a starting session looks for its default library; files
// must be put there before the SESSION is constructed.
class SessionEditors : public SessionFoldersTest {
protected:
    // The host is a member of this fixture, so it is uninstalled here while it still exists.
    void TearDown() override
    {
        installMessageHost(nullptr);
        SessionFoldersTest::TearDown();
    }

    std::string brushFolder() const { return appFolder() + "Brush Library/"; }

    void writeFile(const std::string &path, const char *text)
    {
        // The folder may not exist yet, because this helper can run before any session has
        // started.
        createFolderPath(brushFolder());
        std::FILE *file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        std::fputs(text, file);
        std::fclose(file);
    }

    // A real brush library at the path, cut short when `keep` is not 0.
    void makeBrushLibrary(const std::string &file, off_t keep)
    {
        // Needed before the library is created, since the path used below lies inside this folder.
        createFolderPath(brushFolder());
        // Made under a session of its own, then put in place.
        const std::string made = brushFolder() + "made";
        {
            // The block ends the library and its session before the file is moved, so neither
            // still uses it when it gets its final name.
            SESSION session;
            TY_PATH path(made.c_str());
            BRUSH_LIBRARY library(&path);
            library.create();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            library.release(FALSE);
        }
        ASSERT_TRUE(moveFile(made.c_str(), file.c_str()));
        // With 0 the library stays whole; with 300 only its first 300 bytes remain.
        if (keep > 0) {
            ASSERT_EQ(::truncate(file.c_str(), keep), 0);
        }
    }

    SCRIPTED_MESSAGE_HOST host;
};

// Two sessions follow each other on the same folder: the first meets a foreign file under the
// default name, the second a real library.
TEST_F(SessionEditors, DefaultBrushLibraryIsOpenedOrMovedAside)
{
    // A file of that name that is no brush library goes aside.
    writeFile(brushFolder() + "Default", "not a library");
    {
        // The block ends this session before the real library is put at the same path.
        SESSION session;
        // A foreign file is no failure: the session starts without an error and merely has no
        // default library.
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(session.viewDefaultBrushLibrary(), nullptr);
        EXPECT_EQ(session.viewSlot(7), nullptr);
    }
    EXPECT_EQ(pathKind((brushFolder() + "Default").c_str()), PATH_NONE);
    // The file is kept under a new name and not deleted, which also frees the default name for the
    // library made next.
    EXPECT_EQ(pathKind((brushFolder() + "Renamed Item").c_str()), PATH_PLAIN_FILE);

    // A brush library of that name is the default one, open while the
    // session lasts.
    makeBrushLibrary(brushFolder() + "Default", 0);
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BRUSH_LIBRARY *library = session.viewDefaultBrushLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(session.viewSlot(7), library);
    EXPECT_TRUE(library->isAcquired());
    // The second start finds a valid library, so the file set aside earlier is still there and
    // untouched.
    EXPECT_EQ(pathKind((brushFolder() + "Renamed Item").c_str()), PATH_PLAIN_FILE);
}

// A default brush library that names itself one but cannot be read fails
// the second stage: the session keeps the error and nothing it made.
TEST_F(SessionEditors, FailingSecondStageLeavesNothingBehind)
{
    // The 300 bytes that remain are enough for the file to be taken for a library but not enough
    // to read it, so it is not moved aside like a foreign file.
    makeBrushLibrary(brushFolder() + "Default", 300);
    {
        // The constructor does not throw: it leaves its error pending and an object whose view
        // calls answer null.
        SESSION session;
        EXPECT_TRUE(errorPending());
        {
            // The start's error is still pending; the nested level sets it aside while the view
            // calls below are checked.
            NESTED_LEVEL check;
            EXPECT_EQ(session.viewBredList(), nullptr);
            EXPECT_EQ(session.viewToolSwitcher(), nullptr);
            // The process-wide pointer has to be cleared along with the session's own, or later
            // code would reach a destroyed switcher.
            EXPECT_EQ(TOOL_SWITCHER::current(), nullptr);
            EXPECT_EQ(session.viewCursorManager(), nullptr);
            EXPECT_EQ(session.viewDisplayHosts(), nullptr);
            EXPECT_EQ(GEOM_OP_HOST::current(), nullptr);
            EXPECT_EQ(session.viewDefaultBrushLibrary(), nullptr);
            EXPECT_EQ(session.viewProgressBar(), nullptr);
            EXPECT_EQ(session.viewOpClipboard(), nullptr);
            EXPECT_EQ(session.viewCrossHair(), nullptr);
            EXPECT_EQ(session.viewBorderInterp(), nullptr);
            EXPECT_EQ(session.viewMediaLibrary(), nullptr);
            // In a session that started well, slots 5 and 31 hold the scratch manager and the page
            // list; after the failure even these are empty.
            for (int32_t slot : {5, 6, 7, 10, 11, 13, 18, 31, 34, 36})
                EXPECT_EQ(session.viewSlot(slot), nullptr) << slot;
            // Quiet without a progress bar: nothing is shown.
            EXPECT_TRUE(session.isProcessQuiet());
        }
        // The error is cleared before the block ends, so the check after it speaks only of the
        // session's destruction, which must cope with having no objects.
        resetErrorState();
    }
    EXPECT_FALSE(errorPending());
}

// Checks that the accessors and the numbered slots name the same objects, and that objects of
// higher layers may be missing without an error.
TEST_F(SessionEditors, OwnObjectsSitInTheirSlots)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(session.viewCrossHair(), nullptr);
    EXPECT_EQ(session.viewCrossHair()->viewWidth(), 20);
    EXPECT_EQ(session.viewCrossHair()->viewHeight(), 20);
    const unsigned char overlay[4] = {255, 255, 51, 0};
    // The colour comes back as a pointer to bytes, so four of them are copied into a vector to
    // compare values and not addresses.
    EXPECT_EQ(std::vector<unsigned char>(session.viewOverlayColor(), session.viewOverlayColor() + 4),
              std::vector<unsigned char>(overlay, overlay + 4));
    struct SLOT_CASE {
        int32_t slot;
        const void *object;
    } cases[] = {
        {10, session.viewMaskMoveOp()},   {11, session.viewLensSourceMoveOp()}, {13, session.viewBorderInterp()},
        {34, session.viewOpClipboard()},  {36, session.viewSourcePictures()},
    };
    for (const SLOT_CASE &c : cases) {
        EXPECT_NE(c.object, nullptr) << c.slot;
        EXPECT_EQ(session.viewSlot(c.slot), c.object) << c.slot;
        // The session owns these objects, so even emptying their slots is refused.
        session.setSlot(c.slot, nullptr);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION) << c.slot;
    }
    EXPECT_EQ(session.viewMaskMoveOp()->viewType(), MASK_MOVE_OP_TYPE);
    EXPECT_EQ(session.viewLensSourceMoveOp()->viewType(), LENS_SOURCE_MOVE_OP_TYPE);
    EXPECT_EQ(session.viewBorderInterp()->viewType(), BORDER_INTERP_TYPE);
    // The interpreter and effect of higher layers are not part of this
    // program: their slots stay empty without an error.
    EXPECT_EQ(session.viewShapeList(), nullptr);
    EXPECT_EQ(session.viewBuildUpEffect(), nullptr);
    EXPECT_EQ(session.viewSourcePictures()->viewSource(0), nullptr);
    EXPECT_NE(session.viewSourcePictures()->viewSource(10), nullptr);
    EXPECT_EQ(session.viewSourcePictures()->viewSource(11), nullptr);
    // Every call uses up a number, and a fresh session starts at 1.
    EXPECT_EQ(session.nextDocumentNumber(), 1);
    EXPECT_EQ(session.nextDocumentNumber(), 2);
    // Without the effects layer's maker there is no plug-in manager, and no
    // error; with one, the manager is made once, over the plug-ins folder,
    // and ended with the session.
    PLUG_IN_EFFECT_MANAGER *plugIns = nullptr;
    session.viewPlugInEffectManager(&plugIns);
    EXPECT_EQ(plugIns, nullptr);
    EXPECT_FALSE(errorPending());
    // The maker consists of plain function pointers, so its lambdas cannot capture and can reach
    // only statics. Statics outlast a run of the test, which is why they are reset before use.
    static std::vector<std::string> madeOver;
    static int ended = 0;
    madeOver.clear();
    ended = 0;
    // Its address serves as a distinct non-null manager pointer; nothing in this test looks inside
    // it.
    static int token = 0;
    static const PLUG_IN_EFFECT_MANAGER_MAKER maker = {
        [](const char *folder) {
            madeOver.push_back(folder);
            return reinterpret_cast<PLUG_IN_EFFECT_MANAGER *>(&token);
        },
        [](PLUG_IN_EFFECT_MANAGER *, const char *folder) { madeOver.push_back(folder); },
        [](PLUG_IN_EFFECT_MANAGER *) { ++ended; }};
    // The maker arrives only after a first request came back empty, so that empty answer must not
    // be remembered: the next request has to ask again.
    installPlugInEffectManagerMaker(&maker);
    PLUG_IN_EFFECT_MANAGER *again = nullptr;
    session.viewPlugInEffectManager(&plugIns);
    session.viewPlugInEffectManager(&again);
    ASSERT_NE(plugIns, nullptr);
    EXPECT_EQ(again, plugIns);
    // The maker's middle function would log to the same list, so a size of 1 shows that the second
    // request called neither function.
    ASSERT_EQ(madeOver.size(), 1u);
    EXPECT_EQ(madeOver[0], session.viewFolder(SESSION::PLUG_IN_DIR));
    EXPECT_EQ(madeOver[0], appFolder() + "Plug-Ins/");
    // Ending goes through the maker's last function, so it has to happen before the maker is taken
    // away two lines further on.
    session.endPlugInEffectManager();
    EXPECT_EQ(ended, 1);
    installPlugInEffectManagerMaker(nullptr);
}

// An adopted slot owns its object: the object dies when it is replaced or when the session ends,
// and the counter shows when each death happens.
TEST_F(SessionEditors, AdoptedSlotsGoWithTheSession)
{
    // Declared outside the block because the session's destruction still counts into it.
    int32_t gone = 0;
    {
        SESSION session;
        // These seven slots take ownership, so the objects are made with new and not deleted here.
        for (int32_t slot : {17, 19, 20, 23, 25, 27, 35})
            session.adoptSlot(slot, new TEST_SLOT_OBJECT(&gone));
        ASSERT_FALSE(errorPending());
        // An object replaced goes at once.
        session.adoptSlot(17, new TEST_SLOT_OBJECT(&gone));
        // The first object of slot 17 is gone at once and does not wait for the session's end.
        EXPECT_EQ(gone, 1);
        // Other slots are not adopted, and these are not set plainly.
        TEST_SLOT_OBJECT stray(&gone);
        // The stray lives on the stack, so a refusal must also leave its ownership alone; a
        // session that kept it would delete an object it cannot delete.
        session.adoptSlot(16, &stray);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        session.setSlot(23, &stray);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        ++gone;  // for the stray's own end
    }
    // One object replaced, seven in the slots at the end, one for the stray's destructor and one
    // for the increment just above: 10 in all.
    EXPECT_EQ(gone, 1 + 7 + 1 + 1);
}

// performOp must put the cursor back on every way out: nothing performed, performed, and failed.
TEST_F(SessionEditors, PerformingResetsCursorsEvenWithoutAnEditorOrOnFailure)
{
    SESSION session;
    TY_CURSOR_MANAGER *cursors = session.viewCursorManager();
    ASSERT_NE(cursors, nullptr);
    RECORDING_OP op;
    TY_PATH path(dir.path("performed.pic").c_str());
    PICTURE picture(&path);
    COUNTING_BRED *bred = new COUNTING_BRED(&picture);
    // Once in the list, the editor is no longer deleted by the test.
    session.viewBredList()->addAtEnd(bred);

    // The field performs is the expected length of the operation's log, and code is what takeError
    // must return, with 0 for no error.
    struct PERFORM_CASE {
        const char *name;
        bool withEditor;
        bool fails;
        int32_t performs;
        int32_t code;
    } cases[] = {
        {"no editor: not performed", false, false, 0, 0},
        {"performed", true, false, 1, 0},
        {"failing: the error stays", true, true, 1, -9},
    };
    for (const PERFORM_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        session.setCurrentBred(c.withEditor ? bred : nullptr);
        op.log.clear();
        op.failPerform = c.fails;
        // The cursor is first moved away from the default; without the check that follows, a reset
        // that did nothing would go unnoticed.
        cursors->setCursorFor(bred, &op, TRUE);
        ASSERT_NE(cursors->viewCurrentCursor(), cursors->viewDefaultCursor());
        session.performOp(&op);
        EXPECT_EQ(int32_t(op.log.size()), c.performs);
        EXPECT_EQ(cursors->viewCurrentCursor(), cursors->viewDefaultCursor());
        // The code -9 shows that performOp passes the failure on to its caller and does not handle
        // it itself.
        EXPECT_EQ(takeError(), c.code);
    }
    // The last two rows both ran on this editor; the first left the field alone.
    EXPECT_EQ(op.performedOn, bred);
    // The picture goes before the session, which must not reach it then.
    session.setCurrentBred(nullptr);
}

// Follows one switch after another and watches three parties: the editors' active state, the tool,
// and the calls made on the picture left behind.
TEST_F(SessionEditors, MakingEditorsCurrent)
{
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    RECORDING_OP tool;
    // Only the switcher's current operation is told of a new picture, so the recording tool has to
    // be installed before the first editor is made current.
    session.viewToolSwitcher()->setCurrentOp(&tool);
    TY_PATH firstPath(dir.path("first.pic").c_str());
    TY_PATH secondPath(dir.path("second.pic").c_str());
    PICTURE firstPicture(&firstPath);
    PICTURE secondPicture(&secondPath);
    ops.openPictures = {&firstPicture};
    // The editors stand on the stack and are not in the session's list, which being made current
    // does not require.
    BRED first(&firstPicture);
    BRED second(&secondPicture);

    session.setCurrentBred(&first);
    EXPECT_TRUE(first.isActive());
    EXPECT_EQ(tool.notedPicture, &firstPicture);
    // The current editor again: nothing at all.
    tool.log.clear();
    session.setCurrentBred(&first);
    EXPECT_TRUE(tool.log.empty());
    EXPECT_TRUE(ops.log.empty());

    // Another editor: the old picture's text is brought up to date and the
    // old editor goes inactive.
    session.setCurrentBred(&second);
    EXPECT_FALSE(first.isActive());
    EXPECT_TRUE(second.isActive());
    EXPECT_EQ(tool.notedPicture, &secondPicture);
    EXPECT_EQ(ops.log, (std::vector<std::string>{"text graphics"}));

    // Null: no picture is current, and the old editor stays active.
    session.setCurrentBred(nullptr);
    // Preset to a real picture, so that null must have been written by the call.
    PICTURE *current = &firstPicture;
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, nullptr);
    EXPECT_TRUE(second.isActive());
    EXPECT_FALSE(errorPending());
}

// A picture destroyed while it is current (never closed) is let go of:
// the session no longer names it, and the session's own end does not
// reach it.
TEST_F(SessionEditors, APictureDestroyedWhileCurrentIsLetGo)
{
    SESSION session;
    {
        TY_PATH path(dir.path("gone.pic").c_str());
        PICTURE picture(&path);
        // Made current without any editor, so no closing of an editor can clear it: only the
        // picture's own destruction can.
        session.setCurrentPicture(&picture);
        PICTURE *current = nullptr;
        session.viewCurrentPicture(&current);
        ASSERT_EQ(current, &picture);
    }
    PICTURE *current = nullptr;
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, nullptr);
    EXPECT_FALSE(errorPending());
}

// Some tools are tied to the picture they were started on. When the picture changes, such a tool
// has to give way, and the clone tool takes over if there is one.
TEST_F(SessionEditors, APictureChangeHandsPictureBoundToolsToTheCloneTool)
{
    SESSION session;
    TOOL_SWITCHER *switcher = session.viewToolSwitcher();
    ASSERT_EQ(TOOL_SWITCHER::current(), switcher);
    // The kind alone decides whether a tool has to give way; the tool called other has a different
    // kind and is kept.
    RECORDING_OP bound(TOOL_KIND_PICTURE_BOUND);
    RECORDING_OP other(7);
    RECORDING_OP clone;
    TY_PATH path(dir.path("tools.pic").c_str());
    PICTURE picture(&path);
    // In the first row the tool goes from bound to clone. In the third there is no clone tool, and
    // the switcher keeps the bound one and does not end up without a tool.
    struct TOOL_CASE {
        const char *name;
        BRED_OP *current;
        BRED_OP *cloneOp;
        BRED_OP *after;
    } cases[] = {
        {"bound to its picture", &bound, &clone, &clone},
        {"any other kind stays", &other, &clone, &other},
        {"no clone tool yet", &bound, nullptr, &bound},
    };
    for (const TOOL_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        switcher->setCloneOp(c.cloneOp, nullptr);
        // Set again in every round because the first row leaves the clone tool current.
        switcher->setCurrentOp(c.current);
        session.setCurrentPicture(&picture);
        BRED_OP *now = nullptr;
        session.viewCurrentToolOp(&now);
        EXPECT_EQ(now, c.after);
    }
    session.setCurrentPicture(nullptr);
}

// Opening is a chain of steps: make the editor, list it, make it current, refresh the document,
// broadcast. A failure late in the chain keeps the editor, while a failure to make it current
// undoes everything.
TEST_F(SessionEditors, OpeningEditorsForViews)
{
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    std::vector<std::string> log;
    LOGGING_RECEIVER locator("locator", &log);
    session.setChangeReceiver(SESSION::LOCATOR, &locator);
    // Needed for the failing refresh below, whose error is shown in a box.
    installMessageHost(&host);
    TY_PATH path(dir.path("view.pic").c_str());
    PICTURE picture(&path);
    TEST_DOCUMENT document(&picture);

    BRED *first = session.openBredForView(&document);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BRED *current = nullptr;
    session.viewCurrentBred(&current);
    EXPECT_EQ(current, first);
    EXPECT_EQ(first->viewPicture(), &picture);
    EXPECT_EQ(session.viewBredList()->viewCount(), 1u);
    EXPECT_EQ(document.refreshes, 1);
    // The broadcast goes out once, after a refresh that succeeded.
    EXPECT_EQ(log, (std::vector<std::string>{"locator PICc"}));

    // A document that cannot refresh: the error is handled, the editor
    // stays open, and no broadcast goes out.
    log.clear();
    document.failRefresh = true;
    BRED *second = session.openBredForView(&document);
    EXPECT_NE(second, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(session.viewBredList()->viewCount(), 2u);
    // The error reached the box through the session's own handling, which is why none is pending
    // for the caller.
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].text.find("Error (-12)"), std::string::npos);
    EXPECT_TRUE(log.empty());

    // An editor that cannot be made current leaves no trace: the one before
    // stays current and the list is as it was.
    RECORDING_OP tool;
    // The tool is told during the step that makes the editor current, so its failure strikes after
    // the new editor exists and tests the way back.
    tool.failPicture = true;
    session.viewToolSwitcher()->setCurrentOp(&tool);
    EXPECT_EQ(session.openBredByDocument(nullptr, &document, FALSE), nullptr);
    // openBredByDocument leaves the error to its caller, unlike the failed refresh above, which
    // the session handled itself.
    EXPECT_EQ(takeError(), -11);
    session.viewCurrentBred(&current);
    EXPECT_EQ(current, second);
    // The earlier editor has to be active again, not merely named as current.
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(session.viewBredList()->viewCount(), 2u);
    PICTURE *currentPicture = nullptr;
    session.viewCurrentPicture(&currentPicture);
    EXPECT_EQ(currentPicture, &picture);
    // The tool is a local declared after the session and goes first, so the switcher must let go
    // of it; it would also fail the next change of picture.
    session.viewToolSwitcher()->setCurrentOp(nullptr);

    // Without a document there is nothing to open.
    EXPECT_EQ(session.openBredByDocument(nullptr, nullptr, FALSE), nullptr);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    // The picture goes before the session, which must not reach it then.
    session.setCurrentBred(nullptr);
}

// openNewBred asks the application for a window by the picture's path and then attaches the
// picture to the document it gets back.
TEST_F(SessionEditors, NewDocumentWindows)
{
    SESSION session;
    TEST_APP app;
    TY_PATH path(dir.path("new.pic").c_str());
    PICTURE picture(&path);
    TEST_DOCUMENT document(&picture);
    // Without the application object nothing opens.
    EXPECT_EQ(session.openNewBred(&picture), nullptr);
    session.setAppHost(&app);
    app.document = &document;
    EXPECT_EQ(session.openNewBred(&picture), &document);
    EXPECT_EQ(document.attached, &picture);
    // A single path is listed, so the call made before the application was set never reached it.
    EXPECT_EQ(app.opened, std::vector<std::string>{path.viewString()});
    EXPECT_FALSE(errorPending());
    // An exception on the way is the silent abort.
    app.throws = true;
    // The exception must not leave the session: the caller sees null and a pending silent abort,
    // the code for which handleError shows no box.
    EXPECT_EQ(session.openNewBred(&picture), nullptr);
    EXPECT_STREQ(errorMessage[errorLevel], "user error");
    EXPECT_EQ(takeError(), ERR_SILENT_ABORT);
    // The application object is a local that is destroyed before the session, so the session must
    // let go of it.
    session.setAppHost(nullptr);
}

// Idle time serves the pictures of the open editors after the current
// one: each once, in the order their editors opened, and a closed
// editor's picture is no longer among them.
TEST_F(SessionEditors, ThePendingPicturesAreThoseOfTheOpenEditors)
{
    SESSION session;
    EXPECT_TRUE(session.viewPendingPictures().empty());
    TY_PATH first_path(dir.path("first.pic").c_str()), second_path(dir.path("second.pic").c_str());
    PICTURE first(&first_path), second(&second_path);
    TEST_DOCUMENT first_doc(&first), second_doc(&second);
    // The first and third editor share a picture, so three editors stand for two pictures.
    BRED *a = session.openBredByDocument(nullptr, &first_doc, FALSE);
    BRED *b = session.openBredByDocument(nullptr, &second_doc, FALSE);
    BRED *c = session.openBredByDocument(nullptr, &first_doc, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(c, nullptr);
    // The shared picture is listed once, at the place of its earliest editor.
    EXPECT_EQ(session.viewPendingPictures(), (std::vector<PICTURE *>{&first, &second}));
    // With no editor current, the closings below concern editors that are merely listed, and the
    // pending pictures can come only from that list.
    session.setCurrentBred(nullptr);
    session.closeBred(b);
    EXPECT_EQ(session.viewPendingPictures(), (std::vector<PICTURE *>{&first}));
    // The third editor still shows the first picture, so the picture leaves the list only with the
    // closing after this one.
    session.closeBred(a);
    session.closeBred(c);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(session.viewPendingPictures().empty());
}

// A picture file opened in a view is closed with its last editor.
TEST_F(SessionEditors, TheLastEditorClosesAPictureFile)
{
    // No recording double is set up here, so the session works on the real picture and its file.
    SESSION session;
    TY_PATH path(dir.path("real.pic").c_str());
    PICTURE picture(&path);
    picture.create(8, 8, OTYPE_RGBA, 72.0f, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The picture is held open from its creation, which makes the later change to not acquired
    // meaningful.
    ASSERT_TRUE(picture.isAcquired());
    TEST_DOCUMENT document(&picture);
    BRED *first = session.openBredByDocument(nullptr, &document, FALSE);
    BRED *second = session.openBredByDocument(nullptr, &document, FALSE);
    ASSERT_NE(second, nullptr);
    session.closeBred(first);
    // One editor is left, so the file has to stay open.
    EXPECT_TRUE(picture.isAcquired());
    session.closeBred(second);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(picture.isAcquired());
    // Closing lets go of the file but does not destroy the object, which is a local of the test
    // and must still be valid.
    EXPECT_TRUE(picture.validate());
}

// The session's selection is the clip: Copy fills it with copies of the
// picture's selected lenses, which belong to no picture.  They stay for
// pasting when another picture becomes current and when the picture they
// were copied from closes.
TEST_F(SessionEditors, TheClipKeepsItsCopiesWhenThePictureStopsBeingCurrentOrCloses)
{
    // Each round has a session of its own, and the two file names differ so that the second create
    // does not meet the first round's file.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "last editor closed" : "another picture made current");
        SESSION session;
        TY_PATH path(dir.path(closing ? "closed.pic" : "switched.pic").c_str());
        PICTURE picture(&path);
        picture.create(40, 30, OTYPE_RGBA, 72.0f, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        TEST_DOCUMENT document(&picture);
        BRED *bred = session.openBredByDocument(nullptr, &document, FALSE);
        ASSERT_NE(bred, nullptr);
        SELECTION *selected = nullptr;
        picture.viewSelection(&selected);
        ASSERT_NE(selected, nullptr);
        std::vector<LENS *> lenses;
        for (int i = 0; i < 2; ++i) {
            LENS *lens = nullptr;
            // The boxes run from 2 to 7 for the first lens and from 10 to 15 for the second, which
            // is where the left edge of 10 checked at the end comes from.
            const float at = float(2 + 8 * i);
            picture.addLens(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(at, at, at + 5, at + 5)), REGION::newArgs()),
                            &lens);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            selected->addLens(lens, FALSE);
            lenses.push_back(lens);
        }
        // Copy works on what is selected in the editor's picture, so both lenses have to be
        // selected before it is performed.
        COPY_OP copy;
        copy.performOn(bred);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The picture's own selection is emptied, so the two lenses found in the clip cannot be
        // coming from there.
        selected->removeAll(FALSE);
        SELECTION *clip = nullptr;
        session.viewSelection(&clip);
        ASSERT_NE(clip, nullptr);
        const std::vector<LENS *> copies = listedMembers<LENS>(&clip->viewLensList());
        ASSERT_EQ(copies.size(), 2u);
        // None of the originals may be in the clip: it holds new objects, which do not depend on
        // the picture's lenses.
        for (LENS *lens : lenses)
            EXPECT_EQ(std::count(copies.begin(), copies.end(), lens), 0);
        if (closing) {
            session.closeBred(bred);
            EXPECT_FALSE(picture.isAcquired());
        } else {
            session.setCurrentPicture(nullptr);
        }
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Compares pointers, so the very same copies must still be there and in the same order.
        EXPECT_EQ(listedMembers<LENS>(&clip->viewLensList()), copies);
        // The copies stand on their own: their boxes are where they were.
        BBOX box;
        copies.back()->viewRegionBBox(box);
        EXPECT_EQ(box.left, 10);
        // In the other round the editor was already closed; here it is still open and has to go
        // while its picture exists.
        if (!closing)
            session.closeBred(bred);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

// Code below the editor (the picture folders making a picture) makes a
// picture current through the session services; the session takes it as its
// own current picture.
TEST_F(SessionEditors, PicturesMadeCurrentThroughTheServicesAreTheSessionsCurrentPicture)
{
    // Constructing a session also registers it as the current provider of services, which the
    // check below relies on.
    SESSION session;
    TY_PATH path(dir.path("made.pic").c_str());
    PICTURE picture(&path);
    SESSION_SERVICES *services = SESSION_SERVICES::current();
    ASSERT_EQ(services, &session);
    // Called through the base class, as lower layers do that know nothing of SESSION.
    services->makePictureCurrent(&picture);
    PICTURE *current = nullptr;
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, &picture);
    services->makePictureCurrent(nullptr);
    session.viewCurrentPicture(&current);
    EXPECT_EQ(current, nullptr);
}

// Stands for the part of a tool that remembers an editor and has to be told when that editor goes.
// Only the pointer is kept, for comparison.
class FORGETTING_USER : public TOOL_EDITOR_USER {
public:
    void forgetBred(BRED *bred) override { forgotten.push_back(bred); }
    std::vector<BRED *> forgotten;
};

// The window goes whatever became of the tool's construction: a shape that
// cannot be finished leaves its failure for the caller, and the editor
// closes all the same.
TEST_F(SessionEditors, ClosingTheCurrentEditorFinishesTheToolAndLetsItGo)
{
    // Both rounds expect the same clean-up and differ only in the error left at the end.
    for (const bool finishFails : {false, true}) {
        SCOPED_TRACE(finishFails ? "the finish fails" : "the finish succeeds");
        SESSION session;
        RECORDING_PICTURE_OPS ops;
        std::vector<std::string> log;
        LOGGING_RECEIVER lens("lens", &log);
        session.setChangeReceiver(SESSION::LENS_EDITOR, &lens);
        TY_PATH path(dir.path("closing.pic").c_str());
        PICTURE picture(&path);
        TEST_DOCUMENT document(&picture);
        RECORDING_OP tool;
        RECORDING_OP clone;
        FORGETTING_USER cloneUser;
        FORGETTING_USER revealUser;
        RECORDING_OP reveal;
        // Clone and reveal each have a user of their own, and both must be told, whichever tool is
        // current.
        session.viewToolSwitcher()->setCloneOp(&clone, &cloneUser);
        session.viewToolSwitcher()->setRevealOp(&reveal, &revealUser);
        BRED *bred = session.openBredByDocument(nullptr, &document, FALSE);
        ASSERT_NE(bred, nullptr);
        // Installed only after the editor is open, so the tool's log does not contain the note
        // about the opened picture.
        session.viewToolSwitcher()->setCurrentOp(&tool);
        tool.constructing = 2;
        tool.failFinish = finishFails;
        // Opening has already broadcast a picture change, which would otherwise be counted with
        // the one from closing.
        log.clear();
        session.closeBred(bred);
        // Exactly one entry: the tool is finished once, and it is not told that no picture is
        // current any more.
        EXPECT_EQ(tool.log, std::vector<std::string>{"finish"});
        // By now the editor has been closed, so its address is compared and not followed.
        EXPECT_EQ(cloneUser.forgotten, std::vector<BRED *>{bred});
        EXPECT_EQ(revealUser.forgotten, std::vector<BRED *>{bred});
        BRED *current = bred;
        session.viewCurrentBred(&current);
        EXPECT_EQ(current, nullptr);
        EXPECT_EQ(session.viewBredList()->viewCount(), 0u);
        // The broadcast goes out even when the finish failed, so the receivers never go on showing
        // the closed editor.
        EXPECT_EQ(log, std::vector<std::string>{"lens PICc"});
        // A failed finish stays pending for the caller; 0 means that the level holds no error.
        EXPECT_EQ(errorCode[errorLevel], finishFails ? -13 : 0);
        // Clears the -13 so that the next session does not start with an error pending.
        resetErrorState();
    }
}

// With a current editor and not just a current picture, handling an error also updates the
// selection display and redraws the editor. The silent abort does none of this.
TEST_F(SessionEditors, HandledErrorsRefreshTheCurrentEditor)
{
    SESSION session;
    RECORDING_PICTURE_OPS ops;
    TY_PATH path(dir.path("refresh.pic").c_str());
    PICTURE picture(&path);
    COUNTING_BRED bred(&picture);
    session.setCurrentBred(&bred);
    struct REFRESH_CASE {
        int32_t code;
        std::vector<std::string> picture;
        int32_t redraws;
    } cases[] = {
        {-5, {"clear selection", "redraw selection", "selection display"}, 1},
        {ERR_OUT_OF_MEMORY, {"clear selection", "redraw selection", "selection display"}, 1},
        {ERR_SILENT_ABORT, {}, 0},
    };
    for (const REFRESH_CASE &c : cases) {
        SCOPED_TRACE(c.code);
        ops.log.clear();
        bred.redraws = 0;
        reportError(c.code, "it went wrong", "here");
        session.handleError();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(ops.log, c.picture);
        EXPECT_EQ(bred.redraws, c.redraws);
    }
    // A selection change redraws the current editor, told or not.
    bred.redraws = 0;
    // FALSE only keeps the receivers from being told. Each of the two calls redraws once, which
    // makes 2.
    session.noteSelectionChanged(FALSE);
    session.noteSelectionChanged(TRUE);
    EXPECT_EQ(bred.redraws, 2);
    session.setCurrentBred(nullptr);
}

// The session keeps two records for the tools, a clone source and a reveal pair. Both name
// pictures, so both have to be dropped when a picture goes.
TEST_F(SessionEditors, CloneAndRevealRecords)
{
    SESSION session;
    TY_PATH aPath(dir.path("a.pic").c_str());
    TY_PATH bPath(dir.path("b.pic").c_str());
    TY_PATH cPath(dir.path("c.pic").c_str());
    PICTURE a(&aPath), b(&bPath), c(&cPath);
    int marker = 0;
    session.setCloneSource(LONG_POINT(5, 6), &a, &marker);
    LONG_POINT point;
    PICTURE *picture = nullptr;
    void *object = nullptr;
    session.viewCloneSource(&point, &picture, &object);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
    EXPECT_EQ(picture, &a);
    EXPECT_EQ(object, &marker);

    BRED *overB = new BRED(&b);
    BRED *overC = new BRED(&c);
    // Overlays are switched on the editors found in the session's list, so the two must be listed
    // before the record changes.
    session.viewBredList()->addAtEnd(overB);
    session.viewBredList()->addAtEnd(overC);
    REVEAL_RECORD record;
    record.sourcePicture = &a;
    record.targetPicture = &b;
    record.mode = 3;
    session.setRevealSourceTarget(record);
    EXPECT_EQ(session.viewRevealSourceTarget().mode, 3);
    // The overlay moves from the editors of the old target to those of the
    // new one.
    overB->showRevealOverlay(true);
    // Only the target changes here, and the overlay was on for the old target's editor, so the
    // session switches that one off and the new one on.
    record.targetPicture = &c;
    record.sourcePoint = LONG_POINT(1, 2);
    session.setRevealSourceTarget(record);
    EXPECT_FALSE(overB->showsRevealOverlay());
    EXPECT_TRUE(overC->showsRevealOverlay());
    EXPECT_EQ(session.viewRevealSourceTarget().sourcePoint.y, 2);
    // A new source hides every overlay.
    record.sourcePicture = &b;
    // The target stays as it is; the change of source alone takes the overlay away.
    session.setRevealSourceTarget(record);
    EXPECT_FALSE(overC->showsRevealOverlay());

    // Forgetting a picture: the reveal target first, else the clone source.
    session.setCloneSource(LONG_POINT(), &c, nullptr);
    // One call clears only one record. The picture is both reveal target and clone source: the
    // first call clears the target and leaves the source, and the second then clears the source.
    session.forgetPicture(&c);
    EXPECT_EQ(session.viewRevealSourceTarget().targetPicture, nullptr);
    session.viewCloneSource(nullptr, &picture, nullptr);
    EXPECT_EQ(picture, &c);
    session.forgetPicture(&c);
    session.viewCloneSource(nullptr, &picture, nullptr);
    EXPECT_EQ(picture, nullptr);
}

// The clipboard works without a session and owns the operations put in its list, which is why the
// test deletes none of them.
TEST_F(SessionEditors, ClipboardClearsItsOperations)
{
    OP_CLIPBOARD clipboard;
    ASSERT_NE(clipboard.viewOpList(), nullptr);
    EXPECT_EQ(clipboard.viewOrigin().x, 0);
    clipboard.viewOpList()->addAtEnd(new RECORDING_OP);
    clipboard.viewOpList()->addAtEnd(new RECORDING_OP);
    clipboard.setOrigin(LONG_POINT(7, 8));
    clipboard.clear();
    EXPECT_EQ(clipboard.viewOpList()->viewCount(), 0);
    // Clearing removes the operations only; the origin keeps its last value.
    EXPECT_EQ(clipboard.viewOrigin().x, 7);
    // Whatever is left goes with the clipboard.
    clipboard.viewOpList()->addAtEnd(new RECORDING_OP);
    EXPECT_FALSE(errorPending());
}

// The move operations keep their body and their shape list through the
// file; a record of an older, shorter layout reads with zeros, and a
// reference to anything but a shape list is refused.
TEST_F(SessionEditors, MoveOperationsThroughTheFile)
{
    for (int32_t type : {MASK_MOVE_OP_TYPE, LENS_SOURCE_MOVE_OP_TYPE}) {
        SCOPED_TRACE(type);
        MEM_PERS_FILE file;
        PERS_BUILDER builder = viewPersBuilder(type);
        ASSERT_NE(builder, nullptr);
        // The builder gets the type together with the body and reference lengths, so one call
        // serves both kinds of move operation.
        PERS_OBJECT *made = builder(newPersArgs(type, SESSION_MOVE_OP_BODY_BYTES, SESSION_MOVE_OP_REF_BYTES));
        TRANSFORM_OP *op = dynamic_cast<TRANSFORM_OP *>(made);
        ASSERT_NE(op, nullptr);
        SHAPE_LIST *shapes = new SHAPE_LIST(SHAPE_LIST::newArgs());
        op->setShapeList(shapes);
        // The four bytes all differ, so a mix-up of byte order between writing and reading would
        // change the value.
        op->setOpWord(0x01020304);
        // A word late in the body, beyond what the 40-byte record used below contains.
        putU32(op->viewBody(), 56, 0xA5A5A5A5);
        file.storeObject(shapes);
        file.storeObject(op);
        // Ids are noted before unloading, because the pointers are not to be used after it.
        const int32_t id = op->viewObjectId();
        const int32_t shapesId = shapes->viewObjectId();
        file.unloadObjects();

        PERS_OBJECT *read = nullptr;
        file.viewObject(id, &read);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        op = dynamic_cast<TRANSFORM_OP *>(read);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->viewType(), type);
        EXPECT_EQ(op->viewOpWord(), 0x01020304u);
        EXPECT_EQ(getU32(op->viewBody(), 56), 0xA5A5A5A5u);
        SHAPE_LIST *readShapes = nullptr;
        op->viewShapeList(&readShapes);
        ASSERT_NE(readShapes, nullptr);
        // The list read back is another object, so it is recognised by its id.
        EXPECT_EQ(readShapes->viewObjectId(), shapesId);
        file.unloadObjects();

        // Three stored records: a body cut at 40 bytes, a full body without a reference, and a
        // full body whose reference leads to a plain object list.
        struct STORED_CASE {
            const char *name;
            size_t bodyBytes;
            bool strangerRef;
            bool refused;
        } cases[] = {
            {"older layout", 40, false, false},
            {"no shape list", 56, false, false},
            {"a reference of another kind", 56, true, true},
        };
        // Stored once and then unloaded; the rows need only its id to build a reference that
        // exists but has the wrong kind.
        PERS_OBJECT_LIST *stranger = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        file.storeObject(stranger);
        const int32_t strangerId = stranger->viewObjectId();
        file.unloadObjects();
        for (const STORED_CASE &c : cases) {
            SCOPED_TRACE(c.name);
            const int32_t storedId = file.putEntity(type, std::vector<unsigned char>(c.bodyBytes, 0x11),
                                                    {c.strangerRef ? strangerId : 0});
            PERS_OBJECT *object = nullptr;
            file.viewObject(storedId, &object);
            // Loading succeeds even with the wrong reference; the kind is checked only when the
            // shape list is asked for.
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            TRANSFORM_OP *stored = dynamic_cast<TRANSFORM_OP *>(object);
            ASSERT_NE(stored, nullptr);
            // With 56 stored bytes of 0x11 the word reads 0x11111111. The 40-byte record ends
            // before it, so the word is 0.
            EXPECT_EQ(getU32(stored->viewBody(), 56), c.bodyBytes >= 56 ? 0x11111111u : 0u);
            SHAPE_LIST *list = nullptr;
            stored->viewShapeList(&list);
            // The answer is null in all three rows; only the pending error tells a wrong reference
            // from an absent one.
            EXPECT_EQ(list, nullptr);
            if (c.refused) {
                EXPECT_STREQ(errorMessage[errorLevel], "A move operation holds an object of another kind");
                EXPECT_EQ(takeError(), ERR_DAMAGED_OBJECT);
            } else {
                EXPECT_FALSE(errorPending());
            }
            file.unloadObjects();
        }
    }
}

} // namespace
