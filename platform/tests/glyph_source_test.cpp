// The glyph source over FreeType and fontconfig, with DejaVu Sans: font
// choice, outlines and advances, characters without a glyph, the family
// list, and the code page 932 decoding that needs no process locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/tests/dejavu_fixture.h"
#include "platform/glyph_source.h"

namespace {

// Sets just the face and the height; the other fields keep the defaults of the request.
GLYPH_FONT_REQUEST dejaVuRequest(int32_t height)
{
    GLYPH_FONT_REQUEST request;
    request.face = "DejaVu Sans";
    request.pixelHeight = height;
    return request;
}

TEST(GlyphSource, OutlinesAdvancesAndMissingGlyphs)
{
    if (!dejaVuInstalled())
        GTEST_SKIP() << DEJAVU_MISSING;
    GLYPH_SOURCE source;
    EXPECT_FALSE(source.open(dejaVuRequest(0))) << "a height below 1 opens nothing";
    // The same source opens after the refused request, so a failed open does not spoil the object.
    ASSERT_TRUE(source.open(dejaVuRequest(100)));
    // Fontconfig offers a substitute for a family it lacks, so the name is checked before the
    // shapes of this font are relied on.
    EXPECT_EQ(source.viewFamily(), "DejaVu Sans");

    GLYPH_OUTLINE l;
    ASSERT_EQ(source.outline('l', &l), GLYPH_OK);
    ASSERT_EQ(l.contours.size(), 1u) << "the l of DejaVu Sans is one rectangle";
    for (const GLYPH_RECORD &r : l.contours[0].records)
        EXPECT_EQ(r.kind, GLYPH_LINE);
    // 16.16 coordinates: the stem stands on the baseline and reaches about
    // three quarters of the em up.
    int32_t top = 0, bottom = 0;
    for (const GLYPH_RECORD &r : l.contours[0].records)
        for (const GLYPH_FIXED_POINT &p : r.points) {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
    // Both extremes start at 0, the baseline, so this says that no point lies below it.
    EXPECT_EQ(bottom, 0);
    // In 16.16 form, 70 << 16 is 70 pixels. With a height of 100, the top of the stem must fall
    // between 70 and 80.
    EXPECT_GT(top, 70 << 16);
    EXPECT_LT(top, 80 << 16);

    GLYPH_OUTLINE o;
    ASSERT_EQ(source.outline('o', &o), GLYPH_OK);
    EXPECT_EQ(o.contours.size(), 2u) << "an outer ring and a counter";
    bool curved = false;
    for (const GLYPH_CONTOUR &c : o.contours)
        for (const GLYPH_RECORD &r : c.records)
            curved = curved || r.kind == GLYPH_QSPLINE;
    EXPECT_TRUE(curved);

    GLYPH_OUTLINE space;
    // A space succeeds with no contours but has an advance, unlike a character missing from the
    // font, which gives GLYPH_NONE.
    ASSERT_EQ(source.outline(' ', &space), GLYPH_OK);
    EXPECT_TRUE(space.contours.empty());
    EXPECT_GT(space.advance, 20);
    GLYPH_OUTLINE none;
    EXPECT_EQ(source.outline(0xE000, &none), GLYPH_NONE) << "a private-use character has no glyph";

    // A turned font turns the glyph, not the advance.
    GLYPH_FONT_REQUEST turned = dejaVuRequest(100);
    turned.orientationDegrees = 90.0;
    GLYPH_SOURCE rotated;
    ASSERT_TRUE(rotated.open(turned));
    GLYPH_OUTLINE l90;
    ASSERT_EQ(rotated.outline('l', &l90), GLYPH_OK);
    EXPECT_EQ(l90.advance, l.advance);
    // Turned by 90 degrees counterclockwise, a point at height y lands at x = -y, so the top above
    // 70 pixels becomes an x below -70.
    int32_t leftmost = 0;
    for (const GLYPH_RECORD &r : l90.contours[0].records)
        for (const GLYPH_FIXED_POINT &p : r.points)
            leftmost = std::min(leftmost, p.x);
    EXPECT_LT(leftmost, -(70 << 16)) << "the stem now points left";

    const std::vector<std::string> families = GLYPH_SOURCE::familyList();
    // The list must hold the exact family name, and it comes sorted.
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
}

TEST(GlyphSource, CodePage932WithoutTheProcessLocale)
{
    // Codes up to 0xFF are single bytes; larger ones are a lead byte times 256 plus a trail byte.
    // 0x4142 gives 0 because 0x41 cannot lead, even though both bytes are characters on their own.
    const struct {
        uint32_t code;
        uint32_t unicode;
    } cases[] = {
        {0x41, 'A'}, {0x839F, 0x391}, {0x8440, 0x410}, {0x82A0, 0x3042}, {0xB1, 0xFF71}, {0x8140, 0x3000},
        {0x4142, 0}, // not a lead byte
    };
    for (const auto &c : cases)
        EXPECT_EQ(codePage932ToUnicode(c.code), c.unicode) << std::hex << c.code;
    for (int b = 0; b < 256; ++b) {
        // The gap between the two ranges matters: it contains the half-width katakana, single
        // bytes such as 0xB1 for U+FF71. Taking one as a lead byte would swallow the character
        // after it.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(isCodePage932LeadByte((unsigned char)b), lead) << b;
    }
}

} // namespace
