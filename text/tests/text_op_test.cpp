// The text operations: the settings they carry, the equivalence and
// copies between them, the zoomed box of a selected text, and the modify
// operation on a text lens.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/tests/dejavu_fixture.h"
#include "geometry/tests/text_font_fixture.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "platform/glyph_source.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "text/text_op.h"

namespace {

// One snapshot of a text operation's settings, so that a test can check them by name instead of
// passing eight out-pointers at each place. The defaults are null, zero and FALSE, so a field
// differs from them only if the operation filled it in.
struct OP_SETTINGS {
    const TY_FONT *font = nullptr;
    const char *text = nullptr;
    int32_t angle = 0, alignment = 0, letter = 0, line = 0;
    Boolean antiAlias = FALSE, vertical = FALSE;
};

// The out-parameters go by position and in another order than the arguments of setParams: here the
// anti-alias flag stands between letter and line, and the font comes first. Swapping two of the
// same type would still compile and make the checks read the wrong setting.
OP_SETTINGS settingsOf(const TEXT_OP &op)
{
    OP_SETTINGS s;
    op.viewParams(&s.font, &s.text, &s.angle, &s.alignment, &s.letter, &s.antiAlias, &s.line, &s.vertical);
    return s;
}

// The error state is global and outlives a test, so it is cleared on both sides: an error provoked
// on purpose here must not fail the next test, nor an older one this test.
class TextOps : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(TextOps, SettingsKeepTheGivenBytesAndAngleRemainder)
{
    TEXT_OP op;
    OP_SETTINGS fresh = settingsOf(op);
    EXPECT_EQ(fresh.alignment, TEXT_NO_ALIGNMENT);
    EXPECT_EQ(fresh.text, nullptr);

