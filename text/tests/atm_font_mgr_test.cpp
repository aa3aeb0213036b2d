// The glyph-outline font manager and the text shape it makes, with DejaVu
// Sans as the fixed font: pen advances, lines, alignment and
// justification, vertical text, two-byte characters, the outline
// conversion, and the text shape's glyph range and bilinear refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/tests/dejavu_fixture.h"
#include "geometry/tests/text_font_fixture.h"
#include "foundation/error_slots.h"
#include "geometry/shape_services.h"
#include "geometry/transform_object.h"
#include "platform/glyph_source.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "kernels/otype.h"
#include "text/atm_font_mgr.h"

namespace {

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body;
// inside a helper it would leave just the helper. The caller's semicolon ends the streamed
// message.
#define REQUIRE_DEJAVU()                                                                                            \
    if (!dejaVuInstalled())                                                                                         \
    GTEST_SKIP() << DEJAVU_MISSING

// The tests fill this by position, so the field order is part of every brace list: {"A B", 20, 0,
// 3} sets size, alignment and letter spacing. New fields belong at the end, with a default.
struct TEXT_CASE {
    std::string chars;
    int32_t size = 20;
    int32_t alignment = 0;
    int32_t letter = 0;
    int32_t line = 0;
    bool vertical = false;
    LONG_POINT start = LONG_POINT(200, 100);
};

// Returns null when the manager makes no shape, which is the normal result for a text without
// visible glyphs. The font, text and manager are locals that are gone by the time the caller uses
// the shape.
std::unique_ptr<POLY_GC> shapeOf(const TEXT_CASE &c)
{
    const TY_FONT font = dejaVuTestFont(c.size);
    TY_TEXT text(c.chars.c_str(), &font, c.start, 0, c.alignment, c.letter, c.line, c.vertical ? TRUE : FALSE);
    GEOM_COMP *shape = nullptr;
    ATM_FONT_MGR manager;
    manager.createTextShape(&text, &shape, nullptr);
    return std::unique_ptr<POLY_GC>(dynamic_cast<POLY_GC *>(shape));
}

// The index counts glyphs that have outlines, not characters: in "A B" the B is glyph 1, because
// the space makes none. If the shape gives no glyph for the index, the box stays as default
// constructed.
FLOAT_BBOX glyphBox(POLY_GC &shape, int32_t index)
{
    GEOM_COMP *glyph = nullptr;
    shape.viewActiveList()->viewAt(Ordinal(index), &glyph);
    FLOAT_BBOX box;
    if (glyph != nullptr)
        glyph->viewBBox(box);
    return box;
}

// Asks the glyph source for the advance with the manager's own height and width rules, so the
// expected offsets follow the installed font instead of fixed numbers. EXPECT is used because
// ASSERT cannot stand in a function that returns a value.
int32_t advanceOf(uint32_t code, int32_t size)
{
    GLYPH_SOURCE source;
    GLYPH_FONT_REQUEST request;
    request.face = "DejaVu Sans";
    request.pixelHeight = size;
    request.pixelWidth = ATM_FONT_MGR::fontWidthOf(ATM_FONT_MGR::fontHeightOf(size));
    EXPECT_TRUE(source.open(request));
    int32_t contours = 0, advance = 0;
    source.measure(code, &contours, &advance);
    return advance;
}

// Where a glyph of a text sits relative to the same character laid out
// alone at the start point.
FLOAT_POINT offsetFromAlone(POLY_GC &shape, int32_t index, const TEXT_CASE &base, const std::string &alone)
{
    // Copying the base keeps size, spacing, direction and start equal in both layouts. The blank
    // margin between pen and outline then cancels in the subtraction, and what is left is the
    // distance the pen moved.
    TEXT_CASE single = base;
    single.chars = alone;
    std::unique_ptr<POLY_GC> one = shapeOf(single);
    EXPECT_NE(one, nullptr);
    const FLOAT_BBOX a = glyphBox(shape, index), b = glyphBox(*one, 0);
    return FLOAT_POINT(a.left - b.left, a.top - b.top);
}

// The error slots are shared by the whole process, so they are cleared on both sides of each test;
// a pending error from one test would otherwise fail the errorPending checks of the next.
class AtmFontMgr : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(AtmFontMgr, SizeRulesOfTheFont)
{
    // Below 16 the width is half the magnitude of the height, rounded up: -11 gives 5.5 and so 6,
    // and 7 gives 3.5 and so 4. The sign makes no difference, and from 16 the expected width is 0.
    const struct {
        int32_t height;
        int32_t width;
    } cases[] = {{-10, 5}, {-11, 6}, {-15, 8}, {-16, 0}, {16, 0}, {7, 4}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ATM_FONT_MGR::fontWidthOf(c.height), c.width) << "height " << c.height;
    EXPECT_EQ(ATM_FONT_MGR::fontHeightOf(24), -24);
    // The low half is divided by 65535, not 65536, so 0x8000 gives slightly more than one half:
    // about 2.5000076. The comparison is tight enough to tell this from 2.5.
    EXPECT_FLOAT_EQ(ATM_FONT_MGR::fixedToFloat(int32_t(0x00028000)), 2.0f + 32768.0f / 65535.0f);
    // The high half is signed: 0xFFFF is -1, with a zero fraction added.
    EXPECT_FLOAT_EQ(ATM_FONT_MGR::fixedToFloat(int32_t(0xFFFF0000)), -1.0f);
}

TEST_F(AtmFontMgr, PenAdvancesLinesAndColumns)
{
    REQUIRE_DEJAVU();
    const float adv_a = float(advanceOf('A', 20)), adv_space = float(advanceOf(' ', 20));
    // Offsets are measured from the start point. Spacing 3 counts twice before the B, after the A
    // and after the space, hence 6. A new line returns x to 0 and goes down by size plus line
    // spacing, 27; in vertical text the same sum, 25, goes to the right instead. The two-byte
    // literal is split before the A because a hex escape would otherwise take the A as another
    // digit.
    const struct {
        const char *name;
        TEXT_CASE text;
        int32_t glyphs;
        int32_t index;
        const char *alone;
        FLOAT_POINT offset;
    } cases[] = {
        {"A B: the B after both advances", {"A B"}, 2, 1, "B", FLOAT_POINT(adv_a + adv_space, 0)},
        {"letter spacing after every character", {"A B", 20, 0, 3}, 2, 1, "B", FLOAT_POINT(adv_a + adv_space + 6, 0)},
        {"CR LF: the CR is ignored", {"A\r\nB", 20, 0, 0, 7}, 2, 1, "B", FLOAT_POINT(0, 20 + 7)},
        {"vertical: down by size + spacing", {"AB", 20, 0, 4, 0, true}, 2, 1, "B", FLOAT_POINT(0, 24)},
        {"vertical: a new column to the right", {"A\nB", 20, 0, 0, 5, true}, 2, 1, "B", FLOAT_POINT(25, 0)},
        {"a two-byte character is one glyph", {"\x83\x9F" "A"}, 2, 1, "A",
         FLOAT_POINT(float(advanceOf(0x391, 20)), 0)},
    };
    for (const auto &c : cases) {
        std::unique_ptr<POLY_GC> shape = shapeOf(c.text);
        ASSERT_NE(shape, nullptr) << c.name;
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        // For a text shape the number of points is the number of glyphs, so "A B" counts 2.
        EXPECT_EQ(shape->viewNumPoints(), c.glyphs) << c.name;
        EXPECT_TRUE(shape->hasText()) << c.name;
        // The whole case is passed as the base, so the lone character is laid out with the same
        // spacing and direction as the text under test.
        const FLOAT_POINT d = offsetFromAlone(*shape, c.index, c.text, c.alone);
        EXPECT_NEAR(d.x, c.offset.x, 0.01) << c.name;
        EXPECT_NEAR(d.y, c.offset.y, 0.01) << c.name;
    }
}

TEST_F(AtmFontMgr, AlignmentAndJustification)
{
    REQUIRE_DEJAVU();
    // Letter spacing makes every 'x' exactly 20 pixels wide: lines of 100
    // and 60.
    const int32_t ls = 20 - advanceOf('x', 20);
    // Glyphs 0 to 4 are the first line and 5 to 7 the second; the line break takes no index.
    // Letter justify shares the short line's slack of 100 - 60 = 40 over its two gaps, 20 each, so
    // glyph 7, behind both gaps, moves by 40.
    const struct {
        const char *name;
        int32_t alignment;
        int32_t index;
        float shift; // from the left-aligned layout
    } cases[] = {
        {"centred, first line of 100 from 200 starts at 150", 1, 0, -50},
        {"centred, second line of 60 starts at 170", 1, 5, -30},
        {"right aligned, second line", 2, 5, -60},
        {"letter justify: slack over the gaps of the short line", 4, 7, 2 * (40 / 2)},
        {"stretch justify on the widest line: nothing moves", 5, 4, 0},
        {"an unknown alignment lays out from the start", 301, 5, 0},
    };
    TEXT_CASE base{"xxxxx\nxxx", 20, 0, ls};
    // The left-aligned layout is the reference for every case; comparing the same glyph in both
    // layouts cancels its side margins.
    std::unique_ptr<POLY_GC> left = shapeOf(base);
    ASSERT_NE(left, nullptr);
    for (const auto &c : cases) {
        TEXT_CASE t = base;
        t.alignment = c.alignment;
        std::unique_ptr<POLY_GC> shape = shapeOf(t);
        ASSERT_NE(shape, nullptr) << c.name;
        EXPECT_NEAR(glyphBox(*shape, c.index).left - glyphBox(*left, c.index).left, c.shift, 0.01) << c.name;
        EXPECT_NEAR(glyphBox(*shape, c.index).right - glyphBox(*shape, c.index).left,
                    glyphBox(*left, c.index).right - glyphBox(*left, c.index).left, 0.01)
            << c.name << ": no glyph is stretched here";
    }
    // Word justify on a one-word line with a trailing space: the whole slack
    // goes after that word.
    TEXT_CASE words{"xx \nxxxxx", 20, 3, ls};
    std::unique_ptr<POLY_GC> justified = shapeOf(words);
    ASSERT_NE(justified, nullptr);
    // Two glyphs from the first line and five from the second; the trailing space adds none.
    EXPECT_EQ(justified->viewNumPoints(), 7);
    // Stretch justify widens the glyphs of the short line.
    TEXT_CASE stretch = base;
    stretch.alignment = 5;
    std::unique_ptr<POLY_GC> stretched = shapeOf(stretch);
    ASSERT_NE(stretched, nullptr);
    // Glyph 5 opens the short line, which has to grow from 60 to 100, so its outline must become
    // more than a pixel wider than in the left-aligned layout.
    EXPECT_GT(glyphBox(*stretched, 5).right - glyphBox(*stretched, 5).left,
              glyphBox(*left, 5).right - glyphBox(*left, 5).left + 1.0f);
    // A line wider than 16 bits hold (40 letters 1000 apart) is still
    // centred or right aligned on its start point.
    TEXT_CASE wide{std::string(40, 'x'), 20, 0, 1000};
    // Letter spacing alone brings the line to 40 * 1000 = 40000, past the signed 16-bit limit of
    // 32767.
    const float width = 40.0f * float(advanceOf('x', 20) + 1000);
    std::unique_ptr<POLY_GC> wideLeft = shapeOf(wide);
    ASSERT_NE(wideLeft, nullptr);
    // Both pairs must have the same type, int and float, or the braced list cannot be deduced.
    for (const auto &[alignment, shift] : {std::pair{1, -width / 2}, std::pair{2, -width}}) {
        wide.alignment = alignment;
        std::unique_ptr<POLY_GC> shape = shapeOf(wide);
        ASSERT_NE(shape, nullptr) << "alignment " << alignment;
        EXPECT_NEAR(glyphBox(*shape, 0).left - glyphBox(*wideLeft, 0).left, shift, 0.5) << "alignment " << alignment;
    }
}

TEST_F(AtmFontMgr, TextsWithoutOutlinesMakeNoShape)
{
    REQUIRE_DEJAVU();
    for (const char *chars : {"   ", "", "\r\n"}) {
        EXPECT_EQ(shapeOf(TEXT_CASE{chars}), nullptr) << "\"" << chars << "\"";
        // A null shape without a pending error tells an empty text apart from a failed one.
        EXPECT_FALSE(errorPending());
    }
    ATM_FONT_MGR manager;
    // The same font object goes from size 0 to 20, so the size alone decides whether an outline
    // font is found.
    TY_FONT font = dejaVuTestFont(0);
    EXPECT_FALSE(manager.hasOutlineFont(&font));
    font.setSize(20);
    EXPECT_TRUE(manager.hasOutlineFont(&font));
}

TEST_F(AtmFontMgr, QuadraticSplinesBecomeCubicPieces)
{
    // Start (0, 0), spline c0 (10, 0), c1 (10, 10), end (0, 10): two curved
    // pieces meeting halfway between the controls, then the closing line.
    auto fixed = [](int32_t x, int32_t y) { return GLYPH_FIXED_POINT{x << 16, y << 16}; };
    GLYPH_OUTLINE outline;
    outline.contours.push_back(GLYPH_CONTOUR{fixed(0, 0), {GLYPH_RECORD{GLYPH_QSPLINE, {fixed(10, 0), fixed(10, 10), fixed(0, 10)}}}});
    LOOP_LIST *loops = nullptr;
    // Glyph y runs upwards and shape y downwards, so y is subtracted from the origin. The point
    // halfway between the controls, (10, 5), lands at (110, 45), and the end (0, 10) at (100, 40).
    ATM_FONT_MGR::_viewLoopList(outline, FLOAT_POINT(100, 50), &loops);
    ASSERT_NE(loops, nullptr);
    ASSERT_NE(loops->first(), nullptr);
    SHAPE_ELMT_LIST *elements = loops->first()->elmt_list_ptr;
    ASSERT_NE(elements, nullptr);
    const struct {
        bool line;
        FLOAT_POINT start, end;
    } expected[] = {
        {false, FLOAT_POINT(100, 50), FLOAT_POINT(110, 45)},
        {false, FLOAT_POINT(110, 45), FLOAT_POINT(100, 40)},
        {true, FLOAT_POINT(100, 40), FLOAT_POINT(100, 50)},
    };
    for (int i = 0; i < 3; ++i) {
        SHAPE_ELMT *e = elements->at(i);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->isLine(), expected[i].line) << i;
        EXPECT_NEAR(e->viewStartPoint().x, expected[i].start.x, 1e-3) << i;
        EXPECT_NEAR(e->viewStartPoint().y, expected[i].start.y, 1e-3) << i;
        EXPECT_NEAR(e->viewEndPoint().x, expected[i].end.x, 1e-3) << i;
        EXPECT_NEAR(e->viewEndPoint().y, expected[i].end.y, 1e-3) << i;
    }
    // Nothing follows the third element. The outline holds no line record, so the closing line
    // comes from the conversion, because the spline ends away from its start.
    EXPECT_EQ(elements->at(3), nullptr);
    // The conversion hands the loop list over to its caller, who deletes it.
    delete loops;
}

