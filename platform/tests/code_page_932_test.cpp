// Text passing between the windows' UTF-8 and the text engine's code page
// 932 bytes: what each kind of character becomes, what is refused, and
// that the bytes come back as they went.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page_932.h"
#include "platform/glyph_source.h"

namespace {

TEST(CodePage932Text, TypedTextBecomesCodePageBytesOrIsRefused)
{
    // The flag held is the expected return value: true only when no character was refused. A
    // refusal does not stop the conversion: with e acute, sharp s, a kanji and x, the bytes are
    // those of the kanji and x, and refused names just the first character turned away, the e
    // acute.
    const struct {
        const char *name;
        std::string utf8;
        bool held;
        std::string bytes;
        std::string refused;
    } cases[] = {
        {"ASCII", "Hello, World 123", true, "Hello, World 123", ""},
        {"line ends", "a\r\nb", true, "a\r\nb", ""},
        {"a kanji", "\xE4\xB8\xAD", true, "\x92\x86", ""},
        {"hiragana among ASCII", "x\xE3\x81\x82y", true, "x\x82\xA0y", ""},
        {"half-width katakana", "\xEF\xBD\xB1\xEF\xBE\x9D", true, "\xB1\xDD", ""},
        {"an ideographic space", "\xE3\x80\x80", true, "\x81\x40", ""},
        {"an IBM extension kanji", "\xE7\xBA\x8A", true, "\xFA\x5C", ""},
        {"e acute", "caf\xC3\xA9", false, "caf", "\xC3\xA9"},
        {"sharp s after a refused e", "\xC3\xA9\xC3\x9F\xE4\xB8\xADx", false, "\x92\x86x", "\xC3\xA9"},
        {"an emoji", "ok\xF0\x9F\x98\x80", false, "ok", "\xF0\x9F\x98\x80"},
        {"bytes that are not UTF-8", "a\xFF" "b", false, "ab", "\xFF"},
        {"a sequence cut short", "a\xE4\xB8", false, "a", "\xE4"},
    };
    for (const auto &c : cases) {
        // The old text in bytes shows that the conversion replaces the output instead of adding to
        // it.
        std::string bytes = "left over", refused;
        EXPECT_EQ(utf8ToCodePage932(c.utf8, &bytes, &refused), c.held) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
    }
    // A refused character can stand as the code page's substitute instead.
    std::string bytes;
    // With a substitute given, each refused character leaves one '?', even the emoji of four UTF-8
    // bytes, and the order is kept. The result is still false, so the caller learns that something
    // was lost. A null refused is allowed.
    EXPECT_FALSE(utf8ToCodePage932("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", &bytes, nullptr, '?'));
    EXPECT_EQ(bytes, "?\x92\x86?");
}

TEST(CodePage932Text, CodePageBytesComeBackAsTheyWent)
{
    const struct {
        const char *name;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"ASCII", "Bye", "Bye"},
        {"two-byte characters", "\x93\xFA\x96\x7B\x8C\xEA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"mixed widths", "A\x82\xA0\xB1z", "A\xE3\x81\x82\xEF\xBD\xB1z"},
        {"a lead byte at the end", "a\x92", "a\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(codePage932ToUtf8(c.bytes), c.utf8) << c.name;
        // The cut lead byte is left out of the way back: it decodes to U+FFFD, which no longer
        // tells that the byte was 0x92. Building a std::string makes this compare the text and not
        // the pointers.
        if (c.name != std::string("a lead byte at the end")) {
            std::string back;
            EXPECT_TRUE(utf8ToCodePage932(c.utf8, &back)) << c.name;
            EXPECT_EQ(back, c.bytes) << c.name;
        }
    }
}

// Every character the code page decodes is written to a code that decodes
// to it again.
TEST(CodePage932Text, EveryDecodedCharacterHasACodeBack)
{
    int checked = 0;
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCodePage932LeadByte((unsigned char)lead))
            continue;
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
            // A two-byte code is the lead byte times 256 plus the trail byte: 0x82 and 0xA0 give
            // 0x82A0, which is U+3042. A result of 0 marks a pair without a character.
            const uint32_t unicode = codePage932ToUnicode(lead * 256 + trail);
            if (unicode == 0)
                continue;
            const uint32_t code = unicodeToCodePage932(unicode);
            ASSERT_NE(code, 0u) << std::hex << lead * 256 + trail;
            // Compares characters and not codes, because code page 932 holds some characters under
            // more than one code. The code written back may then differ from the one read, but it
            // must decode to the same character.
            EXPECT_EQ(codePage932ToUnicode(code), unicode) << std::hex << lead * 256 + trail;
            ++checked;
        }
    }
    // Without this floor the test would pass even if the decoder returned 0 for every pair and the
    // checks above were skipped.
    EXPECT_GT(checked, 7000);
}

} // namespace
