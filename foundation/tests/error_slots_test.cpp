#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "foundation/error_slots.h"
#include "platform/console.h"

namespace {

class ErrorSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        setConsoleCapture(&console);
    }
    void TearDown() override
    {
        setConsoleCapture(nullptr);
        resetErrorState();
    }
    std::string console;
};

const char PANIC[] = "\nPANIC! Cannot recover properly from system errors."
                     "\n       Please exit from the application.";

// A library function that follows the calling rules and fails.
void failingCall(int32_t code)
{
    CALL_GUARD guard;
    reportError(code, "inner failure", "INNER::fail( int code )");
}

// Fails, then cleans up in a nested level with a clean-up that fails too.
void failWithFailingCleanup()
{
    CALL_GUARD guard;
    failingCall(-100);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        failingCall(-200);
        EXPECT_EQ(errorLevel, 1);
        EXPECT_EQ(errorCode[1], -200);
    }
}

// Opens a nested level and returns normally without closing it.
void openAndReturnNormally()
{
    CALL_GUARD guard;
    openNestedLevel();
}

TEST_F(ErrorSlots, ReportOnClearSlotStoresAndPrintsNothing)
{
    reportError(-1501, "cannot open", "OS_FILE::open( )");
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(errorCode[0], -1501);
    EXPECT_STREQ(errorMessage[0], "cannot open");
    EXPECT_STREQ(errorWhere[0], "OS_FILE::open( )");
    EXPECT_EQ(console, "");
}

TEST_F(ErrorSlots, SecondReportPanicsAndKeepsSecondError)
{
    reportError(-1, "first", "A::a( )");
    reportError(-2, "second", "B::b( )");
    EXPECT_EQ(console, PANIC);
    EXPECT_EQ(errorCode[0], -2);
    EXPECT_STREQ(errorMessage[0], "second");
    EXPECT_STREQ(errorWhere[0], "B::b( )");
}

TEST_F(ErrorSlots, NestedCleanupKeepsFirstError)
{
    failWithFailingCleanup();
    EXPECT_EQ(errorLevel, 0);
    EXPECT_EQ(levelTop, 0);
    EXPECT_EQ(errorCode[0], -100);
    EXPECT_STREQ(errorWhere[0], "INNER::fail( int code )");
    EXPECT_EQ(callDepth, 0);
    EXPECT_EQ(console, "");
}

TEST_F(ErrorSlots, CloseAtOtherDepthChangesNothing)
{
    enterCall();
    openNestedLevel();
    enterCall();
    closeNestedLevel();
    EXPECT_EQ(errorLevel, 1);
    leaveCallOnError();
    closeNestedLevel();
    EXPECT_EQ(errorLevel, 0);
    leaveCall();
    EXPECT_EQ(callDepth, 0);
}

TEST_F(ErrorSlots, NormalReturnClosesLevelLeftOpen)
{
    openAndReturnNormally();
    EXPECT_EQ(errorLevel, 0);
    EXPECT_EQ(levelTop, 0);
    EXPECT_EQ(levelDepth[1], 0);
}

TEST_F(ErrorSlots, CallDepthRestoredAfterSuccessAndFailure)
{
    struct Case { int32_t code; };
    for (Case c : {Case{0}, Case{-5}, Case{ERR_SILENT_ABORT}}) {
        resetErrorState();
        int32_t before = callDepth;
        if (c.code)
            failingCall(c.code);
        else
            openAndReturnNormally();
        EXPECT_EQ(callDepth, before);
        EXPECT_EQ(errorPending(), c.code != 0);
    }
}

TEST_F(ErrorSlots, SilentAbortIsAnOrdinaryPendingError)
{
    reportError(ERR_SILENT_ABORT, "", "X::y( )");
    EXPECT_TRUE(errorPending());
    EXPECT_STREQ(errorMessage[0], "");
}

TEST_F(ErrorSlots, LongTextsAreCutToTheSlot)
{
    std::string longMessage(1000, 'm');
    std::string longWhere(2000, 'w');
    reportError(-7, longMessage.c_str(), longWhere.c_str());
    EXPECT_EQ(std::string(errorMessage[0]), std::string(ERROR_MESSAGE_SIZE - 1, 'm'));
    EXPECT_EQ(std::string(errorWhere[0]), std::string(ERROR_WHERE_SIZE - 1, 'w'));
    EXPECT_EQ(errorLevel, 0);
}

