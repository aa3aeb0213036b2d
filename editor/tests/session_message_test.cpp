/*
 * Checks how the session passes messages to the installed message host and how it copies
 * string-table entries into a caller's buffer. The fixture holds one session and one scripted
 * host, which gets messages only after a test installs it. The tests then compare the text,
 * caption and style the host recorded with what was asked for.
 */
#include <cstring>

#include "editor/session.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "foundation/tests/library_test.h"
#include "platform/message_host.h"
#include "platform/tests/temp_dir.h"
#include "resources/string_table.h"

namespace {

class SessionMessages : public LibraryTest {
protected:
    void TearDown() override
    {
        // The installed host is a member of this fixture, so it is taken out before the fixture is
        // destroyed and the pointer goes stale.
        installMessageHost(nullptr);
        LibraryTest::TearDown();
    }
    SESSION session;
    SCRIPTED_MESSAGE_HOST host;
};

TEST_F(SessionMessages, DialogFormOnlyWhileAHostExists)
{
    session.showMessage(4068, -1, 0);
    EXPECT_TRUE(host.shown.empty());
    installMessageHost(&host);
    session.showMessage(4068, -1, 0);
    // A caption id without a style still means the dialog form.
    session.showMessage(4070, 4069, 0);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0].text, loadString(4068));
    EXPECT_EQ(host.shown[0].caption, "");
    EXPECT_EQ(host.shown[1].text, loadString(4070));
    EXPECT_FALSE(errorPending());
}

// A file failure reaches the user through the session, so without a host
// it shows nothing, and nothing is left over for a host installed later.
TEST_F(SessionMessages, FileFailuresShowNothingWithoutAHost)
{
    TEMP_DIR dir;
    TY_PATH path(dir.path("missing").c_str());
    OS_FILE file(&path);
    file.openRead();
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_STREQ(errorWhere[errorLevel], "OS_FILE::accessDiskFile( )");
    resetErrorState();
    installMessageHost(&host);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(SessionMessages, BoxFormWithCaptionAndStyle)
{
    installMessageHost(&host);
    session.showMessage(4070, 5003, 48);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, loadString(4070));
    EXPECT_EQ(host.shown[0].caption, "Default");
    EXPECT_EQ(host.shown[0].style, 48);
}

TEST_F(SessionMessages, LoadStringIsCutToTheBuffer)
{
    struct Case {
        // Default has seven letters and needs eight bytes with its terminator, so 8 still holds
        // all of it and 4 leaves room for Def.
        size_t size;
        const char *expect;
    } cases[] = {{64, "Default"}, {8, "Default"}, {4, "Def"}, {1, ""}};
    for (const Case &c : cases) {
        // Larger than the biggest size in the table, so that buffer[c.size] is still inside the
        // array.
        char buffer[72];
        std::memset(buffer, 'x', sizeof buffer);
        session.loadString(buffer, c.size, 5003);
        EXPECT_STREQ(buffer, c.expect) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
    }
    // With size 0 there is no room even for a terminator, so nothing may be written.
    char untouched = 'x';
    session.loadString(&untouched, 0, 5003);
    EXPECT_EQ(untouched, 'x');
    char buffer[8];
    session.loadString(buffer, sizeof buffer, 123456);
    EXPECT_STREQ(buffer, "");
}

} // namespace
