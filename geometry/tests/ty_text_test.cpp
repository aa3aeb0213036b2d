// The font record and the stored text: name bounds, both stored layouts
// read from byte fixtures, refusal of damaged records, text storage and
// the key-frame blend.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geometry/tests/text_font_fixture.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/tests/stored_fixtures.h"
#include "geometry/ty_text.h"

namespace {

// The entity bytes of a text record (the body without its 4-byte header):
// the settings, the font, then either the vertical flag and the text
// (current layout) or the text right after the font (older layout).
std::vector<unsigned char> textRecord(const std::string &text, int32_t vertical, bool old_layout,
                                      const TY_FONT &font)
{
    // The two layouts differ in where the text begins: the older one has no vertical flag, so its
    // text starts where the font ends.
    const size_t text_at = old_layout ? TY_TEXT::OLD_INLINE_TEXT : TY_TEXT::INLINE_TEXT;
    // The body is built whole, header included, so that the field offsets of TY_TEXT can be used
    // unchanged. One extra byte holds the terminator, and fields not set below stay zero.
    std::vector<unsigned char> body(text_at + text.size() + 1, 0);
    putInt32(body.data(), TY_TEXT::ANGLE, 15);
    putInt32(body.data(), TY_TEXT::LETTER_SPACING, 3);
    putInt32(body.data(), TY_TEXT::LINE_SPACING, -4);
    putInt32(body.data(), TY_TEXT::ALIGNMENT, 1);
    // The coordinates sit 4 and 8 bytes into the stored point, x before y; the first 4 bytes stay
    // zero.
    putInt32(body.data(), TY_TEXT::START_POINT + 4, 120);
    putInt32(body.data(), TY_TEXT::START_POINT + 8, 80);
    std::memcpy(body.data() + TY_TEXT::FONT, &font, sizeof font);
    // In the older layout these bytes belong to the text, so the flag must not be written there.
    if (!old_layout)
        putInt32(body.data(), TY_TEXT::VERTICAL, vertical);
    std::memcpy(body.data() + text_at, text.c_str(), text.size() + 1);
    // Entity data begins after the 4-byte header, which is cut off only now that all offsets have
    // been used.
    return std::vector<unsigned char>(body.begin() + 4, body.end());
}

TY_TEXT *loadText(MEM_PERS_FILE &file, int32_t id)
{
    // The pointer starts as null, so a refused record that delivers no object gives null here, as
    // does an object of another class. The caller does not delete the result; the file lets it go
    // in unloadObjects.
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    return dynamic_cast<TY_TEXT *>(object);
}

TEST(TyFont, NamesStayWithinTheirFieldsAndCompareAsStrings)
{
    const struct {
        const char *name;
        std::string given;
        // A name field keeps at most 70 characters and its terminator. A name of 300 is cut to 70
        // and does not run on into the next field.
        size_t kept;
    } cases[] = {
        {"short", "Times New Roman", 15},
        {"exactly the field less one", std::string(70, 'f'), 70},
        {"longer than the field", std::string(300, 'g'), 70},
    };
    for (const auto &c : cases) {
        TY_FONT font = TY_FONT::zeroed();
        font.setFaceName(c.given.c_str());
        font.setStyleName(c.given.c_str());
        // The count is bounded by the field size, so a name that lost its terminator shows up as a
        // wrong length instead of reading past the field.
        EXPECT_EQ(strnlen(font.faceName, sizeof font.faceName), c.kept) << c.name;
        EXPECT_EQ(strnlen(font.styleName, sizeof font.styleName), c.kept) << c.name;
        EXPECT_EQ(font.thirdName[0], 0) << c.name << ": the next field is untouched";
        EXPECT_TRUE(font.hasBoundedNames()) << c.name;
    }
    TY_FONT a = dejaVuTestFont(20), b = dejaVuTestFont(20);
    b.faceName[40] = 'x'; // past the terminator: not part of the name
    EXPECT_TRUE(a == b);
    b.setSize(21);
    EXPECT_FALSE(a == b);
    // The font is restored before each change, so that a single difference has to be enough to
    // make the fonts unequal.
    b = a;
    b.styleIndex = 2;
    EXPECT_FALSE(a == b);
    b = a;
    std::strcpy(b.fourthName, "x");
    EXPECT_FALSE(a == b);
    // The short size is the low 16 bits read as a signed number: 0x10014 leaves 0x14 = 20, and
    // 0xFFFF becomes -1.
    EXPECT_EQ(dejaVuTestFont(0x10014).viewShortSize(), 20);
    EXPECT_EQ(dejaVuTestFont(0xFFFF).viewShortSize(), -1);
}

TEST(TyText, NewTextsOwnTheirCharactersAndReportVerticalOnlyForOne)
{
    resetErrorState();
    const TY_FONT font = dejaVuTestFont(20);
    TY_TEXT empty("", &font, LONG_POINT(1, 2), 0, 0, 0, 0, FALSE);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(empty.viewTextArray(), nullptr);
    // Even an empty text has an array, whose one element is the terminator. The body size of 245
    // below counts that byte as well: 244 bytes of fixed fields and 1 of text.
    EXPECT_EQ(empty.viewTextArray()->viewElementCount(), 1);
    EXPECT_STREQ(empty.viewString(), "");
    EXPECT_EQ(empty.viewBodyBytes(), 245);

    TY_TEXT text("Hello", &font, LONG_POINT(7, 9), 30, 2, 4, 5, TRUE);
    // This points into the text's own array. Passing it back to setParams must not free or
    // overwrite the characters while they are being read.
    const char *chars = text.viewString();
    EXPECT_STREQ(chars, "Hello");
    // Given its own characters, nothing is copied or reallocated.
    PERSD_ARRAY *array = text.viewTextArray();
    text.setParams(&font, 30, 2, 4, 5, TRUE, chars);
    EXPECT_EQ(text.viewTextArray(), array);
    EXPECT_STREQ(text.viewString(), "Hello");
    text.setParams(&font, 30, 2, 4, 5, FALSE, "Hi");
    EXPECT_STREQ(text.viewString(), "Hi");
    EXPECT_FALSE(text.isVertical());

    // Only a stored 1 counts as vertical; other nonzero values such as 2 and -1 report horizontal.
    for (const auto &[stored, expected] : {std::pair<int32_t, bool>{1, true}, {0, false}, {2, false}, {-1, false}}) {
        putInt32(text.viewBody(), TY_TEXT::VERTICAL, stored);
        // Starts as TRUE so that viewParams has to write the FALSE itself. The null arguments are
        // outputs the caller does not want.
        Boolean vertical = TRUE;
        text.viewParams(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &vertical);
        EXPECT_EQ(vertical != 0, expected) << "stored flag " << stored;
    }
}

// A text made while an error is pending is left unfinished; it must still
// go away cleanly, leaving the error to its owner.
TEST(TyText, ATextMadeUnderAPendingErrorIsDeletedSafely)
{
    resetErrorState();
    const TY_FONT font = dejaVuTestFont(20);
    // The error is raised before the text is built, so the constructor already finds it pending.
    reportError(ERR_DAMAGED_OBJECT, "pending", "test");
    {
        // The inner scope makes the destructor run before the error code is checked, so the check
        // covers deletion as well as construction.
        TY_TEXT text("Hello", &font, LONG_POINT(1, 2), 0, 0, 0, 0, FALSE);
        EXPECT_TRUE(errorPending());
    }
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
}

TEST(TyText, BothStoredLayoutsLoadFromBytes)
{
    const TY_FONT font = dejaVuTestFont(24);
    const struct {
        const char *name;
        bool oldLayout;
        // The body size the file's table gives for a text selects the layout: 236 means the text
        // follows the font, 244 means the flag comes first. Without a table the current layout is
        // assumed.
        int32_t tableBytes; // 0: no layout table
        int32_t vertical;
        bool expectVertical;
    } cases[] = {
        {"current layout, vertical", false, 0, 1, true},
        {"current layout, horizontal", false, 0, 0, false},
        {"current layout in a file that knows it", false, 244, 1, true},
        {"older layout: text at 236, no flag", true, 236, 0, false},
    };
    for (const auto &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        if (c.tableBytes != 0) {
            ASSERT_TRUE(installLayoutTable(file, {{TY_TEXT_TYPE, c.tableBytes, 1}})) << c.name;
        }
        const std::string chars = "Gold\nleaf";
        // The reference slot is 0, so there is no stored character array and the inline text is
        // the only source. The last argument is the length of that text with its terminator, here
        // 9 + 1 = 10.
        const int32_t id =
            file.putEntity(TY_TEXT_TYPE, textRecord(chars, c.vertical, c.oldLayout, font), {0}, int32_t(chars.size() + 1));
        TY_TEXT *text = loadText(file, id);
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_STREQ(text->viewString(), chars.c_str()) << c.name;
        ASSERT_NE(text->viewTextArray(), nullptr) << c.name << ": the array is built from the inline text";
        EXPECT_EQ(text->isVertical() != 0, c.expectVertical) << c.name;
        EXPECT_TRUE(*text->viewFont() == font) << c.name;
        EXPECT_EQ(text->viewAngle(), 15) << c.name;
        EXPECT_EQ(text->viewLetterSpacing(), 3) << c.name;
        EXPECT_EQ(text->viewLineSpacing(), -4) << c.name;
        EXPECT_EQ(text->viewAlignment(), 1) << c.name;
        EXPECT_EQ(text->viewStartPoint().x, 120) << c.name;
        EXPECT_EQ(text->viewStartPoint().y, 80) << c.name;
        file.unloadObjects();
    }
    resetErrorState();
}

TEST(TyText, DamagedRecordsAreRefused)
{
    const TY_FONT good = dejaVuTestFont(12);
    TY_FONT unterminated = good;
    // Filling the whole field leaves no terminator in it, which the name setters would not allow.
    std::memset(unterminated.faceName, 'x', sizeof unterminated.faceName);
    enum class ARRAY { NONE, WORDS, UNTERMINATED, OTHER_KIND };
    const struct {
        const char *name;
        TY_FONT font;
        bool terminateInline;
        ARRAY array;
        // All cases end in the same error code, so part of the message is compared to show that a
        // record was refused for the intended reason.
        const char *message;
    } cases[] = {
        {"face name overruns its field", unterminated, true, ARRAY::NONE, "font names"},
        {"inline text without its end", good, false, ARRAY::NONE, "not terminated"},
        {"character array of words", good, true, ARRAY::WORDS, "terminated text"},
        {"character array without its end", good, true, ARRAY::UNTERMINATED, "terminated text"},
        {"slot holding points", good, true, ARRAY::OTHER_KIND, "terminated text"},
    };
    for (const auto &c : cases) {
        resetErrorState();
        MEM_PERS_FILE file;
        std::vector<unsigned char> data = textRecord("abc", 0, false, c.font);
        // The last byte of the record is the terminator of the inline text; replacing it leaves
        // "abcd" running to the end of the data.
        if (!c.terminateInline)
            data.back() = 'd';
        int32_t ref = 0;
        if (c.array == ARRAY::WORDS) {
            // Both words are zero, so there is no lack of zero bytes: the array is refused for its
            // 4-byte elements.
            ref = storeWordArray(file, {0, 0});
        } else if (c.array == ARRAY::UNTERMINATED) {
            // Three elements for three characters leave no room for a terminator.
            PERSD_ARRAY *bytes = new PERSD_ARRAY(1, 3, PERSD_ARRAY::newArgs());
            std::memcpy(bytes->viewData(), "abc", 3);
            file.storeObject(bytes);
            ref = bytes->viewObjectId();
        } else if (c.array == ARRAY::OTHER_KIND) {
            ref = storePointArray(file, {FLOAT_POINT(1, 2)});
        }
        // Unloaded so that the referenced array is read from the file too, as it would be for a
        // record met for the first time.
        file.unloadObjects();
        const int32_t id = file.putEntity(TY_TEXT_TYPE, data, {ref}, 4);
        TY_TEXT *text = loadText(file, id);
        EXPECT_EQ(text, nullptr) << c.name;
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.message), std::string::npos)
            << c.name << ": " << errorMessage[errorLevel];
        resetErrorState();
        file.unloadObjects();
        resetErrorState();
    }
}