// Whether text is whole UTF-8: no character is cut in two.
bool wholeUtf8(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                              : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// A message or path of characters longer than one byte is cut between
// characters, at the slot's end and where a long path gives up its middle.
TEST_F(ErrorSlots, CutsFallBetweenCharacters)
{
    struct CASE {
        const char *name;
        std::string character;
        size_t shift;
    } const cases[] = {
        {"two bytes", "\xC3\x9C", 0}, {"two bytes, shifted", "\xC3\x9C", 1},
        {"three bytes", "\xE6\x97\xA5", 0}, {"three bytes, shifted", "\xE6\x97\xA5", 2},
        {"four bytes", "\xF0\x9F\x96\xBC", 3},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(c.shift, 'a');
        while (text.size() < 3 * ERROR_MESSAGE_SIZE)
            text += c.character;
        reportError(-7, text.c_str(), text.c_str());
        EXPECT_TRUE(wholeUtf8(errorMessage[0])) << errorMessage[0];
        EXPECT_TRUE(wholeUtf8(errorWhere[0])) << errorWhere[0];
        EXPECT_GT(std::string(errorMessage[0]).size(), size_t(ERROR_MESSAGE_SIZE) - 5);
        resetErrorState();
        reportPathError(-8, "The path name ", ("/x/" + text + "/last.tsy").c_str(), " is too long", "test");
        const std::string message = errorMessage[0];
        EXPECT_TRUE(wholeUtf8(message)) << message;
        EXPECT_NE(message.find("..."), std::string::npos);
        EXPECT_EQ(message.substr(message.size() - 21), "/last.tsy is too long");
        resetErrorState();
    }
}

TEST_F(ErrorSlots, LevelPastEverySpareOneIsRefusedWithoutOverrun)
{
    enterCall();
    for (int i = 0; i < 5 + ERROR_SPARE_LEVELS; ++i)
        openNestedLevel();
    EXPECT_EQ(errorLevel, 5);
    EXPECT_EQ(spareLevelTop, ERROR_SPARE_LEVELS);
    EXPECT_EQ(console, "");
    openNestedLevel();
    EXPECT_EQ(errorLevel, 5);
    EXPECT_EQ(levelTop, 5);
    EXPECT_EQ(spareLevelTop, ERROR_SPARE_LEVELS);
    EXPECT_NE(console.find("Warning"), std::string::npos);
    for (int i = 0; i < 5 + ERROR_SPARE_LEVELS; ++i) {
        // Each level pushed at this depth is popped by its own close.
        closeNestedLevel();
    }
    EXPECT_EQ(errorLevel, 0);
    EXPECT_EQ(spareLevelTop, 0);
    leaveCall();
}

// A release chain as the destructors of a stroke make one: every call
// opens a level for its clean-up, error or not, and goes one call deeper
// inside it.  The deepest call may fail, then cleans up in one more level
// at its own depth (as a release helper without a call of its own does),
// and that clean-up may fail too.
struct CHAIN_CASE {
    int levels;
    bool outerError;    // an error is pending when the chain starts
    bool firstError;    // the deepest call fails before its clean-up
    bool cleanupError;  // the clean-up at the bottom fails
};

struct CHAIN_SEEN {
    bool clearOnEntry = true;
    int32_t cleanupSaw = 0;
    int32_t afterCleanup = 0;
    std::string whereAfterCleanup;
};

void failAs(int32_t code, const char *where)
{
    CALL_GUARD guard;
    reportError(code, "failure", where);
}

void releaseChain(int levels, const CHAIN_CASE &c, CHAIN_SEEN *seen)
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    seen->clearOnEntry = seen->clearOnEntry && !errorPending();
    if (levels > 1) {
        releaseChain(levels - 1, c, seen);
        return;
    }
    if (c.firstError)
        failAs(-100, "FIRST::fail( )");
    {
        NESTED_LEVEL release;
        if (c.cleanupError) {
            failAs(-200, "CLEANUP::fail( )");
            seen->cleanupSaw = errorCode[errorLevel];
        }
    }
    seen->afterCleanup = errorCode[errorLevel];
    seen->whereAfterCleanup = errorWhere[errorLevel];
}

