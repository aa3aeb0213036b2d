// The PostScript path a text hands the EPS writer is its glyph outlines,
// built where the glyphs stand: its bytes (a 64-bit FNV-1a of the lines)
// must match the figures recorded for a table of faces, styles, sizes,
// angles, alignments and shape transforms.  The fill places kept glyph
// masks; the outlines themselves, and every path that uses them, stay as
// they were.  The figures hold for the font files they were made with;
// with other font files the test skips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/ty_text.h"
#include "platform/glyph_source.h"
#include "shapesets/poly_gc.h"
#include "text/tests/laid_out_text.h"
#include "text/atm_font_mgr.h"

// Named: the test programs are built in unity, beside other files' helpers.
namespace text_path_bytes_test {

struct PATH_CASE {
    const char *name;
    const char *face;
    const char *style;
    int32_t styleIndex;
    int32_t size;
    int32_t angle;
    int32_t alignment;
    bool vertical;
    LONG_POINT start;
    float rotation;
    float shear;
    uint64_t path;
};

const char TEXT[] = "Quill & fern: wave 0123\nzinc jolt mix, glyph {AV}";

const PATH_CASE CASES[] = {
    {"Sans 9", "DejaVu Sans", "Book", 0, 9, 0, 0, false, LONG_POINT(3, 12), 0, 0, 0x2dac23b387773179ull},
    {"Sans 42", "DejaVu Sans", "Book", 0, 42, 0, 0, false, LONG_POINT(150, 200), 0, 0, 0xc33a1a20e5afbf48ull},
    {"Sans 13 far out", "DejaVu Sans", "Book", 0, 13, 0, 0, false, LONG_POINT(9001, 4099), 0, 0, 0x366fb60e40cb427ull},
    {"Sans Bold 21", "DejaVu Sans", "Bold", 2, 21, 0, 0, false, LONG_POINT(7, 30), 0, 0, 0x30ce900b15a09a5eull},
    {"Serif Italic 19", "DejaVu Serif", "Italic", 1, 19, 0, 0, false, LONG_POINT(7, 30), 0, 0, 0xb230660f2d079f7eull},
    {"C059 cubic 23", "C059", "Roman", 0, 23, 0, 0, false, LONG_POINT(7, 30), 0, 0, 0x3a68fd475a1df171ull},
    {"centred, half-pixel pens", "DejaVu Sans", "Book", 0, 15, 0, 1, false, LONG_POINT(300, 20), 0, 0, 0x3872e3cf1694cd6cull},
    {"stretch justified", "DejaVu Sans", "Book", 0, 18, 0, 5, false, LONG_POINT(5, 25), 0, 0, 0xc2660029e0a23e71ull},
    {"vertical", "DejaVu Sans", "Book", 0, 16, 0, 0, true, LONG_POINT(40, 10), 0, 0, 0x1220ef42d7b7046eull},
    {"font angle 30", "DejaVu Sans", "Book", 0, 20, 30, 0, false, LONG_POINT(60, 300), 0, 0, 0x4dc9826a75ddf74aull},
    {"shape rotated", "DejaVu Sans", "Book", 0, 22, 0, 0, false, LONG_POINT(50, 60), 0.4f, 0, 0x41519d8e58dc025dull},
    {"shape sheared", "DejaVu Serif", "Italic", 1, 22, 0, 0, false, LONG_POINT(50, 60), 0, 0.3f, 0x8a78e86c8d444c5bull},
};

TY_FONT fontOf(const PATH_CASE &c) { return fontNamed(c.face, c.style, c.styleIndex, c.size); }

std::unique_ptr<POLY_GC> laidOut(const PATH_CASE &c)
{
    const TY_FONT font = fontOf(c);
    TY_TEXT text(TEXT, &font, c.start, c.angle, c.alignment, 1, 4, c.vertical ? TRUE : FALSE);
    return laidOutText(text, c.rotation, c.shear);
}

// The FNV-1a of the lines the EPS writer takes, each ended by a line feed.
uint64_t pathBytes(POLY_GC &shape)
{
    uint64_t h = 14695981039346656037ull;
    char buffer[1024] = "";
    int32_t more = 0;
    shape.loadPSPathStart(buffer, &more);
    for (int guard = 0; more != 0 && guard < 1000000 && !errorPending(); ++guard) {
        buffer[sizeof buffer - 1] = '\0';
        for (const char *p = buffer; *p != '\0'; ++p)
            h = (h ^ uint64_t(static_cast<unsigned char>(*p))) * 1099511628211ull;
        h = (h ^ uint64_t('\n')) * 1099511628211ull;
        buffer[0] = '\0';
        shape.loadPSPathNext(buffer, &more);
    }
    return h;
}

bool recordedFontFiles()
{
    const struct {
        const char *path;
        off_t bytes;
    } files[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 759720},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 708920},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf", 346544},
        {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", 97476},
    };
    for (const PATH_CASE &c : CASES) {
        GLYPH_SOURCE source;
        if (!ATM_FONT_MGR::openFont(source, fontOf(c), c.angle))
            return false;
        struct stat st {};
        bool known = false;
        for (const auto &f : files)
            known = known || (source.viewFilePath() == f.path && stat(f.path, &st) == 0 && st.st_size == f.bytes);
        if (!known)
            return false;
    }
    return true;
}

TEST(TextPathBytes, EveryCaseHandsTheEpsWriterItsRecordedOutlines)
{
    resetErrorState();
    if (!recordedFontFiles())
        GTEST_SKIP() << "the recorded bytes were made with other font files";
    for (const PATH_CASE &c : CASES) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<POLY_GC> shape = laidOut(c);
        ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
        const uint64_t bytes = pathBytes(*shape);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(bytes, c.path) << "path: 0x" << std::hex << bytes << "ull";
    }
    resetErrorState();
}

} // namespace text_path_bytes_test