    // The kept angle is the signed remainder by 360: 370 gives 10, 720 gives 0, and -30 stays -30
    // instead of becoming 330. In the last row the hex escape ends before the g, which is no hex
    // digit, so the buffer runs on past the two bytes that count.
    const struct {
        const char *name;
        const char *given;
        int32_t length;
        int32_t angle;
        const char *kept;
        int32_t keptAngle;
    } cases[] = {
        {"angle past a turn", "Hello", 5, 370, "Hello", 10},
        {"a negative angle keeps its sign", "Hello", 5, -30, "Hello", -30},
        {"a shorter length cuts the text", "Hello", 3, 0, "Hel", 0},
        {"an unterminated buffer", "AB\x01garbage", 2, 720, "AB", 0},
    };
    const TY_FONT font = dejaVuTestFont(18);
    const int32_t vertical = 1;
    const LONG_POINT start(5, 6);
    op.setParams("x", 1, 0, 2, 0, FALSE, &font, 0, &vertical, &start);
    for (const auto &c : cases) {
        op.setParams(c.given, c.length, c.angle, 4, 3, TRUE, nullptr, 7, nullptr, nullptr);
        ASSERT_FALSE(errorPending()) << c.name;
        const OP_SETTINGS s = settingsOf(op);
        EXPECT_STREQ(s.text, c.kept) << c.name;
        EXPECT_EQ(s.angle, c.keptAngle) << c.name;
        // Null font, vertical and start pointers leave those alone.
        EXPECT_TRUE(*s.font == font) << c.name;
        EXPECT_TRUE(s.vertical) << c.name;
        EXPECT_EQ(op.viewStartPoint().x, 5) << c.name;
        EXPECT_EQ(s.alignment, 4) << c.name;
        EXPECT_EQ(s.line, 7) << c.name;
    }
}

TEST_F(TextOps, EquivalenceIgnoresAntiAliasAndCopiesKeepTheTargetsVertical)
{
    const TY_FONT font = dejaVuTestFont(20);
    const int32_t horizontal = 0, vertical = 1;
    MODIFY_TEXT_OP a;
    MODIFY_TEXT_OP b;
    a.setParams("Text", 4, 10, 1, 2, FALSE, &font, 3, &horizontal);
    b.setParams("Text", 4, 10, 1, 2, TRUE, &font, 3, &horizontal);
    EXPECT_TRUE(a.isEquivalent(&b)) << "anti-alias alone is no difference";
    // Each row departs from the settings of the first operation in the named one only. Anti-alias
    // goes back to FALSE in the loop, so it cannot be the cause of a mismatch.
    const struct {
        const char *name;
        const char *text;
        int32_t angle, line;
        int32_t size;
        const int32_t *vertical;
    } differences[] = {
        {"text", "Texts", 10, 3, 20, &horizontal},
        {"angle", "Text", 11, 3, 20, &horizontal},
        {"line spacing", "Text", 10, 4, 20, &horizontal},
        {"font size", "Text", 10, 3, 21, &horizontal},
        {"vertical", "Text", 10, 3, 20, &vertical},
    };
    for (const auto &d : differences) {
        const TY_FONT other_font = dejaVuTestFont(d.size);
        b.setParams(d.text, int32_t(std::strlen(d.text)), d.angle, 1, 2, FALSE, &other_font, d.line, d.vertical);
        EXPECT_FALSE(a.isEquivalent(&b)) << d.name;
    }

    TEXT_OP target;
    target.setParams("old", 3, 0, 0, 0, FALSE, nullptr, 0, &vertical);
    // The copy runs from the object it is called on into the argument, despite how the call reads:
    // the target's "old" and angle 0 become "Text" and 10. The source is horizontal and the target
    // vertical, so a copied flag would show.
    a.copyParamsFrom(&target);
    const OP_SETTINGS s = settingsOf(target);
    EXPECT_STREQ(s.text, "Text");
    EXPECT_EQ(s.angle, 10);
    EXPECT_TRUE(s.vertical) << "the target keeps its own vertical flag";
}

TEST_F(TextOps, SelectedTextBoxFollowsTheZoom)
{
    // Level 0 is full size, a positive level enlarges and a negative one shrinks. At -2 each edge
    // is divided by three and loses its fraction: 20 / 3 gives 6 and 40 / 3 gives 13, where
    // rounding would give 7 for the first.
    const struct {
        int32_t level;
        BBOX expected;
    } cases[] = {
        {0, BBOX(10, 20, 30, 40)},
        {1, BBOX(20, 40, 60, 80)}, // 200 %
        {-1, BBOX(5, 10, 15, 20)}, // 50 %
        {-2, BBOX(3, 6, 10, 13)},  // a third, truncated
    };
    for (const auto &c : cases) {
        const BBOX z = TEXT_OP::zoomedBox(BBOX(10, 20, 30, 40), c.level);
        EXPECT_EQ(z.top, c.expected.top) << "level " << c.level;
        EXPECT_EQ(z.left, c.expected.left) << "level " << c.level;
        EXPECT_EQ(z.right, c.expected.right) << "level " << c.level;
        EXPECT_EQ(z.bottom, c.expected.bottom) << "level " << c.level;
    }
    // A box whose far edges lie before its near ones is empty, and scaling must not turn it into
    // one with an area.
    EXPECT_TRUE(TEXT_OP::zoomedBox(BBOX(0, 0, -1, -1), 3).isEmpty());
}

TEST_F(TextOps, ModifyingALensToTheSameTextRebuildsNothing)
{
    // Building the shape needs the real glyphs; the tests above only compare font settings and run
    // without the installed font.
    if (!dejaVuInstalled())
        GTEST_SKIP() << DEJAVU_MISSING;
    const TY_FONT font = dejaVuTestFont(20);
    const int32_t horizontal = 0;
    const LONG_POINT start(40, 60);
    MODIFY_TEXT_OP op;
    op.setParams("Lens", 4, 0, 0, 0, FALSE, &font, 0, &horizontal, &start);
    GEOM_COMP *made = nullptr;
    op._createTextShape(&made);
    ASSERT_NE(made, nullptr) << errorMessage[errorLevel];
    POLY_GC *shape = static_cast<POLY_GC *>(made);
    REGION *region = new REGION(shape, REGION::newArgs());
    std::unique_ptr<LENS> lens(new LENS(region, LENS::newArgs()));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // The address of the first stored member marks the shape's present build; the same address
    // after the operation shows that the list was not filled anew.
    GEOM_COMP *first_placeholder = nullptr;
    shape->viewStoredList()->viewAt(Ordinal(0), &first_placeholder);
    op.performOn(lens.get(), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    GEOM_COMP *after = nullptr;
    shape->viewStoredList()->viewAt(Ordinal(0), &after);
    EXPECT_EQ(after, first_placeholder) << "the same text and settings leave the shape alone";

    // The null font and the omitted vertical and start arguments keep what the first call set, so
    // only the text changes. The lens keeps its shape object: the checks below read the new text
    // through the old pointer, with one point for each of the six characters.
    op.setParams("Lenses", 6, 0, 0, 0, FALSE, nullptr, 0);
    op.performOn(lens.get(), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_STREQ(shape->viewTextString(), "Lenses");
    EXPECT_EQ(shape->viewNumPoints(), 6);

    // Reading the lens back fills the operation.
    MODIFY_TEXT_OP reader;
    const char *text = nullptr;
    reader.view(lens.get(), nullptr, &text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_STREQ(text, "Lenses");
    EXPECT_TRUE(reader.isEquivalent(&op));

    // The refusal has to come before the shape is touched, which is why the text is read again
    // after the error is cleared.
    op.setParams("", 0, 0, 0, 0, FALSE, nullptr, 0);
    op.performOn(lens.get(), FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT) << "an empty text is refused";
    resetErrorState();
    EXPECT_STREQ(shape->viewTextString(), "Lenses");
}

TEST_F(TextOps, ALensWithoutTextIsRefused)
{
    REGION *region = new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(9, 9), RECTANGLE::newArgs()),
                                REGION::newArgs());
    std::unique_ptr<LENS> lens(new LENS(region, LENS::newArgs()));
    MODIFY_TEXT_OP op;
    op.view(lens.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_TEXT_NOT_TEXT_REGION);
    // Without this reset the error left by the reading would satisfy the next check, even if the
    // modifying raised none.
    resetErrorState();
    op.setParams("abc", 3, 0, 0, 0, FALSE, nullptr, 0);
    op.performOn(lens.get(), FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_TEXT_NOT_TEXT_REGION);
    EXPECT_NE(std::string(errorMessage[errorLevel]).find("no longer"), std::string::npos);
}

} // namespace