// However deep the chain, each level opens clear, the clean-up's failure
// reaches its caller and then goes with its level, an error pending
// before the clean-up is the one its function still sees, nothing is
// printed, and the state is as it was.
TEST_F(ErrorSlots, ReleaseChainDeeperThanTheSlotsKeepsEveryLevelsContract)
{
    for (int levels : {3, 4, 5, 6, 12, 40}) {
        for (int flags = 0; flags < 8; ++flags) {
            const CHAIN_CASE c{levels, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
            SCOPED_TRACE("levels " + std::to_string(c.levels) + " outer " + std::to_string(c.outerError) +
                         " first " + std::to_string(c.firstError) + " clean-up " + std::to_string(c.cleanupError));
            resetErrorState();
            console.clear();
            if (c.outerError)
                failAs(-50, "OUTER::fail( )");
            CHAIN_SEEN seen;
            releaseChain(c.levels, c, &seen);
            EXPECT_TRUE(seen.clearOnEntry);
            EXPECT_EQ(seen.cleanupSaw, c.cleanupError ? -200 : 0);
            EXPECT_EQ(seen.afterCleanup, c.firstError ? -100 : 0);
            if (c.firstError) {
                EXPECT_EQ(seen.whereAfterCleanup, "FIRST::fail( )");
            }
            EXPECT_EQ(console, "");
            EXPECT_EQ(callDepth, 0);
            EXPECT_EQ(errorLevel, 0);
            EXPECT_EQ(levelTop, 0);
            EXPECT_EQ(spareLevelTop, 0);
            EXPECT_TRUE(std::all_of(std::begin(levelDepth), std::end(levelDepth), [](int32_t d) { return d == 0; }));
            EXPECT_EQ(errorPending(), c.outerError);
            if (c.outerError) {
                EXPECT_EQ(errorCode[0], -50);
                EXPECT_STREQ(errorWhere[0], "OUTER::fail( )");
            }
        }
    }
}

// The box text is the where text and the message whole, the longest of
// both included (a long method signature before a message once cut the
// message short); longer inputs are held to their slots first.
TEST_F(ErrorSlots, ErrorBoxTextKeepsTheWholeMessageAndNeverOverruns)
{
    const struct {
        size_t where, message;
    } cases[] = {{300, 200}, {ERROR_WHERE_SIZE - 1, ERROR_MESSAGE_SIZE - 1}, {2000, 900}, {94, 45}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.where) + " + " + std::to_string(c.message));
        resetErrorState();
        const std::string where(c.where, 'w'), message(c.message - 1, 'm');
        reportError(-9, (message + "!").c_str(), where.c_str());
        const std::string text = formatErrorBoxText();
        ASSERT_LT(text.size(), size_t(ERROR_BOX_TEXT_SIZE));
        const size_t keptWhere = std::min(c.where, size_t(ERROR_WHERE_SIZE - 1));
        const size_t keptMessage = std::min(c.message, size_t(ERROR_MESSAGE_SIZE - 1));
        EXPECT_EQ(text, std::string(errorWhere[errorLevel]) + "\n" + errorMessage[errorLevel]);
        EXPECT_EQ(text.size(), keptWhere + 1 + keptMessage);
        if (c.message <= size_t(ERROR_MESSAGE_SIZE - 1)) {
            EXPECT_EQ(text.back(), '!') << "the message ends whole";
        }
    }
    reportError(-9, "msg", "W::w( )");
    EXPECT_STREQ(formatErrorBoxText(), "W::w( )\nmsg");
}

TEST_F(ErrorSlots, WarningFormat)
{
    printWarning("OS_FILE::close( )", "file not open");
    EXPECT_EQ(console, "Warning : OS_FILE::close( )  : file not open\n");
    EXPECT_FALSE(errorPending());
}

} // namespace
