/*
 * Drives PROGRESS_BAR, directly and through SESSION, against a host that records each call as
 * text, then compares the recorded list. A report sets how far the work may go next, the frontier,
 * while the display moves to the frontier set before it. That is why the first report of a step
 * usually leaves no call, and why scripts often end with one extra report. Positions are whole
 * numbers out of 65535, rounded down.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editor/progress_bar.h"
#include "editor/session.h"
#include "foundation/tests/library_test.h"
#include "platform/progress_host.h"

namespace {

class ProgressBarTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The installed host is a member of this fixture, so TearDown must uninstall it before the
        // fixture is destroyed.
        installProgressHost(&host);
    }
    void TearDown() override
    {
        installProgressHost(nullptr);
        LibraryTest::TearDown();
    }

    // Runs a script of words: b begin, c close, a closeAll, s beginStep,
    // e progressEnd, rF an absolute report of F, nF a report from the
    // frontier.
    static void run(PROGRESS_BAR &bar, const std::string &script)
    {
        // Words are split at white space, and the number after r or n is parsed from the second
        // character, so "r0.25" reports 0.25.
        std::istringstream words(script);
        std::string word;
        while (words >> word) {
            switch (word[0]) {
            case 'b': bar.begin(0, "work"); break;
            case 'c': bar.close(); break;
            case 'a': bar.closeAll(); break;
            case 's': bar.beginStep(); break;
            case 'e': bar.progressEnd(); break;
            case 'r': bar._progressReport(std::stof(word.substr(1)), TRUE); break;
            case 'n': bar._progressReport(std::stof(word.substr(1)), FALSE); break;
            // FAIL leaves only this function; the calling test carries on to its own comparison.
            default: FAIL() << "unknown word " << word;
            }
        }
    }

    RECORDING_PROGRESS_HOST host;
};

// The word must bring its own trailing space, as "s " does, or the copies would run together into
// one word.
std::string repeated(const char *word, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += word;
    return out;
}

// `depth` is given to the bar's constructor, and `calls` is the complete list the host must have
// recorded, so an unexpected extra call fails too.
struct FRONTIER_CASE {
    const char *name;
    int32_t depth;
    std::string script;
    std::vector<std::string> calls;
};

TEST_F(ProgressBarTest, FrontierTable)
{
    // In the row about shares, r0.7 lets the inner step reach 45874. Inside it r0.5 sets 22937, r1
    // shows that, and the end shows 45874. In the relative row a quarter is 16383, and a second
    // quarter added to it gives 32766, not 32767, because each is rounded down first.
    const FRONTIER_CASE cases[] = {
        {"nested begins only count", 50, "b b c", {"begin |work"}},
        {"second close ends", 50, "b b c c", {"begin |work", "end"}},
        {"closeAll ends each level, begin starts again", 50, "b b b a b",
         {"begin |work", "end", "end", "end", "begin |work"}},
        {"close without a level", 50, "c a", {}},
        {"steps without a level", 50, "s r0.5 e", {}},
        {"a report outside any step only asks", 50, "b r0.5", {"begin |work", "report 0/0"}},
        // The outer report gives the inner step 70 %; the inner reports stay
        // within it and its end moves the display to its end.
        {"a step stays within its share", 50, "b s r0.7 s r0.5 r1 e",
         {"begin |work", "report 22937/65535", "report 45874/65535"}},
        // Each report shows where the previous one let the work go.
        {"a later smaller report moves nothing", 50, "b s r0.5 r0.8 r0.2 r0.1",
         {"begin |work", "report 32767/65535", "report 52428/65535"}},
        {"a relative report grows from the frontier", 50, "b s r0.25 n0.25 n0",
         {"begin |work", "report 16383/65535", "report 32766/65535"}},
        {"a share beyond the range stops at its end", 50, "b s r3 r0", {"begin |work", "report 65535/65535"}},
        {"a negative share moves nothing", 50, "b s r-1 r-1", {"begin |work"}},
        {"the step past the depth only asks", 50, "b " + repeated("s ", 51) + "r0.5",
         {"begin |work", "report 0/0"}},
        {"the step at the depth moves", 2, "b s r1 s r0.5 r1", {"begin |work", "report 32767/65535"}},
        {"ending the step past the depth pops nothing", 2, "b s r1 s s e r0.5 r1",
         {"begin |work", "report 32767/65535"}},
    };
    for (const FRONTIER_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The host is shared by all rows, so its record is emptied before each new bar.
        host.calls.clear();
        PROGRESS_BAR bar(c.depth);
        run(bar, c.script);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(ProgressBarTest, NanShareMovesNothing)
{
    PROGRESS_BAR bar(50);
    run(bar, "b s");
    bar._progressReport(std::numeric_limits<float>::quiet_NaN(), TRUE);
    // A second report is needed to see the effect of the first: had the NaN moved the frontier,
    // this one would have shown it.
    bar._progressReport(0.0f, TRUE);
    EXPECT_EQ(bar.viewLastPosition(), 0);
    // A total of zero must raise no error and must not upset the next count, where 1 of 2 puts the
    // frontier at 32767.
    bar.reportCount(3, 0);
    bar.reportCount(1, 2);
    EXPECT_EQ(bar.viewFrontier(), 32767);
    EXPECT_FALSE(errorPending());
}

// A cancel from the display drops every level and becomes the silent
// abort, whichever call saw it.
TEST_F(ProgressBarTest, CancelBecomesTheSilentAbort)
{
    struct CANCEL_CASE {
        const char *name;
        void (*call)(PROGRESS_BAR &);
    } cases[] = {
        {"report", [](PROGRESS_BAR &bar) { bar._progressReport(0.5f, TRUE), bar._progressReport(0.9f, TRUE); }},
        {"step end", [](PROGRESS_BAR &bar) { bar.progressEnd(); }},
        {"beach ball", [](PROGRESS_BAR &bar) { bar.updateBeachBall(); }},
        {"operation text", [](PROGRESS_BAR &bar) { bar.updateProgressBarText("Blur"); }},
    };
    for (const CANCEL_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        // The host outlives each case, so its count of reports has to restart for the cancel to
        // come equally early every time.
        host.reports = 0;
        host.cancelAfter = 0;
        PROGRESS_BAR bar(50);
        run(bar, "b b s");
        c.call(bar);
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        EXPECT_STREQ(errorMessage[errorLevel], "");
        // Two levels were begun, so 0 shows that the cancel dropped both and not just the inner
        // one.
        EXPECT_EQ(bar.viewOpenLevels(), 0);
        // Clears the pending abort, which would otherwise carry over into the next case.
        resetErrorState();
    }
}

TEST_F(ProgressBarTest, SessionStepsRunFromOneToNinetyNinePercent)
{
    SESSION session;
    // Drops anything the host recorded while the session was being made.
    host.calls.clear();
    session.beginProgress(0, "work");
    session.beginProgressStep();
    session.reportProgress(0.5f);
    session.endProgressStep();
    session.closeProgress();
    // 655 is one percent of 65535 rounded down, and the half share lands on the middle, 32767.
    const std::vector<std::string> expected = {"begin |work", "report 655/65535", "report 32767/65535",
                                               "report 65535/65535", "end"};
    EXPECT_EQ(host.calls, expected);

    // With the display switched off the steps and reports do nothing.
    host.calls.clear();
    session.setProgressDisplay(FALSE);
    session.beginProgress(0, "quiet");
    session.beginProgressStep();
    session.reportProgress(0.5f);
    session.reportProgressCount(1, 2);
    session.endProgressStep();
    session.closeAllProgress();
    // The begin and the end still reach the host with the display off; only what lies between them
    // is silent.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin |quiet", "end"}));
    EXPECT_FALSE(errorPending());
}

} // namespace
