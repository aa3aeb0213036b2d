#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(ErrorSlots, SixthNestedLevelIsRefusedWithoutOverrun)
{
    enterCall();
    for (int i = 0; i < 5; ++i)
        openNestedLevel();
    EXPECT_EQ(errorLevel, 5);
    openNestedLevel();
    EXPECT_EQ(errorLevel, 5);
    EXPECT_EQ(levelTop, 5);
    EXPECT_NE(console.find("Warning"), std::string::npos);
    for (int i = 0; i < 5; ++i) {
        // Each level pushed at this depth is popped by its own close.
        closeNestedLevel();
    }
    EXPECT_EQ(errorLevel, 0);
    leaveCall();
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
