// Search strings and text-info records: ownership of the strings, the
// record's exchanged layout byte for byte, damaged records refused, and
// the list's ownership of its records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "text/search_string.h"
#include "text/textinfo_list.h"

namespace {

// The error slots outlive a test, so they are cleared on both sides: a refusal provoked here must
// not reach the next test.
class TextInfoRecords : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// The buffer is sized from byteLength() before packing, so that length has to cover everything
// packTextInfo writes.
std::vector<unsigned char> packedBytes(const TEXT_INFO &record)
{
    std::vector<unsigned char> bytes(record.byteLength());
    packTextInfo(record, bytes.data());
    return bytes;
}

TEST_F(TextInfoRecords, SearchStringOwnsCopiesAndSettersReplaceThem)
{
    char find[] = "abc";
    SEARCH_STRING search(find, nullptr, TRUE, FALSE, FALSE, TRUE, FALSE, FALSE);
    // Changing the caller's buffer after construction tells a copy from a kept pointer: with a
    // kept pointer findStr would now read "xbc".
    find[0] = 'x';
    ASSERT_NE(search.findStr, nullptr);
    EXPECT_STREQ(search.findStr, "abc");
    EXPECT_EQ(search.replaceStr, nullptr);
    EXPECT_TRUE(search.matchCase);
    EXPECT_TRUE(search.replaceThroughPicture);
    EXPECT_EQ(search.font.size, 0);
    EXPECT_EQ(search.font.faceName[0], '\0');

    // An empty string and null are different values. "" leaves an allocated string of length 0,
    // while null leaves no string at all.
    search.setReplaceStr("");
    ASSERT_NE(search.replaceStr, nullptr);
    EXPECT_STREQ(search.replaceStr, "");
    search.setFindStr(nullptr);
    EXPECT_EQ(search.findStr, nullptr);
    search.setFindStr("again");
    EXPECT_STREQ(search.findStr, "again");
    EXPECT_FALSE(errorPending());
}

// Hex written from the record's layout: every field at its offset,
// little-endian, the text with its terminator and three zero bytes.
TEST_F(TextInfoRecords, RecordBytesFollowTheExchangedLayout)
{
    TEXT_INFO *record = nullptr;
    // The negative values test the sign bytes: -30 is 0xFFFFFFE2, stored as E2 FF FF FF at offset
    // 76, and -6 becomes FA FF FF FF at offset 88.
    TEXTINFO_LIST::createATextInfo(0x01020304, "Arial", 3, 24, -30, 2, 5, -6, 1, 1, 0, 0, "Hi", &record);
    ASSERT_NE(record, nullptr);
    std::vector<unsigned char> bytes = packedBytes(*record);
    ASSERT_EQ(bytes.size(), 118u);

    // Starting from zeros also states what the unlisted bytes must be: the rest of the 64-byte
    // face name after "Arial" and the last bytes behind the text.
    std::vector<unsigned char> expected(118, 0);
    const unsigned char head[] = {0x04, 0x03, 0x02, 0x01, 'A', 'r', 'i', 'a', 'l'};
    std::memcpy(expected.data(), head, sizeof head);
    const struct {
        size_t offset;
        unsigned char b[4];
    } ints[] = {
        {68, {3, 0, 0, 0}},          {72, {24, 0, 0, 0}},        {76, {0xE2, 0xFF, 0xFF, 0xFF}},
        {80, {2, 0, 0, 0}},          {84, {5, 0, 0, 0}},         {88, {0xFA, 0xFF, 0xFF, 0xFF}},
        {92, {1, 0, 0, 0}},          {96, {1, 0, 0, 0}},         {100, {0, 0, 0, 0}},
        {104, {0, 0, 0, 0}},         {108, {2, 0, 0, 0}},        {112, {'H', 'i', 0, 0}},
    };
    for (const auto &f : ints)
        std::memcpy(expected.data() + f.offset, f.b, 4);
    EXPECT_EQ(bytes, expected);

    TEXT_INFO *back = unpackTextInfo(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    // The comparison covers the whole record, so bytes behind the end of the face name must
    // survive the round trip too, not just the visible strings.
    EXPECT_EQ(std::memcmp(back, record, record->byteLength()), 0);
    TEXT_INFO::release(back);
    TEXT_INFO::release(record);
}

// A record takes 116 bytes plus the text length, so "abc" gives 119. The face name field has 64
// bytes and the last is kept for the terminator, which leaves room for 63 characters.
TEST_F(TextInfoRecords, EmptyTextAndFaceNameLimits)
{
    const std::string face63(63, 'f');
    const std::string face64(64, 'g');
    const struct {
        const char *name;
        // The face is held as a string because one case builds its name from a temporary, to which
        // a plain pointer would be left dangling.
        std::string face;
        const char *text;
        size_t bytes;
        std::string keptFace;
    } cases[] = {
        {"empty text", "Courier New", "", 116, "Courier New"},
        {"63-character face kept whole", face63, "a", 117, face63},
        {"64-character face cut to 63", face64, "ab", 118, std::string(63, 'g')},
        {"longer face cut to 63", face64 + "xyz", "abc", 119, std::string(63, 'g')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEXT_INFO *record = nullptr;
        TEXTINFO_LIST::createATextInfo(7, c.face.c_str(), 0, 12, 0, 0, 0, 0, 1, 0, 0, 0, c.text, &record);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->byteLength(), c.bytes);
        EXPECT_EQ(record->textLength, int32_t(std::strlen(c.text)));
        EXPECT_STREQ(record->viewText(), c.text);
        EXPECT_EQ(std::string(record->faceName), c.keptFace);
        std::vector<unsigned char> bytes = packedBytes(*record);
        EXPECT_EQ(bytes[bytes.size() - 1], 0);
        // The face name starts at offset 4, so this is its last byte. It must be zero even when 63
        // characters fill the rest.
        EXPECT_EQ(bytes[4 + 63], 0);
        TEXT_INFO::release(record);
    }
}

TEST_F(TextInfoRecords, DamagedRecordsAreRefused)
{
    TEXT_INFO *record = nullptr;
    TEXTINFO_LIST::createATextInfo(9, "Face", 0, 12, 0, 0, 0, 0, 1, 0, 0, 0, "text", &record);
    ASSERT_NE(record, nullptr);
    // With the text "text" the record has 120 bytes: the length at 108 to 111, the characters at
    // 112 to 115 and the terminator at 116. The offsets in the cases depend on this.
    const std::vector<unsigned char> sound = packedBytes(*record);
    TEXT_INFO::release(record);

    // SIZE_MAX as the offset means no byte is changed, and SIZE_MAX - 1 means the whole face name
    // is filled. Setting byte 111 to 0x80 puts the sign bit into the length, and a zero at 113
    // ends the text after one character while the length still says 4.
    const struct {
        const char *name;
        size_t length;   // bytes handed over
        size_t offset;   // a byte changed, or SIZE_MAX
        unsigned char value;
    } cases[] = {
        {"shorter than the fixed part", 115, SIZE_MAX, 0},
        {"length says more than given", sound.size() - 1, SIZE_MAX, 0},
        {"negative length", sound.size(), 111, 0x80},
        {"length one short", sound.size(), 108, 3},
        {"face without terminator", sound.size(), SIZE_MAX - 1, 0},
        {"text not terminated at its length", sound.size(), 116, 'x'},
        {"text ends early", sound.size(), 113, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset the code left by the previous case would satisfy the check below even
        // if the current case reported nothing.
        resetErrorState();
        std::vector<unsigned char> bytes = sound;
        if (c.offset == SIZE_MAX - 1)
            std::memset(bytes.data() + 4, 'F', 64);
        else if (c.offset != SIZE_MAX)
            bytes[c.offset] = c.value;
        // The length passed may be less than the vector holds, so the reader has to go by the
        // length it is told.
        EXPECT_EQ(unpackTextInfo(bytes.data(), c.length), nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_TEXT_INFO);
    }
}

TEST_F(TextInfoRecords, ListKeepsOrderAndReplacesInPlace)
{
    {
        // Builds and destroys a list that never held a record, as the destructor must cope with
        // that too.
        TEXTINFO_LIST empty;
    }
    TEXTINFO_LIST list;
    for (const char *text : {"one", "two", "three"})
        list.addATextInfo(1, "Face", 0, 10, 0, 0, 0, 0, 1, 0, 0, 0, text);
    ASSERT_EQ(list.viewCount(), 3u);
    EXPECT_STREQ(list.viewRecord(1)->viewText(), "two");
    // Positions count from 0, so 3 is the first one past the end, and it gives null without
    // raising an error.
    EXPECT_EQ(list.viewRecord(3), nullptr);

    TEXT_INFO *longer = TEXT_INFO::allocate(10, "test");
    ASSERT_NE(longer, nullptr);
    std::memcpy(longer->viewText(), "twentytwo!", 10);
    // The list takes over this very record, as the pointer comparison below shows, so the test
    // must not release it. The neighbours keep their positions although the new text is longer
    // than "two".
    list.replaceRecord(1, longer);
    ASSERT_EQ(list.viewCount(), 3u);
    EXPECT_EQ(list.viewRecord(1), longer);
    EXPECT_STREQ(list.viewRecord(2)->viewText(), "three");
    EXPECT_FALSE(errorPending());
}

} // namespace