// A shape without a transform list counts as having recorded nothing.
int32_t recordedCount(POLY_GC &shape)
{
    TRANSFORM_OBJECT_LIST *list = shape.viewTransformObjectList();
    return list == nullptr ? 0 : list->viewCount();
}

TEST_F(AtmFontMgr, GlyphRangeLimitsTransformsAndRecordsNothing)
{
    REQUIRE_DEJAVU();
    std::unique_ptr<POLY_GC> shape = shapeOf(TEXT_CASE{"ABCDE"});
    ASSERT_NE(shape, nullptr);
    FLOAT_BBOX before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = glyphBox(*shape, i);
    // The record decision holds while a duplication pass runs.
    PERS_OBJECT::beginEntityTable(4);
    // Both ends are included, so this selects glyphs 2, 3 and 4; the box of the range must run
    // from the left of glyph 2 to the right of glyph 4.
    shape->setGCIdx(2, 4);
    FLOAT_BBOX range;
    shape->viewGCBBox(range);
    EXPECT_FLOAT_EQ(range.left, before[2].left);
    EXPECT_FLOAT_EQ(range.right, before[4].right);
    shape->rotate(0.5f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (int i = 0; i < 5; ++i) {
        // Either edge is enough to count as moved, since a rotation may leave one of the two
        // almost where it was.
        const bool moved = std::fabs(glyphBox(*shape, i).top - before[i].top) > 0.01f ||
                           std::fabs(glyphBox(*shape, i).left - before[i].left) > 0.01f;
        EXPECT_EQ(moved, i >= 2) << "glyph " << i;
    }
    EXPECT_EQ(recordedCount(*shape), 0);
    // The pair -1, -1 lifts the range, so the next rotation applies to the whole text and is
    // recorded.
    shape->setGCIdx(-1, -1);
    shape->rotate(0.25f);
    EXPECT_EQ(recordedCount(*shape), 1) << "the whole text records its rotation";
    shape->moveBy(FLOAT_POINT(5, 5));
    EXPECT_EQ(recordedCount(*shape), 1) << "moves record nothing";
    PERS_OBJECT::endEntityTable();
}

// Stands in for the host to note which message a shape asks to show. It keeps the last id, with 0
// meaning that none came.
class MessageCatcher : public SHAPE_HOST {
public:
    void updateBeachBall() override {}
    void showMessage(int32_t text_id, int32_t, int32_t) override { shown = text_id; }
    int32_t shown = 0;
};

TEST_F(AtmFontMgr, BilinearRefusesRectanglesAndMapsTrapezoids)
{
    REQUIRE_DEJAVU();
    std::unique_ptr<POLY_GC> shape = shapeOf(TEXT_CASE{"Hi"});
    ASSERT_NE(shape, nullptr);
    MessageCatcher catcher;
    installShapeHost(&catcher);
    FLOAT_BBOX box;
    shape->viewBBox(box);
    // The corners go top left, top right, bottom left, bottom right, and here form an upright
    // rectangle. The refusal is reported twice, as a silent abort in the error slot and as a
    // message to the host, and the shape's box must stay as it was.
    shape->bilinear(LONG_POINT(0, 0), LONG_POINT(100, 0), LONG_POINT(0, 50), LONG_POINT(100, 50));
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_EQ(catcher.shown, POLY_GC_BAD_TRANSFORM_MESSAGE);
    // Clears the expected abort, so that the errorPending check after the second call sees that
    // call alone.
    resetErrorState();
    FLOAT_BBOX after;
    shape->viewBBox(after);
    EXPECT_FLOAT_EQ(after.left, box.left);
    EXPECT_FLOAT_EQ(after.bottom, box.bottom);

    catcher.shown = 0;
    // A real trapezoid: the top edge runs from 10 to 90 at y 0, the bottom edge from 0 to 100 at y
    // 60. The text is mapped to fill it, so its box must end up between 0 and 60 in height.
    shape->bilinear(LONG_POINT(10, 0), LONG_POINT(90, 0), LONG_POINT(0, 60), LONG_POINT(100, 60));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(catcher.shown, 0);
    shape->viewBBox(after);
    EXPECT_NEAR(after.top, 0, 0.5);
    EXPECT_NEAR(after.bottom, 60, 0.5);
    // The catcher lives on this test's stack, so the host pointer is cleared before it goes out of
    // scope.
    installShapeHost(nullptr);
}

TEST_F(AtmFontMgr, ChangingToTheSameTextChangesNothing)
{
    REQUIRE_DEJAVU();
    std::unique_ptr<POLY_GC> shape = shapeOf(TEXT_CASE{"Same"});
    ASSERT_NE(shape, nullptr);
    const TY_FONT font = dejaVuTestFont(20);
    FLOAT_BBOX old_box, new_box;
    // Font, layout values and string all match what shapeOf used, so the call reports no change.
    // Both boxes are filled in even then, and they agree.
    EXPECT_FALSE(shape->changeTYTextParams(&font, 0, 0, 0, 0, FALSE, "Same", &old_box, &new_box, FALSE, FALSE));
    EXPECT_FLOAT_EQ(old_box.left, new_box.left);
    EXPECT_FLOAT_EQ(old_box.right, new_box.right);
    // One more letter is enough for a rebuild: the call returns true, the stored string and glyph
    // count follow, and the new box reaches further right than the old one.
    EXPECT_TRUE(shape->changeTYTextParams(&font, 0, 0, 0, 0, FALSE, "Samey", &old_box, &new_box, FALSE, FALSE));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_STREQ(shape->viewTextString(), "Samey");
    EXPECT_EQ(shape->viewNumPoints(), 5);
    EXPECT_GT(new_box.right, old_box.right);
}

TEST_F(AtmFontMgr, StoredTextShapeRebuildsItsOutlines)
{
    REQUIRE_DEJAVU();
    std::unique_ptr<POLY_GC> shape = shapeOf(TEXT_CASE{"Ab"});
    ASSERT_NE(shape, nullptr);
    // Moving first puts the shape away from the text's start point, so a copy that rebuilt its
    // glyphs without the move would be 30 pixels off.
    shape->moveBy(FLOAT_POINT(30, 0));
    FLOAT_BBOX box;
    shape->viewBBox(box);
    GEOM_COMP *copy = nullptr;
    shape->duplicate(&copy);
    ASSERT_NE(copy, nullptr) << errorMessage[errorLevel];
    // This is a second pointer to the same object, not a second owner; deleting copy at the end
    // frees both views of it.
    POLY_GC *poly = dynamic_cast<POLY_GC *>(copy);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->viewGlyphCount(), 2);
    FLOAT_BBOX copied;
    poly->viewBBox(copied);
    EXPECT_NEAR(copied.left, box.left, 0.01);
    EXPECT_NEAR(copied.right, box.right, 0.01);
    // Without its text the copy keeps its outlines, not placeholders.
    TY_TEXT *none = nullptr;
    // The setter takes the address of a text pointer, and a null text drops the text from the
    // shape.
    poly->setText(&none);
    EXPECT_FALSE(poly->hasText());
    GEOM_COMP *outlines = nullptr;
    poly->duplicate(&outlines);
    ASSERT_NE(outlines, nullptr);
    POLY_GC *plain = static_cast<POLY_GC *>(outlines);
    EXPECT_NE(plain->viewStoredList()->viewFirstType(), uint16_t(SHAPE_CODE_POLYPOINT));
    EXPECT_EQ(plain->viewGlyphCount(), 2);
    delete outlines;
    delete copy;
}

} // namespace