TEST(TyText, StoredTextComesBackWithItsSettings)
{
    resetErrorState();
    MEM_PERS_FILE file;
    const TY_FONT font = dejaVuTestFont(31);
    // The settings differ from one another, so two fields swapped on the way would be noticed. The
    // carriage return and line feed must both come back unchanged.
    TY_TEXT *text = new TY_TEXT("Round\r\ntrip", &font, LONG_POINT(-5, 6), 90, 4, -7, 8, TRUE);
    text->storeTree(&file);
    const int32_t id = text->viewObjectId();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    file.unloadObjects();
    TY_TEXT *back = loadText(file, id);
    ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
    EXPECT_STREQ(back->viewString(), "Round\r\ntrip");
    EXPECT_TRUE(*back->viewFont() == font);
    EXPECT_EQ(back->viewAngle(), 90);
    EXPECT_EQ(back->viewAlignment(), 4);
    EXPECT_EQ(back->viewLetterSpacing(), -7);
    EXPECT_EQ(back->viewLineSpacing(), 8);
    EXPECT_TRUE(back->isVertical());
    EXPECT_EQ(back->viewStartPoint().x, -5);
    file.unloadObjects();
    resetErrorState();
}

TEST(TyText, KeyFramesBlendSizeAndSpacingsTruncatingTowardZero)
{
    resetErrorState();
    const TY_FONT small = dejaVuTestFont(20), large = dejaVuTestFont(25);
    TY_TEXT a("frame", &small, LONG_POINT(), 0, 0, -3, 10, FALSE);
    TY_TEXT b("other", &large, LONG_POINT(), 45, 2, 0, 10, TRUE);
    TY_TEXT blended("frame", &small, LONG_POINT(), 0, 0, -3, 10, FALSE);
    // At 0.5 the size is 20 + 5 x 0.5 = 22.5 and is cut to 22; the letter spacing is -3 + 3 x 0.5
    // = -1.5 and is cut to -1, where rounding down would give -2. Angle, text and vertical flag
    // keep the values of the blended text although the second key frame differs in them.
    EXPECT_TRUE(blended.interpolateBetween(&a, &b, 0.5f));
    EXPECT_EQ(blended.viewFont()->size, 22);     // 22.5
    EXPECT_EQ(blended.viewLetterSpacing(), -1);  // -1.5
    EXPECT_EQ(blended.viewLineSpacing(), 10);    // equal: unchanged
    EXPECT_STREQ(blended.viewString(), "frame"); // never blended
    EXPECT_EQ(blended.viewAngle(), 0);
    EXPECT_FALSE(blended.isVertical());
    EXPECT_FALSE(blended.interpolateBetween(&a, &a, 0.5f)) << "nothing differs";
    MEM_PERS_FILE file;
    EXPECT_FALSE(blended.interpolate(&file, &file, 0.5f)) << "a text of no file has no versions";
}

} // namespace
