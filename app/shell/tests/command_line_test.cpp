// The engine's command line: the start mode, the files, and "-u" with the
// number of undo steps the session keeps, which a picture's Undo then walks.
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/tests/lenses_of.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <string>
#include <vector>

namespace {

// Checks the parser alone on lists of words, then starts an engine with some of them and counts
// how far Undo goes back. Both parts build their arguments through parse, which puts a program
// name in front as argv[0]. The parser keeps the undo count as text; what it becomes as a number
// shows only after InitEngine, in SESSION::undoLevelCount.
CTessalyApp::COMMAND_LINE parse(std::vector<std::string> words)
{
    words.insert(words.begin(), "lensworks-engine");
    std::vector<const char *> argv;
    // The loop takes references because argv points into the strings of words; those must not
    // change or die before the parser returns. There is no null pointer at the end, so the parser
    // has to go by the count.
    for (const std::string &word : words)
        argv.push_back(word.c_str());
    return CTessalyApp::ParseCommandLine(int(argv.size()), argv.data());
}

TEST(EngineCommandLine, ModesFilesAndTheUndoCount)
{
    // "-2" is taken as a count in spite of its dash, while "7.tga" is a file in spite of its
    // digit.
    const struct {
        std::vector<std::string> arguments;
        CTessalyApp::START_MODE mode;
        std::vector<std::string> files;
        // Kept apart from the count so that "-u" without a number (true, "") differs from no "-u"
        // at all (false, "").
        bool undoSwitch;
        std::string undoCount;
    } cases[] = {
        {{}, CTessalyApp::START_BARE, {}, false, ""},
        {{"--editor", "a.tga", "b.png"}, CTessalyApp::START_EDITOR, {"a.tga", "b.png"}, false, ""},
        {{"--editor", "-u", "5", "a.tga"}, CTessalyApp::START_EDITOR, {"a.tga"}, true, "5"},
        {{"-u", "30", "--editor"}, CTessalyApp::START_EDITOR, {}, true, "30"},
        {{"--editor", "-u", "-2"}, CTessalyApp::START_EDITOR, {}, true, "-2"},
        // A word after "-u" that is no count is a file, and "-u" asks for
        // the default.
        {{"--editor", "-u", "7.tga"}, CTessalyApp::START_EDITOR, {"7.tga"}, true, ""},
        {{"--editor", "a.tga", "-u"}, CTessalyApp::START_EDITOR, {"a.tga"}, true, ""},
        {{"--automation", "-u", "3"}, CTessalyApp::START_AUTOMATION, {}, true, "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        CTessalyApp::COMMAND_LINE line = parse(c.arguments);
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.words, c.files);
        EXPECT_EQ(line.hasUndoLevels, c.undoSwitch);
        EXPECT_EQ(line.undoLevels, c.undoCount);
    }
}

class CommandLineUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        AfxScriptReset();
        // Removed before any engine starts, so that settings saved by an earlier run cannot change
        // the result.
        std::filesystem::remove(SETTINGS_FILE::defaultPath());
        AfxScriptEnable(true);
    }
    void TearDown() override
    {
        // Also covers a test that left early on a failed ASSERT: the engine goes first, then the
        // events it posted are delivered.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        resetErrorState();
    }
    void start(std::vector<std::string> arguments)
    {
        // The new engine is built before the assignment destroys an old one, so a caller must
        // reset app before it starts again.
        app = std::make_unique<CTessalyApp>();
        // InitEngine takes no arguments, so the command line has to be in place before it runs.
        app->SetCommandLine(parse(std::move(arguments)));
        ASSERT_TRUE(app->InitEngine());
    }
    std::unique_ptr<CTessalyApp> app;
};

// Three duplicates of a lens, then Undo until the item offers Redo: the
// picture goes back as many steps as the command line asked for.
TEST_F(CommandLineUndo, UndoWalksBackAsManyStepsAsTheCommandLineAsked)
{
    // One lens and three duplicates make four. One level takes back one duplicate and leaves 3;
    // three levels take back all three and leave 1. A count of 99 is not cut down to some maximum
    // but gives 1, as with no switch.
    const struct {
        std::vector<std::string> arguments;
        int32_t levels;
        size_t lensesLeft;
    } cases[] = {
        {{"--editor"}, 1, 3},
        {{"--editor", "-u", "3"}, 3, 1},
        {{"--editor", "-u", "99"}, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        start(c.arguments);
        // The count is static and outlives an engine. The "99" case follows the one with 3, so its
        // 1 shows that a start sets the count again.
        EXPECT_EQ(SESSION::undoLevelCount, c.levels);
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        CFrameWnd *active = app->MainFrame()->GetActiveFrame();
        auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
        ASSERT_NE(view, nullptr);
        auto *doc = dynamic_cast<CTessalyDoc *>(view->GetDocument());
        ASSERT_NE(doc, nullptr);
        PICTURE *picture = view->GetPicture();
        LENS *lens = nullptr;
        // Put straight into the picture, not by a command. With three levels the steps walked back
        // are the three duplicates, and this lens remains.
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(10, 10), LONG_POINT(40, 40), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        // Duplicate works on the selection, so the lens must be selected first.
        selection->addLens(lens, FALSE);
        for (int i = 0; i < 3; ++i)
            doc->OnCmdMsg(ID_DOC_EDIT_DUPLICATE, CN_COMMAND, nullptr, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(lensesOf(picture).size(), 4u);
        SM_FILE *store = picture->viewStore();
        // Five is more than the three steps there can be, so a store that never runs out fails the
        // check below instead of looping forever.
        for (int i = 0; i < 5 && store->canUndo(); ++i)
            doc->OnCmdMsg(ID_DOC_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        EXPECT_FALSE(store->canUndo());
        EXPECT_EQ(lensesOf(picture).size(), c.lensesLeft);
        // Each case needs its own engine, gone before the next start.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        resetErrorState();
    }
}

} // namespace
