/*
 * Exercises the binary file streams on files in a temporary folder, then the replaceable message
 * host. The stream tests drive open, seek, read, write and close, and check that a stream which
 * has failed once goes on reporting it. Two things are shared by the whole process: the countdown
 * that makes writes fail, and the installed message host. The fixture therefore switches the
 * countdown off after each test, and the host test installs null before its local host goes out of
 * scope.
 */
#include "platform/binary_stream.h"
#include "platform/message_host.h"
#include "platform/tests/temp_dir.h"

namespace {

class BinaryStream : public ::testing::Test {
protected:
    void TearDown() override { setWriteFailureAfter(-1); }
    TEMP_DIR dir;
};

TEST_F(BinaryStream, ModesAndPositionedAccess)
{
    std::string path = dir.write("f", "0123456789");
    BINARY_STREAM stream;
    ASSERT_TRUE(stream.open(path.c_str(), STREAM_UPDATE));
    EXPECT_FALSE(stream.open(path.c_str(), STREAM_UPDATE)) << "already open";
    EXPECT_FALSE(stream.good());
    stream.closeQuietly();

    BINARY_STREAM update;
    ASSERT_TRUE(update.open(path.c_str(), STREAM_UPDATE));
    // Position 12 is two bytes past the end of the ten-byte file. Writing two bytes there makes
    // the length 14, and the gap at 10 and 11 must read back as zeros.
    update.seek(12);
    ASSERT_TRUE(update.write("ab", 2));
    EXPECT_EQ(update.length(), 14);
    char buffer[4];
    update.seek(8);
    ASSERT_TRUE(update.read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), std::string("89") + '\0' + '\0');
    EXPECT_TRUE(update.close());

    BINARY_STREAM read;
    ASSERT_TRUE(read.open(path.c_str(), STREAM_READ));
    EXPECT_FALSE(read.isWritable());
    EXPECT_FALSE(read.write("x", 1));
    EXPECT_FALSE(read.close()) << "the failed write sticks";

    BINARY_STREAM create;
    // The file still holds 14 bytes here, so a length of 0 shows that creating empties an existing
    // file.
    ASSERT_TRUE(create.open(path.c_str(), STREAM_CREATE));
    EXPECT_EQ(create.length(), 0);
    EXPECT_TRUE(create.close());

    BINARY_STREAM folder;
    EXPECT_FALSE(folder.open(dir.path().c_str(), STREAM_READ));
    BINARY_STREAM missing;
    EXPECT_FALSE(missing.open(dir.path("missing").c_str(), STREAM_UPDATE));
}

TEST_F(BinaryStream, FailureSticksUntilDestroyed)
{
    std::string path = dir.write("f", "abc");
    BINARY_STREAM stream;
    ASSERT_TRUE(stream.open(path.c_str(), STREAM_READ));
    char buffer[8];
    EXPECT_FALSE(stream.read(buffer, 8)) << "past the end";
    EXPECT_FALSE(stream.good());
    EXPECT_EQ(stream.length(), -1);
    stream.seek(0);
    EXPECT_FALSE(stream.read(buffer, 1));
    EXPECT_FALSE(stream.close());
    // Reopening does not clear the failure, so the read below fails although the file has three
    // bytes to give.
    EXPECT_TRUE(stream.open(path.c_str(), STREAM_READ)) << "opens, but stays failed";
    EXPECT_FALSE(stream.read(buffer, 1));

    BINARY_STREAM negative;
    ASSERT_TRUE(negative.open(path.c_str(), STREAM_READ));
    negative.seek(-1);
    EXPECT_FALSE(negative.good());
}

TEST_F(BinaryStream, WritesFailAfterTheNthWrite)
{
    std::string path = dir.path("f");
    BINARY_STREAM a, b;
    ASSERT_TRUE(a.open(path.c_str(), STREAM_CREATE));
    ASSERT_TRUE(b.open(dir.path("g").c_str(), STREAM_CREATE));
    setWriteFailureAfter(2);
    EXPECT_TRUE(a.write("1", 1));
    EXPECT_TRUE(b.write("2", 1)) << "the count is shared by all streams";
    EXPECT_FALSE(a.write("3", 1));
    // The refused write is counted too: two that passed and one that failed.
    EXPECT_EQ(viewWritesSinceHook(), 3);
    setWriteFailureAfter(-1);
    EXPECT_TRUE(b.write("4", 1));
    EXPECT_TRUE(b.close());
    // Stream a has not been closed, yet its one accepted byte must already be in the file.
    EXPECT_EQ(TEMP_DIR::read(path), "1");
    EXPECT_EQ(TEMP_DIR::read(dir.path("g")), "24");
}

TEST(MessageHost, ScriptedHostRecordsAndAnswers)
{
    SCRIPTED_MESSAGE_HOST host;
    host.answers = {2};
    installMessageHost(&host);
    EXPECT_EQ(currentMessageHost()->showMessageDialog("Title\nText\nYes\tNo\t"), 2);
    // The single scripted answer went to the first call, so this one gets 0, but it is still
    // recorded.
    EXPECT_EQ(currentMessageHost()->showMessageBox("text", "caption", 4), 0);
    installMessageHost(nullptr);
    EXPECT_EQ(currentMessageHost(), nullptr);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0].text, "Title\nText\nYes\tNo\t");
    EXPECT_EQ(host.shown[1].caption, "caption");
    EXPECT_EQ(host.shown[1].style, 4);
}

} // namespace