namespace {

TEST_F(AtmFontMgr, TextFillIsTheUnionOfItsGlyphs)
{
    REQUIRE_DEJAVU();
    std::unique_ptr<POLY_GC> shape = shapeOf(TEXT_CASE{"Fill me\nif you can", 24, 1, 0, 0, false, LONG_POINT(150, 30)});
    ASSERT_NE(shape, nullptr);
    // The arguments run top, left, right, bottom with both ends included, which gives 160 columns
    // by 90 rows; the wide box below gives 299 + 150 + 1 = 450 columns. The buffers must match
    // these sizes.
    const BBOX box(0, 0, 159, 89); // cuts through the lines centred on x = 150
    const BBOX wide(0, -150, 299, 89);
    // Filled with 7 instead of 0, so a pixel that one pass leaves unwritten cannot be taken for
    // uncovered background.
    std::vector<char> ours(160 * 90, 7), whole(450 * 90, 7);
    // Each window needs the full sequence of box, init, load and end; the second pass repeats it
    // because the box has changed.
    shape->setInteriorBBox(box);
    shape->initForLoadInterior(1);
    shape->loadInterior(OTYPE_MASK, ours.data(), box, 1);
    shape->endLoadInterior();
    // Over a window that holds every glyph, cut to the narrower one.
    shape->setInteriorBBox(wide);
    shape->initForLoadInterior(1);
    shape->loadInterior(OTYPE_MASK, whole.data(), wide, 1);
    shape->endLoadInterior();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Column 0 of the wide rows is x = -150, so x = 0 is found at offset 150 and the cut from 150
    // up to 310 covers x 0 to 159.
    std::vector<char> reference;
    for (int y = 0; y < 90; ++y)
        reference.insert(reference.end(), whole.begin() + y * 450 + 150, whole.begin() + y * 450 + 310);
    EXPECT_EQ(ours, reference);
    // Equal buffers would prove nothing if both were blank or no glyph crossed the edge. One count
    // makes sure that the narrow window holds filled pixels, the other that the wide one has
    // filled pixels outside it.
    size_t covered = 0, beyond = 0;
    for (char c : ours)
        covered += c != 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 450; ++x)
            beyond += (x < 150 || x >= 310) && whole[size_t(y) * 450 + size_t(x)] != 0;
    EXPECT_GT(covered, 400u) << "the glyphs were filled";
    EXPECT_GT(beyond, 100u) << "the narrow window cut glyphs";
}

} // namespace
